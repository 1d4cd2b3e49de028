// The objects of the page view's annotation layer: one for each annotation (CAnnotNote) and each
// form-field widget (CAnnotWidget, annotwidget.h) of the pages the view has built, over the common
// interface the layer talks to (CAnnot) and the part shared by everything that occupies a rectangle
// on a page (CAnnotMovableRect).
//
// The objects draw only what the page rasteriser does not: the page's pictures already show the
// annotations and widgets themselves. An object is selected, hit-tested, invalidated and drawn as a
// selection mark; a note has its pop-up note window (notepopup.h) and its properties dialog
// (commentpropsdlg.h). Objects move and resize with the layer's selection frame, or (sticky notes,
// free text) with a drag frame of their own (annotmaster_frame.cpp); each move is an undo step.
#pragma once
#include <cstdint>
#include <string>

#include <wx/bitmap.h>
#include <wx/gdicmn.h>
#include <wx/weakref.h>

#include "gui/view/orvalounekview_private.h"
#include "runtime/quad.h"

class wxDC;
class CAnnotMaster;
class CNoteWnd;
class COrvaloUnekView;
struct ZPAnnot;
struct ZPDict;
struct ZPPage;
struct ZPVisual;

// Object types of CAnnotMovableRect::m_nObjType.
enum : int { ANNOT_OBJ_NOTE = 1, ANNOT_OBJ_WIDGET = 2 };

class CAnnot {
 public:
  virtual ~CAnnot() = default;
  // Draws what the object adds to the page on the view's paint DC; false stops the layer's drawing.
  virtual bool Draw(wxDC* dc) = 0;
  // Points are view points; mode is the view's mouse mode. Each answers whether it took the event.
  virtual bool OnMouseMove(int mode, const ViewPoint& point) = 0;
  virtual bool OnContextMenu(int mode, const ViewPoint& point) = 0;
  virtual bool OnLButtonDblClk(int mode, const ViewPoint& point) = 0;
  virtual bool OnLButtonDown(int mode, const ViewPoint& point) = 0;
  virtual bool OnLButtonUp(int mode) = 0;
  virtual void Invalidate() = 0;
  virtual void HideDragFeedback() = 0;
  virtual bool HitTest(const ViewPoint& point) = 0;
  // Writes the object back to the document: 0 or the error code.
  virtual int UpdateAnnot() = 0;
  virtual void OnMoved() {}
  virtual void SetShape(ZPVisual* shape, float lineWidth) {
    (void)shape;
    (void)lineWidth;
  }
  virtual bool AcceptsMouseMode(int mode) = 0;
};

class CAnnotMovableRect : public CAnnot {
 public:
  // Joins the layer's list of live objects at its head.
  CAnnotMovableRect(CAnnotMaster* master, COrvaloUnekView* view, int objType);
  // The layer unlinks an object before it destroys it.
  ~CAnnotMovableRect() override = default;
  CAnnotMovableRect(const CAnnotMovableRect&) = delete;
  CAnnotMovableRect& operator=(const CAnnotMovableRect&) = delete;

  // Each kind draws its own marks (Draw stays pure).
  // While the object drags its own frame, the frame follows the pointer; otherwise a closed note
  // under the pointer shows its text in the view's tip. True when taken.
  bool OnMouseMove(int mode, const ViewPoint& point) override;
  // A press on the object in a mode it accepts selects it and starts a move (BeginDrag).
  bool OnLButtonDown(int mode, const ViewPoint& point) override;
  // The end of the object's own drag: the target takes the frame's place (a click that did not
  // move changes nothing), then OnMoved. True while the object was dragging.
  bool OnLButtonUp(int mode) override;
  // The object's place on the client area, 10 pixels wider on every side, is repainted.
  void Invalidate() override;
  // The drag frame is taken off (the view scrolls); the next Draw shows it again.
  void HideDragFeedback() override;
  // A drag frame taken off for a scroll shows again (the layer's drawing of the object).
  void RestoreDragFeedback();
  // The point lies on the object's page, inside its rectangle.
  bool HitTest(const ViewPoint& point) override;
  int UpdateAnnot() override { return 0; }
  // Kinds 4 to 8 and 10 to 17 are framed with the layer's selection frame when selected.
  bool UsesSelectionFrame() const;

