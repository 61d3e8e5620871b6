#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs a test program in a Plasma Wayland session of its own: KWin on a virtual output with
# XWayland, on a session bus of its own, where the bus starts the desktop portal and KDE's
# backend of it when they are first asked for. The program runs with Qt on XWayland, as
# Quillet does there, with WAYLAND_DISPLAY and DISPLAY of the session; exits with its status.
# E2E_KEEP=1 keeps the session's folder (KWin's log, the program's output) and says where.
# Usage: on_kwin.sh PROGRAM [ARGUMENTS...]
set -uo pipefail

# Starts KWin in DIR on a new session bus and runs the command given inside the session
# (with the session's WAYLAND_DISPLAY and DISPLAY), then stops KWin; the command's output
# and status are left in DIR/output and DIR/status, KWin's output in DIR/kwin.log.
kde_run_in_session() {
    local dir=$1
    shift
    # Debian's kwin_wayland carries a file capability (cap_sys_resource), which makes
    # exec fail where the process may not gain it (containers): a plain copy has none.
    cp /usr/bin/kwin_wayland "$dir/kwin_wayland" || return 1
    mkdir -m 0700 "$dir/run" "$dir/home" || return 1
    # KWin locks the screen after minutes without input, and a locked screen takes the keys.
    mkdir "$dir/home/.config" || return 1
    printf '[Daemon]\nAutolock=false\nLockOnResume=false\n' >"$dir/home/.config/kscreenlockerrc"
    {
        printf '#!/usr/bin/env bash\n'
        # The KDE backend of the portal is a Qt program of the session: without the Wayland
        # platform and display in the bus's activation environment it aborts at start.
        printf 'dbus-update-activation-environment QT_QPA_PLATFORM=wayland WAYLAND_DISPLAY DISPLAY XDG_CURRENT_DESKTOP XDG_RUNTIME_DIR HOME XDG_CONFIG_HOME\n'
        printf 'QT_QPA_PLATFORM=xcb'
        printf ' %q' "$@"
        printf ' >%q 2>&1\necho $? >%q\n' "$dir/output" "$dir/status"
    } >"$dir/session.sh"
    chmod +x "$dir/session.sh"
    (
        unset DISPLAY WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS
        export HOME=$dir/home XDG_CONFIG_HOME=$dir/home/.config XDG_RUNTIME_DIR=$dir/run
        # xdg-desktop-portal chooses KDE's backend for this desktop only.
        export XDG_CURRENT_DESKTOP=KDE
        dbus-run-session -- "$dir/kwin_wayland" --virtual --xwayland --socket quillet-kwin \
            --width 1280 --height 1024 --exit-with-session="$dir/session.sh" \
            >"$dir/kwin.log" 2>&1
    )
}

dir=$(mktemp -d /tmp/quillet-kwin.XXXXXX)
if [ "${E2E_KEEP:-0}" = 1 ]; then
    trap 'echo "on_kwin.sh: kept $dir" >&2' EXIT
else
    trap 'rm -rf "$dir"' EXIT
fi
trap 'exit 130' INT TERM

kde_run_in_session "$dir" "$@"
cat "$dir/output" 2>/dev/null
if [ ! -s "$dir/status" ]; then
    echo "on_kwin.sh: the session ended before the program did; KWin said:" >&2
    tail -n 40 "$dir/kwin.log" >&2
    exit 1
fi
status=$(cat "$dir/status")
if [ "$status" != 0 ]; then
    echo "on_kwin.sh: KWin's output:" >&2
    grep -v -e '^OpenGL' -e '^GL' "$dir/kwin.log" | tail -n 40 >&2
fi
exit "$status"
