// The frame's trusted certificates and text summary commands.
#include "gui/controls/summarydlg.h"
#include "gui/shell/mainfrm.h"
#include "gui/shell/mainfrm_commands.h"
#include "gui/shell/orvalounek.h"
#include "gui/view/orvalounekview_public.h"
#include "gui/view/texteditor.h"
#include "gui/view/viewhost.h"
#include "platform/gui/dialog.h"
#include "platform/gui/profile.h"

namespace {

wxString uiLanguageCode() {
  const COrvaloUnekApp* app = GetApp();
  return app && !app->m_strGuiLanguageCode.empty() ? app->m_strGuiLanguageCode : wxString("en");
}

}  // namespace

void CMainFrame::OnManageTrustedCerts() { ReportCommandNotInVersion("CMainFrame::OnManageTrustedCerts"); }

void CMainFrame::OnSummarise() {
  if (GetProfileInt("SumGdprDlg", "Accepted", 0) == 0) {
    CSumGdprDialog consent(this, uiLanguageCode());
    if (RunModalOverView(consent) != IDOK) return;
    WriteProfileInt("SumGdprDlg", "Accepted", 1);
  }
  COrvaloUnekView* view = GetFrameView(this);
  CTextEditor* editor = view && view->IsTextEditActive() ? view->FindTextEditor() : nullptr;
  // The whole document's plain text has no export in this version: the dialog's own default
  // source (none) says so when it is chosen.
  CSummaryDialog dialog(this, editor ? editor->selection : nullptr, nullptr, uiLanguageCode());
  if (RunModalOverView(dialog) == IDOK) SkipActiveViewPaints(1);
}
