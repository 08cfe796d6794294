velnora_add_test(tst_widgets tst_widgets.cpp)
