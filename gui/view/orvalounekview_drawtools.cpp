// The page view's drawing modes: the press of a drawing mode makes its tool, the moves feed it, and
// the release lets it add its shape to the page; the Pen lives across presses until a press on its
// first corner, a double click, Esc, a tool switch or the document's close finishes it.
#include <memory>

#include "gui/view/drawtools.h"
#include "gui/view/orvalounekview_public.h"
#include "gui/view/viewhost.h"

struct DrawToolSet {
  std::unique_ptr<PencilTool> pencil;
  std::unique_ptr<RectangleTool> rectangle;
  std::unique_ptr<LineTool> line;
  std::unique_ptr<EllipseTool> ellipse;
  std::unique_ptr<PenTool> pen;
};

void DrawToolSetDeleter::operator()(DrawToolSet* tools) const {
  if (!tools) return;
  // The view is going: its tools no longer reach it (a Pen left unfinished draws nothing more).
  for (DrawToolBase* tool : {static_cast<DrawToolBase*>(tools->pencil.get()), static_cast<DrawToolBase*>(tools->line.get()),
                             static_cast<DrawToolBase*>(tools->pen.get())})
    if (tool) tool->DetachView();
  if (tools->rectangle) tools->rectangle->DetachView();
  if (tools->ellipse) tools->ellipse->DetachView();
  delete tools;
}

DrawToolSet& COrvaloUnekView::DrawTools() {
  if (!m_pDrawTools) m_pDrawTools.reset(new DrawToolSet);
  return *m_pDrawTools;
}

bool COrvaloUnekView::IsDrawToolMode(int mode) {
  return (mode >= MOUSE_MODE_PENCIL && mode <= MOUSE_MODE_PEN) || mode == MOUSE_MODE_IMAGE_REDACTION;
}

RectangleTool* COrvaloUnekView::GetRectangleTool() const {
  return m_pDrawTools ? m_pDrawTools->rectangle.get() : nullptr;
}

PenTool* COrvaloUnekView::GetPenTool() const { return m_pDrawTools ? m_pDrawTools->pen.get() : nullptr; }

bool COrvaloUnekView::HasPenTool() const { return GetPenTool() != nullptr; }

// ---- Start and end -----------------------------------------------------------------------------

void COrvaloUnekView::StartPencilTool(const ViewPoint& v, int32_t page) {
  DrawToolSet& tools = DrawTools();
  tools.pencil = std::make_unique<PencilTool>(this, page);
  tools.pencil->Begin(v);
}

void COrvaloUnekView::StartRectangleTool(const ViewPoint& v, int32_t page) {
  DrawToolSet& tools = DrawTools();
  tools.rectangle = std::make_unique<RectangleTool>(this, page);
  tools.rectangle->Begin(v);
}

void COrvaloUnekView::StartLineTool(const ViewPoint& v, int32_t page) {
  DrawToolSet& tools = DrawTools();
  tools.line = std::make_unique<LineTool>(this, page);
  tools.line->Begin(v);
}

void COrvaloUnekView::StartEllipseTool(const ViewPoint& v, int32_t page) {
  DrawToolSet& tools = DrawTools();
  tools.ellipse = std::make_unique<EllipseTool>(this, page);
  tools.ellipse->Begin(v);
}

void COrvaloUnekView::StartPenTool(const ViewPoint& v, int32_t page) {
  DrawToolSet& tools = DrawTools();
  ViewHost* host = ViewHost::Get();
  tools.pen = std::make_unique<PenTool>(this, page, host ? host->GetViewDrawingAttributes() : nullptr);
  tools.pen->Begin(v);
}

void COrvaloUnekView::EndPencilTool() {
  if (!m_pDrawTools || !m_pDrawTools->pencil) return;
  std::unique_ptr<PencilTool> tool = std::move(m_pDrawTools->pencil);
  tool->Finish(nullptr, nullptr, 0);
}

void COrvaloUnekView::EndRectangleTool(bool redact) {
  if (!m_pDrawTools || !m_pDrawTools->rectangle) return;
  std::unique_ptr<RectangleTool> tool = std::move(m_pDrawTools->rectangle);
  tool->Finish(nullptr, nullptr, 0, redact);
}

void COrvaloUnekView::EndLineTool() {
  if (!m_pDrawTools || !m_pDrawTools->line) return;
  std::unique_ptr<LineTool> tool = std::move(m_pDrawTools->line);
  tool->Finish(nullptr, nullptr, 0);
}

void COrvaloUnekView::EndEllipseTool() {
  if (!m_pDrawTools || !m_pDrawTools->ellipse) return;
  std::unique_ptr<EllipseTool> tool = std::move(m_pDrawTools->ellipse);
  tool->Finish(nullptr, nullptr, 0);
}

int COrvaloUnekView::FinishPenTool() {
  CViewPresetBracket preset(this);
  if (!m_pDrawTools || !m_pDrawTools->pen) return 1;
  // Out of the member first: the switch to the Object tool ends the drawing tools again.
  std::unique_ptr<PenTool> tool = std::move(m_pDrawTools->pen);
  tool->Finish(nullptr, nullptr, 0);
  tool.reset();
  if (ReadRevertToObject()) SelectMouseMode(MOUSE_MODE_OBJECT, true);
  // The annotation layer's polygon notes come with the layer.
  return 0;
}

