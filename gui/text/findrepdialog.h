// The find and replace dialog of the main frame. The user types a text, or asks for a character
// format (Find Format), or both; Find Next and Find Previous go to each match in the search range
// of the active document (the page turns and the found text is brought into view), Match case,
// Whole words and wildcards narrow the search, and in the editing work mode Replace and Replace
// All change the text, its format (Replace Format) or both, each one undo step; a Replace All over
// more pages than the "Num Batch Pages" preference runs in batches saved to numbered files.
//
// FindRepBaseDlg holds what every find-and-replace dialog shares: the engine's find context and
// replacement record, the busy state with its Stop button, the status line, the progress callback
// that keeps the window responsive while the engine searches, and the Replace All run.
// CFindRepDialog supplies the criteria (the text, the two options) and the interactive searches.
#pragma once
#include <cstdint>
#include <string>

#include <wx/dialog.h>
#include <wx/string.h>
#include <wx/timer.h>

#include "content/zpcolour.h"
#include "gui/controls/colourvalue.h"
#include "gui/text/findrepformat.h"
#include "runtime/zpmatrix.h"

class ViewHost;
class COrvaloUnekView;
class CXHyperLink;
class CPageRange;
class CFindRepFormatDialog;
class CRepFormatDialog;
class wxButton;
class wxCheckBox;
class wxComboBox;
class wxStaticText;
struct DVKDoc;
struct DVKFind;
struct ZPReplaceInfo;
struct ZPDoc;
struct ZPTLSelect;

class FindRepBaseDlg : public wxDialog {
 public:
  // section: the dialog's own profile section ("FindRep" for the text dialog).
  explicit FindRepBaseDlg(const wxString& section);
  ~FindRepBaseDlg() override;

  // A search or a replacement run is under way. (The context an interactive search keeps between
  // two Find Next presses does not count: Find Again could never continue a search otherwise.)
  bool HasSearchState() const { return m_bBusy != 0 && m_pFind != nullptr; }
  bool IsBusy() const { return m_bBusy != 0; }
  // While busy the Stop button is enabled and the search buttons are not.
  virtual void SetBusy(bool busy);
  // The Stop button, Escape or closing the dialog: the running search ends at its next report.
  bool RequestStop();
  bool IsStopRequested() const { return m_bStop != 0; }
  // Empties the status line, the change counter and the frame's status bar.
  void ClearStatus();
  // The engine's progress: the text in the status line and the frame's status bar, window events
  // let through every half second; true when the user asked to stop.
  bool ShowProgress(const wxString& text);
  // Lets pending window events run for at most 250 ms; -1 when the application is quitting.
  int PumpMessages();
  // Every match in the search range replaced as one undo step, then the count reported.
  void ReplaceAll();
  void ReleaseReplaceTexts();
  // The find context's progress callback (dialog: this dialog); 31 cancels.
  static int FindProgressCallback(const char* message, int32_t page, void* dialog);
  // The replacement record's question when new text does not fit (kind 3); 31 stops the run.
  static int ConfirmReplaceProblem(int32_t kind, ZPTLSelect* match, struct ZPFont* font, void* dialog);

  // What the status line shows now; the number of changes of the last Replace All.
  const wxString& GetStatusText() const { return m_lastStatus; }
  int GetTotal() const { return m_nTotal; }

 protected:
  // The criteria of the derived dialog.
  virtual void AddToHistory(wxComboBox* combo, const wxString& text) = 0;
  virtual bool IsBatchRun() = 0;
  virtual void GetPageSpan(int32_t* first, int32_t* last) = 0;
  virtual DVKFind* populateFindInfo(bool includeSelection, bool noStartPosition) = 0;
  virtual void populateReplaceInfo(bool withProgressTicks, bool quiet) = 0;
  virtual void RestartFind(bool includeSelection, bool noStartPosition) = 0;
  // The page view the dialog works on (the frame's active one); null without a document.
  virtual COrvaloUnekView* ActivePageView() = 0;
  virtual wxComboBox* FindCombo() = 0;
  virtual wxComboBox* ReplaceCombo() = 0;
  // After a run that changed the document: what the dialog keeps about matches is stale.
  virtual void DocumentChanged() {}
  // What follows the active document in the search (a portfolio's next member shown in the window):
  // moved to it, nothing follows, or it could not be shown (said).
  enum class NextDocument { Moved, None, Failed };
  virtual NextDocument ShowNextSearchedDocument() { return NextDocument::None; }

  void FreeFind();
  // Builds the shared row of the status line, the change counter and the Stop button.
  void AddStatusControls(wxWindow* parent, class wxSizer* sizer);
  void SetChangeCounter(const wxString& text);
  // The frame's status bar shows at most one new text every quarter of a second: a text that must
  // stay (a result, or the empty bar after a run) is offered again until the bar takes it.
  void ShowFrameStatus(const wxString& text);

