// TIFF to PDF and palette TIFF to RGB on TIFF files written here through libtiff, so that each
// file has exactly the tags a case needs: which directories become pages, how inverted pictures
// are marked, how alpha is laid onto white, the cross-reference table, hostile sizes, and the
// palette map's two widths.
#include <gtest/gtest.h>
#include <tiffio.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "render/dvktiff2pdf.h"
#include "runtime/diag.h"
#include "tool_testutil.h"

namespace {

struct Dir {
  uint32_t width = 4, length = 2;
  uint16_t bits = 8, samples = 1, photometric = PHOTOMETRIC_MINISBLACK;
  int pageNumber = -1;  // PageNumber's first value, when not -1
  uint32_t subfile = 0;
  uint16_t extra = 0;  // ExtraSamples value when not 0
  bool srgbChromaticities = false;
  bool transfer = false;      // a TransferFunction that inverts  // sRGB's WhitePoint and PrimaryChromaticities
  std::vector<uint16_t> map;  // colour map: red, green, blue tables one after another
  std::vector<uint8_t> rows;  // all rows; zeros when empty
};

bool writeTiff(const std::string& path, const std::vector<Dir>& dirs) {
  TIFF* t = TIFFOpen(path.c_str(), "w");
  if (!t) return false;
  for (const Dir& d : dirs) {
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, d.width);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, d.length);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, d.bits);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, d.samples);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, d.photometric);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, d.length);
    if (d.subfile) TIFFSetField(t, TIFFTAG_SUBFILETYPE, d.subfile);
    if (d.pageNumber >= 0) TIFFSetField(t, TIFFTAG_PAGENUMBER, d.pageNumber, static_cast<int>(dirs.size()));
    if (d.srgbChromaticities) {
      float white[2] = {0.3127f, 0.329f}, primaries[6] = {0.64f, 0.33f, 0.3f, 0.6f, 0.15f, 0.06f};
      TIFFSetField(t, TIFFTAG_WHITEPOINT, white);
      TIFFSetField(t, TIFFTAG_PRIMARYCHROMATICITIES, primaries);
    }
    std::vector<uint16_t> table(size_t{1} << d.bits);
    for (size_t v = 0; v < table.size(); ++v) table[v] = static_cast<uint16_t>(65535 - v * 65535 / (table.size() - 1));
    if (d.transfer && d.samples == 1) TIFFSetField(t, TIFFTAG_TRANSFERFUNCTION, table.data());
    if (d.transfer && d.samples == 3)
      TIFFSetField(t, TIFFTAG_TRANSFERFUNCTION, table.data(), table.data(), table.data());
    if (d.extra) TIFFSetField(t, TIFFTAG_EXTRASAMPLES, 1, &d.extra);
    if (!d.map.empty()) {
      size_t n = d.map.size() / 3;
      TIFFSetField(t, TIFFTAG_COLORMAP, d.map.data(), d.map.data() + n, d.map.data() + 2 * n);
    }
    size_t rowBytes = (static_cast<size_t>(d.width) * d.bits * d.samples + 7) / 8;
    std::vector<uint8_t> rows = d.rows;
    rows.resize(rowBytes * d.length);
    for (uint32_t r = 0; r < d.length; ++r)
      if (TIFFWriteScanline(t, rows.data() + r * rowBytes, r, 0) != 1) return TIFFClose(t), false;
    if (!TIFFWriteDirectory(t)) return TIFFClose(t), false;
  }
  TIFFClose(t);
  return true;
}

// A little-endian TIFF of one directory, laid out by hand for tags the library will not write (a
// colour map of four inks, old-style JPEG fields): blob first, at offset 8, then the directory.
// Values of type LONG that name a place in the blob are given as offsets into it.
struct RawEntry {
  uint16_t tag, type;  // 3 SHORT, 4 LONG
  std::vector<uint32_t> values;
  bool inBlob = false;  // the values are offsets into the blob
};

