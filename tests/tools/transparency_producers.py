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

from text_producers import need, producer_main, run, stream, write_objects

# Page names of each producer, in order; the tests name them.
CAIRO_PAGES = ["blend-separable", "blend-nonseparable", "group-opacity", "mask-luminance", "mask-alpha"]
HAND_PAGES = ["groups", "soft-masks", "image-masks"]

SEPARABLE = ["normal", "multiply", "screen", "overlay", "darken", "lighten", "color-dodge", "color-burn",
             "hard-light", "soft-light", "difference", "exclusion"]
NON_SEPARABLE = ["hue", "saturation", "color", "luminosity"]

# A backdrop of stripes in saturated and grey colours, so that every blend formula shows.
STRIPES = ["#e03020", "#20a040", "#2040d0", "#f0d020", "#ffffff", "#808080", "#101010", "#a040c0"]

# Every edge lies on a multiple of 16 SVG pixels (12 points): whole pixels at 72 and 150 dpi, so
# that what is compared is the colour arithmetic, not how each reader covers a partial pixel.
G = 16


def blend_svg(modes, columns):
    cell_w, cell_h = 10 * G, 8 * G
    rows = (len(modes) + columns - 1) // columns
    width, height = columns * cell_w + 2 * G, rows * cell_h + 2 * G
    parts = ['<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d">' % (width, height),
             '<rect width="100%" height="100%" fill="white"/>']
    for i, mode in enumerate(modes):
        x0 = G + (i % columns) * cell_w
        y0 = G + (i // columns) * cell_h
        parts.append('<g style="isolation:isolate">')
        for s, colour in enumerate(STRIPES):
            parts.append('<rect x="%d" y="%d" width="%d" height="%d" fill="%s"/>'
                         % (x0 + s * G, y0, G, 7 * G, colour))
        parts.append('<rect x="%d" y="%d" width="%d" height="%d" fill="#3cb4dc" style="mix-blend-mode:%s"/>'
                     % (x0 + G, y0 + G, 4 * G, 3 * G, mode))
        parts.append('<rect x="%d" y="%d" width="%d" height="%d" fill="#f07830" style="mix-blend-mode:%s"/>'
                     % (x0 + 3 * G, y0 + 3 * G, 6 * G, 3 * G, mode))
        parts.append('</g>')
    parts.append('</svg>')
    return "\n".join(parts)


GROUP_OPACITY_SVG = """<svg xmlns="http://www.w3.org/2000/svg" width="416" height="320">
<rect width="100%" height="100%" fill="white"/>
<rect x="16" y="16" width="384" height="64" fill="#2050c0"/>
<g opacity="0.5">
  <rect x="32" y="32" width="128" height="96" fill="#e02020"/>
  <rect x="96" y="64" width="128" height="96" fill="#20a020" stroke="#000000" stroke-width="16"/>
</g>
<rect x="256" y="32" width="128" height="96" fill="#e02020" fill-opacity="0.4" stroke="#101080"
      stroke-width="16" stroke-opacity="0.6"/>
<rect x="48" y="192" width="128" height="96" fill="#f0b000" fill-opacity="0.7"/>
<rect x="112" y="224" width="128" height="80" fill="#0090f0" fill-opacity="0.7"/>
<g opacity="0.6"><rect x="256" y="192" width="96" height="96" fill="#f0b000"/>
  <rect x="304" y="224" width="96" height="80" fill="#0090f0"/></g>
</svg>
"""

MASK_LUMINANCE_SVG = """<svg xmlns="http://www.w3.org/2000/svg" width="416" height="320">
<defs>
  <mask id="m" maskUnits="userSpaceOnUse" x="0" y="0" width="416" height="320">
    <rect x="32" y="32" width="176" height="256" fill="white"/>
    <rect x="208" y="32" width="176" height="256" fill="#606060"/>
    <rect x="144" y="112" width="128" height="96" fill="black"/>
  </mask>
</defs>
<rect width="100%" height="100%" fill="white"/>
<rect x="0" y="128" width="416" height="48" fill="#20a040"/>
<rect x="16" y="16" width="384" height="288" fill="#c02060" mask="url(#m)"/>
</svg>
"""

MASK_ALPHA_SVG = """<svg xmlns="http://www.w3.org/2000/svg" width="416" height="320">
<defs>
  <mask id="m" mask-type="alpha" maskUnits="userSpaceOnUse" x="0" y="0" width="416" height="320">
    <rect x="32" y="32" width="176" height="256" fill="#000000"/>
    <rect x="208" y="32" width="176" height="256" fill="#000000" fill-opacity="0.4"/>
    <rect x="144" y="112" width="128" height="96" fill="#ff0000" fill-opacity="0.8"/>
  </mask>
</defs>
<rect width="100%" height="100%" fill="white"/>
<rect x="0" y="128" width="416" height="48" fill="#20a040"/>
<rect x="16" y="16" width="384" height="288" fill="#2040c0" mask="url(#m)"/>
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
    from reportlab.pdfgen import canvas
    c = canvas.Canvas(out, pagesize=(408, 300), pageCompression=1)
    c.setFillColorRGB(0.1, 0.3, 0.8)
    c.rect(12, 204, 384, 48, stroke=0, fill=1)
    c.setFillColorRGB(0.9, 0.1, 0.1)
    c.setFillAlpha(0.5)
    c.rect(24, 144, 120, 108, stroke=0, fill=1)
    c.setFillColorRGB(0.1, 0.7, 0.1)
    c.rect(84, 180, 120, 96, stroke=0, fill=1)
    # A wide stroke whose alpha differs from its fill's: the two are composited one over the other.
    c.setStrokeColorRGB(0.0, 0.0, 0.0)
    c.setStrokeAlpha(0.5)
    c.setLineWidth(12)
    c.setFillAlpha(0.3)
    c.setFillColorRGB(0.9, 0.6, 0.0)
    c.rect(258, 162, 108, 84, stroke=1, fill=1)
    # A stroke that crosses itself is painted once where it crosses.
    c.setStrokeColorRGB(0.6, 0.0, 0.6)
    c.setStrokeAlpha(0.4)
    c.setLineWidth(24)
    c.setLineCap(2)
    p = c.beginPath()
    p.moveTo(48, 60)
    p.lineTo(348, 60)
    p.lineTo(348, 120)
    p.lineTo(216, 120)
    p.lineTo(216, 24)
    c.drawPath(p, stroke=1, fill=0)
    c.save()


def write_pdf(out, pages, shared):
    """pages: (content, resources text) per page; shared: objects numbered from 3 + 2 * len(pages)."""
    objects = [b"<< /Type /Catalog /Pages 2 0 R >>", None]
    kids = []
    for content, resources in pages:
        kids.append(len(objects) + 1)
        objects.append(b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 408 300] /Resources " + resources +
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
    # Two overlapping Multiply squares painted in a group: how they combine shows isolation and knockout.
    discs = b"/GS1 gs 0.9 0.5 0.1 rg -36 -24 48 48 re f 0.2 0.5 0.9 rg 0 -12 48 48 re f"
    groups = []
    for isolated, knockout in ((False, False), (True, False), (False, True), (True, True)):
        group = b"<< /S /Transparency /I %s /K %s >>" % (b"true" if isolated else b"false",
                                                        b"true" if knockout else b"false")
        groups.append(add(form(b"-48 -48 96 48", discs, group, b"/ExtGState << " + multiply + b" >>")))
    content = b"0.95 0.85 0.3 rg 0 144 408 156 re f 0.4 0.8 0.5 rg 0 0 408 144 re f "
    for i, number in enumerate(groups):
        content += b"q 1 0 0 1 %d 204 cm /G%d Do Q " % (60 + 96 * i, i)
        # The same groups at half opacity.
        content += b"q /H gs 1 0 0 1 %d 84 cm /G%d Do Q " % (60 + 96 * i, i)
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
    content = b"0.3 0.6 0.9 rg 0 0 408 300 re f 1 1 0.8 rg 0 120 408 36 re f "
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
    content = (b"0.2 0.7 0.3 rg 0 0 408 300 re f 0.9 0.9 0.2 rg 0 96 408 60 re f "
               b"q 168 0 0 120 24 84 cm /Im1 Do Q q 168 0 0 120 216 84 cm /Im2 Do Q")
    page_images = (content, b"<< /XObject << /Im1 %d 0 R /Im2 %d 0 R >> >>" % (im, key))
    pages = [page_groups, page_masks, page_images]
    assert len(pages) == len(HAND_PAGES)
    write_pdf(out, pages, shared)


PRODUCERS = {
    "cairo-svg": cairo_svg,
    "reportlab": reportlab,
    "hand-written": hand_written,
}



if __name__ == "__main__":
    sys.exit(producer_main(PRODUCERS, __doc__))
