#!/usr/bin/python3
"""Makes the files that page layout analysis is judged on, at test time, from independent producers.

usage: analysis_producers.py PRODUCER OUT     one file (analysis_producers.py --list names them)
       analysis_producers.py --corpus DIR     every file into DIR, with DIR/corpus.json (and the same
                                              as DIR/corpus.tsv) describing them

Beside a file, a producer may write what the page is known to hold, under the file's name:
  NAME.txt   the words of the source in their logical order, paragraphs apart by blank lines (the
             order a reader gives; for a right-to-left paragraph the order it was typed in)
  NAME.json  what a reader should find: {"words": [{"page", "text", "bold"}]} or
             {"tables": [{"page", "rows", "cols", "ruled", "cells": [[text, ...], ...]}]}

The producers:
  latex-onecol       pdflatex article: title, sections, footnotes, a figure with a caption, lists
  latex-twocol       the same in two columns
  latex-onecol-long  24 pages of one column with sections, lists and footnotes
  latex-known-1..5   two-column pdflatex documents of known text (NAME.txt), hyphenation off
  latex-tabular      pdflatex article with a ruled tabular and its caption
  latex-bench        200 pages of two columns, for the benchmark
  gs-letter          hand-set PostScript pages of one column with a running head and a folio
  gs-threecol        a headline over three columns
  gs-sidebar         a main column with a narrow column of notes beside it
  gs-rowbyrow        two columns drawn row by row: each line of the left column, then the same
                     line of the right (NAME.txt: the left column, then the right)
  gs-fakebold        a heading whose words are each drawn three times 0.2 pt apart (NAME.json)
  gs-mixed           250 pages of one, two and three columns, grids of figures and notes
  gs-rotated         gs-letter's first pages turned by /Rotate 90 (qpdf)
  lo-report          LibreOffice Writer: headings, lists, footnotes, captions, 12 pages
  lo-tables          LibreOffice Writer: a ruled 4x3 and an unruled 10x6 table (NAME.json)
  lo-twocol          LibreOffice Writer: a section of two columns (NAME.txt)
  lo-rtl             LibreOffice Writer: Hebrew and Arabic paragraphs with Latin words (NAME.txt)
Exit status 0 when OUT (or every file of the corpus) was written, 77 when a producer is not
installed (--corpus makes the others), 1 when one failed.
"""
import json
import os
import random
import shutil
import subprocess
import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor
from xml.sax.saxutils import escape

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from text_producers import Missing, need, ps_string, run, produce  # noqa: E402

# Plain words, some with the letter pairs pdflatex sets as ligatures (ff, fi, fl, ffi, ffl).
VOCABULARY = """
able about above account across action active actual after again against agent along already also
always amount animal answer anyone appear apply area argue around article artist attack author
autumn available average avoid award balance basic battle beautiful become before begin behind
believe benefit between beyond board border bottom branch bridge bright brother budget build
business camera campaign capital career carry castle cattle central century certain chance change
chapter charge church circle citizen city claim class clear climate close coast cold collect colour
common company compare concern condition consider contain control corner cotton council country
course cover create credit crowd culture current customer damage dance danger daughter debate
decade decide defence degree deliver demand depend design detail develop differ difficult dinner
direction discover distance doctor double dream drive during early earth eastern economy edge
effect effort eight either election element energy engine enough entire escape evening event
evidence exact example expect expert explain factor fairly family famous father feature field fifty
figure final finger finish first flat flight floor flower fluffy follow forest former forward
fourteen frame freedom friend future garden general gentle glass global golden government green
ground group growth guard guest habit half handle happen harbour health heart heavy history holiday
honest horse hospital hotel house human hundred husband idea image impact income increase indeed
inside island journey judge kitchen known labour ladder language large later laugh leader learn
leather letter level library light limit listen little local lovely lower machine market marriage
master matter meeting member memory method middle minute modern moment money morning mother mountain
music narrow nation nature nearly network night normal north notice number object office officer
offer often order other outside owner paper parent partner people period person picture place plain
planet plant player pocket police policy popular position power present pretty price private
problem produce profit proper public purpose quality quarter question quick quiet rabbit radio
raise range rather reach reason record region remain report result return river rough round ruffle
safety sailor sample school science season second secret section select sense series service seven
shadow shuffle signal silver simple single sister skill small social soldier south special spirit
spring square staff stage standard station steel stone storm story street strong student study
style summer supply surface system table target teacher theory thick thin third thousand through
ticket today total toward trade traffic travel truffle twelve under union upper valley value
village visit voice waffle water weather western whole window winter within woman wonder wooden
worker writer yellow young
""".split()


