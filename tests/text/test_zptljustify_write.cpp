// Writing candidate lines into text lines: candidate lines are made here from the characters of
// lines built by hand (every character of the test font is 5 points wide at size 10).
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <memory>
#include <vector>

#include "document/zppage.h"
#include "content/zpvisual.h"
#include "text/zptlchars.h"
#include "pdf/zpfdict.h"
#include "runtime/diag.h"
#include "runtime/dvkbuffer.h"
#include "runtime/dvkchainbuff.h"
#include "runtime/quad.h"
#include "test_zptline_fixture.h"
#include "text/zptljustify_internal.h"
#include "text/zptltab.h"

namespace {

// Gives a character its own text-state spacing (in the fields that hold it, and as the spacing in
// effect, as a character read from a page has it).
template <class T>
void setOwnSpacing(T* t, float charSpacing, float wordSpacing) {
  t->charSpacing = charSpacing;
  t->wordSpacing = wordSpacing;
  if constexpr (requires { t->ownCharSpacing; }) {
    t->ownCharSpacing = charSpacing;
    t->ownWordSpacing = wordSpacing;
  }
}

class JustifyWriteTest : public TextLineTest {
 protected:
  ZPTextGalley* box = nullptr;
  ZPJustify js{};
  std::vector<std::unique_ptr<JLine>> jlines;
  std::vector<std::unique_ptr<JWord>> jwords;
  std::vector<std::unique_ptr<JC[]>> jstrings;
  DVKChain* pool = nullptr;

  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(TextLineTest::SetUp());
    box = static_cast<ZPTextGalley*>(calloc(1, sizeof(ZPTextGalley)));
    box->group.header.bbox = ZPRect{300, 50, 0, 250};
    js.align = 'L';
    pool = dvkChainCreate(8192);
    ASSERT_NE(pool, nullptr);
  }

  void TearDown() override {
    TextLineTest::TearDown();
    dvkChainFree(pool);
    free(box);
  }

  ZPTLine* boxLine(const std::string& text, ZPTLine* after = nullptr) { return line(text, after, box); }

  static ZPText* at(ZPTLine* l, int32_t i) { return zpVisualAsText(l->chars[i]); }
  static float xOf(ZPTLine* l, int32_t i) { return at(l, i)->matrix.e; }

  // A candidate line on the text line holding its present characters, cut into words after their
  // spaces, linked after `after`. The text line is emptied, as the search leaves it.
  JLine* candidate(ZPTLine* tl, float left, float right, JLine* after = nullptr) {
    auto owned = std::make_unique<JLine>();
    JLine* c = owned.get();
    jlines.push_back(std::move(owned));
    c->line = tl;
    c->left = c->end = left;
    c->right = right;
    c->owner = c;
    c->wordRatio = c->letterRatio = 1;
    c->y = 200;
    c->wordsTail = reinterpret_cast<JWord*>(reinterpret_cast<char*>(&c->wordsHead) - offsetof(JWord, next));
    std::vector<JC> word;
    auto flush = [&] {
      if (word.empty()) return;
      auto chars = std::make_unique<JC[]>(word.size() + 1);
      std::copy(word.begin(), word.end(), chars.get());
      auto w = std::make_unique<JWord>(JWord{chars.get(), int32_t(word.size()), nullptr});
      c->wordsTail->next = w.get();
      c->wordsTail = w.get();
      jstrings.push_back(std::move(chars));
      jwords.push_back(std::move(w));
      word.clear();
    };
    for (int32_t i = 0; i < tl->count; i++) {
      ZPText* t = at(tl, i);
      uint16_t u = zpTLGetUnichar(tl, i);
      if (!word.empty() && word.back().value == 32 && u != 32) flush();
      // The search counts a tab as a character of width 0.
      float width = u == 9 ? 0.0f : zpTextGetAdvance(t, t->charSpacing, t->font, zpTextGetCode(&t->header));
      JC j{u, width, t};
      c->end += j.width;
      word.push_back(j);
    }
    flush();
    tl->count = 0;
    dvkBufferClear(tl->charBuf);
    if (after) {
      after->next = c;
      c->prev = after;
    } else {
      js.sentinel.next = c;
      c->prev = &js.sentinel;
    }
    return c;
  }

