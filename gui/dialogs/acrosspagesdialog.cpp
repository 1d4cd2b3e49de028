/*
 * Clones objects, or deletes at their places, over a range of pages from a dialog that stays
 * responsive while it works. OnRunClicked has the fields transferred and calls Run, which needs
 * the page list that ReadFields leaves in m_targets. Run asks its questions, locks the controls
 * and hands the pages to zpSelectAcrossPages. The engine reports back through acrossMessage and
 * acrossCancelled, which let input events through, so the dialog's own handlers can fire in the
 * middle of Run. They therefore test m_bRunning first and, during a run, only raise m_bCancelled,
 * which the engine and the batch loop both look at.
 */
#include "gui/dialogs/acrosspagesdialog.h"

#include <algorithm>
#include <initializer_list>

#include <wx/checkbox.h>
#include <wx/time.h>
#include <wx/evtloop.h>
#include <wx/gauge.h>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include "document/zpdocapi.h"
#include "document/zppage.h"
#include "edit/zpselect.h"
#include "edit/zpselect_acrosspages.h"
#include "edit/zpselect_clipboard.h"
#include "gui/controls/appprefs.h"
#include "gui/controls/messagebox.h"
#include "gui/view/helptopic.h"
#include "gui/view/docprogress.h"
#include "gui/view/orvalounekdoc.h"
#include "gui/view/orvalounekview_public.h"
#include "gui/view/unekselectobj.h"
#include "gui/view/viewhost.h"
#include "platform/gui/msgbox.h"
#include "analysis/runway.h"
#include "runtime/diag.h"
#include "runtime/file.h"
#include "runtime/dvkprogress.h"

namespace {

// Exact equality without a tolerance, so the smallest difference in one edge makes a page count as
// differing.
bool sameBox(const ZPRect& a, const ZPRect& b) {
  return a.left == b.left && a.bottom == b.bottom && a.right == b.right && a.top == b.top;
}

}  // namespace

// Page numbers are 0-based in the list and 1-based in the text: {2, 5} gives "Pages 3 and 6 have
// different sizes...". An empty list gives empty text, which Run takes as nothing to ask.
wxString AcrossPagesSizeQuestion(const std::vector<int32_t>& pages, bool deleteMode) {
  if (pages.empty()) return wxString();
  const wxString one = deleteMode ? "Objects may be deleted from the wrong position on this page."
                                  : "Your cloned objects may appear in the wrong position on this page.";
  const wxString many = deleteMode ? "Objects may be deleted from the wrong position on these pages."
                                   : "Your cloned objects may appear in the wrong position on these pages.";
  if (pages.size() == 1)
    return wxString::Format("Page %d has a different size or rotation to the source page.\n\n", pages[0] + 1) + one +
           "\n\nDo you wish to continue?";
  if (pages.size() == 2)
    return wxString::Format("Pages %d and %d have different sizes (or rotations) to the source page.\n\n", pages[0] + 1,
                            pages[1] + 1) +
           many + "\n\nDo you wish to continue?";
  // Reached with three or more entries; the first three are named and the rest are covered by
  // "possibly others".
  return wxString::Format(
             "Pages %d, %d, %d, and possibly others have different sizes (or rotations) to the source page.\n\n",
             pages[0] + 1, pages[1] + 1, pages[2] + 1) +
         many + "\n\nDo you wish to continue?";
}

// A null document or a source page that does not load gives an empty list, so no question is
// asked. The source page may itself be among the pages; it equals itself and is not listed.
std::vector<int32_t> AcrossPagesDiffering(ZPDoc* pdf, int32_t source, const std::vector<int32_t>& pages) {
  std::vector<int32_t> differing;
  ZPPage* sourcePage = pdf ? zpDocGetPage(pdf, source) : nullptr;
  if (!sourcePage) return differing;
  // The box and rotation are copied out first, so the source page can be released before the other
  // pages are loaded.
  const ZPRect crop = sourcePage->cropBox;
  const int32_t turn = zpPageGetRotate(sourcePage);
  zpPageRelease(sourcePage);
  for (int32_t page : pages) {
    // The question names three pages at most, so loading further pages would be wasted work on a
    // long range.
    if (differing.size() == 3) break;
    ZPPage* record = zpDocGetPage(pdf, page);
    if (!record) continue;
    if (!sameBox(record->cropBox, crop) || zpPageGetRotate(record) != turn) differing.push_back(page);
    zpPageRelease(record);
  }
  return differing;
}

