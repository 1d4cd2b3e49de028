#!/usr/bin/python3
"""Makes the files that typing is judged on, at test time.

usage: type_producers.py DIR
       type_producers.py --libreoffice DIR
       type_producers.py --caret DIR
The first writes DIR/paragraphs.pdf (pdflatex, A4: three justified paragraphs, the middle one the
one typed into) and DIR/blank.pdf (ghostscript: one empty A4 page); the second writes
DIR/libreoffice-paragraphs.pdf (LibreOffice Writer, A4: the same three paragraphs). The third
writes hand-made Letter pages of two Helvetica paragraphs of four lines each (CARET_LINES below):
DIR/caret.pdf, page 1 upright, pages 2, 3 and 4 turned by /Rotate 90, 270 and 180 with their text
drawn turned so that it reads upright as shown; and DIR/scan.pdf, the same four pages with a
grey picture under the text and the text invisible (3 Tr), as the recognised text of a scan is.
Exit status 0 when the files were written, 77 when a producer is not installed, 1 when one failed.
"""
import os
import zlib
import shutil
import subprocess
import sys
import tempfile
from xml.sax.saxutils import escape

PARAGRAPHS = [
    "First paragraph has some words in it that flow across a line or two so that the reflow matters here.",
    "Second paragraph is the one we type into. It has several words as well and continues further along.",
    "Third paragraph stays as it was, untouched by the typing in the paragraph before it.",
]

LATEX = "\\documentclass[a4paper]{article}\n\\begin{document}\n" + "\n\n".join(PARAGRAPHS) + "\n\\end{document}\n"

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


def latex(folder):
    for program in ("pdflatex", "gs"):
        if not shutil.which(program):
            print(f"{program} is not installed", file=sys.stderr)
            return 77
    with tempfile.TemporaryDirectory() as work:
        with open(os.path.join(work, "t.tex"), "w") as f:
            f.write(LATEX)
        subprocess.run(["pdflatex", "-interaction=batchmode", "-no-shell-escape", "t.tex"], cwd=work,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=300)
        made = os.path.join(work, "t.pdf")
        if not os.path.exists(made):
            print("pdflatex made no file", file=sys.stderr)
            return 1
        shutil.copy(made, os.path.join(folder, "paragraphs.pdf"))
    r = subprocess.run(["gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=pdfwrite",
                        "-o", os.path.join(folder, "blank.pdf"),
                        "-c", "<< /PageSize [595 842] >> setpagedevice showpage"], timeout=120)
    return 0 if r.returncode == 0 else 1


def libreoffice(folder):
    program = shutil.which("soffice") or shutil.which("libreoffice")
    if not program:
        print("LibreOffice (libreoffice-writer-nogui) is not installed", file=sys.stderr)
        return 77
    body = "\n".join('<text:p text:style-name="Standard">%s</text:p>' % escape(p) for p in PARAGRAPHS)
    with tempfile.TemporaryDirectory() as work:
        source = os.path.join(work, "paragraphs.fodt")
        with open(source, "w", encoding="utf-8") as f:
            f.write(FODT % body)
        # A profile of its own, so that a LibreOffice the user has open does not take the job.
        try:
            subprocess.run([program, "--headless", "-env:UserInstallation=file://" + work + "/profile",
                            "--convert-to", "pdf", "--outdir", work, source],
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=120)
        except subprocess.TimeoutExpired:
            print("LibreOffice took too long", file=sys.stderr)
            return 1
        made = os.path.join(work, "paragraphs.pdf")
        if not os.path.exists(made):
            print("LibreOffice made no file", file=sys.stderr)
            return 1
        shutil.copy(made, os.path.join(folder, "libreoffice-paragraphs.pdf"))
    return 0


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


def main(argv):
    if len(argv) == 2 and not argv[1].startswith("-"):
        return latex(argv[1])
    if len(argv) == 3 and argv[1] == "--caret":
        return caret(argv[2])
    if len(argv) == 3 and argv[1] == "--libreoffice":
        return libreoffice(argv[2])
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
