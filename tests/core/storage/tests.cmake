velnora_add_test(tst_local_database tst_local_database.cpp)
velnora_add_test(tst_token_storage tst_token_storage.cpp)
# Tests that use the session's one "VELNORA.ApiToken" credential never run at the same time.
set_tests_properties(tst_token_storage PROPERTIES RESOURCE_LOCK velnora_secret_service)
