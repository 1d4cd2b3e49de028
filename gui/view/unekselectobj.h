// The object-selection tool of the page view's Object mode (12) and Rotate mode (13): the user picks
// page objects with clicks and a rubber band, and moves, stretches, rotates, nudges and deletes
// them. The tool holds no list of its own: what is picked is the document's selection object, every
// change goes through the engine's selection operations (which record the undo steps), and the
// frame (CUnekSelectRect) is rebuilt from the engine's selection after every change.
//
// Coordinate spaces are those of COrvaloUnekViewLayout: the mouse arrives in client pixels, the
// frame and the band are held in page points of the page's displayed orientation (y up), and what
// the engine gets is turned into the page's own orientation. Nothing is drawn outside the paint:
// "drawing" the frame or the band changes what they show and asks for those areas to be painted
// (pallexselectrect.h, bandtracker.h); after an edit only the union of the old and new bounds of
// the selection is painted again, from the engine's edited page.
//
// Not in this version: moving objects onto another page (the object clipboard carries them there),
// so a move released over another page keeps them on their own page, moved by the pointer's
// offset; the text editor's preparation of text blocks and the double click into text editing.
#pragma once
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "gui/view/bandtracker.h"
#include <wx/string.h>

#include "runtime/quad.h"

class COrvaloUnekView;
class CUnekSelectRect;
class wxDC;
struct ZPDict;
struct ZPColour;
struct ZPDoc;
struct ZPGState;
struct ZPSelect;
struct ZPVisual;
struct ZPTLine;
struct ZPTLSelect;

// ---- Rules (pure)

// Nudge directions of the arrow keys.
enum : uint8_t { NUDGE_NONE = 0, NUDGE_LEFT = 1, NUDGE_RIGHT = 2, NUDGE_UP = 3, NUDGE_DOWN = 4 };
// What an arrow key does while direction is in progress: the direction it starts or carries on and
// its step in page points (y up; 1, with Shift 10). NUDGE_NONE (no step) for another key, for an
// arrow of another direction than the one in progress, and for Left and Right while the left edge
// is locked.
struct NudgeStep {
  uint8_t direction;
  float dx, dy;
};
NudgeStep ObjectNudgeStep(int key, bool shift, uint8_t inProgress, bool leftLocked);
// The fixed point of a stretch from old to new (page points, ZPQuad corners bottom-left, top-left,
// top-right, bottom-right): an unchanged corner, else the middle of an unchanged edge, else anchor.
ZPPoint FindStretchAnchor(const ZPQuad& oldQuad, const ZPQuad& newQuad, ZPPoint anchor);
// The rotation read-out in whole degrees d (0 to 359) for a direction (1 anticlockwise, 0 clockwise,
// other: not yet decided).
wxString RotationReadout(int degrees, int direction);
// Whole degrees (0 to 359) of an angle in radians, truncated.
int RotationDegrees(double radians);
// The handle the cursor shows for a handle under the pointer (or being dragged): 0 for one that the
// left-edge lock takes away on a page turned by rotation degrees (leftLocked: the lock applies to
// the selection), a corner as cornerOnScreen (where it lies on screen), an edge as itself.
int ObjectCursorHandle(int handle, bool leftLocked, int rotation, int cornerOnScreen);
// The client point a drag follows to after the view scrolled towards edge (0 left, 1 right, 2 up,
// 3 down): last moved onto that edge of a client area width x height.
ViewPoint ScrolledDragPoint(ViewPoint last, int edge, int32_t width, int32_t height);
// Where a numbering label of a text size textWidth x textHeight stands over an item whose client
// rectangle is item: centred across it, a fifth of its height down, with a margin of 2 pixels. A
// label wider than the item overlaps its edges.
ViewRect NumberLabelRect(const ViewRect& item, int textWidth, int textHeight);
// The application's show-fields preference and the engine's switch that draws fields.
void SetShowFieldsPreference(int on);

class UnekSelectObj : public BandTracker {
 public:
  explicit UnekSelectObj(COrvaloUnekView* view);
  ~UnekSelectObj() override;

  // The document the tool was made for (the view makes a new tool when it shows another).
  ZPDoc* GetPdf() const { return m_pdf; }

