#!/usr/bin/python3
"""Prints the annotations of a PDF as qpdf reads them, in the form of tvtool annots' lines.

usage: annots_qpdf.py JSON    (the output of qpdf --json FILE)

One line per entry of each page's Annots: "page P: KIND [LEFT BOTTOM RIGHT TOP]" with the rectangle
normalised ("[none]" without one), and for a link " -> TARGET": "page N" for a destination (explicit,
named in the catalog's Dests or the Dests name tree), "uri ADDRESS", or "other".
"""
import json
import sys

DEPTH = 32  # levels of name-tree Kids and named-destination hops followed


def main(argv):
    with open(argv[1]) as f:
        data = json.load(f)
    objects = data["qpdf"][1]
    page_of = {p["object"]: p["pageposfrom1"] for p in data["pages"]}

    def value(ref):
        if isinstance(ref, str) and ref.endswith(" R"):
            return objects.get("obj:" + ref, {}).get("value")
        return ref

    def text(v):
        return v[2:] if isinstance(v, str) and v[:2] in ("u:", "b:") else v

    root = value(data["qpdf"][1].get("trailer", {}).get("value", {}).get("/Root")) or {}

    def name_tree(node, key, depth):
        node = value(node) or {}
        if depth > DEPTH:
            return None
        names = value(node.get("/Names")) or []
        for i in range(0, len(names) - 1, 2):
            if names[i] == key:
                return names[i + 1]
        for kid in value(node.get("/Kids")) or []:
            found = name_tree(kid, key, depth + 1)
            if found is not None:
                return found
        return None

    def dest_page(dest, depth=0):
        dest = value(dest)
        if depth > DEPTH or dest is None:
            return None
        if isinstance(dest, list):
            return page_of.get(dest[0]) if dest else None
        if isinstance(dest, dict):
            return dest_page(dest.get("/D"), depth + 1)
        if isinstance(dest, str) and dest.startswith("/"):
            return dest_page((value(root.get("/Dests")) or {}).get(dest), depth + 1)
        if isinstance(dest, str):
            tree = (value(root.get("/Names")) or {}).get("/Dests")
            return dest_page(name_tree(tree, dest, 0), depth + 1) if tree else None
        return None

    def target(annot):
        action = value(annot.get("/A"))
        if isinstance(action, dict):
            if action.get("/S") == "/URI":
                return "uri " + text(value(action.get("/URI")))
            if action.get("/S") != "/GoTo":
                return "other"
            page = dest_page(action.get("/D"))
        else:
            page = dest_page(annot.get("/Dest"))
        return "page %d" % page if page else "unresolved"

    for page in data["pages"]:
        annots = value(value(page["object"]).get("/Annots"))
        for ref in annots if isinstance(annots, list) else []:
            annot = value(ref)
            if not isinstance(annot, dict):
                print("page %d: entry is not a dictionary" % page["pageposfrom1"])
                continue
            rect = value(annot.get("/Rect"))
            if isinstance(rect, list) and len(rect) == 4:
                l, r = sorted([rect[0], rect[2]])
                b, t = sorted([rect[1], rect[3]])
                box = "[%r %r %r %r]" % (l, b, r, t)
            else:
                box = "[none]"
            kind = annot.get("/Subtype", "/-")[1:]
            line = "page %d: %s %s" % (page["pageposfrom1"], kind, box)
            if kind == "Link":
                line += " -> " + target(annot)
            print(line)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
