#!/usr/bin/python3
"""Makes PDFs holding pictures of several kinds and depths, each by an independent producer.

usage: picture_producers.py OUTDIR

Writes into OUTDIR:
  reportlab.pdf    reportlab: RGB, grey, a JPEG, an RGBA picture (its alpha as a soft mask), a palette
  img2pdf.pdf      img2pdf, one picture a page, kept as stored: 1-bit grey, 4-bit palette, 2-bit
                   palette, 8-bit grey, a JPEG
  cairo.pdf        pycairo: an RGB picture and one with alpha
  libreoffice.pdf  LibreOffice Writer: a grey PNG and a JPEG photograph in the text
  ghostscript.pdf  PostScript image operators through Ghostscript: grey, RGB, 1-bit and 2-bit
                   inline images
  depths.pdf       written here byte for byte: grey of 2, 4 and 16 bits, RGB of 4 and 16 bits
Exit status 0 when every file was written, 77 when a producer is missing, 1 when one failed.
"""
import base64
import os
import shutil
import subprocess
import sys
import tempfile


def picture(mode, size, fill, path, **save):
    from PIL import Image
    im = Image.new(mode, size)
    if mode == "P":
        im.putpalette([(i * 37) % 256 for i in range(48)])
    px = im.load()
    for y in range(size[1]):
        for x in range(size[0]):
            px[x, y] = fill(x, y)
    im.save(path, **save)


