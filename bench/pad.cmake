add_executable(bench_padtag ${CMAKE_CURRENT_LIST_DIR}/bench_padtag.cpp)
target_link_libraries(bench_padtag PRIVATE quillet_core benchmark::benchmark)
