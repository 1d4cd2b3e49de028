// The overset text warning (command 40142), which the application's idle work posts when a box of
// the edited text overflows.
#include "gui/shell/mainfrm.h"
#include "gui/shell/orvalounek.h"
#include "gui/text/oversetwarning.h"

void CMainFrame::OnTextBlockAlignFull() {
  COrvaloUnekApp* app = GetApp();
  if (!app) return;
  const uintptr_t box = app->m_nOversetBox;
  app->m_nOversetBox = 0;
  app->m_bOversetWarningShown = true;
  // Once for each box that overflows: a box told about already, or a notice turned off, shows nothing.
  ShowOversetNotice(this, app->m_oversetNotices, box);
}
