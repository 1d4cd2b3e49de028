// tvtool field-box on a printed form made by ghostscript at test time: a ruled box, table cells
// drawn as rectangles and as separate rules, a tick square, an underline and a run of underscores,
// over a scanned-looking picture that covers the page.
#include <gtest/gtest.h>

#include <string>

#include "tool_testutil.h"

namespace {

const char kForm[] =
    // The page-sized picture first: under everything, never a field.
    "gsave 595 842 scale 2 2 8 [2 0 0 2 0 0] {<f0e0d0c0>} image grestore\n"
    "0 setgray 1 setlinewidth\n"
    "100 700 200 30 rectstroke\n"                                  // a ruled box
    "[100 600 150 30 250 600 150 30] rectstroke\n"                 // two cells, one path
    "100 500 moveto 400 500 lineto stroke 100 530 moveto 400 530 lineto stroke\n"  // rules of a table
    "100 500 moveto 100 560 lineto stroke 250 500 moveto 250 560 lineto stroke\n"
    "400 500 moveto 400 560 lineto stroke\n"
    "100 400 10 10 rectstroke\n"                                   // a tick square
    "100 300 moveto 300 300 lineto stroke\n"                       // an underline
    "/Helvetica findfont 12 scalefont setfont 100 200 moveto (Name: ____________) show\n"
    "showpage\n";

TEST(ToolFieldBox, FindsEveryKindOfFieldOnAPrintedForm) {
  if (!have("gs")) GTEST_SKIP() << "ghostscript is not installed";
  TempDir dir;
  std::string form = dir.file("form.pdf");
  ASSERT_EQ(ghostscriptPdf(form, kForm).status, 0);
  struct Case {
    const char* what;
    const char* args;
    const char* expected;
  } cases[] = {
      {"ruled box, shrunk by 1", "150 715", "field: 101.00 701.00 299.00 729.00\nline: 0\nbox: 0\n"},
      {"right cell of a two-cell path", "300 615", "field: 251.00 601.00 399.00 629.00\nline: 0\nbox: 0\n"},
      {"left cell", "150 615", "field: 101.00 601.00 249.00 629.00\nline: 0\nbox: 0\n"},
      // Above a table rule, narrowed between its vertical rules.
      {"cell above a rule", "150 508", "field: 101.00 501.00 249.00 513.00\nline: 1\nbox: 0\n"},
      {"next cell over", "300 510", "field: 251.00 501.00 399.00 513.00\nline: 1\nbox: 0\n"},
      // The square as drawn (its stroke included), not shrunk.
      {"tick square", "105 405", "field: 99.50 399.50 110.50 410.50\nline: 0\nbox: 1\n"},
      {"tick square for small text", "105 405 --size 5", "field: 101.00 401.00 109.00 409.00\nline: 0\nbox: 0\n"},
      {"forced box", "150 715 --force-box", "field: 99.50 699.50 300.50 730.50\nline: 0\nbox: 1\n"},
      // The size's height above the underline, shrunk by 1.
      {"underline", "200 305", "field: 101.00 301.00 299.00 313.00\nline: 1\nbox: 0\n"},
      {"underline, too far above", "200 320", "field: none\n"},
      // The underscores' box raised by 4 units; the label before them is not part of it.
      {"underscore run", "150 203", "field: 138.68 201.41 218.74 216.00\nline: 1\nbox: 0\n"},
      {"the label of the run", "110 203", "field: none\n"},
      {"only the picture", "500 100", "field: none\n"},
      {"outside the page", "700 900", "field: none\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ToolRun r = tvtool("field-box " + q(form) + " 1 " + c.args);
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out, c.expected);
  }
  ToolRun bad = tvtool("field-box " + q(form) + " 2 10 10");
  EXPECT_EQ(bad.status, 2) << bad.out;
  bad = tvtool("field-box " + q(form) + " 1 x 10");
  EXPECT_EQ(bad.status, 2) << bad.out;
}

}  // namespace
