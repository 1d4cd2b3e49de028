#!/bin/bash
# Export benchmark: "tvtool export" of a 200-page document to HTML, through the built-in HTML
# template (--format html) and through an HTML configuration (--config), against "pdftohtml -s -i"
# (poppler) writing one HTML file without images from the same file in the same run, with the time
# ratios. The file is the analysis tests' 200-page two-column pdflatex
# document (tests/tools/analysis_producers.py latex-bench), made at run time.
#
# usage: bench/bench_export.sh [ROUNDS]    (TVTOOL=path overrides the optimised build)
set -euo pipefail
export LC_ALL=C

ROOT=$(cd "$(dirname "$0")/.." && pwd)
ROUNDS=${1:-3}
PYTHON=${PYTHON:-/usr/bin/python3}

source "$ROOT/bench/common.sh"
require_tools pdftohtml pdflatex "$PYTHON"

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

file=$WORK/latex-bench.pdf
status=0
"$PYTHON" "$ROOT/tests/tools/analysis_producers.py" latex-bench "$file" 2>"$WORK/err" || status=$?
if [ $status != 0 ]; then
  echo "bench_export: the 200-page document was not made: $(head -1 "$WORK/err")" >&2
  exit 1
fi
pages=$("$TVTOOL" info "$file" | sed -n 's/^pages: //p')

# The export tests' HTML configuration, with a buffer of 4096 units to grow from.
sed 's/@BUFFER@/4096/' "$ROOT/tests/export/html_export.cfg" >"$WORK/html.cfg"

if ! ours=$(time_rounds "$ROUNDS" "$TVTOOL" export "$file" "$WORK/ours.html" --config "$WORK/html.cfg"); then
  echo "bench_export: tvtool export failed on the $pages-page document" >&2
  exit 1
fi
mkdir -p "$WORK/builtin"
if ! builtin=$(time_rounds "$ROUNDS" "$TVTOOL" export "$file" "$WORK/builtin" --format html); then
  echo "bench_export: tvtool export --format html failed on the $pages-page document" >&2
  exit 1
fi
theirs=$(time_rounds -k "$ROUNDS" pdftohtml -q -s -i -nodrm "$file" "$WORK/theirs")

printf '%-28s %6s %10s\n' writer pages seconds
printf '%-28s %6s %9.3fs\n' "tvtool export --format html" "$pages" "$builtin"
printf '%-28s %6s %9.3fs\n' "tvtool export --config" "$pages" "$ours"
printf '%-28s %6s %9.3fs\n' "pdftohtml -s -i" "$pages" "$theirs"
printf 'ratio (tvtool export --format html / pdftohtml -s -i): %.2f\n' "$(calc "$builtin / $theirs")"
printf 'ratio (tvtool export --config / pdftohtml -s -i): %.2f\n' "$(calc "$ours / $theirs")"
