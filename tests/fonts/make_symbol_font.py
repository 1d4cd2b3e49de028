# A small TrueType font with an Apple Roman (1,0) and a symbol (3,0) cmap: "square" (a box of four
# lines) at 0xF041, "round" (one contour of four off-curve points) at 0xF043 and at Mac code 0x42.
import sys
from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen
from fontTools.ttLib.tables._c_m_a_p import CmapSubtable
fb = FontBuilder(1000, isTTF=True)
order = ['.notdef', 'square', 'round']
fb.setupGlyphOrder(order)
fb.setupCharacterMap({0x41: 'square'})
def square():
    p = TTGlyphPen(None); p.moveTo((100, 0)); p.lineTo((100, 700)); p.lineTo((600, 700)); p.lineTo((600, 0)); p.closePath(); return p.glyph()
def round_():
    p = TTGlyphPen(None); p.qCurveTo((0, 500), (500, 1000), (1000, 500), (500, 0), None); p.closePath(); return p.glyph()
empty = TTGlyphPen(None).glyph()
fb.setupGlyf({'.notdef': empty, 'square': square(), 'round': round_()})
fb.setupHorizontalMetrics({'.notdef': (500, 0), 'square': (700, 100), 'round': (1000, 0)})
fb.setupHorizontalHeader(ascent=800, descent=-200)
fb.setupNameTable({'familyName': 'TestSymbol', 'styleName': 'Regular'})
fb.setupOS2(); fb.setupPost()
mac = CmapSubtable.newSubtable(0); mac.platformID = 1; mac.platEncID = 0; mac.language = 0; mac.cmap = {0x42: 'round'}
sym = CmapSubtable.newSubtable(4); sym.platformID = 3; sym.platEncID = 0; sym.language = 0; sym.cmap = {0xF041: 'square', 0xF043: 'round'}
fb.font['cmap'].tables = [mac, sym]
fb.save(sys.argv[1])
