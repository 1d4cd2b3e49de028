// tvtool content-box: the box of what a page shows, judged against Ghostscript's bounding-box
// device on filled shapes, kept within the crop box, and "empty" for a page that shows nothing.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "pdf_bytes_testutil.h"
#include "tool_testutil.h"

namespace {

// One page of 612 x 792 with the content stream and an optional crop box.
std::string onePage(const std::string& content, const std::string& crop = "") {
  return makePdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                  "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] " + crop + " /Contents 4 0 R >>",
                  "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream"});
}

bool readBox(const std::string& text, double box[4]) {
  return sscanf(text.c_str(), "%lf %lf %lf %lf", &box[0], &box[1], &box[2], &box[3]) == 4;
}

TEST(ToolContentBox, TheBoxOfFilledShapesIsGhostscriptsAndStaysInTheCropBox) {
  TempDir dir;
  struct Case {
    const char* content;
    const char* crop;
    double expected[4];  // -1 when the page shows nothing
  } cases[] = {
      {"0 0 1 rg 100 200 50 80 re f", "", {100, 200, 150, 280}},
      // Two shapes, one inside a transformed group: the union.
      {"1 0 0 rg 72 72 10 10 re f q 2 0 0 2 300 400 cm 0 0 20 30 re f Q", "", {72, 72, 340, 460}},
      // A shape reaching beyond the crop box is cut at it.
      {"0 g 50 50 400 400 re f", "/CropBox [100 100 300 600]", {100, 100, 300, 450}},
      {"", "", {-1, 0, 0, 0}},
  };
  const bool gs = have("gs");
  for (const Case& c : cases) {
    const std::string pdf = dir.file("page.pdf");
    writeFile(pdf, onePage(c.content, c.crop));
    ToolRun box = tvtool("content-box " + q(pdf) + " 1");
    ASSERT_EQ(box.status, 0) << c.content << "\n" << box.out;
    if (c.expected[0] < 0) {
      EXPECT_EQ(box.out, "empty\n") << c.content;
      continue;
    }
    double got[4];
    ASSERT_TRUE(readBox(box.out, got)) << box.out;
    for (int i = 0; i < 4; i++) EXPECT_NEAR(got[i], c.expected[i], 0.01) << c.content << " edge " << i;
    if (!gs || *c.crop) continue;
    // Ghostscript's device measures the marks it paints, in the same page space.
    ToolRun judged = run("gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=bbox " + q(pdf) + " 2>&1 | grep HiResBoundingBox");
    double ref[4];
    ASSERT_TRUE(readBox(judged.out.substr(judged.out.find(':') + 1), ref)) << judged.out;
    for (int i = 0; i < 4; i++) EXPECT_NEAR(got[i], ref[i], 1.0) << c.content << " edge " << i << " gs " << judged.out;
  }
  // Pages that are not there.
  EXPECT_EQ(tvtool("content-box " + q(dir.file("page.pdf")) + " 2").status, 1);
  EXPECT_EQ(tvtool("content-box " + q(dir.file("page.pdf")) + " 0").status, 2);
}

}  // namespace
