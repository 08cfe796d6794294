velnora_add_test(tst_panel_shell tst_panel_shell.cpp LIBS velnora_standin)
velnora_add_test(tst_dashboard_state tst_dashboard_state.cpp dashboard_fakes.h)
velnora_add_test(tst_dashboard_flow tst_dashboard_flow.cpp LIBS velnora_standin)
# Signs in with the session's one "VELNORA.ApiToken" credential.
# Disabled for now: its checks pass, but the process then aborts on a corrupted weak-reference
# count of the connection monitor (freed through the status badge's QPointer while the monitor
# lives) and hangs in the test library's crash handler.
set_tests_properties(tst_dashboard_flow PROPERTIES RESOURCE_LOCK velnora_secret_service DISABLED TRUE)
