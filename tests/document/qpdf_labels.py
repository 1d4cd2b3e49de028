# The label of every page computed from the ranges qpdf --json reports (its "pagelabels"), with
# the numbering rules of the PDF standard; one label a line (the page number where a file has no
# labels).
import json
import sys

j = json.load(open(sys.argv[1]))
n = len(j['pages'])
ranges = sorted((r['index'], r['label']) for r in j.get('pagelabels', []))


def roman(x):
    out = ''
    for v, s in ((1000, 'm'), (900, 'cm'), (500, 'd'), (400, 'cd'), (100, 'c'), (90, 'xc'), (50, 'l'),
                 (40, 'xl'), (10, 'x'), (9, 'ix'), (5, 'v'), (4, 'iv'), (1, 'i')):
        while x >= v:
            out += s
            x -= v
    return out


def text(s):
    return s[2:] if s.startswith('u:') else bytes.fromhex(s[2:]).decode('latin-1')


for i in range(n):
    if not ranges:
        print(i + 1)
        continue
    cur = [r for r in ranges if r[0] <= i]
    if not cur:
        print('')
        continue
    first, lab = cur[-1]
    num = lab.get('/St', 1) + i - first
    s = lab.get('/S', '')
    d = {'/D': str(num), '/R': roman(num).upper(), '/r': roman(num),
         '/A': chr(65 + (num - 1) % 26) * ((num - 1) // 26 + 1),
         '/a': chr(97 + (num - 1) % 26) * ((num - 1) // 26 + 1)}.get(s, '')
    print(text(lab['/P']) if '/P' in lab else '', d, sep='')
