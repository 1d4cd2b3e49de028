#!/bin/bash
# Font subsetting benchmark: "tvtool subset-fonts" on a LibreOffice document of PAGES pages, made
# at run time (tests/tools/text_producers.py libreoffice), against "qpdf IN OUT" copying the same
# file, in the same run; prints both times, the ratio and the sizes. Without LibreOffice the
# benchmark says so and ends. Nothing here asserts a time.
#
# usage: bench/bench_subset.sh [PAGES] [ROUNDS]    (TVTOOL=path overrides build-release/bin/tvtool)
set -euo pipefail
export LC_ALL=C

ROOT=$(cd "$(dirname "$0")/.." && pwd)
PAGES=${1:-200}
ROUNDS=${2:-3}

source "$ROOT/bench/common.sh"
require_tools qpdf /usr/bin/python3

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

status=0
/usr/bin/python3 "$ROOT/tests/tools/text_producers.py" libreoffice "$WORK/whole.pdf" "$PAGES" 2>"$WORK/err" || status=$?
if [ $status = 77 ]; then
  echo "bench_subset: $(head -1 "$WORK/err"); skipped" >&2
  exit 0
elif [ $status != 0 ]; then
  echo "bench_subset: the LibreOffice document failed: $(head -1 "$WORK/err")" >&2
  exit 1
fi
ours=$(time_rounds "$ROUNDS" "$TVTOOL" subset-fonts "$WORK/whole.pdf" "$WORK/ours.pdf")
peer=$(time_rounds -k "$ROUNDS" qpdf "$WORK/whole.pdf" "$WORK/peer.pdf")
printf 'LibreOffice document: pages %d, rounds %d\n' "$PAGES" "$ROUNDS"
printf 'tvtool subset-fonts %9.3fs  (%d bytes -> %d bytes)\n' "$ours" "$(stat -c %s "$WORK/whole.pdf")" \
  "$(stat -c %s "$WORK/ours.pdf")"
printf 'qpdf IN OUT         %9.3fs  (%d bytes)\n' "$peer" "$(stat -c %s "$WORK/peer.pdf")"
printf 'ratio (tvtool subset-fonts / qpdf IN OUT): %.2f\n' "$(calc "$ours / $peer")"