  void write(JLine* c) {
    ASSERT_EQ(zpJustifyWriteLine(&js, c), 0) << dvkErrorGetMessage();
    zpJustifySpaceLine(&js, c);
  }
};

TEST_F(JustifyWriteTest, AdvancesAndTextSpaceFollowTheCharacterMatrix) {
  ZPText* a = ch('A');
  ZPText* space = ch(' ');
  setOwnSpacing(space, 0, 3);
  EXPECT_NEAR(zpTextGetAdvance(a, 0, font, 'A'), 5, 1e-4);
  EXPECT_NEAR(zpTextGetAdvance(a, 2, font, 'A'), 7, 1e-4);  // Tc 2 at size 10 in a size-10 matrix
  EXPECT_NEAR(zpTextGetAdvance(space, 0, font, 32), 8, 1e-4);
  EXPECT_NEAR(zpTextGetAdvance(a, 0, font, 32), 5, 1e-4);   // word spacing is the space's own
  EXPECT_NEAR(zpTextGetCodeAdvance(space, 32), 5, 1e-4);
  EXPECT_EQ(zpTextGetAdvance(a, 2, nullptr, 'A'), 0);

  EXPECT_NEAR(zpTextToTextSpace(a, 7), 0.7, 1e-5);
  EXPECT_NEAR(zpTextToTextSpace(a, -7), -0.7, 1e-5);
  a->matrix = ZPMatrix{20, 0, 0, 10, 100, 200};  // twice as wide
  EXPECT_NEAR(zpTextGetAdvance(a, 0, font, 'A'), 10, 1e-4);
  EXPECT_NEAR(zpTextToTextSpace(a, 10), 0.5, 1e-5);
  a->matrix = ZPMatrix{0, 10, -10, 0, 100, 200};  // turned a quarter
  EXPECT_NEAR(zpTextGetAdvance(a, 0, font, 'A'), 5, 1e-4);
  a->matrix = ZPMatrix{0, 0, 0, 0, 0, 0};
  EXPECT_EQ(zpTextToTextSpace(a, 10), 0);
}

TEST_F(JustifyWriteTest, ShiftingAPointMovesItInTheUprightSpace) {
  float x = 10, y = 20;
  zpPageShiftPoint(nullptr, &x, &y, 3, -2);
  EXPECT_FLOAT_EQ(x, 13);
  EXPECT_FLOAT_EQ(y, 18);
  DVKQuadSpace turned{};
  ZPRect media{300, 0, 0, 200};
  zpPageFillQuadSpace(&turned, &media, 1);
  DVKQuadSpace* own = page->quadSpace;
  page->quadSpace = &turned;
  ZPPoint before{40, 70};
  ZPPoint moved = before;
  zpPageShiftPoint(page, &moved.x, &moved.y, 3, -2);
  page->quadSpace = own;
  dvkQuadSpaceMapPoint(&turned, &before);
  dvkQuadSpaceMapPoint(&turned, &moved);
  EXPECT_NEAR(moved.x - before.x, 3, 1e-4);
  EXPECT_NEAR(moved.y - before.y, -2, 1e-4);
}

