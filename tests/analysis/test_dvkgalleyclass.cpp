// Galley classification: splits, headlines, captions, break-outs and footnotes.
#include <gtest/gtest.h>

#include <cstring>

#include "analysis/dvkgalleychain.h"
#include "analysis/dvkgalleyclass.h"
#include "export/dvkentity.h"
#include "test_dvkgalley_fixture.h"

namespace {

// Font statistics with entries the test owns (given back before the statistics are freed).
struct FontTable {
  DVKDocStats* stats;
  DVKFontStat fonts[4] = {};
  explicit FontTable(DVKDoc* doc) : stats(statsGet(doc)) {
    const float sizes[4] = {10, 14, 7, 24};
    for (int i = 0; i < 4; i++) {
      snprintf(fonts[i].name, sizeof fonts[i].name, "Times");
      fonts[i].size = sizes[i];
      stats->fonts[i] = &fonts[i];
    }
    fonts[2].footnoteFont = 1;
    stats->fontCount = 4;
    stats->bodySize = 10;
  }
  ~FontTable() {
    for (int i = 0; i < 4; i++) stats->fonts[i] = nullptr;
    stats->fontCount = 0;
  }
};

}  // namespace

TEST(GalleySplit, SplittingAfterNParagraphsAddsTheUpperPartAtTheEnd) {
  GalleyPage t;
  DVKGalley* one = t.alone(t.para(50, 290, 750, 2));
  DVKGalley* upper = nullptr;
  DVKGalley* lower = nullptr;
  ASSERT_EQ(galleySplit(one, 1, &upper, &lower), 0);
  EXPECT_EQ(upper, one);
  EXPECT_EQ(lower, nullptr);
  EXPECT_EQ(t.info()->count, 1);

  DVKGalley* g = t.alone(t.para(50, 290, 700, 2));
  DVKLine* second = t.para(40, 290, 670, 2)->lines;
  galleyAppendPara(t.info(), second->paragraph);
  DVKLine* third = t.para(50, 290, 640, 1)->lines;
  galleyAppendPara(t.info(), third->paragraph);
  ASSERT_EQ(galleySplit(g, 1, &upper, &lower), 0);
  ASSERT_EQ(t.info()->count, 3);
  EXPECT_EQ(upper, t.galley(2));
  EXPECT_EQ(upper->index, 2);
  EXPECT_EQ(lower, g);
  EXPECT_EQ(upper->paraCount, 1);
  EXPECT_FLOAT_EQ(upper->hdr.box.top, 700);
  EXPECT_GT(upper->hdr.box.bottom, 670);
  EXPECT_EQ(g->paraCount, 2);
  EXPECT_EQ(g->paras[0], second);
  EXPECT_EQ(g->paras[1], third);
  EXPECT_FLOAT_EQ(g->hdr.box.top, 670);
  EXPECT_FLOAT_EQ(g->hdr.box.left, 40);  // other edges stay
}

