#!/usr/bin/env python3
"""Writes the seed corpora of the picture-file fuzz targets (corpus/bmp, png, tiff, jpeg): small
pictures of each layout the readers take or refuse, made by PIL and the libtiff tools. Run from
anywhere; the output is committed."""
import io
import os
import struct
import subprocess
import tempfile

from PIL import Image

HERE = os.path.dirname(os.path.abspath(__file__))


def grad(mode, w, h):
    im = Image.new(mode, (w, h))
    n = len(im.getbands())
    im.putdata([tuple((x * 37 + y * 11 + k * 70) % 256 for k in range(n)) if n > 1 else (x * 37 + y * 11) % 256
                for y in range(h) for x in range(w)])
    return im


def save(folder, name, data):
    os.makedirs(os.path.join(HERE, 'corpus', folder), exist_ok=True)
    with open(os.path.join(HERE, 'corpus', folder, name), 'wb') as f:
        f.write(data)


def encoded(im, fmt, **options):
    out = io.BytesIO()
    im.save(out, fmt, **options)
    return out.getvalue()


# BMP: 24-bit with and without padding, 32-bit, 1-bit, top-down, and an indexed one (refused).
save('bmp', 'rgb24.bmp', encoded(grad('RGB', 5, 3), 'BMP'))
save('bmp', 'rgb24-w4.bmp', encoded(grad('RGB', 4, 2), 'BMP'))
save('bmp', 'rgba32.bmp', encoded(grad('RGBA', 3, 3), 'BMP'))
save('bmp', 'mono.bmp', encoded(grad('L', 13, 3).convert('1'), 'BMP'))
save('bmp', 'indexed.bmp', encoded(grad('L', 4, 4), 'BMP'))
top = bytearray(encoded(grad('RGB', 3, 2), 'BMP'))
top[22:26] = struct.pack('<i', -2)
save('bmp', 'topdown.bmp', bytes(top))

# PNG: every colour type, 16 bits, a palette with transparency, 2-bit grey, interlaced.
save('png', 'rgb.png', encoded(grad('RGB', 5, 4), 'PNG'))
save('png', 'rgba.png', encoded(grad('RGBA', 5, 4), 'PNG'))
save('png', 'la.png', encoded(grad('LA', 5, 4), 'PNG'))
save('png', 'grey16.png', encoded(grad('I;16', 5, 4), 'PNG'))
palette = grad('P', 5, 4)
palette.putpalette([(i * 7) % 256 for i in range(768)])
save('png', 'palette.png', encoded(palette, 'PNG'))
save('png', 'palette-trns.png', encoded(palette, 'PNG', transparency=bytes(range(256))))
save('png', 'grey2.png', encoded(grad('L', 6, 3).quantize(4), 'PNG', bits=2))

# TIFF: strips, tiles, separate planes, RGBA, CMYK, 16 bits (refused), LZW, G4.
with tempfile.TemporaryDirectory() as tmp:
    def tiff(name, im, *tiffcp):
        path = os.path.join(tmp, 'in.tif')
        im.save(path)
        if tiffcp:
            out = os.path.join(tmp, 'out.tif')
            subprocess.run(['tiffcp', *tiffcp, path, out], check=True)
            path = out
        with open(path, 'rb') as f:
            save('tiff', name, f.read())
    tiff('rgb.tif', grad('RGB', 6, 5))
    tiff('rgba.tif', grad('RGBA', 6, 5))
    tiff('cmyk.tif', grad('CMYK', 6, 5))
    tiff('grey16.tif', grad('I;16', 6, 5))
    tiff('tiled.tif', grad('RGB', 20, 18), '-t', '-w', '16', '-l', '16')
    tiff('planes.tif', grad('RGB', 9, 7), '-p', 'separate', '-r', '3')
    tiff('lzw.tif', grad('L', 9, 7), '-c', 'lzw')
    tiff('g4.tif', grad('L', 40, 10).convert('1'), '-c', 'g4')

# JPEG: grey, RGB, CMYK, progressive.
save('jpeg', 'grey.jpg', encoded(grad('L', 9, 7), 'JPEG'))
save('jpeg', 'rgb.jpg', encoded(grad('RGB', 9, 7), 'JPEG'))
save('jpeg', 'cmyk.jpg', encoded(grad('CMYK', 9, 7), 'JPEG'))
save('jpeg', 'progressive.jpg', encoded(grad('RGB', 9, 7), 'JPEG', progressive=True))
