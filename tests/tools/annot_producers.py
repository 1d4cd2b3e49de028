#!/usr/bin/python3
"""Makes PDF pages with annotations and form fields that carry appearance streams, for the tests
that draw annotations.

usage: annot_producers.py PRODUCER OUT   (annot_producers.py --list names the producers)

  reportlab-form  reportlab: a filled text field, a ticked check box, a radio group with one
                  button on, a choice field showing its value (the appearances are reportlab's)
  hand-written    hand-written PDF, three pages of one drawing: "shown" with annotations whose
                  appearance streams are drawn (a Square whose BBox is stretched to its Rect, a
                  FreeText of Helvetica text, a Highlight in Multiply, an Ink stroke, a Stamp, a
                  Link with a border, a Text note icon, an appearance whose Matrix turns it, a
                  check box widget whose AS picks its state); "hidden" with the same annotations
                  each hidden (Hidden, NoView, an optional content group that is off); "bare"
                  with the drawing alone; "opacity" with a magenta Square at CA 0.5; "turned"
                  the "shown" page turned by Rotate 90 (the note stays upright); "picture" with a
                  Stamp whose appearance draws a blue Flate RGB image over its rectangle
  mutool-markup   a mutool run script: Highlight, Underline, StrikeOut, Square, Circle, Ink, Line,
                  Polygon, FreeText, Text (with its Popup) and Stamp, each with the appearance
                  mutool's update() gives it; page 1 shows them, page 2 has the same ones Hidden
                  (F 2) or NoView (F 32), page 3 the drawing alone
  libreoffice-form
                  LibreOffice Writer's PDF export with form fields of a flat XML document: a text
                  box with a value, a ticked check box, a list box and a combo box with a
                  selection, two option buttons with the first on (LibreOffice stores empty
                  appearances for the text and choice fields and asks readers to build them)
Exit status 0 when OUT was written, 77 when the producer is not installed, 1 when it failed.
"""
import os
import sys
import tempfile
import zlib

from text_producers import libreoffice_export, need, producer_main, run, stream, write_objects

HAND_PAGES = ["shown", "hidden", "bare", "opacity", "turned", "picture"]

DRAWING = b"0.92 0.92 0.85 rg 0 0 400 400 re f 0.3 0.3 0.3 rg BT /F0 14 Tf 30 370 Td (Annotations) Tj ET\n"


def reportlab_form(out):
    from reportlab.lib.colors import black, blue, red, white, yellow
    from reportlab.pdfgen import canvas

    c = canvas.Canvas(out, pagesize=(300, 300))
    c.setFont("Helvetica", 12)
    c.drawString(20, 270, "Form")
    form = c.acroForm
    form.textfield(name="name", value="Filled text", x=20, y=200, width=200, height=24, borderColor=blue,
                   fillColor=yellow, textColor=black, forceBorder=True)
    form.checkbox(name="tick", checked=True, x=20, y=150, size=20, buttonStyle="check", borderColor=red,
                  fillColor=white, textColor=blue, forceBorder=True)
    for value, on, x in (("a", True, 60), ("b", False, 90)):
        form.radio(name="choice", value=value, selected=on, x=x, y=150, size=20, borderColor=red, fillColor=white,
                   textColor=blue, forceBorder=True)
    form.choice(name="pick", value="Two", options=["One", "Two"], x=20, y=100, width=120, height=20,
                borderColor=blue, fillColor=white, textColor=black, forceBorder=True)
    c.showPage()
    c.save()


