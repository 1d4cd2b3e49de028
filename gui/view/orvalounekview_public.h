// The page view of a document window: its window (a tab of the main frame with a scrolling
// canvas), the layout, zoom and scrolling of the pages, the drawing of the pages from pictures that
// a renderer thread makes, the mouse modes and their cursors, the current page, the permission
// test and the services the document, the frame and the panes ask of it.
//
// The tools that work on the page (text editor, object tool, crop and drawing tools, annotation
// layer, link hit windows) come with their own subsystems: until then the view has none, and its
// selection and editing tests answer for a view with nothing selected and nothing edited.
#pragma once
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include <wx/docview.h>

#include "gui/view/orvalounekview_private.h"
#include "gui/view/rendersnapshot.h"
#include "platform/gui/cmdtarget.h"

struct ZPDoc;
struct ZPPage;
struct ZPUndoInfo;
class COrvaloUnekDoc;
class COrvaloUnekViewLayout;
class CComparisonView;
class ViewHost;
class LayoutPageSource;
class OCMemDC;
class OCPicture;
class PageRenderThread;
class CAnnotRect;
class CArticleRect;
class COrvaloRect;
class ViewRectHost;
class PallexSelectRect;
struct PageUnit;
struct ZPQuad;
struct PageRenderRequest;
struct PageRenderResult;
class wxClientDC;
class wxTimer;
class CPrintInfo;
struct PagePlaceRequest;
struct ZPRect;
struct ZPVisual;
// The object selection's colours (orvalounekview_objcolour.cpp).
struct ZPColour;
struct ZPDict;
struct DVKAnnot;
struct ZPGState;  // the style commands
struct DVKPageRange;
struct ViewPrintJob;
// Frees the print loop's state (defined with the printing).
struct ViewPrintJobDeleter {
  void operator()(ViewPrintJob* job) const;
};
class wxDC;
class wxWindow;
class COrvaloHitWnd;
struct HitWindowChain;
// Lets go of the hit windows left when the view goes (defined with the hit windows).
struct HitWindowChainDeleter {
  void operator()(HitWindowChain* chain) const;
};
// The drawing tools of the view (defined with them, orvalounekview_drawtools.cpp).
struct DrawToolSet;
struct DrawToolSetDeleter {
  void operator()(DrawToolSet* tools) const;
};
class UnekSelectObj;
struct UnekSelectObjDeleter {
  void operator()(UnekSelectObj* tool) const;
};
// The in-place text editor (texteditor.h; defined with it).
class CTextEditor;
struct TextEditorDeleter {
  void operator()(CTextEditor* editor) const;
};
// The link-text tool of mode 9 (textlinktool.h; defined with it).
class TextLinkTool;
struct TextLinkToolDeleter {
  void operator()(TextLinkTool* tool) const;
};
class RectangleTool;
// The crop tool of the view (defined with it, orvalounekview_croptool.cpp).
class CropTool;
struct CropToolDeleter {
  void operator()(CropTool* tool) const;
};
class EllipseTool;
class LineTool;
class PencilTool;
class PenTool;
// The annotation layer and its objects (gui/annots); the layer goes with the view.
class CAnnotMaster;
class CAnnotMovableRect;
class CAnnotNote;
class CAnnotWidget;
struct AnnotMasterDeleter {
  void operator()(CAnnotMaster* master) const;
};
// The text-block services' records.
struct DVKPage;
struct ZPTLine;
struct ZPArray;
struct ZPObj;
struct ZPTLSelect;
struct ZPAutofitSettings;
struct ZPSelect;
struct ZPFont;

// The paragraph of the caret as the rulers read and write it: lengths in twips (twentieths of a
// point), the alignment code in the low byte of alignment, and VIEW_PFM_RTLPARA in mask for a
// paragraph that runs right to left.
enum : uint32_t { VIEW_PFM_RTLPARA = 0x10000, VIEW_PFM_RULER = 23 };
struct ViewParagraphFormat {
  uint32_t mask = 0;
  int32_t startIndent = 0;
  int32_t rightIndent = 0;
  int32_t offset = 0;  // the first line's indent relative to the start indent
  uint16_t alignment = 0;
  int16_t tabCount = 0;
};
// The edited block's distances from the page box's edges, in twips.
struct ViewTwipsMargins {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
};
// Points to twips, truncated toward zero, as the rulers count.
inline int32_t PointsToTwips(double points) { return int32_t(points * 20.0); }

// Mouse modes of the page view (the on-page tools).
enum : int {
  MOUSE_MODE_HAND = 0,
  MOUSE_MODE_ZOOM = 1,
  MOUSE_MODE_ARTICLE = 2,
  MOUSE_MODE_TABLE_BOX = 3,
  MOUSE_MODE_INFO_AREA = 4,
  MOUSE_MODE_IMAGE_BOX = 5,
  MOUSE_MODE_HYPERLINK = 6,
  MOUSE_MODE_SNAPSHOT = 7,
  MOUSE_MODE_CROP = 8,
  MOUSE_MODE_LINK_TEXT = 9,
  MOUSE_MODE_TEXT_EDIT = 10,
  MOUSE_MODE_TEXT_PLUS = 11,
  MOUSE_MODE_OBJECT = 12,
  MOUSE_MODE_ROTATE = 13,
  MOUSE_MODE_CHANGE_COLOUR = 14,
  MOUSE_MODE_PENCIL = 16,
  MOUSE_MODE_RECTANGLE = 17,
  MOUSE_MODE_LINE = 18,
  MOUSE_MODE_ELLIPSE = 19,
  MOUSE_MODE_PEN = 20,
  MOUSE_MODE_STICKY_NOTE = 22,
  MOUSE_MODE_PIPETTE = 23,
  MOUSE_MODE_SHAPE_LAST = 30,
  MOUSE_MODE_ANNOT_LAST = 36,
  MOUSE_MODE_IMAGE_REDACTION = 37,
};

// The tool commands that select a mouse mode, searched front to back (first match wins) in both
// directions: a command's mode, -1 for none; a mode's command, 0 for none.
int CommandToMouseMode(unsigned command);
// The mouse mode of the "Default Tool" preference: 1 hand (0), 2 object (12), 3 text plus (11),
// anything else text edit (10).
int DefaultToolMode(int preference);
unsigned MouseModeToCommand(int mode);

// Cursor roles of the mouse modes (the images are stock cursors or the program's own).
enum : int {
  CURSOR_OPEN_HAND = 1003,
  CURSOR_CLOSED_HAND = 1004,
  CURSOR_AREA_CREATE = 1006,
  CURSOR_CROP = 1007,
  CURSOR_ZOOM_LIMIT = 1008,
  CURSOR_POINTING = 1009,
  CURSOR_AREA_MOVE = 1010,
  CURSOR_ARTICLE = 1011,
  CURSOR_LINK_TEXT = 1012,
  CURSOR_TEXT_EDIT = 1014,
  CURSOR_OBJECT = 1052,
  CURSOR_PEN = 1054,
  CURSOR_PENCIL = 1057,
  CURSOR_ANNOT_TOOL = 1060,
  CURSOR_PIPETTE = 1063,
  CURSOR_TEXT_PLUS = 1623,
  CURSOR_ZOOM_OUT = 1677,
  CURSOR_ZOOM_IN = 1679,
  CURSOR_SHAPE_TOOL = 4841,
  CURSOR_ARROW = 0,  // the system's arrow
};

// Whether a switch of mouse mode from old to now repaints the whole page area (the hyperlink and
// area tools show marks on the page; with repaint set, entering or leaving the object tools and
// the text tools does too).
bool MouseModeSwitchRepaints(int old, int now, bool repaint);

// The permission test: every asked bit set in the document's permissions (perms) as the frame's
// work mode (0 View, 1 Comment, 2 Edit) narrows them; in Edit mode open owner rights allow all.
bool PermissionAllows(int32_t perms, int workMode, bool ownerAuthorised, unsigned flags);

// The clipboard marker: after the program put a copy on the clipboard it marks it as this
// instance's own; a paste asks whether the clipboard holds this instance's copy (true when the
// clipboard cannot be opened, so that the internal copy is used).
void MarkClipboardAsOwn();
bool IsClipboardOwn();
// The marker as a data object, for an offer that carries other formats with it.
class wxCustomDataObject;
wxCustomDataObject* NewClipboardOwnMarker();

// Permission flags of HasPermission.
enum : unsigned {
  VIEW_PERM_MODIFY = 8,
  VIEW_PERM_COPY = 16,
  VIEW_PERM_ANNOTATE = 32,
  VIEW_PERM_FILL_FORMS = 256,
  VIEW_PERM_ASSEMBLE = 1024,
};

class COrvaloUnekView : public wxView, public CCmdTarget {
 public:
  COrvaloUnekView();
  ~COrvaloUnekView() override;

  COrvaloUnekDoc* GetDocument() const;

  // ---- Window
  // Makes the view's document window (a tab of the main frame) and its canvas, and makes this the
  // window's active view; false without a main frame or when a window cannot be made.
  bool OnCreate(wxDocument* doc, long flags) override;
  // The view is closing: its window goes with it (wx deletes the view afterwards).
  bool OnClose(bool deleteWindow) override;
  // Once the document is loaded: lays the pages out twice (the second run sees the scroll bars
  // the first one caused).
  void OnInitialUpdate();
  void OnUpdate(wxView* sender, wxObject* hint) override;
  void OnActivateView(bool activate, wxView* activated, wxView* deactivated) override;

  // ---- Drawing
  // Paints the canvas through one off-screen buffer; skips while the paint-skip count is above 0
  // and counts it down, and does nothing while a paint is already drawing.
  void OnDraw(wxDC* dc) override;
  // While above 0 the view's drawing returns at once and counts it down.
  void SetSkipPaints(int count) { m_nSkipPaints = count < 0 ? 0 : count; }
  int GetSkipPaints() const { return m_nSkipPaints; }
  // The view-space rectangle of a page (all zero for none); the page under a view point (the page
  // containing it, bounds included, else the one with the nearest centre; -1 without a page).
  ViewRect GetPageRect(int32_t page);
  int32_t PageAtPoint(const ViewPoint& p);
  int32_t GetWidestPageWidth();
  // A page that must stay loaded although it left view (a tool works on it); none in this version.
  bool IsPageInUse(int32_t page) const;
  // Erasing is never needed: every pixel is painted through the buffer.
  bool OnEraseBkgnd() const { return false; }
  // The number of paints that drew pages (tests).
  int GetPaintCount() const { return m_nPaints; }

