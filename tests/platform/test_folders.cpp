/*
 * Checks where the user, common, program and data folders come from, and how GetAppFile and
 * GetAppFolder build on them. FolderTest starts each case with only HOME set, inside a temporary
 * folder, so the fallbacks apply until a test sets a variable of its own. Plain files put in the
 * way of a folder provoke the failures, which the folder functions report as errno values and the
 * path functions as empty text.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include "platform/appfolders.h"
#include "platform/folders.h"
#include "testutil.h"

namespace fs = std::filesystem;

namespace {


// Folds status and path into one string, so a single comparison covers both: success gives the
// path, and a status of 20 would give "error 20".
std::string get(int (*function)(char*, size_t)) {
  char path[512];
  int status = function(path, sizeof path);
  return status ? "error " + std::to_string(status) : std::string(path);
}

mode_t modeOf(const std::string& path) {
  struct stat status;
  return stat(path.c_str(), &status) == 0 ? status.st_mode & 0777 : 0;
}

std::string exeFolder() {
  char exe[PATH_MAX];
  // readlink does not terminate the text, so its length n decides how much of exe is used. On
  // failure n is -1 and the folder comes out empty.
  ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  return fs::path(std::string(exe, n > 0 ? static_cast<size_t>(n) : 0)).parent_path().string();
}

// A sandbox for the user's folders: HOME and the XDG variables point into a temporary folder.
struct FolderTest : ::testing::Test {
  TempDir home;
  ScopedEnv h{"HOME", nullptr}, data{"XDG_DATA_HOME", nullptr}, config{"XDG_CONFIG_HOME", nullptr},
      common{"TAVELO_COMMON_DATA", nullptr}, program{"TAVELO_PROGRAM_DIR", nullptr},
      dataDir{"TAVELO_DATA_DIR", nullptr};
  // Runs after the ScopedEnv members are constructed, so HOME ends up as the temporary folder and
  // the other variables keep their nullptr.
  void SetUp() override { setenv("HOME", home.path.c_str(), 1); }
};
}  // namespace

TEST_F(FolderTest, UserFoldersFollowTheXdgRules) {
  EXPECT_EQ(get(platUserDataFolder), home.path + "/.local/share/TaveloPDF");
  EXPECT_EQ(get(platUserConfigFolder), home.path + "/.config/TaveloPDF");
  // Nothing in the test made these folders: the two lookups above created them, with rights for
  // the owner alone.
  EXPECT_EQ(modeOf(home.path + "/.local/share/TaveloPDF"), 0700u);
  EXPECT_EQ(modeOf(home.path + "/.config/TaveloPDF"), 0700u);
  EXPECT_EQ(get(platHomeFolder), home.path);

  // The slash at the end must not be doubled in the answer: "/d/" gives "/d/TaveloPDF".
  setenv("XDG_DATA_HOME", (home.path + "/d/").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (home.path + "/c").c_str(), 1);
  EXPECT_EQ(get(platUserDataFolder), home.path + "/d/TaveloPDF");
  EXPECT_EQ(get(platUserConfigFolder), home.path + "/c/TaveloPDF");
  EXPECT_TRUE(fs::is_directory(home.path + "/d/TaveloPDF"));
  // A relative value is not a base folder (the XDG rules say to ignore it).
  setenv("XDG_DATA_HOME", "relative", 1);
  EXPECT_EQ(get(platUserDataFolder), home.path + "/.local/share/TaveloPDF");

  // A file in the way is an error, not a wrong folder.
  std::ofstream(home.path + "/blocked") << "x";
  setenv("XDG_DATA_HOME", (home.path + "/blocked").c_str(), 1);
  EXPECT_EQ(get(platUserDataFolder), "error " + std::to_string(ENOTDIR));
  char tiny[4];
  // The base is made usable again first, so that ERANGE can only come from the 4-byte buffer and
  // not from the blocked folder.
  setenv("XDG_DATA_HOME", (home.path + "/d").c_str(), 1);
  EXPECT_EQ(platUserDataFolder(tiny, sizeof tiny), ERANGE);
  EXPECT_EQ(platUserDataFolder(nullptr, 10), EINVAL);
}

TEST_F(FolderTest, CommonDataFolderFallsBackToThePerUserFolder) {
  setenv("TAVELO_COMMON_DATA", (home.path + "/common/TaveloPDF").c_str(), 1);
  EXPECT_EQ(get(platCommonDataFolder), home.path + "/common/TaveloPDF");
  EXPECT_TRUE(fs::is_directory(home.path + "/common/TaveloPDF"));
  std::ofstream(home.path + "/file") << "x";
  // The parent is now a plain file, so the common folder cannot be created. The answer is then the
  // per-user folder and status 0, not an error as for platUserDataFolder.
  setenv("TAVELO_COMMON_DATA", (home.path + "/file/TaveloPDF").c_str(), 1);
  EXPECT_EQ(get(platCommonDataFolder), home.path + "/.local/share/TaveloPDF");
}

TEST_F(FolderTest, ProgramAndDataFolders) {
  EXPECT_EQ(get(platProgramFolder), exeFolder());
  // The variable wins over the running program's own folder and loses its final slash, so that
  // names can be joined with "/".
  setenv("TAVELO_PROGRAM_DIR", "/opt/tavelo/bin/", 1);
  EXPECT_EQ(get(platProgramFolder), "/opt/tavelo/bin");
  // With TAVELO_DATA_DIR unset the answer is the source tree's data folder, and the program folder
  // set just above does not change it.
  EXPECT_EQ(get(platDataFolder), taveloSourceDataDir());
  setenv("TAVELO_DATA_DIR", "/usr/share/tavelo", 1);
  EXPECT_EQ(get(platDataFolder), "/usr/share/tavelo");
}

TEST_F(FolderTest, AppFilesAndFoldersByKind) {
  setenv("TAVELO_DATA_DIR", "/data", 1);
  std::string user = home.path + "/.local/share/TaveloPDF";
  // The fixture gives TAVELO_PROGRAM_DIR no value, so the program folder is that of the running
  // test program.
  std::string program = exeFolder();
  struct Case {
    unsigned kind;
    std::string path;
  } files[] = {
      {APP_FILE_JBIG2, program + "/tvjbig2"},
      {APP_FILE_LAST_OPENED, user + "/lastFileOpened.txt"},
      {APP_FILE_NEW_DOC_TEMPLATE, "/data/fonts/New Document.pdt"},
      {APP_FILE_FONT_FAMILY_NAMES, "/data/fonts/fontFamilyNames.txt"},
      {APP_FILE_MEDIA, "/data/fonts/media.pdf"},
      {APP_FILE_OUTPUT_INTENT, "/data/fonts/outputintent.txt"},
      {0, program},
      {99, program},
  };
  // Kinds 0 and 99 name no file; they give the program folder and still return the buffer.
  for (const Case& c : files) {
    char path[APP_PATH_SIZE];
    EXPECT_EQ(GetAppFile(c.kind, path), path);
    EXPECT_EQ(std::string(path), c.path) << c.kind;
  }
  char path[APP_PATH_SIZE];
  EXPECT_EQ(GetAppFolder(APP_FOLDER_HUNSPELL, path), path);
  EXPECT_EQ(std::string(path), user + "/hunspell");
  EXPECT_EQ(GetAppFolder(APP_FOLDER_USER_DICTS, path), path);
  EXPECT_EQ(std::string(path), user + "/hunspell/tv-userdicts");
  EXPECT_FALSE(fs::exists(user + "/hunspell"));  // its users create it
  EXPECT_EQ(GetAppFolder(APP_FOLDER_PROGRAM, path), path);
  EXPECT_EQ(std::string(path), program);
  EXPECT_EQ(GetAppFolder(APP_FOLDER_USER_DATA, path), path);
  EXPECT_EQ(std::string(path), user);
  // For folders an unknown kind returns nullptr, yet the buffer is filled with the program folder,
  // so a caller has to look at the return value to notice.
  EXPECT_EQ(GetAppFolder(0, path), nullptr);
  EXPECT_EQ(std::string(path), program);
  // A null buffer gives nullptr even for a valid kind.
  EXPECT_EQ(GetAppFolder(APP_FOLDER_HUNSPELL, nullptr), nullptr);
  EXPECT_EQ(GetAppFile(APP_FILE_JBIG2, nullptr), nullptr);

  // Without a per-user folder the answer is empty, never a path from the root.
  std::ofstream(home.path + "/file") << "x";
  setenv("XDG_DATA_HOME", (home.path + "/file").c_str(), 1);
  // The result goes straight into std::string, so a failed lookup must still return the buffer,
  // with empty text, and not nullptr.
  EXPECT_EQ(std::string(GetAppFolder(APP_FOLDER_HUNSPELL, path)), "");
  EXPECT_EQ(std::string(GetAppFile(APP_FILE_LAST_OPENED, path)), "");
  // A path over 511 bytes is not cut into another path.
  std::string deep = "/" + std::string(600, 'd');
  // The folder alone has 601 characters, so the path is already too long before the file's name is
  // added.
  setenv("TAVELO_DATA_DIR", deep.c_str(), 1);
  EXPECT_EQ(std::string(GetAppFile(APP_FILE_MEDIA, path)), "");
}

// Uses no fixture and sets no provider, so it holds only while none is registered in the process.
TEST(AppShell, NoActiveDocumentWithoutTheUserInterface) {
  EXPECT_EQ(GetActiveDocPath(), nullptr);
  char name[16] = "stale";
  // The buffer comes back even without a document, with its old text cleared; a null buffer of
  // size 0 gives nullptr.
  EXPECT_EQ(GetActiveDocName(name, sizeof name), name);
  EXPECT_STREQ(name, "");
  EXPECT_EQ(GetActiveDocName(nullptr, 0), nullptr);
  EXPECT_EQ(GetNewDocTemplatePath(), nullptr);
  EXPECT_EQ(GetNewDocNumber(), 0);
}