std::string rawTiff(const std::string& blob, std::vector<RawEntry> entries) {
  auto put = [](std::string& out, uint32_t v, int width) {
    for (int i = 0; i < width; ++i) out += static_cast<char>(v >> (8 * i) & 0xFF);
  };
  std::string out = "II*";
  out += '\0';
  uint32_t directory = static_cast<uint32_t>(8 + blob.size() + blob.size() % 2);
  put(out, directory, 4);
  out += blob;
  out.resize(directory, '\0');
  std::sort(entries.begin(), entries.end(), [](const RawEntry& a, const RawEntry& b) { return a.tag < b.tag; });
  std::string body, extra;
  uint32_t extraAt = directory + 2 + 12 * static_cast<uint32_t>(entries.size()) + 4;
  put(body, static_cast<uint32_t>(entries.size()), 2);
  for (const RawEntry& e : entries) {
    int width = e.type == 3 ? 2 : 4;
    std::string raw;
    for (uint32_t v : e.values) put(raw, e.inBlob ? v + 8 : v, width);
    put(body, e.tag, 2);
    put(body, e.type, 2);
    put(body, static_cast<uint32_t>(e.values.size()), 4);
    if (raw.size() <= 4) {
      raw.resize(4, '\0');
      body += raw;
    } else {
      put(body, extraAt + static_cast<uint32_t>(extra.size()), 4);
      extra += raw;
    }
  }
  put(body, 0, 4);
  return out + body + extra;
}

struct Tiff2Pdf : ::testing::Test {
  TempDir dir;
  // Converts dirs; the PDF's bytes, or "" when the conversion failed.
  std::string convert(const std::vector<Dir>& dirs) {
    std::string in = dir.file("in.tif"), out = dir.file("out.pdf");
    EXPECT_TRUE(writeTiff(in, dirs));
    if (dvkTIFFToPDF(in.c_str(), out.c_str()) != 0) return "";
    return readFile(out);
  }
  // The data of the first image stream.
  static std::string imageData(const std::string& pdf) {
    size_t at = pdf.find("/Subtype /Image");
    size_t start = pdf.find("stream\r\n", at);
    size_t end = pdf.find("\rendstream", start);
    if (at == std::string::npos || start == std::string::npos || end == std::string::npos) return "";
    return pdf.substr(start + 8, end - start - 8);
  }
};

// PageNumber orders the pages; a reduced-resolution directory without one is no page.
TEST_F(Tiff2Pdf, PagesComeInPageNumberOrderWithoutThumbnails) {
  Dir second, thumbnail, first;
  second.width = 10, second.pageNumber = 1;
  thumbnail.width = 20, thumbnail.subfile = FILETYPE_REDUCEDIMAGE;
  first.width = 30, first.pageNumber = 0;
  std::string pdf = convert({second, thumbnail, first});
  ASSERT_FALSE(pdf.empty()) << dvkErrorGetMessage();
  EXPECT_NE(pdf.find("/Count 2 "), std::string::npos);
  EXPECT_EQ(pdf.find("/Width 20\r"), std::string::npos);
  ASSERT_NE(pdf.find("/Width 10\r"), std::string::npos);
  EXPECT_LT(pdf.find("/Width 30\r"), pdf.find("/Width 10\r"));
  // 300 dpi without a resolution: 30 pixels are 7.2 points.
  EXPECT_NE(pdf.find("/MediaBox [0.0000 0.0000 7.2000 0.4800] "), std::string::npos);
}

