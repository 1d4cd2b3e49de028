// The comments pane of the main frame: every comment of the active document (each annotation but
// pop-ups, links and form-field widgets) listed three times, under its page, under its type and
// under its author. Choosing an item shows the annotation on the page and selects it there; an
// item's text is the annotation's contents, edited in place (F2) or in the contents editor; items
// and whole groups are deleted from the pane's tool bar ("Delete comment") or the keyboard. The annotation layer
// keeps the list in step through annotlistsync.h, and the find-in-comments dialog walks and changes
// its items.
//
// The list itself (CStaticTree, which needs no window) is built and searched by the plain
// functions below, so that tests reach the grouping and sorting rules without a display. Each
// annotation item carries the annotation's dictionary as its data, its subtype name as its kind
// text and its colour as its marker; group items have an empty kind text.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include <wx/panel.h>
#include <wx/string.h>

#include "gui/controls/statictreectrl.h"

class COrvaloUnekView;
class wxAuiToolBar;
struct ZPDict;
struct ZPDoc;

// ---- The list's rules

// The label of an annotation's item: a stamp's name and ": ", else with withKind the subtype name
// and ": "; then a link's target or the contents; the subtype name alone when nothing results;
// characters below 32 removed. Empty without a Subtype.
wxString AnnotListLabel(ZPDict* dict, bool withKind);
// Builds the three groups from the document's pages ("Pages", "Types", "Authors"); nothing for a
// document without listed annotations. The number of annotations listed.
int AnnotListBuild(CStaticTree& tree, ZPDoc* doc);
// Whether a node is an annotation's item (not a group).
bool AnnotListIsItem(const CTreeNode* node);
// The first item of the dictionary: in tree order from the selected item's parent on, then from
// the top. Null when none.
CTreeNode* AnnotListFind(const CStaticTree& tree, ZPDict* dict);
// Every item of the dictionary, in tree order (at most limit).
std::vector<CTreeNode*> AnnotListItemsOf(const CStaticTree& tree, ZPDict* dict, size_t limit = 399);
// Relabels and recolours the dictionary's items; the number found.
int AnnotListRelabel(CStaticTree& tree, ZPDict* dict);
// Deletes the dictionary's items (at most 399 at once); the number deleted.
int AnnotListDeleteItems(CStaticTree& tree, ZPDict* dict);

class CAnnotView : public wxPanel {
 public:
  // The pane's tool bar commands.
  static constexpr int kDeleteComment = 40015;
  static constexpr int kFindInComments = 40011;

  CAnnotView(wxWindow* parent, wxWindowID id);
  ~CAnnotView() override;

  // Deletes every item; the list counts as not filled.
  void ClearTree();
  // ClearTree, then FillTree for the view's document (not forced); the view is remembered.
  void Reload(COrvaloUnekView* view);
  // Builds the list once: nothing when it is filled, when the pane is hidden and force is not
  // set, or without a document.
  void FillTree(bool force);
  // The view whose document the pane lists went away or let its document go: the list empties.
  void ForgetView(COrvaloUnekView* view);
  // Whether the list is that of the view's document as it is loaded now.
  bool Shows(COrvaloUnekView* view) const;
  bool IsFilled() const { return m_bFilled; }
  // Counts the times the list was emptied: items of an older count are gone.
  unsigned GetGeneration() const { return m_nGeneration; }
  COrvaloUnekView* GetView() const { return m_pView; }

  // What the layer tells the pane.
  void RefreshItems(ZPDict* dict);
  void RemoveItems(ZPDict* dict);
  // The layer's selection moved: the item of the dictionary is selected (null: none), without
  // going to the annotation again.
  void SelectDict(ZPDict* dict);
  // The contents editor on the annotation; OK writes the text to it.
  void EditContents(ZPDict* dict);

  // Shows the annotation on the page and has the layer select it.
  void GoToAnnot(ZPDict* dict);
  // The item's dictionary gets the text as its contents, through the view's note when the view
  // has one, else through the engine. 0 or the error code (recorded).
  int SetAnnotContents(ZPDict* dict, const wxString& text);
  // The properties of the item's annotation.
  void ShowAnnotProperties(CTreeNode* node);
  // The tool bar's "Delete comment": the selected item (a group after asking), then the groups left
  // empty go. Only in the editing work mode.
  void OnDeleteComment();
  // Deletes an item (a group with its items). The annotation goes from the page through the view
  // with undo, else through the engine.
  void DeleteItem(CTreeNode* node);

  // For the find-in-comments dialog.
  CTreeNode* FirstItem() const;
  CTreeNode* NextItem(const CTreeNode* node) const;
  // The contents of the item's annotation; false when it has none (a group, or no Contents).
  bool GetItemContents(const CTreeNode* node, std::u16string* text) const;
  int SetItemContents(CTreeNode* node, const wxString& text);
  // Replace All's write: without going to each annotation. 0 or the error code.
  int ReplaceContents(CTreeNode* node, const wxString& text);
  void SelectItem(CTreeNode* node);

  CStaticTreeCtrl* GetTree() const { return m_pTree; }
  wxAuiToolBar* GetToolBar() const { return m_pBar; }
  // The document the list was built from; null when it is not the view's any longer.
  ZPDoc* LiveDoc() const;

 private:
  void OnSelChange(wxCommandEvent& event);
  void OnProperties(wxCommandEvent& event);
  void OnContentsDict(wxCommandEvent& event);
  void OnUserEditText(wxCommandEvent& event);
  void OnTreeKeyUp(wxKeyEvent& event);
  void OnIdle(wxIdleEvent& event);
  // The remembered view when it is the frame's active one and still shows the listed document.
  COrvaloUnekView* LiveView() const;
  bool ConfirmGroupDelete(CTreeNode* node);

  wxAuiToolBar* m_pBar = nullptr;
  CStaticTreeCtrl* m_pTree = nullptr;
  COrvaloUnekView* m_pView = nullptr;  // compared only, until LiveView finds it live
  ZPDoc* m_pDoc = nullptr;
  bool m_bFilled = false;
  bool m_bGoTo = true;
  int m_nSelectingByCode = 0;
  unsigned m_nGeneration = 0;
};

// For the window tests' state: the pane's items in tree order with their labels, kinds, depth,
// whether selected and their rectangles (frame pixels from origin, null when not on the screen),
// the tool bar's buttons' rectangles, and the contents of the annotation the view's layer has selected; null without a pane.
std::string AnnotViewStateJson(CAnnotView* pane, const wxPoint& origin);
