// 8-bit texts, numbers, sorting, paths, wildcards and Base64.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "runtime/diag.h"
#include "runtime/dvkmalloc.h"
#include "runtime/roman.h"
#include "runtime/utils.h"
#include "testutil.h"

namespace {

// Clearing the error first ensures that a code seen in a test comes from that test's own calls.
struct Utils : ::testing::Test {
  ScopedGlobal global;
  void SetUp() override { dvkErrorClear(); }
};

// ---- 8-bit texts ----------------------------------------------------------------------------

TEST_F(Utils, StrncpyStopsAtLimitAndAlwaysTerminates) {
  char buffer[8];
  // With no zero byte in the buffer beforehand, the string comparison below fails if the
  // terminator is not written.
  memset(buffer, 'x', sizeof buffer);
  // The limit counts characters without the terminator, so a limit of 5 needs a buffer of 6 bytes.
  // The result is the number of characters copied.
  EXPECT_EQ(dvkStrncpy(buffer, "abcdefgh", 5), 5u);
  EXPECT_STREQ(buffer, "abcde");
  EXPECT_EQ(dvkStrncpy(buffer, "ab", 5), 2u);
  EXPECT_STREQ(buffer, "ab");
  EXPECT_EQ(dvkStrcpy(buffer, "hello"), 5u);
  EXPECT_STREQ(buffer, "hello");
  EXPECT_EQ(dvkStrncpy(buffer, nullptr, 3), 0u);
  EXPECT_EQ(dvkStrcpy(nullptr, "a"), 0u);
}

TEST_F(Utils, StrdupCopiesAndReportsNoMemory) {
  char* copy = dvkStrdup("text");
  ASSERT_NE(copy, nullptr);
  EXPECT_STREQ(copy, "text");
  free(copy);
  EXPECT_EQ(dvkStrdup(nullptr), nullptr);
  // With 1 the next allocation fails; the 0 at the end restores normal allocation for whatever
  // runs afterwards.
  dvkMallocFailAfter(1);
  EXPECT_EQ(dvkStrdup("text"), nullptr);
  EXPECT_EQ(dvkErrorGetCode(), DVK_ERR_NO_MEMORY);
  EXPECT_STREQ(dvkErrorGetMessage(), "No memory for string dup");
  dvkMallocFailAfter(0);
}

TEST_F(Utils, CaseInsensitiveComparisons) {
  EXPECT_EQ(dvkStricmp("Hello", "hELLO"), 0);
  // Only the sign of the result matters for ordering: 'a' sorts before 'B' once case is ignored.
  EXPECT_LT(dvkStricmp("apple", "Banana"), 0);
  EXPECT_EQ(dvkStrnicmp("HelloX", "hellOY", 5), 0);
  // The difference of the bytes as given, not of the lower-cased ones.
  EXPECT_EQ(dvkStrnicmp("Ab", "aC", 2), 'b' - 'C');
  EXPECT_EQ(dvkStrnicmp("\xC9t\xE9", "\xE9T\xC9", 3), 0);  // Latin-1 letters fold too
  EXPECT_EQ(dvkStrnicmp("ab", "ab", 10), 0);              // stops at the terminator
  EXPECT_NE(dvkStrnicmp("ab", "abc", 10), 0);
}

TEST_F(Utils, StristrFindsIgnoringCase) {
  const char* text = "The Quick Brown fox";
  // The result points into the searched text, here behind the four bytes of "The ", so it lives as
  // long as that text.
  EXPECT_EQ(dvkStristr(text, "quick"), text + 4);
  EXPECT_EQ(dvkStristr(text, "FOX"), text + 16);
  EXPECT_EQ(dvkStristr(text, "cow"), nullptr);
  EXPECT_EQ(dvkStristr(nullptr, "a"), nullptr);
  EXPECT_STREQ(dvkStristr("aaab", "AAB"), "aab");  // a full search retries every start
}

TEST_F(Utils, FindNoCaseOffsetDoesNotRetryTheMismatchingByte) {
  // The text to find comes first, the other way round than in dvkStristr, and the result is an
  // offset or -1.
  EXPECT_EQ(dvkStrFindNoCaseOffset("World", "Hello WORLD"), 6);
  EXPECT_EQ(dvkStrFindNoCaseOffset("x", "abc"), -1);
  // After a mismatch the search goes on behind the mismatching byte. In "aaab" two letters match,
  // the third 'a' stands where 'b' is wanted, and only "b" is left, so the result is -1 where
  // dvkStristr finds a match.
  EXPECT_EQ(dvkStrFindNoCaseOffset("aab", "aaab"), -1);
  EXPECT_EQ(dvkStrFindNoCaseOffset("ab", "xab"), 1);
  EXPECT_EQ(dvkStrFindNoCaseOffset(nullptr, "a"), -1);
}

TEST_F(Utils, Latin1CaseChanges) {
  // Latin-1 capitals and small letters lie 0x20 apart, but so do the signs 0xD7 and 0xF7, which
  // must be left out. 0xFF stays as well, since its capital is not in Latin-1.
  char text[] = "Caf\xE9 \xC0 Z \xD7\xF7 \xFF";
  dvkStrToUpper(text);
  EXPECT_STREQ(text, "CAF\xC9 \xC0 Z \xD7\xF7 \xFF");  // multiplication and division signs stay
  dvkStrToLower(text);
  EXPECT_STREQ(text, "caf\xE9 \xE0 z \xD7\xF7 \xFF");
  char out[16];
  EXPECT_EQ(dvkStrcpyLower(out, "AbC\xC9"), 4u);
  EXPECT_STREQ(out, "abc\xE9");
}

TEST_F(Utils, SpacesAndWords) {
  char a[] = " a b  c ";
  EXPECT_STREQ(dvkRemoveSpaces(a), "abc");
  char b[] = "a b c";
  EXPECT_STREQ(dvkSpacesToUnderscores(b), "a_b_c");
  EXPECT_STREQ(dvkSkipToSpace("word rest"), " rest");
  // Without a space the result is the terminator, not null, so it can be read as an empty text.
  EXPECT_STREQ(dvkSkipToSpace("word"), "");

  // The 16-bit version also takes out the tab, the no-break space and the em space.
  ichar w[] = u" a\tb\u00A0c\u2003d";
  EXPECT_EQ(std::u16string(istrRemoveSpaces(w)), u"abcd");
  ichar t[] = u"hello big\tworld";
  EXPECT_EQ(std::u16string(istrCapitaliseWords(t)), u"Hello Big\tWorld");
  // Skips the word, the spaces behind it and an opening parenthesis, but leaves the closing one:
  // "Chapter   (12)" gives "12)".
  EXPECT_EQ(std::u16string(istrSkipFirstWord(u"Chapter   (12)")), u"12)");
  EXPECT_EQ(std::u16string(istrSkipFirstWord(u"Chapter 12")), u"12");
  EXPECT_EQ(std::u16string(istrSkipFirstWord(u"Word")), u"");
}

TEST_F(Utils, StripNonPrintable) {
  // The tab and the newline at the ends go, as do 0x01 and 0xE9, while the space inside stays. The
  // result is a length, so the text is read by it and not up to a terminator.
  unsigned char bytes[] = {'\t', 'a', 0x01, ' ', 'b', 0xE9, '\n'};
  size_t n = dvkStripNonPrintable(bytes, sizeof bytes);
  EXPECT_EQ(n, 3u);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes), n), "a b");
  unsigned char blank[] = {' ', '\t', 0xA0};
  EXPECT_EQ(dvkStripNonPrintable(blank, sizeof blank), 0u);
  EXPECT_EQ(blank[1], '\t');  // left as it was
  // '~' (0x7E) is still accepted, and 0x7F right behind it is not. Null gives 0 as well.
  EXPECT_EQ(dvkIsAscii("plain ~"), 1);
  EXPECT_EQ(dvkIsAscii("caf\xC3\xA9"), 0);
  EXPECT_EQ(dvkIsAscii("\x7F"), 0);
  EXPECT_EQ(dvkIsAscii(nullptr), 0);
}

