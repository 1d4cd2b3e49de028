#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "fonts/dvkcharmap.h"
#include "fonts/dvknormalmap.h"
#include "pdf/zpstring.h"
#include "runtime/diag.h"
#include "runtime/dvkmalloc.h"
#include "runtime/ichar.h"
#include "testutil.h"

namespace {

struct InputMapDeleter {
  void operator()(DVKInputMap* map) const { dvkInputMapFree(map); }
};
using InputMapPtr = std::unique_ptr<DVKInputMap, InputMapDeleter>;

struct CharArrayDeleter {
  void operator()(ZPCharArray* array) const { free(array); }
};
using CharArrayPtr = std::unique_ptr<ZPCharArray, CharArrayDeleter>;

// An array of characters whose first value and code are the given codes, each with a box of its own.
CharArrayPtr charsOf(std::initializer_list<uint16_t> codes) {
  CharArrayPtr a(zpCharArrayCreate(nullptr, codes.size(), "test"));
  size_t i = 0;
  for (uint16_t c : codes) {
    a->chars[i].code = c;
    a->chars[i].unicode = c;
    a->chars[i].data[7] = static_cast<uint8_t>(i + 1);  // marks the record's own box
    i++;
  }
  return a;
}

CharArrayPtr room(size_t n) {
  CharArrayPtr a(zpCharArrayCreate(nullptr, n, "test"));
  a->count = 0;
  return a;
}

std::u16string valuesOf(const ZPCharArray* a) {
  std::u16string s;
  for (uint64_t i = 0; i < a->count; i++) s += static_cast<char16_t>(a->chars[i].code);
  return s;
}

class CharMapTest : public ::testing::Test {
 protected:
  ScopedGlobal global;
  InputMapPtr input{dvkInputMapCreate()};
  DVKOutputMap* fontMap(const char* name) { return dvkInputMapGetOutputMap(input.get(), name); }
};

TEST_F(CharMapTest, InputMapKeepsOneOutputMapPerFontName) {
  ASSERT_NE(input, nullptr);
  EXPECT_EQ(fontMap("Helvetica"), nullptr);

  int created = -1;
  ASSERT_EQ(dvkInputMapAddChar(input.get(), "Helvetica", 0x41, u"A", &created), 0);
  EXPECT_EQ(created, 1);
  ASSERT_EQ(dvkInputMapAddChar(input.get(), "Helvetica", 0x1F2, u"fi", &created), 0);
  EXPECT_EQ(created, 0);
  ASSERT_EQ(dvkInputMapAddChar(input.get(), "Times-Roman", 0x41, u"\u00C5", &created), 0);
  EXPECT_EQ(created, 1);

  DVKOutputMap* helvetica = fontMap("Helvetica");
  DVKOutputMap* times = fontMap("Times-Roman");
  ASSERT_NE(helvetica, nullptr);
  ASSERT_NE(times, nullptr);
  EXPECT_NE(helvetica, times);
  EXPECT_EQ(fontMap("helvetica"), helvetica);  // names match ignoring case

  // The table is read directly by the font code.
  EXPECT_EQ(std::u16string(helvetica->entries[0x41]), u"A");
  EXPECT_EQ(std::u16string(helvetica->entries[0x1F2]), u"fi");
  EXPECT_EQ(std::u16string(times->entries[0x41]), u"\u00C5");
  EXPECT_EQ(helvetica->entries[0x42], nullptr);

  // A second text for a code replaces the first.
  ASSERT_EQ(dvkInputMapAddChar(input.get(), "Helvetica", 0x41, u"B", nullptr), 0);
  EXPECT_EQ(std::u16string(helvetica->entries[0x41]), u"B");
}

TEST_F(CharMapTest, BadArgumentsAreRefused) {
  EXPECT_EQ(dvkInputMapAddChar(nullptr, "F", 1, u"a", nullptr), DVK_ERR_INVALID_ARG);
  EXPECT_EQ(dvkInputMapAddChar(input.get(), nullptr, 1, u"a", nullptr), DVK_ERR_INVALID_ARG);
  EXPECT_EQ(dvkInputMapAddChar(input.get(), "F", 1, nullptr, nullptr), DVK_ERR_INVALID_ARG);
  EXPECT_EQ(dvkInputMapAddChar(input.get(), "F", 0x10000, u"a", nullptr), DVK_ERR_INVALID_ARG);
  EXPECT_EQ(fontMap("F"), nullptr);
  EXPECT_EQ(dvkInputMapGetOutputMap(nullptr, "F"), nullptr);
  dvkInputMapFree(nullptr);
}

TEST_F(CharMapTest, ManyFontsGrowTheInputMap) {
  for (int i = 0; i < 40; i++) {
    std::string name = "Font" + std::to_string(i);
    ASSERT_EQ(dvkInputMapAddChar(input.get(), name.c_str(), static_cast<uint32_t>(i), u"x", nullptr), 0);
  }
  for (int i = 0; i < 40; i++) {
    DVKOutputMap* map = fontMap(("Font" + std::to_string(i)).c_str());
    ASSERT_NE(map, nullptr);
    EXPECT_NE(map->entries[i], nullptr);
  }
}

TEST_F(CharMapTest, OutOfMemoryLeavesNoHalfMadeFont) {
  dvkMallocFailAfter(1);
  int rc = dvkInputMapAddChar(input.get(), "F", 1, u"a", nullptr);
  dvkMallocFailAfter(0);
  EXPECT_EQ(rc, DVK_ERR_NO_MEMORY);
  // Whatever step failed, a later add works and finds a whole map.
  ASSERT_EQ(dvkInputMapAddChar(input.get(), "F", 1, u"a", nullptr), 0);
  ASSERT_NE(fontMap("F"), nullptr);
  EXPECT_EQ(std::u16string(fontMap("F")->entries[1]), u"a");
}

TEST_F(CharMapTest, EntriesAreFoundByTextAndCopiedOutBounded) {
  ASSERT_EQ(dvkInputMapAddChar(input.get(), "F", 0x300, u"ffi", nullptr), 0);
  ASSERT_EQ(dvkInputMapAddChar(input.get(), "F", 0x200, u"ffi", nullptr), 0);
  ASSERT_EQ(dvkInputMapAddChar(input.get(), "F", 0x41, u"A", nullptr), 0);
  DVKOutputMap* map = fontMap("F");

  EXPECT_EQ(dvkOutputMapFindEntry(map, u"ffi"), 0x200);  // the lowest code
  EXPECT_EQ(dvkOutputMapFindEntry(map, u"ff"), -1);       // exact texts only
  EXPECT_EQ(dvkOutputMapFindEntry(map, u" "), 0xE001);    // a new map reads the blank as a space
  EXPECT_EQ(dvkOutputMapFindEntry(nullptr, u"A"), -1);

  ichar buffer[3];
  EXPECT_EQ(dvkOutputMapGetEntryText(map, 0x41, buffer, 3), 1);
  EXPECT_EQ(std::u16string(buffer), u"A");
  EXPECT_EQ(dvkOutputMapGetEntryText(map, 0x300, buffer, 3), 2);  // cut to the room
  EXPECT_EQ(std::u16string(buffer), u"ff");
  EXPECT_EQ(dvkOutputMapGetEntryText(map, 0x42, buffer, 3), -1);
  EXPECT_EQ(dvkOutputMapGetEntryText(map, 0x10000, buffer, 3), -1);
  EXPECT_EQ(dvkOutputMapGetEntryText(map, 0x41, buffer, 0), -1);

  int32_t count = 5;
  EXPECT_EQ(dvkOutputMapGetExtraList(map, &count), nullptr);
  EXPECT_EQ(count, 0);
}

struct CallbackLog {
  std::vector<uint32_t> asked;
};

ichar* answerZForOddCodes(uint32_t code, void* context) {
  static_cast<CallbackLog*>(context)->asked.push_back(code);
  return code % 2 ? istrdup(u"Z") : nullptr;
}

TEST_F(CharMapTest, MapCharsExpandsTextsAndAsksTheCallbackForTheRest) {
  ASSERT_EQ(dvkInputMapAddChar(input.get(), "F", 0x10, u"fi", nullptr), 0);
  ASSERT_EQ(dvkInputMapAddChar(input.get(), "F", 0x11, u"", nullptr), 0);
  DVKOutputMap* map = fontMap("F");
  CharArrayPtr source = charsOf({0x10, 0x21, 0x22, 0x11, 0xE001});

  // With a callback: 0x21 takes its text, 0x22 is copied, the empty text drops 0x11.
  CallbackLog log;
  CharArrayPtr out = room(20);
  ASSERT_EQ(dvkOutputMapMapChars(map, out.get(), source.get(), answerZForOddCodes, &log), 0);
  EXPECT_EQ(valuesOf(out.get()), u"fiZ\" ");
  EXPECT_EQ(log.asked, (std::vector<uint32_t>{0x21, 0x22}));
  // Each character keeps its code and the rest of its record.
  const uint16_t codes[] = {0x10, 0x10, 0x21, 0x22, 0xE001};
  const uint8_t boxes[] = {1, 1, 2, 3, 5};
  for (size_t i = 0; i < 5; i++) {
    EXPECT_EQ(out->chars[i].unicode, codes[i]) << i;
    EXPECT_EQ(out->chars[i].data[7], boxes[i]) << i;
  }

  // Without a callback the codes the map does not know are dropped.
  CharArrayPtr dropped = room(20);
  ASSERT_EQ(dvkOutputMapMapChars(map, dropped.get(), source.get(), nullptr, nullptr), 0);
  EXPECT_EQ(valuesOf(dropped.get()), u"fi ");
}

TEST_F(CharMapTest, MapCharsStopsWhenTheResultIsFull) {
  ASSERT_EQ(dvkInputMapAddChar(input.get(), "F", 0x10, u"abc", nullptr), 0);
  DVKOutputMap* map = fontMap("F");
  CharArrayPtr source = charsOf({0x10, 0x10});
  CharArrayPtr three = charsOf({0x10, 0x10, 0x10});

  // A text that does not fit is cut; the next character then finds no room.
  CharArrayPtr out = room(4);
  dvkErrorClear();
  EXPECT_EQ(dvkOutputMapMapChars(map, out.get(), three.get(), nullptr, nullptr), DVK_ERR_BUFFER_TOO_SMALL);
  EXPECT_EQ(dvkErrorGetCode(), DVK_ERR_BUFFER_TOO_SMALL);
  EXPECT_STREQ(dvkErrorGetMessage(), "Output mapping ran out of space");
  EXPECT_EQ(valuesOf(out.get()), u"abca");

  // The last text cut at the end of the room is no error.
  CharArrayPtr cut = room(5);
  EXPECT_EQ(dvkOutputMapMapChars(map, cut.get(), source.get(), nullptr, nullptr), 0);
  EXPECT_EQ(valuesOf(cut.get()), u"abcab");

  CharArrayPtr none = room(0);
  EXPECT_EQ(dvkOutputMapMapChars(map, none.get(), source.get(), nullptr, nullptr), DVK_ERR_BUFFER_TOO_SMALL);
  EXPECT_EQ(none->count, 0u);
}

}  // namespace