def words_of(rng, count):
    return [rng.choice(VOCABULARY) for _ in range(count)]


def sentence(rng):
    words = words_of(rng, rng.randint(7, 16))
    if len(words) > 9 and rng.random() < 0.4:
        words[rng.randint(3, len(words) - 4)] += ","
    return " ".join(words).capitalize() + "."


def paragraph(rng, sentences=None):
    return " ".join(sentence(rng) for _ in range(sentences or rng.randint(3, 6)))


def heading(rng):
    return " ".join(words_of(rng, rng.randint(2, 4))).title()


def write_source(out, paragraphs):
    """The source text beside OUT (NAME.txt): paragraphs apart by blank lines."""
    with open(os.path.splitext(out)[0] + ".txt", "w", encoding="utf-8") as f:
        f.write("\n\n".join(paragraphs) + "\n")


def write_expected(out, data):
    with open(os.path.splitext(out)[0] + ".json", "w", encoding="utf-8") as f:
        json.dump(data, f, ensure_ascii=False, indent=1)


# ---- pdflatex ------------------------------------------------------------------------------------

def latex(out, preamble, body, options=""):
    need("pdflatex")
    tex = ("\\documentclass[%s]{article}\n%s\n\\begin{document}\n%s\n\\end{document}\n" %
           (options, preamble, body))
    with tempfile.TemporaryDirectory() as work:
        with open(os.path.join(work, "t.tex"), "w") as f:
            f.write(tex)
        run(["pdflatex", "-interaction=batchmode", "-no-shell-escape", "t.tex"], cwd=work, timeout=300)
        shutil.copyfile(os.path.join(work, "t.pdf"), out)


def latex_article(rng, sections, footnotes=True):
    """Sections of paragraphs with footnotes, a figure with a caption, and the three kinds of list."""
    parts = ["\\title{%s}\n\\author{%s}\n\\date{}\n\\maketitle" % (heading(rng), heading(rng))]
    for s in range(sections):
        parts.append("\\section{%s}" % heading(rng))
        for p in range(rng.randint(2, 4)):
            text = paragraph(rng)
            if footnotes and p == 1:
                text = text[:-1] + "\\footnote{%s}." % sentence(rng)
            parts.append(text + "\n")
        if s % 3 == 0:
            parts.append("\\begin{figure}[ht]\\centering\\fbox{\\rule{0pt}{2.5cm}\\rule{4.5cm}{0pt}}\n"
                         "\\caption{%s}\\end{figure}" % sentence(rng))
        if s % 3 == 1:
            kind = ["itemize", "enumerate"][s % 2]
            items = "\n".join("\\item %s" % sentence(rng) for _ in range(rng.randint(3, 5)))
            parts.append("\\begin{%s}\n%s\n\\end{%s}" % (kind, items, kind))
        if s % 3 == 2:
            parts.append("\\subsection{%s}\n%s\n\\begin{description}\n%s\n\\end{description}" %
                         (heading(rng), paragraph(rng),
                          "\n".join("\\item[%s] %s" % (heading(rng), sentence(rng)) for _ in range(3))))
        parts.append(paragraph(rng) + "\n")
    return "\n\n".join(parts)


def latex_onecol(out):
    latex(out, "", latex_article(random.Random(1), 5))


def latex_twocol(out):
    latex(out, "", latex_article(random.Random(2), 8), "twocolumn")


def latex_onecol_long(out):
    latex(out, "", latex_article(random.Random(3), 24), "11pt")


def latex_tabular(out):
    rng = random.Random(5)
    rows = "\\\\\n".join(" & ".join([heading(rng), str(rng.randint(1, 999)), rng.choice(VOCABULARY)]) for _ in range(8))
    table = ("\\begin{table}[h]\\centering\\begin{tabular}{|l|r|l|}\\hline\nName & Count & Kind\\\\\\hline\n%s\\\\\\hline\n"
             "\\end{tabular}\\caption{%s}\\end{table}" % (rows, sentence(rng)))
    body = latex_article(rng, 3)
    latex(out, "", body.replace("\\section", table + "\n\\section", 1))


