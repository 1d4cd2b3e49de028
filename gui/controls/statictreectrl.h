// The program's own tree of wrapped text nodes (the annotation list and the comparison view): each
// node's text wraps to the control's width, nodes with children show a small box (solid when
// closed, hollow when open), leaves a coloured bar, and connector lines join children to their
// parent. One node at a time is selected; the parent window hears of selection changes, of
// requests for a leaf's properties and of requests to open a leaf's contents through the
// registered messages WM_STATICTREE_SEL_CHANGE, WM_STATICTREE_PROPERTIES and
// WM_STATICTREE_CONTENTS_DICT (a wxCommandEvent whose client data is the node, or for the last one
// the node's user data). Where the owner allows it, F2 edits the selected node's text in place:
// Enter (or leaving the editor) ends the edit and the parent hears WM_STATICTREE_USER_EDIT_TEXT
// with the node and the edited text as the event's string; Esc drops it.
//
// CStaticTree holds the nodes and the rules (building, selection, wrapping, layout, hit testing,
// scrolling) and needs no window; CStaticTreeCtrl is the window that paints and drives it.
#pragma once
#include <algorithm>
#include <cstdint>
#include <functional>
#include <vector>

#include <wx/event.h>
#include <wx/font.h>
#include <wx/gdicmn.h>
#include <wx/string.h>
#include <wx/window.h>

class wxTextCtrl;

#include "gui/controls/themecolours.h"

struct CTreeNode {
  virtual ~CTreeNode() = default;

  wxString csLabel;
  wxRect rNode;  // the rows the label took at the last layout, in window coordinates
  COLORREF crMarker = 0;
  int bMarkerUsesDefault = 1;  // the leaf bar is then the window colour
  int bOpen = 0;
  CTreeNode* pParent = nullptr;
  CTreeNode* pSibling = nullptr;
  CTreeNode* pChild = nullptr;
  wxString csKind;       // the owner's kind name (the annotation kind)
  int nOwnerValue = 0;   // the owner's
  void* pUserData = nullptr;
  std::vector<int> marks;  // one per label character; non-zero ones are drawn in the mark colour
};

// The index of the last character of the first row of text at width: the row ends with the last
// space before the width is reached, or holds only the first character when even the first word
// does not fit; the whole text (its last index) when it fits or width is 0 or less.
size_t FindLineBreak(const wxString& text, int width, const std::function<int(const wxString&)>& measure);

class CStaticTree {
 public:
  // InsertFirstChild and DeleteNode take this for the root.
  static CTreeNode* RootMarker() { return reinterpret_cast<CTreeNode*>(intptr_t(-0x10000)); }

  CStaticTree();
  virtual ~CStaticTree();
  CStaticTree(const CStaticTree&) = delete;
  CStaticTree& operator=(const CStaticTree&) = delete;

  // Building; none repaints.
  CTreeNode* InsertRoot(const wxString& text);                       // first top-level node
  CTreeNode* InsertChild(const wxString& text, CTreeNode* parent);   // last child; null: the root
  CTreeNode* InsertFirstChild(CTreeNode* parent, const wxString& text);
  CTreeNode* InsertSibling(CTreeNode* node, const wxString& text);   // directly after node
  // Deletes node with its subtree and sets it to null; the root (or its marker) loses its
  // children only. The selection never points at a deleted node.
  void DeleteNode(CTreeNode*& node, bool redraw);
  void DeleteAllNodes();
  // Deletes top-level nodes (a page's heading) that have no children left.
  void RemoveChildlessParents();

  // Access; a null node gives null, 0 or an empty text.
  CTreeNode* GetRootNode() const { return m_pRoot; }
  CTreeNode* GetSelectedNode() const { return m_pSelected; }
  CTreeNode* GetParentNode(const CTreeNode* node) const { return node ? node->pParent : nullptr; }
  CTreeNode* GetFirstChild(const CTreeNode* node) const { return node ? node->pChild : nullptr; }
  CTreeNode* GetNextSibling(const CTreeNode* node) const { return node ? node->pSibling : nullptr; }
  bool HasChildren(const CTreeNode* node) const { return node && node->pChild; }
  // The next node in tree order (children first), null after the last.
  CTreeNode* GetNextNode(const CTreeNode* node) const;
  wxString GetNodeText(const CTreeNode* node) const { return node ? node->csLabel : wxString(); }
  void SetNodeText(CTreeNode* node, const wxString& text);
  void SetNodeKindText(CTreeNode* node, const wxString& text);
  void SetNodeData(CTreeNode* node, void* value);
  void* GetNodeData(const CTreeNode* node) const { return node ? node->pUserData : nullptr; }
  void SetNodeMarkerColour(CTreeNode* node, COLORREF colour);
  COLORREF GetNodeMarkerColour(const CTreeNode* node) const { return node ? node->crMarker : 0; }
  void SetNodeMarks(CTreeNode* node, std::vector<int> marks);

  void SetDefaultTextColour(COLORREF colour) { m_crDefaultText = colour; }
  void UseRedMarks() { m_crMark = RGB(255, 0, 0); }
  void EnableSelection(bool enable) { m_bSelectionEnabled = enable; }