  // ---- Mouse modes
  int GetMouseMode() const { return m_nMouseMode; }
  // Changes the mode; repaint lets a switch into or out of the object and text tools repaint.
  // Always 1.
  int SetMouseMode(int mode, bool repaint);
  // The entry of the tool commands: a code below 2^24 is a mode.
  int SelectMouseMode(int code, bool repaint);
  void ResetMouseMode() { SelectMouseMode(MOUSE_MODE_HAND, true); }
  void SelectObjectMode() { SelectMouseMode(MOUSE_MODE_OBJECT, true); }
  void SelectHyperlinkMode() { SelectMouseMode(MOUSE_MODE_HYPERLINK, true); }
  void SelectTextEditMode() { SelectMouseMode(MOUSE_MODE_TEXT_EDIT, true); }
  // The cursor role of a mode as things stand (zoom limits, Ctrl for zoom out); the canvas shows it.
  int ModeCursorId(int mode) const;
  void SetModeCursor(int mode);
  int GetShownCursorId() const { return m_nShownCursor; }
  // Ctrl turns the Zoom tool into zoom out while it is held.
  void SetZoomOutKey(bool down);
  static bool IsObjectModeNumber(int mode);
  bool IsObjectMode(int mode) const;
  bool IsObjectOrRotateMode(int mode) const;
  // The Pipette waits for a click that takes colours, rather than one that gives them to a selection.
  bool IsPipettePending() const;
  // The Pipette's click: the colours and line width of what is drawn under the client point become
  // the frame's drawing attributes and, when the object tool holds a selection, the selection's.
  void PickColours(const ViewPoint& client);
  // The repaints of the whole page area that mode switches and RedrawAll asked for (tests).
  int GetRedrawCount() const { return m_nRedraws; }

  // ---- Current page
  // The 0-based index of the current page, -1 without one; the current page's record, whenever
  // the document has a current page (taken again after a redraw let it go).
  int GetCurPageNum() const;
  ZPPage* GetCurPage() const;
  // 0 for an index outside the document; 1 when it is (now) the current page.
  int SetCurPage(int32_t index);

  // ---- What the document, the frame and the tests ask of the view.
  // The view's window (the scrolling page surface); null before the view's window exists.
  wxWindow* GetCanvas() const;
  wxWindow* GetChildFrame() const { return m_pChildFrame; }
  // The page layout, zoom and coordinates of this view.
  COrvaloUnekViewLayout& GetLayout();
  // The document the view shows: its PDF document (borrowed) and the file and password its
  // renderer opens its own copy with. Null detaches. The document's loading reaches it through
  // ResetToolsForDocument; tests may attach a document they opened themselves.
  void AttachPdf(ZPDoc* pdf, const std::string& path, const std::string& password);
  ZPDoc* GetPdfDoc() const { return m_pPdf; }
  // After opening, reverting or reloading: tools made anew; page -1 goes to page 0 and scrolls to
  // the origin, another page is gone to with mode as the requested mouse mode.
  void ResetToolsForDocument(int page, int mode);
  // Ends the tools' work (the text editor too when asked) and takes a tool's rubber band away;
  // true only when no tool work is left (text editing that cannot be left answers false).
  bool EndTools(bool deleteEditor);
  // The document is closing or releasing its contents: tools, layout, visible pages and the
  // renderer are let go, the current page becomes -1 and the zoom factor 1.
  void ReleaseDocumentState();
  // Set while the document takes down what the view shows: the view then draws no pages.
  void SetClosing(bool closing);
  bool IsClosing() const { return m_bClosing; }
  // Lays the pages out for the document and sets the scroll sizes; drops the layout.
  void CalcPageLayout();
  void FreePageLayout();
  // Zoom factor (pixels per point) and mode (ZOOM_* of the layout); 0 or an error code. Repaints.
  int SetZoom(double factor, int mode);
  double GetZoomFactor() const;
  int GetZoomMode() const;
  // One zoom step of 1.5; false when the step would reach the limit (nothing changes). With a
  // client point the page point under it stays there where the scroll range allows.
  bool ZoomIn(const ViewPoint* clientAnchor = nullptr);
  bool ZoomOut(const ViewPoint* clientAnchor = nullptr);
  // Zooms so that the client rectangle fills the view, about its centre; false for a rectangle
  // under 3 pixels across (nothing changes).
  bool ZoomToClientRect(const ViewRect& client);
  // Goes to a page (0-based; flag 1 repaints); false outside the document.
  bool GoToPage(int32_t page, int flag = 1);
  // Goes to a page by its 1-based number.
  bool GoToPageNum(int32_t number);
  // Scrolls by a SCROLL_* kind of the layout; 1, 0 for a kind that does nothing.
  int ScrollByCommand(int kind, int32_t count);
  // Scrolls to a view position (kept within the scroll range).
  void ScrollToPosition(const ViewPoint& p);
  // A rectangle of a page (page space) shown: centred in the window when any part of it is outside,
  // and the window repainted.
  void ShowPageRect(int32_t page, const ZPRect& rect);
  // ---- Comparison view companions
  // The scroll sizes of the view's window: those of a comparison view beside it first, then this
  // view's scroll bars show total (view pixels) at the layout's scroll position. The sizes are
  // device pixels (VIEW_MAP_TEXT); another mapping mode is refused with "not available in this
  // version" and nothing changes. 0 or the error code.
  enum { VIEW_MAP_TEXT = 1 };
  int SyncScrollSizes(int mapMode, const ViewPoint& total);
  // Repaints the comparison view beside this view (none: nothing to repaint).
  void InvalidateComparisonView();
  // The comparison view that stands beside this view, scrolled along with it; null when none.
  wxWindow* FindComparisonView() const;
  // The same as a comparison view.
  CComparisonView* GetComparisonView() const;
  // Shows the PDF file at path (UTF-8) beside this view's document, compared by text; the frame
  // does the work. 0 or the error (shown).
  int CompareWithFile(const std::string& path);
  // Invalidates the whole client area.
  void RedrawAll();
  // Tells the frame the current page: "current / count" in its page-number box, at once; unless
  // forced only when the text changed.
  void UpdatePageNumberBox(bool force);
  // The text last written for the page-number box.
  const std::string& GetPageNumberText() const { return m_pageBoxText; }
  // The pages the last paint showed, in page order.
  const std::vector<int32_t>& GetVisiblePages() const;
  // Pages held loaded for this view, by its document and by its renderer (the larger of the two).
  size_t GetLoadedPageCount() const;
  // True when every visible page is painted from a finished drawing at the current zoom.
  bool IsFullyDrawn() const;
  // Called on the main thread each time the view has painted all visible pages finished (tests and
  // the page-turn benchmark wait on it); an empty function removes it.
  void SetDrawnHook(std::function<void()> hook);
  // The renderer (null until a document is attached with a file).
  PageRenderThread* GetRenderer() const { return m_pRenderer.get(); }

  // ---- The canvas's handlers (orvalounekview_messages.cpp)
  // The client area changed size: laid out again, the fit modes fit the new size.
  void OnCanvasSize();
  // A scroll bar event (wxEVT_SCROLLWIN_* as kind) of the canvas.
  void OnCanvasScroll(int orientation, int kind, int position);

  // ---- Keyboard, wheel and automatic scrolling (orvalounekview_keys.cpp)
  // A key pressed on the canvas (a wx key code): Ctrl turns the Zoom tool into zoom out, the keys
  // of the mode's tool, then Home, End and the arrows; false for keys left to the frame (Page Up
  // and Down, ...). A key that cancels the page drawing (IsRenderCancelKey) stops it first.
  bool OnKeyDown(int key);
  // Whether Shift was held when the key being handled was pressed, as its event says (the
  // keyboard's state now may already be another when events queue up).
  void SetKeyEventShift(bool down) { m_bKeyEventShift = down; }
  bool KeyEventShift() const { return m_bKeyEventShift; }
  // A key released without Alt: Ctrl, Delete and Backspace of the article tool, Esc (abandons an
  // article thread's continuation, else the start tool of the preferences). False when the key
  // is left to default processing.
  bool OnKeyUp(int key);
  // A key released with Alt held: the numeric keypad's digits make up a character code.
  void OnSysKeyUp(int key);
  // A character typed on the canvas: whether a tool took it (the text editor, with the keypad code
  // in place of the character when one was typed).
  bool OnChar(int character);
  int GetKeypadCode() const { return m_nKeypadCode; }
  // The wheel (rotation and delta as the toolkit gives them, lines a notch as the desktop sets
  // them, Ctrl held, the pointer as a client point): scrolls 30 units a line, turns pages in the
  // whole-page display, or with Ctrl (or less than a line) zooms by 1.1 a step about the pointer.
  // The rest of a turn is carried to the next one in the same direction. Always 1.
  int OnMouseWheel(int rotation, int delta, int lines, bool ctrl, const ViewPoint& pointer);
  // Whether a key pressed now stops the drawing of pages: Esc always; unless text is edited or
  // objects are selected, Left away from the first page and Right away from the last.
  bool IsRenderCancelKey(int key) const;
  // The tracking timers of drags (1 vertical, 2 horizontal, every 50 ms): the mouse tools start
  // them when a drag begins and stop them at its end. A tick scrolls when the pointer is near or
  // beyond an edge of the client area, faster the farther it is.
  void StartTrackingTimers();
  void StopTrackingTimers();
  void OnTrackingTimer(int id);
  // The Zoom and Article drags' automatic scrolling: 35 pixels towards each edge the client point
  // is within 20 pixels of, at most every 0.1 s. With a rectangle its drag frame is erased and the
  // view scrolls: the offset applied (0, 0 when nothing scrolled); without one the offset is only
  // told.
  ViewPoint DragAutoScroll(const ViewPoint& client, class COrvaloRect* rect);
  // Article mode: the properties of the thread of the article rectangle's bead, and deleting its
  // beads; the document is marked modified when they changed it.
  void EditThreadProperties();
  void DeleteArticleBead();

  // ---- Device contexts
  // A client DC of the canvas, shared while nested calls use it; null without a window. During a
  // paint the paint's DC. Every GetViewDC is matched by a ReleaseViewDC.
  wxDC* GetViewDC();
  void ReleaseViewDC();

  // ---- Activation, panes, caret, lifetime
  void SetActive(bool active);
  bool IsActive() const { return m_bActive; }
  void SyncPanesWithDocument();
  // The idle caret blink: true while a text block is edited (the editor toggles its caret at most
  // every 0.25 s of the clock).
  bool BlinkCaret();
  // The canvas is being destroyed.
  void OnDestroy();
  // The document window is closing by itself: the view lets go of it and its canvas.
  void ForgetWindow();

  // ---- Permissions, selection and editing entry points
  // Whether the document's permissions (work mode applied) allow every asked flag.
  bool HasPermission(unsigned flags) const;
  // Whether comments may be added in the current work mode.
  bool CanComment() const;
  // The view's own enabling test for a command id (its mouse mode, selection, permissions).
  bool CommandState(CCmdUI* pCmdUI) const;
  // Editing work mode, and the document allows changes or form filling: what the page's editing
  // commands ask before their own tests.
  bool EditCommandsAllowed() const;
  // Undo marks around dialog changes; DVK_ERR_NOT_IN_VERSION until the editing core's undo marks
  // exist.
  int BeginUndoMark(const char16_t* label);
  int EndUndoMark();
  int DiscardUndoMark();
  // The object tool's alignment and distribution, and the layers pane; DVK_ERR_NOT_IN_VERSION until
  // they exist.
  int AlignSelection(char code);
  int DistributeSelection(int direction);
  int SyncLayersPane();
  // The in-place text editor on a text selection (a ZPTLSelect): the Text edit mode, the caret at
  // the selection's end with the selection shown, and with showIt the caret scrolled into view
  // made legible. 0, or the engine's error code.
  int StartTextEdit(const void* selection, bool showIt);
  // Edit > Undo while text is edited: the editor lets go of the lines the step rebuilds (the caret
  // is found again once the view is idle); false, so that the view's undo goes on as for any step.
  bool UndoTextEdit();
  // The text editor's marks, drawn by the paint after the pages.
  void PaintTextEditor(wxDC* dc);
  // The rubber band of a tool: a rectangle (view coordinates) drawn over the page by the paint
  // handler. Drawing the same rectangle again removes it; another rectangle replaces it.
  void DrawXorRect(const ViewRect& rect);
  std::optional<ViewRect> GetOverlayRect() const;

