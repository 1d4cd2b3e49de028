/*
 * Lets the user pick two PDF files and the kind of comparison, and remembers both in the profile.
 * The constructor fills the controls from the given paths or the kept ones. TransferDataFromWindow
 * checks the files, saves the choices and fills the members that hold the result.
 * LoadCompareOptions and SaveCompareOptions share the same keys and must be changed together. Mode
 * 0 compares appearance and mode 1 text throughout.
 */
#include "gui/dialogs/comparefilesdlg.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/filename.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "document/zpdocapi.h"
#include "gui/controls/filewindows.h"
#include "gui/view/helptopic.h"
#include "platform/gui/msgbox.h"
#include "platform/gui/profile.h"
#include "runtime/diag.h"

namespace {

const char* const kSection = "Compare";
constexpr int kBrowse1 = 4844, kBrowse2 = 1650, kHelp = 3153;

// Limits a path to 511 bytes of UTF-8. With 510 ASCII letters and a two-byte character, the cut
// leaves that character's first byte at the end; it is removed too, and 510 bytes remain.
std::string utf8Limited(const wxString& text) {
  std::string out = text.utf8_string();
  if (out.size() > 511) {
    out.resize(511);
    // Not in the middle of a character.
    while (!out.empty() && (static_cast<unsigned char>(out.back()) & 0xC0) == 0x80) out.pop_back();
    // The loop has taken off the continuation bytes; a lead byte left without them would be
    // invalid UTF-8.
    if (!out.empty() && static_cast<unsigned char>(out.back()) >= 0xC0) out.pop_back();
  }
  return out;
}

void fileNotFound(const wxString& path, const wxString& caption) {
  AfxMessageBox(path + "\nFile not found\nPlease verify the correct file name was given", MB_OK | MB_ICONWARNING, caption);
}

}  // namespace

CompareOptions LoadCompareOptions() {
  CompareOptions o;
  // The stored flag runs opposite to the mode: a nonzero value means mode 0. A profile without the
  // key gives 1, so appearance is the default.
  o.mode = GetProfileInt(kSection, "CompareAppearance", 1) != 0 ? 0 : 1;
  o.ignoreImages = GetProfileInt(kSection, "IgnoreImages", 0) != 0;
  o.ignoreText = GetProfileInt(kSection, "IgnoreText", 0) != 0;
  o.ignoreStyle = GetProfileInt(kSection, "IgnoreStyle", 0) != 0;
  return o;
}

void SaveCompareOptions(const CompareOptions& o) {
  // Must mirror the load: mode 0 is written as 1 and anything else as 0.
  WriteProfileInt(kSection, "CompareAppearance", o.mode == 0 ? 1 : 0);
  WriteProfileInt(kSection, "IgnoreImages", o.ignoreImages ? 1 : 0);
  WriteProfileInt(kSection, "IgnoreText", o.ignoreText ? 1 : 0);
  WriteProfileInt(kSection, "IgnoreStyle", o.ignoreStyle ? 1 : 0);
}

// The single place that says which boxes belong to which mode, used for the first display and for
// each radio click.
CompareOptionBoxes CompareOptionBoxesFor(int32_t mode) {
  return mode == 0 ? CompareOptionBoxes{true, true, false} : CompareOptionBoxes{false, false, true};
}

// Either kind of slash counts, and the last one wins: "docs/old/a.pdf" gives "docs/old". A bare
// file name gives an empty folder.
wxString CompareBrowseFolder(const wxString& text) {
  const size_t slash = text.find_last_of("/\\");
  return slash == wxString::npos ? wxString() : text.Left(slash);
}

bool IsComparablePdf(const wxString& path) {
  // The cheap name test comes first and ignores case, so "A.PDF" goes on to the trial opening and
  // other files are not opened at all.
  if (!path.Lower().EndsWith(".pdf")) return false;
  ZPDoc* doc = zpDocOpen(path.utf8_string().c_str());
  if (!doc) {
    // A failed trial is an expected answer here, so its error is cleared and does not surface in a
    // later message.
    dvkErrorClear();
    return false;
  }
  zpDocClose(doc);
  return true;
}

