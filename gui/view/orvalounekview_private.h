// The page view's layout: where each page lies on the scrolling surface, the zoom and its modes,
// scrolling to pages and rectangles, the current page from the scroll position, and the conversions
// between page, view and client coordinates.
//
// A plain class that the page view owns. What it would read from the view's window (client size,
// logical DPI, scroll position, whether a vertical scroll bar shows) is handed in as a
// ViewWindowState; what it reads from the document goes through LayoutPageSource. Operations that
// scroll change the state's scroll position, which the view then applies to its window.
//
// Coordinate spaces: page space is points of a page's displayed crop box (y up); view space is
// whole pixels of the laid-out surface (y down, origin at the top-left of the scroll area); client
// space is view space minus the scroll position.
#pragma once
#include <cstdint>
#include "runtime/quad.h"
#include "runtime/zpmatrix.h"

struct ZPDoc;

// A point and a rectangle in view or client pixels.
struct ViewPoint {
  int32_t x;
  int32_t y;
};

struct ViewRect {
  int32_t left;
  int32_t top;
  int32_t right;
  int32_t bottom;
  int32_t Width() const { return right - left; }
  int32_t Height() const { return bottom - top; }
};

// What the layout reads from the view's window.
struct ViewWindowState {
  int32_t clientWidth = 0;
  int32_t clientHeight = 0;
  int32_t dpiX = 96;  // logical DPI of a client DC; 96 without a screen
  int32_t dpiY = 96;
  int32_t scrollX = 0;  // scroll position: the view point at the client's top-left
  int32_t scrollY = 0;
  bool vScrollBarShown = false;  // the window shows a vertical scroll bar now
  int32_t vScrollBarWidth = 0;   // the width one would take
};

// The document as the layout reads it. Boxes are in the page's displayed orientation.
class LayoutPageSource {
 public:
  virtual ~LayoutPageSource() = default;
  // The number of pages (0 when there are none).
  virtual int32_t GetPageCount() = 0;
  // 0 and the page's crop box mapped through its display rotation, or an error code.
  virtual int GetDisplayedBox(int32_t page, ZPRect* out) = 0;
  // 0 and the box of the page's visible content mapped for display (all-zero when the page shows
  // nothing), or an error code.
  virtual int GetDisplayedContentBox(int32_t page, ZPRect* out) = 0;
  // 0 and the page's quarter-turn mapping between its own and its displayed orientation, or an
  // error code.
  virtual int GetViewRotation(int32_t page, DVKQuadSpace* out) = 0;
};

// LayoutPageSource over an engine document (borrowed). Pages that are not loaded are taken for the
// question and given back.
class ZPDocPageSource : public LayoutPageSource {
 public:
  explicit ZPDocPageSource(ZPDoc* doc) : m_pDoc(doc) {}
  int32_t GetPageCount() override;
  int GetDisplayedBox(int32_t page, ZPRect* out) override;
  int GetDisplayedContentBox(int32_t page, ZPRect* out) override;
  int GetViewRotation(int32_t page, DVKQuadSpace* out) override;

 private:
  ZPDoc* m_pDoc;
};

// Zoom modes.
enum : int {
  ZOOM_ACTUAL_SIZE = 0,
  ZOOM_FIT_PAGE = 1,
  ZOOM_FIT_WIDTH = 2,
  ZOOM_FREE = 3,
  ZOOM_FIT_CONTENT = 4,
  ZOOM_FIT_TWO_PAGES = 5,
};

// Kinds of ScrollByCommand.
enum : int {
  SCROLL_LINE_UP = 0,
  SCROLL_LINE_DOWN = 1,
  SCROLL_PAGE_UP = 2,
  SCROLL_PAGE_DOWN = 3,
  SCROLL_TOP = 6,
  SCROLL_BOTTOM = 7,
  SCROLL_LINE_LEFT = 8,
  SCROLL_LINE_RIGHT = 9,
};

constexpr double kOrvaloMinZoom = 0.0833;
constexpr double kOrvaloMaxZoom = 32.0;

// One page's record: its displayed box, computed on first use, and its view origin as the last
// paint drew it.
struct PageLayoutRecord {
  ZPRect box;
  float originLeft;
  float originTop;
  uint8_t valid;
};

