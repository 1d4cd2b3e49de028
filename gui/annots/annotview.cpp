/*
 * Lists a document's annotations in a tree three times over, by page, by subtype and by author,
 * and carries what the user does there through to the page. Free functions build, search, relabel
 * and prune the tree; the pane adds the active view, navigation, editing and deletion. The
 * annotation's dictionary pointer ties it together: tree nodes, live note objects and engine calls
 * are matched by it. Editing and deleting go through the live note when the view has one and
 * straight to the engine otherwise. Selection changes made by code are bracketed by a counter so
 * that they don't navigate, and filling waits until the pane is on screen.
 */
#include "gui/annots/annotview.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <wx/artprov.h>
#include <wx/sizer.h>
#include <wx/aui/auibar.h>

#include "annots/zpannot.h"
#include "annots/zpfannot.h"
#include "annots/zpfannot_edit.h"
#include "document/zpdocapi.h"
#include "document/zppage.h"
#include "gui/annots/annotfreetext.h"
#include "gui/annots/annotmaster.h"
#include "gui/annots/annotobjects.h"
#include "gui/controls/messagebox.h"
#include "gui/controls/treenodetextdlg.h"
#include "gui/view/orvalounekdoc.h"
#include "gui/view/orvalounekview_private.h"
#include "gui/view/orvalounekview_public.h"
#include "gui/view/viewhost.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfobject.h"
#include "platform/gui/events.h"
#include "platform/gui/msgbox.h"
#include "platform/gui/strings.h"
#include "runtime/diag.h"
#include "runtime/ichar.h"
#include "runtime/jsontext.h"

