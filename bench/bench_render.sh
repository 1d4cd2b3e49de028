#!/bin/bash
# Rendering benchmark: every page of a set of files at 72 and at 150 dpi to PNG by "tvtool render",
# "mutool draw" and "pdftoppm", in the same run, each whole file in one program start for each tool
# (opening the file, every page and writing every picture timed). Times per file and dpi, the ratios
# tvtool / mutool and tvtool / pdftoppm, and per dpi the pages per second of each tool and the
# ratios over all; the targets are at or below 0.8 x mutool draw's time at 150 dpi and at or below
# 1.0 x at 72 dpi.
#
# The files are made at run time by the rendering and text tests' producers
# (tests/tools/render_producers.py, tests/tools/text_producers.py): drawings, formulas, pictures and
# text from ghostscript, reportlab, pdflatex and LibreOffice. A producer that is not installed is
# left out. Pages with shadings (tests/tools/shading_producers.py) and with transparency
# (tests/tools/transparency_producers.py, when the tree has it) are timed too, and their ratios are
# printed on lines of their own, apart from the ratio over the other files; so are those of a long
# text file (LONG_PAGES pages, 200 unless given) made by Ghostscript.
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
LONG_PAGES=${LONG_PAGES:-200}

source "$ROOT/bench/common.sh"
require_tools mutool pdftoppm qpdf "$PYTHON"

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
mkdir -p "$WORK/main" "$WORK/shadings" "$WORK/transparency" "$WORK/long"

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

# A long file, where what a run costs once (starting, opening the file) is spread over many pages.
PAGES=$LONG_PAGES make_text_pdf "$WORK/long/text-$LONG_PAGES-pages.pdf"

# Each renderer over every page of a file in one run, a picture per page: FILE DPI.
ours_file() {
  "$TVTOOL" render "$1" 1-# "$WORK/pictures/ours-%d.png" --dpi "$2"
}
mupdf_file() {
  mutool draw -q -r "$2" -o "$WORK/pictures/mupdf-%d.png" "$1"
}
poppler_file() {
  pdftoppm -r "$2" -png "$1" "$WORK/pictures/poppler"
}
mkdir -p "$WORK/pictures"

failed=0
printf '%-26s %5s %4s %9s %9s %9s %8s %8s\n' file pages dpi tvtool mutool pdftoppm /mutool /poppler
# Sums per group and dpi: OURS[GROUP.DPI], MUPDF[...], POPPLER[...] seconds, PAGES[...] pages.
declare -A OURS MUPDF POPPLER PAGES
time_group() {  # GROUP
  local file name pages dpi ours mupdf poppler key
  for dpi in $DPIS; do
    key=$1.$dpi
    OURS[$key]=0 MUPDF[$key]=0 POPPLER[$key]=0 PAGES[$key]=0
  done
  for file in "$WORK/$1"/*.pdf; do
    [ -f "$file" ] || continue
    name=$(basename "$file")
    pages=$(qpdf --show-npages "$file")
    for dpi in $DPIS; do
      key=$1.$dpi
      if ! ours=$(time_rounds "$ROUNDS" ours_file "$file" "$dpi"); then
        echo "bench_render: tvtool render failed on $name at $dpi dpi" >&2
        failed=1
        continue
      fi
      mupdf=$(time_rounds -k "$ROUNDS" mupdf_file "$file" "$dpi")
      poppler=$(time_rounds -k "$ROUNDS" poppler_file "$file" "$dpi")
      rm -f "$WORK/pictures"/*
      OURS[$key]=$(calc "${OURS[$key]} + $ours")
      MUPDF[$key]=$(calc "${MUPDF[$key]} + $mupdf")
      POPPLER[$key]=$(calc "${POPPLER[$key]} + $poppler")
      PAGES[$key]=$((${PAGES[$key]} + pages * ROUNDS))
      printf '%-26s %5s %4s %8.3fs %8.3fs %8.3fs %8.2f %8.2f\n' "$name" "$pages" "$dpi" "$ours" "$mupdf" "$poppler" \
        "$(calc "$ours / $mupdf")" "$(calc "$ours / $poppler")"
    done
  done
}

# A group's pages per second and ratios at each dpi: GROUP LABEL [TARGETS].
report_group() {
  local dpi key target
  for dpi in $DPIS; do
    key=$1.$dpi
    [ "${MUPDF[$key]}" != 0 ] && [ "${OURS[$key]}" != 0 ] || continue
    target=
    if [ "${3:-}" = targets ]; then
      case $dpi in
        72) target=' (target 1.00 or less)' ;;
        150) target=' (target 0.80 or less)' ;;
      esac
    fi
    printf '%-14s %4s dpi: %4d pages; pages/s tvtool %.1f, mutool %.1f, pdftoppm %.1f\n' "$2" "$dpi" "${PAGES[$key]}" \
      "$(calc "${PAGES[$key]} / ${OURS[$key]}")" "$(calc "${PAGES[$key]} / ${MUPDF[$key]}")" \
      "$(calc "${PAGES[$key]} / ${POPPLER[$key]}")"
    printf '%-14s %4s dpi: ratio (tvtool render / mutool draw): %.2f%s, (tvtool render / pdftoppm): %.2f\n' "$2" "$dpi" \
      "$(calc "${OURS[$key]} / ${MUPDF[$key]}")" "$target" "$(calc "${OURS[$key]} / ${POPPLER[$key]}")"
  done
}

time_group main
time_group shadings
time_group transparency
time_group long
timed=0
for dpi in $DPIS; do [ "${OURS[main.$dpi]}" = 0 ] || timed=1; done
if [ $timed = 0 ]; then
  echo "bench_render: no file was timed" >&2
  exit 1
fi
report_group main 'drawings, text' targets
# Shading and transparency pages apart: their cost is of another kind than the drawings' and text's.
report_group shadings 'shadings'
report_group transparency 'transparency'
report_group long "$LONG_PAGES-page text"
exit $failed
