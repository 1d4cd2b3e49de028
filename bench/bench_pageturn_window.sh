#!/bin/bash
# Page-turn benchmark of the real window: TaveloPDF (optimised build) shows a file under Xvfb at
# 100 % zoom and turns 50 pages with the next-page command, a quarter of a second after the previous
# page was drawn (a quick reader; the view draws the next page ahead meanwhile); each turn is timed
# inside the program from the command to the page view's report that every visible page is drawn
# (TAVELO_TEST_PAGETURNS, see gui/shell/orvalounek_teststate.cpp). Run on a text file and on a file of picture pages, each
# printed as the median over the turns beside pdftoppm drawing the same page at the same scale.
# Nothing here asserts a time (the target is under 50 ms a turn).
#
# usage: bench/bench_pageturn_window.sh [TURNS]
set -euo pipefail
export LC_ALL=C

ROOT=$(cd "$(dirname "$0")/.." && pwd)
TURNS=${1:-50}
PYTHON=${PYTHON:-/usr/bin/python3}

source "$ROOT/bench/common.sh"
need_session_bus "$@"
require_tools Xvfb pdftoppm qpdf gs "$PYTHON"
start_window_bench

# The files: TURNS + 1 pages, so that every turn goes to a page not drawn before.
PAGES=$((TURNS + 1))
make_text_pdf "$WORK/text.pdf"
"$PYTHON" "$ROOT/tests/tools/render_producers.py" images "$WORK/images.pdf" 2>"$WORK/err" ||
  { echo "bench_pageturn_window: the picture file could not be made: $(head -1 "$WORK/err")" >&2; exit 1; }
args=()
for ((i = 0; i < PAGES; i++)); do args+=("$WORK/images.pdf" 1); done
qpdf --empty --pages "${args[@]}" -- "$WORK/image.pdf"

start_xvfb "$WORK"

for kind in text image; do
  start_window_turns "$WORK/$kind.pdf" "$WORK/user-$kind" ""
  stop_window
  if [ "$WINDOW_DONE" != "page turns done" ]; then
    echo "$kind: the window did not finish its page turns (${WINDOW_DONE:-no report}); log:" >&2
    tail -5 "$WORK/user-$kind/log" >&2
    continue
  fi
  turns=$("$PYTHON" -c 'import json,sys; print("\n".join(str(t) for t in json.load(open(sys.argv[1]))["pageTurns"]))' "$WINDOW_STATE")
  zoom=$("$PYTHON" -c 'import json,sys; print(json.load(open(sys.argv[1]))["view"]["zoom"])' "$WINDOW_STATE")
  ms=$(printf '%s\n' "$turns" | median)
  count=$(printf '%s\n' "$turns" | grep -c .)
  # pdftoppm drawing the second page at the view's scale, the median of five runs.
  dpi=$(calc "$zoom * 72")
  peer=()
  for _ in 1 2 3 4 5; do
    start=$(now)
    pdftoppm -r "$dpi" -f 2 -l 2 -singlefile -png "$WORK/$kind.pdf" "$WORK/peer" >/dev/null 2>&1
    peer+=("$(calc "($(now) - $start) * 1000")")
  done
  peer_ms=$(printf '%s\n' "${peer[@]}" | median)
  printf '%-5s page turn in the window: median %.1f ms over %d turns at %.0f dpi (zoom %.3f); pdftoppm %.1f ms; ratio %.2f (target under 50 ms)\n' \
    "$kind" "$ms" "$count" "$dpi" "$zoom" "$peer_ms" "$(calc "$ms / $peer_ms")"
done