namespace {

constexpr int kWorkModeEditing = 2;
// The most items of one dictionary deleted at once.
constexpr size_t kMaxItemsOfDict = 399;
// More annotations on one page than any real file has: the walk of a page's list stops there.
constexpr int32_t kMaxAnnotsPerPage = 100000;

// The fallback covers both a missing string resource and one that loads as empty, so a label is
// not left blank.
wxString uiText(unsigned id, const char* fallback) {
  wxString loaded;
  if (LoadString(id, loaded) && !loaded.empty()) return loaded;
  return wxString::FromUTF8(fallback);
}

// Null gives an empty string, so callers can pass an engine result on unchecked. The text stays
// the caller's to free; just the intermediate UTF-8 buffer is freed here.
wxString istrToWx(const ichar* text) {
  if (!text) return wxString();
  char* utf8 = istrtoUTF8Alloc(text);
  wxString out = utf8 ? wxString::FromUTF8(utf8) : wxString();
  free(utf8);
  return out;
}

const char* subtypeName(ZPDict* dict) {
  ZPName* name = zpAnnotGetSubtype(dict);
  return name ? zpNameGetStr(name) : nullptr;
}

// The marker colour of an annotation: C as RGB 0..255; none without C.
bool annotColour(ZPDict* dict, COLORREF* colour) {
  if (!zpDictProbe(dict, "C")) return false;
  float r = 0, g = 0, b = 0;
  // A malformed C counts as no colour. The error is cleared so that it doesn't surface later as
  // the reason for some other failure.
  if (zpAnnotGetColour(dict, &r, &g, &b) != 0) {
    dvkErrorClear();
    return false;
  }
  // Clamps, then rounds to the nearest step: 0.5 gives 127.5 + 0.5 = 128, 1.0 gives 255.5, cut to
  // 255, and 1.2 is first clamped to 1.0.
  auto byte = [](float v) { return unsigned(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
  *colour = RGB(byte(r), byte(g), byte(b));
  return true;
}

// One listed annotation, for the types and authors groups.
struct Listed {
  std::string subtype;
  std::string author;  // T's bytes
  // Keeps an absent T apart from an empty one: both leave author empty, but an absent one gets no
  // author group.
  bool hasAuthor = false;
  int32_t page = 0;
  ZPDict* dict = nullptr;
};

// The item's label prefix flag rides in the node's owner value.
CTreeNode* addItem(CStaticTree& tree, CTreeNode* parent, ZPDict* dict, bool withKind) {
  // The node holds the dictionary as a plain pointer and uses it as the annotation's identity. The
  // kind text set below matters beyond display: AnnotListIsItem tells annotations from groups by
  // it.
  const wxString label = AnnotListLabel(dict, withKind);
  const char* kind = subtypeName(dict);
  // An annotation without a Subtype keeps the text it is inserted with.
  CTreeNode* node = tree.InsertChild(label.empty() ? wxString(kind ? "" : "New Item") : label, parent);
  if (!node) return nullptr;
  tree.SetNodeData(node, dict);
  tree.SetNodeKindText(node, wxString::FromUTF8(kind ? kind : ""));
  // AnnotListRelabel reads this back, so an item under Authors keeps its kind prefix when its text
  // is renewed.
  node->nOwnerValue = withKind ? 1 : 0;
  COLORREF colour = 0;
  if (annotColour(dict, &colour)) tree.SetNodeMarkerColour(node, colour);
  return node;
}

bool listed(const ZPAnnot* annot) {
  return annot && annot->dict && annot->kind != ZPANNOT_POPUP && annot->kind != ZPANNOT_LINK &&
         annot->kind != ZPANNOT_WIDGET;
}

// Walks in tree order from the given node to the end of the tree, not just through that node's own
// children. The first match wins.
CTreeNode* findFrom(const CStaticTree& tree, const CTreeNode* from, ZPDict* dict) {
  for (const CTreeNode* node = from; node; node = tree.GetNextNode(node))
    if (node->pUserData == dict && AnnotListIsItem(node)) return const_cast<CTreeNode*>(node);
  return nullptr;
}

}  // namespace

// ---- The list's rules

wxString AnnotListLabel(ZPDict* dict, bool withKind) {
  // The summary is allocated for the caller and freed below. A failed summary ends up as an empty
  // label with the error cleared, and callers treat an empty label as nothing to show.
  ichar* summary = dict ? zpAnnotGetSummary(dict, withKind ? 1 : 0, 1) : nullptr;
  const wxString label = istrToWx(summary);
  free(summary);
  dvkErrorClear();
  return label;
}

// Groups are inserted without a kind text, so a non-empty one marks an annotation. Code that casts
// pUserData to a dictionary relies on this check first.
bool AnnotListIsItem(const CTreeNode* node) { return node && !node->csKind.empty(); }

// Returns the number of annotations, not of nodes: two annotations on one page make six items, two
// in each top group, and the result is 2. With no annotation to list the tree gets no groups at
// all and the result is 0.
int AnnotListBuild(CStaticTree& tree, ZPDoc* doc) {
  const int32_t pages = doc ? zpDocGetPageCount(doc) : 0;
  if (pages <= 0) return 0;
  // Inserted before it is known whether anything will go in it, because page items are added
  // during the walk. It is taken out again below if it stays empty.
  CTreeNode* pagesGroup = tree.InsertChild(uiText(150, "Pages"), nullptr);
  if (!pagesGroup) return 0;
  pagesGroup->bOpen = 1;
  std::vector<Listed> records;
  const wxString pageWord = uiText(274, "Page");
  for (int32_t i = 0; i < pages; i++) {
    ZPPage* page = zpDocGetPage(doc, i);
    if (!page) {
      dvkErrorClear();  // a page that cannot be loaded is skipped
      continue;
    }
    if (zpPageGetAnnotCount(page) > 0) {
      // Page indexes count from 0 and the labels from 1: index 0 is shown as page 1.
      CTreeNode* pageItem = tree.InsertChild(wxString::Format("%s %d", pageWord, int(i + 1)), pagesGroup);
      pageItem->bOpen = 1;
      int32_t n = 0;
      for (ZPAnnot* a = zpPageGetAnnotList(page); a && n < kMaxAnnotsPerPage; a = a->next, n++) {
        // An entry must also be found in the page's own annotation index by its dictionary; one
        // that is merely in the linked list is passed over.
        if (!listed(a) || zpPageGetAnnotIndex(page, a->dict) < 0) continue;
        addItem(tree, pageItem, a->dict, false);
        Listed record;
        const char* kind = subtypeName(a->dict);
        record.subtype = kind ? kind : "";
        // The title is an allocated copy: it is copied into the record and freed at once. A null
        // title leaves hasAuthor false.
        if (char* title = zpAnnotGetTitle(a->dict)) {
          record.author = title;
          record.hasAuthor = true;
          free(title);
        }
        record.page = i;
        record.dict = a->dict;
        records.push_back(std::move(record));
      }
      // The count above includes popups, links and widgets, so a page holding nothing else has an
      // item without children by now.
      if (!tree.HasChildren(pageItem)) tree.DeleteNode(pageItem, false);
    }
    // The records and tree nodes go on using the dictionaries after the page is released, so they
    // depend on the document keeping them alive, not on this page reference.
    zpPageRelease(page);
    dvkErrorClear();
  }
  if (!tree.HasChildren(pagesGroup)) {
    tree.DeleteNode(pagesGroup, false);
    return 0;
  }

  // A missing author sorts after every author.
  auto authorLess = [](const Listed& a, const Listed& b) {
    // When just one of the two has an author, that one is the lesser and comes first. The names
    // themselves are compared byte by byte, so case counts.
    if (a.hasAuthor != b.hasAuthor) return a.hasAuthor;
    return a.author < b.author;
  };
  auto authorEqual = [](const Listed& a, const Listed& b) { return a.hasAuthor == b.hasAuthor && a.author == b.author; };
  std::vector<Listed> byType = records;
  // Subtype leads so that equal subtypes end up side by side, which the grouping loop needs.
  // Highlight on page 1, Text on page 1, Highlight on page 3 become Highlight 1, Highlight 3, Text
  // 1. Being stable, the sort leaves full ties in page list order.
  std::stable_sort(byType.begin(), byType.end(), [&](const Listed& a, const Listed& b) {
    if (a.subtype != b.subtype) return a.subtype < b.subtype;
    if (a.page != b.page) return a.page < b.page;
    return authorLess(a, b);
  });
  CTreeNode* typesGroup = tree.InsertChild(uiText(153, "Types"), nullptr);
  typesGroup->bOpen = 1;
  CTreeNode* typeItem = nullptr;
  for (size_t i = 0; i < byType.size(); i++) {
    // A new group starts wherever the subtype differs from the previous record's. On the first
    // record typeItem is still null, so the test stops there and i - 1 is not evaluated at 0.
    if (!typeItem || byType[i].subtype != byType[i - 1].subtype)
      typeItem = tree.InsertChild(wxString::FromUTF8(byType[i].subtype), typesGroup);
    addItem(tree, typeItem, byType[i].dict, false);
  }

  // The last use of records, so it is moved instead of copied.
  std::vector<Listed> byAuthor = std::move(records);
  // Records of one author must be adjacent for the grouping below; within an author the order is
  // page, then subtype. Records without an author form the tail.
  std::stable_sort(byAuthor.begin(), byAuthor.end(), [&](const Listed& a, const Listed& b) {
    if (!authorEqual(a, b)) return authorLess(a, b);
    if (a.page != b.page) return a.page < b.page;
    return a.subtype < b.subtype;
  });
  CTreeNode* authorsGroup = tree.InsertChild(uiText(151, "Authors"), nullptr);
  authorsGroup->bOpen = 1;
  CTreeNode* authorItem = nullptr;
  for (size_t i = 0; i < byAuthor.size(); i++) {
    const Listed& r = byAuthor[i];
    if (!r.hasAuthor) {
      // Without an author: directly under the group, after every author's group.
      addItem(tree, authorsGroup, r.dict, true);
      continue;
    }
    // As with the types, the null test comes first and keeps index -1 from being read.
    if (!authorItem || !authorEqual(r, byAuthor[i - 1])) {
      // Grouping compares the raw bytes of T, while the label shown is the title as the engine
      // decodes it, taken from the group's first record.
      ichar* title = zpAnnotGetTitleIStr(r.dict);
      authorItem = tree.InsertChild(istrToWx(title), authorsGroup);
      free(title);
    }
    addItem(tree, authorItem, r.dict, true);
  }
  return int(byAuthor.size());
}

// An annotation has several items, so which one is returned depends on the selection. With an item
// selected under an author, the search begins at that author's group and finds the copy there or
// further down. If that fails, or a top group or nothing is selected, the whole tree is searched
// from its start.
CTreeNode* AnnotListFind(const CStaticTree& tree, ZPDict* dict) {
  if (!dict) return nullptr;
  // The selection stays in its top group: the search starts at the selected item's parent.
  if (CTreeNode* selected = tree.GetSelectedNode())
    if (CTreeNode* parent = tree.GetParentNode(selected); parent && parent != tree.GetRootNode())
      if (CTreeNode* found = findFrom(tree, parent, dict)) return found;
  return findFrom(tree, tree.GetFirstChild(tree.GetRootNode()), dict);
}

// Gathers the nodes before the caller changes the tree, so that a deletion can't cut off the walk.
// The limit bounds the result; SIZE_MAX takes all of them.
std::vector<CTreeNode*> AnnotListItemsOf(const CStaticTree& tree, ZPDict* dict, size_t limit) {
  std::vector<CTreeNode*> found;
  if (!dict) return found;
  for (const CTreeNode* node = tree.GetFirstChild(tree.GetRootNode()); node && found.size() < limit;
       node = tree.GetNextNode(node))
    if (node->pUserData == dict && AnnotListIsItem(node)) found.push_back(const_cast<CTreeNode*>(node));
  return found;
}

// Returns how many items the dictionary has, whether or not their text changed; RefreshItems takes
// 0 to mean that the annotation isn't listed. An empty label, a missing subtype or a missing
// colour leaves what the item already shows.
int AnnotListRelabel(CStaticTree& tree, ZPDict* dict) {
  const std::vector<CTreeNode*> items = AnnotListItemsOf(tree, dict, SIZE_MAX);
  for (CTreeNode* node : items) {
    const wxString label = AnnotListLabel(dict, node->nOwnerValue != 0);
    if (!label.empty()) tree.SetNodeText(node, label);
    const char* kind = subtypeName(dict);
    if (kind) tree.SetNodeKindText(node, wxString::FromUTF8(kind));
    COLORREF colour = 0;
    if (annotColour(dict, &colour)) tree.SetNodeMarkerColour(node, colour);
  }
  return int(items.size());
}

// The result tells RemoveItems whether nodes were destroyed. All pointers to the dictionary's
// deleted items are invalid afterwards.
int AnnotListDeleteItems(CStaticTree& tree, ZPDict* dict) {
  std::vector<CTreeNode*> items = AnnotListItemsOf(tree, dict, kMaxItemsOfDict);
  // Items have no children: deleting one leaves the others as they are.
  for (CTreeNode* node : items) tree.DeleteNode(node, false);
  return int(items.size());
}

// ---- The pane

CAnnotView::CAnnotView(wxWindow* parent, wxWindowID id)
    : wxPanel(parent, id, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxCLIP_CHILDREN) {
  m_pBar = new wxAuiToolBar(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxAUI_TB_HORIZONTAL);
  const wxSize icon = FromDIP(wxSize(16, 16));
  const wxString deleteText = uiText(kDeleteComment, "Delete comment");
  const wxString findText = uiText(kFindInComments, "Find in comments");
  m_pBar->AddTool(kDeleteComment, deleteText, wxArtProvider::GetBitmapBundle(wxART_DELETE, wxART_TOOLBAR, icon), deleteText);
  m_pBar->AddTool(kFindInComments, findText, wxArtProvider::GetBitmapBundle(wxART_FIND, wxART_TOOLBAR, icon), findText);
  m_pBar->Realize();
  m_pTree = new CStaticTreeCtrl(this, wxID_ANY);
  m_pTree->SetTextFont(8, false, false, "Arial Unicode MS");
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(m_pBar, 0, wxEXPAND);
  sizer->Add(m_pTree, 1, wxEXPAND | wxALL, 1);
  SetSizer(sizer);

  m_pBar->Bind(wxEVT_TOOL, [this](wxCommandEvent&) { OnDeleteComment(); }, kDeleteComment);
  m_pBar->Bind(wxEVT_TOOL, [](wxCommandEvent&) {
    if (ViewHost* host = ViewHost::Get()) host->RunCommand(kFindInComments);
  }, kFindInComments);
  // Runs whenever the toolbar updates its state: the tool is enabled just in editing mode with an
  // annotation selected, not a group. The leaf menu reaches OnDeleteComment without this test,
  // which is why the mode is checked again there.
  m_pBar->Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent& e) {
    ViewHost* host = ViewHost::Get();
    e.Enable(host && host->WorkMode() == kWorkModeEditing && AnnotListIsItem(m_pTree->GetSelectedNode()));
  }, kDeleteComment);
  // The leaf menu's "Delete" comes from the tree as the command.
  Bind(wxEVT_MENU, [this](wxCommandEvent&) { OnDeleteComment(); }, CStaticTreeCtrl::kDeleteCommentCommand);
  // These event types are found by registered name, so the strings must match the ones the tree
  // sends under exactly.
  Bind(wxEventTypeTag<wxCommandEvent>(RegisterWindowMessage("WM_STATICTREE_SEL_CHANGE")), &CAnnotView::OnSelChange, this);
  Bind(wxEventTypeTag<wxCommandEvent>(RegisterWindowMessage("WM_STATICTREE_PROPERTIES")), &CAnnotView::OnProperties, this);
  Bind(wxEventTypeTag<wxCommandEvent>(RegisterWindowMessage("WM_STATICTREE_CONTENTS_DICT")), &CAnnotView::OnContentsDict, this);
  m_pTree->Bind(wxEVT_KEY_UP, &CAnnotView::OnTreeKeyUp, this);
  // An item's text is edited in place as its annotation's contents, line breaks and all.
  m_pTree->m_editableText = [this](const CTreeNode* node, wxString* text) {
    std::u16string contents;
    // Returning false keeps the node from being edited: groups have no contents, and a list whose
    // document isn't active must not be written to.
    if (!AnnotListIsItem(node) || !LiveView()) return false;
    // The result is ignored on purpose of the flow: an annotation without contents leaves the
    // string empty and can still be given text.
    GetItemContents(node, &contents);
    std::u16string shown;
    // Turns each CR LF pair and each lone CR into one LF: "a\r\nb\rc" becomes "a\nb\nc". The CR of
    // a pair is dropped and its LF is copied on the next round.
    for (size_t i = 0; i < contents.size(); i++) {
      if (contents[i] == u'\r' && i + 1 < contents.size() && contents[i + 1] == u'\n') continue;
      shown.push_back(contents[i] == u'\r' ? u'\n' : contents[i]);
    }
    *text = istrToWx(reinterpret_cast<const ichar*>(shown.c_str()));
    return true;
  };
  Bind(wxEventTypeTag<wxCommandEvent>(RegisterWindowMessage("WM_STATICTREE_USER_EDIT_TEXT")), &CAnnotView::OnUserEditText,
       this);
  // The panel has no use for the focus itself; keys such as Delete are handled on the tree.
  Bind(wxEVT_SET_FOCUS, [this](wxFocusEvent&) { m_pTree->SetFocus(); });
  Bind(wxEVT_IDLE, &CAnnotView::OnIdle, this);
}

