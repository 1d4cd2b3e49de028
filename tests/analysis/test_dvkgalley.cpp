// Galleys: which paragraphs continue the last galley, and the measures later steps share.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "analysis/dvkillus.h"
#include "analysis/dvktablemodel.h"
#include "runtime/diag.h"
#include "test_dvkgalley_fixture.h"

namespace {

// One way of offering a second paragraph to a page that already holds a galley. Because next runs
// after that galley is made, a feature or limit it sets affects the join decision alone, not how
// the galley came about.
struct JoinCase {
  const char* name;
  int expected;
  // Changes the page or the next paragraph before the test; returns the paragraph to offer.
  std::function<DVKParaInfo*(GalleyPage&)> next;
};

// A three-line paragraph just under the galley's paragraph (700 to 666), in the same column.
DVKParaInfo* below(GalleyPage& t, uint32_t flags = 0, float size = 10) { return t.para(50, 290, 660, 3, size, flags); }

}  // namespace

TEST(GalleyJoin, EachRuleDecidesWhetherAParagraphContinuesTheLastGalley) {
  // Static, so that the lambdas can use it without capturing it.
  static DVKRule rule;
  // The first case is the one that joins, and most others change one thing about it. The galley's
  // baselines are 690, 678 and 666, so a paragraph with its top at 660 leaves a gap of 6. A top of
  // 580 leaves 86, more than seven lines at a pitch of 12 (84), and size 36 is 3.6 times the
  // galley's 10.
  const JoinCase cases[] = {
      {"close below in the same column", 1, [](GalleyPage& t) { return below(t); }},
      {"a drop capital starts a galley", 0, [](GalleyPage& t) { return below(t, DVK_LINE_DROP_CAP); }},
      {"more than 3.5 times larger", 0, [](GalleyPage& t) { return below(t, 0, 36); }},
      {"every paragraph a galley with Tab Table", 0,
       [](GalleyPage& t) {
         t.doc->features |= DVK_FEATURE_TAB_TABLE;
         return below(t);
       }},
      {"Layout keeps paragraphs apart", 0,
       [](GalleyPage& t) {
         t.doc->features |= DVK_FEATURE_LAYOUT;
         return below(t);
       }},
      {"second half of a split paragraph", 0, [](GalleyPage& t) { return below(t, DVK_LINE_GAPPY_SPLIT); }},
      {"another zone", 0,
       [](GalleyPage& t) {
         DVKParaInfo* p = below(t);
         p->hdr.zone = 3;
         return p;
       }},
      {"further below than seven lines", 0, [](GalleyPage& t) { return t.para(50, 290, 580, 3); }},
      {"beside the galley", 0, [](GalleyPage& t) { return t.para(310, 550, 660, 3); }},
      {"level with the galley", 0, [](GalleyPage& t) { return t.para(50, 290, 700, 3); }},
      {"in a table cell the galley is not in", 0,
       [](GalleyPage& t) {
         // Static because the page still points at the cell when the lambda has returned and the
         // decision is made.
         static DVKCell cell;
         t.page->paraCell = &cell;
         return below(t);
       }},
      {"a line without characters", 0,
       [](GalleyPage& t) {
         // The empty word still adds a word and a word break to the line, so neither count is
         // zero; what is missing is a character of text.
         DVKLine* l = t.line(50, 290, 650, 10, {u""});
         return dvkPageAddParaInfo(t.page, l);
       }},
      {"a rule between them", 0,
       [](GalleyPage& t) {
         // Height 663 lies in the gap between 666 and 660, and the rule reaches past both
         // paragraphs on either side. It is assigned afresh because the variable outlives the
         // case.
         rule = DVKRule{{40, 663}, {300, 663}, 0, nullptr};
         t.page->rules = &rule;
         return below(t);
       }},
      {"tolerance 100: the score alone never suffices", 0,
       [](GalleyPage& t) {
         runwaySetLimit(t.runway, RUNWAY_LIMIT_GALLEY_TOLERANCE, 100);
         return below(t);
       }},
      {"tolerance 0: a positive score suffices", 1,
       [](GalleyPage& t) {
         runwaySetLimit(t.runway, RUNWAY_LIMIT_GALLEY_TOLERANCE, 0);
         // The top at 600 leaves a gap of 66, over five line pitches but still within seven, so
         // the paragraph is a weak match that passes only because no more than a positive score is
         // asked.
         return t.para(50, 290, 600, 3);
       }},
  };
  for (const JoinCase& c : cases) {
    SCOPED_TRACE(c.name);
    GalleyPage t;
    // On a page without galleys this starts the first one, which the offered paragraph is then
    // measured against.
    ASSERT_EQ(t.feed(t.para(50, 290, 700, 3)), 0);
    DVKParaInfo* next = c.next(t);
    EXPECT_EQ(isPartOfGalley(t.info(), next), c.expected);
    // Takes the static cell off the page before the page is torn down at the end of the pass.
    t.page->paraCell = nullptr;
  }
}

