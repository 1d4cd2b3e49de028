// Caret, character boxes, repaint areas and hit testing of text lines whose geometry the test sets
// out by hand: characters 10 points wide in a box from x 50 to 250 and y 600 to 700.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "content/zpvisual.h"
#include "text/zptlselect.h"
#include "pdf/zpfdict.h"
#include "runtime/quad.h"
#include "test_zptline_fixture.h"
#include "text/zptline_caret.h"
#include "text/zpstyle.h"

namespace {

class CaretTest : public TextLineTest {
 protected:
  ZPTextGalley* galley = nullptr;

  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(TextLineTest::SetUp());
    galley = reinterpret_cast<ZPTextGalley*>(zpVisualCreate(page->visPool, ZPVISUAL_TEXT_GALLEY, nullptr));
    ASSERT_NE(galley, nullptr);
    zpGroupSetKind(&galley->group.header, ZPGROUP_TEXT);
    galley->group.header.bbox = ZPRect{700, 50, 600, 250};
    dvkRectToQuad(&galley->group.header.quad, &galley->group.header.bbox);
  }

  // A line of the box from bottom to top, its characters 10 wide from x, turned by angle degrees
  // about the origin; after the given line.
  ZPTLine* placed(const std::string& s, float x, float bottom, float top, ZPTLine* after = nullptr,
                  double angle = 0) {
    ZPTLine* l = line(s, after, galley);
    if (!galley->firstLine) galley->firstLine = l;
    ZPRect all{top, x, bottom, x + 10 * float(s.size())};
    for (int32_t i = 0; i < l->count; i++) {
      ZPVisual* v = l->chars[i];
      v->bbox = ZPRect{top, x + 10 * i, bottom, x + 10 * i + 10};
      dvkRectToQuad(&v->quad, &v->bbox);
      turnQuad(&v->quad, angle);
      dvkQuadBounds(&v->bbox, &v->quad);
    }
    if (l->count == 0) all.right = x;
    dvkRectToQuad(&l->quad, &all);
    turnQuad(&l->quad, angle);
    dvkQuadBounds(&l->box, &l->quad);
    l->fullBox = l->box;
    l->dirtyBox = ZPRect{};
    return l;
  }

  static void turnQuad(ZPQuad* q, double angle) {
    if (angle != 0)
      for (ZPPoint& p : q->pt) zpPointRotate(&p, angle, 0, 0);
  }

  static ZPPoint centreOf(ZPTLine* l, int32_t i) {
    ZPPoint c;
    dvkQuadCentre(&c, &l->chars[i]->quad);
    return c;
  }
};

void expectRect(const ZPRect& r, float left, float bottom, float right, float top) {
  EXPECT_FLOAT_EQ(r.left, left);
  EXPECT_FLOAT_EQ(r.bottom, bottom);
  EXPECT_FLOAT_EQ(r.right, right);
  EXPECT_FLOAT_EQ(r.top, top);
}

TEST_F(CaretTest, CharacterBoxesAndTheZeroWidthBoxesAtTheEnd) {
  ZPTLine* l = placed("abc", 60, 680, 690);
  ZPRect r;
  ASSERT_NE(zpTLGetCharBBox(l, 1, &r), nullptr);
  expectRect(r, 70, 680, 80, 690);
  ASSERT_NE(zpTLGetCharBBox(l, 3, &r), nullptr);  // after the last character
  expectRect(r, 90, 680, 90, 690);
  ZPTLine* empty = placed("", 120, 660, 670, l);
  ASSERT_NE(zpTLGetCharBBox(empty, 0, &r), nullptr);  // at the line's start
  expectRect(r, 120, 660, 120, 670);
  for (int32_t bad : {-1, 4}) {
    dvkErrorClear();
    EXPECT_EQ(zpTLGetCharBBox(l, bad, &r), nullptr) << bad;
    EXPECT_EQ(dvkErrorGetCode(), DVK_ERR_OUT_OF_RANGE);
    EXPECT_STREQ(dvkErrorGetMessage(), "zpTLGetCharBBox");
  }
  EXPECT_EQ(zpTLGetCharBBox(empty, 1, &r), nullptr);
}

