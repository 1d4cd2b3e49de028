// Text selections over a story of two boxes: words, lines, paragraphs and boxes; ranges between
// carets, by count and trimmed to words; queries, geometry, and the walks over lines and
// paragraphs.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "edit/test_zptlselect_fixture.h"
#include "text/zptlchars.h"
#include "text/zptlselect.h"
#include "pdf/zpfdict.h"
#include "runtime/diag.h"
#include "text/zptlgalley.h"
#include "text/zptlgalley_geometry.h"

namespace {

class TextSelectStory : public TextSelectTest {
 protected:
  std::vector<ZPTLine*> c;
  ZPTextGalley* left = nullptr;
  ZPTextGalley* right = nullptr;

  // Two columns of one story. The left one breaks "twinkle" at a soft hyphen; the right one
  // breaks "above" at a hard hyphen and wraps after a space.
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(TextSelectTest::SetUp());
    c = placedChain({"One twin-", "kle star.\n", "Up a-", "bove it's ", "high\n"});
    makeSoft(c[0]->chars[8]);
    left = box({c[0], c[1]});
    right = box({c[2], c[3], c[4]});
    left->galleyId = 7;
    right->galleyId = 9;
  }
};

using Maker = ZPTLSelect* (*)(ZPTLine*, int32_t);

}  // namespace

TEST_F(TextSelectStory, WordsLinesAndParagraphsOfTwoColumns) {
  Maker word = zpTLSelectWord;
  Maker line = [](ZPTLine* l, int32_t) { return zpTLSelectLine(l); };
  Maker para = [](ZPTLine* l, int32_t) { return zpTLSelectPara(l); };
  Maker galley = [](ZPTLine* l, int32_t) { return zpTLSelectLineGalley(l); };
  struct Case {
    const char* what;
    Maker make;
    int line, index;
    const char16_t* text;
  } cases[] = {
      {"word", word, 0, 5, u"twinkle"},  // on across the soft hyphen
      {"word", word, 1, 1, u"twinkle"},  // back across it
      {"word", word, 0, 3, u"One"},      // a click in the space after a word
      {"word", word, 3, 0, u"bove"},     // a hard hyphen ends the word before
      {"word", word, 3, 6, u"it's"},
      {"word", word, 3, 10, u"it's"},    // the caret after the line's trailing space
      {"word", word, 1, 8, u"."},        // punctuation alone
      {"word", word, 2, 4, u"-"},
      {"line", line, 0, 0, u"One twinkle"},  // the broken word whole, nothing of the next line
      {"line", line, 1, 0, u"twinkle star.\n"},
      {"line", line, 2, 0, u"Up a-"},        // not the next line's first letter
      {"line", line, 3, 0, u"bove it's "},
      {"line", line, 4, 0, u"high\n"},
      {"para", para, 1, 0, u"One twinkle star.\n"},
      {"para", para, 3, 0, u"Up a-bove it's high\n"},  // from the right column's first line
      {"galley", galley, 1, 0, u"One twinkle star.\n"},
      {"galley", galley, 3, 0, u"Up a-bove it's high\n"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.what << " at " << k.line << "," << k.index);
    Sel s(k.make(c[size_t(k.line)], k.index));
    EXPECT_EQ(selText(s.get()), k.text);
    if (s) {
      EXPECT_EQ(s->length, zpTLSelectGetLength(s.get()));
    }
  }
  EXPECT_EQ(Sel(zpTLSelectLine(nullptr)), nullptr);
  EXPECT_EQ(Sel(zpTLSelectGalley(c[0]->chars[0])), nullptr);  // a character is no box
  // A line of one character is that character.
  ZPTLine* mark = placed("\n", nullptr, 50);
  EXPECT_EQ(selText(Sel(zpTLSelectLine(mark)).get()), u"\n");
}

TEST_F(TextSelectStory, BoxesTheSelectionPassesThrough) {
  Sel story(zpTLSelectStory(c[2]));
  int32_t n = -1;
  ZPTextGalley** boxes = zpTLSelectGetGalleyIds(story.get(), &n);
  ASSERT_EQ(n, 2);
  EXPECT_EQ(boxes[0], left);
  EXPECT_EQ(boxes[1], right);
  free(boxes);
  char* ids = zpTLSelectGetGalleyIdText(story.get());
  EXPECT_STREQ(ids, "7,9");
  free(ids);
  Sel one(zpTLSelectRange(c[3], 0, c[4], 1));
  ids = zpTLSelectGetGalleyIdText(one.get());
  EXPECT_STREQ(ids, "9");
  free(ids);
  EXPECT_EQ(zpTLSelectGetGalleyIdText(nullptr), nullptr);
}

