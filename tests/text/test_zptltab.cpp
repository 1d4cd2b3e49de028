#include <gtest/gtest.h>

#include <cmath>

#include "document/doc_testutil.h"
#include "text/zptlchars.h"
#include "text/zptlselect.h"
#include "pdf/zpsettings.h"
#include "pdf/zpfarray.h"
#include "pdf/zpfdict.h"
#include "runtime/diag.h"
#include "test_zptline_fixture.h"
#include "text/zptltab.h"
#include "text/zpdoclayout.h"

namespace {

float posOf(ZPObj* tab) { return zpObjGetReal(zpDictGetNumber(tab->payload.dict, "Pos")); }
int32_t intOf(ZPDict* d, const char* key) {
  ZPObj* v = d ? zpDictProbe(d, key) : nullptr;
  return v ? int32_t(zpObjGetReal(v)) : -1;
}
const char* typeOf(ZPObj* tab) { return zpNameGetStr(zpDictGet(tab->payload.dict, "Type", ZPOBJ_NAME)->payload.name); }

TEST(TabStops, DefaultTabsAreFiftyLeftStopsAnInchApart) {
  ScopedGlobal global;
  ScopedZpd zpd;
  MemDoc m;
  ASSERT_EQ(zpDocBuildDefaultTabs(m.doc), 0);
  ZPArray* tabs = zpDictGet(zpDocText(m.doc)->defaultTabs, "Tabs", ZPOBJ_ARRAY)->payload.array;
  ASSERT_EQ(tabs->count, 50);
  for (int i = 0; i < 50; i++) {
    EXPECT_FLOAT_EQ(posOf(&tabs->items[i]), 72.0f * (i + 1));
    EXPECT_STREQ(typeOf(&tabs->items[i]), "Left");
  }
}

TEST(TabStops, AStopNearAnExistingOneRetypesIt) {
  ScopedGlobal global;
  ScopedZpd zpd;
  MemDoc m;
  ZPDict* style = zpDictCreate(m.doc);
  ZPDict* first = zpStyleAddTab(style, ZPTAB_LEFT, 100.0f);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(zpStyleAddTab(style, ZPTAB_DECIMAL, 100.005f), first);
  EXPECT_NE(zpStyleAddTab(style, ZPTAB_RIGHT, 100.02f), first);
  ZPArray* tabs = zpDictGet(style, "Tabs", ZPOBJ_ARRAY)->payload.array;
  ASSERT_EQ(tabs->count, 2);
  EXPECT_STREQ(typeOf(&tabs->items[0]), "Decimal");
  EXPECT_STREQ(typeOf(&tabs->items[1]), "Right");
  EXPECT_EQ(zpStyleAddTab(nullptr, ZPTAB_LEFT, 1), nullptr);
}

TEST(TabStops, NextStopLiesBeyondTheGivenPlace) {
  ScopedGlobal global;
  ScopedZpd zpd;
  MemDoc m;
  ZPDict* style = zpDictCreate(m.doc);
  ASSERT_NE(zpStyleAddTab(style, ZPTAB_CENTER, 120), nullptr);
  ASSERT_NE(zpStyleAddTab(style, ZPTAB_RIGHT, 50), nullptr);
  struct Case {
    float x;
    float pos;  // 0: none
  } cases[] = {{0, 50}, {49.9f, 50}, {49.96f, 120}, {119, 120}, {120, 0}, {4000, 0}};
  for (const Case& c : cases) {
    ZPDict* tab = zpStyleGetNextTab(style, c.x);
    EXPECT_FLOAT_EQ(tab ? zpTabGetPos(tab) : 0.0f, c.pos) << "after " << c.x;
  }
  EXPECT_EQ(zpTabGetType(zpStyleGetNextTab(style, 0)), ZPTAB_RIGHT);
  EXPECT_EQ(zpTabGetType(zpStyleGetNextTab(style, 60)), ZPTAB_CENTER);
  EXPECT_EQ(zpStyleGetTabInheritsFID(zpStyleGetNextTab(style, 0)), 1);
  EXPECT_EQ(zpStyleGetTabLeader(zpStyleGetNextTab(style, 0)), 0);

  // Without stops of its own a paragraph uses the document's default stops.
  ZPDict* plain = zpDictCreate(m.doc);
  ZPDict* tab = zpStyleGetNextTab(plain, 100);
  ASSERT_NE(tab, nullptr);
  EXPECT_FLOAT_EQ(zpTabGetPos(tab), 144);
  EXPECT_EQ(zpTabGetType(tab), ZPTAB_LEFT);
  EXPECT_EQ(zpStyleGetNextTab(plain, 3600), nullptr);
  EXPECT_EQ(zpStyleGetNextTab(nullptr, 0), nullptr);
}

class TabLineTest : public TextLineTest {
 protected:
  // A line ending with a paragraph mark that holds the paragraph dict.
  ZPTLine* paraLine(const std::string& text, ZPDict* para, ZPTLine* after = nullptr, ZPTextGalley* box = nullptr) {
    ZPTLine* l = line(text + "\n", after, box);
    zpVisualAsText(l->chars[l->count - 1])->paraStyle = para;
    return l;
  }
};

TEST_F(TabLineTest, ScalingABoxScalesEachParagraphsStopsOnce) {
  auto* box = static_cast<ZPTextGalley*>(calloc(1, sizeof(ZPTextGalley)));
  ZPDict* para = zpDictCreate(doc);
  ASSERT_NE(zpStyleAddTab(para, ZPTAB_LEFT, 40), nullptr);
  ZPDict* plain = zpDictCreate(doc);
  ZPTLine* a = line("ab", nullptr, box);
  ZPTLine* b = paraLine("cd", para, a, box);
  paraLine("ef", plain, b, box);
  box->firstLine = a;
  EXPECT_EQ(zpGalleyScaleTabs(box, 1.5f), 0);
  EXPECT_FLOAT_EQ(zpTabGetPos(zpStyleGetNextTab(para, 0)), 60);
  EXPECT_EQ(zpDictProbe(plain, "Tabs"), nullptr);  // default stops stay the document's
  EXPECT_FLOAT_EQ(zpTabGetPos(zpStyleGetNextTab(plain, 0)), 72);
  free(box);
}

TEST_F(TabLineTest, LeadersAreTakenOutAndLaidOutOnlyWhereBuilt) {
  ZPDict* para = zpDictCreate(doc);
  ZPDict* stop = zpStyleAddTab(para, ZPTAB_LEFT, 300);
  ASSERT_NE(stop, nullptr);
  ZPTLine* l = paraLine("a", para);
  ASSERT_EQ(zpTLPutCharPtr(l, 1, &ch(9, true)->header), 0);
  EXPECT_EQ(zpTLCollapseLeaders(l), 0);  // a plain tab has nothing to collapse

  // A stale leader mark on a tab whose stop has no leader is cleared.
  ZPText* t = zpVisualAsText(l->chars[1]);
  t->textAttribs = zpDictCreate(doc);
  ASSERT_EQ(zpDictPutInt(t->textAttribs, "TabLeader", 1), 0);
  ASSERT_EQ(zpDictPutInt(t->textAttribs, "FID", 7), 0);
  l->needsReflow = 0;
  EXPECT_EQ(zpTLApplyTabLeaders(l), 0);
  EXPECT_EQ(zpDictProbe(t->textAttribs, "TabLeader"), nullptr);
  EXPECT_NE(zpDictProbe(t->textAttribs, "FID"), nullptr);
  EXPECT_EQ(l->needsReflow, 1);

  // A stop with a leader spells it on the tab, and the next collapse takes it back.
  ASSERT_EQ(zpDictPutInt(stop, "TabLeader", '.'), 0);
  ZPPoint pen{100, 200};
  zpTLPlaceCharsFrom(l, 0, &pen);
  zpVisualAsText(l->chars[2])->matrix.e = 160;
  EXPECT_EQ(zpTLApplyTabLeaders(l), 0) << dvkErrorGetMessage();
  EXPECT_GT(zpTextGetCodeCount(&t->header), 10);  // 55 points of 5-point dots
  EXPECT_EQ(zpTLHasLeaders(l), 1);
  EXPECT_EQ(zpTLCollapseLeaders(l), 1);
  EXPECT_EQ(zpTextGetCodeCount(&t->header), 1);
  EXPECT_EQ(zpTextGetCode(&t->header), 9);
  EXPECT_EQ(t->font, control);
  EXPECT_EQ(zpTLHasLeaders(l), 0);
}


TEST(TabStops, FindingNamingAndRemovingStops) {
  ScopedGlobal global;
  ScopedZpd zpd;
  MemDoc m;
  ZPDict* style = zpDictCreate(m.doc);
  ZPDict* zero = zpStyleAddTab(style, ZPTAB_LEFT, 0);
  ZPDict* right = zpStyleAddTab(style, ZPTAB_RIGHT, 200);
  ZPDict* bullet = zpStyleAddBulletTab(style, 18);
  ASSERT_TRUE(zero && right && bullet);
  EXPECT_EQ(zpStyleFindTab(style, 0), nullptr);  // 0 never finds, not even the stop at 0
  EXPECT_EQ(zpStyleFindTab(style, 200.005f), right);
  EXPECT_EQ(zpStyleFindTab(style, 200.02f), nullptr);
  EXPECT_EQ(zpStyleFindTabX(style, 198, 3), right);
  EXPECT_EQ(zpStyleGetBulletTab(style), bullet);
  EXPECT_STREQ(zpTabGetName(bullet), "Bullet");
  EXPECT_EQ(zpTabGetType(bullet), ZPTAB_LEFT);
  EXPECT_EQ(zpTabGetName(right), nullptr);

  ASSERT_EQ(zpStyleSetTabTrailers(right, 1), 0);
  ASSERT_EQ(zpStyleSetTabInheritsFID(right, 0), 0);
  EXPECT_EQ(zpStyleGetTabTrailers(right), 1);
  EXPECT_EQ(zpStyleGetTabTrailers(bullet), 0);
  EXPECT_EQ(zpStyleGetTabInheritsFID(right), 0);

  ASSERT_EQ(zpStyleRemoveTab(style, zero), 0);
  EXPECT_EQ(zpStyleGetTabs(style)->count, 2);
  EXPECT_EQ(zpStyleRemoveTab(style, zero), 0);  // no longer there: nothing to do
  EXPECT_EQ(zpStyleGetTabs(style)->count, 2);
  EXPECT_EQ(zpStyleGetTabs(zpDictCreate(m.doc)), nullptr);
}

TEST_F(TabLineTest, ShiftingStopsLeavesTheBulletStop) {
  ZPDict* para = zpDictCreate(doc);
  ZPDict* stop = zpStyleAddTab(para, ZPTAB_CENTER, 100);
  ZPDict* bullet = zpStyleAddBulletTab(para, 18);
  ZPTLine* l = paraLine("ab", para);
  ASSERT_EQ(zpTLShiftTabs(l, -30), 0);
  EXPECT_FLOAT_EQ(zpTabGetPos(stop), 70);
  EXPECT_FLOAT_EQ(zpTabGetPos(bullet), 18);
}

TEST_F(TabLineTest, SelectionStopsChangeInEveryParagraph) {
  ZPDict* p1 = zpDictCreate(doc);
  ZPDict* p2 = zpDictCreate(doc);
  ZPTLine* a = paraLine("ab", p1);
  ZPTLine* b = paraLine("cd", p2, a);
  ZPTLSelect* both = zpTLSelectRange(a, 0, b, b->count - 1);
  ASSERT_NE(both, nullptr);
  EXPECT_EQ(zpTLSelectGetCommonTabs(both), nullptr);
  ZPDict* stop = zpTLSelectAddTab(both, ZPTAB_RIGHT, 100);
  ASSERT_NE(stop, nullptr);
  EXPECT_EQ(zpStyleFindTab(p1, 100), stop);
  ASSERT_NE(zpStyleFindTab(p2, 100), nullptr);
  ASSERT_NE(zpStyleAddTab(p1, ZPTAB_LEFT, 50), nullptr);  // the first paragraph's alone

  ZPArray* common = zpTLSelectGetCommonTabs(both);
  ASSERT_NE(common, nullptr);
  ASSERT_EQ(common->count, 1);
  EXPECT_EQ(common->items[0].payload.dict, stop);

  ASSERT_EQ(zpTLSelectSetTabType(both, stop, ZPTAB_CENTER), 0);
  ASSERT_EQ(zpTLSelectSetTabLeader(both, stop, '-'), 0);
  ASSERT_EQ(zpTLSelectMoveTab(both, stop, 120), 0);
  for (ZPDict* p : {p1, p2}) {
    ZPDict* moved = zpStyleFindTab(p, 120);
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(zpTabGetType(moved), ZPTAB_CENTER);
    EXPECT_EQ(zpStyleGetTabLeader(moved), '-');
    EXPECT_EQ(zpStyleFindTab(p, 100), nullptr);
  }
  ASSERT_EQ(zpTLSelectRemoveTab(both, zpStyleFindTab(p2, 120)), 0);
  EXPECT_EQ(zpStyleFindTab(p1, 120), nullptr);
  EXPECT_EQ(zpStyleFindTab(p2, 120), nullptr);
  EXPECT_NE(zpStyleFindTab(p1, 50), nullptr);
  free(both);
}

// Page text whose words line up after runs of blanks: a column of three or more lines becomes tabs
// with a left stop; two lines are no column.
TEST_F(TabLineTest, WordsAlignedAfterWideGapsBecomeTabs) {
  uint8_t was = zpSetDetectTabs(1);
  for (int lines : {3, 2}) {
    SCOPED_TRACE(lines);
    std::vector<ZPTLine*> made;
    std::vector<ZPDict*> paras;
    for (int k = 0; k < lines; k++) {
      paras.push_back(zpDictCreate(doc));
      made.push_back(paraLine(std::string(1, char('a' + 2 * k)) + "x  yz", paras.back(), made.empty() ? nullptr : made.back()));
      ZPPoint pen{0, 200 - 12.0f * k};
      zpTLPlaceCharsFrom(made.back(), 0, &pen);
    }
    EXPECT_EQ(zpTLFindCharAtX(made[1], 20), 4);
    EXPECT_EQ(zpTLFindCharAtX(made[1], -3), -2);
    EXPECT_EQ(zpTLFindCharAtX(made[1], 22), -1);
    EXPECT_EQ(zpTLCountTabColumn(made[1], 20), lines - 1);
    ASSERT_EQ(zpTLCreateTabs(made[0]), 0) << dvkErrorGetMessage();
    for (int k = 0; k < lines; k++) {
      std::u16string first(1, char16_t('a' + 2 * k));
      if (lines == 3) {
        EXPECT_EQ(text(made[k]), first + u"x\tyz\n");
        ZPDict* stop = zpStyleFindTab(paras[k], 20);
        ASSERT_NE(stop, nullptr);
        EXPECT_EQ(zpTabGetType(stop), ZPTAB_LEFT);
      } else {
        EXPECT_EQ(text(made[k]), first + u"x  yz\n");
        EXPECT_EQ(zpStyleGetTabs(paras[k]), nullptr);
      }
    }
  }
  zpSetDetectTabs(was);
}


// Lines that justification marked for trailers get a run of the last stop's leader from their
// end to the box's end (less the end indent) while the page is written; read back, such runs are
// cut again.
TEST_F(TabLineTest, TrailersFillToTheBoxEndAndGoAgain) {
  auto* box = static_cast<ZPTextGalley*>(calloc(1, sizeof(ZPTextGalley)));
  box->group.header.bbox = ZPRect{300, 0, 0, 250};
  box->group.header.quad = ZPQuad{{{0, 0}, {0, 300}, {250, 300}, {250, 0}}};
  ZPTextGalley* oldList = page->galleys;
  page->galleys = box;
  ZPDict* para = zpDictCreate(doc);
  ASSERT_EQ(zpDictPutReal(para, "EndIndent", 40), 0);
  ZPDict* stop = zpStyleAddTab(para, ZPTAB_RIGHT, 150);
  ASSERT_EQ(zpStyleSetTabLeader(stop, '.'), 0);
  ZPTLine* marked = line("ab\r", nullptr, box);
  ZPTLine* plain = line("cd\r", marked, box);
  ZPTLine* strip = line("ef.....\r", plain, box);
  paraLine("gh", para, strip, box);
  box->firstLine = marked;
  for (ZPTLine* l : {marked, plain, strip}) {
    ZPPoint pen{0, 200};
    zpTLPlaceCharsFrom(l, 0, &pen);
  }
  marked->hasTabTrailers = 1;

  // A stop without TabTrailers gives none.
  EXPECT_EQ(zpPageAddTrailers(page), 0);
  EXPECT_EQ(marked->trailer, nullptr);

  ASSERT_EQ(zpStyleSetTabTrailers(stop, 1), 0);
  EXPECT_EQ(zpPageAddTrailers(page), 0) << dvkErrorGetMessage();
  ZPText* trailer = zpVisualAsText(marked->trailer);
  ASSERT_NE(trailer, nullptr);
  EXPECT_EQ(plain->trailer, nullptr);
  EXPECT_EQ(trailer->chars->count, uint64_t((250 - 10 - 40) / 5));
  EXPECT_EQ(trailer->chars->chars[0].code, '.');
  EXPECT_EQ(zpVisualGetNext(marked->chars[1]), &trailer->header);
  EXPECT_NEAR(trailer->matrix.e, 10, 0.01);
  EXPECT_EQ(text(marked), u"ab\r");  // the trailer is no character of the line

  EXPECT_EQ(zpPageRemoveTrailers(page), 0);
  EXPECT_EQ(marked->trailer, nullptr);
  EXPECT_NE(zpVisualGetNext(marked->chars[1]), &trailer->header);

  strip->hasTabTrailers = 1;
  marked->hasTabTrailers = 1;
  EXPECT_EQ(zpPageStripTrailerChars(page), 0);
  EXPECT_EQ(text(strip), u"ef\r");
  EXPECT_EQ(strip->hasTabTrailers, 0);
  EXPECT_EQ(text(marked), u"ab\r");  // ends in no leader: left alone
  page->galleys = oldList;
  free(box);
}

// Collapsing a leader made of one dot and the dots after it: Len names how many follow. The
// characters that go are the leader's own, never more than the line holds and never real text,
// whatever Len a file wrote.
TEST_F(TabLineTest, CollapsingALeaderDeletesOnlyItsOwnCharacters) {
  struct Case {
    const char* after;  // text after the leader character, before the paragraph mark
    int32_t len;
    int result;
    std::u16string text;  // the line afterwards; '\t' for the tab
  } cases[] = {
      {"........7", 8, 1, u"a\t7\n"},
      {". . . ..7", 8, 1, u"a\t7\n"},  // single blanks belong to a dot run
      {"...", 8, 1, u"a\t\n"},         // a Len past the line's end: the paragraph mark stays
      {"..Chapter 2", 40, 1, u"a\tChapter 2\n"},
      {"....", 2147483647, 1, u"a\t\n"},
      {"........7", 1, 0, u"a\t........7\n"},  // Len 1: a tab, nothing deleted
      {"........7", 0, 0, u"a.........7\n"},   // Len 0: left alone
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.after);
    ZPDict* para = zpDictCreate(doc);
    ZPTLine* l = paraLine(std::string("a.") + c.after, para);
    ZPText* dot = zpVisualAsText(l->chars[1]);
    dot->textAttribs = zpDictCreate(doc);
    ASSERT_EQ(zpDictPutInt(dot->textAttribs, "TabLeader", 1), 0);
    ASSERT_EQ(zpDictPutInt(dot->textAttribs, "Len", c.len), 0);
    if (c.len == 2147483647) {  // as a file may write it: a real far past any count
      ASSERT_EQ(zpDictPutReal(dot->textAttribs, "Len", 1e30f), 0);
    }
    EXPECT_EQ(zpTLCollapseLeader(l, &dot->header, 1), c.result);
    EXPECT_EQ(text(l), c.text);
    if (c.len > 0) {
      EXPECT_EQ(dot->font, control);
      EXPECT_EQ(zpTextGetCode(&dot->header), 9);
    }
  }
}

