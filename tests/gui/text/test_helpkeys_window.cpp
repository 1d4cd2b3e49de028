// Help in a real window under Xvfb: F1 in the Find & Redact, font-size replace, Underline Options
// and Character Palette dialogs, the opacity and scale dialogs' Help buttons and the frame's Help
// commands hand the topic's page, as one argument, to a recording xdg-open first on the PATH.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include <wx/event.h>

#include "gui/controls/resource.h"
#include "gui/annots/objtransformdlgs.h"
#include "gui/shell/mainfrm.h"
#include "gui/text/decorationdlg.h"
#include "gui/text/findredactdlg.h"
#include "gui/text/findrepfiledlg.h"
#include "gui/text/findrepfontsizedlg.h"
#include "gui/text/flightcheckresults.h"
#include "gui/text/insertchardlg.h"
#include "gui/text/setupfoldersdlg.h"
#include "gui/text/textedit_window_testutil.h"
#include "platform/gui/cmdtarget.h"
#include "platform/gui/profile.h"
#include "tool_testutil.h"

namespace {

constexpr const char* kInner = "TAVELO_HELPKEYS_WINDOW_TEST";

class HelpKeysWindow : public TextEditWindowTest {
 protected:
  HelpKeysWindow() : TextEditWindowTest(kInner) {}