  // ---- State
  ZPSelect* GetSelection() const { return select; }
  uint32_t GetSelectedCount() const;
  uint32_t GetCount() const;
  void SetHasSelection(int flag) { hasSelection = uint8_t(flag != 0); }
  int32_t GetSelectionPage() const;
  // The selection's quadrilateral in the displayed orientation of its page; false without one.
  bool GetSelectionQuad(ZPQuad* quad, int32_t* onPage) const;
  // Its bounds grown by 8 points, in the displayed orientation; all zero without a selection.
  ZPRect GetSelectionBounds(int32_t* onPage) const;
  CUnekSelectRect* GetSelectRect() const { return selectRect.get(); }
  int IsLeftLocked() const;
  int KeepAspectRatio() const;
  void InstallAccelerators();
  void RefreshLockLeft();

  // ---- Selection changes
  // One visual becomes the whole selection (the shape a drawing tool just made).
  void SelectVisual(ZPVisual* visual);
  void Deselect();
  void ResetSelection();
  void ClearSelection();
  void SelectAll();
  void DeleteSelection();
  // The frame follows the engine's selection (after every change and after each paint of its
  // page).
  void RebuildSelectRect();

  // ---- Object mode (client points; flags as the view's MOUSE_KEY_*)
  void OnLButtonDown(unsigned flags, ViewPoint point);
  void OnMouseMove(unsigned flags, ViewPoint point);
  void OnLButtonUp(unsigned flags, const ViewPoint* point);
  // ---- Rotate mode
  void OnRotateButtonDown(unsigned flags, ViewPoint point);
  void OnRotateMouseMove(unsigned flags, ViewPoint point);
  void OnRotateButtonUp(unsigned flags);
  // ---- Keys (wx key codes): true when the tool took the key.
  bool OnKeyDown(int key);
  bool OnKeyUp(int key);
  // The handle under a client point (1 to 8, the dragged one while stretching) or 0, for the
  // cursor.
  int GetHandleAtPoint(ViewPoint point);
  // Whether the selection is being moved with the mouse (the move cursor shows).
  bool IsMovingSelection() const;
  // The view scrolled by its scroll bars during a drag (0 left, 1 right, 2 up, 3 down): a moved,
  // stretched or turned frame follows the pointer kept at that edge, a band's moving corner goes
  // to the visible edge.
  void OnViewScrolled(int direction);
  // Scrolls the view so that the selection's bounds show (nothing without a selection).
  void ScrollSelectionIntoView();
  // ---- Paint hooks
  // After the view painted its pages (mode: the view's mouse mode): the frame is rebuilt from the
  // selection where the pages now lie, and the origin marker shows in Rotate mode only. Marks that
  // moved are painted again; an unchanged frame asks for nothing.
  void AfterPagesPainted(int mode);
  // The origin marker of the frame taken off, put on, or flipped (nothing without a selection or
  // an origin).
  void HideOriginMarker();
  void ShowOriginMarker();
  void ToggleOriginMarker();

  // ---- Commits (page points of the page's own orientation)
  void CommitStretch(ZPPoint anchor, const ZPQuad& oldQuad, const ZPQuad& newQuad, int32_t onPage);
  void SetLineEnds(const ZPQuad& oldQuad, const ZPQuad& newQuad, int32_t onPage);
  void CommitRotation(double angle, ZPPoint centre, int32_t onPage);

  // ---- Undo: the newest step of the document taken back, the mode and page it names restored.
  void Undo();
  int CanUndo() const;

  // The paint: the rubber band shown.
  void Paint(wxDC& dc);
  // The view goes: the tool no longer reaches it.
  void DetachView();

  // Read-outs for tests.
  uint8_t GetNudgeDirection() const { return nudgeDirection; }
  bool HasSelection() const { return hasSelection != 0; }
  // Test runs only (the view has a drawn hook): a release that left the page to be drawn again from
  // the edited document is timed to the end of the next full drawing, for the drag benchmark.
  void NoteDragReleased();
  void NoteDrawn();
  // {"drags": releases timed, "ms": the last one's milliseconds, null while its drawing is pending}.
  std::string DragRedrawJson() const;

