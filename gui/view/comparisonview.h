// The comparison view: the other file of a comparison shown beside a document's page view, in the
// same document window. It has no layout of its own: page N of the comparison document is drawn
// where the page view has laid out page N of the document, so the two scroll, zoom and turn pages
// together; its mouse work (panning, the Zoom tool's clicks, the wheel) is done on the page view.
// With "Show differences" it shows the difference pictures of an appearance comparison, or frames
// the text differences on the pages of a text comparison.
//
// Pages are drawn by a render worker of the view's own (PageRenderThread), which opens its own copy
// of the file, waits on a condition for requests and is joined when the view goes.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <wx/dc.h>
#include <wx/window.h>

#include "gui/view/orvalounekview_private.h"
#include "gui/view/pagerenderthread.h"
#include "runtime/zpmatrix.h"

class COrvaloUnekView;
struct ZPDifference;
struct ZPDoc;

// How the document window is divided: the page view first, the comparison view second.
enum ComparisonLayoutKind : int { COMPARE_LAYOUT_NONE = 0, COMPARE_LAYOUT_SIDE_BY_SIDE = 1, COMPARE_LAYOUT_ABOVE_BELOW = 2 };

// The two panes of a client area of size (width, height): equal halves across (side by side) or
// down (above-below), the first getting the odd pixel's remainder last; a pane is at least 1 pixel.
// For COMPARE_LAYOUT_NONE the first pane is the whole area and the second empty.
void ComparisonPaneRects(int kind, int width, int height, ViewRect* first, ViewRect* second);

// One page the comparison view draws in a paint: the page of the comparison document at the client
// rectangle where the page view shows the document's page of the same index.
struct ComparisonPagePlace {
  int32_t page;
  ViewRect rect;   // client pixels
  bool hasPage;    // the comparison document has this page (else the place stays the background)
};
// The places of the page view's visible pages (their client rectangles, in page order) for a
// comparison document of comparisonPages pages, cut to those meeting clip (client pixels).
std::vector<ComparisonPagePlace> ComparisonPagePlaces(const std::vector<std::pair<int32_t, ViewRect>>& shown,
                                                      int32_t comparisonPages, const ViewRect& clip);

class CComparisonView : public wxWindow {
 public:
  // A child of the document window (window name "ComparisonView") beside pageView, showing the
  // comparison attached to the page view's document.
  CComparisonView(wxWindow* documentWindow, COrvaloUnekView* pageView);
  // Stops and joins the render workers.
  ~CComparisonView() override;

  COrvaloUnekView* GetPageView() const { return m_pPageView; }
  // The page view goes first: the view forgets it and draws nothing more.
  void ForgetPageView() {
    m_pPageView = nullptr;
    m_pPageViewLabel = nullptr;  // it went with the page view's window
  }
  bool GetShowDifferences() const { return m_bShowDifferences; }
  // Repaints only when the mark changes.
  void SetShowDifferences(bool show);
  // The comparison attached to the document changed (another file, a refresh): the workers open
  // the files again.
  void Restart();
  // The difference to mark as chosen (the differences pane's selection): its index among the
  // comparison document's records; -1 for none.
  void SetSelectedDifference(int32_t index);
  int32_t GetSelectedDifference() const { return m_nSelected; }
  // The page view moved, zoomed or was drawn again: the view follows.
  void Follow();

  // For the window tests: {"rect", "showDifferences", "showFields", "showOutlines",
  // "showInvisibles", "showChanges", "band", "pages": [{"page", "rect", "drawn"}], "marks":
  // [rect...], "selected": rect or null}, rectangles in pixels from origin; the show switches those
  // the worker draws with (-1 without a worker), band the rubber band's rectangle or null.
  std::string StateJson(const wxPoint& origin) const;
  // The worker's picture of the comparison's whole page at the page view's zoom (what a paint
  // shows there), or null.
  std::shared_ptr<const OCPicture> GetShownPagePicture(int32_t page) const;
  // Render workers that run (0 after the view stopped them).
  int RunningWorkers() const;

 private:
  ZPDoc* Comparison() const;
  // The document whose pages are shown: the comparison document, or with Show differences in
  // appearance mode its base (the difference pictures); its file's path.
  ZPDoc* ShownDoc(std::string* path) const;
  void StartWorker();
  // The labels with each view's file name, near its bottom-left corner; made once there is
  // something to name, taken away with the view or when the comparison changes.
  void MakeFileNameLabels();
  void RemoveFileNameLabels();
  void OnRendered(PageRenderResult&& result);
  // The page's picture at r (client pixels); false, and the drawing asked for, when it is not there.
  bool DrawPage(wxDC& dc, COrvaloUnekViewLayout& layout, int32_t page, const ViewRect& r,
                std::vector<PageRenderRequest>* requests);
  // With Show differences in a text comparison: the page's differences framed.
  void DrawMarks(wxDC& dc, COrvaloUnekViewLayout& layout, int32_t page);
  void OnPaint(wxPaintEvent& event);
  void OnMouse(wxMouseEvent& event);
  // The Zoom tool's press, drag and release; true when the event was the tool's.
  bool ZoomToolMouse(wxMouseEvent& event);
  ViewRect BandRect() const;
  void OnWheel(wxMouseEvent& event);

  COrvaloUnekView* m_pPageView;
  bool m_bShowDifferences = false;
  int32_t m_nSelected = -1;
  // A page too big to draw whole at the zoom is drawn in parts: the visible part and a margin.
  struct AreaShown {
    double zoom = 0;
    ViewRect rect{0, 0, 0, 0};  // view pixels
    PageRenderRequest request;
    std::shared_ptr<const OCPicture> picture;  // null while it is drawn
  };
  std::map<int32_t, AreaShown> m_areas;
  wxWindow* m_pOwnLabel = nullptr;
  wxWindow* m_pPageViewLabel = nullptr;
  std::unique_ptr<PageRenderThread> m_pRenderer;
  std::string m_rendererPath;
  uint64_t m_nGeneration = 0;
  std::shared_ptr<CComparisonView*> m_pAlive;
  // What the last paint drew (the tests' state).
  std::vector<ComparisonPagePlace> m_places;
  std::vector<bool> m_drawn;
  std::vector<ViewRect> m_marks;
  ViewRect m_selectedRect{0, 0, 0, 0};
  bool m_bSelectedShown = false;
  // Panning: the pointer's last place while the button is held.
  bool m_bPanning = false;
  wxPoint m_lastPoint;
  // The Zoom tool's rubber band: 0 none, 1 button down, 2 dragged; from m_bandStart to m_bandEnd
  // (client pixels).
  int m_nBand = 0;
  wxPoint m_bandStart, m_bandEnd;
  // The page view's place at the last paint: a change repaints.
  int32_t m_lastScrollX = -1, m_lastScrollY = -1;
  double m_lastZoom = 0;
};
