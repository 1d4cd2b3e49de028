# Every name of the catalog's Dests name tree and its value in qpdf's JSON (run with
# --json-key=qpdf), one "name value" a line in tree order.
import json
import sys

d = json.load(open(sys.argv[1]))['qpdf'][1]


def get(r):
    v = d.get('obj:' + r) if isinstance(r, str) and r.endswith(' R') else None
    return v['value'] if v else r


cat = None
for k, v in d.items():
    if isinstance(v.get('value'), dict) and v['value'].get('/Type') == '/Catalog':
        cat = v['value']
names = get(cat['/Names'])
out = []


def walk(n):
    n = get(n)
    for kid in n.get('/Kids', []):
        walk(kid)
    a = n.get('/Names', [])
    for i in range(0, len(a), 2):
        out.append((a[i][2:], get(a[i + 1])))


walk(names['/Dests'])
for k, v in out:
    print(k, v)
