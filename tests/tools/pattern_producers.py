#!/usr/bin/python3
"""Makes PDF pages painted with tiling patterns, for the pattern rendering tests.

usage: pattern_producers.py PRODUCER OUT        (pattern_producers.py --list names the producers)

  hand-written   one page each: a coloured cell; an uncoloured cell in two underlying
                 colours; the cell rotated by its Matrix; the cell skewed; a cell smaller than its
                 steps (gaps) painting a wide stroke; a cell holding an image and text; a cell
                 that paints with another tiling pattern; a cell painting shadings
  cairo          rsvg-convert of SVG patterns (cairo writes them as tiling patterns under a
                 flipped page): rotated, skewed and scaled cells, a pattern stroke
  ghostscript    gs pdfwrite of PostScript makepattern: a coloured and an uncoloured pattern, and
                 the coloured one under a rotated user space
Cells are large and of soft colours: the readers that judge the renders place the edges of fine
cells a pixel apart from each other already.
Exit status 0 when OUT was written, 77 when the producer is not installed, 1 when it failed.
"""
import os
import shutil
import sys
import tempfile
import zlib

from text_producers import need, producer_main, run, stream, write_objects

# Pages of the hand-written producer, in order; the tests name them.
HAND_PAGES = ["coloured", "uncoloured", "rotated", "skewed", "gaps-stroke", "image-text", "nested", "shadings"]

