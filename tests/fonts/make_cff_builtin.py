# A bare CFF program (no OpenType wrapper) whose own encoding is custom: the codes of the digits, the
# space and A are those of ASCII, but 0x3A is the period and 0xE8 the bullet (StandardEncoding has
# the colon and Lslash there). Written to argv[1].
import sys
from fontTools.fontBuilder import FontBuilder
from fontTools.pens.t2CharStringPen import T2CharStringPen

codes = {0x20: 'space', 0x30: 'zero', 0x31: 'one', 0x3A: 'period', 0xE8: 'bullet', 0x41: 'A'}
order = ['.notdef'] + sorted(codes.values())
fb = FontBuilder(1000, isTTF=False)
fb.setupGlyphOrder(order)
fb.setupCharacterMap({})

def box(width, ink):
    pen = T2CharStringPen(width, None)
    if ink:
        pen.moveTo((50, 0)); pen.lineTo((50, 600)); pen.lineTo((width - 50, 600)); pen.lineTo((width - 50, 0))
        pen.closePath()
    return pen.getCharString()

fb.setupCFF('BuiltinTest', {}, {name: box(500, name != 'space') for name in order}, {})
fb.setupHorizontalMetrics({name: (500, 0) for name in order})
fb.setupHorizontalHeader(ascent=800, descent=-200)
cff = fb.font['CFF '].cff
encoding = ['.notdef'] * 256
for code, name in codes.items():
    encoding[code] = name
cff.topDictIndex[0].Encoding = encoding
data = fb.font['CFF '].compile(fb.font)
open(sys.argv[1], 'wb').write(data)
