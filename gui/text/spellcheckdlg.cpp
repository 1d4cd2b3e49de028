/*
 * Walks a document for misspelt words and lets the user ignore, add or change them, with a small
 * second dialog to pick the dictionary. StartCheck creates the checker and the walk, and NextWord
 * drives the walk until a word needs an answer; Ignore All, Add and ChangeWord act on m_suspect
 * and then call NextWord again. The first search runs before the modal loop, so the check may end
 * before the dialog is shown, which m_ended records. During a search CheckForCancel lets user
 * input through, and m_bWalking tells the handlers that a walk is under way.
 */
#include "gui/text/spellcheckdlg.h"
#include "gui/view/helptopic.h"

#include <wx/button.h>
#include <wx/evtloop.h>
#include <wx/intl.h>
#include <wx/listbox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include <chrono>
#include <cstdlib>

#include "document/dvkspell.h"
#include "document/zpdocapi.h"
#include "text/zptlselect.h"
#include "gui/controls/appprefs.h"
#include "gui/controls/messagebox.h"
#include "gui/controls/xhyperlink.h"
#include "gui/text/spellwalk.h"
#include "gui/view/dravikwinutils.h"
#include "gui/view/orvalounekdoc.h"
#include "gui/view/orvalounekview_public.h"
#include "gui/view/texteditor.h"
#include "platform/gui/msgbox.h"
#include "runtime/diag.h"
#include "runtime/ichar.h"
#include "runtime/utils.h"
#include "text/zptline.h"
#include "text/zptlselect.h"

// Falls back to the dictionary's own name when wxWidgets knows no language for it or has no
// description, so the user still sees something to choose by.
wxString SpellLanguageDisplayName(const std::string& dictionary) {
  const wxLanguageInfo* info = wxLocale::FindLanguageInfo(wxString::FromUTF8(dictionary));
  return info && !info->Description.empty() ? info->Description : wxString::FromUTF8(dictionary);
}

// Entries are appended in the order of m_dictionaries to an unsorted list, so a list index is also
// an index into the vector. GetChoice depends on that.
CSpellLanguageDialog::CSpellLanguageDialog(wxWindow* parent, const std::vector<std::string>& dictionaries,
                                           const std::string& current)
    : m_dictionaries(dictionaries) {
  Create(parent, wxID_ANY, "Language");
  const int gap = FromDIP(6);
  auto* column = new wxBoxSizer(wxVERTICAL);
  column->Add(new wxStaticText(this, wxID_ANY, "&Spelling language:"), 0, wxLEFT | wxRIGHT | wxTOP, 2 * gap);
  m_pList = new wxListBox(this, wxID_ANY, wxDefaultPosition, wxSize(FromDIP(240), FromDIP(160)));
  for (const std::string& name : m_dictionaries) {
    const wxString shown = SpellLanguageDisplayName(name);
    const wxString code = wxString::FromUTF8(name);
    m_pList->Append(shown == code ? code : shown + " (" + code + ")");
    // The entry just appended is the last one, so after the third its index is 2. If no name
    // equals current, nothing is selected.
    if (name == current) m_pList->SetSelection(int(m_pList->GetCount()) - 1);
  }
  column->Add(m_pList, 1, wxEXPAND | wxALL, 2 * gap);
  if (wxSizer* buttons = CreateStdDialogButtonSizer(wxOK | wxCANCEL))
    column->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 2 * gap);
  SetSizerAndFit(column);
  m_pList->Bind(wxEVT_LISTBOX_DCLICK, [this](wxCommandEvent&) { EndModal(wxID_OK); });
  ApplyVisualManagerStyle();
}

// An empty result means no choice was made, and OnLanguageLink then keeps the dictionary in use.
std::string CSpellLanguageDialog::GetChoice() const {
  const int n = m_pList->GetSelection();
  return n == wxNOT_FOUND || size_t(n) >= m_dictionaries.size() ? std::string() : m_dictionaries[size_t(n)];
}

namespace {

constexpr const char* kPositionKey = "SpellCheckDialog";
constexpr const char* kMissingChars =
    "Some characters are not available in\nthis font. This replacement cannot be made.\n\nSkip this change and continue?";

}  // namespace

