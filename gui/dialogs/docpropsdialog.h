// The Document Properties dialog: the facts of a PDF document (its file, size, Info entries, dates,
// security level, version, page count and traits), its four descriptive Info entries to edit, and
// links that open its change log, its security and its user restrictions. The File Properties
// dialog shows a portfolio member that is not a PDF document: its name, extracted file, type and
// size.
#pragma once
#include <cstdint>
#include <map>

#include <wx/string.h>

#include "gui/controls/styledwrappers.h"

class COrvaloUnekDoc;
class COrvaloUnekView;
class CXHyperLink;
class wxStaticText;
class wxTextCtrl;
class wxWindow;
struct ZPDoc;
struct ZPExternalFile;

class DocPropsDialog : public CBCGPDialogStyled {
 public:
  // The link controls; OnLinkClicked takes their ids.
  enum : int { IDC_MODIFIED_LINK = 1301, IDC_SECURITY_LINK, IDC_USER_RESTRICTIONS_LINK };
  // The four Info edits, in the order the engine writes them.
  enum InfoField : int { INFO_TITLE, INFO_SUBJECT, INFO_AUTHOR, INFO_KEYWORDS };

  explicit DocPropsDialog(wxWindow* parent);

  // Shows the PDF document of view's document (the active one without a view); with
  // fromPortfolioParent, a portfolio member's portfolio instead. Call before DoModal.
  void SetDocument(bool fromPortfolioParent, COrvaloUnekView* view, COrvaloUnekView* other = nullptr);
  // IDOK when OK wrote what was edited; IDCANCEL otherwise (also without a document).
  int DoModal() override;

  bool OnInitDialog();
  // Writes the edited Info entries (only when one was edited): false when the engine refused them,
  // which was shown, and the dialog stays open. Otherwise ends the dialog with OK.
  bool OnOK();
  void OnCancel();
  long OnLinkClicked(int id);
  void OnInfoChanged() { m_bInfoChanged = true; }
  void OnChangeLog();
  void OnSecurity();
  void OnUserRestrictions();
  // Reads the encryption level again, names it on the Security link and enables the Info edits
  // unless the document is encrypted without its owner password.
  void UpdateSecurityLink();

  ZPDoc* GetShownDoc() const { return m_pDoc; }
  wxTextCtrl* GetInfoEdit(InfoField field) const { return m_pInfo[field]; }
  // The text shown beside a row's label ("File Size:", "Security:" ...); empty for no such row.
  wxString GetFact(const wxString& label) const;
  bool IsFactShown(const wxString& label) const;

  bool m_bInfoChanged = false;
  int32_t m_nEncryption = 0;

 private:
  void SetFact(const wxString& label, const wxString& text);
  void ShowInfoString(wxTextCtrl* edit, const char* key);
  wxString ShowInfoDate(const wxString& label, const char* key);
  void MarkViewDocModified();

  COrvaloUnekView* m_pView = nullptr;
  COrvaloUnekDoc* m_pViewDoc = nullptr;
  ZPDoc* m_pDoc = nullptr;
  bool m_bEnded = false;
  wxStaticText* m_pFileNameLabel = nullptr;
  wxStaticText* m_pPortfolioNameLabel = nullptr;
  wxTextCtrl* m_pFileName = nullptr;
  wxTextCtrl* m_pInfo[4] = {};
  CXHyperLink* m_pModifiedLink = nullptr;
  CXHyperLink* m_pSecurityLink = nullptr;
  CXHyperLink* m_pRestrictionsLink = nullptr;
  wxStaticText* m_pRestrictionsLabel = nullptr;
  std::map<wxString, wxWindow*> m_facts;  // label to value control
};

// "File Properties": a portfolio member that is no PDF document, read-only. The member's record
// belongs to the portfolio, which outlives the dialog.
class FilePropsDialog : public CBCGPDialogStyled {
 public:
  explicit FilePropsDialog(wxWindow* parent);
  void SetFile(COrvaloUnekView* view, COrvaloUnekView* other, const ZPExternalFile* member);
  // IDCANCEL without a member record.
  int DoModal() override;
  bool OnInitDialog();
  // "Name in Portfolio:", "File name:", "File Type:" or "File Size:"; empty for another label.
  wxString GetFact(const wxString& label) const;

 private:
  const ZPExternalFile* m_pMember = nullptr;
  std::map<wxString, wxTextCtrl*> m_facts;
};
