#!/usr/bin/python3
"""Makes the files that typing is judged on, at test time.

usage: type_producers.py DIR
       type_producers.py --libreoffice DIR
       type_producers.py --libreoffice-shapes DIR
The first writes DIR/paragraphs.pdf (pdflatex, A4: three justified paragraphs, the middle one the
one typed into), DIR/contents.pdf (pdflatex: a table of contents whose entries have dotted leaders)
and DIR/blank.pdf (ghostscript: one empty A4 page); the second writes
DIR/libreoffice-paragraphs.pdf (LibreOffice Writer, A4: the same three paragraphs); the third
writes DIR/libreoffice-indented.pdf (justified paragraphs with a first-line indent, the first one
broken at a soft hyphen) and DIR/libreoffice-contents.pdf (a table of contents: entries, a dotted
leader and a tab to a right-aligned page number). Exit status 0 when the files were written, 77
when a producer is not installed, 1 when one failed.
"""
import os
import shutil
import subprocess
import sys
import tempfile
from xml.sax.saxutils import escape

PARAGRAPHS = [
    "First paragraph has some words in it that flow across a line or two so that the reflow matters here.",
    "Second paragraph is the one we type into. It has several words as well and continues further along.",
    "Third paragraph stays as it was, untouched by the typing in the paragraph before it.",
]

LATEX = "\\documentclass[a4paper]{article}\n\\begin{document}\n" + "\n\n".join(PARAGRAPHS) + "\n\\end{document}\n"
SECTIONS = ["The shape of the problem", "Earlier work on the question", "Methods that reflow text",
            "Results and measurements", "Conclusions drawn"]
CONTENTS_LATEX = ("\\documentclass[a4paper]{article}\n\\begin{document}\n\\tableofcontents\n\\section{Introduction} a\n" +
                  "".join("\\subsection{%s} b\n" % s for s in SECTIONS) + "\\end{document}\n")

# Justified paragraphs with space between them, on an A4 page with margins of 4 cm at the sides.
FODT = """<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"
 office:version="1.3" office:mimetype="application/vnd.oasis.opendocument.text">
<office:styles>
<style:style style:name="Standard" style:family="paragraph">
<style:paragraph-properties fo:text-align="justify" fo:margin-bottom="0.3cm"/>
<style:text-properties style:font-name="Liberation Serif" fo:font-family="'Liberation Serif'" fo:font-size="12pt"/>
</style:style>
</office:styles>
<office:automatic-styles>
<style:page-layout style:name="A4"><style:page-layout-properties fo:page-width="21cm" fo:page-height="29.7cm"
 fo:margin-top="2cm" fo:margin-bottom="2cm" fo:margin-left="4cm" fo:margin-right="4cm"/></style:page-layout>
</office:automatic-styles>
<office:master-styles><style:master-page style:name="Standard" style:page-layout-name="A4"/></office:master-styles>
<office:body><office:text>
%s
</office:text></office:body></office:document>
"""


# Soft hyphens ("~" here) let Writer break the long words without a hyphenation dictionary.
INDENTED = [
    "The first paragraph sets out the matter at some length, so that its lines are justified from edge to edge and "
    "its long words break at the ends of lines: incompre~hensi~bility, characteri~zation, internation~aliza~tion and "
    "counter~revolu~tionary ideas come to mind, together with ordinary words that fill the remaining space of each "
    "line well enough.",
    "A second paragraph follows with more words that wrap over several lines of the column, each of them justified, "
    "with the indentation of its first line as in the first paragraph before it.",
    "The third paragraph closes the page with a few lines of plain text that nobody types into.",
]
INDENTED_STYLE = '<style:paragraph-properties fo:text-align="justify" fo:text-indent="1cm" fo:margin-bottom="0.3cm"/>'
CONTENTS = [("Introduction", 1), ("The shape of the problem", 3), ("Earlier work on the question", 7),
            ("A method that reflows text", 12), ("Results and measurements", 19), ("Conclusions", 23)]
