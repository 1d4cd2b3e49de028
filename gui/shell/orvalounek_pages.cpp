// The application's page commands: inserting, replacing and placing pages from files, blank pages
// watermarks and automatic bookmarks, each run on the active view.
#include <wx/filename.h>

#include <wx/utils.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "analysis/dvksynthfind.h"
#include "analysis/runway.h"
#include "annots/dvkannot.h"
#include "document/zpdocapi.h"
#include "document/zpdoc_state.h"
#include "document/zpprivdict.h"
#include "document/zpresourcepages.h"
#include "gui/controls/filewindows.h"
#include "gui/controls/messagebox.h"
#include "gui/features/ui/featurepanes.h"
#include "gui/shell/mainfrm.h"
#include "gui/shell/mainfrm_commands.h"
#include "gui/shell/orvalounek.h"
#include "gui/view/activedoc.h"
#include "gui/view/docprogress.h"
#include "gui/view/dravikwinutils.h"
#include "gui/view/orvalounekdoc.h"
#include "gui/view/orvalounekview_public.h"
#include "gui/view/viewhost.h"
#include "platform/gui/dialog.h"
#include "platform/gui/strings.h"
#include "runtime/diag.h"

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
  CMvFileDialog dialog(true, wxString(), wxString(), wxFD_FILE_MUST_EXIST, filter, GetMainFrame(), caption, folder);
  if (dialog.DoModal() != IDOK) {
    SkipActiveViewPaints(1);
    return wxString();
  }
  // GetChosenPath: a chooser answered without being shown has no path of the toolkit's own.
  const wxString path = GetChosenPath(dialog);
  folder = wxFileName(path).GetPath();
  return path;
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

// The text of string id, or the English text when the tables have none.
std::string stringOr(unsigned id, const char* english) {
  wxString text;
  return LoadString(id, text) ? text.utf8_string() : std::string(english);
}

// Whether a resource-page command may change the active document. Edited pages are saved first,
// when the user agrees, so that the change starts from what the file holds.
bool confirmResourcePageChange() {
  COrvaloUnekDoc* doc = GetActiveDoc();
  ZPDoc* pdf = GetDocPdf(doc);
  if (!doc || !pdf) return false;
  if (!doc->IsModified() || !zpDocHasEditedPages(pdf)) return true;
  std::string text = stringOr(2476,
                              "You cannot add/remove a resource page when a document has been edited.\n"
                              "Do you want to save %s?");
  // The path goes in as text: a '%' in it never reaches a format.
  if (size_t at = text.find("%s"); at != std::string::npos) {
    const char* path = zpDocGetPath(pdf);
    text.replace(at, 2, path ? path : "");
  }
  if (!ShowMessageUtf8(text.c_str(), true)) return false;
  // A document that was never saved has no file to save to; the change starts from it as it is.
  if (!doc->GetPathName().empty()) doc->OnSaveDocument(wxString::FromUTF8(doc->GetPathName()));
  return true;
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

void COrvaloUnekApp::OnInsertAutoBookmarks() {
  COrvaloUnekDoc* doc = GetActiveDoc();
  COrvaloUnekView* view = GetDocView(doc);
  DVKDoc* editor = doc ? doc->GetEditorDoc() : nullptr;
  if (!view || !editor || !doc->GetPdfDoc()) return;
  int32_t count = 0;
  if (dvkDocCountOutlineItems(editor, &count) != 0) count = -1;
  dvkErrorClear();
  wxString ask;
  if (count > 0) {
    if (!LoadString(2358, ask))
      ask = "Existing bookmarks will be replaced during this operation.\nAre you sure you want to insert automatic "
            "bookmarks?";
  } else if (!LoadString(101, ask)) {
    ask = "Automatically create bookmarks for the document \nfrom this page onwards?";
  }
  if (AfxMessageBox(ask, MB_YESNO | MB_ICONQUESTION) != IDYES) return;
  int rc = 0;
  {
    std::unique_ptr<wxBusyCursor> busy(OnGuiThread() ? new wxBusyCursor : nullptr);
    // The dialog's Stop reaches the search through the run's progress; a stop keeps what was found.
    DocProgressScope progress(view->GetCanvas(), GetDocRunway(), "Creating Bookmarks");
    rc = progress.Error();
    if (!rc) rc = dvkDocBuildAutoBookmarks(editor, view->GetCurPageNum(), runwayGetProgress(GetDocRunway()));
  }
  if (rc) {
    wxString text;
    if (!LoadString(2360, text)) text = "Unable to insert automatic bookmarks, ";
    ShowMessageUtf8(text.utf8_string().c_str(), false, true);
    dvkErrorClear();
  } else {
    doc->SetModifiedFlag();
    if (ViewHost* host = ViewHost::Get())
      if (wxWindow* pane = host->FindPaneWindow("Bookmarks")) ReloadBookmarksPane(pane, view);
  }
  if (ViewHost* host = ViewHost::Get()) host->ShowStatusText(wxString());
}
void COrvaloUnekApp::OnAddResourcePage() {
  if (!confirmResourcePageChange()) return;
  withChosenPdf(256, "Select PDF file to use as a resource page in the document", m_strOpenFolder,
                [](COrvaloUnekView* view, const char16_t* path) { view->AddResourcePagesFromFile(path); });
}
void COrvaloUnekApp::OnRemoveResourcePage() {
  const std::string question = stringOr(
      2549, "This operation cannot be undone, are you sure you want to remove the resource page from this document?");
  if (!ShowMessageUtf8(question.c_str(), true)) return;
  if (!GetActiveDoc() || !confirmResourcePageChange()) return;
  COrvaloUnekDoc* doc = GetActiveDoc();
  int rc;
  {
    std::unique_ptr<wxBusyCursor> busy(OnGuiThread() ? new wxBusyCursor : nullptr);
    rc = zpDocRemoveResourcePages(GetDocPdf(doc));
  }
  if (rc) {
    ShowMessageUtf8(stringOr(2474, "Error: unable to remove resource page").c_str(), false, true);
    dvkErrorClear();
  }
  doc->SetModifiedFlag(true);
}
