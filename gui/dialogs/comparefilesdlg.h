// The Compare Files dialog: the two PDF files of a document comparison and its options. The last
// values are kept in the profile section "Compare" ("File1", "File2", "CompareAppearance",
// "IgnoreImages", "IgnoreText", "IgnoreStyle").
#pragma once
#include <cstdint>
#include <string>

#include <wx/string.h>

#include "platform/gui/dialog.h"

class wxCheckBox;
class wxRadioButton;
class wxTextCtrl;

// What the caller receives (zeroed first).
struct CompareOptions {
  int32_t mode = 0;  // 0 difference in appearance, 1 difference in text content
  uint8_t ignoreImages = 0;
  uint8_t ignoreText = 0;
  uint8_t ignoreStyle = 0;
};

// The options as the profile keeps them (the defaults: appearance, nothing ignored).
CompareOptions LoadCompareOptions();
void SaveCompareOptions(const CompareOptions& options);
// Which ignore boxes may be used in a mode: images and text in appearance mode, style in text mode.
struct CompareOptionBoxes {
  bool ignoreImages, ignoreText, ignoreStyle;
};
CompareOptionBoxes CompareOptionBoxesFor(int32_t mode);
// The initial folder of the browser for an edit's text: everything before its last slash (or
// backslash); empty when it has none.
wxString CompareBrowseFolder(const wxString& text);
// Whether a chosen file is taken: its name ends in ".pdf" in any case and the engine opens it.
bool IsComparablePdf(const wxString& path);

class CCompareDialog : public CDialog {
 public:
  // file1, file2: the caller's paths (UTF-8; empty ones take the profile's values).
  CCompareDialog(wxWindow* parent, const std::string& file1, const std::string& file2);

  // After OK: the paths (UTF-8, at most 511 bytes each) and the options.
  std::string GetFile1() const { return m_file1; }
  std::string GetFile2() const { return m_file2; }
  CompareOptions GetOptions() const { return m_options; }

  // OK: both files must exist (else a warning and the dialog stays open); then the values are
  // saved to the profile and kept for the getters.
  bool TransferDataFromWindow() override;
  void EnableOptions(int32_t mode);
  // Browses for the file of an edit (1 or 2).
  void BrowseForPdf(int which);

 private:
  wxTextCtrl* m_pFile[2];
  wxRadioButton* m_pAppearance;
  wxRadioButton* m_pText;
  wxCheckBox* m_pIgnoreImages;
  wxCheckBox* m_pIgnoreText;
  wxCheckBox* m_pIgnoreStyle;
  std::string m_file1, m_file2;
  CompareOptions m_options;
};
