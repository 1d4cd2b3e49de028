/*
 * Searches the addresses of a document's links and replaces text in them, one link at a time, as a
 * list of results or all in one run. populateFindInfo turns the controls into a find context,
 * which FindNextLink keeps between presses so that each press goes on from the last link; a change
 * of text, options, range or document drops it. The link found last is kept as a copy in m_found,
 * and OnReplace changes that link before it looks for the next. Long runs report to
 * LinkProgressCallback, which lets window events in and passes a stop request from m_bStop to the
 * engine.
 */
#include "gui/text/findrephyperlinkdlg.h"

#include <chrono>
#include <cstdlib>
#include <cstring>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/evtloop.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/utils.h>

#include "annots/dvkannot.h"
#include "annots/zpannot.h"
#include "document/zpdocapi.h"
#include "document/zppage.h"
#include "edit/dvkfind.h"
#include "edit/dvkreplace.h"
#include "edit/zpreplace.h"
#include "gui/controls/combohistory.h"
#include "gui/controls/messagebox.h"
#include "gui/controls/xhyperlink.h"
#include "gui/text/findrepformat.h"
#include "gui/text/findresults.h"
#include "gui/text/searchrange.h"
#include "gui/view/dravikwinutils.h"
#include "gui/view/helptopic.h"
#include "gui/view/orvaloannotrect.h"
#include "gui/view/orvalounekdoc.h"
#include "gui/view/orvalounekview_public.h"
#include "gui/view/texteditor.h"
#include "gui/view/viewhost.h"
#include "pdf/zpfarray.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfobject.h"
#include "pdf/zpsettings.h"
#include "platform/gui/msgbox.h"
#include "platform/gui/profile.h"
#include "runtime/diag.h"
#include "runtime/ichar.h"
#include "text/zptline.h"
#include "text/zptlselect.h"

