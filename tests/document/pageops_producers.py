#!/usr/bin/python3
"""Makes three-page PDF files from independent producers, for the page-operation tests.

usage: pageops_producers.py PRODUCER OUT     (pageops_producers.py --list names the producers)

Page N shows "Sweep <word> N" among other text; every file has an outline, links between its
pages and named destinations or an open action where its producer makes them:
  ghostscript   pdfwrite with pdfmarks: outline, named destination, links by name and by page, open
                action, and a form whose text field Name has a widget on pages 1 and 2 (with a
                check box on page 3 that the form does not list)
  pdflatex      hyperref: sections (outline, named destinations), references and links to pages
  reportlab     an outline, named destinations, links, and a form: a radio group with a button on
                each page, a text field on page 2
  libreoffice   Writer's export of an HTML document: headings (outline) and links to them
Exit status 0 when OUT was written, 77 when the producer is not installed, 1 when it failed.
"""
import os
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools"))
from text_producers import Missing, need, producer_main, run  # noqa: E402

WORDS = ["one", "two", "three"]

GHOSTSCRIPT = """
<< /PageSize [300 200] >> setpagedevice
/Helvetica findfont 14 scalefont setfont
[ /_objdef {namefield} /type /dict /OBJ pdfmark
[ {namefield} << /FT /Tx /T (Name) /DA (/Helv 0 Tf 0 g) /V (shared) >> /PUT pdfmark
[ /Title (Part one) /Page 1 /View [/XYZ null null null] /OUT pdfmark
[ /Title (Part two) /Page 2 /View [/XYZ null null null] /OUT pdfmark
[ /Title (Part three) /Page 3 /View [/Fit] /OUT pdfmark
[ /Dest /parttwo /Page 2 /View [/XYZ null null null] /DEST pdfmark
[ /PageMode /UseOutlines /Page 2 /View [/Fit] /DOCVIEW pdfmark
20 150 moveto (Sweep one 1) show
[ /Rect [20 20 120 40] /Border [0 0 0] /Dest /parttwo /Subtype /Link /ANN pdfmark
[ /Rect [140 20 240 40] /Border [0 0 0] /Page 3 /View [/Fit] /Subtype /Link /ANN pdfmark
[ /_objdef {w1} /Rect [20 60 160 80] /Subtype /Widget /Parent {namefield} /F 4 /ANN pdfmark
showpage
20 150 moveto (Sweep two 2) show
[ /_objdef {w2} /Rect [20 60 160 80] /Subtype /Widget /Parent {namefield} /F 4 /ANN pdfmark
[ /Rect [20 20 120 40] /Border [0 0 0] /Page 1 /View [/Fit] /Subtype /Link /ANN pdfmark
showpage
20 150 moveto (Sweep three 3) show
[ /Rect [20 60 160 80] /Subtype /Widget /FT /Btn /T (Check) /F 4 /ANN pdfmark
showpage
[ {namefield} << /Kids [{w1} {w2}] >> /PUT pdfmark
[ {Catalog} << /AcroForm << /Fields [{namefield}] /DA (/Helv 0 Tf 0 g) /NeedAppearances true >> >> /PUT pdfmark
"""


def ghostscript(out):
    need("gs")
    with tempfile.TemporaryDirectory() as work:
        source = os.path.join(work, "marks.ps")
        with open(source, "w") as f:
            f.write(GHOSTSCRIPT)
        run(["gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=pdfwrite", "-sOutputFile=" + out, source])


def pdflatex(out):
    need("pdflatex")
    body = []
    for n, word in enumerate(WORDS, 1):
        body.append("\\section{Part %s}\\label{part%s}\nSweep %s %d.\n\nSee part~\\ref{part%s} and "
                    "\\hyperlink{page.%d}{the first page}.\n\\newpage" % (word, word, word, n, WORDS[n % 3], 1))
    tex = ("\\documentclass{article}\n\\usepackage[bookmarks=true,bookmarksopen=true]{hyperref}\n"
           "\\pagestyle{empty}\n\\begin{document}\n" + "\n".join(body) + "\n\\end{document}\n")
    with tempfile.TemporaryDirectory() as work:
        with open(os.path.join(work, "t.tex"), "w") as f:
            f.write(tex)
        # Twice, so that the references and the outline are resolved.
        for _ in range(2):
            run(["pdflatex", "-interaction=batchmode", "-no-shell-escape", "t.tex"], cwd=work)
        shutil.copyfile(os.path.join(work, "t.pdf"), out)


def reportlab(out):
    from reportlab.pdfgen import canvas
    c = canvas.Canvas(out, pagesize=(300, 200))
    for n, word in enumerate(WORDS, 1):
        c.bookmarkPage("part" + word)
        c.addOutlineEntry("Part " + word, "part" + word, level=0)
        c.setFont("Helvetica", 14)
        c.drawString(20, 150, "Sweep %s %d" % (word, n))
        # A link to the next page's destination.
        c.linkRect("", "part" + WORDS[n % 3], (20, 20, 120, 40), relative=0)
        c.acroForm.radio(name="choice", value="v%d" % n, selected=n == 1, x=20, y=60, buttonStyle="circle",
                         size=20)
        if n == 2:
            c.acroForm.textfield(name="comment", x=60, y=60, width=150, height=20, value="text")
        c.showPage()
    c.save()


def libreoffice(out):
    program = shutil.which("soffice") or shutil.which("libreoffice")
    if not program:
        raise Missing("LibreOffice (libreoffice-writer-nogui) is not installed")
    parts = []
    for n, word in enumerate(WORDS, 1):
        style = ' style="page-break-before: always"' if n > 1 else ""
        parts.append('<h1 id="part%s"%s>Part %s</h1><p>Sweep %s %d. See <a href="#part%s">part %s</a>.</p>'
                     % (word, style, word, word, n, WORDS[n % 3], WORDS[n % 3]))
    with tempfile.TemporaryDirectory() as work:
        source = os.path.join(work, "sweep.html")
        with open(source, "w") as f:
            f.write("<!DOCTYPE html><html><body>" + "".join(parts) + "</body></html>")
        # A profile of its own, so that a LibreOffice the user has open does not take the job.
        run([program, "--headless", "-env:UserInstallation=file://" + work + "/profile",
             "--infilter=HTML (StarWriter)", "--convert-to", "pdf:writer_pdf_Export", "--outdir", work, source],
            timeout=90)
        shutil.copyfile(os.path.join(work, "sweep.pdf"), out)


PRODUCERS = {"ghostscript": ghostscript, "pdflatex": pdflatex, "reportlab": reportlab, "libreoffice": libreoffice}

if __name__ == "__main__":
    sys.exit(producer_main(PRODUCERS, __doc__))
