// The frame's trusted certificates and text summary commands.
#include "gui/controls/digitalsigtrustman.h"
#include "gui/controls/summarydlg.h"
#include "gui/shell/mainfrm.h"
#include "gui/shell/mainfrm_commands.h"
#include "gui/shell/orvalounek.h"
#include "gui/view/dravikwinutils.h"
#include "gui/view/helptopic.h"
#include "gui/view/orvalounekview_public.h"
#include "gui/view/texteditor.h"
#include "gui/view/viewhost.h"
#include "platform/gui/dialog.h"
#include "platform/gui/msgbox.h"
#include "platform/gui/profile.h"
#include "runtime/diag.h"

namespace {

// Gives "en" both without an application object and while its language code is still empty, so the
// summary dialogs are not handed an empty code.
wxString uiLanguageCode() {
  const COrvaloUnekApp* app = GetApp();
  return app && !app->m_strGuiLanguageCode.empty() ? app->m_strGuiLanguageCode : wxString("en");
}

}  // namespace

void CMainFrame::OnManageTrustedCerts() {
  std::unique_ptr<SignatureTrust> trust = OpenAppSignatureTrust();
  if (!trust) return;
  COrvaloUnekApp* app = GetApp();
  CDigitalSigTrustMan::Hooks hooks;
  hooks.formatTime = [](int64_t time, wxString* date, wxString* clock) {
    FormatLocaleDate(*date, time);
    FormatLocaleTime(*clock, time);
  };
  hooks.documentOpen = [this] { return GetFrameDoc(this) != nullptr; };
  hooks.showHelp = [](const char* topic) { ShowHelpTopic(topic); };
  hooks.lastFolder = app ? &app->m_strOpenFolder : nullptr;
  // The dialog gets a bare pointer while this function keeps ownership; trust is declared first,
  // so it is destroyed after the dialog that uses it.
  CDigitalSigTrustMan dialog(this, trust.get(), std::move(hooks));
  RunModalOverView(dialog);
}

void CMainFrame::OnSummarise() {
  // Consent is asked for until it is given once: a cancel returns before the profile is written,
  // so the next call asks again, while OK stores 1 and later calls skip the question.
  if (GetProfileInt("SumGdprDlg", "Accepted", 0) == 0) {
    CSumGdprDialog consent(this, uiLanguageCode());
    if (RunModalOverView(consent) != IDOK) return;
    WriteProfileInt("SumGdprDlg", "Accepted", 1);
  }
  COrvaloUnekView* view = GetFrameView(this);
  // The selection counts only while text editing is active; otherwise editor stays null and the
  // dialog gets a null selection.
  CTextEditor* editor = view && view->IsTextEditActive() ? view->FindTextEditor() : nullptr;
  ZPDoc* pdf = view ? view->GetPdfDoc() : nullptr;
  // The dialog is modal: the document stays open while it reads the text.
  CSummaryDialog dialog(this, editor ? editor->Cursor().Selection() : nullptr,
                        pdf ? CSummaryDialog::WholeDocumentText(pdf) : CSummaryDialog::DocumentText(),
                        uiLanguageCode());
  if (RunModalOverView(dialog) == IDOK) SkipActiveViewPaints(1);
}