TEST_F(CaretTest, CaretStandsOnTheCharacterAndOnTheLastOneAtTheEnd) {
  ZPTLine* l = placed("abc", 60, 680, 690);
  ZPQuad q;
  int32_t vertical = 7, rtl = 7;
  ASSERT_EQ(zpTLGetCaretPos(l, 0, &q, &vertical, &rtl), 0);
  EXPECT_EQ(vertical, 0);
  EXPECT_EQ(rtl, 0);
  ZPRect b;
  dvkQuadBounds(&b, &q);
  expectRect(b, 60, 680, 70, 690);
  ASSERT_EQ(zpTLGetCaretPos(l, 3, &q, &vertical, &rtl), 0);
  dvkQuadBounds(&b, &q);
  expectRect(b, 80, 680, 90, 690);
  zpVisualAsText(l->chars[0])->direction = 1;
  ASSERT_EQ(zpTLGetCaretPos(l, 1, &q, &vertical, &rtl), 0);
  EXPECT_EQ(rtl, 1);

  const struct {
    ZPTLine* line;
    int32_t index;
    int code;
    const char* message;
  } failures[] = {
      {nullptr, 0, DVK_ERR_NO_SUCH_OBJECT, "Line is empty"},
      {placed("", 60, 660, 670, l), 0, DVK_ERR_NO_SUCH_OBJECT, "Line is empty"},
      {l, -1, DVK_ERR_OUT_OF_RANGE, "caret pos undefined"},
      {l, 4, DVK_ERR_OUT_OF_RANGE, "caret pos undefined"},
  };
  for (const auto& f : failures) {
    SCOPED_TRACE(f.index);
    dvkErrorClear();
    EXPECT_EQ(zpTLGetCaretPos(f.line, f.index, &q, &vertical, &rtl), f.code);
    EXPECT_STREQ(dvkErrorGetMessage(), f.message);
  }
}

// Three lines at the top of the box; each point names the line it should find.
TEST_F(CaretTest, HitTestRanksLinesByQuadBandAndNearness) {
  ZPTLine* a = placed("first line\n", 60, 680, 690);
  ZPTLine* b = placed("second\n", 60, 660, 670, a);
  ZPTLine* c = placed("third\n", 60, 640, 650, b);
  const struct {
    float x, y;
    ZPTLine* expected;
    const char* why;
  } cases[] = {
      {75, 665, b, "inside the second line's quad"},
      {200, 686, a, "right of the first line's text, in its band"},
      {100, 674, b, "between lines: the band with the nearer centre"},
      {100, 610, c, "below the text in the box: the last line"},
      {20, 645, c, "left of the box at the third line's height"},
      {150, 760, a, "above the box: the first line"},
      {300, 500, c, "below and beside the box: the nearest band"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.why);
    EXPECT_EQ(zpTLFindLineAt(c, page, k.x, k.y), k.expected);  // any line of the chain starts it
  }
  // Between a short line and a tall one: nearer the tall line's edge but the short line's centre.
  ZPTLine* small = placed("s\n", 60, 640, 650);
  placed("T\n", 60, 600, 630, small);
  EXPECT_EQ(zpTLFindLineAt(small, page, 150, 633), small);
  // A point within the tolerance of a quad outside the box counts as inside it.
  ZPTLine* outside = placed("out\n", 260, 500, 510, c);
  EXPECT_EQ(zpTLFindLineAt(a, page, 300.5f, 505), outside);
}

// The blanks that end a line stand past its quad, which stops at its last visible character: a
// point on one of them finds that line, not the line whose band is nearer, and a point past them
// does not.
TEST_F(CaretTest, HitTestFindsALineByTheBlanksThatEndIt) {
  ZPTLine* a = placed("ab   \n", 60, 600, 610);
  ZPRect visible{610, 60, 600, 80};
  dvkRectToQuad(&a->quad, &visible);
  ZPTLine* b = placed("cdefghijkl\n", 60, 610, 616, a);
  EXPECT_EQ(zpTLFindLineAt(a, page, 95, 609.5f), a);
  EXPECT_EQ(zpTLFindLineAt(a, page, 125, 609.5f), b);
}

