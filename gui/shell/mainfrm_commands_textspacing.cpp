// The frame's modeless text spacing and transform palettes: made hidden as children of the frame
// on first use, and shown again for each use.
#include "gui/dialogs/textspacingdlg.h"
#include "gui/dialogs/transformdlg.h"
#include "gui/shell/mainfrm.h"
#include "gui/shell/mainfrm_commands.h"

void CMainFrame::OnTextSpacing() {
  if (TextSpacingDlg* palette = TextSpacingDlg::Get(this)) palette->ShowFor(ActiveView());
}

void CMainFrame::OnTransform() {
  if (TransformDlg* palette = TransformDlg::Get(this)) palette->ShowFor(ActiveView());
}
