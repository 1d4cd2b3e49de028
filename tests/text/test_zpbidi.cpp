// Bidirectional text: directions, the order of glyphs laid out from mixed Hebrew and English text
// and the reading order read back from display order (both judged by fribidi), reading order and
// back through the display list (also when a line cannot be put back, and the page's mark of it),
// combining marks of right-to-left text before their bases in display order (the letters in
// fribidi's order), left-to-right marks, trimming blanks, splitting negatively spaced runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <numeric>
#include <sstream>
#include <string>
#include <vector>

#include "content/zpgroup.h"
#include "content/zppagestream.h"
#include "document/zpdoc.h"
#include "text/zppagetext.h"
#include "text/zptlchars.h"
#include "fonts/zpfont.h"
#include "pdf/zpfdict.h"
#include "pdf/zpsettings.h"
#include "test_zptline_fixture.h"
#include "text/zpbidi.h"
#include "text/zptextcluster.h"
#include "text/zptline.h"
#include "text/zptlstyle.h"
#include "tool_testutil.h"

namespace {

// UTF-8 of ASCII, the soft hyphen and Hebrew letters to the bytes of the fixture's line text: ASCII
// and U+00AD as themselves, a Hebrew letter U+05D0 + k as the stand-in 0xE0 + k, which
// hebrewAsUnicode then makes that letter.
std::string standIns(const std::string& utf8) {
  std::string out;
  for (size_t i = 0; i < utf8.size(); i++) {
    unsigned char b = static_cast<unsigned char>(utf8[i]);
    if (b < 0x80) {
      out += char(b);
      continue;
    }
    unsigned cp = ((b & 0x1Fu) << 6) | (static_cast<unsigned char>(utf8[++i]) & 0x3Fu);
    EXPECT_TRUE(cp == 0xAD || (cp >= 0x5D0 && cp <= 0x5EA)) << cp;
    out += char(cp == 0xAD ? 0xAD : 0xE0 + (cp - 0x5D0));
  }
  return out;
}

}  // namespace

// Lines of the fixture whose Hebrew letters are characters stored as their Unicode values (the
// fixture's font has no codes for them), as typed text the font cannot show is.
class BidiTest : public TextLineTest {
 protected:
  uint8_t wasBidi = 0;

  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(TextLineTest::SetUp());
    wasBidi = zpSetBidi(1);
  }

  void TearDown() override {
    zpSetBidi(wasBidi);
    TextLineTest::TearDown();
  }

  void hebrewAsUnicode(ZPTLine* l) {
    for (int32_t i = 0; i < l->count; i++) {
      ZPText* t = zpVisualAsText(l->chars[i]);
      uint16_t& code = t->chars->chars[0].code;
      if (t->font == control || code < 0xE0 || code > 0xFA) continue;
      code = uint16_t(0x5D0 + (code - 0xE0));
      t->flags |= ZPTEXT_UNICODE;
    }
  }

  // Gives the line's characters but its layout marks Helvetica: the fixture's font has no program
  // to ask for glyphs (mirrors, empty glyphs), the standard font's substitute has.
  void inHelvetica(ZPTLine* l) {
    ZPDict* d = zpDictCreate(doc);
    zpDictPutName(d, "Type", "Font");
    zpDictPutName(d, "Subtype", "Type1");
    zpDictPutName(d, "BaseFont", "Helvetica");
    ZPFont* helvetica = zpFontLoadFromDict(doc, d, nullptr);
    ASSERT_NE(helvetica, nullptr) << dvkErrorGetMessage();
    for (int32_t i = 0; i < l->count; i++)
      if (ZPText* t = zpVisualAsText(l->chars[i]); t->font != control) t->font = helvetica;
  }

  // A line of the text (UTF-8; '\n' a paragraph mark), linked after the given line.
  ZPTLine* mixed(const std::string& utf8, ZPTLine* after = nullptr, ZPTextGalley* galley = nullptr) {
    ZPTLine* l = line(standIns(utf8), after, galley);
    hebrewAsUnicode(l);
    return l;
  }

  // A paragraph line of the text (UTF-8), laid out from x = 100, ended by a paragraph mark.
  ZPTLine* laidOutLine(const std::string& utf8) {
    ZPTLine* l = mixed(utf8 + "\n");
    ZPPoint pen{100, 200};
    zpTLPlaceCharsFrom(l, 0, &pen);
    return l;
  }

  static float startX(const ZPVisual* v) { return zpCharGetStart(&zpVisualAsText(v)->chars->chars[0]).x; }

  // Indexes of the line's first n characters as their glyphs stand from left to right.
  static std::vector<int> leftToRight(ZPTLine* l, int n) {
    std::vector<int> order(static_cast<size_t>(n));
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return startX(l->chars[a]) < startX(l->chars[b]); });
    return order;
  }

  // The characters of the page's display list that are in the line, in list order.
  std::vector<ZPVisual*> listOrder(ZPTLine* l) {
    std::vector<ZPVisual*> out;
    for (ZPVisual* v = zpPageGetVisList(page, nullptr); v; v = zpVisualWalkNext(v))
      if (std::find(l->chars, l->chars + l->count, v) != l->chars + l->count) out.push_back(v);
    return out;
  }
};