TEST_F(Utils, MakeStringArray) {
  const char block[] = "one\0two\0\0three";  // the last text is terminated by the literal's zero
  int32_t count = -1;
  // sizeof counts the literal's own zero, so the block is 15 bytes and holds four terminated
  // texts; the two zeros in a row make the empty one.
  char** array = makeStringArray(block, sizeof block, &count);
  ASSERT_NE(array, nullptr);
  ASSERT_EQ(count, 4);
  EXPECT_STREQ(array[0], "one");
  EXPECT_STREQ(array[1], "two");
  EXPECT_STREQ(array[2], "");
  EXPECT_STREQ(array[3], "three");
  // This is the only release: the entries are not freed one by one.
  free(array);
  // A tail without its terminator is not handed out (it would be read past the block).
  array = makeStringArray(block, sizeof block - 1, &count);
  ASSERT_NE(array, nullptr);
  EXPECT_EQ(count, 3);
  free(array);
  EXPECT_EQ(makeStringArray(block, 0, &count), nullptr);
  EXPECT_EQ(count, 0);
}

TEST_F(Utils, CompareFirstByteDescSortsHighFirst) {
  const char* names[] = {"apple", "zebra", "mango"};
  std::vector<char[8]> records(3);
  for (int i = 0; i < 3; i++) strcpy(records[i], names[i]);
  // The records hold their text inline, 8 bytes each, so the comparison gets the address of the
  // text itself and not of a pointer to it.
  qsort(records.data(), 3, 8, dvkCompareFirstByteDesc);
  EXPECT_STREQ(records[0], "zebra");
  EXPECT_STREQ(records[2], "apple");
}