  // ---- The object clipboard (objclipboard.cpp): the engine's in-memory copy and clipboard file,
  // the file's path on the toolkit's clipboard under "VADADOROVI" with this instance's marker.
  // option goes to zpSelectCopy unchanged (0 here); page -1 is the current page.
  void Copy(int option, int32_t onPage);
  int Cut(int option, int32_t onPage);
  int CanPaste();
  void FreeCopy();
  // The path held under "VADADOROVI"; empty without one.
  std::string GetClipboardFilePath();
  // With centre set: onto the page in the middle of the visible area, centred there.
  void Paste(int centre, int32_t onPage);
  // The clipboard's file, or its picture, or the in-memory copy pasted onto a page: 0 or the code.
  int PasteIntoPage(int32_t onPage, const ZPRect& place, ZPRect* out, int* mode);
  // ---- Commands on the selection (unekselectobj_commands.cpp). Each is one engine operation on
  // the selection's page, which records its own undo step; the area that changed is painted again
  // and the frame follows the engine's selection. 0 (also when nothing is selected) or the engine's
  // error code; the engine's failures are not shown.
  int BringForward();
  int SendBackward();
  int BringToFront();
  int SendToBack();
  int GroupSelection();
  int UngroupSelection();
  // Hides the selected objects; the selection goes.
  int HideSelection();
  // Shows every object of the page (0-based) the user hid.
  int ShowAll(int32_t onPage);
  // Aligns the selection ('L', 'C', 'R', 'T', 'M', 'B') inside its frame; a single object aligns to
  // the page's crop box. "align".
  int AlignSelection(char code);
  // Spaces the selection evenly: 1 across, 2 down. "distribute".
  int DistributeSelection(int direction);
  // ---- Style commands on the selection (unekselectobj_style.cpp), as the commands above: locking,
  // clipping masks, borders and backgrounds, dashes, arrows, line width, paint removed, layers.
  // Locks the selected objects; the selection goes. "lock selection".
  int LockSelection();
  // Unlocks every locked object of the page (0-based), which become the selection. "unlock all".
  int UnlockAll(int32_t onPage);
  int MakeClipMask();
  int ReleaseClipMask();
  int AddToClip();
  int RemoveFromClip();
  // A border drawn with the attributes' line width round each selected object. "border/background".
  int AddBorder(const ZPGState* attributes);
  // Takes the borders (kind 1) or backgrounds (2) off the selected objects.
  int RemoveBorder(int kind);
  // A white or black background behind each selected text box. "border/background".
  int AddBackground(int white);
  // The dash of the selected lines (count 0: solid). "add/remove line dash".
  int SetLineDash(const int32_t* dash, int32_t count);
  // Arrow kinds 0 to 10 at the start and end of the selected lines, -1 leaving that end.
  int SetArrows(int32_t start, int32_t end);
  int SetLineWidth(float width);
  // Takes the fill (which 1) or the line (2) off the selected objects.
  int RemovePaint(int which);
  // Puts the selected objects on the layer (NULL: none).
  int MoveToLayer(ZPDict* layer);
  // ---- Paint, opacity, rotation, scaling and extraction (unekselectobj_paint.cpp)
  // The fill or line colour of the painted objects ("fill colour" / "stroke colour", one undo
  // group each); with keepSpace the colour is converted into each object's own space.
  int SetFillColour(const ZPColour* colour, int keepSpace);
  int SetLineColour(const ZPColour* colour, int keepSpace);
  // The opacity (0 to 1) of the selected objects ("set opacity"); their shared one, 1 when they
  // differ or nothing is selected.
  int SetOpacity(float opacity);
  float GetOpacity() const;
  // The shared paint of the selection (zpSelectGetCommonPaint); false without a selection.
  bool GetCommonPaint(ZPColour* fill, ZPColour* stroke, int32_t* fillState, int32_t* strokeState, float* width,
                      int32_t* stroked) const;
  // Rotates (degrees, anticlockwise) or scales (factors above 0) the selection about the centre of
  // its bounds ("rotate" / "scale").
  int RotateBy(double degrees);
  int ScaleBy(float sx, float sy);
  // Writes the selected objects of their page as a one-page PDF file. 0 or the error code.
  int ExtractToFile(const char* path);
  // The first selected visual, or null.
  ZPVisual* GetFirstSelectedVisual() const;
  // A copy of the selected objects put on top of them in the same place, and selected in their
  // stead (the rotate and scale dialogs' Copy, inside the caller's undo group).
  int DuplicateInPlace();
  // ---- Text blocks among the selection (unekselectobj_textblocks.cpp)
  // Splits the chains of the selected text blocks into one box per paragraph and cuts the boxes
  // apart, as one undo step "Split Text Blocks" (failures shown with "Error splitting text
  // blocks"); the selection goes. The number of chains split.
  int SplitSelectedBlocks();
  // Links the selected text blocks, in selection order, into the chain of the first one as one undo
  // step "Link Text" returning to Text edit; that chain's first line, null without text blocks.
  ZPTLine* LinkSelectedBlocks();
  // Cuts every box of the chain apart as one undo step "Disconnect text blocks" (Link text mode).
  int DisconnectChain(ZPTLine* chain);
  // ---- Numbering modes (unekselectobj_numbering.cpp). In the tab-order mode a press numbers the
  // field under it on the current page instead of selecting; in the image-naming mode (click mode
  // 1) every pick names the picked images and ends the selection. Neither follows moves or shows
  // handles; the paint draws the numbers or names of the current page as labels.
  // The tab-order mode on: the next field gets 1; savedHighlight is the show-fields preference to
  // give back at the end (also when the tool goes while the mode is on).
  void StartTabOrderMode(int savedHighlight);
  // Ends the tab-order mode; the show-fields preference saved at its start.
  int EndTabOrderMode();
  bool IsTabOrderMode() const { return tabOrderMode != 0; }
  int32_t GetNextTabOrder() const { return nextTabOrder; }
  // Numbers the field under the point (the page's own orientation) of the current page.
  void AssignTabOrder(ZPPoint p);
  // The image-naming mode's prefix, counter (0) and scale mode (1 crop to fit, 2 fit inside); the
  // selection goes.
  void StartImageNaming(const std::u16string& prefix, int32_t scale);
  void SetClickMode(int mode) { nameImages = mode == 1 ? 1 : 0; }
  int GetClickMode() const { return nameImages; }
  // Names the selected images (after each pick in the image-naming mode); the selection goes.
  void NameImagesInSelection();
  // The labels of the current page (paint).
  void ShowTabOrders(wxDC& dc);
  void ShowImageNames(wxDC& dc);

