/*
 * Turns the fields of a modeless find and replace bar into an engine search, shows the matches in
 * the page view and replaces them singly or in one run. The base class holds what a long run needs
 * (status line, Stop button, event pumping, the Replace All loop), and the bar supplies the
 * search, the replacement and the next document. Find Next, Find Previous and Replace build a new
 * engine search per press, so between presses the position lives in m_current as a page and an
 * ordinal on it. A running search reports progress, which lets events through; these may set
 * m_bStop, which the loops read. Whatever changes what counts as a match has to go through
 * DropFind, or the stored ordinal counts matches of the old settings.
 */
#include "gui/text/findrepdialog.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/evtloop.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/tokenzr.h>
#include <wx/utils.h>

#include "document/zpdocapi.h"
#include "document/zpdoccollection.h"
#include "edit/dvkfind.h"
#include "edit/dvkreplace.h"
#include "edit/zpreplace.h"
#include "edit/zpselect.h"
#include "gui/controls/appprefs.h"
#include "gui/controls/combohistory.h"
#include "gui/controls/messagebox.h"
#include "gui/controls/xhyperlink.h"
#include "gui/text/searchrange.h"
#include "gui/text/findresults.h"
#include "gui/text/repformatdlg.h"
#include "gui/view/helptopic.h"
#include "gui/view/testructure.h"
#include "gui/view/docprogress.h"
#include "gui/view/orvalounekdoc.h"
#include "gui/view/orvalounekview_public.h"
#include "gui/view/texteditor.h"
#include "gui/view/viewhost.h"
#include "pdf/zpsettings.h"
#include "platform/gui/msgbox.h"
#include "platform/gui/profile.h"
#include "runtime/diag.h"
#include "runtime/file.h"
#include "runtime/ichar.h"
#include "text/zptline.h"
#include "text/zptlselect.h"

namespace {

constexpr int kFindReplaceDialogId = 4034;  // its histories are the profile's "Find Replace"
// ShowProgress lets events through when more than 500 ms have passed since it last did.
// PumpMessages then repeats while events are pending and less than 250 ms have gone by. The limit
// is tested between yields, so one slow handler can exceed it.
constexpr int64_t kPumpEveryMs = 500;
constexpr int64_t kPumpForMs = 250;
const char* const kReplaceAllLabel = "Re&place All";
const char* const kStopLabel = "&Stop";

// The state the window tests read is written again after what the bar changed.
void writeTestState() {
  if (ViewAppState* app = GetViewAppState()) app->WriteTestState();
}

// The steady clock does not follow changes of the system time, so such a change can neither hold
// up the event pumping nor set it off early.
int64_t nowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Where the match starts and what it covers on that page.
FindMatchPlace placeOf(ZPTLSelect* match) {
  // Returned as it stands when there is no match or the match has no start. The ordinal is not
  // known here; FindNext and FindPrevious count it themselves.
  FindMatchPlace place;
  ZPTLine* line = nullptr;
  int32_t index = 0;
  if (!match || !zpTLSelectGetStart(match, &line, &index) || !line) return place;
  place.page = zpTLGetPageNum(line);
  // A failed box becomes an empty one, which ShowMatch takes as nothing to scroll to. The error is
  // cleared below because the searches read the shared error code after their loops and would take
  // a leftover for a failed search.
  if (zpTLSelectionGetBBox(match, place.page, &place.box) != 0) place.box = ZPRect{0, 0, 0, 0};
  dvkErrorClear();
  return place;
}

}  // namespace

// ---- The base ------------------------------------------------------------------------------------

FindRepBaseDlg::FindRepBaseDlg(const wxString& section) : m_section(section) {
  m_frameStatusTimer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { ShowFrameStatus(m_pendingFrameStatus); });
}

// Offers the text to the frame and reads back what it shows. If that is something else, the timer
// offers the text again after 300 ms. The counter allows seven such retries, a little over two
// seconds, and then gives up; it starts again from zero only when a different text comes.
void FindRepBaseDlg::ShowFrameStatus(const wxString& text) {
  if (!m_pFrame) return;
  if (text != m_pendingFrameStatus) m_nFrameStatusTries = 0;
  m_pendingFrameStatus = text;
  m_pFrame->ShowStatusText(text);
  const wxString* shown = m_pFrame->LastStatusText();
  if (shown && *shown != text && ++m_nFrameStatusTries < 8) m_frameStatusTimer.StartOnce(300);
  else writeTestState();
}

// The texts are unhooked before the replace info is freed, because its text and font name point
// into strings that the dialog owns.
FindRepBaseDlg::~FindRepBaseDlg() {
  FreeFind();
  ReleaseReplaceTexts();
  zpReplaceInfoFree(m_pReplace);
}

// The pointer is cleared with the search, so this can be called at any point, also twice in a row,
// and a null m_pFind reliably means that no search exists.
void FindRepBaseDlg::FreeFind() {
  dvkFindFree(m_pFind);
  m_pFind = nullptr;
}

void FindRepBaseDlg::AddStatusControls(wxWindow* parent, wxSizer* sizer) {
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  m_pStatus = new wxStaticText(parent, wxID_ANY, "", wxDefaultPosition, wxDefaultSize, wxST_NO_AUTORESIZE);
  m_pChanges = new wxStaticText(parent, wxID_ANY, "", wxDefaultPosition, wxSize(FromDIP(110), -1), wxST_NO_AUTORESIZE);
  m_pStop = new wxButton(parent, wxID_ANY, kStopLabel);
  m_pStop->Disable();
  // The button only raises the flag. The run ends when its next progress call sees it, so nothing
  // is torn down from inside this handler.
  m_pStop->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { m_bStop = 1; });
  row->Add(m_pStatus, 1, wxALIGN_CENTRE_VERTICAL | wxALL, FromDIP(3));
  row->Add(m_pChanges, 0, wxALIGN_CENTRE_VERTICAL | wxALL, FromDIP(3));
  row->Add(m_pStop, 0, wxALL, FromDIP(2));
  sizer->Add(row, 0, wxEXPAND);
}

void FindRepBaseDlg::SetChangeCounter(const wxString& text) {
  if (m_pChanges) m_pChanges->SetLabel(text);
}

// The label of Replace All serves as the state of its run. ReplaceAll therefore writes "Stop"
// before it calls this with true, which keeps the button pressable, and puts the old label back
// before it calls this with false, so that the button is enabled again here. Whether there is
// anything to search for is not considered; UpdateButtons decides that.
void FindRepBaseDlg::SetBusy(bool busy) {
  m_bBusy = busy ? 1 : 0;
  if (!m_pStop) return;
  m_pStop->Enable(busy);
  for (wxButton* b : {m_pFindNext, m_pFindPrev, m_pReplaceBtn})
    if (b) b->Enable(!busy);
  // Replace All stays pressable while its run is under way: it reads "Stop" then.
  if (m_pReplaceAll && m_pReplaceAll->GetLabel() != kStopLabel) m_pReplaceAll->Enable(!busy);
  // The keyboard goes to Stop meanwhile: with every other control disabled, Escape would reach no one.
  if (busy && IsShown()) m_pStop->SetFocus();
}

// True means that the press was a request to stop a run under way, and the caller must not start
// another one.
bool FindRepBaseDlg::RequestStop() {
  if (!m_pReplaceAll || m_pReplaceAll->GetLabel() != kStopLabel) return false;
  m_bStop = 1;
  return true;
}

void FindRepBaseDlg::ClearStatus() {
  // Forgotten as well as wiped from the label: ShowProgress writes a text only when it differs
  // from this one, so an identical first message of the next search would otherwise stay
  // invisible.
  m_lastStatus.clear();
  if (m_pStatus) m_pStatus->SetLabel("");
  SetChangeCounter("");
  ShowFrameStatus("");
  Refresh();
}

// Returns true when the search is to end. Once the flag is up, nothing more is written and no more
// events are let through.
bool FindRepBaseDlg::ShowProgress(const wxString& text) {
  if (m_bStop) return true;
  if (text != m_lastStatus) {
    if (m_pStatus) {
      m_pStatus->SetLabel(text);
      m_pStatus->Show(!text.empty());
    }
    m_lastStatus = text;
  }
  const int64_t now = nowMs();
  // With the last pump at 1000 ms, a call at 1400 ms only updates the label, and one at 1501 ms
  // lets events through. The second test keeps pumping alive if the stored time is ever ahead of
  // the clock.
  if (now - m_lastPumpMs > kPumpEveryMs || now < m_lastPumpMs) {
    m_lastPumpMs = now;
    // A negative result means that the event loop is no longer running, so the search must not go
    // on either.
    if (PumpMessages() < 0) m_bStop = 1;
  }
  // Escape, the Stop button and closing the dialog arrive through the events just let through.
  return m_bStop != 0;
}

// Gives 0 when the search may go on and -1 when the event loop stopped running while events were
// handled. Without an active loop there is nothing to let through, which is no reason to stop.
int FindRepBaseDlg::PumpMessages() {
  wxEventLoopBase* loop = wxEventLoopBase::GetActive();
  if (!loop) return 0;
  const int64_t start = nowMs();
  do {
    // A yield inside a yield is avoided: if this is reached from an event that is itself being
    // handled in a yield, the outer one carries on with the queue.
    if (loop->IsYielding()) break;
    loop->Yield(true);
    if (!loop->IsRunning()) return -1;
  } while (loop->Pending() && nowMs() - start < kPumpForMs);
  return 0;
}

// The engine calls this through a plain pointer, with the dialog as its user data (set in
// CreateFind). It returns 0 to go on or DVK_ERR_CANCEL, which callers take for a stop and not for
// an error worth a message.
int FindRepBaseDlg::FindProgressCallback(const char* message, int32_t, void* dialog) {
  auto* self = static_cast<FindRepBaseDlg*>(dialog);
  if (!self) return 0;
  const wxString text = wxString::FromUTF8(message ? message : "");
  // Progress may be dropped by the bar; it is not offered again.
  self->m_frameStatusTimer.Stop();
  // Noted although no retry is planned, so that the next ShowFrameStatus with another text sees a
  // change and gets its full number of tries.
  self->m_pendingFrameStatus = text;
  if (self->m_pFrame) self->m_pFrame->ShowStatusText(text);
  writeTestState();
  if (self->ShowProgress(text)) {
    self->ShowFrameStatus("");
    return DVK_ERR_CANCEL;
  }
  return 0;
}

// Asked by the engine when a replacement runs into trouble. Only the single-line space problem is
// put to the user, and Yes returns 0 to carry on. Another kind of problem, or a missing dialog,
// cancels at once. ReplaceAll counts the cancel as a stop, and Replace returns on it without a
// message.
int FindRepBaseDlg::ConfirmReplaceProblem(int32_t kind, ZPTLSelect*, ZPFont*, void* dialog) {
  if (!dialog || kind != ZPREPLACE_PROBLEM_SINGLE_LINE) return DVK_ERR_CANCEL;
  const int answer = AfxMessageBox(
      "There was not enough space for your new text.\n\nTry changing the 'Reflow Mode' from \"Reflow line\" to "
      "'Reflow Para' and re-start the replacement. Alternatively, make the text box larger by dragging one of "
      "it's edges using the Text tool.\n\nContinue search & replace?",
      MB_YESNO | MB_ICONEXCLAMATION);
  if (answer == IDYES) return 0;
  DVKERR(DVK_ERR_CANCEL, "%s", "");
  return DVK_ERR_CANCEL;
}