  wxString m_section;
  ViewHost* m_pFrame = nullptr;
  DVKFind* m_pFind = nullptr;
  ZPReplaceInfo* m_pReplace = nullptr;
  std::u16string m_replaceText;  // the replacement record's text lives here
  int m_nSearchMode = 0;         // 0 interactive, 1 a run over the range
  int m_bReplaceRunning = 0;
  int m_bHyperlinks = 0;         // the search looks in the addresses of hyperlinks
  uint8_t m_bStop = 0;
  int m_bRedact = 0;
  int m_nTotal = 0;
  wxString m_lastStatus;
  int m_bBusy = 0;
  int64_t m_lastPumpMs = 0;
  wxString m_pendingFrameStatus;
  int m_nFrameStatusTries = 0;
  wxTimer m_frameStatusTimer;
  wxStaticText* m_pStatus = nullptr;
  wxStaticText* m_pChanges = nullptr;
  wxButton* m_pStop = nullptr;
  wxButton* m_pFindNext = nullptr;
  wxButton* m_pFindPrev = nullptr;
  wxButton* m_pReplaceBtn = nullptr;
  wxButton* m_pReplaceAll = nullptr;
};

// Where a match lies: its page, its place among the matches of that page (from 0) and its bounds
// there (page points). The bar keeps no pointer into the document between two presses (a save
// reloads the document, a close frees it): each press searches afresh from this place.
struct FindMatchPlace {
  int32_t page = -1;
  int32_t ordinal = 0;
  ZPRect box{0, 0, 0, 0};
  bool valid() const { return page >= 0; }
};

class CFindRepDialog : public FindRepBaseDlg {
 public:
  CFindRepDialog();
  ~CFindRepDialog() override;
  // The window, hidden, with the frame as its owner.
  bool Create(ViewHost* frame);

  // The Find command: the Find layout (caption "Find", the replace controls hidden), the find
  // field focused and, with preFill, filled from the text selection.
  void InitFromSelection(bool preFill);
  // The Replace command: the Replace layout.
  void ShowReplaceLayout(bool preFill);
  bool IsReplaceLayout() const { return m_bReplaceLayout; }

  // The buttons.
  void OnFindNext();
  void OnFindPrevious();
  void OnReplace();
  void OnReplaceAll();
  // Every match listed in the Find Results window; and that window shown or hidden.
  void OnFindAll();
  void OnShowResults();
  // The find results window was shown or hidden: the show-results button says what it does now.
  virtual void ResultsShown(bool shown);
  void FindNext();
  void FindPrevious();
  void Replace();

  // A find text to search with; replacing also needs the editing work mode.
  bool CanSearch() const;
  bool CanReplace() const;
  void UpdateButtons();
  void EnableControls(bool enabled);
  // Forgets the find context and the place of the last match (the next Find Next starts a new
  // search at the current page).
  void DropFind();

  // The two formats and the search range: each link opens its dialog; OK takes what it chose.
  void EditFindFormat();
  void EditReplaceFormat();
  void EditSearchRange();
  // The check boxes beside the two fields and the two hidden format boxes.
  bool UsesFindText() const;
  bool UsesFindFormat() const;
  bool UsesReplaceText() const;
  bool UsesReplaceFormat() const;
  // The find field from the editor's selection (80 characters at most; more make the range the
  // selected text), and the range again when the selection changed while the dialog shows.
  void FillFromSelection();
  void RefreshFromSelection();
  // "&Whole words" only for a find text of letters and digits (and wildcards, with them on).
  void UpdateWholeWords(const wxString& text);
  // The find context goes when the editor's caret or selection moved since the last search.
  void DropFindIfCaretMoved();

  CFindRepFormatDialog* GetFindFormatDialog() const { return m_pFindFormatDlg; }
  CRepFormatDialog* GetReplaceFormatDialog() const { return m_pRepFormatDlg; }
  const FindSearchRange& GetRange() const { return m_range; }
  void SetRange(const FindSearchRange& range);
  // What the three links show.
  wxString GetFindFormatText() const;
  wxString GetReplaceFormatText() const;
  wxString GetRangeText() const;
  wxCheckBox* GetWildcardsCheck() const { return m_pWildcards; }
  wxCheckBox* GetFindTextCheck() const { return m_pFindTextCheck; }
  wxCheckBox* GetZoomCheck() const { return m_pZoom; }
  wxCheckBox* GetReplaceTextCheck() const { return m_pReplaceTextCheck; }
  wxButton* GetFindNextButton() const { return m_pFindNext; }
  wxCheckBox* GetWholeWordsCheck() const { return m_pWholeWords; }

  // For tests and the frame: the search text and options, and the last match shown.
  void SetSearch(const wxString& text, bool matchCase, bool wholeWords);
  void SetReplacement(const wxString& text);
  const FindMatchPlace& GetFound() const { return m_current; }
  bool WasFound() const { return m_bFound; }

 protected:
  void AddToHistory(wxComboBox* combo, const wxString& text) override;
  bool IsBatchRun() override;
  void GetPageSpan(int32_t* first, int32_t* last) override;
  DVKFind* populateFindInfo(bool includeSelection, bool noStartPosition) override;
  void populateReplaceInfo(bool withProgressTicks, bool quiet) override;
  void RestartFind(bool includeSelection, bool noStartPosition) override;
  COrvaloUnekView* ActivePageView() override;
  wxComboBox* FindCombo() override { return m_pFindCombo; }
  wxComboBox* ReplaceCombo() override { return m_pReplaceCombo; }
  void DocumentChanged() override;

