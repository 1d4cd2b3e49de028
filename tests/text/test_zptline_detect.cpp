// Paragraph attributes worked out from where the lines of a page stand: alignment, leading and the
// paragraph breaks it shows, indents, and the breaks a moved left edge shows.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "text/zptlchars.h"
#include "pdf/zpfdict.h"
#include "pdf/zpsettings.h"
#include "runtime/diag.h"
#include "text/test_zptline_fixture.h"
#include "text/zpstyle.h"
#include "text/zptline_detect.h"
#include "text/zptlparabreak.h"
#include "text/zptlreflow.h"
#include "text/zptlstyle.h"

namespace {

// Lines set where a page would show them: characters 5 points wide (10-point type) placed one after
// another from a start point, with extra room after spaces; every paragraph mark holds a private
// paragraph dict, as lines built from a page do.
class DetectTest : public TextLineTest {
 protected:
  // A box over (top, left, bottom, right); its own lines are kept for clearing.
  ZPTextGalley* box(ZPRect rect) {
    ZPTLine* first = zpPageAddTextGalley(page, &rect, font, 10, 0);
    EXPECT_NE(first, nullptr) << dvkErrorGetMessage();
    return first ? keep(first)->galley : nullptr;
  }

  // The text set from (x, y); extra[n] widens the gap after the n-th space (from 0), every
  // widens all of them.
  ZPTLine* set(const std::string& text, float x, float y, ZPTLine* after = nullptr, ZPTextGalley* galley = nullptr,
               float every = 0, std::map<int, float> extra = {}) {
    ZPTLine* l = line(text, after, galley);
    ZPPoint pen{x, y};
    int space = 0;
    for (int32_t i = 0; i < l->count; i++) {
      zpTLPlaceChars(l, i, i + 1, &pen);
      if (text[size_t(i)] == ' ') {
        pen.x += every + (extra.count(space) ? extra[space] : 0);
        space++;
      }
      if (text[size_t(i)] == '\n') {
        ZPText* mark = zpVisualAsText(l->chars[i]);
        mark->paraStyle = zpStyleDeriveChild(zpDocGetParaStyle(doc, font, 10));
        EXPECT_NE(mark->paraStyle, nullptr);
      }
    }
    zpTLMeasureLine(l);
    return l;
  }

  struct Row {
    std::string text;
    float x;
    float every = 0;
    std::map<int, float> extra = {};
  };

  // Lines one below the other, baselines gap apart from y.
  std::vector<ZPTLine*> column(const std::vector<Row>& rows, float y, float gap, ZPTextGalley* galley = nullptr) {
    std::vector<ZPTLine*> lines;
    for (const Row& r : rows) {
      lines.push_back(set(r.text, r.x, y, lines.empty() ? nullptr : lines.back(), galley, r.every, r.extra));
      y -= gap;
    }
    return lines;
  }