// How each kind of picture is marked: MinIsWhite grey decodes inverted, bilevel data are Group 4
// with black as 1 only for MinIsBlack, and four RGB samples without ExtraSamples are inverse CMYK.
TEST_F(Tiff2Pdf, InvertedAndBilevelPicturesAreMarked) {
  struct Case {
    uint16_t photometric, bits, samples;
    const char* present;
    const char* absent;
  } cases[] = {
      {PHOTOMETRIC_MINISWHITE, 8, 1, "/Decode [ 1 0 ]\r", "/Filter"},
      {PHOTOMETRIC_MINISBLACK, 8, 1, "/ColorSpace /DeviceGray \r", "/Decode"},
      {PHOTOMETRIC_MINISWHITE, 1, 1, "/CCITTFaxDecode /DecodeParms << /K -1 /Columns 4 /Rows 2 >>\r", "/Decode ["},
      {PHOTOMETRIC_MINISBLACK, 1, 1, "/K -1 /Columns 4 /Rows 2 /BlackIs1 true >>\r", "/Decode ["},
      {PHOTOMETRIC_RGB, 8, 4, "/DeviceCMYK \r/Decode [ 1 0 1 0 1 0 1 0 ]\r", "/DeviceRGB"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.photometric) + "/" + std::to_string(c.bits));
    Dir d;
    d.photometric = c.photometric, d.bits = c.bits, d.samples = c.samples;
    std::string pdf = convert({d});
    ASSERT_FALSE(pdf.empty()) << dvkErrorGetMessage();
    EXPECT_NE(pdf.find(c.present), std::string::npos);
    EXPECT_EQ(pdf.find(c.absent), std::string::npos);
  }
}

// A white point makes grey CalGray; with primaries RGB becomes CalRGB whose matrix maps onto XYZ
// (sRGB's primaries give sRGB's matrix).
TEST_F(Tiff2Pdf, ChromaticitiesMakeCalibratedSpaces) {
  Dir grey, rgb;
  grey.srgbChromaticities = rgb.srgbChromaticities = true;
  rgb.samples = 3, rgb.photometric = PHOTOMETRIC_RGB;
  EXPECT_NE(convert({grey}).find("/ColorSpace [/CalGray << \r/WhitePoint [0.9505 1.0000 1.0891] \r/Gamma 2.2 \r>>] \r"),
            std::string::npos);
  // Two values need no calibration: a bilevel picture stays DeviceGray.
  Dir bilevel = grey;
  bilevel.bits = 1;
  EXPECT_NE(convert({bilevel}).find("/ColorSpace /DeviceGray \r"), std::string::npos);
  EXPECT_NE(
      convert({rgb}).find("/ColorSpace [/CalRGB << \r/WhitePoint [0.9505 1.0000 1.0891] \r/Matrix [0.4124 "
                          "0.2126 0.0193 0.3576 0.7152 0.1192 0.1805 0.0722 0.9505] \r/Gamma [2.2 2.2 2.2] \r>>] \r"),
      std::string::npos);
}

// A transfer function becomes the page's ExtGState, set before the image is drawn: one function
// for grey, three and /Identity for RGB, each a sampled function of the table's 16-bit values.
TEST_F(Tiff2Pdf, TransferFunctionsBecomeAnExtGState) {
  Dir grey, rgb;
  grey.transfer = rgb.transfer = true;
  rgb.samples = 3, rgb.photometric = PHOTOMETRIC_RGB;
  std::string pdf = convert({grey, rgb});
  ASSERT_FALSE(pdf.empty()) << dvkErrorGetMessage();
  EXPECT_EQ(pdf.compare(0, 9, "%PDF-1.2 "), 0);
  // Page 1: objects 4 to 6, its ExtGState 7 and function 8; page 2 starts at 11, ExtGState 14.
  EXPECT_NE(pdf.find("4 0 obj\r<<\r/Type /Page \r"), std::string::npos);
  EXPECT_NE(pdf.find("/ExtGState <</GS1 7 0 R >> \r"), std::string::npos);
  EXPECT_NE(pdf.find("7 0 obj\r<< /Type /ExtGState \r/TR 8 0 R  >> \r"), std::string::npos);
  EXPECT_NE(pdf.find("/ExtGState <</GS1 14 0 R >> \r"), std::string::npos);
  EXPECT_NE(pdf.find("14 0 obj\r<< /Type /ExtGState \r/TR [ 15 0 R 16 0 R 17 0 R /Identity ]  >> \r"),
            std::string::npos);
  EXPECT_NE(pdf.find("stream\r\nq /GS1 gs  "), std::string::npos);
  size_t function = pdf.find(
      "8 0 obj\r<< \r/FunctionType 0 \r/Domain [0.0 1.0] \r/Range [0.0 1.0] \r/Size [256] \r"
      "/BitsPerSample 16 \r/Length 512 \r>>\rstream\r\n\xFF\xFF\xFE\xFE");
  EXPECT_NE(function, std::string::npos);
}