  // The object's rectangle on the view (view pixels, ordered); all zero without a layout.
  ViewRect ViewRectOf();
  // The page rectangle (page space, the page's own orientation, normalised) shown at r on the view:
  // the inverse of ViewRectOf for an object of the page's scale.
  ZPRect PageRectOfView(const ViewRect& r);
  // A kind drawn at a fixed pixel size gives the size (a sticky note its icon's): the object is
  // shown, hit and dragged as that many pixels from its rectangle's top-left corner on the view,
  // while its rectangle keeps its size on the page.
  virtual bool FixedPixelSize(int* width, int* height) { (void)width, (void)height; return false; }
  // The layer's selection frame around the object's view rectangle (client pixels on the paint DC).
  void DrawSelectionFrame(wxDC* dc, const ViewRect& rect);

  CAnnotMovableRect* m_pNext = nullptr;
  CAnnotMaster* m_pMaster;
  ZPDict* m_pDict = nullptr;
  int32_t m_nPage = -1;
  COrvaloUnekView* m_pView;
  int m_nObjType;
  int m_nWidth = 0, m_nHeight = 0;
  float m_fZoom = 1.0f;
  int m_nMinWidth = -1, m_nMinHeight = -1;
  ZPRect m_rect{};  // page space, the page's own orientation
  uint8_t m_nKind = 0;  // the annotation kind (ZPANNOT_*); 11 for a widget

  // ---- Dragging (annotmaster_frame.cpp)
  // Starts a drag of target (m_rect, or a rectangle outside the object such as its pop-up's) from
  // the view point: a move, or with resizing a drag of the bottom-right corner. Dragging m_rect
  // selects the object; where the layer frames it, the frame takes the press and the drag ends
  // there. targetInPageSpace: target is taken as it is shown, without the page's turn.
  void BeginDrag(const ViewPoint& point, ZPRect* target, bool targetInPageSpace, bool resizing);
  // The drag frame moves from last to now (view rectangles; either may be null).
  void DrawDragRect(const ViewRect* now, const ViewRect* last);
  bool IsDragging() const { return m_pDragTarget != nullptr; }
  // The frame drawn now (view coordinates), or null when none is.
  const ViewRect* GetDragRect() const { return m_pDragRect; }

  ViewRect* m_pDragRect = nullptr;
  ViewRect m_rcDrag{0, 0, 0, 0};  // view coordinates, so that it stays on the page while the view scrolls
  ZPRect* m_pDragTarget = nullptr;
  ViewPoint m_ptGrab{0, 0};
  bool m_bFixedSize = false;
  bool m_bWasSelected = false;
  bool m_bFeedbackHidden = false;
  bool m_bResizing = false;
  bool m_bTargetInPageSpace = false;

 protected:
  // The target's rectangle on the view (view pixels, ordered).
  ViewRect TargetViewRect();
  // The drag has ended: its frame goes and nothing is dragged.
  void EndDrag();
};

// The creation record of a CAnnotNote.
struct AnnotNoteInit {
  const ZPRect* rect;
  const ZPQuad* quad;
  CAnnotMaster* master;
  const char16_t* subject;
  const char16_t* author;
  const char16_t* date;
  const char16_t* contents;
  uint8_t open;
  ZPRect popupRect;
  COrvaloUnekView* view;
  ZPAnnot* annot;  // null for a note being created
  uint8_t kind;
  int32_t page;
};

// The undo label of deleting an annotation of the kind ("delete sticky note", "delete highlight",
// ... "delete annotation" for the kinds without their own).
const char* AnnotDeleteUndoLabel(uint8_t kind);

// The page's picture drawn again around an annotation's rectangle (the page's own orientation),
// after the annotation was made, changed or taken away.
void AnnotRedrawArea(COrvaloUnekView* view, int32_t page, ZPRect rect);

