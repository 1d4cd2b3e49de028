#!/bin/bash
# Typing benchmark: a chain of five linked text boxes on five Letter pages (one box a page) is
# filled with paragraphs of text in DejaVu Sans 10, then 1,000 characters are typed one at a time
# into the middle of the chain (page 3), each keystroke followed by the reflow of its chain, as a
# user types. "tvtool edit" times every keystroke itself; the median per keystroke is printed
# (target under 10 ms). No outside program edits PDF text as it is typed, so no peer is timed.
#
# usage: bench/bench_type.sh [KEYS] [ROUNDS]    (TVTOOL=path overrides the optimised build)
set -euo pipefail
export LC_ALL=C

ROOT=$(cd "$(dirname "$0")/.." && pwd)
KEYS=${1:-1000}
ROUNDS=${2:-1}
SOURCE=/usr/share/common-licenses/GPL-3

source "$ROOT/bench/common.sh"
require_tools gs
[ -r "$SOURCE" ] || { echo "bench_type: $SOURCE is needed for the text" >&2; exit 2; }

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

gs -q -dNOPAUSE -dBATCH -sDEVICE=pdfwrite -sOutputFile="$WORK/in.pdf" \
  -c "<< /PageSize [612 792] >> setpagedevice 1 1 5 { pop showpage } for"

# The chain's text: the licence's paragraphs (blank lines part them; "\n" types a paragraph mark),
# about five pages of it. The keys: KEYS characters of the licence as one line.
filler=$(head -c 24000 "$SOURCE" | awk 'BEGIN { RS = ""; ORS = "" } { gsub(/\n/, " "); gsub(/\\/, "\\\\"); printf "%s%s", (NR > 1 ? "\\n" : ""), $0 }')
keys=$(tail -c +30000 "$SOURCE" | tr -s '\n\t ' '   ' | sed 's/^ *//' | head -c "$KEYS")
{
  echo "new-text-box 1 72 72 540 720 --font DejaVuSans --size 10"
  for page in 2 3 4 5; do echo "link-text-box $page 72 72 540 720"; done
  echo "type $filler"
  # The caret: the middle of page 3.
  echo "select-text 3 306 396 306 396"
  echo "keystrokes $keys"
} > "$WORK/script.txt"

medians=()
for ((i = 0; i < ROUNDS; i++)); do
  out=$("$TVTOOL" edit "$WORK/in.pdf" "$WORK/out.pdf" --script "$WORK/script.txt") ||
    { echo "bench_type: tvtool edit failed" >&2; exit 1; }
  typed=$(sed -n '$!{/^typed: /h}; ${x; s/^typed: //p}' <<< "$out")
  medians+=("$(sed -n 's/^keystroke median: \([0-9.]*\) ms$/\1/p' <<< "$out")")
done
printf 'keystrokes: %s into a chain of 5 linked boxes on 5 pages (page 3)\n' "${typed:-$KEYS}"
printf 'median per keystroke with its reflow: %.3f ms (median of %s rounds; target under 10 ms)\n' \
  "$(printf '%s\n' "${medians[@]}" | median)" "$ROUNDS"