CAnnotView::~CAnnotView() = default;

// Removing nodes can change the selection, so the counter is raised to make OnSelChange ignore it.
// It is a count, not a flag, so that bracketed calls can nest. The generation goes up because node
// pointers taken earlier are now dead.
void CAnnotView::ClearTree() {
  ++m_nSelectingByCode;
  m_pTree->DeleteAllNodes();
  --m_nSelectingByCode;
  m_bFilled = false;
  m_nGeneration++;
  m_pTree->Refresh();
}

// Clears first, while the nodes still belong to the old document, and then takes over the new
// view. If the pane is hidden the tree stays empty, and OnIdle fills it once the pane is shown.
void CAnnotView::Reload(COrvaloUnekView* view) {
  ClearTree();
  m_pView = view;
  m_pDoc = view ? view->GetPdfDoc() : nullptr;
  FillTree(false);
}

// Does nothing if already filled or if the listed document isn't the active one, even with force;
// force just lifts the condition that the pane is on screen.
void CAnnotView::FillTree(bool force) {
  if (m_bFilled || (!force && !IsShownOnScreen()) || !LiveDoc()) return;
  ++m_nSelectingByCode;
  AnnotListBuild(*m_pTree, m_pDoc);
  --m_nSelectingByCode;
  // Set even when the build found nothing, so that a document without annotations isn't walked
  // again on each idle event.
  m_bFilled = true;
  m_pTree->Refresh();
}