void COrvaloUnekView::EndDrawingTools() {
  if (!m_pDrawTools) return;
  DrawToolSet& tools = *m_pDrawTools;
  // A gesture cut short (the button is still down) adds nothing: the tools go with their bands.
  tools.pencil.reset();
  tools.rectangle.reset();
  tools.line.reset();
  tools.ellipse.reset();
  if (tools.pen) {
    std::unique_ptr<PenTool> pen = std::move(tools.pen);
    pen->Finish(nullptr, nullptr, 0);
  }
}

// ---- Mouse -------------------------------------------------------------------------------------

void COrvaloUnekView::DrawToolPress(unsigned flags, const ViewPoint& v, int32_t page) {
  CViewPresetBracket preset(this);
  switch (m_nMouseMode) {
    case MOUSE_MODE_PENCIL: StartPencilTool(v, page); break;
    case MOUSE_MODE_RECTANGLE:
    case MOUSE_MODE_IMAGE_REDACTION: StartRectangleTool(v, page); break;
    case MOUSE_MODE_LINE: StartLineTool(v, page); break;
    case MOUSE_MODE_ELLIPSE: StartEllipseTool(v, page); break;
    case MOUSE_MODE_PEN:
      if (PenTool* pen = GetPenTool()) {
        // The press is where the pointer is, whatever moves came before it.
        pen->Track(flags, v);
        pen->Click(true);
      } else {
        StartPenTool(v, page);
      }
      break;
    default:
      break;
  }
}

void COrvaloUnekView::DrawToolDrag(unsigned flags, const ViewPoint& v) {
  if (!m_pDrawTools) return;
  DrawToolSet& tools = *m_pDrawTools;
  switch (m_nMouseMode) {
    case MOUSE_MODE_PENCIL: if (tools.pencil) tools.pencil->Track(flags, v); break;
    case MOUSE_MODE_RECTANGLE:
    case MOUSE_MODE_IMAGE_REDACTION: if (tools.rectangle) tools.rectangle->Track(flags, v); break;
    case MOUSE_MODE_LINE: if (tools.line) tools.line->Track(flags, v); break;
    case MOUSE_MODE_ELLIPSE: if (tools.ellipse) tools.ellipse->Track(flags, v); break;
    case MOUSE_MODE_PEN:
      if (tools.pen && !tools.pen->IsDone()) tools.pen->Track(flags, v);
      break;
    default:
      break;
  }
}

void COrvaloUnekView::DrawToolRelease() {
  CViewPresetBracket preset(this);
  switch (m_nMouseMode) {
    case MOUSE_MODE_PENCIL: EndPencilTool(); break;
    case MOUSE_MODE_RECTANGLE: EndRectangleTool(false); break;
    case MOUSE_MODE_IMAGE_REDACTION: EndRectangleTool(true); return;  // the Redact tool stays
    case MOUSE_MODE_LINE: EndLineTool(); break;
    case MOUSE_MODE_ELLIPSE: EndEllipseTool(); break;
    case MOUSE_MODE_PEN:
      // The shape goes on with the next press unless this press finished it.
      if (PenTool* pen = GetPenTool(); pen && pen->IsDone()) {
        m_pDrawTools->pen.reset();
        if (ReadRevertToObject()) SelectMouseMode(MOUSE_MODE_OBJECT, true);
      }
      return;
    default:
      return;
  }
  if (ReadRevertToObject()) SelectMouseMode(MOUSE_MODE_OBJECT, true);
}

void COrvaloUnekView::DrawToolsOnScroll(int edge) {
  if (!m_pDrawTools) return;
  DrawToolSet& tools = *m_pDrawTools;
  switch (m_nMouseMode) {
    case MOUSE_MODE_PENCIL: if (tools.pencil) tools.pencil->OnScroll(edge); break;
    case MOUSE_MODE_RECTANGLE:
    case MOUSE_MODE_IMAGE_REDACTION: if (tools.rectangle) tools.rectangle->OnScroll(edge); break;
    case MOUSE_MODE_LINE: if (tools.line) tools.line->OnScroll(edge); break;
    case MOUSE_MODE_ELLIPSE: if (tools.ellipse) tools.ellipse->OnScroll(edge); break;
    case MOUSE_MODE_PEN: if (tools.pen) tools.pen->OnScroll(edge); break;
    default: break;
  }
}

// ---- Paint -------------------------------------------------------------------------------------

void COrvaloUnekView::PaintDrawTools(wxDC* dc) {
  if (!dc || !m_pDrawTools) return;
  DrawToolSet& tools = *m_pDrawTools;
  if (tools.rectangle) tools.rectangle->Paint(*dc);
  if (tools.ellipse) tools.ellipse->Paint(*dc);
  if (tools.line) tools.line->Paint(*dc);
  if (tools.pencil) tools.pencil->Paint(*dc);
  if (tools.pen) tools.pen->Paint(*dc);
}
