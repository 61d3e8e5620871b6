#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Filling a web form in a real browser (Chromium or Firefox ESR), from end to end: the page
# is a catalogue form served from 127.0.0.1 by browserform.py, which records what the
# browser posts.
# - A fill order replayed with the next-field key, one press a field, gives every field
#   exactly as an XML parser decodes the PAD file (&amp;, character references, CDATA,
#   line breaks in a textarea); a skip step leaves its field empty.
# - Replace Field Text: a textarea and a contenteditable field that hold old text end up
#   with the pasted text alone; with it off the old text stays.
# - The window that had the focus when the key was pressed closes before Quillet types:
#   nothing is typed into the window that gets the focus then.
# Usage: e2e_fill_browser.sh QUILLET_BINARY LIB_SH FIXTURE_FOLDER chromium|firefox
# (The window that closes is a GTK form of fillforms.sh.)
. "$(dirname "$0")/common.sh"
. "$(dirname "$0")/fillforms.sh"

BROWSER=${4:?chromium or firefox}
# The failure screenshot and the notes name the browser.
E2E_NAME="e2e_fill_$BROWSER"
# The server and the checks run on Debian's python3, as the GTK form does.
SERVER="$(dirname "$0")/browserform.py"
FIXTURE="Browser Form.xml"
GRAB_VER=4

# The menu's items, top to bottom, skipping separators (see e2e_commands.sh).
ITEM_REPLACE_TEXT=6

e2e_copy_fixtures "$FIXTURE"
# The menu's defaults but Paste on Click, Tab after Paste and the next-field keys; the order
# steps through the form's fields top to bottom, its skip step over the "notes" field.
cat >"$E2E_INI" <<INI
[Fill]
PasteOnClick=True
TabAfterPaste=True
FieldKeys=True
ActiveOrder=Browser Form
[Fill Orders]
Browser Form=Title,Ver,Auth,skip,@,Site,45,Date,Key,2000
[PAD File]
LastLoaded="$FIXTURE"
INI
FILL_STEPS=10

# --- The web server -------------------------------------------------------------------
web="$E2E_TMP/web"
mkdir -p "$web"
/usr/bin/python3 "$SERVER" serve "$web" >"$web/server.log" 2>&1 &
E2E_PIDS+=($!)
e2e_wait 15 "the web server did not start" test -s "$web/port"
BASE="http://127.0.0.1:$(cat "$web/port")"

# page_state KEY: prints KEY of the page's last reported state (load, page, focus,
# field.NAME).
page_state() { /usr/bin/python3 "$SERVER" state "$web" | sed -n "s/^$1=//p"; }
# page_is LOAD PATH FOCUS: the LOADth page served is PATH and its field FOCUS has the focus.
page_is() {
    local state
    state=$(/usr/bin/python3 "$SERVER" state "$web") || return 1
    [[ $state == "load=$1"$'\n'"page=$2"$'\n'"focus=$3"$'\n'* ]]
}
# chain_url PATH...: the URL of the first page, each page's form sending the browser on to
# the next one.
chain_url() {
    /usr/bin/python3 -c '
import sys, urllib.parse
url = ""
for page in reversed(sys.argv[1:]):
    url = page + ("?next=" + urllib.parse.quote(url, safe="") if url else "")
print(url)' "$@"
}
# submitted KEY: prints field KEY of the last submitted form.
submitted() {
    /usr/bin/python3 -c '
import json, sys
with open(sys.argv[1], encoding="utf-8") as f:
    forms = f.read().splitlines()
print(json.loads(forms[-1]).get(sys.argv[2], "<missing>") if forms else "<none>")' \
        "$web/submitted.jsonl" "$1"
}
submissions() { [ -f "$web/submitted.jsonl" ] && wc -l <"$web/submitted.jsonl" || echo 0; }

# --- The browser, with a fresh profile of its own ---------------------------------------
# browser_start URL: starts the browser on URL in a new window and sets BROWSER_PID.
browser_start() {
    local profile="$E2E_TMP/profile-$BROWSER"
    mkdir -p "$profile"
    case $BROWSER in
    chromium)
        # The tests run as root, and Chromium's sandbox refuses to run as root: hence
        # --no-sandbox. The rest keeps a fresh profile from asking or fetching anything.
        env HOME="$E2E_HOME" XDG_RUNTIME_DIR="$E2E_RUNTIME" \
            DBUS_SESSION_BUS_ADDRESS="unix:path=$E2E_TMP/no-session-bus" \
            chromium --no-sandbox --user-data-dir="$profile" --no-first-run \
            --no-default-browser-check --disable-sync --disable-background-networking \
            --disable-component-update --disable-default-apps --password-store=basic \
            --disable-features=Translate,MediaRouter,AutofillServerCommunication \
            --disable-gpu --window-position=240,140 --window-size=900,760 \
            --new-window "$1" >"$E2E_TMP/browser.log" 2>&1 &
        ;;
    firefox)
        # No welcome page, default-browser question, telemetry notice or session restore.
        cat >"$profile/user.js" <<'PREFS'
