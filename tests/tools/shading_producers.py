#!/usr/bin/python3
"""Makes PDF pages of shadings, for the shading rendering tests and the rendering benchmark.

usage: shading_producers.py PRODUCER OUT        (shading_producers.py --list names the producers)

  handmade-shadings   hand-written, one page per pair of kinds (the tests name the pages):
                      axial shadings (one with ends not extended, one slanted and extended), radial
                      shadings (nested circles not extended, a focus inside extended), a
                      function-based shading and a free-form triangle mesh, a lattice mesh and a
                      free-form mesh with a Function, a Coons patch mesh, a tensor-product patch mesh
                      and a radial sh in a squashed and turned space (an ellipse), shading patterns
                      with a turned Matrix filling a star and stroking a wide curve
  reportlab-gradients reportlab's linear and radial gradients (sh under a clip), extended and not
  cairo-gradients     rsvg-convert (cairo) of SVG linear and radial gradients: shading patterns
                      on fills and strokes, a gradient transform, a spread gradient
  hostile-shadings    hand-written shadings that lie or overwhelm (the tests name the pages): a
                      strip of 400000 page-sized triangles, 100000 page-sized Coons patches,
                      coordinates decoded to 1e30, unsupported bit widths and a first patch that
                      shares an edge, degenerate axial, radial and function-based geometry, a mesh
                      stream whose Flate data is cut short
Exit status 0 when OUT was written, 77 when the producer is not installed, 1 when it failed.
"""
import os
import sys
import tempfile
import zlib

from text_producers import Missing, need, producer_main, run, stream, write_objects

# The pages of handmade-shadings, in order.
HANDMADE_PAGES = ["axial", "radial", "function-freeform", "lattice-freeform-function", "coons",
                  "tensor-ellipse", "pattern-fill-stroke"]

RGB_EXP = b"<< /FunctionType 2 /Domain [0 1] /C0 [%s] /C1 [%s] /N 1 >>"


def exp_function(c0, c1):
    return RGB_EXP % (c0.encode(), c1.encode())


class Bits:
    """Big-endian bit packing of mesh streams; each vertex or patch starts on a byte."""

    def __init__(self):
        self.data = bytearray()
        self.acc = 0
        self.n = 0

    def put(self, value, bits):
        for i in range(bits - 1, -1, -1):
            self.acc = (self.acc << 1) | ((value >> i) & 1)
            self.n += 1
            if self.n == 8:
                self.data.append(self.acc)
                self.acc = 0
                self.n = 0

    def align(self):
        while self.n:
            self.put(0, 1)


def coord(v, top):
    return max(0, min(65535, int(round(v / top * 65535))))


def put_point(bits, x, y):
    bits.put(coord(x, 612), 16)
    bits.put(coord(y, 792), 16)


def put_colour(bits, colour):
    for c in colour:
        bits.put(max(0, min(255, int(round(c * 255)))), 8)


MESH_DECODE_RGB = b"/Decode [0 612 0 792 0 1 0 1 0 1]"
MESH_DECODE_T = b"/Decode [0 612 0 792 0 1]"


def freeform(vertices, function=None):
    """vertices: (flag, x, y, colour); colour is (r, g, b), or (t,) with a Function."""
    bits = Bits()
    for flag, x, y, colour in vertices:
        bits.put(flag, 8)
        put_point(bits, x, y)
        put_colour(bits, colour)
        bits.align()
    if function:
        head = (b"/ShadingType 4 /ColorSpace /DeviceRGB /BitsPerCoordinate 16 /BitsPerComponent 8 "
                b"/BitsPerFlag 8 " + MESH_DECODE_T + b" /Function " + function)
    else:
        head = (b"/ShadingType 4 /ColorSpace /DeviceRGB /BitsPerCoordinate 16 /BitsPerComponent 8 "
                b"/BitsPerFlag 8 " + MESH_DECODE_RGB)
    return stream(head, bytes(bits.data))


def lattice(rows):
    bits = Bits()
    for row in rows:
        for x, y, colour in row:
            put_point(bits, x, y)
            put_colour(bits, colour)
            bits.align()
    head = (b"/ShadingType 5 /ColorSpace /DeviceRGB /BitsPerCoordinate 16 /BitsPerComponent 8 "
            b"/VerticesPerRow %d " % len(rows[0]) + MESH_DECODE_RGB)
    return stream(head, bytes(bits.data))


