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
// other one-bit picture; decoded samples otherwise) and the page draws as the TIFF reads. Tiled
// files are compared with Debian's tiff2pdf below.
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

// The same files through Debian's tiff2pdf and pal2rgb. tiff2pdf: our PDF passes qpdf --check, its
// pdfimages -list rows equal the reference's in the columns that describe the images, and both
// render pixel for pixel alike. Where Debian's tool is wrong (JPEG data written after a second
// start marker, RGBA samples taken in the wrong order) or refuses the file (old-style JPEG), the
// page is judged against the picture itself instead. pal2rgb: the same pixels and the same tags,
// but for the WhitePoint, which we copy and Debian's does not.
TEST_F(TvtoolTiff2Pdf, AgreesWithDebiansTools) {
  if (!have("tiff2pdf") || !have("pal2rgb") || !have("pdftoppm")) GTEST_SKIP() << "needs libtiff-tools, poppler-utils";
  const std::string files = std::string(kPython) + " " + q(testFile("tools/tiff_files.py"));
  ASSERT_EQ(sh("convert -size 120x80 gradient:red-blue -depth 8 rgb.tif && "
               "convert -size 120x80 gradient:white-black -type Grayscale -depth 8 grey.tif && "
               "convert -size 200x100 pattern:checkerboard -monochrome -depth 1 mono.tif && "
               "convert rgb.tif -resize 60x40 rgb.png && tiffcp -c g3:1d -f msb2lsb mono.tif g3.tif && " +
               std::string(kPython) +
               " -c \"from PIL import Image; im = Image.open('g3.tif'); o = im.tag_v2[273][0]; "
               "n = im.tag_v2[279][0]; open('raw.g3', 'wb').write(open('g3.tif', 'rb').read()[o:o + n])\"")
                .status,
            0);
  // What the page is compared with: Debian's page; the picture (Debian's tool is wrong), with the
  // same image rows or with rows that legitimately differ; the picture (Debian's tool refuses it).
  enum Judge { debian, picture, pictureOwnRows, refused };
  struct Case {
    const char* name;
    const char* make;  // writes NAME.tif
    Judge judge;
    const char* picture;  // for picture: what ImageMagick reads as the page, and the fuzz in percent
    const char* fuzz;
  } cases[] = {
      {"g4", "convert mono.tif -compress group4 g4.tif", debian, nullptr, "0"},
      {"fax", "fax2tiff -M -o fax.tif raw.g3", debian, nullptr, "0"},
      {"lzw", "convert rgb.tif -compress lzw lzw.tif", debian, nullptr, "0"},
      {"monolzw", "tiffcp -c lzw mono.tif monolzw.tif", debian, nullptr, "0"},
      {"zip", "tiffcp -c zip:2 rgb.tif zip.tif", debian, nullptr, "0"},
      {"palette", "convert rgb.tif -colors 16 -type Palette palette.tif", debian, nullptr, "0"},
      {"palette8", "convert rgb.tif -colors 200 -type Palette -depth 8 -compress lzw palette8.tif", debian, nullptr, "0"},
      {"cmyk", "convert -size 60x40 gradient:cyan-yellow -colorspace CMYK -depth 8 cmyk.tif", debian, nullptr, "0"},
      {"miw", "convert grey.tif -define quantum:polarity=min-is-white miw.tif", debian, nullptr, "0"},
      {"multi", "convert rgb.tif grey.tif g4.tif multi.tif", debian, nullptr, "0"},
      // One image per tile, edge tiles cut at the picture's edges.
      {"tiled", "tiffcp -t -w 32 -l 48 -c none rgb.tif tiled.tif", debian, nullptr, "0"},
      {"tiledzip", "tiffcp -t -w 32 -l 48 -c zip rgb.tif tiledzip.tif", debian, nullptr, "0"},
      {"tiledg4", "tiffcp -t -w 48 -l 32 -c g4 mono.tif tiledg4.tif", debian, nullptr, "0"},
      {"tiledpalette", "tiffcp -t -w 32 -l 16 palette.tif tiledpalette.tif", debian, nullptr, "0"},
      {"tiledplanes", "tiffcp -t -w 32 -l 32 -p separate rgb.tif tiledplanes.tif", picture, "tiledplanes.tif", "0"},
      // JPEG tiles pass as they are, but an edge tile whose cut would leave coded blocks over is
      // decoded (Debian's passes it with a frame that does not fit its data).
      {"tiledjpeg", "tiffcp -t -w 32 -l 48 -c jpeg rgb.tif tiledjpeg.tif", pictureOwnRows, "tiledjpeg.tif", "3"},
      {"jpeg", "convert rgb.tif -compress jpeg jpeg.tif", picture, "jpeg.tif", "3"},
      {"ycbcr", "tiffcp -c jpeg -r 16 rgb.tif ycbcr.tif", picture, "ycbcr.tif", "3"},
      {"rgba",
       "convert -size 120x80 xc:none -fill red -draw 'circle 60,40 60,10' -depth 8 -type TrueColorAlpha rgba.tif",
       picture, "rgba.tif", "0"},
      {"ojpeg", "$FILES ojpeg ojpeg.tif rgb.png interchange", refused, "ojpeg.tif.jpg", "3"},
      {"ojpegtables", "$FILES ojpeg ojpegtables.tif rgb.png tables", refused, "ojpegtables.tif.jpg", "3"},
  };
  // pdfimages -list without the columns that name objects or count bytes.
  auto rows = [this](const std::string& pdf) {
    return sh("pdfimages -list " + pdf + " | tail -n +3 | awk '{print $1, $3, $4, $5, $6, $7, $8, $9, $10, $13, $14}'")
        .out;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string name = c.name, make = c.make;
    if (make.compare(0, 6, "$FILES") == 0) make = files + make.substr(6);
    ASSERT_EQ(sh(make).status, 0);
    ToolRun ours = tvtool("tiff2pdf " + q(dir.file(name + ".tif")) + " " + q(dir.file(name + ".pdf")));
    ASSERT_EQ(ours.status, 0) << ours.out;
    EXPECT_EQ(sh("qpdf --check " + name + ".pdf").status, 0);
    ToolRun reference = sh("tiff2pdf -o " + name + "-debian.pdf " + name + ".tif");
    if (c.judge == refused) {
      EXPECT_NE(reference.status, 0);
      EXPECT_EQ(rows(name + ".pdf"), "1 image 60 40 rgb 3 8 jpeg no 300 300\n");
    } else {
      ASSERT_EQ(reference.status, 0) << reference.out;
      if (c.judge != pictureOwnRows) {
        EXPECT_EQ(rows(name + ".pdf"), rows(name + "-debian.pdf"));
      }
    }
    if (c.judge == pictureOwnRows) {  // the top row of tiles passes, the bottom row (32 of 48 rows) is decoded
      EXPECT_EQ(sh("pdfimages -list " + name + ".pdf | tail -n +3 | awk '{printf \"%s \", $9}'").out,
                "jpeg jpeg jpeg jpeg image image image image ");
    }
    if (c.judge != debian) {
      EXPECT_EQ(differing(name + ".pdf", 1, c.picture, 0, 300, c.fuzz), "0");
      continue;
    }
    ASSERT_EQ(sh("pdftoppm -r 300 -png " + name + ".pdf o-" + name + " && pdftoppm -r 300 -png " + name +
                 "-debian.pdf d-" + name)
                  .status,
              0);
    std::string pages = sh("ls o-" + name + "-*.png").out;
    EXPECT_EQ(pages, sh("ls d-" + name + "-*.png | sed 's/^d-/o-/'").out);
    for (size_t at = 0, end; (end = pages.find('\n', at)) != std::string::npos; at = end + 1) {
      std::string page = pages.substr(at, end - at);
      EXPECT_EQ(sh("compare -metric AE " + page + " d" + page.substr(1) + " null: 2>&1").out, "0") << page;
    }
  }

  struct Palette {
    const char* name;
    const char* make;
  } palettes[] = {
      {"pal", "convert rgb.tif -colors 200 -type Palette -depth 8 -compress lzw pal.tif"},
      {"palzip", "tiffcp -c zip:2 pal.tif palzip.tif"},
      {"palstrips", "tiffcp -c none -r 7 pal.tif palstrips.tif"},
      // A map of 8-bit values times 256: scaled down by integer division.
      {"pilpal",
       "$PYTHON -c \"from PIL import Image; p = Image.new('P', (40, 3)); "
       "p.putpalette([(i * 7) % 256 for i in range(768)]); p.putdata(list(range(120))); p.save('pilpal.tif')\""},
  };
  for (const Palette& c : palettes) {
    SCOPED_TRACE(c.name);
    std::string name = c.name, make = c.make;
    if (make.compare(0, 7, "$PYTHON") == 0) make = kPython + make.substr(7);
    ASSERT_EQ(sh(make).status, 0);
    ToolRun ours = tvtool("pal2rgb " + q(dir.file(name + ".tif")) + " " + q(dir.file(name + "-rgb.tif")));
    ASSERT_EQ(ours.status, 0) << ours.out;
    ASSERT_EQ(sh("pal2rgb " + name + ".tif " + name + "-debian.tif").status, 0);
    EXPECT_EQ(sh(std::string(kPython) + " -c \"from PIL import Image; a = Image.open('" + name +
                 "-rgb.tif'); b = Image.open('" + name +
                 "-debian.tif'); print(a.mode, a.size, a.tobytes() == b.tobytes())\"")
                  .out,
              "RGB " + sh(std::string(kPython) + " -c \"from PIL import Image; print(Image.open('" + name +
                          ".tif').size, end='')\"")
                           .out +
                  " True\n");
    auto tags = [this](const std::string& tif) {
      return sh("tiffinfo " + tif + " | grep -v -e 'Directory at offset' -e 'White Point'").out;
    };
    EXPECT_EQ(tags(name + "-rgb.tif"), tags(name + "-debian.tif"));
  }
}

}  // namespace
