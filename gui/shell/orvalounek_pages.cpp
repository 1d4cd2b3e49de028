// The application's page commands: inserting, replacing and placing pages from files, blank pages
// and watermarks, each run on the active view.
#include <wx/filedlg.h>
#include <wx/filename.h>

#include <cstdlib>

#include "document/zpprivdict.h"
#include "gui/shell/activedoc.h"
#include "gui/shell/dravikwinutils.h"
#include "gui/shell/mainfrm.h"
#include "gui/shell/mainfrm_commands.h"
#include "gui/shell/orvalounek.h"
#include "gui/view/orvalounekview_public.h"
#include "gui/view/viewhost.h"
#include "platform/gui/strings.h"

namespace {

// The active document's page view; null without one.
COrvaloUnekView* activeView() { return GetDocView(GetActiveDoc()); }

// A PDF chosen by the user for a page command (title string titleId), starting in folder, which
// follows the choice; empty when none was chosen or the window system is not running.
wxString choosePdf(unsigned titleId, const char* title, wxString& folder) {
  if (!wxTheApp || !wxTheApp->IsMainLoopRunning()) return wxString();
  wxString filter, caption;
  if (!LoadString(317, filter)) filter = "All Files (*.*)|*|PDF (*.pdf)|*.pdf;*.PDF";
  if (!LoadString(titleId, caption)) caption = title;
  SkipActiveViewPaints(1);
  wxFileDialog dialog(GetMainFrame(), caption, folder, wxString(), filter, wxFD_OPEN | wxFD_FILE_MUST_EXIST);
  if (dialog.ShowModal() != wxID_OK) {
    SkipActiveViewPaints(1);
    return wxString();
  }
  folder = wxFileName(dialog.GetPath()).GetPath();
  return dialog.GetPath();
}

// Runs a view operation on the chosen file, as the view's 16-bit path.
template <typename Operation>
void withChosenPdf(unsigned titleId, const char* title, wxString& folder, Operation operation) {
  COrvaloUnekView* view = activeView();
  if (!view) return;
  wxString path = choosePdf(titleId, title, folder);
  if (path.empty()) return;
  ichar* path16 = istrFromWxStringAlloc(path);
  if (path16) operation(view, path16);
  free(path16);
}

}  // namespace

void COrvaloUnekApp::OnInsertPages() {
  withChosenPdf(254, "Select PDF file to insert into document", m_strOpenFolder,
                [](COrvaloUnekView* view, const char16_t* path) {
                  view->InsertPagesFromFile(path);
                  // The document is saved with an identifier of its own, not the source's.
                  zpDocRemoveDocUid(GetDocPdf(GetActiveDoc()));
                });
}
void COrvaloUnekApp::OnReplacePages() {
  withChosenPdf(649, "Select PDF file containing the pages to be inserted", m_strOpenFolder,
                [](COrvaloUnekView* view, const char16_t* path) { view->ReplacePagesFromFile(path); });
}
void COrvaloUnekApp::OnInsertNewPage() {
  if (COrvaloUnekView* view = activeView()) view->InsertBlankPages();
}
void COrvaloUnekApp::OnPlacePage() {
  withChosenPdf(255, "Select PDF file to place on to the current page", m_strOpenFolder,
                [](COrvaloUnekView* view, const char16_t* path) { view->PlacePagesFromFile(path); });
}
void COrvaloUnekApp::OnAddWatermark() {
  if (COrvaloUnekView* view = activeView()) view->AddWatermark();
}
void COrvaloUnekApp::OnRemoveWatermark() {
  if (COrvaloUnekView* view = activeView()) view->RemoveWatermarks();
}
void COrvaloUnekApp::OnAddResourcePage() { ReportCommandNotInVersion("COrvaloUnekApp::OnAddResourcePage"); }
