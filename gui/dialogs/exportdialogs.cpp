/*
 * Runs two export dialogs, one choosing pages and one choosing articles, which share the same
 * helpers for a settings summary and a "&Format..." button. That button opens the application's
 * export settings, and the summary is then rebuilt from the preferences, so the text follows what
 * the settings now hold. The caller's fields go into the controls through TransferDataToWindow and
 * come back through TransferDataFromWindow. Only the page dialog writes to the profile here, under
 * "Export", and only after its base class has accepted the input.
 */
#include "gui/dialogs/exportdialogs.h"

#include <memory>

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

#include "gui/controls/appprefs.h"
#include "gui/controls/orvalounekgui.h"
#include "gui/dialogs/orvaloprefs.h"
#include "gui/view/helptopic.h"
#include "platform/gui/profile.h"

namespace {

constexpr ExtractStuffTemplate kExportPages = {"Export Pages", "&All", "&Current Page", "&Pages", "&to:", true};

// The sheet over the dialog, and what an e-book needs whatever it left.
void openSettings(const ExportSettingsOpener& opener, wxWindow* over, bool noLayout) {
  // An opener replaces the sheet entirely, including the e-book step after it, so it must leave
  // the preferences in their final state itself.
  if (opener) return opener(noLayout);
  AppPrefs* prefs = GetAppPrefs();
  auto sheet = std::make_unique<COrvaloPrefsSheet>(over, prefs, noLayout);
  sheet->DoModal();
  sheet.reset();
  // Runs whatever DoModal answered, so a cancelled sheet gets it too, and only after the sheet is
  // destroyed.
  ForceEpubExportSettings(prefs);
}

wxString summary(bool forThreads) { return wxString::FromUTF8(appPrefsExportSummary(GetAppPrefs(), forThreads)); }

// The row of "&Format..." and "&Help" under a dialog's choices.
wxBoxSizer* formatAndHelp(wxWindow* dialog, const char* topic, std::function<void()> onFormat) {
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  auto* format = new wxButton(dialog, wxID_ANY, "&Format...");
  auto* help = new wxButton(dialog, wxID_HELP, "&Help");
  row->Add(format, 0, wxRIGHT, dialog->FromDIP(6));
  row->Add(help);
  // The handler keeps its own copy of onFormat, because the parameter is gone by the time the
  // button is clicked.
  format->Bind(wxEVT_BUTTON, [onFormat](wxCommandEvent&) { onFormat(); });
  BindHelpTopic(dialog, help, topic);
  return row;
}

// The label starts empty and is replaced later; wxST_NO_AUTORESIZE and the minimum size keep the
// layout from shifting when the text changes.
wxStaticText* summaryText(wxWindow* dialog) {
  // Wide enough for the longest summary on two or three lines.
  auto* text = new wxStaticText(dialog, wxID_ANY, wxString(), wxDefaultPosition, wxSize(dialog->FromDIP(280), -1),
                                wxST_NO_AUTORESIZE);
  text->SetMinSize(wxSize(dialog->FromDIP(280), dialog->FromDIP(48)));
  return text;
}

}  // namespace

CExportContentDialog::CExportContentDialog(wxWindow* parent) : CExtractStuffDialog(kExportPages, parent) {
  m_nFormat = GetProfileInt("Export", "Format", 4);
  const int margin = FromDIP(10);
  m_pSummary = summaryText(this);
  Column()->Add(m_pSummary, 0, wxLEFT | wxRIGHT | wxTOP | wxEXPAND, margin);
  // The old format list stays in the dialog, unseen, so that its choice keeps its profile entry.
  auto* formatLabel = new wxStaticText(this, wxID_ANY, "&Format");
  // The position in this list is the number kept in the profile: the default 4 is "HTML 4 CSS with
  // layout". Reordering or inserting entries would change what stored numbers mean.
  const wxString formats[] = {"Plain Text", "HTML 3", "HTML 4", "HTML 4 CSS", "HTML 4 CSS with layout", "RTF",
                              "Full Page TIFF (Multi-page)", "Full Page JPEG"};
  m_pFormat = new wxChoice(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, WXSIZEOF(formats), formats);
  formatLabel->Hide();
  m_pFormat->Hide();
  Column()->Add(formatAndHelp(this, "ConvertingfromPDF", [this] { OnFormatSettings(); }), 0, wxLEFT | wxRIGHT | wxTOP,
                margin);
  FinishLayout();
}

