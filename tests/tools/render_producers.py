#!/usr/bin/python3
"""Makes PDF pages of drawings and pictures from independent producers, for the rendering tests and
their benchmark. No page holds a shading, a pattern or transparency.

usage: render_producers.py PRODUCER OUT        (render_producers.py --list names the producers)

  ghostscript-drawings  ps2pdf of PostScript drawings, one page each: strokes of every join and cap
                        and dashes, curves, even-odd and non-zero fills, a clip, rotated and scaled
                        text in the standard fonts (embedded), sampled pictures, thin lines, grey
                        and colour steps, line art, coloured text
  reportlab-drawings    reportlab, DejaVu embedded: line widths from hairlines up, joins, caps, dashes, curves,
                        grey and RGB fills, rotated text, a table of rules, a grid of shapes,
                        paragraphs, polygons (a self-crossing one, one with a hole)
  pdflatex-math         pdflatex: formulas, a table with rules, running text with lists and
                        small type, a picture of lines, circles and boxes
  libreoffice-documents LibreOffice Writer from HTML, fonts embedded: headings and paragraphs,
                        a table with rules, a list and a rule
  images                one picture per page, hand-written: DCT (JPEG), Flate RGB, Flate grey,
                        1-bit, Indexed, inline, and a picture drawn at a quarter of its size
Exit status 0 when OUT was written, 77 when the producer is not installed, 1 when it failed.
"""
import io
import os
import shutil
import sys
import tempfile
import zlib

# The text producers' file writer and program checks serve these pages too.
from text_producers import Missing, libreoffice_export, need, producer_main, run, stream, write_objects

# The pages of the images producer, in order; the tests name them.
IMAGE_PAGES = ["dct", "flate-rgb", "flate-grey", "bitmap", "indexed", "inline", "downscale"]