TEST_F(BidiTest, DirectionsOfTexts) {
  struct Case {
    const char16_t* text;
    int direction;
  } cases[] = {
      {u"Hello", ZP_BIDI_LTR},
      {u"\u05E9\u05DC\u05D5\u05DD", ZP_BIDI_RTL},
      {u"Hello \u05E9\u05DC\u05D5\u05DD", ZP_BIDI_MIXED},
      {u"", ZP_BIDI_NO_OBJECT},
      {nullptr, ZP_BIDI_NO_OBJECT},
  };
  for (const Case& c : cases) {
    const ichar* text = reinterpret_cast<const ichar*>(c.text);
    EXPECT_EQ(zpBidiGetDirection(text), c.direction);
    EXPECT_EQ(zpBidiIsLeftToRight(text), c.direction == ZP_BIDI_LTR ? 1 : 0);
  }
  // With the setting off every text runs left to right and no paragraph is reordered.
  zpSetBidi(0);
  EXPECT_EQ(zpBidiGetDirection(reinterpret_cast<const ichar*>(u"\u05E9\u05DC")), ZP_BIDI_LTR);
  ZPTLine* l = laidOutLine("\xD7\xA9\xD7\x9C abc");
  l->bidiPending = 0;
  EXPECT_EQ(zpTLGetParaDirection(l), ZP_BIDI_LTR);
  EXPECT_EQ(zpBidiParaToLogical(l), 0);
  EXPECT_EQ(zpBidiTLineToVisual(l), 0);
  EXPECT_EQ(text(l), u"\u05E9\u05DC abc\n");
}

// The order in which the glyphs of a laid-out paragraph stand equals the visual order fribidi gives
// for the same text, for paragraphs of either base direction.
TEST_F(BidiTest, LaidOutGlyphsStandInFribidisVisualOrder) {
  if (!have("fribidi")) GTEST_SKIP() << "fribidi (libfribidi-bin) is not installed";
  const char* texts[] = {
      "Hello \xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D \xD7\xA2\xD7\x95\xD7\x9C\xD7\x9D world",
      "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D world \xD7\xA2\xD7\x95\xD7\x9C\xD7\x9D",
      "\xD7\x90\xD7\x91\xD7\x92 (abc) \xD7\x93\xD7\x94\xD7\x95!",
      "one \xD7\x90\xD7\x91\xD7\x92, \xD7\x93\xD7\x94\xD7\x95 two",
  };
  for (const char* utf8 : texts) {
    ToolRun r = runStdout("printf '%s' " + q(utf8) + " | fribidi --vtol --novisual --nobreak");
    ASSERT_EQ(r.status, 0) << r.out;
    std::vector<int> expected;
    std::istringstream in(r.out);
    for (int i; in >> i;) expected.push_back(i);

    ZPTLine* l = laidOutLine(utf8);
    int n = l->count - 1;  // the paragraph mark is not text
    ASSERT_EQ(int(expected.size()), n) << utf8;
    std::vector<int> logical(static_cast<size_t>(n));
    std::iota(logical.begin(), logical.end(), 0);
    ASSERT_EQ(leftToRight(l, n), logical);
    ASSERT_EQ(zpBidiSetParaLevels(l), 0);
    ASSERT_EQ(zpBidiLayoutParaLines(l), l);
    EXPECT_EQ(leftToRight(l, n), expected) << utf8;
    EXPECT_EQ(zpTLChainHasRTL(l), 1);
  }
}

