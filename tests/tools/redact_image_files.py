#!/usr/bin/python3
"""Files for the redaction of images and their judge.

  redact_image_files.py make FOLDER
      writes, on 400 x 300 pages, a 40 x 20 image drawn over 20,200 to 120,250 (2.5 units a pixel;
      one box of 10 x 10 pixels is x 45 to 70, y 225 to 250 in page units):
        rgb.pdf     8-bit RGB (deflated), drawn a second time over 250,50 to 350,100
        grey1.pdf   1-bit grey
        grey4.pdf   4-bit grey, a ramp across
        decode.pdf  8-bit RGB whose Decode array inverts every component
        indexed.pdf 8-bit Indexed over an RGB palette of 6 colours
        jpeg.pdf    RGB JPEG (DCTDecode)
        smask.pdf   8-bit RGB with an 8-bit soft mask, on a green square
        pages.pdf   the image of rgb.pdf drawn once on each of two pages
        inline.pdf  8-bit RGB inline image (deflated)
        turned.pdf  8-bit RGB drawn turned by 90 degrees over the same area (its rows upwards,
                    the top row on the right)
        unknown.pdf 8-bit grey data under a filter no reader knows
  redact_image_files.py judge ORIGINAL EDITED X0,Y0,X1,Y1 R,G,B [TOLERANCE]
      extracts the images of both files with pdfimages -png and compares them one by one: inside
      the pixel rectangle (columns X0 to X1 and rows Y0 to Y1 from the top left, ends excluded)
      every pixel of the edited image must be R,G,B (a soft mask: 255), outside it every pixel
      must be as in the original (within TOLERANCE, default 0). Rectangles for each image in
      pdfimages' order may be given apart by '/', '-' for an image that must be unchanged.
      Prints "ok" or the first fault.
  redact_image_files.py drawn ORIGINAL EDITED R,G,B X0,Y0,X1,Y1...
      draws page 1 of both at 72 dpi with pdftoppm: the middle of each area (pdftotext's top-left
      coordinates) must be R,G,B in the edited page, and every pixel more than 3 pixels away from
      all areas as in the original. Prints "ok" or the first fault.
"""
import io
import os
import subprocess
import sys
import tempfile
import zlib

from PIL import Image
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from pdf_objects import pdf_bytes  # noqa: E402

W, H = 40, 20
PLACE = b"q 100 0 0 50 20 200 cm /I Do Q"


def rgb_samples():
    return bytes(v for y in range(H) for x in range(W) for v in ((x * 6) % 256, (y * 12) % 256, ((x + y) * 5) % 256))


def page_pdf(content, image_dict, data, extra=()):
    """A one-page file whose resources name the image I (object 5), then the extra objects."""
    image = image_dict + b" /Width %d /Height %d /Length %d >>\nstream\n" % (W, H, len(data)) + data + b"\nendstream"
    return pdf_bytes([
        b"<< /Type /Catalog /Pages 2 0 R >>",
        b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 300] /Contents 4 0 R"
        b" /Resources << /XObject << /I 5 0 R >> >> >>",
        b"<< /Length %d >>\nstream\n" % len(content) + content + b"\nendstream",
        image,
    ] + list(extra))


