#!/usr/bin/python3
"""Makes the real document that replacement across a document is judged on, at test time.

usage: replace_producers.py DIR
Writes DIR/latex-harbour.pdf: six pdflatex pages of justified paragraphs without hyphenation; the word "harbour" stands
three times on pages 1, 2, 4 and 5 (once at a paragraph's start, with a capital) and not at all on
pages 3 and 6.
DIR/latex-harbours14.pdf: fourteen pages of three justified paragraphs of several lines each,
without hyphenation, with "harbour" 109 times in all (HARBOURS14 times on each page, once at a
forced line end on every other page); DIR/latex-harbours14-strings.pdf the same file with the
BaseFont of every font a UTF-16 text string in place of a name, as some producers write it.
Exit status 0 when they were written, 77 when pdflatex or qpdf is not installed, 1 when it failed.
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import text_producers as tp  # noqa: E402

WITH = ("Harbour lights shone over the water while the boats came home. The harbour master counted "
        "them one by one, and the old harbour wall kept the waves away from the town. Every evening "
        "the people walked along the quay to watch the ships, and the children ran between the nets "
        "that lay drying on the stones.")
WITHOUT = ("The hills behind the town were green in spring and brown in autumn. Sheep walked the "
           "narrow paths between the stone walls, and the farmers brought their wool down to the "
           "market every week when the weather was good enough for the long walk.")


def latex_harbour(out):
    tp.need("pdflatex")
    # No word is broken at a line end: the test counts whole words in pdftotext's output.
    body = ["\\hyphenpenalty=10000 \\exhyphenpenalty=10000 \\emergencystretch=3em"]
    for page in range(1, 7):
        text = WITHOUT if page in (3, 6) else WITH
        body.append("\\noindent Section %d\n\n%s\n\n%s\n\\newpage" % (page, text, WITHOUT))
    tp.latex(out, "\n".join(body))


# How often "harbour" stands on each page of latex-harbours14.pdf: some pages hold it once, some
# many times.
HARBOURS14 = [3, 12, 1, 9, 20, 2, 8, 6, 14, 4, 7, 10, 5, 8]
FILLER = ("the boats came home over grey water while the town watched from the quay and the old "
          "walls kept the waves away from the stones where nets lay drying in the wind every evening "
          "people walked along the road to see the ships and children ran between the carts").split()


def paragraph(words, harbours, seed, line_end):
    """A paragraph of the filler words with "harbour" harbours times among them; with line_end
    the first one ends a line."""
    out = []
    step = max(3, words // max(harbours, 1))
    placed = 0
    for i in range(words):
        out.append(FILLER[(i * 11 + seed) % len(FILLER)])
        if placed < harbours and i % step == step // 2:
            out.append("harbour\\linebreak" if line_end and placed == 0 else "harbour")
            placed += 1
    while placed < harbours:
        out.append("harbour")
        placed += 1
    return " ".join(out) + "."


def latex_harbours14(out):
    tp.need("pdflatex")
    body = ["\\hyphenpenalty=10000 \\exhyphenpenalty=10000 \\emergencystretch=3em"]
    for page, n in enumerate(HARBOURS14):
        split = [n // 3 + (1 if k < n % 3 else 0) for k in range(3)]
        paras = [paragraph(70 + 10 * k, split[k], page * 3 + k, page % 2 == 0 and k == 1) for k in range(3)]
        body.append("\\noindent Part %d\n\n%s\n\\newpage" % (page + 1, "\n\n".join(paras)))
    tp.latex(out, "\n".join(body))


def utf16_hex(name):
    return "<feff" + "".join("%04x" % ord(c) for c in name) + ">"


def string_base_fonts(src, out):
    """src with each font's BaseFont name written as a UTF-16 text string."""
    tp.need("qpdf")
    tp.need("fix-qdf")
    with tempfile.TemporaryDirectory() as work:
        qdf = os.path.join(work, "in.qdf")
        tp.run(["qpdf", "--qdf", "--object-streams=disable", src, qdf])
        with open(qdf, "rb") as f:
            data = f.read()
        data = re.sub(rb"/BaseFont /([^\s/<>\[\]()]+)",
                      lambda m: b"/BaseFont " + utf16_hex(m.group(1).decode("latin-1")).encode(), data)
        with open(qdf, "wb") as f:
            f.write(data)
        fixed = os.path.join(work, "fixed.pdf")
        with open(qdf, "rb") as f, open(fixed, "wb") as g:
            subprocess.run(["fix-qdf"], stdin=f, stdout=g, check=True, timeout=60)
        shutil.copyfile(fixed, out)


def main():
    if len(sys.argv) != 2:
        sys.stderr.write(__doc__)
        return 2
    folder = sys.argv[1]

    def make():
        latex_harbour(os.path.join(folder, "latex-harbour.pdf"))
        latex_harbours14(os.path.join(folder, "latex-harbours14.pdf"))
        string_base_fonts(os.path.join(folder, "latex-harbours14.pdf"), os.path.join(folder, "latex-harbours14-strings.pdf"))

    return tp.produce("replace producers", make)


if __name__ == "__main__":
    sys.exit(main())
