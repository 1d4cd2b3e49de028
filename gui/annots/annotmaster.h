// The annotation layer of one page view: the objects (annotobjects.h) of the annotations and
// form-field widgets of the pages the view has built, the selected object and the pages it holds.
//
// The view makes the layer in its constructor and builds a page's objects when the page comes into
// view (COrvaloUnekView::BuildPageAnnotations); the layer holds a reference to each page it has
// objects of, so that the parsed annotations its objects name live as long as they do, and lets it
// go with the page's objects. The layer selects, frames and hit-tests objects, and its notes open
// their note windows and properties. The form tools drag out new fields (annotmaster_fields.cpp)
// and the layer keeps a copy of one field for the clipboard; the comment tools draw new sticky
// notes, shapes and stamps (annotmaster_create.cpp). The selected object is framed with handles
// (CUnekSelectRect); dragging the frame moves or resizes it, the arrow keys nudge it and Delete
// deletes it, each an undo step (annotmaster_frame.cpp).
// Objects deleted with undo stay with the layer until it is cleared.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "gui/view/orvalounekview_private.h"

class wxDC;
class CAnnot;
class CAnnotMovableRect;
class CAnnotNote;
class CAnnotWidget;
class WidgetField;
struct ZPAcroForm;
struct ZPDoc;
struct ZPPoint;
class COrvaloUnekView;
class CNoteWnd;
class RectangleTracker;
class CUnekSelectRect;
class wxBrush;
class RectangleTool;
class EllipseTool;
class PenTool;
class PencilTool;
class LineTool;
struct ZPAnnot;
struct ZPVisual;
struct ZPDict;
struct ZPPage;
struct ZPUndoInfo;
struct ZPWidgetPrefs;

class CAnnotMaster {
 public:
  explicit CAnnotMaster(COrvaloUnekView* view);
  // Frees every object and lets go of the pages held.
  ~CAnnotMaster();
  CAnnotMaster(const CAnnotMaster&) = delete;
  CAnnotMaster& operator=(const CAnnotMaster&) = delete;

  // Draws the objects of one page (0-based) in list order; false at the first that fails, and
  // without a device context.
  bool Draw(wxDC* dc, int32_t page);
  // Frees the objects of the pages listed (0-based indexes) and lets go of those pages.
  void RemovePages(const int32_t* pages, int32_t count);
  // Frees the objects of one loaded page; the selection and the previous selection are cleared.
  void RemovePage(ZPPage* page);
  // Frees every object, the removed ones too unless keepRemoved (the view letting go of its pages
  // while the document stays: the undo steps of deletions still name those); resets the selection.
  void Clear(bool keepRemoved = false);
  // The view's rebuild of the layer from the document: the pages built are built again.
  int Reload();

  // ---- Pages
  // A page's objects are being built: the layer takes a reference to the page (kept until its
  // objects go). 0, or the error code when the page cannot be had.
  int BeginPage(int32_t page);
  // The page's objects are all there.
  void FinishPage(int32_t page);
  // The page being built ends (the objects stay).
  void EndPage() { m_nBuildingPage = -1; }
  bool IsPageBuilt(int32_t page) const;
  // The pages whose objects the layer holds.
  const std::map<int32_t, ZPPage*>& GetPages() const { return m_pages; }
  // Whether objects take the mouse (the view's modes 0, 10 and 12).
  void SetInteractive(bool interactive) { m_bInteractive = interactive; }
  bool IsInteractive() const { return m_bInteractive; }
  // Whether the form-field widgets' in-place windows take input: only while the form-filling (hand)
  // tool is chosen. Widgets made from now on take the setting when they get their windows.
  void SetWidgetWindowsEnabled(bool enabled) { m_bWidgetWindowsEnabled = enabled; }
  bool WidgetWindowsEnabled() const { return m_bWidgetWindowsEnabled; }

