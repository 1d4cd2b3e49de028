// The shared spell checker: reuse by its keys, the word classes that skip the dictionary, the
// ignore-all and replacement lists, the user's words across a close, failures, and the encodings.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "document/dvkspell.h"
#include "runtime/diag.h"
#include "testutil.h"

namespace {

// A null text becomes "(null)", so a missing result shows up as a failed comparison instead of a
// crash.
std::u16string str(const ichar* t) { return t ? std::u16string(reinterpret_cast<const char16_t*>(t)) : u"(null)"; }

// A per-user data folder of its own, holding a small dictionary "tt" of our own words.
class SpellChecker : public ::testing::Test {
 protected:
  TempDir dir;
  ScopedEnv data{"XDG_DATA_HOME", dir.path.c_str()};
  std::string dictFolder;

  void SetUp() override {
    // The checker is shared by the whole process, so one left open elsewhere is closed before this
    // test's dictionary is written.
    dvkSpellCheckerClose();
    dictFolder = dir.path + "/TaveloPDF/hunspell";
    writeDictionary("tt", "SET UTF-8\nTRY esiarntolcdugmfphbyvkw\n", {"hello", "world", "the", "cat", "Nasa"});
  }
  void TearDown() override { dvkSpellCheckerClose(); }

  // Writes the pair of files Hunspell reads, name/name.aff and name/name.dic. The .dic file starts
  // with its number of words, so an empty list gives a file holding just 0.
  void writeDictionary(const std::string& name, const std::string& aff, const std::vector<std::string>& words) {
    std::filesystem::create_directories(dictFolder + "/" + name);
    std::ofstream(dictFolder + "/" + name + "/" + name + ".aff") << aff;
    std::ofstream dic(dictFolder + "/" + name + "/" + name + ".dic");
    dic << words.size() << "\n";
    for (const auto& w : words) dic << w << "\n";
  }

  std::string userList(const char* name) {
    std::ifstream in(dir.path + "/TaveloPDF/hunspell/tv-userdicts/" + name + ".txt");
    std::stringstream s;
    s << in.rdbuf();
    // Tells a missing file, "(none)", from an empty one, which gives an empty string; the test of
    // a deleted user list needs the difference.
    return in ? s.str() : "(none)";
  }

