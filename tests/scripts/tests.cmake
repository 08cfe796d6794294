velnora_add_test(tst_run_certificates tst_run_certificates.cpp)
target_compile_definitions(tst_run_certificates PRIVATE
    VELNORA_MAKE_RUN_CERTIFICATES="${PROJECT_SOURCE_DIR}/scripts/make-run-certificates.sh"
    VELNORA_STANDIN_SERVER="$<TARGET_FILE:velnora_standin_server>")
add_dependencies(tst_run_certificates velnora_standin_server)
