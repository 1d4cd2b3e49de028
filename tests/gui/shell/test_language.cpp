#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "gui/dialogs/guilangdlg.h"
#include "gui/shell/guilanguage.h"
#include "testutil.h"

namespace fs = std::filesystem;

namespace {
// A program data folder with the string tables a test installs; the loader stands in for the
// string tables' own and loads what is installed.
struct Language : ::testing::Test {
  TempDir dir;
  ScopedEnv data{"TAVELO_DATA_DIR", nullptr};
  std::vector<std::string> tried;
  int dialogs = 0;
  GuiLanguages languages{[this](const wxString& code) {
    tried.push_back(code.ToStdString());
    return fs::file_size(table(code.ToStdString()), ec) > 0 && !ec;
  }};
  void SetUp() override {
    setenv("TAVELO_DATA_DIR", dir.path.c_str(), 1);
    fs::create_directories(dir.path + "/lang");
    SetModalHook([this](CDialog&) {
      ++dialogs;
      return IDCANCEL;
    });
  }
  void TearDown() override {
    SetModalHook(nullptr);
  }
  std::string table(const std::string& code) const { return dir.path + "/lang/ui-" + code + ".txt"; }
  void install(const std::string& code, const std::string& content = "2002\tCorvane PDF\n") {
    std::ofstream(table(code)) << content;
  }
  std::error_code ec;
};
}  // namespace

TEST_F(Language, InstalledTablesAreCounted) {
  // Before the check the table says English (US) and Czech are there; the check finds neither.
  EXPECT_EQ(languages.CheckInstalled(), 1);
  EXPECT_EQ(languages.IsAvailable(0), 1);
  EXPECT_EQ(languages.IsAvailable(1), 0);
  EXPECT_EQ(languages.IsAvailable(5), 0);
  install("deu");
  install("FRA");
  install("ITA", "");  // an empty table is no table
  install("fra");  // names keep the table's case
  EXPECT_EQ(languages.CheckInstalled(), 3);
  EXPECT_EQ(languages.IsAvailable(2), 1);
  EXPECT_EQ(languages.IsAvailable(9), 1);
  EXPECT_EQ(languages.IsAvailable(11), 0);
  EXPECT_STREQ(GetGuiLanguageCode(14), "PT");
  EXPECT_EQ(GetGuiLanguageName(3), "Chinese (Simplified)");
  EXPECT_EQ(GuiLanguageTable[GUI_LANGUAGE_COUNT].code, nullptr);
}

TEST_F(Language, TheStoredCodeDecides) {
  install("deu");
  install("SRM");
  struct {
    const char* profile;
    int index;
    std::vector<std::string> tried;
    const char* name;
    const char* iso;
    int langId;
  } rows[] = {
      {"deu", 2, {"deu"}, "German", "de", 0x0407},
      {"DEU", 2, {"deu"}, "German", "de", 0x0407},  // case ignored; the file is the table's
      {"SRM", 20, {"SRM"}, "Serbian", "sr-RS", 0x241A},
      {"FRA", 0, {"FRA"}, "English (UK)", "en", 2057},  // not installed
      {"xyz", 0, {}, "English (UK)", "en", 2057},       // no such row
      {"en", 0, {}, "English (UK)", "en", 2057},        // built in: no table to load
  };
  for (auto& row : rows) {
    tried.clear();
    EXPECT_EQ(languages.Choose(row.profile), row.index) << row.profile;
    EXPECT_EQ(tried, row.tried) << row.profile;
    const GuiLanguageChoice& c = languages.Choice();
    EXPECT_EQ(c.index, row.index);
    EXPECT_EQ(c.name, row.name);
    EXPECT_EQ(c.code, row.iso);
    EXPECT_EQ(c.langId, row.langId) << row.profile;
  }
  EXPECT_EQ(dialogs, 0);
}

TEST_F(Language, AFirstStartAsksOnlyWhenSeveralLanguagesAreInstalled) {
  // One table: no question; the first row whose table loads wins.
  install("deu");
  EXPECT_EQ(languages.Choose(""), 2);
  EXPECT_EQ(dialogs, 0);
  EXPECT_EQ(tried, (std::vector<std::string>{"enu", "deu"}));

  // Two tables: the dialog lists the installed languages, English first.
  install("FRA");
  std::vector<wxString> codes, names;
  int answer = IDCANCEL, pick = 0;
  SetModalHook([&](CDialog& d) {
    auto& dialog = dynamic_cast<CGUILangDlg&>(d);
    codes = dialog.m_codes;
    names = dialog.m_names;
    dialog.m_nSelection = pick;
    return answer;
  });
  EXPECT_EQ(languages.Choose(""), -1);  // cancelled: start-up ends
  EXPECT_EQ(codes, (std::vector<wxString>{"en", "deu", "FRA"}));
  EXPECT_EQ(names, (std::vector<wxString>{"English", "Deutsch", wxString::FromUTF8("Français")}));

  answer = IDOK;
  pick = 2;
  tried.clear();
  EXPECT_EQ(languages.Choose(""), 9);
  EXPECT_EQ(tried, std::vector<std::string>{"FRA"});
  EXPECT_EQ(languages.Choice().langId, 0x040C);

  // Choosing English keeps the built-in texts: nothing is loaded.
  pick = 0;
  tried.clear();
  EXPECT_EQ(languages.Choose(""), 0);
  EXPECT_TRUE(tried.empty());
  EXPECT_EQ(languages.Choice().code, "en");
}
