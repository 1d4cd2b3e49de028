#!/usr/bin/python3
"""Makes PDF pages of diagrams, charts and thin rules for the rendering tests of filled paths.

usage: chart_producers.py PRODUCER OUT        (chart_producers.py --list names the producers)

  cairo-charts        cairo: a pie chart of wedges, a bar chart over a hairline grid, a diagram of
                      rounded boxes, arrows and discs, slanted polygons, and a mesh of thin lines
                      (0.1 to 0.5 wide) and thin filled rectangles, no text
  reportlab-charts    reportlab: a pie chart, a bar chart and a line chart over grids of 0.1 and
                      0.25 wide lines, thin rules and thin filled rectangles, no text
  libreoffice-drawing LibreOffice Writer's PDF export of a flat ODF text of drawing
                      shapes: rectangles, an ellipse,
                      pie sections, a polygon and thin lines
Exit status 0 when OUT was written, 77 when the producer is not installed, 1 when it failed.
"""
import math
import sys

from text_producers import libreoffice_export, producer_main

WEDGES = [(0.85, 0.2, 0.2), (0.2, 0.5, 0.85), (0.95, 0.75, 0.1), (0.3, 0.7, 0.3), (0.55, 0.3, 0.65)]


def cairo_charts(out):
    import cairo
    surface = cairo.PDFSurface(out, 612, 792)
    c = cairo.Context(surface)
    # A pie chart: wedges of every size, with white 1-wide borders as charting programs draw them.
    shares = [0.31, 0.22, 0.18, 0.17, 0.12]
    start = -math.pi / 2
    for share, colour in zip(shares, WEDGES):
        end = start + 2 * math.pi * share
        c.move_to(170, 190)
        c.arc(170, 190, 110, start, end)
        c.close_path()
        c.set_source_rgb(*colour)
        c.fill_preserve()
        c.set_source_rgb(1, 1, 1)
        c.set_line_width(1)
        c.stroke()
        start = end
    # A bar chart over a grid of hairlines.
    c.set_line_width(0.25)
    c.set_source_rgb(0.6, 0.6, 0.6)
    for k in range(11):
        c.move_to(330, 80 + 22 * k)
        c.line_to(570, 80 + 22 * k)
    c.stroke()
    for k, height in enumerate([120, 190, 75, 160, 215, 98, 142]):
        c.rectangle(340 + 32.5 * k, 300 - height, 21.3, height)
        c.set_source_rgb(*WEDGES[k % len(WEDGES)])
        c.fill()
    # A diagram: rounded boxes joined by arrows, and discs.
    def rounded(x, y, w, h, r):
        c.new_sub_path()
        c.arc(x + w - r, y + r, r, -math.pi / 2, 0)
        c.arc(x + w - r, y + h - r, r, 0, math.pi / 2)
        c.arc(x + r, y + h - r, r, math.pi / 2, math.pi)
        c.arc(x + r, y + r, r, math.pi, 3 * math.pi / 2)
        c.close_path()
    for k in range(3):
        rounded(60 + 180 * k, 360, 120, 60, 12)
        c.set_source_rgb(0.85, 0.9, 1.0)
        c.fill_preserve()
        c.set_source_rgb(0.1, 0.2, 0.5)
        c.set_line_width(1.5)
        c.stroke()
        if k < 2:
            c.move_to(180 + 180 * k, 390)
            c.line_to(230 + 180 * k, 390)
            c.stroke()
            c.move_to(240 + 180 * k, 390)
            c.line_to(226 + 180 * k, 383)
            c.line_to(226 + 180 * k, 397)
            c.close_path()
            c.fill()
    for k in range(6):
        c.arc(80 + 90 * k, 480, 10 + 5 * k, 0, 2 * math.pi)
        c.set_source_rgb(*WEDGES[k % len(WEDGES)])
        c.fill()
    # Slanted polygons: a star (non-zero), the same star even-odd, thin slivers.
    for k, rule in enumerate([cairo.FILL_RULE_WINDING, cairo.FILL_RULE_EVEN_ODD]):
        c.set_fill_rule(rule)
        for i in range(5):
            angle = -math.pi / 2 + i * 4 * math.pi / 5
            (c.move_to if i == 0 else c.line_to)(120 + 160 * k + 60 * math.cos(angle), 590 + 60 * math.sin(angle))
        c.close_path()
        c.set_source_rgb(0.2, 0.2, 0.25)
        c.fill()
    c.set_fill_rule(cairo.FILL_RULE_WINDING)
    for i in range(8):
        c.move_to(400 + 20 * i, 530)
        c.line_to(412 + 20 * i, 650)
        c.line_to(402.5 + 20 * i, 530)
        c.close_path()
    c.set_source_rgb(0.5, 0.1, 0.1)
    c.fill()
    # A mesh of thin lines and thin filled rectangles.
    for k, width in enumerate([0.1, 0.25, 0.5]):
        c.set_line_width(width)
        c.set_source_rgb(0, 0, 0)
        for i in range(16):
            c.move_to(60 + 180 * k + 7.3 * i, 680)
            c.line_to(60 + 180 * k + 7.3 * i, 760)
            c.move_to(60 + 180 * k, 680 + 5.1 * i)
            c.line_to(170 + 180 * k, 680 + 5.1 * i)
        c.stroke()
    c.set_source_rgb(0.1, 0.1, 0.4)
    for i in range(12):
        c.rectangle(60 + 40 * i, 770, 30, 0.15 + 0.1 * (i % 4))
    c.fill()
    c.show_page()
    surface.finish()


