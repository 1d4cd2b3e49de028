// tvtool edit's attribute steps (set-fill, set-stroke, set-width, set-opacity) on shapes a
// ghostscript drawing holds, judged by mutool trace (what each path draws) and qpdf --json (the
// opacity ExtGStates of the page): only the selected shapes change, each as asked, the opacity
// comes from one ExtGState the page shares, and undoing the steps draws the original again.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "tool_testutil.h"

namespace {

// Two shapes above (a blue filled square, a green stroked circle) that the test selects, and two
// below (a grey square, a black line) that it leaves alone.
const char kDrawing[] =
    "0.2 0.4 0.8 setrgbcolor 72 600 100 100 rectfill "
    "0 0.5 0 setrgbcolor 1 setlinewidth newpath 300 650 50 0 360 arc closepath stroke "
    "0.5 setgray 72 200 100 100 rectfill "
    "0 0 0 setrgbcolor 2 setlinewidth 300 150 moveto 500 250 lineto stroke showpage";
const char kSelectTop[] = "select-rect 1 50 550 400 720\n";

class ToolObjAttrs : public ::testing::Test {
 protected:
  TempDir dir;
  std::string in = dir.file("in.pdf");

  void SetUp() override {
    if (run("command -v mutool && command -v qpdf && command -v ps2pdf").status != 0)
      GTEST_SKIP() << "mutool, qpdf or ghostscript is not installed";
    ASSERT_EQ(ghostscriptPdf(in, kDrawing).status, 0);
  }

  ToolRun edit(const std::string& out, const std::string& script) {
    std::string path = dir.file("script.txt");
    writeFile(path, script);
    return tvtool("edit " + q(in) + " " + q(out) + " --script " + q(path));
  }

  // What the judge prints about a file, one entry a line, sorted.
  static std::vector<std::string> judge(const char* what, const std::string& file) {
    ToolRun r = run("/usr/bin/python3 " + q(testFile("tools/objattrs_judge.py")) + " " + what + " " + q(file));
    EXPECT_EQ(r.status, 0) << r.out;
    std::vector<std::string> lines;
    std::istringstream split(r.out);
    for (std::string line; std::getline(split, line);)
      if (!line.empty()) lines.push_back(line);
    std::sort(lines.begin(), lines.end());
    return lines;
  }
};

TEST_F(ToolObjAttrs, FillWidthAndOpacityChangeOnlyTheSelectedShapes) {
  std::string out = dir.file("out.pdf");
  ToolRun r = edit(out, std::string(kSelectTop) + "set-fill 1 0 0\nset-width 3\nset-opacity 0.5\n");
  ASSERT_EQ(r.status, 0) << r.out;
  // The panes' reading after the last step: the selection shares each value.
  EXPECT_NE(r.out.find("fill: 1 0 0\nstroke: 0 0.5 0\nwidth: 3\nopacity: 0.5\n"), std::string::npos) << r.out;
  EXPECT_EQ(run("qpdf --check " + q(out)).status, 0);

  std::vector<std::string> before = judge("paths", in);
  ASSERT_EQ(before.size(), 4u);
  // Each path by its box ("KIND X0 Y0 X1 Y1"): the blue square and the green circle change as
  // asked (the square keeps its winding rule, the circle gains a fill under its stroke), the
  // shapes below draw exactly as before.
  std::vector<std::string> expected;
  for (const std::string& line : before) {
    std::string box = line.substr(0, line.find(" color="));
    std::string place = box.substr(box.find(' '));
    if (line.find("color=.199951,.399902,.800781") != std::string::npos) {
      expected.push_back(box + " color=1,0,0 colorspace=DeviceRGB alpha=.5 winding=nonzero");
    } else if (line.find("color=0,.5,0") != std::string::npos) {
      expected.push_back("fill" + place + " color=1,0,0 colorspace=DeviceRGB alpha=.5 winding=eofill");
      expected.push_back(box + " color=0,.5,0 colorspace=DeviceRGB alpha=.5 width=3");
    } else {
      expected.push_back(line);
    }
  }
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(judge("paths", out), expected);

  // Both shapes take their opacity from one ExtGState of the page.
  EXPECT_EQ(judge("extgstates", out), std::vector<std::string>{"page 1 opacity 0.5 objects 1"});
}

TEST_F(ToolObjAttrs, UndoingTheStepsDrawsTheOriginal) {
  std::string out = dir.file("undone.pdf");
  ToolRun r = edit(out, std::string(kSelectTop) +
                            "set-fill 1 0 0\nset-stroke 0 0 1\nset-width 3\nset-opacity 0.5\nundo\nundo\nundo\nundo\n");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("undone: fill colour"), std::string::npos) << r.out;
  EXPECT_EQ(judge("paths", out), judge("paths", in));
  EXPECT_TRUE(judge("extgstates", out).empty());
}

TEST_F(ToolObjAttrs, BadValuesAreUsageErrorsNamingTheirLine) {
  struct Case {
    const char* step;
    const char* says;
  } cases[] = {
      {"set-fill 1 0 2", "line 2: colour components go from 0 to 1"},
      {"set-stroke 1 0", "line 2: set-stroke takes R G B"},
      {"set-width -1", "line 2: a width goes from 0 to 1000 points"},
      {"set-opacity 1.5", "line 2: an opacity goes from 0 to 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.step);
    std::string out = dir.file("bad.pdf");
    ToolRun r = edit(out, std::string(kSelectTop) + c.step + "\n");
    EXPECT_EQ(r.status, 2) << r.out;
    EXPECT_NE(r.out.find(c.says), std::string::npos) << r.out;
    EXPECT_FALSE(exists(out));
  }
  ToolRun r = edit(dir.file("none.pdf"), "set-opacity 0.5\n");
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.out.find("set-opacity needs a selection"), std::string::npos) << r.out;
}

}  // namespace
