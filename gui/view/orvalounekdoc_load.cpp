// Opening and loading a document: the open slot, the load under a progress window, and the load
// itself with the password loop.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <utility>

#include <wx/app.h>
#include <wx/fileconf.h>
#include <wx/timer.h>
#include <wx/filename.h>
#include <wx/utils.h>

#include "document/dvkdoc.h"
#include "analysis/dvkdocpages.h"
#include "document/zpdoc.h"
#include "document/zpdocapi.h"
#include "document/zpdoc_state.h"
#include "document/zpdoc_view.h"
#include "document/zppage.h"
#include "analysis/runway.h"
#include "gui/controls/appprefs.h"
#include "gui/controls/messagebox.h"
#include "gui/controls/resource.h"
#include "platform/gui/msgbox.h"
#include "gui/features/ui/passworddlg.h"
#include "gui/view/docprogress.h"
#include "gui/view/orvalounekdoc.h"
#include "gui/view/orvalounekview_private.h"
#include "gui/view/orvalounekview_public.h"
#include "gui/view/secrettext.h"
#include "gui/view/viewhost.h"
#include "pdf/zpd.h"
#include "pdf/zpsettings.h"
#include "pdf/zpxref.h"
#include "platform/appfolders.h"
#include "platform/gui/strings.h"
#include "runtime/diag.h"
#include "runtime/dvkprogress.h"
#include "runtime/file.h"
#include "runtime/ichar.h"
#include "runtime/zpcrypto.h"

namespace {

// Follows a start-up topic as soon as the view of the document is the frame's active view: asked
// at once, then every 100 ms for about a minute (a machine busy with other work may take that
// long to open the window). The document is only reached while its view
// is the active one (so it is still open).
class TopicWait : public wxTimer {
 public:
  TopicWait(COrvaloUnekDoc* doc, COrvaloUnekView* view, std::string topic, std::string target)
      : doc_(doc), view_(view), topic_(std::move(topic)), target_(std::move(target)) {}
  // true when the topic was followed, or can no longer be.
  bool TryNow() {
    ViewHost* host = ViewHost::Get();
    if (!host) return true;
    if (host->ActiveView() != view_ || !doc_->IsLoaded()) return ++tries_ > 600;
    doc_->GoToTopic(topic_, target_);
    return true;
  }
  void Notify() override {
    if (!TryNow()) return;
    Stop();
    wxTheApp->CallAfter([this] { delete this; });
  }

 private:
  COrvaloUnekDoc* doc_;
  COrvaloUnekView* view_;
  std::string topic_, target_;
  int tries_ = 0;
};

void FollowTopicWhenActive(COrvaloUnekDoc* doc, COrvaloUnekView* view, const std::string& topic,
                           const std::string& target) {
  auto* wait = new TopicWait(doc, view, topic, target);
  if (wait->TryNow()) {
    delete wait;
    return;
  }
  wait->Start(100);
}

// Pushes the document's view as the frame's preset view for the length of a call.
class PresetBracket {
 public:
  PresetBracket(COrvaloUnekView* view) : frame_(ViewHost::Get()), view_(view) {
    if (frame_ && view_) frame_->PresetView(view_, true);
  }
  ~PresetBracket() {
    if (frame_ && view_ && ViewHost::Get() == frame_) frame_->PresetView(view_, false);
  }

 private:
  ViewHost* frame_;
  COrvaloUnekView* view_;
};

std::string text(unsigned id, const char* fallback) {
  wxString s;
  return std::string(LoadString(id, s) ? s.utf8_str().data() : fallback);
}

void wipe(std::u16string& s) {
  if (!s.empty()) zpSecWipe(s.data(), s.size() * sizeof(char16_t));
  s.clear();
}

// Posts a command to the main frame, handled after the open has returned.
void postFrameCommand(unsigned id) {
  if (ViewHost* frame = ViewHost::Get()) frame->PostCommand(id);
}

// Status texts go through the frame's status bar; without a frame to the log only.
int showStatusText(const wxString& text) {
  if (ViewHost* frame = ViewHost::Get()) return frame->ShowStatusText(text);
  DVKLOG("status text without a main frame: %s", (const char*)text.utf8_str());
  return 0;
}

bool containsPicture(const std::string& path) {
  std::string lower = wxString::FromUTF8(path).Lower().utf8_string();
  for (const char* ext : {".jpg", ".jpeg", ".png", ".tif", ".bmp"})
    if (lower.find(ext) != std::string::npos) return true;
  return false;
}

}  // namespace

