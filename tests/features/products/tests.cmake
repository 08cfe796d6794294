velnora_add_test(tst_catalog_data tst_catalog_data.cpp)
velnora_add_test(tst_catalog_controllers tst_catalog_controllers.cpp)
velnora_add_test(tst_catalog_standin tst_catalog_standin.cpp LIBS velnora_standin)
# Signs in with the session's one "VELNORA.ApiToken" credential.
set_tests_properties(tst_catalog_standin PROPERTIES RESOURCE_LOCK velnora_secret_service)
velnora_add_test(tst_catalog_management_page tst_catalog_management_page.cpp catalog_page_fakes.h)
velnora_add_test(tst_options_management_page tst_options_management_page.cpp catalog_page_fakes.h)
velnora_add_test(tst_catalog_pages_flow tst_catalog_pages_flow.cpp LIBS velnora_standin)
# Signs in with the session's one "VELNORA.ApiToken" credential.
set_tests_properties(tst_catalog_pages_flow PROPERTIES RESOURCE_LOCK velnora_secret_service)
# The products page.
velnora_add_test(tst_products_management_page tst_products_management_page.cpp catalog_page_fakes.h
    products_page_fakes.h)
velnora_add_test(tst_products_page_flow tst_products_page_flow.cpp catalog_page_fakes.h products_page_fakes.h
    LIBS velnora_standin)
# Signs in with the session's one "VELNORA.ApiToken" credential.
set_tests_properties(tst_products_page_flow PROPERTIES RESOURCE_LOCK velnora_secret_service)
# The bulk price page.
velnora_add_test(tst_bulk_price_page tst_bulk_price_page.cpp catalog_page_fakes.h)
velnora_add_test(tst_bulk_price_flow tst_bulk_price_flow.cpp LIBS velnora_standin)
# Signs in with the session's one "VELNORA.ApiToken" credential.
set_tests_properties(tst_bulk_price_flow PROPERTIES RESOURCE_LOCK velnora_secret_service)