GS_PAGES = [
    # Joins and caps of wide strokes.
    """
    0.2 0.2 0.6 setrgbcolor 18 setlinewidth
    0 1 2 { /j exch def j setlinejoin j setlinecap
      72 j 170 mul add 560 moveto 60 60 rlineto 60 -60 rlineto 40 80 rlineto stroke } for
    0 setgray /Helvetica findfont 14 scalefont setfont 72 700 moveto (Joins and caps) show
    """,
    # Dashes along straight lines and a curve.
    """
    0 setgray 3 setlinewidth [12 6] 0 setdash 72 520 moveto 540 520 lineto stroke
    [4 4 16 4] 3 setdash 72 460 moveto 540 460 lineto stroke
    0.6 0 0 setrgbcolor 4 setlinewidth [20 10] 0 setdash 72 400 moveto 200 300 400 300 540 400 curveto stroke
    [] 0 setdash 0 setgray /Helvetica findfont 14 scalefont setfont 72 700 moveto (Dashes) show
    """,
    # Non-zero and even-odd stars.
    """
    /star { newpath 0 1 4 { /k exch def k 144 mul 90 add dup cos 100 mul exch sin 100 mul
      k 0 eq { moveto } { lineto } ifelse } for closepath } def
    gsave 180 450 translate 0.9 0.3 0.1 setrgbcolor star fill grestore
    gsave 420 450 translate 0.1 0.6 0.3 setrgbcolor star eofill grestore
    0 setgray /Times-Bold findfont 16 scalefont setfont 72 720 moveto (Stars) show
    """,
    # Curves: a ring from two arcs and Bezier petals.
    """
    0.3 0.3 0.8 setrgbcolor newpath 200 400 90 0 360 arc 200 400 50 360 0 arcn fill
    0.8 0.2 0.5 setrgbcolor 0 45 315 { gsave 430 400 translate rotate newpath 0 0 moveto
      40 60 80 60 100 0 curveto 80 -20 40 -20 0 0 curveto fill grestore } for
    0 setgray /Times-Bold findfont 16 scalefont setfont 72 720 moveto (Curves) show
    """,
    # A clip around a grid of lines.
    """
    gsave newpath 300 450 150 0 360 arc clip
      0 0.4 0 setrgbcolor 3 setlinewidth
      150 40 450 { dup 280 moveto 620 lineto } for
      280 40 620 { 150 exch moveto 300 0 rlineto } for stroke grestore
    0 setgray /Helvetica findfont 14 scalefont setfont 72 720 moveto (A clip) show
    """,
    # Rotated and scaled text.
    """
    /Times-Roman findfont 18 scalefont setfont
    0 60 300 { gsave 300 420 translate rotate 0.2 0 0.5 setrgbcolor 20 0 moveto (Rotated) show grestore } for
    0 setgray /Courier findfont [10 0 0 24 0 0] makefont setfont 72 120 moveto (Tall Courier text) show
    """,
    # A sampled picture by PostScript's image operator, in grey and in colour, and a 1-bit mask.
    """
    /Helvetica findfont 14 scalefont setfont 72 720 moveto (Sampled pictures) show
    /ramp 64 string def 0 1 63 { ramp exch dup 4 mul put } for
    gsave 72 420 translate 240 240 scale
      64 64 8 [64 0 0 -64 0 64] { ramp } image
    grestore
    /row 192 string def
    gsave 320 420 translate 220 240 scale
      64 64 8 [64 0 0 -64 0 64]
      { 0 1 63 { /x exch def row x 3 mul x 4 mul put row x 3 mul 1 add 255 x 4 mul sub put
        row x 3 mul 2 add 128 put } for row } false 3 colorimage
    grestore
    gsave 0.8 0 0 setrgbcolor 150 120 translate 160 80 scale
      16 8 true [16 0 0 -8 0 8] {<F0F00F0FF0F00F0FFF00FF00FF00FF00>} imagemask
    grestore
    """,
    # Lines of one point and hairlines at a few angles: the filler's thin-line cases.
    """
    0 setgray
    0 45 315 { /a exch def a 90 mod 0 eq { 0 } { 1 } ifelse setlinewidth
      gsave 306 420 translate a rotate 80 0 moveto 200 0 lineto stroke grestore } for
    /Helvetica findfont 12 scalefont setfont 72 720 moveto (Thin lines) show
    """,
    # Grey and colour steps in flat fills (RGB: readers convert CMYK by formulas of their own).
    """
    0 1 10 { /i exch def i 10 div setgray 72 i 40 mul add 600 36 80 rectfill } for
    0 1 10 { /i exch def i 10 div 0.2 1 i 10 div sub setrgbcolor 72 i 40 mul add 480 36 80 rectfill } for
    0 1 10 { /i exch def 1 i 10 div 0.3 setrgbcolor 72 i 40 mul add 360 36 80 rectfill } for
    0 setgray /Helvetica findfont 12 scalefont setfont 72 720 moveto (Grey and colour steps) show
    """,
    # Line art: a house of filled and stroked polygons, arcs and a framed caption.
    """
    2 setlinewidth 1 setlinejoin
    newpath 150 200 moveto 450 200 lineto 450 420 lineto 150 420 lineto closepath
    gsave 0.95 0.85 0.6 setrgbcolor fill grestore 0 setgray stroke
    newpath 130 420 moveto 300 560 lineto 470 420 lineto closepath
    gsave 0.7 0.2 0.1 setrgbcolor fill grestore stroke
    newpath 270 200 moveto 270 320 lineto 330 320 lineto 330 200 lineto
    gsave 0.4 0.25 0.1 setrgbcolor fill grestore stroke
    newpath 190 340 50 50 rectstroke 360 340 50 50 rectstroke
    newpath 480 650 40 0 360 arc gsave 1 0.8 0 setrgbcolor fill grestore stroke
    /Times-Italic findfont 16 scalefont setfont 200 140 moveto (A house in the sun) show
    190 130 220 30 rectstroke
    """,
    # Coloured text in boxes.
    """
    /Helvetica-Bold findfont 20 scalefont setfont
    0.1 0.3 0.7 setrgbcolor 72 680 moveto (Coloured text) show
    /Times-Roman findfont 12 scalefont setfont
    0 1 3 { /i exch def i 0.15 mul 0.2 0.6 i 0.1 mul sub setrgbcolor
      72 620 i 80 mul sub moveto (Line of coloured words, number ) show i 2 string cvs show
      1 setlinewidth 66 612 i 80 mul sub 300 24 rectstroke } for
    """,
    # Text in the standard fonts, sizes from 10 to 20 points.
    """
    /y 720 def
    [/Times-Roman /Times-Italic /Helvetica-Bold /Courier-Oblique /Palatino-Roman /NewCenturySchlbk-Bold]
    { findfont } forall
    6 array astore /fonts exch def
    0 1 5 { /i exch def fonts i get 10 i 2 mul add scalefont setfont
      72 y moveto (Sphinx of black quartz) show /y y 40 i 4 mul add sub def } for
    """,
    # Rectangles at fractional positions and sizes: the filler's pixel-centre rule.
    """
    0 1 7 { /i exch def 0.1 0.2 0.5 setrgbcolor
      72 i 60 mul add i 0.125 mul add 500 i 0.3 mul add 30 i 0.25 mul add 40 i 0.4 mul sub rectfill
      0.6 0.1 0.1 setrgbcolor 72 i 60 mul add 300 i 0.45 mul add 10.5 i 0.1 mul add 90.5 rectfill } for
    0 setgray /Helvetica findfont 12 scalefont setfont 72 720 moveto (Fractional rectangles) show
    """,
    # Wide lines crossing at angles, with caps and mitre limits.
    """
    0 0.5 0.5 setrgbcolor 8 setlinewidth 0 setlinejoin 2 setmiterlimit
    100 300 moveto 300 600 lineto 500 300 lineto stroke
    0.5 0 0.5 setrgbcolor 10 setmiterlimit 12 setlinewidth 2 setlinecap
    150 200 moveto 300 450 lineto 450 200 lineto stroke
    0 setgray /Helvetica findfont 12 scalefont setfont 72 720 moveto (Mitres) show
    """,
]


