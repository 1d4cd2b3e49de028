#!/usr/bin/python3
"""Makes interactive forms at test time, for the tests of the form-field records.

usage: form_producers.py PRODUCER OUT   (form_producers.py --list names the producers)

  hyperref-form   pdflatex with hyperref, two pages of one Form: a text field with a value, a ticked
                  check box, a combo box, a radio group of three choices with the second on, a list
                  box taking several selections with export values other than its texts; a
                  multi-line text field on page 2
Exit status 0 when OUT was written, 77 when the producer is not installed, 1 when it failed.
"""
import os
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from text_producers import need, producer_main, run  # noqa: E402

HYPERREF_FORM = r"""\documentclass{article}
\usepackage{hyperref}
\pagestyle{empty}
\begin{document}
\begin{Form}
\TextField[name=who,width=6cm,value={Ann}]{Name:}\par
\CheckBox[name=agree,checked]{Agree}\par
\ChoiceMenu[name=colour,combo,default=Green]{Colour:}{Red,Green,Blue}\par
\ChoiceMenu[name=size,radio,default=M]{Size:}{S,M,L}\par
\ChoiceMenu[name=fruit,multiselect,height=1.5cm,width=3cm]{Fruit:}{Apple=a,Pear=p,Plum=u}\par
\newpage
\TextField[name=notes,multiline,width=8cm,height=2cm]{Notes:}
\end{Form}
\end{document}
"""


def hyperref_form(out):
    need("pdflatex")
    with tempfile.TemporaryDirectory() as work:
        with open(os.path.join(work, "t.tex"), "w") as f:
            f.write(HYPERREF_FORM)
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
    "hyperref-form": hyperref_form,
}

if __name__ == "__main__":
    sys.exit(producer_main(PRODUCERS, __doc__))
