#include <gtest/gtest.h>

#include "document/zpdoc.h"
#include "document/zpdocundo.h"
#include "testutil.h"
#include "doc_testutil.h"

// The engine's set-up installs the editing layer's hooks: every document gets its selection object.
TEST(ZPDocUndo, SetUpGivesEveryDocumentItsSelection) {
  ScopedGlobal global;
  ScopedZpd zpd;
  ZPDoc* doc = zpDocCreate();
  ASSERT_NE(doc, nullptr);
  EXPECT_NE(zpDocGetSelect(doc), nullptr);
  zpDocClose(doc);
}

// Without the editing layer there is nothing to record into: the recorders answer 0 and do nothing
// with any selection pointer, and a document, which needs its selection object, is not made.
TEST(ZPDocUndo, WithoutTheEditingLayerNothingIsRecordedAndNoDocumentIsMade) {
  ScopedGlobal global;
  ScopedZpd zpd;
  struct Without {
    const ZPDocUndoHooks* installed = zpDocSetUndoHooks(nullptr);
    ~Without() { zpDocSetUndoHooks(installed); }
  } without;
  ASSERT_NE(without.installed, nullptr);
  auto* select = reinterpret_cast<ZPSelect*>(&global);  // never read without hooks
  EXPECT_EQ(zpDocSelectCreate(nullptr), nullptr);
  zpDocSelectFree(select);
  zpDocSelectCountChange(nullptr);
  zpDocUndoForgetPage(select, nullptr);
  zpDocUndoForgetPageContents(select, nullptr, 1);
  EXPECT_EQ(zpDocUndoSaveText(select, nullptr, nullptr, 0, ZPUNDO_TL_CHANGE_ID, -1), 0);
  EXPECT_EQ(zpDocUndoSaveRemove(select, nullptr, 0, "Delete", 0), 0);
  EXPECT_EQ(zpDocUndoSaveChainSnapShots(nullptr), 0);
  EXPECT_EQ(zpDocUndoSaveSelection(nullptr), 0);
  EXPECT_EQ(zpDocCreate(), nullptr);
}