// Drops the view and document pointers together with the nodes that point into that document.
// Another view than the listed one is ignored.
void CAnnotView::ForgetView(COrvaloUnekView* view) {
  if (!view || view != m_pView) return;
  ClearTree();
  m_pView = nullptr;
  m_pDoc = nullptr;
}

// The view pointer alone isn't enough: the same view may have loaded another document since, and
// then the listed dictionaries no longer belong to it.
bool CAnnotView::Shows(COrvaloUnekView* view) const {
  return view && view == m_pView && m_pDoc && view->GetPdfDoc() == m_pDoc;
}

// The gate for work that touches the document: null unless the listed view is the active one and
// still has the listed document. Callers ask again after steps that may have changed this.
COrvaloUnekView* CAnnotView::LiveView() const {
  ViewHost* host = ViewHost::Get();
  COrvaloUnekView* active = host ? host->ActiveView() : nullptr;
  return active && Shows(active) ? active : nullptr;
}

ZPDoc* CAnnotView::LiveDoc() const { return LiveView() ? m_pDoc : nullptr; }

// Skipped so that other idle handlers still run. Nothing is built while the pane is hidden, which
// keeps the page walk from slowing down work without the list.
void CAnnotView::OnIdle(wxIdleEvent& event) {
  event.Skip();
  if (!IsShownOnScreen()) return;
  ViewHost* host = ViewHost::Get();
  COrvaloUnekView* active = host ? host->ActiveView() : nullptr;
  // Another document became active, or the listed one was loaded again: the list follows.
  if (active && active->GetPdfDoc() && !Shows(active)) {
    Reload(active);
  } else if (active && !m_bFilled) {
    FillTree(false);
  }
}

