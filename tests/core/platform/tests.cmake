velnora_add_test(tst_credential_store tst_credential_store.cpp LIBS PkgConfig::LIBSECRET)
velnora_add_test(tst_multimedia_command_layer tst_multimedia_command_layer.cpp)
# The playback cases listen on the one null sink of the test session.
set_tests_properties(tst_multimedia_command_layer PROPERTIES RESOURCE_LOCK velnora_audio_sink)
