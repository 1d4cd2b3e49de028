#include "gui/features/ui/bookmrkview.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

#include <wx/menu.h>
#include <wx/utils.h>

#include "annots/viewdest.h"
#include "annots/zpbookmarks.h"
#include "gui/controls/messagebox.h"
#include "gui/controls/taskdialog.h"
#include "gui/view/orvalounekdoc.h"
#include "gui/view/orvalounekview_private.h"
#include "gui/view/orvalounekview_public.h"
#include "gui/view/viewhost.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfobject.h"
#include "platform/gui/msgbox.h"
#include "platform/gui/strings.h"
#include "runtime/diag.h"
#include "runtime/ichar.h"

namespace {

// Outlines nested deeper than this are shown at this depth: a hostile file must not make the tree
// (and the toolkit's recursive drawing of it) as deep as it likes.
constexpr int kMaxShownDepth = 64;

wxString text(unsigned id, const char* fallback) {
  wxString loaded;
  if (LoadString(id, loaded) && !loaded.empty()) return loaded;
  return wxString::FromUTF8(fallback);
}

struct FreeIchar {
  void operator()(ichar* p) const { free(p); }
};
using IcharText = std::unique_ptr<ichar, FreeIchar>;

IcharText ToIchar(const wxString& text) { return IcharText(utf8toistrAlloc(text.utf8_str())); }

// The outline item a tree item stands for (the document's dictionary).
struct OutlineItemData : wxTreeItemData {
  explicit OutlineItemData(ZPDict* d) : dict(d) {}
  ZPDict* dict;
};

ZPObj ValueOf(ZPDict* dict) {
  ZPObj value{};
  zpObjSetDict(dict, &value);
  return value;
}

wxString TitleOf(const ZPObj* item) {
  IcharText title(zpBookmarkGetiTitle(item));
  return title ? WxStringFromIstr(title.get()) : wxString();
}

// Open in the file: a positive Count (a closed item's Count is negative, a leaf has none).
bool OpenInFile(ZPDict* dict) {
  const ZPObj* count = zpDictProbe(dict, "Count");
  return count && count->kind == ZPOBJ_INT && count->payload.i > 0;
}

struct LoadWalk {
  COrvaloUnekBookMrkView* tree;
  std::vector<wxTreeItemId> parents;  // parents[level] holds the items of that level
  std::vector<wxTreeItemId> toOpen;
};

int InsertVisited(ZPObj* item, int32_t level, void* user) {
  auto* walk = static_cast<LoadWalk*>(user);
  ZPDict* dict = zpObjGetDict(item);
  if (!dict) return 0;
  const size_t depth = size_t(std::min<int32_t>(level, kMaxShownDepth));
  // The walk goes down one level at a time, so parents always holds the level above.
  const wxTreeItemId parent = walk->parents[std::min(depth, walk->parents.size() - 1)];
  const wxTreeItemId added = walk->tree->AppendItem(parent, TitleOf(item), -1, -1, new OutlineItemData(dict));
  if (!added.IsOk()) {
    DVKERR(DVK_ERR_CREATE_FAILED, "%s", "Cannot insert new item");
    return DVK_ERR_CREATE_FAILED;
  }
  walk->parents.resize(std::min(depth + 1, walk->parents.size()));
  if (depth < size_t(kMaxShownDepth)) walk->parents.push_back(added);
  if (zpBookmarkHasChildren(item) && OpenInFile(dict)) walk->toOpen.push_back(added);
  return 0;
}

}  // namespace