TEST_F(CaretTest, HitTestPrefersTheLaterOfOverlappingLinesAndSkipsWhatCannotAnswer) {
  ZPTLine* a = placed("abc\n", 60, 680, 690);
  ZPTLine* b = placed("abc\n", 60, 682, 692, a);  // overlaps the first, its centre farther away
  EXPECT_EQ(zpTLFindLineAt(a, page, 70, 683), b);
  // A clipped-away line is passed over; so are empty lines and lines of other pages.
  zpTLSetClipped(b, 1);
  EXPECT_EQ(zpTLFindLineAt(a, page, 70, 691), a);
  ZPTLine* empty = placed("", 60, 600, 610, b);
  EXPECT_EQ(zpTLFindLineAt(a, page, 60, 605), a);
  zpTLSetClipped(a, 1);
  EXPECT_EQ(zpTLFindLineAt(empty, page, 70, 685), nullptr);
  EXPECT_EQ(zpTLFindLineAt(nullptr, page, 70, 685), nullptr);
  zpTLSetClipped(a, 0);
  alignas(8) char elsewhere[8];  // another page: only compared, never read
  EXPECT_EQ(zpTLFindLineAt(a, reinterpret_cast<ZPPage*>(elsewhere), 70, 685), nullptr);

  ZPTLHit hit;
  zpTLHitInit(&hit);
  EXPECT_EQ(hit.line, nullptr);
  EXPECT_EQ(hit.cls, 0);
  EXPECT_FLOAT_EQ(hit.distance, 1000000);
  ZPPoint p{65, 685};
  zpTLFindNearestLine(&hit, page, a, &p, 1.0f);
  EXPECT_EQ(hit.line, a);
  EXPECT_EQ(hit.cls, 2);
  EXPECT_FLOAT_EQ(hit.distance, 0);
}

TEST_F(CaretTest, IndexAtAPointIsTheNearestCharacterOnStraightAndTurnedLines) {
  for (double angle : {0.0, 30.0, 90.0, -135.0}) {
    SCOPED_TRACE(angle);
    ZPTLine* l = placed("word", 60, 680, 690, nullptr, angle);
    for (int32_t i = 0; i < l->count; i++) {
      ZPPoint c = centreOf(l, i);
      EXPECT_EQ(zpTLGetCharIndexAt(l, c.x + 3, c.y - 2), i);  // off centre, still nearest
    }
    // Beyond the end: the place after the last character; before the start: the first.
    ZPPoint past{110, 685}, before{20, 685};
    zpPointRotate(&past, angle, 0, 0);
    zpPointRotate(&before, angle, 0, 0);
    EXPECT_EQ(zpTLGetCharIndexAt(l, past.x, past.y), 4);
    EXPECT_EQ(zpTLGetCharIndexAt(l, before.x, before.y), 0);
  }
}

TEST_F(CaretTest, IndexAtAPointSkipsLabelsAndNeverPassesAFinalMark) {
  ZPTLine* para = placed("ab\n", 60, 680, 690);
  ZPTLine* broken = placed("ab\r", 60, 660, 670, para);
  for (ZPTLine* l : {para, broken}) EXPECT_EQ(zpTLGetCharIndexAt(l, 200, l->box.bottom + 5), 2);
  ZPTLine* labelled = placed("*ab", 60, 640, 650, broken);
  zpVisualAsText(labelled->chars[0])->flags |= ZPTEXT_LIST_LABEL;
  EXPECT_EQ(zpTLGetCharIndexAt(labelled, 62, 645), 1);
  ZPTLine* empty = placed("", 60, 620, 630, labelled);
  EXPECT_EQ(zpTLGetCharIndexAt(empty, 60, 625), 0);
}

// The caret goes to the nearer edge of the character under the point: after it from its middle
// on in the reading direction (a right-to-left character's start is its right edge), never after
// a final mark.
TEST_F(CaretTest, CaretAtAPointIsTheNearerEdgeOfTheCharacterUnderIt) {
  for (double angle : {0.0, 90.0, -135.0}) {
    SCOPED_TRACE(angle);
    ZPTLine* l = placed("word", 60, 680, 690, nullptr, angle);
    for (int32_t i = 0; i < l->count; i++)
      for (float dx : {-3.0f, 3.0f}) {
        ZPPoint p{float(60 + 10 * i + 5 + dx), 685};
        zpPointRotate(&p, angle, 0, 0);
        EXPECT_EQ(zpTLGetCaretIndexAt(l, p.x, p.y), dx < 0 ? i : i + 1) << i << " " << dx;
      }
  }
  ZPTLine* rtl = placed("ab", 60, 660, 670);
  for (int32_t i = 0; i < rtl->count; i++) zpVisualAsText(rtl->chars[i])->direction = 1;
  EXPECT_EQ(zpTLGetCaretIndexAt(rtl, 62, 665), 1);
  EXPECT_EQ(zpTLGetCaretIndexAt(rtl, 68, 665), 0);
  ZPTLine* para = placed("ab\n", 60, 640, 650, rtl);
  EXPECT_EQ(zpTLGetCaretIndexAt(para, 78, 645), 2);
  EXPECT_EQ(zpTLGetCaretIndexAt(para, 88, 645), 2);
  ZPTLine* empty = placed("", 60, 620, 630, para);
  EXPECT_EQ(zpTLGetCaretIndexAt(empty, 60, 625), 0);
}

