// The dialogs before an export: "Export Pages" chooses the pages (all, the current one, or a
// range) and "Export Articles" all article threads or those starting on the current page. Both show
// the summary of the export settings, which "&Format..." changes through the export preference
// sheet without leaving the dialog.
#pragma once
#include <cstdint>
#include <functional>

#include <wx/string.h>

#include "gui/dialogs/extractstuffdlg.h"

class wxChoice;
class wxRadioButton;
class wxStaticText;

// Opens the export preference sheet (noLayout: the export cannot keep the layout); the dialogs'
// "&Format..." calls it. Without one the sheet is opened over the dialog.
using ExportSettingsOpener = std::function<void(bool noLayout)>;

class CExportContentDialog : public CExtractStuffDialog {
 public:
  explicit CExportContentDialog(wxWindow* parent);

  bool TransferDataToWindow() override;
  // The base's page fields, then the hidden format list's index into the profile ("Export",
  // "Format").
  bool TransferDataFromWindow() override;
  void OnFormatSettings();

  wxString m_strDescription;
  int32_t m_nFormat = 4;
  int32_t m_bNoLayout = 0;
  ExportSettingsOpener m_openSettings;

  wxStaticText* GetSummary() const { return m_pSummary; }

 private:
  wxStaticText* m_pSummary = nullptr;
  wxChoice* m_pFormat = nullptr;
};

class CExportArticlesDialog : public CBCGPDialogStyled {
 public:
  explicit CExportArticlesDialog(wxWindow* parent);

  int DoModal() override;
  bool TransferDataToWindow() override;
  bool TransferDataFromWindow() override;
  void OnFormatSettings();

  int32_t m_bStartsOnPage = 0;  // set by the caller: an article starts on the current page
  int32_t m_bAllArticles = 1;   // read by the caller
  wxString m_strDescription;
  ExportSettingsOpener m_openSettings;

  wxRadioButton* GetAllRadio() const { return m_pAll; }
  wxRadioButton* GetOnPageRadio() const { return m_pOnPage; }
  wxStaticText* GetSummary() const { return m_pSummary; }

 private:
  wxRadioButton* m_pAll = nullptr;
  wxRadioButton* m_pOnPage = nullptr;
  wxStaticText* m_pSummary = nullptr;
};
