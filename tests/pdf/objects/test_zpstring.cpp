/*
 * Checks how byte strings turn into text and back, how they become arrays of character codes, and
 * how the string and readstring operators use them. The plain tests build a string with a null
 * first argument, convert it and release each result with free. The last test uses the fixture's
 * ctx and doc: it pushes operands, runs an operator and pops what it left. Error cases check the
 * return value and, for the most part, the recorded code or message too.
 */
#include <gtest/gtest.h>
#include <cstdlib>
#include <string>
#include "pdf/zpd.h"
#include "pdf/zpfilefeed.h"
#include "pdf/zpfobject.h"
#include "pdf/zpfstream.h"
#include "pdf/zpparsecontext.h"
#include "pdf/zpstring.h"
#include "runtime/diag.h"
#include "runtime/dvkmalloc.h"
#include "pdf/objects/file_testutil.h"
#include "testutil.h"

namespace {

// Takes the length from the string, so zero bytes inside it take part in the comparison.
std::string bytesOf(const ZPString* s) { return std::string(s->bytes, s->length); }

// A failed conversion comes back as "(null)", so the comparison fails with readable text instead
// of building a string from a null pointer.
std::u16string textOf(const std::string& bytes) {
  ZPString* s = zpStringCreate(nullptr, bytes.data(), bytes.size());
  ichar* t = zpString2ichar(s);
  std::u16string out = t ? std::u16string(t) : u"(null)";
  free(t);
  free(s);
  return out;
}

class StringTest : public FileTest {
 protected:
};

}  // namespace

TEST(ZPString, HexDigits) {
  // A last digit without a partner is the high half of its byte: "ABC" gives AB C0. "4G" gives the
  // single byte 40, so a character that is no hex digit adds nothing. No digits still give a
  // string, of length 0, not null.
  struct {
    const char* digits;
    std::string bytes;
  } cases[] = {{"4142", "AB"}, {"ABC", std::string("\xAB\xC0", 2)}, {"a", "\xa0"}, {"", ""},
               {"4G", std::string("\x40", 1)}};
  for (const auto& c : cases) {
    ZPString* s = zpStringCreateFromHex(nullptr, c.digits, strlen(c.digits));
    ASSERT_NE(s, nullptr) << c.digits;
    EXPECT_EQ(bytesOf(s), c.bytes) << c.digits;
    EXPECT_EQ(s->hex, 1);
    free(s);
  }
}

TEST(ZPString, TextStringsToSixteenBit) {
  // FE FF marks high byte first and FF FE low byte first; without a mark each byte is one
  // character. D83D DE00 is a surrogate pair: 0x10000 + 0x3D * 0x400 + 0x200 = 0x1F600.
  struct {
    std::string bytes;
    std::u16string text;
  } cases[] = {
      {std::string("\xFE\xFF\x00\x41\x00\x42", 6), u"AB"},
      {std::string("\xFF\xFE\x41\x00", 4), u"A"},
      {std::string("\x41\x00\x42", 3), u"A"},  // a zero byte ends it
      {"\xE9", u"\u00e9"},
      {std::string("\xFE\xFF\x00\x41\x00", 5), u"A"},  // an odd last byte is left out, never read past
      {"\xFE\xFF", u""},
      {std::string("\xFE\xFF\xD8\x3D\xDE\x00", 6), u"\U0001F600"},
      {"", u""},
  };
  for (const auto& c : cases) EXPECT_EQ(textOf(c.bytes), c.text);
}

TEST(ZPString, SixteenBitToStrings) {
  const ichar tab[] = u"Tab";
  ZPString* s = zpStringCreateFromIStr(nullptr, tab, 3);
  EXPECT_EQ(bytesOf(s), "Tab");
  free(s);
  const ichar cafe[] = u"caf\u00e9";
  s = zpStringCreateFromIStr(nullptr, cafe, 4);
  // One character outside ASCII switches the whole string to sixteen bits: 2 bytes of mark plus 4
  // * 2 bytes of text make 10.
  ASSERT_EQ(s->length, 10u);
  EXPECT_EQ(bytesOf(s).substr(0, 4), std::string("\xFE\xFF\x00\x63", 4));
  EXPECT_EQ(bytesOf(s).substr(8, 2), std::string("\x00\xE9", 2));
  ichar* back = zpString2ichar(s);
  EXPECT_EQ(std::u16string(back), u"caf\u00e9");
  free(back);
  free(s);
  EXPECT_EQ(zpStringCreateFromIStr(nullptr, nullptr, 3), nullptr);
  // Empty text gives a string holding just the two mark bytes, while the null pointer above gives
  // no string at all.
  s = zpStringCreateFromIChar(nullptr, u"", 0);
  EXPECT_EQ(bytesOf(s), "\xFE\xFF");
  free(s);

  s = zpStringCreate(nullptr, "ab\0c", 4);
  // The copy goes by length and gets a closing zero, hence five bytes; the UTF-8 form below stops
  // at the inner zero.
  char* c = zpString2char(s);
  EXPECT_EQ(std::string(c, 5), std::string("ab\0c\0", 5));
  free(c);
  ZPObj v;
  zpObjSetString(s, &v);
  char* utf8 = zpObjGetUTF8(&v);
  EXPECT_STREQ(utf8, "ab");
  free(utf8);
  free(s);
  EXPECT_EQ(zpString2char(nullptr), nullptr);
}

