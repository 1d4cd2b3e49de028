// The in-place text editor's marks: the caret and the selection highlight (the boxes' frames are
// tebox.cpp's and tehover.cpp's). Each mark is state kept in page points (so that it stays on the
// page when the view scrolls or zooms); showing or hiding it asks for its area to be painted again,
// and the view's paint draws what is shown (PaintMarks). The caret blinks from the view's idle processing.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include <wx/dc.h>
#include <wx/pen.h>
#include <wx/brush.h>
#include <wx/window.h>

#include "document/zppage.h"
#include "content/zpvisual.h"
#include "text/zptlselect.h"
#include "fonts/zpfont.h"
#include "gui/controls/appprefs.h"
#include "gui/view/bandtracker.h"
#include "gui/view/orvalounekview_public.h"
#include "gui/view/overlaydraw.h"
#include "gui/view/texteditor.h"
#include "runtime/quad.h"
#include "text/zptlgalley.h"
#include "text/zptline.h"
#include "text/zptline_caret.h"
#include "platform/gui/refresh.h"
#include "text/zppagegalleys.h"

namespace {

// The client rectangle round a page quad, grown by grow pixels.
ViewRect quadClientRect(COrvaloUnekView* view, int32_t page, const ZPQuad& quad, int32_t grow) {
  ViewPoint v[4];
  COrvaloUnekViewLayout& layout = view->GetLayout();
  layout.PageToScreenQuad(page, quad, v);
  // The inverted start values make the first corner replace all four sides. Taking the minimum and
  // maximum over every corner keeps the result right on a rotated page, where the quad's first
  // point need not be the top left one.
  ViewRect r{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
  for (const ViewPoint& p : v) {
    const ViewPoint c = layout.ViewToClient(p);
    r.left = std::min(r.left, c.x);
    r.top = std::min(r.top, c.y);
    r.right = std::max(r.right, c.x);
    r.bottom = std::max(r.bottom, c.y);
  }
  return ViewRect{r.left - grow, r.top - grow, r.right + grow, r.bottom + grow};
}

void refresh(COrvaloUnekView* view, const ViewRect& r) {
  // The extra pixel each way takes in the right and bottom edges of the rectangle. Without a
  // canvas nothing is asked for.
  if (wxWindow* canvas = view->GetCanvas()) RefreshArea(canvas, wxRect(r.left, r.top, r.Width() + 1, r.Height() + 1), false);
}

// In the mark-for-export mode every text box of the pages shown has its frame, the boxes marked for
// export hatched; the edited block's boxes carry their frame marks instead.
void paintExportFrames(CTextEditor& editor, wxDC& dc) {
  const AppPrefs* prefs = GetAppPrefs();
  ZPDoc* pdf = editor.Pdf();
  if (!prefs || !prefs->markForExport || !pdf) return;
  // The pen and brush are put back at the end, since PaintMarks goes on drawing with the same dc.
  const wxPen oldPen = dc.GetPen();
  const wxBrush oldBrush = dc.GetBrush();
  const wxPen dotted(wxColour(140, 140, 190), 1, wxPENSTYLE_DOT);
  const wxPen hatchEdge(wxColour(110, 230, 255), 1);
  for (int32_t shown : editor.View()->GetVisiblePages()) {
    ZPPage* core = zpDocGetLoadedPage(pdf, shown);
    if (!core) break;
    int32_t count = 0;
    ZPTextGalley** boxes = zpPageGetGalleys(core, &count);
    for (int32_t i = 0; boxes && i < count; i++) {
      ZPTextGalley* g = boxes[i];
      // Boxes that are removed or hidden can still be in the page's list, so they are passed over
      // here.
      if (!g || g->removed || g->group.header.hidden) continue;
      if (editor.Cursor().CaretLine() && zpTLChainHasGalley(editor.Cursor().CaretLine(), g)) continue;
      ZPRect r{0, 0, 0, 0};
      zpGroupGetBBox(g, &r);
      const ViewRect c = BandClientRect(editor.View(), shown, r, 0);
      if (zpGalleyGetAttrInt(g, "MarkForExport")) {
        dc.SetPen(hatchEdge);
        DrawHatchedRect(dc, c);
      } else {
        dc.SetPen(dotted);
        dc.SetBrush(*wxTRANSPARENT_BRUSH);
        dc.DrawRectangle(c.left, c.top, c.Width() + 1, c.Height() + 1);
      }
      if (TextBoxOverflows(g)) DrawOversetMarker(dc, c);
    }
    // Only the array belongs to this function; the boxes it points to are left alone.
    free(boxes);
  }
  dc.SetPen(oldPen);
  dc.SetBrush(oldBrush);
}

}  // namespace

// ---- Caret ------------------------------------------------------------------------------------

bool CTextEditor::GetCaretPageQuad(ShownCaret* out) {
  // An empty line has no character to take a quad from, so it yields no caret here.
  if (!m_cursor.CaretLine() || m_cursor.CaretLine()->count == 0 || m_cursor.CaretIndex() < 0) return false;
  // The index may be at most the character count: with 5 characters, an index of 7 is treated as
  // 5, the position after the last one.
  const int32_t index = std::min(m_cursor.CaretIndex(), m_cursor.CaretLine()->count);
  ZPQuad quad;
  int32_t vertical = 0, rtl = 0;
  if (zpTLGetCaretPos(m_cursor.CaretLine(), index, &quad, &vertical, &rtl) != 0) return false;
  out->page = zpTLGetPageNum(m_cursor.CaretLine());
  out->quad = quad;
  out->vertical = vertical;
  // At the end the quad is the last character's: the caret stands at its far edge.
  out->farEdge = index == m_cursor.CaretLine()->count ? !rtl : rtl;
  // A line without a page number gives false although out has been filled, so callers use out only
  // on true.
  return out->page >= 0;
}

// Gives the caret's quad in client pixels, through the layout as it stands at the call. On false
// none of the outputs are written, and the two flags may be passed as null. What rightToLeft
// receives is the far-edge flag: left-to-right text gives 1 at the end of its line and 0 before
// that.
bool CTextEditor::GetCaretQuad(ZPQuad* quad, int* vertical, int* rightToLeft) {
  ShownCaret caret;
  if (!GetCaretPageQuad(&caret)) return false;
  ViewPoint v[4];
  COrvaloUnekViewLayout& layout = View()->GetLayout();
  layout.PageToScreenQuad(caret.page, caret.quad, v);
  for (int k = 0; k < 4; k++) {
    const ViewPoint c = layout.ViewToClient(v[k]);
    quad->pt[k] = ZPPoint{float(c.x), float(c.y)};
  }
  if (vertical) *vertical = caret.vertical;
  if (rightToLeft) *rightToLeft = caret.farEdge;
  return true;
}

// Draws nothing itself: it asks for the shown caret's area to be painted again, and PaintMarks
// then draws the caret or, once it is hidden, leaves it out.
void CTextEditor::DrawCaret() {
  const TECaretQuad* shown = m_caret.Shown();
  if (!shown) return;
  refresh(View(), quadClientRect(View(), shown->page, shown->quad, 3));
}

void CTextEditor::ShowCaretMark() {
  // A caret already shown keeps its old place, so code that moves the caret calls HideCaretMark
  // first and this method afterwards.
  if (m_caret.IsShown() || !marksEnabled) return;
  ShownCaret caret;
  if (!GetCaretPageQuad(&caret)) return;
  // The mark must be set before DrawCaret, which takes the area from the shown quad.
  m_caret.Show(caret, Now());
  DrawCaret();
}

bool CTextEditor::HideCaretMark() {
  if (!m_caret.IsShown() || !marksEnabled) return false;
  // The area is asked for while the quad is still there; after Hide, DrawCaret would find no shown
  // caret and the old line would stay on the screen.
  DrawCaret();
  m_caret.Hide();
  return true;
}

void CTextEditor::BlinkCaret(uint32_t now) {
  if (!m_cursor.CaretLine()) {
    m_caret.ResetBlink();
    return;
  }
  switch (m_caret.Step(now)) {
    case TECaretMark::Blink::kShow:
      ShowCaretMark();
      // The blink restarts even when ShowCaretMark returned early, for example with marks
      // disabled.
      m_caret.RestartBlink(now);
      break;
    case TECaretMark::Blink::kHide:
      HideCaretMark();
      break;
    case TECaretMark::Blink::kNone:
      break;
  }
}

// ---- Selection --------------------------------------------------------------------------------

void CTextEditor::ShowSelection() {
  // A highlight already shown is not updated. To change it, callers run HideSelection, move the
  // caret and call this again, which builds the range anew from the anchor to the caret.
  if (!m_cursor.AnchorLine() || m_cursor.CaretIndex() < 0 || !m_cursor.CaretLine() || m_selectionMark.IsShown()) return;
  if (!m_cursor.SpansText()) return;
  ZPTLSelect* made = m_cursor.NewRangeToCaret();
  if (!made) return;
  // The quads below are read from the cursor's selection, not from made, which is this method's to
  // free.
  m_cursor.Select(*made);
  free(made);
  for (int32_t page : View()->GetVisiblePages()) {
    int32_t count = 0;
    ZPQuad* quads = zpTLSelectionGetQuads(m_cursor.Selection(), page, &count);
    for (int32_t k = 0; quads && k < count; k++) {
      // Each quad is stored with its page, because a selection can run over several visible pages
      // and the quad alone does not tell which.
      m_selectionMark.Add(page, quads[k]);
      refresh(View(), quadClientRect(View(), page, quads[k], 2));
    }
    free(quads);
  }
}

void CTextEditor::HideSelection() {
  // The areas come from the stored quads, so they are asked for before Clear empties the list.
  for (const TESelectionMark::Quad& q : m_selectionMark.Quads())
    refresh(View(), quadClientRect(View(), q.page, q.quad, 2));
  m_selectionMark.Clear();
  m_cursor.Deselect();
}

// ---- Paint ------------------------------------------------------------------------------------

void CTextEditor::PaintMarks(wxDC& dc) {
  COrvaloUnekViewLayout& layout = View()->GetLayout();
  auto client = [&](int32_t page, const ZPQuad& q, wxPoint out[4]) {
    ViewPoint v[4];
    layout.PageToScreenQuad(page, q, v);
    for (int k = 0; k < 4; k++) {
      const ViewPoint c = layout.ViewToClient(v[k]);
      out[k] = wxPoint(c.x, c.y);
    }
  };
  wxPoint p[4];
  // The frame marks themselves are the view's selection frames (PaintSelectRects).
  PaintBoxMarks(dc);
  // The order sets what lies on top: box marks and export frames first, then the selection, and
  // the caret last.
  paintExportFrames(*this, dc);
  if (m_selectionMark.IsShown()) {
    // Without a pen, neighbouring quads show no outlines between them.
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(wxColour(51, 136, 255, 96)));
    for (const TESelectionMark::Quad& q : m_selectionMark.Quads()) {
      client(q.page, q.quad, p);
      dc.DrawPolygon(4, p);
    }
  }
  if (const TECaretQuad* caret = m_caret.Shown()) {
    client(caret->page, caret->quad, p);
    // In vertical text the whole quad is outlined; otherwise the caret is a single line along one
    // side of it.
    if (caret->vertical) {
      dc.SetPen(wxPen(wxColour(80, 200, 220), 1));
      dc.SetBrush(*wxTRANSPARENT_BRUSH);
      dc.DrawPolygon(4, p);
    } else {
      dc.SetPen(wxPen(*wxBLACK, 1));
      // With 5 left-to-right characters, index 2 is drawn on the side p[1] to p[0] of its own
      // character, while index 5 has only the last character's quad and uses the opposite side,
      // p[2] to p[3]. Right-to-left text swaps the two sides.
      if (caret->farEdge) dc.DrawLine(p[2], p[3]);
      else dc.DrawLine(p[1], p[0]);
    }
  }
}

