#!/usr/bin/python3
"""Makes the pages the spell checker is judged on, at test time.

usage: spell_producers.py FOLDER

  spelling.pdf  reportlab, Helvetica 14: page 1 "This sentance has a mispelt word." (two words the
                en_US dictionary rejects), page 2 "Second page names TAVELO once." (a word in
                capitals the dictionary does not know)
  one-word.pdf  reportlab, one page: "The quick brown fox jumps over the lazzy dog." (one word the
                dictionary rejects, "lazzy")
  twice.pdf     reportlab, one page: "A lazzy cat and a lazzy dog." (the rejected word twice)
Exit status 0 when the files were written, 77 when reportlab is not installed, 1 when it failed.
"""
import os
import sys


def main():
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    try:
        from reportlab.pdfgen import canvas
    except ImportError:
        return 77
    folder = sys.argv[1]
    c = canvas.Canvas(os.path.join(folder, "spelling.pdf"))
    c.setFont("Helvetica", 14)
    c.drawString(72, 720, "This sentance has a mispelt word.")
    c.showPage()
    c.setFont("Helvetica", 14)
    c.drawString(72, 720, "Second page names TAVELO once.")
    c.save()
    c = canvas.Canvas(os.path.join(folder, "one-word.pdf"))
    c.setFont("Helvetica", 18)
    c.drawString(72, 700, "The quick brown fox jumps over the lazzy dog.")
    c.save()
    c = canvas.Canvas(os.path.join(folder, "twice.pdf"))
    c.setFont("Helvetica", 18)
    c.drawString(72, 700, "A lazzy cat and a lazzy dog.")
    c.save()
    return 0


if __name__ == "__main__":
    sys.exit(main())