// Every character is one unit of the paragraph's text, so each line's range holds its own
// characters also after a soft hyphen on an earlier line.
TEST_F(BidiTest, LevelsOfEachLineOfAParagraph) {
  ZPTLine* first = mixed("ab\xC2\xAD" "c ");
  ZPTLine* second = mixed("\xD7\x90\xD7\x91 de \xD7\x92\n", first);
  for (int32_t i = 0; i < first->count; i++) zpVisualAsText(first->chars[i])->direction = 1;
  ASSERT_EQ(zpBidiSetParaLevels(first), 0);
  std::vector<int> levels;
  for (ZPTLine* l : {first, second})
    for (int32_t i = 0; i < l->count - (l == second ? 1 : 0); i++) levels.push_back(zpVisualAsText(l->chars[i])->direction);
  EXPECT_EQ(levels, (std::vector<int>{0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 1}));
  EXPECT_EQ(zpTLGetParaDirection(second), ZP_BIDI_MIXED);
  EXPECT_EQ(zpTLIsParaRTL(second), 0);
}

TEST_F(BidiTest, VisualSortBreaksTiesByMarkThenLaterVisual) {
  auto at = [&](int code, float x, int16_t index) {
    ZPText* t = ch(code);
    zpCharSetStart(&t->chars->chars[0], ZPPoint{x, 200});
    t->header.pageIndex = index;
    return &t->header;
  };
  ZPVisual* a = at('a', 10, 5);
  ZPVisual* b = at('b', 10, 7);
  ZPVisual* c = at('c', 5, 9);
  ZPVisual* mark = at(ZP_BIDI_LRM, 10, 1);
  std::vector<ZPVisual*> chars{a, b, c, mark};
  ASSERT_EQ(zpTLSortVisual(nullptr, chars.data(), 4), 0);
  EXPECT_EQ(chars, (std::vector<ZPVisual*>{c, mark, b, a}));
  EXPECT_EQ(zpTLSortVisual(nullptr, nullptr, 1), DVK_ERR_INVALID_ARG);
}

// Page content holds right-to-left text in display order. The reading-order pass turns the line
// into logical text; the display-order pass puts the characters back into their order in the
// display list. When the second cannot finish, the unlinked characters go back where they stood.
TEST_F(BidiTest, ReadingOrderAndBackThroughTheDisplayList) {
  // A Hebrew word between English ones in display order: its last letter stands first.
  ZPTLine* l = laidOutLine("abc \xD7\x9D\xD7\x95\xD7\x9C\xD7\xA9 def");
  for (int32_t i = 0; i < l->count - 1; i++) zpPageAddVisual(page, l->chars[i]);
  l->bidiPending = 0;
  std::vector<ZPVisual*> display(l->chars, l->chars + l->count - 1);
  ASSERT_EQ(listOrder(l), display);

  int rc = zpBidiParaToLogical(l);
  if (rc) {
    EXPECT_EQ(rc, DVK_ERR_NOT_IN_VERSION) << dvkErrorGetMessage();  // shaping the result
  }
  EXPECT_EQ(text(l), u"abc \u05E9\u05DC\u05D5\u05DD def\n");
  EXPECT_EQ(l->bidiPending, 1);
  EXPECT_EQ(zpVisualAsText(l->chars[5])->direction, 1);
  EXPECT_EQ(zpVisualAsText(l->chars[0])->direction, 0);
  // A pending paragraph is not reordered twice.
  EXPECT_EQ(zpBidiParaToLogical(l), 0);
  EXPECT_EQ(text(l), u"abc \u05E9\u05DC\u05D5\u05DD def\n");

  // Another order in the list (as after editing), then a page that is not the document's loaded
  // page: the characters stay where they stood. They stand in reverse reading order in a text
  // group of their own, so that a character that is moved is the group's first child.
  std::vector<ZPVisual*> logical(l->chars, l->chars + l->count - 1);
  std::vector<ZPVisual*> stored(logical.rbegin(), logical.rend());
  for (ZPVisual* v : stored) zpPageUnlinkVisual(page, v);
  ZPVisual* group = zpGroupCreate(page, ZPGROUP_TEXT, zpVisualArrayLink(stored.data(), int32_t(stored.size())), nullptr);
  ASSERT_NE(group, nullptr) << dvkErrorGetMessage();
  zpPageAddVisual(page, group);
  ASSERT_EQ(zpGroupGetFirstChild(group), stored[0]);
  ASSERT_EQ(listOrder(l), stored);
  ASSERT_TRUE(page->index >= 0 && page->index < doc->pageCount && doc->pages[page->index] == page);
  doc->pages[page->index] = nullptr;
  EXPECT_EQ(zpBidiTLineToVisual(l), DVK_ERR_INTERNAL);
  doc->pages[page->index] = page;
  EXPECT_EQ(listOrder(l), stored);
  EXPECT_EQ(zpGroupGetFirstChild(group), stored[0]);
  for (ZPVisual* v : stored) EXPECT_EQ(zpVisualIsLinked(v), 1);
  EXPECT_EQ(text(l), u"abc \u05E9\u05DC\u05D5\u05DD def\n");

  // A character twice in the line is refused before anything is unlinked.
  ASSERT_EQ(zpTLPutCharPtr(l, 1, l->chars[6]), 0);
  EXPECT_EQ(zpBidiTLineToVisual(l), DVK_ERR_INTERNAL);
  EXPECT_EQ(listOrder(l), stored);
  zpTLTakeCharPtr(l, 1);

  ASSERT_EQ(zpBidiTLineToVisual(l), 0) << dvkErrorGetMessage();
  EXPECT_EQ(listOrder(l), display);
  EXPECT_EQ(std::vector<ZPVisual*>(l->chars, l->chars + l->count - 1), display);
  EXPECT_EQ(zpTLIsParaMarkAt(l, l->count - 1), 1);
}

