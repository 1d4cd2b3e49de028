// The page view's Object (12) and Rotate (13) modes: the view hands their mouse input, their keys,
// its scrolling during a drag and Edit > Undo to its object-selection tool (unekselectobj.h), asks
// it for the cursor under the pointer, and after each paint of its pages lets the tool's frame
// follow the selection before the frames' marks and the tool's band are painted.
#include <wx/defs.h>
#include <wx/utils.h>

#include "document/zpdoc.h"
#include "edit/zpselect.h"
#include "gui/annots/annotmaster.h"
#include "gui/controls/messagebox.h"
#include "gui/view/orvalounekdoc.h"
#include "gui/view/orvalounekview_public.h"
#include "gui/view/textlinktool.h"
#include "gui/view/unekselectobj.h"
#include "runtime/diag.h"

namespace {

// Undo in the Link text mode: the step goes back, the view returns to the step's mode and, when
// that is Link text, the link-text tool takes the chain the step started from (none when it
// started from none).
void undoInLinkTextMode(COrvaloUnekView& view) {
  COrvaloUnekDoc* doc = view.GetDocument();
  ZPDoc* pdf = view.GetPdfDoc();
  if (!doc || !pdf) return;
  TextLinkTool* tool = view.GetTextLinkTool();
  tool->EraseNumbers();
  ZPUndoInfo* info = nullptr;
  {
    wxBusyCursor busy;
    info = zpSelectUndoForView(zpDocGetSelect(pdf));
  }
  if (!info) {
    // Nothing left to undo is no failure: the command is disabled then anyway.
    if (dvkErrorGetCode() != 0 && dvkErrorGetCode() != DVK_ERR_STACK_UNDERFLOW) ShowLastError();
    dvkErrorClear();
    return;
  }
  view.FollowUndonePageMap(info);
  view.SyncPageRotation(info->pages, info->pageCount, info->pagesChanged != 0);
  if (UndoAnnotationLayerStep(&view, info) != 0) ShowLastError();
  ZPTLine* chain = info->textSelected ? info->textSelection.line : nullptr;
  const int32_t page = info->page;
  const int mode = info->tool;
  zpUndoInfoFree(info);
  // The lines the tool held may be rebuilt: it lets go of them before anything draws.
  tool->chain = nullptr;
  view.FreePageLayout();
  view.CalcPageLayout();
  if (page >= 0 && page < doc->GetPageCount()) view.GoToPage(page, 1);
  if (mode > 0 && mode != MOUSE_MODE_LINK_TEXT) view.SelectMouseMode(mode, true);
  else if (TextLinkTool* now = view.FindTextLinkTool()) now->TakeUndoneChain(chain);
  view.RedrawEditedPages();
  doc->SetModifiedFlag(true);
}

}  // namespace

void UnekSelectObjDeleter::operator()(UnekSelectObj* tool) const {
  if (!tool) return;
  tool->DetachView();
  delete tool;
}

UnekSelectObj* COrvaloUnekView::GetSelectObj() {
  if (m_pSelectObj && m_pSelectObj->GetPdf() == GetPdfDoc()) return m_pSelectObj.get();
  m_pSelectObj.reset();
  if (!GetPdfDoc()) return nullptr;
  m_pSelectObj.reset(new UnekSelectObj(this));
  return m_pSelectObj.get();
}

void COrvaloUnekView::DeleteObjectTool() { m_pSelectObj.reset(); }

void COrvaloUnekView::ObjectToolPress(unsigned flags, const ViewPoint& client) {
  UnekSelectObj* tool = GetSelectObj();
  if (!tool) return;
  if (m_nMouseMode == MOUSE_MODE_ROTATE) tool->OnRotateButtonDown(flags, client);
  else tool->OnLButtonDown(flags, client);
}

void COrvaloUnekView::ObjectToolDrag(unsigned flags, const ViewPoint& client) {
  UnekSelectObj* tool = GetSelectObj();
  if (!tool) return;
  if (m_nMouseMode == MOUSE_MODE_ROTATE) tool->OnRotateMouseMove(flags, client);
  else tool->OnMouseMove(flags, client);
}

