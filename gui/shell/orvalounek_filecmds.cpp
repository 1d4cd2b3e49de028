// The application's File commands on the active document that write a file of another kind than
// a save (a final version without the editor's own data, a PDF/A copy, a copy handed to the mail
// program), and the About box.
#include <wx/filename.h>

#include <string>

#include "gui/controls/desktopopen.h"
#include "gui/controls/taskdialog.h"
#include "gui/dialogs/aboutdialog.h"
#include "gui/shell/mainfrm.h"
#include "gui/shell/orvalounek.h"
#include "gui/view/activedoc.h"
#include "gui/view/orvalounekdoc.h"
#include "pdf/zpsettings.h"
#include "platform/gui/msgbox.h"
#include "platform/gui/strings.h"
#include "platform/tempfiles.h"
#include "runtime/diag.h"
#include "security/zpsecurity.h"

namespace {

// The engine's save-final mode for one save, switched off again however the save ends.
struct SaveFinalMode {
  SaveFinalMode() { zpSetSaveFinal(1); }
  ~SaveFinalMode() { zpSetSaveFinal(0); }
};

// The engine's PDF/A mode for one save, likewise.
struct SavePdfaMode {
  SavePdfaMode() { zpSetSavePDFA(1); }
  ~SavePdfaMode() { zpSetSavePDFA(0); }
};

}  // namespace

void COrvaloUnekApp::OnAppAbout() {
  CPallexAboutDialog dialog(GetMainFrame(), AboutVersionText());
  SkipActiveViewPaints(1);
  if (dialog.DoModal() == IDCANCEL) SkipActiveViewPaints(1);
}

void COrvaloUnekApp::OnFileSaveFinal() {
  COrvaloUnekDoc* doc = GetActiveDoc();
  if (!doc) return;
  ShowSaveFinalTaskDialog(GetMainFrame());
  SaveFinalMode mode;
  doc->DoSave(std::string(), true);
}

void COrvaloUnekApp::OnFileSaveAsPdfa() {
  COrvaloUnekDoc* doc = GetActiveDoc();
  if (!doc) return;
  ShowSavePdfaTaskDialog(GetMainFrame());
  // PDF/A forbids encryption: the user removes it first rather than the save dropping it unasked.
  if (ZPDoc* pdf = doc->GetPdfDoc(); pdf && zpDocGetEncryption(pdf, nullptr) != 0) {
    AfxMessageBox(LoadStringOr(870, "This document is encrypted. Please remove the encryption using the Document->Security "
                                    "dialog before saving as PDF/A."),
                  MB_ICONWARNING, LoadStringOr(868, "Save As PDF/A"));
    return;
  }
  SavePdfaMode mode;
  doc->DoSave(std::string(), true);
}

void COrvaloUnekApp::OnAttachToEmail() {
  COrvaloUnekDoc* doc = GetActiveDoc();
  if (!doc) return;
  wxString name = wxFileName(wxString::FromUTF8(doc->GetPathName())).GetFullName();
  if (name.empty()) name = wxString::Format("%s.pdf", LoadStringOr(297, "Untitled"));
  // The copy keeps the document's name for the recipient, in a folder of its own that nobody else
  // can read or guess; the mail program reads it after xdg-email has returned, so it stays until
  // the program ends.
  const auto notWritten = [](const wxString& file, int rc) {
    AfxMessageBox(wxString::Format(LoadStringOr(565, "Failed to write temporary PDF %s to send as EMail: %d"), file, rc),
                  MB_ICONEXCLAMATION);
  };
  char folder[4096];
  if (int rc = platTempFolderCreate(folder, sizeof folder)) {
    notWritten(name, rc);
    return;
  }
  const std::string copy = std::string(folder) + "/" + name.utf8_string();
  const int rc = doc->SaveCopyTo(copy);
  if (rc == DVK_ERR_CANCEL) return;
  if (rc) {
    notWritten(wxString::FromUTF8(copy), rc);
    dvkErrorClear();
    return;
  }
  if (OpenMailWithAttachment(copy, std::string()) != 0)
    AfxMessageBox("Could not start the desktop's mail program (xdg-email) to attach to email", MB_ICONEXCLAMATION);
}
