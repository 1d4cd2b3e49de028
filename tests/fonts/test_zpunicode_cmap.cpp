// Code-to-Unicode through CMaps: ToUnicode streams written by hand (single codes, ranges, arrays,
// ligatures, surrogate pairs, control codes), the many-to-one repair, the Encoding and UCS2 CMaps of
// CID fonts, the reverse lookup through them, and ToUnicode streams that are broken or huge.
#include <gtest/gtest.h>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include "document/doc_testutil.h"
#include "fonts/dvkcharmap.h"
#include "fonts/zpcmap.h"
#include "fonts/zpfont.h"
#include "fonts/zpunicode.h"
#include "pdf/zpfdict.h"
#include "pdf/zpsettings.h"
#include "pdf/zpstring.h"
#include "runtime/diag.h"
#include "fonts/zpdocfonts.h"

namespace {

std::string toUnicodeProgram(const std::string& blocks, const std::string& codespace = "<00> <FF>") {
  return "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
         "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
         "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
         "1 begincodespacerange " + codespace + " endcodespacerange\n" +
         blocks + "\nendcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
}

std::string widths() {
  std::string w = "/FirstChar 32 /LastChar 255 /Widths [";
  for (int c = 32; c <= 255; c++) w += " 500";
  return w + "]";
}

bool havePopplerData() { return std::filesystem::exists("/usr/share/poppler/cMap/Adobe-Japan1/90ms-RKSJ-H"); }

class ToUnicodeCMaps : public MemDocTest {
 protected:
  int count = 0;
  void TearDown() override {
    zpDocFreeFonts(m.doc, zpDocFonts(m.doc)->fonts);
    zpDocFonts(m.doc)->fonts = nullptr;
    zpDocFreeCMaps(m.doc);
  }
  // A WinAnsi TrueType font with a ToUnicode stream of the program, and the descriptor's Flags.
  ZPFont* simple(const std::string& program, int flags = 4, const std::string& name = "Foo") {
    std::string n = std::to_string(count++);
    m.stream("tu" + n, program);
    m.define("f" + n, "<< /Type /Font /Subtype /TrueType /BaseFont /" + name +
                          " /Encoding /WinAnsiEncoding " + widths() + " /FontDescriptor << /Flags " +
                          std::to_string(flags) + " >> /ToUnicode @tu" + n + " >>");
    dvkErrorClear();
    return zpFontLoadFromDict(m.doc, m.dict("f" + n), nullptr);
  }
  // A Type 0 font over a CIDFontType2 descendant.
  ZPFont* type0(const std::string& type0Entries, const std::string& ordering = "Identity") {
    std::string n = std::to_string(count++);
    m.define("t" + n, "<< /Type /Font /Subtype /Type0 /BaseFont /Cid " + type0Entries +
                          " /DescendantFonts [<< /Type /Font /Subtype /CIDFontType2 /BaseFont /Cid "
                          "/CIDSystemInfo << /Registry (Adobe) /Ordering (" + ordering + ") /Supplement 2 >> "
                          "/DW 1000 >>] >>");
    dvkErrorClear();
    return zpFontLoadFromDict(m.doc, m.dict("t" + n), nullptr);
  }
  static std::u16string str(ZPFont* font, uint32_t code) {
    ichar* text = zpFontCodeToUnicodeStr(font, code);
    std::u16string s = text ? std::u16string(text) : u"<null>";
    free(text);
    return s;
  }
  // One character with a box from x0 to x1.
  static ZPChar boxed(uint16_t code, float x0, float x1) {
    ZPChar c{code, code, {}};
    float box[4] = {x0, 0, x1, 10};
    memcpy(c.data + 4, box, sizeof box);
    return c;
  }
  static float boxAt(const ZPChar& c, int i) {
    float box[4];
    memcpy(box, c.data + 4, sizeof box);
    return box[i];
  }
};

const char* kBlocks =
    "4 beginbfchar <41> <0058> <42> <00660069> <43> <00780079007A> <44> <D835DC9C> endbfchar\n"
    "1 beginbfchar <45> <0009> endbfchar\n"
    "2 beginbfrange <50> <52> [<0061> <0062> <00630063>] <60> <62> <0041> endbfrange\n";

TEST_F(ToUnicodeCMaps, BfcharAndBfrangeEntriesReadAsText) {
  ZPFont* font = simple(toUnicodeProgram(kBlocks));
  ASSERT_NE(font, nullptr) << dvkErrorGetMessage();
  ASSERT_NE(font->toUnicode, nullptr);
  struct Case {
    uint32_t code;
    std::u16string text;
  } cases[] = {
      {0x41, u"X"},      {0x42, u"\uFB01"}, {0x43, u"xyz"}, {0x44, u"\U0001D49C"},
      {0x50, u"a"},      {0x51, u"b"},      {0x52, u"cc"},  {0x60, u"A"},
      {0x62, u"C"},      {0x70, u"p"},  // not in the map: its glyph name
  };
  for (const Case& c : cases) EXPECT_EQ(str(font, c.code), c.text) << std::hex << c.code;
  EXPECT_EQ(zpFontCodeToUnicode(font, 0x42), 0xFB01);
  EXPECT_EQ(zpFontCodeToUnicode(font, 0x44), 0xD835);  // the first unit of several
  EXPECT_EQ(font->unicodeCache[0x44], 0);              // only single characters are kept
  // A code that maps to a control character reads as a space and is not kept.
  EXPECT_EQ(zpFontCodeToUnicode(font, 0x45), u' ');
  EXPECT_EQ(font->unicodeCache[0x45], 0);
  EXPECT_EQ(zpFontIsSpaceCode(font, 0x20), 1);  // unmapped codes read as themselves
  EXPECT_EQ(zpFontIsSpaceCode(font, 0x45), 0);
}

// A ligature keeps the character's box; a text of several characters shares it in equal parts,
// the two halves of a surrogate pair counting as one.
TEST_F(ToUnicodeCMaps, SeveralCharactersShareTheBox) {
  ZPFont* font = simple(toUnicodeProgram(kBlocks));
  ASSERT_NE(font, nullptr) << dvkErrorGetMessage();
  ZPChar in[4] = {boxed(0x42, 10, 20), boxed(0x43, 30, 60), boxed(0x44, 0, 8), boxed(0x41, 70, 75)};
  ZPCharArray chars{4, 4, in};
  ZPCharArray* out = zpFontCharsToUnicode(font, &chars);
  ASSERT_NE(out, nullptr);
  ASSERT_EQ(out->count, 7u);
  struct Expect {
    uint16_t value, code;
    float x0, x1;
  } expect[] = {
      {0xFB01, 0x42, 10, 20}, {u'x', 0x43, 30, 40}, {u'y', 0x43, 40, 50}, {u'z', 0x43, 50, 60},
      {0xD835, 0x44, 0, 8},   {0xDC9C, 0x44, 0, 8}, {u'X', 0x41, 70, 75},
  };
  for (size_t i = 0; i < 7; i++) {
    EXPECT_EQ(out->chars[i].code, expect[i].value) << i;
    EXPECT_EQ(out->chars[i].unicode, expect[i].code) << i;
    EXPECT_FLOAT_EQ(boxAt(out->chars[i], 0), expect[i].x0) << i;
    EXPECT_FLOAT_EQ(boxAt(out->chars[i], 2), expect[i].x1) << i;
    EXPECT_FLOAT_EQ(boxAt(out->chars[i], 3), 10) << i;
  }
  free(out);
}

// A font that says it is Nonsymbolic (and not Symbolic) reads its glyph names; a map that covers
// none of a run's codes is passed over.
TEST_F(ToUnicodeCMaps, NonsymbolicFontsIgnoreTheirToUnicode) {
  ZPFont* nonsymbolic = simple(toUnicodeProgram(kBlocks), 32);
  ZPFont* symbolic = simple(toUnicodeProgram(kBlocks), 36);
  ASSERT_TRUE(nonsymbolic && symbolic);
  EXPECT_EQ(zpFontCodeToUnicode(nonsymbolic, 0x41), u'A');
  EXPECT_EQ(zpFontCodeToUnicode(symbolic, 0x41), u'X');
}

TEST_F(ToUnicodeCMaps, ManyToOneMapIsRepairedForWinAnsiFonts) {
  ZPFont* font = simple(toUnicodeProgram("3 beginbfchar <41> <0061> <61> <0061> <42> <0062> endbfchar"));
  ASSERT_NE(font, nullptr);
  ASSERT_EQ(font->toUnicodeManyToOne, 1);
  EXPECT_EQ(zpFontCodeToUnicode(font, 0x41), u'A');
  EXPECT_EQ(zpFontCodeToUnicode(font, 0x61), u'a');
  EXPECT_EQ(zpFontCodeToUnicode(font, 0x42), u'B');  // any letter of the other case
  uint32_t values[4];
  ASSERT_EQ(zpCMapLookup(font->toUnicode, font, values, 4, 0x41), 1);
  EXPECT_EQ(values[0], 0x41u);  // the map itself is corrected
  // Backwards, each case finds its own code.
  EXPECT_EQ(zpFontUnicodeToCode(font, u'A', 1), 0x41);
  EXPECT_EQ(zpFontUnicodeToCode(font, u'a', 1), 0x61);
}

TEST_F(ToUnicodeCMaps, UnicodeFindsItsCodeThroughToUnicode) {
  ZPFont* font = simple(toUnicodeProgram(kBlocks));
  ASSERT_NE(font, nullptr);
  struct Case {
    ichar unicode;
    int32_t code;
  } cases[] = {{u'X', 0x41}, {u'b', 0x51}, {u'B', 0x61}, {u'\u00E9', 0xE9}};
  for (const Case& c : cases) {
    int32_t candidates[ZP_UNICODE_CANDIDATES];
    zpFontUnicodeToCodeRaw(font, c.unicode, 1, candidates);
    EXPECT_EQ(candidates[0], c.code) << std::hex << static_cast<int>(c.unicode);
  }
  // A character editing gave another text overrides the map's code.
  DVKInputMap* input = dvkInputMapCreate();
  ASSERT_EQ(dvkInputMapAddChar(input, "Foo", 0x41, u"Z", nullptr), 0);
  DVKInputMap* previous = zpSetInputMap(input);
  int32_t candidates[ZP_UNICODE_CANDIDATES];
  zpFontUnicodeToCodeRaw(font, u'X', 1, candidates);
  EXPECT_NE(candidates[0], 0x41);
  zpFontUnicodeToCodeRaw(font, u'Z', 1, candidates);
  EXPECT_EQ(candidates[0], 0x41);
  EXPECT_EQ(zpFontCodeToUnicode(font, 0x41), u'Z');
  zpSetInputMap(previous);
  dvkInputMapFree(input);
}

TEST_F(ToUnicodeCMaps, IdentityFontsReadTwoByteCodesThroughToUnicode) {
  m.stream("cidtu", toUnicodeProgram("2 beginbfchar <0003> <4E2D> <0004> <6587> endbfchar\n"
                                     "1 beginbfrange <0010> <0012> <0061> endbfrange",
                                     "<0000> <FFFF>"));
  ZPFont* font = type0("/Encoding /Identity-H /ToUnicode @cidtu");
  ZPFont* vertical = type0("/Encoding /Identity-V");
  ASSERT_TRUE(font && vertical) << dvkErrorGetMessage();
  ZPString* s = zpStringCreate(nullptr, "\x00\x03\x00\x04\x00\x11", 6);
  ZPCharArray* codes = zpFontCodesFromCMap(font, s);
  free(s);
  ASSERT_NE(codes, nullptr);
  ASSERT_EQ(codes->count, 3u);
  ZPCharArray* text = zpFontCharsToUnicode(font, codes);
  free(codes);
  ASSERT_NE(text, nullptr);
  ASSERT_EQ(text->count, 3u);
  EXPECT_EQ(text->chars[0].code, 0x4E2D);
  EXPECT_EQ(text->chars[1].code, 0x6587);
  EXPECT_EQ(text->chars[2].code, u'b');
  EXPECT_EQ(text->chars[2].unicode, 0x11);
  free(text);
  EXPECT_EQ(zpFontUnicodeToCode(font, 0x6587, 1), 4);
  EXPECT_EQ(zpFontUnicodeToCode(font, u'c', 1), 0x12);
  EXPECT_EQ(zpFontGetWMode(font), 0);
  EXPECT_EQ(zpFontGetWMode(vertical), 1);
}

// Predefined CMaps: the codes go to CIDs through the Encoding CMap, and the CIDs to Unicode
// through the character collection's UCS2 CMap; and back.
TEST_F(ToUnicodeCMaps, PredefinedEncodingsReadThroughTheUcs2CMap) {
  if (!havePopplerData()) GTEST_SKIP() << "poppler-data is not installed";
  ZPFont* sjis = type0("/Encoding /90ms-RKSJ-H", "Japan1");
  ZPFont* gb = type0("/Encoding /UniGB-UCS2-H", "GB1");
  ASSERT_TRUE(sjis && gb) << dvkErrorGetMessage();
  ASSERT_TRUE(sjis->encodingCMap && sjis->ucs2CMap);
  ZPString* s = zpStringCreate(nullptr, "\x82\xA0" "A\x93\xFA", 5);  // hiragana a, A, the kanji for day
  ZPCharArray* codes = zpFontCodesFromCMap(sjis, s);
  free(s);
  ASSERT_NE(codes, nullptr);
  ASSERT_EQ(codes->count, 3u);
  EXPECT_EQ(codes->chars[0].code, 0x82A0);
  EXPECT_EQ(codes->chars[1].code, 0x41);
  ZPCharArray* text = zpFontCharsToUnicode(sjis, codes);
  free(codes);
  ASSERT_NE(text, nullptr);
  ASSERT_EQ(text->count, 3u);
  EXPECT_EQ(text->chars[0].code, 0x3042);
  EXPECT_EQ(text->chars[1].code, u'A');
  EXPECT_EQ(text->chars[2].code, 0x65E5);
  EXPECT_EQ(text->chars[0].unicode, 0x82A0);
  free(text);
  EXPECT_EQ(zpFontUnicodeToCode(sjis, 0x3042, 1), 0x82A0);
  EXPECT_EQ(zpFontUnicodeToCode(sjis, u'A', 1), 0x41);

  EXPECT_EQ(zpFontCodeToUnicode(gb, 0x4E2D), 0x4E2D);
  EXPECT_EQ(zpFontUnicodeToCode(gb, 0x4E2D, 1), 0x4E2D);
}

// Broken ToUnicode streams never stop a font from loading: the entries that read are used, and a
// stream that does not read at all leaves the glyph names.
TEST_F(ToUnicodeCMaps, BrokenStreamsLeaveTheGlyphNames) {
  struct Case {
    const char* name;
    std::string program;
    uint32_t code;
    std::u16string text;
  } cases[] = {
      {"bad hex", toUnicodeProgram("2 beginbfchar <41> <00G8> <42> <0058> endbfchar"), 0x42, u"X"},
      {"odd length", toUnicodeProgram("2 beginbfchar <41> <005> <42> <0058> endbfchar"), 0x42, u"X"},
      {"reversed range", toUnicodeProgram("1 beginbfrange <60> <50> <0041> endbfrange"), 0x55, u"U"},
      {"cut short", toUnicodeProgram("1 beginbfchar <41> <0058> endbfchar").substr(0, 150), 0x41, u"A"},
      {"not a CMap", "(((((", 0x41, u"A"},
      {"empty", "", 0x41, u"A"},
      {"destination of another type", toUnicodeProgram("1 beginbfchar <41> 65 endbfchar"), 0x41, u"A"},
  };
  for (const Case& c : cases) {
    ZPFont* font = simple(c.program);
    ASSERT_NE(font, nullptr) << c.name << ": " << dvkErrorGetMessage();
    EXPECT_EQ(str(font, c.code), c.text) << c.name;
  }
  // A ToUnicode entry that is no stream is no map.
  m.define("plain", "<< /Type /Font /Subtype /TrueType /BaseFont /P /Encoding /WinAnsiEncoding " + widths() +
                        " /ToUnicode /Identity-H >>");
  ZPCMap* cmap = reinterpret_cast<ZPCMap*>(1);
  EXPECT_EQ(zpFontReadToUnicode(m.doc, m.dict("plain"), &cmap), 0);
  EXPECT_EQ(cmap, nullptr);
}

// A map whose program goes wrong after some blocks (a misspelt operator, a last line cut short)
// keeps the blocks it read before the error; what follows the error is not read.
TEST_F(ToUnicodeCMaps, DamageNearTheEndKeepsTheMappingsReadBefore) {
  const std::string first = "1 beginbfchar <41> <0058> endbfchar\n";
  const std::string second = "1 beginbfchar <42> <0059> endbfchar\n";
  const std::string whole = toUnicodeProgram(first);
  const std::string two = toUnicodeProgram(first + second);
  struct Case {
    const char* name;
    std::string program;
  } cases[] = {
      {"misspelt currentdict", std::string(whole).replace(whole.find("currentdict"), 11, "curentdict")},
      {"error between blocks", toUnicodeProgram(first + "CMapName curentdict /CMap defineresource pop\n" + second)},
      {"last line cut short", two.substr(0, two.find("<0059>") + 3)},
  };
  for (const Case& c : cases) {
    ZPFont* font = simple(c.program);
    ASSERT_NE(font, nullptr) << c.name << ": " << dvkErrorGetMessage();
    EXPECT_NE(font->toUnicode, nullptr) << c.name;
    EXPECT_EQ(str(font, 0x41), u"X") << c.name;
    EXPECT_EQ(str(font, 0x42), u"B") << c.name;  // after the error: its glyph name
  }
}

// A map that gives nothing but U+FFFD says nothing: the glyph names read (0x80 the Euro and 0x93
// a curly quote in WinAnsi), not the codes. One usable value keeps the map as it is, where U+FFFD
// reads as the code.
TEST_F(ToUnicodeCMaps, MapsOfOnlyReplacementCharactersFallBackToGlyphNames) {
  struct Case {
    const char* name;
    std::string blocks;
    std::u16string at80, at93;
  } cases[] = {
      {"every bfchar U+FFFD", "2 beginbfchar <80> <FFFD> <93> <FFFD> endbfchar", u"\u20AC", u"\u201C"},
      {"a bfrange of U+FFFD", "1 beginbfrange <80> <80> <FFFD> endbfrange", u"\u20AC", u"\u201C"},
      {"one usable value", "2 beginbfchar <80> <FFFD> <93> <0058> endbfchar", u"\u0080", u"X"},
  };
  for (const Case& c : cases) {
    ZPFont* font = simple(toUnicodeProgram(c.blocks));
    ASSERT_NE(font, nullptr) << c.name << ": " << dvkErrorGetMessage();
    EXPECT_EQ(str(font, 0x80), c.at80) << c.name;
    EXPECT_EQ(str(font, 0x93), c.at93) << c.name;
  }
}

// Ranges over a million codes and maps of many entries load and answer in bounded time.
TEST_F(ToUnicodeCMaps, HugeRangesAreBounded) {
  std::string many = "100 beginbfchar";
  for (int i = 0; i < 100; i++) {
    char entry[32];
    snprintf(entry, sizeof entry, " <%04X> <%04X>", 0x1000 + i, 0x4E00 + i);
    many += entry;
  }
  many += " endbfchar\n";
  ZPFont* font = simple(toUnicodeProgram("2 beginbfrange <00000000> <000F4240> <0041> <00000100> <0001FFFF> "
                                         "<00410042> endbfrange\n" +
                                             many,
                                         "<00000000> <FFFFFFFF>"));
  ASSERT_NE(font, nullptr) << dvkErrorGetMessage();
  // Whatever part of the map was kept, codes read as one of their possible values and a character
  // no code has is not found.
  ichar first = zpFontCodeToUnicode(font, 0x41);
  EXPECT_TRUE(first == u'A' || first == 0x82) << static_cast<int>(first);
  EXPECT_EQ(zpFontUnicodeToCode(font, 0x9FFF, 1), 0x9FFF);  // not in the map: the value itself
}

}  // namespace
