#!/bin/bash
# Rendering benchmark: every page of a set of files at 72 and at 150 dpi to PNG by "tvtool render",
# "mutool draw" and "pdftoppm", in the same run, one program start per page for each (tvtool render
# draws one page a call). Times per file and dpi, the ratios tvtool / mutool and tvtool / pdftoppm,
# and the ratios over all; the target is at or below 0.8 x mutool draw.
#
# The files are made at run time by the rendering and text tests' producers
# (tests/tools/render_producers.py, tests/tools/text_producers.py): drawings, formulas, pictures and
# text from ghostscript, reportlab, pdflatex and LibreOffice. A producer that is not installed is
# left out. Pages with shadings (tests/tools/shading_producers.py) and with transparency
# (tests/tools/transparency_producers.py, when the tree has it) are timed too, and their ratios are
# printed on lines of their own, apart from the ratio over the other files.
#
# usage: bench/bench_render.sh [ROUNDS]    (TVTOOL=path overrides the optimised build)
set -euo pipefail
export LC_ALL=C

ROOT=$(cd "$(dirname "$0")/.." && pwd)
ROUNDS=${1:-1}
PYTHON=${PYTHON:-/usr/bin/python3}
RENDER_PRODUCERS=${RENDER_PRODUCERS:-"ghostscript-drawings reportlab-drawings pdflatex-math libreoffice-documents images"}
TEXT_PRODUCERS=${TEXT_PRODUCERS:-"reportlab-ttf pdflatex libreoffice"}
# The shading pages drawn as a reader would meet them (the hostile ones serve the tests only); every
# producer of the transparency script.
SHADING_PRODUCERS=${SHADING_PRODUCERS:-"handmade-shadings reportlab-gradients cairo-gradients"}
DPIS=${DPIS:-"72 150"}

source "$ROOT/bench/common.sh"
require_tools mutool pdftoppm qpdf "$PYTHON"

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
mkdir -p "$WORK/main" "$WORK/shadings" "$WORK/transparency"

make_file() {  # GROUP SCRIPT PRODUCER [ARGS...]
  local group=$1 script=$2 producer=$3 status=0
  shift 3
  "$PYTHON" "$ROOT/tests/tools/$script" "$producer" "$WORK/$group/$producer.pdf" "$@" 2>"$WORK/err" || status=$?
  if [ $status = 77 ]; then
    echo "bench_render: $(head -1 "$WORK/err"); its file is left out" >&2
  elif [ $status != 0 ]; then
    echo "bench_render: $producer failed: $(head -1 "$WORK/err")" >&2
    exit 1
  fi
}
for producer in $RENDER_PRODUCERS; do make_file main render_producers.py "$producer"; done
for producer in $TEXT_PRODUCERS; do make_file main text_producers.py "$producer" 4; done
for producer in $SHADING_PRODUCERS; do make_file shadings shading_producers.py "$producer"; done
if [ -f "$ROOT/tests/tools/transparency_producers.py" ]; then
  for producer in $("$PYTHON" "$ROOT/tests/tools/transparency_producers.py" --list); do
    make_file transparency transparency_producers.py "$producer"
  done
else
  echo "bench_render: tests/tools/transparency_producers.py is not in this tree; no transparency pages" >&2
fi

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

failed=0
printf '%-26s %5s %4s %9s %9s %9s %8s %8s\n' file pages dpi tvtool mutool pdftoppm /mutool /poppler
# Times every file of a group; GROUP_OURS, GROUP_MUPDF and GROUP_POPPLER get the group's totals.
time_group() {  # GROUP
  GROUP_OURS=0
  GROUP_MUPDF=0
  GROUP_POPPLER=0
  local file name pages dpi ours mupdf poppler
  for file in "$WORK/$1"/*.pdf; do
    [ -f "$file" ] || continue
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
      GROUP_OURS=$(calc "$GROUP_OURS + $ours")
      GROUP_MUPDF=$(calc "$GROUP_MUPDF + $mupdf")
      GROUP_POPPLER=$(calc "$GROUP_POPPLER + $poppler")
      printf '%-26s %5s %4s %8.3fs %8.3fs %8.3fs %8.2f %8.2f\n' "$name" "$pages" "$dpi" "$ours" "$mupdf" "$poppler" \
        "$(calc "$ours / $mupdf")" "$(calc "$ours / $poppler")"
    done
  done
}

time_group main
total_ours=$GROUP_OURS
total_mupdf=$GROUP_MUPDF
total_poppler=$GROUP_POPPLER
time_group shadings
shade_ours=$GROUP_OURS
shade_mupdf=$GROUP_MUPDF
shade_poppler=$GROUP_POPPLER
time_group transparency
trans_ours=$GROUP_OURS
trans_mupdf=$GROUP_MUPDF
trans_poppler=$GROUP_POPPLER
if [ "$total_mupdf" = 0 ] || [ "$total_ours" = 0 ]; then
  echo "bench_render: no file was timed" >&2
  exit 1
fi
printf 'ratio (tvtool render / mutool draw): %.2f (target 0.80 or less)\n' "$(calc "$total_ours / $total_mupdf")"
printf 'ratio (tvtool render / pdftoppm):    %.2f\n' "$(calc "$total_ours / $total_poppler")"
# Shading and transparency pages apart: their cost is of another kind than the drawings' and text's.
if [ "$shade_mupdf" != 0 ]; then
  printf 'shadings:     ratio (tvtool render / mutool draw): %.2f, (tvtool render / pdftoppm): %.2f\n' \
    "$(calc "$shade_ours / $shade_mupdf")" "$(calc "$shade_ours / $shade_poppler")"
fi
if [ "$trans_mupdf" != 0 ]; then
  printf 'transparency: ratio (tvtool render / mutool draw): %.2f, (tvtool render / pdftoppm): %.2f\n' \
    "$(calc "$trans_ours / $trans_mupdf")" "$(calc "$trans_ours / $trans_poppler")"
fi
exit $failed
