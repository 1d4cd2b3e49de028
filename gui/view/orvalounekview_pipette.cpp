// The Pipette (mouse mode 23): a click takes the paint of the character or path drawn under the
// pointer. What it picks becomes the frame's drawing attributes, so that the next shapes are drawn
// with it, and, when the object tool holds a selection, the selection's paint in one undo step.
#include "content/zpcolour.h"
#include "content/zpgstate.h"
#include "content/zpvisual.h"
#include "content/zpvisual_style.h"
#include "document/zppage.h"
#include "edit/zpselect.h"
#include "edit/zpselect_style.h"
#include "gui/controls/messagebox.h"
#include "gui/view/orvalounekview_public.h"
#include "gui/view/unekselectobj.h"
#include "gui/view/viewhost.h"
#include "runtime/diag.h"
#include "runtime/gstr.h"

namespace {

// What a pick found: each paint, or none (a colour record of kind ZP_CS_BAD).
struct PickedPaint {
  ZPColour fill{};
  ZPColour line{};
  float width = 0;
};

// The button components of a paint: RGB bytes, or -1 for none.
void buttonComponents(ZPPage* page, const ZPColour& colour, int out[3]) {
  if (colour.kind == ZP_CS_BAD) {
    out[0] = out[1] = out[2] = -1;
    return;
  }
  int32_t rgb[3] = {0, 0, 0};
  zpColourGetRGBBytes(page, &colour, &rgb[0], &rgb[1], &rgb[2]);
  for (int i = 0; i < 3; i++) out[i] = rgb[i];
}

// Gives the picked paint to the tool's selection: the paints it has first, so that taking one away
// never leaves an object with nothing to draw on the way; the first failure is kept as the error.
int applyToSelection(UnekSelectObj& tool, const PickedPaint& paint) {
  const bool fill = paint.fill.kind != ZP_CS_BAD, line = paint.line.kind != ZP_CS_BAD;
  int rc = 0;
  if (line && (rc = tool.SetLineColour(&paint.line, 0)) == 0) rc = tool.SetLineWidth(paint.width);
  if (rc == 0 && fill) rc = tool.SetFillColour(&paint.fill, 0);
  if (rc == 0 && !fill) rc = tool.RemovePaint(ZPSELECT_PAINT_FILL);
  if (rc == 0 && !line) rc = tool.RemovePaint(ZPSELECT_PAINT_STROKE);
  return rc;
}

}  // namespace

bool COrvaloUnekView::IsPipettePending() const {
  if (m_nMouseMode != MOUSE_MODE_PIPETTE) return false;
  const UnekSelectObj* tool = FindSelectObj();
  return !tool || tool->GetPdf() != GetPdfDoc() || zpSelectCount(tool->GetSelection()) == 0;
}

void COrvaloUnekView::PickColours(const ViewPoint& client) {
  CViewPresetBracket preset(this);
  ZPPoint shown{0, 0};
  const int32_t onPage = m_pLayout->ScreenToPagePoint(m_pLayout->ClientToView(client), &shown);
  ZPPage* page = GetCurPage();
  if (onPage < 0 || onPage != GetCurPageNum() || !page) return;
  // The page's own orientation, as its visuals are kept.
  DVKQuadSpace space{};
  if (LayoutPageSource* pages = m_pLayout->GetPageSource())
    if (pages->GetViewRotation(onPage, &space) != 0) space = DVKQuadSpace{};
  dvkQuadSpaceRotatePoint(&space, &shown);
  const double zoom = GetZoomFactor();
  // Three pixels at the view's zoom, as the object tool picks.
  const float tolerance = float(3.0 / (zoom > 0 ? zoom : 1.0));
  // Locked visuals (and the members of locked groups) are never picked.
  int status = 0;
  ZPVisual* list = zpPageGetVisList(page, &status);  // parsed on first use
  ZPVisual* v = list ? zpPageTopLeafAt(page, list, shown, tolerance) : nullptr;
  if (!v) {
    if (status != 0) ShowLastError();
    return;
  }

  PickedPaint paint;
  if (zpVisualIsFilled(v)) zpVisualGetFillColour(v, &paint.fill);
  if (zpVisualIsStroked(v)) {
    zpVisualGetStrokeColour(v, &paint.line);
    paint.width = zpVisualGetLineWidth(v);
  }
  ViewHost* host = ViewHost::Get();
  if (ZPGState* attributes = host ? host->GetViewDrawingAttributes() : nullptr) {
    zpvGStateSetFillColour(attributes, &paint.fill);
    zpvGStateSetStrokeColour(attributes, &paint.line);
    if (paint.line.kind != ZP_CS_BAD) zpvGStateSetLineWidth(attributes, paint.width);
  }
  if (host) {
    int fill[3], line[3];
    buttonComponents(page, paint.fill, fill);
    buttonComponents(page, paint.line, line);
    host->ShowColourButtons(fill, line);
  }

  // The text editor's selection takes the paint the same way once text is edited on the page.
  UnekSelectObj* tool = FindSelectObj();
  if (tool && tool->GetPdf() == Pdf() && zpSelectCount(tool->GetSelection()) != 0 && HasPermission(VIEW_PERM_MODIFY)) {
    ZPSelect* select = tool->GetSelection();
    const bool grouped = zpSelectUndoBegin(select, zpGStrTr("pipette")) == 0;
    const int rc = applyToSelection(*tool, paint);
    if (grouped && zpSelectUndoEndMark(select) != 0) dvkErrorClear();
    if (rc != 0) ShowLastError();
  }
  if (ReadRevertToObject()) SelectMouseMode(MOUSE_MODE_OBJECT, true);
}