TEST_F(BidiTest, RightToLeftParagraphsAlignToTheEnd) {
  struct Case {
    const char* text;
    int align;
    float start, end;
    int wantAlign;
    float wantStart, wantEnd;
  } cases[] = {
      {"\xD7\x90\xD7\x91 abc", 'L', 20, 0, 'R', 0, 20},
      {"\xD7\x90\xD7\x91 abc", 'L', 20, 5, 'R', 20, 5},
      {"\xD7\x90\xD7\x91 abc", 'F', 0, 0, 'f', 0, 0},
      {"\xD7\x90\xD7\x91 abc", 'C', 20, 0, 'C', 20, 0},
      {"abc \xD7\x90\xD7\x91", 'L', 20, 0, 'L', 20, 0},  // mixed, but a left-to-right paragraph
  };
  for (const Case& c : cases) {
    ZPTLine* l = laidOutLine(c.text);
    ZPDict* d = zpDictCreate(doc);
    zpVisualAsText(l->chars[l->count - 1])->paraStyle = d;
    ASSERT_EQ(zpTLSetParaAlign(l, c.align), 0);
    zpDictPutReal(d, "StartIndent", c.start);
    zpDictPutReal(d, "EndIndent", c.end);
    ASSERT_EQ(zpTLMirrorAlignForRTL(l), 0) << dvkErrorGetMessage();
    EXPECT_EQ(zpTLGetParaAlign(l), c.wantAlign) << c.text;
    EXPECT_EQ(zpTLGetParaReal(l, "StartIndent"), c.wantStart) << c.text;
    EXPECT_EQ(zpTLGetParaReal(l, "EndIndent"), c.wantEnd) << c.text;
  }
  // JustifyAll shows as End only where the chain holds right-to-left characters.
  ZPTLine* l = laidOutLine("abc");
  zpVisualAsText(l->chars[l->count - 1])->paraStyle = zpDictCreate(doc);
  ASSERT_EQ(zpTLSetParaAlign(l, 'A'), 0);
  EXPECT_EQ(zpTLGetDisplayAlign(l), 'L');
  zpVisualAsText(l->chars[0])->direction = 1;
  EXPECT_EQ(zpTLGetDisplayAlign(l), 'R');
}

