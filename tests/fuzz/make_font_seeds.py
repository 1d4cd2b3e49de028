#!/usr/bin/python3
"""Writes the seed corpus of fuzz_fonts: small font programs cut from Debian fonts.

    tests/fuzz/make_font_seeds.py OUTPUT_FOLDER

Each seed is one reader byte (0 TrueType, 1 bare CFF, 2 Type 1, 3 OpenType with a "CFF " table)
followed by the program. The programs keep a few glyphs each, among them a compound TrueType glyph,
a glyph whose charstring calls a subroutine and a CID-keyed CFF, so the fuzzer starts inside the
interesting paths. Needs python3-fonttools and t1utils; a font that is not installed is skipped.
The committed corpus under tests/fuzz/corpus/fonts/ was made with this script.
"""
import io
import os
import re
import subprocess
import sys

from fontTools import subset
from fontTools.ttLib import TTFont

TRUETYPE, CFF, TYPE1, OPENTYPE = 0, 1, 2, 3

DEJAVU = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
LIBERATION = "/usr/share/fonts/truetype/liberation2/LiberationSerif-Regular.ttf"
NIMBUS_OTF = "/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf"
NIMBUS_T1 = "/usr/share/fonts/type1/urw-base35/NimbusSans-Regular.t1"
NOTO_CJK = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc"


def subset_font(path, text, font_number=0, keep_hinting=True, desubroutinize=False):
    """The font cut down to the glyphs of text (and .notdef), as a TTFont."""
    options = subset.Options()
    options.font_number = font_number
    options.hinting = keep_hinting
    options.desubroutinize = desubroutinize
    options.notdef_outline = True
    options.name_IDs = []
    options.layout_features = []
    options.drop_tables += ["GSUB", "GPOS", "GDEF", "kern", "DSIG", "BASE", "VORG", "vhea", "vmtx"]
    font = subset.load_font(path, options, lazy=False)
    subsetter = subset.Subsetter(options)
    subsetter.populate(text=text)
    subsetter.subset(font)
    return font


def sfnt_bytes(font):
    out = io.BytesIO()
    font.save(out)
    return out.getvalue()


def type1_seed(path, glyphs):
    """A Type 1 program (PFA) with only the named CharStrings, rebuilt through t1disasm/t1asm."""
    text = subprocess.run(["t1disasm", path], check=True, capture_output=True, text=True).stdout
    head, sep, rest = text.partition("/CharStrings ")
    if not sep:
        raise ValueError("no CharStrings in " + path)
    count_line, _, body = rest.partition("\n")
    entries = re.findall(r"^(/(\S+) \{.*?^\t\}ND\n)", body, flags=re.M | re.S)
    tail = body[body.rfind("}ND\n") + 4:]
    kept = [entry for entry, name in entries if name in glyphs]
    count_line = re.sub(r"^\d+", str(len(kept)), count_line)
    clear = head + sep + count_line + "\n" + "".join(kept) + tail
    return subprocess.run(["t1asm", "-a"], input=clear.encode("latin-1"), check=True,
                          capture_output=True).stdout


def dict_int(value):
    """A DICT integer in the five-byte form, so a DICT's size does not depend on the offsets in it."""
    return bytes([29]) + value.to_bytes(4, "big", signed=True)


def dict_real(text):
    """A DICT real: the nibbles of text (digits, ".", "E", "-"), then the end nibble."""
    codes = {".": 0xA, "E": 0xB, "-": 0xE}
    nibbles = [codes[c] if c in codes else int(c) for c in text] + [0xF]
    if len(nibbles) % 2:
        nibbles.append(0xF)
    return bytes([30] + [nibbles[i] << 4 | nibbles[i + 1] for i in range(0, len(nibbles), 2)])


