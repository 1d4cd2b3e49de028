// The line width and line dash dialogs.
#include "gui/dialogs/linedlgs.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/valtext.h>

#include "gui/controls/messagebox.h"
#include "gui/view/helptopic.h"
#include "runtime/diag.h"

namespace {

// The leading number of a text as the C library's atof reads it, locale-free: 0 when none.
double leadingNumber(const wxString& text, bool whole) {
  // UTF-8 leaves ASCII digits as single bytes, so std::from_chars can parse the buffer directly.
  std::string s = text.utf8_string();
  size_t at = s.find_first_not_of(" \t");
  // A text that is empty or all blanks has no number to find and counts as 0.
  if (at == std::string::npos) return 0;
  // std::from_chars does not accept a leading plus sign, although atof does, so it is stepped over
  // here.
  if (s[at] == '+') at++;
  const char* from = s.data() + at;
  const char* to = s.data() + s.size();
  // Whole reading stops at the first character that is not a digit, so "12.7" gives 12. A number
  // too large for long long sets ec and gives 0.
  if (whole) {
    long long value = 0;
    auto [end, ec] = std::from_chars(from, to, value);
    return ec == std::errc() && end != from ? double(value) : 0;
  }
  double value = 0;
  // The fixed format reads no exponent, so "1e3" gives 1. It still accepts words such as "inf" and
  // "nan", which is why the result must also be finite.
  auto [end, ec] = std::from_chars(from, to, value, std::chars_format::fixed);
  return ec == std::errc() && end != from && std::isfinite(value) ? value : 0;
}

wxString wholeText(long long value) { return wxString::Format("%lld", value); }

// The dialog's help button; it and F1 open the topic.
wxButton* helpButton(wxWindow* dialog, const char* topic) {
  auto* help = new wxButton(dialog, wxID_HELP, "&Help");
  BindHelpTopic(dialog, help, topic);
  return help;
}

// The validator filters typing down to digits, so neither a sign nor a decimal point can be
// entered by keyboard.
wxTextCtrl* digitsEdit(wxWindow* parent, int width) {
  return new wxTextCtrl(parent, wxID_ANY, "", wxDefaultPosition, wxSize(width, -1), 0,
                        wxTextValidator(wxFILTER_DIGITS));
}

}  // namespace

int RoundedPoints(float width) { return int(std::lround(width)); }

// ---- LineWidthDlg

