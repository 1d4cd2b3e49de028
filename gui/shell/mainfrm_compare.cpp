// The frame's document comparison: the Compare Files dialog and the comparison run, the split of a
// document window into the page view and the comparison view, the differences pane, and the
// commands and their enabling rules.
#include <unistd.h>

#include <wx/sizer.h>
#include <wx/utils.h>

#include "analysis/dvkcompare.h"
#include "analysis/dvkcomparedoc.h"
#include "document/zpdocapi.h"
#include "gui/controls/appprefs.h"
#include "gui/controls/filewindows.h"
#include "gui/controls/messagebox.h"
#include "gui/controls/resource.h"
#include "gui/controls/taskdialog.h"
#include "gui/dialogs/comparefilesdlg.h"
#include "gui/features/ui/differenceview.h"
#include "gui/shell/childfrm.h"
#include "gui/shell/comparecommands.h"
#include "gui/shell/mainfrm.h"
#include "gui/shell/mainfrm_translate_online.h"
#include "gui/shell/orvalounek.h"
#include "gui/view/activedoc.h"
#include "gui/view/comparisonview.h"
#include "gui/view/orvalounekdoc.h"
#include "gui/view/orvalounekview_public.h"
#include "pdf/zpsettings.h"
#include "platform/gui/msgbox.h"
#include "platform/gui/strings.h"
#include "platform/tempfiles.h"
#include "runtime/diag.h"

namespace {

// An empty resource string counts as missing too, so the caller gets the English fallback rather
// than a blank caption.
wxString text(unsigned id, const char* fallback) {
  wxString loaded;
  if (LoadString(id, loaded) && !loaded.empty()) return loaded;
  return wxString::FromUTF8(fallback);
}

// Null when the pane has no window or the window is of another class, so callers test the result
// before using it.
CDifferenceView* differencesPane(CMainFrame& frame) { return dynamic_cast<CDifferenceView*>(frame.FindPaneWindow("Differences")); }

// GetPane answers an unknown name with an invalid entry, which is why IsOk comes before IsShown.
bool paneShown(CMainFrame& frame, const char* name) {
  wxAuiPaneInfo& info = frame.GetAuiManager().GetPane(name);
  return info.IsOk() && info.IsShown();
}

COEMChildFrame* windowOf(COrvaloUnekView* view) { return view ? dynamic_cast<COEMChildFrame*>(view->GetChildFrame()) : nullptr; }

// Takes a snapshot of what the rules need from the active view. An open comparison document and an
// open comparison view are separate facts: closing only the split leaves the first true and the
// second false.
CompareCommandState gatherCompareState(CMainFrame& frame) {
  CompareCommandState s;
  COrvaloUnekView* view = GetFrameView(&frame);
  ZPDoc* pdf = view ? view->GetPdfDoc() : nullptr;
  s.comparisonActive = pdf && zpDocHasComparisonDoc(pdf);
  if (CComparisonView* comparison = view ? view->GetComparisonView() : nullptr) {
    s.comparisonView = true;
    s.showDifferences = comparison->GetShowDifferences();
  }
  s.paneVisible = paneShown(frame, "Differences");
  return s;
}

// Applies the rule for whichever command is being updated. An update can also change the window:
// when the active document has no comparison, a differences pane that is still showing is hidden
// here.
void applyRule(CMainFrame& frame, CCmdUI* pCmdUI) {
  if (!pCmdUI) return;
  const CompareCommandUpdate u = CompareCommandRule(pCmdUI->m_nID, gatherCompareState(frame));
  pCmdUI->Enable(u.enable);
  pCmdUI->SetCheck(u.check);
  if (u.hidePane) frame.ShowBarOrPane("Differences", false);
}

}  // namespace

