/*
 * Finds and replaces text across the items of a tree pane, such as the comments list, through the
 * FindRepTreeSource interface, so the dialog never handles pane nodes itself. A search starts in
 * BeginSearch, which freezes the options and find text and asks m_makeSource for a source;
 * FindNextMatch then walks it from m_pCurrent. Replacing goes through FindRepTreeReplace and the
 * source's Write. A null m_pSource means that no search is under way, and the next Find Next
 * starts from the top. m_bStop and m_bSearching link the running loops with the close and Stop
 * handlers.
 */
#include "gui/controls/messagebox.h"
#include "gui/text/findrepannots.h"

#include <cstdlib>
#include <set>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/tokenzr.h>
#include <wx/utils.h>

#include "document/zpdoccollection.h"
#include "gui/annots/annotview.h"
#include "gui/controls/combohistory.h"
#include "gui/controls/resource.h"
#include "gui/view/dravikwinutils.h"
#include "gui/view/helptopic.h"
#include "gui/view/orvalounekdoc.h"
#include "gui/view/orvalounekview_public.h"
#include "gui/view/viewhost.h"
#include "platform/gui/msgbox.h"
#include "platform/gui/profile.h"
#include "runtime/diag.h"
#include "runtime/ichar.h"
#include "runtime/jsontext.h"

namespace {

constexpr int kWorkModeEditing = 2;
// The tree searches' histories are filed under a dialog of no history section of its own: the
// profile's "Watermark dialog".
constexpr int kTreeDialogHistoryId = 0;
// Counts the first replacement too: FindRepTreeReplace makes one pass before its loop and at most
// 63 in it.
constexpr int kMaxReplacePasses = 64;
// A text this long stops the repeated passes: a replacement never makes a comment this large.
constexpr size_t kMaxReplacedLength = size_t(1) << 22;
// What ReplaceAllInTree returns when it was stopped: being non-zero, it keeps OnReplaceAll from
// moving on to the next portfolio member.
constexpr int kStopped = 31;

// A test driver reads the dialog's fields and what a search did.
void writeTestState() {
  if (ViewAppState* app = GetViewAppState()) app->WriteTestState();
}

const char* const kWorkModeMessage =
    "This operation is not available in the current Work Mode.\nPlease changes modes using Tools->Work Mode->Editing";

// One pass: the new text, or nothing when nothing matched.
bool replaceOnce(const std::u16string& text, const std::u16string& find, const std::u16string& replacement,
                 const FindRepTreeOptions& o, std::u16string* out) {
  // With a replacement the result is a heap string that belongs to the caller, hence the copy and
  // the free below. On null, out keeps its old value.
  ichar* result = istrFindReplaceAll(text.c_str(), find.c_str(), replacement.c_str(), o.matchCase, o.wildcards,
                                     o.wholeWords);
  if (!result) return false;
  *out = result;
  free(result);
  return true;
}

// The comments pane's nodes.
class AnnotViewSource : public FindRepTreeSource {
 public:
  // The generation is noted at construction, so the pane must be filled before the source is made.
  explicit AnnotViewSource(CAnnotView* pane) : pane_(pane), generation_(pane->GetGeneration()) {}
  // Node pointers, the dialog's m_pCurrent among them, may be used only while this holds: FindNext
  // and OnReplace ask first and drop the search when it fails.
  bool Valid() const override { return pane_->GetGeneration() == generation_ && pane_->LiveDoc(); }
  void* First() override { return pane_->FirstItem(); }
  void* Next(void* item) override { return pane_->NextItem(static_cast<CTreeNode*>(item)); }
  bool Text(void* item, std::u16string* text) override {
    return pane_->GetItemContents(static_cast<CTreeNode*>(item), text);
  }
  void Show(void* item) override {
    auto* node = static_cast<CTreeNode*>(item);
    pane_->SelectItem(node);
    // A node that is no annotation item is just selected; its pUserData must not be read as an
    // annotation dictionary.
    if (AnnotListIsItem(node)) pane_->GoToAnnot(static_cast<ZPDict*>(node->pUserData));
  }
  // Returns 0 on success. The generation is read again after the write, as a changed one would
  // make Valid() fail and send the next Find Next back to the top of the tree.
  int Write(void* item, const std::u16string& text, bool inReplaceAll) override {
    auto* node = static_cast<CTreeNode*>(item);
    const wxString value = WxStringFromIstr(text.c_str());
    const int rc = inReplaceAll ? pane_->ReplaceContents(node, value) : pane_->SetItemContents(node, value);
    // Writing relabels the items in place: they stay valid.
    generation_ = pane_->GetGeneration();
    return rc;
  }
  // Nodes that list the same annotation share its pUserData, which lets ReplaceAllInTree recognise
  // an annotation it has already changed.
  const void* Identity(void* item) override { return static_cast<CTreeNode*>(item)->pUserData; }

