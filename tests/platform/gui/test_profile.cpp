// The profile file: values round trip, the file's place and modes, numbers in any locale.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <clocale>
#include <string>

#include "platform/gui/profile.h"
#include "tool_testutil.h"
#include "platform/gui/profile_testutil.h"

namespace {
// Points the profile at a fresh file for one test.
int modeOf(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? int(st.st_mode & 0777) : -1;
}
}  // namespace

TEST(Profile, ValuesSurviveAReopenAndMissingOnesGiveTheFallback) {
  ScopedProfile p;
  EXPECT_EQ(GetProfileInt("Settings", "UseRibbons", 7), 7);
  EXPECT_FALSE(exists(p.path));  // reading makes no file
  EXPECT_TRUE(WriteProfileInt("Settings", "UseRibbons", 0));
  EXPECT_TRUE(WriteProfileInt("FirstBoot", "NofRuns", -2147483647 - 1));
  // Names as the Parts give them: blanks, and a '/' that must stay part of the name.
  EXPECT_TRUE(WriteProfileString("Window Positions", "Find/Replace", "10,20"));
  // A history: items each followed by a line break; blanks at the ends; quotes and backslashes.
  const wxString history = wxString::FromUTF8("  first\nsécond \"x\" C:\\dir\n");
  EXPECT_TRUE(WriteProfileString("Find Replace", "History", history));
  p.Reopen();
  EXPECT_EQ(GetProfileInt("Settings", "UseRibbons", 1), 0);
  EXPECT_EQ(GetProfileInt("FirstBoot", "NofRuns", 0), -2147483647 - 1);
  EXPECT_EQ(GetProfileString("Window Positions", "Find/Replace"), "10,20");
  EXPECT_EQ(GetProfileString("Window Positions", "Find"), "");
  EXPECT_EQ(GetProfileString("Find Replace", "History"), history);
  EXPECT_EQ(GetProfileString("Find Replace", "Missing", "dflt"), "dflt");
  // The file is readable as an INI file with the Parts' section names.
  std::string text = readFile(p.path);
  EXPECT_NE(text.find("[Settings]"), std::string::npos) << text;
  EXPECT_NE(text.find("UseRibbons=0"), std::string::npos) << text;
}

TEST(Profile, FileIsTheUsersAloneInAPrivateFolder) {
  ScopedProfile p;
  ASSERT_TRUE(WriteProfileString("GUILang", "Name", "csy"));
  EXPECT_EQ(modeOf(p.dir.file("cfg")), 0700);
  EXPECT_EQ(modeOf(p.path), 0600);
}

TEST(Profile, DefaultFileLiesInTheXdgConfigFolder) {
  TempDir dir;
  ScopedEnv xdg("XDG_CONFIG_HOME", dir.path.c_str());
  ProfileSetPath(wxString());
  EXPECT_EQ(ProfileGetPath(), wxString::FromUTF8(dir.path + "/TaveloPDF/TaveloPDF.ini"));
  ASSERT_TRUE(WriteProfileInt("Settings", "RevertToObject", 1));
  EXPECT_EQ(modeOf(dir.path + "/TaveloPDF"), 0700);
  EXPECT_NE(readFile(dir.path + "/TaveloPDF/TaveloPDF.ini").find("RevertToObject=1"), std::string::npos);
  {
    ScopedEnv noXdg("XDG_CONFIG_HOME", nullptr);
    ScopedEnv home("HOME", dir.path.c_str());
    ProfileSetPath(wxString());
    EXPECT_EQ(ProfileGetPath(), wxString::FromUTF8(dir.path + "/.config/TaveloPDF/TaveloPDF.ini"));
  }
  ProfileSetPath(wxString());
}

TEST(Profile, NumbersDoNotFollowADecimalCommaLocale) {
  ScopedProfile p;
  std::string old = setlocale(LC_ALL, nullptr);
  if (!setlocale(LC_ALL, "de_DE.UTF-8")) GTEST_SKIP() << "de_DE.UTF-8 is not installed";
  EXPECT_TRUE(WriteProfileDouble("AppearancePrefs", "Zoom", 1.5));
  EXPECT_TRUE(WriteProfileInt("AppearancePrefs", "Width", 1234567));
  p.Reopen();
  EXPECT_EQ(GetProfileDouble("AppearancePrefs", "Zoom", 0), 1.5);
  EXPECT_EQ(GetProfileInt("AppearancePrefs", "Width", 0), 1234567);
  setlocale(LC_ALL, old.c_str());
  std::string text = readFile(p.path);
  EXPECT_NE(text.find("Zoom=1.5"), std::string::npos) << text;
  EXPECT_NE(text.find("Width=1234567"), std::string::npos) << text;
}

TEST(Profile, ValuesThatAreNotNumbersGiveTheFallback) {
  ScopedProfile p;
  ASSERT_TRUE(WriteProfileString("S", "x", ""));  // makes the folder and file
  writeFile(p.path,
            "[S]\nblank=\nword=abc\ntail=12abc\nbig=99999999999\nspaced= 42 \nplus=+5\ncomma=1,5\nhex=0x10\n");
  p.Reopen();
  struct Case {
    const char* key;
    int expect;
  } cases[] = {{"blank", -1}, {"word", -1}, {"tail", -1}, {"big", -1},
               {"spaced", 42}, {"plus", 5},  {"comma", -1}, {"hex", -1}};
  for (const Case& c : cases) EXPECT_EQ(GetProfileInt("S", c.key, -1), c.expect) << c.key;
  EXPECT_EQ(GetProfileDouble("S", "comma", -1), -1);
}

TEST(Profile, EmptyNamesAndAnUnwritableFolderFail) {
  ScopedProfile p;
  EXPECT_FALSE(WriteProfileInt("", "k", 1));
  EXPECT_FALSE(WriteProfileInt("S", "", 1));
  EXPECT_EQ(GetProfileInt("", "k", 3), 3);
  // A file where the folder should be: nothing can be written.
  TempDir dir;
  writeFile(dir.file("blocker"), "x");
  ProfileSetPath(wxString::FromUTF8(dir.file("blocker/TaveloPDF.ini")));
  EXPECT_FALSE(WriteProfileInt("S", "k", 1));
  // Back to the fixture's file before the folder goes: the flush at its end would make the
  // vanished folder again.
  ProfileSetPath(wxString::FromUTF8(p.path));
}