TEST(GalleyJoin, TheHundredAndFiftiethParagraphStartsAGalleyBelowInTheSameZone) {
  GalleyPage t;
  // Paragraphs follow at a pitch of 12 and soon run below the page's bottom edge at 0 (the 67th
  // has its top at -2), so position on the page must not stop a galley from growing.
  for (int i = 0; i < 150; i++) {
    DVKParaInfo* p = t.para(50, 290, 790 - float(i) * 12, 1);
    p->hdr.zone = 2;
    ASSERT_EQ(t.feed(p), 0);
  }
  ASSERT_EQ(t.info()->count, 2);
  // A full galley takes no more even if the next paragraph fits in every other way; the 150th
  // opens a new galley that keeps the zone.
  EXPECT_EQ(t.galley(0)->paraCount, DVK_GALLEY_MAX_PARAS);
  EXPECT_EQ(t.galley(1)->paraCount, 1);
  EXPECT_EQ(t.galley(1)->hdr.zone, 2);
  EXPECT_EQ(t.galley(1)->index, 1);
  // The last paragraph's top is 790 - 149 * 12 = -998 and the one before ends at -996, so the new
  // galley starts 2 below the old one. The 0.01 allows for float rounding.
  EXPECT_LT(t.galley(1)->hdr.box.top, t.galley(0)->hdr.box.bottom + 0.01f);
}

TEST(GalleyJoin, AGalleyGrowsOverItsParagraphsAndSitsInTheCellOfItsParagraph) {
  GalleyPage t;
  ASSERT_EQ(t.feed(t.para(50, 290, 700, 3)), 0);
  ASSERT_EQ(t.feed(t.para(40, 280, 660, 2)), 0);
  ASSERT_EQ(t.info()->count, 1);
  // The box is the union of both paragraphs: left from the second, top and right from the first,
  // and a bottom near 638, the second paragraph's last baseline.
  const ZPRect& box = t.galley(0)->hdr.box;
  EXPECT_FLOAT_EQ(box.top, 700);
  EXPECT_FLOAT_EQ(box.left, 40);
  EXPECT_FLOAT_EQ(box.right, 290);
  EXPECT_LT(box.bottom, 650);
  EXPECT_EQ(t.galley(0)->hdr.kind, DITEM_GALLEY);

  DVKCell cell{};
  // The galley takes its cell from the page while it is made, so paraCell has to be set before
  // feeding and is cleared straight after.
  t.page->paraCell = &cell;
  ASSERT_EQ(t.feed(t.para(50, 290, 600, 1)), 0);
  t.page->paraCell = nullptr;
  ASSERT_EQ(t.info()->count, 2);
  EXPECT_EQ(t.galley(1)->cell, &cell);
  EXPECT_TRUE(t.galley(1)->hdr.flags & DITEM_FLAG_IN_CELL);
  EXPECT_EQ(cell.items, &t.galley(1)->hdr);
}