  // ---- Objects
  // Puts an object at the head of the live list (the objects' constructors do).
  void AddObject(CAnnotMovableRect* object);
  // Takes an object out of the live list and destroys it; the selection is cleared.
  void Remove(CAnnotMovableRect* object) { Remove(object, true); }
  // Takes an object out of the live list: destroyed with discard, else kept among the removed
  // ones (KeepRemoved; a widget loses its window). The selection, the previous one and the frame
  // are cleared.
  void Remove(CAnnotMovableRect* object, bool discard);
  // Undo of a deletion: a removed object back into the live list (TakeBackRemoved).
  bool Restore(CAnnotMovableRect* object) { return TakeBackRemoved(object); }
  CAnnotMovableRect* GetFirstObject() const { return m_pObjects; }
  int32_t GetObjectCount() const;
  // The live object of an annotation dictionary; null when none.
  CAnnotMovableRect* FindByDict(ZPDict* dict) const;

  // ---- Objects deleted with undo
  // Takes a live object out of the list and keeps it, with a reference to its page, for its undo
  // step; the removed objects go with Clear. False when the object is not live.
  bool KeepRemoved(CAnnotMovableRect* object);
  bool IsRemoved(const void* object) const;
  // A removed object comes back: into the live list when its page is built, else it is destroyed
  // (the page's objects, built later, show its annotation). False when it is not a removed one.
  bool TakeBackRemoved(CAnnotMovableRect* object);
  // The page record a removed object's reference keeps; null when it is not a removed one.
  ZPPage* RemovedPage(const CAnnotMovableRect* object) const;

  // ---- Mouse
  // A press in the modes the layer serves: an object that accepts the mode takes it (the hand
  // selects a note, a form tool a widget). A form tool's press away from the objects starts the
  // rectangle of a new field (the author name asked first when the profile has none). A press of a
  // note tool away from the objects starts a new comment there (the author name asked first too).
  bool OnLButtonDown(int mode, const ViewPoint& point);
  // Whether a form-field widget of the layer lies under the view point (its window takes the press;
  // link and icon buttons, which have none, take theirs in the layer's press).
  bool HitWidget(const ViewPoint& point) const;
  // Moves and releases: the layer takes them while a field's rectangle is dragged out (the release
  // makes the field); otherwise an object under the pointer may take them.
  bool OnMouseMove(int mode, unsigned flags, const ViewPoint& point);
  bool HoverTest(unsigned flags, const ViewPoint& point);
  bool OnLButtonUp(int mode, const ViewPoint& point);
  // Whether a field's rectangle is being dragged out.
  bool IsDrawingField() const { return m_pFieldTracker != nullptr; }
  bool OnLButtonDblClk(int mode, const ViewPoint& point);

  // ---- New comments (annotmaster_create.cpp)
  // Whether a comment is being drawn: a shape's rubber band, a polygon or a stamp being placed.
  bool IsCreatingNote() const;
  bool IsDrawingPolygon() const;
  // Ends a polygon being drawn (a double click, the view's end of the tool): with two corners or
  // more it becomes the new Polygon's shape and the step "add polygon" is recorded; otherwise the
  // new annotation goes again without a step.
  void FinishPolygon();
  // Undo of an added annotation: the live note of it is deleted without undo; without one the
  // annotation is taken off its page. 0 or the error code.
  int RemoveForUndo(ZPAnnot* annot);
  // The rubber band of the comment being drawn on the page, over the page's objects.
  void PaintNoteTool(wxDC& dc, int32_t page);
  // The tools' styles (RGB 0..1): stroke and fill, whether the shape is filled, and the line width
  // shared by every shape tool (each setter sets it). Square, ellipse, polygon and scribble start
  // red, white and unfilled; the line red; the width 3.
  void SetSquareStyle(const float stroke[3], const float fill[3], bool filled, float lineWidth);
  void SetEllipseStyle(const float stroke[3], const float fill[3], bool filled, float lineWidth);
  void SetPolygonStyle(const float stroke[3], const float fill[3], bool filled, float lineWidth);
  void SetScribbleStyle(const float stroke[3], const float fill[3], bool filled, float lineWidth);
  void SetLineStyle(const float stroke[3], float lineWidth);
  float GetLineWidth() const { return m_fLineWidth; }
  // The opacity of new shapes: the last one a note was given.
  float GetOpacity() const { return m_fOpacity; }
  void SetOpacity(float opacity);

