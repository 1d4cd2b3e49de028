#include "gui/controls/xhtmltree.h"

#include <cstring>

#include <wx/dcmemory.h>
#include <wx/imaglist.h>
#include <wx/renderer.h>

#include "gui/controls/xhtmldraw.h"

wxDEFINE_EVENT(wxEVT_XHTMLTREE_CHECKBOX_CLICKED, wxTreeEvent);

namespace {

// State images: 0 none, 1 unchecked, 2 checked.
enum { kNoBox = 0, kUnchecked = 1, kChecked = 2 };

}  // namespace

CXHtmlTree::CXHtmlTree(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style)
    : CBCGPTreeCtrlStyled(parent, id, pos, size, style | wxTR_HIDE_ROOT) {
  Bind(wxEVT_LEFT_DOWN, &CXHtmlTree::OnLeftDown, this);
  Bind(wxEVT_TREE_KEY_DOWN, &CXHtmlTree::OnKeyDown, this);
}

void CXHtmlTree::Initialize(bool checkBoxes) {
  DeleteAllItems();
  SetStateImageList(nullptr);
  m_bCheckBoxes = checkBoxes;
  m_bSelectFollowsCheck = true;
  m_nCheckBoxSize = 16;
  if (!checkBoxes) return;
  const int size = FromDIP(m_nCheckBoxSize);
  auto* images = new wxImageList(size, size, true, 3);
  for (int state : {kNoBox, kUnchecked, kChecked}) {
    wxBitmap bitmap(size, size);
    {
      wxMemoryDC dc(bitmap);
      dc.SetBackground(wxBrush(GetBackgroundColour()));
      dc.Clear();
      if (state != kNoBox)
        wxRendererNative::Get().DrawCheckBox(this, dc, wxRect(1, 1, size - 2, size - 2),
                                             state == kChecked ? int(wxCONTROL_CHECKED) : 0);
    }
    images->Add(bitmap);
  }
  AssignStateImageList(images);
}

wxString CXHtmlTree::GetPlainText(const wxString& text, bool* bold, bool* italic) {
  // The item is drawn by the toolkit in one font: an opening <b> or <i> anywhere makes it bold or
  // italic.
  const wxString upper = text.Upper();
  if (bold) *bold = upper.find("<B>") != wxString::npos;
  if (italic) *italic = upper.find("<I>") != wxString::npos;
  return CXHtmlDraw::GetPlainText(text);
}

wxTreeItemId CXHtmlTree::InsertItem(const wxString& text, wxTreeItemId parent) {
  if (!parent.IsOk()) parent = GetRootItem().IsOk() ? GetRootItem() : AddRoot(wxString());
  auto* record = new XHTMLTREEDATA;
  record->text = text;
  bool bold = false, italic = false;
  const wxString plain = GetPlainText(text, &bold, &italic);
  wxTreeItemId item = AppendItem(parent, plain, -1, -1, record);
  if (!item.IsOk()) return item;
  if (bold || italic) {
    wxFont font = GetFont();
    if (bold) font.MakeBold();
    if (italic) font.MakeItalic();
    SetItemFont(item, font);
  }
  if (m_bCheckBoxes) SetItemState(item, kUnchecked);
  return item;
}

XHTMLTREEDATA* CXHtmlTree::Record(wxTreeItemId item) const {
  return item.IsOk() ? dynamic_cast<XHTMLTREEDATA*>(wxTreeCtrl::GetItemData(item)) : nullptr;
}

wxString CXHtmlTree::GetItemText(wxTreeItemId item, bool strip) const {
  XHTMLTREEDATA* record = Record(item);
  if (!record) return item.IsOk() ? wxTreeCtrl::GetItemText(item) : wxString();
  return strip ? GetPlainText(record->text) : record->text;
}

void* CXHtmlTree::GetItemData(wxTreeItemId item) const {
  XHTMLTREEDATA* record = Record(item);
  return record ? record->pUserData : nullptr;
}

XHTMLTREEDATA* CXHtmlTree::SetItemData(wxTreeItemId item, void* data) {
  XHTMLTREEDATA* record = Record(item);
  if (record) record->pUserData = data;
  return record;
}

void CXHtmlTree::SetCheck(wxTreeItemId item, bool checked) {
  XHTMLTREEDATA* record = Record(item);
  if (!record) return;
  record->bChecked = checked;
  if (m_bCheckBoxes && record->bCheckBox) SetItemState(item, checked ? kChecked : kUnchecked);
}

void CXHtmlTree::SetItemCheckBox(wxTreeItemId item, bool shown) {
  XHTMLTREEDATA* record = Record(item);
  if (!record) return;
  record->bCheckBox = shown;
  if (m_bCheckBoxes) SetItemState(item, shown ? (record->bChecked ? kChecked : kUnchecked) : kNoBox);
}

bool CXHtmlTree::GetCheck(wxTreeItemId item) const {
  XHTMLTREEDATA* record = Record(item);
  return record && record->bChecked;
}

bool CXHtmlTree::ToggleCheck(wxTreeItemId item) {
  XHTMLTREEDATA* record = Record(item);
  if (!record || m_bReadOnly || !m_bCheckBoxes || !record->bEnabled || !record->bCheckBox) return false;
  SetCheck(item, !record->bChecked);
  wxTreeEvent event(wxEVT_XHTMLTREE_CHECKBOX_CLICKED, this, item);
  event.SetInt(record->bChecked ? 1 : 0);
  ProcessWindowEvent(event);
  return true;
}

void CXHtmlTree::OnLeftDown(wxMouseEvent& event) {
  int flags = 0;
  wxTreeItemId item = HitTest(event.GetPosition(), flags);
  if (item.IsOk() && (flags & wxTREE_HITTEST_ONITEMSTATEICON) && ToggleCheck(item)) {
    if (m_bSelectFollowsCheck) SelectItem(item);
    return;  // the click was the check box's; the tree does not start a label edit on it
  }
  event.Skip();
}

void CXHtmlTree::OnKeyDown(wxTreeEvent& event) {
  if (event.GetKeyCode() == WXK_SPACE && GetSelection().IsOk() && ToggleCheck(GetSelection())) return;
  event.Skip();
}

wxTreeItemId CXHtmlTree::GetFirstItem() const {
  wxTreeItemId root = GetRootItem();
  if (!root.IsOk()) return wxTreeItemId();
  wxTreeItemIdValue cookie;
  return GetFirstChild(root, cookie);
}

wxTreeItemId CXHtmlTree::GetNextItemInTree(wxTreeItemId item) const {
  if (!item.IsOk()) return wxTreeItemId();
  if (ItemHasChildren(item)) {
    wxTreeItemIdValue cookie;
    wxTreeItemId child = GetFirstChild(item, cookie);
    if (child.IsOk()) return child;
  }
  const wxTreeItemId root = GetRootItem();
  for (wxTreeItemId at = item; at.IsOk() && at != root; at = GetItemParent(at)) {
    wxTreeItemId next = GetNextSibling(at);
    if (next.IsOk()) return next;
  }
  return wxTreeItemId();
}