TEST_F(TextSelectStory, RangesBetweenCaretsByCountAndTrimmed) {
  // Carets in either order select the characters between them.
  Sel between(zpTLSelectBetween(c[3], 2, c[2], 1));
  EXPECT_EQ(selText(between.get()), u"p a-bo");
  Sel toLineStart(zpTLSelectBetween(c[3], 0, c[2], 0));
  EXPECT_EQ(selText(toLineStart.get()), u"Up a-");  // through the previous line's last character
  EXPECT_EQ(Sel(zpTLSelectBetween(c[3], 2, c[3], 2)), nullptr);

  // Extended to whole paragraphs at both ends.
  Sel mid(zpTLSelectRange(c[1], 4, c[2], 1));
  Sel paras(zpTLSelectExtendToParas(mid.get()));
  EXPECT_EQ(selText(paras.get()), u"One twinkle star.\nUp a-bove it's high\n");

  // By count: forwards, backwards and none.
  Sel s(zpTLSelectRange(c[0], 0, c[0], 0));
  zpTLSelectSetByCount(s.get(), c[3], 5, 4);
  EXPECT_EQ(selText(s.get()), u"it's");
  EXPECT_EQ(s->length, 4);
  zpTLSelectSetByCount(s.get(), c[3], 1, -3);  // back across the line start: "-", "b", "o"
  EXPECT_EQ(selText(s.get()), u"-bo");
  EXPECT_EQ(s->line, c[2]);
  EXPECT_EQ(s->length, 3);
  zpTLSelectSetByCount(s.get(), c[4], 3, 0);
  EXPECT_EQ(selText(s.get()), u"h");
  ZPTLine* empty = placed("", nullptr, 50);
  zpTLSelectSetByCount(s.get(), empty, 0, 2);
  EXPECT_EQ(selText(s.get()), u"h");  // unchanged

  // Trimmed to the word: leading apostrophes and hyphens, trailing punctuation.
  ZPTLine* quoted = placed("'-word', x\n", nullptr, 50);
  Sel t(zpTLSelectRange(quoted, 0, quoted, 7));
  EXPECT_EQ(zpTLSelectTrimWord(t.get()), 9);  // the x
  EXPECT_EQ(selText(t.get()), u"word");
  EXPECT_EQ(t->length, 4);
  Sel dashes(zpTLSelectRange(c[2], 4, c[3], 3));  // "-bove": the hyphen ends its line
  zpTLSelectTrimWord(dashes.get());
  EXPECT_EQ(selText(dashes.get()), u"bove");
  EXPECT_EQ(zpTLSelectTrimWord(nullptr), -1);
}