bool CExportContentDialog::TransferDataToWindow() {
  CExtractStuffDialog::TransferDataToWindow();
  m_pSummary->SetLabel(m_strDescription);
  // With eight entries, 0 to 7 are selected as stored; a number such as 9 leaves the list without
  // a selection.
  m_pFormat->SetSelection(m_nFormat >= 0 && m_nFormat < int(m_pFormat->GetCount()) ? m_nFormat : wxNOT_FOUND);
  return true;
}

bool CExportContentDialog::TransferDataFromWindow() {
  // When the base class refuses the input, neither the fields nor the profile entry change.
  if (!CExtractStuffDialog::TransferDataFromWindow()) return false;
  m_strDescription = m_pSummary->GetLabel();
  m_nFormat = m_pFormat->GetSelection();
  WriteProfileInt("Export", "Format", m_nFormat);
  return true;
}

void CExportContentDialog::OnFormatSettings() {
  openSettings(m_openSettings, this, m_bNoLayout != 0);
  m_strDescription = summary(false);
  m_pSummary->SetLabel(m_strDescription);
  // Wrapping follows each SetLabel, since a new label replaces the earlier line breaks.
  m_pSummary->Wrap(FromDIP(280));
}

CExportArticlesDialog::CExportArticlesDialog(wxWindow* parent) {
  Create(parent, wxID_ANY, "Export Articles");
  const int margin = FromDIP(10);
  auto* column = new wxBoxSizer(wxVERTICAL);
  auto* group = new wxStaticBoxSizer(wxVERTICAL, this, "Export:");
  m_pAll = new wxRadioButton(group->GetStaticBox(), wxID_ANY, "&All articles in the document", wxDefaultPosition,
                             wxDefaultSize, wxRB_GROUP);
  m_pOnPage = new wxRadioButton(group->GetStaticBox(), wxID_ANY, "Articles starting on this &page");
  group->Add(m_pAll, 0, wxALL, FromDIP(4));
  group->Add(m_pOnPage, 0, wxALL, FromDIP(4));
  for (wxRadioButton* radio : {m_pAll, m_pOnPage})
    radio->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { m_bAllArticles = m_pAll->GetValue() ? 1 : 0; });
  column->Add(group, 0, wxLEFT | wxRIGHT | wxTOP | wxEXPAND, margin);
  m_pSummary = summaryText(this);
  column->Add(m_pSummary, 0, wxLEFT | wxRIGHT | wxTOP | wxEXPAND, margin);
  column->Add(formatAndHelp(this, "Exporting", [this] { OnFormatSettings(); }), 0, wxLEFT | wxRIGHT | wxTOP, margin);
  column->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxALL | wxALIGN_CENTER, FromDIP(8));
  SetSizerAndFit(column);
  ApplyVisualManagerStyle();
}

// The fill reads m_bStartsOnPage and m_strDescription, so a caller sets both before this call.
int CExportArticlesDialog::DoModal() {
  TransferDataToWindow();
  return CBCGPDialogStyled::DoModal();
}

bool CExportArticlesDialog::TransferDataToWindow() {
  m_pAll->SetValue(true);
  // SetValue sends no radio event, so the handler bound in the constructor does not run and the
  // field is set by hand. Each showing therefore starts with all articles.
  m_bAllArticles = 1;
  m_pOnPage->Enable(m_bStartsOnPage != 0);
  m_pSummary->SetLabel(m_strDescription);
  return true;
}

// With m_bStartsOnPage at 0 the result is 1 even if code has checked m_pOnPage.
bool CExportArticlesDialog::TransferDataFromWindow() {
  // A choice that is not offered cannot be taken.
  m_bAllArticles = m_pAll->GetValue() || !m_bStartsOnPage ? 1 : 0;
  return true;
}

void CExportArticlesDialog::OnFormatSettings() {
  // Articles are always exported with noLayout set, unlike pages, where m_bNoLayout decides.
  openSettings(m_openSettings, this, true);
  m_strDescription = summary(true);
  m_pSummary->SetLabel(m_strDescription);
  m_pSummary->Wrap(FromDIP(280));
}
