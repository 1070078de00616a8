# Cross-compiles vekVM for 64-bit Windows with MinGW-w64 GCC (Debian: g++-mingw-w64-x86-64-posix),
# the posix thread flavour:
#   cmake -S . -B build-win -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw64.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR AMD64)

set(VEKVM_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${VEKVM_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VEKVM_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${VEKVM_MINGW_TRIPLE}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${VEKVM_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Programs and the DLL carry their runtime (libgcc, libstdc++, winpthread) inside: they run from
# any directory, under Wine too, with no MinGW DLLs beside them, and the DLL imports only
# kernel32.dll and msvcrt.dll.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")
