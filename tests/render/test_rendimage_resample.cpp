// Pictures drawn at another size than their own, against pdftoppm's render of the same page: reduced
// ones averaged, enlarged ones smoothed where pdftoppm smooths them (under a fourfold enlargement,
// or at any size with /Interpolate true; image masks never), on every placement and sample format.
// The pictures are fine stripes and checkers over gradients, so that a picture sampled at points
// (or smoothed where it should be sharp) falls far below the bound.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "content/content_testutil.h"
#include "render_testutil.h"

namespace {

// A detailed grey level at sample (x, y) of an n x n picture: four bands, a diagonal gradient, one-sample
// stripes, a one-sample checker and a three-sample checker over the gradient.
int detail(int x, int y, int n) {
  int gradient = (x + y) * 255 / (2 * n - 2);
  switch (y * 4 / n) {
    case 0: return gradient;
    case 1: return x % 2 ? 30 : 225;
    case 2: return (x + y) % 2 ? gradient / 2 : 128 + gradient / 2;
    default: return (x / 3 + y / 3) % 2 ? gradient : 255 - gradient;
  }
}

// The samples of an n x n picture in one format, as a stream's bytes.
enum class Format { Gray8, Rgb8, Gray16, Gray2, Gray1, Indexed4 };

struct Samples {
  std::string dict;  // the image dictionary's entries but Width, Height, Length
  std::string bytes;
};

Samples samples(Format f, int n) {
  Samples s;
  uint32_t bits = 0;
  int held = 0;
  auto pack = [&](int value, int width) {
    bits = bits << width | static_cast<uint32_t>(value);
    held += width;
    while (held >= 8) {
      s.bytes += static_cast<char>(bits >> (held - 8));
      held -= 8;
    }
  };
  auto endRow = [&]() {
    if (held) pack(0, 8 - held);
  };
  std::string palette;
  switch (f) {
    case Format::Gray8: s.dict = "/ColorSpace /DeviceGray /BitsPerComponent 8"; break;
    case Format::Rgb8: s.dict = "/ColorSpace /DeviceRGB /BitsPerComponent 8"; break;
    case Format::Gray16: s.dict = "/ColorSpace /DeviceGray /BitsPerComponent 16"; break;
    case Format::Gray2: s.dict = "/ColorSpace /DeviceGray /BitsPerComponent 2"; break;
    case Format::Gray1: s.dict = "/ColorSpace /DeviceGray /BitsPerComponent 1"; break;
    case Format::Indexed4:
      for (int i = 0; i < 16; i++) {
        char hex[8];
        snprintf(hex, sizeof hex, "%02x%02x%02x", i * 17, 255 - i * 17, (i * 80) % 256);
        palette += hex;
      }
      s.dict = "/ColorSpace [/Indexed /DeviceRGB 15 <" + palette + ">] /BitsPerComponent 4";
      break;
  }
  for (int y = 0; y < n; y++) {
    for (int x = 0; x < n; x++) {
      int v = detail(x, y, n), u = detail(y, x, n);
      switch (f) {
        case Format::Gray8: pack(v, 8); break;
        case Format::Rgb8: pack(v, 8), pack(u, 8), pack(255 - v, 8); break;
        case Format::Gray16: pack(v * 257 ^ (x * 37 & 0xff), 16); break;
        case Format::Gray2: pack(v >> 6, 2); break;
        case Format::Gray1: pack(v >> 7, 1); break;
        case Format::Indexed4: pack(v >> 4, 4); break;
      }
    }
    endRow();
  }
  return s;
}

// How the picture is placed: its size in points (pixels at 72 dpi) and turn, or a flip, or a skew
// (its rows leaning right by 0.4 of its height), or a flip whose bottom edge lies within a pixel row.
enum class Place { Upright, Turned30, Turned90, Flipped, Skewed, FlippedOffGrid };

// The content placing a picture drawn size points wide on a page with a 4-point margin, and the page box.
void placement(Place p, double size, std::string* cm, std::string* box) {
  char text[160] = "";
  double c = std::cos(M_PI / 6), s = std::sin(M_PI / 6);
  switch (p) {
    case Place::Upright: snprintf(text, sizeof text, "%g 0 0 %g 4 4", size, size); break;
    case Place::Turned30: snprintf(text, sizeof text, "%.4f %.4f %.4f %.4f %.4f 4", size * c, size * s, -size * s, size * c, 4 + size * s); break;
    case Place::Turned90: snprintf(text, sizeof text, "0 %g %g 0 %g 4", size, -size, size + 4); break;
    case Place::Flipped: snprintf(text, sizeof text, "%g 0 0 %g %g 4", -size, size, size + 4); break;
    case Place::Skewed: snprintf(text, sizeof text, "%g 0 %g %g 4 4", size, 0.4 * size, size); break;
    case Place::FlippedOffGrid: snprintf(text, sizeof text, "%g 0 0 %g %g 4.3", -size, size, size + 4); break;
  }
  *cm = text;
  double extent = p == Place::Turned30 ? size * (c + s) : p == Place::Skewed ? 1.4 * size : size;
  snprintf(text, sizeof text, "0 0 %.0f %.0f", std::ceil(extent) + 8, std::ceil(p == Place::Turned30 ? extent : size) + 8);
  *box = text;
}

class ImageResample : public ContentFileTest {
 protected:
  // tvtool's render at 72 dpi of a page drawing one n x n picture at size points, against pdftoppm's.
  rendertest::Agreement agree(Format f, int n, double size, Place p, bool interpolate, bool inlined = false) {
    Samples s = samples(f, n);
    std::string cm, box;
    placement(p, size, &cm, &box);
    std::string entries = "/Width " + std::to_string(n) + " /Height " + std::to_string(n) + " " + s.dict +
                          (interpolate ? " /Interpolate true" : "");
    std::string file = dir.file("picture.pdf");
    if (inlined) {
      std::string hex;
      for (unsigned char b : s.bytes) {
        char two[3];
        snprintf(two, sizeof two, "%02x", b);
        hex += two;
      }
      writeFile(file, onePagePdf("q " + cm + " cm BI " + entries + " /Filter /ASCIIHexDecode ID " + hex + "> EI Q", box));
    } else {
      writeFile(file, onePagePdf("q " + cm + " cm /Im Do Q", box, "<< /XObject << /Im 5 0 R >> >>",
                                 {"<< /Type /XObject /Subtype /Image " + entries + " /Length " +
                                  std::to_string(s.bytes.size()) + " >>\nstream\n" + s.bytes + "\nendstream"}));
    }
    return renderPair(file);
  }

