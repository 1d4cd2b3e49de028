// Fills the enabling rules' record from the running frame.
#include "gui/shell/activedoc.h"
#include "gui/shell/commandenabling.h"
#include "gui/shell/mainfrm.h"
#include "gui/view/orvalounekdoc.h"
#include "gui/view/orvalounekview_public.h"

CommandState GatherCommandState(CMainFrame& frame) {
  CommandState s;
  s.activeChild = frame.GetActiveChild() != nullptr;

  COrvaloUnekDoc* doc = GetActiveDoc();
  COrvaloUnekView* view = GetDocView(doc);
  s.doc = doc != nullptr;
  if (doc) {
    s.docLoaded = doc->GetPdfDoc() != nullptr;
    s.modified = doc->IsModified();
    s.hasPath = !doc->GetPathName().empty();
    s.pageCount = zpActiveDocGetPageCount();
  }
  if (view) {
    s.pageView = true;
    s.viewDocLoaded = GetViewPdfDoc(view) != nullptr;
    s.currentPage = view->GetCurPage() != nullptr;
    s.mouseMode = view->GetMouseMode();
    s.canComment = view->CanComment();
    static const unsigned kFlags[] = {VIEW_PERM_MODIFY, VIEW_PERM_COPY, VIEW_PERM_ANNOTATE, VIEW_PERM_FILL_FORMS,
                                      VIEW_PERM_ASSEMBLE};
    for (unsigned f : kFlags)
      if (view->HasPermission(f)) s.permissions |= f;
    s.viewCommandState = [view](unsigned id) {
      CCmdUIState state(id);
      return view->CommandState(&state);
    };
    s.textBlockEdited = view->IsTextBlockEdited();
    s.textConnectSelection = view->IsObjectSelected();
    s.selectedObjects = view->GetSelectedObjectCount();
    s.objectToolHasSelection = view->ObjectToolHasSelection();
    s.canCopy = view->CanCopy();
    s.canImageProps = view->CanImageProps();
    s.canBringForward = view->CanBringForward();
    s.canSendBackward = view->CanSendBackward();
    s.canDistribute = view->CanDistribute();
    s.canAlign = view->CanAlign(nullptr);
    s.canPasteOriginal = view->CanPasteOriginal();
    s.imageTagMode = view->IsImageTagMode();
    s.textTagMode = view->IsTextTagMode();
    s.curPageHasWatermark = view->CurPageHasWatermark();
    s.curPageHasFields = view->CurPageHasFields();
  }
  return s;
}

void UpdateFrameCommand(CMainFrame& frame, CCmdUI* pCmdUI) {
  if (!pCmdUI) return;
  ApplyCommandUpdate(EvaluateCommandRule(pCmdUI->m_nID, GatherCommandState(frame)), pCmdUI);
}
