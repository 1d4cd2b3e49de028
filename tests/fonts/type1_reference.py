#!/usr/bin/python3
"""What two independent readers say of a Type 1 font file, for the agreement test of the engine's
Type 1 reader: t1disasm's decrypted charstrings and subroutines (as token lists) and fontTools'
advance width and exact outline bounds of every glyph.

Usage: type1_reference.py FONT.t1 OUT.txt
Lines of OUT.txt:
  subr INDEX TOKENS...
  glyph NAME WIDTH XMIN YMIN XMAX YMAX TOKENS...   (bounds "none none none none" for a blank glyph)
Exits 77 when t1disasm or fontTools is missing.
"""
import re
import subprocess
import sys

try:
    from fontTools.pens.boundsPen import BoundsPen
    from fontTools.t1Lib import T1Font
except ImportError:
    print("python3-fonttools is not installed")
    sys.exit(77)


def disassembly(path):
    try:
        run = subprocess.run(["t1disasm", path], capture_output=True, check=True)
    except FileNotFoundError:
        print("t1disasm (t1utils) is not installed")
        sys.exit(77)
    return run.stdout.decode("latin-1")


def charstrings(text):
    """Subroutines and glyphs, each a list of tokens, from the /Subrs line on."""
    subrs, glyphs = {}, {}
    start = re.compile(r"^(?:dup (\d+)|/(\S+)) \{$")
    lines = text.splitlines()
    i = next((k for k, line in enumerate(lines) if "/Subrs" in line), len(lines))
    current, tokens = None, []
    for line in lines[i:]:
        if current is None:
            m = start.match(line)
            if m:
                current = ("subr", int(m.group(1))) if m.group(1) else ("glyph", m.group(2))
                tokens = []
            continue
        if re.match(r"^\s*\}", line):
            (subrs if current[0] == "subr" else glyphs)[current[1]] = tokens
            current = None
            continue
        tokens.extend(line.split())
    return subrs, glyphs


def main():
    path, out = sys.argv[1], sys.argv[2]
    subrs, glyphs = charstrings(disassembly(path))
    glyph_set = T1Font(path).getGlyphSet()
    with open(out, "w") as f:
        for index in sorted(subrs):
            f.write("subr %d %s\n" % (index, " ".join(subrs[index])))
        for name, tokens in glyphs.items():
            glyph = glyph_set[name]
            pen = BoundsPen(glyph_set)
            glyph.draw(pen)
            bounds = pen.bounds
            box = "none none none none" if bounds is None else " ".join("%.3f" % v for v in bounds)
            f.write("glyph %s %s %s %s\n" % (name, glyph.width, box, " ".join(tokens)))


if __name__ == "__main__":
    main()