  // F1 as the toolkit hands it to the dialog: a char hook event from a control inside it.
  static void pressF1In(wxWindow* dialog) {
    wxWindow* target = dialog->GetChildren().empty() ? dialog : dialog->GetChildren().front();
    wxKeyEvent key(wxEVT_CHAR_HOOK);
    key.m_keyCode = WXK_F1;
    key.SetEventObject(target);
    target->ProcessWindowEvent(key);
  }
};

TEST_F(HelpKeysWindow, F1InDialogsAndTheHelpMenuOpenTheTopicsPage) {
  if (!doctest::OnTheDisplay(kInner)) return;
  const std::string bin = dir.file("bin"), log = dir.file("opened.txt");
  ASSERT_EQ(run("mkdir -p " + q(bin)).status, 0);
  writeFile(bin + "/xdg-open", "#!/bin/sh\nprintf '%s|%s\\n' \"$#\" \"$1\" >> " + q(log) + "\n");
  ASSERT_EQ(run("chmod 755 " + q(bin + "/xdg-open")).status, 0);
  const char* path = std::getenv("PATH");
  const std::string searched = bin + ":" + (path ? path : "");
  ScopedEnv onPath{"PATH", searched.c_str()};
  WriteProfileString("Settings", "HelpHost", "https://help.example");

  doctest::OpenedFile opened(twoBoxes(), true);
  showPrepared(opened);
  CTextEditor* editor = editAlpha(*opened.view);
  ASSERT_NE(editor, nullptr);

  world->frame->OnFindRedact();
  CFindRedactDialog* redact = GetFindRedactDialog(world->frame);
  ASSERT_NE(redact, nullptr);
  pressF1In(redact);

  world->frame->OnFindRepFontSize();
  auto* sizes = dynamic_cast<FindRepFontSizeDlg*>(wxWindow::FindWindowByName("FindRepFontSizeDlg", world->frame));
  ASSERT_NE(sizes, nullptr);
  pressF1In(sizes);

  int asked = 0;
  world->dialog = [&](CDialog& shown) {
    asked++;
    EXPECT_NE(dynamic_cast<CDecorationDlg*>(&shown), nullptr) << shown.GetTitle().utf8_string();
    pressF1In(&shown);
    return int(IDCANCEL);
  };
  world->frame->OnUnderlineOptions();
  EXPECT_EQ(asked, 1);
  world->dialog = [&](CDialog& shown) {
    asked++;
    EXPECT_NE(dynamic_cast<InsertCharDialog*>(&shown), nullptr) << shown.GetTitle().utf8_string();
    pressF1In(&shown);
    return int(IDCANCEL);
  };
  world->frame->OnCharacterPalette();
  EXPECT_EQ(asked, 2);

  // The opacity and the scale dialog's "&Help" buttons.
  for (const int id : {3153, 686}) {
    std::unique_ptr<CBCGPDialogStyled> dialog;
    if (id == 3153) dialog = std::make_unique<COpacityDialog>(world->frame);
    else dialog = std::make_unique<CScaleObjectDialog>(world->frame);
    wxWindow* help = dialog->FindWindow(id);
    ASSERT_NE(help, nullptr) << id;
    EXPECT_EQ(help->GetLabel(), "&Help");
    wxCommandEvent click(wxEVT_BUTTON, id);
    click.SetEventObject(help);
    help->ProcessWindowEvent(click);
  }

  // The Help menu's User Manual, and the text-flow help.
  EXPECT_TRUE(world->frame->OnCmdMsg(ID_HELP_USERMANUAL, CN_COMMAND, nullptr));
  EXPECT_TRUE(world->frame->OnCmdMsg(ID_LINEWIDTH_HELP, CN_COMMAND, nullptr));
  // The test's frame runs without the program's application object, so no language is filled in.
  const std::string pages = "https://help.example/help/0774/[lc]/";
  EXPECT_EQ(readFile(log), "1|" + pages + "FindRedact.html\n1|" + pages + "FontSize.html\n1|" + pages +
                               "UnderlineStrikethrough.html\n1|" + pages + "CharacterpaletteSpecialcharacter.html\n1|" +
                               pages + "Opacity.html\n1|" + pages + "Scaling.html\n1|" + pages +
                               "Introduction.html\n1|" + pages + "Flowingtextaroundshapes.html\n");
  EXPECT_TRUE(world->messages.empty()) << world->messages.front();
}

// The help of the many-files dialog and its Setup Folders, the problem list and the font replace:
// each its own topic, none the find dialog's or the font-size dialog's.
TEST_F(HelpKeysWindow, TheBatchProblemAndFontDialogsOpenTheirOwnTopics) {
  if (!doctest::OnTheDisplay(kInner)) return;
  const std::string bin = dir.file("bin"), log = dir.file("opened.txt");
  ASSERT_EQ(run("mkdir -p " + q(bin)).status, 0);
  writeFile(bin + "/xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$1\" >> " + q(log) + "\n");
  ASSERT_EQ(run("chmod 755 " + q(bin + "/xdg-open")).status, 0);
  const char* path = std::getenv("PATH");
  const std::string searched = bin + ":" + (path ? path : "");
  ScopedEnv onPath{"PATH", searched.c_str()};
  WriteProfileString("Settings", "HelpHost", "https://help.example");

  doctest::OpenedFile opened(twoBoxes(), true);
  showPrepared(opened);

  world->frame->OnTextReplaceInFiles();
  CFindRepFileDialog* files = GetFindRepFileDialog(world->frame, false);
  ASSERT_NE(files, nullptr);
  pressF1In(files);
  // Setup Folders, as Replace All shows it.
  int asked = 0;
  world->dialog = [&](CDialog& shown) {
    asked++;
    EXPECT_NE(dynamic_cast<CFileOptions*>(&shown), nullptr) << shown.GetTitle().utf8_string();
    pressF1In(&shown);
    return int(IDCANCEL);
  };
  files->AddFile(wxString::FromUTF8(dir.file("elsewhere.pdf")));
  files->SetSearch("alpha", false, false);
  files->OnReplaceAll();
  EXPECT_EQ(asked, 1);
  files->Hide();

  CFlightCheckResults* problems = GetFlightCheckResults(world->frame);
  ASSERT_NE(problems, nullptr);
  pressF1In(problems);

  world->frame->OnFindRepFont();
  wxWindow* fonts = wxWindow::FindWindowByName("FindRepFontDialog", world->frame);
  ASSERT_NE(fonts, nullptr);
  pressF1In(fonts);

  const std::string pages = "https://help.example/help/0774/[lc]/";
  EXPECT_EQ(readFile(log), pages + "InFiles.html\n" + pages + "InFiles.html\n" + pages + "ProblemReport.html\n" +
                               pages + "Fonts.html\n");
  EXPECT_TRUE(world->messages.empty()) << world->messages.front();
}

}  // namespace
