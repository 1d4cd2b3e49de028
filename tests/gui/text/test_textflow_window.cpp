// The frame's text flow commands in a real window: manual text flow fixes the widths of the
// caret's lines and normal flow frees them, only while text is edited; the help of the text-flow
// menu says it is not available.
#include <gtest/gtest.h>

#include <string>

#include "text/zptlgalley_geometry.h"
#include "textedit_window_testutil.h"

namespace {

constexpr const char* kInner = "TAVELO_TEXTFLOW_WINDOW_TEST";

class TextFlowWindow : public TextEditWindowTest {
 protected:
  TextFlowWindow() : TextEditWindowTest(kInner) {}
};

TEST_F(TextFlowWindow, ManualFlowFixesTheLinesWidthsAndNormalFlowFreesThem) {
  if (!doctest::OnTheDisplay(kInner)) return;
  doctest::OpenedFile opened(twoBoxes(), true);
  showPrepared(opened);
  CTextEditor* editor = editAlpha(*opened.view);
  ASSERT_NE(editor, nullptr);
  ZPTLine* line = editor->Cursor().CaretLine();
  ASSERT_FALSE(zpTLHasRunaround(line));

  world->frame->OnFixLineWidth();
  EXPECT_TRUE(zpTLHasRunaround(line));
  EXPECT_TRUE(editor->IsRunaroundOn());
  EXPECT_TRUE(opened.doc->IsModified());
  world->frame->OnUnfixLineWidth();
  EXPECT_FALSE(zpTLHasRunaround(line));
  EXPECT_FALSE(editor->IsRunaroundOn());
  EXPECT_TRUE(world->messages.empty()) << world->messages.front();

  // Outside text editing the commands do nothing.
  opened.view->ResetMouseMode();
  world->frame->OnFixLineWidth();
  EXPECT_FALSE(zpTLHasRunaround(line));

  // The help needs no text editing; this installation names no help site, which it says.
  world->frame->OnLineWidthHelp();
  ASSERT_EQ(world->messages.size(), 1u);
  EXPECT_EQ(world->messages.front(), "No help location is set in this installation.");
}

}  // namespace
