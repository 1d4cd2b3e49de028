// Binding a laid-out story to its lines when boxes are linked: the text a box cannot hold goes on
// into the next box of the chain, ahead of what that box held.
#include <gtest/gtest.h>

#include <string>

#include "text/zptlchars.h"
#include "fonts/zpfont.h"
#include "text/test_zptline_fixture.h"
#include "text/zptlgalley.h"
#include "text/zptlgalley_geometry.h"
#include "text/zptlreflow.h"
#include "edit/zpcharedit_type.h"

namespace {

// Two boxes of 200 x 100 points, one above the other; the test font is 5 points a character at
// size 10, so a line holds eight "word " and a box eight lines.
class BindTest : public TextLineTest {
 protected:
  static constexpr float kUpperBottom = 190;
  ZPTLine* upper = nullptr;
  ZPTLine* lower = nullptr;

  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(TextLineTest::SetUp());
    ZPRect top{290, 20, kUpperBottom, 220}, bottom{180, 20, 80, 220};
    upper = keep(zpPageAddTextGalley(page, &top, font, 10, 0));
    lower = keep(zpPageAddTextGalley(page, &bottom, font, 10, 0));
    ASSERT_NE(upper, nullptr) << dvkErrorGetMessage();
    ASSERT_NE(lower, nullptr) << dvkErrorGetMessage();
  }
  void type(ZPTLine* line, const std::u16string& word, int times) {
    for (int i = 0; i < times; i++)
      for (char16_t u : word) ASSERT_EQ(zpTLInsertChar(line, line->count - 1, u, font, 10, nullptr, nullptr), 0);
  }
  // The chain's letters in reading order (control marks and spaces left out), each with its box.
  struct Letter {
    char16_t code;
    ZPTextGalley* box;
    float baseline;
  };
  std::vector<Letter> letters() {
    std::vector<Letter> out;
    int32_t lines = 0;
    for (ZPTLine* l = zpTLGetFirstLine(upper); l && lines < 10000; l = l->next, lines++)
      for (int32_t i = 0; i < l->count; i++)
        if (ZPText* t = zpVisualAsText(l->chars[i]); t && !zpFontIsSpecial(t->font) && t->chars &&
                                                      t->chars->count > 0 && t->chars->chars[0].code != u' ')
          out.push_back({t->chars->chars[0].code, l->galley, t->matrix.f});
    return out;
  }
};

// The first box overflows into a second that already holds a paragraph: its extra lines go on
// into the second box before that paragraph, none is lost and none stays below the first box.
TEST_F(BindTest, OverflowGoesOnAheadOfTheNextBoxsParagraph) {
  ZPTextGalley* a = upper->galley;
  ZPTextGalley* b = lower->galley;
  type(upper, u"word ", 150);
  type(lower, u"tail ", 50);
  ASSERT_EQ(zpTLReflow(upper, 0, nullptr), 0) << dvkErrorGetMessage();
  ASSERT_EQ(zpTLReflow(lower, 0, nullptr), 0) << dvkErrorGetMessage();
  ASSERT_NE(zpGalleyLinkTo(a, b), nullptr) << dvkErrorGetMessage();

  ASSERT_EQ(zpTLReflow(zpTLGetFirstLine(upper), 0, nullptr), 0) << dvkErrorGetMessage();

  EXPECT_EQ(zpGalleyCountTextChars(a) + zpGalleyCountTextChars(b), 1000);
  const std::vector<Letter> all = letters();
  ASSERT_EQ(all.size(), 800u);
  std::u16string text;
  for (const Letter& l : all) text += l.code;
  EXPECT_EQ(text.substr(0, 600), [] {
    std::u16string w;
    for (int i = 0; i < 150; i++) w += u"word";
    return w;
  }()) << "the first box's story comes first";
  size_t inA = 0;
  for (const Letter& l : all) {
    if (l.box != a) continue;
    inA++;
    ASSERT_GE(l.baseline, kUpperBottom) << "a line of the first box stands below its bottom";
  }
  EXPECT_GT(inA, 0u);
  EXPECT_LT(inA, 600u);
  // The second box starts with the first box's overflow, not with its own paragraph.
  size_t firstInB = 0;
  while (firstInB < all.size() && all[firstInB].box != b) firstInB++;
  ASSERT_LT(firstInB, all.size());
  EXPECT_EQ(all[firstInB].code, u'w');
  EXPECT_EQ(firstInB, inA) << "every letter of the first box stands before the second box's";
}

// A story of short paragraphs fills the first box and goes on into the second. A keystroke into its
// first paragraph, once the editor has taken the changes of the story's layout, lays out that
// paragraph alone: no line of another paragraph moves or changes, and the text the first box could
// not hold is not pulled back into the empty line that ends it.
TEST_F(BindTest, AKeystrokeLaysOutOnlyItsParagraph) {
  ZPTextGalley* a = upper->galley;
  ZPTextGalley* b = lower->galley;
  ASSERT_NE(zpGalleyLinkTo(a, b), nullptr) << dvkErrorGetMessage();
  std::u16string story;
  for (int p = 0; p < 7; p++) story += u"word word word word word word word word word word\n";
  story.pop_back();  // the story's own last mark ends it
  ASSERT_EQ(zpTLInsertString(upper, 0, story.c_str(), font, 10, nullptr, nullptr), int32_t(story.size()));
  ASSERT_EQ(zpTLReflow(upper, 0, nullptr), 0) << dvkErrorGetMessage();
  ZPTLine* first = zpTLGetFirstLine(upper);
  ASSERT_GT(zpGalleyCountTextChars(b), 0) << "the story reaches the second box";

  struct Line {
    ZPTLine* line;
    std::u16string text;
    float baseline;
  };
  auto lines = [&] {
    std::vector<Line> out;
    for (ZPTLine* l = first; l && out.size() < 1000; l = l->next)
      if (l->count > 0) out.push_back({l, text(l), l->baseline});
    return out;
  };
  for (ZPTLine* l = first; l; l = l->next) zpTLTakeChanged(l);
  const std::vector<Line> before = lines();
  const int32_t layouts = a->layoutCount + b->layoutCount;

  ASSERT_EQ(zpTLInsertChar(first, 0, u'x', font, 10, nullptr, nullptr), 0);
  ASSERT_EQ(zpTLReflow(first, 0, nullptr), 0) << dvkErrorGetMessage();

  EXPECT_EQ(a->layoutCount + b->layoutCount - layouts, 1);
  const std::vector<Line> after = lines();
  ASSERT_EQ(after.size(), before.size());
  EXPECT_EQ(after[0].text + after[1].text, u"x" + before[0].text + before[1].text);
  for (size_t i = 0; i < after.size(); i++) {
    if (i < 2) continue;  // the typed paragraph's two lines
    EXPECT_EQ(after[i].line, before[i].line) << i;
    EXPECT_EQ(after[i].text, before[i].text) << i;
    EXPECT_FLOAT_EQ(after[i].baseline, before[i].baseline) << i;
  }
}

}  // namespace
