# SPDX-License-Identifier: MIT
# One static library per source folder, and a way to keep the layers honest.
#
# quillet_add_layer(<target> FOLDER <path below src/> SOURCES <files...>
#                   [PUBLIC <libs...>] [PRIVATE <libs...>])
#
# Every library includes headers as "<folder>/<name>.h". A library does not put the whole
# of src/ on the include path: it publishes only its own headers, through a folder of its
# own in the build tree that holds a link to each header it lists. So a file can include a
# header only from its own library and from the libraries it links, and an include that
# points up the layers (settings including a window's header, say) fails to compile instead
# of waiting for a review. Sources are listed by name, never globbed: a renamed file breaks
# the build.
function(quillet_add_layer target)
    cmake_parse_arguments(L "" "FOLDER" "SOURCES;PUBLIC;PRIVATE" ${ARGN})
    if(NOT L_FOLDER OR NOT L_SOURCES)
        message(FATAL_ERROR "quillet_add_layer(${target}): FOLDER and SOURCES are required")
    endif()
    add_library(${target} STATIC ${L_SOURCES})
    set(root "${PROJECT_BINARY_DIR}/layers/${target}")
    foreach(source IN LISTS L_SOURCES)
        # A path that climbs out of the folder would step round the layers.
        file(STRINGS "${CMAKE_CURRENT_SOURCE_DIR}/${source}" climbing REGEX "^#include \"\\.\\.")
        if(climbing)
            message(FATAL_ERROR "${CMAKE_CURRENT_SOURCE_DIR}/${source}: include headers as "
                "\"<folder>/<name>.h\", not by a relative path: ${climbing}")
        endif()
        if(source MATCHES "\\.h$")
            set(real "${CMAKE_CURRENT_SOURCE_DIR}/${source}")
            if(NOT EXISTS "${real}")
                message(FATAL_ERROR "quillet_add_layer(${target}): no such header ${real}")
            endif()
            get_filename_component(name "${source}" NAME)
            file(MAKE_DIRECTORY "${root}/${L_FOLDER}")
            file(CREATE_LINK "${real}" "${root}/${L_FOLDER}/${name}" SYMBOLIC)
        endif()
    endforeach()
    target_include_directories(${target} PUBLIC "${root}")
    target_link_libraries(${target} PUBLIC quillet_options ${L_PUBLIC} PRIVATE ${L_PRIVATE})
endfunction()