def latex_bench(out):
    # A few pages more than needed, cut to 200 by qpdf.
    need("qpdf")
    with tempfile.TemporaryDirectory() as work:
        whole = os.path.join(work, "whole.pdf")
        latex(whole, "", latex_article(random.Random(4), 380), "twocolumn")
        run(["qpdf", "--empty", "--pages", whole, "1-200", "--", out], timeout=120)


# Hyphenation off, so that every word of the source stands whole on the page.
NO_HYPHENS = "\\hyphenpenalty=10000\n\\exhyphenpenalty=10000\n\\sloppy\n\\pagestyle{empty}"
# The five known documents: point size, column gap, a title across both columns, headings, paragraphs.
KNOWN = {1: ("10pt", "10pt", False, False, 14), 2: ("11pt", "18pt", False, True, 16),
         3: ("12pt", "24pt", True, True, 14), 4: ("10pt", "12pt", True, False, 22),
         5: ("11pt", "14pt", False, True, 26)}


def latex_known(n):
    def make(out):
        size, gap, title, headings, count = KNOWN[n]
        rng = random.Random(100 + n)
        source = []
        body = []
        if title:
            t = heading(rng)
            source.append(t)
            body.append("\\twocolumn[{\\centering\\LARGE %s\\par\\bigskip}]" % t)
        for p in range(count):
            if headings and p % 4 == 0:
                h = heading(rng)
                source.append(h)
                body.append("\\section*{%s}" % h)
            text = paragraph(rng, rng.randint(4, 7))
            source.append(text)
            body.append(text + "\n")
        latex(out, NO_HYPHENS + "\n\\setlength{\\columnsep}{%s}" % gap, "\n\n".join(body), size + ",twocolumn")
        write_source(out, source)
    return make


# ---- Ghostscript ---------------------------------------------------------------------------------

def string_width(text, font, size):
    from reportlab.pdfbase.pdfmetrics import stringWidth
    return stringWidth(text, font, size)


def wrap(text, font, size, width):
    """The text's lines, broken between words, none wider than width (the last may be shorter)."""
    lines, line = [], ""
    for word in text.split():
        trial = line + " " + word if line else word
        if line and string_width(trial, font, size) > width:
            lines.append(line)
            line = word
        else:
            line = trial
    if line:
        lines.append(line)
    return lines


class Page:
    """A page of PostScript: text lines set at given points, rules and boxes."""

    def __init__(self):
        self.ops = []

    def font(self, name, size):
        self.ops.append("/%s findfont %g scalefont setfont" % (name, size))

    def show(self, x, y, text):
        self.ops.append("%g %g moveto %s show" % (x, y, ps_string(text)))

    def rule(self, x0, y0, x1, y1, width=0.5):
        self.ops.append("%g setlinewidth newpath %g %g moveto %g %g lineto stroke" % (width, x0, y0, x1, y1))

    def column(self, text, font, size, x, top, width, leading, bottom=0):
        """Sets the text in lines from top downwards; the y of the next line."""
        self.font(font, size)
        y = top
        for line in wrap(text, font, size, width):
            if y < bottom:
                break
            self.show(x, y, line)
            y -= leading
        return y


def ghostscript_pages(out, pages):
    """ps2pdf of the pages, each page as drawn (not turned to its text's direction)."""
    need("ps2pdf")
    with tempfile.TemporaryDirectory() as work:
        ps = os.path.join(work, "in.ps")
        with open(ps, "w") as f:
            f.write("%!PS\n<< /PageSize [612 792] >> setpagedevice\n")
            for page in pages:
                f.write("\n".join(page.ops) + "\nshowpage\n")
        run(["ps2pdf", "-dAutoRotatePages=/None", ps, out], cwd=work, timeout=300)


def letter_pages(rng, count):
    pages = []
    for number in range(1, count + 1):
        page = Page()
        page.font("Helvetica", 8)
        page.show(72, 750, "Quarterly letter to members")
        page.rule(72, 744, 540, 744)
        y = 710
        if number == 1:
            page.font("Helvetica-Bold", 16)
            page.show(72, y, heading(rng))
            y -= 30
        while y > 120:
            y = page.column(paragraph(rng), "Times-Roman", 11, 72, y, 468, 13.5, 90) - 8
        page.font("Helvetica", 8)
        page.show(300, 50, str(number))
        pages.append(page)
    return pages