CSpellCheckDialog::CSpellCheckDialog(wxWindow* parent) {
  Create(parent, wxID_ANY, "Spelling");
  const int gap = FromDIP(6);
  auto* column = new wxBoxSizer(wxVERTICAL);
  auto* top = new wxBoxSizer(wxHORIZONTAL);
  top->Add(new wxStaticText(this, wxID_ANY, "S&uspect:"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, gap);
  m_pSuspect = new wxStaticText(this, wxID_ANY, wxString(), wxDefaultPosition, wxSize(FromDIP(180), -1));
  top->Add(m_pSuspect, 1, wxALIGN_CENTER_VERTICAL | wxRIGHT, gap);
  m_pStatus = new wxStaticText(this, wxID_ANY, "Happy", wxDefaultPosition, wxSize(FromDIP(160), -1));
  top->Add(m_pStatus, 0, wxALIGN_CENTER_VERTICAL);
  column->Add(top, 0, wxALL | wxEXPAND, 2 * gap);

  auto* body = new wxBoxSizer(wxHORIZONTAL);
  auto* left = new wxBoxSizer(wxVERTICAL);
  left->Add(new wxStaticText(this, wxID_ANY, "Change &to:"), 0, wxBOTTOM, gap / 2);
  m_pChangeTo = new wxTextCtrl(this, wxID_ANY);
  // The limit applies to typing and not to text set by the program, such as a long suggestion, so
  // ChangeWord tests the length again.
  m_pChangeTo->SetMaxLength(kSpellMaxChange);
  left->Add(m_pChangeTo, 0, wxEXPAND | wxBOTTOM, gap);
  left->Add(new wxStaticText(this, wxID_ANY, "&Suggestions:"), 0, wxBOTTOM, gap / 2);
  m_pSuggestions = new wxListBox(this, wxID_ANY, wxDefaultPosition, wxSize(FromDIP(220), FromDIP(140)));
  left->Add(m_pSuggestions, 1, wxEXPAND | wxBOTTOM, gap);
  auto* language = new wxBoxSizer(wxHORIZONTAL);
  language->Add(new wxStaticText(this, wxID_ANY, "&Language:"), 0, wxRIGHT, gap);
  // A link that opens the language choice here, never an address.
  m_pLanguage = CreateActionLink(this, wxID_ANY, " ", "Click to open 'Language'");
  m_pLanguage->m_crVisitedColour = wxColour(0, 0, 255);
  language->Add(m_pLanguage, 1);
  left->Add(language, 0, wxEXPAND);
  body->Add(left, 1, wxEXPAND | wxRIGHT, 2 * gap);

  auto* buttons = new wxBoxSizer(wxVERTICAL);
  m_pIgnore = new wxButton(this, wxID_ANY, "&Ignore");
  m_pIgnoreAll = new wxButton(this, wxID_ANY, "I&gnore All");
  m_pAdd = new wxButton(this, wxID_ANY, "&Add");
  m_pChange = new wxButton(this, wxID_ANY, "&Change");
  m_pChangeAll = new wxButton(this, wxID_ANY, "Change A&ll");
  m_pClose = new wxButton(this, wxID_CANCEL, "Close");
  auto* help = new wxButton(this, wxID_HELP, "&Help");
  for (wxButton* b : {m_pIgnore, m_pIgnoreAll, m_pAdd, m_pChange, m_pChangeAll, m_pClose, help})
    buttons->Add(b, 0, wxEXPAND | wxBOTTOM, gap / 2);
  body->Add(buttons, 0);
  column->Add(body, 1, wxLEFT | wxRIGHT | wxBOTTOM | wxEXPAND, 2 * gap);
  SetSizerAndFit(column);

  m_pIgnore->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnIgnore(); });
  m_pIgnoreAll->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnIgnoreAll(); });
  m_pAdd->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnAdd(); });
  m_pChange->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnChange(); });
  m_pChangeAll->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnChangeAll(); });
  m_pClose->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnClose(); });
  BindHelpTopic(this, help, "Spellingcheck");
  m_pSuggestions->Bind(wxEVT_LISTBOX, [this](wxCommandEvent&) { OnSuggestionSelected(); });
  m_pSuggestions->Bind(wxEVT_LISTBOX_DCLICK, [this](wxCommandEvent&) { OnSuggestionDoubleClick(); });
  // Once the user types, Enter means Change. NextWord and the suggestion list fill the field with
  // ChangeValue, which sends no text event, so they do not move the default button.
  m_pChangeTo->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { m_pChange->SetDefault(); });
  Bind(wxEVT_XHYPERLINK_CLICKED, [this](wxCommandEvent&) { OnLanguageLink(); }, m_pLanguage->GetId());
  Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { OnClose(); });
  // Escape during the walk stops it; otherwise it closes as Close does.
  Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& e) {
    // Keys other than Escape must be skipped, or the controls would not receive them.
    if (e.GetKeyCode() != WXK_ESCAPE) return e.Skip();
    if (m_bWalking)
      m_bStop = true;
    else
      OnClose();
  });
  ApplyVisualManagerStyle();
}

