#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Filling other programs' forms from the PAD bar, from end to end, with real text fields
# of other toolkits as the forms: a GTK3 window of entries, a Qt window of line edits and
# xterm. Paste on Click pastes exactly the PAD fields (decoded, as written with Shift,
# non-ASCII) and the keyboard focus never moves to a bar; Tab after Paste moves the form on;
# Copy Decoded changes no paste; a fill order recorded with a skip step is saved, chosen and
# replayed with the next-field key alone (12 presses fill a form of 12 fields); the back
# and restart keys; a key that another program holds gives one message and the rest still
# works; the last PAD file is loaded again at start.
# Usage: e2e_fill.sh QUILLET_BINARY LIB_SH FIXTURE_FOLDER   (E2E_QTFORM, E2E_KEYHOLDER:
# the helpers' binaries)
. "$(dirname "$0")/common.sh"
. "$(dirname "$0")/fillforms.sh"

KEYHOLDER=${E2E_KEYHOLDER:?the key holder binary (keyholder)}
: "${E2E_QTFORM:?the Qt form binary (qtform)}"

GRAB_AUTH=0 GRAB_AT=1 GRAB_SITE=2 GRAB_VER=4 GRAB_45=6 GRAB_80=7 GRAB_KEY=11 GRAB_HME=12
GRAB_PRI=16 GRAB_KB=19 GRAB_OS=22

TITLE='Filler Ünïcode'
AUTH='Müller &amp; Söhne'
AUTH_DECODED='Müller & Söhne'
SITE_DECODED='https://mueller.example.org/?a=1&b=2'
D45_DECODED='Fills <forms> from PAD files'

e2e_copy_fixtures "Fill Form.xml"
# Paste on Click is on, and the file loaded when Quillet last closed comes back.
cat >"$E2E_INI" <<'INI'
[Fill]
PasteOnClick=True
[PAD File]
LastLoaded="Fill Form.xml"
INI

# The menu's items, top to bottom, skipping separators (see e2e_commands.sh).
ITEM_TAB_AFTER_PASTE=5
ITEM_COPY_DECODED=7
ITEM_FIELD_KEYS=8
ITEM_RECORD=9

e2e_start QT_LOGGING_RULES="quillet.*=true"
pid=$E2E_PID
bar=$(e2e_padbar "$pid") || exit 1

# choose N [opens-window]: chooses the menu's Nth item and waits for the menu to close,
# unless the command opens a window of its own.
choose() {
    if [ "${2:-}" = opens-window ]; then
        e2e_choose "$bar" "$pid" "$1"
    else
        e2e_choose "$bar" "$pid" "$1" wait
    fi
}

shift_grab() {
    xdotool mousemove --window "$bar" "$(e2e_grab_x "$1")" "$E2E_GRAB_Y" keydown shift click 1 \
        keyup shift || fail "xdotool could not Shift+click button $1"
}

# expect_field STATE I TEXT WHAT
expect_field() {
    if ! quillet_wait_for 10 form_is "$1" "$2" "$3"; then
        echo "field $2: expected '$3', got '$(form_value "$1" "$2")'" >&2
        fail "$4"
    fi
}

expect_focus_on() {
    local focus
    focus=$(xdotool getwindowfocus)
    [ "$focus" = "$1" ] || fail "$2: the keyboard focus left the form ($1) for $focus ($(xdotool getwindowname "$focus" 2>&1))"
}

# --- Paste on Click into a GTK form ----------------------------------------------------
note "GTK form"
gtk="$E2E_TMP/gtk.state"
form_open gtk "$gtk" 6 || fail "the GTK form did not start or its first entry lacks the focus"
gtkwin=$FORM_WIN
# The bar came back with the last file: the buttons copy at once.
e2e_grab "$bar" "$GRAB_TITLE"
expect_field "$gtk" 0 "$TITLE" "a click on Title did not paste the title (non-ASCII)"
e2e_expect_clipboard "$TITLE" "Title copied"
expect_focus_on "$gtkwin" "click on a grab button"
form_focus_is "$gtk" 0 || fail "without Tab after Paste the focus moved on"
xdotool key Tab
e2e_wait 5 "Tab did not reach the form" form_focus_is "$gtk" 1
shift_grab "$GRAB_AUTH"
expect_field "$gtk" 1 "$AUTH" "Shift+click did not paste the form as written"
xdotool key Tab
e2e_wait 5 "Tab did not reach the form" form_focus_is "$gtk" 2
e2e_grab "$bar" "$GRAB_SITE"
expect_field "$gtk" 2 "$SITE_DECODED" "a plain click did not paste the field decoded"
expect_focus_on "$gtkwin" "Shift+click and click"

# --- xterm: Shift+Insert and the primary selection -------------------------------------
note "xterm"
out="$E2E_TMP/xterm.out"
xterm_open "head -c 5 >'$out'" || fail "xterm did not show or take the focus"
e2e_grab "$bar" "$GRAB_VER"
e2e_wait 10 "xterm did not receive the version" eval "[ \"\$(cat '$out' 2>/dev/null)\" = 3.1.4 ]"
quillet_stop_pid "$XTERM_PID" 3