// Lab: the signed a and b bytes of CIELab and ITULab are made unsigned, ICCLab's pass as they are;
// each kind has its ranges.
TEST_F(Tiff2Pdf, LabSamplesAndRanges) {
  struct Case {
    uint16_t photometric;
    const char* range;
    const char* samples;
  } cases[] = {
      {PHOTOMETRIC_CIELAB, "/Range [-127 127 -127 127] ", "\x32\x90\x70"},
      {PHOTOMETRIC_ITULAB, "/Range [-85 85 -75 124] ", "\x32\x90\x70"},
      {PHOTOMETRIC_ICCLAB, "/Range [0 255 0 255] ", "\x32\x10\xF0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.photometric);
    Dir d;
    d.width = 1, d.length = 1, d.samples = 3, d.photometric = c.photometric, d.rows = {0x32, 0x10, 0xF0};
    std::string pdf = convert({d});
    EXPECT_NE(pdf.find(std::string("/ColorSpace [/Lab << \r/WhitePoint [0.9643 1.0000 0.8251] \r") + c.range),
              std::string::npos);
    EXPECT_EQ(imageData(pdf), c.samples);
  }
}

// Unassociated alpha is laid onto white; associated alpha is dropped.
TEST_F(Tiff2Pdf, AlphaIsLaidOntoWhite) {
  Dir d;
  d.width = 3, d.length = 1, d.samples = 4, d.photometric = PHOTOMETRIC_RGB, d.extra = EXTRASAMPLE_UNASSALPHA;
  d.rows = {200, 10, 0, 0, /**/ 200, 10, 0, 255, /**/ 0, 0, 0, 128};
  std::string data = imageData(convert({d}));
  EXPECT_EQ(data, std::string("\xFF\xFF\xFF\xC8\x0A\x00\x7F\x7F\x7F", 9));
  d.extra = EXTRASAMPLE_ASSOCALPHA;
  EXPECT_EQ(imageData(convert({d})), std::string("\xC8\x0A\x00\xC8\x0A\x00\x00\x00\x00", 9));
}

// A palette of CMYK inks: four tables in the colour map, one entry of four bytes (the high byte of
// each value) per colour, indexed over DeviceCMYK.
TEST_F(Tiff2Pdf, PaletteOfInksIndexesDeviceCmyk) {
  std::string in = dir.file("in.tif"), out = dir.file("out.pdf");
  // 1 bit: two colours; the row holds pixels 1, 0, 1, 1.
  std::vector<uint32_t> map = {0x1000, 0xF0FF, 0x2000, 0xE000, 0x3000, 0xD000, 0x4000, 0xC0FF};
  std::vector<RawEntry> entries = {{256, 3, {4}},  {257, 3, {1}}, {258, 3, {1}}, {259, 3, {1}},
                                   {262, 3, {5}},  {273, 4, {0}, true}, {277, 3, {1}}, {278, 3, {1}},
                                   {279, 4, {1}},  {320, 3, map}, {332, 3, {1}}, {346, 3, {1}}};
  writeFile(in, rawTiff("\xB0", entries));
  ASSERT_EQ(dvkTIFFToPDF(in.c_str(), out.c_str()), 0) << dvkErrorGetMessage();
  std::string pdf = readFile(out);
  EXPECT_NE(pdf.find("/ColorSpace [ /Indexed /DeviceCMYK \r1 7 0 R ]\r"), std::string::npos);
  EXPECT_NE(pdf.find("/ProcSet [ /ImageC /ImageI ]"), std::string::npos);
  EXPECT_NE(pdf.find("7 0 obj\r<< \r/Length 8 \r>>\rstream\r\n\x10\x20\x30\x40\xF0\xE0\xD0\xC0\rendstream"),
            std::string::npos);
  EXPECT_EQ(imageData(pdf), "\xB0");

  // One sample only; a map of three tables is no map of inks.
  entries[6].values = {2};
  entries[0].values = {2};
  writeFile(in, rawTiff("\xB0", entries));
  dvkErrorClear();
  EXPECT_EQ(dvkTIFFToPDF(in.c_str(), out.c_str()), 1);
  EXPECT_NE(std::string(dvkErrorGetMessage()).find("palettized CMYK image"), std::string::npos);
  entries[6].values = {1};
  entries[0].values = {4};
  entries[9].values.resize(6);
  writeFile(in, rawTiff("\xB0", entries));
  dvkErrorClear();
  EXPECT_EQ(dvkTIFFToPDF(in.c_str(), out.c_str()), 1);
  EXPECT_NE(std::string(dvkErrorGetMessage()).find("has no color map"), std::string::npos);
}

// Old-style JPEG of tables: one JPEG stream of the quantisation table, the DC and AC Huffman
// tables, the frame, the scan header, the strip's coded data and the end marker.
TEST_F(Tiff2Pdf, OldStyleJpegTablesMakeOneJpegStream) {
  std::string in = dir.file("in.tif"), out = dir.file("out.pdf");
  // Blob: quantisation table at 0 (64 bytes), DC table at 64 and AC table at 81 (16 counts and one
  // value each), coded data at 98.
  std::string q(64, '\x01'), dc = std::string(1, '\x01') + std::string(15, '\0') + '\x05';
  std::string ac = std::string(1, '\x01') + std::string(15, '\0') + '\x07', coded = "\x12\x34\x56";
  std::string blob = q + dc + ac + "\0" + coded;
  std::vector<RawEntry> entries = {{256, 3, {300}}, {257, 3, {2}},  {258, 3, {8}},  {259, 3, {6}},
                                   {262, 3, {1}},   {273, 4, {98}, true}, {277, 3, {1}}, {278, 3, {2}},
                                   {279, 4, {3}},   {512, 3, {1}},  {519, 4, {0}, true},
                                   {520, 4, {64}, true}, {521, 4, {81}, true}};
  writeFile(in, rawTiff(blob, entries));
  ASSERT_EQ(dvkTIFFToPDF(in.c_str(), out.c_str()), 0) << dvkErrorGetMessage();
  std::string pdf = readFile(out);
  EXPECT_NE(pdf.find("/Filter /DCTDecode "), std::string::npos);
  std::string expected = std::string("\xFF\xD8\xFF\xDB\x00\x43\x00", 7) + q + std::string("\xFF\xC4\x00\x14\x00", 5) +
                         dc + std::string("\xFF\xC4\x00\x14\x10", 5) + ac +
                         std::string("\xFF\xC0\x00\x0B\x08\x00\x02\x01\x2C\x01\x01\x11\x00", 13) +
                         std::string("\xFF\xDA\x00\x08\x01\x01\x00\x00\x3F\x00", 10) + coded + "\xFF\xD9";
  EXPECT_EQ(imageData(pdf), expected);

  // Each missing or bad field is refused with its reason.
  auto without = [&](uint16_t tag) {
    std::vector<RawEntry> less;
    for (const RawEntry& e : entries)
      if (e.tag != tag) less.push_back(e);
    return less;
  };
  auto changed = [&](uint16_t tag, std::vector<uint32_t> values) {
    std::vector<RawEntry> other = entries;
    for (RawEntry& e : other)
      if (e.tag == tag) e.values = values;
    return other;
  };
  std::vector<RawEntry> interchange = entries;
  interchange.push_back({513, 4, {0}, true});
  std::vector<RawEntry> shortInterchange = interchange;
  shortInterchange.push_back({514, 4, {100000}});
  struct Case {
    std::vector<RawEntry> entries;
    const char* reason;
  } cases[] = {
      {without(512), "Missing JPEGProc field in OJPEG image"},
      {changed(512, {3}), "Bad JPEGProc field in OJPEG image"},
      {changed(512, {}), "Missing JPEGProc field in OJPEG image"},
      {without(519), "Missing JPEGQTables field"},
      {changed(519, {0, 0}), "Bad JPEGQTables field"},
      {without(520), "Missing JPEGDCTables field"},
      {without(521), "Missing JPEGACTables field"},
      {changed(520, {5000}), "with bad tables"},
      {changed(512, {14}), "Missing JPEGLosslessPredictors field"},
      {without(279), "missing field: TIFFTAG_STRIPBYTECOUNTS"},
      {changed(273, {5000}), "Error on decoding strip 0"},
      {interchange, "missing field: TIFFTAG_JPEGIFBYTECOUNT"},
      {shortInterchange, "has short JPEG interchange file byte count"},
  };
  std::remove(out.c_str());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    writeFile(in, rawTiff(blob, c.entries));
    dvkErrorClear();
    EXPECT_EQ(dvkTIFFToPDF(in.c_str(), out.c_str()), 1);
    EXPECT_NE(std::string(dvkErrorGetMessage()).find(c.reason), std::string::npos) << dvkErrorGetMessage();
    EXPECT_FALSE(exists(out));
  }
}

