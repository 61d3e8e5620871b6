# SPDX-License-Identifier: MIT
# Installs the host manifests through which Chromium and Firefox start the installed quillet
# as the native messaging host of its extension. Run at install time (install(SCRIPT)), so
# that the manifests name the program where this installation puts it. The browsers look in
# fixed system folders: the prefix /usr (the Debian package's) puts the manifests there,
# /etc/chromium/native-messaging-hosts and /usr/lib/mozilla/native-messaging-hosts (below
# DESTDIR, which cpack uses too); any other prefix keeps them inside itself, where no browser
# looks, so that an installation into a private prefix never writes outside it.
#
# Set by the caller: QUILLET_BINDIR (the program's folder, relative to the prefix) and
# QUILLET_MANIFEST_DIR (a build folder to write the manifests into before they are installed).
set(prefix "${CMAKE_INSTALL_PREFIX}")
set(program "${prefix}/${QUILLET_BINDIR}/quillet")
if(prefix STREQUAL "/usr")
    set(chromium_dir "/etc/chromium/native-messaging-hosts")
else()
    set(chromium_dir "${prefix}/etc/chromium/native-messaging-hosts")
endif()
set(mozilla_dir "${prefix}/lib/mozilla/native-messaging-hosts")

set(name "org.example.quillet")
set(head "{\n    \"name\": \"${name}\",\n    \"description\": \"Quillet: the fields of the loaded PAD file\",\n    \"path\": \"${program}\",\n    \"type\": \"stdio\",\n")
file(WRITE "${QUILLET_MANIFEST_DIR}/chromium/${name}.json"
    "${head}    \"allowed_origins\": [\"chrome-extension://nilnchcinhiicelpopihlghdcphpcafh/\"]\n}\n")
file(WRITE "${QUILLET_MANIFEST_DIR}/mozilla/${name}.json"
    "${head}    \"allowed_extensions\": [\"quillet@example.org\"]\n}\n")
file(INSTALL DESTINATION "${chromium_dir}" TYPE FILE
    FILES "${QUILLET_MANIFEST_DIR}/chromium/${name}.json")
file(INSTALL DESTINATION "${mozilla_dir}" TYPE FILE
    FILES "${QUILLET_MANIFEST_DIR}/mozilla/${name}.json")
