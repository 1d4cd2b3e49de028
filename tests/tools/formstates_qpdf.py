#!/usr/bin/python3
"""Prints the appearance states of each check box and radio button as qpdf's JSON shows them.

usage: formstates_qpdf.py QPDF.json   (qpdf --json --json-key=qpdf)

One line a widget with a state dictionary, sorted: "NAME\tN=KEY,KEY\tD=KEY,KEY\tAS=STATE", NAME
the widget's T or its parent's.
"""
import json
import sys


def main(path):
    with open(path, encoding="utf-8") as f:
        objects = json.load(f)["qpdf"][1]

    def value(ref):
        entry = objects.get("obj:" + ref) if isinstance(ref, str) else None
        return entry.get("value") if entry else ref

    def name(text):
        return text[2:] if isinstance(text, str) and text.startswith("u:") else str(text)

    lines = []
    for entry in objects.values():
        widget = entry.get("value")
        if not isinstance(widget, dict) or widget.get("/Subtype") != "/Widget":
            continue
        ap = value(widget.get("/AP"))
        normal = value(ap.get("/N")) if isinstance(ap, dict) else None
        if not isinstance(normal, dict):
            continue
        down = value(ap.get("/D")) or {}
        title = widget.get("/T")
        if title is None:
            parent = value(widget.get("/Parent"))
            title = parent.get("/T") if isinstance(parent, dict) else None
        lines.append("%s\tN=%s\tD=%s\tAS=%s" % (name(title), ",".join(sorted(k[1:] for k in normal)),
                                              ",".join(sorted(k[1:] for k in down)),
                                              str(widget.get("/AS", "-")).lstrip("/")))
    for line in sorted(lines):
        print(line)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