  static std::string modeOf(ZPTLine* l) {
    ZPName* mode = zpTLGetLeadingMode(l);
    return mode ? mode->text : "(none)";
  }
};

TEST_F(DetectTest, AlignmentFollowsTheShapeOfTheLines) {
  struct Case {
    const char* name;
    std::vector<Row> rows;
    int want;
  } cases[] = {
      {"left edges agree, right edges ragged", {{"aaaa bbbb cccc", 50}, {"aaaa bbb", 50}, {"aaaa bbbb c\n", 50}}, 'L'},
      {"both edges agree, even word gaps",
       {{"aaaa bbbb cccc", 50, 3}, {"aaaa bbbb cccc", 50, 3}, {"aaaa bb\n", 50, 3}},
       'F'},
      {"both edges agree, one word gap 6 points wider",
       {{"aaaa bbbb cccc", 50, 0, {{0, 6}}}, {"aaaa bbbb cccc", 50, 3}, {"aaaa bb\n", 50, 3}},
       'L'},
      // A heading run into its paragraph by a line break, with a wide gap after its number, is set
      // to no measure: the lines after it say how the paragraph is aligned.
      {"a short heading line with a wide gap, then justified lines",
       {{"1.2 aa\r", 50, 0, {{0, 8}}},
        {"aaaa bbbb cccc", 50, 3},
        {"aaaa bbbb cccc", 50, 3},
        {"aaaa bbbb cccc", 50, 3},
        {"aaaa bb\n", 50, 3}},
       'F'},
      {"a short heading line, then ragged lines",
       {{"1.2 aa\r", 50}, {"aaaa bbbb cccc", 50}, {"aaaa bbb", 50}, {"aaaa bbbb c", 50}, {"aaaa bb\n", 50}},
       'L'},
      {"a short heading line, then two lines", {{"1.2 aa\r", 50}, {"aaaa bbbb cccc", 50}, {"aaaa bbbb cccc\n", 50}}, 'L'},
      {"right edges agree, left edges ragged", {{"aaaaaaaaaaaaaa", 50}, {"aaaaaaaaaa", 70}, {"aaaaaa\n", 90}}, 'R'},
      {"two centred lines of 300 and 200 points in a 400-point box",
       {{std::string(60, 'a'), 50}, {std::string(40, 'a') + "\n", 100}},
       'C'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ZPTextGalley* g = box(ZPRect{300, 0, 0, 400});
    ASSERT_NE(g, nullptr);
    std::vector<ZPTLine*> lines = column(c.rows, 250, 12, g);
    for (ZPTLine* l : lines) zpTLComputeSpacing(l);
    // An earlier detection's answer must not decide whose spacing is adopted.
    ASSERT_EQ(zpTLSetParaAlign(lines[0], 'F'), 0);
    dvkErrorClear();
    ASSERT_EQ(zpTLDetectAlign(lines[0]), 0) << dvkErrorGetMessage();
    EXPECT_EQ(zpTLGetParaAlign(lines[0]), c.want) << char(zpTLGetParaAlign(lines[0]));
    if (c.want == 'F') continue;
    // Outside justification, the spacing measured on the page becomes the characters' own.
    for (ZPTLine* l : lines)
      for (int32_t i = 0; i < l->count; i++) {
        ZPText* t = zpVisualAsText(l->chars[i]);
        EXPECT_FLOAT_EQ(t->ownCharSpacing, t->charSpacing);
        EXPECT_FLOAT_EQ(t->ownWordSpacing, t->wordSpacing);
      }
  }
}

TEST_F(DetectTest, LeadingIsAnAutoFactorOrExactPoints) {
  // Scaled to 10-point type: the factors 1, 1.5 and 2 of 1.2 sizes are "Auto".
  struct Case {
    float distance;
    const char* mode;
    float leading;
  } cases[] = {
      {12, "Auto", 1.2f}, {18, "Auto", 1.8f}, {24, "Auto", 2.4f}, {15, "Exactly", 15}, {1.5f, "Auto", 1.2f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.distance);
    ZPTLine* a = set("abc", 50, 200);
    ZPTLine* b = set("abc\n", 50, 200 - c.distance, a);
    const char* mode = nullptr;
    EXPECT_NEAR(zpTLMeasureLeading(a, b, &mode), c.leading, 1e-4);
    ASSERT_NE(mode, nullptr);
    EXPECT_STREQ(mode, c.mode);
    EXPECT_FLOAT_EQ(b->size, 10);
  }
  // The reference baseline is the one most characters share: one raised character does not count.
  ZPTLine* a = set("abcd", 50, 200);
  ZPTLine* b = set("abcd\n", 50, 185, a);
  zpVisualAsText(a->chars[1])->matrix.f += 4;
  ZPPoint pen{55, 204};
  zpTLPlaceChars(a, 1, 2, &pen);
  const char* mode = nullptr;
  EXPECT_FLOAT_EQ(zpTLMeasureLeading(a, b, &mode), 15);
  // A line that ends its paragraph has no leading to the next.
  EXPECT_EQ(zpTLGetLeading(b, set("x\n", 50, 170, b), &mode), 0);
}

TEST_F(DetectTest, ALeadingJumpBreaksTheParagraph) {
  struct Case {
    const char* name;
    float second;  // baseline distance of the second pair; the first is 15
    bool breaks;
  } cases[] = {
      {"15 then 18 points (18%)", 18, true},
      {"15 then 15.5 points (3%)", 15.5f, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ZPTLine* l0 = set("aaaa bbbb", 50, 200);
    ZPTLine* l1 = set("aaaa bbbb", 50, 185, l0);
    ZPTLine* l2 = set("aaaa bbbb\n", 50, 185 - c.second, l1);
    ASSERT_EQ(zpTLDetectLeading(l0), 0) << dvkErrorGetMessage();
    EXPECT_EQ(zpTLEndsWithParaMark(l1) != 0, c.breaks);
    EXPECT_EQ(modeOf(l0), "Exactly");
    EXPECT_FLOAT_EQ(zpTLGetParaReal(l0, "Leading"), c.breaks ? 15 : 15.5f);
    if (c.breaks) {
      // The paragraph after the break starts afresh at Auto 1.2.
      EXPECT_EQ(modeOf(l2), "Auto");
      EXPECT_FLOAT_EQ(zpTLGetParaReal(l2, "Leading"), 1.2f);
      EXPECT_NE(zpTLGetParaAttribs(l0, nullptr), zpTLGetParaAttribs(l2, nullptr));
    }
  }
  // While analysis keeps text together, nothing is measured or broken.
  const uint8_t kept = zpSetKeepTogether(1);
  ZPTLine* a = set("aaaa", 50, 200);
  ZPTLine* b = set("aaaa", 50, 185, a);
  set("aaaa\n", 50, 167, b);
  EXPECT_EQ(zpTLDetectLeading(a), 0);
  zpSetKeepTogether(kept);
  EXPECT_FALSE(zpTLEndsWithParaMark(b));
  EXPECT_EQ(zpDictProbe(zpTLGetParaAttribs(a, nullptr), "Leading"), nullptr);
}

TEST_F(DetectTest, IndentsAreMeasuredFromTheBoxEdge) {
  struct Case {
    const char* name;
    float first, rest;  // left edges of the first and the other lines
    float textIndent, startIndent;
  } cases[] = {
      {"first line indented", 65, 50, 15, 20},
      {"first line hanging", 50, 68, -18, 38},
      {"flush", 50, 50, 0, 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ZPTextGalley* g = box(ZPRect{300, 30, 0, 400});
    ASSERT_NE(g, nullptr);
    std::vector<ZPTLine*> lines =
        column({{"aaaa bbbb cccc", c.first}, {"aaaa bbbb cccc dd", c.rest}, {"aaaa bb\n", c.rest}}, 250, 12, g);
    ASSERT_EQ(zpTLSetParaAlign(lines[0], 'L'), 0);
    ASSERT_EQ(zpTLDetectIndents(lines[0]), 0) << dvkErrorGetMessage();
    EXPECT_NEAR(zpTLGetParaReal(lines[0], "TextIndent"), c.textIndent, 1e-3);
    EXPECT_NEAR(zpTLGetParaReal(lines[0], "StartIndent"), c.startIndent, 1e-3);
  }
}

// A right-aligned paragraph has no start indent, whether its lines end by force (a stanza) or
// wrap: its ragged left edge is not the column's, and its lines may grow to the left within the box
// as a left-aligned paragraph's grow to the right.
TEST_F(DetectTest, RightAlignedLinesHaveNoStartIndent) {
  const struct Case {
    const char* name;
    const char* end;
  } cases[] = {{"each line ends by force", "\r"}, {"the first line wraps", ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ZPTextGalley* g = box(ZPRect{300, 30, 0, 400});
    ASSERT_NE(g, nullptr);
    std::vector<ZPTLine*> lines = column({{std::string("aaaa bbbb cccc") + c.end, 150}, {"aaaa bb\n", 250}}, 250, 12, g);
    ASSERT_EQ(zpTLSetParaAlign(lines[0], 'R'), 0);
    ASSERT_EQ(zpTLDetectIndents(lines[0]), 0) << dvkErrorGetMessage();
    EXPECT_NEAR(zpTLGetParaReal(lines[0], "StartIndent"), 0, 1e-3);
  }
}

// A Start-aligned paragraph whose line starts further right than the line above holds two
// paragraphs once the move passes a point.
TEST_F(DetectTest, AMovedLeftEdgeOverAPointBreaksTheParagraph) {
  struct Case {
    float shift;
    bool breaks;
  } cases[] = {{1.5f, true}, {0.8f, false}, {-1.5f, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shift);
    ZPTextGalley* g = box(ZPRect{300, 30, 0, 400});
    ASSERT_NE(g, nullptr);
    std::vector<ZPTLine*> lines = column(
        {{"aaaa bbbb", 50}, {"aaaa bbbb", 50}, {"aaaa bbbb", 50 + c.shift}, {"aaaa bbbb\n", 50 + c.shift}}, 250, 12, g);
    ASSERT_EQ(zpTLSetParaAlign(lines[0], 'L'), 0);
    ASSERT_EQ(zpTLComputeIndentParaBreaks(lines[0]), 0) << dvkErrorGetMessage();
    EXPECT_EQ(zpTLEndsWithParaMark(lines[1]) != 0, c.breaks);
    for (ZPTLine* l : {lines[0], lines[2]}) EXPECT_FALSE(zpTLEndsWithParaMark(l));
    if (!c.breaks) continue;
    // The new paragraphs have their own dicts and indents.
    EXPECT_NE(zpTLGetParaAttribs(lines[0], nullptr), zpTLGetParaAttribs(lines[2], nullptr));
    EXPECT_NEAR(zpTLGetParaReal(lines[0], "StartIndent"), 20, 1e-3);
    EXPECT_NEAR(zpTLGetParaReal(lines[2], "StartIndent"), 20 + c.shift, 1e-3);
  }
}

TEST_F(DetectTest, SpaceAfterIsWhatSeparatesParagraphsBeyondTheLeading) {
  struct Case {
    float gap;  // between the paragraphs, beyond their 12-point leading
    float want;
  } cases[] = {{6, 6}, {0.05f, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.gap);
    ZPTextGalley* g = box(ZPRect{300, 30, 0, 400});
    ASSERT_NE(g, nullptr);
    std::vector<ZPTLine*> lines =
        column({{"aaaa bbbb", 50}, {"aaaa\n", 50}, {"cccc dddd", 50}, {"cccc\n", 50}}, 250, 12, g);
    zpTLShiftLines(lines[2], -c.gap);  // the second paragraph moves down
    for (ZPTLine* l : lines) {
      zpTLMeasureLine(l);
      l->start = zpCharGetStart(&zpVisualAsText(l->chars[0])->chars->chars[0]);
      l->baseline = l->start.y;
    }
    ASSERT_EQ(zpTLDetectLeading(lines[0]), 0) << dvkErrorGetMessage();
    ASSERT_EQ(zpTLDetectSpaceAfter(lines[0], nullptr), 0) << dvkErrorGetMessage();
    EXPECT_NEAR(zpTLGetParaReal(lines[0], "SpaceAfter"), c.want, 1e-3);
  }
}

TEST_F(DetectTest, CentredParagraphsAreCheckedAgainstTheirBox) {
  struct Case {
    const char* name;
    std::string text;
    int want;
  } cases[] = {
      {"a centred title keeps its alignment and loses its indents", "Title\n", 'C'},
      {"a dash item is not centred", "- item\n", 'L'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ZPTextGalley* g = box(ZPRect{300, 30, 0, 400});
    ASSERT_NE(g, nullptr);
    ZPTLine* l = set(c.text, 190, 250, nullptr, g);
    ASSERT_EQ(zpTLSetParaAlign(l, 'C'), 0);
    ASSERT_EQ(zpTLSetParaRealAttr(l, "StartIndent", 5), 0);
    zpTLFixCentredParas(l);
    EXPECT_EQ(zpTLGetParaAlign(l), c.want);
    EXPECT_FLOAT_EQ(zpTLGetParaReal(l, "StartIndent"), c.want == 'C' ? 0 : 5);
  }
}

// A box's last paragraph of two lines that ends flush right under a justified paragraph is the
// justified text's last lines with a first-line indent.
TEST_F(DetectTest, AShortLastParagraphUnderJustifiedTextIsJustified) {
  std::vector<ZPTLine*> lines = column({{"aaaa bbbb cccc", 50},
                                        {"aaaa bbbb cccc", 50},
                                        {"aaaa bbbb\n", 50},
                                        {"aaaa bbbb", 65},
                                        {"aaaa bbbb cc\n", 50}},
                                       250, 12);
  ZPRect rect{300, 30, 0, 400};
  ZPTextGalley* g = zpTLMakeGalley(lines[0], &rect, 7);
  ASSERT_NE(g, nullptr) << dvkErrorGetMessage();
  ASSERT_EQ(lines[4]->galley, g);
  ASSERT_EQ(zpTLSetParaAlign(lines[0], 'F'), 0);
  zpPageDetectIndents(page);
  EXPECT_EQ(zpTLGetParaAlign(lines[3]), 'F');
  EXPECT_NEAR(zpTLGetParaReal(lines[3], "TextIndent"), 15, 1e-3);
  // Under Start-aligned text it stays as it was.
  ASSERT_EQ(zpTLSetParaAlign(lines[3], 'L'), 0);
  ASSERT_EQ(zpTLSetParaAlign(lines[0], 'L'), 0);
  zpPageDetectIndents(page);
  EXPECT_EQ(zpTLGetParaAlign(lines[3]), 'L');
}

// A paragraph of one line that ends at its box's right edge, between right-aligned paragraphs, is
// right-aligned and may grow to the box's left; not so beside start-aligned text, nor when it ends
// short of the edge.
TEST_F(DetectTest, ALoneLineAtTheRightEdgeAmongRightAlignedParagraphsIsRightAligned) {
  const struct Case {
    const char* name;
    int neighbours;
    float past;  // how far the box's edge lies right of the line's end
    int want;
  } cases[] = {
      {"among right-aligned paragraphs", 'R', 0.5f, 'R'},
      {"among start-aligned paragraphs", 'L', 0.5f, 'L'},
      {"ending short of the box's edge", 'R', 20, 'L'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<ZPTLine*> lines =
        column({{"aaaa bbbb cccc", 50}, {"aaaa bbbb\n", 80}, {"aaaa bb\n", 120}, {"aaaa bbbb\n", 70}}, 250, 12);
    zpTLMeasureLine(lines[2]);
    ZPRect rect{300, 30, 0, lines[2]->box.right + c.past};
    ZPTextGalley* g = zpTLMakeGalley(lines[0], &rect, 7);
    ASSERT_NE(g, nullptr) << dvkErrorGetMessage();
    ASSERT_EQ(zpTLSetParaAlign(lines[0], c.neighbours), 0);
    ASSERT_EQ(zpTLSetParaAlign(lines[3], c.neighbours), 0);
    ASSERT_EQ(zpTLSetParaAlign(lines[2], 'L'), 0);
    ASSERT_EQ(zpTLSetParaRealAttr(lines[2], "StartIndent", 90), 0);
    zpPageDetectIndents(page);
    EXPECT_EQ(zpTLGetParaAlign(lines[2]), c.want);
    EXPECT_FLOAT_EQ(zpTLGetParaReal(lines[2], "StartIndent"), c.want == 'R' ? 0 : 90);
    if (c.want == 'R') {
      EXPECT_NEAR(zpTLGetParaReal(lines[2], "EndIndent"), c.past, 1e-3);
    }
  }
}

TEST_F(DetectTest, BlankLinesAndInnerBreaks) {
  struct Case {
    std::string text;
    int blank;
  } cases[] = {{"", 1}, {"  \n", 1}, {"\n", 1}, {" a\n", 0}};
  for (const Case& c : cases) EXPECT_EQ(zpTLIsBlank(line(c.text)), c.blank) << c.text;
  // The first line ending with a break after the first decides: a line break is an inner break.
  std::vector<ZPTLine*> broken = chain({"a", "b\r", "c\n"});
  EXPECT_EQ(zpTLHasInnerBreak(broken[0]), 1);
  std::vector<ZPTLine*> whole = chain({"a", "b\n", "c\r"});
  EXPECT_EQ(zpTLHasInnerBreak(whole[0]), 0);
}

TEST_F(DetectTest, NullAndEmptyLines) {
  EXPECT_EQ(zpTLDetectAlign(nullptr), 0);
  EXPECT_EQ(zpTLDetectLeading(nullptr), 0);
  EXPECT_EQ(zpTLDetectIndents(nullptr), 0);
  EXPECT_EQ(zpTLDetectSpaceAfter(nullptr, nullptr), 0);
  EXPECT_EQ(zpTLComputeIndentParaBreaks(nullptr), 0);
  EXPECT_EQ(zpTLIsBlank(nullptr), 1);
  EXPECT_EQ(zpTLGetLeftOffset(nullptr), 0);
  const char* mode = nullptr;
  EXPECT_EQ(zpTLMeasureLeading(nullptr, nullptr, &mode), 0);
  zpPageDetectIndents(nullptr);
  zpTLFixCentredParas(nullptr);
  // A line without characters against one with: offset 1, as the shape tests expect.
  ZPTLine* empty = line("");
  set("abc\n", 50, 188, empty);
  EXPECT_EQ(zpTLGetLeftOffset(empty), 1);
  EXPECT_EQ(zpTLIsBlank(empty), 1);
  // One line alone is Start aligned.
  ZPTLine* alone = set("abc\n", 50, 150);
  ASSERT_EQ(zpTLDetectAlign(alone), 0) << dvkErrorGetMessage();
  EXPECT_EQ(zpTLGetParaAlign(alone), 'L');
}

}  // namespace
