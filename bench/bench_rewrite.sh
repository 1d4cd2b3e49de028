#!/bin/bash
# Rewrite benchmark: "tvtool rewrite" (every page written again from its display list) against
# "mutool clean -gg" and "qpdf --recompress-flate" on the same files in the same run; per file the
# median time of each over the rounds and the size of what each wrote, then the ratios (ours over
# each peer's) of the rounds' median time totals and of the size totals. The files are made at run time, PAGES pages each: the text tests' producers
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

# Every file is written once by each tool first (the run that checks it works, which also warms
# the caches); then each round times the three tools in turn on every file, so that a machine whose
# speed drifts slows them alike, and the ratios are of the rounds' median totals.
names=()
bytes=(0 0 0)
failed=0
for file in "$WORK"/in/*.pdf; do
  name=$(basename "$file")
  if ! "$TVTOOL" rewrite "$file" "$WORK/out/tv-$name" >/dev/null 2>"$WORK/err"; then
    echo "bench_rewrite: tvtool failed on $name: $(head -1 "$WORK/err")" >&2
    failed=1
    continue
  fi
  mutool clean -gg "$file" "$WORK/out/mu-$name" >/dev/null 2>&1 || true
  # qpdf exits 3 on warnings; its file is still written.
  qpdf --recompress-flate "$file" "$WORK/out/qpdf-$name" >/dev/null 2>&1 || true
  if [ ! -s "$WORK/out/mu-$name" ] || [ ! -s "$WORK/out/qpdf-$name" ]; then
    echo "bench_rewrite: a peer wrote nothing for $name" >&2
    failed=1
    continue
  fi
  names+=("$name")
done
if [ ${#names[@]} = 0 ]; then
  echo "bench_rewrite: no file was timed" >&2
  exit 1
fi
: >"$WORK/times"
for ((round = 0; round < ROUNDS; round++)); do
  for name in "${names[@]}"; do
    file="$WORK/in/$name"
    ours=$(time_rounds 1 "$TVTOOL" rewrite "$file" "$WORK/out/tv-$name") || { failed=1; continue; }
    mu=$(time_rounds -k 1 mutool clean -gg "$file" "$WORK/out/mu-$name")
    qp=$(time_rounds -k 1 qpdf --recompress-flate "$file" "$WORK/out/qpdf-$name")
    echo "$round $name $ours $mu $qp" >>"$WORK/times"
  done
done
# The median over the rounds of a column (3 tvtool, 4 mutool, 5 qpdf), of one file or of the totals.
file_median() { awk -v n="$1" -v c="$2" '$2 == n {print $c}' "$WORK/times" | median; }
total_median() { awk -v c="$1" '{t[$1] += $c} END {for (r in t) print t[r]}' "$WORK/times" | median; }
printf '%-24s %5s %9s %9s %9s %10s %10s %10s\n' file pages tvtool mutool qpdf 'tv bytes' 'mu bytes' 'qpdf bytes'
for name in "${names[@]}"; do
  pages=$("$TVTOOL" info "$WORK/in/$name" | sed -n 's/^pages: //p')
  sizes=("$(size "$WORK/out/tv-$name")" "$(size "$WORK/out/mu-$name")" "$(size "$WORK/out/qpdf-$name")")
  for i in 0 1 2; do bytes[i]=$((bytes[i] + sizes[i])); done
  printf '%-24s %5s %8.3fs %8.3fs %8.3fs %10s %10s %10s\n' "$name" "$pages" "$(file_median "$name" 3)" \
    "$(file_median "$name" 4)" "$(file_median "$name" 5)" "${sizes[0]}" "${sizes[1]}" "${sizes[2]}"
done
total=("$(total_median 3)" "$(total_median 4)" "$(total_median 5)")
printf 'time ratio (tvtool rewrite / mutool clean -gg): %.2f\n' "$(calc "${total[0]} / ${total[1]}")"
printf 'time ratio (tvtool rewrite / qpdf --recompress-flate): %.2f\n' "$(calc "${total[0]} / ${total[2]}")"
printf 'size ratio (tvtool rewrite / mutool clean -gg): %.2f\n' "$(calc "${bytes[0]} / ${bytes[1]}")"
printf 'size ratio (tvtool rewrite / qpdf --recompress-flate): %.2f\n' "$(calc "${bytes[0]} / ${bytes[2]}")"
exit $failed