// ---- Numbers --------------------------------------------------------------------------------

TEST_F(Utils, HexDigits) {
  EXPECT_EQ(dvkHexDigitValue('0'), 0);
  EXPECT_EQ(dvkHexDigitValue('f'), 15);
  EXPECT_EQ(dvkHexDigitValue('B'), 11);
  EXPECT_EQ(dvkHexDigitValue('g'), -1);
  EXPECT_TRUE(dvkIsHexDigit('a'));
  EXPECT_FALSE(dvkIsHexDigit(' '));
  // Reading stops at the first byte that is no hex digit. A text without any digit gives 0, which
  // looks the same as a real zero.
  EXPECT_EQ(dvkHexToInt("1aF9zz"), 0x1AF9u);
  EXPECT_EQ(dvkHexToInt("xyz"), 0u);
  EXPECT_EQ(dvkHexToInt(nullptr), 0u);
}

TEST_F(Utils, Base62) {
  char buffer[8];
  EXPECT_EQ(dvkBase62(buffer, 0), 1);
  EXPECT_STREQ(buffer, "A");
  EXPECT_EQ(dvkBase62(buffer, 61), 1);
  EXPECT_STREQ(buffer, "9");
  EXPECT_EQ(dvkBase62(buffer, 62), 2);
  EXPECT_STREQ(buffer, "BA");
  // The digits run from A to Z, a to z and 0 to 9, highest place first. The largest 32-bit number
  // has the digits 4, 42, 41, 15, 12 and 3, so six characters and a terminator are the most a
  // buffer needs.
  EXPECT_EQ(dvkBase62Name(buffer, 0xFFFFFFFFu), 6);
  EXPECT_STREQ(buffer, "EqpPMD");
}

