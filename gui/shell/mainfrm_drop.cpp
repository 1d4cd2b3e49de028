// Files that reach the running window besides File Open: the path a second start hands over, and
// files dropped on the frame outside any page view.
#include <wx/dnd.h>
#include <wx/docview.h>

#include <string>
#include <vector>

#include "gui/controls/productdefs.h"
#include "gui/dialogs/comparefilesdlg.h"
#include "gui/shell/mainfrm.h"
#include "gui/shell/orvalounek.h"
#include "gui/view/orvalounekdoc.h"
#include "gui/view/orvalounekview_public.h"
#include "runtime/diag.h"

namespace {

class FrameDropTarget : public wxFileDropTarget {
 public:
  explicit FrameDropTarget(CMainFrame* frame) : m_frame(frame) {}
  bool OnDropFiles(wxCoord, wxCoord, const wxArrayString& names) override {
    std::vector<std::string> paths;
    for (const wxString& name : names) paths.push_back(name.utf8_string());
    if (paths.empty()) return false;
    m_frame->OnDropFiles(paths);
    return true;
  }

 private:
  CMainFrame* m_frame;  // the target is the frame's own, and goes with it
};

}  // namespace

void CMainFrame::RegisterDropTarget() {
  if (!GetDropTarget()) SetDropTarget(new FrameDropTarget(this));
  SetImageAttributeDefinitionsProvider(GetProductDefinitions);
}

bool CMainFrame::OnCopyData(unsigned long kind, const wxString* path) {
  if (kind != 1) return false;
  COrvaloUnekApp* app = GetApp();
  if (!app) return false;
  const std::string text = path ? path->utf8_string() : std::string();
  m_handOffs.Receive(text, [app](const std::string& next) {
    // The document's open knows by -2 that the file came from outside: it neither restores the
    // file's last page nor goes to a start page.
    app->m_nStartPage = -2;
    app->OpenDeferredDocument(wxString::FromUTF8(next));
    app->m_nStartPage = -1;
  });
  if (IsIconized()) Iconize(false);
  Raise();
  return true;
}

void CMainFrame::OnDropFiles(const std::vector<std::string>& paths) {
  COrvaloUnekApp* app = GetApp();
  wxDocTemplate* docTemplate = app ? app->GetDocTemplate() : nullptr;
  if (!app || paths.empty()) return;
  if (!docTemplate) {
    dvkErrorNotInVersion("CMainFrame::OnDropFiles");
    return;
  }
  // An empty document window takes the drop; it stays only when a document came of it.
  wxDocument* made = docTemplate->CreateDocument(wxString(), wxDOC_NEW | wxDOC_SILENT);
  auto* doc = dynamic_cast<COrvaloUnekDoc*>(made);
  COrvaloUnekView* view = doc ? doc->GetPageView() : nullptr;
  if (!view) {
    if (made) made->DeleteAllViews();
    return;
  }
  doc->SetDocumentName(docTemplate->GetDocumentName());
  view->OnDropFiles(paths);
  if (!GetViewPdfDoc(view)) {
    const int code = dvkErrorGetCode();
    const std::string message = dvkErrorGetMessage();
    doc->Modify(false);
    doc->DeleteAllViews();
    if (code) DVKERR(code, "%s", message.c_str());
  }
  app->WriteTestState();
}

// The portfolio dialog shows what goes wrong itself; a cancelled dialog is no failure.
int CMainFrame::CreatePortfolioFromFiles(const std::vector<std::string>& files) {
  OnCreateCollection(this, files);
  return 0;
}

int CMainFrame::CompareFilesSideBySide(const std::string& first, const std::string& second) {
  return CompareSideBySide(first, second);
}

// Dropped files are compared with the comparison options the profile keeps.
int CMainFrame::CompareFilesForDifferences(const std::string& first, const std::string& second) {
  return ComparePDFs(first, second, LoadCompareOptions());
}
