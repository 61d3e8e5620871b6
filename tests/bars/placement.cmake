quillet_add_test(tst_placement SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_placement.cpp
    ${CMAKE_CURRENT_LIST_DIR}/fakebarhost.h)
quillet_add_test(tst_commands SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_commands.cpp)