// Decides from the id and the snapshot alone, without touching a window. For example, the pane
// command with no comparison active and the pane visible gives enable false, check false and
// hidePane true; once a comparison is active it gives enable and check true and hidePane false.
CompareCommandUpdate CompareCommandRule(unsigned id, const CompareCommandState& s) {
  CompareCommandUpdate u;
  switch (id) {
    case ID_COMPAREPDFS: break;
    case ID_COMPARISON_REFRESH: u.enable = s.comparisonView; break;
    case ID_TOGGLEDIFFS:
      u.enable = s.comparisonActive && s.comparisonView;
      u.check = u.enable && s.showDifferences;
      break;
    case ID_TOGGLE_COMPARISON_PANE:
      u.enable = s.comparisonActive;
      u.check = s.comparisonActive && s.paneVisible;
      u.hidePane = !s.comparisonActive && s.paneVisible;
      break;
    default: break;
  }
  return u;
}

// ---- The split of a document window

int CMainFrame::GetComparisonSplit(COrvaloUnekView* view) const {
  COEMChildFrame* window = windowOf(view);
  auto* comparison = window ? dynamic_cast<CComparisonView*>(window->m_pCompareLayout) : nullptr;
  if (!comparison) return COMPARE_LAYOUT_NONE;
  // The layout kind is not stored anywhere: the orientation of the window's sizer is the record of
  // it. OpenComparisonSplit must therefore keep the kind and the sizer's direction in step.
  auto* box = dynamic_cast<wxBoxSizer*>(window->GetSizer());
  return box && box->GetOrientation() == wxVERTICAL ? COMPARE_LAYOUT_ABOVE_BELOW : COMPARE_LAYOUT_SIDE_BY_SIDE;
}

CComparisonView* CMainFrame::OpenComparisonSplit(COrvaloUnekView* view, int kind) {
  COEMChildFrame* window = windowOf(view);
  wxWindow* canvas = view ? view->GetCanvas() : nullptr;
  if (!window || !canvas) return nullptr;
  // A split that is already open goes first, so a window never holds two comparison views. This
  // also makes the call the way to change from one orientation to the other.
  CloseComparison(view);
  auto* comparison = new CComparisonView(window, view);
  // Two equal panes, the page view first; a box sizer has no bar to drag.
  if (wxSizer* old = window->GetSizer()) old->Detach(canvas);
  auto* sizer = new wxBoxSizer(kind == COMPARE_LAYOUT_ABOVE_BELOW ? wxVERTICAL : wxHORIZONTAL);
  // A window may belong to only one sizer, so the canvas has to be out of the old sizer before it
  // is added here. Equal proportions of 1 give both panes half the space each.
  sizer->Add(canvas, 1, wxEXPAND);
  // The border of 2 pixels lies on the side facing the page view: above the comparison when
  // stacked, to its left otherwise.
  sizer->Add(comparison, 1, wxEXPAND | (kind == COMPARE_LAYOUT_ABOVE_BELOW ? wxTOP : wxLEFT), 2);
  // Passing true deletes the previous sizer; sizers do not own the windows in them, so the canvas
  // lives on.
  window->SetSizer(sizer, true);
  window->m_pCompareLayout = comparison;
  window->Layout();
  view->RedrawAll();
  return comparison;
}

// Closes the split only. The comparison document stays attached to the page view's document, so
// the split can be opened again without a new run; CloseActiveComparison drops the document as
// well.
void CMainFrame::CloseComparison(COrvaloUnekView* view) {
  COEMChildFrame* window = windowOf(view);
  if (!window || !window->m_pCompareLayout) return;
  wxWindow* comparison = window->m_pCompareLayout;
  // Cleared before the teardown starts, so GetComparisonSplit already reports no split while the
  // window is being rebuilt.
  window->m_pCompareLayout = nullptr;
  wxWindow* canvas = view->GetCanvas();
  if (wxSizer* old = window->GetSizer()) {
    if (canvas) old->Detach(canvas);
    old->Detach(comparison);
  }
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  if (canvas) sizer->Add(canvas, 1, wxEXPAND);
  window->SetSizer(sizer, true);
  // Its render worker is joined as it goes.
  comparison->Destroy();
  window->Layout();
  view->RedrawAll();
}

