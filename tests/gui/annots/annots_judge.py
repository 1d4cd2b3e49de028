#!/usr/bin/python3
"""Prints what the first page's annotations are, from qpdf's JSON, and what pdftoppm drew of them.

usage: annots_judge.py JSON PPM
PPM is the first page rendered at 72 dpi (one pixel a point). One line an annotation of the page's
/Annots (pop-ups left out), in their order:
  SUBTYPE C=[r, g, b] IC=[r, g, b] W=width Name=/N CA=a H=height ink=N blue=N green=N red=N
  DA=text Contents=text
(an entry the annotation has not is "-"; colours with three decimals; ink counts the pixels inside
its /Rect that are not white, blue, green and red those of nearly pure blue, green and red; the
texts as qpdf gives them, last on the line), then
  outside blue=N green=N
for the pixels of those colours outside every rectangle.
"""
import json
import sys


def main(argv):
    with open(argv[1]) as f:
        objects = json.load(f)["qpdf"][1]
    raw = open(argv[2], "rb").read()
    # P6, width, height, maxval, then the samples.
    parts = raw.split(b"\n", 3)
    width, height = map(int, parts[1].split())
    pixels = parts[3]

    def value(ref):
        return objects.get("obj:" + ref, {}).get("value") if isinstance(ref, str) else ref

    page = next(v["value"] for v in objects.values()
                if isinstance(v, dict) and isinstance(v.get("value"), dict) and v["value"].get("/Type") == "/Page")
    annots = value(page.get("/Annots")) or []

    def colour(c):
        c = value(c)
        if not isinstance(c, list):
            return "-"
        return "[" + ", ".join("%.3f" % float(x) for x in c) + "]"

    def kind(x, y):
        at = 3 * (width * y + x)
        r, g, b = pixels[at], pixels[at + 1], pixels[at + 2]
        return ((r < 245 or g < 245 or b < 245), (r < 80 and g < 80 and b > 180), (r < 80 and g > 150 and b < 80),
                (r > 180 and g < 80 and b < 80))

    inside = set()
    for ref in annots:
        a = value(ref)
        if not isinstance(a, dict) or a.get("/Subtype") == "/Popup":
            continue
        left, bottom, right, top = (float(v) for v in value(a.get("/Rect")))
        left, right = min(left, right), max(left, right)
        bottom, top = min(bottom, top), max(bottom, top)
        ink = blue = green = red = 0
        for y in range(max(0, int(height - top)), min(height, int(height - bottom) + 1)):
            for x in range(max(0, int(left)), min(width, int(right) + 1)):
                inside.add((x, y))
                i, bl, gr, rd = kind(x, y)
                ink += i
                blue += bl
                green += gr
                red += rd
        bs = value(a.get("/BS"))
        w = value(bs.get("/W")) if isinstance(bs, dict) else None
        print("%s C=%s IC=%s W=%s Name=%s CA=%s H=%.1f ink=%d blue=%d green=%d red=%d DA=%s Contents=%s" % (
            a.get("/Subtype", "-")[1:], colour(a.get("/C")), colour(a.get("/IC")),
            "-" if w is None else "%g" % float(w), a.get("/Name", "-"),
            "-" if "/CA" not in a else "%g" % float(value(a["/CA"])), top - bottom, ink, blue, green, red,
            a.get("/DA", "-"), a.get("/Contents", "-")))
    blue = green = 0
    for y in range(height):
        for x in range(width):
            if (x, y) in inside:
                continue
            _, bl, gr, _ = kind(x, y)
            blue += bl
            green += gr
    print("outside blue=%d green=%d" % (blue, green))


if __name__ == "__main__":
    main(sys.argv)
