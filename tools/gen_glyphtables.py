#!/usr/bin/python3
"""Writes fonts/zpglyphtables.cpp: the glyph-name list, the glyph-name Unicode pairs, the Latin
encoding table (Standard, MacRoman, WinAnsi, PDFDocEncoding columns) and the built-in encodings of
Symbol and ZapfDingbats.

Run by hand when the sources change; the output is committed:
    /usr/bin/python3 tools/gen_glyphtables.py [OUTPUT]
(OUTPUT defaults to fonts/zpglyphtables.cpp; the tests write a copy elsewhere to compare.)

Sources (Debian): python3-fonttools (fontTools.agl: the Adobe Glyph List and the ZapfDingbats
list; fontTools.encodings: StandardEncoding and MacRoman), Python's cp1252 codec for WinAnsi, the
AFM files of fonts-urw-base35 for the built-in encodings of Symbol and ZapfDingbats, and the
engine's own PDFDocEncoding table in content/zpdocencoding.cpp (kept in one place only).
"""
import os
import re
import sys

import fontTools.agl as agl
from fontTools.encodings.MacRoman import MacRoman
from fontTools.encodings.StandardEncoding import StandardEncoding

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
NAME_SLOTS = 16384  # ZP_GLYPH_NAME_SLOTS: a power of two, over three times the names


def fnv1a(data):
    h = 2166136261
    for b in data:
        h = ((h ^ b) * 16777619) & 0xFFFFFFFF
    return h

AFM_DIR = "/usr/share/fonts/type1/urw-base35"
SYMBOL_AFM = os.path.join(AFM_DIR, "StandardSymbolsPS.afm")
DINGBATS_AFM = os.path.join(AFM_DIR, "D050000L.afm")

# One-character names and the few names of old font programs that the list carries besides the
# Adobe Glyph List ("£" as its UTF-8 bytes).
ONE_CHARACTER_NAMES = list("0123456789!$%&()*+,-.:;<=>?[]^_{|}`@") + ["\u00a3"]
EXTRA_NAMES = ["bracelefttbt", "center", "dectab", "down", "format", "graybox", "indent",
               "largebullet", "left", "merge", "none", "notegraphic", "registeredsans",
               "registeredserif", "return", "square", "stop", "tab", "up"]

# MacRomanEncoding of PDF is Mac OS Roman without the glyphs that came from the Symbol font and the
# Apple logo; its non-breaking space (0xCA) is the glyph "space".
MAC_ONLY_CODES = [0xAD, 0xB0, 0xB2, 0xB3, 0xB6, 0xB7, 0xB8, 0xB9, 0xBA, 0xBD, 0xC3, 0xC5, 0xC6,
                  0xD7, 0xF0]
# WinAnsiEncoding codes that cp1252 leaves undefined show the bullet; 0xA0 and 0xAD are the
# plain space and hyphen.
WIN_BULLET_CODES = [0x7F, 0x81, 0x8D, 0x8F, 0x90, 0x9D]


def glyph_list():
    names = set(agl.LEGACY_AGL2UV)
    zapf = ["a%d" % i for i, ch in enumerate(agl._AGL_ZAPF_DINGBATS) if ch != " "]
    names.update(zapf)
    names.add(".notdef")
    names.update(ONE_CHARACTER_NAMES)
    names.update(EXTRA_NAMES)
    return sorted(names, key=lambda n: n.encode("utf-8"))


def name_of_unicode(value):
    """The glyph name fontTools gives a Unicode value: its AGLFN name, else the first AGL name."""
    if value in agl.UV2AGL:
        return agl.UV2AGL[value]
    legacy = sorted(n for n, v in agl.LEGACY_AGL2UV.items() if v == [value])
    return legacy[0] if legacy else None


def pdfdoc_unicode():
    """Byte to Unicode of PDFDocEncoding, from the engine's table; None where a byte is undefined."""
    source = open(os.path.join(ROOT, "content", "zpdocencoding.cpp"), encoding="utf-8").read()
    block = re.search(r"kDocEncoding\[\] = \{(.*?)\};", source, re.S).group(1)
    differences = {int(c, 16): int(u, 16)
                   for c, u in re.findall(r"\{0x([0-9A-Fa-f]+), 0x([0-9A-Fa-f]+)\}", block)}
    table = {}
    for code in range(256):
        if code in differences:
            table[code] = differences[code]
        elif 0x20 <= code <= 0x7E or 0xA1 <= code <= 0xFF:
            table[code] = code
    # 0xAD (soft hyphen) has no glyph of its own.
    table.pop(0xAD, None)
    return table


def latin_columns():
    standard = [StandardEncoding[c] for c in range(256)]
    mac = [".notdef"] * 256
    for code in range(32, 256):
        if code != 0x7F and code not in MAC_ONLY_CODES:
            mac[code] = MacRoman[code]
    mac[0xCA] = "space"
    win = [".notdef"] * 256
    for code in range(32, 256):
        try:
            value = ord(bytes([code]).decode("cp1252"))
        except UnicodeDecodeError:
            continue
        win[code] = name_of_unicode(value) or ".notdef"
    for code in WIN_BULLET_CODES:
        win[code] = "bullet"
    win[0xA0] = "space"
    win[0xAD] = "hyphen"
    pdfdoc = [".notdef"] * 256
    for code, value in pdfdoc_unicode().items():
        if code >= 24:
            pdfdoc[code] = name_of_unicode(value) or ".notdef"
    for code in range(24):
        standard[code] = mac[code] = win[code] = ".notdef"
    return [standard, mac, win, pdfdoc]


