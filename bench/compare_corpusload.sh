#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Loads the real PAD files of a folder with two builds of bench_corpusload side by side, in
# turns (base, new, base, new ...), and prints per file the median of each build's medians
# and their ratio, new over base.
# Usage: compare_corpusload.sh BASE_BENCH NEW_BENCH PADCORPUS_DIR [ROUNDS]
set -euo pipefail

base=${1:?bench_corpusload of the base build}
new=${2:?bench_corpusload of the new build}
corpus=${3:?folder of PAD files}
rounds=${4:-5}
tmp=$(mktemp -d /tmp/quillet-corpusload.XXXXXX)
trap 'rm -rf "$tmp"' EXIT

for ((r = 0; r < rounds; r++)); do
    "$base" "$corpus" >>"$tmp/base"
    "$new" "$corpus" >>"$tmp/new"
done

# The median of each file's rounds, then the ratio.
median() {
    sort -k1,1 -k2,2g "$1" | awk '
        { v[$1] = v[$1] " " $2; n[$1]++ }
        END { for (f in v) { split(substr(v[f], 2), a, " "); print f, a[int((n[f] + 1) / 2)] } }' |
        sort
}
join <(median "$tmp/base") <(median "$tmp/new") | awk '
    BEGIN { printf "%-8s %10s %10s %7s\n", "file", "base us", "new us", "ratio" }
    {
        r = $3 / $2; printf "%-8s %10.1f %10.1f %7.2f\n", $1, $2, $3, r
        sb += $2; sn += $3; if (r > worst) worst = r
    }
    END { printf "all      %10.1f %10.1f %7.2f   (worst file %.2f)\n", sb, sn, sn / sb, worst }'
