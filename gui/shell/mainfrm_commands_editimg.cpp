// Edit image and Edit image with: the selected images go to an outside picture editor (the
// desktop's program for them, or one the user picks); the view takes them back when idle.
#include "gui/shell/mainfrm.h"
#include "gui/shell/mainfrm_commands.h"
#include "gui/view/activedoc.h"
#include "gui/view/orvalounekview_public.h"

namespace {

void EditSelectedImages(CMainFrame* frame, int chooseProgram) {
  COrvaloUnekView* view = GetFrameView(frame);
  // The command runs only in the Object mode with the tool present.
  if (view && view->IsObjectMode(view->GetMouseMode()) && view->FindSelectObj())
    view->EditImagesExternally(chooseProgram);
}

}  // namespace

void CMainFrame::OnEditImage() { EditSelectedImages(this, 0); }

void CMainFrame::OnEditWithImage() { EditSelectedImages(this, 1); }
