# Prints what fontTools reads of a bare CFF program (argv[1]): ROS, the number of glyphs, the CIDs,
# each glyph's outline bounds, the font DICT of each glyph and each font DICT's Private values.
import sys
from fontTools.cffLib import CFFFontSet
from fontTools.pens.boundsPen import BoundsPen

cff = CFFFontSet()
f = open(sys.argv[1], 'rb')  # read lazily: it stays open
cff.decompile(f, None, isCFF2=False)
top = cff.topDictIndex[0]
print('ROS', *top.ROS)
order = top.charset
print('glyphs', len(order))
print('cids', *order)
for name in order:
    pen = BoundsPen(None)
    top.CharStrings[name].draw(pen)
    print('bounds', name, pen.bounds)
if hasattr(top, 'FDArray'):
    print('fdarray', len(top.FDArray))
    print('fdselect', *[top.FDSelect[i] for i in range(len(order))])
    for i, fd in enumerate(top.FDArray):
        raw = dict(fd.Private.rawDict)
        raw.pop('Subrs', None)
        print('private', i, sorted(raw.items()))
print('notice', getattr(top, 'Notice', None))
