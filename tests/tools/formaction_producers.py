#!/usr/bin/python3
"""Makes interactive forms with buttons at test time, for the tests of form actions.

usage: formaction_producers.py PRODUCER OUT   (formaction_producers.py --list names the producers)

  hyperref-reset-form   pdflatex with hyperref: two text fields with values (who on a yellow
                        background), an unticked check box and a reset push button (hyperref's
                        ResetForm action, which names no fields)
Exit status 0 when OUT was written, 77 when the producer is not installed, 1 when it failed.
"""
import os
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from text_producers import need, producer_main, run  # noqa: E402

HYPERREF_RESET_FORM = r"""\documentclass{article}
\usepackage{hyperref}
\pagestyle{empty}
\begin{document}
\begin{Form}
\TextField[name=who,width=6cm,value={Ann},backgroundcolor={1 1 0}]{Name:}\par
\TextField[name=town,width=6cm,value={Oslo}]{Town:}\par
\CheckBox[name=agree]{Agree}\par
\Reset[name=clear]{Clear}\par
\end{Form}
\end{document}
"""


def hyperref_reset_form(out):
    need("pdflatex")
    with tempfile.TemporaryDirectory() as work:
        with open(os.path.join(work, "t.tex"), "w") as f:
            f.write(HYPERREF_RESET_FORM)
        # pdflatex ends with a non-zero status when a check mark's font metrics are missing; the
        # file it wrote is what is judged.
        try:
            run(["pdflatex", "-interaction=batchmode", "-no-shell-escape", "t.tex"], cwd=work)
        except Exception:
            pass
        if not os.path.exists(os.path.join(work, "t.pdf")):
            raise OSError("pdflatex wrote no PDF")
        shutil.copyfile(os.path.join(work, "t.pdf"), out)


PRODUCERS = {
    "hyperref-reset-form": hyperref_reset_form,
}

if __name__ == "__main__":
    sys.exit(producer_main(PRODUCERS, __doc__))
