// The leading a paragraph of a page gets from the distances between its lines: measured over the
// whole paragraph whichever of its lines is handed over (styling a paragraph built from a page
// hands over its last), a factor of the size only where that factor sets the lines where they
// stand, else the distance itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "text/zptlchars.h"
#include "runtime/diag.h"
#include "text/test_zptline_fixture.h"
#include "text/zpstyle.h"
#include "text/zptline_detect.h"
#include "text/zptlstyle.h"

namespace {

class LeadingTest : public TextLineTest {
 protected:
  // Lines of 10-point characters from y = 200, the baselines gaps[i] apart (the last gap
  // repeated); the last ends the paragraph with a mark that holds the paragraph's own dict, as
  // lines built from a page do.
  std::vector<ZPTLine*> paragraph(std::vector<float> gaps, size_t count = 3) {
    std::vector<ZPTLine*> lines;
    float y = 200;
    for (size_t i = 0; i < count; i++) {
      ZPTLine* l = line(i + 1 < count ? "aaaa bbbb" : "aaaa\n", lines.empty() ? nullptr : lines.back());
      ZPPoint pen{50, y};
      zpTLPlaceChars(l, 0, l->count, &pen);
      zpTLMeasureLine(l);
      lines.push_back(l);
      y -= gaps[std::min(i, gaps.size() - 1)];
    }
    ZPText* mark = zpVisualAsText(lines.back()->chars[lines.back()->count - 1]);
    mark->paraStyle = zpStyleDeriveChild(zpDocGetParaStyle(doc, font, 10));
    EXPECT_NE(mark->paraStyle, nullptr);
    return lines;
  }
};

TEST_F(LeadingTest, AFactorOfTheSizeOnlyWhereItSetsTheLinesWhereTheyStand) {
  struct Case {
    float gap;
    const char* mode;
    float leading;
  } cases[] = {
      {12, "Auto", 1.2f},            // 1.2 of the size
      {18, "Auto", 1.8f},            // one and a half lines
      {11.5f, "Exactly", 11.5f},     // no factor of the size
      {12.004f, "Exactly", 12.004f}, // near 1.2 of the size, but 1.2 would set each line 0.004 higher
  };
  for (const Case& c : cases)
    for (bool fromLast : {false, true}) {
      SCOPED_TRACE(std::to_string(c.gap) + (fromLast ? " from the last line" : " from the first line"));
      std::vector<ZPTLine*> lines = paragraph({c.gap});
      ASSERT_EQ(zpTLDetectLeading(fromLast ? lines.back() : lines.front()), 0) << dvkErrorGetMessage();
      ZPName* mode = zpTLGetLeadingMode(lines.front());
      ASSERT_NE(mode, nullptr);
      EXPECT_STREQ(mode->text, c.mode);
      EXPECT_FLOAT_EQ(zpTLGetParaReal(lines.front(), "Leading"), c.leading);
      EXPECT_FALSE(zpTLEndsWithParaMark(lines[0]) || zpTLEndsWithParaMark(lines[1])) << "one paragraph";
    }
}

TEST_F(LeadingTest, BaselinesRoundedToATenthGiveTheMeanDistance) {
  // 12.85 apart, each baseline rounded to a tenth: the last distance alone (12.9) would set the
  // sixth line 0.25 pt below where it stood.
  std::vector<ZPTLine*> lines = paragraph({12.8f, 12.9f, 12.8f, 12.9f, 12.8f, 12.9f}, 7);
  ASSERT_EQ(zpTLDetectLeading(lines.front()), 0) << dvkErrorGetMessage();
  ZPName* mode = zpTLGetLeadingMode(lines.front());
  ASSERT_NE(mode, nullptr);
  EXPECT_STREQ(mode->text, "Exactly");
  EXPECT_NEAR(zpTLGetParaReal(lines.front(), "Leading"), 12.85f, 0.002f);
}

}  // namespace
