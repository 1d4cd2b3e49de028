#!/bin/bash
# Rewrite benchmark: "tvtool rewrite" (every page written again from its display list) against
# "mutool clean -gg" and "qpdf --recompress-flate" on the same files in the same run; per file the
# time of each and the size of what each wrote, then the ratios of the time and size totals (ours
# over each peer's). The files are made at run time, PAGES pages each: the text tests' producers
# (tests/tools/text_producers.py: Ghostscript, reportlab, pdflatex, cairo, img2pdf, reportlab's
# graphics with forms) and a Ghostscript file of text-heavy pages. A producer that is not
# installed is left out.
#
# usage: bench/bench_rewrite.sh [PAGES] [ROUNDS]    (TVTOOL=path overrides the optimised build)
set -euo pipefail
export LC_ALL=C

ROOT=$(cd "$(dirname "$0")/.." && pwd)
PAGES=${1:-50}
ROUNDS=${2:-3}
PYTHON=${PYTHON:-/usr/bin/python3}
PRODUCERS=${PRODUCERS:-"ghostscript reportlab pdflatex cairo img2pdf reportlab-graphics"}

source "$ROOT/bench/common.sh"
require_tools mutool qpdf gs "$PYTHON"

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
mkdir "$WORK/in" "$WORK/out"

for producer in $PRODUCERS; do
  status=0
  "$PYTHON" "$ROOT/tests/tools/text_producers.py" "$producer" "$WORK/in/$producer.pdf" "$PAGES" 2>"$WORK/err" || status=$?
  if [ $status = 77 ]; then
    echo "bench_rewrite: $(head -1 "$WORK/err"); its file is left out" >&2
  elif [ $status != 0 ]; then
    echo "bench_rewrite: $producer failed: $(head -1 "$WORK/err")" >&2
    exit 1
  fi
done
make_text_pdf "$WORK/in/text-pages.pdf"

size() { stat -c %s "$1"; }

total=(0 0 0)
bytes=(0 0 0)
failed=0
printf '%-24s %5s %9s %9s %9s %10s %10s %10s\n' file pages tvtool mutool qpdf 'tv bytes' 'mu bytes' 'qpdf bytes'
for file in "$WORK"/in/*.pdf; do
  name=$(basename "$file")
  pages=$("$TVTOOL" info "$file" | sed -n 's/^pages: //p')
  ours_out="$WORK/out/tv-$name"
  mu_out="$WORK/out/mu-$name"
  qpdf_out="$WORK/out/qpdf-$name"
  if ! ours=$(time_rounds "$ROUNDS" "$TVTOOL" rewrite "$file" "$ours_out"); then
    echo "bench_rewrite: tvtool failed on $name" >&2
    failed=1
    continue
  fi
  mu=$(time_rounds -k "$ROUNDS" mutool clean -gg "$file" "$mu_out")
  # qpdf exits 3 on warnings; its file is still written.
  qp=$(time_rounds -k "$ROUNDS" qpdf --recompress-flate "$file" "$qpdf_out")
  if [ ! -s "$mu_out" ] || [ ! -s "$qpdf_out" ]; then
    echo "bench_rewrite: a peer wrote nothing for $name" >&2
    failed=1
    continue
  fi
  sizes=("$(size "$ours_out")" "$(size "$mu_out")" "$(size "$qpdf_out")")
  times=("$ours" "$mu" "$qp")
  for i in 0 1 2; do
    total[i]=$(calc "${total[i]} + ${times[i]}")
    bytes[i]=$((bytes[i] + sizes[i]))
  done
  printf '%-24s %5s %8.3fs %8.3fs %8.3fs %10s %10s %10s\n' "$name" "$pages" "$ours" "$mu" "$qp" \
    "${sizes[0]}" "${sizes[1]}" "${sizes[2]}"
done
if [ "${bytes[1]}" = 0 ]; then
  echo "bench_rewrite: no file was timed" >&2
  exit 1
fi
printf 'time ratio (tvtool rewrite / mutool clean -gg): %.2f\n' "$(calc "${total[0]} / ${total[1]}")"
printf 'time ratio (tvtool rewrite / qpdf --recompress-flate): %.2f\n' "$(calc "${total[0]} / ${total[2]}")"
printf 'size ratio (tvtool rewrite / mutool clean -gg): %.2f\n' "$(calc "${bytes[0]} / ${bytes[1]}")"
printf 'size ratio (tvtool rewrite / qpdf --recompress-flate): %.2f\n' "$(calc "${bytes[0]} / ${bytes[2]}")"
exit $failed
