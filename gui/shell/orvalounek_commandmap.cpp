// The application's command map: the commands that work with or without a document window. It is
// searched last, after the active view, its document and the main frame.
#include "gui/controls/commandenabling.h"
#include "gui/controls/filewindows.h"
#include "gui/controls/messagebox.h"
#include "gui/controls/resource.h"
#include "gui/controls/singleinstance.h"
#include "gui/dialogs/newdocdialog.h"
#include "gui/shell/mainfrm.h"
#include "gui/shell/mainfrm_commands.h"
#include "gui/shell/orvalounek.h"
#include "gui/view/activedoc.h"
#include "platform/gui/dialog.h"
#include "platform/gui/strings.h"
#include "runtime/diag.h"

#include <cmath>
#include <string>

#include <wx/filename.h>
#include <wx/utils.h>

using A = COrvaloUnekApp;

static const CmdMapEntry<COrvaloUnekApp> kAppMap[] = {
    OnCommand<A>(ID_FILE_PAGES, &A::OnExportAs, "COrvaloUnekApp::OnExportAs"),
    OnCommand<A>(ID_FILE_ARTICLES, &A::OnArticles, "COrvaloUnekApp::OnArticles"),
    OnCommand<A>(ID_APP_ABOUT, &A::OnAppAbout, "COrvaloUnekApp::OnAppAbout"),
    OnCommand<A>(ID_FILE_OPEN, &A::OnFileOpen, "COrvaloUnekApp::OnFileOpen"),
    OnCommand<A>(ID_FILE_OPENINWINDOW, &A::OnFileOpenInWindow, "COrvaloUnekApp::OnFileOpenInWindow"),
    OnCommand<A>(ID_FILE_OPENCOMPARE, &A::OnFileOpenCompare, "COrvaloUnekApp::OnFileOpenCompare"),
    OnCommand<A>(ID_FILE_SAVEASTEMPLATE, &A::OnFileSaveAsTemplate, "COrvaloUnekApp::OnFileSaveAsTemplate"),
    OnCommand<A>(ID_OPEN_PENDING_DOCUMENT, &A::OnOpenPendingDocument, "COrvaloUnekApp::OnOpenPendingDocument"),
    OnCommand<A>(ID_FILE_SAVEFINAL, &A::OnFileSaveFinal, "COrvaloUnekApp::OnFileSaveFinal"),
    OnCommand<A>(ID_FILE_SAVEASPDFA, &A::OnFileSaveAsPdfa, "COrvaloUnekApp::OnFileSaveAsPdfa"),
    OnCommand<A>(ID_FILE_SAVEWITHREDUCEDFILESIZE, &A::OnFileSaveReducedSize, "COrvaloUnekApp::OnFileSaveReducedSize"),
    OnCommand<A>(ID_FILE_ATTACHTOEMAIL, &A::OnAttachToEmail, "COrvaloUnekApp::OnAttachToEmail"),
    OnCommandRange<A>(ID_PREFSEDIT, ID_PREFSEDIT, &A::OnPreferences, "COrvaloUnekApp::OnPreferences"),
    OnCommandRange<A>(ID_PREFS_FIRST, ID_PREFS_LAST, &A::OnPreferences, "COrvaloUnekApp::OnPreferences"),
    OnCommand<A>(ID_DELETE_SELECTION, &A::OnDeleteSelection, "COrvaloUnekApp::OnDeleteSelection"),
    OnCommand<A>(ID_EDIT_SELECTALL, &A::OnEditSelectAll, "COrvaloUnekApp::OnEditSelectAll"),
    OnCommand<A>(ID_EDIT_SELECTNONE, &A::OnEditSelectNone, "COrvaloUnekApp::OnEditSelectNone"),
    OnCommand<A>(ID_EDIT_INSERTIMAGE, &A::OnInsertObject, "COrvaloUnekApp::OnInsertObject"),
    OnCommand<A>(ID_INSERT_IMAGE, &A::OnInsertObject, "COrvaloUnekApp::OnInsertObject"),
    OnCommand<A>(ID_EDIT_REPLACEIMAGE, &A::OnReplaceImage, "COrvaloUnekApp::OnReplaceImage"),
    OnCommand<A>(ID_AUTO_BOOKMARKS, &A::OnInsertAutoBookmarks, "COrvaloUnekApp::OnInsertAutoBookmarks"),
    OnCommand<A>(ID_INSERT_LTR_MARKER, &A::OnInsertLtrMarker, "COrvaloUnekApp::OnInsertLtrMarker"),
    OnCommand<A>(ID_INSERT_RTL_MARKER, &A::OnInsertRtlMarker, "COrvaloUnekApp::OnInsertRtlMarker"),
    OnCommand<A>(ID_DOCUMENT_INSERTPAGES, &A::OnInsertPages, "COrvaloUnekApp::OnInsertPages"),
    OnCommand<A>(ID_PAGES_REPLACE, &A::OnReplacePages, "COrvaloUnekApp::OnReplacePages"),
    OnCommand<A>(ID_DOCUMENT_INSERTNEWPAGE, &A::OnInsertNewPage, "COrvaloUnekApp::OnInsertNewPage"),
    OnCommand<A>(ID_DOCUMENT_PLACEPAGE, &A::OnPlacePage, "COrvaloUnekApp::OnPlacePage"),
    OnCommand<A>(ID_ADDWATERMARK, &A::OnAddWatermark, "COrvaloUnekApp::OnAddWatermark"),
    OnCommand<A>(ID_REMOVEWATERMARK, &A::OnRemoveWatermark, "COrvaloUnekApp::OnRemoveWatermark"),
    OnCommand<A>(ID_ADD_RESOURCE_PAGE, &A::OnAddResourcePage, "COrvaloUnekApp::OnAddResourcePage"),
    OnCommand<A>(ID_REMOVE_RESOURCE_PAGE, &A::OnRemoveResourcePage, "COrvaloUnekApp::OnRemoveResourcePage"),
    OnCommand<A>(ID_CREATEOUTLINES, &A::OnCreateTextOutlines, "COrvaloUnekApp::OnCreateTextOutlines"),
    OnUpdate<A>(ID_FILE_SAVEASTEMPLATE, &A::OnUpdateFileSaveAsTemplate, "COrvaloUnekApp::OnUpdateFileSaveAsTemplate"),
    OnUpdate<A>(ID_FILE_ATTACHTOEMAIL, &A::OnUpdateAttachToEmail, "COrvaloUnekApp::OnUpdateAttachToEmail"),
    OnUpdate<A>(ID_FILE_OPENCOMPARE, &A::OnUpdateFileOpenCompare, "COrvaloUnekApp::OnUpdateFileOpenCompare"),
    OnCommand<A>(ID_FORMS_SHOWFIELDS, &A::OnShowWidgets, "COrvaloUnekApp::OnShowWidgets"),
    OnCommand<A>(ID_FILE_NEW, &A::OnFileNew, "COrvaloUnekApp::OnFileNew"),
    OnCommand<A>(ID_FILE_NEW_2, &A::OnFileNew, "COrvaloUnekApp::OnFileNew"),
    // The base application's own row: Exit closes the main window.
    OnCommand<A>(ID_APP_EXIT, &A::OnAppExit, "CWinApp::OnAppExit"),
};

