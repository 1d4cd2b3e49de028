// Filled paths as readers show them: anti-aliased edges on pages of diagrams, charts and thin rules
// from independent producers and on small hand-written pages, rectangles without height, meshes of
// thin lines, and fills across band edges. Pages are judged against pdftoppm's default render.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <locale>
#include <sstream>
#include <string>
#include <vector>

#include "pdf_testutil.h"
#include "render/render_testutil.h"
#include "testutil.h"
#include "tool_testutil.h"

namespace {

// The file of a producer of tests/tools/chart_producers.py, or a skip when it is not installed.
#define CHART_FILE(var, producer) RENDER_FIXTURE_FILE_OF(var, "tools/chart_producers.py", "chart-fixtures", producer)

class FillProducerPage : public ::testing::TestWithParam<const char*> {};

TEST_P(FillProducerPage, AgreesWithPdftoppmAtScreenAndPrintResolutions) {
  if (!have("pdftoppm")) GTEST_SKIP() << "pdftoppm is not installed";
  CHART_FILE(file, GetParam());
  TempDir dir;
  for (int dpi : {72, 150}) {
    std::string ours = dir.file("ours" + std::to_string(dpi) + ".png");
    std::string peer = dir.file("peer" + std::to_string(dpi) + ".png");
    ToolRun r = rendertest::renderOurs(file, 1, dpi, ours);
    ASSERT_EQ(r.status, 0) << r.out;
    ASSERT_EQ(rendertest::renderPoppler(file, 1, dpi, peer).status, 0);
    rendertest::Agreement a = rendertest::compare(ours, peer);
    EXPECT_TRUE(rendertest::meetsBounds(a)) << GetParam() << " at " << dpi << " dpi: " << a;
  }
}

INSTANTIATE_TEST_SUITE_P(Producers, FillProducerPage,
                         ::testing::Values("cairo-charts", "reportlab-charts", "libreoffice-drawing"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           std::string name = info.param;
                           for (char& c : name)
                             if (!isalnum(static_cast<unsigned char>(c))) c = '_';
                           return name;
                         });

// A one-page file of w by h points whose content stream is content; resources go into the page's
// resource dictionary, extra objects follow as objects 5, 6, ...
std::string page(const std::string& content, int w, int h, const std::string& resources = "",
                 const std::vector<std::string>& extra = {}) {
  std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + std::to_string(w) + " " + std::to_string(h) +
          "] /Resources << " + resources + " >> /Contents 4 0 R >>",
      "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream"};
  objects.insert(objects.end(), extra.begin(), extra.end());
  return makePdf(objects);
}

// Ours and pdftoppm's render of a file at dpi.
struct Pair {
  std::string ours;
  std::string peer;
  std::string failure;
};

Pair renderBoth(const TempDir& dir, const std::string& name, const std::string& pdf, int dpi) {
  Pair p;
  std::string file = dir.file(name + ".pdf");
  writeFile(file, pdf);
  p.ours = dir.file(name + "-ours.png");
  p.peer = dir.file(name + "-peer.png");
  ToolRun r = rendertest::renderOurs(file, 1, dpi, p.ours);
  if (r.status != 0) p.failure = "tvtool render: " + r.out;
  else if (rendertest::renderPoppler(file, 1, dpi, p.peer).status != 0) p.failure = "pdftoppm failed";
  return p;
}

// The ink of a picture (the sum of 255 less the grey level over every pixel) in the box x0, y0, x1,
// y1 (pixels, top left origin, end exclusive), and the darkest grey level in it; -1 when the
// picture cannot be read.
struct Ink {
  double sum = -1;
  int darkest = -1;
};

Ink inkOf(const std::string& png, int x0, int y0, int x1, int y1) {
  ToolRun r = run(std::string(textfixtures::kPython) +
                  " -c \"import sys; from PIL import Image; p = Image.open(sys.argv[1]).convert('L'); "
                  "b = p.crop(tuple(int(v) for v in sys.argv[2:6])); d = list(b.getdata()); "
                  "print(sum(255 - v for v in d), min(d))\" " +
                  q(png) + " " + std::to_string(x0) + " " + std::to_string(y0) + " " + std::to_string(x1) + " " +
                  std::to_string(y1));
  Ink ink;
  std::istringstream in(r.out);
  in.imbue(std::locale::classic());
  if (r.status != 0 || !(in >> ink.sum >> ink.darkest)) return Ink{};
  return ink;
}

