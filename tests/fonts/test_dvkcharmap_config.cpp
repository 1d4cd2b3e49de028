// The output character map's and the input font map's configuration sections, and the output
// map's text operations.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "fonts/dvkcharmap.h"
#include "runtime/diag.h"
#include "runtime/dvkbuffer.h"
#include "runtime/prefsread.h"
#include "testutil.h"

namespace {

// One deleter serves all three smart pointers below: the type of the pointer picks the overload,
// and with it the matching free function.
struct Deleter {
  void operator()(DVKOutputMap* m) const { dvkOutputMapFree(m); }
  void operator()(DVKInputMap* m) const { dvkInputMapFree(m); }
  void operator()(DVKPrefs* p) const { dvkPrefsFree(p); }
};
using OutputMapPtr = std::unique_ptr<DVKOutputMap, Deleter>;
using InputMapPtr = std::unique_ptr<DVKInputMap, Deleter>;
using PrefsPtr = std::unique_ptr<DVKPrefs, Deleter>;

// A configuration from its sections' text.
PrefsPtr parse(const std::string& sections) {
  std::string text = "DRAVIK PREFS\nOWNER:PALLEX\nVERSION:100\n\n" + sections;
  DVKPrefs* prefs = nullptr;
  // EXPECT is used because ASSERT returns without a value and so compiles only in void functions.
  // A failed parse is reported, and the test then goes on with whatever the pointer holds.
  EXPECT_EQ(dvkPrefsParse(&prefs, text.c_str(), nullptr, nullptr, nullptr), 0) << dvkErrorGetMessage();
  return PrefsPtr(prefs);
}

// The marker text keeps a missing entry apart from an empty one, and a string is never built from
// a null pointer.
std::u16string entry(const DVKOutputMap* map, uint32_t c) {
  const ichar* text = dvkOutputMapGetEntry(map, c);
  return text ? std::u16string(text) : u"<none>";
}

class CharMapConfig : public ::testing::Test {
 protected:
  // Members are built in this order and destroyed in reverse, so the global state is there before
  // the map is made and outlives it.
  ScopedGlobal global;
  OutputMapPtr map{dvkOutputMapCreate()};
};

// The prefix gives the base: d is decimal, x is hexadecimal, bare digits are octal and quotes hold
// the character itself. So 101 is 64 + 1 = 65, and 240 is 2 * 64 + 4 * 8 = 160, or 0xA0.
TEST_F(CharMapConfig, KeysNameCharactersInFourForms) {
  struct Case {
    const char* key;
    uint32_t code;
  } cases[] = {{"d65", 0x41}, {"101", 0x41}, {"'A'", 0x41}, {"x41", 0x41}, {"d160", 0xA0},
               {"240", 0xA0}, {"xa0", 0xA0}, {"'\xE9'", 0xE9}, {"x2014", 0x2014}};
  for (const Case& c : cases) {
    // A new map comes with a text for 0xE001, so finding none there after the load shows that
    // loading removed it.
    OutputMapPtr m{dvkOutputMapCreate()};
    auto prefs = parse(std::string("[CHAR MAP]\n") + c.key + " =R;\n[-- END --]\n");
    ASSERT_EQ(dvkOutputMapLoad(m.get(), prefs.get()), 0) << c.key;
    EXPECT_EQ(entry(m.get(), c.code), u"R") << c.key;
    // Loading empties the map first, the blank marker too.
    EXPECT_EQ(entry(m.get(), 0xE001), u"<none>") << c.key;
  }
  // Keys without a readable number, and the named keys, are no entries.
  auto prefs = parse("[CHAR MAP]\ndx =a;\nx =b;\n089 =c;\nEncoding =ISO-8859-2;\n[-- END --]\n");
  // The keys dx and x have no digits, and 089 is not octal. They are skipped without failing the
  // load, while Encoding fills its own field instead of an entry.
  ASSERT_EQ(dvkOutputMapLoad(map.get(), prefs.get()), 0);
  for (uint32_t c = 0; c < 0x10000; c++) ASSERT_EQ(dvkOutputMapGetEntry(map.get(), c), nullptr) << c;
  EXPECT_STREQ(map->encoding, "ISO-8859-2");
}

TEST_F(CharMapConfig, ASecondDefinitionBelow255FailsAndOneAboveReplaces) {
  // Both keys name code 65, written in different forms, so the duplicate is detected by code and
  // not by the key's spelling.
  auto dup = parse("[CHAR MAP]\nd65 =a;\n'A' =b;\n[-- END --]\n");
  EXPECT_EQ(dvkOutputMapLoad(map.get(), dup.get()), DVK_ERR_PARSING);
  // The message names the code in octal, 65 being 101, and quotes the text that was refused.
  EXPECT_NE(std::string(dvkErrorGetMessage()).find("101 (octal) - \"b\""), std::string::npos) << dvkErrorGetMessage();
  EXPECT_EQ(entry(map.get(), 0x41), u"a");  // what was read before stays

  // x100 and d256 are both code 256. Up here the later text wins and the load succeeds.
  auto above = parse("[CHAR MAP]\nx100 =a;\nd256 =b;\n[-- END --]\n");
  ASSERT_EQ(dvkOutputMapLoad(map.get(), above.get()), 0);
  EXPECT_EQ(entry(map.get(), 0x100), u"b");
}

TEST_F(CharMapConfig, TheDoubleByteFormatIsDecimalOnlyForDec) {
  // The value is compared as a whole and without regard to case, so "decimal" does not count as
  // DEC. The map is shared by the four rounds, so the third also shows that loading clears a bit
  // left set by the second.
  for (auto [value, decimal] : {std::pair{"DEC", true}, {"dec", true}, {"decimal", false}, {"hex", false}}) {
    auto prefs = parse(std::string("[CHAR MAP]\nd65 =a;\nDbl Byte Format =") + value + ";\n[-- END --]\n");
    ASSERT_EQ(dvkOutputMapLoad(map.get(), prefs.get()), 0);
    EXPECT_EQ((map->flags & 8) != 0, decimal) << value;
  }
  // An empty section changes nothing.
  auto empty = parse("[CHAR MAP]\n[-- END --]\n");
  // The flag is set by hand so that a reset to zero by the load would show.
  map->flags = 8;
  ASSERT_EQ(dvkOutputMapLoad(map.get(), empty.get()), 0);
  EXPECT_EQ(map->flags, 8);
}

TEST_F(CharMapConfig, SavingWritesLettersQuotedAndTheRestInOctalAndLoadsBack) {
  ASSERT_EQ(dvkOutputMapSetEntry(map.get(), 0x41, u"a"), 0);
  ASSERT_EQ(dvkOutputMapSetEntry(map.get(), 0xA0, u"&nbsp;"), 0);
  ASSERT_EQ(dvkOutputMapSetEntry(map.get(), 0x3D, u"&#61;"), 0);  // '=' may not be a key's letter
  snprintf(map->dblByteEscStart, sizeof map->dblByteEscStart, "&#");
  // Both bits have to survive the round trip checked at the end.
  map->flags = 8 | 0x10;
  PrefsPtr saved{dvkPrefsCreate("PALLEX", 100)};
  ASSERT_EQ(dvkOutputMapSave(map.get(), saved.get()), 0);
  const DVKPrefsSection* section = dvkPrefsFindSection(saved.get(), "CHAR MAP");
  ASSERT_NE(section, nullptr);
  std::string keys;
  for (const DVKPrefsEntry* e = section->entries; e; e = e->next) keys += std::string(e->key) + "|";
  // Characters come first, in code order, then the named settings. 0x3D is 61, written as octal
  // 075 with three digits; 0xA0 becomes 240; 160001 is 0xE001, which the new map held from the
  // start.
  EXPECT_EQ(keys, "075|'A'|240|160001|Dbl Byte Esc Start|Dbl Byte Esc End|Dbl Byte Format|UTF-8 Output|Encoding|");

  OutputMapPtr back{dvkOutputMapCreate()};
  ASSERT_EQ(dvkOutputMapLoad(back.get(), saved.get()), 0);
  // A code missing from both maps would compare equal here; the key list above has already shown
  // that all four were written.
  for (uint32_t c : {0x41u, 0xA0u, 0x3Du, 0xE001u}) EXPECT_EQ(entry(back.get(), c), entry(map.get(), c)) << c;
  EXPECT_STREQ(back->dblByteEscStart, "&#");
  EXPECT_EQ(back->flags, 8 | 0x10);
}

TEST_F(CharMapConfig, ApplyNeedsRoomForTheTerminator) {
  ASSERT_EQ(dvkOutputMapSetEntry(map.get(), u'&', u"&amp;"), 0);
  const ichar* text = u"a&b";  // maps to 7 characters
  ichar buffer[8];
  // The second pointer is the end of the room, one past the last usable element. Here 1 + 5 + 1 =
  // 7 characters fit, but the terminator does not, so the call fails.
  EXPECT_EQ(dvkOutputMapApply(map.get(), buffer, buffer + 7, text), -1);
  EXPECT_EQ(dvkErrorGetCode(), DVK_ERR_BUFFER_TOO_SMALL);
  // One more element is enough, and the result counts the characters without the terminator.
  ASSERT_EQ(dvkOutputMapApply(map.get(), buffer, buffer + 8, text), 7);
  EXPECT_EQ(std::u16string(buffer), u"a&amp;b");

  // Case changes come first and title case carries over between calls.
  ASSERT_EQ(dvkOutputMapSetCaseMode(map.get(), 3), 0);
  DVKBuffer* out = dvkBufferCreateX();
  // This text ends inside a word, so the "r" that opens the next call must stay small. The "amp"
  // in the result stays small too, because it is inserted after the case change.
  ASSERT_EQ(dvkOutputMapApplyToBuffer(map.get(), out, u"hello wo"), 0);
  ASSERT_EQ(dvkOutputMapApplyToBuffer(map.get(), out, u"rld & more"), 0);
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(dvkBufferGetData(out))), u"Hello World &amp; More");
  dvkBufferFree(out);
  EXPECT_EQ(dvkOutputMapSetCaseMode(map.get(), 4), DVK_ERR_INVALID_ARG);
}

