#!/bin/bash
# Reflow benchmark: "tvtool flow" lays about 40,000 characters of text, justified and hyphenated,
# into a chain of ten linked boxes on ten Letter pages (one box a page) and saves the file; groff,
# when installed, formats the same text justified and hyphenated into PDF pages as the peer. The
# median of ROUNDS runs is printed for each, with their ratio; the target for tvtool is under 1 s.
# The file's open and save are in tvtool's time too ("tvtool save" of the same file is printed so
# that the layout's share can be read off).
#
# usage: bench/bench_reflow.sh [CHARS] [ROUNDS]    (TVTOOL=path overrides the optimised build)
set -euo pipefail
export LC_ALL=C

ROOT=$(cd "$(dirname "$0")/.." && pwd)
CHARS=${1:-40000}
ROUNDS=${2:-5}
SOURCE=/usr/share/common-licenses/GPL-3

source "$ROOT/bench/common.sh"
require_tools gs
[ -r "$SOURCE" ] || { echo "bench_reflow: $SOURCE is needed for the text" >&2; exit 2; }

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

# The text: whole paragraphs of the licence, repeated until CHARS characters are reached.
: > "$WORK/text.txt"
while [ "$(wc -c < "$WORK/text.txt")" -lt "$CHARS" ]; do cat "$SOURCE" >> "$WORK/text.txt"; done
head -c "$CHARS" "$WORK/text.txt" > "$WORK/cut.txt"
mv "$WORK/cut.txt" "$WORK/text.txt"

gs -q -dNOPAUSE -dBATCH -sDEVICE=pdfwrite -sOutputFile="$WORK/in.pdf" \
  -c "<< /PageSize [612 792] >> setpagedevice 1 1 10 { pop showpage } for"

links=()
for page in 2 3 4 5 6 7 8 9 10; do links+=(--link-box "$page:72,72,468,648"); done
flow() {
  "$TVTOOL" flow "$WORK/in.pdf" "$WORK/out.pdf" 1 --box 72,72,468,648 --text "$WORK/text.txt" \
    --align justify --size 10 "${links[@]}"
}

run_median() {
  local i t times=()
  for ((i = 0; i < ROUNDS; i++)); do
    t=$(time_rounds 1 "$@") || return 1
    times+=("$t")
  done
  printf '%s\n' "${times[@]}" | median
}

if ! ours=$(run_median flow); then
  echo "bench_reflow: tvtool flow failed" >&2
  exit 1
fi
# No paragraph's search may need its time limit or step budget: the count of those cut short must
# stay 0.
cutoffs=$(flow | sed -n 's/^searches cut off: //p')
save=$(run_median "$TVTOOL" save "$WORK/out.pdf" "$WORK/saved.pdf")
printf 'characters: %s in 10 linked boxes on 10 pages\n' "$(wc -c < "$WORK/text.txt")"
printf 'tvtool flow: %.3fs (target under 1 s; open and save of the result alone: %.3fs)\n' "$ours" "$save"
printf 'paragraph searches cut short by their time limit or step budget: %s (target 0)\n' "${cutoffs:-?}"
if command -v groff >/dev/null && groff -Tpdf </dev/null >/dev/null 2>&1; then
  # groff reads lines starting with '.' or "'" as requests: a zero-width character keeps them text.
  { printf '.ll 6.5i\n.pl 11i\n.ad b\n.hy 1\n'; sed -e "s/^[.']/\\\\\\&&/" "$WORK/text.txt"; } > "$WORK/text.tr"
  peer=$(run_median groff -Tpdf "$WORK/text.tr")
  printf 'groff -Tpdf: %.3fs\nratio (tvtool flow / groff): %.2f\n' "$peer" "$(calc "$ours / $peer")"
else
  echo "bench_reflow: groff with its PDF device (Debian package groff) is not installed; no peer timed" >&2
fi
