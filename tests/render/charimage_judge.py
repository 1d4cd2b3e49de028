"""Judges a character picture against a reader's render of the same character. Prints three lines:
"ours W H MODE X0 Y0 X1 Y1", "peer W H MODE X0 Y0 X1 Y1" (the box of pixels darker than mid grey,
inclusive, from the top left; "none" for a picture without ink) and "match F": the share of the
pixels of the two ink boxes, laid over each other at their top left corners, that are ink in both
or in neither (a glyph drawn upside down or mirrored matches far less). Run by
test_ripcharimage.cpp.
"""
import sys

from PIL import Image


def ink(path):
    picture = Image.open(path)
    grey = picture.convert("L").point(lambda v: 255 if v < 128 else 0)
    return picture, grey, grey.getbbox()


def main(ours_path, peer_path):
    boxes = []
    for label, path in (("ours", ours_path), ("peer", peer_path)):
        picture, grey, box = ink(path)
        boxes.append((grey, box))
        text = "none" if box is None else "%d %d %d %d" % (box[0], box[1], box[2] - 1, box[3] - 1)
        print("%s %d %d %s %s" % (label, picture.width, picture.height, picture.mode, text))
    (a, box_a), (b, box_b) = boxes
    if box_a is None or box_b is None:
        print("match 0")
        return
    w = max(box_a[2] - box_a[0], box_b[2] - box_b[0])
    h = max(box_a[3] - box_a[1], box_b[3] - box_b[1])
    same = 0
    for y in range(h):
        for x in range(w):
            pa = a.getpixel((box_a[0] + x, box_a[1] + y)) if box_a[0] + x < a.width and box_a[1] + y < a.height else 0
            pb = b.getpixel((box_b[0] + x, box_b[1] + y)) if box_b[0] + x < b.width and box_b[1] + y < b.height else 0
            same += (pa > 0) == (pb > 0)
    print("match %.3f" % (same / float(w * h)))


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
