// tvtool edit's drawing steps on a ghostscript page: shapes saved pass qpdf and mutool trace draws
// them with the requested geometry and paint, a dash set on them is the dash mutool reports, and one
// undo takes a drawn shape away.
#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tool_testutil.h"

namespace {

// One painted path as mutool trace shows it: its kind, width, dash and its points in order (the
// end point of each segment; curves also give their control points).
struct TracedPath {
  std::string kind;  // fill_path or stroke_path
  std::string width;
  std::string dash;
  std::string color;
  std::vector<std::pair<double, double>> points;
  int curves = 0;
};

std::string attribute(const std::string& tag, const char* name) {
  std::smatch m;
  if (std::regex_search(tag, m, std::regex(std::string(" ") + name + "=\"([^\"]*)\""))) return m[1];
  return "";
}

std::vector<TracedPath> tracedPaths(const std::string& file) {
  ToolRun r = runStdout("mutool trace " + q(file) + " 2>/dev/null");
  EXPECT_EQ(r.status, 0) << r.out;
  std::vector<TracedPath> out;
  std::istringstream lines(r.out);
  for (std::string line; std::getline(lines, line);) {
    if (line.find("<fill_path") != std::string::npos || line.find("<stroke_path") != std::string::npos) {
      TracedPath p;
      p.kind = line.find("<fill_path") != std::string::npos ? "fill_path" : "stroke_path";
      p.width = attribute(line, "linewidth");
      p.dash = attribute(line, "dash");
      p.color = attribute(line, "color");
      out.push_back(p);
    } else if (!out.empty() && (line.find("<moveto") != std::string::npos || line.find("<lineto") != std::string::npos)) {
      out.back().points.emplace_back(std::stod(attribute(line, "x")), std::stod(attribute(line, "y")));
    } else if (!out.empty() && line.find("<curveto") != std::string::npos) {
      out.back().curves++;
      for (const char* k : {"1", "2", "3"})
        out.back().points.emplace_back(std::stod(attribute(line, (std::string("x") + k).c_str())),
                                       std::stod(attribute(line, (std::string("y") + k).c_str())));
    }
  }
  return out;
}

class ToolDraw : public ::testing::Test {
 protected:
  TempDir dir;
  std::string in;

  void SetUp() override {
    if (!have("mutool") || !have("qpdf") || !have("gs")) GTEST_SKIP() << "mutool, qpdf or ghostscript is missing";
    in = dir.file("in.pdf");
    // One small blue square: the page's own path, first in every trace.
    ASSERT_EQ(ghostscriptPdf(in, "0 0 1 setrgbcolor 10 10 20 20 rectfill showpage").status, 0);
  }
  ToolRun edit(const std::string& script, const std::string& out) {
    writeFile(dir.file("script.txt"), script);
    return tvtool("edit " + q(in) + " " + q(out) + " --script " + q(dir.file("script.txt")));
  }
};

TEST_F(ToolDraw, DrawnShapesHaveTheRequestedGeometry) {
  std::string out = dir.file("drawn.pdf");
  ToolRun r = edit("draw-line 1 100 100 300 200 --width 3\n"
                   "draw-rect 1 250 500 50 400 --fill 0.5 --width 2\n"
                   "draw-ellipse 1 300 300 500 400 --stroke none --fill 0\n",
                   out);
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(run("qpdf --check " + q(out)).status, 0);
  std::vector<TracedPath> paths = tracedPaths(out);
  // The page's square, the line, the rectangle's fill and its stroke, the ellipse.
  ASSERT_EQ(paths.size(), 5u) << r.out;
  const TracedPath& line = paths[1];
  EXPECT_EQ(line.kind, "stroke_path");
  EXPECT_EQ(line.width, "3");
  EXPECT_EQ(line.points, (std::vector<std::pair<double, double>>{{100, 100}, {300, 200}}));

  // Normalised, from the lower-left corner round through the top.
  const std::vector<std::pair<double, double>> corners = {{50, 400}, {50, 500}, {250, 500}, {250, 400}, {50, 400}};
  EXPECT_EQ(paths[2].kind, "fill_path");
  EXPECT_EQ(paths[2].color, ".5");
  EXPECT_EQ(paths[2].points, corners);
  EXPECT_EQ(paths[3].kind, "stroke_path");
  EXPECT_EQ(paths[3].width, "2");
  EXPECT_EQ(paths[3].points, corners);

  // Four arcs from the top middle through the right, bottom and left middles.
  const TracedPath& ellipse = paths[4];
  EXPECT_EQ(ellipse.kind, "fill_path");
  ASSERT_EQ(ellipse.curves, 4);
  ASSERT_EQ(ellipse.points.size(), 13u);
  const std::vector<std::pair<double, double>> ends = {{400, 400}, {500, 350}, {400, 300}, {300, 350}, {400, 400}};
  for (size_t i = 0; i < ends.size(); i++) {
    EXPECT_NEAR(ellipse.points[i * 3].first, ends[i].first, 1e-3) << i;
    EXPECT_NEAR(ellipse.points[i * 3].second, ends[i].second, 1e-3) << i;
  }
  // The first control point lies 1/1.8 of the half-axis along the tangent.
  EXPECT_NEAR(ellipse.points[1].first, 400 + 100 / 1.8, 1e-2);
}

TEST_F(ToolDraw, PolygonsGoThroughTheirCornersAndOneUndoTakesOneAway) {
  std::string out = dir.file("polygon.pdf");
  // A closed triangle (its last corner repeats the first), stroked only; an open polyline; a third
  // shape undone.
  ToolRun r = edit("draw-polygon 1 100 100 300 100 200 250 100 100 --stroke 0 --fill none --width 2\n"
                   "draw-polygon 400 400 450 500 500 400 --stroke 0 --fill none\n"
                   "draw-polygon 10 500 60 550\nundo\n",
                   out);
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("undone: add polygon"), std::string::npos) << r.out;
  EXPECT_EQ(run("qpdf --check " + q(out)).status, 0);
  std::vector<TracedPath> paths = tracedPaths(out);
  ASSERT_EQ(paths.size(), 3u) << r.out;
  EXPECT_EQ(paths[1].kind, "stroke_path");
  EXPECT_EQ(paths[1].width, "2");
  EXPECT_EQ(paths[1].points, (std::vector<std::pair<double, double>>{{100, 100}, {300, 100}, {200, 250}, {100, 100}}));
  EXPECT_EQ(paths[2].points, (std::vector<std::pair<double, double>>{{400, 400}, {450, 500}, {500, 400}}));
}

