#!/usr/bin/python3
"""Writes data/cmap/dravik-winansii: the ToUnicode CMap of TrueType fonts converted to Type 0 fonts.

Their codes are CIDs whose glyphs the CIDToGIDMap took from the program's Unicode cmap: a code
below 256 through the Unicode value of its WinAnsiEncoding glyph name, every other code as the
Unicode value itself. This CMap reads the codes back the same way. Usage: gen_winansii_cmap.py OUT
"""
import sys


def winansi(code):
    # WinAnsiEncoding as PDF defines it: Windows-1252, with the no-break space and the soft hyphen
    # read as the space and hyphen glyphs, and the unused codes from 0x7F on as the bullet; the
    # control codes keep their own value.
    if code == 0xA0:
        return 0x20
    if code == 0xAD:
        return 0x2D
    if code < 0x20:
        return code
    try:
        return ord(bytes([code]).decode("cp1252")) if code != 0x7F else 0x2022
    except UnicodeDecodeError:
        return 0x2022


def main(out):
    lines = []
    # Codes below 256: one bfchar each (at most 100 to a block).
    chars = [(c, winansi(c)) for c in range(256)]
    for i in range(0, len(chars), 100):
        block = chars[i:i + 100]
        lines.append("%d beginbfchar" % len(block))
        lines += ["<%04X> <%04X>" % pair for pair in block]
        lines.append("endbfchar")
    # The rest as ranges inside one high byte, leaving out the surrogates.
    ranges = [h for h in range(1, 256) if not 0xD8 <= h <= 0xDF]
    for i in range(0, len(ranges), 100):
        block = ranges[i:i + 100]
        lines.append("%d beginbfrange" % len(block))
        lines += ["<%02X00> <%02XFF> <%02X00>" % (h, h, h) for h in block]
        lines.append("endbfrange")
    text = ("%!PS-Adobe-3.0 Resource-CMap\n"
            "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
            "/CIDSystemInfo 3 dict dup begin\n  /Registry (Adobe) def\n  /Ordering (UCS) def\n"
            "  /Supplement 0 def\nend def\n/CMapName /dravik-winansii def\n/CMapType 2 def\n"
            "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n"
            + "\n".join(lines) +
            "\nendcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n")
    with open(out, "w", newline="\n") as f:
        f.write(text)


if __name__ == "__main__":
    main(sys.argv[1])
