#!/usr/bin/python3
"""Makes the link files of the navigation tests.

usage: link_producers.py FOLDER

  links.pdf  pdflatex with hyperref: five pages; page 1 holds a link to a target on page 3 and a
             link that runs "marker.sh" (a Launch action), which is written beside it and would
             create "marker.txt" in the folder were it ever run
Exit status 0 when the files were written, 77 when pdflatex is not installed, 1 when it failed.
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "../..", "tools"))
import latex_pdf  # noqa: E402

TEX = r"""\documentclass{article}
\usepackage{hyperref}
\pagestyle{empty}
\begin{document}
Page one. \hyperlink{three}{Go to page three}

\href{run:marker.sh}{Run the script}
\newpage Page two.
\newpage \hypertarget{three}{Page three.}
\newpage Page four.
\newpage Page five.
\end{document}
"""


def main():
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    out = sys.argv[1]
    status = latex_pdf.make(TEX, "links", out)
    if status != 0:
        return status
    script = os.path.join(out, "marker.sh")
    with open(script, "w") as f:
        f.write("#!/bin/sh\ntouch \"$(dirname \"$0\")/marker.txt\"\n")
    os.chmod(script, 0o755)
    return 0


if __name__ == "__main__":
    sys.exit(main())