  // Selection and editing tests used by the enabling rules.
  bool CanCopy() const;  // the object tool's selection (objclipboard.cpp)
  bool CanImageProps() const { return CanShowImageProps(); }
  bool CanBringForward() const;
  bool CanSendBackward() const;
  bool CanDistribute() const;
  // Also reports how many objects are selected.
  bool CanAlign(int* selectedCount) const;
  bool CanPasteOriginal() const { return false; }
  bool CanEditImage() const { return false; }
  bool IsImageTagMode() const;
  bool IsTextTagMode() const;
  bool CurPageHasWatermark() const;
  // The current page has form fields (their widgets can be shaded).
  bool CurPageHasFields() const;
  bool IsTextBlockEdited() const;
  bool IsTextEditActive() const { return m_nMouseMode == MOUSE_MODE_TEXT_EDIT || m_nMouseMode == MOUSE_MODE_TEXT_PLUS; }
  bool IsEditingText() const { return IsTextEditActive() && IsTextBlockEdited(); }
  // The in-place text editor while it is active and holds selected characters, else null: what
  // the colour and line-width operations change when no object is picked.
  CTextEditor* EditedTextSelection() const;
  // The Link text tool holds a chosen chain (mode 9).
  bool IsObjectSelected() const;
  bool IsObjectToolActive() const;
  bool ObjectToolHasSelection() const;
  int GetSelectedObjectCount() const;
  bool SelectionHasImage() const { return false; }
  bool FieldSelectionHasImage() const { return false; }
  // The zoom factor (1 is 100 %) and zoom mode, written to the outputs that are not null.
  void GetZoom(float* zoom, int* mode) const;

  // ---- Page operations (orvalounekview_pages.cpp)
  // Page lists are 0-based indexes in ascending order, owned by the caller. Failures are shown;
  // pages done before a failure stay done.
  // The deletion is one undo step; without recordUndo (a step of a larger change that has no undo,
  // such as replacing pages) the pages go for good.
  void DeletePages(const int32_t* pages, int32_t count, bool recordUndo = true);
  // Pages first..last of the file (-1: all) before or after position.
  void InsertPages(ZPDoc* target, const char* path, int32_t position, int before, int32_t first, int32_t last);
  void InsertBlankPage(ZPDoc* target, int32_t position, int before, int noLoad, float width, float height);
  // A page of the picture file's size showing the picture, before or after position.
  void InsertImagePage(ZPDoc* target, const char* path, int32_t position, int before);
  void MovePages(ZPDoc* pdf, int32_t first, int32_t count, int32_t target, int before);
  void DropReorderPages(const int32_t* pages, int32_t count, int32_t target);
  // turn: 0 a quarter anticlockwise, 1 a quarter clockwise, 2 a half turn. Without recordUndo (the
  // temporary turns of printing) no undo record, no jump and no modified mark.
  void RotatePages(const int32_t* pages, int32_t count, int turn, bool recordUndo);
  // rect (own orientation) or none; none without autoCrop removes the CropBox.
  void CropPages(const int32_t* pages, int32_t count, const ZPRect* rect, bool alsoMediaBox, bool autoCrop);
  void SyncPageRotation(const int32_t* pages, int32_t count, bool refreshBoxes);
  // After an undo that brought deleted pages back (the info's pageMapChanged): the pictures, the
  // editor's pages and the layout follow the page map. Nothing for any other undo.
  void FollowUndonePageMap(const ZPUndoInfo* info);
  void RefreshFontLists(ZPPage* page, ZPVisual** visuals, int32_t count);
  // After an edit of what the pages show (not of their order, number or boxes): the pictures go
  // and the renderer starts afresh on a snapshot of the edited document.
  void RedrawEditedPages() {
    ForgetPagePictures();
    RedrawAll();
  }
  // The Undo command of the view: takes back the newest undo step and shows what it changed.
  void OnEditUndo();
  // ---- Redrawing the area an edit changed (orvalounekview_public.cpp, drawing)
  // After an edit of what one page shows whose extent is known: rects (page points in the page's
  // displayed orientation, as the tools' redraw rectangles are) are drawn again at once from the
  // live document into the view's pictures of the page, and only their client area is repainted.
  // Without a picture of the page at the view's zoom to patch (or without a renderer) it does what
  // RedrawEditedPages does.
  //
  // Threads and pictures: the patch is drawn on the main thread, from the view's document, which only
  // the main thread edits. Pictures are shared and never changed: a patch is a new picture (the old
  // one with the area drawn over it) that replaces the page's entries in the view. The renderer's
  // document is now behind the view's: until it is replaced, the edited pages are neither asked of it
  // nor taken from it (its cache, its answers still on their way), and the pages no edit touched are.
  // Once no edit has come for kRendererCatchUpMs, a snapshot of the document is written and a new
  // renderer starts on it; it adopts the old renderer's pictures of untouched pages, and draws the
  // patched pages again in the background, so the screen never shows a page undrawn or a page as it
  // was. Answers of a replaced renderer are dropped (each renderer has its generation).
  void RedrawEditedArea(int32_t page, std::span<const ZPRect> rects);
  void RedrawEditedArea(int32_t page, const ZPRect& rect) { RedrawEditedArea(page, std::span<const ZPRect>(&rect, 1)); }
  static constexpr int kRendererCatchUpMs = 400;
  // Whether the renderer's document is behind the view's (edited pages wait for its restart), and
  // the restart done at once (tests; the timer does it otherwise).
  bool RendererBehind() const { return !m_editedPages.empty(); }
  void CatchUpRenderer();
  // The whole picture of page that shows at the view's zoom (patched, else the renderer's), or null.
  std::shared_ptr<const OCPicture> GetShownPagePicture(int32_t page) const;

  // ---- Page sizes (orvalounekview_resize.cpp)
  // Resizes count pages from firstPage (1-based) to width by height in the unit (0 percent of the
  // CropBox, 1 inches, 2 centimetres, 3 millimetres, 4 points, 5 picas); undoable records one undo
  // step, scaleContent scales what the pages show. 0 or the engine's code (shown).
  int ResizePages(ZPDoc* pdf, int unit, float width, float height, int32_t firstPage, int32_t count, bool undoable,
                  bool scaleContent);

  // ---- Downloading a comparison document (orvalounekview_download.cpp)
  // Fetches the untranslated source of a translated document from address (UTF-8) into target
  // (UTF-8) through the download dialog: a zip archive is expanded beside target instead. 0, or the
  // error code (nothing is left behind but what an archive expanded).
  int DownloadComparisonDocument(const char* target, const char* address);

  // ---- Document services (orvalounekview_docservices.cpp)
  // Shows member index of the view's portfolio in the view's window, the user's tool kept. 0, or
  // the error code (recorded).
  int OpenCollectionMember(int32_t index);

  // ---- Placing pages, insertion from files, watermarks and images (orvalounekview_place.cpp)
  bool PlacePage(PagePlaceRequest* request);
  // 1 when placed (the view then switches to the object tool unless it was a watermark), else 0.
  int PlacePageAndSelect(PagePlaceRequest* request);
  void InsertPagesFromFile(const char16_t* path);
  void ReplacePagesFromFile(const char16_t* path);
  // The view's insert-new-page dialog; its result.
  int InsertBlankPages();
  void PlacePagesFromFile(const char16_t* path);
  void AddResourcePagesFromFile(const char16_t* path);
  void AddWatermark();
  void RemoveWatermarks();
  void RemoveWatermarkOnPage(ZPDoc* pdf, int32_t page);
  void ShowImageAttributes(ZPVisual* image);

  // ---- Hand-written signature images (orvalounekview_signature.cpp)
  // The create-signature command: with objects selected, asks whether the image comes from them or
  // from a file; else goes to the file at once.
  void StartCreateSignature();
  // An image from a picture or PDF file the user chooses, named in the name dialog.
  void CreateSignature();
  // An image from the objects the Object tool holds, named in the name dialog.
  void CreateSignatureFromSelection();
  // The picture on the blank template, written as a PDF at outputPath (failures shown). 0 or the
  // engine's code.
  int CreateSignatureDocument(const char16_t* picturePath, const char16_t* outputPath);
  // Places the signature PDF on the current page as a signature group marked with label, turned
  // and scaled by the placement matrix a b c d (of six) and moved into what the window shows of the
  // page, and selects it. 0 or the engine's code (nothing shown).
  int InsertSignature(const char* pdfPath, const char* label, const float matrix[6]);
  // 0 on success, else the answer of the error box.
  int InsertImage(const char16_t* imagePath, ZPVisual* replace, bool keepSize, int32_t page, ZPVisual** result);

  // ---- Printing (orvalounekview_print.cpp)
  // The Print, Print Direct and Print Preview commands of the view's command map.
  void OnFilePrint();
  void OnFilePrintDirect();
  void OnFilePrintPreview();
  // Set from outside before a print command to print without the dialog.
  void RequestPrintDirect() { m_bPrintDirect = 1; }
  // The view's print set-up (paper, print quality in dots per inch); in file mode with a file name
  // the pages print as PostScript into that file instead of going to the print system.
  class wxPrintData& GetPrintData();
  // The view's progress object for its long operations (the print's stripes among them), made once
  // with a total of 100 and reset on every later call: the engine's messages go to the status bar,
  // and Escape held down cancels ("Operation cancelled" in the status bar). Null when memory runs out.
  struct DVKProgress* GetProgress();
  // The print loop's steps; each runs inside the preset bracket.
  bool OnPreparePrinting(CPrintInfo* info);
  void OnBeginPrinting(wxDC* dc, CPrintInfo* info);
  using wxView::OnPrint;
  void OnPrint(wxDC* dc, CPrintInfo* info);
  void PrintPage(wxDC* dc, CPrintInfo* info);
  void OnEndPrinting(wxDC* dc, CPrintInfo* info);
  void OnPrepareDC(wxDC* dc, CPrintInfo* info);
  bool OnScrollBy(int dx, int dy, bool doScroll);

  // ---- Before saving (orvalounekview_presave.cpp)
  // The check for text that overflows its text boxes before a save: false when the user chose to
  // look at the problems instead of saving.
  bool PrepareForSave(ZPDoc* doc);

