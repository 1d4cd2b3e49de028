// tvtool insert-image-page on pictures ImageMagick makes: a JPEG and a PNG each become a page of
// their own, of the picture's size, that pdfinfo, pdfimages and pdftoppm see where they were put;
// a file that is no picture leaves the document as it was.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pdf_bytes_testutil.h"
#include "tool_testutil.h"

namespace {

// Two US Letter pages with "Body N".
std::string twoPages() {
  std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>",
                                      "<< /Type /Pages /Kids [4 0 R 6 0 R] /Count 2 >>",
                                      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"};
  for (int i = 0; i < 2; i++) {
    const std::string content = "BT /F1 14 Tf 100 700 Td (Body " + std::to_string(i + 1) + ") Tj ET";
    objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 3 0 R >> >> "
                      "/Contents " + std::to_string(5 + 2 * i) + " 0 R >>");
    objects.push_back("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream");
  }
  return makePdf(objects);
}

// The page sizes pdfinfo gives ("W x H"), one a page.
std::vector<std::string> pageSizes(const std::string& file) {
  std::vector<std::string> sizes;
  const std::string out =
      runStdout("pdfinfo -f 1 -l 99 " + q(file) + " | sed -n 's/^Page *[0-9]* size: *\\(.*\\) pts.*/\\1/p'").out;
  for (size_t b = 0, e; (e = out.find('\n', b)) != std::string::npos; b = e + 1) sizes.push_back(out.substr(b, e - b));
  return sizes;
}

// "page width height enc" of each image pdfimages lists.
std::vector<std::string> imageList(const std::string& file) {
  std::vector<std::string> images;
  const std::string out =
      runStdout("pdfimages -list " + q(file) + " | awk 'NR > 2 { print $1, $4, $5, $9 }'").out;
  for (size_t b = 0, e; (e = out.find('\n', b)) != std::string::npos; b = e + 1) images.push_back(out.substr(b, e - b));
  return images;
}

// The colour pdftoppm draws at the middle of the page (72 dpi), as "R G B".
std::string middleColour(const std::string& file, int page, int x, int y) {
  const std::string n = std::to_string(page);
  const std::string script =
      "import sys\nd = sys.stdin.buffer.read()\nprint(*d[-3:])\n";
  return runStdout("pdftoppm -r 72 -f " + n + " -l " + n + " -x " + std::to_string(x) + " -y " + std::to_string(y) +
                   " -W 1 -H 1 " + q(file) + " | /usr/bin/python3 -c " + q(script))
      .out;
}

TEST(ToolImagePage, JpegAndPngBecomePagesOfTheirSize) {
  if (!have("convert") || !have("pdfimages")) GTEST_SKIP() << "imagemagick and poppler-utils are needed";
  TempDir dir;
  const std::string in = dir.file("in.pdf");
  writeFile(in, twoPages());
  const std::string png = dir.file("red.png"), jpeg = dir.file("blue.jpg");
  ASSERT_EQ(run("convert -size 200x120 xc:'#ff0000' " + q(png)).status, 0);
  ASSERT_EQ(run("convert -size 160x90 xc:'#0000ff' -quality 95 " + q(jpeg)).status, 0);
  const std::string one = dir.file("one.pdf"), two = dir.file("two.pdf");
  // The PNG before page 2, the JPEG after the last page.
  ToolRun r = tvtool("insert-image-page " + q(in) + " " + q(one) + " 2 " + q(png));
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("image page: 2"), std::string::npos) << r.out;
  r = tvtool("insert-image-page " + q(one) + " " + q(two) + " 4 " + q(jpeg));
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("image page: 4"), std::string::npos) << r.out;
  EXPECT_EQ(run("qpdf --check " + q(two)).status, 0);
  EXPECT_EQ(pageSizes(two), (std::vector<std::string>{"612 x 792", "200 x 120", "612 x 792", "160 x 90"}));
  EXPECT_EQ(imageList(two), (std::vector<std::string>{"2 200 120 image", "4 160 90 jpeg"}));
  EXPECT_EQ(middleColour(two, 2, 100, 60), "255 0 0\n");
  const std::string blue = middleColour(two, 4, 80, 45);
  EXPECT_EQ(blue.substr(0, 4), "0 0 ") << blue;  // JPEG's blue, within its loss
  EXPECT_EQ(runStdout("pdftotext -f 3 -l 3 " + q(two) + " -").out.find("Body 2"), 0u);

  // A file no picture reader takes: an error, and no page left behind (nothing is written).
  const std::string text = dir.file("note.png");
  writeFile(text, "not a picture\n");
  const std::string three = dir.file("three.pdf");
  r = tvtool("insert-image-page " + q(in) + " " + q(three) + " 1 " + q(text));
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_NE(r.out.find("error "), std::string::npos) << r.out;
  EXPECT_FALSE(exists(three));
}

}  // namespace
