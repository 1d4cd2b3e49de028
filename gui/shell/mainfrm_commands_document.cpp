// The frame's document commands: saving every open document and going back to the saved file.
#include "document/dvkdoc.h"
#include "document/zpdocapi.h"
#include "document/zpdoccollection.h"
#include "document/zpdoc_state.h"
#include "gui/shell/mainfrm.h"
#include "gui/shell/mainfrm_commands.h"
#include "gui/shell/orvalounek.h"
#include "gui/view/orvalounekdoc.h"
#include "platform/gui/msgbox.h"
#include "platform/gui/strings.h"

void CMainFrame::OnFileSaveAll() {
  COrvaloUnekApp* app = GetApp();
  if (!app || !app->GetDocManager()) return;
  COrvaloUnekDoc* active = GetFrameDoc(this);
  auto save = [](COrvaloUnekDoc* doc) {
    if (doc && doc->IsLoaded() && !doc->IsClosing() && doc->IsModified()) doc->DoSave(doc->GetPathName(), true);
  };
  // The others first, the active document last, so that it ends up where the user left it.
  for (wxDocument* document : app->GetDocManager()->GetDocumentsVector())
    if (auto* doc = dynamic_cast<COrvaloUnekDoc*>(document); doc != active) save(doc);
  save(active);
}

void CMainFrame::OnRevertToSaved() {
  wxString question;
  if (!LoadString(2410, question)) question = "Revert to last saved version (all changes will be lost)?";
  if (AfxMessageBox(question, MB_OKCANCEL | MB_ICONQUESTION) == IDOK) OnReloadDocument();
}

void CMainFrame::OnReloadDocument() {
  COrvaloUnekDoc* doc = GetFrameDoc(this);
  if (!doc) return;
  std::string path = doc->GetPathName();
  if (ZPDoc* pdf = doc->GetPdfDoc()) {
    ZPDoc* parent = zpDocGetCollectionParent(pdf);
    const char* own = zpDocGetPath(parent ? parent : pdf);
    if (own && *own) path = own;
    // The changes are given up: their autosave file goes with them.
    zpDocDeleteAutosave(pdf, path.c_str());
  }
  if (path.empty()) return;
  if (doc->OnOpenDocument(wxString::FromUTF8(path))) doc->SetPathName(path, false);
}