// ---- Visibility -------------------------------------------------------------------------------

void CTextEditor::EnsureCaretVisible() {
  if (!m_cursor.CaretLine() || m_cursor.CaretLine()->count == 0 || m_cursor.CaretIndex() < 0) return;
  const int32_t page = zpTLGetPageNum(m_cursor.CaretLine());
  COrvaloUnekViewLayout& layout = View()->GetLayout();
  ZPRect box{0, 0, 0, 0};
  // Zero means failure here, unlike zpTLGetCaretPos above, where zero is success. With no box the
  // view stays where it is.
  if (!zpTLGetCharBBox(m_cursor.CaretLine(), std::min(m_cursor.CaretIndex(), m_cursor.CaretLine()->count), &box))
    return;
  const ViewRect r = layout.PageToScreenRect(page, box);
  layout.EnsureRectVisible(r);
}

void CTextEditor::ZoomForLegibleCaret() {
  ZPQuad q;
  // Measures the caret's side in pixels, or -1 when there is no caret. The hypotenuse keeps the
  // length right on a rotated page: from (100,200) to (103,204) it is 5.
  auto height = [&]() -> double {
    if (!GetCaretQuad(&q, nullptr, nullptr)) return -1;
    return std::hypot(q.pt[1].x - q.pt[0].x, q.pt[1].y - q.pt[0].y);
  };
  double h = height();
  bool changed = false;
  LegibleZoomStep step = NextLegibleZoom(h, View()->GetZoomFactor(), true);
  // Mode 0 means no further step is wanted; the guard ends the loop after 8 zooms in any case.
  for (int guard = 0; step.mode != 0 && guard < 8; guard++) {
    View()->SetZoom(step.factor, step.mode);
    changed = true;
    const double before = h;
    h = height();
    // A zoom that leaves the height as it was ends the search: with heights 6, 9 and 9 it stops
    // after the second SetZoom. The exact comparison works because the corners are whole pixels.
    if (h == before) break;
    step = NextLegibleZoom(h, View()->GetZoomFactor(), false);
  }
  // One redraw serves all the steps, and none is made when the zoom was left alone.
  if (changed) View()->RedrawAll();
}
