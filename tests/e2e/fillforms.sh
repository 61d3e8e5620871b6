# SPDX-License-Identifier: MIT
# shellcheck shell=bash
# The forms of other toolkits that the fill tests and the fill benchmark type into: a GTK3
# window of entries (gtkform.py), a Qt window of line edits (tests/helpers/qtform.cpp) and
# xterm. (python3-gi is Debian's: the form runs on /usr/bin/python3, not on a python3 that
# PATH may name first.) Sourced after common.sh (or scripts/lib.sh with a display of its own); every
# program started here is added to E2E_PIDS when that exists.

FILL_GTKFORM="$(dirname "${BASH_SOURCE[0]}")/gtkform.py"

# form_start KIND STATE FIELDS: starts a form ("gtk" or "qt") that reports its state to
# the file STATE, waits for its window and sets FORM_PID and FORM_WIN.
# shellcheck disable=SC2034 # FORM_WIN is for the scripts that source this file
form_start() {
    local kind=$1 state=$2 fields=$3 title
    rm -f "$state"
    case $kind in
    gtk)
        NO_AT_BRIDGE=1 GDK_BACKEND=x11 /usr/bin/python3 "$FILL_GTKFORM" "$state" "$fields" \
            >"$state.log" 2>&1 &
        title='GTK form'
        ;;
    qt)
        QT_QPA_PLATFORM=xcb ASAN_OPTIONS=detect_leaks=0 "${E2E_QTFORM:?}" "$state" "$fields" \
            >"$state.log" 2>&1 &
        title='Qt form'
        ;;
    esac
    FORM_PID=$!
    if declare -p E2E_PIDS >/dev/null 2>&1; then E2E_PIDS+=("$FORM_PID"); fi
    quillet_wait_for 30 eval "xdotool search --all --onlyvisible --pid $FORM_PID --name '^$title\$'" ||
        { cat "$state.log" >&2; return 1; }
    FORM_WIN=$(xdotool search --all --onlyvisible --pid "$FORM_PID" --name "^$title\$" | head -n 1)
    quillet_wait_for 10 test -s "$state"
}

# form_value STATE I: prints the text of field I (escapes as the form writes them).
form_value() { sed -n "s/^$2=//p" "$1"; }
# form_focus STATE: prints the focused field, -1 for none.
form_focus() { sed -n 's/^focus=//p' "$1"; }
# form_time STATE: when the form last changed, in seconds (as EPOCHREALTIME).
form_time() { sed -n 's/^time=//p' "$1"; }
# form_is STATE I TEXT: field I holds exactly TEXT.
form_is() { [ "$(form_value "$1" "$2")" = "$3" ]; }
form_focus_is() { [ "$(form_focus "$1")" = "$2" ]; }

# form_click_first WINDOW: a click into the first field of a form (both forms put it at
# the top left of their window).
form_click_first() { xdotool mousemove --window "$1" 40 18 click 1; }

# form_open KIND STATE FIELDS: form_start, then a click into the first field, and waits
# until that field has the keyboard focus. Fails when the form does not start or the
# field does not take the focus.
form_open() {
    form_start "$@" || return 1
    form_click_first "$FORM_WIN"
    quillet_wait_for 10 form_focus_is "$2" 0
}

# xterm_open COMMAND [XTERM_OPTION...]: starts an xterm whose terminal is raw (no line
# editing, no echo) and runs COMMAND in it, clicks into it and waits until it has the
# keyboard focus. Sets XTERM_PID (also added to E2E_PIDS) and XTERM_WIN. Fails when xterm
# does not show or take the focus.
xterm_open() {
    local command=$1
    shift
    xterm "$@" -xrm 'XTerm*allowSendEvents: false' -e sh -c "stty -icanon -echo; $command" &
    XTERM_PID=$!
    E2E_PIDS+=("$XTERM_PID")
    quillet_wait_for 30 eval "xdotool search --onlyvisible --pid $XTERM_PID" || return 1
    XTERM_WIN=$(xdotool search --onlyvisible --pid "$XTERM_PID" | head -n 1)
    xdotool mousemove --window "$XTERM_WIN" 20 20 click 1
    quillet_wait_for 10 eval "[ \"\$(xdotool getwindowfocus)\" = $XTERM_WIN ]"
}
