// Text lines built from the character visuals of a page, and the steps that finish them.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "text/zptlchars.h"
#include "content/zptextvisual.h"
#include "fonts/zpsysfonts.h"
#include "pdf/zpfdict.h"
#include "pdf/zpparsecontext.h"
#include "pdf/zpsettings.h"
#include "runtime/quad.h"
#include "test_zptext_fixture.h"
#include "test_zptline_fixture.h"
#include "text/zptline_build.h"
#include "text/zptlreflow.h"
#include "fonts/zpdocfonts.h"

namespace {

std::u16string lineText(ZPTLine* l) {
  ichar* s = zpTLGetText(l);
  std::u16string out = s ? std::u16string(reinterpret_cast<const char16_t*>(s)) : u"(null)";
  free(s);
  return out;
}

ZPPoint startOf(ZPVisual* v) { return zpCharGetStart(&zpVisualAsText(v)->chars->chars[0]); }
ZPPoint endOf(ZPVisual* v) { return zpCharGetEnd(&zpVisualAsText(v)->chars->chars[0]); }

// Runs of a page as page analysis hands them over: each word a run, NULL between words.
class BuildFromPageTest : public TextPageTest {
 protected:
  std::vector<ZPTLine*> made;

  void TearDown() override {
    for (ZPTLine* l : made) zpTLClearGalleyLines(l);
    TextPageTest::TearDown();
  }

