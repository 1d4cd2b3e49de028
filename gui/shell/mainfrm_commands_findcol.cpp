// The frame's colour find-and-replace: the command and the run the colour dialog hands over to.
#include "gui/controls/colourvalue.h"
#include "gui/controls/messagebox.h"
#include "gui/dialogs/findrepcolourdlg.h"
#include "gui/shell/mainfrm.h"
#include "gui/view/orvalounekview_public.h"
#include "gui/view/viewhost.h"

// Runs the colour replacement dialog modally over the active view, either from the command, with
// no colours given, or from OnOpenFillPalette, which passes the chosen colour and, when nothing is
// selected, the old one.
void CMainFrame::OnFindRepColours() { RunFindRepColours(nullptr, nullptr, false, false); }

void CMainFrame::RunFindRepColours(const ColourValue* newColour, const ColourValue* oldColour, bool keepSpace,
                                   bool lineMode) {
  COrvaloUnekView* view = ActiveView();
  if (!view || !view->GetPdfDoc()) return;
  if (!view->HasPermission(VIEW_PERM_MODIFY)) {
    ShowMessageUtf8("The permissions set for this document do not allow editing.\n"
                    "Choose Document->Security... to modify the permissions.");
    return;
  }
  FindRepColourDlg dialog(this, view);
  // The colour pointers may refer to the caller's locals; they stay valid because the modal run
  // ends before this returns.
  dialog.SetContext(view, view->GetPdfDoc(), newColour, oldColour, keepSpace, lineMode);
  RunModalOverView(dialog);
}