  // A right click at the view point in the modes the layer serves (0, 12, 22, 24 to 36): the first
  // live object that takes it shows its menu (a note: "Open Note", "Properties...", "Delete") and
  // runs the command chosen; elsewhere a form mode with a copied field offers "Paste", which pastes
  // it on the page under the click. True when the click was taken.
  bool OnContextMenu(int mode, const ViewPoint& point);

  // ---- Selection
  // Makes the object the selected one (null drops the selection); the old and new places repaint.
  void Select(CAnnot* object);
  void SelectObject(CAnnot* object) { Select(object); }
  void Deselect() { Select(nullptr); }
  bool IsSelected(const CAnnot* object) const { return object && object == m_pSelected; }
  CAnnot* GetSelectedAnnot() const { return m_pSelected; }
  bool HasSelection() const { return m_pSelected != nullptr; }
  // The selected object's dictionary; null when none.
  ZPDict* GetSelectedDict() const;
  // Selects the object of an annotation dictionary: false when the layer has none.
  bool SelectByDict(ZPDict* dict);
  // Deletes the note of an annotation dictionary with undo (the comments pane): false when the
  // layer has none or the deletion failed (the error recorded).
  bool DeleteByDict(ZPDict* dict);

  // ---- Moving, resizing, nudging and deleting (annotmaster_frame.cpp)
  // The selection frame around the selected widget or framed note; null when none.
  CUnekSelectRect* GetSelFrame() const { return m_pSelFrame.get(); }
  // The frame is built again around the selected object where it now shows (after a scroll, a
  // zoom or a change of its rectangle); an idle frame only, and only when its place changed.
  void SyncSelFrame();
  // For the cursor: an object lies under the view point, or the frame is being moved.
  bool IsOverObject(const ViewPoint& point);
  // The frame's handle under the view point (1 to 4 corners, 5 to 8 edges), the handle being
  // dragged while it resizes, 0 without a frame.
  int GetFrameHandle(const ViewPoint& point);
  // Before the view scrolls: the drag frames drawn are taken off (Draw shows them again). True
  // when one was.
  bool HideDragFeedback();
  // The arrow keys (WXK_LEFT, WXK_RIGHT, WXK_UP, WXK_DOWN) nudge the framed object one unit of the
  // page, ten with bigStep, committed as a move with undo; only where the document may be changed.
  // True when the key was taken.
  bool OnKeyArrow(int key, bool bigStep);
  // Delete: the selected note (modes 0, 12, 22, 31 to 36, unless a polygon is drawn) or widget (form
  // modes, "delete form element") is deleted with undo. True when something was deleted.
  bool OnKeyDelete(int mode);
  // The object that drags its own frame holds the mouse until its release.
  void BeginCapture(CAnnotMovableRect* object) { m_pCaptured = object; }
  void EndCapture() { m_pCaptured = nullptr; }
  CAnnotMovableRect* GetCaptured() const { return m_pCaptured; }
  // The view's Copy, Cut and Paste while a note window's text has the keyboard: passed to that
  // text where the document's permissions allow (copying or form filling for Copy and Cut,
  // changes or form filling for Paste; Copy and Cut show why not otherwise). False without a note
  // window with the keyboard.
  bool CopyInPopup();
  bool CutInPopup();
  bool PasteInPopup();
  // The standard stamp index (0 to 22) of the selected stamp; -1 when it is none, and then
  // *userStamp (may be null) is the index of the user stamp of its name, else -1.
  int GetSelectedStampIndex(int* userStamp) const;
  // Brushes of the colours widgets paint with (0xRRGGBB), shared by every widget of the layer;
  // null once 99 colours are held.
  const wxBrush* GetWhiteBrush();
  const wxBrush* GetFieldBrush();
  const wxBrush* GetSharedBrush(uint32_t rgb);
  // The end of a move or resize made with the frame (or a nudge): the frame's quadrilateral is
  // committed when its rectangle differs from the object's; the frame then stands round the
  // object again. True when the object changed.
  bool CommitFrame();
  // The move or resize of the object to quad (page space, the page's own orientation) as one undo
  // step that puts it back exactly. 0 or the error code (nothing changed then).
  int PlaceObject(CAnnotMovableRect* object, const ZPQuad& quad, bool resize);
  // The same for a change the object makes itself (its own drag): KeepPlace before it, RecordPlace
  // after it succeeded (a kept place not recorded goes with the document). 0 or the error code.
  void* KeepPlace(CAnnotMovableRect* object);
  int RecordPlace(CAnnotMovableRect* object, void* kept, bool resized);
  // The state a command-update handler asks about: 1 while a note window's text has the keyboard
  // (Cut, Copy and Paste are its), else 0. A copied form field is HasCopiedField.
  int GetState() const { return m_pActiveField ? 1 : 0; }