  // Selects node (null: none), opens it, brings it into view and with notify tells the parent.
  // Nothing happens when it is selected already or selection is off.
  void SelectNode(CTreeNode* node, bool notify);
  void ToggleNode(CTreeNode* node);
  // The first node in drawing order whose rows hold the point (open subtrees only).
  CTreeNode* HitTest(const wxPoint& point) const;
  long ShowNodeProperties(CTreeNode* node);
  long OpenNodeContents(CTreeNode* node);
  // The owner's: whether a node's text may be edited in place and the text the editor starts with.
  // Null: no node's may.
  std::function<bool(const CTreeNode*, wxString*)> m_editableText;
  // Tells the parent of a node's edited text; nothing for a node no longer in the tree.
  long NotifyEditedText(CTreeNode* node, const wxString& text);
  // Whether node is one of the tree's nodes (not the root).
  bool HasNode(const CTreeNode* node) const;

  // Lays the nodes out in a client area of size at the scroll position: sets every shown node's
  // rectangle and hands each row that falls inside the area to row (null: layout only); answers
  // the tree height.
  struct Row {
    const CTreeNode* node;
    wxRect rect;
    wxString text;
    size_t firstChar;  // index of the row's first character in the label
  };
  int ArrangeNodes(const wxSize& client, const std::function<void(const Row&)>& row);
  // The scroll position after a scroll code (wxEVT_SCROLLWIN_* as SB_ codes: 0 line up, 1 line
  // down, 2 page up, 3 page down, 4/5 thumb) from the current one.
  enum { SB_LINEUP = 0, SB_LINEDOWN = 1, SB_PAGEUP = 2, SB_PAGEDOWN = 3, SB_THUMBPOSITION = 4, SB_THUMBTRACK = 5 };
  int ScrollPositionAfter(int code, int thumb) const;
  int ScrollLimit() const { return std::max(0, m_nTreeHeight - m_client.y); }

  int m_nLineHeight = 18;  // "X" in the tree font plus 4
  static constexpr int kIndent = 16, kMargin = 4, kGap = 2;
  COLORREF m_crDefaultText = RGB(0x3A, 0x3A, 0x3A);
  COLORREF m_crLine = RGB(0xC6, 0xC6, 0xC6);
  COLORREF m_crBox = RGB(0x80, 0x80, 0x80);
  COLORREF m_crMark = RGB(0x3A, 0x3A, 0x3A);
  int m_nTreeHeight = 0;
  int m_nScrollPos = 0;
  wxSize m_client{0, 0};
  // Label widths; the window measures with its font.
  std::function<int(const wxString&)> m_measure = [](const wxString& text) { return int(text.length()) * 7; };

 protected:
  // What the window does; nothing without one.
  virtual void Invalidate() {}
  virtual long NotifyParent(wxEventType message, void* wParam);
  // As NotifyParent, with a text for the parent.
  virtual long NotifyParentText(wxEventType message, void* wParam, const wxString& text);
  virtual void SetScrollPosition(int position) { m_nScrollPos = position; }
  void EnsureSelectedVisible();

 private:
  CTreeNode* NewNode(const wxString& text, CTreeNode* parent);
  void DeleteChildren(CTreeNode* node);
  bool Contains(const CTreeNode* ancestor, const CTreeNode* node) const;
  int LayoutNodes(CTreeNode* node, int x, int y, const wxSize& client, const std::function<void(const Row&)>& row);
  CTreeNode* HitIn(CTreeNode* node, const wxPoint& point) const;

  CTreeNode* m_pRoot;
  CTreeNode* m_pSelected = nullptr;
  bool m_bSelectionEnabled = true;
};

class CStaticTreeCtrl : public wxWindow, public CStaticTree {
 public:
  // The "Delete currently selected comment" command a leaf's menu sends to the parent.
  static constexpr int kDeleteCommentCommand = 40015;

  CStaticTreeCtrl(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                  const wxSize& size = wxDefaultSize);

  // The tree font: point size, weight, slant and face (at most 31 characters).
  virtual void SetTextFont(int points, bool bold, bool italic, const wxString& face);
  using CStaticTree::HitTest;
  void RecreateFont();
  // The in-place editor on the node's text (see m_editableText); false when the node's text may
  // not be edited. EndLabelEdit closes it, with commit telling the parent of a changed text, and
  // with refocus gives the tree the keyboard again.
  bool BeginLabelEdit(CTreeNode* node);
  void EndLabelEdit(bool commit, bool refocus = true);
  wxTextCtrl* GetLabelEditor() const { return m_pLabelEdit; }

 protected:
  void Invalidate() override { Refresh(); }
  long NotifyParent(wxEventType message, void* wParam) override;
  long NotifyParentText(wxEventType message, void* wParam, const wxString& text) override;
  void SetScrollPosition(int position) override;

 private:
  void OnPaint(wxPaintEvent& event);
  void OnSize(wxSizeEvent& event);
  void OnScroll(wxScrollWinEvent& event);
  void OnLeftUp(wxMouseEvent& event);
  void OnLeftDClick(wxMouseEvent& event);
  void OnWheel(wxMouseEvent& event);
  void OnContextMenu(wxContextMenuEvent& event);
  void OnKeyDown(wxKeyEvent& event);
  void ResetScrollBar();

  wxFont m_font;
  bool m_bResettingScrollBar = false;
  wxTextCtrl* m_pLabelEdit = nullptr;
  CTreeNode* m_pEditNode = nullptr;
  wxString m_editStart;
};
