// Pages whose fonts are not embedded, drawn by tvtool and by pdftoppm at the same resolution: the
// substitutes draw the text where poppler draws it. A page of boxes in place of the characters
// stays near 20 dB against poppler's picture of these pages; the substitutes reach 25.
#include <gtest/gtest.h>

#include <string>

#include "render/render_testutil.h"
#include "testutil.h"
#include "tool_testutil.h"

namespace {

constexpr int kDpi = 72;
constexpr double kMinPsnr = 25.0;

struct Page {
  const char* producer;
  const char* what;
};

class SubstituteRender : public ::testing::TestWithParam<Page> {};

TEST_P(SubstituteRender, TextDrawsAsPopplerDrawsIt) {
  const Page& page = GetParam();
  RENDER_FIXTURE_FILE_OF(pdf, "fonts/subst_producers.py", "subst-fixtures", page.producer);
  TempDir dir;
  std::string ours = dir.file("ours.png"), peer = dir.file("poppler.png");
  ToolRun a = rendertest::renderOurs(pdf, 1, kDpi, ours);
  ASSERT_EQ(a.status, 0) << a.out;
  ToolRun b = rendertest::renderPoppler(pdf, 1, kDpi, peer);
  ASSERT_EQ(b.status, 0) << b.out;
  rendertest::Agreement agreement = rendertest::compare(ours, peer);
  EXPECT_TRUE(rendertest::meetsBounds(agreement, kMinPsnr, 0.97)) << page.what << ": " << agreement;
}

INSTANTIATE_TEST_SUITE_P(
    Pages, SubstituteRender,
    ::testing::Values(Page{"reportlab-cjk3", "reportlab UnicodeCIDFont: Japanese, Chinese and Korean"},
                      Page{"cid-unknown", "CID fonts of unknown names on the UCS2 CMaps of the four collections"},
                      Page{"cid-predefined", "hand-written 90ms-RKSJ-H and UniGB-UCS2-H fonts"},
                      Page{"simple-unknown",
                           "simple fonts of unknown names: serif, sans bold, serif italic, fixed pitch, symbolic, "
                           "private glyph names read through ToUnicode"}),
    [](const ::testing::TestParamInfo<Page>& info) {
      std::string name = info.param.producer;
      for (char& c : name)
        if (c == '-') c = '_';
      return name;
    });

}  // namespace
