// The drawing tools of the page view: Rectangle (also the Redact image tool), Ellipse, Line, Pencil
// (freehand) and Pen (connected straight lines), and the rectangle tracker that only drags out a
// rectangle. A tool lives for one gesture (the Pen across presses until its shape is finished);
// while the mouse is down it shows a rubber band, and Finish adds the shape to the page through the
// engine as one undo step. Made with placeOnPage false (the annotation layer's comment tools) a
// tool builds its shape detached from the page instead: Finish hands the visual over without an
// undo step, a selection or a preview on the page, in the stroke and fill it is given, and a
// rectangle or ellipse lies inside the rectangle dragged with its stroke.
//
// Coordinates: the tools take the pointer as view pixels (COrvaloUnekViewLayout's view space) and
// hold page points of their page in its displayed orientation (y up); the points handed to the
// engine are turned into the page's own orientation. As with BandTracker, the rubber bands are
// state: Track and Click change what is shown and ask for those areas to be painted again, and the
// view's paint draws it (Paint). RemoveBand forgets what is shown; Redraw paints it once more.
#pragma once
#include <chrono>
#include <cstdint>
#include <vector>

#include "gui/view/bandtracker.h"
#include "runtime/quad.h"

struct ZPColour;
struct ZPGState;
struct ZPPage;
struct ZPVisual;

// ---- Geometry (pure; page points, y up)

// The Line tool's end with Shift: a 45-degree line through the pointer's height, horizontal when
// |dx| > 4 |dy| between start and pointer, vertical when |dy| > 4 |dx|.
ZPPoint LineConstrainEnd(const ZPPoint& start, const ZPPoint& pointer);
// Auto-scrolling moved the view: the moving end goes to the visible page area's edge (0 left,
// 1 right, 2 top, 3 bottom). False (end unchanged) when it stays within 5e-4.
bool PointScrollToEdge(ZPPoint* end, const ZPRect& visible, int edge);
float PointDistance(const ZPPoint& a, const ZPPoint& b);
// A freehand stroke closes onto its first point when it ends under 4 points from it.
constexpr float kDrawCloseDistance = 4.0f;
// The points of a freehand stroke as the engine gets them: the last replaced by the first when it
// ends that close. Fewer than two points make no shape (empty).
std::vector<ZPPoint> PencilShapePoints(std::vector<ZPPoint> points);
// The corners of a Pen shape as the engine gets them: the first corner once more at the end when
// the pointer was within 4 points of it (closeDistance <= 4). Fewer than two make no shape.
std::vector<ZPPoint> PenShapePoints(std::vector<ZPPoint> corners, float closeDistance);
// The freehand tool takes a sample only when the pointer moved more than 1 point from the last.
bool PencilTakesSample(const ZPPoint& last, const ZPPoint& pointer);

// What every tool shares: its view, its page, the page's record and quarter-turn mapping, and the
// engine work of Finish.
class DrawToolBase {
 public:
  DrawToolBase(COrvaloUnekView* view, int32_t page);
  virtual ~DrawToolBase();
  DrawToolBase(const DrawToolBase&) = delete;
  DrawToolBase& operator=(const DrawToolBase&) = delete;
  int32_t GetToolPage() const { return toolPage; }
  // The view is going away: the tool no longer reaches it.
  virtual void DetachView() { m_pView = nullptr; }

 protected:
  // The pointer (view pixels) in page points of the tool's page, snapped when asked.
  ZPPoint PagePoint(const ViewPoint& v, bool snap) const;
  // Displayed orientation into the page's own.
  ZPPoint OwnPoint(ZPPoint p) const;
  ZPRect OwnRect(ZPRect r) const;
  // The visible part of the client area (shrunk by one pixel) as a page rectangle of the tool's
  // page.
  ZPRect VisiblePageRect() const;
  // Asks for the client area of a page rectangle (plus grow pixels) to be painted again.
  void Invalidate(const ZPRect& rect, int32_t grow) const;
  // After a shape was added: the document is marked modified and the page is drawn again.
  void ShapeAdded(const ZPRect& displayedArea) const;
  // The page record (referenced by the tool) and the document's current drawing attributes.
  ZPPage* Page();
  const ZPGState* Attributes() const;

  COrvaloUnekView* m_pView;
  int32_t toolPage;
  ZPPage* pageRecord = nullptr;
  DVKQuadSpace quadSpace{};
  bool hasQuadSpace = false;
  bool detachedShape = false;  // made with placeOnPage false
};

class RectangleTool : public BandTracker, protected DrawToolBase {
 public:
  RectangleTool(COrvaloUnekView* view, int32_t page, bool placeOnPage = true);
  void Begin(const ViewPoint& v);
  void Track(unsigned flags, const ViewPoint& v);
  void OnScroll(int edge);
  // The new rectangle (own orientation of the page), or null: nothing dragged, no page, or the
  // engine failed (its error stays). A redaction box must lie over an image.
  ZPVisual* Finish(const ZPColour* fill, const ZPColour* stroke, float width, bool redact);
  void Paint(wxDC& dc) { PaintBand(dc); }
  void DetachView() override {
    ForgetView();
    m_pView = nullptr;
  }
  using DrawToolBase::GetToolPage;

