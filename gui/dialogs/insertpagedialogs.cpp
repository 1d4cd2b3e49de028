// The insert, replace, new-page and place-page dialogs.
#include "gui/dialogs/insertpagedialogs.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <initializer_list>
#include <string>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/panel.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include "document/zpdocapi.h"
#include "gui/controls/messagebox.h"
#include "gui/dialogs/pagechoice.h"
#include "gui/dialogs/pagesizefields.h"
#include "gui/view/dravikwinutils.h"
#include "gui/view/helptopic.h"
#include "gui/view/orvalounekview_public.h"
#include "gui/view/pageunits.h"
#include "gui/view/viewhost.h"
#include "platform/gui/profile.h"
#include "runtime/diag.h"

namespace {

// Numbers are typed the same way in every language: a point before the decimals.
bool parseNumber(const wxString& text, double* out) {
  // from_chars takes no leading plus sign and skips no blanks, so both are removed first. The
  // whole text has to be used up: "12.5" and "+3" read, while "12,5", "12 pt" and an empty text do
  // not. The check for a finite value is needed because from_chars also accepts "inf" and "nan".
  std::string s = text.Strip(wxString::both).utf8_string();
  if (!s.empty() && s[0] == '+') s.erase(0, 1);
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), *out);
  return !s.empty() && ec == std::errc() && end == s.data() + s.size() && std::isfinite(*out);
}

// Writes a number in the form parseNumber reads. Whole values are rounded to the nearest integer.
// Others are rounded to two decimals and written without trailing zeros, so 8.2677 gives "8.27"
// and 8.5 stays "8.5".
wxString formatNumber(double value, bool whole) {
  char text[64];
  auto out = whole ? std::to_chars(text, text + sizeof text, static_cast<long long>(std::llround(value)))
                   : std::to_chars(text, text + sizeof text, std::round(value * 100) / 100, std::chars_format::fixed);
  return wxString::FromUTF8(text, static_cast<size_t>(out.ptr - text));
}

}  // namespace

// Lays out an empty form: a panel with a grid of two columns, label and control, to which the Add
// methods append rows. A derived constructor adds its fields and then calls FinishForm, which puts
// the buttons below the panel.
PageFormDialog::PageFormDialog(wxWindow* parent, const wxString& title)
    : CDialog(parent, wxID_ANY, title, wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE) {
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  m_grid = new wxPanel(this);
  m_grid->SetSizer(new wxFlexGridSizer(2, wxSize(8, 4)));
  sizer->Add(m_grid, 0, wxALL | wxEXPAND, 8);
  SetSizer(sizer);
}

// Both limits belong to the range. They are checked only when the form is read, so the starting
// value is shown even if it lies outside them.
wxTextCtrl* PageFormDialog::AddNumberField(const wxString& label, double value, double low, double high, bool whole) {
  m_grid->GetSizer()->Add(new wxStaticText(m_grid, wxID_ANY, label), 0, wxALIGN_CENTER_VERTICAL);
  auto* ctrl = new wxTextCtrl(m_grid, wxID_ANY, formatNumber(value, whole));
  m_grid->GetSizer()->Add(ctrl, 1, wxEXPAND);
  // The order of m_fields is the order in which TransferDataFromWindow fills m_values and m_texts,
  // so adding a field in between shifts the index of those after it.
  m_fields.push_back({ctrl, label, low, high, whole, false});
  return ctrl;
}

wxTextCtrl* PageFormDialog::AddTextField(const wxString& label, const wxString& value) {
  m_grid->GetSizer()->Add(new wxStaticText(m_grid, wxID_ANY, label), 0, wxALIGN_CENTER_VERTICAL);
  auto* ctrl = new wxTextCtrl(m_grid, wxID_ANY, value);
  m_grid->GetSizer()->Add(ctrl, 1, wxEXPAND);
  m_fields.push_back({ctrl, label, 0, 0, false, true});
  return ctrl;
}