TEST_F(Utils, NumberTests) {
  // Integer and real exclude each other: a real needs a decimal point, so "12" is not one. Digits
  // on one side of the point are enough, as in "3." and "-.5", but "." alone fails. An exponent
  // needs at least one digit behind its optional sign, and a comma is no decimal point.
  struct Case {
    const char* text;
    int integer, real;
  } cases[] = {
      {"-12", 1, 0},   {"12a", 0, 0},     {"12", 1, 0},      {"+", 0, 0},       {"", 0, 0},
      {"1.5", 0, 1},   {"1.5E+10", 0, 1}, {"1.5E5", 0, 1},   {"1.2.3", 0, 0},   {"-.5", 0, 1},
      {"1.5e", 0, 0},  {"1.5Ex", 0, 0},   {".", 0, 0},       {"3.", 0, 1},      {"1,5", 0, 0},
      {"-", 0, 0},     {"+7", 1, 0},      {"1.5E-", 0, 0},   {"1.5e-3", 0, 1},  {"--1", 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(dvkIsInteger(c.text), c.integer) << c.text;
    EXPECT_EQ(dvkIsReal(c.text), c.real) << c.text;
    EXPECT_EQ(dvkIsNumber(c.text), c.integer || c.real) << c.text;
  }
  EXPECT_EQ(dvkIsInteger(nullptr), 0);
  EXPECT_EQ(dvkIsReal(nullptr), 0);
}

TEST_F(Utils, SmallNumberHelpers) {
  EXPECT_FLOAT_EQ(dvkHypot(3, 4), 5.0f);
  const uint8_t be[] = {0x12, 0x34, 0x56, 0x78};
  EXPECT_EQ(dvkReadBE32(be), 0x12345678u);
  const uint8_t high[] = {0xFF, 0, 0, 1};
  // The top bit is set here, so the first byte has to be widened without a sign before it moves
  // up.
  EXPECT_EQ(dvkReadBE32(high), 0xFF000001u);

  unsigned char pixels[12];
  memset(pixels, 0x55, sizeof pixels);
  dvkFillWhite32(pixels, 5);  // rounded up to two words
  // Five bytes become eight: two pixels of white with a zero fourth byte. The last four keep their
  // 0x55, which shows that nothing is written behind the second word.
  const unsigned char expected[12] = {0xFF, 0xFF, 0xFF, 0, 0xFF, 0xFF, 0xFF, 0, 0x55, 0x55, 0x55, 0x55};
  EXPECT_EQ(memcmp(pixels, expected, 12), 0);
}

TEST_F(Utils, ToRoman) {
  // Capitals stand for a thousand times the value of the small letter, and the two mix where a
  // thousand is subtracted: 4000 is "mV", 1000 before 5000. Zero gives an empty text.
  struct Case {
    uint32_t n;
    const char* text;
  } cases[] = {{0, ""},        {1, "i"},          {4, "iv"},          {9, "ix"},
               {14, "xiv"},    {1994, "mcmxciv"}, {3999, "mmmcmxcix"}, {4000, "mV"},
               {5000, "V"},    {9000, "mX"},      {3999999, "MMMCMXCmXcmxcix"}};
  // The longest numeral tested takes 27 letters, and the text is always placed against the end of
  // 32 bytes, so a smaller buffer would be overrun.
  char buffer[32];
  for (const Case& c : cases) {
    const char* r = dvkToRoman(c.n, buffer);
    ASSERT_NE(r, nullptr) << c.n;
    EXPECT_STREQ(r, c.text) << c.n;
    // The terminator sits in the last byte, so callers must use the returned pointer; the start of
    // the buffer need not hold any text.
    EXPECT_EQ(r + strlen(r), buffer + 31);  // written backwards from the end
  }
  // 3999999 is the largest number with a numeral, as four million would need a fourth M.
  EXPECT_EQ(dvkToRoman(4000000, buffer), nullptr);
  // The longest numeral fits the 32-byte buffer.
  EXPECT_STREQ(dvkToRoman(3888888, buffer), "MMMDCCCLXXXVmmmdccclxxxviii");
}

// ---- Sorting --------------------------------------------------------------------------------

int compareInt(const void* a, const void* b) {
  // Comparing instead of subtracting keeps the sign right even where x - y would overflow.
  int x = *static_cast<const int*>(a), y = *static_cast<const int*>(b);
  return (x > y) - (x < y);
}

struct Big {
  int key;
  char payload[200];
};

TEST_F(Utils, ShellSortSortsAllSizes) {
  std::mt19937 rng(7);
  // Includes the empty array, whose data pointer may be null, and the single element, where there
  // is nothing to compare.
  for (size_t n : {0u, 1u, 2u, 3u, 5u, 11u, 12u, 100u, 1000u}) {
    std::vector<int> v(n);
    // Just 50 different values make many duplicates. Equal ints can't be told apart, so the
    // comparison with std::sort says nothing about their relative order.
    for (int& x : v) x = static_cast<int>(rng() % 50);
    std::vector<int> expected = v;
    std::sort(expected.begin(), expected.end());
    shell_sort(v.data(), v.size(), sizeof(int), compareInt);
    EXPECT_EQ(v, expected) << n;
  }
}

TEST_F(Utils, ShellSortLargeElementsAndOutOfMemory) {
  std::vector<Big> v(50);
  for (size_t i = 0; i < v.size(); i++) {
    // 37 and 50 have no common factor, so each key from 0 to 49 occurs once and the sorted
    // position equals the key.
    v[i].key = static_cast<int>((i * 37) % 50);
    snprintf(v[i].payload, sizeof v[i].payload, "record %d", v[i].key);
  }
  auto byKey = [](const void* a, const void* b) {
    // Plain subtraction is fine for keys from 0 to 49.
    return static_cast<const Big*>(a)->key - static_cast<const Big*>(b)->key;
  };
  std::vector<Big> copy = v;
  // Elements of this size make the sort allocate, so it can fail. The failure is read from the
  // error state, and the array has to stay as it was.
  dvkMallocFailAfter(1);
  shell_sort(copy.data(), copy.size(), sizeof(Big), byKey);
  dvkMallocFailAfter(0);
  EXPECT_EQ(dvkErrorGetCode(), DVK_ERR_NO_MEMORY);
  for (size_t i = 0; i < v.size(); i++) EXPECT_EQ(copy[i].key, v[i].key);  // left unsorted

  shell_sort(v.data(), v.size(), sizeof(Big), byKey);
  for (size_t i = 0; i < v.size(); i++) {
    EXPECT_EQ(v[i].key, static_cast<int>(i));
    // The text was written from the key before sorting, so this shows that whole records moved,
    // not just their keys.
    EXPECT_EQ(std::string(v[i].payload), "record " + std::to_string(i));
  }
}

TEST_F(Utils, SortXPassesContext) {
  std::vector<int> v = {5, 3, 9, 1, 7, 2, 8};
  int calls = 0;
  // A lambda without captures converts to a plain function pointer, so the counter has to travel
  // through ctx. Swapping the arguments turns the ascending comparison into a descending one.
  auto descending = [](const void* a, const void* b, void* ctx) {
    ++*static_cast<int*>(ctx);
    return compareInt(b, a);
  };
  dvkSortX(v.data(), v.size(), sizeof(int), descending, &calls);
  EXPECT_EQ(v, (std::vector<int>{9, 8, 7, 5, 3, 2, 1}));
  EXPECT_GT(calls, 0);
}

// Counts the comparisons of the prescribed gap sequence: 7 elements give gaps 3 and 1.
TEST_F(Utils, ShellSortUsesTheGapSequence) {
  // The values equal their positions, so each recorded pair names the two places that were
  // compared.
  struct Log {
    std::vector<std::pair<int, int>> pairs;
  } log;
  int values[7] = {0, 1, 2, 3, 4, 5, 6};  // already sorted: one comparison per element per pass
  auto record = [](const void* a, const void* b, void* ctx) {
    static_cast<Log*>(ctx)->pairs.push_back({*static_cast<const int*>(a), *static_cast<const int*>(b)});
    return compareInt(a, b);
  };
  dvkSortX(values, 7, sizeof(int), record, &log);
  // Gap 3 gives 7 - 3 = 4 comparisons and gap 1 gives 6, ten in all. The order is checked as well,
  // with the element from the lower position passed first.
  std::vector<std::pair<int, int>> expected = {{0, 3}, {1, 4}, {2, 5}, {3, 6}, {0, 1}, {1, 2},
                                               {2, 3}, {3, 4}, {4, 5}, {5, 6}};
  EXPECT_EQ(log.pairs, expected);
}

// ---- Paths ----------------------------------------------------------------------------------

TEST_F(Utils, PathSplit) {
  char folder[64], name[64];
  dvkPathSplit(folder, name, "/home/user/file.pdf");
  EXPECT_STREQ(folder, "/home/user");
  EXPECT_STREQ(name, "file.pdf");
  // Either separator counts and the last one of both kinds splits the path; that separator ends up
  // in neither part.
  dvkPathSplit(folder, name, "C:\\docs/sub\\a.txt");
  EXPECT_STREQ(folder, "C:\\docs/sub");
  EXPECT_STREQ(name, "a.txt");
  dvkPathSplit(folder, name, "plain");
  EXPECT_STREQ(folder, "");
  EXPECT_STREQ(name, "plain");
  // A null output is skipped, so a caller can ask for one part alone.
  dvkPathSplit(nullptr, name, "a/b");
  EXPECT_STREQ(name, "b");
  // name still holds "b" from the call before, so a null path has to clear it.
  dvkPathSplit(folder, name, nullptr);
  EXPECT_STREQ(folder, "");
  EXPECT_STREQ(name, "");

  ichar wf[64], wn[64];
  istrPathSplit(wf, wn, u"dir\\sub/x.y");
  EXPECT_EQ(std::u16string(wf), u"dir\\sub");
  EXPECT_EQ(std::u16string(wn), u"x.y");
}

TEST_F(Utils, PathFileName) {
  EXPECT_STREQ(dvkPathFileName("a/b/c.txt"), "c.txt");
  // Unlike dvkPathSplit, which would cut at the '/', this looks for a '\' first.
  EXPECT_STREQ(dvkPathFileName("a\\b/c.txt"), "b/c.txt");  // a '\' wins over '/'
  // A path without a separator gives null and not the name itself, so a caller has to check before
  // using the result.
  EXPECT_EQ(dvkPathFileName("c.txt"), nullptr);
  EXPECT_EQ(dvkPathFileName(nullptr), nullptr);
}

TEST_F(Utils, PathSplitExtAndBaseName) {
  // A dot starts an extension only inside the last component and not as its first character:
  // "dir.d/file" and ".profile" have none. The dot itself is dropped, so "x." becomes "x" with an
  // empty extension.
  struct Case {
    const char *name, *base, *ext;
  } cases[] = {{".profile", ".profile", ""}, {"a.b.c", "a.b", "c"}, {"noext", "noext", ""},
               {"x.", "x", ""},             {"dir.d/file", "dir.d/file", ""}, {"dir/.hidden", "dir/.hidden", ""}};
  for (const Case& c : cases) {
    char base[64], ext[64];
    dvkPathSplitExt(base, ext, c.name);
    EXPECT_STREQ(base, c.base) << c.name;
    EXPECT_STREQ(ext, c.ext) << c.name;
  }
  ichar wb[32], we[32];
  istrPathSplitExt(wb, we, u"report.final.pdf");
  EXPECT_EQ(std::u16string(wb), u"report.final");
  EXPECT_EQ(std::u16string(we), u"pdf");

  char out[64];
  // Only the last extension is removed, and the dot in the folder name plays no part.
  dvkPathBaseName(out, "/tmp/dir.x/report.final.pdf");
  EXPECT_STREQ(out, "report.final");
  dvkPathBaseName(out, "name");
  EXPECT_STREQ(out, "name");
}

TEST_F(Utils, PathShortenNameKeepsFolderAndUtf8) {
  std::string longName;
  for (int i = 0; i < 200; i++) longName += "\xC3\xA9";  // 400 bytes of two-byte characters
  longName += ".pdf";
  std::string path = "/tmp/some.folder/" + longName;
  // The path is shortened in place, so it needs a writable copy with its own terminator.
  std::vector<char> buffer(path.begin(), path.end());
  buffer.push_back(0);
  dvkPathShortenName(buffer.data());
  std::string result(buffer.data());
  ASSERT_EQ(result.rfind("/tmp/some.folder/", 0), 0u);
  std::string name = result.substr(strlen("/tmp/some.folder/"));
  // The name starts with 404 bytes. Of the 255 allowed, ".pdf" takes 4 and leaves 251, which
  // two-byte characters can't fill evenly, so 254 bytes is the most that keeps each of them whole.
  EXPECT_LE(name.size(), 255u);
  EXPECT_GE(name.size(), 254u);
  EXPECT_EQ(name.substr(name.size() - 4), ".pdf");  // the ends are kept, the middle goes
  EXPECT_EQ(name.substr(0, 2), "\xC3\xA9");
  // Steps through the name in pairs up to the extension; a cut through the middle of a character
  // would shift the pairs and fail here.
  for (size_t i = 0; i + 4 < name.size(); i += 2) EXPECT_EQ(name.substr(i, 2), "\xC3\xA9") << i;

  char shortPath[] = "/a/b.txt";
  EXPECT_STREQ(dvkPathShortenName(shortPath), "/a/b.txt");
}

// ---- Wildcards ------------------------------------------------------------------------------

TEST_F(Utils, WildcardMatch) {
  // A backslash makes the next character literal, '^' stands for a line feed and '$' for a
  // carriage return. Line ends in the text which the pattern doesn't name are passed over, so
  // "a\nb" matches "ab". The pattern has to cover the whole text: "report" doesn't match
  // "report.pdf".
  struct Case {
    const char16_t *text, *pattern;
    int ignoreCase, result;
  } cases[] = {
      {u"report.pdf", u"*.pdf", 0, 1},     {u"report.pdf", u"r?port.*", 0, 1},
      {u"report.pdf", u"*.PDF", 1, 1},     {u"report.pdf", u"*.PDF", 0, 0},
      {u"report.pdf", u"report", 0, 0},    {u"report", u"report.pdf", 0, 0},
      {u"a*b", u"a\\*b", 0, 1},            {u"axb", u"a\\*b", 0, 0},
      {u"line\nnext", u"line^next", 0, 1}, {u"line\rnext", u"line$next", 0, 1},
      {u"ab\r\n", u"ab", 0, 1},            {u"a\nb", u"ab", 0, 1},
      {u"", u"*", 0, 1},                   {u"", u"", 0, 1},
      {u"abc", u"*", 0, 1},                {u"abcabd", u"*abd", 0, 1},
      {u"abcabc", u"a*c", 0, 1},           {u"abcabx", u"a*c", 0, 0},
      {u"x", u"?", 0, 1},                  {u"", u"?", 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(istrWildcardMatch(c.text, c.pattern, c.ignoreCase), c.result)
        << std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text)) << " / "
        << std::string(c.pattern, c.pattern + std::char_traits<char16_t>::length(c.pattern));
  }
  // A null text matches nothing, not even "*", while the empty text does.
  EXPECT_EQ(istrWildcardMatch(nullptr, u"*", 0), 0);
  EXPECT_EQ(dvkWildcardMatchC("Report.PDF", "*.pdf", 1), 1);
  EXPECT_EQ(dvkWildcardMatchC("Report.PDF", "*.pdf", 0), 0);
}

