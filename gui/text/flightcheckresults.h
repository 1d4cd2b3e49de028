// Problem Report Results: the modeless list of a preflight's findings (text that does not fit its
// box, text whose auto-fit changed its size by more than a tenth), filtered by kind. "&View" takes
// the page view to the finding's text box and edits it; "&Auto Fix" lets an overset box shrink its
// text to fit; "&Refresh" checks the document again. The problem report command runs the check and
// hands the findings here (RunFlightCheck).
#pragma once
#include <cstdint>
#include <vector>

#include "gui/text/findresults.h"
#include "text/zpflightcheck.h"

class wxCheckBox;
struct ZPVisual;

// ---- Rules (no display) ----------------------------------------------------------------------------

// The filters in force, one per finding kind (colour not CMYK, low resolution, overset, auto-fit).
struct FlightCheckFilters {
  bool shown[ZPFLIGHT_KIND_COUNT] = {false, true, true, true};
};
// Whether a finding of the kind is listed: its filter is on; kinds outside the table never are.
bool FlightCheckKindShown(const FlightCheckFilters& filters, int32_t kind);
// The indices of the findings listed, in the findings' order.
std::vector<int32_t> FlightCheckListedItems(ZPFlightCheck* check, const FlightCheckFilters& filters);
// The start of a text box's text as the list shows it: up to its sixth word break, control
// characters dropped.
wxString FlightCheckTextStart(const wxString& text);
// The vertical alignment Auto Fix gives a box: its own, except Auto and the two Full codes, which
// become Top (shrinking needs the text to start at the top).
uint8_t AutoFixAlignment(uint8_t code);
// "&Auto Fix" works on a viewed overset finding whose box the text editor edits.
bool AutoFixEnabled(int32_t selectedKind, bool editorHasBlock);

// ---- The window ------------------------------------------------------------------------------------

class CFlightCheckResults : public CResultsBaseDlg {
 public:
  explicit CFlightCheckResults(ViewHost* frame);
  ~CFlightCheckResults() override;

  // The view checked, the findings (owned from now on), whether only recently edited pages were
  // checked, and the value the check passes back to a re-run.
  void SetResults(COrvaloUnekView* view, ZPFlightCheck* results, bool recentPages, int rerun);
  void Fill() override;
  void Clear() override;
  void View() override;
  // Frees the findings and empties the list.
  void DropResults();
  // The filter of a kind, as its check box sets it; the list is filled again.
  void SetFilter(int32_t kind, bool on);
  void OnAutoFix();
  void OnTextFitting();
  void OnRefresh();
  void UpdateFixButtons();
  // The kind of the selected row's finding, -1 without findings or selection.
  int32_t SelectedKind() const;

  ZPFlightCheck* GetResults() const { return m_pResults; }
  const FlightCheckFilters& GetFilters() const { return m_filters; }
  wxCheckBox* GetFilterBox(int32_t kind) const { return m_pBoxes[kind]; }
  wxButton* GetAutoFixButton() const { return m_pAutoFix; }
  ZPVisual* GetSelectedObject() const { return m_pSelectedObject; }

 protected:
  void OnSelectionChanged() override;

 private:
  // The finding of a row, null when there is none.
  ZPFlightCheckItem* ItemOfRow(long row) const;
  // The page view the findings belong to: the frame's active one while it shows the checked
  // document or another member of its portfolio. With switchTo, a finding in another member of
  // that portfolio brings its member on show first; otherwise such a finding has no view.
  COrvaloUnekView* ViewOfItem(const ZPFlightCheckItem* item, bool switchTo = false);
  // The checked document's portfolio (the document itself outside a portfolio) while the active
  // view shows one of its documents; null otherwise.
  ZPDoc* LivePortfolio() const;

  ZPFlightCheck* m_pResults = nullptr;
  // Compared, never used: the portfolio (or the document) the findings came from.
  ZPDoc* m_pCheckedPortfolio = nullptr;
  bool m_bRecentPages = false;
  int m_nRerun = 0;
  ZPVisual* m_pSelectedObject = nullptr;
  long m_nSelectedRow = 0;
  FlightCheckFilters m_filters;
  wxCheckBox* m_pBoxes[ZPFLIGHT_KIND_COUNT] = {};
  wxButton* m_pAutoFix = nullptr;
  wxButton* m_pTextFitting = nullptr;
  wxStaticText* m_pRecentLabel = nullptr;
};

// The frame's problem list, made hidden the first time it is asked for (null until then without
// create); null without a frame.
CFlightCheckResults* GetFlightCheckResults(ViewHost* frame, bool create = true);
// Hands the findings (owned from now on) to the problem list for the view, lists them, shows the
// window and views the first one.
void ShowFlightCheckResults(ViewHost* frame, COrvaloUnekView* view, ZPFlightCheck* results, bool recentPages,
                            int rerun);
// The problem report of the frame's active document: nothing (0) without a document or without the
// permission to modify it; otherwise every page is checked ("Preparing Problem Report") and, with
// show, the findings are listed ("No problems detected" when there are none). 1 when it ran.
int RunFlightCheck(ViewHost* frame, int show);
