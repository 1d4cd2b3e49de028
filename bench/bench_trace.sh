#!/bin/bash
# Page interpretation benchmark: every page of a few large vector files traced with "tvtool trace"
# and with "mutool trace" in the same run (both to /dev/null), time ratio printed per file.
# The files are made at run time: a many-page Ghostscript file of paths, clips and shadings, a
# reportlab file of many small paths, and a cairo file of gradients, clips and curves.
#
# usage: bench/bench_trace.sh [PAGES] [ROUNDS]    (TVTOOL=path overrides the optimised build)
set -euo pipefail
export LC_ALL=C

ROOT=$(cd "$(dirname "$0")/.." && pwd)
PAGES=${1:-200}
ROUNDS=${2:-3}
# The Debian Python has reportlab and cairo; a python3 earlier on the PATH may not.
PYTHON=${PYTHON:-/usr/bin/python3}

source "$ROOT/bench/common.sh"
require_tools gs mutool "$PYTHON"

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

# Ghostscript: PAGES pages, each a grid of filled and stroked stars, clipped panels and a shading.
cat > "$WORK/vector.ps" <<PS
/star { newpath 0 10 moveto 4 { 144 rotate 0 10 lineto } repeat closepath } def
1 1 $PAGES {
  /p exch def
  0 1 19 { /i exch def 0 1 27 { /j exch def
    gsave 30 i 27 mul add 30 j 28 mul add translate
    i j add p add 3 mod 0.5 mul 0.2 0.6 setrgbcolor star fill
    0 setgray 0.5 setlinewidth star stroke grestore
  } for } for
  gsave newpath 100 100 200 200 rectclip
  << /ShadingType 2 /ColorSpace /DeviceRGB /Coords [100 0 300 0] /Function << /FunctionType 2 /Domain [0 1]
     /C0 [1 0 0] /C1 [0 0 1] /N 1 >> >> shfill grestore
  showpage
} for
PS
gs -q -dNOPAUSE -dBATCH -sDEVICE=pdfwrite -sOutputFile="$WORK/gs-vector.pdf" "$WORK/vector.ps"

# reportlab: PAGES / 4 pages of 4000 small paths each.
if "$PYTHON" -c 'import reportlab' 2>/dev/null; then
  "$PYTHON" - "$WORK/reportlab-paths.pdf" "$PAGES" <<'PY'
import sys
from reportlab.pdfgen import canvas
c = canvas.Canvas(sys.argv[1], pagesize=(600, 800))
for p in range(max(1, int(sys.argv[2]) // 4)):
    for i in range(4000):
        x, y = (i * 37) % 580, (i * 53) % 780
        c.setFillColorRGB((i % 7) / 7, (i % 5) / 5, (p % 3) / 3)
        path = c.beginPath(); path.moveTo(x, y); path.lineTo(x + 8, y + 2); path.curveTo(x + 9, y + 9, x + 3, y + 9, x, y + 6); path.close()
        c.drawPath(path, fill=1, stroke=i % 2)
    c.showPage()
c.save()
PY
else
  echo "bench_trace: python3-reportlab is not installed; its file is left out" >&2
fi

# cairo: PAGES / 4 pages of gradients, clipped curves and strokes.
if "$PYTHON" -c 'import cairo' 2>/dev/null; then
  "$PYTHON" - "$WORK/cairo-gradients.pdf" "$PAGES" <<'PY'
import sys, math, cairo
s = cairo.PDFSurface(sys.argv[1], 600, 800); c = cairo.Context(s)
for p in range(max(1, int(sys.argv[2]) // 4)):
    for i in range(300):
        x, y = (i * 41) % 560, (i * 67) % 760
        g = cairo.LinearGradient(x, y, x + 40, y + 40)
        g.add_color_stop_rgb(0, (i % 3) / 3, 0.2, 0.8); g.add_color_stop_rgb(1, 0.9, (i % 5) / 5, 0.1)
        c.save(); c.arc(x + 20, y + 20, 20, 0, 2 * math.pi); c.clip()
        c.set_source(g); c.paint(); c.restore()
        c.set_source_rgb(0, 0, 0); c.set_line_width(0.7)
        c.move_to(x, y); c.curve_to(x + 10, y + 30, x + 30, y - 10, x + 40, y + 40); c.stroke()
    s.show_page()
s.finish()
PY
else
  echo "bench_trace: python3-cairo is not installed; its file is left out" >&2
fi

total_ours=0
total_peer=0
failed=0
printf '%-22s %6s %10s %10s %8s\n' file pages tvtool mutool ratio
for file in "$WORK"/*.pdf; do
  name=$(basename "$file")
  pages=$("$TVTOOL" info "$file" | sed -n 's/^pages: //p')
  if ! ours=$(time_rounds "$ROUNDS" "$TVTOOL" trace "$file"); then
    echo "bench_trace: tvtool failed on $name" >&2
    failed=1
    continue
  fi
  peer=$(time_rounds -k "$ROUNDS" mutool trace "$file")
  total_ours=$(calc "$total_ours + $ours")
  total_peer=$(calc "$total_peer + $peer")
  printf '%-22s %6s %9.3fs %9.3fs %8.2f\n' "$name" "$pages" "$ours" "$peer" "$(calc "$ours / $peer")"
done
printf 'ratio (tvtool trace / mutool trace): %.2f\n' "$(calc "$total_ours / $total_peer")"
exit $failed
