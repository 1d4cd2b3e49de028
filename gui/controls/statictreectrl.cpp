/*
 * Keeps a tree of labelled nodes and shows it as a scrolling list with wrapped text, selection and
 * in-place editing. CStaticTree holds the nodes, the selection, the layout and the scroll
 * arithmetic; CStaticTreeCtrl adds the wxWidgets window, which supplies text measuring, painting
 * and input. Each paint lays the tree out again, and the rectangles stored in the nodes then serve
 * hit tests and the editor's position. Notices go to the parent window synchronously, and its
 * handler may rebuild the tree, so node pointers need care after a notice.
 */
#include "gui/controls/statictreectrl.h"

#include <wx/app.h>
#include <wx/dcbuffer.h>
#include <wx/menu.h>
#include <wx/textctrl.h>

#include "platform/gui/events.h"
#include "platform/gui/strings.h"

// Returns the index of the last character that stays on the line, so a caller cuts at the result +
// 1. Take 10 units per character, width 60 and "one two three": "one" measures 30 and makes index
// 3 the candidate, "one two" measures 70 and is too wide, so 3 is returned and the line is "one "
// with its space. Text that fits, or a width of 0 or less, gives the last index, that is no break.
// Empty text gives 0.
size_t FindLineBreak(const wxString& text, int width, const std::function<int(const wxString&)>& measure) {
  const size_t last = text.empty() ? 0 : text.length() - 1;
  if (width <= 0 || measure(text) <= width) return last;
  size_t candidate = 0;
  for (;;) {
    // Starting one past the candidate finds the next space, not the same one again.
    const size_t space = text.find(' ', candidate + 1);
    const wxString prefix = space == wxString::npos ? text : text.Left(space);
    if (measure(prefix) >= width || space == wxString::npos) return candidate;
    candidate = space;
  }
}

// ---- The tree without a window

CStaticTree::CStaticTree() : m_pRoot(new CTreeNode) {}

// m_pRoot is a hidden node whose children are the top-level nodes. The tree owns it and all nodes
// below it.
CStaticTree::~CStaticTree() {
  DeleteChildren(m_pRoot);
  delete m_pRoot;
}

// Sets the label and the parent but links the node into no chain; the caller must do that, or the
// node is never found or freed.
CTreeNode* CStaticTree::NewNode(const wxString& text, CTreeNode* parent) {
  auto* node = new CTreeNode;
  node->csLabel = text;
  node->pParent = parent;
  return node;
}

// Puts the node before the existing top-level nodes, so the one inserted last comes first.
// InsertChild with a null parent appends instead.
CTreeNode* CStaticTree::InsertRoot(const wxString& text) {
  CTreeNode* node = NewNode(text, m_pRoot);
  node->pSibling = m_pRoot->pChild;
  m_pRoot->pChild = node;
  return node;
}

// Appends after the last child by walking the whole sibling chain, so the time grows with the
// number of siblings. Null and the root marker both mean top level; the marker is replaced by the
// hidden root before its fields are touched.
CTreeNode* CStaticTree::InsertChild(const wxString& text, CTreeNode* parent) {
  if (!parent || parent == RootMarker()) parent = m_pRoot;
  CTreeNode* node = NewNode(text, parent);
  CTreeNode** link = &parent->pChild;
  while (*link) link = &(*link)->pSibling;
  *link = node;
  return node;
}

// Links the node ahead of the present children, without a walk along the chain.
CTreeNode* CStaticTree::InsertFirstChild(CTreeNode* parent, const wxString& text) {
  if (!parent || parent == RootMarker()) parent = m_pRoot;
  CTreeNode* node = NewNode(text, parent);
  node->pSibling = parent->pChild;
  parent->pChild = node;
  return node;
}

// Inserts directly after node under the same parent. Null, the marker and the hidden root have no
// place in a sibling chain, so for them the new node goes to the end of the top level.
CTreeNode* CStaticTree::InsertSibling(CTreeNode* node, const wxString& text) {
  if (!node || node == RootMarker() || node == m_pRoot) return InsertChild(text, nullptr);
  CTreeNode* sibling = NewNode(text, node->pParent);
  sibling->pSibling = node->pSibling;
  node->pSibling = sibling;
  return sibling;
}