// The info only borrows these pointers, so they are cleared before the string behind the text is
// emptied. To be called after each use of the info; the text then has to be set up again by
// populateReplaceInfo.
void FindRepBaseDlg::ReleaseReplaceTexts() {
  if (m_pReplace) {
    m_pReplace->text = nullptr;
    m_pReplace->fontName = nullptr;
    m_pReplace->font = nullptr;
  }
  m_replaceText.clear();
}

// Each turn of the loop is one pass with a fresh search and a fresh replace info. A pass covers
// the whole range, one batch of pages, or one member of a portfolio. m_nTotal adds up the changes
// of the passes for the closing report, which appears after a stop or an error too.
void FindRepBaseDlg::ReplaceAll() {
  COrvaloUnekView* view = ActivePageView();
  m_nTotal = 0;
  // While the button reads "Stop" a run is under way, and a second one must not begin inside it.
  if (m_pReplaceAll && m_pReplaceAll->GetLabel() == kStopLabel) return;
  if (!view) return;
  COrvaloUnekDoc* doc = view->GetDocument();
  if (!doc || !view->GetPdfDoc()) return;
  int32_t first = 0, last = 0;
  GetPageSpan(&first, &last);
  // A run over more pages than a batch holds saves each batch to the next numbered file, without
  // undo: asked first, and the name is found before anything changes.
  const bool batch = IsBatchRun();
  std::string partName;
  if (batch) {
    char name[4096];
    if (dvkNextPartFileName(name, sizeof name, doc->GetPathName().c_str()) <= 0) {
      ShowLastError();
      return;
    }
    partName = name;
    if (AfxMessageBox("Please ensure you have a backup of this document \nsince you will not be able to Undo these "
                      "changes.\n\nAre you sure you want to continue?",
                      MB_OKCANCEL | MB_ICONQUESTION) != IDOK)
      return;
  }
  AppPrefs* prefs = GetAppPrefs();
  // Set before each run, whether it redacts or not. Without preferences the first colour of the
  // list is used and no label.
  const RedactColour colour = RedactColourAt(prefs ? prefs->redactColour : 0);
  zpSetRedactCol(colour.red, colour.green, colour.blue);
  zpSetRedactLabel(prefs ? prefs->redactLabel : nullptr);
  // The button reads "Stop" during the run and its own label again afterwards.
  const wxString runLabel = m_pReplaceAll ? m_pReplaceAll->GetLabel() : wxString(kReplaceAllLabel);
  if (m_pReplaceAll) m_pReplaceAll->SetLabel(kStopLabel);
  SetBusy(true);
  // Takes the label by value, since the button already reads "Stop" when this runs. The exit
  // inside the loop needs it as much as the normal end does.
  auto restoreButton = [this, runLabel] {
    if (m_pReplaceAll) m_pReplaceAll->SetLabel(runLabel);
  };
  // Without batches there is a single entry whose numbers are never used as pages: the page range
  // below is set for batch runs only, and otherwise the scope comes from populateFindInfo.
  std::vector<std::pair<int32_t, int32_t>> chunks;
  if (batch) chunks = BatchChunks(first, last, BatchPagesOrDefault(prefs ? prefs->batchPages : 0));
  else chunks.emplace_back(-1, -1);
  int rc = 0;
  bool renamed = false;
  wxString unopened;
  for (size_t chunk = 0; chunk < chunks.size() && !rc && !m_bStop; chunk++) {
    // Fetched again in each pass, because moving to the next portfolio member changes the document
    // behind the view.
    view = ActivePageView();
    doc = view ? view->GetDocument() : nullptr;
    ZPDoc* pdf = view ? view->GetPdfDoc() : nullptr;
    if (!doc || !pdf) break;
    FreeFind();
    // Mode 0 is a search that continues from the last match. Mode 1 keeps ScopeFind from doing so:
    // with a page range it starts at the first page of the range and not at the page of m_current.
    m_nSearchMode = 1;
    m_pFind = populateFindInfo(false, batch);
    // Nothing to search for, or a scope that cannot be used. The button and the controls are put
    // back by hand, since the code after the loop is not reached.
    if (!m_pFind) {
      restoreButton();
      SetBusy(false);
      return;
    }
    // Narrows the search to this batch. In a batch run the search was made without a start
    // position, so these pages alone say where it begins and ends.
    if (batch) dvkFindSetPageRange(m_pFind, chunks[chunk].first, chunks[chunk].second);
    if (FindCombo()) AddToHistory(FindCombo(), FindCombo()->GetValue());
    int32_t changes = 0;
    {
      wxBusyCursor wait;
      // Nothing else may close the document or start another search while the run lets events through.
      wxWindowDisabler others(this);
      // The place on view is remembered so that a run without batches that changes nothing leaves
      // the reader where he was.
      const int32_t page = view->GetCurPageNum();
      const double zoom = view->GetZoomFactor();
      const int zoomMode = view->GetZoomMode();
      const ViewPoint scroll = view->GetLayout().GetDeviceScrollPosition();
      SetChangeCounter("");
      m_bReplaceRunning = 1;
      populateReplaceInfo(true, false);
      if (m_pReplace && m_pReplace->text && ReplaceCombo()) AddToHistory(ReplaceCombo(), ReplaceCombo()->GetValue());
      ZPSelect* select = zpDocGetSelect(pdf);
      bool grouped = false;
      // A batch run records no undo while it replaces, and the suspension is lifted again after
      // the replacing. Other runs put their changes under one mark. If the mark cannot be opened,
      // the run goes on without it, and "grouped" keeps the closing call from being made for a
      // mark that does not exist.
      if (batch && select) {
        zpSelectUndoSuspend(select, 1);
      } else {
        grouped = select && zpSelectUndoBeginMarkIChar(select, m_bRedact ? u"Redact All" : u"Replace All",
                                                       view->GetMouseMode()) == 0;
        if (!grouped) dvkErrorClear();
      }
      if (m_pReplace && m_bRedact) m_pReplace->redactMode = 1;
      {
        // The run lets events through itself (its progress callback pumps): the paints, timers and
        // idle work that come meanwhile must leave the document alone, as in a save.
        DocWorkScope holding(GetDocRunway());
        const ZPEditOptions options = TEViewOptions(view);
        ZPTypingScope typing(&options);
        // Without a replace info or without the hold on the document nothing is replaced; the
        // memory error stands in where no other code was recorded. Links are replaced by a call of
        // their own.
        if (!m_pReplace || !holding.Progress()) rc = dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
        else if (m_bHyperlinks) rc = dvkReplaceAllLinks(m_pFind, m_pReplace, nullptr, nullptr);
        else rc = dvkReplaceAll(m_pFind, m_pReplace);
      }
      // Link runs and text runs keep their counts in different places. The count has to be read
      // here, before the next pass frees the info.
      changes = !m_pReplace ? 0 : m_bHyperlinks ? m_pReplace->replaceCount : zpReplaceInfoChangeCount(m_pReplace);
      // Pages that would not open for editing were not searched: the user is told which.
      if (m_pFind->unopenedPages > 0 && unopened.empty())
        unopened = wxString::Format("\n%d page(s) could not be searched. Page %d could not be opened for editing: %s",
                                    m_pFind->unopenedPages, m_pFind->firstUnopenedPage + 1,
                                    wxString::FromUTF8(m_pFind->unopenedReason));
      // What was replaced before a stop or a failure stays, and undoes as one step.
      if (batch && select) zpSelectUndoSuspend(select, 0);
      // A group that cannot be closed is no error worth keeping when nothing was changed in it.
      // After real changes the error stays recorded.
      if (grouped && zpSelectUndoEndMark(select) != 0 && changes == 0) dvkErrorClear();
      ReleaseReplaceTexts();
      m_bReplaceRunning = 0;
      if (changes > 0) {
        doc->SetModifiedFlag(true);
        view->RedrawEditedPages();
        // The pages' content is as it was; the links' hit windows are not.
        if (m_bHyperlinks) view->RefreshLinks();
      } else if (!batch) {
        // The order counts: the scroll position was read under the old zoom, so the zoom comes
        // first, and going to a page moves the scroll, so the position comes last.
        view->SetZoom(zoom, zoomMode);
        if (page >= 0) view->GoToPage(page);
        view->ScrollToPosition(scroll);
      }
      m_nTotal += changes;
    }
    FreeFind();
    // The stored match is forgotten after each pass, because its page and ordinal were counted
    // before the replacements.
    DocumentChanged();
    if (rc) break;
    // A portfolio's run goes on in each following member, as one more pass.
    if (!batch && chunk + 1 == chunks.size() && !m_bStop && ShowNextSearchedDocument() == NextDocument::Moved) {
      // The loop's increment wraps this largest value round to 0, so the single entry of the list
      // is run again, now for the member just opened. With a plain continue the index would be 1
      // and the loop would end.
      chunk = size_t(-1);
      continue;
    }
    // What this batch changed is saved before the next one, under the one numbered name.
    if (batch && chunk + 1 < chunks.size() && changes > 0) {
      SetChangeCounter("Saving results so far...");
      ShowFrameStatus("Saving results so far...");
      // Happens between batches only: with three batches there are at most two saves, after the
      // first and the second, and a batch without changes is not saved. What the last batch
      // changed stays in the open document as a modification. A failed save ends the run before
      // the next batch starts.
      if (!doc->DoSave(partName, true)) {
        rc = dvkErrorCodeOr(DVK_ERR_CANCEL);
        break;
      }
      renamed = true;
    }
  }
  restoreButton();
  ClearStatus();
  SetBusy(false);
  // A stop can show in either form: the flag from the button, the keyboard or closing, or the
  // cancel code from the engine or the space question. Neither gets an error message. The flag is
  // lowered afterwards, as the next search would otherwise end at its first progress call.
  const bool stopped = m_bStop != 0 || rc == DVK_ERR_CANCEL;
  m_bStop = 0;
  if (rc && !stopped) ShowLastError();
  wxString report = wxString::Format(m_bRedact ? "Redacted %d occurrences" : "Replaced %d occurrences in text\n", m_nTotal);
  // The new name is mentioned only when a batch was really saved under it and the run ended
  // without an error.
  if (batch && renamed && !rc && m_nTotal > 0)
    report += "Please note that the document has been renamed.\n\nThe original document is still available should\n"
              "you need to go back to it.";
  AfxMessageBox(report + unopened, MB_OK | (unopened.empty() ? MB_ICONINFORMATION : MB_ICONEXCLAMATION));
  writeTestState();
}