// No item for the dictionary means the annotation is new to the list, so the tree is built afresh.
// That invalidates node pointers: callers must go on with the dictionary, not with a node.
void CAnnotView::RefreshItems(ZPDict* dict) {
  if (!dict) return;
  if (AnnotListRelabel(*m_pTree, dict) == 0) {
    if (COrvaloUnekView* view = LiveView()) Reload(view);
    return;
  }
  m_pTree->Refresh();
}

// The generation moves just when items really went, so node pointers held elsewhere aren't
// discarded for nothing.
void CAnnotView::RemoveItems(ZPDict* dict) {
  if (!dict) return;
  ++m_nSelectingByCode;
  if (AnnotListDeleteItems(*m_pTree, dict) > 0) m_nGeneration++;
  --m_nSelectingByCode;
  m_pTree->Refresh();
}

// Follows a selection made on the page. A null or unlisted dictionary selects no node, and the
// counter keeps the change from navigating back to the page.
void CAnnotView::SelectDict(ZPDict* dict) {
  ++m_nSelectingByCode;
  m_pTree->SelectNode(dict ? AnnotListFind(*m_pTree, dict) : nullptr, false);
  --m_nSelectingByCode;
}

void CAnnotView::SelectItem(CTreeNode* node) {
  ++m_nSelectingByCode;
  m_pTree->SelectNode(node, false);
  --m_nSelectingByCode;
}

// Reacts to the user's choices only; selections made by code arrive with the counter raised and
// are dropped.
void CAnnotView::OnSelChange(wxCommandEvent& event) {
  if (m_nSelectingByCode) return;
  auto* node = static_cast<CTreeNode*>(event.GetClientData());
  if (!AnnotListIsItem(node)) return;
  // Held during navigation, because selecting the annotation on the page may come back here as a
  // selection change.
  ++m_nSelectingByCode;
  GoToAnnot(static_cast<ZPDict*>(node->pUserData));
  --m_nSelectingByCode;
  // A test driver reads what the choice selected.
  if (ViewAppState* app = GetViewAppState()) app->WriteTestState();
}

void CAnnotView::GoToAnnot(ZPDict* dict) {
  COrvaloUnekView* view = LiveView();
  // ReplaceContents switches m_bGoTo off to edit without moving the view, which turns this call
  // into a no-op.
  if (!m_bGoTo || !dict || !view) return;
  const int32_t page = zpDocFindAnnotPage(m_pDoc, dict);
  if (page < 0) {
    dvkErrorClear();
    return;  // not on a page: it cannot be shown
  }
  // An unreadable rectangle isn't fatal: the error is cleared and the page is still shown.
  ZPRect rect{};
  if (zpAnnotGetRect(dict, &rect) != 0) dvkErrorClear();
  if (view->GetMouseMode() != MOUSE_MODE_HAND) view->ResetMouseMode();
  // GetCurPageNum and page count from 0, GoToPageNum from 1: an annotation on page index 4 calls
  // for GoToPageNum(5).
  if (view->GetCurPageNum() != page) view->GoToPageNum(page + 1);
  view->ShowPageRect(page, rect);
  view->SelectAnnotationInLayer(dict);
}

// Shows the annotation, then writes its text by one of three ways: a free text note, another note,
// or no live note at all. Returns 0, or an error code with the message set for the caller to
// display.
int CAnnotView::SetAnnotContents(ZPDict* dict, const wxString& text) {
  COrvaloUnekView* view = LiveView();
  if (!view || !dict) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "The comment is not in the active document");
    return DVK_ERR_INVALID_ARG;
  }
  // Selected before going there; the tree is then repainted at once, so the choice is visible
  // while the text is being written.
  if (CTreeNode* node = AnnotListFind(*m_pTree, dict)) SelectItem(node);
  GoToAnnot(dict);
  m_pTree->Refresh();
  m_pTree->Update();
  const std::u16string contents = IstrFromWxString(text);
  int rc = 0;
  // Looked up after GoToAnnot, since going to a page can be what brings its note into being.
  CAnnotMaster* master = view->GetAnnotMaster();
  CAnnotMovableRect* object = master ? master->FindByDict(dict) : nullptr;
  if (object && object->m_nObjType == ANNOT_OBJ_NOTE && object->m_nKind == ZPANNOT_FREETEXT) {
    // Its words are drawn by its appearance: laid out there as the properties dialog does.
    auto* note = static_cast<CAnnotNote*>(object);
    rc = AnnotNoteSetFreeText(note, contents);
    if (rc == 0) view->RedrawEditedArea(note->m_nPage, note->GetAnnot()->rect);
  } else if (object && object->m_nObjType == ANNOT_OBJ_NOTE) {
    // The note keeps the texts it writes back: it takes the new contents and writes them.
    auto* note = static_cast<CAnnotNote*>(object);
    // Copies, not references: SetTexts replaces all four texts together, and the pointers passed
    // must not lead into the strings it is overwriting.
    const std::u16string subject = note->GetSubject(), author = note->GetAuthor(), date = note->GetDate();
    note->SetTexts(subject.c_str(), author.c_str(), date.c_str(), contents.c_str());
    rc = note->UpdateAnnot();
  } else {
    // Returns without a refresh of its own because ReplaceContents does one. The two functions
    // call each other but can't loop: this branch is taken when there is no live note, and
    // ReplaceContents calls back only when there is one.
    rc = ReplaceContents(AnnotListFind(*m_pTree, dict), text);
    return rc;
  }
  if (rc == 0) RefreshItems(dict);
  return rc;
}

