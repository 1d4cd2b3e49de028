// Character classes, conversions, file output, basic functions and snippets of 16-bit text.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/diag.h"
#include "runtime/dvkchainbuff.h"
#include "runtime/dvkmalloc.h"
#include "runtime/ichar.h"
#include "testutil.h"

namespace {

// Null gives an empty string, so tests that must tell null from empty text check the pointer
// first. The copy ends at the first zero unit.
std::u16string fromUnits(const ichar* text) { return text ? std::u16string(text) : std::u16string(); }

// Owns a dvkMalloc result.
template <typename T>
struct Owned {
  T* p;
  explicit Owned(T* q) : p(q) {}
  // Null is fine here, since free does nothing with it.
  ~Owned() { free(p); }
};

// Puts bytes that may not be printable into readable messages: C3 A9 instead of an accented
// letter.
std::string hexBytes(const std::string& s) {
  std::string out;
  // Two digits, the space and the terminator fill these four bytes exactly.
  char b[4];
  // Unsigned, because a signed char of 0xE9 would widen to a negative int and print as FFFFFFE9.
  for (unsigned char c : s) {
    snprintf(b, sizeof b, "%02X ", c);
    out += b;
  }
  // Drops the space after the last byte. The check is needed because pop_back on an empty string
  // is undefined.
  if (!out.empty()) out.pop_back();
  return out;
}

// Heap copy of exactly the bytes and a terminator, so that reading past it shows under ASan.
struct ExactBytes {
  std::vector<char>* v;
  explicit ExactBytes(const std::string& s) : v(new std::vector<char>(s.begin(), s.end())) { v->push_back(0); }
  ~ExactBytes() { delete v; }
  const char* c_str() const { return v->data(); }
};

// Everything written to a temporary file by f.
template <typename F>
std::string writtenBy(F f) {
  // tmpfile opens in binary update mode, so the bytes come back as written, and the file goes away
  // when it is closed.
  FILE* file = tmpfile();
  EXPECT_NE(file, nullptr);
  f(file);
  fflush(file);
  std::string out;
  // C requires a flush or a reposition between writing and reading the same stream.
  rewind(file);
  // An int, so that a byte 0xFF stays distinct from EOF.
  int c;
  while ((c = fgetc(file)) != EOF) out += static_cast<char>(c);
  fclose(file);
  return out;
}

}  // namespace

// ---------------------------------------------------------------------------------------------

TEST(IcharClasses, EdgeCases) {
  EXPECT_TRUE(icharIsSpace(0xA0));
  EXPECT_TRUE(icharIsSpace(0x85));
  EXPECT_TRUE(icharIsSpace(0x200B));
  EXPECT_TRUE(icharIsSpace(0xE001));
  EXPECT_TRUE(icharIsSpace(0x3000));  // through ICU
  EXPECT_FALSE(icharIsSpace(0xAD));
  EXPECT_TRUE(icharIsPunct(0xAD));
  // Two neighbouring private-use units fall in different classes: 0xE000 is punctuation, 0xE001 is
  // a space.
  EXPECT_TRUE(icharIsPunct(0xE000));
  EXPECT_FALSE(icharIsPunct(0xE001));
  // An ideograph has no case and passes both tests, so upper and lower do not exclude each other.
  // The digit below fails the lower-case test.
  EXPECT_TRUE(icharIsUpper(0x4E00));
  EXPECT_TRUE(icharIsLower(0x4E00));
  EXPECT_TRUE(icharIsUpper('A'));
  EXPECT_FALSE(icharIsUpper('a'));
  EXPECT_FALSE(icharIsLower('1'));
  // 0x0900 still counts as right-to-left and 0x0901 no longer does, which pins this edge exactly.
  EXPECT_TRUE(icharIsRTL(0x0900));
  EXPECT_FALSE(icharIsRTL(0x0901));
  EXPECT_FALSE(icharIsRTL(0x0800));
  EXPECT_TRUE(icharIsRTL(0x05D0));
  EXPECT_EQ(icharToLower(0x130), 0x69);
  EXPECT_EQ(icharToUpper(0xE9), 0xC9);
  EXPECT_EQ(icharToLower('7'), '7');
  EXPECT_TRUE(icharIsMirrored('('));
  EXPECT_FALSE(icharIsMirrored('a'));
  EXPECT_TRUE(icharIsDiacritic(0x0301));
  EXPECT_FALSE(icharIsDiacritic('a'));
  EXPECT_TRUE(icharIsHyphen(0x2015));
  EXPECT_FALSE(icharIsHyphen(0x2016));
  EXPECT_TRUE(icharIsApostrophe(0x2019));
  EXPECT_TRUE(icharIsLatin(0x24F));
  EXPECT_FALSE(icharIsLatin(0x250));
  EXPECT_TRUE(icharIsAlnum(0x0663));  // Arabic-Indic digit three
  EXPECT_TRUE(icharIsDigit(0x0663));
  EXPECT_FALSE(icharIsAlpha(-23));    // a stray signed char is no letter
}

// ---------------------------------------------------------------------------------------------
// Escape convention

