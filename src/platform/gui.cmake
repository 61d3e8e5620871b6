# The desktop seam over Qt and X11, and the window hints of the bars.
target_sources(quillet_gui PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/qtdesktop.h ${CMAKE_CURRENT_LIST_DIR}/qtdesktop.cpp
    ${CMAKE_CURRENT_LIST_DIR}/windowhints.h ${CMAKE_CURRENT_LIST_DIR}/windowhints.cpp
)
