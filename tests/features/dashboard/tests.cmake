velnora_add_test(tst_panel_shell tst_panel_shell.cpp LIBS velnora_standin)
velnora_add_test(tst_dashboard_state tst_dashboard_state.cpp dashboard_fakes.h catalog_fakes.h update_fakes.h gate.h)
velnora_add_test(tst_dashboard_flow tst_dashboard_flow.cpp LIBS velnora_standin)
# Signs in with the session's one "VELNORA.ApiToken" credential.
set_tests_properties(tst_dashboard_flow PROPERTIES RESOURCE_LOCK velnora_secret_service)
velnora_add_test(tst_update_dialogs tst_update_dialogs.cpp update_fakes.h gate.h)
velnora_add_test(tst_update_notes_page tst_update_notes_page.cpp LIBS velnora_standin)
velnora_add_test(tst_dashboard_update tst_dashboard_update.cpp update_fakes.h gate.h LIBS velnora_standin)
# Signs in with the session's one "VELNORA.ApiToken" credential.
set_tests_properties(tst_dashboard_update PROPERTIES RESOURCE_LOCK velnora_secret_service)
velnora_add_test(tst_dashboard_page tst_dashboard_page.cpp LIBS velnora_standin)
# Signs in with the session's one "VELNORA.ApiToken" credential.
set_tests_properties(tst_dashboard_page PROPERTIES RESOURCE_LOCK velnora_secret_service)
velnora_add_test(tst_dark_mode tst_dark_mode.cpp LIBS velnora_standin)
# Signs in with the session's one "VELNORA.ApiToken" credential.
set_tests_properties(tst_dark_mode PROPERTIES RESOURCE_LOCK velnora_secret_service)
velnora_add_test(tst_field_wheel tst_field_wheel.cpp LIBS velnora_standin)
# Signs in with the session's one "VELNORA.ApiToken" credential.
set_tests_properties(tst_field_wheel PROPERTIES RESOURCE_LOCK velnora_secret_service)
velnora_add_test(tst_keyboard_focus tst_keyboard_focus.cpp LIBS velnora_standin)
# Signs in with the session's one "VELNORA.ApiToken" credential.
set_tests_properties(tst_keyboard_focus PROPERTIES RESOURCE_LOCK velnora_secret_service)
# No control drawn over another, on every page and dialog at every audited window size.
velnora_add_test(tst_controls_overlap tst_controls_overlap.cpp LIBS velnora_standin)
# Signs in with the session's one "VELNORA.ApiToken" credential.
set_tests_properties(tst_controls_overlap PROPERTIES RESOURCE_LOCK velnora_secret_service)
velnora_add_test(tst_data_table_pages tst_data_table_pages.cpp LIBS velnora_standin)
# Signs in with the session's one "VELNORA.ApiToken" credential.
set_tests_properties(tst_data_table_pages PROPERTIES RESOURCE_LOCK velnora_secret_service)
# A list that rebuilds by itself keeps what stands under a still pointer.
velnora_add_test(tst_refresh_under_pointer tst_refresh_under_pointer.cpp LIBS velnora_standin)
# Signs in with the session's one "VELNORA.ApiToken" credential.
set_tests_properties(tst_refresh_under_pointer PROPERTIES RESOURCE_LOCK velnora_secret_service)
# No control covered by a message or a floating button, and every control shown whole.
velnora_add_test(tst_controls_in_view tst_controls_in_view.cpp LIBS velnora_standin)
# Signs in with the session's one "VELNORA.ApiToken" credential.
set_tests_properties(tst_controls_in_view PROPERTIES RESOURCE_LOCK velnora_secret_service)
# The two main flows by the keyboard alone.
velnora_add_test(tst_keyboard_flows tst_keyboard_flows.cpp LIBS velnora_standin)
# Signs in with the session's one "VELNORA.ApiToken" credential.
set_tests_properties(tst_keyboard_flows PROPERTIES RESOURCE_LOCK velnora_secret_service)
