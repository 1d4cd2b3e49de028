#!/usr/bin/python3
"""Writes the artwork of the standard stamps and of the Text note icons as small PDF files.

usage: make_annot_artwork.py [DATA_FOLDER]   (default: the data folder of this source tree)

Writes DATA_FOLDER/stamps-EN/NAME.pdf for each of the 23 standard stamp names and
DATA_FOLDER/fonts/icons/NAME.pdf and NAMEDown.pdf for each standard Text icon. Each file is one
page whose MediaBox is the artwork's size; the engine uses its first page as it is. A stamp is a
rounded frame with its word in capitals in the standard font Helvetica-Bold (not embedded); an icon
is filled with DeviceRGB yellow (1 1 0), which the engine replaces by the annotation's colour, and
outlined in a dark grey that stays. The output is the same bytes on every run.
"""
import os
import sys

STAMPS = ["Approved", "AsIs", "Confidential", "Departmental", "Draft", "Experimental", "Expired", "Final",
          "ForComment", "ForPublicRelease", "NotApproved", "NotForPublicRelease", "Sold", "TopSecret", "SignHere",
          "Witness", "InitialHere", "Completed", "Void", "PreliminaryResults", "InformationOnly", "Accepted",
          "Rejected"]
GREEN = {"Approved", "Accepted", "Completed", "Final"}
RED = {"NotApproved", "Rejected", "Void", "Confidential", "TopSecret", "Expired"}

# Helvetica-Bold advance widths (thousandths of the size) of the space and the capitals.
WIDTHS = {" ": 278, "A": 722, "B": 722, "C": 722, "D": 722, "E": 667, "F": 611, "G": 778, "H": 722, "I": 278,
          "J": 556, "K": 722, "L": 611, "M": 833, "N": 722, "O": 778, "P": 667, "Q": 778, "R": 722, "S": 667,
          "T": 611, "U": 722, "V": 667, "W": 944, "X": 667, "Y": 667, "Z": 611, "?": 611}
CAP_HEIGHT = 0.718

# The icons and their sizes (the sizes the engine gives a Text note of each icon).
ICONS = {"Note": (18, 20), "Comment": (19, 20), "Help": (21, 23), "Insert": (12, 13), "Key": (25, 13),
         "NewParagraph": (21, 24), "Paragraph": (21, 24)}

KAPPA = 0.5523


def num(v):
    """A number as PDF syntax: at most three decimals, no exponent, no trailing zeros."""
    text = "%.3f" % v
    text = text.rstrip("0").rstrip(".")
    return "0" if text in ("-0", "") else text


def words(name):
    out = ""
    for i, c in enumerate(name):
        if i and c.isupper() and not name[i - 1].isupper():
            out += " "
        out += c.upper()
    return out


def text_width(text, size):
    return sum(WIDTHS[c] for c in text) * size / 1000.0


def rounded_rect(x0, y0, x1, y1, r):
    k = r * KAPPA
    ops = [
        "%s %s m" % (num(x0 + r), num(y0)),
        "%s %s l" % (num(x1 - r), num(y0)),
        "%s %s %s %s %s %s c" % (num(x1 - r + k), num(y0), num(x1), num(y0 + r - k), num(x1), num(y0 + r)),
        "%s %s l" % (num(x1), num(y1 - r)),
        "%s %s %s %s %s %s c" % (num(x1), num(y1 - r + k), num(x1 - r + k), num(y1), num(x1 - r), num(y1)),
        "%s %s l" % (num(x0 + r), num(y1)),
        "%s %s %s %s %s %s c" % (num(x0 + r - k), num(y1), num(x0), num(y1 - r + k), num(x0), num(y1 - r)),
        "%s %s l" % (num(x0), num(y0 + r)),
        "%s %s %s %s %s %s c" % (num(x0), num(y0 + r - k), num(x0 + r - k), num(y0), num(x0 + r), num(y0)),
        "h",
    ]
    return "\n".join(ops)


def circle(cx, cy, r):
    k = r * KAPPA
    return "\n".join([
        "%s %s m" % (num(cx + r), num(cy)),
        "%s %s %s %s %s %s c" % (num(cx + r), num(cy + k), num(cx + k), num(cy + r), num(cx), num(cy + r)),
        "%s %s %s %s %s %s c" % (num(cx - k), num(cy + r), num(cx - r), num(cy + k), num(cx - r), num(cy)),
        "%s %s %s %s %s %s c" % (num(cx - r), num(cy - k), num(cx - k), num(cy - r), num(cx), num(cy - r)),
        "%s %s %s %s %s %s c" % (num(cx + k), num(cy - r), num(cx + r), num(cy - k), num(cx + r), num(cy)),
        "h",
    ])


def polygon(points):
    ops = ["%s %s m" % (num(points[0][0]), num(points[0][1]))]
    ops += ["%s %s l" % (num(x), num(y)) for x, y in points[1:]]
    ops.append("h")
    return "\n".join(ops)