  // ---- Autosave timer (orvalounekview_timers.cpp)
  // The one-shot autosave timer: started for ms milliseconds (false, and no timer, when it cannot
  // be), pending until it fires or is killed; when it fires the document autosaves.
  bool StartAutosaveTimer(int64_t ms);
  void KillAutosaveTimer();
  bool HasAutosaveTimer() const { return m_nAutosaveTimer != 0; }
  void OnAutosaveTimer();

  // The view's own command map (searched first); it binds nothing yet, so every command passes on
  // to the document and the frame.
  static std::span<const CmdMapEntry<COrvaloUnekView>> GetMessageMap();
  bool OnCmdMsg(unsigned id, unsigned code, CCmdUI* ui) override;

  // The tool rectangles the view owns for its whole life: the box, link and snapshot tools' and
  // the article tool's.
  CAnnotRect& GetAnnotRect() { return *m_pAnnotRect; }
  CArticleRect& GetArticleRect() { return *m_pArticleRect; }

  // ---- Files dropped on the view (orvalounekview_drop.cpp)
  // The canvas takes files dropped on it (done once, at the first update).
  void RegisterDropTarget();
  // A drop on the canvas (UTF-8 paths), with the open-page request -2 for its length; true when
  // what the drop asks was done.
  bool OnDropFiles(const std::vector<std::string>& paths);
  // What a drop means: mostly pictures are placed on the current page, or make a new document in
  // an empty window; one ".rbz" file or one PDF file opens (a PDF dropped on a loaded document
  // goes to the drop-file choice); several files go to the multi-file choice. 0 or an error code.
  int HandleDroppedFiles(int count, const char* const* paths);
  // A blank document of count pages of 594 x 828 with picture i on page i; the first failure ends
  // the placing. 0 or the error code.
  int NewDocumentFromPictures(int count, const char* const* paths);