CDuplicateAcrossPagesDialog::CDuplicateAcrossPagesDialog(wxWindow* parent, COrvaloUnekView* view, bool deleteMode)
    : PageRangeDialog(parent, view, deleteMode ? "Delete Across Pages" : "Clone Across Pages", RANGE_ALL | RANGE_RESTRICT),
      m_bDeleteMode(deleteMode) {
  wxSizer* sizer = GetSizer();
  // Every page to start with: the run usually covers the document.
  if (m_nPageCount > 0) SetRange(1, m_nPageCount);
  if (!deleteMode) {
    // Made in clone mode only. In delete mode the pointer stays null, which EnableControls and Run
    // both test for.
    m_pDeleteFirst = new wxCheckBox(Body(), wxID_ANY, "&Delete existing objects before cloning");
    m_pDeleteFirst->SetValue(false);
    sizer->Add(m_pDeleteFirst, 0, wxALL, 6);
  }
  m_pProgressLine = new wxStaticText(Body(), wxID_ANY, wxString(), wxDefaultPosition, wxSize(FromDIP(280), -1),
                                     wxST_NO_AUTORESIZE);
  sizer->Add(m_pProgressLine, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 6);
  m_pBar = new wxGauge(Body(), wxID_ANY, 1);
  sizer->Add(m_pBar, 0, wxEXPAND | wxALL, 6);
  auto* help = new wxButton(Body(), wxID_HELP, "&Help");
  help->Bind(wxEVT_BUTTON, [deleteMode](wxCommandEvent&) {
    ShowHelpTopic(deleteMode ? "Deleteobjectsacrosspages" : "Copyobjectsacrosspages");
  });
  sizer->Add(help, 0, wxALL, 4);
  Finish();
  SetAffirmativeId(wxID_OK);
  SetEscapeId(wxID_NONE);  // Escape stops a run rather than closing the dialog under it
  auto* ok = FindWindow(wxID_OK);
  auto* close = FindWindow(wxID_CANCEL);
  if (ok) ok->SetLabel(deleteMode ? "&Delete" : "&Clone");
  if (close) close->SetLabel("&Close");
  // "&Stop" takes the default button's place while the run goes on.
  m_pStop = new wxButton(Body(), wxID_ANY, "&Stop");
  // Stop goes at the front of the sizer that holds OK. EnableControls shows one and hides the
  // other, so the two are not seen together.
  if (ok && ok->GetContainingSizer()) ok->GetContainingSizer()->Insert(0, m_pStop, 0, wxALL, 4);
  m_pStop->Hide();
  m_pStop->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { RequestStop(); });
  // This handler does not skip the event, so the stock OK handling, which would close the dialog
  // before the run, does not follow.
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnRunClicked(); }, wxID_OK);
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnClose(); }, wxID_CANCEL);
  // While a run is on, closing is turned into a stop request and vetoed, because Run is still on
  // the stack and uses this dialog's controls.
  Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent& event) {
    if (m_bRunning && event.CanVeto()) {
      RequestStop();
      event.Veto();
      return;
    }
    OnClose();
  });
  // With no escape id set, Escape has to be caught here. Other keys are skipped on so that the
  // controls still receive them.
  Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& event) {
    if (event.GetKeyCode() != WXK_ESCAPE) return event.Skip();
    if (m_bRunning) RequestStop();
    else OnClose();
  });
  GetSizer()->SetSizeHints(this);
}

void CDuplicateAcrossPagesDialog::OnClose() {
  if (m_bRunning) {
    RequestStop();
    return;
  }
  if (ViewHost* host = ViewHost::Get()) host->SaveWindowPlace("CDuplicateAcrossPagesDialog", this);
  if (IsModal()) EndModal(wxID_CANCEL);
}

void CDuplicateAcrossPagesDialog::OnRunClicked() {
  // Events are let through during a run, so a second click could arrive here; the flag keeps a run
  // from starting inside another.
  if (m_bRunning || !TransferDataFromWindow()) return;
  if (!Run()) return;
  // Set before the dialog ends, so that Apply does not do the whole run a second time.
  m_bRan = true;
  if (IsModal()) EndModal(wxID_OK);
}

// Switches between the idle and the running state, m_bRunning included. Each call with false needs
// a later call with true, or the dialog keeps refusing to run or close.
void CDuplicateAcrossPagesDialog::EnableControls(bool enable) {
  // The list may hold nulls, such as the delete-first box in delete mode, hence the test on each
  // entry.
  for (wxWindow* w : std::initializer_list<wxWindow*>{GetAllRadio(), GetRangeRadio(), GetFirstEdit(), GetLastEdit(),
                                                      GetRestrictChoice(), m_pDeleteFirst, FindWindow(wxID_HELP),
                                                      FindWindow(wxID_CANCEL)})
    if (w) w->Enable(enable);
  if (wxWindow* ok = FindWindow(wxID_OK)) ok->Show(enable);
  m_pStop->Show(!enable);
  m_pStop->Enable(!enable);
  m_bRunning = !enable;
  Layout();
}

