#!/usr/bin/python3
"""Makes the outline files of the bookmarks pane tests.

usage: bookmark_producers.py FOLDER

  outline.pdf  pdflatex with hyperref: four pages; sections "Alpha", "Beta" and "Gamma" start pages
               1, 2 and 3, "Beta" holds the subsection "Beta detail" (closed in the file, as
               hyperref writes it), page 4 has none; the file asks to open with its outline shown
Exit status 0 when the file was written, 77 when pdflatex is not installed, 1 when it failed.
"""
import os
import shutil
import subprocess
import sys
import tempfile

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
    if not shutil.which("pdflatex"):
        return 77
    with tempfile.TemporaryDirectory() as work:
        with open(os.path.join(work, "outline.tex"), "w") as f:
            f.write(TEX)
        # The outline is written from the first run's auxiliary file: two runs.
        for _ in range(2):
            r = subprocess.run(["pdflatex", "-interaction=batchmode", "-no-shell-escape", "outline.tex"], cwd=work,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=120)
            if r.returncode != 0:
                return 1
        shutil.copyfile(os.path.join(work, "outline.pdf"), os.path.join(out, "outline.pdf"))
    return 0


if __name__ == "__main__":
    sys.exit(main())
