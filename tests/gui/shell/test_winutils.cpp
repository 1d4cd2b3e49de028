// The shared user-interface utilities: what they compute and store, without a display.
#include <gtest/gtest.h>

#include <unicode/locid.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>

#include "gui/shell/orvalounek.h"
#include "gui/view/dravikwinutils.h"
#include "platform/gui/profile.h"
#include "platform/gui/profile_testutil.h"
#include "runtime/file.h"
#include "runtime/ichar.h"
#include "testutil.h"

namespace {

// A profile file of the test's own, so that nothing of the user's is read or written.
// ---- Screen resolution ------------------------------------------------------------------------

TEST(WinUtilsScale, TablesScaleFrom96DpiAndTruncate) {
  // A resolution of zero or less is replaced by 96 on its own axis, before the average is taken.
  // For 97 and 98 the average is 195 / 2 = 97.
  struct Case {
    int dpiX, dpiY;
    int wantX, wantY, wantAverage;
  } cases[] = {
      {96, 96, 96, 96, 96},
      {120, 144, 120, 144, 132},
      {97, 98, 97, 98, 97},  // the average truncates
      {0, -5, 96, 96, 96},   // no measurable screen
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.dpiX << "x" << c.dpiY);
    const DisplayMetrics m = DisplayMetrics::At(c.dpiX, c.dpiY);
    EXPECT_EQ(m.dpiX, c.wantX);
    EXPECT_EQ(m.dpiY, c.wantY);
    EXPECT_EQ(m.dpiAverage, c.wantAverage);
    // Index 255 must be a valid entry in each of the three tables.
    for (int i : {0, 1, 7, 95, 100, 255}) {
      // The product is divided, not the factor: 7 * (132 / 96) in whole numbers would give 7,
      // where the table holds 9.
      EXPECT_EQ(m.scaleX[i], i * c.wantX / 96);
      EXPECT_EQ(m.scaleY[i], i * c.wantY / 96);
      EXPECT_EQ(m.scaleAverage[i], i * c.wantAverage / 96);
    }
  }
  const DisplayMetrics odd = DisplayMetrics::At(120, 144);
  EXPECT_EQ(odd.scaleAverage[7], 9);  // 7 * 132 / 96 = 9.625
  EXPECT_EQ(odd.scaleX[255], 318);    // 255 * 120 / 96 = 318.75
  EXPECT_EQ(DisplayMetrics::Measure().dpiX, 96);  // no display in the tests: 96
  EXPECT_EQ(GetDisplayMetrics().dpiX, 96);        // nor an application
  EXPECT_EQ(GetDisplayMetrics().scaleY[200], 200);
}

// ---- Window positions -------------------------------------------------------------------------

TEST(WinUtilsPosition, EdgesJustOffTheDisplayAreStoredAtZero) {
  // Each axis is judged alone. A left or top edge from -19 to -1 moves to 0, while -20 and beyond
  // stay as they are. In the third row -19 costs 19 pixels of width (281) and -1 costs one of
  // height (199).
  struct Case {
    wxRect window, stored;
  } cases[] = {
      {{-10, 5, 300, 200}, {0, 5, 290, 200}},   // the right edge stays: the width shrinks
      {{-25, 5, 300, 200}, {-25, 5, 300, 200}},
      {{-19, -1, 300, 200}, {0, 0, 281, 199}},
      {{-20, -20, 300, 200}, {-20, -20, 300, 200}},
      {{40, 30, 300, 200}, {40, 30, 300, 200}},
  };
  for (const Case& c : cases) EXPECT_EQ(StoredWindowRect(c.window), c.stored) << c.window.x << "," << c.window.y;
}

