#include "gui/text/findrepdialog.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>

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
#include "edit/dvkfind.h"
#include "edit/dvkreplace.h"
#include "edit/zpreplace.h"
#include "edit/zpselect.h"
#include "gui/controls/appprefs.h"
#include "gui/controls/combohistory.h"
#include "gui/controls/messagebox.h"
#include "gui/text/findresults.h"
#include "gui/view/docprogress.h"
#include "gui/view/orvalounekdoc.h"
#include "gui/view/orvalounekview_public.h"
#include "gui/view/texteditor.h"
#include "gui/view/viewhost.h"
#include "pdf/zpsettings.h"
#include "platform/gui/msgbox.h"
#include "platform/gui/profile.h"
#include "runtime/diag.h"
#include "runtime/ichar.h"
#include "text/zptline.h"
#include "text/zptlselect.h"

namespace {

constexpr int kFindReplaceDialogId = 4034;  // its histories are the profile's "Find Replace"
constexpr int64_t kPumpEveryMs = 500;
constexpr int64_t kPumpForMs = 250;
const char* const kReplaceAllLabel = "Re&place All";
const char* const kStopLabel = "&Stop";

// The state the window tests read is written again after what the bar changed.
void writeTestState() {
  if (ViewAppState* app = GetViewAppState()) app->WriteTestState();
}

int64_t nowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Where the match starts and what it covers on that page.
FindMatchPlace placeOf(ZPTLSelect* match) {
  FindMatchPlace place;
  ZPTLine* line = nullptr;
  int32_t index = 0;
  if (!match || !zpTLSelectGetStart(match, &line, &index) || !line) return place;
  place.page = zpTLGetPageNum(line);
  if (zpTLSelectionGetBBox(match, place.page, &place.box) != 0) place.box = ZPRect{0, 0, 0, 0};
  dvkErrorClear();
  return place;
}

}  // namespace

// ---- The base ------------------------------------------------------------------------------------

FindRepBaseDlg::FindRepBaseDlg(const wxString& section) : m_section(section) {
  m_frameStatusTimer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { ShowFrameStatus(m_pendingFrameStatus); });
}

void FindRepBaseDlg::ShowFrameStatus(const wxString& text) {
  if (!m_pFrame) return;
  if (text != m_pendingFrameStatus) m_nFrameStatusTries = 0;
  m_pendingFrameStatus = text;
  m_pFrame->ShowStatusText(text);
  const wxString* shown = m_pFrame->LastStatusText();
  if (shown && *shown != text && ++m_nFrameStatusTries < 8) m_frameStatusTimer.StartOnce(300);
  else writeTestState();
}

FindRepBaseDlg::~FindRepBaseDlg() {
  FreeFind();
  ReleaseReplaceTexts();
  zpReplaceInfoFree(m_pReplace);
}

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
  m_pStop->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { m_bStop = 1; });
  row->Add(m_pStatus, 1, wxALIGN_CENTRE_VERTICAL | wxALL, FromDIP(3));
  row->Add(m_pChanges, 0, wxALIGN_CENTRE_VERTICAL | wxALL, FromDIP(3));
  row->Add(m_pStop, 0, wxALL, FromDIP(2));
  sizer->Add(row, 0, wxEXPAND);
}

void FindRepBaseDlg::SetChangeCounter(const wxString& text) {
  if (m_pChanges) m_pChanges->SetLabel(text);
}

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

bool FindRepBaseDlg::RequestStop() {
  if (!m_pReplaceAll || m_pReplaceAll->GetLabel() != kStopLabel) return false;
  m_bStop = 1;
  return true;
}

void FindRepBaseDlg::ClearStatus() {
  m_lastStatus.clear();
  if (m_pStatus) m_pStatus->SetLabel("");
  SetChangeCounter("");
  ShowFrameStatus("");
  Refresh();
}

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
  if (now - m_lastPumpMs > kPumpEveryMs || now < m_lastPumpMs) {
    m_lastPumpMs = now;
    if (PumpMessages() < 0) m_bStop = 1;
  }
  // Escape, the Stop button and closing the dialog arrive through the events just let through.
  return m_bStop != 0;
}

