// The application's export commands: Export Pages (the page range dialog, then a file or a folder
// for the output) and Export Articles (all article threads or those starting on the current page),
// each run in the export progress dialog.
#include <wx/filename.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "annots/dvkannot.h"
#include "annots/zparticle.h"
#include "document/zpdocapi.h"
#include "export/dvkexportrun.h"
#include "gui/controls/appprefs.h"
#include "gui/controls/exportjob.h"
#include "gui/controls/filewindows.h"
#include "gui/controls/messagebox.h"
#include "gui/controls/orvalounekgui.h"
#include "gui/controls/progressdialog.h"
#include "gui/dialogs/exportdialogs.h"
#include "gui/shell/mainfrm.h"
#include "gui/shell/orvalounek.h"
#include "gui/shell/orvalounek_export.h"
#include "gui/view/activedoc.h"
#include "gui/view/dravikwinutils.h"
#include "gui/view/orvaloarticlerect.h"
#include "gui/view/orvalounekdoc.h"
#include "gui/view/orvalounekview_public.h"
#include "gui/view/viewhost.h"
#include "platform/gui/dialog.h"
#include "platform/gui/msgbox.h"
#include "platform/gui/strings.h"
#include "runtime/diag.h"
#include "security/zpdocsecurity.h"

namespace {

wxString productName() { return LoadStringOr(2002, GetProductName().utf8_str().data()); }

// The opener of the dialogs' "&Format...": the main frame's sheet, which also refreshes the frame.
ExportSettingsOpener frameSettingsOpener() {
  return [](bool noLayout) {
    if (CMainFrame* frame = GetMainFrame()) frame->ShowExportPreferences(noLayout, false);
  };
}

// The chosen export folder, or the user's home when none was chosen yet.
wxString exportFolder() {
  const wxString* folder = GetAppExportFolder();
  return folder && !folder->empty() ? *folder : wxString();
}

void rememberExportFolder(const wxString& folder) { SetAppExportFolder(&folder); }

// The job of the active document with its output chosen: a file (saved through the file chooser)
// or a folder. False when the user cancelled either.
bool chooseOutput(ExportJob& job, AppPrefs* prefs, bool articles) {
  if (ExportWritesOneFile(prefs, articles)) {
    const std::string extension = orvaloFormatExtension(prefs->outputFormat);
    const wxString bare = wxString::FromUTF8(extension.size() > 1 ? extension.substr(1) : extension);
    const wxString filter = wxString::Format(LoadStringOr(305, "%s Document (%s)|%s"), bare.Upper(),
                                             "*" + wxString::FromUTF8(extension), "*" + wxString::FromUTF8(extension));
    wxString proposed = wxFileName(wxString::FromUTF8(job.documentPath)).GetName();
    if (proposed.empty()) proposed = LoadStringOr(297, "Untitled");
    proposed += wxString::FromUTF8(extension);
    const wxString title = articles ? LoadStringOr(209, "Save Exported Articles As")
                                    : LoadStringOr(208, "Choose a filename for the output");
    // The toolkit's filter takes no empty entries at its end.
    wxString types = filter;
    while (types.EndsWith("|")) types.RemoveLast();
    CMvFileDialog chooser(false, bare, proposed, wxFD_OVERWRITE_PROMPT, types, nullptr, title, exportFolder());
    if (chooser.DoModal() != IDOK) return false;
    const wxFileName chosen(chooser.GetPathName());
    rememberExportFolder(chosen.GetPath());
    job.outputFolder = chosen.GetPath().utf8_string();
    job.outputName = chosen.GetFullName().utf8_string();
    job.outputExtension = chosen.GetExt().empty() ? extension : "." + chosen.GetExt().utf8_string();
    return !job.outputName.empty();
  }
  wxString folder = exportFolder();
  bool chosen = false;
  if (!PickFolderDialog(GetMainFrame(), LoadStringOr(2004, "Select folder into which content will be extracted."),
                        folder, chosen) ||
      !chosen || folder.empty())
    return false;
  rememberExportFolder(folder);
  job.outputFolder = folder.utf8_string();
  job.outputName.clear();
  job.outputExtension = orvaloFormatExtension(prefs->outputFormat);
  return true;
}

// The run in the progress dialog; its failure is shown unless the user stopped it.
void runAndReport(ExportJob& job) {
  SkipActiveViewPaints(1);
  const int rc = RunExportWithProgressDialog(job, nullptr);
  SkipActiveViewPaints(1);
  if (rc && rc != DVK_ERR_CANCEL && dvkErrorGetCode() != DVK_ERR_CANCEL) ShowLastError();
  if (job.articles)
    if (CMainFrame* frame = GetMainFrame()) frame->SetFocus();
}

// The job over the active document, or false when there is none.
bool activeJob(ExportJob& job, AppPrefs* prefs) {
  job.prefs = prefs;
  job.doc = prefs ? prefs->exportDoc : nullptr;
  if (!job.doc) return false;
  job.documentPath = prefs->exportDocPath;
  job.currentPage = std::max(0, GetActiveViewCurPage());
  return true;
}

bool activeDocLoaded() {
  CMainFrame* frame = GetMainFrame();
  return frame && frame->IsActiveDocLoaded();
}

// The active document as the preferences' document to export, for as long as a command runs.
struct ExportDocument {
  explicit ExportDocument(AppPrefs* prefs) : m_prefs(prefs) {
    COrvaloUnekDoc* doc = GetActiveDoc();
    if (!prefs) return;
    prefs->exportDoc = GetDocPdf(doc);
    const std::string path = prefs->exportDoc ? doc->GetPathName() : std::string();
    snprintf(prefs->exportDocPath, sizeof prefs->exportDocPath, "%s", path.c_str());
  }
  ~ExportDocument() {
    if (!m_prefs) return;
    m_prefs->exportDoc = nullptr;
    m_prefs->exportDocPath[0] = 0;
  }
  ExportDocument(const ExportDocument&) = delete;
  ExportDocument& operator=(const ExportDocument&) = delete;
  AppPrefs* m_prefs;
};

}  // namespace

