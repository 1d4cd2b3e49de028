/*
 * Shows a document's layers as a tree of check boxes, nested as the document's layer order gives
 * them. FillLayers has the engine walk that order and call addOrderItem for each entry, which
 * stores the layer's dictionary as the item's data. Switching and renaming go from a tree event
 * through LayerOf to the engine, and then to the other items that stand for the same layer. Before
 * a stored dictionary is used, LiveDoc checks that the view still has the document the tree was
 * filled from.
 */
#include "gui/features/ui/classviewbar.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "content/zplayer.h"
#include "gui/controls/xhtmltree.h"
#include "gui/view/dravikwinutils.h"
#include "gui/view/orvalounekdoc.h"
#include "gui/view/orvalounekview_public.h"

namespace {

constexpr wxWindowID kTreeId = 2;

// Frees the strings that zpLayerGetName and istrFromWxStringAlloc hand over to the caller.
struct FreeText {
  void operator()(ichar* text) const { free(text); }
};

// Marks the characters the tree's mark-up gives a meaning, so that a label shows as written.
wxString escapeMarkup(const wxString& text) {
  // One pass over the source, so an inserted ampersand is not escaped again: "R&D <1>" becomes
  // "R&amp;D &lt;1&gt;".
  wxString out;
  for (wxUniChar c : text) {
    if (c == '&') out += "&amp;";
    else if (c == '<') out += "&lt;";
    else if (c == '>') out += "&gt;";
    else out += c;
  }
  return out;
}

struct FillContext {
  CXHtmlTree* tree;
};

// zpLayerOrderShow's item maker: handles are the tree's item ids (null for the root).
void* addOrderItem(void* parent, ZPDict* layer, const ichar* label, void* user) {
  CXHtmlTree* tree = static_cast<FillContext*>(user)->tree;
  const wxTreeItemId under(parent);
  wxTreeItemId item;
  if (layer) {
    item = tree->InsertItem(escapeMarkup(LayerDisplayName(layer)), under);
    tree->SetItemData(item, layer);
    tree->SetCheck(item, zpLayerIsOn(layer) != 0);
  } else {
    // The label is escaped before the italic and bold tags go round it; otherwise the tags would
    // show as text. No layer is stored, and LayerOf and GetShownItems know a label by its null
    // data.
    item = tree->InsertItem("<i><b>" + escapeMarkup(wxStringFromIstr(label)) + "</b></i>", under);
    tree->SetItemCheckBox(item, false);  // a label is no layer
  }
  return item.GetID();
}

}  // namespace

wxString LayerDisplayName(ZPDict* layer) {
  std::unique_ptr<ichar, FreeText> name(zpLayerGetName(layer));
  return name ? wxStringFromIstr(name.get()) : wxString();
}

CClassViewBar::CClassViewBar(wxWindow* parent, wxWindowID id)
    : wxPanel(parent, id, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxCLIP_CHILDREN) {
  m_pTree = new CXHtmlTree(this, kTreeId, wxDefaultPosition, wxDefaultSize,
                           wxTR_HAS_BUTTONS | wxTR_LINES_AT_ROOT | wxTR_EDIT_LABELS | wxTR_MULTIPLE);
  m_pTree->Initialize(true);
  m_pTree->Bind(wxEVT_XHTMLTREE_CHECKBOX_CLICKED, &CClassViewBar::OnCheckBoxClicked, this);
  m_pTree->Bind(wxEVT_TREE_BEGIN_LABEL_EDIT, &CClassViewBar::OnBeginLabelEdit, this);
  m_pTree->Bind(wxEVT_TREE_END_LABEL_EDIT, &CClassViewBar::OnEndLabelEdit, this);
  Bind(wxEVT_SIZE, &CClassViewBar::OnSize, this);
  Bind(wxEVT_SET_FOCUS, &CClassViewBar::OnFocus, this);
}

// The items hold bare pointers into the document, so they go together with the view and document
// they came from.
void CClassViewBar::ClearLayers() {
  m_pTree->DeleteAllItems();
  m_pView = nullptr;
  m_pDoc = nullptr;
}

void CClassViewBar::FillLayers(COrvaloUnekView* view, ZPDoc* doc) {
  ClearLayers();
  if (!view || !doc) return;
  // The configuration's states were applied when the document was first asked about a layer; the
  // user's switches since then stay (filling again on every activation would undo them).
  FillContext context{m_pTree};
  m_pTree->Freeze();
  zpLayerOrderShow(zpDocGetLayerOrder(doc), nullptr, addOrderItem, &context);
  // Opens each item that has children, so the whole order is visible after a fill.
  for (wxTreeItemId item = m_pTree->GetFirstItem(); item.IsOk(); item = m_pTree->GetNextItemInTree(item))
    if (m_pTree->ItemHasChildren(item)) m_pTree->Expand(item);
  m_pTree->Thaw();
  // Set only once the tree is full: until then LiveDoc returns null and LayerOf finds no layer for
  // any item.
  m_pView = view;
  m_pDoc = doc;
}

// m_pView is followed here, so the pane has to be cleared or filled for another view before that
// view is destroyed.
ZPDoc* CClassViewBar::LiveDoc() const {
  COrvaloUnekDoc* doc = m_pView ? m_pView->GetDocument() : nullptr;
  ZPDoc* pdf = doc ? doc->GetPdfDoc() : nullptr;
  return pdf && pdf == m_pDoc ? pdf : nullptr;
}

