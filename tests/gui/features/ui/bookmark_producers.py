#!/usr/bin/python3
"""Makes the outline files of the bookmarks pane tests.

usage: bookmark_producers.py FOLDER

  outline.pdf  pdflatex with hyperref: four pages; sections "Alpha", "Beta" and "Gamma" start pages
               1, 2 and 3, "Beta" holds the subsection "Beta detail" (closed in the file, as
               hyperref writes it), page 4 has none; the file asks to open with its outline shown
Exit status 0 when the file was written, 77 when pdflatex is not installed, 1 when it failed.
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "../../..", "tools"))
import latex_pdf  # noqa: E402

TEX = r"""\documentclass{article}
\usepackage{hyperref}
\pagestyle{empty}
\begin{document}
\section{Alpha}
Page one.
\newpage
\section{Beta}
Page two.
\subsection{Beta detail}
More of page two.
\newpage
\section{Gamma}
Page three.
\newpage
Page four.
\end{document}
"""


def main():
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    out = sys.argv[1]
    return latex_pdf.make(TEX, "outline", out)


if __name__ == "__main__":
    sys.exit(main())
