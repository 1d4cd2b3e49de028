// The two modeless result lists of the frame: Find Results, which lists every match a Find All
// found (page, place among the page's matches, the text around it), and the common base it shares
// with Problem Report Results (gui/text/flightcheckresults.h): one report list, a counter line and
// a "&View" button that takes the page view to the selected entry. The frame keeps each window as
// a hidden child for its lifetime; Escape and Close only hide it.
#pragma once
#include <cstdint>
#include <string>

#include <wx/string.h>

#include "gui/controls/styledwrappers.h"

class ViewHost;
class COrvaloUnekView;
class wxButton;
class wxStaticText;
struct DVKFind;

// ---- Rules (no display) ----------------------------------------------------------------------------

// The columns of the report list, in order.
enum ResultsColumn : int {
  RESULTS_COL_PATH = 0,        // the document's full path (the key)
  RESULTS_COL_OCCURRENCE = 1,  // Find Results: the match's ordinal on its page; problem list: the problem
  RESULTS_COL_FILENAME = 2,
  RESULTS_COL_LOCATION = 3,
  RESULTS_COL_PAGE = 4,
  RESULTS_COL_MEMBER = 5,
  RESULTS_COL_LINK = 6,
  RESULTS_COL_COUNT = 7,
};

// The widths the columns start with (pixels at 96 dots per inch); 0 is a hidden column.
int ResultsColumnStartWidth(int column, bool problemList);
// Whether dragging the column's divider must keep it at width 0: the path always, the ordinal
// except in the problem list, the file name except for rows of the many-files search, the link
// number always.
bool ResultsColumnHeldHidden(int column, bool problemList, bool manyFiles);
// The width the "Location" column takes in a list of listWidth pixels with the margin on both
// sides: what the other visible columns leave, never below 0.
int ResultsLocationWidth(int listWidth, int margin, const int widths[RESULTS_COL_COUNT]);
// The counter of Find Results: "&Matches Found:N", or "No Matches Found" for a finished search
// without matches.
wxString FindResultsCounterText(int rows, bool searchDone);
// The find dialog's results button while the window is shown or hidden.
wxString ShowResultsButtonLabel(bool resultsShown);
// A text as the list shows it: ligatures spelled out, curly quotes straightened, control characters
// (tabs, line ends) dropped.
wxString NormaliseResultText(const wxString& text);

// ---- The common base -----------------------------------------------------------------------------

// The preferences' share in a find of the window's: whether cropped text is searched.
void FindTakePrefs(DVKFind* find);

class CResultsBaseDlg : public CBCGPDialogStyled {
 public:
  // positionName: the window's name in the profile's "Window Positions"; caption the window title.
  CResultsBaseDlg(ViewHost* frame, const wxString& positionName, const wxString& caption, bool problemList);
  ~CResultsBaseDlg() override;

  // Moves the page view to the selected entry.
  virtual void View() = 0;
  // Lists the rows the window holds data for.
  virtual void Fill() = 0;
  // Deletes every row.
  virtual void Clear() = 0;

  wxListCtrl* GetList() const { return m_pList; }
  wxStaticText* GetCounter() const { return m_pCounter; }
  wxButton* GetViewButton() const { return m_pView; }
  // The selected row, -1 without one.
  long SelectedRow() const;
  // Selects and focuses the row (nothing for a row that is not there).
  void SelectRow(long row);
  // Stores the position and hides the window.
  void CloseWindow();
  // Dragging a divider: vetoed for a column that is held at width 0.
  bool DividerDragAllowed(int column) const;
  // The "Location" column takes what the other columns leave of the list's width.
  void FitLocationColumn();

 protected:
  // A change of the selected row: "&View" follows it unless the derived list has its own rule.
  virtual void OnSelectionChanged();
  // Escape in the window: true when the derived window took it for itself; otherwise it hides the
  // window.
  virtual bool OnEscapeKey() { return false; }
  // The bottom row of controls; the derived windows add theirs before the list is laid out.
  wxBoxSizer* m_pButtonRow = nullptr;
  wxBoxSizer* m_pTopSizer = nullptr;
  ViewHost* m_pFrame = nullptr;
  bool m_bProblemList = false;
  uint8_t m_bManyFiles = 0;
  wxString m_positionName;
  wxListCtrl* m_pList = nullptr;
  wxStaticText* m_pCounter = nullptr;
  wxButton* m_pView = nullptr;
};

// ---- Find Results --------------------------------------------------------------------------------

class CFindResults : public CResultsBaseDlg {
 public:
  explicit CFindResults(ViewHost* frame);

  void View() override;
  void Fill() override {}  // the find dialogs add the rows themselves
  void Clear() override;

  // One match: false to go on, true when the user pressed Escape in the window meanwhile (the row is
  // then not added). pageText is the page number counted from 1; link -1 for text.
  bool AddRow(const wxString& path, const wxString& fileName, const wxString& pageText, int ordinal,
              const wxString& context, int link, const wxString& member);
  // The search has ended: the counter says when nothing was found, and "&View" is enabled.
  void SearchDone();
  // Shows column 2 ("File Name") for the rows of the many-files search, or hides it.
  void ShowFileNameColumn(bool show);
  // The text and options the View command finds its match with (a Find All sets them).
  void SetSearch(const wxString& text, bool matchCase, bool wholeWords, bool wildcards = false);
  const wxString& GetSearchText() const { return m_searchText; }
  bool IsAdding() const { return m_bAdding; }
  // An Escape pressed in the window while rows are added: the search stops at its next row.
  void NoteEscape() { m_bEscape = true; }

  // Every match of the text in the view's document listed, in page order, after a Clear; the window
  // is shown. The number of matches, or -1 when the search could not run (the error recorded).
  int FindAll(COrvaloUnekView* view, const wxString& text, bool matchCase, bool wholeWords);
  // The same with a find context the caller made (its scope and formats) and keeps; text and
  // options are what the View command finds a row's match with.
  int FindAllWith(COrvaloUnekView* view, DVKFind* find, const wxString& text, bool matchCase, bool wholeWords,
                  bool wildcards = false);

 private:
  // The n-th match (from 1) on the page found again and shown in the editor.
  void GoToTextResult(COrvaloUnekView* view, int32_t page, int ordinal);
  // The row's document in the view (another open window, or the file opened); false when the row's
  // document cannot be reached, and View goes on in the active document.
  bool SwitchToResultDocument(long row, const wxString& path);
  DVKFind* CreateFind(COrvaloUnekView* view);
  void OnShow(bool shown);
  bool OnEscapeKey() override;

  wxString m_searchText;
  bool m_bMatchCase = false;
  bool m_bWholeWords = false;
  bool m_bWildcards = false;
  bool m_bAdding = false;
  bool m_bEscape = false;
  int64_t m_lastYieldMs = 0;
};

// The frame's Find Results, made hidden the first time it is asked for (null until then without
// create); null without a frame.
CFindResults* GetFindResults(ViewHost* frame, bool create = true);
