"""Judges a recognised PDF against Tesseract's reading of the page pictures it was made from.

ocr_judge.py words RESULT.pdf PAGE.png...: for each page N, the words `tesseract PAGE.png - tsv`
reads (with their boxes, in points at the picture's 300 dpi) against the words of
`pdftotext -bbox` on page N of RESULT: prints "page N: found F of T" where a word counts as found
when RESULT has the same word whose centre lies inside Tesseract's box grown by 3 points.
ocr_judge.py make DIR: writes scan.pdf, an image-only file of two pages (text typeset by pdflatex,
drawn by pdftoppm -r 300 into page-1.png and page-2.png, wrapped by img2pdf), and sane/, a SANE
configuration folder that offers only the `test` backend (two devices, 75 dpi grid pictures).
ocr_judge.py ink RESULT.pdf PAGE.png...: draws RESULT with pdftoppm at 72 dpi and, for each page N,
prints "page N: inked F of T, stray S": F of Tesseract's T word boxes of PAGE (grown by 2 points)
hold drawn pixels of RESULT, and S drawn pixels lie outside every box.
ocr_judge.py psnr A.pdf B.pdf DPI: draws both with pdftoppm at DPI and prints the lowest PSNR of
their pages in dB ("inf" when equal), or "sizes differ".
"""
import math
import re
import subprocess
import sys
import tempfile
import os
import html

from PIL import Image


def tesseract_words(png, dpi=300):
    out = subprocess.run(["tesseract", png, "-", "tsv"], capture_output=True, text=True, check=True).stdout
    words = []
    for line in out.splitlines()[1:]:
        cols = line.split("\t")
        if len(cols) < 12 or cols[0] != "5" or not cols[11].strip():
            continue
        left, top, width, height = (int(c) * 72.0 / dpi for c in cols[6:10])
        words.append((cols[11].strip(), left, top, left + width, top + height))
    return words


def pdf_words(pdf, page):
    out = subprocess.run(["pdftotext", "-f", str(page), "-l", str(page), "-bbox", pdf, "-"], capture_output=True,
                         text=True, check=True).stdout
    words = []
    for m in re.finditer(r'<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>', out):
        x0, y0, x1, y1 = (float(m.group(i)) for i in range(1, 5))
        words.append((html.unescape(m.group(5)), x0, y0, x1, y1))
    return words


def words(result, pngs):
    for n, png in enumerate(pngs, 1):
        expected = tesseract_words(png)
        got = pdf_words(result, n)
        used = [False] * len(got)
        found = 0
        for text, x0, y0, x1, y1 in expected:
            for i, (t, a0, b0, a1, b1) in enumerate(got):
                cx, cy = (a0 + a1) / 2, (b0 + b1) / 2
                if not used[i] and t == text and x0 - 3 <= cx <= x1 + 3 and y0 - 3 <= cy <= y1 + 3:
                    used[i] = True
                    found += 1
                    break
        print(f"page {n}: found {found} of {len(expected)}")


def ink(result, pngs):
    with tempfile.TemporaryDirectory() as work:
        subprocess.run(["pdftoppm", "-r", "72", "-gray", result, os.path.join(work, "r")], check=True)
        drawn = sorted(os.listdir(work))
        for n, png in enumerate(pngs, 1):
            picture = Image.open(os.path.join(work, drawn[n - 1]))
            w, h = picture.size
            pixels = picture.load()
            boxes = [(int(x0 - 2), int(y0 - 2), int(x1 + 3), int(y1 + 3)) for _, x0, y0, x1, y1 in tesseract_words(png)]
            inside = [[False] * w for _ in range(h)]
            inked = 0
            for x0, y0, x1, y1 in boxes:
                dark = 0
                for y in range(max(y0, 0), min(y1, h)):
                    for x in range(max(x0, 0), min(x1, w)):
                        inside[y][x] = True
                        dark += pixels[x, y] < 128
                inked += dark > 0
            stray = sum(1 for y in range(h) for x in range(w) if pixels[x, y] < 128 and not inside[y][x])
            print(f"page {n}: inked {inked} of {len(boxes)}, stray {stray}")


def psnr(a, b, dpi):
    with tempfile.TemporaryDirectory() as work:
        subprocess.run(["pdftoppm", "-r", dpi, "-gray", a, os.path.join(work, "a")], check=True)
        subprocess.run(["pdftoppm", "-r", dpi, "-gray", b, os.path.join(work, "b")], check=True)
        names = sorted(os.listdir(work))
        pa = [n for n in names if n.startswith("a")]
        pb = [n for n in names if n.startswith("b")]
        if len(pa) != len(pb):
            print("sizes differ")
            return
        lowest = math.inf
        for x, y in zip(pa, pb):
            ia = Image.open(os.path.join(work, x))
            ib = Image.open(os.path.join(work, y))
            if ia.size != ib.size:
                print("sizes differ")
                return
            da, db = ia.tobytes(), ib.tobytes()
            se = sum((p - q) * (p - q) for p, q in zip(da, db))
            if se:
                lowest = min(lowest, 10 * math.log10(255.0 * 255.0 * len(da) / se))
        print("inf" if lowest == math.inf else f"{lowest:.1f}")


TEX = r"""\documentclass[12pt]{article}
\usepackage[margin=1in]{geometry}
\pagestyle{empty}
\begin{document}
The quick brown fox jumps over the lazy dog. Pack my box with five dozen liquor jugs.
Recognition of scanned pages makes their text searchable and selectable.
\newpage
Second page: sphinx of black quartz, judge my vow. How vexingly quick daft zebras jump.
\end{document}
"""


def make(out):
    sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
    import latex_pdf
    status = latex_pdf.make(TEX, "typeset", out, runs=1)
    if status:
        return status
    subprocess.run(["pdftoppm", "-r", "300", "-png", os.path.join(out, "typeset.pdf"), os.path.join(out, "page")],
                   check=True)
    subprocess.run(["img2pdf", os.path.join(out, "page-1.png"), os.path.join(out, "page-2.png"), "-o",
                    os.path.join(out, "scan.pdf")], check=True)
    os.makedirs(os.path.join(out, "sane"), exist_ok=True)
    with open(os.path.join(out, "sane", "dll.conf"), "w") as f:
        f.write("test\n")
    # The backend's defaults without a configuration are no picture (a resolution near 0).
    with open(os.path.join(out, "sane", "test.conf"), "w") as f:
        f.write("number_of_devices 2\nmode Gray\ndepth 8\nresolution 75.0\ntest-picture \"Grid\"\n"
                "geometry_min 0.0\ngeometry_max 200.0\ntl_x 0.0\ntl_y 0.0\nbr_x 80.0\nbr_y 100.0\n")
    return 0


if __name__ == "__main__":
    if sys.argv[1] == "make":
        sys.exit(make(sys.argv[2]))
    if sys.argv[1] == "words":
        words(sys.argv[2], sys.argv[3:])
    elif sys.argv[1] == "ink":
        ink(sys.argv[2], sys.argv[3:])
    else:
        psnr(sys.argv[2], sys.argv[3], sys.argv[4])