class CAnnotNote : public CAnnotMovableRect {
 public:
  explicit CAnnotNote(const AnnotNoteInit& init);
  // The note window goes with the object; a deleted annotation kept for undo is freed.
  ~CAnnotNote() override;
  // A sticky note: its icon (the selected one when selected) at the rectangle's top-left corner, at
  // the icon's pixel size. Others, selected: framed (a one-pixel grey frame for the kinds without
  // the layer's selection frame). An open note window follows the page.
  bool Draw(wxDC* dc) override;
  // On the note, in any mode: "Open Note" (with a pop-up), "Properties..." (kinds 1 to 13), a
  // separator and "Delete" (with undo); the item chosen runs. True when the note was hit.
  bool OnContextMenu(int mode, const ViewPoint& point) override;
  // On the note: the selection goes and the note window opens (when the note has a pop-up).
  bool OnLButtonDblClk(int mode, const ViewPoint& point) override;
  // Writes the rectangle, the texts, the pop-up's place and the modification date back to the
  // annotation; the comments pane relabels its items. 0 or the engine's error code.
  int UpdateAnnot() override;
  // After a drag: the pop-up follows, then UpdateAnnot.
  void OnMoved() override;
  // Modes 0 (hand), 22 and 31 to 36 (note and shape tools).
  bool AcceptsMouseMode(int mode) override;

  ZPAnnot* GetAnnot() const { return m_pAnnot; }
  // A text markup: whether the point (the page's own coordinates) lies on one of its
  // quadrilaterals (its rectangle when it has none).
  bool CoversPoint(const ZPPoint& point) const;
  // Takes the annotation off its page (with its pop-up) and frees it; the layer then destroys this
  // object. 0 or the engine's error code (nothing changed then).
  int DeleteAnnot();
  // Deletes the annotation from the page. Without noUndo the step is recorded ("delete highlight",
  // ... by kind) and the layer keeps this object among its removed ones for Restore; with it the
  // object is destroyed. 0 or the error code (the annotation then stays).
  int Delete(bool noUndo);
  // Undo of Delete: the annotation goes back on its page and this object into the layer's live
  // list. 0 or the error code.
  int Restore();
  // The comments pane opens the note: it selects its dictionary and edits its contents.
  void OpenNote();
  // The new place from the layer's selection frame (page space, the page's own orientation): a
  // move keeps the size; a resize scales the appearance (a stamp uniformly, by its width). 0 or the
  // error code.
  int MoveTo(const ZPQuad& quad);
  int ResizeTo(const ZPQuad& quad);
  uint8_t GetKind() const { return m_nKind; }
  // The four texts; contents keep line breaks as CR LF.
  const std::u16string& GetSubject() const { return m_strSubject; }
  const std::u16string& GetAuthor() const { return m_strAuthor; }
  const std::u16string& GetDate() const { return m_strDate; }
  const std::u16string& GetContents() const { return m_strContents; }
  void SetTexts(const char16_t* subject, const char16_t* author, const char16_t* date, const char16_t* contents);
  // The date shown; marks the document modified.
  void SetDateText(const std::u16string& date);
  // The PDF modification date written at the next UpdateAnnot (at most 99 bytes kept).
  void SetModDate(const char* date);
  const std::string& GetModDate() const { return m_strModDate; }

  // ---- The note window
  // Whether the note has a pop-up (its annotation has one, or it was made with a pop-up rectangle).
  bool HasPopup() const { return m_bHasPopup; }
  CNoteWnd* GetNoteWnd() const;
  // Shows the note window (made on first use) at the pop-up's place; false without a pop-up or a
  // window to show it in.
  bool ShowNoteWindow();
  void HideNoteWindow();
  // The window's client rectangle on the view for the pop-up rectangle: its top-left corner on the
  // page, its size the rectangle's in page units taken as pixels (it keeps its size at every zoom).
  wxRect PopupClientRect();
  // The window's new place (the view's client coordinates) as the pop-up rectangle.
  void SetPopupFromClientRect(const wxRect& rect);
  // Sets the contents when dict is this note's and it has a pop-up: the window shows them, the
  // annotation is written back. 1 when taken, 0 otherwise (or the error code of the write).
  int SetContents(const char16_t* text, ZPDict* dict);
  // The modal properties dialog of the note; IDOK or IDCANCEL.
  int ShowProperties();