COrvaloUnekBookMrkView::COrvaloUnekBookMrkView(wxWindow* parent, wxWindowID id)
    : CBCGPTreeCtrlStyled(parent, id, wxDefaultPosition, wxDefaultSize,
                          wxTR_DEFAULT_STYLE | wxTR_HIDE_ROOT | wxTR_EDIT_LABELS | wxTR_MULTIPLE) {
  Bind(wxEVT_TREE_SEL_CHANGED, &COrvaloUnekBookMrkView::OnSelChanged, this);
  Bind(wxEVT_TREE_ITEM_ACTIVATED, &COrvaloUnekBookMrkView::OnItemActivated, this);
  Bind(wxEVT_TREE_BEGIN_LABEL_EDIT, &COrvaloUnekBookMrkView::OnBeginLabelEdit, this);
  Bind(wxEVT_TREE_END_LABEL_EDIT, &COrvaloUnekBookMrkView::OnEndLabelEdit, this);
  Bind(wxEVT_TREE_BEGIN_DRAG, &COrvaloUnekBookMrkView::OnBeginDrag, this);
  Bind(wxEVT_TREE_END_DRAG, &COrvaloUnekBookMrkView::OnEndDrag, this);
  m_dragTimer.SetOwner(this);
  Bind(wxEVT_TIMER, &COrvaloUnekBookMrkView::OnDragTimer, this, m_dragTimer.GetId());
  Bind(wxEVT_TREE_KEY_DOWN, &COrvaloUnekBookMrkView::OnKeyDown, this);
  Bind(wxEVT_TREE_ITEM_MENU, &COrvaloUnekBookMrkView::OnContextMenu, this);
  Bind(wxEVT_LEFT_DOWN, &COrvaloUnekBookMrkView::OnLeftDown, this);
  Bind(wxEVT_LEFT_UP, &COrvaloUnekBookMrkView::OnLeftUp, this);
}

// ---- Loading

void COrvaloUnekBookMrkView::Clear() {
  ++m_nSelectingByCode;
  DeleteAllItems();
  --m_nSelectingByCode;
  m_pView = nullptr;
  m_pDoc = nullptr;
  m_bLoaded = false;
  m_pressedSelected = wxTreeItemId();
}

void COrvaloUnekBookMrkView::ForgetView(COrvaloUnekView* view) {
  if (view && view == m_pView) Clear();
}

int COrvaloUnekBookMrkView::LoadBookmarks(COrvaloUnekView* view) {
  COrvaloUnekDoc* doc = view ? view->GetDocument() : nullptr;
  ZPDoc* pdf = doc ? doc->GetPdfDoc() : nullptr;
  if (!pdf) return 0;
  Clear();
  m_pView = view;
  m_pDoc = pdf;
  if (!zpObjGetDict(zpDocGetOutlines(pdf))) return 0;
  m_bLoaded = true;
  ++m_nSelectingByCode;
  Freeze();
  LoadWalk walk{this, {AddRoot(wxString())}, {}};
  int rc = zpBookmarkWalk(pdf, InsertVisited, &walk);
  // An outline that loops is shown once; that is all the pane makes of it.
  if (rc == DVK_ERR_INVALID_DATA) {
    dvkErrorClear();
    rc = 0;
  }
  for (const wxTreeItemId& item : walk.toOpen) Expand(item);
  Thaw();
  --m_nSelectingByCode;
  if (rc) {
    // The values are put in by hand: a translated text is not trusted as a format.
    wxString message = text(2420, "Error loading bookmarks: %d, %s: %s");
    message.Replace("%d", wxString::Format("%d", rc), false);
    message.Replace("%s", wxString::FromUTF8(dvkErrorCodeText(rc)), false);
    message.Replace("%s", wxString::FromUTF8(dvkErrorGetMessage()), false);
    AfxMessageBox(message, MB_OK | MB_ICONERROR);
  }
  return rc;
}

bool COrvaloUnekBookMrkView::Shows(COrvaloUnekView* view) const {
  COrvaloUnekDoc* doc = view ? view->GetDocument() : nullptr;
  return view && view == m_pView && doc && doc->GetPdfDoc() == m_pDoc;
}

ZPDoc* COrvaloUnekBookMrkView::LiveDoc() {
  COrvaloUnekDoc* doc = m_pView ? m_pView->GetDocument() : nullptr;
  ZPDoc* pdf = doc ? doc->GetPdfDoc() : nullptr;
  // Closed or reloaded without the pane being told: the items name objects that are gone, and are
  // never followed (they go at the next load; not here, where a tree event may be running on one).
  return pdf && pdf == m_pDoc ? pdf : nullptr;
}

ZPDict* COrvaloUnekBookMrkView::OutlineOf(wxTreeItemId item) {
  if (!item.IsOk() || !LiveDoc()) return nullptr;
  auto* data = dynamic_cast<OutlineItemData*>(GetItemData(item));
  return data ? data->dict : nullptr;
}

