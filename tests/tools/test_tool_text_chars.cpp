// tvtool text --chars against mutool trace: on a page that reportlab makes at test time (text in
// every render mode, rotated text, horizontally scaled text, slanted text), every character's
// render mode decides the painting events mutool lists it in, and its angle, horizontal scale and
// size are those of mutool's text rendering matrix taken to the page.
#include <gtest/gtest.h>

#include <cmath>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "testutil.h"
#include "tool_testutil.h"

namespace {

const char kPython[] = "/usr/bin/python3";

const char kScript[] = R"(import sys
from reportlab.pdfgen import canvas
c = canvas.Canvas(sys.argv[1], pagesize=(612, 792))
c.setFillColorRGB(1, 0, 0)
c.setStrokeColorRGB(0, 0, 1)
c.setLineWidth(0.5)
c.saveState()
c.translate(300, 300)
c.rotate(90)
t = c.beginText(0, 0)
t.setFont("Helvetica", 10)
t.setHorizScale(50)
t.textOut("Turned")
c.drawText(t)
c.restoreState()
c.saveState()
c.translate(100, 200)
c.rotate(-30)
c.scale(2, 2)
t = c.beginText(0, 0)
t.setFont("Times-Roman", 9)
t.setHorizScale(150)
t.setTextRenderMode(2)
t.textOut("Wide")
c.drawText(t)
c.restoreState()
c.saveState()
c.translate(100, 400)
c.skew(0, 70)
t = c.beginText(0, 0)
t.setFont("Courier", 12)
t.textOut("Slant")
c.drawText(t)
c.restoreState()
t = c.beginText(50, 700)
t.setFont("Helvetica", 12)
for mode, word in enumerate(["Fill", "Stroke", "Both", "Hidden", "FillClip", "StrokeClip", "BothClip", "Clip"]):
    t.setTextRenderMode(mode)
    t.textOut(word + " ")
c.drawText(t)
c.showPage()
c.save()
)";

struct Glyph {
  std::string unicode;  // "U+XXXX"
  double x = 0, y = 0;  // origin on the page
  std::set<std::string> events;  // mutool's painting events that list the glyph
  double a = 0, b = 0, c = 0, d = 0;  // text rendering matrix on the page
};

// mutool gives a glyph's origin and matrix in text space, with the event's transform from there to
// the device, whose y runs down: the page's own space is that transform followed by a flip.
void toPage(const double t[6], double* x, double* y) {
  double px = *x * t[0] + *y * t[2] + t[4], py = *x * t[1] + *y * t[3] + t[5];
  *x = px;
  *y = 792 - py;
}

// The glyphs of mutool trace's output, one per position: a glyph that several events paint (fill
// and stroke, clip) gathers their names.
std::vector<Glyph> mutoolGlyphs(const std::string& trace) {
  static const std::regex event(R"re(<(fill_text|stroke_text|clip_text|clip_stroke_text|ignore_text)\b.* transform="([^"]+)")re");
  static const std::regex span(R"re(trm="([-0-9.e]+) ([-0-9.e]+) ([-0-9.e]+) ([-0-9.e]+)")re");
  static const std::regex glyph(R"re(<g unicode="(.)"[^>]* x="([-0-9.e]+)" y="([-0-9.e]+)")re");
  std::vector<Glyph> out;
  std::string current;
  double t[6] = {1, 0, 0, -1, 0, 792};
  double m[4] = {0, 0, 0, 0};
  std::istringstream lines(trace);
  for (std::string line; std::getline(lines, line);) {
    std::smatch found;
    if (std::regex_search(line, found, event)) {
      current = found[1];
      std::istringstream numbers(found[2].str());
      for (double& value : t) numbers >> value;
    }
    if (std::regex_search(line, found, span)) {
      double trm[4];
      for (int i = 0; i < 4; i++) trm[i] = std::stod(found[i + 1]);
      // trm times the transform's linear part, then the flip.
      m[0] = trm[0] * t[0] + trm[1] * t[2];
      m[1] = -(trm[0] * t[1] + trm[1] * t[3]);
      m[2] = trm[2] * t[0] + trm[3] * t[2];
      m[3] = -(trm[2] * t[1] + trm[3] * t[3]);
    }
    if (!std::regex_search(line, found, glyph)) continue;
    char name[16];
    snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(static_cast<unsigned char>(found[1].str()[0])));
    Glyph g{name, std::stod(found[2]), std::stod(found[3]), {current}, m[0], m[1], m[2], m[3]};
    toPage(t, &g.x, &g.y);
    bool merged = false;
    for (Glyph& seen : out)
      if (seen.unicode == g.unicode && std::hypot(seen.x - g.x, seen.y - g.y) < 0.05) {
        seen.events.insert(current);
        merged = true;
      }
    if (!merged) out.push_back(g);
  }
  return out;
}

// The value of "key=VALUE" in a --chars line.
double field(const std::string& line, const std::string& key) {
  size_t at = line.find(" " + key + "=");
  EXPECT_NE(at, std::string::npos) << key << " in " << line;
  return at == std::string::npos ? 0 : std::stod(line.substr(at + key.size() + 2));
}

}  // namespace