def hand_written(out):
    objects = [None, None]  # catalog and page tree, filled in last

    def add(body):
        objects.append(body)
        return len(objects)

    font = add(b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>")
    ocg = add(b"<< /Type /OCG /Name (Notes) >>")
    multiply = add(b"<< /Type /ExtGState /BM /Multiply >>")

    def form(bbox, content, extra=b""):
        return add(stream(b"/Type /XObject /Subtype /Form /BBox [" + bbox + b"] /Resources << /Font << /F0 %d 0 R >> "
                          b"/ExtGState << /M %d 0 R >> >> " % (font, multiply) + extra, content))

    square = form(b"0 0 100 50", b"0 0.4 0.9 rg 0 0 100 50 re f 0.8 0 0 RG 4 w 10 10 80 30 re S")
    freetext = form(b"0 0 160 40",
                    b"0 0 0 RG 1 w 0.5 0.5 159 39 re S BT 0 0 0.6 rg /F0 16 Tf 8 14 Td (Free text) Tj ET")
    highlight = form(b"60 280 200 300", b"/M gs 1 1 0 rg 60 280 140 20 re f")
    ink = form(b"0 0 80 60", b"0 0.6 0 RG 3 w 1 J 1 j 5 5 m 30 55 l 50 10 l 75 50 l S")
    stamp = form(b"0 0 120 40",
                 b"0.9 0.1 0.1 RG 3 w 2 2 116 36 re S BT 0.9 0.1 0.1 rg /F0 20 Tf 12 12 Td (DRAFT) Tj ET")
    link = form(b"0 0 90 20", b"0 0 1 RG 1 w 0.5 0.5 89 19 re S")
    note = form(b"0 0 20 20", b"1 0.8 0 rg 0 0 0 RG 1 w 1 1 18 18 re B 0 0 0 rg 4 13 12 2 re f 4 8 12 2 re f")
    faint = form(b"0 0 60 60", b"0.7 0 0.7 rg 0 0 60 60 re f")
    turned = form(b"0 0 80 40", b"0 0.5 0.5 rg 0 0 80 20 re f 0.9 0.5 0 rg 0 20 80 20 re f",
                  b"/Matrix [0 1 -1 0 0 0] ")
    box_on = form(b"0 0 20 20", b"1 1 1 rg 0 0 0 RG 1 w 0.5 0.5 19 19 re B 0 0.5 0 rg 4 4 12 12 re f")
    box_off = form(b"0 0 20 20", b"1 1 1 rg 0 0 0 RG 1 w 0.5 0.5 19 19 re B")

    # Subtype, Rect, appearance and extra entries of each annotation, drawn on the "shown" page.
    annots = [
        (b"Square", b"30 300 230 350", b"/N %d 0 R" % square, b"/C [0.8 0 0]"),
        (b"FreeText", b"30 240 190 280", b"/N %d 0 R" % freetext, b"/DA (/Helv 16 Tf 0 0 0.6 rg)"),
        (b"Highlight", b"60 280 200 300", b"/N %d 0 R" % highlight,
         b"/C [1 1 0] /QuadPoints [60 300 200 300 60 280 200 280]"),
        (b"Ink", b"250 270 330 330", b"/N %d 0 R" % ink, b"/InkList [[255 275 280 325 300 280 325 320]]"),
        (b"Stamp", b"220 200 340 240", b"/N %d 0 R" % stamp, b"/Name /Draft"),
        (b"Link", b"30 190 120 210", b"/N %d 0 R" % link,
         b"/Border [0 0 0] /A << /S /URI /URI (https://example.org/) >>"),
        (b"Text", b"150 190 170 210", b"/N %d 0 R" % note, b"/Name /Comment /Contents (A note)"),
        (b"Square", b"120 80 160 160", b"/N %d 0 R" % turned, b""),
        (b"Widget", b"200 120 220 140", b"/N << /On %d 0 R /Off %d 0 R >>" % (box_on, box_off),
         b"/FT /Btn /T (tick) /AS /On /V /On"),
    ]
    # The page of its own: readers differ on CA over a stored appearance (the PDF standard applies it).
    faint_square = [(b"Square", b"30 100 90 160", b"/N %d 0 R" % faint, b"/CA 0.5")]
    # A picture in an appearance: its samples are decoded by the drawing, not by the page.
    side = 64
    image = add(stream(b"/Type /XObject /Subtype /Image /Width %d /Height %d /ColorSpace /DeviceRGB "
                       b"/BitsPerComponent 8 /Filter /FlateDecode" % (side, side),
                       zlib.compress(bytes([0, 0, 200]) * (side * side))))
    pictured = add(stream(b"/Type /XObject /Subtype /Form /BBox [0 0 120 40] /Resources << /XObject << /Im0 %d 0 R >> >>"
                          % image, b"q 120 0 0 40 0 0 cm /Im0 Do Q"))
    picture_stamp = [(b"Stamp", b"100 100 220 140", b"/N %d 0 R" % pictured, b"/Name /Draft")]
    # How each annotation of the "hidden" page is kept from showing, in turn.
    hiding = [b"/F 2", b"/F 32", b"/OC %d 0 R" % ocg]

    def page_annots(hidden, listed):
        refs = []
        for i, (subtype, rect, ap, extra) in enumerate(listed):
            flags = hiding[i % len(hiding)] if hidden else b"/F 4"
            refs.append(add(b"<< /Type /Annot /Subtype /" + subtype + b" /Rect [" + rect + b"] /AP << " + ap + b" >> " +
                            extra + b" " + flags + b" >>"))
        return b"[" + b" ".join(b"%d 0 R" % r for r in refs) + b"]"

    resources = b"<< /Font << /F0 %d 0 R >> >>" % font
    contents = add(stream(b"", DRAWING))
    kids = []
    for name in HAND_PAGES:
        listed = {"bare": [], "opacity": faint_square, "picture": picture_stamp}.get(name, annots)
        annots_entry = b" /Annots " + page_annots(name == "hidden", listed) if listed else b""
        rotate = b" /Rotate 90" if name == "turned" else b""
        kids.append(add(b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 400]" + rotate + b" /Resources " + resources +
                        b" /Contents %d 0 R" % contents + annots_entry + b" >>"))
    objects[0] = (b"<< /Type /Catalog /Pages 2 0 R /OCProperties << /OCGs [%d 0 R] /D << /OFF [%d 0 R] >> >> >>"
                  % (ocg, ocg))
    objects[1] = b"<< /Type /Pages /Kids [" + b" ".join(b"%d 0 R" % k for k in kids) + b"] /Count %d >>" % len(kids)
    write_objects(out, objects, b"1.6")


