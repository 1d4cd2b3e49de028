#!/usr/bin/python3
"""Judges PDF/A files by the rules one checks, each with an independent tool, and makes the files
to convert at test time. The output intent is sRGB: device CMYK is a broken rule.

  pdfa_rules.py check SOURCE PDFA PART    rules of one converted file; prints the broken ones
  pdfa_rules.py jpx OUT JP2 [MASKINDATA]   a page drawing the JPEG 2000 file over a red square
  pdfa_rules.py page OUT CONTENT RESOURCES [PAGEKEYS [OBJECT...]]
                                          a 300 x 200 page of the content, Helvetica as /F1,
                                          objects from 6 on ("DICT|DATA": a stream)
  pdfa_rules.py corpus TVTOOL DIR [N] [--no-render] [--min-passed M]
                                          makes files (reportlab, pdflatex, LibreOffice, cairo),
                                          converts each to 1b and 2b and checks every conversion:
                                          it passes every rule, or it fails naming a rule (and at
                                          least M pass)

Exit status 0 when every file keeps its rules (or fails with the rule named), 1 otherwise.
"""
import json
import math
import os
import re
import subprocess
import sys
import tempfile


def run(args, timeout=120, **kw):
    return subprocess.run(args, capture_output=True, timeout=timeout, **kw)


def qpdf_json(path):
    r = run(["qpdf", "--json", "--json-stream-data=none", path])
    if r.returncode not in (0, 3):
        raise RuntimeError("qpdf --json: " + r.stderr.decode(errors="replace"))
    return json.loads(r.stdout)


def objects(doc):
    # qpdf 11: {"qpdf": [header, {"obj:N 0 R": {"value"| "stream": {"dict"}}}]}
    for key, entry in doc["qpdf"][1].items():
        if not key.startswith("obj:"):
            continue
        if "stream" in entry:
            yield key, entry["stream"].get("dict", {}), True
        else:
            yield key, entry.get("value"), False


def walk_values(value):
    yield value
    if isinstance(value, dict):
        for v in value.values():
            yield from walk_values(v)
    elif isinstance(value, list):
        for v in value:
            yield from walk_values(v)


def number(v):
    try:
        return float(v)
    except (TypeError, ValueError):
        return None


def json_rules(path, part):
    """Encryption, JavaScript, embedded files, transparency and alpha below 1 (part 1)."""
    broken = []
    doc = qpdf_json(path)
    trailer = doc["qpdf"][1].get("trailer", {}).get("value", {})
    if "/Encrypt" in trailer:
        broken.append("encrypted")
    for key, d, is_stream in objects(doc):
        if not isinstance(d, dict):
            continue
        for v in walk_values(d):
            if not isinstance(v, dict):
                continue
            if v.get("/S") == "/JavaScript" or "/JS" in v:
                broken.append("JavaScript in " + key)
            if "/JavaScript" in v and isinstance(v.get("/JavaScript"), (dict, str)) and "/Dests" not in v:
                broken.append("JavaScript name tree in " + key)
            if part == 1:
                if "/EmbeddedFiles" in v or v.get("/Type") == "/EmbeddedFile" or v.get("/Type") == "/Filespec" and "/EF" in v:
                    broken.append("embedded file in " + key)
                for alpha in ("/CA", "/ca"):
                    if alpha in v and number(v[alpha]) is not None and number(v[alpha]) < 1:
                        broken.append("%s %s in %s" % (alpha, v[alpha], key))
                if "/SMask" in v and v["/SMask"] != "/None":
                    broken.append("soft mask in " + key)
                g = v.get("/Group")
                if isinstance(g, dict) and g.get("/S") == "/Transparency":
                    broken.append("transparency group in " + key)
                if "/BM" in v and v["/BM"] not in ("/Normal", "/Compatible"):
                    broken.append("blend mode in " + key)
    return broken


def xmp_rules(path, part, conformance):
    broken = []
    meta = run(["pdfinfo", "-meta", path]).stdout
    if not meta.strip():
        return ["no XMP metadata"]
    x = run(["xmllint", "--noout", "-"], input=meta)
    if x.returncode != 0:
        broken.append("XMP is not well-formed: " + x.stderr.decode(errors="replace")[:200])
    e = run(["exiftool", "-j", "-XMP:all", path])
    try:
        facts = json.loads(e.stdout)[0]
    except (ValueError, IndexError):
        return broken + ["exiftool cannot read the XMP"]
    if str(facts.get("Part")) != str(part) or str(facts.get("Conformance")) != conformance:
        broken.append("XMP declares part %s conformance %s" % (facts.get("Part"), facts.get("Conformance")))
    return broken


