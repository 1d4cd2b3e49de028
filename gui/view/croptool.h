// The crop tool of the page view (Crop mode): the user drags out a rectangle on a page, adjusts it
// with the handles of a selection frame, nudges it with the arrow keys, and Enter or a double click
// hands it to the page-crop dialog. The tool changes nothing in the document; the dialog crops.
//
// Coordinate spaces are those of COrvaloUnekViewLayout: the pointer arrives in client pixels; the
// band (BandTracker) and the frame's quadrilateral are page points of the tool's page in its
// displayed orientation (y up); the rectangle handed to the dialog (GetCropRect) is in the page's
// own, unrotated coordinates, as its CropBox is.
//
// Drawing is state, as with BandTracker and PallexSelectRect: the band and the frame's marks are
// what the tool shows, and the view's paint draws them. The operations keep their names with that
// meaning: a frame "drawn" (Redraw) toggles its marks, so that drawing the same frame twice takes
// it away again, and Show turns a finished band into the frame. Nothing has to be drawn again after
// the view repainted its pages: the marks outlive the paint.
#pragma once
#include <cstdint>
#include <memory>

#include "gui/view/bandtracker.h"
#include "gui/view/pallexselectrect.h"
#include "runtime/quad.h"

// ---- Geometry (pure)

// The crop rectangle in the page's own coordinates: the bounds of the frame's quadrilateral (page
// points as displayed) turned back by the page's quarter-turn mapping (null: no turn). Normalised.
ZPRect CropRectFromQuad(const ZPQuad& displayed, const DVKQuadSpace* space);
// The part of rect (own coordinates) that lies within the page's box (its CropBox). False, rect
// unchanged, when they do not overlap with some area: a crop never reaches outside what the page
// shows, and never leaves it empty.
bool CropClipToBox(ZPRect* rect, const ZPRect& box);
// The nudge of an arrow key in page points as displayed: 1 point, 10 with Shift; left -x, right
// +x, up +y, down -y. Direction: 1 left, 2 right, 3 up, 4 down; anything else does not move.
ZPPoint CropNudgeStep(int direction, bool shift);
// The nudge direction of a key (the toolkit's arrow key codes); 0 for any other key.
int CropNudgeDirection(int key);
// The cursor of Crop mode for the handle under the pointer (CropTool::HandleForCursor): the size
// cursor of a handle 1 to 8, else the crop cursor.
int CropCursorId(int handle);

class CropTool : public BandTracker {
 public:
  explicit CropTool(COrvaloUnekView* view);
  ~CropTool() override;

  // The mouse (client points). Press starts a move or stretch of the frame when it lies on it,
  // else a new band on the page under it; Track follows the pointer (Shift squares the band or
  // keeps the frame's proportions); Release ends the gesture: a band with an area becomes the
  // frame, an empty one (a click) leaves nothing. DoubleClick opens the crop dialog (with the
  // frame's rectangle when the click is inside it) and removes the frame; it answers 1.
  void Press(const ViewPoint& client);
  void Track(unsigned flags, const ViewPoint& client);
  void Release();
  int DoubleClick(const ViewPoint& client);
  // Auto-scrolling moved the view while a band is dragged: its moving corner goes to the visible
  // edge (0 left, 1 right, 2 top, 3 bottom).
  void OnScroll(int edge);
  // The keys of Crop mode (the toolkit's key codes). KeyDown: true when the tool took the key (a
  // nudge, or an arrow ignored while another is held). KeyUp: Enter opens the crop dialog; Esc,
  // Backspace and Delete remove a frame shown and set the key-cancelled report.
  bool KeyDown(int key);
  void KeyUp(int key);
  // Whether the last key release removed the frame; reading clears it.
  bool TakeKeyCancelled();
  // The band turns into the frame (see the header comment); nothing otherwise.
  void Show();
  // The frame and the band go (a mode switch, the view's reset paths).
  void Cancel();
  // The handle (1 to 8) under a client point for the size cursor, 0 for none.
  int HandleForCursor(const ViewPoint& client);
  // The frame's rectangle in the page's own coordinates; false without a frame.
  bool GetCropRect(ZPRect* out) const;
  // The frame's page, -1 without a frame.
  int32_t GetFramePage() const;
  // The frame goes, the normal accelerators come back.
  void Reset();
  // A crop frame exists when its frame rectangle is not all zero.
  bool HasFrame() const;
  // The paint: the band while one is dragged (the frame's marks paint with the view's frames, after
  // this). A frame whose page moved on the view since its marks were made (a zoom, a new layout)
  // has them made again first.
  void Paint(wxDC& dc);
  const CUnekSelectRect* GetFrame() const { return frame.get(); }
  bool IsNudging() const { return nudgeDirection != 0; }

 private:
  void CreateFrame();
  // The frame's client rectangle from its quadrilateral.
  void UpdateFrameRect();
  // The frame's bounds in view pixels now, from its quadrilateral.
  ViewRect FrameViewBounds() const;
  // The marks made anew at the frame's place now.
  void RebuildFrame();
  void SwitchAccelerators(bool toCrop);
  void Nudge(int direction);
  ZPPoint PagePoint(const ViewPoint& client) const;

  std::unique_ptr<CUnekSelectRect> frame;
  uint8_t acceleratorsSwitched = 0;
  ViewPoint lastPoint{INT32_MIN, INT32_MIN};
  uint8_t nudgeDirection = 0;
  int shiftDown = 0;
  uint8_t keyCancelled = 0;
  ViewRect markedBounds{0, 0, 0, 0};  // FrameViewBounds when the marks were last made
};