user_pref("browser.shell.checkDefaultBrowser", false);
user_pref("browser.startup.homepage_override.mstone", "ignore");
user_pref("browser.aboutwelcome.enabled", false);
user_pref("trailhead.firstrun.didSeeAboutWelcome", true);
user_pref("datareporting.policy.dataSubmissionEnabled", false);
user_pref("toolkit.telemetry.reportingpolicy.firstRun", false);
user_pref("datareporting.policy.firstRunURL", "");
user_pref("browser.sessionstore.resume_from_crash", false);
user_pref("browser.tabs.warnOnClose", false);
user_pref("app.update.disabledForTesting", true);
user_pref("browser.formfill.enable", false);
user_pref("signon.rememberSignons", false);
PREFS
        env HOME="$E2E_HOME" XDG_RUNTIME_DIR="$E2E_RUNTIME" MOZ_CRASHREPORTER_DISABLE=1 \
            DBUS_SESSION_BUS_ADDRESS="unix:path=$E2E_TMP/no-session-bus" \
            firefox-esr --profile "$profile" --no-remote --new-instance "$1" \
            >"$E2E_TMP/browser.log" 2>&1 &
        ;;
    *) fail "no browser named $BROWSER" ;;
    esac
    BROWSER_PID=$!
    E2E_PIDS+=("$BROWSER_PID")
}

e2e_start QT_LOGGING_RULES="quillet.*=true"
pid=$E2E_PID
bar=$(e2e_padbar "$pid") || exit 1
QUILLET_LOG="$E2E_TMP/quillet-$E2E_RUNS.log"

# --- A fill order with the next-field key ----------------------------------------------
note "$BROWSER: fill order"
browser_start "$BASE$(chain_url /fill /replace /replace /fill)"
# The first field has the focus by itself (autofocus): no click into the page.
if ! quillet_wait_for 60 page_is 1 /fill title; then
    tail -n 20 "$E2E_TMP/browser.log" >&2
    fail "$BROWSER did not show the form with its first field focused"
fi
e2e_wait 10 "$BROWSER's window lacks the keyboard focus" \
    eval "[[ \$(xdotool getwindowname \"\$(xdotool getwindowfocus)\") == 'Catalogue form'* ]]"
browserwin=$(xdotool getwindowfocus)
fields=(title version company notes email site desc45 date keywords desc2000 submit)
for ((i = 0; i < FILL_STEPS; i++)); do
    xdotool key ctrl+alt+n
    # Each press fills a field and Tab moves the form on; the last one onto the button.
    e2e_wait 10 "press $((i + 1)) did not move the form on from ${fields[i]}" \
        page_is 1 /fill "${fields[i + 1]}"
done
# The key's grab moved no focus: each field got the focus once, by its Tab (the first one by
# itself), never taken away and given back around a press.
for ((i = 0; i < FILL_STEPS; i++)); do
    [ "$(page_state "focuses.${fields[i]}")" = 1 ] ||
        fail "${fields[i]} got the focus $(page_state "focuses.${fields[i]}") times: a press of the key blurred it"
done
xdotool key Return
e2e_wait 20 "the form was not submitted" eval "[ \"\$(submitted form)\" = fill ]"
/usr/bin/python3 "$SERVER" check "$web" "$E2E_PADS/$FIXTURE" >&2 ||
    fail "$BROWSER did not receive every field decoded"

# --- Replace Field Text: a textarea and a contenteditable field ------------------------
# replace_round LOAD: on the LOADth page, the /replace form, Title is pasted into the
# textarea and Ver into the contenteditable field (Tab after Paste moves from one to the
# other and on to the button), then the form is submitted.
replace_round() {
    local load=$1 before
    e2e_wait 60 "$BROWSER did not show the replace form with its textarea focused" \
        page_is "$load" /replace area
    e2e_wait 10 "the textarea does not hold its old text" \
        eval "[ \"\$(page_state field.area)\" = 'old text' ]"
    e2e_grab "$bar" "$GRAB_TITLE"
    e2e_wait 10 "Tab after Paste did not move from the textarea" page_is "$load" /replace editable
    sleep 0.3 # apart, so that no two clicks make a double-click
    e2e_grab "$bar" "$GRAB_VER"
    e2e_wait 10 "Tab after Paste did not move from the contenteditable field" \
        page_is "$load" /replace submit
    before=$(submissions)
    xdotool key Return
    e2e_wait 20 "the replace form was not submitted" eval "[ \"\$(submissions)\" -gt $before ]"
}
title=$(/usr/bin/python3 "$SERVER" expected "$E2E_PADS/$FIXTURE" |
    /usr/bin/python3 -c 'import json, sys; print(json.load(sys.stdin)["title"])')
