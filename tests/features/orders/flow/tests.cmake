velnora_add_test(tst_orders_flow tst_orders_flow.cpp LIBS velnora_standin)
# Signs in with the session's one "VELNORA.ApiToken" credential.
set_tests_properties(tst_orders_flow PROPERTIES RESOURCE_LOCK velnora_secret_service)
velnora_add_test(tst_order_automation_flow tst_order_automation_flow.cpp LIBS velnora_standin)
# Signs in with the session's one credential and owns the notification server's name on the session bus.
set_tests_properties(tst_order_automation_flow PROPERTIES RESOURCE_LOCK "velnora_secret_service;velnora_notification_daemon")
