#!/usr/bin/python3
"""Compares the annotations of page 1 before and after an edit, as qpdf reads them.

usage: annotedit_judge.py BEFORE.json AFTER.json INDEX CHANGES
       annotedit_judge.py BEFORE.json AFTER.json same
       annotedit_judge.py BEFORE.json AFTER.json added CHANGES

BEFORE and AFTER are the output of qpdf --json. INDEX is the position (from 0) in page 1's Annots of
the edited annotation, CHANGES a JSON object of the entries it must now hold (null: absent; numbers
compared within 0.01, arrays of numbers too). Every other entry of it and every other annotation
must be as before; references are compared by what they name (Popup, Parent, P), not by number.
"same": both files hold the same annotations with the same entries, in any order. "added": AFTER
holds BEFORE's annotations unchanged and one more at the end whose entries include CHANGES.
Prints "ok", or one line per difference.
"""
import json
import sys


def load(path):
    with open(path) as f:
        data = json.load(f)
    objects = data["qpdf"][1]

    def value(ref):
        if isinstance(ref, str) and ref.endswith(" R"):
            return objects.get("obj:" + ref, {}).get("value")
        return ref

    page = data["pages"][0]["object"]

    def canonical(v, depth=0):
        v = value(v)
        if depth > 8:
            return "..."
        if isinstance(v, dict) and v.get("/Type") == "/Page":
            return "page"  # a destination's page: what the save writes into pages is not judged here
        if isinstance(v, dict):
            out = {}
            for k, x in v.items():
                if k == "/P":
                    out[k] = "page" if x == page else x
                elif k in ("/Popup", "/Parent"):
                    # What the reference names, without following it back.
                    out[k] = (value(x) or {}).get("/Subtype", "missing")
                else:
                    out[k] = canonical(x, depth + 1)
            return out
        if isinstance(v, list):
            return [canonical(x, depth + 1) for x in v]
        return v

    return [canonical(a) for a in value(value(page).get("/Annots")) or []]


def close(a, b):
    if isinstance(a, (int, float)) and isinstance(b, (int, float)) and not isinstance(a, bool):
        return abs(a - b) <= 0.01
    if isinstance(a, list) and isinstance(b, list):
        return len(a) == len(b) and all(close(x, y) for x, y in zip(a, b))
    return a == b


def main(argv):
    before, after = load(argv[1]), load(argv[2])
    problems = []
    if argv[3] == "same":
        key = lambda a: json.dumps(a, sort_keys=True)  # noqa: E731
        if sorted(map(key, before)) != sorted(map(key, after)):
            problems.append("annotations differ:\n%s\n%s" % (sorted(map(key, before)), sorted(map(key, after))))
    elif argv[3] == "added":
        changes = json.loads(argv[4])
        if len(after) != len(before) + 1 or after[:-1] != before:
            problems.append("not one annotation added at the end: %s -> %s" % (before, after))
        else:
            for k, want in changes.items():
                got = after[-1].get(k)
                if (want is None and k in after[-1]) or (want is not None and not close(got, want)):
                    problems.append("%s is %s, not %s" % (k, got, want))
    else:
        index = int(argv[3])
        changes = json.loads(argv[4])
        if len(before) != len(after):
            problems.append("%d annotations before, %d after" % (len(before), len(after)))
        for i, (a, b) in enumerate(zip(before, after)):
            if i != index:
                if a != b:
                    problems.append("annotation %d changed: %s -> %s" % (i, a, b))
                continue
            for k in sorted(set(a) | set(b)):
                if k in changes:
                    want = changes[k]
                    if want is None and k in b:
                        problems.append("%s should be gone: %s" % (k, b[k]))
                    elif want is not None and not close(b.get(k), want):
                        problems.append("%s is %s, not %s" % (k, b.get(k), want))
                elif a.get(k) != b.get(k):
                    problems.append("%s changed: %s -> %s" % (k, a.get(k), b.get(k)))
    print("\n".join(problems) if problems else "ok")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
