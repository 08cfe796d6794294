velnora_add_test(tst_tables_data tst_tables_data.cpp ../api_fixture.h ../fake_tables_repository.h ../../dashboard/gate.h)
velnora_add_test(tst_tickets_api tst_tickets_api.cpp ../api_fixture.h)
velnora_add_test(tst_offline_tickets_repository tst_offline_tickets_repository.cpp scripted_tickets_remote.h ../../dashboard/gate.h)
velnora_add_test(tst_offline_ticket_replay tst_offline_ticket_replay.cpp scripted_tickets_remote.h ../../dashboard/gate.h)