def pdf(width, height, content, font):
    """One page of the given size drawing content; Helvetica-Bold as /F1 when font is set."""
    body = content.encode("ascii")
    resources = "<< /Font << /F1 5 0 R >> >>" if font else "<< >>"
    objects = [
        b"<< /Type /Catalog /Pages 2 0 R >>",
        b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        ("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 %s %s] /Resources %s /Contents 4 0 R >>"
         % (num(width), num(height), resources)).encode("ascii"),
        b"<< /Length %d >>\nstream\n" % len(body) + body + b"\nendstream",
    ]
    if font:
        objects.append(b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica-Bold /Encoding /WinAnsiEncoding >>")
    out = bytearray(b"%PDF-1.4\n%\xe2\xe3\xcf\xd3\n")
    offsets = []
    for i, body_bytes in enumerate(objects, 1):
        offsets.append(len(out))
        out += b"%d 0 obj\n" % i + body_bytes + b"\nendobj\n"
    xref = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
    for offset in offsets:
        out += b"%010d 00000 n \n" % offset
    out += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objects) + 1, xref)
    return bytes(out)


def stamp(name):
    text = words(name)
    size = 18.0
    pad = 14.0
    width = round(text_width(text, size) + 2 * pad)
    height = 36
    if name in GREEN:
        colour = "0 0.5 0.1"
    elif name in RED:
        colour = "0.75 0.05 0.05"
    else:
        colour = "0.1 0.25 0.7"
    x = (width - text_width(text, size)) / 2
    y = (height - CAP_HEIGHT * size) / 2
    content = "\n".join([
        "q",
        "%s RG %s rg" % (colour, colour),
        "2.5 w",
        rounded_rect(1.25, 1.25, width - 1.25, height - 1.25, 6),
        "S",
        "BT /F1 %s Tf %s %s Td (%s) Tj ET" % (num(size), num(x), num(y), text),
        "Q",
    ])
    return pdf(width, height, content, True)


def icon(name, down):
    w, h = ICONS[name]
    # The down form: a darker outline, drawn one unit lower, as if pressed.
    outline = "0.35 0.35 0.35" if down else "0.15 0.15 0.15"
    lower = 1 if down else 0
    fill = "1 1 0 rg %s RG 1 w" % outline
    dark = "%s rg" % outline
    parts = ["q", "1 0 0 1 0 %s cm" % num(-lower if down else 0), fill]
    font = False
    if name == "Note":
        parts += [polygon([(1.5, 1.5), (16.5, 1.5), (16.5, 14), (11, 18.5), (1.5, 18.5)]), "B",
                  polygon([(11, 18.5), (11, 14), (16.5, 14)]), "S",
                  "4 12 m 9 12 l 4 9 m 13 9 l 4 6 m 13 6 l S"]
    elif name == "Comment":
        parts += [rounded_rect(1, 6, 18, 19, 3), "B",
                  polygon([(5, 6.5), (4, 1), (10, 6.5)]), "B",
                  "4.5 15 m 14.5 15 l 4.5 12 m 14.5 12 l 4.5 9 m 11 9 l S"]
    elif name == "Help":
        font = True
        parts += [circle(10.5, 11.5, 9.5), "B",
                  "BT %s /F1 14 Tf %s 6.5 Td (?) Tj ET" % (dark, num(10.5 - text_width("?", 14) / 2))]
    elif name == "Insert":
        parts += [polygon([(1, 1), (6, 12), (11, 1)]), "B"]
    elif name == "Key":
        parts += [circle(6, 6.5, 5), "B",
                  polygon([(10.5, 5), (24, 5), (24, 8), (10.5, 8)]), "B",
                  polygon([(18, 5), (18, 1.5), (20, 1.5), (20, 5)]), "B",
                  polygon([(21.5, 5), (21.5, 2.5), (23.5, 2.5), (23.5, 5)]), "B",
                  "%s %s f" % (dark, circle(4.5, 6.5, 1.3))]
    elif name == "NewParagraph":
        parts += [polygon([(1, 11), (10.5, 23), (20, 11)]), "B",
                  rounded_rect(4, 1, 17, 10, 2), "B",
                  "%s 7 3 m 7 8 l 8.5 8 l 8.5 3 l h f 12.5 3 m 12.5 8 l 14 8 l 14 3 l h f" % dark]
    elif name == "Paragraph":
        parts += [circle(10.5, 12, 10), "B",
                  "%s %s f" % (dark, circle(9, 15, 3.5)),
                  "9 11.5 m 9 18.5 l 14.5 18.5 l 14.5 17.5 l 13.5 17.5 l 13.5 5 l 12.5 5 l 12.5 17.5 l "
                  "11 17.5 l 11 5 l 10 5 l 10 11.5 l h f"]
    parts.append("Q")
    return pdf(w, h, "\n".join(parts), font)


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def main():
    if len(sys.argv) > 2:
        sys.exit(__doc__)
    root = sys.argv[1] if len(sys.argv) == 2 else os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                                               "..", "data")
    for name in STAMPS:
        write(os.path.join(root, "stamps-EN", name + ".pdf"), stamp(name))
    for name in ICONS:
        write(os.path.join(root, "fonts", "icons", name + ".pdf"), icon(name, False))
        write(os.path.join(root, "fonts", "icons", name + "Down.pdf"), icon(name, True))


if __name__ == "__main__":
    main()
