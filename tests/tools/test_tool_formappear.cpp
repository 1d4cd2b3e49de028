// The appearances form-set writes for the values it sets, judged by qpdf, pdftotext and pdftoppm on a
// reportlab form; and a form that asks readers to build its appearances, drawn by tvtool render as
// pdftoppm draws it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pdf_bytes_testutil.h"
#include "render/render_testutil.h"
#include "tool_testutil.h"

namespace {

// The form's widgets in page space (the page is 300 points high; at 72 dpi a point is a pixel).
constexpr int kPageHeight = 300;

// The text pdftotext finds inside a rectangle of the page, given in page space.
std::string textInside(const std::string& file, int left, int bottom, int right, int top) {
  return run("pdftotext -r 72 -x " + std::to_string(left) + " -y " + std::to_string(kPageHeight - top) + " -W " +
             std::to_string(right - left) + " -H " + std::to_string(top - bottom) + " " + q(file) + " -")
      .out;
}

// The samples of a pixel at a point of page space.
rendertest::Rgb at(const std::string& png, int x, int y) {
  std::vector<rendertest::Rgb> one = rendertest::pixelsAt(png, {{x, kPageHeight - y}});
  return one.empty() ? rendertest::Rgb{-1, -1, -1} : one[0];
}

bool near(const rendertest::Rgb& c, int r, int g, int b) {
  return std::abs(c[0] - r) <= 12 && std::abs(c[1] - g) <= 12 && std::abs(c[2] - b) <= 12;
}

// Text with PDF syntax in it, a radio choice and two list choices: qpdf reads the values back and
// finds the file sound, the group's V and each widget's AS agree, and other readers show the values
// and the checked state inside the widgets: the text where the text field is, the on radio button
// dotted and the other not, bars over the two chosen rows of the list box.
TEST(FormAppearTool, SetValuesAreDrawnInsideTheirWidgets) {
  if (!have("qpdf") || !have("pdftoppm") || !have("pdftotext")) GTEST_SKIP() << "qpdf or poppler is not installed";
  RENDER_FIXTURE_FILE_OF(form, "tools/form_producers.py", "form-fixtures", "reportlab-fill");
  TempDir dir;
  const std::string text = "Grüße (x) \\ & <y>";
  const std::string out = dir.file("set.pdf");
  ToolRun r = tvtool("form-set " + q(form) + " " + q(out) + " " + q("name=" + text) + " choice=b fruit=Pear fruit=Fig");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("appearance: name written"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("appearance: fruit written"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("need-appearances"), std::string::npos) << r.out;
  ToolRun check = run("qpdf --check " + q(out));
  EXPECT_EQ(check.status, 0) << check.out;

  const std::vector<std::string> lines = qpdfFormLines(dir, out);
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0], "choice\tBtn\t49154\t/b\t1\t20 180 40 200\t/Off");
  EXPECT_EQ(lines[1], "choice\tBtn\t49154\t/b\t1\t50 180 70 200\t/b");
  EXPECT_EQ(lines[2], "fruit\tCh\t2097152\t[\"Pear\" \"Fig\"]\t1\t20 90 140 160\t-");
  EXPECT_EQ(lines[3], "name\tTx\t0\t\"Grüße (x) \\\\ & <y>\"\t1\t20 220 220 244\t-");

  EXPECT_NE(textInside(out, 20, 220, 220, 244).find(text), std::string::npos);
  const std::string fruit = textInside(out, 20, 90, 140, 160);
  for (const char* option : {"Apple", "Pear", "Plum", "Fig"}) EXPECT_NE(fruit.find(option), std::string::npos) << fruit;

  const std::string png = dir.file("set.png");
  ASSERT_EQ(rendertest::renderPoppler(out, 1, 72, png).status, 0);
  const rendertest::Rgb on = at(png, 60, 190), off = at(png, 30, 190);
  EXPECT_LT(on[0] + on[1] + on[2], 300) << rendertest::show(on);
  EXPECT_TRUE(near(off, 255, 255, 255)) << rendertest::show(off);
  // The list box's rows are 14 points from its top (less one point of frame): Pear and Fig chosen.
  EXPECT_TRUE(near(at(png, 120, 152), 204, 214, 255)) << rendertest::show(at(png, 120, 152));
  EXPECT_TRUE(near(at(png, 120, 138), 158, 191, 219)) << rendertest::show(at(png, 120, 138));
  EXPECT_TRUE(near(at(png, 120, 124), 204, 214, 255)) << rendertest::show(at(png, 120, 124));
  EXPECT_TRUE(near(at(png, 120, 110), 158, 191, 219)) << rendertest::show(at(png, 120, 110));
}