  // ---- What lies under the mouse (orvalounekview_tips.cpp)
  // The pointer's position now (the canvas's move handler calls it); see ShowHoverInfoAt.
  void ShowHoverInfo();
  // A form field's character or an image with attributes under the client point is described in
  // the tip or the status bar (the "Show Text Popups" preference); elsewhere the tip goes.
  void ShowHoverInfoAt(const ViewPoint& client);
  void ShowImageAttributes(ZPVisual* image, ZPDict* dict, const ViewPoint& client, int display);
  // Removes the image's stored attribute entries; the caller marks the document changed. 0 or the
  // error code.
  int ClearImageAttributes(ZPVisual* image);
  // Shows text in the tip (display non-zero) or the status bar; the same identity with the same
  // text does not restart the tip.
  void ShowTip(const std::string& text, const void* identity, bool isField, const ViewPoint& client, int display);
  void HideTip();
  const std::string& GetTipText() const { return m_tipText; }
  bool TipShowsField() const { return m_bTipIsField; }
  // How many times a tip was (re)started (tests).
  int GetTipStarts() const { return m_nTipStarts; }
  // ---- Link hit windows (orvalounekview_hitwnd.cpp)
  // Windows for the links of a page, after the last of the chain; a page without links makes none.
  void PlaceHitWindows(int32_t page);
  // Each window to the place of its link as the layout stands now.
  void MoveHitWindows();
  // The windows of a page (-1: all); a page that does not exist leaves them.
  void DestroyHitWindows(int32_t page);
  // The page's links gathered again and their windows made anew.
  void RebuildHitWindows(int32_t page);
  // After every paint (run once the paint is over): the pages shown have windows for their links,
  // pages that left view have none, and the windows follow their links' places (so zoom, layout
  // and scroll changes need no flag of their own).
  void SyncHitWindows();
  // What SyncHitWindows runs, at once.
  void PlaceShownHitWindows();
  COrvaloHitWnd* GetHitWindows() const;
  // A hit window that goes takes itself out of the chain.
  void UnlinkHitWindow(COrvaloHitWnd* window);
  // ---- Mouse input by mouse mode (orvalounekview_mouse.cpp)
  // Key flags of the handlers: the left button and the modifier keys held with the event.
  enum : unsigned { MOUSE_KEY_LBUTTON = 1, MOUSE_KEY_SHIFT = 4, MOUSE_KEY_CONTROL = 8 };
  // The canvas's press, move, release, double click and context menu reach the handlers below
  // (client points).
  void BindMouseInput(wxWindow* canvas);
  // A press: the preferred and current page follow it, then the tool of the mode takes it.
  void OnLButtonDown(unsigned flags, const ViewPoint& client);
  void DoLButtonDown(unsigned flags, const ViewPoint& client);
  // A move: the same point as the previous move (one point for the whole process) does nothing.
  void OnMouseMove(unsigned flags, const ViewPoint& client);
  void DoMouseMove(unsigned flags, const ViewPoint& client);
  void OnLButtonUp(unsigned flags, const ViewPoint& client);
  void OnLButtonDblClk(unsigned flags, const ViewPoint& client);
  // The capture was taken away (another window, a dialog): the gesture ends without its release.
  void OnMouseCaptureLost();
  // A right click (the canvas's or a hit window's context-menu event) at the client point: in the
  // modes the annotation layer serves, an object under the point shows its menu. True when a menu
  // took the click. The tools' own menus (stamps, object, text, hand, linked text) are not
  // available in this version: the error is recorded and nothing shows.
  bool OnContextMenu(const ViewPoint& client);
  // The modes whose right clicks go to the annotation layer first: 0, 12, 22 and 24 to 36.
  static bool IsAnnotationMenuMode(int mode);
  // The two tracking halves (vertical, horizontal) of a drag, with the mouse captured when asked.
  void BeginMouseTracking(bool capture);
  void EndMouseTracking();
  bool IsMouseTracking() const { return m_nTrackNesting[0] > 0 || m_nTrackNesting[1] > 0; }
  // The status-bar hint of the current mode.
  void UpdateToolStatusText();
  // The text editor's click on a non-text object: the Object tool takes the click and the press
  // that follows; the next release returns to Text edit.
  void SwitchToObjectForClick(const ViewPoint& client, unsigned keys);
  bool IsButtonDown() const { return m_bButtonDown; }
  int GetReturnMode() const { return m_nReturnMode; }
  // The Zoom tool's rubber band (made on first use).
  COrvaloRect& GetZoomRect();
  // The last choice made in the drop-file dialog for this view (0: none yet), preselected next time.
  int m_nDropFileChoice = 0;
  // ---- Selection frames and measurements (orvalounekview_selectrects.cpp)
  // The selection frames shown on this view (pallexselectrect.h) join and leave this list; the
  // paint draws their marks after the tool rectangles.
  std::weak_ptr<std::vector<PallexSelectRect*>> GetSelectRectList() const { return m_pSelectRects; }
  void PaintSelectRects(wxDC* dc);
  // The place and size of a quadrilateral (page points of the current page) in the ruler unit.
  void FormatMeasurement(wxString* text, const ZPQuad& quad);
  // The unit of the rulers and read-outs (the "Ruler Units" preference, Centimeters by default).
  static const PageUnit* RulerUnit();
  // The object tool's numbering modes (tab order, image names; orvalounekview_numbering.cpp).
  int GetClickMode() const;
  bool IsFieldOrdering() const;
  // The document's user settings "LockLeft" and "NoTextResize".
  bool LockLeft() const;
  bool IsNoTextResize() const;
  // ---- Drawing tools (orvalounekview_drawtools.cpp)
  // Modes 16 to 20 and 37 (Pencil, Rectangle, Line, Ellipse, Pen, Redact image).
  static bool IsDrawToolMode(int mode);
  // Each makes its tool for the page (-1: the current page), keeps it and hands it the press
  // (view point v); the Pen takes the frame's drawing attributes.
  void StartPencilTool(const ViewPoint& v, int32_t page);
  void StartRectangleTool(const ViewPoint& v, int32_t page);
  void StartLineTool(const ViewPoint& v, int32_t page);
  void StartEllipseTool(const ViewPoint& v, int32_t page);
  void StartPenTool(const ViewPoint& v, int32_t page);
  // Each lets its tool finish its shape (the rectangle as a redaction box when asked) and lets go
  // of it.
  void EndPencilTool();
  void EndRectangleTool(bool redact);
  void EndLineTool();
  void EndEllipseTool();
  // The Pen completes its shape and goes; with "RevertToObject" the Object tool follows. 0, or 1
  // when there was no Pen tool.
  int FinishPenTool();
  bool HasPenTool() const;
  // The mouse handlers of the drawing modes: a press (view point, page under it), a move (with the
  // button held, or in Pen mode without it), the release (with the revert to the Object tool).
  void DrawToolPress(unsigned flags, const ViewPoint& v, int32_t page);
  void DrawToolDrag(unsigned flags, const ViewPoint& v);
  void DrawToolRelease();
  // Auto-scrolling moved the view during a drag (edge 0 left, 1 right, 2 top, 3 bottom).
  void DrawToolsOnScroll(int edge);
  // A tool switch or the document's close: the Pen finishes its shape, the other tools go without
  // one.
  void EndDrawingTools();
  // The paint: the bands and traces of the drawing tools over the pages.
  void PaintDrawTools(wxDC* dc);
  // The tools that exist now (null for none).
  RectangleTool* GetRectangleTool() const;
  PenTool* GetPenTool() const;
  // ---- The Hyperlink tool and the link dialog (orvalounekview_links.cpp)
  // A link or export box of kind (ANNOT_RECT_*) with linkType over the range, from the two view
  // corners (and their page points, left-top and right-bottom, when given) written to the page;
  // the editor document's list (or the area rectangle) keeps it. Null with the error recorded.
  DVKAnnot* CreateLink(int kind, const DVKPageRange* range, const ViewPoint* corners, int linkType,
                       const ZPPoint* pagePoints);
  // The link windows of the shown pages made anew (after links changed).
  void RefreshLinks();
  // Deletes a link or box item and its annotation (COrvaloUnekDoc::DeleteAnnotItem). 0 or the code.
  int DeleteLinkItem(DVKAnnot* item);
  // An information area's "Area Attributes" dialog (the frame's), for the area's annotation.
  void EditAreaAttributes(DVKAnnot* item);
  // The item under a view point on the current page: links only, or any kind; null when none.
  DVKAnnot* LinkItemAt(const ViewPoint& v, bool linksOnly);
  // ---- The object-selection tool (orvalounekview_objtool.cpp)
  // The tool of the Object and Rotate modes for the document shown, made when first asked for
  // (and anew for another document); null without a document.
  UnekSelectObj* GetSelectObj();
  UnekSelectObj* FindSelectObj() const { return m_pSelectObj.get(); }
  // The in-place text editor: made on first use and kept for the view's life.
  CTextEditor* GetTextEditor();
  CTextEditor* FindTextEditor() const { return m_pTextEditor.get(); }
  // The link-text tool of mode 9 (orvalounekview_linktext.cpp): made on the first press in the mode,
  // deleted with the document's tools.
  TextLinkTool* GetTextLinkTool();
  TextLinkTool* FindTextLinkTool() const { return m_pLinkTool.get(); }
  void DeleteTextLinkTool();
  // The link-drag state: a text box's link port was pressed, the next box dragged out is linked
  // after it (Esc leaves the state).
  bool IsLinkDragging() const { return m_bLinkDrag; }
  void SetLinkDragging(bool on) { m_bLinkDrag = on; }
  // The document's contents go: the tool and its selection frame with them.
  void DeleteObjectTool();
  // The mouse handlers of modes 12 and 13 (client points).
  void ObjectToolPress(unsigned flags, const ViewPoint& client);
  void ObjectToolDrag(unsigned flags, const ViewPoint& client);
  void ObjectToolRelease(unsigned flags, const ViewPoint& client);
  // The keys of the tool while the view is in mode 12 or 13: true when it took the key.
  bool ObjectToolKeyDown(int key);
  bool ObjectToolKeyUp(int key);
  // Edit > Undo in modes 12 and 13 goes through the tool: true when it did.
  bool UndoThroughObjectTool();
  // The paint: the tool's rubber band.
  void PaintObjectTool(wxDC* dc);
  // ---- The object tool's numbering modes (orvalounekview_numbering.cpp)
  // The image-naming mode (click mode 1) with the base name and scale mode (1 crop to fit, 2 fit
  // inside); the "Name Images" dialog starts it.
  void StartImageNaming(const wxString& baseName, int scale);
  // The tool's click mode set (repainted when asked and it changed), or ended (0; the selection
  // goes).
  void SetClickMode(int mode, bool redraw);
  void EndClickMode();
  // The tab-order mode: the numbers of the current page's fields taken off, the show-fields
  // preference switched on for the mode, clicks number fields from 1. The object tool's mode is
  // chosen first, since only it hands clicks to the numbering.
  void StartFieldOrdering();
  // On: remembers the show-fields preference and switches it on; off: gives it back.
  void SetFieldOrdering(bool on, bool redraw);
  void EndFieldOrdering();
  // The current page lists field ids (its fields can be ordered).
  bool CurPageHasFIDArray() const;
  // The view's test of commands 3238 and 3249.
  bool NumberingCommandState(unsigned id) const;
  // ---- The object tool's paint hook, scrolling and cursors (orvalounekview_objtool.cpp)
  // After the pages painted: the selection frame follows the selection (a zoom or an edit moved
  // it), the origin marker shows in Rotate mode only.
  void ObjectToolAfterPagesPainted();
  // The view scrolled by its scroll bars during a drag (edge 0 left, 1 right, 2 up, 3 down).
  void ObjectToolOnScroll(int edge);
  // The cursor of modes 12 and 13 under the pointer: a handle's size or rotation cursor, the move
  // cursor while the selection is moved, else the object cursor.
  int ObjectToolCursorId(int mode) const;
  // The Pen's cursor: the closing cursor while the pointer is over the first corner.
  int PenToolCursorId() const;
  // Scopes of SelectRectQuietMarks alive for this view (pallexselectrect.h): its frames' marks
  // change without asking for repaints.
  int m_nQuietSelectMarks = 0;
  // ---- Commands on the object selection (orvalounekview_objcmds.cpp)
  // Runs an object command (arrange, group, ungroup, hide, show all) through the tool on the
  // current page; false when the command does not apply now (nothing is done then).
  bool RunObjectCommand(unsigned id);
  // Whether an object command of RunObjectCommand applies now (the frame's enabling rules).
  bool ObjectCommandState(unsigned id) const;
  // ---- Style commands on the object selection (orvalounekview_objstyle.cpp). Each forwards to
  // the object tool of the current page and does nothing (0) without a tool selection.
  // Lock, unlock all, the clipping masks and send to layer: whether they apply now, and running
  // the first six (false when the command does not apply; nothing is done then).
  bool ObjectStyleCommandState(unsigned id) const;
  bool RunObjectStyleCommand(unsigned id);
  // The selected objects go onto the layer (an optional-content group); the document is modified.
  int MoveSelectionToLayer(ZPDict* layer);
  // Borders: every selected object has one; the selected objects are alike (all with a border or
  // none); the width they share (-1 when mixed or without borders).
  bool SelectionHasBorder() const;
  bool SelectionBorderUniform() const;
  float SelectionBorderWidth() const;
  int AddBorder(const ZPGState* attributes);
  int RemoveBorder();
  // Backgrounds of the selected text boxes: kind 1 white, 0 black; RemoveBackground takes them
  // off. The text editor's side comes with the editor.
  int AddBackground(int kind);
  int RemoveBackground();
  // The background colour the selection shares: 1 white, 0 black, 2 another, -1 none or mixed.
  int GetSelectionBackground() const;
  // Whether text boxes are among the selected objects (they take backgrounds).
  bool SelectionHasTextBoxes() const;
  // Dashes: the selection's kind (-1 mixed or nothing selected, 0 solid, 1 [2 2], 2 [5 7], 3
  // another) and its shared dash array (empty when solid or mixed).
  int SetLineDash(const int32_t* dash, int32_t count);
  int GetLineDashKind() const;
  std::vector<int32_t> GetSelectionDash() const;
  // Arrow heads (0 to 10) of the selected lines: end 1 sets the end, 0 the start.
  int SetArrowStyle(int end, int style);
  // The kinds the selected lines share on the current page (-1 when they differ; both -1 without
  // a selection).
  void GetArrowStyles(int* start, int* end) const;
  // Line width: the one the selected painted objects share (-1 when they differ or nothing is
  // selected); whether stroked lines are among them.
  int SetOutlineWidth(float width);
  float GetSelectionLineWidth() const;
  bool SelectionHasLines() const;
  // Fill and line of the selection as the engine reports them: 0 a shared colour, -1 none, -2
  // mixed (both -1 without a selection); then the removals. The text editor's side comes with it.
  void GetSelectionPaintStates(int* fill, int* stroke) const;
  int RemoveFillColour();
  int RemoveStrokeColour();
  // ---- Colours, opacity, rotation, scaling and extraction of the object selection
  // (orvalounekview_objcolour.cpp). The colour operations reach the object tool when it holds a
  // selection, else the in-place text editor's selected characters, else nothing (0); each change
  // is one undo step of the engine.
  // The selection's shared fill and stroke (kinds ZPSELECT_COMMON, -1 none, -2 mixed, -3 unknown),
  // line width (-1 mixed) and stroke flag; without a selection the frame's drawing attributes.
  // Always 1.
  int GetSelectionColours(ZPColour* fill, ZPColour* stroke, int32_t* fillKind, int32_t* strokeKind, float* lineWidth,
                          int32_t* stroked);
  // flags: non-zero converts the colour into each object's own space.
  int SetFillColour(const ZPColour* colour, int flags);
  int SetStrokeColour(const ZPColour* colour, int flags);
  // The opacity the selected objects share (1 when they differ or nothing is selected), and
  // setting it (0 to 1, "set opacity").
  float GetSelectionOpacity() const;
  int SetSelectionOpacity(float opacity);
  // About the centre of the selection's bounds: degrees anticlockwise ("rotate"), factors above 0
  // ("scale").
  int RotateSelection(double degrees);
  int ScaleSelection(float sx, float sy);
  // A copy of the selection put over it and selected instead (the dialogs' Copy).
  int DuplicateSelection();
  ZPVisual* GetSelectedVisual() const;
  bool CanShowImageProps() const;
  // Rotate (3021), scale (3023) and opacity (4136) apply now: a selection in an object mode, no
  // numbering mode, and for rotating and scaling no "LockLeft" (scaling also no "NoTextResize").
  bool TransformCommandState(unsigned id) const;
  // Extract selection applies: Object mode, a selection without guide lines, page assembly
  // allowed.
  bool CanExtractSelection() const;
  // The file name the save dialog proposes: "selection from " and the document's file name.
  wxString ExtractSelectionProposal() const;
  // Writes the selected objects as a one-page PDF to chosen (".pdf" added when it lacks it); the
  // path written goes to *written. 0 or the error code.
  int ExtractSelection(const wxString& chosen, wxString* written);
  // ---- Delete Selection, Deselect All and the direction marks (orvalounekview_selcmds.cpp)
  bool SelectionCommandState(unsigned id) const;
  // Runs the command on the object selection (Object or Rotate mode) or on the text being edited;
  // false when it does not apply now.
  bool SelectionCommand(unsigned id);
  // ---- Pages and copies written to new files (orvalounekview_extract.cpp)
  // Pages first .. first+count-1 into one file the user names, or with onePerFile and several pages
  // one file each into a folder the user chooses; count 0 writes the resource page. A file written
  // alone is opened in a new instance. Failed pages are reported and never counted as extracted.
  // The files written (0 when nothing was written).
  int32_t ExtractPages(int32_t first, int32_t count, bool onePerFile);
  // The listed pages (0-based, ascending) as ExtractPages writes them: into the file target, or with
  // onePerFile one file each ("BASE-NNN.pdf") into the folder target; an empty target is asked for.
  int32_t ExtractPageList(const std::vector<int32_t>& pages, bool onePerFile, const std::string& target);
  // Cuts the document into new files of pagesPerPart pages each in a folder the user chooses (or
  // intoFolder when given), under a progress window that can stop it; says how many files were
  // made (their number to *written when given). Fewer than one page a part is refused. 0 or the
  // error code (DVK_ERR_CANCEL when the folder choice or the run was cancelled).
  int SplitDocument(int32_t pagesPerPart, const std::string& intoFolder = std::string(), int32_t* written = nullptr);
  // Asks for a file name, turns all the document's text into outlines and saves the document
  // under that name; the file the document was read from is not changed. 0 or the error code.
  int CreateTextOutlines();
  // ---- Portfolio members (orvalounekview_portfolio.cpp)
  // Deletes the listed members (ascending indexes) of the shown document's portfolio, from the
  // last to the first; when the shown member goes, the member that took its place is shown. The
  // members deleted (the first failure is reported and ends the deletion).
  int32_t DeleteCollectionMembers(const int32_t* indexes, int32_t count);
  // Adds the files to the shown document's portfolio; 0 or the error code (reported).
  int AddToCollection(const std::vector<std::string>& paths);
  // Moves member from next to member to (before it, or after it); 0 or the error code (reported).
  int MoveCollectionMember(ZPDoc* portfolio, int32_t from, int32_t to, bool before);
  // Writes the members whose selected mark is set into files of their own: one member to a file
  // the user names, several into a folder the user chooses, each under the last part of its
  // display name. The files written.
  int32_t ExtractCollectionMembers(ZPDoc* portfolio);
  // ---- Form data files (orvalounekview_formdata.cpp)
  // Asks for a file name and type, and writes every field's value there as FDF or XFDF; the type
  // chosen is kept for the next time.
  void ExportFormData();
  // Asks for an existing FDF or XFDF file and sets the fields it names; when a field changed, the
  // document is modified and the widgets show the new values.
  void ImportFormData();
  // The go-to destination of a link from what the view shows: zoomMode 1 fits the current page,
  // 2 the part of it shown (FitR), 3 its top-left point shown at the zoom (XYZ). 0 or the code.
  int RecordGoToView(ZPDict* annot, int zoomMode);
  // The zoom mode (1 to 3, as above) of a go-to link's destination; 0 for another one.
  int GetLinkFitMode(DVKAnnot* item);
  // ---- The crop tool (orvalounekview_croptool.cpp)
  // The view's crop tool, made on first use with a document; null without one.
  CropTool* GetCropTool();
  // Crop mode's mouse (client points), scrolling and keys; the key handlers answer whether the
  // view is done with the key (a nudge, or a frame removed by Esc, Backspace or Delete).
  void CropToolPress(const ViewPoint& client);
  void CropToolDrag(unsigned flags, const ViewPoint& client);
  void CropToolRelease();
  void CropToolDoubleClick(const ViewPoint& client);
  void CropToolOnScroll(int edge);
  bool CropToolKeyDown(int key);
  bool CropToolKeyUp(int key);
  // A mode switch or a reset of the tools: the crop frame and band go.
  void CancelCropTool();
  // The paint: the crop band while one is dragged.
  void PaintCropTool(wxDC* dc);
  // The frame's page-crop dialog for this view, with rect (the page's own coordinates) as preset or
  // none; a confirmed crop repaints the view and changes the document. The Hand tool follows.
  // True when the dialog was confirmed.
  bool OpenCropDialog(const ZPRect* rect);
  // ---- The annotation layer (orvalounekview_annots.cpp)
  // Made with the view; null only while the view is being made.
  void CreateAnnotationLayer();
  CAnnotMaster* GetAnnotMaster() const;
  // The objects of a page's annotations and shown form-field widgets are made for the layer (again:
  // earlier ones of the page go); the selection waiting for the page is made; outside the Hand
  // tool the layer is not interactive.
  void BuildPageAnnotations(int32_t page);
  // After a paint: the objects of pages that left view go, pages that came into view get theirs,
  // and the layer draws its marks over the pages shown.
  void SyncAnnotationLayer(wxDC* dc);
  // 1 when the layer selected the object of the annotation; else 0 and the annotation is selected
  // once its page is built.
  int SelectAnnotationInLayer(ZPDict* annot);
  bool IsAnnotationInLayer(ZPDict* annot) const;
  ZPDict* GetPendingAnnotSelection() const { return m_pPendingAnnotSelection; }
  // The layer's page being built ends, or all its objects go; the waiting selection goes too.
  void EndAnnotationPage();
  // keepRemoved: the objects deleted with undo stay for their steps (the document stays).
  void ClearAnnotationLayer(bool keepRemoved = false);
  void RemoveAnnotationPage(ZPPage* page);
  void GetAnnotationLayerState(int* out) const;
  bool HasAnnotationState() const;
  // The cursor the annotation layer asks for at the pointer (modes 0, 22, 24 to 36): a size cursor
  // over a handle of the selection frame, the move cursor while the frame or a held object moves,
  // the arrow over an object at rest; -1 for none (the mode's own cursor).
  int AnnotLayerCursorId(int mode) const;
  // Edit Copy, Cut and Paste while a note's pop-up window has the keyboard: its text takes them
  // (where the document's permissions allow). False when no pop-up has the keyboard.
  bool NoteTextClipboardCommand(unsigned id);
  bool NoteTextClipboardCommandState(unsigned id) const;
  // Before the view scrolls: the layer's drag frames come off (its drawing puts them back).
  void HideAnnotDragFeedback();
  // Undo records of the layer's objects on the document's undo stack: 57 an object added (with its
  // rectangle), 58 a widget deleted, 55 a note created (the view's current page, the note, data),
  // 56 a note deleted (current page). 0, or the error code with nothing pushed.
  int RecordAnnotUndo(CAnnotMovableRect* object, const char* label);
  int RecordWidgetUndo(CAnnotWidget* widget, const char* label);
  static int RecordNoteCreateUndo(COrvaloUnekView* view, CAnnotNote* note, void* data, const char* label);
  int RecordNoteUndo(CAnnotNote* note, const char* label);
  // A new mouse mode: the layer's selection goes unless the mode is the hand or a note tool (22, 31
  // to 36); objects take the mouse in modes 0, 10 and 12.
  void AnnotationLayerFollowsMode(int mode);
  // "Layer first" of the Hand and Object tools' press (view point v): true when a field of the layer
  // lies under it (its window handles the press) or the layer took the press; otherwise the layer
  // drops its selection and the tool goes on.
  bool AnnotationLayerTakesPress(int mode, const ViewPoint& v);
  // The Snapshot tool's picture of the area between two view points of the current page: a
  // temporary "Snapshot" item, activated (the render dialog) and freed; the document is untouched.
  void CreateSnapshotArea(const ViewPoint& from, const ViewPoint& to);
  // Edit > Cut, Copy, Paste and Select All in modes 12 and 13 go to the object tool
  // (objclipboard.cpp): true when it took the command.
  bool ObjectClipboardCommand(int id);
  // Whether those commands are enabled: what the object tool can do in modes 12 and 13.
  bool ObjectClipboardCommandState(unsigned id) const;
  // Edit > Cut, Copy, Paste, Paste as Plain Text and Select All while a block is edited in place go
  // to the text editor (orvalounekview_textclip.cpp): true when it took the command.
  bool TextClipboardCommand(unsigned id);
  // Whether those commands are enabled while a block is edited; false outside editing.
  bool TextClipboardCommandState(unsigned id) const;
  bool IsTextClipboardActive() const;