// ---- The find bar ----------------------------------------------------------------------------------

CFindRepDialog::CFindRepDialog() : FindRepBaseDlg("FindRep") {}

CFindRepDialog::~CFindRepDialog() {
  ForgetCurrent();
  // The range dialog makes its window only when first shown, so its parent may not own it.
  delete m_pRangeDlg;
}

// Builds the controls, loads the stored settings and then connects the events, in that order, so
// that filling the fields does not look like typing. The window ends up hidden and in the Find
// layout.
bool CFindRepDialog::Create(ViewHost* frame) {
  m_pFrame = frame;
  if (!wxDialog::Create(frame ? frame->HostWindow() : nullptr, wxID_ANY, "Find", wxDefaultPosition, wxDefaultSize,
                        wxCAPTION | wxCLOSE_BOX | wxSYSTEM_MENU | wxRESIZE_BORDER))
    return false;
  // A colour of this kind means "not part of the format". FindParts and ReplaceParts test for it,
  // so the four colours must start this way or an untouched format would count as in use.
  m_findFill.Init(COLOUR_SPACE_RGB, COLOUR_KIND_NONE);
  m_findStroke = m_repFill = m_repStroke = m_findFill;
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  auto* fields = new wxFlexGridSizer(3, FromDIP(2), FromDIP(4));
  fields->AddGrowableCol(2);
  auto* findLabel = new wxStaticText(this, wxID_ANY, "Fi&nd:");
  // The style flag is what makes the combo box send its Enter event; without it the key would go
  // to the default button.
  m_pFindCombo = new wxComboBox(this, wxID_ANY, "", wxDefaultPosition, wxSize(FromDIP(220), -1), 0, nullptr,
                                wxTE_PROCESS_ENTER);
  m_pReplaceLabel = new wxStaticText(this, wxID_ANY, "R&eplace:");
  m_pReplaceCombo = new wxComboBox(this, wxID_ANY, "", wxDefaultPosition, wxSize(FromDIP(220), -1), 0, nullptr,
                                   wxTE_PROCESS_ENTER);
  // Made after the two fields, so that Tab goes from the find text to the replacement.
  m_pFindTextCheck = new wxCheckBox(this, wxID_ANY, "-");
  m_pReplaceTextCheck = new wxCheckBox(this, wxID_ANY, "-");
  m_pFindTextCheck->SetToolTip("Uncheck to search by text style only");
  m_pReplaceTextCheck->SetToolTip("Uncheck to change text style only");
  fields->Add(findLabel, 0, wxALIGN_CENTRE_VERTICAL);
  fields->Add(m_pFindTextCheck, 0, wxALIGN_CENTRE_VERTICAL);
  fields->Add(m_pFindCombo, 1, wxEXPAND);
  fields->Add(m_pReplaceLabel, 0, wxALIGN_CENTRE_VERTICAL);
  fields->Add(m_pReplaceTextCheck, 0, wxALIGN_CENTRE_VERTICAL);
  fields->Add(m_pReplaceCombo, 1, wxEXPAND);
  auto* top = new wxBoxSizer(wxHORIZONTAL);
  auto* left = new wxBoxSizer(wxVERTICAL);
  left->Add(fields, 0, wxEXPAND | wxALL, FromDIP(3));
  // The two formats and the range, as links that open their dialogs.
  auto makeLink = [this](const wxString& text) {
    auto* link = new CXHyperLink();
    link->Create(this, wxID_ANY, text, text);
    // The links are used as buttons: a click is sent to this window, where OnLinkClicked tells
    // them apart by id, and no address is opened.
    link->m_bNotifyParent = true;
    link->m_bGoToURLOnClick = false;
    link->m_bToolTip = false;
    link->SetUnderline(1);
    return link;
  };
  m_pFindFormatLink = makeLink("Character formatting");
  m_pReplaceFormatLink = makeLink("reflow paragraph");
  m_pRangeLink = makeLink(FindRangeText(m_range));
  auto* links = new wxFlexGridSizer(2, FromDIP(2), FromDIP(6));
  links->Add(new wxStaticText(this, wxID_ANY, "Find Format:"), 0, wxALIGN_CENTRE_VERTICAL);
  links->Add(m_pFindFormatLink, 0, wxALIGN_CENTRE_VERTICAL);
  m_pReplaceFormatLabel = new wxStaticText(this, wxID_ANY, "Replace Format:");
  links->Add(m_pReplaceFormatLabel, 0, wxALIGN_CENTRE_VERTICAL);
  links->Add(m_pReplaceFormatLink, 0, wxALIGN_CENTRE_VERTICAL);
  links->Add(new wxStaticText(this, wxID_ANY, "Search:"), 0, wxALIGN_CENTRE_VERTICAL);
  links->Add(m_pRangeLink, 0, wxALIGN_CENTRE_VERTICAL);
  left->Add(links, 0, wxALL, FromDIP(4));
  auto* options = new wxGridSizer(2, FromDIP(2), FromDIP(8));
  m_pWholeWords = new wxCheckBox(this, wxID_ANY, "&Whole words");
  m_pMatchCase = new wxCheckBox(this, wxID_ANY, "Match &case");
  m_pWildcards = new wxCheckBox(this, wxID_ANY, "&Use wildcards");
  m_pZoom = new wxCheckBox(this, wxID_ANY, "&Zoom-in on results");
  m_pHyperlinksCheck = new wxCheckBox(this, wxID_ANY, "&Hyperlinks");
  m_pFindFormatCheck = new wxCheckBox(this, wxID_ANY, "");
  m_pReplaceFormatCheck = new wxCheckBox(this, wxID_ANY, "");
  m_pMatchCase->SetToolTip("Take capitalisation into account during the search");
  m_pWholeWords->SetToolTip("Match only entire words, not work fragments");
  m_pWildcards->SetToolTip("Enables wildcards (*,+ and ?) during text search ");
  m_pZoom->SetToolTip("When a match is found, zoom the page so that the text is large enough to read.");
  m_pHyperlinksCheck->SetToolTip("Check to search only in hyperlink URLs");
  m_pFindCombo->SetToolTip("Enter the text to find");
  for (wxCheckBox* box : {m_pWholeWords, m_pMatchCase, m_pWildcards, m_pZoom, m_pHyperlinksCheck}) options->Add(box);
  left->Add(options, 0, wxALL, FromDIP(4));
  // These boxes are never laid out and stay hidden, but their values still count: UsesFindFormat
  // and UsesReplaceFormat read them, and the format dialogs set them when a format is chosen or
  // emptied.
  for (wxCheckBox* box : {m_pHyperlinksCheck, m_pFindFormatCheck, m_pReplaceFormatCheck}) box->Hide();
  top->Add(left, 1, wxEXPAND);
  auto* buttons = new wxBoxSizer(wxVERTICAL);
  m_pFindNext = new wxButton(this, wxID_ANY, "&Find Next");
  m_pFindPrev = new wxButton(this, wxID_ANY, "Find Pre&vious");
  m_pReplaceBtn = new wxButton(this, wxID_ANY, "&Replace >>");
  m_pFindAll = new wxButton(this, wxID_ANY, "Find &All");
  m_pReplaceAll = new wxButton(this, wxID_ANY, kReplaceAllLabel);
  m_pShowResults = new wxButton(this, wxID_ANY, ShowResultsButtonLabel(false));
  m_pHelp = new wxButton(this, wxID_ANY, "&Help");
  m_pFindNext->Disable();
  m_pFindAll->Disable();
  for (wxButton* b : {m_pFindNext, m_pFindPrev, m_pReplaceBtn, m_pFindAll, m_pReplaceAll, m_pShowResults, m_pHelp})
    buttons->Add(b, 0, wxEXPAND | wxALL, FromDIP(2));
  top->Add(buttons, 0, wxALL, FromDIP(2));
  sizer->Add(top, 1, wxEXPAND);
  AddStatusControls(this, sizer);
  SetSizerAndFit(sizer);

  // Made before the summaries are written further down, because the replace summary reads the
  // reflow and alignment from its dialog.
  m_pFindFormatDlg = new CFindRepFormatDialog(true, this, frame);
  m_pRepFormatDlg = new CRepFormatDialog(this, frame);
  m_pRangeDlg = new CPageRange(this);

  // The options of the last session: the dialog's own, then the base section's.
  m_pMatchCase->SetValue(GetProfileInt("Find Replace", "Match Case", 0) != 0);
  m_pWholeWords->SetValue(GetProfileInt("Find Replace", "Whole Word", 0) != 0);
  m_pWildcards->SetValue(GetProfileInt("Find Replace", "Use Wild Cards", 0) != 0);
  m_pZoom->SetValue(GetProfileInt("Find Replace", "Auto Zoom", 1) != 0);
  // The value just read from the shared section is the default here. If that section says 1 and
  // this one has no entry, the box is checked; an entry of 0 here wins over it.
  m_pMatchCase->SetValue(GetProfileInt(m_section, "Match case", m_pMatchCase->GetValue()) != 0);
  m_pWholeWords->SetValue(GetProfileInt(m_section, "Whole Words", m_pWholeWords->GetValue()) != 0);
  m_pWildcards->SetValue(GetProfileInt(m_section, "Use Wildcards", m_pWildcards->GetValue()) != 0);
  LoadHistory();

  m_pFindNext->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnFindNext(); });
  m_pFindPrev->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnFindPrevious(); });
  m_pReplaceBtn->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnReplace(); });
  m_pReplaceAll->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnReplaceAll(); });
  m_pFindAll->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnFindAll(); });
  m_pShowResults->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnShowResults(); });
  m_pHelp->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
    ShowHelpTopic(m_bReplaceLayout ? "ReplacingStyledText" : "FindingStyledText");
  });
  // Typing drops the search and its position, so the next Find Next takes the new text from the
  // current page and does not skip matches counted for the old one.
  m_pFindCombo->Bind(wxEVT_TEXT, [this](wxCommandEvent&) {
    DropFind();
    UpdateButtons();
  });
  m_pFindCombo->Bind(wxEVT_COMBOBOX, [this](wxCommandEvent&) {
    DropFind();
    UpdateButtons();
  });
  // Enter in the find field is Find Next; in the replacement field it replaces in the Replace layout.
  m_pFindCombo->Bind(wxEVT_TEXT_ENTER, [this](wxCommandEvent&) { OnFindNext(); });
  m_pReplaceCombo->Bind(wxEVT_TEXT_ENTER, [this](wxCommandEvent&) { OnReplace(); });
  m_pReplaceCombo->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { UpdateButtons(); });
  // History and options are stored as they change (the frame takes the bar down with its children,
  // when its controls may be gone already).
  for (wxCheckBox* box : {m_pMatchCase, m_pWholeWords})
    box->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) {
      DropFind();
      SaveHistory();
    });
  for (wxCheckBox* box : {m_pWildcards, m_pZoom})
    box->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) {
      DropFind();
      SaveHistory();
      UpdateButtons();
    });
  for (wxCheckBox* box : {m_pFindTextCheck, m_pReplaceTextCheck})
    box->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) {
      DropFind();
      ApplyTextChecks();
    });
  m_pHyperlinksCheck->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) {
    m_bHyperlinks = m_pHyperlinksCheck->GetValue() ? 1 : 0;
    DropFind();
    ApplyTextChecks();
    EnableControls(true);
  });
  // A format box checked while its format is empty asks for the format.
  m_pFindFormatCheck->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) {
    if (m_pFindFormatCheck->GetValue() && !FindParts().InUse()) EditFindFormat();
    UpdateButtons();
  });
  m_pReplaceFormatCheck->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) {
    if (m_pReplaceFormatCheck->GetValue() && !ReplaceParts().InUse()) EditReplaceFormat();
    UpdateButtons();
  });
  Bind(wxEVT_XHYPERLINK_CLICKED, &CFindRepDialog::OnLinkClicked, this);
  // The work mode and the active document change under the bar: the replace buttons follow them
  // each time the bar is activated. (Not through idle update events, which held up the page
  // view's drawing.)
  // The text selection may have changed meanwhile too: the range and the format dialogs follow it.
  Bind(wxEVT_ACTIVATE, [this](wxActivateEvent& e) {
    // Not while a search runs. Activation events arrive during its event pumping, and a change of
    // range in RefreshFromSelection would free the engine search that is still in use.
    if (e.GetActive() && !IsBusy()) RefreshFromSelection();
    e.Skip();
  });
  Bind(wxEVT_CHAR_HOOK, &CFindRepDialog::OnCharHook, this);
  Bind(wxEVT_CLOSE_WINDOW, &CFindRepDialog::OnCloseWindow, this);
  m_pFindTextCheck->SetValue(true);
  m_pReplaceTextCheck->SetValue(true);
  ApplyTextChecks();
  WriteReplaceFormatSummary();
  WriteFindFormatSummary();
  InitFromSelection(false);
  Hide();
  return true;
}