 private:
  CAnnotView* pane_;
  unsigned generation_;
};

}  // namespace

// ---- Rules

bool FindRepTreeMatches(const std::u16string& text, const std::u16string& find, const FindRepTreeOptions& o) {
  // Empty text never matches, not even with wildcards; an empty replacement therefore counts as
  // holding no match in FindRepTreeReplace.
  if (find.empty() || text.empty()) return false;
  // Without a replacement the answer points into text: nothing to free.
  return istrFindReplaceAll(text.c_str(), find.c_str(), nullptr, o.matchCase, o.wildcards, o.wholeWords) != nullptr;
}

// Replaces until no match is left, since a replacement can form a new match with the text beside
// it. With find "ab" and replacement "b", "aab" becomes "ab" in the first pass and "b" in the
// second; the third finds nothing. If the replacement itself matches under the same options, as
// "Cat" does for "cat" with case ignored, one pass is made.
std::u16string FindRepTreeReplace(const std::u16string& text, const std::u16string& find,
                                  const std::u16string& replacement, const FindRepTreeOptions& options,
                                  bool* changed) {
  if (changed) *changed = false;
  std::u16string current;
  if (find.empty() || !replaceOnce(text, find, replacement, options, &current)) return text;
  // A replacement that holds a match would be matched again by every pass, without end.
  if (!FindRepTreeMatches(replacement, find, options)) {
    std::u16string next;
    // Both limits are needed: text around a replacement can go on forming matches although the
    // replacement holds none, and the result may grow with each pass.
    for (int pass = 1; pass < kMaxReplacePasses && current.size() < kMaxReplacedLength; pass++) {
      if (!replaceOnce(current, find, replacement, options, &next) || next == current) break;
      current.swap(next);
    }
  }
  // Compares the texts instead of noting that something matched: replacing "cat" by "cat" reports
  // no change, so the callers neither write nor count it.
  if (changed) *changed = current != text;
  return current;
}

// Whole-word matching is offered for a single run of letters and digits. "foo bar" fails on its
// space; "colo?r" passes with wildcards on and fails with them off. Empty text passes.
bool FindRepTreeWholeWordsApply(const wxString& text, bool wildcards) {
  for (wxUniChar c : text) {
    if (wxIsalnum(c)) continue;
    if (wildcards && (c == '*' || c == '+' || c == '?')) continue;
    return false;
  }
  return true;
}

std::unique_ptr<FindRepTreeSource> MakeAnnotViewSource(CAnnotView* pane) {
  if (!pane) return nullptr;
  return std::make_unique<AnnotViewSource>(pane);
}

// ---- The dialog

CFindRepTreeDlg::CFindRepTreeDlg(const Kind& kind) : m_kind(kind) {}

CFindRepTreeDlg::~CFindRepTreeDlg() = default;

