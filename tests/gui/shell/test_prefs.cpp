/*
 * Runs the preferences code against real files in a temporary home and against stores built in
 * memory. The fixture points the environment at that home, load() starts the preferences there,
 * and FreeAppPrefs ends them, writing the user's file while the record is marked as loaded. Tests
 * that must keep a file as it is therefore clear that flag before freeing. The later tests cover
 * the unit names, the product texts, a refused export and the export summary line, partly on
 * records of their own.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "gui/controls/orvalounekgui.h"
#include "platform/gui/msgbox.h"
#include "runtime/diag.h"
#include "runtime/dvkbuffer.h"
#include "runtime/ichar.h"
#include "runtime/prefsread.h"
#include "testutil.h"

namespace fs = std::filesystem;

namespace {
// A null text becomes "(none)", so a comparison can tell a missing text from an empty one. The
// converted buffer belongs to the caller and is freed here once copied.
std::string narrow(const ichar* text) {
  if (!text) return "(none)";
  char* utf8 = istrtoUTF8Alloc(text);
  std::string out = utf8 ? utf8 : "";
  free(utf8);
  return out;
}

// Follows the same convention as narrow: null reads as "(none)", never as "".
std::string text(const char* t) { return t ? t : "(none)"; }

// A file that cannot be opened gives an empty string, so a missing file shows up as a failed
// content check in the caller.
std::string readFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The default owner and version are the pair the loader accepts. The entries go in unescaped, so
// callers can pass broken lines on purpose.
void writePrefs(const std::string& path, const std::string& entries, const char* owner = "PALLEX",
                int version = 100) {
  // An output stream makes no folders, and in a fresh home neither the user's nor the installed
  // file's folder exists yet.
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path) << "DRAVIK PREFS\nOWNER:" << owner << "\nVERSION:" << version << "\n\n[PREFS]\n"
                      << entries << "[-- END --]\n";
}

// A fresh HOME, program data folder and all-users folder for each test; the record is emptied after.
struct Prefs : ::testing::Test {
  TempDir home;
  ScopedGlobal global;
  // The two XDG variables stay without a value, unlike the other three, which SetUp fills in.
  // userFile relies on this: the settings folder is then found under HOME/.config.
  ScopedEnv h{"HOME", nullptr}, data{"XDG_DATA_HOME", nullptr}, config{"XDG_CONFIG_HOME", nullptr},
      common{"TAVELO_COMMON_DATA", nullptr}, dataDir{"TAVELO_DATA_DIR", nullptr};
  std::string userFile, installedFile;
  void SetUp() override {
    setenv("HOME", home.path.c_str(), 1);
    setenv("TAVELO_COMMON_DATA", home.file("common").c_str(), 1);
    setenv("TAVELO_DATA_DIR", home.file("data").c_str(), 1);
    userFile = home.path + "/.config/TaveloPDF/Corvane PDF.cfg";
    installedFile = home.file("data") + "/Corvane PDF.cfg";
  }
  void TearDown() override {
    GetAppPrefs()->loaded = 0;  // nothing to save into the next test's folders
    FreeAppPrefs();
  }
  // The out flag has to agree with the result: 1 with a record, 0 with null. A null result is
  // passed on without failing here, since the refusal tests expect it; other callers check the
  // pointer before using it.
  AppPrefs* load() {
    int loaded = 0;
    AppPrefs* prefs = initOrvaloPreferences(&loaded);
    EXPECT_EQ(loaded, prefs ? 1 : 0);
    return prefs;
  }
};
}  // namespace

TEST_F(Prefs, AFreshHomeGetsTheDefaultsAndTheFileAtShutdown) {
  AppPrefs* p = load();
  ASSERT_EQ(p, GetAppPrefs());
  EXPECT_EQ(p->loaded, 1);
  EXPECT_EQ(text(p->language), "en_GB");
  EXPECT_EQ(text(p->hunspellSuffix), "en_GB");
  EXPECT_TRUE(std::regex_match(text(p->serviceGuid),
                               std::regex(R"(\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\})")))
      << text(p->serviceGuid);
  EXPECT_EQ(text(p->rulerUnits), "Centimeters");
  EXPECT_EQ(text(p->paraUnits), "Millimeters");
  struct {
    const char* name;
    int value, expected;
  } numbers[] = {
      {"Auto Save Interval", p->autoSaveInterval, 15}, {"Hyphenation", p->hyphenation, 1},
      {"Smart Quotes", p->smartQuotes, 1},             {"Show Recent Files", p->showRecentFiles, 1},
      {"Show Text Popups", p->showTextPopups, 1},      {"Do Auto Save", p->autoSave, 0},
      {"Subset Fonts", p->subsetFonts, 1},             {"Overset Ask", p->oversetAsk, 1},
      {"Add Pallex Info", p->addProducerInfo, 2},      {"Backup On Save", p->backupOnSave, 1},
      {"Default Zoom", p->defaultZoom, 1},             {"JPEG Quality", p->jpegQuality, 85},
      {"Num Batch Pages", p->batchPages, 150},         {"Output Format", p->outputFormat, 2},
      {"File Per Page", p->filePerPage, 1},            {"Render Rez", p->renderRez, 1},
      {"Hyperlinks", p->hyperlinks, 1},                {"Dehyphenation", p->dehyphenation, 1},
      {"Character Encoding", p->characterEncoding, -1}, {"Font Size Limit", p->fontSizeLimit, 40},
      {"Render Depth", p->renderDepth, 4},             {"Show Outlines", p->showOutlines, 0},
  };
  // The table pairs values with their names so that a failure says which setting is wrong, and one
  // failure does not hide the rest.
  for (auto& n : numbers) EXPECT_EQ(n.value, n.expected) << n.name;
  EXPECT_STREQ(p->fontName, "Times New Roman");
  EXPECT_STREQ(p->textPlusFontSize, "12");
  EXPECT_EQ(std::string(p->charsetFile), home.file("common") + "/fonts/characterset.pdf");
  EXPECT_EQ(text(p->backgroundColour), "white");
  EXPECT_EQ(narrow(p->linkTextPrevious), "&lt;- Previous");
  EXPECT_EQ(narrow(p->linkTextNext), "Next -&gt;");
  // An empty text is present here, as null would read "(none)". The redaction label below is
  // really null.
  EXPECT_EQ(narrow(p->pageBreakText), "");
  EXPECT_EQ(p->redactLabel, nullptr);
  // What initialisation adds beside the file's values.
  ASSERT_EQ(p->encodingCount, 38);
  EXPECT_EQ(narrow(p->encodings[0].displayName), "Arabic (ASMO 708)");
  // Index 37 is the last of the 38 entries; the fatal count check above keeps these lookups inside
  // the table.
  EXPECT_STREQ(p->encodings[37].converterName, "WINDOWS-1252");
  EXPECT_EQ(p->encodings[37].fontCharset, 0);
  EXPECT_EQ(std::string(p->builtInFontsDir), home.file("data") + "/fonts");
  EXPECT_EQ(std::string(p->builtInFontsIndex), home.file("data") + "/fonts/fonts.dir");
  EXPECT_EQ(std::string(p->productDataPath), home.file("common") + "/Corvane PDF.dat");
  EXPECT_EQ(std::string(p->wordMapPath), home.file("data") + "/wordmap.txt");
  EXPECT_FLOAT_EQ(p->exportRatioB, 0.8824f);

  // Nothing is written until shutdown, which writes the user's file.
  EXPECT_FALSE(fs::exists(userFile));
  // The id is copied first because FreeAppPrefs releases the texts. The record itself outlives
  // that call, which is why p can still be read afterwards.
  std::string id = text(p->serviceGuid);
  FreeAppPrefs();
  EXPECT_EQ(p->loaded, 0);
  EXPECT_EQ(p->encodings, nullptr);
  std::string written = readFile(userFile);
  // The settings folder must be open to its owner alone: no group or other bits may be set.
  EXPECT_EQ(fs::status(fs::path(userFile).parent_path()).permissions() & fs::perms::all, fs::perms::owner_all);
  // Searching backwards from position 0 can only match at the very start, so this is a test that
  // the file begins with the header.
  EXPECT_EQ(written.rfind("DRAVIK PREFS\nOWNER:PALLEX\nVERSION:100\n", 0), 0u) << written;
  EXPECT_NE(written.find("ChatGptGuid =" + id + ";"), std::string::npos);
  // The next start keeps the id.
  EXPECT_EQ(text(load()->serviceGuid), id);
}

TEST_F(Prefs, KeysMissingFromTheFileTakeTheirMissingValues) {
  // This store is filled by hand and has no defaults beneath it, so absent keys show the loader's
  // own fallbacks. These can differ from a new file's values, as the auto save interval does: 9
  // against 15.
  DVKPrefs* store = dvkPrefsCreate("PALLEX", 100);
  ASSERT_NE(store, nullptr);
  dvkPrefsSetString(store, "PREFS", "Show Outlines", "1");
  dvkPrefsSetString(store, "PREFS", "JPEG Quality", "0");
  dvkPrefsSetString(store, "PREFS", "Num Batch Pages", "0");
  dvkPrefsSetString(store, "PREFS", "HunspellSuffix", "");
  dvkPrefsSetString(store, "PREFS", "Scale Mode", "4");
  dvkPrefsSetString(store, "PREFS", "Background color in HTML", "(null)");
  dvkPrefsSetString(store, "PREFS", "Hyperlinks", "7");
  AppPrefs p{};
  ASSERT_EQ(appPrefsLoad(&p, store, "Corvane PDF"), 0);
  EXPECT_EQ(p.autoSaveInterval, 9);  // a new file says 15
  // A stored 0 counts as missing for the quality and the batch size, just as the empty suffix
  // below does.
  EXPECT_EQ(p.jpegQuality, 85);
  EXPECT_EQ(p.batchPages, 150);
  EXPECT_EQ(text(p.hunspellSuffix), "en_GB");
  // The store says 1 but the loader drops the flag, so it reads as off.
  EXPECT_EQ(p.showOutlines, 0);
  EXPECT_EQ(p.scaleMode, 4);  // the boolean reader keeps numbers
  EXPECT_EQ(text(p.backgroundColour), "");
  // The stored 7 becomes plain 1, while the scale mode above keeps its 4.
  EXPECT_EQ(p.hyperlinks, 1);
  EXPECT_EQ(p.addProducerInfo, 1);
  EXPECT_EQ(p.outputFormat, 0);
  EXPECT_EQ(p.showTextPopups, 1);
  EXPECT_EQ(p.subsetFonts, 1);
  EXPECT_EQ(p.defaultZoom, 1);
  EXPECT_EQ(p.overrideOpenAction, 0);
  EXPECT_EQ(p.language, nullptr);
  EXPECT_EQ(p.serviceGuid, nullptr);  // stays missing; written back empty
  EXPECT_STREQ(p.fontSize, "12");

  // The editions of other product names open at their own zoom and ignore documents' open actions.
  ASSERT_EQ(appPrefsLoad(&p, store, "BrisaPDF Pro"), 0);
  EXPECT_EQ(p.defaultZoom, 0);
  EXPECT_EQ(p.overrideOpenAction, 1);

  // Saving writes the dropped outline flag as off and an empty id, which the next load fills.
  DVKPrefs* saved = dvkPrefsCreate("PALLEX", 100);
  ASSERT_EQ(appPrefsSave(&p, saved), 0);
  EXPECT_EQ(dvkPrefsGetBool(saved, "PREFS", "Show Outlines"), 0);
  EXPECT_EQ(dvkPrefsGetInt(saved, "PREFS", "Scale Mode"), 4);
  char* id = dvkPrefsGetString(saved, "PREFS", "ChatGptGuid");
  EXPECT_STREQ(id, "");
  free(id);
  // A null label leaves no key in the store at all, whereas the null id above is written as an
  // empty string.
  EXPECT_EQ(dvkPrefsGetValue(saved, "PREFS", "Redact Label"), nullptr);
  AppPrefs again{};
  ASSERT_EQ(appPrefsLoad(&again, saved, "Corvane PDF"), 0);
  // 38 characters are 32 hex digits, 4 hyphens and 2 braces, so the empty id was replaced by a
  // full one.
  EXPECT_EQ(text(again.serviceGuid).size(), 38u);
  appPrefsFreeTexts(&again);
  appPrefsFreeTexts(&p);
  // Freeing also clears the pointers, so the record is left with no dangling texts.
  EXPECT_EQ(p.hunspellSuffix, nullptr);
  dvkPrefsFree(saved);
  dvkPrefsFree(store);
}

TEST_F(Prefs, RoundTrip) {
  AppPrefs* p = load();
  ASSERT_NE(p, nullptr);
  // The values differ from the defaults, such as 7 against 15 here and 1500 against 150 below, so
  // a load that ignored the file would be noticed.
  p->autoSaveInterval = 7;
  p->scaleMode = 3;
  p->characterEncoding = -2;
  p->batchPages = 1500;
  p->redactColour = 0xFF00FF;
  p->showTextPopups = 0;
  p->fontSizeLimit = 0;  // saved as 40
  snprintf(p->fontName, sizeof p->fontName, "%s", "DejaVu Sans");
  // The record owns this text and later releases it with free, so the old one is freed and the new
  // one comes from strdup.
  free(p->rulerUnits);
  p->rulerUnits = strdup("Picas");
  // Semicolons end an entry and line breaks separate entries in the file, so this label survives
  // only if both are escaped on saving and restored on loading. The backslashes and the check mark
  // test the escaping itself and the encoding.
  p->redactLabel = utf8toistrAlloc("Geheim; ✓ \\ zwei\nZeilen");
  ASSERT_EQ(SaveAppPrefsFile(), 0);
  // With the flag cleared, FreeAppPrefs does not save again, so the next load reads what
  // SaveAppPrefsFile wrote.
  p->loaded = 0;
  FreeAppPrefs();

  p = load();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->autoSaveInterval, 7);
  EXPECT_EQ(p->scaleMode, 3);
  EXPECT_EQ(p->characterEncoding, -2);
  EXPECT_EQ(p->batchPages, 1500);
  EXPECT_EQ(p->redactColour, 0xFF00FF);
  EXPECT_EQ(p->showTextPopups, 0);
  EXPECT_EQ(p->fontSizeLimit, 40);
  EXPECT_STREQ(p->fontName, "DejaVu Sans");
  EXPECT_EQ(appPrefsGetUnits(p, 0), 4);
  EXPECT_EQ(narrow(p->redactLabel), "Geheim; ✓ \\ zwei\nZeilen");
}

TEST_F(Prefs, NumbersIgnoreTheProcessLocale) {
  const char* old = setlocale(LC_ALL, nullptr);
  // The name is copied because a later setlocale call may overwrite the string it returned.
  std::string saved = old ? old : "C";
  if (!setlocale(LC_ALL, "de_DE.UTF-8")) GTEST_SKIP() << "the German locale is not installed";
  AppPrefs* p = load();
  ASSERT_NE(p, nullptr);
  p->batchPages = 12345;
  p->xScale = -250;
  // The status is kept and checked only after the locale is restored, since a failing fatal check
  // would leave the test at once with German still set.
  int status = SaveAppPrefsFile();
  p->loaded = 0;
  FreeAppPrefs();
  std::string written = readFile(userFile);
  AppPrefs* back = load();
  setlocale(LC_ALL, saved.c_str());
  ASSERT_EQ(status, 0);
  EXPECT_NE(written.find("Num Batch Pages =12345;"), std::string::npos);
  EXPECT_NE(written.find("XScale =-250;"), std::string::npos);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->batchPages, 12345);
  EXPECT_EQ(back->xScale, -250);
}

TEST_F(Prefs, FilesOfAnotherOwnerOrANewerVersionAreRefused) {
  struct {
    const char* owner;
    int version;
    bool accepted;
  } rows[] = {{"PALLEX", 100, true}, {"PALLEX", 99, true}, {"PALLEX", 101, false}, {"OTHER", 100, false},
              {"pallex", 100, false}};
  // Versions up to 100 pass and 101 does not, and the owner's name must match in case. The rows
  // load again without freeing, so initialisation has to read the file anew each time.
  for (auto& row : rows) {
    writePrefs(userFile, "Auto Save Interval =21;\n", row.owner, row.version);
    // Clearing the last error ensures that code 6 below comes from this row.
    dvkErrorClear();
    AppPrefs* p = load();
    EXPECT_EQ(p != nullptr, row.accepted) << row.owner << " " << row.version;
    if (p) {
      EXPECT_EQ(p->autoSaveInterval, 21);
      EXPECT_EQ(p->jpegQuality, 85);  // the defaults stand under the file
    } else {
      EXPECT_EQ(dvkErrorGetCode(), 6);
      EXPECT_NE(std::string(dvkErrorGetMessage()).find("Orvalo Prefs File Invalid"), std::string::npos);
    }
  }
}

TEST_F(Prefs, AnUnreadableFileIsReplacedByTheInstalledOne) {
  // Without an installed file the defaults stand and the broken file is left alone.
  writePrefs(userFile, "No equals sign here\n");
  AppPrefs* p = load();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->autoSaveInterval, 15);
  EXPECT_NE(readFile(userFile).find("No equals"), std::string::npos);
  p->loaded = 0;  // no shutdown save over the broken file
  FreeAppPrefs();

  // The user's file is still the broken one from the first step, so this load has to copy the
  // installed file over it.
  writePrefs(installedFile, "Auto Save Interval =33;\n");
  p = load();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->autoSaveInterval, 33);
  EXPECT_EQ(readFile(userFile), readFile(installedFile));
  p->loaded = 0;
  FreeAppPrefs();

  // A copy that still cannot be read stops start-up.
  std::ofstream(installedFile) << "garbage";
  // Both files are now unreadable, so falling back to the installed one cannot help. The temporary
  // streams close at the end of their statements, which puts the text on disk before the load.
  std::ofstream(userFile) << "garbage";
  EXPECT_EQ(load(), nullptr);
}

TEST_F(Prefs, UnitsAndProductTexts) {
  AppPrefs p{};
  struct {
    const char* ruler;
    const char* para;
    int rulerIndex, paraIndex;
    const char* rulerAfter;
    const char* paraAfter;
  } rows[] = {
      {"Inches", "Points", 0, 3, "Inches", "Points"},
      {"Centimeters", "Millimeters", 1, 2, "Centimeters", "Millimeters"},
      {"Picas", "Picas", 4, 4, "Picas", "Picas"},
      {"inches", "Furlongs", 1, 2, "Centimeters", "Millimeters"},
      {nullptr, nullptr, 1, 2, "Centimeters", "Millimeters"},
  };
  // Asking for the units also repairs the record: an unknown, wrongly cased or null name is
  // replaced by the default, so "inches" gives index 1 and leaves "Centimeters" behind.
  for (auto& row : rows) {
    // The names are heap copies because appPrefsFreeTexts frees them at the end of each round.
    p.rulerUnits = row.ruler ? strdup(row.ruler) : nullptr;
    p.paraUnits = row.para ? strdup(row.para) : nullptr;
    EXPECT_EQ(appPrefsGetUnits(&p, 0), row.rulerIndex) << text(row.ruler);
    EXPECT_EQ(appPrefsGetUnits(&p, 1), row.paraIndex) << text(row.para);
    // The code is the index plus one: "Millimeters" has index 2 and code 3.
    EXPECT_EQ(appPrefsGetUnitsCode(&p, 1), row.paraIndex + 1);
    EXPECT_EQ(text(p.rulerUnits), row.rulerAfter);
    EXPECT_EQ(text(p.paraUnits), row.paraAfter);
    appPrefsFreeTexts(&p);
  }

  EXPECT_EQ(GetProductName(), "Corvane PDF");
  // Starting from -1 shows that both numbers were really filled in, as 0 is a valid minor version.
  int major = -1, minor = -1;
  wxString build;
  GetVersionNumbers(&major, &minor, &build);
  EXPECT_EQ(major, 5);
  EXPECT_EQ(minor, 0);
  EXPECT_EQ(build, "0");
  EXPECT_EQ(GetBuildTag(), "v2025:415-1029");
  EXPECT_EQ(GetPlatformText(), "Linux");

  std::vector<std::pair<wxString, unsigned>> shown;
  // The hook records the message and answers OK in place of a dialog. It holds a reference to the
  // local list, so it is removed below before the fatal check can leave the test.
  SetMessageBoxHook([&](const wxString& t, unsigned type) {
    shown.emplace_back(t, type);
    return IDOK;
  });
  // Without a document to export nothing runs, and the user is told.
  dvkErrorClear();
  GetAppPrefs()->exportDoc = nullptr;
  EXPECT_FALSE(ExportToPath("/tmp/out/page.html", GetAppPrefs()));
  EXPECT_EQ(dvkErrorGetCode(), DVK_ERR_INVALID_ARG);
  SetMessageBoxHook(nullptr);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_NE(shown[0].first.Find("no document to export"), wxNOT_FOUND);
}

// The export settings' summary line, as the export dialogs show it.
TEST(ExportSummary, TheSummaryNamesWhatTheSettingsDo) {
  // One row: the settings to change on an empty record, whether article threads are exported, and
  // the exact line expected.
  struct Case {
    std::function<void(AppPrefs&)> set;
    bool threads;
    const char* line;
  };
  // The file-per-page wording depends on the format: HTML 4 with layout gets it without
  // filePerPage being set, while Epub leaves it out even when it is. Sizes follow the scale mode:
  // mode 2 with 800 and no height prints "800,*", mode 3 with 50 and 40 prints "50%,40%".
  const Case cases[] = {
      {[](AppPrefs& p) { p.outputText = 1; p.outputFormat = 0; }, false, "Plain Text."},
      {[](AppPrefs& p) { p.outputText = 1; p.outputFormat = 4; p.retainLayout = 1; p.hyperlinks = 1; }, false,
       "HTML 4 - CSS with layout, create file for every page/article, hyperlinks."},
      // Threads keep no layout, so HTML 4 - CSS writes no file per page for them.
      {[](AppPrefs& p) { p.outputText = 1; p.outputFormat = 4; p.retainLayout = 1; }, true, "HTML 4 - CSS."},
      {[](AppPrefs& p) { p.outputText = 1; p.outputFormat = 5; p.filePerPage = 1; p.bookmarks = 1; }, false, "Epub, bookmarks."},
      {[](AppPrefs& p) { p.outputText = 1; p.outputFormat = 7; p.outputImages = 1; p.imageFormat = 5; }, false, "RTF + images."},
      {[](AppPrefs& p) {
         // Scale mode 4 takes its figure from the render resolution, where choice 3 prints as 300
         // dpi, and depth 3 prints as greyscale.
         p.outputImages = 1; p.imageFormat = 5; p.renderPage = 1; p.scaleMode = 4; p.renderRez = 3; p.renderDepth = 3;
       }, false, "PNG, render pages, resampled to 300 dpi, greyscale rendering."},
      {[](AppPrefs& p) { p.outputImages = 1; p.imageFormat = 0; p.scaleMode = 2; p.xScale = 800; }, false, "JPEG, max size 800,* pixels."},
      {[](AppPrefs& p) { p.outputImages = 1; p.imageFormat = 2; p.scaleMode = 3; p.xScale = 50; p.yScale = 40; p.opiNames = 1; },
       false, "Tiff, scaled by 50%,40%, using opi name."},
  };
  for (const Case& c : cases) {
    // Each case starts from a zeroed record, so no setting carries over from the case before.
    AppPrefs prefs{};
    c.set(prefs);
    EXPECT_EQ(appPrefsExportSummary(&prefs, c.threads), c.line);
  }
}
