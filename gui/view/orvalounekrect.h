// The page view's tool rectangles: a rectangle the user drags out, moves or resizes over a page,
// committed at the end to an object of the page (a link or box item, an article bead, a zoom area).
// The base class holds the gesture rules (minimum size, the 10-pixel dead zone round the anchor,
// clamping to the page, corner handles) and the repaint areas; the kind-specific work sits behind
// the virtual operations that the subclasses override.
//
// Coordinate spaces are those of COrvaloUnekViewLayout: the rectangle itself is held in view
// pixels, the drag frame in client pixels, objects in page points. Nothing is drawn outside the
// paint handler: the rectangle keeps the drag frame as state and asks its host to repaint the
// areas that changed; the paint handler draws the frame (PaintDragFrame) and objects (Draw with a
// paint DC).
#pragma once
#include <cstdint>

#include "gui/view/orvalounekview_private.h"
#include "runtime/range.h"
#include "runtime/zpmatrix.h"

class COrvaloUnekView;
class wxDC;
struct ZPDoc;

// What a rectangle needs from its view. The view gives one (ViewRectHost); tests give their own.
struct DVKDoc;

class OrvaloRectHost {
 public:
  virtual ~OrvaloRectHost() = default;
  // The view's layout (page rectangles, conversions, current page, visible pages); never null.
  virtual COrvaloUnekViewLayout& GetRectLayout() = 0;
  // The PDF document shown, or null.
  virtual ZPDoc* GetRectDoc() = 0;
  // The editor document over it, which owns the link and box items written to its pages; null
  // when there is none (nothing can be written then).
  virtual DVKDoc* GetRectEditorDoc() { return nullptr; }
  virtual int GetRectMouseMode() = 0;
  // Asks for the client area to be painted again (erase: its background first).
  virtual void InvalidateClientRect(const ViewRect& client, bool erase) = 0;
  // The device context of the paint under way, or null outside painting.
  virtual wxDC* GetPaintDC() = 0;
};

// Gesture states.
enum : int {
  ORVALO_RECT_IDLE = 0,
  ORVALO_RECT_CREATING = 1,
  ORVALO_RECT_MOVING = 2,
  ORVALO_RECT_RESIZING = 3,
};

// The smallest drag (in either direction) that creates an object, the dead zone round the anchor,
// and the side of a corner handle, in pixels.
constexpr int32_t kOrvaloRectMinSize = 40;
constexpr int32_t kOrvaloRectDeadZone = 10;
constexpr int32_t kOrvaloRectHandle = 10;
// The mouse mode of the snapshot tool: its commit draws nothing.
constexpr int kOrvaloRectSnapshotKind = 7;

struct OrvaloRGB {
  int red, green, blue;
};

class COrvaloRect {
 public:
  COrvaloRect();
  virtual ~COrvaloRect() = default;
  COrvaloRect(const COrvaloRect&) = delete;
  COrvaloRect& operator=(const COrvaloRect&) = delete;

  // ---- Kind-specific operations (the base does nothing of its own)
  // The object's box in page points and its page range (either may be null). 0 or an error code.
  virtual int GetObjectRect(ZPRect* box, const DVKPageRange** range);
  // Creates the object for the rectangle: kind is the mouse mode that drew it. Null for none.
  virtual void* CreateObject(int kind, int linkType, const DVKPageRange* range);
  virtual void* EndCreate(int kind, int linkType, int32_t page);
  // Writes a moved or resized rectangle back into the object. 0 or an error code.
  virtual int ApplyMove();
  virtual OrvaloRGB GetFrameColour();
  // Frames the object on `page` (on the paint DC; without one nothing is drawn). 1 when `page` is
  // the first page of the object's range and the frame applies, else 0.
  virtual int Draw(int selected, int highlighted, int withLabel);
  virtual int HasObject();

