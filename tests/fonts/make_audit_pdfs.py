# Fixtures of the font audit's tests, made at test time: make_audit_pdfs.py OUT_FOLDER DEJAVU_TTF
#
# doc.pdf: DejaVu Sans embedded by reportlab ("Hello find") and Helvetica, not embedded.
# charset.pdf: the set "Hi fi", U+FB01, U+0416, U+2011, U+4E2D.
# grouped.pdf: two copies of DejaVu Sans under different subset tags, the first embedded (a fontTools
# subset), the second not, neither with a ToUnicode map; and DejaVuSerif, not embedded, whose
# ToUnicode map gives codes 41 and 61 one "a".
# symbol.pdf: Symbol is its only font.
import io, sys
from reportlab.pdfgen import canvas
from reportlab.pdfbase import pdfmetrics
from reportlab.pdfbase.ttfonts import TTFont
from fontTools import subset
from fontTools.ttLib import TTFont as FTFont

out, ttf = sys.argv[1], sys.argv[2]
pdfmetrics.registerFont(TTFont('DejaVuSans', ttf))
c = canvas.Canvas(out + '/doc.pdf')
c.setFont('DejaVuSans', 12); c.drawString(72, 700, 'Hello find')
c.setFont('Helvetica', 12); c.drawString(72, 680, 'Plain words')
c.showPage(); c.save()
c = canvas.Canvas(out + '/charset.pdf')
c.setFont('DejaVuSans', 12); c.drawString(72, 700, 'Hi fi \ufb01 \u0416 \u2011 \u4e2d')
c.showPage(); c.save()

def write_pdf(path, objects):
    data = b'%PDF-1.4\n'
    offsets = []
    for i, body in enumerate(objects):
        offsets.append(len(data))
        data += b'%d 0 obj\n' % (i + 1) + body + b'\nendobj\n'
    xref = len(data)
    data += b'xref\n0 %d\n0000000000 65535 f \n' % (len(objects) + 1)
    for o in offsets:
        data += b'%010d 00000 n \n' % o
    data += b'trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n' % (len(objects) + 1, xref)
    open(path, 'wb').write(data)

def stream(dict_text, body):
    return b'<< ' + dict_text + b' /Length %d >>\nstream\n' % len(body) + body + b'\nendstream'

def page_objects(content, fonts):
    names = b' '.join(b'/F%d %d 0 R' % (i + 1, n) for i, n in enumerate(fonts))
    return [b'<< /Type /Catalog /Pages 2 0 R >>',
            b'<< /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 400 400] >>',
            b'<< /Type /Page /Parent 2 0 R /Contents 4 0 R /Resources << /Font << ' + names + b' >> >> >>',
            stream(b'', content)]

font = FTFont(ttf)
options = subset.Options()
sub = subset.Subsetter(options)
sub.populate(text='HeloWrd')
sub.subset(font)
program = io.BytesIO()
font.save(program)
program = program.getvalue()

widths = b'[' + b' '.join([b'600'] * 95) + b']'
def truetype(name, descriptor, extra=b''):
    return (b'<< /Type /Font /Subtype /TrueType /BaseFont /' + name + b' /FirstChar 32 /LastChar 126 /Widths ' +
            widths + b' /Encoding /WinAnsiEncoding /FontDescriptor %d 0 R' % descriptor + extra + b' >>')
def descriptor(name, file=b''):
    return (b'<< /Type /FontDescriptor /FontName /' + name + b' /Flags 32 /FontBBox [0 -200 1000 900] '
            b'/ItalicAngle 0 /Ascent 900 /Descent -200 /CapHeight 700 /StemV 80' + file + b' >>')
tounicode = (b'/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CIDSystemInfo << /Registry (Adobe) '
             b'/Ordering (UCS) /Supplement 0 >> def /CMapName /Adobe-Identity-UCS def /CMapType 2 def\n'
             b'1 begincodespacerange <00> <FF> endcodespacerange\n2 beginbfchar <41> <0061> <61> <0061> endbfchar\n'
             b'endcmap CMapName currentdict /CMap defineresource pop end end')
objects = page_objects(b'BT /F1 12 Tf 20 300 Td (Hello) Tj /F2 12 Tf (World) Tj /F3 12 Tf (Aa) Tj ET', [5, 6, 9])
objects += [truetype(b'ABCDEF+DejaVuSans', 7), truetype(b'GHIJKL+DejaVuSans', 8),
            descriptor(b'ABCDEF+DejaVuSans', b' /FontFile2 12 0 R'), descriptor(b'GHIJKL+DejaVuSans'),
            truetype(b'DejaVuSerif', 10, b' /ToUnicode 11 0 R'), descriptor(b'DejaVuSerif'),
            stream(b'', tounicode), stream(b'/Length1 %d' % len(program), program)]
write_pdf(out + '/grouped.pdf', objects)

objects = page_objects(b'BT /F1 12 Tf 20 300 Td (abc) Tj ET', [5])
objects += [b'<< /Type /Font /Subtype /Type1 /BaseFont /Symbol >>']
write_pdf(out + '/symbol.pdf', objects)
