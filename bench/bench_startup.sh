#!/bin/bash
# Start-up benchmark: what a command costs on a small file next to what the process start costs.
# Times "tvtool version" against "qpdf --version" and "tvtool info SMALL.pdf" against
# "qpdf --show-npages SMALL.pdf" in the same run and prints the ratios, then what each program
# spends before main: the shared libraries it loads and the dynamic loader's time (LD_DEBUG
# statistics). Nothing here asserts a time.
#
# usage: bench/bench_startup.sh [ROUNDS]    (TVTOOL=path overrides build-release/bin/tvtool)
set -euo pipefail
export LC_ALL=C

ROOT=$(cd "$(dirname "$0")/.." && pwd)
ROUNDS=${1:-200}

source "$ROOT/bench/common.sh"
require_tools gs qpdf

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

# One page of text: opening it costs next to nothing, so what is left is the start.
gs -q -dNOPAUSE -dBATCH -sDEVICE=pdfwrite -sOutputFile="$WORK/small.pdf" \
  -c "/Helvetica findfont 12 scalefont setfont 72 720 moveto (Small) show showpage"
"$TVTOOL" info "$WORK/small.pdf" >/dev/null || { echo "bench_startup: tvtool info failed" >&2; exit 1; }

# Seconds for ROUNDS runs of the command (its output thrown away).
rounds() {
  local start
  start=$(now)
  for ((i = 0; i < ROUNDS; i++)); do "$@" >/dev/null 2>&1 || true; done
  elapsed "$start" "$(now)"
}

printf '%-34s %10s %-34s %10s %8s\n' tvtool "ms/run" peer "ms/run" ratio
compare() {
  local label_ours=$1 label_peer=$2 ours peer
  shift 2
  local split
  for ((split = 1; split <= $#; split++)); do [ "${!split}" = "--" ] && break; done
  ours=$(rounds "${@:1:split-1}")
  peer=$(rounds "${@:split+1}")
  printf '%-34s %10.2f %-34s %10.2f %8.2f\n' "$label_ours" "$(calc "$ours * 1000 / $ROUNDS")" \
    "$label_peer" "$(calc "$peer * 1000 / $ROUNDS")" "$(calc "$ours / $peer")"
}
compare "tvtool version" "qpdf --version" "$TVTOOL" version -- qpdf --version
compare "tvtool info SMALL.pdf" "qpdf --show-npages SMALL.pdf" \
  "$TVTOOL" info "$WORK/small.pdf" -- qpdf --show-npages "$WORK/small.pdf"

# Before main: libraries mapped and the loader's own time (relocations, symbol look-ups).
before_main() {
  local libraries cycles
  libraries=$(LD_DEBUG=files "$@" 2>&1 >/dev/null | grep -c 'calling init:' || true)
  cycles=$(LD_DEBUG=statistics "$@" 2>&1 >/dev/null | sed -n 's/.*total startup time in dynamic loader: *\([0-9]*\).*/\1/p' | head -1)
  echo "$libraries ${cycles:-0}"
}
read -r ours_libs ours_cycles <<<"$(before_main "$TVTOOL" version)"
read -r peer_libs peer_cycles <<<"$(before_main qpdf --version)"
printf 'before main: tvtool version %d libraries, %d loader cycles; qpdf --version %d libraries, %d loader cycles (ratio %.2f)\n' \
  "$ours_libs" "$ours_cycles" "$peer_libs" "$peer_cycles" "$(calc "$ours_cycles / $peer_cycles")"
