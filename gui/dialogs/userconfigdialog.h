// The User Restrictions dialog: the restrictions the active document carries (editing with its own
// fonts and colours only, no text resizing, left alignment locked, aspect ratio kept, a problem
// report on saving, approval after editing) as check boxes, written back into the document on OK.
#pragma once
#include "gui/controls/styledwrappers.h"

class ViewHost;
class wxCheckBox;

class UserConfigDialog : public CBCGPDialogStyled {
 public:
  // The boxes in the order they are shown.
  enum Box : int {
    APPROVAL_REQUIRED,
    FLIGHT_CHECK_DOCS,
    NO_SYSTEM_FONTS,
    RESTRICT_COLOURS,
    NO_TEXT_RESIZE,
    LOCK_LEFT,
    PRESERVE_ASPECT_RATIO,
    BOX_COUNT
  };
  // The restriction key each box stands for.
  static const char* KeyOf(Box box);

  explicit UserConfigDialog(wxWindow* parent);
  // The frame whose active document the dialog shows. Call before DoModal.
  void SetView(ViewHost* frame);
  // IDOK when OK ended the dialog, IDCANCEL otherwise.
  int DoModal() override;

  bool OnInitDialog();
  // Writes every restriction into the active document and marks it modified; without a PDF
  // document (or when the engine refuses a key) says so. False when the dialog stays open.
  bool OnOK();
  void OnCancel();

  wxCheckBox* GetBox(Box box) const { return m_pBoxes[box]; }

 private:
  ViewHost* m_pFrame = nullptr;
  wxCheckBox* m_pBoxes[BOX_COUNT] = {};
  bool m_bEnded = false;
};
