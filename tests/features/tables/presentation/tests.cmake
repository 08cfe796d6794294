velnora_add_test(tst_table_pages tst_table_pages.cpp ../fake_tables_repository.h ../../dashboard/gate.h)
velnora_add_test(tst_ticket_controller tst_ticket_controller.cpp ../fake_tickets_repository.h ../../dashboard/gate.h)
velnora_add_test(tst_ticket_page tst_ticket_page.cpp ../fake_tickets_repository.h ../../dashboard/gate.h)
