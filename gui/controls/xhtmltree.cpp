/*
 * Runs a tree whose items carry marked-up text, check boxes, disabled and separator rows, and can
 * be searched. Each inserted item gets a record as its toolkit item data; the record holds the
 * text and flags, while the toolkit draws a plain label and a state image computed from that
 * record. A check change updates the record, then the image, and in smart mode carries descendant
 * counts up the ancestors. The event handlers consult the record before letting the toolkit act.
 * Initialize empties the tree and resets the modes, so smart mode is set after it and before
 * inserting, when descendants are counted.
 */
#include "gui/controls/xhtmltree.h"

#include <algorithm>
#include <atomic>

#include <wx/dcmemory.h>
#include <wx/imaglist.h>
#include <wx/renderer.h>

#include "gui/controls/xhtmldraw.h"

wxDEFINE_EVENT(wxEVT_XHTMLTREE_CHECKBOX_CLICKED, wxTreeEvent);
wxDEFINE_EVENT(wxEVT_XHTMLTREE_ITEM_EXPANDED, wxTreeEvent);

namespace {
// A function-local static is constructed on first use, so records created during static
// initialisation still find a valid counter.
std::atomic<int>& LiveRecords() {
  static std::atomic<int> count{0};
  return count;
}
}  // namespace

XHTMLTREEDATA::XHTMLTREEDATA() { ++LiveRecords(); }
XHTMLTREEDATA::~XHTMLTREEDATA() {
  FreeDrawParams(ds);
  --LiveRecords();
}
int XHTMLTREEDATA::LiveCount() { return LiveRecords(); }

CXHtmlTree::CXHtmlTree(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style)
    : CBCGPTreeCtrlStyled(parent, id, pos, size, style | wxTR_HIDE_ROOT) {
  Bind(wxEVT_LEFT_DOWN, &CXHtmlTree::OnLeftDown, this);
  Bind(wxEVT_TREE_KEY_DOWN, &CXHtmlTree::OnKeyDown, this);
  Bind(wxEVT_TREE_SEL_CHANGING, &CXHtmlTree::OnSelChanging, this);
  Bind(wxEVT_TREE_ITEM_EXPANDING, &CXHtmlTree::OnExpanding, this);
  Bind(wxEVT_TREE_ITEM_COLLAPSING, &CXHtmlTree::OnExpanding, this);
  Bind(wxEVT_TREE_ITEM_EXPANDED, &CXHtmlTree::OnExpanded, this);
  Bind(wxEVT_TREE_ITEM_COLLAPSED, &CXHtmlTree::OnExpanded, this);
  // Label editing is refused for the whole tree when it is read-only, and otherwise for separators
  // and disabled items.
  Bind(wxEVT_TREE_BEGIN_LABEL_EDIT, [this](wxTreeEvent& event) {
    XHTMLTREEDATA* record = Record(event.GetItem());
    if (m_bReadOnly || (record && (record->bSeparator || !record->bEnabled))) event.Veto();
    else event.Skip();
  });
}

// Without check boxes the function stops after the reset and the tree has no state images. With
// them it builds eight images whose positions must match the numbers GetStateImage returns.
void CXHtmlTree::Initialize(bool checkBoxes) {
  DeleteAllItems();
  SetStateImageList(nullptr);
  m_bCheckBoxes = checkBoxes;
  m_bSmartCheck = false;
  m_bStripTags = false;
  m_bSelectFollowsCheck = true;
  m_nCheckBoxSize = 16;
  if (!checkBoxes) return;
  const int size = FromDIP(m_nCheckBoxSize);
  auto* images = new wxImageList(size, size, true, 8);
  for (int state = 0; state < 8; ++state) {
    wxBitmap bitmap(size, size);
    {
      wxMemoryDC dc(bitmap);
      dc.SetBackground(wxBrush(GetBackgroundColour()));
      dc.Clear();
      // The low two bits choose the box and the kDisabled bit greys it, the same sum GetStateImage
      // forms. A kNoBox image stays blank but is still added, so the later indices do not shift.
      const int box = state & 3;
      int flags = box == kChecked ? int(wxCONTROL_CHECKED) : box == kTriState ? int(wxCONTROL_UNDETERMINED) : 0;
      if (state & kDisabled) flags |= wxCONTROL_DISABLED;
      if (box != kNoBox) wxRendererNative::Get().DrawCheckBox(this, dc, wxRect(1, 1, size - 2, size - 2), flags);
    }
    images->Add(bitmap);
  }
  // Assign, unlike Set, hands the list to the control, which deletes it.
  AssignStateImageList(images);
}

