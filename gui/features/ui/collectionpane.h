// The portfolio pane: the files of the active document's portfolio in one column, each with the
// picture of its kind and its name. Selecting a member shows it in the document window; members
// are added (tool bar or dropped files), removed, reordered by dragging, exported and inspected.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <wx/image.h>
#include <wx/panel.h>

class COrvaloUnekDoc;
class COrvaloUnekView;
class PageRenderThread;
struct PageRenderResult;
class wxImageList;
class wxListCtrl;
class wxListEvent;
class wxMouseEvent;
class wxToolBar;
struct ZPDoc;

// ---- The rules, without a window ------------------------------------------------------------------
// The pane's tool bar commands.
enum : int {
  ID_COLLECTION_ADD = 40009,
  ID_COLLECTION_REMOVE = 40010,
  ID_COLLECTION_EXPORT = 40004,
  ID_COLLECTION_PROPERTIES = 40012,
};

// Cell geometry, fixed by the screen's horizontal DPI: cell DPI × 150 / 96, picture DPI × 105 / 96,
// the picture's offset inside the cell half their difference.
struct CollectionCellGeometry {
  int cell;
  int picture;
  int offset;
};
CollectionCellGeometry CollectionCellGeometryFor(int dpi);

// A member's cell picture of side × side pixels: the page fitted into side − shadow pixels and
// centred, a drop shadow of shadow pixels on its right and along its bottom (black, opaque), the
// rest transparent. An empty image for a page or side that is empty, or a shadow outside 0..side/4.
wxImage CollectionMemberCell(const wxImage& page, int side, int shadow);

// The freedesktop icon name that stands for a member of the kind (ZPEXTFILE_*): the first page of
// a PDF member is a document, then picture, media and other files.
const char* CollectionKindIcon(uint8_t kind);

// What the pane's commands need to know.
struct CollectionPaneFacts {
  bool portfolio = false;      // the active document is a portfolio or a member of one
  bool mayAssemble = false;    // its permissions let pages be assembled (1024)
  bool docProperties = false;  // the frame's document-properties command may run
  int selected = 0;            // members selected in the list
};
bool CollectionPaneCommandEnabled(int command, const CollectionPaneFacts& facts);
// Whether the export command may run: a page view with a PDF document that allows assembling and
// is, or belongs to, a portfolio.
bool CollectionExportEnabled(bool pageView, bool pdfDoc, bool mayAssemble, bool portfolio);

// What a delete of the selection does: nothing without a selection, refused when every member is
// selected (a portfolio keeps a member), else the members go.
enum CollectionDeleteCheck { COLLECTION_DELETE_NOTHING, COLLECTION_DELETE_ALL_REFUSED, COLLECTION_DELETE_GO };
CollectionDeleteCheck CollectionDeleteCheckFor(int selected, int count);

// One move of the engine's portfolio reorder: member from next to member to, before it or after it.
struct CollectionMove {
  int32_t from;
  int32_t to;
  bool before;
};
// The moves that take the dragged members (ascending) as one block to the drop member: before it
// when it comes before the first dragged member, else after it; none when the drop member is one
// of the dragged or out of range. The order the moves leave goes to order when given (member
// indexes of the order before the reorder).
std::vector<CollectionMove> CollectionReorderMoves(const std::vector<int32_t>& dragged, int32_t drop, int32_t count,
                                                   std::vector<int32_t>* order = nullptr);
// The dropped paths that a portfolio takes, in drop order: no folders, only the file kinds the
// engine accepts into portfolios.
std::vector<std::string> CollectionDroppedFiles(const std::vector<std::string>& paths);

// ---- The pane ---------------------------------------------------------------------------------
class CollectionPane : public wxPanel {
 public:
  CollectionPane(wxWindow* parent, wxWindowID id);
  // Waits for the worker that draws the members' first pages.
  ~CollectionPane() override;

  // Lists the portfolio of the document (the portfolio itself or the parent of its shown member);
  // an empty list for a document that is neither. 0.
  int LoadCollection(COrvaloUnekDoc* doc);
  // Empties the list.
  void Clear(bool redraw);
  // Clear, then LoadCollection.
  int Reload(COrvaloUnekDoc* doc);
  // The names the frame's panes code calls.
  int Load(COrvaloUnekDoc* doc) { return LoadCollection(doc); }
  int Reset() {
    Clear(true);
    return 0;
  }
  int Refill(COrvaloUnekDoc* doc) { return Reload(doc); }
  // Whether the list shows the files of that document's portfolio.
  bool ShowsDocument(const COrvaloUnekDoc* doc) const { return doc && doc == m_doc; }
  // Whether the list shows that portfolio for that document as it is now.
  bool Shows(COrvaloUnekDoc* doc, ZPDoc* portfolio) const;

  // The list's rows as shown, for the window tests: a JSON array of {"name", "kind", "selected",
  // "picture", "rect"} with picture true once a PDF member shows its first page and rect [left,
  // top, right, bottom] in pixels from origin (null while off the screen).
  std::string StateJson(const wxPoint& origin) const;
  // The member indexes selected, ascending.
  std::vector<int32_t> SelectedMembers() const;
  wxListCtrl* GetList() const { return m_list; }

  void DeleteSelectedMembers();
  void ReorderMembers(COrvaloUnekView* view, const std::vector<int32_t>& dragged, int32_t drop);
  void OnAddItems();
  void OnItemProperties();
  void AddDroppedFiles(const std::vector<std::string>& paths);

 private:
  COrvaloUnekView* ActiveView() const;
  ZPDoc* Portfolio() const;
  void OnSelected(wxListEvent& event);
  void OnBeginDrag(wxListEvent& event);
  void OnDragUp(wxMouseEvent& event);
  void Select(const std::vector<int32_t>& members);
  // The first pages of PDF members are drawn one member at a time, each on a worker that opens the
  // member's own file (never the document the window edits); from is the first member to look at.
  void RenderMembersFrom(int32_t from);
  void OnMemberRendered(int32_t member, PageRenderResult& result);
  void StopRendering();
  void ResetImages();

  wxToolBar* m_bar = nullptr;
  wxListCtrl* m_list = nullptr;
  wxImageList* m_images = nullptr;
  COrvaloUnekDoc* m_doc = nullptr;
  ZPDoc* m_portfolio = nullptr;
  std::vector<int32_t> m_dragged;
  std::vector<bool> m_pictured;  // per row: the row shows its first page
  std::unique_ptr<PageRenderThread> m_renderer;
  uint64_t m_generation = 0;     // answers of an older list are dropped
  std::shared_ptr<CollectionPane*> m_alive;
  int m_side = 0;                // the picture's side in pixels
  bool m_filling = false;
};

// The portfolio pane's state for the window tests ("null" when pane is not the portfolio pane).
std::string CollectionPaneStateJson(wxWindow* pane, const wxPoint& origin);
