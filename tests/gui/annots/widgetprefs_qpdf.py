#!/usr/bin/python3
"""Prints, from qpdf's JSON of a PDF, the entries of each widget that the properties sheet writes.

usage: widgetprefs_qpdf.py JSON
One line an entry, sorted: FULLNAME<TAB>KEY<TAB>VALUE, the value as JSON with sorted keys and
references resolved (an action's /Fields too). FULLNAME joins the /T of the widget and its parents
with "."; the keys are those of the widget, or of the field it belongs to when it has no /T.
"""
import json
import sys

KEYS = ("/T", "/DA", "/MK", "/A", "/Ff", "/F", "/Q", "/MaxLen", "/DV", "/Opt", "/BS", "/TU")


def main(argv):
    with open(argv[1]) as f:
        objects = json.load(f)["qpdf"][1]

    def deref(v, depth=0):
        if isinstance(v, str) and v.endswith(" R") and depth < 4:
            return deref(objects.get("obj:" + v, {}).get("value"), depth + 1)
        if isinstance(v, dict):
            return {k: deref(x, depth + 1) for k, x in v.items() if k not in ("/Parent", "/P", "/AP", "/Kids")}
        if isinstance(v, list):
            return [deref(x, depth + 1) for x in v]
        return v

    lines = []
    for key, entry in objects.items():
        value = entry.get("value") if isinstance(entry, dict) else None
        if not isinstance(value, dict) or value.get("/Subtype") != "/Widget":
            continue
        names, node, seen = [], value, 0
        while isinstance(node, dict) and seen < 32:
            if "/T" in node:
                names.insert(0, node["/T"][2:] if node["/T"].startswith("u:") else node["/T"])
            node = objects.get("obj:" + node["/Parent"], {}).get("value") if "/Parent" in node else None
            seen += 1
        name = ".".join(names) or key
        for k in KEYS:
            if k in value:
                lines.append("%s\t%s\t%s" % (name, k, json.dumps(deref(value[k]), sort_keys=True)))
    for line in sorted(lines):
        print(line)


if __name__ == "__main__":
    sys.exit(main(sys.argv))
