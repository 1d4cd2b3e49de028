// The differences pane: the differences a document comparison found, as a tree under a small tool
// bar. An appearance comparison lists the pages that differ with their difference in percent; a
// text comparison lists, page by page, each differing paragraph with its differing characters
// marked. Choosing an entry takes the page view to the page, and for a text difference to its
// place, which the comparison view beside it shows too (it scrolls with the page view).
//
// The pane keeps copies of what it shows (pages, rectangles, texts), never the comparison
// document's records, so that it cannot outlive them.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <wx/panel.h>

#include "runtime/zpmatrix.h"

class COrvaloUnekView;
class CStaticTreeCtrl;
struct CTreeNode;
struct ZPDifference;
struct ZPDoc;

// One node of the tree below the root "Differences".
struct DifferenceEntry {
  int level;            // 1 a page node, 2 a difference under it
  std::u16string text;  // the label
  int32_t page;         // 0-based page the entry goes to; -1 for none
  int32_t record;       // text mode: index of the difference among the comparison's records; else -1
  bool hasRect;         // text mode: rect is the difference's place on its page
  ZPRect rect;
  std::vector<int> marks;  // one per character of text: 1 where it differs
};

// Appearance mode: a page node "Page N: P% different" (P with two decimals) for each page whose
// difference is at least 0.01 percent.
std::vector<DifferenceEntry> AppearanceDifferenceEntries(const float* percentages, int32_t count);
// Text mode: a page node "Page N: Text difference" whenever the page changes from the previous
// record, and under it one node a record showing the record's text ("Difference K", counted from
// 1 on each page, for a record without text) with its differing characters marked.
std::vector<DifferenceEntry> TextDifferenceEntries(const ZPDifference* records, int32_t count);
// One mark a character of text, 1 inside any (start, count) run; empty for an empty text.
std::vector<int> DifferenceMarks(const std::u16string& text, const std::vector<std::pair<int32_t, int32_t>>& runs);

class CDifferenceView : public wxPanel {
 public:
  CDifferenceView(wxWindow* parent, wxWindowID id);

  // Empties the tree and fills it from a comparison of the view's document: mode 0 from the
  // per-page percentages, mode 1 from the comparison document's records. 0 (the frame shows the
  // pane).
  int ShowDifferences(COrvaloUnekView* view, int mode, ZPDoc* comparison, const float* percentages, int32_t count);
  // Empties the pane (another document, or the comparison went).
  int Reset();
  // The entry chosen: the page view goes to its page (and place); the comparison view marks it.
  void SelectEntry(size_t index);

  // Whether the pane lists a comparison of view's document.
  bool Shows(const COrvaloUnekView* view) const { return m_bFilled && view && view == m_pView; }
  int GetMode() const { return m_nMode; }
  bool IsFilled() const { return m_bFilled; }
  const std::vector<DifferenceEntry>& Entries() const { return m_entries; }
  // For the window tests: [{"label", "depth", "page", "selected", "rect"}], rect in pixels from
  // origin, null while the entry is not on the screen.
  std::string StateJson(const wxPoint& origin) const;

 private:
  void OnSelChange(wxCommandEvent& event);

  CStaticTreeCtrl* m_pTree;
  std::vector<DifferenceEntry> m_entries;
  std::vector<CTreeNode*> m_nodes;  // of m_entries, in order
  COrvaloUnekView* m_pView = nullptr;
  int m_nMode = 0;
  bool m_bFilled = false;
  int m_nSelectingByCode = 0;
};

// The pane's state for the window tests ("null" when pane is not the differences pane).
std::string DifferenceViewStateJson(wxWindow* pane, const wxPoint& origin);