def ghostscript_drawings(out):
    need("gs")
    with tempfile.TemporaryDirectory() as work:
        ps = os.path.join(work, "in.ps")
        with open(ps, "w") as f:
            for page in GS_PAGES:
                f.write(page + "\nshowpage\n")
        run(["gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=pdfwrite", "-sPAPERSIZE=letter",
             # The standard fonts embedded too, so that the pages judge drawing, not substitutes.
             "-sOutputFile=" + out, "-c", "<< /NeverEmbed [ ] >> setdistillerparams", "-f", ps])


DEJAVU = "/usr/share/fonts/truetype/dejavu/"


def reportlab_drawings(out):
    # DejaVu fonts embedded, so that no reader draws the text with a substitute.
    from reportlab.pdfgen import canvas
    from reportlab.pdfbase import pdfmetrics
    from reportlab.pdfbase.ttfonts import TTFont
    for name in ("DejaVuSans", "DejaVuSans-Bold", "DejaVuSerif", "DejaVuSansMono"):
        if not os.path.exists(DEJAVU + name + ".ttf"):
            raise Missing("fonts-dejavu-core is not installed")
        pdfmetrics.registerFont(TTFont(name, DEJAVU + name + ".ttf"))
    c = canvas.Canvas(out, pagesize=(612, 792))
    # Line widths, joins, caps.
    c.setFont("DejaVuSans", 14)
    c.drawString(72, 740, "Line widths, joins and caps")
    for i, width in enumerate([0.25, 0.5, 1, 2, 4, 8, 16]):
        c.setLineWidth(width)
        c.setLineJoin(i % 3)
        c.setLineCap(i % 3)
        c.setStrokeColorRGB(0.1 * i, 0.2, 0.8 - 0.1 * i)
        p = c.beginPath()
        p.moveTo(72 + 70 * i, 640)
        p.lineTo(110 + 70 * i, 700)
        p.lineTo(130 + 70 * i, 620)
        c.drawPath(p)
    c.setLineWidth(2)
    for i, dash in enumerate([(3, 3), (10, 4), (1, 2), (12, 3, 3, 3)]):
        c.setDash(*dash) if len(dash) == 2 else c.setDash(list(dash), 0)
        c.line(72, 560 - 20 * i, 540, 560 - 20 * i)
    c.setDash()
    c.setFillGray(0.5)
    c.setStrokeColorRGB(0, 0, 0)
    c.circle(200, 300, 100, stroke=1, fill=1)
    c.setFillColorRGB(0.1, 0.7, 0.9)
    c.ellipse(330, 220, 540, 380, stroke=0, fill=1)
    c.showPage()
    # Curves, rotated text.
    c.setFont("DejaVuSerif", 14)
    c.drawString(72, 740, "Curves and turned text")
    c.setLineWidth(3)
    for i in range(6):
        c.setStrokeColorRGB(1 - i / 6.0, i / 6.0, 0.7)
        c.bezier(72, 600 - 40 * i, 200, 700 - 40 * i, 350, 500 - 40 * i, 540, 600 - 40 * i)
    c.setFillColorRGB(0.5, 0, 0.3)
    for angle in range(0, 360, 45):
        c.saveState()
        c.translate(306, 250)
        c.rotate(angle)
        c.setFont("DejaVuSans-Bold", 12)
        c.drawString(30, 0, "turned %d" % angle)
        c.restoreState()
    c.showPage()
    # A table of rules.
    c.setFont("DejaVuSans", 14)
    c.drawString(72, 740, "A table")
    c.setLineWidth(1)
    for row in range(6):
        y = 700 - 40 * row
        c.line(72, y, 540, y)
        if row < 5:
            c.setFont("DejaVuSansMono", 12)
            for col in range(3):
                c.drawString(82 + 156 * col, y - 26, "cell %d,%d = %d" % (row, col, row * col * 37))
    for col in range(4):
        c.line(72 + 156 * col, 700, 72 + 156 * col, 500)
    c.showPage()
    # Small shapes: discs, rounded boxes and triangles in a grid of colours.
    c.setFont("DejaVuSans", 14)
    c.drawString(72, 740, "Small shapes")
    c.setLineWidth(1)
    for row in range(6):
        for col in range(8):
            x, y = 80 + 58 * col, 640 - 58 * row
            c.setFillColorRGB(col / 7.0, row / 5.0, 0.5)
            kind = (row + col) % 3
            if kind == 0:
                c.circle(x + 20, y + 20, 18, stroke=1, fill=1)
            elif kind == 1:
                c.roundRect(x, y, 40, 40, 8, stroke=0, fill=1)
            else:
                p = c.beginPath()
                p.moveTo(x, y)
                p.lineTo(x + 40, y)
                p.lineTo(x + 20, y + 40)
                p.close()
                c.drawPath(p, stroke=1, fill=1)
    c.showPage()
    # Paragraphs of running text in two faces and three sizes.
    y = 720
    for face, size in (("DejaVuSerif", 16), ("DejaVuSans", 12), ("DejaVuSerif", 10)):
        c.setFont(face, size)
        for line in ("Sphinx of black quartz, judge my vow.", "How vexingly quick daft zebras jump!"):
            c.drawString(72, y, line)
            y -= size * 1.6
        y -= 20
    c.showPage()
    # Polygons: a filled and stroked hexagon, a self-crossing bow tie, a square with a hole.
    c.setFont("DejaVuSans", 14)
    c.drawString(72, 740, "Polygons")
    import math
    c.setLineWidth(3)
    c.setStrokeColorRGB(0.1, 0.1, 0.1)
    c.setFillColorRGB(0.9, 0.6, 0.1)
    p = c.beginPath()
    for k in range(6):
        angle = math.pi / 3 * k
        (p.moveTo if k == 0 else p.lineTo)(180 + 90 * math.cos(angle), 560 + 90 * math.sin(angle))
    p.close()
    c.drawPath(p, stroke=1, fill=1)
    c.setFillColorRGB(0.2, 0.5, 0.8)
    p = c.beginPath()
    p.moveTo(320, 480)
    p.lineTo(520, 640)
    p.lineTo(520, 480)
    p.lineTo(320, 640)
    p.close()
    c.drawPath(p, stroke=0, fill=1)
    c.setFillColorRGB(0.3, 0.6, 0.2)
    p = c.beginPath()
    p.rect(120, 160, 220, 220)
    p.rect(170, 210, 120, 120)
    c.drawPath(p, stroke=0, fill=1, fillMode=1)
    c.showPage()
    c.save()


