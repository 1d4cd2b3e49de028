#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#include "analysis/dvkmacrohooks.h"
#include "analysis/runway.h"
#include "macros/dvkdehyphen.h"
#include "macros/zpmacroshooks.h"
#include "runtime/diag.h"
#include "runtime/ichar.h"
#include "testutil.h"
#include "tool_testutil.h"

namespace {

std::string stem(const char* word) {
  char buffer[64];
  snprintf(buffer, sizeof buffer, "%s", word);
  porterStem(buffer);
  return buffer;
}

TEST(Dehyphen, PorterStemsAsItsAuthorsImplementation) {
  const struct {
    const char* word;
    const char* stem;
  } cases[] = {
      {"generalizations", "gener"}, {"relational", "relat"}, {"yield", "yield"}, {"caresses", "caress"},
      {"ponies", "poni"},           {"hopping", "hop"},      {"filing", "file"}, {"happy", "happi"},
      {"conditional", "condit"},    {"sensibility", "sensibl"}, {"archaeology", "archaeolog"},
      {"probate", "probat"},        {"controll", "control"}, {"agreed", "agre"}, {"as", "as"},
      {"sky", "sky"},               {"syzygy", "syzygi"},
  };
  for (const auto& c : cases) EXPECT_EQ(stem(c.word), c.stem) << c.word;
}

TEST(Dehyphen, WordFilesSplitAtEveryBlankByte) {
  int32_t count = -1;
  const char crlf[] = "alpha\r\nbeta\r\ngamma";
  char** words = dehyphenSplitWords(crlf, static_cast<int64_t>(strlen(crlf)), &count);
  ASSERT_EQ(count, 5);
  const char* expected[] = {"alpha", "", "beta", "", "gamma"};
  for (int i = 0; i < count; i++) EXPECT_STREQ(words[i], expected[i]);
  // The empty words between do not lead the binary search astray.
  for (const char* w : {"alpha", "beta", "gamma"}) EXPECT_EQ(dehyphenInList(w, words, count), 1) << w;
  EXPECT_EQ(dehyphenInList("delta", words, count), 0);
  EXPECT_EQ(dehyphenInList("", words, count), 0);
  for (int i = 0; i < count; i++) free(words[i]);
  free(words);
  words = dehyphenSplitWords("a\n", 2, &count);
  EXPECT_EQ(count, 1);
  free(words[0]);
  free(words);
  EXPECT_EQ(dehyphenSplitWords("", 0, &count), nullptr);
  EXPECT_EQ(count, 0);

  TempDir dir;
  writeFile(dir.file("empty.txt"), "");
  EXPECT_EQ(dehyphenReadWordFile(dir.file("empty.txt").c_str()), nullptr);
  EXPECT_EQ(dvkErrorGetCode(), DVK_ERR_OPEN_FAILED);
  EXPECT_NE(std::string(dvkErrorGetMessage()).find("Problem opening word list"), std::string::npos);
  EXPECT_EQ(dehyphenReadWordFile(dir.file("none.txt").c_str()), nullptr);
  EXPECT_NE(std::string(dvkErrorGetMessage()).find("Problem reading"), std::string::npos);
  EXPECT_EQ(dehyphenLoadWords(&count, ""), nullptr);
  EXPECT_EQ(count, 0);
}

TEST(Dehyphen, StemsMatchListedWords) {
  char w0[] = "connect", w1[] = "nation", w2[] = "zebra";
  char* words[] = {w0, w1, w2};
  EXPECT_EQ(dehyphenStemInList("connections", words, 3), 1);
  EXPECT_EQ(dehyphenStemInList("the connected", words, 3), 1);
  EXPECT_EQ(dehyphenStemInList("national", words, 3), 1);
  EXPECT_EQ(dehyphenStemInList("zebras", words, 3), 1);
  EXPECT_EQ(dehyphenStemInList("Connections", words, 3), 0);  // below 'a'
  EXPECT_EQ(dehyphenStemInList("apple", words, 3), 0);
  EXPECT_EQ(dehyphenStemInList("connect", words, 0), 0);
}

class DehyphenJoinTest : public ::testing::Test {
 protected:
  ScopedGlobal global;
  TempDir dir;
  Runway* runway = nullptr;
  void SetUp() override {
    zpMacrosInstallHooks();
    // Sorted in byte order, as the list must be.
    writeFile(dir.file("words.txt"), "connect\nexample\nexams\nknown\nnation\nwell\n");
    runway = runwayCreate(dir.file("words.txt").c_str());
    ASSERT_NE(runway, nullptr) << dvkErrorGetMessage();
  }
  void TearDown() override { runwayFree(runway); }
  int join(const char16_t* last, const char16_t* next) { return dehyphenJoin(runway, last, next); }
};

TEST_F(DehyphenJoinTest, TheWordListDecides) {
  const struct {
    const char16_t* last;
    const char16_t* next;
    int joins;
  } cases[] = {
      {u"exam", u"ple of", 1},         // the joined word is listed
      {u"exam-", u"ple", 1},           // the line-end hyphen still on the word
      {u"the exam", u"ple", 1},        // the last word of a longer text
      {u"well", u"known facts", 0},    // both halves listed, the joined word not
      {u"nation", u"al, and", 1},      // a suffix, cut after its last letter
      {u"connec", u"tions", 1},        // a suffix
      {u"exam", u"ples", 1},           // the joined word's stem is a listed word's stem
      {u"connect", u"edness", 0},      // no stem match, and the first half is listed
      {u"well", u"ness", 1},           // a suffix joins whatever the first half
      {u"exam", u"Ple", 0},            // lower case before upper case
      {u"EXAM", u"ple", 0},            // upper case before lower case
      {u"EXAM", u"PLE", 1},
      {u"exam2", u"ple", 0},           // a digit at the end of the word
      {u"exam", u"2ple", 0},           // a digit starts the next line
      {u"exam", u"-ple", 1},           // a hyphen starting the next line is passed over
      {u"-", u"ple", 0},               // a lone hyphen
      {u"\u00ad", u"ple", 0},
      {u"42", u"known", 0},            // no letter at the end
      {u"exam", u"", 0},               // nothing follows
      {u"zzz", u"known", 0},           // an unknown first half with a known second half stays
      {u"zzz", u"qqq", 1},             // neither half known: the break is only a break
  };
  for (const auto& c : cases) {
    EXPECT_EQ(join(c.last, c.next), c.joins) << istrPrintable(c.last) << " / " << istrPrintable(c.next);
  }
  EXPECT_EQ(runway->wordCount, 6);
  // Page analysis asks through the macro engine's hook.
  EXPECT_EQ(macroDehyphenJoin(runway, u"exam-", u"ple"), 1);
  EXPECT_EQ(macroDehyphenJoin(runway, u"well-", u"known"), 0);
}

TEST_F(DehyphenJoinTest, AWordTestTakesThePlaceOfTheList) {
  runway->wordTest = [](const ichar* word, void* user) {
    ++*static_cast<int*>(user);
    for (const char* k : {"example", "well", "known", "pre"})
      if (istrcmpc(word, k) == 0) return 1;
    return 0;
  };
  int asked = 0;
  runway->wordTestUser = &asked;
  EXPECT_EQ(join(u"exam", u"ple"), 1);
  EXPECT_EQ(join(u"well", u"known"), 0);
  EXPECT_EQ(join(u"pre", u"known"), 0);   // both halves known
  EXPECT_EQ(join(u"ab", u"known"), 1);    // a first half under three letters joins
  EXPECT_EQ(join(u"zzz", u"known"), 1);   // an unknown first half joins
  EXPECT_GT(asked, 0);
  // The list is never read while a test is set.
  EXPECT_EQ(runway->words, nullptr);
}

TEST(DehyphenJoin, AListThatCannotBeReadCountsAsEmpty) {
  ScopedGlobal global;
  TempDir dir;
  writeFile(dir.file("words.txt"), "example\n");
  Runway* runway = runwayCreate(dir.file("words.txt").c_str());
  ASSERT_NE(runway, nullptr);
  unlink(dir.file("words.txt").c_str());
  EXPECT_EQ(dehyphenJoin(runway, u"well", u"known"), 1);
  EXPECT_NE(runway->words, nullptr);
  EXPECT_EQ(runway->wordCount, 0);
  runwayFree(runway);
}

}  // namespace

namespace {

TEST(DehyphenTool, PrintsTheDecision) {
  TempDir dir;
  writeFile(dir.file("words.txt"), "example\nknown\nwell\n");
  const std::string list = q(dir.file("words.txt"));
  ToolRun run = tvtool("dehyphen " + list + " exam- 'ple of'");
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(run.out, "join example\n");
  run = tvtool("dehyphen " + list + " well- known");
  EXPECT_EQ(run.out, "keep\n");
  EXPECT_EQ(tvtool("dehyphen " + q(dir.file("none.txt")) + " a b").status, 1);
  EXPECT_EQ(tvtool("dehyphen " + list + " a").status, 2);
}

}  // namespace