class COrvaloUnekViewLayout {
 public:
  COrvaloUnekViewLayout() = default;
  ~COrvaloUnekViewLayout();
  COrvaloUnekViewLayout(const COrvaloUnekViewLayout&) = delete;
  COrvaloUnekViewLayout& operator=(const COrvaloUnekViewLayout&) = delete;

  // The document (borrowed; null for none). The layout is freed and no page is current.
  void SetPageSource(LayoutPageSource* pages);
  LayoutPageSource* GetPageSource() const { return m_pPages; }
  int32_t GetPageCount() const;

  // The window's state. A change of client width frees the page rectangles (the rows depend on it).
  void SetWindow(const ViewWindowState& window);
  const ViewWindowState& GetWindow() const { return m_window; }

  // Facing pages (two a row, the first page alone on the right) and continuous layout (all pages
  // one after another, else only the current page). Both free the layout when they change.
  void SetFacingPages(bool facing);
  bool GetFacingPages() const { return m_bFacing; }
  void SetContinuous(bool continuous);
  bool GetContinuous() const { return m_bContinuous; }
  void SetWholePage(bool wholePage) { m_bWholePage = wholePage; }
  bool GetWholePage() const { return m_bWholePage; }

  // ---- Layout
  // Makes sure the arrays exist for the page count: 1 when the rectangles were (re)allocated and
  // must be flowed, 0 when both exist or they cannot be had.
  int GetScreenPageRect(int32_t count);
  void FreePageLayout();
  // The page's view rectangle (flowing the pages first when needed); all zero when there is none.
  ViewRect GetPageRect(int32_t page);
  // The page's displayed box (-1 = current page); all zero when the page cannot be had.
  ZPRect GetPageBox(int32_t page);
  double GetPageWidth();
  double GetPageHeight();
  double GetTwoPageWidth();
  // Scroll extent and the sizes handed to the scroll view.
  void CalcPageLayout();
  void GetPageOrigin(int32_t page, float* left, float* top);
  // Written by the paint handler for every page it draws.
  void SetPageOrigin(int32_t page, float left, float top);
  void GetPageTwips(int32_t page, int32_t* width, int32_t* height);
  int32_t GetWidestPageWidth();
  // The page under a view point: the page containing it, else the nearest by centre; the current
  // page in single-page layout; -1 without a current page.
  int32_t PageAtPoint(ViewPoint p);

  ViewPoint GetScrollExtent() const { return m_scrollExtent; }
  ViewPoint GetTotalScrollSize() const { return m_totalSize; }
  ViewPoint GetScrollPageSize() const { return m_pageSize; }
  ViewPoint GetScrollLineSize() const { return m_lineSize; }

  // Layout lengths in pixels at a zoom factor.
  int32_t MarginX(double zoom) const;
  int32_t MarginY(double zoom) const;
  int32_t GapX(double zoom) const;
  int32_t GapY(double zoom) const;

  // ---- Zoom
  // Sets factor (clamped) and mode, about the anchor (view point; null = the client centre).
  // 0, or an error code when the mode cannot be applied (the zoom is then the fit page).
  int SetZoom(double factor, int mode, const ViewPoint* anchor = nullptr);
  // Applies a mode again with a factor (the size handler after the client area changed).
  int ApplyZoomMode(double factor, int mode, const ViewPoint* anchor = nullptr);
  void GetZoom(double* factor, int* mode) const;
  double GetZoomFactor() const { return m_fZoom; }
  int GetZoomMode() const { return m_nZoomMode; }
  double GetZoomRatio() const;
  double RatioToZoom(double ratio) const;
  // One step of 1.5 towards the limits; false (nothing done) when the step would end at the limit.
  bool ZoomIn(const ViewPoint* anchor = nullptr);
  bool ZoomOut(const ViewPoint* anchor = nullptr);
  // Whether the next step in or out would end at the limit (the Zoom tool's limit cursor).
  bool ZoomInAtLimit() const;
  bool ZoomOutAtLimit() const;
  // Zooms so that the view rectangle fills the client area (limit > 0 caps the factor); without
  // the clamp of SetZoom. False when the rectangle is smaller than 3 pixels.
  bool ZoomToRect(ViewRect rect, double limit);
  void ScrollToPageRect(ZPRect rect, double limit);
  bool IsZoomInProgress() const { return m_nZoomInProgress > 0; }

