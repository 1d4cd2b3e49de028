#!/bin/bash
# Installed-font list benchmark: "tvtool installed-fonts" building the list from the font files
# (cold: no cache file) and reading it from the cache file (warm), each beside "fc-list" listing the
# same outline fonts from fontconfig's own cache, with the ratios. Nothing here asserts a time.
#
# usage: bench/bench_installed_fonts.sh [ROUNDS]    (TVTOOL=path overrides build-release/bin/tvtool)
set -euo pipefail
export LC_ALL=C

ROOT=$(cd "$(dirname "$0")/.." && pwd)
ROUNDS=${1:-10}

source "$ROOT/bench/common.sh"
require_tools fc-list

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
CACHE=$WORK/fontcache

faces=$("$TVTOOL" installed-fonts --cache "$CACHE" | wc -l)
files=$(sed -n 2p "$CACHE")
echo "installed list: $faces faces of $files font files"

# Milliseconds per run over ROUNDS runs; the cache file is removed before each cold run.
per_run() {
  local cold=$1 start total=0 t
  shift
  for ((i = 0; i < ROUNDS; i++)); do
    [ "$cold" = 1 ] && rm -f "$CACHE"
    start=$(now)
    "$@" >/dev/null 2>&1 || { echo "bench_installed_fonts: $* failed" >&2; exit 1; }
    t=$(elapsed "$start" "$(now)")
    total=$(calc "$total + $t")
  done
  calc "$total * 1000 / $ROUNDS"
}

peer=$(per_run 0 fc-list :outline=true family style file index)
cold=$(per_run 1 "$TVTOOL" installed-fonts --cache "$CACHE")
"$TVTOOL" installed-fonts --cache "$CACHE" >/dev/null
warm=$(per_run 0 "$TVTOOL" installed-fonts --cache "$CACHE")

printf '%-40s %10s %8s\n' command "ms/run" "ratio"
printf '%-40s %10.2f %8s\n' "fc-list :outline=true family style file" "$peer" "1.00"
printf '%-40s %10.2f %8.2f\n' "tvtool installed-fonts (cold, no cache)" "$cold" "$(calc "$cold / $peer")"
printf '%-40s %10.2f %8.2f\n' "tvtool installed-fonts (warm, cache)" "$warm" "$(calc "$warm / $peer")"