TEST_F(CaretTest, RepaintAreaIsTheBandAcrossTheBoxWithWhatChanged) {
  ZPTLine* l = placed("abc", 60, 680, 690);
  l->fullBox = ZPRect{690, 60, 680, 100};  // trailing blanks reach further than the quad
  ZPRect r;
  ASSERT_EQ(zpTLGetPageRect(l, &r), 1);
  expectRect(r, 50, 680, 250, 690);  // nothing changed yet: the band
  expectRect(l->dirtyBox, 60, 680, 100, 690);
  // A character moved away: its old place and its new box are repainted.
  l->dirtyBox = ZPRect{695, 40, 675, 90};
  l->chars[2]->bbox = ZPRect{697, 80, 687, 90};
  ASSERT_EQ(zpTLGetPageRect(l, &r), 1);
  expectRect(r, 40, 675, 250, 697);
  expectRect(l->dirtyBox, 60, 680, 100, 690);
  EXPECT_EQ(zpTLGetPageRect(nullptr, &r), 0);
}

// On a page shown upside down every answer is in the page's displayed space, and the repaint area
// holds the changed area where it is shown, not mapped twice.
TEST_F(CaretTest, AnswersAreInTheDisplayedSpaceOfATurnedPage) {
  ZPTLine* l = placed("abc", 60, 280, 290);
  galley->group.header.bbox = ZPRect{295, 50, 200, 250};
  dvkRectToQuad(&galley->group.header.quad, &galley->group.header.bbox);
  ZPRect media{300, 0, 0, 300};
  DVKQuadSpace space;
  zpPageFillQuadSpace(&space, &media, 2);
  zpPageSetQuadSpace(page, &space, 2);
  ZPRect r;
  ASSERT_NE(zpTLGetCharBBox(l, 0, &r), nullptr);
  expectRect(r, 230, 10, 240, 20);
  ZPQuad q;
  ASSERT_EQ(zpTLGetCaretPos(l, 3, &q, nullptr, nullptr), 0);
  dvkQuadBounds(&r, &q);
  dvkRectNormalise(&r);
  expectRect(r, 210, 10, 220, 20);
  l->dirtyBox = ZPRect{292, 40, 280, 90};
  ASSERT_EQ(zpTLGetPageRect(l, &r), 1);
  expectRect(r, 50, 8, 260, 20);
  zpPageClearQuadSpace(page);
}

TEST_F(CaretTest, WordEnumeratorKeepsItsRangeAndStartsAtALetter) {
  std::vector<ZPTLine*> lines = chain({"ab, cd", "  ef\n"});
  ZPTLEnumWords* w = zpTLEnumWords(lines[0], 4, lines[0], 1);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->guard, lines[0]);  // end before start in one line
  EXPECT_EQ(w->endLine, lines[0]);
  EXPECT_EQ(w->endIndex, 1);
  const struct {
    ZPTLine* line;
    int32_t index;
    ZPTLine* expectedLine;
    int32_t expectedIndex;
  } resets[] = {
      {lines[0], 0, lines[0], 1},  // the character at the position is not tested
      {lines[0], 1, lines[0], 4},  // past the comma and the space
      {lines[0], 5, lines[1], 2},  // on into the next line
      {lines[1], 3, nullptr, 0},   // no letter before the text ends
  };
  for (const auto& r : resets) {
    zpTLEnumWordsReset(w, r.line, r.index);
    EXPECT_EQ(w->line, r.expectedLine) << r.index;
    EXPECT_EQ(w->index, r.expectedIndex) << r.index;
  }
  free(w);
}

