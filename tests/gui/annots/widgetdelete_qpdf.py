#!/usr/bin/python3
"""Prints, from qpdf's JSON of a PDF, the form's widgets and every broken listing of them.

usage: widgetdelete_qpdf.py JSON
Lines, sorted:
  widget FULLNAME AS=STATE V=VALUE   each widget the form's Fields tree reaches (V: its field's)
  group NAME V=VALUE ON=N            each radio group (Ff radio bit): how many of its kids are on
  dangling WHERE REF                 an /Annots, /Fields or /Kids entry naming no object
  orphan REF                         a widget in a page's /Annots that the Fields tree does not reach
  unlisted REF                       a widget of the Fields tree in no page's /Annots
"""
import json
import sys


def main(argv):
    with open(argv[1]) as f:
        objects = json.load(f)["qpdf"][1]

    def get(ref):
        entry = objects.get("obj:" + ref) if isinstance(ref, str) else None
        return entry.get("value") if isinstance(entry, dict) else None

    def text(v):
        if isinstance(v, str) and v[:2] in ("u:", "b:"):
            return v[2:]
        return str(v)

    lines = []
    trailer = objects.get("trailer", {}).get("value", {})
    catalog = get(trailer.get("/Root")) or {}
    form = catalog.get("/AcroForm")
    form = get(form) if isinstance(form, str) else (form or {})
    reached = set()

    def walk(refs, where, prefix, inherited_v, depth):
        for ref in refs if isinstance(refs, list) else []:
            node = get(ref)
            if not isinstance(node, dict):
                lines.append("dangling %s %s" % (where, ref))
                continue
            if depth > 32:
                continue
            name = prefix
            if "/T" in node:
                name = (prefix + "." if prefix else "") + text(node["/T"])
            v = node.get("/V", inherited_v)
            kids = node.get("/Kids")
            if isinstance(kids, list):
                if int(node.get("/Ff", 0)) & 32768:
                    on = sum(1 for k in kids if isinstance(get(k), dict) and get(k).get("/AS", "/Off") != "/Off")
                    lines.append("group %s V=%s ON=%d" % (name, v, on))
                walk(kids, "Kids", name, v, depth + 1)
            if node.get("/Subtype") == "/Widget":
                reached.add(ref)
                lines.append("widget %s AS=%s V=%s" % (name, node.get("/AS"), text(v)))

    walk(form.get("/Fields", []), "Fields", "", None, 0)
    annotated = set()
    for key, entry in objects.items():
        value = entry.get("value") if isinstance(entry, dict) else None
        if not isinstance(value, dict) or value.get("/Type") != "/Page":
            continue
        for ref in value.get("/Annots", []) if isinstance(value.get("/Annots"), list) else []:
            annot = get(ref)
            if not isinstance(annot, dict):
                lines.append("dangling Annots %s" % ref)
            elif annot.get("/Subtype") == "/Widget":
                annotated.add(ref)
                if ref not in reached:
                    lines.append("orphan %s" % ref)
    for ref in reached - annotated:
        lines.append("unlisted %s" % ref)
    for line in sorted(lines):
        print(line)


if __name__ == "__main__":
    sys.exit(main(sys.argv))
