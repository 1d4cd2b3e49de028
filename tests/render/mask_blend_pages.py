"""Writes one-page PDFs of masked images, blend modes over the page and soft masks inside Type 3
glyph procedures into the folder given; prints the names written, one a line. Run by
test_riptransparencygroup_pages.cpp. Every edge lies on a whole point, so that at 72 dpi what is
compared is the masking and the colour arithmetic, not how each reader covers a partial pixel."""
import io
import os
import sys
import zlib

from PIL import Image
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from pdf_objects import pdf_bytes  # noqa: E402


def pdf(content, resources=b"<< >>", extra=(), size=(200, 200)):
    """A one-page file; extra objects are numbered from 5 on (the content stream is 4)."""
    objs = [b"<< /Type /Catalog /Pages 2 0 R >>", b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
            b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 %d %d] /Resources %s /Contents 4 0 R >>"
            % (size[0], size[1], resources),
            stream(b"", content)] + list(extra)
    return pdf_bytes(objs)


def stream(keys, data):
    return b"<< " + keys + b" /Length %d >>\nstream\n" % len(data) + data + b"\nendstream"


def flate(keys, data):
    return stream(keys + b" /Filter /FlateDecode", zlib.compress(data))


# A 32 x 32 RGB picture of colour ramps.
W = H = 32
RGB = bytes(v for y in range(H) for x in range(W) for v in (x * 8, 255 - y * 8, 96))
# Stripes behind the pictures: what a mask leaves out shows them.
STRIPES = b"0.9 0.2 0.1 rg 0 0 200 50 re f 0.1 0.3 0.8 rg 0 50 200 50 re f 0.95 0.85 0.1 rg 0 100 200 50 re f "


def bits(rows):
    """Packs rows of 0/1 values, each row padded to whole bytes."""
    out = bytearray()
    for row in rows:
        for i in range(0, len(row), 8):
            chunk = row[i:i + 8] + [0] * (8 - len(row[i:i + 8]))
            out.append(sum(b << (7 - k) for k, b in enumerate(chunk)))
    return bytes(out)


