#!/usr/bin/python3
"""Prints the action of every Link annotation of a PDF as qpdf reads it.

usage: qpdf_link_actions.py JSON    (the output of qpdf --json FILE)

One line per Link: "page P: S=KIND" followed by the entries that are there among D (the page from 1,
then the rest of the array), URI, F, End, Flags and the annotation's IID.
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

    def text(v):
        return v[2:] if isinstance(v, str) and v[:2] in ("u:", "b:") else v

    def number(v):
        return ("%g" % v) if isinstance(v, (int, float)) else str(v)

    for page in data["pages"]:
        annots = value(value(page["object"]).get("/Annots"))
        for ref in annots if isinstance(annots, list) else []:
            annot = value(ref)
            if not isinstance(annot, dict) or annot.get("/Subtype") != "/Link":
                continue
            action = value(annot.get("/A")) or {}
            line = "page %d: S=%s" % (page["pageposfrom1"], str(action.get("/S", "-"))[1:])
            dest = value(action.get("/D"))
            if isinstance(dest, list) and dest:
                line += " D=page%s %s" % (page_of.get(dest[0], "?"), " ".join(number(v) for v in dest[1:]))
            for key in ("/URI", "/F", "/End", "/Flags"):
                if key in action:
                    line += " %s=%s" % (key[1:], number(text(value(action[key]))))
            if "/IID" in annot:
                line += " IID=%s" % text(annot["/IID"])
            print(line)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
