// The frame's find commands: Find, Find Again and Replace open or drive the find bar, and the
// update handlers of every find command apply the find rules (one search at a time; the commands
// that change the document only in the editing mode).
#include "gui/controls/messagebox.h"
#include "gui/controls/resource.h"
#include "gui/shell/mainfrm.h"
#include "gui/text/findrepannots.h"
#include "gui/text/findredactdlg.h"
#include "gui/text/findrepdialog.h"
#include "gui/text/findrephyperlinkdlg.h"
#include "gui/text/findrules.h"
#include "gui/view/orvalounekdoc.h"
#include "gui/view/orvalounekview_public.h"
#include "platform/gui/cmdui.h"

namespace {

// Turns the state of the frame, its document and the find dialogs into the enabled state of the
// find commands, and opens or drives the find dialog. An update handler passes its CCmdUI to
// UpdateFindCommand, which gathers a fresh FindCommandState and lets FindCommandEnabled decide.
// Nothing is cached between updates, so a search that starts or ends shows at the next one. The
// command handlers don't consult that state and make their own checks.
FindCommandState GatherFindState(CMainFrame& frame) {
  FindCommandState s;
  COrvaloUnekDoc* doc = GetFrameDoc(&frame);
  s.docLoaded = doc && doc->GetPdfDoc();
  s.workMode = frame.WorkMode();
  s.linkDialogVisible = frame.IsLinkDialogVisible();
  if (CFindRepDialog* dialog = frame.GetFindRepDialog()) {
    s.findDialogExists = true;
    s.findSearchState = dialog->HasSearchState();
    s.findRepeatable = dialog->CanSearch();
  }
  if (CFindRedactDialog* redact = GetFindRedactDialog(&frame, false)) s.redactSearchState = redact->HasSearchState();
  if (CFindRepBookmarkDlg* bookmarks = frame.GetFindRepBookmarkDlg(false)) s.bookmarksSearching = bookmarks->IsSearching();
  if (CFindRepAnnotDlg* comments = frame.GetFindRepAnnotDlg(false)) s.commentsSearching = comments->IsSearching();
  if (CFindRepHyperlinkDlg* links = GetFindRepHyperlinkDlg(&frame, false)) s.hyperlinksSearchState = links->HasSearchState();
  return s;
}

void UpdateFindCommand(CMainFrame& frame, CCmdUI* pCmdUI) {
  if (!pCmdUI) return;
  // An empty optional differs from false: with no answer for this id, Enable is not called and the
  // item keeps its present state.
  if (const std::optional<bool> on = FindCommandEnabled(pCmdUI->m_nID, GatherFindState(frame))) pCmdUI->Enable(*on);
}

}  // namespace

void CMainFrame::OnFind() {
  if (!m_pFindRepDialog) return;
  m_pFindRepDialog->Show();
  m_pFindRepDialog->Raise();
  m_pFindRepDialog->InitFromSelection(true);
}

void CMainFrame::OnFindAgain() {
  if (!m_pFindRepDialog) return;
  // The search runs without showing or raising the dialog; the focus moves to the page view only
  // afterwards.
  m_pFindRepDialog->OnFindNext();
  FocusActiveView();
}

void CMainFrame::OnReplace() {
  COrvaloUnekView* view = ActiveView();
  // Unlike Find, this needs a view too, because the permission is asked of it.
  if (!m_pFindRepDialog || !view) return;
  // Checked before Show, so a refused Replace leaves the find dialog as it was.
  if (!view->HasPermission(VIEW_PERM_MODIFY)) {
    ShowMessageUtf8("The permissions set for this document do not allow editing.\n"
                    "Choose Document->Security... to modify the permissions.");
    return;
  }
  m_pFindRepDialog->Show();
  m_pFindRepDialog->Raise();
  m_pFindRepDialog->ShowReplaceLayout(true);
}

// These handlers share one body; m_nID picks the rule, not the handler's name.
void CMainFrame::OnUpdateFind(CCmdUI* pCmdUI) { UpdateFindCommand(*this, pCmdUI); }
void CMainFrame::OnUpdateFindAgain(CCmdUI* pCmdUI) { UpdateFindCommand(*this, pCmdUI); }
void CMainFrame::OnUpdateReplace(CCmdUI* pCmdUI) { UpdateFindCommand(*this, pCmdUI); }
void CMainFrame::OnUpdateFindRedact(CCmdUI* pCmdUI) { UpdateFindCommand(*this, pCmdUI); }
void CMainFrame::OnUpdateFindRepBookmarks(CCmdUI* pCmdUI) { UpdateFindCommand(*this, pCmdUI); }
void CMainFrame::OnUpdateFindRepAnnots(CCmdUI* pCmdUI) { UpdateFindCommand(*this, pCmdUI); }
void CMainFrame::OnUpdateFindRepHyperlinks(CCmdUI* pCmdUI) { UpdateFindCommand(*this, pCmdUI); }
void CMainFrame::OnUpdateFindRepColours(CCmdUI* pCmdUI) { UpdateFindCommand(*this, pCmdUI); }
