#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs a test program with Qt on X11, on a virtual X display of its own (Xvfb with openbox)
# that goes when the program ends; exits with the program's status. With ON_DISPLAY_NO_WM=1
# the display has no window manager, for a test that moves the focus itself and must not
# see one move it too.
# Usage: on_display.sh LIB_SH PROGRAM [ARGUMENTS...]
set -uo pipefail

lib=${1:?scripts/lib.sh}
shift
# shellcheck source=../../scripts/lib.sh
. "$lib"

dir=$(mktemp -d /tmp/quillet-display.XXXXXX)
cleanup() {
    quillet_stop_display
    rm -rf "$dir"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

quillet_start_display "$dir" || exit 1
if [ "${ON_DISPLAY_NO_WM:-0}" = 1 ]; then
    quillet_stop_pid "$QUILLET_WM_PID" 3
    QUILLET_WM_PID=
fi
unset WAYLAND_DISPLAY
QT_QPA_PLATFORM=xcb "$@"
