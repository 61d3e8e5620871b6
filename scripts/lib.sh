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
    libxcb-xkb-dev qt6-qpa-plugins libwayland-dev libwayland-bin
    fonts-dejavu-core librsvg2-bin xdg-utils)
# Packages the tests, the benchmarks and the virtual display need on top, with the
# validators and tools of the installation and package tests, and the forms of other toolkits
# that the fill tests type into (a GTK3 window through python3-gi, xterm, two browsers and
# the python3 that serves their web form), the nested display of the keyboard's test
# (Xephyr; xinput, setxkbmap and xkbcomp, xset), and the browser extension's tests: node for
# its logic, chromium-driver and python3-selenium to drive it in Chromium, sway and wtype for
# Chromium as a Wayland program; the headless Wayland compositors of the Wayland clipboard's
# tests (sway, KWin and Mutter with XWayland, each under dbus-run-session), wl-clipboard's
# wl-copy and wl-paste, and foot, a Wayland window that takes the focus; the Qt form of the
# Wayland keyboard's test runs as a Wayland program (qt6-wayland).
QUILLET_TEST_PACKAGES=(libbenchmark-dev xvfb openbox xdotool xclip x11-utils imagemagick strace
    desktop-file-utils appstream lintian dpkg-dev python3-gi gir1.2-gtk-3.0 xterm python3
    chromium firefox-esr xserver-xephyr xinput x11-xkb-utils x11-xserver-utils nodejs
    chromium-driver python3-selenium sway wtype kwin-wayland mutter xwayland wl-clipboard foot
    dbus-daemon dbus-bin qt6-wayland)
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