namespace {

constexpr int kTemplateId = 4726;       // its histories' section (combohistory.h)
const char* const kOptionsSection = "Find Replace File";
const char* const kWindowName = "FindRepHyperlink";
// The labels also carry state: OnFindAll and UpdateControls compare a button's label with
// kStopLabel to tell whether its run is under way.
const char* const kStopLabel = "&Stop";
const char* const kFindAllLabel = "Find &All";
const char* const kReplaceAllLabel = "Re&place All";
constexpr int64_t kPumpEveryMs = 4000;

int64_t nowMs() {
  using namespace std::chrono;
  // The steady clock does not follow changes of the system time, so differences between two
  // readings can be used as waiting times.
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void writeTestState() {
  if (ViewAppState* app = GetViewAppState()) app->WriteTestState();
}

long numberOf(const wxString& text) {
  long value = 0;
  // Blanks around the number are allowed, but any other extra text makes the conversion fail and
  // gives 0, which LinkSearchPagesFor then brings into range.
  return text.Strip(wxString::both).ToLong(&value) ? value : 0;
}

// The page of the line a selection or the caret is on; -1 without one.
int32_t pageOfLine(ZPTLine* line) { return line ? zpTLGetPageNum(line) : -1; }

}  // namespace

// ---- Rules ------------------------------------------------------------------------------------------

LinkButtonStates LinkButtonsEnabled(bool hasFindText, bool replaceLayout, bool editingMode) {
  LinkButtonStates s;
  s.findNext = s.findAll = s.showResults = hasFindText;
  // In the find layout this button merely opens the replace layout, so it depends on the editing
  // mode and not on the find text. In the replace layout it needs a text to look for.
  s.replace = replaceLayout ? hasFindText : editingMode;
  s.replaceAll = replaceLayout && hasFindText;
  return s;
}

void SetLinkPageRestriction(DVKFind* find, int32_t restriction) {
  if (!find) return;
  // Both flags are cleared first, because RestartFind passes a find that may still carry an
  // earlier restriction.
  find->evenOnly = find->oddOnly = 0;
  // The link search skips odd indexes (even page numbers) under evenOnly: the flags cross over.
  if (restriction == RESTRICT_EVEN) dvkFindSetOddPagesOnly(find);
  else if (restriction == RESTRICT_ODD) dvkFindSetEvenPagesOnly(find);
}

// Works out the pages from plain values, so the result depends on nothing in the window. The
// answer is either a closed 0-based range (range set, with first and last), a page to start from
// (start), or valid false with the message to show.
LinkSearchPages LinkSearchPagesFor(int32_t scope, const wxString& fromText, const wxString& toText, int32_t pageCount,
                                   int32_t current, int runMode, int32_t scopePage) {
  LinkSearchPages p;
  const int32_t last = pageCount > 0 ? pageCount - 1 : 0;
  // The current page is brought inside the document: -1 becomes 0, and 12 in a document of 10
  // pages becomes 9.
  const int32_t here = current < 0 ? 0 : current > last ? last : current;
  switch (scope) {
    case SEARCH_SELECTION:
    case SEARCH_STORY:
      // Links are searched by page, so a selection or a story counts only as the page it is on.
      // Without such a page there is nothing to search and the caller gets the message.
      if (scopePage < 0) {
        p.valid = false;
        p.message = scope == SEARCH_SELECTION ? "Cannot search within a Selection. No text selected."
                                              : "Cannot search within a story. Story not currently selected.";
        return p;
      }
      p.range = true;
      p.first = p.last = scopePage;
      return p;
    case SEARCH_PAGE:
      p.range = true;
      p.first = p.last = here;
      return p;
    case SEARCH_PAGE_RANGE: {
      // In a document of 10 pages, "3" to "99" gives the indexes 2 to 9. An end before the start
      // is raised to it, so "8" to "2" searches index 7 alone, and a blank end likewise leaves
      // just the starting page. A blank start counts as page 1.
      long from = numberOf(fromText), to = numberOf(toText);
      if (from < 1) from = 1;
      if (to > pageCount) to = pageCount;
      p.range = true;
      p.first = int32_t(from - 1);
      p.last = int32_t(to - 1);
      if (p.last < p.first) p.last = p.first;
      return p;
    }
    default:
      // Mode 2 covers the document from its first page wherever the user is; the other modes get a
      // starting page and no range.
      if (runMode == 2) {
        p.range = true;
        p.first = 0;
        p.last = last;
      } else {
        p.start = here;
      }
      return p;
  }
}

wxString LinkAddressText(ZPDict* annot) {
  // Looking up an address may leave an error behind that means nothing here. It is cleared only if
  // no error was pending on entry, so that an earlier one is still there for the code that reports
  // it.
  const int code = dvkErrorGetCode();
  char* address = annot ? zpAnnotGetURL(annot) : nullptr;
  // A link without a URL may still name a file, so that is tried second. Either way the text is
  // the caller's to free, which happens below once the wxString has its own copy.
  if (!address && annot) address = zpAnnotGetFile(annot);
  if (code == 0) dvkErrorClear();
  if (!address) return "<Unknown hyperlink type>";
  wxString text = wxString::FromUTF8(address);
  free(address);
  return text;
}

// ---- The dialog -------------------------------------------------------------------------------------

CFindRepHyperlinkDlg::CFindRepHyperlinkDlg() : FindRepBaseDlg(kWindowName) {
  // The base's Replace All then replaces in link addresses, as one undo step.
  m_bHyperlinks = 1;
}

// m_pFoundLink and m_found hold pointers into the document, such as the link's dictionary. They
// must be dropped before that document changes or goes, or a later OnReplace would work on a link
// that is no longer there.
void CFindRepHyperlinkDlg::DocumentChanged() {
  m_pFoundLink = nullptr;
  m_bFound = false;
  m_found = ZPReplaceChange{};
}

CFindRepHyperlinkDlg::~CFindRepHyperlinkDlg() { delete m_pRange; }

bool CFindRepHyperlinkDlg::Create(ViewHost* frame) {
  m_pFrame = frame;
  if (!wxDialog::Create(frame ? frame->HostWindow() : nullptr, wxID_ANY, "Find in Hyperlinks", wxDefaultPosition,
                        wxDefaultSize, wxCAPTION | wxCLOSE_BOX | wxSYSTEM_MENU, kWindowName))
    return false;
  m_pRange = new CPageRange(this);
  // The summary has to be made before the range link below, which takes it as both its text and
  // its tool tip.
  m_pRange->UpdateSummary();
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  auto* grid = new wxFlexGridSizer(2, FromDIP(4), FromDIP(4));
  grid->AddGrowableCol(1);
  grid->Add(new wxStaticText(this, wxID_ANY, "Fi&nd:"), 0, wxALIGN_CENTRE_VERTICAL);
  m_pFindCombo = new wxComboBox(this, wxID_ANY, "", wxDefaultPosition, wxSize(FromDIP(240), -1), 0, nullptr,
                                wxTE_PROCESS_ENTER);
  grid->Add(m_pFindCombo, 1, wxEXPAND);
  m_pReplaceLabel = new wxStaticText(this, wxID_ANY, "R&eplace:");
  grid->Add(m_pReplaceLabel, 0, wxALIGN_CENTRE_VERTICAL);
  m_pReplaceCombo = new wxComboBox(this, wxID_ANY, "", wxDefaultPosition, wxSize(FromDIP(240), -1), 0, nullptr,
                                   wxTE_PROCESS_ENTER);
  grid->Add(m_pReplaceCombo, 1, wxEXPAND);
  sizer->Add(grid, 0, wxEXPAND | wxALL, FromDIP(4));
  m_pRangeLink = CreateActionLink(this, wxID_ANY, m_pRange->m_summary, m_pRange->m_summary);
  m_pRangeLink->SetName("Range Static");
  m_pRangeLink->SetUnderline(1);
  m_pRangeLink->m_crVisitedColour = wxColour(0, 0, 255);
  sizer->Add(m_pRangeLink, 0, wxALL, FromDIP(4));
  auto* options = new wxBoxSizer(wxHORIZONTAL);
  m_pWholeWords = new wxCheckBox(this, wxID_ANY, "&Whole words");
  m_pMatchCase = new wxCheckBox(this, wxID_ANY, "Match &case");
  m_pWildcards = new wxCheckBox(this, wxID_ANY, "&Use wildcards");
  for (wxCheckBox* box : {m_pWholeWords, m_pMatchCase, m_pWildcards}) options->Add(box, 0, wxALL, FromDIP(3));
  sizer->Add(options, 0);
  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  m_pFindNext = new wxButton(this, wxID_ANY, "&Find Next");
  m_pReplaceBtn = new wxButton(this, wxID_ANY, wxString("&Replace") + " >>");
  m_pFindAll = new wxButton(this, wxID_ANY, kFindAllLabel);
  m_pReplaceAll = new wxButton(this, wxID_ANY, kReplaceAllLabel);
  m_pShowResults = new wxButton(this, wxID_ANY, "&Show Results");
  m_pHelp = new wxButton(this, wxID_ANY, "&Help");
  for (wxButton* b : {m_pFindNext, m_pReplaceBtn, m_pFindAll, m_pReplaceAll, m_pShowResults, m_pHelp})
    buttons->Add(b, 0, wxALL, FromDIP(2));
  // The template's "Close" does nothing; closing goes through the caption.
  auto* close = new wxButton(this, wxID_ANY, "Close");
  close->Hide();
  buttons->Add(close, 0);
  sizer->Add(buttons, 0);
  AddStatusControls(this, sizer);
  SetSizerAndFit(sizer);

  m_pFindCombo->SetToolTip("Enter the text to find");
  m_pWholeWords->SetToolTip("Match only entire words, not work fragments");
  m_pMatchCase->SetToolTip("Take capitalisation into account during the search");
  m_pWildcards->SetToolTip("Enables wildcards (*,+ and ?) during text search ");
  // The options are loaded before the handlers below are bound, so filling the boxes cannot reach
  // the code that drops the search and saves the options.
  LoadOptions();

  m_pFindNext->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnFindNext(); });
  m_pReplaceBtn->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnReplace(); });
  m_pFindAll->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnFindAll(); });
  m_pReplaceAll->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnReplaceAll(); });
  m_pShowResults->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnShowResults(); });
  BindHelpTopic(this, m_pHelp, "Hyperlinks");
  Bind(wxEVT_XHYPERLINK_CLICKED, [this](wxCommandEvent&) { OnRangeClicked(); });
  for (auto kind : {wxEVT_TEXT, wxEVT_COMBOBOX})
    m_pFindCombo->Bind(kind, [this](wxCommandEvent&) {
      // The find was created from the former text, so it cannot go on with the new one. Dropping
      // it makes the next Find Next a new search.
      DropFind();
      UpdateControls();
    });
  // Enter is Find Next in the find layout and Replace in the replace layout.
  for (wxComboBox* combo : {m_pFindCombo, m_pReplaceCombo})
    combo->Bind(wxEVT_TEXT_ENTER, [this](wxCommandEvent&) {
      if (IsReplaceLayout()) OnReplace();
      else OnFindNext();
    });
  for (wxCheckBox* box : {m_pWholeWords, m_pMatchCase, m_pWildcards})
    box->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) {
      // The find carries these options from its creation, so a change needs a new one. The new
      // setting is stored at once and not just on closing.
      DropFind();
      UpdateControls();
      SaveOptions();
    });
  // The work mode and the active document change under the dialog: its controls follow them each
  // time it is activated, and a search of another document starts anew.
  Bind(wxEVT_ACTIVATE, [this](wxActivateEvent& e) {
    if (e.GetActive() && !IsBusy()) {
      COrvaloUnekView* view = ActivePageView();
      if (m_pFind && (!view || view->GetDocument()->GetEditorDoc() != m_pSearchedDoc)) DropFind();
      UpdateControls();
    }
    e.Skip();
  });
  // A char hook on the dialog sees F3 and Escape before the focused box or button does, so they
  // work wherever the focus is.
  Bind(wxEVT_CHAR_HOOK, &CFindRepHyperlinkDlg::OnCharHook, this);
  Bind(wxEVT_CLOSE_WINDOW, &CFindRepHyperlinkDlg::OnCloseWindow, this);
  // The layout is settled and fitted before the window is centred, since centring depends on the
  // final size; a saved position is applied after that.
  SwitchToFindMode();
  ClearStatus();
  CentreOnParent();
  RestoreWindowPosition(kWindowName, this);
  Hide();
  return true;
}

