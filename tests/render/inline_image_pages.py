"""Writes one-page PDFs, each drawing a 16 x 16 inline image through one filter or filter chain, into
the folder given; prints the names written. Run by test_rendimage_inline.cpp."""
import base64
import io
import os
import sys
import zlib

from PIL import Image
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from pdf_objects import pdf_bytes  # noqa: E402

W = H = 16
RGB = bytes(v for y in range(H) for x in range(W) for v in ((x * 16) % 256, (y * 16) % 256, 128))


def pdf(content):
    objs = [b"<< /Type /Catalog /Pages 2 0 R >>", b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
            b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Resources << >> /Contents 4 0 R >>",
            b"<< /Length %d >>\nstream\n" % len(content) + content + b"\nendstream"]
    return pdf_bytes(objs)


def lzw(data):
    """LZW with early change, 9 to 12 bit codes."""
    codes = []
    table = {bytes([i]): i for i in range(256)}
    nxt, bits = 258, 9
    codes.append((256, bits))
    w = b""
    for b in data:
        wc = w + bytes([b])
        if wc in table:
            w = wc
            continue
        codes.append((table[w], bits))
        table[wc] = nxt
        nxt += 1
        if nxt + 1 > (1 << bits) and bits < 12:
            bits += 1
        if nxt >= 4094:
            codes.append((256, bits))
            table = {bytes([i]): i for i in range(256)}
            nxt, bits = 258, 9
        w = bytes([b])
    if w:
        codes.append((table[w], bits))
    codes.append((257, bits))
    acc = n = 0
    out = bytearray()
    for c, b in codes:
        acc, n = (acc << b) | c, n + b
        while n >= 8:
            out.append((acc >> (n - 8)) & 255)
            n -= 8
    if n:
        out.append((acc << (8 - n)) & 255)
    return bytes(out)


def run_length(data):
    out = bytearray()
    for i in range(0, len(data), 100):
        chunk = data[i:i + 100]
        out.append(len(chunk) - 1)
        out += chunk
    out.append(128)
    return bytes(out)


def jpeg():
    b = io.BytesIO()
    Image.frombytes("RGB", (W, H), RGB).save(b, "JPEG", quality=95)
    return b.getvalue()


def group4():
    im = Image.new("1", (W, H), 1)
    for y in range(H):
        for x in range(W):
            if (x // 4 + y // 4) % 2:
                im.putpixel((x, y), 0)
    b = io.BytesIO()
    im.save(b, "TIFF", compression="group4")
    b.seek(0)
    tiff = Image.open(b)
    start, length = tiff.tag_v2[273][0], tiff.tag_v2[279][0]
    return b.getvalue()[start:start + length]


def page(filters, data, kind=b"/CS /RGB /BPC 8", placement=b"80 0 0 80 10 10"):
    return pdf(b"q " + placement + b" cm BI /W 16 /H 16 " + kind + b" " + filters + b" ID\n" + data + b"\nEI Q\n")


def a85(data):
    return base64.a85encode(data) + b"~>"


G4 = b"/DP << /K -1 /Columns 16 /Rows 16 >>"
# Samples of 12 of the 16 rows: the rows read are drawn, the others left unpainted.
SHORT = RGB[:W * 3 * 12]
PAGES = {
    "Fl": page(b"/F /Fl", zlib.compress(RGB)),
    "FlateDecode": page(b"/Filter /FlateDecode", zlib.compress(RGB)),
    "AHx-Fl": page(b"/F [/AHx /Fl]", zlib.compress(RGB).hex().encode() + b">"),
    "A85-Fl": page(b"/F [/A85 /Fl]", a85(zlib.compress(RGB))),
    "Fl-short": page(b"/F /Fl", zlib.compress(SHORT)),
    "A85-Fl-short": page(b"/F [/A85 /Fl]", a85(zlib.compress(SHORT))),
    "Fl-short-skewed": page(b"/F /Fl", zlib.compress(SHORT), placement=b"60 20 -20 60 30 10"),
    "Fl-short-mask": page(b"/F /Fl", zlib.compress(bytes([0x0F, 0xF0]) * 12), b"/IM true"),
    "AHx": page(b"/F /AHx", RGB.hex().encode() + b">"),
    "A85": page(b"/F /A85", a85(RGB)),
    "LZW": page(b"/F /LZW", lzw(RGB)),
    "LZWDecode": page(b"/Filter /LZWDecode", lzw(RGB)),
    "RL": page(b"/F /RL", run_length(RGB)),
    "RunLengthDecode": page(b"/Filter /RunLengthDecode", run_length(RGB)),
    "DCT": page(b"/F /DCT", jpeg()),
    "AHx-DCT": page(b"/F [/AHx /DCTDecode]", jpeg().hex().encode() + b">"),
    "CCF-mask": page(b"/F /CCF " + G4, group4(), b"/IM true"),
    "CCITTFaxDecode": page(b"/Filter /CCITTFaxDecode " + G4.replace(b"/DP", b"/DecodeParms"), group4(),
                           b"/ColorSpace /DeviceGray /BitsPerComponent 1"),
}

for name, data in PAGES.items():
    with open(os.path.join(sys.argv[1], name + ".pdf"), "wb") as f:
        f.write(data)
    print(name)
