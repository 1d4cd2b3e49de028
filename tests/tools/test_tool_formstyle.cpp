// tvtool form-restyle on reportlab's check box and radio group: qpdf reads the rebuilt states,
// pdftoppm draws the mark of the button that is on and none in those that are off; an unknown
// style is an error and writes nothing.
#include <gtest/gtest.h>

#include <string>

#include "raster_testutil.h"
#include "render/render_testutil.h"
#include "tool_testutil.h"

namespace {

// Pixels of pdftoppm's picture (144 dpi, a 300-point page) darker than gray 0.3 in all three
// channels inside the rectangle.
int darkPixels(const Raster& r, float left, float bottom, float right, float top) {
  int dark = 0;
  for (int py = int((300 - top) * 2); py < int((300 - bottom) * 2); py++)
    for (int px = int(left * 2); px < int(right * 2); px++) {
      const auto* p = reinterpret_cast<const uint8_t*>(r.samples.data()) + (size_t(py) * r.width + px) * 3;
      dark += p[0] < 77 && p[1] < 77 && p[2] < 77;
    }
  return dark;
}

TEST(FormRestyleTool, RebuiltStatesAreReadAndDrawnByOtherReaders) {
  if (!have("qpdf") || !have("pdftoppm")) GTEST_SKIP() << "needs qpdf and pdftoppm";
  RENDER_FIXTURE_FILE_OF(form, "tools/annot_producers.py", "annot-fixtures", "reportlab-form");
  TempDir dir;
  // The check box (on) becomes a square, the radio group (a on, b off) keeps its style.
  const std::string square = dir.file("square.pdf"), both = dir.file("both.pdf");
  ToolRun r = tvtool("form-restyle " + q(form) + " " + q(square) + " tick --caption n");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("restyled: widget page 1 [20 150 40 170] on Yes"), std::string::npos) << r.out;
  r = tvtool("form-restyle " + q(square) + " " + q(both) + " choice");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("restyled: widget page 1 [60 150 80 170] on a"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("restyled: widget page 1 [90 150 110 170] on b"), std::string::npos) << r.out;

  ToolRun check = run("qpdf --check " + q(both));
  EXPECT_EQ(check.status, 0) << check.out;
  EXPECT_EQ(pythonOnQpdfJson(dir, "states", testFile("tools/formstates_qpdf.py"), both, "--json-key=qpdf"),
            "choice\tN=Off,a\tD=Off,a\tAS=a\n"
            "choice\tN=Off,b\tD=Off,b\tAS=Off\n"
            "tick\tN=Off,Yes\tD=Off,Yes\tAS=Yes\n");

  std::string base = dir.file("page");
  run("pdftoppm -q -r 144 -singlefile " + q(both) + " " + q(base));
  const Raster page = readPnm(base + ".ppm");
  ASSERT_EQ(page.width, 600);
  // reportlab drew its marks in blue: black inside the boxes is ours. The square fills about
  // 13 by 13 points of the box, the dot 10 by 10 of the circle.
  EXPECT_GT(darkPixels(page, 24, 154, 36, 166), 400);
  EXPECT_GT(darkPixels(page, 66, 156, 74, 164), 200);
  EXPECT_EQ(darkPixels(page, 95, 155, 105, 165), 0);
}

TEST(FormRestyleTool, UnknownStyleIsAnErrorAndWritesNothing) {
  RENDER_FIXTURE_FILE_OF(form, "tools/annot_producers.py", "annot-fixtures", "reportlab-form");
  TempDir dir;
  const std::string out = dir.file("out.pdf");
  ToolRun r = tvtool("form-restyle " + q(form) + " " + q(out) + " tick --caption x");
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_NE(r.out.find("error 35:"), std::string::npos) << r.out;
  EXPECT_FALSE(exists(out));
  // A field that is no check box or radio group is refused; a missing one is the engine's error.
  EXPECT_EQ(tvtool("form-restyle " + q(form) + " " + q(out) + " name").status, 2);
  EXPECT_EQ(tvtool("form-restyle " + q(form) + " " + q(out) + " nothing").status, 1);
}

}  // namespace
