// tvtool image-replace: a picture of the image's pixel size goes into the image's own object (pdfimages
// lists the same object with the new kind of data), any other picture is inserted in the image's
// place; qpdf --check passes, pdftoppm draws the new pixels in the image's box and the rest of the
// page as before.
#include <gtest/gtest.h>

#include <string>

#include "tool_testutil.h"

namespace {

struct TvtoolImageReplace : ::testing::Test {
  TempDir dir;
  void SetUp() override {
    if (!have("convert") || !have("qpdf") || !have("pdfimages") || !have("pdftoppm") || !have("gs"))
      GTEST_SKIP() << "needs imagemagick, qpdf, poppler-utils, ghostscript";
    // A 300 x 200 page with a green square at its lower left and a red 40 x 20 picture stretched
    // over 100,50 to 200,150.
    ASSERT_EQ(ghostscriptPdf(dir.file("page.pdf"),
                             "<< /PageSize [300 200] >> setpagedevice 0 1 0 setrgbcolor 0 0 50 50 rectfill showpage")
                  .status,
              0);
    ASSERT_EQ(sh("convert -size 40x20 xc:red red.png").status, 0);
    ASSERT_EQ(tvtool("insert-image " + q(dir.file("page.pdf")) + " " + q(dir.file("one.pdf")) + " 1 " +
                     q(dir.file("red.png")) + " --box 100,50,100,100 --mode stretch")
                  .status,
              0);
  }
  ToolRun sh(const std::string& command) { return run("cd " + q(dir.path) + " && " + command); }
  // pdfimages -list rows as "width height color enc object", one line per image.
  std::string images(const std::string& pdf) {
    return sh("pdfimages -list " + pdf + " | tail -n +3 | awk '{print $4, $5, $6, $9, $11}'").out;
  }
  std::string colourAt(const std::string& pdf, int x, int y) {
    return sh("pdftoppm -r 72 -singlefile " + pdf + " drawn && convert drawn.ppm -flip -crop 1x1+" + std::to_string(x) +
              "+" + std::to_string(y) + " -depth 8 txt:- | tail -1 | sed 's/.*(\\([0-9]*\\),\\([0-9]*\\),\\([0-9]*\\).*/\\1 \\2 \\3/'")
        .out;
  }
};

TEST_F(TvtoolImageReplace, ThePictureGoesInPlaceWhenItHasTheImagesSizeElseItIsInserted) {
  const std::string object = images("one.pdf").substr(images("one.pdf").rfind(' ') + 1);
  ASSERT_EQ(sh("convert -size 40x20 xc:blue blue.jpg && convert -size 30x30 xc:blue square.png").status, 0);
  struct Case {
    const char* picture;
    const char* said;
    std::string images;
    const char* inside;  // drawn at 150,100 (inside the box)
  } cases[] = {
      {"blue.jpg", "replaced: in place", "40 20 rgb jpeg " + object, "0 0 254\n"},
      // Fitted to the box (by the image's own scale setting): blue in the middle of it.
      {"square.png", "replaced: inserted", "30 30 rgb image ", "0 0 255\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.picture);
    ToolRun r = tvtool("image-replace " + q(dir.file("one.pdf")) + " " + q(dir.file("out.pdf")) + " 1 1 " +
                       q(dir.file(c.picture)));
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find(c.said), std::string::npos) << r.out;
    ToolRun check = sh("qpdf --check out.pdf");
    EXPECT_EQ(check.status, 0) << check.out;
    EXPECT_EQ(images("out.pdf").substr(0, c.images.size()), c.images);
    EXPECT_EQ(colourAt("out.pdf", 150, 100), c.inside);
    EXPECT_EQ(colourAt("out.pdf", 25, 25), "0 255 0\n");       // the square as before
    EXPECT_EQ(colourAt("out.pdf", 250, 25), "255 255 255\n");  // nothing elsewhere
  }
}

TEST_F(TvtoolImageReplace, BadArgumentsAndFilesAreRefused) {
  ASSERT_EQ(sh("echo text > notes.txt").status, 0);
  struct Case {
    std::string args;
    int status;
    const char* message;
  } cases[] = {
      {"1 0 red.png", 2, "N '0' is not an image number"},
      {"1 2 red.png", 1, "page 1 has 1 images, not 2"},
      {"2 1 red.png", 1, "page 2 of a document of 1 pages"},
      {"1 1 notes.txt", 1, "is not a valid/supported format"},
      {"1 1 missing.png", 1, "error 5"},
  };
  for (const Case& c : cases) {
    ToolRun r = sh(taveloBinDir() + "/tvtool image-replace one.pdf out.pdf " + c.args + " 2>&1");
    EXPECT_EQ(r.status, c.status) << c.args << "\n" << r.out;
    EXPECT_NE(r.out.find(c.message), std::string::npos) << c.args << "\n" << r.out;
  }
  EXPECT_FALSE(exists(dir.file("out.pdf")));
}

}  // namespace
