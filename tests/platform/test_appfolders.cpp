/*
 * Checks the paths that GetAppFolder, GetAppFile and their 16-bit forms build for the kinds they
 * know, and what the active-document and new-document calls answer with and without a registered
 * provider. The AppFolders fixture first points the base folders at a temporary folder or at fixed
 * /opt paths, so every expected string can be spelled out. Paths are worked out anew on each call,
 * which lets a test change a variable with setenv and see the next answer follow. Providers
 * outlive the test that sets them, so each such test puts nullptr back before it ends.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <climits>
#include <filesystem>
#include <string>
#include "platform/appfolders.h"
#include "runtime/global.h"
#include "runtime/ichar.h"
#include "testutil.h"

namespace fs = std::filesystem;

namespace {
// The mask drops the file type bits, so a folder with st_mode 040700 gives 0700. A path that
// cannot be read gives 0, which fails a comparison with 0700 instead of stopping the test.
mode_t modeOf(const std::string& path) {
  struct stat status;
  return stat(path.c_str(), &status) == 0 ? status.st_mode & 0777 : 0;
}

// The return value is dropped, so this cannot tell nullptr from success; only the text counts. The
// buffer starts uninitialised, so GetAppFolder has to leave a terminated string in it even when it
// has no answer.
std::string folderOf(unsigned kind) {
  char path[APP_PATH_SIZE];
  GetAppFolder(kind, path);
  return path;
}

std::string fileOf(unsigned kind) {
  char path[APP_PATH_SIZE];
  GetAppFile(kind, path);
  return path;
}

// The UTF-8 copy belongs to the caller and is freed here; text itself is left alone. A failed
// conversion becomes "", so a test that expects "" cannot tell the two apart.
std::string narrow(const ichar* text) {
  char* utf8 = istrtoUTF8Alloc(text);
  std::string out = utf8 ? utf8 : "";
  free(utf8);
  return out;
}

// A fresh HOME with every base folder of the program inside a temporary folder.
struct AppFolders : ::testing::Test {
  TempDir home;
  std::string user, common;
  ScopedEnv h{"HOME", nullptr}, data{"XDG_DATA_HOME", nullptr}, config{"XDG_CONFIG_HOME", nullptr},
      commonEnv{"TAVELO_COMMON_DATA", nullptr}, program{"TAVELO_PROGRAM_DIR", "/opt/tv/bin"},
      dataDir{"TAVELO_DATA_DIR", "/opt/tv/data"};
  // Runs after the ScopedEnv members are constructed, so these calls replace the values they gave
  // HOME and TAVELO_COMMON_DATA. user is spelled out under .local/share because XDG_DATA_HOME has
  // no value here.
  void SetUp() override {
    setenv("HOME", home.path.c_str(), 1);
    user = home.path + "/.local/share/TaveloPDF";
    common = home.path + "/common";
    setenv("TAVELO_COMMON_DATA", common.c_str(), 1);
  }
};
}  // namespace

TEST_F(AppFolders, EveryFolderKindHasItsPlace) {
  const std::string program = "/opt/tv/bin", data = "/opt/tv/data";
  const std::string table[] = {
      "",  // 0: not a kind
      program,
      user,
      common,
      user + "/sigtemp",
      "/usr/share/poppler/cMap",
      data + "/unimaps/unifont",
      data + "/watermarks-EN",  // no engine context yet: the language is "EN"
      data + "/Translation Support",
      program + "/SolidFramework/Win32",
      user + "/hunspell",
      user + "/hunspell/tv-userdicts",
      user + "/signatures",
      data + "/hyphenation",
      user + "/font-preview",
      user + "/font-select",
      data + "/extrafonts",
      data + "/fonts",
      user + "/font-example",
      data + "/stamps-EN",
      data + "/fonts/icons",
  };
  // The kind is the index into table, so the order of the rows matters and row 0 is never
  // compared. The bound is APP_FOLDER_LAST, not the table's size: a new kind needs its own row, or
  // table[kind] reads past the end.
  for (unsigned kind = 1; kind <= APP_FOLDER_LAST; ++kind) {
    char path[APP_PATH_SIZE];
    // This compares addresses, not text: on success the caller's own buffer comes back. The text
    // is compared on the next line through std::string.
    EXPECT_EQ(GetAppFolder(kind, path), path) << kind;
    EXPECT_EQ(std::string(path), table[kind]) << kind;
    ichar wide[APP_PATH_SIZE];
    EXPECT_EQ(GetAppFolderW(kind, wide), wide);
    EXPECT_EQ(narrow(wide), table[kind]) << kind;
  }
  // Kind 0 and kinds above 20 answer NULL and leave the program folder.
  for (unsigned kind : {0u, 21u, 1000u}) {
    // The old text shows that the buffer is really rewritten although the call answers nullptr.
    char path[APP_PATH_SIZE] = "stale";
    EXPECT_EQ(GetAppFolder(kind, path), nullptr);
    EXPECT_EQ(std::string(path), program);
    ichar wide[APP_PATH_SIZE];
    // Unlike the narrow form, the returned pointer itself is read here, so for an unknown kind it
    // has to lead to the program folder's text.
    EXPECT_EQ(narrow(GetAppFolderW(kind, wide)), program);
  }
  // The per-user folder is private; the sub-folders are left to their users.
  EXPECT_EQ(modeOf(user), 0700u);
  // SetUp only composes the names of the user and common folders; asking for their paths is what
  // created them.
  EXPECT_TRUE(fs::is_directory(common));
  // Both were asked for in the loop above, as kinds 12 and 4, and still must not exist.
  EXPECT_FALSE(fs::exists(user + "/signatures"));
  EXPECT_FALSE(fs::exists(user + "/sigtemp"));
}

TEST_F(AppFolders, EveryFileKindHasItsPlace) {
  const std::string program = "/opt/tv/bin", data = "/opt/tv/data";
  // Numbers without a file (0, 2, 20, 27, 32) give the bare program folder and still return the
  // buffer, where GetAppFolder returns nullptr. The two lang paths keep a literal %s for the
  // caller to fill in, while the welcome file already carries its language.
  struct Case {
    unsigned kind;
    std::string path;
  } cases[] = {
      {0, program},
      {APP_FILE_FIX_PRINTER, program + "/fixprinter"},
      {2, program},
      {APP_FILE_AUTOTRANS_CONFIG, data + "/autotransXML.cfg"},
      {APP_FILE_CMYK_PROFILE, data + "/profiles/USWebCoatedSWOP.icc"},
      {APP_FILE_USER_PREFS, home.path + "/.config/TaveloPDF/Corvane PDF.cfg"},
      {APP_FILE_DEFAULT_PREFS, data + "/Corvane PDF.cfg"},
      {APP_FILE_EXPORT_CONFIG, data + "/OrvaloX.cfg"},
      {APP_FILE_STAMP_DOC, data + "/stamp.pdf"},
      {APP_FILE_EPUB_CSS_CONFIG, data + "/epubcss.cfg"},
      {APP_FILE_EPUB_CONFIG, data + "/epub.cfg"},
      {APP_FILE_FONT_PATH, data + "/fontpath.txt"},
      {APP_FILE_JBIG2, program + "/tvjbig2"},
      {APP_FILE_FONT_NAMES, data + "/fontnames.txt"},
      {APP_FILE_OCR_DATA, data + "/SolidFramework/tessdata"},
      {APP_FILE_KIT_WATERMARK, data + "/vuve-solid-watermark.pngt"},
      {APP_FILE_FONT_CACHE, user + "/fontcache"},
      {APP_FILE_LAST_OPENED, user + "/lastFileOpened.txt"},
      {APP_FILE_CHARSET_DOC, common + "/fonts/characterset.pdf"},
      {APP_FILE_SIGNATURE_TRUST, user + "/signaturetrust.xml"},  // the user's, even where common is writable
      {20, program},
      {APP_FILE_PRODUCT_DATA, common + "/Corvane PDF.dat"},
      {APP_FILE_WORD_MAP, data + "/wordmap.txt"},
      {APP_FILE_FONTS_INDEX, data + "/fonts/fonts.dir"},
      {APP_FILE_WELCOME, data + "/welcome-EN.pdf"},
      {APP_FILE_GUI_LANGUAGE, data + "/lang/ui-%s.txt"},
      {APP_FILE_MESSAGE_TABLE, data + "/lang/gstr-%s.txt"},
      {27, program},
      {APP_FILE_NEW_DOC_TEMPLATE, data + "/fonts/New Document.pdt"},
      {APP_FILE_FONT_FAMILY_NAMES, data + "/fonts/fontFamilyNames.txt"},
      {APP_FILE_MEDIA, data + "/fonts/media.pdf"},
      {APP_FILE_OUTPUT_INTENT, data + "/fonts/outputintent.txt"},
      {32, program},
  };
  for (const Case& c : cases) {
    char path[APP_PATH_SIZE];
    EXPECT_EQ(GetAppFile(c.kind, path), path);
    EXPECT_EQ(std::string(path), c.path) << c.kind;
    ichar wide[APP_PATH_SIZE];
    EXPECT_EQ(GetAppFileW(c.kind, wide), wide);
    EXPECT_EQ(narrow(wide), c.path) << c.kind;
  }
  EXPECT_EQ(GetAppFileW(APP_FILE_MEDIA, nullptr), nullptr);
  EXPECT_EQ(GetAppFolderW(APP_FOLDER_FONTS, nullptr), nullptr);
}

TEST_F(AppFolders, LanguageFoldersFollowTheEngineLanguage) {
  SetAppLanguageProvider(dvkGlobalGetLanguage);
  EXPECT_EQ(folderOf(APP_FOLDER_WATERMARKS), "/opt/tv/data/watermarks-EN");  // no engine context yet
  {
    // The language lives in the engine context, so the context has to exist before
    // dvkGlobalSetLanguage. The code then goes into the names unchanged: "deu" turns watermarks-EN
    // into watermarks-deu.
    ScopedGlobal global;
    dvkGlobalSetLanguage("deu");
    EXPECT_EQ(folderOf(APP_FOLDER_WATERMARKS), "/opt/tv/data/watermarks-deu");
    EXPECT_EQ(folderOf(APP_FOLDER_STAMPS), "/opt/tv/data/stamps-deu");
    EXPECT_EQ(fileOf(APP_FILE_WELCOME), "/opt/tv/data/welcome-deu.pdf");
  }
  SetAppLanguageProvider(nullptr);
}

TEST_F(AppFolders, WidePathsKeepNonAsciiNamesAndRefuseWhatDoesNotFit) {
  setenv("TAVELO_DATA_DIR", "/opt/Čeština/数据", 1);
  ichar wide[APP_PATH_SIZE];
  GetAppFolderW(APP_FOLDER_FONTS, wide);
  EXPECT_EQ(narrow(wide), "/opt/Čeština/数据/fonts");
  // Index 5 follows the five characters of "/opt/". The letter takes two bytes in UTF-8 but one
  // 16-bit unit, so this shows that the text was decoded and not widened byte by byte.
  EXPECT_EQ(wide[5], u'Č');
  // A character beyond 16 bits takes a surrogate pair; bytes that are no UTF-8 become U+FFFD.
  setenv("TAVELO_DATA_DIR", "/\xF0\x9F\x93\x84\xFF\xC3", 1);
  GetAppFolderW(APP_FOLDER_FONTS, wide);
  // The last byte, 0xC3, announces a second byte but meets the '/' of "/fonts". It becomes one
  // U+FFFD and the slash survives, which gives 1 + 2 + 2 + 6 = 11 units.
  EXPECT_EQ(std::u16string(wide), u"/\U0001F4C4\uFFFD\uFFFD/fonts");

  // 170 three-byte characters fit in 512 bytes only as 16-bit text: both forms agree on empty.
  std::string deep = "/";
  // deep comes to 1 + 170 * 3 = 511 bytes, and "/fonts/media.pdf" brings it to 527. As 16-bit text
  // the same path has only 171 + 16 = 187 units and would fit.
  for (int i = 0; i < 170; ++i) deep += "数";
  setenv("TAVELO_DATA_DIR", deep.c_str(), 1);
  EXPECT_EQ(fileOf(APP_FILE_MEDIA), "");
  EXPECT_EQ(narrow(GetAppFileW(APP_FILE_MEDIA, wide)), "");
  // A program folder that fills the buffer leaves an unknown kind empty, never cut.
  setenv("TAVELO_PROGRAM_DIR", ("/" + std::string(520, 'p')).c_str(), 1);
  char path[APP_PATH_SIZE] = "stale";
  EXPECT_EQ(GetAppFolder(0, path), nullptr);
  EXPECT_STREQ(path, "");
}

TEST_F(AppFolders, DictionaryFolders) {
  char all[APP_PATH_SIZE], mine[APP_PATH_SIZE];
  GetDictionaryPath(all, mine);
  EXPECT_EQ(std::string(all), common + "/Aspell");
  EXPECT_EQ(std::string(mine), user + "/Aspell");
  GetDictionaryPath(nullptr, mine);  // either may be left out
  GetDictionaryPath(all, nullptr);
  EXPECT_EQ(std::string(all), common + "/Aspell");

  // Without a home for the user's data every per-user answer is empty, never a path from the root.
  std::string blocker = home.file("blocker");
  FILE* f = fopen(blocker.c_str(), "w");
  ASSERT_NE(f, nullptr);
  fclose(f);
  // A plain file cannot hold the TaveloPDF folder, so creating it fails even for root, whom a
  // missing write permission would not stop.
  setenv("XDG_DATA_HOME", blocker.c_str(), 1);
  GetDictionaryPath(all, mine);
  EXPECT_STREQ(mine, "");
  EXPECT_EQ(fileOf(APP_FILE_LAST_OPENED), "");
  EXPECT_EQ(folderOf(APP_FOLDER_SIGNATURES), "");
}

TEST(ActiveDocument, TheWindowAnswersForTheActiveDocument) {
  char name[8] = "stale";
  EXPECT_EQ(GetActiveDocPath(), nullptr);
  EXPECT_STREQ(GetActiveDocName(name, sizeof name), "");
  SetActiveDocPathProvider([]() -> const char* { return "/home/u/Letters/report.pdf"; });
  EXPECT_STREQ(GetActiveDocPath(), "/home/u/Letters/report.pdf");
  // "report.pdf" has 10 characters; the 8 bytes take 7 of them and the terminator.
  EXPECT_STREQ(GetActiveDocName(name, sizeof name), "report.");  // cut to the buffer
  char wide[64];
  EXPECT_STREQ(GetActiveDocName(wide, sizeof wide), "report.pdf");
  // A provider that answers null counts as no document, so the longer name from the call before
  // must be cleared.
  SetActiveDocPathProvider([]() -> const char* { return nullptr; });
  EXPECT_STREQ(GetActiveDocName(wide, sizeof wide), "");
  SetActiveDocPathProvider(nullptr);
  EXPECT_EQ(GetActiveDocPath(), nullptr);
}

TEST(NewDocument, TheWindowAnswersForNewDocuments) {
  EXPECT_EQ(GetNewDocTemplatePath(), nullptr);
  EXPECT_EQ(GetNewDocNumber(), 0);
  // Being static, the counter can be used by the lambda without a capture.
  static int made = 0;
  SetNewDocProviders(
      []() -> ichar* {
        ++made;
        return utf8toistrAlloc("/opt/tv/data/fonts/New Document.pdt");
      },
      []() { return 3; });
  EXPECT_EQ(narrow(GetNewDocTemplatePath()), "/opt/tv/data/fonts/New Document.pdt");
  EXPECT_EQ(narrow(GetNewDocTemplatePath()), "/opt/tv/data/fonts/New Document.pdt");  // the first copy is freed
  // Two calls made two copies: the path is asked for each time and not cached. The copies stay
  // with GetNewDocTemplatePath, since narrow frees only its own UTF-8 text.
  EXPECT_EQ(made, 2);
  EXPECT_EQ(GetNewDocNumber(), 3);
  SetNewDocProviders(nullptr, nullptr);
  EXPECT_EQ(GetNewDocTemplatePath(), nullptr);
  EXPECT_EQ(GetNewDocNumber(), 0);
}