 private:
  // A field's number (selection of its characters) or an image's name: drawn into dc, or with dc
  // null its area asked to be painted again.
  void DrawTabOrder(ZPTLSelect* field, wxDC* dc);
  void DrawImageName(ZPVisual* image, int32_t onPage, wxDC* dc);
  void DrawLabel(const std::string& text, int height, int32_t onPage, const ZPRect& ownRect, wxDC* dc);
  void PaintNumbering(wxDC& dc);

 private:
  DVKQuadSpace SpaceOf(int32_t onPage) const;
  ZPPoint OwnPoint(int32_t onPage, ZPPoint p) const;
  // Asks for the client area of a page rectangle (displayed orientation) to be painted again,
  // grown by grow points and 6 pixels.
  void InvalidatePageRect(int32_t onPage, const ZPRect& rect, float grow) const;
  // After an edit: the areas of the selection bounds before and after, the page drawn again from
  // the edited document, the document marked modified.
  void EditDone(int32_t onPage, const ZPRect& before, const ZPRect& after, float grow);
  void Refresh();
  void FinishFrameGesture(unsigned flags, int32_t releasePage);
  void FinishBand(unsigned flags, int32_t startPage);
  void Nudge(const NudgeStep& step);
  float Tolerance() const;
  // A selection operation of the engine on the selection's page, then its area painted again.
  int RunSelectionOp(const std::function<int(ZPSelect*, int32_t, ZPRect*)>& op);

  ZPDoc* m_pdf = nullptr;
  ZPSelect* select = nullptr;
  uint8_t accelInstalled = 0;
  int32_t ignoreButtonUps = 0;
  int shiftCtrlAtPress = 0;
  int rotateDirectionPending = 0;
  int rotateDirection = -1;
  int lockLeft = 0;
  std::unique_ptr<CUnekSelectRect> selectRect;
  int shiftDown = 0;
  ZPPoint pressPoint{0, 0};
  int scaleText = 1;
  uint8_t hasSelection = 0;
  uint8_t nudgeDirection = NUDGE_NONE;
  ViewPoint lastPoint{0, 0};
  int ctrlAtPress = 0;
  std::chrono::steady_clock::time_point dragReleasedAt{};
  bool dragRedrawPending = false;
  int32_t timedDrags = 0;
  double lastDragRedrawMs = 0;
  // Numbering modes.
  uint8_t tabOrderMode = 0;
  int32_t nextTabOrder = 1;
  int32_t savedFieldHighlight = 0;
  uint8_t nameImages = 0;
  std::u16string imageNamePrefix;
  int32_t imageNameCounter = 0;
  int32_t imageScaleMode = 1;
};
