#!/usr/bin/python3
"""Makes the real document that replacement across a document is judged on, at test time.

usage: replace_producers.py DIR
Writes DIR/latex-harbour.pdf: six pdflatex pages of justified paragraphs without hyphenation; the word "harbour" stands
three times on pages 1, 2, 4 and 5 (once at a paragraph's start, with a capital) and not at all on
pages 3 and 6. Exit status 0 when it was written, 77 when pdflatex is not installed, 1 when it
failed.
"""
import os
import sys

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


def main():
    if len(sys.argv) != 2:
        sys.stderr.write(__doc__)
        return 2
    return tp.produce("latex-harbour", lambda: latex_harbour(os.path.join(sys.argv[1], "latex-harbour.pdf")))


if __name__ == "__main__":
    sys.exit(main())