TEST_F(JustifyWriteTest, SnapshotsTellRealChangesOnly) {
  ZPTLine* l = boxLine("ab-");
  ZPDict* soft = zpDictCreate(doc);
  ZPObj on{};
  on.kind = ZPOBJ_INT;
  on.payload.i = 1;
  ASSERT_EQ(zpDictPut(soft, zpNameIntern("SoftHyphen"), &on), 0);
  ZPObj style{};
  zpObjSetDict(soft, &style);
  at(l, 2)->header.tag = style;
  ZPTLSnapshot* s = zpTLLayoutSnapshot(pool, l);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(zpTLLayoutChanged(l, s), 0);
  EXPECT_EQ(zpTLLayoutChanged(l, nullptr), 1);

  at(l, 1)->matrix.e += 0.005f;
  EXPECT_EQ(zpTLLayoutChanged(l, s), 0);
  at(l, 1)->matrix.f += 0.02f;
  EXPECT_EQ(zpTLLayoutChanged(l, s), 1);
  at(l, 1)->matrix.f -= 0.02f;

  // A fresh soft hyphen in the old one's place is no change; any other character is.
  ZPText* other = ch('-');
  other->header.tag = style;
  other->matrix = at(l, 2)->matrix;
  ZPVisual* old = l->chars[2];
  l->chars[2] = &other->header;
  EXPECT_EQ(zpTLLayoutChanged(l, s), 0);
  other->header.tag = ZPObj{};
  EXPECT_EQ(zpTLLayoutChanged(l, s), 1);
  l->chars[2] = old;

  zpTLTakeCharPtr(l, 2);
  EXPECT_EQ(zpTLLayoutChanged(l, s), 1);

  // Putting the snapshot back restores characters and places.
  at(l, 0)->matrix.e = 0;
  ASSERT_EQ(zpTLRestoreSnapshot(l, s), 0);
  ASSERT_EQ(l->count, 3);
  EXPECT_EQ(l->chars[2], old);
  EXPECT_EQ(zpTLLayoutChanged(l, s), 0);

  ZPTLine* empty = boxLine("");
  ZPTLSnapshot* none = zpTLLayoutSnapshot(pool, empty);
  ASSERT_NE(none, nullptr);
  EXPECT_EQ(none->count, 0);
  EXPECT_EQ(zpTLLayoutChanged(empty, none), 1);  // an empty line is always laid out
}

// Right and centred lines move by their slack; the trailing space and the last letter's own
// character spacing (1 point on "b") do not count in the width.
TEST_F(JustifyWriteTest, RightAndCentredLinesShiftByTheirSlack) {
  struct Case {
    uint8_t align;
    float right;
    int32_t fitState;
    float firstX;
  } cases[] = {
      {'R', 100, 0, 50 + 90}, {'C', 100, 0, 50 + 45}, {'L', 100, 0, 50},
      {'R', 8, 0, 50},       // wider than its measure: not moved left
      {'R', 8, 1, 50 - 2},   // unless it must stay on one line
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(1, char(c.align)) + " right " + std::to_string(c.right));
    ZPTLine* l = boxLine("ab ");
    setOwnSpacing(at(l, 1), 1, 0);
    l->fitState = c.fitState;
    js.align = c.align;
    JLine* cand = candidate(l, 0, c.right);
    ASSERT_NEAR(cand->end, 16, 1e-4);
    ASSERT_NO_FATAL_FAILURE(write(cand));
    ASSERT_EQ(l->count, 3);
    EXPECT_NEAR(xOf(l, 0), c.firstX, 1e-3);
    EXPECT_NEAR(xOf(l, 1), c.firstX + 5, 1e-3);
    EXPECT_NEAR(xOf(l, 2), c.firstX + 11, 1e-3);
    EXPECT_FLOAT_EQ(l->baseline, 200);
    EXPECT_FLOAT_EQ(at(l, 0)->matrix.f, 200);
  }
}

// Solved extras: 1 point between letters, 4 more on each space; the character before a line-break
// mark (or the last one) gets none.
TEST_F(JustifyWriteTest, SolvedExtrasSpaceLettersAndWords) {
  ZPTLine* l = boxLine("ab cd\r");
  at(l, 5)->font = control;
  js.align = 'F';
  JLine* cand = candidate(l, 0, 200);
  ASSERT_EQ(zpJustifyWriteLine(&js, cand), 0);
  zpJustifySetExtras(&js, cand, 1, 4);
  const float expected[] = {50, 56, 62, 71, 77, 82};
  for (int i = 0; i < 6; i++) EXPECT_NEAR(xOf(l, i), expected[i], 1e-3) << "character " << i;
}