// The words of a range in order, each with its selection; a soft hyphen at a line's end joins a
// word's halves. The range ends before the first word that begins at or past its end; a range
// whose end lies before its start in one line runs to the text's end.
TEST_F(CaretTest, WordEnumeratorGivesTheWordsOfItsRangeAndWhyItStopped) {
  std::vector<ZPTLine*> lines = chain({"The cat's  hat, co\xad", "de on a mat\n"});
  ZPText* soft = zpVisualAsText(lines[0]->chars[18]);
  soft->textAttribs = zpDictCreate(doc);
  zpStyleSetInt(soft->textAttribs, "SoftHyphen", 1);
  // Each word as TEXT@LINE,INDEX, the place where its selection starts.
  auto walk = [&](ZPTLEnumWords* w) {
    std::vector<std::u16string> got;
    for (int n = 0; n < 20; n++) {
      ichar* text = nullptr;
      ZPTLSelect* selection = nullptr;
      if (!zpTLEnumWordsNext(w, &text, &selection)) break;
      ZPTLine* l = nullptr;
      int32_t i = -1;
      EXPECT_TRUE(zpTLSelectGetStart(selection, &l, &i));
      int line = l == lines[0] ? 0 : l == lines[1] ? 1 : -1;
      std::string where = "@" + std::to_string(line) + "," + std::to_string(i);
      got.push_back((text ? std::u16string(reinterpret_cast<const char16_t*>(text)) : u"(null)") +
                    std::u16string(where.begin(), where.end()));
      free(text);
      free(selection);
    }
    return got;
  };
  const struct {
    int startLine, startIndex, endLine, endIndex;
    std::vector<std::u16string> words;
    int32_t reason;
  } cases[] = {
      {0, 0, 1, 6, {u"The@0,0", u"cat's@0,4", u"hat@0,11", u"code@0,16", u"on@1,3"}, ZPTL_WORDS_RANGE_END},
      {0, 5, 1, 4, {u"cat's@0,4", u"hat@0,11", u"code@0,16", u"on@1,3"}, ZPTL_WORDS_RANGE_END},
      {0, 0, 0, 13, {u"The@0,0", u"cat's@0,4", u"hat@0,11"}, ZPTL_WORDS_RANGE_END},
      {0, 12, 1, 11, {u"hat@0,11", u"code@0,16", u"on@1,3", u"a@1,6", u"mat@1,8"}, ZPTL_WORDS_RANGE_END},
      // End before start in one line: on to the text's end.
      {0, 5, 0, 1, {u"cat's@0,4", u"hat@0,11", u"code@0,16", u"on@1,3", u"a@1,6", u"mat@1,8"}, ZPTL_WORDS_TEXT_END},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.startLine << "," << c.startIndex << " - " << c.endLine << "," << c.endIndex);
    ZPTLEnumWords* w =
        zpTLEnumWords(lines[size_t(c.startLine)], c.startIndex, lines[size_t(c.endLine)], c.endIndex);
    ASSERT_NE(w, nullptr);
    w->reason = 99;
    EXPECT_EQ(walk(w), c.words);
    EXPECT_EQ(w->line, nullptr);
    EXPECT_EQ(w->reason, c.reason);
    // Exhausted it stays so, with empty outputs.
    ichar* text = reinterpret_cast<ichar*>(1);
    ZPTLSelect* selection = reinterpret_cast<ZPTLSelect*>(1);
    EXPECT_EQ(zpTLEnumWordsNext(w, &text, &selection), 0);
    EXPECT_EQ(text, nullptr);
    EXPECT_EQ(selection, nullptr);
    EXPECT_EQ(w->reason, c.reason);
    free(w);
  }
}

// No word at the start (an empty line) is a failure the caller can tell from the end of the text.
TEST_F(CaretTest, WordEnumeratorOnAnEmptyLineReportsNoWord) {
  std::vector<ZPTLine*> lines = chain({"", "ab\n"});
  ZPTLEnumWords* w = zpTLEnumWords(lines[0], 0, lines[1], 2);
  ASSERT_NE(w, nullptr);
  ichar* text = nullptr;
  ZPTLSelect* selection = nullptr;
  dvkErrorClear();
  EXPECT_EQ(zpTLEnumWordsNext(w, &text, &selection), 0);
  EXPECT_EQ(w->reason, ZPTL_WORDS_NO_WORD);
  EXPECT_EQ(dvkErrorGetCode(), DVK_ERR_OUT_OF_RANGE);
  EXPECT_EQ(w->line, lines[0]);
  EXPECT_EQ(text, nullptr);
  EXPECT_EQ(selection, nullptr);
  free(w);
}

}  // namespace