// Two sections are read in turn, and the second read takes the box's present state as its default.
// If the shared section has "Match Case" 1 and the dialog's own section has no entry, the box
// stays ticked; an own entry of 0 unticks it. The key names differ between the sections ("Whole
// Word" and "Whole Words"), and SaveOptions has to write the same spellings.
void CFindRepHyperlinkDlg::LoadOptions() {
  LoadComboHistory(m_pFindCombo, "Find Save", kTemplateId);
  LoadComboHistory(m_pReplaceCombo, "Replace Save", kTemplateId);
  m_pMatchCase->SetValue(GetProfileInt(kOptionsSection, "Match Case", 0) != 0);
  m_pWholeWords->SetValue(GetProfileInt(kOptionsSection, "Whole Word", 0) != 0);
  m_pWildcards->SetValue(GetProfileInt(kOptionsSection, "Use Wild Cards", 0) != 0);
  // The dialog's own section comes after and wins.
  m_pMatchCase->SetValue(GetProfileInt(m_section, "Match case", m_pMatchCase->GetValue()) != 0);
  m_pWildcards->SetValue(GetProfileInt(m_section, "Use Wildcards", m_pWildcards->GetValue()) != 0);
  m_pWholeWords->SetValue(GetProfileInt(m_section, "Whole Words", m_pWholeWords->GetValue()) != 0);
}

void CFindRepHyperlinkDlg::SaveOptions() {
  // Without the check boxes there are no settings to store; the other controls used here are made
  // in Create as well.
  if (!m_pMatchCase) return;
  SaveComboHistory(m_pFindCombo, "Find Save", kTemplateId);
  SaveComboHistory(m_pReplaceCombo, "Replace Save", kTemplateId);
  WriteProfileInt(kOptionsSection, "Match Case", m_pMatchCase->GetValue());
  WriteProfileInt(kOptionsSection, "Whole Word", m_pWholeWords->GetValue());
  WriteProfileInt(kOptionsSection, "Use Wild Cards", m_pWildcards->GetValue());
  WriteProfileInt(m_section, "Hyperlinks", 1);
  WriteProfileInt(m_section, "Match case", m_pMatchCase->GetValue());
  WriteProfileInt(m_section, "Use Wildcards", m_pWildcards->GetValue());
  WriteProfileInt(m_section, "Whole Words", m_pWholeWords->GetValue());
}

void CFindRepHyperlinkDlg::AddToHistory(wxComboBox* combo, const wxString& text) {
  // SaveOptions writes the histories together with all the check boxes, so adding a text to a
  // history stores the options too.
  if (AddComboHistory(combo, text)) SaveOptions();
}

bool CFindRepHyperlinkDlg::EditingMode() const { return m_pFrame && m_pFrame->WorkMode() == 2; }

