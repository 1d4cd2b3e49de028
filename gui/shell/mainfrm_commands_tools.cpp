// The frame's mouse tools: the tool commands choose the page view's mouse mode. Only the tools
// whose on-page work exists change the mode (Hand, Zoom, Article, the drawing tools); the others
// answer "not available in this version" and the view stays in its mode, so a user never sits in a
// tool that does nothing.
#include "gui/controls/resource.h"
#include "gui/shell/mainfrm.h"
#include "gui/shell/mainfrm_commands.h"
#include "gui/shell/orvalounek.h"
#include "gui/view/orvalounekview_public.h"

bool MouseToolIsBuilt(int mode) {
  return mode == MOUSE_MODE_HAND || mode == MOUSE_MODE_ZOOM || mode == MOUSE_MODE_ARTICLE || COrvaloUnekView::IsDrawToolMode(mode);
}

void CMainFrame::SetMouseTool(unsigned id) {
  COrvaloUnekView* view = GetFrameView(this);
  if (!GetFrameDoc(this) || !view || !view->GetPdfDoc()) return;
  // The annotation layer, the object tool with its rotate handles, the drawing tools, the order
  // numbers and the export boxes come with their subsystems: there is nothing of theirs to end or
  // hide here yet.
  const int mode = CommandToMouseMode(id);
  if (mode < 0) return;  // an unknown tool: the view keeps its mode
  if (!MouseToolIsBuilt(mode)) {
    ReportCommandNotInVersion("CMainFrame::SetMouseTool");
    return;
  }
  view->SetMouseMode(mode, true);
  m_nLastMouseTool = id;
  // A switch that repaints nothing still shows in the test state.
  if (COrvaloUnekApp* app = GetApp()) app->WriteTestState();
}

bool CMainFrame::RerunMouseTool() {
  if (m_nLastMouseTool == 0) return false;
  SetMouseTool(m_nLastMouseTool);
  return true;
}

void CMainFrame::SetMouseToolForMode(int mode) {
  const unsigned id = MouseModeToCommand(mode);
  if (id != 0) SetMouseTool(id);
}

void CMainFrame::OnMouseHand() { SetMouseTool(ID_MOUSE_HAND); }
void CMainFrame::OnMouseZoom() { SetMouseTool(ID_VIEW_ZOOMCUSTOM); }
void CMainFrame::OnMouseCrop() { SetMouseTool(ID_MOUSE_CROP); }
void CMainFrame::OnMouseLink() { SetMouseTool(ID_LINKTOOL); }
void CMainFrame::OnMouseSelect() { SetMouseTool(ID_OBJECTSELECT); }
void CMainFrame::OnMouseRotate() { SetMouseTool(ID_OBJECTROTATE); }
void CMainFrame::OnMousePipette() { SetMouseTool(ID_PIPETTE); }
void CMainFrame::OnMouseTextSel() { SetMouseTool(ID_MOUSE_TEXT); }
void CMainFrame::OnMouseChain() { SetMouseTool(ID_MOUSE_CHAIN); }
// Text Plus and Typewriter both run as Text Plus.
void CMainFrame::OnTextPlus() { SetMouseTool(ID_TEXT_PLUS); }
void CMainFrame::OnMouseArticle() { SetMouseTool(ID_ARTICLES); }
void CMainFrame::OnMouseSnapshot() { SetMouseTool(ID_SNAPSHOT); }
void CMainFrame::OnMouseNote() { SetMouseTool(ID_NOTETOOL); }
