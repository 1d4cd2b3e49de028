/*
 * Searches a temporary folder by pattern through a first, next and close sequence and compares the
 * entries found. The first call opens the search and also delivers the first match; null means no
 * match or a failure, and only the failure records an error. A search that is not null has to be
 * closed. The fixture supplies names in mixed case, a folder that matches *.pdf, one that does
 * not, and a link back to the searched folder.
 */
#include <gtest/gtest.h>
#include <unistd.h>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>
#include "runtime/diag.h"
#include "runtime/dvkmalloc.h"
#include "runtime/findindir.h"
#include "testutil.h"

namespace fs = std::filesystem;

namespace {
struct FindTest : ::testing::Test {
  ScopedGlobal global;
  TempDir dir;
  void SetUp() override {
    for (const char* name : {"a.pdf", "B.Pdf", "c.txt", "\xc3\x89t\xc3\xa9.PDF"}) std::ofstream(dir.file(name)) << "x";
    fs::create_directories(dir.file("sub"));
    fs::create_directories(dir.file("x.pdf"));
    ASSERT_EQ(symlink(dir.path.c_str(), dir.file("loop").c_str()), 0);
    dvkErrorClear();
  }

  // Every accepted entry with its is-folder flag, sorted.
  std::vector<std::pair<std::string, int>> find(const std::string& searchPath, int includeFolders) {
    std::vector<std::pair<std::string, int>> found;
    char name[256];
    int isFolder = -1;
    DVKFindInDir* search = dvkFindInDirFirst(searchPath.c_str(), name, sizeof name, includeFolders, &isFolder);
    if (!search) return found;
    // The first call has already filled in name and isFolder, so the entry is stored before the
    // next one is asked for.
    do found.emplace_back(name, isFolder);
    while (dvkFindInDirNext(search, name, sizeof name, &isFolder));
    dvkFindInDirClose(search);
    std::sort(found.begin(), found.end());
    return found;
  }
};
using Found = std::vector<std::pair<std::string, int>>;
}  // namespace

TEST_F(FindTest, PatternsMatchWithoutCase) {
  // x.pdf is a folder, yet with includeFolders 0 it is matched by name like the files and its flag
  // stays 0.
  EXPECT_EQ(find(dir.path + "/*.PDF", 0),
            (Found{{"B.Pdf", 0}, {"a.pdf", 0}, {"x.pdf", 0}, {"\xc3\x89t\xc3\xa9.PDF", 0}}));
  // Case is ignored beyond ASCII as well: the pattern and the name use the opposite case for both
  // accented letters.
  EXPECT_EQ(find(dir.path + "/\xc3\xa9T\xc3\x89.pdf", 0), (Found{{"\xc3\x89t\xc3\xa9.PDF", 0}}));
  EXPECT_EQ(find(dir.path + "/?.txt", 0), (Found{{"c.txt", 0}}));
}

TEST_F(FindTest, IncludeFoldersReturnsEveryFolderButNotLinks) {
  // "sub" does not match *.pdf but is returned: with includeFolders set the pattern does not
  // filter folders.
  EXPECT_EQ(find(dir.path + "/*.pdf", 1),
            (Found{{"B.Pdf", 0}, {"a.pdf", 0}, {"sub", 1}, {"x.pdf", 1}, {"\xc3\x89t\xc3\xa9.PDF", 0}}));
  Found all = find(dir.path + "/*", 1);
  // The link leads to a folder but is reported with flag 0, so a caller that descends into folders
  // does not run in a circle.
  EXPECT_NE(std::find(all.begin(), all.end(), std::make_pair(std::string("loop"), 0)), all.end());
  EXPECT_EQ(std::find(all.begin(), all.end(), std::make_pair(std::string("."), 1)), all.end());
}

TEST_F(FindTest, ShortNameBuffersGetAPrefix) {
  char name[4];
  DVKFindInDir* search = dvkFindInDirFirst((dir.path + "/c.txt").c_str(), name, sizeof name, 0, nullptr);
  ASSERT_NE(search, nullptr);
  // Four bytes hold three characters and the terminator, so "c.txt" is cut to "c.t" without
  // failing the search.
  EXPECT_STREQ(name, "c.t");
  EXPECT_FALSE(dvkFindInDirNext(search, name, sizeof name, nullptr));
  dvkFindInDirClose(search);
  // No buffer at all is fine too.
  search = dvkFindInDirFirst((dir.path + "/c.txt").c_str(), nullptr, 0, 0, nullptr);
  ASSERT_NE(search, nullptr);
  dvkFindInDirClose(search);
}

TEST_F(FindTest, NoMatchGivesNullWithoutAnError) {
  // An error set beforehand must survive, since finding nothing, even in a missing folder, is not
  // an error.
  DVKERR(12, "earlier");
  // Starts at 7 to show that the flag is set to 0 even when nothing matches.
  int isFolder = 7;
  EXPECT_EQ(dvkFindInDirFirst((dir.path + "/*.doc").c_str(), nullptr, 0, 0, &isFolder), nullptr);
  EXPECT_EQ(dvkFindInDirFirst((dir.path + "/missing/*").c_str(), nullptr, 0, 1, &isFolder), nullptr);
  EXPECT_EQ(dvkErrorGetCode(), 12);
  EXPECT_EQ(isFolder, 0);
  EXPECT_FALSE(dvkFindInDirNext(nullptr, nullptr, 0, nullptr));
  dvkFindInDirClose(nullptr);
}

TEST_F(FindTest, PatternWithoutFolderSearchesTheCurrentFolder) {
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  ASSERT_EQ(chdir(dir.path.c_str()), 0);
  Found found = find("*.txt", 0);
  ASSERT_EQ(chdir(cwd), 0);
  EXPECT_EQ(found, (Found{{"c.txt", 0}}));
}

TEST_F(FindTest, Failures) {
  EXPECT_EQ(dvkFindInDirFirst(nullptr, nullptr, 0, 0, nullptr), nullptr);
  EXPECT_EQ(dvkErrorGetCode(), 10);
  EXPECT_STREQ(dvkErrorGetMessage(), "File spec. not given in Find in Dir.");
  dvkMallocFailAfter(1);
  EXPECT_EQ(dvkFindInDirFirst((dir.path + "/*").c_str(), nullptr, 0, 0, nullptr), nullptr);
  EXPECT_EQ(dvkErrorGetCode(), 4);
  EXPECT_STREQ(dvkErrorGetMessage(), "No Memory for Find in Dir structure.");
  // A pattern of 600 characters is refused with an error; the test leaves open which code it is.
  std::string longPattern(600, '*');
  EXPECT_EQ(dvkFindInDirFirst((dir.path + "/" + longPattern).c_str(), nullptr, 0, 0, nullptr), nullptr);
  EXPECT_NE(dvkErrorGetCode(), 0);
}