LineWidthDlg::LineWidthDlg(float width, wxWindow* parent)
    : CBCGPDialogStyled(parent, wxID_ANY, "Line Width"), m_fWidth(width) {
  const int gap = FromDIP(8);
  auto* column = new wxBoxSizer(wxVERTICAL);
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  row->Add(new wxStaticText(this, wxID_ANY, "Width:"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, gap);
  m_pWidth = digitsEdit(this, FromDIP(80));
  row->Add(m_pWidth, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, gap);
  row->Add(new wxStaticText(this, wxID_ANY, "points"), 0, wxALIGN_CENTER_VERTICAL);
  column->Add(row, 0, wxALL, gap);
  column->Add(new wxStaticText(this, wxID_ANY,
                               "A width of 0 represents the thinnest line possible.\n"
                               "To remove a line, change it's stroke-colour using the colour-picker."),
              0, wxLEFT | wxRIGHT, gap);
  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  auto* ok = new wxButton(this, wxID_OK, "OK");
  ok->SetDefault();
  buttons->Add(ok, 0, wxALL, gap / 2);
  buttons->Add(new wxButton(this, wxID_CANCEL, "&Cancel"), 0, wxALL, gap / 2);
  buttons->Add(helpButton(this, "Linewidth"), 0, wxALL, gap / 2);
  column->Add(buttons, 0, wxALL | wxALIGN_RIGHT, gap);
  SetSizerAndFit(column);
  ApplyVisualManagerStyle();

  // ChangeValue sets the text without sending a text event. A width of 0.4 is shown as 0, and 1.5
  // as 2.
  m_pWidth->ChangeValue(wholeText(RoundedPoints(width)));
  m_pWidth->SelectAll();
  m_pWidth->SetFocus();
  CentreOnParent();
}

int LineWidthDlg::DoModal() {
  const int answer = CBCGPDialogStyled::DoModal();
  // Only OK writes m_fWidth, so after Cancel it still holds the exact width passed in. OK takes
  // the number in the edit: 1.5 opens as 2 and comes back as 2 if left alone.
  if (answer == IDOK) m_fWidth = float(leadingNumber(m_pWidth->GetValue(), false));
  return answer;
}

// ---- LineDashDlg

LineDashDlg::LineDashDlg(const int32_t* dashes, int count, wxWindow* parent)
    : CBCGPDialogStyled(parent, wxID_ANY, "Line Dash") {
  // A null pattern counts as empty and the count is held to 0..5, so -2 becomes 0 and 7 becomes 5.
  // This bounds both the copy below and the later fill of the edits.
  m_nOrigCount = dashes ? std::min(std::max(count, 0), kMaxDashes) : 0;
  for (int i = 0; i < m_nOrigCount; i++) m_nOrigDash[size_t(i)] = dashes[i];

  const int gap = FromDIP(8);
  auto* column = new wxBoxSizer(wxVERTICAL);
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  for (int i = 0; i < kMaxDashes; i++) {
    if (i) row->Add(new wxStaticText(this, wxID_ANY, "-"), 0, wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT, gap / 2);
    m_pEdits[size_t(i)] = digitsEdit(this, FromDIP(48));
    row->Add(m_pEdits[size_t(i)], 0, wxALIGN_CENTER_VERTICAL);
  }
  row->Add(new wxStaticText(this, wxID_ANY, "points"), 0, wxALIGN_CENTER_VERTICAL | wxLEFT, gap);
  column->Add(row, 0, wxALL, gap);
  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  buttons->Add(helpButton(this, "LineDash"), 0, wxALL, gap / 2);
  auto* ok = new wxButton(this, wxID_OK, "&OK");
  ok->SetDefault();
  buttons->Add(ok, 0, wxALL, gap / 2);
  buttons->Add(new wxButton(this, wxID_CANCEL, "&Cancel"), 0, wxALL, gap / 2);
  column->Add(buttons, 0, wxALL | wxALIGN_RIGHT, gap);
  SetSizerAndFit(column);
  ApplyVisualManagerStyle();

  // A stored -1 stands for no value, so its edit stays empty.
  for (int i = 0; i < m_nOrigCount; i++)
    if (m_nOrigDash[size_t(i)] != -1) m_pEdits[size_t(i)]->ChangeValue(wholeText(m_nOrigDash[size_t(i)]));
  // The handlers are bound after the fill, and ChangeValue sends no event, so the first state has
  // to be set by the direct call that follows.
  for (wxTextCtrl* edit : m_pEdits) edit->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { UpdateEnables(); });
  UpdateEnables();
  m_pEdits[0]->SetFocus();
  CentreOnParent();
}

// Walks left to right and carries whether all earlier edits hold text. With "3" in the first and
// nothing in the second, those two are enabled and the other three disabled. Text in a disabled
// edit is kept, but ReadEdits stops at the gap and does not count it.
void LineDashDlg::UpdateEnables() {
  bool filled = true;
  for (wxTextCtrl* edit : m_pEdits) {
    edit->Enable(filled);
    filled = filled && !edit->GetValue().empty();
  }
}

void LineDashDlg::ReadEdits() {
  m_nCount = 0;
  // Slots past the count must read -1, also when the dialog is run a second time with fewer
  // values.
  m_nDash.fill(-1);
  for (wxTextCtrl* edit : m_pEdits) {
    if (edit->GetValue().empty()) break;
    // Digits alone reach the edits; a run of them beyond any page is cut to a page's size.
    m_nDash[size_t(m_nCount++)] = int32_t(std::min(leadingNumber(edit->GetValue(), true), 14400.0));
  }
}

int LineDashDlg::DoModal() {
  const int answer = CBCGPDialogStyled::DoModal();
  if (answer == IDOK) ReadEdits();
  return answer;
}

// Either pointer may be null. The returned array belongs to the dialog, so it lives no longer than
// the dialog and is rewritten by the next OK.
const int32_t* LineDashDlg::GetDashes(int* count, bool* changed) const {
  if (count) *count = m_nCount;
  if (changed) {
    // Different counts settle the question, so the loop compares values only when both patterns
    // have the same length. Given 3-2, an entry of 3 alone is a change.
    bool differs = m_nCount != m_nOrigCount;
    for (int i = 0; i < m_nCount && !differs; i++) differs = m_nDash[size_t(i)] != m_nOrigDash[size_t(i)];
    *changed = differs;
  }
  return m_nDash.data();
}
