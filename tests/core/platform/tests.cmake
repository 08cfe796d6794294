# The test reads glib's error codes: it takes libsecret's include folders and libraries, but not its
# compile option -pthread, whose _REENTRANT (of no effect under g++'s _GNU_SOURCE) would keep the
# tests' precompiled header out of this target.
velnora_add_test(tst_credential_store tst_credential_store.cpp
    LIBS $<TARGET_PROPERTY:PkgConfig::LIBSECRET,INTERFACE_LINK_LIBRARIES>)
target_include_directories(tst_credential_store SYSTEM PRIVATE
    $<TARGET_PROPERTY:PkgConfig::LIBSECRET,INTERFACE_INCLUDE_DIRECTORIES>)
velnora_add_test(tst_multimedia_command_layer tst_multimedia_command_layer.cpp)
# The playback cases listen on the test's null sink in real time: they run alone, so that a
# loaded machine does not starve the sound server.
set_tests_properties(tst_multimedia_command_layer PROPERTIES RESOURCE_LOCK velnora_audio_sink RUN_SERIAL TRUE)
velnora_add_test(tst_app_paths tst_app_paths.cpp)
velnora_add_test(tst_process_end tst_process_end.cpp)