// Changes the text while the view stays where it is, so that many annotations can be changed
// without a jump for each. A group or null node, or a list that isn't live, gives an error.
int CAnnotView::ReplaceContents(CTreeNode* node, const wxString& text) {
  ZPDict* dict = AnnotListIsItem(node) ? static_cast<ZPDict*>(node->pUserData) : nullptr;
  COrvaloUnekView* view = LiveView();
  if (!dict || !view) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "The comment is not in the active document");
    return DVK_ERR_INVALID_ARG;
  }
  // The former value is kept and put back on both ways out, instead of being set to true, so a
  // caller that had navigation off still has it off.
  const bool goTo = m_bGoTo;
  m_bGoTo = false;
  int rc = 0;
  CAnnotMaster* master = view->GetAnnotMaster();
  CAnnotMovableRect* object = master ? master->FindByDict(dict) : nullptr;
  if (object && object->m_nObjType == ANNOT_OBJ_NOTE) {
    // A page the view shows: through its note, without going to it.
    rc = SetAnnotContents(dict, text);
    m_bGoTo = goTo;
    return rc;
  }
  SelectItem(node);
  const int32_t index = zpDocFindAnnotPage(m_pDoc, dict);
  // The page reference must be held as long as annot is used, since the record is found through
  // that page. It is released once, after all branches, and not at all if loading failed.
  ZPPage* page = index >= 0 ? zpDocGetPage(m_pDoc, index) : nullptr;
  ZPAnnot* annot = page ? zpPageFindAnnot(page, dict) : nullptr;
  if (!annot) {
    rc = DVK_ERR_INVALID_ARG;
    DVKERR(rc, "%s", "The comment is not on a page of the document");
  } else if (annot->kind == ZPANNOT_FREETEXT) {
    // Its text is drawn in its appearance, which a change of its contents alone would not follow.
    rc = AnnotFreeTextSetText(view, index, annot, IstrFromWxString(text));
    if (rc == 0) view->RedrawEditedArea(index, annot->rect);
  } else {
    const std::u16string contents = IstrFromWxString(text);
    rc = zpAnnotSetContents(m_pDoc, annot, contents.c_str());
    if (rc == 0) zpPageSetEdited(page);
  }
  if (page) zpPageRelease(page);
  // The document is marked modified and the items relabelled just after a successful write; on
  // failure the tree goes on showing the old text.
  if (rc == 0) {
    if (COrvaloUnekDoc* doc = view->GetDocument()) doc->SetModifiedFlag(true);
    RefreshItems(dict);
  }
  m_bGoTo = goTo;
  return rc;
}

void CAnnotView::OnProperties(wxCommandEvent& event) {
  ShowAnnotProperties(static_cast<CTreeNode*>(event.GetClientData()));
}

void CAnnotView::ShowAnnotProperties(CTreeNode* node) {
  if (!AnnotListIsItem(node)) return;
  // Taken from the node early: RefreshItems at the end works by dictionary and may rebuild the
  // tree.
  auto* dict = static_cast<ZPDict*>(node->pUserData);
  SelectItem(node);
  GoToAnnot(dict);
  COrvaloUnekView* view = LiveView();
  CAnnotMaster* master = view ? view->GetAnnotMaster() : nullptr;
  // The note is there once its page is built.
  if (view && view->GetCanvas()) view->GetCanvas()->Update();
  // An annotation without a live note has no properties to show here; it is merely selected and
  // brought into view.
  CAnnotMovableRect* object = master ? master->FindByDict(dict) : nullptr;
  if (!object || object->m_nObjType != ANNOT_OBJ_NOTE) return;
  static_cast<CAnnotNote*>(object)->ShowProperties();
  RefreshItems(dict);
}

// The end of editing in place. The engine's message is shown before the error is cleared, as
// clearing it would lose the text.
void CAnnotView::OnUserEditText(wxCommandEvent& event) {
  auto* node = static_cast<CTreeNode*>(event.GetClientData());
  if (!AnnotListIsItem(node)) return;
  if (SetAnnotContents(static_cast<ZPDict*>(node->pUserData), event.GetString()) != 0) {
    AfxMessageBox(wxString::FromUTF8(dvkErrorGetMessage()), MB_OK | MB_ICONERROR);
    dvkErrorClear();
  }
}

void CAnnotView::OnContentsDict(wxCommandEvent& event) { EditContents(static_cast<ZPDict*>(event.GetClientData())); }

// Works from the dictionary, so the node is looked up only after the dialog closes, when the tree
// may have changed. Any answer but OK or the properties button leaves the annotation alone.
void CAnnotView::EditContents(ZPDict* dict) {
  if (!dict || !LiveView()) return;
  CDLG_TreeNodeText dialog(this);
  dialog.m_strNodeText = AnnotListLabel(dict, false);
  const char* kind = subtypeName(dict);
  dialog.m_strCaption = wxString::FromUTF8(kind ? kind : "");
  const int answer = dialog.DoModal();
  if (answer == IDOK) {
    if (SetAnnotContents(dict, dialog.m_strNodeText) != 0) {
      AfxMessageBox(wxString::FromUTF8(dvkErrorGetMessage()), MB_OK | MB_ICONERROR);
      dvkErrorClear();
    }
  } else if (answer == CDLG_TreeNodeText::IDC_PROPERTIES) {
    if (CTreeNode* node = AnnotListFind(*m_pTree, dict)) ShowAnnotProperties(node);
  }
}

