velnora_add_test(tst_widgets tst_widgets.cpp)
velnora_add_test(tst_data_table tst_data_table.cpp)
