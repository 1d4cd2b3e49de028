#!/bin/bash
# Saving benchmark: rewrites a set of PDF files with "tvtool save" (classic table, cross-reference
# stream, optimised) and with "qpdf IN OUT" in the same run, and prints the time ratio. It also
# reports the peak memory of "tvtool info" on a file of several thousand pages, where the page map
# must not parse pages that nobody asked for. The files are made at run time with Ghostscript and
# qpdf; nothing here asserts a time.
#
# usage: bench/bench_save.sh [PAGES] [ROUNDS]    (TVTOOL=path overrides build-release/bin/tvtool)
set -euo pipefail
export LC_ALL=C

ROOT=$(cd "$(dirname "$0")/.." && pwd)
PAGES=${1:-300}
ROUNDS=${2:-3}

source "$ROOT/bench/common.sh"
require_tools gs qpdf /usr/bin/time

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

make_text_pdf "$WORK/gs-text.pdf"
qpdf --object-streams=generate "$WORK/gs-text.pdf" "$WORK/qpdf-objstm.pdf"


total_ours=0
total_peer=0
printf '%-18s %-14s %10s %10s %8s\n' file mode tvtool qpdf ratio
for file in "$WORK/gs-text.pdf" "$WORK/qpdf-objstm.pdf"; do
  name=$(basename "$file")
  for mode in plain --xref-stream --optimise; do
    options=()
    [ "$mode" != plain ] && options=("$mode")
    start=$(now)
    for ((i = 0; i < ROUNDS; i++)); do
      "$TVTOOL" save "$file" "$WORK/ours.pdf" "${options[@]}" >/dev/null
    done
    ours=$(calc "$(now) - $start")
    start=$(now)
    for ((i = 0; i < ROUNDS; i++)); do
      qpdf "$file" "$WORK/peer.pdf" || true
    done
    peer=$(calc "$(now) - $start")
    total_ours=$(calc "$total_ours + $ours")
    total_peer=$(calc "$total_peer + $peer")
    printf '%-18s %-14s %9.3fs %9.3fs %8.2f\n' "$name" "$mode" "$ours" "$peer" "$(calc "$ours / $peer")"
  done
done
printf 'ratio (tvtool save / qpdf IN OUT): %.2f\n' "$(calc "$total_ours / $total_peer")"

# Peak memory of opening a document of many pages: only the page map is built.
BIG=$((PAGES * 20))
cat > "$WORK/big.ps" <<PS
/Helvetica findfont 12 scalefont setfont
1 1 $BIG { /p exch def 72 720 moveto (Page ) show p 10 string cvs show showpage } for
PS
gs -q -dNOPAUSE -dBATCH -sDEVICE=pdfwrite -sOutputFile="$WORK/big.pdf" "$WORK/big.ps"
ours_kb=$(/usr/bin/time -f %M "$TVTOOL" info "$WORK/big.pdf" 2>&1 >/dev/null | tail -1)
peer_kb=$(/usr/bin/time -f %M qpdf --show-npages "$WORK/big.pdf" 2>&1 >/dev/null | tail -1)
printf 'peak memory of opening %d pages: tvtool info %d KB, qpdf --show-npages %d KB (ratio %.2f)\n' \
  "$BIG" "$ours_kb" "$peer_kb" "$(calc "$ours_kb / $peer_kb")"
