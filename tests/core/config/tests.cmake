velnora_add_test(tst_app_config tst_app_config.cpp)
velnora_add_test(tst_build_flags tst_build_flags.cpp)
target_compile_definitions(tst_build_flags PRIVATE
    VELNORA_TEST_BUILD_TYPE="${CMAKE_BUILD_TYPE}"
    VELNORA_TEST_COMPILE_COMMANDS="${CMAKE_BINARY_DIR}/compile_commands.json")
