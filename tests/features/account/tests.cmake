velnora_add_test(tst_account tst_account.cpp LIBS velnora_standin)
