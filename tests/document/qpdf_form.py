# The interactive form of a file as qpdf --json reports it, one fact a line:
#   fields: the top-level fields in order, each as T(number of widgets under it), with [its DA]
#           when it has one
#   dr: the default resources' font names with their BaseFont
#   da, q, needappearances: the form's entries (- when absent)
#   unlisted: widgets of the pages whose top-level field the form does not list
#   offpage: widgets of the listed fields that lie on no page
import json
import sys

j = json.load(open(sys.argv[1]))
objects = j['qpdf'][1]


def get(value):
    for _ in range(50):
        if isinstance(value, str) and value.endswith(' R') and 'obj:' + value in objects:
            value = objects['obj:' + value].get('value')
        else:
            break
    return value


def text(s):
    if not isinstance(s, str):
        return '-'
    if s.startswith('u:'):
        return s[2:]
    if s.startswith('b:'):
        return bytes.fromhex(s[2:]).decode('latin-1')
    return s


root = get(objects['trailer']['value'].get('/Root'))
form = get(root.get('/AcroForm')) if isinstance(root, dict) else None
if not isinstance(form, dict):
    print('form: none')
    sys.exit(0)

page_widgets = set()
for page in j.get('pages', []):
    annots = get(get(page['object']).get('/Annots', []))
    for a in annots if isinstance(annots, list) else []:
        d = get(a)
        if isinstance(d, dict) and d.get('/Subtype') == '/Widget':
            page_widgets.add(a)


def widgets(ref, seen):
    if ref in seen:
        return []
    seen.add(ref)
    d = get(ref)
    if not isinstance(d, dict):
        return []
    kids = get(d.get('/Kids'))
    if not isinstance(kids, list):
        return [ref] if d.get('/Subtype') == '/Widget' else []
    out = []
    for k in kids:
        out += widgets(k, seen)
    return out


fields = get(form.get('/Fields'))
fields = fields if isinstance(fields, list) else []
names, listed = [], set()
offpage = 0
for f in fields:
    d = get(f)
    under = widgets(f, set())
    listed.update(under)
    offpage += len([w for w in under if w not in page_widgets])
    name = '%s(%d)' % (text(d.get('/T')) if isinstance(d, dict) else '?', len(under))
    if isinstance(d, dict) and '/DA' in d:
        name += '[%s]' % text(d['/DA'])
    names.append(name)
print('fields:', ' '.join(names))
dr = get(form.get('/DR'))
fonts = get(dr.get('/Font')) if isinstance(dr, dict) else None
fonts = fonts if isinstance(fonts, dict) else {}
print('dr:', ' '.join('%s=%s' % (k[1:], str(get(v).get('/BaseFont', '?'))[1:] if isinstance(get(v), dict) else '?')
                      for k, v in sorted(fonts.items())))
print('da:', text(form.get('/DA')))
print('q:', form.get('/Q', '-'))
print('needappearances:', form.get('/NeedAppearances', '-'))
print('unlisted:', len(page_widgets - listed))
print('offpage:', offpage)
