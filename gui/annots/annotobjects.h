// The objects of the page view's annotation layer: one for each annotation (CAnnotNote) and each
// form-field widget (CAnnotWidget, annotwidget.h) of the pages the view has built, over the common
// interface the layer talks to (CAnnot) and the part shared by everything that occupies a rectangle
// on a page (CAnnotMovableRect).
//
// The objects draw only what the page rasteriser does not: the page's pictures already show the
// annotations and widgets themselves. An object is selected, hit-tested, invalidated and drawn as a
// selection mark; a note has its pop-up note window (notepopup.h) and its properties dialog
// (commentpropsdlg.h). Icons, dragging on the page, the shape and stamp dialogs and the in-place
// field windows come with the layer's own issue.
#pragma once
#include <cstdint>
#include <string>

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
  bool OnMouseMove(int mode, const ViewPoint& point) override;
  // A press on the object in a mode it accepts selects it (dragging comes with the layer's issue).
  bool OnLButtonDown(int mode, const ViewPoint& point) override;
  bool OnLButtonUp(int mode) override;
  // The object's place on the client area, 10 pixels wider on every side, is repainted.
  void Invalidate() override;
  void HideDragFeedback() override {}
  // The point lies on the object's page, inside its rectangle.
  bool HitTest(const ViewPoint& point) override;
  int UpdateAnnot() override { return 0; }
  // Kinds 4 to 8 and 10 to 17 are framed with the layer's selection frame when selected.
  bool UsesSelectionFrame() const;

  // The object's rectangle on the view (view pixels, ordered); all zero without a layout.
  ViewRect ViewRectOf();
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

class CAnnotNote : public CAnnotMovableRect {
 public:
  explicit CAnnotNote(const AnnotNoteInit& init);
  // The note window goes with the object; a deleted annotation kept for undo is freed.
  ~CAnnotNote() override;
  // Selected: framed (a one-pixel grey frame for the kinds without the layer's selection frame).
  // An open note window follows the page to its place.
  bool Draw(wxDC* dc) override;
  // On the note, in any mode: "Open Note" (with a pop-up), "Properties..." (kinds 1 to 13), a
  // separator and "Delete" (with undo); the item chosen runs. True when the note was hit.
  bool OnContextMenu(int mode, const ViewPoint& point) override;
  // On the note: the selection goes and the note window opens (when the note has a pop-up).
  bool OnLButtonDblClk(int mode, const ViewPoint& point) override;
  // Writes the texts, the pop-up's place and the modification date back to the annotation.
  int UpdateAnnot() override;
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
  // The constant opacity CA (0..1); it also becomes the layer's opacity of new shapes.
  int SetOpacity(float opacity);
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

 private:
  std::u16string m_strSubject, m_strAuthor, m_strDate, m_strContents;
  std::string m_strModDate;
  bool m_bHasPopup = false;
  bool m_bOwnsAnnot = false;  // deleted with undo: the record is this object's until Restore
  // A child of the view's canvas, destroyed with this object (or before it, with the canvas).
  wxWeakRef<CNoteWnd> m_pPopup;
  void DestroyNoteWindow();
  // The layer's reference to this object's page; null (the error recorded) when it holds none.
  ZPPage* LayerPage() const;
};
