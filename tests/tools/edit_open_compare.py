#!/usr/bin/python3
"""Judges a saved PDF against its original the way a reader sees them.

usage: edit_open_compare.py ORIGINAL SAVED [MIN_PSNR]

Every page of both files is rendered by pdftoppm at 72 dpi; the PSNR of each saved page against its
original (over the RGB samples, peak 255) must reach MIN_PSNR dB (40 by default), and the pdftotext
output of the two files must be identical. A saved file writes its text positions absolutely, where
the original may move from line to line; pdftotext sums such moves in floating point and can order a
page differently on a tie of a few 1e-14 pt, so text that differs is compared once more with the
original's text positions written absolutely (pdf_absolute_text.py), and passes when that matches. Prints one line per page ("page N: PSNR dB", "inf" for
identical pages) and, for a failure, what failed. Exit status 0 when every page passes, 1 when one
fails, 2 when a file cannot be read or the page counts differ.
"""
import math
import os
import subprocess
import sys
import tempfile


def read_ppm(path):
    """(width, height, samples) of a binary PPM (P6, maxval 255)."""
    with open(path, 'rb') as f:
        data = f.read()
    fields, pos = [], 0
    while len(fields) < 4:
        while data[pos:pos + 1].isspace():
            pos += 1
        if data[pos:pos + 1] == b'#':
            pos = data.index(b'\n', pos) + 1
            continue
        end = pos
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[pos:end])
        pos = end
    if fields[0] != b'P6' or int(fields[3]) != 255:
        raise ValueError('%s: not an 8-bit PPM' % path)
    width, height = int(fields[1]), int(fields[2])
    samples = data[pos + 1:pos + 1 + width * height * 3]
    if len(samples) != width * height * 3:
        raise ValueError('%s: short PPM' % path)
    return width, height, samples


def psnr(a, b):
    """PSNR in dB of two equal-sized sample strings; inf when they are identical."""
    if len(a) != len(b):
        return -math.inf
    if a == b:
        return math.inf
    total = sum((x - y) * (x - y) for x, y in zip(a, b))
    return 10 * math.log10(255.0 * 255.0 * len(a) / total)


def render(pdf, folder, prefix):
    subprocess.run(['pdftoppm', '-r', '72', pdf, os.path.join(folder, prefix)], check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=600)
    return sorted(n for n in os.listdir(folder) if n.startswith(prefix + '-'))


def text_of(pdf):
    return subprocess.run(['pdftotext', pdf, '-'], check=True, capture_output=True, timeout=600).stdout


def main(argv):
    if len(argv) not in (3, 4):
        sys.stderr.write(__doc__)
        return 2
    original, saved = argv[1], argv[2]
    floor = float(argv[3]) if len(argv) == 4 else 40.0
    with tempfile.TemporaryDirectory() as folder:
        try:
            left = render(original, folder, 'a')
            right = render(saved, folder, 'b')
            texts = (text_of(original), text_of(saved))
        except (subprocess.SubprocessError, OSError) as e:
            print('cannot read: %s' % e)
            return 2
        if len(left) != len(right):
            print('page counts differ: %d and %d' % (len(left), len(right)))
            return 2
        failed = False
        for n, (a, b) in enumerate(zip(left, right), 1):
            wa, ha, sa = read_ppm(os.path.join(folder, a))
            wb, hb, sb = read_ppm(os.path.join(folder, b))
            value = psnr(sa, sb) if (wa, ha) == (wb, hb) else -math.inf
            low = value < floor
            failed = failed or low
            print('page %d: %s dB%s' % (n, 'inf' if value == math.inf else '%.2f' % value,
                                        ' (below %g)' % floor if low else ''))
        if texts[0] != texts[1]:
            absolute = os.path.join(folder, 'absolute.pdf')
            helper = os.path.join(os.path.dirname(os.path.abspath(__file__)), 'pdf_absolute_text.py')
            made = subprocess.run([sys.executable, helper, original, absolute], timeout=600).returncode == 0
            if made and text_of(absolute) == texts[1]:
                print('pdftotext output matches the original with its text positions written absolutely')
            else:
                print('pdftotext output differs')
                failed = True
    return 1 if failed else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
