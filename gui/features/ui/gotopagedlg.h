// The Go to Page dialog: a page number between 1 and the document's page count.
#pragma once
#include <wx/string.h>

#include "gui/controls/styledwrappers.h"

class wxStaticText;
class wxTextCtrl;

class COrvGoToPage : public CBCGPDialogStyled {
 public:
  // pageCount is the highest page number accepted; the window and its controls are made at once.
  explicit COrvGoToPage(int pageCount, wxWindow* parent = nullptr);
  // The page number into the field and the count into its static; the whole number selected and
  // focused, so typing replaces it.
  virtual bool OnInitDialog();
  int DoModal() override;
  // The field into m_nPage: false, with the reason shown, for anything but a whole number in
  // 1 .. m_nPageCount; the field keeps the focus and the dialog stays open.
  bool TransferDataFromWindow() override;

  wxTextCtrl* GetPageEdit() const { return m_pEdit; }
  wxStaticText* GetPageCountLine() const { return m_pCount; }

  int32_t m_nPage = 1;
  wxString m_strPageCount;
  int32_t m_nPageCount = 0;

 private:
  wxTextCtrl* m_pEdit = nullptr;
  wxStaticText* m_pCount = nullptr;
};