TEST_F(TextSelectStory, Queries) {
  Sel word(zpTLSelectWord(c[3], 6));  // it's
  EXPECT_TRUE(zpTLSelectIsValid(word.get()));
  EXPECT_TRUE(zpTLSelectContainsChar(word.get(), c[3]->chars[7]));
  EXPECT_FALSE(zpTLSelectContainsChar(word.get(), c[3]->chars[9]));
  EXPECT_TRUE(zpTLSelectIsOneLine(word.get()));
  Sel broken(zpTLSelectWord(c[0], 5));  // twinkle
  EXPECT_FALSE(zpTLSelectIsOneLine(broken.get()));
  EXPECT_TRUE(zpTLSelectContainsChar(broken.get(), c[0]->chars[8]));
  // The position after a line's last selected character is the next line's start.
  Sel lineEnd(zpTLSelectRange(c[2], 3, c[2], 4));
  EXPECT_FALSE(zpTLSelectIsOneLine(lineEnd.get()));

  Sel copy(zpTLSelectDup(word.get()));
  EXPECT_TRUE(zpTLSelectEqual(word.get(), copy.get()));
  copy->length = 99;  // not compared
  EXPECT_TRUE(zpTLSelectEqual(word.get(), copy.get()));
  EXPECT_FALSE(zpTLSelectEqual(word.get(), broken.get()));
  EXPECT_FALSE(zpTLSelectEqual(word.get(), nullptr));
  EXPECT_TRUE(zpTLSelectEqual(nullptr, nullptr));

  EXPECT_TRUE(zpTLSelectIsSingleMark(Sel(zpTLSelectRange(c[1], 9, c[1], 9)).get()));
  EXPECT_FALSE(zpTLSelectIsSingleMark(Sel(zpTLSelectRange(c[1], 8, c[1], 8)).get()));
  EXPECT_FALSE(zpTLSelectIsSingleMark(Sel(zpTLSelectRange(c[1], 8, c[1], 9)).get()));

  Sel story(zpTLSelectStory(c[0]));
  EXPECT_FALSE(zpTLSelectHasRemovedLine(story.get()));
  EXPECT_FALSE(zpTLSelectHasRunaround(story.get()));
  for (int32_t i = 0; i < c[2]->count; i++) zpVisualSetRemoved(c[2]->chars[i], 1);
  EXPECT_TRUE(zpTLSelectHasRemovedLine(story.get()));
  EXPECT_FALSE(zpTLSelectHasRemovedLine(word.get()));
  c[4]->runaround = 1;
  EXPECT_TRUE(zpTLSelectHasRunaround(story.get()));
  EXPECT_FALSE(zpTLSelectHasRunaround(broken.get()));

  dvkErrorClear();
  EXPECT_FALSE(zpTLSelectInTextPlus(broken.get()));
  ASSERT_EQ(zpGalleySetTextPlus(right, 1), 0);
  EXPECT_FALSE(zpTLSelectInTextPlus(broken.get()));
  EXPECT_TRUE(zpTLSelectInTextPlus(story.get()));
  EXPECT_EQ(dvkErrorGetCode(), DVK_ERR_CANCEL);

  // Its start deleted, the selection is no longer valid and answers nothing.
  ASSERT_EQ(zpTLDeleteChar(c[3], 5), 0);
  EXPECT_FALSE(zpTLSelectIsValid(word.get()));
  EXPECT_FALSE(zpTLSelectContainsChar(word.get(), c[3]->chars[5]));
  EXPECT_FALSE(zpTLSelectIsOneLine(word.get()));
}

TEST_F(TextSelectStory, GeometryOnAPage) {
  Sel s(zpTLSelectRange(c[0], 4, c[2], 1));  // "twin-", "kle star.\n", "Up"
  int32_t n = -1;
  ZPQuad* quads = zpTLSelectionGetQuads(s.get(), 0, &n);
  ASSERT_EQ(n, 3);
  // Characters are 5 points wide from x = 100: the first line's quad runs from "t" to the hyphen.
  EXPECT_NEAR(quads[0].pt[0].x, 120, 0.01);
  EXPECT_NEAR(quads[0].pt[2].x, 145, 0.01);
  free(quads);
  ZPQuad* chars = zpTLSelectionGetCharQuads(s.get(), 0, &n);
  EXPECT_EQ(n, 5 + 10 + 2);
  free(chars);

  // Tall characters reach above the lines before them; within one box a line's rectangle stops
  // at the bottom of the one before, across boxes it does not.
  float lineBottom = c[0]->chars[4]->bbox.bottom;
  c[1]->chars[0]->bbox.top = lineBottom + 5;
  c[2]->chars[0]->bbox.top = c[1]->chars[1]->bbox.bottom + 5;
  ZPRect* boxes = zpTLSelectionGetBBoxes(s.get(), 0, &n);
  ASSERT_EQ(n, 3);
  EXPECT_NEAR(boxes[0].left, 120, 0.01);
  EXPECT_NEAR(boxes[2].right, 110, 0.01);
  EXPECT_FLOAT_EQ(boxes[1].top, lineBottom);
  EXPECT_FLOAT_EQ(boxes[2].top, c[1]->chars[1]->bbox.bottom + 5);
  ZPRect all{};
  ASSERT_EQ(zpTLSelectionGetBBox(s.get(), 0, &all), 0);
  EXPECT_NEAR(all.left, 100, 0.01);
  EXPECT_GE(all.right, 145);
  EXPECT_FLOAT_EQ(all.top, boxes[0].top);
  EXPECT_FLOAT_EQ(all.bottom, boxes[2].bottom);
  free(boxes);

  // Removed lines give nothing; neither does a page that holds none of the selection.
  for (int32_t i = 0; i < c[1]->count; i++) zpVisualSetRemoved(c[1]->chars[i], 1);
  quads = zpTLSelectionGetQuads(s.get(), 0, &n);
  EXPECT_EQ(n, 2);
  free(quads);
  n = -1;
  EXPECT_EQ(zpTLSelectionGetQuads(s.get(), 5, &n), nullptr);
  EXPECT_EQ(n, 0);
  EXPECT_EQ(zpTLSelectionGetBBoxes(s.get(), 5, &n), nullptr);
  EXPECT_EQ(n, 0);
  ZPRect kept{1, 2, 3, 4};
  EXPECT_NE(zpTLSelectionGetBBox(s.get(), 5, &kept), 0);
  EXPECT_FLOAT_EQ(kept.top, 1);
}

