#!/usr/bin/python3
"""Prints one line per embedded TrueType program (FontFile2) and CFF program (FontFile3) of a PDF,
as fontTools reads it.

check_subset_fonts.py FILE.pdf

Each line: "font GLYPHS TABLES ok", or "font ... problem: WHY" when fontTools warns while reading
every table, a table checksum or head.checkSumAdjustment is wrong, or the tags are not sorted; for a
CFF program "cff GLYPHS ok" or "cff ... problem: WHY" when a charstring does not decompile.
"""
import base64
import io
import json
import logging
import struct
import subprocess
import sys

from fontTools.ttLib import TTFont


class Collect(logging.Handler):
    def __init__(self):
        super().__init__(logging.WARNING)
        self.messages = []

    def emit(self, record):
        self.messages.append(record.getMessage())


def checksum(data):
    data += b"\0" * (-len(data) % 4)
    return sum(struct.unpack(">%dI" % (len(data) // 4), data)) & 0xFFFFFFFF


def check(data):
    problems = []
    count = struct.unpack(">H", data[4:6])[0]
    tags = []
    for i in range(count):
        tag, summed, offset, length = struct.unpack(">4sIII", data[12 + 16 * i:28 + 16 * i])
        tags.append(tag)
        table = bytearray(data[offset:offset + length])
        if tag == b"head":
            table[8:12] = b"\0\0\0\0"
            whole = bytearray(data)
            whole[offset + 8:offset + 12] = b"\0\0\0\0"
            if (0xB1B0AFBA - checksum(bytes(whole))) & 0xFFFFFFFF != struct.unpack(">I", data[offset + 8:offset + 12])[0]:
                problems.append("checkSumAdjustment")
        if checksum(bytes(table)) != summed:
            problems.append("checksum of " + tag.decode())
    if tags != sorted(tags):
        problems.append("tags not sorted")
    handler = Collect()
    logging.getLogger("fontTools").addHandler(handler)
    try:
        font = TTFont(io.BytesIO(data), checkChecksums=0)
        for tag in font.keys():
            font[tag]
        glyphs = font["maxp"].numGlyphs
        glyf = font["glyf"]
        for name in font.getGlyphOrder():
            g = glyf[name]
            if g.isComposite():
                for c in g.components:
                    font.getGlyphID(c.glyphName)
    except Exception as e:  # a program fontTools cannot read
        return "font 0 0 problem: %s" % e
    finally:
        logging.getLogger("fontTools").removeHandler(handler)
    problems += handler.messages
    return "font %d %d %s" % (glyphs, count, "problem: " + "; ".join(problems) if problems else "ok")


def check_cff(data):
    from fontTools.cffLib import CFFFontSet
    handler = Collect()
    logging.getLogger("fontTools").addHandler(handler)
    try:
        cff = CFFFontSet()
        cff.decompile(io.BytesIO(data), None)
        top = cff[cff.fontNames[0]]
        strings = top.CharStrings
        for name in strings.keys():
            strings[name].decompile()
        glyphs = len(strings)
    except Exception as e:  # a program fontTools cannot read
        return "cff 0 problem: %s" % e
    finally:
        logging.getLogger("fontTools").removeHandler(handler)
    return "cff %d %s" % (glyphs, "problem: " + "; ".join(handler.messages) if handler.messages else "ok")


def main():
    out = subprocess.run(["qpdf", "--json=2", "--json-stream-data=inline", "--decode-level=generalized", sys.argv[1]],
                         capture_output=True, check=False).stdout
    objects = json.loads(out)["qpdf"][1]
    for key, value in objects.items():
        stream = value.get("stream") if isinstance(value, dict) else None
        if stream and "/Length1" in stream.get("dict", {}) and "data" in stream:
            print(check(base64.b64decode(stream["data"])))
        elif stream and stream.get("dict", {}).get("/Subtype") in ("/Type1C", "/CIDFontType0C") and "data" in stream:
            print(check_cff(base64.b64decode(stream["data"])))


main()
