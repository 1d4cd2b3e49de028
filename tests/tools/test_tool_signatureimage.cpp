// tvtool signature-image and place-signature on pages Ghostscript makes: a picture becomes a
// one-page PDF whose crop box is the picture; placed on a page it is a Signature group (marked
// content naming its SignatureID) turned and scaled by the placement it is given about its corner
// and centred on the page, where pdftoppm draws it; qpdf --check passes every file.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "tool_testutil.h"

namespace {

struct TvtoolSignatureImage : ::testing::Test {
  TempDir dir;
  void SetUp() override {
    if (!have("convert") || !have("qpdf") || !have("pdftoppm") || !have("gs"))
      GTEST_SKIP() << "needs imagemagick, qpdf, poppler-utils, ghostscript";
    ASSERT_EQ(ghostscriptPdf(dir.file("template.pdf"), "<< /PageSize [300 300] >> setpagedevice showpage").status, 0);
    ASSERT_EQ(ghostscriptPdf(dir.file("page.pdf"), "<< /PageSize [400 400] >> setpagedevice showpage").status, 0);
    ASSERT_EQ(sh("convert -size 120x40 xc:blue Scan.png").status, 0);
  }
  ToolRun sh(const std::string& command) { return run("cd " + q(dir.path) + " && " + command); }
  // "left bottom right top" of the blue pixels of page 1 at 72 dpi, in points from the lower left.
  std::string blueBox(const std::string& pdf, const std::string& options = "") {
    writeFile(dir.file("box.py"),
              "import sys\n"
              "d = open(sys.argv[1], 'rb').read().split(b'\\n', 3)\n"
              "w, h = map(int, d[1].split()); p = d[3]\n"
              "xs, ys = [], []\n"
              "for y in range(h):\n"
              "    for x in range(w):\n"
              "        r, g, b = p[3 * (w * y + x): 3 * (w * y + x) + 3]\n"
              "        if r < 60 and g < 60 and b > 200: xs.append(x); ys.append(y)\n"
              "print('%d %d %d %d' % (min(xs), h - max(ys) - 1, max(xs) + 1, h - min(ys)) if xs else 'none')\n");
    if (sh("pdftoppm -r 72 -singlefile " + options + pdf + " drawn").status != 0) return "pdftoppm failed";
    return sh("/usr/bin/python3 box.py drawn.ppm").out;
  }
};

TEST_F(TvtoolSignatureImage, APictureBecomesAPdfOfItsOwnBox) {
  ToolRun made = tvtool("signature-image " + q(dir.file("Scan.png")) + " " + q(dir.file("template.pdf")) + " " +
                        q(dir.file("Scan.pdf")));
  ASSERT_EQ(made.status, 0) << made.out;
  EXPECT_EQ(sh("qpdf --check Scan.pdf").status, 0);
  // Fitted into the 300-point page: 300 by 100, and the crop box is the picture's.
  const std::string crop =
      sh("qpdf --qdf --object-streams=disable Scan.pdf - | grep -a -A5 CropBox | tr -s ' \\n' ' '").out;
  EXPECT_NE(crop.find("/CropBox [ 0 100 300 200 ]"), std::string::npos) << crop;
  EXPECT_EQ(blueBox("Scan.pdf", "-cropbox "), "0 0 300 100\n");
}

TEST_F(TvtoolSignatureImage, APlacedSignatureIsTurnedAboutItsCornerAndCentredOnThePage) {
  ASSERT_EQ(tvtool("signature-image " + q(dir.file("Scan.png")) + " " + q(dir.file("template.pdf")) + " " +
                   q(dir.file("Scan.pdf")))
                .status,
            0);
  struct Case {
    const char* matrix;
    const char* printed;  // the group's box
    const char* drawn;    // the blue pixels
  } cases[] = {
      {"1,0,0,1", "signature: 50.00 150.00 300.00 100.00", "50 150 350 250\n"},
      // A quarter turn stands the picture up, still in the middle of the page: turned about its
      // corner it would reach off the page, and the whole of it is centred, not what stays on.
      {"0,1,-1,0", "signature: 150.00 50.00 100.00 300.00", "150 50 250 350\n"},
      {"0.5,0,0,0.5", "signature: 125.00 175.00 150.00 50.00", "125 175 275 225\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.matrix);
    ToolRun placed = tvtool("place-signature " + q(dir.file("page.pdf")) + " " + q(dir.file("out.pdf")) + " 1 " +
                            q(dir.file("Scan.pdf")) + " --label D:20270101 --matrix " + c.matrix);
    ASSERT_EQ(placed.status, 0) << placed.out;
    EXPECT_NE(placed.out.find(c.printed), std::string::npos) << placed.out;
    EXPECT_EQ(sh("qpdf --check out.pdf").status, 0);
    EXPECT_EQ(blueBox("out.pdf"), c.drawn);
    const std::string content = sh("qpdf --qdf --object-streams=disable out.pdf - | grep -a 'SignatureID'").out;
    EXPECT_NE(content.find("/SignatureID /D:20270101"), std::string::npos) << content;
    EXPECT_NE(content.find("/Type /Signature"), std::string::npos) << content;
  }
}

TEST_F(TvtoolSignatureImage, AMissingImageIsAnErrorAndTheLabelIsRequired) {
  ToolRun missing = tvtool("place-signature " + q(dir.file("page.pdf")) + " " + q(dir.file("out.pdf")) + " 1 " +
                           q(dir.file("none.pdf")) + " --label L");
  EXPECT_EQ(missing.status, 1) << missing.out;
  EXPECT_NE(missing.out.find("error "), std::string::npos) << missing.out;
  EXPECT_FALSE(exists(dir.file("out.pdf")));
  EXPECT_EQ(tvtool("place-signature " + q(dir.file("page.pdf")) + " " + q(dir.file("out.pdf")) + " 1 " +
                   q(dir.file("Scan.pdf")))
                .status,
            2);
  EXPECT_EQ(tvtool("place-signature " + q(dir.file("page.pdf")) + " " + q(dir.file("out.pdf")) + " 1 " +
                   q(dir.file("Scan.pdf")) + " --label L --matrix 1,0,0")
                .status,
            2);
}

}  // namespace
