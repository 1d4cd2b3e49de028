#!/usr/bin/python3
"""Prints what a reader follows in a PDF, from qpdf's JSON of it, without object numbers.

usage: pdf_links_outline.py JSON    (the output of qpdf --json FILE)

One line per link annotation ("page N: link RECT -> TARGET", the target a URI, or the page and
view a destination names) and one per outline entry ("outline DEPTH TITLE -> page N"), so that two
files that link and bookmark the same places print the same.
"""
import json
import sys


def main(argv):
    with open(argv[1]) as f:
        data = json.load(f)
    objects = data["qpdf"][1]
    page_of = {p["object"]: p["pageposfrom1"] for p in data["pages"]}

    def value(ref):
        if isinstance(ref, str) and ref.endswith(" R"):
            return objects.get("obj:" + ref, {}).get("value")
        return ref

    def target(annot):
        action = value(annot.get("/A")) or {}
        if action.get("/S") == "/URI":
            return str(action.get("/URI"))
        dest = value(annot.get("/Dest")) or value(action.get("/D"))
        if isinstance(dest, list) and dest:
            return "page %s %s" % (page_of.get(dest[0], "?"), " ".join(str(x) for x in dest[1:]))
        return "named %r" % (dest,)

    for page in data["pages"]:
        annots = value(value(page["object"]).get("/Annots")) or []
        for ref in annots:
            annot = value(ref) or {}
            if annot.get("/Subtype") == "/Link":
                rect = " ".join("%g" % x for x in annot.get("/Rect", []))
                print("page %d: link [%s] -> %s" % (page["pageposfrom1"], rect, target(annot)))

    def outline(items, depth):
        for item in items:
            print("outline %d %s -> page %s" % (depth, item.get("title"), item.get("destpageposfrom1")))
            outline(item.get("kids", []), depth + 1)

    outline(data.get("outlines", []), 0)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
