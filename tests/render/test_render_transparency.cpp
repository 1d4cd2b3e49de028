// Pages with transparency (blend modes, group opacity, isolated and knockout groups, soft masks,
// masked images) made at test time by tests/tools/transparency_producers.py, rendered by tvtool
// and by pdftoppm as a reader shows them, at 72 and 150 dpi.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "render/render_testutil.h"
#include "testutil.h"
#include "tool_testutil.h"

namespace {

constexpr const char* kScript = "tools/transparency_producers.py";
constexpr const char* kCache = "transparency-fixtures";

struct TransparencyPage {
  const char* producer;
  int page;
  const char* name;  // what the page holds
};

// The pages of the producers, in the producers' order.
const std::vector<TransparencyPage>& pages() {
  static const std::vector<TransparencyPage> all = {
      {"cairo-svg", 1, "blend_separable"},  {"cairo-svg", 2, "blend_nonseparable"},
      {"cairo-svg", 3, "group_opacity"},    {"cairo-svg", 4, "mask_luminance"},
      {"cairo-svg", 5, "mask_alpha"},       {"reportlab", 1, "fill_and_stroke_alpha"},
      {"hand-written", 1, "isolated_knockout_groups"}, {"hand-written", 2, "soft_masks"},
      {"hand-written", 3, "image_smask_and_colour_key"},
  };
  return all;
}

// Our render of a page and a reader's (pdftoppm or mutool draw, both anti-aliased as they show a
// page), compared. With TAVELO_RENDER_KEEP=FOLDER both pictures stay there.
rendertest::Agreement agreementWith(const std::string& reader, const std::string& file, int page, int dpi,
                                    const std::string& name) {
  rendertest::Agreement a;
  TempDir dir;
  std::string ours = dir.file("ours.png"), peer = dir.file("peer.png");
  if (const char* keep = std::getenv("TAVELO_RENDER_KEEP"); keep && *keep) {
    std::filesystem::create_directories(keep);
    ours = std::string(keep) + "/" + name + "_ours.png";
    peer = std::string(keep) + "/" + name + "_" + reader + ".png";
  }
  ToolRun r = rendertest::renderOurs(file, page, dpi, ours);
  if (r.status != 0) {
    a.error = "tvtool render failed (status " + std::to_string(r.status) + "): " + r.out;
    return a;
  }
  if (reader == "mutool") {
    r = run("mutool draw -q -r " + std::to_string(dpi) + " -o " + q(peer) + " " + q(file) + " " + std::to_string(page));
  } else {
    r = rendertest::renderPopplerAA(file, page, dpi, peer);
  }
  if (r.status != 0) {
    a.error = reader + " failed: " + r.out;
    return a;
  }
  return rendertest::compare(ours, peer);
}

class RenderTransparency : public ::testing::TestWithParam<std::tuple<int, int>> {};

TEST_P(RenderTransparency, MatchesPdftoppm) {
  const auto& [index, dpi] = GetParam();
  const TransparencyPage& p = pages()[static_cast<size_t>(index)];
  RENDER_FIXTURE_FILE_OF(file, kScript, kCache, p.producer);
  std::string name = std::string(p.name) + "_" + std::to_string(dpi);
  rendertest::Agreement a = agreementWith("pdftoppm", file, p.page, dpi, name);
  ::testing::Test::RecordProperty("agreement", ::testing::PrintToString(a));
  EXPECT_TRUE(rendertest::meetsBounds(a, rendertest::kMinPsnrEffects, 0.0))
      << p.producer << " page " << p.page << " (" << p.name << ") at " << dpi << " dpi: " << a;
}

// pdftoppm leaves knockout out (a knockout group's objects still composite with each other) and
// computes Hue and Saturation with a rule of its own; mutool follows the PDF formulas there, so
// the same pages are held to the main bound against it.
TEST_P(RenderTransparency, MatchesMutoolDraw) {
  const auto& [index, dpi] = GetParam();
  const TransparencyPage& p = pages()[static_cast<size_t>(index)];
  RENDER_FIXTURE_FILE_OF(file, kScript, kCache, p.producer);
  rendertest::Agreement a = agreementWith("mutool", file, p.page, dpi, std::string(p.name) + "_" + std::to_string(dpi));
  ::testing::Test::RecordProperty("agreement", ::testing::PrintToString(a));
  EXPECT_TRUE(rendertest::meetsBounds(a, rendertest::kMinPsnr, 0.95))
      << p.producer << " page " << p.page << " (" << p.name << ") at " << dpi << " dpi: " << a;
}

std::string caseName(const ::testing::TestParamInfo<std::tuple<int, int>>& info) {
  const auto& [index, dpi] = info.param;
  return std::string(pages()[static_cast<size_t>(index)].name) + "_" + std::to_string(dpi) + "dpi";
}

INSTANTIATE_TEST_SUITE_P(Pages, RenderTransparency,
                         ::testing::Combine(::testing::Range(0, static_cast<int>(pages().size())),
                                            ::testing::Values(72, 150)),
                         caseName);

// The pages the producers make are the pages named above: a producer that changed its pages would
// otherwise leave a case judging the wrong drawing.
TEST(RenderTransparencyFixtures, ProducersMakeTheNamedPages) {
  for (const char* producer : {"cairo-svg", "reportlab", "hand-written"}) {
    RENDER_FIXTURE_FILE_OF(file, kScript, kCache, producer);
    int expected = 0;
    for (const TransparencyPage& p : pages())
      if (std::string(p.producer) == producer) expected++;
    ToolRun r = run("qpdf --show-npages " + q(file));
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(std::stoi(r.out), expected) << producer;
  }
}

}  // namespace
