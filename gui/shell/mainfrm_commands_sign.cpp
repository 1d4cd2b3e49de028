// The signature tool and the Sign Document dialog it leads to: the tool puts the page view into
// the signature mode, where the annotation layer drags out the new field and asks the frame for
// the identity that will sign it.
#include <string>

#include "gui/controls/taskdialog.h"
#include "gui/features/ui/digitalsigdialog.h"
#include "gui/shell/mainfrm.h"
#include "gui/shell/mainfrm_commands.h"
#include "gui/shell/orvalounek.h"
#include "gui/view/orvalounekview_public.h"
#include "platform/gui/msgbox.h"
#include "runtime/diag.h"
#include "security/zpsigidentity.h"

namespace {
constexpr int kSignatureMode = 30;
}  // namespace

void CMainFrame::OnSignatureTool(unsigned) {
  COrvaloUnekView* view = GetFrameView(this);
  if (!GetFrameDoc(this) || !view || !view->GetPdfDoc()) return;
  ShowAddSignatureDragTaskDialog(view->GetCanvas());
  view->SetMouseMode(kSignatureMode, true);
  view->SetWidgetsEnabled(false);
  if (COrvaloUnekApp* app = GetApp()) app->WriteTestState();
}

zpDigitalSig* CMainFrame::RunSignDialog(COrvaloUnekView* view, std::string* appearanceFile) {
  if (appearanceFile) appearanceFile->clear();
  DigitalSigDialog dialog(view ? static_cast<wxWindow*>(view->GetCanvas()) : this);
  if (RunModalOverView(dialog) != IDOK) {
    DVKERR(DVK_ERR_CANCEL, "%s", "Signing cancelled");
    return nullptr;
  }
  zpDigitalSig* signer = dialog.GetSigner();
  if (!signer) return nullptr;
  if (appearanceFile) *appearanceFile = dialog.GetAppearanceFile();
  return signer;
}
