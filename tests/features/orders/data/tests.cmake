velnora_add_test(tst_orders_repository tst_orders_repository.cpp)
velnora_add_test(tst_orders_standin tst_orders_standin.cpp LIBS velnora_standin)
# Signs in with the session's one "VELNORA.ApiToken" credential.
set_tests_properties(tst_orders_standin PROPERTIES RESOURCE_LOCK velnora_secret_service)