  // ---- Set-up and queries
  // Binds the rectangle to a view (through the view's host); every rectangle is bound first.
  void SetView(COrvaloUnekView* view);
  void SetHost(OrvaloRectHost* host) { m_pView = host; }
  OrvaloRectHost* GetHost() const { return m_pView; }
  // Forgets the coordinates and the page and goes idle.
  void Reset();
  ViewRect GetRect() const { return m_rect; }
  ViewPoint GetTopLeft() const { return ViewPoint{m_rect.left, m_rect.top}; }
  ViewPoint GetBottomRight() const { return ViewPoint{m_rect.right, m_rect.bottom}; }
  void SetTopLeft(int32_t x, int32_t y) { m_rect.left = x, m_rect.top = y; }
  void SetBottomRight(int32_t x, int32_t y) { m_rect.right = x, m_rect.bottom = y; }
  void SetBottom(int32_t y) { m_rect.bottom = y; }
  void SetRight(int32_t x) { m_rect.right = x; }
  void SetDirty() { m_bDirty = 1; }
  int32_t GetPage() const { return m_nPage; }
  void SetPage(int32_t page) { m_nPage = page; }
  int GetState() const { return m_nState; }
  bool IsCreating() const { return m_nState == ORVALO_RECT_CREATING; }
  bool IsMoving() const { return m_nState == ORVALO_RECT_MOVING; }
  bool IsResizing() const { return m_nState == ORVALO_RECT_RESIZING; }
  bool IsPressed() const { return m_bPressed != 0; }
  // The drag frame on screen (client pixels); empty (all zero) when none.
  ViewRect GetDragFrame() const { return m_lastFrame; }
  void Normalise();
  // 1 when the rectangle is set and, unless force, at least kOrvaloRectMinSize wide or high.
  int IsValidSize(int force) const;
  // The corner handle under a view point: 1 top-left, 2 top-right, 3 bottom-right, 4 bottom-left,
  // 0 none.
  int HitHandle(ViewPoint p) const;
  static void GetHandleRects(ViewPoint topLeft, ViewPoint bottomRight, ViewRect* tl, ViewRect* tr, ViewRect* bl,
                             ViewRect* br);
  // Whether the rectangle lies strictly inside the page's view rectangle; limits it to it.
  int FitsInPage(const ViewRect& r);
  void ClampToPage(ViewRect* r);
  static int PointDistance(ViewPoint p, ViewPoint q);

  // ---- Gestures
  void StartCreate(ViewPoint p);
  // Moves the free corner (top-left is the anchor) with the dead zone round the anchor.
  void DragTo(ViewPoint p);
  void BeginMove();
  void MoveBy(int32_t dx, int32_t dy);
  // 0, DVK_ERR_CANCEL when nothing changed, or ApplyMove's error.
  int EndMove();
  void BeginResize(ViewPoint p);
  int EndResize();
  // Commits a creation; null with DVK_ERR_CANCEL recorded when the rectangle never changed.
  void* Commit(int kind, int linkType, const DVKPageRange* range);
  void* CreateOnPage(int kind, int32_t page);

  // ---- Drawing and repainting
  void DrawFrame();
  void EraseFrame();
  void InvalidateObjectArea();
  void ShowPressed(int release);
  // Draws the drag frame and the pressed feedback on the paint DC.
  void PaintDragFrame(wxDC& dc) const;

 protected:
  // The object's box (page points, own orientation) on a page's view rectangle, ordered.
  ViewRect PageBoxToView(int32_t page, const ZPRect& box);
  // The rectangle (ordered) in the own coordinates of page; 0 or an error code.
  int ViewRectToPageBox(int32_t page, ViewRect r, ZPRect* box);
  int32_t GetPageCount();

  int m_bFresh = 0;
  int32_t m_nPage = -1;
  int m_bPressed = 0;
  int m_nState = ORVALO_RECT_IDLE;
  int m_nSavedState = ORVALO_RECT_IDLE;
  int m_bDirty = 0;
  ViewRect m_lastFrame{0, 0, 0, 0};
  ViewRect m_rect{-1, -1, -1, -1};
  ViewRect m_savedRect{-1, -1, -1, -1};
  OrvaloRectHost* m_pView = nullptr;
};

// An ordered copy of a rectangle.
ViewRect OrvaloOrderedRect(ViewRect r);