// Goes from the users to what they use: the pane's entries, then the comparison view with its
// worker, and last the document they were drawn from. Closing the document earlier would leave the
// other two referring to it.
void CMainFrame::CloseActiveComparison() {
  COrvaloUnekView* view = GetFrameView(this);
  if (!view) return;
  if (CDifferenceView* pane = differencesPane(*this)) pane->Reset();
  CloseComparison(view);
  if (ZPDoc* pdf = view->GetPdfDoc()) zpDocCloseComparisonDoc(pdf);
}

// ---- Showing a comparison

int CMainFrame::OpenAndCompare(COrvaloUnekView* view, const std::string& comparisonPath, const std::string& pictures, int mode,
                               std::vector<ZPDifference>* differences, const DVKCompareJob* result, int kind) {
  // Takes ownership of the list at once, so the early return below frees it. The release in the
  // call to zpDocOpenComparison passes it on, and nothing here touches it afterwards.
  std::unique_ptr<std::vector<ZPDifference>> taken(differences);
  ZPDoc* pdf = view ? view->GetPdfDoc() : nullptr;
  if (!pdf) {
    if (!pictures.empty()) unlink(pictures.c_str());
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "There is no document to compare with");
    ShowLastError();
    return DVK_ERR_INVALID_ARG;
  }
  // Paired with a call passing false. Each return after this point has to make that second call,
  // as both the failure path and the normal end do.
  SetResetPresetActiveMdiWindowOrView(this, view, true);
  // The pane's entries are of the comparison that is replaced.
  CDifferenceView* pane = differencesPane(*this);
  if (pane) pane->Reset();
  // Read now because opening a new split destroys the view that holds the setting. It decides the
  // display only when there is no result.
  const bool keepShown = view->GetComparisonView() && view->GetComparisonView()->GetShowDifferences();
  int rc = zpDocOpenComparison(pdf, comparisonPath.c_str(), mode, pictures.empty() ? nullptr : pictures.c_str(), taken.release());
  // An error code does not always mean failure. If a comparison document exists all the same, the
  // files are shown and the error is reported at the end; only without one does the call stop
  // here.
  if (rc && !zpDocHasComparisonDoc(pdf)) {
    ShowLastError();
    SetResetPresetActiveMdiWindowOrView(this, view, false);
    return rc;
  }
  ZPDoc* comparison = zpDocGetComparisonDoc(pdf);
  // Stored with the comparison document, where toggleSplit later looks for it to decide whether a
  // reopened split starts with differences shown.
  if (result) zpDocSetComparisonResult(comparison, *result);
  CComparisonView* shown = view->GetComparisonView();
  // A split of the requested kind is kept and its view restarted on the new document; a missing
  // split or one of the other kind is built anew.
  if (!shown || GetComparisonSplit(view) != kind) shown = OpenComparisonSplit(view, kind);
  else shown->Restart();
  if (shown) shown->SetShowDifferences(result ? true : keepShown);
  // The pane is filled and shown only after a real run. Files merely opened next to each other
  // have no percentages to list, so the pane stays empty after its reset.
  if (pane && result) {
    pane->ShowDifferences(view, mode, comparison, result->percentages.data(), int32_t(result->percentages.size()));
    ShowBarOrPane("Differences", true);
  }
  if (wxWindow* bar = FindBarByName("CompareBar"); bar && !bar->IsShown()) ShowBarOrPane("CompareBar", true);
  SetResetPresetActiveMdiWindowOrView(this, view, false);
  if (rc) ShowLastError();  // the difference pictures could not be opened: the files are shown
  return rc;
}

