// tvtool spell on reportlab pages: the words the en_US dictionary rejects with its suggestions, by
// page, the skip of words in capitals, and the failures (no such page, no such dictionary).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tool_files_fixture.h"
#include "tool_testutil.h"

namespace {

class ToolSpell : public ::testing::Test {
 protected:
  TempDir data;  // the user's data folder: the user word lists go here, not into the real one
  static std::string file() { return toolFiles("tools/spell_producers.py").file("spelling.pdf"); }
  ToolRun spell(const std::string& args) { return tvtool("spell " + args); }
  void SetUp() override {
    if (!exists("/usr/share/hunspell/en_US.dic")) GTEST_SKIP() << "hunspell-en-us is not installed";
    setenv("XDG_DATA_HOME", data.path.c_str(), 1);
  }
  void TearDown() override { unsetenv("XDG_DATA_HOME"); }
};

TEST_F(ToolSpell, ListsTheRejectedWordsWithSuggestionsByPage) {
  const std::string in = file();
  ASSERT_FALSE(in.empty()) << "reportlab did not make the document";
  // The suggestions are the dictionary's; the first is the one a reader would type.
  const struct {
    const char* args;
    std::vector<const char*> present, absent;
  } cases[] = {
      {"", {"page 1: \"sentance\" sentence, ", "page 1: \"mispelt\" ", "page 2: \"TAVELO\"", "misspelt: 3\n"}, {}},
      {" --skip-capitals", {"page 1: \"sentance\"", "page 1: \"mispelt\"", "misspelt: 2\n"}, {"TAVELO"}},
      {" 2", {"page 2: \"TAVELO\"", "misspelt: 1\n"}, {"page 1"}},
      {" 2 --skip-capitals", {"misspelt: 0\n"}, {"page"}},
  };
  for (const auto& c : cases) {
    ToolRun r = spell(q(in) + c.args);
    EXPECT_EQ(r.status, 0) << c.args << "\n" << r.out;
    for (const char* text : c.present) EXPECT_NE(r.out.find(text), std::string::npos) << c.args << ": " << text << "\n" << r.out;
    for (const char* text : c.absent) EXPECT_EQ(r.out.find(text), std::string::npos) << c.args << ": " << text << "\n" << r.out;
  }
}

TEST_F(ToolSpell, FailuresAreReported) {
  const std::string in = file();
  ASSERT_FALSE(in.empty());
  ToolRun page = spell(q(in) + " 3");
  EXPECT_EQ(page.status, 1);
  EXPECT_NE(page.out.find("error 19: the document has 2 pages"), std::string::npos) << page.out;
  ToolRun dictionary = spell(q(in) + " --dictionary xx_NONE");
  EXPECT_EQ(dictionary.status, 1);
  EXPECT_NE(dictionary.out.find("error 16: Hunspell initialization failed"), std::string::npos) << dictionary.out;
  EXPECT_EQ(spell(q(in) + " --dictionary ''").status, 2);
}

}  // namespace