int FindRepBaseDlg::PumpMessages() {
  wxEventLoopBase* loop = wxEventLoopBase::GetActive();
  if (!loop) return 0;
  const int64_t start = nowMs();
  do {
    if (loop->IsYielding()) break;
    loop->Yield(true);
    if (!loop->IsRunning()) return -1;
  } while (loop->Pending() && nowMs() - start < kPumpForMs);
  return 0;
}

int FindRepBaseDlg::FindProgressCallback(const char* message, int32_t, void* dialog) {
  auto* self = static_cast<FindRepBaseDlg*>(dialog);
  if (!self) return 0;
  const wxString text = wxString::FromUTF8(message ? message : "");
  // Progress may be dropped by the bar; it is not offered again.
  self->m_frameStatusTimer.Stop();
  self->m_pendingFrameStatus = text;
  if (self->m_pFrame) self->m_pFrame->ShowStatusText(text);
  writeTestState();
  if (self->ShowProgress(text)) {
    self->ShowFrameStatus("");
    return DVK_ERR_CANCEL;
  }
  return 0;
}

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

void FindRepBaseDlg::ReleaseReplaceTexts() {
  if (m_pReplace) {
    m_pReplace->text = nullptr;
    m_pReplace->fontName = nullptr;
  }
  m_replaceText.clear();
}

void FindRepBaseDlg::ReplaceAll() {
  COrvaloUnekView* view = ActivePageView();
  m_nTotal = 0;
  if (m_pReplaceAll && m_pReplaceAll->GetLabel() == kStopLabel) return;
  if (!view) return;
  COrvaloUnekDoc* doc = view->GetDocument();
  ZPDoc* pdf = view->GetPdfDoc();
  if (!doc || !pdf) return;
  if (IsBatchRun()) {
    // Runs in batches saved to numbered files come with the batch saving; nothing is changed.
    dvkErrorNotInVersion("FindRepBaseDlg::ReplaceAll in batches");
    ShowLastError();
    return;
  }
  if (m_pReplaceAll) m_pReplaceAll->SetLabel(kStopLabel);
  SetBusy(true);
  FreeFind();
  m_nSearchMode = 1;
  m_pFind = populateFindInfo(false, false);
  auto restoreButton = [this] {
    if (m_pReplaceAll) m_pReplaceAll->SetLabel(kReplaceAllLabel);
  };
  if (!m_pFind) {
    restoreButton();
    SetBusy(false);
    return;
  }
  AddToHistory(FindCombo(), FindCombo() ? FindCombo()->GetValue() : wxString());
  int rc = 0;
  int32_t changes = 0;
  wxString unopened;
  {
    wxBusyCursor wait;
    // Nothing else may close the document or start another search while the run lets events through.
    wxWindowDisabler others(this);
    const int32_t page = view->GetCurPageNum();
    const double zoom = view->GetZoomFactor();
    const int zoomMode = view->GetZoomMode();
    const ViewPoint scroll = view->GetLayout().GetDeviceScrollPosition();
    SetChangeCounter("");
    m_bReplaceRunning = 1;
    populateReplaceInfo(true, false);
    if (m_pReplace && m_pReplace->text && ReplaceCombo()) AddToHistory(ReplaceCombo(), ReplaceCombo()->GetValue());
    ZPSelect* select = zpDocGetSelect(pdf);
    const bool grouped =
        select && zpSelectUndoBeginMarkIChar(select, m_bRedact ? u"Redact All" : u"Replace All", view->GetMouseMode()) == 0;
    if (!grouped) dvkErrorClear();
    {
      // The run lets events through itself (its progress callback pumps): the paints, timers and
      // idle work that come meanwhile must leave the document alone, as in a save.
      DocWorkScope holding(GetDocRunway());
      const ZPEditOptions options = TEViewOptions(view);
      ZPTypingScope typing(&options);
      rc = m_pReplace && holding.Progress() ? dvkReplaceAll(m_pFind, m_pReplace) : dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
    }
    changes = m_pReplace ? zpReplaceInfoChangeCount(m_pReplace) : 0;
    // Pages that would not open for editing were not searched: the user is told which.
    if (m_pFind->unopenedPages > 0)
      unopened = wxString::Format("\n%d page(s) could not be searched. Page %d could not be opened for editing: %s",
                                  m_pFind->unopenedPages, m_pFind->firstUnopenedPage + 1,
                                  wxString::FromUTF8(m_pFind->unopenedReason));
    // What was replaced before a stop or a failure stays, and undoes as one step.
    if (grouped && zpSelectUndoEndMark(select) != 0 && changes == 0) dvkErrorClear();
    ReleaseReplaceTexts();
    m_bReplaceRunning = 0;
    if (changes > 0) {
      doc->SetModifiedFlag(true);
      view->RedrawEditedPages();
    } else {
      view->SetZoom(zoom, zoomMode);
      if (page >= 0) view->GoToPage(page);
      view->ScrollToPosition(scroll);
    }
    m_nTotal += changes;
  }
  FreeFind();
  DocumentChanged();
  restoreButton();
  ClearStatus();
  SetBusy(false);
  const bool stopped = m_bStop != 0 || rc == DVK_ERR_CANCEL;
  m_bStop = 0;
  if (rc && !stopped) ShowLastError();
  AfxMessageBox(wxString::Format(m_bRedact ? "Redacted %d occurrences" : "Replaced %d occurrences in text\n", m_nTotal) +
                    unopened,
                MB_OK | (unopened.empty() ? MB_ICONINFORMATION : MB_ICONEXCLAMATION));
  writeTestState();
}

