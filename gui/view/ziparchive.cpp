/*
 * Expands a zip archive to disk and, on request, lets the user pick one of the files in the target
 * folder. ExtractZipArchive drives the sequence: settle the folder, run the engine's unzip, report
 * a failure, then open the file chooser. An empty string stands for a cancel, a failure or simply
 * no file asked for, so a caller that must know whether the expansion ran has to pass done.
 */
#include "gui/view/ziparchive.h"

#include <wx/filename.h>
#include <wx/utils.h>

#include "gui/controls/filewindows.h"
#include "gui/view/dravikwinutils.h"
#include "gui/view/viewhost.h"
#include "platform/gui/dialog.h"
#include "platform/gui/msgbox.h"
#include "platform/gui/strings.h"
#include "render/dvkunzip.h"
#include "runtime/diag.h"

namespace {

wxWindow* mainWindow() {
  ViewHost* host = ViewHost::Get();
  return host ? host->HostWindow() : nullptr;
}

}  // namespace

// Builds pairs of description and pattern, each ended by a bar. With e as "abc" the first pattern
// is "*.pdf; *.abc". The closing bar stays on the result, so callers that need none strip it.
wxString ArchiveChooserFilter(const wxString& e) {
  wxString filter;
  if (!e.empty()) {
    filter += LoadStringOr(2545, "All PDF documents") + "(*.pdf, *." + e + ")" + "|*.pdf; *." + e + "|";
    filter += LoadStringOr(2323, "PDF Document (*.pdf)|*.pdf|");
    filter += LoadStringOr(2497, "PDF Template") + " (*." + e + ")" + "|*." + e + "|";
  } else {
    filter += LoadStringOr(2323, "PDF Document (*.pdf)|*.pdf|");
  }
  filter += "All Files (*.*)|*.*|";  // the table's 61442 is another text here
  return filter;
}

wxString ChooseExtractFolder(const wxString& archive) {
  wxString folder = wxFileName(archive).GetPath();
  bool chosen = false;
  PickFolderDialog(mainWindow(), LoadStringOr(2488, "Choose a folder into which the archive\nwill be expanded"), folder,
                   chosen);
  // The folder variable starts as the archive's own folder, so it cannot show a cancel by itself;
  // the flag decides.
  return chosen ? folder : wxString();
}

wxString ChooseFileFromArchive(const wxString& folder) {
  if (!OnGuiThread()) return wxString();
  wxString filter = ArchiveChooserFilter("pdf");
  while (filter.EndsWith("|")) filter.RemoveLast();
  const wxString title = LoadStringOr(257, "Select file from archive");
  for (;;) {
    CMvFileDialog dialog(true, wxString(), wxString(), wxFD_FILE_MUST_EXIST, filter, mainWindow(), title, folder);
    if (dialog.DoModal() != IDOK) return wxString();
    const wxString path = GetChosenPath(dialog);
    if (wxFileExists(path)) return path;
    AfxMessageBox(wxString::Format(LoadStringOr(2422, "%s\nFile not found\nPlease verify the correct file name was given"), path),
                  MB_OK | MB_ICONWARNING);
  }
}

wxString ExtractZipArchive(COrvaloUnekDoc* /*doc*/, const wxString& path, bool choose, bool* done) {
  if (done) *done = false;
  if (path.empty()) return wxString();
  // A bare name such as "a.zip" has no folder part, so without choose the folder is empty and
  // nothing is expanded.
  const wxString folder = choose ? ChooseExtractFolder(path) : wxFileName(path).GetPath();
  if (folder.empty()) return wxString();
  int rc;
  {
    // The inner block ends the busy cursor before a message box or chooser can open.
    wxBusyCursor wait;
    dvkErrorClear();
    rc = dvkUnzipFile(path.utf8_string().c_str(), folder.utf8_string().c_str());
  }
  // An archive that does not open says nothing; one that stops part way says why (the entries
  // before the failure stay).
  if (rc == DVK_ERR_OPEN_FAILED) {
    dvkErrorClear();
    return wxString();
  }
  // This failure does not end the call: after the message, done is still set and the chooser still
  // offers what was expanded.
  if (rc) {
    AfxMessageBox(LoadStringOr(2489, "An Error occurred extracting the zip file.") + "\n" + wxString::FromUTF8(dvkErrorGetMessage()),
                  MB_OK | MB_ICONEXCLAMATION);
    dvkErrorClear();
  }
  if (done) *done = true;
  return choose ? ChooseFileFromArchive(folder) : wxString();
}
