#!/usr/bin/python3
"""Dumps what fontTools reads from the CFF program of a font, for the agreement test.

Run: cffdump.py FONT OUT [FACE] [STEP]
FONT is an OpenType (CFF-outlined) font or collection, FACE the face of a collection (default 0),
STEP takes every STEP-th glyph (default 1: all; the charset, FDSelect and counts are always whole).

OUT, one record a line:
  font GLYPHS CID FDCOUNT GSUBRS
  private FD SUBRS DEFAULTWIDTHX NOMINALWIDTHX          (FD -1: the top Private DICT)
  fdruns N G1 FD1 ... GN FDN      (CID-keyed: the glyph where each run of one FD starts)
  cidruns N G1 CID1 ... GN CIDN   (CID-keyed: the glyph where each run of consecutive CIDs starts)
  glyph INDEX KEY FD LENGTH HASH ADVANCE N X1 Y1 ... XN YN
KEY is the glyph name, or the CID of a CID-keyed program; HASH the 32-bit FNV-1a of the
charstring's bytes; the points are the end points of the outline's move, line and curve segments
in order, in absolute glyph units. Flex sequences are drawn as one line to their end point.
"""
import sys

from fontTools.misc import psCharStrings
from fontTools.ttLib import TTFont


def fnv1a(data):
    h = 0x811C9DC5
    for b in data:
        h = ((h ^ b) * 0x01000193) & 0xFFFFFFFF
    return h


class EndPointPen:
    def __init__(self):
        self.points = []

    def moveTo(self, p):
        self.points.append(p)

    def lineTo(self, p):
        self.points.append(p)

    def curveTo(self, *ps):
        self.points.append(ps[-1])

    def qCurveTo(self, *ps):
        self.points.append(ps[-1])

    def closePath(self):
        pass

    def endPath(self):
        pass


class Extractor(psCharStrings.T2OutlineExtractor):
    """Flex sequences become one line to the end point of their second curve."""

    def _flexAsLine(self, name, index):
        start = self.currentPoint
        curves = []
        saved = self.rCurveTo
        self.rCurveTo = lambda *pts: curves.append(pts)
        try:
            getattr(psCharStrings.T2OutlineExtractor, name)(self, index)
        finally:
            self.rCurveTo = saved
        dx = sum(p[0] for c in curves for p in c)
        dy = sum(p[1] for c in curves for p in c)
        self.rLineTo((dx, dy))

    def op_flex(self, index):
        self._flexAsLine("op_flex", index)

    def op_flex1(self, index):
        self._flexAsLine("op_flex1", index)

    def op_hflex(self, index):
        self._flexAsLine("op_hflex", index)

    def op_hflex1(self, index):
        self._flexAsLine("op_hflex1", index)


def num(v):
    return str(int(v)) if float(v).is_integer() else repr(float(v))


def main():
    path, out = sys.argv[1], sys.argv[2]
    face = int(sys.argv[3]) if len(sys.argv) > 3 else 0
    step = int(sys.argv[4]) if len(sys.argv) > 4 else 1
    font = TTFont(path, fontNumber=face, lazy=True)
    cff = font["CFF "].cff
    top = cff.topDictIndex[0]
    cs = top.CharStrings
    order = top.charset
    cid = hasattr(top, "ROS")
    fds = top.FDArray if cid else None
    lines = []
    gsubrs = cff.GlobalSubrs
    lines.append("font %d %d %d %d" % (len(order), int(cid), len(fds) if cid else 0, len(gsubrs)))
    privates = [(-1, top.Private)] if not cid else [(i, fd.Private) for i, fd in enumerate(fds)]
    for i, priv in privates:
        subrs = getattr(priv, "Subrs", None)
        lines.append("private %d %d %s %s" % (i, len(subrs) if subrs is not None else 0,
                                              num(getattr(priv, "defaultWidthX", 0)),
                                              num(getattr(priv, "nominalWidthX", 0))))
    if cid:
        fdRuns, cidRuns = [], []
        select = top.FDSelect
        for index, name in enumerate(order):
            fd = select[index]
            if not fdRuns or fdRuns[-1][1] != fd:
                fdRuns.append((index, fd))
            value = int(name[3:]) if name.startswith("cid") else 0
            if not cidRuns or cidRuns[-1][1] + (index - cidRuns[-1][0]) != value:
                cidRuns.append((index, value))
        for tag, runs in (("fdruns", fdRuns), ("cidruns", cidRuns)):
            lines.append("%s %d %s" % (tag, len(runs), " ".join("%d %d" % r for r in runs)))
    for index, name in enumerate(order):
        charString, fdIndex = cs.getItemAndSelector(name)
        fdIndex = fdIndex if cid and fdIndex is not None else -1
        if index % step != 0:
            continue
        data = charString.bytecode if charString.bytecode is not None else charString.compile() or charString.bytecode
        priv = charString.private
        subrs = getattr(priv, "Subrs", [])
        pen = EndPointPen()
        ex = Extractor(pen, subrs, gsubrs, getattr(priv, "nominalWidthX", 0),
                       getattr(priv, "defaultWidthX", 0), priv)
        ex.execute(charString)
        key = name
        if cid:  # CID-keyed glyphs are named cidNNNNN, and glyph 0 .notdef: CID 0
            key = str(int(name[3:])) if name.startswith("cid") else "0"
        pts = " ".join("%s %s" % (num(x), num(y)) for x, y in pen.points)
        lines.append("glyph %d %s %d %d %d %s %d %s" % (index, key, fdIndex, len(data), fnv1a(data),
                                                        num(ex.width), len(pen.points), pts))
    with open(out, "w") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
