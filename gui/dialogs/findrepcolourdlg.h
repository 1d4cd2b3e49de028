// "Find/Replace Colour": replaces one colour by another in the fills and strokes of the text and
// paths of a range of pages, as one undo step.
#pragma once
#include <functional>
#include <cstdint>
#include <vector>

#include "gui/controls/colourvalue.h"
#include "gui/dialogs/pagedialogs.h"

class wxCheckBox;
class wxChoice;
class CColourButton;
class wxRadioButton;
struct ZPDoc;

// What one run replaces.
struct ColourReplaceCriteria {
  ColourValue find, replace;
  bool fill = true, stroke = true, text = true, graphics = true;
  bool keepSpace = false;
};

// Keeps the pages (0-based) that a restriction allows: 0 every page, 1 even and 2 odd pages as
// numbered for the user (from 1).
std::vector<int32_t> RestrictPages(const std::vector<int32_t>& pages, int restriction);

// Replaces the colours on the pages of pdf as one undo group "find/replace colour"; the number of
// changed objects in *count. A find or replacement without colour changes nothing. 0 or the
// engine's error (the changes made before it stay, in the group).
// Before each page, progress (when given) is told the page (0-based) and answers true to stop the
// run there; a stopped run answers DVK_ERR_CANCEL with the changes made so far kept.
int ReplaceColoursOnPages(ZPDoc* pdf, const ColourReplaceCriteria& criteria, const std::vector<int32_t>& pages,
                          int32_t currentPage, int32_t* count,
                          const std::function<bool(int32_t page)>& progress = nullptr);

// The pages of a run cut into batches of at most limit pages (limit <= 0: one batch).
std::vector<std::vector<int32_t>> ColourRunBatches(const std::vector<int32_t>& pages, int32_t limit);

class FindRepColourDlg : public PageRangeDialog {
 public:
  explicit FindRepColourDlg(wxWindow* parent, COrvaloUnekView* view = nullptr);
  // The opener's colours: the replacement (none: the find colour), the colour to find (none: the
  // selection's), whether the replacement keeps each object's colour space, and whether the
  // opener edited a line colour (then only strokes are looked at first).
  void SetContext(COrvaloUnekView* view, ZPDoc* pdf, const ColourValue* newColour, const ColourValue* oldColour,
                  bool keepSpace, bool lineMode);
  int DoModal() override;

  ColourValue& FindColour() { return m_find[0]; }
  ColourValue& ReplaceColour() { return m_replace[0]; }
  wxCheckBox* GetCheck(int which) const { return m_pChecks[which]; }  // fill, stroke, text, graphics
  wxRadioButton* GetCurrentPageRadio() const { return m_pCurrent; }
  wxRadioButton* GetAllPagesRadio() const { return m_pAll; }
  wxChoice* GetRestrictChoice() const { return m_pRestrict; }
  int32_t GetChangeCount() const { return m_nChanged; }
  // Whether the last run was stopped (Stop, Escape, closing) before its last page.
  bool WasStopped() const { return m_bStopped; }
  // The run on the pages of the fields, as "&Replace All" starts it while the dialog is open:
  // "&Stop" in its place and the other controls disabled until it ends.
  void Run();
  // Asks a run to stop before its next page.
  void RequestStop() { m_bCancelRequested = m_bRunning; }
  bool IsRunning() const { return m_bRunning; }
  wxWindow* GetStopButton() const { return m_pStop; }
  // The check box rule: at least one paint and one kind of object stay checked.
  void OnCheck(int which);
  // A swatch clicked (0 find, 1 replace): the simple colour picker in fill mode on its colour; OK
  // makes the picked colour that colour.
  void ChooseSwatch(int row);
  CColourButton* GetFindSwatch() const { return m_pFindSwatch; }
  CColourButton* GetReplaceSwatch() const { return m_pReplaceSwatch; }

 protected:
  bool ReadFields() override;
  void Apply() override;

 private:
  void InitColours();
  void OnRunClicked();
  void EnableControls(bool enable);
  // Before each page: the progress shown, the window's events let through now and then; whether to stop.
  bool PageProgress(int32_t page);
  void ShowSwatches();
  void ChooseRange(bool current);

  ZPDoc* m_pPdf = nullptr;
  ColourValue m_find[2], m_replace[2];
  bool m_bHaveNew = false, m_bHaveOld = false, m_bKeepSpace = false, m_bLineMode = false, m_bInitialised = false;
  ColourValue m_new, m_old;
  CColourButton* m_pFindSwatch = nullptr;
  CColourButton* m_pReplaceSwatch = nullptr;
  wxCheckBox* m_pChecks[4] = {};
  wxRadioButton* m_pCurrent = nullptr;
  wxRadioButton* m_pAll = nullptr;
  wxChoice* m_pRestrict = nullptr;
  int m_nRestriction = 0;
  int32_t m_nChanged = 0;
  bool m_bStopped = false;
  bool m_bRunning = false, m_bRan = false, m_bCancelRequested = false;
  int64_t m_lastPump = 0;
  class wxGauge* m_pBar = nullptr;
  class wxStaticText* m_pProgressLine = nullptr;
  wxWindow* m_pStop = nullptr;
};