// A justified line that ends with a line break, and the last line of 'F', get natural spacing (no
// word spacing); the last line of 'f' is set right.
TEST_F(JustifyWriteTest, JustifiedLinesThatEndOrBreakAreSetNaturally) {
  struct Case {
    uint8_t align;
    bool lineBreak;
    bool more;
    float spaceAdvance;  // the space's own word spacing is 3
    float firstX;
  } cases[] = {
      {'F', true, true, 5, 50},
      {'F', false, false, 5, 50},
      {'f', false, false, 8, 50 + 200 - 18},  // set right, keeping its word spacing
      {'L', false, false, 8, 50},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(1, char(c.align)) + (c.lineBreak ? " with a line break" : ""));
    ZPTLine* l = boxLine(c.lineBreak ? "a b\r" : "a b");
    setOwnSpacing(at(l, 1), 0, 3);
    if (c.lineBreak) at(l, 3)->font = control;
    js.align = c.align;
    JLine* cand = candidate(l, 0, 200);
    cand->wordRatio = 1.2;
    if (c.more) {
      JLine* next = candidate(boxLine("z"), 0, 200, cand);
      next->y = 188;
    }
    ASSERT_NO_FATAL_FAILURE(write(cand));
    EXPECT_NEAR(xOf(l, 0), c.firstX, 1e-3);
    EXPECT_NEAR(xOf(l, 2) - xOf(l, 1), c.spaceAdvance, 1e-3);
    js.sentinel.next = nullptr;
  }
}

TEST_F(JustifyWriteTest, WritingAnUnchangedLineDoesNotAskForRepaint) {
  ZPTLine* l = boxLine("ab\n");
  at(l, 2)->font = control;
  for (int i = 0; i < 3; i++) at(l, i)->matrix.f = 200;
  ZPPoint pen{50, 200};
  zpTLPlaceChars(l, 0, l->count, &pen);
  l->needsRepaint = l->needsReflow = 0;
  l->cache = zpTLLayoutSnapshot(pool, l);
  js.firstLine = l;
  candidate(l, 0, 200);
  ASSERT_EQ(zpJustifyWriteConfig(&js), 0) << dvkErrorGetMessage();
  EXPECT_EQ(l->count, 3);
  EXPECT_EQ(l->needsRepaint, 0);
  EXPECT_EQ(l->needsReflow, 0);
  EXPECT_EQ(l->cache, nullptr);

  // The same characters written elsewhere are a change.
  l->cache = zpTLLayoutSnapshot(pool, l);
  js.sentinel.next = nullptr;
  candidate(l, 10, 200);
  ASSERT_EQ(zpJustifyWriteConfig(&js), 0) << dvkErrorGetMessage();
  EXPECT_NEAR(xOf(l, 0), 60, 1e-3);
  EXPECT_EQ(l->needsRepaint, 1);
  EXPECT_EQ(l->needsReflow, 1);
  EXPECT_EQ(js.firstLine, l);
}

TEST_F(JustifyWriteTest, AHyphenatedLineGetsARealHyphen) {
  ZPTLine* l = boxLine("ab");
  l->needsReflow = 0;
  JLine* cand = candidate(l, 0, 200);
  // The search ends the line with a hyphen entry that has no character yet.
  JWord* last = cand->wordsHead;
  auto chars = std::make_unique<JC[]>(4);
  std::copy(last->chars, last->chars + 2, chars.get());
  chars[2] = JC{'-', 1, nullptr};
  last->chars = chars.get();
  last->length = 3;
  jstrings.push_back(std::move(chars));
  cand->hyphenated = 1;
  ASSERT_EQ(zpJustifyWriteLine(&js, cand), 0) << dvkErrorGetMessage();
  ASSERT_EQ(l->count, 3);
  EXPECT_TRUE(zpTLGetUnichar(l, 2) == u'-' || zpTLGetUnichar(l, 2) == 0xAD);
  EXPECT_NEAR(last->chars[2].width, 5, 1e-4);
  EXPECT_EQ(l->needsReflow, 0);
}