void COrvaloUnekBookMrkView::MarkModified() {
  if (COrvaloUnekDoc* doc = m_pView ? m_pView->GetDocument() : nullptr) doc->SetModifiedFlag(true);
}

int COrvaloUnekBookMrkView::ShowFailure(const wxString& what) {
  const int code = dvkErrorGetCode();
  ShowMessageUtf8(what.utf8_str(), false, true);
  return code ? code : DVK_ERR_INVALID_DATA;
}

// ---- Going to a bookmark

void COrvaloUnekBookMrkView::GoToBookmark(wxTreeItemId item) {
  ZPDict* dict = OutlineOf(item);
  if (!dict) return;
  ++m_nSelectingByCode;
  SetFocusedItem(item);
  --m_nSelectingByCode;
  ZPViewDest dest{};
  dest.rect = ZPRect{-1, -1, -1, -1};
  if (zpDocGetViewDest(m_pDoc, dict, &dest) != 0) {
    dvkErrorClear();
    return;
  }
  COrvaloUnekDoc* doc = m_pView->GetDocument();
  // The history keeps a position only where the page changes.
  const bool otherPage = dest.page != m_pView->GetCurPageNum();
  doc->GoToDestination(&dest, nullptr, otherPage);
}

void COrvaloUnekBookMrkView::OnSelChanged(wxTreeEvent& event) {
  event.Skip();
  if (m_nSelectingByCode || m_bLabelEdit) return;
  const wxTreeItemId item = event.GetItem();
  // Ctrl and Shift build a selection; they do not go anywhere.
  if (item.IsOk() && IsSelected(item) && !wxGetKeyState(WXK_CONTROL) && !wxGetKeyState(WXK_SHIFT))
    GoToBookmark(item);
}

void COrvaloUnekBookMrkView::OnItemActivated(wxTreeEvent& event) { GoToBookmark(event.GetItem()); }

void COrvaloUnekBookMrkView::OnLeftDown(wxMouseEvent& event) {
  int flags = 0;
  const wxTreeItemId item = HitTest(event.GetPosition(), flags);
  // A press on the item already selected changes no selection: its release goes there.
  m_pressedSelected = item.IsOk() && (flags & wxTREE_HITTEST_ONITEM) && IsSelected(item) && !event.ControlDown() &&
                              !event.ShiftDown()
                          ? item
                          : wxTreeItemId();
  event.Skip();
}

void COrvaloUnekBookMrkView::OnLeftUp(wxMouseEvent& event) {
  event.Skip();
  const wxTreeItemId pressed = m_pressedSelected;
  m_pressedSelected = wxTreeItemId();
  if (!pressed.IsOk() || m_bLabelEdit) return;
  int flags = 0;
  if (HitTest(event.GetPosition(), flags) == pressed && (flags & wxTREE_HITTEST_ONITEM)) GoToBookmark(pressed);
}

void COrvaloUnekBookMrkView::OnKeyDown(wxTreeEvent& event) {
  const int key = event.GetKeyCode();
  if (key == WXK_DELETE || key == WXK_NUMPAD_DELETE) {
    DeleteSelectedBookmarks();
    return;
  }
  if (key == WXK_RETURN || key == WXK_NUMPAD_ENTER) {
    GoToBookmark(GetFocusedItem());
    return;
  }
  // On an item without children, Left or minus closes its parent and Right or plus opens it.
  const wxTreeItemId caret = GetFocusedItem();
  const bool closeKey = key == WXK_LEFT || key == '-' || key == WXK_SUBTRACT || key == WXK_NUMPAD_SUBTRACT;
  const bool openKey = key == WXK_RIGHT || key == '+' || key == WXK_ADD || key == WXK_NUMPAD_ADD;
  if ((closeKey || openKey) && caret.IsOk() && !ItemHasChildren(caret)) {
    const wxTreeItemId parent = GetItemParent(caret);
    if (parent.IsOk() && parent != GetRootItem()) {
      if (closeKey) {
        ++m_nSelectingByCode;
        Collapse(parent);
        SetFocusedItem(parent);
        --m_nSelectingByCode;
      } else {
        Expand(parent);
      }
    }
    return;
  }
  event.Skip();
}

// ---- Renaming

void COrvaloUnekBookMrkView::OnBeginLabelEdit(wxTreeEvent& event) {
  if (!OutlineOf(event.GetItem())) {
    event.Veto();
    return;
  }
  m_bLabelEdit = true;
}