// Climbs the parent links, so a node counts as containing itself and a null node is contained in
// nothing.
bool CStaticTree::Contains(const CTreeNode* ancestor, const CTreeNode* node) const {
  for (; node; node = node->pParent)
    if (node == ancestor) return true;
  return false;
}

// Frees whole subtrees: siblings in the loop, deeper levels by recursion. It doesn't look at
// m_pSelected, so callers clear a selection that lies below node first.
void CStaticTree::DeleteChildren(CTreeNode* node) {
  while (CTreeNode* child = node->pChild) {
    // The child leaves the chain before it is freed, so the loop never reads a link from freed
    // memory.
    node->pChild = child->pSibling;
    DeleteChildren(child);
    delete child;
  }
}

// For an ordinary node, removes it with its subtree and sets the caller's pointer to null. For the
// root or the marker it empties the tree, keeps the hidden root and leaves the pointer as it was.
// The selection is dropped without a notice to the parent.
void CStaticTree::DeleteNode(CTreeNode*& node, bool redraw) {
  if (!node) return;
  if (node == m_pRoot || node == RootMarker()) {
    m_pSelected = nullptr;
    DeleteChildren(m_pRoot);
  } else {
    // Must come before the deletion, because the test climbs from the selected node through
    // parents that are about to be freed.
    if (Contains(node, m_pSelected)) m_pSelected = nullptr;
    if (CTreeNode* parent = node->pParent) {
      CTreeNode** link = &parent->pChild;
      while (*link && *link != node) link = &(*link)->pSibling;
      if (*link) *link = node->pSibling;
    }
    DeleteChildren(node);
    delete node;
    node = nullptr;
  }
  if (redraw) Invalidate();
}

void CStaticTree::DeleteAllNodes() {
  m_pSelected = nullptr;
  DeleteChildren(m_pRoot);
  Invalidate();
}

// Looks at the top level only, and a parent goes only when it has no children at all. It doesn't
// redraw; that is left to the caller.
void CStaticTree::RemoveChildlessParents() {
  for (CTreeNode* node = m_pRoot->pChild; node;) {
    // Read ahead, because DeleteNode frees the node and sets this local pointer to null.
    CTreeNode* next = node->pSibling;
    if (!node->pChild) DeleteNode(node, false);
    node = next;
  }
}

// Steps through the tree parent first, closed nodes included. With A holding B and C, followed by
// D, the order is A, B, C, D, null: from C the climb reaches A and takes its sibling. The climb
// ends at the hidden root.
CTreeNode* CStaticTree::GetNextNode(const CTreeNode* node) const {
  if (!node) return nullptr;
  if (node->pChild) return node->pChild;
  for (; node && node != m_pRoot; node = node->pParent)
    if (node->pSibling) return node->pSibling;
  return nullptr;
}

void CStaticTree::SetNodeText(CTreeNode* node, const wxString& text) {
  if (!node) return;
  node->csLabel = text;
  Invalidate();
}

// Unlike SetNodeText, this setter and the three after it don't ask for a redraw.
void CStaticTree::SetNodeKindText(CTreeNode* node, const wxString& text) {
  if (node) node->csKind = text;
}

void CStaticTree::SetNodeData(CTreeNode* node, void* value) {
  if (node) node->pUserData = value;
}

// Clearing the default flag is what makes the paint use the colour.
void CStaticTree::SetNodeMarkerColour(CTreeNode* node, COLORREF colour) {
  if (!node) return;
  node->crMarker = colour;
  node->bMarkerUsesDefault = 0;
}

// One entry per character of the label, where non-zero means marked. Characters past the end of
// the list count as unmarked.
void CStaticTree::SetNodeMarks(CTreeNode* node, std::vector<int> marks) {
  if (node) node->marks = std::move(marks);
}

long CStaticTree::NotifyParent(wxEventType, void*) { return 0; }

long CStaticTree::NotifyParentText(wxEventType message, void* wParam, const wxString&) {
  return NotifyParent(message, wParam);
}

// Compares addresses only and never reads through node, so a pointer to a node that was already
// freed can be tested.
bool CStaticTree::HasNode(const CTreeNode* node) const {
  for (const CTreeNode* n = m_pRoot->pChild; node && n; n = GetNextNode(n))
    if (n == node) return true;
  return false;
}

