// Dot leaders of a table of contents read from a page, laid out again in their box: the leaders
// become tabs with dot-leader stops, and the layout spells the dots so that entries keep their
// columns (every character of the test font is 5 points wide at size 10).
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "text/zptlchars.h"
#include "pdf/zpfdict.h"
#include "runtime/diag.h"
#include "text/test_zptljustify_fixture.h"
#include "text/zptljustify.h"
#include "text/zptltab.h"

namespace {

class TabLeaderLayoutTest : public JustifyTest {
 protected:
  struct Entry {
    std::string title, number;
    float dotsEnd;   // where the page shows the last dot end
    float numberAt;  // where the page shows the page number start
  };
  ZPTextGalley* g = nullptr;
  ZPDict* dict = nullptr;

  // One paragraph per entry in a 300-point box, characters where the page shows them.
  std::vector<ZPTLine*> toc(const std::vector<Entry>& entries) {
    g = box(300, 300);
    dict = paraDict();
    std::vector<ZPTLine*> firsts;
    ZPTLine* last = nullptr;
    float y = 290;
    for (const Entry& e : entries) {
      size_t dots = size_t((e.dotsEnd - 5 * e.title.size()) / 5);
      std::vector<ZPTLine*> lines = para(e.title + std::string(dots, '.') + e.number, g, dict,
                                         &e == &entries.back() ? 5 : 0, last);
      ZPTLine* l = lines[0];
      l->baseline = y;
      ZPPoint pen{0, y};
      zpTLPlaceChars(l, 0, int32_t(e.title.size() + dots), &pen);
      pen.x = e.numberAt;
      zpTLPlaceCharsFrom(l, int32_t(e.title.size() + dots), &pen);
      firsts.push_back(l);
      last = lines.back();
      y -= 12;
    }
    if (!firsts.empty()) g->firstLine = firsts[0];
    return firsts;
  }

  // Lays out each entry's paragraph again, as a reflow does.
  void relayout(const std::vector<ZPTLine*>& firsts) {
    for (ZPTLine* f : firsts) {
      ZPTLine* at = f;
      ASSERT_EQ(zpTLLayoutParaLeft(&at, nullptr, nullptr), 0) << dvkErrorGetMessage();
    }
  }

  struct Shown {
    float dotsEnd = -1, numberStart = -1, numberEnd = -1;
    int32_t dots = 0;
  };
  static Shown shown(ZPTLine* l) {
    Shown s;
    bool afterTab = false;
    for (int32_t i = 0; i < l->count; i++) {
      ZPText* t = zpVisualAsText(l->chars[i]);
      if (zpTextIsTabChar(&t->header)) {
        s.dotsEnd = t->header.bbox.right;
        s.dots = zpTextGetCodeCount(&t->header) - 1;
        afterTab = true;
      } else if (afterTab && zpTLGetUnichar(l, i) > 32) {
        if (s.numberStart < 0) s.numberStart = t->matrix.e;
        s.numberEnd = t->header.bbox.right;
      }
    }
    return s;
  }
};

// Dots that end in one column before ragged numbers: a left stop; laid out again, every entry's
// dots end together just before the stop and every number starts at it.
TEST_F(TabLeaderLayoutTest, LeftStopKeepsTheDotsColumn) {
  std::vector<ZPTLine*> firsts =
      toc({{"Intro", "3", 200, 200}, {"Methods", "12", 200, 200}, {"Results and more", "101", 200, 200}});
  ASSERT_EQ(zpTLCreateDotLeaderTabs(firsts[0]), 3);
  ZPDict* stop = zpStyleGetNextTab(zpTLGetParaAttribs(firsts[1], nullptr), 0);
  ASSERT_NE(stop, nullptr);
  EXPECT_EQ(zpTabGetType(stop), ZPTAB_LEFT);
  EXPECT_NEAR(zpTabGetPos(stop), 200, 0.01);
  ASSERT_NO_FATAL_FAILURE(relayout(firsts));
  Shown first = shown(firsts[0]);
  for (ZPTLine* l : firsts) {
    SCOPED_TRACE(testing::PrintToString(text(l)));
    Shown s = shown(l);
    EXPECT_GT(s.dots, 20);
    EXPECT_NEAR(s.dotsEnd, first.dotsEnd, 1);
    EXPECT_LE(s.dotsEnd, 200 + 0.01);
    EXPECT_GT(s.dotsEnd, 200 - 5);
    EXPECT_NEAR(s.numberStart, 200, 0.01);
  }
  // Laid out once more (the leaders collapse and are spelled again), nothing moves.
  Shown before = shown(firsts[2]);
  ASSERT_NO_FATAL_FAILURE(relayout(firsts));
  EXPECT_FLOAT_EQ(shown(firsts[2]).dotsEnd, before.dotsEnd);
  EXPECT_EQ(shown(firsts[2]).dots, before.dots);
  EXPECT_EQ(zpTLCollapseLeaders(firsts[2]), 1);
  EXPECT_EQ(text(firsts[2]), u"Results and more\t101\n");
}

// Numbers aligned right with dots up to each: a right stop; laid out again the numbers stay
// right-aligned at the stop and the dots run up to each number without touching it.
TEST_F(TabLeaderLayoutTest, RightStopKeepsTheNumbersAligned) {
  std::vector<ZPTLine*> firsts =
      toc({{"Intro", "3", 240, 245}, {"Methods", "12", 235, 240}, {"Results", "101", 230, 235}});
  ASSERT_EQ(zpTLCreateDotLeaderTabs(firsts[0]), 3);
  ZPDict* stop = zpStyleGetNextTab(zpTLGetParaAttribs(firsts[1], nullptr), 0);
  ASSERT_NE(stop, nullptr);
  EXPECT_EQ(zpTabGetType(stop), ZPTAB_RIGHT);
  EXPECT_NEAR(zpTabGetPos(stop), 250, 0.01);
  ASSERT_NO_FATAL_FAILURE(relayout(firsts));
  for (size_t k = 0; k < firsts.size(); k++) {
    SCOPED_TRACE(testing::PrintToString(text(firsts[k])));
    Shown s = shown(firsts[k]);
    EXPECT_NEAR(s.numberEnd, 250, 0.01);
    EXPECT_LE(s.dotsEnd, s.numberStart + 0.01);
    EXPECT_GT(s.dotsEnd, s.numberStart - 5);
  }
}

}  // namespace
