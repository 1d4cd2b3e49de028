// Find and replace in comments and in bookmarks: two twin modeless dialogs that walk a tree pane of
// the main frame item by item (the comments pane's items, whose texts are the annotations'
// contents, or the bookmarks pane's, whose texts are the titles) and match each item's text with
// the core's 16-bit text search. Find Next shows the next match; Replace changes the current one
// and moves on; Replace All changes every listed text of the document and counts the items it
// changed. The frame keeps one window of each and shows it on its commands.
//
// The pane a dialog searches comes through FindRepTreeSource, so that the dialog needs no pane of
// a layer above it (the frame makes the bookmarks' source).
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include <wx/dialog.h>
#include <wx/string.h>

class CAnnotView;
class COrvaloUnekView;
struct ZPDoc;
class ViewHost;
class wxButton;
class wxCheckBox;
class wxComboBox;
class wxStaticText;

// ---- Rules

struct FindRepTreeOptions {
  int matchCase = 0;
  int wholeWords = 0;
  int wildcards = 0;
};

// Whether text holds a match of find.
bool FindRepTreeMatches(const std::u16string& text, const std::u16string& find, const FindRepTreeOptions& options);
// Every match of find in text replaced, and again on the result while it still holds a match,
// which catches the matches a replacement makes with its neighbours. The repetition ends: when the
// replacement itself holds a match of find ("a" by "aa") the one pass is all, and otherwise after
// at most 64 passes or when a pass changes nothing. *changed tells whether the result differs.
std::u16string FindRepTreeReplace(const std::u16string& text, const std::u16string& find,
                                  const std::u16string& replacement, const FindRepTreeOptions& options,
                                  bool* changed);
// Whether "&Whole words" applies to the find text: every character a letter or digit (or, with
// wildcards, one of "*", "+", "?").
bool FindRepTreeWholeWordsApply(const wxString& text, bool wildcards);

// What a dialog searches: the items of a pane in tree order. An item is opaque to the dialog and
// valid while the source is.
class FindRepTreeSource {
 public:
  virtual ~FindRepTreeSource() = default;
  // False once the pane was emptied or filled again: the items are gone.
  virtual bool Valid() const = 0;
  virtual void* First() = 0;
  virtual void* Next(void* item) = 0;
  // The item's text; false when it has none.
  virtual bool Text(void* item, std::u16string* text) = 0;
  // The match is shown: the item selected, the page view at what it names.
  virtual void Show(void* item) = 0;
  // The item's text becomes text (inReplaceAll: without going to it). 0 or the error code
  // (recorded, or shown by the pane).
  virtual int Write(void* item, const std::u16string& text, bool inReplaceAll) = 0;
  // What an item stands for (an annotation is listed under its page, its type and its author):
  // Replace All changes each once.
  virtual const void* Identity(void* item) { return item; }
};

// The comments pane's items as a source.
std::unique_ptr<FindRepTreeSource> MakeAnnotViewSource(CAnnotView* pane);

// ---- The dialogs

class CFindRepTreeDlg : public wxDialog {
 public:
  struct Kind {
    int id;                  // 4725 or 4724
    const char* caption;
    const char* section;     // own profile section and window name
    const char* helpTopic;
    const char* replacedFormat;  // "Replaced %d occurrences in ...\n"
    bool bookmarks;
  };
  explicit CFindRepTreeDlg(const Kind& kind);
  ~CFindRepTreeDlg() override;
  // The window, hidden, with the frame as its owner.
  bool Create(ViewHost* frame);

  // The frame's command shows the dialog (replace: in the replace layout).
  void ShowFromFrame(bool replaceLayout);
  void ShowFindLayout();
  void ShowReplaceLayout();
  bool IsReplaceLayout() const { return m_bReplaceLayout; }

  void FindNext();
  void OnReplace();
  void OnReplaceAll();
  // The search position is forgotten (the next Find Next starts from the top).
  void ResetSearch();
  bool IsSearching() const { return m_bSearching; }
  int GetCount() const { return m_nCount; }
  void UpdateButtons();

  wxComboBox* FindCombo() const { return m_pFindCombo; }
  wxComboBox* ReplaceCombo() const { return m_pReplaceCombo; }
  wxCheckBox* WholeWordsBox() const { return m_pWholeWords; }
  wxCheckBox* MatchCaseBox() const { return m_pMatchCase; }
  wxCheckBox* WildcardsBox() const { return m_pWildcards; }
  wxButton* FindNextButton() const { return m_pFindNext; }
  wxButton* ReplaceButton() const { return m_pReplaceBtn; }
  wxButton* ReplaceAllButton() const { return m_pReplaceAll; }

  // The source of the search (the frame gives the bookmarks dialog its pane this way).
  std::function<std::unique_ptr<FindRepTreeSource>()> m_makeSource;

 protected:
  ViewHost* m_pFrame = nullptr;

 private:
  bool BeginSearch();
  // The pane's items again (after the window showed another document); false without them.
  bool RebindTree();
  // In a portfolio: the member after the searched one shown and its pane bound; false at the end
  // of the walk (back at the document the search began in) or when it cannot be shown (said).
  bool ShowNextMember();
  void* FindNextMatch(bool fromTop);
  // 0 at the end, 31 when stopped.
  int ReplaceAllInTree();
  void EnableControls(bool on);
  void UpdateWholeWords(const wxString& text);
  bool EditingMode() const;
  void ShowWorkModeMessage() const;
  void ReadOptions();
  void LoadHistory();
  void SaveSettings();
  void AddToHistory(wxComboBox* combo, const wxString& text);
  void OnEnter();
  void OnCloseWindow(class wxCloseEvent& event);
  void OnCharHook(class wxKeyEvent& event);
  COrvaloUnekView* ActiveView() const;

  Kind m_kind;
  std::unique_ptr<FindRepTreeSource> m_pSource;  // null: no search under way
  void* m_pCurrent = nullptr;
  FindRepTreeOptions m_options;
  std::u16string m_find, m_replace;
  int m_nCount = 0;
  bool m_bStop = false;
  bool m_bSearching = false;
  ZPDoc* m_pStartDoc = nullptr;  // the document the search began in, which ends a portfolio walk
  bool m_bReplaceLayout = false;

  wxComboBox* m_pFindCombo = nullptr;
  wxComboBox* m_pReplaceCombo = nullptr;
  wxStaticText* m_pReplaceLabel = nullptr;
  wxCheckBox* m_pWholeWords = nullptr;
  wxCheckBox* m_pMatchCase = nullptr;
  wxCheckBox* m_pWildcards = nullptr;
  wxButton* m_pFindNext = nullptr;
  wxButton* m_pReplaceBtn = nullptr;
  wxButton* m_pReplaceAll = nullptr;
  wxButton* m_pHelp = nullptr;
};

// "Find and Replace in Comments": the comments pane's annotations.
class CFindRepAnnotDlg : public CFindRepTreeDlg {
 public:
  CFindRepAnnotDlg();
};

// "Find and Replace in Bookmarks": the bookmarks pane's titles; replacing only in the editing work
// mode.
class CFindRepBookmarkDlg : public CFindRepTreeDlg {
 public:
  CFindRepBookmarkDlg();
};

// For the window tests' state: whether shown, the layout and the rectangles (frame pixels from
// origin) of the fields and buttons; null without a dialog.
std::string FindRepTreeStateJson(CFindRepTreeDlg* dialog, const wxPoint& origin);