def gs_letter(out):
    ghostscript_pages(out, letter_pages(random.Random(20), 6))


def gs_rotated(out):
    need("qpdf")
    with tempfile.TemporaryDirectory() as work:
        upright = os.path.join(work, "upright.pdf")
        ghostscript_pages(upright, letter_pages(random.Random(21), 2))
        run(["qpdf", "--rotate=+90", upright, out])


def columns_page(rng, columns, headline=True, font="Times-Roman", size=10):
    page = Page()
    top = 740
    if headline:
        page.font("Helvetica-Bold", 22)
        page.show(54, top - 10, heading(rng))
        top -= 50
    gap = 18
    width = (504 - gap * (columns - 1)) / columns
    for c in range(columns):
        x = 54 + c * (width + gap)
        y = top
        while y > 80:
            y = page.column(paragraph(rng), font, size, x, y, width, size * 1.2, 60) - size * 0.8
    return page


def gs_threecol(out):
    rng = random.Random(22)
    ghostscript_pages(out, [columns_page(rng, 3), columns_page(rng, 3, headline=False)])


def gs_sidebar(out):
    rng = random.Random(23)
    pages = []
    for _ in range(2):
        page = Page()
        y = 720
        while y > 90:
            y = page.column(paragraph(rng), "Times-Roman", 11, 54, y, 350, 13.5, 72) - 8
        page.rule(422, 730, 422, 400, 0.8)
        y = 720
        page.font("Helvetica-Bold", 10)
        page.show(432, y, "Notes")
        y -= 16
        while y > 420:
            y = page.column(sentence(rng), "Helvetica", 8, 432, y, 126, 10, 410) - 6
        pages.append(page)
    ghostscript_pages(out, pages)


def gs_rowbyrow(out):
    # Each line of the left column, then the same line of the right one: a reader going by
    # content order reads across the gutter.
    rng = random.Random(24)
    left = wrap(" ".join(paragraph(rng) for _ in range(3)), "Times-Roman", 11, 234)[:40]
    right = wrap(" ".join(paragraph(rng) for _ in range(3)), "Times-Roman", 11, 234)[:len(left)]
    page = Page()
    page.font("Times-Roman", 11)
    for i, (a, b) in enumerate(zip(left, right)):
        page.show(54, 720 - 14 * i, a)
        page.show(324, 720 - 14 * i, b)
    ghostscript_pages(out, [page])
    write_source(out, [" ".join(left), " ".join(right)])


def gs_fakebold(out):
    # Each heading word drawn three times, 0.2 pt apart, as programs without a bold face do; a
    # line drawn once below it.
    rng = random.Random(25)
    bold = words_of(rng, 5)
    plain = words_of(rng, 9)
    page = Page()
    page.font("Helvetica", 14)
    x = 72
    for word in bold:
        for shift in (0, 0.2, 0.4):
            page.show(x + shift, 700, word)
        x += string_width(word + " ", "Helvetica", 14)
    page.show(72, 670, " ".join(plain))
    ghostscript_pages(out, [page])
    write_expected(out, {"words": [{"page": 1, "text": w, "bold": True} for w in bold] +
                                  [{"page": 1, "text": w, "bold": False} for w in plain]})


def grid_page(rng):
    page = Page()
    page.font("Helvetica-Bold", 14)
    page.show(54, 730, heading(rng))
    page.font("Helvetica", 9)
    for r in range(24):
        for c in range(5):
            page.show(54 + c * 100, 700 - r * 16, "%s %d" % (rng.choice(VOCABULARY), rng.randint(1, 999)))
    page.column(paragraph(rng), "Times-Italic", 9, 54, 300, 500, 11, 200)
    return page


def gs_mixed(out):
    rng = random.Random(26)
    pages = []
    for n in range(250):
        kind = n % 5
        if kind == 3:
            pages.append(grid_page(rng))
        elif kind == 4:
            page = letter_pages(rng, 1)[0]
            page.rule(72, 80, 200, 80)
            page.column(sentence(rng), "Times-Roman", 7, 72, 70, 468, 8)
            pages.append(page)
        else:
            pages.append(columns_page(rng, kind + 1, headline=kind != 2))
    ghostscript_pages(out, pages)


# ---- LibreOffice ---------------------------------------------------------------------------------