TEST(ToolTextChars, RenderModesAngleAndScaleAsMutoolSeesThem) {
  if (!have("mutool")) GTEST_SKIP() << "mutool is not installed";
  TempDir dir;
  std::string script = dir.file("make.py"), file = dir.file("chars.pdf");
  writeFile(script, kScript);
  ToolRun made = run(std::string(kPython) + " " + q(script) + " " + q(file));
  if (made.out.find("No module named") != std::string::npos) GTEST_SKIP() << made.out;
  ASSERT_EQ(made.status, 0) << made.out;

  ToolRun ours = runStdout(taveloBinDir() + "/tvtool text " + q(file) + " --chars");
  ASSERT_EQ(ours.status, 0) << tvtool("text " + q(file) + " --chars").out;
  ToolRun trace = runStdout("mutool trace " + q(file) + " 2>/dev/null");
  ASSERT_EQ(trace.status, 0);
  std::vector<Glyph> theirs = mutoolGlyphs(trace.out);
  ASSERT_GE(theirs.size(), 60u);

  std::vector<bool> matched(theirs.size(), false);
  std::set<int> modes;
  int skewed = 0, lines = 0;
  std::istringstream in(ours.out);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("U+0020", 0) == 0) continue;  // spaces paint nothing; mutool may leave them out
    SCOPED_TRACE(line);
    lines++;
    double x = field(line, "x"), y = field(line, "y");
    const Glyph* g = nullptr;
    for (size_t i = 0; i < theirs.size() && !g; i++)
      if (!matched[i] && theirs[i].unicode == line.substr(0, 6) && std::hypot(theirs[i].x - x, theirs[i].y - y) < 0.5) {
        matched[i] = true;
        g = &theirs[i];
      }
    ASSERT_NE(g, nullptr) << "mutool has no such glyph";
    int mode = static_cast<int>(field(line, "mode"));
    modes.insert(mode);
    bool fills = field(line, "fill") == 1, strokes = field(line, "stroke") == 1;
    EXPECT_EQ(fills, g->events.count("fill_text") == 1);
    EXPECT_EQ(strokes, g->events.count("stroke_text") + g->events.count("clip_stroke_text") > 0);
    EXPECT_EQ(mode >= 4, g->events.count("clip_text") + g->events.count("clip_stroke_text") > 0);
    EXPECT_EQ(mode == 3, g->events == std::set<std::string>{"ignore_text"});
    double along = std::hypot(g->a, g->b), area = std::fabs(g->a * g->d - g->b * g->c);
    double angle = std::atan2(g->b, g->a) * 180 / M_PI;
    EXPECT_NEAR(field(line, "angle"), angle, 0.05);
    EXPECT_NEAR(field(line, "hscale"), along * along / area * 100, 0.05);
    // A slanted run's size is its slanted height; others have the height across the baseline.
    if (field(line, "skewed") == 0) {
      EXPECT_NEAR(field(line, "size"), area / along, 0.05);
    }
    skewed += static_cast<int>(field(line, "skewed"));
  }
  EXPECT_EQ(modes, (std::set<int>{0, 1, 2, 3, 4, 5, 6, 7}));
  EXPECT_EQ(skewed, 5);  // "Slant"
  for (size_t i = 0; i < theirs.size(); i++)
    EXPECT_TRUE(matched[i] || theirs[i].unicode == "U+0020") << theirs[i].unicode << " at " << theirs[i].x << " " << theirs[i].y;
  EXPECT_GE(lines, 60);
}
