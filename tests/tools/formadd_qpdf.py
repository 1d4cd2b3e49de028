#!/usr/bin/python3
"""Prints what the form-creation tests judge of a PDF, from qpdf's JSON.

usage: formadd_qpdf.py dr JSON        the form's default resources, one line an entry:
                                      KIND/NAME<TAB>VALUE (VALUE the entry with references resolved
                                      one level down, as JSON with sorted keys; the engine's private
                                      /DVUID left out, which every save of ours marks objects with)
       formadd_qpdf.py widgets JSON   one line a widget, sorted:
                                      FULLNAME<TAB>WIDGET<TAB>AS<TAB>STATE=STREAM,... (the normal
                                      appearance's states and the objects of their streams, "-"
                                      without AP)
       formadd_qpdf.py parents JSON   the number of widgets whose /Parent is not a dictionary
                                      object of the file (a reference to object 0 or to nothing)
"""
import json
import sys


def main(argv):
    mode, path = argv[1], argv[2]
    with open(path) as f:
        data = json.load(f)
    objects = data["qpdf"][1]

    def value(ref):
        if isinstance(ref, str) and ref.endswith(" R"):
            return objects.get("obj:" + ref, {}).get("value")
        return ref

    def plain(v):
        if isinstance(v, dict):
            return {k: plain(x) for k, x in v.items() if k != "/DVUID"}
        if isinstance(v, list):
            return [plain(x) for x in v]
        return v

    root = value(objects["trailer"]["value"]["/Root"])
    form = value(root.get("/AcroForm")) or {}
    if mode == "dr":
        dr = value(form.get("/DR")) or {}
        for kind, entries in sorted(dr.items()):
            entries = value(entries)
            if not isinstance(entries, dict):
                print("%s\t%s" % (kind, json.dumps(plain(entries), sort_keys=True)))
                continue
            for name, entry in sorted(entries.items()):
                print("%s%s\t%s" % (kind, name, json.dumps(plain(value(entry)), sort_keys=True)))
        return 0
    if mode == "widgets":
        lines = []
        for field in data.get("acroform", {}).get("fields", []):
            ref = field["annotation"]["object"]
            widget = value(ref) or {}
            raw = (value(widget.get("/AP")) or {}).get("/N")
            normal = value(raw)
            if isinstance(normal, dict):
                states = ",".join("%s=%s" % (k, v) for k, v in sorted(normal.items()))
            elif raw is not None:
                states = "N=" + str(raw)  # a stream
            else:
                states = "-"
            lines.append("\t".join([field["fullname"], ref, field["annotation"]["appearancestate"] or "-", states]))
        for line in sorted(lines):
            print(line)
        return 0
    if mode == "parents":
        bad = 0
        for key, obj in objects.items():
            v = obj.get("value") if isinstance(obj, dict) else None
            if isinstance(v, dict) and "/Parent" in v and v.get("/Subtype") == "/Widget":
                parent = v["/Parent"]
                if not (isinstance(parent, str) and isinstance(value(parent), dict)):
                    bad += 1
        print(bad)
        return 0
    print("unknown mode " + mode, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