// ---- The find bar ----------------------------------------------------------------------------------

CFindRepDialog::CFindRepDialog() : FindRepBaseDlg("FindRep") {}

CFindRepDialog::~CFindRepDialog() {
  ForgetCurrent();
}

bool CFindRepDialog::Create(ViewHost* frame) {
  m_pFrame = frame;
  if (!wxDialog::Create(frame ? frame->HostWindow() : nullptr, wxID_ANY, "Find", wxDefaultPosition, wxDefaultSize,
                        wxCAPTION | wxCLOSE_BOX | wxSYSTEM_MENU | wxRESIZE_BORDER))
    return false;
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  row->Add(new wxStaticText(this, wxID_ANY, "Fi&nd:"), 0, wxALIGN_CENTRE_VERTICAL | wxALL, FromDIP(3));
  m_pFindCombo = new wxComboBox(this, wxID_ANY, "", wxDefaultPosition, wxSize(FromDIP(180), -1), 0, nullptr,
                                wxTE_PROCESS_ENTER);
  row->Add(m_pFindCombo, 1, wxALIGN_CENTRE_VERTICAL | wxALL, FromDIP(2));
  m_pReplaceLabel = new wxStaticText(this, wxID_ANY, "R&eplace:");
  row->Add(m_pReplaceLabel, 0, wxALIGN_CENTRE_VERTICAL | wxALL, FromDIP(3));
  m_pReplaceCombo = new wxComboBox(this, wxID_ANY, "", wxDefaultPosition, wxSize(FromDIP(160), -1), 0, nullptr,
                                   wxTE_PROCESS_ENTER);
  row->Add(m_pReplaceCombo, 1, wxALIGN_CENTRE_VERTICAL | wxALL, FromDIP(2));
  m_pFindNext = new wxButton(this, wxID_ANY, "&Find Next");
  m_pFindPrev = new wxButton(this, wxID_ANY, "Find Pre&vious");
  m_pReplaceBtn = new wxButton(this, wxID_ANY, "&Replace >>");
  m_pReplaceAll = new wxButton(this, wxID_ANY, kReplaceAllLabel);
  m_pFindAll = new wxButton(this, wxID_ANY, "Find &All");
  m_pFindAll->Disable();
  m_pShowResults = new wxButton(this, wxID_ANY, ShowResultsButtonLabel(false));
  for (wxButton* b : {m_pFindNext, m_pFindPrev, m_pReplaceBtn, m_pReplaceAll, m_pFindAll, m_pShowResults})
    row->Add(b, 0, wxALL, FromDIP(2));
  sizer->Add(row, 0, wxEXPAND);
  auto* options = new wxBoxSizer(wxHORIZONTAL);
  m_pMatchCase = new wxCheckBox(this, wxID_ANY, "Match &case");
  m_pWholeWords = new wxCheckBox(this, wxID_ANY, "&Whole words");
  m_pMatchCase->SetToolTip("Take capitalisation into account during the search");
  m_pWholeWords->SetToolTip("Match only entire words, not work fragments");
  m_pFindCombo->SetToolTip("Enter the text to find");
  options->Add(m_pMatchCase, 0, wxALL, FromDIP(3));
  options->Add(m_pWholeWords, 0, wxALL, FromDIP(3));
  sizer->Add(options, 0);
  AddStatusControls(this, sizer);
  SetSizerAndFit(sizer);

  // The options of the last session.
  m_pMatchCase->SetValue(GetProfileInt(m_section, "Match case", GetProfileInt("Find Replace", "Match Case", 0)) != 0);
  m_pWholeWords->SetValue(GetProfileInt(m_section, "Whole Words", GetProfileInt("Find Replace", "Whole Word", 0)) != 0);
  LoadHistory();

  m_pFindNext->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnFindNext(); });
  m_pFindPrev->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnFindPrevious(); });
  m_pReplaceBtn->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnReplace(); });
  m_pReplaceAll->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnReplaceAll(); });
  m_pFindAll->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnFindAll(); });
  m_pShowResults->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnShowResults(); });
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
  // The work mode and the active document change under the bar: the replace buttons follow them
  // each time the bar is activated. (Not through idle update events, which held up the page
  // view's drawing.)
  Bind(wxEVT_ACTIVATE, [this](wxActivateEvent& e) {
    if (e.GetActive() && !IsBusy()) UpdateButtons();
    e.Skip();
  });
  Bind(wxEVT_CHAR_HOOK, &CFindRepDialog::OnCharHook, this);
  Bind(wxEVT_CLOSE_WINDOW, &CFindRepDialog::OnCloseWindow, this);
  InitFromSelection(false);
  Hide();
  return true;
}