TEST_F(CharMapConfig, SmallQueries) {
  // The text given to code 0 is read back under 0xE002.
  ASSERT_EQ(dvkOutputMapSetEntry(map.get(), 0, u"X"), 0);
  EXPECT_EQ(entry(map.get(), 0xE002), u"X");
  // With no hyphen text in the map the answer is 0, so 0 means none found.
  EXPECT_EQ(dvkOutputMapFindHyphen(map.get()), 0);
  ASSERT_EQ(dvkOutputMapSetEntry(map.get(), 0x2010, u"-"), 0);
  ASSERT_EQ(dvkOutputMapSetEntry(map.get(), 0xAD, u"-soft"), 0);
  // 0xAD is chosen over 0x2010 although its text only begins with a hyphen.
  EXPECT_EQ(dvkOutputMapFindHyphen(map.get()), 0xAD);
  EXPECT_EQ(dvkOutputMapSetEntryC(map.get(), 0x41, std::string(100, 'a').c_str()), DVK_ERR_LIMIT_CHECK);
  // Each byte becomes the character of the same number, so 0xE9 turns into U+00E9.
  ASSERT_EQ(dvkOutputMapSetEntryC(map.get(), 0x41, "\xE9t\xE9"), 0);
  EXPECT_EQ(entry(map.get(), 0x41), u"\u00E9t\u00E9");
  // The result is a new string that the caller must free.
  ichar* applied = dvkOutputMapApplyAlloc(map.get(), u"A\u2010");
  EXPECT_EQ(std::u16string(applied), u"\u00E9t\u00E9-");
  free(applied);
}