std::string TrimOpenPath(const std::string& path) {
  size_t n = path.size();
  while (n > 0 && static_cast<unsigned char>(path[n - 1]) <= 32) n--;
  return path.substr(0, n);
}

bool AskDocumentPassword(int attempt, std::u16string& password) {
  password.clear();
  wxWindow* parent = OnGuiThread() ? wxTheApp->GetTopWindow() : nullptr;
  PasswordDlg dialog(attempt, parent);
  if (RunModalOverView(dialog) != IDOK) return false;
  SkipActiveViewPaints(0);
  ichar* typed = utf8toistrAlloc(dialog.m_strPassword.utf8_str().data());
  dialog.m_strPassword.clear();
  if (typed) {
    password.assign(typed);
    zpSecWipe(typed, password.size() * sizeof(ichar));
    free(typed);
  }
  return true;
}

bool COrvaloUnekDoc::OnNewDocument() {
  // The base names the document through its manager; a document made without one names itself.
  if (GetDocumentTemplate() && !wxDocument::OnNewDocument()) return false;
  ViewAppState* app = GetViewAppState();
  // The application's request: a size and page count (0 keeps the template's page).
  float width = app ? float(app->m_nNewDocWidth) : 0, height = app ? float(app->m_nNewDocHeight) : 0;
  // The request may come from another instance's command line: bounded as the dialog bounds it.
  int count = app && app->m_nNewDocPages > 1 ? std::min(app->m_nNewDocPages, 1000) : 1;
  if (!(width >= 3 && width <= 14400 && height >= 3 && height <= 14400)) width = height = 0;
  bool wasJob = app && app->m_bPrintJob;
  int made = CreateBlankDocument(width, height, count);
  if (app && wasJob) app->m_bPrintJob = false;
  if (!made) return false;
  int number = app ? ++app->m_nUntitledCount : 1;
  SetTitle(wxString::Format("%s%d", wxString::FromUTF8(text(297, "Untitled")), number));
  if (COrvaloUnekView* view = GetPageView()) view->GoToPage(0, 1);
  postFrameCommand(ID_ZOOM_FITPAGE);
  postFrameCommand(ID_ZOOM_FITWIDTH);
  return true;
}

int COrvaloUnekDoc::CreateBlankDocument(float width, float height, int count) {
  char blank[APP_PATH_SIZE];
  if (!GetAppFile(APP_FILE_NEW_DOC_TEMPLATE, blank) || !blank[0]) return 0;
  ViewAppState* app = GetViewAppState();
  if (app) app->m_bLoadingTemplate = true;
  int status = LoadFile(blank);
  if (app) app->m_bLoadingTemplate = false;
  if (status) {
    if (status != DVK_ERR_CANCEL) ShowMessageUtf8(text(2344, "Cannot load PDF file").c_str(), false, true);
    if (COrvaloUnekView* view = GetPageView()) view->RedrawAll();
    return 0;
  }
  if (COrvaloUnekView* view = GetPageView()) view->ResetToolsForDocument(-1, 0);
  ichar* author = utf8toistrAlloc(GetProfileUserName().utf8_str().data());
  zpDocResetInfo(GetPdfDoc(), "Pallex PDF Editor", author);
  free(author);
  // Another size or more pages: the pages asked for go in after the template's page, which then
  // goes, through the view's page operations (which keep the view and its records in step).
  bool sizeDiffers = false;
  if (width > 0 && height > 0) {
    if (ZPPage* page = zpDocGetPage(GetPdfDoc(), 0)) {
      ZPRect box{};
      zpPageGetCropBox(page, &box);
      sizeDiffers = std::fabs(std::fabs(box.right - box.left) - width) > 0.5f ||
                    std::fabs(std::fabs(box.top - box.bottom) - height) > 0.5f;
      zpPageRelease(page);
    }
  }
  if (sizeDiffers || count > 1) {
    COrvaloUnekView* view = GetPageView();
    ZPDoc* pdf = GetPdfDoc();
    bool made = view != nullptr;
    if (!view) dvkErrorNotInVersion("COrvaloUnekDoc::CreateBlankDocument without a page view");
    const float w = sizeDiffers ? width : -1, h = sizeDiffers ? height : -1;
    const int32_t pages = sizeDiffers ? count : count - 1;
    for (int32_t i = 0; made && i < pages; i++) {
      const int32_t before = zpDocPageMapCount(pdf);
      view->InsertBlankPage(pdf, i, 0, 0, w, h);
      made = zpDocPageMapCount(pdf) == before + 1;  // a failure has been shown
    }
    if (made && sizeDiffers) {
      const int32_t first = 0;
      view->DeletePages(&first, 1, false);  // the template page is no step to undo
      made = zpDocPageMapCount(pdf) == count;
    }
    if (!made) {
      if (!view) ShowLastError();
      CloseContents(false);
      return 0;
    }
    view->GoToPage(0, 1);
  }
  m_autosaveUndoMark = 0;
  Modify(false);
  return 1;
}