TEST(IstrEscape, DefaultsWithoutGlobalContext) {
  // No ScopedGlobal here: reading the escape settings gives defaults, while changing them or the
  // converter is refused.
  int flags = 0;
  // Filled beforehand, so the empty texts checked below prove that both buffers were written.
  char start[20] = "x", end[20] = "y";
  istrGetEscape(&flags, start, end);
  EXPECT_EQ(flags, 2);
  EXPECT_STREQ(start, "");
  EXPECT_STREQ(end, "");
  char out[32];
  EXPECT_EQ(istrtoc(out, sizeof out, u"A\u4E2DB"), 0);
  // With empty start and end texts the escape is just the hex digits of 0x4E2D.
  EXPECT_STREQ(out, "A4e2dB");
  EXPECT_EQ(istrSetEscape(2, "&#x", ";"), DVK_ERR_NOT_AVAILABLE);
  EXPECT_EQ(istrSetConverter("windows-1252"), DVK_ERR_NOT_AVAILABLE);
  istrCloseConverter();
  EXPECT_EQ(istrFromEncoding("abc", 3), nullptr);
}

TEST(IstrEscape, HtmlAndRtfForms) {
  ScopedGlobal g;
  char out[64];
  ASSERT_EQ(istrSetEscape(2, "&#x", ";"), 0);
  EXPECT_EQ(istrtoc(out, sizeof out, u"A\u4E2DB"), 0);
  EXPECT_STREQ(out, "A&#x4e2d;B");
  // A surrogate pair is one character reference, not two.
  EXPECT_EQ(istrtoc(out, sizeof out, u"\U0001F600"), 0);
  // The units D83D DE00 are joined to 0x1F600 before the digits are written.
  EXPECT_STREQ(out, "&#x1f600;");

  // With flags 10 the number is decimal and signed 16-bit, where flags 2 gave hex.
  ASSERT_EQ(istrSetEscape(10, "\\uc1\\u", "\\'2a"), 0);
  EXPECT_EQ(istrtoc(out, sizeof out, u"\u4E2D\uC544"), 0);
  // 0xC544 is 50500, above 32767, so it is written as 50500 - 65536 = -15036.
  EXPECT_STREQ(out, "\\uc1\\u20013\\'2a\\uc1\\u-15036\\'2a");
  // RTF wants each unit of a pair as its own signed value.
  EXPECT_EQ(istrtoc(out, sizeof out, u"\U0001F600"), 0);
  // 0xD83D is 55357, giving -10179, and 0xDE00 is 56832, giving -8704.
  EXPECT_STREQ(out, "\\uc1\\u-10179\\'2a\\uc1\\u-8704\\'2a");
  // The length leaves out the terminator, so a buffer for istrtoc needs one byte more.
  EXPECT_EQ(istrtocLength(u"\u4E2D\uC544"), strlen("\\uc1\\u20013\\'2a\\uc1\\u-15036\\'2a"));
  Owned<char> alloc(istrtocAlloc(u"x\u4E2D"));
  EXPECT_STREQ(alloc.p, "x\\uc1\\u20013\\'2a");

  int flags;
  char start[20], end[20];
  istrGetEscape(&flags, start, end);
  EXPECT_EQ(flags, 10);
  EXPECT_STREQ(start, "\\uc1\\u");
  EXPECT_STREQ(end, "\\'2a");
}

TEST(IstrEscape, OverlongTexts) {
  ScopedGlobal g;
  // Twenty characters and a terminator need 21 bytes, one more than the 20-byte buffers used with
  // istrGetEscape.
  const char* long20 = "01234567890123456789";
  EXPECT_EQ(istrSetEscape(8, long20, ";"), DVK_ERR_BUFFER_TOO_SMALL);
  EXPECT_STREQ(dvkErrorGetMessage(), "Escape start sequence too long");
  // The start text is stored before the end text is refused, so a failed call can still change the
  // settings.
  EXPECT_EQ(istrSetEscape(8, "&#", long20), DVK_ERR_BUFFER_TOO_SMALL);
  int flags;
  char start[20], end[20];
  istrGetEscape(&flags, start, end);
  EXPECT_EQ(flags, 8);          // set before the texts were checked
  EXPECT_STREQ(start, "&#");    // the start text was fine
  EXPECT_EQ(istrSetEscape(8, "0123456789012345678", ""), 0);  // 19 characters fit
}