# A 40 x 40 cell of soft colours and large shapes: a triangle, a disc and a bar. Fine checkers
# of saturated colours are left out: pdftoppm and mutool themselves disagree on where such cells'
# edges fall by a pixel, which no render could meet within the bounds.
CELL = (b"0.55 0.75 1 rg 4 4 m 36 4 l 20 30 l f 1 0.7 0.55 rg 30 26 m 38 26 38 36 30 36 c 22 36 22 26 30 26 c f "
        b"0.6 0.85 0.6 rg 2 33 14 5 re f\n")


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

    frame = b"0.5 G 1 w 70 70 160 160 re S\n"
    area = b"70 70 160 160 re f "
    cell = dict(bbox=b"0 0 40 40", xstep=40, ystep=40)
    # Coloured, axis-aligned.
    page(b"/Pattern cs /P0 scn " + area + frame, {"P0": tiling(CELL, **cell)})
    # Uncoloured cell in two underlying colours.
    stencil = b"4 4 m 36 4 l 20 30 l f 30 26 m 38 26 38 36 30 36 c 22 36 22 26 30 26 c f\n"
    page(b"/CsU cs 0.9 0.5 0.4 /P0 scn 70 150 160 80 re f 0.4 0.5 0.9 /P0 scn 70 70 160 80 re f " + frame,
         {"P0": tiling(stencil, paint=2, **cell)})
    # Rotated by 30 degrees, scaled 1.5.
    page(b"/Pattern cs /P0 scn " + area + frame, {"P0": tiling(CELL, matrix=b"1.299 0.75 -0.75 1.299 10 5", **cell)})
    # Skewed: x' = x + 0.5 y.
    page(b"/Pattern cs /P0 scn " + area + frame, {"P0": tiling(CELL, matrix=b"1 0 0.5 1 0 0", **cell)})
    # A 24 x 24 cell on steps of 40 and 32 (gaps), filling a disc and painting a wide stroke.
    dot = b"0.9 0.6 0.3 rg 12 2 m 22 22 l 2 22 l f\n"
    page(b"/Pattern cs /P0 scn 150 150 m 210 150 210 230 150 230 c 90 230 90 150 150 150 c f "
         b"/Pattern CS /P0 SCN 24 w 60 40 m 260 110 l S " + frame,
         {"P0": tiling(dot, bbox=b"0 0 24 24", xstep=40, ystep=32)})
    # A cell with an image and text.
    pixels = bytes([min(255, 120 + 30 * x + 20 * y) if c != 2 else 200 for y in range(4) for x in range(4) for c in range(3)])
    image = stream(b"/Type /XObject /Subtype /Image /Width 4 /Height 4 /ColorSpace /DeviceRGB"
                   b" /BitsPerComponent 8 /Filter /FlateDecode", zlib.compress(pixels))
    image_number = len(objects) + 1 + 3  # page, content, pattern, then the image
    content = b"q 40 0 0 40 0 0 cm /Im0 Do Q 0.3 0.3 0.5 rg BT /F0 24 Tf 6 12 Td (Ab) Tj ET\n"
    res = (b"<< /XObject << /Im0 %d 0 R >> /Font << /F0 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >>"
           % image_number)
    page(b"/Pattern cs /P0 scn " + area + frame,
         {"P0": tiling(content, bbox=b"0 0 48 48", xstep=48, ystep=48, resources=res)}, extra=[image])
    # A cell that paints its lower half with another (rotated) tiling pattern.
    inner_number = len(objects) + 1 + 3
    inner = tiling(b"0.6 0.75 1 rg 0 0 15 30 re f\n", bbox=b"0 0 30 30", xstep=30, ystep=30,
                   matrix=b"0.866 0.5 -0.5 0.866 0 0")
    outer = tiling(b"/Pattern cs /Q0 scn 0 0 60 30 re f 1 0.7 0.6 rg 0 30 60 30 re f\n", bbox=b"0 0 60 60",
                   xstep=60, ystep=60, resources=b"<< /Pattern << /Q0 %d 0 R >> >>" % inner_number)
    page(b"/Pattern cs /P0 scn " + area + frame, {"P0": outer}, extra=[inner])
    # A cell painting an axial shading with "sh" under a clip, and a radial shading pattern fill.
    shade_number = len(objects) + 1 + 3
    axial = (b"<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 60 0] /Extend [true true] /Function"
             b" << /FunctionType 2 /Domain [0 1] /C0 [0.6 0.8 1] /C1 [1 0.95 0.6] /N 1 >> >>")
    radial = (b"<< /PatternType 2 /Shading << /ShadingType 3 /ColorSpace /DeviceRGB /Coords [15 45 0 15 45 15]"
              b" /Function << /FunctionType 2 /Domain [0 1] /C0 [1 0.8 0.8] /C1 [0.7 0.9 0.7] /N 1 >> >> >>")
    shaded = tiling(b"q 0 0 60 30 re W n /Sh0 sh Q /Pattern cs /S1 scn 0 30 30 30 re f 0.6 0.6 0.8 rg 36 36 18 18 re f\n",
                    bbox=b"0 0 60 60", xstep=60, ystep=60,
                    resources=b"<< /Shading << /Sh0 %d 0 R >> /Pattern << /S1 %d 0 R >> >>"
                    % (shade_number, shade_number + 1))
    page(b"/Pattern cs /P0 scn " + area + frame, {"P0": shaded}, extra=[axial, radial])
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
            use = ('<rect x="70" y="70" width="160" height="160" fill="url(#p)"/>' if paint == "fill" else
                   '<path d="M60 70 L240 120 L70 240" fill="none" stroke="url(#p)" stroke-width="36"/>')
            svg = ('<svg xmlns="http://www.w3.org/2000/svg" width="300" height="300">'
                   '<defs><pattern id="p" width="48" height="48" patternUnits="userSpaceOnUse" '
                   'patternTransform="%s"><rect width="24" height="24" fill="#f0a090"/>'
                   '<rect x="24" y="24" width="24" height="24" fill="#90b0f0"/>'
                   '<circle cx="36" cy="12" r="8" fill="#a0d8a0"/></pattern></defs>%s'
                   '<rect x="70" y="70" width="160" height="160" fill="none" stroke="#808080"/></svg>'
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
/checker << /PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 40 40] /XStep 40 /YStep 40
  /PaintProc { pop 1 0.7 0.6 setrgbcolor 0 0 20 20 rectfill 0.6 0.75 1 setrgbcolor 20 20 20 20 rectfill
    0.6 0.85 0.6 setrgbcolor 30 10 7 0 360 arc fill } >> matrix makepattern def
/stencil << /PatternType 1 /PaintType 2 /TilingType 1 /BBox [0 0 36 36] /XStep 36 /YStep 36
  /PaintProc { pop 4 4 m 32 4 l 18 30 l closepath fill } >> matrix makepattern def
"""

GS_PAGES = [
    b"checker setpattern 70 70 160 160 rectfill showpage\n",
    b"[/Pattern /DeviceRGB] setcolorspace 0.9 0.5 0.6 stencil setcolor 70 70 160 80 rectfill\n"
    b"0.5 0.8 0.5 stencil setcolor 70 150 160 80 rectfill showpage\n",
    b"150 150 translate 20 rotate -150 -150 translate\n"
    b"/checker2 << /PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 40 40] /XStep 40 /YStep 40\n"
    b"  /PaintProc { pop 1 0.7 0.6 setrgbcolor 0 0 20 20 rectfill 0.6 0.75 1 setrgbcolor 20 20 20 20 rectfill } >>\n"
    b"  matrix makepattern def checker2 setpattern 70 70 160 160 rectfill showpage\n",
]


def ghostscript(out):
    need("gs")
    work = tempfile.mkdtemp()
    try:
        ps = os.path.join(work, "p.ps")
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



if __name__ == "__main__":
    sys.exit(producer_main(PRODUCERS, __doc__))
