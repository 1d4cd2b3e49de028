// The selection frame with handles that the page view shows round what the user is about to change:
// the selected page objects (CUnekSelectRect, also the crop tool's rectangle and the annotation
// layer's selected annotation) and one text box of the in-place text editor (CUnekTextRect).
// Dragging a handle stretches the frame, dragging inside it moves it, a rotation gesture turns it
// about its origin; the owner reads the result (quad, the move delta, anchor, angle) at the end and
// applies it. The frame changes nothing in the document.
//
// Drawing is state, not inverted pixels: Draw, DrawRotated, DrawGuides, ToggleOriginMarker and the
// overset mark each toggle marks the frame keeps (a mark drawn again is taken away, as inverting
// twice would), and ask the view to repaint the areas that changed; the view's paint draws the
// marks of every frame shown on it after its pages (PaintSelectRects). Reset takes every mark away.
//
// Coordinate spaces are those of COrvaloUnekViewLayout: client pixels (frameRect, handleRects,
// points of the gestures), page points of one page in its displayed orientation with y up (quad,
// origin, startPoint, currentPoint, anchor), and the page's own orientation (workQuad). Marks are
// kept in view pixels so that they stay on the page when the view scrolls.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "gui/view/orvalounekview_private.h"
#include "gui/view/pallexselectrect_geom.h"
#include "runtime/quad.h"

class COrvaloUnekView;
class wxDC;
struct ZPDoc;
struct ZPSelect;
struct GalleyRec;

// The colours of the frames (0xRRGGBB): object and text frames, the annotation layer's, the handle
// bars.
constexpr uint32_t kSelectFrameColour = 0x50C8DC;
constexpr uint32_t kAnnotFrameColour = 0x6EE6FF;
constexpr uint32_t kHandleBarColour = 0x50C8DC;

// Gesture states.
enum : uint8_t {
  SELRECT_IDLE = 0,
  SELRECT_MOVING = 1,
  SELRECT_STRETCHING = 2,
  SELRECT_ROTATING = 3,
};

// One mark a frame shows, in view pixels.
struct SelectRectMark {
  enum Kind : uint8_t {
    LINE,     // a solid polyline (the frame, a handle bar)
    SQUARE,   // a handle square: points[0] its left-top, points[1] its right-bottom (not drawn)
    GUIDE,    // a dotted segment
    ORIGIN,   // the origin marker centred on points[0]
    OVERSET,  // the overset mark: square as SQUARE, a bar at points[2].x, filled red
  };
  Kind kind;
  uint32_t colour;
  std::vector<ViewPoint> points;
  bool operator==(const SelectRectMark& other) const;
};

// While one lives, the frames of the view change their marks without asking for any repaint: the
// view's paint that is running draws them. InvalidateChangedMarks then asks only for what changed.
class SelectRectQuietMarks {
 public:
  explicit SelectRectQuietMarks(COrvaloUnekView* view);
  ~SelectRectQuietMarks();
  SelectRectQuietMarks(const SelectRectQuietMarks&) = delete;
  SelectRectQuietMarks& operator=(const SelectRectQuietMarks&) = delete;

 private:
  COrvaloUnekView* m_view;
};
// Asks for the areas of the marks in one list and not in the other to be painted again.
void InvalidateChangedMarks(COrvaloUnekView* view, const std::vector<SelectRectMark>& before,
                            const std::vector<SelectRectMark>& after);

class PallexSelectRect {
 public:
  PallexSelectRect() = default;
  virtual ~PallexSelectRect();
  PallexSelectRect(const PallexSelectRect&) = delete;
  PallexSelectRect& operator=(const PallexSelectRect&) = delete;

  // A press on the frame (client point, count of selected objects): 1 when a move or stretch began.
  virtual int OnButtonDown(ViewPoint point, int count, int ignoreDegenerate) = 0;

  // ---- Set-up
  // Takes over origin (dvkMalloc'd, or null). Without a view the page counts as unturned.
  void Init(COrvaloUnekView* view, uint32_t colour, const ViewRect& rect, const ZPQuad* pageQuad, ZPPoint* origin,
            const ZPQuad* start, int lockLeft, int handleKind, int32_t page);
  // Forgets the frame and takes its marks off the view.
  void Reset();
  // The crop tool's frame, set in page terms.
  void SetFromQuad(const ZPQuad& q, int32_t page);
  // The origin for the next frame of the same selection (the caller owns it) when a rotation ended,
  // else null (the origin is freed).
  ZPPoint* DetachOrigin();

  // ---- Hit tests (client points; a handle number or 0)
  int HitTestHandle(ViewPoint point);
  int HitTestGrabHandle(ViewPoint point);
  int HitTestBody(ViewPoint point);
  int GetCornerOnScreen(int handle) const;
  int GetEdgeOnScreen(int handle) const { return handle; }

  // ---- Move
  void BeginMove(ViewPoint point);
  void MoveTo(ViewPoint point, int axisFlags, int showHandles);
  void MoveBy(float dx, float dy, int axisFlags, int showHandles, int snap);
  void OffsetBy(float dx, float dy);
  void EndMove();
  void GetMoveDelta(float* dx, float* dy) const;
  int HasMoved() const;

  // ---- Stretch
  void BeginStretch(int handle);
  void StretchTo(ViewPoint point, int keepAspect, int showHandles);
  void EndStretch(int eraseGuides);

  // ---- Rotate
  void BeginRotate(ViewPoint point);
  void RotateTo(ViewPoint point, int snap, int showHandles);
  void EndRotate();
  void SetOrigin();
  void GetRotatedBounds(ViewRect* out);

