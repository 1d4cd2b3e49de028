// The rubber band that the page tools drag out over a page: the drawing tools, and later the object
// tool, the crop tool and the text editor (for new text boxes).
//
// Coordinate spaces are those of COrvaloUnekViewLayout: the band is held in page points of the
// tool's page (displayed orientation, y up), the pointer arrives in view pixels, and the band shows
// in client pixels. Nothing is drawn outside the paint handler: "drawing" the band (DrawBand) makes
// it the band shown and asks for the areas it leaves and covers to be painted again; "removing" it
// (RemoveBand) forgets the band shown; Redraw asks for the band shown to be painted once more after
// the view's contents changed. The view's paint draws the band shown (PaintBand).
#pragma once
#include <cstdint>

#include "gui/view/orvalounekview_private.h"
#include "runtime/zpmatrix.h"

class COrvaloUnekView;
class wxDC;

// ---- Geometry (pure; page points, y up)

// The band (top/left = press point, bottom/right = the moving corner) after the pointer moved to
// point: the bottom follows the pointer's y; without square the right follows its x, with it the
// side follows the height in whole points (truncated towards zero) on the pointer's side of the
// press point.
ZPRect BandTrackTo(const ZPRect& band, const ZPPoint& point, bool square);
// Auto-scrolling moved the view: the moving corner goes to the visible page area's edge (0 left,
// 1 right, 2 top, 3 bottom). False (band unchanged) when every value stays within 5e-4.
bool BandScrollToEdge(ZPRect* band, const ZPRect& visible, int edge);
// True when the rectangle has no width or no height.
bool BandIsEmpty(const ZPRect& band);
// The client rectangle of a page rectangle, ordered and grown by grow pixels on every side.
ViewRect BandClientRect(COrvaloUnekView* view, int32_t page, const ZPRect& rect, int32_t grow);

class BandTracker {
 public:
  BandTracker(COrvaloUnekView* view, int32_t page);
  virtual ~BandTracker();
  BandTracker(const BandTracker&) = delete;
  BandTracker& operator=(const BandTracker&) = delete;

  // The band becomes the band shown.
  void DrawBand();
  // While tracking is set: nothing is shown any more.
  void RemoveBand();
  // The band shown is painted once more (the view repainted its contents).
  void Redraw();
  // The moving corner follows a page point of the tool's page (snapped when asked); the page
  // becomes the view's current page when it is still -1.
  void TrackBand(ZPPoint point, bool snap);
  // The paint handler: the band shown, as a one-pixel black frame (the ellipse tool draws an
  // ellipse in it).
  virtual void PaintBand(wxDC& dc);

  // The view the band is dragged over.
  COrvaloUnekView* View() const { return m_view; }
  const ZPRect& GetBandRect() const { return m_bandRect; }
  const ZPRect& GetDrawnBandRect() const { return m_drawnBandRect; }
  int32_t GetPage() const { return m_page; }
  bool IsTracking() const { return m_tracking != 0; }

 protected:
  // Asks for the client area of a page rectangle (plus a few pixels for the frame) to be painted.
  void InvalidateBand(const ZPRect& rect);
  // A new band at page point p (both corners there), none shown yet; tracking as given (the
  // drawing tools set it only when their gesture ends, the other owners while the band is dragged).
  void StartBand(const ZPPoint& p, int tracking = 0) {
    m_tracking = tracking;
    m_bandRect = ZPRect{p.y, p.x, p.y, p.x};
    m_drawnBandRect = ZPRect{0, 0, 0, 0};
  }
  // The view goes before its tool: the band is no longer shown anywhere.
  void ForgetView() { m_view = nullptr; }
  void SetTracking(bool on) { m_tracking = on ? 1 : 0; }
  // Shift held: the moving corner keeps the band square (BandTrackTo).
  void SetSquareBand(bool square) { m_squareBand = square ? 1 : 0; }
  bool IsSquareBand() const { return m_squareBand != 0; }
  void SetPage(int32_t page) { m_page = page; }
  void SetBandRect(const ZPRect& rect) { m_bandRect = rect; }
  void SetDrawnBandRect(const ZPRect& rect) { m_drawnBandRect = rect; }
  // Auto-scrolling moved the view: the band's moving corner goes to the edge (BandScrollToEdge).
  bool ScrollBandToEdge(const ZPRect& visible, int edge) { return BandScrollToEdge(&m_bandRect, visible, edge); }

 private:
  COrvaloUnekView* m_view;
  int m_tracking = 0;
  int m_squareBand = 0;
  int32_t m_page = -1;
  ZPRect m_bandRect{0, 0, 0, 0};
  ZPRect m_drawnBandRect{0, 0, 0, 0};
};