bool CDuplicateAcrossPagesDialog::SetProgressText(const wxString& text) {
  m_pProgressLine->SetLabel(text);
  // The bar moves one step per report and is held at its range, so more reports than pages cannot
  // push it past the end.
  m_pBar->SetValue(std::min(m_pBar->GetRange(), m_pBar->GetValue() + 1));
  return PollStop();
}

bool CDuplicateAcrossPagesDialog::PollStop() {
  const int64_t now = wxGetLocalTimeMillis().GetValue();
  // With the last pump at 1000 ms, a call at 1100 does nothing and one at 1300 pumps again. A
  // dialog that is not shown pumps no events.
  if (IsShown() && now - m_lastPump >= 250) {
    m_lastPump = now;
    // Only window and user input events are handled here; other categories, such as timers, stay
    // queued until the run is over.
    if (wxEventLoopBase* loop = wxEventLoopBase::GetActive()) loop->YieldFor(wxEVT_CATEGORY_UI | wxEVT_CATEGORY_USER_INPUT);
  }
  return m_bCancelled;
}

bool CDuplicateAcrossPagesDialog::ReadFields() {
  m_targets = GetPages();
  if (m_targets.empty()) {
    Complain("There are no pages of that kind in the range");
    return false;
  }
  return true;
}

void CDuplicateAcrossPagesDialog::Apply() {
  // On screen the run went while the dialog was open; a test's answer runs it here.
  if (!m_bRan) Run();
}

namespace {

// The engine's progress reports drive the dialog's progress line, and its Stop their cancel test.
void acrossMessage(void* user, int, const char* text) {
  static_cast<CDuplicateAcrossPagesDialog*>(user)->SetProgressText(wxString::FromUTF8(text));
}
// Asked by the engine as it works, so a Stop is noticed even between two progress messages.
int acrossCancelled(void* user) { return static_cast<CDuplicateAcrossPagesDialog*>(user)->PollStop() ? 1 : 0; }

}  // namespace

