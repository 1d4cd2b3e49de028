#!/bin/bash
# Page layout analysis benchmark: "tvtool analyse --json" against the layout readings of
# "pdftotext -bbox-layout" and "mutool draw -F stext" on the same file in the same run (all to
# /dev/null), time ratios printed beside the target (at most 1.5 times pdftotext -bbox-layout).
# The file is the analysis tests' 200-page two-column pdflatex document with sections, footnotes,
# figures and lists (tests/tools/analysis_producers.py latex-bench), made at run time.
#
# usage: bench/bench_analyse.sh [ROUNDS]    (TVTOOL=path overrides the optimised build)
set -euo pipefail
export LC_ALL=C

ROOT=$(cd "$(dirname "$0")/.." && pwd)
ROUNDS=${1:-3}
TARGET=1.5
# The Debian Python has reportlab; a python3 earlier on the PATH may not.
PYTHON=${PYTHON:-/usr/bin/python3}

source "$ROOT/bench/common.sh"
require_tools pdftotext mutool pdflatex qpdf "$PYTHON"

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

file=$WORK/latex-bench.pdf
status=0
"$PYTHON" "$ROOT/tests/tools/analysis_producers.py" latex-bench "$file" 2>"$WORK/err" || status=$?
if [ $status != 0 ]; then
  echo "bench_analyse: the 200-page document was not made: $(head -1 "$WORK/err")" >&2
  exit 1
fi
pages=$("$TVTOOL" info "$file" | sed -n 's/^pages: //p')

if ! ours=$(time_rounds "$ROUNDS" "$TVTOOL" analyse "$file" --json); then
  echo "bench_analyse: tvtool analyse failed on the $pages-page document" >&2
  exit 1
fi
bbox=$(time_rounds -k "$ROUNDS" pdftotext -q -bbox-layout "$file" /dev/null)
stext=$(time_rounds -k "$ROUNDS" mutool draw -q -F stext -o /dev/null "$file")

printf '%-28s %6s %10s\n' reader pages seconds
printf '%-28s %6s %9.3fs\n' "tvtool analyse --json" "$pages" "$ours"
printf '%-28s %6s %9.3fs\n' "pdftotext -bbox-layout" "$pages" "$bbox"
printf '%-28s %6s %9.3fs\n' "mutool draw -F stext" "$pages" "$stext"
printf 'ratio (tvtool analyse / pdftotext -bbox-layout): %.2f (target <= %s)\n' "$(calc "$ours / $bbox")" "$TARGET"
printf 'ratio (tvtool analyse / mutool draw -F stext):   %.2f\n' "$(calc "$ours / $stext")"