void CFindRepDialog::LoadHistory() {
  LoadComboHistory(m_pFindCombo, "Find Save", kFindReplaceDialogId);
  LoadComboHistory(m_pReplaceCombo, "Replace Save", kFindReplaceDialogId);
}

// Stores the histories and the options at once. The options go to two sections with differently
// spelled keys, and Create reads both, so a new option shared by the two has to be added in both
// places.
void CFindRepDialog::SaveHistory() {
  if (m_pFindCombo) SaveComboHistory(m_pFindCombo, "Find Save", kFindReplaceDialogId);
  if (m_pReplaceCombo) SaveComboHistory(m_pReplaceCombo, "Replace Save", kFindReplaceDialogId);
  if (!m_pMatchCase || !m_pWholeWords || !m_pWildcards || !m_pZoom) return;
  WriteProfileInt("Find Replace", "Match Case", m_pMatchCase->GetValue());
  WriteProfileInt("Find Replace", "Whole Word", m_pWholeWords->GetValue());
  WriteProfileInt("Find Replace", "Use Wild Cards", m_pWildcards->GetValue());
  WriteProfileInt("Find Replace", "Auto Zoom", m_pZoom->GetValue());
  WriteProfileInt(m_section, "Match case", m_pMatchCase->GetValue());
  WriteProfileInt(m_section, "Whole Words", m_pWholeWords->GetValue());
  WriteProfileInt(m_section, "Use Wildcards", m_pWildcards->GetValue());
  if (!m_bRedact) WriteProfileInt(m_section, "Hyperlinks", m_pHyperlinksCheck->GetValue());
}

// The profile is written only when the history reports that it took the text, so repeating a
// search does not store everything again.
void CFindRepDialog::AddToHistory(wxComboBox* combo, const wxString& text) {
  if (AddComboHistory(combo, text)) SaveHistory();
}

// Changes to the Find layout by hiding the replacement controls. The selection is used only when
// the window is already shown and preFill asks for it. A redacting dialog keeps its own title and
// button text.
void CFindRepDialog::InitFromSelection(bool preFill) {
  if (IsShown()) {
    m_pFindCombo->SetFocus();
    if (preFill) FillFromSelection();
    m_pFindCombo->SelectAll();
  }
  if (!m_bRedact) {
    SetTitle("Find");
    m_pReplaceBtn->SetLabel(wxString("&Replace") + " >>");
  }
  for (wxWindow* w : std::initializer_list<wxWindow*>{m_pReplaceCombo, m_pReplaceLabel, m_pReplaceAll,
                                                      m_pReplaceTextCheck, m_pReplaceFormatLink, m_pReplaceFormatLabel})
    w->Hide();
  // Has to be set before UpdateButtons, which decides by it whether the Replace button replaces or
  // only opens the other layout.
  m_bReplaceLayout = false;
  UpdateButtons();
  m_pReplaceBtn->Enable(!IsBusy() && m_pFrame && m_pFrame->WorkMode() == 2);
  m_pFindNext->SetDefault();
  Layout();
  Fit();
}

void CFindRepDialog::ShowReplaceLayout(bool preFill) {
  if (preFill) FillFromSelection();
  // When the find text just came from the selection, the replacement is what is left to type, so
  // the focus goes there. Otherwise the find text is selected, ready to be overwritten.
  if (m_bPreFilled && !m_pFindCombo->GetValue().empty()) {
    m_pReplaceCombo->SetFocus();
  } else {
    m_pFindCombo->SetFocus();
    m_pFindCombo->SelectAll();
  }
  if (!m_bReplaceLayout) {
    if (!m_bRedact) {
      SetTitle("Replace");
      m_pReplaceBtn->SetLabel("&Replace");
    }
    for (wxWindow* w : std::initializer_list<wxWindow*>{m_pReplaceCombo, m_pReplaceLabel, m_pReplaceAll,
                                                        m_pReplaceTextCheck, m_pReplaceFormatLink, m_pReplaceFormatLabel})
      w->Show();
    m_bReplaceLayout = true;
    Layout();
    Fit();
  }
  UpdateButtons();
}

// Decides what the selected text means for the next search: a short selection becomes the text to
// find, a long one the range to search in. The fields stay as they are when a search exists or
// nothing is selected.
void CFindRepDialog::FillFromSelection() {
  m_bPreFilled = false;
  // Both scopes hang on the earlier selection or caret, so the range goes back to the whole
  // document before the present selection is looked at.
  if (m_range.kind == SEARCH_SELECTION || m_range.kind == SEARCH_STORY) {
    FindSearchRange range = m_range;
    range.kind = SEARCH_DOCUMENT;
    SetRange(range);
  }
  m_bInitFindFormat = m_bInitRepFormat = true;
  if (m_pFind) return;
  COrvaloUnekView* view = ActivePageView();
  CTextEditor* editor = view ? view->FindTextEditor() : nullptr;
  ZPTLSelect* selection = editor ? editor->Cursor().Selection() : nullptr;
  if (!selection) return;
  // The text belongs to this method, and every way out after the null check has to free it.
  ichar* text = zpTLSelectGetText(selection);
  dvkErrorClear();
  if (!text) return;
  const int32_t length = int32_t(std::char_traits<char16_t>::length(text));
  // A selection of exactly 80 characters is still text to find. From 81 on it becomes the range,
  // and the find field is left alone.
  if (length > 80) {
    free(text);
    FindSearchRange range = m_range;
    range.kind = SEARCH_SELECTION;
    SetRange(range);
    return;
  }
  // Ligatures spelled out and quotes straightened, as the find compares them.
  std::u16string plain;
  // For example, an fi ligature followed by n, a curly apostrophe and s becomes the five
  // characters fin's. Characters below 32 and soft hyphens are left out and nothing takes their
  // place, so two words parted only by a line feed run together.
  for (int32_t i = 0; i < length; i++) {
    const char16_t c = text[i];
    switch (c) {
      case 0xFB00: plain += u"ff"; break;
      case 0xFB01: plain += u"fi"; break;
      case 0xFB02: plain += u"fl"; break;
      case 0xFB03: plain += u"ffi"; break;
      case 0xFB04: plain += u"ffl"; break;
      case 0x2018: case 0x2019: case 0x201B: plain += u'\''; break;
      case 0x201C: case 0x201D: case 0x201F: plain += u'"'; break;
      default:
        if (c >= 32 && c != 0xAD) plain += c;
    }
  }
  free(text);
  if (plain.empty()) return;
  // ChangeValue sends no text event, so the buttons are updated by hand below.
  m_pFindCombo->ChangeValue(WxStringFromIstr(plain.c_str()));
  m_pFindTextCheck->SetValue(true);
  m_pFindCombo->Enable();
  UpdateButtons();
  m_bPreFilled = true;
}

// Runs when the bar is activated. It follows the same limit of 80 characters as FillFromSelection
// but never touches the find text: it only moves the range to a long selection, or back to the
// document when the selection is gone.
void CFindRepDialog::RefreshFromSelection() {
  m_bPreFilled = false;
  m_bInitFindFormat = m_bInitRepFormat = true;
  COrvaloUnekView* view = ActivePageView();
  CTextEditor* editor = view ? view->FindTextEditor() : nullptr;
  ZPTLSelect* selection = editor ? editor->Cursor().Selection() : nullptr;
  FindSearchRange range = m_range;
  if (selection) {
    ichar* text = zpTLSelectGetText(selection);
    dvkErrorClear();
    const size_t length = text ? std::char_traits<char16_t>::length(text) : 0;
    free(text);
    if (length > 80) range.kind = SEARCH_SELECTION;
  } else if (range.kind == SEARCH_SELECTION || range.kind == SEARCH_STORY) {
    range.kind = SEARCH_DOCUMENT;
  }
  // SetRange also drops the search and the last match. Calling it without a change would make Find
  // Next lose its place each time the bar is activated.
  if (range.kind != m_range.kind) SetRange(range);
  UpdateButtons();
}

bool CFindRepDialog::UsesFindText() const { return m_pFindTextCheck && m_pFindTextCheck->GetValue(); }
bool CFindRepDialog::UsesFindFormat() const { return m_pFindFormatCheck && m_pFindFormatCheck->GetValue(); }
bool CFindRepDialog::UsesReplaceText() const { return m_pReplaceTextCheck && m_pReplaceTextCheck->GetValue(); }
bool CFindRepDialog::UsesReplaceFormat() const { return m_pReplaceFormatCheck && m_pReplaceFormatCheck->GetValue(); }

// The replacement field stays open for links even when its box is unchecked, since the replacement
// there is always a text.
void CFindRepDialog::ApplyTextChecks() {
  m_pFindCombo->Enable(UsesFindText());
  m_pReplaceCombo->Enable(UsesReplaceText() || m_bHyperlinks);
  UpdateButtons();
}

// With the text box checked an empty field blocks the search, even if a format is set. Unchecked,
// a format or the hyperlink option is enough.
bool CFindRepDialog::CanSearch() const {
  if (!m_pFindCombo) return false;
  if (UsesFindText()) return !m_pFindCombo->GetValue().empty();
  return UsesFindFormat() || m_bHyperlinks;
}