  // ---- Form fields
  // The live widget object of a field record; null when none.
  CAnnotWidget* FindFieldView(const ZPAcroForm* field) const;
  // The in-place window of the widget of the next (or previous) field of the widget's page in tab
  // order; null when that field has no live widget or the widget no window.
  WidgetField* FindFieldWindow(CAnnotWidget* widget, bool backwards) const;
  // Every widget's window is made again and repainted, so that it shows what the engine now holds
  // (after an import, a reset or the properties sheet).
  void RefreshFieldWindows();
  // appearancesHidden: the view hides the widgets' appearances; every widget follows.
  void ShowFields(bool appearancesHidden);
  // Every widget enables its window, or ends its use and disables it (the view's mode changes).
  void EnableFieldWindows(bool enable);
  // The view built a page: each widget finishes its set-up (radio groups).
  void NotifyFieldsLoaded();
  // Destroys the windows of the radio buttons of the field name (UTF-8, as stored).
  void CloseRadioWindows(const char* fieldName);
  // A new field's object: the field made by the form tools or pasted, on the page (0-based), with
  // an undo step labelled undoText (taking the field off its page again); the object is selected,
  // the document marked modified and rect (page space) repainted. Null (the error recorded) when
  // it cannot be made.
  CAnnotWidget* AddFieldView(ZPAcroForm* field, int32_t page, const ZPRect& rect, const char* undoText);
  // A new field of the form tool's mode (24 text, 25 push button, 26 check box, 27 combo box,
  // 28 radio button, 29 list box, 30 signature) over rect (page space, the page's own
  // orientation) on the page (0-based), with the profile's field settings; a radio button joins
  // the radio field of the widget selected before the press. What the release of a form tool
  // runs. The new widget's object, or null: a rectangle under 2 by 2 units makes nothing, and a
  // failure of the engine or of signing is shown with the engine's message.
  CAnnotWidget* CreateField(int mode, int32_t page, const ZPRect& rect);
  // The engine's new-field kind of a form tool's mode (ZPNEWFIELD_*); 0 for other modes.
  static uint32_t FieldKindOfMode(int mode);
  // The settings of a new field from the profile section "WidgetPrefs", with their defaults.
  static void ReadFieldDefaults(ZPWidgetPrefs* prefs);
  // The Sign Document dialog for a new signature field: after Sign the document holds the
  // identity as its pending signer, with the frame's current signature image as the field's
  // picture; false (the error recorded, DVK_ERR_CANCEL for Cancel) when no field may be made.
  bool SignNewField(ZPDoc* doc, ZPWidgetPrefs* prefs);
  // The clipboard of one form field: copy and cut take the selected widget, paste puts the copy on
  // the page (0-based) of the document, centred in the part of the page the view shows. 0, or the
  // error code (recorded; nothing copied or pasted).
  int CopyField(int32_t page);
  int CutField(int32_t page);
  int PasteField(ZPDoc* doc, int32_t page);
  bool IsFieldSelected() const;
  // Whether a field has been copied (Paste pastes it).
  bool HasCopiedField() const { return m_pClipFieldDict != nullptr; }
  int32_t GetCopiedFieldPage() const { return m_nClipFieldPage; }
  // A press of the hand at the view point activates a text field's window there; true when taken.
  bool ActivateFieldAt(const ViewPoint& point);
  // Leaves the in-place editing of the selected widget.
  void EndFieldEditing();
  // Whether a field window holds typing its field does not have yet, and writing it now (a save or
  // a close must not lose what was typed into the field that has the keyboard).
  bool HasPendingFieldInput() const;
  void CommitFieldInput();

