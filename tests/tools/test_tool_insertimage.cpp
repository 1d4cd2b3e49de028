// tvtool insert-image on a page Ghostscript makes: the saved file passes qpdf --check, pdfimages
// lists the picture as it was stored (a JPEG copied as DCT data, a PNG's alpha as a soft mask),
// and pdftoppm draws it where it was asked while the rest of the page draws as before.
#include <gtest/gtest.h>

#include <string>

#include "tool_testutil.h"

namespace {

struct TvtoolInsertImage : ::testing::Test {
  TempDir dir;
  std::string page;
  void SetUp() override {
    if (!have("convert") || !have("qpdf") || !have("pdfimages") || !have("pdftoppm") || !have("gs"))
      GTEST_SKIP() << "needs imagemagick, qpdf, poppler-utils, ghostscript";
    // A 300 x 200 page with a green square at its lower left.
    page = dir.file("page.pdf");
    ASSERT_EQ(ghostscriptPdf(page, "<< /PageSize [300 200] >> setpagedevice 0 1 0 setrgbcolor 0 0 50 50 rectfill showpage")
                  .status,
              0);
  }
  ToolRun sh(const std::string& command) { return run("cd " + q(dir.path) + " && " + command); }
  // pdfimages -list rows as "type width height color comp bpc enc", one line per image.
  std::string images(const std::string& pdf) {
    return sh("pdfimages -list " + pdf + " | tail -n +3 | awk '{print $3, $4, $5, $6, $7, $8, $9}'").out;
  }
  // The colour of the pixel at (x, y) in points from the lower left, drawn at 72 dpi, as "R G B".
  std::string colourAt(const std::string& pdf, int x, int y) {
    return sh("pdftoppm -r 72 -singlefile " + pdf + " drawn && convert drawn.ppm -flip -crop 1x1+" + std::to_string(x) +
              "+" + std::to_string(y) + " -depth 8 txt:- | tail -1 | sed 's/.*(\\([0-9]*\\),\\([0-9]*\\),\\([0-9]*\\).*/\\1 \\2 \\3/'")
        .out;
  }
};

TEST_F(TvtoolInsertImage, PicturesGoWhereAskedAndThePageStays) {
  ASSERT_EQ(sh("convert -size 40x20 xc:red red.jpg && convert -size 40x20 xc:'rgba(0,0,255,0.5)' blue.png").status, 0);
  struct Case {
    const char* picture;
    const char* options;
    const char* placed;
    const char* images;
    int x, y;              // a point inside the picture
    const char* colour;    // drawn there
  } cases[] = {
      {"red.jpg", "--box 100,50,100,100 --align TL", "placed: 100.00 100.00 100.00 50.00",
       "image 40 20 rgb 3 8 jpeg\n", 150, 125, "254 0 0\n"},
      {"blue.png", "--box 100,50,100,100 --mode stretch", "placed: 100.00 50.00 100.00 100.00",
       "image 40 20 rgb 3 8 image\nsmask 40 20 gray 1 8 image\n", 150, 100, "127 127 255\n"},
      {"red.jpg", "", "placed: 130.00 90.00 40.00 20.00", "image 40 20 rgb 3 8 jpeg\n", 150, 100, "254 0 0\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.picture + std::string(" ") + c.options);
    ToolRun r = tvtool("insert-image " + q(page) + " " + q(dir.file("out.pdf")) + " 1 " + q(dir.file(c.picture)) + " " +
                       c.options);
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find(c.placed), std::string::npos) << r.out;
    ToolRun check = sh("qpdf --check out.pdf");
    EXPECT_EQ(check.status, 0) << check.out;
    EXPECT_EQ(images("out.pdf"), c.images);
    EXPECT_EQ(colourAt("out.pdf", c.x, c.y), c.colour);
    EXPECT_EQ(colourAt("out.pdf", 25, 25), "0 255 0\n");       // the square as before
    EXPECT_EQ(colourAt("out.pdf", 250, 25), "255 255 255\n");  // nothing elsewhere
  }
  // The inserted image replaced by another picture in its frame.
  ASSERT_EQ(tvtool("insert-image " + q(page) + " " + q(dir.file("one.pdf")) + " 1 " + q(dir.file("red.jpg")) +
                   " --box 100,50,100,100 --mode stretch")
                .status,
            0);
  ToolRun replaced = tvtool("insert-image " + q(dir.file("one.pdf")) + " " + q(dir.file("two.pdf")) + " 1 " +
                            q(dir.file("blue.png")) + " --replace 1 --mode stretch");
  ASSERT_EQ(replaced.status, 0) << replaced.out;
  EXPECT_NE(replaced.out.find("placed: 100.00 50.00 100.00 100.00"), std::string::npos) << replaced.out;
  EXPECT_EQ(images("two.pdf"), "image 40 20 rgb 3 8 image\nsmask 40 20 gray 1 8 image\n");
}

TEST_F(TvtoolInsertImage, BadArgumentsAndFilesAreRefused) {
  ASSERT_EQ(sh("convert -size 4x4 xc:red red.png && echo text > notes.txt").status, 0);
  struct Case {
    std::string args;
    int status;
    const char* message;
  } cases[] = {
      {"1 red.png --box 1,2,3", 2, "--box '1,2,3' is not X,Y,W,H"},
      {"1 red.png --box 1,2,0,4", 2, "with a positive width and height"},
      {"1 red.png --mode tile", 2, "--mode 'tile' is none of"},
      {"1 red.png --align CT", 2, "--align 'CT' is not one of"},
      {"1 red.png --replace 0", 2, "--replace '0' is not an image number"},
      {"1 red.png --replace 1 --box 1,1,2,2", 2, "--box and --replace do not go together"},
      {"1 red.png --replace 1", 1, "page 1 has 0 images, not 1"},
      {"2 red.png", 1, "page 2 of a document of 1 pages"},
      {"1 notes.txt", 1, "is not a valid/supported format"},
      {"1 missing.png", 1, "error 5"},
  };
  for (const Case& c : cases) {
    ToolRun r = sh(taveloBinDir() + "/tvtool insert-image page.pdf out.pdf " + c.args + " 2>&1");
    EXPECT_EQ(r.status, c.status) << c.args << "\n" << r.out;
    EXPECT_NE(r.out.find(c.message), std::string::npos) << c.args << "\n" << r.out;
  }
  EXPECT_FALSE(exists(dir.file("out.pdf")));
}

}  // namespace
