#!/usr/bin/python3
"""Judges the annotations tvtool annotate writes, from outside readers' output.

usage: annotate_judge.py annots JSON          (JSON: the output of qpdf --json FILE)
       annotate_judge.py ink PICTURE L,B,R,T  (PICTURE: a 72-dpi picture of a page)
       annotate_judge.py colour PICTURE L,B,R,T R,G,B  (R,G,B: 0..255)

annots prints one line per annotation of page 1:
  "KIND rect=[L B R T] quads=[...]|none colour=[...]|none ap=yes|no", numbers as %g.
ink prints "inside N outside M": the pixels darker than 200 in any sample inside the rectangle (PDF
points, y up) and outside it.
colour prints "colour N": the pixels inside the rectangle within 60 of the colour in every sample.
"""
import json
import sys


def annots(path):
    with open(path) as f:
        data = json.load(f)
    objects = data["qpdf"][1]

    def value(ref):
        if isinstance(ref, str) and ref.endswith(" R"):
            return objects.get("obj:" + ref, {}).get("value")
        return ref

    def numbers(v):
        v = value(v)
        if not isinstance(v, list):
            return "none"
        return "[" + " ".join("%g" % float(value(x)) for x in v) + "]"

    page = data["pages"][0]
    for ref in value(value(page["object"]).get("/Annots")) or []:
        a = value(ref)
        if not isinstance(a, dict) or a.get("/Subtype") == "/Popup":
            continue
        ap = value(a.get("/AP"))
        n = ap.get("/N") if isinstance(ap, dict) else None
        # A stream object is listed with "stream" in place of "value".
        n = objects.get("obj:" + n, {}).get("stream") if isinstance(n, str) and n.endswith(" R") else None
        print("%s rect=%s quads=%s colour=%s ap=%s" % (a.get("/Subtype", "?")[1:], numbers(a.get("/Rect")),
                                                      numbers(a.get("/QuadPoints")), numbers(a.get("/C")),
                                                      "yes" if ap is not None and n is not None else "no"))


def ink(path, rect):
    from PIL import Image

    p = Image.open(path).convert("RGB")
    left, bottom, right, top = (float(v) for v in rect.split(","))
    inside = outside = 0
    for y in range(p.height):
        for x in range(p.width):
            if min(p.getpixel((x, y))) >= 200:
                continue
            # pixel (x, y) covers x..x+1 and, y up, height-y-1..height-y
            if left <= x and x + 1 <= right and bottom <= p.height - y - 1 and p.height - y <= top:
                inside += 1
            else:
                outside += 1
    print("inside %d outside %d" % (inside, outside))


def colour(path, rect, rgb):
    from PIL import Image

    p = Image.open(path).convert("RGB")
    left, bottom, right, top = (float(v) for v in rect.split(","))
    want = [int(v) for v in rgb.split(",")]
    n = 0
    for y in range(p.height):
        for x in range(p.width):
            if left <= x and x + 1 <= right and bottom <= p.height - y - 1 and p.height - y <= top:
                if all(abs(a - b) < 60 for a, b in zip(p.getpixel((x, y)), want)):
                    n += 1
    print("colour %d" % n)


if __name__ == "__main__":
    if len(sys.argv) == 3 and sys.argv[1] == "annots":
        annots(sys.argv[2])
    elif len(sys.argv) == 4 and sys.argv[1] == "ink":
        ink(sys.argv[2], sys.argv[3])
    elif len(sys.argv) == 5 and sys.argv[1] == "colour":
        colour(sys.argv[2], sys.argv[3], sys.argv[4])
    else:
        sys.exit(__doc__)