def afm_encoding(path):
    codes = {}
    for line in open(path, encoding="latin-1"):
        m = re.match(r"C (\d+) ;.*? N (\S+) ;", line)
        if m and 0 <= int(m.group(1)) <= 255:
            codes[int(m.group(1))] = m.group(2)
    return codes


def c_string(name):
    out = ""
    for byte in name.encode("utf-8"):
        out += chr(byte) if 0x20 <= byte < 0x7F and chr(byte) not in '"\\?' else "\\%03o" % byte
    return '"' + out + '"'


def main():
    names = glyph_list()
    index = {n: i for i, n in enumerate(names)}
    assert len(names) < 65536
    columns = latin_columns()
    for column in columns:
        for name in column:
            assert name in index, name
    pairs = [(index[n], v[0]) for n, v in agl.LEGACY_AGL2UV.items() if len(v) == 1 and v[0] <= 0xFFFF]
    pairs.sort()
    by_value = sorted(pairs, key=lambda p: (p[1], p[0]))
    builtins = []
    for path in (SYMBOL_AFM, DINGBATS_AFM):
        table = [-1] * 256
        for code, name in afm_encoding(path).items():
            if name not in index:
                sys.exit("%s: glyph %s is not in the list" % (path, name))
            table[code] = index[name]
        builtins.append(table)

    out = []
    w = out.append
    w("// Generated by tools/gen_glyphtables.py from python3-fonttools, the AFM files of")
    w("// fonts-urw-base35 and content/zpdocencoding.cpp. Do not edit; run the generator again.")
    w('#include "fonts/zpglyphtables.h"')
    w("")
    w("static_assert(ZP_GLYPH_LIST_COUNT == %d, \"the list and its header agree\");" % len(names))
    w("static_assert(ZP_GLYPH_PAIR_COUNT == %d, \"the pairs and their header agree\");" % len(pairs))
    w("")
    w("const char* const kZpGlyphNames[ZP_GLYPH_LIST_COUNT] = {")
    for i in range(0, len(names), 6):
        w("    " + " ".join(c_string(n) + "," for n in names[i:i + 6]))
    w("};")
    w("")
    w("const uint16_t kZpLatinEncoding[256][ZP_ENCODING_COLUMNS] = {")
    for code in range(256):
        w("    {%s},  // %d" % (", ".join(str(index[c[code]]) for c in columns), code))
    w("};")
    w("")
    for label, table in (("kZpSymbolEncoding", builtins[0]), ("kZpZapfDingbatsEncoding", builtins[1])):
        w("const int16_t %s[256] = {" % label)
        for i in range(0, 256, 16):
            w("    " + " ".join("%d," % v for v in table[i:i + 16]))
        w("};")
        w("")
    w("const ZPGlyphUnicodePair kZpGlyphUnicodeByIndex[ZP_GLYPH_PAIR_COUNT] = {")
    for i in range(0, len(pairs), 6):
        w("    " + " ".join("{%d, 0x%04X}," % p for p in pairs[i:i + 6]))
    w("};")
    w("")
    w("const ZPGlyphUnicodePair kZpGlyphUnicodeByValue[ZP_GLYPH_PAIR_COUNT] = {")
    for i in range(0, len(by_value), 6):
        w("    " + " ".join("{%d, 0x%04X}," % p for p in by_value[i:i + 6]))
    w("};")
    w("")
    multi = sorted((index[n], v) for n, v in agl.LEGACY_AGL2UV.items() if len(v) > 1)
    assert all(len(v) <= 4 for _, v in multi)
    w("const ZPGlyphUnicodeText kZpGlyphUnicodeTexts[ZP_GLYPH_TEXT_COUNT] = {")
    for i, values in multi:
        w("    {%d, %d, {%s}}," % (i, len(values), ", ".join("0x%04X" % v for v in values)))
    w("};")
    w("")
    # The open-addressed hash table of the names (FNV-1a of the name's bytes, linear probing; a
    # name listed twice keeps its first index), so that a look-up builds nothing at run time.
    slots = [0xFFFF] * NAME_SLOTS
    for i, n in enumerate(names):
        key = n.encode("utf-8")
        at = fnv1a(key) & (NAME_SLOTS - 1)
        while slots[at] != 0xFFFF and names[slots[at]].encode("utf-8") != key:
            at = (at + 1) & (NAME_SLOTS - 1)
        if slots[at] == 0xFFFF:
            slots[at] = i
    w("const uint16_t kZpGlyphNameSlots[ZP_GLYPH_NAME_SLOTS] = {")
    for i in range(0, NAME_SLOTS, 16):
        w("    " + " ".join("%d," % v for v in slots[i:i + 16]))
    w("};")
    w("")
    dingbats = [0 if ch == " " else ord(ch) for ch in agl._AGL_ZAPF_DINGBATS]
    w("const uint16_t kZpZapfDingbatsUnicode[ZP_ZAPF_NAME_COUNT] = {")
    for i in range(0, len(dingbats), 12):
        w("    " + " ".join("0x%04X," % v for v in dingbats[i:i + 12]))
    w("};")
    w("static_assert(ZP_GLYPH_TEXT_COUNT == %d && ZP_ZAPF_NAME_COUNT == %d, \"the header agrees\");"
      % (len(multi), len(dingbats)))
    path = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "fonts", "zpglyphtables.cpp")
    with open(path, "w", encoding="utf-8") as f:
        f.write("\n".join(out) + "\n")
    print("wrote %s: %d names, %d pairs" % (path, len(names), len(pairs)))


if __name__ == "__main__":
    main()
