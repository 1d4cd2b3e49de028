#!/usr/bin/python3
"""Makes the files that typing is judged on, at test time.

usage: type_producers.py DIR
Writes DIR/paragraphs.pdf (pdflatex, A4: three justified paragraphs, the middle one the one typed
into) and DIR/blank.pdf (ghostscript: one empty A4 page). Exit status 0 when both were written, 77
when a producer is not installed, 1 when one failed.
"""
import os
import shutil
import subprocess
import sys
import tempfile

LATEX = r"""\documentclass[a4paper]{article}
\begin{document}
First paragraph has some words in it that flow across a line or two so that the reflow matters here.

Second paragraph is the one we type into. It has several words as well and continues further along.

Third paragraph stays as it was, untouched by the typing in the paragraph before it.
\end{document}
"""


def main(argv):
    if len(argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    folder = argv[1]
    for program in ("pdflatex", "gs"):
        if not shutil.which(program):
            print(f"{program} is not installed", file=sys.stderr)
            return 77
    with tempfile.TemporaryDirectory() as work:
        with open(os.path.join(work, "t.tex"), "w") as f:
            f.write(LATEX)
        subprocess.run(["pdflatex", "-interaction=batchmode", "-no-shell-escape", "t.tex"], cwd=work,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=300)
        made = os.path.join(work, "t.pdf")
        if not os.path.exists(made):
            print("pdflatex made no file", file=sys.stderr)
            return 1
        shutil.copy(made, os.path.join(folder, "paragraphs.pdf"))
    r = subprocess.run(["gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=pdfwrite",
                        "-o", os.path.join(folder, "blank.pdf"),
                        "-c", "<< /PageSize [595 842] >> setpagedevice showpage"], timeout=120)
    return 0 if r.returncode == 0 else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv))