  // ---- Text-block services (orvalounekview_textblocks.cpp)
  // Vertical alignment codes of text blocks.
  enum : char { TEXT_VALIGN_TOP = 'T', TEXT_VALIGN_MIDDLE = 'M', TEXT_VALIGN_BOTTOM = 'B' };
  // The text groups of the selected text blocks (dvkMalloc, the caller frees it) and their count;
  // null and 0 when none are selected.
  ZPVisual** getSelectedTextBlocks(int32_t* count);
  // Asks for the block's area (grown by 10 points and 10 pixels) to be painted again.
  void InvalidateTextBlock(ZPVisual* block);
  // The selected blocks' vertical alignment ('T', 'M' or 'B') as one undo step "Text Box Alignment";
  // their text is laid out again at once.
  void SetTextBlockVAlign(char code);
  // Prepares the analysis page for text editing (rebuild: builds its text lines again), reports
  // fonts that cannot be shaped and asks about text hidden by clips; *asked (may be null) is 1 when
  // the question was asked. 0, or the engine's code (39: the page's parse and analysis were thrown
  // away so that another attempt starts from the file).
  int ReflowTextBlock(DVKPage* page, int* asked, int rebuild);
  // The document's unreported shaping problems in message boxes, one box per run of one code.
  void ReportFontProblems(ZPDoc* pdf);
  // The text of one such box: the code's heading and the lines "  N. FONT\n".
  static wxString FormatFontProblems(int32_t code, const wxString& lines);
  // After the text layout changed the page's boxes: the layout of the view follows. 0.
  int SyncPageAfterReflow(ZPPage* page);
  // The caret block's galley attributes (only with the text editor on a block); whether shown.
  bool EditGalleyAttributes();
  // The galley attribute dialog for a text block; true when it was confirmed.
  bool ShowGalleyAttributes(ZPVisual* block);
  // "&Split Paragraphs" and "Merge &Vertically" of the main frame.
  void SplitTextBoxes();
  void MergeTextBoxes();
  // Joins the boxes of the chain into as few as can be, as one undo step "Join Text Blocks"
  // returning to the mouse mode; failures are shown.
  void JoinGalleys(ZPTLine* chain, int mouseMode);
  // The text size the last reflow found for the document (12 when it found none).
  float GetTextSize() const { return m_fTextSize; }

  // ---- Resampling images (orvalounekview_images.cpp)
  // Resamples the selected images of the object tool, or the images of the settings' pages, as one
  // undo step inside a progress window, then tells how many images were resampled and ignored.
  // Failures are shown. Always 0.
  int ResampleImages(const struct ResampleOptions* settings);


  // ---- Images edited in an outside program (orvalounekview_editimg.cpp)
  // Edit image and Edit image with: a current page, modifying allowed, the Object mode and an image
  // among the tool's selection (inside groups and forms too).
  bool CanEditSelectedImages() const;
  // Writes each selected image into a picture file in the per-user temporary folder (once per
  // image: an image handed out again reuses its file) and starts the desktop's program for it
  // ("xdg-open PATH"), or with chooseProgram a program chosen in a file chooser, with the path as
  // its one argument, never through a shell. Failures are shown.
  void EditImagesExternally(int chooseProgram);
  // Idle work: a picture of the current page changed since it was handed out (or last taken back)
  // is offered for reloading (Yes/No); Yes puts it into the image (in place when it has the image's
  // pixel size, else in the image's place), selects the image in the Object mode and marks the
  // document modified. No leaves the image and ends this pass. A file that is gone does nothing.
  void ReloadEditedImages();
  bool m_bReloadingImages = false;  // a question of ReloadEditedImages is up

  // ---- Ruler and paragraph services (orvalounekview_ruler.cpp). They answer for the block edited
  // in place (the Text edit or Text Plus mode with the editor on a caret line); otherwise they give
  // empty results.
  // The edited block's box (its text group's bounds) from the edges of page's box as displayed
  // (-1: the current page), in twips; all 0 without a block.
  ViewTwipsMargins GetTextBlockTwips(int32_t page = -1);
  // The caret paragraph's indents, alignment and direction; *extra (may be null) gets 1 when the
  // indents come from the paragraph's attributes, 0 when the line flows round an outline. Zeroed
  // (and 0) without a block.
  const ViewParagraphFormat& GetParagraphFormat(int* extra);
  // The TextAlign code (zpStyleAlignFromName, low byte) common to the object tool's selection on
  // the current page when it holds objects, else to the text selection, else to the word at (line,
  // index); 0 when the attribute is missing or not a name, -1 when there is nothing to ask.
  int GetTextAlign(ZPTLSelect* selection, ZPTLine* line, int32_t index);
  // The stops of the caret paragraph (without a text selection) or those common to the selection,
  // kept until the selection changes or the tabs do; *fromCache 1 when the selection's answer was
  // asked for (a cached or a new one). Null without a block.
  ZPArray* GetParagraphTabs(int* fromCache);
  void ClearTabCache();
  // Set when the tabs changed behind the ruler's back; the ruler reloads them and clears it.
  bool TakeTabsDirty();
  // A stop of the type ('L', 'C', 'R', 'D') at position (points from the block's left): a stop
  // within 0.01 point is retyped instead. The block is laid out again. The stop, or null.
  ZPDict* AddTab(int type, float position);
  // Moves the stop and sets its type and leader (-1 keeps each) as one undo step "Modify Tab".
  int ModifyTab(ZPDict* tab, float position, int type, int leader);
  // The tab options dialog's choice: the stop's leader, trailing leaders and text-field membership, one
  // undo step "Modify Tab".
  int ModifyTabOptions(ZPDict* tab, int leader, int trailers, int inheritsFID);
  int RemoveTab(ZPDict* tab);
  // The ruler's indents (twips): start, end and first line; mode 1 the start marker, 2 the end
  // marker, 0 the first-line marker (the line limit a run-around line moves). On a line that flows
  // round an outline they become its line limits, else the paragraph's indents (one undo step
  // "margin"). 1 when there was a block to apply them to, else 0.
  int ApplyRulerIndents(int32_t start, int32_t end, int32_t firstLine, int mode);
  // A guide dragged out of a ruler (horizontal guides from the horizontal ruler, vertical ones from
  // the vertical ruler), the pointer given on the screen. Each move draws the line at the pointer
  // and shows its distances from the page's edges in the status bar; the drop adds the guide to the
  // page under the pointer (the current page when there is none), shows the guides and marks the
  // document modified. Nothing without a document.
  void TrackHorizontalGuide(wxPoint screen);
  void TrackVerticalGuide(wxPoint screen);
  void DropHorizontalGuide(wxPoint screen);
  void DropVerticalGuide(wxPoint screen);
  // The drag ends without a guide (released over the ruler, or the mouse was taken away).
  void CancelGuideDrag();
  // The line being dragged (client pixels; -1 when none) and, while the document shows guides, the
  // guides of the visible pages; under them the grid while the document shows it.
  void PaintGuides(wxDC* dc);
  void PaintGrid(wxDC& dc);
  ViewPoint GetGuidePoint() const { return m_guidePoint; }
  // The guide at the drag's point added to its page; a move of the one being dragged.
  void DropGuide(bool horizontal);
  void TrackGuide(bool horizontal, wxPoint screen);

