velnora_add_test(tst_auth_repository tst_auth_repository.cpp LIBS velnora_standin)
velnora_add_test(tst_auth_controller tst_auth_controller.cpp LIBS velnora_standin)
# Tests that use the session's one "VELNORA.ApiToken" credential never run at the same time.
set_tests_properties(tst_auth_repository tst_auth_controller PROPERTIES RESOURCE_LOCK velnora_secret_service)
velnora_add_test(tst_login_page tst_login_page.cpp)
# Owns the Secret Service's name itself, on a session bus without gnome-keyring.
velnora_add_test(tst_keyring_prompt tst_keyring_prompt.cpp LIBS velnora_standin)
set_property(TEST tst_keyring_prompt APPEND PROPERTY ENVIRONMENT "VELNORA_TEST_SESSION_SERVICES=pulseaudio")

# Tests that write the one credential "VELNORA.ApiToken" of the session's Secret Service run one
# at a time (this file is read after tests/app and tests/core, which define them).
set_tests_properties(tst_startup_flow tst_token_storage PROPERTIES RESOURCE_LOCK velnora_secret_service)
