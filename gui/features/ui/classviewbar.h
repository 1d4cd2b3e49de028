// The layers pane: the optional-content groups of the active document as a tree with check boxes,
// in the order and grouping of the document's default configuration (labels bold and italic).
// Checking a layer turns it on or off and the page view draws again; editing an item's label
// renames the layer (the document is then modified). The main frame's layer commands use the
// selected layer.
//
// The items name layer dictionaries that the document owns: the view empties the pane when its
// document closes or is loaded again, and the pane never follows an item once the view's document
// is no longer the one it was filled from.
#pragma once
#include <string>
#include <vector>

#include <wx/panel.h>
#include <wx/treebase.h>

class COrvaloUnekView;
class CXHtmlTree;
struct ZPDict;
struct ZPDoc;

// An item as the tree shows it: its text, level (0 for the top), whether it is a label, and for a
// layer whether its box is checked.
struct LayerShown {
  wxString text;
  int level = 0;
  bool label = false;
  bool checked = false;
};

class CClassViewBar : public wxPanel {
 public:
  CClassViewBar(wxWindow* parent, wxWindowID id);

  // Deletes every item and forgets the view.
  void ClearLayers();
  // Builds the tree from the document's Order tree (its layers' states as they are now) and
  // remembers the view. A document without a configuration leaves the tree empty.
  void FillLayers(COrvaloUnekView* view, ZPDoc* doc);
  // Selects every item of the layer (an item whose layer is it, is listed by it when it is a
  // membership dictionary, or is one of its parents); null clears the selection.
  void SelectLayer(ZPDict* layer);
  // The layer of the selected item; null when none is selected or the item is a label.
  ZPDict* GetSelectedLayer();
  // The names the frame's and the view's services use.
  void Clear() { ClearLayers(); }
  void Fill(COrvaloUnekView* view, ZPDoc* doc) { FillLayers(view, doc); }
  ZPDict* GetCurrentLayer() { return GetSelectedLayer(); }

  // Turns the item's layer on or off, as its check box does; false when the item has no live layer.
  bool SetLayerOn(wxTreeItemId item, bool on);
  // Gives the item's layer a new name, as a label edit does; false (the name stays) for an empty
  // text or an item without a live layer.
  bool RenameLayer(wxTreeItemId item, const wxString& name);

  CXHtmlTree* GetTree() const { return m_pTree; }
  COrvaloUnekView* GetView() const { return m_pView; }
  // Whether the tree holds the layers of the view's document as it is loaded now.
  bool Shows(COrvaloUnekView* view) const;
  // Every item in tree order as shown.
  std::vector<LayerShown> GetShownItems() const;

 private:
  // The view's PDF document when it is still the one the tree was filled from.
  ZPDoc* LiveDoc() const;
  ZPDict* LayerOf(wxTreeItemId item) const;
  void OnCheckBoxClicked(wxTreeEvent& event);
  void OnBeginLabelEdit(wxTreeEvent& event);
  void OnEndLabelEdit(wxTreeEvent& event);
  void OnSize(wxSizeEvent& event);
  void OnFocus(wxFocusEvent& event);

  CXHtmlTree* m_pTree = nullptr;
  COrvaloUnekView* m_pView = nullptr;
  ZPDoc* m_pDoc = nullptr;
};

// A layer's name as the pane shows it.
wxString LayerDisplayName(ZPDict* layer);
// The layers pane's window (the frame's "Layers" pane), or null.
CClassViewBar* LayersPaneOf(wxWindow* pane);