// Second step of construction: the controls exist only after this returned true, so no other
// method that touches them may run before it. The window is left hidden for ShowFromFrame.
bool CFindRepTreeDlg::Create(ViewHost* frame) {
  m_pFrame = frame;
  if (!wxDialog::Create(frame ? frame->HostWindow() : nullptr, wxID_ANY, wxString::FromUTF8(m_kind.caption),
                        wxDefaultPosition, wxDefaultSize, wxCAPTION | wxCLOSE_BOX | wxSYSTEM_MENU))
    return false;
  SetName(m_kind.section);
  auto* sizer = new wxBoxSizer(wxHORIZONTAL);
  auto* fields = new wxFlexGridSizer(2, wxSize(FromDIP(4), FromDIP(4)));
  fields->AddGrowableCol(1);
  fields->Add(new wxStaticText(this, wxID_ANY, "Fi&nd:"), 0, wxALIGN_CENTRE_VERTICAL);
  m_pFindCombo = new wxComboBox(this, wxID_ANY, "", wxDefaultPosition, wxSize(FromDIP(220), -1), 0, nullptr,
                                wxTE_PROCESS_ENTER);
  m_pFindCombo->SetToolTip("Enter the text to find");
  fields->Add(m_pFindCombo, 1, wxEXPAND);
  m_pReplaceLabel = new wxStaticText(this, wxID_ANY, "R&eplace:");
  fields->Add(m_pReplaceLabel, 0, wxALIGN_CENTRE_VERTICAL);
  m_pReplaceCombo = new wxComboBox(this, wxID_ANY, "", wxDefaultPosition, wxSize(FromDIP(220), -1), 0, nullptr,
                                   wxTE_PROCESS_ENTER);
  fields->Add(m_pReplaceCombo, 1, wxEXPAND);
  auto* left = new wxBoxSizer(wxVERTICAL);
  left->Add(fields, 0, wxEXPAND | wxALL, FromDIP(6));
  m_pWholeWords = new wxCheckBox(this, wxID_ANY, "&Whole words");
  m_pWholeWords->SetToolTip("Match only entire words, not work fragments");
  m_pMatchCase = new wxCheckBox(this, wxID_ANY, "Match &case");
  m_pMatchCase->SetToolTip("Take capitalisation into account during the search");
  m_pWildcards = new wxCheckBox(this, wxID_ANY, "&Use wildcards");
  m_pWildcards->SetToolTip("Enables wildcards (*,+ and ?) during text search ");
  for (wxCheckBox* box : {m_pWholeWords, m_pMatchCase, m_pWildcards}) left->Add(box, 0, wxLEFT | wxBOTTOM, FromDIP(6));
  sizer->Add(left, 1, wxEXPAND);
  auto* buttons = new wxBoxSizer(wxVERTICAL);
  m_pFindNext = new wxButton(this, wxID_ANY, "&Find Next");
  m_pReplaceBtn = new wxButton(this, wxID_ANY, "&Replace >>");
  m_pReplaceAll = new wxButton(this, wxID_ANY, "Re&place All");
  m_pHelp = new wxButton(this, wxID_HELP, "&Help");
  for (wxButton* b : {m_pFindNext, m_pReplaceBtn, m_pReplaceAll, m_pHelp}) buttons->Add(b, 0, wxEXPAND | wxALL, FromDIP(3));
  sizer->Add(buttons, 0, wxALL, FromDIP(3));
  SetSizerAndFit(sizer);
  // Its stored place, then centred on the frame once: later shows keep where the user put it.
  RestoreWindowPosition(m_kind.section, this);
  if (GetParent()) CentreOnParent();

  // "Find Replace File" first, the own section last (its values win).
  m_pMatchCase->SetValue(GetProfileInt("Find Replace File", "Match Case", 0) != 0);
  m_pWholeWords->SetValue(GetProfileInt("Find Replace File", "Whole Word", 0) != 0);
  m_pWildcards->SetValue(GetProfileInt("Find Replace File", "Use Wild Cards", 0) != 0);
  // Each box's present state, just read from the shared section, is passed as the default, so it
  // survives where the dialog's own section holds no value. Reading the two sections in the other
  // order would let the shared values win.
  m_pWholeWords->SetValue(GetProfileInt(m_kind.section, "Whole Words", m_pWholeWords->GetValue()) != 0);
  m_pMatchCase->SetValue(GetProfileInt(m_kind.section, "Match case", m_pMatchCase->GetValue()) != 0);
  m_pWildcards->SetValue(GetProfileInt(m_kind.section, "Use Wildcards", m_pWildcards->GetValue()) != 0);
  // Filled before the handlers are bound, so loading the histories triggers neither findEdited nor
  // a save.
  LoadHistory();

  m_pFindNext->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { FindNext(); });
  m_pReplaceBtn->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnReplace(); });
  m_pReplaceAll->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnReplaceAll(); });
  BindHelpTopic(this, m_pHelp, m_kind.helpTopic);
  // m_find is the text the current search was started with. An event that leaves the box at that
  // text keeps the place in the tree; a different text drops the search.
  auto findEdited = [this](wxCommandEvent&) {
    UpdateButtons();
    if (IstrFromWxString(m_pFindCombo->GetValue()) != m_find) ResetSearch();
    writeTestState();
  };
  m_pFindCombo->Bind(wxEVT_TEXT, findEdited);
  m_pReplaceCombo->Bind(wxEVT_TEXT, [](wxCommandEvent&) { writeTestState(); });
  m_pFindCombo->Bind(wxEVT_COMBOBOX, findEdited);
  m_pFindCombo->Bind(wxEVT_TEXT_ENTER, [this](wxCommandEvent&) { OnEnter(); });
  m_pReplaceCombo->Bind(wxEVT_TEXT_ENTER, [this](wxCommandEvent&) { OnEnter(); });
  for (wxCheckBox* box : {m_pWholeWords, m_pMatchCase, m_pWildcards})
    box->Bind(wxEVT_CHECKBOX, [this, box](wxCommandEvent&) {
      // The options are copied when a search begins, so a changed box takes effect only through a
      // new search.
      ResetSearch();
      if (box == m_pWildcards) UpdateButtons();
      SaveSettings();
    });
  Bind(wxEVT_CLOSE_WINDOW, &CFindRepTreeDlg::OnCloseWindow, this);
  Bind(wxEVT_CHAR_HOOK, &CFindRepTreeDlg::OnCharHook, this);
  ResetSearch();
  ShowFindLayout();
  Hide();
  return true;
}