// Everything up to EnableControls(false) can still back out with the document unchanged. After
// that point the code runs straight through to the clean-up at the end, with no early return, so
// the controls come back and the temporary file goes.
bool CDuplicateAcrossPagesDialog::Run() {
  if (m_bRunning || !m_pView) return false;
  m_nDone = 0;
  COrvaloUnekDoc* doc = m_pView->GetDocument();
  ZPDoc* pdf = doc ? doc->GetPdfDoc() : nullptr;
  const int32_t source = m_pView->GetCurPageNum();
  if (!pdf || source < 0) return false;
  const bool deleteFirst = m_pDeleteFirst && m_pDeleteFirst->GetValue();
  if (!deleteFirst && AfxMessageBox("Are you sure you want to proceed?", MB_OKCANCEL | MB_ICONQUESTION) != IDOK)
    return false;
  // The differing pages are looked up before anything is changed; an empty question means that all
  // compared pages match the source.
  const wxString question = AcrossPagesSizeQuestion(AcrossPagesDiffering(pdf, source, m_targets), m_bDeleteMode);
  if (!question.empty() && AfxMessageBox(question, MB_YESNO | MB_ICONQUESTION) != IDYES) return false;

  // A clone over more pages than undo keeps goes in batches, each saved to one new numbered file
  // beside the document, which the run then goes on in: asked first, and the name found before
  // anything changes.
  AppPrefs* prefs = GetAppPrefs();
  const int32_t limit = BatchPagesOrDefault(prefs ? prefs->batchPages : 0);
  // The test is strict: with a limit of 100, a clone over 100 pages is one run and one over 101
  // goes in batches. Deleting is not batched, whatever the count.
  const bool batched = !m_bDeleteMode && int32_t(m_targets.size()) > limit;
  std::string partName;
  if (batched) {
    // The part file's name is derived from the document's path, so a document without one cannot
    // be batched.
    if (doc->GetPathName().empty()) {
      AfxMessageBox("Please save this new document before attempting \nthe clone operation", MB_OK | MB_ICONSTOP);
      return true;
    }
    char part[4096] = {};
    if (dvkNextPartFileName(part, sizeof part, doc->GetPathName().c_str()) <= 0) {
      ShowLastError();
      return false;
    }
    partName = part;
    if (AfxMessageBox("Please ensure you have a backup of this document \nsince you will not be able to Undo these "
                      "changes.\n\nAre you sure you want to continue?",
                      MB_OKCANCEL | MB_ICONQUESTION) != IDOK)
      return false;
  }

  UnekSelectObj* tool = m_pView->FindSelectObj();
  // The selection tool's own selection comes first; the document's selection serves when the view
  // has no such tool.
  ZPSelect* select = tool ? tool->GetSelection() : zpDocGetSelect(pdf);
  // A batched run outlives the document it starts in: the selection goes to a clipboard file and
  // its places are kept, and every batch takes them from there.
  char clipboard[512] = {};
  ZPRect* places = nullptr;
  int32_t placeCount = 0;
  int rc = 0;
  // Only a selection on the source page is copied. Otherwise the clipboard name stays empty and
  // the batch loop is skipped.
  if (batched && zpSelectCount(select) > 0 && zpSelectGetPageNum(select) == source) {
    places = zpSelectAcrossPlaces(select, source, &placeCount);
    rc = zpSelectCopy(select, source, clipboard, 0);
  }
  const bool nothing = batched && !clipboard[0];  // nothing selected: nothing to clone
  m_bCancelled = false;
  // A gauge needs a range of at least 1, even for an empty page list.
  m_pBar->SetRange(std::max<int>(1, int(m_targets.size())));
  m_pBar->SetValue(0);
  EnableControls(false);
  bool saveFailed = false;
  // Without batches the step is the whole list, so the loop body runs once. With 250 pages and a
  // limit of 100 it runs at 0, 100 and 200, for 100, 100 and 50 pages, and saves before the second
  // and third.
  const size_t step = batched ? size_t(limit) : m_targets.size();
  for (size_t at = 0; !rc && !nothing && !m_bCancelled && at < m_targets.size(); at += std::max<size_t>(1, step)) {
    if (at > 0) {
      // What the batches did so far is kept before the next one.
      const wxString saving = wxString::FromUTF8("Saving results so far...");
      m_pProgressLine->SetLabel(saving);
      if (ViewHost* host = ViewHost::Get()) host->ShowStatusText(saving);
      const int overset = prefs ? prefs->checkOverset : 0;
      // The preference is off for this save alone and is put back straight after it, whether or
      // not the save worked.
      if (prefs) prefs->checkOverset = 0;
      const bool saved = doc->DoSave(partName, true);
      if (prefs) prefs->checkOverset = overset;
      // The save can replace the open document, so the document, tool and selection are all
      // fetched again; the earlier pointers must not be used past this point.
      pdf = doc->GetPdfDoc();
      if (!saved || !pdf) {
        saveFailed = true;
        break;
      }
      tool = m_pView->FindSelectObj();
      select = tool ? tool->GetSelection() : zpDocGetSelect(pdf);
    }
    const int32_t count = int32_t(std::min(m_targets.size() - at, std::max<size_t>(1, step)));
    const ZPAcrossBatch batch{clipboard, places, placeCount};
    int32_t done = 0;
    wxBusyCursor wait;
    // The run holds the documents; its progress reports go to this dialog.
    DocWorkScope work(GetDocRunway());
    DVKProgress* progress = work.Progress();
    dvkProgressSetCallbacks(progress, acrossMessage, nullptr, acrossCancelled, nullptr, this);
    rc = progress ? zpSelectAcrossPages(pdf, select, source, m_targets.data() + at, count,
                                        m_bDeleteMode ? ZPACROSS_DELETE : ZPACROSS_CLONE, deleteFirst ? 1 : 0,
                                        m_bDeleteMode ? u"Delete across Pages" : u"Clone across Pages", progress,
                                        &done, batched ? &batch : nullptr)
                  : dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
    // The callbacks carry a pointer to this dialog, so they are taken off before the progress
    // object can be used for anything else.
    dvkProgressSetCallbacks(progress, nullptr, nullptr, nullptr, nullptr, nullptr);
    // Added up over the batches, so GetPagesDone covers the whole run.
    m_nDone += done;
    // Pages done before a failure or a Stop keep their changes (under the run's undo step when
    // it has one).
    if (done > 0) doc->SetModifiedFlag(true);
  }
  // Run owns both the temporary file and the array of places, and a failure or a Stop passes
  // through here too. Freeing null places is harmless.
  if (clipboard[0]) dvkUnlink(clipboard);
  free(places);
  EnableControls(true);
  m_pProgressLine->SetLabel(wxString());
  // A Stop comes back as DVK_ERR_CANCEL and is no failure, so it gets no message; the clear after
  // this drops whatever error is still recorded.
  if ((rc != 0 && rc != DVK_ERR_CANCEL) || saveFailed) ShowMessageUtf8("Unable to copy selection, ", false, true);
  dvkErrorClear();
  if (ViewHost* host = ViewHost::Get()) host->SaveWindowPlace("CDuplicateAcrossPagesDialog", this);
  // Looked up afresh, since a batched run may have changed the document behind the view.
  if ((tool = m_pView->FindSelectObj())) tool->ResetSelection();
  m_pView->RedrawEditedPages();
  return true;
}