COrvaloUnekView* CFindRepHyperlinkDlg::ActivePageView() {
  COrvaloUnekView* view = m_pFrame ? m_pFrame->ActiveView() : nullptr;
  COrvaloUnekDoc* doc = view ? view->GetDocument() : nullptr;
  // Both document objects are required, because a find is created on the editor's document and
  // then also given the PDF document.
  return doc && doc->GetEditorDoc() && view->GetPdfDoc() ? view : nullptr;
}

void CFindRepHyperlinkDlg::GetPageSpan(int32_t* first, int32_t* last) {
  COrvaloUnekView* view = ActivePageView();
  *first = 0;
  *last = view ? view->GetDocument()->GetPageCount() - 1 : 0;
}

void CFindRepHyperlinkDlg::UpdateControls() {
  // The first control tested stands for all of them: before Create has made the buttons there is
  // nothing to update.
  if (!m_pFindNext) return;
  const bool text = !m_pFindCombo->GetValue().empty();
  const LinkButtonStates s = LinkButtonsEnabled(text, IsReplaceLayout(), EditingMode());
  m_pFindNext->Enable(s.findNext);
  // A button that reads Stop has to remain usable during its run, so its state is left alone here;
  // the same goes for Replace All below.
  if (m_pFindAll->GetLabel() != kStopLabel) m_pFindAll->Enable(s.findAll);
  m_pShowResults->Enable(s.showResults);
  m_pReplaceBtn->Enable(s.replace);
  if (m_pReplaceAll->GetLabel() != kStopLabel) m_pReplaceAll->Enable(s.replaceAll);
  const bool words = WholeWordsAllowed(m_pFindCombo->GetValue(), m_pWildcards->GetValue());
  // The box is cleared as well as disabled, so a find text with a space in it does not leave a
  // tick that has no effect.
  if (!words) m_pWholeWords->SetValue(false);
  m_pWholeWords->Enable(words);
}

// Enabling switches everything on and then lets UpdateControls turn off what the present text and
// layout do not allow. A run that can be stopped has to enable its own button again after calling
// this with false, as OnFindAll and OnReplaceAll do.
void CFindRepHyperlinkDlg::EnableControls(bool enabled) {
  for (wxWindow* w : std::initializer_list<wxWindow*>{m_pFindCombo, m_pReplaceCombo, m_pRangeLink, m_pWholeWords,
                                                       m_pMatchCase, m_pWildcards, m_pFindNext, m_pReplaceBtn,
                                                       m_pFindAll, m_pReplaceAll, m_pShowResults})
    w->Enable(enabled);
  if (enabled) UpdateControls();
}

// Ends the current search and forgets the link it found together with the recorded changes.
// m_bPrefilled goes too, since the find text may no longer be the one taken from the selection.
void CFindRepHyperlinkDlg::DropFind() {
  FreeFind();
  m_pFoundLink = nullptr;
  m_bFound = false;
  m_bPrefilled = false;
  if (m_pReplace) zpReplaceInfoClearChanges(m_pReplace);
}

// Unlike DropFind this keeps m_bPrefilled, so SwitchToReplaceMode still puts the focus in the
// replace box when the find text came from the selection.
void CFindRepHyperlinkDlg::ResetSearch() {
  FreeFind();
  m_pFoundLink = nullptr;
  m_bFound = false;
  if (m_pReplace) zpReplaceInfoClearChanges(m_pReplace);
}

void CFindRepHyperlinkDlg::SwitchToFindMode() {
  // The focus moves before the replace controls are hidden, so it does not stay on a box that can
  // no longer be seen.
  if (IsShown()) m_pFindCombo->SetFocus();
  SetTitle("Find in Hyperlinks");
  m_pReplaceBtn->SetLabel(wxString("&Replace") + " >>");
  for (wxWindow* w : std::initializer_list<wxWindow*>{m_pReplaceCombo, m_pReplaceLabel, m_pReplaceAll}) w->Hide();
  m_nLayout = 0;
  UpdateControls();
  m_pFindNext->SetDefault();
  Layout();
  Fit();
}

void CFindRepHyperlinkDlg::SwitchToReplaceMode(bool prefill) {
  COrvaloUnekView* view = ActivePageView();
  CTextEditor* editor = view ? view->FindTextEditor() : nullptr;
  // The find box is filled only when no search is open, because a new text would not fit the find
  // in m_pFind.
  if (prefill && !m_pFind && view && view->IsTextEditActive() && editor && editor->Cursor().Selection()) {
    ZPTLSelect* selection = editor->Cursor().Selection();
    // A selection of more than 80 characters is taken as the place to search and not as the text
    // to find: 80 characters still go into the find box, 81 change the range to the selection.
    if (zpTLSelectGetLength(selection) > 80) {
      m_pRange->m_scope = SEARCH_SELECTION;
      m_pRange->UpdateSummary();
      m_pRangeLink->SetLinkText(m_pRange->m_summary);
      m_pRangeLink->SetToolTip(m_pRange->m_summary);
    } else if (ichar* text = zpTLSelectGetText(selection)) {
      // ChangeValue sends no text event, so the handler that drops the search and resets
      // m_bPrefilled does not run. The selection's text belongs to this method and is freed once
      // copied.
      m_pFindCombo->ChangeValue(NormaliseResultText(WxStringFromIstr(text)));
      free(text);
      m_pFindCombo->Enable();
      m_bPrefilled = true;
    }
    dvkErrorClear();
  }
  if (!m_pFindCombo->GetValue().empty() && m_bPrefilled) {
    m_pReplaceCombo->SetFocus();
  } else {
    m_pFindCombo->SetFocus();
    m_pFindCombo->SelectAll();
  }
  // The window is rebuilt only when it comes from the find layout; a call in the replace layout
  // changes just the text, the focus and the button states.
  if (!IsReplaceLayout()) {
    SetTitle("Find and Replace in Hyperlinks");
    m_pReplaceBtn->SetLabel("&Replace");
    for (wxWindow* w : std::initializer_list<wxWindow*>{m_pReplaceCombo, m_pReplaceLabel, m_pReplaceAll}) w->Show();
    m_nLayout = 1;
    Layout();
    Fit();
  }
  UpdateControls();
}

