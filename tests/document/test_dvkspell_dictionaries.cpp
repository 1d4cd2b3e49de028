// The installed dictionaries the spelling language is chosen from, and a change of dictionary under
// the same language text giving the checker of the new dictionary.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "document/dvkspell.h"
#include "runtime/diag.h"
#include "testutil.h"

namespace {

class SpellDictionaries : public ::testing::Test {
 protected:
  TempDir dir;
  ScopedEnv data{"XDG_DATA_HOME", dir.path.c_str()};
  std::string own = dir.path + "/TaveloPDF/hunspell";

  void SetUp() override { dvkSpellCheckerClose(); }
  void TearDown() override { dvkSpellCheckerClose(); }

  void write(const std::string& name, const std::string& aff, const std::string& dic) {
    std::filesystem::create_directories(own + "/" + name);
    if (!aff.empty()) std::ofstream(own + "/" + name + "/" + name + ".aff") << aff;
    if (!dic.empty()) std::ofstream(own + "/" + name + "/" + name + ".dic") << dic;
  }
  static bool has(const std::vector<std::string>& names, const char* name) {
    return std::find(names.begin(), names.end(), name) != names.end();
  }
};

// Only dictionaries that would open are offered: both files and words in the table.
TEST_F(SpellDictionaries, ListsTheDictionariesThatOpen) {
  write("tt", "SET UTF-8\n", "1\nhello\n");
  write("noaff", "", "1\nhello\n");
  write("empty", "SET UTF-8\n", "0\n");
  // A word count after a byte-order mark still counts (Debian's en_GB is written so).
  write("bom", "SET UTF-8\n", "\xef\xbb\xbf" "1\nhello\n");
  const std::vector<std::string> names = dvkSpellInstalledDictionaries();
  EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
  EXPECT_TRUE(has(names, "tt"));
  EXPECT_TRUE(has(names, "bom"));
  EXPECT_FALSE(has(names, "noaff"));
  EXPECT_FALSE(has(names, "empty"));
  for (const char* system : {"en_US", "en_GB"}) {
    if (std::filesystem::exists(std::string("/usr/share/hunspell/") + system + ".dic")) {
      EXPECT_TRUE(has(names, system)) << system;
    }
  }
  // Every name offered opens.
  for (const std::string& name : names) {
    EXPECT_NE(dvkSpellCheckerCreate("EN", name.c_str(), -1), nullptr) << name << ": " << dvkErrorGetMessage();
    dvkSpellCheckerRelease();
  }
}

// The language text stays (the preferences' language) while the dictionary changes: the checker
// must be the new dictionary's, or the old dialect's answers would come back.
TEST_F(SpellDictionaries, AnotherDictionaryOfTheSameLanguageIsAnotherChecker) {
  if (!std::filesystem::exists("/usr/share/hunspell/en_US.dic") || !std::filesystem::exists("/usr/share/hunspell/en_GB.dic"))
    GTEST_SKIP() << "hunspell-en-us and hunspell-en-gb are needed";
  DVKSpellChecker* us = dvkSpellCheckerCreate("en_GB", "en_US", 3);
  ASSERT_NE(us, nullptr) << dvkErrorGetMessage();
  EXPECT_EQ(dvkSpellCheckerCorrect(us, u"colour", nullptr, nullptr, 0, 0, 0), 0);
  dvkSpellCheckerRelease();
  DVKSpellChecker* gb = dvkSpellCheckerCreate("en_GB", "en_GB", 3);
  ASSERT_NE(gb, nullptr) << dvkErrorGetMessage();
  EXPECT_STREQ(gb->dictionaryName, "en_GB");
  EXPECT_EQ(dvkSpellCheckerCorrect(gb, u"colour", nullptr, nullptr, 0, 0, 0), 1);
  EXPECT_EQ(dvkSpellCheckerUseCount(), 1);
}

}  // namespace