CSpellCheckDialog::~CSpellCheckDialog() {
  SaveWindowPosition(kPositionKey, this);
  ResetCheck();
}

// The search for the first word comes ahead of the modal loop, so the suspect and its suggestions
// are already in the controls when the dialog appears.
int CSpellCheckDialog::DoModal() {
  OnInitDialog();
  // The walk may have ended already (no checker, or nothing to report).
  if (m_ended) return m_endCode;
  return CBCGPDialogStyled::DoModal();
}

bool CSpellCheckDialog::OnInitDialog() {
  StartCheck();
  return true;
}

// Before the modal loop this just records the code for DoModal to return; inside the loop it ends
// the loop, and a window shown without one is hidden.
void CSpellCheckDialog::EndDialog(int code) {
  if (m_ended) return;  // a Close pressed during the walk ends it once
  m_ended = true;
  m_endCode = code;
  if (IsModal()) EndModal(code == IDOK ? wxID_OK : wxID_CANCEL);
  else if (IsShown()) Hide();
}

// Afterwards the handlers have nothing to act on: NextWord returns at once without a walk, and
// ChangeWord without a suspect. The null test allows repeated calls and keeps the release, which
// names no checker, to one this dialog created.
void CSpellCheckDialog::ResetCheck() {
  if (m_pChecker) dvkSpellCheckerRelease();
  m_pChecker = nullptr;
  m_walk.reset();
  m_suspect.clear();
}