// Builds the find context from the present controls. A null result means no usable document, an
// empty text, a range that cannot be searched (the user has then seen the message) or a failure in
// the engine. FindNextLink tells the last case apart by the pending error code.
DVKFind* CFindRepHyperlinkDlg::populateFindInfo(bool, bool noStartPosition) {
  m_pFoundLink = nullptr;
  COrvaloUnekView* view = ActivePageView();
  if (!view) return nullptr;
  DVKDoc* doc = view->GetDocument()->GetEditorDoc();
  // In modes 0 and 1 the search belongs to the active document. In mode 2 a document already set
  // is kept, and RestartFind is the place that moves the find to another one.
  if (m_nSearchMode <= 1 || !m_pSearchedDoc) m_pSearchedDoc = doc;
  const std::u16string text = IstrFromWxString(m_pFindCombo->GetValue());
  if (text.empty()) return nullptr;
  // The selection's or the story's page limits those two scopes.
  int32_t scopePage = -1;
  // Selection and story exist only while text is being edited. Otherwise scopePage stays -1, which
  // LinkSearchPagesFor answers with its message for those scopes.
  if (CTextEditor* editor = view->IsTextEditActive() ? view->FindTextEditor() : nullptr) {
    if (m_pRange->m_scope == SEARCH_SELECTION) {
      ZPTLSelect* selection = editor->Cursor().Selection();
      if (selection && zpTLSelectGetLength(selection) > 0) scopePage = pageOfLine(selection->line);
    } else if (m_pRange->m_scope == SEARCH_STORY) {
      scopePage = pageOfLine(editor->Cursor().CaretLine());
    }
  }
  const LinkSearchPages pages =
      LinkSearchPagesFor(m_pRange->m_scope, m_pRange->m_first, m_pRange->m_last,
                         view->GetDocument()->GetPageCount(), view->GetCurPageNum(), m_nSearchMode, scopePage);
  if (!pages.valid) {
    AfxMessageBox(pages.message, MB_OK | MB_ICONINFORMATION);
    writeTestState();
    return nullptr;
  }
  // Whole words counts only while its box is enabled, so a tick in a disabled box cannot narrow
  // the search.
  DVKFind* find = dvkFindCreate(m_pSearchedDoc, text.c_str(), m_pMatchCase->GetValue() ? 1 : 0,
                                m_pWholeWords->GetValue() && m_pWholeWords->IsEnabled() ? 1 : 0);
  if (!find) return nullptr;
  dvkFindSetWildcards(find, m_pWildcards->GetValue() ? 1 : 0);
  // A range already says where the search begins, so a starting page is set only without one and
  // only if the caller did not ask to leave it out.
  if (pages.range) dvkFindSetPageRange(find, pages.first, pages.last);
  else if (!noStartPosition) dvkFindSetStart(find, pages.start, nullptr, 0);
  // The comparison relies on the order of the scope values: the odd/even restriction applies from
  // SEARCH_DOCUMENT upwards and is left out for the scopes below it.
  if (m_pRange->m_scope >= SEARCH_DOCUMENT) SetLinkPageRestriction(find, m_pRange->m_restriction);
  dvkFindSetZPDoc(find, view->GetPdfDoc());
  dvkFindSetCallback(find, &CFindRepHyperlinkDlg::LinkProgressCallback, this);
  return find;
}

// Moves the existing find to the active document without building it again, so the text and
// options of the run stay as they were. Both document pointers have to change together, and the
// page span, which belonged to the former document, is set anew.
void CFindRepHyperlinkDlg::RestartFind(bool, bool noStartPosition) {
  COrvaloUnekView* view = ActivePageView();
  if (!view || !m_pFind) return;
  m_pSearchedDoc = view->GetDocument()->GetEditorDoc();
  dvkFindSetDoc(m_pFind, m_pSearchedDoc);
  dvkFindSetZPDoc(m_pFind, view->GetPdfDoc());
  if (m_nSearchMode == 2) dvkFindSetPageRange(m_pFind, 0, view->GetDocument()->GetPageCount() - 1);
  else if (!noStartPosition) dvkFindSetStart(m_pFind, std::max(0, view->GetCurPageNum()), nullptr, 0);
  SetLinkPageRestriction(m_pFind, m_pRange->m_restriction);
}

// Prepares the one replacement record for the next step. quiet leaves out the callback that asks
// the user about problems, and withProgressTicks adds the one that keeps the change counter up to
// date.
void CFindRepHyperlinkDlg::populateReplaceInfo(bool withProgressTicks, bool quiet) {
  if (!m_pReplace) {
    m_pReplace = zpReplaceInfoCreate();
    if (!m_pReplace) return;
  } else {
    // The change list stays: it holds the link the last Find Next found.
    ReleaseReplaceTexts();
    m_pReplace->problem = nullptr;
    m_pReplace->changed = nullptr;
    m_pReplace->adaptCase = 0;
    m_pReplace->replaceCount = 0;
  }
  if (!quiet) m_pReplace->problem = &FindRepBaseDlg::ConfirmReplaceProblem;
  if (withProgressTicks)
    m_pReplace->changed = [](void* dialog) {
      auto* self = static_cast<CFindRepHyperlinkDlg*>(dialog);
      if (self && self->m_pReplace)
        self->SetChangeCounter(wxString::Format("Changed: %d", zpReplaceInfoChangeCount(self->m_pReplace)));
    };
  m_pReplace->userData = this;
  const std::u16string typed = IstrFromWxString(m_pReplaceCombo->GetValue());
  // Escapes in the typed text are resolved first. If that gives no result, the text is used as
  // typed.
  if (ichar* text = istrdupUnescape(typed.c_str())) {
    m_replaceText = text;
    free(text);
  } else {
    m_replaceText = typed;
  }
  // The record points into m_replaceText and holds no copy, so the string has to be complete
  // before this line and must not change while the record is in use.
  m_pReplace->text = m_replaceText.c_str();
  // Adapting the case of the new text goes with a search that ignores case; when the case has to
  // match, the new text goes in as typed.
  m_pReplace->adaptCase = m_pMatchCase->GetValue() ? 0 : 1;
  m_pReplace->reflowMode = ZPREPLACE_REFLOW_TEXT;
}