TEST(GalleyMeasures, LinesParagraphsAndAverageSizes) {
  GalleyPage t(DVK_FEATURE_DROP_CAPS);
  DVKGalley* g = t.alone(t.para(50, 290, 700, 3));
  // Appending goes to the newest galley and skips the join test, which lets a test build any
  // galley it needs.
  galleyAppendPara(t.info(), t.para(50, 290, 660, 2));
  EXPECT_EQ(galleyLineCount(g), 5);
  EXPECT_EQ(paraLastLine(g->paras[0]), g->paras[0]->next->next);

  // Weighted by characters; a drop capital does not count with the feature on.
  DVKLine* line = t.line(50, 290, 500, 10, {u"A", u"bcd"});
  // Only the sizes are changed: one character at 40 and three at 10 give 70 / 4 = 17.5. Marked as
  // a drop capital, the first word drops out and 30 / 3 = 10 remains.
  line->words[0]->size = 40;
  line->words[1]->size = 10;
  EXPECT_FLOAT_EQ(lineAverageFontSize(line), (40 + 3 * 10) / 4.0f);
  line->flags |= DVK_LINE_DROP_CAP;
  EXPECT_FLOAT_EQ(lineAverageFontSize(line), 10);
  DVKLine* empty = t.line(50, 290, 480, 10, {u""});
  // Without characters there is nothing to average and the result is NaN, which fails ordinary
  // comparisons, so callers must test for it.
  EXPECT_TRUE(std::isnan(lineAverageFontSize(empty)));
  // These lines were not handed to the page as a paragraph, so the test frees them itself.
  lineChainFree(empty);
  lineChainFree(line);

  DVKLine* blank = t.line(50, 290, 460, 10, {u" ", u"  "});
  EXPECT_TRUE(paraIsBlank(blank));
  EXPECT_FALSE(paraIsBlank(g->paras[0]));
  lineChainFree(blank);
}