wxString CXHtmlTree::GetPlainText(const wxString& text, bool* bold, bool* italic) {
  // The item is drawn by the toolkit in one font: an opening <b> or <i> anywhere makes it bold or
  // italic.
  const wxString upper = text.Upper();
  // Only the bare tag counts, in either case; a tag with anything else between its brackets does
  // not set the flag. Either pointer may be null.
  if (bold) *bold = upper.find("<B>") != wxString::npos;
  if (italic) *italic = upper.find("<I>") != wxString::npos;
  return CXHtmlDraw::GetPlainText(text);
}

// Appends under parent, or under the hidden root, which is created on the first call. The label is
// always plain text; the marked-up text survives only in the record, and there only if tags are
// not being stripped.
wxTreeItemId CXHtmlTree::InsertItem(const wxString& text, wxTreeItemId parent, bool checked) {
  if (!parent.IsOk()) parent = GetRootItem().IsOk() ? GetRootItem() : AddRoot(wxString());
  auto* record = new XHTMLTREEDATA;
  record->text = m_bStripTags && text.length() > 3 ? GetPlainText(text) : text;
  record->bChecked = checked && m_bCheckBoxes;
  bool bold = false, italic = false;
  const wxString plain = GetPlainText(text, &bold, &italic);
  // The tree takes ownership of the record and deletes it together with the item.
  wxTreeItemId item = AppendItem(parent, plain, -1, -1, record);
  if (!item.IsOk()) return item;
  if (bold || italic) {
    wxFont font = GetFont();
    if (bold) font.MakeBold();
    if (italic) font.MakeItalic();
    SetItemFont(item, font);
  }
  if (m_bSmartCheck) {
    // Each ancestor below the root gains one descendant, whether or not the new item is checked;
    // change carries only the checked ones. An unchecked insertion still runs the step with 0,
    // since a checked parent that had no children must now follow its count.
    int change = record->bChecked ? 1 : 0;
    for (wxTreeItemId up = parent; up.IsOk() && up != GetRootItem(); up = GetItemParent(up)) {
      if (XHTMLTREEDATA* above = Record(up)) above->nDescendants++;
      change = CheckCountStep(up, change);
    }
  }
  ShowState(item);
  return item;
}

XHTMLTREEDATA* CXHtmlTree::Record(wxTreeItemId item) const {
  // The qualified call is needed because this class's own GetItemData returns the caller's
  // pointer, not the record. The root is added without a record, so it gives null here, as does an
  // invalid item.
  return item.IsOk() ? dynamic_cast<XHTMLTREEDATA*>(wxTreeCtrl::GetItemData(item)) : nullptr;
}

XHTMLTREEDATA* CXHtmlTree::GetItemRecord(wxTreeItemId item) const { return Record(item); }

wxString CXHtmlTree::GetItemText(wxTreeItemId item, bool strip) const {
  XHTMLTREEDATA* record = Record(item);
  if (!record) return item.IsOk() ? wxTreeCtrl::GetItemText(item) : wxString();
  // A text of three characters or fewer comes back unchanged: a single tag already takes three.
  return strip && record->text.length() > 3 ? GetPlainText(record->text) : record->text;
}

void* CXHtmlTree::GetItemData(wxTreeItemId item) const {
  XHTMLTREEDATA* record = Record(item);
  return record ? record->pUserData : nullptr;
}

// Stores the caller's pointer inside the record, because the toolkit's own data slot holds the
// record itself. The record's destructor does not free the pointer. Null is returned when the item
// has no record.
XHTMLTREEDATA* CXHtmlTree::SetItemData(wxTreeItemId item, void* data) {
  XHTMLTREEDATA* record = Record(item);
  if (record) record->pUserData = data;
  return record;
}

