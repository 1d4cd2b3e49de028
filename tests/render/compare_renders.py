#!/usr/bin/python3
"""How closely two renders of one page agree.

usage: compare_renders.py OURS.png PEER.png [LEVELS]

Prints one line "size WxH psnr DB within SHARE": the peak signal-to-noise ratio over the RGB samples
of both pictures (inf when they are equal) and the share of pixels (0 to 1) whose three samples
all lie within LEVELS (default 32) of the peer's. Readers round a page's size in pixels in their
own ways, so a difference of one pixel in width or height is cut off; more is an error (status 1).
"""
import math
import sys


def main():
    if len(sys.argv) not in (3, 4):
        sys.stderr.write(__doc__)
        return 2
    from PIL import Image, ImageChops
    levels = int(sys.argv[3]) if len(sys.argv) == 4 else 32
    ours = Image.open(sys.argv[1]).convert("RGB")
    peer = Image.open(sys.argv[2]).convert("RGB")
    if abs(ours.width - peer.width) > 1 or abs(ours.height - peer.height) > 1:
        sys.stderr.write("sizes differ: %dx%d and %dx%d\n" % (ours.width, ours.height, peer.width, peer.height))
        return 1
    width, height = min(ours.width, peer.width), min(ours.height, peer.height)
    ours = ours.crop((0, 0, width, height))
    peer = peer.crop((0, 0, width, height))
    diff = ImageChops.difference(ours, peer)
    # Squared error from the histogram of differences per channel: 256 bins for each of R, G, B.
    histogram = diff.histogram()
    squared = sum(count * (value % 256) ** 2 for value, count in enumerate(histogram))
    mse = squared / float(3 * width * height)
    psnr = float("inf") if mse == 0 else 10 * math.log10(255.0 ** 2 / mse)
    # A pixel is within when its largest channel difference is: the channels' maximum, thresholded.
    r, g, b = diff.split()
    largest = ImageChops.lighter(ImageChops.lighter(r, g), b)
    within = largest.point(lambda v: 255 if v <= levels else 0).histogram()[255] / float(width * height)
    print("size %dx%d psnr %.3f within %.6f" % (width, height, psnr, within))
    return 0


if __name__ == "__main__":
    sys.exit(main())
