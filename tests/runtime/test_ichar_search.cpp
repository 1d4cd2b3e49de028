// Search and replace, case changes, text tests and small transformations of 16-bit text.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "runtime/diag.h"
#include "runtime/dvkmalloc.h"
#include "runtime/global.h"
#include "runtime/ichar.h"
#include "testutil.h"

namespace {

std::u16string units(const ichar* text) { return text ? std::u16string(text) : std::u16string(); }

struct Owned {
  ichar* p;
  explicit Owned(ichar* q) : p(q) {}
  ~Owned() { free(p); }
};

std::u16string unescaped(std::u16string s) {
  s.resize(istrUnescape(s.data()));
  return s;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Search

TEST(IstrSearch, PlainAndIgnoringCase) {
  const ichar* text = u"Hello W\u00D6RLD";
  EXPECT_EQ(istrstr(text, u"W\u00D6R"), text + 6);
  EXPECT_EQ(istrstr(text, u"w\u00F6r"), nullptr);
  EXPECT_EQ(istristr(text, u"w\u00F6r"), text + 6);
  EXPECT_EQ(istrstr(text, u""), nullptr);
  EXPECT_EQ(istristr(nullptr, u"a"), nullptr);
  EXPECT_EQ(istristr(u"ab", u"abc"), nullptr);
  const char* t8 = "Content-TYPE: x";
  EXPECT_EQ(stristr(t8, "type"), t8 + 8);
  EXPECT_EQ(stristr(t8, ""), nullptr);
}

TEST(IstrSearch, Wildcards) {
  struct Case {
    const char16_t* text;
    const char16_t* pattern;
    int caseSensitive;
    int start;  // -1: no match
    int end;
  } cases[] = {
      {u"report.pdf", u"r?p", 1, 0, 3},
      {u"my report.pdf", u"*.pdf", 1, 0, 13},
      {u"my report.pdf here", u"r*.pdf", 1, 3, 13},   // shortest match after its start
      {u"abc", u"a*", 1, 0, 3},                       // a final star runs to the end
      {u"xabbc", u"a+c", 1, 1, 5},
      {u"xac", u"a+c", 1, -1, 0},                     // '+' needs one character
      {u"xaXc", u"a+c", 1, 1, 4},
      {u"REPORT", u"rep", 0, 0, 3},
      {u"REPORT", u"rep", 1, -1, 0},
      {u"aaab", u"a?b", 1, 1, 4},
      {u"abac", u"b?b", 1, -1, 0},
      {u"x", u"*", 1, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.pattern, c.pattern + std::char_traits<char16_t>::length(c.pattern)));
    const ichar* end = nullptr;
    const ichar* at = istrWildcardFind(c.text, c.pattern, &end, c.caseSensitive);
    if (c.start < 0) {
      EXPECT_EQ(at, nullptr);
      continue;
    }
    ASSERT_NE(at, nullptr);
    EXPECT_EQ(at - c.text, c.start);
    EXPECT_EQ(end - c.text, c.end);
  }
  EXPECT_EQ(istrWildcardFind(u"abc", u"", nullptr, 1), nullptr);
  EXPECT_EQ(istrWildcardFind(nullptr, u"a", nullptr, 1), nullptr);
}

TEST(IstrSearch, WildcardsStayFastOnLongTexts) {
  // Many stars over a long text that never matches: no exponential backtracking.
  std::u16string text(20000, u'a');
  EXPECT_EQ(istrWildcardFind(text.c_str(), u"*a*a*a*a*a*b", nullptr, 1), nullptr);
}

TEST(IstrFindReplace, Steps) {
  int64_t position = -1;
  // Not a whole word: NULL, and the position goes past the match.
  EXPECT_EQ(istrFindReplace(u"cat concat", 4, u"cat", u"dog", 1, 0, 1, &position), nullptr);
  EXPECT_EQ(position, 10);

  Owned replaced(istrFindReplace(u"the cat sat", 0, u"CAT", u"lion", 0, 0, 1, &position));
  EXPECT_EQ(units(replaced.p), u"the lion sat");
  EXPECT_EQ(position, 8);

  // Without a replacement: the match itself and the units from it to the end.
  const ichar* text = u"one two three";
  EXPECT_EQ(istrFindReplace(text, 0, u"two", nullptr, 1, 0, 0, &position), text + 4);
  EXPECT_EQ(position, 9);

  Owned wild(istrFindReplace(u"a report.pdf file", 0, u"r*.pdf", u"X", 1, 1, 0, &position));
  EXPECT_EQ(units(wild.p), u"a X file");
  EXPECT_EQ(position, 3);

  EXPECT_EQ(istrFindReplace(u"abc", 4, u"a", u"b", 1, 0, 0, &position), nullptr);  // start past the end
  EXPECT_EQ(istrFindReplace(u"abc", 0, u"", u"b", 1, 0, 0, &position), nullptr);
  EXPECT_EQ(istrFindReplace(nullptr, 0, u"a", u"b", 1, 0, 0, &position), nullptr);
  EXPECT_EQ(istrFindReplace(u"abc", 0, u"z", u"b", 1, 0, 0, &position), nullptr);
}

TEST(IstrFindReplace, All) {
  Owned a(istrFindReplaceAll(u"Hello HELLO", u"hello", u"bye", 0, 0, 0));
  EXPECT_EQ(units(a.p), u"bye bye");
  // A replacement that contains the find text is not searched again.
  Owned b(istrFindReplaceAll(u"aaa", u"a", u"aa", 1, 0, 0));
  EXPECT_EQ(units(b.p), u"aaaaaa");
  Owned c(istrFindReplaceAll(u"cat, cat; cat", u"cat", u"", 1, 0, 1));
  EXPECT_EQ(units(c.p), u", ; ");
  EXPECT_EQ(istrFindReplaceAll(u"abc", u"z", u"y", 1, 0, 0), nullptr);
  // The first match is not a whole word: the search stops there.
  EXPECT_EQ(istrFindReplaceAll(u"concat cat", u"cat", u"dog", 1, 0, 1), nullptr);
  Owned star(istrFindReplaceAll(u"abc", u"*", u"X", 1, 1, 0));
  EXPECT_EQ(units(star.p), u"X");
  const ichar* text = u"x cat";
  EXPECT_EQ(istrFindReplaceAll(text, u"cat", nullptr, 1, 0, 0), text + 2);
  dvkMallocFailAfter(2);  // the second replacement fails: nothing is returned as success
  EXPECT_EQ(istrFindReplaceAll(u"a a a", u"a", u"b", 1, 0, 0), nullptr);
  EXPECT_EQ(dvkErrorGetCode(), DVK_ERR_NO_MEMORY);
  dvkMallocFailAfter(0);
}

// ---------------------------------------------------------------------------------------------
// Case changes

TEST(IstrCase, Modes) {
  ichar out[64];
  istrChangeCase(out, u"THE cat's END. of it", 3);
  EXPECT_EQ(units(out), u"The Cat's End. Of It");
  istrChangeCase(out, u"well-known fact", 3);
  EXPECT_EQ(units(out), u"Well-known Fact");
  istrChangeCase(out, u"Stra\u00DFe", 1);
  EXPECT_EQ(units(out), u"STRA\u00DFE");  // simple mapping: one unit stays one unit
  std::u16string inPlace = u"MiXeD";
  EXPECT_EQ(istrChangeCase(inPlace.data(), inPlace.c_str(), 2), 5);
  EXPECT_EQ(inPlace, u"mixed");
}

TEST(IstrCase, TitleCaseOverRuns) {
  ScopedGlobal g;
  ichar out[64];
  int state = 1;
  istrChangeCaseRun(out, u"war and peace", 3, &state);
  EXPECT_EQ(units(out), u"War and Peace");
  state = 1;
  istrChangeCaseRun(out, u"the Tale of two", 3, &state);
  EXPECT_EQ(units(out), u"The Tale of two");

  // A text in two pieces keeps its word state between them.
  std::u16string whole;
  state = 1;
  istrChangeCaseRun(out, u"a tale OF ", 3, &state);
  whole += units(out);
  EXPECT_EQ(state, 1);
  istrChangeCaseRun(out, u"two cities", 3, &state);
  whole += units(out);
  EXPECT_EQ(whole, u"A Tale of Two Cities");
  state = 1;
  istrChangeCaseRun(out, u"hal", 3, &state);
  EXPECT_EQ(state, 2);
  istrChangeCaseRun(out, u"LO world", 3, &state);
  EXPECT_EQ(units(out), u"lo World");

  // A stale title-case position from another buffer is never written through.
  ichar other[8];
  state = 1;
  istrChangeCaseRun(other, u"x of", 3, &state);
  state = 2;
  istrChangeCaseRun(out, u"ab", 3, &state);
  EXPECT_EQ(units(out), u"ab");
  EXPECT_EQ(units(other), u"X of");
}

// ---------------------------------------------------------------------------------------------
// Tests

TEST(IstrTests, NumberLabelsAndNumerals) {
  struct {
    const char16_t* text;
    int label;
  } labels[] = {{u"(iv)", 1}, {u"[12]", 1}, {u"(i)", 0},      {u"Chapter", 0}, {u"()", 0},
                {u"Figure 3", 1}, {u"  ii.", 1}, {u"{3 ", 0}, {u"(", 0},       {u"", 0},
                {u"{ x }", 0}, {u"   ", 0}};
  for (auto& c : labels) EXPECT_EQ(istrIsNumberLabel(c.text), c.label) << std::string(c.text, c.text + istrlen(c.text));
  std::u16string longText(100, u'1');
  EXPECT_EQ(istrIsNumberLabel(longText.c_str()), 0);
  EXPECT_EQ(istrIsNumberLabel(nullptr), 0);

  EXPECT_EQ(istrMatchRomanNumeral(u"ii"), 1);
  EXPECT_EQ(istrMatchRomanNumeral(u"l"), 49);
  EXPECT_EQ(istrMatchRomanNumeral(u"i"), 0);
  EXPECT_EQ(istrMatchRomanNumeral(u"XLIX."), 48);
  EXPECT_EQ(istrMatchRomanNumeral(u"iv3"), 3);
  EXPECT_EQ(istrMatchRomanNumeral(u"ivy"), 0);
  EXPECT_EQ(istrMatchRomanNumeral(u"xxxviii)"), 37);
}

TEST(IstrTests, SentenceEnds) {
  struct {
    const char16_t* text;
    int ends;
  } cases[] = {{u"End.", 1},   {u"Wait...", 0}, {u"x...", 1},    {u"Total:", 1},     {u"item,", 0},
               {u"abc", 0},    {u"", 0},        {u"End.  ", 1},  {u"End.\uE000 ", 1}, {u"mail@", 0},
               {u"co\u00AD", 0}, {u"Why?", 1}, {u"(", 0},       {u" \t", 0}};
  for (auto& c : cases) EXPECT_EQ(istrEndsSentence(c.text), c.ends) << std::string(c.text, c.text + istrlen(c.text));
  EXPECT_EQ(istrEndsSentence(nullptr), 0);

  EXPECT_EQ(istrStartsNotLower(u"  apple"), 0);
  EXPECT_EQ(istrStartsNotLower(u"Apple"), 1);
  EXPECT_EQ(istrStartsNotLower(u"\u4E2D"), 1);  // no case: not lower-case
  EXPECT_EQ(istrStartsNotLower(u"  "), 1);
  EXPECT_EQ(istrStartsNotLower(u"\u00DF"), 0);

  EXPECT_TRUE(icharIsBulletMark(0x2022));
  EXPECT_TRUE(icharIsBulletMark(0x25BD));
  EXPECT_TRUE(icharIsBulletMark(0xFE0E));
  EXPECT_FALSE(icharIsBulletMark(0x2728));
  EXPECT_FALSE(icharIsBulletMark('a'));
}

// ---------------------------------------------------------------------------------------------
// Transformations

TEST(IstrTransform, Ligatures) {
  EXPECT_STREQ(icharLigatureText(0xFB03), "ffi");
  EXPECT_STREQ(icharLigatureText(0x2153), "1/3");
  EXPECT_EQ(icharLigatureText('a'), nullptr);
  Owned a(expandLigatures(u"\uFB03x\u2153"));
  EXPECT_EQ(units(a.p), u"ffix1/3");
  Owned degrees(expandLigatures(u"20\u2103"));
  EXPECT_EQ(units(degrees.p), u"20\u00B0C");
  // Expansions longer than three units fit.
  std::u16string eights(50, 0x2167);
  Owned roman(expandLigatures(eights.c_str()));
  EXPECT_EQ(istrlen(roman.p), 200u);
  EXPECT_EQ(expandLigatures(nullptr), nullptr);
}

TEST(IstrTransform, HtmlEntitiesAndSpaces) {
  EXPECT_EQ(dvkHtmlEntityValue("eacute"), 233);
  EXPECT_EQ(dvkHtmlEntityValue("Eacute"), 201);
  EXPECT_EQ(dvkHtmlEntityValue("nbsp"), 160);
  EXPECT_EQ(dvkHtmlEntityValue("yuml"), 255);
  EXPECT_EQ(dvkHtmlEntityValue("Yuml"), 376);
  EXPECT_EQ(dvkHtmlEntityValue("euro"), 8364);
  EXPECT_EQ(dvkHtmlEntityValue("hArr"), 8660);
  EXPECT_EQ(dvkHtmlEntityValue("harr"), 8596);
  EXPECT_EQ(dvkHtmlEntityValue("diams"), 9830);
  EXPECT_EQ(dvkHtmlEntityValue("amp"), 0);
  EXPECT_EQ(dvkHtmlEntityValue("quot"), 0);
  EXPECT_EQ(dvkHtmlEntityValue("EURO"), 0);
  EXPECT_EQ(dvkHtmlEntityValue(nullptr), 0);

  char text[] = "caf&eacute; &amp; &#233; &unknown; &euro;&hellip &longlonglonglongname;";
  size_t n = dvkDecodeHtmlEntities(text);
  EXPECT_STREQ(text, "caf\xC3\xA9 &amp; &#233; &unknown; \xE2\x82\xAC&hellip &longlonglonglongname;");
  EXPECT_EQ(n, strlen(text));

  char* escaped = escapeHtmlSpaces("a b  c");
  EXPECT_STREQ(escaped, "a%20b%20%20c");
  free(escaped);
  std::u16string s = u"a%20b%2%41%20";
  s.resize(istrUnescapeSpaces(s.data()));
  EXPECT_EQ(s, u"a b%2%41 ");
}

TEST(IstrTransform, Unescape) {
  EXPECT_EQ(unescaped(u"a\\x0041b\\101\\\nc"), u"aAbAc");
  EXPECT_EQ(unescaped(u"\\x41b"), u"\u041B");
  EXPECT_EQ(unescaped(u"\\\\\\n\\r\\t\\q"), u"\\\n\r\tq");
  EXPECT_EQ(unescaped(u"a\\\r\n\r\nb"), u"ab");
  EXPECT_EQ(unescaped(u"\\501"), u"A");  // octal 501 modulo 256
  EXPECT_EQ(unescaped(u"end\\"), u"end");
  EXPECT_EQ(unescaped(u"\\1"), std::u16string(1, 1));  // short octal at the end stops there
  std::u16string zero = u"a\\xg";
  istrUnescape(zero.data());
  EXPECT_EQ(zero[1], 0);  // "\x" without digits is a zero unit
}

TEST(IstrTransform, ControlsAndHash) {
  char bytes[] = "a\x01\tb\nc\rd";
  EXPECT_EQ(dvkStripControls(bytes, 8, 0), 6u);
  EXPECT_EQ(std::string(bytes, 6), "a\tb\ncd");
  char bytes2[] = "a\nb";
  EXPECT_EQ(dvkStripControls(bytes2, 3, 1), 2u);
  ichar u[] = {u'a', 0x01, u'\t', u'\n', u'\r', 0x2011, u'b'};
  EXPECT_EQ(istrStripControls(u, 7), 5u);
  EXPECT_EQ(std::u16string(u, 5), u"a\t\r-b");

  EXPECT_EQ(istrHash(u"abc"), 6712973);
  EXPECT_EQ(istrHash(u""), 12345);
  EXPECT_EQ(istrHash(nullptr), 12345);
  std::u16string longText(1000, u'\uFFFF');
  EXPECT_EQ(istrHash(longText.c_str()), istrHash(longText.c_str()));  // sign handling stays defined
}

TEST(IstrTransform, ValidUtf8) {
  struct {
    const char* bytes;
    int valid;
  } cases[] = {{"", 1},
               {"plain", 1},
               {"caf\xC3\xA9", 1},
               {"\xE4\xB8\xAD", 1},
               {"\xF0\x9F\x98\x80", 1},
               {"\xF4\x8F\xBF\xBF", 1},
               {"\xEF\xBF\xBD", 1},
               {"\xC0\xAF", 0},
               {"\xC1\xBF", 0},
               {"\xE0\x80\xAF", 0},
               {"\xE0\x9F\xBF", 0},
               {"\xED\xA0\x80", 0},   // surrogate
               {"\xED\x9F\xBF", 1},
               {"\xF0\x8F\xBF\xBF", 0},
               {"\xF4\x90\x80\x80", 0},
               {"\xF5\x80\x80\x80", 0},
               {"\xE4\xB8", 0},
               {"\x80", 0},
               {"a\xC3", 0}};
  for (auto& c : cases) EXPECT_EQ(dvkIsValidUTF8(c.bytes), c.valid) << c.bytes;
  EXPECT_EQ(dvkIsValidUTF8(nullptr), 0);
}
