#!/usr/bin/python3
"""Makes PDF pages with transparency from independent producers, for the rendering tests of groups,
blend modes and soft masks, and for the rendering benchmark.

usage: transparency_producers.py PRODUCER OUT   (transparency_producers.py --list names the producers)

  cairo-svg     rsvg-convert -f pdf of SVG drawings, one page each: the twelve separable blend
                modes, the four non-separable ones, group opacity over overlapping shapes with
                fill and stroke opacity, a luminance mask and an alpha mask
  reportlab     reportlab: constant fill and stroke alpha on overlapping shapes and wide strokes
  hand-written  hand-written PDF, one page each: isolated, knockout and isolated knockout groups
                with Multiply children; luminosity soft masks without and with a BC backdrop and an
                alpha soft mask; an image with an SMask and an image with a colour-key Mask
Exit status 0 when OUT was written, 77 when the producer is not installed, 1 when it failed.
"""
import os
import sys
import tempfile
import zlib

from text_producers import need, produce, run, stream, write_objects

# Page names of each producer, in order; the tests name them.
CAIRO_PAGES = ["blend-separable", "blend-nonseparable", "group-opacity", "mask-luminance", "mask-alpha"]
HAND_PAGES = ["groups", "soft-masks", "image-masks"]

SEPARABLE = ["normal", "multiply", "screen", "overlay", "darken", "lighten", "color-dodge", "color-burn",
             "hard-light", "soft-light", "difference", "exclusion"]
NON_SEPARABLE = ["hue", "saturation", "color", "luminosity"]

# A backdrop of stripes in saturated and grey colours, so that every blend formula shows.
STRIPES = ["#e03020", "#20a040", "#2040d0", "#f0d020", "#ffffff", "#808080", "#101010", "#a040c0"]


def blend_svg(modes, columns):
    cell_w, cell_h = 140, 110
    rows = (len(modes) + columns - 1) // columns
    width, height = columns * cell_w + 20, rows * cell_h + 20
    parts = ['<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d">' % (width, height),
             '<rect width="100%" height="100%" fill="white"/>']
    for i, mode in enumerate(modes):
        x0 = 10 + (i % columns) * cell_w
        y0 = 10 + (i // columns) * cell_h
        parts.append('<g style="isolation:isolate">')
        for s, colour in enumerate(STRIPES):
            parts.append('<rect x="%d" y="%d" width="15" height="90" fill="%s"/>' % (x0 + s * 15, y0, colour))
        parts.append('<circle cx="%d" cy="%d" r="32" fill="#3cb4dc" style="mix-blend-mode:%s"/>'
                     % (x0 + 40, y0 + 45, mode))
        parts.append('<rect x="%d" y="%d" width="50" height="40" fill="#f07830" style="mix-blend-mode:%s"/>'
                     % (x0 + 62, y0 + 40, mode))
        parts.append('</g>')
    parts.append('</svg>')
    return "\n".join(parts)


GROUP_OPACITY_SVG = """<svg xmlns="http://www.w3.org/2000/svg" width="400" height="300">
<rect width="100%" height="100%" fill="white"/>
<rect x="10" y="10" width="380" height="60" fill="#2050c0"/>
<g opacity="0.5">
  <rect x="30" y="30" width="120" height="100" fill="#e02020"/>
  <rect x="90" y="60" width="120" height="100" fill="#20a020" stroke="#000000" stroke-width="8"/>
</g>
<rect x="240" y="30" width="120" height="100" fill="#e02020" fill-opacity="0.4" stroke="#101080"
      stroke-width="14" stroke-opacity="0.6"/>
<circle cx="120" cy="230" r="50" fill="#f0b000" fill-opacity="0.7"/>
<circle cx="170" cy="230" r="50" fill="#0090f0" fill-opacity="0.7"/>
<g opacity="0.6"><circle cx="300" cy="230" r="50" fill="#f0b000"/><circle cx="340" cy="230" r="50" fill="#0090f0"/></g>
</svg>
"""

MASK_LUMINANCE_SVG = """<svg xmlns="http://www.w3.org/2000/svg" width="400" height="300">
<defs>
  <mask id="m" maskUnits="userSpaceOnUse" x="0" y="0" width="400" height="300">
    <rect x="20" y="20" width="170" height="260" fill="white"/>
    <rect x="200" y="20" width="180" height="260" fill="#606060"/>
    <circle cx="200" cy="150" r="70" fill="black"/>
  </mask>
</defs>
<rect width="100%" height="100%" fill="white"/>
<rect x="0" y="100" width="400" height="40" fill="#20a040"/>
<rect x="10" y="10" width="380" height="280" fill="#c02060" mask="url(#m)"/>
</svg>
"""

MASK_ALPHA_SVG = """<svg xmlns="http://www.w3.org/2000/svg" width="400" height="300">
<defs>
  <mask id="m" mask-type="alpha" maskUnits="userSpaceOnUse" x="0" y="0" width="400" height="300">
    <rect x="20" y="20" width="170" height="260" fill="#000000"/>
    <rect x="200" y="20" width="180" height="260" fill="#000000" fill-opacity="0.4"/>
    <circle cx="200" cy="150" r="70" fill="#ff0000" fill-opacity="0.8"/>
  </mask>
</defs>
<rect width="100%" height="100%" fill="white"/>
<rect x="0" y="100" width="400" height="40" fill="#20a040"/>
<rect x="10" y="10" width="380" height="280" fill="#2040c0" mask="url(#m)"/>
</svg>
"""


def cairo_svg(out):
    need("rsvg-convert")
    svgs = [blend_svg(SEPARABLE, 4), blend_svg(NON_SEPARABLE, 2), GROUP_OPACITY_SVG, MASK_LUMINANCE_SVG,
            MASK_ALPHA_SVG]
    assert len(svgs) == len(CAIRO_PAGES)
    with tempfile.TemporaryDirectory() as work:
        names = []
        for i, text in enumerate(svgs):
            name = os.path.join(work, "page%d.svg" % i)
            with open(name, "w") as f:
                f.write(text)
            names.append(name)
        run(["rsvg-convert", "-f", "pdf", "-o", out] + names)


def reportlab(out):
    from reportlab.lib.pagesizes import letter
    from reportlab.pdfgen import canvas
    c = canvas.Canvas(out, pagesize=(400, 300), pageCompression=1)
    c.setFillColorRGB(0.1, 0.3, 0.8)
    c.rect(10, 200, 380, 50, stroke=0, fill=1)
    c.setFillColorRGB(0.9, 0.1, 0.1)
    c.setFillAlpha(0.5)
    c.rect(30, 150, 120, 110, stroke=0, fill=1)
    c.setFillColorRGB(0.1, 0.7, 0.1)
    c.setFillAlpha(0.5)
    c.rect(90, 180, 120, 100, stroke=0, fill=1)
    # A wide stroke whose alpha differs from its fill's: the two are composited one over the other.
    c.setStrokeColorRGB(0.0, 0.0, 0.0)
    c.setStrokeAlpha(0.5)
    c.setLineWidth(14)
    c.setFillAlpha(0.3)
    c.setFillColorRGB(0.9, 0.6, 0.0)
    c.rect(250, 160, 110, 90, stroke=1, fill=1)
    c.setStrokeColorRGB(0.6, 0.0, 0.6)
    c.setStrokeAlpha(0.4)
    c.setLineWidth(20)
    c.line(30, 40, 370, 120)
    c.line(30, 120, 370, 40)
    c.save()


def write_pdf(out, pages, shared):
    """pages: (content, resources text) per page; shared: objects numbered from 3 + 2 * len(pages)."""
    objects = [b"<< /Type /Catalog /Pages 2 0 R >>", None]
    kids = []
    for content, resources in pages:
        kids.append(len(objects) + 1)
        objects.append(b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 300] /Resources " + resources +
                       b" /Contents %d 0 R >>" % (len(objects) + 2))
        objects.append(stream(b"", content))
    objects.extend(shared)
    objects[1] = b"<< /Type /Pages /Kids [" + b" ".join(b"%d 0 R" % k for k in kids) + b"] /Count %d >>" % len(kids)
    write_objects(out, objects, b"1.4")


