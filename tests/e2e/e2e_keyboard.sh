#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Filling forms with a real keyboard beside XTEST, on a display nested in another (Xephyr):
# the test types and clicks on the outer display, so Quillet and the forms inside see a
# user's keyboard, as on a desktop. The next-field key pressed and let go fills the field and
# leaves no key down on the XTEST keyboard; a Paste on Click after it pastes; a Shift+click
# with the Shift held pastes the field as written once Shift is let go; a modifier held past the
# filler's bound types nothing; a key held for a second is one step; typed text arrives as
# typed after each. Under us Dvorak, de, fr and us,ru with Russian chosen (set while Quillet
# runs), Paste on Click pastes exactly and the next-field key fills. With Caps, Num and
# Scroll Lock on the key still works, and with the option off no grab is left.
# Usage: e2e_keyboard.sh QUILLET_BINARY LIB_SH FIXTURE_FOLDER   (E2E_QTFORM, E2E_KEYHOLDER)
. "$(dirname "$0")/common.sh"
. "$(dirname "$0")/fillforms.sh"

KEYHOLDER=${E2E_KEYHOLDER:?the key holder binary (keyholder)}
: "${E2E_QTFORM:?the Qt form binary (qtform)}"

quillet_start_nested_display "$E2E_TMP/nested" || fail "no nested display"

GRAB_AUTH=0 GRAB_VER=4
TITLE='Filler Ünïcode'
AUTH='Müller &amp; Söhne'
AUTH_DECODED='Müller & Söhne'
# The fill order's steps and what each pastes (decoded). None is a button the test clicks: a click
# on the marked step's button would be that step.
STEPS=(Title @ Site 45 80 Key Hme Pri KB OS Title @ Site 45 80 Key Hme Pri KB OS)
# shellcheck disable=SC2054 # the keywords field holds commas
declare -A STEP_TEXT=([Title]="$TITLE" [Ver]=3.1.4 [Auth]="$AUTH" [@]=form@mueller.example.org
    [Site]='https://mueller.example.org/?a=1&b=2' [45]='Fills <forms> from PAD files'
    [80]='Fills catalogue forms field by field, with one key press each.' [Key]=form,fill,catalogue
    [Hme]=https://mueller.example.org/filler [Pri]=https://mueller.example.org/filler.tar.gz
    [KB]=1024 [OS]=Linux,Win11)
STEP=0

e2e_copy_fixtures "Fill Form.xml"
cat >"$E2E_INI" <<INI
[Fill]
PasteOnClick=True
TabAfterPaste=True
FieldKeys=True
ActiveOrder=Steps
[Fill Orders]
Steps=$(
    IFS=,
    echo "${STEPS[*]}"
)
[PAD File]
LastLoaded="Fill Form.xml"
INI

# The menu's item that turns the next-field keys on and off (see e2e_fill.sh).
ITEM_FIELD_KEYS=8

# --- The user's hands: xdotool on the outer display ------------------------------------
user() { quillet_outer xdotool "$@" || fail "xdotool $*"; }
# user_click WINDOW X Y: a click at window pixel X, Y of a window of the inner display.
# Xephyr passes on the outer pointer's moves only: the pointer moves away first, so that a
# pointer moved on the inner display since (by form_open) comes back to the outer one's.
user_click() {
    e2e_geometry "$1"
    user mousemove $((GX + $2 + 1)) $((GY + $3))
    user mousemove $((GX + $2)) $((GY + $3)) click 1
}
user_grab() { user_click "$bar" "$(e2e_grab_x "$1")" "$E2E_GRAB_Y"; }

# No key is down on the XTEST keyboard of the inner display.
xtest_keys_up() { ! xinput query-state "Virtual core XTEST keyboard" | grep -q '=down'; }
expect_xtest_keys_up() {
    e2e_wait 5 "$1: keys stay down on the XTEST keyboard ($(xinput query-state 'Virtual core XTEST keyboard' | grep '=down' | tr -d '\t' | tr '\n' ' '))" xtest_keys_up
}