// A tiled picture: one image per tile, edge tiles cut at the picture's edges, named /Im1_N (a
// carriage return after every fourth), two objects for each, and each placed where its part of
// the picture lies, also when the orientation turns the picture round.
TEST_F(Tiff2Pdf, TilesBecomeOneImageEach) {
  std::string in = dir.file("in.tif"), out = dir.file("out.pdf");
  struct Case {
    uint16_t orientation;
    const char* first;  // placement of tile 1 (top left of the picture)
    const char* last;   // of tile 6 (bottom right, 8 x 4 pixels)
  } cases[] = {
      {ORIENTATION_TOPLEFT, "q  3.8400 0.0000 0.0000 3.8400 0.0000 0.9600 cm /Im1_1 Do Q\r",
       "q  1.9200 0.0000 0.0000 0.9600 7.6800 0.0000 cm /Im1_6 Do Q\r"},
      {ORIENTATION_BOTRIGHT, "q  -3.8400 0.0000 0.0000 -3.8400 9.6000 3.8400 cm /Im1_1 Do Q\r",
       "q  -1.9200 0.0000 0.0000 -0.9600 1.9200 4.8000 cm /Im1_6 Do Q\r"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.orientation);
    TIFF* t = TIFFOpen(in.c_str(), "w");
    ASSERT_NE(t, nullptr);
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, 40);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, 20);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    TIFFSetField(t, TIFFTAG_ORIENTATION, c.orientation);
    TIFFSetField(t, TIFFTAG_TILEWIDTH, 16);
    TIFFSetField(t, TIFFTAG_TILELENGTH, 16);
    // Each pixel holds its column; rows of the tiles beyond the picture hold 0xEE.
    std::vector<uint8_t> tile(16 * 16);
    for (uint32_t y = 0; y < 20; y += 16)
      for (uint32_t x = 0; x < 40; x += 16) {
        for (uint32_t r = 0; r < 16; ++r)
          for (uint32_t k = 0; k < 16; ++k)
            tile[r * 16 + k] = static_cast<uint8_t>(y + r < 20 && x + k < 40 ? x + k : 0xEE);
        ASSERT_GE(TIFFWriteTile(t, tile.data(), x, y, 0, 0), 0);
      }
    TIFFClose(t);
    ASSERT_EQ(dvkTIFFToPDF(in.c_str(), out.c_str()), 0) << dvkErrorGetMessage();
    std::string pdf = readFile(out);
    EXPECT_NE(pdf.find("/XObject <<\r/Im1_1 7 0 R /Im1_2 9 0 R /Im1_3 11 0 R /Im1_4 13 0 R \r/Im1_5 15 0 R "
                       "/Im1_6 17 0 R >>\r"),
              std::string::npos);
    EXPECT_NE(pdf.find(c.first), std::string::npos);
    EXPECT_NE(pdf.find(c.last), std::string::npos);
    EXPECT_NE(pdf.find("xref\r0 19 \r"), std::string::npos);  // 3 + 5 + 2 for each further tile, and the free entry
    size_t last = pdf.find("/Name /Im1_6\r/Width 8\r/Height 4\r");
    ASSERT_NE(last, std::string::npos);
    size_t data = pdf.find("stream\r\n", last) + 8;
    EXPECT_EQ(pdf.substr(data, 9), std::string("\x20\x21\x22\x23\x24\x25\x26\x27\x20", 9));
    EXPECT_EQ(pdf.compare(data + 32, 10, "\rendstream"), 0);
  }
}

