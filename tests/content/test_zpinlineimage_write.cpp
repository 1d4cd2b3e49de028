// Inline images written again: one that no edit changed keeps its dictionary and its encoded data
// between ID and EI byte for byte, whatever its filters; one whose samples changed is written with
// them. The fixture's data is encoded here (Flate, LZW, RunLength, ASCIIHex, ASCII85) or made by
// ghostscript (DCT, CCITT G4); qpdf, pdftoppm and mutool judge the rewritten file.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "content/zpimage.h"
#include "content/zpvisual.h"
#include "content_testutil.h"
#include "document/zppage.h"
#include "runtime/diag.h"
#include "tool_testutil.h"

namespace {

// ---- Encoders ----------------------------------------------------------------------------------

std::string flate(const std::string& in) {
  uLongf size = compressBound(in.size());
  std::string out(size, '\0');
  if (compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(in.data()), in.size(),
                9) != Z_OK)
    return "";
  out.resize(size);
  return out;
}

std::string hex(const std::string& in) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  for (size_t i = 0; i < in.size(); i++) {
    auto b = static_cast<uint8_t>(in[i]);
    out += kDigits[b >> 4];
    out += kDigits[b & 15];
    if (i % 32 == 31) out += '\n';  // line ends inside the data are part of it
  }
  return out + ">";
}

std::string ascii85(const std::string& in) {
  std::string out;
  for (size_t i = 0; i < in.size(); i += 4) {
    size_t n = std::min<size_t>(4, in.size() - i);
    uint32_t v = 0;
    for (size_t k = 0; k < 4; k++) v = v << 8 | (k < n ? static_cast<uint8_t>(in[i + k]) : 0);
    if (n == 4 && v == 0) {
      out += 'z';
      continue;
    }
    char group[5];
    for (int k = 4; k >= 0; k--, v /= 85) group[k] = static_cast<char>('!' + v % 85);
    out.append(group, n + 1);
  }
  return out + "~>";
}

// Runs of three or more equal bytes as repeats, the rest as literal runs, then the end code.
std::string runLength(const std::string& in) {
  std::string out;
  size_t i = 0;
  while (i < in.size()) {
    size_t run = 1;
    while (i + run < in.size() && run < 128 && in[i + run] == in[i]) run++;
    if (run >= 3) {
      out += static_cast<char>(257 - run);
      out += in[i];
      i += run;
      continue;
    }
    size_t start = i, n = 0;
    while (i < in.size() && n < 128) {
      if (i + 2 < in.size() && in[i] == in[i + 1] && in[i] == in[i + 2]) break;
      i++, n++;
    }
    out += static_cast<char>(n - 1);
    out += in.substr(start, n);
  }
  return out + '\x80';
}

// LZW with 9-bit codes: the table is cleared before it would need wider codes.
std::string lzw(const std::string& in) {
  std::string out;
  uint32_t bits = 0;
  int count = 0;
  auto emit = [&](int code) {
    bits = bits << 9 | static_cast<uint32_t>(code);
    count += 9;
    while (count >= 8) {
      out += static_cast<char>(bits >> (count - 8) & 0xff);
      count -= 8;
    }
  };
  std::map<std::string, int> table;
  int next = 258;
  auto clear = [&] {
    table.clear();
    for (int c = 0; c < 256; c++) table[std::string(1, static_cast<char>(c))] = c;
    next = 258;
    emit(256);
  };
  clear();
  std::string w;
  for (char c : in) {
    if (table.count(w + c)) {
      w += c;
      continue;
    }
    emit(table[w]);
    table[w + c] = next++;
    w = std::string(1, c);
    if (next == 500) clear();
  }
  if (!w.empty()) emit(table[w]);
  emit(257);
  if (count) out += static_cast<char>(bits << (8 - count) & 0xff);
  return out;
}

// ---- Pictures ----------------------------------------------------------------------------------