  // ---- Highlights and notes of the edited text (orvalounekview_highlights.cpp). The characters are
  // the editor's selection, else the word at the caret (the caret stays where it was).
  // The highlight commands' enabling: a block edited in place with a caret line, and comments
  // allowed. The caption of "&Highlight": 466 "Remove Highlight" when the characters lie in a
  // highlight already, else 465 "Highlight Text".
  bool CanHighlightText() const { return IsEditingText() && CanComment(); }
  unsigned HighlightCommandCaption() { return TextSelectionHasHighlights(nullptr) ? 466u : 465u; }
  // A Highlight annotation over them, with their text as its note; asks for the user's name first
  // when there is none (and then creates nothing).
  void AddHighlight();
  // Whether a highlight of the current page covers one of them; *closedNote (may be null) is set
  // when one of those highlights has its note closed.
  int TextSelectionHasHighlights(int* closedNote);
  // Those highlights (dvkMalloc, the caller frees it) and their count; null and 0 when none.
  CAnnotNote** GetTextSelectionHasHighlights(int32_t* count);
  // Each of them deleted (one undo step each), its note shown, its properties opened.
  void RemoveSelectionHighlights();
  void ShowSelectionHighlightNotes();
  void EditSelectionHighlights();
  // The note of an annotation (none: the layer's selected one) opened in its properties; 1, or 0
  // when there is none.
  int OpenAnnotNote(ZPDict* annot);
  // The layer's first note object of the annotation; null when none.
  CAnnotNote* FindAnnotNote(ZPDict* annot) const;
  // The note's text replaced (useSelected: the layer's selected note when there is one); the
  // note's answer, 0 when there is no note.
  int SetAnnotNoteText(const char16_t* text, ZPDict* annot, bool useSelected);

  // ---- Tool and pane requests (orvalounekview_requests.cpp). Requests to the object tool do
  // nothing (0) while the view has none.
  // Skews the selected objects about their centre by degrees ("skew").
  int SkewSelection(double degrees);
  // Moves them by dx, dy page points.
  int MoveSelectionBy(float dx, float dy);
  // Text attributes of the text blocks picked with the object tool; the flags tell success.
  bool ToggleSelectionBold();
  bool ToggleSelectionItalic();
  int SetSelectionLineStyle(int strike);
  int SetSelectionScript(int superscript);
  int SetSelectionFont(ZPFont* font);
  int SetSelectionLeading(const char* name);
  int SetSelectionFontSize(float size);
  int SetSelectionTextAlign(const ZPObj* alignment);
  // After Zoom In in the Object or Rotate mode: the selection's centre scrolled into view.
  void RevealSelection();
  // The selection's bounds as displayed on its page; false without a selection.
  bool GetSelectionQuad(ZPQuad* quad) const;
  // The Object mode with a selection that holds an object able to carry a tag.
  bool CanEditSelectionTag() const;
  // In an annotation mode (24 to 30): the layer selects the object; whether its selected object is
  // a widget; whether it holds a copied form field.
  void SelectAnnotation(CAnnotMovableRect* object);
  bool IsWidgetSelected() const;
  bool HasCopiedFormField() const;
  // Cut, Copy and Paste in the form modes: the layer's field clipboard takes them (a failure is
  // shown). False for other commands and modes.
  bool FieldClipboardCommand(int id);
  // Notifications of the tools: the frame's panes and bars that show what changed follow.
  void NotifySelectionChanged();
  void NotifyTextChanged();
  void NotifyUndoRecorded(ZPSelect* selection);
  void NotifyTextBlockSelected(ZPSelect* selection, int32_t index);
  void NotifySizeIndicator();
  void NotifyAnnotationSelected(ZPDict* annot);
  void StoreDefaultAutofit(const ZPAutofitSettings* settings);
  // Enables (the form-filling tool) or disables the windows of the annotation layer's form-field
  // widgets; the frame calls it whenever a mouse tool is chosen.
  void SetWidgetsEnabled(bool enabled);
  // Whether a form field's window holds typing the document does not have yet, and writing it in
  // (before a save or a close).
  bool HasPendingFieldInput() const;
  void CommitFieldInput();
  // The editor's word and story keys (the frame's accelerators reach the view through this too).
  void MoveCaretCommand(int vk, int extend);

 private:
  friend class COrvaloUnekCanvas;
  struct AreaPicture;


  void DrawPages(wxDC* dc, std::vector<int32_t>* visible);
  void DrawPage(OCMemDC& buffer, int32_t page, const ViewRect& r, const ViewRect& clip);
  void RequestMissingPages();
  // The renderer draws with the window thread's display switches: a switch that changed since
  // its pictures were drawn makes them go, and the pages are drawn again.
  void SyncDisplaySwitches();
  void OnRendered(PageRenderResult&& result);
  void ReportRenderFailure(int32_t page, int code, const std::string& message);
  void UpdateVisiblePages(std::vector<int32_t>&& visible);
  void ReleaseLoadedPages();
  void ApplyScroll();
  void SyncWindowState();
  void RefreshView();
  void StartRenderer();
  bool WantsArea(int32_t page);
  bool PagePictureReady(int32_t page);
  void WritePageBox();
  // Takes the current page's record (one reference) when it is missing or of another page.
  void TakeCurPage() const;
  // The current page follows the scroll position (the page on the client's centre line) and the
  // frame is told at once.
  void FollowScrollPosition();
  bool ZoomStep(bool in, const ViewPoint* clientAnchor);
  void CatchUpClientSize();
  // The PDF document shown: the attached one, else the document's.
  ZPDoc* Pdf() const;
  // After the pages changed (their order, number, turn or boxes) or another document came: the view
  // lets go of the pages and pictures it keeps by index, and a renderer it has stops; once the
  // operation under way has ended, it starts afresh on a snapshot of the edited document.
  void ForgetPagePictures();
  // Writes the snapshot of the edited document and starts the renderer on it. A snapshot that
  // cannot be written leaves the view without a renderer (its pages show as not drawn, never as
  // the pages they were) and its error in m_nSnapshotError.
  void RenderFromSnapshot();
  // After a change of the page map: a new editor document over the same PDF document, owning it,
  // the new page count stored and the pages laid out again.
  void RebuildAfterPageMapChange(COrvaloUnekDoc* doc, ZPDoc* pdf, bool release);
  // The canvas forgets the view (the view goes first).
  void DetachCanvas();

  // The ruler services' record and tab cache (orvalounekview_ruler.cpp).
  ViewParagraphFormat m_paraFormat;
  ZPArray* m_pTabCache = nullptr;  // the document's scratch array of the selection's common stops
  bool m_bTabCacheStale = true;
  bool m_bTabsDirty = false;
  ViewPoint m_guidePoint{-1, -1};  // client point of the guide being dragged; -1, -1 when none
  int m_nGuideDrag = 0;            // 1 a horizontal guide, 2 a vertical one, 0 none
  // The status bar takes a change at most every quarter second: the distances of a guide that
  // stopped moving are shown once it will take them.
  wxString m_guideStatus;
  std::unique_ptr<wxTimer> m_pGuideStatusTimer;
  void ShowGuideStatus(const wxString& text);
  int m_nSkipPaints = 0;
  int m_nMouseMode = MOUSE_MODE_HAND;
  int m_nReturnMode = -2;
  bool m_bReturnAfterClick = false;
  bool m_bZoomOut = false;
  int m_nShownCursor = -1;
  int m_nRedraws = 0;
  int m_nPaints = 0;
  std::unique_ptr<COrvaloUnekViewLayout> m_pLayout;
  std::unique_ptr<LayoutPageSource> m_pPageSource;
  std::vector<int32_t> m_visiblePages;

  wxWindow* m_pChildFrame = nullptr;
  wxWindow* m_pCanvas = nullptr;
  ZPDoc* m_pPdf = nullptr;
  std::string m_path, m_password;
  // The edited document as the renderer reads it (declared before the renderer, so that it goes
  // after it); empty while the document is as its file holds it.
  RenderSnapshot m_snapshot;
  bool m_bSnapshotPending = false;  // a RenderFromSnapshot is posted
  std::unique_ptr<wxTimer> m_pSnapshotTimer;  // tries the posted snapshot again after an operation
  int m_nSnapshotError = 0;         // the last snapshot's failure, 0 when it was written
  std::unique_ptr<PageRenderThread> m_pRenderer;
  // Set to null when the view goes away; the renderer's answers posted to the main thread check it.
  std::shared_ptr<COrvaloUnekView*> m_pAlive;
  std::map<int32_t, ZPPage*> m_loadedPages;  // the visible pages, one reference each
  mutable ZPPage* m_pCurPage = nullptr;      // the current page, one reference; GetCurPage takes it again
  // The last finished picture of each kept page (drawn scaled while the current zoom's is made),
  // and the drawings of parts of pages too large to draw whole.
  std::map<int32_t, std::shared_ptr<const OCPicture>> m_lastPictures;
  std::map<int32_t, std::shared_ptr<AreaPicture>> m_areaPictures;
  std::map<int32_t, int> m_failedPages;  // page -> code of a failed drawing at the current zoom
  std::set<int32_t> m_reported72;        // pages whose DVK_ERR_PAGE_IMAGE was shown once

