"""Prints the size, mode and ink box of each picture given, one line each:
"W H MODE X0 Y0 X1 Y1" (the box of pixels darker than mid grey, inclusive, from the top left;
"none" in place of the box for a picture without ink). Run by test_ripcharimage.cpp.
"""
import sys

from PIL import Image

for path in sys.argv[1:]:
    picture = Image.open(path)
    mode = picture.mode
    grey = picture.convert("L")
    box = grey.point(lambda v: 255 if v < 128 else 0).getbbox()
    ink = "none" if box is None else "%d %d %d %d" % (box[0], box[1], box[2] - 1, box[3] - 1)
    print("%d %d %s %s" % (picture.width, picture.height, mode, ink))
