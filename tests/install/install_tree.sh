#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs the build into a temporary DESTDIR with the prefix /usr and checks what lands
# there: the exact list of files, their modes, the desktop entry and the AppStream metadata
# with their validators, the icon sizes, the manual page, and the installed program.
# Usage: install_tree.sh BUILD_DIR SOURCE_DIR
set -euo pipefail

build=${1:?build folder}
source=${2:?source folder}
tmp=$(mktemp -d /tmp/quillet-install-tree.XXXXXX)
trap 'rm -rf "$tmp"' EXIT
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

DESTDIR="$tmp/root" cmake --install "$build" --prefix /usr >"$tmp/install.log" ||
    fail "cmake --install failed: $(cat "$tmp/install.log")"
root="$tmp/root"
id=org.example.quillet

expected=(
    usr/bin/quillet
    "usr/share/applications/$id.desktop"
    "usr/share/metainfo/$id.metainfo.xml"
    "usr/share/icons/hicolor/scalable/apps/$id.svg"
    usr/share/man/man1/quillet.1.gz
    usr/share/doc/quillet/README.md
    usr/share/doc/quillet/LICENSE
    "usr/share/doc/quillet/Quillet Help.html"
    usr/share/doc/quillet/copyright
    usr/share/doc/quillet/changelog.gz
    usr/share/quillet/Quillet.xml
    "etc/chromium/native-messaging-hosts/$id.json"
    "usr/lib/mozilla/native-messaging-hosts/$id.json"
)
# The browser extension, when the source has it.
if [ -f "$source/browser/manifest.json" ]; then
    while read -r file; do
        expected+=("usr/share/webext/quillet/$file")
    done < <(cd "$source/browser" && find . ! -type d | sed 's|^\./||')
    firefox_system="usr/share/mozilla/extensions/{ec8030f7-c20a-464f-9b0e-13a3a9e97384}"
    links=(usr/share/chromium/extensions/quillet "$firefox_system/quillet@example.org")
    expected+=("${links[@]}")
fi
sizes=(16 22 24 32 48 64 128 256)
for size in "${sizes[@]}"; do
    expected+=("usr/share/icons/hicolor/${size}x${size}/apps/$id.png")
done
for shot in "$source"/docs/*.png; do
    expected+=("usr/share/doc/quillet/docs/$(basename "$shot")")
done
if ! diff <(printf '%s\n' "${expected[@]}" | sort) <(cd "$root" && find . ! -type d | sed 's|^\./||' | sort) \
    >"$tmp/list.diff"; then
    cat "$tmp/list.diff" >&2
    fail "the installed files differ from the expected list (< expected, > installed)"
fi
echo "Installed files:"
(cd "$root" && find . ! -type d | sed 's|^\./|  |' | sort)

# Modes: the program runs, everything is readable by all and written by none but its owner.
[ "$(stat -c %a "$root/usr/bin/quillet")" = 755 ] || fail "bin/quillet is not mode 755"
bad=$(cd "$root" && find . -type f ! -path ./usr/bin/quillet ! -perm 644)
[ -z "$bad" ] || fail "files not of mode 644: $bad"
bad=$(cd "$root" && find . -mindepth 1 -type d ! -perm 755)
[ -z "$bad" ] || fail "folders not of mode 755: $bad"

# The browsers' host manifests name the installed program.
for manifest in "etc/chromium/native-messaging-hosts/$id.json" "usr/lib/mozilla/native-messaging-hosts/$id.json"; do
    [ "$(python3 -c 'import json, sys; m = json.load(open(sys.argv[1])); print(m["name"], m["path"], m["type"])' "$root/$manifest")" = "$id /usr/bin/quillet stdio" ] ||
        fail "$manifest does not start /usr/bin/quillet as $id"
done

# The browsers' folders of extensions link the installed extension, relatively.
for link in ${links[@]+"${links[@]}"}; do
    if [ ! -L "$root/$link" ] || [[ $(readlink "$root/$link") != ../* ]]; then
        fail "$link is not a relative link"
    fi
    [ "$(readlink -f "$root/$link")" = "$(readlink -f "$root/usr/share/webext/quillet")" ] ||
        fail "$link does not lead to usr/share/webext/quillet"
done

desktop-file-validate "$root/usr/share/applications/$id.desktop" ||
    fail "desktop-file-validate rejects the desktop entry"
grep -qx 'Exec=quillet' "$root/usr/share/applications/$id.desktop" || fail "the entry does not run quillet"
grep -qx "Icon=$id" "$root/usr/share/applications/$id.desktop" || fail "the entry's icon is not $id"
appstreamcli validate --no-net --pedantic "$root/usr/share/metainfo/$id.metainfo.xml" ||
    fail "appstreamcli rejects the metainfo"
metainfo=$(cat "$root/usr/share/metainfo/$id.metainfo.xml")
[[ $metainfo == *"<launchable type=\"desktop-id\">$id.desktop</launchable>"* ]] ||
    fail "the metainfo does not launch the desktop entry"
[[ $metainfo == *'<release version="1.0.1"'* ]] || fail "the metainfo has no release 1.0.1"
# Every screenshot of the README is one of the metainfo's.
while read -r shot; do
    [[ $metainfo == *"/$shot</image>"* ]] || fail "the metainfo lacks the screenshot $shot"
done < <(grep -o 'docs/[a-z-]*\.png' "$source/README.md" | sort -u)

# Each PNG is as large as its folder says: width and height from the PNG header.
for size in "${sizes[@]}"; do
    png="$root/usr/share/icons/hicolor/${size}x${size}/apps/$id.png"
    read -r w1 w2 w3 w4 h1 h2 h3 h4 < <(od -An -tu1 -j16 -N8 "$png")
    w=$(((w1 << 24) + (w2 << 16) + (w3 << 8) + w4))
    h=$(((h1 << 24) + (h2 << 16) + (h3 << 8) + h4))
    [ "$w x $h" = "$size x $size" ] || fail "the ${size}x${size} icon is $w x $h"
done

gzip -t "$root/usr/share/man/man1/quillet.1.gz" || fail "the manual page is not gzip"
zcat "$root/usr/share/man/man1/quillet.1.gz" | grep -q '^\.TH QUILLET 1 ' || fail "the manual page has no title"
gzip -t "$root/usr/share/doc/quillet/changelog.gz" || fail "the changelog is not gzip"

version=$(env -u DISPLAY "$root/usr/bin/quillet" --version) || fail "the installed quillet --version failed"
[ "$version" = "Quillet 1.0.1" ] || fail "the installed quillet says '$version'"
echo "install tree: all checks passed"
