#!/bin/bash
# Opening benchmark: loads every object and page of a set of PDF files with "tvtool load-all" and
# checks the same files with "qpdf --check" in the same run, then prints the time ratio.
# The files are made at run time with Ghostscript and qpdf.
#
# usage: bench/bench_open.sh [PAGES] [ROUNDS]    (TVTOOL=path overrides the optimised build)
set -euo pipefail
export LC_ALL=C

ROOT=$(cd "$(dirname "$0")/.." && pwd)
PAGES=${1:-300}
ROUNDS=${2:-3}

source "$ROOT/bench/common.sh"
require_tools gs qpdf

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

make_text_pdf "$WORK/gs-text.pdf"
# The same content in the forms qpdf writes: cross-reference streams with object streams,
# linearized, and uncompressed with a classic table.
qpdf --object-streams=generate "$WORK/gs-text.pdf" "$WORK/qpdf-objstm.pdf"
qpdf --linearize "$WORK/gs-text.pdf" "$WORK/qpdf-linear.pdf"
qpdf --qdf --object-streams=disable "$WORK/gs-text.pdf" "$WORK/qpdf-qdf.pdf"


total_ours=0
total_peer=0
failed=0
printf '%-18s %10s %10s %8s\n' file tvtool qpdf ratio
for file in "$WORK"/*.pdf; do
  name=$(basename "$file")
  if ! ours=$(time_rounds "$ROUNDS" "$TVTOOL" load-all "$file"); then
    echo "bench_open: tvtool failed on $name" >&2
    failed=1
    continue
  fi
  peer=$(time_rounds -k "$ROUNDS" qpdf --check "$file")
  total_ours=$(calc "$total_ours + $ours")
  total_peer=$(calc "$total_peer + $peer")
  printf '%-18s %9.3fs %9.3fs %8.2f\n' "$name" "$ours" "$peer" "$(calc "$ours / $peer")"
done
printf 'ratio (tvtool load-all / qpdf --check): %.2f\n' "$(calc "$total_ours / $total_peer")"
exit $failed