# --- Tab after Paste in a Qt form; Copy Decoded changes no paste -----------------------
note "Qt form"
qt="$E2E_TMP/qt.state"
form_open qt "$qt" 4 || fail "the Qt form did not start or its first line edit lacks the focus"
qtwin=$FORM_WIN
choose "$ITEM_TAB_AFTER_PASTE"
e2e_grab "$bar" "$GRAB_45"
expect_field "$qt" 0 "$D45_DECODED" "the Qt form did not receive the description decoded"
e2e_wait 10 "Tab after Paste did not move the Qt form on" form_focus_is "$qt" 1
choose "$ITEM_COPY_DECODED"
e2e_grab "$bar" "$GRAB_45"
expect_field "$qt" 1 "$D45_DECODED" "with Copy Decoded a plain click did not paste decoded"
e2e_wait 10 "Tab after Paste did not move the Qt form on" form_focus_is "$qt" 2
shift_grab "$GRAB_AUTH"
expect_field "$qt" 2 "$AUTH" "with Copy Decoded Shift+click did not paste as written"
expect_focus_on "$qtwin" "clicks into the Qt form"
choose "$ITEM_COPY_DECODED" # off again

# --- A fill order, recorded with a skip step ------------------------------------------
note "recording"
# Paste on Click and Tab after Paste go on during the recording; the clicks paste into the
# Qt form, which is of no further use.
choose "$ITEM_RECORD"
for button in "$GRAB_TITLE" "$GRAB_VER" "$GRAB_AUTH" skip "$GRAB_AT" "$GRAB_SITE" "$GRAB_45" \
    "$GRAB_80" "$GRAB_KEY" "$GRAB_HME" "$GRAB_PRI" "$GRAB_KB"; do
    if [ "$button" = skip ]; then
        # A click on the name label records a skip step.
        e2e_click "$bar" 60 8
    else
        e2e_grab "$bar" "$button"
    fi
    sleep 0.3 # apart, so that no two clicks make a double-click
done
choose "$ITEM_RECORD" opens-window # Stop Recording: asks for a name
e2e_wait 10 "no name was asked for" \
    eval "xdotool search --all --onlyvisible --pid $pid --name '^Save Fill Order\$'"
# save_windows: the ids of the shown windows called "Save Fill Order" (the name dialog, or the
# question whether to throw the steps away).
save_windows() { xdotool search --all --onlyvisible --pid "$pid" --name '^Save Fill Order$'; }
# another_save_window ID: a "Save Fill Order" window other than ID is shown, and ID is gone.
another_save_window() {
    local ids
    ids=$(save_windows) || return 1
    [ -n "$ids" ] && ! grep -qx "$1" <<<"$ids"
}
# escape_save_window WHAT: Escape in the "Save Fill Order" window shown, which must make
# another one come in its place (WHAT says what did not).
escape_save_window() {
    local window
    window=$(save_windows | head -n 1)
    xdotool windowactivate "$window" >/dev/null 2>&1
    sleep 0.5
    xdotool key Escape
    e2e_wait 10 "$1" another_save_window "$window"
}
# Escape in the name dialog asks before the steps go; Escape there (Cancel) asks for the
# name again.
escape_save_window "Escape in the name dialog did not ask before throwing the steps away"
escape_save_window "Cancel in the question did not ask for the name again"
ask=$(save_windows | head -n 1)
# The window manager gives the new dialog the focus; what is typed is checked in Quillet.ini.
xdotool windowactivate "$ask" >/dev/null 2>&1
sleep 0.5
xdotool key ctrl+a
xdotool type --delay 20 'Example Site'
xdotool key Return
e2e_wait 10 "the name dialog did not close" \
    eval "! xdotool search --all --onlyvisible --pid $pid --name '^Save Fill Order\$'"
e2e_wait 15 "the recorded order was not saved" \
    eval "[ \"\$(e2e_ini_get 'Fill Orders' 'Example Site')\" = 'Title,Ver,Auth,skip,@,Site,45,80,Key,Hme,Pri,KB' ]"
e2e_wait 15 "the recorded order was not made the active one" \
    eval "[ \"\$(e2e_ini_get Fill ActiveOrder)\" = 'Example Site' ]"

