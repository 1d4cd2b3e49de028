// Manual text flow: lines whose widths are fixed keep their own limits when the box reflows, text
// that no longer fits moves on to the next line, and freeing them gives them the box's measure.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "text/zptlchars.h"
#include "text/zptlselect.h"
#include "edit/zptlselect_para.h"
#include "runtime/diag.h"
#include "text/test_zptline_fixture.h"
#include "text/zptlgalley_geometry.h"
#include "text/zptlreflow.h"

namespace {

class FixedWidthTest : public TextLineTest {
 protected:
  // A box from x 30 to 330 (300 wide) of 10-point text: every character 5 points wide.
  ZPTextGalley* newBox() {
    ZPRect rect{280, 30, 30, 330};
    ZPTLine* first = zpPageAddTextGalley(page, &rect, font, 10, 0);
    EXPECT_NE(first, nullptr) << dvkErrorGetMessage();
    return first ? keep(first)->galley : nullptr;
  }

  void type(ZPTLine* line, int32_t at, const std::u16string& text) {
    for (char16_t u : text) ASSERT_EQ(zpTLInsertChar(line, at++, u, font, 10, nullptr, nullptr), 0) << dvkErrorGetMessage();
  }

  static std::vector<ZPTLine*> linesOf(ZPTextGalley* g) {
    std::vector<ZPTLine*> lines;
    for (ZPTLine* l = g->firstLine; l && l->galley == g; l = l->next)
      if (l->count > 0) lines.push_back(l);
    return lines;
  }

  // Fixes (or frees) the widths of the lines first..last as the editor's command does.
  static void setFixed(ZPTLine* first, ZPTLine* last, int on) {
    ZPTLSelect* s = zpTLSelectRange(first, 0, last, last->count - 1);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(zpTLSelectSetRunaround(s, on), 0) << dvkErrorGetMessage();
    EXPECT_EQ(zpTLSelectHasRunaround(s), on);
    free(s);
  }
};

TEST_F(FixedWidthTest, FixedLinesKeepTheirLimitsThroughAReflowAndFreedLinesTakeTheBox) {
  ZPTextGalley* g = newBox();
  ASSERT_NE(g, nullptr);
  std::u16string words;
  for (int i = 0; i < 40; i++) words += u"word ";
  type(g->firstLine, 0, words);
  ASSERT_EQ(zpTLReflow(g->firstLine, 0, nullptr), 0) << dvkErrorGetMessage();
  std::vector<ZPTLine*> lines = linesOf(g);
  ASSERT_GE(lines.size(), 3u);
  for (ZPTLine* l : lines) EXPECT_FALSE(zpTLHasRunaround(l));

  // The first two lines get fixed widths, then the first is narrowed to 100 points (the ruler's
  // limits of a fixed line).
  setFixed(lines[0], lines[1], 1);
  const float left0 = lines[0]->left;
  const float right1 = lines[1]->right;
  EXPECT_FLOAT_EQ(left0, lines[0]->box.left);
  ZPTLSelect* first = zpTLSelectRange(lines[0], 0, lines[0], 0);
  ASSERT_NE(first, nullptr);
  ASSERT_EQ(zpTLSelectSetRightLimit(first, left0 + 100), 0);
  free(first);
  ASSERT_EQ(zpTLReflow(g->firstLine, 0, nullptr), 0) << dvkErrorGetMessage();

  lines = linesOf(g);
  ASSERT_GE(lines.size(), 3u);
  EXPECT_TRUE(zpTLHasRunaround(lines[0]));
  EXPECT_TRUE(zpTLHasRunaround(lines[1]));
  EXPECT_FALSE(zpTLHasRunaround(lines[2])) << "a line that was never fixed keeps the box's measure";
  EXPECT_GE(lines[0]->box.left, left0 - 0.01f);
  EXPECT_LE(lines[0]->box.right, left0 + 100 + 0.01f) << "the narrowed line breaks at its own limit";
  EXPECT_GT(lines[0]->box.right, left0 + 60) << "and still fills it";
  EXPECT_LE(lines[1]->box.right, right1 + 0.01f);
  // Typing into a fixed line pushes words on instead of widening it.
  type(lines[0], 0, u"longer ");
  ASSERT_EQ(zpTLReflow(g->firstLine, 0, nullptr), 0) << dvkErrorGetMessage();
  lines = linesOf(g);
  EXPECT_LE(lines[0]->box.right, left0 + 100 + 0.01f);
  EXPECT_EQ(text(lines[0]).substr(0, 7), u"longer ");

  // Freed, the lines take the whole box again: the first line reaches past its old limit.
  setFixed(lines[0], lines[1], 0);
  ASSERT_EQ(zpTLReflow(g->firstLine, 0, nullptr), 0) << dvkErrorGetMessage();
  lines = linesOf(g);
  EXPECT_FALSE(zpTLHasRunaround(lines[0]));
  EXPECT_GT(lines[0]->box.right, left0 + 200);
  EXPECT_LE(lines[0]->box.right, 330.01f);
}

}  // namespace
