# SPDX-License-Identifier: MIT
# shellcheck shell=bash
# The variables set here are read by the test scripts that source this file.
# shellcheck disable=SC2034
# Ground shared by the end-to-end tests. A test script sources this file with its own
# arguments: the quillet binary, scripts/lib.sh and the folder of e2e fixtures.
#
# Each test gets a temporary program folder with its own copy of the binary (the program
# folder is the executable's folder), a fresh runtime folder, and its own virtual X display
# with openbox. Everything started here is stopped, and the folder removed, on exit.
# Set E2E_KEEP=1 to keep the folder; E2E_ARTIFACTS names a folder for a screenshot and the
# logs of a failed test.

set -uo pipefail

E2E_BIN=${1:?quillet binary}
E2E_LIB=${2:?scripts/lib.sh}
E2E_DATA=${3:?e2e fixture folder}
# shellcheck source=../../scripts/lib.sh
. "$E2E_LIB"

E2E_NAME=$(basename "$0" .sh)
E2E_TMP=$(mktemp -d "/tmp/quillet-$E2E_NAME.XXXXXX")
E2E_PROG="$E2E_TMP/program"
E2E_RUNTIME="$E2E_TMP/runtime"
E2E_HOME="$E2E_TMP/home"
E2E_CWD="$E2E_TMP/cwd"
E2E_PIDS=()
mkdir -p "$E2E_PROG" "$E2E_HOME" "$E2E_CWD"
mkdir -m 0700 "$E2E_RUNTIME"
cp "$E2E_BIN" "$E2E_PROG/quillet"
E2E_INI="$E2E_PROG/Quillet.ini"
E2E_PADS="$E2E_PROG/Local PADs"
# A portable program folder, as one copied from Windows: the folder "Local PADs" beside the
# program keeps Quillet.ini and the PAD files there too.
mkdir -p "$E2E_PADS"

# The virtual screen; the default places of the bars follow from it.
E2E_SCREEN_W=1280
E2E_SCREEN_H=1024

