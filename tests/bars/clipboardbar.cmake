quillet_add_test(tst_clipboardview SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_clipboardview.cpp)
quillet_add_test(tst_frmclipboardtext SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_frmclipboardtext.cpp GUI)
