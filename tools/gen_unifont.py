#!/usr/bin/python3
"""Writes the UniFont outline file: the last-resort glyphs for characters no font of a document can
draw, one small content stream of path operators per character of the Basic Multilingual Plane.

The outlines come from a Debian font with full BMP coverage: fonts-unifont's unifont.otf (its
glyphs are pixel outlines merged into polygons, 64 units to the em). The file is about 30 MB, so
the build makes it into the build tree (data/CMakeLists.txt) instead of committing it.

Layout (numbers in the structure are hexadecimal text; glyph streams use ordinary decimals):
  "UniFont Format File ..." first line
  per character: "<code> <length>\\n" and then <length> bytes of content operators (m l c h f);
    blank glyphs have length 0
  "UniXRefs:<count>\\n" and <count> lines "<code> <offset>\\n", sorted by code
  256 bytes of PostScript text leaving a dictionary with FontMatrix (padded with blanks)
  the offset of the UniXRefs line as 8 hexadecimal characters (leading blanks)

Run: /usr/bin/python3 tools/gen_unifont.py SOURCE OUTPUT [--codes 20-7E,4E2D,...]
"""
import argparse
import logging
import os
import sys

from fontTools.pens.basePen import BasePen
from fontTools.ttLib import TTFont

DICT_BYTES = 256


class ContentPen(BasePen):
    """Collects a glyph as content-stream path operators."""

    def __init__(self, glyph_set):
        super().__init__(glyph_set)
        self.ops = []

    def _moveTo(self, p):
        self.ops.append("%s %s m" % (num(p[0]), num(p[1])))

    def _lineTo(self, p):
        self.ops.append("%s %s l" % (num(p[0]), num(p[1])))

    def _curveToOne(self, p1, p2, p3):
        self.ops.append("%s %s %s %s %s %s c" % tuple(num(v) for v in (*p1, *p2, *p3)))

    def _closePath(self):
        self.ops.append("h")

    def _endPath(self):
        pass


def num(v):
    if float(v).is_integer():
        return str(int(v))
    return ("%.6f" % v).rstrip("0").rstrip(".")


def parse_codes(text):
    codes = set()
    for part in text.split(","):
        part = part.strip()
        if not part:
            continue
        if "-" in part:
            lo, hi = part.split("-", 1)
            codes.update(range(int(lo, 16), int(hi, 16) + 1))
        else:
            codes.add(int(part, 16))
    return codes


def main():
    parser = argparse.ArgumentParser(description="Writes the UniFont outline file from a font.")
    parser.add_argument("source")
    parser.add_argument("output")
    parser.add_argument("--codes", help="only these hexadecimal codes and ranges (20-7E,4E2D)")
    args = parser.parse_args()
    # The source's head table dates trouble fontTools' checks, not the outlines.
    logging.getLogger("fontTools").setLevel(logging.ERROR)

    font = TTFont(args.source, lazy=True)
    cmap = font.getBestCmap()
    glyph_set = font.getGlyphSet()
    units = font["head"].unitsPerEm
    wanted = parse_codes(args.codes) if args.codes else None

    tmp = args.output + ".tmp"
    os.makedirs(os.path.dirname(os.path.abspath(args.output)), exist_ok=True)
    xrefs = []
    with open(tmp, "wb") as out:
        out.write(b"UniFont Format File 1 from %s\n" % os.path.basename(args.source).encode())
        for code in sorted(cmap):
            # The table holds 16-bit codes; the space character is never looked up.
            if code > 0xFFFF or code == 0x20 or (wanted is not None and code not in wanted):
                continue
            pen = ContentPen(glyph_set)
            glyph_set[cmap[code]].draw(pen)
            # A blank glyph (an ideographic space) is listed with no content: it draws nothing,
            # where a character missing from the table draws the default shape.
            data = (" ".join(pen.ops) + " f\n").encode("ascii") if pen.ops else b""
            xrefs.append((code, out.tell()))
            out.write(b"%x %x\n" % (code, len(data)))
            out.write(data)
        table = out.tell()
        out.write(b"UniXRefs:%x\n" % len(xrefs))
        for code, offset in xrefs:
            out.write(b"%x %x\n" % (code, offset))
        scale = num(1.0 / units)
        text = ("<< /FontName /UniFont /FontMatrix [%s 0 0 %s 0 0] /FontBBox [0 %d %d %d] >>\n"
                % (scale, scale, -units // 8, units, units - units // 8)).encode("ascii")
        if len(text) > DICT_BYTES:
            sys.exit("font dictionary text longer than %d bytes" % DICT_BYTES)
        out.write(text.ljust(DICT_BYTES, b" "))
        if table > 0xFFFFFFFF:
            sys.exit("file too large for an 8-digit table offset")
        out.write(b"%8x" % table)
    os.replace(tmp, args.output)
    print("%s: %d glyphs" % (args.output, len(xrefs)))


if __name__ == "__main__":
    main()