def pdflatex_math(out):
    need("pdflatex")
    # No itemize: its bullet comes out as a bitmap (Type 3) font, which this set leaves out.
    tex = r"""\documentclass{article}
\pagestyle{empty}
\begin{document}
\section*{Formulas}
$$\int_0^\infty e^{-x^2}\,dx = \frac{\sqrt{\pi}}{2}, \qquad \sum_{n=1}^\infty \frac{1}{n^2} = \frac{\pi^2}{6}$$
$$A = \left(\begin{array}{ccc} a_{11} & a_{12} & a_{13} \\ a_{21} & a_{22} & a_{23} \end{array}\right),
  \quad \sqrt[3]{x^3+y^3} \le \|v\|_\infty$$
\begin{enumerate}\item First item with \emph{emphasis} \item Second item, \textbf{bold} \item {\small small} and {\tiny tiny}\end{enumerate}
\newpage
\section*{A table}
\begin{tabular}{|l|r|c|}\hline
Name & Value & Note \\\hline\hline
alpha & 1.25 & $\alpha$ \\\hline
beta & 22.5 & $\beta^2$ \\\hline
gamma & 333 & $\Gamma(n)$ \\\hline
\end{tabular}
\vspace{1cm}

\rule{10cm}{0.4pt}\par\rule{10cm}{2pt}\par\rule{4cm}{1cm}
\newpage
\section*{Running text}
Set in ten-point type, this page is mostly words: the quick brown box jumps over the lazy dog,
pack my bag with twelve dozen jugs of wine, sphinx of black quartz, judge my vow.\footnote{A
footnote in smaller type.} How vexingly quick daft zebras jump; the five boxing wizards jump
quickly. \emph{Amazingly few discotheques provide jukeboxes.} {\sffamily Sans serif words} and
{\ttfamily typewriter words} end the paragraph.
\begin{enumerate}\item One \item Two, with $x_i^2 + y_i^2 = r^2$ \item Three\end{enumerate}
\newpage
\section*{A picture}
\setlength{\unitlength}{1mm}
\begin{picture}(120,100)
\put(0,0){\line(1,0){120}}\put(0,0){\line(0,1){100}}\put(0,0){\line(6,5){120}}
\put(60,50){\circle{40}}\put(60,50){\circle*{10}}\put(20,80){\vector(1,-1){20}}
\put(90,20){\oval(40,20)}\put(5,90){\framebox(30,8){a framed box}}
\end{picture}
\end{document}
"""
    with tempfile.TemporaryDirectory() as work:
        with open(os.path.join(work, "m.tex"), "w") as f:
            f.write(tex)
        run(["pdflatex", "-interaction=batchmode", "-no-shell-escape", "m.tex"], cwd=work)
        shutil.copyfile(os.path.join(work, "m.pdf"), out)


