// The frame's spelling command.
#include "gui/shell/mainfrm.h"
#include "gui/shell/mainfrm_commands.h"
#include "gui/text/spellcheckdlg.h"
#include "gui/view/viewhost.h"

void CMainFrame::OnSpellCheck() {
  COrvaloUnekView* view = GetFrameView(this);
  if (!view) return;
  CSpellCheckDialog dialog(this);
  // Set before the modal run, because that call does not return until the dialog has closed.
  dialog.SetView(view);
  RunModalOverView(dialog);
}
