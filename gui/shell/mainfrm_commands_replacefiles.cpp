// The frame's find and replace in files.
#include "gui/shell/mainfrm.h"
#include "gui/shell/mainfrm_commands.h"
#include "gui/text/findrepfiledlg.h"

void CMainFrame::OnTextReplaceInFiles() {
  CFindRepFileDialog* dialog = GetFindRepFileDialog(this);
  if (!dialog) return;
  dialog->Show();
  dialog->Prepare();
  dialog->Raise();
}