# --- Replayed with the next-field key alone -------------------------------------------
note "next-field key"
choose "$ITEM_FIELD_KEYS"
e2e_wait 15 "the next-field keys were not saved as on" eval "[ \"\$(e2e_ini_get Fill FieldKeys)\" = True ]"
form12="$E2E_TMP/gtk12.state"
# The click into its first field is the one movement of the mouse.
form_open gtk "$form12" 12 || fail "the GTK form of 12 fields did not start or its first entry lacks the focus"
win12=$FORM_WIN
# shellcheck disable=SC2054 # the keywords field holds commas
expected=("$TITLE" 3.1.4 "$AUTH_DECODED" '' form@mueller.example.org "$SITE_DECODED" "$D45_DECODED"
    'Fills catalogue forms field by field, with one key press each.' form,fill,catalogue
    https://mueller.example.org/filler https://mueller.example.org/filler.tar.gz 1024)
for ((i = 0; i < 12; i++)); do
    xdotool key ctrl+alt+n
    # Each press fills a field and Tab moves the form on (after the last one, out of the
    # entries).
    e2e_wait 10 "press $((i + 1)) did not move the form on" \
        eval "[ \"\$(form_focus '$form12')\" != $i ]"
done
for ((i = 0; i < 12; i++)); do
    expect_field "$form12" "$i" "${expected[i]}" "the next-field key filled field $i wrongly"
done
expect_focus_on "$win12" "the next-field key"

# --- Back and restart ------------------------------------------------------------------
note "back and restart"
form3="$E2E_TMP/gtk3.state"
form_open gtk "$form3" 3 || fail "the GTK form of 3 fields did not start or its first entry lacks the focus"
xdotool key ctrl+alt+r # the order had ended: from its first step again
xdotool key ctrl+alt+n
e2e_wait 10 "the restarted order did not paste its first step" form_focus_is "$form3" 1
xdotool key ctrl+alt+b # back one step: Title again
xdotool key ctrl+alt+n
e2e_wait 10 "the back key did not go back" form_focus_is "$form3" 2
expect_field "$form3" 0 "$TITLE" "restart: the first step was not Title"
expect_field "$form3" 1 "$TITLE" "back: the step was not Title again"

# --- The command that a desktop's key binding runs ----------------------------------------
# quillet --action: the same steps with Quillet's own keys off, from another process of the
# user's, as a desktop's key binding starts it.
note "--action"
choose "$ITEM_FIELD_KEYS"
e2e_wait 15 "the next-field keys were not saved as off" eval "[ \"\$(e2e_ini_get Fill FieldKeys)\" = False ]"
action() {
    env XDG_RUNTIME_DIR="$E2E_RUNTIME" HOME="$E2E_HOME" "$E2E_PROG/quillet" --action "$1" ||
        fail "quillet --action $1 failed"
}
form4="$E2E_TMP/gtk4.state"
form_open gtk "$form4" 3 || fail "the GTK form for --action did not start or its first entry lacks the focus"
xdotool key ctrl+alt+n # Quillet's key is off: nothing
action restart
action next
e2e_wait 10 "--action next did not paste the first step" form_focus_is "$form4" 1
action back
action next
e2e_wait 10 "--action back did not go back" form_focus_is "$form4" 2
expect_field "$form4" 0 "$TITLE" "--action: the first step was not Title"
expect_field "$form4" 1 "$TITLE" "--action back: the step was not Title again"
expect_field "$form4" 2 "" "the next-field key typed while off"
choose "$ITEM_FIELD_KEYS"
e2e_wait 15 "the next-field keys were not saved as on again" eval "[ \"\$(e2e_ini_get Fill FieldKeys)\" = True ]"

# --- A key that another program holds ---------------------------------------------------
note "key held by another program"
quillet_stop_pid "$pid" 10
holder_out="$E2E_TMP/keyholder.out"
"$KEYHOLDER" 0x6e 0xc >"$holder_out" 2>&1 & # Ctrl+Alt+N
E2E_PIDS+=($!)
e2e_wait 10 "the key holder did not grab Ctrl+Alt+N" grep -q grabbed "$holder_out"
e2e_start QT_LOGGING_RULES="quillet.*=true"
pid=$E2E_PID
bar=$(e2e_padbar "$pid") || exit 1
# The bars carry the same title as a message box: a box is a popup of the program.
messages() { e2e_popups "$1"; }
e2e_wait 20 "no message named the key" eval "[ -n \"\$(messages $pid)\" ]"
grep -q 'Ctrl+Alt+N (the next-field key) is held by another program' \
    "$E2E_TMP/quillet-$E2E_RUNS.log" || fail "the message does not name Ctrl+Alt+N"
sleep 1 # a second box would be there by now
[ "$(messages "$pid" | wc -l)" = 1 ] || fail "more than one message box"
message=$(messages "$pid")
# OK: the bars carry the same title as the box, so its going is seen by messages().
for ((try = 0; try < 5; try++)); do
    xdotool windowactivate --sync "$message" >/dev/null 2>&1
    sleep 0.3
    xdotool key Return
    quillet_wait_for 3 eval "[ -z \"\$(messages $pid)\" ]" && break
done
[ -z "$(messages "$pid")" ] || fail "the message box did not close"
# Everything else works: the last file is back, a click pastes, the back key is ours.
form1="$E2E_TMP/gtk1.state"
form_open gtk "$form1" 2 || fail "the last GTK form did not start or its first entry lacks the focus"
e2e_grab "$bar" "$GRAB_OS"
expect_field "$form1" 0 'Linux,Win11' "after the message, a click did not paste"
e2e_wait 10 "Tab after Paste did not move the form on" form_focus_is "$form1" 1
note "passed"
