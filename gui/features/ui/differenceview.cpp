/*
 * Turns the result of a document comparison into a flat list of entries, shows them as a tree and
 * takes the page view to the entry chosen. ShowDifferences builds m_entries from percentages or
 * text records, then creates one node per entry, so m_nodes and m_entries share their indexes.
 * Each node also carries its entry's index, which OnSelChange reads back and hands to SelectEntry.
 * The view pointer kept from filling is compared with the active view before anything is moved,
 * and a counter stops selections made by code from coming back as choices.
 */
#include "gui/features/ui/differenceview.h"

#include <cstdio>

#include <wx/artprov.h>
#include <wx/sizer.h>
#include <wx/toolbar.h>

#include "analysis/dvkcomparedoc.h"
#include "gui/controls/resource.h"
#include "gui/controls/statictreectrl.h"
#include "gui/view/comparisonview.h"
#include "gui/view/orvalounekview_public.h"
#include "gui/view/viewhost.h"
#include "platform/gui/events.h"
#include "runtime/jsontext.h"

namespace {

// Widens byte by byte, which is right for the plain ASCII labels built here but would not decode
// UTF-8.
std::u16string utf16(const char* text) {
  std::u16string out;
  for (const char* p = text; *p; p++) out.push_back(char16_t(static_cast<unsigned char>(*p)));
  return out;
}

wxString toWx(const std::u16string& text) {
  // The converter works on bytes, so the length is given in bytes: two for each UTF-16 unit.
  return wxString(reinterpret_cast<const char*>(text.data()), wxMBConvUTF16(), text.size() * 2);
}

}  // namespace

std::vector<int> DifferenceMarks(const std::u16string& text, const std::vector<std::pair<int32_t, int32_t>>& runs) {
  std::vector<int> marks;
  if (text.empty()) return marks;
  marks.assign(text.size(), 0);
  // Runs may overlap or reach past the text; what lies outside is ignored. For "abcd" the run (2,
  // 3) gives 0, 0, 1, 1. The end is computed in 64 bits so that a large start plus count cannot
  // overflow.
  for (const auto& [start, count] : runs)
    for (int64_t i = start; i < int64_t(start) + count; i++)
      if (i >= 0 && i < int64_t(text.size())) marks[size_t(i)] = 1;
  return marks;
}

std::vector<DifferenceEntry> AppearanceDifferenceEntries(const float* percentages, int32_t count) {
  std::vector<DifferenceEntry> entries;
  for (int32_t i = 0; percentages && i < count; i++) {
    // Written as a negated comparison so that a NaN is skipped too. A value of 12.5 at index 2
    // becomes "Page 3: 12.50% different".
    if (!(percentages[i] >= 0.01f)) continue;
    char text[96];
    snprintf(text, sizeof text, "%s %d: %.2f%% %s", "Page", i + 1, double(percentages[i]), "different");
    entries.push_back({1, utf16(text), i, -1, false, ZPRect{}, {}});
  }
  return entries;
}

std::vector<DifferenceEntry> TextDifferenceEntries(const ZPDifference* records, int32_t count) {
  std::vector<DifferenceEntry> entries;
  int difference = 0;
  for (int32_t i = 0; records && i < count; i++) {
    const ZPDifference& r = records[i];
    // Compares with the previous record only, so a page gets a single node when its records are
    // adjacent. Records on pages 0, 0, 2 give "Page 1" with two children and "Page 3" with one.
    if (i == 0 || r.pageIndex != records[i - 1].pageIndex) {
      char text[64];
      snprintf(text, sizeof text, "%s %d: %s", "Page", r.pageIndex + 1, "Text difference");
      entries.push_back({1, utf16(text), r.pageIndex, -1, false, ZPRect{}, {}});
      difference = 0;
    }
    // Counts records that have text as well, so a page's second record without text is "Difference
    // 2" even if the first shows its own text.
    ++difference;
    std::u16string label = r.text;
    if (label.empty()) {
      char text[32];
      snprintf(text, sizeof text, "%s %d", "Difference", difference);
      label = utf16(text);
    }
    // The marks come from the record's text, not from label, so a made-up "Difference K" label
    // carries none. The record index i is what the comparison view is later given.
    entries.push_back({2, label, r.pageIndex, i, true, r.rect, DifferenceMarks(r.text, r.ranges)});
  }
  return entries;
}

