// The bookmarks pane: the outline of the active document as a tree beside the page view. A click,
// Enter or a selection moved by the user goes to the item's destination through the document (so
// that it lands in the navigation history); titles are renamed in place; new bookmarks are made
// for the current view, selected ones deleted, and dragged ones moved. Every change goes to the
// document's outline at once and marks the document modified.
//
// The tree's items name the outline items by their dictionaries, which the document owns: the
// view has the pane drop them when the document closes or is loaded again, and the pane never
// follows an item once its document is no longer the view's.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include <wx/timer.h>
#include <wx/treectrl.h>

#include "gui/controls/styledwrappers.h"

class COrvaloUnekView;
struct ZPDict;
struct ZPDoc;

// An entry as the tree shows it: title, level (0 for the top) and, when it is on the screen (its
// parents open and it scrolled into the pane), its rectangle in screen pixels.
struct BookmarkShown {
  wxString title;
  int level = 0;
  bool visible = false;
  wxRect screenRect;
};

// While a bookmark is dragged, a 75 ms timer scrolls the tree when the pointer (y, client
// coordinates) is near or beyond the top or bottom edge: every k-th tick, k going from 6 near the
// edge down to 1 at 90 pixels or more beyond it. 0 when no scrolling is due; else k, with
// *direction -1 (up) or 1 (down).
int BookmarkDragScrollEvery(int y, int top, int bottom, int* direction);
constexpr int kBookmarkDragTimerMs = 75;

class COrvaloUnekBookMrkView : public CBCGPTreeCtrlStyled {
 public:
  COrvaloUnekBookMrkView(wxWindow* parent, wxWindowID id);

  // Fills the tree from the view's document: 0 (also without a document or an outline), else the
  // engine's error, shown to the user. An outline that loops is shown once, without repeats.
  int LoadBookmarks(COrvaloUnekView* view);
  // Deletes every item and forgets the owner view and the loaded mark.
  void Clear();
  // Selects the item and shows its destination (the history keeps the position left).
  void GoToBookmark(wxTreeItemId item);
  // Sets the title in the document and in the tree; 0, else the engine's error (shown; the tree
  // keeps the old text).
  int RenameBookmark(wxTreeItemId item, const wxString& text);
  // Inserts "New Bookmark" for what the view shows: after the focused item, else last at the top.
  int NewBookmark();
  // Asks, then deletes the selected items (a selected item stands for its subtree).
  int DeleteSelectedBookmarks();
  // The selected items in tree order; with all false the children of a selected item are left
  // out. Empty when none is selected.
  std::vector<wxTreeItemId> GetSelectedItems(bool all) const;
  // Moves items (each with its subtree) after target, or into it as its last child, in the document
  // and in the tree; the moved items end selected. An item that is the target, or already a child
  // of target when moved into it, stays. A target inside a moved item refuses the whole move
  // (DVK_ERR_INVALID_ARG, nothing moved). 0, else the engine's error (shown).
  int MoveBookmarks(const std::vector<wxTreeItemId>& items, wxTreeItemId target, bool after);
  // The next item in depth-first order; an invalid id at the end.
  wxTreeItemId GetNextItemInOrder(wxTreeItemId item) const;

  COrvaloUnekView* GetOwnerView() const { return m_pView; }
  bool IsLoaded() const { return m_bLoaded; }
  // Whether the tree holds the outline of the view's document as it is loaded now.
  bool Shows(COrvaloUnekView* view) const;
  // The view whose document the tree shows is going away: the tree empties when it is the owner.
  void ForgetView(COrvaloUnekView* view);
  // Every item in tree order as shown.
  std::vector<BookmarkShown> GetShownItems() const;

 private:
  // The outline item of a tree item; null when the item has none or the tree's document is no
  // longer the owner view's.
  ZPDict* OutlineOf(wxTreeItemId item);
  // The owner view's PDF document when it is still the one the tree was loaded from.
  ZPDoc* LiveDoc();
  void MarkModified();
  int ShowFailure(const wxString& what);

  void OnSelChanged(wxTreeEvent& event);
  void OnItemActivated(wxTreeEvent& event);
  void OnBeginLabelEdit(wxTreeEvent& event);
  void OnEndLabelEdit(wxTreeEvent& event);
  void OnBeginDrag(wxTreeEvent& event);
  void OnEndDrag(wxTreeEvent& event);
  void OnKeyDown(wxTreeEvent& event);
  void OnLeftDown(wxMouseEvent& event);
  void OnLeftUp(wxMouseEvent& event);
  void OnContextMenu(wxTreeEvent& event);
  void OnDragTimer(wxTimerEvent& event);

  COrvaloUnekView* m_pView = nullptr;
  ZPDoc* m_pDoc = nullptr;  // the document the items come from
  bool m_bLoaded = false;
  bool m_bLabelEdit = false;
  // Set while code changes the selection: only the user's changes go to a bookmark.
  int m_nSelectingByCode = 0;
  // The item a drag started from; its drop moves the selection when it is part of it.
  wxTreeItemId m_dragged;
  wxTimer m_dragTimer;
  int m_nDragTicks = 0;
  // The item under the last press when it was already the selection (a plain click on it goes).
  wxTreeItemId m_pressedSelected;
};
