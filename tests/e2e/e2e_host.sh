#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The native messaging host as a browser runs it: the real binary started with the caller's
# arguments on a pipe, without a display. While Quillet runs, "fields" answers from the bar
# (the file it loaded, the language chosen there); once Quillet has ended, from Quillet.ini's
# last file with a notice. With nothing loaded, the refusal. setMatch keeps a match that
# matches then gives back, in a file a person can read. "Set Up Browsers..." writes the
# user's host manifests naming this binary.
# Usage: e2e_host.sh QUILLET_BINARY LIB_SH FIXTURE_FOLDER
source "$(dirname "$0")/common.sh"

client="$(dirname "$0")/hostclient.py"
chromium_origin=chrome-extension://nilnchcinhiicelpopihlghdcphpcafh/

# ask REQUESTS_JSON [ARGUMENT...]: the host's replies, as a browser starts it (Chromium's
# origin unless arguments are given), in the test's home and runtime folder, with no display.
ask() {
    local requests=$1
    shift
    [ $# -gt 0 ] || set -- "$chromium_origin"
    env -u DISPLAY -u WAYLAND_DISPLAY XDG_RUNTIME_DIR="$E2E_RUNTIME" HOME="$E2E_HOME" \
        python3 "$client" "$requests" "$E2E_PROG/quillet" "$@" 2>>"$E2E_TMP/host.log" ||
        fail "the host did not answer $requests: $(cat "$E2E_TMP/host.log")"
}
# field REPLIES INDEX EXPRESSION: a value of one reply, as Python computes it from r; a
# tuple's values are printed with a space between them.
field() {
    python3 -c '
import json, sys
r = json.loads(sys.argv[1])[int(sys.argv[2])]
v = eval(sys.argv[3])
print(" ".join(map(str, v)) if isinstance(v, tuple) else v)' "$1" "$2" "$3"
}
expect() {
    local got
    got=$(field "$1" "$2" "$3")
    [ "$got" = "$4" ] || fail "$5: expected '$4', got '$got' in $1"
}

fields='[{"type":"fields"}]'
by_id='{f["id"]: f for f in r["fields"]}'

# Nothing loaded, Quillet running: its own refusal.
e2e_start
pid=$E2E_PID
bar=$(e2e_padbar "$pid") || exit 1
replies=$(ask "$fields")
expect "$replies" 0 'r["ok"], r["source"], r["error"]' \
    "False running No PAD file is loaded in Quillet." "nothing loaded, running"
note "nothing loaded: refused by the running Quillet"

# Set Up Browsers... (the menu's 12th item, separators not counted: see e2e_commands.sh).
e2e_choose "$bar" "$pid" 12
chromium="$E2E_HOME/.config/chromium/NativeMessagingHosts/org.example.quillet.json"
firefox="$E2E_HOME/.mozilla/native-messaging-hosts/org.example.quillet.json"
e2e_wait 10 "Set Up Browsers... wrote no manifests" test -s "$firefox"
for manifest in "$chromium" "$firefox"; do
    [ "$(python3 -c 'import json, sys; m = json.load(open(sys.argv[1])); print(m["name"], m["path"], m["type"])' "$manifest")" = \
        "org.example.quillet $E2E_PROG/quillet stdio" ] || fail "$manifest: $(cat "$manifest")"
done
grep -q "\"$chromium_origin\"" "$chromium" || fail "the Chromium manifest does not allow the extension"
grep -q '"quillet@example.org"' "$firefox" || fail "the Firefox manifest does not allow the extension"
e2e_wait 10 "Set Up Browsers... showed no message" e2e_popup "$pid"
xdotool windowactivate "$(e2e_popup "$pid")" >/dev/null 2>&1
xdotool key Return
e2e_wait 10 "the message did not close" eval "! e2e_popup $pid"
note "Set Up Browsers... wrote both manifests"

kill -TERM "$pid"
e2e_expect_clean_exit "$pid" 15 "SIGTERM"

# Quillet running with a file of two languages, German chosen on the bar.
cp "$E2E_DATA/../host/Alpha Tool.xml" "$E2E_PADS/" || fail "no fixture"
printf '[Descriptions]\nLanguage=German\n[PAD File]\nLastLoaded="Alpha Tool.xml"\n' >"$E2E_INI"
e2e_start
pid=$E2E_PID
e2e_padbar "$pid" >/dev/null || exit 1
replies=$(ask "$fields")
expect "$replies" 0 'r["ok"], r["source"], r["file"], r["language"], "notice" in r' \
    "True running Alpha Tool.xml German False" "running"
expect "$replies" 0 "[(f[\"value\"], f[\"formLength\"], f[\"limit\"]) for f in r[\"fields\"] if f[\"id\"] == \"Char_Desc_45\"]" \
    "[('Ein Werkzeug 😀 für alle', 24, 45)]" "the German 45 from the running Quillet"
expect "$replies" 0 "($by_id)[\"Company_Name\"][\"value\"]" "Quillet & Co" "a decoded entity"
expect "$replies" 0 "len(r[\"fields\"])" 26 "the number of fields"
note "fields answered by the running Quillet"

# Firefox's call: the manifest's path and the extension's id.
replies=$(ask "$fields" "$firefox" quillet@example.org)
expect "$replies" 0 'r["ok"], r["source"]' "True running" "Firefox's call"

kill -TERM "$pid"
e2e_expect_clean_exit "$pid" 15 "SIGTERM"
cp "$E2E_INI" "$E2E_TMP/ini-before"

# Quillet has ended: the same fields from the settings, with the notice; Quillet.ini untouched.
replies=$(ask "$fields")
expect "$replies" 0 'r["ok"], r["source"], r["file"], r["language"]' \
    "True settings Alpha Tool.xml German" "from the settings"
expect "$replies" 0 'r["notice"]' \
    "Quillet is not running: the fields come from the file it last loaded." "the notice"
expect "$replies" 0 "($by_id)[\"Char_Desc_45\"][\"value\"]" "Ein Werkzeug 😀 für alle" \
    "the German 45 from the settings"
cmp -s "$E2E_INI" "$E2E_TMP/ini-before" || fail "the host changed Quillet.ini"
note "fields answered from the settings"

# A match learned, then given back; the file beside Quillet.ini, readable.
replies=$(ask '[{"type":"setMatch","site":"example.org","control":"label:Program name","field":"Program_Name"},
    {"type":"setMatch","site":"example.org","control":"newsletter","field":""},
    {"type":"matches","site":"example.org"},{"type":"matches","site":"other.example"}]')
expect "$replies" 0 'r' "{'ok': True}" "setMatch"
expect "$replies" 2 'sorted(r["matches"].items())' \
    "[('label:Program name', 'Program_Name'), ('newsletter', '')]" "matches"
expect "$replies" 3 'r["matches"]' "{}" "matches of another site"
matches="$E2E_PROG/Site Matches.ini"
[ "$(cat "$matches")" = "$(printf '[example.org]\nlabel:Program name=Program_Name\nnewsletter=')" ] ||
    fail "Site Matches.ini holds: $(cat "$matches")"
note "setMatch kept in $(basename "$matches")"

# Chromium starts a host for each message: matches learned at once are all kept.
racers=()
for i in $(seq 1 10); do
    ask "[{\"type\":\"setMatch\",\"site\":\"race.example\",\"control\":\"c$i\",\"field\":\"Keywords\"}]" \
        >/dev/null &
    racers+=($!)
done
for racer in "${racers[@]}"; do
    wait "$racer" || fail "a host storing a match at the same time as others failed"
done
replies=$(ask '[{"type":"matches","site":"race.example"}]')
expect "$replies" 0 'len(r["matches"])' 10 \
    "matches stored at once"
note "ten hosts storing at once kept every match"

# Nothing loaded and Quillet not running: the refusal, with the notice.
printf '[Fill]\nPasteOnClick=True\n' >"$E2E_INI"
replies=$(ask "$fields")
expect "$replies" 0 'r["ok"], r["source"], r["error"]' \
    "False settings No PAD file is loaded in Quillet." "nothing loaded, not running"

# Malformed input on the real pipe: answered, and the host ends when the pipe closes.
replies=$(ask '[{"type":"launch"},{"type":"fields"}]')
expect "$replies" 0 'r["error"]' "Unknown request." "an unknown request"
note "all checks passed"
