# The Windows build of vekVM (MinGW-w64 GCC, cross or native): vekvm.dll with its import library,
# exporting exactly the built names, its exports bound to a backend at their first call (a dual
# library), and a version resource. Included by CMakeLists.txt on WIN32 after the library
# targets exist.

# GCC cannot align stack slots beyond the 16 bytes the Windows x64 convention guarantees, yet it
# still emits aligned 32- and 64-byte moves to and from them. The assembler turns every aligned
# vector move into its unaligned form, which is as fast on aligned data.
get_property(_vekvm_targets DIRECTORY ${PROJECT_SOURCE_DIR} PROPERTY BUILDSYSTEM_TARGETS)
foreach(t ${_vekvm_targets})
  target_compile_options(${t} PRIVATE -Wa,-muse-unaligned-vector-move)
endforeach()

# PE has no indirect functions: a dual DLL binds each export at its first call instead
# (src/frame/bind_pe.cpp in place of the ELF binding).
if(TARGET vekvm_bind)
  set_property(TARGET vekvm_bind PROPERTY SOURCES ${PROJECT_SOURCE_DIR}/src/frame/bind_pe.cpp)
endif()

enable_language(RC)
find_package(Python3 COMPONENTS Interpreter REQUIRED)

# The export directory comes from a module-definition file written from the export list: with it
# the linker exports those names only (without it, every global symbol).
set(VEKVM_DEF_FILE ${PROJECT_BINARY_DIR}/generated/vekvm.def)
add_custom_command(
    OUTPUT ${VEKVM_DEF_FILE}
    COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/windows/write_def.py ${VEKVM_DEF_FILE}
    DEPENDS ${PROJECT_SOURCE_DIR}/windows/write_def.py ${PROJECT_SOURCE_DIR}/tools/gen/gen_header.py
            ${PROJECT_SOURCE_DIR}/src/frame/export_list.inc ${PROJECT_SOURCE_DIR}/src/frame/built.h
    COMMENT "Writing the export list of vekvm.dll"
    VERBATIM)
configure_file(${PROJECT_SOURCE_DIR}/windows/vekvm.rc.in ${PROJECT_BINARY_DIR}/generated/vekvm.rc @ONLY)
target_sources(vekvm PRIVATE ${VEKVM_DEF_FILE} ${PROJECT_BINARY_DIR}/generated/vekvm.rc)

# vekvm.dll and its import library libvekvm.dll.a. The runtime is the one msvcrt.dll and
# kernel32.dll of every Windows: libgcc and libstdc++ are linked in (toolchain file).
set_target_properties(vekvm PROPERTIES PREFIX "" IMPORT_PREFIX "lib" IMPORT_SUFFIX ".dll.a")
target_link_options(vekvm PRIVATE -Wl,--no-undefined -Wl,--dynamicbase -Wl,--nxcompat
                    -Wl,--high-entropy-va)
