velnora_add_test(tst_tables_data tst_tables_data.cpp ../api_fixture.h ../fake_tables_repository.h ../../dashboard/gate.h)
velnora_add_test(tst_tickets_api tst_tickets_api.cpp ../api_fixture.h)
velnora_add_test(tst_offline_tickets_repository tst_offline_tickets_repository.cpp scripted_tickets_remote.h ../../dashboard/gate.h)
velnora_add_test(tst_offline_ticket_replay tst_offline_ticket_replay.cpp scripted_tickets_remote.h ../../dashboard/gate.h)
velnora_add_test(tst_offline_replay_standin tst_offline_replay_standin.cpp standin_tickets_rig.h LIBS velnora_standin)
# The panel process that the durability test starts, kills and restarts.
add_executable(offline_replay_worker ${CMAKE_CURRENT_LIST_DIR}/offline_replay_worker.cpp)
target_link_libraries(offline_replay_worker PRIVATE velnora_test_support)
velnora_add_test(tst_offline_replay_durability tst_offline_replay_durability.cpp standin_tickets_rig.h LIBS velnora_standin)
target_compile_definitions(tst_offline_replay_durability PRIVATE
    VELNORA_OFFLINE_REPLAY_WORKER="$<TARGET_FILE:offline_replay_worker>")
add_dependencies(tst_offline_replay_durability offline_replay_worker)
