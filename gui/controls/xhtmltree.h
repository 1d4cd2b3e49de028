// A tree whose items may carry check boxes and a little HTML: <b> and <i> in an item's text make the
// item bold or italic (the tags are not shown); entities (&amp;, &lt;, &euro; ...) stand for their
// characters (CXHtmlDraw::GetPlainText).
// Clicking an item's check box, or Space on the selected item, flips it and tells the owner with a
// wxEVT_XHTMLTREE_CHECKBOX_CLICKED event (a tree event: the item, and the new state in GetInt) that
// goes up to the parent windows; wxEVT_XHTMLTREE_ITEM_EXPANDED tells of an item's expanded flag
// changing through the control. Each item keeps a record with its check state, its stored text and
// the owner's data. Disabled items cannot be selected, checked or opened, and Up and Down pass over
// them. In smart check mode a parent's box shows whether none, some or all of the items below it
// are checked, and checking a parent checks everything below it.
#pragma once
#include <wx/treectrl.h>

#include "gui/controls/styledwrappers.h"
#include "gui/controls/xhtmldraw.h"

wxDECLARE_EVENT(wxEVT_XHTMLTREE_CHECKBOX_CLICKED, wxTreeEvent);
wxDECLARE_EVENT(wxEVT_XHTMLTREE_ITEM_EXPANDED, wxTreeEvent);

// The record of one item.
struct XHTMLTREEDATA : public wxTreeItemData {
  XHTMLTREEDATA();
  ~XHTMLTREEDATA() override;

  bool bChecked = false;
  bool bEnabled = true;
  bool bSeparator = false;  // a line, without a check box
  bool bCheckBox = true;    // shown when the tree has check boxes
  void* pUserData = nullptr;
  bool bExpanded = false;        // as last set through the control
  bool bHasBeenExpanded = false;
  int nDescendants = 0;          // items inserted below it (smart mode)
  int nCheckedDescendants = 0;   // checked items below it (smart mode)
  XHTMLDRAWPARAMS ds;
  wxString text;  // as given, mark-up included

  // Records alive now.
  static int LiveCount();
};

class CXHtmlTree : public CBCGPTreeCtrlStyled {
 public:
  // State images: 0 none, 1 unchecked, 2 checked, 3 some below checked; plus 4 when disabled.
  enum { kNoBox = 0, kUnchecked = 1, kChecked = 2, kTriState = 3, kDisabled = 4 };

  CXHtmlTree(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
             const wxSize& size = wxDefaultSize, long style = wxTR_DEFAULT_STYLE);

  // Deletes every item and sets the check boxes on or off (their images are made here); smart
  // mode and tag stripping go back off.
  void Initialize(bool checkBoxes);
  // Inserts text last under parent (the root when parent is not valid: the tree then gets a hidden
  // root first); checked with check boxes on.
  wxTreeItemId InsertItem(const wxString& text, wxTreeItemId parent, bool checked = false);
  // The stored text; with strip, the text as shown (tags removed, entities replaced).
  wxString GetItemText(wxTreeItemId item, bool strip) const;
  using wxTreeCtrl::GetItemText;
  void* GetItemData(wxTreeItemId item) const;
  XHTMLTREEDATA* SetItemData(wxTreeItemId item, void* data);
  XHTMLTREEDATA* GetItemRecord(wxTreeItemId item) const;
  // The check state. Outside smart mode setting it tells nobody (only the user's clicks are
  // reported); in smart mode every item whose flag changes is reported, and the item itself.
  // Disabled items and separators keep theirs.
  void SetCheck(wxTreeItemId item, bool checked);
  bool GetCheck(wxTreeItemId item) const;
  int GetStateImage(wxTreeItemId item) const;
  void EnableItem(wxTreeItemId item, bool enabled);
  void SetSeparator(wxTreeItemId item);
  // Gives an item a check box or takes it away (a heading that is not checked itself).
  void SetItemCheckBox(wxTreeItemId item, bool shown);
  // Flips the item's check box as a click does and reports it; false for a read-only tree, an item
  // without a record or a tree without check boxes.
  bool ToggleCheck(wxTreeItemId item);

  // The actions of Expand.
  enum { TVE_COLLAPSE = 1, TVE_EXPAND = 2, TVE_TOGGLE = 3, TVE_COLLAPSERESET = 0x8001 };
  // Expands, collapses or toggles an item; a changed flag of an enabled item is reported.
  void Expand(wxTreeItemId item, int action = TVE_EXPAND);
  void ExpandAll(wxTreeItemId item);
  void CollapseAll();
  // Selects an enabled item; a disabled one (or none) leaves the selection where it is.
  bool SelectItem(wxTreeItemId item);

  // Depth-first order: the next item (invalid after the last), the previous one (invalid before
  // the first), and the last item.
  wxTreeItemId GetNextItemInTree(wxTreeItemId item) const;
  wxTreeItemId GetPrevItemInTree(wxTreeItemId item) const;
  wxTreeItemId GetLastItem() const;
  // The first item below the hidden root; invalid when the tree is empty.
  wxTreeItemId GetFirstItem() const;
  // The next item (after or before start, the selection when start is not valid) whose plain text
  // holds text; wrap continues from the other end; arriving back at start finds nothing.
  wxTreeItemId FindItem(const wxString& text, bool matchCase, bool down, bool wholeWord, bool wrap,
                        wxTreeItemId start = wxTreeItemId());
  virtual bool IsFindValid(wxTreeItemId) { return true; }

  // The plain text of a mark-up text, and whether it asks for bold and italic.
  static wxString GetPlainText(const wxString& text, bool* bold = nullptr, bool* italic = nullptr);

  bool m_bReadOnly = false;  // no check changes and no label editing
  bool m_bSmartCheck = false;
  bool m_bCheckBoxes = false;
  bool m_bSelectFollowsCheck = true;
  bool m_bStripTags = false;
  int m_nCheckBoxSize = 16;

 private:
  XHTMLTREEDATA* Record(wxTreeItemId item) const;
  void ShowState(wxTreeItemId item);
  void Report(wxEventType type, wxTreeItemId item, bool flag);
  void SetSubtreeCheck(wxTreeItemId item, bool checked);
  int CheckCountStep(wxTreeItemId ancestor, int change);
  // The next or previous row shown (children of collapsed items are not).
  wxTreeItemId NextShown(wxTreeItemId item, bool down) const;
  bool IsBelow(wxTreeItemId item, wxTreeItemId ancestor) const;
  void OnExpanding(wxTreeEvent& event);
  void OnExpanded(wxTreeEvent& event);
  bool m_bExpanding = false;  // Expand itself runs: disabled items open too
  void OnLeftDown(wxMouseEvent& event);
  void OnKeyDown(wxTreeEvent& event);
  void OnSelChanging(wxTreeEvent& event);
};