TEST(IstrToC, BufferLimits) {
  ScopedGlobal g;
  char out[4];
  EXPECT_EQ(istrtoc(out, sizeof out, u"abcdefghij"), 0);
  // Plain text that is too long is cut without an error: three characters and the terminator fill
  // the four bytes.
  EXPECT_STREQ(out, "abc");
  istrSetEscape(2, "&#x", ";");
  dvkErrorClear();
  // An escape is written whole or not at all. The eight characters for 0x4E2D do not fit, so the
  // output stops after the a, and unlike the cut above this is an error.
  EXPECT_EQ(istrtoc(out, sizeof out, u"a\u4E2Dbc"), DVK_ERR_BUFFER_TOO_SMALL);
  EXPECT_STREQ(out, "a");
  EXPECT_EQ(dvkErrorGetCode(), DVK_ERR_BUFFER_TOO_SMALL);
  EXPECT_STREQ(dvkErrorGetMessage(), "istrtoc");
  EXPECT_EQ(istrtoc(out, sizeof out, nullptr), 0);
  EXPECT_STREQ(out, "");
  // With size 0 there is no room even for a terminator, so this is an error, while a null text
  // above just gives an empty string.
  EXPECT_EQ(istrtoc(out, 0, u"a"), DVK_ERR_BUFFER_TOO_SMALL);
  EXPECT_EQ(istrtocAlloc(nullptr), nullptr);
  // Latin-1 units stay single bytes.
  Owned<char> latin(istrtocAlloc(u"caf\u00E9"));
  EXPECT_STREQ(latin.p, "caf\xE9");
}

// ---------------------------------------------------------------------------------------------
// 8-bit to 16-bit

TEST(IstrCpyC, ByteOrderMarksAndWidening) {
  ichar out[16];
  // A C string ends at its first zero byte, also after a byte order mark: nothing past it is read
  // (the last byte of a unit cut there is no unit).
  EXPECT_EQ(istrcpyc(out, "\xFE\xFF\x4E\x2D"), 1u);
  EXPECT_EQ(out[0], 0x4E2D);
  EXPECT_EQ(istrcpyc(out, "\xFE\xFF\x4E\x2D\x41"), 1u);
  // FF FE marks little-endian order. The single byte after it makes no unit, but the output is
  // still terminated.
  EXPECT_EQ(istrcpyc(out, "\xFF\xFE\x41"), 0u);
  EXPECT_EQ(out[0], 0);
  Owned<ichar> cut(istrFromC("\xFE\xFF\x41"));
  ASSERT_NE(cut.p, nullptr);
  EXPECT_EQ(cut.p[0], 0);
  // Counted UTF-16 ends at a zero unit.
  EXPECT_EQ(istrncpyc(out, "\xFF\xFE\x41\x00\x00\x00\x42\x00", 8), 1u);
  EXPECT_EQ(fromUnits(out), u"A");
  // Without a mark each byte widens as unsigned, to 0x00E9 and not 0xFFE9.
  EXPECT_EQ(istrcpyc(out, "\xE9"), 1u);
  EXPECT_EQ(out[0], 0xE9);
  EXPECT_EQ(istrcpyc(out, nullptr), 0u);
  EXPECT_EQ(out[0], 0);

  // Counted forms stop after n bytes, also inside UTF-16.
  const char be[] = {'\xFE', '\xFF', 0, 'A', 0, 'B'};
  // The count includes the two bytes of the mark, so 4 leaves room for one unit.
  EXPECT_EQ(istrncpyc(out, be, 4), 1u);
  EXPECT_EQ(fromUnits(out), u"A");
  EXPECT_EQ(istrncpyc(out, be, 5), 1u);  // an odd last byte is no unit
  EXPECT_EQ(istrncpyc(out, "hello", 3), 3u);
  EXPECT_EQ(fromUnits(out), u"hel");
  // A mark needs two bytes, so a lone FE is plain text.
  EXPECT_EQ(istrncpyc(out, "\xFE\xFF", 1), 1u);  // one byte is always one unit
  EXPECT_EQ(out[0], 0xFE);
  EXPECT_EQ(out[1], 0);

  Owned<ichar> dup(istrFromC("x\xFCy"));
  EXPECT_EQ(fromUnits(dup.p), u"x\u00FCy");
  EXPECT_EQ(istrFromC(nullptr), nullptr);
}

// ---------------------------------------------------------------------------------------------
// UTF-8

TEST(Utf8, EncodesAndSizes) {
  struct Case {
    std::u16string text;
    std::string utf8;
  } cases[] = {
      {u"", ""},
      {u"A", "A"},
      {u"\u00E9", "\xC3\xA9"},
      {u"\u4E2D", "\xE4\xB8\xAD"},
      {u"\U0001F600", "\xF0\x9F\x98\x80"},
      {u"a\U0001F600b\U00010348", "a\xF0\x9F\x98\x80" "b\xF0\x90\x8D\x88"},
      {u"\U0010FFFF", "\xF4\x8F\xBF\xBF"},
      {std::u16string(1, 0xD800), "\xED\xA0\x80"},                // lone high surrogate: 3 bytes
      {std::u16string{0xDC00, u'x'}, "\xED\xB0\x80x"},            // lone low surrogate
      {std::u16string{0xDBFF, 0xD800}, "\xED\xAF\xBF\xED\xA0\x80"},  // two highs are no pair
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(hexBytes(c.utf8));
    Owned<char> utf8(istrtoUTF8Alloc(c.text.c_str()));
    // Must stop here on null: the next line builds a std::string from the pointer.
    ASSERT_NE(utf8.p, nullptr);
    EXPECT_EQ(hexBytes(utf8.p), hexBytes(c.utf8));
    // The size counts the terminator, so it can be passed straight to an allocation.
    EXPECT_EQ(istrUTF8Size(c.text.c_str()), c.utf8.size() + 1);
    // And back: the same units, with the sizes agreeing.
    ExactBytes bytes(c.utf8);
    Owned<ichar> back(utf8toistrAlloc(bytes.c_str()));
    ASSERT_NE(back.p, nullptr);
    // This holds for lone surrogates too: ED A0 80 comes back as 0xD800 and not as a replacement
    // character, so no unit is lost.
    EXPECT_EQ(fromUnits(back.p), c.text);
    // Counts 16-bit units and the terminator, not characters. The case with a, b and two surrogate
    // pairs has 1 + 2 + 1 + 2 units and gives 7.
    EXPECT_EQ(utf8CharCount(bytes.c_str()), c.text.size() + 1);
    // Sized by the count alone, so a count that is too low makes the next call write past the end.
    // The return value there leaves out the terminator.
    std::vector<ichar> buffer(utf8CharCount(bytes.c_str()));
    EXPECT_EQ(utf8toistr(buffer.data(), bytes.c_str()), c.text.size());
    EXPECT_EQ(fromUnits(buffer.data()), c.text);
  }
  EXPECT_EQ(istrUTF8Size(nullptr), 0u);
  EXPECT_EQ(istrtoUTF8Alloc(nullptr), nullptr);
}