def patches(kind, items):
    """items: (flag, points, colours) in stream order."""
    bits = Bits()
    for flag, points, colours in items:
        bits.put(flag, 8)
        for x, y in points:
            put_point(bits, x, y)
        for c in colours:
            put_colour(bits, c)
        bits.align()
    head = (b"/ShadingType %d /ColorSpace /DeviceRGB /BitsPerCoordinate 16 /BitsPerComponent 8 "
            b"/BitsPerFlag 8 " % kind + MESH_DECODE_RGB)
    return stream(head, bytes(bits.data))


def title(text):
    return b"BT /F0 14 Tf 72 740 Td (" + text.encode() + b") Tj ET\n"


HELVETICA = b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"


def handmade_shadings(out):
    pages = []
    # Axial: a box wider than the axis (ends not extended leave white), and a slanted extended one.
    axial0 = (b"<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [150 0 450 0] /Function " +
              exp_function("1 0 0", "0 0 1") + b" >>")
    stitch = (b"<< /FunctionType 3 /Domain [0 1] /Bounds [0.4] /Encode [0 1 0 1] /Functions [" +
              exp_function("1 1 0", "0 0.6 0") + b" " + exp_function("0 0.6 0", "0.2 0 0.4") + b"] >>")
    axial1 = (b"<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [200 100 400 300] /Extend [true true] /Function " +
              stitch + b" >>")
    pages.append((title("Axial") + b"q 80 460 452 220 re W n /A0 sh Q\n"
                  b"q 80 80 452 340 re W n /A1 sh Q\n",
                  {b"Shading": {b"A0": axial0, b"A1": axial1}, b"Font": {b"F0": HELVETICA}}))
    # Radial: nested circles without extension, and a focus inside an extended pair.
    radial0 = (b"<< /ShadingType 3 /ColorSpace /DeviceRGB /Coords [300 570 20 320 580 110] /Function " +
               exp_function("1 1 1", "0.1 0.3 0.8") + b" >>")
    radial1 = (b"<< /ShadingType 3 /ColorSpace /DeviceGray /Coords [260 220 0 300 250 120] /Extend [true true] "
               b"/Function << /FunctionType 2 /Domain [0 1] /C0 [1] /C1 [0.15] /N 1.5 >> >>")
    pages.append((title("Radial") + b"q 80 440 452 260 re W n /R0 sh Q\n"
                  b"q 80 80 452 320 re W n /R1 sh Q\n",
                  {b"Shading": {b"R0": radial0, b"R1": radial1}, b"Font": {b"F0": HELVETICA}}))
    # A function-based shading of a sampled function (2 x 2 RGB samples), and a free-form mesh of a
    # fan and a strip (flags 0, 2, 2, then 0, 1, 1).
    samples = bytes([255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 0])
    sampled = stream(b"/FunctionType 0 /Domain [0 1 0 1] /Range [0 1 0 1 0 1] /Size [2 2] /BitsPerSample 8",
                     samples)
    function_based = (b"<< /ShadingType 1 /ColorSpace /DeviceRGB /Domain [0 1 0 1] /Matrix [300 0 0 200 150 480] "
                      b"/Function 90 0 R >>")
    free = freeform([(0, 320, 300, (1, 0, 0)), (0, 170, 300, (0, 1, 0)), (0, 250, 420, (0, 0, 1)),
                     (2, 420, 400, (1, 1, 0)), (2, 450, 280, (0, 1, 1)),
                     (0, 100, 100, (1, 0.5, 0)), (0, 200, 100, (0.5, 0, 1)), (0, 120, 220, (0, 0.5, 0.2)),
                     (1, 260, 200, (0.9, 0.9, 0.9)), (1, 330, 120, (0.2, 0.2, 0.2))])
    pages.append((title("Function-based and free-form") + b"/F1 sh /M0 sh\n",
                  {b"Shading": {b"F1": function_based, b"M0": free}, b"Font": {b"F0": HELVETICA}}, sampled))
    # A lattice of 4 x 3 vertices and a free-form mesh whose vertices carry a parameter.
    rows = []
    for j in range(3):
        rows.append([(120 + i * 120 + (j * 20 if i % 2 else 0), 450 + j * 100,
                      ((i / 3), (j / 2), 1 - (i / 3) * (j / 2))) for i in range(4)])
    mesh_t = freeform([(0, 120, 120, (0,)), (0, 480, 140, (0.5,)), (0, 300, 380, (1,)),
                       (1, 520, 360, (0.25,))], exp_function("0 0.2 0.6", "1 0.8 0"))
    pages.append((title("Lattice and a mesh with a Function") + b"/L0 sh /M1 sh\n",
                  {b"Shading": {b"L0": lattice(rows), b"M1": mesh_t}, b"Font": {b"F0": HELVETICA}}))
    # Coons patches: one with curved sides, then one that shares its edge (flag 2).
    first = [(100, 420), (80, 520), (120, 620), (100, 700), (200, 720), (300, 680), (380, 700),
             (400, 600), (360, 520), (390, 420), (300, 380), (200, 440)]
    second = [(260, 300), (180, 360), (120, 330), (100, 250), (200, 200), (300, 260), (360, 220), (400, 330)]
    coons = patches(6, [(0, first, [(1, 0, 0), (0, 1, 0), (0, 0, 1), (1, 1, 0)]),
                        (2, second, [(1, 0, 1), (0, 1, 1)])])
    pages.append((title("Coons patches") + b"/C0 sh\n",
                  {b"Shading": {b"C0": coons}, b"Font": {b"F0": HELVETICA}}))
    # A tensor-product patch with pulled inner points, and a radial sh through a squashing, turning
    # matrix.
    boundary = [(100, 420), (120, 520), (90, 620), (110, 700), (220, 690), (320, 720), (420, 700),
                (400, 610), (430, 520), (410, 420), (300, 440), (200, 400)]
    inner = [(180, 500), (200, 640), (340, 620), (320, 480)]
    tensor = patches(7, [(0, boundary + inner, [(0.9, 0.1, 0.1), (0.1, 0.1, 0.9), (0.1, 0.9, 0.1),
                                                (0.9, 0.9, 0.1)])])
    ellipse = (b"<< /ShadingType 3 /ColorSpace /DeviceRGB /Coords [-40 30 20 0 0 200] /Function " +
               exp_function("1 0.9 0.2", "0.5 0 0.2") + b" >>")
    pages.append((title("Tensor patch and an ellipse") + b"/T0 sh\n"
                  b"q 80 60 450 300 re W n 0.866 0.5 -0.25 0.433 300 210 cm /E0 sh Q\n",
                  {b"Shading": {b"T0": tensor, b"E0": ellipse}, b"Font": {b"F0": HELVETICA}}))
    # Shading patterns with a turned Matrix: a star filled, a wide curve stroked, a ring filled
    # with a radial pattern.
    fill_pattern = (b"<< /PatternType 2 /Matrix [0.8 0.6 -0.6 0.8 300 450] /Shading << /ShadingType 2 "
                    b"/ColorSpace /DeviceRGB /Coords [-150 0 150 0] /Extend [true true] /Function " +
                    exp_function("0.9 0.1 0.3", "0.1 0.4 0.9") + b" >> >>")
    stroke_pattern = (b"<< /PatternType 2 /Matrix [1 0 0 1 300 200] /Shading << /ShadingType 3 "
                      b"/ColorSpace /DeviceRGB /Coords [0 0 10 0 0 220] /Extend [true true] /Function " +
                      exp_function("0 0.5 0", "0.9 0.6 0") + b" >> >>")
    star = b"300 620 m 350 480 l 470 470 l 370 400 l 410 270 l 300 350 l 190 270 l 230 400 l 130 470 l 250 480 l h\n"
    pages.append((title("Shading patterns") + b"/Pattern cs /P0 scn " + star + b"f\n"
                  b"/Pattern CS /P1 SCN 24 w 1 J 100 120 m 200 320 400 40 520 260 c S\n",
                  {b"Pattern": {b"P0": fill_pattern, b"P1": stroke_pattern}, b"Font": {b"F0": HELVETICA}}))
    assert len(pages) == len(HANDMADE_PAGES)
    # The function-based shading's sampled function is one object of its own, numbered 90.
    flat = []
    extra = None
    for page in pages:
        if len(page) == 3:
            extra = page[2]
        flat.append((page[0], page[1]))
    write_pages_with(out, flat, {90: extra})