// Every cross-reference entry is 20 bytes ending in CR LF and points at its object; startxref
// points at the table.
TEST_F(Tiff2Pdf, CrossReferenceEntriesPointAtTheirObjects) {
  Dir a, b;
  b.bits = 1;
  std::string pdf = convert({a, b});
  ASSERT_FALSE(pdf.empty());
  size_t start = pdf.rfind("startxref\r");
  ASSERT_NE(start, std::string::npos);
  size_t xref = std::stoul(pdf.substr(start + 10));
  ASSERT_EQ(pdf.compare(xref, 5, "xref\r"), 0);
  size_t count = std::stoul(pdf.substr(xref + 7));
  ASSERT_EQ(count, 14u);  // the free entry, 3 document objects, 5 for each page
  size_t entries = pdf.find("0000000000 65535 f\r\n", xref);
  ASSERT_NE(entries, std::string::npos);
  for (size_t i = 1; i < count; ++i) {
    std::string entry = pdf.substr(entries + 20 * i, 20);
    ASSERT_EQ(entry.substr(10), " 00000 n\r\n") << i;
    std::string object = std::to_string(i) + " 0 obj\r";
    EXPECT_EQ(pdf.compare(std::stoul(entry.substr(0, 10)), object.size(), object), 0) << i;
  }
  EXPECT_EQ(pdf.compare(entries + 20 * count, 8, "trailer\r"), 0);
}

