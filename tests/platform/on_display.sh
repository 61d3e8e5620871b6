#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs a test program with Qt on X11, on a virtual X display of its own (Xvfb with openbox)
# that goes when the program ends; exits with the program's status.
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
unset WAYLAND_DISPLAY
QT_QPA_PLATFORM=xcb "$@"