FODT_STYLES = """
 <office:font-face-decls>
  <style:font-face style:name="DejaVu Serif" svg:font-family="'DejaVu Serif'"/>
  <style:font-face style:name="DejaVu Sans" svg:font-family="'DejaVu Sans'"/>
  <style:font-face style:name="Noto Sans Hebrew" svg:font-family="'Noto Sans Hebrew'"/>
  <style:font-face style:name="Noto Sans Arabic" svg:font-family="'Noto Sans Arabic'"/>
 </office:font-face-decls>
 <office:styles>
  <style:default-style style:family="paragraph">
   <style:paragraph-properties fo:margin-bottom="0.12in"/>
   <style:text-properties style:font-name="DejaVu Serif" fo:font-size="11pt" fo:language="en" fo:country="GB"
      style:font-name-complex="Noto Sans Hebrew" style:font-size-complex="11pt"/>
  </style:default-style>
  <style:style style:name="Standard" style:family="paragraph"/>
  <style:style style:name="Heading" style:family="paragraph">
   <style:paragraph-properties fo:margin-top="0.2in" fo:margin-bottom="0.1in" fo:keep-with-next="always"/>
   <style:text-properties style:font-name="DejaVu Sans" fo:font-size="15pt" fo:font-weight="bold"/>
  </style:style>
  <style:style style:name="Caption" style:family="paragraph">
   <style:text-properties fo:font-size="9pt" fo:font-style="italic"/>
  </style:style>
  <style:style style:name="Footnote" style:family="paragraph">
   <style:text-properties fo:font-size="8pt"/>
  </style:style>
  <style:style style:name="Cell" style:family="paragraph">
   <style:paragraph-properties fo:margin-bottom="0in"/>
   <style:text-properties style:font-name="DejaVu Sans" fo:font-size="9pt"/>
  </style:style>
  <style:style style:name="Hebrew" style:family="paragraph">
   <style:paragraph-properties fo:text-align="end" style:writing-mode="rl-tb"/>
   <style:text-properties style:font-name-complex="Noto Sans Hebrew" fo:font-size="12pt" style:font-size-complex="12pt"
      style:language-complex="he" style:country-complex="IL"/>
  </style:style>
  <style:style style:name="Arabic" style:family="paragraph">
   <style:paragraph-properties fo:text-align="end" style:writing-mode="rl-tb"/>
   <style:text-properties style:font-name-complex="Noto Sans Arabic" fo:font-size="12pt" style:font-size-complex="12pt"
      style:language-complex="ar" style:country-complex="EG"/>
  </style:style>
 </office:styles>
 <office:automatic-styles>
  <style:style style:name="Break" style:family="paragraph" style:parent-style-name="Heading">
   <style:paragraph-properties fo:break-before="page"/>
  </style:style>
  <style:style style:name="Table" style:family="table">
   <style:table-properties style:width="6.5in" table:align="left"/>
  </style:style>
  <style:style style:name="FirstColumn" style:family="table-column">
   <style:table-column-properties style:column-width="1.5in"/>
  </style:style>
  <style:style style:name="Column" style:family="table-column">
   <style:table-column-properties style:column-width="1in"/>
  </style:style>
  <style:style style:name="RuledCell" style:family="table-cell">
   <style:table-cell-properties fo:padding="0.04in" fo:border="0.5pt solid #000000"/>
  </style:style>
  <style:style style:name="PlainCell" style:family="table-cell">
   <style:table-cell-properties fo:padding="0.04in" fo:border="none"/>
  </style:style>
  <style:style style:name="TwoColumns" style:family="section">
   <style:section-properties>
    <style:columns fo:column-count="2" fo:column-gap="0.3in"/>
   </style:section-properties>
  </style:style>
  <style:page-layout style:name="Letter">
   <style:page-layout-properties fo:page-width="8.5in" fo:page-height="11in" fo:margin-top="0.8in"
      fo:margin-bottom="0.8in" fo:margin-left="1in" fo:margin-right="1in"/>
  </style:page-layout>
 </office:automatic-styles>
 <office:master-styles>
  <style:master-page style:name="Standard" style:page-layout-name="Letter"/>
 </office:master-styles>
"""