class FontMapConfig : public ::testing::Test {
 protected:
  ScopedGlobal global;
  InputMapPtr input{dvkInputMapCreate()};
};

TEST_F(FontMapConfig, TheLongestMatchingPatternWinsAndTheNewestOfEqualLength) {
  ASSERT_NE(dvkInputMapSetTable(input.get(), "*"), nullptr);
  // "Times*" has six characters against one for "*", so it wins for Times-Bold, while Arial
  // matches only the star.
  DVKFontMap* times = dvkInputMapSetTable(input.get(), "Times*");
  ASSERT_NE(times, nullptr);
  EXPECT_EQ(dvkInputMapFindFont(input.get(), "Times-Bold"), times);
  EXPECT_EQ(dvkInputMapFindFont(input.get(), "times-bold"), times);
  EXPECT_STREQ(dvkInputMapFindFont(input.get(), "Arial")->name, "*");
  // This pattern and the next are six characters long, as "Times*" is, so only age can decide
  // between the three.
  DVKFontMap* older = dvkInputMapSetTable(input.get(), "Ti?es*");
  DVKFontMap* newer = dvkInputMapSetTable(input.get(), "T?mes*");
  ASSERT_NE(older, nullptr);
  EXPECT_EQ(dvkInputMapFindFont(input.get(), "Times-Bold"), newer);
  // The newer font stands before the older one in the list, and the newest has nothing before it.
  EXPECT_EQ(dvkInputMapPrevFont(input.get(), older), newer);
  EXPECT_EQ(dvkInputMapPrevFont(input.get(), newer), nullptr);
  // A pattern with many stars against a long name stays quick and exact.
  EXPECT_EQ(dvkFontPatternMatch("*a*a*a*a*a*a*a*b", std::string(200, 'a').c_str()), 0);
  // A star may match nothing: the first takes "ITC-", the other two are empty.
  EXPECT_EQ(dvkFontPatternMatch("*Zapf*Dingbats*", "ITC-ZapfDingbats"), 1);
}

