# The PAD bar window and the application that runs both bars.
target_sources(quillet_gui PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/dropdownlist.h ${CMAKE_CURRENT_LIST_DIR}/dropdownlist.cpp
    ${CMAKE_CURRENT_LIST_DIR}/frmlocalpads.h ${CMAKE_CURRENT_LIST_DIR}/frmlocalpads.cpp
    ${CMAKE_CURRENT_LIST_DIR}/quilletapp.h ${CMAKE_CURRENT_LIST_DIR}/quilletapp.cpp
)
