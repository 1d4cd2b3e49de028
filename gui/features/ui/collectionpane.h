// The portfolio pane: the files of the active document's portfolio in one column, each with the
// picture of its kind and its name. Selecting a member shows it in the document window; members
// are added (tool bar or dropped files), removed, reordered by dragging, exported and inspected.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <wx/colour.h>
#include <wx/gdicmn.h>
#include <wx/image.h>
#include <wx/panel.h>

#include "gui/features/ui/celldraglist.h"

class COrvaloUnekDoc;
class COrvaloUnekView;
class ThumbnailWorker;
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

// Where the parts of a member's cell go, in the cell's pixels. The picture is the member's first
// page fitted into the picture size and centred on it, or, for a member without one (not a PDF, or
// a PDF not drawn yet), the fixed placeholder rectangle {37, 13, 113, 120} at 96 DPI that holds its
// kind's picture. The shadow lies on the picture's right and along its bottom, the label under it.
struct CollectionCellLayout {
  wxRect picture;
  wxRect shadow[2];
  wxRect label;  // empty for an empty text
  bool placeholder = false;
};
// page: the drawn page's size in pixels, or 0 x 0 without one; text: the label's size.
CollectionCellLayout CollectionCellLayoutFor(int dpiX, int dpiY, wxSize page, wxSize text);

// The text under a cell: the member's display name on one line (control characters become
// spaces), shortened in the middle to "head…tail" when it is wider than width pixels as measure
// measures it, so that the start and the extension stay; "…" when not even one character fits.
wxString CollectionLabelText(const std::string& utf8Name, int width, const std::function<int(const wxString&)>& measure);

// A member's cell of side × side pixels with its mask as the alpha channel: the picture (scaled to
// the layout's picture when it has another size, or the fill colour where there is none) and the
// label (its text drawn on an image of the label's size) opaque, the shadow opaque black, the rest
// transparent. An empty image for a side that is not positive.
wxImage CollectionCellImage(const CollectionCellLayout& layout, int side, const wxImage& picture, const wxImage& label,
                            const wxColour& fill);

// The cell as the list shows it, without alpha: where the mask is transparent the list's background;
// a selected cell (or the drop target of a drag) lies on the highlight colour and its opaque parts
// are blended half with it.
wxImage CollectionCellShown(const wxImage& cell, const wxColour& background, const wxColour& highlight, bool selected);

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
// One member of the portfolio in portfolio order. The kind and the drawn page come from the
// member; the cell and the label are a cache, made when the cell is first drawn.
struct CollectionInfo {
  uint8_t kind = 0;          // ZPEXTFILE_*
  wxImage page;              // the first page of a PDF member, fitted to the picture size; empty until drawn
  wxImage cell;              // the cell with its mask (alpha), empty until made
  bool placeholder = false;  // the cell shows the placeholder rectangle
  bool labelMade = false;
  wxString label;
};

class CollectionList;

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
  // Stops the worker; the next LoadCollection starts it again.
  void WaitForWorker();

  // The list's rows as shown, for the window tests: a JSON array of {"name", "kind", "label",
  // "selected", "picture", "placeholder", "rect", "cell"} with picture true once a PDF member shows
  // its first page, label the text under the cell, rect the row and cell the member's cell, each
  // [left, top, right, bottom] in pixels from origin (null while off the screen).
  std::string StateJson(const wxPoint& origin) const;
  // The member indexes selected, ascending.
  std::vector<int32_t> SelectedMembers() const;
  CollectionList* GetList() const { return m_list; }
  const std::vector<CollectionInfo>& Records() const { return m_records; }
  // The member's cell in the list's client pixels; empty while it is off the screen.
  wxRect CellRect(int32_t member) const;

  void DeleteSelectedMembers();
  void ReorderMembers(COrvaloUnekView* view, const std::vector<int32_t>& dragged, int32_t drop);
  void OnAddItems();
  void OnItemProperties();
  void AddDroppedFiles(const std::vector<std::string>& paths);
  // The arrow keys without Shift, as in the thumbnail list: the member after or before the
  // selection is selected alone and shown.
  void MoveSelection(int key);

 private:
  friend class CollectionList;
  COrvaloUnekView* ActiveView() const;
  ZPDoc* Portfolio() const;
  // A member became selected in the list: it is shown in the document window.
  void OnSelected(int32_t index);
  void Select(const std::vector<int32_t>& members);
  // The first pages of PDF members are drawn by a worker that opens the members' own files (never
  // the document the window edits).
  void StartWorker();
  // The member's cell, made when it has none (its picture, its mask and its label).
  const wxImage& OnGetDispInfo(int32_t item);
  wxImage LoadMemberThumbnail(int32_t item) const;
  wxImage LoadKindBitmap(uint8_t kind, const wxSize& size) const;
  wxImage BuildMemberMask(int32_t item, const wxImage& picture, bool placeholder);
  void DropCells();

  wxToolBar* m_bar = nullptr;
  CollectionList* m_list = nullptr;
  COrvaloUnekDoc* m_doc = nullptr;
  ZPDoc* m_portfolio = nullptr;
  std::vector<CollectionInfo> m_records;
  std::unique_ptr<ThumbnailWorker> m_worker;
  uint64_t m_generation = 0;     // answers of an older list are dropped
  std::shared_ptr<CollectionPane*> m_alive;
  bool m_filling = false;
};

// The list inside the pane: one square cell per member, owner drawn, many selectable; a drag of
// the selection onto another member reorders the portfolio.
class CollectionList : public CellDragList {
 public:
  CollectionList(CollectionPane* pane, wxWindowID id);
  void OnDrawItem(wxDC& dc, const wxRect& rect, size_t n) const override;
  void OnDrawBackground(wxDC& dc, const wxRect& rect, size_t n) const override;
  wxCoord OnMeasureItem(size_t n) const override;
  int GetItemCount() const { return int(GetRowCount()); }
  // The cell of a row of the rectangle (the cell is centred in its row).
  wxRect CellIn(const wxRect& row) const;

 private:
  bool MayDrag() const override;
  void ItemClicked(int32_t item) override;
  void ItemsDropped(const std::vector<int32_t>& dragged, int32_t drop) override;
  void OnKeyDown(wxKeyEvent& event);

  CollectionPane* m_pane;
};

// The portfolio pane's state for the window tests ("null" when pane is not the portfolio pane).
std::string CollectionPaneStateJson(wxWindow* pane, const wxPoint& origin);