// In smart mode an item with descendants shows its counts instead of its own flag: of 3
// descendants, 0 checked gives an empty box, 1 or 2 the third state, and 3 a checked box.
int CXHtmlTree::GetStateImage(wxTreeItemId item) const {
  XHTMLTREEDATA* record = Record(item);
  if (!record || record->bSeparator || !record->bCheckBox) return kNoBox;
  int image = record->bChecked ? kChecked : kUnchecked;
  if (m_bSmartCheck && record->nDescendants > 0)
    image = record->nCheckedDescendants <= 0 ? kUnchecked
            : record->nCheckedDescendants >= record->nDescendants ? kChecked
                                                                  : kTriState;
  return image + (record->bEnabled ? 0 : kDisabled);
}

void CXHtmlTree::ShowState(wxTreeItemId item) {
  if (m_bCheckBoxes) SetItemState(item, GetStateImage(item));
}

// The event is processed before this returns, so during a smart change a handler runs while
// ancestors further up still have their old counts. The event's int holds the new state.
void CXHtmlTree::Report(wxEventType type, wxTreeItemId item, bool flag) {
  wxTreeEvent event(type, this, item);
  event.SetInt(flag ? 1 : 0);
  ProcessWindowEvent(event);
}

// Applies a change in checked descendants to one ancestor and returns the change for the next one
// up. An ancestor is checked while at least one descendant is; when it flips, it counts as a
// changed descendant itself. Checking a leaf under an unchecked parent passes 1 to the parent,
// which becomes checked, so the grandparent receives 2.
int CXHtmlTree::CheckCountStep(wxTreeItemId ancestor, int change) {
  XHTMLTREEDATA* record = Record(ancestor);
  if (!record) return change;
  record->nCheckedDescendants = std::max(record->nCheckedDescendants + change, 0);
  const bool was = record->bChecked;
  record->bChecked = record->nCheckedDescendants > 0;
  if (record->bChecked != was) {
    Report(wxEVT_XHTMLTREE_CHECKBOX_CLICKED, ancestor, record->bChecked);
    change += record->bChecked ? 1 : -1;
  }
  ShowState(ancestor);
  return change;
}

// Works from the top down, so an item's event comes before those of its children. A disabled item
// keeps its own check, but the walk still continues into its children.
void CXHtmlTree::SetSubtreeCheck(wxTreeItemId item, bool checked) {
  if (XHTMLTREEDATA* record = Record(item); record && record->bEnabled) {
    if (!record->bSeparator && record->bChecked != checked) {
      record->bChecked = checked;
      Report(wxEVT_XHTMLTREE_CHECKBOX_CLICKED, item, checked);
    }
    record->nCheckedDescendants = checked ? record->nDescendants : 0;
    ShowState(item);
  }
  wxTreeItemIdValue cookie;
  for (wxTreeItemId child = GetFirstChild(item, cookie); child.IsOk(); child = GetNextChild(item, cookie))
    SetSubtreeCheck(child, checked);
}

// In plain mode this changes one item and sends no event; ToggleCheck sends it there. In smart
// mode the subtree is set first, then the ancestors are recounted.
void CXHtmlTree::SetCheck(wxTreeItemId item, bool checked) {
  XHTMLTREEDATA* record = Record(item);
  if (!m_bCheckBoxes || !record || !record->bEnabled || record->bSeparator) return;
  if (!m_bSmartCheck) {
    record->bChecked = checked;
    ShowState(item);
    return;
  }
  if (record->bChecked == checked) {
    ShowState(item);
    return;
  }
  // Computed before SetSubtreeCheck overwrites the counts. The extra 1 is the item itself:
  // checking an item with 3 unchecked descendants adds 4 to its parent's count, and clearing one
  // with 2 checked descendants takes 3 away.
  int change = checked ? record->nDescendants - record->nCheckedDescendants + 1 : -(record->nCheckedDescendants + 1);
  SetSubtreeCheck(item, checked);
  for (wxTreeItemId up = GetItemParent(item); up.IsOk() && up != GetRootItem(); up = GetItemParent(up))
    change = CheckCountStep(up, change);
  Report(wxEVT_XHTMLTREE_CHECKBOX_CLICKED, item, checked);
}

// Hiding the box leaves the check value in the record. ToggleCheck then refuses the item, while
// SetCheck can still change it.
void CXHtmlTree::SetItemCheckBox(wxTreeItemId item, bool shown) {
  XHTMLTREEDATA* record = Record(item);
  if (!record) return;
  record->bCheckBox = shown;
  ShowState(item);
}