  // Asks for neither suggestions nor a replacement, so the answer comes without the replacement
  // list: 1 for an accepted word, 0 for a rejected one.
  static int correct(DVKSpellChecker* c, const char16_t* w, int caps = 0, int digits = 0, int latin = 0) {
    return dvkSpellCheckerCorrect(c, reinterpret_cast<const ichar*>(w), nullptr, nullptr, caps, digits, latin);
  }
};

// The language text and the dictionary name choose the checker, the number is its owner. A
// different owner gets the same checker with an empty ignore list, while -1 leaves the list alone.
TEST_F(SpellChecker, TheSameKeysShareOneCheckerAndANewOwnerEmptiesTheIgnoreList) {
  DVKSpellChecker* a = dvkSpellCheckerCreate("EN", "tt", 7);
  ASSERT_NE(a, nullptr) << dvkErrorGetMessage();
  EXPECT_TRUE(dvkSpellCheckerIsReady(a));
  dvkSpellCheckerIgnoreAll(a, u"zork");
  EXPECT_EQ(correct(a, u"zork"), 1);

  EXPECT_EQ(dvkSpellCheckerCreate("EN", "tt", 7), a);
  EXPECT_EQ(dvkSpellCheckerUseCount(), 2);
  EXPECT_EQ(correct(a, u"zork"), 1);  // the same owner keeps its list
  EXPECT_EQ(dvkSpellCheckerCreate("EN", "tt", -1), a);
  EXPECT_EQ(correct(a, u"zork"), 1);  // no owner keeps it too
  EXPECT_EQ(dvkSpellCheckerCreate("EN", "tt", 8), a);
  EXPECT_EQ(correct(a, u"zork"), 0);
  dvkSpellCheckerRelease();
  // Four creations less one release leave 3.
  EXPECT_EQ(dvkSpellCheckerUseCount(), 3);

  // Another language text is another checker; the old one is closed.
  DVKSpellChecker* b = dvkSpellCheckerCreate("DE", "tt", 8);
  ASSERT_NE(b, nullptr);
  // The new checker starts at 1 although the old one still had 3 uses, so a must not be used from
  // here on.
  EXPECT_EQ(dvkSpellCheckerUseCount(), 1);
}

// A null or empty name fails before Hunspell is tried. The other two get that far: nodic has no
// .dic file and empty has one without words.
TEST_F(SpellChecker, CreationFailures) {
  const struct {
    const char* name;
    const char* message;
  } cases[] = {
      {nullptr, "Aspell Config Create failed"},
      {"", "Aspell Config Create failed"},
      {"nodic", "Hunspell initialization failed"},
      {"empty", "Hunspell initialization failed"},
  };
  std::filesystem::create_directories(dictFolder + "/nodic");
  std::ofstream(dictFolder + "/nodic/nodic.aff") << "SET UTF-8\n";
  writeDictionary("empty", "SET UTF-8\n", {});
  for (const auto& c : cases) {
    dvkErrorClear();
    EXPECT_EQ(dvkSpellCheckerCreate("EN", c.name, -1), nullptr) << (c.name ? c.name : "null");
    EXPECT_EQ(dvkErrorGetCode(), DVK_ERR_CREATE_FAILED);
    EXPECT_EQ(std::string(dvkErrorGetMessage()).rfind(c.message, 0), 0u) << dvkErrorGetMessage();
  }
  // A failed creation must not count as a use.
  EXPECT_EQ(dvkSpellCheckerUseCount(), 0);
}

TEST_F(SpellChecker, WordClassesDecideBeforeTheDictionary) {
  DVKSpellChecker* c = dvkSpellCheckerCreate("EN", "tt", -1);
  ASSERT_NE(c, nullptr);
  // The flags widen what passes without a look-up: caps for words in capitals, digits for words
  // containing digits, latin for words in another script. R2D2 passes with caps or digits alone
  // and fails with neither; Nusa is not all capitals, so caps does not help it.
  const struct {
    const char16_t* word;
    int caps, digits, latin;
    int expected;
  } cases[] = {
      {u"", 0, 0, 0, 1},
      {u"hello", 0, 0, 0, 1},
      {u"helo", 0, 0, 0, 0},
      {u"ZORK", 1, 0, 0, 1},   // capitals skipped: no look-up
      {u"ZORK", 0, 0, 0, 0},
      {u"NASA", 0, 0, 0, 1},   // the dictionary's Nasa in capitals
      {u"Nasa", 1, 0, 0, 1},   // looked up, and in the dictionary
      {u"Nusa", 1, 0, 0, 0},
      {u"2024", 0, 0, 0, 1},   // digits only: always
      {u"R2D2", 0, 1, 0, 1},
      {u"R2D2", 0, 0, 0, 0},
      {u"R2D2", 1, 0, 0, 1},   // capitals apart from the digits
      {u"\u043a\u043e\u0442", 0, 0, 1, 1},
      {u"\u043a\u043e\u0442", 0, 0, 0, 0},
  };
  int row = 0;
  for (const auto& k : cases) {
    // The row number is printed because an empty or Cyrillic word says little in a failure
    // message.
    EXPECT_EQ(correct(c, k.word, k.caps, k.digits, k.latin), k.expected) << "row " << row;
    row++;
  }
}

TEST_F(SpellChecker, IgnoreAllIsExactAndReplacementsComeFirstUpToTheLimit) {
  DVKSpellChecker* c = dvkSpellCheckerCreate("EN", "tt", -1);
  ASSERT_NE(c, nullptr);
  dvkSpellCheckerIgnoreAll(c, u"Zork");
  dvkSpellCheckerIgnoreAll(c, u"frob");
  EXPECT_EQ(correct(c, u"Zork"), 1);
  EXPECT_EQ(correct(c, u"frob"), 1);
  EXPECT_EQ(correct(c, u"zork"), 0);  // case-sensitive

  dvkSpellCheckerAddReplacement(c, u"teh", u"the");
  const ichar* replacement = nullptr;
  DVKSpellSuggestions* list = nullptr;
  // With a replacement on record the word still counts as wrong, but the replacement is handed out
  // and no suggestion list is built.
  EXPECT_EQ(dvkSpellCheckerCorrect(c, u"teh", &list, &replacement, 0, 0, 0), 0);
  EXPECT_EQ(str(replacement), u"the");
  EXPECT_EQ(list, nullptr);
  // Without asking for it, the word is looked up as any other.
  EXPECT_EQ(dvkSpellCheckerCorrect(c, u"teh", nullptr, nullptr, 0, 0, 0), 0);
  EXPECT_EQ(dvkSpellCheckerCorrect(c, u"hello", nullptr, &replacement, 0, 0, 0), 1);
  EXPECT_EQ(replacement, nullptr);

  // Starts at 1 because teh already fills one slot. Equal pairs are not merged, so repeating one
  // pair is enough to reach the limit.
  for (int i = 1; i < DVK_SPELL_MAX_REPLACEMENTS; i++) dvkSpellCheckerAddReplacement(c, u"aaa", u"bbb");
  EXPECT_EQ(c->replacementCount, DVK_SPELL_MAX_REPLACEMENTS);
  // One past the limit: the pair is dropped without an error, so zzz is afterwards just an unknown
  // word with no replacement.
  dvkSpellCheckerAddReplacement(c, u"zzz", u"yyy");
  EXPECT_EQ(c->replacementCount, DVK_SPELL_MAX_REPLACEMENTS);
  EXPECT_EQ(dvkSpellCheckerCorrect(c, u"zzz", nullptr, &replacement, 0, 0, 0), 0);
  EXPECT_EQ(replacement, nullptr);
}

// The list keeps its own position. The null that ends the first loop also rewinds it, so the
// second loop sees the same words again.
TEST_F(SpellChecker, SuggestionsComeInOrderAndRewindAfterTheLast) {
  DVKSpellChecker* c = dvkSpellCheckerCreate("EN", "tt", -1);
  ASSERT_NE(c, nullptr);
  DVKSpellSuggestions* list = nullptr;
  EXPECT_EQ(dvkSpellCheckerCorrect(c, u"wrold", &list, nullptr, 0, 0, 0), 0);
  ASSERT_NE(list, nullptr);
  std::vector<std::u16string> first, second;
  while (const ichar* s = dvkSpellNextSuggestion(c, list)) first.push_back(str(s));
  while (const ichar* s = dvkSpellNextSuggestion(c, list)) second.push_back(str(s));
  ASSERT_FALSE(first.empty());
  EXPECT_EQ(first[0], u"world");
  EXPECT_EQ(first, second);
  dvkSpellCheckerFreeSuggestions(c, list);
  // A correct word has no list.
  list = reinterpret_cast<DVKSpellSuggestions*>(1);
  // list starts as a junk non-null value, so the null below proves that the call writes it even
  // for a correct word.
  EXPECT_EQ(dvkSpellCheckerCorrect(c, u"world", &list, nullptr, 0, 0, 0), 1);
  EXPECT_EQ(list, nullptr);
}

TEST_F(SpellChecker, UserWordsOutliveAClose) {
  DVKSpellChecker* c = dvkSpellCheckerCreate("EN", "tt", -1);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(correct(c, u"Tavelo"), 0);
  dvkSpellCheckerAddWord(c, u"Tavelo");
  dvkSpellCheckerAddWord(c, u"na\u00efve");
  EXPECT_EQ(correct(c, u"Tavelo"), 1);
  EXPECT_EQ(userList("tt"), "na\xc3\xafve\nTavelo\n");  // newest first, UTF-8, LF; kept at once
  // Adding a word already saved the list, so closing must leave the file the same, without doubled
  // entries.
  ASSERT_EQ(dvkSpellCheckerClose(), 0);
  EXPECT_EQ(userList("tt"), "na\xc3\xafve\nTavelo\n");

  c = dvkSpellCheckerCreate("EN", "tt", -1);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(correct(c, u"Tavelo"), 1);
  EXPECT_EQ(correct(c, u"na\u00efve"), 1);
  ASSERT_EQ(dvkSpellCheckerClose(), 0);

  // A checker whose list is empty deletes the file.
  std::ofstream(dir.path + "/TaveloPDF/hunspell/tv-userdicts/tt.txt") << "";
  ASSERT_NE(dvkSpellCheckerCreate("EN", "tt", -1), nullptr);
  ASSERT_EQ(dvkSpellCheckerClose(), 0);
  EXPECT_EQ(userList("tt"), "(none)");
}

TEST_F(SpellChecker, ADictionaryInALatinCodePageConvertsItsWords) {
  // "café" in ISO-8859-1, as older dictionaries are written.
  std::filesystem::create_directories(dictFolder + "/l1");
  std::ofstream(dictFolder + "/l1/l1.aff") << "SET ISO8859-1\n";
  std::ofstream(dictFolder + "/l1/l1.dic") << "1\ncaf\xe9\n";
  DVKSpellChecker* c = dvkSpellCheckerCreate("FR", "l1", -1);
  ASSERT_NE(c, nullptr) << dvkErrorGetMessage();
  // 28591 is the code page number for ISO-8859-1, taken from the SET line. Words are converted to
  // it before the look-up, so é is sent as the single byte E9.
  EXPECT_EQ(c->codePage, 28591);
  EXPECT_EQ(correct(c, u"caf\u00e9"), 1);
  EXPECT_EQ(correct(c, u"cafe"), 0);
  // The converted copy belongs to the caller, who frees it.
  char* bytes = IStrToHunSpellCpAllocated(c, u"caf\u00e9");
  EXPECT_STREQ(bytes, "caf\xe9");
  free(bytes);
}

// Names are compared exactly, including case: UTF-8 gives 65001 but utf-8 gives 0. Unknown, empty
// and null names give 0 too.
TEST(SpellCodePages, NamesMapInTableOrder) {
  const struct {
    const char* name;
    int32_t codePage;
  } cases[] = {{"KOI8-U", 21866}, {"GB2312", 20936}, {"UTF-8", 65001}, {"ISO8859-1", 28591},
               {"microsoft-cp1251", 1251}, {"TIS620", 874}, {"utf-8", 0}, {"", 0}, {nullptr, 0}};
  for (const auto& c : cases) EXPECT_EQ(dvkHunspellCodePage(c.name), c.codePage) << (c.name ? c.name : "null");
}

TEST_F(SpellChecker, TheSystemDictionaryServesWhenTheUserHasNone) {
  // Depends on a package of the machine, so the test is skipped without it. The fixture's own
  // folder holds only tt, which leaves the system folder as the source for en_US.
  if (!std::filesystem::exists("/usr/share/hunspell/en_US.dic")) GTEST_SKIP() << "hunspell-en-us is not installed";
  DVKSpellChecker* c = dvkSpellCheckerCreate("EN", "en_US", -1);
  ASSERT_NE(c, nullptr) << dvkErrorGetMessage();
  EXPECT_EQ(correct(c, u"document"), 1);
  DVKSpellSuggestions* list = nullptr;
  EXPECT_EQ(dvkSpellCheckerCorrect(c, u"documnet", &list, nullptr, 0, 0, 0), 0);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(str(dvkSpellNextSuggestion(c, list)), u"document");
  dvkSpellSuggestionsFree(list);
}

TEST(SpellDownload, NeedsAServerAndPlainNames) {
  dvkSpellSetDictionaryServer(nullptr);
  EXPECT_EQ(dvkSpellDownloadDictionary("en_US", "en_US"), 0);
  EXPECT_EQ(dvkErrorGetCode(), DVK_ERR_NOT_AVAILABLE);
  // A server has to be set for the name check to show; without one the call stops earlier with the
  // not-available code, as above.
  dvkSpellSetDictionaryServer("http://127.0.0.1:9/");
  for (const char* bad : {"../en_US", "en/US", ".hidden", ""}) {
    EXPECT_EQ(dvkSpellDownloadDictionary("en_US", bad), 0) << bad;
    EXPECT_EQ(dvkErrorGetCode(), DVK_ERR_BAD_FILENAME) << bad;
    // Each bad name is tried in both positions, since either argument alone must be enough to
    // refuse the download.
    EXPECT_EQ(dvkSpellDownloadDictionary(bad, "en_US"), 0) << bad;
    EXPECT_EQ(dvkErrorGetCode(), DVK_ERR_BAD_FILENAME) << bad;
  }
  // The server setting outlives the test, so it is cleared for whatever runs next.
  dvkSpellSetDictionaryServer(nullptr);
}

}  // namespace