LIBREOFFICE_HTML = """<html><head><meta charset="utf-8"><style>
body { font-family: 'DejaVu Serif'; font-size: 12pt; }
h1 { font-family: 'DejaVu Sans'; color: #1a4d80; }
td, th { border: 1px solid black; padding: 4pt; font-family: 'DejaVu Sans'; }
</style></head><body>
<h1>A report from the office suite</h1>
<p>The first paragraph is set in a serif face at twelve points. It runs over a few lines so that the
page holds real running text: sphinx of black quartz, judge my vow; how vexingly quick daft zebras
jump.</p>
<p><b>Bold words</b>, <i>italic words</i> and <span style="color: #b03020">red words</span> close it.</p>
<h2 style="page-break-before: always">A table with rules</h2>
<table cellspacing="0"><tr><th>Item</th><th>Count</th><th>Price</th></tr>
<tr><td>Apples</td><td>12</td><td>3.60</td></tr>
<tr><td>Pears</td><td>7</td><td>2.45</td></tr>
<tr><td>Plums</td><td>30</td><td>4.20</td></tr></table>
<h2 style="page-break-before: always">A list</h2>
<ul><li>One point of the list</li><li>Another, a little longer than the first</li>
<li style="color: #206020">A green one</li></ul>
<hr>
<p style="font-family: 'DejaVu Sans Mono'; font-size: 10pt">monospaced: 0123456789 ABCDEF</p>
</body></html>
"""


def libreoffice_documents(out):
    """LibreOffice Writer's PDF export (fonts embedded) of a small HTML document of three pages."""
    libreoffice_export("doc.html", LIBREOFFICE_HTML, out, timeout=90)