// Also restarts the check after the language link, so it first drops the old state and clears
// m_ended. A failure is passed on through EndDialog and not as a result.
void CSpellCheckDialog::StartCheck() {
  wxBusyCursor wait;
  ResetCheck();
  m_ended = false;
  COrvaloUnekDoc* doc = m_pView ? m_pView->GetDocument() : nullptr;
  DVKDoc* editorDoc = doc ? doc->GetEditorDoc() : nullptr;
  ZPDoc* pdf = m_pView ? m_pView->GetPdfDoc() : nullptr;
  if (!editorDoc || !pdf) {
    EndDialog(IDCANCEL);
    return;
  }
  if (!m_pView->HasPermission(VIEW_PERM_MODIFY)) {
    AfxMessageBox("Cannot Spellcheck. The permissions set for\nthis document do not allow editing.", MB_OK | MB_ICONWARNING);
    // The check goes on without the right to modify; the disabled Change button also tells
    // NextWord not to apply listed replacements.
    m_pChange->Disable();
    m_pChangeAll->Disable();
  }
  AppPrefs* prefs = GetAppPrefs();
  // Missing preferences, a null suffix and an empty one all give en_GB. Otherwise the pointer
  // refers to the preferences' own string and is good until that is replaced.
  const char* dictionary = prefs && prefs->hunspellSuffix && prefs->hunspellSuffix[0] ? prefs->hunspellSuffix : "en_GB";
  m_pChecker = dvkSpellCheckerCreate(prefs && prefs->language ? prefs->language : "", dictionary, zpDocGetDocumentId(pdf));
  if (!m_pChecker) {
    ShowMessage(nullptr, false, true);
    EndDialog(IDCANCEL);
    return;
  }
  m_pLanguage->SetLinkText(SpellLanguageDisplayName(dictionary));
  Layout();
  SpellWalkOptions options;
  if (prefs) {
    options.skipCapitals = prefs->ignoreUppercase;
    options.skipDigits = prefs->ignoreNumbers;
    options.skipNonLatin = prefs->ignoreNonLatin;
    options.includeClippedText = prefs->includeCroppedText;
  }
  // With the Text Plus tool only the Text Plus boxes are checked.
  options.textPlusOnly = m_pView->GetMouseMode() == MOUSE_MODE_TEXT_PLUS;
  m_walk = std::make_unique<CSpellWalk>(editorDoc, m_pChecker, options);
  const int page = m_pView->GetCurPageNum();
  // With the editor in a block: its selection, else from the caret round its chain, comes first.
  CTextEditor* editor = m_pView->IsTextEditActive() ? m_pView->FindTextEditor() : nullptr;
  ZPTLine *from = nullptr, *to = nullptr;
  int32_t fromIndex = 0, toIndex = 0;
  if (editor && editor->Cursor().CaretLine()) {
    // The start may already be filled in when reading the end fails, so the branch below sets the
    // line and index anew from the caret and clears the end line.
    const bool selected = editor->Cursor().Selection() &&
                          zpTLSelectGetStart(editor->Cursor().Selection(), &from, &fromIndex) &&
                          zpTLSelectGetEndChar(editor->Cursor().Selection(), &to, &toIndex);
    if (!selected) {
      from = editor->Cursor().CaretLine();
      fromIndex = editor->Cursor().CaretIndex() < 0 ? 0 : editor->Cursor().CaretIndex();
      to = nullptr;
    }
  }
  // A start inside a block needs a line that has a galley; otherwise the walk starts from the
  // page. A negative current page counts as page 0.
  const int started = from && from->galley ? m_walk->StartInBlock(from, fromIndex, to, toIndex, page < 0 ? 0 : page)
                                           : m_walk->Start(page < 0 ? 0 : page);
  if (started != 0) {
    ShowMessage(nullptr, false, true);
    EndDialog(IDCANCEL);
    return;
  }
  NextWord();
  if (!m_ended) RestoreDialogPosition(kPositionKey, this);
}

// Static because the walk takes a plain function with a data pointer. That pointer must be the
// dialog, as NextWord passes it.
bool CSpellCheckDialog::CancelTest(void* dialog, int32_t page) {
  auto* self = static_cast<CSpellCheckDialog*>(dialog);
  self->m_pStatus->SetLabel(SpellCheckingText(page));
  return self->CheckForCancel();
}

bool CSpellCheckDialog::CheckForCancel() {
  // Escape or Close pressed while the walk runs: the keys and clicks waiting for the dialog are
  // handed out now and then (Escape sets the stop request, Close ends the dialog).
  const auto now = std::chrono::steady_clock::now();
  // Input is handed out at most every 250 ms, to keep the walk from spending its time on events.
  // After a yield at 0 ms, calls at 100 and 200 ms just read the flags and one at 260 ms yields
  // again.
  if (now - m_lastYield >= std::chrono::milliseconds(250)) {
    m_lastYield = now;
    if (wxEventLoopBase* loop = wxEventLoopBase::GetActive()) loop->YieldFor(wxEVT_CATEGORY_USER_INPUT);
  }
  // Read after the yield, because the handlers it ran may have set either flag.
  return m_bStop || m_ended;
}

