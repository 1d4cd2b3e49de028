#!/usr/bin/python3
"""Picture export files and their judge.

  image_files.py make FOLDER
      writes PDFs with images from reportlab/PIL, cairo, pdflatex, Ghostscript and by hand, and
      lists them in FOLDER/files.txt.
  image_files.py strips FOLDER
      writes FOLDER/strips.pdf, whose picture (60 x 42 RGB, one point a sample, its top left corner
      at 100, 100 from the page's top left) is drawn as 21 image strips of 3, 2 and 1 rows with a
      blue square over its bottom left corner drawn after it, and FOLDER/strips.png, the strips
      stitched.
  image_files.py manystrips FOLDER [COUNT]
      writes FOLDER/manystrips.pdf, a page drawing COUNT (400 unless given) Flate grey images of
      1000 x 4 samples from the top down, each a strip of its own 4 units tall with 1 unit between
      strips, and
      FOLDER/stacked.pdf, the same strips stacked edge to edge: one picture.
  image_files.py palettefax FOLDER
      writes FOLDER/palettefax.pdf: Indexed RGB images of 1, 2, 4 and 8 bits an index and an Indexed
      grey one (pictures 1 to 5), then CCITT fax images of 1-bit grey made by PIL's libtiff: Group 4
      (K -1), Group 4 with BlackIs1 and Decode [1 0], and Group 3 with end-of-line codes (K 0)
      (pictures 6 to 8); FOLDER/fax-N.bin holds the fax data of picture N, FOLDER/index-N.bin the
      indices of indexed picture N (a byte each, rows top first) and FOLDER/palette-N.bin its
      palette in red, green, blue.
  image_files.py judge PDF TVTOOL WORK
      exports the images of PDF with `tvtool images` as PNG, TIFF, BMP and JPEG, and compares each
      with `pdfimages -png` (8-bit grey, RGB and indexed images pixel for pixel, JPEG by PSNR >= 35 dB
      over every channel);
      PNGs must pass pngcheck, TIFFs tiffinfo, and 72 dpi must read as 28.35 px/cm in identify.
      Prints one line per finding; exit 0 when everything holds.
"""
import io
import math
import os
import re
import subprocess
import sys
import zlib

from PIL import Image
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from pdf_objects import pdf_bytes  # noqa: E402


