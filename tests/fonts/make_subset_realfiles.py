#!/usr/bin/python3
"""Files whose fonts are embedded whole (or as their producer embeds them), for the subsetting test.

make_subset_realfiles.py NAME OUT

  ghostscript  ghostscript's pdfwrite without subsetting: two URW fonts as Type 1C programs
  notocjk      Noto Sans CJK's CFF program whole as a CIDFontType0 font (Identity-H, CIDs as codes)
  libreoffice  LibreOffice's export of a small HTML page in serif, sans and monospaced fonts

Exit status 0 when OUT was written, 77 when the producer is not installed, 1 when it failed.
"""
import os
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools"))
import text_producers as tp  # noqa: E402

NOTO = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc"
CJK = "日本語のテキストと漢字 中文字体 한국어"


def ghostscript(out):
    tp.need("gs")
    ps = ("%!PS\n/NimbusSans-Regular findfont 24 scalefont setfont\n72 700 moveto (Hello World: quick brown fox) show\n"
          "/NimbusRoman-Italic findfont 18 scalefont setfont\n72 650 moveto (Caf\\351 naive \\(Type 1C\\) 0123) show\n"
          "showpage\n")
    with tempfile.TemporaryDirectory() as work:
        source = os.path.join(work, "t.ps")
        with open(source, "w") as f:
            f.write(ps)
        tp.run(["gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=pdfwrite", "-dSubsetFonts=false",
                "-dEmbedAllFonts=true", "-sOutputFile=" + out, source])


def notocjk(out):
    from fontTools.ttLib import TTFont
    if not os.path.exists(NOTO):
        raise tp.Missing("fonts-noto-cjk is not installed")
    font = TTFont(NOTO, fontNumber=0, lazy=True)
    cff = font.reader["CFF "]
    cmap = font.getBestCmap()
    order = font.getGlyphOrder()
    hmtx = font["hmtx"]
    scale = 1000.0 / font["head"].unitsPerEm
    cids = []
    for ch in CJK:
        name = cmap[ord(ch)]
        cids.append((int(name[3:]) if name.startswith("cid") else order.index(name), ch, name))
    codes = b"".join(b"%04x" % cid for cid, _, _ in cids)
    bfchar = b"".join(b"<%04x> <%04x>\n" % (cid, ord(ch)) for cid, ch, _ in sorted(set(cids)))
    to_unicode = (b"/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n/CMapName /U def\n/CMapType 2 def\n"
                  b"1 begincodespacerange\n<0000> <ffff>\nendcodespacerange\n%d beginbfchar\n" % len(set(cids)) +
                  bfchar + b"endbfchar\nendcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n")
    w = b"[" + b" ".join(b"%d [%d]" % (cid, round(hmtx[name][0] * scale)) for cid, _, name in sorted(set(cids))) + b"]"
    content = b"BT /F1 24 Tf 72 700 Td <" + codes + b"> Tj ET\n"
    tp.write_pdf(out, [(content, "<< /Font << /F1 5 0 R >> >>")], [
        b"<< /Type /Font /Subtype /Type0 /BaseFont /NotoSansCJKjp-Regular /Encoding /Identity-H "
        b"/DescendantFonts [6 0 R] /ToUnicode 8 0 R >>",
        b"<< /Type /Font /Subtype /CIDFontType0 /BaseFont /NotoSansCJKjp-Regular /CIDSystemInfo << /Registry (Adobe) "
        b"/Ordering (Identity) /Supplement 0 >> /FontDescriptor 7 0 R /DW 1000 /W " + w + b" >>",
        b"<< /Type /FontDescriptor /FontName /NotoSansCJKjp-Regular /Flags 4 /FontBBox [-1000 -1000 3000 3000] "
        b"/ItalicAngle 0 /Ascent 880 /Descent -120 /CapHeight 733 /StemV 80 /FontFile3 9 0 R >>",
        tp.stream(b"", to_unicode),
        tp.stream(b"/Subtype /CIDFontType0C", cff),
    ])


def libreoffice(out):
    html = ("<html><body>"
            "<p style=\"font-family:'Liberation Serif'\">Serif text: the quick brown box, caf\u00e9 na\u00efve \u00c5ngstr\u00f6m</p>"
            "<p style=\"font-family:'Liberation Sans'\">Sans text: pack my bag with twelve dozen jugs 0123456789</p>"
            "<p style=\"font-family:'DejaVu Sans'\">DejaVu text: \u0394\u03b5\u03bb\u03c4\u03b1 \u0416\u0443\u043a</p>"
            "<p style=\"font-family:'Liberation Mono'\">Mono text: int main() { return 0; }</p>"
            "</body></html>")
    tp.libreoffice_export("page.html", html, out, export="pdf:writer_pdf_Export", timeout=120)


PRODUCERS = {"ghostscript": ghostscript, "notocjk": notocjk, "libreoffice": libreoffice}

if __name__ == "__main__":
    sys.exit(tp.producer_main(PRODUCERS, __doc__))