  // ---- Drawing (see the header comment: each call toggles its marks)
  void Draw(int showHandles, int frameOnly);
  void DrawRotated();
  void ToggleOriginMarker();
  void DrawGuides();

  // The marks shown now, and their painting (the view's paint).
  const std::vector<SelectRectMark>& GetMarks() const { return m_marks; }
  void Paint(wxDC& dc) const;
  COrvaloUnekView* GetView() const { return view; }

  // ---- Fields
  uint32_t frameColour = 0;
  uint8_t handleKind = 0;
  uint8_t state = SELRECT_IDLE;
  uint8_t dragHandle = 0;
  ViewRect frameRect{0, 0, 0, 0};
  ZPQuad quad{};
  ViewRect startRect{0, 0, 0, 0};
  ZPQuad startQuad{};
  ViewRect handleRects[8]{};
  int32_t snapRotation = 0;
  double angle = 0;
  double snappedAngle = 0;
  ViewPoint rotateStartPoint{0, 0};
  ZPPoint* origin = nullptr;
  ZPPoint startPoint{0, 0};
  ZPPoint currentPoint{0, 0};
  uint8_t keepOrigin = 0;
  uint8_t originShown = 0;
  ZPPoint anchor{0, 0};
  ZPQuad workQuad{};
  int32_t lockLeft = 0;
  int32_t pageRotation = 0;
  int32_t page = -1;
  int32_t handlesPending = 0;
  COrvaloUnekView* view = nullptr;

 protected:
  // Client point and page point conversions on the frame's page (or the page under the point).
  ViewPoint PageToClient(int32_t onPage, ZPPoint p) const;
  int32_t ClientToPage(ViewPoint client, ZPPoint* out) const;
  void ClientToPageOn(int32_t onPage, ViewPoint client, ZPPoint* out) const;
  // Shows the mark when it is not shown, else takes it away; the area is painted again.
  void ToggleMark(SelectRectMark mark);
  // Takes every mark off (their areas are painted again); the frame's geometry stays.
  void ClearMarks();
  void InvalidateMark(const SelectRectMark& mark) const;
  void DrawHandleBar(const ViewRect& square, int at, bool vertical);
  void ShowMoveStatus();
  void ShowSizeStatus();
  void SetSizingCursor();
  bool CanDraw() const;
  bool EffectiveAngleShown() const;
  // Whether the view's object tool numbers what is clicked (no handles then).
  bool ViewInClickMode() const;
  // The frame joins the view's list of painted frames, and leaves it.
  void Register(COrvaloUnekView* on);
  void Unregister();

 private:
  std::vector<SelectRectMark> m_marks;
  std::weak_ptr<std::vector<PallexSelectRect*>> m_registry;
};

// The frame of a selection of page objects.
class CUnekSelectRect : public PallexSelectRect {
 public:
  int OnButtonDown(ViewPoint point, int count, int ignoreDegenerate) override;

  void Init(COrvaloUnekView* view, ZPDoc* doc, const ViewRect& rect, const ZPQuad* pageQuad, ZPPoint* origin,
            const ZPQuad* start, int lockLeft, int handleKind, int32_t page);
  void SetGuideFlags(uint32_t bits) { guideFlags = uint8_t(bits & 0xFF); }
  int IsDegenerate() const;
  int IsTextResizeLocked() const;
  int ShowHandles() const;
  int HitTestHandleIfActive(ViewPoint point);
  int HitTestGrabHandleIfActive(ViewPoint point, int ignoreDegenerate);
  int BeginGesture(ViewPoint point, ZPPoint pagePoint, int count);
  void Redraw(int frameOnly);
  void MoveTo(ViewPoint point);
  void StretchTo(ViewPoint point, int keepAspect);
  void RotateTo(ViewPoint point, int snap);
  int IsLeftLocked0() const { return IsLeftLockedAt(0); }
  int IsLeftLocked90() const { return IsLeftLockedAt(90); }
  int IsLeftLocked180() const { return IsLeftLockedAt(180); }
  int IsLeftLocked270() const { return IsLeftLockedAt(270); }

  ZPSelect* select = nullptr;
  uint8_t guideFlags = 0;

 private:
  int IsLeftLockedAt(int rotation) const;
};

// The frame of one text box of the in-place text editor: edge handles with bars and the overset
// mark.
class CUnekTextRect : public PallexSelectRect {
 public:
  int OnButtonDown(ViewPoint, int, int) override { return 0; }

  void Init(COrvaloUnekView* view, const ViewRect& rect, GalleyRec* record, int32_t page);
  void SetFrame(int32_t top, int32_t bottom, int32_t left, int32_t right, const ZPQuad& q);
  void SetOverset(int flag);
  int HitTest(ViewPoint point);
  int Press(ViewPoint point);
  void BeginStretchFrom(int handle) { BeginStretch(handle); }
  void MoveTo(ViewPoint point) { PallexSelectRect::MoveTo(point, 0, 1); }
  void StretchTo(ViewPoint point) { PallexSelectRect::StretchTo(point, 0, 1); }
  void DrawFrame(int frameOnly);
  void DrawOversetMark();
  // Takes every mark the frame shows off the view, keeping its place (the editor erases its
  // frames this way whatever gesture state they are in).
  void EraseMarks() { ClearMarks(); }
  // A point on the frame's border, away from its handles: the press there moves the box.
  int HitTestBorder(ViewPoint point) const;

  uint8_t oversetShown = 0;
  GalleyRec* galley = nullptr;
  ViewRect oversetRect{0, 0, 0, 0};
  int32_t lastHit = 0;
};