def write_pages_with(out, pages, fixed):
    """write_pages, with objects of fixed numbers (padding objects fill the gap)."""
    objects = [b"<< /Type /Catalog /Pages 2 0 R >>", None]
    kids = []
    for content, resources in pages:
        page_at = len(objects)
        objects.append(None)
        kids.append(page_at + 1)
        objects.append(stream(b"", content))
        res = b"<< "
        for category, named in resources.items():
            res += b"/" + category + b" << "
            for name, body in named.items():
                objects.append(body)
                res += b"/" + name + b" %d 0 R " % len(objects)
            res += b">> "
        res += b">>"
        objects[page_at] = (b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources " + res +
                            b" /Contents %d 0 R >>" % (page_at + 2))
    for number in sorted(fixed):
        if len(objects) >= number:
            raise RuntimeError("fixed object number taken")
        while len(objects) < number - 1:
            objects.append(b"null")
        objects.append(fixed[number])
    objects[1] = b"<< /Type /Pages /Kids [" + b" ".join(b"%d 0 R" % k for k in kids) + b"] /Count %d >>" % len(kids)
    write_objects(out, objects, b"1.4")


def reportlab_gradients(out):
    from reportlab.lib.colors import Color
    from reportlab.pdfgen import canvas
    c = canvas.Canvas(out, pagesize=(612, 792))
    c.setFont("Helvetica", 14)
    c.drawString(72, 740, "reportlab gradients")
    c.saveState()
    p = c.beginPath()
    p.rect(72, 500, 220, 200)
    c.clipPath(p, stroke=0)
    c.linearGradient(90, 520, 280, 680, (Color(1, 0, 0), Color(1, 1, 0), Color(0, 0, 1)), extend=False)
    c.restoreState()
    c.saveState()
    p = c.beginPath()
    p.circle(440, 600, 100)
    c.clipPath(p, stroke=0)
    c.radialGradient(420, 620, 100, (Color(1, 1, 1), Color(0.2, 0.5, 0.2)), extend=True)
    c.restoreState()
    c.saveState()
    p = c.beginPath()
    p.moveTo(100, 120)
    p.lineTo(300, 420)
    p.lineTo(520, 160)
    p.close()
    c.clipPath(p, stroke=0)
    c.linearGradient(100, 120, 520, 420, (Color(0.1, 0.1, 0.5), Color(0.9, 0.5, 0.1)), extend=True)
    c.restoreState()
    c.showPage()
    c.save()


