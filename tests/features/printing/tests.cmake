velnora_add_test(tst_printer_settings tst_printer_settings.cpp)
velnora_add_test(tst_receipt_pdf tst_receipt_pdf.cpp)
# A badge beside the platforms' own: shipped in the assets, it must still not count as a logo.
qt_add_resources(tst_receipt_pdf receipt_pdf_fixtures PREFIX /assets BASE ${CMAKE_CURRENT_LIST_DIR}/fixtures
    FILES ${CMAKE_CURRENT_LIST_DIR}/fixtures/platforms/tazedirekt.png)
velnora_add_test(tst_printer_controller tst_printer_controller.cpp)
velnora_add_test(tst_cups_printing tst_cups_printing.cpp)
velnora_add_test(tst_receipt_sources tst_receipt_sources.cpp)
velnora_add_test(tst_printer_settings_page tst_printer_settings_page.cpp)
