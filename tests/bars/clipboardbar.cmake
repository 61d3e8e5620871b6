quillet_add_test(tst_clipboardview SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_clipboardview.cpp)
