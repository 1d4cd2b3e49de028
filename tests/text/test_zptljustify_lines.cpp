// Candidate lines: their measure, limits, spacing solution and scores.
#include <cmath>

#include "text/test_zptljustify_fixture.h"

namespace {

// Builds candidate lines by hand and checks what the search works out for them: measure, left and
// right limits, spacing ratios and scores. word() makes a character string, and candidate() puts
// such words on a new line and hangs it from js.sentinel as the only one. The spacing and score
// tests then pass that line to the solver, while the limit tests call createJLine with a run of
// their own and free each line themselves. A line still hung from the sentinel is left to
// zpJustifyFreeRun in TearDown.
class JustifyLineTest : public JustifyTest {
 protected:
  ZPJustify js{};
  std::vector<JC*> strings;

  void TearDown() override {
    // The run goes before the strings, so that its words do not outlive the characters they were
    // made from.
    zpJustifyFreeRun(&js);
    for (JC* s : strings) free(s);
    JustifyTest::TearDown();
  }

  // A word of the text: letters and spaces 5 points wide, in the fixture's font.
  JWord word(const std::string& text) {
    // One zeroed entry more than the length closes the string.
    JC* s = static_cast<JC*>(calloc(text.size() + 1, sizeof(JC)));
    strings.push_back(s);
    for (size_t k = 0; k < text.size(); k++) s[k] = JC{uint16_t(text[k]), 5, ch(text[k])};
    return JWord{s, int32_t(text.size()), nullptr};
  }