// The first button opens a new radio group and the rest join it. The chosen index counts through
// m_radios, which a second call would continue rather than restart, so a form should have one such
// set.
void PageFormDialog::AddChoices(const std::vector<wxString>& labels, int chosen) {
  for (size_t i = 0; i < labels.size(); i++) {
    auto* radio = new wxRadioButton(m_grid, wxID_ANY, labels[i], wxDefaultPosition, wxDefaultSize, i == 0 ? wxRB_GROUP : 0);
    radio->SetValue(static_cast<int>(i) == chosen);
    m_grid->GetSizer()->Add(radio);
    // The empty cell fills the second column; without it the next button would land beside this
    // one and every later row would be shifted.
    m_grid->GetSizer()->AddSpacer(0);
    m_radios.push_back(radio);
  }
  m_choice = chosen;
}

// The list is not entered in m_fields, so TransferDataFromWindow does not read it. The caller
// keeps the returned control and asks it for the selection; the first entry is chosen at the
// start. The same holds for the box that AddCheck returns.
wxChoice* PageFormDialog::AddChoiceField(const wxString& label, const wxArrayString& entries) {
  m_grid->GetSizer()->Add(new wxStaticText(m_grid, wxID_ANY, label), 0, wxALIGN_CENTER_VERTICAL);
  auto* choice = new wxChoice(m_grid, wxID_ANY, wxDefaultPosition, wxDefaultSize, entries);
  choice->SetSelection(0);
  m_grid->GetSizer()->Add(choice, 1, wxEXPAND);
  return choice;
}

wxCheckBox* PageFormDialog::AddCheck(const wxString& label, bool checked) {
  auto* box = new wxCheckBox(m_grid, wxID_ANY, label);
  box->SetValue(checked);
  m_grid->GetSizer()->Add(box);
  m_grid->GetSizer()->AddSpacer(0);
  return box;
}

// Has to come after the last field, because the size hints are taken from what the sizers hold at
// this moment.
void PageFormDialog::FinishForm() {
  GetSizer()->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxALL | wxEXPAND, 8);
  GetSizer()->SetSizeHints(this);
}

int PageFormDialog::DoModal() {
  // The flag is cleared so that a result read in an earlier run cannot pass for this one. OK is
  // answered only when TransferDataFromWindow has accepted the whole form; any other end counts as
  // Cancel.
  m_read = false;
  int answer = CDialog::DoModal();
  return answer == IDOK && m_read ? IDOK : IDCANCEL;
}

// Reads the fields in the order they were added and stops at the first bad one, with the reason in
// m_error. m_read turns true only at the very end, so after a refusal the values may be incomplete
// and must not be used.
bool PageFormDialog::TransferDataFromWindow() {
  m_read = false;
  m_error.clear();
  m_values.clear();
  m_texts.clear();
  for (const Field& f : m_fields) {
    wxString text = f.ctrl->GetValue().Strip(wxString::both);
    m_texts.push_back(text);
    if (f.text) {
      // A text field takes up a place in m_values too, so that one index fits m_fields, m_values
      // and m_texts alike.
      m_values.push_back(0);
      if (!text.empty()) continue;
      m_error = wxString::Format("%s must not be empty", wxStripMenuCodes(f.label));
      return refused();
    }
    double value = 0;
    // A whole field still accepts "3.0" but refuses "3.5".
    if (!parseNumber(f.ctrl->GetValue(), &value) || (f.whole && value != std::floor(value)) || value < f.low ||
        value > f.high) {
      // The label loses its menu ampersand for the message, as in "Page of the file must be a
      // number from 1 to 12".
      m_error = wxString::Format("%s must be a number from %s to %s", wxStripMenuCodes(f.label),
                                 formatNumber(f.low, f.whole), formatNumber(f.high, f.whole));
      return refused();
    }
    m_values.push_back(value);
  }
  // With no button set, m_choice keeps the index given to AddChoices.
  for (size_t i = 0; i < m_radios.size(); i++)
    if (m_radios[i]->GetValue()) m_choice = static_cast<int>(i);
  // The derived form's own check runs last, when every single value is known to be in its range,
  // so it only has to compare them with each other. It leaves its reason in m_error, which refused
  // shows.
  if (!CheckForm()) return refused();
  m_read = true;
  return true;
}