// 16 by 16 RGB: red across, green down, blue checks of four, and a flat band that RunLength repeats.
std::string picture() {
  std::string out;
  for (int y = 0; y < 16; y++)
    for (int x = 0; x < 16; x++) {
      bool band = y >= 6 && y < 9;
      out += static_cast<char>(band ? 0x20 : x * 16);
      out += static_cast<char>(band ? 0x90 : y * 16);
      out += static_cast<char>(band ? 0x40 : ((x / 4 + y / 4) % 2) * 255);
    }
  return out;
}

// PNG rows of the picture (filter type None before every row) for a Flate predictor.
std::string pngRows(const std::string& samples, size_t rowBytes) {
  std::string out;
  for (size_t at = 0; at < samples.size(); at += rowBytes) out += '\0' + samples.substr(at, rowBytes);
  return out;
}

// The strip of a one-strip TIFF file (G4 when gs's tiffg4 device wrote it); empty when it is not one.
std::string tiffStrip(const std::string& tiff) {
  if (tiff.size() < 8 || tiff.compare(0, 2, "II") != 0) return "";
  auto u16 = [&](size_t at) { return at + 2 <= tiff.size() ? static_cast<uint8_t>(tiff[at]) | static_cast<uint8_t>(tiff[at + 1]) << 8 : 0; };
  auto u32 = [&](size_t at) { return at + 4 <= tiff.size() ? static_cast<uint32_t>(u16(at) | u16(at + 2) << 16) : 0u; };
  size_t ifd = u32(4);
  int entries = u16(ifd);
  uint32_t offset = 0, length = 0, strips = 0, compression = 0;
  for (int i = 0; i < entries; i++) {
    size_t e = ifd + 2 + 12 * static_cast<size_t>(i);
    int tag = u16(e), type = u16(e + 2);
    uint32_t value = type == 3 ? u16(e + 8) : u32(e + 8);
    if (tag == 259) compression = value;
    if (tag == 273) offset = value, strips = u32(e + 4);
    if (tag == 279) length = value;
  }
  if (compression != 4 || strips != 1 || offset + static_cast<uint64_t>(length) > tiff.size()) return "";
  return tiff.substr(offset, length);
}

struct Image {
  std::string name;
  std::string dict;  // the entries between BI and ID
  std::string data;  // the data between "ID " and the line end before EI
  std::string entry;  // an entry the writer must keep as written
};

class InlineImageWriteTest : public ContentFileTest {
 protected:
  // The fixture's images, made with ghostscript where a producer is needed; empty on failure.
  std::vector<Image> images() {
    std::string rgb = picture();
    // A JPEG of coloured rectangles and a G4 strip of black shapes, both made by ghostscript.
    std::string ps = dir.file("shapes.ps");
    writeFile(ps, "1 0 0 setrgbcolor 0 0 8 16 rectfill 0 0 1 setrgbcolor 8 4 8 8 rectfill "
                  "0 0.6 0 setrgbcolor 2 10 12 4 rectfill showpage\n");
    std::string jpeg = dir.file("shapes.jpg"), tiff = dir.file("shapes.tif");
    ToolRun gsJpeg = run("gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=jpeg -g16x16 -r72 -o " + q(jpeg) + " " + q(ps));
    writeFile(ps, "0 setgray 3 3 10 24 rectfill 16 12 13 7 rectfill 20 24 moveto 30 30 lineto 20 30 lineto fill "
                  "showpage\n");
    ToolRun gsFax = run("gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=tiffg4 -g32x32 -r72 -o " + q(tiff) + " " + q(ps));
    std::string dct = gsJpeg.status == 0 ? readFile(jpeg) : "";
    std::string g4 = gsFax.status == 0 ? tiffStrip(readFile(tiff)) : "";
    if (dct.empty() || g4.empty()) return {};
    std::string grey = std::string("ab\nEI cd") + std::string(8, '\x80');  // "EI" and a space inside the samples
    return {
        {"Flate", "/W 16 /H 16 /BPC 8 /CS /RGB /F /Fl", flate(rgb), "/F /Fl"},
        {"Flate with a predictor", "/W 16 /H 16 /BPC 8 /CS /RGB /F /Fl /DP << /Predictor 15 /Colors 3 /Columns 16 >>",
         flate(pngRows(rgb, 48)), "/Predictor 15"},
        {"LZW", "/W 16 /H 16 /BPC 8 /CS /RGB /F /LZW", lzw(rgb), "/F /LZW"},
        {"DCT", "/W 16 /H 16 /BPC 8 /CS /RGB /F /DCT", dct, "/F /DCT"},
        {"RunLength", "/W 16 /H 16 /BPC 8 /CS /RGB /F /RL", runLength(rgb), "/F /RL"},
        {"CCITT G4", "/W 32 /H 32 /BPC 1 /CS /G /F /CCF /DP << /K -1 /Columns 32 /Rows 32 /BlackIs1 true >>", g4,
         "/K -1"},
        {"ASCIIHex with Decode", "/W 16 /H 16 /BPC 8 /CS /RGB /F /AHx /D [1 0 1 0 1 0]", hex(rgb), "/D [1 0 1 0 1 0]"},
        {"ASCII85", "/W 16 /H 16 /BPC 8 /CS /RGB /F /A85", ascii85(rgb), "/F /A85"},
        {"a chain, keys in full", "/Width 16 /Height 16 /BitsPerComponent 8 /ColorSpace /DeviceRGB "
         "/Filter [/AHx /FlateDecode]", hex(flate(rgb)), "/Filter [/AHx /FlateDecode]"},
        {"no filter", "/W 16 /H 1 /BPC 8 /CS /G", grey, "/W 16"},
    };
  }

