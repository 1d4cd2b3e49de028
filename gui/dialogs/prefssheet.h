// What the program's preference sheets share: pages that fill their controls when first shown and
// store them when the sheet's OK applies them (only the pages shown, in page order; a page may
// refuse, which keeps the sheet open on it), the page last shown remembered in a profile section,
// and a help topic per page.
#pragma once
#include <vector>

#include "gui/controls/styledwrappers.h"

class wxCheckBox;

class CPrefsPage : public wxPanel {
 public:
  explicit CPrefsPage(wxWindow* parent);
  virtual void OnInitDialog() = 0;
  virtual void OnOK() = 0;
  // Stores and accepts; a page may refuse (false) to keep the sheet open.
  virtual bool OnApply() {
    OnOK();
    return true;
  }
  // The page became the active one again (a page that follows another page's choices).
  virtual void OnSetActive() {}
  bool m_bShown = false;

 protected:
  wxCheckBox* AddCheck(wxSizer* column, const wxString& label);
};

class CPrefsSheet : public CBCGPPropertySheetStyled {
 public:
  // section: the profile section of "LastPane"; captions: the pages' captions, also their help topics.
  CPrefsSheet(wxWindow* parent, const wxString& title, const char* section, std::vector<const char*> captions);
  // Writes the page last active to "LastPane", after OK and Cancel alike.
  ~CPrefsSheet() override;
  int DoModal() override;

  CPrefsPage* GetPage(int index) const;
  // Makes the page active; it counts as shown (and fills its controls the first time).
  bool ShowPage(int index);
  // What OK does: every page shown applies in page order. false when a page refused (that page is
  // then the active one).
  bool Apply();
  void OnHelp();
  int m_nLastPane = 0;

 protected:
  // The pages, made on GetBookCtrl() in caption order; the sheet then opens on the page last shown.
  void AddPages(std::vector<CPrefsPage*> pages);

 private:
  void OnActivatePage(int index);

  const char* m_section;
  std::vector<const char*> m_captions;
  std::vector<CPrefsPage*> m_pages;
  bool m_bApplied = false;
};
