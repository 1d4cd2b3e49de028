/*
 * Runs the recognition and scanning commands: each shows an options dialog, fills in the engine
 * record and then executes the run inside a modal progress dialog. The record calls back through
 * the hooks in the unnamed namespace, whose user pointer is the COcrEngine that owns it. The hooks
 * find the document through m_pView and the progress window through m_pDialog, so the commands set
 * m_pView before a run starts. Results come back as an int, 0 for success.
 */
#include "gui/features/ui/ocrengine.h"

#include <wx/utils.h>

#include "document/zpdoc.h"
#include "document/zpprivdict.h"
#include "gui/controls/taskdialog.h"
#include "gui/features/ui/ocrdialogs.h"
#include "gui/view/activedoc.h"
#include "gui/view/orvalounekdoc.h"
#include "gui/view/orvalounekview_public.h"
#include "gui/view/viewhost.h"
#include "platform/gui/msgbox.h"
#include "runtime/diag.h"
#include "runtime/dvkprogress.h"

namespace {

ZPDoc* viewDoc(COrvaloUnekView* view) { return view ? GetViewPdfDoc(view) : nullptr; }

COcrEngine* owner(void* user) { return static_cast<COcrEngine*>(user); }

// The question is placed over the progress dialog while a run has one attached, and over the
// command's parent window otherwise.
int askExistingText(void* user, int32_t pageIndex, bool first) {
  COcrEngine* engine = owner(user);
  int answer =
      ShowOcrTaskDialog(engine->m_pDialog ? (wxWindow*)engine->m_pDialog : engine->m_pParent, first, pageIndex);
  // A question the user asked not to see again recognises the page.
  return answer == 1 ? 6 : answer;
}

// m_pDialog is set only while Run executes, so a page number that comes without a dialog is
// dropped.
void showPage(void* user, int32_t number) {
  if (COCRProgDialog* dialog = owner(user)->m_pDialog) dialog->ShowPage(number);
}

// The recognised or scanned page into the view's document; with no document open, the page's file
// opens as a new untitled document. The view reports its own failures; a page count that did not
// grow is the failure the run sees.
int insertPage(void* user, const char* path, int32_t after) {
  COcrEngine* engine = owner(user);
  COrvaloUnekView* view = engine->m_pView;
  if (ZPDoc* doc = viewDoc(view)) {
    const int32_t before = doc->pageCount;
    // A negative index means before the first page: after = -1 passes page 0 with the flag 1,
    // while after = 4 passes page 4 with the flag 0.
    if (after < 0) view->InsertPages(doc, path, 0, 1, 0, 0);
    else view->InsertPages(doc, path, after, 0, 0, 0);
    ZPDoc* now = viewDoc(view);
    if (!now || now->pageCount != before + 1) {
      // An error already recorded by the insertion is kept; the general one is raised only when
      // none was.
      if (!dvkErrorGetCode()) DVKERR(DVK_ERR_SYSTEM, "%s", "the recognised page could not be inserted");
      return dvkErrorCodeOr(DVK_ERR_SYSTEM);
    }
    return 0;
  }
  ViewAppState* app = GetViewAppState();
  COrvaloUnekDoc* opened = app ? app->OpenDocumentFile(wxString::FromUTF8(path)) : nullptr;
  if (!opened) return dvkErrorCodeOr(DVK_ERR_SYSTEM);
  // The document reads its pages from the file: it stays until the temporary files go at exit.
  engine->Record().pagePdfPath[0] = 0;
  opened->MakeUntitled();
  // From here on the run has a view, so its next page is inserted into this document instead of
  // opening another one.
  engine->m_pView = dynamic_cast<COrvaloUnekView*>(opened->GetFirstView());
  return 0;
}

// Without a document there is nothing to delete, which counts as success. Otherwise the page count
// must have dropped by exactly one, as DeletePages is not asked for a result.
int deletePage(void* user, int32_t index) {
  COrvaloUnekView* view = owner(user)->m_pView;
  if (!viewDoc(view)) return 0;
  const int32_t pages[1] = {index};
  const int32_t before = viewDoc(view)->pageCount;
  view->DeletePages(pages, 1, false);
  ZPDoc* now = viewDoc(view);
  return now && now->pageCount == before - 1 ? 0 : dvkErrorCodeOr(DVK_ERR_SYSTEM);
}

// The document is looked up through m_pView at each call, so a document that insertPage has just
// opened is found too.
ZPDoc* currentDoc(void* user) { return viewDoc(owner(user)->m_pView); }

}  // namespace

