velnora_add_test(tst_startup_flow tst_startup_flow.cpp LIBS velnora_standin)
# Real panel processes on one profile.
velnora_add_test(tst_single_instance tst_single_instance.cpp)
target_compile_definitions(tst_single_instance PRIVATE VELNORA_PANEL_EXECUTABLE="$<TARGET_FILE:velnora>")
add_dependencies(tst_single_instance velnora)
# The panel's end of a run, with the test itself as the panel's processes on one profile.
velnora_add_test(tst_panel_exit tst_panel_exit.cpp LIBS velnora_standin)
# Buttons disabled while their call runs, over the whole panel.
velnora_add_test(tst_busy_controls_flow tst_busy_controls_flow.cpp LIBS velnora_standin)
# Signs in with the session's one "VELNORA.ApiToken" credential.
set_tests_properties(tst_busy_controls_flow PROPERTIES RESOURCE_LOCK velnora_secret_service)
# Two clicks on a button that calls the server or prints act once, over the whole panel.
velnora_add_test(tst_click_once_flow tst_click_once_flow.cpp LIBS velnora_standin)
set_tests_properties(tst_click_once_flow PROPERTIES RESOURCE_LOCK velnora_secret_service)