bool CClassViewBar::Shows(COrvaloUnekView* view) const { return view && view == m_pView && LiveDoc(); }

ZPDict* CClassViewBar::LayerOf(wxTreeItemId item) const {
  return item.IsOk() && LiveDoc() ? static_cast<ZPDict*>(m_pTree->GetItemData(item)) : nullptr;
}

// A null layer just clears the selection. Otherwise several items may end up selected, as each one
// whose layer passes zpLayerIsUnder is added.
void CClassViewBar::SelectLayer(ZPDict* layer) {
  m_pTree->UnselectAll();
  if (!layer || !LiveDoc()) return;
  for (wxTreeItemId item = m_pTree->GetFirstItem(); item.IsOk(); item = m_pTree->GetNextItemInTree(item))
    if (ZPDict* own = LayerOf(item); own && zpLayerIsUnder(own, layer)) m_pTree->SelectItem(item);
}

// With several items selected only the first one reported counts; if that is a label the result is
// null.
ZPDict* CClassViewBar::GetSelectedLayer() {
  wxArrayTreeItemIds selected;
  if (m_pTree->GetSelections(selected) == 0) return nullptr;
  return LayerOf(selected[0]);
}

bool CClassViewBar::SetLayerOn(wxTreeItemId item, bool on) {
  // A layer found here also proves that m_pView is set, because LayerOf goes through LiveDoc; the
  // redraw below relies on it.
  ZPDict* layer = LayerOf(item);
  if (!layer) return false;
  zpLayerSetState(layer, on ? 1 : 0);
  m_pTree->SetCheck(item, on);
  // The same layer may be listed more than once.
  for (wxTreeItemId other = m_pTree->GetFirstItem(); other.IsOk(); other = m_pTree->GetNextItemInTree(other))
    if (LayerOf(other) == layer) m_pTree->SetCheck(other, on);
  // The pages are drawn again with the new visibility; the renderer is given the states.
  m_pView->RedrawEditedPages();
  return true;
}

// The engine takes the name first. If it refuses, or the item is a label or the name is empty, the
// tree and the modified flag stay untouched.
bool CClassViewBar::RenameLayer(wxTreeItemId item, const wxString& name) {
  ZPDict* layer = LayerOf(item);
  if (!layer || name.empty()) return false;
  std::unique_ptr<ichar, FreeText> text(istrFromWxStringAlloc(name));
  if (!text || zpLayerSetName(layer, text.get()) != 0) return false;
  for (wxTreeItemId other = m_pTree->GetFirstItem(); other.IsOk(); other = m_pTree->GetNextItemInTree(other))
    if (LayerOf(other) == layer) m_pTree->SetItemText(other, name);
  if (COrvaloUnekDoc* doc = m_pView->GetDocument()) doc->SetModifiedFlag(true);
  return true;
}

// The event's int is the state asked for. For a label clicked on (1), SetLayerOn returns false and
// the box is set to 1 == 0, that is, off.
void CClassViewBar::OnCheckBoxClicked(wxTreeEvent& event) {
  // A box whose layer is gone goes back to what it showed.
  if (!SetLayerOn(event.GetItem(), event.GetInt() != 0)) m_pTree->SetCheck(event.GetItem(), event.GetInt() == 0);
}

void CClassViewBar::OnBeginLabelEdit(wxTreeEvent& event) {
  if (!LayerOf(event.GetItem())) event.Veto();  // labels are the file's, not layers
}

void CClassViewBar::OnEndLabelEdit(wxTreeEvent& event) {
  // An empty or cancelled edit keeps the name.
  if (event.IsEditCancelled() || !RenameLayer(event.GetItem(), event.GetLabel())) event.Veto();
}

void CClassViewBar::OnSize(wxSizeEvent& event) {
  const wxSize size = GetClientSize();
  // Leaves a one-pixel margin: a 100 by 50 pane gives a 98 by 48 tree. The clamp matters for a
  // pane under 2 pixels, since wxWidgets reads a size of -1 as "default".
  m_pTree->SetSize(1, 1, std::max(0, size.x - 2), std::max(0, size.y - 2));
  event.Skip();
}

void CClassViewBar::OnFocus(wxFocusEvent&) { m_pTree->SetFocus(); }

std::vector<LayerShown> CClassViewBar::GetShownItems() const {
  std::vector<LayerShown> shown;
  for (wxTreeItemId item = m_pTree->GetFirstItem(); item.IsOk(); item = m_pTree->GetNextItemInTree(item)) {
    LayerShown entry;
    // Calls the base class's GetItemText explicitly, passing by any version CXHtmlTree has of its
    // own.
    entry.text = m_pTree->wxTreeCtrl::GetItemText(item);
    // Counts the ancestors below the root: a top item gets 0, its child 1.
    for (wxTreeItemId up = m_pTree->GetItemParent(item); up.IsOk() && up != m_pTree->GetRootItem();
         up = m_pTree->GetItemParent(up))
      entry.level++;
    entry.label = m_pTree->GetItemData(item) == nullptr;
    entry.checked = m_pTree->GetCheck(item);
    shown.push_back(entry);
  }
  return shown;
}

// Null when the pane is null or of another class, so callers have to check the result.
CClassViewBar* LayersPaneOf(wxWindow* pane) { return dynamic_cast<CClassViewBar*>(pane); }