void COrvaloUnekView::ObjectToolRelease(unsigned flags, const ViewPoint& client) {
  UnekSelectObj* tool = GetSelectObj();
  if (!tool) return;
  // The release's own keys: Shift keeps the selection (and snaps a rotation).
  if (wxGetKeyState(WXK_SHIFT)) flags |= MOUSE_KEY_SHIFT;
  const bool shown = !m_visiblePages.empty();
  const int32_t page = GetCurPageNum();
  const std::shared_ptr<const OCPicture> picture = GetShownPagePicture(page);
  if (m_nMouseMode == MOUSE_MODE_ROTATE) tool->OnRotateButtonUp(flags);
  else tool->OnLButtonUp(flags, &client);
  // Test runs: a release that edited the page (a new picture of it with the area drawn again, or
  // the pictures forgotten and the page drawn again whole) is timed to the next full drawing.
  const bool edited = (picture && GetShownPagePicture(page) != picture) || (shown && m_visiblePages.empty());
  if (m_drawnHook && edited && m_nMouseMode == MOUSE_MODE_OBJECT && m_pSelectObj.get() == tool)
    tool->NoteDragReleased();
}

bool COrvaloUnekView::ObjectToolKeyDown(int key) {
  if (m_nMouseMode != MOUSE_MODE_OBJECT && m_nMouseMode != MOUSE_MODE_ROTATE) return false;
  UnekSelectObj* tool = GetSelectObj();
  return tool && tool->OnKeyDown(key);
}

bool COrvaloUnekView::ObjectToolKeyUp(int key) {
  UnekSelectObj* tool = FindSelectObj();
  // Shift's release always reaches the tool, so that it never keeps a stale Shift.
  if (!tool || (key != WXK_SHIFT && m_nMouseMode != MOUSE_MODE_OBJECT && m_nMouseMode != MOUSE_MODE_ROTATE))
    return false;
  return tool->OnKeyUp(key);
}

bool COrvaloUnekView::UndoThroughObjectTool() {
  // While text is edited the editor lets go of the lines the step rebuilds.
  if (UndoTextEdit()) return true;
  if (m_nMouseMode == MOUSE_MODE_LINK_TEXT) {
    undoInLinkTextMode(*this);
    return true;
  }
  if (m_nMouseMode != MOUSE_MODE_OBJECT && m_nMouseMode != MOUSE_MODE_ROTATE) return false;
  UnekSelectObj* tool = GetSelectObj();
  if (!tool) return false;
  tool->Undo();
  return true;
}

void COrvaloUnekView::PaintObjectTool(wxDC* dc) {
  if (!dc || !m_pSelectObj) return;
  ObjectToolAfterPagesPainted();
  m_pSelectObj->Paint(*dc);
}

void COrvaloUnekView::ObjectToolAfterPagesPainted() {
  // The frame's marks are painted next (PaintSelectRects), where the pages now put the selection.
  if (m_pSelectObj && m_pSelectObj->GetPdf() == GetPdfDoc()) m_pSelectObj->AfterPagesPainted(m_nMouseMode);
}

void COrvaloUnekView::ObjectToolOnScroll(int edge) {
  if (m_pSelectObj && m_pSelectObj->GetPdf() == GetPdfDoc()) m_pSelectObj->OnViewScrolled(edge);
}

int COrvaloUnekView::ObjectToolCursorId(int mode) const {
  UnekSelectObj* tool = m_pSelectObj.get();
  if (!tool || tool->GetPdf() != GetPdfDoc()) return CURSOR_OBJECT;
  if (mode == MOUSE_MODE_OBJECT && tool->IsMovingSelection()) return CURSOR_SIZE_ALL;
  const int handle = tool->GetHandleAtPoint(m_curClientPoint);
  if (mode == MOUSE_MODE_ROTATE) return RotateHandleCursorId(handle);
  return handle ? HandleCursorId(handle) : CURSOR_OBJECT;
}