// Display order read back into reading order: the paragraph runs the way its first strong character
// does (ICU's inverse reordering would take the direction from the text's right end and read "abc"
// before a Hebrew word as the end of a right-to-left paragraph), and fribidi lays the reading order
// out as the display order it came from.
TEST_F(BidiTest, DisplayOrderReadsBackAsTheParagraphOfItsFirstStrongCharacter) {
  if (!have("fribidi")) GTEST_SKIP() << "fribidi (libfribidi-bin) is not installed";
  struct Case {
    const char* display;
    const char16_t* logical;  // nullptr: judged by fribidi alone
    int rtl;
  } cases[] = {
      {"abc \xD7\x9D\xD7\x95\xD7\x9C\xD7\xA9", u"abc \u05E9\u05DC\u05D5\u05DD", 0},
      {"\xD7\x9D\xD7\x95\xD7\x9C\xD7\xA9 abc \xD7\x91\xD7\x90", u"\u05D0\u05D1 abc \u05E9\u05DC\u05D5\u05DD", 1},
      {"one \xD7\x92\xD7\x91\xD7\x90 two \xD7\x93", nullptr, 0},
      {"\xD7\x92\xD7\x91\xD7\x90 (xy) \xD7\x94\xD7\x93", nullptr, 1},
  };
  for (const Case& c : cases) {
    ZPTLine* l = mixed(std::string(c.display) + "\n");
    ASSERT_NO_FATAL_FAILURE(inHelvetica(l));
    l->bidiPending = 0;
    int rc = zpBidiParaToLogical(l);
    if (rc) {
      EXPECT_EQ(rc, DVK_ERR_NOT_IN_VERSION) << dvkErrorGetMessage();  // shaping the result
    }
    std::u16string logical = text(l);
    ASSERT_FALSE(logical.empty());
    logical.pop_back();  // the paragraph mark
    if (c.logical) {
      EXPECT_EQ(logical, c.logical) << c.display;
    }
    EXPECT_EQ(zpTLIsParaRTL(l), c.rtl) << c.display;

    std::string utf8;
    for (char16_t u : logical) {
      if (u < 0x80) {
        utf8 += char(u);
      } else {
        utf8 += char(0xC0 | (u >> 6));
        utf8 += char(0x80 | (u & 0x3F));
      }
    }
    ToolRun r = runStdout("printf '%s\\n' " + q(utf8) + " | fribidi --nopad --nobreak");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out, std::string(c.display) + "\n") << c.display;
  }
}

// Left-to-right marks go in before the characters whose content carried the LTR tag; a character
// whose mark cannot go in keeps its tag and the failure is returned.
TEST_F(BidiTest, LeftToRightMarksGoBeforeTaggedCharacters) {
  ZPTLine* l = mixed("ab\xD7\x90 c\n");
  auto tag = [&](int i) { zpVisualAsText(l->chars[i])->flags |= ZP_TEXT_LTR; };
  auto tagged = [&](int i) { return (zpVisualAsText(l->chars[i])->flags & ZP_TEXT_LTR) != 0; };
  tag(0);
  tag(4);
  zpSetBidi(0);
  EXPECT_EQ(zpTLInsertLTRMarks(l), 0);
  EXPECT_EQ(l->count, 6);
  zpSetBidi(1);

  ZPVisual* a = l->chars[0];
  ZPVisual* c = l->chars[4];
  ZPPage* own = l->page;
  l->page = nullptr;  // nothing can be inserted
  EXPECT_NE(zpTLInsertLTRMarks(l), 0);
  l->page = own;
  EXPECT_EQ(l->count, 6);
  EXPECT_TRUE(tagged(0) && tagged(4));

  ASSERT_EQ(zpTLInsertLTRMarks(l), 0) << dvkErrorGetMessage();
  ASSERT_EQ(l->count, 8);
  EXPECT_EQ(text(l), u"\u200Eab\u05D0 \u200Ec\n");
  EXPECT_EQ(l->chars[1], a);
  EXPECT_EQ(l->chars[6], c);
  for (int i : {0, 5}) {
    EXPECT_EQ(zpTLIsControlChar(l, i), 1);
    EXPECT_EQ(zpVisualAsText(l->chars[i])->chars->chars[0].code, ZP_BIDI_LRM);
    EXPECT_FALSE(tagged(i));
  }
  EXPECT_FALSE(tagged(1) || tagged(6));
  EXPECT_EQ(zpTLInsertLTRMarks(l), 0);  // nothing is tagged any more
  EXPECT_EQ(l->count, 8);
}