void CFindRepDialog::LoadHistory() {
  LoadComboHistory(m_pFindCombo, "Find Save", kFindReplaceDialogId);
  LoadComboHistory(m_pReplaceCombo, "Replace Save", kFindReplaceDialogId);
}

void CFindRepDialog::SaveHistory() {
  if (m_pFindCombo) SaveComboHistory(m_pFindCombo, "Find Save", kFindReplaceDialogId);
  if (m_pReplaceCombo) SaveComboHistory(m_pReplaceCombo, "Replace Save", kFindReplaceDialogId);
  if (!m_pMatchCase || !m_pWholeWords) return;
  WriteProfileInt("Find Replace", "Match Case", m_pMatchCase->GetValue());
  WriteProfileInt("Find Replace", "Whole Word", m_pWholeWords->GetValue());
  WriteProfileInt(m_section, "Match case", m_pMatchCase->GetValue());
  WriteProfileInt(m_section, "Whole Words", m_pWholeWords->GetValue());
}

void CFindRepDialog::AddToHistory(wxComboBox* combo, const wxString& text) {
  if (AddComboHistory(combo, text)) SaveHistory();
}

void CFindRepDialog::InitFromSelection(bool preFill) {
  // The text selection that would fill the find field comes with the in-place text editor; the
  // field keeps what was typed before.
  (void)preFill;
  if (IsShown()) {
    m_pFindCombo->SetFocus();
    m_pFindCombo->SelectAll();
  }
  SetTitle("Find");
  m_pReplaceBtn->SetLabel(wxString("&Replace") + " >>");
  for (wxWindow* w : std::initializer_list<wxWindow*>{m_pReplaceCombo, m_pReplaceLabel, m_pReplaceAll}) w->Hide();
  m_bReplaceLayout = false;
  UpdateButtons();
  m_pReplaceBtn->Enable(!IsBusy() && m_pFrame && m_pFrame->WorkMode() == 2);
  m_pFindNext->SetDefault();
  Layout();
  Fit();
}

void CFindRepDialog::ShowReplaceLayout(bool preFill) {
  (void)preFill;  // (as InitFromSelection)
  m_pFindCombo->SetFocus();
  m_pFindCombo->SelectAll();
  if (!m_bReplaceLayout) {
    if (!m_bRedact) {
      SetTitle("Replace");
      m_pReplaceBtn->SetLabel("&Replace");
    }
    for (wxWindow* w : std::initializer_list<wxWindow*>{m_pReplaceCombo, m_pReplaceLabel, m_pReplaceAll}) w->Show();
    m_bReplaceLayout = true;
    Layout();
    Fit();
  }
  UpdateButtons();
}

