velnora_add_test(tst_update_model tst_update_model.cpp)
velnora_add_test(tst_update_service tst_update_service.cpp LIBS velnora_standin)
add_executable(velnora_handoff_probe ${CMAKE_CURRENT_LIST_DIR}/handoff_probe.cpp)
target_link_libraries(velnora_handoff_probe PRIVATE velnora_test_support)
velnora_add_test(tst_update_installer tst_update_installer.cpp)
add_dependencies(tst_update_installer velnora_handoff_probe)
velnora_add_test(tst_update_controller tst_update_controller.cpp)
velnora_add_test(tst_updater_script tst_updater_script.cpp)
# The install and release scripts, run on this build tree's own executable.
velnora_add_test(tst_installation tst_installation.cpp LIBS velnora_standin)
target_compile_definitions(tst_installation PRIVATE
    VELNORA_SOURCE_DIR="${PROJECT_SOURCE_DIR}" VELNORA_TREE_DIR="${PROJECT_BINARY_DIR}"
    VELNORA_TREE_BUILD_TYPE="${CMAKE_BUILD_TYPE}")
add_dependencies(tst_installation velnora)
