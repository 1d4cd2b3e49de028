#!/usr/bin/python3
"""Makes PDF files from independent producers, for the text and rewrite tests and their benchmarks.

usage: text_producers.py PRODUCER OUT [PAGES]     (text_producers.py --list names the producers)

Every page holds the same few lines with the page number in the first one, so that a file of many
pages reads like one of a few. The producers:
  ghostscript     ps2pdf of PostScript in the standard fonts, with a Symbol and a ZapfDingbats line
  reportlab       the standard-14 fonts, not embedded and without Widths, with Symbol and ZapfDingbats
  reportlab-ttf   a TrueType font (DejaVu Sans) embedded as a subset
  reportlab-cjk   Chinese and Japanese through reportlab's UnicodeCIDFont (Type 0, not embedded)
  pdflatex        Type 1 fonts embedded by pdflatex (Computer Modern)
  pdflatex-ligatures
                  pdflatex with the ligatures ff, fi, fl, ffi and ffl in its words
  type0-rksj      a hand-written Type 0 font on 90ms-RKSJ-H with Shift-JIS strings
  type0-ucs2      a hand-written Type 0 font on UniGB-UCS2-H with UCS-2 strings
  type0-identity  a hand-written Type 0 font on Identity-H with a ToUnicode CMap and an embedded
                  TrueType subset made by fontTools
  libreoffice     LibreOffice Writer's PDF export of a plain text file
Pages of graphics (with a line of text), for the tests that write pages back:
  cairo           pycairo: filled and dashed paths, curves, a clip, a linear gradient, an RGB
                  picture and DejaVu Sans text
  img2pdf         img2pdf: a PNG (RGB, 150 dpi) and a greyscale JPEG (96 dpi) page by turns
  reportlab-graphics
                  reportlab: paths, a clip, an RGB picture, and form XObjects (one inside another)
Exit status 0 when OUT was written, 77 when the producer is not installed, 1 when it failed.
"""
import io
import os
import shutil
import subprocess
import sys
import tempfile
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from pdf_objects import pdf_bytes  # noqa: E402

DEJAVU = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"

# Latin lines without ligature pairs (fi, fl, ff) and quotes, whose Unicode producers spell in
# different ways.
LATIN = ["Page {page} of the text test", "The quick brown box jumps over the lazy dog 0123456789",
         "Pack my bag with twelve dozen jugs of wine."]


class Missing(Exception):
    pass


def need(program):
    if not shutil.which(program):
        raise Missing(program + " is not installed")


