// Closing a document: the slot, taking down the contents, and freeing the editor document.
#include <unistd.h>

#include "document/dvkdoc.h"
#include "document/zpdoc_state.h"
#include "gui/controls/messagebox.h"
#include "platform/gui/msgbox.h"
#include "gui/view/orvalounekdoc.h"
#include "gui/view/orvalounekview_public.h"
#include "gui/view/viewhost.h"
#include "platform/gui/strings.h"
#include "runtime/diag.h"

bool COrvaloUnekDoc::OnCloseDocument() {
  // The frame forgets the window through the view going away (the view's own lifetime).
  if (!CloseContents(false)) return false;
  MarkClosing();
  return wxDocument::OnCloseDocument();
}

bool COrvaloUnekDoc::CloseContents(bool keep) {
  COrvaloUnekView* view = GetPageView();
  if (view) view->SetClosing(true);
  if (m_loadState == 1) {
    // Find dialogs, panes and the signature view come with their subsystems; none can hold the
    // document yet, so nothing refuses the close.
    if (view) view->ReleaseDocumentState();
    // The signatures pane shows the document's signature list, which goes with the document.
    if (ViewHost* host = ViewHost::Get(); host && host->m_pPanesDocument == this) host->ResetSignaturePane();
    m_path.clear();
  }
  pdDoc = nullptr;
  m_loadState = 0;
  FreeEditorDoc(keep);
  m_loadedPath.clear();
  WipePassword();
  if (!m_jobBasePath.empty()) {
    unlink((m_jobBasePath + ".pdf").c_str());
    unlink((m_jobBasePath + ".ini").c_str());
    m_jobBasePath.clear();
  }
  if (view) view->SetClosing(false);
  return true;
}

void COrvaloUnekDoc::FreeEditorDoc(bool keep) {
  DestroyHistory();
  if (!m_dvkDoc) {
    m_invisibleTextWarnings = 0;
    return;
  }
  // No pane thread reads the document in this version, so no pane lock is taken.
  if (keep) {
    if (!m_switchingMember) zpDocClearEdited(dvkDocGetZPDoc(m_dvkDoc));
    ReleaseEditorDoc(true);
  } else {
    dvkDocFree(m_dvkDoc);
  }
  m_dvkDoc = nullptr;
  m_pageCount = 0;
  m_invisibleTextWarnings = 0;
}
