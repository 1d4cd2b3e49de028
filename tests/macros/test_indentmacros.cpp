/*
 * Checks the indent and margin macros against the geometry of one hand-built paragraph. The
 * fixture links run context, document, page and paragraph, the path by which a macro finds what it
 * measures. Failed expansions come back as "error N", so results and refusals share one table. The
 * last test breaks that path, first at the paragraph and then at the page.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "analysis/paras_testutil.h"
#include "analysis/runway.h"
#include "macros/dvkindentmacros.h"
#include "macros/dvkrunwaymacros.h"
#include "macros/zpmacroshooks.h"
#include "runtime/diag.h"
#include "testutil.h"

namespace {

// A paragraph whose first line starts 24 points right of its second, in 10-point type, on a page
// whose text area starts at 36: the current paragraph of the run's current page.
class IndentMacrosTest : public ::testing::Test {
 protected:
  ScopedGlobal global;
  Runway* runway = nullptr;
  ParaPage* pp = nullptr;
  DVKLine* first = nullptr;
  void SetUp() override {
    zpMacrosInstallHooks();
    runway = runwayCreate(nullptr);
    ASSERT_NE(runway, nullptr);
    pp = new ParaPage();
    auto a = pp->words({{u"Hello", 96, 140}}, 700);
    auto b = pp->words({{u"world", 72, 130}}, 688);
    first = pp->line(a);
    DVKLine* second = pp->line(b);
    pp->galley({pp->para({first, second})});
    pp->page->textArea = ZPRect{780, 36, 20, 560};
    pp->page->currentParagraph = first;
    pp->doc->runway = runway;
    // This array belongs to the fixture and only borrows the page. TearDown frees the array alone
    // and clears the pointer, so that deleting pp cannot meet freed memory.
    pp->doc->pages = static_cast<DVKPage**>(calloc(1, sizeof(DVKPage*)));
    pp->doc->pages[0] = pp->page;
    pp->doc->pageCount = 1;
    pp->doc->currentPage = 0;
    runwaySetDoc(runway, pp->doc);
  }
  void TearDown() override {
    runwaySetDoc(runway, nullptr);
    free(pp->doc->pages);
    pp->doc->pages = nullptr;
    delete pp;
    runwayFree(runway);
  }
  std::string expand(const char* text) {
    int64_t length = 0;
    char* out = runwayExpandMacros(runway, text, &length);
    if (!out) return "error " + std::to_string(dvkErrorGetCode());
    std::string result(out);
    free(out);
    return result;
  }
};

TEST_F(IndentMacrosTest, IndentAndMarginsOfTheCurrentParagraph) {
  // The first indent is 96 - 72 = 24, between the starts of the two lines; the left margin is 72 -
  // 36 = 36, from the text area to the second line.
  EXPECT_FLOAT_EQ(paraIndentMeasure(first, DVK_INDENT_FIRST), 24);
  EXPECT_FLOAT_EQ(paraIndentMeasure(first, DVK_INDENT_LEFT), 36);
  EXPECT_EQ(paraIndentSize(first), 24);
  struct Case {
    const char* text;
    const char* want;
  } cases[] = {
      {"[INDENT -]|", "---|"},            // 24 / 7 = 3.4
      {"[INDENT '\t' 2]", "\t\t\t"},      // the maximum is checked, not applied
      {"[INDENT - abc]", "error 12"},
      {"[INDENT - 0]", "error 12"},
      {"[INDENT a b c]", "error 7"},
      {"[INDENTSIZE]", "24"},
      {"[INDENTSIZE 0.5]", "12"},
      {"[INDENTSIZE 0]", "error 12"},
      {"[MARGINSIZE left]", "36"},
      {"[MARGINSIZE left 10]", "360"},
      {"[MARGINSIZE first]", "24"},
      {"[MARGINSIZE middle]", "error 24"},
      {"[MARGINSIZE]", "error 10"},
      {"[MARGINSIZE left 1 2]", "error 7"},
  };
  for (const Case& c : cases) EXPECT_EQ(expand(c.text), c.want) << c.text;
  // Without the Layout feature a margin is limited to 144 points.
  pp->page->textArea.left = -128;
  // The distance is now 72 + 128 = 200 and is cut to 144. The limit holds for the measured margin,
  // not the scaled result: a factor of 10 gave 360 above.
  EXPECT_EQ(expand("[MARGINSIZE left]"), "144");
  pp->doc->features = DVK_FEATURE_LAYOUT;
  EXPECT_EQ(expand("[MARGINSIZE left]"), "0");  // measured from the galley then
}

TEST_F(IndentMacrosTest, TheMacrosNeedAPageAndAParagraph) {
  pp->page->currentParagraph = nullptr;
  EXPECT_EQ(expand("[INDENTSIZE]"), "error 25");
  pp->doc->currentPage = -1;
  EXPECT_EQ(expand("[INDENT x]"), "error 25");
  // Both failures carry code 25, so only the message shows that the page was the reason here.
  EXPECT_STREQ(dvkErrorGetMessage(), "INDENT macro out of scope, no active page");
}

}  // namespace