def fodt(body):
    return ('<?xml version="1.0" encoding="UTF-8"?>\n'
            '<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" '
            'xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" '
            'xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" '
            'xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" '
            'xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0" '
            'xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0" '
            'xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0" '
            'office:version="1.3" office:mimetype="application/vnd.oasis.opendocument.text">\n' +
            FODT_STYLES + "<office:body><office:text>\n" + body + "\n</office:text></office:body></office:document>\n")


def p(text, style="Standard"):
    return '<text:p text:style-name="%s">%s</text:p>' % (style, text)


def note(n, text):
    return ('<text:note text:id="ftn%d" text:note-class="footnote"><text:note-citation>%d</text:note-citation>'
            '<text:note-body>%s</text:note-body></text:note>' % (n, n, p(escape(text), "Footnote")))


def lo_report():
    rng = random.Random(40)
    body = []
    notes = 0
    for section in range(12):
        body.append(p(escape(heading(rng)), "Break" if section else "Heading"))
        for k in range(4):
            text = escape(paragraph(rng, rng.randint(5, 8)))
            if k == 1:
                notes += 1
                text = text[:-1] + note(notes, sentence(rng)) + "."
            body.append(p(text))
        items = "".join("<text:list-item>%s</text:list-item>" % p(escape(sentence(rng))) for _ in range(3))
        body.append("<text:list>%s</text:list>" % items)
        body.append(p('<draw:rect draw:name="Figure%d" text:anchor-type="as-char" svg:width="3in" svg:height="1in"/>'
                      % section))
        body.append(p("Figure %d: %s" % (section + 1, escape(sentence(rng))), "Caption"))
        body.append(p(escape(paragraph(rng))))
    return fodt("\n".join(body)), None


def table_xml(name, cells, cell_style):
    columns = len(cells[0])
    rows = "".join("<table:table-row>%s</table:table-row>" %
                   "".join('<table:table-cell table:style-name="%s" office:value-type="string">%s</table:table-cell>'
                           % (cell_style, p(escape(text), "Cell")) for text in row) for row in cells)
    # Columns wide enough for their texts, so that no cell's word breaks.
    return ('<table:table table:name="%s" table:style-name="Table"><table:table-column table:style-name="FirstColumn"/>'
            '<table:table-column table:style-name="Column" table:number-columns-repeated="%d"/>%s</table:table>'
            % (name, columns - 1, rows))


def lo_tables():
    rng = random.Random(41)
    ruled = [["Region", "Harvest", "Price per crate"]] + [
        [heading(rng), "%d tonnes" % rng.randint(10, 900), "%d.%02d" % (rng.randint(1, 99), rng.randint(0, 99))]
        for _ in range(3)]
    plain = [["Station", "Line", "Opened", "Platforms", "Passengers", "Staff"]] + [
        [rng.choice(VOCABULARY).capitalize() + " " + rng.choice(VOCABULARY), rng.choice(["North", "Coast", "Valley"]),
         str(rng.randint(1840, 1990)), str(rng.randint(1, 12)), "%d,%03d" % (rng.randint(1, 99), rng.randint(0, 999)),
         str(rng.randint(3, 80))] for _ in range(9)]
    body = [p("Harvest and prices", "Heading"),
            p(escape(paragraph(rng)) + note(1, sentence(rng))),
            table_xml("Harvest", ruled, "RuledCell"),
            p("Table 1: " + escape(sentence(rng)), "Caption"),
            p(escape(paragraph(rng))),
            p("Stations of the region", "Break"),
            p(escape(paragraph(rng))),
            table_xml("Stations", plain, "PlainCell"),
            p("Table 2: " + escape(sentence(rng)), "Caption"),
            p(escape(paragraph(rng)))]
    expected = {"tables": [{"page": 1, "rows": 4, "cols": 3, "ruled": True, "cells": ruled},
                           {"page": 2, "rows": 10, "cols": 6, "ruled": False, "cells": plain}]}
    return fodt("\n".join(body)), ("json", expected)


def lo_twocol():
    rng = random.Random(42)
    source = [heading(rng)]
    body = [p(escape(source[0]), "Heading")]
    inner = []
    for _ in range(14):
        text = paragraph(rng, rng.randint(4, 7))
        source.append(text)
        inner.append(p(escape(text)))
    body.append('<text:section text:style-name="TwoColumns" text:name="Columns">%s</text:section>' % "\n".join(inner))
    return fodt("\n".join(body)), ("txt", source)