def make(folder):
    def write(name, data):
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)

    flate = b"<< /Type /XObject /Subtype /Image /Filter /FlateDecode"
    write("rgb.pdf", page_pdf(PLACE + b" q 100 0 0 50 250 50 cm /I Do Q",
                              flate + b" /ColorSpace /DeviceRGB /BitsPerComponent 8", zlib.compress(rgb_samples())))
    bits = bytearray()
    for y in range(H):
        row = 0
        for x in range(W):
            row = row << 1 | ((x // 3 + y // 2) % 2)
        bits += row.to_bytes(W // 8, "big")
    write("grey1.pdf", page_pdf(PLACE, flate + b" /ColorSpace /DeviceGray /BitsPerComponent 1", zlib.compress(bytes(bits))))
    ramp = bytes(((x * 16) // W) << 4 | (((x + 1) * 16) // W) for y in range(H) for x in range(0, W, 2))
    write("grey4.pdf", page_pdf(PLACE, flate + b" /ColorSpace /DeviceGray /BitsPerComponent 4", zlib.compress(ramp)))
    write("decode.pdf", page_pdf(PLACE, flate + b" /ColorSpace /DeviceRGB /BitsPerComponent 8 /Decode [1 0 1 0 1 0]",
                                 zlib.compress(rgb_samples())))
    palette = b"<ff0000 00ff00 0000ff ffff00 00ffff 808080>"
    indexes = bytes((x // 4 + y) % 6 for y in range(H) for x in range(W))
    write("indexed.pdf", page_pdf(PLACE, flate + b" /ColorSpace [/Indexed /DeviceRGB 5 " + palette + b"] /BitsPerComponent 8",
                                  zlib.compress(indexes)))
    jpeg = io.BytesIO()
    Image.frombytes("RGB", (W, H), rgb_samples()).save(jpeg, "JPEG", quality=90)
    write("jpeg.pdf", page_pdf(PLACE, b"<< /Type /XObject /Subtype /Image /Filter /DCTDecode /ColorSpace /DeviceRGB"
                               b" /BitsPerComponent 8", jpeg.getvalue()))
    alpha = zlib.compress(bytes((x * 255) // (W - 1) for y in range(H) for x in range(W)))
    mask = (b"<< /Type /XObject /Subtype /Image /Width %d /Height %d /ColorSpace /DeviceGray /BitsPerComponent 8"
            b" /Filter /FlateDecode /Length %d >>\nstream\n" % (W, H, len(alpha)) + alpha + b"\nendstream")
    write("smask.pdf", page_pdf(b"0 1 0 rg 0 150 200 150 re f " + PLACE,
                                flate + b" /ColorSpace /DeviceRGB /BitsPerComponent 8 /SMask 6 0 R",
                                zlib.compress(rgb_samples()), [mask]))
    samples = zlib.compress(rgb_samples())
    write("pages.pdf", pdf_bytes([
        b"<< /Type /Catalog /Pages 2 0 R >>",
        b"<< /Type /Pages /Kids [3 0 R 6 0 R] /Count 2 >>",
        b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 300] /Contents 4 0 R /Resources << /XObject << /I 5 0 R >> >> >>",
        b"<< /Length %d >>\nstream\n" % len(PLACE) + PLACE + b"\nendstream",
        flate + b" /ColorSpace /DeviceRGB /BitsPerComponent 8 /Width %d /Height %d /Length %d >>\nstream\n" % (
            W, H, len(samples)) + samples + b"\nendstream",
        b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 300] /Contents 4 0 R /Resources << /XObject << /I 5 0 R >> >> >>",
    ]))
    inline = (b"q 100 0 0 50 20 200 cm BI /W %d /H %d /CS /RGB /BPC 8 /F /Fl ID " % (W, H) +
              zlib.compress(rgb_samples()) + b"\nEI Q")
    write("inline.pdf", pdf_bytes([
        b"<< /Type /Catalog /Pages 2 0 R >>",
        b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 300] /Contents 4 0 R >>",
        b"<< /Length %d >>\nstream\n" % len(inline) + inline + b"\nendstream"]))
    # The image's x axis up the page and its y axis to the left: row 0 (its top) at x 120.
    write("turned.pdf", page_pdf(b"q 0 50 -100 0 120 200 cm /I Do Q",
                                 flate + b" /ColorSpace /DeviceRGB /BitsPerComponent 8", zlib.compress(rgb_samples())))
    write("unknown.pdf", page_pdf(PLACE, b"<< /Type /XObject /Subtype /Image /Filter /NoSuchDecode"
                                  b" /ColorSpace /DeviceGray /BitsPerComponent 8", bytes(W * H)))


def images(pdf, work, prefix):
    subprocess.run(["pdfimages", "-png", pdf, os.path.join(work, prefix)], check=True)
    names = sorted(n for n in os.listdir(work) if n.startswith(prefix + "-"))
    return [Image.open(os.path.join(work, n)).convert("RGB") for n in names]


def smask_rows(pdf):
    """The image numbers pdfimages -list calls smask."""
    out = subprocess.run(["pdfimages", "-list", pdf], check=True, capture_output=True, text=True).stdout
    return {int(f[1]) for f in (line.split() for line in out.splitlines()[2:]) if len(f) > 2 and f[2] == "smask"}


def judge(original, edited, rect, colour, tolerance):
    rects = [None if r == "-" else tuple(int(v) for v in r.split(",")) for r in rect.split("/")]
    want = tuple(int(v) for v in colour.split(","))
    with tempfile.TemporaryDirectory() as work:
        before, after = images(original, work, "a"), images(edited, work, "b")
        masks = smask_rows(edited)
    if len(before) != len(after) or not after:
        return "%d images before, %d after" % (len(before), len(after))
    for n, (a, b) in enumerate(zip(before, after)):
        if a.size != b.size:
            return "image %d: %s before, %s after" % (n, a.size, b.size)
        inside = (255, 255, 255) if n in masks else want
        box = rects[0] if len(rects) == 1 else rects[n] if n < len(rects) else None
        x0, y0, x1, y1 = box or (0, 0, 0, 0)
        pa, pb = a.load(), b.load()
        for y in range(a.size[1]):
            for x in range(a.size[0]):
                if x0 <= x < x1 and y0 <= y < y1:
                    if pb[x, y] != inside:
                        return "image %d pixel %d,%d under the box is %s, not %s" % (n, x, y, pb[x, y], inside)
                elif max(abs(p - q) for p, q in zip(pa[x, y], pb[x, y])) > tolerance:
                    return "image %d pixel %d,%d outside the box was %s, is %s" % (n, x, y, pa[x, y], pb[x, y])
    return "ok"


def drawn(original, edited, colour, areas):
    want = tuple(int(v) for v in colour.split(","))
    boxes = [tuple(float(v) for v in a.split(",")) for a in areas]
    with tempfile.TemporaryDirectory() as work:
        pictures = []
        for i, pdf in enumerate((original, edited)):
            base = os.path.join(work, str(i))
            subprocess.run(["pdftoppm", "-r", "72", "-f", "1", "-l", "1", "-png", "-singlefile", pdf, base], check=True)
            pictures.append(Image.open(base + ".png").convert("RGB"))
    a, b = pictures
    for x0, y0, x1, y1 in boxes:
        middle = b.getpixel((int((x0 + x1) / 2), int((y0 + y1) / 2)))
        if middle != want:
            return "the middle of %g,%g,%g,%g is %s, not %s" % (x0, y0, x1, y1, middle, want)
    pa, pb = a.load(), b.load()
    for y in range(a.size[1]):
        for x in range(a.size[0]):
            near = any(x0 - 3 <= x <= x1 + 3 and y0 - 3 <= y <= y1 + 3 for x0, y0, x1, y1 in boxes)
            if not near and pa[x, y] != pb[x, y]:
                return "pixel %d,%d away from the boxes was %s, is %s" % (x, y, pa[x, y], pb[x, y])
    return "ok"


if __name__ == "__main__":
    if sys.argv[1] == "make":
        make(sys.argv[2])
    elif sys.argv[1] == "judge":
        print(judge(sys.argv[2], sys.argv[3], sys.argv[4], sys.argv[5], int(sys.argv[6]) if len(sys.argv) > 6 else 0))
    elif sys.argv[1] == "drawn":
        print(drawn(sys.argv[2], sys.argv[3], sys.argv[4], sys.argv[5:]))
    else:
        sys.exit(__doc__)
