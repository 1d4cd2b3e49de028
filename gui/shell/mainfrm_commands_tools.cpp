// The frame's mouse tools: the tool commands choose the page view's mouse mode. Only the tools
// whose on-page work exists change the mode (Hand, Zoom, Article, Hyperlink, Snapshot, Crop,
// Link text, Object, Rotate, Pipette, the drawing tools, the sticky note); the others answer "not available in this version" and the
// view stays in its mode, so a user never sits in a tool that does nothing. And the link properties dialog that the Hyperlink tool opens.
#include <cstring>

#include "annots/dvkannot.h"
#include "gui/controls/messagebox.h"
#include "gui/controls/resource.h"
#include "gui/features/ui/linkdialog.h"
#include "gui/shell/mainfrm.h"
#include "gui/shell/mainfrm_commands.h"
#include "gui/shell/orvalounek.h"
#include "gui/view/orvalounekview_public.h"
#include "runtime/diag.h"

bool MouseToolIsBuilt(int mode) {
  return mode == MOUSE_MODE_HAND || mode == MOUSE_MODE_ZOOM || mode == MOUSE_MODE_ARTICLE ||
         mode == MOUSE_MODE_HYPERLINK || mode == MOUSE_MODE_SNAPSHOT || mode == MOUSE_MODE_CROP ||
         mode == MOUSE_MODE_OBJECT || mode == MOUSE_MODE_ROTATE || mode == MOUSE_MODE_PIPETTE ||
         mode == MOUSE_MODE_TABLE_BOX || mode == MOUSE_MODE_INFO_AREA || mode == MOUSE_MODE_IMAGE_BOX ||
         mode == MOUSE_MODE_TEXT_EDIT || mode == MOUSE_MODE_LINK_TEXT || mode == MOUSE_MODE_STICKY_NOTE ||
         COrvaloUnekView::IsDrawToolMode(mode);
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
  // Form fields take input only with the form-filling (hand) tool.
  view->SetWidgetsEnabled(mode == 0);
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

// ---- The link properties dialog

namespace {

constexpr unsigned kStringCannotEditLink = 2550;  // the program cannot edit this type of link

// The kinds of link the dialog edits.
bool DialogEditsLink(DVKAnnot* link) {
  static constexpr const char* kKinds[] = {"GoTo",           "URI",
                                           "Launch",         DVK_ANNOT_KIND_IMAGE_BOX,
                                           DVK_ANNOT_KIND_TABLE_BOX, "Dravik Zone Box",
                                           DVK_ANNOT_KIND_CROP_BOX};
  const char* kind = dvkAnnotGetActionName(link);
  if (!kind) kind = dvkAnnotGetBoxKind(link);
  for (const char* k : kKinds)
    if (kind && std::strcmp(kind, k) == 0) return true;
  return false;
}

}  // namespace

bool CMainFrame::IsLinkDialogVisible() { return m_pLinkDialog && m_pLinkDialog->IsShown(); }

int CMainFrame::ShowLinkDialog(COrvaloUnekView* view, DVKAnnot* link, int x1, int y1, int x2, int y2) {
  if (!m_pLinkDialog || !view) return dvkErrorNotInVersion("CMainFrame::ShowLinkDialog");
  if (link && !DialogEditsLink(link)) {
    ShowMessageId(kStringCannotEditLink);
    return DVK_ERR_CANCEL;
  }
  if (int rc = m_pLinkDialog->SetupForLink(view, link, ViewPoint{x1, y1}, ViewPoint{x2, y2})) {
    ShowLastError();
    return rc;
  }
  m_pLinkDialog->Show();
  m_pLinkDialog->Raise();
  if (COrvaloUnekApp* app = GetApp()) app->WriteTestState();
  return 0;
}

int CMainFrame::GetLinkDialogType() {
  return m_pLinkDialog && m_pLinkDialog->GetType() >= 0 ? m_pLinkDialog->GetType() + 1 : 0;
}

void CMainFrame::ForgetLinkDialogView(COrvaloUnekView* view) {
  if (m_pLinkDialog) m_pLinkDialog->ForgetView(view);
}

int ShowLinkDialogForActiveDoc(DVKAnnot* link, int x1, int y1, int x2, int y2) {
  CMainFrame* frame = GetMainFrame();
  COrvaloUnekView* view = frame && GetFrameDoc(frame) ? GetFrameView(frame) : nullptr;
  return view ? frame->ShowLinkDialog(view, link, x1, y1, x2, y2) : 0;
}
