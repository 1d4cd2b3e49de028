#!/usr/bin/python3
"""Prints the article beads of qpdf --json output, one "THREAD BEAD LEFT,BOTTOM,RIGHT,TOP" line each
(thread and bead from 1, beads in reading order from each thread's first).

usage: qpdf_beads.py JSON
"""
import json, sys
objs = json.load(open(sys.argv[1]))["qpdf"][1]
def val(ref):
    o = objs.get("obj:" + ref) if isinstance(ref, str) and ref.endswith(" R") else None
    return o["value"] if o and "value" in o else ref
root = next(v["value"] for k, v in objs.items() if k.startswith("obj:") and isinstance(v.get("value"), dict) and v["value"].get("/Type") == "/Catalog")
for t, thread in enumerate(val(root.get("/Threads", [])) or []):
    first = val(thread)["/F"]
    bead, k = first, 1
    while True:
        b = val(bead)
        r = [float(x) for x in val(b["/R"])]
        print("%d %d %s" % (t + 1, k, ",".join("%g" % x for x in r)))
        bead, k = b["/N"], k + 1
        if bead == first or k > 1000:
            break