// Blanks that draw nothing go at the line's start, and at its end after the first blank behind the
// last character that shows (or a tab); blank markers there go too. The setting does not matter.
TEST_F(BidiTest, TrimmingBlanksAtTheLineEnds) {
  zpSetBidi(0);
  struct Case {
    const char* text;  // '~' stands for the blank marker, '\t' for a tab of the control font
    const char* want;
  } cases[] = {
      {"  ab   \n", "ab \n"},
      {"a b  ~ ~\n", "a b \n"},
      {"ab~ \n", "ab~\n"},
      {"a\t  \n", "a\t \n"},
      {"   ", " "},
      {"ab", "ab"},
  };
  for (const Case& c : cases) {
    ZPTLine* l = line(c.text);
    for (int32_t i = 0; i < l->count; i++) {
      ZPText* t = zpVisualAsText(l->chars[i]);
      if (t->chars->chars[0].code == '~') t->chars->chars[0].code = ZPTL_BLANK;
      if (t->chars->chars[0].code == '\t') t->font = control;
    }
    ASSERT_NO_FATAL_FAILURE(inHelvetica(l));
    ASSERT_EQ(zpTLTrimBlanks(l), 0) << dvkErrorGetMessage();
    std::string got;
    for (int32_t i = 0; i < l->count; i++) {
      int code = zpVisualAsText(l->chars[i])->chars->chars[0].code;
      got += code == ZPTL_BLANK ? '~' : char(code);
    }
    EXPECT_EQ(got, c.want) << c.text;
  }
}

// Runs shown with a negative character spacing become one visual per glyph; other runs stay whole.
TEST_F(BidiTest, NegativelySpacedRunsAreSplitIntoGlyphs) {
  auto runs = [&] {
    std::vector<int> codes;
    for (ZPVisual* v = zpPageGetVisList(page, nullptr); v; v = zpVisualWalkNext(v))
      if (const ZPText* t = zpVisualAsText(v)) codes.push_back(int(t->chars->count));
    return codes;
  };
  zpSetBidi(0);
  loadContent("BT /F1 10 Tf 10 50 Td -1 Tc (abc) Tj 0 Tc (de) Tj 2 Tc (fg) Tj -1 Tc (h) Tj ET", "0 0 100 100",
              "<< /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >>");
  ASSERT_EQ(status, 0) << dvkErrorGetMessage();
  ASSERT_EQ(runs(), (std::vector<int>{3, 2, 2, 1}));
  EXPECT_EQ(zpPageSplitNegSpacedText(page), 0);
  EXPECT_EQ(runs(), (std::vector<int>{3, 2, 2, 1}));
  zpSetBidi(1);
  ASSERT_EQ(zpPageSplitNegSpacedText(page), 0) << dvkErrorGetMessage();
  EXPECT_EQ(runs(), (std::vector<int>{1, 1, 1, 2, 2, 1}));
}