// A view without a document counts as none, so callers need just one null test before they use
// GetPdfDoc().
COrvaloUnekView* CFindRepTreeDlg::ActiveView() const {
  COrvaloUnekView* view = m_pFrame ? m_pFrame->ActiveView() : nullptr;
  return view && view->GetPdfDoc() ? view : nullptr;
}

bool CFindRepTreeDlg::EditingMode() const { return !m_pFrame || m_pFrame->WorkMode() == kWorkModeEditing; }

void CFindRepTreeDlg::ShowWorkModeMessage() const { AfxMessageBox(kWorkModeMessage, MB_OK | MB_ICONERROR); }

void CFindRepTreeDlg::ShowFromFrame(bool replaceLayout) {
  if (replaceLayout) {
    ShowReplaceLayout();
  } else {
    ShowFindLayout();
  }
  Show();
  Raise();
  UpdateButtons();
}

void CFindRepTreeDlg::ShowFindLayout() {
  m_pReplaceBtn->SetLabel("&Replace >>");
  m_pReplaceCombo->Hide();
  m_pReplaceLabel->Hide();
  m_pReplaceAll->Hide();
  m_bReplaceLayout = false;
  UpdateButtons();
  m_pReplaceBtn->Enable(m_pReplaceBtn->IsEnabled() && EditingMode());
  m_pFindNext->SetDefault();
  Layout();
}

// When the layout is already up, a call just moves the focus: to the replacement if there is a
// find text, otherwise to the find field.
void CFindRepTreeDlg::ShowReplaceLayout() {
  if (!m_pFindCombo->GetValue().empty()) {
    m_pReplaceCombo->SetFocus();
  } else {
    m_pFindCombo->SetFocus();
    m_pFindCombo->SelectAll();
  }
  if (m_bReplaceLayout) return;
  m_pReplaceBtn->SetLabel("&Replace");
  m_pReplaceCombo->Show();
  m_pReplaceLabel->Show();
  m_pReplaceAll->Show();
  m_bReplaceLayout = true;
  UpdateButtons();
  Layout();
}

