// The "Redact Style" dialog (redactstyledlg.h).
#include "gui/dialogs/redactstyledlg.h"

#include <algorithm>
#include <cstdlib>

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/tokenzr.h>

#include "gui/controls/appprefs.h"
#include "gui/controls/messagebox.h"
#include "gui/view/dravikwinutils.h"
#include "gui/view/helptopic.h"
#include "platform/gui/profile.h"
#include "runtime/diag.h"

namespace {

constexpr const char* kSection = "RedactStyleDialog";
constexpr const char* kHistoryKey = "History";
constexpr const char* kInitialKey = "Initial Selection";

// Reads one label per line, newest first. Empty labels are legitimate entries, hence
// wxTOKEN_RET_EMPTY_ALL: "A\n\nB\n" gives A, an empty label and B, and the empty token after the
// final newline is dropped.
std::vector<wxString> loadHistory() {
  std::vector<wxString> out;
  wxStringTokenizer entries(GetProfileString(kSection, kHistoryKey), "\n", wxTOKEN_RET_EMPTY_ALL);
  while (entries.HasMoreTokens() && out.size() < kRedactLabelHistory) {
    wxString entry = entries.GetNextToken();
    if (!entries.HasMoreTokens() && entry.empty()) break;  // the end of the last line
    out.push_back(entry);
  }
  return out;
}

// Ends every entry with a newline, the last one too; loadHistory counts on that to tell an empty
// last label from the end of the text.
void saveHistory(const std::vector<wxString>& history) {
  wxString text;
  for (const wxString& entry : history) text += entry + "\n";
  WriteProfileString(kSection, kHistoryKey, text);
}

}  // namespace

// The preferences store a position in this list ("yellow" is 6), so inserting or reordering names
// would change the meaning of saved settings.
const std::vector<wxString>& RedactColourNames() {
  // RedactColourAt (gui/view/testructure.h) gives the colour of each index.
  static const std::vector<wxString> names = {"red",    "green",  "blue",   "light red", "light green", "light blue",
                                              "yellow", "orange", "purple", "black",     "white"};
  return names;
}

// The duplicate is removed before the limit is checked, so reusing a label in a full history of 20
// drops nothing: 19 remain and the label makes 20 again. A new label cuts the list to 19 first.
// The label must not refer to an element of the history, because the erase moves the entries.
void AddRedactLabelToHistory(std::vector<wxString>& history, const wxString& label) {
  history.erase(std::remove(history.begin(), history.end(), label), history.end());
  if (history.size() >= kRedactLabelHistory) history.resize(kRedactLabelHistory - 1);
  history.insert(history.begin(), label);
}

CRedactStyle::CRedactStyle(AppPrefs* prefs, wxWindow* parent)
    : CBCGPDialogStyled(parent, wxID_ANY, "Redact Style"), m_prefs(prefs), m_history(loadHistory()) {
  auto* top = new wxBoxSizer(wxVERTICAL);
  auto* grid = new wxFlexGridSizer(2, 6, 8);
  grid->AddGrowableCol(1);
  grid->Add(new wxStaticText(this, wxID_ANY, "C&olour:"), 0, wxALIGN_CENTER_VERTICAL);
  m_colour = new wxChoice(this, wxID_ANY, wxDefaultPosition, wxSize(200, -1));
  for (const wxString& name : RedactColourNames()) m_colour->Append(name);
  grid->Add(m_colour, 1, wxEXPAND);
  grid->Add(new wxStaticText(this, wxID_ANY, "&Label:"), 0, wxALIGN_CENTER_VERTICAL);
  m_label = new wxComboBox(this, wxID_ANY, "", wxDefaultPosition, wxSize(200, -1));
  grid->Add(m_label, 1, wxEXPAND);
  top->Add(grid, 0, wxEXPAND | wxALL, 10);
  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  auto* help = new wxButton(this, wxID_HELP, "&Help");
  auto* ok = new wxButton(this, wxID_OK, "OK");
  auto* cancel = new wxButton(this, wxID_CANCEL, "&Cancel");
  ok->SetDefault();
  buttons->Add(help, 0);
  buttons->AddStretchSpacer();
  buttons->Add(ok, 0, wxRIGHT, 6);
  buttons->Add(cancel, 0);
  top->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);
  SetSizerAndFit(top);

  ok->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnOK(); });
  cancel->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnCancel(); });
  BindHelpTopic(this, help, "Redactionstyle");
  ApplyVisualManagerStyle();
  FixComboBoxCodePage(this);

  // Without preferences, or with an index outside the list, the first colour is selected.
  const int colour = m_prefs ? m_prefs->redactColour : 0;
  m_colour->SetSelection(colour >= 0 && colour < int(m_colour->GetCount()) ? colour : 0);
  for (const wxString& entry : m_history) m_label->Append(entry);
  // The stored value is an index into the history. With none stored, or one past its end, the
  // label box stays empty.
  const int initial = GetProfileInt(kSection, kInitialKey, -1);
  if (initial >= 0 && initial < int(m_history.size())) m_label->SetSelection(initial);
}

// Without a preferences record nothing is stored, not even the history, and the dialog just
// closes.
void CRedactStyle::OnOK() {
  if (m_prefs) {
    // No selection is reported as -1, which is stored as 0, the first colour.
    m_prefs->redactColour = std::max(m_colour->GetSelection(), 0);
    const wxString label = m_label->GetValue();
    ichar* copy = istrFromWxStringAlloc(label);
    // The old label is freed only once the new copy exists, so a failed allocation leaves the
    // record with its previous label. The record owns the string and it is released with free, so
    // a replacement must come from the matching allocator.
    if (copy) {
      free(m_prefs->redactLabel);
      m_prefs->redactLabel = copy;
    }
    AddRedactLabelToHistory(m_history, label);
    saveHistory(m_history);
    // The list is rebuilt to match the new history order. The typed text was read beforehand, as
    // Clear empties the box.
    m_label->Clear();
    for (const wxString& entry : m_history) m_label->Append(entry);
    m_label->SetSelection(0);
    // The label used last is the first entry: the next opening shows it.
    WriteProfileInt(kSection, kInitialKey, 0);
  }
  // EndModal is valid only for a dialog running modally; otherwise the values are stored and the
  // dialog stays as it is.
  if (IsModal()) EndModal(wxID_OK);
}

void CRedactStyle::OnCancel() {
  if (IsModal()) EndModal(wxID_CANCEL);
}
