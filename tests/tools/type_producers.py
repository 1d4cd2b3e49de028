#!/usr/bin/python3
"""Makes the files that typing is judged on, at test time.

usage: type_producers.py DIR
       type_producers.py --libreoffice DIR
       type_producers.py --libreoffice-shapes DIR
       type_producers.py --caret DIR
       type_producers.py --fonts DIR
       type_producers.py --rounded DIR
The first writes DIR/paragraphs.pdf (pdflatex, A4: three justified paragraphs, the middle one the
one typed into), DIR/contents.pdf (pdflatex: a table of contents whose entries have dotted leaders),
DIR/justified.pdf (pdflatex: a hyphenated justified paragraph in a column, JUSTIFIED_LATEX) and
DIR/blank.pdf (ghostscript: one empty A4 page); the second writes
DIR/libreoffice-paragraphs.pdf (LibreOffice Writer, A4: the same three paragraphs); the third
writes DIR/libreoffice-indented.pdf (justified paragraphs with a first-line indent, the first one
broken at a soft hyphen) and DIR/libreoffice-contents.pdf (a table of contents: entries, a dotted
leader and a tab to a right-aligned page number). The fourth writes hand-made Letter pages of two
Helvetica paragraphs of four lines each (CARET_LINES below): DIR/caret.pdf, page 1 upright, pages
2, 3 and 4 turned by /Rotate 90, 270 and 180 with their text drawn turned so that it reads upright
as shown; and DIR/scan.pdf, the same four pages with a grey picture under the text and the text
invisible (3 Tr), as the recognised text of a scan is. The fifth writes the files on which saving
fonts after an edit is judged, each with the paragraph of PARAGRAPHS[0] on page 1:
  book.pdf       three pdflatex pages made over by ghostscript, so that their fonts are Type 1C
                 programs with built-in encodings; pages 2 and 3 hold math minus signs and the
                 ligatures fi, ffi and fl
  subset.pdf     reportlab: the paragraph in DejaVu Sans embedded as a subset of its characters
  same-name.pdf  the paragraph in a subset of Liberation Serif named TimesNewRoman (Type 0,
                 Identity-H, with a ToUnicode CMap) and the word Words in a Type 0 font of the
                 same name whose program is not embedded
  vertical.pdf   a line of Helvetica and a column in a subset of DejaVu Sans on Identity-V
  times.pdf      the paragraph in Times-Roman (WinAnsi) whose program is not embedded
  coloured.pdf   (without PARAGRAPHS[0]) a red paragraph in Times-Roman above a black one in
                 Helvetica, three lines each
The sixth writes DIR/rounded-paragraphs.pdf: a long line and the three paragraphs in short lines of
Helvetica 12.85 points apart, each baseline placed on its own and rounded to a tenth of a point, as
some producers write them; and DIR/flush-right.pdf: three paragraphs set flush right in lines
broken by hand (FLUSH_RIGHT); DIR/flush-right-stanzas.pdf: stanzas set flush right, one of them a
single line (FLUSH_RIGHT_STANZAS); and DIR/upper-case-wrap.pdf: ragged paragraphs whose widest line wraps
before a line that starts in upper case (UPPER_CASE_WRAP); DIR/column-stanzas.pdf: stanzas in a box as wide as
their widest line above prose that reaches the column's right edge (COLUMN_STANZAS, COLUMN_PROSE), and
DIR/column-beside.pdf: the same with a column of short lines beside the first stanza; and
DIR/flush-right-column.pdf: prose set flush right in a narrow and a wide measure (FLUSH_PROSE); and
DIR/after-items.pdf: a justified paragraph set out to the left below a list's items (AFTER_ITEMS).
Exit status 0 when the files were written, 77 when a producer is not installed, 1 when one failed.
"""
import os
import zlib
import shutil
import subprocess
import sys
import tempfile
from xml.sax.saxutils import escape

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import text_producers as tp  # noqa: E402

PARAGRAPHS = [
    "First paragraph has some words in it that flow across a line or two so that the reflow matters here.",
    "Second paragraph is the one we type into. It has several words as well and continues further along.",
    "Third paragraph stays as it was, untouched by the typing in the paragraph before it.",
]