TEST_F(TextSelectStory, WalksOverLinesAndParagraphs) {
  Sel s(zpTLSelectRange(c[1], 4, c[3], 1));  // "star.\n", "Up a-", "bo"
  std::vector<ZPTLine*> lines;
  auto collectLine = [](ZPTLine* l, void* data) {
    static_cast<std::vector<ZPTLine*>*>(data)->push_back(l);
    return 0;
  };
  EXPECT_EQ(zpTLSelectEnumLines(s.get(), collectLine, &lines), 0);
  EXPECT_EQ(lines, (std::vector<ZPTLine*>{c[1], c[2], c[3]}));
  auto stopLine = [](ZPTLine*, void* data) { return ++*static_cast<int*>(data) == 2 ? 5 : 0; };
  int calls = 0;
  dvkErrorClear();
  EXPECT_EQ(zpTLSelectEnumLines(s.get(), stopLine, &calls), 5);
  EXPECT_EQ(calls, 2);

  // Paragraph attributes: once per paragraph touched, the last one to its end.
  ZPDict* first = zpDictCreate(doc);
  ZPDict* second = zpDictCreate(doc);
  zpVisualAsText(c[1]->chars[9])->paraStyle = first;
  zpVisualAsText(c[4]->chars[4])->paraStyle = second;
  std::vector<std::pair<ZPTLine*, ZPDict*>> seen;
  auto collectAttribs = [](ZPTLine* l, ZPDict* attribs, void* data) {
    static_cast<std::vector<std::pair<ZPTLine*, ZPDict*>>*>(data)->push_back({l, attribs});
    return 0;
  };
  EXPECT_EQ(zpTLSelectEnumParaAttribs(s.get(), collectAttribs, &seen), 0);
  EXPECT_EQ(seen, (std::vector<std::pair<ZPTLine*, ZPDict*>>{{c[1], first}, {c[4], second}}));

  // Paragraphs for matching: soft hyphens left out, the character after the selection included.
  Sel broken(zpTLSelectRange(c[0], 4, c[1], 9));
  Sel both(zpTLSelectRange(c[0], 6, c[2], 1));
  auto collectPara = [](ZPVisual** chars, int32_t last, void* data) {
    std::u16string text;
    for (int32_t i = 0; i <= last; i++) text += char16_t(zpTextGetCode(chars[i]));
    static_cast<std::vector<std::u16string>*>(data)->push_back(text);
    return 0;
  };
  std::vector<std::u16string> paras;
  EXPECT_EQ(zpTLSelectEnumPara(both.get(), collectPara, &paras), 0);
  EXPECT_EQ(paras, (std::vector<std::u16string>{u"inkle star.\n", u"Up "}));
  paras.clear();
  EXPECT_EQ(zpTLSelectEnumPara(broken.get(), collectPara, &paras), 0);
  EXPECT_EQ(paras, (std::vector<std::u16string>{u"twinkle star.\n", u"U"}));
  auto stopPara = [](ZPVisual**, int32_t, void*) { return 3; };
  dvkErrorClear();
  EXPECT_EQ(zpTLSelectEnumPara(both.get(), stopPara, nullptr), 3);
}
