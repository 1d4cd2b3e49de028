#!/bin/bash
# Text extraction benchmark: "tvtool text" and "pdftotext -raw" on the same files in the same run
# (both to /dev/null), time ratio printed per file and over all. The files are made at run time by
# the text tests' producers (tests/tools/text_producers.py), PAGES pages each: Ghostscript and
# reportlab in the standard fonts, an embedded TrueType font, CJK fonts on predefined CMaps,
# pdflatex's Type 1 fonts and hand-written Type 0 fonts. A producer that is not installed is left
# out.
#
# usage: bench/bench_text.sh [PAGES] [ROUNDS]    (TVTOOL=path overrides the optimised build)
set -euo pipefail
export LC_ALL=C

ROOT=$(cd "$(dirname "$0")/.." && pwd)
PAGES=${1:-100}
ROUNDS=${2:-3}
# The Debian Python has reportlab and fontTools; a python3 earlier on the PATH may not.
PYTHON=${PYTHON:-/usr/bin/python3}
PRODUCERS=${PRODUCERS:-"ghostscript reportlab reportlab-ttf reportlab-cjk pdflatex type0-rksj type0-ucs2 type0-identity"}

source "$ROOT/bench/common.sh"
require_tools pdftotext "$PYTHON"

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

for producer in $PRODUCERS; do
  status=0
  "$PYTHON" "$ROOT/tests/tools/text_producers.py" "$producer" "$WORK/$producer.pdf" "$PAGES" 2>"$WORK/err" || status=$?
  if [ $status = 77 ]; then
    echo "bench_text: $(head -1 "$WORK/err"); its file is left out" >&2
  elif [ $status != 0 ]; then
    echo "bench_text: $producer failed: $(head -1 "$WORK/err")" >&2
    exit 1
  fi
done

total_ours=0
total_peer=0
failed=0
printf '%-20s %6s %10s %10s %8s\n' file pages tvtool pdftotext ratio
for file in "$WORK"/*.pdf; do
  name=$(basename "$file")
  pages=$("$TVTOOL" info "$file" | sed -n 's/^pages: //p')
  if ! ours=$(time_rounds "$ROUNDS" "$TVTOOL" text "$file"); then
    echo "bench_text: tvtool failed on $name" >&2
    failed=1
    continue
  fi
  peer=$(time_rounds -k "$ROUNDS" pdftotext -q -raw "$file" -)
  total_ours=$(calc "$total_ours + $ours")
  total_peer=$(calc "$total_peer + $peer")
  printf '%-20s %6s %9.3fs %9.3fs %8.2f\n' "$name" "$pages" "$ours" "$peer" "$(calc "$ours / $peer")"
done
if [ "$total_peer" = 0 ]; then
  echo "bench_text: no file was timed" >&2
  exit 1
fi
printf 'ratio (tvtool text / pdftotext -raw): %.2f\n' "$(calc "$total_ours / $total_peer")"
exit $failed