def pattern(mode, w, h):
    im = Image.new(mode, (w, h))
    px = im.load()
    for y in range(h):
        for x in range(w):
            # Smooth, as a photograph is, with some detail: what JPEG is made for.
            v = int(127 + 100 * math.sin(x / 6.0) * math.cos(y / 5.0) + (x * y) % 7)
            if mode == "L":
                px[x, y] = v
            elif mode == "RGB":
                px[x, y] = (v, (x * 4) % 256, (y * 5) % 256)
            elif mode == "RGBA":
                px[x, y] = (v, (x * 5) % 256, (y * 7) % 256, (x * 9 + y) % 256)
            elif mode == "CMYK":
                px[x, y] = ((x * 6) % 256, (y * 6) % 256, v // 2, (x + y) % 64)
    return im


def reportlab_files(folder, out):
    from reportlab.pdfgen import canvas
    from reportlab.lib.utils import ImageReader
    specs = [("rl_grey.pdf", [pattern("L", 61, 37)]), ("rl_rgb.pdf", [pattern("RGB", 53, 41), pattern("L", 20, 30)])]
    for name, images in specs:
        c = canvas.Canvas(os.path.join(folder, name), pageCompression=1)
        for i, im in enumerate(images):
            c.drawImage(ImageReader(im), 50 + i * 200, 400, width=im.width * 2, height=im.height * 2)
        c.showPage()
        c.save()
        out.append(name)
    # A CMYK JPEG and an image with a soft mask.
    jpeg = os.path.join(folder, "cmyk.jpg")
    pattern("CMYK", 40, 30).save(jpeg, quality=95)
    c = canvas.Canvas(os.path.join(folder, "rl_cmyk_jpeg.pdf"))
    c.drawImage(jpeg, 50, 400, width=160, height=120)
    c.showPage()
    c.save()
    out.append("rl_cmyk_jpeg.pdf")
    png = os.path.join(folder, "rgba.png")
    pattern("RGBA", 33, 27).save(png)
    c = canvas.Canvas(os.path.join(folder, "rl_smask.pdf"))
    c.drawImage(png, 50, 400, width=132, height=108, mask="auto")
    c.showPage()
    c.save()
    out.append("rl_smask.pdf")


def cairo_file(folder, out):
    import cairo
    surface = cairo.PDFSurface(os.path.join(folder, "cairo_rgb.pdf"), 300, 300)
    ctx = cairo.Context(surface)
    im = pattern("RGB", 45, 29)
    data = bytearray()
    for y in range(im.height):
        for x in range(im.width):
            r, g, b = im.getpixel((x, y))
            data += bytes((b, g, r, 255))
    img = cairo.ImageSurface.create_for_data(data, cairo.FORMAT_RGB24, im.width, im.height, im.width * 4)
    ctx.set_source_surface(img, 20, 20)
    ctx.paint()
    surface.finish()
    out.append("cairo_rgb.pdf")


def pdflatex_file(folder, out):
    pattern("RGB", 64, 48).quantize(16, dither=Image.Dither.NONE).save(os.path.join(folder, "indexed.png"))
    pattern("L", 25, 25).save(os.path.join(folder, "grey.png"))
    tex = os.path.join(folder, "graphics.tex")
    with open(tex, "w") as f:
        f.write("\\documentclass{article}\\usepackage{graphicx}\\begin{document}\n"
                "\\includegraphics[width=3cm]{indexed.png}\\includegraphics[width=3cm]{grey.png}\n"
                "\\end{document}\n")
    r = subprocess.run(["pdflatex", "-interaction=batchmode", "-halt-on-error", "graphics.tex"], cwd=folder,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=120)
    if r.returncode == 0:
        out.append("graphics.pdf")


def ghostscript_file(folder, out):
    w, h = 64, 48  # large enough that Ghostscript makes XObjects, not inline images
    grey = pattern("L", w, h).tobytes()
    rgb = pattern("RGB", w, h).tobytes()
    ps = ("%%!PS\n72 72 translate 144 108 scale\n"
          f"{w} {h} 8 [{w} 0 0 -{h} 0 {h}] <{grey.hex()}> image\n"
          "0 1.2 translate\n"
          f"{w} {h} 8 [{w} 0 0 -{h} 0 {h}] <{rgb.hex()}> false 3 colorimage\nshowpage\n")
    src = os.path.join(folder, "gs.ps")
    with open(src, "w") as f:
        f.write(ps)
    r = subprocess.run(["gs", "-q", "-dNOPAUSE", "-dBATCH", "-sDEVICE=pdfwrite", "-dAutoFilterColorImages=false",
                        "-dColorImageFilter=/FlateEncode", "-dAutoFilterGrayImages=false",
                        "-dGrayImageFilter=/FlateEncode", "-dMaxInlineImageSize=0", "-sOutputFile=" + os.path.join(folder, "gs_images.pdf"), src],
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=120)
    if r.returncode == 0:
        out.append("gs_images.pdf")


def hand_file(folder, out):
    """An Indexed RGB image, a 1-bit grey image, a stencil mask and an inline grey image."""
    w, h = 32, 24
    # Colour blocks on the 16 x 16 grid of JPEG's halved colour samples, so that its loss stays small.
    idx = bytes(((x // 16) + (y // 16) * 2) % 6 for y in range(h) for x in range(w))
    lut = bytes([255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 0, 0, 0, 0, 200, 100, 50])
    bits = bytes((0xAA if y % 2 else 0x3C) for y in range(h) for _ in range(4))
    inline = bytes(((x * 30 + y * 20) % 256) for y in range(4) for x in range(5))
    content = (b"q 64 0 0 48 50 500 cm /Im1 Do Q q 64 0 0 48 150 500 cm /Im2 Do Q "
               b"q 1 0 0 rg 64 0 0 48 250 500 cm /Im3 Do Q "
               b"q 50 0 0 40 50 400 cm BI /W 5 /H 4 /BPC 8 /CS /G ID " + inline + b" EI Q")
    objs = [
        b"<< /Type /Catalog /Pages 2 0 R >>",
        b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 600] /Resources << /XObject << /Im1 5 0 R /Im2 6 0 R"
        b" /Im3 7 0 R >> >> /Contents 4 0 R >>",
        b"<< /Length %d >>\nstream\n" % len(content) + content + b"\nendstream",
        b"<< /Type /XObject /Subtype /Image /Width %d /Height %d /BitsPerComponent 8 /ColorSpace [/Indexed /DeviceRGB 5 <%s>]"
        b" /Length %d >>\nstream\n" % (w, h, lut.hex().encode(), len(idx)) + idx + b"\nendstream",
        b"<< /Type /XObject /Subtype /Image /Width %d /Height %d /BitsPerComponent 1 /ColorSpace /DeviceGray"
        b" /Length %d >>\nstream\n" % (w, h, len(bits)) + bits + b"\nendstream",
        b"<< /Type /XObject /Subtype /Image /Width %d /Height %d /ImageMask true /Length %d >>\nstream\n"
        % (w, h, len(bits)) + bits + b"\nendstream",
    ]
    data = pdf_bytes(objs, b"1.4")
    with open(os.path.join(folder, "hand_images.pdf"), "wb") as f:
        f.write(data)
    out.append("hand_images.pdf")


def strips_file(folder):
    w, h = 60, 42
    rows = [pattern("RGB", w, h).tobytes()[y * w * 3:(y + 1) * w * 3] for y in range(h)]
    strips, y = [], 0
    while y < h:
        n = min(h - y, (3, 2, 1)[len(strips) % 3])
        strips.append((y, n))
        y += n
    left, top = 100, 600
    content, names, objs = b"", b"", []
    for i, (y, n) in enumerate(strips):
        data = b"".join(rows[y:y + n])
        objs.append(b"<< /Type /XObject /Subtype /Image /Width %d /Height %d /BitsPerComponent 8"
                    b" /ColorSpace /DeviceRGB /Length %d >>\nstream\n" % (w, n, len(data)) + data + b"\nendstream")
        names += b" /S%d %d 0 R" % (i, 5 + i)
        content += b"q %d 0 0 %d %d %d cm /S%d Do Q\n" % (w, n, left, top - y - n, i)
    content += b"0 0 1 rg 90 540 20 20 re f\n"
    objs = [b"<< /Type /Catalog /Pages 2 0 R >>", b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
            b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 700] /Resources << /XObject <<" + names +
            b" >> >> /Contents 4 0 R >>",
            b"<< /Length %d >>\nstream\n" % len(content) + content + b"\nendstream"] + objs
    data = pdf_bytes(objs, b"1.4")
    with open(os.path.join(folder, "strips.pdf"), "wb") as f:
        f.write(data)
    Image.frombytes("RGB", (w, h), b"".join(rows)).save(os.path.join(folder, "strips.png"))
    return 0


def many_strips_file(folder, count):
    w, h = 1000, 4
    for name, pitch in (("manystrips.pdf", h + 1), ("stacked.pdf", h)):
        content, names, objs = b"", b"", []
        for i in range(count):
            data = zlib.compress(bytes(((x + i * 7) * (y + 1)) % 256 for y in range(h) for x in range(w)))
            objs.append(b"<< /Type /XObject /Subtype /Image /Width %d /Height %d /BitsPerComponent 8"
                        b" /ColorSpace /DeviceGray /Filter /FlateDecode /Length %d >>\nstream\n"
                        % (w, h, len(data)) + data + b"\nendstream")
            names += b" /S%d %d 0 R" % (i, 5 + i)
            # From the top down, as scanners write strips.
            content += b"q %d 0 0 %d 10 %d cm /S%d Do Q\n" % (w, h, 10 + (count - 1 - i) * pitch, i)
        objs = [b"<< /Type /Catalog /Pages 2 0 R >>", b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 1020 %d] /Resources << /XObject <<" %
                (20 + count * pitch) + names + b" >> >> /Contents 4 0 R >>",
                b"<< /Length %d >>\nstream\n" % len(content) + content + b"\nendstream"] + objs
        with open(os.path.join(folder, name), "wb") as f:
            f.write(pdf_bytes(objs, b"1.4"))
    return 0


def fax_bytes(im, compression):
    """The strip of a one-strip TIFF of the 1-bit picture that PIL writes with compression."""
    buf = io.BytesIO()
    im.save(buf, "TIFF", compression=compression)
    tif = Image.open(io.BytesIO(buf.getvalue()))
    offsets, counts = tif.tag_v2[273], tif.tag_v2[279]
    assert len(offsets) == 1, "one strip"
    return buf.getvalue()[offsets[0]:offsets[0] + counts[0]]


def palette_fax_file(folder):
    w, h = 37, 21
    objs, names, content = [], b"", b""

    def image(dictionary, data):
        n = len(objs) + 1
        objs.append(dictionary + b" /Length %d >>\nstream\n" % len(data) + data + b"\nendstream")
        return n

    def packed(values, bits):
        out = bytearray()
        for y in range(h):
            row, acc, used = bytearray(), 0, 0
            for x in range(w):
                acc = (acc << bits) | values(x, y)
                used += bits
                if used == 8:
                    row.append(acc)
                    acc, used = 0, 0
            if used:
                row.append(acc << (8 - used))
            out += row
        return bytes(out)

    def keep(n, lut, values):
        with open(os.path.join(folder, "palette-%d.bin" % n), "wb") as f:
            f.write(lut)
        with open(os.path.join(folder, "index-%d.bin" % n), "wb") as f:
            f.write(bytes(values(x, y) for y in range(h) for x in range(w)))

    for n, bits in enumerate((1, 2, 4, 8), start=1):
        entries = min(1 << bits, 200)
        lut = bytes(((i * 37) % 256, (i * 91 + 40) % 256, (255 - i * 13) % 256)[c] for i in range(entries) for c in range(3))
        values = (lambda e: lambda x, y: (x * 3 + y * 5) % e)(entries)
        keep(n, lut, values)
        image(b"<< /Type /XObject /Subtype /Image /Width %d /Height %d /BitsPerComponent %d"
              b" /ColorSpace [/Indexed /DeviceRGB %d <%s>]" % (w, h, bits, entries - 1, lut.hex().encode()),
              packed(values, bits))
    greys = bytes(i * 17 for i in range(16))
    keep(5, bytes(g for g in greys for _ in range(3)), lambda x, y: (x + 2 * y) % 16)
    image(b"<< /Type /XObject /Subtype /Image /Width %d /Height %d /BitsPerComponent 4"
          b" /ColorSpace [/Indexed /DeviceGray 15 <%s>]" % (w, h, greys.hex().encode()),
          packed(lambda x, y: (x + 2 * y) % 16, 4))
    fax = Image.new("1", (w, h), 1)
    px = fax.load()
    for y in range(h):
        for x in range(w):
            if (x // 5 + y // 3) % 2 or x == y:
                px[x, y] = 0
    for n, (compression, parms, extra) in enumerate((
            ("group4", b"/K -1", b""),
            ("group4", b"/K -1 /BlackIs1 true", b" /Decode [1 0]"),
            ("group3", b"/K 0 /EndOfLine true", b""))):
        # With BlackIs1 the same runs decode to 1 for black; Decode [1 0] shows them black again.
        data = fax_bytes(fax, compression)
        with open(os.path.join(folder, "fax-%d.bin" % (6 + n)), "wb") as f:
            f.write(data)
        image(b"<< /Type /XObject /Subtype /Image /Width %d /Height %d /BitsPerComponent 1 /ColorSpace /DeviceGray"
              b" /Filter /CCITTFaxDecode /DecodeParms << %s /Columns %d /Rows %d >>%s" % (w, h, parms, w, h, extra), data)
    for i in range(len(objs)):
        names += b" /Im%d %d 0 R" % (i, 5 + i)
        content += b"q %d 0 0 %d %d %d cm /Im%d Do Q\n" % (w * 2, h * 2, 20 + (i % 4) * 90, 300 - (i // 4) * 60, i)
    objs = [b"<< /Type /Catalog /Pages 2 0 R >>", b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
            b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 400] /Resources << /XObject <<" + names +
            b" >> >> /Contents 4 0 R >>",
            b"<< /Length %d >>\nstream\n" % len(content) + content + b"\nendstream"] + objs
    with open(os.path.join(folder, "palettefax.pdf"), "wb") as f:
        f.write(pdf_bytes(objs, b"1.4"))
    return 0


def make(folder):
    out = []
    for maker in (reportlab_files, cairo_file, pdflatex_file, ghostscript_file, hand_file):
        maker(folder, out)
    with open(os.path.join(folder, "files.txt"), "w") as f:
        f.write("\n".join(out) + "\n")
    return 0


def run(args, **kw):
    return subprocess.run(args, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, timeout=120, **kw)


def psnr(a, b):
    da, db = a.tobytes(), b.tobytes()
    if len(da) != len(db):
        return 0.0
    mse = sum((x - y) ** 2 for x, y in zip(da, db)) / max(1, len(da))
    return 99.0 if mse == 0 else 10 * math.log10(255 * 255 / mse)


def judge(pdf, tvtool, work):
    bad = []
    os.makedirs(work, exist_ok=True)
    ref = os.path.join(work, "ref")
    os.makedirs(ref, exist_ok=True)
    run(["pdfimages", "-png", pdf, os.path.join(ref, "img")])
    rows = [line.split() for line in run(["pdfimages", "-list", pdf]).stdout.splitlines()[2:]]
    # Our pictures are the images that are drawn (pdfimages also lists soft masks on their own).
    refs = [(r, os.path.join(ref, "img-%03d.png" % int(r[1]))) for r in rows if r[2] in ("image", "stencil")]
    for fmt in ("png", "tif", "bmp", "jpg"):
        folder = os.path.join(work, fmt)
        r = run([tvtool, "images", pdf, folder, "--format", fmt])
        if r.returncode != 0:
            bad.append("%s: tvtool images exited %d: %s" % (fmt, r.returncode, r.stdout.strip()))
            continue
        ours = [line.split()[0] for line in r.stdout.splitlines() if line.strip()]
        if len(ours) != len(refs):
            bad.append("%s: %d pictures, pdfimages drew %d" % (fmt, len(ours), len(refs)))
            continue
        for path, (row, refPath) in zip(ours, refs):
            if fmt == "png":
                c = run(["pngcheck", path])
                if c.returncode != 0:
                    bad.append("pngcheck %s: %s" % (path, c.stdout.strip()))
            if fmt == "tif":
                c = run(["tiffinfo", path])
                if c.returncode != 0 or "error" in c.stdout.lower():
                    bad.append("tiffinfo %s: %s" % (path, c.stdout.strip()))
            if fmt in ("png", "bmp"):
                d = run(["identify", "-units", "PixelsPerCentimeter", "-format", "%x", path]).stdout
                if not re.match(r"28\.3[45]", d.strip()):
                    bad.append("identify %s: resolution %s" % (path, d.strip()))
            colour, bpc = row[5], int(row[7])
            a, b = Image.open(path), Image.open(refPath)
            if a.size != b.size:
                bad.append("%s: size %s, pdfimages %s" % (path, a.size, b.size))
                continue
            mode = "L" if colour == "gray" or row[2] == "stencil" else "RGB"
            a, b = a.convert(mode), b.convert(mode)
            exact = bpc == 8 and colour in ("gray", "rgb", "index")
            if fmt == "jpg":
                # JPEG holds what the PNG export holds, within its loss.
                if not exact:
                    b = Image.open(os.path.join(work, "png", os.path.basename(path)[:-4] + ".png")).convert(mode)
                # Measured on every channel: exported pictures keep their colour samples whole
                # (4:4:4) at the export's quality, so hard-edged palette pictures hold too.
                p = psnr(a, b)
                if p < 35:
                    bad.append("%s: PSNR %.1f dB" % (path, p))
            elif bpc == 8 and colour in ("gray", "rgb") and a.tobytes() != b.tobytes():
                bad.append("%s: pixels differ from %s" % (path, refPath))
            elif colour == "index" and a.convert("RGB").tobytes() != b.convert("RGB").tobytes():
                bad.append("%s: pixels differ from %s" % (path, refPath))
    for line in bad:
        print(line)
    print("%d pictures judged, %d findings" % (len(refs), len(bad)))
    return 1 if bad else 0


if __name__ == "__main__":
    if sys.argv[1] == "make":
        sys.exit(make(sys.argv[2]))
    if sys.argv[1] == "palettefax":
        sys.exit(palette_fax_file(sys.argv[2]))
    if sys.argv[1] == "manystrips":
        sys.exit(many_strips_file(sys.argv[2], int(sys.argv[3]) if len(sys.argv) > 3 else 400))
    if sys.argv[1] == "strips":
        sys.exit(strips_file(sys.argv[2]))
    sys.exit(judge(sys.argv[2], sys.argv[3], sys.argv[4]))