def picture(width, height):
    """An RGB picture of bands, a disc and a diagonal, so that a misplaced or mis-scaled sample shows."""
    from PIL import Image, ImageDraw
    image = Image.new("RGB", (width, height), (255, 255, 255))
    draw = ImageDraw.Draw(image)
    for i in range(0, width, max(2, width // 12)):
        draw.rectangle([i, 0, i + max(1, width // 24), height // 2], fill=((i * 7) % 256, 90, 220 - (i % 200)))
    draw.ellipse([width // 4, height // 3, 3 * width // 4, height - 2], fill=(230, 120, 20), outline=(0, 0, 0))
    draw.line([0, height - 1, width - 1, 0], fill=(20, 20, 160), width=max(1, width // 40))
    return image


def write_pdf(out, pages):
    """pages: one (content, xobject or None) per page; an xobject is the bytes of an image stream,
    named /Im0 in the page's resources."""
    objects = [b"<< /Type /Catalog /Pages 2 0 R >>", None]
    kids = []
    for content, xobject in pages:
        page_number = len(objects) + 1
        kids.append(page_number)
        resources = b"<< /ProcSet [/PDF /ImageB /ImageC /ImageI] >>"
        if xobject is not None:
            resources = b"<< /XObject << /Im0 %d 0 R >> >>" % (page_number + 2)
        objects.append(b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources " + resources +
                       b" /Contents %d 0 R >>" % (page_number + 1))
        objects.append(stream(b"", content))
        if xobject is not None:
            objects.append(xobject)
    objects[1] = b"<< /Type /Pages /Kids [" + b" ".join(b"%d 0 R" % k for k in kids) + b"] /Count %d >>" % len(kids)
    write_objects(out, objects, b"1.4")


def image_xobject(width, height, colour_space, bits, filter_name, data):
    filt = b" /Filter /" + filter_name if filter_name else b""
    return stream(b"/Type /XObject /Subtype /Image /Width %d /Height %d /ColorSpace %s /BitsPerComponent %d%s"
                  % (width, height, colour_space, bits, filt), data)


def images(out):
    from PIL import Image
    rgb = picture(96, 64)
    grey = rgb.convert("L")
    place = b"q 432 0 0 288 90 400 cm /Im0 Do Q\n"
    pages = []
    jpeg = io.BytesIO()
    rgb.save(jpeg, "JPEG", quality=92)
    pages.append((place, image_xobject(96, 64, b"/DeviceRGB", 8, b"DCTDecode", jpeg.getvalue())))
    pages.append((place, image_xobject(96, 64, b"/DeviceRGB", 8, b"FlateDecode", zlib.compress(rgb.tobytes()))))
    pages.append((place, image_xobject(96, 64, b"/DeviceGray", 8, b"FlateDecode", zlib.compress(grey.tobytes()))))
    # 1-bit: PIL's mode "1" packs rows MSB first with 1 for white, as DeviceGray 1-bit wants.
    bitmap = grey.point(lambda v: 255 if v > 128 else 0).convert("1")
    pages.append((place, image_xobject(96, 64, b"/DeviceGray", 1, b"FlateDecode", zlib.compress(bitmap.tobytes()))))
    # Indexed on a palette of 16 colours, 4-bit samples (two to a byte).
    indexed = rgb.quantize(colors=16)
    palette = bytes(indexed.getpalette()[:48])
    samples = indexed.tobytes()
    packed = bytearray()
    for y in range(64):
        row = samples[y * 96:(y + 1) * 96]
        for x in range(0, 96, 2):
            packed.append((row[x] << 4) | row[x + 1])
    colour_space = b"[/Indexed /DeviceRGB 15 <" + palette.hex().encode() + b">]"
    pages.append((place, image_xobject(96, 64, colour_space, 4, b"FlateDecode", zlib.compress(bytes(packed)))))
    # Inline: a small RGB picture in ASCIIHex inside the content.
    small = picture(24, 16)
    inline = (b"q 432 0 0 288 90 400 cm BI /W 24 /H 16 /CS /RGB /BPC 8 /F /AHx ID\n" +
              small.tobytes().hex().encode() + b">\nEI Q\n")
    pages.append((inline, None))
    # A 384x256 picture drawn on 96x64 points: a 4x downscale at 72 dpi.
    large = picture(384, 256)
    pages.append((b"q 96 0 0 64 90 400 cm /Im0 Do Q\n",
                  image_xobject(384, 256, b"/DeviceRGB", 8, b"FlateDecode", zlib.compress(large.tobytes()))))
    assert len(pages) == len(IMAGE_PAGES)
    write_pdf(out, pages)


PRODUCERS = {
    "ghostscript-drawings": ghostscript_drawings,
    "reportlab-drawings": reportlab_drawings,
    "pdflatex-math": pdflatex_math,
    "images": images,
    "libreoffice-documents": libreoffice_documents,
}



if __name__ == "__main__":
    sys.exit(producer_main(PRODUCERS, __doc__))
