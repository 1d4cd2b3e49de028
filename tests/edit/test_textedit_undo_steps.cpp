// Undo steps of typing in a text box as the text editor makes them: each keystroke one group that
// inserts and reflows, undone one by one.
#include <gtest/gtest.h>

#include "edit/test_textedit_fixture.h"
#include "text/zptlchars.h"
#include "edit/zpselectundo.h"
#include "text/zptlgalley.h"
#include "text/zptlreflow.h"
#include "edit/zpcharedit_type.h"

namespace {

class TypingUndo : public TextEditTest {
 protected:
  ZPTextGalley* galley = nullptr;

  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(TextEditTest::SetUp());
    ZPRect rect{.top = 280, .left = 20, .bottom = 20, .right = 280};
    ZPTLine* first = zpPageAddTextGalley(page, &rect, font, 10, 0);
    ASSERT_NE(first, nullptr) << dvkErrorGetMessage();
    ASSERT_EQ(zpTLSetEndMark(first, ZPTL_PARA_MARK), 0);
    galley = first->galley;
    ASSERT_EQ(zpTLInsertString(first, 0, u"abcd", nullptr, 0, nullptr, nullptr), 4);
    ASSERT_EQ(zpTLReflow(first, 0, nullptr), 0) << dvkErrorGetMessage();
    zpSelectUndoFlush(select);
  }

  ZPTLine* first() { return zpTLGetFirstLine(zpGalleyGetFirstLine(galley)); }

  // The story's text (marks included, lines joined).
  std::u16string story() {
    std::u16string out;
    for (ZPTLine* l = first(); l; l = l->next) out += text(l);
    return out;
  }

  // Undoes the newest group as the window does; false when that failed.
  bool undoStep() {
    ZPUndoInfo* info = zpSelectUndoForView(select);
    EXPECT_NE(info, nullptr) << dvkErrorGetMessage();
    zpUndoInfoFree(info);
    return info != nullptr;
  }

  // Types the text at the offset into the story as one group, reflowing inside it.
  void type(int32_t offset, const char16_t* s) {
    ZPTLine* l = first();
    while (l && offset > l->count) offset -= l->count, l = l->next;
    ASSERT_NE(l, nullptr);
    ASSERT_EQ(zpSelectUndoBeginMarkIChar(select, u"edit", 0), 0);
    ASSERT_GT(zpTLInsertString(l, offset, s, nullptr, 0, nullptr, nullptr), 0) << dvkErrorGetMessage();
    ASSERT_EQ(zpTLReflow(l, 0, nullptr), 0) << dvkErrorGetMessage();
    zpSelectUndoEndMark(select);
  }
};

}  // namespace

TEST_F(TypingUndo, EveryStepAfterAnUndoneBreakIsUndoneToo) {
  const std::u16string before = story();
  ASSERT_EQ(before, u"abcd\n");
  struct Case {
    const char16_t* breaks;
  } cases[] = {{u"\r"}, {u"\n"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.breaks[0] == u'\r' ? "line break" : "paragraph mark");
    ASSERT_NO_FATAL_FAILURE(type(2, c.breaks));
    ASSERT_EQ(story().size(), before.size() + 1);
    ASSERT_TRUE(undoStep());
    EXPECT_EQ(story(), before);
    ASSERT_NO_FATAL_FAILURE(type(2, u"x"));
    EXPECT_EQ(story(), u"abxcd\n");
    ASSERT_TRUE(undoStep());
    EXPECT_EQ(story(), before);
    EXPECT_EQ(pageText().find(u'x'), std::u16string::npos);
  }
}