// A single annotation goes without a question; a node with children asks first. False means the
// user declined.
bool CAnnotView::ConfirmGroupDelete(CTreeNode* node) {
  if (!m_pTree->HasChildren(node)) return true;
  return AfxMessageBox(uiText(90, "Delete all the comments in this group?"), MB_OKCANCEL | MB_ICONQUESTION) == IDOK;
}

void CAnnotView::OnDeleteComment() {
  ViewHost* host = ViewHost::Get();
  // Without a host there is no mode to forbid it, so the command goes on.
  if (host && host->WorkMode() != kWorkModeEditing) {
    AfxMessageBox(uiText(602, "This operation is not available in the current Work Mode.\nPlease changes modes using "
                              "Tools->Work Mode->Editing"),
                  MB_OK | MB_ICONERROR);
    return;
  }
  CTreeNode* node = m_pTree->GetSelectedNode();
  if (!node || !ConfirmGroupDelete(node)) return;
  DeleteItem(node);
  // Groups left without items go, from the deepest up.
  for (bool again = true; again;) {
    again = false;
    // Each deletion ends the pass, because the walk can't continue from a deleted node. Removing
    // the last annotation of page 3 empties that page's group, which goes in one pass; if the
    // pages group is then empty too, the next pass takes it.
    for (CTreeNode* n = m_pTree->GetFirstChild(m_pTree->GetRootNode()); n; n = m_pTree->GetNextNode(n))
      if (!AnnotListIsItem(n) && !m_pTree->HasChildren(n)) {
        ++m_nSelectingByCode;
        m_pTree->DeleteNode(n, false);
        --m_nSelectingByCode;
        m_nGeneration++;
        again = true;
        break;
      }
  }
  m_pTree->Refresh();
}

// Deletes an annotation, or a group with all it holds, by recursion. Node pointers taken before
// the call may be dead after it, as one annotation's items vanish from every top group.
void CAnnotView::DeleteItem(CTreeNode* node) {
  if (!node) return;
  // The children first: each annotation's items go wherever they are in the tree, so the walk
  // starts again from the group's first child every time.
  while (CTreeNode* child = m_pTree->GetFirstChild(node)) {
    // Counted before and after because the child may be gone after the call and can't be asked. A
    // group of two annotations goes 2, 1, 0; a count that doesn't fall ends the loop.
    const size_t before = [&] {
      size_t n = 0;
      for (CTreeNode* c = m_pTree->GetFirstChild(node); c; c = c->pSibling) n++;
      return n;
    }();
    DeleteItem(child);
    size_t after = 0;
    for (CTreeNode* c = m_pTree->GetFirstChild(node); c; c = c->pSibling) after++;
    if (after >= before) break;  // nothing went: never loop on an item that stays
  }
  // A group is nothing but a tree node, so no engine call is needed for it.
  if (!AnnotListIsItem(node)) {
    ++m_nSelectingByCode;
    m_pTree->DeleteNode(node, false);
    --m_nSelectingByCode;
    m_nGeneration++;
    return;
  }
  // Read first, since RemoveItems destroys the node it comes from.
  auto* dict = static_cast<ZPDict*>(node->pUserData);
  RemoveItems(dict);  // node is gone from here on
  COrvaloUnekView* view = LiveView();
  if (!view) return;
  CAnnotMaster* master = view->GetAnnotMaster();
  CAnnotMovableRect* object = master ? master->FindByDict(dict) : nullptr;
  int rc = 0;
  if (object && object->m_nObjType == ANNOT_OBJ_NOTE) {
    rc = static_cast<CAnnotNote*>(object)->Delete(false);
  } else {
    // No live note: the engine takes the annotation off its page, without undo.
    const int32_t index = zpDocFindAnnotPage(m_pDoc, dict);
    ZPPage* page = index >= 0 ? zpDocGetPage(m_pDoc, index) : nullptr;
    if (page) {
      ZPRect rect{};
      // Fetched before the deletion: the area has to be redrawn afterwards, when the annotation
      // can no longer be asked for it.
      if (zpAnnotGetRect(dict, &rect) != 0) dvkErrorClear();
      if (ZPAnnot* annot = zpPageFindAnnot(page, dict)) {
        // Without undo nothing brings the record back.
        rc = zpAnnotDelete(page, annot);
        // Freed only on success; after a failed deletion the page may still refer to the record.
        if (rc == 0) zpAnnotFree(annot);
      } else {
        // Without an annotation record the entry is removed by its position; no position means
        // there is nothing to remove, which counts as success.
        const int32_t at = zpPageGetAnnotIndex(page, dict);
        rc = at >= 0 ? zpPageDeleteAnnot(page, at, 0) : 0;
      }
      if (rc == 0) {
        zpPageSetEdited(page);
        view->RedrawEditedArea(index, rect);
        if (COrvaloUnekDoc* doc = view->GetDocument()) doc->SetModifiedFlag(true);
      }
      zpPageRelease(page);
    }
  }
  if (rc != 0) {
    AfxMessageBox(wxString::FromUTF8(dvkErrorGetMessage()), MB_OK | MB_ICONERROR);
    dvkErrorClear();
  }
  // The tree may have moved its selection to a neighbouring item, so the page's selection is
  // brought into line with it.
  if (CTreeNode* selected = m_pTree->GetSelectedNode(); AnnotListIsItem(selected))
    view->SelectAnnotationInLayer(static_cast<ZPDict*>(selected->pUserData));
}

