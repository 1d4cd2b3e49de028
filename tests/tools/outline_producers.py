#!/usr/bin/python3
"""Makes PDF files with an outline (bookmarks) for the outline tests.

usage: outline_producers.py PRODUCER OUT

  pdflatex   hyperref: sections, subsections and subsubsections over four pages (named
             destinations in the Names tree), a title with a character beyond ASCII
  reportlab  an outline of three levels with a closed entry, destinations by name in the
             catalog's Dests
Exit status 0 when OUT was written, 77 when the producer is not installed, 1 when it failed.
"""
import os
import shutil
import sys
import tempfile

from text_producers import need, producer_main, run


def pdflatex(out):
    need("pdflatex")
    tex = r"""\documentclass{article}
\usepackage[bookmarks=true,bookmarksopen=true,pdfencoding=auto]{hyperref}
\pagestyle{empty}
\begin{document}
\section{Introduction}
Text.
\subsection{Background}
More.
\subsubsection{Deep part}
Deep.
\newpage
\section{Methods and M\"oglichkeiten}
\subsection{Setup}
\newpage
\subsection{Runs}
\subsubsection{First run}
\subsubsection{Second run}
\newpage
\section{Results}
\section{Conclusion}
\end{document}
"""
    with tempfile.TemporaryDirectory() as work:
        with open(os.path.join(work, "t.tex"), "w") as f:
            f.write(tex)
        # Twice, so that the outline is written.
        for _ in range(2):
            run(["pdflatex", "-interaction=batchmode", "-no-shell-escape", "t.tex"], cwd=work)
        shutil.copyfile(os.path.join(work, "t.pdf"), out)


def reportlab(out):
    from reportlab.pdfgen import canvas
    c = canvas.Canvas(out, pagesize=(300, 200))
    entries = [("Part one", 0, False), ("Chapter A", 1, True), ("Section A.1", 2, False), ("Part two", 0, True),
               ("Chapter B", 1, True), ("Part three", 0, True)]
    for n, (title, level, _) in enumerate(entries):
        if n in (0, 3, 5) and n:
            c.showPage()
        key = "k%d" % n
        c.bookmarkPage(key)
        c.addOutlineEntry(title, key, level=level, closed=(title == "Chapter A"))
        c.setFont("Helvetica", 12)
        c.drawString(20, 150 - 20 * (n % 3), title)
    c.showPage()
    c.save()


PRODUCERS = {"pdflatex": pdflatex, "reportlab": reportlab}

if __name__ == "__main__":
    sys.exit(producer_main(PRODUCERS, __doc__))
