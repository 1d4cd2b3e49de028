// The Clone Across Pages and Delete Across Pages dialog: the objects selected on the current page
// are copied onto a range of pages at the same place, or whatever lies where they lie is deleted
// from those pages. The questions it asks are plain functions that tests reach without a window.
#pragma once
#include <cstdint>
#include <vector>

#include <wx/string.h>

#include "gui/dialogs/pagedialogs.h"

class wxCheckBox;
class wxGauge;
class wxStaticText;
class wxWindow;

// The question when pages of the run differ from the source page in crop box or rotation:
// pages holds the first (at most three) such pages, 0-based; empty text when there are none.
// Three name the pages "and possibly others".
wxString AcrossPagesSizeQuestion(const std::vector<int32_t>& pages, bool deleteMode);
// The first three pages (0-based) among pages whose crop box or rotation differ from the source
// page's, as the size check finds them; pages that cannot be loaded are passed over.
struct ZPDoc;
std::vector<int32_t> AcrossPagesDiffering(ZPDoc* pdf, int32_t source, const std::vector<int32_t>& pages);

// The dialog stays open while it works: a progress line and bar show the page being done, and
// "&Stop", Escape, "&Close" or the close box stop the run after that page (the pages done keep
// their changes under the run's one undo step). A clone over more pages than "Num Batch Pages"
// has no undo: it goes in batches, the document saved to the next numbered file after each.
class CDuplicateAcrossPagesDialog : public PageRangeDialog {
 public:
  // deleteMode false: "Clone Across Pages"; true: "Delete Across Pages".
  CDuplicateAcrossPagesDialog(wxWindow* parent, COrvaloUnekView* view, bool deleteMode);

  bool IsDeleteMode() const { return m_bDeleteMode; }
  bool IsRunning() const { return m_bRunning; }
  // Pages changed by the last run.
  int32_t GetPagesDone() const { return m_nDone; }
  wxCheckBox* GetDeleteFirstCheck() const { return m_pDeleteFirst; }
  wxStaticText* GetProgressLine() const { return m_pProgressLine; }
  // The progress line shows text; the window's input is let through at most every 250 ms, so that
  // Stop is seen. Whether the run was asked to stop.
  bool SetProgressText(const wxString& text);
  // Lets the window's input through (at most every 250 ms); whether the run was asked to stop.
  bool PollStop();
  // Asks the running operation to stop after its page (Stop, Escape, Close while running).
  void RequestStop() { m_bCancelled = m_bRunning; }

 protected:
  bool ReadFields() override;
  void Apply() override;

 private:
  // The run over the pages read; false when it ended before doing anything (a question declined,
  // nothing to do), so the dialog stays open.
  bool Run();
  void OnRunClicked();
  void OnClose();
  void EnableControls(bool enable);

  bool m_bDeleteMode;
  bool m_bRunning = false;
  bool m_bCancelled = false;
  bool m_bRan = false;
  int32_t m_nDone = 0;
  int64_t m_lastPump = 0;
  wxCheckBox* m_pDeleteFirst = nullptr;
  wxStaticText* m_pProgressLine = nullptr;
  wxGauge* m_pBar = nullptr;
  wxWindow* m_pStop = nullptr;
  std::vector<int32_t> m_targets;
};
