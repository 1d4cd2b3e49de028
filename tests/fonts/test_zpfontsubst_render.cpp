// Pages whose fonts are not embedded, drawn by tvtool and by pdftoppm at the same resolution: the
// substitutes draw the text where poppler draws it. A page of boxes in place of the characters
// stays near 20 dB against poppler's picture of these pages; the substitutes reach 25.
#include <gtest/gtest.h>

#include <regex>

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

// tvtool fonts --programs names the file that stands in for each font: by the descriptor's class
// for names nothing installed has, by the collection for CID fonts.
TEST(SubstitutePrograms, TvtoolNamesTheFileOfEachFont) {
  // A line of the font: its head, the object number and generation, then the program.
  auto hasLine = [](const std::string& out, const std::string& head, const std::string& program) {
    std::regex line("(^|\n)" + std::regex_replace(head, std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)") +
                    " [0-9]+ [0-9]+ program=" + program + "\n");
    return std::regex_search(out, line);
  };
  const std::string urw = "/usr/share/fonts/type1/urw-base35/";
  RENDER_FIXTURE_FILE_OF(simple, "fonts/subst_producers.py", "subst-fixtures", "simple-unknown");
  ToolRun r = tvtool("fonts " + q(simple) + " --programs");
  ASSERT_EQ(r.status, 0) << r.out;
  for (auto [head, file] : {std::pair{"Quorvalic TrueType emb=no sub=no uni=no", "NimbusRoman-Regular.t1"},
                            std::pair{"Zentrabold,Bold TrueType emb=no sub=no uni=no", "NimbusSans-Bold.t1"},
                            std::pair{"Florinth-Italic Type 1 emb=no sub=no uni=no", "NimbusRoman-Italic.t1"},
                            std::pair{"Typwrex TrueType emb=no sub=no uni=no", "NimbusMonoPS-Regular.t1"}})
    EXPECT_TRUE(hasLine(r.out, head, urw + file)) << head << "\n" << r.out;
  RENDER_FIXTURE_FILE_OF(cid, "fonts/subst_producers.py", "subst-fixtures", "cid-unknown");
  r = tvtool("fonts " + q(cid) + " --programs");
  ASSERT_EQ(r.status, 0) << r.out;
  const std::string noto = "/usr/share/fonts/opentype/noto/";
  EXPECT_TRUE(hasLine(r.out, "Quxoria-W3 CID Type 0 emb=no sub=no uni=no", noto + "NotoSerifCJK-Regular.ttc")) << r.out;
  EXPECT_TRUE(hasLine(r.out, "Zembrat-Light CID Type 0 emb=no sub=no uni=no", noto + "NotoSansCJK-Regular.ttc")) << r.out;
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
