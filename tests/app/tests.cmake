velnora_add_test(tst_startup_flow tst_startup_flow.cpp LIBS velnora_standin)
# Real panel processes on one profile.
velnora_add_test(tst_single_instance tst_single_instance.cpp)
target_compile_definitions(tst_single_instance PRIVATE VELNORA_PANEL_EXECUTABLE="$<TARGET_FILE:velnora>")
add_dependencies(tst_single_instance velnora)
# The panel's end of a run, with the test itself as the panel's processes on one profile.
velnora_add_test(tst_panel_exit tst_panel_exit.cpp LIBS velnora_standin)
