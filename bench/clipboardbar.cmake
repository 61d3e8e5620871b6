# The clipboard text bar with a 5 MB text; cpu_idle.sh measures the running program.
add_executable(bench_clipboardbar ${CMAKE_CURRENT_LIST_DIR}/bench_clipboardbar.cpp)
target_include_directories(bench_clipboardbar PRIVATE ${PROJECT_SOURCE_DIR}/tests)
target_link_libraries(bench_clipboardbar PRIVATE quillet_gui quillet_testsupport benchmark::benchmark)
add_executable(bench_timer_floor ${CMAKE_CURRENT_LIST_DIR}/timer_floor.cpp)
target_link_libraries(bench_timer_floor PRIVATE Qt6::Core quillet_options)