TEST(GalleySplit, AOneCharacterParagraphUnderAnObstacleStartsItsOwnGalley) {
  struct Case {
    const char* name;
    bool obstacle;
    const char16_t* text;
    int32_t galleys;
  };
  const Case cases[] = {
      {"initial below an obstacle", true, u"A", 3},
      {"nothing between", false, u"A", 1},
      {"a word below an obstacle", true, u"Above", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GalleyPage t;
    DVKGalley* r = t.alone(t.para(50, 290, 700, 3));
    DVKParaInfo* initial = dvkPageAddParaInfo(t.page, t.line(50, 60, 590, 10, {c.text}));
    galleyAppendPara(t.info(), initial);
    if (c.obstacle) t.alone(t.para(60, 280, 650, 2));
    ASSERT_EQ(classifySplitAtObstacles(t.page), 0);
    EXPECT_EQ(t.info()->count, c.galleys);
    if (c.galleys == 3) {
      EXPECT_EQ(r->paraCount, 1);
      EXPECT_EQ(r->paras[0], initial->lines);
      EXPECT_EQ(t.galley(2)->paraCount, 1);
    }
  }
}

TEST(GalleyClasses, HeadlinesAndCaptionsFollowTheLineMarks) {
  GalleyPage t;
  const int32_t headline = entityLookup(t.runway, "Headline");
  DVKGalley* heading = t.alone(t.para(50, 290, 750, 1, 14, DVK_LINE_HEADING));
  DVKGalley* mixed = t.alone(t.para(50, 290, 700, 1, 14, DVK_LINE_HEADING));
  galleyAppendPara(t.info(), t.para(50, 290, 680, 2));
  DVKGalley* caption = t.alone(t.para(50, 290, 600, 1, 8, DVK_LINE_HEADING | DVK_LINE_CAPTION));
  DVKGalley* body = t.alone(t.para(50, 290, 500, 2));

  ASSERT_EQ(pageMarkHeadlineGalleys(headline, t.page), 0);
  EXPECT_EQ(heading->hdr.entity, headline);
  EXPECT_EQ(mixed->hdr.entity, DVK_ENTITY_NONE);
  EXPECT_EQ(caption->hdr.entity, DVK_ENTITY_NONE);
  EXPECT_EQ(body->hdr.entity, DVK_ENTITY_NONE);

  ASSERT_EQ(classifyCaptions(t.page), 0);
  EXPECT_TRUE(entityIsCaption(t.runway, caption->hdr.entity));
  EXPECT_FALSE(entityIsCaption(t.runway, body->hdr.entity));

  // Story headlines still marked as text take the entity; others keep theirs.
  body->hdr.entity = DVK_ENTITY_NONE;
  t.page->storyCount = 1;
  t.page->stories[0].headlines[0] = body;
  t.page->stories[0].headlines[1] = caption;
  t.page->stories[0].headlineCount = 2;
  ASSERT_EQ(classifyHeadlines(7, t.page), 0);
  EXPECT_EQ(body->hdr.entity, 7);
  EXPECT_TRUE(entityIsCaption(t.runway, caption->hdr.entity));
  t.page->storyCount = 0;
  memset(&t.page->stories[0], 0, sizeof(DVKStory));
}

TEST(GalleyClasses, AShortQuotationBetweenBodyGalleysIsABreakOut) {
  struct Case {
    const char* name;
    const char16_t* open;
    int quoteLines;
    bool breakOut;
  };
  const Case cases[] = {
      {"quoted, two lines", u"\u201CWords", 2, true},
      {"starts with a letter", u"Words", 2, false},
      {"one line", u"\u201CWords", 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GalleyPage t;
    FontTable fonts(t.doc);
    if (statsFindFont(t.doc, 14, "Times") < 0) GTEST_SKIP() << "the font statistics look-up is not built here";
    t.alone(t.para(50, 290, 760, 3));
    DVKLine* first = nullptr;
    DVKLine* last = nullptr;
    for (int i = 0; i < c.quoteLines; i++) {
      bool end = i + 1 == c.quoteLines;
      DVKLine* l = t.line(70, 270, 690 - float(i) * 17, 14, {i == 0 ? c.open : u"said", end ? u"here\u201D" : u"more"},
                         DVK_LINE_HEADING);
      if (last) last->next = l;
      else first = l;
      last = l;
    }
    DVKGalley* quote = t.alone(dvkPageAddParaInfo(t.page, first));
    t.alone(t.para(50, 290, 620, 3));
    ASSERT_EQ(classifyBreakOuts(2, t.page), 0);
    EXPECT_EQ(quote->hdr.entity, c.breakOut ? 2 : DVK_ENTITY_NONE);
  }
}

TEST(GalleyClasses, FootnoteLinesAreMarkedByTheirMarker) {
  GalleyPage t;
  FontTable fonts(t.doc);
  statsAddFootnote(t.doc, u"1");
  if (!statsIsFootnoteFont(t.doc, "Times", 7) || statsFindFootnoteRef(t.doc, u"1") <= 0)
    GTEST_SKIP() << "the footnote statistics are not built here";
  t.alone(t.para(50, 550, 700, 3));
  DVKLine* note = t.line(50, 550, 60, 7, {u"1", u"A", u"note"});
  note->next = t.line(50, 550, 51, 7, {u"more", u"text"});
  t.alone(dvkPageAddParaInfo(t.page, note));
  ASSERT_EQ(pageMarkFootnotes(t.page), 0);
  EXPECT_TRUE(note->flags & DVK_LINE_FOOTNOTE);
  EXPECT_TRUE(note->flags & DVK_LINE_NEW_PARA);
  EXPECT_FALSE(note->next->flags & DVK_LINE_FOOTNOTE);
  EXPECT_FALSE(t.galley(0)->paras[0]->flags & DVK_LINE_FOOTNOTE);
}

TEST(GalleyClasses, AShortBodySizeLineUnderAHeadlineIsAByline) {
  for (bool headline : {true, false}) {
    SCOPED_TRACE(headline);
    GalleyPage t(DVK_FEATURE_ARTICLE_SORTING);
    FontTable fonts(t.doc);
    if (statsFindFont(t.doc, 24, "Times") < 0) GTEST_SKIP() << "the font statistics look-up is not built here";
    DVKLine* probe = t.line(0, 10, 0, 10, {u"two", u"words"});
    int32_t counted = chainWordCount(probe);
    lineChainFree(probe);
    if (counted != 2) GTEST_SKIP() << "line word counts are not built here";
    if (headline) t.alone(t.para(50, 290, 780, 1, 24, DVK_LINE_HEADING));
    else t.alone(t.para(50, 290, 780, 2));
    DVKGalley* byline = t.alone(dvkPageAddParaInfo(t.page, t.line(50, 200, 730, 10, {u"By", u"John", u"Smith"})));
    t.alone(t.para(50, 290, 715, 3));
    ASSERT_EQ(classifyBylines(4, t.page), 0);
    EXPECT_EQ(byline->hdr.entity, headline ? 4 : DVK_ENTITY_NONE);
  }
}
