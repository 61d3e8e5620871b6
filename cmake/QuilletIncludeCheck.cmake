# SPDX-License-Identifier: MIT
# Run by the build (cmake -P) before a layer's library compiles, and again whenever one of
# its sources changes: a relative include that climbs out of the folder ("../...") would
# step round the layers, so it stops the build.
#
# cmake -DSTAMP=<file> -DSOURCES=<absolute paths, ;-separated> -P QuilletIncludeCheck.cmake
foreach(source IN LISTS SOURCES)
    file(STRINGS "${source}" climbing REGEX "^[ \t]*#[ \t]*include[ \t]*\"\\.\\.")
    if(climbing)
        message(FATAL_ERROR "${source}: include headers as \"<folder>/<name>.h\", not by a "
            "relative path: ${climbing}")
    endif()
endforeach()
file(TOUCH "${STAMP}")
