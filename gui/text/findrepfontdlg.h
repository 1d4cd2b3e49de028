// The find-and-replace of fonts: every run of text of the active document in one of its fonts
// ("Any": every font) takes a font of the document or an installed one, in one Replace All run
// of the find dialogs' base (one undo step, Stop, the count message). After a run that changed
// text the new font leads both lists.
#pragma once
#include <string>

#include "gui/text/findrepfontsizedlg.h"

class FindRepFontDlg : public FindRepFontBaseDlg {
 public:
  FindRepFontDlg();
  ~FindRepFontDlg() override;
  // The window, hidden, with the frame as its owner (named "FindRepFontDialog").
  bool Create(ViewHost* frame);

  // Prepares the dialog for the active document with the font name selected in both lists (none:
  // "Any" and the first font); the caller shows it.
  void ShowForSelection(ViewHost* caller, const char* fontName);
  // "Replace All": asks first; quiet (tests) answers yes.
  void OnReplaceAll(bool quiet = false);
  void OnClose() override;

  wxComboBox* FindFontCombo() const { return m_pFindFont; }
  wxComboBox* NewFontCombo() const { return m_pNewFont; }

 protected:
  DVKFind* populateFindInfo(bool includeSelection, bool noStartPosition) override;
  void populateReplaceInfo(bool withProgressTicks, bool quiet) override;
  // In a portfolio the run goes on in every other member, each once.
  NextDocument ShowNextSearchedDocument() override;

 private:
  // Puts a name first in a list (once, after "Any" where the list has it) and selects it.
  static void MoveToTop(wxComboBox* combo, const wxString& name);

  wxComboBox* m_pFindFont = nullptr;
  wxComboBox* m_pNewFont = nullptr;
  std::string m_findFontName;     // tidied; the find keeps a pointer into it during a run
  bool m_bFindNameCached = false;
  std::string m_replaceFontName;  // the replacement record points into it during a run
  bool m_bPortfolio = false;      // the run's document is (in) a portfolio
  ZPDoc* m_pWalkStart = nullptr;  // compared, never used: the document the run began in
  int32_t m_nWalked = 0;          // members moved to since
};