def icc_rule(path, work):
    doc = qpdf_json(path)
    ref = None
    for key, d, is_stream in objects(doc):
        if isinstance(d, dict) and d.get("/Type") == "/Catalog":
            intents = d.get("/OutputIntents")
            if isinstance(intents, str):
                intents = doc["qpdf"][1].get("obj:" + intents, {}).get("value")
            for intent in intents or []:
                if isinstance(intent, str):
                    intent = doc["qpdf"][1].get("obj:" + intent, {}).get("value", {})
                ref = intent.get("/DestOutputProfile")
    if not ref:
        return ["no output intent profile"]
    number_ = ref.split()[0]
    icc = os.path.join(work, "intent.icc")
    with open(icc, "wb") as f:
        f.write(run(["qpdf", "--show-object=" + number_, "--filtered-stream-data", path]).stdout)
    t = run(["transicc", "-i", icc, "-o", "*sRGB", "-n"], input=b"0.5 0.5 0.5\n", timeout=30)
    if t.returncode != 0:
        return ["transicc cannot load the output intent profile: " + t.stderr.decode(errors="replace")[:200]]
    return []


def font_rule(path):
    lines = run(["pdffonts", path]).stdout.decode(errors="replace").splitlines()[2:]
    broken = []
    for line in lines:
        cols = line.split()
        # name type... emb sub uni objnum gen: emb is the fifth from the end
        if len(cols) >= 6 and cols[-5] != "yes":
            broken.append("font not embedded: " + cols[0])
    return broken


def image_rule(path, part):
    if part != 1:
        return []
    lines = run(["pdfimages", "-list", path]).stdout.decode(errors="replace").splitlines()[2:]
    return ["%s image in a part 1 file" % c for line in lines for c in line.split()[8:9] if c in ("jpx", "jbig2")]


CMYK_OPERATOR = re.compile(rb"^(?:[-+]?[0-9.]+[ \t]+){4}[kK][ \t]*$", re.M)


def cmyk_rule(path):
    """Device CMYK under the sRGB output intent: the DeviceCMYK space, or the k and K operators of
    a content stream (every stream uncompressed by qpdf), unless a DefaultCMYK space says what its
    components mean."""
    r = run(["qpdf", "--qdf", "--object-streams=disable", path, "-"])
    data = r.stdout
    if b"/DefaultCMYK" in data:
        return []
    broken = []
    if re.search(rb"/DeviceCMYK(?![A-Za-z0-9])", data):
        broken.append("DeviceCMYK colour space")
    if CMYK_OPERATOR.search(data):
        broken.append("CMYK colour operator in a content stream")
    if re.search(rb"/CS\s*/CMYK(?![A-Za-z0-9])", data):
        broken.append("inline image in CMYK")
    return broken


def psnr(a, b):
    # Both PGM/PPM of the same size (pdftoppm), compared with ImageMagick.
    r = run(["compare", "-metric", "PSNR", a, b, "null:"])
    text = r.stderr.decode(errors="replace").strip().split()[0] if r.stderr else ""
    if text in ("inf", "1.#INF"):
        return math.inf
    try:
        return float(text)
    except ValueError:
        return 0.0


def render_rule(source, path, work, dpi=40):
    broken = []
    a = os.path.join(work, "src")
    b = os.path.join(work, "out")
    for stem in (a, b):
        for f in os.listdir(work):
            if f.startswith(os.path.basename(stem) + "-"):
                os.unlink(os.path.join(work, f))
    run(["pdftoppm", "-r", str(dpi), source, a])
    run(["pdftoppm", "-r", str(dpi), path, b])
    pages = sorted(f for f in os.listdir(work) if f.startswith("src-"))
    if not pages:
        return ["the source cannot be rendered"]
    for f in pages:
        other = os.path.join(work, "out-" + f[4:])
        if not os.path.exists(other):
            broken.append("page %s missing" % f)
            continue
        value = psnr(os.path.join(work, f), other)
        if value < 30:
            # Readers differ on some sources (poppler draws the opacity channel of a JPEG 2000
            # image's data as colour): the source as mutool draws it is the second reference.
            page = f[4:].split(".")[0].lstrip("0") or "0"
            ref = os.path.join(work, "mu-%s.ppm" % page)
            run(["mutool", "draw", "-q", "-r", str(dpi), "-o", ref, source, page])
            if os.path.exists(ref):
                value = max(value, psnr(ref, other))
        if value < 30:
            broken.append("page %s renders at PSNR %.1f dB" % (f[4:].split(".")[0], value))
    return broken