// The leader fills the gap between the tab and the next character with as many whole glyphs
// (5 points each here) as fit after its blank marker; the rest is the tab's width and the next
// character keeps its place.
TEST_F(TabLineTest, SpelledLeaderFillsTheGapWithWholeGlyphs) {
  struct Case {
    float gap;
    bool spelled;
  } cases[] = {{102, true}, {100, true}, {1000, true}, {4.9f, false}, {-10, false}, {2600, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.gap);
    ZPTLine* l = paraLine("a", zpDictCreate(doc));
    ASSERT_EQ(zpTLPutCharPtr(l, 1, &ch(9, true)->header), 0);
    ASSERT_EQ(zpTLPutCharPtr(l, 2, &ch('7')->header), 0);
    ZPPoint pen{10, 200};
    zpTLPlaceCharsFrom(l, 0, &pen);
    ZPText* tab = zpVisualAsText(l->chars[1]);
    ZPText* next = zpVisualAsText(l->chars[2]);
    float at = tab->matrix.e + c.gap;
    next->matrix.e = at;
    ASSERT_EQ(zpTLSpellLeader(l, 1, '.'), 0);
    if (!c.spelled) {
      EXPECT_EQ(zpTextGetCodeCount(&tab->header), 1);
      EXPECT_EQ(tab->font, control);
      continue;
    }
    int32_t glyphs = zpTextGetCodeCount(&tab->header) - 1;
    ASSERT_GT(glyphs, 0);
    EXPECT_EQ(tab->chars->chars[0].code, 0xE001);
    for (int32_t k = 1; k <= glyphs; k++) ASSERT_EQ(tab->chars->chars[k].code, '.');
    EXPECT_EQ(tab->font, font);
    float end = tab->header.bbox.right;
    EXPECT_LE(end, at + 0.01);   // the glyphs fit
    EXPECT_GT(end + 5, at);      // and one more would not
    EXPECT_NEAR(tab->tabWidth, (at - end) / 10, 1e-3);  // text space of a 10-point character
    EXPECT_EQ(intOf(tab->textAttribs, "Len"), glyphs);
    EXPECT_EQ(intOf(tab->textAttribs, "TabLeader"), 1);
    EXPECT_FLOAT_EQ(next->matrix.e, at);
  }
}