void CFindRepTreeDlg::UpdateButtons() {
  const wxString find = m_pFindCombo->GetValue();
  const bool any = !find.empty();
  // The bookmarks dialog replaces only in the editing work mode.
  const bool replaceOn = any && (!m_kind.bookmarks || EditingMode());
  m_pFindNext->Enable(any);
  m_pReplaceBtn->Enable(replaceOn);
  // The "&Stop" label marks a running Replace All, whose button must stay enabled whatever the
  // find field holds.
  if (m_bReplaceLayout) m_pReplaceAll->Enable(replaceOn || m_pReplaceAll->GetLabel() == "&Stop");
  UpdateWholeWords(find);
}

// Unticks the box as well as disabling it. Going from "foo" to "foo bar" and back enables it
// again, but the tick does not return.
void CFindRepTreeDlg::UpdateWholeWords(const wxString& text) {
  if (FindRepTreeWholeWordsApply(text, m_pWildcards->GetValue())) {
    m_pWholeWords->Enable();
  } else {
    m_pWholeWords->SetValue(false);
    m_pWholeWords->Disable();
  }
}

// Switching on ends with UpdateButtons, which disables again what the find text does not allow;
// enabling alone would offer whole words for a text with spaces.
void CFindRepTreeDlg::EnableControls(bool on) {
  for (wxWindow* w : std::initializer_list<wxWindow*>{m_pFindNext, m_pWholeWords, m_pMatchCase, m_pWildcards,
                                                      m_pFindCombo, m_pReplaceCombo})
    w->Enable(on);
  m_pReplaceAll->Disable();
  m_pReplaceBtn->Disable();
  if (on) UpdateButtons();
}

void CFindRepTreeDlg::ReadOptions() {
  m_options.matchCase = m_pMatchCase->GetValue() ? 1 : 0;
  m_options.wholeWords = m_pWholeWords->GetValue() && m_pWholeWords->IsEnabled() ? 1 : 0;
  m_options.wildcards = m_pWildcards->GetValue() ? 1 : 0;
  m_find = IstrFromWxString(m_pFindCombo->GetValue());
}

// Remembers the document the search started in, which is how ShowNextMember notices that a walk
// through a portfolio has come full circle. False means there is no tree to search.
bool CFindRepTreeDlg::BeginSearch() {
  m_bStop = false;
  ReadOptions();
  COrvaloUnekView* view = ActiveView();
  m_pStartDoc = view ? view->GetPdfDoc() : nullptr;
  return RebindTree();
}

// m_pCurrent points into the tree of the old source, so it must be cleared together with it.
bool CFindRepTreeDlg::RebindTree() {
  m_pSource = m_makeSource ? m_makeSource() : nullptr;
  m_pCurrent = nullptr;
  return m_pSource != nullptr;
}

// True only when another member is open in the view and its tree is bound. A document outside a
// portfolio, the return to the starting document and a failed opening all give false and end the
// walk.
bool CFindRepTreeDlg::ShowNextMember() {
  COrvaloUnekView* view = ActiveView();
  ZPDoc* pdf = view ? view->GetPdfDoc() : nullptr;
  if (!pdf || !zpDocGetCollectionParent(pdf)) return false;
  ZPDoc* next = zpDocOpenNextCollectionFile(pdf);
  if (!next || next == m_pStartDoc) {
    dvkErrorClear();
    return false;
  }
  if (view->OpenCollectionMember(zpDocGetCollectionIndex(next)) != 0) {
    ShowLastError();
    return false;
  }
  return RebindTree();
}

void CFindRepTreeDlg::ResetSearch() {
  m_pSource.reset();
  m_pCurrent = nullptr;
}

// The search resumes at the node after m_pCurrent: with matches at nodes 2 and 5 and the current
// one at 2, it starts at 3 and returns 5. Nodes that yield no text are passed over. Without a
// match m_pCurrent stays where it was.
void* CFindRepTreeDlg::FindNextMatch(bool fromTop) {
  if (!m_pSource) return nullptr;
  void* candidate = fromTop || !m_pCurrent ? m_pSource->First() : m_pSource->Next(m_pCurrent);
  for (std::u16string text; candidate; candidate = m_pSource->Next(candidate))
    if (m_pSource->Text(candidate, &text) && FindRepTreeMatches(text, m_find, m_options)) {
      m_pCurrent = candidate;
      return candidate;
    }
  return nullptr;
}

