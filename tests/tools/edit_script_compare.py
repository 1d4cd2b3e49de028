#!/usr/bin/python3
"""Compares page 1 of a saved PDF with page 1 of its original, pixel by pixel, as a reader draws them.

usage: edit_script_compare.py ORIGINAL SAVED [--renderer pdftoppm|mutool] [--shift DX DY] [--near N]

Both pages are drawn at 72 dpi (one pixel a point). With --shift, the saved page is expected to show
the original moved right by DX and up by DY points. A pixel agrees when no colour sample differs by
more than 24 of 255; with --near N it also agrees when each of its samples lies within those of the original
pixels at most N pixels away (edges and hairlines that moved by a sliver of a point land on, or
blend with, the neighbouring pixel). Only
pixels whose shifted place lies on the saved page are counted. Prints
"agree: PERCENT" and "differ: COUNT of TOTAL". Exit status 0, or 2 when a page cannot be drawn.
"""
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from edit_open_compare import read_ppm  # noqa: E402


def draw(renderer, pdf, work, name):
    if renderer == "mutool":
        out = os.path.join(work, name + ".ppm")
        subprocess.run(["mutool", "draw", "-q", "-r", "72", "-o", out, pdf, "1"], check=True, timeout=120,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        return read_ppm(out)
    stem = os.path.join(work, name)
    subprocess.run(["pdftoppm", "-r", "72", "-f", "1", "-l", "1", "-singlefile", pdf, stem], check=True, timeout=120)
    return read_ppm(stem + ".ppm")


def matches_near(a, w, h, x, y, pixel, near):
    """Whether pixel's colour lies, sample by sample, within those of the original pixels at most
    near pixels from (x, y): the same colour moved, or an edge's blend of the colours there."""
    low, high = [255] * 3, [0] * 3
    for v in range(max(0, y - near), min(h, y + near + 1)):
        for u in range(max(0, x - near), min(w, x + near + 1)):
            i = 3 * (v * w + u)
            for k in range(3):
                low[k] = min(low[k], a[i + k])
                high[k] = max(high[k], a[i + k])
    return all(low[k] - 24 <= pixel[k] <= high[k] + 24 for k in range(3))


def main(argv):
    args = argv[1:]
    renderer, dx, dy, near = "pdftoppm", 0, 0, 0
    if "--near" in args:
        i = args.index("--near")
        near = int(args[i + 1])
        del args[i:i + 2]
    if "--renderer" in args:
        i = args.index("--renderer")
        renderer = args[i + 1]
        del args[i:i + 2]
    if "--shift" in args:
        i = args.index("--shift")
        dx, dy = int(args[i + 1]), int(args[i + 2])
        del args[i:i + 3]
    if len(args) != 2:
        sys.stderr.write(__doc__)
        return 2
    with tempfile.TemporaryDirectory() as work:
        try:
            w0, h0, a = draw(renderer, args[0], work, "a")
            w1, h1, b = draw(renderer, args[1], work, "b")
        except (subprocess.SubprocessError, OSError, ValueError) as e:
            print("cannot draw: %s" % e)
            return 2
    total = differ = 0
    for y in range(h0):
        ys = y - dy  # up in the page is up in the picture
        if ys < 0 or ys >= h1:
            continue
        for x in range(w0):
            xs = x + dx
            if xs < 0 or xs >= w1:
                continue
            i, j = 3 * (y * w0 + x), 3 * (ys * w1 + xs)
            total += 1
            if max(abs(a[i] - b[j]), abs(a[i + 1] - b[j + 1]), abs(a[i + 2] - b[j + 2])) > 24 and \
                    not matches_near(a, w0, h0, x, y, b[j:j + 3], near):
                differ += 1
    print("agree: %.3f" % (100.0 * (total - differ) / total if total else 0.0))
    print("differ: %d of %d" % (differ, total))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