TEST_F(Utils, WildcardManyStarsStaysFast) {
  std::u16string text(200, u'a');
  // The text has no 'b', so the match must fail. Trying each way to spread the stars over 200
  // letters would take practically forever; no time is measured, a slow search would simply hang
  // the test.
  std::u16string pattern = u"*a*a*a*a*a*a*a*a*a*b";
  EXPECT_EQ(istrWildcardMatch(text.c_str(), pattern.c_str(), 0), 0);
}

// ---- Base64 ---------------------------------------------------------------------------------

TEST_F(Utils, Base64Encode) {
  // One byte left over gives two '=' signs, two give one and a full group of three gives none.
  struct Case {
    const char *in, *out;
  } cases[] = {{"", ""}, {"M", "TQ=="}, {"Ma", "TWE="}, {"Man", "TWFu"}, {"hello world", "aGVsbG8gd29ybGQ="}};
  for (const Case& c : cases) {
    char* text = nullptr;
    ASSERT_EQ(base64_encode(reinterpret_cast<const unsigned char*>(c.in), strlen(c.in), &text), 0);
    EXPECT_STREQ(text, c.out);
    free(text);
  }
  // These 24 bits split into 62, 63, 62 and 63, the two last characters of the alphabet.
  const unsigned char high[] = {0xFB, 0xFF, 0xBF};
  char* text = nullptr;
  ASSERT_EQ(base64_encode(high, 3, &text), 0);
  EXPECT_STREQ(text, "+/+/");
  free(text);

  dvkMallocFailAfter(1);
  EXPECT_EQ(base64_encode(high, 3, &text), DVK_ERR_NO_MEMORY);
  dvkMallocFailAfter(0);
  // text still held the pointer freed above; a failed call has to replace it with null, so that it
  // isn't freed again.
  EXPECT_EQ(text, nullptr);
  EXPECT_STREQ(dvkErrorGetMessage(), "unable to decode string");
}