bool PageFormDialog::refused() {
  // On screen the dialog stays open and says why.
  if (IsShown()) AfxMessageBox(m_error, MB_OK | MB_ICONEXCLAMATION);
  return false;
}

// ---- Inserting pages of a file -----------------------------------------------------------------

namespace {

// The handler keeps the topic pointer, not a copy of the text, so the topic must outlive the
// dialog; the callers here pass string literals.
void addHelpButton(wxWindow* dialog, wxSizer* sizer, const char* topic) {
  auto* help = new wxButton(dialog, wxID_HELP, "&Help");
  help->Bind(wxEVT_BUTTON, [topic](wxCommandEvent&) { ShowHelpTopic(topic); });
  sizer->Add(help, 0, wxALL, 4);
}

}  // namespace

// Adds no controls of its own: a derived dialog lays out its rows itself and ends with Finish, as
// InsertNewPageDialog does.
InsertPagesDialog::InsertPagesDialog(wxWindow* parent, COrvaloUnekView* view, const wxString& title)
    : PageRangeDialog(parent, view, title, RANGE_NONE) {
  m_nTargetCount = GetPageCount();
}

InsertPagesDialog::InsertPagesDialog(wxWindow* parent, COrvaloUnekView* view, const std::string& sourcePath,
                                     int32_t sourceCount, bool picture)
    : PageRangeDialog(parent, view, "Insert Document", RANGE_ALL), m_sourcePath(sourcePath), m_bPicture(picture) {
  // Two page counts are in play. The placement refers to the document being added to, whose count
  // is taken here before the range is switched to the count of the source file.
  m_nTargetCount = GetPageCount();
  // The range is the file's.
  SetRangePageCount(sourceCount > 0 ? sourceCount : 1);
  AddPlacement(GetSizer(), "&Page:", m_nTargetCount, true);
  auto* from = new wxBoxSizer(wxHORIZONTAL);
  from->Add(new wxStaticText(this, wxID_ANY, "From file:"), 0, wxALL, 4);
  // Only the part after the last slash is shown, so "a/b/c.pdf" appears as "c.pdf"; a path without
  // a slash appears whole.
  const size_t slash = sourcePath.rfind('/');
  from->Add(new wxStaticText(this, wxID_ANY, wxString::FromUTF8(slash == std::string::npos ? sourcePath
                                                                                            : sourcePath.substr(slash + 1))),
            0, wxALL, 4);
  GetSizer()->Add(from);
  addHelpButton(this, GetSizer(), "InsertingfromotherPDFs");
  Finish();
}

bool InsertPagesDialog::ReadFields() { return ReadPlacement(); }

// A picture is inserted without a page range. For a document only the first and the last of the
// chosen pages are passed on, so pages 2, 3 and 4 go in as the range 2 to 4.
void InsertPagesDialog::Apply() {
  ZPDoc* pdf = m_pView->GetPdfDoc();
  const std::vector<int32_t>& pages = GetPages();
  if (!pdf || pages.empty()) return;
  if (m_bPicture) m_pView->InsertImagePage(pdf, m_sourcePath.c_str(), m_nPosition, Before() ? 1 : 0);
  else m_pView->InsertPages(pdf, m_sourcePath.c_str(), m_nPosition, Before() ? 1 : 0, pages.front(), pages.back());
}

int InsertPagesDialog::DoModal() {
  // The position is restored before the dialog runs and saved after it whatever the answer, so a
  // cancelled dialog also remembers where it was moved.
  RestoreDialogPosition(PlacementName(), this);
  const int answer = PageRangeDialog::DoModal();
  SaveWindowPosition(PlacementName(), this);
  return answer;
}

// ---- Inserting blank pages ------------------------------------------------------------------------

namespace {

constexpr const char* kNewPageSection = "InsertNewPageDialog";
constexpr const char* kNewDocumentSection = "NewDocumentDialog";

// The leading whole number of a text, as a decimal conversion reads it ("3 pages" 3, "x" 0).
int64_t leadingNumber(const wxString& text) {
  // Text without a leading number and an empty text give 0. A number too large for the type gives
  // its largest value, which the limit in ReadFields then refuses.
  const std::string s = text.utf8_string();
  return std::strtoll(s.c_str(), nullptr, 10);
}

}  // namespace