def run(args, cwd=None, timeout=120):
    subprocess.run(args, cwd=cwd, check=True, timeout=timeout, stdin=subprocess.DEVNULL,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def ps_string(text):
    return "(" + text.replace("\\", "\\\\").replace("(", "\\(").replace(")", "\\)") + ")"


def ghostscript(out, pages):
    need("gs")
    lines = []
    for page in range(1, pages + 1):
        lines.append("/Times-Roman findfont 14 scalefont setfont 72 720 moveto %s show" %
                     ps_string(LATIN[0].format(page=page)))
        lines.append("/Helvetica-Bold findfont 12 scalefont setfont 72 696 moveto %s show" % ps_string(LATIN[1]))
        lines.append("/Courier findfont 10 scalefont setfont 72 676 moveto %s show" % ps_string(LATIN[2]))
        # A font outside the standard 14, which Ghostscript embeds.
        lines.append("/URWBookman-Light findfont 11 scalefont setfont 72 656 moveto (Sphinx of black quartz, judge my vow) show")
        # Symbol: alpha beta gamma delta, sum; ZapfDingbats: check marks and crosses.
        lines.append("/Symbol findfont 12 scalefont setfont 72 650 moveto (abgd S) show")
        lines.append("/ZapfDingbats findfont 12 scalefont setfont 72 630 moveto (3478) show")
        lines.append("showpage")
    with tempfile.TemporaryDirectory() as work:
        ps = os.path.join(work, "in.ps")
        with open(ps, "w") as f:
            f.write("\n".join(lines) + "\n")
        run(["gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=pdfwrite", "-sOutputFile=" + out, ps])


def reportlab(out, pages):
    from reportlab.pdfgen import canvas
    c = canvas.Canvas(out, pagesize=(612, 792))
    for page in range(1, pages + 1):
        c.setFont("Times-Roman", 14)
        c.drawString(72, 720, LATIN[0].format(page=page))
        c.setFont("Helvetica", 12)
        c.drawString(72, 696, LATIN[1])
        c.setFont("Courier-Bold", 10)
        c.drawString(72, 676, LATIN[2])
        c.setFont("Helvetica-Oblique", 11)
        c.drawString(72, 656, "Sphinx of black quartz, judge my vow")
        # reportlab takes Unicode and writes the fonts' own codes.
        c.setFont("Symbol", 12)
        c.drawString(72, 630, "αβγδ Σ")
        c.setFont("ZapfDingbats", 12)
        c.drawString(72, 610, "✓✔✗✘")
        c.showPage()
    c.save()


def reportlab_ttf(out, pages):
    from reportlab.pdfgen import canvas
    from reportlab.pdfbase import pdfmetrics
    from reportlab.pdfbase.ttfonts import TTFont
    if not os.path.exists(DEJAVU):
        raise Missing("fonts-dejavu-core is not installed")
    pdfmetrics.registerFont(TTFont("DejaVuSans", DEJAVU))
    c = canvas.Canvas(out, pagesize=(612, 792))
    for page in range(1, pages + 1):
        c.setFont("DejaVuSans", 14)
        c.drawString(72, 720, LATIN[0].format(page=page))
        c.setFont("DejaVuSans", 12)
        c.drawString(72, 696, LATIN[1])
        c.drawString(72, 676, "Grüße aus Köln, déjà vu, naïve façade")
        c.drawString(72, 656, "Ελληνικά: αβγδ → ✓")
        c.showPage()
    c.save()


def reportlab_cjk(out, pages):
    from reportlab.pdfgen import canvas
    from reportlab.pdfbase import pdfmetrics
    from reportlab.pdfbase.cidfonts import UnicodeCIDFont
    pdfmetrics.registerFont(UnicodeCIDFont("STSong-Light"))
    pdfmetrics.registerFont(UnicodeCIDFont("HeiseiMin-W3"))
    c = canvas.Canvas(out, pagesize=(612, 792))
    for page in range(1, pages + 1):
        c.setFont("Helvetica", 12)
        c.drawString(72, 740, LATIN[0].format(page=page))
        c.setFont("STSong-Light", 14)
        c.drawString(72, 710, "中文文本的测试")
        c.setFont("HeiseiMin-W3", 14)
        c.drawString(72, 680, "日本語のテキスト")
        c.showPage()
    c.save()


def pdflatex(out, pages):
    need("pdflatex")
    body = []
    for page in range(1, pages + 1):
        body.append(LATIN[0].format(page=page) + "\n\n" + LATIN[1] + "\n\n\\textbf{" + LATIN[2] +
                    "}\n\n\\textit{Sphinx of black quartz, judge my vow}\n\\newpage")
    latex(out, "\n".join(body))


def pdflatex_ligatures(out, pages):
    need("pdflatex")
    body = []
    for page in range(1, pages + 1):
        body.append("Page %d: the office of the fluffy first affine waffle\n\n"
                    "\\textit{Baffled officials find flawless souffles}\n\\newpage" % page)
    latex(out, "\n".join(body))


def latex(out, body):
    """pdflatex of the body in an article without page numbers."""
    tex = "\\documentclass{article}\n\\pagestyle{empty}\n\\begin{document}\n" + body + "\n\\end{document}\n"
    with tempfile.TemporaryDirectory() as work:
        with open(os.path.join(work, "t.tex"), "w") as f:
            f.write(tex)
        run(["pdflatex", "-interaction=batchmode", "-no-shell-escape", "t.tex"], cwd=work)
        shutil.copyfile(os.path.join(work, "t.pdf"), out)


def write_pdf(out, page_objects, shared):
    """A PDF of pages: page_objects is one (content, resources) pair per page, shared the further
    objects (numbered from 3 + 2 * pages, in order), each the bytes between "obj" and "endobj"."""
    pages = len(page_objects)
    first_shared = 3 + 2 * pages
    objects = [b"<< /Type /Catalog /Pages 2 0 R >>",
               ("<< /Type /Pages /Kids [%s] /Count %d >>" %
                (" ".join("%d 0 R" % (3 + 2 * i) for i in range(pages)), pages)).encode()]
    for i, (content, resources) in enumerate(page_objects):
        objects.append(("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources %s /Contents %d 0 R >>" %
                        (resources, 4 + 2 * i)).encode())
        objects.append(stream(b"", content))
    objects.extend(shared)
    assert len(objects) == first_shared - 1 + len(shared)
    write_objects(out, objects, b"1.6")


def write_objects(out, objects, version):
    """Writes objects (each the bytes between "obj" and "endobj", numbered from 1, the catalog
    first) as a PDF file with a classic cross-reference table."""
    with open(out, "wb") as f:
        f.write(pdf_bytes(objects, version))


def stream(dict_text, data):
    return b"<< " + dict_text + b" /Length %d >>\nstream\n" % len(data) + data + b"\nendstream"


def hex_string(data):
    return b"<" + data.hex().encode() + b">"


def helvetica_line(page):
    return b"BT /F0 12 Tf 72 740 Td (" + LATIN[0].format(page=page).encode() + b") Tj ET\n"


HELVETICA = b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"


def type0_predefined(out, pages, big, small, font, encoding, ordering, widths, descriptor):
    # One Type 0 font without a program on a predefined CMap: a large line of the CMap's codes
    # (big), a small one (small, the string as written) and a Helvetica line per page.
    page_objects = []
    for page in range(1, pages + 1):
        content = (helvetica_line(page) + b"BT /F1 16 Tf 72 700 Td " + hex_string(big) + b" Tj ET\n" +
                   b"BT /F1 12 Tf 72 670 Td " + small + b" Tj ET\n")
        page_objects.append((content, "<< /Font << /F0 %d 0 R /F1 %d 0 R >> >>" % (3 + 2 * pages, 4 + 2 * pages)))
    shared = [
        HELVETICA,
        b"<< /Type /Font /Subtype /Type0 /BaseFont /%s /Encoding /%s "
        b"/DescendantFonts [%d 0 R] >>" % (font, encoding, 5 + 2 * pages),
        b"<< /Type /Font /Subtype /CIDFontType0 /BaseFont /%s /CIDSystemInfo << /Registry (Adobe) "
        b"/Ordering (%s) /Supplement 2 >> /FontDescriptor %d 0 R /DW 1000 /W [%s] >>"
        % (font, ordering, 6 + 2 * pages, widths),
        b"<< /Type /FontDescriptor /FontName /%s /Flags 6 %s >>" % (font, descriptor),
    ]
    write_pdf(out, page_objects, shared)


def type0_rksj(out, pages):
    # Ryumin-Light on 90ms-RKSJ-H: one byte codes 0x20-0x7e are proportional half-width CIDs
    # 231-325, two byte codes full-width CIDs of 1000.
    type0_predefined(out, pages, "日本語のテキスト".encode("shift_jis"), b"(ShiftJIS 2024)", b"Ryumin-Light",
                     b"90ms-RKSJ-H", b"Japan1", b"231 325 500",
                     b"/FontBBox [-170 -331 1024 903] /ItalicAngle 0 /Ascent 723 /Descent -241 /CapHeight 709 "
                     b"/StemV 69")


def type0_ucs2(out, pages):
    # STSong-Light on UniGB-UCS2-H: two byte UCS-2 codes; the ASCII range goes to the proportional
    # CIDs 1-95 of Adobe-GB1.
    type0_predefined(out, pages, "中文文本的测试".encode("utf-16-be"), hex_string("UCS2 text 42".encode("utf-16-be")),
                     b"STSong-Light", b"UniGB-UCS2-H", b"GB1", b"1 95 500",
                     b"/FontBBox [-25 -254 1000 880] /ItalicAngle 0 /Ascent 880 /Descent -120 /CapHeight 880 "
                     b"/StemV 93")


def identity_subset(path, chars):
    """The TrueType font at path cut down by fontTools to the characters chars shows, glyph ids
    kept, for a Type 0 font on Identity-H or -V whose codes are the glyph ids: (program bytes,
    {character: glyph id}, {glyph id: width in 1/1000}, ToUnicode CMap bytes). Characters the font
    lacks are left out."""
    from fontTools.ttLib import TTFont
    from fontTools import subset
    if not os.path.exists(path):
        raise Missing("%s is not installed" % path)
    font = TTFont(path)
    cmap = font.getBestCmap()
    chars = sorted(c for c in set(chars) if ord(c) in cmap)
    options = subset.Options()
    options.retain_gids = True
    options.notdef_outline = True
    options.name_IDs = ["*"]
    subsetter = subset.Subsetter(options)
    subsetter.populate(unicodes=[ord(c) for c in chars])
    gid_of = {c: font.getGlyphID(cmap[ord(c)]) for c in chars}
    upem = font["head"].unitsPerEm
    widths = {gid_of[c]: round(font["hmtx"][cmap[ord(c)]][0] * 1000 / upem) for c in chars}
    subsetter.subset(font)
    program = io.BytesIO()
    font.save(program)
    bfchar = b"".join(b"<%04x> <%s>\n" % (gid_of[c], c.encode("utf-16-be").hex().encode()) for c in chars)
    to_unicode = (b"/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
                  b"/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
                  b"/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
                  b"1 begincodespacerange\n<0000> <ffff>\nendcodespacerange\n" +
                  b"%d beginbfchar\n" % len(chars) + bfchar + b"endbfchar\n"
                  b"endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n")
    return program.getvalue(), gid_of, widths, to_unicode


def type0_identity(out, pages):
    # DejaVu Sans cut down by fontTools to the characters shown, glyph ids kept, so that the codes
    # of Identity-H are the glyph ids; a ToUnicode CMap gives their text.
    lines = ["Grüße aus Köln, déjà vu", "Ελληνικά αβγδ → ✓ ★", LATIN[2]]
    program, gid_of, widths, to_unicode = identity_subset(DEJAVU, "".join(lines) + "0123456789")

    def codes(text):
        return b"".join(gid_of[c].to_bytes(2, "big") for c in text if c in gid_of)

    w = b"[" + b" ".join(b"%d [%d]" % (gid, widths[gid]) for gid in sorted(widths)) + b"]"
    page_objects = []
    for page in range(1, pages + 1):
        content = helvetica_line(page)
        for n, line in enumerate(lines):
            content += b"BT /F1 14 Tf 72 %d Td " % (700 - 26 * n) + hex_string(codes(line)) + b" Tj ET\n"
        page_objects.append((content, "<< /Font << /F0 %d 0 R /F1 %d 0 R >> >>" % (3 + 2 * pages, 4 + 2 * pages)))
    base = 3 + 2 * pages
    shared = [
        HELVETICA,
        b"<< /Type /Font /Subtype /Type0 /BaseFont /ABCDEF+DejaVuSans /Encoding /Identity-H "
        b"/DescendantFonts [%d 0 R] /ToUnicode %d 0 R >>" % (base + 2, base + 4),
        b"<< /Type /Font /Subtype /CIDFontType2 /BaseFont /ABCDEF+DejaVuSans /CIDSystemInfo << /Registry (Adobe) "
        b"/Ordering (Identity) /Supplement 0 >> /FontDescriptor %d 0 R /DW 1000 /W " % (base + 3) + w +
        b" /CIDToGIDMap /Identity >>",
        b"<< /Type /FontDescriptor /FontName /ABCDEF+DejaVuSans /Flags 32 /FontBBox [-1021 -463 1793 1232] "
        b"/ItalicAngle 0 /Ascent 928 /Descent -236 /CapHeight 729 /StemV 80 /FontFile2 %d 0 R >>" % (base + 5),
        stream(b"", to_unicode),
        stream(b"/Length1 %d" % len(program), program),
    ]
    write_pdf(out, page_objects, shared)


def libreoffice_export(name, text, out, export="pdf:writer_pdf_Export", timeout=120):
    """LibreOffice's PDF export of text written to a file called name; Missing without LibreOffice."""
    program = shutil.which("soffice") or shutil.which("libreoffice")
    if not program:
        raise Missing("LibreOffice (libreoffice-writer-nogui) is not installed")
    with tempfile.TemporaryDirectory() as work:
        source = os.path.join(work, name)
        with open(source, "w") as f:
            f.write(text)
        # A profile of its own, so that a LibreOffice the user has open does not take the job.
        run([program, "--headless", "-env:UserInstallation=file://" + work + "/profile", "--convert-to", export,
             "--outdir", work, source], timeout=timeout)
        shutil.copyfile(os.path.join(work, os.path.splitext(name)[0] + ".pdf"), out)


def libreoffice(out, pages):
    text = "".join("\n".join([LATIN[0].format(page=page)] + LATIN[1:]) + "\n" + ("\f" if page < pages else "")
                   for page in range(1, pages + 1))
    libreoffice_export("text.txt", text, out, export="pdf", timeout=90)


def picture(width, height, mode="RGB"):
    """A picture with bands and a disc, in PIL's mode, so that a misplaced sample shows."""
    from PIL import Image, ImageDraw
    image = Image.new("RGB", (width, height), (255, 255, 255))
    draw = ImageDraw.Draw(image)
    for i in range(0, width, 16):
        draw.rectangle([i, 0, i + 7, height // 2], fill=((i * 5) % 256, 80, 200 - (i % 200)))
    draw.ellipse([width // 4, height // 3, 3 * width // 4, height - 4], fill=(230, 120, 20), outline=(0, 0, 0))
    return image.convert(mode)


def cairo(out, pages):
    import cairo as pycairo
    surface = pycairo.PDFSurface(out, 612, 792)
    ctx = pycairo.Context(surface)
    image = picture(96, 64)
    data = bytearray()
    for r, g, b in image.getdata():
        data += bytes((b, g, r, 255))
    stride = pycairo.ImageSurface.format_stride_for_width(pycairo.FORMAT_RGB24, 96)
    assert stride == 96 * 4
    bitmap = pycairo.ImageSurface.create_for_data(data, pycairo.FORMAT_RGB24, 96, 64, stride)
    for page in range(1, pages + 1):
        ctx.select_font_face("DejaVu Sans", pycairo.FONT_SLANT_NORMAL, pycairo.FONT_WEIGHT_NORMAL)
        ctx.set_font_size(14)
        ctx.set_source_rgb(0, 0, 0)
        ctx.move_to(72, 72)
        ctx.show_text(LATIN[0].format(page=page))
        ctx.set_source_rgb(0.1, 0.4, 0.8)
        ctx.rectangle(72, 100, 200, 80)
        ctx.fill()
        ctx.set_source_rgb(0.8, 0.1, 0.1)
        ctx.set_line_width(4)
        ctx.set_dash([12, 6])
        ctx.move_to(72, 220)
        ctx.curve_to(150, 160, 250, 300, 340, 220)
        ctx.stroke()
        ctx.set_dash([])
        # A disc clipping a grid of lines.
        ctx.save()
        ctx.arc(450, 160, 60, 0, 6.283185307)
        ctx.clip()
        ctx.set_source_rgb(0, 0.5, 0)
        ctx.set_line_width(2)
        for x in range(380, 530, 10):
            ctx.move_to(x, 90)
            ctx.line_to(x + 40, 240)
        ctx.stroke()
        ctx.restore()
        gradient = pycairo.LinearGradient(72, 300, 272, 300)
        gradient.add_color_stop_rgb(0, 1, 1, 0)
        gradient.add_color_stop_rgb(1, 0, 0.6, 0.6)
        ctx.set_source(gradient)
        ctx.rectangle(72, 300, 200, 60)
        ctx.fill()
        ctx.save()
        ctx.translate(320, 300)
        ctx.scale(2, 2)
        ctx.set_source_surface(bitmap, 0, 0)
        ctx.paint()
        ctx.restore()
        ctx.show_page()
    surface.finish()


def img2pdf(out, pages):
    need("img2pdf")
    with tempfile.TemporaryDirectory() as work:
        files = []
        for page in range(1, pages + 1):
            if page % 2:
                path = os.path.join(work, "p%d.png" % page)
                picture(300, 200).save(path, dpi=(150, 150))
            else:
                path = os.path.join(work, "p%d.jpg" % page)
                picture(240, 160, "L").save(path, dpi=(96, 96), quality=90)
            files.append(path)
        run(["img2pdf", "-o", out] + files)


def reportlab_graphics(out, pages):
    from reportlab.pdfgen import canvas
    from reportlab.lib.utils import ImageReader
    image = ImageReader(picture(120, 80))
    c = canvas.Canvas(out, pagesize=(612, 792))
    # A form XObject drawn by another form.
    c.beginForm("star")
    c.setFillColorRGB(0.9, 0.7, 0.1)
    p = c.beginPath()
    p.moveTo(30, 0)
    p.lineTo(40, 20)
    p.lineTo(60, 20)
    p.lineTo(45, 35)
    p.lineTo(50, 60)
    p.lineTo(30, 45)
    p.lineTo(10, 60)
    p.lineTo(15, 35)
    p.lineTo(0, 20)
    p.lineTo(20, 20)
    p.close()
    c.drawPath(p, stroke=1, fill=1)
    c.endForm()
    c.beginForm("badge")
    c.setFillColorRGB(0.2, 0.3, 0.6)
    c.roundRect(0, 0, 150, 80, 10, stroke=0, fill=1)
    c.saveState()
    c.translate(80, 10)
    c.doForm("star")
    c.restoreState()
    c.endForm()
    for page in range(1, pages + 1):
        c.setFont("Helvetica", 12)
        c.drawString(72, 740, LATIN[0].format(page=page))
        c.setStrokeColorRGB(0.1, 0.5, 0.1)
        c.setLineWidth(3)
        c.setDash(6, 3)
        c.bezier(72, 600, 150, 700, 250, 500, 330, 620)
        c.setDash()
        c.setFillColorCMYK(0, 0.6, 0.9, 0.1)
        c.rect(72, 450, 180, 90, stroke=1, fill=1)
        c.saveState()
        p = c.beginPath()
        p.circle(420, 500, 60)
        c.clipPath(p, stroke=0, fill=0)
        c.drawImage(image, 340, 440, 160, 120)
        c.restoreState()
        c.drawImage(image, 72, 300, 120, 80)
        c.doForm("badge")
        c.saveState()
        c.translate(300, 250)
        c.rotate(15)
        c.doForm("badge")
        c.restoreState()
        c.showPage()
    c.save()


PRODUCERS = {
    "ghostscript": ghostscript,
    "reportlab": reportlab,
    "reportlab-ttf": reportlab_ttf,
    "reportlab-cjk": reportlab_cjk,
    "pdflatex": pdflatex,
    "pdflatex-ligatures": pdflatex_ligatures,
    "type0-rksj": type0_rksj,
    "type0-ucs2": type0_ucs2,
    "type0-identity": type0_identity,
    "libreoffice": libreoffice,
    "cairo": cairo,
    "img2pdf": img2pdf,
    "reportlab-graphics": reportlab_graphics,
}


def main():
    if len(sys.argv) == 2 and sys.argv[1] == "--list":
        print("\n".join(PRODUCERS))
        return 0
    if len(sys.argv) not in (3, 4) or sys.argv[1] not in PRODUCERS:
        sys.stderr.write(__doc__)
        return 2
    pages = int(sys.argv[3]) if len(sys.argv) == 4 else 2
    return produce(sys.argv[1], lambda: PRODUCERS[sys.argv[1]](os.path.abspath(sys.argv[2]), max(1, pages)))


def producer_main(producers, usage):
    """The command line of a producer script: NAME OUT makes the file OUT, --list names the producers.
    Exit status as produce's, 2 for a bad command line."""
    if len(sys.argv) == 2 and sys.argv[1] == "--list":
        print("\n".join(producers))
        return 0
    if len(sys.argv) < 3 or sys.argv[1] not in producers:
        sys.stderr.write(usage)
        return 2
    return produce(sys.argv[1], lambda: producers[sys.argv[1]](os.path.abspath(sys.argv[2])))


def produce(name, make):
    """Runs a producer: the exit status 0, 77 when it is not installed, 1 when it failed."""
    try:
        make()
    except (Missing, ImportError) as e:
        sys.stderr.write("%s: %s\n" % (name, e))
        return 77
    except (subprocess.SubprocessError, OSError) as e:
        sys.stderr.write("%s: %s\n" % (name, e))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