version=$(/usr/bin/python3 "$SERVER" expected "$E2E_PADS/$FIXTURE" |
    /usr/bin/python3 -c 'import json, sys; print(json.load(sys.stdin)["version"])')

note "$BROWSER: Replace Field Text on"
e2e_choose "$bar" "$pid" "$ITEM_REPLACE_TEXT" wait
e2e_wait 15 "Replace Field Text was not saved as on" eval "[ \"\$(e2e_ini_get Fill ReplaceText)\" = True ]"
replace_round 2
[ "$(submitted area)" = "$title" ] ||
    fail "Replace Field Text: the textarea holds '$(submitted area)', not '$title' alone"
[ "$(submitted editable)" = "$version" ] ||
    fail "Replace Field Text: the contenteditable field holds '$(submitted editable)', not '$version' alone"

note "$BROWSER: Replace Field Text off"
e2e_choose "$bar" "$pid" "$ITEM_REPLACE_TEXT" wait
e2e_wait 15 "Replace Field Text was not saved as off" eval "[ \"\$(e2e_ini_get Fill ReplaceText)\" = False ]"
replace_round 3
area=$(submitted area) editable=$(submitted editable)
[[ $area == *'old text'* && $area == *"$title"* ]] ||
    fail "without Replace Field Text the textarea holds '$area', not the old text and '$title'"
[[ $editable == *'old words'* && $editable == *"$version"* ]] ||
    fail "without Replace Field Text the contenteditable field holds '$editable', not the old words and '$version'"

# --- The focused window closes before Quillet types ------------------------------------
note "$BROWSER: the focused window closes"
e2e_wait 60 "$BROWSER did not show the form again" page_is 4 /fill title
xdotool key ctrl+alt+r # the order had ended: from its first step again
closed=0
for ((try = 1; try <= 3 && !closed; try++)); do
    gtk="$E2E_TMP/gtk-$try.state"
    form_open gtk "$gtk" 2 || fail "the GTK form did not start or its first entry lacks the focus"
    gtkpid=$FORM_PID
    dropped=$(grep -c 'typed nothing' "$QUILLET_LOG")
    # Quillet types only once the user has let go of Ctrl: the GTK form closes meanwhile,
    # and the window manager gives the focus back to the browser.
    xdotool keydown ctrl keydown alt key n keyup alt
    kill -KILL "$gtkpid"
    quillet_wait_for 5 eval "[ \"\$(xdotool getwindowfocus)\" = $browserwin ]"
    xdotool keyup ctrl
    quillet_wait_for 10 eval "[ \"\$(grep -c 'typed nothing' '$QUILLET_LOG')\" -gt $dropped ] ||
        [ -n \"\$(page_state field.title)\" ]"
    [ "$(page_state field.title)" = "" ] ||
        fail "the paste went into the browser after the window it was meant for closed: '$(page_state field.title)'"
    [ "$(grep -c 'typed nothing' "$QUILLET_LOG")" -gt "$dropped" ] ||
        fail "Quillet neither typed nor gave up the paste (waited 10 s)"
    # Ctrl may have been held longer than Quillet waits on a loaded machine: then it gave
    # up for that reason, and the closing was not what it saw.
    if grep 'typed nothing' "$QUILLET_LOG" | tail -n 1 |
        grep -q 'the keyboard focus is no longer in the window it was in'; then
        closed=1
    fi
done
[ "$closed" = 1 ] || fail "Ctrl was held too long three times: the closing was never seen"
[ "$(xdotool getwindowfocus)" = "$browserwin" ] || fail "the browser did not get the focus back"
# The step that typed nothing goes back: the next press pastes Title into the browser.
xdotool key ctrl+alt+n
e2e_wait 10 "the step that typed nothing did not come again" page_is 4 /fill version
[ "$(page_state field.title)" = "$title" ] ||
    fail "the browser received '$(page_state field.title)' after the closing, not '$title'"
note "passed"