def stencil_mask(w, h, decode):
    """An image with an image-mask Mask of w x h samples: a ring of 1s (masked out with Decode
    [0 1]) around a block of 0s, with a hole of 1s in the middle."""
    rows = [[1 if (x < w // 4 or x >= 3 * w // 4 or y < h // 4 or y >= 3 * h // 4 or
                   (3 * w // 8 <= x < 5 * w // 8 and 3 * h // 8 <= y < 5 * h // 8)) else 0
             for x in range(w)] for y in range(h)]
    mask = flate(b"/Type /XObject /Subtype /Image /Width %d /Height %d /ImageMask true /BitsPerComponent 1 "
                 b"/Decode %s" % (w, h, decode), bits(rows))
    image = flate(b"/Type /XObject /Subtype /Image /Width %d /Height %d /ColorSpace /DeviceRGB "
                  b"/BitsPerComponent 8 /Mask 6 0 R" % (W, H), RGB)
    content = STRIPES + b"q 160 0 0 128 20 12 cm /Im Do Q"
    return pdf(content, b"<< /XObject << /Im 5 0 R >> >>", [image, mask])


def jpx_rgba(pixels, size):
    """A JP2 file of RGBA samples; its header names the fourth channel the alpha (a cdef box, which
    the writer leaves out)."""
    b = io.BytesIO()
    Image.frombytes("RGBA", size, pixels).save(b, "JPEG2000", irreversible=False)
    data = b.getvalue()
    at = data.index(b"jp2h") - 4
    length = int.from_bytes(data[at:at + 4], "big")
    cdef = b"cdef" + (4).to_bytes(2, "big") + b"".join(
        c.to_bytes(2, "big") + (1 if c == 3 else 0).to_bytes(2, "big") + (0 if c == 3 else c + 1).to_bytes(2, "big")
        for c in range(4))
    cdef = (len(cdef) + 4).to_bytes(4, "big") + cdef
    return data[:at] + (length + len(cdef)).to_bytes(4, "big") + data[at + 4:at + length] + cdef + data[at + length:]


def disc_rgba():
    """The RGBA samples of the JPEG 2000 picture: the colour ramps under an alpha disc with a
    half-opaque rim."""
    rgba = bytearray()
    for y in range(H):
        for x in range(W):
            d = ((x - 15.5) ** 2 + (y - 15.5) ** 2) ** 0.5
            rgba += bytes((x * 8, 255 - y * 8, 96, 255 if d < 10 else (128 if d < 14 else 0)))
    return bytes(rgba)


def jpx_alpha(smask_in_data):
    """An RGBA JPEG 2000 picture whose alpha channel is its soft mask (SMaskInData 1)."""
    image = stream(b"/Type /XObject /Subtype /Image /Width %d /Height %d /Filter /JPXDecode /SMaskInData %d"
                   % (W, H, smask_in_data), jpx_rgba(disc_rgba(), (W, H)))
    return pdf(STRIPES + b"q 128 0 0 128 36 12 cm /Im Do Q", b"<< /XObject << /Im 5 0 R >> >>", [image])


def jpx_alpha_reference():
    """The same picture as Flate samples with its alpha as an SMask stream: pdftoppm (Debian 12)
    misreads a four-channel JPEG 2000 picture, so this page is what the JPEG 2000 one is judged by."""
    rgba = disc_rgba()
    rgb = bytes(v for i in range(0, len(rgba), 4) for v in rgba[i:i + 3])
    image = flate(b"/Type /XObject /Subtype /Image /Width %d /Height %d /ColorSpace /DeviceRGB "
                  b"/BitsPerComponent 8 /SMask 6 0 R" % (W, H), rgb)
    smask = flate(b"/Type /XObject /Subtype /Image /Width %d /Height %d /ColorSpace /DeviceGray "
                  b"/BitsPerComponent 8" % (W, H), rgba[3::4])
    return pdf(STRIPES + b"q 128 0 0 128 36 12 cm /Im Do Q", b"<< /XObject << /Im 5 0 R >> >>", [image, smask])


def jpeg(mode, pixels, size):
    b = io.BytesIO()
    Image.frombytes(mode, size, pixels).save(b, "JPEG", quality=95)
    return b.getvalue()


def dct_smask(scale, mask_filter, gs=b""):
    """The colour ramps as JPEG data (scale times as many samples each way, so that a large picture
    drawn small is decoded reduced) under a soft mask of 40-point bands: opaque, half and clear
    across, in Flate or JPEG data of its own. gs names the ExtGState set on the page before the
    picture is placed: its SMask (None, or a luminosity group) gives way to the picture's own."""
    w, h = W * scale, H * scale
    rgb = bytes(v for y in range(h) for x in range(w) for v in (x * 8 // scale, 255 - y * 8 // scale, 96))
    alpha = bytes((255, 128, 0)[(x * 3 // w)] for y in range(h) for x in range(w))
    image = stream(b"/Type /XObject /Subtype /Image /Width %d /Height %d /ColorSpace /DeviceRGB "
                   b"/BitsPerComponent 8 /Filter /DCTDecode /SMask 6 0 R" % (w, h), jpeg("RGB", rgb, (w, h)))
    keys = b"/Type /XObject /Subtype /Image /Width %d /Height %d /ColorSpace /DeviceGray /BitsPerComponent 8" % (w, h)
    smask = (stream(keys + b" /Filter /DCTDecode", jpeg("L", alpha, (w, h))) if mask_filter == "dct"
             else flate(keys, alpha))
    states = {b"": b"", b"None": b"/SMask /None",
              b"group": b"/SMask << /S /Luminosity /G 7 0 R >>"}
    group = stream(b"/Type /XObject /Subtype /Form /BBox [0 0 200 200] /Group << /S /Transparency /CS /DeviceGray >>",
                   b"1 g 0 0 200 100 re f")
    content = (b"/G gs " if gs else b"") + STRIPES + b"q 120 0 0 128 40 12 cm /Im Do Q"
    return pdf(content, b"<< /XObject << /Im 5 0 R >> /ExtGState << /G << %s >> >> >>" % states[gs],
               [image, smask, group])


SEPARABLE = [b"Normal", b"Multiply", b"Screen", b"Overlay", b"Darken", b"Lighten", b"ColorDodge", b"ColorBurn",
             b"HardLight", b"SoftLight", b"Difference", b"Exclusion"]
NON_SEPARABLE = [b"Hue", b"Saturation", b"Color", b"Luminosity"]

# What a blend mode paints: crop marks in black and in white, a grey bar and a colour block, straight
# onto the page's white and over coloured stripes.
MARKS = (b"0 g 10 10 30 2 re f 10 10 2 30 re f 1 g 14 14 30 2 re f 14 14 2 30 re f "
         b"0.5 g 50 10 8 80 re f 0.2 0.6 0.9 rg 64 10 30 30 re f 0.9 0.5 0.2 rg 64 50 30 30 re f "
         b"0 0 0 RG 3 w 100 10 m 130 40 l S")


def blend_page(mode):
    # Stripes of red, green, grey and painted white (a backdrop, unlike the paper).
    backdrop = (b"0.9 0.2 0.1 rg 0 100 50 100 re f 0.1 0.7 0.3 rg 50 100 50 100 re f 0.5 g 100 100 20 100 re f "
                b"1 g 120 100 20 100 re f ")
    # Outside any group, on the page; then inside a non-isolated and an isolated transparency group
    # over the stripes (the group's objects blend with what lies below, then the group as a whole).
    content = (b"q /B gs " + MARKS + b" Q " + backdrop +
               b"q 1 0 0 1 0 100 cm /B gs " + MARKS + b" Q "
               b"q 1 0 0 1 140 100 cm /N Do Q q 1 0 0 1 140 0 cm /I Do Q")
    group = b"/Type /XObject /Subtype /Form /BBox [0 0 60 100] /Resources << /ExtGState << /B 7 0 R >> >> "
    inner = b"/B gs 0 g 5 5 20 2 re f 5 5 2 20 re f 0.2 0.6 0.9 rg 10 30 30 30 re f 0.5 g 30 10 8 80 re f"
    nonisolated = stream(group + b"/Group << /S /Transparency >>", inner)
    isolated = stream(group + b"/Group << /S /Transparency /I true >>",
                      b"0.9 0.9 0.2 rg 0 0 60 100 re f " + inner)
    return pdf(content, b"<< /ExtGState << /B 7 0 R >> /XObject << /N 5 0 R /I 6 0 R >> >>",
               [nonisolated, isolated, b"<< /Type /ExtGState /BM /%s >>" % mode])


def type3_smask():
    """A coloured Type 3 font: glyph A paints a red square through a luminosity soft mask set by a
    gs in its procedure (left half white, right half black); glyph B draws an image with an SMask
    (a vertical ramp)."""
    ramp = bytes(int(255 * y / 15) for y in range(16) for x in range(16))
    smask = flate(b"/Type /XObject /Subtype /Image /Width 16 /Height 16 /ColorSpace /DeviceGray "
                  b"/BitsPerComponent 8", ramp)  # 9
    picture = flate(b"/Type /XObject /Subtype /Image /Width %d /Height %d /ColorSpace /DeviceRGB "
                    b"/BitsPerComponent 8 /SMask 9 0 R" % (W, H), RGB)  # 8
    maskgroup = stream(b"/Type /XObject /Subtype /Form /BBox [0 0 1000 1000] "
                       b"/Group << /S /Transparency /CS /DeviceGray >>",
                       b"1 g 0 0 500 1000 re f 0 g 500 0 500 1000 re f")  # 10
    glyph_a = stream(b"", b"1000 0 d0 /M gs 0.9 0.1 0.1 rg 0 0 1000 1000 re f")  # 6
    glyph_b = stream(b"", b"1000 0 d0 q 1000 0 0 1000 0 0 cm /P Do Q")  # 7
    font = (b"<< /Type /Font /Subtype /Type3 /FontBBox [0 0 1000 1000] /FontMatrix [0.001 0 0 0.001 0 0] "
            b"/CharProcs << /a 6 0 R /b 7 0 R >> /Encoding << /Differences [65 /a /b] >> "
            b"/FirstChar 65 /LastChar 66 /Widths [1000 1000] "
            b"/Resources << /ExtGState << /M << /SMask << /S /Luminosity /G 10 0 R >> >> >> "
            b"/XObject << /P 8 0 R >> >> >>")  # 5
    content = STRIPES + b"BT /T 80 Tf 20 60 Td (AB) Tj ET"
    return pdf(content, b"<< /Font << /T 5 0 R >> >>", [font, glyph_a, glyph_b, picture, smask, maskgroup])


PAGES = {
    # The Mask at half and at twice the picture's resolution, both Decode senses.
    "stencil-mask-16": stencil_mask(16, 16, b"[0 1]"),
    "stencil-mask-64-inverted": stencil_mask(64, 64, b"[1 0]"),
    "jpx-smaskindata": jpx_alpha(1),
    "jpx-smaskindata-reference": jpx_alpha_reference(),
    "type3-smask": type3_smask(),
    "dct-smask-flate": dct_smask(1, "flate"),
    "dct-smask-dct": dct_smask(1, "dct"),
    "dct-smask-reduced": dct_smask(8, "flate"),
    "dct-smask-after-gs-none": dct_smask(1, "dct", b"None"),
    "dct-smask-after-gs-group": dct_smask(1, "flate", b"group"),
}
for m in SEPARABLE + NON_SEPARABLE:
    PAGES["blend-" + m.decode()] = blend_page(m)

for name, data in PAGES.items():
    with open(os.path.join(sys.argv[1], name + ".pdf"), "wb") as f:
        f.write(data)
    print(name)
