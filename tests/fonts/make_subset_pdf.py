#!/usr/bin/python3
"""Writes a PDF whose TrueType fonts are embedded whole, for the font subsetting tests.

make_subset_pdf.py OUT [PAGES]

Font F1: DejaVu Sans as a simple TrueType font (WinAnsiEncoding), with accented letters whose
glyphs are composites. Font F2: Liberation Serif as a Type 0 font over a CIDFontType2 with
Identity-H codes (glyph ids), an Identity CIDToGIDMap, W widths and a ToUnicode map. Font F3:
Liberation Sans as a Type 0 font whose CIDToGIDMap is a stream that moves the CIDs away from the
glyph ids. Each page shows a line of each font and a form XObject with a line of F1.
"""
import sys
import zlib
from fontTools.ttLib import TTFont

DEJAVU = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
SERIF = "/usr/share/fonts/truetype/liberation2/LiberationSerif-Regular.ttf"
SANS = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf"

LINES = ["Hello Wörld: Ångström café naïve", "Quick brown fox jumps", "Liberation CID text 0123"]
CID_SHIFT = 1000  # F3's CIDs are its glyph ids plus this


class Pdf:
    def __init__(self):
        self.objects = []

    def add(self, body):
        self.objects.append(body)
        return len(self.objects)

    def reserve(self):
        return self.add(None)

    def set(self, num, body):
        self.objects[num - 1] = body

    def stream(self, data, extra=""):
        packed = zlib.compress(data)
        return self.add(b"<< /Length %d /Filter /FlateDecode %s >>\nstream\n" % (len(packed), extra.encode()) + packed + b"\nendstream")

    def write(self, path, root):
        out = bytearray(b"%PDF-1.7\n%\xe2\xe3\xcf\xd3\n")
        offsets = []
        for i, body in enumerate(self.objects):
            offsets.append(len(out))
            if isinstance(body, str):
                body = body.encode("latin-1")
            out += b"%d 0 obj\n" % (i + 1) + body + b"\nendobj\n"
        xref = len(out)
        out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(self.objects) + 1)
        for o in offsets:
            out += b"%010d 00000 n \n" % o
        out += b"trailer\n<< /Size %d /Root %d 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(self.objects) + 1, root, xref)
        with open(path, "wb") as f:
            f.write(out)


def descriptor(pdf, font, name, program):
    head, os2, post = font["head"], font["OS/2"], font["post"]
    scale = 1000.0 / head.unitsPerEm
    box = " ".join(str(int(v * scale)) for v in (head.xMin, head.yMin, head.xMax, head.yMax))
    file = pdf.stream(program, "/Length1 %d" % len(program))
    return pdf.add("<< /Type /FontDescriptor /FontName /%s /Flags 32 /FontBBox [%s] /ItalicAngle %d "
                   "/Ascent %d /Descent %d /CapHeight %d /StemV 80 /FontFile2 %d 0 R >>"
                   % (name, box, int(post.italicAngle), int(os2.sTypoAscender * scale),
                      int(os2.sTypoDescender * scale), int(getattr(os2, "sCapHeight", 700) * scale), file))


def simple_font(pdf, path, name):
    program = open(path, "rb").read()
    font = TTFont(path)
    cmap = font.getBestCmap()
    scale = 1000.0 / font["head"].unitsPerEm
    widths = []
    for code in range(32, 256):
        ch = bytes([code]).decode("cp1252", errors="replace")
        glyph = cmap.get(ord(ch), ".notdef")
        widths.append(str(int(round(font["hmtx"][glyph][0] * scale))))
    desc = descriptor(pdf, font, name, program)
    return pdf.add("<< /Type /Font /Subtype /TrueType /BaseFont /%s /FirstChar 32 /LastChar 255 /Widths [%s] "
                   "/Encoding /WinAnsiEncoding /FontDescriptor %d 0 R >>" % (name, " ".join(widths), desc))