TEST_F(JustifyWriteTest, LayoutStartsAfterTheLastLineWithCharacters) {
  std::vector<ZPTLine*> c = chain({"x\n", "", "", "y"});
  EXPECT_EQ(zpTLParaLayoutStart(c[3]), c[1]);
  EXPECT_EQ(zpTLParaLayoutStart(c[0]), c[0]);
  std::vector<ZPTLine*> d = chain({"", "", "y"});
  EXPECT_EQ(zpTLParaLayoutStart(d[2]), d[0]);
  EXPECT_EQ(zpTLParaLayoutStart(nullptr), nullptr);
}

// Before a justified search spaces carry no word spacing and blank markers no character spacing;
// other alignments keep the characters' own spacing.
TEST_F(JustifyWriteTest, SetUpClearsSpacingThatJustificationSolves) {
  struct Case {
    uint8_t align;
    float spaceAdvance, blankExtra;
  } cases[] = {{'F', 5, 0}, {'A', 5, 0}, {'L', 8, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(1, char(c.align)));
    ZPTLine* l = boxLine("a b");
    ASSERT_EQ(zpTLPutCharPtr(l, 3, &ch(ZPTL_BLANK)->header), 0);
    ASSERT_EQ(zpTLPutCharPtr(l, 4, &ch('c')->header), 0);
    setOwnSpacing(at(l, 1), 0, 3);
    setOwnSpacing(at(l, 3), 2, 0);
    js.align = c.align;
    ZPTLine* first = l;
    ASSERT_EQ(zpJustifySetupPara(&js, &first), 0);
    EXPECT_EQ(first, l);
    ZPPoint pen{0, 200};
    zpTLPlaceChars(l, 0, l->count, &pen);
    EXPECT_NEAR(xOf(l, 2) - xOf(l, 1), c.spaceAdvance, 1e-3);
    EXPECT_NEAR(xOf(l, 4) - xOf(l, 3), zpTextGetCodeAdvance(at(l, 3), ZPTL_BLANK) + c.blankExtra, 1e-3);
  }
}

TEST_F(JustifyWriteTest, FinishingEndsAtTheParagraphsLastLine) {
  std::vector<ZPTLine*> c = chain({"ab", "cd\r", "ef\n", "gh\n"});
  js.firstLine = c[0];
  EXPECT_EQ(zpJustifyFinishPara(&js), c[2]);
  js.firstLine = c[3];
  EXPECT_EQ(zpJustifyFinishPara(&js), c[3]);
  std::vector<ZPTLine*> open = chain({"ab", "cd"});
  js.firstLine = open[0];
  EXPECT_EQ(zpJustifyFinishPara(&js), open[1]);  // a story's unfinished paragraph ends with it
}

// The closing mark takes the largest size of its line; list labels do not count.
TEST_F(JustifyWriteTest, AParagraphMarkTakesTheLargestSize) {
  ZPTLine* l = boxLine("#ab\n");
  at(l, 3)->font = control;
  at(l, 0)->flags |= ZPTEXT_LIST_LABEL;
  at(l, 0)->effectiveFontSize = 30;
  at(l, 1)->effectiveFontSize = 14;
  float size = zpTLParaMarkSize(l);
  if (dvkErrorGetCode() == DVK_ERR_NOT_IN_VERSION) GTEST_SKIP() << "character sizes are not built yet";
  EXPECT_FLOAT_EQ(size, 14);
  EXPECT_EQ(zpTLParaMarkSize(boxLine("\n")), 0);
}