  ZPTLine* build(const std::vector<ZPText*>& words) {
    std::vector<ZPVisual*> visuals;
    for (ZPText* w : words) {
      if (!visuals.empty()) visuals.push_back(nullptr);
      visuals.push_back(&w->header);
    }
    ZPTLine* l = zpTLCreateFromVisuals(page, visuals.data(), int32_t(visuals.size()), this);
    if (l) made.push_back(l);
    return l;
  }
};

// The words of a real page become one character visual per character, in the display list in line
// order, with a zero-width blank marker where the page shows a gap between words.
TEST_F(BuildFromPageTest, PageWordsBecomeCharactersWithMarkersAtWordGaps) {
  std::vector<ZPText*> words = showAll(
      "BT /F1 10 Tf 100 200 Td (AAB) Tj ET BT /F1 10 Tf 120 200 Td (BA) Tj ET"
      " BT /F1 10 Tf 140 200 Td (AB) Tj ET");
  ASSERT_EQ(words.size(), 3u);
  ASSERT_NE(zpDocCreateControlFont(doc), nullptr);
  ZPTLine* l = build(words);
  ASSERT_NE(l, nullptr) << dvkErrorGetMessage();
  EXPECT_EQ(l->source, this);
  ASSERT_EQ(l->count, 9);
  EXPECT_EQ(lineText(l), u"AAB\uE001BA\uE001AB");

  // Every character of the line is on the page, one code each, and the page's text is the line.
  std::vector<ZPText*> onPage = runs();
  ASSERT_EQ(onPage.size(), size_t(l->count));
  for (int32_t i = 0; i < l->count; i++) {
    SCOPED_TRACE(i);
    EXPECT_EQ(&onPage[i]->header, l->chars[i]);
    EXPECT_EQ(zpTextGetCodeCount(l->chars[i]), 1);
  }
  // A marker in the control font starts where the word before it ends.
  for (int32_t at : {3, 6}) {
    SCOPED_TRACE(at);
    ZPVisual* marker = l->chars[at];
    EXPECT_TRUE(zpTextIsBlankMarker(marker));
    EXPECT_EQ(zpVisualAsText(marker)->font, zpDocFonts(doc)->controlFont);
    ZPPoint s = startOf(marker), before = endOf(l->chars[at - 1]);
    EXPECT_FLOAT_EQ(s.x, before.x);
    EXPECT_FLOAT_EQ(s.y, before.y);
  }
  // The markers take no room: every character keeps its place on the page.
  const float xs[] = {100, 105, 110, -1, 120, 122.5, -1, 140, 145};
  for (int32_t i = 0; i < l->count; i++) {
    if (xs[i] >= 0) {
      EXPECT_NEAR(startOf(l->chars[i]).x, xs[i], 0.01) << i;
    }
  }
}

// Whether the word boundary between two words gets a blank marker: the gap against the common gap
// of the line, the word-break bit, and the tab and mark bits that rule a marker out.
TEST_F(BuildFromPageTest, WordBoundaryGetsMarkerOnlyWhereWanted) {
  struct Case {
    const char* name;
    const char* secondX;  // "AB" with 1 Tc ends at 108.5: 109.5 is the common gap of 1
    uint16_t flags;
    float tabWidth;
    bool marker;
  } cases[] = {
      {"gap wider than common", "115", 0, 0, true},
      {"common gap", "109.5", 0, 0, false},
      {"word break asked", "109.5", ZP_TEXT_SPACE, 0, true},
      {"next is tab fill", "115", ZP_TEXT_TAB, 1, false},
      {"next wants a left-to-right mark", "115", ZP_TEXT_LTR, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<ZPText*> words = showAll(std::string("BT /F1 10 Tf 1 Tc 100 200 Td (AB) Tj ET BT /F1 10 Tf 1 Tc ") +
                                         c.secondX + " 200 Td (BA) Tj ET");
    ASSERT_EQ(words.size(), 2u);
    ASSERT_NE(zpDocCreateControlFont(doc), nullptr);
    words[1]->flags = uint16_t(words[1]->flags | c.flags);
    words[1]->tabWidth = c.tabWidth;
    ZPTLine* l = build(words);
    ASSERT_NE(l, nullptr) << dvkErrorGetMessage();
    ASSERT_EQ(l->count, c.marker ? 5 : 4);
    EXPECT_EQ(zpTextIsBlankMarker(l->chars[2]) != 0, c.marker);
    zpTLClearGalleyLines(l);
    made.clear();
  }
}

// A gap marker copies its character into the control font with the one code 0xE001, from the
// character's end to the given point; a tab-fill character gives neither its mark nor its attributes.
TEST_F(BuildFromPageTest, GapMarkerSpansFromCharacterEndToPoint) {
  std::vector<ZPText*> words = showAll("BT /F1 10 Tf 100 200 Td (AB) Tj ET");
  ASSERT_EQ(words.size(), 1u);
  ZPText* c = words[0];
  c->flags = uint16_t(c->flags | ZP_TEXT_TAB);
  c->tabWidth = 1;
  c->textAttribs = zpDictCreate(doc);
  ZPVisual* v = zpTextCreateGapMarker(page, &c->header, 120, 200);
  ASSERT_NE(v, nullptr) << dvkErrorGetMessage();
  ZPText* m = zpVisualAsText(v);
  EXPECT_EQ(m->font, zpDocFonts(doc)->controlFont);
  ASSERT_EQ(m->chars->count, 1u);
  EXPECT_EQ(m->chars->chars[0].code, ZPTL_BLANK);
  EXPECT_EQ(m->chars->chars[0].unicode, ZPTL_BLANK);
  EXPECT_NE(m->chars, c->chars);
  EXPECT_EQ(m->flags & ZP_TEXT_TAB, 0);
  EXPECT_EQ(m->textAttribs, nullptr);
  EXPECT_NEAR(startOf(v).x, 107.5, 0.01);
  EXPECT_FLOAT_EQ(endOf(v).x, 120);
  // The character itself is left as it was.
  EXPECT_EQ(c->chars->count, 2u);
  EXPECT_NE(c->flags & ZP_TEXT_TAB, 0);
  EXPECT_EQ(zpTextCreateGapMarker(page, nullptr, 0, 0), nullptr);
}

// A run marked as a tab leader becomes one tab while tab detection is on; otherwise it stays text
// and loses the mark in its own attributes (the dict it shared keeps it).
TEST_F(BuildFromPageTest, LeaderRunIsATabOnlyWithTabDetection) {
  for (int detect : {1, 0}) {
    SCOPED_TRACE(detect);
    std::vector<ZPText*> words = showAll(
        "BT /F1 10 Tf 100 200 Td (AB) Tj ET BT /F1 10 Tf 120 200 Td (AAA) Tj ET BT /F1 10 Tf 150 200 Td (BA) Tj ET");
    ASSERT_EQ(words.size(), 3u);
    ASSERT_NE(zpDocCreateControlFont(doc), nullptr);
    ZPDict* shared = zpDictCreate(doc);
    ASSERT_EQ(zpDictPutInt(shared, "TabLeader", 46), 0);
    words[1]->textAttribs = shared;
    uint8_t was = zpSetDetectTabs(uint8_t(detect));
    ZPTLine* l = build(words);
    zpSetDetectTabs(was);
    ASSERT_NE(l, nullptr) << dvkErrorGetMessage();
    EXPECT_EQ(lineText(l), detect ? u"AB\tBA" : u"AB\uE001AAA\uE001BA");
    if (!detect) {
      for (int32_t i = 0; i < l->count; i++) EXPECT_FALSE(zpTextIsTabChar(l->chars[i])) << i;
      EXPECT_NE(zpDictFind(shared, zpNameIntern("TabLeader")), nullptr);
    }
    zpTLClearGalleyLines(l);
    made.clear();
  }
}

// Runs of tabs collapse to one; the dropped tab leaves the page.
TEST_F(BuildFromPageTest, RepeatedTabsCollapseToOne) {
  std::vector<ZPText*> words = showAll("BT /F1 10 Tf 100 200 Td (AB) Tj ET BT /F1 10 Tf 140 200 Td (BA) Tj ET");
  ASSERT_EQ(words.size(), 2u);
  ZPFont* control = zpDocCreateControlFont(doc);
  ASSERT_NE(control, nullptr);
  // Two tab characters shown between the words.
  std::vector<ZPVisual*> visuals{&words[0]->header};
  for (int i = 0; i < 2; i++) {
    ZPText* tab = zpTextCopy(page->visPool, words[0]);
    ASSERT_NE(tab, nullptr);
    tab->chars->count = 1;
    tab->chars->chars[0].code = 9;
    tab->font = control;
    zpPageInsertVisualAfter(page, visuals.back(), &tab->header);
    visuals.push_back(&tab->header);
  }
  visuals.push_back(&words[1]->header);
  ZPVisual* dropped = visuals[2];
  ZPTLine* l = zpTLCreateFromVisuals(page, visuals.data(), int32_t(visuals.size()), nullptr);
  ASSERT_NE(l, nullptr) << dvkErrorGetMessage();
  made.push_back(l);
  EXPECT_EQ(lineText(l), u"AB\tBA");
  EXPECT_FALSE(zpPageHasVisual(page, dropped));
}

class BuildStepsTest : public TextLineTest {
 protected:
  // Puts the line's quad at the given bottom, 10 points high.
  static void place(ZPTLine* l, float bottom) {
    ZPRect r{bottom + 10, 100, bottom, 200};
    dvkRectToQuad(&l->quad, &r);
    l->box = r;
  }
};

// A chain whose lines each stand at least 2 points above the one before is put into reading order;
// the breaks inside the paragraph become blank markers and the paragraph ends on the line that was
// first. One pair closer than that leaves the chain alone.
TEST_F(BuildStepsTest, ChainRunningBottomToTopIsReversed) {
  struct Case {
    const char* name;
    float bottoms[3];
    bool reversed;
  } cases[] = {
      {"each 14 above", {100, 114, 128}, true},
      {"one pair 1 apart", {100, 114, 115}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<ZPTLine*> ls = chain({"ab\r", "cd\r", "ef\n"});
    for (int i = 0; i < 3; i++) place(ls[i], c.bottoms[i]);
    zpTLNormalisePara(ls[1]);
    if (!c.reversed) {
      EXPECT_EQ(zpTLGetFirstLine(ls[2]), ls[0]);
      EXPECT_EQ(text(ls[0]) + text(ls[1]) + text(ls[2]), u"ab\rcd\ref\n");
      continue;
    }
    EXPECT_EQ(zpTLGetFirstLine(ls[0]), ls[2]);
    EXPECT_EQ(ls[2]->next, ls[1]);
    EXPECT_EQ(ls[1]->next, ls[0]);
    EXPECT_EQ(ls[0]->next, nullptr);
    EXPECT_EQ(zpTLGetUnichar(ls[2], 2), ichar(ZPTL_BLANK));
    EXPECT_EQ(zpTLGetUnichar(ls[1], 2), ichar(ZPTL_BLANK));
    EXPECT_TRUE(zpTLIsParaMarkAt(ls[0], 2));
    EXPECT_EQ(zpTLGetParaFirstLine(ls[0]), ls[2]);
  }
}

// Tabs that analysis collapsed into a tab-fill character go back in: before the character, or at the
// end of the previous line when the character starts a line that continues it.
TEST_F(BuildStepsTest, TabFillRestoresTabs) {
  struct Case {
    const char* name;
    const char* previous;  // nullptr: the line is the chain's first
    float width;
    std::u16string before, line;
    int32_t inserted, intoPrev;
  } cases[] = {
      {"into the previous line", "ab", 2, u"ab\t\t", u"cd", 2, 1},
      {"previous ends a paragraph", "ab\n", 2, u"ab\n", u"\t\tcd", 2, 0},
      {"first line of the chain", nullptr, 1, u"", u"\tcd", 1, 0},
      {"count that is no number", "ab", NAN, u"ab", u"cd", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ZPTLine* prev = c.previous ? line(c.previous) : nullptr;
    ZPTLine* l = line("cd", prev);
    ZPText* fill = zpVisualAsText(l->chars[0]);
    fill->flags = uint16_t(fill->flags | ZP_TEXT_TAB);
    fill->tabWidth = c.width;
    fill->charSpacing = 3;
    int32_t intoPrev = -1;
    EXPECT_EQ(zpTLRestoreTabs(l, &intoPrev), c.inserted) << dvkErrorGetMessage();
    EXPECT_EQ(intoPrev, c.intoPrev);
    if (prev) {
      EXPECT_EQ(text(prev), c.before);
    }
    EXPECT_EQ(text(l), c.line);
    EXPECT_EQ(fill->flags & ZP_TEXT_TAB, 0);
    EXPECT_EQ(fill->tabWidth, 0);
    if (c.inserted) {
      EXPECT_EQ(fill->charSpacing, 0);
    }
  }
}

// A line followed by a blank line ends with a line break, unless it already ends with a mark.
TEST_F(BuildStepsTest, LineBeforeBlankLineGetsBreak) {
  std::vector<ZPTLine*> ls = chain({"ab", "  ", "cd\n", " ", "ef"});
  EXPECT_EQ(zpTLBreakBeforeBlankLines(ls[0]), 0) << dvkErrorGetMessage();
  EXPECT_EQ(text(ls[0]), u"ab\r");
  EXPECT_EQ(text(ls[2]), u"cd\n");
  EXPECT_EQ(text(ls[4]), u"ef");
}

// A new chain in a box: the tabs analysis collapsed go back in and the chain is laid out again with
// its text unchanged, also where a line closes no paragraph.
TEST_F(BuildStepsTest, FinishingNewLinesRestoresTabsAndKeepsTheText) {
  EXPECT_EQ(zpTLFinishNewLines(nullptr), 0);
  struct Case {
    const char* name;
    std::vector<std::string> lines;
    float tabWidth;  // of the second line's first character; 0: no tab fill
    std::u16string after;
  } cases[] = {
      {"tab fill after a paragraph", {"ab\n", "cd\n"}, 1, u"ab\n\tcd\n"},
      // The wrapped line ends in a blank marker, so that its last word and the next line's first
      // stay apart when the paragraph reflows.
      {"line continued by the next", {"ab", "cd\n"}, 0, u"ab\uE001cd\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto* g = reinterpret_cast<ZPTextGalley*>(zpVisualCreate(page->visPool, ZPVISUAL_TEXT_GALLEY, nullptr));
    ASSERT_NE(g, nullptr);
    zpGroupSetKind(&g->group.header, ZPGROUP_TEXT);
    g->group.header.bbox = ZPRect{700, 50, 600, 250};
    dvkRectToQuad(&g->group.header.quad, &g->group.header.bbox);
    g->vAlign = 'T';
    g->tidyCount = 1;
    std::vector<ZPTLine*> ls = chain(c.lines);
    float top = 700;
    for (ZPTLine* l : ls) {
      l->galley = g;
      if (!g->firstLine) g->firstLine = l;
      l->left = 50;
      l->right = 250;
      l->box = l->fullBox = ZPRect{top, 50, top - 12, 250};
      dvkRectToQuad(&l->quad, &l->box);
      l->baseline = top - 10;
      l->start = ZPPoint{50, l->baseline};
      l->size = 10;
      if (zpTLIsParaMarkAt(l, l->count - 1)) zpVisualAsText(l->chars[l->count - 1])->paraStyle = zpDictCreate(doc);
      ZPText* head = zpVisualAsText(l->chars[0]);
      head->matrix.e = 50;
      head->matrix.f = l->baseline;
      ZPPoint pen{50, l->baseline};
      zpTLPlaceCharsFrom(l, 0, &pen);
      top -= 12;
    }
    if (c.tabWidth > 0) {
      ZPText* fill = zpVisualAsText(ls[1]->chars[0]);
      fill->flags = uint16_t(fill->flags | ZP_TEXT_TAB);
      fill->tabWidth = c.tabWidth;
    }
    ASSERT_EQ(zpTLFinishNewLines(ls[0]), 0) << dvkErrorGetMessage();
    std::u16string all;
    int32_t tabFills = 0;
    for (ZPTLine* l = ls[0]; l; l = l->next) {
      keep(l);
      all += text(l);
      for (int32_t i = 0; i < l->count; i++) tabFills += (zpVisualAsText(l->chars[i])->flags & ZP_TEXT_TAB) ? 1 : 0;
    }
    EXPECT_EQ(all, c.after);
    EXPECT_EQ(tabFills, 0);
  }
}

// A blank that starts further inside the character before it than it is wide is flagged when the
// line is built and stays in the line and on the page; taken out before a layout, it leaves both,
// and the character before it takes its spacing so that the next one keeps its place. One that
// overlaps less, or stands first or last, is not flagged and stays.
TEST_F(BuildStepsTest, BlanksDrawnInsideThePreviousCharacterAreKeptUntilALayout) {
  struct Case {
    const char* name;
    const char* text;
    float blankStart;  // the character before runs from 100 to 105; the blank is 2.5 wide
    std::u16string laidOut;
  } cases[] = {
      {"deep inside", "a b", 101, u"ab"},
      {"blank marker deep inside", "a\x01" "b", 101, u"ab"},
      {"overlap less than its width", "a b", 104, u"a b"},
      {"at the end", "a ", 101, u"a "},
  };
  auto codes = [](ZPTLine* l) {
    std::u16string got;
    for (int32_t i = 0; i < l->count; i++) {
      ZPText* ch = zpVisualAsText(l->chars[i]);
      got += ch->chars->chars[0].code == ZPTL_BLANK ? u' ' : char16_t(ch->chars->chars[0].code);
    }
    return got;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string t = c.text;
    ZPTLine* l = line(t);
    float x = 100;
    for (int32_t i = 0; i < l->count; i++) {
      ZPText* ch = zpVisualAsText(l->chars[i]);
      if (t[i] == '\x01') ch->chars->chars[0].code = ch->chars->chars[0].unicode = ZPTL_BLANK;
      bool blank = t[i] == ' ' || t[i] == '\x01';
      float from = blank ? c.blankStart : x, to = from + (blank ? 2.5f : 5);
      zpCharSetStart(&ch->chars->chars[0], ZPPoint{from, 200});
      zpCharSetEnd(&ch->chars->chars[0], ZPPoint{to, 200});
      x = blank ? 106 : to;
      zpPageAddVisual(page, l->chars[i]);
    }
    ZPVisual* blank = l->chars[1];
    ZPText* before = zpVisualAsText(l->chars[0]);
    before->charSpacing = before->ownCharSpacing = -4;
    const std::u16string read = codes(l);
    EXPECT_EQ(zpTLMarkOverlappedBlanks(l), 0);
    EXPECT_EQ(codes(l), read);
    EXPECT_TRUE(zpPageHasVisual(page, blank));
    const bool dropped = c.laidOut.size() < t.size();
    EXPECT_EQ((zpVisualAsText(blank)->flags & ZPTEXT_INSIDE_BLANK) != 0, dropped);
    EXPECT_EQ(zpTLDropOverlappedBlanks(l), 0);
    EXPECT_EQ(codes(l), c.laidOut);
    EXPECT_EQ(zpPageHasVisual(page, blank) != 0, !dropped);
    if (dropped) {
      // The next character starts a point after the one before ends.
      const float scale = before->fontSize != 0 ? before->fontSize : 1;
      EXPECT_NEAR(before->charSpacing, 1 * scale / std::fabs(before->matrix.a), 1e-3);
      EXPECT_EQ(before->ownCharSpacing, before->charSpacing);
    } else {
      EXPECT_EQ(before->charSpacing, -4);
    }
  }
}

}  // namespace
