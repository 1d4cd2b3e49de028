// Undoing a link step of the Link text tool's click (zpTLLinkAtPoint) leaves both boxes standing
// alone again: neither chain leads into the other.
#include <gtest/gtest.h>

#include <string>

#include "text/zptlchars.h"
#include "edit/zpselect.h"
#include "text/test_zptline_fixture.h"
#include "text/zptlgalley.h"
#include "text/zptlgalley_chain.h"

namespace {

class GalleyLinkUndoTest : public TextLineTest {};

TEST_F(GalleyLinkUndoTest, UndoingALinkAtAPointLeavesEachBoxStandingAlone) {
  // ZPRect runs top, left, bottom, right, so the first box spans heights 190 to 290 and the second
  // 80 to 180, with a gap between.
  ZPRect upper{290, 20, 190, 220}, lower{180, 20, 80, 220};
  ZPTLine* first = keep(zpPageAddTextGalley(page, &upper, font, 10, 0));
  ZPTLine* other = keep(zpPageAddTextGalley(page, &lower, font, 10, 0));
  ASSERT_NE(first, nullptr) << dvkErrorGetMessage();
  ASSERT_NE(other, nullptr) << dvkErrorGetMessage();
  // Inserting at count - 1, read afresh for each letter, keeps the line's closing mark last.
  for (char16_t u : std::u16string(u"word"))
    ASSERT_EQ(zpTLInsertChar(other, other->count - 1, u, font, 10, nullptr, nullptr), 0);
  ZPTextGalley* a = first->galley;
  ZPTextGalley* b = other->galley;
  ZPSelect* select = zpDocGetSelect(doc);
  ASSERT_EQ(zpSelectUndoBeginMark(select, "Link Text", 0), 0) << dvkErrorGetMessage();
  // The point (100, 100) falls inside the lower box only, so the click links b after a.
  ASSERT_NE(zpTLLinkAtPoint(a->firstLine, page, 100, 100, nullptr), nullptr) << dvkErrorGetMessage();
  ASSERT_EQ(zpSelectUndoEndMark(select), 0);
  // Without this check the expectations after the undo would also pass if no link had been made.
  ASSERT_TRUE(zpTLChainHasGalley(a->firstLine, b));

  ZPUndoInfo* info = zpSelectUndo(select);
  ASSERT_NE(info, nullptr) << dvkErrorGetMessage();
  zpUndoInfoFree(info);
  EXPECT_FALSE(zpTLChainHasGalley(a->firstLine, b));
  EXPECT_FALSE(zpTLChainHasGalley(b->firstLine, a)) << "the box still leads back into the chain it left";
  // The link has two ends, so b's back pointer is checked as well as a's way forward.
  EXPECT_EQ(b->firstLine->prev, nullptr);
  EXPECT_EQ(zpGalleyCountTextChars(b), 4) << "the box keeps its own text";
}

}  // namespace
