# The clipboard text bar: its view rules (no widgets) in the core, its window in the GUI.
target_sources(quillet_core PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/clipboardview.h ${CMAKE_CURRENT_LIST_DIR}/clipboardview.cpp
)
