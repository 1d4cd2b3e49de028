// The program among the desktop's applications: the Exec quoting, the entry judged by
// desktop-file-validate, its install into a data folder of the test's own (written once, the icon
// beside it), and the default PDF program left alone until it is asked for (xdg-mime).
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>

#include "platform/desktopentry.h"
#include "testutil.h"
#include "tool_testutil.h"

namespace {

TEST(DesktopEntry, ExecArgumentsAreQuotedAndEscapedAsTheFormatAsks) {
  struct Case {
    const char* argument;
    const char* written;
  };
  const Case cases[] = {
      {"/usr/bin/TaveloPDF", "/usr/bin/TaveloPDF"},
      {"/opt/Tavelo PDF/TaveloPDF", "\"/opt/Tavelo PDF/TaveloPDF\""},
      {"*print", "\"*print\""},
      {"/a/100%/b", "/a/100%%/b"},
      {"/a/$HOME/`x`", "\"/a/\\\\$HOME/\\\\`x\\\\`\""},  // escaped in the quotes, then as a value
      {"/a/\"q\"", "\"/a/\\\\\"q\\\\\"\""},
      {"/a\\b", "\"/a\\\\\\\\b\""},
      {"", "\"\""},
  };
  for (const Case& c : cases) EXPECT_EQ(DesktopExecArgument(c.argument), c.written) << c.argument;
}

TEST(DesktopEntry, TheEntryIsValidAndInstalledOnceWithItsIcon) {
  TempDir home;
  ScopedEnv h{"HOME", home.path.c_str()}, data{"XDG_DATA_HOME", home.file("data").c_str()},
      config{"XDG_CONFIG_HOME", home.file("config").c_str()};
  const std::string program = home.file("Tavelo PDF/TaveloPDF");
  const std::string icon = home.file("icon.svg");
  writeFile(icon, "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"8\" height=\"8\"/>\n");
  ASSERT_EQ(InstallDesktopEntry(program, "TaveloPDF", icon), 0);
  const std::string entry = home.file("data/applications/tavelopdf.desktop");
  const std::string text = readFile(entry);
  EXPECT_NE(text.find("\nExec=\"" + program + "\" %f\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\nExec=\"" + program + "\" %f \"*print\"\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\nMimeType=application/pdf;\n"), std::string::npos) << text;
  EXPECT_EQ(readFile(home.file("data/icons/hicolor/scalable/apps/tavelopdf.svg")), readFile(icon));
  if (have("desktop-file-validate")) {
    const ToolRun check = run("desktop-file-validate " + q(entry));
    EXPECT_EQ(check.status, 0) << check.out;
    EXPECT_EQ(check.out, "");
  }

  // The same entry again is not written again.
  struct stat before {}, after {};
  ASSERT_EQ(stat(entry.c_str(), &before), 0);
  ASSERT_EQ(InstallDesktopEntry(program, "TaveloPDF", icon), 0);
  ASSERT_EQ(stat(entry.c_str(), &after), 0);
  EXPECT_EQ(before.st_ino, after.st_ino);
  // Another program path is.
  ASSERT_EQ(InstallDesktopEntry("/usr/bin/TaveloPDF", "TaveloPDF", icon), 0);
  EXPECT_NE(readFile(entry).find("\nExec=/usr/bin/TaveloPDF %f\n"), std::string::npos);
  EXPECT_FALSE(exists(entry + ".new"));
}

TEST(DesktopEntry, TheDefaultPdfProgramChangesOnlyWhenAskedFor) {
  if (!have("xdg-mime")) GTEST_SKIP() << "xdg-mime (xdg-utils) is needed";
  TempDir home;
  // The system's folders hold another PDF viewer, the default.
  run("mkdir -p " + q(home.file("system/applications")));
  writeFile(home.file("system/applications/viewer.desktop"),
            "[Desktop Entry]\nType=Application\nName=Viewer\nExec=true %f\nMimeType=application/pdf;\n");
  writeFile(home.file("system/applications/mimeapps.list"), "[Default Applications]\napplication/pdf=viewer.desktop\n");
  ScopedEnv h{"HOME", home.path.c_str()}, data{"XDG_DATA_HOME", home.file("data").c_str()},
      config{"XDG_CONFIG_HOME", home.file("config").c_str()}, desktop{"XDG_CURRENT_DESKTOP", nullptr},
      dirs{"XDG_DATA_DIRS", home.file("system").c_str()}, configDirs{"XDG_CONFIG_DIRS", home.file("none").c_str()};
  const std::string query = "xdg-mime query default application/pdf";
  ASSERT_EQ(run(query).out, "viewer.desktop\n");
  // xdg-mime passes over defaults whose program is not there: both name one that is.
  ASSERT_EQ(InstallDesktopEntry("/bin/cat", "TaveloPDF", ""), 0);
  EXPECT_FALSE(IsDefaultPdfProgram());
  EXPECT_EQ(run(query).out, "viewer.desktop\n");
  ASSERT_EQ(MakeDefaultPdfProgram(), 0);
  EXPECT_TRUE(IsDefaultPdfProgram());
  EXPECT_EQ(run(query).out, "tavelopdf.desktop\n");
}

}  // namespace
