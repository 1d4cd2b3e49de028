// The text editor's word and story keys of the frame, and pasting in the original place.
#include "gui/controls/appprefs.h"
#include "gui/shell/mainfrm.h"
#include "gui/shell/mainfrm_commands.h"
#include "gui/view/orvalounekview_public.h"
#include "gui/view/texteditor.h"

namespace {

// The keys move the caret only while text is edited in place; otherwise they do nothing.
void moveCaret(CMainFrame& frame, int vk, int extend) {
  COrvaloUnekView* view = frame.ActiveView();
  if (view && view->IsTextEditActive()) view->MoveCaretCommand(vk, extend);
}

}  // namespace

void CMainFrame::OnCtrlLeft() { moveCaret(*this, TE_VK_LEFT, 0); }
void CMainFrame::OnCtrlRight() { moveCaret(*this, TE_VK_RIGHT, 0); }
void CMainFrame::OnCtrlHome() { moveCaret(*this, TE_VK_HOME, 0); }
void CMainFrame::OnCtrlEnd() { moveCaret(*this, TE_VK_END, 0); }
void CMainFrame::OnCtrlShiftLeft() { moveCaret(*this, TE_VK_LEFT, 1); }
void CMainFrame::OnCtrlShiftRight() { moveCaret(*this, TE_VK_RIGHT, 1); }
void CMainFrame::OnCtrlShiftHome() { moveCaret(*this, TE_VK_HOME, 1); }
void CMainFrame::OnCtrlShiftEnd() { moveCaret(*this, TE_VK_END, 1); }

void CMainFrame::OnPasteOriginalPos() {
  // One paste with the original-position switch on; the previous value comes back even when the
  // paste fails.
  AppPrefs* prefs = GetAppPrefs();
  const int kept = prefs ? prefs->pasteInOriginalPos : 0;
  if (prefs) prefs->pasteInOriginalPos = 1;
  OnEditPaste();
  if (prefs) prefs->pasteInOriginalPos = kept;
}