std::span<const CmdMapEntry<COrvaloUnekApp>> COrvaloUnekApp::GetMessageMap() { return kAppMap; }

bool COrvaloUnekApp::OnCmdMsg(unsigned id, unsigned code, CCmdUI* ui) {
  return DispatchCmdMsg<COrvaloUnekApp>(*this, GetMessageMap(), id, code, ui);
}

// Exit asks the main window to close; it closes its document windows first and may refuse.
void COrvaloUnekApp::OnAppExit() {
  if (CMainFrame* frame = GetMainFrame()) frame->Close();
  else ExitMainLoop();
}

// Enabled when the active document has its PDF document; without a main frame the state is left
// as it is.
static void UpdateForLoadedDocument(CCmdUI* pCmdUI) {
  CMainFrame* frame = GetMainFrame();
  if (frame && pCmdUI) pCmdUI->Enable(DocumentLoaded(GatherCommandState(*frame)));
}
void COrvaloUnekApp::OnUpdateFileSaveAsTemplate(CCmdUI* pCmdUI) { UpdateForLoadedDocument(pCmdUI); }
void COrvaloUnekApp::OnUpdateAttachToEmail(CCmdUI* pCmdUI) { UpdateForLoadedDocument(pCmdUI); }
void COrvaloUnekApp::OnUpdateFileOpenCompare(CCmdUI* pCmdUI) { UpdateForLoadedDocument(pCmdUI); }

// The file a document asked to have opened after its own open ended (a recovered autosave file).
void COrvaloUnekApp::OnOpenPendingDocument() {
  const wxString path = m_pszDeferredOpenPath;
  m_pszDeferredOpenPath.clear();
  if (!path.empty()) OpenDeferredDocument(path);
}