# The mutool run script of "mutool-markup" (mutool's coordinates run down from the top left).
MUTOOL_MARKUP = r"""
var doc = new PDFDocument();
var font = doc.addSimpleFont(new Font("Helvetica"), "Latin");
var resources = doc.addObject({Font: {F0: font}});
var contents = "%s";
for (var p = 0; p < 3; p++)
  doc.insertPage(-1, doc.addPage([0, 0, 400, 400], 0, resources, contents));
// Page 1 shows each annotation; page 2 hides each by Hidden or NoView in turn; page 3 has none.
for (var p = 0; p < 2; p++) {
  var page = doc.loadPage(p);
  var made = 0;
  var make = function (kind, set) {
    var a = page.createAnnotation(kind);
    set(a);
    if (p == 1) a.setFlags(made %% 2 ? 32 : 2);
    made++;
    a.update();
  };
  make("Highlight", function (a) { a.setColor([1, 1, 0]); a.setQuadPoints([[30, 30, 150, 30, 30, 45, 150, 45]]); });
  make("Underline", function (a) { a.setColor([0, 0, 1]); a.setQuadPoints([[30, 50, 150, 50, 30, 65, 150, 65]]); });
  make("StrikeOut", function (a) { a.setColor([1, 0, 0]); a.setQuadPoints([[30, 70, 150, 70, 30, 85, 150, 85]]); });
  make("Square", function (a) {
    a.setRect([200, 30, 300, 80]); a.setColor([0, 0.5, 0]); a.setInteriorColor([0.8, 0.9, 1]); a.setBorder(3);
  });
  make("Circle", function (a) { a.setRect([310, 30, 390, 90]); a.setColor([0.6, 0, 0.6]); a.setBorder(2); });
  make("Ink", function (a) {
    a.setColor([0, 0.4, 0]); a.setBorder(2); a.setInkList([[[40, 120], [70, 160], [100, 110], [130, 150]]]);
  });
  make("Line", function (a) { a.setColor([0.8, 0.3, 0]); a.setBorder(2); a.setLine([160, 110], [300, 160]); });
  make("Polygon", function (a) {
    a.setColor([0, 0, 0.7]); a.setInteriorColor([1, 0.9, 0.6]);
    a.setVertices([[310, 110], [390, 120], [360, 170], [320, 160]]);
  });
  make("FreeText", function (a) {
    a.setRect([30, 200, 200, 240]); a.setContents("Free text note"); a.setDefaultAppearance("Helv", 14, [0, 0, 0.6]);
  });
  make("Text", function (a) {
    a.setRect([220, 200, 240, 220]); a.setContents("A sticky note"); a.setIcon("Comment"); a.setColor([1, 0.8, 0]);
  });
  make("Stamp", function (a) { a.setRect([220, 260, 380, 310]); a.setIcon("Approved"); a.setColor([0.1, 0.5, 0.1]); });
}
doc.save(scriptArgs[0], "compress");
"""