CDifferenceView::CDifferenceView(wxWindow* parent, wxWindowID id)
    : wxPanel(parent, id, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxCLIP_CHILDREN) {
  auto* bar = new wxToolBar(this, 4769, wxDefaultPosition, wxDefaultSize, wxTB_HORIZONTAL | wxTB_FLAT);
  const wxSize icon = FromDIP(wxSize(16, 16));
  bar->AddTool(int(ID_COMPARISON_REFRESH), "Refresh comparison", wxArtProvider::GetBitmapBundle(wxART_REDO, wxART_TOOLBAR, icon),
               "Refresh comparison");
  bar->AddTool(int(ID_TOGGLEDIFFS), "Show differences", wxArtProvider::GetBitmapBundle(wxART_FIND, wxART_TOOLBAR, icon),
               "Show differences");
  bar->Realize();
  // The frame does the work of its commands.
  for (int command : {int(ID_COMPARISON_REFRESH), int(ID_TOGGLEDIFFS)})
    bar->Bind(
        wxEVT_TOOL,
        [command](wxCommandEvent&) {
          if (ViewHost* host = ViewHost::Get()) host->RunCommand(unsigned(command));
        },
        command);
  m_pTree = new CStaticTreeCtrl(this, wxID_ANY);
  m_pTree->SetTextFont(8, false, false, "Arial Unicode MS");
  m_pTree->UseRedMarks();
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(bar, 0, wxEXPAND);
  sizer->Add(m_pTree, 1, wxEXPAND | wxALL, 1);
  SetSizer(sizer);
  Bind(wxEventTypeTag<wxCommandEvent>(RegisterWindowMessage("WM_STATICTREE_SEL_CHANGE")), &CDifferenceView::OnSelChange, this);
  Bind(wxEVT_SET_FOCUS, [this](wxFocusEvent&) { m_pTree->SetFocus(); });
}

// Drops the node pointers together with the nodes they point to, and forgets the view, so Shows is
// false until the next fill.
int CDifferenceView::Reset() {
  m_pTree->DeleteAllNodes();
  m_entries.clear();
  m_nodes.clear();
  m_pView = nullptr;
  m_bFilled = false;
  m_pTree->Refresh();
  return 0;
}

int CDifferenceView::ShowDifferences(COrvaloUnekView* view, int mode, ZPDoc* comparison, const float* percentages,
                                     int32_t count) {
  Reset();
  m_pView = view;
  m_nMode = mode;
  if (mode == DVK_COMPARE_PIXELS) {
    m_entries = AppearanceDifferenceEntries(percentages, count);
  } else if (mode == DVK_COMPARE_TEXT) {
    int32_t records = 0;
    // The records are read only during this call; the entries copy their text, rectangle and
    // marks.
    const ZPDifference* all = zpDocGetDifferences(comparison, &records);
    m_entries = TextDifferenceEntries(all, records);
  }
  CTreeNode* root = m_pTree->InsertRoot("Differences");
  m_pTree->SetNodeData(root, nullptr);
  // Everything found is shown at once: the root and the page nodes open.
  root->bOpen = 1;
  // Holds the latest page node, under which level 2 entries go. It works because the entry
  // builders put a page entry before its differences.
  CTreeNode* pageNode = root;
  for (size_t i = 0; i < m_entries.size(); i++) {
    const DifferenceEntry& e = m_entries[i];
    CTreeNode* node = m_pTree->InsertChild(toWx(e.text), e.level == 1 ? root : pageNode);
    if (e.level == 1) {
      pageNode = node;
      node->bOpen = 1;
    }
    // The index is stored plus one so that entry 0 differs from the root's null data: entry 0 is
    // stored as 1, entry 4 as 5.
    m_pTree->SetNodeData(node, reinterpret_cast<void*>(intptr_t(i + 1)));
    if (!e.marks.empty()) m_pTree->SetNodeMarks(node, e.marks);
    m_nodes.push_back(node);
  }
  m_bFilled = true;
  // The nodes get their places now (the tests' state reads them before the next paint).
  m_pTree->ArrangeNodes(m_pTree->GetClientSize(), nullptr);
  m_pTree->Refresh();
  return 0;
}

