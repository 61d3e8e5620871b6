# SPDX-License-Identifier: MIT
# Links the installed browser extension into the browsers' folders of extensions for every
# user, as Debian's webext packages do. Only with the prefix /usr (the Debian package's):
# those folders lie below it, and an installation into another prefix is loaded by hand
# (browser/README.md).
#
# Set by the caller: QUILLET_WEBEXT_DIR (the extension's folder, relative to the prefix).
if(NOT CMAKE_INSTALL_PREFIX STREQUAL "/usr")
    return()
endif()
set(firefox_system "share/mozilla/extensions/{ec8030f7-c20a-464f-9b0e-13a3a9e97384}")
foreach(link "share/chromium/extensions/quillet" "${firefox_system}/quillet@example.org")
    set(path "$ENV{DESTDIR}/usr/${link}")
    get_filename_component(folder "${path}" DIRECTORY)
    file(MAKE_DIRECTORY "${folder}")
    # Relative, as Debian wants a link within /usr.
    get_filename_component(from "/usr/${link}" DIRECTORY)
    file(RELATIVE_PATH target "${from}" "/usr/${QUILLET_WEBEXT_DIR}")
    file(CREATE_LINK "${target}" "${path}" SYMBOLIC)
    message(STATUS "Installing: ${path} -> ${target}")
endforeach()
