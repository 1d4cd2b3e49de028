#!/usr/bin/python3
"""Makes interactive forms at test time, for the tests of the form-field records.

usage: form_producers.py PRODUCER OUT   (form_producers.py --list names the producers)

  hyperref-form   pdflatex with hyperref, two pages of one Form: a text field with a value, a ticked
                  check box, a combo box, a radio group of three choices with the second on, a list
                  box taking several selections with export values other than its texts; a
                  multi-line text field on page 2
  reportlab-fill  reportlab, one page: a text field "name" (Helvetica 12 on yellow, blue border), a
                  radio group "choice" (a on, b), a list box "fruit" taking several selections
                  (Apple selected of Apple, Pear, Plum, Fig) and a combo box "pick" (One, Two)
  reportlab-needappearances
                  the reportlab-fill form with every widget's AP taken out and NeedAppearances
                  true, so that readers draw the fields from their values
Exit status 0 when OUT was written, 77 when the producer is not installed, 1 when it failed.
"""
import os
import shutil
import subprocess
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


def reportlab_fill(out):
    from reportlab.lib.colors import black, blue, red, white, yellow
    from reportlab.pdfgen import canvas

    c = canvas.Canvas(out, pagesize=(300, 300))
    c.setFont("Helvetica", 12)
    c.drawString(20, 270, "Form")
    form = c.acroForm
    form.textfield(name="name", value="Old text", x=20, y=220, width=200, height=24, borderColor=blue,
                   fillColor=yellow, textColor=black, forceBorder=True, fontName="Helvetica", fontSize=12)
    for value, on, x in (("a", True, 20), ("b", False, 50)):
        form.radio(name="choice", value=value, selected=on, x=x, y=180, size=20, borderColor=red, fillColor=white,
                   textColor=blue, forceBorder=True)
    form.listbox(name="fruit", value=["Apple"], options=["Apple", "Pear", "Plum", "Fig"], x=20, y=90, width=120,
                 height=70, borderColor=blue, fillColor=white, textColor=black, forceBorder=True,
                 fieldFlags="multiSelect", fontName="Helvetica", fontSize=12)
    form.choice(name="pick", value="One", options=["One", "Two"], x=160, y=130, width=100, height=20,
                borderColor=blue, fillColor=white, textColor=black, forceBorder=True)
    c.showPage()
    c.save()


def drop_entry(data, key):
    """data without every `key VALUE` entry, VALUE a reference or a dictionary (nested ones too)."""
    out = bytearray()
    i = 0
    while True:
        at = data.find(key, i)
        if at < 0:
            return bytes(out + data[i:])
        out += data[i:at]
        j = at + len(key)
        while data[j:j + 1].isspace():
            j += 1
        if data.startswith(b"<<", j):
            depth = 0
            while True:
                if data.startswith(b"<<", j):
                    depth, j = depth + 1, j + 2
                elif data.startswith(b">>", j):
                    depth, j = depth - 1, j + 2
                    if depth == 0:
                        break
                else:
                    j += 1
        else:
            # number generation R
            for _ in range(3):
                while data[j:j + 1].isspace():
                    j += 1
                while j < len(data) and not data[j:j + 1].isspace() and data[j:j + 1] not in b"/>":
                    j += 1
        i = j


def reportlab_needappearances(out):
    need("qpdf")
    need("fix-qdf")
    with tempfile.TemporaryDirectory() as work:
        made, qdf = os.path.join(work, "f.pdf"), os.path.join(work, "f.qdf")
        reportlab_fill(made)
        run(["qpdf", "--qdf", "--object-streams=disable", made, qdf])
        with open(qdf, "rb") as f:
            data = drop_entry(f.read(), b"/AP")
        at = data.find(b"/Fields")
        if at < 0:
            raise OSError("the form has no Fields")
        data = data[:at] + b"/NeedAppearances true\n  " + data[at:]
        with open(qdf, "wb") as f:
            f.write(data)
        with open(out, "wb") as f:
            subprocess.run(["fix-qdf", qdf], check=True, stdout=f, stderr=subprocess.DEVNULL, timeout=60)


PRODUCERS = {
    "hyperref-form": hyperref_form,
    "reportlab-fill": reportlab_fill,
    "reportlab-needappearances": reportlab_needappearances,
}

if __name__ == "__main__":
    sys.exit(producer_main(PRODUCERS, __doc__))
