#!/usr/bin/python3
"""Writes data/fonts/builtin/fonts.dir, the table of the built-in disc fonts: the Type 1 files of
the URW base 35 (Debian's fonts-urw-base35), each described by an X logical font description
under the name of the standard font it stands in for (helvetica, times, courier ...), so that a
document's standard font name finds its file.

usage: gen_builtinfonts.py [URW_FOLDER [OUT]]
  URW_FOLDER  the folder of the .t1 and .afm files (default /usr/share/fonts/type1/urw-base35)
  OUT         the table to write (default data/fonts/builtin/fonts.dir beside this script's folder)
"""
import os
import sys

# The standard family each URW family replaces; a Narrow family keeps its set width apart.
FAMILIES = {
    "Nimbus Sans": ("helvetica", "normal"),
    "Nimbus Sans Narrow": ("helvetica", "narrow"),
    "Nimbus Roman": ("times", "normal"),
    "Nimbus Mono PS": ("courier", "normal"),
    "Standard Symbols PS": ("symbol", "normal"),
    "D050000L": ("zapf dingbats", "normal"),
    "URW Gothic": ("avant garde", "normal"),
    "URW Bookman": ("bookman", "normal"),
    "C059": ("new century schoolbook", "normal"),
    "P052": ("palatino", "normal"),
    "Z003": ("zapf chancery", "normal"),
}

# AFM weights as X names them: a regular face is "medium".
WEIGHTS = {"regular": "medium", "roman": "medium", "medium": "medium", "book": "book", "light": "light",
           "bold": "bold", "demi": "demibold"}


def afm_fields(path):
    fields = {}
    with open(path, encoding="latin-1") as f:
        for line in f:
            key, _, value = line.strip().partition(" ")
            if key in ("FamilyName", "Weight", "ItalicAngle", "FontName") and key not in fields:
                fields[key] = value.strip()
            if key == "StartCharMetrics":
                break
    return fields


def entries(folder):
    rows = []
    for name in sorted(os.listdir(folder)):
        if not name.endswith(".afm"):
            continue
        program = name[:-4] + ".t1"
        if not os.path.exists(os.path.join(folder, program)):
            continue
        fields = afm_fields(os.path.join(folder, name))
        family, width = FAMILIES[fields["FamilyName"]]
        weight = WEIGHTS[fields["Weight"].lower()]
        angle = float(fields.get("ItalicAngle", "0"))
        # Sans faces lean (oblique); the others have italic designs.
        slant = "r" if angle == 0 else ("o" if "Oblique" in fields["FontName"] or family in ("helvetica", "courier")
                                        else "i")
        spacing = "m" if family == "courier" else "p"
        # Regular faces first in each family, so that ties go to them.
        order = (family, width != "normal", weight not in ("medium", "book", "light"), slant != "r")
        rows.append((order, "%s -urw-%s-%s-%s-%s--0-0-0-0-%s-0-iso8859-1" % (program, family, weight, slant, width,
                                                                              spacing)))
    return [row for _, row in sorted(rows)]


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else "/usr/share/fonts/type1/urw-base35"
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[2] if len(sys.argv) > 2 else os.path.join(here, "..", "data", "fonts", "builtin", "fonts.dir")
    rows = entries(folder)
    if not rows:
        sys.stderr.write("no URW base 35 fonts in %s\n" % folder)
        return 1
    os.makedirs(os.path.dirname(out), exist_ok=True)
    with open(out, "w") as f:
        f.write("%d\n" % len(rows))
        f.write("".join(row + "\n" for row in rows))
    return 0


if __name__ == "__main__":
    sys.exit(main())