// Replacing needs work mode 2, the permission to modify, and a text or a format to put in. An
// empty replacement text does not count as missing, as only the check box is asked.
bool CFindRepDialog::CanReplace() const {
  COrvaloUnekView* view = m_pFrame ? m_pFrame->ActiveView() : nullptr;
  return m_pFrame && m_pFrame->WorkMode() == 2 && view && view->HasPermission(VIEW_PERM_MODIFY) &&
         (UsesReplaceText() || UsesReplaceFormat());
}

void CFindRepDialog::UpdateButtons() {
  if (!m_pFindNext) return;
  const bool search = CanSearch() && !IsBusy();
  m_pFindNext->Enable(search);
  m_pFindPrev->Enable(search);
  if (m_pFindAll) m_pFindAll->Enable(search);
  if (m_pShowResults) m_pShowResults->Enable(search);
  if (m_bReplaceLayout) {
    m_pReplaceBtn->Enable(search && CanReplace());
    if (m_pReplaceAll->GetLabel() != kStopLabel) m_pReplaceAll->Enable(search && CanReplace());
  } else {
    // In the Find layout this button only opens the Replace layout, so it does not depend on there
    // being a text to find.
    m_pReplaceBtn->Enable(!IsBusy() && m_pFrame && m_pFrame->WorkMode() == 2);
  }
  UpdateWholeWords(m_pFindCombo->GetValue());
}

// Where the option does not apply, the box is unchecked and not just greyed, so it stays off when
// the text later allows it again.
void CFindRepDialog::UpdateWholeWords(const wxString& text) {
  const bool allowed = !m_bHyperlinks && WholeWordsAllowed(text, m_pWildcards && m_pWildcards->GetValue());
  if (!allowed) m_pWholeWords->SetValue(false);
  m_pWholeWords->Enable(allowed);
}

void CFindRepDialog::EnableControls(bool enabled) {
  for (wxWindow* w : std::initializer_list<wxWindow*>{m_pHyperlinksCheck, m_pFindNext, m_pFindPrev, m_pFindAll,
                                                       m_pMatchCase, m_pRangeLink, m_pFindCombo})
    if (w) w->Enable(enabled);
  for (wxWindow* w : std::initializer_list<wxWindow*>{m_pWholeWords, m_pWildcards, m_pFindFormatLink,
                                                       m_pReplaceFormatLink, m_pFindTextCheck, m_pReplaceTextCheck})
    if (w) w->Enable(enabled && !m_bHyperlinks);
  if (m_bHyperlinks) m_pWildcards->SetValue(false);
  m_pFindCombo->Enable(enabled && UsesFindText());
  m_pReplaceCombo->Enable(enabled && (m_bHyperlinks || UsesReplaceText()));
  // Both replace buttons are switched off first in either case. Only UpdateButtons may switch them
  // on, since it also asks for the work mode and the permission.
  m_pReplaceAll->Enable(false);
  m_pReplaceBtn->Enable(false);
  if (enabled) UpdateButtons();
}

// ---- Formats and the range ------------------------------------------------------------------------

FindFormatParts CFindRepDialog::FindParts() const {
  return {!m_findFont.empty(), m_fFindSize != 0, m_findFill.kind != COLOUR_KIND_NONE || m_findStroke.kind != COLOUR_KIND_NONE};
}

FindFormatParts CFindRepDialog::ReplaceParts() const {
  return {!m_repFont.empty(), m_fRepSize != 0, m_repFill.kind != COLOUR_KIND_NONE || m_repStroke.kind != COLOUR_KIND_NONE};
}

void CFindRepDialog::WriteFindFormatSummary() {
  m_pFindFormatLink->SetLinkText(FindFormatSummary(FindParts()));
  m_pFindFormatLink->Show();
  Layout();
}

void CFindRepDialog::WriteReplaceFormatSummary() {
  m_pReplaceFormatLink->SetLinkText(ReplaceFormatSummary(ReplaceParts(), m_pRepFormatDlg->m_nReflow,
                                                         m_pRepFormatDlg->m_nAlign, m_pRepFormatDlg->m_nAlign3));
  Layout();
}

wxString CFindRepDialog::GetFindFormatText() const { return m_pFindFormatLink->GetLabel(); }
wxString CFindRepDialog::GetReplaceFormatText() const { return m_pReplaceFormatLink->GetLabel(); }
wxString CFindRepDialog::GetRangeText() const { return m_pRangeLink->GetLabel(); }

// The last match was counted within the old range, so the search is dropped along with it.
void CFindRepDialog::SetRange(const FindSearchRange& range) {
  m_range = range;
  DropFind();
  m_pRangeLink->SetLinkText(FindRangeText(m_range));
  Layout();
}

void CFindRepDialog::EditFindFormat() {
  CFindRepFormatDialog& dialog = *m_pFindFormatDlg;
  // Only the first opening after the bar was activated or filled takes its values from the
  // selection. Opening the dialog again before that keeps what was chosen in it.
  dialog.m_bInitFromSelection = m_bInitFindFormat;
  m_bInitFindFormat = false;
  if (dialog.DoModal() == IDOK) {
    m_findFont = dialog.m_fontName;
    m_fFindSize = dialog.m_fSize;
    m_findFill = dialog.m_fill;
    m_findStroke = dialog.m_stroke;
    // The dialog hands over a colour in any case; it counts only when its choice is 1. Otherwise
    // the kind is set to none, which is how the rest of the code knows that the colour plays no
    // part.
    if (dialog.m_nFill != 1) m_findFill.kind = COLOUR_KIND_NONE;
    if (dialog.m_nStroke != 1) m_findStroke.kind = COLOUR_KIND_NONE;
    DropFind();
    WriteFindFormatSummary();
    m_pFindFormatCheck->SetValue(FindParts().InUse());
  } else if (!FindParts().InUse()) {
    m_pFindFormatCheck->SetValue(false);
  }
  UpdateButtons();
}

void CFindRepDialog::EditReplaceFormat() {
  CRepFormatDialog& dialog = *m_pRepFormatDlg;
  dialog.m_bInitFromSelection = m_bInitRepFormat;
  m_bInitRepFormat = false;
  if (dialog.DoModal() == IDOK) {
    m_repFont = dialog.m_fontName;
    m_fRepSize = dialog.m_fSize;
    m_bResetSpacing = dialog.m_bResetSpacing;
    m_repFill = dialog.m_fill;
    m_repStroke = dialog.m_stroke;
    // As with the find format, a colour that was not chosen is marked as none, so that
    // populateReplaceInfo leaves it out.
    if (dialog.m_nFill != 1) m_repFill.kind = COLOUR_KIND_NONE;
    if (dialog.m_nStroke != 1) m_repStroke.kind = COLOUR_KIND_NONE;
    DropFind();
    WriteReplaceFormatSummary();
    m_pReplaceFormatCheck->SetValue(ReplaceParts().InUse());
  } else if (!ReplaceParts().InUse()) {
    m_pReplaceFormatCheck->SetValue(false);
  }
  UpdateButtons();
}

void CFindRepDialog::EditSearchRange() {
  COrvaloUnekView* view = ActivePageView();
  // The dialog gets a special value when several files are searched, because a single page count
  // would mean nothing, and 1 when no document is open.
  const int32_t pages = m_bManyFiles ? kNoSingleDocument : view ? view->GetDocument()->GetPageCount() : 1;
  ZPDoc* pdf = view ? view->GetPdfDoc() : nullptr;
  const bool portfolio = pdf && zpDocIsCollection(pdf);
  CPageRange& dialog = *m_pRangeDlg;
  dialog.m_scope = m_range.kind;
  dialog.m_restriction = m_range.oddEven;
  dialog.m_first = wxString::Format("%d", int(m_range.from));
  dialog.m_last = wxString::Format("%d", int(m_range.to));
  dialog.m_nPageCount = pages;
  dialog.m_bPortfolio = portfolio;
  dialog.UpdateSummary();
  if (dialog.DoModal() == IDOK) {
    FindSearchRange range;
    range.kind = dialog.m_scope;
    range.oddEven = dialog.m_restriction;
    // The dialog took only a valid range of pages; the other scopes keep the last one.
    range.from = std::max(1, SearchRangePage(dialog.m_first));
    // The last page is never below the first: 5 to 3 becomes 5 to 5.
    range.to = std::max(range.from, SearchRangePage(dialog.m_last));
    SetRange(range);
  }
  UpdateButtons();
}

void CFindRepDialog::OnLinkClicked(wxCommandEvent& event) {
  // Each of these dialogs can drop the search, which must not happen while a run is using it.
  if (IsBusy()) return;
  const int id = event.GetId();
  if (id == m_pFindFormatLink->GetId()) EditFindFormat();
  else if (id == m_pReplaceFormatLink->GetId()) EditReplaceFormat();
  else if (id == m_pRangeLink->GetId()) EditSearchRange();
}

// Frees the engine search when the caret or selection is no longer where the search left it; a
// view without an editor counts as moved. Link searches do not go by the caret. The stored match
// stays, as FindNext makes its own check.
void CFindRepDialog::DropFindIfCaretMoved() {
  if (m_bHyperlinks) return;
  COrvaloUnekView* view = ActivePageView();
  CTextEditor* editor = view ? view->FindTextEditor() : nullptr;
  if (!editor || !editor->IsSelectionUnchanged()) FreeFind();
}

void CFindRepDialog::SetSearch(const wxString& text, bool matchCase, bool wholeWords) {
  // This sets the field without a text event, so the search is dropped and the buttons are updated
  // explicitly.
  m_pFindCombo->ChangeValue(text);
  m_pMatchCase->SetValue(matchCase);
  m_pWholeWords->SetValue(wholeWords);
  DropFind();
  UpdateButtons();
}

void CFindRepDialog::SetReplacement(const wxString& text) { m_pReplaceCombo->ChangeValue(text); }

// Ends the engine search and forgets the position together. Text, options, formats and range all
// affect which matches exist, and an ordinal counted under other settings would point at the wrong
// one.
void CFindRepDialog::DropFind() {
  FreeFind();
  ForgetCurrent();
}

// Clearing m_bFound matters as much as clearing the place: Replace changes text only when a match
// is both marked as found and valid.
void CFindRepDialog::ForgetCurrent() {
  m_current = FindMatchPlace{};
  m_bFound = false;
  m_bAfterReplace = false;
}

void CFindRepDialog::DocumentChanged() { ForgetCurrent(); }

// A view returned from here has a document, an editor document and an open PDF, so callers use
// these without testing them again. Null covers every missing piece.
COrvaloUnekView* CFindRepDialog::ActivePageView() {
  COrvaloUnekView* view = m_pFrame ? m_pFrame->ActiveView() : nullptr;
  COrvaloUnekDoc* doc = view ? view->GetDocument() : nullptr;
  return doc && doc->GetEditorDoc() && view->GetPdfDoc() ? view : nullptr;
}

