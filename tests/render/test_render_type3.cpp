// Type 3 text rendered by "tvtool render" against pdftoppm at 72 and 150 dpi: outline fonts from
// ghostscript (uncoloured and coloured glyph procedures) and hand-written bitmap and outline fonts,
// made at test time by tests/tools/type3_producers.py. pdftoppm draws Type 3 glyphs anti-aliased
// (as we do), so its default render is the reference.
#include <gtest/gtest.h>

#include <string>
#include <tuple>

#include "render/render_testutil.h"

namespace {

struct Type3Page {
  const char* producer;
  int page;
  double minPsnr;
  const char* note;
};

void PrintTo(const Type3Page& c, std::ostream* out) { *out << c.producer << " page " << c.page; }

const Type3Page kPages[] = {
    {"ghostscript-type3", 1, rendertest::kMinPsnr, ""},
    {"ghostscript-type3", 2, rendertest::kMinPsnr, ""},
    // Bitmap glyphs (image masks) scaled by 14/9 and 18/9 pixels a sample: pdftoppm samples the
    // mask, we filter three-times coverage down; the edges differ by a fraction of a pixel.
    {"handwritten-type3", 1, rendertest::kMinPsnrEffects, "bitmap glyphs at fractional scales"},
    {"handwritten-type3", 2, rendertest::kMinPsnr, ""},
};

class RenderType3 : public ::testing::TestWithParam<std::tuple<Type3Page, int>> {};

TEST_P(RenderType3, AgreesWithPdftoppm) {
  const auto& [c, dpi] = GetParam();
  RENDER_FIXTURE_FILE_OF(file, "tools/type3_producers.py", "type3-fixtures", c.producer);
  TempDir dir;
  std::string ours = dir.file("ours.png"), peer = dir.file("peer.png");
  ToolRun r = rendertest::renderOurs(file, c.page, dpi, ours);
  ASSERT_EQ(r.status, 0) << r.out;
  ToolRun p = rendertest::renderPopplerAA(file, c.page, dpi, peer);
  ASSERT_EQ(p.status, 0) << p.out;
  rendertest::Agreement a = rendertest::compare(ours, peer);
  EXPECT_TRUE(rendertest::meetsBounds(a, c.minPsnr)) << a << " " << c.note;
}

INSTANTIATE_TEST_SUITE_P(Pages, RenderType3, ::testing::Combine(::testing::ValuesIn(kPages), ::testing::Values(72, 150)),
                         [](const auto& info) {
                           const Type3Page& c = std::get<0>(info.param);
                           std::string name = std::string(c.producer) + "_page" + std::to_string(c.page) + "_" +
                                              std::to_string(std::get<1>(info.param)) + "dpi";
                           for (char& ch : name)
                             if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return name;
                         });

}  // namespace
