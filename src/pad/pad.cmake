target_sources(quillet_core PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/padfields.h ${CMAKE_CURRENT_LIST_DIR}/padfields.cpp
    ${CMAKE_CURRENT_LIST_DIR}/localpads.h ${CMAKE_CURRENT_LIST_DIR}/localpads.cpp
)
