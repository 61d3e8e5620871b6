#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Texts that are slow to lay out (every piece shaped, many scripts, invalid bytes) show
# whole and from their start, one after another; a short text after each shows too. How
# much of the user-interface thread each costs is measured by bench/quillet_bench.sh.
# Usage: e2e_clipboardslowtexts.sh QUILLET_BINARY LIB_SH FIXTURE_FOLDER
. "$(dirname "$0")/common.sh"

e2e_start QT_LOGGING_RULES="quillet.clipboard=true"
pid=$E2E_PID
LOG="$E2E_TMP/quillet-$E2E_RUNS.log"
ct=$(e2e_clipbar "$pid") || exit 1
e2e_viewport "$ct"

# The number of characters of the text that the bar took last.
shown_count() {
    grep -a 'clipboard text bar: change .* shows' "$LOG" | tail -n 1 | sed 's/.* shows \([0-9]*\) characters.*/\1/'
}
shows_count() { [ "$(shown_count)" = "$1" ]; }
# UTF-16 units of a text file (UTF-8, malformed bytes one unit each, as the reader decodes
# them) that holds no characters beyond the BMP.
units() { perl -e 'local $/; my $b = <STDIN>; utf8::decode($b) or die "not UTF-8"; print length $b' <"$1"; }

# put FILE: xclip owns the clipboard with FILE's bytes.
put() {
    xclip -selection clipboard -i -quiet "$1" >/dev/null 2>&1 &
    E2E_PIDS+=($!)
}

# Conditions that e2e_wait polls.
new_text_shown() { ! e2e_view_empty && [ "$(shown_count)" != "$last" ]; }
count_changed() { [ "$(shown_count)" != "$last" ]; }
over_a_million_shown() { [ "$(shown_count)" -gt 1000000 ]; }

# check NAME FILE [UNITS]: the bar shows the first 3000 bytes of FILE exactly as it shows
# the whole of FILE (so the whole text shows from its start), and shows all of it.
check() {
    local name=$1 file=$2 count=${3:-} start
    [ -n "$count" ] || count=$(units "$file")
    head -c 3000 "$file" >"$E2E_TMP/start"
    put "$E2E_TMP/start"
    e2e_wait 30 "$name: the start of the text did not show" new_text_shown
    last=$(shown_count)
    start=$(e2e_stable_view_shot)
    put "$file"
    e2e_wait 200 "$name: the whole text did not show ($count characters)" shows_count "$count"
    e2e_same_image "$start" "$(e2e_stable_view_shot)" || fail "$name: the text does not show from its start"
    last=$(shown_count)
    note "$name: $count characters shown from the start"
}
last=

perl -CO -e 'print +("e" . chr(0x301) . chr(0x302) . chr(0x303)) x (2 * 1024 * 1024 / 7)' >"$E2E_TMP/accents.txt"
check "2 MB combining accents" "$E2E_TMP/accents.txt"
perl -CO -e 'print +("a" . chr(0x200d)) x (1024 * 1024 / 4)' >"$E2E_TMP/zwj.txt"
check "1 MB zero-width joiners" "$E2E_TMP/zwj.txt"
perl -CO -e 'srand(7); print chr(0x4e00 + int(rand(20000))) for 1 .. 3 * 1024 * 1024' >"$E2E_TMP/cjk.txt"
check "9 MB CJK" "$E2E_TMP/cjk.txt"
# Random bytes offered as text: mostly malformed UTF-8, each bad byte a replacement
# character; how many characters that makes is the program's to count, so only the start is
# compared with a known reference.
head -c $((5 * 1024 * 1024)) /dev/urandom >"$E2E_TMP/random.bin"
head -c 3000 "$E2E_TMP/random.bin" >"$E2E_TMP/start"
put "$E2E_TMP/start"
e2e_wait 30 "random bytes: the start did not show" count_changed
start=$(e2e_stable_view_shot)
put "$E2E_TMP/random.bin"
e2e_wait 200 "5 MB random bytes did not show" over_a_million_shown
e2e_same_image "$start" "$(e2e_stable_view_shot)" || fail "random bytes: the text does not show from its start"
note "5 MB random bytes: $(shown_count) characters shown from the start"

put_short() {
    printf 'short' >"$E2E_TMP/short.txt"
    put "$E2E_TMP/short.txt"
    e2e_wait 30 "a short text after the slow ones did not show" shows_count 5
}
put_short
note "passed"
