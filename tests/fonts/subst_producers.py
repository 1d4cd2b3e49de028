#!/usr/bin/python3
"""Makes pages whose fonts are not embedded, for the substitution tests: what other readers draw
with fonts of the machine, ours must draw too.

usage: subst_producers.py PRODUCER OUT        (subst_producers.py --list names the producers)

  reportlab-cjk3   reportlab UnicodeCIDFont: Japanese (HeiseiMin-W3, HeiseiKakuGo-W5), Chinese
                   (STSong-Light) and Korean (HYSMyeongJo-Medium, HYGothic-Medium)
  cid-unknown      Type 0 fonts on UniJIS-UCS2-H, UniGB-UCS2-H, UniKS-UCS2-H,
                   UniCNS-UCS2-H whose names match no
                   installed font: the ordering alone chooses the substitute
  cid-predefined   hand-written Type 0 fonts on 90ms-RKSJ-H (Ryumin-Light, GothicBBB-Medium) and
                   UniGB-UCS2-H (STSong-Light)
  simple-unknown   simple TrueType and Type 1 fonts with names no installed font has, told apart
                   only by their descriptors: serif, sans, fixed pitch, symbolic, bold and italic;
                   codes by WinAnsiEncoding, by Differences of standard names, and by private glyph
                   names that only a ToUnicode CMap reads
Exit status 0 when OUT was written, 77 when the producer is not installed, 1 when it failed.
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools"))
from text_producers import hex_string, producer_main, stream, write_pdf  # noqa: E402


def reportlab_cjk3(out):
    from reportlab.pdfgen import canvas
    from reportlab.pdfbase import pdfmetrics
    from reportlab.pdfbase.cidfonts import UnicodeCIDFont
    lines = [("HeiseiMin-W3", "日本語のテキスト、ひらがなとカタカナ"),
             ("HeiseiKakuGo-W5", "東京都の天気予報です"),
             ("STSong-Light", "中文文本的测试，简体字"),
             ("HYSMyeongJo-Medium", "한국어 텍스트 시험입니다"),
             ("HYGothic-Medium", "대한민국 서울특별시")]
    for name, _ in lines:
        pdfmetrics.registerFont(UnicodeCIDFont(name))
    c = canvas.Canvas(out, pagesize=(612, 792))
    y = 720
    for name, text in lines:
        c.setFont(name, 20)
        c.drawString(60, y, text)
        y -= 44
    c.showPage()
    c.save()


def type0(name, encoding, ordering, flags):
    return [
        b"<< /Type /Font /Subtype /Type0 /BaseFont /%s /Encoding /%s /DescendantFonts [%%d 0 R] >>"
        % (name, encoding),
        b"<< /Type /Font /Subtype /CIDFontType0 /BaseFont /%s /CIDSystemInfo << /Registry (Adobe) "
        b"/Ordering (%s) /Supplement 2 >> /FontDescriptor %%d 0 R /DW 1000 >>" % (name, ordering),
        b"<< /Type /FontDescriptor /FontName /%s /Flags %d /FontBBox [0 -120 1000 880] /ItalicAngle 0 "
        b"/Ascent 880 /Descent -120 /CapHeight 700 /StemV 80 >>" % (name, flags),
    ]


def type0_page(out, fonts):
    # fonts: (name, encoding, ordering, flags, codes of the line) each; one line of 24 points each.
    first = 5
    shared, names, content = [], [], b""
    for i, (name, encoding, ordering, flags, codes) in enumerate(fonts):
        at = first + 3 * i
        a, b, c = type0(name, encoding, ordering, flags)
        shared += [a % (at + 1), b % (at + 2), c]
        names.append("/F%d %d 0 R" % (i, at))
        content += b"BT /F%d 24 Tf 60 %d Td " % (i, 700 - 60 * i) + hex_string(codes) + b" Tj ET\n"
    write_pdf(out, [(content, "<< /Font << %s >> >>" % " ".join(names))], shared)


def cid_unknown(out):
    type0_page(out, [(b"Quxoria-W3", b"UniJIS-UCS2-H", b"Japan1", 6, "明日は晴れるでしょう".encode("utf-16-be")),
                     (b"Zembrat-Light", b"UniGB-UCS2-H", b"GB1", 4, "今天的天气很好".encode("utf-16-be")),
                     (b"Vintorb-Medium", b"UniKS-UCS2-H", b"Korea1", 4, "오늘 날씨가 좋습니다".encode("utf-16-be")),
                     (b"Pelucid-Book", b"UniCNS-UCS2-H", b"CNS1", 6, "繁體中文的測試文字".encode("utf-16-be"))])


def cid_predefined(out):
    # The standard Japanese and Chinese fonts on the byte codes of their CMaps: Shift-JIS with its
    # one-byte half-width codes, and UCS-2.
    type0_page(out, [(b"Ryumin-Light", b"90ms-RKSJ-H", b"Japan1", 6,
                      "日本語のテキスト ABC 2024年".encode("cp932")),
                     (b"GothicBBB-Medium", b"90ms-RKSJ-H", b"Japan1", 4, "東京都の天気予報です".encode("cp932")),
                     (b"STSong-Light", b"UniGB-UCS2-H", b"GB1", 6, "中文文本的测试 UCS2 42".encode("utf-16-be"))])


TEXT = b"(Sphinx of black quartz, judge my vow 0123) Tj"
# Private glyph names: only the ToUnicode CMap says which characters codes 1 to 9 are.
PRIVATE = b"[1 /g1 /g2 /g3 /g4 /g5 /g6 /g7 /g8 /g9]"
PRIVATE_TEXT = "Glyphs"
PRIVATE_CODES = b"<010203040506>"


def to_unicode(text):
    pairs = b"".join(b"<%02x> <%04x>\n" % (i + 1, ord(c)) for i, c in enumerate(text))
    return stream(b"", b"/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
                  b"/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
                  b"/CMapName /Private-UCS def\n/CMapType 2 def\n"
                  b"1 begincodespacerange\n<00> <ff>\nendcodespacerange\n" +
                  b"%d beginbfchar\n" % len(text) + pairs + b"endbfchar\n"
                  b"endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n")


GREEK = {65: "alpha", 66: "beta", 67: "gamma", 68: "delta", 69: "pi", 70: "Sigma", 71: "Omega"}


def standard_widths(font, encoding):
    # Codes 1 to 224 at the widths of the standard font whose class the font claims: what a
    # producer writes for a font it does not embed. Private codes 1 to 9 read as "Glyphs".
    from reportlab.pdfbase.pdfmetrics import stringWidth
    widths = []
    for code in range(1, 225):
        if font == "Symbol":
            char = {65: "\u03b1", 66: "\u03b2", 67: "\u03b3", 68: "\u03b4", 69: "\u03c0", 70: "\u03a3",
                    71: "\u03a9"}.get(code, " ")
            widths.append(round(stringWidth(char, "Symbol", 1000)) if char != " " else 250)
            continue
        if b"/g1" in encoding:
            char = PRIVATE_TEXT[code - 1] if code <= len(PRIVATE_TEXT) else " "
        else:
            char = bytes([code]).decode("cp1252", "replace") if code >= 32 else " "
        widths.append(round(stringWidth(char, font, 1000)))
    return widths


def simple_unknown(out):
    # (subtype, name, flags, italic angle, encoding, content, ToUnicode text, the widths' standard font)
    fonts = [
        (b"TrueType", b"Quorvalic", 34, 0, b"/WinAnsiEncoding", TEXT, None, "Times-Roman"),  # serif
        (b"TrueType", b"Zentrabold,Bold", 32 + 0x40000, 0, b"/WinAnsiEncoding", TEXT, None,
         "Helvetica-Bold"),                                                                 # sans bold
        (b"Type1", b"Florinth-Italic", 34 + 64, -12, b"/WinAnsiEncoding", TEXT, None, "Times-Italic"),
        (b"TrueType", b"Typwrex", 33, 0, b"/WinAnsiEncoding", TEXT, None, "Courier"),       # fixed pitch
        (b"Type1", b"Merkurat", 4, 0,
         b"<< /Type /Encoding /Differences [65 /alpha /beta /gamma /delta /pi /Sigma /Omega] >>",
         b"(ABCDEFG) Tj", None, "Symbol"),                                                  # symbolic
        (b"Type1", b"Vellomir", 34, 0, b"<< /Type /Encoding /Differences " + PRIVATE + b" >>",
         PRIVATE_CODES + b" Tj", PRIVATE_TEXT, "Times-Roman"),                              # ToUnicode only
    ]
    first = 5
    shared, names, content = [], [], b""
    for i, (subtype, name, flags, angle, encoding, text, unicode, metrics) in enumerate(fonts):
        at = first + len(shared)
        extra = b""
        objects = []
        if unicode:
            extra = b" /ToUnicode %d 0 R" % (at + 2)
        widths = b" ".join(b"%d" % w for w in standard_widths(metrics, encoding))
        objects.append(b"<< /Type /Font /Subtype /%s /BaseFont /%s /Encoding %s /FirstChar 1 /LastChar 224 "
                       b"/Widths [%s] /FontDescriptor %d 0 R%s >>" % (subtype, name, encoding, widths, at + 1, extra))
        objects.append(b"<< /Type /FontDescriptor /FontName /%s /Flags %d /FontBBox [-100 -250 1000 900] "
                       b"/ItalicAngle %d /Ascent 900 /Descent -250 /CapHeight 700 /StemV 80 >>"
                       % (name, flags, angle))
        if unicode:
            objects.append(to_unicode(unicode))
        shared += objects
        names.append("/F%d %d 0 R" % (i, at))
        content += b"BT /F%d 12 Tf 40 %d Td %s ET\n" % (i, 720 - 30 * i, text)
    write_pdf(out, [(content, "<< /Font << %s >> >>" % " ".join(names))], shared)


PRODUCERS = {
    "reportlab-cjk3": reportlab_cjk3,
    "cid-unknown": cid_unknown,
    "cid-predefined": cid_predefined,
    "simple-unknown": simple_unknown,
}

if __name__ == "__main__":
    sys.exit(producer_main(PRODUCERS, __doc__))