long CStaticTree::NotifyEditedText(CTreeNode* node, const wxString& text) {
  // The owner may have rebuilt the tree while the editor was open.
  if (!HasNode(node)) return 0;
  return NotifyParentText(RegisterWindowMessage("WM_STATICTREE_USER_EDIT_TEXT"), node, text);
}

// Does nothing when the node is selected already or selection is off, and then sends no notice.
// Null clears the selection.
void CStaticTree::SelectNode(CTreeNode* node, bool notify) {
  if (node == m_pSelected || !m_bSelectionEnabled) return;
  m_pSelected = node;
  if (node) node->bOpen = 1;
  EnsureSelectedVisible();
  // Sent after the new selection is stored and scrolled into view, so the handler sees the
  // finished state. The handler may delete nodes, so node isn't used afterwards.
  if (notify) NotifyParent(RegisterWindowMessage("WM_STATICTREE_SEL_CHANGE"), m_pSelected);
  Invalidate();
}

void CStaticTree::ToggleNode(CTreeNode* node) {
  if (!node) return;
  node->bOpen = !node->bOpen;
  Invalidate();
}

// Opens the ancestors, lays out without drawing, then scrolls only if the node is wholly above the
// view or starts at or below its lower edge. A partly visible node stays where it is.
void CStaticTree::EnsureSelectedVisible() {
  if (!m_pSelected) return;
  for (CTreeNode* up = m_pSelected->pParent; up && up != m_pRoot; up = up->pParent) up->bOpen = 1;
  // New and reopened nodes have no current rectangles until they are laid out.
  ArrangeNodes(m_client, nullptr);
  const wxRect& r = m_pSelected->rNode;
  if (r.GetBottom() < 0 || r.y >= m_client.y) {
    // Rectangles are relative to the view, so the scroll position is added back. With position 0,
    // view height 200 and a node at y 500 of height 20, this gives 0 + 510 - 100 = 410, which puts
    // the node's middle in the middle of the view.
    const int position = m_nScrollPos + (r.y + r.height / 2) - m_client.y / 2;
    SetScrollPosition(std::clamp(position, 0, ScrollLimit()));
  }
}

long CStaticTree::ShowNodeProperties(CTreeNode* node) {
  return node ? NotifyParent(RegisterWindowMessage("WM_STATICTREE_PROPERTIES"), node) : 0;
}

// Passes the node's user data, where ShowNodeProperties passes the node itself.
long CStaticTree::OpenNodeContents(CTreeNode* node) {
  return node ? NotifyParent(RegisterWindowMessage("WM_STATICTREE_CONTENTS_DICT"), node->pUserData) : 0;
}

// Starting y at the margin less the scroll position gives all rectangles in window coordinates. A
// null row function makes it a pure measuring pass.
int CStaticTree::ArrangeNodes(const wxSize& client, const std::function<void(const Row&)>& row) {
  m_client = client;
  const int height = m_pRoot->pChild ? LayoutNodes(m_pRoot->pChild, kIndent, kMargin - m_nScrollPos, client, row) : 0;
  m_nTreeHeight = height;
  return height;
}

// Returns the height of this sibling chain with its open descendants. Gaps lie between siblings
// only: two closed one-line nodes take 2 * m_nLineHeight + kGap.
int CStaticTree::LayoutNodes(CTreeNode* node, int x, int y, const wxSize& client, const std::function<void(const Row&)>& row) {
  // Siblings one after another (a page can hold thousands of notes), children by recursion.
  int total = 0;
  for (; node; node = node->pSibling) {
    const int right = client.x - kMargin;
    node->rNode = wxRect(x, y, std::max(right - x, 0), m_nLineHeight);
    wxString rest = node->csLabel;
    size_t first = 0;
    int top = y;
    // The body runs at least once, so an empty label still takes one line.
    do {
      // The + 1 turns the last index into a count and makes each pass use at least one character,
      // so the loop ends.
      const size_t cut = rest.empty() ? 0 : FindLineBreak(rest, right - x, m_measure) + 1;
      const wxRect rowRect(x, top, std::max(right - x, 0), m_nLineHeight);
      // Rows outside the view are not reported, but their heights still count and their node
      // rectangles are still set.
      if (row && rowRect.GetBottom() + 1 > 0 && rowRect.y < client.y) row({node, rowRect, rest.Left(cut), first});
      node->rNode.Union(rowRect);
      rest = rest.Mid(cut);
      // Keeps the row's offset in the full label, which the paint needs to find the marks.
      first += cut;
      top += m_nLineHeight;
    } while (!rest.empty());
    const int own = node->rNode.height;
    const int children = node->bOpen && node->pChild ? LayoutNodes(node->pChild, x + kIndent, y + own, client, row) : 0;
    total += own + children;
    y += own + children;
    if (node->pSibling) {
      total += kGap;
      y += kGap;
    }
  }
  return total;
}

