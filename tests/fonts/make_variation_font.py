# A small TrueType font whose Unicode cmaps are a (0,3) one and a (0,5) variation-sequence one
# (format 14, which FreeType never makes the current charmap), with no Windows (3,1) cmap:
# "square" at U+0041, "round" at U+0042 and as the variation U+0041 U+FE00.
import sys
from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen
from fontTools.ttLib.tables._c_m_a_p import CmapSubtable
fb = FontBuilder(1000, isTTF=True)
fb.setupGlyphOrder(['.notdef', 'square', 'round'])
fb.setupCharacterMap({0x41: 'square', 0x42: 'round'})
def square():
    p = TTGlyphPen(None); p.moveTo((100, 0)); p.lineTo((100, 700)); p.lineTo((600, 700)); p.lineTo((600, 0)); p.closePath(); return p.glyph()
def round_():
    p = TTGlyphPen(None); p.qCurveTo((0, 500), (500, 1000), (1000, 500), (500, 0), None); p.closePath(); return p.glyph()
fb.setupGlyf({'.notdef': TTGlyphPen(None).glyph(), 'square': square(), 'round': round_()})
fb.setupHorizontalMetrics({'.notdef': (500, 0), 'square': (700, 100), 'round': (1000, 0)})
fb.setupHorizontalHeader(ascent=800, descent=-200)
fb.setupNameTable({'familyName': 'TestVariations', 'styleName': 'Regular'})
fb.setupOS2(); fb.setupPost()
bmp = CmapSubtable.newSubtable(4); bmp.platformID = 0; bmp.platEncID = 3; bmp.language = 0
bmp.cmap = {0x41: 'square', 0x42: 'round'}
uvs = CmapSubtable.newSubtable(14); uvs.platformID = 0; uvs.platEncID = 5; uvs.language = 0; uvs.cmap = {}
uvs.uvsDict = {0xFE00: [(0x41, 'round')]}
fb.font['cmap'].tables = [bmp, uvs]
fb.save(sys.argv[1])