  bool m_bDrawing = false;
  bool m_bDrawn = false;
  bool m_bClosing = false;
  bool m_bActive = false;
  bool m_bFullyDrawn = false;
  int32_t m_nPreferredPage = -1;
  std::function<void()> m_drawnHook;
  wxDC* m_pPaintDC = nullptr;
  std::unique_ptr<wxClientDC> m_pViewDC;
  int m_nViewDCUses = 0;
  std::optional<ViewRect> m_overlay;  // the rubber band the paint draws
  int m_nWheelAccumulator = 0;
  int m_nSizeDepth = 0;

  std::string m_pageBoxText;

  // Printing: the print-directly request, the temporary stripe file, the abort flag and the job's
  // own state (its progress object and what the print loop keeps between pages).
  int m_bPrintDirect = 0;
  std::string m_printFile;
  int m_bPrintAbort = 0;
  std::unique_ptr<ViewPrintJob, ViewPrintJobDeleter> m_pPrintJob;

  // The pending autosave timer (0 when none).
  int m_nAutosaveTimer = 0;
  std::unique_ptr<wxTimer> m_pAutosaveTimer;

  // The tool rectangles and what they reach of the view (bound where the view is made).
  friend class ViewRectHost;
  std::unique_ptr<ViewRectHost> m_pRectHost;
  std::unique_ptr<CAnnotRect> m_pAnnotRect;
  std::unique_ptr<CArticleRect> m_pArticleRect;
  // Draws the tool rectangles' drag frames on the paint DC.
  void PaintToolRects(wxDC* dc);
  // The tip under the mouse: its object, text and kind.
  const void* m_pTipIdentity = nullptr;
  std::string m_tipText;
  bool m_bTipIsField = false;
  int m_nTipStarts = 0;

  // The link hit windows: the chain (its end lets go of the windows left), the pages placed, and
  // the editor document they were placed for.
  std::unique_ptr<HitWindowChain, HitWindowChainDeleter> m_pHitWindows;
  bool m_bHitSyncPending = false;
  std::set<int32_t> m_hitPages;
  const void* m_pHitDoc = nullptr;

  // Mouse input by mode (orvalounekview_mouse.cpp).
  void ZoomToolRelease(const ViewPoint& client, const ViewPoint& v);
  void ArticleToolPress(const ViewPoint& v);
  void ArticleToolRelease(const ViewPoint& v);
  bool ReadRevertToObject();
  // The area tools' press, drag and release (the Hyperlink tool's).
  void AreaToolPress(const ViewPoint& v);
  void AreaToolDrag(const ViewPoint& v);
  void AreaToolRelease(const ViewPoint& v);
  // Whether the frame's link dialog is shown: the area tools then ignore the mouse.
  bool LinkDialogShown() const;
  // The Hand tool over export boxes: a press holds the box under it, a release over the same box
  // activates it (its picture or table).
  void HandToolPress(const ViewPoint& v);
  void HandToolRelease(const ViewPoint& v);
  // The item a press of the mode's tool picks: links for the Hyperlink tool, boxes of the mode's
  // kind for the box tools, any box but a crop box for the Hand tool; null when none.
  DVKAnnot* AreaItemAt(const ViewPoint& v, int mode);
  // A double click of a box tool: the box's page-range dialog, its answer written to the box.
  void AreaToolDoubleClick(const ViewPoint& v);
  // The warning of a box whose activation failed (rc and the engine's message).
  void ShowBoxWarning(DVKAnnot* item, int rc);
  DVKAnnot* m_pPressedBox = nullptr;  // the box a Hand-tool press holds
  bool m_bAnnotLayerPress = false;    // the annotation layer took the Hand-tool press
  bool m_bButtonDown = false;
  ViewPoint m_pressPoint{0, 0};
  ViewPoint m_curViewPoint{0, 0}, m_prevViewPoint{0, 0};
  ViewPoint m_curClientPoint{0, 0}, m_prevClientPoint{0, 0};
  int m_nRevertToObject = -1;  // "Settings"/"RevertToObject", read once per view
  int m_nTrackNesting[2] = {0, 0};  // vertical, horizontal
  bool m_bCaptured = false;
  std::unique_ptr<COrvaloRect> m_pZoomRect;
  ViewPoint m_lastMovePoint{INT32_MIN, INT32_MIN};  // of the previous move event
  // The keyboard, wheel and tracking state (orvalounekview_keys.cpp): the number typed on the
  // keypad with Alt held (0 none), the size event re-posted while a zoom was in progress, the
  // tracking timers and their tick counts.
  int m_nKeypadCode = 0;
  bool m_bKeyEventShift = false;
  bool m_bSizePending = false;
  std::unique_ptr<wxTimer> m_pTrackTimers[2];
  int m_nTrackTicks[2] = {0, 0};
  std::chrono::steady_clock::time_point m_lastDragAutoScroll{};
  // Zooms to a free factor keeping the page point under the client point in place.
  void ZoomAboutClientPoint(double factor, const ViewPoint& client);
  // The selection frames shown (see GetSelectRectList); frames that outlive the view find it gone.
  std::shared_ptr<std::vector<PallexSelectRect*>> m_pSelectRects = std::make_shared<std::vector<PallexSelectRect*>>();
  // The drawing tools (one of each kind at most); empty until a drawing mode is used.
  std::unique_ptr<DrawToolSet, DrawToolSetDeleter> m_pDrawTools;
  DrawToolSet& DrawTools();
  // The crop tool; empty until Crop mode is used.
  std::unique_ptr<CropTool, CropToolDeleter> m_pCropTool;
  // The annotation layer and the annotation the list pane asked to select before its page was built.
  std::unique_ptr<CAnnotMaster, AnnotMasterDeleter> m_pAnnotMaster;
  ZPDict* m_pPendingAnnotSelection = nullptr;
  // The object-selection tool (orvalounekview_objtool.cpp); declared after the frames' list so that
  // it goes first.
  std::unique_ptr<UnekSelectObj, UnekSelectObjDeleter> m_pSelectObj;
  // The in-place text editor (declared after the frames' list so that it goes first).
  std::unique_ptr<CTextEditor, TextEditorDeleter> m_pTextEditor;
  // The link-text tool (declared after the editor: it goes first).
  std::unique_ptr<TextLinkTool, TextLinkToolDeleter> m_pLinkTool;
  bool m_bLinkDrag = false;
  // Wakes the idle processing while a block is edited, so that the caret blinks without input.
  std::unique_ptr<wxTimer> m_pBlinkWake;
  // The editing commands of the frame (Ctrl with the arrows, Home and End; Shift too extends).
  void OnCaretWordLeft();
  void OnCaretWordRight();
  void OnCaretBlockStart();
  void OnCaretBlockEnd();
  void OnExtendWordLeft();
  void OnExtendWordRight();
  void OnExtendBlockStart();
  void OnExtendBlockEnd();
  // The text-block services (orvalounekview_textblocks.cpp): the document's base text size.
  float m_fTextSize = 12.0f;
  // Text of the page hidden by clips: asks (unless told not to) and deletes the clips or lets the
  // galleys clip their text, by the answer kept for the run.
  void HandleClippedText(ZPPage* page);
  // Redrawing the area an edit changed (see RedrawEditedArea): whole-page pictures made by patching
  // at their zoom, the pages edited since the renderer's document was written, the renderer's
  // generation and the timer of its restart.
  struct PatchedPicture {
    double zoom = 0;
    std::shared_ptr<const OCPicture> picture;
  };
  std::map<int32_t, PatchedPicture> m_patchedPictures;
  std::set<int32_t> m_editedPages;
  uint64_t m_nRendererGeneration = 0;
  std::unique_ptr<wxTimer> m_pCatchUpTimer;
  // The page's whole picture at zoom z shown now (patched, else the renderer's), or null.
  std::shared_ptr<const OCPicture> ShownPagePicture(int32_t page, double z) const;
  // A copy of base with the page rectangles changed (page points, grown by two pixels for the
  // smoothing at their edges) drawn again from the live document; base's pixels cover the page
  // rectangle covers. drawn receives the pixel rectangles of base that were drawn. Null when there is
  // nothing to draw or the drawing failed (recorded).
  std::shared_ptr<const OCPicture> PatchPicture(ZPPage* record, const OCPicture& base, const ZPRect& covers,
                                                std::span<const ZPRect> changed, std::vector<ViewRect>* drawn);
  void ForgetEditedAreas();
};

// The PDF document a view shows; null when none.
ZPDoc* GetViewPdfDoc(const COrvaloUnekView* view);

// The preset bracket of a view's operation: while it lives, the main frame's look-ups of the active
// document, view and window answer for the view (nothing without a main frame).
class CViewPresetBracket {
 public:
  explicit CViewPresetBracket(const COrvaloUnekView* view);
  ~CViewPresetBracket();
  CViewPresetBracket(const CViewPresetBracket&) = delete;
  CViewPresetBracket& operator=(const CViewPresetBracket&) = delete;

 private:
  ViewHost* m_pFrame;
};

// A file name with a picture extension (".jpg", ".jpeg", ".png", ".tif", ".bmp") anywhere in it,
// case ignored; a drop counts as pictures when at least half of its files are.
bool IsPictureFileName(const char* path);
bool AreMostlyPictures(int count, const char* const* paths);

struct EZXml;
struct ZPDictAttrib;
// The text of a field's tip: display non-zero separates the entries with "\n" (the tip), zero with
// ", " (the status bar, double blanks made single).
std::string FieldTipText(ZPDict* field, int display);
// "\bLABEL: VALUE" for each attribute with a label ("None" without a value), separated as above.
std::string ImageAttributesText(const ZPDictAttrib* attribs, int32_t count, int display);
void ShowFieldTip(COrvaloUnekView* view, ZPDict* field, const ViewPoint& client, int display);
// Where the image attribute definitions come from (the product configuration, which the frame
// knows); without one images show no attributes.
void SetImageAttributeDefinitionsProvider(EZXml* (*provider)());

// ---- Handle, rotation and closing cursors of the object and drawing tools (orvalounekview_mouse.cpp)
enum : int {
  CURSOR_ROTATE_FIRST = 1614,  // the eight rotation cursors, 1614 to 1621
  CURSOR_ROTATE_LAST = 1621,
  CURSOR_PEN_CLOSE = 1680,
  // The system's size cursors (north-west/south-east, north-east/south-west, west-east,
  // north-south, four arrows).
  CURSOR_SIZE_NWSE = 32642,
  CURSOR_SIZE_NESW = 32643,
  CURSOR_SIZE_WE = 32644,
  CURSOR_SIZE_NS = 32645,
  CURSOR_SIZE_ALL = 32646,
};
// The size cursor of a handle (1 and 4 north-west/south-east, 2 and 3 north-east/south-west, 5 and
// 6 west-east, 7 and 8 north-south); 0 for no handle.
int HandleCursorId(int handle);
// The Rotate mode's cursor of a handle 0 to 8: the object cursor for none, else one of the eight
// rotation cursors; the object cursor for anything else.
int RotateHandleCursorId(int handle);
// Whether a cursor id is one of the above, which ToolCursorImage makes.
bool IsToolCursorId(int id);
class wxCursor;
wxCursor ToolCursorImage(int id);
