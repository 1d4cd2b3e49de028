#!/bin/bash
# Object-drag benchmark of the real window: TaveloPDF (optimised build) shows a page of dense text
# with one filled box under Xvfb in the Object tool, and xdotool drags the box DRAGS times (a click
# on it, a press, eight moves, the release; right and back again in turn). Each drag is timed inside
# the program from the release to the end of the view's next full drawing (the test state's
# "lastDragRedrawMs", see UnekSelectObj::NoteDragReleased). Prints every drag, then the median and
# the worst beside pdftoppm drawing the same page at the view's scale. Nothing here asserts a time
# (the target is under 50 ms a drag).
#
# usage: bench/bench_objdrag_window.sh [DRAGS]
set -euo pipefail
export LC_ALL=C

ROOT=$(cd "$(dirname "$0")/.." && pwd)
DRAGS=${1:-10}
PYTHON=${PYTHON:-/usr/bin/python3}

source "$ROOT/bench/common.sh"
need_session_bus "$@"
require_tools Xvfb xdotool pdftoppm gs "$PYTHON"
start_window_bench

# One letter-size page: 70 lines of 9-point text over its whole width, and a blue box from
# (420, 640) to (560, 740) in the text's right margin, drawn last (so on top).
cat > "$WORK/page.ps" <<'PS'
<< /PageSize [612 792] >> setpagedevice
/Times-Roman findfont 9 scalefont setfont
1 1 70 {
  /l exch def
  36 770 l 10.5 mul sub moveto
  (Line ) show l 10 string cvs show
  (: the quick brown fox jumps over the lazy dog, 0123456789, and again the quick brown fox) show
} for
0 0 1 setrgbcolor 420 640 140 100 rectfill
showpage
PS
gs -q -dNOPAUSE -dBATCH -sDEVICE=pdfwrite -sOutputFile="$WORK/page.pdf" "$WORK/page.ps"

start_xvfb "$WORK"

# The window on the page in the Object tool (command 3163), its home and state under user/.
user="$WORK/user"
if ! start_window_tool "$WORK/page.pdf" 3163 "$user" 12; then
  echo "bench_objdrag_window: the window did not show the page in the Object tool (log above)" >&2
  exit 1
fi
zoom=$(query "s['view']['zoom']")
# The middle of the box on the screen (page rectangles are frame pixels: left, top, right, bottom).
read -r bx by < <(query "(lambda r: '%d %d' % (s['frame']['x'] + r[0] + (r[2] - r[0]) * 490 / 612, s['frame']['y'] + r[1] + (r[3] - r[1]) * (792 - 690) / 792))(s['view']['pageRects'][0])")
if ! query "(lambda c, fx, fy: 1 if c[0] + 10 < $bx - fx < c[2] - 70 and c[1] + 10 < $by - fy < c[3] - 10 else exit(1))(s['view']['canvasRect'], s['frame']['x'], s['frame']['y'])" >/dev/null; then
  echo "bench_objdrag_window: the box is not shown whole in the view at zoom $zoom" >&2
  exit 1
fi

# A drag by dx pixels from the box's middle: a click on it (it stays selected), a press, eight moves
# each seen by the program, the release.
drag() {
  local x=$1 dx=$2 steps i
  steps="mousemove $x $by sleep 0.3 click 1 sleep 0.4 mousedown 1 sleep 0.2"
  for i in 1 2 3 4 5 6 7 8; do steps+=" mousemove $((x + dx * i / 8)) $by sleep 0.05"; done
  xdotool $steps sleep 0.1 mouseup 1
}

times=()
x=$bx
for ((d = 1; d <= DRAGS; d++)); do
  dx=$(((d % 2) ? 60 : -60))
  drag "$x" "$dx"
  x=$((x + dx))
  if ! wait_state "(s['view'].get('lastDragRedrawMs') or {}).get('drags') == $d and s['view']['lastDragRedrawMs']['ms'] is not None" 60; then
    echo "bench_objdrag_window: drag $d was not timed (${DRAGS} asked); log:" >&2
    tail -5 "$user/log" >&2
    query "s['view']" >&2 || true
    exit 1
  fi
  ms=$(query "s['view']['lastDragRedrawMs']['ms']")
  printf 'drag %d: view drawn again %.1f ms after the release\n' "$d" "$ms"
  times+=("$ms")
  sleep 0.3
done
kill "$PROGRAM_PID" 2>/dev/null || true
wait "$PROGRAM_PID" 2>/dev/null || true
PROGRAM_PID=

ms=$(printf '%s\n' "${times[@]}" | median)
worst=$(printf '%s\n' "${times[@]}" | sort -n | tail -1)
# pdftoppm drawing the page at the view's scale, the median of five runs: what a page's drawing
# costs elsewhere (what drawing the whole page again would take; the view draws only the area the
# edit changed).
dpi=$(calc "$zoom * 72")
peer=()
for _ in 1 2 3 4 5; do
  start=$(now)
  pdftoppm -r "$dpi" -singlefile -png "$WORK/page.pdf" "$WORK/peer" >/dev/null 2>&1
  peer+=("$(calc "($(now) - $start) * 1000")")
done
peer_ms=$(printf '%s\n' "${peer[@]}" | median)
printf 'object drag in the window, release to view drawn: median %.1f ms, max %.1f ms over %d drags at %.0f dpi (zoom %.3f); pdftoppm %.1f ms; ratio %.2f (target under 50 ms)\n' \
  "$ms" "$worst" "${#times[@]}" "$dpi" "$zoom" "$peer_ms" "$(calc "$ms / $peer_ms")"