// Text the form's font cannot show (Cyrillic in a WinAnsi Helvetica) is set in a font that can:
// readers show it, not garbage.
TEST(FormAppearTool, TextTheFormsFontCannotShowIsSetInOneThatCan) {
  if (!have("pdftotext") || !have("pdffonts")) GTEST_SKIP() << "poppler is not installed";
  RENDER_FIXTURE_FILE_OF(form, "tools/form_producers.py", "form-fixtures", "reportlab-fill");
  TempDir dir;
  const std::string out = dir.file("set.pdf");
  ToolRun r = tvtool("form-set " + q(form) + " " + q(out) + " " + q("name=Привет мир"));
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_NE(textInside(out, 20, 220, 220, 244).find("Привет мир"), std::string::npos);
  ToolRun fonts = run("pdffonts " + q(out));
  EXPECT_NE(fonts.out.find(" yes "), std::string::npos) << fonts.out;
}

// A check box whose stored appearance has no stream for its new state gets its states built, and
// no reader is asked to build anything.
TEST(FormAppearTool, ACheckBoxLackingItsNewStatesAppearanceGetsItsStatesBuilt) {
  if (!have("qpdf") || !have("pdftoppm")) GTEST_SKIP() << "qpdf or pdftoppm is not installed";
  TempDir dir;
  const std::string in = dir.file("tick.pdf"), out = dir.file("set.pdf"), png = dir.file("set.png");
  const std::string on = "0 0 0 rg 4 4 12 12 re f";
  writeFile(in, makePdf({"<< /Type /Catalog /Pages 2 0 R /AcroForm 4 0 R >>",
                         "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Annots [5 0 R] >>",
                         "<< /Fields [5 0 R] >>",
                         "<< /FT /Btn /T (tick) /V /Off /AS /Off /Subtype /Widget /Rect [20 20 40 40] /P 3 0 R "
                         "/MK << /BC [0 0 0] /BG [1 1 1] >> /AP << /N << /Yes 6 0 R >> >> >>",
                         "<< /Type /XObject /Subtype /Form /BBox [0 0 20 20] /Length " + std::to_string(on.size()) +
                             " >>\nstream\n" + on + "\nendstream"}));
  ToolRun r = tvtool("form-set " + q(in) + " " + q(out) + " tick=Off");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("appearance: tick written"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("need-appearances"), std::string::npos) << r.out;
  ToolRun check = run("qpdf --check " + q(out));
  EXPECT_EQ(check.status, 0) << check.out;
  ToolRun json = run("qpdf --json --json-key=acroform " + q(out));
  EXPECT_EQ(json.out.find("\"needappearances\": true"), std::string::npos) << json.out;
  // Off now has a stream of its own beside Yes, normal and down, and draws no mark: the middle of
  // the box stays white.
  const std::string widget = run("qpdf --show-object=5 " + q(out)).out;
  EXPECT_NE(widget.find("/N << /Off "), std::string::npos) << widget;
  EXPECT_NE(widget.find("/D << /Off "), std::string::npos) << widget;
  ASSERT_EQ(rendertest::renderPoppler(out, 1, 72, png).status, 0);
  EXPECT_TRUE(near(at(png, 30, 30), 255, 255, 255)) << rendertest::show(at(png, 30, 30));
}

// A form without appearance streams whose NeedAppearances asks readers to build them: tvtool draws
// the fields from their values as pdftoppm does (the selected list item white on black among them).
TEST(FormAppearTool, NeedAppearancesFormIsDrawnFromItsValues) {
  if (!have("pdftoppm")) GTEST_SKIP() << "pdftoppm is not installed";
  RENDER_FIXTURE_FILE_OF(form, "tools/form_producers.py", "form-fixtures", "reportlab-needappearances");
  TempDir dir;
  const std::string ours = dir.file("ours.png"), theirs = dir.file("theirs.png");
  ToolRun r = rendertest::renderOurs(form, 1, 72, ours);
  ASSERT_EQ(r.status, 0) << r.out;
  ASSERT_EQ(rendertest::renderPoppler(form, 1, 72, theirs).status, 0);
  const rendertest::Agreement a = rendertest::compare(ours, theirs);
  EXPECT_TRUE(rendertest::meetsBounds(a)) << a;
  EXPECT_TRUE(near(at(ours, 120, 151), 0, 0, 0)) << rendertest::show(at(ours, 120, 151));
}

}  // namespace