// The editor document is remembered only to be compared. The place is also dropped when its page
// lies beyond the end, as after pages were removed.
void CFindRepDialog::ForgetIfOtherDocument(COrvaloUnekView* view) {
  const DVKDoc* doc = view->GetDocument()->GetEditorDoc();
  if (doc != m_pSearchedDoc || m_current.page >= view->GetDocument()->GetPageCount()) ForgetCurrent();
  m_pSearchedDoc = doc;
}

bool CFindRepDialog::IsBatchRun() {
  COrvaloUnekView* view = ActivePageView();
  AppPrefs* prefs = GetAppPrefs();
  return view && FindRangeIsBatch(m_range, m_bHyperlinks != 0, prefs ? prefs->batchPages : 0,
                                  view->GetDocument()->GetPageCount());
}

void CFindRepDialog::GetPageSpan(int32_t* first, int32_t* last) {
  COrvaloUnekView* view = ActivePageView();
  FindRangePageSpan(m_range, view ? view->GetDocument()->GetPageCount() : 1, first, last);
}

// The caller owns the result. Null without a recorded error means that there was nothing to look
// for; FindNext tells the two cases apart by the error code. The search covers no particular range
// yet: ScopeFind or the caller's own page range sets that.
DVKFind* CFindRepDialog::CreateFind(COrvaloUnekView* view) {
  const std::u16string text = IstrFromWxString(m_pFindCombo->GetValue());
  const bool withText = UsesFindText();
  if (withText && text.empty()) return nullptr;
  if (!withText && !UsesFindFormat()) return nullptr;
  DVKFind* find = dvkFindCreate(view->GetDocument()->GetEditorDoc(), withText ? text.c_str() : nullptr,
                                m_pMatchCase->GetValue() ? 1 : 0,
                                m_pWholeWords->GetValue() && m_pWholeWords->IsEnabled() ? 1 : 0);
  if (!find) return nullptr;
  if (withText && m_pWildcards->GetValue()) dvkFindSetWildcards(find, 1);
  if (UsesFindFormat()) {
    // The engine keeps pointers to the name and colours: they live in the dialog as long as the find.
    m_findFontUtf8 = m_findFont.utf8_string();
    const bool fill = ColourValueToCoreColour(m_findFill, &m_findFillCore);
    const bool stroke = ColourValueToCoreColour(m_findStroke, &m_findStrokeCore);
    // A page number below zero, when no page is current, is taken as the first page.
    ZPPage* page = zpDocLoadedPage(view->GetPdfDoc(), std::max(0, view->GetCurPageNum()));
    dvkFindSetFormat(page, find, m_findFontUtf8.empty() ? nullptr : m_findFontUtf8.data(),
                     fill ? &m_findFillCore : nullptr, 0, stroke ? &m_findStrokeCore : nullptr, 0, m_fFindSize);
    dvkErrorClear();
  }
  dvkFindSetZPDoc(find, view->GetPdfDoc());
  FindTakePrefs(find);
  // The engine keeps the address of this dialog for its progress calls, so the search must not
  // outlive it; the base destructor frees it.
  dvkFindSetCallback(find, &FindRepBaseDlg::FindProgressCallback, this);
  return find;
}

void CFindRepDialog::SetOddEven(DVKFind* find) const {
  if (m_range.oddEven == RESTRICT_EVEN) dvkFindSetEvenPagesOnly(find);
  else if (m_range.oddEven == RESTRICT_ODD) dvkFindSetOddPagesOnly(find);
}

// Says where the search begins and ends. It returns false when the range needs a selection or a
// caret that is missing, after telling the user; the search then stays with the caller, who frees
// it.
bool CFindRepDialog::ScopeFind(COrvaloUnekView* view, DVKFind* find, bool includeSelection, bool noStartPosition) {
  CTextEditor* editor = view->FindTextEditor();
  const bool editing = editor && editor->Cursor().HasCaret();
  ZPTLSelect* selection = editing ? editor->Cursor().Selection() : nullptr;
  const int32_t current = std::max(0, view->GetCurPageNum());
  const int32_t count = view->GetDocument()->GetPageCount();
  switch (m_range.kind) {
    case SEARCH_SELECTION:
      if (!selection) {
        ShowMessageUtf8("Cannot search within a Selection. No text selected.");
        return false;
      }
      dvkFindSetSelection(find, selection);
      return true;
    case SEARCH_STORY:
      if (!editing || !editor->Cursor().HasCaret()) {
        ShowMessageUtf8("Cannot search within a story. Story not currently selected.");
        return false;
      }
      dvkFindSetScopeFromChar(find, editor->Cursor().CaretLine(), editor->Cursor().CaretIndex());
      return true;
    case SEARCH_PAGE: dvkFindSetPageRange(find, current, current); return true;
    case SEARCH_PAGE_RANGE: {
      // The range is typed with pages counted from 1 and searched with pages counted from 0, cut
      // to the document. In a document of ten pages, 3 to 50 becomes 2 to 9.
      const int32_t first = std::clamp(m_range.from - 1, 0, std::max(0, count - 1));
      const int32_t last = std::clamp(m_range.to - 1, first, std::max(0, count - 1));
      // A Find Next goes on from the page of the last match inside the range.
      const int32_t from = m_nSearchMode == 0 && m_current.valid() && m_current.page >= first && m_current.page <= last
                               ? m_current.page
                               : first;
      dvkFindSetPageRange(find, from, last);
      SetOddEven(find);
      return true;
    }
    default:
      SetOddEven(find);
      if (m_nSearchMode == 2) {
        dvkFindSetPageRange(find, 0, std::max(0, count - 1));
        SetOddEven(find);
      } else if (!noStartPosition) {
        // From the page of the last match (an interactive search) or the current page, to the end
        // of the document and round to there.
        int32_t page = m_nSearchMode == 0 && m_current.valid() ? m_current.page : current;
        // Pages are counted from 0, so the page with index 4 is page 5. With even pages only, true
        // is compared with false, the page is not searched, and the start moves to index 5, which
        // is page 6.
        const bool pageSearched = m_range.oddEven == RESTRICT_NONE ||
                                  (m_range.oddEven == RESTRICT_EVEN) == ((page + 1) % 2 == 0);
        if (!pageSearched) page = std::min(page + 1, std::max(0, count - 1));
        ZPTLine* line = nullptr;
        int32_t index = 0;
        // Three possible starts: the beginning of the selection, the caret if the user moved it,
        // or else the top of the page, for which the line stays null.
        if (includeSelection && selection) {
          zpTLSelectGetStart(selection, &line, &index);
        } else if (m_bFromCaret && editing) {
          // At the caret the person put there.
          line = editor->Cursor().CaretLine();
          index = editor->Cursor().CaretIndex();
          // The caret may stand on a page other than the one shown, so the start page follows its
          // line.
          page = std::max(0, zpTLGetPageNum(line));
        }
        dvkFindSetStart(find, page, line, index);
      }
      return true;
  }
}

// Joins CreateFind and ScopeFind, so that a search without a valid scope never reaches a caller.
// The result belongs to the caller, which keeps it in m_pFind.
DVKFind* CFindRepDialog::populateFindInfo(bool includeSelection, bool noStartPosition) {
  COrvaloUnekView* view = ActivePageView();
  if (!view) return nullptr;
  DVKFind* find = CreateFind(view);
  if (!find) return nullptr;
  if (!ScopeFind(view, find, includeSelection, noStartPosition)) {
    dvkFindFree(find);
    return nullptr;
  }
  return find;
}

// Turns the existing search to the document now active, keeping its text and options. In mode 2 it
// covers all pages; otherwise it starts at the top of the current page unless the caller wants no
// start position.
void CFindRepDialog::RestartFind(bool, bool noStartPosition) {
  COrvaloUnekView* view = ActivePageView();
  if (!view || !m_pFind) return;
  dvkFindSetDoc(m_pFind, view->GetDocument()->GetEditorDoc());
  if (m_nSearchMode == 2) {
    dvkFindSetPageRange(m_pFind, 0, std::max(0, view->GetDocument()->GetPageCount() - 1));
    SetOddEven(m_pFind);
    return;
  }
  SetOddEven(m_pFind);
  if (!noStartPosition) dvkFindSetStart(m_pFind, std::max(0, view->GetCurPageNum()), nullptr, 0);
}

// Replaces the old info with a new one built from the fields and formats. m_pReplace is null
// afterwards if none could be made, and callers must test for it. The pointers set here lead into
// members of the dialog, which have to stay unchanged until ReleaseReplaceTexts.
void CFindRepDialog::populateReplaceInfo(bool withProgressTicks, bool quiet) {
  zpReplaceInfoFree(m_pReplace);
  m_pReplace = zpReplaceInfoCreate();
  if (!m_pReplace) return;
  m_pReplace->userData = this;
  // A quiet run gets no question about space problems.
  if (!quiet) m_pReplace->problem = &FindRepBaseDlg::ConfirmReplaceProblem;
  if (withProgressTicks)
    m_pReplace->changed = [](void* dialog) {
      auto* self = static_cast<CFindRepDialog*>(dialog);
      if (self && self->m_pReplace)
        self->SetChangeCounter(wxString::Format("Changed: %d", zpReplaceInfoChangeCount(self->m_pReplace)));
    };
  // A backslash followed by a backslash, r or n stands for a backslash, a carriage return or a line
  // feed. Without the replacement text only the format changes.
  if (UsesReplaceText() || m_bHyperlinks) {
    // Typing a, backslash, n, b gives a, a line feed and b. If the conversion fails, the text is
    // used exactly as typed.
    const std::u16string typed = IstrFromWxString(m_pReplaceCombo->GetValue());
    if (ichar* text = istrdupUnescape(typed.c_str())) {
      m_replaceText = text;
      free(text);
    } else {
      m_replaceText = typed;
    }
    m_pReplace->text = m_replaceText.c_str();
  }
  // Without "Match case" the replacement follows the case of the text it replaces; with it, it is
  // put in as typed.
  m_pReplace->adaptCase = m_pMatchCase->GetValue() ? 0 : 1;
  if (UsesReplaceFormat()) {
    m_repFontUtf8 = m_repFont.utf8_string();
    if (!m_repFontUtf8.empty()) m_pReplace->fontName = m_repFontUtf8.c_str();
    if (ColourValueToCoreColour(m_repFill, &m_repFillCore)) m_pReplace->fillColour = &m_repFillCore;
    if (ColourValueToCoreColour(m_repStroke, &m_repStrokeCore)) m_pReplace->strokeColour = &m_repStrokeCore;
    m_pReplace->fontSize = m_fRepSize;
    if (m_bResetSpacing) {
      // The flags say that the spacings are to be set at all; the zeros are the values. Without
      // the flags the zeros would have no say.
      m_pReplace->letterSpacingSet = m_pReplace->wordSpacingSet = 1;
      m_pReplace->letterSpacing = m_pReplace->wordSpacing = 0;
    }
  }
  const CRepFormatDialog& format = *m_pRepFormatDlg;
  m_pReplace->reflowMode = format.m_nReflow == FINDREP_REFLOW_TEXT   ? ZPREPLACE_REFLOW_TEXT
                           : format.m_nReflow == FINDREP_REFLOW_LINE ? ZPREPLACE_REFLOW_LINE
                                                                     : ZPREPLACE_REFLOW_PARA;
  m_pReplace->align = ReplaceAlignCode(format.m_nReflow, format.m_nAlign, format.m_nAlign3);
  // Fitting belongs to paragraph reflow only. The block is allocated if the info has none yet, and
  // the settings are copied into it, so later changes in the dialog do not reach a running
  // replacement.
  if (format.m_nReflow == FINDREP_REFLOW_PARA && format.m_bFit) {
    if (!m_pReplace->autofit) m_pReplace->autofit = static_cast<ZPAutofitSettings*>(malloc(sizeof(ZPAutofitSettings)));
    if (m_pReplace->autofit) *m_pReplace->autofit = format.m_fitting;
  }
  // Characters the font lacks are typed from a substitute, as the editor types them (the question
  // about them comes with the editor's missing-characters message).
  m_pReplace->keepMissingChars = 1;
}