// Children of a closed node keep rectangles from an earlier layout, so the search must not go into
// them.
CTreeNode* CStaticTree::HitIn(CTreeNode* node, const wxPoint& point) const {
  for (; node; node = node->pSibling) {
    if (node->rNode.Contains(point)) return node;
    if (node->bOpen && node->pChild)
      if (CTreeNode* hit = HitIn(node->pChild, point)) return hit;
  }
  return nullptr;
}

CTreeNode* CStaticTree::HitTest(const wxPoint& point) const { return HitIn(m_pRoot->pChild, point); }

// Only computes the new position; the caller applies it. Thumb counts for the two thumb codes
// alone, and an unknown code keeps the position.
int CStaticTree::ScrollPositionAfter(int code, int thumb) const {
  const int position = m_nScrollPos;
  switch (code) {
    case SB_LINEUP: return std::max(position - m_nLineHeight, 0);
    case SB_LINEDOWN: return std::min(position + m_nLineHeight, ScrollLimit());
    case SB_PAGEUP: return std::max(position - m_client.y, 0);
    case SB_PAGEDOWN: return std::min(position + m_client.y, ScrollLimit());
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: return std::clamp(thumb, 0, ScrollLimit());
    default: return position;
  }
}

// ---- The window

CStaticTreeCtrl::CStaticTreeCtrl(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size)
    : wxWindow(parent, id, pos, size, wxVSCROLL | wxWANTS_CHARS | wxFULL_REPAINT_ON_RESIZE) {
  // wxAutoBufferedPaintDC requires this style.
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  m_measure = [this](const wxString& text) { return GetTextExtent(text).x; };
  SetTextFont(8, false, false, wxString());
  Bind(wxEVT_PAINT, &CStaticTreeCtrl::OnPaint, this);
  Bind(wxEVT_SIZE, &CStaticTreeCtrl::OnSize, this);
  Bind(wxEVT_SCROLLWIN_LINEUP, &CStaticTreeCtrl::OnScroll, this);
  Bind(wxEVT_SCROLLWIN_LINEDOWN, &CStaticTreeCtrl::OnScroll, this);
  Bind(wxEVT_SCROLLWIN_PAGEUP, &CStaticTreeCtrl::OnScroll, this);
  Bind(wxEVT_SCROLLWIN_PAGEDOWN, &CStaticTreeCtrl::OnScroll, this);
  Bind(wxEVT_SCROLLWIN_THUMBTRACK, &CStaticTreeCtrl::OnScroll, this);
  Bind(wxEVT_SCROLLWIN_THUMBRELEASE, &CStaticTreeCtrl::OnScroll, this);
  Bind(wxEVT_LEFT_UP, &CStaticTreeCtrl::OnLeftUp, this);
  Bind(wxEVT_LEFT_DCLICK, &CStaticTreeCtrl::OnLeftDClick, this);
  Bind(wxEVT_MOUSEWHEEL, &CStaticTreeCtrl::OnWheel, this);
  Bind(wxEVT_CONTEXT_MENU, &CStaticTreeCtrl::OnContextMenu, this);
  Bind(wxEVT_KEY_DOWN, &CStaticTreeCtrl::OnKeyDown, this);
}

void CStaticTreeCtrl::SetTextFont(int points, bool bold, bool italic, const wxString& face) {
  wxFontInfo info(std::max(points, 1));
  info.Bold(bold).Italic(italic);
  if (!face.empty()) info.FaceName(face.Left(31));
  m_font = wxFont(info);
  RecreateFont();
}