void CXHtmlTree::EnableItem(wxTreeItemId item, bool enabled) {
  XHTMLTREEDATA* record = Record(item);
  if (!record) return;
  record->bEnabled = enabled;
  // The null colour returns the item to the tree's default text colour.
  SetItemTextColour(item, enabled ? wxNullColour : ColourFromRef(GetThemeColour(COLOR_GRAYTEXT)));
  ShowState(item);
}

// Only the label is replaced; the record keeps its text, so GetItemText still returns the
// original.
void CXHtmlTree::SetSeparator(wxTreeItemId item) {
  XHTMLTREEDATA* record = Record(item);
  if (!record) return;
  record->bSeparator = true;
  record->bChecked = false;
  // The toolkit draws the row: a line of dashes stands for the drawn line.
  wxTreeCtrl::SetItemText(item, wxString(wxUniChar(0x2500), 12));
  ShowState(item);
}

// In smart mode a parent counts as checked only when all its descendants are, although its own
// flag is already set by the first one.
bool CXHtmlTree::GetCheck(wxTreeItemId item) const {
  XHTMLTREEDATA* record = Record(item);
  if (!m_bCheckBoxes || !record) return false;
  if (m_bSmartCheck && record->nDescendants > 0) return record->nCheckedDescendants >= record->nDescendants;
  return record->bChecked;
}

// Returns whether the toggle was accepted. The callers use false to pass the click or key on to
// the tree.
bool CXHtmlTree::ToggleCheck(wxTreeItemId item) {
  XHTMLTREEDATA* record = Record(item);
  if (!record || m_bReadOnly || !m_bCheckBoxes || !record->bEnabled || !record->bCheckBox || record->bSeparator) return false;
  const bool checked = !GetCheck(item);
  SetCheck(item, checked);
  // Smart mode reports every change itself.
  if (!m_bSmartCheck) Report(wxEVT_XHTMLTREE_CHECKBOX_CLICKED, item, checked);
  return true;
}

void CXHtmlTree::Expand(wxTreeItemId item, int action) {
  if (!item.IsOk()) return;
  // Marks the change as the program's own, so OnExpanding lets it through even for a disabled
  // item. The toolkit sends the expanding event from inside the call, so the flag must span it.
  m_bExpanding = true;
  switch (action) {
    case TVE_COLLAPSE: wxTreeCtrl::Collapse(item); break;
    case TVE_COLLAPSERESET: wxTreeCtrl::CollapseAndReset(item); break;
    case TVE_TOGGLE: wxTreeCtrl::Toggle(item); break;
    default: wxTreeCtrl::Expand(item); break;
  }
  m_bExpanding = false;
}

void CXHtmlTree::ExpandAll(wxTreeItemId item) {
  if (!item.IsOk()) return;
  if (ItemHasChildren(item)) Expand(item);
  wxTreeItemIdValue cookie;
  for (wxTreeItemId child = GetFirstChild(item, cookie); child.IsOk(); child = GetNextChild(item, cookie))
    ExpandAll(child);
}

void CXHtmlTree::CollapseAll() {
  const wxTreeItemId root = GetRootItem();
  if (!root.IsOk()) return;
  wxTreeItemIdValue cookie;
  for (wxTreeItemId top = GetFirstChild(root, cookie); top.IsOk(); top = GetNextChild(root, cookie)) {
    // Walks the subtree in tree order and stops at the first item outside it. IsBelow is false for
    // the item itself, hence the separate test for top.
    for (wxTreeItemId item = top; item.IsOk() && (item == top || IsBelow(item, top)); item = GetNextItemInTree(item))
      if (ItemHasChildren(item)) Expand(item, TVE_COLLAPSE);
  }
  if (wxTreeItemId first = GetFirstItem(); first.IsOk()) SelectItem(first);
}

bool CXHtmlTree::IsBelow(wxTreeItemId item, wxTreeItemId ancestor) const {
  for (wxTreeItemId up = GetItemParent(item); up.IsOk(); up = GetItemParent(up))
    if (up == ancestor) return true;
  return false;
}