def cff_index(items):
    """A CFF INDEX of the byte strings."""
    if not items:
        return b"\0\0"
    offsets = [1]
    for item in items:
        offsets.append(offsets[-1] + len(item))
    size = 1 if offsets[-1] < 256 else 2
    out = len(items).to_bytes(2, "big") + bytes([size])
    for offset in offsets:
        out += offset.to_bytes(size, "big")
    return out + b"".join(items)


def hand_cff(top_ops, private_ops):
    """A hand-written CFF program of .notdef and "A" whose top and Private DICTs start with the
    given operators, so their operands can be of any kind (reals where integers belong)."""
    header = bytes([1, 0, 4, 4])
    head = header + cff_index([b"HandFont"])
    tail = cff_index([b"Hand"]) + cff_index([])

    def top(charset, charstrings, private_size, private_offset):
        return (top_ops + dict_int(charset) + bytes([15]) + dict_int(charstrings) + bytes([17])
                + dict_int(private_size) + dict_int(private_offset) + bytes([18]))

    at = len(head) + len(cff_index([top(0, 0, 0, 0)])) + len(tail)
    charset = bytes([0, 0, 34])  # format 0: glyph 1 is "A"
    # 50 0 rmoveto 0 100 rlineto 100 -100 rlineto endchar
    glyph_a = bytes([189, 139, 21, 139, 239, 5, 239, 39, 5, 14])
    charstrings = cff_index([bytes([14]), glyph_a])
    private = private_ops + dict_int(500) + bytes([20])
    charstrings_at = at + len(charset)
    private_at = charstrings_at + len(charstrings)
    return (head + cff_index([top(at, charstrings_at, len(private), private_at)]) + tail
            + charset + charstrings + private)


def main():
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    seeds = {}

    if os.path.exists(DEJAVU):
        # "Ä" and "é" are compound glyphs in DejaVu Sans.
        seeds["dejavu-compound.ttf"] = (TRUETYPE, sfnt_bytes(subset_font(DEJAVU, "AÄeé%")))
    if os.path.exists(LIBERATION):
        seeds["liberation-unhinted.ttf"] = (
            TRUETYPE, sfnt_bytes(subset_font(LIBERATION, "Qgx", keep_hinting=False)))
    if os.path.exists(NIMBUS_OTF):
        nimbus = subset_font(NIMBUS_OTF, "ABag&")
        seeds["nimbus.otf"] = (OPENTYPE, sfnt_bytes(nimbus))
        seeds["nimbus.cff"] = (CFF, nimbus.getTableData("CFF "))
    if os.path.exists(NOTO_CJK):
        noto = subset_font(NOTO_CJK, "\u4e00\u6587\u5b57", font_number=0)
        seeds["noto-cid.cff"] = (CFF, noto.getTableData("CFF "))
        seeds["noto-cid.otf"] = (OPENTYPE, sfnt_bytes(noto))
    if os.path.exists(NIMBUS_T1):
        seeds["nimbus.pfa"] = (TYPE1, type1_seed(NIMBUS_T1, {".notdef", "A", "B", "Aacute", "o"}))

    # DICT operands of every kind: reals where integers belong, inside and outside their range.
    seeds["hand-dict-reals.cff"] = (CFF, hand_cff(
        dict_real("391.5") + bytes([4]) + dict_real("1234.5") + bytes([13])
        + dict_real("-3.5") + bytes([12, 3]),
        dict_real("-10.7") + dict_real("10") + dict_real("500") + dict_real("10") + bytes([6])
        + dict_real("80") + dict_real("5.5") + bytes([12, 12])))
    seeds["hand-dict-range.cff"] = (CFF, hand_cff(
        dict_real("3E9") + bytes([13]) + dict_real("-3E9") + bytes([4]),
        dict_real("3E38") + dict_real("3E38") + bytes([12, 12])))

    for name, (reader, program) in sorted(seeds.items()):
        with open(os.path.join(out, name), "wb") as f:
            f.write(bytes([reader]) + program)
        print(f"{name}: {len(program)} bytes")
    return 0


if __name__ == "__main__":
    sys.exit(main())