// Loops until the user is needed or the check ends. Both flags are cleared first, as a stop
// request left from the previous search would cancel this one.
void CSpellCheckDialog::NextWord() {
  if (!m_walk || m_ended) return;
  wxBusyCursor wait;
  m_bWaitOnWord = false;
  m_bStop = false;
  for (;;) {
    // Set just around Next, the stretch in which CheckForCancel hands out events. Outside it,
    // Escape closes the dialog instead of asking for a stop.
    m_bWalking = true;
    const int got = m_walk->Next(&CancelTest, this);
    m_bWalking = false;
    if (got < 0) {
      EndDialog(IDOK);
      return;
    }
    // Result 2 marks the end of the block or selection the check began in, with the rest of the
    // document still open to checking.
    if (got == 2) {
      const bool selection = m_walk->BlockWasSelection();
      const int answer = selection ? AfxMessageBox("Finished checking selection.\nDo you want to check the rest of the document?",
                                                   MB_YESNO | MB_ICONQUESTION)
                                   : AfxMessageBox("Finished checking active text block(s).\nDo you want to check the rest of the document?",
                                                   MB_YESNO | MB_ICONINFORMATION);
      const int page = m_pView ? m_pView->GetCurPageNum() : 0;
      // The answer is tested first, so a No does not set the walk going on the document. A failure
      // to continue ends the check just as a No does.
      if (answer != IDYES || m_walk->ContinueWithDocument(page < 0 ? 0 : page) != 0) {
        if (m_bChanged && m_pView) m_pView->RedrawEditedPages();
        EndDialog(IDOK);
        return;
      }
      continue;
    }
    if (got == 0) {
      if (m_bChanged && m_pView) m_pView->RedrawEditedPages();
      AfxMessageBox("The spelling check is complete", MB_OK | MB_ICONINFORMATION);
      EndDialog(IDOK);
      return;
    }
    const SpellFound& found = m_walk->Found();
    m_pStatus->SetLabel(SpellFoundText(found.page, false));
    // When Change is disabled for lack of permission, a listed word is shown as a suspect instead
    // of being replaced.
    if (found.hasReplacement && m_pChange->IsEnabled()) {
      // A word of the change-all list is changed without stopping.
      const ZPEditOptions options = TEViewOptions(m_pView);
      // Declared after options, whose address it is given, so it is destroyed before them.
      ZPTypingScope typing(&options);
      const int rc = m_walk->ChangeFound(reinterpret_cast<const ichar*>(found.replacement.c_str()), &MissingCharsAnswer, this);
      if (rc == 0) {
        // Redrawing waits for ShowFound or the end of the check, so a run of automatic changes
        // does not redraw the pages after every word.
        m_bChanged = true;
        if (m_pView) m_pView->GetDocument()->SetModifiedFlag(true);
        continue;
      }
      // The user declined to skip the change, so the loop stops at this word. Other cancellations
      // go on silently, and other errors go on after a message.
      if (m_bWaitOnWord) {
        ShowFound();
        break;
      }
      if (rc != DVK_ERR_CANCEL) ShowMessage(nullptr, false, true);
      continue;
    }
    ShowFound();
    // Kept in a member because the buttons need the word after this method has returned.
    m_suspect = found.word;
    m_pSuspect->SetLabel(WxStringFromIstr(reinterpret_cast<const ichar*>(m_suspect.c_str())));
    m_pSuggestions->Clear();
    for (const std::u16string& s : found.suggestions)
      m_pSuggestions->Append(WxStringFromIstr(reinterpret_cast<const ichar*>(s.c_str())));
    if (!found.suggestions.empty()) m_pSuggestions->SetSelection(0);
    m_pChangeTo->ChangeValue(SpellFirstChangeText(found.suggestions, m_suspect));
    m_pChangeTo->SetFocus();
    m_pChangeTo->SelectAll();
    // Enter ignores the word until typing in the field makes Change the default.
    m_pIgnore->SetDefault();
    break;
  }
}

void CSpellCheckDialog::ShowFound() {
  if (!m_pView || !m_walk || !m_walk->Found().selection) return;
  if (m_bChanged) {
    // Earlier changes are drawn before the editor opens on the new word, and clearing the flag
    // prevents drawing them again next time.
    m_pView->RedrawEditedPages();
    m_bChanged = false;
  }
  // The editor selects the word; until the view has one, the page turns to it.
  if (m_pView->StartTextEdit(m_walk->Found().selection, true) != 0) {
    // Turning the page stands in for the failed selection, so the error is cleared and not left
    // behind.
    dvkErrorClear();
    m_pView->GoToPage(m_walk->Found().page);
  }
}

// DVK_ERR_CANCEL alone would not tell the callers that the user wants to stay on this word, so a
// No also sets m_bWaitOnWord.
int CSpellCheckDialog::MissingCharsAnswer(int32_t, ZPTLSelect*, ZPFont*, void* data) {
  auto* self = static_cast<CSpellCheckDialog*>(data);
  if (AfxMessageBox(kMissingChars, MB_YESNO | MB_ICONQUESTION) == IDYES) return 0;
  self->m_bWaitOnWord = true;
  return DVK_ERR_CANCEL;
}

