// The frame's drawing and image-redaction tool commands: each puts the page view into its drawing
// mode (Pencil, Rectangle, Line, Ellipse, Pen; Redact image).
#include "gui/controls/resource.h"
#include "gui/shell/mainfrm.h"
#include "gui/shell/orvalounek.h"
#include "gui/view/orvalounekview_public.h"

namespace {

void setDrawingMode(CMainFrame* frame, int mode) {
  COrvaloUnekView* view = GetFrameView(frame);
  if (!GetFrameDoc(frame) || !view || !view->GetPdfDoc()) return;
  // Leaving the mode ends the drawing tool under way (the Pen finishes its shape); the object
  // selection comes with the object-selection tool.
  view->SetMouseMode(mode, true);
  if (COrvaloUnekApp* app = GetApp()) app->WriteTestState();
}

}  // namespace

void CMainFrame::OnDrawTools(unsigned id) {
  if (id < ID_DRAWPENCIL || id > ID_DRAWPENCIL_LAST) return;
  setDrawingMode(this, MOUSE_MODE_PENCIL + static_cast<int>(id - ID_DRAWPENCIL));
}

void CMainFrame::OnRedactImage(unsigned) { setDrawingMode(this, MOUSE_MODE_IMAGE_REDACTION); }