  // A page with the images in a grid of 90-point squares.
  static std::string page(const std::vector<Image>& list) {
    std::string content;
    for (size_t i = 0; i < list.size(); i++) {
      int x = 5 + 95 * static_cast<int>(i % 4), y = 5 + 95 * static_cast<int>(i / 4);
      content += "q 90 0 0 90 " + std::to_string(x) + " " + std::to_string(y) + " cm BI " + list[i].dict + " ID " +
                 list[i].data + "\nEI Q\n";
    }
    return onePagePdf(content, "0 0 385 290");
  }

  // The file's page drawn at 72 dpi as a PNM picture by the command (pdftoppm or mutool).
  struct Raster {
    int width = 0, height = 0, channels = 0;
    std::string samples;
  };
  Raster draw(const std::string& pdf, const std::string& name, bool mutool) {
    std::string out = dir.file(name + (mutool ? ".pnm" : ".ppm"));
    if (mutool) run("mutool draw -q -r 72 -c rgb -o " + q(out) + " " + q(pdf) + " 1");
    else run("pdftoppm -q -r 72 -singlefile " + q(pdf) + " " + q(dir.file(name)));
    Raster r;
    std::string data = readFile(out);
    std::istringstream in(data);
    std::string magic;
    int maxValue = 0;
    in >> magic >> r.width >> r.height >> maxValue;
    if (!in || magic != "P6" || maxValue != 255) return Raster{};
    r.channels = 3;
    size_t start = static_cast<size_t>(in.tellg()) + 1, size = static_cast<size_t>(r.width) * r.height * 3;
    if (data.size() < start + size) return Raster{};
    r.samples = data.substr(start, size);
    return r;
  }
  // Share of the pixels that differ (1 when the sizes differ), and of those that are not white.
  static double differing(const Raster& a, const Raster& b) {
    if (!a.width || a.width != b.width || a.height != b.height) return 1;
    size_t n = a.samples.size() / 3, differ = 0;
    for (size_t p = 0; p < n; p++) differ += a.samples.compare(p * 3, 3, b.samples, p * 3, 3) != 0;
    return static_cast<double>(differ) / static_cast<double>(n);
  }
  static double inked(const Raster& a) {
    size_t n = a.samples.size() / 3, ink = 0;
    for (size_t p = 0; p < n; p++) ink += a.samples.compare(p * 3, 3, "\xff\xff\xff") != 0;
    return n ? static_cast<double>(ink) / static_cast<double>(n) : 0;
  }
};

}  // namespace

