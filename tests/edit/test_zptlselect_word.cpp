// The word around a position of a text line: spaces after a word, apostrophes, lone punctuation,
// words broken across line ends by soft and hard hyphens, and the word under a point.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "edit/test_zptlselect_fixture.h"
#include "text/zptlselect.h"
#include "pdf/zpfdict.h"
#include "text/zpstyle.h"

namespace {

class SelectWord : public TextSelectTest {};

TEST_F(SelectWord, TheWordAroundAPosition) {
  const struct {
    std::vector<std::string> lines;
    int line, index;
    const char16_t* text;
    int startLine, startIndex;
  } cases[] = {
      {{"ab cd  ", "ef\n"}, 0, 3, u"cd", 0, 3},
      {{"ab cd  ", "ef\n"}, 0, 4, u"cd", 0, 3},
      {{"ab cd  ", "ef\n"}, 0, 6, u"cd", 0, 3},           // in the spaces after the word
      {{"ab cd  ", "ef\n"}, 0, 7, u"cd", 0, 3},           // at the line's end
      {{"ab cd  ", "ef\n"}, 1, 0, u"ef", 1, 0},           // a line without a hyphen before it
      {{"ab, cd\n"}, 0, 2, u",", 0, 2},                   // lone punctuation selects itself
      {{"ab, cd\n"}, 0, 6, u"cd", 0, 4},                  // on the paragraph mark: the word before
      {{"a dog's day\n"}, 0, 4, u"dog's", 0, 2},
      {{"a dog's day\n"}, 0, 6, u"dog's", 0, 2},          // on the letter after the apostrophe
      {{"'tis so\n"}, 0, 2, u"tis", 0, 1},                // an apostrophe at the line's start is left
      {{"x 'tis\n"}, 0, 4, u"'tis", 0, 2},                // one before a word is taken
      {{"x ''ab\n"}, 0, 5, u"'ab", 0, 3},                 // but only one at a time
      {{"x9 b2b\n"}, 0, 5, u"b2b", 0, 3},                 // digits are word characters
      {{"well-", "known fact\n"}, 1, 2, u"known", 1, 0},  // a hard hyphen ends the word before
      {{"well-", "known fact\n"}, 0, 1, u"well", 0, 0},
      {{"well-", "known fact\n"}, 0, 4, u"-", 0, 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.lines[0] << " " << c.line << "," << c.index);
    std::vector<ZPTLine*> lines = placedChain(c.lines);
    Sel s(zpTLSelectWord(lines[size_t(c.line)], c.index));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(selText(s.get()), c.text);
    ZPTLine* l = nullptr;
    int32_t i = -1;
    ASSERT_TRUE(zpTLSelectGetStart(s.get(), &l, &i));
    EXPECT_EQ(l, lines[size_t(c.startLine)]);
    EXPECT_EQ(i, c.startIndex);
  }
}

// A word broken by a soft hyphen at a line's end is one word from either half; the soft hyphen
// is counted but not part of the text.
TEST_F(SelectWord, ASoftHyphenAtALineEndJoinsTheWordAcrossTheLines) {
  for (char hyphen : {'-', '\xad'}) {
    std::vector<ZPTLine*> c = placedChain({"one co" + std::string(1, hyphen), "de two\n"});
    makeSoft(c[0]->chars[6]);
    for (auto [line, index] : {std::pair{0, 4}, {0, 5}, {1, 0}, {1, 1}}) {
      SCOPED_TRACE(testing::Message() << int(uint8_t(hyphen)) << " " << line << "," << index);
      Sel s(zpTLSelectWord(c[size_t(line)], index));
      ASSERT_NE(s, nullptr);
      EXPECT_EQ(selText(s.get()), u"code");
      EXPECT_EQ(s->start, zpVisualAsText(c[0]->chars[4]));
      EXPECT_EQ(s->end, zpVisualAsText(c[1]->chars[1]));
      EXPECT_EQ(s->length, 5);
    }
    // The word after it stays its own.
    EXPECT_EQ(selText(Sel(zpTLSelectWord(c[1], 4)).get()), u"two");
  }
}

TEST_F(SelectWord, NoWordForAnEmptyLineOrAnIndexOutsideTheLine) {
  std::vector<ZPTLine*> c = placedChain({"ab\n", ""});
  EXPECT_EQ(zpTLSelectWord(c[1], 0), nullptr);
  EXPECT_EQ(zpTLSelectWord(c[0], -1), nullptr);
  EXPECT_EQ(zpTLSelectWord(c[0], 4), nullptr);
  EXPECT_EQ(zpTLSelectWord(nullptr, 0), nullptr);
  EXPECT_EQ(zpTLSelectWordAtPoint(c[1], 100, 200), nullptr);
}

// The word under a point is the word of the nearest character; beyond the line's end, the last
// word before its paragraph mark.
TEST_F(SelectWord, TheWordAtAPoint) {
  std::vector<ZPTLine*> c = placedChain({"ab cde fg\n"});
  ZPTLine* l = c[0];
  auto centre = [&](int32_t i) {
    ZPPoint p;
    dvkQuadCentre(&p, &l->chars[i]->quad);
    return p;
  };
  ZPPoint p = centre(4);
  EXPECT_EQ(selText(Sel(zpTLSelectWordAtPoint(l, p.x, p.y)).get()), u"cde");
  p = centre(6);  // the space after "cde"
  EXPECT_EQ(selText(Sel(zpTLSelectWordAtPoint(l, p.x, p.y)).get()), u"cde");
  p = centre(9);
  EXPECT_EQ(selText(Sel(zpTLSelectWordAtPoint(l, p.x + 100, p.y)).get()), u"fg");
}

}  // namespace
