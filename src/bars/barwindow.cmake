target_sources(quillet_gui PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/barwindow.h ${CMAKE_CURRENT_LIST_DIR}/barwindow.cpp)