bool CFindRepDialog::CanSearch() const { return m_pFindCombo && !m_pFindCombo->GetValue().empty(); }

bool CFindRepDialog::CanReplace() const {
  COrvaloUnekView* view = m_pFrame ? m_pFrame->ActiveView() : nullptr;
  return m_pFrame && m_pFrame->WorkMode() == 2 && view && view->HasPermission(VIEW_PERM_MODIFY);
}

void CFindRepDialog::UpdateButtons() {
  if (!m_pFindNext) return;
  const bool search = CanSearch() && !IsBusy();
  m_pFindNext->Enable(search);
  m_pFindPrev->Enable(search);
  if (m_pFindAll) m_pFindAll->Enable(search);
  if (m_bReplaceLayout) {
    m_pReplaceBtn->Enable(search && CanReplace());
    if (m_pReplaceAll->GetLabel() != kStopLabel) m_pReplaceAll->Enable(search && CanReplace());
  } else {
    m_pReplaceBtn->Enable(!IsBusy() && CanReplace());
  }
  // Whole words only for a text of letters and digits.
  bool wordy = true;
  for (wxUniChar c : m_pFindCombo->GetValue()) wordy = wordy && wxIsalnum(c);
  if (!wordy) m_pWholeWords->SetValue(false);
  m_pWholeWords->Enable(wordy);
}

void CFindRepDialog::EnableControls(bool enabled) {
  for (wxWindow* w : std::initializer_list<wxWindow*>{m_pFindNext, m_pFindPrev, m_pMatchCase, m_pFindCombo,
                                                       m_pWholeWords, m_pReplaceBtn, m_pReplaceAll, m_pFindAll})
    if (w) w->Enable(enabled);
  m_pReplaceCombo->Enable(enabled);
  if (enabled) UpdateButtons();
}

void CFindRepDialog::SetSearch(const wxString& text, bool matchCase, bool wholeWords) {
  m_pFindCombo->ChangeValue(text);
  m_pMatchCase->SetValue(matchCase);
  m_pWholeWords->SetValue(wholeWords);
  DropFind();
  UpdateButtons();
}

void CFindRepDialog::SetReplacement(const wxString& text) { m_pReplaceCombo->ChangeValue(text); }

void CFindRepDialog::DropFind() {
  FreeFind();
  ForgetCurrent();
}

void CFindRepDialog::ForgetCurrent() {
  m_current = FindMatchPlace{};
  m_bFound = false;
  m_bAfterReplace = false;
}

void CFindRepDialog::DocumentChanged() { ForgetCurrent(); }

COrvaloUnekView* CFindRepDialog::ActivePageView() {
  COrvaloUnekView* view = m_pFrame ? m_pFrame->ActiveView() : nullptr;
  COrvaloUnekDoc* doc = view ? view->GetDocument() : nullptr;
  return doc && doc->GetEditorDoc() && view->GetPdfDoc() ? view : nullptr;
}

void CFindRepDialog::ForgetIfOtherDocument(COrvaloUnekView* view) {
  const DVKDoc* doc = view->GetDocument()->GetEditorDoc();
  if (doc != m_pSearchedDoc || m_current.page >= view->GetDocument()->GetPageCount()) ForgetCurrent();
  m_pSearchedDoc = doc;
}

bool CFindRepDialog::IsBatchRun() {
  COrvaloUnekView* view = ActivePageView();
  AppPrefs* prefs = GetAppPrefs();
  const int batch = prefs && prefs->batchPages > 0 ? prefs->batchPages : 150;
  return view && batch < view->GetDocument()->GetPageCount();
}

void CFindRepDialog::GetPageSpan(int32_t* first, int32_t* last) {
  COrvaloUnekView* view = ActivePageView();
  *first = 0;
  *last = view ? view->GetDocument()->GetPageCount() - 1 : 0;
}