TEST(WinUtilsPosition, StoredPlacesAreKeptOnAVisibleDisplay) {
  // A window lying wholly on one display keeps its place, even outside the work area, as the one
  // at 2000 on the second display does. Any other window is moved into the work area: 1920 - 400 =
  // 1520 across, 1040 - 300 = 740 down. One that straddles two displays is moved too, and one too
  // large for the work area goes to its top left corner. Only a position comes back, not a new
  // size.
  const wxRect left(0, 0, 1920, 1080), right(1920, 0, 1280, 1024);
  const wxRect work(0, 0, 1920, 1040);  // the nearest display less its panel
  struct Case {
    const char* what;
    wxRect stored;
    std::vector<wxRect> displays;
    wxPoint want;
  } cases[] = {
      {"inside", {100, 100, 400, 300}, {left}, {100, 100}},
      {"over the right edge", {1800, 100, 400, 300}, {left}, {1520, 100}},
      {"below the bottom", {100, 900, 400, 300}, {left}, {100, 740}},
      {"larger than the work area", {-50, -60, 2500, 1500}, {left}, {0, 0}},
      {"wholly on the second display", {2000, 50, 800, 600}, {left, right}, {2000, 50}},
      {"across both displays", {1800, 50, 400, 300}, {left, right}, {1520, 50}},
      {"no display left", {2000, 50, 800, 600}, {left}, {1120, 50}},
  };
  for (const Case& c : cases) EXPECT_EQ(KeepOnDisplays(c.stored, c.displays, work), c.want) << c.what;
}

TEST(WinUtilsPosition, ProfileRoundTripAndState) {
  ScopedProfile profile;
  // The state starts at 9 to show that it is written even when no position is found.
  int left = 0, top = 0, width = 0, height = 0, state = 9;
  EXPECT_FALSE(ReadWindowPosition("Find", left, top, width, height, state));
  EXPECT_EQ(state, 0);

  // The stored text is left, top, width and height, separated by blanks. The maximised flag is a
  // separate entry under the same window name.
  WriteWindowPosition("Find", StoredWindowRect(wxRect(-10, 20, 300, 200)), true);
  EXPECT_EQ(GetProfileString("Window Positions", "Find"), "0 20 290 200");
  EXPECT_EQ(GetProfileString("Window Maximised", "Find"), "TRUE");
  ASSERT_TRUE(ReadWindowPosition("Find", left, top, width, height, state));
  EXPECT_EQ(wxRect(left, top, width, height), wxRect(0, 20, 290, 200));
  EXPECT_EQ(state, 1);

  // Writing false has to undo the TRUE stored above, or the window would still be read as
  // maximised. Negative places survive the round trip.
  WriteWindowPosition("Find", wxRect(-30, -40, 500, 400), false);
  ASSERT_TRUE(ReadWindowPosition("Find", left, top, width, height, state));
  EXPECT_EQ(wxRect(left, top, width, height), wxRect(-30, -40, 500, 400));
  EXPECT_EQ(state, 0);
  // Minimised is only read; maximised wins over it.
  WriteProfileString("Window Minimised", "Find", "TRUE");
  // The states are 1 for maximised, 0 for normal and -1 for minimised.
  ASSERT_TRUE(ReadWindowPosition("Find", left, top, width, height, state));
  EXPECT_EQ(state, -1);
  WriteProfileString("Window Maximised", "Find", "TRUE");
  ReadWindowPosition("Find", left, top, width, height, state);
  EXPECT_EQ(state, 1);
}

TEST(WinUtilsPosition, ValuesWithoutFourIntegersAreNotFound) {
  ScopedProfile profile;
  // The sevens are markers. "10 20 30 x" begins with three good numbers, so left would change if
  // values were handed out before all four had been read.
  int left = 7, top = 7, width = 7, height = 7, state = 0;
  for (const char* value : {"10 20", "a b c d", "10 20 30 x", " "}) {
    WriteProfileString("Window Positions", "Odd", value);
    EXPECT_FALSE(ReadWindowPosition("Odd", left, top, width, height, state)) << value;
    EXPECT_EQ(left, 7) << "outputs are left alone";
  }
}

// ---- "GeneralInfo" ----------------------------------------------------------------------------

