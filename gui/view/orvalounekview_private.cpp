// The page view's layout: page flow, zoom modes, scrolling and coordinate conversions.
#include "gui/view/orvalounekview_private.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <functional>

#include "content/zpvisual.h"
#include "document/zpdocapi.h"
#include "document/zppage.h"
#include "runtime/diag.h"
#include "runtime/dvkmalloc.h"

namespace {

// View coordinates stay far inside int32 so that sums of a few of them cannot overflow; a page is
// at most this many pixels wide or high whatever its box and the zoom say.
constexpr int64_t kMaxCoord = int64_t(1) << 30;
constexpr int64_t kMaxPagePixels = int64_t(1) << 22;
// ZoomToRect goes beyond the zoom limit by design; this keeps its factor finite and sane.
constexpr double kHardMaxZoom = 1024.0;
// SetZoom also uses this tolerance to compare page widths in points, not just zoom factors.
constexpr double kZoomTolerance = 0.0005;

int32_t clampCoord(int64_t v) { return static_cast<int32_t>(std::clamp(v, -kMaxCoord, kMaxCoord)); }

// Converting a NaN or an out-of-range double to int32 is undefined in C++, so the finite test and
// the clamp must both come before the cast. A non-finite value becomes 0.
int32_t clampCoord(double v) {
  if (!std::isfinite(v)) return 0;
  return static_cast<int32_t>(std::clamp(v, static_cast<double>(-kMaxCoord), static_cast<double>(kMaxCoord)));
}

// A page length in points at a zoom, truncated to whole pixels.
int64_t pixels(double points, double zoom) {
  // 612 points at zoom 1.5 give 918 pixels. A zero, negative or non-finite product gives 0, so a
  // broken page box lays out as an empty page instead of moving its neighbours backwards.
  double v = points * zoom;
  if (!std::isfinite(v) || v <= 0) return 0;
  if (v >= static_cast<double>(kMaxPagePixels)) return kMaxPagePixels;
  return static_cast<int64_t>(v);
}

bool finiteBox(const ZPRect& r) {
  return std::isfinite(r.top) && std::isfinite(r.left) && std::isfinite(r.bottom) && std::isfinite(r.right);
}

// Overlap with positive area.
bool meets(const ViewRect& a, const ViewRect& b) {
  // The comparisons are strict, so two rectangles that merely share an edge do not meet, and a
  // page ending exactly at the window's top is not counted as visible.
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// Takes a page for a question: the loaded record, else one loaded now and given back on exit.
class PageTake {
 public:
  PageTake(ZPDoc* doc, int32_t n) {
    // A bad index or a null document leaves the page null; users must test get() before they use
    // it.
    if (!doc || n < 0 || n >= zpDocPageMapCount(doc)) return;
    // An already loaded record is borrowed and must not be released here. m_taken is set just for
    // a page that zpDocGetPage returned, so the destructor gives back exactly what this object
    // took.
    m_page = zpDocGetLoadedPage(doc, n);
    if (!m_page) {
      m_page = zpDocGetPage(doc, n);
      m_taken = m_page != nullptr;
    }
  }
  ~PageTake() {
    if (m_taken) zpPageRelease(m_page);
  }
  // A copy would release the same page a second time.
  PageTake(const PageTake&) = delete;
  PageTake& operator=(const PageTake&) = delete;
  ZPPage* get() const { return m_page; }

 private:
  ZPPage* m_page = nullptr;
  bool m_taken = false;
};

}  // namespace

// ---- ZPDocPageSource

int32_t ZPDocPageSource::GetPageCount() {
  // The page map's count: the pages really found in the tree, not the file's /Count.
  return m_pDoc && zpDocPageMapCount(m_pDoc) > 0 ? zpDocPageMapCount(m_pDoc) : 0;
}

namespace {

// Runs use on the page taken from the document (given back after); an error for a page that is not
// there.
int withPage(ZPDoc* doc, int32_t page, int32_t count, const std::function<int(ZPPage*)>& use) {
  // The page index counts from 0 in code and from 1 in the message.
  if (page < 0 || page >= count) {
    DVKERR(DVK_ERR_OUT_OF_RANGE, "page %d of %d", page + 1, count);
    return DVK_ERR_OUT_OF_RANGE;
  }
  // The take lives until use has returned, so the page stays held during the callback. A callback
  // must not keep the pointer beyond its own call.
  PageTake take(doc, page);
  if (!take.get()) return dvkErrorCodeOr(DVK_ERR_NO_SUCH_OBJECT);
  return use(take.get());
}

// The page's box turned as the page is displayed.
ZPRect displayed(ZPPage* page, ZPRect box) {
  DVKQuadSpace space;
  zpPageGetQuadSpace(page, &space);
  dvkQuadSpaceMapRect(&space, &box);
  return box;
}

}  // namespace

// The box is cleared first, so a caller that ignores the error code sees an empty box instead of
// stale values.
int ZPDocPageSource::GetDisplayedBox(int32_t page, ZPRect* out) {
  *out = ZPRect{0, 0, 0, 0};
  return withPage(m_pDoc, page, GetPageCount(), [out](ZPPage* p) {
    ZPRect box;
    zpPageGetCropBox(p, &box);
    *out = displayed(p, box);
    return 0;
  });
}

// A page with an empty content box returns 0 and leaves the output all zero. Success therefore
// does not promise a usable box, and FitVisibleContent tests for emptiness itself.
int ZPDocPageSource::GetDisplayedContentBox(int32_t page, ZPRect* out) {
  *out = ZPRect{0, 0, 0, 0};
  return withPage(m_pDoc, page, GetPageCount(), [out](ZPPage* p) {
    ZPRect box;
    if (int rc = zpPageGetContentBox(p, &box)) return rc;
    if (!dvkRectIsEmpty(&box)) *out = displayed(p, box);
    return 0;
  });
}

int ZPDocPageSource::GetViewRotation(int32_t page, DVKQuadSpace* out) {
  *out = DVKQuadSpace{};
  return withPage(m_pDoc, page, GetPageCount(), [out](ZPPage* p) {
    zpPageGetQuadSpace(p, out);
    return 0;
  });
}

// ---- Set-up

COrvaloUnekViewLayout::~COrvaloUnekViewLayout() { FreePageLayout(); }

// The source is stored but not owned: the destructor frees the layout arrays and leaves the source
// alone. The current page becomes -1, so calls that mean the current page find none until
// SetCurPage or GoToPage runs. Zoom factor and mode carry over to the new source.
void COrvaloUnekViewLayout::SetPageSource(LayoutPageSource* pages) {
  FreePageLayout();
  m_pPages = pages;
  m_nCurPage = -1;
  m_fFitWidthPageWidth = 0;
  m_fFitTwoPagesWidth = 0;
  m_scrollExtent = m_totalSize = ViewPoint{0, 0};
  m_window.scrollX = m_window.scrollY = 0;
}

int32_t COrvaloUnekViewLayout::GetPageCount() const {
  if (!m_pPages) return 0;
  return std::max(0, m_pPages->GetPageCount());
}

void COrvaloUnekViewLayout::SetWindow(const ViewWindowState& window) {
  // The flow depends on client width and resolution but not on client height, so a change of
  // height alone keeps the rectangles. The test must run before m_window is overwritten. Page
  // boxes do not depend on the window, so the records stay and just the rectangles are dropped;
  // the next GetPageRect flows them again.
  bool reflow = window.clientWidth != m_window.clientWidth || window.dpiX != m_window.dpiX ||
                window.dpiY != m_window.dpiY;
  m_window = window;
  if (reflow && m_pRects) {
    free(m_pRects);
    m_pRects = nullptr;
  }
}

// Dropping the layout makes the next GetPageRect flow the rows anew. The scroll sizes keep their
// old values until CalcPageLayout runs.
void COrvaloUnekViewLayout::SetFacingPages(bool facing) {
  if (facing == m_bFacing) return;
  m_bFacing = facing;
  FreePageLayout();
}

void COrvaloUnekViewLayout::SetContinuous(bool continuous) {
  if (continuous == m_bContinuous) return;
  m_bContinuous = continuous;
  FreePageLayout();
}

// ---- Layout lengths

int32_t COrvaloUnekViewLayout::Entry(int n, bool vertical) const {
  // Lengths are given for 96 dpi and scaled to the window: 20 becomes 30 at 144 dpi. A resolution
  // outside 1 to 10000 counts as 96, which also keeps the product small.
  int32_t dpi = vertical ? m_window.dpiY : m_window.dpiX;
  if (dpi <= 0 || dpi > 10000) dpi = 96;
  return n * dpi / 96;
}

int32_t COrvaloUnekViewLayout::MarginX(double zoom) const {
  // Below zoom 1 the margin shrinks with the page but not under the scaled 8. At 96 dpi, zoom 0.5
  // gives 10, while zoom 0.25 gives 5 and is raised to 8. A negative zoom, which the rounds in
  // FitPageFactor can produce in a tiny window, counts as 0.
  int32_t m = Entry(20, false);
  if (zoom < 1) m = std::max(Entry(8, false), static_cast<int32_t>(m * std::max(zoom, 0.0)));
  return m;
}

int32_t COrvaloUnekViewLayout::MarginY(double zoom) const {
  int32_t m = Entry(20, true);
  if (zoom < 1) m = std::max(Entry(8, true), static_cast<int32_t>(m * std::max(zoom, 0.0)));
  return m;
}

int32_t COrvaloUnekViewLayout::GapX(double zoom) const {
  // The same rule as the margins with a floor of 1: at 96 dpi, zoom 0.5 gives a gap of 2, and zoom
  // 0.1 gives 0, raised to 1.
  int32_t g = Entry(4, false);
  if (zoom < 1) g = std::max(Entry(1, false), static_cast<int32_t>(g * std::max(zoom, 0.0)));
  return g;
}

int32_t COrvaloUnekViewLayout::GapY(double zoom) const {
  int32_t g = Entry(4, true);
  if (zoom < 1) g = std::max(Entry(1, true), static_cast<int32_t>(g * std::max(zoom, 0.0)));
  return g;
}

// ---- Layout arrays

int COrvaloUnekViewLayout::GetScreenPageRect(int32_t count) {
  // Returns 1 when a new rectangle array was just made and still has to be filled, which is the
  // caller's cue to run FlowPages. It returns 0 when the rectangles already exist, when there are
  // no pages, or when memory ran out; GetPageRect tells these apart by testing m_pRects. A changed
  // page count discards both arrays, since their length is fixed by the old count.
  if (count != m_nLaidOut) FreePageLayout();
  if (count <= 0) return 0;
  size_t n = static_cast<size_t>(count);
  // This is the usual state after a zoom: the page boxes are still known, so the pages need not be
  // asked for them again.
  if (m_pRecords && !m_pRects) {
    m_pRects = static_cast<ViewRect*>(dvkCalloc(n * sizeof(ViewRect), "GetScreenPageRect"));
    if (!m_pRects) return 0;
    m_nFlowWidth = m_window.clientWidth;
    return 1;
  }
  if (!m_pRecords) {
    m_pRecords = static_cast<PageLayoutRecord*>(dvkCalloc(n * sizeof(PageLayoutRecord), "GetScreenPageRect"));
    m_pRects = static_cast<ViewRect*>(dvkCalloc(n * sizeof(ViewRect), "GetScreenPageRect"));
    if (!m_pRecords || !m_pRects) {
      // Both arrays exist or neither does after this step; a half-made pair is given back.
      FreePageLayout();
      return 0;
    }
    m_nLaidOut = count;
    m_nFlowWidth = m_window.clientWidth;
    return 1;
  }
  return 0;
}

void COrvaloUnekViewLayout::FreePageLayout() {
  free(m_pRecords);
  m_pRecords = nullptr;
  m_nLaidOut = 0;
  // The widest page was found from the boxes that are being dropped, so its index goes with them.
  m_nWidestPage = -1;
  free(m_pRects);
  m_pRects = nullptr;
}

int32_t COrvaloUnekViewLayout::ResolvePage(int32_t page) const {
  // -1 stands for the current page. The result is -1 when the index is out of range, and also when
  // no current page is set, so callers test for a negative result.
  if (page == -1) page = m_nCurPage;
  return page >= 0 && page < GetPageCount() ? page : -1;
}

ZPRect COrvaloUnekViewLayout::GetPageBox(int32_t page) {
  ZPRect box{0, 0, 0, 0};
  int32_t p = ResolvePage(page);
  if (p < 0) return box;
  int32_t count = GetPageCount();
  // The records hold the boxes; the rectangles follow when the pages are next flowed.
  if (count != m_nLaidOut) FreePageLayout();
  // A box may be asked for before the pages have been flowed, so the records can exist without
  // rectangles; GetScreenPageRect adds the second array later. If this allocation fails, the box
  // is still read and returned but is not remembered.
  if (!m_pRecords) {
    m_pRecords = static_cast<PageLayoutRecord*>(
        dvkCalloc(static_cast<size_t>(count) * sizeof(PageLayoutRecord), "GetScreenPageRect"));
    if (m_pRecords) m_nLaidOut = count;
  }
  if (m_pRecords && m_pRecords[p].valid) return m_pRecords[p].box;
  if (m_pPages->GetDisplayedBox(p, &box) != 0 || !finiteBox(box)) {
    box = ZPRect{0, 0, 0, 0};
  } else {
    dvkRectNormalise(&box);
  }
  // A page that cannot be had keeps its empty box until the layout is freed, so that a broken
  // page is not read again at every paint.
  if (m_pRecords) {
    m_pRecords[p].box = box;
    m_pRecords[p].valid = 1;
  }
  return box;
}

double COrvaloUnekViewLayout::GetPageWidth() {
  ZPRect b = GetPageBox(-1);
  return static_cast<double>(b.right) - b.left;
}

double COrvaloUnekViewLayout::GetPageHeight() {
  ZPRect b = GetPageBox(-1);
  return static_cast<double>(b.top) - b.bottom;
}

// Both pages of the pair are taken to be as wide as the current one, the same measure
// FitTwoPagesFactor stores for SetZoom to compare with.
double COrvaloUnekViewLayout::GetTwoPageWidth() { return 2 * GetPageWidth(); }

void COrvaloUnekViewLayout::GetPageOrigin(int32_t page, float* left, float* top) {
  *left = *top = 0;
  // An origin is reported once the page's box has been read into its record; before that the
  // answer is 0, 0.
  int32_t p = ResolvePage(page);
  if (p < 0 || !m_pRecords || p >= m_nLaidOut || !m_pRecords[p].valid) return;
  *left = m_pRecords[p].originLeft;
  *top = m_pRecords[p].originTop;
}

void COrvaloUnekViewLayout::SetPageOrigin(int32_t page, float left, float top) {
  // Unlike GetPageOrigin, -1 does not mean the current page here and is ignored. Origins live in
  // the layout records, so FreePageLayout discards them too.
  if (page < 0 || !m_pRecords || page >= m_nLaidOut) return;
  m_pRecords[page].originLeft = left;
  m_pRecords[page].originTop = top;
}

void COrvaloUnekViewLayout::GetPageTwips(int32_t page, int32_t* width, int32_t* height) {
  *width = *height = 0;
  // A twip is a twentieth of a point, so a width of 612 points is reported as 12240.
  if (ResolvePage(page) < 0) return;
  ZPRect b = GetPageBox(page);
  *width = clampCoord((static_cast<double>(b.right) - b.left) * 20);
  *height = clampCoord((static_cast<double>(b.top) - b.bottom) * 20);
}

int32_t COrvaloUnekViewLayout::GetWidestPageWidth() {
  int32_t n = GetPageCount();
  if (n <= 0) return 0;
  // The index is kept rather than the width, because the widest page stays the same at every zoom.
  // Widths are compared in whole points and the first of equal pages wins. The search starts from
  // -1, so a document of empty pages still gets an index.
  if (m_nWidestPage < 0 || m_nWidestPage >= n) {
    int64_t widest = -1;
    for (int32_t i = 0; i < n; i++) {
      ZPRect b = GetPageBox(i);
      int64_t w = pixels(static_cast<double>(b.right) - b.left, 1.0);
      if (w > widest) {
        widest = w;
        m_nWidestPage = i;
      }
    }
  }
  ZPRect b = GetPageBox(m_nWidestPage);
  // The width is cut to whole points before it is zoomed: 595.28 points at zoom 4 give 595 * 4 =
  // 2380, not 2381.
  return clampCoord(pixels(static_cast<double>(pixels(static_cast<double>(b.right) - b.left, 1.0)), m_fZoom));
}

ViewRect COrvaloUnekViewLayout::GetPageRect(int32_t page) {
  ViewRect none{0, 0, 0, 0};
  int32_t n = GetPageCount();
  if (page < 0 || n <= 0 || page >= n) return none;
  // The flow is lazy: the first question after the rectangles were freed lays out the whole
  // document, and later ones read the array. An index of -1 gives an empty rectangle here, so
  // callers resolve the current page first.
  if (GetScreenPageRect(n)) FlowPages();
  return m_pRects ? m_pRects[page] : none;
}

// Places every page: rows of pages centred in the client width, a page wider than the window on a
// row of its own at the left margin; in facing mode the first page takes the right-hand place of
// the first row.
void COrvaloUnekViewLayout::FlowPages() {
  int32_t n = m_nLaidOut;
  if (!m_pRects || n <= 0) return;
  const double z = m_fZoom;
  const int64_t W = m_window.clientWidth;
  const int64_t mx = MarginX(z), my = MarginY(z), gx = GapX(z), gy = GapY(z);
  // GetPageBox frees both arrays if the page count differs from m_nLaidOut, so this pointer relies
  // on the count holding still for the whole flow.
  ViewRect* rects = m_pRects;

  auto shiftRow = [&](int32_t first, int32_t last, int64_t shift) {
    // Rows move to the right or not at all. A row too wide to centre keeps its left margin, so its
    // start stays reachable by scrolling.
    if (shift <= 0) return;
    for (int32_t k = first; k <= last; k++) {
      rects[k].left = clampCoord(rects[k].left + shift);
      rects[k].right = clampCoord(rects[k].right + shift);
    }
  };
  // Centres pages first..last; leftEdge is where the row starts (the empty place of the facing
  // first row). The shift applied.
  auto centreRow = [&](int32_t first, int32_t last, int64_t leftEdge) -> int64_t {
    if (first > last) return 0;
    // The row already starts at the margin, so the margin is taken off the shift. With a client
    // width of 1000, a margin of 20 and one page 600 wide, (999 - 600) / 2 - 20 = 179, and the
    // page runs from 199 to 799.
    int64_t shift = (W - 1 - (rects[last].right - leftEdge)) / 2 - mx;
    shiftRow(first, last, shift);
    return std::max<int64_t>(shift, 0);
  };

  if (!m_bContinuous) {
    // Only one page shows at a time: each page lies alone at the top.
    for (int32_t i = 0; i < n; i++) {
      ZPRect b = GetPageBox(i);
      int64_t w = pixels(static_cast<double>(b.right) - b.left, z);
      int64_t h = pixels(static_cast<double>(b.top) - b.bottom, z);
      rects[i] = ViewRect{clampCoord(mx), clampCoord(my), clampCoord(mx + w), clampCoord(my + h)};
      centreRow(i, i, rects[i].left);
    }
    return;
  }

  int perRow;
  bool facing = m_bFacing;
  if (facing) {
    perRow = 2;
  } else {
    // 0 means as many pages as the width allows. The other modes that are not facing put one page
    // on a row.
    perRow = m_nZoomMode == ZOOM_FREE || m_nZoomMode == ZOOM_FIT_TWO_PAGES ? 0 : 1;
  }
  // With a fixed number per row the limit can't be reached, so a page counts as fitting however
  // wide it is and the rows may run past the window. The wrapping branches below therefore serve
  // the free flow alone.
  const int64_t limit = perRow != 0 ? INT64_MAX : W - mx - 1;
  int64_t x = mx, rowTop = my, rowHeight = 0;
  int32_t rowFirst = 0, rowCount = 0;
  int64_t rowLeftEdge = -1;  // >= 0 while the facing first row's empty place starts the row
  int64_t previousShift = 0;
  bool hadRow = false;

  auto closeRow = [&](int64_t advance) {
    // The next row starts one gap and one margin below this one. At 96 dpi and zoom 1, a first row
    // 800 high starts at 20 and the next one at 20 + 800 + 4 + 20 = 844.
    rowTop += advance + gy + my;
    x = mx;
    rowHeight = 0;
    rowCount = 0;
    hadRow = true;
  };

  for (int32_t i = 0; i < n; i++) {
    ZPRect b = GetPageBox(i);
    const int64_t w = pixels(static_cast<double>(b.right) - b.left, z);
    const int64_t h = pixels(static_cast<double>(b.top) - b.bottom, z);
    // The height before this page joins is kept, because the page may turn out to belong to the
    // next row and must not stretch the one it leaves.
    const int64_t oldRowHeight = rowHeight;
    rowHeight = std::max(rowHeight, h);
    if (facing && i == 0) {
      if (n > 1) {
        // The empty left-hand place is as wide as the first page itself. With margin 20, gap 4 and
        // a page 600 wide it starts at 20 and the page at 644, which is where the second page of a
        // later row of equal pages starts. The edge is remembered so that the row is centred with
        // the empty place included.
        rowLeftEdge = x;
        x += gx + w + mx;
        rowCount = 1;  // the empty left-hand place
      } else {
        facing = false;  // one page: centred as any other
      }
    }
    int64_t left = x, right = x + w;
    x = right + gx;
    const bool fits = x <= limit;
    // The page is placed and the row stays open. In free flow with a client width of 1300, margin
    // 20 and gap 4, the limit is 1279; pages 600 wide end at 624 and 1248 with their gaps, so two
    // share a row and the third wraps.
    if (fits && (perRow == 0 || rowCount + 1 < perRow)) {
      rects[i] = ViewRect{clampCoord(left), clampCoord(rowTop), clampCoord(right), clampCoord(rowTop + h)};
      x += mx;
      rowCount++;
      continue;
    }
    if (fits || rowCount == 0) {
      // The row is full with this page, or the page alone does not fit: it closes its row. A
      // page too wide for the window starts at the left margin and is not centred.
      if (!fits) {
        left = mx;
        right = mx + w;
      }
      // The rectangle must be written before the row is centred, because centreRow reads the right
      // edge of the row's last page.
      rects[i] = ViewRect{clampCoord(left), clampCoord(rowTop), clampCoord(right), clampCoord(rowTop + h)};
      previousShift = fits ? centreRow(rowFirst, i, rowLeftEdge >= 0 ? rowLeftEdge : rects[rowFirst].left) : 0;
      rowLeftEdge = -1;
      closeRow(rowHeight);
      rowFirst = i + 1;
      continue;
    }
    // The page does not fit after the pages before it: that row is done.
    previousShift = centreRow(rowFirst, i - 1, rowLeftEdge >= 0 ? rowLeftEdge : rects[rowFirst].left);
    rowLeftEdge = -1;
    hadRow = true;
    // The finished row's height leaves out this page, so the new row starts below the pages that
    // really stand in the old one.
    const int64_t newTop = rowTop + oldRowHeight + gy + my;
    left = mx;
    right = mx + w;
    rects[i] = ViewRect{clampCoord(left), clampCoord(newTop), clampCoord(right), clampCoord(newTop + h)};
    // A second test, now from the left margin: the page either opens a new row that others may
    // join or fills a row alone.
    if (right + gx <= limit) {
      rowTop = newTop;
      rowHeight = h;
      x = right + gx + mx;
      rowCount = 1;
      rowFirst = i;
    } else {
      // Wider than the window: a row of its own.
      rowTop = newTop;
      closeRow(std::max(oldRowHeight, h));
      rowFirst = i + 1;
      previousShift = 0;
    }
  }
  // Rows closed in the loop are already centred; this handles the one still open when the pages
  // ran out.
  if (rowCount > 0 && rowFirst < n) {
    // With four equal pages in facing mode the last one is alone. For pages 600 wide in a client
    // 1300 wide, the row above was shifted by 17, so it lands at 37 under the left column;
    // centring would put it at 349.
    if (facing && perRow > 1 && hadRow) {
      // A lone last page stays in its column.
      shiftRow(rowFirst, n - 1, previousShift);
    } else {
      centreRow(rowFirst, n - 1, rowLeftEdge >= 0 ? rowLeftEdge : rects[rowFirst].left);
    }
  }
}

void COrvaloUnekViewLayout::CalcPageLayout() {
  // The counter turns a nested call into a no-op. Without pages the scroll sizes also stay as they
  // were.
  if (m_nLayoutRunning || !m_pPages) return;
  int32_t n = GetPageCount();
  if (n <= 0) return;
  m_nLayoutRunning++;
  int64_t scrollHeight = 0, contentWidth = 0;
  if (m_bContinuous) {
    // The rectangles are thrown away even if they exist, so the flow uses the present zoom, mode
    // and window. Asking for the last page then lays out the whole document.
    free(m_pRects);
    m_pRects = nullptr;
    GetPageRect(n - 1);
    if (m_pRects) {
      // The lowest bottom of all rows: a wide page's row may end lower than the last row.
      for (int32_t i = 0; i < n; i++) scrollHeight = std::max<int64_t>(scrollHeight, m_pRects[i].bottom);
    }
    contentWidth = GetWidestPageWidth();
  } else {
    ZPRect b = GetPageBox(-1);
    scrollHeight = pixels(static_cast<double>(b.top) - b.bottom, m_fZoom);
    contentWidth = pixels(static_cast<double>(b.right) - b.left, m_fZoom);
  }
  scrollHeight += Entry(20, true);
  // Facing pages need two page widths and three margins, a single column one width and two
  // margins. At 96 dpi a widest page of 600 pixels gives 1260 or 640.
  int64_t scrollWidth = m_bFacing ? 2 * contentWidth + 3 * Entry(20, false) : contentWidth + 2 * Entry(20, false);
  m_scrollExtent = ViewPoint{clampCoord(scrollWidth), clampCoord(scrollHeight)};
  const int32_t W = m_window.clientWidth, H = m_window.clientHeight;
  // A page step is two thirds of the client height, so some of the old view stays in sight, and a
  // line step is a tenth of that: a height of 900 gives 600 and 60.
  m_pageSize = ViewPoint{W, H / 3 * 2};
  m_lineSize = ViewPoint{W / 10, m_pageSize.y / 10};
  // Smaller than the client area when it fits, so that the scroll view shows no bar.
  int32_t totalX = m_scrollExtent.x > W ? m_scrollExtent.x : m_scrollExtent.x / 2;
  int32_t totalY = m_scrollExtent.y > H ? m_scrollExtent.y : m_scrollExtent.y / 2;
  m_totalSize = ViewPoint{std::max(totalX, 0), std::max(totalY, 0)};
  // The window keeps its scroll position within the new sizes.
  ScrollToPosition(GetDeviceScrollPosition());
  m_nLayoutRunning--;
}

int32_t COrvaloUnekViewLayout::PageAtPoint(ViewPoint p) {
  // Without a current page the answer is -1 even over a page. With one page at a time, the current
  // page is returned wherever the point lies.
  if (ResolvePage(-1) < 0) return -1;
  if (!m_bContinuous) return m_nCurPage;
  int32_t n = GetPageCount();
  int32_t best = -1;
  int64_t bestDistance = INT64_MAX;
  for (int32_t i = 0; i < n; i++) {
    ViewRect r = GetPageRect(i);
    // Edges count as inside, and the lowest index wins where pages touch. A point between pages
    // goes to the page with the nearest centre, not the nearest edge.
    if (r.left <= p.x && p.x <= r.right && r.top <= p.y && p.y <= r.bottom) return i;
    int64_t dx = (static_cast<int64_t>(r.left) + r.right) / 2 - p.x;
    int64_t dy = (static_cast<int64_t>(r.top) + r.bottom) / 2 - p.y;
    int64_t d = dx * dx + dy * dy;
    if (d < bestDistance) {
      bestDistance = d;
      best = i;
    }
  }
  return best;
}

// ---- Zoom

void COrvaloUnekViewLayout::GetZoom(double* factor, int* mode) const {
  if (factor) *factor = m_fZoom;
  if (mode) *mode = m_nZoomMode;
}

double COrvaloUnekViewLayout::GetZoomRatio() const {
  int32_t dpi = m_window.dpiX > 0 ? m_window.dpiX : 96;
  // The zoom is in pixels per point, the ratio is relative to real size. At 96 dpi a zoom of 2 is
  // a ratio of 1.5. The added 0.005 makes the truncation round to two decimals, so RatioToZoom
  // does not restore the exact factor.
  return std::trunc((72.0 / dpi * m_fZoom + 0.005) * 100) / 100;
}

double COrvaloUnekViewLayout::RatioToZoom(double ratio) const {
  int32_t dpi = m_window.dpiX > 0 ? m_window.dpiX : 96;
  return ratio * dpi / 72.0;
}

int COrvaloUnekViewLayout::SetZoom(double factor, int mode, const ViewPoint* anchor) {
  // A factor that is not a number stands for the present zoom, since clamping would let a NaN
  // through.
  if (!std::isfinite(factor)) factor = m_fZoom;
  factor = std::clamp(factor, kOrvaloMinZoom, kOrvaloMaxZoom);
  if (mode == m_nZoomMode &&
      (mode == ZOOM_FIT_PAGE || mode == ZOOM_FIT_WIDTH || mode == ZOOM_FIT_TWO_PAGES)) {
    // The fit was computed for another page size: compute it afresh.
    double fitted = mode == ZOOM_FIT_TWO_PAGES ? m_fFitTwoPagesWidth : m_fFitWidthPageWidth;
    double now = mode == ZOOM_FIT_TWO_PAGES ? GetTwoPageWidth() : GetPageWidth();
    if (std::fabs(fitted - now) >= kZoomTolerance) {
      // Falling back to the free mode makes the requested mode differ from the current one.
      // Otherwise the test below could return early and the fit for the new page width would not
      // be computed.
      m_nZoomMode = ZOOM_FREE;
      m_bWholePage = false;
      free(m_pRects);
      m_pRects = nullptr;
      CalcPageLayout();
    }
  }
  // The fit modes compute their own factor, yet the one passed in still counts here: the same mode
  // with the same factor does nothing.
  if (mode == m_nZoomMode && std::fabs(factor - m_fZoom) < kZoomTolerance) return 0;
  return ApplyZoomMode(factor, mode, anchor);
}

int COrvaloUnekViewLayout::ApplyZoomMode(double factor, int mode, const ViewPoint* anchor) {
  // The range test relies on ZOOM_ACTUAL_SIZE and ZOOM_FIT_TWO_PAGES being the lowest and highest
  // mode values.
  if (mode < ZOOM_ACTUAL_SIZE || mode > ZOOM_FIT_TWO_PAGES) {
    DVKERR(DVK_ERR_INVALID_ARG, "zoom mode %d", mode);
    return DVK_ERR_INVALID_ARG;
  }
  m_nZoomInProgress++;
  const int oldMode = m_nZoomMode;
  int rc = 0;
  switch (mode) {
    case ZOOM_ACTUAL_SIZE:
      // A point is 1/72 inch, so real size at 96 dpi is 96 / 72, about 1.33 pixels per point.
      ZoomAtFactor((m_window.dpiX > 0 ? m_window.dpiX : 96) / 72.0, mode, anchor);
      break;
    case ZOOM_FIT_PAGE:
      ZoomAtFactor(FitPageFactor(), mode, anchor);
      break;
    case ZOOM_FIT_WIDTH:
      ZoomAtFactor(FitWidthFactor(), mode, anchor);
      break;
    case ZOOM_FREE:
      ZoomAtFactor(factor, mode, anchor);
      break;
    case ZOOM_FIT_CONTENT:
      // The whole page is fitted first, and the content is then zoomed from that layout. If the
      // content box is empty or cannot be had, the view stays in ZOOM_FIT_PAGE, and an error is
      // passed on through rc.
      ZoomAtFactor(FitPageFactor(), ZOOM_FIT_PAGE, anchor);
      rc = FitVisibleContent();
      break;
    case ZOOM_FIT_TWO_PAGES:
      ZoomAtFactor(FitTwoPagesFactor(), mode, anchor);
      break;
  }
  // FitVisibleContent can set the mode after its own zoom has laid the pages out, so a change of
  // mode gets a fresh layout here.
  if (m_nZoomMode != oldMode) {
    if (m_nZoomMode != ZOOM_FIT_PAGE) m_bWholePage = false;
    free(m_pRects);
    m_pRects = nullptr;
    CalcPageLayout();
  }
  m_bHitWindowsMoved = true;
  m_nZoomInProgress--;
  return rc;
}

// Every zoom ends here: the anchor keeps its place on its page and comes to the client centre.
void COrvaloUnekViewLayout::ZoomAtFactor(double factor, int mode, const ViewPoint* anchor) {
  // A useless factor leaves zoom, mode and scroll position untouched.
  if (!std::isfinite(factor) || factor <= 0) return;
  factor = std::min(factor, kHardMaxZoom);
  int32_t anchorPage = -1;
  ZPPoint anchorPoint{0, 0};
  if (anchor) {
    // The anchor is in view coordinates and must be turned into a page point while the old
    // rectangles and zoom still hold. Freeing the rectangles or setting m_fZoom first would map it
    // through the new layout.
    anchorPage = ScreenToPagePoint(*anchor, &anchorPoint);
  } else if (ResolvePage(-1) >= 0) {
    // Without an anchor, the spot of the current page at the client centre is held. It may lie
    // outside the page; the conversion extends past the edges.
    ViewPoint centre = ClientToView(ViewPoint{m_window.clientWidth / 2, m_window.clientHeight / 2});
    if (ScreenToPagePointOn(m_nCurPage, centre, &anchorPoint) == 0) anchorPage = m_nCurPage;
  }
  free(m_pRects);
  m_pRects = nullptr;
  if (mode != m_nZoomMode) m_nZoomMode = mode;  // the rows depend on the mode: flowed below
  m_fZoom = factor;
  CalcPageLayout();
  if (anchorPage >= 0) {
    // The same page point is looked up in the new layout and scrolled to the centre. At v.x = 1500
    // in a client 1000 wide, scrollX becomes 1000, unless ScrollToPosition limits it.
    ViewPoint v = PageToScreenPoint(anchorPage, anchorPoint);
    ScrollToPosition(ViewPoint{std::max(0, v.x - m_window.clientWidth / 2), std::max(0, v.y - m_window.clientHeight / 2)});
  }
}

double COrvaloUnekViewLayout::FitPageFactor() {
  double pw = GetPageWidth(), ph = GetPageHeight();
  const double W = m_window.clientWidth, H = m_window.clientHeight;
  if (W <= 0 || H <= 0) return m_fZoom;
  // Remembered so that SetZoom can tell when the fit was made for a page of another width.
  m_fFitWidthPageWidth = pw;
  // A page without a size is treated as one as big as the client area, which avoids dividing by
  // zero.
  if (pw <= 0 || ph <= 0) {
    pw = W;
    ph = H;
  }
  // The side with the smaller ratio decides. On a tie, pages at least as wide as they are high are
  // fitted by width.
  const bool widthLimited = W / pw < H / ph || (pw >= ph && W / pw == H / ph);
  double g = 1;
  if (widthLimited) {
    // With several pages a scroll bar is expected, so its width is set aside while it is not shown
    // yet.
    const double reserve =
        !m_window.vScrollBarShown && (GetPageCount() > 1 || !m_pPages) ? m_window.vScrollBarWidth : 0;
    // The margins depend on the zoom that is being sought, so the value is refined until it
    // repeats, for ten rounds at most. At 96 dpi with W = 1000, a page 600 wide and no reserve,
    // the rounds give 966 / 600 = 1.61, then 956 / 600 = 1.593, which repeats.
    for (int round = 0; round < 10; round++) {
      double f = (W - 2.0 * MarginX(0.75 * g) - reserve - GapX(g)) / pw;
      if (f == g) break;
      g = f;
    }
  } else {
    for (int round = 0; round < 10; round++) {
      double f = std::trunc(H - 2.0 * MarginY(0.75 * g) - GapY(g)) / ph;
      if (f == g) break;
      g = f;
    }
  }
  // A client smaller than the margins would give no page at all.
  return std::clamp(g, kOrvaloMinZoom, kOrvaloMaxZoom);
}

double COrvaloUnekViewLayout::FitWidthFactor() {
  double pw = GetPageWidth();
  if (pw <= 0) return m_fZoom;
  m_fFitWidthPageWidth = pw;
  double bar = m_window.vScrollBarShown ? 0 : m_window.vScrollBarWidth;
  // Margins and gap are taken at their full size for zoom 1, so no rounds are needed. At 96 dpi
  // they come to 44: a client 1044 wide with the bar shown fits a page of 500 points at zoom 2.
  double f = (m_window.clientWidth - (GapX(1) + 2.0 * MarginX(1)) - bar) / pw;
  return std::clamp(f, kOrvaloMinZoom, kOrvaloMaxZoom);
}

double COrvaloUnekViewLayout::FitTwoPagesFactor() {
  double pw = GetPageWidth();
  if (pw <= 0) return m_fZoom;
  m_fFitTwoPagesWidth = 2 * pw;
  double bar = m_window.vScrollBarShown ? 0 : m_window.vScrollBarWidth;
  // The sum mirrors FlowPages, including the 1 in its limit. At 96 dpi a client 1269 wide and
  // pages of 600 points give zoom 1; the second page then ends with its gap at 1248, exactly the
  // limit 1269 - 20 - 1. Without the 1, it could wrap to the next row.
  double f = (m_window.clientWidth - (2.0 * GapX(1) + 3.0 * MarginX(1) + 1) - bar) / (2 * pw);
  return std::clamp(f, kOrvaloMinZoom, kOrvaloMaxZoom);
}

int COrvaloUnekViewLayout::FitVisibleContent() {
  int32_t cur = ResolvePage(-1);
  // No current page is not an error: nothing is zoomed and 0 is returned.
  if (cur < 0) return 0;
  ZPRect box;
  int rc = m_pPages->GetDisplayedContentBox(cur, &box);
  if (rc) return rc;
  if (finiteBox(box) && !dvkRectIsEmpty(&box)) {
    dvkRectNormalise(&box);
    // Zoomed straight in this mode: the rows of the free mode could place the page elsewhere.
    ScrollToPageRectIn(box, 0, ZOOM_FIT_CONTENT);
    m_nZoomMode = ZOOM_FIT_CONTENT;  // also when the box was too small to zoom on
  }
  return 0;
}

// The same test ZoomIn makes: a step of 1.5 that would reach the maximum is refused, not shortened
// to land on it.
bool COrvaloUnekViewLayout::ZoomInAtLimit() const { return m_fZoom * 1.5 >= kOrvaloMaxZoom - kZoomTolerance; }

bool COrvaloUnekViewLayout::ZoomOutAtLimit() const { return m_fZoom / 1.5 <= kOrvaloMinZoom + kZoomTolerance; }

bool COrvaloUnekViewLayout::ZoomIn(const ViewPoint* anchor) {
  double f = std::min(m_fZoom * 1.5, kOrvaloMaxZoom);
  // False means the view was left as it was.
  if (std::fabs(f - kOrvaloMaxZoom) < kZoomTolerance) return false;
  SetZoom(f, ZOOM_FREE, anchor);
  return true;
}

bool COrvaloUnekViewLayout::ZoomOut(const ViewPoint* anchor) {
  double f = std::max(m_fZoom / 1.5, kOrvaloMinZoom);
  if (std::fabs(f - kOrvaloMinZoom) < kZoomTolerance) return false;
  SetZoom(f, ZOOM_FREE, anchor);
  return true;
}

bool COrvaloUnekViewLayout::ZoomToRect(ViewRect rect, double limit) { return ZoomToRectIn(rect, limit, ZOOM_FREE); }

bool COrvaloUnekViewLayout::ZoomToRectIn(ViewRect rect, double limit, int mode) {
  if (rect.left > rect.right) std::swap(rect.left, rect.right);
  if (rect.top > rect.bottom) std::swap(rect.top, rect.bottom);
  const int64_t rw = static_cast<int64_t>(rect.right) - rect.left;
  const int64_t rh = static_cast<int64_t>(rect.bottom) - rect.top;
  // A rectangle under 3 pixels in either direction is ignored, which also avoids dividing by zero
  // below.
  if (rw < 3 || rh < 3) return false;
  // The tighter direction decides, so the whole rectangle fits: 200 by 100 pixels in a client of
  // 1000 by 800 gives min(5, 8) = 5 times the present zoom. A positive limit can lower the result
  // but not raise it; 0 means no limit.
  double f = std::min(static_cast<double>(m_window.clientWidth) / rw, static_cast<double>(m_window.clientHeight) / rh) *
             m_fZoom;
  if (limit > 0 && limit < f) f = limit;
  ViewPoint centre{clampCoord((static_cast<int64_t>(rect.left) + rect.right) / 2),
                   clampCoord((static_cast<int64_t>(rect.top) + rect.bottom) / 2)};
  // The rectangle's centre serves as the anchor, which brings it to the middle of the window.
  ZoomAtFactor(f, mode, &centre);
  return true;
}

void COrvaloUnekViewLayout::ScrollToPageRect(ZPRect rect, double limit) { ScrollToPageRectIn(rect, limit, ZOOM_FREE); }

void COrvaloUnekViewLayout::ScrollToPageRectIn(ZPRect rect, double limit, int mode) {
  dvkRectGrow(&rect, 10, 10);
  ViewRect v = CurPageToScreenRect(rect);
  ZoomToRectIn(v, limit, mode);
  // The zoom moved the page, so the rectangle is converted again before its top is compared with
  // the scroll position. If the top is cut off, the view moves up to it.
  v = CurPageToScreenRect(rect);
  if (v.top < m_window.scrollY) ScrollToPosition(ViewPoint{m_window.scrollX, v.top});
}

// ---- Current page and navigation

int COrvaloUnekViewLayout::SetCurPage(int32_t page) {
  // Returns 0 for a page that does not exist and 1 otherwise, even when the page was already
  // current. It does not scroll to the page; GoToPage does that.
  if (page < 0 || page >= GetPageCount()) return 0;
  if (page == m_nCurPage) return 1;
  m_nCurPage = page;
  // One page at a time: the scroll sizes are the new page's.
  if (!m_bContinuous) CalcPageLayout();
  return 1;
}

bool COrvaloUnekViewLayout::GoToPage(int32_t page) {
  // The counter refuses a jump that starts while another one is under way.
  if (m_nGoToRunning || page < 0 || page >= GetPageCount()) return false;
  m_nGoToRunning++;
  SetCurPage(page);
  // In this mode the zoom belongs to one page's content, so it is computed again for the new page,
  // which also does the scrolling.
  if (m_nZoomMode == ZOOM_FIT_CONTENT) {
    FitVisibleContent();
  } else {
    ViewRect r = GetPageRect(page);
    int32_t x = r.Width() < m_window.clientWidth ? 0 : r.left;
    // The page's top is set a little below the window's edge: at 96 dpi and zoom 1, (4 + 2 * 15) /
    // 2 = 17 pixels.
    int32_t y = r.top - (GapY(m_fZoom) + 2 * MarginY(0.75 * m_fZoom)) / 2;
    ScrollToPosition(ViewPoint{x, y});
  }
  m_nGoToRunning--;
  return true;
}

bool COrvaloUnekViewLayout::GoToPreviousPage() {
  if (m_nCurPage <= 0) return false;
  return GoToPage(m_nCurPage - 1);
}

bool COrvaloUnekViewLayout::GoToNextPage() {
  // With no current page (-1) this leads to the first page, while GoToPreviousPage refuses.
  if (m_nCurPage >= GetPageCount() - 1) return false;
  return GoToPage(m_nCurPage + 1);
}

bool COrvaloUnekViewLayout::GoToLastPage() {
  int32_t last = GetPageCount() - 1;
  if (last < 0 || m_nCurPage == last) return false;
  return GoToPage(last);
}

int32_t COrvaloUnekViewLayout::ChooseCurrentPage(int32_t current) {
  int32_t n = GetPageCount();
  if (n <= 0) return -1;
  if (!m_bContinuous) return ResolvePage(current) >= 0 ? current : std::max(m_nCurPage, 0);
  const ViewRect visible = GetVisibleArea();
  // The choice depends on the horizontal line through the middle of the window. The pages it
  // crosses form the run first..last.
  const int64_t line = (static_cast<int64_t>(visible.top) + visible.bottom) / 2;
  int32_t first = -1, last = -1, highestAbove = -1, lastAbove = -1;
  int64_t maxTop = INT64_MIN, minBottom = INT64_MAX;
  for (int32_t i = 0; i < n; i++) {
    ViewRect r = GetPageRect(i);
    // The flow gives tops that do not decrease with the page index, so no later page can reach the
    // line.
    if (r.top > line) break;
    if (r.bottom >= line) {
      if (first < 0) {
        first = i;
        // A shorter page of the same row that ends above the line belongs to the run.
        if (highestAbove >= 0 && GetPageRect(highestAbove).top == r.top) first = highestAbove;
      }
      last = i;
      maxTop = std::max<int64_t>(maxTop, r.top);
      minBottom = std::min<int64_t>(minBottom, r.bottom);
    } else {
      lastAbove = i;
      // Keeps the first page of the lowest row seen above the line; the strict comparison stops
      // its neighbours from replacing it.
      if (first < 0 && (highestAbove < 0 || r.top > GetPageRect(highestAbove).top)) highestAbove = i;
    }
  }
  // The line lies in the space between rows or below the last page: the current page stays, else
  // the nearest earlier one is taken.
  if (first < 0) {
    if (current >= 0 && current < n) return current;
    return lastAbove >= 0 ? lastAbove : 0;
  }
  // A page still crossed by the line stays current, so small scrolls do not make the choice jump
  // between neighbours.
  if (current >= first && current <= last) return current;
  if (minBottom > maxTop) {
    const int64_t halfClient = m_window.clientHeight / 2;
    // The middle line cannot rise above half the client height or sink to within half of it from
    // the end, so the shared band is cut to what scrolling can reach.
    int64_t top = std::max(maxTop, halfClient);
    int64_t bottom = std::min(minBottom, static_cast<int64_t>(m_scrollExtent.y) - halfClient);
    if (bottom <= top) return first;
    // The line's way down the band picks the page, rounded to the nearest. For pages 4 and 5 and a
    // band from 1000 to 1800, a line at 1200 gives 4 + 600 / 800 = 4 and one at 1500 gives 4 + 900
    // / 800 = 5.
    int64_t page = first + ((bottom - top) / 2 + (line - top) * (last - first)) / (bottom - top);
    return static_cast<int32_t>(std::clamp<int64_t>(page, first, last));
  }
  // The pages of the run share no common band, so the middle one is taken.
  return first + (last - first) / 2;
}

bool COrvaloUnekViewLayout::GetVisiblePageRange(int32_t* first, int32_t* last, int32_t extra) {
  *first = *last = -1;
  const int32_t n = GetPageCount();
  if (n <= 0) return false;
  const ViewRect visible = GetVisibleArea();
  int32_t f = -1, l = -1;
  if (!m_bContinuous) {
    int32_t cur = ResolvePage(-1);
    // Without a visible page both outputs stay -1 and the result is false.
    if (cur >= 0 && meets(GetPageRect(cur), visible)) f = l = cur;
  } else {
    const int32_t my = MarginY(m_fZoom);
    for (int32_t i = 0; i < n; i++) {
      ViewRect r = GetPageRect(i);
      if (meets(r, visible)) {
        if (f < 0) f = i;
        l = i;
      }
      // The search may stop only at the end of a row: a tall page can reach past the window while
      // its shorter or later neighbours still have to be tested.
      if (i < n - 1 && static_cast<int64_t>(r.bottom) + my > visible.bottom && GetPageRect(i + 1).top > r.top)
        break;
    }
  }
  if (f < 0) return false;
  // The extra pages are added on both sides and cut to the document, so callers can use the range
  // as indices directly.
  extra = std::max(extra, 0);
  *first = static_cast<int32_t>(std::max<int64_t>(0, static_cast<int64_t>(f) - extra));
  *last = static_cast<int32_t>(std::min<int64_t>(n - 1, static_cast<int64_t>(l) + extra));
  return true;
}

// ---- Scrolling

ViewRect COrvaloUnekViewLayout::GetVisibleArea() const {
  return ClientRectToView(ViewRect{0, 0, m_window.clientWidth, m_window.clientHeight});
}

ViewPoint COrvaloUnekViewLayout::MaxScrollPosition() const {
  return ViewPoint{std::max(0, m_totalSize.x - m_window.clientWidth), std::max(0, m_totalSize.y - m_window.clientHeight)};
}

void COrvaloUnekViewLayout::ScrollToPosition(ViewPoint p) {
  // A direction without a scroll bar stays at 0; the window keeps the position within its range.
  ViewPoint most = MaxScrollPosition();
  // A total of 2000 in a client of 800 allows positions 0 to 1200. CalcPageLayout halves the total
  // of a direction that fits, so such a direction lands in the 0 case.
  m_window.scrollX = m_totalSize.x > m_window.clientWidth ? std::clamp(p.x, 0, most.x) : 0;
  m_window.scrollY = m_totalSize.y > m_window.clientHeight ? std::clamp(p.y, 0, most.y) : 0;
}

void COrvaloUnekViewLayout::ScrollBy(int32_t dx, int32_t dy) {
  ScrollToPosition(ViewPoint{clampCoord(static_cast<int64_t>(m_window.scrollX) + dx),
                             clampCoord(static_cast<int64_t>(m_window.scrollY) + dy)});
}

int COrvaloUnekViewLayout::ScrollByCommand(int kind, int32_t count) {
  // Compared after the command: an unchanged position means the page had no room left to scroll.
  const int32_t before = m_window.scrollY;
  // The count applies to the line commands; page steps and the jumps to top and bottom ignore it.
  const int64_t lines = static_cast<int64_t>(count) * m_lineSize.y;
  switch (kind) {
    case SCROLL_LINE_UP:
      ScrollBy(0, clampCoord(-lines));
      break;
    case SCROLL_LINE_DOWN:
      ScrollBy(0, clampCoord(lines));
      break;
    case SCROLL_PAGE_UP:
      ScrollBy(0, -m_pageSize.y);
      break;
    case SCROLL_PAGE_DOWN:
      ScrollBy(0, m_pageSize.y);
      break;
    case SCROLL_TOP:
      ScrollToPosition(ViewPoint{m_window.scrollX, 0});
      break;
    case SCROLL_BOTTOM:
      ScrollToPosition(ViewPoint{m_window.scrollX, MaxScrollPosition().y});
      break;
    case SCROLL_LINE_LEFT:
    case SCROLL_LINE_RIGHT: {
      // Sideways scrolling never turns the page.
      const int64_t columns = static_cast<int64_t>(count) * m_lineSize.x;
      ScrollBy(clampCoord(kind == SCROLL_LINE_LEFT ? -columns : columns), 0);
      return 1;
    }
    default:
      return 0;
  }
  // A page that fits the window cannot scroll, so it turns at the first command.
  if (m_window.scrollY == before && !m_bContinuous) {
    // One page at a time: scrolling past its end turns the page.
    bool up = kind == SCROLL_LINE_UP || kind == SCROLL_PAGE_UP;
    bool down = kind == SCROLL_LINE_DOWN || kind == SCROLL_PAGE_DOWN;
    if (up && m_nCurPage > 0) {
      GoToPage(m_nCurPage - 1);
      // Going back shows the end of the previous page, so reading upwards continues there.
      // GoToPage must come first, because it sets the scroll sizes that MaxScrollPosition reads.
      ScrollToPosition(ViewPoint{m_window.scrollX, MaxScrollPosition().y});
    } else if (down && m_nCurPage < GetPageCount() - 1) {
      GoToPage(m_nCurPage + 1);
    }
  }
  return 1;
}

int COrvaloUnekViewLayout::EnsureRectVisible(ViewRect rect) {
  ViewRect c = ViewRectToClient(rect);
  const int64_t W = m_window.clientWidth, H = m_window.clientHeight;
  int64_t dx = (static_cast<int64_t>(c.left) + c.right) / 2 - W / 2;
  int64_t dy = (static_cast<int64_t>(c.top) + c.bottom) / 2 - H / 2;
  // The rectangle's centre decides, not its edges. In a client 1000 wide, a centre at 900 is 400
  // off the middle and nothing moves; one at 1200 is 700 off, and the view scrolls by 700 to bring
  // it to the middle.
  if (std::llabs(dx) < W / 2) dx = 0;
  if (std::llabs(dy) < H / 2) dy = 0;
  if (dx == 0 && dy == 0) return 0;
  ScrollBy(clampCoord(dx), clampCoord(dy));
  return 1;
}

int COrvaloUnekViewLayout::CenterRectInView(ViewRect rect) {
  ViewRect c = ViewRectToClient(rect);
  int64_t dx = (static_cast<int64_t>(c.left) + c.right) / 2 - m_window.clientWidth / 2;
  int64_t dy = (static_cast<int64_t>(c.top) + c.bottom) / 2 - m_window.clientHeight / 2;
  // 1 means a scroll was asked for; at the ends of the range ScrollToPosition may still hold the
  // view where it is.
  if (dx == 0 && dy == 0) return 0;
  ScrollBy(clampCoord(dx), clampCoord(dy));
  return 1;
}

// ---- Conversions

ViewPoint COrvaloUnekViewLayout::PageToScreenPoint(int32_t page, const ZPPoint& point) {
  int32_t p = ResolvePage(page);
  if (p < 0) return ViewPoint{0, 0};
  const ViewRect R = GetPageRect(p);
  const ZPRect B = GetPageBox(p);
  const double bw = static_cast<double>(B.right) - B.left, bh = static_cast<double>(B.top) - B.bottom;
  // An empty page box would mean dividing by zero, so such a page maps to 0, 0.
  if (bw <= 0 || bh <= 0) return ViewPoint{0, 0};
  double x = (point.x - B.left) / bw * R.Width() + 0.5 + R.left;
  // Page coordinates grow upwards and view coordinates downwards, hence the 1 minus. Scaling by
  // the page's rectangle instead of the zoom keeps points on the edges of the truncated pixel
  // size. The 0.5 makes the truncation round.
  double y = (1 - (point.y - B.bottom) / bh) * R.Height() + 0.5 + R.top;
  return ViewPoint{clampCoord(std::trunc(x)), clampCoord(std::trunc(y))};
}

ViewRect COrvaloUnekViewLayout::PageToScreenRect(int32_t page, const ZPRect& rect) {
  if (ResolvePage(page) < 0) return ViewRect{0, 0, 0, 0};
  // The vertical flip swaps top and bottom, so two opposite corners are converted and then sorted.
  ViewPoint a = PageToScreenPoint(page, ZPPoint{rect.left, rect.bottom});
  ViewPoint b = PageToScreenPoint(page, ZPPoint{rect.right, rect.top});
  return ViewRect{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

void COrvaloUnekViewLayout::PageToScreenQuad(int32_t page, const ZPQuad& quad, ViewPoint out[4]) {
  // The corners keep their order, so a turned quad stays turned instead of becoming its bounding
  // rectangle.
  for (int k = 0; k < 4; k++) out[k] = PageToScreenPoint(page, quad.pt[k]);
}

int COrvaloUnekViewLayout::ScreenToPagePointOn(int32_t page, ViewPoint v, ZPPoint* out) {
  *out = ZPPoint{0, 0};
  int32_t p = ResolvePage(page);
  // -1 means there is no such page. A page with an empty rectangle returns 0 with the point left
  // at 0, 0.
  if (p < 0) return -1;
  const ViewRect R = GetPageRect(p);
  const ZPRect B = GetPageBox(p);
  if (R.Width() <= 0 || R.Height() <= 0) return 0;
  const double bw = static_cast<double>(B.right) - B.left, bh = static_cast<double>(B.top) - B.bottom;
  // The inverse of PageToScreenPoint without its rounding. The point is not limited to the page:
  // one left of the rectangle gives an x below B.left.
  out->x = static_cast<float>((static_cast<double>(v.x) - R.left) / R.Width() * bw + B.left);
  out->y = static_cast<float>(bh * (1 - (static_cast<double>(v.y) - R.top) / R.Height()) + B.bottom);
  return 0;
}

int32_t COrvaloUnekViewLayout::ScreenToPagePoint(ViewPoint v, ZPPoint* out) {
  *out = ZPPoint{0, 0};
  int32_t page = PageAtPoint(v);
  if (page < 0) return -1;
  ScreenToPagePointOn(page, v, out);
  return page;
}

int COrvaloUnekViewLayout::ScreenToPageRectOn(int32_t page, ViewRect rect, ZPRect* out) {
  *out = ZPRect{0, 0, 0, 0};
  ZPPoint a, b;
  // Opposite corners are converted and sorted into a page rectangle, whose top is the larger y and
  // whose fields run top, left, bottom, right.
  if (ScreenToPagePointOn(page, ViewPoint{rect.left, rect.bottom}, &a) != 0) return -1;
  ScreenToPagePointOn(page, ViewPoint{rect.right, rect.top}, &b);
  *out = ZPRect{std::max(a.y, b.y), std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x)};
  return 0;
}

int COrvaloUnekViewLayout::ScreenToPageRect(ViewRect rect, ZPRect* out) {
  *out = ZPRect{0, 0, 0, 0};
  ViewPoint centre{clampCoord((static_cast<int64_t>(rect.left) + rect.right) / 2),
                   clampCoord((static_cast<int64_t>(rect.top) + rect.bottom) / 2)};
  // The page under the rectangle's centre takes all of it, so parts that lie over a neighbouring
  // page come out beyond this page's box.
  int32_t page = PageAtPoint(centre);
  if (page < 0) return 0;
  return ScreenToPageRectOn(page, rect, out) == 0 ? 1 : 0;
}

ViewPoint COrvaloUnekViewLayout::ClientToView(ViewPoint p) const {
  // View coordinates are client coordinates plus the scroll position, so they hold while scrolling
  // but change with a new zoom or flow. ViewToClient takes the position off again.
  return ViewPoint{clampCoord(static_cast<int64_t>(p.x) + m_window.scrollX),
                   clampCoord(static_cast<int64_t>(p.y) + m_window.scrollY)};
}

ViewRect COrvaloUnekViewLayout::ClientRectToView(ViewRect r) const {
  ViewPoint a = ClientToView(ViewPoint{r.left, r.top}), b = ClientToView(ViewPoint{r.right, r.bottom});
  return ViewRect{a.x, a.y, b.x, b.y};
}

ViewPoint COrvaloUnekViewLayout::ViewToClient(ViewPoint p) const {
  return ViewPoint{clampCoord(static_cast<int64_t>(p.x) - m_window.scrollX),
                   clampCoord(static_cast<int64_t>(p.y) - m_window.scrollY)};
}

ViewRect COrvaloUnekViewLayout::ViewRectToClient(ViewRect r) const {
  ViewPoint a = ViewToClient(ViewPoint{r.left, r.top}), b = ViewToClient(ViewPoint{r.right, r.bottom});
  return ViewRect{a.x, a.y, b.x, b.y};
}
