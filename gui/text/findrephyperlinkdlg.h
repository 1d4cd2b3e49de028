// Find & Replace Hyperlinks: finds text in the addresses of the document's hyperlinks (the address
// of a web link, the file of a launch link) and replaces it, one link at a time or in every link of
// the search range; Find All lists the matching links in the frame's Find Results. The frame makes
// the dialog once, hidden, and its command shows it in the replace layout. The engine finds and
// changes the addresses (edit/dvkreplace.h); the rules of the controls and of the pages searched
// are plain functions below, so that tests reach them without a display.
#pragma once
#include <cstdint>

#include <wx/string.h>

#include "edit/zpreplace.h"
#include "gui/text/findrepdialog.h"

class CPageRange;
class CXHyperLink;
class wxCommandEvent;
struct DVKAnnot;
struct ZPDict;

// ---- Rules (no display) ----------------------------------------------------------------------------

// What the buttons allow: every search needs a find text; Replace and Replace All belong to the
// replace layout, where the replace button replaces; in the find layout it switches layouts and is
// offered in the editing work mode only.
struct LinkButtonStates {
  bool findNext = false, findAll = false, showResults = false, replace = false, replaceAll = false;
};
LinkButtonStates LinkButtonsEnabled(bool hasFindText, bool replaceLayout, bool editingMode);

// The engine counts the pages of a link search by index, a text search by number: the engine's
// parity flags that make "Even pages only" search page numbers 2, 4, 6 ... and "Odd pages only"
// 1, 3, 5 ... (restriction: SearchPageRestriction).
void SetLinkPageRestriction(DVKFind* find, int32_t restriction);

// Where a search of range kind scope starts and runs: a page range (first..last, 0-based) or the
// whole document from a start page, wrapping round. A selection or story scope has no pages of its
// own: valid is false, and message names why nothing is searched.
struct LinkSearchPages {
  bool valid = true;
  bool range = false;       // first..last only; otherwise from start round the document
  int32_t first = 0, last = 0;
  int32_t start = 0;
  const char* message = nullptr;
};
// scope: SearchScope; fromText and toText the range's pages (from 1); current the view's page
// (0-based); runMode the base's search mode (0 interactive, 1 a run over the range, 2 whole
// documents); scopePage the page of the text selection or of the story for those scopes (-1 none).
LinkSearchPages LinkSearchPagesFor(int32_t scope, const wxString& fromText, const wxString& toText, int32_t pageCount,
                                   int32_t current, int runMode, int32_t scopePage = -1);

// What Find All lists for a link: its web address, else its file, else "<Unknown hyperlink type>".
wxString LinkAddressText(ZPDict* annot);

// Shows the link annotation on page (0-based) in the view with the Hyperlink tool: the page
// turned to and the link selected. Its annotation item, null when the editor document lists none
// for it (the page is still shown).
DVKAnnot* ShowLinkInView(COrvaloUnekView* view, int32_t page, ZPDict* annot);
// The link annotation at index among the page's links (every Link of its Annots, in order); null
// when there is none.
ZPDict* PageLinkAt(COrvaloUnekView* view, int32_t page, int32_t index);

// ---- The dialog ------------------------------------------------------------------------------------

class CFindRepHyperlinkDlg : public FindRepBaseDlg {
 public:
  CFindRepHyperlinkDlg();
  ~CFindRepHyperlinkDlg() override;
  // The window, hidden, in the find layout, with the frame as its owner.
  bool Create(ViewHost* frame);

  // The frame's command: the replace layout, the find text taken from the text selection.
  void SwitchToReplaceMode(bool prefill);
  void SwitchToFindMode();
  // Frees the find context and the replacement record's changes (a save or close of a document).
  void ResetSearch();
  bool IsReplaceLayout() const { return m_nLayout == 1; }

  // The buttons.
  void OnFindNext();
  void OnReplace();
  void OnFindAll();
  void OnReplaceAll();
  void OnShowResults();
  void OnRangeClicked();
  // The enabling rules applied to the controls.
  void UpdateControls();
  void EnableControls(bool enabled);
  // Drops the find context: the next command starts a new search.
  void DropFind();

  // The link found by the last Find Next, and whether there is one.
  DVKAnnot* GetFoundLink() const { return m_pFoundLink; }
  bool WasFound() const { return m_bFound; }
  CPageRange* GetRange() const { return m_pRange; }
  wxComboBox* GetFindCombo() const { return m_pFindCombo; }
  wxComboBox* GetReplaceCombo() const { return m_pReplaceCombo; }
  wxCheckBox* GetWholeWords() const { return m_pWholeWords; }
  wxButton* GetReplaceButton() const { return m_pReplaceBtn; }
  wxButton* GetFindAllButton() const { return m_pFindAll; }
  // The dialog's last message of a stopped Find All ("User cancelled operation").
  const wxString& GetLastMessage() const { return m_lastMessage; }

  // Progress of the engine: the frame's status bar and the status line; 31 cancels.
  static int LinkProgressCallback(const char* message, int32_t page, void* dialog);

 protected:
  void AddToHistory(wxComboBox* combo, const wxString& text) override;
  bool IsBatchRun() override { return false; }
  void GetPageSpan(int32_t* first, int32_t* last) override;
  DVKFind* populateFindInfo(bool includeSelection, bool noStartPosition) override;
  void populateReplaceInfo(bool withProgressTicks, bool quiet) override;
  void RestartFind(bool includeSelection, bool noStartPosition) override;
  COrvaloUnekView* ActivePageView() override;
  wxComboBox* FindCombo() override { return m_pFindCombo; }
  wxComboBox* ReplaceCombo() override { return m_pReplaceCombo; }
  // What the dialog kept of the link found last is stale after a run.
  void DocumentChanged() override;

 private:
  void FindNextLink();
  // The link of the change record shown in the view with the Hyperlink tool.
  void ShowFoundLink(COrvaloUnekView* view, ZPReplaceChange* change);
  // The matches of the searched document as rows of Find Results; 31 when stopped.
  int ListMatches(class CFindResults* results);
  void LoadOptions();
  void SaveOptions();
  void OnCharHook(class wxKeyEvent& event);
  void OnCloseWindow(class wxCloseEvent& event);
  // The frame's editing work mode.
  bool EditingMode() const;

  CPageRange* m_pRange = nullptr;  // owned
  CXHyperLink* m_pRangeLink = nullptr;
  int m_nLayout = 0;
  bool m_bPrefilled = false;
  DVKDoc* m_pSearchedDoc = nullptr;
  DVKAnnot* m_pFoundLink = nullptr;
  ZPReplaceChange m_found{};  // where the link found last is: its dict, page and place
  bool m_bFound = false;
  wxString m_lastMessage;
  wxComboBox* m_pFindCombo = nullptr;
  wxComboBox* m_pReplaceCombo = nullptr;
  wxStaticText* m_pReplaceLabel = nullptr;
  wxCheckBox* m_pWholeWords = nullptr;
  wxCheckBox* m_pMatchCase = nullptr;
  wxCheckBox* m_pWildcards = nullptr;
  wxButton* m_pFindAll = nullptr;
  wxButton* m_pShowResults = nullptr;
  wxButton* m_pHelp = nullptr;
};

// The frame's hyperlink find dialog, made hidden the first time it is asked for (null until then
// without create); null without a frame or when its window cannot be made.
CFindRepHyperlinkDlg* GetFindRepHyperlinkDlg(ViewHost* frame, bool create = true);
