velnora_add_test(tst_tables_flow tst_tables_flow.cpp fake_tables_repository.h ../dashboard/gate.h LIBS velnora_standin)
# Signs in with the session's one "VELNORA.ApiToken" credential.
set_tests_properties(tst_tables_flow PROPERTIES RESOURCE_LOCK velnora_secret_service)
velnora_add_test(tst_past_tickets_flow tst_past_tickets_flow.cpp LIBS velnora_standin)
# Signs in with the session's one "VELNORA.ApiToken" credential.
set_tests_properties(tst_past_tickets_flow PROPERTIES RESOURCE_LOCK velnora_secret_service)
velnora_add_test(tst_table_reports_flow tst_table_reports_flow.cpp LIBS velnora_standin)
set_tests_properties(tst_table_reports_flow PROPERTIES RESOURCE_LOCK velnora_secret_service)
velnora_add_test(tst_ticket_flow tst_ticket_flow.cpp LIBS velnora_standin)
set_tests_properties(tst_ticket_flow PROPERTIES RESOURCE_LOCK velnora_secret_service)
velnora_add_test(tst_ticket_offline_flow tst_ticket_offline_flow.cpp data/standin_tickets_rig.h LIBS velnora_standin)
# Signs in with the session's one "VELNORA.ApiToken" credential.
set_tests_properties(tst_ticket_offline_flow PROPERTIES RESOURCE_LOCK velnora_secret_service)