// Refused and hostile files: 1, the reason recorded, no output written (a file already there is
// left as it was).
TEST_F(Tiff2Pdf, RefusedFilesLeaveNoOutput) {
  std::string in = dir.file("in.tif"), out = dir.file("out.pdf");
  Dir deep;
  deep.bits = 16;
  ASSERT_TRUE(writeTiff(in, {deep}));
  writeFile(out, "old");
  dvkErrorClear();
  EXPECT_EQ(dvkTIFFToPDF(in.c_str(), out.c_str()), 1);
  EXPECT_NE(std::string(dvkErrorGetMessage()).find("with 16 bits per sample"), std::string::npos);
  EXPECT_EQ(readFile(out), "old");
  std::remove(out.c_str());

  // A header that claims a huge picture over a few bytes of data.
  std::string tif = readFile(in);
  Dir big;
  big.width = 1, big.length = 1;
  ASSERT_TRUE(writeTiff(in, {big}));
  TIFF* t = TIFFOpen(in.c_str(), "r+");
  ASSERT_NE(t, nullptr);
  TIFFSetField(t, TIFFTAG_IMAGEWIDTH, 2000000000u);
  TIFFSetField(t, TIFFTAG_IMAGELENGTH, 2000000000u);
  TIFFRewriteDirectory(t);
  TIFFClose(t);
  dvkErrorClear();
  EXPECT_EQ(dvkTIFFToPDF(in.c_str(), out.c_str()), 1);
  EXPECT_FALSE(exists(out));

  for (const std::string& bytes :
       {std::string("II*\0\x08\0\0\0\xFF\xFF", 10), tif.substr(0, tif.size() / 2), std::string("not a tiff")}) {
    writeFile(in, bytes);
    EXPECT_EQ(dvkTIFFToPDF(in.c_str(), out.c_str()), 1);
    EXPECT_FALSE(exists(out));
  }
  EXPECT_EQ(dvkTIFFToPDF(dir.file("missing.tif").c_str(), out.c_str()), 1);
  ASSERT_TRUE(writeTiff(in, {Dir{}}));
  std::string unwritable = dir.file("no/such/folder/out.pdf");
  EXPECT_EQ(dvkTIFFToPDF(in.c_str(), unwritable.c_str()), 1);
  EXPECT_FALSE(exists(unwritable + ".part"));
}