def reportlab_charts(out):
    # The canvas alone: reportlab's chart classes need the bitmap renderer, which Debian packs apart.
    from reportlab.pdfgen import canvas
    c = canvas.Canvas(out, pagesize=(612, 792))
    # A pie chart of wedges with thin white borders, one wedge pulled out.
    c.setStrokeColorRGB(1, 1, 1)
    c.setLineWidth(0.5)
    start = 90.0
    for i, (share, colour) in enumerate(zip([0.31, 0.22, 0.18, 0.17, 0.12], WEDGES)):
        extent = -360.0 * share
        middle = math.radians(start + extent / 2)
        dx, dy = (8 * math.cos(middle), 8 * math.sin(middle)) if i == 1 else (0, 0)
        c.setFillColorRGB(*colour)
        c.wedge(60 + dx, 480 + dy, 280 + dx, 700 + dy, start, extent, stroke=1, fill=1)
        start += extent
    # A bar chart over a grid of 0.25 wide rules.
    c.setStrokeColorRGB(0.5, 0.5, 0.5)
    c.setLineWidth(0.25)
    for k in range(11):
        c.line(340, 480 + 22 * k, 560, 480 + 22 * k)
    for k, (first, second) in enumerate(zip([120, 190, 75, 160, 215], [98, 142, 130, 60, 180])):
        c.setFillColorRGB(*WEDGES[0])
        c.rect(348 + 43 * k, 480, 16, first * 0.9, stroke=0, fill=1)
        c.setFillColorRGB(*WEDGES[1])
        c.rect(364 + 43 * k, 480, 16, second * 0.9, stroke=0, fill=1)
    # A line chart over a grid of 0.1 wide rules, with square markers.
    c.setStrokeColorRGB(0.3, 0.3, 0.3)
    c.setLineWidth(0.1)
    for k in range(11):
        c.line(60, 120 + 26 * k, 560, 120 + 26 * k)
    for k in range(10):
        c.line(85 + 50 * k, 120, 85 + 50 * k, 380)
    for series, width, colour in (([13, 5, 20, 22, 37, 45, 19, 4, 28, 33], 1.5, WEDGES[2]),
                                  ([5, 20, 46, 38, 23, 21, 6, 14, 9, 30], 0.75, WEDGES[3])):
        c.setStrokeColorRGB(*colour)
        c.setFillColorRGB(*colour)
        c.setLineWidth(width)
        p = c.beginPath()
        for k, v in enumerate(series):
            (p.moveTo if k == 0 else p.lineTo)(85 + 50 * k, 120 + 5.2 * v)
        c.drawPath(p, stroke=1, fill=0)
        for k, v in enumerate(series):
            c.rect(82 + 50 * k, 117 + 5.2 * v, 6, 6, stroke=0, fill=1)
    # Thin rules and thin filled rectangles under the charts.
    c.setStrokeColorRGB(0, 0, 0)
    c.setFillColorRGB(0, 0, 0)
    for i in range(10):
        c.setLineWidth(0.1 + 0.05 * i)
        c.line(60, 60 + 4.3 * i, 560, 60 + 4.3 * i)
        c.rect(60 + 50 * i, 30, 40, 0.2 + 0.1 * (i % 3), stroke=0, fill=1)
    c.showPage()
    c.save()