// Refuses disabled items and those without a record, such as the root. With multiple selection it
// adds to what is selected, so callers wanting a single item clear the selection first.
bool CXHtmlTree::SelectItem(wxTreeItemId item) {
  if (!item.IsOk()) return false;
  XHTMLTREEDATA* record = Record(item);
  if (!record || !record->bEnabled) return false;
  if (!HasFlag(wxTR_MULTIPLE) && GetSelection() == item) return true;
  wxTreeCtrl::SelectItem(item);
  return true;
}

void CXHtmlTree::OnSelChanging(wxTreeEvent& event) {
  XHTMLTREEDATA* record = Record(event.GetItem());
  if (record && !record->bEnabled) {
    event.Veto();
    return;
  }
  event.Skip();
}

void CXHtmlTree::OnExpanding(wxTreeEvent& event) {
  XHTMLTREEDATA* record = Record(event.GetItem());
  if (!m_bExpanding && record && !record->bEnabled) {
    event.Veto();
    return;
  }
  event.Skip();
}

// Reports only a real change against the remembered state, and nothing for disabled items.
// bHasBeenExpanded stays set after a later collapse.
void CXHtmlTree::OnExpanded(wxTreeEvent& event) {
  event.Skip();
  XHTMLTREEDATA* record = Record(event.GetItem());
  const bool expanded = event.GetEventType() == wxEVT_TREE_ITEM_EXPANDED;
  if (!record || !record->bEnabled || record->bExpanded == expanded) return;
  record->bExpanded = expanded;
  if (expanded) record->bHasBeenExpanded = true;
  Report(wxEVT_XHTMLTREE_ITEM_EXPANDED, event.GetItem(), expanded);
}

void CXHtmlTree::OnLeftDown(wxMouseEvent& event) {
  int flags = 0;
  wxTreeItemId item = HitTest(event.GetPosition(), flags);
  XHTMLTREEDATA* record = Record(item);
  // Returning without Skip keeps the click from the toolkit, so the separator is not selected by
  // it.
  if (record && record->bSeparator) return;  // a line is not a place to click
  if (item.IsOk() && (flags & wxTREE_HITTEST_ONITEMSTATEICON) && ToggleCheck(item)) {
    if (m_bSelectFollowsCheck) SelectItem(item);
    return;  // the click was the check box's; the tree does not start a label edit on it
  }
  event.Skip();
}

// Steps to the neighbouring row as displayed, ignoring items inside collapsed branches. With A
// open over A1 and A2 and followed by B, going up from B gives A2; with A closed it gives A. The
// hidden root is never returned.
wxTreeItemId CXHtmlTree::NextShown(wxTreeItemId item, bool down) const {
  const wxTreeItemId root = GetRootItem();
  if (!item.IsOk()) return wxTreeItemId();
  if (down) {
    if (ItemHasChildren(item) && IsExpanded(item)) {
      wxTreeItemIdValue cookie;
      if (wxTreeItemId child = GetFirstChild(item, cookie); child.IsOk()) return child;
    }
    // The next row is the following sibling of the item or of its nearest ancestor that has one.
    for (wxTreeItemId at = item; at.IsOk() && at != root; at = GetItemParent(at))
      if (wxTreeItemId next = GetNextSibling(at); next.IsOk()) return next;
    return wxTreeItemId();
  }
  wxTreeItemId prev = GetPrevSibling(item);
  if (!prev.IsOk()) {
    const wxTreeItemId parent = GetItemParent(item);
    return parent == root ? wxTreeItemId() : parent;
  }
  while (ItemHasChildren(prev) && IsExpanded(prev)) {
    wxTreeItemId last = GetLastChild(prev);
    if (!last.IsOk()) break;
    prev = last;
  }
  return prev;
}

void CXHtmlTree::OnKeyDown(wxTreeEvent& event) {
  const int key = event.GetKeyCode();
  // The toolkit's GetSelection is meant for single-selection trees, so the focused item stands in
  // when several can be selected.
  const wxTreeItemId current = HasFlag(wxTR_MULTIPLE) ? GetFocusedItem() : GetSelection();
  if (key == WXK_SPACE && current.IsOk() && ToggleCheck(current)) return;
  if ((key == WXK_DOWN || key == WXK_UP) && current.IsOk()) {
    // Passes over disabled rows to the next enabled one. If there is none, the key goes on to the
    // toolkit, and OnSelChanging still vetoes a move onto a disabled item.
    for (wxTreeItemId item = NextShown(current, key == WXK_DOWN); item.IsOk(); item = NextShown(item, key == WXK_DOWN))
      if (XHTMLTREEDATA* record = Record(item); record && record->bEnabled) {
        if (HasFlag(wxTR_MULTIPLE)) UnselectAll();
        SelectItem(item);
        EnsureVisible(item);
        return;
      }
  }
  event.Skip();
}