// A text line of an owner and a tab segment: both are bound to the owner's text line, the segment
// starts where its stop puts it and the tab before it takes up the gap.
TEST_F(JustifyWriteTest, TabSegmentsShareTheirTextLineAndFillTheGap) {
  struct Case {
    uint32_t type;
    float tabPos, right;
    float bX;
  } cases[] = {
      {'R', 100, 100, 145},    // "b" ends at the stop
      {'C', 60, 120, 107.5f},  // centred on it
      {'L', 40, 200, 90},      // starts at it
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(1, char(c.type)));
    ZPDict* para = zpDictCreate(doc);
    ZPDict* stop = zpStyleAddTab(para, ZPTAB_LEFT, 150);
    ASSERT_EQ(zpDictPutInt(stop, "TabInheritsFID", 0), 0);
    js = ZPJustify{};
    js.align = 'L';
    js.attribs = para;
    ZPTLine* first = boxLine("a\t");
    ZPTLine* second = boxLine("c\n", first);
    ZPTLine* next = boxLine("next", second);
    ZPText* tab = at(first, 1);
    tab->font = control;
    tab->textAttribs = zpDictCreate(doc);
    ASSERT_EQ(zpDictPutInt(tab->textAttribs, "FID", 3), 0);
    js.firstLine = first;

    JLine* owner = candidate(first, 0, 200);
    ZPTLine* scratch = boxLine("b");
    JLine* seg = candidate(scratch, owner->end, c.right, owner);
    seg->line = first;
    seg->owner = owner;
    seg->tabType = c.type;
    seg->tabPos = c.tabPos;
    seg->left = c.type == 'L' ? c.tabPos : owner->end;
    seg->end = seg->left + 5;
    seg->y = 195;
    JLine* last = candidate(second, 0, 200, seg);
    last->line = next;  // the search's guess; binding gives it the next text line of the paragraph
    last->y = 180;

    ASSERT_EQ(zpJustifyWriteConfig(&js), 0) << dvkErrorGetMessage();
    EXPECT_EQ(seg->line, first);
    EXPECT_EQ(last->line, second);
    ASSERT_EQ(first->count, 3);
    EXPECT_NEAR(xOf(first, 2), c.bX, 1e-3);
    EXPECT_FLOAT_EQ(first->baseline, 195);  // the lowest of its segments
    EXPECT_FLOAT_EQ(second->baseline, 180);
    EXPECT_EQ(zpDictProbe(tab->textAttribs, "FID"), nullptr);  // its stop does not pass the field on
    EXPECT_EQ(text(next), u"next");
  }
}

// A decimal stop puts the number's decimal point on it, or, for a number without one, its end; a
// number too long for the room before the stop starts where the tab does.
TEST_F(JustifyWriteTest, ADecimalSegmentPutsItsPointOnTheStop) {
  const struct {
    const char* number;
    float tabPos;
  } cases[] = {{"12.5", 100}, {"3.25", 100}, {"100.125", 100}, {"42", 100}, {"123456.5", 20}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.number);
    js = ZPJustify{};
    js.align = 'L';
    js.attribs = zpDictCreate(doc);
    ZPTLine* first = boxLine("x\t");
    ZPTLine* second = boxLine("c\n", first);
    at(first, 1)->font = control;
    js.firstLine = first;
    JLine* owner = candidate(first, 0, 200);
    const std::string number = c.number;
    JLine* seg = candidate(boxLine(number), owner->end, 200, owner);
    seg->line = first;
    seg->owner = owner;
    seg->tabType = 'D';
    seg->tabPos = c.tabPos;
    seg->y = 195;
    const float tabEnd = owner->end;
    JLine* last = candidate(second, 0, 200, seg);
    last->y = 180;
    ASSERT_EQ(zpJustifyWriteConfig(&js), 0) << dvkErrorGetMessage();
    ASSERT_EQ(first->count, int32_t(2 + number.size()));
    const size_t point = number.find('.');
    const float boxLeft = 50;
    if (c.tabPos < 50) {
      EXPECT_NEAR(xOf(first, 2), boxLeft + tabEnd, 1e-3);
    } else if (point != std::string::npos) {
      EXPECT_NEAR(xOf(first, int32_t(2 + point)), boxLeft + c.tabPos, 1e-3);
    } else {
      ZPText* lastDigit = at(first, first->count - 1);
      const float advance = zpTextGetAdvance(lastDigit, lastDigit->charSpacing, lastDigit->font,
                                             zpTextGetCode(&lastDigit->header));
      EXPECT_NEAR(xOf(first, first->count - 1) + advance, boxLeft + c.tabPos, 1e-3);
    }
  }
}

}  // namespace