# Right-to-left paragraphs with Latin words inside, in the order they were typed. The Arabic avoids
# lam before alef or alef maksura: the font sets those pairs as one glyph, which LibreOffice maps
# back to the two letters in the order shown, not the order typed.
RTL = [
    ("Hebrew", "זהו מסמך לבדיקה של PDF עם מילים באנגלית בתוך טקסט עברי רגיל"),
    ("Hebrew", "הספרייה החדשה נפתחה ביום ראשון והמנהל Daniel Cohen הזמין את כל תושבי העיר"),
    ("Hebrew", "בחודש הבא נבדוק את גרסה 2024 של התוכנה ונשלח דוח מפורט לצוות Quality"),
    ("Arabic", "هذه وثيقة اختبار لملف PDF فيها كلمات إنجليزية داخل نص عربي عادي"),
    ("Arabic", "افتتحت المكتبة الجديدة يوم الجمعة ودعا المدير Samir Haddad جميع سكان المدينة"),
    ("Arabic", "في الشهر القادم سنراجع إصدار 2024 من البرنامج ونرسل تقريرا مفيدا لفريق Quality"),
]


def lo_rtl():
    body = [p("Right to left text", "Heading")]
    for style, text in RTL:
        body.append(p(escape(text), style))
    return fodt("\n".join(body)), ("txt", ["Right to left text"] + [text for _, text in RTL])


LIBREOFFICE = {"lo-report": lo_report, "lo-tables": lo_tables, "lo-twocol": lo_twocol, "lo-rtl": lo_rtl}


def libreoffice_many(outs):
    """LibreOffice's PDF export of several documents in one start: outs maps producer to file."""
    program = shutil.which("soffice") or shutil.which("libreoffice")
    if not program:
        raise Missing("LibreOffice (libreoffice-writer-nogui) is not installed")
    with tempfile.TemporaryDirectory() as work:
        sources = []
        sides = {}
        for name in outs:
            text, side = LIBREOFFICE[name]()
            source = os.path.join(work, name + ".fodt")
            with open(source, "w", encoding="utf-8") as f:
                f.write(text)
            sources.append(source)
            sides[name] = side
        # A profile of its own, so that a LibreOffice the user has open does not take the job.
        run([program, "--headless", "-env:UserInstallation=file://" + work + "/profile", "--convert-to", "pdf",
             "--outdir", work] + sources, timeout=240)
        for name, out in outs.items():
            made = os.path.join(work, name + ".pdf")
            if not os.path.exists(made):
                raise subprocess.SubprocessError("LibreOffice did not write " + name + ".pdf")
            shutil.copyfile(made, out)
            side = sides[name]
            if side and side[0] == "txt":
                write_source(out, side[1])
            elif side:
                write_expected(out, side[1])


# ---- The corpus ----------------------------------------------------------------------------------

PRODUCERS = {
    "latex-onecol": latex_onecol,
    "latex-twocol": latex_twocol,
    "latex-onecol-long": latex_onecol_long,
    **{"latex-known-%d" % n: latex_known(n) for n in KNOWN},
    "latex-tabular": latex_tabular,
    "latex-bench": latex_bench,
    "gs-letter": gs_letter,
    "gs-threecol": gs_threecol,
    "gs-sidebar": gs_sidebar,
    "gs-rowbyrow": gs_rowbyrow,
    "gs-fakebold": gs_fakebold,
    "gs-mixed": gs_mixed,
    "gs-rotated": gs_rotated,
    **{name: (lambda name: lambda out: libreoffice_many({name: out}))(name) for name in LIBREOFFICE},
}

# What each file is for: "single" marks pages of one column (all of them, or every fifth page from
# the fifth for gs-mixed), "paragraphs" files whose text lies in paragraphs that mutool's blocks can
# be counted against, and the rest name the one check the file is made for. pdflatex's paragraphs
# are indented without space between them, and mutool makes one block of a whole column of them
# (latex-known-1: 3 blocks for 16 paragraphs), so its files are not counted against the blocks.
TAGS = {
    "latex-onecol": ["single"],
    "latex-twocol": [],
    "latex-onecol-long": ["single"],
    **{"latex-known-%d" % n: ["known-order"] for n in KNOWN},
    "latex-tabular": [],
    "latex-bench": ["bench"],
    "gs-letter": ["single", "paragraphs"],
    "gs-threecol": ["paragraphs"],
    "gs-sidebar": ["paragraphs"],
    "gs-rowbyrow": ["rowbyrow"],
    "gs-fakebold": ["fakebold"],
    "gs-mixed": [],
    "gs-rotated": ["single"],
    "lo-report": ["single", "paragraphs"],
    "lo-tables": ["tables"],
    "lo-twocol": ["paragraphs"],
    "lo-rtl": ["rtl"],
}


