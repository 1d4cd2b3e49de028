#!/bin/bash
# Typing benchmark of the real window: TaveloPDF (optimised build) shows a page of paragraphs under
# Xvfb in the Text edit tool, a click puts the caret into a paragraph and xdotool types KEYS
# characters there. Each keystroke is timed inside the program from the character's arrival to the
# end of the paint that shows it (the test state's textEditor.keystrokeMs). Prints the median and
# the worst beside pdftoppm drawing the same page at the view's scale in the same run. Nothing here
# asserts a time (the target is a median under 30 ms a keystroke).
#
# usage: bench/bench_type_window.sh [KEYS]
set -euo pipefail
export LC_ALL=C

ROOT=$(cd "$(dirname "$0")/.." && pwd)
KEYS=${1:-200}
PYTHON=${PYTHON:-/usr/bin/python3}

source "$ROOT/bench/common.sh"
need_session_bus "$@"
require_tools Xvfb xdotool pdftoppm gs "$PYTHON"
start_window_bench

# One letter-size page of six paragraphs of 9 lines of 10-point text, the caret's paragraph third.
cat > "$WORK/page.ps" <<'PS'
<< /PageSize [612 792] >> setpagedevice
/Times-Roman findfont 10 scalefont setfont
0 1 5 {
  /p exch def
  0 1 8 {
    /l exch def
    54 740 p 120 mul sub l 12 mul sub moveto
    (Paragraph ) show p 1 add 10 string cvs show ( line ) show l 1 add 10 string cvs show
    (: the quick brown fox jumps over the lazy dog and runs on again) show
  } for
} for
showpage
PS
gs -q -dNOPAUSE -dBATCH -sDEVICE=pdfwrite -sOutputFile="$WORK/page.pdf" "$WORK/page.ps"

start_xvfb "$WORK"

# The window on the page in the Text edit tool (command 3166), its home and state under user/.
user="$WORK/user"
if ! start_window_tool "$WORK/page.pdf" 3166 "$user" 10; then
  echo "bench_type_window: the window did not show the page in the Text edit tool (log above)" >&2
  exit 1
fi
zoom=$(query "s['view']['zoom']")
# After the third paragraph's fifth line's word "fox" (page points 54 + its offset, y 740 - 240 - 48).
read -r cx cy < <(query "(lambda r: '%d %d' % (s['frame']['x'] + r[0] + (r[2] - r[0]) * 250 / 612, s['frame']['y'] + r[1] + (r[3] - r[1]) * (792 - 455) / 792))(s['view']['pageRects'][0])")
xdotool mousemove "$cx" "$cy" sleep 0.3 click 1
if ! wait_state "s.get('textEditor') and s['textEditor']['editing']" 30; then
  echo "bench_type_window: the click placed no caret in the paragraph; log:" >&2
  tail -5 "$user/log" >&2
  exit 1
fi

# The characters, typed as a user types them (a pause between keys, so each is drawn before the next).
text=$("$PYTHON" -c "import sys; w = 'lorem ipsum dolor sit amet '; print((w * 20)[:int(sys.argv[1])], end='')" "$KEYS")
xdotool type --delay 60 "$text"
if ! wait_state "len(s['textEditor']['keystrokeMs']) >= $KEYS" 300; then
  echo "bench_type_window: $(query "len(s['textEditor']['keystrokeMs'])") of $KEYS keystrokes timed; log:" >&2
  tail -5 "$user/log" >&2
  exit 1
fi
times=$(query "'\n'.join('%.3f' % t for t in s['textEditor']['keystrokeMs'][-$KEYS:])")
kill "$PROGRAM_PID" 2>/dev/null || true
wait "$PROGRAM_PID" 2>/dev/null || true
PROGRAM_PID=

ms=$(printf '%s\n' "$times" | median)
worst=$(printf '%s\n' "$times" | sort -n | tail -1)
# pdftoppm drawing the page at the view's scale, the median of five runs: what drawing the whole
# page costs elsewhere (the view draws again only the lines a keystroke changed).
dpi=$(calc "$zoom * 72")
peer=()
for _ in 1 2 3 4 5; do
  start=$(now)
  pdftoppm -r "$dpi" -singlefile -png "$WORK/page.pdf" "$WORK/peer" >/dev/null 2>&1
  peer+=("$(calc "($(now) - $start) * 1000")")
done
peer_ms=$(printf '%s\n' "${peer[@]}" | median)
printf 'typing in the window, key to view drawn: median %.1f ms, max %.1f ms over %d keystrokes at %.0f dpi (zoom %.3f); pdftoppm %.1f ms; ratio %.2f (target median under 30 ms)\n' \
  "$ms" "$worst" "$KEYS" "$dpi" "$zoom" "$peer_ms" "$(calc "$ms / $peer_ms")"