TEST(WinUtilsGeneralInfo, UserNameAccountAndLanguages) {
  ScopedProfile profile;
  EXPECT_FALSE(HasProfileUserName());
  EXPECT_EQ(GetProfileUserName(), "");
  SetProfileUserName(wxString::FromUTF8("Jiří Novák"));
  EXPECT_TRUE(HasProfileUserName());
  EXPECT_EQ(GetProfileUserName(), wxString::FromUTF8("Jiří Novák"));
  EXPECT_EQ(GetProfileString("GeneralInfo", "UserName"), wxString::FromUTF8("Jiří Novák"));

  // The account's secret is stored scrambled and read back plain; the others as they are.
  const wxString secret = wxString::FromUTF8("s3cr€t Z!");
  // Scrambling is its own inverse, so the same function serves for writing and reading. Changing
  // it so that two passes no longer cancel out would make secrets already stored unreadable.
  EXPECT_NE(ScrambleServiceSecret(secret), secret);
  EXPECT_EQ(ScrambleServiceSecret(ScrambleServiceSecret(secret)), secret);
  WriteProfileString("GeneralInfo", "PallexUserName", "translator");
  WriteProfileString("GeneralInfo", "PallexUserName2", ScrambleServiceSecret(secret));
  ServiceAccount account = ReadServiceAccount();
  EXPECT_EQ(account.name, "translator");
  EXPECT_EQ(account.secret, secret);
  // No address was written, and a missing entry reads as empty.
  EXPECT_EQ(account.address, "");

  wxString sourceKey, targetKey, source, target;
  // With nothing set in the profile, both keys are the "_Auto" ones.
  GetTranslateLanguageKeys(sourceKey, targetKey);
  EXPECT_EQ(sourceKey, "SourceLang_Auto");
  EXPECT_EQ(targetKey, "TargetLang_Auto");
  SaveTranslateLanguages("de", "fr");
  // The two languages are saved independently: "de" remains from the first call while "en"
  // replaces "fr".
  SaveTranslateLanguages("", "en");  // an empty one is not written
  LoadTranslateLanguages(source, target);
  EXPECT_EQ(source, "de");
  EXPECT_EQ(target, "en");
}

// ---- Installer settings -------------------------------------------------------------------------

TEST(WinUtilsInstaller, PerUserFirstThenInstallationThenDefault) {
  ScopedProfile profile;
  const std::string installation = profile.dir.file("installer.ini");
  // The section is "SOFTWARE/" plus the two names given to ReadRegistrySetting. "(Default)" is the
  // entry read when the pointer to the value's name is null.
  std::ofstream(installation) << "[SOFTWARE/Dravik/TaveloPDF]\nGUILangName=deu\nCheckForUpdates=false\n"
                              << "Long=x\n[SOFTWARE/Classes/TaveloPDF.Document]\n(Default)=true\n";
  // The variable names the folder in which installer.ini is looked for, so it must be set before
  // the first read.
  ScopedEnv common("TAVELO_COMMON_DATA", profile.dir.path.c_str());
  WriteProfileString("SOFTWARE/Dravik/TaveloPDF", "GUILangName", "ces");
  WriteProfileString("SOFTWARE/Dravik/TaveloPDF", "Long", wxString('y', 512));

  wxString result;
  const wxString lang = "GUILangName", updates = "CheckForUpdates", printer = "PDFPrinter", longValue = "Long";
  EXPECT_EQ(ReadRegistrySetting(result, "Dravik", "TaveloPDF", &lang), "ces");  // both: the user's
  // The user's profile has no such entry, so the installation's "false" wins over the default
  // "true" passed in.
  EXPECT_EQ(ReadRegistrySetting(result, "Dravik", "TaveloPDF", &updates, "true"), "false");
  // Neither place has this entry, so the default is returned and also left in result.
  EXPECT_EQ(ReadRegistrySetting(result, "Dravik", "TaveloPDF", &printer, "false"), "false");
  EXPECT_EQ(result, "false");
  // 512 characters are not taken from the user's profile: the installation's value is.
  EXPECT_EQ(ReadRegistrySetting(result, "Dravik", "TaveloPDF", &longValue), "x");
  EXPECT_EQ(ReadRegistrySetting(result, "Classes", "TaveloPDF.Document", nullptr, "false"), "true");
  EXPECT_EQ(ReadRegistrySetting(result, "Classes", "Other.Document", nullptr, "false"), "false");

  // The same setting read "false" above. It now gives the default, so the installation's file is
  // not remembered between calls.
  std::filesystem::remove(installation);
  EXPECT_EQ(ReadRegistrySetting(result, "Dravik", "TaveloPDF", &updates, "true"), "true");
}