bool COrvaloUnekDoc::OpenPrintJob(const std::string& path) {
  ViewAppState* app = GetViewAppState();
  bool wasJob = app && app->m_bPrintJob;
  std::string pdf = path;
  if (!wasJob) {
    wxFileConfig job(wxString(), wxString(), wxString::FromUTF8(path), wxString(), wxCONFIG_USE_LOCAL_FILE);
    wxString value;
    if (!job.Read("PDF/File0", &value) || value.empty()) return false;
    pdf = value.Left(255).utf8_string();
  }
  if (app) app->m_bPrintJob = true;
  int status = LoadFile(pdf);
  if (app && !wasJob) app->m_bPrintJob = false;
  // The job's document is a new, changed, untitled one whatever the load gave.
  Modify(true);
  if (ZPDoc* doc = GetPdfDoc()) zpDocMarkAllPagesEdited(doc);
  m_fromPrinterJob = 1;
  SetTitle(wxString::FromUTF8(text(297, "Untitled")));
  size_t dot = path.rfind('.');
  m_jobBasePath = dot == std::string::npos ? path : path.substr(0, dot);
  // "QuickSave" saves the job at once and exits; saving is not in this version.
  if (status) {
    if (status != DVK_ERR_CANCEL) {
      std::string message = wxString::Format(wxString::FromUTF8(text(115, "Cannot open PDF file:\n\"%s\"\n\n%s")),
                                             wxString::FromUTF8(pdf), wxString::FromUTF8(dvkErrorGetMessage()))
                                .utf8_string();
      ShowMessageUtf8(message.c_str());
    }
    return false;
  }
  ApplyOpenedView();
  return true;
}

bool COrvaloUnekDoc::OnOpenDocument(const wxString& given) {
  COrvaloUnekView* view = GetPageView();
  PresetBracket bracket(view);
  std::string path = TrimOpenPath(given.utf8_string());
  ViewAppState* app = GetViewAppState();
  if (app && !app->m_bStartupDone) {
    app->m_pszDeferredOpenPath = wxString::FromUTF8(path);
    return true;
  }
  if (containsPicture(path)) {
    // Pictures become a page through the view's picture import, which this version does not have.
    dvkErrorNotInVersion("COrvaloUnekView::ImportPicture");
    ShowLastError();
    return false;
  }
  if ((app && app->m_bPrintJob) || (path.size() >= 4 && path.compare(path.size() - 4, 4, ".ini") == 0))
    return OpenPrintJob(path);

  int status = LoadFile(path);
  if (status) {
    if (status == DVK_ERR_CANCEL) return false;
    std::string message = wxString::Format(wxString::FromUTF8(text(115, "Cannot open PDF file:\n\"%s\"\n\n%s")),
                                           wxString::FromUTF8(path), wxString::FromUTF8(dvkErrorGetMessage()))
                              .utf8_string();
    ShowMessageUtf8(message.c_str());
    if (view) view->RedrawAll();
    return false;
  }
  SetPathName(path, true);
  // A portfolio shows its initial member, which applies the opened view itself.
  if (OpenInitialCollectionMember()) return true;
  ApplyOpenedView();
  return true;
}