void COrvaloUnekBookMrkView::OnEndLabelEdit(wxTreeEvent& event) {
  m_bLabelEdit = false;
  if (event.IsEditCancelled()) return;
  // The tree takes the text only when the document did.
  if (RenameBookmark(event.GetItem(), event.GetLabel()) != 0) event.Veto();
}

int COrvaloUnekBookMrkView::RenameBookmark(wxTreeItemId item, const wxString& title) {
  ZPDict* dict = OutlineOf(item);
  if (!dict) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "No bookmark to rename");
    return DVK_ERR_INVALID_ARG;
  }
  IcharText text16 = ToIchar(title);
  ZPObj value = ValueOf(dict);
  if (!text16 || zpBookmarkSetTitle(m_pDoc, &value, text16.get()) != 0)
    return ShowFailure(text(622, "Unable to edit bookmark"));
  SetItemText(item, title);
  MarkModified();
  return 0;
}

// ---- New and deleted bookmarks

int COrvaloUnekBookMrkView::NewBookmark() {
  if (!m_pView || !m_pView->GetDocument() || !m_pView->GetDocument()->GetPdfDoc()) return 0;
  // A tree not loaded yet (a document without an outline) starts now.
  if (!LiveDoc()) {
    LoadBookmarks(m_pView);
    if (!LiveDoc()) return 0;
  }
  const wxString title = text(549, "New Bookmark");
  const wxTreeItemId caret = GetFocusedItem();
  const bool afterCaret = caret.IsOk() && caret != GetRootItem() && OutlineOf(caret);

  // What the view shows: its client area on the page under its centre, the zoom and the page.
  COrvaloUnekViewLayout& layout = m_pView->GetLayout();
  wxWindow* canvas = m_pView->GetCanvas();
  const wxSize client = canvas ? canvas->GetClientSize() : wxSize(0, 0);
  ZPRect shown{};
  const int32_t page = m_pView->GetCurPageNum();
  if (!layout.ScreenToPageRect(layout.ClientRectToView(ViewRect{0, 0, client.x, client.y}), &shown))
    shown = layout.GetPageBox(page);
  const float zoom = float(layout.GetZoomRatio());

  IcharText title16 = ToIchar(title);
  ZPObj* created = title16 ? zpBookmarkAppend(m_pDoc, title16.get(), page, &shown, zoom) : nullptr;
  ZPDict* dict = created ? zpObjGetDict(created) : nullptr;
  if (!dict) return ShowFailure(text(2353, "Unable to insert new bookmark"));
  ZPObj value = ValueOf(dict);
  if (afterCaret) {
    ZPObj target = ValueOf(OutlineOf(caret));
    if (zpBookmarkMove(m_pDoc, &value, &target, 1) != 0) {
      // The item stays where it was made, last at the top level; the tree shows that.
      MarkModified();
      LoadBookmarks(m_pView);
      return ShowFailure(text(2353, "Unable to insert new bookmark"));
    }
  }
  ++m_nSelectingByCode;
  const wxTreeItemId added = afterCaret ? InsertItem(GetItemParent(caret), caret, title, -1, -1, new OutlineItemData(dict))
                                        : AppendItem(GetRootItem(), title, -1, -1, new OutlineItemData(dict));
  if (added.IsOk()) {
    UnselectAll();
    SelectItem(added);
    SetFocusedItem(added);
    EnsureVisible(added);
  }
  --m_nSelectingByCode;
  MarkModified();
  if (!added.IsOk()) {
    // The document has it; the tree is made again from the document.
    LoadBookmarks(m_pView);
    AfxMessageBox(text(2355, "Unable to insert new bookmark"), MB_OK | MB_ICONERROR);
  }
  return 0;
}

