#!/usr/bin/python3
"""Writes the seed corpus of fuzz_fontconvert: small TrueType programs cut from Debian fonts.

    tests/fuzz/make_fontconvert_seeds.py OUTPUT_FOLDER

Each seed is a converter byte (0 the TrueType subsetter; 2 the subsetter for byte codes, in the
bytecodes-* seeds), a glyph-pick byte and the program. The
programs keep a few glyphs, among them composite glyphs (accented letters of DejaVu Sans), with
and without hinting tables, with short and long loca. Needs python3-fonttools. The committed
corpus under tests/fuzz/corpus/fontconvert/ was made with this script; its cff-* seeds (converter
byte 1, the CFF to CID conversion) are the CFF programs of tests/fuzz/corpus/fonts/ behind the bytes
1 and 0.
"""
import io
import os
import sys

from fontTools import subset

DEJAVU = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
LIBERATION = "/usr/share/fonts/truetype/liberation2/LiberationSerif-Regular.ttf"


def cut(path, text, hinting):
    options = subset.Options()
    options.hinting = hinting
    options.notdef_outline = True
    options.name_IDs = []
    options.layout_features = []
    options.drop_tables += ["GSUB", "GPOS", "GDEF", "kern", "DSIG"]
    font = subset.load_font(path, options, lazy=False)
    subsetter = subset.Subsetter(options)
    subsetter.populate(text=text)
    subsetter.subset(font)
    out = io.BytesIO()
    font.save(out)
    return out.getvalue()


SEEDS = [
    ("dejavu-composites", DEJAVU, "AÅé", False, 1),
    ("dejavu-hinted", DEJAVU, "Ab", True, 3),
    ("liberation-letters", LIBERATION, "Hello", False, 0),
]


def main():
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    for name, path, text, hinting, pick in SEEDS:
        if not os.path.exists(path):
            continue
        program = cut(path, text, hinting)
        with open(os.path.join(folder, name), "wb") as f:
            f.write(bytes([0, pick]) + program)
        with open(os.path.join(folder, "bytecodes-" + name), "wb") as f:
            f.write(bytes([2, pick]) + program)


main()
