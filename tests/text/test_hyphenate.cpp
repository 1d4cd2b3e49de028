/*
 * Writes small TeX pattern files, loads them and compares the breaks they give with expected
 * strings, and at the end with what TeX itself shows. Dictionaries come in two ways: Loaded owns
 * one read straight from a file, while dvkHyphenDictGet hands out a counted one, shared through
 * the global context, that has to be given back with dvkHyphenDictRelease. A ScopedGlobal
 * therefore stands before the dictionaries in every test. The tests of sharing follow the number
 * of living dictionaries through replacement, release and the end of worker threads.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "pdf_testutil.h"
#include "pdf/zpsettings.h"
#include "runtime/diag.h"
#include "runtime/global.h"
#include "runtime/ichar.h"
#include "pdf/setup/zpsetup.h"
#include "text/hyphenate.h"
#include "tool_testutil.h"

namespace {

// The word (UTF-8) with its breaks shown, at least left letters before and right after each.
std::string show(const DVKHyphenDict* dict, const std::string& word, int left = 1, int right = 1) {
  ichar* text = utf8toistrAlloc(word.c_str());
  // Room for a hyphen after each letter and the closing zero. The byte count of UTF-8 is at least
  // the number of 16-bit units, so "abcd" gets 10 places and needs at most 8.
  std::vector<ichar> out(2 * word.size() + 2);
  dvkHyphenateShow(dict, text, left, right, out.data(), out.size());
  free(text);
  char* utf8 = istrtoUTF8Alloc(out.data());
  std::string result = utf8 ? utf8 : "";
  free(utf8);
  return result;
}

// dict is null when loading failed, and the destructor passes it on all the same, so
// freeHyphenationDict has to accept null.
struct Loaded {
  DVKHyphenDict* dict = nullptr;
  explicit Loaded(const std::string& path) : dict(loadHyphenationDict(path.c_str())) {}
  ~Loaded() { freeHyphenationDict(dict); }
};

// Returns the full path, ready for a loader. Writing to a name already used replaces the file,
// which the tests do with p.tex from case to case.
std::string writePatterns(const TempDir& dir, const std::string& name, const std::string& text) {
  writeFile(dir.file(name), text);
  return dir.file(name);
}

// file is the whole text of the pattern file, and shown is the word with "-" at each break that is
// allowed.
struct ReadCase {
  const char* what;
  const char* file;
  const char* word;
  const char* shown;
};

TEST(HyphenPatterns, FilesReadAsTexReadsThem) {
  ScopedGlobal global;
  // A digit in a pattern rates the gap where it stands; the highest rating of a gap wins, and odd
  // allows a break. With "1b a2b" the gap in "ab" gets 1 and 2, so 2 forbids it, while "cb" meets
  // only the 1 and becomes "c-b". Some UTF-8 strings are written in two pieces because a
  // hexadecimal escape would otherwise swallow a following "a" or "1" as another digit.
  const ReadCase cases[] = {
      {"comment cut off inside a section", "\\patterns{a1b % c1d\n}\n", "abcd", "a-bcd"},
      {"commented-out section", "% \\patterns{c1d}\n\\patterns{a1b}\n", "abcd", "a-bcd"},
      {"brace in a comment leaves the section open", "\\patterns{a1b % }\nc1d}\n", "abcd", "a-bc-d"},
      {"one-line section", "\\patterns{a1b c1d}\n", "abcd", "a-bc-d"},
      {"text after the closing brace is not read", "\\patterns{a1b} c1d\n", "abcd", "a-bcd"},
      {"lines outside sections are ignored", "c1d\n\\patterns{\na1b\n}\n", "abcd", "a-bcd"},
      {"CR LF lines", "\\patterns{a1b\r\nc1d}\r\n", "abcd", "a-bc-d"},
      {"the highest value wins: even forbids", "\\patterns{1b a2b}\n", "ab", "ab"},
      {"odd value where no higher one covers", "\\patterns{1b a2b}\n", "cb", "c-b"},
      {"word-edge dot", "\\patterns{.a1}\n", "aa", "a-a"},
      {"word-edge dot only at the edge", "\\patterns{.a1}\n", "ba", "ba"},
      {"TeX accent", "\\patterns{\\'e1}\n", "\xC3\xA9" "a", "\xC3\xA9-a"},
      {"cedilla in braces", "\\patterns{\\c{c}1}\n", "\xC3\xA7" "a", "\xC3\xA7-a"},
      {"^^ hexadecimal letter", "\\patterns{^^e91}\n", "\xC3\xA9" "a", "\xC3\xA9-a"},
      {"UTF-8 letters", "\\patterns{\xC3\xA9" "1}\n", "\xC3\xA9" "a", "\xC3\xA9-a"},
      {"words are lower-cased", "\\patterns{a1b}\n", "ABAB", "A-BA-B"},
      {"exception beats patterns", "\\patterns{a1b}\n\\hyphenation{ab-ab}\n", "abab", "ab-ab"},
      {"exception matches a capitalised word", "\\patterns{a1b}\n\\hyphenation{ab-ab}\n", "Abab", "Ab-ab"},
      {"capital exception never matches", "\\patterns{a1b}\n\\hyphenation{AB-AB}\n", "abab", "a-ba-b"},
      {"word looked at up to '-'", "\\patterns{a1b}\n", "ab-ab", "a-b-ab"},
      {"word looked at up to '.'", "\\patterns{a1b}\n", "ab.ab", "a-b.ab"},
      {"empty file", "", "abab", "abab"},
  };
  TempDir dir;
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Loaded anew for each case although the path stays the same: loadHyphenationDict must read
    // the file again and not answer from an earlier load.
    Loaded loaded(writePatterns(dir, "p.tex", c.file));
    ASSERT_NE(loaded.dict, nullptr) << dvkErrorGetMessage();
    EXPECT_EQ(show(loaded.dict, c.word), c.shown);
  }
}

TEST(HyphenPatterns, MinimumsCountLettersOnEachSide) {
  ScopedGlobal global;
  TempDir dir;
  // Allows a break in every gap of "abcde", so that only the minimums decide which ones are shown.
  Loaded loaded(writePatterns(dir, "p.tex", "\\patterns{1b 1c 1d 1e}\n"));
  ASSERT_NE(loaded.dict, nullptr);
  // For 2 and 3, the gap after "a" has too few letters before it and the gap after "c" only two
  // behind it, which leaves "ab-cde". For 3 and 3 a word would need six letters. Zero gives the
  // same as one: no hyphen at the edges.
  const struct {
    int left, right;
    const char* shown;
  } cases[] = {{1, 1, "a-b-c-d-e"}, {2, 3, "ab-cde"}, {2, 2, "ab-c-de"}, {3, 3, "abcde"}, {0, 0, "a-b-c-d-e"}};
  for (const auto& c : cases) EXPECT_EQ(show(loaded.dict, "abcde", c.left, c.right), c.shown) << c.left << c.right;
  int32_t values[256] = {};
  ichar abcde[] = u"abcde";
  // The result only tells whether the word has breaks: it is 1 although there are four. The
  // ratings go to values, where entry 0 is the gap after the first letter.
  EXPECT_EQ(dvkHyphenateWord(loaded.dict, abcde, values), 1);
  EXPECT_EQ(std::vector<int32_t>(values, values + 4), (std::vector<int32_t>{1, 1, 1, 1}));
}

// A hyphen at a line end marks a break only where the joined word may break there.
TEST(HyphenPatterns, ABreakBetweenTwoHalvesIsAllowedWhereThePatternsSaySo) {
  ScopedGlobal global;
  TempDir dir;
  Loaded loaded(writePatterns(dir, "p.tex", "\\patterns{r1m}\n"));
  ASSERT_NE(loaded.dict, nullptr);
  // Joined, the halves give "performance", where r1m rates only the gap between "r" and "m". Cut
  // after "perf", the gap lies between "f" and "o" and has no rating. An empty half leaves no gap
  // to ask about.
  const struct {
    const char16_t* before;
    const char16_t* after;
    int allowed;
  } cases[] = {
      {u"perfor", u"mance", 1}, {u"Perfor", u"mance", 1},  // the patterns look at lower case
      {u"perf", u"ormance", 0}, {u"", u"mance", 0}, {u"perfor", u"", 0},
      {u"per.for", u"mance", 0},  // a word of a character the patterns stop at is not looked at whole
  };
  for (const auto& c : cases) {
    std::u16string a(c.before), b(c.after);
    // The halves go in with their lengths. Copying them to narrow strings for the message works
    // because these words are plain ASCII.
    EXPECT_EQ(dvkHyphenAllowsBreak(loaded.dict, a.c_str(), int32_t(a.size()), b.c_str(), int32_t(b.size())), c.allowed)
        << std::string(a.begin(), a.end()) << "|" << std::string(b.begin(), b.end());
  }
  EXPECT_EQ(dvkHyphenAllowsBreak(nullptr, u"perfor", 6, u"mance", 5), 0);
}

TEST(HyphenPatterns, LongWordsHaveNoBreaks) {
  ScopedGlobal global;
  TempDir dir;
  Loaded loaded(writePatterns(dir, "p.tex", "\\patterns{a1a}\n"));
  ASSERT_NE(loaded.dict, nullptr);
  int32_t values[256];
  // 253 letters is the longest word that is looked at and 254 the first that is not. A longer word
  // yields 0, so the caller sees it as a word without breaks, not as an error.
  for (auto [letters, breaks] : {std::pair{253, 1}, {254, 0}, {256, 0}, {1000, 0}}) {
    std::u16string word(static_cast<size_t>(letters), u'a');
    EXPECT_EQ(dvkHyphenateWord(loaded.dict, word.c_str(), values), breaks) << letters;
  }
  // A long word cut short by a '-' is looked at up to there.
  std::u16string cut = u"aaa-" + std::u16string(200, u'b');
  EXPECT_EQ(dvkHyphenateWord(loaded.dict, cut.c_str(), values), 1);
  EXPECT_EQ(dvkHyphenateWord(nullptr, cut.c_str(), values), 0);
}

TEST(HyphenInput, IncludedFilesComeFromTheIncludingFilesFolder) {
  ScopedGlobal global;
  TempDir dir;
  std::filesystem::create_directories(dir.file("sub"));
  writePatterns(dir, "sub/part.tex", "\\patterns{c1d}\n");
  writePatterns(dir, "sub/more.tex", "\\hyphenation{xy-z}\n");
  // A file name may carry its .tex already; an \input line may stand before a section.
  Loaded loaded(writePatterns(dir, "sub/main.tex", "\\input part\n\\input  more.tex  \\patterns{a1b}\n"));
  ASSERT_NE(loaded.dict, nullptr) << dvkErrorGetMessage();
  // The break before "b" comes from main.tex and the one before "d" from part.tex, so both files
  // were read. The break in "xyz" below is the exception in more.tex.
  EXPECT_EQ(show(loaded.dict, "abcd"), "a-bc-d");
  EXPECT_EQ(show(loaded.dict, "xyz"), "xy-z");

  // Files that include each other are read once each.
  writePatterns(dir, "a.tex", "\\input b\n\\patterns{a1b}\n");
  // b includes itself under another spelling, "./b", so a file already read has to be recognised
  // by more than the name as written.
  writePatterns(dir, "b.tex", "\\input a\n\\input ./b\n\\patterns{c1d}\n");
  Loaded cycle(dir.file("a.tex"));
  ASSERT_NE(cycle.dict, nullptr) << dvkErrorGetMessage();
  // One pattern from each file: neither was read a second time.
  EXPECT_EQ(cycle.dict->patternCount, 2);
  EXPECT_EQ(show(cycle.dict, "abcd"), "a-bc-d");
}

TEST(HyphenInput, NestingIsBounded) {
  ScopedGlobal global;
  TempDir dir;
  // f0 includes f1, which includes f2 ...: the deepest file is f<files - 1>.
  auto chain = [&](int files) {
    // Every file but the last includes the next one. A second call overwrites the files of the
    // first, which is harmless since the first dictionary is loaded by then.
    for (int i = 0; i < files; i++) {
      std::string next = i + 1 < files ? "\\input f" + std::to_string(i + 1) + "\n" : "";
      writePatterns(dir, "f" + std::to_string(i) + ".tex", next + "\\patterns{a1b}\n");
    }
    return dir.file("f0.tex");
  };
  // With one file more than the limit, the deepest is reached through exactly
  // DVK_HYPHEN_MAX_INPUT_DEPTH \input lines, which is still allowed. The chain after it is one
  // longer and fails.
  Loaded deepest(chain(DVK_HYPHEN_MAX_INPUT_DEPTH + 1));
  EXPECT_NE(deepest.dict, nullptr) << dvkErrorGetMessage();
  dvkErrorClear();
  Loaded tooDeep(chain(DVK_HYPHEN_MAX_INPUT_DEPTH + 2));
  EXPECT_EQ(tooDeep.dict, nullptr);
  EXPECT_EQ(dvkErrorGetCode(), DVK_ERR_LIMIT_CHECK);
}

TEST(HyphenInput, FailuresNameWhatFailed) {
  ScopedGlobal global;
  TempDir dir;
  // A missing include is named as it was written, without its folder. In the second case the name
  // is blank to the end of its line, and the \patterns on the next line is not taken for it.
  const struct {
    const char* file;
    int code;
    std::string message;
  } cases[] = {
      {"\\patterns{a1b}\n\\input nothere\n", DVK_ERR_OPEN_FAILED, "Hyphenation dictionary 'nothere'"},
      {"\\input   \n\\patterns{a1b}\n", DVK_ERR_UNEXPECTED_FORMAT, "/input - parse error"},
  };
  for (const auto& c : cases) {
    dvkErrorClear();
    Loaded loaded(writePatterns(dir, "p.tex", c.file));
    EXPECT_EQ(loaded.dict, nullptr);
    EXPECT_EQ(dvkErrorGetCode(), c.code);
    EXPECT_NE(std::string(dvkErrorGetMessage()).find(c.message), std::string::npos) << dvkErrorGetMessage();
  }
  dvkErrorClear();
  std::string missing = dir.file("missing.tex");
  // A failed get returns null and leaves nothing to release.
  EXPECT_EQ(dvkHyphenDictGet(missing.c_str()), nullptr);
  EXPECT_EQ(dvkErrorGetCode(), DVK_ERR_OPEN_FAILED);
  EXPECT_NE(std::string(dvkErrorGetMessage()).find("'" + missing + "'"), std::string::npos);
}

// ---- The held dictionary -------------------------------------------------------------------------

// Two pattern files, and the count of dictionaries alive before the test.
struct HyphenDictShare : ::testing::Test {
  ScopedGlobal global;
  TempDir dir;
  std::string firstPath = writePatterns(dir, "first.tex", "\\patterns{a1b}\n");
  std::string secondPath = writePatterns(dir, "second.tex", "\\patterns{c1d}\n");
  int alive = dvkHyphenDictsAlive();
};

TEST_F(HyphenDictShare, OnePathGivesOneDictionaryUntilItsLastRelease) {
  DVKHyphenDict* a = dvkHyphenDictGet(firstPath.c_str());
  DVKHyphenDict* b = dvkHyphenDictGet(firstPath.c_str());
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a, b);
  // Each get adds a reference, even when it returns the dictionary already held.
  EXPECT_EQ(global.global->hyphenDictRefs, 2);
  EXPECT_EQ(dvkHyphenDictsAlive(), alive + 1);
  dvkHyphenDictRelease(a);
  // Still usable after one of the two releases; the next one frees it and empties the slot in the
  // global context.
  EXPECT_EQ(show(b, "abab"), "a-ba-b");
  dvkHyphenDictRelease(b);
  EXPECT_EQ(dvkHyphenDictsAlive(), alive);
  EXPECT_EQ(global.global->hyphenDict, nullptr);
}

TEST_F(HyphenDictShare, ADictionaryReplacedWhileInUseLivesUntilReleased) {
  DVKHyphenDict* first = dvkHyphenDictGet(firstPath.c_str());
  // Another path takes the place of the first dictionary in the global context, but whoever got
  // the first still uses it, so two are alive.
  DVKHyphenDict* second = dvkHyphenDictGet(secondPath.c_str());
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(dvkHyphenDictsAlive(), alive + 2);
  EXPECT_EQ(show(first, "abcd"), "a-bcd");
  dvkHyphenDictFree();  // the engine ending while both are used frees neither
  EXPECT_EQ(dvkHyphenDictsAlive(), alive + 2);
  // The first dictionary is no longer the one held by the context, so a release has to work from
  // the pointer it is given.
  dvkHyphenDictRelease(first);
  EXPECT_EQ(dvkHyphenDictsAlive(), alive + 1);
  EXPECT_EQ(show(second, "abcd"), "abc-d");
  dvkHyphenDictRelease(second);
  EXPECT_EQ(dvkHyphenDictsAlive(), alive);
}

TEST_F(HyphenDictShare, AWorkerContextEndingLeavesTheMainContextsDictionary) {
  ScopedZpd zpd;
  ASSERT_EQ(zpd.status, 0);
  ASSERT_EQ(zpSetHyphenDict(firstPath.c_str()), 0);
  // Borrowed: the context keeps the reference, and the test does not release it.
  DVKHyphenDict* mine = zpGetHyphenDict();
  ASSERT_NE(mine, nullptr);
  // Workers set the same file, another file or none, and end their contexts.
  for (const char* path : {firstPath.c_str(), secondPath.c_str(), static_cast<const char*>(nullptr)}) {
    DVKHyphenDict* theirs = nullptr;
    std::thread worker([&] {
      // The worker shares the global context, and with it the held dictionary, but starts and ends
      // a zpd context of its own.
      dvkGlobalAttach(global.global);
      if (zpdInit() == 0 && zpSetHyphenDict(path) == 0) theirs = zpGetHyphenDict();
      zpdTerm();
    });
    // theirs is written by the worker, so it may be read only after the join. By then zpdTerm has
    // run, and the pointer is compared but not followed.
    worker.join();
    if (path == firstPath.c_str()) {
      EXPECT_EQ(theirs, mine);
    }
    EXPECT_EQ(zpGetHyphenDict(), mine);
    EXPECT_EQ(show(mine, "abab"), "a-ba-b");
  }
  // Only the main context's dictionary is left; the one a worker loaded from the second file went
  // with that worker.
  EXPECT_EQ(dvkHyphenDictsAlive(), alive + 1);
  // A file that cannot be read leaves the context without a dictionary, and the old one goes.
  EXPECT_EQ(zpSetHyphenDict(dir.file("none.tex").c_str()), DVK_ERR_OPEN_FAILED);
  EXPECT_EQ(zpGetHyphenDict(), nullptr);
  EXPECT_EQ(dvkHyphenDictsAlive(), alive);
}

// ---- Agreement with TeX ---------------------------------------------------------------------------

constexpr const char* kTex = "/usr/bin/tex";
constexpr const char* kGpl = "/usr/share/common-licenses/GPL-3";
constexpr const char* kPlainPatterns = "/usr/share/texlive/texmf-dist/tex/generic/hyphen/hyphen.tex";

// The first count distinct words of five or more ASCII letters of the text, in order.
std::vector<std::string> wordsOf(const std::string& text, size_t count) {
  std::vector<std::string> words;
  std::set<std::string> seen;
  std::string word;
  // Runs one step past the end, so that a word reaching the last character is still taken.
  for (size_t i = 0; i <= text.size() && words.size() < count; i++) {
    // The cast matters: isalpha is undefined for the negative values a plain char may have.
    if (i < text.size() && isalpha(static_cast<unsigned char>(text[i]))) {
      word += text[i];
      continue;
    }
    // Case counts, so "Program" and "program" are two words. Short and repeated words are dropped
    // without counting towards the total.
    if (word.size() >= 5 && seen.insert(word).second) words.push_back(word);
    word.clear();
  }
  return words;
}

TEST(HyphenTex, FiveHundredWordsBreakAsTexShowsThem) {
  if (!exists(kTex) || !exists(kGpl) || !exists(kPlainPatterns))
    GTEST_SKIP() << "needs plain TeX (" << kTex << ", texlive-latex-base) and " << kGpl;
  std::vector<std::string> words = wordsOf(readFile(kGpl), 500);
  ASSERT_EQ(words.size(), 500u);
  TempDir dir;
  std::string source;
  for (const std::string& w : words) source += "\\showhyphens{" + w + "}\n";
  writeFile(dir.file("words.tex"), source + "\\bye\n");
  // TeX writes words.log to its working folder, hence the cd. In batch mode it does not stop to
  // ask at an error.
  ToolRun tex = run("cd " + q(dir.path) + " && " + kTex + " -interaction=batchmode words.tex");
  // Each word's box goes to the log as "[] \tenrm hy-phen-ation".
  std::vector<std::string> shownByTex;
  std::string log = readFile(dir.file("words.log"));
  for (size_t at = 0; (at = log.find("[] \\tenrm ", at)) != std::string::npos;) {
    // Skips the ten characters of the marker; the rest of the line is the word with its breaks.
    at += 10;
    shownByTex.push_back(log.substr(at, log.find('\n', at) - at));
  }
  // Words and log lines are paired by position, so one missing line would shift every comparison
  // after it.
  ASSERT_EQ(shownByTex.size(), words.size()) << tex.out;

  // Plain TeX's format reads hyphen.tex and sets \lefthyphenmin 2 and \righthyphenmin 3; the same
  // minimums are asked for here.
  ScopedGlobal global;
  DVKHyphenDict* dict = dvkHyphenDictGet(kPlainPatterns);
  ASSERT_NE(dict, nullptr) << dvkErrorGetMessage();
  std::string differ;
  int differences = 0;
  for (size_t i = 0; i < words.size(); i++) {
    std::string ours = show(dict, words[i], 2, 3);
    // Every difference is counted, but only the first ten are written out, which keeps the message
    // short.
    if (ours != shownByTex[i] && differences++ < 10) differ += " tex " + shownByTex[i] + " ours " + ours + ";";
  }
  dvkHyphenDictRelease(dict);
  EXPECT_EQ(differences, 0) << differ;
}

}  // namespace
