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
# of waiting for a review; a relative include that climbs out of the folder fails the build
# (cmake/QuilletIncludeCheck.cmake). Sources are listed by name, never globbed: a renamed
# file breaks the build.
set(QUILLET_INCLUDE_CHECK "${CMAKE_CURRENT_LIST_DIR}/QuilletIncludeCheck.cmake")

function(quillet_add_layer target)
    cmake_parse_arguments(L "" "FOLDER" "SOURCES;PUBLIC;PRIVATE" ${ARGN})
    if(NOT L_FOLDER OR NOT L_SOURCES)
        message(FATAL_ERROR "quillet_add_layer(${target}): FOLDER and SOURCES are required")
    endif()
    add_library(${target} STATIC ${L_SOURCES})
    set(root "${PROJECT_BINARY_DIR}/layers/${target}")
    set(absolute)
    foreach(source IN LISTS L_SOURCES)
        set(real "${CMAKE_CURRENT_SOURCE_DIR}/${source}")
        list(APPEND absolute "${real}")
        if(source MATCHES "\\.h$")
            if(NOT EXISTS "${real}")
                message(FATAL_ERROR "quillet_add_layer(${target}): no such header ${real}")
            endif()
            get_filename_component(name "${source}" NAME)
            file(MAKE_DIRECTORY "${root}/${L_FOLDER}")
            file(CREATE_LINK "${real}" "${root}/${L_FOLDER}/${name}" SYMBOLIC)
        endif()
    endforeach()
    # A path that climbs out of the folder would step round the layers. Checked by the
    # build before the library compiles, and again after every edit of one of its sources.
    set(stamp "${PROJECT_BINARY_DIR}/layers/${target}.includes-checked")
    add_custom_command(OUTPUT "${stamp}"
        COMMAND "${CMAKE_COMMAND}" "-DSTAMP=${stamp}" "-DSOURCES=${absolute}"
            -P "${QUILLET_INCLUDE_CHECK}"
        DEPENDS ${absolute} "${QUILLET_INCLUDE_CHECK}"
        COMMENT "Checking the includes of ${target}"
        VERBATIM)
    add_custom_target(${target}_includes DEPENDS "${stamp}")
    add_dependencies(${target} ${target}_includes)
    target_include_directories(${target} PUBLIC "${root}")
    target_link_libraries(${target} PUBLIC quillet_options ${L_PUBLIC} PRIVATE ${L_PRIVATE})
endfunction()