TEST(ZPString, OutOfMemoryIsReported) {
  ScopedGlobal global;
  dvkMallocFailAfter(1);
  EXPECT_EQ(zpStringCreate(nullptr, "abc", 3), nullptr);
  EXPECT_EQ(dvkErrorGetCode(), DVK_ERR_NO_MEMORY);
  ZPString* s = zpStringCreate(nullptr, "abc", 3);
  // Armed only after the string exists, so the allocation that fails is the one inside
  // zpString2ichar.
  dvkMallocFailAfter(1);
  EXPECT_EQ(zpString2ichar(s), nullptr);
  EXPECT_STREQ(dvkErrorGetMessage(), "zpString2ichar");
  free(s);
}

TEST(ZPCharArray, CodesFromStrings) {
  ZPString* s = zpStringCreate(nullptr, "\x81\x40\x41", 3);
  // With no array the call just counts: 81 40 pair up as one code and 41 stands alone, so three
  // bytes give 2.
  EXPECT_EQ(zpCharArrayFromString2(nullptr, s), 2u);
  ZPCharArray* a = zpCharArrayCreate(nullptr, 2, "test");
  ASSERT_EQ(zpCharArrayFromString2(a, s), 2u);
  EXPECT_EQ(a->chars[0].code, 0x8140);
  EXPECT_EQ(a->chars[0].unicode, 0x8140);
  EXPECT_EQ(a->chars[1].code, 0x41);
  // A smaller array is never written past its capacity.
  ZPCharArray* one = zpCharArrayCreate(nullptr, 1, "test");
  // The result is the number of codes in the string, not the number stored, so it can exceed the
  // array's capacity.
  EXPECT_EQ(zpCharArrayFromString2(one, s), 2u);
  EXPECT_EQ(one->chars[0].code, 0x8140);

  ZPCharArray* bytes = zpCharArrayFromBytes(s);
  ASSERT_EQ(bytes->count, 3u);
  EXPECT_EQ(bytes->chars[0].code, 0x81);
  ZPCharArray* joined = zpCharArrayJoin(a, bytes);
  // Here each byte is its own code, so 2 + 3 = 5, and index 2 is the first code of the second
  // array.
  ASSERT_EQ(joined->count, 5u);
  EXPECT_EQ(joined->chars[2].code, 0x81);
  EXPECT_EQ(zpCharArrayJoin(a, nullptr), nullptr);
  ZPCharArray* copy = zpCharArrayCreateFrom(nullptr, a->chars, 2);
  EXPECT_EQ(copy->chars[1].code, 0x41);
  for (void* p : {(void*)s, (void*)a, (void*)one, (void*)bytes, (void*)joined, (void*)copy}) free(p);
}

TEST_F(StringTest, StringAndReadstringOperators) {
  ZPObj n;
  zpParseContextPush(ctx, zpObjSetInt(5, &n));
  ASSERT_EQ(zpStringOp(ctx, nullptr), 0);
  ZPObj* top = zpParseContextPop(ctx);
  ASSERT_EQ(top->kind, ZPOBJ_STRING);
  EXPECT_EQ(bytesOf(top->payload.str), std::string(5, '\0'));
  ZPObj r;
  // A real is refused even when its value is whole.
  zpParseContextPush(ctx, zpObjSetReal(1, &r));
  EXPECT_EQ(zpStringOp(ctx, nullptr), DVK_ERR_TYPE_CHECK);
  EXPECT_STREQ(dvkErrorGetMessage(), "Integer required for 'string'");

  // readstring drops one byte, then fills the string from the stream.
  auto readstring = [&](size_t length, bool* filled) {
    ZPString* data = zpStringCreate(nullptr, " abcd", 5);
    ZPStream* stream = zpStreamCreate(doc, nullptr);
    zpStreamSetFeed(stream, zpMemFeedCreate(data, 1));
    ZPObj file = *zpObjFromStream(stream), str;
    // Null data with a length makes a string with room for that many bytes, which the operator
    // then fills.
    zpObjSetString(zpStringCreate(zpDocFile(doc)->pool, nullptr, length), &str);
    zpParseContextPush(ctx, &file);
    zpParseContextPush(ctx, &str);
    int rc = zpReadStringOp(ctx, nullptr);
    std::string got;
    if (rc == 0) {
      *filled = zpParseContextPop(ctx)->payload.i;
      // The flag lies on top and the string below it. The bytes are copied out before the stream
      // is closed.
      got = bytesOf(zpParseContextPop(ctx)->payload.str);
    }
    zpStreamCloseFeeds(stream);
    zpStreamFree(stream);
    EXPECT_EQ(rc, 0);
    return got;
  };
  bool filled = true;
  // Four bytes remain after the dropped space: room for 10 yields a string cut to 4 and false,
  // room for 2 is filled and yields true.
  EXPECT_EQ(readstring(10, &filled), "abcd");
  EXPECT_FALSE(filled);
  EXPECT_EQ(readstring(2, &filled), "ab");
  EXPECT_TRUE(filled);

  // The top operand is checked first, so two integers report the missing string; with a string on
  // top the report names the file.
  zpParseContextPush(ctx, &n);
  zpParseContextPush(ctx, &n);
  EXPECT_EQ(zpReadStringOp(ctx, nullptr), DVK_ERR_TYPE_CHECK);
  EXPECT_STREQ(dvkErrorGetMessage(), "String required for readstring");
  ZPObj s;
  zpObjSetString(zpStringCreate(zpDocFile(doc)->pool, "x", 1), &s);
  zpParseContextPush(ctx, &n);
  zpParseContextPush(ctx, &s);
  EXPECT_EQ(zpReadStringOp(ctx, nullptr), DVK_ERR_TYPE_CHECK);
  EXPECT_STREQ(dvkErrorGetMessage(), "File required for readstring");
}
