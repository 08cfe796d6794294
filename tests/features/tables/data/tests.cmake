velnora_add_test(tst_tables_data tst_tables_data.cpp ../api_fixture.h ../fake_tables_repository.h ../../dashboard/gate.h)
velnora_add_test(tst_tickets_api tst_tickets_api.cpp ../api_fixture.h)