def check(source, path, part, conformance, render=True):
    with tempfile.TemporaryDirectory() as work:
        return (xmp_rules(path, part, conformance) + icc_rule(path, work) + font_rule(path) + image_rule(path, part) +
                cmyk_rule(path) + json_rules(path, part) + (render_rule(source, path, work) if render else []))


# ---- Producers ------------------------------------------------------------------------------

def reportlab_files(out, n):
    from reportlab.lib.utils import ImageReader
    from reportlab.pdfgen import canvas
    from PIL import Image
    made = []
    imgs = {}
    for mode in ("RGB", "CMYK", "L", "RGBA"):
        im = Image.new(mode, (64, 48))
        for y in range(48):
            for x in range(64):
                if mode == "RGB":
                    im.putpixel((x, y), (x * 4, y * 5, 128))
                elif mode == "CMYK":
                    im.putpixel((x, y), (x * 4, y * 5, 60, 10))
                elif mode == "L":
                    im.putpixel((x, y), (x * 4 + y) % 256)
                else:
                    im.putpixel((x, y), (200, x * 4, y * 5, 255 if x < 32 else 90))
        p = os.path.join(out, "img-%s.%s" % (mode, "png" if mode in ("RGBA", "L") else "jpg"))
        im.save(p)
        imgs[mode] = p
    for i in range(n):
        p = os.path.join(out, "rl-%02d.pdf" % i)
        c = canvas.Canvas(p, pagesize=(400 + 10 * i, 500))
        c.setTitle(["Plain", "A < B & C", "Quote \"'\" test", "Ünïcödé €"][i % 4])
        c.setAuthor("Author %d & co" % i)
        fonts = ["Helvetica", "Times-Roman", "Courier-Bold", "Helvetica-Oblique"]
        for page in range(1 + i % 3):
            c.setFont(fonts[(i + page) % 4], 12 + i % 5)
            c.drawString(40, 450, "Report %d page %d: the quick brown fox" % (i, page + 1))
            c.setFillColorRGB((i * 37 % 255) / 255, 0.4, 0.6)
            c.rect(40, 300, 150, 80, fill=1)
            if i % 4 == 1:
                c.setFillColorCMYK(0.1, 0.6, 0.2, 0.1)
                c.circle(300, 340, 40, fill=1)
            if i % 3 == 0:
                c.drawImage(ImageReader(imgs[["RGB", "CMYK", "L"][i % 3 if i % 3 else (i // 3) % 3]]), 200, 150, 128, 96)
            if i % 5 == 2:
                c.setFillAlpha(0.5)
                c.rect(60, 320, 150, 80, fill=1)
                c.setFillAlpha(1)
            if i % 7 == 3:
                c.drawImage(ImageReader(imgs["RGBA"]), 40, 100, 128, 96, mask="auto")
            if i % 6 == 4:
                form = c.acroForm
                form.textfield(name="f%d_%d" % (i, page), x=220, y=60, width=140, height=20, value="value %d" % i)
                form.checkbox(name="c%d_%d" % (i, page), x=40, y=60, checked=bool(i % 2))
            if i % 8 == 5:
                c.linkURL("https://example.org/%d" % i, (40, 440, 200, 470))
                c.addOutlineEntry("Page %d" % (page + 1), "p%d" % page)
                c.bookmarkPage("p%d" % page)
            c.showPage()
        c.save()
        made.append(p)
    return made


def cairo_files(out, n):
    import cairo
    made = []
    for i in range(n):
        p = os.path.join(out, "cairo-%02d.pdf" % i)
        s = cairo.PDFSurface(p, 300 + 20 * i, 400)
        cr = cairo.Context(s)
        cr.set_source_rgb(0.1 * i % 1, 0.3, 0.7)
        cr.rectangle(30, 30, 200, 120)
        cr.fill()
        cr.select_font_face(["DejaVu Sans", "DejaVu Serif", "Liberation Sans"][i % 3])
        cr.set_font_size(14 + i)
        cr.set_source_rgb(0, 0, 0)
        cr.move_to(30, 200)
        cr.show_text("Cairo file %d with text" % i)
        if i % 2:
            cr.set_source_rgba(1, 0, 0, 0.4)
            cr.arc(150, 300, 60, 0, 6.28)
            cr.fill()
        cr.show_page()
        s.finish()
        made.append(p)
    return made


def latex_files(out, n):
    made = []
    for i in range(n):
        tex = os.path.join(out, "tex-%02d.tex" % i)
        with open(tex, "w") as f:
            f.write("\\documentclass{article}\\begin{document}\\section{Part %d}\n" % i)
            f.write("Some text with math $a^2+b^2=c^{%d}$ and more words. " % i * (3 + i) + "\n")
            if i % 2:
                f.write("\\newpage Second page \\textbf{bold} \\textit{italic}.\n")
            f.write("\\end{document}\n")
        r = run(["pdflatex", "-interaction=batchmode", "-output-directory", out, tex], timeout=120)
        p = tex[:-4] + ".pdf"
        if r.returncode == 0 and os.path.exists(p):
            made.append(p)
    return made


def libreoffice_files(out, n):
    docs = []
    for i in range(n):
        d = os.path.join(out, "lo-%02d.html" % i)
        with open(d, "w") as f:
            f.write("<html><body><h1>Writer %d</h1><p>Paragraph <b>bold</b> &amp; <i>italic</i>.</p>" % i)
            f.write("<table border=1><tr><td>a</td><td>%d</td></tr></table>" % i)
            if i % 2:
                f.write('<form><input type="text" name="t%d" value="x"><input type="checkbox" name="c"></form>' % i)
            f.write("</body></html>")
        docs.append(d)
    profile = "file://" + os.path.join(out, "lo-profile")
    run(["soffice", "-env:UserInstallation=" + profile, "--headless", "--convert-to", "pdf:writer_web_pdf_Export",
         "--outdir", out] + docs, timeout=300)
    return [d[:-5] + ".pdf" for d in docs if os.path.exists(d[:-5] + ".pdf")]


def write_pdf(out, objs):
    pdf = b"%PDF-1.5\n"
    offsets = []
    for i, o in enumerate(objs):
        offsets.append(len(pdf))
        pdf += b"%d 0 obj\n" % (i + 1) + o + b"\nendobj\n"
    xref = len(pdf)
    pdf += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objs) + 1)
    for off in offsets:
        pdf += b"%010d 00000 n \n" % off
    pdf += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objs) + 1, xref)
    open(out, "wb").write(pdf)


def page_file(out, content, resources, extra=b"", more=()):
    """One 300 x 200 page drawing content with the resources dictionary (text in Helvetica as /F1);
    extra goes into the page dictionary (/Rotate 90); more are objects 6, 7, ... ("DICT|DATA" is a
    stream of the dictionary's entries and the data)."""
    content = content.encode() if isinstance(content, str) else content
    resources = resources.encode() if isinstance(resources, str) else resources
    extra = extra.encode() if isinstance(extra, str) else extra
    objs = []
    for o in more:
        o = o.encode() if isinstance(o, str) else o
        if b"|" in o:
            d, data = o.split(b"|", 1)
            o = b"<< " + d + b" /Length %d >>\nstream\n" % len(data) + data + b"\nendstream"
        objs.append(o)
    write_pdf(out, [
        b"<< /Type /Catalog /Pages 2 0 R >>",
        b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] /Resources << /Font << /F1 5 0 R >> " + resources +
        b" >> /Contents 4 0 R " + extra + b">>",
        b"<< /Length %d >>\nstream\n" % len(content) + content + b"\nendstream",
        b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
    ] + objs)


