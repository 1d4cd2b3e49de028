#!/usr/bin/python3
"""Makes the document that beginning an edit on every page is judged on, at test time.

usage: beginedit_producers.py DIR    DIR/report.pdf: LibreOffice Writer's export of 30 pages, each
                                     a level-1 heading (an outline entry) over two columns of
                                     paragraphs with links to web addresses and to other pages
Exit status 0 when the file was written, 77 when LibreOffice is not installed, 1 when it failed.
"""
import os
import random
import subprocess
import sys
from xml.sax.saxutils import escape, quoteattr

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import analysis_producers as ap  # noqa: E402
from text_producers import Missing, libreoffice_export  # noqa: E402

PAGES = 30
# Bookmarks from the headings: the outline that the saved file must keep.
EXPORT = 'pdf:writer_pdf_Export:{"ExportBookmarks":{"type":"boolean","value":"true"}}'


def fodt(body):
    # analysis_producers' document with the xlink name space that links need.
    text = ap.fodt(body)
    return text.replace('xmlns:office=', 'xmlns:xlink="http://www.w3.org/1999/xlink" xmlns:office=', 1)


def link_paragraph(rng, page):
    words = escape(ap.paragraph(rng, 2))
    web = '<text:a xlink:type="simple" xlink:href=%s>%s</text:a>' % (
        quoteattr("https://example.org/page/%d" % page), escape(" ".join(ap.words_of(rng, 3))))
    # A link to a page further on: its bookmark stands in that page's heading.
    target = (page + 7) % PAGES
    inner = '<text:a xlink:type="simple" xlink:href="#page%d">see part %d</text:a>' % (target, target + 1)
    return ap.p("%s %s, and %s." % (words, web, inner))


def source():
    rng = random.Random(124)
    body = []
    for page in range(PAGES):
        title = escape(ap.heading(rng))
        style = "Break" if page else "Heading"
        body.append('<text:h text:style-name="%s" text:outline-level="1"><text:bookmark text:name="page%d"/>%s</text:h>'
                    % (style, page, title))
        inner = [ap.p(escape(ap.paragraph(rng, rng.randint(2, 3)))) for _ in range(3)]
        inner.insert(1, link_paragraph(rng, page))
        body.append('<text:section text:style-name="TwoColumns" text:name="Columns%d">%s</text:section>' %
                    (page, "\n".join(inner)))
    return fodt("\n".join(body))


def main(argv):
    if len(argv) != 2:
        sys.stderr.write(__doc__)
        return 2
    try:
        out = os.path.join(argv[1], "report.pdf")
        libreoffice_export("report.fodt", source(), out, export=EXPORT, timeout=300)
        if ap.page_count(out) != PAGES:
            print("LibreOffice wrote %d pages, not %d" % (ap.page_count(out), PAGES))
            return 1
    except Missing as e:
        print(e)
        return 77
    except (subprocess.SubprocessError, OSError) as e:
        print("failed: %s" % e)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
