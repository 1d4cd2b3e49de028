#!/usr/bin/python3
"""Makes the link files of the navigation tests.

usage: link_producers.py FOLDER

  links.pdf  pdflatex with hyperref: five pages; page 1 holds a link to a target on page 3 and a
             link that runs "marker.sh" (a Launch action), which is written beside it and would
             create "marker.txt" in the folder were it ever run
Exit status 0 when the files were written, 77 when pdflatex is not installed, 1 when it failed.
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
    if not shutil.which("pdflatex"):
        return 77
    with tempfile.TemporaryDirectory() as work:
        with open(os.path.join(work, "links.tex"), "w") as f:
            f.write(TEX)
        for _ in range(2):
            r = subprocess.run(["pdflatex", "-interaction=batchmode", "-no-shell-escape", "links.tex"], cwd=work,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=120)
            if r.returncode != 0:
                return 1
        shutil.copyfile(os.path.join(work, "links.pdf"), os.path.join(out, "links.pdf"))
    script = os.path.join(out, "marker.sh")
    with open(script, "w") as f:
        f.write("#!/bin/sh\ntouch \"$(dirname \"$0\")/marker.txt\"\n")
    os.chmod(script, 0o755)
    return 0


if __name__ == "__main__":
    sys.exit(main())