def page_count(path):
    out = subprocess.run(["qpdf", "--show-npages", path], capture_output=True, text=True, timeout=60)
    return int(out.stdout.strip()) if out.returncode in (0, 3) and out.stdout.strip().isdigit() else 0


def corpus(folder):
    """Makes every file into folder, two producers at a time (LibreOffice once for all its
    documents), and writes folder/corpus.json. The exit status as produce's."""
    os.makedirs(folder, exist_ok=True)
    jobs = {name: (lambda make, name: lambda: make(os.path.join(folder, name + ".pdf")))(make, name)
            for name, make in PRODUCERS.items() if name not in LIBREOFFICE}
    jobs["libreoffice"] = lambda: libreoffice_many({n: os.path.join(folder, n + ".pdf") for n in LIBREOFFICE})

    def attempt(name):
        try:
            jobs[name]()
            return name, None, None
        except (Missing, ImportError) as e:
            return name, str(e), None
        except (subprocess.SubprocessError, OSError) as e:
            return name, None, str(e)

    # The longest jobs first, so that two workers end together.
    order = ["latex-bench", "libreoffice", "gs-mixed"] + [n for n in jobs if n not in ("latex-bench", "libreoffice", "gs-mixed")]
    with ThreadPoolExecutor(max_workers=2) as pool:
        results = list(pool.map(attempt, order))
    missing, failed = {}, {}
    for name, why_missing, why_failed in results:
        names = list(LIBREOFFICE) if name == "libreoffice" else [name]
        for n in names:
            if why_missing:
                missing[n] = why_missing
            if why_failed:
                failed[n] = why_failed
    files = []
    for name in PRODUCERS:
        if name in missing or name in failed:
            continue
        path = os.path.join(folder, name + ".pdf")
        pages = page_count(path)
        if pages <= 0:
            failed[name] = "qpdf cannot count the pages of " + path
            continue
        stem = os.path.join(folder, name)
        single = list(range(1, pages + 1)) if "single" in TAGS[name] else []
        if name == "gs-mixed":
            single = list(range(5, pages + 1, 5))
        files.append({"name": name, "file": path, "pages": pages, "tags": TAGS[name],
                      "source": stem + ".txt" if os.path.exists(stem + ".txt") else None,
                      "expected": stem + ".json" if os.path.exists(stem + ".json") else None,
                      "singleColumnPages": single})
    with open(os.path.join(folder, "corpus.json"), "w") as f:
        json.dump({"files": files, "missing": missing, "failed": failed}, f, indent=1)
    # The same for readers without JSON, a line each: "file NAME PAGES TAGS SINGLE-COLUMN-PAGES" (lists
    # comma-separated) or "missing|failed NAME WHY", the fields apart by tabs.
    with open(os.path.join(folder, "corpus.tsv"), "w") as f:
        for entry in files:
            f.write("file\t%s\t%d\t%s\t%s\n" % (entry["name"], entry["pages"], ",".join(entry["tags"]),
                                               ",".join(map(str, entry["singleColumnPages"]))))
        for kind, names in (("missing", missing), ("failed", failed)):
            for name, why in names.items():
                f.write("%s\t%s\t%s\n" % (kind, name, " ".join(why.split())))
    for name, why in list(missing.items()) + list(failed.items()):
        sys.stderr.write("%s: %s\n" % (name, why))
    return 1 if failed else 77 if missing else 0


def main():
    if len(sys.argv) == 2 and sys.argv[1] == "--list":
        print("\n".join(PRODUCERS))
        return 0
    if len(sys.argv) == 3 and sys.argv[1] == "--corpus":
        return corpus(os.path.abspath(sys.argv[2]))
    if len(sys.argv) != 3 or sys.argv[1] not in PRODUCERS:
        sys.stderr.write(__doc__)
        return 2
    return produce(sys.argv[1], lambda: PRODUCERS[sys.argv[1]](os.path.abspath(sys.argv[2])))


if __name__ == "__main__":
    sys.exit(main())
