# A small name-keyed CFF program (the bare "CFF " table, written to argv[1]) with glyphs .notdef,
# A, B, C and F, a Notice, BlueValues, FamilyBlues, StdVW, defaultWidthX 500 and nominalWidthX 600,
# and one local subroutine that glyph A calls.
import sys
from fontTools.fontBuilder import FontBuilder
from fontTools.misc.psCharStrings import T2CharString

def box(width, x0, y0, x1, y1):
    return T2CharString(program=[width - 600, x0, y0, 'rmoveto', x1 - x0, 0, 'rlineto', 0, y1 - y0, 'rlineto',
                                 x0 - x1, 0, 'rlineto', 'endchar'])

fb = FontBuilder(1000, isTTF=False)
order = ['.notdef', 'A', 'B', 'C', 'F']
fb.setupGlyphOrder(order)
fb.setupCharacterMap({0x41: 'A', 0x42: 'B', 0x43: 'C', 0x46: 'F'})
subr = T2CharString(program=[100, 0, 'rmoveto', 300, 0, 'rlineto', 0, 500, 'rlineto', -300, 0, 'rlineto', 'return'])
glyphs = {
    '.notdef': T2CharString(program=['endchar']),
    'A': T2CharString(program=[0, -107, 'callsubr', 'endchar']),
    'B': box(650, 50, 0, 550, 700),
    'C': box(700, 60, -10, 640, 710),
    'F': box(550, 80, 0, 480, 700),
}
fb.setupCFF('TestCff', {'FullName': 'Test Cff', 'Notice': 'Test notice'}, glyphs,
            {'BlueValues': [-10, 0, 700, 710], 'FamilyBlues': [-12, 0, 690, 702], 'StdVW': 80,
             'defaultWidthX': 500, 'nominalWidthX': 600})
cff = fb.font['CFF '].cff
top = cff.topDictIndex[0]
from fontTools.cffLib import SubrsIndex
subrs = SubrsIndex()
subrs.append(subr)
top.Private.Subrs = subrs
for name in order:
    top.CharStrings[name].private = top.Private
    top.CharStrings[name].globalSubrs = cff.GlobalSubrs
subr.private = top.Private
subr.globalSubrs = cff.GlobalSubrs
fb.setupHorizontalMetrics({'.notdef': (500, 0), 'A': (600, 100), 'B': (650, 50), 'C': (700, 60), 'F': (550, 80)})
fb.setupHorizontalHeader(ascent=800, descent=-200)
fb.setupNameTable({'familyName': 'TestCff', 'styleName': 'Regular'})
fb.setupOS2()
fb.setupPost()
fb.save(sys.argv[1] + '.otf')
from fontTools.ttLib import TTFont
font = TTFont(sys.argv[1] + '.otf')
open(sys.argv[1], 'wb').write(font.reader['CFF '])