void ShowOcrCommandError(int result, const char* message) {
  // A stopped run or scan is the user's choice, never an error to report.
  if (result == 0 || result == DVK_ERR_CANCEL) return;
  AfxMessageBox(message, MB_OK | MB_ICONEXCLAMATION);
}

COcrEngine::COcrEngine() {
  zpOcrEngineInit(&m_engine);
  // The initialiser is positional and must follow the field order of ZPOcrHooks. The record keeps
  // this object's address, so the object must not move while the record is in use.
  m_engine.hooks = ZPOcrHooks{this, askExistingText, showPage, insertPage, deletePage, currentDoc};
}

COcrEngine::~COcrEngine() { zpOcrEngineRelease(&m_engine); }

int COcrEngine::Start() { return zpOcrStart(&m_engine); }

int COcrEngine::ApplyOptions(const COCRDlg& dialog) {
  return zpOcrApplyOptions(&m_engine, dialog.GetLanguageName(), dialog.m_nPdfStyle);
}

int COcrEngine::Run(DVKProgress* progress, COCRProgDialog* dialog) {
  // The dialog is a local of RunInDialog, so the pointer is cleared as soon as the run ends and no
  // hook can reach a destroyed window.
  m_pDialog = dialog;
  int result = zpOcrRun(&m_engine, progress);
  m_pDialog = nullptr;
  return result;
}

// The outcome is read from the dialog's m_nResult; the return value of DoModal is not used.
int COcrEngine::RunInDialog(const wxString& title) {
  COCRProgDialog dialog(this, m_pParent);
  dialog.m_strTitle = title;
  dialog.DoModal();
  // A dialog answered without being shown (a test's answer) never painted: its run is still to do.
  if (dialog.m_bWorkPending) {
    dialog.m_bWorkPending = 0;
    dialog.Run(nullptr);
  }
  return dialog.m_nResult;
}

int COcrEngine::RecogniseDocument(COrvaloUnekView* view, int currentPage) {
  ZPDoc* doc = viewDoc(view);
  if (!doc) return 0;
  m_pParent = view->GetCanvas();
  // The dialog counts pages from 1 and the engine from 0, so page index 4 is shown as page 5.
  COCRPDFDlg dialog(currentPage + 1, doc->pageCount, wxString::FromUTF8(GetOcrDefaultLanguage()), m_pParent);
  if (RunModalOverView(dialog) != IDOK) return 0;
  // The engine is started only after the dialog is confirmed, and the options are applied only
  // when the start succeeded.
  int result = Start();
  if (!result) result = ApplyOptions(dialog);
  if (result) return result;
  switch (dialog.m_nRange) {
    case 0: m_engine.firstPage = m_engine.lastPage = currentPage; break;
    case 2:
      // Pages 3 to 5 in the dialog become the indexes 2 to 4.
      m_engine.firstPage = dialog.m_nFrom - 1;
      m_engine.lastPage = dialog.m_nTo - 1;
      break;
    default:
      m_engine.firstPage = 0;
      m_engine.lastPage = doc->pageCount - 1;
  }
  // A document without pages gives the range 0 to -1; there is nothing to run and the command ends
  // with 0.
  if (m_engine.lastPage < m_engine.firstPage) return 0;
  m_pView = view;
  m_engine.doc = doc;
  m_engine.maxResolution = dialog.m_nResolution;
  m_engine.mode = 0;
  m_engine.recogniseText = 1;
  return RunInDialog(wxString());
}