// The engine calls this during a search; a result other than 0 makes it give up. The stop flag is
// tested on entry and again after the events have been let in, because Escape, the Stop button or
// closing the window may have set it in between.
int CFindRepHyperlinkDlg::LinkProgressCallback(const char* message, int32_t, void* dialog) {
  auto* self = static_cast<CFindRepHyperlinkDlg*>(dialog);
  if (!self) return 0;
  const wxString text = wxString::FromUTF8(message ? message : "");
  bool cancel = self->m_bStop != 0;
  if (!cancel) {
    // The label is touched only when the text has changed, which spares a repaint for each
    // repeated message.
    if (text != self->m_lastStatus) {
      if (self->m_pStatus) {
        self->m_pStatus->SetLabel(text);
        self->m_pStatus->Show(!text.empty());
      }
      self->m_lastStatus = text;
    }
    // This dialog lets window events through less often than the text dialog: a link search
    // reports every page.
    const int64_t now = nowMs();
    // With the last pump at 10000, a call at 14000 does not pump yet and one at 14001 does. A
    // clock reading below the stored time also pumps, so an odd stored value cannot block events
    // for long.
    if (now - self->m_lastPumpMs > kPumpEveryMs || now < self->m_lastPumpMs) {
      self->m_lastPumpMs = now;
      if (self->PumpMessages() < 0) self->m_bStop = 1;
    }
    cancel = self->m_bStop != 0;
  }
  if (self->m_pFrame) self->m_pFrame->ShowStatusText(cancel ? wxString() : text);
  return cancel ? DVK_ERR_CANCEL : 0;
}

// Goes to the page even if the editor has no item for the link; the result is then null and
// nothing is selected. The lookup's error is cleared, since a link without an item is no failure
// here.
DVKAnnot* ShowLinkInView(COrvaloUnekView* view, int32_t page, ZPDict* annot) {
  if (!view || !view->GetDocument() || !annot) return nullptr;
  view->SelectHyperlinkMode();
  DVKAnnot* item = dvkDocFindAnnotItem(view->GetDocument()->GetEditorDoc(), annot);
  dvkErrorClear();
  if (view->GetCurPageNum() != page) view->GoToPage(page);
  if (item) {
    CAnnotRect& rect = view->GetAnnotRect();
    // The rectangle lets go of the link it showed before it takes another one. When the same link
    // is found again it stays attached.
    if (rect.GetAnnot() != item) rect.Detach();
    rect.SetAnnot(item);
  }
  view->RedrawAll();
  return item;
}

// Finds the link by its place among the page's links, counting from 0. Other annotations are
// passed over: for Text, Link, Widget, Link the index 1 means the fourth entry. Null means that
// the page has no such link.
ZPDict* PageLinkAt(COrvaloUnekView* view, int32_t page, int32_t index) {
  ZPDoc* pdf = view ? view->GetPdfDoc() : nullptr;
  if (!pdf || page < 0 || index < 0) return nullptr;
  // As in LinkAddressText, an error that was pending before the lookup is left for its owner.
  const int code = dvkErrorGetCode();
  ZPDict* found = nullptr;
  ZPDict* pageDict = zpDocGetPageDict(pdf, page);
  ZPArray* annots = pageDict ? zpObjGetArray(zpDictGet(pageDict, "Annots", ZPOBJ_ARRAY)) : nullptr;
  for (int32_t i = 0, links = 0, n = annots ? zpArrayGetCount(annots) : 0; i < n && !found; i++) {
    ZPDict* annot = zpObjGetDict(zpArrayGet(annots, i));
    ZPName* subtype = annot ? zpObjGetName(zpDictGet(annot, "Subtype", ZPOBJ_NAME)) : nullptr;
    if (!subtype || std::strcmp(zpNameGetStr(subtype), "Link") != 0) continue;
    if (links++ == index) found = annot;
  }
  if (code == 0) dvkErrorClear();
  return found;
}

void CFindRepHyperlinkDlg::ShowFoundLink(COrvaloUnekView* view, ZPReplaceChange* change) {
  m_pFoundLink = ShowLinkInView(view, change->pageIndex, change->annotDict);
  const wxString found = wxString::Format("Found on page %d", change->pageIndex + 1);
  // The stored status follows the label set here, so the next progress message is seen as
  // different and replaces it.
  m_lastStatus = found;
  m_pStatus->SetLabel(found);
  m_pStatus->Show();
  ShowFrameStatus(found);
}