def mutool_markup(out):
    need("mutool")
    page = DRAWING.replace(b"Annotations", b"Markup").decode("latin-1").strip()
    with tempfile.TemporaryDirectory() as work:
        script = os.path.join(work, "markup.js")
        with open(script, "w") as f:
            f.write(MUTOOL_MARKUP % page)
        run(["mutool", "run", script, out])


def libreoffice_form(out):
    def control(ident, x, width, height):
        return ('<draw:control draw:style-name="gr1" text:anchor-type="paragraph" svg:x="%scm" svg:y="0cm" '
                'svg:width="%scm" svg:height="%scm" draw:control="%s"/>' % (x, width, height, ident))

    def para(inner="", blank=0):
        return "<text:p>%s</text:p>" % inner + "<text:p/>" * blank

    body = "".join([
        para("Form controls"),
        para(control("c1", 0, 6, 0.8), 2),
        para(control("c2", 0, 4, 0.8), 2),
        para(control("c3", 0, 4, 2), 4),
        para(control("c4", 0, 4, 0.8), 2),
        para(control("c5", 0, 3, 0.8) + control("c6", 4, 3, 0.8)),
    ])
    forms = """<office:forms form:automatic-focus="false" form:apply-design-mode="false"><form:form form:name="Form">
 <form:text form:name="name" form:id="c1" form:current-value="Filled text" form:value="Filled text"/>
 <form:checkbox form:name="tick" form:id="c2" form:current-state="checked" form:state="checked" form:label="Ticked"/>
 <form:listbox form:name="pick" form:id="c3" form:size="3" form:dropdown="false"><form:option form:label="One"/>
  <form:option form:label="Two" form:current-selected="true" form:selected="true"/><form:option form:label="Three"/>
 </form:listbox>
 <form:combobox form:name="combo" form:id="c4" form:current-value="Beta" form:value="Beta" form:dropdown="true">
  <form:item form:label="Alpha"/><form:item form:label="Beta"/></form:combobox>
 <form:radio form:name="choice" form:id="c5" form:current-selected="true" form:selected="true" form:label="Yes"
  form:value="yes"/>
 <form:radio form:name="choice" form:id="c6" form:label="No" form:value="no"/>
</form:form></office:forms>"""
    text = """<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0"
 xmlns:form="urn:oasis:names:tc:opendocument:xmlns:form:1.0"
 xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0"
 office:version="1.3" office:mimetype="application/vnd.oasis.opendocument.text">
<office:automatic-styles><style:style style:name="gr1" style:family="graphic"><style:graphic-properties
 style:vertical-pos="top" style:vertical-rel="paragraph" style:horizontal-pos="from-left"
 style:horizontal-rel="paragraph"/></style:style></office:automatic-styles>
<office:body><office:text>%s
%s
</office:text></office:body></office:document>
""" % (forms, body)
    libreoffice_export("form.fodt", text, out,
                       export='pdf:writer_pdf_Export:{"ExportFormFields":{"type":"boolean","value":"true"}}')


PRODUCERS = {
    "reportlab-form": reportlab_form,
    "hand-written": hand_written,
    "mutool-markup": mutool_markup,
    "libreoffice-form": libreoffice_form,
}


if __name__ == "__main__":
    sys.exit(producer_main(PRODUCERS, __doc__))