void CFindRepTreeDlg::FindNext() {
  if (!ActiveView()) return;
  wxBusyCursor wait;
  // The pane emptied or filled again since the last match: the search starts over.
  if (m_pSource && !m_pSource->Valid()) ResetSearch();
  // Taken after the validity test, so a refilled pane counts as a new search. It decides both
  // where the walk starts and which message reports a failure.
  const bool newSearch = !m_pSource;
  if (newSearch) {
    if (!BeginSearch()) return;
    AddToHistory(m_pFindCombo, m_pFindCombo->GetValue());
  }
  EnableControls(false);
  m_bSearching = true;
  void* match = FindNextMatch(newSearch);
  // A portfolio's search goes on from the top of each following member.
  while (!match && !m_bStop && ShowNextMember()) match = FindNextMatch(true);
  if (match) {
    m_pSource->Show(match);
  } else {
    ResetSearch();
    // OnCloseWindow only sets the flag during a search; the close asked for is carried out here by
    // hiding the dialog.
    if (m_bStop) {
      m_bStop = false;
      Hide();
    } else {
      AfxMessageBox(newSearch ? "The specified text was not found." : "Find reached the starting point of the search.",
                    MB_OK);
    }
  }
  m_bSearching = false;
  Refresh();
  EnableControls(true);
  if (IsShown()) m_pFindNext->SetFocus();
  writeTestState();
}

// In the find layout this only opens the replace layout. Afterwards it replaces the match shown
// and finds the next; with no current match it just finds one.
void CFindRepTreeDlg::OnReplace() {
  COrvaloUnekView* view = ActiveView();
  if (!view) return;
  if (!EditingMode()) {
    ShowWorkModeMessage();
    return;
  }
  if (!m_bReplaceLayout) {
    if (!view->HasPermission(VIEW_PERM_MODIFY)) {
      AfxMessageBox("The permissions set for this document do not allow editing.\n"
                    "Choose Document->Security... to modify the permissions.",
                    MB_OK | MB_ICONWARNING);
      return;
    }
    ShowReplaceLayout();
    // The replacement takes the focus whichever field ShowReplaceLayout chose; it is visible by
    // now.
    m_pReplaceCombo->SetFocus();
    return;
  }
  EnableControls(false);
  if (m_pSource && !m_pSource->Valid()) ResetSearch();
  if (m_pSource && m_pCurrent) {
    m_replace = IstrFromWxString(m_pReplaceCombo->GetValue());
    std::u16string text;
    if (m_pSource->Text(m_pCurrent, &text)) {
      bool changed = false;
      const std::u16string replaced = FindRepTreeReplace(text, m_find, m_replace, m_options, &changed);
      // A failed write is reported, then the search still goes on to the next match.
      if (changed && m_pSource->Write(m_pCurrent, replaced, false) != 0) {
        AfxMessageBox(wxString::FromUTF8(dvkErrorGetMessage()), MB_OK | MB_ICONERROR);
        dvkErrorClear();
      }
    }
  }
  FindNext();
  EnableControls(true);
  // FindNext leaves the focus on Find Next; taking it back lets the user press Replace again for
  // the following match.
  m_pReplaceBtn->SetFocus();
}