// The reverse of GetNextItemInTree: the deepest last descendant of the previous sibling, or else
// the parent. Collapsed branches are entered too, unlike in NextShown.
wxTreeItemId CXHtmlTree::GetPrevItemInTree(wxTreeItemId item) const {
  if (!item.IsOk()) return wxTreeItemId();
  wxTreeItemId prev = GetPrevSibling(item);
  if (!prev.IsOk()) {
    const wxTreeItemId parent = GetItemParent(item);
    return parent == GetRootItem() ? wxTreeItemId() : parent;
  }
  while (ItemHasChildren(prev)) {
    wxTreeItemId last = GetLastChild(prev);
    if (!last.IsOk()) break;
    prev = last;
  }
  return prev;
}

wxTreeItemId CXHtmlTree::GetLastItem() const {
  const wxTreeItemId root = GetRootItem();
  if (!root.IsOk()) return wxTreeItemId();
  wxTreeItemId item = GetLastChild(root);
  while (item.IsOk() && ItemHasChildren(item)) {
    wxTreeItemId last = GetLastChild(item);
    if (!last.IsOk()) break;
    item = last;
  }
  return item;
}

// Searches the visible text, beginning after start and never testing start itself. Without a start
// it uses the current item, and if there is none it begins at the first item, or the last when
// going up.
wxTreeItemId CXHtmlTree::FindItem(const wxString& text, bool matchCase, bool down, bool wholeWord, bool wrap,
                                  wxTreeItemId start) {
  if (text.empty()) return wxTreeItemId();
  if (!start.IsOk()) start = HasFlag(wxTR_MULTIPLE) ? GetFocusedItem() : GetSelection();
  const wxString needle = matchCase ? text : text.Lower();
  auto wordChar = [](wxUniChar c) { return wxIsalpha(c) || c == '_'; };
  // Bounds a wrapping search that has no start item to come back to; otherwise it would circle
  // forever when nothing matches.
  const size_t limit = GetCount() + 2;
  wxTreeItemId item = start;
  for (size_t steps = 0; steps < limit; ++steps) {
    item = item.IsOk() ? (down ? GetNextItemInTree(item) : GetPrevItemInTree(item)) : wxTreeItemId();
    if (!item.IsOk()) {
      // Without wrapping, running off the end finishes the search. The one exception is the first
      // step of a search with no start, which has yet to enter the tree.
      if (!wrap && start.IsOk()) return wxTreeItemId();
      if (!wrap && steps > 0) return wxTreeItemId();
      item = down ? GetFirstItem() : GetLastItem();
      if (!item.IsOk()) return wxTreeItemId();
    }
    if (item == start) return wxTreeItemId();
    // Only the first 198 characters take part, so a match reaching past them is not found.
    wxString plain = GetItemText(item, true).Left(198);
    if (!matchCase) plain.MakeLower();
    // A hit inside a longer word does not rule the item out. Searching for the whole word cat in
    // "concat cat" rejects position 3, because n precedes it, and accepts position 7. Digits are
    // not word characters, so cat also matches in "cat2".
    for (size_t at = plain.find(needle); at != wxString::npos; at = plain.find(needle, at + 1)) {
      const size_t end = at + needle.length();
      if (wholeWord && ((at > 0 && wordChar(plain[at - 1])) || (end < plain.length() && wordChar(plain[end])))) continue;
      if (IsFindValid(item)) return item;
      // The text matched but IsFindValid refused the item, so further hits in the same text would
      // not help.
      break;
    }
  }
  return wxTreeItemId();
}

wxTreeItemId CXHtmlTree::GetFirstItem() const {
  wxTreeItemId root = GetRootItem();
  if (!root.IsOk()) return wxTreeItemId();
  wxTreeItemIdValue cookie;
  return GetFirstChild(root, cookie);
}

// Visits a parent before its children and enters collapsed branches as well. After a last child it
// climbs until an ancestor has a next sibling, and reaching the root means the end of the tree.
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
