#!/usr/bin/python3
"""Makes PDF pages of Type 3 text for the rendering tests.

usage: type3_producers.py PRODUCER OUT        (type3_producers.py --list names the producers)

  ghostscript-type3  ps2pdf of PostScript user fonts: an uncoloured font (setcachedevice, written
                     as d1 procedures) of outline glyphs at four sizes, rotated and in colour, and
                     a coloured font (setcharwidth, d0) whose glyphs paint in their own colours
  handwritten-type3  hand-written: a bitmap font whose glyphs are image masks (as TeX and cairo
                     write them) with a font matrix of glyph pixels, at several sizes, with
                     character and word spacing, horizontal scaling and rise; and a page of one
                     outline glyph repeated over the page in three colours
Exit status 0 when OUT was written, 77 when the producer is not installed, 1 when it failed.
"""
import os
import shutil
import sys
import tempfile

from text_producers import Missing, need, produce, run, stream, write_objects

GS_FONTS = r"""
/mkfont { % name procs-dict widths-dict cachedevice? -> -
  /cache exch def /wd exch def /pr exch def /nm exch def
  10 dict begin
  /FontType 3 def
  /FontMatrix [0.001 0 0 0.001 0 0] def
  /FontBBox [-50 -250 1050 1000] def
  /Encoding 256 array def 0 1 255 { Encoding exch /.notdef put } for
  Encoding 65 /sq put Encoding 66 /tri put Encoding 67 /ring put Encoding 68 /bar put
  Encoding 69 /ess put Encoding 32 /space put
  /CharProcs pr def /Widths wd def /Cache cache def
  /BuildGlyph { exch begin
      Widths 1 index get
      Cache { 0 -50 -250 1050 1000 setcachedevice } { 0 setcharwidth } ifelse
      CharProcs exch get exec end } bind def
  /BuildChar { 1 index /Encoding get exch get 1 index /BuildGlyph get exec } bind def
  currentdict end nm exch definefont pop
} def

/outlines 8 dict def outlines begin
  /space { } def
  /sq { 100 0 moveto 700 0 lineto 700 600 lineto 100 600 lineto closepath
        250 150 moveto 250 450 lineto 550 450 lineto 550 150 lineto closepath fill } def
  /tri { 50 0 moveto 750 0 lineto 400 700 lineto closepath fill } def
  /ring { newpath 400 350 340 0 360 arc 400 350 200 360 0 arcn closepath fill } def
  /bar { 150 -200 moveto 350 -200 lineto 350 800 lineto 150 800 lineto closepath fill } def
  /ess { 600 550 moveto 600 700 100 700 100 550 curveto 100 350 600 400 600 180 curveto
         600 -20 60 -20 60 150 curveto 160 150 lineto 160 60 500 60 500 180 curveto
         500 330 0 290 0 550 curveto 0 800 700 800 700 550 curveto closepath fill } def
end
/widths 8 dict def widths begin
  /space 400 def /sq 800 def /tri 800 def /ring 800 def /bar 500 def /ess 750 def
end

/coloured 8 dict def coloured begin
  /space { } def
  /sq { 1 0 0 setrgbcolor 100 0 600 600 rectfill 0 0 1 setrgbcolor 250 150 300 300 rectfill } def
  /tri { 0 0.6 0 setrgbcolor 50 0 moveto 750 0 lineto 400 700 lineto closepath fill
         0.9 0.7 0 setrgbcolor 60 setlinewidth 200 100 moveto 600 100 lineto stroke } def
  /ring { 0.5 0 0.5 setrgbcolor newpath 400 350 300 0 360 arc fill } def
  /bar { 0 setgray 150 -200 200 1000 rectfill } def
  /ess { 0 0.5 1 setrgbcolor 0 0 700 700 rectfill } def
end

/Outline outlines widths true mkfont
/Painted coloured widths false mkfont
"""

