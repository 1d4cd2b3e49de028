#!/bin/bash
# Find benchmark: "tvtool find" of a common word (whole words, either case) over a text document
# of PAGES pages made at run time, against "pdftotext FILE - | grep -c WORD" on the same file in the
# same run; the time ratio is printed (target at or below 1.5). tvtool reads each page's text once
# and searches it, opening no page for editing; here every page holds the word. (tvtool find
# --edit, the editor's Find Next that opens each page holding the word for editing, is not timed.)
#
# usage: bench/bench_find.sh [PAGES] [ROUNDS] [WORD]    (TVTOOL=path overrides the optimised build)
set -euo pipefail
export LC_ALL=C

ROOT=$(cd "$(dirname "$0")/.." && pwd)
PAGES=${1:-500}
ROUNDS=${2:-3}
WORD=${3:-fox}

source "$ROOT/bench/common.sh"
require_tools gs pdftotext grep

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

make_text_pdf "$WORK/text.pdf"

peer_count() { pdftotext -q "$WORK/text.pdf" - | grep -c -i -w "$WORD" || true; }

ours=$("$TVTOOL" find "$WORK/text.pdf" "$WORD" --words | sed -n 's/^matches: //p')
peer=$(peer_count)
printf 'file: %s pages; "%s": tvtool finds %s, pdftotext | grep -c counts %s lines\n' "$PAGES" "$WORD" "$ours" "$peer"

t_ours=$(time_rounds "$ROUNDS" "$TVTOOL" find "$WORK/text.pdf" "$WORD" --words)
t_peer=$(time_rounds -k "$ROUNDS" bash -c 'pdftotext -q "$1" - | grep -c -i -w "$2"' _ "$WORK/text.pdf" "$WORD")
printf 'tvtool find: %.3fs  pdftotext | grep: %.3fs  (%s rounds)\n' "$t_ours" "$t_peer" "$ROUNDS"
printf 'ratio (tvtool find / pdftotext | grep -c): %.2f (target at or below 1.5)\n' "$(calc "$t_ours / $t_peer")"
