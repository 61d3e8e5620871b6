# Desktop services that need no display: the profile (INI) functions, number and text
# conversions, files and folders, the single-instance guard and the shell opener.
target_sources(quillet_core PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/profile.h ${CMAKE_CURRENT_LIST_DIR}/profile.cpp
    ${CMAKE_CURRENT_LIST_DIR}/conversions.h ${CMAKE_CURRENT_LIST_DIR}/conversions.cpp
    ${CMAKE_CURRENT_LIST_DIR}/files.h ${CMAKE_CURRENT_LIST_DIR}/files.cpp
    ${CMAKE_CURRENT_LIST_DIR}/instanceguard.h ${CMAKE_CURRENT_LIST_DIR}/instanceguard.cpp
    ${CMAKE_CURRENT_LIST_DIR}/shell.h ${CMAKE_CURRENT_LIST_DIR}/shell.cpp
)
