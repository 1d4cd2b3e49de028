#!/usr/bin/python3
"""A pdflatex document with headings for the synthetic bookmarks, and its outline.

  synth_bookmark_files.py make OUT
      writes OUT: an article of sections, subsections and a subsubsection over several pages
      with body text between them and running heads (the section's name and the page number at
      the top of each page), with hyperref's outline. Exit status 77 without pdflatex.
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import latex_pdf  # noqa: E402

BODY = ("Gardens need patient work through the year, and every bed asks for its own care. "
        "The soil is turned, the weeds are lifted and the young plants are set out in rows. ") * 3

SECTIONS = [
    ("section", "Planning the Garden"),
    ("subsection", "Choosing a Place"),
    ("subsection", "Drawing the Beds"),
    ("section", "Soil and Water"),
    ("subsection", "Testing the Soil"),
    ("subsubsection", "Acid and Lime"),
    ("section", "Sowing and Planting"),
    ("subsection", "Seeds under Glass"),
    ("section", "Tools of the Trade"),
    ("section", "The Seasons"),
]


def tex():
    parts = [r"\documentclass{article}", r"\usepackage{hyperref}", r"\pagestyle{headings}",
             r"\begin{document}"]
    for n, (kind, title) in enumerate(SECTIONS):
        parts.append("\\%s{%s}" % (kind, title))
        parts.append(BODY)
        parts.append(BODY)
        if n in (2, 5, 7):
            parts.append(r"\newpage")
    parts.append(r"\end{document}")
    return "\n".join(parts) + "\n"


if __name__ == "__main__":
    out = sys.argv[2]
    sys.exit(latex_pdf.make(tex(), "garden", os.path.dirname(os.path.abspath(out)) or ".")
             or (os.rename(os.path.join(os.path.dirname(os.path.abspath(out)), "garden.pdf"), out) or 0))
