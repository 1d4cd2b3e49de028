// "Delete Signatures": deletes stored hand-written signature images (both files of each).
#pragma once
#include <string>
#include <vector>

#include "gui/controls/styledwrappers.h"
#include "gui/view/signatureimages.h"

class CDravikListCtrl;
class wxButton;
class wxCommandEvent;

class CDeleteSignaturesDialog : public CBCGPDialogStyled {
 public:
  explicit CDeleteSignaturesDialog(wxWindow* parent);

  // Deletes the images of the selected rows, then selects the row that took the last one's place.
  void OnDelete();
  // The dialog has no OK: a test driver's answer (rows chosen, then OK) deletes them as Delete does.
  bool TransferDataFromWindow() override;

  CDravikListCtrl* GetList() const { return m_list; }
  wxButton* GetDeleteButton() const { return m_pDelete; }

 private:
  void FillList();
  void UpdateDeleteButton();

  CDravikListCtrl* m_list = nullptr;
  wxButton* m_pDelete = nullptr;
  // The frame's images, row for row: the files deleted are named from here, never from a row's
  // text, so nothing outside the signatures folder can be reached.
  std::vector<SignatureImage> m_pNames;
  int m_nNames = 0;
};
