// The first start's question of the user-interface language: one drop-down list of the installed
// languages. The caller fills m_codes and m_names (same order and count); after OK m_code is the
// chosen code. Later changes go through the preference sheet's Appearance page.
#pragma once
#include <vector>

#include <wx/string.h>

#include "gui/controls/styledwrappers.h"

class wxChoice;

class CGUILangDlg : public CBCGPDialogStyled {
 public:
  CGUILangDlg() = default;
  // IDOK with m_nSelection and m_code the choice, else IDCANCEL.
  int DoModal() override;
  // The window is made only when the dialog is really shown (before any main window exists); the
  // list opens on m_nSelection.
  int ShowModal() override;
  // Reads the controls (true) into m_nSelection and m_code, or fills them (false); false for a
  // selection outside the lists.
  bool DoDataExchange(bool save);

  std::vector<wxString> m_codes;
  std::vector<wxString> m_names;
  int m_nSelection = 0;
  wxString m_code;

 private:
  wxChoice* m_pList = nullptr;
};