// A combining mark of right-to-left text goes before its base in display order, as the reversed
// characters stand; fribidi, which puts marks after their bases, gives the order of the letters.
// The mark of the line's first letter (the last place of the sorted line) moves too; a mark whose
// base was not its neighbour in the list stays, also when the 16-bit visual numbers (which wrap
// on long pages) say it was.
TEST_F(BidiTest, CombiningMarksGoBeforeTheirBasesInDisplayOrder) {
  if (!have("fribidi")) GTEST_SKIP() << "fribidi (libfribidi-bin) is not installed";
  // Shin qamats lamed vav holam final-mem, in reading order; "x" stands in for each point.
  const std::string utf8 = "\xD7\xA9x\xD7\x9C\xD7\x95x\xD7\x9D";
  const std::vector<int> marks{1, 4};
  // Start x of each character as the right-to-left layout leaves them: letters 10 wide from the
  // right, a point 1 past the start of its letter (its shaped offset).
  const float x[] = {150, 151, 140, 130, 131, 120};
  auto build = [&]() {
    ZPTLine* l = laidOutLine(utf8);
    for (int32_t i = 0; i < 6; i++) {
      ZPText* t = zpVisualAsText(l->chars[i]);
      bool isMark = std::find(marks.begin(), marks.end(), i) != marks.end();
      if (isMark) {
        t->chars->chars[0].code = i == 1 ? 0x05B8 : 0x05B9;
        t->flags |= ZPTEXT_UNICODE;
        zpTextAddClusterGlyph(t, 7, 7, -300, 0, 0, 0, 0);
      } else {
        zpTextAddClusterGlyph(t, 5, 5, 0, 0, 500, 0, 0);
      }
      t->direction = 1;
      zpCharSetStart(&t->chars->chars[0], ZPPoint{x[i], 200});
      zpPageAddVisual(page, l->chars[i]);
    }
    zpPageNumberVisuals(page);
    return l;
  };
  auto release = [&](ZPTLine* l) {
    for (int32_t i = 0; i < l->count; i++) zpTextFreeCluster(zpVisualAsText(l->chars[i]));
  };

  ZPTLine* l = build();
  std::vector<ZPVisual*> logical(l->chars, l->chars + 6);
  ASSERT_EQ(zpBidiTLineToVisual(l), 0) << dvkErrorGetMessage();
  std::vector<int> got;
  for (ZPVisual* v : listOrder(l)) got.push_back(int(std::find(logical.begin(), logical.end(), v) - logical.begin()));
  EXPECT_EQ(got, (std::vector<int>{5, 4, 3, 2, 1, 0}));
  // fribidi's visual order with each mark put before its base.
  std::string typed = utf8;
  typed.replace(typed.find('x'), 1, "\xD6\xB8");
  typed.replace(typed.find('x'), 1, "\xD6\xB9");
  ToolRun r = runStdout("printf '%s' " + q(typed) + " | fribidi --vtol --novisual --nobreak");
  ASSERT_EQ(r.status, 0) << r.out;
  std::vector<int> expected;
  std::istringstream in(r.out);
  for (int i; in >> i;) expected.push_back(i);
  for (size_t i = 1; i < expected.size(); i++)
    if (std::find(marks.begin(), marks.end(), expected[i]) != marks.end() && expected[i - 1] == expected[i] - 1)
      std::swap(expected[i - 1], expected[i]);
  EXPECT_EQ(got, expected) << r.out;
  release(l);

  // The holam written at the end of the list is no neighbour of its vav, whatever its number says.
  l = build();
  ZPVisual* holam = l->chars[4];
  zpPageUnlinkVisual(page, holam);
  zpPageAddVisual(page, holam);
  holam->pageIndex = int16_t(l->chars[3]->pageIndex + 1);
  logical.assign(l->chars, l->chars + 6);
  ASSERT_EQ(zpBidiTLineToVisual(l), 0) << dvkErrorGetMessage();
  got.clear();
  for (ZPVisual* v : listOrder(l)) got.push_back(int(std::find(logical.begin(), logical.end(), v) - logical.begin()));
  EXPECT_EQ(got, (std::vector<int>{5, 3, 4, 2, 1, 0}));
  release(l);
}

TEST_F(BidiTest, ACharacterHasNoClusterUnlessItsFirstGlyphIsFlagged) {
  ZPText* t = ch('a');
  EXPECT_EQ(zpTextHasNoCluster(t), 1);  // not shaped
  zpTextSetClusterEmpty(t);
  EXPECT_EQ(zpTextHasNoCluster(t), 1);
  zpTextAddClusterGlyph(t, 5, 5, 0, 0, 0, 0, 1);
  zpTextAddClusterGlyph(t, 6, 6, 0, 0, 500, 0, 0);
  EXPECT_EQ(zpTextHasNoCluster(t), 0);
  zpTextFreeCluster(t);
  zpTextAddClusterGlyph(t, 6, 6, 0, 0, 500, 0, 0);
  zpTextAddClusterGlyph(t, 5, 5, 0, 0, 0, 0, 1);
  EXPECT_EQ(zpTextHasNoCluster(t), 1);
  zpTextFreeCluster(t);
  EXPECT_EQ(zpTextHasNoCluster(nullptr), 1);
}