  // ---- Current page and navigation
  int32_t GetCurPageNum() const { return m_nCurPage; }
  // 0 for an index outside the document, else 1.
  int SetCurPage(int32_t page);
  // False when the index is outside the document (or a go-to is running).
  bool GoToPage(int32_t page);
  bool GoToPageNum(int32_t number) { return GoToPage(number - 1); }
  bool GoToFirstPage() { return GoToPage(0); }
  bool GoToPreviousPage();
  bool GoToNextPage();
  bool GoToLastPage();
  // The page to show as current for the scroll position; current is kept when it is on the
  // client's centre line.
  int32_t ChooseCurrentPage(int32_t current);
  // The pages whose rectangles meet the visible area, widened by extra pages on each side:
  // false when none is visible.
  bool GetVisiblePageRange(int32_t* first, int32_t* last, int32_t extra = 1);

  // ---- Scrolling
  void ScrollToPosition(ViewPoint p);
  ViewPoint GetDeviceScrollPosition() const { return ViewPoint{m_window.scrollX, m_window.scrollY}; }
  int ScrollByCommand(int kind, int32_t count);
  int EnsureRectVisible(ViewRect rect);
  int CenterRectInView(ViewRect rect);
  ViewRect GetVisibleArea() const;

  // ---- Conversions (Screen stands for view space)
  ViewRect PageToScreenRect(int32_t page, const ZPRect& rect);
  ViewRect CurPageToScreenRect(const ZPRect& rect) { return PageToScreenRect(-1, rect); }
  ViewPoint PageToScreenPoint(int32_t page, const ZPPoint& point);
  ViewPoint CurPageToScreenPoint(const ZPPoint& point) { return PageToScreenPoint(-1, point); }
  void PageToScreenQuad(int32_t page, const ZPQuad& quad, ViewPoint out[4]);
  void CurPageToScreenQuad(const ZPQuad& quad, ViewPoint out[4]) { PageToScreenQuad(-1, quad, out); }
  // The page under the point and the page point on it; -1 when there is no page.
  int32_t ScreenToPagePoint(ViewPoint p, ZPPoint* out);
  // 0 and the page point, or -1 without a document.
  int ScreenToPagePointOn(int32_t page, ViewPoint p, ZPPoint* out);
  // The page rectangle on the page under the rectangle's centre: 1, or 0 and all zero when none.
  int ScreenToPageRect(ViewRect rect, ZPRect* out);
  int ScreenToPageRectOn(int32_t page, ViewRect rect, ZPRect* out);
  ViewPoint ClientToView(ViewPoint p) const;
  ViewRect ClientRectToView(ViewRect r) const;
  ViewPoint ViewToClient(ViewPoint p) const;
  ViewRect ViewRectToClient(ViewRect r) const;

  // Set by zoom and layout changes; the view clears it when it has placed its hit windows again.
  bool m_bHitWindowsMoved = false;

 private:
  int32_t Entry(int n, bool vertical) const;
  int32_t ResolvePage(int32_t page) const;
  void FlowPages();
  void ZoomAtFactor(double factor, int mode, const ViewPoint* anchor);
  double FitPageFactor();
  double FitWidthFactor();
  double FitTwoPagesFactor();
  int FitVisibleContent();
  bool ZoomToRectIn(ViewRect rect, double limit, int mode);
  void ScrollToPageRectIn(ZPRect rect, double limit, int mode);
  void ScrollBy(int32_t dx, int32_t dy);
  ViewPoint MaxScrollPosition() const;

  LayoutPageSource* m_pPages = nullptr;
  ViewWindowState m_window;
  double m_fZoom = 2.0;
  int m_nZoomMode = ZOOM_FREE;
  bool m_bWholePage = false;
  bool m_bFacing = false;
  bool m_bContinuous = true;
  int32_t m_nCurPage = -1;

  PageLayoutRecord* m_pRecords = nullptr;
  ViewRect* m_pRects = nullptr;
  int32_t m_nLaidOut = 0;
  int32_t m_nWidestPage = -1;
  int32_t m_nFlowWidth = 0;  // client width the rectangles were flowed for
  double m_fFitWidthPageWidth = 0;
  double m_fFitTwoPagesWidth = 0;

  ViewPoint m_scrollExtent{0, 0};
  ViewPoint m_totalSize{0, 0};
  ViewPoint m_pageSize{0, 0};
  ViewPoint m_lineSize{0, 0};

  int m_nLayoutRunning = 0;
  int m_nGoToRunning = 0;
  int m_nZoomInProgress = 0;
};
