velnora_add_test(tst_auth_repository tst_auth_repository.cpp LIBS velnora_standin)
velnora_add_test(tst_auth_controller tst_auth_controller.cpp LIBS velnora_standin)
# Tests that use the session's one "VELNORA.ApiToken" credential never run at the same time.
set_tests_properties(tst_auth_repository tst_auth_controller PROPERTIES RESOURCE_LOCK velnora_secret_service)
velnora_add_test(tst_login_page tst_login_page.cpp)
