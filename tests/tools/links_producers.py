#!/usr/bin/python3
"""Makes the files of the hyperlink source tests.

usage: links_producers.py FOLDER

  hyperlinks.pdf  pdflatex with hyperref: page 1 links to two web addresses, a mail address and
                  (by a reference) page 2, and writes two addresses in its text that are no links
                  ("http://plain.example.org/path" and "www.tavelo.example.com/docs"); page 2 links
                  back to page 1 and to one more web address.
Exit status 0 when the files were written, 77 when pdflatex is not installed, 1 when it failed.
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import latex_pdf  # noqa: E402

TEX = r"""\documentclass{article}
\usepackage{hyperref}
\begin{document}
\section{First}\label{sec:one}
See \url{https://example.org/a/b?x=1} and \href{http://example.com/page}{a page} or
\href{mailto:someone@example.net}{mail}. Go to Section~\ref{sec:two}.

Plain address, no link: \nolinkurl{http://plain.example.org/path}. And www.tavelo.example.com/docs too.
\newpage
\section{Second}\label{sec:two}
Back to Section~\ref{sec:one}. Visit \url{http://second.example.org/}.
\end{document}
"""


def main():
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    return latex_pdf.make(TEX, "hyperlinks", sys.argv[1])


if __name__ == "__main__":
    sys.exit(main())
