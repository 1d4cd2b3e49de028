#!/bin/bash
# Font subsetting benchmark: "tvtool subset-fonts" on a document of PAGES pages whose three
# TrueType fonts (a simple font and two CID fonts) are embedded whole, against "qpdf IN OUT"
# copying the same file, in the same run; prints both times, the ratio and the sizes. The file is
# made at run time by tests/fonts/make_subset_pdf.py; nothing here asserts a time.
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

/usr/bin/python3 "$ROOT/tests/fonts/make_subset_pdf.py" "$WORK/whole.pdf" "$PAGES"
ours=$(time_rounds "$ROUNDS" "$TVTOOL" subset-fonts "$WORK/whole.pdf" "$WORK/ours.pdf")
peer=$(time_rounds -k "$ROUNDS" qpdf "$WORK/whole.pdf" "$WORK/peer.pdf")
printf 'pages %d, rounds %d\n' "$PAGES" "$ROUNDS"
printf 'tvtool subset-fonts %9.3fs  (%d bytes -> %d bytes)\n' "$ours" "$(stat -c %s "$WORK/whole.pdf")" \
  "$(stat -c %s "$WORK/ours.pdf")"
printf 'qpdf IN OUT         %9.3fs  (%d bytes)\n' "$peer" "$(stat -c %s "$WORK/peer.pdf")"
printf 'ratio (tvtool subset-fonts / qpdf IN OUT): %.2f\n' "$(calc "$ours / $peer")"
