// The page view of a document window as the rest of the program sees it: its mouse mode, current
// page, selection and permission tests, and the paint-skip count the frame's dialogs use. This
// form shows no pages: every test answers for a view with no current page, no selection and no
// text being edited, and its command map binds nothing yet.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include <wx/docview.h>

#include "platform/gui/cmdtarget.h"

struct ZPDoc;
struct ZPPage;
class COrvaloUnekDoc;
class COrvaloUnekViewLayout;
class wxWindow;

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
  MOUSE_MODE_PIPETTE = 23,
};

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

  // Nothing to draw until the view shows pages.
  void OnDraw(wxDC* dc) override;

  // While above 0 the view's drawing returns at once and counts it down.
  void SetSkipPaints(int count) { m_nSkipPaints = count < 0 ? 0 : count; }
  int GetSkipPaints() const { return m_nSkipPaints; }

  int GetMouseMode() const { return m_nMouseMode; }
  // Back to the default mouse mode (Hand).
  void ResetMouseMode() { m_nMouseMode = MOUSE_MODE_HAND; }

  // The 0-based index of the current page, -1 without one; the current page's record.
  int GetCurPageNum() const;
  ZPPage* GetCurPage() const;
  // 0 for an index outside the document; 1 when it is (now) the current page.
  int SetCurPage(int32_t index);

  // ---- What the document, the frame and the tests ask of the view.
  // The view's window (the scrolling page surface); null before the view's window exists.
  wxWindow* GetCanvas() const;
  // The page layout, zoom and coordinates of this view.
  COrvaloUnekViewLayout& GetLayout();
  // After opening, reverting or reloading: tools made anew; page -1 goes to page 0 and scrolls to
  // the origin, another page is gone to with mode as the requested mouse mode.
  void ResetToolsForDocument(int page, int mode);
  // The document is closing or releasing its contents: tools, layout, visible pages and the
  // renderer are let go, the current page becomes -1 and the zoom factor 1.
  void ReleaseDocumentState();
  // Set while the document takes down what the view shows.
  void SetClosing(bool closing);
  // Lays the pages out for the document and sets the scroll sizes; drops the layout.
  void CalcPageLayout();
  void FreePageLayout();
  // Zoom factor (pixels per point) and mode (ZOOM_* of the layout); 0 or an error code. Repaints.
  int SetZoom(double factor, int mode);
  double GetZoomFactor() const;
  int GetZoomMode() const;
  // One zoom step of 1.5; false when the step would reach the limit (nothing changes).
  bool ZoomIn();
  bool ZoomOut();
  // Goes to a page (0-based; flag 1 shows its top); false outside the document.
  bool GoToPage(int32_t page, int flag = 1);
  // Goes to a page by its 1-based number.
  bool GoToPageNum(int32_t number);
  // Scrolls by a SCROLL_* kind of the layout; 0 or an error code.
  int ScrollByCommand(int kind, int32_t count);
  // Invalidates the whole client area.
  void RedrawAll();
  // Writes "current / count" into the frame's page-number box (at most every 0.1 s unless forced).
  void UpdatePageNumberBox(bool force);
  // The pages the last paint showed, in page order.
  const std::vector<int32_t>& GetVisiblePages() const;
  // Pages held loaded for this view, by its document and by its renderer (the larger of the two).
  size_t GetLoadedPageCount() const;
  // True when every visible page is painted from a finished drawing at the current zoom.
  bool IsFullyDrawn() const;
  // Called on the main thread each time the view has painted all visible pages finished (tests and
  // the page-turn benchmark wait on it); an empty function removes it.
  void SetDrawnHook(std::function<void()> hook);

  // Whether the document's permissions (work mode applied) allow every asked flag.
  bool HasPermission(unsigned flags) const;
  // The view's own enabling test for a command id (its mouse mode, selection, permissions).
  bool CommandState(CCmdUI* pCmdUI) const;

  // Selection and editing tests used by the enabling rules.
  bool CanComment() const { return false; }
  bool CanCopy() const { return false; }
  bool CanImageProps() const { return false; }
  bool CanBringForward() const { return false; }
  bool CanSendBackward() const { return false; }
  bool CanDistribute() const { return false; }
  // Also reports how many objects are selected.
  bool CanAlign(int* selectedCount) const;
  bool CanPasteOriginal() const { return false; }
  bool CanEditImage() const { return false; }
  bool IsImageTagMode() const { return false; }
  bool IsTextTagMode() const { return false; }
  bool CurPageHasWatermark() const { return false; }
  bool CurPageHasFields() const { return false; }
  bool IsTextBlockEdited() const { return false; }
  bool IsTextEditActive() const { return false; }
  bool IsObjectSelected() const { return false; }
  bool IsObjectToolActive() const;
  bool ObjectToolHasSelection() const { return false; }
  int GetSelectedObjectCount() const { return 0; }
  bool SelectionHasImage() const { return false; }
  bool FieldSelectionHasImage() const { return false; }
  // The zoom factor (1 is 100 %) and zoom mode, written to the outputs that are not null.
  void GetZoom(float* zoom, int* mode) const;

  // The view's own command map (searched first); this form binds nothing, so every command
  // passes on to the document and the frame.
  static std::span<const CmdMapEntry<COrvaloUnekView>> GetMessageMap();
  bool OnCmdMsg(unsigned id, unsigned code, CCmdUI* ui) override;

 private:
  int m_nSkipPaints = 0;
  int m_nMouseMode = MOUSE_MODE_HAND;
  std::unique_ptr<COrvaloUnekViewLayout> m_pLayout;
  std::vector<int32_t> m_visiblePages;
};

// The PDF document a view shows; null when none.
ZPDoc* GetViewPdfDoc(const COrvaloUnekView* view);
