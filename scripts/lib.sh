# SPDX-License-Identifier: MIT
# shellcheck shell=bash
# The variables set here are read by the scripts that source this file.
# shellcheck disable=SC2034
# Shell functions shared by scripts/run, scripts/test, the check scripts and the end-to-end
# tests.
# Source it; it sets no options of its own and changes nothing until a function is called.
# The functions work with and without set -e.

# Debian 12 packages needed to build Quillet (librsvg2-bin draws the icons) and to run it
# (xdg-utils opens folders, the guide and web pages).
QUILLET_BUILD_PACKAGES=(build-essential cmake ninja-build pkg-config qt6-base-dev libgl-dev
    libxcb1-dev libxcb-xfixes0-dev libxcb-xtest0-dev libxcb-keysyms1-dev libxkbcommon-x11-dev
    libxcb-xkb-dev qt6-qpa-plugins
    fonts-dejavu-core librsvg2-bin xdg-utils)
# Packages the tests, the benchmarks and the virtual display need on top, with the
# validators and tools of the installation and package tests, and the forms of other toolkits
# that the fill tests type into (a GTK3 window through python3-gi, xterm, two browsers and
# the python3 that serves their web form), the nested display of the keyboard's test
# (Xephyr; xinput, setxkbmap and xkbcomp, xset), and the browser extension's tests: node for
# its logic, chromium-driver and python3-selenium to drive it in Chromium, sway and wtype for
# Chromium as a Wayland program; the KDE keyboard's session (KWin with XWayland on a bus of its
# own, the desktop portal with KDE's backend, which needs Qt 5's Wayland platform, and Qt 6's
# for the form).
QUILLET_TEST_PACKAGES=(libbenchmark-dev xvfb openbox xdotool xclip x11-utils imagemagick strace
    desktop-file-utils appstream lintian dpkg-dev python3-gi gir1.2-gtk-3.0 xterm python3
    chromium firefox-esr xserver-xephyr xinput x11-xkb-utils x11-xserver-utils nodejs
    chromium-driver python3-selenium sway wtype
    kwin-wayland xwayland xdg-desktop-portal xdg-desktop-portal-kde qtwayland5 qt6-wayland
    dbus-daemon dbus-bin)
# The checkers that scripts/test runs before the build (scripts/check-*).
QUILLET_CHECK_PACKAGES=(clang-format clang-tidy shellcheck)
# The fuzz build of scripts/fuzz: clang and its libFuzzer runtime.
QUILLET_FUZZ_PACKAGES=(clang libclang-rt-14-dev)
# What scripts/run needs to show Quillet on a virtual display.
QUILLET_DISPLAY_PACKAGES=(xvfb openbox xdotool x11-utils imagemagick)

quillet_log() { printf '%s\n' "$*" >&2; }

# Installs those of the named Debian packages that are not installed yet. The package
# lists are refreshed only when something is missing.
quillet_ensure_packages() {
    local missing=() p
    for p in "$@"; do
        if [ "$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null)" != 'install ok installed' ]; then
            missing+=("$p")
        fi
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    quillet_log "Installing missing Debian packages: ${missing[*]}"
    local sudo=()
    if [ "$(id -u)" -ne 0 ]; then
        if ! command -v sudo >/dev/null; then
            quillet_log "Installing packages needs root or sudo."
            return 1
        fi
        sudo=(sudo)
    fi
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -q || return 1
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q \
        --no-install-recommends "${missing[@]}" || return 1
}

