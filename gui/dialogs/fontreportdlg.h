// "Problem Report" (the font report): checks whether the fonts of the active document can show the
// characters of a charset file (a PDF whose first page's text is the required set), optionally
// looks for bold and italic versions and lists the colour spaces, fixes what can be fixed, writes
// the findings as an HTML report that opens in the browser, and then steps through the text set
// in each problem font, selecting it in the page view.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <wx/string.h>

#include "gui/controls/styledwrappers.h"

class CCustFontComboBox;
class COrvaloUnekView;
class wxButton;
class wxCheckBox;
class wxRadioButton;
class wxTextCtrl;
struct AppPrefs;
struct DVKFind;
struct ZPDoc;
struct ZPFontAudit;
struct ZPTokenFieldCheck;

// The results of one run of the checks.
struct FontAudit {
  ZPFontAudit* charset = nullptr;
  int32_t charsetCount = 0;
  ZPTokenFieldCheck* tokens = nullptr;  // the fielded or tokenised text's problems
  std::vector<std::string> colourSpaces;
  void Free();
  ~FontAudit() { Free(); }
};

// The report's default file name for a document path: "report for NAME.html" with the file name.
wxString FontReportDefaultName(const std::string& documentPath);

class FontReportDialog : public CBCGPDialogStyled {
 public:
  enum Scope { ALL_TEXT, TOKEN_TEXT, TEXT_FIELDS };
  // The frame's one dialog (made hidden on first use, a child of the frame, which destroys it).
  static FontReportDialog* ForFrame(wxWindow* frame);
  explicit FontReportDialog(wxWindow* frame);
  ~FontReportDialog() override;

  // Frees the last showing's results and find; keeps frame and view; takes the charset file and the
  // bold/italic flag from the preferences.
  void SetUp(wxWindow* frame, COrvaloUnekView* view, AppPrefs* prefs);
  bool OnInitDialog();
  int DoModal() override;

  // Runs the checks, fixes what it can and writes the report; the dialog stays open.
  void OnOK();
  void OnCancel();
  void OnScope(Scope scope);
  void OnNextProblem();
  void OnFontChosen();

  bool RunChecks();
  bool PerformFixes();
  // The report's path, empty when the save dialog was cancelled (or the file could not be written).
  wxString WriteReport();

  // Opens a written report; the desktop's program by default (tests replace it).
  void SetReportOpener(std::function<void(const wxString&)> opener) { m_openReport = std::move(opener); }

  wxTextCtrl* GetCharsetEdit() const { return m_pCharset; }
  wxCheckBox* GetBoldItalicCheck() const { return m_pBoldItalic; }
  wxCheckBox* GetColourSpacesCheck() const { return m_pColourSpaces; }
  wxButton* GetNextProblemButton() const { return m_pNextProblem; }
  wxButton* GetApplyToAllButton() const { return m_pApplyToAll; }
  CCustFontComboBox* GetFontList() const { return m_pFontList; }
  wxRadioButton* GetScopeRadio(Scope scope) const { return m_pScope[scope]; }
  wxTextCtrl* GetStartEdit() const { return m_pStart; }
  wxTextCtrl* GetEndEdit() const { return m_pEnd; }
  const FontAudit& GetAudit() const { return m_audit; }
  const char* GetProblemFont() const { return m_szProblemFont; }

 private:
  ZPDoc* Pdf() const;
  void FreeFind();
  bool TakeNextProblemFont();
  bool FindNextProblem();
  void SelectProblemFont();
  void StorePrefs();

  wxWindow* m_pFrame = nullptr;
  COrvaloUnekView* m_pView = nullptr;
  AppPrefs* m_pPrefs = nullptr;
  std::string m_strCharsetFile;
  bool m_bCheckBoldItalic = false;
  bool m_bFixed = false;
  FontAudit m_audit;
  DVKFind* m_pFind = nullptr;
  int32_t m_nProblemIndex = 0;
  char m_szProblemFont[512] = {};  // the find keeps a pointer to its tidied copy (m_szFindFont)
  char m_szFindFont[512] = {};
  std::function<void(const wxString&)> m_openReport;

  wxRadioButton* m_pScope[3] = {};
  wxTextCtrl* m_pStart = nullptr;
  wxTextCtrl* m_pEnd = nullptr;
  wxCheckBox* m_pBoldItalic = nullptr;
  wxCheckBox* m_pColourSpaces = nullptr;
  wxTextCtrl* m_pCharset = nullptr;
  wxButton* m_pBrowse = nullptr;
  wxButton* m_pNextProblem = nullptr;
  CCustFontComboBox* m_pFontList = nullptr;
  wxButton* m_pApplyToAll = nullptr;
};