// Goes on with the open search or starts one, and shows the link it finds. When no link is left
// the find is freed, so the next call begins again from the current controls and page.
void CFindRepHyperlinkDlg::FindNextLink() {
  COrvaloUnekView* view = ActivePageView();
  if (!view) return;
  wxBusyCursor wait;
  bool newSearch = false;
  if (m_pFind && m_pSearchedDoc != view->GetDocument()->GetEditorDoc()) DropFind();
  if (!m_pFind) {
    m_nSearchMode = 0;
    m_pFind = populateFindInfo(false, false);
    if (!m_pFind) {
      // An error code is shown to the user; without one, populateFindInfo either had nothing to
      // search or has already given its message.
      if (dvkErrorGetCode()) ShowLastError();
      return;
    }
    AddToHistory(m_pFindCombo, m_pFindCombo->GetValue());
    populateReplaceInfo(true, false);
    newSearch = true;
  }
  SetBusy(true);
  ZPReplaceChange* change = nullptr;
  {
    // The block limits the lifetime of the disabler: the other windows are locked while the engine
    // searches and events are let in, and are usable again before a message or the link is shown.
    wxWindowDisabler others(this);
    change = m_pReplace ? dvkFindNextLink(m_pFind, m_pReplace) : nullptr;
  }
  if (change) {
    // A copy is needed because OnReplace empties the record's change list before it replaces this
    // link.
    m_found = *change;
    ShowFoundLink(view, &m_found);
    m_bFound = true;
  } else {
    FreeFind();
    ClearStatus();
    m_bReplaceRunning = 0;
    m_bFound = false;
    ReleaseReplaceTexts();
    // A stopped search closes the dialog without a message, and the flag is reset for the next
    // search. Otherwise the text depends on whether this call began the search: nothing found at
    // all, or no further link after earlier ones.
    if (m_bStop) {
      m_bStop = 0;
      Hide();
    } else {
      AfxMessageBox(newSearch ? "The specified text was not found." : "Find reached the starting point of the search.",
                    MB_OK | MB_ICONINFORMATION);
    }
  }
  SetBusy(false);
  writeTestState();
}

void CFindRepHyperlinkDlg::OnFindNext() {
  if (IsBusy()) return;
  EnableControls(false);
  m_pFindCombo->SetFocus();
  m_pFoundLink = nullptr;
  FindNextLink();
  EnableControls(true);
  if (IsShown()) m_pFindNext->SetFocus();
}

// In the find layout this opens the replace layout, provided the document may be modified. In the
// replace layout it replaces the link found last and moves to the next; if none has been found
// yet, the first press just searches.
void CFindRepHyperlinkDlg::OnReplace() {
  if (IsBusy()) return;
  COrvaloUnekView* view = ActivePageView();
  if (!view || !m_pFrame) return;
  if (!IsReplaceLayout()) {
    if (!view->HasPermission(VIEW_PERM_MODIFY)) {
      ShowMessageUtf8("The permissions set for this document do not allow editing.\n"
                      "Choose Document->Security... to modify the permissions.");
      return;
    }
    SwitchToReplaceMode(false);
    m_pReplaceCombo->SetFocus();
    return;
  }
  // The setting outlasts this call, so the former value has to be put back on each way out from
  // here, the early return after a cancel included.
  const int32_t remedy = zpSetOversetRemedy(0);
  EnableControls(false);
  m_pFindCombo->SetFocus();
  // The list shows the addresses as they were when it was filled, so it is emptied before a
  // replacement changes them.
  if (CFindResults* results = GetFindResults(m_pFrame, false)) {
    results->Clear();
    results->Hide();
  }
  if (m_pFind && m_bFound && m_found.annotDict) {
    populateReplaceInfo(false, false);
    const ichar* previous = nullptr;
    int rc = m_pReplace ? dvkReplaceAlterText(m_pFind, m_pReplace, &previous) : dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
    if (!rc) {
      zpReplaceInfoClearChanges(m_pReplace);
      m_bReplaceRunning = 1;
      rc = dvkReplaceLink(m_pFind, m_pReplace, &m_found);
      zpReplaceInfoClearChanges(m_pReplace);
      view->GetDocument()->SetModifiedFlag(true);
    }
    // When previous is set, the record's text is a temporary one made for this link. It is freed
    // and the pointer into m_replaceText put back; without a previous text the record still points
    // into that string, which must not be freed.
    if (previous) {
      free(const_cast<ichar*>(m_pReplace->text));
      m_pReplace->text = previous;
    }
    ReleaseReplaceTexts();
    // The link is forgotten whatever the outcome, so another press cannot replace in the same link
    // a second time.
    m_bFound = false;
    m_found = ZPReplaceChange{};
    // After a cancel neither a message nor a further search follows. Any other error is shown, and
    // the search still moves on to the next link.
    if (rc == DVK_ERR_CANCEL) {
      m_bReplaceRunning = 0;
      zpSetOversetRemedy(remedy);
      EnableControls(true);
      if (IsShown()) m_pReplaceBtn->SetFocus();
      return;
    }
    if (rc) {
      ShowLastError();
    } else {
      AddToHistory(m_pReplaceCombo, m_pReplaceCombo->GetValue());
      view->RefreshLinks();
    }
    m_bReplaceRunning = 0;
  }
  FindNextLink();
  // Without a find the search has ended and no new link was shown, so the view is redrawn here to
  // bring the last replacement onto the page.
  if (!m_pFind) view->RedrawAll();
  zpSetOversetRemedy(remedy);
  EnableControls(true);
  if (IsShown()) m_pReplaceBtn->SetFocus();
}

// Fills the results with one row for each link found, using the find that OnFindAll has prepared.
// Returns DVK_ERR_CANCEL if the run was stopped and 0 otherwise; the rows added up to then stay in
// the list.
int CFindRepHyperlinkDlg::ListMatches(CFindResults* results) {
  COrvaloUnekView* view = ActivePageView();
  const wxString path = view ? wxString::FromUTF8(view->GetDocument()->GetPathName()) : wxString();
  const wxString fileName = path.AfterLast('/');
  const wxString member = "-";
  AddToHistory(m_pFindCombo, m_pFindCombo->GetValue());
  results->SetTitle("Hyperlinks matching: \"" + m_pFindCombo->GetValue() + "\"");
  results->SetSearch("", false, false);
  populateReplaceInfo(true, false);
  while (!m_bStop && m_pReplace) {
    ZPReplaceChange* change = dvkFindNextLink(m_pFind, m_pReplace);
    if (!change) break;
    // Pages are shown 1-based, so page index 4 is listed as 5. A true result from AddRow ends the
    // listing like a press on Stop.
    if (results->AddRow(path, fileName, wxString::Format("%d", change->pageIndex + 1), 1,
                        LinkAddressText(change->annotDict), change->index, member)) {
      m_bStop = 1;
      m_lastMessage = "User cancelled";
    }
    ClearStatus();
  }
  results->SearchDone();
  ReleaseReplaceTexts();
  if (m_pReplace) zpReplaceInfoClearChanges(m_pReplace);
  if (m_bStop) {
    m_lastMessage = "User cancelled operation";
    return DVK_ERR_CANCEL;
  }
  return 0;
}