// After a successful open: the view's tools, the first zoom and page by the preferences.
void COrvaloUnekDoc::ApplyOpenedView() {
  COrvaloUnekView* view = GetPageView();
  m_askBeforeSignedEdit = 1;
  m_autosaveUndoMark = 0;
  m_changedSinceAutosave = false;
  TouchAutosaveClock();
  // Portfolios, the signatures pane, the open action's destination and the panes a document asks
  // for (outlines, layers, thumbnails) come with their own subsystems.
  if (!view) return;
  view->ResetToolsForDocument(-1, 0);
  view->CalcPageLayout();
  ViewAppState* app = GetViewAppState();
  AppPrefs* prefs = GetAppPrefs();
  int startPage = app ? app->m_nStartPage : -2;
  double factor = view->GetZoomFactor();
  bool twoPages = !prefs->overrideOpenAction && zpDocGetPageLayout(GetPdfDoc()) == 6;
  if (twoPages) {
    view->SetZoom(factor, ZOOM_FIT_TWO_PAGES);
    postFrameCommand(ID_ZOOM_TWOPAGES);
  } else {
    switch (prefs->defaultZoom) {
      case 0:
        if (startPage == -2) {
          view->SetZoom(0, ZOOM_FIT_WIDTH);
          postFrameCommand(ID_ZOOM_FITWIDTH);
        } else {
          postFrameCommand(ID_ZOOM_PAGEACTUAL);
        }
        break;
      case 1:
        view->SetZoom(factor, ZOOM_FIT_PAGE);
        postFrameCommand(ID_ZOOM_FITPAGE);
        break;
      case 2:
        view->SetZoom(factor, ZOOM_FIT_WIDTH);
        postFrameCommand(ID_ZOOM_FITWIDTH);
        break;
      case 4:
        view->SetZoom(0, ZOOM_FIT_PAGE);
        view->SetZoom(factor, ZOOM_FIT_CONTENT);
        postFrameCommand(ID_VIEW_FITVISIBLE);
        break;
      case 5:
        view->SetZoom(0, ZOOM_FIT_TWO_PAGES);
        postFrameCommand(ID_ZOOM_TWOPAGES);
        break;
      default:  // 3: as it is
        break;
    }
  }
  view->GoToPage(0, 1);
  CreateHistory();
  if (ViewHost* frame = ViewHost::Get(); frame && frame->ActiveView() == view) {
    view->SyncPanesWithDocument();
    // The pane the document's page mode asks for: outlines (UseOutlines) the bookmarks, thumbnails
    // (UseThumbs) the thumbnails, loaded for this document, optional content (UseOC) the layers.
    switch (zpDocGetPageMode(GetPdfDoc())) {
      case 1: frame->ShowBookmarksPane(false); break;
      case 2: frame->ShowThumbnailsPane(false); break;
      case 4: frame->ShowLayersPane(false); break;
      default: break;
    }
  }
  if (app) {
    if (startPage == -1) {
      int32_t page = 0;
      zpDocGetOpenView(GetPdfDoc(), &page, nullptr, nullptr, nullptr);
      app->m_nStartPage = page + 1;
      postFrameCommand(ID_GO_PAGE);
    } else if (startPage != -2) {
      postFrameCommand(ID_GO_PAGE);
    }
    for (int* slot : {&app->m_nStartCommand, &app->m_nStartViewCommand}) {
      if (*slot > 0) postFrameCommand(unsigned(*slot));
      *slot = -1;
    }
    // Queued behind the zoom and page commands posted above (the frame's queue), which would
    // otherwise move away from the topic.
    auto* frame = dynamic_cast<wxEvtHandler*>(ViewHost::Get());
    if (!app->m_strStartTopic.empty() && frame) {
      std::string topic, target;
      topic.swap(app->m_strStartTopic);
      target.swap(app->m_strStartTarget);
      // Only once this document's view is the active one, which a busy machine may make it only
      // after this; the topic is dropped when that does not happen within about a minute (the
      // document may have closed in between).
      COrvaloUnekView* shown = view;
      frame->CallAfter([this, shown, topic, target] { FollowTopicWhenActive(this, shown, topic, target); });
    }
  }
  view->RedrawAll();
}

int COrvaloUnekDoc::LoadFile(const std::string& path) {
  if (!dvkFileExists(path.c_str())) {
    DVKERR(DVK_ERR_OPEN_FAILED, "File does not exist");
    return DVK_ERR_OPEN_FAILED;
  }
  int status;
  {
    std::unique_ptr<wxBusyCursor> busy(OnGuiThread() ? new wxBusyCursor : nullptr);
    status = loadPDFutf8(path.c_str());
  }
  if (status) return status;
  ViewAppState* app = GetViewAppState();
  if (!(app && app->m_bPrintJob) && !m_switchingMember) {
    m_wasTemplate = 0;
    SetTitle(wxFileName(wxString::FromUTF8(path)).GetFullName());
  }
  // Protection notice: a document the user cannot change, opened in the editing work mode.
  COrvaloUnekView* view = GetPageView();
  ViewHost* frame = ViewHost::Get();
  std::string name = wxFileName(wxString::FromUTF8(path)).GetFullName().Lower().utf8_string();
  if (view && frame && frame->WorkMode() == 2 && !view->HasPermission(VIEW_PERM_MODIFY) &&
      name.find("quickstart.pdf") == std::string::npos && name.find("manual.pdf") == std::string::npos) {
    // The form-fill-only task dialog and the translation preview come with their own subsystems.
    AfxMessageBox(wxString::FromUTF8(text(2520, "You will be unable to edit this document unless\nyou know the password.")),
                  MB_OK | MB_ICONINFORMATION);
  }
  return 0;
}