LATEX = "\\documentclass[a4paper]{article}\n\\begin{document}\n" + "\n\n".join(PARAGRAPHS) + "\n\\end{document}\n"

# A paragraph TeX sets justified in a narrow column, hyphenating five of its line ends, whose last line
# has room, and a paragraph after it. The words need not make sense: these are words whose lines a
# refill squeezed into one line fewer.
JUSTIFIED_LATEX = (
    "\\documentclass[a4paper,twocolumn]{article}\n\\begin{document}\n"
    "Interpreters justify into another compiles remain recursive and recording interpreter they loops "
    "enough object while recursive code until code into into before cheaply remain whose mismatches "
    "cheaply shapes specialized they into exit executed so hot loops guards into enough trace become "
    "before entering while guards loops through calls remain frequently cheaply guards the loops exit "
    "recording mismatches interpreter fragments entering the before and hot paths exit become mismatches "
    "executed types check generic paths cheaply specialized cheaply whose through loops loops become "
    "recursive and into they guards until mismatches machine guards hot whose while cheaply shapes "
    "guards."
    "\n\n"
    "A second paragraph follows the first one and stays where it is, with its own words in their places on the "
    "lines below.\n\\end{document}\n")
SECTIONS = ["The shape of the problem", "Earlier work on the question", "Methods that reflow text",
            "Results and measurements", "Conclusions drawn"]
CONTENTS_LATEX = ("\\documentclass[a4paper]{article}\n\\begin{document}\n\\tableofcontents\n\\section{Introduction} a\n" +
                  "".join("\\subsection{%s} b\n" % s for s in SECTIONS) + "\\end{document}\n")

# Justified paragraphs with space between them, on an A4 page with margins of 4 cm at the sides.
FODT = """<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"
 office:version="1.3" office:mimetype="application/vnd.oasis.opendocument.text">
<office:styles>
<style:style style:name="Standard" style:family="paragraph">
<style:paragraph-properties fo:text-align="justify" fo:margin-bottom="0.3cm"/>
<style:text-properties style:font-name="Liberation Serif" fo:font-family="'Liberation Serif'" fo:font-size="12pt"/>
</style:style>
</office:styles>
<office:automatic-styles>
<style:page-layout style:name="A4"><style:page-layout-properties fo:page-width="21cm" fo:page-height="29.7cm"
 fo:margin-top="2cm" fo:margin-bottom="2cm" fo:margin-left="4cm" fo:margin-right="4cm"/></style:page-layout>
</office:automatic-styles>
<office:master-styles><style:master-page style:name="Standard" style:page-layout-name="A4"/></office:master-styles>
<office:body><office:text>
%s
</office:text></office:body></office:document>
"""


# Soft hyphens ("~" here) let Writer break the long words without a hyphenation dictionary.
INDENTED = [
    "The first paragraph sets out the matter at some length, so that its lines are justified from edge to edge and "
    "its long words break at the ends of lines: incompre~hensi~bility, characteri~zation, internation~aliza~tion and "
    "counter~revolu~tionary ideas come to mind, together with ordinary words that fill the remaining space of each "
    "line well enough.",
    "A second paragraph follows with more words that wrap over several lines of the column, each of them justified, "
    "with the indentation of its first line as in the first paragraph before it.",
    "The third paragraph closes the page with a few lines of plain text that nobody types into.",
]
INDENTED_STYLE = '<style:paragraph-properties fo:text-align="justify" fo:text-indent="1cm" fo:margin-bottom="0.3cm"/>'
CONTENTS = [("Introduction", 1), ("The shape of the problem", 3), ("Earlier work on the question", 7),
            ("A method that reflows text", 12), ("Results and measurements", 19), ("Conclusions", 23)]
CONTENTS_STYLE = ('<style:paragraph-properties><style:tab-stops><style:tab-stop style:position="13cm" '
                  'style:type="right" style:leader-style="dotted" style:leader-text="."/></style:tab-stops>'
                  '</style:paragraph-properties>')
PLAIN_STYLE = '<style:paragraph-properties fo:text-align="justify" fo:margin-bottom="0.3cm"/>'


