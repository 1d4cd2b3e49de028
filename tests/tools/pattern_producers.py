#!/usr/bin/python3
"""Makes PDF pages painted with tiling patterns, for the pattern rendering tests.

usage: pattern_producers.py PRODUCER OUT        (pattern_producers.py --list names the producers)

  hand-written   one page each: a coloured checker cell; an uncoloured cell in two underlying
                 colours; the cell rotated by its Matrix; the cell skewed; a cell smaller than its
                 steps (gaps) painting a wide stroke; a cell holding an image and text; a cell
                 that paints with another tiling pattern
  cairo          rsvg-convert of SVG patterns (cairo writes them as tiling patterns under a
                 flipped page): rotated, skewed and scaled cells, a pattern stroke
  ghostscript    ps2pdf of PostScript makepattern: a coloured and an uncoloured pattern, and the
                 coloured one under a rotated user space
Exit status 0 when OUT was written, 77 when the producer is not installed, 1 when it failed.
"""
import os
import shutil
import sys
import tempfile
import zlib

from text_producers import need, produce, run, stream, write_objects

# Pages of the hand-written producer, in order; the tests name them.
HAND_PAGES = ["coloured", "uncoloured", "rotated", "skewed", "gaps-stroke", "image-text", "nested"]

CHECKER = b"1 0 0 rg 0 0 10 10 re f 0 0.6 0 rg 10 10 10 10 re f 0 0 1 rg 3 13 4 4 re f\n"


def tiling(content, paint=1, bbox=b"0 0 20 20", xstep=20, ystep=20, matrix=None, resources=b"<< >>"):
    m = b" /Matrix [" + matrix + b"]" if matrix else b""
    return stream(b"/Type /Pattern /PatternType 1 /PaintType %d /TilingType 1 /BBox [%s] /XStep %s /YStep %s%s"
                  b" /Resources %s" % (paint, bbox, str(xstep).encode(), str(ystep).encode(), m, resources), content)


def hand_written(out):
    # Objects: catalog, pages, then per page (page, content, pattern...) numbered as they come.
    objects = [b"<< /Type /Catalog /Pages 2 0 R >>", None]
    kids = []

    def page(content, patterns, extra=()):
        """patterns: name -> pattern object bytes; extra: further objects the patterns reference,
        numbered right after the page's patterns (their numbers are given to the callers below)."""
        number = len(objects) + 1
        kids.append(number)
        names = list(patterns)
        pattern_refs = b" ".join(b"/%s %d 0 R" % (n.encode(), number + 2 + i) for i, n in enumerate(names))
        resources = (b"<< /Pattern << " + pattern_refs + b" >> /ColorSpace << /CsU [/Pattern /DeviceRGB] >>"
                     b" /Font << /F0 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >>")
        objects.append(b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Resources " + resources +
                       b" /Contents %d 0 R >>" % (number + 1))
        objects.append(stream(b"", content))
        for n in names:
            objects.append(patterns[n])
        objects.extend(extra)
        return number + 2 + len(names)  # the number of the first extra object

    frame = b"0 0 0 RG 1 w 20 20 260 260 re S\n"
    # Coloured checker, axis-aligned.
    page(b"/Pattern cs /P0 scn 20 20 260 260 re f " + frame, {"P0": tiling(CHECKER)})
    # Uncoloured cell in red and in blue.
    stencil = b"0 0 10 10 re f 12 12 m 18 15 l 12 18 l f\n"
    page(b"/CsU cs 0.9 0.1 0.1 /P0 scn 20 150 260 130 re f 0.1 0.2 0.9 /P0 scn 20 20 260 120 re f " + frame,
         {"P0": tiling(stencil, paint=2)})
    # Rotated by 30 degrees, scaled 1.5.
    page(b"/Pattern cs /P0 scn 20 20 260 260 re f " + frame,
         {"P0": tiling(CHECKER, matrix=b"1.299 0.75 -0.75 1.299 10 5")})
    # Skewed: x' = x + 0.5 y.
    page(b"/Pattern cs /P0 scn 20 20 260 260 re f " + frame,
         {"P0": tiling(CHECKER, matrix=b"1 0 0.5 1 0 0")})
    # A 12 x 12 cell on steps of 20 and 16 (gaps), filling a disc and painting a wide stroke.
    dot = b"0.8 0.3 0 rg 6 6 m 12 6 l 6 12 l f 0 0 0.5 rg 0 0 4 4 re f\n"
    page(b"/Pattern cs /P0 scn 150 200 m 230 200 230 280 150 280 c 70 280 70 200 150 200 c f "
         b"/Pattern CS /P0 SCN 18 w 40 40 m 260 140 l S " + frame,
         {"P0": tiling(dot, bbox=b"0 0 12 12", xstep=20, ystep=16)})
    # A cell with an image and text.
    pixels = bytes([(x * 60) % 256 if (x + y) % 2 else 40 for y in range(4) for x in range(4) for _ in range(3)])
    image = stream(b"/Type /XObject /Subtype /Image /Width 4 /Height 4 /ColorSpace /DeviceRGB"
                   b" /BitsPerComponent 8 /Filter /FlateDecode", zlib.compress(pixels))
    image_number = len(objects) + 1 + 3  # page, content, pattern, then the image
    cell = b"q 20 0 0 20 0 20 cm /Im0 Do Q 0 0 0 rg BT /F0 14 Tf 2 4 Td (Ab) Tj ET\n"
    res = (b"<< /XObject << /Im0 %d 0 R >> /Font << /F0 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >>"
           % image_number)
    page(b"/Pattern cs /P0 scn 20 20 260 260 re f " + frame,
         {"P0": tiling(cell, bbox=b"0 0 40 40", xstep=40, ystep=40, resources=res)}, extra=[image])
    # A cell that paints a band with another (rotated) tiling pattern.
    inner_number = len(objects) + 1 + 3
    inner = tiling(b"0 0.5 0.9 rg 0 0 3 3 re f\n", bbox=b"0 0 6 6", xstep=6, ystep=6, matrix=b"0.7 0.7 -0.7 0.7 0 0")
    outer = tiling(b"/Pattern cs /Q0 scn 0 0 30 15 re f 0.9 0.2 0.2 rg 0 15 30 15 re f\n", bbox=b"0 0 30 30",
                   xstep=30, ystep=30, resources=b"<< /Pattern << /Q0 %d 0 R >> >>" % inner_number)
    page(b"/Pattern cs /P0 scn 20 20 260 260 re f " + frame, {"P0": outer}, extra=[inner])
    assert len(kids) == len(HAND_PAGES)
    objects[1] = b"<< /Type /Pages /Kids [" + b" ".join(b"%d 0 R" % k for k in kids) + b"] /Count %d >>" % len(kids)
    write_objects(out, objects, b"1.6")


