// Font-name clean-ups, the replace buffer and Roman numerals for page labels.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>

#include "runtime/diag.h"
#include "runtime/dvkmalloc.h"
#include "runtime/fontname.h"
#include "runtime/global.h"
#include "runtime/replace.h"
#include "runtime/roman.h"
#include "runtime/utils.h"
#include "testutil.h"

namespace {

struct TextUtils : ::testing::Test {
  ScopedGlobal global;
  void SetUp() override { dvkErrorClear(); }
};

// Runs an in-place clean-up on a writable copy of the input. The function's return value is
// ignored, so the result has to begin at the start of the buffer: for "---ab" the kept text must
// be moved to the front, not merely pointed at.
std::string clean(char* (*function)(char*), const char* input) {
  std::string buffer(input);
  buffer.push_back(0);
  function(buffer.data());
  return std::string(buffer.c_str());
}

TEST_F(TextUtils, Utf8CleanUps) {
  EXPECT_EQ(clean(dvkUTF8RemoveSpaces, "Times New\tRoman"), "TimesNewRoman");
  EXPECT_EQ(clean(dvkUTF8RemoveSpaces, "Caf\xC3\xA9 Sans\xC2\xA0X"), "Caf\xC3\xA9SansX");  // no-break space
  // The literal is split before "9" because a hex escape takes in every hex digit that follows it.
  EXPECT_EQ(clean(dvkUTF8KeepAlnum, "Ar-ial_\xC3\xA9 9!"), "Arial\xC3\xA9" "9");
  EXPECT_EQ(clean(dvkUTF8SkipToAlnum, "--+ \xE4\xB8\xAD" "ab"), "\xE4\xB8\xAD" "ab");
  EXPECT_EQ(clean(dvkUTF8SkipToAlnum, "---"), "");
  // Latin-1 text is not UTF-8 and stays as it is.
  EXPECT_EQ(clean(dvkUTF8RemoveSpaces, "Caf\xE9 Sans"), "Caf\xE9 Sans");
  // 0xE9 would open a three-byte UTF-8 sequence, but "-" cannot continue one. The text is
  // therefore invalid as a whole, and even the hyphen is kept.
  EXPECT_EQ(clean(dvkUTF8KeepAlnum, "\xE9-\xE9"), "\xE9-\xE9");
  EXPECT_EQ(dvkUTF8RemoveSpaces(nullptr), nullptr);

  // Unlike the in-place functions above, this one accepts a literal and returns a new string that
  // the caller frees.
  char* trimmed = dvkUTF8TrimEnd("Name\xC3\xA9\r\n\x01");
  ASSERT_NE(trimmed, nullptr);
  EXPECT_STREQ(trimmed, "Name\xC3\xA9");
  free(trimmed);
  trimmed = dvkUTF8TrimEnd("Name\xC2\x85");  // U+0085, a C1 control
  EXPECT_STREQ(trimmed, "Name");
  free(trimmed);
  EXPECT_EQ(dvkUTF8TrimEnd(nullptr), nullptr);
}

TEST_F(TextUtils, FontDisplayName) {
  // A space goes in where a capital follows a lower-case letter or a digit, as in "Foo9Bar". A
  // capital after another capital, a hyphen or a space gets none, and everything from the comma on
  // is dropped.
  struct Case {
    const char *name, *display;
  } cases[] = {{"TimesNewRoman,Bold", "Times New Roman"}, {"Arial", "Arial"},
               {"ABCSans", "ABCSans"},                   {"Noto-Serif", "Noto-Serif"},
               {"Foo9Bar", "Foo9 Bar"},                  {"Times New", "Times New"},
               {",Bold", ""},                            {"", ""}};
  for (const Case& c : cases) EXPECT_STREQ(dvkFontDisplayName(c.name), c.display) << c.name;
  EXPECT_EQ(dvkFontDisplayName("A"), dvkGlobalScratch()->fontName);
  // The name alternates "Aa", so nearly all of its 1000 capitals call for a space and the full
  // result would need about 3000 characters. It must be cut to fit the scratch field, terminator
  // included.
  std::string huge(2000, 'a');
  for (size_t i = 0; i < huge.size(); i += 2) huge[i] = 'A';
  EXPECT_LT(strlen(dvkFontDisplayName(huge.c_str())), sizeof dvkGlobalScratch()->fontName);
}

TEST_F(TextUtils, FontNameSkipSubset) {
  EXPECT_STREQ(dvkFontNameSkipSubset("ABCDEF+Arial"), "Arial");
  // The six-letter prefix stays only when the rest is exactly "TVEF"; one more letter, as in the
  // next line, and it is removed.
  EXPECT_STREQ(dvkFontNameSkipSubset("ABCDEF+TVEF"), "ABCDEF+TVEF");
  EXPECT_STREQ(dvkFontNameSkipSubset("ABCDEF+TVEFX"), "TVEFX");
  EXPECT_STREQ(dvkFontNameSkipSubset("Arial"), "Arial");
  EXPECT_STREQ(dvkFontNameSkipSubset("ABCDE+Arial"), "ABCDE+Arial");
  EXPECT_STREQ(dvkFontNameSkipSubset("ABCDEF+"), "");
  EXPECT_EQ(dvkFontNameSkipSubset(nullptr), nullptr);
}

// ---- Replace buffer -------------------------------------------------------------------------

std::u16string replaced(const char16_t* text, const char16_t* find, const char16_t* replacement) {
  // A null result becomes a marker text, so that a refused call can be told from an empty result.
  ichar* r = istrReplaceAll(text, find, replacement);
  if (!r) return u"<null>";
  std::u16string s(r);
  free(r);
  return s;
}

TEST_F(TextUtils, ReplaceAll) {
  EXPECT_EQ(replaced(u"Hello HELLO", u"hello", u"bye"), u"bye bye");
  // Units 0 and 1 match "aa", unit 2 breaks the match, and the search goes on at unit 3. The
  // occurrence starting at unit 1 is therefore not found.
  EXPECT_EQ(replaced(u"aaab", u"aab", u"X"), u"aaab");  // the breaking unit does not start a match
  EXPECT_EQ(replaced(u"xaabx", u"aab", u"X"), u"xXx");
  EXPECT_EQ(replaced(u"abab", u"ab", u""), u"");
  EXPECT_EQ(replaced(u"", u"a", u"b"), u"");
  EXPECT_EQ(replaced(u"no match", u"zz", u"y"), u"no match");
  EXPECT_EQ(replaced(u"\u00C9t\u00E9", u"\u00E9T\u00C9", u"ok"), u"ok");  // case folding beyond ASCII
  // A null replacement leaves the text alone, whereas an empty one deletes the matches.
  EXPECT_EQ(replaced(u"keep this", u"this", nullptr), u"keep this");
  EXPECT_EQ(replaced(u"text", u"", u"x"), u"<null>");
  EXPECT_EQ(replaced(u"text", nullptr, u"x"), u"<null>");
  EXPECT_EQ(replaced(nullptr, u"a", u"x"), u"<null>");
}

TEST_F(TextUtils, ReplaceAllGrowsWithoutOverflow) {
  // Worst case for the output estimate: every unit a match, long replacement.
  std::u16string text(1000, u'a');
  std::u16string repl(97, u'z');
  std::u16string r = replaced(text.c_str(), u"a", repl.c_str());
  EXPECT_EQ(r.size(), 97000u);
  // A find text longer than 10 units with a remainder after the matches.
  std::u16string find(20, u'b');
  std::u16string text2 = find + std::u16string(19, u'c');
  std::u16string repl2(100, u'd');
  // One match of 20 units turns into 100, and the 19 units after it must still fit: 119 in all.
  EXPECT_EQ(replaced(text2.c_str(), find.c_str(), repl2.c_str()), repl2 + std::u16string(19, u'c'));
}

TEST_F(TextUtils, ReplaceAllOutOfMemory) {
  dvkMallocFailAfter(1);
  EXPECT_EQ(istrReplaceAll(u"abc", u"b", u"x"), nullptr);
  // Switched off before anything else runs, since the setting would otherwise reach later
  // allocations.
  dvkMallocFailAfter(0);
  EXPECT_EQ(dvkErrorGetCode(), DVK_ERR_NO_MEMORY);
}

// ---- Roman numerals -------------------------------------------------------------------------

TEST_F(TextUtils, RomanNumeral) {
  // Up to 4999 the numeral is in small letters; from 5000 on, capitals stand for thousands. So
  // 8888 is "VIII" for 8000 followed by "dccclxxxviii" for 888. The sign is dropped, and
  // magnitudes of 5000000 or more give an empty text. INT32_MIN is listed because its magnitude
  // does not fit in int32_t.
  struct Case {
    int32_t n;
    const char* text;
  } cases[] = {{12, "xii"},     {1994, "mcmxciv"}, {4000, "mmmm"},   {5000, "V"},   {6000, "VI"},
               {9000, "IX"},    {0, ""},           {3, "iii"},       {49, "xlix"},  {7000, "VII"},
               {40000, "XL"},   {4000000, "MMMM"}, {1000000, "M"},   {-12, "xii"},  {8888, "VIIIdccclxxxviii"},
               {5000000, ""},   {10000000, ""},    {INT32_MIN, ""}};
  for (const Case& c : cases) EXPECT_STREQ(dvkRomanNumeral(c.n), c.text) << c.n;
  EXPECT_EQ(dvkRomanNumeral(1), dvkGlobalScratch()->roman);
}

TEST_F(TextUtils, RomanDigit) {
  char out[8];
  // The second argument is the power of ten, so '9' at 1 is 90, "xc". The return value is the
  // number of letters written, 0 for a character that adds nothing such as '-', and -1 where no
  // symbol exists: five million, or any digit at position 7.
  EXPECT_EQ(dvkRomanDigit('4', 0, out), 2);
  EXPECT_STREQ(out, "iv");
  EXPECT_EQ(dvkRomanDigit('9', 1, out), 2);
  EXPECT_STREQ(out, "xc");
  EXPECT_EQ(dvkRomanDigit('4', 6, out), 4);
  EXPECT_STREQ(out, "MMMM");
  EXPECT_EQ(dvkRomanDigit('0', 2, out), 0);
  EXPECT_STREQ(out, "");
  EXPECT_EQ(dvkRomanDigit('-', 2, out), 0);
  EXPECT_EQ(dvkRomanDigit('5', 6, out), -1);
  EXPECT_EQ(dvkRomanDigit('1', 7, out), -1);
}

// The worker keeps writing a 15-letter numeral while this thread holds a pointer to its own
// result. With a shared buffer "xiv" would be gone by the time of the join.
TEST_F(TextUtils, RomanBufferIsPerThread) {
  const char* mine = dvkRomanNumeral(14);
  std::thread worker([] {
    for (int i = 0; i < 100; i++) dvkRomanNumeral(3888);
  });
  worker.join();
  EXPECT_STREQ(mine, "xiv");
}

}  // namespace
