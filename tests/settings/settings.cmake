# The settings test shares the bars' rectangle fake.
quillet_add_test(tst_settings SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_settings.cpp)
target_include_directories(tst_settings PRIVATE ${PROJECT_SOURCE_DIR}/tests/bars)
