"""Writes one-page PDFs, each showing one character at 100 points at (100, 100) of a 300 x 300 page,
into the folder given, and "manifest.txt" there: one line "NAME FONT CODE SIZE" per file (FONT the
font's name in the page's resources, CODE the character's code, SIZE its size in points). Run by
test_ripcharimage.cpp.

- helvetica: reportlab, Helvetica not embedded (the installed program draws it), "g".
- truetype: reportlab, Liberation Sans embedded as a TrueType subset, "g".
- type1: pdflatex, Computer Modern embedded as Type 1, "g".
- type3-box: hand-written Type 3 font whose "a" is a filled 400 x 700 box (font matrix 0.001).
- type3-empty: hand-written Type 3 font whose glyphs "a" and "b" draw nothing.
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from pdf_objects import pdf_bytes  # noqa: E402

TT = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf"


def reportlab(out, font):
    from reportlab.pdfgen import canvas
    c = canvas.Canvas(out, pagesize=(300, 300), pageCompression=0)
    c.setFont(font, 100)
    c.drawString(100, 100, "g")
    c.save()


def font_and_code(path):
    """The font resource, code and size of the page's one shown character (content unpacked as needed)."""
    data = open(path, "rb").read()
    texts = [data]
    for m in re.finditer(rb"stream\r?\n(.*?)endstream", data, re.S):
        try:
            texts.append(zlib.decompress(m.group(1)))
        except zlib.error:
            pass
    for text in texts:
        show = re.search(rb"\[?\((.)\)\]? ?TJ?", text)
        fonts = list(re.finditer(rb"/(\S+) ([0-9.]+) Tf", text[:show.start()])) if show else []
        if fonts:
            return fonts[-1].group(1).decode(), show.group(1)[0], float(fonts[-1].group(2))
    raise RuntimeError("no character found in " + path)


def latex(out):
    if not shutil.which("pdflatex"):
        raise RuntimeError("pdflatex is not installed")
    tex = (r"\documentclass{article}\pagestyle{empty}\usepackage[paperwidth=300bp,paperheight=300bp,"
           r"margin=0pt]{geometry}\usepackage{fix-cm}\begin{document}\vspace*{100bp}\noindent\hspace*{100bp}"
           r"\fontsize{100bp}{100bp}\selectfont g\end{document}")
    with tempfile.TemporaryDirectory() as work:
        with open(os.path.join(work, "t.tex"), "w") as f:
            f.write(tex)
        subprocess.run(["pdflatex", "-interaction=batchmode", "-no-shell-escape", "t.tex"], cwd=work, check=True,
                       timeout=300, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        shutil.copyfile(os.path.join(work, "t.pdf"), out)


def stream(data, extra=b""):
    return b"<< /Length %d %s >>\nstream\n" % (len(data), extra) + data + b"\nendstream"


def type3(out, procs):
    """A Type 3 font F1 of glyphs a and b (procs: their procedure bytes), "a" shown at 100 points."""
    font = (b"<< /Type /Font /Subtype /Type3 /FontBBox [0 0 1000 1000] /FontMatrix [0.001 0 0 0.001 0 0] "
            b"/CharProcs << /a 6 0 R /b 7 0 R >> /Encoding << /Type /Encoding /Differences [97 /a /b] >> "
            b"/FirstChar 97 /LastChar 98 /Widths [500 500] >>")
    objs = [b"<< /Type /Catalog /Pages 2 0 R >>", b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
            b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Resources << /Font << /F1 5 0 R >> >> "
            b"/Contents 4 0 R >>", stream(b"BT /F1 100 Tf 100 100 Td (a) Tj ET"), font,
            stream(procs[0]), stream(procs[1])]
    with open(out, "wb") as f:
        f.write(pdf_bytes(objs, b"1.4"))


def main(folder):
    from reportlab.pdfbase import pdfmetrics
    from reportlab.pdfbase.ttfonts import TTFont
    pdfmetrics.registerFont(TTFont("LiberationSans", TT))
    made = []
    for name, make in [("helvetica", lambda p: reportlab(p, "Helvetica")),
                       ("truetype", lambda p: reportlab(p, "LiberationSans")), ("type1", latex)]:
        path = os.path.join(folder, name + ".pdf")
        make(path)
        font, code, size = font_and_code(path)
        made.append("%s %s %d %g" % (name, font, code, size))
    type3(os.path.join(folder, "type3-box.pdf"), [b"500 0 0 0 450 700 d1 50 0 400 700 re f", b"500 0 d0"])
    made.append("type3-box F1 97 100")
    type3(os.path.join(folder, "type3-empty.pdf"), [b"500 0 0 0 0 0 d1", b"500 0 d0"])
    made.append("type3-empty F1 97 100")
    with open(os.path.join(folder, "manifest.txt"), "w") as f:
        f.write("\n".join(made) + "\n")
    print("\n".join(made))


if __name__ == "__main__":
    main(sys.argv[1])