  rendertest::Agreement renderPair(const std::string& file) {
    rendertest::Agreement none;
    std::string ours = dir.file("ours.png"), peer = dir.file("peer.png");
    ToolRun r = rendertest::renderOurs(file, 1, 72, ours);
    if (r.status != 0) {
      none.error = "tvtool: " + r.out;
      return none;
    }
    r = rendertest::renderPopplerAA(file, 1, 72, peer);
    if (r.status != 0) {
      none.error = "pdftoppm: " + r.out;
      return none;
    }
    return rendertest::compare(ours, peer);
  }
};

const char* placeName(Place p) {
  static const char* const kNames[] = {"upright", "turned 30", "turned 90", "flipped", "skewed", "flipped off the pixel grid"};
  return kNames[static_cast<int>(p)];
}

// Grey pictures reduced 2, 4 and 8 times and enlarged 2 and 4 times, with and without /Interpolate,
// upright, turned, flipped, turned by a quarter and skewed.
TEST_F(ImageResample, ReducedAndEnlargedPicturesMatchPdftoppm) {
  struct Case {
    int samples;
    double size;
  } cases[] = {{192, 96}, {192, 48}, {192, 24}, {24, 48}, {24, 96}};
  for (Place p : {Place::Upright, Place::Turned30, Place::Turned90, Place::Flipped, Place::Skewed, Place::FlippedOffGrid})
    for (const Case& c : cases)
      for (bool interpolate : {false, true}) {
        rendertest::Agreement a = agree(Format::Gray8, c.samples, c.size, p, interpolate);
        EXPECT_TRUE(rendertest::meetsBounds(a)) << c.samples << " samples at " << c.size << " points, "
                                                << placeName(p) << (interpolate ? ", interpolated: " : ": ") << a;
      }
}

// Each sample format, held as an XObject and inline (which keeps its own samples), reduced and
// enlarged, upright and turned.
TEST_F(ImageResample, EverySampleFormatIsAveragedAndSmoothed) {
  struct Kind {
    const char* name;
    Format format;
  } kinds[] = {{"grey 8", Format::Gray8},   {"RGB", Format::Rgb8},     {"grey 16", Format::Gray16},
               {"grey 2", Format::Gray2},   {"grey 1", Format::Gray1}, {"Indexed 4", Format::Indexed4}};
  for (const Kind& k : kinds)
    for (bool inlined : {false, true})
      for (Place p : {Place::Upright, Place::Turned30})
        for (auto [n, size] : {std::pair{128, 32.0}, std::pair{24, 48.0}}) {
          rendertest::Agreement a = agree(k.format, n, size, p, false, inlined);
          EXPECT_TRUE(rendertest::meetsBounds(a)) << k.name << (inlined ? " inline, " : ", ") << n << " samples at "
                                                  << size << " points, " << placeName(p) << ": " << a;
        }
}

// The 64 x 64 image mask of the detailed picture (samples of 128 and above set), hex.
std::string maskHex() {
  const int n = 64;
  std::string hex;
  for (int y = 0; y < n; y++)
    for (int x = 0; x < n; x += 4) {
      int nibble = 0;
      for (int b = 0; b < 4; b++) nibble = nibble << 1 | (detail(x + b, y, n) >= 128);
      hex += "0123456789abcdef"[nibble];
    }
  return hex;
}

// Image masks on every placement: reduced ones show the share of painted samples, enlarged ones
// stay sharp even when /Interpolate asks for smoothing. Turned and skewed ones show the mask at the
// size of their sides' reach in pixels, each pixel of the rows they cover taking the cell under its
// centre (a mask resampled to its box, or drawn only where pixel centres fall inside, stays under
// 28 dB).
TEST_F(ImageResample, ImageMasksMatchPdftoppm) {
  std::string hex = maskHex();
  for (Place p : {Place::Upright, Place::Turned30, Place::Turned90, Place::Flipped, Place::Skewed})
    for (double size : {16.0, 32.0, 128.0})
      for (bool interpolate : {false, true}) {
        std::string cm, box;
        placement(p, size, &cm, &box);
        std::string file = dir.file("mask.pdf");
        writeFile(file, onePagePdf("q 0.1 0.3 0.8 rg " + cm + " cm BI /W 64 /H 64 /IM true /F /AHx" +
                                       (interpolate ? " /Interpolate true" : "") + " ID " + hex + "> EI Q",
                                   box));
        rendertest::Agreement a = renderPair(file);
        EXPECT_TRUE(rendertest::meetsBounds(a)) << "mask at " << size << " points, " << placeName(p)
                                                << (interpolate ? ", interpolated: " : ": ") << a;
      }
}

// A bitmap Type 3 font, its glyphs 64 x 64 masks drawn 8 and 12 points high: the cached glyph maps
// keep the share of painted samples of each pixel (a map that inks partly covered pixels fully
// draws the glyphs bold, at 11 dB).
TEST_F(ImageResample, BitmapType3GlyphsDrawnSmallMatchPdftoppm) {
  std::string glyph = "1000 0 0 0 1000 1000 d1 q 1000 0 0 1000 0 0 cm BI /W 64 /H 64 /IM true /F /AHx ID " +
                      maskHex() + "> EI Q";
  std::string font = "<< /Type /Font /Subtype /Type3 /FontBBox [0 0 1000 1000] /FontMatrix [0.001 0 0 0.001 0 0] "
                     "/CharProcs << /g 6 0 R >> /Encoding << /Differences [65 /g] >> /FirstChar 65 /LastChar 65 "
                     "/Widths [1000] /Resources << >> >>";
  std::string file = dir.file("type3.pdf");
  writeFile(file, onePagePdf("BT /F 8 Tf 4 30 Td (AAAAAAAAAA) Tj /F 12 Tf 0 -20 Td (AAAAAAA) Tj ET", "0 0 96 44",
                             "<< /Font << /F 5 0 R >> >>",
                             {font, "<< /Length " + std::to_string(glyph.size()) + " >>\nstream\n" + glyph + "\nendstream"}));
  rendertest::Agreement a = renderPair(file);
  EXPECT_TRUE(rendertest::meetsBounds(a)) << "bitmap glyphs: " << a;
}

}  // namespace
