#!/usr/bin/python3
"""Makes the real files that object editing is judged on, at test time.

usage: edit_script_producers.py DIR
Writes DIR/gs-drawing.pdf (a ghostscript vector drawing: filled and stroked shapes, curves, a clip,
text) and DIR/lo-picture.pdf (LibreOffice: paragraphs of text and a picture). Exit status 0 when
both were written, 77 when a producer is not installed, 1 when one failed.
"""
import base64
import os
import random
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import analysis_producers as ap  # noqa: E402
from text_producers import Missing  # noqa: E402

DRAWING = """%!PS
<< /PageSize [612 792] >> setpagedevice
0.8 0.2 0.2 setrgbcolor 72 560 180 120 rectfill
0 0 0.6 setrgbcolor 3 setlinewidth 300 560 moveto 400 700 lineto 500 560 lineto closepath stroke
0.1 0.6 0.2 setrgbcolor 150 400 60 0 360 arc fill
0.5 setgray 2 setlinewidth 320 380 moveto 360 480 440 300 520 420 curveto stroke
gsave 360 160 120 120 rectclip 0.9 0.6 0.1 setrgbcolor 320 120 200 200 rectfill grestore
0 setgray /Helvetica findfont 24 scalefont setfont 72 250 moveto (Shapes and words) show
0.2 0.2 0.8 setrgbcolor 1 setlinewidth 72 200 moveto 540 200 lineto stroke
showpage
"""


def gs_drawing(out):
    ap.need("ps2pdf")
    with tempfile.TemporaryDirectory() as work:
        ps = os.path.join(work, "in.ps")
        with open(ps, "w") as f:
            f.write(DRAWING)
        ap.run(["ps2pdf", "-dAutoRotatePages=/None", ps, out], cwd=work, timeout=300)


def png(width, height):
    """A small RGB picture of colour bands, as PNG bytes."""
    rows = b""
    for y in range(height):
        row = bytearray([0])
        for x in range(width):
            row += bytes([(x * 255) // width, (y * 255) // height, 128 if (x // 8 + y // 8) % 2 else 32])
        rows += bytes(row)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xffffffff)

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


def lo_picture(out):
    program = shutil.which("soffice") or shutil.which("libreoffice")
    if not program:
        raise Missing("LibreOffice (libreoffice-writer-nogui) is not installed")
    rng = random.Random(44)
    picture = base64.b64encode(png(96, 64)).decode()
    frame = ('<text:p text:style-name="Standard"><draw:frame draw:name="Picture" text:anchor-type="as-char" '
             'svg:width="6cm" svg:height="4cm"><draw:image><office:binary-data>%s</office:binary-data>'
             '</draw:image></draw:frame></text:p>' % picture)
    body = [ap.p(ap.heading(rng), "Heading")]
    body += [ap.p(ap.paragraph(rng, 4)) for _ in range(5)]
    body.append(frame)
    body += [ap.p(ap.paragraph(rng, 3)) for _ in range(3)]
    with tempfile.TemporaryDirectory() as work:
        source = os.path.join(work, "lo-picture.fodt")
        with open(source, "w", encoding="utf-8") as f:
            f.write(ap.fodt("\n".join(body)))
        ap.run([program, "--headless", "-env:UserInstallation=file://" + work + "/profile", "--convert-to", "pdf",
                "--outdir", work, source], timeout=300)
        shutil.copyfile(os.path.join(work, "lo-picture.pdf"), out)


def main(argv):
    if len(argv) != 2:
        sys.stderr.write(__doc__)
        return 2
    try:
        gs_drawing(os.path.join(argv[1], "gs-drawing.pdf"))
        lo_picture(os.path.join(argv[1], "lo-picture.pdf"))
    except Missing as e:
        print(e)
        return 77
    except (subprocess.SubprocessError, OSError) as e:
        print("failed: %s" % e)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