// The measuring function uses the window's font, so font and line height must change together or
// wrapping and row height disagree.
void CStaticTreeCtrl::RecreateFont() {
  SetFont(m_font);
  m_nLineHeight = GetTextExtent("X").y + 4;
}

// The handler runs before this returns and answers through the event's extra long, which is 0 if
// nobody sets it.
long CStaticTreeCtrl::NotifyParent(wxEventType message, void* wParam) {
  wxWindow* parent = GetParent();
  if (!parent || parent->IsBeingDeleted()) return 0;
  wxCommandEvent event(message, GetId());
  event.SetEventObject(this);
  event.SetClientData(wParam);
  parent->GetEventHandler()->ProcessEvent(event);
  return event.GetExtraLong();
}

long CStaticTreeCtrl::NotifyParentText(wxEventType message, void* wParam, const wxString& text) {
  wxWindow* parent = GetParent();
  if (!parent || parent->IsBeingDeleted()) return 0;
  wxCommandEvent event(message, GetId());
  event.SetEventObject(this);
  event.SetClientData(wParam);
  event.SetString(text);
  parent->GetEventHandler()->ProcessEvent(event);
  return event.GetExtraLong();
}

// The owner's callback decides whether the node can be edited and supplies the starting text,
// which need not be its label. An open editor is dropped first, without saving.
bool CStaticTreeCtrl::BeginLabelEdit(CTreeNode* node) {
  wxString text;
  if (!node || !m_editableText || !m_editableText(node, &text)) return false;
  EndLabelEdit(false);
  SelectNode(node, true);
  if (!HasNode(node)) return false;  // the owner's answer to the selection rebuilt the tree
  const wxRect& r = node->rNode;
  const int height = std::max(r.height, m_nLineHeight * 3);
  m_pLabelEdit = new wxTextCtrl(this, wxID_ANY, text, wxPoint(r.x, r.y), wxSize(std::max(r.width, 60), height),
                                wxTE_MULTILINE | wxTE_PROCESS_ENTER);
  m_pEditNode = node;
  m_editStart = text;
  // Enter ends the edit (with Shift or Ctrl it goes to the text), Esc drops it.
  m_pLabelEdit->Bind(wxEVT_KEY_DOWN, [this](wxKeyEvent& e) {
    const int key = e.GetKeyCode();
    if ((key == WXK_RETURN || key == WXK_NUMPAD_ENTER) && !e.ShiftDown() && !e.ControlDown()) EndLabelEdit(true);
    else if (key == WXK_ESCAPE) EndLabelEdit(false);
    else e.Skip();
  });
  m_pLabelEdit->Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& e) {
    // wxWidgets needs focus events passed on for the native control to work properly.
    e.Skip();
    // Not inside the focus change: the editor goes after it, and the focus stays where it went.
    CallAfter([this] { EndLabelEdit(true, false); });
  });
  m_pLabelEdit->SetFocus();
  m_pLabelEdit->SelectAll();
  return true;
}

void CStaticTreeCtrl::EndLabelEdit(bool commit, bool refocus) {
  wxTextCtrl* editor = m_pLabelEdit;
  if (!editor) return;
  // Cleared first, so a call caused by hiding the editor or by a later focus event finds no editor
  // and returns.
  m_pLabelEdit = nullptr;
  CTreeNode* node = m_pEditNode;
  m_pEditNode = nullptr;
  const wxString text = editor->GetValue();
  editor->Hide();
  // The editor may be inside its own key handler.
  if (wxTheApp) wxTheApp->ScheduleForDestruction(editor);
  else editor->Destroy();
  if (refocus) SetFocus();
  // Comes last because the owner may rebuild the tree in answer. Unchanged text sends no notice.
  if (commit && text != m_editStart) NotifyEditedText(node, text);
}

void CStaticTreeCtrl::OnKeyDown(wxKeyEvent& event) {
  if (event.GetKeyCode() == WXK_F2 && BeginLabelEdit(GetSelectedNode())) return;
  event.Skip();
}