// ---- Fonts folder and the engine's glue -------------------------------------------------------

TEST(WinUtilsSystem, FontsFolderExistsAndGlueWithoutApplication) {
  // The path is allocated for the caller, who releases it with free.
  char* fonts = getSystemFontPath();
  ASSERT_NE(fonts, nullptr);
  EXPECT_TRUE(dvkIsFolder(fonts)) << fonts;
  free(fonts);
  // The tests have no application object.
  EXPECT_EQ(GetNewDocumentTemplatePath(), nullptr);
  EXPECT_EQ(GetUntitledDocumentNumber(), 0);
}

TEST(WinUtilsSystem, UntitledNumberAndTemplateComeFromTheApplication) {
  // The object is only constructed and registered, never started, which is enough for the two
  // functions that look it up.
  auto* app = new COrvaloUnekApp;
  wxApp::SetInstance(app);
  EXPECT_EQ(GetUntitledDocumentNumber(), 0);
  app->m_nUntitledCount = 3;
  EXPECT_EQ(GetUntitledDocumentNumber(), 3);
  app->m_bCreatingNewDoc = true;  // the document being made counts
  // Three already counted plus the one in the making give 4.
  EXPECT_EQ(GetUntitledDocumentNumber(), 4);
  ichar* path = GetNewDocumentTemplatePath();
  ASSERT_NE(path, nullptr);
  EXPECT_TRUE(wxStringFromIstr(path).EndsWith("/fonts/New Document.pdt")) << wxStringFromIstr(path);
  free(path);
  // The instance is cleared before the object is deleted, so that no later lookup reaches a dead
  // application.
  wxApp::SetInstance(nullptr);
  delete app;
}

}  // namespace

// The folder chooser centred over its owner: the halves are taken with a shift, so a negative sum
// rounds down, and nothing keeps the window on a display or inside its owner.
TEST(WinUtilsPosition, FolderChooserCentresOverItsOwner) {
  // The chooser's own position plays no part: 7 and 9 in the second row leave the result at 200,
  // 150. In the third row -601 + (600 - 301) / 2 is -451.5, which becomes -452. A chooser larger
  // than its owner sticks out equally on both sides: 100 + (200 - 400) / 2 = 0.
  struct Case {
    const char* what;
    wxRect owner, chooser;
    wxPoint want;
  } const cases[] = {
      {"inside", {100, 50, 800, 600}, {0, 0, 400, 300}, {300, 200}},
      {"half pixel dropped", {0, 0, 801, 601}, {7, 9, 400, 300}, {200, 150}},
      {"left of the first display", {-601, 0, 600, 500}, {0, 0, 301, 200}, {-452, 150}},
      {"wider and taller than the owner", {100, 100, 200, 100}, {0, 0, 400, 300}, {0, 0}},
      {"owner partly off the display", {-500, -300, 400, 300}, {0, 0, 200, 100}, {-400, -200}},
  };
  for (const Case& c : cases) EXPECT_EQ(CentredOnParent(c.owner, c.chooser), c.want) << c.what;
  // A null window is answered with false.
  EXPECT_FALSE(CentreWindowOnParent(nullptr));
}
