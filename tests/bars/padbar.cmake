quillet_add_test(tst_frmlocalpads SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_frmlocalpads.cpp GUI)
quillet_add_test(tst_quilletapp SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_quilletapp.cpp GUI)