 protected:
  int placeOnPage;
};

class RectangleTracker : public RectangleTool {
 public:
  RectangleTracker(COrvaloUnekView* view, int32_t page) : RectangleTool(view, page, false) {}
  void Track(unsigned flags, const ViewPoint& v);
  // 1 when a rectangle was dragged: result holds it in the page's own orientation.
  int Finish();
  int kind = 0;
  ZPRect result{0, 0, 0, 0};
  int forceSquare = 0;
};

class EllipseTool : public BandTracker, protected DrawToolBase {
 public:
  EllipseTool(COrvaloUnekView* view, int32_t page, bool placeOnPage = true);
  void Begin(const ViewPoint& v);
  void Track(unsigned flags, const ViewPoint& v);
  void OnScroll(int edge);
  ZPVisual* Finish(const ZPColour* fill, const ZPColour* stroke, float width);
  void PaintBand(wxDC& dc) override;
  void Paint(wxDC& dc) { PaintBand(dc); }
  void DetachView() override {
    ForgetView();
    m_pView = nullptr;
  }
  using DrawToolBase::GetToolPage;

 private:
  int placeOnPage;
};

class LineTool : public DrawToolBase {
 public:
  LineTool(COrvaloUnekView* view, int32_t page, bool placeOnPage = true);
  void Begin(const ViewPoint& v);
  void Track(unsigned flags, const ViewPoint& v);
  void OnScroll(int edge);
  void RemoveBand();
  void Redraw();
  ZPVisual* Finish(const ZPColour* fill, const ZPColour* stroke, float width);
  // The segment shown (start to the end last drawn).
  void Paint(wxDC& dc);
  const ZPPoint& GetStart() const { return start; }
  const ZPPoint& GetEnd() const { return end; }

 protected:
  // The segment shown becomes start to end.
  void DrawSegment();
  void InvalidateSegment(const ZPPoint& a, const ZPPoint& b) const;

  int tracking = 0;
  int constrain = 0;
  int32_t snapPage = -1;
  ZPPoint start{0, 0}, end{0, 0}, lastEnd{0, 0};
  int firstDraw = 1;
  int placeOnPage;
};

class PencilTool : public LineTool {
 public:
  PencilTool(COrvaloUnekView* view, int32_t page, bool placeOnPage = true);
  ~PencilTool() override;
  void Begin(const ViewPoint& v);
  void Track(unsigned flags, const ViewPoint& v);
  // The release's point ends the stroke, however soon after the last sample it comes (moves that
  // arrive in a burst after a busy moment are dropped by the sampling, the last one among them).
  void TrackEnd(const ViewPoint& v);
  void OnScroll(int edge);
  ZPVisual* Finish(const ZPColour* fill, const ZPColour* stroke, float width);
  // The whole trace of the gesture.
  void Paint(wxDC& dc);
  int32_t GetCount() const { return static_cast<int32_t>(points.size()); }

 private:
  void TakeSample(const ZPPoint& p);
  float closeDistance = 0;
  std::chrono::steady_clock::time_point lastSample{};
  std::vector<ZPPoint> points;  // own orientation
  std::vector<ZPPoint> trace;   // displayed orientation, as drawn
};

class PenTool : public LineTool {
 public:
  // attributes: the drawing attributes when the tool was made (the frame's record, borrowed; null
  // for the defaults).
  PenTool(COrvaloUnekView* view, int32_t page, const ZPGState* attributes, bool placeOnPage = true);
  ~PenTool() override;
  void Begin(const ViewPoint& v);
  void Track(unsigned flags, const ViewPoint& v);
  // A further press: 1 when it closed the shape (then, with finishIfClosing, finished it), else 0
  // and the pointer's place is the next corner.
  int Click(bool finishIfClosing);
  ZPVisual* Finish(const ZPColour* fill, const ZPColour* stroke, float width);
  // The corners placed so far and the rubber segment.
  void Paint(wxDC& dc);
  bool IsDone() const { return done != 0; }
  bool IsClosing() const { return closeDistance < kDrawCloseDistance; }
  int32_t GetCount() const { return static_cast<int32_t>(points.size()); }

 private:
  void RebuildPreview();
  ZPPoint firstCorner{0, 0};
  float closeDistance = 1000000.0f;
  std::vector<ZPPoint> points;   // own orientation
  std::vector<ZPPoint> corners;  // displayed orientation
  ZPVisual* preview = nullptr;
  const ZPGState* attributes = nullptr;  // the frame's, borrowed
  ZPRect bounds{0, 0, 0, 0};
  int done = 0;
};