// Text as a reader searches it: ligatures spelled out, curly quotes made straight; the rest kept.
TEST(StrNormalise, LigaturesAreSpelledOutAndCurlyQuotesMadeStraight) {
  const ichar text[] = {0xFB01, u'n', u'a', u'l', u' ', 0x201C, u'x', 0x201D, u' ', 0x00E9, 0};
  ichar* normal = dvkStrNormalise(text);
  ASSERT_NE(normal, nullptr);
  const ichar expected[] = {u'f', u'i', u'n', u'a', u'l', u' ', u'"', u'x', u'"', u' ', 0x00E9, 0};
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(normal)), std::u16string(reinterpret_cast<const char16_t*>(expected)));
  free(normal);
  EXPECT_EQ(dvkStrNormalise(nullptr), nullptr);
  // Œuvre is searched as Oeuvre; Æ stays a letter of its own.
  const ichar word[] = {0x0152, u'u', u'v', u'r', u'e', u' ', 0x00C6, u' ', 0x275D, u'q', 0x301E, 0};
  normal = dvkStrNormalise(word);
  ASSERT_NE(normal, nullptr);
  const ichar spelled[] = {u'O', u'E', u'u', u'v', u'r', u'e', u' ', 0x00C6, u' ', u'"', u'q', u'"', 0};
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(normal)), std::u16string(reinterpret_cast<const char16_t*>(spelled)));
  free(normal);
}