# SVG pages for cairo: a checker cell under a pattern transform, filling a square or a stroke.
CAIRO_PAGES = [
    ("rotate(30)", "fill"),
    ("skewX(25)", "fill"),
    ("scale(1.7) rotate(-15)", "fill"),
    ("rotate(45)", "stroke"),
]


def cairo(out):
    need("rsvg-convert")
    need("qpdf")
    work = tempfile.mkdtemp()
    try:
        parts = []
        for i, (transform, paint) in enumerate(CAIRO_PAGES):
            use = ('<rect x="20" y="20" width="260" height="260" fill="url(#p)"/>' if paint == "fill" else
                   '<path d="M40 60 L260 120 L60 250" fill="none" stroke="url(#p)" stroke-width="30"/>')
            svg = ('<svg xmlns="http://www.w3.org/2000/svg" width="300" height="300">'
                   '<defs><pattern id="p" width="20" height="20" patternUnits="userSpaceOnUse" '
                   'patternTransform="%s"><rect width="10" height="10" fill="#e02020"/>'
                   '<rect x="10" y="10" width="10" height="10" fill="#2040d0"/>'
                   '<circle cx="15" cy="5" r="3" fill="#20a040"/></pattern></defs>%s'
                   '<rect x="20" y="20" width="260" height="260" fill="none" stroke="black"/></svg>'
                   % (transform, use))
            path = os.path.join(work, "p%d.svg" % i)
            with open(path, "w") as f:
                f.write(svg)
            pdf = os.path.join(work, "p%d.pdf" % i)
            run(["rsvg-convert", "-f", "pdf", "-o", pdf, path])
            parts.append(pdf)
        run(["qpdf", "--empty", "--pages"] + parts + ["--", os.path.join(work, "all.pdf")])
        shutil.copyfile(os.path.join(work, "all.pdf"), out)
    finally:
        shutil.rmtree(work, ignore_errors=True)


GS_PROLOGUE = b"""%!PS
<< /PageSize [300 300] >> setpagedevice
/m { moveto } def /l { lineto } def
/checker << /PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 16 16] /XStep 16 /YStep 16
  /PaintProc { pop 1 0 0 setrgbcolor 0 0 8 8 rectfill 0 0.5 1 setrgbcolor 8 8 8 8 rectfill } >>
  matrix makepattern def
/stencil << /PatternType 1 /PaintType 2 /TilingType 1 /BBox [0 0 12 12] /XStep 12 /YStep 12
  /PaintProc { pop 2 2 m 10 2 l 6 10 l closepath fill } >> matrix makepattern def
"""

GS_PAGES = [
    b"checker setpattern 20 20 260 260 rectfill showpage\n",
    b"[/Pattern /DeviceRGB] setcolorspace 0.8 0.1 0.5 stencil setcolor 20 20 260 125 rectfill\n"
    b"0.1 0.5 0.2 stencil setcolor 20 155 260 125 rectfill showpage\n",
    b"150 150 translate 20 rotate -150 -150 translate\n"
    b"/checker2 << /PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 16 16] /XStep 16 /YStep 16\n"
    b"  /PaintProc { pop 1 0 0 setrgbcolor 0 0 8 8 rectfill 0 0.5 1 setrgbcolor 8 8 8 8 rectfill } >>\n"
    b"  matrix makepattern def checker2 setpattern 40 40 220 220 rectfill showpage\n",
]


def ghostscript(out):
    need("gs")
    work = tempfile.mkdtemp()
    try:
        ps = os.path.join(work, "p.ps")
        # Each page defines its procedures anew: ps2pdf keeps the pattern for the page it is set on.
        with open(ps, "wb") as f:
            f.write(GS_PROLOGUE + b"".join(GS_PAGES))
        pdf = os.path.join(work, "p.pdf")
        run(["gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=pdfwrite", "-o", pdf, ps])
        shutil.copyfile(pdf, out)
    finally:
        shutil.rmtree(work, ignore_errors=True)


PRODUCERS = {
    "hand-written": hand_written,
    "cairo": cairo,
    "ghostscript": ghostscript,
}


def main():
    if len(sys.argv) == 2 and sys.argv[1] == "--list":
        print("\n".join(PRODUCERS))
        return 0
    if len(sys.argv) != 3 or sys.argv[1] not in PRODUCERS:
        sys.stderr.write(__doc__)
        return 2
    return produce(sys.argv[1], lambda: PRODUCERS[sys.argv[1]](os.path.abspath(sys.argv[2])))


if __name__ == "__main__":
    sys.exit(main())
