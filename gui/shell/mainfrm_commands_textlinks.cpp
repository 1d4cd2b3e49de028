// Linking and disconnecting text boxes from the frame: Disconnect text blocks cuts apart the chain
// that the Link text tool has chosen, or else the chain of the block the text editor edits.
#include "gui/shell/mainfrm.h"
#include "gui/shell/mainfrm_commands.h"
#include "gui/view/orvalounekview_public.h"
#include "gui/view/texteditor.h"
#include "gui/view/textlinktool.h"

void CMainFrame::OnUnlinkGalleys() {
  COrvaloUnekView* view = GetFrameView(this);
  if (!view) return;
  TextLinkTool* tool = view->FindTextLinkTool();
  if (view->GetMouseMode() == MOUSE_MODE_LINK_TEXT && tool && tool->HasChain()) {
    tool->DisconnectChain();
    return;
  }
  if (CTextEditor* editor = view->FindTextEditor(); editor && view->IsTextBlockEdited()) editor->DisconnectTextBlocks();
}