SVG = """<svg xmlns="http://www.w3.org/2000/svg" width="612" height="792" viewBox="0 0 612 792">
<defs>
 <linearGradient id="lin" x1="0" y1="0" x2="1" y2="0.3">
  <stop offset="0" stop-color="#e02020"/><stop offset="0.5" stop-color="#20e020"/><stop offset="1" stop-color="#2020e0"/>
 </linearGradient>
 <radialGradient id="rad" cx="0.5" cy="0.5" r="0.5" fx="0.35" fy="0.35">
  <stop offset="0" stop-color="#ffffff"/><stop offset="1" stop-color="#803000"/>
 </radialGradient>
 <linearGradient id="turned" gradientUnits="userSpaceOnUse" x1="80" y1="450" x2="200" y2="450"
   gradientTransform="rotate(30 300 500)" spreadMethod="pad">
  <stop offset="0" stop-color="#004080"/><stop offset="1" stop-color="#f0c000"/>
 </linearGradient>
 <linearGradient id="stroke" x1="0" y1="0" x2="1" y2="1">
  <stop offset="0" stop-color="#ff00ff"/><stop offset="1" stop-color="#00a0a0"/>
 </linearGradient>
</defs>
<rect x="60" y="60" width="240" height="160" fill="url(#lin)"/>
<ellipse cx="440" cy="150" rx="120" ry="80" fill="url(#rad)"/>
<path d="M80 300 L540 320 L500 600 L100 560 Z" fill="url(#turned)"/>
<path d="M100 700 C200 620 400 780 520 680" fill="none" stroke="url(#stroke)" stroke-width="30"/>
</svg>
"""


def cairo_gradients(out):
    need("rsvg-convert")
    with tempfile.TemporaryDirectory() as folder:
        svg = os.path.join(folder, "g.svg")
        with open(svg, "w") as f:
            f.write(SVG)
        run(["rsvg-convert", "-f", "pdf", "-o", out, svg])


HOSTILE_PAGES = ["many-triangles", "many-patches", "huge-coordinates", "bad-width", "orphan-patch",
                 "degenerate", "cut-stream"]