// Delete and Backspace act on the selected node; other keys are passed on to the tree's own
// handling.
void CAnnotView::OnTreeKeyUp(wxKeyEvent& event) {
  const int key = event.GetKeyCode();
  if (key != WXK_DELETE && key != WXK_BACK) {
    event.Skip();
    return;
  }
  CTreeNode* node = m_pTree->GetSelectedNode();
  if (node && ConfirmGroupDelete(node)) DeleteItem(node);
  m_pTree->Refresh();
}

// ---- The find dialog's walk

CTreeNode* CAnnotView::FirstItem() const { return m_pTree->GetFirstChild(m_pTree->GetRootNode()); }

// Walks over groups as well as annotations. A caller can take each node as it comes, because
// GetItemContents returns false for a group and SetItemContents leaves it alone.
CTreeNode* CAnnotView::NextItem(const CTreeNode* node) const { return m_pTree->GetNextNode(node); }

// False for a group, for a list that isn't live and for an annotation without contents; text is
// then untouched. A null text just asks whether there are contents.
bool CAnnotView::GetItemContents(const CTreeNode* node, std::u16string* text) const {
  if (!AnnotListIsItem(node) || !LiveDoc()) return false;
  ichar* contents = zpAnnotGetContents(static_cast<ZPDict*>(node->pUserData));
  if (!contents) return false;
  if (text) *text = contents;
  free(contents);
  return true;
}

int CAnnotView::SetItemContents(CTreeNode* node, const wxString& text) {
  // A group counts as success with nothing changed, so a replace over the whole walk isn't stopped
  // by it.
  if (!AnnotListIsItem(node)) return 0;
  return SetAnnotContents(static_cast<ZPDict*>(node->pUserData), text);
}

// ---- Test state

std::string AnnotViewStateJson(CAnnotView* pane, const wxPoint& origin) {
  if (!pane) return "null";
  CStaticTreeCtrl* tree = pane->GetTree();
  std::string items = "[";
  const wxSize client = tree->GetClientSize();
  for (CTreeNode* node = tree->GetFirstChild(tree->GetRootNode()); node; node = tree->GetNextNode(node)) {
    int depth = 0;
    bool shown = true;
    // Counts the ancestors below the root: a top group has depth 0, a page item 1 and an
    // annotation under it 2. One closed ancestor is enough to hide the node.
    for (CTreeNode* up = node->pParent; up && up != tree->GetRootNode(); up = up->pParent) {
      depth++;
      shown = shown && up->bOpen;
    }
    std::string rect = "null";
    const wxRect& r = node->rNode;
    // Only rows wholly inside the tree's height get a rectangle. GetBottom is y + height - 1, so
    // in a client height of 100 a 20 high row at y 80 ends at 99 and counts, while one at 81
    // doesn't.
    if (shown && pane->IsShownOnScreen() && r.height > 0 && r.y >= 0 && r.GetBottom() < client.y) {
      // Positions are relative to origin, and the last two numbers are the right and bottom edges,
      // not a width and height.
      const wxPoint at = tree->ClientToScreen(r.GetTopLeft()) - origin;
      rect = "[" + std::to_string(at.x) + ", " + std::to_string(at.y) + ", " + std::to_string(at.x + r.width) + ", " +
             std::to_string(at.y + r.height) + "]";
    }
    // The string starts as "[", so a size above 1 means an entry is already there and a comma is
    // due.
    items += (items.size() > 1 ? ", " : "") + std::string("{\"label\": ") + dvkJsonQuote(node->csLabel.utf8_string()) +
             ", \"kind\": " + dvkJsonQuote(node->csKind.utf8_string()) + ", \"depth\": " + std::to_string(depth) +
             ", \"selected\": " + (node == tree->GetSelectedNode() ? "true" : "false") + ", \"rect\": " + rect + "}";
  }
  items += "]";
  std::string selected = "null";
  COrvaloUnekView* view = pane->GetView();
  ViewHost* host = ViewHost::Get();
  // The page's selection is reported only while the listed document is the active one; otherwise
  // it stays null. A selected annotation without contents gives an empty string instead, so the
  // two cases can be told apart.
  if (view && host && host->ActiveView() == view && pane->Shows(view))
    if (CAnnotMaster* master = view->GetAnnotMaster())
      if (ZPDict* dict = master->GetSelectedDict()) {
        ichar* contents = zpAnnotGetContents(dict);
        selected = dvkJsonQuote(istrToWx(contents).utf8_string());
        free(contents);
      }
  std::string tools;
  // Writes one entry per tool, keyed by its command id, with null where the pane is hidden or the
  // tool has no width.
  for (int id : {CAnnotView::kDeleteComment, CAnnotView::kFindInComments}) {
    const wxRect r = pane->GetToolBar()->GetToolRect(id);
    std::string rect = "null";
    if (pane->IsShownOnScreen() && r.width > 0) {
      const wxPoint at = pane->GetToolBar()->ClientToScreen(r.GetTopLeft()) - origin;
      rect = "[" + std::to_string(at.x) + ", " + std::to_string(at.y) + ", " + std::to_string(at.x + r.width) + ", " +
             std::to_string(at.y + r.height) + "]";
    }
    tools += (tools.empty() ? "\"" : ", \"") + std::to_string(id) + "\": " + rect;
  }
  return "{\"shown\": " + std::string(pane->IsShownOnScreen() ? "true" : "false") + ", \"tools\": {" + tools + "}" +
         ", \"filled\": " +
         (pane->IsFilled() ? "true" : "false") + ", \"items\": " + items + ", \"selectedOnPage\": " + selected + "}";
}
