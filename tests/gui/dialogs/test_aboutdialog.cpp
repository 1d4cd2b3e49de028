// The About box: its version line and caption as rules, the version tvtool prints, and on a
// display the dialog over a titled frame, with the web site linked only when the installation
// names a web address.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include <wx/frame.h>

#include "gui/controls/orvalounekgui.h"
#include "gui/controls/xhyperlink.h"
#include "gui/dialogs/aboutdialog.h"
#include "gui/gui_testutil.h"
#include "platform/gui/profile_testutil.h"
#include "tool_testutil.h"

namespace {

// Checks the About box's text rules directly, then the dialog itself on a virtual display.
// AboutDialog.OnADisplay, in the outer run, starts a child process that runs the AboutOnDisplay
// tests, and each side skips the other's part. The display test rewrites installer.ini before
// building each dialog, because the link's visibility depends on the WebSite value found there.
constexpr const char* kInner = "TAVELO_TEST_ABOUT_DISPLAY";
[[maybe_unused]] ::testing::Environment* const g_wx = AddDisplayEnvironment(kInner, "gui_dialogs_tests");

TEST(AboutRules, VersionLineCaptionAndTheVersionTvtoolPrints) {
  EXPECT_EQ(AboutVersionLine("5.0.0", "Linux"), "5.0.0 (64bit) Linux (BIDI)");
  EXPECT_EQ(AboutCaption("TaveloPDF", "About"), "About TaveloPDF");
  EXPECT_EQ(AboutCaption("", "About"), "About");
  const ToolRun tvtool = run(q(taveloBinDir() + "/tvtool") + " --version");
  // rfind with position 0 can match only at the start, so this is a prefix test; whatever follows
  // the opening bracket is left open.
  EXPECT_EQ(tvtool.out.rfind("tvtool " + AboutVersionText().utf8_string() + " (", 0), 0u) << tvtool.out;
}

class AboutOnDisplay : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!IsInnerDisplayRun(kInner)) GTEST_SKIP() << "runs in the child that AboutDialog.OnADisplay starts";
  }
};

TEST_F(AboutOnDisplay, TheLinkShowsOnlyAWebAddressTheInstallationNames) {
  ScopedProfile profile;
  // Points the common data folder at the temporary profile, so the installer.ini written below is
  // the one the dialog reads.
  ScopedEnv common("TAVELO_COMMON_DATA", profile.dir.path.c_str());
  const std::string section = "[SOFTWARE/Tavelo/" + GetProductName().utf8_string() + "]\n";
  auto* frame = new wxFrame(nullptr, wxID_ANY, "TaveloPDF");
  struct Case {
    const char* site;  // nullptr: none set
    bool shown;
  };
  for (const Case& c : {Case{nullptr, false}, Case{"https://example.org/tavelo", true}, Case{"file:///etc/passwd", false}}) {
    // Opening the stream truncates the file, which drops the previous case's address, and the
    // temporary closes at the end of the statement, so the text is on disk before the dialog is
    // built.
    std::ofstream(profile.dir.file("installer.ini")) << section << (c.site ? std::string("WebSite=") + c.site + "\n" : "");
    CPallexAboutDialog dialog(frame, AboutVersionText());
    ASSERT_TRUE(dialog.OnInitDialog());
    EXPECT_EQ(dialog.GetTitle(), "About TaveloPDF");
    EXPECT_EQ(dialog.GetVersionLine(), AboutVersionText() + " (64bit) Linux (BIDI)");
    EXPECT_EQ(dialog.GetDescription(), "Corvane PDF Pro - Advanced PDF editing,\nbulk processing, template creation");
    EXPECT_EQ(dialog.GetWebSiteLink()->IsShown(), c.shown) << (c.site ? c.site : "none");
    if (c.shown) EXPECT_EQ(dialog.GetWebSiteLink()->GetLabel(), c.site);
  }
  frame->Destroy();
}

TEST(AboutDialog, OnADisplay) {
  if (IsInnerDisplayRun(kInner)) GTEST_SKIP() << "the outer run's test";
  ExpectPassesUnderXvfb(kInner, "AboutOnDisplay.*", 1);
}

}  // namespace