  // ---- Highlights of marked text
  // Whether a Highlight object of the page (0-based) covers one of the points (the page's own
  // coordinates); *closedNote (may be null) is set when one of those has its note closed.
  bool HasHighlightAtPoints(int32_t page, const ZPPoint* points, int32_t count, int* closedNote) const;
  // Those Highlight objects, each once, in list order (dvkMalloc, the caller frees it) and their
  // number; null and 0 when none.
  CAnnotNote** GetHighlightsThatIntersectWithPts(int32_t page, const ZPPoint* points, int32_t count,
                                                 int32_t* found) const;
  // The colour (RGB 0..1) and opacity of new highlights.
  const float* GetHighlightColour() const { return m_highlightColour; }
  float GetHighlightOpacity() const { return m_fHighlightOpacity; }
  void SetHighlightStyle(const float rgb[3], float opacity);
  // The shape tools' styles as they stand (the shape properties dialog shows them).
  struct ShapeStyle {
    float stroke[3] = {1, 0, 0};
    float fill[3] = {1, 1, 1};
    bool filled = false;
  };
  const ShapeStyle& GetSquareStyle() const { return m_squareStyle; }
  const ShapeStyle& GetEllipseStyle() const { return m_ellipseStyle; }
  const ShapeStyle& GetPolygonStyle() const { return m_polygonStyle; }
  const ShapeStyle& GetScribbleStyle() const { return m_scribbleStyle; }
  const float* GetLineStroke() const { return m_lineStyle.stroke; }

  // The colour (RGB 0..1) of new notes, and the icon of the next sticky note.
  const float* GetNoteColour() const { return m_noteColour; }
  void SetNoteColour(const float rgb[3]);
  const std::string& GetLastIconName() const { return m_strLastIcon; }
  void SetLastIconName(const char* name) { m_strLastIcon = name ? name : ""; }

  // The colour dialog's custom colours (0xRRGGBB; 0xFFFFFFFF for none), kept while the view lives.
  uint32_t GetCustomColour(int i) const { return i >= 0 && i < 16 ? m_customColours[i] : 0xFFFFFFFFu; }
  void SetCustomColour(int i, uint32_t rgb) {
    if (i >= 0 && i < 16) m_customColours[i] = rgb;
  }

  // The note window whose text has the keyboard (Cut, Copy and Paste go to it); null when none.
  CNoteWnd* GetActiveField() const { return m_pActiveField; }
  void SetActiveField(CNoteWnd* window) { m_pActiveField = window; }

  COrvaloUnekView* GetView() const { return m_pView; }

 private:
  void Destroy(CAnnotMovableRect* object);
  void ReleasePage(int32_t page);
  // A form tool's press away from the objects: the rectangle of a new field starts there.
  bool StartField(int mode, const ViewPoint& point);
  // The release of a form tool: the rectangle ends and the field is made.
  void EndField();
  // A note tool's press away from the objects, or a press while a polygon is drawn: a new
  // comment starts there (or the polygon gains a vertex). True when taken.
  bool StartNote(int mode, const ViewPoint& point);
  // Moves while a comment is drawn: the rubber band follows. True when taken.
  bool TrackNote(unsigned flags, const ViewPoint& point);
  // The release that ends a comment being drawn (a shape, a stamp's placement). True when taken.
  bool EndNote(int mode, const ViewPoint& point);
  // The comment tool under way goes (the view, the page or the document going); viewGoing: no tool
  // reaches the view again.
  void DropNoteTools(bool viewGoing = false);
  // An object about to be destroyed is no longer the one being drawn or placed.
  void ForgetCreating(const CAnnotMovableRect* object);
  // A shape tool's style, and the line width every shape tool shares.
  void SetShapeStyle(ShapeStyle& style, const float stroke[3], const float fill[3], bool filled, float lineWidth);
  // The style of a shape tool's mode (31 square ... 35 line).
  ShapeStyle* StyleOfMode(int mode);
  // The end of a shape: the shape made (or none) becomes the creating note's, or the note goes.
  void EndShape(ZPVisual* shape, const char* undoLabel);

