#!/bin/bash
# Picture export benchmark: "tvtool images --format png" against "pdfimages -png" over the same
# files in the same run (the picture export test's producers' files, made at run time, plus one
# page of large photographs); the time ratio is printed (target at or below 1.0).
#
# usage: bench/bench_images.sh [ROUNDS]    (TVTOOL=path overrides the optimised build)
set -euo pipefail
export LC_ALL=C

ROOT=$(cd "$(dirname "$0")/.." && pwd)
ROUNDS=${1:-3}

source "$ROOT/bench/common.sh"
require_tools pdfimages

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

/usr/bin/python3 "$ROOT/tests/tools/image_files.py" make "$WORK" >/dev/null
# Large images, where the time goes to decoding and writing rather than to opening the file.
/usr/bin/python3 - "$WORK/large.pdf" <<'PY'
import math, sys
from PIL import Image
from reportlab.lib.utils import ImageReader
from reportlab.pdfgen import canvas
c = canvas.Canvas(sys.argv[1])
for mode, size in (("RGB", (1600, 1200)), ("L", (1200, 900))):
    im = Image.new(mode, size)
    im.putdata([(int(127 + 120 * math.sin(i % size[0] / 40.0) * math.cos(i // size[0] / 30.0)),) * len(mode)
                if mode == "RGB" else int(127 + 120 * math.sin(i % size[0] / 40.0)) for i in range(size[0] * size[1])])
    c.drawImage(ImageReader(im), 20, 20, width=500, height=380)
    c.showPage()
c.save()
PY
FILES=$(sed "s|^|$WORK/|" "$WORK/files.txt"; echo "$WORK/large.pdf")

run_ours() { for f in $FILES; do rm -rf "$WORK/ours"; "$TVTOOL" images "$f" "$WORK/ours" >/dev/null; done; }
run_peer() { for f in $FILES; do rm -rf "$WORK/peer"; mkdir "$WORK/peer"; pdfimages -png "$f" "$WORK/peer/img" 2>/dev/null; done; }
export -f run_ours run_peer
export WORK FILES TVTOOL

t_ours=$(time_rounds "$ROUNDS" bash -c run_ours)
t_peer=$(time_rounds -k "$ROUNDS" bash -c run_peer)
printf 'files: %s\n' "$(echo $FILES | wc -w)"
printf 'tvtool images: %.3fs  pdfimages -png: %.3fs  (%s rounds)\n' "$t_ours" "$t_peer" "$ROUNDS"
printf 'ratio (tvtool images / pdfimages -png): %.2f (target at or below 1.0)\n' "$(calc "$t_ours / $t_peer")"
