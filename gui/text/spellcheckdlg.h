// The "Spelling" dialog: walks the words of the document's text (first the selection, or the text
// block from the caret round its chain, when the text editor is in a block; then, when the user
// agrees, the rest of the document) from the current page round to it,
// stops at every word the spell checker rejects, selects it on the page in the text editor and
// offers the checker's suggestions; Ignore, Ignore All, Add (to the user's word list), Change and
// Change All (a later occurrence is changed without stopping), each change one undo step. The
// language link offers the installed dictionaries (the application has no preferences sheet to
// open at its spelling page), stores the one chosen in the preferences and checks again.
#pragma once
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "gui/controls/styledwrappers.h"
#include "platform/gui/msgbox.h"

class COrvaloUnekView;
class CSpellWalk;
class CXHyperLink;
class wxButton;
class wxListBox;
class wxStaticText;
class wxTextCtrl;
struct DVKSpellChecker;
struct ZPFont;
struct ZPTLSelect;

// What the language link shows for a dictionary: the language's name ("English (U.K.)" for
// "en_GB"), or the dictionary's own name when the toolkit does not know it.
wxString SpellLanguageDisplayName(const std::string& dictionary);

// "Language": the spelling language, one of the installed dictionaries.
class CSpellLanguageDialog : public CBCGPDialogStyled {
 public:
  // current: the dictionary in use, selected when it is listed.
  CSpellLanguageDialog(wxWindow* parent, const std::vector<std::string>& dictionaries, const std::string& current);
  wxListBox* GetList() const { return m_pList; }
  // The dictionary selected; empty when none is.
  std::string GetChoice() const;

 private:
  std::vector<std::string> m_dictionaries;
  wxListBox* m_pList = nullptr;
};

class CSpellCheckDialog : public CBCGPDialogStyled {
 public:
  explicit CSpellCheckDialog(wxWindow* parent = nullptr);
  ~CSpellCheckDialog() override;

  // The page view whose document is checked (set before DoModal).
  void SetView(COrvaloUnekView* view) { m_pView = view; }
  bool OnInitDialog();
  int DoModal() override;

  void StartCheck();
  void NextWord();
  void ChangeWord(bool changeAll);
  void ResetCheck();
  bool CheckForCancel();

  void OnIgnore() { NextWord(); }
  void OnIgnoreAll();
  void OnAdd();
  void OnChange() { ChangeWord(false); }
  void OnChangeAll() { ChangeWord(true); }
  void OnSuggestionSelected();
  void OnSuggestionDoubleClick();
  void OnClose() { EndDialog(IDOK); }
  // The language link: the check starts again after the language is chosen (the preferences
  // record holds it).
  void OnLanguageLink();

  // Whether the dialog has ended (by the walk or a button) and how.
  bool HasEnded() const { return m_ended; }
  int EndCode() const { return m_endCode; }
  const std::u16string& GetSuspectWord() const { return m_suspect; }
  wxStaticText* GetSuspectLabel() const { return m_pSuspect; }
  wxStaticText* GetStatusLabel() const { return m_pStatus; }
  wxTextCtrl* GetChangeToEdit() const { return m_pChangeTo; }
  wxListBox* GetSuggestionList() const { return m_pSuggestions; }
  wxButton* GetChangeButton() const { return m_pChange; }
  wxButton* GetChangeAllButton() const { return m_pChangeAll; }
  CXHyperLink* GetLanguageLink() const { return m_pLanguage; }

 private:
  void EndDialog(int code);
  // Puts the found word on the page in the text editor.
  void ShowFound();
  // The question asked when the font lacks a character of a replacement: Yes skips the change.
  static int MissingCharsAnswer(int32_t kind, ZPTLSelect* match, ZPFont* font, void* data);
  static bool CancelTest(void* dialog, int32_t page);

  COrvaloUnekView* m_pView = nullptr;
  DVKSpellChecker* m_pChecker = nullptr;
  std::unique_ptr<CSpellWalk> m_walk;
  std::u16string m_suspect;
  bool m_bChanged = false;   // a change was made: the document is marked changed and redrawn
  bool m_bWaitOnWord = false;  // the missing-characters question was answered No
  bool m_bWalking = false;  // the walk is looking for the next word
  bool m_bStop = false;     // Escape was pressed during the walk
  std::chrono::steady_clock::time_point m_lastYield{};
  bool m_ended = false;
  int m_endCode = IDCANCEL;

  wxStaticText* m_pSuspect = nullptr;
  wxStaticText* m_pStatus = nullptr;
  wxTextCtrl* m_pChangeTo = nullptr;
  wxListBox* m_pSuggestions = nullptr;
  CXHyperLink* m_pLanguage = nullptr;
  wxButton* m_pIgnore = nullptr;
  wxButton* m_pIgnoreAll = nullptr;
  wxButton* m_pAdd = nullptr;
  wxButton* m_pChange = nullptr;
  wxButton* m_pChangeAll = nullptr;
  wxButton* m_pClose = nullptr;
};