// A 16-bit colour map is scaled entry by entry, the first included; a map whose values all fit a
// byte is taken as it is.
TEST_F(Tiff2Pdf, PaletteMapOfEitherWidthBecomesRgb) {
  std::string in = dir.file("pal.tif"), out = dir.file("rgb.tif");
  Dir d;
  d.width = 3, d.length = 1, d.photometric = PHOTOMETRIC_PALETTE;
  d.rows = {0, 1, 255};
  for (uint16_t wide : {1, 0}) {
    SCOPED_TRACE(wide);
    d.map.assign(3 * 256, 0);
    uint16_t scale = wide ? 257 : 1;
    for (int c = 0; c < 3; ++c) {
      d.map[c * 256 + 0] = static_cast<uint16_t>((10 + c) * scale);
      d.map[c * 256 + 1] = static_cast<uint16_t>((100 + c) * scale);
      d.map[c * 256 + 255] = static_cast<uint16_t>((250 + c) * scale);
    }
    ASSERT_TRUE(writeTiff(in, {d}));
    ASSERT_EQ(dvkPaletteTIFFToRGB(in.c_str(), out.c_str()), 0);
    TIFF* t = TIFFOpen(out.c_str(), "r");
    ASSERT_NE(t, nullptr);
    uint16_t photometric = 0, samples = 0;
    TIFFGetField(t, TIFFTAG_PHOTOMETRIC, &photometric);
    TIFFGetField(t, TIFFTAG_SAMPLESPERPIXEL, &samples);
    EXPECT_EQ(photometric, PHOTOMETRIC_RGB);
    EXPECT_EQ(samples, 3);
    uint8_t row[9] = {};
    ASSERT_EQ(TIFFReadScanline(t, row, 0, 0), 1);
    TIFFClose(t);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(row), 9), std::string("\x0A\x0B\x0C\x64\x65\x66\xFA\xFB\xFC", 9));
  }
}

TEST_F(Tiff2Pdf, PaletteConversionRefusals) {
  std::string in = dir.file("in.tif");
  Dir rgb;
  rgb.samples = 3, rgb.photometric = PHOTOMETRIC_RGB;
  ASSERT_TRUE(writeTiff(in, {rgb}));
  EXPECT_EQ(dvkPaletteTIFFToRGB(in.c_str(), dir.file("a.tif").c_str()), -1);
  Dir four;
  four.bits = 4, four.photometric = PHOTOMETRIC_PALETTE, four.map.assign(3 * 16, 0);
  ASSERT_TRUE(writeTiff(in, {four}));
  EXPECT_EQ(dvkPaletteTIFFToRGB(in.c_str(), dir.file("a.tif").c_str()), -1);
  EXPECT_EQ(dvkPaletteTIFFToRGB(dir.file("missing.tif").c_str(), dir.file("a.tif").c_str()), -1);
  EXPECT_FALSE(exists(dir.file("a.tif")));
  Dir eight;
  eight.photometric = PHOTOMETRIC_PALETTE, eight.map.assign(3 * 256, 0);
  ASSERT_TRUE(writeTiff(in, {eight}));
  EXPECT_EQ(dvkPaletteTIFFToRGB(in.c_str(), dir.file("no/such/dir/a.tif").c_str()), -2);
}

}  // namespace