std::vector<wxTreeItemId> COrvaloUnekBookMrkView::GetSelectedItems(bool all) const {
  std::vector<wxTreeItemId> found;
  const wxTreeItemId root = GetRootItem();
  if (!root.IsOk()) return found;
  // Depth first without recursion; a selected item's children only with all.
  std::vector<wxTreeItemId> stack;
  wxTreeItemIdValue cookie;
  std::vector<wxTreeItemId> level;
  for (wxTreeItemId c = GetFirstChild(root, cookie); c.IsOk(); c = GetNextChild(root, cookie)) level.push_back(c);
  stack.assign(level.rbegin(), level.rend());
  while (!stack.empty()) {
    const wxTreeItemId item = stack.back();
    stack.pop_back();
    const bool selected = IsSelected(item);
    if (selected) found.push_back(item);
    if (selected && !all) continue;
    level.clear();
    for (wxTreeItemId c = GetFirstChild(item, cookie); c.IsOk(); c = GetNextChild(item, cookie)) level.push_back(c);
    stack.insert(stack.end(), level.rbegin(), level.rend());
  }
  return found;
}

int COrvaloUnekBookMrkView::DeleteSelectedBookmarks() {
  if (!LiveDoc()) return 0;
  const std::vector<wxTreeItemId> items = GetSelectedItems(false);
  if (items.empty()) return 0;
  if (ShowBookmarkDeleteTaskDialog(this) != 1) return 0;
  int result = 0;
  for (const wxTreeItemId& item : items) {
    ZPDict* dict = OutlineOf(item);
    if (!dict) break;
    ZPObj value = ValueOf(dict);
    if (zpBookmarkDelete(m_pDoc, &value) != 0) {
      result = dvkErrorGetCode();
      ShowLastError();
      continue;
    }
    ++m_nSelectingByCode;
    Delete(item);
    --m_nSelectingByCode;
    MarkModified();
  }
  return result;
}

// ---- Order, drag, menu

wxTreeItemId COrvaloUnekBookMrkView::GetNextItemInOrder(wxTreeItemId item) const {
  if (!item.IsOk()) return wxTreeItemId();
  wxTreeItemIdValue cookie;
  const wxTreeItemId child = GetFirstChild(item, cookie);
  if (child.IsOk()) return child;
  const wxTreeItemId root = GetRootItem();
  for (wxTreeItemId node = item; node.IsOk() && node != root; node = GetItemParent(node)) {
    const wxTreeItemId next = GetNextSibling(node);
    if (next.IsOk()) return next;
  }
  return wxTreeItemId();
}

void COrvaloUnekBookMrkView::OnBeginDrag(wxTreeEvent& event) {
  if (m_bLabelEdit || !OutlineOf(event.GetItem())) return;  // not allowed: the press stays a press
  m_dragged = event.GetItem();
  m_pressedSelected = wxTreeItemId();
  m_nDragTicks = 0;
  m_dragTimer.Start(kBookmarkDragTimerMs);
  event.Allow();
}

int BookmarkDragScrollEvery(int y, int top, int bottom, int* direction) {
  int d;
  if (y < top + 10) {
    d = (top + 10 - y) / 20;
    *direction = -1;
  } else if (y > bottom - 10) {
    d = (y - (bottom - 10)) / 20;
    *direction = 1;
  } else {
    return 0;
  }
  return d < 6 ? 6 - d : 1;
}

void COrvaloUnekBookMrkView::OnDragTimer(wxTimerEvent&) {
  // A drag the tree ended without a drop (Escape, a lost capture) ends here too.
  if (!m_dragged.IsOk() || !wxGetMouseState().LeftIsDown()) {
    m_dragTimer.Stop();
    m_dragged = wxTreeItemId();
    return;
  }
  m_nDragTicks++;
  const wxPoint at = ScreenToClient(wxGetMousePosition());
  const wxRect client = GetClientRect();
  int direction = 0;
  const int every = BookmarkDragScrollEvery(at.y, client.GetTop(), client.GetBottom(), &direction);
  if (every == 0 || m_nDragTicks % every != 0) return;
  int x = 0, y = 0;
  GetViewStart(&x, &y);
  if (y + direction >= 0) Scroll(x, y + direction);
}

void COrvaloUnekBookMrkView::OnEndDrag(wxTreeEvent& event) {
  const wxTreeItemId dragged = m_dragged;
  m_dragTimer.Stop();
  m_dragged = wxTreeItemId();
  int flags = 0;
  const wxTreeItemId target = HitTest(event.GetPoint(), flags);
  if (!dragged.IsOk() || !target.IsOk() || !(flags & wxTREE_HITTEST_ONITEM)) return;
  // On the title the items become the target's children; on the rest of its row they follow it.
  const bool after = !(flags & wxTREE_HITTEST_ONITEMLABEL);
  std::vector<wxTreeItemId> items;
  if (IsSelected(dragged)) items = GetSelectedItems(false);
  if (items.empty()) items.push_back(dragged);
  MoveBookmarks(items, target, after);
}