  COrvaloUnekView* m_pView;
  CAnnotMovableRect* m_pObjects = nullptr;  // most recent first, linked through m_pNext
  CAnnot* m_pSelected = nullptr;
  CAnnot* m_pPrevSelected = nullptr;
  std::map<int32_t, ZPPage*> m_pages;  // one reference each
  std::map<int32_t, bool> m_finished;
  int32_t m_nBuildingPage = -1;
  bool m_bInteractive = true;
  bool m_bWidgetWindowsEnabled = true;
  float m_highlightColour[3] = {1, 1, 0};
  float m_fHighlightOpacity = 1.0f;
  float m_noteColour[3] = {1, 1, 0};
  std::string m_strLastIcon = "Note";
  CNoteWnd* m_pActiveField = nullptr;
  uint32_t m_customColours[16] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu,
                                  0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu,
                                  0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
  std::vector<std::pair<CAnnotMovableRect*, ZPPage*>> m_removed;  // each with one page reference
  // The rectangle of a field being dragged out (its kind is the form tool's mode); null otherwise.
  std::unique_ptr<RectangleTracker> m_pFieldTracker;
  // The copied field: a copy of its widget dictionary (the document's, living as long as the
  // document), its new-field kind and its page; null and -1 for none.
  ZPDict* m_pClipFieldDict = nullptr;
  uint32_t m_nClipFieldKind = 0;
  int32_t m_nClipFieldPage = -1;

  // ---- Moving and resizing (annotmaster_frame.cpp)
  // A new frame around the selected object, or none (the old one's marks go).
  void BuildSelFrame();
  void DropSelFrame();
  // A move of the pointer while the frame is moved or resized: it follows (the aspect kept for
  // stamps, check boxes and radio buttons, and with Shift). True when taken.
  bool TrackSelFrame(unsigned flags, const ViewPoint& point);
  std::unique_ptr<CUnekSelectRect> m_pSelFrame;
  CAnnotMovableRect* m_pCaptured = nullptr;
  // Up to 99 brushes by colour (0xRRGGBB).
  std::vector<std::pair<uint32_t, std::unique_ptr<wxBrush>>> m_brushes;
  // ---- The comment tools (annotmaster_create.cpp): at most one of them is under way.
  std::unique_ptr<RectangleTool> m_pSquareTracker;
  std::unique_ptr<EllipseTool> m_pEllipseTracker;
  std::unique_ptr<PenTool> m_pPolygonTracker;
  std::unique_ptr<PencilTool> m_pScribbleTracker;
  std::unique_ptr<LineTool> m_pLineTracker;
  // The frame dragged out while a stamp is placed.
  std::unique_ptr<RectangleTracker> m_pStampTracker;
  ShapeStyle m_squareStyle, m_ellipseStyle, m_polygonStyle, m_scribbleStyle, m_lineStyle;
  float m_fLineWidth = 3.0f;
  float m_fOpacity = 1.0f;
  CAnnotNote* m_pCreating = nullptr;
  CAnnotNote* m_pPendingStamp = nullptr;
};

// The part of an undone step that is the layer's: an annotation added from the view (undo record
// type 55, its dictionary as the record's second object) is taken off its page again, with its
// pop-up and the layer's object. The record's dictionary is what undo goes by: the layer's object
// may have gone with its page since. An annotation deleted with undo (type 56, the removed note as
// the record's object, looked up among the layer's removed objects before it is used) comes back.
// A field added by the form tools or pasted (type 57, its widget dictionary as the record's
// object, looked up among the field records of the loaded pages before it is used) is taken off
// its page with its widget's object. An annotation or widget moved or resized (type 62, a copy of
// how its dictionaries stood as the record's object, its dictionary as the second) is put back
// exactly as it stood, its appearance scaled back.
// 0, or the error code (recorded) when the change could not be made; *handled (may be null) tells
// whether the step was the layer's.
int UndoAnnotationLayerStep(COrvaloUnekView* view, const ZPUndoInfo* info, bool* handled = nullptr);
// The layer's part of undoing a move or resize (type 62): what UndoAnnotationLayerStep runs for it.
int UndoAnnotPlaceStep(COrvaloUnekView* view, const ZPUndoInfo* info);