TEST_F(InlineImageWriteTest, EveryFilterIsWrittenBackAsItWasRead) {
  if (!have("gs") || !have("qpdf") || !have("pdftoppm") || !have("mutool")) GTEST_SKIP() << "a checker is missing";
  std::vector<Image> list = images();
  ASSERT_FALSE(list.empty()) << "ghostscript made no JPEG or G4 strip";
  std::string in = dir.file("in.pdf"), out = dir.file("out.pdf"), qdf = dir.file("qdf.pdf");
  writeFile(in, page(list));

  ToolRun rewrite = tvtool("rewrite " + q(in) + " " + q(out));
  ASSERT_EQ(rewrite.status, 0) << rewrite.out;
  ToolRun check = run("qpdf --check " + q(out));
  EXPECT_EQ(check.status, 0) << check.out;
  ASSERT_EQ(run("qpdf --qdf --normalize-content=n --object-streams=disable " + q(out) + " " + q(qdf)).status, 0);
  std::string written = readFile(qdf);
  for (const Image& image : list) {
    SCOPED_TRACE(image.name);
    EXPECT_NE(written.find("ID " + image.data + "\nEI"), std::string::npos) << "the data between ID and EI changed";
    EXPECT_NE(written.find(image.entry), std::string::npos);
  }

  for (bool mutool : {false, true}) {
    SCOPED_TRACE(mutool ? "mutool draw" : "pdftoppm");
    Raster before = draw(in, "before", mutool), after = draw(out, "after", mutool);
    EXPECT_GT(inked(before), 0.4);  // the images are drawn at all
    EXPECT_LE(differing(before, after), 0.001);
  }
}

// Samples an edit wrote into are written as they are now: unfiltered, with the new values, and the
// data as read is not written again.
TEST_F(InlineImageWriteTest, ChangedSamplesAreWrittenAsTheyAreNow) {
  std::string data = flate("\x10\x20\x30\x40");
  ZPVisual* first = loadContent("q 10 0 0 10 5 5 cm BI /W 4 /H 1 /BPC 8 /CS /G /F /Fl ID " + data + "\nEI Q");
  ASSERT_NE(first, nullptr);
  ZPVisual* image = first;
  while (image && zpVisualGetType(image) != ZPVISUAL_INLINE_IMAGE) image = zpVisualWalkNext(image);
  ASSERT_NE(image, nullptr);
  EXPECT_NE(written(first).find("ID " + data + "\nEI"), std::string::npos);

  ZPImageDetails* d = zpVisualGetImage(image)->details;
  ASSERT_EQ(d->dataLength, 4);
  d->data[2] = 0x99;  // as a recolouring does
  std::string now = written(first);
  EXPECT_EQ(now.find(data), std::string::npos) << now;
  EXPECT_EQ(now.find("/F"), std::string::npos) << now;
  EXPECT_NE(now.find("ID \x10\x20\x99\x40"), std::string::npos) << now;
}

// Data that cannot be kept as read (no EI before the content ends, or more bytes before EI than any
// filter makes of the samples) is written from the samples, and what followed them is dropped.
TEST_F(InlineImageWriteTest, DataNotKeptIsWrittenFromTheSamples) {
  struct Case {
    const char* name;
    std::string content;
  } cases[] = {
      {"no EI", "0 0 5 5 re f BI /W 4 /H 1 /BPC 8 /CS /G ID abcd zzzz"},
      {"a long tail before EI", "BI /W 4 /H 1 /BPC 8 /CS /G ID abcd" + std::string(70000, 'z') + " EI 0 0 5 5 re f"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ZPVisual* first = loadContent(c.content);
    ASSERT_NE(first, nullptr);
    std::string now = written(first);
    EXPECT_NE(now.find("ID abcd\nEI"), std::string::npos) << now.substr(0, 200);
    EXPECT_EQ(now.find("zz"), std::string::npos);
  }
}
