velnora_add_test(tst_auth_repository tst_auth_repository.cpp LIBS velnora_standin)
velnora_add_test(tst_auth_controller tst_auth_controller.cpp LIBS velnora_standin)
# Tests that use the session's one "VELNORA.ApiToken" credential never run at the same time.
set_tests_properties(tst_auth_repository tst_auth_controller PROPERTIES RESOURCE_LOCK velnora_secret_service)
velnora_add_test(tst_login_page tst_login_page.cpp)
# Owns the Secret Service's name itself, on a session bus without gnome-keyring.
velnora_add_test(tst_keyring_prompt tst_keyring_prompt.cpp LIBS velnora_standin)
set_property(TEST tst_keyring_prompt APPEND PROPERTY ENVIRONMENT "VELNORA_TEST_SESSION_SERVICES=pulseaudio")
# Starts a gnome-keyring-daemon of its own for each case, on a session bus without another one, and
# answers its prompts through gcr's mock prompter. It takes libsecret's and gcr's include folders and
# libraries, but not their compile option -pthread (see tests/core/platform/tests.cmake).
pkg_check_modules(GCR_BASE REQUIRED IMPORTED_TARGET gcr-base-3)
velnora_add_test(tst_gnome_keyring_prompt tst_gnome_keyring_prompt.cpp LIBS velnora_standin
    $<TARGET_PROPERTY:PkgConfig::LIBSECRET,INTERFACE_LINK_LIBRARIES>
    $<TARGET_PROPERTY:PkgConfig::GCR_BASE,INTERFACE_LINK_LIBRARIES>)
target_include_directories(tst_gnome_keyring_prompt SYSTEM PRIVATE
    $<TARGET_PROPERTY:PkgConfig::LIBSECRET,INTERFACE_INCLUDE_DIRECTORIES>
    $<TARGET_PROPERTY:PkgConfig::GCR_BASE,INTERFACE_INCLUDE_DIRECTORIES>)
set_property(TEST tst_gnome_keyring_prompt APPEND PROPERTY ENVIRONMENT "VELNORA_TEST_SESSION_SERVICES=pulseaudio")

# Tests that write the one credential "VELNORA.ApiToken" of the session's Secret Service run one
# at a time (this file is read after tests/app and tests/core, which define them).
set_tests_properties(tst_startup_flow tst_token_storage PROPERTIES RESOURCE_LOCK velnora_secret_service)