int COcrEngine::ScanAndRecognise(COrvaloUnekView* view, CCreateFromScannerDlg& dialog) {
  if (dialog.m_nDevice < 0 || dialog.m_nDevice >= (int)m_engine.deviceNames.size()) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "no scanning device chosen");
    return DVK_ERR_INVALID_ARG;
  }
  // The flags follow the source box: flatbed (0) gives 0, feeder (1) gives 2 and auto (2) gives 4.
  const int flags = dialog.m_nSource == 1 ? 2 : dialog.m_nSource == 2 ? 4 : 0;
  int result;
  if (dialog.m_bRecognise) {
    m_engine.recogniseText = 1;
    result = ApplyOptions(dialog);
  } else {
    m_engine.recogniseText = 0;
    result = zpOcrApplyPicturesOnly(&m_engine);
  }
  // A failure in applying the options skips the loop, so nothing is scanned.
  while (!result) {
    {
      // The inner block ends the busy cursor before the progress dialog opens.
      wxBusyCursor busy;
      result = zpOcrScanToImage(&m_engine, dialog.m_nDevice, flags);
    }
    if (result) break;
    m_pView = view;
    m_engine.doc = viewDoc(view);
    m_engine.mode = 1;
    result = RunInDialog(m_engine.recogniseText ? wxString() : wxString("Constructing PDF From Scan"));
    // The scanned image is released after each run, before the result is tested, so a failed or
    // stopped run does not keep it.
    zpOcrUnloadImage(&m_engine);
    // Later scans of the dialog go to the document the first one made.
    view = m_pView;
    if (result) break;
    if (AfxMessageBox("Continue Scanning?", MB_YESNO | MB_ICONQUESTION) != IDYES) break;
  }
  return result;
}

int COcrEngine::CreateFromScanner(COrvaloUnekView* view) {
  (void)view;  // a scan always makes a new document
  int32_t defaultIndex = -1;
  int result = zpOcrEnumerateDevices(&m_engine, &defaultIndex);
  if (result) return result;
  // The message is shown here and 0 is returned, so the caller has no error left to report.
  if (m_engine.deviceNames.empty()) {
    AfxMessageBox("No Scanning Devices found", MB_OK | MB_ICONINFORMATION);
    return 0;
  }
  m_pParent = ViewHost::Get() ? ViewHost::Get()->HostWindow() : nullptr;
  CCreateFromScannerDlg dialog(m_engine.deviceNames, defaultIndex, wxString::FromUTF8(GetOcrDefaultLanguage()),
                               m_pParent);
  if (RunModalOverView(dialog) != IDOK) return DVK_ERR_CANCEL;
  m_engine.insertAfter = -1;
  // With a null view the first scanned page opens as a new untitled document, and later scans are
  // added to that one.
  return ScanAndRecognise(nullptr, dialog);
}

int COcrEngine::InsertFromScanner(COrvaloUnekView* view) {
  ZPDoc* doc = viewDoc(view);
  if (!doc) return 0;
  int32_t defaultIndex = -1;
  int result = zpOcrEnumerateDevices(&m_engine, &defaultIndex);
  if (result) return result;
  if (m_engine.deviceNames.empty()) {
    AfxMessageBox("No Scanning Devices found", MB_OK | MB_ICONINFORMATION);
    return 0;
  }
  m_pParent = view->GetCanvas();
  CInsertFromScannerDlg dialog(m_engine.deviceNames, defaultIndex, wxString::FromUTF8(GetOcrDefaultLanguage()),
                               view->GetCurPageNum(), doc->pageCount, m_pParent);
  if (RunModalOverView(dialog) != IDOK) return 0;
  // The chosen position becomes a 0-based page index, with -1 for before the first page, which is
  // the form insertPage handles.
  m_engine.insertAfter = dialog.InsertAfter();
  result = ScanAndRecognise(view, dialog);
  if (ZPDoc* now = viewDoc(m_pView)) zpDocRemoveDocUid(now);
  return result;
}
