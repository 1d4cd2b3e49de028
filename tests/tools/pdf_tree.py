#!/usr/bin/env python3
"""Prints a PDF's object tree from its trailer as one canonical text, references resolved and
streams decoded, so that two saves of one document compare by what they hold rather than by how
their objects are numbered.

    pdf_tree.py FILE [--skip KEY]...

KEY names a dictionary key (without the slash) left out wherever it occurs, such as the dates a
save stamps. A reference back into the path being printed (a page's Parent) prints as "<up>".
Needs qpdf 11 or later."""
import base64
import json
import subprocess
import sys


def main(argv):
    path = argv[1]
    skip = {"/" + argv[i + 1] for i in range(2, len(argv) - 1) if argv[i] == "--skip"}
    out = subprocess.run(["qpdf", "--json=2", "--json-stream-data=inline", "--decode-level=generalized", path],
                         check=True, capture_output=True).stdout
    objects = json.loads(out)["qpdf"][1]

    def value_of(ref):
        obj = objects.get("obj:" + ref)
        return obj.get("value", obj.get("stream")) if obj else None

    def walk(v, path):
        if isinstance(v, str) and v.endswith(" R") and v[:-2].replace(" ", "").isdigit():
            if v in path:
                return "<up>"
            return walk(value_of(v), path | {v})
        if isinstance(v, list):
            return [walk(x, path) for x in v]
        if isinstance(v, dict):
            if "dict" in v and ("data" in v or "datafile" in v):
                data = base64.b64decode(v.get("data", "")).decode("latin-1")
                return {"dict": walk(v["dict"], path), "data": data}
            return {k: walk(x, path) for k, x in sorted(v.items()) if k not in skip}
        return v

    trailer = {k: x for k, x in objects["trailer"]["value"].items() if k not in ("/ID", "/Size")}
    json.dump(walk(trailer, frozenset()), sys.stdout, indent=1, sort_keys=True)
    sys.stdout.write("\n")


if __name__ == "__main__":
    main(sys.argv)
