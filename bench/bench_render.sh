#!/bin/bash
# Rendering benchmark: every page of a set of files at 72 and at 150 dpi to PNG by "tvtool render",
# "mutool draw" and "pdftoppm", in the same run, one program start per page for each (tvtool render
# draws one page a call). Times per file and dpi, the ratios tvtool / mutool and tvtool / pdftoppm,
# and the ratios over all; the target is at or below 0.8 x mutool draw.
#
# The files are made at run time by the rendering and text tests' producers
# (tests/tools/render_producers.py, tests/tools/text_producers.py): drawings, formulas, pictures and
# text from ghostscript, reportlab, pdflatex and LibreOffice. A producer that is not installed is
# left out.
#
# usage: bench/bench_render.sh [ROUNDS]    (TVTOOL=path overrides the optimised build)
set -euo pipefail
export LC_ALL=C

ROOT=$(cd "$(dirname "$0")/.." && pwd)
ROUNDS=${1:-1}
PYTHON=${PYTHON:-/usr/bin/python3}
RENDER_PRODUCERS=${RENDER_PRODUCERS:-"ghostscript-drawings reportlab-drawings pdflatex-math libreoffice-documents images"}
TEXT_PRODUCERS=${TEXT_PRODUCERS:-"reportlab-ttf pdflatex libreoffice"}
DPIS=${DPIS:-"72 150"}

source "$ROOT/bench/common.sh"
require_tools mutool pdftoppm qpdf "$PYTHON"

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

make_file() {  # SCRIPT PRODUCER [ARGS...]
  local script=$1 producer=$2 status=0
  shift 2
  "$PYTHON" "$ROOT/tests/tools/$script" "$producer" "$WORK/$producer.pdf" "$@" 2>"$WORK/err" || status=$?
  if [ $status = 77 ]; then
    echo "bench_render: $(head -1 "$WORK/err"); its file is left out" >&2
  elif [ $status != 0 ]; then
    echo "bench_render: $producer failed: $(head -1 "$WORK/err")" >&2
    exit 1
  fi
}
for producer in $RENDER_PRODUCERS; do make_file render_producers.py "$producer"; done
for producer in $TEXT_PRODUCERS; do make_file text_producers.py "$producer" 4; done

# Each renderer over every page of a file: FILE PAGES DPI.
ours_pages() {
  local page
  for ((page = 1; page <= $2; page++)); do "$TVTOOL" render "$1" "$page" "$WORK/out.png" --dpi "$3" || return 1; done
}
mupdf_pages() {
  local page
  for ((page = 1; page <= $2; page++)); do mutool draw -q -r "$3" -o "$WORK/out.png" "$1" "$page"; done
}
poppler_pages() {
  local page
  for ((page = 1; page <= $2; page++)); do
    pdftoppm -r "$3" -f "$page" -l "$page" -singlefile -png "$1" "$WORK/out"
  done
}

total_ours=0
total_mupdf=0
total_poppler=0
failed=0
printf '%-26s %5s %4s %9s %9s %9s %8s %8s\n' file pages dpi tvtool mutool pdftoppm /mutool /poppler
for file in "$WORK"/*.pdf; do
  name=$(basename "$file")
  pages=$(qpdf --show-npages "$file")
  for dpi in $DPIS; do
    if ! ours=$(time_rounds "$ROUNDS" ours_pages "$file" "$pages" "$dpi"); then
      echo "bench_render: tvtool render failed on $name at $dpi dpi" >&2
      failed=1
      continue
    fi
    mupdf=$(time_rounds -k "$ROUNDS" mupdf_pages "$file" "$pages" "$dpi")
    poppler=$(time_rounds -k "$ROUNDS" poppler_pages "$file" "$pages" "$dpi")
    total_ours=$(calc "$total_ours + $ours")
    total_mupdf=$(calc "$total_mupdf + $mupdf")
    total_poppler=$(calc "$total_poppler + $poppler")
    printf '%-26s %5s %4s %8.3fs %8.3fs %8.3fs %8.2f %8.2f\n' "$name" "$pages" "$dpi" "$ours" "$mupdf" "$poppler" \
      "$(calc "$ours / $mupdf")" "$(calc "$ours / $poppler")"
  done
done
if [ "$total_mupdf" = 0 ] || [ "$total_ours" = 0 ]; then
  echo "bench_render: no file was timed" >&2
  exit 1
fi
printf 'ratio (tvtool render / mutool draw): %.2f (target 0.80 or less)\n' "$(calc "$total_ours / $total_mupdf")"
printf 'ratio (tvtool render / pdftoppm):    %.2f\n' "$(calc "$total_ours / $total_poppler")"
exit $failed