bool IsExportForbidden(ZPDoc* doc) {
  if (!doc) doc = GetDocPdf(GetActiveDoc());
  return !doc || !zpDocCanCopy(doc);
}

int32_t CountArticlesStartingOnPage(ZPDoc* doc, int32_t page) {
  dvkErrorClear();
  if (!doc) return 0;
  int32_t count = 0;
  const int32_t threads = zpDocGetThreadCount(doc);
  for (int32_t t = 0; t < threads; t++) {
    ZPDict* bead = zpThreadGetFirstBead(zpDocGetThread(doc, t));
    if (!bead) break;
    if (zpBeadGetPageIndex(doc, bead) == page) count++;
  }
  dvkErrorClear();
  return count;
}

void COrvaloUnekApp::OnExportAs() {
  if (!activeDocLoaded()) return;
  if (COrvaloUnekView* view = GetDocView(GetActiveDoc())) {
    view->ResetMouseMode();
    view->GetArticleRect().SetContinuing(0);
  }
  ExportDocument document(GetAppPrefs());
  ExportPagesIfAllowed(GetAppPrefs());
}

void ExportPagesIfAllowed(AppPrefs* prefs) {
  if (IsExportForbidden(nullptr)) {
    AfxMessageBox(LoadStringOr(42, "This document is copy-protected. No information may be extracted until the \n"
                                   "protection is removed using the correct password in Adobe Acrobat."),
                  MB_ICONWARNING, productName());
    return;
  }
  ExportPagesWithDialog(prefs);
}

