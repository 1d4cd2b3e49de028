// Regular expressions of find and replace: replacement templates, offsets in 16-bit units, bad
// patterns, and patterns that would backtrack without end.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "edit/dvkregex.h"
#include "runtime/diag.h"
#include "testutil.h"

namespace {

const ichar* I(const char16_t* s) { return reinterpret_cast<const ichar*>(s); }

// The replacement's text, "(none)" for no result.
std::u16string replace(const char16_t* text, const char16_t* pattern, const char16_t* replacement,
                       uint32_t options = 0, int32_t* count = nullptr) {
  ichar* out = dvkRegexReplaceEx(I(text), I(pattern), I(replacement), options, count);
  std::u16string s = out ? std::u16string(reinterpret_cast<const char16_t*>(out)) : u"(none)";
  free(out);
  return s;
}

std::string narrow(const std::u16string& s) {
  std::string out;
  for (char16_t c : s) out += c < 128 ? static_cast<char>(c) : '#';
  return out;
}

}  // namespace

TEST(DvkRegexReplace, TemplatesAndMatches) {
  ScopedGlobal global;
  struct Case {
    const char16_t *text, *pattern, *replacement;
    uint32_t options;
    const char16_t* expected;
    int32_t count;
  } cases[] = {
      {u"http://x/10-20.html", u"(\\d+)-(\\d+)", u"\\2-\\1", 0, u"http://x/20-10.html", 1},
      {u"a1 b22 c333", u"[0-9]+", u"<\\0>", 0, u"a<1> b<22> c<333>", 3},
      {u"Abc abc", u"abc", u"x", 0, u"Abc x", 1},
      {u"Abc abc", u"abc", u"x", DVK_REGEX_CASELESS, u"x x", 2},
      // A backslash before anything but a digit stands for that character; a group that did not
      // take part gives nothing.
      {u"ab", u"(a)|(b)", u"[\\1\\2\\\\]", 0, u"[a\\][b\\]", 2},
      // Empty matches: one at each place, the text between kept.
      {u"ab", u"x*", u"-", 0, u"-a-b-", 3},
      // Text beyond the Basic Multilingual Plane and accents keep their place.
      {u"\u00e9t\u00e9 \U0001F600 fin", u"\U0001F600", u"smile", 0, u"\u00e9t\u00e9 smile fin", 1},
      {u"caf\u00e9", u"\\w+", u"[\\0]", 0, u"[caf\u00e9]", 1},
      {u"nothing here", u"\\d", u"x", 0, u"(none)", 0},
  };
  for (const Case& c : cases) {
    int32_t count = -1;
    EXPECT_EQ(replace(c.text, c.pattern, c.replacement, c.options, &count), c.expected) << narrow(c.pattern);
    EXPECT_EQ(count, c.count) << narrow(c.pattern);
  }
  // No match is no result and no error.
  EXPECT_EQ(dvkRegexReplace(I(u"abc"), I(u"z"), I(u"y")), nullptr);
  EXPECT_EQ(dvkErrorGetCode(), 0);
}

TEST(DvkRegexReplace, BadPatternIsAnError) {
  ScopedGlobal global;
  EXPECT_EQ(dvkRegexReplace(I(u"abc"), I(u"a(b"), I(u"y")), nullptr);
  EXPECT_EQ(dvkErrorGetCode(), DVK_ERR_BAD_EXPRESSION);
  EXPECT_EQ(dvkRegexCompile(I(u"[z-a]"), 0), nullptr);
  EXPECT_EQ(dvkErrorGetCode(), DVK_ERR_BAD_EXPRESSION);
  EXPECT_EQ(dvkRegexCompile(nullptr, 0), nullptr);
  EXPECT_EQ(dvkErrorGetCode(), DVK_ERR_MISSING_ARGS);
}

TEST(DvkRegexSearch, OffsetsAreSixteenBitUnits) {
  ScopedGlobal global;
  DVKRegex* regex = dvkRegexCompile(I(u"w.rld"), 0);
  ASSERT_NE(regex, nullptr);
  int32_t start = -1, end = -1;
  // U+1F600 takes two units before the match.
  const std::u16string text = u"h\u00e9llo \U0001F600 w\u00f6rld world";
  EXPECT_EQ(dvkRegexSearch(regex, I(text.c_str()), -1, 0, &start, &end), 1);
  EXPECT_EQ(start, 9);
  EXPECT_EQ(end, 14);
  EXPECT_EQ(dvkRegexSearch(regex, I(text.c_str()), -1, start + 1, &start, &end), 1);
  EXPECT_EQ(start, 15);
  EXPECT_EQ(dvkRegexSearch(regex, I(text.c_str()), -1, start + 1, &start, &end), 0);
  // A length that ends before the match hides it.
  EXPECT_EQ(dvkRegexSearch(regex, I(text.c_str()), 12, 0, &start, &end), 0);
  dvkRegexFree(regex);
}

TEST(DvkRegexSearch, CatastrophicPatternsFailInsteadOfHanging) {
  ScopedGlobal global;
  const std::u16string text = std::u16string(40, u'a') + u"b";
  // Nested repeats that backtrack 2^40 ways, and a recursion as deep as the text.
  const char16_t* patterns[] = {u"(a+)+$", u"(a|aa)+$", u"(?:a(?R)?)+$"};
  for (const char16_t* pattern : patterns) {
    DVKRegex* regex = dvkRegexCompile(I(pattern), 0);
    ASSERT_NE(regex, nullptr) << narrow(pattern);
    int32_t start = 0, end = 0;
    EXPECT_EQ(dvkRegexSearch(regex, I(text.c_str()), -1, 0, &start, &end), DVK_ERR_LIMIT_CHECK) << narrow(pattern);
    EXPECT_EQ(dvkErrorGetCode(), DVK_ERR_LIMIT_CHECK);
    dvkRegexFree(regex);
  }
  EXPECT_EQ(dvkRegexReplace(I(text.c_str()), I(u"(a+)+$"), I(u"x")), nullptr);
  EXPECT_EQ(dvkErrorGetCode(), DVK_ERR_LIMIT_CHECK);
}