InsertNewPageDialog::InsertNewPageDialog(wxWindow* parent, COrvaloUnekView* view)
    : InsertPagesDialog(parent, view, "Insert New Page") {
  wxSizer* sizer = GetSizer();
  // Made in tab order; each radio group in one run.
  auto* create = new wxBoxSizer(wxHORIZONTAL);
  create->Add(new wxStaticText(this, wxID_ANY, "C&reate:"), 0, wxALIGN_CENTER_VERTICAL | wxALL, 4);
  m_pCount = new wxTextCtrl(this, wxID_ANY, "1");
  create->Add(m_pCount, 0, wxALL, 4);
  create->Add(new wxStaticText(this, wxID_ANY, "pa&ge(s)"), 0, wxALIGN_CENTER_VERTICAL | wxALL, 4);
  sizer->Add(create);
  AddPlacement(sizer, "&Page:", m_nTargetCount, true);
  sizer->Add(new wxStaticText(this, wxID_ANY, "Page Size"), 0, wxLEFT | wxTOP, 6);
  m_pCurrentSize = new wxRadioButton(this, wxID_ANY, "&Use current size", wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
  m_pStandard = new wxRadioButton(this, wxID_ANY, "&Standard size:");
  m_pCustom = new wxRadioButton(this, wxID_ANY, "&Custom size:");
  m_pSize = new wxChoice(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, StandardPageSizeNames());
  // The group style starts a second radio group here. Without it the orientation buttons would
  // belong to the size buttons, and choosing Portrait would clear the chosen kind of size.
  m_pPortrait = new wxRadioButton(this, wxID_ANY, "P&ortrait", wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
  m_pLandscape = new wxRadioButton(this, wxID_ANY, "&Landscape");
  auto* widthLabel = new wxStaticText(this, wxID_ANY, "&Width:");
  m_pWidth = new wxTextCtrl(this, wxID_ANY);
  auto* heightLabel = new wxStaticText(this, wxID_ANY, "Heigh&t:");
  m_pHeight = new wxTextCtrl(this, wxID_ANY);
  auto* unitsLabel = new wxStaticText(this, wxID_ANY, "&Units:");
  wxArrayString units;
  for (int i = 0; i < kSizeUnitCount; i++) units.Add(SizeUnitName(i));
  m_pUnits = new wxChoice(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, units);
  sizer->Add(m_pCurrentSize, 0, wxALL, 4);
  auto* standard = new wxBoxSizer(wxHORIZONTAL);
  for (wxWindow* w : std::initializer_list<wxWindow*>{m_pStandard, m_pSize, m_pPortrait, m_pLandscape})
    standard->Add(w, 0, wxALIGN_CENTER_VERTICAL | wxALL, 4);
  sizer->Add(standard);
  auto* custom = new wxBoxSizer(wxHORIZONTAL);
  for (wxWindow* w : std::initializer_list<wxWindow*>{m_pCustom, widthLabel, m_pWidth, heightLabel, m_pHeight,
                                                      unitsLabel, m_pUnits})
    custom->Add(w, 0, wxALIGN_CENTER_VERTICAL | wxALL, 4);
  sizer->Add(custom);
  addHelpButton(this, sizer, "Blankpages");
  Finish();

  m_pCurrentSize->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { OnCurrentSize(); });
  m_pStandard->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { OnStandardSize(); });
  m_pCustom->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { OnCustomSize(); });
  m_pSize->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { OnSizeChosen(); });
  m_pUnits->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { OnUnitChanged(); });
  for (wxTextCtrl* edit : {m_pWidth, m_pHeight}) {
    edit->Bind(wxEVT_SET_FOCUS, [this](wxFocusEvent& event) {
      if (!m_pCustom->GetValue()) {
        m_pCustom->SetValue(true);
        OnCustomSize();
      }
      // The event has to be passed on, or the edit would miss its own handling of the focus; the
      // handler for leaving the edit does the same.
      event.Skip();
    });
    edit->Bind(wxEVT_KILL_FOCUS, [this, edit](wxFocusEvent& event) {
      OnSizeEditLeft(edit);
      event.Skip();
    });
  }
  // Comes last because it calls the handlers directly, and they touch nearly every control made
  // above.
  FillFromProfile();
}

