// The editor of a tree node's text (the annotation list edits a note's contents with it): a
// multi-line edit, OK, Cancel and "Properties...", which ends the dialog asking the caller to open
// the item's properties instead.
#pragma once
#include <functional>

#include <wx/textctrl.h>

#include "gui/controls/styledwrappers.h"

class CDLG_TreeNodeText : public CBCGPDialogStyled {
 public:
  enum { IDD = 4842, IDC_PROPERTIES = 4746 };

  explicit CDLG_TreeNodeText(wxWindow* parent);

  // IDOK (the edit's text is in m_strNodeText), IDCANCEL or IDC_PROPERTIES.
  int DoModal() override;
  // What the "Properties..." button does: the dialog ends with IDC_PROPERTIES.
  void ChooseProperties();
  // The help topic of a caption: "Adding" for "Text", "Adding2" for "Stamp", else "Adding1".
  static const char* HelpTopic(const wxString& caption);
  wxTextCtrl* GetEdit() const { return m_pEdit; }

  wxString m_strNodeText;  // in and out
  wxString m_strCaption;
  // Opens a help topic; the owner's help service (unset: F1 does nothing).
  std::function<void(const char* topic)> m_showHelp;

 private:
  bool TransferDataToWindow() override;
  bool TransferDataFromWindow() override;

  wxTextCtrl* m_pEdit = nullptr;
  bool m_bProperties = false;
};