void CFindRepTreeDlg::OnReplaceAll() {
  if (!m_kind.bookmarks && !EditingMode()) {
    ShowWorkModeMessage();
    return;
  }
  if (m_pReplaceAll->GetLabel() == "&Stop") {
    m_bStop = true;
    return;
  }
  COrvaloUnekView* view = ActiveView();
  if (!view) return;
  // Reset here and not in ReplaceAllInTree, because the count runs on over the members of a
  // portfolio.
  m_nCount = 0;
  EnableControls(false);
  m_pReplaceAll->Enable();
  m_pReplaceAll->SetLabel("&Stop");
  m_bSearching = true;
  if (BeginSearch()) {
    AddToHistory(m_pFindCombo, m_pFindCombo->GetValue());
    wxBusyCursor wait;
    m_replace = IstrFromWxString(m_pReplaceCombo->GetValue());
    // An empty replacement is valid and removes the matches; it is merely not kept in the history.
    if (!m_replace.empty()) AddToHistory(m_pReplaceCombo, m_pReplaceCombo->GetValue());
    // Each following member of a portfolio too, until the walk comes back or is stopped.
    while (ReplaceAllInTree() == 0 && !m_bStop && ShowNextMember()) {
    }
  }
  ResetSearch();
  // The label must be restored before EnableControls(true), since UpdateButtons takes "&Stop" for
  // a run in progress and would enable the button even without a find text.
  m_pReplaceAll->SetLabel("Re&place All");
  m_bSearching = false;
  m_bStop = false;
  AfxMessageBox(wxString::Format(wxString::FromUTF8(m_kind.replacedFormat), m_nCount), MB_OK);
  EnableControls(true);
  Refresh();
  writeTestState();
}

// Needs the source bound by BeginSearch or ShowNextMember. Returns 0 when the tree was walked to
// its end, kStopped otherwise; replacements made before a stop remain.
int CFindRepTreeDlg::ReplaceAllInTree() {
  if (m_kind.bookmarks && !EditingMode()) {
    ShowWorkModeMessage();
    return 0;
  }
  // Each annotation once, though the pane lists it three times: a second pass over a replaced
  // text would replace again what the first put in.
  std::set<const void*> done;
  std::u16string text;
  for (void* item = m_pSource->First(); item; item = m_pSource->Next(item)) {
    if (m_bStop) return kStopped;
    m_pCurrent = item;
    const void* identity = m_pSource->Identity(item);
    if (done.count(identity) || !m_pSource->Text(item, &text)) continue;
    bool changed = false;
    const std::u16string replaced = FindRepTreeReplace(text, m_find, m_replace, m_options, &changed);
    if (!changed) continue;
    // Noted before the write, so an annotation that refuses the change is not tried again at its
    // other places in the pane.
    done.insert(identity);
    if (m_pSource->Write(item, replaced, true) == 0) {
      // Counts changed items, not matches: a comment with "cat" in it three times adds 1.
      m_nCount++;
    } else {
      // What cannot be changed stays; the others are still replaced.
      DVKLOG("replace in %s: %s", m_kind.section, dvkErrorGetMessage());
      dvkErrorClear();
    }
  }
  return 0;
}

void CFindRepTreeDlg::OnEnter() {
  if (m_bReplaceLayout) {
    OnReplace();
  } else {
    FindNext();
  }
}

// Hides the dialog instead of destroying it, so its fields are still there at the next show.
// During a search it only asks the loop to stop.
void CFindRepTreeDlg::OnCloseWindow(wxCloseEvent&) {
  if (m_bSearching) {
    m_bStop = true;
    return;
  }
  if (m_pFrame) m_pFrame->SaveWindowPlace(m_kind.section, this);
  SaveSettings();
  Hide();
}

void CFindRepTreeDlg::OnCharHook(wxKeyEvent& event) {
  if (event.GetKeyCode() == WXK_ESCAPE) {
    if (m_bSearching) return;  // swallowed while searching
    wxCloseEvent close(wxEVT_CLOSE_WINDOW, GetId());
    OnCloseWindow(close);
    return;
  }
  // F3 runs the frame's command for the key while the dialog has the keyboard.
  if (event.GetKeyCode() == WXK_F3 && event.GetModifiers() == wxMOD_NONE && m_pFrame) {
    m_pFrame->RunCommand(ID_EDIT_REPEAT);
    return;
  }
  // Other keys must be passed on, or typing would not reach the fields.
  event.Skip();
}

// The three dialogs of tree searches share one find and one replace history.
void CFindRepTreeDlg::LoadHistory() {
  LoadComboHistory(m_pFindCombo, "Find Save", kTreeDialogHistoryId);
  LoadComboHistory(m_pReplaceCombo, "Replace Save", kTreeDialogHistoryId);
}