DVKFind* CFindRepDialog::CreateFind(COrvaloUnekView* view) {
  const std::u16string text = IstrFromWxString(m_pFindCombo->GetValue());
  if (text.empty()) return nullptr;
  DVKFind* find = dvkFindCreate(view->GetDocument()->GetEditorDoc(), text.c_str(), m_pMatchCase->GetValue() ? 1 : 0,
                                m_pWholeWords->GetValue() && m_pWholeWords->IsEnabled() ? 1 : 0);
  if (!find) return nullptr;
  dvkFindSetZPDoc(find, view->GetPdfDoc());
  FindTakePrefs(find);
  dvkFindSetCallback(find, &FindRepBaseDlg::FindProgressCallback, this);
  return find;
}

DVKFind* CFindRepDialog::populateFindInfo(bool, bool noStartPosition) {
  COrvaloUnekView* view = ActivePageView();
  if (!view) return nullptr;
  DVKFind* find = CreateFind(view);
  if (!find) return nullptr;
  // From the beginning of the page of the last match (an interactive search) or of the current
  // page, to the end of the document and round to there.
  if (!noStartPosition) {
    const int32_t page = m_nSearchMode == 0 && m_current.valid() ? m_current.page : view->GetCurPageNum();
    dvkFindSetStart(find, page < 0 ? 0 : page, nullptr, 0);
  }
  return find;
}

void CFindRepDialog::RestartFind(bool, bool noStartPosition) {
  COrvaloUnekView* view = ActivePageView();
  if (!view || !m_pFind) return;
  dvkFindSetDoc(m_pFind, view->GetDocument()->GetEditorDoc());
  if (!noStartPosition) dvkFindSetStart(m_pFind, std::max(0, view->GetCurPageNum()), nullptr, 0);
}

void CFindRepDialog::populateReplaceInfo(bool withProgressTicks, bool quiet) {
  zpReplaceInfoFree(m_pReplace);
  m_pReplace = zpReplaceInfoCreate();
  if (!m_pReplace) return;
  m_pReplace->userData = this;
  if (!quiet) m_pReplace->problem = &FindRepBaseDlg::ConfirmReplaceProblem;
  if (withProgressTicks)
    m_pReplace->changed = [](void* dialog) {
      auto* self = static_cast<CFindRepDialog*>(dialog);
      if (self && self->m_pReplace)
        self->SetChangeCounter(wxString::Format("Changed: %d", zpReplaceInfoChangeCount(self->m_pReplace)));
    };
  // A backslash followed by a backslash, r or n stands for a backslash, a carriage return or a line feed.
  const wxString typed = m_pReplaceCombo->GetValue();
  wxString text;
  for (size_t i = 0; i < typed.length(); i++) {
    const wxUniChar c = typed[i];
    if (c == '\\' && i + 1 < typed.length() && (typed[i + 1] == '\\' || typed[i + 1] == 'r' || typed[i + 1] == 'n')) {
      const wxUniChar next = typed[++i];
      text += next == 'r' ? wxUniChar('\r') : next == 'n' ? wxUniChar('\n') : wxUniChar('\\');
    } else {
      text += c;
    }
  }
  m_replaceText = IstrFromWxString(text);
  m_pReplace->text = m_replaceText.c_str();
  m_pReplace->adaptCase = m_pMatchCase->GetValue() ? 0 : 1;
  m_pReplace->reflowMode = ZPREPLACE_REFLOW_PARA;
  // Characters the font lacks are typed from a substitute, as the editor types them (the question
  // about them comes with the editor's missing-characters message).
  m_pReplace->keepMissingChars = 1;
}

void CFindRepDialog::ShowMatch(COrvaloUnekView* view, ZPTLSelect* match, const FindMatchPlace& place) {
  // The in-place editor selects the match; until the view has one, the page turns to it and its
  // rectangle is scrolled into view.
  if (view->StartTextEdit(match, true) == 0) return;
  dvkErrorClear();
  if (view->GetCurPageNum() != place.page) view->GoToPage(place.page);
  COrvaloUnekViewLayout& layout = view->GetLayout();
  if (place.box.right > place.box.left && layout.EnsureRectVisible(layout.PageToScreenRect(place.page, place.box)))
    view->ScrollToPosition(layout.GetDeviceScrollPosition());
  view->SetCurPage(place.page);
  view->UpdatePageNumberBox(true);
  view->RedrawAll();
}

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
  const bool fromField = focus && (focus == m_pFindCombo || focus->GetParent() == m_pFindCombo);
  EnableControls(false);
  (this->*search)();
  Refresh();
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
  const int32_t remedy = zpSetOversetRemedy(0);
  EnableControls(false);
  Replace();
  zpSetOversetRemedy(remedy);
  EnableControls(true);
  if (IsShown()) m_pReplaceBtn->SetFocus();
}