def cid_font(pdf, path, name, shift):
    program = open(path, "rb").read()
    font = TTFont(path)
    cmap = font.getBestCmap()
    order = font.getGlyphOrder()
    scale = 1000.0 / font["head"].unitsPerEm
    text = "".join(LINES)
    used = sorted({order.index(cmap[ord(c)]) for c in text if ord(c) in cmap})
    w = " ".join("%d [%d]" % (g + shift, int(round(font["hmtx"][order[g]][0] * scale))) for g in used)
    bf = "".join("<%04X> <%04X>\n" % (order.index(cmap[ord(c)]) + shift, ord(c)) for c in sorted(set(text)) if ord(c) in cmap)
    tounicode = pdf.stream((("/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CMapName /U def "
                            "1 begincodespacerange <0000> <FFFF> endcodespacerange %d beginbfchar\n%sendbfchar "
                            "endcmap CMapName currentdict /CMap defineresource pop end end") % (bf.count("\n"), bf)).encode())
    if shift:
        table = bytearray(2 * (len(order) + shift))
        for g in range(len(order)):
            table[2 * (g + shift)] = g >> 8
            table[2 * (g + shift) + 1] = g & 0xFF
        mapping = "%d 0 R" % pdf.stream(bytes(table))
    else:
        mapping = "/Identity"
    desc = descriptor(pdf, font, name, program)
    descendant = pdf.add("<< /Type /Font /Subtype /CIDFontType2 /BaseFont /%s /CIDSystemInfo << /Registry (Adobe) "
                         "/Ordering (Identity) /Supplement 0 >> /FontDescriptor %d 0 R /DW 1000 /W [%s] "
                         "/CIDToGIDMap %s >>" % (name, desc, w, mapping))
    return pdf.add("<< /Type /Font /Subtype /Type0 /BaseFont /%s /Encoding /Identity-H /DescendantFonts [%d 0 R] "
                   "/ToUnicode %d 0 R >>" % (name, descendant, tounicode)), font


def cid_codes(font, line, shift):
    cmap = font.getBestCmap()
    order = font.getGlyphOrder()
    return "".join("%04X" % (order.index(cmap[ord(c)]) + shift) for c in line if ord(c) in cmap)


def main():
    out = sys.argv[1]
    pages = int(sys.argv[2]) if len(sys.argv) > 2 else 1
    pdf = Pdf()
    f1 = simple_font(pdf, DEJAVU, "DejaVuSans")
    f2, serif = cid_font(pdf, SERIF, "LiberationSerif", 0)
    f3, sans = cid_font(pdf, SANS, "LiberationSans", CID_SHIFT)
    fonts = "/Font << /F1 %d 0 R /F2 %d 0 R /F3 %d 0 R >>" % (f1, f2, f3)
    # A form XObject whose text only it shows ("Zebra" in F1), drawn on every page.
    form = pdf.stream(b"BT /F1 12 Tf 0 0 Td (Zebra XYZ) Tj ET", "/Type /XObject /Subtype /Form /BBox [0 0 200 50] "
                      "/Resources << %s >>" % fonts)
    resources = pdf.add("<< %s /XObject << /Fm1 %d 0 R >> >>" % (fonts, form))
    tree = pdf.reserve()
    kids = []
    for n in range(pages):
        first = LINES[n % len(LINES)]
        content = ("BT /F1 18 Tf 50 740 Td (%s) Tj ET\n" % first.encode("cp1252").decode("latin-1")
                   .replace("\\", "\\\\").replace("(", "\\(").replace(")", "\\)"))
        content += "BT /F2 16 Tf 50 700 Td <%s> Tj ET\n" % cid_codes(serif, LINES[2] + " %d" % (n + 1), 0)
        content += "BT /F3 14 Tf 50 660 Td <%s> Tj ET\n" % cid_codes(sans, LINES[1], CID_SHIFT)
        content += "q 1 0 0 1 50 600 cm /Fm1 Do Q\n"
        stream = pdf.stream(content.encode("latin-1"))
        kids.append(pdf.add("<< /Type /Page /Parent %d 0 R /MediaBox [0 0 612 792] /Resources %d 0 R /Contents %d 0 R >>"
                            % (tree, resources, stream)))
    pdf.set(tree, "<< /Type /Pages /Kids [%s] /Count %d >>" % (" ".join("%d 0 R" % k for k in kids), len(kids)))
    root = pdf.add("<< /Type /Catalog /Pages %d 0 R >>" % tree)
    pdf.write(out, root)


main()
