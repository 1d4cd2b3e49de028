#!/usr/bin/python3
"""Dumps what the TrueType agreement tests compare, as fontTools reads it, in a plain line format:

  font GLYPHS UNITS_PER_EM
  cmap CODE GLYPH            (one line per code of the best cmap)
  adv GLYPH ADVANCE          (hmtx advance of every glyph)
  glyph GLYPH N x y on ... | END END ...   (glyf points with compounds resolved; only with --glyf)

usage: ttdump.py FONT FACE_INDEX OUT [--glyf]
A FONT ending in .ttc-of-two is made first: a collection of DejaVu Sans and Liberation Serif,
written to OUT.ttc, so that the test reads the same bytes fontTools does.
"""
import sys

from fontTools.ttLib import TTCollection, TTFont


def main():
    path, face, out = sys.argv[1], int(sys.argv[2]), sys.argv[3]
    glyf = "--glyf" in sys.argv[4:]
    made = path.endswith(".ttc-of-two")
    if made:
        members = path[: -len(".ttc-of-two")].split(",")
        collection = TTCollection()
        collection.fonts = [TTFont(m) for m in members]
        path = out + ".ttc"
        collection.save(path)
    font = TTFont(path, fontNumber=face, lazy=True)
    order = font.getGlyphOrder()
    ids = {name: i for i, name in enumerate(order)}
    lines = ["font %d %d" % (len(order), font["head"].unitsPerEm)]
    if made:
        lines.append("file %s" % path)
    for code, name in sorted((font.getBestCmap() or {}).items()):
        lines.append("cmap %d %d" % (code, ids.get(name, 0)))
    hmtx = font["hmtx"]
    for i, name in enumerate(order):
        lines.append("adv %d %d" % (i, hmtx[name][0]))
    if glyf and "glyf" in font:
        table = font["glyf"]
        for i, name in enumerate(order):
            g = table[name]
            coords, ends, flags = g.getCoordinates(table)
            if not len(coords):
                continue
            points = " ".join("%r %r %d" % (float(x), float(y), f & 1) for (x, y), f in zip(coords, flags))
            lines.append("glyph %d %d %s | %s" % (i, len(coords), points, " ".join(str(e) for e in ends)))
    with open(out, "w") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
