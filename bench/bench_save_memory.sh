#!/bin/bash
# Saving memory benchmark: the peak memory of "tvtool save" on a file of many small objects against
# that of "tvtool info" (which reads only the cross-reference table and the page tree) on the same
# file, and qpdf's rewrite of the file beside them. A save loads each object into a pool emptied
# after it is written, so its peak should stay close to that of info. The file is made at run time
# by a python3 script; nothing here asserts a number.
#
# usage: bench/bench_save_memory.sh [OBJECTS]    (TVTOOL=path overrides the optimised build)
set -euo pipefail
export LC_ALL=C

ROOT=$(cd "$(dirname "$0")/.." && pwd)
OBJECTS=${1:-50000}
PAGES=1

source "$ROOT/bench/common.sh"
require_tools python3 qpdf /usr/bin/time

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

# One page, and a chain of small dictionaries that the catalog reaches (so that every save mode
# writes them), with a classic cross-reference table.
python3 - "$WORK/objects.pdf" "$OBJECTS" <<'PY'
import sys
path, count = sys.argv[1], int(sys.argv[2])
first = 4
objects = [
    b"<< /Type /Catalog /Pages 2 0 R /Chain %d 0 R >>" % first,
    b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
    b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>",
]
for k in range(count):
    number = first + k
    following = b"/Next %d 0 R " % (number + 1) if k + 1 < count else b""
    objects.append(b"<< /N %d %s/Text (small object %d) /Box [0 0 %d 10] >>" % (k, following, k, k % 500))
out = bytearray(b"%PDF-1.7\n")
offsets = []
for i, body in enumerate(objects):
    offsets.append(len(out))
    out += b"%d 0 obj\n" % (i + 1) + body + b"\nendobj\n"
xref = len(out)
out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
for offset in offsets:
    out += b"%010d 00000 n \n" % offset
out += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objects) + 1, xref)
open(path, "wb").write(out)
PY

# Peak resident memory in KB of a command (GNU time's %M); the command's own output is dropped.
peak() {
  local kb
  kb=$(/usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -1)
  [[ "$kb" =~ ^[0-9]+$ ]] || { echo "bench_save_memory: $1 failed: $kb" >&2; exit 1; }
  echo "$kb"
}

info_kb=$(peak "$TVTOOL" info "$WORK/objects.pdf")
save_kb=$(peak "$TVTOOL" save "$WORK/objects.pdf" "$WORK/ours.pdf")
stream_kb=$(peak "$TVTOOL" save "$WORK/objects.pdf" "$WORK/ours-stream.pdf" --xref-stream)
peer_kb=$(peak qpdf "$WORK/objects.pdf" "$WORK/peer.pdf")
printf 'file of %d small objects (%d KB)\n' "$OBJECTS" "$(( $(stat -c %s "$WORK/objects.pdf") / 1024 ))"
printf 'peak memory: tvtool info %d KB, tvtool save %d KB, tvtool save --xref-stream %d KB, qpdf IN OUT %d KB\n' \
  "$info_kb" "$save_kb" "$stream_kb" "$peer_kb"
printf 'ratio (tvtool save / tvtool info): %.2f\n' "$(calc "$save_kb / $info_kb")"
printf 'ratio (tvtool save --xref-stream / tvtool info): %.2f\n' "$(calc "$stream_kb / $info_kb")"