void CSpellCheckDialog::ChangeWord(bool changeAll) {
  if (!m_walk || m_suspect.empty()) return;
  const wxString value = m_pChangeTo->GetValue();
  if (!SpellChangeTextFits(value)) {
    AfxMessageBox(wxString::Format("The replacement holds at most %d characters.", kSpellMaxChange));
    return;
  }
  // This method owns the converted text, and both ways out after a successful conversion free it.
  ichar* text = utf8toistrAlloc(value.utf8_str());
  if (!text) return;
  // Cleared before the attempt, so that a set flag afterwards comes from this change.
  m_bWaitOnWord = false;
  const ZPEditOptions options = TEViewOptions(m_pView);
  ZPTypingScope typing(&options);
  const int rc = m_walk->ChangeFound(text, &MissingCharsAnswer, this);
  if (rc == 0) {
    m_bChanged = true;
    if (m_pView) m_pView->GetDocument()->SetModifiedFlag(true);
  } else if (m_bWaitOnWord) {
    free(text);
    return;  // the word stays selected and the dialog waits
  } else if (rc != DVK_ERR_CANCEL) {
    ShowMessage(nullptr, false, true);
  }
  // The pair is listed before NextWord runs, both because NextWord overwrites m_suspect and so
  // that later occurrences can be replaced without stopping. A user who chose to stay on the word
  // has already left above, with nothing listed.
  if (changeAll) dvkSpellCheckerAddReplacement(m_pChecker, reinterpret_cast<const ichar*>(m_suspect.c_str()), text);
  free(text);
  NextWord();
}

void CSpellCheckDialog::OnIgnoreAll() {
  // The checker gets the word before NextWord moves on and replaces m_suspect. With no suspect
  // nothing is sent, but NextWord is still called.
  if (m_pChecker && !m_suspect.empty()) dvkSpellCheckerIgnoreAll(m_pChecker, reinterpret_cast<const ichar*>(m_suspect.c_str()));
  NextWord();
}

void CSpellCheckDialog::OnAdd() {
  // Added ahead of NextWord, so the search for the next suspect already runs with the new word.
  if (m_pChecker && !m_suspect.empty()) dvkSpellCheckerAddWord(m_pChecker, reinterpret_cast<const ichar*>(m_suspect.c_str()));
  NextWord();
}

void CSpellCheckDialog::OnSuggestionSelected() {
  const int n = m_pSuggestions->GetSelection();
  // With nothing selected the field goes back to the suspect word.
  m_pChangeTo->ChangeValue(n == wxNOT_FOUND ? m_pSuspect->GetLabel() : m_pSuggestions->GetString(unsigned(n)));
}

void CSpellCheckDialog::OnSuggestionDoubleClick() {
  // The field has to be filled first, because ChangeWord takes the replacement from it and not
  // from the list.
  OnSuggestionSelected();
  OnChange();
}

void CSpellCheckDialog::OnLanguageLink() {
  // During the walk the dialog only hands out Escape and Close: the walk is still using the checker.
  if (m_bWalking) return;
  // The running check is dropped before the choice is offered, so even after Cancel the StartCheck
  // below begins a new one, from the editor's selection or caret or from the current page.
  ResetCheck();
  AppPrefs* prefs = GetAppPrefs();
  const std::string current = prefs && prefs->hunspellSuffix ? prefs->hunspellSuffix : "";
  CSpellLanguageDialog choice(this, dvkSpellInstalledDictionaries(), current);
  if (choice.DoModal() == IDOK && prefs) {
    const std::string chosen = choice.GetChoice();
    if (!chosen.empty() && chosen != current) {
      // The copy is made before the old string is freed, so a failed allocation keeps the previous
      // dictionary. The preferences own this string and it is released with free, so a replacement
      // must come from a matching allocator.
      char* copy = dvkStrdup(chosen.c_str());
      if (copy) {
        free(prefs->hunspellSuffix);
        prefs->hunspellSuffix = copy;
      }
    }
  }
  StartCheck();
  Refresh();
}