 private:
  // A find context over the active document with the dialog's criteria; no start set.
  DVKFind* CreateFind(COrvaloUnekView* view);
  void ForgetCurrent();
  // The place among the matches of its page (from 0) of a match found from elsewhere than the
  // page's start.
  int32_t OrdinalOnPage(COrvaloUnekView* view, ZPTLSelect* match, int32_t page);
  // The match becomes the current one and is shown in the view; the match is freed.
  void TakeMatch(COrvaloUnekView* view, ZPTLSelect* match, const FindMatchPlace& place);
  void ShowMatch(COrvaloUnekView* view, ZPTLSelect* match, const FindMatchPlace& place);
  // The place of the last match belongs to the document it was found in.
  void ForgetIfOtherDocument(COrvaloUnekView* view);
  void NotFound(bool newSearch);
  // The portfolio range: the member after the active document (the portfolio itself is followed by
  // its first member) shown in the window, until the walk is back at the document it began in.
  NextDocument ShowNextSearchedDocument() override;
  // A search of a button, the controls disabled meanwhile; the focus goes back to the find field
  // when the search came from there, else to the button.
  void RunSearch(void (CFindRepDialog::*search)(), wxWindow* button);
  void LoadHistory();
  void SaveHistory();
  void OnCharHook(class wxKeyEvent& event);
  void OnCloseWindow(class wxCloseEvent& event);
  void OnLinkClicked(wxCommandEvent& event);
  void WriteFindFormatSummary();
  void WriteReplaceFormatSummary();
  void ApplyTextChecks();
  FindFormatParts FindParts() const;
  FindFormatParts ReplaceParts() const;
  // The engine's format criteria and the scope of the range on a new find context; false when the
  // range cannot be searched (the reason shown).
  bool ScopeFind(COrvaloUnekView* view, DVKFind* find, bool includeSelection, bool noStartPosition);
  void SetOddEven(DVKFind* find) const;

  wxButton* m_pFindAll = nullptr;
  wxButton* m_pShowResults = nullptr;
  wxComboBox* m_pFindCombo = nullptr;
  wxComboBox* m_pReplaceCombo = nullptr;
  wxStaticText* m_pReplaceLabel = nullptr;
  wxStaticText* m_pReplaceFormatLabel = nullptr;
  wxCheckBox* m_pMatchCase = nullptr;
  wxCheckBox* m_pWholeWords = nullptr;
  wxCheckBox* m_pWildcards = nullptr;
  wxCheckBox* m_pZoom = nullptr;
  wxCheckBox* m_pHyperlinksCheck = nullptr;
  wxCheckBox* m_pFindTextCheck = nullptr;
  wxCheckBox* m_pReplaceTextCheck = nullptr;
  wxCheckBox* m_pFindFormatCheck = nullptr;     // hidden: a find format is in use
  wxCheckBox* m_pReplaceFormatCheck = nullptr;  // hidden: a replace format is in use
  CXHyperLink* m_pFindFormatLink = nullptr;
  CXHyperLink* m_pReplaceFormatLink = nullptr;
  CXHyperLink* m_pRangeLink = nullptr;
  wxButton* m_pHelp = nullptr;
  CFindRepFormatDialog* m_pFindFormatDlg = nullptr;
  CRepFormatDialog* m_pRepFormatDlg = nullptr;
  CPageRange* m_pRangeDlg = nullptr;  // owned
  // The find format (empty font, size 0 and colours of kind none: any) and the replace format
  // (the same: unchanged); the engine's copies live as long as a find context or a run.
  wxString m_findFont, m_repFont;
  float m_fFindSize = 0, m_fRepSize = 0;
  ColourValue m_findFill, m_findStroke, m_repFill, m_repStroke;
  int m_bResetSpacing = 0;
  std::string m_findFontUtf8, m_repFontUtf8;
  ZPColour m_findFillCore{}, m_findStrokeCore{}, m_repFillCore{}, m_repStrokeCore{};
  FindSearchRange m_range;
 protected:
  // The many-files variant: its ranges are checked against each file, not the document on show.
  bool m_bManyFiles = false;
 private:
  bool m_bPreFilled = false;
  bool m_bInitFindFormat = false, m_bInitRepFormat = false;
  bool m_bReplaceLayout = false;
  bool m_bFound = false;
  bool m_bQuiet = false;
  bool m_bAfterReplace = false;  // the current match was replaced: the next one takes its place
  bool m_bFromCaret = false;     // this search starts at the caret the person moved
  FindMatchPlace m_current;
  const DVKDoc* m_pSearchedDoc = nullptr;  // compared, never used: the document of m_current
  ZPDoc* m_pWalkStart = nullptr;  // compared, never used: the document a portfolio walk began in
};