CONTENTS_STYLE = ('<style:paragraph-properties><style:tab-stops><style:tab-stop style:position="13cm" '
                  'style:type="right" style:leader-style="dotted" style:leader-text="."/></style:tab-stops>'
                  '</style:paragraph-properties>')
PLAIN_STYLE = '<style:paragraph-properties fo:text-align="justify" fo:margin-bottom="0.3cm"/>'


def latex(folder):
    for program in ("pdflatex", "gs"):
        if not shutil.which(program):
            print(f"{program} is not installed", file=sys.stderr)
            return 77
    # The table of contents is written by the second run, from what the first one noted.
    for source, runs, name in ((LATEX, 1, "paragraphs.pdf"), (CONTENTS_LATEX, 2, "contents.pdf")):
        with tempfile.TemporaryDirectory() as work:
            with open(os.path.join(work, "t.tex"), "w") as f:
                f.write(source)
            for _ in range(runs):
                subprocess.run(["pdflatex", "-interaction=batchmode", "-no-shell-escape", "t.tex"], cwd=work,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=300)
            made = os.path.join(work, "t.pdf")
            if not os.path.exists(made):
                print("pdflatex made no file", file=sys.stderr)
                return 1
            shutil.copy(made, os.path.join(folder, name))
    r = subprocess.run(["gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=pdfwrite",
                        "-o", os.path.join(folder, "blank.pdf"),
                        "-c", "<< /PageSize [595 842] >> setpagedevice showpage"], timeout=120)
    return 0 if r.returncode == 0 else 1


def writer(folder, pages):
    """pages: (file name, paragraph style, paragraphs as FODT markup); each made by Writer."""
    program = shutil.which("soffice") or shutil.which("libreoffice")
    if not program:
        print("LibreOffice (libreoffice-writer-nogui) is not installed", file=sys.stderr)
        return 77
    with tempfile.TemporaryDirectory() as work:
        for name, style, paragraphs in pages:
            stem = os.path.splitext(name)[0]
            source = os.path.join(work, stem + ".fodt")
            body = "\n".join('<text:p text:style-name="Standard">%s</text:p>' % p for p in paragraphs)
            with open(source, "w", encoding="utf-8") as f:
                f.write((FODT % body).replace(PLAIN_STYLE, style))
            # A profile of its own, so that a LibreOffice the user has open does not take the job.
            try:
                subprocess.run([program, "--headless", "-env:UserInstallation=file://" + work + "/profile",
                                "--convert-to", "pdf", "--outdir", work, source],
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=120)
            except subprocess.TimeoutExpired:
                print("LibreOffice took too long", file=sys.stderr)
                return 1
            made = os.path.join(work, stem + ".pdf")
            if not os.path.exists(made):
                print("LibreOffice made no file", file=sys.stderr)
                return 1
            shutil.copy(made, os.path.join(folder, name))
    return 0


def libreoffice(folder):
    return writer(folder, [("libreoffice-paragraphs.pdf", PLAIN_STYLE, [escape(p) for p in PARAGRAPHS])])


def libreoffice_shapes(folder):
    indented = [escape(p).replace("~", "\u00ad") for p in INDENTED]
    contents = ["%s<text:tab/>%d" % (escape(title), page) for title, page in CONTENTS]
    return writer(folder, [("libreoffice-indented.pdf", INDENTED_STYLE, indented),
                           ("libreoffice-contents.pdf", CONTENTS_STYLE, contents)])


def main(argv):
    if len(argv) == 2 and not argv[1].startswith("-"):
        return latex(argv[1])
    if len(argv) == 3 and argv[1] == "--libreoffice":
        return libreoffice(argv[2])
    if len(argv) == 3 and argv[1] == "--libreoffice-shapes":
        return libreoffice_shapes(argv[2])
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