GS_PAGES = [
    # The uncoloured font at four sizes, in colour and rotated.
    """
    /Outline findfont 12 scalefont setfont 0 setgray 40 740 moveto (ABCDE ABCDE EDCBA) show
    /Outline findfont 24 scalefont setfont 40 690 moveto (ABCDE EDCBA) show
    /Outline findfont 48 scalefont setfont 0.8 0.1 0.1 setrgbcolor 40 610 moveto (ABCDE) show
    /Outline findfont 96 scalefont setfont 0.1 0.3 0.8 setrgbcolor 40 470 moveto (ECAB) show
    gsave 300 250 translate 30 rotate /Outline findfont 36 scalefont setfont 0 0.5 0 setrgbcolor
      0 0 moveto (ABCDE) show grestore
    /Outline findfont 9 scalefont setfont 0 setgray
    0 1 5 { /i exch def 40 120 i 12 mul sub moveto (ABCDE ABCDE ABCDE ABCDE ABCDE ABCDE ABCDE) show } for
    """,
    # The coloured font, and both fonts on one line.
    """
    /Painted findfont 20 scalefont setfont 40 720 moveto (ABCDE ABCDE) show
    /Painted findfont 60 scalefont setfont 40 600 moveto (ABCDE) show
    /Outline findfont 30 scalefont setfont 0.4 0.4 0.4 setrgbcolor 40 480 moveto (AB) show
    /Painted findfont 30 scalefont setfont (CD) show
    /Outline findfont 30 scalefont setfont (E) show
    gsave 420 300 translate -20 rotate /Painted findfont 40 scalefont setfont 0 0 moveto (BAC) show grestore
    """,
]


def ghostscript_type3(out):
    need("ps2pdf")
    with tempfile.TemporaryDirectory() as tmp:
        ps = os.path.join(tmp, "in.ps")
        with open(ps, "w") as f:
            f.write("%!PS-Adobe-3.0\n%%BoundingBox: 0 0 612 792\n" + GS_FONTS)
            for body in GS_PAGES:
                f.write("<< /PageSize [612 792] >> setpagedevice\n" + body + "\nshowpage\n")
        run(["ps2pdf", "-dPDFSETTINGS=/prepress", "-dAutoRotatePages=/None", ps, out])


# An 8 x 8 bitmap font: rows from the top, one byte a row (a set bit is ink).
BITMAPS = {
    "A": [0x18, 0x24, 0x42, 0x42, 0x7E, 0x42, 0x42, 0x42],
    "B": [0x7C, 0x42, 0x42, 0x7C, 0x42, 0x42, 0x42, 0x7C],
    "C": [0x3C, 0x42, 0x40, 0x40, 0x40, 0x40, 0x42, 0x3C],
    "D": [0x78, 0x44, 0x42, 0x42, 0x42, 0x42, 0x44, 0x78],
    "E": [0x7E, 0x40, 0x40, 0x7C, 0x40, 0x40, 0x40, 0x7E],
    "O": [0x3C, 0x42, 0x81, 0x81, 0x81, 0x81, 0x42, 0x3C],
}


def bitmap_proc(rows):
    # Ink where the bit is set: an image mask paints its 0 samples, so the bits are inverted.
    data = bytes((~r) & 0xFF for r in rows)
    return (b"9 0 0 -1 8 9 d1 q 8 0 0 8 0 0 cm BI /IM true /W 8 /H 8 /BPC 1 ID " + data +
            b" EI Q")


