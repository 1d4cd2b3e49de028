// Pages painted with tiling patterns, rendered by "tvtool render" against pdftoppm's own render
// (anti-aliased) at 72 and 150 dpi: coloured and uncoloured cells, cells rotated and skewed by their
// matrix, gaps and pattern strokes, cells holding images, text and other patterns, made at test
// time by hand, by cairo (rsvg-convert) and by ghostscript (tests/tools/pattern_producers.py).
// Where pdftoppm's picture is off from mutool's by more than the bound, mutool judges instead (the
// page is listed in kMutoolJudged with what pdftoppm does there).
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "render/render_testutil.h"
#include "tools/text_fixtures.h"

namespace {

struct PatternPage {
  std::string producer;
  int page;
  const char* what;
};

void PrintTo(const PatternPage& c, std::ostream* out) { *out << c.producer << " page " << c.page << " (" << c.what << ")"; }

std::vector<PatternPage> patternPages() {
  return {
      {"hand-written", 1, "coloured"},   {"hand-written", 2, "uncoloured"}, {"hand-written", 3, "rotated"},
      {"hand-written", 4, "skewed"},     {"hand-written", 5, "gaps, stroke"}, {"hand-written", 6, "image, text"},
      {"hand-written", 7, "nested"},     {"hand-written", 8, "shadings in the cell"},
      {"cairo", 1, "rotated"},           {"cairo", 2, "skewed"},
      {"cairo", 3, "scaled, rotated"},   {"cairo", 4, "stroke"},            {"ghostscript", 1, "coloured"},
      {"ghostscript", 2, "uncoloured"},  {"ghostscript", 3, "rotated space"},
  };
}

// Pages on which pdftoppm and mutool disagree with each other beyond the bound.
struct MutoolJudged {
  const char* producer;
  int page;
  int dpi;
  const char* why;
};
const std::vector<MutoolJudged> kMutoolJudged = {
    {"cairo", 1, 72, "pdftoppm places the rotated cells of cairo's flipped pattern about a pixel off (23 dB against mutool)"},
    {"cairo", 4, 72, "the same for the rotated pattern of a stroke (23 dB against mutool)"},
    {"cairo", 4, 150, "pdftoppm sets each rotated tile of the stroke at a whole pixel, so cell edges step from tile to "
                      "tile (24 dB; mutool's and ours agree within 30 dB)"},
};

const MutoolJudged* judgedByMutool(const PatternPage& c, int dpi) {
  for (const MutoolJudged& j : kMutoolJudged)
    if (c.producer == j.producer && c.page == j.page && dpi == j.dpi) return &j;
  return nullptr;
}

// mutool draw's render as it shows pages by default (anti-aliased).
ToolRun renderMupdfAA(const std::string& file, int page, int dpi, const std::string& out) {
  return run("mutool draw -q -r " + std::to_string(dpi) + " -o " + q(out) + " " + q(file) + " " + std::to_string(page));
}

class RenderPatterns : public ::testing::TestWithParam<std::tuple<PatternPage, int>> {};

TEST_P(RenderPatterns, AgreesWithPdftoppm) {
  const auto& [c, dpi] = GetParam();
  RENDER_FIXTURE_FILE_OF(file, "tools/pattern_producers.py", "pattern-fixtures", c.producer);
  TempDir dir;
  std::string ours = dir.path + "/ours.png", peer = dir.path + "/peer.png";
  ToolRun r = rendertest::renderOurs(file, c.page, dpi, ours);
  ASSERT_EQ(r.status, 0) << r.out;
  const MutoolJudged* judged = judgedByMutool(c, dpi);
  ToolRun p = judged ? renderMupdfAA(file, c.page, dpi, peer) : rendertest::renderPopplerAA(file, c.page, dpi, peer);
  ASSERT_EQ(p.status, 0) << p.out;
  if (judged) std::cout << "    against mutool: " << judged->why << "\n";
  rendertest::Agreement a = rendertest::compare(ours, peer);
  EXPECT_TRUE(rendertest::meetsBounds(a, rendertest::kMinPsnrEffects, 0.0)) << a;
  std::cout << "    " << c.producer << " page " << c.page << " at " << dpi << " dpi: " << a << "\n";
}

INSTANTIATE_TEST_SUITE_P(Pages, RenderPatterns, ::testing::Combine(::testing::ValuesIn(patternPages()),
                                                                   ::testing::Values(72, 150)),
                         [](const ::testing::TestParamInfo<std::tuple<PatternPage, int>>& info) {
                           const PatternPage& c = std::get<0>(info.param);
                           return textfixtures::testName(c.producer) + "_" + std::to_string(c.page) + "_" +
                                  std::to_string(std::get<1>(info.param)) + "dpi";
                         });

}  // namespace
