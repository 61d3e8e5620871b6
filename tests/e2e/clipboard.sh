# SPDX-License-Identifier: MIT
# shellcheck shell=bash
# What the clipboard's end-to-end tests share, sourced after common.sh: what the clipboard
# text bar took, read from the program's clipboard log ($LOG, written with
# QT_LOGGING_RULES="quillet.clipboard=true"), clipboard owners that misbehave on purpose
# ($E2E_CLIPOWNER) and xclip.

# clipboard_start: starts the program with its clipboard log and waits for both bars; sets
# pid, LOG, pad and ct (the bars' windows), pad_x and pad_y (the PAD bar's place) and the
# viewport's place (e2e_viewport).
clipboard_start() {
    e2e_start QT_LOGGING_RULES="quillet.clipboard=true"
    # shellcheck disable=SC2153 # e2e_start sets E2E_PID (common.sh)
    pid=$E2E_PID
    LOG="$E2E_TMP/quillet-$E2E_RUNS.log"
    pad=$(e2e_padbar "$pid") || exit 1
    ct=$(e2e_clipbar "$pid") || exit 1
    e2e_geometry "$pad"
    # shellcheck disable=SC2034 # for the tests that source this file
    pad_x=$GX pad_y=$GY
    e2e_viewport "$ct"
}

# shown_count: the number of characters of the text that the bar took last.
shown_count() {
    grep -a 'clipboard text bar: change .* shows' "$LOG" | tail -n 1 | sed 's/.* shows \([0-9]*\) characters.*/\1/'
}
shows_count() { [ "$(shown_count)" = "$1" ]; }

# owner MODE ARGS...: starts clipowner and waits until it holds the clipboard; sets
# OWNER_OUT to the file of what it prints.
OWNERS=0
owner() {
    OWNERS=$((OWNERS + 1))
    OWNER_OUT="$E2E_TMP/owner-$OWNERS.out"
    "${E2E_CLIPOWNER:?the clipowner helper}" "$@" >"$OWNER_OUT" 2>&1 &
    E2E_PIDS+=($!)
    e2e_wait 5 "clipowner $1 did not take the clipboard" grep -q '^owned' "$OWNER_OUT"
}

# clipboard_is TEXT: the clipboard holds TEXT. xclip -o waits for ever for an owner that
# never answers, which may still own the clipboard when it asks: it gets 5 s.
clipboard_is() { cmp -s <(timeout 5 xclip -selection clipboard -o 2>/dev/null) <(printf '%b' "$1"); }

# show TEXT: xclip puts TEXT on the clipboard; waits until the bar has taken it and prints
# a screenshot of the viewport.
show() {
    printf '%b' "$1" | xclip -selection clipboard -i -quiet >/dev/null 2>&1 &
    E2E_PIDS+=($!)
    e2e_wait 15 "xclip did not take the clipboard" clipboard_is "$1"
    e2e_wait 30 "the bar did not take '$1'" shows_count "$(printf '%b' "$1" | wc -m)"
    e2e_stable_view_shot
}