TEST_F(Utils, Base64Decode) {
  // White space is ignored wherever it stands, but the padding must be exact: "TWE" lacks it,
  // "TQ====" has too much and "TWE=a" goes on behind it. "T===" fails because a single character
  // carries 6 bits, less than one byte.
  struct Case {
    const char* in;
    int code;
    const char* out;
  } cases[] = {
      {"TW E=", 0, "Ma"},     {"TWE=", 0, "Ma"},      {"TQ==", 0, "M"},       {"TWFu", 0, "Man"},
      {"TW\r\nFu", 0, "Man"}, {"", 0, ""},            {"TWE=a", 42, nullptr}, {"TQ====", 42, nullptr},
      {"TWE", 42, nullptr},   {"T===", 42, nullptr},  {"TWFu=", 42, nullptr},
  };
  for (const Case& c : cases) {
    // Each case checks the recorded code, so the error of the case before must not linger.
    dvkErrorClear();
    unsigned char* out = nullptr;
    // Not the length of any result here, so each successful call has to set it, even to 0 for the
    // empty text.
    size_t len = 99;
    int code = base64_decode(c.in, strlen(c.in), &out, &len);
    EXPECT_EQ(code, c.code) << c.in;
    if (c.code == 0) {
      ASSERT_NE(out, nullptr) << c.in;
      EXPECT_EQ(std::string(reinterpret_cast<char*>(out), len), c.out);
      // A zero follows the data without being counted in len. Decoded bytes may contain zeros
      // themselves, so the length is what tells where they end.
      EXPECT_EQ(out[len], 0);
      free(out);
    } else {
      EXPECT_EQ(out, nullptr);
      EXPECT_EQ(dvkErrorGetCode(), c.code);
      EXPECT_STREQ(dvkErrorGetMessage(), "unable to decode string");
    }
  }
}

TEST_F(Utils, Base64RoundTripOfAllBytes) {
  std::vector<unsigned char> bytes(256);
  std::iota(bytes.begin(), bytes.end(), 0);
  // 37 leaves 1 when divided by 3, so successive lengths go through all three padding forms,
  // starting with the empty input.
  for (size_t n = 0; n <= bytes.size(); n += 37) {
    char* text = nullptr;
    ASSERT_EQ(base64_encode(bytes.data(), n, &text), 0);
    // Every group of three bytes, full or not, becomes four characters: 37 bytes make 13 groups
    // and 52 characters.
    EXPECT_EQ(strlen(text), (n + 2) / 3 * 4);
    unsigned char* back = nullptr;
    size_t len = 0;
    ASSERT_EQ(base64_decode(text, strlen(text), &back, &len), 0);
    ASSERT_EQ(len, n);
    // The data starts with a zero byte, so a string comparison would stop at once.
    EXPECT_EQ(memcmp(back, bytes.data(), n), 0);
    free(text);
    free(back);
  }
}

}  // namespace