def handwritten_type3(out):
    names = sorted(BITMAPS)
    objects = [None] * 4
    procs = []
    for name in names:
        objects.append(stream(b"", bitmap_proc(BITMAPS[name])))
        procs.append(b"/%s %d 0 R" % (name.encode(), len(objects)))
    objects.append(stream(b"", b"9 0 0 0 0 0 d1"))
    procs.append(b"/space %d 0 R" % len(objects))
    # Each letter at its own code, the space at 32; glyph units are bitmap pixels (a 9-pixel advance).
    differences = b"32 /space " + b" ".join(b"%d /%s" % (ord(n), n.encode()) for n in names)
    bitmap_font = (b"<< /Type /Font /Subtype /Type3 /FontBBox [0 -1 8 9] /FontMatrix [0.111111 0 0 0.111111 0 0]"
                   b" /CharProcs << " + b" ".join(procs) + b" >> /Encoding << /Type /Encoding /Differences [" +
                   differences + b"] >> /FirstChar 32 /LastChar 79 /Widths [" +
                   b" ".join(b"9" for _ in range(32, 80)) + b"] /Resources << >> >>")
    objects.append(bitmap_font)
    bitmap_ref = len(objects)
    objects.append(stream(b"", b"1000 0 0 -200 900 800 d1 100 -200 m 900 300 l 100 800 l 300 300 l h f "
                               b"600 -200 200 150 re f"))
    arrow_ref = len(objects)
    outline_font = (b"<< /Type /Font /Subtype /Type3 /FontBBox [0 -200 1000 800] /FontMatrix [0.001 0 0 0.001 0 0]"
                    b" /CharProcs << /arrow %d 0 R >> /Encoding << /Type /Encoding /Differences [97 /arrow] >>"
                    b" /FirstChar 97 /LastChar 97 /Widths [1000] /Resources << >> >>" % arrow_ref)
    objects.append(outline_font)
    outline_ref = len(objects)
    page1 = (b"BT /B 9 Tf 30 560 Td (ABCDE OBOE CODE) Tj 0 -20 Td /B 18 Tf (ABCDE DECODE) Tj "
             b"0 -40 Td /B 36 Tf 0.7 0 0.2 rg (BOA CODE) Tj 0 -60 Td /B 54 Tf 0 0.3 0.6 rg (DEBA) Tj "
             b"0 g 0 -50 Td /B 14 Tf 3 Tc 8 Tw (ACE BAD CODE) Tj 0 Tc 0 Tw 0 -30 Td 150 Tz (BEAD ODE) Tj 100 Tz "
             b"0 -30 Td (A) Tj 6 Ts (B) Tj -6 Ts (C) Tj 0 Ts (D) Tj ET "
             b"BT /B 20 Tf 0.5 0.866 -0.866 0.5 400 60 Tm (ABCDE) Tj ET")
    rows = []
    for i in range(8):
        colour = [b"0 g", b"0.8 0 0 rg", b"0 0 0.8 rg"][i % 3]
        rows.append(b"BT /T %d Tf %s 20 %d Td (aaaaaaaaaaaaaaa) Tj ET" % (10 + 4 * i, colour, 560 - 65 * i))
    page2 = b" ".join(rows)
    contents = [page1, page2]
    kids = []
    for content in contents:
        objects.append(stream(b"", content))
        content_ref = len(objects)
        objects.append(b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 500 600] /Resources << /Font << /B %d 0 R "
                       b"/T %d 0 R >> >> /Contents %d 0 R >>" % (bitmap_ref, outline_ref, content_ref))
        kids.append(b"%d 0 R" % len(objects))
    objects[0] = b"<< /Type /Catalog /Pages 2 0 R >>"
    objects[1] = b"<< /Type /Pages /Kids [" + b" ".join(kids) + b"] /Count %d >>" % len(kids)
    objects[2] = b"<< >>"
    objects[3] = b"<< >>"
    write_objects(out, objects, b"1.4")


PRODUCERS = {
    "ghostscript-type3": ghostscript_type3,
    "handwritten-type3": handwritten_type3,
}


def main():
    if len(sys.argv) == 2 and sys.argv[1] == "--list":
        print("\n".join(PRODUCERS))
        return 0
    if len(sys.argv) < 3 or sys.argv[1] not in PRODUCERS:
        sys.stderr.write(__doc__)
        return 2
    name, out = sys.argv[1], sys.argv[2]
    return produce(name, lambda: PRODUCERS[name](out))


if __name__ == "__main__":
    sys.exit(main())