CCompareDialog::CCompareDialog(wxWindow* parent, const std::string& file1, const std::string& file2)
    : CDialog(parent, 4844, "Compare Files", wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE) {
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(new wxStaticText(this, wxID_ANY, "Select the files to compare:"), 0, wxALL, 8);
  const std::string given[2] = {file1, file2};
  const int ids[2] = {4845, 4843}, browse[2] = {kBrowse1, kBrowse2};
  const char* labels[2] = {"&Browse...", "Bro&wse..."};
  for (int i = 0; i < 2; i++) {
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    // A path from the caller wins; an empty one falls back to the file kept from the last accepted
    // comparison.
    const wxString text = !given[i].empty() ? wxString::FromUTF8(given[i]) : GetProfileString(kSection, i ? "File2" : "File1");
    m_pFile[i] = new wxTextCtrl(this, ids[i], text, wxDefaultPosition, FromDIP(wxSize(360, -1)));
    row->Add(m_pFile[i], 1, wxEXPAND | wxRIGHT, 6);
    auto* button = new wxButton(this, browse[i], labels[i]);
    row->Add(button, 0);
    // The index is captured by value, since the loop variable is gone by the time the button is
    // clicked. BrowseForPdf counts from 1.
    button->Bind(wxEVT_BUTTON, [this, i](wxCommandEvent&) { BrowseForPdf(i + 1); });
    sizer->Add(row, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 8);
  }
  sizer->Add(new wxStaticText(this, wxID_ANY, "Options:"), 0, wxLEFT | wxRIGHT | wxBOTTOM, 8);
  m_pAppearance = new wxRadioButton(this, 1479, "Detect difference in appearance", wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
  m_pIgnoreImages = new wxCheckBox(this, 4846, "Ignore images");
  m_pIgnoreText = new wxCheckBox(this, 4847, "Ignore text");
  // Created without the group flag, so it joins the group that the appearance radio started.
  m_pText = new wxRadioButton(this, 1014, "Detect differences in text context");
  m_pIgnoreStyle = new wxCheckBox(this, 4849, "Ignore text style");
  sizer->Add(m_pAppearance, 0, wxLEFT | wxRIGHT | wxBOTTOM, 8);
  sizer->Add(m_pIgnoreImages, 0, wxLEFT | wxBOTTOM, 28);
  sizer->Add(m_pIgnoreText, 0, wxLEFT | wxBOTTOM, 28);
  sizer->Add(m_pText, 0, wxLEFT | wxRIGHT | wxBOTTOM, 8);
  sizer->Add(m_pIgnoreStyle, 0, wxLEFT | wxBOTTOM, 28);
  const CompareOptions kept = LoadCompareOptions();
  (kept.mode == 0 ? m_pAppearance : m_pText)->SetValue(true);
  m_pIgnoreImages->SetValue(kept.ignoreImages);
  m_pIgnoreText->SetValue(kept.ignoreText);
  m_pIgnoreStyle->SetValue(kept.ignoreStyle);
  // Setting a radio from code sends no event, so the boxes are enabled by hand for the mode
  // loaded.
  EnableOptions(kept.mode);
  m_pAppearance->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { EnableOptions(0); });
  m_pText->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { EnableOptions(1); });
  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  buttons->AddStretchSpacer();
  buttons->Add(new wxButton(this, wxID_OK, "OK"), 0, wxRIGHT, 6);
  buttons->Add(new wxButton(this, wxID_CANCEL, "Cancel"), 0, wxRIGHT, 6);
  auto* help = new wxButton(this, kHelp, "&Help");
  help->Bind(wxEVT_BUTTON, [](wxCommandEvent&) { ShowHelpTopic("ComparingtwoPDFs"); });
  buttons->Add(help, 0);
  sizer->Add(buttons, 0, wxEXPAND | wxALL, 8);
  SetSizerAndFit(sizer);
  CentreOnParent();
}

void CCompareDialog::EnableOptions(int32_t mode) {
  // The boxes keep their ticks while disabled; they are saved as they are.
  const CompareOptionBoxes boxes = CompareOptionBoxesFor(mode);
  m_pIgnoreImages->Enable(boxes.ignoreImages);
  m_pIgnoreText->Enable(boxes.ignoreText);
  m_pIgnoreStyle->Enable(boxes.ignoreStyle);
}

bool CCompareDialog::TransferDataFromWindow() {
  // Both files are checked before anything is written, so a refusal leaves the profile and the
  // members as they were. Returning false keeps the dialog open.
  for (int i = 0; i < 2; i++) {
    const wxString path = m_pFile[i]->GetValue();
    if (path.empty() || !wxFileName::FileExists(path)) {
      fileNotFound(path, "Cannot Compare Files");
      return false;
    }
  }
  // The profile gets the text as typed, while m_file1 and m_file2 get the limited UTF-8 form.
  WriteProfileString(kSection, "File1", m_pFile[0]->GetValue());
  WriteProfileString(kSection, "File2", m_pFile[1]->GetValue());
  m_file1 = utf8Limited(m_pFile[0]->GetValue());
  m_file2 = utf8Limited(m_pFile[1]->GetValue());
  m_options = CompareOptions{};
  m_options.mode = m_pAppearance->GetValue() ? 0 : 1;
  m_options.ignoreImages = m_pIgnoreImages->GetValue();
  m_options.ignoreText = m_pIgnoreText->GetValue();
  m_options.ignoreStyle = m_pIgnoreStyle->GetValue();
  SaveCompareOptions(m_options);
  return true;
}

// Takes 2 for the second field and treats any other value as the first.
void CCompareDialog::BrowseForPdf(int which) {
  wxTextCtrl* edit = m_pFile[which == 2 ? 1 : 0];
  wxString folder = CompareBrowseFolder(edit->GetValue());
  // Goes round until a comparable file is chosen or the user cancels; cancelling leaves the field
  // untouched.
  for (;;) {
    CMvFileDialog chooser(true, "pdf", wxString(), wxFD_FILE_MUST_EXIST, "PDF (*.pdf)|*.pdf;*.PDF", this,
                          "Select PDF file to Compare", folder);
    if (chooser.DoModal() != IDOK) return;
    const wxString path = chooser.GetPathName();
    if (IsComparablePdf(path)) {
      edit->SetValue(path);
      return;
    }
    fileNotFound(path, "Select PDF file to Compare");
    // The next chooser opens in the folder of the refused file, so the user need not find the way
    // there again.
    folder = CompareBrowseFolder(path);
  }
}
