#!/usr/bin/python3
"""Prints the outline of a PDF as qpdf reads it, and whether its links agree.

usage: outline_qpdf.py JSON    (the output of qpdf --json FILE)

One line per outline item in reading order: "LEVEL<tab>TITLE<tab>PAGE", PAGE the 1-based page
qpdf finds for its destination or "?" when qpdf finds none (qpdf does not follow every kind of
named destination). Then one last line: "links agree", or "BAD: ..." naming the first item whose
Parent, Prev, Last or Count disagrees with the tree that First and Next make (Count: the number of
descendants, either sign, on an item with children; the number of all items on the root).
"""
import json
import sys


def main(argv):
    with open(argv[1]) as f:
        data = json.load(f)
    objects = data["qpdf"][1]

    def value(ref):
        if isinstance(ref, str) and ref.endswith(" R"):
            return objects.get("obj:" + ref, {}).get("value")
        return ref

    def outline(items, depth):
        for item in items:
            page = item.get("destpageposfrom1")
            print("%d\t%s\t%s" % (depth, item.get("title"), "?" if page is None else page))
            outline(item.get("kids", []), depth + 1)

    outline(data.get("outlines", []), 0)

    trailer = objects.get("trailer", {}).get("value", {})
    catalog = value(trailer.get("/Root")) or {}
    root_ref = catalog.get("/Outlines")
    seen = set()

    def check(parent_ref, top):
        """The number of descendants of parent_ref; raises ValueError on a disagreement."""
        parent = value(parent_ref) or {}
        count = 0
        prev = None
        ref = parent.get("/First")
        while ref:
            if ref in seen:
                raise ValueError("loop at " + ref)
            seen.add(ref)
            item = value(ref) or {}
            if item.get("/Parent") != parent_ref:
                raise ValueError("Parent of " + ref)
            if item.get("/Prev") != prev:
                raise ValueError("Prev of " + ref)
            below = check(ref, False)
            if below and abs(item.get("/Count", 0)) != below:
                raise ValueError("Count of %s: %s, not %d" % (ref, item.get("/Count"), below))
            count += below + 1
            prev = ref
            ref = item.get("/Next")
        if parent.get("/Last") != prev:
            raise ValueError("Last of " + str(parent_ref))
        if top and parent.get("/Count", 0) != count:
            raise ValueError("root Count %s, not %d" % (parent.get("/Count"), count))
        return count

    if root_ref:
        try:
            check(root_ref, True)
        except ValueError as e:
            print("BAD: " + str(e))
            return 0
    print("links agree")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