int COrvaloUnekDoc::loadPDFutf8(const char* utf8Path) {
  DVKLOG("IN: Loading PDF");  // the path is the user's: it is not logged
  if (!GetDocRunway()) {
    InitEngine();
    if (!GetDocRunway()) return dvkErrorCodeOr(DVK_ERR_NOT_READY);
  }
  int status;
  {
    COrvaloUnekView* view = GetPageView();
    DocProgressScope progress(view ? view->GetCanvas() : nullptr, GetDocRunway(),
                              wxString::FromUTF8(text(2527, "Loading...")));
    if (progress.Error()) return progress.Error();
    status = _loadPDFutf8(utf8Path);
  }
  DVKLOG("OUT: PDF Load complete");
  return status;
}

void COrvaloUnekDoc::ShowLoadEnded(bool repaired) {
  m_loadEndedRepaired = repaired;
  const wxString shown = repaired ? wxString::FromUTF8(text(2528, "The file was damaged and has been repaired"))
                                  : LoadString(57345);
  if (showStatusText(shown) || !OnGuiThread()) return;
  // Refused: offered again while the bar still shows the load's own text.
  ViewHost* frame = ViewHost::Get();
  const wxString* last = frame ? frame->LastStatusText() : nullptr;
  if (!last || *last != LoadString(2527)) return;
  if (!m_loadEndedTimer) {
    m_loadEndedTimer = std::make_unique<wxTimer>();
    m_loadEndedTimer->Bind(wxEVT_TIMER, [this](wxTimerEvent&) { ShowLoadEnded(m_loadEndedRepaired); });
  }
  m_loadEndedTimer->StartOnce(300);
}

