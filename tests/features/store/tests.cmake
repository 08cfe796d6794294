velnora_add_test(tst_store tst_store.cpp LIBS velnora_standin)
# Signs in, so it uses the session's one "VELNORA.ApiToken" credential like the sign-in tests.
set_tests_properties(tst_store PROPERTIES RESOURCE_LOCK velnora_secret_service)