# quillet_start_compositor KIND DIR: starts a Wayland compositor with XWayland on a headless
# screen, under a D-Bus session of its own, with HOME and XDG_RUNTIME_DIR inside DIR: KIND is
# sway (wlroots; 1280x1024), kwin (KWin, virtual; 1280x1024) or mutter (GNOME's; 1280x800).
# sway refuses to run as root: run by root, the compositor runs as nobody, DIR is given to
# nobody (the folders above it must let nobody through), root is let into its XWayland (which lets in its own user only), and
# QUILLET_AS_USER is the prefix that runs a program as nobody too; it is empty otherwise.
# Wayland programs run by root reach the compositor all the same. Exports XDG_RUNTIME_DIR,
# WAYLAND_DISPLAY, DISPLAY (the compositor's XWayland) and XAUTHORITY where it has one; sets QUILLET_COMPOSITOR_PID (the
# compositor itself), QUILLET_COMPOSITOR_KIND and QUILLET_COMPOSITOR_SCREEN (WIDTHxHEIGHT).
quillet_start_compositor() {
    local kind=$1 dir=$2 runtime socket command=() report
    runtime="$dir/runtime"
    socket="wayland-quillet-$kind"
    mkdir -p "$runtime" && chmod 700 "$runtime" || return 1
    # A program that the compositor starts once XWayland is there says its display (KWin
    # also hands it and Qt's platform to the programs that D-Bus starts). Mutter ends with
    # the program it started: there, it stays until stopped.
    report="$dir/started.sh"
    # shellcheck disable=SC2016
    printf '%s\n' '#!/bin/sh' \
        '[ "$1" != kwin ] || dbus-update-activation-environment QT_QPA_PLATFORM=wayland DISPLAY' \
        "printenv XAUTHORITY >'$dir/xauthority'" "printenv DISPLAY >'$dir/xdisplay'" \
        "[ \"\$1\" != mutter ] || { echo \$\$ >'$dir/holder.pid'; exec sleep infinity; }" \
        >"$report"
    chmod +x "$report"
    QUILLET_AS_USER=()
    QUILLET_COMPOSITOR_KIND=$kind
    QUILLET_COMPOSITOR_SCREEN=1280x1024
    case $kind in
        sway)
            printf '%s\n' "xwayland enable" "output HEADLESS-1 resolution $QUILLET_COMPOSITOR_SCREEN" \
                "exec $report" >"$dir/sway.conf"
            ((EUID == 0)) && QUILLET_AS_USER=(setpriv --reuid=65534 --regid=65534 --clear-groups)
            command=(env WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman
                sway -c "$dir/sway.conf")
            ;;
        kwin)
            # Debian's binary carries a file capability, which exec refuses in a container
            # without it: a plain copy has none.
            cp /usr/bin/kwin_wayland "$dir/kwin_wayland" || return 1
            command=("$dir/kwin_wayland" --virtual --xwayland --socket "$socket"
                --width "${QUILLET_COMPOSITOR_SCREEN%x*}" --height "${QUILLET_COMPOSITOR_SCREEN#*x}" -- "$report kwin")
            ;;
        mutter)
            QUILLET_COMPOSITOR_SCREEN=1280x800
            command=(mutter --wayland --headless --virtual-monitor "$QUILLET_COMPOSITOR_SCREEN"
                --wayland-display "$socket" -- "$report" mutter)
            ;;
        *)
            quillet_log "quillet_start_compositor: no compositor named $kind"
            return 1
            ;;
    esac
    : >"$dir/compositor.pid"
    : >"$dir/xdisplay"
    QUILLET_COMPOSITOR_DIR=$dir
    ((${#QUILLET_AS_USER[@]})) && chown -R 65534:65534 "$dir"
    # The compositor's own pid, not dbus-run-session's: stopping it ends the session.
    # shellcheck disable=SC2016
    "${QUILLET_AS_USER[@]}" env -i HOME="$dir" XDG_RUNTIME_DIR="$runtime" PATH=/usr/bin:/bin \
        LANG=C.UTF-8 dbus-run-session -- sh -c 'echo $$ >"$0"; exec "$@"' "$dir/compositor.pid" \
        "${command[@]}" >"$dir/$kind.log" 2>&1 &
    QUILLET_COMPOSITOR_SESSION_PID=$!
    if ! quillet_wait_for 15 grep -q '[0-9]' "$dir/compositor.pid"; then
        quillet_log "$kind did not start:"
        cat "$dir/$kind.log" >&2
        return 1
    fi
    QUILLET_COMPOSITOR_PID=$(<"$dir/compositor.pid")
    QUILLET_COMPOSITOR_PID=${QUILLET_COMPOSITOR_PID//[!0-9]/}
    export XDG_RUNTIME_DIR=$runtime
    if ! quillet_wait_for 60 quillet_compositor_ready "$kind" "$dir" "$socket"; then
        quillet_log "$kind did not start (or without XWayland):"
        cat "$dir/$kind.log" >&2
        return 1
    fi
    [ "$kind" = sway ] && socket=$(quillet_sway_socket "$runtime")
    export WAYLAND_DISPLAY=$socket
    DISPLAY=$(<"$dir/xdisplay")
    export DISPLAY
    # XWayland lets in its own user only: the X11 tools of a test run by root (xdotool,
    # import) may come in too.
    if ((${#QUILLET_AS_USER[@]})) && ! quillet_as_user xhost +si:localuser:root >/dev/null; then
        quillet_log "$kind: XWayland does not let root in"
        return 1
    fi
    # Mutter's XWayland asks for its cookie.
    if [ -s "$dir/xauthority" ]; then
        XAUTHORITY=$(<"$dir/xauthority")
        export XAUTHORITY
    fi
}

# quillet_compositor_ready KIND DIR SOCKET: the compositor has its Wayland socket and has
# said the display of its XWayland; a compositor that ended is also an answer, so that
# quillet_wait_for does not wait for it in vain.
quillet_compositor_ready() {
    local kind=$1 dir=$2 socket=$3
    quillet_pid_alive "$QUILLET_COMPOSITOR_PID" || return 0
    if [ "$kind" = sway ]; then
        quillet_sway_socket "$dir/runtime" >/dev/null || return 1
    else
        [ -S "$dir/runtime/$socket" ] || return 1
    fi
    grep -q '^:[0-9]' "$dir/xdisplay"
}

# quillet_sway_socket RUNTIME: prints the name of sway's Wayland socket in RUNTIME.
quillet_sway_socket() {
    local path
    for path in "$1"/wayland-*; do
        [ -S "$path" ] && echo "${path##*/}" && return 0
    done
    return 1
}

# quillet_as_user COMMAND...: runs COMMAND as the compositor's user (see
# quillet_start_compositor), in the caller's environment.
quillet_as_user() { "${QUILLET_AS_USER[@]}" "$@"; }

# quillet_stop_compositor: stops the compositor (its D-Bus session ends with it).
quillet_stop_compositor() {
    [ -n "${QUILLET_COMPOSITOR_PID:-}" ] || return 0
    local holder
    holder=$(cat "$QUILLET_COMPOSITOR_DIR/holder.pid" 2>/dev/null)
    [ -z "$holder" ] || kill -TERM "$holder" 2>/dev/null
    kill -TERM "$QUILLET_COMPOSITOR_PID" 2>/dev/null || true
    if ! quillet_wait_for 5 eval "! kill -0 $QUILLET_COMPOSITOR_PID"; then
        kill -KILL "$QUILLET_COMPOSITOR_PID" 2>/dev/null || true
    fi
    wait "${QUILLET_COMPOSITOR_SESSION_PID:-}" 2>/dev/null || true
    QUILLET_COMPOSITOR_PID=
    QUILLET_COMPOSITOR_SESSION_PID=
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