// The key names differ between the two sections ("Whole Word" and "Whole Words") and must match
// those read in Create.
void CFindRepTreeDlg::SaveSettings() {
  SaveComboHistory(m_pFindCombo, "Find Save", kTreeDialogHistoryId);
  SaveComboHistory(m_pReplaceCombo, "Replace Save", kTreeDialogHistoryId);
  WriteProfileInt("Find Replace File", "Match Case", m_pMatchCase->GetValue());
  WriteProfileInt("Find Replace File", "Whole Word", m_pWholeWords->GetValue());
  WriteProfileInt("Find Replace File", "Use Wild Cards", m_pWildcards->GetValue());
  WriteProfileInt(m_kind.section, "Whole Words", m_pWholeWords->GetValue());
  WriteProfileInt(m_kind.section, "Match case", m_pMatchCase->GetValue());
  WriteProfileInt(m_kind.section, "Use Wildcards", m_pWildcards->GetValue());
}

void CFindRepTreeDlg::AddToHistory(wxComboBox* combo, const wxString& text) {
  if (AddComboHistory(combo, text)) SaveSettings();
}

CFindRepAnnotDlg::CFindRepAnnotDlg()
    : CFindRepTreeDlg({4725, "Find and Replace in Comments", "FindRepAnnots", "Comments",
                       "Replaced %d occurrences in annotations\n", false}) {
  // Runs for each new search and again for each portfolio member opened, so the pane has to be
  // brought to the view active at that moment. Null, without a frame, pane or view, makes
  // BeginSearch fail.
  m_makeSource = [this]() -> std::unique_ptr<FindRepTreeSource> {
    if (!m_pFrame) return nullptr;
    // The pane is shown, and filled when it was hidden.
    m_pFrame->ShowBarOrPane("Comments", true);
    CAnnotView* pane = m_pFrame->GetAnnotListPane();
    COrvaloUnekView* view = m_pFrame->ActiveView();
    if (!pane || !view) return nullptr;
    if (!pane->Shows(view)) pane->Reload(view);
    pane->FillTree(true);
    return MakeAnnotViewSource(pane);
  };
}

CFindRepBookmarkDlg::CFindRepBookmarkDlg()
    : CFindRepTreeDlg({4724, "Find and Replace in Bookmarks", "FindRepBookmarks", "Bookmarks",
                       "Replaced %d occurrences in bookmarks\n", true}) {}

// Rectangles are left, top, right and bottom relative to origin: an 80 by 20 control at (110, 220)
// on the screen, with origin (100, 200), gives [10, 20, 90, 40]. A control not visible on screen
// gives null, as does a null dialog for the whole state.
std::string FindRepTreeStateJson(CFindRepTreeDlg* dialog, const wxPoint& origin) {
  if (!dialog) return "null";
  auto rect = [&](wxWindow* w) -> std::string {
    if (!w || !w->IsShownOnScreen()) return "null";
    const wxRect r = w->GetScreenRect();
    const wxPoint at = r.GetTopLeft() - origin;
    return "[" + std::to_string(at.x) + ", " + std::to_string(at.y) + ", " + std::to_string(at.x + r.width) + ", " +
           std::to_string(at.y + r.height) + "]";
  };
  return "{\"shown\": " + std::string(dialog->IsShown() ? "true" : "false") +
         ", \"replaceLayout\": " + (dialog->IsReplaceLayout() ? "true" : "false") +
         ", \"find\": " + dvkJsonQuote(dialog->FindCombo()->GetValue().utf8_string()) +
         ", \"replace\": " + dvkJsonQuote(dialog->ReplaceCombo()->GetValue().utf8_string()) +
         ", \"rects\": {\"find\": " + rect(dialog->FindCombo()) + ", \"replace\": " + rect(dialog->ReplaceCombo()) +
         ", \"findNext\": " + rect(dialog->FindNextButton()) + ", \"replaceButton\": " + rect(dialog->ReplaceButton()) +
         ", \"replaceAll\": " + rect(dialog->ReplaceAllButton()) + "}}";
}
