velnora_add_test(tst_table_pages tst_table_pages.cpp ../fake_tables_repository.h ../../dashboard/gate.h)
velnora_add_test(tst_past_tickets tst_past_tickets.cpp ../../dashboard/gate.h)
velnora_add_test(tst_table_reports tst_table_reports.cpp ../../dashboard/gate.h)
