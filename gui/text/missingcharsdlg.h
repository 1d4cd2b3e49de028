// The "Missing Characters" dialog: text typed, inserted or given a new font holds characters that
// its font cannot show; the dialog lists the document's and the installed fonts, checks the chosen
// one against those characters and answers OK (use the chosen font), Cancel (abandon the change) or
// Ignore (keep the font that lacks them). The last font chosen with OK is remembered in the profile.
#pragma once
#include <string>
#include <vector>

#include "text/zptlselect.h"
#include "platform/gui/dialog.h"

class CCustFontComboBox;
class COrvaloUnekView;
class CTextEditor;
class wxButton;
class wxStaticText;
struct ZPDoc;
struct ZPFont;

// Answers of MissingCharsDlg::DoModal.
enum : int { MISSINGCHARS_OK = 1, MISSINGCHARS_CANCEL = 2, MISSINGCHARS_IGNORE = 5 };

// The entry preselected in a list of names: with fonts of the document's own, the first entry
// equal to the candidate name (not empty, not "EditControl"), else 0; without them none (-1).
int MissingCharsInitialEntry(const std::vector<std::string>& names, const std::string& candidate,
                             bool documentHasFonts);

class MissingCharsDlg : public CDialog {
 public:
  // selection (copied; null: the characters of the text blocks the object tool selected) holds the
  // characters to show; fontName names the font that lacks them; font is the caller's font, the
  // chosen font until a list entry passes the check; noIgnore disables "Ignore".
  MissingCharsDlg(wxWindow* parent, COrvaloUnekView* view, CTextEditor* editor, const ZPTLSelect* selection,
                  const wxString& fontName, ZPFont* font, int noIgnore);
  // MISSINGCHARS_OK, MISSINGCHARS_CANCEL or MISSINGCHARS_IGNORE.
  int DoModal() override;
  ZPFont* GetChosenFont() const { return m_chosenFont; }

  // The buttons' actions (tests call them on a dialog that a modal hook holds).
  void OnOK();
  void OnIgnore();
  void OnCancel();
  // Selects list entry n (-1 none) and checks it, as a change of the list's selection does.
  void SelectEntry(int n);
  // Checks the current entry: OK enabled and the warning hidden when its font shows every
  // character; the entry's font (null when it has none or fails).
  ZPFont* CheckCurrentEntry();

  CCustFontComboBox* GetFontList() const { return m_fontList; }
  wxButton* GetOKButton() const { return m_ok; }
  wxButton* GetIgnoreButton() const { return m_ignore; }
  wxStaticText* GetMessage() const { return m_message; }
  wxStaticText* GetWarning() const { return m_warning; }
  const std::vector<std::string>& GetNames() const { return m_names; }

 private:
  void FillFontList();
  void Finish(int result);

  COrvaloUnekView* m_view;
  ZPDoc* m_pdf = nullptr;
  [[maybe_unused]] CTextEditor* m_editor;  // the caller, kept as the dialog is given it
  bool m_hasSelection = false;
  ZPTLSelect m_selection{nullptr, nullptr, nullptr, 0};
  wxString m_fontName;
  wxString m_candidate;
  ZPFont* m_chosenFont;
  int m_noIgnore;
  int m_result = 0;
  bool m_documentHasFonts = false;
  std::vector<std::string> m_names;
  CCustFontComboBox* m_fontList = nullptr;
  wxButton* m_ok = nullptr;
  wxButton* m_ignore = nullptr;
  wxStaticText* m_message = nullptr;
  wxStaticText* m_warning = nullptr;
};