TEST(GalleyMeasures, AlignmentClassFollowsWhichEdgesMove) {
  struct Case {
    const char* name;
    std::vector<std::pair<float, float>> lines;  // left, right
    int32_t expected;
  };
  // The class depends on which edge stays put: with the left fixed at 50 and the right moving
  // between 180 and 290 it is 1024, the mirror case is 4. Two lines with equal edges give 1, not
  // the 2 of five such lines.
  const Case cases[] = {
      {"ragged right", {{50, 290}, {50, 200}, {50, 270}, {50, 180}, {50, 260}}, 1024},
      {"ragged left", {{50, 290}, {150, 290}, {70, 290}, {160, 290}, {60, 290}}, 4},
      {"justified", {{50, 290}, {50, 290}, {50, 290}, {50, 290}, {50, 290}}, 2},
      {"two lines", {{50, 290}, {50, 290}}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GalleyPage t;
    DVKLine* first = nullptr;
    DVKLine* last = nullptr;
    float baseline = 700;
    for (auto [left, right] : c.lines) {
      DVKLine* l = t.line(left, right, baseline, 10, {u"word"});
      baseline -= 12;
      // The lines must be chained before the first is handed over, since the paragraph is known by
      // its first line.
      if (last) last->next = l;
      else first = l;
      last = l;
    }
    DVKGalley* g = t.alone(dvkPageAddParaInfo(t.page, first));
    EXPECT_EQ(galleyAlignmentClass(g), c.expected);
  }
}

TEST(GalleyMeasures, BodyTextIsAnyLineWithoutTheHeadingMark) {
  GalleyPage t;
  DVKGalley* heading = t.alone(t.para(50, 290, 700, 2, 14, DVK_LINE_HEADING));
  // para puts its flags on the first line alone; without this the second line would make the
  // galley body text.
  heading->paras[0]->next->flags |= DVK_LINE_HEADING;
  DVKGalley* body = t.alone(t.para(50, 290, 600, 3));
  // Has no heading mark either, so the absorbed flag is what keeps it from being body text.
  DVKGalley* absorbed = t.alone(t.para(50, 290, 500, 1, 10, DVK_LINE_ABSORBED));
  EXPECT_FALSE(galleyIsBodyText(heading));  // few words, every line a heading
  EXPECT_TRUE(galleyIsBodyText(body));
  EXPECT_FALSE(galleyIsBodyText(absorbed));
}

TEST(GalleyMeasures, ObstaclesBetweenGalleysAndRulesBetweenBoxes) {
  GalleyPage t;
  DVKGalley* upper = t.alone(t.para(50, 290, 700, 3));
  DVKGalley* lower = t.alone(t.para(50, 290, 600, 3));
  EXPECT_EQ(galleyObstacleBetween(t.page, upper, lower), 0);

  // The cast relies on the item header standing at the start of DVKImage. The picture is put in
  // the page's image list by hand below.
  auto* picture = reinterpret_cast<DVKImage*>(ditemCreate(DITEM_PICTURE, t.page));
  picture->hdr.box = ZPRect{650, 60, 610, 280};
  t.page->images = picture;
  int32_t n = 0;
  // Reaches 4 into the upper galley, which ends at 666, and 5 into the lower, which starts at 600.
  ZPRect gap{670, 40, 595, 300};
  DVKItemHeader** list = galleyObstacleList(t.page, &gap, &n);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(n, 3);  // both galleys reach into it, then the picture
  EXPECT_EQ(list[2], &picture->hdr);
  // The caller owns the array but not the items it points to.
  free(list);
  EXPECT_EQ(galleyObstacleBetween(t.page, upper, lower), 1);
  // A picture in a table cell is no obstacle.
  picture->hdr.flags |= DITEM_FLAG_IN_CELL;
  EXPECT_EQ(galleyObstacleBetween(t.page, upper, lower), 0);

  DVKRule rule{{40, 640}, {300, 640}, 0, nullptr};
  t.page->rules = &rule;
  EXPECT_EQ(galleySeparated(t.page, &upper->hdr.box, &lower->hdr.box), 1);
  // Both galleys have their centre at 170, so a rule starting at 200 passes to the right of it.
  rule.a.x = 200;  // no longer under both centres
  EXPECT_EQ(galleySeparated(t.page, &upper->hdr.box, &lower->hdr.box), 0);
  // The rule is a local that goes before the page does, so the page must let go of it.
  t.page->rules = nullptr;
}

TEST(GalleyMeasures, AbsorbedParagraphsLeaveGalleysOfMoreThanOne) {
  GalleyPage t;
  DVKGalley* g = t.alone(t.para(50, 290, 700, 2));
  galleyAppendPara(t.info(), t.para(50, 290, 670, 1, 10, DVK_LINE_ABSORBED));
  // A galley stores the first line of each paragraph, so this pointer shows later which paragraph
  // moved into the second slot.
  DVKLine* third = t.para(50, 290, 650, 2)->lines;
  galleyAppendPara(t.info(), third->paragraph);
  DVKGalley* single = t.alone(t.para(50, 290, 500, 1, 10, DVK_LINE_ABSORBED));
  int32_t items = t.page->paraInfoCount;

  ASSERT_EQ(galleyDropAbsorbedParas(t.page), 0);
  EXPECT_EQ(g->paraCount, 2);
  EXPECT_EQ(g->paras[1], third);
  // The only paragraph stays even though it is absorbed; taking it would leave a galley with none.
  EXPECT_EQ(single->paraCount, 1);
  EXPECT_EQ(t.page->paraInfoCount, items - 1);
  int32_t listed = 0;
  // Walks the list itself, so that a counter lowered without unlinking the item would show.
  for (DVKParaInfo* p = t.page->paraInfos; p; p = p->nextPara) listed++;
  EXPECT_EQ(listed, items - 1);
}

TEST(GalleyMeasures, MarksClearAndTheMarkedContentIdIsRemembered) {
  GalleyPage t;
  DVKGalley* g = t.alone(t.para(50, 290, 700, 2));
  g->hdr.written = 7;
  galleyClearMarks(t.page);
  EXPECT_EQ(g->hdr.written, 0);
  EXPECT_EQ(g->mcid, 0);  // no marked content without a visual
}

TEST(GalleyChainParagraphs, AChildRightBelowItsParentRunsOnUnlessSomethingLiesBetween) {
  for (uint32_t features : {0u, uint32_t(DVK_FEATURE_SPAN_GALLEYS)}) {
    SCOPED_TRACE(features);
    GalleyPage t(features);
    DVKGalley* p = t.alone(t.para(50, 290, 700, 3));
    DVKGalley* q = t.alone(t.para(50, 290, 640, 3));
    // A link has two ends, next and prev, and setting it by hand means setting both.
    p->next = q;
    q->prev = p;
    ASSERT_EQ(galleyChainSetParaBreaks(t.page), 0);
    EXPECT_EQ((p->paras[0]->flags & DVK_LINE_STEP) != 0, features != 0);
  }
  GalleyPage t(DVK_FEATURE_SPAN_GALLEYS);
  DVKGalley* p = t.alone(t.para(50, 290, 700, 3));
  DVKGalley* q = t.alone(t.para(50, 290, 560, 3));
  p->next = q;
  q->prev = p;
  auto* picture = reinterpret_cast<DVKImage*>(ditemCreate(DITEM_PICTURE, t.page));
  // Fills the space from 650 to 570 between the parent's end at 666 and the child's top at 560,
  // and must keep the step mark off.
  picture->hdr.box = ZPRect{650, 60, 570, 280};
  t.page->images = picture;
  ASSERT_EQ(galleyChainSetParaBreaks(t.page), 0);
  EXPECT_FALSE(p->paras[0]->flags & DVK_LINE_STEP);
}