// Runs the comparison first and touches the windows only once there is something to show. A pixel
// run writes its pictures to a temporary file, which each exit before OpenAndCompare has to
// remove; from then on the file is that call's concern.
int CMainFrame::ComparePDFs(const std::string& path1, const std::string& path2, const CompareOptions& options) {
  DVKCompareJob job;
  job.path1 = path1.c_str();
  job.path2 = path2.c_str();
  job.mode = options.mode;
  job.ignoreImages = options.ignoreImages;
  job.ignoreText = options.ignoreText;
  job.textOnly = options.ignoreStyle;
  std::string pictures;
  if (options.mode == DVK_COMPARE_PIXELS) {
    char name[1024];
    int fd = -1;
    if (platTempFileCreate(".pdf", name, sizeof name, &fd) != 0) {
      ShowLastError();
      return dvkErrorCodeOr(DVK_ERR_CREATE_FAILED);
    }
    // Only the name is needed: the comparison is given the output file by path, not by descriptor.
    close(fd);
    pictures = name;
    job.outputPath = pictures.c_str();
  }
  COrvaloUnekView* view = GetFrameView(this);
  job.progress = view ? view->GetProgress() : nullptr;
  int rc = 0;
  {
    // The inner block ends the busy cursor before any message box can appear.
    wxBusyCursor busy;
    rc = dvkCompareRun(&job);
  }
  const auto dropPictures = [&] {
    if (!pictures.empty()) unlink(pictures.c_str());
  };
  if (rc) {
    dropPictures();
    ShowLastError();
    return rc;
  }
  // The two kinds of run report equality differently: a text run by an empty list of differences,
  // the others by having written no output.
  const bool same = options.mode == DVK_COMPARE_TEXT ? job.differences.empty() : !job.written;
  if (same) {
    dropPictures();
    if (options.mode == DVK_COMPARE_PIXELS) CloseActiveComparison();
    AfxMessageBox(text(906, "The files are the same."), MB_OK);
    return 0;
  }
  // The result goes beside the first file: the active document when it is that file, else the
  // file opened as a document of its own.
  COrvaloUnekDoc* doc = view ? view->GetDocument() : nullptr;
  // The paths are compared as plain strings, so the active document is used only when its path is
  // spelled exactly like path1.
  if (!doc || doc->GetLoadedPath() != path1) {
    doc = GetApp() ? GetApp()->OpenDocumentFile(wxString::FromUTF8(path1)) : nullptr;
    view = doc ? GetDocView(doc) : nullptr;
  }
  if (!view) {
    dropPictures();
    ShowLastError();
    return dvkErrorCodeOr(DVK_ERR_OPEN_FAILED);
  }
  // The list moves out of the job, so the result passed along still has its percentages but no
  // difference records. OpenAndCompare takes over the new vector.
  auto* differences = new std::vector<ZPDifference>(std::move(job.differences));
  return OpenAndCompare(view, path2, pictures, options.mode, differences, &job, COMPARE_LAYOUT_SIDE_BY_SIDE);
}

int CMainFrame::CompareWithFile(COrvaloUnekView* view, const std::string& path) {
  if (!view || !view->GetPdfDoc()) return dvkErrorNotInVersion("CMainFrame::CompareWithFile (no document)");
  // Side by side without a result: Show differences runs the comparison when asked.
  return OpenAndCompare(view, path, std::string(), DVK_COMPARE_TEXT, nullptr, nullptr, COMPARE_LAYOUT_SIDE_BY_SIDE);
}

// Picks the document as ComparePDFs does but runs no comparison: the two files are only placed
// next to each other.
int CMainFrame::CompareSideBySide(const std::string& path1, const std::string& path2) {
  COrvaloUnekView* view = GetFrameView(this);
  COrvaloUnekDoc* doc = view ? view->GetDocument() : nullptr;
  if (!doc || doc->GetLoadedPath() != path1) {
    doc = GetApp() ? GetApp()->OpenDocumentFile(wxString::FromUTF8(path1)) : nullptr;
    view = doc ? GetDocView(doc) : nullptr;
  }
  if (!view) {
    ShowLastError();
    return dvkErrorCodeOr(DVK_ERR_OPEN_FAILED);
  }
  return CompareWithFile(view, path2);
}