void InsertNewPageDialog::FillFromProfile() {
  // The defaults follow the user-interface language: inches and US Letter for English, else
  // centimetres and A4.
  const ViewAppState* app = GetViewAppState();
  const bool english = !app || app->m_strGuiLanguageCode.StartsWith("en");
  int unit = english ? kSizeUnitInches : kSizeUnitCm;
  int sizeIndex = english ? kSizeUSLetter : kSizeA4;
  float width = 0, height = 0;
  StandardPageSizePoints(sizeIndex, false, &width, &height);
  // A stored value out of the lists falls back to the default, never past them.
  m_nUnit = OfferedSizeUnit(GetProfileInt(kNewPageSection, "initUnitIndex", unit));
  const int index = GetProfileInt(kNewPageSection, "initSizeIndex", sizeIndex);
  sizeIndex = index >= 0 && index < kStandardPageSizeCount ? index : sizeIndex;
  // Sides are kept in the profile as hundredths of a point: 612 points are stored as 61200.
  double w = GetProfileInt(kNewPageSection, "initWidth", int(width * 100)) / 100.0;
  double h = GetProfileInt(kNewPageSection, "initHeight", int(height * 100)) / 100.0;
  // One bad side replaces both, so that a stored width is never paired with a default height. This
  // also covers a custom side that was left blank, which ReadFields stores as -100 and which comes
  // back as -1.
  if (!PageSideInBounds(w) || !PageSideInBounds(h)) w = width, h = height;
  const bool standard = GetProfileInt(kNewPageSection, "initTemplateEnabled", 1) != 0;
  const bool custom = GetProfileInt(kNewPageSection, "initCustomSize", 0) != 0;
  // The orientation is kept in the other section, unlike the rest of the settings; ReadFields
  // writes it to the same place.
  const bool portrait = GetProfileInt(kNewDocumentSection, "initPortrait", 1) != 0;
  m_pUnits->SetSelection(m_nUnit);
  m_pSize->SetSelection(sizeIndex);
  WriteSizeEdits(PointsToSizeUnit(w, m_nUnit), PointsToSizeUnit(h, m_nUnit));
  // Custom wins when both flags are set, and current size is what remains when neither is. Setting
  // a radio button from code sends no event, so each branch also calls the handler that enables
  // and disables the controls.
  if (custom) {
    m_pCustom->SetValue(true);
    OnCustomSize();
  } else if (standard) {
    OnSizeChosen();
    OnStandardSize();
  } else {
    m_pCurrentSize->SetValue(true);
    OnCurrentSize();
  }
  (portrait ? m_pPortrait : m_pLandscape)->SetValue(true);
  m_pCount->ChangeValue("1");
}

void InsertNewPageDialog::WriteSizeEdits(double width, double height) {
  ::WriteSizeEdits(m_pWidth, m_pHeight, width, height);
}

void InsertNewPageDialog::OnCurrentSize() {
  for (wxWindow* w : std::initializer_list<wxWindow*>{m_pSize, m_pUnits, m_pWidth, m_pHeight, m_pPortrait, m_pLandscape})
    w->Disable();
}

void InsertNewPageDialog::OnStandardSize() {
  for (wxWindow* w : std::initializer_list<wxWindow*>{m_pSize, m_pPortrait, m_pLandscape}) w->Enable();
  for (wxWindow* w : std::initializer_list<wxWindow*>{m_pUnits, m_pWidth, m_pHeight}) w->Disable();
}

// The orientation has no part in a custom size: the sides are taken as typed, so its buttons are
// disabled together with the list of sizes.
void InsertNewPageDialog::OnCustomSize() {
  for (wxWindow* w : std::initializer_list<wxWindow*>{m_pUnits, m_pWidth, m_pHeight}) w->Enable();
  for (wxWindow* w : std::initializer_list<wxWindow*>{m_pSize, m_pPortrait, m_pLandscape}) w->Disable();
}