def latex(folder):
    for program in ("pdflatex", "gs"):
        if not shutil.which(program):
            print(f"{program} is not installed", file=sys.stderr)
            return 77
    # The table of contents is written by the second run, from what the first one noted.
    for source, runs, name in ((LATEX, 1, "paragraphs.pdf"), (CONTENTS_LATEX, 2, "contents.pdf"),
                               (JUSTIFIED_LATEX, 1, "justified.pdf")):
        with tempfile.TemporaryDirectory() as work:
            with open(os.path.join(work, "t.tex"), "w") as f:
                f.write(source)
            for _ in range(runs):
                subprocess.run(["pdflatex", "-interaction=batchmode", "-no-shell-escape", "t.tex"], cwd=work,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=300)
            made = os.path.join(work, "t.pdf")
            if not os.path.exists(made):
                print("pdflatex made no file", file=sys.stderr)
                return 1
            shutil.copy(made, os.path.join(folder, name))
    r = subprocess.run(["gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=pdfwrite",
                        "-o", os.path.join(folder, "blank.pdf"),
                        "-c", "<< /PageSize [595 842] >> setpagedevice showpage"], timeout=120)
    return 0 if r.returncode == 0 else 1


def writer(folder, pages):
    """pages: (file name, paragraph style, paragraphs as FODT markup); each made by Writer."""
    program = shutil.which("soffice") or shutil.which("libreoffice")
    if not program:
        print("LibreOffice (libreoffice-writer-nogui) is not installed", file=sys.stderr)
        return 77
    with tempfile.TemporaryDirectory() as work:
        for name, style, paragraphs in pages:
            stem = os.path.splitext(name)[0]
            source = os.path.join(work, stem + ".fodt")
            body = "\n".join('<text:p text:style-name="Standard">%s</text:p>' % p for p in paragraphs)
            with open(source, "w", encoding="utf-8") as f:
                f.write((FODT % body).replace(PLAIN_STYLE, style))
            # A profile of its own, so that a LibreOffice the user has open does not take the job.
            try:
                subprocess.run([program, "--headless", "-env:UserInstallation=file://" + work + "/profile",
                                "--convert-to", "pdf", "--outdir", work, source],
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=120)
            except subprocess.TimeoutExpired:
                print("LibreOffice took too long", file=sys.stderr)
                return 1
            made = os.path.join(work, stem + ".pdf")
            if not os.path.exists(made):
                print("LibreOffice made no file", file=sys.stderr)
                return 1
            shutil.copy(made, os.path.join(folder, name))
    return 0


def libreoffice(folder):
    return writer(folder, [("libreoffice-paragraphs.pdf", PLAIN_STYLE, [escape(p) for p in PARAGRAPHS])])


def libreoffice_shapes(folder):
    indented = [escape(p).replace("~", "\u00ad") for p in INDENTED]
    contents = ["%s<text:tab/>%d" % (escape(title), page) for title, page in CONTENTS]
    return writer(folder, [("libreoffice-indented.pdf", INDENTED_STYLE, indented),
                           ("libreoffice-contents.pdf", CONTENTS_STYLE, contents)])


# Two paragraphs of four lines each: the lines of one are 14 pt apart, the paragraphs 40 pt.
CARET_LINES = [
    ["Alpha paragraph starts here with several words",
     "that run on across a second line of the text",
     "and a third line that keeps the paragraph going",
     "until the fourth line ends it at last."],
    ["Beta paragraph follows it below with its words",
     "over a second line that is as long as the rest",
     "and a third one carrying on with more of them",
     "before its fourth line ends the page."],
]
# (turn of /Rotate, the text matrix's turn) of each page.
CARET_PAGES = [(0, 0), (90, 90), (270, 270), (180, 180)]


def caret_content(text_turn, invisible):
    """The content stream of one page: the paragraphs from (72, 700) down, in a text space turned by
    text_turn; with invisible, a grey picture under invisible text."""
    out = []
    if invisible:
        out.append("q 612 0 0 792 0 0 cm /Scan Do Q")
    cos, sin = {0: (1, 0), 90: (0, 1), 180: (-1, 0), 270: (0, -1)}[text_turn]
    # Turned, the paragraphs' first line starts where they stay on the page.
    x, y = {0: (72, 700), 90: (300, 100), 180: (540, 100), 270: (500, 650)}[text_turn]
    ex, ey = x - cos * 72 + sin * 700, y - sin * 72 - cos * 700
    out.append("q %d %d %d %d %g %g cm" % (cos, sin, -sin, cos, ex, ey))
    out.append("BT /F1 12 Tf 14 TL %s" % ("3 Tr" if invisible else ""))
    y = 700
    for lines in CARET_LINES:
        out.append("1 0 0 1 72 %d Tm" % y)
        for i, line in enumerate(lines):
            out.append("(%s) %s" % (line, "Tj" if i == 0 else "'"))
        y -= 14 * (len(lines) - 1) + 40
    out.append("ET Q")
    return "\n".join(out).encode()