  // A candidate line of the given measure on a fresh line in a box of that width, holding the words.
  JLine* candidate(float measure, const std::vector<std::string>& words, int align = 'F') {
    zpJustifySetParams(align, &js);
    ZPTLine* l = line("", nullptr, box(measure));
    l->baseline = 290;
    JLine* jl = createJLine(&js, l, 290, 0);
    // Both links are set by hand. This replaces whatever line an earlier call hung there without
    // freeing it, so a test that loops must do that itself.
    jl->prev = &js.sentinel;
    js.sentinel.next = jl;
    for (const std::string& w : words) {
      JWord jw = word(w);
      EXPECT_EQ(addJCWordToLine(&js, jl, &jw, zpJustifyWordMetrics(&jw)), 0);
    }
    return jl;
  }
};

TEST_F(JustifyLineTest, MeasureComesFromTheBoxLessIndentsAndNeverFallsBelowOnePoint) {
  struct Case {
    const char* what;
    float boxWidth, start, end, indent;
    int first;
    float width;
  } cases[] = {
      {"indents taken off", 200, 10, 20, 30, 0, 170},
      {"first line also loses its indent", 200, 10, 20, 30, 1, 140},
      {"an indent wider than the rest is not taken", 200, 10, 20, 300, 1, 170},
      {"indents that leave nothing give the box width", 200, 150, 100, 0, 0, 200},
      {"a box under one point gets 50", 0.5f, 0, 0, 0, 0, 50},
  };
  for (const Case& c : cases) {
    ZPTLine* l = line("", nullptr, box(c.boxWidth));
    ZPDict* d = paraDict({{"StartIndent", c.start}, {"EndIndent", c.end}, {"TextIndent", c.indent}});
    // 170 is 200 - 10 - 20, and the first line loses 30 more. An indent of 300 exceeds the 170 and
    // is ignored; indents of 150 and 100 exceed the box, so its full 200 is used.
    EXPECT_FLOAT_EQ(zpTLLineWidth(l, d, c.first), c.width) << c.what;
  }
}

TEST_F(JustifyLineTest, FirstLineLimitsFollowAlignmentAndDirection) {
  struct Case {
    const char* what;
    int align;
    uint8_t rtl;
    float left, right;
  } cases[] = {
      {"start aligned: indent on the left", 'L', 0, 40, 180},
      {"end aligned: measure shortened, kept at the start indent", 'R', 0, 10, 150},
      {"end aligned right to left: indent and end indent on the left", 'R', 1, 60, 180},
  };
  for (const Case& c : cases) {
    ZPJustify j{};
    zpJustifySetParams(c.align, &j);
    j.attribs = paraDict({{"StartIndent", 10}, {"EndIndent", 20}, {"TextIndent", 30}});
    // These repeat values of the dict, because zpJustifyPrepare, which the search normally runs
    // first, is not called here.
    j.startIndent = 10;
    j.firstIndent = 30;
    j.rtl = c.rtl;
    j.startsPara = 1;
    JLine* jl = createJLine(&j, line("", nullptr, box(200)), 290, 1);
    ASSERT_NE(jl, nullptr);
    // Start aligned, the limits are 10 + 30 = 40 and 200 - 20 = 180. End aligned, the 30 comes off
    // the right instead, 180 - 30 = 150. Right to left, the left limit is 10 + 20 + 30 = 60.
    EXPECT_FLOAT_EQ(jl->left, c.left) << c.what;
    EXPECT_FLOAT_EQ(jl->right, c.right) << c.what;
    EXPECT_FLOAT_EQ(jl->end, jl->left) << c.what;
    EXPECT_EQ(jl->owner, jl);
    zpJustifyFreeLine(jl);
  }
}

TEST_F(JustifyLineTest, InvertedLimitsDropTheRunaroundProfileThenSwap) {
  ZPJustify j{};
  zpJustifySetParams('L', &j);
  j.startIndent = -1000;
  j.attribs = paraDict({{"StartIndent", -1000}, {"EndIndent", 1200}});
  ZPTextGalley* g = box(200);
  // Allocated on the heap because the fixture frees whatever profile a box still holds; after
  // createJLine the pointer is null, and freeing null does nothing.
  g->runaround = static_cast<float(*)[4]>(calloc(1, sizeof(float[4])));
  g->runaroundCount = 1;
  JLine* jl = createJLine(&j, line("", nullptr, g), 290, 0);
  ASSERT_NE(jl, nullptr);
  EXPECT_EQ(g->runaround, nullptr);
  EXPECT_EQ(g->runaroundCount, 0);
  EXPECT_FLOAT_EQ(jl->left, -800);
  EXPECT_FLOAT_EQ(jl->right, -1000);
  zpJustifyFreeLine(jl);
}

TEST_F(JustifyLineTest, SpacingSetsALineExactlyToItsMeasureWithinTheRatios) {
  struct Case {
    const char* what;
    float measure;
    std::vector<std::string> words;
    int set;
    // The words have 40 points of letters and one space of 5. At 47 the space alone grows: 40 +
    // 1.4 * 5. At 43 it stops at 0.95, or 4.75 points, and the letters give up the rest: 38.25. At
    // 40 the ratios still add up, 37.375 + 0.525 * 5, but 0.525 is below the 0.95 floor, so the
    // line is not set.
    double letterRatio, wordRatio;
  } cases[] = {
      {"one character that fits", 100, {"x"}, 1, 1, 1},
      {"one character too wide is not stretched or squeezed", 4.8f, {"x"}, 0, 1, 1},
      {"space stretched", 47, {"aaaa ", "bbbb"}, 1, 1, 1.4},
      {"space and letters squeezed to their limits", 43, {"aaaa ", "bbbb"}, 1, 38.25 / 40, 0.95},
      {"squeezing beyond the limits", 40, {"aaaa ", "bbbb"}, 0, 37.375 / 40, 0.525},
      {"no words", 50, {}, 0, 1, 1},
  };
  for (const Case& c : cases) {
    JLine* jl = candidate(c.measure, c.words);
    float letterExtra = 0, wordExtra = 0;
    double lr = 0, wr = 0;
    EXPECT_EQ(zpJustifySpacing(&js, jl, &letterExtra, &wordExtra, &lr, &wr), c.set) << c.what;
    EXPECT_NEAR(lr, c.letterRatio, 1e-4) << c.what;
    EXPECT_NEAR(wr, c.wordRatio, 1e-4) << c.what;
    // Unhooked before it is freed, or TearDown would reach the same line again through the
    // sentinel.
    js.sentinel.next = nullptr;
    zpJustifyFreeLine(jl);
  }
}

TEST_F(JustifyLineTest, WordMetricsSplitLettersFromTrailingSpaces) {
  JWord w = word(" ab  ");
  JWordMetrics m = zpJustifyWordMetrics(&w);
  EXPECT_FLOAT_EQ(m.letters, 10);
  // Only the two spaces after "ab" count as trailing; the leading one appears in spaceCount alone.
  EXPECT_FLOAT_EQ(m.trailing, 10);
  EXPECT_EQ(m.letterCount, 2);
  EXPECT_EQ(m.spaceCount, 3);
  EXPECT_FLOAT_EQ(m.size, zpTextGetFontSize(&model->header));
  JWord spaces = word("  ");
  EXPECT_FLOAT_EQ(zpJustifyWordMetrics(&spaces).trailing, 10);
}

TEST_F(JustifyLineTest, LineScores) {
  JLine* a = candidate(100, {"aaaa ", "bbbb"}, 'F');
  // Both are carried from line to line by the caller: hyphenated lines used so far, and the charge
  // an empty line hands on.
  int32_t hyphens = 0;
  float pending = 0;
  // Stretched spaces: |1 - 1.25| / 0.5 * 25; the last line pays no empty space.
  a->wordRatio = 1.25;
  // The 0.5 in the expected scores is the fixed charge per line.
  EXPECT_NEAR(zpJustifyLineScore(&js, a, &hyphens, &pending), 12.5 + 0.5, 1e-4);

  // An empty line charges 50 to the next line with words.
  JLine empty{};
  empty.owner = &empty;
  empty.right = 100;
  empty.next = a;
  pending = 0;
  zpJustifyLineScore(&js, &empty, &hyphens, &pending);
  EXPECT_FLOAT_EQ(pending, 50);
  a->wordRatio = 1;
  EXPECT_NEAR(zpJustifyLineScore(&js, a, &hyphens, &pending), 50.5, 1e-4);
  EXPECT_FLOAT_EQ(pending, 0);

  // Content past the limit costs 5, not the empty-space penalty.
  a->end = 101;
  // A following line means that a is no longer the last one, so empty space could be charged.
  a->next = &empty;
  EXPECT_NEAR(zpJustifyLineScore(&js, a, &hyphens, &pending), 5.5, 1e-4);
  // The neighbour lives on the stack, so it must be out of the chain before TearDown frees the
  // run.
  a->next = nullptr;

  // Hyphenated lines cost the penalty weight until the allowance is used up.
  a->end = 45;
  a->hyphenated = 1;
  // One short of the allowance: the first call uses it up and pays 110, the second finds it spent.
  hyphens = js.maxHyphens - 1;
  EXPECT_NEAR(zpJustifyLineScore(&js, a, &hyphens, &pending), 110 + 0.5, 1e-4);
  EXPECT_EQ(hyphens, js.maxHyphens);
  EXPECT_EQ(zpJustifyLineScore(&js, a, &hyphens, &pending), ZPJ_IMPOSSIBLE);

  // Empty space runs from the content's end to the right limit, on an indented line too.
  a->hyphenated = 0;
  a->left = 20;
  a->right = 120;
  a->end = 70;
  a->next = &empty;
  // The content ends at 70, 50 short of 120, in a measure of 120 - 20 = 100.
  EXPECT_NEAR(zpJustifyLineScore(&js, a, &hyphens, &pending), 50.0 / 100 * 110 + 0.5, 1e-4);
  a->next = nullptr;
}

// A lower score is better, but a gain of 0.05 is too small to count while 0.2 is enough.
TEST(JustifyScores, BetterOnlyByMoreThanATenth) {
  EXPECT_TRUE(zpJustifyBetter(1.0f, 1.2f));
  EXPECT_FALSE(zpJustifyBetter(1.0f, 1.05f));
  EXPECT_FALSE(zpJustifyBetter(1.2f, 1.0f));
}

}  // namespace