  // ---- Colour and icon
  // The annotation's colour, RGB 0..1.
  void GetColour(float rgb[3]) const;
  // The annotation takes the colour (0..255 each), which also becomes the layer's note colour.
  int SetNoteColour(int red, int green, int blue);
  // The icon (Name) of a sticky note; other kinds keep theirs. 0 or the error code.
  int SetIconName(const char* name);
  // A sticky note's icon name; empty for the other kinds.
  std::string GetIconName() const;
  // The name becomes the icon of the layer's next sticky note.
  void updateLastAnnot(const char* name);

  // ---- A new note made by the comment tools (annotnote_create.cpp)
  // Makes the engine annotation of a note built without one, on its page with its rectangle, the
  // layer's note colour and, for a sticky note, the layer's last icon; a stamp takes the frame's
  // chosen stamp, with its display name as subject. 0 or the error code (nothing made then).
  int CreateAnnot();
  // The press that made the note goes on as a drag: a sticky note's pop-up is sized by it (page
  // point of the press, the page's own orientation).
  void StartPlacement(const ZPPoint& pagePoint);
  // A stamp just placed: its artwork at the rectangle's top-left corner, scaled to the width of
  // the rectangle dragged (page space, the page's own orientation; null or empty: its own size).
  int ApplyPlacedRect(const ZPRect* dragged);
  // A drawn shape (a visual of the note's appearance pool, page space) becomes the annotation's
  // appearance: rectangle, point lists, colours and border width from it.
  void SetShape(ZPVisual* shape, float lineWidth) override;
  // The annotation's constant opacity CA, also the layer's opacity for new shapes. 0 or the error.
  int SetOpacity(float opacity);
  // ---- What the properties dialogs change (annotnote_props.cpp)
  // Colours are 0..255 each. Each writes the annotation at once (its appearance is written again
  // at the save), repaints the note and marks the document modified; 0 or the engine's error
  // code (recorded), the annotation as it was.
  // filled: the shape's interior takes the colour (IC, and the appearance's outlines are filled
  // with it), or loses its fill.
  int SetInteriorColour(bool filled, int red, int green, int blue);
  // The filled parts of the appearance (for free text and the text markups also the colour C).
  int SetFillColour(int red, int green, int blue);
  // The stroked parts of the appearance and C; for free text the text's colour.
  int SetStrokeColour(int red, int green, int blue);
  int SetLineWidth(float width);
  // A stamp's new stamp name: its artwork from the standard stamps (or the frame's user stamp),
  // scaled to keep the stamp's height on the page (its top-left corner stays). 0 or the error.
  int SetStampName(const char* name);
  // The stamp name of a stamp (its Name); empty for the other kinds.
  std::string GetStampName() const;

  ZPAnnot* m_pAnnot;
  uint8_t m_bPopupOpen = 0;
  ZPQuad m_quad{};
  ZPRect m_rcPopup{};
  float m_colour[3] = {0, 0, 0};
  float m_fStampScale = 1.0f;

 private:
  std::u16string m_strSubject, m_strAuthor, m_strDate, m_strContents;
  std::string m_strModDate;
  bool m_bHasPopup = false;
  bool m_bOwnsAnnot = false;  // deleted with undo: the record is this object's until Restore
  // Where the annotation and its pop-up stood in the page's Annots when deleted (-1: nowhere), so
  // that Restore puts them back in their places.
  int32_t m_nAnnotsIndex = -1, m_nPopupIndex = -1;
  // A child of the view's canvas, destroyed with this object (or before it, with the canvas).
  wxWeakRef<CNoteWnd> m_pPopup;
  void DestroyNoteWindow();
  // A shown sticky note draws its icon here, at the icon's pixel size (the page's picture leaves it
  // out); the pictures are kept for the icon and colour they were made for.
  wxBitmap m_icons[2];
  int m_nIconIndex = -1;
  uint32_t m_nIconColour = 0;
  bool DrawsIcon() const;
  const wxBitmap& IconBitmap(bool selected);
  bool FixedPixelSize(int* width, int* height) override;
  // The layer's reference to this object's page; null (the error recorded) when it holds none.
  ZPPage* LayerPage() const;
};
