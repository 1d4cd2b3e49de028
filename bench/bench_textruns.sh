#!/bin/bash
# A page of many tiny text runs: "BT /F1 1 Tf" and then "0.01 0 Td (a) Tj" RUNS times in one
# Flate-compressed content stream, made at run time. Times "tvtool text", "trace", "render" (72 dpi)
# and "rewrite" on it, and "pdftotext" and "mutool draw" on the same file in the same run, and prints
# each of our times with its ratio to both. A time that grows with the square of RUNS shows here.
#
# usage: bench/bench_textruns.sh [RUNS] [ROUNDS]    (TVTOOL=path overrides the optimised build)
set -euo pipefail
export LC_ALL=C

ROOT=$(cd "$(dirname "$0")/.." && pwd)
RUNS=${1:-1000000}
ROUNDS=${2:-1}
PYTHON=${PYTHON:-/usr/bin/python3}

source "$ROOT/bench/common.sh"
require_tools pdftotext mutool "$PYTHON"

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
FILE=$WORK/textruns.pdf

"$PYTHON" - "$FILE" "$RUNS" <<'PY'
import sys, zlib
path, runs = sys.argv[1], int(sys.argv[2])
content = zlib.compress(b"BT /F1 1 Tf\n" + b"0.01 0 Td (a) Tj\n" * runs + b"ET\n", 6)
objects = [
    b"<< /Type /Catalog /Pages 2 0 R >>",
    b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
    b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 5 0 R >> >>"
    b" /Contents 4 0 R >>",
    b"<< /Length %d /Filter /FlateDecode >>\nstream\n" % len(content) + content + b"\nendstream",
    b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
]
out = bytearray(b"%PDF-1.4\n")
offsets = []
for number, body in enumerate(objects, 1):
    offsets.append(len(out))
    out += b"%d 0 obj\n" % number + body + b"\nendobj\n"
xref = len(out)
out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
out += b"".join(b"%010d 00000 n \n" % o for o in offsets)
out += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objects) + 1, xref)
open(path, "wb").write(out)
PY
echo "file: $RUNS runs, $(stat -c %s "$FILE") bytes"

pdftotext_time=$(time_rounds -k "$ROUNDS" pdftotext -q "$FILE" -)
mutool_time=$(time_rounds -k "$ROUNDS" mutool draw -q -r 72 -o "$WORK/mutool.png" "$FILE" 1)

failed=0
printf '%-16s %10s %12s %12s\n' command seconds /pdftotext '/mutool draw'
for command in text trace render rewrite; do
  case $command in
    text) args=(text "$FILE") ;;
    trace) args=(trace "$FILE") ;;
    render) args=(render "$FILE" 1 "$WORK/ours.png") ;;
    rewrite) args=(rewrite "$FILE" "$WORK/rewritten.pdf") ;;
  esac
  if ! ours=$(time_rounds "$ROUNDS" "$TVTOOL" "${args[@]}"); then
    echo "bench_textruns: tvtool $command failed" >&2
    failed=1
    continue
  fi
  printf '%-16s %9.3fs %12.2f %12.2f\n' "tvtool $command" "$ours" "$(calc "$ours / $pdftotext_time")" \
    "$(calc "$ours / $mutool_time")"
done
printf '%-16s %9.3fs\n' pdftotext "$pdftotext_time" 'mutool draw' "$mutool_time"
exit $failed
