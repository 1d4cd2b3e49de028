// A heading paragraph written through a style: the style's paragraph markup, the words through its
// output map, a line feed between lines.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "analysis/dvksynthfind.h"
#include "analysis/runway.h"
#include "annots/dvkpagetarget.h"
#include "annots/dvksynthbookmark.h"
#include "export/dvkparastyled.h"
#include "export/dvkstyle.h"
#include "fonts/dvkcharmap.h"
#include "macros/macros_testutil.h"
#include "pdf_testutil.h"

namespace {

class ParaStyled : public PageMacroTest {
 protected:
  ScopedZpd zpd;
  DVKOutputMap* map = nullptr;
  DVKStyle* style = nullptr;
  void SetUp() override {
    ASSERT_EQ(zpd.status, 0);
    PageMacroTest::SetUp();
    map = dvkOutputMapCreate();
    style = dvkStyleCreate();
    ASSERT_TRUE(map && style);
    ASSERT_EQ(dvkOutputMapSetEntry(map, u'o', u"0"), 0);
    dvkStyleSetOutputMap(style, map);
    ASSERT_EQ(dvkStyleSetSectionMarkup(runway, style, DVK_SECTION_PARA, "<h1>", "</h1>"), 0);
  }
  void TearDown() override {
    dvkStyleFree(style);
    dvkOutputMapFree(map);
    PageMacroTest::TearDown();
  }
  std::u16string styled(DVKLine* para) {
    int64_t length = -1;
    ichar* text = dvkParaStyledText(para, style, &length);
    if (!text) return u"error " + std::u16string(1, static_cast<char16_t>(u'0' + dvkErrorGetCode() % 10));
    std::u16string out(text);
    EXPECT_EQ(length, static_cast<int64_t>(out.size()));
    free(text);
    return out;
  }
};

TEST_F(ParaStyled, OneWordAndTwoLines) {
  auto one = pp->words({{u"Overview", 72, 150}}, 700);
  auto first = pp->words({{u"Long ", 72, 110}, {u"heading", 112, 170}}, 650);
  auto second = pp->words({{u"over two", 72, 140}}, 635);
  DVKLine* single = pp->line(one);
  DVKLine* a = pp->line(first);
  DVKLine* b = pp->line(second);
  pp->para({single});
  pp->para({a, b});
  EXPECT_EQ(styled(single), u"<h1>Overview</h1>");  // 'O' is not mapped, only 'o'
  EXPECT_EQ(styled(a), u"<h1>L0ng heading\n0ver tw0</h1>");
  EXPECT_EQ(runway->nozzleTop, -1);  // the sink is gone
  EXPECT_EQ(dvkParaStyledText(nullptr, style, nullptr), nullptr);
}

// A synthetic bookmark's title is its heading as the galley writer writes it, through a style of
// no markup: ligatures as their letters, lines apart by a space, none of the run's style's markup
// or mapping, and the run's style and page left as they were.
TEST_F(ParaStyled, BookmarkTitlesAreTheHeadingAsWrittenWithoutTheStylesMarkup) {
  auto first = pp->words({{u"E\uFB03cient ", 72, 130}, {u"methods", 132, 190}}, 650);
  auto second = pp->words({{u"for loops", 72, 140}}, 635);
  DVKLine* a = pp->line(first);
  DVKLine* b = pp->line(second);
  pp->para({a, b});
  runwaySetStyle(runway, style);
  pp->doc->currentPage = -1;
  ichar* title = dvkParaBookmarkTitle(a);
  ASSERT_NE(title, nullptr) << dvkErrorGetMessage();
  EXPECT_EQ(std::u16string(title), u"Efficient methods\nfor loops\n");
  free(title);
  EXPECT_EQ(runwayGetStyle(runway), style);
  EXPECT_EQ(pp->doc->currentPage, -1);
  EXPECT_EQ(runway->nozzleTop, -1);

  // The entry takes it as its title (line ends made spaces).
  dvkSynthSetTitleWriter(dvkParaBookmarkTitle);
  pp->doc->pageTargets = static_cast<DVKPageTarget**>(calloc(1, sizeof(DVKPageTarget*)));
  ASSERT_EQ(dvkSynthBookmarkAdd(pp->page, a, 1), 0) << dvkErrorGetMessage();
  ASSERT_NE(pp->doc->synthBookmarks, nullptr);
  EXPECT_EQ(std::u16string(pp->doc->synthBookmarks->title), u"Efficient methods for loops");
  dvkSynthBookmarkListFree(pp->doc);
  dvkDocFreePageTargets(pp->doc);
  runwaySetStyle(runway, nullptr);
}

}  // namespace
