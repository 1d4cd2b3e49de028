#!/usr/bin/python3
"""Makes the files that opening pages for editing is judged on, at test time.

usage: edit_open_producers.py --corpus DIR    30 multi-column files into DIR (10 pdflatex, 10
                                              ghostscript, 10 LibreOffice), listed in DIR/corpus.tsv
                                              as "file NAME PAGES" lines
       edit_open_producers.py --toc OUT       a pdflatex table of contents with dot leaders
       edit_open_producers.py --cid-blank OUT a framed line of Liberation Serif on Identity-H, each
                                              glyph shown by itself, the blank after "qui" drawn
                                              after the "i" but placed back inside the "u"
Exit status 0 when every file was written, 77 when a producer is not installed, 1 when one failed.
"""
import os
import random
import shutil
import subprocess
import sys
import tempfile
from xml.sax.saxutils import escape

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import analysis_producers as ap  # noqa: E402
from text_producers import Missing, hex_string, identity_subset, stream, write_pdf  # noqa: E402

SERIF = "/usr/share/fonts/truetype/liberation2/LiberationSerif-Regular.ttf"


def latex_file(out, seed):
    rng = random.Random(seed)
    ap.latex(out, "", ap.latex_article(rng, rng.randint(2, 4)), "twocolumn")


def gs_file(out, seed):
    rng = random.Random(seed)
    columns = 2 + seed % 2
    ap.ghostscript_pages(out, [ap.columns_page(rng, columns), ap.columns_page(rng, columns, headline=False)])


def lo_source(seed):
    rng = random.Random(seed)
    body = [ap.p(escape(ap.heading(rng)), "Heading")]
    inner = [ap.p(escape(ap.paragraph(rng, rng.randint(3, 6)))) for _ in range(8 + seed % 5)]
    body.append('<text:section text:style-name="TwoColumns" text:name="Columns">%s</text:section>' %
                "\n".join(inner))
    return ap.fodt("\n".join(body))


def lo_files(outs):
    """outs maps seed to file; one LibreOffice start converts them all."""
    program = shutil.which("soffice") or shutil.which("libreoffice")
    if not program:
        raise Missing("LibreOffice (libreoffice-writer-nogui) is not installed")
    with tempfile.TemporaryDirectory() as work:
        sources = []
        for seed in outs:
            source = os.path.join(work, "lo%d.fodt" % seed)
            with open(source, "w", encoding="utf-8") as f:
                f.write(lo_source(seed))
            sources.append(source)
        ap.run([program, "--headless", "-env:UserInstallation=file://" + work + "/profile", "--convert-to", "pdf",
                "--outdir", work] + sources, timeout=600)
        for seed, out in outs.items():
            shutil.copyfile(os.path.join(work, "lo%d.pdf" % seed), out)


def toc(out):
    """A table of contents whose subsection entries have dot leaders and right-aligned numbers."""
    rng = random.Random(7)
    parts = ["\\tableofcontents\n\\newpage"]
    for _ in range(4):
        parts.append("\\section{%s}\n%s" % (ap.heading(rng), ap.paragraph(rng)))
        for _ in range(3):
            parts.append("\\subsection{%s}\n%s\n\\newpage" % (ap.heading(rng), ap.paragraph(rng)))
    with tempfile.TemporaryDirectory() as work:
        tex = os.path.join(work, "t.tex")
        with open(tex, "w") as f:
            f.write("\\documentclass{article}\n\\begin{document}\n%s\n\\end{document}\n" % "\n\n".join(parts))
        for _ in range(2):  # the second run fills the contents in
            ap.run(["pdflatex", "-interaction=batchmode", "-no-shell-escape", "t.tex"], cwd=work, timeout=300)
        shutil.copyfile(os.path.join(work, "t.pdf"), out)


def corpus(folder):
    made = []
    for seed in range(10):
        out = os.path.join(folder, "latex-%d.pdf" % seed)
        latex_file(out, 100 + seed)
        made.append(out)
    for seed in range(10):
        out = os.path.join(folder, "gs-%d.pdf" % seed)
        gs_file(out, 200 + seed)
        made.append(out)
    outs = {300 + seed: os.path.join(folder, "lo-%d.pdf" % seed) for seed in range(10)}
    lo_files(outs)
    made += outs.values()
    with open(os.path.join(folder, "corpus.tsv"), "w") as f:
        for out in made:
            f.write("file\t%s\t%d\n" % (os.path.basename(out)[:-4], ap.page_count(out)))


def cid_blank(out):
    """A line as a word processor's PDF export draws it: each glyph of a Type 0 font by a BT block
    of its own, and the blank after a word drawn after the word's last letter but placed back,
    inside the letter before it. A frame around the line, its top edge under a white label box,
    makes page analysis take the line's words by their places."""
    line = "Les dossiers correspondant à des actes prescrits antérieurement à la date de l’option " \
           "doivent être adressés à l’organisme qui versait"
    program, gid_of, widths, to_unicode = identity_subset(SERIF, line)
    size, spacing, scale = 9.96, 0.11, 0.9994
    places, x = [], 23.48
    for c in line:
        places.append([c, x])
        x += widths[gid_of[c]] * size / 1000 * scale + spacing
    word = line.index("qui ")
    places[word + 3][1] = places[word + 1][1] + 0.47 * widths[gid_of["u"]] * size / 1000
    content = (b"q 0.5 w 17.2 169.7 m 17.2 56.6 l 578 56.6 l 578 169.7 l h S Q q 1 g 256.8 165.8 85 14.2 re f Q\n"
               b"BT /F1 9.96 Tf 0.11 Tc ET\n")
    for c, x in places:
        content += b"BT %g 0 0 1 %.4f 122.59 Tm [%s] TJ ET\n" % (scale, x, hex_string(gid_of[c].to_bytes(2, "big")))
    w = b"[" + b" ".join(b"%d [%d]" % (gid, widths[gid]) for gid in sorted(widths)) + b"]"
    shared = [
        b"<< /Type /Font /Subtype /Type0 /BaseFont /ABCDEF+LiberationSerif /Encoding /Identity-H "
        b"/DescendantFonts [6 0 R] /ToUnicode 8 0 R >>",
        b"<< /Type /Font /Subtype /CIDFontType2 /BaseFont /ABCDEF+LiberationSerif /CIDSystemInfo << /Registry (Adobe) "
        b"/Ordering (Identity) /Supplement 0 >> /FontDescriptor 7 0 R /DW 1000 /W " + w + b" /CIDToGIDMap /Identity >>",
        b"<< /Type /FontDescriptor /FontName /ABCDEF+LiberationSerif /Flags 6 /FontBBox [-568 -307 2000 1007] "
        b"/ItalicAngle 0 /Ascent 891 /Descent -216 /CapHeight 662 /StemV 80 /FontFile2 9 0 R >>",
        stream(b"", to_unicode),
        stream(b"/Length1 %d" % len(program), program),
    ]
    write_pdf(out, [(content, "<< /Font << /F1 5 0 R >> >>")], shared)


def main(argv):
    if len(argv) != 3 or argv[1] not in ("--corpus", "--toc", "--cid-blank"):
        sys.stderr.write(__doc__)
        return 2
    try:
        if argv[1] == "--corpus":
            corpus(argv[2])
        elif argv[1] == "--cid-blank":
            cid_blank(argv[2])
        else:
            toc(argv[2])
    except (Missing, ImportError) as e:
        print(e)
        return 77
    except (subprocess.SubprocessError, OSError) as e:
        print("failed: %s" % e)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