// A sequence cut short after valid bytes becomes one replacement character. Where the second byte
// is not allowed, only the lead byte is replaced and decoding resumes right after it. In E0 80 AF
// the 80 may not follow E0, so E0 is replaced, then 80 and AF as stray bytes: three in all.
TEST(Utf8, MalformedInputBecomesReplacementCharacters) {
  const char16_t R = 0xFFFD;
  struct Case {
    std::string bytes;
    std::u16string units;
  } cases[] = {
      {"\x80", {R}},                                   // stray continuation byte
      {"a\xC3", {u'a', R}},                            // cut off by the end
      {"\xE4\xB8", {R}},                               // cut off 3-byte sequence
      {"\xF0\x9F\x98", {R}},                           // cut off 4-byte sequence
      {"\xC3(b", {R, u'(', u'b'}},                      // bad continuation: the next byte is kept
      {"\xC0\xAF", {R, R}},                            // overlong '/'
      {"\xE0\x80\xAF", {R, R, R}},                     // overlong 3-byte form
      {"\xF0\x80\x80\xAF", {R, R, R, R}},              // overlong 4-byte form
      {"\xF4\x90\x80\x80", {R, R, R, R}},              // above U+10FFFF
      {"\xF5\xBF", {R, R}},                            // lead bytes that never occur
      {"\xFF" "A", {R, u'A'}},
      {"x\xE4\xB8\xADy\xE4z", {u'x', 0x4E2D, u'y', R, u'z'}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(hexBytes(c.bytes));
    ExactBytes bytes(c.bytes);
    Owned<ichar> units(utf8toistrAlloc(bytes.c_str()));
    ASSERT_NE(units.p, nullptr);
    EXPECT_EQ(fromUnits(units.p), c.units);
    // The counting pass must treat bad bytes just as the decoder does, or buffers sized by it
    // would not match the text.
    EXPECT_EQ(utf8CharCount(bytes.c_str()), c.units.size() + 1);
    EXPECT_FALSE(dvkIsValidUTF8(bytes.c_str()));
  }
}

TEST(Utf8, SingleSequences) {
  // Starts at a value no call should leave, so the first check shows that the length was written.
  int length = -1;
  EXPECT_EQ(utf8toichar("\xF0\x9F\x98\x80rest", &length), 0x1F600);
  EXPECT_EQ(length, 4);
  EXPECT_EQ(utf8toichar("\xE4\xB8\xAD", &length), 0x4E2D);
  EXPECT_EQ(length, 3);
  EXPECT_EQ(utf8toichar("\xE4\xB8", &length), 0xFFFD);
  // The length is the number of bytes present, not the 3 the lead byte announces, so a caller that
  // steps by it does not jump over the terminator.
  EXPECT_EQ(length, 2);
  EXPECT_EQ(utf8toichar("", &length), 0);
  // At the end of the text the length is 0, so a loop that steps by it must stop on the zero
  // character.
  EXPECT_EQ(length, 0);
  EXPECT_EQ(utf8toichar(nullptr, &length), 0);

  // A single 16-bit unit needs at most three bytes, plus the terminator.
  char bytes[4];
  EXPECT_EQ(ichartoUTF8(0x4E2D, bytes), 3);
  EXPECT_STREQ(bytes, "\xE4\xB8\xAD");
  EXPECT_EQ(ichartoUTF8('A', bytes), 1);
  EXPECT_STREQ(bytes, "A");
  EXPECT_EQ(ichartoUTF8Length(0x7F), 1);
  EXPECT_EQ(ichartoUTF8Length(0x80), 2);
  EXPECT_EQ(ichartoUTF8Length(0x7FF), 2);
  EXPECT_EQ(ichartoUTF8Length(0xD800), 3);
}

TEST(Utf8, BoundedOutputKeepsWholeCharacters) {
  char out[8];
  // The size includes the terminator: 1 + 3 + 1 = 5. The return value does not, hence 4.
  EXPECT_EQ(istrtoUTF8(out, 5, u"a\u20ACb"), 4u);  // "a€" and the terminator
  EXPECT_STREQ(out, "a\xE2\x82\xAC");
  // After the a and the terminator two bytes are left, too few for the three of the euro sign, so
  // it is dropped whole.
  EXPECT_EQ(istrtoUTF8(out, 4, u"a\u20ACb"), 1u);
  EXPECT_STREQ(out, "a");
  // The pair needs four bytes and three are left. Half a pair encoded alone would take exactly
  // three, so this size would show a split.
  EXPECT_EQ(istrtoUTF8(out, 5, u"a\U0001F600"), 1u);  // the pair is never split
  EXPECT_STREQ(out, "a");
  EXPECT_EQ(istrtoUTF8(out, 6, u"a\U0001F600"), 5u);
  EXPECT_EQ(istrtoUTF8(out, 0, u"a"), 0u);

  // istrtoUTF8Short is given no size, so the caller must supply a buffer that holds 99 bytes and
  // the terminator.
  char shortBuffer[100];
  std::u16string fits(99, u'x'), tooLong(100, u'x');
  EXPECT_EQ(istrtoUTF8Short(fits.c_str(), shortBuffer), 99);
  EXPECT_EQ(istrtoUTF8Short(tooLong.c_str(), shortBuffer), -1);
  // Even when -1 is returned the buffer holds the first 99 bytes, terminated.
  EXPECT_EQ(strlen(shortBuffer), 99u);
  EXPECT_EQ(istrtoUTF8Short(nullptr, shortBuffer), -1);
  EXPECT_EQ(istrtoUTF8Short(u"\u00E9", shortBuffer), 2);
}

TEST(Utf8, Latin1AndWideForms) {
  EXPECT_EQ(cUTF8Length("caf\xE9"), 5u);
  // One more than the length above: three ASCII bytes, two for 0xE9 and the terminator.
  EXPECT_EQ(ctoUTF8Size("caf\xE9"), 6u);
  EXPECT_EQ(ctoUTF8Size(nullptr), 0u);
  Owned<char> utf8(ctoUTF8Alloc("caf\xE9"));
  EXPECT_STREQ(utf8.p, "caf\xC3\xA9");
  EXPECT_EQ(ctoUTF8Alloc(nullptr), nullptr);

  // Empty text gives an allocated empty result. Null is returned for null input or a failed
  // allocation.
  Owned<ichar> empty(utf8toistrAlloc(""));
  ASSERT_NE(empty.p, nullptr);
  EXPECT_EQ(empty.p[0], 0);
  EXPECT_EQ(utf8toistrAlloc(nullptr), nullptr);
  EXPECT_EQ(utf8CharCount(nullptr), 0u);

  Owned<ichar> wide(utf8towcharAlloc("/tmp/\xE4\xB8\xAD.pdf"));
  EXPECT_EQ(fromUnits(wide.p), u"/tmp/\u4E2D.pdf");

  // Each unit's low byte is one UTF-8 byte.
  const ichar inWide[] = {0xC3, 0xA9, 0xE4, 0xB8, 0xAD, 0};
  Owned<ichar> decoded(utf8inWideToistrAlloc(inWide));
  EXPECT_EQ(fromUnits(decoded.p), u"\u00E9\u4E2D");
}

TEST(Utf8, OutOfMemoryIsReported) {
  // Makes the next allocation fail. It is armed again before each call, and each message names the
  // function that failed.
  dvkMallocFailAfter(1);
  EXPECT_EQ(istrtoUTF8Alloc(u"abc"), nullptr);
  EXPECT_EQ(dvkErrorGetCode(), DVK_ERR_NO_MEMORY);
  EXPECT_STREQ(dvkErrorGetMessage(), "istrtoUTF8Alloc");
  dvkMallocFailAfter(1);
  EXPECT_EQ(istrFromC("abc"), nullptr);
  EXPECT_STREQ(dvkErrorGetMessage(), "istrFromC");
  dvkMallocFailAfter(1);
  EXPECT_EQ(utf8toistrAlloc("abc"), nullptr);
  EXPECT_STREQ(dvkErrorGetMessage(), "utf8toistrAlloc");
  // Zero switches the failures off again, or later tests would be affected.
  dvkMallocFailAfter(0);
}

// ---------------------------------------------------------------------------------------------
// Converter and file output

TEST(IstrConverter, OpenFailAndDecode) {
  ScopedGlobal g;
  EXPECT_EQ(istrSetConverter("no-such-encoding-xyz"), DVK_ERR_NO_SUCH_OBJECT);
  // Compares only the start of the message, so the error code that follows is left open.
  EXPECT_NE(std::string(dvkErrorGetMessage()).find("Encoding converter 'no-such-encoding-xyz' ICU_ERRCODE"),
            std::string::npos);
  ASSERT_EQ(istrSetConverter("windows-1252"), 0);
  ichar* text = istrFromEncoding("\x80 caf\xE9", 6);
  // In windows-1252 the byte 0x80 is the euro sign. Plain widening would give 0x0080, so this
  // proves the converter was used.
  EXPECT_EQ(fromUnits(text), u"\u20AC caf\u00E9");
  EXPECT_EQ(istrFromEncoding("", 0), nullptr);
  ASSERT_EQ(istrSetConverter("Shift-JIS"), 0);  // ICU warns that the alias is ambiguous: still usable
  EXPECT_EQ(fromUnits(istrFromEncoding("\x93\xfa\x96\x7b", 4)), u"\u65E5\u672C");
  // A result longer than the buffer is cut off, never overrun.
  std::string big(70000, 'a');
  ichar* cut = istrFromEncoding(big.data(), static_cast<int64_t>(big.size()));
  // 65535 units and a terminator make 65536.
  EXPECT_EQ(istrlen(cut), 65535u);
  // An empty name closes the converter and counts as success, after which decoding gives null.
  EXPECT_EQ(istrSetConverter(""), 0);
  EXPECT_EQ(istrFromEncoding("a", 1), nullptr);
  EXPECT_EQ(istrSetConverter("UTF8"), 0);  // opens, or falls back to UTF-8 output
  istrCloseConverter();
}

TEST(IstrFile, OutputConventions) {
  ScopedGlobal g;
  // Default: 8-bit with escapes.
  istrSetEscape(2, "&#x", ";");
  // The result counts bytes written, not units: 1 for A, 8 for the escape and 1 for the Latin-1
  // byte.
  EXPECT_EQ(writtenBy([](FILE* f) { EXPECT_EQ(istrfputs(u"A\u4E2D\u00E9", f), 10); }), "A&#x4e2d;\xE9");
  EXPECT_EQ(writtenBy([](FILE* f) { EXPECT_EQ(istrfputc(0x4E2D, f), 8); }), "&#x4e2d;");

  istrSetEscape(10, "\\uc1\\u", "\\'2a");
  EXPECT_EQ(writtenBy([](FILE* f) { istrfputs(u"\u4E2D\uC544", f); }), "\\uc1\\u20013\\'2a\\uc1\\u-15036\\'2a");

  istrSetEscape(0x20, "", "");
  // With 0x20 each unit is written as two bytes, low byte first, with no byte order mark. The
  // expected string needs its explicit length because it contains zero bytes.
  EXPECT_EQ(writtenBy([](FILE* f) { EXPECT_EQ(istrfputs(u"AB", f), 4); }), std::string("A\0B\0", 4));
  EXPECT_EQ(writtenBy([](FILE* f) { EXPECT_EQ(istrfputc(0x4E2D, f), 2); }), "\x2D\x4E");

  // With 0x10 the output is UTF-8. The pair becomes one four-byte sequence, so the total is 2 + 4
  // = 6.
  istrSetEscape(0x10, "", "");
  EXPECT_EQ(hexBytes(writtenBy([](FILE* f) { EXPECT_EQ(istrfputs(u"\u00E9\U0001F600", f), 6); })),
            "C3 A9 F0 9F 98 80");
  EXPECT_EQ(hexBytes(writtenBy([](FILE* f) { EXPECT_EQ(istrfputc(0x20AC, f), 3); })), "E2 82 AC");

  // With a converter the text goes through it; what it cannot hold becomes an escape.
  istrSetEscape(2, "&#x", ";");
  ASSERT_EQ(istrSetConverter("windows-1252"), 0);
  // The first two characters exist in windows-1252 and take one byte each. The other two become
  // escapes, the pair as a single one.
  EXPECT_EQ(writtenBy([](FILE* f) { istrfputs(u"\u00E9\u20AC\u4E2D\U0001F600", f); }), "\xE9\x80&#x4e2d;&#x1f600;");
  EXPECT_EQ(writtenBy([](FILE* f) { EXPECT_EQ(istrfputc(0x20AC, f), 1); }), "\x80");
  // The number format of the flags applies to escapes beside a converter too: decimal here, hex
  // above.
  istrSetEscape(10, "\\u", "?");
  EXPECT_EQ(writtenBy([](FILE* f) { istrfputs(u"a\u4E2D", f); }), "a\\u20013?");
  istrCloseConverter();
}

TEST(IstrFile, WriteFailure) {
  ScopedGlobal g;
  // A stream opened for reading refuses writes, so the failure comes without needing a full disk.
  FILE* readOnly = fopen("/dev/null", "r");
  ASSERT_NE(readOnly, nullptr);
  EXPECT_EQ(istrfputs(u"abc", readOnly), -1);
  EXPECT_EQ(dvkErrorGetCode(), DVK_ERR_WRITE_FAILED);
  EXPECT_EQ(istrfputc('a', readOnly), -1);
  fclose(readOnly);
  EXPECT_EQ(istrfputs(u"abc", nullptr), -1);
}

// ---------------------------------------------------------------------------------------------
// Printable forms

TEST(IstrPrintable, FormsAndLimits) {
  // 0xE000 leaves no trace in the output, while 0xE9 becomes a hex group.
  EXPECT_STREQ(istrPrintable(u"A\u00E9\uE000B"), "A<00e9>B");
  EXPECT_STREQ(istrPrintable(nullptr), "");
  EXPECT_STREQ(istrPrintableN(u"abcdef", 3), "abc");
  std::u16string plain(3000, u'a');
  EXPECT_EQ(strlen(istrPrintable(plain.c_str())), 2000u);
  std::u16string escaped(1000, 0xE9);
  // Each group takes six characters, and 333 of them make 1998. The last starts at 332 * 6 = 1992;
  // the next would start at 1998, so it is left out whole.
  EXPECT_EQ(strlen(istrPrintable(escaped.c_str())), 1998u);  // no group starts at 1,993 or later
  char one[8];
  EXPECT_EQ(istrPrintableChar(one, 0x1F), 6);
  EXPECT_STREQ(one, "<001f>");
  EXPECT_STREQ(istrCharName('A'), "LATIN CAPITAL LETTER A");
  EXPECT_STREQ(istrCharName(0x4E2D), "CJK UNIFIED IDEOGRAPH-4E2D");
  // A surrogate has no character name, and the result is an empty string, not null.
  EXPECT_STREQ(istrCharName(0xD800), "");
}

// ---------------------------------------------------------------------------------------------
// Basic functions

TEST(IstrBasic, CopyAndCompare) {
  EXPECT_EQ(istrlen(nullptr), 0u);
  EXPECT_EQ(istrlen(u"abc"), 3u);
  ichar buf[16];
  EXPECT_EQ(istrcpy(buf, u"abc"), 3u);
  // Returns the number of units appended, not the new total length of 5.
  EXPECT_EQ(istrcat(buf, u"de"), 2u);
  EXPECT_EQ(fromUnits(buf), u"abcde");
  // Filler other than zero, so that a missing terminator can be seen below.
  for (auto& c : buf) c = u'#';
  EXPECT_EQ(istrncpy(buf, u"abcdef", 3), 3u);
  EXPECT_EQ(buf[3], u'#');  // n units copied: not terminated
  // When the source ends before the limit its terminator is copied as well, but not counted.
  EXPECT_EQ(istrncpy(buf, u"ab", 5), 2u);
  EXPECT_EQ(buf[2], 0);

  EXPECT_EQ(istrcmp(u"abc", u"abc"), 0);
  EXPECT_LT(istrcmp(u"abc", u"abd"), 0);
  EXPECT_GT(istrcmp(u"abcd", u"abc"), 0);
  // A null on either side gives 1, as the check with a null second text below shows. It means
  // "different" and is no sort order.
  EXPECT_EQ(istrcmp(nullptr, u"a"), 1);
  EXPECT_EQ(istrncmp(u"abcX", u"abcY", 3), 0);
  EXPECT_EQ(istrncmp(nullptr, nullptr, 0), 0);
  EXPECT_EQ(istricmp(u"\u00C9T\u00C9", u"\u00E9t\u00E9"), 0);
  EXPECT_EQ(istrnicmp(u"ABCx", u"abcy", 3), 0);
  EXPECT_EQ(istrcmpc(u"name", "name"), 0);
  EXPECT_NE(istrcmpc(u"name", "names"), 0);
  EXPECT_EQ(istrcmpc(u"x", nullptr), 1);
  EXPECT_EQ(istricmpc(u"CAF\u00C9", "caf\xE9"), 0);
  // The limit of 10 ends the comparison before the exclamation mark.
  EXPECT_EQ(istrnicmpc(u"HELLOworld", "helloWORLD!", 10), 0);
  // Runs of digits are skipped whatever their length, so 12 and 3 match.
  EXPECT_EQ(istrcmpSkipDigits(u"page12x", u"page3x"), 0);
  EXPECT_NE(istrcmpSkipDigits(u"page12x", u"page3y"), 0);
  // The first character must match exactly, the rest without regard to case.
  EXPECT_EQ(istrcmpFirstExact(u"Abc", u"ABC"), 0);
  EXPECT_NE(istrcmpFirstExact(u"Abc", u"aBC"), 0);
}

TEST(IstrBasic, FindAndTransformInPlace) {
  const ichar* text = u"a-b\u4E2Dc\u00E9";
  EXPECT_EQ(istrchr(text, '-'), text + 1);
  EXPECT_EQ(istrchr(text, 0x4E2D), text + 3);  // the whole unit, not its low byte ('-')
  // Where char is signed this argument is negative. It must still match the unit 0x00E9.
  EXPECT_EQ(istrchr(text, static_cast<char>('\xE9')), text + 5);
  EXPECT_EQ(istrchr(text, 'z'), nullptr);
  // A leading dot belongs to the name and starts no extension.
  EXPECT_EQ(istrGetExtension(u".bashrc"), nullptr);
  const ichar* path = u"a.b.pdf";
  // The result points at the last dot itself, not at the letter after it.
  EXPECT_EQ(istrGetExtension(path), path + 3);

  // These functions change the text in place, so they need a writable string instead of a literal.
  std::u16string s = u"\u00C9t\u00E9";
  EXPECT_EQ(fromUnits(istrToUpper(s.data())), u"\u00C9T\u00C9");
  EXPECT_EQ(fromUnits(istrToLower(s.data())), u"\u00E9t\u00E9");

  std::u16string spaces = u"  a \t b\u00A0\u00A0c ";
  // The run of space, tab, space becomes one space and the two no-break spaces become one, but the
  // two leading spaces stay: 8 units remain.
  EXPECT_EQ(istrCollapseSpaces(spaces.data()), 8u);
  // Read through data(), because the string object still has its old length and only the new
  // terminator marks the end.
  EXPECT_EQ(fromUnits(spaces.data()), u"  a b\u00A0c ");

  std::u16string lines = u"a\r\nb\nc\rd";
  // CR LF becomes a single CR, so the eight units shrink to seven.
  EXPECT_EQ(istrNormaliseLineEnds(lines.data()), 7u);
  EXPECT_EQ(fromUnits(lines.data()), u"a\rb\rc\rd");
  std::u16string nl = u"a\nb\n";
  // Returns the number of newlines replaced, not the length.
  EXPECT_EQ(istrNewlinesToSpaces(nl.data()), 2);
  EXPECT_EQ(fromUnits(nl.data()), u"a b ");

  EXPECT_EQ(dvkStrlen(nullptr), 0u);
  EXPECT_TRUE(dvkStrStartsWithNoCase("HTTP://x", "http:"));
  EXPECT_FALSE(dvkStrStartsWithNoCase("ht", "http"));
  EXPECT_FALSE(dvkStrStartsWithNoCase(nullptr, "a"));
}

TEST(IstrBasic, Duplicates) {
  Owned<ichar> dup(istrdup(u"abc"));
  EXPECT_EQ(fromUnits(dup.p), u"abc");
  EXPECT_EQ(istrdup(nullptr), nullptr);
  Owned<ichar> un(istrdupUnescape(u"a\\\\b\\nc\\rd\\te"));
  // A doubled backslash becomes one, and the escapes for n and r become control characters. The
  // one for t is not converted and keeps its backslash.
  EXPECT_EQ(fromUnits(un.p), u"a\\b\nc\rd\\te");
  Owned<ichar> crlf(escape015(u"a\rb\r"));
  // A line feed is added after each CR, so four units become six.
  EXPECT_EQ(fromUnits(crlf.p), u"a\r\nb\r\n");
  // Empty text gives null here, so null does not always mean a failed allocation.
  EXPECT_EQ(escape015(u""), nullptr);
  dvkMallocFailAfter(1);
  EXPECT_EQ(istrdup(u"abc"), nullptr);
  EXPECT_STREQ(dvkErrorGetMessage(), "istrdup");
  dvkMallocFailAfter(0);
}

// ---------------------------------------------------------------------------------------------
// Snippets

TEST(IcSnippet, CreateCopyAndText) {
  // What is made with this chain belongs to it and is not freed singly: the snippets and the text
  // all go with dvkChainFree.
  DVKChain* chain = dvkChainCreate(4096);
  ASSERT_NE(chain, nullptr);
  DVKSnippet* s = icsnippetFromIstr(u"a\u00E9b", chain);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->count, 3);
  EXPECT_EQ(s->capacity, 3);
  EXPECT_EQ(s->cells[1].code, 0xE9);
  EXPECT_EQ(s->cells[1].unicode, 0xE9);
  EXPECT_STREQ(icsnippet(s), "a<00e9>b");
  // A zero code in the middle of a snippet's data would end the text early; istrdupcs writes a
  // space for it instead.
  s->cells[2].code = 0;
  ichar* text = istrdupcs(s, chain);
  EXPECT_EQ(fromUnits(text), u"a\u00E9 ");
  EXPECT_TRUE(dvkChainContains(chain, text));

  DVKSnippet* copy = icsnippetCopy(s, chain);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->count, 3);
  EXPECT_EQ(copy->cells[0].unicode, u'a');
  // The caller provides the memory for icsnippetCopyTo, sized by capacity and not by count. It
  // must outlive the snippet placed in it.
  std::vector<char> memory(icsnippetSize(s->capacity));
  DVKSnippet* placed = icsnippetCopyTo(memory.data(), s);
  EXPECT_EQ(placed->cells[1].code, 0xE9);

  DVKSnippet* empty = icsnippetCreate(10, chain);
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->count, 0);
  EXPECT_EQ(empty->capacity, 10);
  // A negative capacity is refused with null.
  EXPECT_EQ(icsnippetCreate(-1, chain), nullptr);
  EXPECT_STREQ(icsnippet(nullptr), "");
  EXPECT_EQ(icsnippetFromIstr(nullptr, chain), nullptr);

  Owned<ichar> heap(istrdupcs(s, nullptr));  // no chain: from the heap
  EXPECT_EQ(fromUnits(heap.p), u"a\u00E9 ");
  dvkMallocFailAfter(1);
  EXPECT_EQ(istrdupcs(s, nullptr), nullptr);
  EXPECT_STREQ(dvkErrorGetMessage(), "istrdupcs");
  dvkMallocFailAfter(0);
  // Must come last, as the calls above still read the snippet s out of the chain's memory.
  dvkChainFree(chain);
}