void CFindRepDialog::TakeMatch(COrvaloUnekView* view, ZPTLSelect* match, const FindMatchPlace& place) {
  m_current = place;
  m_bAfterReplace = false;
  ShowMatch(view, match, place);
  free(match);
  const wxString found = wxString::Format("Found on page %d", place.page + 1);
  m_lastStatus = found;
  m_pStatus->SetLabel(found);
  m_pStatus->Show();
  ShowFrameStatus(found);
  m_bFound = true;
}

void CFindRepDialog::FindNext() {
  COrvaloUnekView* view = ActivePageView();
  if (!view || !CanSearch()) return;
  wxBusyCursor wait;
  ForgetIfOtherDocument(view);
  // A search from the last match passes over the matches of its page up to it (and over it, unless
  // it was replaced): each press searches afresh, from that page on and round to it.
  const bool continued = m_current.valid();
  const FindMatchPlace from = m_current;
  const int32_t skip = continued ? from.ordinal + (m_bAfterReplace ? 0 : 1) : 0;
  m_nSearchMode = 0;
  FreeFind();
  m_pFind = populateFindInfo(false, false);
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
  const int rc = dvkErrorGetCode();
  FreeFind();
  ClearStatus();
  if (match) {
    TakeMatch(view, match, place);
  } else if (rc && rc != DVK_ERR_CANCEL && !m_bStop) {
    ShowLastError();
  } else {
    // The next press starts again at the current page.
    ForgetCurrent();
    NotFound(!continued);
  }
  SetBusy(false);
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
  const int32_t startPage = origin.valid() ? origin.page : std::max(0, view->GetCurPageNum());
  ZPTLSelect* chosen = nullptr;
  FindMatchPlace chosenPlace;
  int rc = 0;
  m_nSearchMode = 0;
  SetBusy(true);
  {
    wxWindowDisabler others(this);
    for (int32_t step = 0; step <= count && !chosen && !m_bStop && !rc; step++) {
      const int32_t page = ((startPage - step) % count + count) % count;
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
      while (ordinal < limit) {
        ZPTLSelect* match = dvkFindNext(m_pFind);
        if (!match) break;
        free(chosen);
        chosen = match;
        chosenPlace = placeOf(match);
        chosenPlace.ordinal = ordinal++;
      }
      if (dvkErrorGetCode() && dvkErrorGetCode() != DVK_ERR_CANCEL) rc = dvkErrorGetCode();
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
      if (!rc) rc = dvkReplaceAlterText(m_pFind, m_pReplace, &previous);
      if (!rc) {
        zpReplaceInfoClearChanges(m_pReplace);
        const ZPEditOptions options = TEViewOptions(view);
        ZPTypingScope typing(&options);
        rc = dvkReplaceOne(m_pFind, m_pReplace, match);
        zpReplaceInfoClearChanges(m_pReplace);
      }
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
  if (!results || !CanSearch() || IsBusy()) return;
  SetBusy(true);
  EnableControls(false);
  const int found = results->FindAll(ActivePageView(), m_pFindCombo->GetValue(), m_pMatchCase->GetValue(),
                                     m_pWholeWords->GetValue() && m_pWholeWords->IsEnabled());
  EnableControls(true);
  SetBusy(false);
  if (found < 0) ShowLastError();
  m_pShowResults->SetLabel(ShowResultsButtonLabel(results->IsShown()));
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
  if (RequestStop()) return;
  if (!CanReplace() || !CanSearch()) return;
  EnableControls(false);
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
  if (event.CanVeto()) {
    event.Veto();
    Hide();
    return;
  }
  event.Skip();
}
