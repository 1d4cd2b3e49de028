// TIFF to PDF and palette TIFF to RGB on TIFF files written here through libtiff, so that each
// file has exactly the tags a case needs: which directories become pages, how inverted pictures
// are marked, how alpha is laid onto white, the cross-reference table, hostile sizes, and the
// palette map's two widths.
#include <gtest/gtest.h>
#include <tiffio.h>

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