void CDifferenceView::OnSelChange(wxCommandEvent& event) {
  // SelectEntry may select a node itself; that notification must not start a second jump.
  if (m_nSelectingByCode) return;
  auto* node = static_cast<CTreeNode*>(event.GetClientData());
  // An event without a node falls back on the tree's current selection.
  if (!node) node = m_pTree->GetSelectedNode();
  const intptr_t data = node ? reinterpret_cast<intptr_t>(m_pTree->GetNodeData(node)) : 0;
  if (data <= 0 || size_t(data) > m_entries.size()) return;  // the root
  SelectEntry(size_t(data - 1));
}

void CDifferenceView::SelectEntry(size_t index) {
  if (index >= m_entries.size()) return;
  const DifferenceEntry& e = m_entries[index];
  // A page node of a text comparison only groups its differences.
  if (m_nMode == DVK_COMPARE_TEXT && e.level == 1) return;
  if (m_nMode != DVK_COMPARE_PIXELS && m_nMode != DVK_COMPARE_TEXT) return;
  // The view the pane was filled for, when it is still the active one (a view that went is never
  // reached through the kept pointer).
  ViewHost* host = ViewHost::Get();
  COrvaloUnekView* view = host ? host->ActiveView() : nullptr;
  // Also gives up when the document no longer has a comparison attached, as the entries then refer
  // to nothing that is shown.
  if (!view || view != m_pView || !view->GetPdfDoc() || !zpDocHasComparisonDoc(view->GetPdfDoc())) return;
  // Raised before SelectNode and lowered after the last step; a return added in between would
  // leave the pane deaf to clicks.
  ++m_nSelectingByCode;
  if (index < m_nodes.size() && m_pTree->GetSelectedNode() != m_nodes[index]) m_pTree->SelectNode(m_nodes[index], false);
  // Skipped when the page is already current; a text difference is still brought to its place by
  // the next step.
  if (e.page >= 0 && e.page != view->GetCurPageNum()) view->GoToPage(e.page, 1);
  if (e.hasRect) view->ShowPageRect(e.page, e.rect);
  if (auto* comparison = dynamic_cast<CComparisonView*>(view->FindComparisonView())) {
    // In appearance mode the record is -1, since those entries stand for whole pages.
    comparison->SetSelectedDifference(e.record);
    comparison->Follow();
  }
  view->RedrawAll();
  --m_nSelectingByCode;
}

std::string CDifferenceView::StateJson(const wxPoint& origin) const {
  std::string json = "[";
  const wxSize client = m_pTree->GetClientSize();
  for (size_t i = 0; i < m_nodes.size() && i < m_entries.size(); i++) {
    const CTreeNode* node = m_nodes[i];
    std::string rect = "null";
    const wxRect& r = node->rNode;
    bool open = true;
    // A node counts as visible only if each ancestor below the root is open; the root itself is
    // not checked.
    for (const CTreeNode* up = node->pParent; up && up != m_pTree->GetRootNode(); up = up->pParent) open = open && up->bOpen;
    // The row must fit the client height entirely. With a height of 100, a row at y 90 that is 20
    // high has its bottom at 109 and is reported as null.
    if (open && IsShownOnScreen() && r.height > 0 && r.y >= 0 && r.GetBottom() < client.y) {
      const wxPoint at = m_pTree->ClientToScreen(r.GetTopLeft()) - origin;
      // Right and bottom are left plus width and top plus height, one pixel past the row.
      rect = "[" + std::to_string(at.x) + ", " + std::to_string(at.y) + ", " + std::to_string(at.x + r.width) + ", " +
             std::to_string(at.y + r.height) + "]";
    }
    json += std::string(i ? ", " : "") + "{\"label\": " + dvkJsonQuote(node->csLabel.utf8_string()) +
            ", \"depth\": " + std::to_string(m_entries[i].level) + ", \"page\": " + std::to_string(m_entries[i].page) +
            ", \"selected\": " + (node == m_pTree->GetSelectedNode() ? "true" : "false") + ", \"rect\": " + rect + "}";
  }
  return json + "]";
}

std::string DifferenceViewStateJson(wxWindow* pane, const wxPoint& origin) {
  auto* view = dynamic_cast<CDifferenceView*>(pane);
  return view ? view->StateJson(origin) : "null";
}