def pictures(work):
    p = lambda name: os.path.join(work, name)
    picture("RGB", (120, 80), lambda x, y: ((x * 7) % 256, (y * 5) % 256, (x * y) % 256), p("rgb.png"))
    picture("L", (64, 48), lambda x, y: (x * 3 + y) % 256, p("grey.png"))
    picture("RGBA", (50, 30), lambda x, y: ((x * 7) % 256, (y * 5) % 256, 100, (x * 4) % 256), p("rgba.png"))
    picture("P", (32, 32), lambda x, y: (x // 8 + y // 8) % 16, p("pal.png"))
    picture("RGB", (45, 35), lambda x, y: ((x * 5) % 256, (y * 7) % 256, 90), p("photo.jpg"), quality=90)
    picture("1", (33, 17), lambda x, y: 255 if (x + y) % 3 else 0, p("bw.png"))
    picture("P", (20, 10), lambda x, y: (x + y) % 16, p("pal4.png"), bits=4)
    picture("P", (24, 6), lambda x, y: (x + y) % 4, p("pal2.png"), bits=2)
    picture("L", (30, 30), lambda x, y: (x * 8) % 256, p("grey30.png"))


def reportlab(work, out):
    from reportlab.pdfgen import canvas
    c = canvas.Canvas(out, pagesize=(400, 400))
    c.drawString(20, 380, "Pictures of several kinds")
    j = lambda n: os.path.join(work, n)
    c.drawImage(j("rgb.png"), 20, 250, 120, 80)
    c.drawImage(j("grey.png"), 160, 250, 64, 48)
    c.drawImage(j("photo.jpg"), 20, 100, 120, 80)
    c.drawImage(j("rgba.png"), 160, 100, 100, 60, mask="auto")
    c.drawImage(j("pal.png"), 280, 100, 64, 64)
    c.showPage()
    c.save()


def img2pdf(work, out):
    program = shutil.which("img2pdf")
    if not program:
        raise LookupError("img2pdf is not installed")
    names = ["bw.png", "pal4.png", "pal2.png", "grey30.png", "photo.jpg"]
    subprocess.run([program] + [os.path.join(work, n) for n in names] + ["-o", out], check=True, timeout=60)


def cairo_pdf(work, out):
    import cairo
    surface = cairo.PDFSurface(out, 300, 300)
    ctx = cairo.Context(surface)
    rgb = cairo.ImageSurface(cairo.FORMAT_RGB24, 60, 40)
    c = cairo.Context(rgb)
    c.set_source_rgb(0.2, 0.6, 0.9)
    c.paint()
    c.set_source_rgb(1, 0, 0)
    c.rectangle(10, 10, 20, 10)
    c.fill()
    ctx.set_source_surface(rgb, 20, 20)
    ctx.paint()
    argb = cairo.ImageSurface(cairo.FORMAT_ARGB32, 25, 25)
    c = cairo.Context(argb)
    c.set_source_rgba(0, 1, 0, 0.7)
    c.arc(12, 12, 10, 0, 6.3)
    c.fill()
    ctx.set_source_surface(argb, 150, 150)
    ctx.paint()
    ctx.show_page()
    surface.finish()


def libreoffice(work, out):
    program = shutil.which("soffice") or shutil.which("libreoffice")
    if not program:
        raise LookupError("LibreOffice is not installed")
    data = lambda n: base64.b64encode(open(os.path.join(work, n), "rb").read()).decode()
    frame = lambda name, w, h, n: (
        '<text:p><draw:frame draw:name="%s" text:anchor-type="as-char" svg:width="%s" svg:height="%s">'
        "<draw:image><office:binary-data>%s</office:binary-data></draw:image></draw:frame></text:p>" % (name, w, h, data(n)))
    doc = """<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0"
 xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0"
 office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.text">
<office:body><office:text>
<text:p>A picture in a paragraph.</text:p>
%s
<text:p>And a photograph below.</text:p>
%s
</office:text></office:body></office:document>
""" % (frame("One", "4cm", "3cm", "grey30.png"), frame("Two", "5cm", "4cm", "photo.jpg"))
    source = os.path.join(work, "libreoffice.fodt")
    with open(source, "w", encoding="utf-8") as f:
        f.write(doc)
    subprocess.run([program, "--headless", "-env:UserInstallation=file://" + work + "/profile", "--convert-to", "pdf",
                    "--outdir", work, source], check=True, timeout=240, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)
    shutil.copyfile(os.path.join(work, "libreoffice.pdf"), out)


def ghostscript(work, out):
    program = shutil.which("gs")
    if not program:
        raise LookupError("Ghostscript is not installed")
    hexs = lambda n, k: "".join("%02x" % ((i * k) % 256) for i in range(n))
    ps = [
        "gsave /DeviceGray setcolorspace 100 500 translate 80 60 scale 40 30 8 [40 0 0 -30 0 30] {<%s>} image grestore" % hexs(1200, 7),
        "gsave /DeviceRGB setcolorspace 100 300 translate 90 60 scale 30 20 8 [30 0 0 -20 0 20] {<%s>} false 3 colorimage grestore" % hexs(1800, 11),
        "gsave 300 300 translate 64 64 scale 64 64 1 [64 0 0 -64 0 64] {<%s>} image grestore" % hexs(512, 37),
        "gsave 300 500 translate 64 32 scale 48 24 2 [48 0 0 -24 0 24] {<%s>} image grestore" % hexs(288, 5),
        "showpage",
    ]
    source = os.path.join(work, "pictures.ps")
    with open(source, "w") as f:
        f.write("\n".join(ps) + "\n")
    # Kept as drawn: no resampling, no JPEG.
    subprocess.run([program, "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=pdfwrite",
                    "-dAutoFilterGrayImages=false", "-dGrayImageFilter=/FlateEncode",
                    "-dAutoFilterColorImages=false", "-dColorImageFilter=/FlateEncode",
                    "-dDownsampleGrayImages=false", "-dDownsampleColorImages=false",
                    "-dDownsampleMonoImages=false", "-sOutputFile=" + out, source], check=True, timeout=120)


def depths(work, out):
    import zlib
    # (width, height, colour space, components, bits per component): samples that use every level.
    images = [(21, 9, "DeviceGray", 1, 2), (17, 11, "DeviceGray", 1, 4), (13, 7, "DeviceGray", 1, 16),
              (9, 5, "DeviceRGB", 3, 4), (11, 6, "DeviceRGB", 3, 16)]
    objects = []
    names = []
    for n, (w, h, space, comps, bits) in enumerate(images):
        row_bits = w * comps * bits
        data = bytearray()
        for y in range(h):
            acc = 0
            for i in range(w * comps):
                acc = (acc << bits) | ((i * 5 + y * 3) % (1 << bits))
            pad = (-row_bits) % 8
            data += (acc << pad).to_bytes((row_bits + pad) // 8, "big")
        packed = zlib.compress(bytes(data))
        objects.append(b"<< /Type /XObject /Subtype /Image /Width %d /Height %d /ColorSpace /%s /BitsPerComponent %d"
                       b" /Filter /FlateDecode /Length %d >>\nstream\n" % (w, h, space.encode(), bits, len(packed))
                       + packed + b"\nendstream")
        names.append(b"/Im%d %d 0 R" % (n, n + 5))
    content = b"".join(b"q %d 0 0 %d %d %d cm /Im%d Do Q\n" % (w * 4, h * 4, 20 + 70 * n, 300 - 50 * n, n)
                       for n, (w, h, _, _, _) in enumerate(images))
    head = [b"<< /Type /Catalog /Pages 2 0 R >>", b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
            b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 400] /Contents 4 0 R /Resources << /XObject << "
            + b" ".join(names) + b" >> >> >>",
            b"<< /Length %d >>\nstream\n" % len(content) + content + b"endstream"]
    body = bytearray(b"%PDF-1.5\n")
    offsets = []
    for number, obj in enumerate(head + objects, 1):
        offsets.append(len(body))
        body += b"%d 0 obj\n" % number + obj + b"\nendobj\n"
    xref = len(body)
    body += b"xref\n0 %d\n0000000000 65535 f \n" % (len(offsets) + 1)
    body += b"".join(b"%010d 00000 n \n" % o for o in offsets)
    body += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(offsets) + 1, xref)
    with open(out, "wb") as f:
        f.write(body)


PRODUCERS = {"reportlab": reportlab, "img2pdf": img2pdf, "cairo": cairo_pdf, "libreoffice": libreoffice,
             "ghostscript": ghostscript, "depths": depths}


def main():
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    folder = sys.argv[1]
    try:
        import PIL  # noqa: F401
    except ImportError:
        print("python3-pil is not installed", file=sys.stderr)
        return 77
    with tempfile.TemporaryDirectory() as work:
        pictures(work)
        for name, make in PRODUCERS.items():
            try:
                make(work, os.path.join(folder, name + ".pdf"))
            except (LookupError, ImportError) as missing:
                print(missing, file=sys.stderr)
                return 77
            except (subprocess.SubprocessError, OSError) as failed:
                print(name + ": " + str(failed), file=sys.stderr)
                return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
