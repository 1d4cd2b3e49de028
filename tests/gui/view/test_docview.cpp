// The document object and the page view before anything is loaded: no document, no pages, no
// selection; saving and the history record "not available in this version"; their
// command maps pass every command on to the frame.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "gui/controls/resource.h"
#include "gui/view/orvalounekdoc.h"
#include "gui/view/orvalounekview_public.h"
#include "runtime/diag.h"

TEST(DocView, ADocumentFindsItsPageViewAndTheViewItsDocument) {
  // The document goes with its last view (the document/view classes delete it then).
  auto* doc = new COrvaloUnekDoc;
  EXPECT_EQ(doc->GetPageView(), nullptr);
  auto* view = new COrvaloUnekView;
  view->SetDocument(doc);
  EXPECT_EQ(doc->GetPageView(), view);
  EXPECT_EQ(view->GetDocument(), doc);
  EXPECT_EQ(doc->GetPdfDoc(), nullptr);
  EXPECT_EQ(doc->GetEditorDoc(), nullptr);
  EXPECT_EQ(GetViewPdfDoc(view), nullptr);
  EXPECT_EQ(GetViewPdfDoc(nullptr), nullptr);
  delete view;
}

// Back and Forwards are off and do nothing while no document is loaded.
TEST(DocView, HistoryIsEmptyWithoutALoadedDocument) {
  COrvaloUnekDoc doc;
  dvkErrorClear();
  EXPECT_EQ(doc.HistoryBack(), 0);
  EXPECT_EQ(doc.HistoryForward(), 0);
  EXPECT_FALSE(doc.CanGoBack());
  EXPECT_FALSE(doc.CanGoForward());
  EXPECT_EQ(doc.GetHistoryCount(), 0);
  EXPECT_EQ(dvkErrorGetCode(), 0);
  EXPECT_FALSE(doc.IsLoaded());
}

TEST(DocView, ModifiedFlagAndPathAreKept) {
  COrvaloUnekDoc doc;
  EXPECT_FALSE(doc.IsModified());
  doc.SetModifiedFlag();
  EXPECT_TRUE(doc.IsModified());
  doc.SetModifiedFlag(false);
  EXPECT_FALSE(doc.IsModified());
  EXPECT_EQ(doc.GetPathName(), "");
  doc.SetPathName("/tmp/Zpráva.pdf", false);
  EXPECT_EQ(doc.GetPathName(), "/tmp/Zpráva.pdf");
  EXPECT_FALSE(doc.IsClosing());
}

TEST(DocView, AnEmptyViewAnswersNoPageNoSelectionNothingEditing) {
  COrvaloUnekView view;
  EXPECT_EQ(view.GetCurPageNum(), -1);
  EXPECT_EQ(view.GetCurPage(), nullptr);
  EXPECT_EQ(view.GetMouseMode(), MOUSE_MODE_HAND);
  for (unsigned flag : {VIEW_PERM_MODIFY, VIEW_PERM_COPY, VIEW_PERM_ANNOTATE, VIEW_PERM_FILL_FORMS, VIEW_PERM_ASSEMBLE})
    EXPECT_FALSE(view.HasPermission(flag)) << flag;
  int count = 7;
  EXPECT_FALSE(view.CanAlign(&count));
  EXPECT_EQ(count, 0);
  EXPECT_FALSE(view.IsTextBlockEdited());
  EXPECT_FALSE(view.ObjectToolHasSelection());
  CCmdUIState undo(ID_EDIT_UNDO);
  EXPECT_FALSE(view.CommandState(&undo));
}

TEST(DocView, PaintSkipsCountDownAndNeverGoBelowZero) {
  COrvaloUnekView view;
  view.SetSkipPaints(2);
  view.OnDraw(nullptr);
  EXPECT_EQ(view.GetSkipPaints(), 1);
  view.OnDraw(nullptr);
  view.OnDraw(nullptr);
  EXPECT_EQ(view.GetSkipPaints(), 0);
  view.SetSkipPaints(-3);
  EXPECT_EQ(view.GetSkipPaints(), 0);
}

TEST(DocView, MapsOfDocumentAndViewPassCommandsOn) {
  COrvaloUnekDoc doc;
  COrvaloUnekView view;
  for (unsigned id : {ID_EDIT_UNDO, ID_ZOOM_IN}) {
    CCmdUIState ui(id);
    EXPECT_FALSE(view.OnCmdMsg(id, CN_COMMAND, nullptr));
    EXPECT_FALSE(view.OnCmdMsg(id, CN_UPDATE_COMMAND_UI, &ui));
    EXPECT_FALSE(doc.OnCmdMsg(id, CN_COMMAND, nullptr));
    EXPECT_FALSE(doc.OnCmdMsg(id, CN_UPDATE_COMMAND_UI, &ui));
    EXPECT_FALSE(ui.touched);
  }
  // Save and Save As are the document's own; a document with nothing loaded saves nothing.
  for (unsigned id : {ID_FILE_SAVE, ID_FILE_SAVE_AS}) EXPECT_TRUE(doc.OnCmdMsg(id, CN_COMMAND, nullptr));
  EXPECT_FALSE(doc.IsModified());
}
