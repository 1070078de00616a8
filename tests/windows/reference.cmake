# The Linux half of the Windows differential check (tests/windows/differential.cpp): writes the
# results of libvekvm.so that windows_differential compares vekvm.dll with. Run by
# scripts/test-windows; not a test of the Linux suite.
add_executable(vekvm_differential_reference ${PROJECT_SOURCE_DIR}/tests/windows/differential.cpp)
target_compile_options(vekvm_differential_reference PRIVATE ${VEKVM_TEST_FLAGS})
target_link_libraries(vekvm_differential_reference PRIVATE vekvm_test_support vekvm_internal)
add_dependencies(vekvm_differential_reference vekvm)
