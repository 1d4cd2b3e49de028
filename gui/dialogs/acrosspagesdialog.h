// The Clone Across Pages and Delete Across Pages dialog: the objects selected on the current page
// are copied onto a range of pages at the same place, or whatever lies where they lie is deleted
// from those pages. The questions it asks are plain functions that tests reach without a window.
#pragma once
#include <cstdint>
#include <vector>

#include <wx/string.h>

#include "gui/dialogs/pagedialogs.h"

class wxCheckBox;
class wxChoice;

// The question when pages of the run differ from the source page in crop box or rotation:
// pages holds the first (at most three) such pages, 0-based; empty text when there are none.
// Three name the pages "and possibly others".
wxString AcrossPagesSizeQuestion(const std::vector<int32_t>& pages, bool deleteMode);
// The pages of the range (0-based) that pass the restriction (0 every page, 1 odd page numbers, 2
// even ones), in order.
std::vector<int32_t> AcrossPagesRestricted(const std::vector<int32_t>& pages, int restriction);
// The first three pages (0-based) among pages whose crop box or rotation differ from the source
// page's, as the size check finds them; pages that cannot be loaded are passed over.
struct ZPDoc;
std::vector<int32_t> AcrossPagesDiffering(ZPDoc* pdf, int32_t source, const std::vector<int32_t>& pages);

class CDuplicateAcrossPagesDialog : public PageRangeDialog {
 public:
  // deleteMode false: "Clone Across Pages"; true: "Delete Across Pages".
  CDuplicateAcrossPagesDialog(wxWindow* parent, COrvaloUnekView* view, bool deleteMode);

  bool IsDeleteMode() const { return m_bDeleteMode; }
  // Pages changed by the last run.
  int32_t GetPagesDone() const { return m_nDone; }

 protected:
  bool ReadFields() override;
  void Apply() override;

 private:
  bool m_bDeleteMode;
  bool m_bRunning = false;
  int32_t m_nDone = 0;
  wxChoice* m_pRestrict = nullptr;
  wxCheckBox* m_pDeleteFirst = nullptr;
  std::vector<int32_t> m_targets;
};