wxString OpenDialogFolder(const wxString& activeDocPath, const wxString& lastFolder) {
  if (!activeDocPath.empty()) {
    const wxString folder = wxFileName(activeDocPath).GetPath();
    if (!folder.empty() && wxDirExists(folder)) return folder;
  }
  if (!lastFolder.empty() && wxDirExists(lastFolder)) return lastFolder;
  return wxGetHomeDir();
}

namespace {

// The file types of the choosers that open PDF files.
wxString pdfOpenFilter() {
  wxString filter;
  if (!LoadString(2531, filter)) filter = "PDF files (*.pdf)|*.pdf;*.PDF|All files (*)|*";
  return filter;
}

// Where those choosers start: beside the active document, else in the folder chosen last.
wxString openDialogStart(const wxString& lastFolder) {
  wxString activePath;
  if (CMainFrame* frame = GetMainFrame()) frame->GetDocPath(activePath);
  return OpenDialogFolder(activePath, lastFolder);
}

}  // namespace

// A file dialog for PDF files; each chosen file opens in a window of its own.
void COrvaloUnekApp::OnFileOpen() {
  // The file dialog needs the running window system; outside it nobody could choose a file.
  if (!IsMainLoopRunning()) return;
  const wxString filter = pdfOpenFilter();
  wxString title;
  if (!LoadString(252, title) || title.empty()) title = "Select PDF file to edit";
  SkipActiveViewPaints(1);
  CMvFileDialog dialog(true, wxString(), wxString(), wxFD_FILE_MUST_EXIST | wxFD_MULTIPLE, filter, GetMainFrame(),
                       title, openDialogStart(m_strOpenFolder));
  if (dialog.DoModal() != IDOK) {
    SkipActiveViewPaints(1);
    return;
  }
  wxArrayString paths;
  GetChosenPaths(dialog, paths);
  if (!paths.empty()) m_strOpenFolder = wxFileName(paths[0]).GetPath();
  for (const wxString& path : paths) OpenDocumentFile(path);
}

int COrvaloUnekApp::AskPdfFileName(wxString& path, int purpose) {
  if (!IsMainLoopRunning()) return IDCANCEL;
  const wxString filter = pdfOpenFilter();
  wxString title;
  if (purpose == 0) title = LoadStringOr(252, "Select PDF file to edit");
  else if (purpose == 1) title = LoadStringOr(755, "Select PDF file to compare");
  CMvFileDialog dialog(true, wxString(), path, wxFD_FILE_MUST_EXIST, filter, GetMainFrame(), title,
                       openDialogStart(m_strOpenFolder));
  const int answer = dialog.DoModal();
  if (answer != IDOK) return answer;
  const wxString chosen = GetChosenPath(dialog);
  if (chosen.empty() || !wxFileExists(chosen)) return IDCANCEL;
  path = chosen;
  m_strOpenFolder = wxFileName(chosen).GetPath();
  return IDOK;
}

// The file in a program window of its own: another instance of the program, beside this one.
void COrvaloUnekApp::OnFileOpenInWindow() {
  wxString path;
  if (AskPdfFileName(path, 0) != IDOK) return;
  if (StartNewInstance(path.utf8_string(), 0, 0, 1, 0) != 0) ShowMessageUtf8(dvkErrorGetMessage(), false, true);
  dvkErrorClear();
}

// A new document of the pages and size the New Document dialog asks for, from the template, in a
// tab of its own or in a new window.
void COrvaloUnekApp::OnFileNew() {
  if (!m_pDocTemplate) {
    ReportCommandNotInVersion("COrvaloUnekApp::OnFileNew");
    return;
  }
  NewDocumentDialog dialog(GetMainFrame());
  COrvaloUnekView* view = GetDocView(GetActiveDoc());
  dialog.SetUp(view, view);
  SkipActiveViewPaints(1);
  if (dialog.DoModal() != IDOK) {
    SkipActiveViewPaints(1);
    return;
  }
  if (dialog.m_bNewWindow) {
    if (StartNewInstance(std::string(), dialog.m_fWidth, dialog.m_fHeight, dialog.m_nPages, 1) != 0) ShowLastError();
    return;
  }
  m_nNewDocWidth = int(std::lround(dialog.m_fWidth));
  m_nNewDocHeight = int(std::lround(dialog.m_fHeight));
  m_nNewDocPages = dialog.m_nPages;
  m_bCreatingNewDoc = true;
  NewDocumentWithTemplate(m_pDocTemplate);
  m_bCreatingNewDoc = false;
  m_nNewDocWidth = m_nNewDocHeight = m_nNewDocPages = 0;
}