// A raised right-to-left diacritic with glyphs of its own clears the spacing of its line and of the
// lines after it; one on the baseline, or without glyphs, leaves it.
TEST_F(BidiTest, RaisedShapedDiacriticsClearTheSpacingOfTheirLinesOn) {
  struct Case {
    float rise;
    bool shaped;
    bool cleared;
  } cases[] = {{2, true, true}, {0, true, false}, {2, false, false}};
  for (const Case& c : cases) {
    std::vector<ZPTLine*> lines = chain({"ab", "cd\n", "ef\n"});
    ZPText* mark = zpVisualAsText(lines[0]->chars[1]);
    mark->chars->chars[0].code = 0x05B7;  // a Hebrew point
    mark->flags |= ZPTEXT_UNICODE;
    mark->direction = 1;
    mark->rise = c.rise;
    if (c.shaped) zpTextAddClusterGlyph(mark, 5, 5, -300, 200, 0, 0, 0);
    for (ZPTLine* l : lines)
      for (int32_t i = 0; i < l->count; i++) zpVisualAsText(l->chars[i])->charSpacing = 1.5f;
    EXPECT_EQ(zpTLFixRTLDiacritics(lines[0]), 0) << dvkErrorGetMessage();
    // The chain from the diacritic's line on: the next paragraph's line too.
    for (ZPTLine* l : lines)
      for (int32_t i = 0; i < l->count; i++)
        EXPECT_EQ(zpVisualAsText(l->chars[i])->charSpacing, c.cleared ? 0.0f : 1.5f) << c.rise << c.shaped;
    zpTextFreeCluster(mark);
  }
}

// The page says whether its lines stand in reading order: from the reading-order pass until every
// line is back in display order.
TEST_F(BidiTest, ThePageKnowsWhileItsLinesStandInReadingOrder) {
  auto* g = reinterpret_cast<ZPTextGalley*>(zpVisualCreate(page->visPool, ZPVISUAL_TEXT_GALLEY, nullptr));
  ASSERT_NE(g, nullptr);
  g->group.kind = ZPGROUP_TEXT;
  ZPTLine* l = mixed("abc \xD7\x9D\xD7\x95\xD7\x9C\xD7\xA9 def\n", nullptr, g);
  g->firstLine = l;
  ZPPoint pen{100, 200};
  zpTLPlaceCharsFrom(l, 0, &pen);
  for (int32_t i = 0; i < l->count; i++) zpGroupAppendChild(&g->group.header, l->chars[i]);
  zpPageAddVisual(page, &g->group.header);
  page->galleys = g;
  l->bidiPending = 0;
  std::vector<ZPVisual*> display(l->chars, l->chars + l->count);  // the paragraph mark last
  ASSERT_EQ(listOrder(l), display);

  EXPECT_EQ(zpPageText(page)->linesInReadingOrder, 0);
  int rc = zpPageBidiToLogical(page);
  if (rc) {
    EXPECT_EQ(rc, DVK_ERR_NOT_IN_VERSION) << dvkErrorGetMessage();  // shaping the result
  }
  EXPECT_EQ(text(l), u"abc \u05E9\u05DC\u05D5\u05DD def\n");
  EXPECT_EQ(zpPageText(page)->linesInReadingOrder, 1);

  // A line that cannot go back leaves the page in reading order.
  doc->pages[page->index] = nullptr;
  EXPECT_EQ(zpPageBidiToVisual(page), DVK_ERR_INTERNAL);
  doc->pages[page->index] = page;
  EXPECT_EQ(zpPageText(page)->linesInReadingOrder, 1);
  EXPECT_EQ(l->bidiPending, 1);

  ASSERT_EQ(zpPageBidiToVisual(page), 0) << dvkErrorGetMessage();
  EXPECT_EQ(zpPageText(page)->linesInReadingOrder, 0);
  EXPECT_EQ(l->bidiPending, 0);
  EXPECT_EQ(listOrder(l), display);

  // Writing the page puts its lines back into display order first, as readers place glyphs.
  rc = zpPageBidiToLogical(page);
  if (rc) {
    EXPECT_EQ(rc, DVK_ERR_NOT_IN_VERSION) << dvkErrorGetMessage();
  }
  ASSERT_EQ(zpPageText(page)->linesInReadingOrder, 1);
  ASSERT_EQ(zpPageStreamModify(page), 0) << dvkErrorGetMessage();
  EXPECT_EQ(zpPageText(page)->linesInReadingOrder, 0);
  EXPECT_EQ(listOrder(l), display);
}