int COrvaloUnekBookMrkView::MoveBookmarks(const std::vector<wxTreeItemId>& items, wxTreeItemId target, bool after) {
  ZPDict* targetDict = OutlineOf(target);
  if (!targetDict) return 0;
  std::vector<ZPDict*> moving;
  for (const wxTreeItemId& item : items) {
    ZPDict* dict = OutlineOf(item);
    // Dropped on itself: nothing to do.
    if (!dict || dict == targetDict) continue;
    // Dropping onto its own subtree: refused before anything changes.
    for (wxTreeItemId node = target; node.IsOk() && node != GetRootItem(); node = GetItemParent(node))
      if (node == item) {
        DVKERR(DVK_ERR_INVALID_ARG, "%s", "A bookmark cannot move into itself");
        return DVK_ERR_INVALID_ARG;
      }
    if (!after && GetItemParent(item) == target) continue;
    moving.push_back(dict);
  }
  if (moving.empty()) return 0;
  int rc = 0;
  // Each moved item follows the one moved before it, so that they keep their order.
  ZPDict* place = targetDict;
  bool placeAfter = after;
  for (ZPDict* dict : moving) {
    ZPObj value = ValueOf(dict), at = ValueOf(place);
    rc = zpBookmarkMove(m_pDoc, &value, &at, placeAfter ? 1 : 0);
    if (rc) break;
    place = dict;
    placeAfter = true;
  }
  // The tree is made again from the document, moved or not, with the moved items selected.
  MarkModified();
  const int failed = rc ? ShowFailure(text(2356, "Unable to move bookmark")) : 0;
  LoadBookmarks(m_pView);
  ++m_nSelectingByCode;
  for (wxTreeItemId item = GetRootItem(); item.IsOk(); item = GetNextItemInOrder(item)) {
    auto* data = dynamic_cast<OutlineItemData*>(GetItemData(item));
    if (!data || std::find(moving.begin(), moving.end(), data->dict) == moving.end()) continue;
    EnsureVisible(item);
    SelectItem(item);
    SetFocusedItem(item);
  }
  --m_nSelectingByCode;
  return failed;
}

void COrvaloUnekBookMrkView::OnContextMenu(wxTreeEvent& event) {
  if (!m_pView || !m_pView->GetDocument() || !m_pView->GetDocument()->GetPdfDoc()) return;
  wxMenu menu;
  const int insertId = wxWindow::NewControlId();
  menu.Append(insertId, text(473, "Insert Bookmark"));
  if (GetPopupMenuSelectionFromUser(menu, event.GetPoint()) == insertId) NewBookmark();
}

// ---- What the tree shows

std::vector<BookmarkShown> COrvaloUnekBookMrkView::GetShownItems() const {
  std::vector<BookmarkShown> shown;
  const wxTreeItemId root = GetRootItem();
  if (!root.IsOk()) return shown;
  const wxRect client = GetClientRect();
  std::vector<std::pair<wxTreeItemId, int>> stack;
  wxTreeItemIdValue cookie;
  auto pushChildren = [&](wxTreeItemId parent, int level) {
    std::vector<wxTreeItemId> children;
    for (wxTreeItemId c = GetFirstChild(parent, cookie); c.IsOk(); c = GetNextChild(parent, cookie)) children.push_back(c);
    for (auto it = children.rbegin(); it != children.rend(); ++it) stack.emplace_back(*it, level);
  };
  pushChildren(root, 0);
  while (!stack.empty()) {
    const auto [item, level] = stack.back();
    stack.pop_back();
    BookmarkShown entry;
    entry.title = GetItemText(item);
    entry.level = level;
    wxRect rect;
    if (IsVisible(item) && GetBoundingRect(item, rect, true) && client.Contains(rect.GetTopLeft())) {
      entry.visible = true;
      entry.screenRect = wxRect(ClientToScreen(rect.GetTopLeft()), rect.GetSize());
    }
    shown.push_back(entry);
    pushChildren(item, level + 1);
  }
  return shown;
}