TEST_F(TabLineTest, DotRunsOfFourOrMoreAreLeaders) {
  struct Case {
    const char* text;
    int found;
    int32_t start, end;
  } cases[] = {
      {"abc.....5", 1, 3, 7},  {"a...b", 0, 0, 0},     {"a.. . .b", 1, 1, 6},
      {"a. . . .b", 0, 0, 0},  {"a..  ..b", 0, 0, 0},  {"a....b......c", 1, 6, 11},
      {"", 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    ZPTLine* l = line(c.text);
    int32_t len = -1, start = -1, end = -1;
    EXPECT_EQ(zpTLFindDotLeader(l, &len, &start, &end), c.found);
    if (!c.found) continue;
    EXPECT_EQ(start, c.start);
    EXPECT_EQ(end, c.end);
    EXPECT_EQ(len, c.end - c.start);
  }
}

// A table of contents whose entries are one line each: title, a run of dots, page number.
class LeaderTocTest : public TabLineTest {
 protected:
  struct Entry {
    std::string title, number;
    float dotsEnd;    // where the last dot ends
    float numberAt;   // where the page number starts
  };
  ZPDict* para = nullptr;

  // Lines of one paragraph each (all share the paragraph dict), placed from x 0.
  std::vector<ZPTLine*> toc(const std::vector<Entry>& entries) {
    para = zpDictCreate(doc);
    std::vector<ZPTLine*> lines;
    for (const Entry& e : entries) {
      size_t dots = size_t((e.dotsEnd - 5 * e.title.size()) / 5);
      ZPTLine* l = paraLine(e.title + std::string(dots, '.') + e.number, para, lines.empty() ? nullptr : lines.back());
      ZPPoint pen{0, 500 - 20 * float(lines.size())};
      zpTLPlaceChars(l, 0, int32_t(e.title.size() + dots), &pen);
      pen.x = e.numberAt;
      zpTLPlaceCharsFrom(l, int32_t(e.title.size() + dots), &pen);
      lines.push_back(l);
    }
    return lines;
  }

  // Where each line's leader ends and where its last visible character ends.
  static std::pair<float, float> edges(ZPTLine* l) {
    float leaderEnd = -1, lastEnd = -1;
    for (int32_t i = 0; i < l->count; i++) {
      ZPText* t = zpVisualAsText(l->chars[i]);
      if (zpTextIsTabChar(&t->header)) leaderEnd = t->header.bbox.right;
      else if (zpTLGetUnichar(l, i) > 32) lastEnd = t->header.bbox.right;
    }
    return {leaderEnd, lastEnd};
  }
};

TEST_F(LeaderTocTest, DotsEndingInOneColumnBecomeALeftStop) {
  std::vector<ZPTLine*> lines = toc({{"Intro", "3", 200, 205}, {"Methods", "12", 200, 205}, {"Results", "101", 200, 205}});
  int32_t n = 0, s = 0, e = 0;
  ASSERT_EQ(zpTLFindDotLeader(lines[1], &n, &s, &e), 1);
  EXPECT_EQ(zpTLGuessLeaderTabType(lines[1], e), ZPTAB_LEFT);
  EXPECT_EQ(zpTLCreateDotLeaderTabs(lines[0]), 3);
  for (ZPTLine* l : lines) {
    ZPArray* tabs = zpStyleGetTabs(zpTLGetParaAttribs(l, nullptr));
    ASSERT_NE(tabs, nullptr);
    ASSERT_EQ(tabs->count, 1);
    ZPDict* stop = tabs->items[0].payload.dict;
    EXPECT_EQ(zpTabGetType(stop), ZPTAB_LEFT);
    EXPECT_NEAR(zpTabGetPos(stop), 200, 0.01);
    EXPECT_EQ(zpStyleGetTabLeader(stop), '.');
  }
  EXPECT_EQ(text(lines[0]), u"Intro\t3\n");
  EXPECT_EQ(text(lines[1]), u"Methods\t12\n");
  EXPECT_EQ(text(lines[2]), u"Results\t101\n");
  for (ZPTLine* l : lines) {
    EXPECT_EQ(l->hasLeaders, 1);
    EXPECT_EQ(zpTLGetParaAlign(l), 'L');
  }
}

TEST_F(LeaderTocTest, RaggedDotsBeforeAlignedNumbersBecomeARightStop) {
  std::vector<ZPTLine*> lines = toc({{"Intro", "3", 235, 245}, {"Methods", "12", 225, 240}, {"Results", "101", 215, 235}});
  EXPECT_EQ(zpTLCreateDotLeaderTabs(lines[0]), 3);
  ZPDict* stop = zpStyleGetNextTab(zpTLGetParaAttribs(lines[1], nullptr), 0);
  ASSERT_NE(stop, nullptr);
  EXPECT_EQ(zpTabGetType(stop), ZPTAB_RIGHT);
  EXPECT_NEAR(zpTabGetPos(stop), 250, 0.01);
  EXPECT_EQ(text(lines[2]), u"Results\t101\n");

  // A stop near there that is not a dot-leader stop of that kind is the paragraph's own: the
  // dots stay text.
  std::vector<ZPTLine*> other = toc({{"Intro", "3", 235, 245}, {"Methods", "12", 225, 240}});
  ZPDict* own = zpStyleAddTab(zpTLGetParaAttribs(other[1], nullptr), ZPTAB_LEFT, 249);
  ASSERT_NE(own, nullptr);
  EXPECT_EQ(zpTLCreateDotLeaderTabs(other[0]), 0);
  EXPECT_EQ(text(other[1]), u"Methods" + std::u16string(38, u'.') + u"12\n");
}

// Entries run together as lines of one paragraph, broken by line breaks: each becomes a paragraph
// of its own.
TEST_F(LeaderTocTest, LineBreakEntriesBecomeParagraphs) {
  std::vector<ZPTLine*> lines = toc({{"Intro", "3", 200, 205}, {"Methods", "12", 200, 205}});
  zpVisualAsText(lines[0]->chars[lines[0]->count - 1])->chars->chars[0].code = 13;
  ASSERT_EQ(zpTLEndsWithLineBreak(lines[0]), 1);
  ASSERT_EQ(zpTLCreateDotLeaderTabs(lines[0]), 2);
  EXPECT_EQ(text(lines[0]), u"Intro\t3\n");
  EXPECT_EQ(zpTLEndsWithParaMark(lines[0]), 1);
}

// A page opened for editing keeps the dots it drew: the first dot carries the leader and the count
// of the characters after it that spell it, the stop is there, and collapsing (as a layout for an
// edit does) leaves one tab in their place.
TEST_F(LeaderTocTest, OpenedPageKeepsItsDotsUntilTheLeaderIsCollapsed) {
  std::vector<ZPTLine*> lines = toc({{"Intro", "3", 200, 205}, {"Methods", "12", 200, 205}});
  const std::u16string drawn = text(lines[1]);
  const float numberAt = lines[1]->chars[lines[1]->count - 2]->bbox.left;
  EXPECT_EQ(zpTLCreateDotLeaderTabsX(lines[0], 0), 2);
  EXPECT_EQ(text(lines[1]), drawn);
  EXPECT_FLOAT_EQ(lines[1]->chars[lines[1]->count - 2]->bbox.left, numberAt);
  ZPDict* stop = zpStyleGetNextTab(zpTLGetParaAttribs(lines[1], nullptr), 0);
  ASSERT_NE(stop, nullptr);
  EXPECT_EQ(zpStyleGetTabLeader(stop), '.');
  EXPECT_EQ(zpTLCollapseLeaders(lines[1]), 1);
  EXPECT_EQ(text(lines[1]), u"Methods\t12\n");
}

}  // namespace

