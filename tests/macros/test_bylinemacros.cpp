#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "analysis/dvkdisplay.h"
#include "analysis/dvkentity.h"
#include "macros/dvkbylinemacros.h"
#include "macros_testutil.h"
#include "runtime/lookup.h"

namespace {

class BylineMacrosTest : public PageMacroTest {
 protected:
  // A galley of one line of the given text (words separated by the word-break marker) as an item
  // of the entity in the run's display list.
  DVKGalley* item(const char* entity, const std::u16string& text) {
    auto w = pp->words({{u"x", 72, 100}}, 700);
    DVKLine* line = pp->line(w);
    size_t n = 0;
    for (char16_t c : text) line->text[n++] = c == u'|' ? DVK_WORD_BREAK : c;
    line->text[n] = 0;
    DVKGalley* galley = pp->galley({pp->para({line})});
    galley->hdr.entity = runwayFindEntity(runway, entity);
    DVKDItem* chain = &galley->hdr;
    EXPECT_EQ(runwayAddDisplayItems(runway, &chain, 1), 0);
    return galley;
  }
  void bylineList(const char* text) {
    const int32_t n = runway->wordMapCount++;
    runway->wordMaps[n] = lookupCreate(text, ':');
    runway->wordMapNames[n] = strdup("Byline");
  }
};

TEST_F(BylineMacrosTest, BylineLooksInBylinesThenHeadlines) {
  item("Text", u"by|agency|");
  // No list: the message names the list the macro needs.
  EXPECT_EQ(expand("[BYLINE]"), "error 3");
  EXPECT_NE(std::string(dvkErrorGetMessage()).find("'Byline'"), std::string::npos) << dvkErrorGetMessage();
  bylineList("by agency:Agency\nstaff:Our staff");
  EXPECT_EQ(expand("<[BYLINE]>"), "<>");  // only text items
  item("Headline", u"Storm| |(staff| |report)|");
  EXPECT_EQ(expand("<[BYLINE]>"), "<Our staff>");
  item("Byline", u"BY| |AGENCY|");
  EXPECT_EQ(expand("<[BYLINE]>"), "<Agency>");
  EXPECT_EQ(expand("[BYLINE]", 5), "error 1");
  EXPECT_EQ(expand("[BYLINE x]"), "error 7");
  noDocument();
  EXPECT_EQ(expand("[BYLINE]"), "error 25");
}

TEST_F(BylineMacrosTest, StoryNumbersStayWithinThePage) {
  pp->page->storyCount = 4;
  pp->page->currentStory = 2;
  const struct {
    const char* text;
    const char* out;
  } cases[] = {
      {"[STORY_NUM]", "03"}, {"[STORY_NUM 5]", "04"},  {"[STORY_NUM -9]", "01"}, {"[STORY_NUM 1]", "04"},
      {"[STORY_NUM -1]", "02"}, {"[STORY_NUM x]", "03"}, {"[STORY_NUM 1 2]", "error 7"},
  };
  for (const auto& c : cases) EXPECT_EQ(expand(c.text), c.out) << c.text;
  EXPECT_EQ(expand("[STORY_NUM]", 8), "error 1");
  noPage();
  EXPECT_EQ(expand("[STORY_NUM]"), "error 25");
}

TEST_F(BylineMacrosTest, ValuesComeFromTheRunsTable) {
  EXPECT_EQ(expand("[VALUE x]"), "error 34");
  EXPECT_NE(std::string(dvkErrorGetMessage()).find("value table is empty"), std::string::npos) << dvkErrorGetMessage();
  ASSERT_EQ(valueMacroSet(runway, u"x", u"one"), 0);
  ASSERT_EQ(valueMacroSet(runway, u"story", u"No. [STORY_NUM]"), 0);
  ASSERT_EQ(valueMacroSet(runway, u"x", u"two"), 0);
  const struct {
    const char* text;
    const char* out;
  } cases[] = {
      {"[VALUE x]", "two"},
      {"[VALUE story]", "No. 01"},  // with a document the value is expanded
      {"[VALUE y]", "error 34"},
      {"[VALUE x y]", "error 7"},
      {"[VALUE]", "error 10"},
  };
  for (const auto& c : cases) EXPECT_EQ(expand(c.text), c.out) << c.text;
  EXPECT_EQ(expand("[VALUE x]", 3), "error 1");
  noDocument();
  EXPECT_EQ(expand("[VALUE story]"), "No. [STORY_NUM]");
  for (int i = 0; i < 98; i++) ASSERT_EQ(valueMacroSet(runway, std::u16string(u"n" + std::u16string(1, u'A' + i % 26) + std::u16string(1, u'a' + i / 26)).c_str(), u"v"), 0) << i;
  EXPECT_EQ(valueMacroSet(runway, u"one more", u"v"), DVK_ERR_LIMIT_CHECK);
}

}  // namespace