void CFindRepDialog::ShowMatch(COrvaloUnekView* view, ZPTLSelect* match, const FindMatchPlace& place) {
  // The in-place editor selects the match; until the view has one, the page turns to it and its
  // rectangle is scrolled into view.
  // "Zoom-in on results" zooms until the text can be read; without it the view only scrolls.
  const bool zoom = !m_pZoom || m_pZoom->GetValue();
  // Success means that the editor has opened on the match and selected it, and the rest is not
  // needed. A failure is no error for the user, because the code below shows the page and the
  // place instead.
  if (view->StartTextEdit(match, zoom) == 0) {
    if (CTextEditor* editor = zoom ? nullptr : view->FindTextEditor()) editor->EnsureCaretVisible();
    return;
  }
  dvkErrorClear();
  if (view->GetCurPageNum() != place.page) view->GoToPage(place.page);
  COrvaloUnekViewLayout& layout = view->GetLayout();
  // The first test skips the scrolling for a match whose box could not be found, which placeOf
  // leaves empty.
  if (place.box.right > place.box.left && layout.EnsureRectVisible(layout.PageToScreenRect(place.page, place.box)))
    view->ScrollToPosition(layout.GetDeviceScrollPosition());
  view->SetCurPage(place.page);
  view->UpdatePageNumberBox(true);
  view->RedrawAll();
}

// Chooses the message for a search without a result: a first search found nothing, while a
// continued one has come back to its start. After a stop no message appears; the flag is only
// lowered for the next search.
void CFindRepDialog::NotFound(bool newSearch) {
  m_bFound = false;
  if (m_bStop) {
    m_bStop = 0;
    return;
  }
  if (m_bQuiet) return;
  AfxMessageBox(newSearch ? "The specified text was not found." : "Find reached the starting point of the search.",
                MB_OK | MB_ICONINFORMATION);
  writeTestState();
}

void CFindRepDialog::RunSearch(void (CFindRepDialog::*search)(), wxWindow* button) {
  // Enter in the find field leaves the focus there, so that the next word can be typed at once.
  wxWindow* focus = wxWindow::FindFocus();
  // The focus of a combo box can lie in the text field inside it, so the parent is compared as
  // well.
  const bool fromField = focus && (focus == m_pFindCombo || focus->GetParent() == m_pFindCombo);
  EnableControls(false);
  (this->*search)();
  Refresh();
  // Enabled before the focus is set, as a disabled control cannot take it.
  EnableControls(true);
  if (IsShown()) (fromField ? static_cast<wxWindow*>(m_pFindCombo) : button)->SetFocus();
}

void CFindRepDialog::OnFindNext() { RunSearch(&CFindRepDialog::FindNext, m_pFindNext); }

void CFindRepDialog::OnFindPrevious() { RunSearch(&CFindRepDialog::FindPrevious, m_pFindPrev); }

void CFindRepDialog::OnReplace() {
  if (!m_bReplaceLayout) {
    COrvaloUnekView* view = ActivePageView();
    if (view && !view->HasPermission(VIEW_PERM_MODIFY)) {
      ShowMessageUtf8("The permissions set for this document do not allow editing.\n"
                      "Choose Document->Security... to modify the permissions.");
      return;
    }
    ShowReplaceLayout(false);
    m_pReplaceCombo->SetFocus();
    return;
  }
  if (!CanReplace() || !CanSearch()) return;
  // The setting is global to the engine, and the call hands back the previous value. It is
  // restored here and not in Replace, which has several early returns.
  const int32_t remedy = zpSetOversetRemedy(0);
  EnableControls(false);
  Replace();
  zpSetOversetRemedy(remedy);
  EnableControls(true);
  if (IsShown()) m_pReplaceBtn->SetFocus();
}

// Counts the page's matches from its first one until one starts at the same line and character. If
// it is the third, the result is 2; if it is not met at all, 0. The count runs on a search of its
// own, which leaves m_pFind alone, and the match stays with the caller.
int32_t CFindRepDialog::OrdinalOnPage(COrvaloUnekView* view, ZPTLSelect* match, int32_t page) {
  ZPTLine* line = nullptr;
  int32_t index = 0;
  if (!zpTLSelectGetStart(match, &line, &index)) return 0;
  DVKFind* find = CreateFind(view);
  if (!find) return 0;
  dvkFindSetPageRange(find, page, page);
  int32_t ordinal = 0, found = 0;
  while (ZPTLSelect* other = dvkFindNext(find)) {
    ZPTLine* otherLine = nullptr;
    int32_t otherIndex = 0;
    const bool same = zpTLSelectGetStart(other, &otherLine, &otherIndex) && otherLine == line && otherIndex == index;
    free(other);
    if (same) {
      found = ordinal;
      break;
    }
    ordinal++;
  }
  dvkFindFree(find);
  dvkErrorClear();
  return found;
}

// Takes over the match and frees it once it is shown; callers must not touch it afterwards. What
// remains of it is the place, which is enough to find it again.
void CFindRepDialog::TakeMatch(COrvaloUnekView* view, ZPTLSelect* match, const FindMatchPlace& place) {
  m_current = place;
  m_bAfterReplace = false;
  ShowMatch(view, match, place);
  free(match);
  // The editor notes the selection it shows now: a later move of the caret is the person's.
  if (CTextEditor* editor = view->FindTextEditor()) editor->IsSelectionUnchanged();
  const wxString found = wxString::Format("Found on page %d", place.page + 1);
  m_lastStatus = found;
  m_pStatus->SetLabel(found);
  m_pStatus->Show();
  ShowFrameStatus(found);
  m_bFound = true;
}

// Starts from the place of the last match, passes over what was already shown and takes the next
// one. The last match must still be valid for this document, otherwise the search begins at the
// current page or at the caret.
void CFindRepDialog::FindNext() {
  COrvaloUnekView* view = ActivePageView();
  if (!view || !CanSearch()) return;
  wxBusyCursor wait;
  ForgetIfOtherDocument(view);
  // The caret or the selection moved since the last match was shown: the search starts again
  // from the caret.
  CTextEditor* editor = view->FindTextEditor();
  m_bFromCaret = false;
  // After a replacement the caret has been moved by the replacing and not by the user, so the
  // check is left out and the place kept.
  if (m_current.valid() && !m_bAfterReplace && editor && !editor->IsSelectionUnchanged()) {
    ForgetCurrent();
    m_bFromCaret = editor->Cursor().HasCaret();
  }
  // A search from the last match passes over the matches of its page up to it (and over it, unless
  // it was replaced): each press searches afresh, from that page on and round to it.
  const bool continued = m_current.valid();
  const FindMatchPlace from = m_current;
  // If the match shown has ordinal 2, three matches (0, 1 and 2) are passed over. If it was just
  // replaced, its text no longer matches and the following one has moved up to ordinal 2, so only
  // two are.
  const int32_t skip = continued ? from.ordinal + (m_bAfterReplace ? 0 : 1) : 0;
  m_nSearchMode = 0;
  FreeFind();
  m_pFind = populateFindInfo(false, false);
  const bool fromCaret = m_bFromCaret;
  m_bFromCaret = false;
  if (!m_pFind) {
    if (dvkErrorGetCode()) ShowLastError();
    return;
  }
  AddToHistory(m_pFindCombo, m_pFindCombo->GetValue());
  SetBusy(true);
  ZPTLSelect* match = nullptr;
  FindMatchPlace place;
  {
    wxWindowDisabler others(this);
    int32_t page = -1, seen = 0;
    // The ordinal starts from 0 again when the page changes. Passing over applies to the starting
    // page alone, also when the search comes round to it, so the match already shown is not
    // offered again as a new one. Each match passed over is freed here.
    while ((match = dvkFindNext(m_pFind)) != nullptr) {
      place = placeOf(match);
      if (place.page != page) {
        page = place.page;
        seen = 0;
      }
      place.ordinal = seen++;
      if (!(continued && place.page == from.page && place.ordinal < skip)) break;
      free(match);
    }
  }
  // Read before anything else can alter the error state; it tells an end without a match from a
  // failed or cancelled search.
  const int rc = dvkErrorGetCode();
  FreeFind();
  ClearStatus();
  // A search from the caret counts the matches of the page from there: the place is counted
  // from the page's first match again, as Replace finds the match by it.
  if (match && fromCaret) place.ordinal = OrdinalOnPage(view, match, place.page);
  if (match) {
    // A match ends the walk through the portfolio. The next search that runs out of matches sets a
    // new starting point.
    m_pWalkStart = nullptr;
    TakeMatch(view, match, place);
  } else if (rc && rc != DVK_ERR_CANCEL && !m_bStop) {
    ShowLastError();
  } else {
    // The next press starts again at the current page.
    ForgetCurrent();
    // A portfolio's search goes on from the top of each following member.
    const NextDocument next = m_bStop ? NextDocument::None : ShowNextSearchedDocument();
    if (next == NextDocument::Moved) {
      // The controls are released before the search starts over, because the inner call sets them
      // busy and releases them for itself.
      SetBusy(false);
      FindNext();
      return;
    }
    if (next == NextDocument::None) NotFound(!continued);
  }
  SetBusy(false);
}

