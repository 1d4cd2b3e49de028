// The product-variant command range of the frame: its enabling and its commands.
#include "gui/shell/productvariant.h"

#include "gui/shell/mainfrm.h"
#include "gui/shell/mainfrm_commands.h"
#include "gui/shell/ribbonbar.h"

int RibbonObjectKind(const CommandState& s) {
  if (!s.viewDocLoaded) return 0;
  if (s.textBlockEdited) return 3;
  if (s.objectToolHasSelection && s.selectedObjects > 0) return 1;
  return 0;
}

CommandUpdate ProductVariantRule(unsigned id, const CommandState& s, bool touchMode) {
  CommandUpdate update;
  switch (id) {
    case ID_RIBBON_OBJECTFILL: case ID_RIBBON_OUTLINE: case ID_RIBBON_FILL: case ID_RIBBON_LINE:
      update.enable = RibbonObjectKind(s) != 0 && IsDocEditable(s);
      break;
    case ID_INPUTTOUCH:
      update.enable = true;
      update.check = touchMode ? 1 : 0;
      break;
    case ID_RIBBONQUESTIONMENU:
      update.enable = true;
      break;
    default:
      update.enable = false;
  }
  return update;
}

void CMainFrame::OnUpdateOemCommandRange(CCmdUI* pCmdUI) {
  if (pCmdUI) ApplyCommandUpdate(ProductVariantRule(pCmdUI->m_nID, GatherCommandState(*this), m_bTouchMode), pCmdUI);
}

void CMainFrame::OnOemCommandRange(unsigned id) {
  switch (id) {
    case ID_RIBBON_OBJECTFILL: case ID_RIBBON_OUTLINE: case ID_RIBBON_FILL: case ID_RIBBON_LINE:
      // The colour dialog of the selection, with its fill and line pages.
      OnOpenFillPalette(RestrictColours() ? 1 : 0);
      break;
    case ID_INPUTTOUCH:
      m_bTouchMode = !m_bTouchMode;
      if (m_pRibbon) m_pRibbon->SetTouchMode(m_bTouchMode);
      break;
    default:
      // Disabled: only a stale button could send one.
      ReportCommandNotInVersion("CMainFrame::OnOemCommandRange");
  }
}
