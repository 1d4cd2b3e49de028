#!/usr/bin/python3
"""Prints the tab orders of fields and the names of images of a PDF as qpdf reads them.

usage: numbering_qpdf.py JSON    (the output of qpdf --json FILE)

One line per field dict (Type Field) with a CalloutName: "field NAME: TABORDER" ("-" without
TabOrder); one per image XObject with a DravikName: "image NAME scale S" ("-" without DravikScale).
Lines sorted.
"""
import json
import sys


def text(v):
    return v[2:] if isinstance(v, str) and v[:2] in ("u:", "b:") else v


def main(argv):
    with open(argv[1]) as f:
        data = json.load(f)
    lines = []
    for key, obj in data["qpdf"][1].items():
        if not key.startswith("obj:"):
            continue
        value = obj.get("value")
        if value is None and "stream" in obj:
            value = obj["stream"].get("dict")
        if not isinstance(value, dict):
            continue
        if value.get("/Type") == "/Field" and "/CalloutName" in value:
            lines.append("field %s: %s" % (text(value["/CalloutName"]), text(value.get("/TabOrder", "-"))))
        if value.get("/Subtype") == "/Image" and "/DravikName" in value:
            lines.append("image %s scale %s" % (value["/DravikName"].lstrip("/"), value.get("/DravikScale", "-")))
    print("\n".join(sorted(lines)))


if __name__ == "__main__":
    main(sys.argv)
