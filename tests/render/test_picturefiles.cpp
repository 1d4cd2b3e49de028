// Picture files: the BMP, PNG, TIFF and JPEG readers against files that PIL, ImageMagick and the
// libtiff tools make, the writer streams against what PIL, tiffinfo and pngcheck read back, and zip
// extraction that stays inside its folder.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "render/dvkbmp.h"
#include "render/dvkimagestream.h"
#include "render/dvkjpeg.h"
#include "render/dvkpng.h"
#include "render/dvktiff.h"
#include "render/dvkunzip.h"
#include "runtime/diag.h"
#include "tool_testutil.h"

namespace {

const char* const kPython = "/usr/bin/python3";

// Runs a Python script (PIL, zipfile) in dir; its standard output.
ToolRun python(const TempDir& dir, const std::string& script) {
  writeFile(dir.file("make.py"), script);
  return runStdout("cd " + q(dir.path) + " && " + kPython + " make.py 2>&1");
}

struct Reader {
  DVKImageStream* stream = nullptr;
  FILE* file = nullptr;
  uint8_t format = 0;
  ~Reader() {
    switch (format) {
      case DVK_PICTURE_BMP: dvkBMPStreamFree(stream); file = nullptr; break;  // the stream closes it
      case DVK_PICTURE_PNG: dvkPNGStreamFree(stream, 1); file = stream ? nullptr : file; break;
      case DVK_PICTURE_TIFF: dvkTIFFStreamFree(stream); break;
      case DVK_PICTURE_JPEG: dvkJPEGStreamFree(stream); break;
    }
    if (file) fclose(file);
  }
};

// Opens path with the reader of format.
void open(Reader* r, uint8_t format, const std::string& path) {
  r->format = format;
  char temp[512];
  if (format == DVK_PICTURE_TIFF) {
    r->stream = dvkTIFFFileDecompress(path.c_str(), temp);
    return;
  }
  r->file = fopen(path.c_str(), "rb");
  if (!r->file) return;
  if (format == DVK_PICTURE_BMP) r->stream = dvkBMPFileDecompress(r->file, path.c_str());
  if (format == DVK_PICTURE_PNG) r->stream = dvkPNGFileDecompress(r->file, nullptr);
  if (format == DVK_PICTURE_JPEG) r->stream = dvkJPEGFileDecompress(r->file);
}

int decode(Reader* r, const std::string& out) {
  switch (r->format) {
    case DVK_PICTURE_BMP: return dvkBMPWriteDataToFile(r->stream, out.c_str());
    case DVK_PICTURE_PNG: return dvkPNGWriteDataToFile(r->stream, out.c_str());
    default: return dvkTIFFWriteDataToFile(r->stream, out.c_str());
  }
}

// Each file is made by PIL, ImageMagick or the libtiff tools with the samples PIL reads from it in
// NAME.raw (and its alpha in NAME.alpha): the reader gives the same size, layout and samples.
TEST(PictureFiles, ReadersGiveTheSamplesOtherProgramsWrote) {
  if (!have("convert") || !have("tiffcp")) GTEST_SKIP() << "needs ImageMagick and libtiff-tools";
  ScopedGlobal global;
  TempDir dir;
  ToolRun made = python(dir, R"PY(
import subprocess
from PIL import Image
def grad(mode, w, h):
    im = Image.new(mode, (w, h))
    n = len(mode) if mode not in ('L', 'P', '1') else 1
    im.putdata([tuple((x * 37 + y * 11 + k * 70) % 256 for k in range(n)) if n > 1 else (x * 37 + y * 11) % 256
                for y in range(h) for x in range(w)])
    return im
def keep(name, im, mode, alpha=None):
    # The samples as the reader gives them: in mode, and the alpha of the alpha mode apart.
    open(name + '.raw', 'wb').write(im.convert(mode).tobytes())
    if alpha:
        open(name + '.alpha', 'wb').write(im.convert(alpha).getchannel('A').tobytes())
grad('RGB', 4, 3).save('rgb4.bmp'); keep('rgb4.bmp', Image.open('rgb4.bmp'), 'RGB')
grad('RGB', 5, 3).save('rgb5.bmp'); keep('rgb5.bmp', Image.open('rgb5.bmp'), 'RGB')
subprocess.run(['convert', 'rgb5.bmp', '-alpha', 'on', '-define', 'bmp3:alpha=true', 'BMP3:rgb32.bmp'], check=True)
keep('rgb32.bmp', Image.open('rgb5.bmp'), 'RGB')
mono = Image.new('1', (11, 2)); mono.putdata([255 * ((x + y) % 3 == 0) for y in range(2) for x in range(11)])
mono.save('mono.bmp'); keep('mono.bmp', Image.open('mono.bmp'), '1')
grad('RGB', 6, 5).save('rgb.png'); keep('rgb.png', Image.open('rgb.png'), 'RGB')
grad('RGBA', 6, 5).save('rgba.png'); keep('rgba.png', Image.open('rgba.png'), 'RGB', 'RGBA')
grad('LA', 6, 5).save('la.png'); keep('la.png', Image.open('la.png'), 'L', 'LA')
p = grad('P', 6, 5); p.putpalette([(i * 5) % 256 for i in range(768)])
p.save('pal.png'); keep('pal.png', Image.open('pal.png'), 'RGB')
p.save('paltrns.png', transparency=bytes(range(0, 256))); keep('paltrns.png', Image.open('paltrns.png'), 'RGB', 'RGBA')
subprocess.run(['convert', 'rgba.png', '-depth', '16', 'PNG64:rgba16.png'], check=True)
keep('rgba16.png', Image.open('rgba.png'), 'RGB', 'RGBA')
subprocess.run(['convert', '-size', '7x3', 'gradient:', '-colorspace', 'Gray', '-depth', '2', 'grey2.png'], check=True)
rows = []
for row in [list(Image.open('grey2.png').getdata())[y * 7:(y + 1) * 7] for y in range(3)]:
    packed = [0, 0]  # 7 pixels of 2 bits, the first in the top bits
    for x, v in enumerate(row):
        packed[x // 4] |= (v // 85) << (6 - 2 * (x % 4))
    rows += packed
open('grey2.png.raw', 'wb').write(bytes(rows))
subprocess.run(['convert', 'rgb.png', '-interlace', 'PNG', 'inter.png'], check=True)
keep('inter.png', Image.open('rgb.png'), 'RGB')
grad('RGB', 7, 5).save('rgb.tif', icc_profile=b'a profile of 25 bytes ...'); keep('rgb.tif', Image.open('rgb.tif'), 'RGB')
open('rgb.tif.icc', 'wb').write(b'a profile of 25 bytes ...')
grad('RGBA', 7, 5).save('rgba.tif'); keep('rgba.tif', Image.open('rgba.tif'), 'RGB', 'RGBA')
grad('CMYK', 7, 5).save('cmyk.tif'); keep('cmyk.tif', Image.open('cmyk.tif'), 'CMYK')
grad('RGB', 40, 37).save('big.tif')
for name, args in [('tiled.tif', ['-t', '-w', '16', '-l', '16']), ('planes.tif', ['-p', 'separate', '-r', '7']),
                   ('lzw.tif', ['-c', 'lzw', '-r', '5'])]:
    subprocess.run(['tiffcp'] + args + ['big.tif', name], check=True)
    keep(name, Image.open('big.tif'), 'RGB')
print('made')
)PY");
  ASSERT_NE(made.out.find("made"), std::string::npos) << made.out;

  struct Case {
    const char* name;
    uint8_t format;
    int width, height, bits, components;
    bool alpha;
  } cases[] = {
      {"rgb4.bmp", DVK_PICTURE_BMP, 4, 3, 8, 3, false},   // width a multiple of 4: the last pixel too
      {"rgb5.bmp", DVK_PICTURE_BMP, 5, 3, 8, 3, false},   // rows padded to 4 bytes
      {"rgb32.bmp", DVK_PICTURE_BMP, 5, 3, 8, 3, false},  // the fourth byte dropped
      {"mono.bmp", DVK_PICTURE_BMP, 11, 2, 1, 1, false},
      {"rgb.png", DVK_PICTURE_PNG, 6, 5, 8, 3, false},
      {"rgba.png", DVK_PICTURE_PNG, 6, 5, 8, 3, true},
      {"la.png", DVK_PICTURE_PNG, 6, 5, 8, 1, true},
      {"pal.png", DVK_PICTURE_PNG, 6, 5, 8, 3, false},
      {"paltrns.png", DVK_PICTURE_PNG, 6, 5, 8, 3, true},
      {"rgba16.png", DVK_PICTURE_PNG, 6, 5, 8, 3, true},
      {"inter.png", DVK_PICTURE_PNG, 6, 5, 8, 3, false},
      {"grey2.png", DVK_PICTURE_PNG, 7, 3, 2, 1, false},  // 2 bits kept
      {"rgb.tif", DVK_PICTURE_TIFF, 7, 5, 8, 3, false},
      {"rgba.tif", DVK_PICTURE_TIFF, 7, 5, 8, 3, true},
      {"cmyk.tif", DVK_PICTURE_TIFF, 7, 5, 8, 4, false},
      {"tiled.tif", DVK_PICTURE_TIFF, 40, 37, 8, 3, false},
      {"planes.tif", DVK_PICTURE_TIFF, 40, 37, 8, 3, false},
      {"lzw.tif", DVK_PICTURE_TIFF, 40, 37, 8, 3, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dvkErrorClear();
    Reader r;
    open(&r, c.format, dir.file(c.name));
    ASSERT_NE(r.stream, nullptr) << dvkErrorGetMessage();
    EXPECT_EQ(r.stream->format, c.format);
    EXPECT_EQ(r.stream->width, c.width);
    EXPECT_EQ(r.stream->height, c.height);
    EXPECT_EQ(r.stream->bits, c.bits);
    EXPECT_EQ(r.stream->components, (uint32_t)c.components);
    std::string out = dir.file(std::string(c.name) + ".ours");
    ASSERT_EQ(decode(&r, out), 0) << dvkErrorGetMessage();
    std::string want = readFile(dir.file(std::string(c.name) + ".raw"));
    std::string got = readFile(out);
    // PIL gives 1-bit rows packed as the file is: 0 black.
    auto hex = [](const std::string& bytes) {
      std::string out;
      char two[3];
      for (size_t i = 0; i < bytes.size() && i < 48; i++) {
        snprintf(two, sizeof two, "%02x", (uint8_t)bytes[i]);
        out += two;
      }
      return out;
    };
    EXPECT_TRUE(got == want) << got.size() << " bytes " << hex(got) << ", " << want.size() << " wanted " << hex(want);
    // A TIFF's ICCProfile tag is kept as it was.
    if (exists(dir.file(std::string(c.name) + ".icc"))) {
      uint32_t length = 0;
      const uint8_t* icc = dvkTIFFStreamGetICC(r.stream, &length);
      EXPECT_EQ(std::string((const char*)icc, length), readFile(dir.file(std::string(c.name) + ".icc")));
    }
    if (c.alpha) {
      ASSERT_NE(r.stream->alpha, nullptr);
      std::string alpha((const char*)r.stream->alpha, (size_t)c.width * c.height);
      EXPECT_TRUE(alpha == readFile(dir.file(std::string(c.name) + ".alpha")));
    } else {
      EXPECT_EQ(r.stream->alpha, nullptr);
    }
  }
}

// Little-endian BMP header of 54 bytes with the fields a case changes.
std::string bmpHeader(int32_t width, int32_t height, uint16_t bitCount, uint32_t compression, uint32_t coloursUsed,
                      uint32_t dataOffset) {
  std::string h(54, '\0');
  auto put = [&](size_t at, uint32_t v, int n) {
    for (int i = 0; i < n; i++) h[at + i] = (char)(v >> (8 * i));
  };
  h[0] = 'B';
  h[1] = 'M';
  put(10, dataOffset, 4);
  put(14, 40, 4);
  put(18, (uint32_t)width, 4);
  put(22, (uint32_t)height, 4);
  put(26, 1, 2);
  put(28, bitCount, 2);
  put(30, compression, 4);
  put(46, coloursUsed, 4);
  return h;
}

// What readers refuse, with the message that says why; other formats are left to the next reader
// without an error.
TEST(PictureFiles, ReadersRefuseWhatTheyCannotTake) {
  ScopedGlobal global;
  TempDir dir;
  const std::string pixels(64, '\x55');
  struct Case {
    const char* name;
    uint8_t format;
    std::string bytes;
    int code;
    const char* says;
  } cases[] = {
      {"indexed.bmp", DVK_PICTURE_BMP, bmpHeader(4, 4, 8, 0, 256, 54 + 1024) + std::string(1024, '\0') + pixels,
       DVK_ERR_PICTURE_UNSUPPORTED, "Indexed Bitmap Images are not supported"},
      {"four.bmp", DVK_PICTURE_BMP, bmpHeader(4, 4, 4, 0, 0, 54) + pixels, DVK_ERR_PICTURE_UNSUPPORTED,
       "Image has an unsupported colour space"},
      {"rle.bmp", DVK_PICTURE_BMP, bmpHeader(4, 4, 8, 1, 0, 54) + pixels, DVK_ERR_PICTURE_UNSUPPORTED,
       "Compressed Bitmaps are not supported"},
      {"short.bmp", DVK_PICTURE_BMP, "BM" + std::string(40, '\0'), 0, nullptr},
      {"notbmp.bmp", DVK_PICTURE_BMP, "%PDF-1.4" + std::string(80, ' '), 0, nullptr},
      {"notpng.png", DVK_PICTURE_PNG, "GIF89a" + std::string(80, '\0'), 0, nullptr},
      {"badpng.png", DVK_PICTURE_PNG, std::string("\x89PNG\r\n\x1a\n", 8) + std::string(30, '\x07'),
       DVK_ERR_INVALID_IMAGE, "PNG"},
      {"notjpeg.jpg", DVK_PICTURE_JPEG, "%PDF-1.4" + std::string(80, ' '), DVK_ERR_SYSTEM, "JPEG Compression Engine"},
      {"nottiff.tif", DVK_PICTURE_TIFF, "%PDF-1.4" + std::string(80, ' '), DVK_ERR_TIFF_LIBRARY, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    writeFile(dir.file(c.name), c.bytes);
    dvkErrorClear();
    Reader r;
    open(&r, c.format, dir.file(c.name));
    EXPECT_EQ(r.stream, nullptr);
    EXPECT_EQ(dvkErrorGetCode(), c.code) << dvkErrorGetMessage();
    if (c.says) {
      EXPECT_NE(std::string(dvkErrorGetMessage()).find(c.says), std::string::npos) << dvkErrorGetMessage();
    }
  }
  // A header that claims more rows than the file holds opens, and decoding it fails before it
  // writes a row.
  writeFile(dir.file("cut.bmp"), bmpHeader(4, 1000, 24, 0, 0, 54) + std::string(48, '\x10'));
  Reader r;
  open(&r, DVK_PICTURE_BMP, dir.file("cut.bmp"));
  ASSERT_NE(r.stream, nullptr);
  EXPECT_EQ(decode(&r, dir.file("cut.raw")), DVK_ERR_READ_FAILED);
  EXPECT_FALSE(exists(dir.file("cut.raw")));
}

// A 1-bit BMP whose first palette entry is white reads inverted (0 black); a 16-bit TIFF is
// refused, a palette TIFF read as RGB; a G4 TIFF from fax2tiff reads as one bit min-is-white.
TEST(PictureFiles, OneBitAndDeepPictures) {
  ScopedGlobal global;
  TempDir dir;
  std::string palette("\xff\xff\xff\0\0\0\0\0", 8);
  // 9 pixels a row: bytes 0x80 0x00, padded to 4.
  std::string rows = std::string("\x80\x00\x00\x00", 4) + std::string("\x00\x80\x00\x00", 4);
  writeFile(dir.file("white.bmp"), bmpHeader(9, 2, 1, 0, 2, 62) + palette + rows);
  {
    Reader r;
    open(&r, DVK_PICTURE_BMP, dir.file("white.bmp"));
    ASSERT_NE(r.stream, nullptr) << dvkErrorGetMessage();
    EXPECT_EQ(r.stream->bmpInvert, 1u);
    ASSERT_EQ(decode(&r, dir.file("white.raw")), 0);
    // Bottom row first in the file: the top row is the second stored one, inverted.
    EXPECT_EQ(readFile(dir.file("white.raw")), std::string("\xff\x7f\x7f\xff", 4));
  }
  if (!have("convert") || !have("fax2tiff")) GTEST_SKIP() << "needs ImageMagick and libtiff-tools";
  ToolRun made = python(dir, R"PY(
import subprocess
subprocess.run(['convert', '-size', '9x4', 'gradient:', '-depth', '16', 'deep.tif'], check=True)
from PIL import Image
p = Image.new('P', (4, 4)); p.putpalette([(i * 7) % 256 for i in range(768)]); p.putdata(list(range(0, 160, 10)))
p.save('palette.tif')
# Each 16-bit map value scaled to 8 bits by integer division, as pal2rgb does.
m = Image.open('palette.tif').tag_v2[320]
open('palette.rgb', 'wb').write(bytes(m[c * 256 + i] * 255 // 65535 for i in p.getdata() for c in range(3)))
subprocess.run(['convert', '-size', '8x4', 'gradient:red-blue', '-colors', '16', '-type', 'Palette', '-depth', '4',
                'palette4.tif'], check=True)
open('fax.raw', 'wb').write(bytes([0xF0, 0x0F] * 8 * 20))
subprocess.run(['fax2tiff', '-U', '-X', '64', '-M', '-8', '-o', 'g4.tif', 'fax.raw'], check=True)
print('made')
)PY");
  ASSERT_NE(made.out.find("made"), std::string::npos) << made.out;
  {
    dvkErrorClear();
    Reader r;
    open(&r, DVK_PICTURE_TIFF, dir.file("deep.tif"));
    EXPECT_EQ(r.stream, nullptr);
    EXPECT_EQ(dvkErrorGetCode(), DVK_ERR_PICTURE_UNSUPPORTED);
    EXPECT_STREQ(dvkErrorGetMessage(), "Image has an unsupported colour space");
  }
  {
    // An 8-bit palette TIFF reads as the RGB copy in the temporary file named back; one of 4 bits
    // is refused.
    char temp[512] = "x";
    DVKImageStream* stream = dvkTIFFFileDecompress(dir.file("palette.tif").c_str(), temp);
    ASSERT_NE(stream, nullptr) << dvkErrorGetMessage();
    EXPECT_EQ(stream->components, 3);
    EXPECT_EQ(stream->photometric, 2u);
    EXPECT_EQ(dvkTIFFStreamIsDirect(stream), 1);
    EXPECT_EQ(dvkTIFFWriteDataToFile(stream, dir.file("palette.out").c_str()), 0);
    dvkTIFFStreamFree(stream);
    EXPECT_EQ(readFile(dir.file("palette.out")), readFile(dir.file("palette.rgb")));
    EXPECT_TRUE(exists(temp));
    std::remove(temp);
    dvkErrorClear();
    EXPECT_EQ(dvkTIFFFileDecompress(dir.file("palette4.tif").c_str(), temp), nullptr);
    EXPECT_EQ(dvkErrorGetCode(), DVK_ERR_PICTURE_UNSUPPORTED);
    EXPECT_STREQ(temp, "");
  }
  {
    Reader r;
    open(&r, DVK_PICTURE_TIFF, dir.file("g4.tif"));
    ASSERT_NE(r.stream, nullptr) << dvkErrorGetMessage();
    EXPECT_EQ(r.stream->width, 64);
    EXPECT_EQ(r.stream->bits, 1);
    EXPECT_EQ(r.stream->photometric, 0u);
    EXPECT_EQ(dvkTIFFStreamIsDirect(r.stream), 0);
  }
}

// Rows written through each writer stream read back by PIL as they were written.
TEST(PictureFiles, WriterStreamsWritePicturesOthersReadBack) {
  ScopedGlobal global;
  TempDir dir;
  const int w = 7, h = 3;  // 7 pixels: rows padded in BMP, one partial byte at one bit
  auto rowsOf = [&](int bytesPerRow) {
    std::string all;
    for (int y = 0; y < h; y++)
      for (int x = 0; x < bytesPerRow; x++) all += (char)((x * 41 + y * 97) % 256);
    return all;
  };
  struct Case {
    const char* name;
    uint32_t format;
    int32_t colour;
    int bytesPerRow;
    const char* mode;  // PIL's mode of the picture read back
  } cases[] = {
      {"rgb.png", DVK_PICTURE_PNG, DVK_COLOUR_RGB, w * 3, "RGB"},
      {"grey.png", DVK_PICTURE_PNG, DVK_COLOUR_GREY, w, "L"},
      {"mono.png", DVK_PICTURE_PNG, DVK_COLOUR_BITS1, 1, "1"},
      {"rgba.png", DVK_PICTURE_PNG, DVK_COLOUR_RGBA, w * 4, "RGBA"},
      {"rgb.bmp", DVK_PICTURE_BMP, DVK_COLOUR_RGB, w * 3, "RGB"},
      {"grey.bmp", DVK_PICTURE_BMP, DVK_COLOUR_GREY, w, "L"},
      {"mono.bmp", DVK_PICTURE_BMP, DVK_COLOUR_BITS1, 1, "1"},
      {"rgb.tif", DVK_PICTURE_TIFF, DVK_COLOUR_RGB, w * 3, "RGB"},
      {"grey.tif", DVK_PICTURE_TIFF, DVK_COLOUR_GREY, w, "L"},
      {"cmyk.tif", DVK_PICTURE_TIFF, DVK_COLOUR_CMYK, w * 4, "CMYK"},
      {"rgba.tif", DVK_PICTURE_TIFF, DVK_COLOUR_RGBA, w * 4, "RGBA"},
      {"grey.jpg", DVK_PICTURE_JPEG, DVK_COLOUR_GREY, w, "L"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DVKImageStream* s = dvkImageStreamCreate(c.format, dir.file(c.name).c_str());
    ASSERT_NE(s, nullptr);
    if (c.format == DVK_PICTURE_JPEG) dvkImageStreamSetQuality(s, 100);
    ASSERT_EQ(s->beginPage(s, w, h, 72, "notice", "comment", c.colour), 0) << dvkErrorGetMessage();
    std::string rows = rowsOf(c.bytesPerRow);
    // A 1-bit row keeps its pixels in the top bits.
    if (c.colour == DVK_COLOUR_BITS1)
      for (char& b : rows) b = (char)(b & 0xFE);
    std::string written = rows;
    for (int y = 0; y < h; y++) ASSERT_EQ(s->writeRow(s, (uint8_t*)&written[(size_t)y * c.bytesPerRow]), 0);
    ASSERT_EQ(dvkImageStreamClose(s), 0) << dvkErrorGetMessage();
    writeFile(dir.file(std::string(c.name) + ".want"), rows);
  }
  ToolRun check = python(dir, R"PY(
from PIL import Image
import sys
for name, mode in [('rgb.png','RGB'),('grey.png','L'),('mono.png','1'),('rgba.png','RGBA'),('rgb.bmp','RGB'),
                   ('grey.bmp','L'),('mono.bmp','1'),('rgb.tif','RGB'),('grey.tif','L'),('cmyk.tif','CMYK'),
                   ('rgba.tif','RGBA'),('grey.jpg','L')]:
    im = Image.open(name)
    want = open(name + '.want', 'rb').read()
    got = im.convert(mode).tobytes() if im.mode != mode else im.tobytes()
    if name.endswith('.jpg'):
        worst = max(abs(a - b) for a, b in zip(got, want))
        print(name, im.size, 'near' if worst <= 8 else 'far %d' % worst)
    else:
        print(name, im.size, 'same' if got == want else 'differs')
    if name.endswith('.png') or name.endswith('.bmp'):
        print(name, 'dpi', [round(d) for d in im.info.get('dpi', (0, 0))])
)PY");
  for (const Case& c : cases) {
    std::string name = c.name;
    bool jpeg = name.size() > 4 && name.substr(name.size() - 4) == ".jpg";
    EXPECT_NE(check.out.find(name + " (7, 3) " + (jpeg ? "near" : "same")), std::string::npos) << check.out;
    if (name.find(".png") != std::string::npos || name.find(".bmp") != std::string::npos) {
      EXPECT_NE(check.out.find(name + " dpi [72, 72]"), std::string::npos) << check.out;
    }
  }
  if (have("pngcheck")) {
    ToolRun p = run("cd " + q(dir.path) + " && pngcheck rgb.png grey.png mono.png rgba.png");
    EXPECT_EQ(p.status, 0) << p.out;
  }
  if (have("tiffinfo")) {
    ToolRun t = run("tiffinfo " + q(dir.file("cmyk.tif")));
    EXPECT_NE(t.out.find("InkSet: 1"), std::string::npos) << t.out;
    EXPECT_EQ(t.out.find("rror"), std::string::npos) << t.out;
  }
  // A 3-pixel 24-bit BMP row takes 12 bytes; 1-bit rows 4 with a palette of two entries.
  const std::string rgbBmp = readFile(dir.file("rgb.bmp")), monoBmp = readFile(dir.file("mono.bmp"));
  EXPECT_EQ(rgbBmp.size(), 54u + 24u * 3);
  EXPECT_EQ(monoBmp.size(), 54u + 8u + 4u * 3);
}

// Writers refuse what they cannot write; a TIFF stream holds one directory per page.
TEST(PictureFiles, WriterStreamRulesAndPages) {
  ScopedGlobal global;
  TempDir dir;
  dvkErrorClear();
  EXPECT_EQ(dvkImageStreamCreate(8, dir.file("x").c_str()), nullptr);
  EXPECT_EQ(dvkErrorGetCode(), DVK_ERR_UNEXPECTED_FORMAT);
  EXPECT_STREQ(dvkErrorGetMessage(), "Unknown output format");
  struct Refusal {
    uint32_t format;
    int32_t colour;
    int code;
  } refusals[] = {
      {DVK_PICTURE_PNG, DVK_COLOUR_CMYK, DVK_ERR_UNEXPECTED_FORMAT},
      {DVK_PICTURE_JPEG, DVK_COLOUR_BITS1, DVK_ERR_OUT_OF_RANGE},
      {DVK_PICTURE_BMP, DVK_COLOUR_CMYK, DVK_ERR_OUT_OF_RANGE},
      {DVK_PICTURE_TIFF, 7, DVK_ERR_UNEXPECTED_FORMAT},
  };
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(r.format);
    DVKImageStream* s = dvkImageStreamCreate(r.format, dir.file("refused").c_str());
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->beginPage(s, 4, 4, 72, nullptr, nullptr, r.colour), r.code);
    dvkImageStreamClose(s);
  }
  // Unwritable path: the stream answers the open failure and is still closed by its caller.
  DVKImageStream* bad = dvkImageStreamCreate(DVK_PICTURE_PNG, (dir.path + "/no/such/folder.png").c_str());
  ASSERT_NE(bad, nullptr);
  EXPECT_EQ(bad->beginPage(bad, 4, 4, 72, nullptr, nullptr, DVK_COLOUR_RGB), DVK_ERR_CREATE_FAILED);
  dvkImageStreamClose(bad);

  // Three pages of different sizes; a page cut short is an error, not a directory without data.
  DVKImageStream* s = dvkImageStreamCreate(DVK_PICTURE_TIFF, dir.file("pages.tif").c_str());
  ASSERT_NE(s, nullptr);
  std::vector<uint8_t> row(64, 0x0F);
  for (int page = 1; page <= 3; page++) {
    ASSERT_EQ(dvkTIFFStreamBeginPage(s, 8 * page, 2, 150, nullptr, nullptr, page == 2 ? DVK_COLOUR_BITS1 : DVK_COLOUR_GREY), 0)
        << dvkErrorGetMessage();
    for (int y = 0; y < 2; y++) ASSERT_EQ(dvkTIFFStreamWriteRow(s, row.data()), 0);
  }
  EXPECT_EQ(s->pageCount, 3);
  ASSERT_EQ(dvkImageStreamClose(s), 0);
  if (have("tiffinfo")) {
    ToolRun t = run("tiffinfo " + q(dir.file("pages.tif")));
    size_t dirs = 0;
    for (size_t at = t.out.find("TIFF Directory"); at != std::string::npos; at = t.out.find("TIFF Directory", at + 1))
      dirs++;
    EXPECT_EQ(dirs, 3u) << t.out;
    EXPECT_NE(t.out.find("Image Width: 24"), std::string::npos) << t.out;
    EXPECT_NE(t.out.find("min-is-white"), std::string::npos) << t.out;
  }
  DVKImageStream* cut = dvkImageStreamCreate(DVK_PICTURE_TIFF, dir.file("cut.tif").c_str());
  ASSERT_EQ(dvkTIFFStreamBeginPage(cut, 8, 4, 72, nullptr, nullptr, DVK_COLOUR_GREY), 0);
  ASSERT_EQ(dvkTIFFStreamWriteRow(cut, row.data()), 0);
  EXPECT_EQ(dvkTIFFStreamBeginPage(cut, 8, 4, 72, nullptr, nullptr, DVK_COLOUR_GREY), DVK_ERR_WRITE_FAILED);
  EXPECT_EQ(dvkImageStreamClose(cut), DVK_ERR_WRITE_FAILED);
}

// Zip extraction: entries land inside the folder (folders made as needed); names that leave it,
// links and links planted in the folder are refused with an error; a truncated archive is an
// error; the working folder never changes.
TEST(PictureFiles, ZipExtractionStaysInsideItsFolder) {
  ScopedGlobal global;
  TempDir dir;
  ToolRun made = python(dir, R"PY(
import zipfile, stat
with zipfile.ZipFile('good.zip', 'w', zipfile.ZIP_DEFLATED) as z:
    z.writestr('top.txt', 'top ' * 5000)
    z.writestr('d/', '')
    z.writestr('a/b/c.txt', 'deep')
def evil(name, entry, data='x', link=False):
    with zipfile.ZipFile(name, 'w') as z:
        z.writestr('first.txt', 'first')
        info = zipfile.ZipInfo(entry)
        if link:
            info.create_system = 3
            info.external_attr = (stat.S_IFLNK | 0o777) << 16
        z.writestr(info, data)
evil('up.zip', '../escaped.txt')
evil('abs.zip', '/tmp/tvtest-zip-absolute.txt')
evil('link.zip', 'link', data='..', link=True)
evil('through.zip', 'planted/x.txt')
data = open('good.zip', 'rb').read()
open('cut.zip', 'wb').write(data[:len(data) // 2])
print('made')
)PY");
  ASSERT_NE(made.out.find("made"), std::string::npos) << made.out;
  char before[4096];
  ASSERT_NE(getcwd(before, sizeof before), nullptr);

  std::string out = dir.file("out");
  ASSERT_EQ(dvkUnzipFile(dir.file("good.zip").c_str(), out.c_str()), 0) << dvkErrorGetMessage();
  EXPECT_EQ(readFile(out + "/top.txt").size(), 20000u);
  EXPECT_EQ(readFile(out + "/a/b/c.txt"), "deep");
  EXPECT_TRUE(std::filesystem::is_directory(out + "/d"));

  struct Bad {
    const char* zip;
    int code;
  } bads[] = {{"up.zip", DVK_ERR_BAD_FILENAME},
              {"abs.zip", DVK_ERR_BAD_FILENAME},
              {"link.zip", DVK_ERR_BAD_FILENAME},
              {"through.zip", DVK_ERR_BAD_FILENAME},
              {"cut.zip", DVK_ERR_OPEN_FAILED}};
  for (const Bad& b : bads) {
    SCOPED_TRACE(b.zip);
    std::string target = dir.file(std::string("x-") + b.zip);
    std::filesystem::create_directories(target);
    // A link planted in the folder that points outside it.
    std::filesystem::create_directory_symlink(dir.path, target + "/planted");
    EXPECT_EQ(dvkUnzipFile(dir.file(b.zip).c_str(), target.c_str()), b.code) << dvkErrorGetMessage();
    if (b.code == DVK_ERR_BAD_FILENAME) {
      EXPECT_EQ(readFile(target + "/first.txt"), "first");
    }
  }
  EXPECT_FALSE(exists(dir.file("escaped.txt")));
  EXPECT_FALSE(exists(dir.path + "/x.txt"));
  EXPECT_FALSE(exists("/tmp/tvtest-zip-absolute.txt"));
  EXPECT_FALSE(std::filesystem::is_symlink(dir.file("x-link.zip") + "/link"));
  char after[4096];
  ASSERT_NE(getcwd(after, sizeof after), nullptr);
  EXPECT_STREQ(before, after);
  EXPECT_EQ(dvkUnzipFile(nullptr, out.c_str()), DVK_ERR_OPEN_FAILED);
}

// Zip bombs: a small archive that unpacks to far more than it holds, in one entry or spread over
// many, or that holds very many entries, stops with a limit error; the entry that would pass the
// limit is not left behind, the entries before it stay.
TEST(PictureFiles, ZipExtractionCapsWhatAnArchiveUnpacksTo) {
  ScopedGlobal global;
  TempDir dir;
  ToolRun made = python(dir, R"PY(
import zipfile
with zipfile.ZipFile('ratio.zip', 'w', zipfile.ZIP_DEFLATED) as z:
    z.writestr('big.bin', bytes(4 << 20))
with zipfile.ZipFile('spread.zip', 'w', zipfile.ZIP_DEFLATED) as z:
    for i in range(10):
        z.writestr('part%d.bin' % i, bytes(200 << 10))
with zipfile.ZipFile('many.zip', 'w') as z:
    for i in range(50):
        z.writestr('f%d.txt' % i, 'x')
print('made')
)PY");
  ASSERT_NE(made.out.find("made"), std::string::npos) << made.out;
  ASSERT_LT(std::filesystem::file_size(dir.file("ratio.zip")), 64u << 10);
  struct Case {
    const char* zip;
    int64_t maxBytes, maxEntries;
    const char* kept;     // an entry extracted before the limit, or ""
    const char* dropped;  // the entry that met the limit, or ""
  } cases[] = {{"ratio.zip", 1 << 20, 100, "", "big.bin"},
               {"spread.zip", 1 << 20, 100, "part4.bin", "part5.bin"},
               {"many.zip", 1 << 20, 20, "", "f0.txt"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.zip);
    const std::string target = dir.file(std::string("x-") + c.zip);
    dvkErrorClear();
    EXPECT_EQ(dvkUnzipFileLimited(dir.file(c.zip).c_str(), target.c_str(), c.maxBytes, c.maxEntries),
              DVK_ERR_LIMIT_CHECK);
    EXPECT_NE(std::string(dvkErrorGetMessage()).find(c.zip), std::string::npos) << dvkErrorGetMessage();
    if (*c.kept) {
      EXPECT_EQ(std::filesystem::file_size(target + "/" + c.kept), 200u << 10);
    }
    EXPECT_FALSE(exists(target + "/" + c.dropped));
  }
  // The same archives within the limits unpack whole.
  const std::string whole = dir.file("whole");
  EXPECT_EQ(dvkUnzipFileLimited(dir.file("spread.zip").c_str(), whole.c_str(), 4 << 20, 100), 0) << dvkErrorGetMessage();
  EXPECT_EQ(std::filesystem::file_size(whole + "/part9.bin"), 200u << 10);
}

}  // namespace