e2e_cleanup() {
    local status=$? i
    trap - EXIT
    if [ "$status" -ne 0 ] && [ -n "${E2E_ARTIFACTS:-}" ] && [ -n "${DISPLAY:-}" ]; then
        mkdir -p "$E2E_ARTIFACTS"
        import -window root "$E2E_ARTIFACTS/$E2E_NAME-failure.png" 2>/dev/null &&
            echo "Screen at failure: $E2E_ARTIFACTS/$E2E_NAME-failure.png" >&2
    fi
    # The last started first: a program before the tool that started it.
    for ((i = ${#E2E_PIDS[@]} - 1; i >= 0; i--)); do
        quillet_stop_pid "${E2E_PIDS[i]}" 5
    done
    # In a ThreadSanitizer build a race fails the test, also one the program lived through.
    for f in "$E2E_TMP"/quillet-*.log; do
        if [ -f "$f" ] && grep -q 'WARNING: ThreadSanitizer' "$f"; then
            echo "FAIL: ThreadSanitizer reported in $(basename "$f")" >&2
            [ "$status" -ne 0 ] || status=1
        fi
    done
    if [ "$status" -ne 0 ]; then
        for f in "$E2E_TMP"/quillet-*.log; do
            [ -s "$f" ] || continue
            echo "--- $(basename "$f")" >&2
            tail -n 40 "$f" >&2
        done
    fi
    quillet_stop_display
    quillet_stop_compositor
    if declare -F e2e_on_cleanup >/dev/null; then
        e2e_on_cleanup
    fi
    if [ "${E2E_KEEP:-0}" = 1 ]; then
        echo "Kept $E2E_TMP" >&2
    else
        rm -rf "$E2E_TMP"
    fi
    exit "$status"
}
trap e2e_cleanup EXIT
trap 'exit 130' INT TERM

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

note() { echo "$E2E_NAME [$SECONDS s]: $*"; }

# e2e_check DESCRIPTION COMMAND...: fails the test unless COMMAND succeeds.
e2e_check() {
    local what=$1
    shift
    "$@" || fail "$what"
}

# e2e_wait SECONDS DESCRIPTION COMMAND...: fails the test unless COMMAND succeeds within
# SECONDS.
e2e_wait() {
    local limit=$1 what=$2
    shift 2
    quillet_wait_for "$limit" "$@" || fail "$what (waited $limit s)"
}

# E2E_COMPOSITOR (sway, kwin or mutter), set by a test before it sources this file: the
# display is the XWayland of that headless Wayland compositor instead, and the program
# sees the compositor too.
if [ -n "${E2E_COMPOSITOR:-}" ]; then
    # A compositor run as another user reaches its own folder inside.
    chmod o+x "$E2E_TMP"
    quillet_start_compositor "$E2E_COMPOSITOR" "$E2E_TMP/compositor" ||
        fail "no $E2E_COMPOSITOR compositor"
    # The program's runtime folder is its own: it finds the compositor by its full path.
    E2E_WAYLAND="$XDG_RUNTIME_DIR/$WAYLAND_DISPLAY"
    E2E_SCREEN_W=${QUILLET_COMPOSITOR_SCREEN%x*}
    E2E_SCREEN_H=${QUILLET_COMPOSITOR_SCREEN#*x}
else
    quillet_start_display "$E2E_TMP/display" "${E2E_SCREEN_W}x${E2E_SCREEN_H}x24" ||
        fail "no virtual display"
fi

E2E_RUNS=0
# Commands put before the program by e2e_start (a tracer, say), and arguments given to
# it; empty by default.
E2E_WRAP=()
E2E_ARGS=()
# e2e_start [ENV=VALUE...]: starts quillet from the program folder's copy in the background,
# in its own working folder, and sets E2E_PID (the wrapper's, when E2E_WRAP is set). Its
# output goes to quillet-N.log.
e2e_start() {
    E2E_RUNS=$((E2E_RUNS + 1))
    (
        cd "$E2E_CWD" || exit 1
        unset WAYLAND_DISPLAY SESSION_MANAGER
        [ -z "${E2E_WAYLAND:-}" ] || export WAYLAND_DISPLAY=$E2E_WAYLAND
        exec env QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR="$E2E_RUNTIME" HOME="$E2E_HOME" \
            DBUS_SESSION_BUS_ADDRESS="unix:path=$E2E_TMP/no-session-bus" "$@" \
            ${E2E_WRAP[@]+"${E2E_WRAP[@]}"} "$E2E_PROG/quillet" ${E2E_ARGS[@]+"${E2E_ARGS[@]}"}
    ) >"$E2E_TMP/quillet-$E2E_RUNS.log" 2>&1 &
    E2E_PID=$!
    E2E_PIDS+=("$E2E_PID")
}

# e2e_child PID: prints the id of a child process of PID; fails when it has none.
e2e_child() {
    local stat rest ppid
    for stat in /proc/[0-9]*/stat; do
        # The parent's id is the second field after the command, which is in parentheses.
        read -r rest 2>/dev/null <"$stat" || continue
        rest=${rest##*) }
        read -r _ ppid _ <<<"$rest"
        if [ "$ppid" = "$1" ]; then
            stat=${stat#/proc/}
            echo "${stat%/stat}"
            return 0
        fi
    done
    return 1
}

# e2e_wait_exit PID SECONDS: waits for PID (started by this shell) to end and sets
# E2E_STATUS to its exit status; fails the test when it still runs after SECONDS.
e2e_wait_exit() {
    local pid=$1 limit=$2
    quillet_wait_for "$limit" eval "! kill -0 $pid" || fail "quillet ($pid) still runs after $limit s"
    E2E_STATUS=0
    wait "$pid" 2>/dev/null || E2E_STATUS=$?
}

# e2e_expect_clean_exit PID SECONDS WHAT: waits for PID to end and fails unless it ended
# with status 0; WHAT names what ended it.
e2e_expect_clean_exit() {
    e2e_wait_exit "$1" "$2"
    [ "$E2E_STATUS" = 0 ] || fail "quillet ended with status $E2E_STATUS after $3"
}

# e2e_padbar PID / e2e_clipbar PID: waits for the bar of that process and prints its window.
e2e_bar() {
    local pid=$1 what=$2 finder=$3 id
    quillet_wait_for 30 eval "$finder $pid || ! kill -0 $pid"
    id=$($finder "$pid") && {
        echo "$id"
        return 0
    }
    kill -0 "$pid" 2>/dev/null || fail "quillet ($pid) ended before its $what appeared"
    echo "Visible windows of $pid:" >&2
    for id in $(xdotool search --onlyvisible --pid "$pid" 2>/dev/null); do
        echo "  $id $(quillet_window_geometry "$id")" >&2
    done
    fail "the $what of quillet ($pid) did not appear (waited 30 s)"
}
e2e_padbar() { e2e_bar "$1" "PAD bar" quillet_find_padbar; }
e2e_clipbar() { e2e_bar "$1" "clipboard text bar" quillet_find_clipbar; }

# e2e_geometry WINDOW: sets GX GY GW GH.
e2e_geometry() {
    local g
    g=$(quillet_window_geometry "$1") || fail "no geometry for window $1"
    read -r GX GY GW GH <<<"$g"
}

# e2e_click WINDOW X Y [BUTTON]: a click at window-relative pixel X, Y (border included).
e2e_click() {
    xdotool mousemove --window "$1" "$2" "$3" click "${4:-1}" ||
        fail "xdotool could not click at $2,$3 in window $1"
}

e2e_double_click() {
    xdotool mousemove --window "$1" "$2" "$3" click --repeat 2 --delay 60 1 ||
        fail "xdotool could not double-click at $2,$3 in window $1"
}

# e2e_drag X Y DX DY: presses the left button at screen pixel X, Y, moves the mouse by DX,
# DY in a few steps and releases it there.
e2e_drag() {
    local x=$1 y=$2 dx=$3 dy=$4 i steps=5
    xdotool mousemove "$x" "$y" mousedown 1 || fail "xdotool mousedown"
    sleep 0.05
    for ((i = 1; i <= steps; i++)); do
        xdotool mousemove $((x + dx * i / steps)) $((y + dy * i / steps))
        sleep 0.05
    done
    xdotool mouseup 1 || fail "xdotool mouseup"
    sleep 0.1
}

# Where the PAD bar's controls are, in window pixels (1 px border around the client area).
# Grab button i spans client x (2055 + 405 i) / 15 = 137 + 27 i for 27 px, y 0..15.
e2e_grab_x() { echo $((1 + 137 + 27 * $1 + 13)); }
E2E_GRAB_Y=8
# The visible part of the drop-down list, its button, spans client x 117..136.
E2E_DROPDOWN_X=$((1 + 126))
# The empty strip at the right end of the PAD bar (client x 758..797) is the bar's surface.
E2E_PADBAR_SURFACE_X=$((1 + 778))
# The clipboard text bar's surface right of its arrow buttons (client x 517..557).
E2E_CLIPBAR_SURFACE_X=$((1 + 538))

# The captions' indexes used by the tests.
GRAB_TITLE=3
GRAB_DATE=5
GRAB_2000=10

e2e_grab() { e2e_click "$1" "$(e2e_grab_x "$2")" "$E2E_GRAB_Y"; }

# e2e_set_clipboard TEXT: makes xclip own the clipboard with TEXT (printf %b escapes are
# expanded). The owner runs until another program takes the clipboard.
e2e_set_clipboard() {
    printf '%b' "$1" | xclip -selection clipboard -i -quiet >/dev/null 2>&1 &
    E2E_PIDS+=($!)
    quillet_wait_for 5 e2e_clipboard_is "$1" || fail "xclip did not take the clipboard"
}

# e2e_clipboard_is TEXT: the clipboard holds exactly TEXT (printf %b escapes expanded).
e2e_clipboard_is() {
    cmp -s <(xclip -selection clipboard -o 2>/dev/null) <(printf '%b' "$1")
}

# e2e_expect_clipboard TEXT WHAT: waits up to 5 s for the clipboard to hold exactly TEXT.
e2e_expect_clipboard() {
    if ! quillet_wait_for 5 e2e_clipboard_is "$1"; then
        echo "expected: $(printf '%b' "$1" | od -c | head -5)" >&2
        echo "got:      $(xclip -selection clipboard -o 2>&1 | od -c | head -5)" >&2
        fail "$2: the clipboard does not hold the expected text"
    fi
}

# e2e_ini_get SECTION KEY: prints the value of KEY in SECTION of Quillet.ini (the first
# one, section and key without regard to case); fails when there is none.
e2e_ini_get() {
    awk -v sec="$1" -v key="$2" '
        { sub(/\r$/, "") }
        /^[ \t]*\[/ { s = $0; sub(/^[ \t]*\[/, "", s); sub(/\].*$/, "", s); cur = tolower(s); next }
        cur == tolower(sec) && index($0, "=") {
            k = substr($0, 1, index($0, "=") - 1); gsub(/^[ \t]+|[ \t]+$/, "", k)
            if (tolower(k) == tolower(key)) {
                v = substr($0, index($0, "=") + 1); gsub(/^[ \t]+|[ \t]+$/, "", v)
                print v; found = 1; exit
            }
        }
        END { exit found ? 0 : 1 }' "$E2E_INI"
}

# e2e_expect_ini SECTION KEY VALUE
e2e_expect_ini() {
    local v
    v=$(e2e_ini_get "$1" "$2") || fail "Quillet.ini has no [$1] $2"
    [ "$v" = "$3" ] || fail "Quillet.ini [$1] $2 is '$v', expected '$3'"
}

# e2e_shot X Y W H FILE: a screenshot of that region of the screen.
e2e_shot() {
    import -window root -crop "$3x$4+$1+$2" +repage "$5" 2>/dev/null ||
        fail "screenshot of $3x$4+$1+$2 failed"
}

# e2e_popups PID: prints, one a line, the visible windows of PID that are neither bar nor a
# tooltip: the open drop-down list, the context menu or message boxes. (Tooltips pop up
# under a resting mouse and must not pass for a menu.)
e2e_popups() {
    local pid=$1 id g w h
    for id in $(xdotool search --onlyvisible --pid "$pid" 2>/dev/null); do
        g=$(quillet_window_geometry "$id") || continue
        read -r _ _ w h <<<"$g"
        [ "$w $h" = "${QUILLET_PADBAR_SIZE[*]}" ] && continue
        [ "$w $h" = "${QUILLET_CLIPBAR_SIZE[*]}" ] && continue
        [ "$w" -le 3 ] || [ "$h" -le 3 ] && continue
        [[ $(xprop -id "$id" _NET_WM_WINDOW_TYPE 2>/dev/null) == *_NET_WM_WINDOW_TYPE_TOOLTIP* ]] &&
            continue
        echo "$id"
    done
}

# e2e_popup PID: prints the first of them; fails when there is none.
e2e_popup() {
    local first
    first=$(e2e_popups "$1" | head -n 1)
    [ -n "$first" ] && echo "$first"
}

# e2e_choose BAR PID N [wait]: opens the PAD bar's context menu with a right-click on the
# bar's surface and chooses its Nth item (separators not counted) with the keyboard; with
# "wait", waits for the menu to close (not for a command that opens a window of its own).
e2e_choose() {
    local bar=$1 pid=$2 n=$3 i
    e2e_click "$bar" "$E2E_PADBAR_SURFACE_X" 8 3
    e2e_wait 5 "the context menu did not open" e2e_popup "$pid"
    sleep 0.2
    for ((i = 0; i < n; i++)); do
        xdotool key Down || fail "xdotool key Down"
    done
    xdotool key Return || fail "xdotool key Return"
    [ "${4:-}" = wait ] || return 0
    e2e_wait 5 "the context menu did not close" eval "! e2e_popup $pid"
}

# e2e_copy_fixtures NAME...: copies tests/data/e2e/NAME into the Local PADs folder.
e2e_copy_fixtures() {
    local f
    mkdir -p "$E2E_PADS"
    for f in "$@"; do
        cp "$E2E_DATA/$f" "$E2E_PADS/" || fail "no fixture $f"
    done
}

# The clipboard text bar's viewport, where its text shows: client x 210..6765 twips
# (14..451 px), the text row client y 0..12; the window's border adds 1 px.
# e2e_viewport WINDOW sets VIEW_X VIEW_Y VIEW_W VIEW_H in screen pixels.
e2e_viewport() {
    e2e_geometry "$1"
    VIEW_X=$((GX + 1 + 14)) VIEW_Y=$((GY + 1)) VIEW_W=437 VIEW_H=13
}

# e2e_view_shot: a screenshot of the viewport; prints its file.
e2e_view_shot() {
    local f
    f=$(mktemp "$E2E_TMP/view-XXXXXX.png")
    e2e_shot "$VIEW_X" "$VIEW_Y" "$VIEW_W" "$VIEW_H" "$f"
    echo "$f"
}

# e2e_same_image A B: the two pictures are the same pixel for pixel.
e2e_same_image() { [ "$(compare -metric AE "$1" "$2" null: 2>&1)" = 0 ]; }

# e2e_stable_view_shot: a screenshot of the viewport once two in a row agree: the bar may
# take a text a moment before it has drawn it.
e2e_stable_view_shot() {
    local a b i
    a=$(e2e_view_shot)
    for ((i = 0; i < 100; i++)); do
        sleep 0.1
        b=$(e2e_view_shot)
        e2e_same_image "$a" "$b" && break
        a=$b
    done
    echo "$b"
}

# e2e_view_empty: the viewport shows nothing but the bar's background.
e2e_view_empty() { [ "$(convert "$(e2e_view_shot)" -format '%k' info:)" = 1 ]; }

# e2e_second_copy_message PID: waits for the message of a second copy (a window titled with
# the application's title) and prints its window; fails the test when none shows, or when
# the second copy shows a PAD bar.
e2e_second_copy_message() {
    local pid=$1
    e2e_wait 20 "the second copy showed no message" \
        eval "xdotool search --all --onlyvisible --pid $pid --name '^Quillet by KQ\$'"
    quillet_find_padbar "$pid" >/dev/null && fail "the second copy shows a PAD bar"
    xdotool search --all --onlyvisible --limit 1 --pid "$pid" --name '^Quillet by KQ$'
}

# e2e_ok_message PID WINDOW: OKs the message box WINDOW of PID with Return once it has the
# keyboard focus (a key pressed while the window manager is still giving it the focus goes
# astray, so it tries a few times), and waits until it has gone.
e2e_ok_message() {
    local pid=$1 message=$2 try
    for ((try = 0; try < 5; try++)); do
        xdotool windowactivate --sync "$message" >/dev/null 2>&1
        quillet_wait_for 2 eval "[ \"\$(xdotool getactivewindow)\" = $message ]"
        sleep 0.2
        xdotool key Return || fail "xdotool key Return"
        quillet_wait_for 3 eval "! xdotool search --all --onlyvisible --pid $pid --name '^Quillet by KQ\$'" &&
            return 0
    done
    return 1
}