// Stores the position unchecked, so callers limit it first.
void CStaticTreeCtrl::SetScrollPosition(int position) {
  m_nScrollPos = position;
  SetScrollPos(wxVERTICAL, position, true);
  Refresh();
}

void CStaticTreeCtrl::ResetScrollBar() {
  if (m_bResettingScrollBar) return;  // showing or hiding the bar resizes the window
  m_bResettingScrollBar = true;
  m_nScrollPos = std::min(m_nScrollPos, ScrollLimit());
  // A range of 0 removes the bar: a tree of 150 in a view of 200 has none, one of 500 gets range
  // 500 and thumb 200.
  SetScrollbar(wxVERTICAL, m_nScrollPos, m_client.y, m_nTreeHeight > m_client.y ? m_nTreeHeight : 0, true);
  m_bResettingScrollBar = false;
}

void CStaticTreeCtrl::OnPaint(wxPaintEvent&) {
  wxAutoBufferedPaintDC dc(this);
  const wxSize client = GetClientSize();
  const COLORREF window = GetThemeColour(COLOR_WINDOW);
  dc.SetPen(*wxTRANSPARENT_PEN);
  dc.SetBrush(wxBrush(ColourFromRef(window)));
  dc.DrawRectangle(wxPoint(0, 0), client);
  dc.SetFont(m_font);
  dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
  // Both old values must be taken before ArrangeNodes overwrites the tree height and the view
  // size.
  const int before = m_nTreeHeight;
  const bool scrolledBefore = before > m_client.y;
  const int height = ArrangeNodes(client, [&](const Row& row) {
    const bool selected = row.node == GetSelectedNode();
    const COLORREF back = selected ? GetThemeColour(COLOR_HIGHLIGHT) : window;
    const COLORREF text = selected ? GetThemeColour(COLOR_HIGHLIGHTTEXT) : m_crDefaultText;
    dc.SetBrush(wxBrush(ColourFromRef(back)));
    dc.DrawRectangle(row.rect);
    const int y = row.rect.y + (row.rect.height - dc.GetCharHeight()) / 2;
    if (row.node->marks.empty()) {
      dc.SetTextForeground(ColourFromRef(text));
      dc.DrawText(row.text, row.rect.x, y);
      return;
    }
    // Marked labels are drawn character by character, as the colour can change at each one. In a
    // row that starts at character 4, the second character uses marks[5].
    int x = row.rect.x;
    for (size_t i = 0; i < row.text.length(); ++i) {
      const size_t at = row.firstChar + i;
      const bool marked = at < row.node->marks.size() && row.node->marks[at] != 0;
      dc.SetTextForeground(ColourFromRef(marked ? m_crMark : text));
      const wxString one(row.text[i]);
      dc.DrawText(one, x, y);
      x += dc.GetTextExtent(one).x;
    }
  });

  // Connector lines, expand boxes and leaf bars of every shown node.
  const int h = m_nLineHeight;
  // Uses the rectangles ArrangeNodes has just set, and so visits only nodes whose ancestors are
  // all open.
  for (CTreeNode* node = GetFirstChild(GetRootNode()); node;) {
    const wxRect& r = node->rNode;
    const int left = r.x, c = r.y + h / 2;
    if (node->pParent != GetRootNode()) {
      // The line joins the parent at the middle of its first text line, however many lines its
      // label has.
      const int p = node->pParent->rNode.y + h / 2;
      dc.SetPen(wxPen(ColourFromRef(m_crLine)));
      dc.DrawLine(left - kIndent - 7, c, left - 7, c);
      dc.DrawLine(left - kIndent - 7, c, left - kIndent - 7, p);
    }
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(ColourFromRef(m_crBox)));
    if (node->pChild) {
      dc.DrawRectangle(left - 9, c - 2, 7, 7);
      // The inner square in the window colour makes an open node's box hollow; a closed one stays
      // solid.
      if (node->bOpen) {
        dc.SetBrush(wxBrush(ColourFromRef(window)));
        dc.DrawRectangle(left - 8, c - 1, 5, 5);
      }
    } else {
      dc.DrawRectangle(left - 9, r.y + 1, 7, std::max(r.height - 2, 0));
      dc.SetBrush(wxBrush(ColourFromRef(node->bMarkerUsesDefault ? window : node->crMarker)));
      dc.DrawRectangle(left - 8, r.y + 2, 5, std::max(r.height - 4, 0));
    }
    // Next shown node: open children first.
    if (node->bOpen && node->pChild) {
      node = node->pChild;
      continue;
    }
    while (node && node != GetRootNode() && !node->pSibling) node = node->pParent;
    node = node && node != GetRootNode() ? node->pSibling : nullptr;
  }

  if (height != before) {
    ResetScrollBar();
    // The bar changes the width available for text, so the lines must be wrapped again.
    if ((height > client.y) != scrolledBefore) Refresh();  // the bar came or went
  }
}