void CFindRepHyperlinkDlg::OnFindAll() {
  // This test has to come before the one for IsBusy: during a run the dialog is busy, and the
  // press on Stop would otherwise be ignored.
  if (m_pFindAll->GetLabel() == kStopLabel) {
    m_bStop = 1;
    return;
  }
  if (IsBusy() || !ActivePageView()) return;
  CFindResults* results = GetFindResults(m_pFrame);
  if (!results) return;
  EnableControls(false);
  m_pFindAll->Enable();
  m_bStop = 0;
  results->Clear();
  results->ShowFileNameColumn(false);
  results->Show();
  // Update paints the emptied list at once; during the run painting would have to wait until
  // events are let in.
  results->Update();
  // The mode is set before populateFindInfo, which reads it to choose the document and the pages.
  m_nSearchMode = 1;
  SetBusy(true);
  FreeFind();
  m_pFind = populateFindInfo(false, false);
  if (m_pFind) {
    m_pFindAll->SetLabel(kStopLabel);
    ListMatches(results);
    m_pFindAll->SetLabel(kFindAllLabel);
    FreeFind();
    ClearStatus();
  }
  SetBusy(false);
  m_bStop = 0;
  EnableControls(true);
  writeTestState();
}

void CFindRepHyperlinkDlg::OnReplaceAll() {
  // A press during a run asks for its stop and goes no further.
  if (RequestStop()) return;
  if (IsBusy()) return;
  if (CFindResults* results = GetFindResults(m_pFrame, false)) {
    results->Clear();
    results->Hide();
  }
  EnableControls(false);
  m_pReplaceAll->Enable();
  // The copy of the last found link is dropped before the run, since ReplaceAll may change that
  // very link.
  DocumentChanged();
  ReplaceAll();
  ClearStatus();
  if (m_pReplace) zpReplaceInfoClearChanges(m_pReplace);
  EnableControls(true);
  Refresh();
  if (CFindResults* results = GetFindResults(m_pFrame, false)) results->SearchDone();
}

void CFindRepHyperlinkDlg::OnShowResults() {
  CFindResults* results = GetFindResults(m_pFrame);
  if (!results) return;
  results->ShowFileNameColumn(false);
  results->Show(!results->IsShown());
}

void CFindRepHyperlinkDlg::OnRangeClicked() {
  if (IsBusy()) return;
  COrvaloUnekView* view = ActivePageView();
  // The range dialog gets the page count of the document that is active now, or 1 without a
  // document.
  m_pRange->m_nPageCount = view ? view->GetDocument()->GetPageCount() : 1;
  m_pRange->m_bPortfolio = false;
  if (m_pRange->DoModal() != IDOK) return;
  // The pages are part of the find, so a confirmed range ends the search. A cancelled dialog
  // returns above and leaves the search where it was.
  DropFind();
  m_pRange->UpdateSummary();
  m_pRangeLink->SetLinkText(m_pRange->m_summary);
  m_pRangeLink->SetToolTip(m_pRange->m_summary);
  Layout();
}

void CFindRepHyperlinkDlg::OnCharHook(wxKeyEvent& event) {
  const int key = event.GetKeyCode();
  if (IsBusy() && (key == WXK_ESCAPE || key == WXK_F3)) {
    // The run's progress sees it: Escape stops, F3 waits for the run.
    if (key == WXK_ESCAPE) m_bStop = 1;
    return;
  }
  if (key == WXK_F3) {
    OnFindNext();
    return;
  }
  if (key == WXK_ESCAPE) {
    // Close sends the close event, so Escape saves the position and the options just as the
    // caption's button does.
    Close();
    return;
  }
  event.Skip();
}

void CFindRepHyperlinkDlg::OnCloseWindow(wxCloseEvent& event) {
  if (IsBusy()) {
    m_bStop = 1;
    // The engine's callback still uses the dialog, so it has to outlive the run. The run ends at
    // its next progress report, and the user can then close the window.
    if (event.CanVeto()) event.Veto();
    return;
  }
  SaveWindowPosition(kWindowName, this);
  SaveOptions();
  // An ordinary close hides the window, so its settings and search are there when it is shown
  // again. If the close cannot be vetoed, the event is skipped and the default handling goes
  // ahead.
  if (event.CanVeto()) {
    event.Veto();
    Hide();
    return;
  }
  event.Skip();
}

// The dialog is found again by its window name among the frame's windows, so there is one per
// frame and no pointer that could go stale. The cast passes over a window of another class with
// the same name. With create false the result may be null.
CFindRepHyperlinkDlg* GetFindRepHyperlinkDlg(ViewHost* frame, bool create) {
  if (!frame) return nullptr;
  if (auto* found = dynamic_cast<CFindRepHyperlinkDlg*>(wxWindow::FindWindowByName(kWindowName, frame->HostWindow())))
    return found;
  if (!create) return nullptr;
  auto* dialog = new CFindRepHyperlinkDlg;
  if (!dialog->Create(frame)) {
    // A window object goes through Destroy and not delete, which is the toolkit's way of removing
    // a top-level window.
    dialog->Destroy();
    return nullptr;
  }
  return dialog;
}
