#!/bin/bash
# Page rendering to PNG at 150 dpi: "tvtool render" (through the PNG band writer) against
# "pdftoppm -png" on the same files, each whole file in one program start for each tool (opening
# the file, every page and writing every picture timed). Times per file, the ratio tvtool /
# pdftoppm per file and over all; the target is at or below 1.0.
#
# The files are made at run time by the rendering and text tests' producers
# (tests/tools/render_producers.py, tests/tools/text_producers.py); a producer that is not installed
# is left out.
#
# usage: bench/bench_render_png.sh [ROUNDS]    (TVTOOL=path overrides the optimised build; DPI=N)
set -euo pipefail
export LC_ALL=C

ROOT=$(cd "$(dirname "$0")/.." && pwd)
ROUNDS=${1:-1}
PYTHON=${PYTHON:-/usr/bin/python3}
DPI=${DPI:-150}
RENDER_PRODUCERS=${RENDER_PRODUCERS:-"ghostscript-drawings reportlab-drawings pdflatex-math libreoffice-documents images"}
TEXT_PRODUCERS=${TEXT_PRODUCERS:-"reportlab-ttf pdflatex libreoffice"}

source "$ROOT/bench/common.sh"
require_tools pdftoppm qpdf "$PYTHON"

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
mkdir -p "$WORK/files" "$WORK/pictures"

make_file() {  # SCRIPT PRODUCER [ARGS...]
  local script=$1 producer=$2 status=0
  shift 2
  "$PYTHON" "$ROOT/tests/tools/$script" "$producer" "$WORK/files/$producer.pdf" "$@" 2>"$WORK/err" || status=$?
  if [ $status = 77 ]; then
    echo "bench_render_png: $(head -1 "$WORK/err"); its file is left out" >&2
  elif [ $status != 0 ]; then
    echo "bench_render_png: $producer failed: $(head -1 "$WORK/err")" >&2
    exit 1
  fi
}
for producer in $RENDER_PRODUCERS; do make_file render_producers.py "$producer"; done
for producer in $TEXT_PRODUCERS; do make_file text_producers.py "$producer" 4; done

ours_file() { "$TVTOOL" render "$1" 1-# "$WORK/pictures/ours-%d.png" --dpi "$DPI"; }
poppler_file() { pdftoppm -r "$DPI" -png "$1" "$WORK/pictures/poppler"; }

printf '%-26s %5s %9s %9s %8s\n' file pages tvtool pdftoppm ratio
ours_all=0 poppler_all=0 pages_all=0
for file in "$WORK/files"/*.pdf; do
  [ -f "$file" ] || continue
  name=$(basename "$file")
  pages=$(qpdf --show-npages "$file")
  if ! ours=$(time_rounds "$ROUNDS" ours_file "$file"); then
    echo "bench_render_png: tvtool render failed on $name" >&2
    exit 1
  fi
  poppler=$(time_rounds -k "$ROUNDS" poppler_file "$file")
  rm -f "$WORK/pictures"/*
  ours_all=$(calc "$ours_all + $ours")
  poppler_all=$(calc "$poppler_all + $poppler")
  pages_all=$((pages_all + pages * ROUNDS))
  printf '%-26s %5s %8.3fs %8.3fs %8.2f\n' "$name" "$pages" "$ours" "$poppler" "$(calc "$ours / $poppler")"
done
if [ "$pages_all" = 0 ]; then
  echo "bench_render_png: no file was timed" >&2
  exit 1
fi
printf 'all %d pages at %s dpi: pages/s tvtool %.1f, pdftoppm %.1f\n' "$pages_all" "$DPI" \
  "$(calc "$pages_all / $ours_all")" "$(calc "$pages_all / $poppler_all")"
printf 'ratio (tvtool render / pdftoppm -png): %.2f (target 1.00 or less)\n' "$(calc "$ours_all / $poppler_all")"
