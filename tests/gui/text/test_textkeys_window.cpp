// The frame's word and story keys of the text editor in a real window: they move the caret, or
// with Shift extend the selection, only while text is edited in place.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "text/zptlselect.h"
#include "textedit_window_testutil.h"

namespace {

constexpr const char* kInner = "TAVELO_TEXTKEYS_WINDOW_TEST";

class TextKeysWindow : public TextEditWindowTest {
 protected:
  TextKeysWindow() : TextEditWindowTest(kInner) {}

  static std::u16string selected(CTextEditor& editor) {
    ichar* text = editor.Cursor().Selection() ? zpTLSelectGetText(editor.Cursor().Selection()) : nullptr;
    std::u16string out = text ? std::u16string(reinterpret_cast<const char16_t*>(text)) : u"";
    free(text);
    return out;
  }
};

TEST_F(TextKeysWindow, StoryKeysMoveTheCaretAndShiftExtendsOnlyWhileEditing) {
  if (!doctest::OnTheDisplay(kInner)) return;
  doctest::OpenedFile opened(twoBoxes(), true);
  showPrepared(opened);
  CTextEditor* editor = editAlpha(*opened.view);
  ASSERT_NE(editor, nullptr);
  ZPTLine* line = editor->Cursor().CaretLine();

  world->frame->OnCtrlEnd();
  EXPECT_EQ(editor->Cursor().CaretLine(), line);
  EXPECT_EQ(editor->Cursor().CaretIndex(), 16);  // after "Alpha beta gamma"
  world->frame->OnCtrlShiftLeft();
  EXPECT_EQ(selected(*editor), u"gamma");
  world->frame->OnCtrlShiftHome();
  EXPECT_EQ(editor->Cursor().CaretIndex(), 0);
  EXPECT_EQ(selected(*editor), u"Alpha beta gamma");
  world->frame->OnCtrlRight();
  EXPECT_EQ(editor->Cursor().CaretIndex(), 6);  // the start of "beta"

  // Outside text editing the keys do nothing and say nothing.
  opened.view->ResetMouseMode();
  const int32_t kept = editor->Cursor().CaretIndex();
  world->frame->OnCtrlShiftEnd();
  world->frame->OnCtrlLeft();
  EXPECT_EQ(editor->Cursor().CaretIndex(), kept);
  EXPECT_TRUE(world->messages.empty()) << world->messages.front();
}

}  // namespace
