// The text format keys in the real program, driven by xdotool: a click into a word with the Text
// edit tool and Ctrl+U underline that word (the word the caret stands inside); Ctrl+S saves, and
// the page drawn by pdftoppm shows a line under that word and none under the others.
#include <gtest/gtest.h>

#include <string>

#include "gui/shell/xdo_testutil.h"
#include "raster_testutil.h"

namespace {

// Two one-line paragraphs on a letter page, in Helvetica 12.
bool makeParagraphs(const std::string& pdf) {
  const std::string script =
      "import sys\n"
      "from reportlab.pdfgen import canvas\n"
      "c = canvas.Canvas(sys.argv[1], pagesize=(612, 792))\n"
      "c.setFont('Helvetica', 12)\n"
      "c.drawString(72, 700, 'Alpha paragraph stays plain.')\n"
      "c.drawString(72, 500, 'Beta paragraph takes the line.')\n"
      "c.showPage()\n"
      "c.save()\n";
  const std::string py = pdf + ".py";
  writeFile(py, script);
  return run("/usr/bin/python3 " + q(py) + " " + q(pdf)).status == 0;
}

// Dark pixels of page 1 at 72 dpi in the band of rows [top, bottom) and columns [left, right).
int darkPixels(const TempDir& dir, const std::string& pdf, int left, int top, int right, int bottom,
               const std::string& name) {
  const Raster r = renderPdftoppm(dir, pdf, 1, name);
  int dark = 0;
  for (int y = top; y < bottom && y < r.height; y++)
    for (int x = left; x < right && x < r.width; x++)
      if (uint8_t(r.samples[(size_t(y) * r.width + x) * r.channels]) < 128) dark++;
  return dark;
}

TEST(TextAttribsXdo, CtrlUUnderlinesTheWordAtTheCaretInTheSavedFile) {
  if (!haveXdotool()) GTEST_SKIP() << "xdotool, xvfb-run and python3 are needed";
  if (!have("pdftoppm")) GTEST_SKIP() << "poppler-utils is needed";
  WindowUser user;
  const std::string pdf = user.dir.file("paragraphs.pdf");
  if (!makeParagraphs(pdf)) GTEST_SKIP() << "reportlab is not installed";
  const std::string plain = user.dir.file("plain.pdf");
  ASSERT_EQ(run("cp " + q(pdf) + " " + q(plain)).status, 0);

  Child window = startWindow(user, {pdf}, {"TAVELO_TEST_VIEW_COMMANDS=3166", "TAVELO_TEST_ANSWERS=form=Ada Lovelace"});
  const std::string state = user.statePath();
  ASSERT_TRUE(waitForState(state, std::string(kViewSettled) + " and s['view']['mouseMode'] == 10", 90))
      << readFile(user.dir.file("window.log"));
  // A click in the middle of "Beta" (x 72 to about 97, baseline 292 from the top).
  const std::string at = screenPointOnPage(state, 0, 84.0 / 612, (792 - 504.0) / 792);
  ASSERT_FALSE(at.empty());
  ASSERT_EQ(xdo(state, "mousemove " + at + " sleep 0.3 click 1").status, 0);
  ASSERT_TRUE(waitForState(state, "s['textEditor']['editing'] and 0 < s['textEditor']['caretIndex'] < 4", 30))
      << readFile(state);
  ASSERT_EQ(xdo(state, "mousemove " + at + " sleep 0.2 key ctrl+u sleep 0.5").status, 0);
  const std::string away = screenPointOnPage(state, 0, 0.5, 0.95);
  ASSERT_TRUE(saveWithCtrlS(state, away)) << readFile(state);
  EXPECT_EQ(stateQuery(state, "s['messages']"), "[]");

  // The band just under the baseline of "Beta" (row 292) darkens; that of "Alpha" (row 92) and of
  // "paragraph" after "Beta" do not.
  const auto band = [&](const std::string& file, int left, int baseline, int right, const std::string& name) {
    return darkPixels(user.dir, file, left, baseline, right, baseline + 3, name);
  };
  EXPECT_GT(band(pdf, 72, 292, 96, "b1"), band(plain, 72, 292, 96, "b0") + 10);
  EXPECT_EQ(band(pdf, 72, 92, 100, "a1"), band(plain, 72, 92, 100, "a0"));
  EXPECT_EQ(band(pdf, 104, 292, 150, "p1"), band(plain, 104, 292, 150, "p0"));
}

}  // namespace
