# The program's own pictures, compiled in as XPM arrays.
target_sources(quillet_gui PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/icons.h ${CMAKE_CURRENT_LIST_DIR}/icons.cpp
    ${CMAKE_CURRENT_LIST_DIR}/star.h ${CMAKE_CURRENT_LIST_DIR}/arrows.h
)
