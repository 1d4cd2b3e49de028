// Glyphs found through the less common roads of the code-to-glyph look-up, rendered by
// "tvtool render" against pdftoppm at 72 dpi: pages made at test time by glyph_pages.py (see there
// for what each page holds). A glyph drawn for the wrong code, dropped or placed at the wrong
// advance leaves the pictures far apart.
#include <gtest/gtest.h>

#include <string>

#include "render/render_testutil.h"

namespace {

class GlyphPages : public ::testing::TestWithParam<const char*> {
 protected:
  static void SetUpTestSuite() {
    folder_ = new TempDir;
    made_ = run(std::string(textfixtures::kPython) + " " + q(testFile("render/glyph_pages.py")) + " " +
                q(folder_->file("")));
  }
  static void TearDownTestSuite() {
    delete folder_;
    folder_ = nullptr;
  }
  static TempDir* folder_;
  static ToolRun made_;
};

TempDir* GlyphPages::folder_ = nullptr;
ToolRun GlyphPages::made_;

TEST_P(GlyphPages, AgreeWithPdftoppm) {
  ASSERT_EQ(made_.status, 0) << made_.out;
  const std::string file = folder_->file(std::string(GetParam()) + ".pdf");
  TempDir dir;
  std::string ours = dir.file("ours.png"), peer = dir.file("peer.png");
  ToolRun r = rendertest::renderOurs(file, 1, 72, ours);
  ASSERT_EQ(r.status, 0) << r.out;
  ToolRun p = rendertest::renderPopplerAA(file, 1, 72, peer);
  ASSERT_EQ(p.status, 0) << p.out;
  rendertest::Agreement a = rendertest::compare(ours, peer);
  EXPECT_TRUE(rendertest::meetsBounds(a)) << a;
}

INSTANTIATE_TEST_SUITE_P(Pages, GlyphPages,
                         ::testing::Values("type1-standard-name", "type1-absent-name", "standard-differences", "truetype-code0",
                                           "truetype-code0-names", "type3-no-width"),
                         [](const auto& info) {
                           std::string name = info.param;
                           for (char& ch : name)
                             if (ch == '-') ch = '_';
                           return name;
                         });

}  // namespace