TEST_F(FontMapConfig, ASectionSetsExactlyItsLowCodesAndKeepsHigherOnes) {
  // Code 66 is low and absent from the section, so loading removes it; 0x3B1 is 945 and stays.
  ASSERT_EQ(dvkInputMapSetEntry(input.get(), "Symbol", 66, u"old", nullptr), 0);
  ASSERT_EQ(dvkInputMapSetEntry(input.get(), "Symbol", 0x3B1, u"kept", nullptr), 0);
  auto prefs = parse("[FONT MAP: Symbol]\n101 =alpha;\nSerif =false;\n[-- END --]\n");
  ASSERT_EQ(dvkInputMapLoad(input.get(), prefs.get()), 0);
  DVKFontMap* font = dvkInputMapFindFont(input.get(), "Symbol");
  ASSERT_NE(font, nullptr);
  EXPECT_STREQ(font->name, "Symbol");  // the leading blank is dropped
  EXPECT_EQ(entry(font->map, 65), u"alpha");
  EXPECT_EQ(entry(font->map, 66), u"<none>");
  EXPECT_EQ(entry(font->map, 0x3B1), u"kept");
  // The section sets neither hyphen nor symbol, so these are the values left by default; serif was
  // given as false.
  EXPECT_EQ(font->hyphen, 45);
  EXPECT_EQ(font->symbol, -1);
  EXPECT_EQ(font->serif, 0);
  EXPECT_EQ(std::u16string(font->glyphStart), u"[");

  // Both codes hold a hyphen, and 45 is preferred although 173 is read first.
  auto hyphen = parse("[FONT MAP:Dash]\nd173 =-;\nd45 =-;\n[-- END --]\n");
  ASSERT_EQ(dvkInputMapLoad(input.get(), hyphen.get()), 0);
  EXPECT_EQ(dvkInputMapFindFont(input.get(), "Dash")->hyphen, 45);
  // Unlike setting an entry, setting the hyphen does not create a missing font.
  EXPECT_EQ(dvkInputMapSetHyphen(input.get(), "Nothing", 3), DVK_ERR_NO_SUCH_OBJECT);
}

TEST_F(FontMapConfig, SavingWritesUnknownFlagsAsTrueAndNoCodeZero) {
  // The -1 stands for unknown and is saved as true, so it does not survive saving as unknown.
  ASSERT_EQ(dvkInputMapSetSymbol(input.get(), "Dings*", -1), 0);
  ASSERT_EQ(dvkInputMapSetEntry(input.get(), "Dings*", 0, u"zero", nullptr), 0);
  ASSERT_EQ(dvkInputMapSetEntry(input.get(), "Dings*", 7, u"seven", nullptr), 0);
  ASSERT_EQ(dvkInputMapSetTable(input.get(), "Later") != nullptr, true);
  PrefsPtr saved{dvkPrefsCreate("PALLEX", 100)};
  ASSERT_EQ(dvkInputMapSave(input.get(), saved.get()), 0);
  EXPECT_EQ(dvkPrefsGetBool(saved.get(), "FONT MAP:Dings*", "Symbol"), 1);
  EXPECT_EQ(dvkPrefsGetValue(saved.get(), "FONT MAP:Dings*", "d000"), nullptr);
  char* seven = dvkPrefsGetString(saved.get(), "FONT MAP:Dings*", "d007");
  EXPECT_STREQ(seven, "seven");
  free(seven);

  // Loading the saved sections gives the same list in the same order.
  InputMapPtr back{dvkInputMapCreate()};
  ASSERT_EQ(dvkInputMapLoad(back.get(), saved.get()), 0);
  ASSERT_NE(back->fonts, nullptr);
  // The order matters, because among patterns of equal length the newest, which stands first,
  // wins.
  EXPECT_STREQ(back->fonts->name, "Later");
  ASSERT_NE(back->fonts->next, nullptr);
  EXPECT_STREQ(back->fonts->next->name, "Dings*");

  // The call takes no size and relies on room for 30: the 40 characters are cut to 29 plus the
  // terminator.
  ichar text[30];
  ASSERT_EQ(dvkInputMapSetEntry(input.get(), "Long", 9, std::u16string(40, u'x').c_str(), nullptr), 0);
  EXPECT_EQ(dvkInputMapGetEntryText(input.get(), "Long", 9, text), 29);
  EXPECT_EQ(isEditControlFontName("EditControl"), 1);
  // Case counts here, unlike in font name patterns.
  EXPECT_EQ(isEditControlFontName("editcontrol"), 0);
}

}  // namespace
