# The /S names of structure elements with kids reachable from StructTreeRoot in qpdf's JSON (run
# with --json-key=qpdf), or the RoleMap's keys when there is one; sorted, one a line.
import json
import sys

d = json.load(open(sys.argv[1]))['qpdf'][1]


def get(v):
    while isinstance(v, str) and v.endswith(' R'):
        v = d.get('obj:' + v, {}).get('value')
    return v


cat = [v['value'] for v in d.values() if isinstance(v.get('value'), dict) and v['value'].get('/Type') == '/Catalog'][0]
root = get(cat['/StructTreeRoot'])
tags = set()
seen = set()
if '/RoleMap' in root:
    tags = set(k[1:] for k in get(root['/RoleMap']))
else:
    stack = [root.get('/K')]
    while stack:
        k = stack.pop()
        if isinstance(k, str) and k in seen:
            continue
        if isinstance(k, str):
            seen.add(k)
        k = get(k)
        if isinstance(k, list):
            stack.extend(k)
            continue
        if not isinstance(k, dict) or '/K' not in k:
            continue
        if '/S' in k and k is not root:
            tags.add(k['/S'][1:])
        stack.append(k['/K'])
for t in sorted(tags):
    print(t)
