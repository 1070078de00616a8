# Install rules and package files of the library: the shared library with a versioned SONAME,
# the public header, a CMake package (find_package(vekvm) giving vekvm::vekvm) and a pkg-config
# file. Every installed file refers to the others by relative paths, so an installed tree can be
# moved as a whole.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

# The ABI number: the SONAME is libvekvm.so.<VEKVM_ABI_VERSION>. It rises when an export is
# removed or changes its signature or meaning; adding exports keeps it. The file itself carries
# the library version (libvekvm.so.2018.0.1).
set(VEKVM_ABI_VERSION 1)
set_target_properties(vekvm PROPERTIES VERSION ${PROJECT_VERSION} SOVERSION ${VEKVM_ABI_VERSION})

# What a consumer of the target needs: the header's directory (in the source tree, or installed).
target_include_directories(vekvm INTERFACE $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/include>
                                           $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
# The same name under add_subdirectory as after find_package.
add_library(vekvm::vekvm ALIAS vekvm)

if(NOT VEKVM_INSTALL)
  return()
endif()

set(VEKVM_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/vekvm)
install(TARGETS vekvm EXPORT vekvmTargets
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT Runtime NAMELINK_COMPONENT Development)
install(FILES ${PROJECT_SOURCE_DIR}/include/vekvm.h
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT Development)
install(EXPORT vekvmTargets NAMESPACE vekvm:: DESTINATION ${VEKVM_CMAKE_DIR} COMPONENT Development)

configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/vekvmConfig.cmake.in
                              ${PROJECT_BINARY_DIR}/package/vekvmConfig.cmake
                              INSTALL_DESTINATION ${VEKVM_CMAKE_DIR})
# 2018.x releases keep the exports of 2018.0; a newer major version may drop some.
write_basic_package_version_file(${PROJECT_BINARY_DIR}/package/vekvmConfigVersion.cmake
                                 COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/package/vekvmConfig.cmake
              ${PROJECT_BINARY_DIR}/package/vekvmConfigVersion.cmake
        DESTINATION ${VEKVM_CMAKE_DIR} COMPONENT Development)

# pkg-config: the prefix is found from the file's own place (${pcfiledir}), so that an install
# with `cmake --install --prefix` elsewhere than the configured prefix, or a moved tree, still
# names the right directories.
set(VEKVM_PC_DIR ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
if(IS_ABSOLUTE "${VEKVM_PC_DIR}")
  set(VEKVM_PC_PREFIX "${CMAKE_INSTALL_PREFIX}")
else()
  file(RELATIVE_PATH _vekvm_up /${VEKVM_PC_DIR} /)
  string(REGEX REPLACE "/$" "" _vekvm_up "${_vekvm_up}")
  set(VEKVM_PC_PREFIX "\${pcfiledir}/${_vekvm_up}")
endif()
foreach(dir LIBDIR INCLUDEDIR)
  if(IS_ABSOLUTE "${CMAKE_INSTALL_${dir}}")
    set(VEKVM_PC_${dir} "${CMAKE_INSTALL_${dir}}")
  else()
    set(VEKVM_PC_${dir} "\${prefix}/${CMAKE_INSTALL_${dir}}")
  endif()
endforeach()
configure_file(${CMAKE_CURRENT_LIST_DIR}/vekvm.pc.in ${PROJECT_BINARY_DIR}/package/vekvm.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/package/vekvm.pc DESTINATION ${VEKVM_PC_DIR}
        COMPONENT Development)