# expect_field STATE I TEXT WHAT
expect_field() {
    if ! quillet_wait_for 10 form_is "$1" "$2" "$3"; then
        echo "field $2: expected '$3', got '$(form_value "$1" "$2")'" >&2
        fail "$4"
    fi
}
expect_focus() { e2e_wait 10 "$3 (focus on $(form_focus "$1"), expected $2)" form_focus_is "$1" "$2"; }

# next_step STATE FIELD WHAT: the next-field key, pressed and let go, fills FIELD with the
# order's next step and moves the form on.
next_step() {
    user key ctrl+alt+n
    expect_field "$1" "$2" "${STEP_TEXT[${STEPS[STEP]}]}" "$3: the next-field key did not fill step $STEP"
    expect_focus "$1" $(($2 + 1)) "$3: the form did not move on after the next-field key"
    STEP=$((STEP + 1))
    expect_xtest_keys_up "$3"
}

# typed STATE FIELD KEYS [TEXT] WHAT: the user types KEYS (the outer display's keysyms)
# into FIELD, and TEXT (KEYS when not given) arrives.
typed() {
    local keys=$3 text=$4 what=${5:-}
    [ $# -eq 4 ] && text=$3 what=$4
    user type --delay 30 "$keys"
    expect_field "$1" "$2" "$text" "$what: typed text did not arrive as typed"
}

# with_layout LAYOUT [VARIANT [OPTIONS]]: both displays get the layout (the outer one so that
# xdotool presses the key codes of its keysyms), while Quillet runs.
with_layout() {
    local layout=$1 variant=${2:-} options=${3:-}
    setxkbmap -layout "$layout" -variant "$variant" -option "" ${options:+-option "$options"} ||
        fail "setxkbmap $* on the inner display"
    quillet_outer setxkbmap -layout "${layout%%,*}" -variant "${variant%%,*}" -option "" \
        ${options:+-option "$options"} || fail "setxkbmap $* on the outer display"
}

e2e_start QT_LOGGING_RULES="quillet.*=true"
pid=$E2E_PID
bar=$(e2e_padbar "$pid") || exit 1

# --- The next-field key and Paste on Click, with the user's own modifiers ---------------
note "next-field key and Paste on Click"
gtk="$E2E_TMP/gtk.state"
form_open gtk "$gtk" 10 || fail "the GTK form did not start or its first entry lacks the focus"
next_step "$gtk" 0 "a press of Ctrl+Alt+N"
user_grab "$GRAB_VER"
expect_field "$gtk" 1 3.1.4 "a Paste on Click after the next-field key did not paste"
expect_focus "$gtk" 2 "Tab after Paste after the next-field key"
expect_xtest_keys_up "Paste on Click"
typed "$gtk" 2 "Typed after" "after the next-field key and a click"
user key Tab
expect_focus "$gtk" 3 "Tab typed by the user"

note "Shift+click with the Shift held"
user keydown shift
user_grab "$GRAB_AUTH"
user keyup shift
expect_field "$gtk" 3 "$AUTH" "a Shift+click with the Shift held did not paste the field as written"
expect_focus "$gtk" 4 "Tab after the Shift+click"
expect_xtest_keys_up "Shift+click"

note "a modifier held past the bound"
user keydown ctrl
user_grab "$GRAB_VER"
# The filler says so when it gives up waiting for the user's keys.
e2e_wait 10 "the filler did not give up while Ctrl was held" \
    grep -q "a modifier key was still held: typed nothing" "$E2E_TMP/quillet-$E2E_RUNS.log"
user keyup ctrl
form_is "$gtk" 4 "" || fail "a click with Ctrl held past the bound typed '$(form_value "$gtk" 4)'"
form_focus_is "$gtk" 4 || fail "a click with Ctrl held past the bound moved the form on"
expect_xtest_keys_up "a modifier held past the bound"
typed "$gtk" 4 "still typed" "after a modifier held past the bound"
user key Tab
expect_focus "$gtk" 5 "Tab typed by the user"

note "a key held for a second"
user keydown ctrl alt n
# The key repeats once held for 0.66 s, then some 25 times a second; let go before the
# filler's bound of a second passes, or the step would paste nothing.
sleep 0.85
user keyup n alt ctrl
expect_field "$gtk" 5 "${STEP_TEXT[${STEPS[STEP]}]}" "a held next-field key did not fill step $STEP"
STEP=$((STEP + 1))
expect_focus "$gtk" 6 "a held next-field key"
# One step only: the next press fills the step right after it.
next_step "$gtk" 6 "the press after a held key"
typed "$gtk" 7 "typed 7" "after a held key"
quillet_stop_pid "$FORM_PID" 3

# --- Layouts set while Quillet runs -----------------------------------------------------
# layout_row KIND LAYOUT VARIANT OPTIONS TEXT [switch]: with LAYOUT set (left as it is for
# "same"), and with the next group chosen on the user's keyboard for "switch", in a fresh
# form: the user's "vz" arrives as TEXT (the outer display has the first group only),
# Paste on Click pastes exactly and the next-field key fills.
layout_row() {
    local kind=$1 state="$E2E_TMP/$1-$2-$3.state" what="layout $2 $3 $4"
    note "$what ($kind form)"
    [ "$2" = same ] || with_layout "$2" "$3" "$4"
    form_open "$kind" "$state" 4 || fail "the $kind form did not start under $what"
    if [ "${6:-}" = switch ]; then
        # Caps Lock is the option's key; the outer display has it too.
        user key ISO_Next_Group
    fi
    typed "$state" 0 vz "$5" "$what"
    user key Tab
    expect_focus "$state" 1 "$what: Tab typed by the user"
    user_grab "$GRAB_AUTH"
    expect_field "$state" 1 "$AUTH_DECODED" "$what: Paste on Click did not paste exactly"
    expect_focus "$state" 2 "$what: Tab after Paste"
    expect_xtest_keys_up "$what: Paste on Click"
    next_step "$state" 2 "$what"
    quillet_stop_pid "$FORM_PID" 3
}
layout_row gtk us dvorak "" vz
layout_row qt de "" "" vz
layout_row gtk fr "" "" vz
layout_row qt us,ru "" grp:caps_toggle мя switch
layout_row gtk same "" "" мя # Russian stays chosen
with_layout us

# --- Locks ------------------------------------------------------------------------------
note "locks"
# Scroll Lock locks a modifier of its own (Mod3), as some layouts make it.
xkbcomp -w 0 "$DISPLAY" - 2>/dev/null |
    sed 's/^\([[:space:]]*modifier_map Mod5 .*\)$/\1\n    modifier_map Mod3 { <SCLK> };/' |
    xkbcomp -w 0 - "$DISPLAY" 2>/dev/null || fail "xkbcomp could not make Scroll Lock a modifier"
locks="$E2E_TMP/locks.state"
form_open gtk "$locks" 6 || fail "the GTK form did not start for the locks"
field=0
for lock in Caps_Lock Num_Lock Scroll_Lock; do
    user key "$lock"
    next_step "$locks" "$field" "with $lock on"
    field=$((field + 1))
done
typed "$locks" "$field" typed TYPED "with the locks on (Caps Lock types capitals)"
quillet_stop_pid "$FORM_PID" 3

# With the option off, every grab is given back: another program can take the key with
# each of the locks, and the key of N under Dvorak (L under us) was given back when the
# layout changed.
note "option off"
e2e_choose "$bar" "$pid" "$ITEM_FIELD_KEYS" wait
e2e_wait 15 "the next-field keys were not saved as off" eval "[ \"\$(e2e_ini_get Fill FieldKeys)\" = False ]"
for keysym in 0x6e 0x6c; do
    for modifiers in 0xc 0xe 0x1c 0x2c 0x8c 0x3e; do
        out="$E2E_TMP/keyholder-$keysym-$modifiers.out"
        "$KEYHOLDER" "$keysym" "$modifiers" >"$out" 2>&1 &
        holder=$!
        E2E_PIDS+=("$holder")
        e2e_wait 10 "Ctrl+Alt+keysym $keysym with modifiers $modifiers is still grabbed after the option was turned off" \
            grep -q grabbed "$out"
        quillet_stop_pid "$holder" 3
    done
done
note "passed"