// Moved means that the next member is open and is to be searched from its top. None means that the
// range is no portfolio or the walk is over. Failed means that the member could not be opened and
// the user has been told, so callers add no message.
FindRepBaseDlg::NextDocument CFindRepDialog::ShowNextSearchedDocument() {
  COrvaloUnekView* view = m_range.kind == SEARCH_PORTFOLIO ? ActivePageView() : nullptr;
  ZPDoc* pdf = view ? view->GetPdfDoc() : nullptr;
  if (!pdf) return NextDocument::None;
  // The first step of a walk fixes where it ends. Begun at the second of three members, it shows
  // the third and the first and stops when the second would be next.
  if (!m_pWalkStart) m_pWalkStart = pdf;
  // The window shows the portfolio itself, or one of its members.
  ZPDoc* next = zpDocGetCollectionParent(pdf) ? zpDocOpenNextCollectionFile(pdf)
                : zpDocIsCollection(pdf) && zpDocGetCollectionCount(pdf) > 0 ? zpDocOpenCollectionFile(pdf, 0)
                                                                             : nullptr;
  if (!next || next == m_pWalkStart) {
    m_pWalkStart = nullptr;
    dvkErrorClear();
    return NextDocument::None;
  }
  // A walk that began on the portfolio's own pages never comes back to them (the members wrap
  // round among themselves): it ends when it comes round to the first member it showed.
  if (m_pWalkStart == pdf && !zpDocGetCollectionParent(pdf)) m_pWalkStart = next;
  if (view->OpenCollectionMember(zpDocGetCollectionIndex(next)) != 0) {
    m_pWalkStart = nullptr;
    ShowLastError();
    return NextDocument::Failed;
  }
  // The search and the place belong to the document just left.
  DropFind();
  return NextDocument::Moved;
}

void CFindRepDialog::FindPrevious() {
  COrvaloUnekView* view = ActivePageView();
  if (!view || !CanSearch()) return;
  wxBusyCursor wait;
  ForgetIfOtherDocument(view);
  AddToHistory(m_pFindCombo, m_pFindCombo->GetValue());
  // The engine searches forwards: each page, from the last match's (or the current) page backwards
  // and round, is searched whole and the last match before the current one taken.
  const int32_t count = view->GetDocument()->GetPageCount();
  const FindMatchPlace origin = m_current;
  // Without a last match the walk backwards begins at the current page, whose own matches are then
  // looked at only at the very end of the round.
  const int32_t startPage = origin.valid() ? origin.page : std::max(0, view->GetCurPageNum());
  ZPTLSelect* chosen = nullptr;
  FindMatchPlace chosenPlace;
  int rc = 0;
  m_nSearchMode = 0;
  SetBusy(true);
  {
    wxWindowDisabler others(this);
    // Only the pages of the range count.
    int32_t lo = 0, hi = count - 1;
    // The loop still steps through the whole document but skips pages outside these bounds, so the
    // order backwards and round stays the same for any range.
    if (m_range.kind == SEARCH_PAGE_RANGE) {
      lo = std::clamp(m_range.from - 1, 0, count - 1);
      hi = std::clamp(m_range.to - 1, lo, count - 1);
    } else if (m_range.kind == SEARCH_PAGE) {
      lo = hi = std::clamp(view->GetCurPageNum(), 0, count - 1);
    }
    for (int32_t step = 0; step <= count && !chosen && !m_bStop && !rc; step++) {
      // Keeps the page in bounds when the count goes below zero: with ten pages, a start at index
      // 2 and step 3, -1 becomes 9, the last page.
      const int32_t page = ((startPage - step) % count + count) % count;
      if (page < lo || page > hi) continue;
      // The index counts from 0, so index 1 is page 2: even pages are those with an odd index, and
      // the others are skipped here.
      if ((m_range.oddEven == RESTRICT_EVEN && page % 2 == 0) || (m_range.oddEven == RESTRICT_ODD && page % 2 == 1))
        continue;
      FreeFind();
      m_pFind = CreateFind(view);
      if (!m_pFind) {
        rc = dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
        break;
      }
      dvkFindSetPageRange(m_pFind, page, page);
      // On the first page only the matches before the current one count (none without one); back
      // on it after the round of the document, every one does.
      const int32_t limit = step == 0 && step != count ? (origin.valid() ? origin.ordinal : 0) : INT32_MAX;
      int32_t ordinal = 0;
      // Each match read replaces the one before, so the last one within the limit is left. The
      // outer loop ends as soon as a page has given one.
      while (ordinal < limit) {
        ZPTLSelect* match = dvkFindNext(m_pFind);
        if (!match) break;
        free(chosen);
        chosen = match;
        chosenPlace = placeOf(match);
        chosenPlace.ordinal = ordinal++;
      }
      if (dvkErrorGetCode() && dvkErrorGetCode() != DVK_ERR_CANCEL) rc = dvkErrorGetCode();
      // The engine's own cancel is turned into the flag, so that the code below treats both kinds
      // of stop alike and drops a match from a page that was not read to the end.
      if (m_pFind->cancelled) m_bStop = 1;
    }
  }
  FreeFind();
  ClearStatus();
  if (chosen && !m_bStop) {
    TakeMatch(view, chosen, chosenPlace);
  } else {
    free(chosen);
    if (rc && !m_bStop) ShowLastError();
    else NotFound(true);
  }
  SetBusy(false);
}

// Changes the match on view and then moves on with FindNext. On the first press, with no match
// yet, it only finds, so the user sees a text before it is changed. A cancel or an error ends it
// without moving on.
void CFindRepDialog::Replace() {
  COrvaloUnekView* view = ActivePageView();
  if (!view) return;
  // Replacing changes what the listed matches are: the list goes.
  if (CFindResults* r = GetFindResults(m_pFrame, false)) {
    r->Clear();
    r->Hide();
  }
  ForgetIfOtherDocument(view);
  // The match shown is found again on its page and replaced; without one Replace only finds.
  if (m_bFound && m_current.valid()) {
    wxBusyCursor wait;
    m_nSearchMode = 0;
    FreeFind();
    m_pFind = CreateFind(view);
    ZPTLSelect* match = nullptr;
    if (m_pFind) {
      dvkFindSetPageRange(m_pFind, m_current.page, m_current.page);
      // The engine's match was freed when it was shown, so it is fetched again by counting:
      // ordinal 2 takes three calls, and the first two results are freed. If the page now has
      // fewer matches, nothing is replaced.
      for (int32_t i = 0; i <= m_current.ordinal; i++) {
        free(match);
        match = dvkFindNext(m_pFind);
        if (!match) break;
      }
    }
    int rc = 0;
    if (match) {
      populateReplaceInfo(false, false);
      rc = m_pReplace ? 0 : dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
      const ichar* previous = nullptr;
      // May put another text into the info for this one match and hand back the one it displaced.
      if (!rc) rc = dvkReplaceAlterText(m_pFind, m_pReplace, &previous);
      if (!rc) {
        zpReplaceInfoClearChanges(m_pReplace);
        const ZPEditOptions options = TEViewOptions(view);
        ZPTypingScope typing(&options);
        rc = dvkReplaceOne(m_pFind, m_pReplace, match);
        zpReplaceInfoClearChanges(m_pReplace);
      }
      // The text made for this match is freed and the dialog's own is put back. Only then may
      // ReleaseReplaceTexts run, which drops the pointer without freeing it.
      if (previous) {
        free(const_cast<ichar*>(m_pReplace->text));
        m_pReplace->text = previous;
      }
      free(match);
      AddToHistory(m_pReplaceCombo, m_pReplaceCombo->GetValue());
      ReleaseReplaceTexts();
    }
    FreeFind();
    if (rc == DVK_ERR_CANCEL) return;
    if (rc) {
      ShowLastError();
      return;
    }
    if (match) {
      view->GetDocument()->SetModifiedFlag(true);
      view->RedrawEditedPages();
      // The replaced text is no match any more: the next one takes its place on the page.
      m_bAfterReplace = true;
    }
  }
  FindNext();
}

void CFindRepDialog::OnFindAll() {
  CFindResults* results = GetFindResults(m_pFrame);
  COrvaloUnekView* view = ActivePageView();
  if (!results || !view || !CanSearch() || IsBusy()) return;
  SetBusy(true);
  EnableControls(false);
  // Every match of the range, formats and options, in page order.
  m_nSearchMode = 1;
  FreeFind();
  // Made without a start position, so the caret and the current page do not decide where the list
  // begins.
  m_pFind = populateFindInfo(false, true);
  int found = -1;
  if (m_pFind) {
    AddToHistory(m_pFindCombo, m_pFindCombo->GetValue());
    found = results->FindAllWith(view, m_pFind, m_pFindCombo->GetValue(), m_pMatchCase->GetValue(),
                                 m_pWholeWords->GetValue() && m_pWholeWords->IsEnabled(), m_pWildcards->GetValue());
  }
  FreeFind();
  ClearStatus();
  EnableControls(true);
  SetBusy(false);
  if (found < 0) ShowLastError();
  m_pShowResults->SetLabel(ShowResultsButtonLabel(results->IsShown()));
}

// Keeps the button's wording in step when the results window is shown or hidden by other means
// than this button.
void CFindRepDialog::ResultsShown(bool shown) {
  if (m_pShowResults) m_pShowResults->SetLabel(ShowResultsButtonLabel(shown));
}

void CFindRepDialog::OnShowResults() {
  CFindResults* results = GetFindResults(m_pFrame);
  if (!results) return;
  if (results->IsShown()) {
    results->Hide();
  } else {
    results->ShowFileNameColumn(false);
    results->Show();
  }
  m_pShowResults->SetLabel(ShowResultsButtonLabel(results->IsShown()));
}

void CFindRepDialog::OnReplaceAll() {
  // The same button stops a run: a second press arrives through the events that the run lets
  // through, sets the flag and leaves the rest to the run.
  if (RequestStop()) return;
  if (!CanReplace() || !CanSearch()) return;
  EnableControls(false);
  // Switched on again right after the other controls went off, because this button has to take the
  // press that stops the run.
  m_pReplaceAll->Enable();
  if (CFindResults* r = GetFindResults(m_pFrame, false)) {
    r->Clear();
    r->Hide();
  }
  ReplaceAll();
  EnableControls(true);
  Refresh();
}

void CFindRepDialog::OnCharHook(wxKeyEvent& event) {
  // Shift+Enter and Shift+F3 search backwards, F3 forwards.
  const int key = event.GetKeyCode();
  // Plain Enter is not taken here and goes on to the field or the default button. During a run
  // these keys start nothing, as a search inside a search would free the one in use.
  if (!IsBusy() && (key == WXK_F3 || ((key == WXK_RETURN || key == WXK_NUMPAD_ENTER) && event.ShiftDown()))) {
    if (event.ShiftDown()) OnFindPrevious();
    else OnFindNext();
    return;
  }
  if (key != WXK_ESCAPE) {
    event.Skip();
    return;
  }
  // Escape stops a running search; otherwise it hides the bar.
  if (IsBusy()) m_bStop = 1;
  else Hide();
}

void CFindRepDialog::OnCloseWindow(wxCloseEvent& event) {
  // Closing during a run stops it and keeps the window; otherwise the bar is only hidden.
  if (IsBusy()) {
    m_bStop = 1;
    if (event.CanVeto()) event.Veto();
    return;
  }
  // Hiding in place of closing keeps the fields, the formats and the last match for the next time.
  // A close that cannot be refused goes on to the normal handling.
  if (event.CanVeto()) {
    event.Veto();
    Hide();
    return;
  }
  event.Skip();
}
