velnora_add_test(tst_credential_store tst_credential_store.cpp LIBS PkgConfig::LIBSECRET)
velnora_add_test(tst_multimedia_command_layer tst_multimedia_command_layer.cpp)
# The playback cases listen on the one null sink of the test session, in real time: they run
# alone, so that a loaded machine does not starve the sound server.
set_tests_properties(tst_multimedia_command_layer PROPERTIES RESOURCE_LOCK velnora_audio_sink RUN_SERIAL TRUE)
velnora_add_test(tst_app_paths tst_app_paths.cpp)
