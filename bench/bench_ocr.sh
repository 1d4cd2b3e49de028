#!/bin/bash
# Text recognition benchmark: "tvtool ocr" on an image-only file of PAGES pages and "tesseract"
# making a searchable PDF from the same page pictures, in the same run; times and their ratio.
# The pages are typeset by pdflatex, drawn by pdftoppm at 300 dpi and wrapped by img2pdf.
#
# usage: bench/bench_ocr.sh [PAGES] [ROUNDS]    (TVTOOL=path overrides the optimised build)
set -euo pipefail
export LC_ALL=C

ROOT=$(cd "$(dirname "$0")/.." && pwd)
PAGES=${1:-10}
ROUNDS=${2:-1}

source "$ROOT/bench/common.sh"
require_tools pdflatex pdftoppm img2pdf tesseract

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

{
  echo '\documentclass[11pt]{article}\usepackage[margin=1in]{geometry}\pagestyle{empty}\begin{document}'
  for ((p = 1; p <= PAGES; p++)); do
    for ((l = 1; l <= 6; l++)); do
      echo "Page $p, paragraph $l: the quick brown fox jumps over the lazy dog while five boxing wizards"
      echo "jump quickly; pack my box with five dozen liquor jugs and judge the sphinx of black quartz."
      echo
    done
    echo '\newpage'
  done
  echo '\end{document}'
} > "$WORK/pages.tex"
(cd "$WORK" && pdflatex -interaction=batchmode pages.tex >/dev/null)
pdftoppm -r 300 -png "$WORK/pages.pdf" "$WORK/page"
img2pdf "$WORK"/page-*.png -o "$WORK/scan.pdf"
ls "$WORK"/page-*.png > "$WORK/pictures.txt"

ours=$(time_rounds "$ROUNDS" "$TVTOOL" ocr "$WORK/scan.pdf" "$WORK/ours.pdf")
peer=$(time_rounds -k "$ROUNDS" tesseract "$WORK/pictures.txt" "$WORK/peer" pdf)
words_ours=$(pdftotext "$WORK/ours.pdf" - | wc -w)
words_peer=$(pdftotext "$WORK/peer.pdf" - | wc -w)
printf '%-10s %6s %10s %10s\n' program pages seconds words
printf '%-10s %6s %9.3fs %10s\n' tvtool "$PAGES" "$ours" "$words_ours"
printf '%-10s %6s %9.3fs %10s\n' tesseract "$PAGES" "$peer" "$words_peer"
printf 'ratio (tvtool ocr / tesseract): %.2f\n' "$(calc "$ours / $peer")"