void InsertNewPageDialog::OnSizeChosen() {
  float width = 0, height = 0;
  // The edits show the upright measures even when Landscape is chosen; ReadFields applies the
  // orientation when it takes the size.
  StandardPageSizePoints(m_pSize->GetSelection(), false, &width, &height);
  WriteSizeEdits(PointsToSizeUnit(width, m_nUnit), PointsToSizeUnit(height, m_nUnit));
  m_pStandard->SetValue(true);
  OnStandardSize();
}

void InsertNewPageDialog::OnUnitChanged() {
  const int unit = OfferedSizeUnit(m_pUnits->GetSelection());
  // The conversion needs the unit the edits are still written in, so m_nUnit may change only
  // afterwards. From inches to centimetres, 8.5 becomes 21.59.
  ConvertSizeEdits(m_pWidth, m_pHeight, m_nUnit, unit);
  m_nUnit = unit;
  m_pCustom->SetValue(true);
  OnCustomSize();
}

void InsertNewPageDialog::OnSizeEditLeft(wxTextCtrl* edit) { CorrectTooSmallSide(edit); }

bool InsertNewPageDialog::ReadSizeEdit(wxTextCtrl* edit, const char* name, double* out) {
  // A blank side is allowed and reads as -1, the mark for a side that was not given. ReadFields
  // neither converts it nor checks its bounds.
  if (edit->GetValue().Strip(wxString::both).empty()) {
    *out = -1;
    return true;
  }
  // Decimal numbers only: a page label such as "iv" is no length.
  if (ReadSizeNumber(edit->GetValue().utf8_string(), out)) return true;
  DVKERR(DVK_ERR_OUT_OF_RANGE, "%s", "");
  ShowMessageUtf8(wxString::Format("Please insert a numeric character in the '%s' text box", name).utf8_str());
  // The error recorded above is cleared once the message has been shown, so that it is not taken
  // for the failure of a later step.
  dvkErrorClear();
  return false;
}

// Checks the whole dialog and fills m_fWidth, m_fHeight and m_nPages for Apply. Those members
// change only after every check has passed, but the size is written to the profile earlier and
// stays there even if the page count is then refused.
bool InsertNewPageDialog::ReadFields() {
  const bool portrait = m_pPortrait->GetValue();
  if (!ReadPlacement()) return false;
  // With the current size chosen neither branch below runs, and both sides go to Apply as -1.
  float width = -1, height = -1;
  if (m_pStandard->GetValue()) {
    // The size's own points: the edits show it rounded to two decimals of the unit.
    StandardPageSizePoints(m_pSize->GetSelection(), !portrait, &width, &height);
    WriteProfileInt(kNewPageSection, "initWidth", int(width * 100));
    WriteProfileInt(kNewPageSection, "initHeight", int(height * 100));
  } else if (m_pCustom->GetValue()) {
    double w = 0, h = 0;
    if (!ReadSizeEdit(m_pWidth, "width", &w) || !ReadSizeEdit(m_pHeight, "height", &h)) return false;
    const int unit = OfferedSizeUnit(m_pUnits->GetSelection());
    // From here on the sides are in points: 8.5 inches become 612.
    if (w >= 0) w = SizeUnitToPoints(w, unit);
    if (h >= 0) h = SizeUnitToPoints(h, unit);
    if ((w >= 0 && !PageSideInBounds(w)) || (h >= 0 && !PageSideInBounds(h))) {
      ShowMessageUtf8("A page's width and height must each lie between 3 and 14400 points (0.04 to 200 inches)");
      return false;
    }
    width = float(w);
    height = float(h);
    WriteProfileInt(kNewPageSection, "initWidth", int(width * 100));
    WriteProfileInt(kNewPageSection, "initHeight", int(height * 100));
  }
  // More pages than one command makes is a typing slip that would keep the program busy.
  const int64_t count = leadingNumber(m_pCount->GetValue());
  // Compared while still 64 bits wide. Narrowed first, 4294967297 would turn into 1 and slip under
  // the limit.
  if (count > kMaxNewPages) {
    ShowMessageUtf8(wxString::Format("Please enter a number of new pages up to %d", kMaxNewPages).utf8_str());
    return false;
  }
  m_fWidth = width;
  m_fHeight = height;
  m_nPages = int32_t(count);
  m_nUnit = OfferedSizeUnit(m_pUnits->GetSelection());
  WriteProfileInt(kNewPageSection, "initUnitIndex", m_nUnit);
  WriteProfileInt(kNewDocumentSection, "initPortrait", portrait ? 1 : 0);
  // The list reports -1 when nothing is selected; US Letter is stored instead, so the profile gets
  // a usable index.
  WriteProfileInt(kNewPageSection, "initSizeIndex", m_pSize->GetSelection() < 0 ? kSizeUSLetter : m_pSize->GetSelection());
  // Two flags hold three choices: 1 and 0 for a standard size, 0 and 1 for a custom one, 0 and 0
  // for the current size.
  WriteProfileInt(kNewPageSection, "initTemplateEnabled", m_pStandard->GetValue() ? 1 : 0);
  WriteProfileInt(kNewPageSection, "initCustomSize", m_pCustom->GetValue() ? 1 : 0);
  WriteProfileInt(kNewPageSection, "initNumPages", m_nPages);
  return true;
}