// Offers to save a modified document first. Declining, cancelling the file dialog or a failed save
// does not stop the caller: a document is still returned, and null means only that the frame has
// none.
COrvaloUnekDoc* CMainFrame::GetDocForCompare() {
  COrvaloUnekDoc* doc = GetFrameDoc(this);
  if (!doc || !doc->IsModified()) return doc;
  if (ShowSaveBeforeCompareTaskDialog(this, wxString::FromUTF8(doc->GetPathName())) != IDYES) return doc;
  // Saved under a name the user chooses: what is compared is the file on disk.
  wxString name = wxFileNameFromPath(wxString::FromUTF8(doc->GetPathName()));
  // Without a dot BeforeLast would return an empty string, hence the test. "report.v2.pdf" becomes
  // "report.v2" and is offered as "report.v2.pdf"; "report" is offered as "report.pdf".
  if (name.Contains(".")) name = name.BeforeLast('.');
  CMvFileDialog chooser(false, "pdf", name + ".pdf", wxFD_OVERWRITE_PROMPT, text(306, "All Files (*.*)|*.*|PDF (*.PDF)|*.pdf"),
                        this, text(912, "Save document"));
  if (chooser.DoModal() != IDOK) return doc;
  wxString path = chooser.GetPathName();
  if (!path.EndsWith(".pdf") && !path.EndsWith(".PDF")) path += ".pdf";
  if (!doc->OnSaveDocument(path)) ShowLastError();
  // Asked for again, since the save has run in between.
  return GetFrameDoc(this);
}

// ---- Commands

void CMainFrame::OnComparePDFs() {
  COrvaloUnekDoc* doc = GetDocForCompare();
  std::string file1, file2;
  // Fills in the dialog from the active document and its current comparison file. Without a
  // document both names start empty, and without a comparison path only the second does.
  if (ZPDoc* pdf = doc ? doc->GetPdfDoc() : nullptr) {
    file1 = doc->GetLoadedPath();
    if (const char* other = zpDocGetComparisonPath(pdf)) file2 = other;
  }
  CCompareDialog dialog(this, file1, file2);
  SkipActiveViewPaints(1);
  if (dialog.DoModal() != IDOK) {
    SkipActiveViewPaints(1);
    return;
  }
  ComparePDFs(dialog.GetFile1(), dialog.GetFile2(), dialog.GetOptions());
}

void CMainFrame::OnRefreshComparison() {
  COrvaloUnekDoc* doc = GetDocForCompare();
  ZPDoc* pdf = doc ? doc->GetPdfDoc() : nullptr;
  if (!pdf || !zpDocHasComparisonDoc(pdf)) return;
  // Copied into a string because the comparison document it describes is replaced during the run
  // below.
  const std::string other = zpDocGetComparisonPath(pdf);
  // The pane shows copies; the records themselves go now.
  if (CDifferenceView* pane = differencesPane(*this)) pane->Reset();
  zpDocFreeDifferences(zpDocGetComparisonDoc(pdf));
  ComparePDFs(doc->GetLoadedPath(), other, LoadCompareOptions());
}

void CMainFrame::OnToggleDifferences() {
  COrvaloUnekView* view = GetFrameView(this);
  CComparisonView* comparison = view ? view->GetComparisonView() : nullptr;
  ZPDoc* pdf = view ? view->GetPdfDoc() : nullptr;
  if (!comparison || !pdf || !zpDocHasComparisonDoc(pdf)) return;
  ZPDoc* other = zpDocGetComparisonDoc(pdf);
  int32_t count = 0;
  // With neither a base nor any differences, the files were opened side by side without a run. The
  // first toggle therefore starts the comparison, which turns the display on itself if it finds
  // something; later toggles just flip it.
  if (!zpDocGetComparisonBase(other) && !zpDocGetDifferences(other, &count)) {
    OnRefreshComparison();
    return;
  }
  comparison->SetShowDifferences(!comparison->GetShowDifferences());
}

// Does not check for a comparison itself; that condition lives in the command's enabling rule.
void CMainFrame::OnToggleComparisonPane() { ShowBarOrPane("Differences", !paneShown(*this, "Differences")); }

