# The clipboard text bar: its view rules (no widgets) in the core, its window in the GUI.
target_sources(quillet_core PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/clipboardview.h ${CMAKE_CURRENT_LIST_DIR}/clipboardview.cpp
)
target_sources(quillet_gui PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/frmclipboardtext.h ${CMAKE_CURRENT_LIST_DIR}/frmclipboardtext.cpp
    ${CMAKE_CURRENT_LIST_DIR}/clipboardlabel.h ${CMAKE_CURRENT_LIST_DIR}/clipboardlabel.cpp
    ${CMAKE_CURRENT_LIST_DIR}/imagebutton.h ${CMAKE_CURRENT_LIST_DIR}/imagebutton.cpp
)
