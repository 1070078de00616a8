# The Windows build of vekVM (MinGW-w64 GCC, cross or native): vekvm.dll with its import library,
# exporting exactly the built names, and a version resource. Included by CMakeLists.txt on WIN32
# after the library targets exist.

# GCC cannot align stack slots beyond the 16 bytes the Windows x64 convention guarantees, yet it
# still emits aligned 32- and 64-byte moves to and from them. The assembler turns every aligned
# vector move into its unaligned form, which is as fast on aligned data.
foreach(t vekvm_obj vekvm_demo)
  target_compile_options(${t} PRIVATE -Wa,-muse-unaligned-vector-move)
endforeach()

enable_language(RC)
find_package(Python3 COMPONENTS Interpreter REQUIRED)

# The export directory comes from a module-definition file written from the export list: with it
# the linker exports those names only (without it, every global symbol).
set(VEKVM_DEF_FILE ${CMAKE_BINARY_DIR}/generated/vekvm.def)
add_custom_command(
    OUTPUT ${VEKVM_DEF_FILE}
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/windows/write_def.py ${VEKVM_DEF_FILE}
    DEPENDS ${CMAKE_SOURCE_DIR}/windows/write_def.py ${CMAKE_SOURCE_DIR}/tools/gen/gen_header.py
            ${CMAKE_SOURCE_DIR}/src/frame/export_list.inc ${CMAKE_SOURCE_DIR}/src/frame/built.h
    COMMENT "Writing the export list of vekvm.dll"
    VERBATIM)
configure_file(${CMAKE_SOURCE_DIR}/windows/vekvm.rc.in ${CMAKE_BINARY_DIR}/generated/vekvm.rc @ONLY)
target_sources(vekvm PRIVATE ${VEKVM_DEF_FILE} ${CMAKE_BINARY_DIR}/generated/vekvm.rc)

# vekvm.dll and its import library libvekvm.dll.a. The runtime is the one msvcrt.dll and
# kernel32.dll of every Windows: libgcc and libstdc++ are linked in (toolchain file).
set_target_properties(vekvm PROPERTIES PREFIX "" IMPORT_PREFIX "lib" IMPORT_SUFFIX ".dll.a")
target_link_options(vekvm PRIVATE -Wl,--no-undefined -Wl,--dynamicbase -Wl,--nxcompat
                    -Wl,--high-entropy-va)
