#!/usr/bin/python3
"""Prints the widgets of a PDF's interactive form as qpdf reads them, one line each, in the form the
form-field tests make of tvtool form-fields' blocks.

usage: formfields_qpdf.py JSON    (the output of qpdf --json FILE)

  FULLNAME<TAB>TYPE<TAB>FLAGS<TAB>VALUE<TAB>PAGE<TAB>LEFT BOTTOM RIGHT TOP<TAB>STATE

VALUE is the field's value: a string as "TEXT" (quotes, backslashes and control characters
escaped as tvtool escapes them), a name as /Name, an array as [ITEM ITEM], "-" for none; PAGE is
"-" for a widget no page shows; STATE the widget's AS ("-" without one). Lines are sorted.
"""
import json
import sys


def quoted(text):
    out = '"'
    for c in text:
        if c == '"':
            out += '\\"'
        elif c == "\\":
            out += "\\\\"
        elif c == "\n":
            out += "\\n"
        elif c == "\r":
            out += "\\r"
        elif c == "\t":
            out += "\\t"
        elif ord(c) < 32:
            out += "\\x%02X" % ord(c)
        else:
            out += c
    return out + '"'


def value_text(v):
    if v is None:
        return "-"
    if isinstance(v, bool):
        return "true" if v else "false"
    if isinstance(v, (int, float)):
        return str(v)
    if isinstance(v, list):
        return "[" + " ".join(value_text(x) for x in v) + "]"
    if isinstance(v, str):
        if v.startswith("u:"):
            return quoted(v[2:])
        if v.startswith("b:"):
            return quoted(bytes.fromhex(v[2:]).decode("latin-1"))
        if v.startswith("/"):
            return v
    return "-"


def main(argv):
    with open(argv[1]) as f:
        data = json.load(f)
    objects = data["qpdf"][1]

    def value(ref):
        if isinstance(ref, str) and ref.endswith(" R"):
            return objects.get("obj:" + ref, {}).get("value")
        return ref

    lines = []
    for field in data.get("acroform", {}).get("fields", []):
        annot = field["annotation"]
        widget = value(annot["object"]) or {}
        rect = [float(value(x)) for x in (value(widget.get("/Rect")) or [])]
        if len(rect) == 4:
            box = "%g %g %g %g" % (min(rect[0], rect[2]), min(rect[1], rect[3]), max(rect[0], rect[2]),
                                   max(rect[1], rect[3]))
        else:
            box = "none"
        v = field["value"]
        if isinstance(v, str) and v.startswith("u:") and "\x00" in v:
            v = "(unreadable)"  # a NUL inside: no 16-bit C text holds it
        elif isinstance(v, list):
            v = [value(x) for x in v]
        lines.append("\t".join([
            field["fullname"], (field["fieldtype"] or "/-")[1:], str(field["fieldflags"]),
            v if v == "(unreadable)" else value_text(v), str(field["pageposfrom1"] or "-"), box,
            annot["appearancestate"] or "-"]))
    for line in sorted(lines):
        print(line)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
