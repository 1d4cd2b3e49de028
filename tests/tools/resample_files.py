#!/usr/bin/python3
"""Files for image resampling and their judges.

  resample_files.py make FOLDER
      photos.pdf (reportlab, no ASCII85 so that the JPEG's first filter is DCTDecode): page 1 holds
        0 a 600 x 600 JPEG photo drawn 2 x 2 inches (300 ppi),
        1 a 400 x 200 PNG chart drawn 96 x 48 units (300 ppi),
        2 a 40 x 2000 PNG strip (never resampled: under 50 pixels wide),
        3 the chart again, reaching past the right edge of the page,
        4 a 30 x 30 PNG at 300 ppi (under 50 pixels);
      mono.pdf (tiff2pdf of a Group 4 TIFF): a 600 x 400 one-bit image at 300 ppi;
      grey4.pdf (by hand): a 120 x 120 grey image of 4 bits a sample at 300 ppi, a ramp from black
        to white under a dark band;
      jsmask.pdf (by hand): on a green page, a 300 x 300 JPEG at 300 ppi with a soft mask that shows
        a disc of it.
  resample_files.py psnr A.pdf B.pdf [grey]
      renders page 1 of both at 50 dpi with pdftoppm and prints the PSNR in dB (A turned grey
      first when asked).
  resample_files.py list PDF
      prints pdfimages -list as "NUM WIDTHxHEIGHT COLOR BPC ENC", one image a line.
"""
import io
import math
import os
import zlib
import subprocess
import sys
import tempfile

from PIL import Image, ImageChops, ImageDraw, ImageStat
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from pdf_objects import pdf_bytes  # noqa: E402


def photo(w, h):
    im = Image.new("RGB", (w, h))
    px = im.load()
    for y in range(h):
        for x in range(w):
            v = int(127 + 90 * math.sin(x / 23.0) * math.cos(y / 17.0))
            px[x, y] = (v, (x * 255) // w, (y * 255) // h)
    return im


def chart(w, h):
    im = Image.new("RGB", (w, h))
    px = im.load()
    for y in range(h):
        for x in range(w):
            px[x, y] = (230 if (x // 25 + y // 25) % 2 else 40, 120, (x * 255) // w)
    return im


def make(folder):
    from reportlab import rl_config
    rl_config.useA85 = 0
    from reportlab.pdfgen import canvas

    photo(600, 600).save(os.path.join(folder, "photo.jpg"), quality=92, dpi=(300, 300))
    chart(400, 200).save(os.path.join(folder, "chart.png"))
    Image.new("RGB", (40, 2000), (200, 60, 60)).save(os.path.join(folder, "strip.png"))
    chart(30, 30).save(os.path.join(folder, "tiny.png"))
    c = canvas.Canvas(os.path.join(folder, "photos.pdf"), pagesize=(612, 792))
    c.drawImage(os.path.join(folder, "photo.jpg"), 72, 500, 144, 144)
    c.drawImage(os.path.join(folder, "chart.png"), 300, 500, 96, 48)
    c.drawImage(os.path.join(folder, "strip.png"), 500, 100, 10, 300)
    c.drawImage(os.path.join(folder, "chart.png"), 560, 700, 96, 48)
    c.drawImage(os.path.join(folder, "tiny.png"), 300, 300, 7.2, 7.2)
    c.showPage()
    c.save()

    mono = Image.new("1", (600, 400), 1)
    d = ImageDraw.Draw(mono)
    for i in range(0, 600, 30):
        d.line([(i, 0), (600 - i, 400)], fill=0, width=3)
    d.rectangle([100, 100, 300, 200], fill=0)
    tif = os.path.join(folder, "mono.tif")
    mono.save(tif, compression="group4", dpi=(300, 300))
    subprocess.run(["tiff2pdf", "-o", os.path.join(folder, "mono.pdf"), tif], check=True)
    grey4(os.path.join(folder, "grey4.pdf"))
    jpeg_smask(os.path.join(folder, "jsmask.pdf"))


def write_pdf(path, objects):
    with open(path, "wb") as f:
        f.write(pdf_bytes(objects, b"1.4"))


def page_objects(size, content, xobject):
    return [
        b"<< /Type /Catalog /Pages 2 0 R >>",
        b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 %d %d] /Resources << /XObject << /I 5 0 R >> >>"
        b" /Contents 4 0 R >>" % (size, size),
        b"<< /Length %d >>\nstream\n" % len(content) + content + b"\nendstream",
        xobject,
    ]


def jpeg_smask(path):
    picture = photo(300, 300)
    jpeg = io.BytesIO()
    picture.save(jpeg, "JPEG", quality=90)
    jpeg = jpeg.getvalue()
    mask = Image.new("L", (300, 300), 0)
    ImageDraw.Draw(mask).ellipse([30, 30, 270, 270], fill=255)
    alpha = zlib.compress(mask.tobytes())
    objects = page_objects(
        300, b"0 0.6 0 rg 0 0 300 300 re f q 72 0 0 72 50 50 cm /I Do Q",
        b"<< /Type /XObject /Subtype /Image /Width 300 /Height 300 /BitsPerComponent 8 /ColorSpace /DeviceRGB"
        b" /SMask 6 0 R /Filter /DCTDecode /Length %d >>\nstream\n" % len(jpeg) + jpeg + b"\nendstream")
    objects.append(b"<< /Type /XObject /Subtype /Image /Width 300 /Height 300 /BitsPerComponent 8"
                   b" /ColorSpace /DeviceGray /Filter /FlateDecode /Length %d >>\nstream\n" % len(alpha) + alpha +
                   b"\nendstream")
    write_pdf(path, objects)


def grey4(path):
    rows = bytearray()
    for y in range(120):
        for x in range(0, 120, 2):
            a, b = (x * 16) // 120, ((x + 1) * 16) // 120
            if y < 20:
                a = b = 1
            rows.append((a << 4) | b)
    data = zlib.compress(bytes(rows))
    write_pdf(path, page_objects(
        200, b"q 28.8 0 0 28.8 50 50 cm /I Do Q",
        b"<< /Type /XObject /Subtype /Image /Width 120 /Height 120 /BitsPerComponent 4 /ColorSpace /DeviceGray"
        b" /Filter /FlateDecode /Length %d >>\nstream\n" % len(data) + data + b"\nendstream"))


def psnr(a, b, grey):
    with tempfile.TemporaryDirectory() as work:
        pictures = []
        for i, pdf in enumerate((a, b)):
            base = os.path.join(work, str(i))
            subprocess.run(["pdftoppm", "-r", "50", "-f", "1", "-l", "1", "-png", "-singlefile", pdf, base],
                           check=True)
            pictures.append(Image.open(base + ".png").convert("RGB"))
        first, second = pictures
        if grey:
            first = first.convert("L").convert("RGB")
        stat = ImageStat.Stat(ImageChops.difference(first, second))
        mse = sum(v * v for v in stat.rms) / 3
        print("%.1f" % (99.0 if mse == 0 else 10 * math.log10(255 * 255 / mse)))


def listing(pdf):
    out = subprocess.run(["pdfimages", "-list", pdf], check=True, capture_output=True, text=True).stdout
    for line in out.splitlines()[2:]:
        f = line.split()
        print("%s %sx%s %s %s %s" % (f[1], f[3], f[4], f[5], f[7], f[8]))


if __name__ == "__main__":
    if sys.argv[1] == "make":
        make(sys.argv[2])
    elif sys.argv[1] == "psnr":
        psnr(sys.argv[2], sys.argv[3], len(sys.argv) > 4)
    elif sys.argv[1] == "list":
        listing(sys.argv[2])
