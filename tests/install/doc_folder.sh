#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Where the documentation is installed: share/doc/quillet unless the one who builds names
# another folder with -DCMAKE_INSTALL_DOCDIR, and the same again on a second configure of
# the same build folder. Each row configures a build folder of its own (no compiling) and
# reads the destination from the generated install script and the folder the program
# looks in from the generated appinfo.h.
# Usage: doc_folder.sh SOURCE_DIR
set -uo pipefail

source=${1:?source folder}
tmp=$(mktemp -d /tmp/quillet-docdir.XXXXXX)
trap 'rm -rf "$tmp"' EXIT
failures=0

# row NAME EXPECTED_DOCDIR [CMAKE_ARGUMENT...]: configures twice with the arguments.
row() {
    local name=$1 expected=$2 build="$tmp/build-${1// /-}" pass
    shift 2
    for pass in first second; do
        if ! cmake -S "$source" -B "$build" -G Ninja -DQUILLET_BUILD_TESTS=OFF \
            -DCMAKE_INSTALL_PREFIX=/usr "$@" >"$tmp/configure.log" 2>&1; then
            echo "FAIL: $name: the $pass configure failed: $(tail -n 5 "$tmp/configure.log")" >&2
            failures=$((failures + 1))
            return
        fi
        local installs appinfo
        installs=$(grep -c -F -e "/$expected\"" -e "/$expected/docs\"" "$build/data/cmake_install.cmake")
        appinfo=$(grep -c "InstalledDocFolder = QStringLiteral(\"/usr/$expected\")" \
            "$build/generated/platform/appinfo.h")
        if [ "$installs" -lt 2 ] || [ "$appinfo" != 1 ]; then
            echo "FAIL: $name: after the $pass configure the documentation does not go to /usr/$expected" >&2
            grep -o 'share/doc[^"]*' "$build/data/cmake_install.cmake" | sort -u >&2
            grep InstalledDocFolder "$build/generated/platform/appinfo.h" >&2
            failures=$((failures + 1))
            return
        fi
    done
    echo "ok: $name -> /usr/$expected"
}

row "the default" share/doc/quillet
row "a folder of the builder's" share/doc/quillet-manual -DCMAKE_INSTALL_DOCDIR=share/doc/quillet-manual

[ "$failures" = 0 ] || exit 1
echo "doc folder: all rows passed"
