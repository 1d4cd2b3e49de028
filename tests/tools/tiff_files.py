#!/usr/bin/python3
"""TIFF files that the usual producers do not write, laid out byte by byte.

  tiff_files.py ojpeg OUT.tif PICTURE.png [interchange|tables]
      an old-style JPEG TIFF (compression 6, YCbCr) around a baseline JPEG that PIL makes of the
      picture: either the whole JPEG named by JPEGInterchangeFormat and its length, the strip being
      its coded data, or only the coded data with JPEGProc and the offsets of its quantisation and
      Huffman tables; also writes OUT.tif.jpg, the JPEG itself.
  tiff_files.py cmykpal OUT.tif
      an 8-bit palette CMYK TIFF (photometric 5, InkSet 1, Indexed 1, a ColorMap of four tables)
      of 16 x 4 pixels in 16 colours, and OUT.tif.cmyk with the CMYK samples its pixels stand for.
"""
import io
import struct
import sys

from PIL import Image

BYTE, ASCII, SHORT, LONG = 1, 2, 3, 4


def tiff(entries, blobs):
    """Classic little-endian TIFF of one directory. entries: (tag, type, values), where values may be
    ('at', blob name, offset into it) for an offset; blobs: name -> bytes, stored before the directory."""
    fmt = {BYTE: 'B', ASCII: 'B', SHORT: 'H', LONG: 'I'}
    size = {BYTE: 1, ASCII: 1, SHORT: 2, LONG: 4}
    out = bytearray(b'II*\0\0\0\0\0')
    where = {}
    for name, data in blobs.items():
        where[name] = len(out)
        out += data + (b'\0' if len(data) % 2 else b'')
    directory = len(out)
    extra_at = directory + 2 + 12 * len(entries) + 4
    body, extra = bytearray(struct.pack('<H', len(entries))), bytearray()
    for tag, typ, values in sorted(entries, key=lambda e: e[0]):
        values = [where[v[1]] + v[2] if isinstance(v, tuple) else v for v in values]
        raw = struct.pack('<%d%s' % (len(values), fmt[typ]), *values)
        if len(raw) <= 4:
            field = raw.ljust(4, b'\0')
        else:
            field = struct.pack('<I', extra_at + len(extra))
            extra += raw + (b'\0' if len(raw) % 2 else b'')
        body += struct.pack('<HHI', tag, typ, len(values)) + field
    out += body + b'\0\0\0\0' + extra
    struct.pack_into('<I', out, 4, directory)
    return bytes(out)


def segments(jpeg):
    """(marker, offset of the segment's body, body) up to and including the scan header."""
    at, found = 2, []
    while at + 4 <= len(jpeg):
        marker = jpeg[at + 1]
        length = struct.unpack('>H', jpeg[at + 2:at + 4])[0]
        found.append((marker, at + 4, jpeg[at + 4:at + 2 + length]))
        at += 2 + length
        if marker == 0xDA:
            break
    return found, at


def ojpeg(out, picture, form):
    im = Image.open(picture).convert('RGB')
    buffer = io.BytesIO()
    im.save(buffer, 'JPEG', quality=90, subsampling='4:2:0')
    jpeg = buffer.getvalue()
    open(out + '.jpg', 'wb').write(jpeg)
    found, scan = segments(jpeg)
    coded = jpeg[scan:]
    w, h = im.size
    entries = [(256, SHORT, [w]), (257, SHORT, [h]), (258, SHORT, [8, 8, 8]), (259, SHORT, [6]),
               (262, SHORT, [6]), (277, SHORT, [3]), (278, SHORT, [h]), (284, SHORT, [1]),
               (530, SHORT, [2, 2]), (279, LONG, [len(coded)])]
    if form == 'interchange':
        entries += [(273, LONG, [('at', 'jpeg', scan)]), (513, LONG, [('at', 'jpeg', 0)]),
                    (514, LONG, [len(jpeg)])]
        return open(out, 'wb').write(tiff(entries, {'jpeg': jpeg}))
    # Tables: each component's quantisation table (64 bytes) and Huffman tables (16 counts and the
    # values), found by the selectors of the frame and the scan.
    tables, dqt, dht = {}, {}, {}
    for marker, at, body in found:
        i = 0
        while marker == 0xDB and i < len(body):
            dqt[body[i] & 15] = at + i + 1
            i += 65
        while marker == 0xC4 and i < len(body):
            n = sum(body[i + 1:i + 17])
            dht[body[i]] = at + i + 1
            i += 17 + n
        if marker == 0xC0:
            q = [body[6 + 3 * c + 2] for c in range(body[5])]
        if marker == 0xDA:
            dc = [body[2 + 2 * c] >> 4 for c in range(body[0])]
            ac = [body[2 + 2 * c] & 15 for c in range(body[0])]
    entries += [(273, LONG, [('at', 'jpeg', scan)]), (512, SHORT, [1]),
                (519, LONG, [('at', 'jpeg', dqt[t]) for t in q]),
                (520, LONG, [('at', 'jpeg', dht[t]) for t in dc]),
                (521, LONG, [('at', 'jpeg', dht[0x10 | t]) for t in ac])]
    open(out, 'wb').write(tiff(entries, {'jpeg': jpeg}))


def cmykpal(out):
    w, h = 16, 4
    pixels = bytes(x // 4 + 4 * (y // 2) for y in range(h) for x in range(w))
    inks = [[(i * 37 + ink * 80) % 256 for i in range(256)] for ink in range(4)]
    colour_map = [v * 257 for table in inks for v in table]
    entries = [(256, SHORT, [w]), (257, SHORT, [h]), (258, SHORT, [8]), (259, SHORT, [1]), (262, SHORT, [5]),
               (273, LONG, [('at', 'pixels', 0)]), (277, SHORT, [1]), (278, SHORT, [h]),
               (279, LONG, [len(pixels)]), (320, SHORT, colour_map), (332, SHORT, [1]), (346, SHORT, [1])]
    open(out, 'wb').write(tiff(entries, {'pixels': pixels}))
    open(out + '.cmyk', 'wb').write(bytes(inks[ink][p] for p in pixels for ink in range(4)))


if __name__ == '__main__':
    if sys.argv[1] == 'ojpeg':
        ojpeg(sys.argv[2], sys.argv[3], sys.argv[4])
    elif sys.argv[1] == 'cmykpal':
        cmykpal(sys.argv[2])
    else:
        sys.exit('unknown command ' + sys.argv[1])