// Small pages of one fill each: slanted edges and curves take the covered share of their edge
// pixels, fill rules, clips and groups keep it.
TEST(FillEdges, SmallPagesAgreeWithPdftoppm) {
  if (!have("pdftoppm")) GTEST_SKIP() << "pdftoppm is not installed";
  struct Case {
    const char* name;
    std::string content;
    std::string resources;
    std::vector<std::string> extra;
  };
  const std::string star = "32 60 m 45.5 8 l 4 40 l 60 40 l 18.5 8 l h ";
  const std::string circle = "52 32 m 52 43.05 43.05 52 32 52 c 20.95 52 12 43.05 12 32 c 12 20.95 20.95 12 32 12 c "
                             "43.05 12 52 20.95 52 32 c h ";
  const std::string group = "<< /Type /XObject /Subtype /Form /BBox [0 0 72 72] /Group << /S /Transparency >> "
                            "/Length 40 >>\nstream\n0 0 1 rg 2 2 m 60 20 l 24 58 l h f        \nendstream";
  const std::vector<Case> cases = {
      {"triangle", "2 2 m 60 20 l 24 58 l h f", "", {}},
      {"star, nonzero", star + "f", "", {}},
      {"star, even-odd", star + "f*", "", {}},
      {"circle", "0.8 0.1 0.1 rg " + circle + "f", "", {}},
      {"fill and stroke", "1 0 0 RG 0 0.5 0 rg 2 w " + circle + "B", "", {}},
      {"slanted fill under a clip", "8 12 50 40 re W n 0 0 1 rg " + star + "f", "", {}},
      {"fill at half opacity", "/G gs " + star + "f", "/ExtGState << /G << /ca 0.5 >> >>", {}},
      {"fill in a transparency group", "/X Do", "/XObject << /X 5 0 R >>", {group}},
  };
  TempDir dir;
  for (int dpi : {72, 150}) {
    for (const Case& c : cases) {
      Pair p = renderBoth(dir, "edges", page(c.content, 72, 72, c.resources, c.extra), dpi);
      ASSERT_TRUE(p.failure.empty()) << c.name << ": " << p.failure;
      rendertest::Agreement a = rendertest::compare(p.ours, p.peer);
      EXPECT_TRUE(rendertest::meetsBounds(a, 32.0, 0.99)) << c.name << " at " << dpi << " dpi: " << a;
    }
  }
}

// A rectangle without height (or width) covers no area: readers draw nothing or a faint hairline,
// never a solid black line.
TEST(FillEdges, RectanglesWithoutHeightOrWidthDrawNoSolidLine) {
  if (!have("pdftoppm")) GTEST_SKIP() << "pdftoppm is not installed";
  TempDir dir;
  for (const char* content : {"10 10 100 0 re f", "10 10.5 100 0 re f", "60 2 0 36 re f"}) {
    for (int dpi : {72, 150}) {
      Pair p = renderBoth(dir, "flat", page(content, 120, 48), dpi);
      ASSERT_TRUE(p.failure.empty()) << content << ": " << p.failure;
      int w = 120 * dpi / 72, h = 48 * dpi / 72;
      Ink ours = inkOf(p.ours, 0, 0, w, h), peer = inkOf(p.peer, 0, 0, w, h);
      ASSERT_GE(ours.sum, 0) << content;
      ASSERT_GE(peer.sum, 0) << content;
      EXPECT_GE(ours.darkest, std::min(peer.darkest, 128)) << content << " at " << dpi << " dpi";
      EXPECT_LE(ours.sum, peer.sum + 255.0 * 40) << content << " at " << dpi << " dpi";
    }
  }
}

// Meshes of thin lines (0, 0.1 and 0.25 wide, upright and slanted) and thin filled rectangles carry
// about the ink pdftoppm gives them, never several times as much. pdftoppm weighs a partly covered
// pixel by its coverage to the power 1.5, so strips covering a fifth of their pixels show somewhat
// less ink there than their covered area.
TEST(FillMesh, ThinLinesAndThinRectanglesCarryTheInkOfPdftoppm) {
  if (!have("pdftoppm")) GTEST_SKIP() << "pdftoppm is not installed";
  enum Kind { kGrid, kSlanted, kRectangles };
  struct Region {
    const char* name;
    Kind kind;
    const char* width;  // the line width operand, or the rectangles' height
  };
  const Region regions[] = {
      {"0 wide grid", kGrid, "0"},
      {"0.1 wide grid", kGrid, "0.1"},
      {"0.25 wide grid", kGrid, "0.25"},
      {"0.1 wide slanted mesh", kSlanted, "0.1"},
      {"0.2 high filled rectangles", kRectangles, "0.2"},
  };
  // 24 lines each way 4 points apart, over a page of 96 by 96 points (whole pixels at 72 and 150 dpi).
  auto mesh = [](const Region& r) {
    std::ostringstream out;
    out.imbue(std::locale::classic());
    if (r.kind != kRectangles) out << r.width << " w ";
    for (int i = 0; i < 24; i++) {
      double v = 4.0 * i + 1.3;
      if (r.kind == kRectangles) out << "1 " << v << " 94 " << r.width << " re ";
      else if (r.kind == kSlanted) out << v << " 1 m " << v + 2 << " 95 l ";
      else out << v << " 1 m " << v << " 95 l 1 " << v << " m 95 " << v << " l ";
    }
    out << (r.kind == kRectangles ? "f" : "S");
    return out.str();
  };
  TempDir dir;
  for (int dpi : {72, 150}) {
    for (const Region& r : regions) {
      Pair p = renderBoth(dir, "mesh", page(mesh(r), 96, 96), dpi);
      ASSERT_TRUE(p.failure.empty()) << r.name << ": " << p.failure;
      int side = 96 * dpi / 72;
      Ink ours = inkOf(p.ours, 0, 0, side, side), peer = inkOf(p.peer, 0, 0, side, side);
      ASSERT_GT(peer.sum, 0) << r.name;
      double ratio = ours.sum / peer.sum;
      EXPECT_TRUE(ratio >= 0.6 && ratio <= 1.7) << r.name << " at " << dpi << " dpi: ink " << ratio
                                                  << " times pdftoppm's";
    }
  }
}

// Anti-aliased edges do not depend on where bands end: a chart drawn in bands of a few rows is the
// picture drawn in one band.
TEST(FillEdges, FillsAcrossBandEdgesGiveThePictureOfOneBand) {
  CHART_FILE(file, "cairo-charts");
  rendertest::expectBandsGiveOnePicture(file, 72, 612 * 3 * 7);
}

}  // namespace
