// tvtool tiff2pdf and tvtool pal2rgb on TIFF files that ImageMagick, tiffcp and fax2tiff make: qpdf
// finds no fault in the PDF, pdfimages lists the image as the data were carried, and MuPDF draws
// each page with the pixels ImageMagick reads from the TIFF.
#include <gtest/gtest.h>

#include <string>

#include "tool_testutil.h"

namespace {

const char* const kPython = "/usr/bin/python3";

struct TvtoolTiff2Pdf : ::testing::Test {
  TempDir dir;
  void SetUp() override {
    if (!have("convert") || !have("tiffcp") || !have("fax2tiff") || !have("qpdf") || !have("pdfimages") ||
        !have("mutool"))
      GTEST_SKIP() << "needs imagemagick, libtiff-tools, qpdf, poppler-utils, mupdf-tools";
  }
  ToolRun sh(const std::string& command) { return run("cd " + q(dir.path) + " && " + command); }
  // pdfimages -list rows as "width height color comp bpc enc", one line per image.
  std::string images(const std::string& pdf) {
    return sh("pdfimages -list " + pdf + " | tail -n +3 | awk '{print $4, $5, $6, $7, $8, $9}'").out;
  }
  // Pixels that differ between MuPDF's drawing of page (from 1) at dpi and ImageMagick's reading
  // of the TIFF's directory, both laid on white.
  std::string differing(const std::string& pdf, int page, const std::string& tif, int directory, int dpi,
                        const char* fuzz = "0") {
    std::string p = std::to_string(page), d = std::to_string(directory);
    ToolRun drawn =
        sh("mutool draw -q -r " + std::to_string(dpi) + " -o m" + p + ".png " + pdf + " " + p + " 2>/dev/null");
    if (drawn.status != 0) return "mutool failed: " + drawn.out;
    ToolRun made = sh("convert " + tif + "[" + d + "] -background white -flatten -depth 8 PNG24:s" + p + ".png");
    if (made.status != 0) return "convert failed: " + made.out;
    return sh("compare -metric AE -fuzz " + std::string(fuzz) + "% m" + p + ".png s" + p + ".png null: 2>&1").out;
  }
};

// Each kind of TIFF, made by the tool of its line: the PDF passes qpdf --check, its image is listed
// with the encoding its data need (copied CCITT and Deflate of one strip, JPEG of any strips; Group 4 for any
// other one-bit picture; decoded samples otherwise, tiles into one picture) and the page draws as the TIFF reads.
TEST_F(TvtoolTiff2Pdf, ProducersFilesBecomePagesThatDrawAsTheTiff) {
  ASSERT_EQ(sh("convert -size 120x80 gradient:red-blue -depth 8 rgb.tif && "
               "convert -size 120x80 gradient:white-black -type Grayscale -depth 8 grey.tif && "
               "convert -size 200x100 pattern:checkerboard -monochrome -depth 1 mono.tif")
                .status,
            0);
  struct Case {
    const char* name;
    const char* make;   // a command that writes NAME.tif
    const char* image;  // pdfimages row
    // Percent: JPEG data decoded by other decoders differ a little; a palette takes the high byte
    // of each 16-bit map value where ImageMagick rounds.
    const char* fuzz;
  } cases[] = {
      {"rgb", "true", "120 80 rgb 3 8 image", "0"},
      {"lzw", "convert rgb.tif -compress lzw lzw.tif", "120 80 rgb 3 8 image", "0"},
      {"zip", "tiffcp -c zip rgb.tif zip.tif", "120 80 rgb 3 8 image", "0"},
      {"zippred", "tiffcp -c zip:2 rgb.tif zippred.tif", "120 80 rgb 3 8 image", "0"},
      {"jpeg", "convert rgb.tif -compress jpeg jpeg.tif", "120 80 rgb 3 8 jpeg", "3"},
      {"ycbcr", "tiffcp -c jpeg -r 80 rgb.tif ycbcr.tif", "120 80 rgb 3 8 jpeg", "3"},
      // Strips of JPEG data joined into one JPEG stream.
      {"strips", "tiffcp -c jpeg -r 16 rgb.tif strips.tif", "120 80 rgb 3 8 jpeg", "3"},
      {"greystrips", "tiffcp -c jpeg -r 8 grey.tif greystrips.tif", "120 80 gray 1 8 jpeg", "3"},
      {"rgbstrips", "tiffcp -c jpeg:r -r 16 rgb.tif rgbstrips.tif", "120 80 rgb 3 8 jpeg", "3"},
      // Tiles (edge tiles cut at the picture's edge) decoded into one picture.
      {"tiled", "tiffcp -t -w 32 -l 48 -c jpeg rgb.tif tiled.tif", "120 80 rgb 3 8 image", "3"},
      {"tiledplanes", "tiffcp -t -w 32 -l 32 -p separate rgb.tif tiledplanes.tif", "120 80 rgb 3 8 image", "0"},
      {"tiledmono", "tiffcp -t -w 48 -l 32 -c g4 mono.tif tiledmono.tif", "200 100 gray 1 1 ccitt", "0"},
      {"palette", "convert rgb.tif -colors 16 -type Palette palette.tif", "120 80 index 1 4 image", "1"},
      {"palette8", "convert rgb.tif -colors 200 -type Palette -depth 8 palette8.tif", "120 80 index 1 8 image", "0"},
      {"rgba",
       "convert -size 120x80 xc:none -fill red -draw 'circle 60,40 60,10' -depth 8 -type TrueColorAlpha rgba.tif",
       "120 80 rgb 3 8 image", "0"},
      {"grey", "true", "120 80 gray 1 8 image", "0"},
      {"miw", "convert grey.tif -define quantum:polarity=min-is-white miw.tif", "120 80 gray 1 8 image", "0"},
      {"mono", "true", "200 100 gray 1 1 ccitt", "0"},
      {"g4", "convert mono.tif -compress group4 g4.tif", "200 100 gray 1 1 ccitt", "0"},
      {"g4lsb", "tiffcp -c g4 -f lsb2msb mono.tif g4lsb.tif", "200 100 gray 1 1 ccitt", "0"},
      {"fax", "tiffcp -c g3:1d -f msb2lsb mono.tif g3.tif", "200 100 gray 1 1 ccitt", "0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string tif = std::string(c.name) + ".tif", pdf = std::string(c.name) + ".pdf";
    if (std::string(c.name) == "fax") {
      // fax2tiff takes the bare Group 3 data of a strip.
      ASSERT_EQ(sh(c.make).status, 0);
      ASSERT_EQ(sh(std::string(kPython) +
                   " -c \"from PIL import Image; im = Image.open('g3.tif'); o = im.tag_v2[273][0]; "
                   "n = im.tag_v2[279][0]; open('raw.g3', 'wb').write(open('g3.tif', 'rb').read()[o:o + n])\" && "
                   "fax2tiff -M -X 200 -o fax.tif raw.g3 && tiffset -s 283 204 fax.tif && tiffset -s 282 204 fax.tif")
                    .status,
                0);
    } else {
      ASSERT_EQ(sh(c.make).status, 0);
    }
    ToolRun converted = tvtool("tiff2pdf " + q(dir.file(tif)) + " " + q(dir.file(pdf)));
    ASSERT_EQ(converted.status, 0) << converted.out;
    EXPECT_EQ(sh("qpdf --check " + pdf).status, 0);
    int dpi = std::string(c.name) == "fax" ? 204 : 300;  // the picture's own resolution, else 300
    EXPECT_EQ(images(pdf), std::string(c.image) + "\n");
    EXPECT_EQ(differing(pdf, 1, tif, 0, dpi, c.fuzz), "0");
  }
}

// A CMYK TIFF keeps its inks: the image is DeviceCMYK and pdfimages gives back the same samples.
TEST_F(TvtoolTiff2Pdf, CmykSamplesPassUnchanged) {
  ASSERT_EQ(sh("convert -size 60x40 gradient:cyan-yellow -colorspace CMYK -depth 8 cmyk.tif").status, 0);
  ASSERT_EQ(tvtool("tiff2pdf " + q(dir.file("cmyk.tif")) + " " + q(dir.file("cmyk.pdf"))).status, 0);
  EXPECT_EQ(sh("qpdf --check cmyk.pdf").status, 0);
  EXPECT_EQ(images("cmyk.pdf"), "60 40 cmyk 4 8 image\n");
  ASSERT_EQ(sh("pdfimages -tiff cmyk.pdf out").status, 0);
  EXPECT_EQ(sh("compare -metric AE cmyk.tif out-000.tif null: 2>&1").out, "0");
}

// Pages of several directories in order; two conversions of one file carry different IDs; a file
// that is not converted leaves no PDF behind.
TEST_F(TvtoolTiff2Pdf, MultiPageIdsAndRefusals) {
  ASSERT_EQ(sh("convert -size 120x80 gradient:red-blue -depth 8 a.tif && "
               "convert -size 90x60 gradient:white-black -type Grayscale -depth 8 b.tif && "
               "convert -size 200x100 pattern:checkerboard -monochrome -compress group4 c.tif && "
               "convert a.tif b.tif c.tif multi.tif && tiffcp -c none multi.tif multi2.tif")
                .status,
            0);
  ASSERT_EQ(tvtool("tiff2pdf " + q(dir.file("multi2.tif")) + " " + q(dir.file("one.pdf"))).status, 0);
  ASSERT_EQ(tvtool("tiff2pdf " + q(dir.file("multi2.tif")) + " " + q(dir.file("two.pdf"))).status, 0);
  EXPECT_EQ(sh("qpdf --check one.pdf").status, 0);
  EXPECT_EQ(images("one.pdf"), "120 80 rgb 3 8 image\n90 60 gray 1 8 image\n200 100 gray 1 1 ccitt\n");
  for (int page = 1; page <= 3; ++page) EXPECT_EQ(differing("one.pdf", page, "multi2.tif", page - 1, 300), "0");
  std::string ids = sh("grep -a -o '/ID\\[<[0-9A-F]*>' one.pdf two.pdf | cut -d: -f2").out;
  ASSERT_EQ(ids.size(), 2 * (std::string("/ID[<>").size() + 32 + 1)) << ids;
  EXPECT_NE(ids.substr(0, ids.size() / 2), ids.substr(ids.size() / 2));

  ASSERT_EQ(sh("convert -size 20x20 gradient: -depth 16 deep.tif && printf 'II*\\0garbage' > bad.tif").status, 0);
  for (const char* name : {"deep", "bad", "missing"}) {
    SCOPED_TRACE(name);
    std::string pdf = dir.file(std::string(name) + ".pdf");
    ToolRun refused = tvtool("tiff2pdf " + q(dir.file(std::string(name) + ".tif")) + " " + q(pdf));
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.out.find("error"), std::string::npos) << refused.out;
    EXPECT_FALSE(exists(pdf));
  }
  EXPECT_NE(
      tvtool("tiff2pdf " + q(dir.file("deep.tif")) + " " + q(dir.file("deep.pdf"))).out.find("16 bits per sample"),
      std::string::npos);
}

// pal2rgb: the RGB file has the colours ImageMagick reads from the palette file; an RGB input is
// refused and leaves nothing.
TEST_F(TvtoolTiff2Pdf, PaletteBecomesRgb) {
  ASSERT_EQ(sh("convert -size 120x80 gradient:red-blue -colors 200 -type Palette -depth 8 -compress lzw pal.tif && "
               "convert -size 20x20 xc:red -depth 8 rgb.tif")
                .status,
            0);
  ToolRun converted = tvtool("pal2rgb " + q(dir.file("pal.tif")) + " " + q(dir.file("out.tif")));
  ASSERT_EQ(converted.status, 0) << converted.out;
  EXPECT_EQ(sh("tiffinfo out.tif | grep -c -e 'RGB color' -e 'Samples/Pixel: 3' -e 'Compression Scheme: LZW'").out,
            "3\n");
  EXPECT_EQ(sh("compare -metric AE pal.tif out.tif null: 2>&1").out, "0");
  EXPECT_EQ(tvtool("pal2rgb " + q(dir.file("rgb.tif")) + " " + q(dir.file("no.tif"))).status, 1);
  EXPECT_FALSE(exists(dir.file("no.tif")));
}

}  // namespace
