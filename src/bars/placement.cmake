# Placement rules and the menu commands: plain logic over BarHost and Desktop, no widgets.
target_sources(quillet_core PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/barhost.h
    ${CMAKE_CURRENT_LIST_DIR}/placement.h ${CMAKE_CURRENT_LIST_DIR}/placement.cpp
    ${CMAKE_CURRENT_LIST_DIR}/commands.h ${CMAKE_CURRENT_LIST_DIR}/commands.cpp
)
