#!/usr/bin/python3
"""Judges what an attribute change left on a page, through mutool and qpdf.

usage: objattrs_judge.py paths FILE
  One line per path mutool trace draws on page 1: "KIND X0 Y0 X1 Y1 key=value ..." with KIND fill
  or stroke, the box of its points in device space rounded to whole points, and its colour,
  colour space, alpha (1 when mutool gives none), winding and line width in device units.
usage: objattrs_judge.py extgstates FILE
  One line per page: "page N opacity O objects M" for each opacity O below 1 that the page's
  ExtGState resources give (ca or CA), with the number M of distinct objects that give it.
"""
import json
import math
import re
import subprocess
import sys

ATTR = re.compile(r'([a-z]+)="([^"]*)"')
POINT = re.compile(r'x\d?="([-0-9.e]+)" y\d?="([-0-9.e]+)"')


def paths(path):
    trace = subprocess.run(["mutool", "trace", path, "1"], capture_output=True, text=True, timeout=120, check=True).stdout
    current = None
    for line in trace.splitlines():
        line = line.strip()
        start = re.match(r"<(fill|stroke)_path (.*)>$", line)
        if start:
            attrs = dict(ATTR.findall(start.group(2)))
            a, b, c, d, e, f = (float(v) for v in attrs.get("transform", "1 0 0 1 0 0").split())
            current = {"kind": start.group(1), "attrs": attrs, "m": (a, b, c, d, e, f), "points": []}
            continue
        if current is None:
            continue
        if line.startswith("</"):
            a, b, c, d, e, f = current["m"]
            xs = [a * x + c * y + e for x, y in current["points"]]
            ys = [b * x + d * y + f for x, y in current["points"]]
            attrs = current["attrs"]
            words = [current["kind"]] + [str(round(v)) for v in (min(xs), min(ys), max(xs), max(ys))]
            words.append("color=" + attrs.get("color", "").replace(" ", ","))
            words.append("colorspace=" + attrs.get("colorspace", ""))
            words.append("alpha=" + attrs.get("alpha", "1"))
            if current["kind"] == "fill":
                words.append("winding=" + attrs.get("winding", ""))
            else:
                width = float(attrs.get("linewidth", "1")) * math.sqrt(abs(a * d - b * c))
                words.append("width=%g" % round(width, 3))
            print(" ".join(words))
            current = None
            continue
        for x, y in POINT.findall(line):
            current["points"].append((float(x), float(y)))


def extgstates(path):
    out = subprocess.run(["qpdf", "--json", "--json-key=qpdf", "--json-key=pages", path], capture_output=True,
                         text=True, timeout=120, check=True).stdout
    doc = json.loads(out)
    objects = doc["qpdf"][1]

    def value(v):
        while isinstance(v, str) and v.endswith(" R"):
            v = objects.get("obj:" + v, {}).get("value")
        return v

    for n, page in enumerate(doc["pages"], 1):
        resources = value(value(objects["obj:" + page["object"]]["value"]).get("/Resources", {})) or {}
        states = value(resources.get("/ExtGState", {})) or {}
        found = {}
        for ref in states.values():
            state = value(ref) or {}
            for key in ("/ca", "/CA"):
                if key in state and state[key] < 1:
                    found.setdefault(state[key], set()).add(ref)
        for opacity, refs in sorted(found.items()):
            print("page %d opacity %g objects %d" % (n, opacity, len(refs)))


if __name__ == "__main__":
    {"paths": paths, "extgstates": extgstates}[sys.argv[1]](sys.argv[2])