LIBREOFFICE_DRAWING = """<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0"
 xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0"
 xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"
 office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.text">
<office:automatic-styles>
 <style:page-layout style:name="pm1"><style:page-layout-properties fo:margin-top="0cm" fo:margin-bottom="0cm"
  fo:margin-left="0cm" fo:margin-right="0cm" fo:page-width="6in" fo:page-height="4.5in"/></style:page-layout>
 %STYLES%
</office:automatic-styles>
<office:master-styles><style:master-page style:name="Standard" style:page-layout-name="pm1"/></office:master-styles>
<office:body><office:text><text:p>
%SHAPES%
</text:p></office:text></office:body></office:document>
"""


ANCHOR = 'text:anchor-type="page" text:anchor-page-number="1"'


def libreoffice_drawing(out):
    styles, shapes = [], []

    def style(name, fill, stroke="none", width="0cm", colour="#000000"):
        styles.append('<style:style style:name="%s" style:family="graphic"><style:graphic-properties '
                      'draw:fill="%s" draw:fill-color="%s" draw:stroke="%s" svg:stroke-width="%s" '
                      'svg:stroke-color="%s" draw:shadow="hidden" style:wrap="run-through"/></style:style>' %
                      (name, "none" if fill is None else "solid", fill or "#ffffff", stroke, width, colour))
    for i, colour in enumerate(WEDGES):
        style("w%d" % i, "#%02x%02x%02x" % tuple(int(255 * v) for v in colour), "solid", "0.02cm", "#ffffff")
    style("box", "#d8e6ff", "solid", "0.05cm", "#1a3380")
    style("rule", None, "solid", "0cm", "#000000")
    style("thin", None, "solid", "0.01cm", "#404040")
    # Pie sections of one circle.
    angle = 0.0
    for i, share in enumerate([0.31, 0.22, 0.18, 0.17, 0.12]):
        end = angle + 360 * share
        shapes.append('<draw:circle ' + ANCHOR + ' draw:style-name="w%d" svg:x="0.8cm" svg:y="0.8cm" svg:width="5.5cm" '
                      'svg:height="5.5cm" draw:kind="section" draw:start-angle="%.2f" draw:end-angle="%.2f"/>' %
                      (i, angle, end))
        angle = end
    shapes.append('<draw:rect ' + ANCHOR + ' draw:style-name="box" svg:x="7.5cm" svg:y="1cm" svg:width="3.5cm" svg:height="1.6cm" '
                  'draw:corner-radius="0.3cm"/>')
    shapes.append('<draw:ellipse ' + ANCHOR + ' draw:style-name="w1" svg:x="11.8cm" svg:y="0.9cm" svg:width="3.4cm" '
                  'svg:height="1.8cm"/>')
    shapes.append('<draw:polygon ' + ANCHOR + ' draw:style-name="w3" svg:x="7.5cm" svg:y="3.5cm" svg:width="7cm" svg:height="3cm" '
                  'svg:viewBox="0 0 7000 3000" draw:points="0,3000 1500,0 3200,2100 5000,400 7000,3000"/>')
    for i in range(12):
        y = 7.3 + 0.35 * i
        shapes.append('<draw:line ' + ANCHOR + ' draw:style-name="%s" svg:x1="0.8cm" svg:y1="%.2fcm" svg:x2="15.2cm" svg:y2="%.2fcm"/>'
                      % ("rule" if i % 2 else "thin", y, y))
    for i in range(8):
        shapes.append('<draw:rect ' + ANCHOR + ' draw:style-name="w%d" svg:x="%.2fcm" svg:y="%.2fcm" svg:width="1.2cm" '
                      'svg:height="%.2fcm"/>' % (i % 5, 1 + 1.8 * i, 11.5 - 0.4 * (i + 1), 0.4 * (i + 1)))
    text = LIBREOFFICE_DRAWING.replace("%STYLES%", "\n ".join(styles)).replace("%SHAPES%", "\n".join(shapes))
    libreoffice_export("drawing.fodt", text, out)


PRODUCERS = {"cairo-charts": cairo_charts, "reportlab-charts": reportlab_charts,
             "libreoffice-drawing": libreoffice_drawing}

if __name__ == "__main__":
    sys.exit(producer_main(PRODUCERS, __doc__))