TEST_F(ToolDraw, DashPresetGivesTheDashMutoolReports) {
  struct Case {
    const char* words;
    const char* dash;  // as mutool prints it; "" for a solid line
    const char* preset;
  } cases[] = {
      {"dotted", "2 2", "1"}, {"dashed", "5 7", "2"},       {"3", "3 3", "3"},
      {"4 2 1 2", "4 2 1 2", "3"}, {"4 0", "", "0"},       {"solid", "", "0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.words);
    std::string out = dir.file("dashed.pdf");
    ToolRun r = edit(std::string("draw-line 1 100 100 300 100\nset-dash ") + c.words + "\n", out);
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find(std::string("dash preset: ") + c.preset), std::string::npos) << r.out;
    EXPECT_EQ(run("qpdf --check " + q(out)).status, 0);
    std::vector<TracedPath> paths = tracedPaths(out);
    ASSERT_EQ(paths.size(), 2u);
    EXPECT_EQ(paths[1].dash, c.dash);
  }
}

TEST_F(ToolDraw, OneUndoRemovesADrawnShape) {
  std::string out = dir.file("undone.pdf");
  ToolRun r = edit("draw-rect 1 50 400 250 500\nselect-all 1\ndraw-ellipse 300 300 500 400\nundo\n", out);
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("undone: add ellipse"), std::string::npos) << r.out;
  EXPECT_EQ(run("qpdf --check " + q(out)).status, 0);
  std::vector<TracedPath> paths = tracedPaths(out);
  ASSERT_EQ(paths.size(), 2u);  // the page's square and the rectangle
  EXPECT_EQ(paths[1].curves, 0);
}

TEST_F(ToolDraw, BadDrawingStepsAreUsageErrors) {
  struct Case {
    const char* script;
    const char* says;
  } cases[] = {
      {"draw-rect 10 10 20 20\n", "line 1: draw-rect needs a page"},
      {"set-dash dotted\n", "line 1: set-dash needs a selection"},
      {"select-all 1\nset-dash wavy\n", "line 2: set-dash takes solid, dotted, dashed"},
      {"draw-line 1 0 0\n", "line 1: draw-line takes [PAGE] X0 Y0 X1 Y1"},
      {"draw-line 1 0 0 10 10 --width -1\n", "line 1: --width takes"},
      {"draw-polygon 1 0 0\n", "line 1: draw-polygon takes [PAGE] X0 Y0 X1 Y1 ..."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    std::string out = dir.file("bad.pdf");
    ToolRun r = edit(c.script, out);
    EXPECT_EQ(r.status, 2) << r.out;
    EXPECT_NE(r.out.find(c.says), std::string::npos) << r.out;
    EXPECT_FALSE(exists(out));
  }
}

}  // namespace
