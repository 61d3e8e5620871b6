#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Starts or stops a headless Wayland compositor for a test program that manages its own
# (the data-control clipboard's test stops one and starts it again mid-test).
#   compositor.sh start KIND DIR   starts KIND (sway, kwin, mutter) in DIR; prints its
#                                  WAYLAND_DISPLAY, DISPLAY and XDG_RUNTIME_DIR as NAME=VALUE
#                                  lines; the compositor goes on after this script ends
#   compositor.sh stop DIR         stops the compositor started in DIR
set -uo pipefail

# shellcheck source=../../scripts/lib.sh
. "$(dirname "$0")/../../scripts/lib.sh"

case ${1:-} in
    start)
        quillet_start_compositor "$2" "$3" >&2 || exit 1
        printf '%s\n' "WAYLAND_DISPLAY=$WAYLAND_DISPLAY" "DISPLAY=$DISPLAY" \
            "XDG_RUNTIME_DIR=$XDG_RUNTIME_DIR"
        ;;
    stop)
        QUILLET_COMPOSITOR_DIR=$2
        QUILLET_COMPOSITOR_PID=$(cat "$2/compositor.pid" 2>/dev/null)
        quillet_stop_compositor
        ;;
    *)
        echo "usage: compositor.sh start KIND DIR | stop DIR" >&2
        exit 2
        ;;
esac
