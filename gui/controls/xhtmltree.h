// A tree whose items may carry check boxes and a little HTML: <b> and <i> in an item's text make the
// item bold or italic (the tags are not shown); entities (&amp;, &lt;, &euro; ...) stand for their
// characters (CXHtmlDraw::GetPlainText).
// Clicking an item's check box, or Space on the selected item, flips it and tells the owner with a
// wxEVT_XHTMLTREE_CHECKBOX_CLICKED event (a tree event: the item, and the new state in GetInt) that
// goes up to the parent windows. Each item keeps a record with its check state, its stored text and
// the owner's data.
#pragma once
#include <wx/treectrl.h>

#include "gui/controls/styledwrappers.h"

wxDECLARE_EVENT(wxEVT_XHTMLTREE_CHECKBOX_CLICKED, wxTreeEvent);

// The record of one item.
struct XHTMLTREEDATA : public wxTreeItemData {
  bool bChecked = false;
  bool bEnabled = true;
  bool bCheckBox = true;  // shown when the tree has check boxes
  void* pUserData = nullptr;
  wxString text;  // as given, mark-up included
};

class CXHtmlTree : public CBCGPTreeCtrlStyled {
 public:
  CXHtmlTree(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
             const wxSize& size = wxDefaultSize, long style = wxTR_DEFAULT_STYLE);

  // Deletes every item and sets the check boxes on or off (their images are made here).
  void Initialize(bool checkBoxes);
  // Inserts text last under parent (the root when parent is not valid: the tree then gets a hidden
  // root first).
  wxTreeItemId InsertItem(const wxString& text, wxTreeItemId parent);
  // The stored text; with strip, the text as shown (tags removed, entities replaced).
  wxString GetItemText(wxTreeItemId item, bool strip) const;
  using wxTreeCtrl::GetItemText;
  void* GetItemData(wxTreeItemId item) const;
  XHTMLTREEDATA* SetItemData(wxTreeItemId item, void* data);
  // The check state; setting it tells nobody (only the user's clicks are reported).
  void SetCheck(wxTreeItemId item, bool checked);
  bool GetCheck(wxTreeItemId item) const;
  // Gives an item a check box or takes it away (a heading that is not checked itself).
  void SetItemCheckBox(wxTreeItemId item, bool shown);
  // Flips the item's check box as a click does and reports it; false for a read-only tree, an item
  // without a record or a tree without check boxes.
  bool ToggleCheck(wxTreeItemId item);
  // The next item in depth-first order; an invalid id after the last.
  wxTreeItemId GetNextItemInTree(wxTreeItemId item) const;
  // The first item below the hidden root; invalid when the tree is empty.
  wxTreeItemId GetFirstItem() const;

  // The plain text of a mark-up text, and whether it asks for bold and italic.
  static wxString GetPlainText(const wxString& text, bool* bold = nullptr, bool* italic = nullptr);

  bool m_bReadOnly = false;
  bool m_bCheckBoxes = false;
  bool m_bSelectFollowsCheck = true;
  int m_nCheckBoxSize = 16;

 private:
  XHTMLTREEDATA* Record(wxTreeItemId item) const;
  void OnLeftDown(wxMouseEvent& event);
  void OnKeyDown(wxTreeEvent& event);
};