int COrvaloUnekDoc::_loadPDFutf8(const char* utf8Path) {
  showStatusText(LoadString(2527));
  ichar saved[128] = {};
  int64_t savedLength = zpGetUserPassword(saved);
  zpSetUserPassword(nullptr, 0);
  zpSetOwnerPassword(nullptr, 0);
  auto restoreSaved = [&] {
    if (savedLength > 0) zpSetUserPassword(saved, savedLength);
    zpSecWipe(saved, sizeof saved);
  };
  if (!GetDocRunway()) {
    if (int code = InitEngine()) {
      ShowLoadEnded(false);
      restoreSaved();
      return code;
    }
  }
  // An autosave file newer than the file: the work of a session that ended without closing the
  // document. Recovered, it opens as a document of its own, and this load ends silently.
  char autosave[ZPDOC_AUTOSAVE_PATH_SIZE] = "";
  if (!m_adoptPdfDoc && zpDocAutosaveIsNewer(autosave, utf8Path) &&
      AfxMessageBox(LoadString(126), MB_YESNO | MB_ICONQUESTION) == IDYES) {
    std::string recovered;
    dvkErrorClear();
    if (SaveRecoveredAutosave(recovered, autosave, utf8Path)) {
      if (ViewAppState* app = GetViewAppState()) app->m_pszDeferredOpenPath = wxString::FromUTF8(recovered);
      postFrameCommand(ID_OPEN_PENDING_DOCUMENT);
      if (m_loadState == 0) MarkClosing();
      ShowLoadEnded(false);
      restoreSaved();
      DVKERR(DVK_ERR_CANCEL, "%s", "");
      return DVK_ERR_CANCEL;
    }
    if (dvkErrorGetCode()) ShowMessageUtf8(text(4633, "Failed to open backup. Opening original instead").c_str(), false, true);
    dvkErrorClear();
  }
  uint32_t features = dvkDocDefaultFeatures() & ~uint32_t(DVK_FEATURE_REMOVE_OVERPRINT);
  DVKDoc* opened = nullptr;
  std::u16string typed;
  dvkErrorClear();
  if (m_adoptPdfDoc) {
    DVKDoc* keep = m_dvkDoc;
    if (int code = CreateEditorDoc(m_adoptPdfDoc)) {
      m_dvkDoc = keep;
      ShowLoadEnded(false);
      restoreSaved();
      return code;
    }
    opened = m_dvkDoc;
    m_dvkDoc = keep;
    dvkDocOwnZPDoc(opened);
    dvkDocSetPath(opened, zpDocGetPath(m_adoptPdfDoc));
  } else {
    opened = dvkDocOpen(GetDocRunway(), utf8Path, features);
    if (!opened && dvkErrorGetCode() == DVK_ERR_MISMATCH && strstr(utf8Path, "(autosave)"))
      AfxMessageBox(LoadString(2481), MB_OK | MB_ICONINFORMATION);
    // No limit on the attempts: the user ends the loop with Cancel.
    for (int attempt = 0; !opened && dvkErrorGetCode() == DVK_ERR_MISMATCH; attempt++) {
      wipe(typed);
      if (!AskDocumentPassword(attempt, typed)) {
        DVKERR(DVK_ERR_PASSWORD, "%s", "");
        break;
      }
      zpSetUserPassword(typed.data(), int64_t(typed.size()));
      dvkErrorClear();
      opened = dvkDocOpen(GetDocRunway(), utf8Path, features);
    }
  }
  // The engine's open is one step: Stop pressed while it ran (or while a password was asked)
  // cancels the load here, and the opened document is let go.
  if (opened && dvkProgressCancelled(runwayGetProgress(GetDocRunway()))) {
    dvkDocFree(opened);
    opened = nullptr;
  }
  // The opened document holds its own keys; the thread's copy of the password goes at once.
  zpSetUserPassword(nullptr, 0);
  if (!opened) {
    int code = dvkErrorCodeOr(DVK_ERR_OPEN_FAILED);
    wipe(typed);
    if (m_loadState == 0) MarkClosing();
    ShowLoadEnded(false);
    restoreSaved();
    return code;
  }
  zpSecWipe(saved, sizeof saved);
  if (m_loadState == 1) CloseContents(false);
  // The autosave name is fixed now (a blank document's carries the number of its title), so that
  // the file is found again however the document is saved later.
  if (!m_adoptPdfDoc) {
    std::string named = utf8Path;
    ViewAppState* app = GetViewAppState();
    if (app && app->m_bLoadingTemplate) {
      const size_t slash = named.rfind('/'), dot = named.rfind('.');
      const size_t cut = dot != std::string::npos && (slash == std::string::npos || dot > slash + 1) ? dot : named.size();
      named.insert(cut, " " + std::to_string(app->m_nUntitledCount + 1));
    }
    if (zpDocMakeAutosavePath(autosave, named.c_str()) == 0) dvkDocSetAutosaveName(opened, autosave);
    dvkErrorClear();
  }
  m_dvkDoc = opened;
  m_loadState = 1;
  m_closing = 0;
  m_loadedPath = utf8Path;
  AssignSecretUtf8(m_openPassword, typed.c_str());
  wipe(typed);
  // The document's font list belongs to the font pane; signatures to the signature subsystem.
  SetPageCount(int(dvkDocGetPageCount(m_dvkDoc)));
  if (COrvaloUnekView* view = GetPageView()) view->RedrawAll();
  dvkErrorClear();
  dvkDocAddHyperLinks(m_dvkDoc);
  int result = dvkErrorGetCode();
  if (result == DVK_ERR_CANCEL) result = 0;
  // XFA and script notices, and hyphenation dictionaries, come with their subsystems.
  Modify(false);
  AppPrefs* prefs = GetAppPrefs();
  zpSetAddPallexInfo(prefs->addProducerInfo);
  zpSetShowFields(prefs->showFields);
  // A damaged file opens with what could be recovered; the user is told without being stopped.
  const bool repaired = zpDocWasRepaired(GetPdfDoc()) != 0;
  if (repaired) DVKLOG("the file was damaged and has been repaired (%d pages recovered)", GetPageCount());
  ShowLoadEnded(repaired);
  if (m_resetInfoOnLoad) {
    ichar* author = utf8toistrAlloc(GetProfileUserName().utf8_str().data());
    zpDocResetInfo(GetPdfDoc(), "Pallex PDF Printer", author);
    free(author);
    m_resetInfoOnLoad = 0;
  }
  return result;
}