def write_caret_pdf(path, invisible):
    objects = {1: b"<< /Type /Catalog /Pages 2 0 R >>",
               3: b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"}
    resources = b"/Font << /F1 3 0 R >>"
    if invisible:
        # A 16 x 16 grey picture with light and dark squares, as a scan under its text stands.
        data = bytes(200 if (x // 4 + y // 4) % 2 else 120 for y in range(16) for x in range(16))
        packed = zlib.compress(data)
        objects[4] = (b"<< /Type /XObject /Subtype /Image /Width 16 /Height 16 /ColorSpace /DeviceGray "
                      b"/BitsPerComponent 8 /Filter /FlateDecode /Length %d >>\nstream\n" % len(packed) + packed +
                      b"\nendstream")
        resources += b" /XObject << /Scan 4 0 R >>"
    kids = []
    for i, (rotate, text_turn) in enumerate(CARET_PAGES):
        page, content = 10 + 2 * i, 11 + 2 * i
        data = caret_content(text_turn, invisible)
        objects[content] = b"<< /Length %d >>\nstream\n" % len(data) + data + b"\nendstream"
        objects[page] = (b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Rotate %d /Resources << %s >> "
                         b"/Contents %d 0 R >>" % (rotate, resources, content))
        kids.append(b"%d 0 R" % page)
    objects[2] = b"<< /Type /Pages /Kids [%s] /Count %d >>" % (b" ".join(kids), len(kids))
    out = bytearray(b"%PDF-1.4\n")
    offsets = {}
    for number in sorted(objects):
        offsets[number] = len(out)
        out += b"%d 0 obj\n" % number + objects[number] + b"\nendobj\n"
    size = max(objects) + 1
    xref = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % size
    for number in range(1, size):
        out += b"%010d 00000 n \n" % offsets[number] if number in offsets else b"0000000000 65535 f \n"
    out += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (size, xref)
    with open(path, "wb") as f:
        f.write(out)


def caret(folder):
    write_caret_pdf(os.path.join(folder, "caret.pdf"), False)
    write_caret_pdf(os.path.join(folder, "scan.pdf"), True)
    return 0


BOOK = r"""\documentclass[a4paper]{article}
\begin{document}
%s

\newpage
The inverse $\pi^{-1}$ and $a-b=-c$ stand beside efficient fields and an office affine to it.
\newpage
Sums $\sum_{i=1}^n x_i^{-1} \le -\sqrt{2}$ and a final flourish of $x-1$.
\end{document}
"""
LIBERATION_SERIF = "/usr/share/fonts/truetype/liberation2/LiberationSerif-Regular.ttf"


def book(folder):
    tp.need("pdflatex")
    tp.need("gs")
    with tempfile.TemporaryDirectory() as work:
        with open(os.path.join(work, "t.tex"), "w") as f:
            f.write(BOOK % PARAGRAPHS[0])
        tp.run(["pdflatex", "-interaction=batchmode", "-no-shell-escape", "t.tex"], cwd=work)
        tp.run(["gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=pdfwrite", "-o",
                os.path.join(folder, "book.pdf"), os.path.join(work, "t.pdf")])


def subset(folder):
    from reportlab.pdfgen import canvas
    from reportlab.pdfbase import pdfmetrics
    from reportlab.pdfbase.ttfonts import TTFont
    if not os.path.exists(tp.DEJAVU):
        raise tp.Missing("fonts-dejavu-core is not installed")
    pdfmetrics.registerFont(TTFont("DejaVuSans", tp.DEJAVU))
    c = canvas.Canvas(os.path.join(folder, "subset.pdf"), pagesize=(595, 842))
    c.setFont("DejaVuSans", 12)
    for n, line in enumerate(lines_of(PARAGRAPHS[0], 48)):
        c.drawString(72, 760 - 16 * n, line)
    c.save()


def lines_of(text, width):
    """The words of text in lines of at most width characters."""
    lines = [""]
    for word in text.split():
        if lines[-1] and len(lines[-1]) + 1 + len(word) > width:
            lines.append("")
        lines[-1] += (" " if lines[-1] else "") + word
    return lines


def type0(name, gid_of, widths, to_unicode, program, encoding, base):
    """The objects of a Type 0 font over a CID TrueType subset, numbered from base: the font, its
    CID font, descriptor, ToUnicode and program (no program when program is None)."""
    w = b"[" + b" ".join(b"%d [%d]" % (gid, widths[gid]) for gid in sorted(widths)) + b"]"
    embedded = b" /FontFile2 %d 0 R" % (base + 4) if program is not None else b""
    cid_to_gid = b" /CIDToGIDMap /Identity" if program is not None else b""
    objects = [
        b"<< /Type /Font /Subtype /Type0 /BaseFont /%s /Encoding /%s /DescendantFonts [%d 0 R]%s >>"
        % (name, encoding, base + 1, b" /ToUnicode %d 0 R" % (base + 3) if to_unicode else b""),
        b"<< /Type /Font /Subtype /CIDFontType2 /BaseFont /%s /CIDSystemInfo << /Registry (Adobe) /Ordering "
        b"(Identity) /Supplement 0 >> /FontDescriptor %d 0 R /DW 1000 /W %s%s >>"
        % (name, base + 2, w, cid_to_gid),
        b"<< /Type /FontDescriptor /FontName /%s /Flags 34 /FontBBox [-550 -300 2000 1000] /ItalicAngle 0 "
        b"/Ascent 891 /Descent -216 /CapHeight 662 /StemV 80%s >>" % (name, embedded),
        tp.stream(b"", to_unicode or b""),
        tp.stream(b"/Length1 %d" % len(program or b""), program or b""),
    ]
    return objects


def same_name(folder):
    lines = lines_of(PARAGRAPHS[0], 48)
    program, gid_of, widths, to_unicode = tp.identity_subset(LIBERATION_SERIF, "".join(lines))
    codes = lambda text: tp.hex_string(b"".join(gid_of[c].to_bytes(2, "big") for c in text))
    content = b"".join(b"BT /F1 12 Tf 72 %d Td %s Tj ET\n" % (760 - 16 * n, codes(line)) for n, line in enumerate(lines))
    # The other font of the name draws a word in glyph ids of a program the file does not carry
    # (read as "Words" where codes are taken for Unicode values).
    content += b"BT /F2 12 Tf 72 600 Td " + tp.hex_string("Words".encode("utf-16-be")) + b" Tj ET\n"
    # As a word processor writes it: the widths of every glyph of the program it had, and no map
    # from CIDs to glyphs (a reader takes them for the same).
    from fontTools.ttLib import TTFont
    liberation = TTFont(LIBERATION_SERIF)
    scale = 1000 / liberation["head"].unitsPerEm
    all_widths = {gid: round(liberation["hmtx"][name][0] * scale) for gid, name in enumerate(liberation.getGlyphOrder()[:256])}
    base = 5
    shared = (type0(b"ABCDEF+TimesNewRoman", gid_of, widths, to_unicode, program, b"Identity-H", base) +
              type0(b"TimesNewRoman", {}, all_widths, None, None, b"Identity-H", base + 5))
    tp.write_pdf(os.path.join(folder, "same-name.pdf"),
                 [(content, "<< /Font << /F1 %d 0 R /F2 %d 0 R >> >>" % (base, base + 5))], shared)


def vertical(folder):
    column = "Vertical column text"
    program, gid_of, widths, to_unicode = tp.identity_subset(tp.DEJAVU, column)
    codes = tp.hex_string(b"".join(gid_of[c].to_bytes(2, "big") for c in column if c in gid_of))
    content = tp.helvetica_line(1) + b"BT /F1 14 Tf 300 700 Td " + codes + b" Tj ET\n"
    base = 5
    shared = [tp.HELVETICA] + type0(b"ABCDEF+DejaVuSans", gid_of, widths, to_unicode, program, b"Identity-V", base + 1)
    tp.write_pdf(os.path.join(folder, "vertical.pdf"),
                 [(content, "<< /Font << /F0 %d 0 R /F1 %d 0 R >> >>" % (base, base + 1))], shared)


def times(folder):
    content = b"".join(b"BT /F1 12 Tf 72 %d Td (%s) Tj ET\n" % (760 - 16 * n, line.encode("cp1252"))
                       for n, line in enumerate(lines_of(PARAGRAPHS[0], 48)))
    tp.write_pdf(os.path.join(folder, "times.pdf"), [(content, "<< /Font << /F1 5 0 R >> >>")],
                 [b"<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman /Encoding /WinAnsiEncoding >>"])


# A red paragraph in Times-Roman above a black one in Helvetica.
COLOURED = [["Red words begin this first paragraph here", "and they go on for a second line of it",
             "ending on the third line."],
            ["Black words make the second paragraph now", "which also has a second line of text",
             "and a third line too."]]


def coloured(folder):
    content, y = b"", 700
    for (font, colour), lines in zip(((b"F1", b"0.8 0 0"), (b"F2", b"0 0 0")), COLOURED):
        content += b"BT /%s 12 Tf %s rg 14 TL 72 %d Td (%s) Tj" % (font, colour, y, lines[0].encode())
        content += b"".join(b" (%s) '" % line.encode() for line in lines[1:]) + b" ET\n"
        y -= 14 * len(lines) + 14
    tp.write_pdf(os.path.join(folder, "coloured.pdf"), [(content, "<< /Font << /F1 5 0 R /F2 6 0 R >> >>")],
                 [b"<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman /Encoding /WinAnsiEncoding >>",
                  tp.HELVETICA])


def fonts(folder):
    for name, make in (("book", book), ("subset", subset), ("same-name", same_name), ("vertical", vertical),
                       ("times", times), ("coloured", coloured)):
        status = tp.produce(name, lambda: make(folder))
        if status:
            return status
    return 0


# Lines set flush right, broken by hand: "and" and "so" start lines below lines with room for them.
FLUSH_RIGHT = [
    ["The first paragraph of the page is set flush", "right, its lines ending at one edge and",
     "starting where their words take them."],
    ["Second paragraph is the one we type into,", "and it has several words as well", "so it goes on further along."],
    ["Third paragraph stays as it was, untouched", "by the typing in the paragraph before it."],
]

# Stanzas set flush right, the middle one a single line that ends at the column's edge, short of
# the widest line to its left.
FLUSH_RIGHT_STANZAS = [
    ["There are loyal hearts, there are spirits brave,", "There are souls that are pure and true;",
     "Then give to the world the best you have,"],
    ["And the best will come back to you."],
    ["Give love, and love to your life will flow,", "A strength in your utmost need;"],
]

# Ragged prose whose widest line wrapped before a line that starts in upper case ("I"): the word
# would not have fitted within the paragraph, so the line end is a wrap, not the end of a
# paragraph. The line above is 9 points longer: the column had room for the "I", not for more.
UPPER_CASE_WRAP = [
    ["The first line of the page runs on a little further than the other lines below it."],
    ["Once across the river I met with a new danger, as only a few days before",
     "I had been at work on a revenue cutter in the yard, under the", "care of the captain who knew me well."],
    ["The next paragraph stays as it was, with its own", "lines and words where the page put them."],
]

# Stanzas of lines that each end where the verse does, in a box as wide as their widest line (the
# first of the first stanza; the lines after it are nearly as wide), above prose a gap apart (a box
# of its own) whose lines reach the column's right edge far past the stanzas: the column has room
# for a word typed into a stanza's line.
COLUMN_STANZAS = [
    ["If you can make one heap of all your winnings", "And risk it on one turn of pitch and toss,",
     "And lose, and start again at your beginnings", "And never breathe a word about your loss;"],
    ["If you can talk with crowds and keep your virtue,", "Or walk with Kings nor lose the common touch,"],
]
COLUMN_PROSE = [
    "The verses above stand in a column as wide as this paragraph, whose lines run on to the column's",
    "right edge, a good way past the longest line of the verses: a word typed into a line of a stanza",
    "has room there.",
]

# Prose set flush right with a ragged left, wrapped where the next word would pass the measure, as
# a book set in a right-aligned text box is: FLUSH_PROSE[0] in a narrow measure, FLUSH_PROSE[1] in
# a wide one close below it (one box with it), and FLUSH_PROSE[0] again further down, a box of its
# own. The wide paragraph shows how far the column reaches to the left.
FLUSH_PROSE = [
    "You are not likely to realize on your first introduction to a potato joust the amount of skill and "
    "practice required to become expert in handling the fork, for a slight turn of the wrist will defeat the novice.",
    "Move your fork as little as possible, since long sweeping strokes are more likely to throw off your own "
    "potato than to interfere with that of your opponent, who waits for you to make that mistake.",
]
FLUSH_MEASURES = [(0, 260), (1, 420), (0, 260)]

# A list whose items stand two leadings apart, then a justified paragraph set out to the left of the
# items' text, its first line two leadings below the last item and ending a sentence at the edge:
# (left, top, text, justified) of each line, top in points from the page's top.
AFTER_ITEMS = [
    (54, 125, "This standard defines the format of the maps that lead transpiled source code back to where it came",
     True),
    (54, 136.5, "from.", False),
    (54, 160, "The map format has the following goals:", False),
    (82, 183.5, "\u2022", False),
    (100, 183.5, "Support debugging at the level of the source in both directions", False),
    (82, 207, "\u2022", False),
    (100, 207, "Support deobfuscation of stack traces on the server", False),
    (54, 230.5, "The canonical address of the latest published map standard is found at https://example.org/maps.", True),
    (54, 242, "The document at https://example.org/draft/ is the most accurate and recent draft of the standard. It",
     True),
    (54, 253.5, "holds the content of the most recent published snapshot and the changes that the next snapshot", True),
    (54, 265, "will take in.", False),
    (54, 288.5, "If you want to take part you will find more at the repository of the standard.", False),
]


def wrapped(text, width, font="Helvetica", size=11):
    """The words of text in lines no wider than width points, each as full as the next word allows."""
    from reportlab.pdfbase.pdfmetrics import stringWidth
    lines = [""]
    for word in text.split():
        wider = lines[-1] + (" " if lines[-1] else "") + word
        if lines[-1] and stringWidth(wider, font, size) > width:
            lines.append(word)
        else:
            lines[-1] = wider
    return lines


def rounded(folder):
    content, y = b"", 760.0
    # The long first line makes the column wider than the paragraphs' lines: each line ends short
    # of its edge, where the producer broke it.
    for paragraph in ["A first line that runs on across the whole width of the column."] + PARAGRAPHS:
        for line in lines_of(paragraph, 24 if paragraph in PARAGRAPHS else 80):
            content += b"BT /F1 11 Tf 1 0 0 1 72 %.1f Tm (%s) Tj ET\n" % (round(y, 1), line.encode("cp1252"))
            y -= 12.85
        y -= 6
    tp.write_pdf(os.path.join(folder, "rounded-paragraphs.pdf"), [(content, "<< /Font << /F1 5 0 R >> >>")],
                 [tp.HELVETICA])
    from reportlab.pdfbase.pdfmetrics import stringWidth
    content, y = b"", 700.0
    for paragraph in FLUSH_RIGHT:
        for line in paragraph:
            x = 400 - stringWidth(line, "Helvetica", 11)
            content += b"BT /F1 11 Tf 1 0 0 1 %.2f %.1f Tm (%s) Tj ET\n" % (x, y, line.encode("cp1252"))
            y -= 13
        y -= 8
    tp.write_pdf(os.path.join(folder, "flush-right.pdf"), [(content, "<< /Font << /F1 5 0 R >> >>")], [tp.HELVETICA])
    content, y = b"", 700.0
    for paragraph in FLUSH_RIGHT_STANZAS:
        for line in paragraph:
            x = 400 - stringWidth(line, "Helvetica", 11)
            content += b"BT /F1 11 Tf 1 0 0 1 %.2f %.1f Tm (%s) Tj ET\n" % (x, y, line.encode("cp1252"))
            y -= 13
        y -= 8
    tp.write_pdf(os.path.join(folder, "flush-right-stanzas.pdf"), [(content, "<< /Font << /F1 5 0 R >> >>")],
                 [tp.HELVETICA])
    content, y = b"", 700.0
    for paragraph in UPPER_CASE_WRAP:
        for line in paragraph:
            content += b"BT /F1 11 Tf 1 0 0 1 72 %.1f Tm (%s) Tj ET\n" % (y, line.encode("cp1252"))
            y -= 13
        y -= 8
    widths = [stringWidth(line, "Helvetica", 11) for line in UPPER_CASE_WRAP[1]]
    assert widths[0] == max(widths) and widths[1] + stringWidth("before ", "Helvetica", 11) < widths[0]
    tp.write_pdf(os.path.join(folder, "upper-case-wrap.pdf"), [(content, "<< /Font << /F1 5 0 R >> >>")], [tp.HELVETICA])
    content, y = b"", 700.0
    for stanza in COLUMN_STANZAS:
        for line in stanza:
            content += b"BT /F1 11 Tf 1 0 0 1 72 %.1f Tm (%s) Tj ET\n" % (y, line.encode("cp1252"))
            y -= 13
        y -= 8
    y -= 60
    for line in COLUMN_PROSE:
        content += b"BT /F1 11 Tf 1 0 0 1 72 %.1f Tm (%s) Tj ET\n" % (y, line.encode("cp1252"))
        y -= 13
    widths = [stringWidth(line, "Helvetica", 11) for line in COLUMN_STANZAS[0]]
    assert widths[0] == max(widths) and widths[3] + stringWidth("beginnings ", "Helvetica", 11) > widths[0]
    tp.write_pdf(os.path.join(folder, "column-stanzas.pdf"), [(content, "<< /Font << /F1 5 0 R >> >>")], [tp.HELVETICA])
    # The same page with a column of short lines beside the first stanza, 8 points past its widest
    # line: that column, not the prose's edge, bounds the stanza's.
    beside = b""
    for k, line in enumerate(["A column of its", "own stands here", "beside the verse."]):
        beside += b"BT /F1 11 Tf 1 0 0 1 %.2f %.1f Tm (%s) Tj ET\n" % (80 + widths[0], 700.0 - 13 * k, line.encode("cp1252"))
    tp.write_pdf(os.path.join(folder, "column-beside.pdf"), [(content + beside, "<< /Font << /F1 5 0 R >> >>")],
                 [tp.HELVETICA])
    content, y = b"", 720.0
    for k, (which, width) in enumerate(FLUSH_MEASURES):
        for line in wrapped(FLUSH_PROSE[which], width):
            x = 540 - stringWidth(line, "Helvetica", 11)
            content += b"BT /F1 11 Tf 1 0 0 1 %.2f %.1f Tm (%s) Tj ET\n" % (x, y, line.encode("cp1252"))
            y -= 13
        y -= 60 if k == 1 else 8
    tp.write_pdf(os.path.join(folder, "flush-right-column.pdf"), [(content, "<< /Font << /F1 5 0 R >> >>")],
                 [tp.HELVETICA])
    content = b""
    for left, top, line, justified in AFTER_ITEMS:
        spaces = (558 - left - stringWidth(line, "Helvetica", 10)) / line.count(" ") if justified else 0
        content += b"BT /F1 10 Tf %.3f Tw 1 0 0 1 %.2f %.2f Tm (%s) Tj ET\n" % (spaces, left, 783 - top,
                                                                                line.encode("cp1252"))
    tp.write_pdf(os.path.join(folder, "after-items.pdf"), [(content, "<< /Font << /F1 5 0 R >> >>")], [tp.HELVETICA])
    return 0


def main(argv):
    if len(argv) == 2 and not argv[1].startswith("-"):
        return latex(argv[1])
    if len(argv) == 3 and argv[1] == "--caret":
        return caret(argv[2])
    if len(argv) == 3 and argv[1] == "--libreoffice":
        return libreoffice(argv[2])
    if len(argv) == 3 and argv[1] == "--rounded":
        return rounded(argv[2])
    if len(argv) == 3 and argv[1] == "--fonts":
        return fonts(argv[2])
    if len(argv) == 3 and argv[1] == "--libreoffice-shapes":
        return libreoffice_shapes(argv[2])
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
