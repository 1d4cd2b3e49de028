#!/bin/bash
# Page-turn benchmark of the page view's renderer: 50 turns to the next page at 100 % zoom, on a text
# file (reportlab, fonts embedded) and on a file of picture pages (a JPEG picture a page), each
# turn to a page not drawn before; the median time from asking for the page to holding its picture,
# beside pdftoppm drawing the same page at 72 dpi. The target is under 50 ms a turn.
#
# The files are made at run time by the tests' producers (tests/tools/text_producers.py,
# tests/tools/render_producers.py). bench_pageturn draws without a window, so no display is needed.
#
# usage: bench/bench_pageturn.sh [TURNS]    (BENCH_PAGETURN=path overrides the optimised build's program)
set -euo pipefail
export LC_ALL=C

ROOT=$(cd "$(dirname "$0")/.." && pwd)
TURNS=${1:-50}
PYTHON=${PYTHON:-/usr/bin/python3}

source "$ROOT/bench/common.sh"
require_tools pdftoppm qpdf "$PYTHON"
BENCH_PAGETURN=${BENCH_PAGETURN:-$ROOT/build-release/bin/bench_pageturn}
[ -x "$BENCH_PAGETURN" ] || { echo "bench_pageturn.sh: $BENCH_PAGETURN not found" >&2; exit 2; }

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
pages=$((TURNS + 1))

"$PYTHON" "$ROOT/tests/tools/text_producers.py" reportlab-ttf "$WORK/text.pdf" "$pages" 2>"$WORK/err" ||
  { echo "bench_pageturn.sh: the text file could not be made: $(head -1 "$WORK/err")" >&2; exit 1; }
"$PYTHON" "$ROOT/tests/tools/render_producers.py" images "$WORK/images.pdf" 2>"$WORK/err" ||
  { echo "bench_pageturn.sh: the picture file could not be made: $(head -1 "$WORK/err")" >&2; exit 1; }
# The JPEG page, once for each turn.
args=()
for ((i = 0; i < pages; i++)); do args+=("$WORK/images.pdf" 1); done
qpdf --empty --pages "${args[@]}" -- "$WORK/image.pdf"

"$BENCH_PAGETURN" --turns "$TURNS" text "$WORK/text.pdf" image "$WORK/image.pdf"