def hostile_shadings(out):
    pages = []
    font = {b"F0": HELVETICA}
    # A strip whose every vertex makes a triangle over the whole page: 400 000 triangles.
    bits = Bits()
    corners = [(0, 0), (612, 0), (0, 792), (612, 792)]
    for i in range(400002):
        x, y = corners[i % 4]
        bits.put(0 if i < 3 else 1, 8)
        put_point(bits, x, y)
        put_colour(bits, ((i % 7) / 7, (i % 5) / 5, 0.5))
    strip = stream(b"/ShadingType 4 /ColorSpace /DeviceRGB /BitsPerCoordinate 16 /BitsPerComponent 8 /BitsPerFlag 8 " +
                   MESH_DECODE_RGB + b" /Filter /FlateDecode", zlib.compress(bytes(bits.data), 9))
    pages.append((b"/S0 sh\n", {b"Shading": {b"S0": strip}}))
    # 100000 Coons patches, each over the whole page.
    bits = Bits()
    boundary = [(0, 0), (0, 264), (0, 528), (0, 792), (204, 792), (408, 792), (612, 792), (612, 528),
                (612, 264), (612, 0), (408, 0), (204, 0)]
    one = Bits()
    one.put(0, 8)
    for x, y in boundary:
        put_point(one, x, y)
    for c in [(1, 0, 0), (0, 1, 0), (0, 0, 1), (1, 1, 0)]:
        put_colour(one, c)
    many = stream(b"/ShadingType 6 /ColorSpace /DeviceRGB /BitsPerCoordinate 16 /BitsPerComponent 8 /BitsPerFlag 8 " +
                  MESH_DECODE_RGB + b" /Filter /FlateDecode", zlib.compress(bytes(one.data) * 100000, 9))
    pages.append((b"/S0 sh\n", {b"Shading": {b"S0": many}}))
    # Coordinates decoded to 1e30 and -1e30.
    huge = freeform([(0, 0, 0, (1, 0, 0)), (0, 612, 0, (0, 1, 0)), (0, 300, 792, (0, 0, 1)),
                     (1, 612, 792, (1, 1, 0))]).replace(b"/Decode [0 612 0 792", b"/Decode [-1e30 1e30 -1e30 1e30")
    pages.append((b"/S0 sh\n", {b"Shading": {b"S0": huge}}))
    # A bit width no mesh has, and a first patch that continues a previous one.
    seven = freeform([(0, 0, 0, (1, 0, 0)), (0, 612, 0, (0, 1, 0)), (0, 300, 792, (0, 0, 1))]).replace(
        b"/BitsPerCoordinate 16", b"/BitsPerCoordinate 7")
    lone = Bits()
    lone.put(2, 8)
    for k in range(8):
        put_point(lone, 100 + k, 100)
    put_colour(lone, (1, 0, 0))
    put_colour(lone, (0, 1, 0))
    orphan = stream(b"/ShadingType 6 /ColorSpace /DeviceRGB /BitsPerCoordinate 16 /BitsPerComponent 8 /BitsPerFlag 8 " +
                    MESH_DECODE_RGB, bytes(lone.data))
    pages.append((b"/S0 sh\n", {b"Shading": {b"S0": seven}}))
    pages.append((b"/S0 sh\n", {b"Shading": {b"S0": orphan}}))
    # An axial axis of no length, radial circles of no size, a flat function-based Matrix.
    flat_axial = (b"<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [300 400 300 400] /Extend [true true] /Function " +
                  exp_function("1 0 0", "0 0 1") + b" >>")
    point_radial = (b"<< /ShadingType 3 /ColorSpace /DeviceRGB /Coords [300 400 0 300 400 0] /Extend [true true] "
                    b"/Function " + exp_function("1 0 0", "0 0 1") + b" >>")
    flat_function = b"<< /ShadingType 1 /ColorSpace /DeviceRGB /Matrix [0 0 0 0 10 10] /Function 200 0 R >>"
    calculator = stream(b"/FunctionType 4 /Domain [0 1 0 1] /Range [0 1 0 1 0 1]", b"{ pop dup dup }")
    pages.append((b"/S0 sh /S1 sh /S2 sh\n",
                  {b"Shading": {b"S0": flat_axial, b"S1": point_radial, b"S2": flat_function}}))
    # A mesh whose compressed data stops half way.
    bits = Bits()
    for i in range(3000):
        bits.put(0 if i < 3 else 1, 8)
        put_point(bits, (i * 37) % 612, (i * 91) % 792)
        put_colour(bits, (0.2, (i % 9) / 9, 0.7))
    packed = zlib.compress(bytes(bits.data), 9)
    cut = stream(b"/ShadingType 4 /ColorSpace /DeviceRGB /BitsPerCoordinate 16 /BitsPerComponent 8 /BitsPerFlag 8 " +
                 MESH_DECODE_RGB + b" /Filter /FlateDecode", packed[:len(packed) // 2])
    pages.append((b"/S0 sh\n", {b"Shading": {b"S0": cut}}))
    assert len(pages) == len(HOSTILE_PAGES)
    write_pages_with(out, pages, {200: calculator})


PRODUCERS = {
    "handmade-shadings": handmade_shadings,
    "reportlab-gradients": reportlab_gradients,
    "cairo-gradients": cairo_gradients,
    "hostile-shadings": hostile_shadings,
}



if __name__ == "__main__":
    sys.exit(producer_main(PRODUCERS, __doc__))