void ExportPagesWithDialog(AppPrefs* prefs) {
  ExportJob job;
  if (!activeJob(job, prefs)) return;
  job.articles = false;
  const int32_t pages = zpDocGetPageCount(job.doc);
  CExportContentDialog dialog(GetMainFrame());
  dialog.m_strDescription = wxString::FromUTF8(appPrefsExportSummary(prefs, false));
  dialog.m_nMaxPage = std::max<int32_t>(1, pages);
  dialog.m_bNoLayout = 0;
  dialog.m_openSettings = frameSettingsOpener();
  SkipActiveViewPaints(1);
  if (dialog.DoModal() != IDOK) {
    SkipActiveViewPaints(1);
    return;
  }
  switch (dialog.m_nWhich) {
    case CExtractStuffDialog::WHICH_CURRENT: job.firstPage = job.lastPage = job.currentPage; break;
    case CExtractStuffDialog::WHICH_RANGE:
      job.firstPage = dialog.m_nFromPage - 1;
      job.lastPage = dialog.m_nToPage - 1;
      break;
    default:
      job.firstPage = 0;
      job.lastPage = pages - 1;
  }
  if (!chooseOutput(job, prefs, false)) return;
  runAndReport(job);
}

void COrvaloUnekApp::OnArticles() {
  if (!activeDocLoaded()) return;
  COrvaloUnekView* view = GetDocView(GetActiveDoc());
  if (!view) return;
  // The export reads the document: text being typed is put into it first.
  if (view->GetMouseMode() == MOUSE_MODE_TEXT_EDIT || view->GetMouseMode() == MOUSE_MODE_TEXT_PLUS)
    view->ResetMouseMode();
  view->GetArticleRect().SetContinuing(0);
  if (IsExportForbidden(nullptr)) {
    AfxMessageBox(LoadStringOr(1014, "This document does not allow export of its content.\nIf you know the master "
                                     "password for this document, you can remove this restriction."),
                  MB_ICONERROR);
    return;
  }
  ExportDocument document(GetAppPrefs());
  ExportArticlesWithDialog(GetAppPrefs());
}

void ExportArticlesWithDialog(AppPrefs* prefs) {
  ExportJob job;
  if (!activeJob(job, prefs)) return;
  job.articles = true;
  if (zpDocGetThreadCount(job.doc) <= 0) {
    AfxMessageBox(LoadStringOr(76, "This document contains no articles. Use the\n'Article Tool' to create some, then try "
                                   "again."),
                  MB_ICONINFORMATION, productName());
    return;
  }
  CExportArticlesDialog dialog(GetMainFrame());
  dialog.m_bStartsOnPage = CountArticlesStartingOnPage(job.doc, job.currentPage) > 0 ? 1 : 0;
  dialog.m_strDescription = wxString::FromUTF8(appPrefsExportSummary(prefs, true));
  dialog.m_openSettings = frameSettingsOpener();
  SkipActiveViewPaints(1);
  if (dialog.DoModal() != IDOK) {
    SkipActiveViewPaints(1);
    return;
  }
  job.allThreads = dialog.m_bAllArticles != 0;
  if (!chooseOutput(job, prefs, true)) return;
  runAndReport(job);
}

std::string GetExportFormatName(int32_t code) {
  struct Name {
    unsigned id;
    const char* text;
  };
  static const Name kNames[] = {{2126, "Plain Text"}, {2127, "Simple HTML"}, {2128, "HTML 3"}, {2129, "HTML 4"},
                                {2130, "HTML 4 - CSS"}, {40349, "Epub"},     {40350, "Epub - CSS"}, {2133, "RTF"},
                                {829, "Microsoft Word"}, {830, "Scrivon"},   {2134, "Palm Doc"}};
  if (code < 0 || code >= int32_t(sizeof kNames / sizeof kNames[0])) return std::string();
  return LoadStringOr(kNames[code].id, kNames[code].text).utf8_string();
}

const char* RenderResolutionText(int32_t index) {
  static const char* const kRez[] = {"72", "100", "150", "300", "400", "600", "720", "800", "1200"};
  return index >= 0 && index < 9 ? kRez[index] : "";
}
