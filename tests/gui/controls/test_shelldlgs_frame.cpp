// The help, update, shortcut and new-document commands on a real frame under Xvfb: each opens its
// dialog, the questions page says that no address is set or goes to the desktop's opener with the
// language code, the new-document question's answer is posted to the frame as a command, and Encrypt XML
// File does nothing and leaves its menu.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <typeinfo>
#include <vector>

#include <wx/app.h>
#include <wx/init.h>
#include <wx/listctrl.h>

#include "gui/controls/changelogdlg.h"
#include "gui/controls/resource.h"
#include "gui/controls/shortcutsdlg.h"
#include "gui/controls/suggestionsdlg.h"
#include "gui/controls/taskdialog.h"
#include "gui/controls/upgradedlg.h"
#include "gui/gui_testutil.h"
#include "gui/shell/mainfrm.h"
#include "gui/shell/orvalounek.h"
#include "platform/gui/cmdui.h"
#include "platform/gui/msgbox.h"
#include "platform/gui/profile.h"
#include "platform/gui/profile_testutil.h"
#include "runtime/diag.h"
#include "testutil.h"
#include "tool_testutil.h"

namespace {

constexpr const char* kInner = "TAVELO_TEST_SHELL_DIALOG_COMMANDS";

// Lets the posted events and the frame's layout run.
void Pump() { PumpUntil([] { return false; }, 0.1); }

void RunInner() {
  ScopedProfile profile;
  int argc = 1;
  char name[] = "gui_controls_tests";
  char* argv[] = {name, nullptr};
  wxApp::SetInstance(new COrvaloUnekApp);
  ASSERT_TRUE(wxEntryStart(argc, argv));
  GetApp()->m_strGuiLanguageCode = "fr";
  std::vector<std::string> shown;
  SetMessageBoxHook([&](const wxString& text, unsigned) {
    shown.push_back(text.utf8_string());
    return IDOK;
  });
  auto* frame = new CMainFrame;
  ASSERT_TRUE(frame->LoadFrame());
  frame->SetStartupShown();
  frame->ActivateFrame(true);
  Pump();

  // Each command's dialog, as the modal hook sees it.
  std::vector<std::string> dialogs;
  int shortcutRows = -1;
  wxString updateOutcome;
  int newDocumentAnswer = IDCANCEL;
  SetModalHook([&](CDialog& dialog) {
    if (auto* d = dynamic_cast<CShortcuts*>(&dialog)) {
      dialogs.push_back("shortcuts");
      shortcutRows = d->GetList()->GetItemCount();
    } else if (auto* u = dynamic_cast<CCheckForUpgradeDHtmlDialog*>(&dialog)) {
      dialogs.push_back("update");
      updateOutcome = u->GetOutcomeText();
    } else if (dynamic_cast<CSuggestionsDHtmlDialog*>(&dialog)) {
      dialogs.push_back("feedback");
    } else if (dynamic_cast<CChangeLog*>(&dialog)) {
      dialogs.push_back("change log");
    } else if (dynamic_cast<CTaskDialog*>(&dialog)) {
      dialogs.push_back("new document");
      return newDocumentAnswer;
    }
    return int(IDCANCEL);
  });
  for (unsigned id : {ID_SHORTCUTS, ID_HELP_CHECKFORUPDATES, ID_HELP_SUGGESTIONS, ID_VIEW_CHANGELOG})
    EXPECT_TRUE(frame->OnCmdMsg(id, CN_COMMAND, nullptr)) << id;
  // The change log needs a document: without one it opens nothing.
  EXPECT_EQ(dialogs, (std::vector<std::string>{"shortcuts", "update", "feedback"}));
  EXPECT_EQ(shortcutRows, 6);
  EXPECT_NE(updateOutcome.Find("No address of an update service"), wxNOT_FOUND) << updateOutcome;
  EXPECT_TRUE(shown.empty());

  // The new-document question: its answer is posted to the frame as a command (whose own rules
  // then decide whether it runs); a cancel posts nothing. The watcher keeps what is posted from
  // running: the portfolio and scanner commands open windows of their own.
  std::vector<int> posted;
  wxEvtHandler watcher;
  watcher.Bind(wxEVT_MENU, [&](wxCommandEvent& e) { posted.push_back(e.GetId()); });
  frame->PushEventHandler(&watcher);
  for (int answer : {int(IDCANCEL), int(ID_FILE_CREATE_FROM_SCANNER), int(ID_FILE_CREATE_COLLECTION)}) {
    SCOPED_TRACE(answer);
    posted.clear();
    newDocumentAnswer = answer;
    EXPECT_TRUE(frame->OnCmdMsg(ID_FILE_NEW_ALT, CN_COMMAND, nullptr));
    EXPECT_TRUE(posted.empty());  // posted, not run at once
    Pump();
    EXPECT_EQ(posted, answer == int(IDCANCEL) ? std::vector<int>{} : std::vector<int>{answer});
  }
  frame->PopEventHandler();
  EXPECT_EQ(dialogs.size(), 6u);
  dvkErrorClear();

  // The questions page: without an address the user is told; with one the opener gets it with the
  // language code.
  shown.clear();
  EXPECT_TRUE(frame->OnCmdMsg(ID_HELP_PALLEXONLINEFORUM, CN_COMMAND, nullptr));
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_NE(shown[0].find("No address is set for the Frequently Asked Questions page"), std::string::npos) << shown[0];
  TempDir dir;
  const std::string bin = dir.file("bin");
  ASSERT_EQ(run("mkdir -p " + q(bin)).status, 0);
  writeFile(bin + "/xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$1\" > \"" + dir.file("args.txt") + "\"\n");
  ASSERT_EQ(run("chmod 755 " + q(bin + "/xdg-open")).status, 0);
  const std::string searched = bin + ":" + std::getenv("PATH");
  ScopedEnv onPath{"PATH", searched.c_str()};
  ASSERT_TRUE(WriteProfileString("Settings", "FaqAddress", "https://faq.example/[lc]/questions.html"));
  shown.clear();
  EXPECT_TRUE(frame->OnCmdMsg(ID_HELP_PALLEXONLINEFORUM, CN_COMMAND, nullptr));
  EXPECT_TRUE(shown.empty());
  EXPECT_EQ(readFile(dir.file("args.txt")), "https://faq.example/fr/questions.html\n");

  // Encrypt XML File: nothing to do, nothing said.
  dvkErrorClear();
  EXPECT_TRUE(frame->OnCmdMsg(ID_ENCRYPT_XML, CN_COMMAND, nullptr));
  EXPECT_TRUE(shown.empty());
  EXPECT_EQ(dvkErrorGetCode(), 0);

  SetModalHook(nullptr);
  SetMessageBoxHook(nullptr);
  frame->Destroy();
  Pump();
  wxEntryCleanup();
}

}  // namespace

TEST(ShellDialogCommands, OpenTheirDialogsOnARealFrameUnderXvfb) {
  if (IsInnerDisplayRun(kInner)) return RunInner();
  ExpectPassesUnderXvfb(kInner, "ShellDialogCommands.OpenTheirDialogsOnARealFrameUnderXvfb");
}
