#!/usr/bin/python3
"""Makes the files of the find tests: the same lines of text from two producers.

usage: find_producers.py PRODUCER OUT     (find_producers.py --list names the producers)

Four pages, each line drawn at a point of its own:
  page 1  a paragraph whose lines break the words "quick brown" apart and hyphenate "exam-ple",
          with the ligature fi in "file" and "office", a curly apostrophe, and a second paragraph
          that begins below the first one's last word ("sleeps.")
  page 2  two columns, the left one drawn before the right one
  page 3  a page shown turned by 90 degrees (its Rotate)
  page 4  the word "alpha" again, for odd and even pages, its line drawn twice in one place
  reportlab    the standard Helvetica, not embedded, and DejaVu Sans for the ligature line
  ghostscript  Helvetica through ps2pdf, the ligature from its standard encoding
Exit status 0 when OUT was written, 77 when the producer is not installed, 1 when it failed.
"""
import os
import sys
import tempfile
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from text_producers import DEJAVU, Missing, need, ps_string, run, producer_main  # noqa: E402

FI = "\ufb01"
# (x, y, text) per page; page 3 is shown turned.
PAGES = [
    [(72, 700, "This is a paragraph about the quick"),
     (72, 686, "brown fox that jumps over an exam-"),
     (72, 672, "ple of lazy dogs with five " + FI + "les in the of" + FI + "ce."),
     (72, 658, "The dog\u2019s bed, and alpha beta gamma; alpha."),
     (72, 644, "Then the dog sleeps."),
     (72, 600, "Another paragraph begins here with alpha.")],
    [(72, 700, "Left column quick"), (72, 686, "brown words alpha"), (72, 672, "and more left text."),
     (320, 700, "Right column has"), (320, 686, "the dog alpha too"), (320, 672, "and its own end.")],
    [(72, 500, "A turned page with quick brown text and alpha.")],
    # Drawn twice in one place, as a shadow or a bold made by drawing again is.
    [(72, 700, "Alpha on the last page, alpha again."), (72, 700, "Alpha on the last page, alpha again.")],
]
ROTATED = 2  # index of the turned page


def reportlab(out):
    from reportlab.pdfgen import canvas
    from reportlab.pdfbase import pdfmetrics
    from reportlab.pdfbase.ttfonts import TTFont
    if not os.path.exists(DEJAVU):
        raise Missing("fonts-dejavu-core is not installed")
    pdfmetrics.registerFont(TTFont("DejaVu", DEJAVU))
    c = canvas.Canvas(out, pagesize=(612, 792))
    for index, lines in enumerate(PAGES):
        c.setPageRotation(90 if index == ROTATED else 0)
        for x, y, text in lines:
            # The lines with a ligature or a curly quote need a font that has them.
            plain = all(ord(ch) < 128 for ch in text)
            c.setFont("Helvetica" if plain else "DejaVu", 12)
            c.drawString(x, y, text)
        c.showPage()
    c.save()


def ghostscript(out):
    need("gs")
    ps = ["/Helvetica findfont 12 scalefont setfont"]
    for index, lines in enumerate(PAGES):
        if index == ROTATED:
            ps.append("<< /Orientation 1 >> setpagedevice")
        else:
            ps.append("<< /Orientation 0 >> setpagedevice")
        ps.append("/Helvetica findfont 12 scalefont setfont")
        for x, y, text in lines:
            # Standard encoding: \256 is the fi ligature, \251 the straight quote, \047 the right quote.
            s = ps_string(text.replace(FI, "\x00").replace("\u2019", "\x01"))
            s = s.replace("\x00", "\\256").replace("\x01", "\\047")
            ps.append("%d %d moveto %s show" % (x, y, s))
        ps.append("showpage")
    with tempfile.TemporaryDirectory() as work:
        path = os.path.join(work, "in.ps")
        with open(path, "w") as f:
            f.write("\n".join(ps) + "\n")
        run(["gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=pdfwrite", "-sPAPERSIZE=letter",
             "-dAutoRotatePages=/None", "-sOutputFile=" + out, path])


PRODUCERS = {"reportlab": reportlab, "ghostscript": ghostscript}

if __name__ == "__main__":
    sys.exit(producer_main(PRODUCERS, __doc__))