void CStaticTreeCtrl::OnSize(wxSizeEvent& event) {
  // Set before ResetScrollBar, which reads it.
  m_client = GetClientSize();
  ResetScrollBar();
  Refresh();
  event.Skip();
}

void CStaticTreeCtrl::OnScroll(wxScrollWinEvent& event) {
  const wxEventType type = event.GetEventType();
  int code = -1;
  if (type == wxEVT_SCROLLWIN_LINEUP) code = SB_LINEUP;
  else if (type == wxEVT_SCROLLWIN_LINEDOWN) code = SB_LINEDOWN;
  else if (type == wxEVT_SCROLLWIN_PAGEUP) code = SB_PAGEUP;
  else if (type == wxEVT_SCROLLWIN_PAGEDOWN) code = SB_PAGEDOWN;
  else if (type == wxEVT_SCROLLWIN_THUMBTRACK || type == wxEVT_SCROLLWIN_THUMBRELEASE) code = SB_THUMBTRACK;
  SetScrollPosition(ScrollPositionAfter(code, event.GetPosition()));
}

void CStaticTreeCtrl::OnLeftUp(wxMouseEvent& event) {
  if (CTreeNode* node = HitTest(event.GetPosition())) {
    // Toggling comes before selecting because SelectNode opens the node. A first click therefore
    // leaves a node open, whatever it was before, and further clicks on the selected node close
    // and open it in turn.
    ToggleNode(node);
    SelectNode(node, true);
    return;
  }
  event.Skip();
  SelectNode(nullptr, true);
}

void CStaticTreeCtrl::OnLeftDClick(wxMouseEvent& event) {
  CTreeNode* node = HitTest(event.GetPosition());
  if (node && !node->pChild) OpenNodeContents(node);
  else event.Skip();
}

void CStaticTreeCtrl::OnWheel(wxMouseEvent& event) {
  // Only the direction counts: each wheel event moves one line, however large its rotation.
  SetScrollPosition(ScrollPositionAfter(event.GetWheelRotation() > 0 ? SB_LINEUP : SB_LINEDOWN, 0));
  event.Skip();
}

void CStaticTreeCtrl::OnContextMenu(wxContextMenuEvent& event) {
  wxPoint at = event.GetPosition();
  // A menu opened from the keyboard can come without a position; the window's top left corner is
  // used then.
  at = at == wxDefaultPosition ? wxPoint(0, 0) : ScreenToClient(at);
  CTreeNode* leaf = HitTest(at);
  if (!leaf || leaf->pChild) return;
  // Falls back to the English text when the string table has no entry.
  auto text = [](unsigned id, const char* english) {
    wxString loaded = LoadString(id);
    return loaded.empty() ? wxString(english) : loaded;
  };
  wxMenu menu;
  menu.Append(1, text(447, "Open Note"));
  menu.Append(2, text(452, "Properties..."));
  menu.AppendSeparator();
  menu.Append(3, text(366, "Delete"));
  SelectNode(leaf, true);
  switch (GetPopupMenuSelectionFromUser(menu, at)) {
    case 1: OpenNodeContents(leaf); break;
    case 2: ShowNodeProperties(leaf); break;
    case 3:
      if (wxWindow* parent = GetParent()) {
        // The command carries no node, so leaf is made the selection again in case it changed
        // while the menu was open.
        SelectNode(leaf, true);
        wxCommandEvent command(wxEVT_MENU, kDeleteCommentCommand);
        command.SetEventObject(this);
        parent->GetEventHandler()->ProcessEvent(command);
      }
      break;
    default: break;
  }
}
