#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the Debian package with cpack and checks it: its name, its control fields (the
# Depends from the shared libraries plus what is loaded at run time), its contents with
# their owners and modes, and lintian's verdict (no errors).
# Usage: deb_package.sh BUILD_DIR
set -euo pipefail

build=${1:?build folder}
tmp=$(mktemp -d /tmp/quillet-deb.XXXXXX)
trap 'rm -rf "$tmp"' EXIT
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

(cd "$tmp" && cpack -G DEB -B "$tmp/out" --config "$build/CPackConfig.cmake") >"$tmp/cpack.log" 2>&1 ||
    fail "cpack failed: $(tail -n 30 "$tmp/cpack.log")"
arch=$(dpkg --print-architecture)
deb="$tmp/out/quillet_1.0.1_$arch.deb"
[ -f "$deb" ] || fail "no $(basename "$deb"); cpack made: $(ls "$tmp/out")"

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = quillet ] || fail "Package is '$(field Package)'"
[ "$(field Version)" = 1.0.1 ] || fail "Version is '$(field Version)'"
[ "$(field Architecture)" = "$arch" ] || fail "Architecture is '$(field Architecture)'"
[ "$(field Maintainer)" = "KQ <quillet@example.org>" ] || fail "Maintainer is '$(field Maintainer)'"
[ "$(field Section)" = utils ] || fail "Section is '$(field Section)'"
[ -n "$(field Description)" ] || fail "no Description"
depends=$(field Depends)
echo "Depends: $depends"
# From the shared libraries: the C library and Qt's, each with a version, and xcb's.
for lib in libc6 libqt6core6 libqt6gui6 libqt6widgets6; do
    [[ ", $depends," =~ ,\ $lib\ \(\>=\ [^\)]+\), ]] || fail "Depends lacks a versioned $lib"
done
[[ ", $depends," =~ ,\ libxcb1[\ ,] ]] || fail "Depends lacks libxcb1"
# Loaded or run at run time, which no library names.
for pkg in qt6-qpa-plugins xdg-utils fonts-dejavu-core; do
    [[ ", $depends," == *", $pkg,"* ]] || fail "Depends lacks $pkg"
done
# Every package named is a real one, installed on this machine that runs the program.
for pkg in $(tr ',' '\n' <<<"$depends" | sed 's/(.*//; s/|.*//' | tr -d ' '); do
    [ "$(dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null)" = 'install ok installed' ] ||
        fail "Depends names $pkg, which is not installed here"
done

dpkg-deb -c "$deb" >"$tmp/contents"
grep -q ' \./usr/bin/quillet$' "$tmp/contents" || fail "no /usr/bin/quillet in the package"
for path in ./usr/share/applications/org.example.quillet.desktop \
    ./usr/share/metainfo/org.example.quillet.metainfo.xml \
    ./usr/share/icons/hicolor/scalable/apps/org.example.quillet.svg \
    ./usr/share/icons/hicolor/256x256/apps/org.example.quillet.png \
    ./usr/share/man/man1/quillet.1.gz "./usr/share/doc/quillet/Quillet Help.html" \
    ./usr/share/doc/quillet/copyright ./usr/share/doc/quillet/changelog.gz \
    ./etc/chromium/native-messaging-hosts/org.example.quillet.json \
    ./usr/lib/mozilla/native-messaging-hosts/org.example.quillet.json \
    "./usr/share/chromium/extensions/quillet -> ../../webext/quillet" \
    "./usr/share/mozilla/extensions/{ec8030f7-c20a-464f-9b0e-13a3a9e97384}/quillet@example.org -> ../../../webext/quillet"; do
    grep -qF " $path" "$tmp/contents" || fail "no $path in the package"
done
# Chromium's host manifest, in /etc, is a configuration file that an upgrade keeps.
dpkg-deb -e "$deb" "$tmp/control"
grep -qx /etc/chromium/native-messaging-hosts/org.example.quillet.json "$tmp/control/conffiles" ||
    fail "the Chromium host manifest is not a conffile"
awk '$2 != "root/root" { bad = 1; print } END { exit bad }' "$tmp/contents" >&2 ||
    fail "files in the package not owned by root"
grep -v '^[dl]' "$tmp/contents" | grep -v ' \./usr/bin/quillet$' | awk '$1 != "-rw-r--r--" { bad = 1; print } END { exit bad }' >&2 ||
    fail "files in the package not of mode 644"
! grep -q '/usr/local' "$tmp/contents" || fail "the package installs below /usr/local"

lintian --fail-on error --tag-display-limit 0 "$deb" >"$tmp/lintian.log" 2>&1 || {
    cat "$tmp/lintian.log" >&2
    fail "lintian reports errors"
}
cat "$tmp/lintian.log"
echo "deb package: all checks passed"