void InsertNewPageDialog::Apply() {
  ZPDoc* pdf = m_pView->GetPdfDoc();
  if (!pdf) return;
  // Every page goes in at the same position, one call each. The result is judged by the page
  // count: if it has not moved, the loop gives up at once, since the next try would most likely
  // fail too and bring up another message. A count of zero or less skips the loop.
  for (int32_t i = 0; i < m_nPages; i++) {
    const int32_t count = zpDocPageMapCount(pdf);
    m_pView->InsertBlankPage(pdf, m_nPosition, Before() ? 1 : 0, 0, m_fWidth, m_fHeight);
    if (zpDocPageMapCount(pdf) == count) return;  // failed and said so
  }
  // The page after the position, also when no page was made.
  const int32_t pages = zpDocPageMapCount(pdf);
  // Held to the last page: with position 9 in a document of 10 pages the view goes to index 9, not
  // 10. A document without pages gives -1, and the view does not move.
  const int32_t next = m_nPosition + 1 < pages ? m_nPosition + 1 : pages - 1;
  if (next >= 0) m_pView->GoToPage(next, 1);
}

ReplacePageDialog::ReplacePageDialog(wxWindow* parent, int32_t sourceCount, int32_t targetCount, int32_t currentPage)
    : PageFormDialog(parent, "Replace Pages"), m_sourceCount(sourceCount) {
  // The current page counts from 0 and the fields from 1. The values are kept in the order of
  // these three calls: first page to replace, last one, first page of the file.
  AddNumberField("&Replace pages from", currentPage + 1, 1, targetCount, true);
  AddNumberField("&to", currentPage + 1, 1, targetCount, true);
  AddNumberField("&With pages from", 1, 1, sourceCount, true);
  FinishForm();
}

bool ReplacePageDialog::CheckForm() {
  // As many pages are taken from the file as are replaced. Replacing 3 to 7 with pages from 6 on
  // needs 6 to 10, which a file of 10 pages has; starting at 7 would need page 11 and is refused.
  if (From() > To())
    m_error = "The first page comes after the last";
  else if (SourceFirst() + (To() - From()) > m_sourceCount)
    m_error = wxString::Format("The file has only %d pages", m_sourceCount);
  // Relies on TransferDataFromWindow having emptied m_error before it read the fields.
  return m_error.empty();
}

PlacePageDialog::PlacePageDialog(wxWindow* parent, int32_t sourceCount) : PageFormDialog(parent, "Place Page") {
  // Starts at the first page. A source count of 0 leaves no number that would be accepted, so such
  // a form can only be cancelled.
  AddNumberField("&Page of the file", 1, 1, sourceCount, true);
  FinishForm();
}