def jpx_file(out, jp2, mask_in_data):
    data = open(jp2, "rb").read()
    content = b"q 0.9 0.2 0.2 rg 20 20 160 120 re f Q q 160 0 0 120 20 20 cm /Im0 Do Q"
    extra = b" /SMaskInData 1" if mask_in_data else b" /ColorSpace /DeviceRGB"
    objs = [
        b"<< /Type /Catalog /Pages 2 0 R >>",
        b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 160] /Resources << /XObject << /Im0 5 0 R >> >>"
        b" /Contents 4 0 R >>",
        b"<< /Length %d >>\nstream\n" % len(content) + content + b"\nendstream",
        b"<< /Type /XObject /Subtype /Image /Width 64 /Height 48 /BitsPerComponent 8 /Filter /JPXDecode%s"
        b" /Length %d >>\nstream\n" % (extra, len(data)) + data + b"\nendstream",
    ]
    write_pdf(out, objs)


def jpx_files(out):
    """JPEG 2000 images: one plain, one whose data carries an opacity channel (opj_compress marks
    the alpha of an RGBA PNG)."""
    from PIL import Image
    made = []
    for alpha in (False, True):
        im = Image.new("RGBA" if alpha else "RGB", (64, 48))
        for y in range(48):
            for x in range(64):
                px = (x * 4, 100, y * 5)
                im.putpixel((x, y), px + ((255 if x < 40 else 60),) if alpha else px)
        png = os.path.join(out, "jpx-%d.png" % alpha)
        jp2 = png[:-4] + ".jp2"
        im.save(png)
        if run(["opj_compress", "-i", png, "-o", jp2]).returncode != 0:
            continue
        p = png[:-4] + ".pdf"
        jpx_file(p, jp2, alpha)
        made.append(p)
    return made


