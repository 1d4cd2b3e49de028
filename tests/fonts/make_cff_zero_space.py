# An OpenType CFF font (written to argv[1]) whose space has no advance: its charstring gives no
# width and defaultWidthX is 0, so a program rebuilt with another defaultWidthX gives the space
# that width. A and B are boxes with widths of their own.
import sys
from fontTools.fontBuilder import FontBuilder
from fontTools.misc.psCharStrings import T2CharString

def box(width, x0, x1):
    return T2CharString(program=[width, x0, 0, 'rmoveto', x1 - x0, 0, 'rlineto', 0, 700, 'rlineto',
                                 x0 - x1, 0, 'rlineto', 'endchar'])

fb = FontBuilder(1000, isTTF=False)
order = ['.notdef', 'space', 'A', 'B']
fb.setupGlyphOrder(order)
fb.setupCharacterMap({0x20: 'space', 0x41: 'A', 0x42: 'B'})
glyphs = {
    '.notdef': T2CharString(program=['endchar']),
    'space': T2CharString(program=['endchar']),
    'A': box(600, 50, 550),
    'B': box(650, 50, 600),
}
fb.setupCFF('ZeroSpace', {'FullName': 'Zero Space'}, glyphs, {'defaultWidthX': 0, 'nominalWidthX': 0})
fb.setupHorizontalMetrics({'.notdef': (0, 0), 'space': (0, 0), 'A': (600, 50), 'B': (650, 50)})
fb.setupHorizontalHeader(ascent=800, descent=-200)
fb.setupNameTable({'familyName': 'ZeroSpace', 'styleName': 'Regular'})
fb.setupOS2()
fb.setupPost()
fb.save(sys.argv[1])
