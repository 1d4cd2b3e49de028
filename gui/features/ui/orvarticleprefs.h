// The Article Properties dialog: the information of an article thread (title, subject, author,
// keywords) and the copying of one bead onto the pages that follow its own.
#pragma once
#include <cstdint>

#include <wx/string.h>

#include "gui/controls/styledwrappers.h"

class wxCheckBox;
class wxStaticText;
class wxTextCtrl;
struct ZPDict;
struct ZPDoc;

class COrvArticlePrefs : public CBCGPDialogStyled {
 public:
  // The window and its controls are made at once; the strings start empty, with no bead.
  explicit COrvArticlePrefs(wxWindow* parent = nullptr);
  // Reads the thread's four entries (at most 200 characters each; an empty title reads
  // "Untitled") and keeps the document, thread and bead. 0, or 15 without a thread.
  int LoadThread(ZPDoc* doc, ZPDict* thread, ZPDict* bead);
  // The edits filled and the title selected; the Duplicate group set from the bead.
  virtual bool OnInitDialog();
  int DoModal() override;
  // Enables the page edit and bead number exactly while Duplicate is checked.
  void OnDuplicate();
  // Reads the page range (shown refusal, dialog stays) and saves the thread (the last error shown
  // on a failure, dialog stays). true when the dialog may end with OK.
  bool TransferDataFromWindow() override;

  wxTextCtrl* GetTitleEdit() const { return m_pTitle; }
  wxTextCtrl* GetSubjectEdit() const { return m_pSubject; }
  wxTextCtrl* GetAuthorEdit() const { return m_pAuthor; }
  wxTextCtrl* GetKeywordsEdit() const { return m_pKeywords; }
  wxCheckBox* GetDuplicateCheck() const { return m_pDuplicate; }
  wxTextCtrl* GetPageEdit() const { return m_pPage; }
  wxStaticText* GetBeadNumber() const { return m_pBeadNumber; }
  wxStaticText* GetPageCount() const { return m_pPageCount; }

  wxString m_strTitle, m_strSubject, m_strAuthor, m_strKeywords;
  ZPDict* m_pBead = nullptr;
  int32_t m_nBeadPage = 0;  // 0-based page of the bead
  int32_t m_nLastPage = 0;  // 1-based last page to get a copy; m_nBeadPage for none
  ZPDoc* m_pDoc = nullptr;
  ZPDict* m_pThread = nullptr;

 private:
  // Writes Subject, Author, Keywords and Title, then copies the bead; the first failure's code.
  int SaveThread();

  wxTextCtrl* m_pTitle = nullptr;
  wxTextCtrl* m_pSubject = nullptr;
  wxTextCtrl* m_pAuthor = nullptr;
  wxTextCtrl* m_pKeywords = nullptr;
  wxCheckBox* m_pDuplicate = nullptr;
  wxStaticText* m_pBeadNumber = nullptr;
  wxTextCtrl* m_pPage = nullptr;
  wxStaticText* m_pPageCount = nullptr;
};