def corpus(tvtool, out, count, render=True, min_passed=0):
    per = max(1, count // 5)
    others = cairo_files(out, per) + latex_files(out, max(1, per // 2)) + libreoffice_files(out, max(1, per // 2))
    others += jpx_files(out)
    files = reportlab_files(out, max(1, count - len(others))) + others
    bad = []
    passed = failed = 0
    for source in files:
        for part, conformance, mode in ((1, "B", "1b"), (2, "B", "2b")):
            target = source[:-4] + "-" + mode + ".pdf.out"
            if os.path.exists(target):
                os.unlink(target)
            r = run([tvtool, "save", source, target, "--pdfa", mode], timeout=300)
            name = os.path.basename(source) + " " + mode
            if r.returncode != 0:
                message = r.stderr.decode(errors="replace").strip()
                if "PDF/A" not in message or os.path.exists(target):
                    bad.append("%s: failed without naming a rule: %s" % (name, message))
                else:
                    failed += 1
                    print("%s: refused: %s" % (name, message))
                continue
            broken = check(source, target, part, conformance, render)
            if broken:
                bad.append("%s: %s" % (name, "; ".join(broken)))
            else:
                passed += 1
    print("files: %d, conversions passed: %d, refused naming a rule: %d, broken: %d" %
          (len(files), passed, failed, len(bad)))
    for line in bad:
        print("BROKEN " + line)
    if passed < min_passed:
        print("only %d conversions passed, %d expected" % (passed, min_passed))
    return 0 if not bad and len(files) >= count and passed >= min_passed else 1


def main():
    if len(sys.argv) >= 5 and sys.argv[1] == "check":
        part = int(sys.argv[4][0])
        broken = check(sys.argv[2], sys.argv[3], part, sys.argv[4][1:].upper() or "B")
        for line in broken:
            print(line)
        return 1 if broken else 0
    if len(sys.argv) >= 5 and sys.argv[1] == "page":
        page_file(sys.argv[2], sys.argv[3], sys.argv[4], sys.argv[5] if len(sys.argv) > 5 else "", sys.argv[6:])
        return 0
    if len(sys.argv) >= 4 and sys.argv[1] == "jpx":
        jpx_file(sys.argv[2], sys.argv[3], len(sys.argv) > 4 and sys.argv[4] == "1")
        return 0
    if len(sys.argv) >= 4 and sys.argv[1] == "corpus":
        args = sys.argv[2:]
        min_passed = 0
        if "--min-passed" in args:
            at = args.index("--min-passed")
            min_passed = int(args[at + 1])
            del args[at:at + 2]
        args = [a for a in args if a != "--no-render"]
        return corpus(args[0], args[1], int(args[2]) if len(args) > 2 else 50, "--no-render" not in sys.argv,
                      min_passed)
    print(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main())
