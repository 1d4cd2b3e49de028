#!/usr/bin/python3
"""Makes the files that listing annotations is judged on, at test time.

usage: annots_producers.py DIR    writes into DIR what the installed producers can make:
  hyperref.pdf   pdflatex with hyperref: links to other pages (named destinations: the table of
                 contents, references, a footnote) and to web addresses over three pages
  comments.pdf   LibreOffice Writer with two comments exported as notes
  handmade.pdf   written here: a Text note with its Popup, Square, Highlight with two quads, FreeText,
                 Ink, a Link with an explicit destination and a Link with a URI over two pages
  hostile.pdf    written here: Annots that is no array, entries that are no dictionaries, a Rect of
                 three numbers and one with a huge number, a Popup and its Parent naming each other,
                 an annotation naming itself as Popup, Annots naming the page itself
Each file a producer could not make is left out (its reason on standard output); exit status 0.
"""
import os
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import analysis_producers as ap  # noqa: E402
from text_producers import Missing, libreoffice_export, need, run, write_objects  # noqa: E402


def hyperref(out):
    body = r"""
\tableofcontents
\section{First}\label{first}
See the \hyperref[third]{third part} and \href{https://example.org/a}{a web page}.\footnote{At
\url{https://example.org/b?x=1&y=2}.}
\newpage
\section{Second}\label{second}
Back to \hyperref[first]{the first part}; mail \href{mailto:someone@example.org}{someone}.
\newpage
\section{Third}\label{third}
Section~\ref{second} is on page~\pageref{second}.
"""
    need("pdflatex")
    tex = "\\documentclass{article}\n\\usepackage{hyperref}\n\\begin{document}\n%s\n\\end{document}\n" % body
    with tempfile.TemporaryDirectory() as work:
        with open(os.path.join(work, "t.tex"), "w") as f:
            f.write(tex)
        # The second run sets the references the first one wrote down.
        for _ in range(2):
            run(["pdflatex", "-interaction=batchmode", "-no-shell-escape", "t.tex"], cwd=work, timeout=300)
        shutil.copyfile(os.path.join(work, "t.pdf"), out)


def comments(out):
    note = ('<office:annotation><dc:creator>Ann</dc:creator><dc:date>2026-01-02T03:04:05</dc:date>'
            '<text:p>%s</text:p></office:annotation>')
    body = "\n".join([
        ap.p("A paragraph with a remark %s in the middle." % (note % "First remark")),
        ap.p("Another paragraph %s and more words after it." % (note % "Second remark")),
    ])
    text = ap.fodt(body).replace('xmlns:office=', 'xmlns:dc="http://purl.org/dc/elements/1.1/" xmlns:office=', 1)
    libreoffice_export("comments.fodt", text, out,
                       export='pdf:writer_pdf_Export:{"ExportNotes":{"type":"boolean","value":"true"}}')


def page_objects(annots_per_page, extra):
    """Objects 1 catalog, 2 pages, then for each page a page and an empty content stream."""
    count = len(annots_per_page)
    kids = " ".join("%d 0 R" % (3 + 2 * i) for i in range(count))
    objects = ["<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [%s] /Count %d >>" % (kids, count)]
    for i, annots in enumerate(annots_per_page):
        objects.append("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents %d 0 R%s >>" %
                       (4 + 2 * i, " /Annots " + annots if annots else ""))
        objects.append("<< /Length 0 >>\nstream\n\nendstream")
    return objects + extra


def handmade(out):
    # Objects 7 on are the annotations (the two pages take 3 to 6).
    extra = [
        "<< /Type /Annot /Subtype /Text /Rect [100 700 120 720] /F 28 /Name /Comment "
        "/Contents (A note\\nover two lines) /T (Ann) /Popup 8 0 R /C [1 1 0] >>",
        "<< /Type /Annot /Subtype /Popup /Rect [130 600 330 700] /Parent 7 0 R /F 28 /Open false >>",
        "<< /Type /Annot /Subtype /Square /Rect [200.5 500.25 300.75 560] /F 4 /C [0 0 1] "
        "/Contents <FEFF00C400DF20AC> >>",
        "<< /Type /Annot /Subtype /Highlight /Rect [72 400 300 440] /F 4 /C [1 1 0] "
        "/QuadPoints [72 440 300 440 72 425 300 425 72 418 200 418 72 400 200 400] >>",
        "<< /Type /Annot /Subtype /FreeText /Rect [320 300 520 340] /F 4 /DA (/Helv 12 Tf 0 g) "
        "/Contents (Typed \\(text\\) here) >>",
        "<< /Type /Annot /Subtype /Ink /Rect [50 100 150 200] /F 4 /C [1 0 0] "
        "/InkList [[60 110 100 190 140 110]] >>",
        "<< /Type /Annot /Subtype /Link /Rect [72 720 144 734] /Border [0 0 0] /Dest [5 0 R /Fit] >>",
        "<< /Type /Annot /Subtype /Link /Rect [72 60 200 74] /Border [0 0 0] "
        "/A << /S /URI /URI (https://example.org/handmade) >> >>",
    ]
    pages = page_objects(["[7 0 R 8 0 R 9 0 R 10 0 R 11 0 R 12 0 R 13 0 R]", "[14 0 R]"], extra)
    write_objects(out, [o.encode("latin-1") for o in pages], b"1.7")


def hostile(out):
    # Page 1: Annots a dictionary. Page 2: entries that are no dictionaries and bad rectangles.
    # Page 3: Popup and Parent naming each other, an annotation its own Popup, the page itself, a
    # link whose action is itself. Page 4: Annots an array that holds itself.
    extra = [
        "<< /Type /Annot /Subtype /Square /Rect [1 2 3 4] >>",                                  # 11
        "<< /Type /Annot /Subtype /Square /Rect [10 20 30] >>",                                 # 12
        "<< /Type /Annot /Subtype /Circle /Rect [0 0 1" + "0" * 60 + " 50] >>",                # 13
        "<< /Type /Annot /Subtype /Text /Rect [10 10 30 30] /Popup 15 0 R /Parent 15 0 R >>",   # 14
        "<< /Type /Annot /Subtype /Popup /Rect [40 40 90 90] /Parent 14 0 R /Popup 14 0 R >>",  # 15
        "<< /Type /Annot /Subtype /Text /Rect [100 100 120 120] /Popup 16 0 R /IRT 16 0 R >>",  # 16
        "<< /Type /Annot /Subtype /Link /Rect [5 5 50 50] /A 17 0 R /Dest 17 0 R >>",          # 17
        "[18 0 R 11 0 R]",                                                                      # 18
    ]
    pages = page_objects(["<< /Subtype /Text >>", "[11 0 R 42 null 12 0 R (text) 13 0 R 99 0 R]",
                          "[14 0 R 15 0 R 16 0 R 7 0 R 17 0 R]", "18 0 R"], extra)
    write_objects(out, [o.encode("latin-1") for o in pages], b"1.7")


def main(argv):
    if len(argv) != 2:
        sys.stderr.write(__doc__)
        return 2
    for name, make in [("hyperref.pdf", hyperref), ("comments.pdf", comments), ("handmade.pdf", handmade),
                       ("hostile.pdf", hostile)]:
        try:
            make(os.path.join(argv[1], name))
        except Missing as e:
            print("%s: %s" % (name, e))
        except Exception as e:  # noqa: BLE001 - one producer failing leaves the others
            print("%s: failed: %s" % (name, e))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
