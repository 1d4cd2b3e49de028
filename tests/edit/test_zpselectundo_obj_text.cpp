// Characters removed with their text line come back into the display list and into the line, at
// their old places.
#include <gtest/gtest.h>

#include "content/zpgroup.h"
#include "edit/zpselectundo.h"
#include "runtime/dvkbuffer.h"
#include "edit/zpselectundo_objects.h"
#include "test_textedit_fixture.h"
#include "text/zptline.h"

using ObjectUndoTextTest = TextEditTest;

TEST_F(ObjectUndoTextTest, ARemovedCharacterGoesBackIntoItsLine) {
  ZPTLine* l = placed("abc");
  ASSERT_EQ(pageText(), u"Aabc");
  ZPVisual* b = l->chars[1];
  ASSERT_EQ(zpSelectUndoSaveRemoveWithLine(select, b, 0, "Delete", 0, l), 0);
  ASSERT_EQ(zpTLTakeCharPtr(l, 1), b);
  zpPageUnlinkVisual(page, b);
  ASSERT_EQ(pageText(), u"Aac");
  ASSERT_TRUE(undo());
  EXPECT_EQ(pageText(), u"Aabc");
  ASSERT_EQ(l->count, 3);
  EXPECT_EQ(l->chars[1], b);
}

// Deleting the lines inside a rectangle empties them: undoing every character fills the line
// again in its order (a count put back without its characters would read slots the line lost).
TEST_F(ObjectUndoTextTest, CharactersOfADeletedLineComeBackInOrder) {
  ZPTLine* l = placed("abc");
  ZPVisual* chars[3] = {l->chars[0], l->chars[1], l->chars[2]};
  // As the page's deletion of lines in a rectangle does: each character recorded and deleted,
  // last first, then the line emptied.
  for (int i = 2; i >= 0; i--) {
    ASSERT_EQ(zpSelectUndoSaveRemoveWithLine(select, chars[i], 0, nullptr, 0, l), 0);
    zpPageDeleteVisual(page, chars[i]);
  }
  dvkBufferClear(l->charBuf);
  l->chars = nullptr;
  l->count = 0;
  ASSERT_EQ(l->count, 0);
  ASSERT_EQ(pageText(), u"A");
  for (int i = 0; i < 3; i++) ASSERT_TRUE(undo());
  EXPECT_EQ(pageText(), u"Aabc");
  ASSERT_EQ(l->count, 3);
  for (int i = 0; i < 3; i++) EXPECT_EQ(l->chars[i], chars[i]);
}

// Releasing a text clip is undone on the characters inside the group and on no others.
TEST_F(ObjectUndoTextTest, ReleasedTextClipClipsAgainInsideItsGroupOnly) {
  ZPTLine* l = placed("ab");
  ZPVisual* group = zpGroupCreate(page, ZPGROUP_SELECT, l->chars[0], nullptr);
  ASSERT_NE(group, nullptr);
  ASSERT_EQ(zpGroupGetFirstChild(group), l->chars[0]);
  ASSERT_EQ(zpSelectUndoSaveRemoveTextClip(select, 0, group), 0);
  for (ZPVisual* c : {l->chars[0], l->chars[1], &model->header}) zpTextSetRenderMode(c, 0);
  ASSERT_TRUE(undo());
  EXPECT_EQ(zpTextGetRenderMode(l->chars[0]), 7);
  EXPECT_EQ(zpTextGetRenderMode(l->chars[1]), 7);
  EXPECT_EQ(zpTextGetRenderMode(&model->header), 0);
}

// Undoing a tidy takes out the paragraph marks that no text box follows, and only those.
TEST_F(ObjectUndoTextTest, TidyUndoDropsParagraphMarksAfterTheLastTextBox) {
  placed("a\n");
  box({});
  placed("b\n", nullptr, 100);
  ASSERT_EQ(pageText(), u"Aa\nb\n");
  ASSERT_EQ(zpSelectUndoSaveTidyParas(select, 0), 0);
  ASSERT_TRUE(undo());
  EXPECT_EQ(pageText(), u"Aa\nb");
}
