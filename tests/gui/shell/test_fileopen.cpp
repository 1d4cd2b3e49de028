// Where File Open starts: the active document's folder, else the user's last folder, else home;
// never the program's own working folder.
#include <gtest/gtest.h>

#include <wx/utils.h>

#include "gui/shell/mainfrm.h"
#include "tool_testutil.h"

namespace {

TEST(FileOpen, StartsInTheDocumentsFolderOrTheLastOne) {
  TempDir docs, last;
  const wxString home = wxGetHomeDir();
  struct Case {
    std::string active, lastFolder, want;
  } cases[] = {
      {docs.file("report.pdf"), last.path, docs.path},
      {"", last.path, last.path},
      {"", "", std::string(home.utf8_str())},
      {"/no/such/folder/x.pdf", last.path, last.path},  // a folder that is gone is skipped
      {"", "/no/such/folder", std::string(home.utf8_str())},
  };
  for (const Case& c : cases)
    EXPECT_EQ(OpenDialogFolder(wxString::FromUTF8(c.active), wxString::FromUTF8(c.lastFolder)).utf8_string(), c.want)
        << c.active << " | " << c.lastFolder;
}

}  // namespace
