"""Writes one-page PDFs whose text takes the glyph look-up's less common roads, into the folder
given; prints the names written. Run by test_ripglyph_pages.cpp.

- type1-standard-name: an embedded Type 1 program whose own encoding puts "Large Key" at codes 38 to
  44, named /StandardEncoding by the font dictionary (the program's encoding is what readers draw).
- type1-absent-name: /Differences names a glyph the embedded program lacks, for the code of "a".
- standard-differences: Helvetica, not embedded, whose /Differences name "eacute" and an unknown
  glyph for the codes of "B" and "C" (the installed program draws the names, not the codes).
- truetype-code0: a TrueType subset with one (1,0) cmap whose code 0 is its first glyph, "H".
- truetype-code0-names: the same with glyph names (FreeType then adds a Unicode charmap of its own).
- type3-no-width: a Type 3 font whose third glyph has no /Widths entry.
"""
import os
import sys
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from pdf_objects import pdf_bytes  # noqa: E402

T1 = "/usr/share/fonts/type1/urw-base35/NimbusSans-Regular.t1"
TT = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf"


def pdf(objs):
    return pdf_bytes(objs, b"1.4")


def stream(data, extra=b""):
    return b"<< /Length %d %s >>\nstream\n" % (len(data), extra) + data + b"\nendstream"


def page(content, font, *more, width=300, height=100):
    return pdf([b"<< /Type /Catalog /Pages 2 0 R >>", b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 %d %d] /Resources << /Font << /F1 5 0 R >> >> "
                b"/Contents 4 0 R >>" % (width, height), stream(content), font] + list(more))


def descriptor(name, flags, key):
    return (b"<< /Type /FontDescriptor /FontName /%s /Flags %d /FontBBox [-200 -300 1200 1000] /ItalicAngle 0 "
            b"/Ascent 700 /Descent -200 /CapHeight 700 /StemV 80 /%s 7 0 R >>" % (name, flags, key))


def type1_program(encoding=None):
    """The URW program, its encoding replaced by {code: name} when given; with Length1 to Length3."""
    data = open(T1, "rb").read()
    if encoding:
        own = (b"/Encoding 256 array\n0 1 255 {1 index exch /.notdef put} for\n" +
               b"".join(b"dup %d /%s put\n" % (c, n.encode()) for c, n in sorted(encoding.items())) + b"readonly def")
        data = data.replace(b"/Encoding StandardEncoding def", own)
    clear = data.index(b"eexec") + 6
    trailer = data.index(b"0" * 64)
    return stream(data, b"/Length1 %d /Length2 %d /Length3 %d" % (clear, trailer - clear, len(data) - trailer))


def type1_standard_name():
    own = {32: "space", 38: "L", 39: "a", 40: "r", 41: "K", 42: "g", 43: "e", 44: "y"}
    text = bytes([38, 39, 40, 42, 43, 32, 41, 43, 44]).hex().encode()
    font = (b"<< /Type /Font /Subtype /Type1 /BaseFont /ABCDEF+NimbusSans-Regular /FirstChar 32 /LastChar 44 "
            b"/Widths [278 0 0 0 0 0 556 556 333 667 556 556 500] /Encoding /StandardEncoding "
            b"/FontDescriptor 6 0 R >>")
    return page(b"BT /F1 72 Tf 20 100 Td <" + text + b"> Tj /F1 24 Tf 0 -70 Td <" + text + b"> Tj ET", font,
                descriptor(b"ABCDEF+NimbusSans-Regular", 4, b"FontFile"), type1_program(own), width=420, height=200)


def type1_absent_name():
    font = (b"<< /Type /Font /Subtype /Type1 /BaseFont /NimbusSans-Regular /FirstChar 97 /LastChar 99 "
            b"/Widths [556 500 500] /Encoding << /Differences [97 /glyph97] >> /FontDescriptor 6 0 R >>")
    return page(b"BT /F1 48 Tf 20 40 Td (abc) Tj ET", font, descriptor(b"NimbusSans-Regular", 32, b"FontFile"),
                type1_program())


def standard_differences():
    font = (b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /FirstChar 65 /LastChar 68 /Widths [667 556 0 722] "
            b"/Encoding << /Differences [66 /eacute /glyph67] >> >>")
    return page(b"BT /F1 48 Tf 20 40 Td (ABCD) Tj ET", font)


def truetype_code0(names):
    """Subset of "Helo" whose (1,0) cmap gives codes 0 to 3 in that order; .notdef has no outline, as
    subsets have it."""
    import io
    from fontTools import subset
    from fontTools.ttLib import TTFont
    from fontTools.ttLib.tables._c_m_a_p import cmap_format_0
    options = subset.Options()
    options.glyph_names = True
    options.notdef_outline = False
    font = TTFont(TT)
    sub = subset.Subsetter(options)
    sub.populate(text="Helo")
    sub.subset(font)
    table = cmap_format_0(0)
    table.platformID, table.platEncID, table.language = 1, 0, 0
    table.cmap = {i: n for i, n in enumerate(["H", "e", "l", "o"])}
    font["cmap"].tables = [table]
    if not names:
        font["post"].formatType = 3.0
    out = io.BytesIO()
    font.save(out)
    program = out.getvalue()
    dict_ = (b"<< /Type /Font /Subtype /TrueType /BaseFont /AAAAAA+LiberationSans /FirstChar 0 /LastChar 3 "
             b"/Widths [722 556 222 556] /FontDescriptor 6 0 R >>")
    return page(b"BT /F1 48 Tf 20 40 Td <0001020203> Tj ET", dict_,
                descriptor(b"AAAAAA+LiberationSans", 4, b"FontFile2"), stream(program, b"/Length1 %d" % len(program)))


def type3_no_width():
    box = b"100 0 0 0 100 100 d1 10 10 80 80 re f"
    font = (b"<< /Type /Font /Subtype /Type3 /FontBBox [0 0 100 100] /FontMatrix [0.01 0 0 0.01 0 0] "
            b"/CharProcs << /A 6 0 R /B 6 0 R /C 6 0 R >> /Encoding << /Differences [65 /A /B /C] >> "
            b"/FirstChar 65 /LastChar 66 /Widths [100 100] /Resources << >> >>")
    return page(b"BT /F1 36 Tf 20 40 Td (ACB) Tj ET", font, stream(box), width=200)


PAGES = {
    "type1-standard-name": type1_standard_name,
    "type1-absent-name": type1_absent_name,
    "standard-differences": standard_differences,
    "truetype-code0": lambda: truetype_code0(False),
    "truetype-code0-names": lambda: truetype_code0(True),
    "type3-no-width": type3_no_width,
}


def main():
    folder = sys.argv[1]
    for name, make in PAGES.items():
        with open(os.path.join(folder, name + ".pdf"), "wb") as f:
            f.write(make())
        print(name)


if __name__ == "__main__":
    main()