# quillet_wait_for SECONDS COMMAND...: runs COMMAND every 0.1 s until it succeeds;
# fails after SECONDS.
quillet_wait_for() {
    local limit=$1
    shift
    # Wall-clock deadline: each try may itself take a while on a busy machine.
    local deadline=$((${EPOCHREALTIME//[.,]/} + limit * 1000000))
    while :; do
        "$@" >/dev/null 2>&1 && return 0
        ((${EPOCHREALTIME//[.,]/} < deadline)) || return 1
        sleep 0.1
    done
}

quillet_pid_alive() { kill -0 "$1" 2>/dev/null; }

# quillet_stop_pid PID [SECONDS]: asks a process we started to end (SIGTERM), then kills it
# when it has not ended within SECONDS (default 5). Reaps it when it is our child.
quillet_stop_pid() {
    local pid=$1 limit=${2:-5}
    [ -n "$pid" ] || return 0
    quillet_pid_alive "$pid" || {
        wait "$pid" 2>/dev/null || true
        return 0
    }
    kill -TERM "$pid" 2>/dev/null || true
    if ! quillet_wait_for "$limit" eval "! kill -0 $pid"; then
        kill -KILL "$pid" 2>/dev/null || true
    fi
    wait "$pid" 2>/dev/null || true
    return 0
}

# quillet_start_display DIR [SCREEN]: starts a virtual X display of its own (Xvfb picks a
# free display number and reports it through -displayfd, so parallel runs never share one)
# and openbox on it, with HOME and the XDG folders of the window manager inside DIR.
# Exports DISPLAY; sets QUILLET_XVFB_PID and QUILLET_WM_PID. SCREEN defaults to 1280x1024x24.
# quillet_server_display DIR NAME LOG: waits until the X server NAME, just started with
# -displayfd writing into DIR/display-number, has said its number; prints its display
# (":N"). Fails, showing LOG, when it does not within 15 s.
quillet_server_display() {
    local dir=$1 name=$2 log=$3
    if ! quillet_wait_for 15 grep -q '[0-9]' "$dir/display-number"; then
        quillet_log "$name did not start:"
        cat "$log" >&2
        return 1
    fi
    echo ":$(tr -dc 0-9 <"$dir/display-number")"
}

quillet_start_display() {
    local dir=$1 screen=${2:-1280x1024x24}
    mkdir -p "$dir"
    : >"$dir/display-number"
    Xvfb -displayfd 9 -screen 0 "$screen" -nolisten tcp 9>"$dir/display-number" \
        >"$dir/xvfb.log" 2>&1 &
    QUILLET_XVFB_PID=$!
    DISPLAY=$(quillet_server_display "$dir" Xvfb "$dir/xvfb.log") || return 1
    export DISPLAY
    quillet_start_openbox "$dir" || return 1
    QUILLET_WM_PID=$QUILLET_OPENBOX_PID
}

# quillet_start_openbox DIR: starts openbox on DISPLAY with HOME and the XDG folders inside
# DIR, waits until it is ready and sets QUILLET_OPENBOX_PID.
quillet_start_openbox() {
    local dir=$1
    mkdir -p "$dir/wm-home"
    HOME="$dir/wm-home" XDG_CONFIG_HOME="$dir/wm-home/.config" \
        XDG_CACHE_HOME="$dir/wm-home/.cache" XDG_DATA_HOME="$dir/wm-home/.local/share" \
        openbox --sm-disable >"$dir/openbox.log" 2>&1 &
    QUILLET_OPENBOX_PID=$!
    # openbox is ready once it has announced itself on the root window.
    if ! quillet_wait_for 15 quillet_wm_ready; then
        quillet_log "openbox did not start:"
        cat "$dir/openbox.log" >&2
        return 1
    fi
}

# quillet_start_nested_display DIR: starts Xephyr on the display in DISPLAY (the outer one),
# filling its screen, with openbox inside: a display whose keyboard and mouse are devices of
# their own, as on a desktop, where XTEST is one more keyboard beside the user's. What
# xdotool types and clicks on the outer display reaches the inner one through Xephyr's
# devices (key codes as they are: give both displays the same layout). Exports DISPLAY as
# the inner display; sets QUILLET_OUTER_DISPLAY, QUILLET_XEPHYR_PID and
# QUILLET_INNER_WM_PID. The inner screen has the outer one's size, so the two agree on
# every pixel.
quillet_start_nested_display() {
    local dir=$1 size inner
    mkdir -p "$dir"
    QUILLET_OUTER_DISPLAY=$DISPLAY
    size=$(xdotool getdisplaygeometry) || return 1
    # A held key repeats on the inner display, as a real keyboard's does: were the outer
    # one to repeat it too, Xephyr would pass each repeat on as a press of its own.
    xset r off || return 1
    : >"$dir/display-number"
    Xephyr -displayfd 9 -screen "${size/ /x}" -fullscreen -nolisten tcp 9>"$dir/display-number" \
        >"$dir/xephyr.log" 2>&1 &
    QUILLET_XEPHYR_PID=$!
    inner=$(quillet_server_display "$dir" Xephyr "$dir/xephyr.log") || return 1
    # Typing reaches Xephyr once its window has the outer display's keyboard focus.
    if ! quillet_wait_for 15 quillet_xephyr_focused; then
        quillet_log "Xephyr's window did not take the keyboard focus"
        return 1
    fi
    DISPLAY=$inner
    export DISPLAY
    quillet_start_openbox "$dir" || return 1
    QUILLET_INNER_WM_PID=$QUILLET_OPENBOX_PID
}

quillet_xephyr_focused() {
    local window
    # Xephyr names its window, and sets no _NET_WM_PID.
    window=$(xdotool search --name "^Xephyr on " 2>/dev/null | head -n 1)
    [ -n "$window" ] && [ "$(xdotool getwindowfocus 2>/dev/null)" = "$window" ]
}

# quillet_outer COMMAND...: runs COMMAND on the outer display of a nested one (xdotool
# typing on the user's keyboard, say).
quillet_outer() { DISPLAY=$QUILLET_OUTER_DISPLAY "$@"; }

quillet_stop_nested_display() {
    [ -n "${QUILLET_XEPHYR_PID:-}" ] || return 0
    quillet_stop_pid "${QUILLET_INNER_WM_PID:-}" 3
    quillet_stop_pid "$QUILLET_XEPHYR_PID" 3
    QUILLET_INNER_WM_PID=
    QUILLET_XEPHYR_PID=
    DISPLAY=$QUILLET_OUTER_DISPLAY
}

# quillet_wm_ready: the window manager has announced itself on the display's root window.
quillet_wm_ready() { [[ $(xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null) == *"window id"* ]]; }

quillet_stop_display() {
    quillet_stop_nested_display
    quillet_stop_pid "${QUILLET_WM_PID:-}" 3
    quillet_stop_pid "${QUILLET_XVFB_PID:-}" 3
    QUILLET_WM_PID=
    QUILLET_XVFB_PID=
}

# quillet_find_window PID WIDTH HEIGHT: prints the id of the first visible window of
# process PID whose size is WIDTH x HEIGHT pixels; fails when there is none.
quillet_find_window() {
    local pid=$1 width=$2 height=$3 id geometry
    for id in $(xdotool search --onlyvisible --pid "$pid" 2>/dev/null); do
        # Read whole outputs: under pipefail a grep -q that stops reading early would fail
        # the writer with SIGPIPE now and then.
        geometry=$(xdotool getwindowgeometry --shell "$id" 2>/dev/null) || continue
        if [[ $geometry == *$'\n'"WIDTH=$width"$'\n'"HEIGHT=$height"* ]]; then
            echo "$id"
            return 0
        fi
    done
    return 1
}

# The two bars in pixels at 96 dots per inch, border included.
QUILLET_PADBAR_SIZE=(800 17)
QUILLET_CLIPBAR_SIZE=(560 17)

quillet_find_padbar() { quillet_find_window "$1" "${QUILLET_PADBAR_SIZE[@]}"; }
quillet_find_clipbar() { quillet_find_window "$1" "${QUILLET_CLIPBAR_SIZE[@]}"; }

# quillet_window_geometry ID: prints "X Y WIDTH HEIGHT" of the window in root coordinates.
quillet_window_geometry() {
    local X Y WIDTH HEIGHT WINDOW SCREEN
    eval "$(xdotool getwindowgeometry --shell "$1")" || return 1
    echo "$X $Y $WIDTH $HEIGHT"
}