namespace {

// Compare horizontally or vertically: the split of that kind opens, or closes when it is open.
void toggleSplit(CMainFrame& frame, int kind) {
  COrvaloUnekView* view = GetFrameView(&frame);
  ZPDoc* pdf = view ? view->GetPdfDoc() : nullptr;
  if (!pdf) return;
  // The two files are compared as they print: without the form fields' shading.
  if (AppPrefs* prefs = GetAppPrefs(); prefs && prefs->showFields) {
    // The saved preference and the renderer's setting are changed together, then the page is
    // redrawn, so that all three agree.
    prefs->showFields = 0;
    zpSetShowFields(0);
    view->RedrawAll();
  }
  if (!zpDocHasComparisonDoc(pdf)) return;
  const int open = frame.GetComparisonSplit(view);
  // Choosing the open layout again closes it and keeps the comparison document, so a third choice
  // brings the split back.
  if (open == kind) {
    frame.CloseComparison(view);
    return;
  }
  // 3396 is the fit-width preset: stacked panes keep the full width of the window and give up
  // height.
  if (kind == COMPARE_LAYOUT_ABOVE_BELOW) ApplyZoomPreset(3396, view->GetDocument());
  if (CComparisonView* shown = frame.OpenComparisonSplit(view, kind)) {
    const DVKCompareJob* result = zpDocGetComparisonResult(zpDocGetComparisonDoc(pdf));
    // Differences start visible only if a run has stored its result; files opened by
    // CompareWithFile have none and start plain.
    shown->SetShowDifferences(result != nullptr);
  }
}

}  // namespace

// Horizontal names the direction in which the panes are lined up, so it means side by side, and
// vertical means one above the other.
void CMainFrame::OnCompareHorizontal() { toggleSplit(*this, COMPARE_LAYOUT_SIDE_BY_SIDE); }
void CMainFrame::OnCompareVertical() { toggleSplit(*this, COMPARE_LAYOUT_ABOVE_BELOW); }
// The translation flow's variants: a translated document is compared with its original, fetched
// from the translation account; any other document splits the window as the plain commands do.
void CMainFrame::OnCompareHorizontalAlt() {
  COrvaloUnekView* view = GetFrameView(this);
  if (view && DocHasTranslationUid(view->GetPdfDoc())) CompareWithOriginal(COMPARE_LAYOUT_SIDE_BY_SIDE);
  else OnCompareHorizontal();
}
void CMainFrame::OnCompareVerticalAlt() {
  COrvaloUnekView* view = GetFrameView(this);
  if (view && DocHasTranslationUid(view->GetPdfDoc())) CompareWithOriginal(COMPARE_LAYOUT_ABOVE_BELOW);
  else OnCompareVertical();
}

// The four update handlers share one path, and applyRule tells the commands apart by the id in
// pCmdUI.
void CMainFrame::OnUpdateComparePDFs(CCmdUI* pCmdUI) { applyRule(*this, pCmdUI); }
void CMainFrame::OnUpdateToggleDifferences(CCmdUI* pCmdUI) { applyRule(*this, pCmdUI); }
void CMainFrame::OnUpdateRefreshComparison(CCmdUI* pCmdUI) { applyRule(*this, pCmdUI); }
void CMainFrame::OnUpdateToggleComparisonPane(CCmdUI* pCmdUI) { applyRule(*this, pCmdUI); }

// ---- File > Compare > Simple (the application's command)

void COrvaloUnekApp::OnFileOpenCompare() {
  wxString path;
  if (AskPdfFileName(path, 1) != IDOK) return;
  COrvaloUnekView* view = GetFrameView(GetMainFrame());
  ZPDoc* shown = view ? view->GetPdfDoc() : nullptr;
  // Opened only to count its pages and closed again straight away; the comparison opens the file
  // anew by its path.
  ZPDoc* other = zpDocOpen(path.utf8_string().c_str());
  // A file that cannot be opened, or the lack of an active document, also gives false and leads to
  // the same message as differing page counts.
  const bool samePages = other && shown && zpDocGetPageCount(other) == zpDocGetPageCount(shown);
  if (other) zpDocClose(other);
  // A failed open has been dealt with by the message below, so its error must not linger and turn
  // up in a later report.
  dvkErrorClear();
  if (!samePages) {
    AfxMessageBox(text(756, "Unable to compare documents because the number of pages in them are different."),
                  MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  // The view cannot be null here, because samePages requires a document that came from it.
  view->CompareWithFile(path.utf8_string());
}
