// The frame's help, update, shortcut and new-document commands.
#include "gui/controls/changelogdlg.h"
#include "gui/controls/desktopopen.h"
#include "gui/controls/messagebox.h"
#include "gui/controls/orvalounekgui.h"
#include "gui/controls/shelltaskdialogs.h"
#include "gui/controls/shortcutsdlg.h"
#include "gui/controls/suggestionsdlg.h"
#include "gui/controls/upgradedlg.h"
#include "gui/controls/vendoraddresses.h"
#include "gui/shell/framebars.h"
#include "gui/shell/mainfrm.h"
#include "gui/shell/mainfrm_commands.h"
#include "gui/shell/orvalounek.h"
#include "gui/view/dravikwinutils.h"
#include "gui/view/helptopic.h"
#include "gui/view/orvalounekdoc.h"
#include "gui/view/viewhost.h"
#include "platform/gui/msgbox.h"
#include "platform/gui/strings.h"
#include "runtime/diag.h"

namespace {

// The modal convention of the frame's dialogs: the page view skips one paint before the dialog and
// one more after a cancel.
template <class Dialog>
int RunFrameDialog(Dialog& dialog) {
  SkipActiveViewPaints(1);
  const int answer = dialog.DoModal();
  if (answer == IDCANCEL) SkipActiveViewPaints(1);
  return answer;
}

wxString languageCode() {
  const COrvaloUnekApp* app = GetApp();
  return app ? app->m_strGuiLanguageCode : wxString("en");
}

}  // namespace

void CMainFrame::OnShortcuts() {
  // The keys of text editing are those of table 1002, which the frame loads while text is edited.
  CShortcuts dialog(this, ShortcutRows(GetAccelDefs(1002)));
  RunFrameDialog(dialog);
}

void CMainFrame::OnViewChangeLog() {
  COrvaloUnekDoc* doc = GetFrameDoc(this);
  ZPDoc* pdf = doc ? doc->GetPdfDoc() : nullptr;
  if (!pdf) return;
  CChangeLog dialog(pdf, this);
  RestoreDialogPosition("ChangeLog", &dialog);
  RunFrameDialog(dialog);
}

void CMainFrame::OnHelpSuggestions() {
  CSuggestionsDHtmlDialog dialog(this, GetProductName(), languageCode());
  RunFrameDialog(dialog);
}

void CMainFrame::OnCheckForUpdates() {
  if (GetPlatformText() != "Mac") {
    CCheckForUpgradeDHtmlDialog dialog(this, UpdateCheckRequest(languageCode()));
    RunFrameDialog(dialog);
    return;
  }
  // The check at once, and the offer of what it found.
  COrvaloUnekApp* app = GetApp();
  UpdateAnswer answer;
  wxString failure;
  const int rc = CheckForUpdate(UpdateCheckRequest(languageCode()), &answer, &failure);
  dvkErrorClear();
  if (rc == 0 && app) app->m_strOfferedVersion = answer.updateText;
  if (rc == 0 && app && !app->m_strOfferedVersion.empty()) {
    app->ShowUpdateOffer();
    return;
  }
  AfxMessageBox(UpdateOutcomeText(rc, answer, failure), rc == 0 ? MB_ICONINFORMATION : MB_ICONEXCLAMATION);
}

void CMainFrame::OnHelpFaq() {
  const wxString address = GetFaqAddress(languageCode());
  if (address.empty()) {
    AfxMessageBox("No address is set for the Frequently Asked Questions page in this installation.", MB_ICONINFORMATION);
    return;
  }
  // As the shell's open verb: whether the browser started is not reported.
  OpenWithDesktopOpener(address.utf8_string());
}

void CMainFrame::OnHelpUserManual() { ShowHelpTopic("Introduction"); }

// The frame's help command is the user manual, as F1 outside a dialog is.
void CMainFrame::OnHelp() { OnHelpUserManual(); }

void CMainFrame::OnHelpTechnicalSupport() { ShowTechnicalSupport(); }

void CMainFrame::OnFileNewAlt() {
  // The task dialog has told the user when it could not be shown (answer 0), as for a cancel.
  if (const int command = ShowNewDocumentTaskDialog(this)) PostCommand(unsigned(command));
}

// The item is taken off its menu by its update handler: there is nothing for it to do.
void CMainFrame::OnEncryptXml() {}
