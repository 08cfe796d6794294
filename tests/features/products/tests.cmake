velnora_add_test(tst_catalog_data tst_catalog_data.cpp)
velnora_add_test(tst_catalog_controllers tst_catalog_controllers.cpp)
velnora_add_test(tst_catalog_standin tst_catalog_standin.cpp LIBS velnora_standin)
# Signs in with the session's one "VELNORA.ApiToken" credential.
set_tests_properties(tst_catalog_standin PROPERTIES RESOURCE_LOCK velnora_secret_service)
