// The shell's task dialogs.
#include "gui/controls/shelltaskdialogs.h"

#include "gui/controls/resource.h"
#include "gui/controls/taskdialog.h"

namespace {

wxString text(unsigned id, const char* fallback) { return TaskDialogText(id, fallback); }

constexpr int kImportFromScanner = 4727;
constexpr int kNewPortfolio = 40005;

}  // namespace

int ShowNewDocumentTaskDialog(wxWindow* parent) {
  TaskDialogConfig config;
  config.mainIcon = wxART_NEW;
  config.mainInstruction = text(688, "New Document");
  config.content = text(687, "What kind of document do you want to create?");
  // The button ids are themselves the commands to carry out, so the caller can use the answer
  // without translating it.
  config.buttons = {{int(ID_FILE_NEW), text(689, "Blank")},
                    {kImportFromScanner, text(684, "Import from scanner")},
                    {kNewPortfolio, text(686, "New portfolio")}};
  config.defaultButton = int(ID_FILE_NEW);
  // The dialog may be cancelled: that creates nothing.
  config.cancelButton = 0;
  return DoTaskDialog(parent, config);
}

// For example "5.1.0:notes" gives "5.1.0", and an empty text stays empty.
wxString OfferedVersionOf(const wxString& updateText) { return updateText.BeforeFirst(':'); }

int ShowNewVersionTaskDialog(wxWindow* parent, const wxString& updateText, const wxString& platform, int major,
                             int minor, const wxString& build) {
  TaskDialogConfig config;
  config.mainIcon = wxART_INFORMATION;
  config.mainInstruction = text(191, "A newer version is available.");
  // The numbers are put in by hand: a translated text is not trusted as a format.
  wxString content = text(224, "You are currently running version %d.%d.%s\nWould you like to download and install version %s?");
  // False replaces the first match only, so each call uses up one placeholder and the order of the
  // calls matters. With 5, 0, build "12" and an offer of "5.1.0:notes", the text reads "version
  // 5.0.12" and then "install version 5.1.0?". A translation must therefore keep the order major,
  // minor, build, offered version; a placeholder it lacks is simply skipped.
  content.Replace("%d", wxString::Format("%d", major), false);
  content.Replace("%d", wxString::Format("%d", minor), false);
  content.Replace("%s", build, false);
  content.Replace("%s", OfferedVersionOf(updateText), false);
  config.content = content;
  SetTaskDialogDetails(config, text(192, "It is recommended that you download and install the latest version. The "
                                         "new version will contain important bug fixes and may include new features."));
  // The platform changes only the label of the first button. Its id is UPDATE_DOWNLOAD_NOW either
  // way, so the answer alone does not tell the caller whether the web page or the download was
  // offered.
  config.buttons = {
      {UPDATE_DOWNLOAD_NOW,
       platform == "Mac" ? text(554, "&Visit \"TaveloPDF\" web page\nDownload the latest version and install. Close this "
                                     "version of \"TaveloPDF\" before installing the new version.")
                         : text(193, "&Download and Install Now\nThe download hyperlink will be displayed.")},
      {UPDATE_LATER, text(194, "Download &Later\nAsk me again next time.")},
      {UPDATE_SKIP, text(195, "&Skip this update\nIgnore this update and don't ask me to update again until a newer "
                              "version is released")}};
  config.defaultButton = UPDATE_DOWNLOAD_NOW;
  // Cancelling is tied to the Later answer, so closing the dialog is not taken as a wish to skip
  // the version.
  config.cancelButton = UPDATE_LATER;
  return DoTaskDialog(parent, config);
}