def form(bbox, content, group=None, resources=b""):
    group_entry = b" /Group " + group if group else b""
    return stream(b"/Type /XObject /Subtype /Form /BBox [%s]%s /Resources << %s >>" % (bbox, group_entry, resources),
                  content)


def hand_written(out):
    first = 3 + 2 * len(HAND_PAGES)
    shared = []

    def add(obj):
        shared.append(obj)
        return first + len(shared) - 1

    multiply = b"/GS1 << /BM /Multiply >>"
    # Two overlapping Multiply discs painted in a group: how they combine shows isolation and knockout.
    discs = (b"/GS1 gs 0.9 0.5 0.1 rg 30 0 m 30 16.5 16.5 30 0 30 c -16.5 30 -30 16.5 -30 0 c "
             b"-30 -16.5 -16.5 -30 0 -30 c 16.5 -30 30 -16.5 30 0 c f "
             b"0.2 0.5 0.9 rg 55 0 m 55 16.5 41.5 30 25 30 c 8.5 30 -5 16.5 -5 0 c "
             b"-5 -16.5 8.5 -30 25 -30 c 41.5 -30 55 -16.5 55 0 c f")
    groups = []
    for isolated, knockout in ((False, False), (True, False), (False, True), (True, True)):
        group = b"<< /S /Transparency /I %s /K %s >>" % (b"true" if isolated else b"false",
                                                        b"true" if knockout else b"false")
        groups.append(add(form(b"-40 -40 100 40", discs, group, b"/ExtGState << " + multiply + b" >>")))
    content = b"0.95 0.85 0.3 rg 0 150 400 150 re f 0.4 0.8 0.5 rg 0 0 400 150 re f "
    for i, number in enumerate(groups):
        content += b"q 1 0 0 1 %d 200 cm /G%d Do Q " % (50 + 90 * i, i)
        # The same groups at half opacity.
        content += b"q /H gs 1 0 0 1 %d 80 cm /G%d Do Q " % (50 + 90 * i, i)
    xobjects = b" ".join(b"/G%d %d 0 R" % (i, n) for i, n in enumerate(groups))
    page_groups = (content, b"<< /XObject << " + xobjects + b" >> /ExtGState << /H << /ca 0.5 /CA 0.5 >> >> >>")

    # Soft masks: a luminosity ramp of grey bars, the same with a BC backdrop of 0.5 and a BBox
    # smaller than the shape, and an alpha mask from shapes of three opacities.
    bars = b"".join(b"%.2f g %d 0 20 200 re f " % (k / 9.0, 20 * k) for k in range(10))
    lum = add(form(b"0 0 200 200", bars, b"<< /S /Transparency /CS /DeviceGray >>"))
    lum_small = add(form(b"0 40 200 160", bars, b"<< /S /Transparency /CS /DeviceGray >>"))
    alpha_shapes = (b"/A1 gs 0 0 0 rg 0 0 60 200 re f /A2 gs 70 0 60 200 re f /A3 gs 140 0 60 200 re f")
    alpha = add(form(b"0 0 200 200", alpha_shapes, b"<< /S /Transparency >>",
                     b"/ExtGState << /A1 << /ca 1 >> /A2 << /ca 0.6 >> /A3 << /ca 0.25 >> >>"))
    masked = b"0.8 0.1 0.3 rg 10 10 180 180 re f 0 0 0.6 RG 6 w 30 30 140 140 re S"
    content = b"0.3 0.6 0.9 rg 0 0 400 300 re f 1 1 0.8 rg 0 120 400 30 re f "
    content += b"q 0.5 0 0 0.5 0 150 cm /S1 gs " + masked + b" Q "
    content += b"q 0.5 0 0 0.5 130 150 cm /S2 gs " + masked + b" Q "
    content += b"q 0.5 0 0 0.5 260 150 cm /S3 gs " + masked + b" Q "
    content += b"q 0.7 0 0 0.7 100 0 cm /S1 gs /F0 Do Q "
    page_masks = (content, b"<< /ExtGState << "
                  b"/S1 << /SMask << /S /Luminosity /G %d 0 R >> >> "
                  b"/S2 << /SMask << /S /Luminosity /G %d 0 R /BC [0.5] >> >> "
                  b"/S3 << /SMask << /S /Alpha /G %d 0 R >> >> >> "
                  b"/XObject << /F0 %d 0 R >> >>" % (lum, lum_small, alpha, add(form(b"0 0 200 200", masked))))

    # Images: an RGB picture with a soft mask of a radial ramp, and an Indexed picture whose index 0
    # is keyed out by a Mask array.
    w, h = 64, 48
    rgb = bytearray()
    smask = bytearray()
    indexed = bytearray()
    for y in range(h):
        for x in range(w):
            rgb += bytes(((x * 4) % 256, (y * 5) % 256, 160))
            d = ((x - w / 2) ** 2 + (y - h / 2) ** 2) ** 0.5
            smask.append(max(0, min(255, int(255 - d * 8))))
            indexed.append(0 if (x // 8 + y // 8) % 2 == 0 else 1 + (x // 16) % 3)
    sm = add(stream(b"/Type /XObject /Subtype /Image /Width %d /Height %d /ColorSpace /DeviceGray "
                    b"/BitsPerComponent 8 /Filter /FlateDecode" % (w, h), zlib.compress(bytes(smask))))
    im = add(stream(b"/Type /XObject /Subtype /Image /Width %d /Height %d /ColorSpace /DeviceRGB "
                    b"/BitsPerComponent 8 /SMask %d 0 R /Filter /FlateDecode" % (w, h, sm), zlib.compress(bytes(rgb))))
    key = add(stream(b"/Type /XObject /Subtype /Image /Width %d /Height %d /ColorSpace [/Indexed /DeviceRGB 3 "
                     b"<000000d02020 20a0203030d0>] /BitsPerComponent 8 /Mask [0 0] /Filter /FlateDecode" % (w, h),
                     zlib.compress(bytes(indexed))))
    content = (b"0.2 0.7 0.3 rg 0 0 400 300 re f 0.9 0.9 0.2 rg 0 100 400 60 re f "
               b"q 160 0 0 120 20 90 cm /Im1 Do Q q 160 0 0 120 220 90 cm /Im2 Do Q")
    page_images = (content, b"<< /XObject << /Im1 %d 0 R /Im2 %d 0 R >> >>" % (im, key))
    pages = [page_groups, page_masks, page_images]
    assert len(pages) == len(HAND_PAGES)
    write_pdf(out, pages, shared)


PRODUCERS = {
    "cairo-svg": cairo_svg,
    "reportlab": reportlab,
    "hand-written": hand_written,
}


def main():
    if len(sys.argv) == 2 and sys.argv[1] == "--list":
        print("\n".join(PRODUCERS))
        return 0
    if len(sys.argv) != 3 or sys.argv[1] not in PRODUCERS:
        sys.stderr.write(__doc__)
        return 2
    return produce(sys.argv[1], lambda: PRODUCERS[sys.argv[1]](os.path.abspath(sys.argv[2])))


if __name__ == "__main__":
    sys.exit(main())
