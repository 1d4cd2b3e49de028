// Code-to-Unicode and character lookup of simple fonts: glyph names, the fallback order, the
// characters editing added, the caches and the reverse lookup; the ligature table.
#include <gtest/gtest.h>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include "document/doc_testutil.h"
#include "fonts/dvkcharmap.h"
#include "fonts/zpcmap.h"
#include "fonts/zpencoding.h"
#include "fonts/zpfont.h"
#include "fonts/zprawfont.h"
#include "fonts/zpunicode.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfstream.h"
#include "pdf/zpsettings.h"
#include "pdf/zpstring.h"
#include "runtime/diag.h"
#include "runtime/ichar.h"
#include "testutil.h"
#include "tool_testutil.h"

namespace {

// Widths for codes 32 to 255: 500 each, the space's as given.
std::string widths(int spaceWidth = 250) {
  std::string w = "/FirstChar 32 /LastChar 255 /Widths [" + std::to_string(spaceWidth);
  for (int c = 33; c <= 255; c++) w += " 500";
  return w + "]";
}

class ToUnicodeSimple : public MemDocTest {
 protected:
  int fonts = 0;
  // A font loaded from a dictionary written in PDF syntax (Widths and a descriptor added unless
  // the text says otherwise).
  ZPFont* load(const std::string& entries, bool withWidths = true) {
    std::string label = "f" + std::to_string(fonts++);
    std::string text = "<< /Type /Font " + entries;
    if (withWidths) text += " " + widths() + " /FontDescriptor << /Flags 32 >>";
    m.define(label, text + " >>");
    ZPFont* font = zpFontLoadFromDict(m.doc, m.dict(label), nullptr);
    EXPECT_NE(font, nullptr) << text << ": " << dvkErrorGetMessage();
    return font;
  }
  ZPFont* winAnsi(const std::string& name = "Foo") {
    return load("/Subtype /TrueType /BaseFont /" + name + " /Encoding /WinAnsiEncoding");
  }
  std::u16string str(ZPFont* font, uint32_t code) {
    ichar* text = zpFontCodeToUnicodeStr(font, code);
    std::u16string s = text ? std::u16string(text) : u"<null>";
    free(text);
    return s;
  }
};

struct CodeCase {
  uint32_t code;
  ichar unicode;
};

TEST_F(ToUnicodeSimple, WinAnsiCodesReadThroughTheirGlyphNames) {
  ZPFont* font = winAnsi();
  ASSERT_NE(font, nullptr);
  const CodeCase cases[] = {
      {0x41, u'A'},     {0x20, u' '},     {0x80, u'\u20AC'}, {0x8C, u'\u0152'}, {0x93, u'\u201C'},
      {0x95, u'\u2022'}, {0xE9, u'\u00E9'}, {0x99, u'\u2122'}, {0xFF, u'\u00FF'},
  };
  for (const CodeCase& c : cases) {
    EXPECT_EQ(zpFontCodeToUnicode(font, c.code), c.unicode) << std::hex << c.code;
    EXPECT_EQ(str(font, c.code), std::u16string(1, c.unicode)) << std::hex << c.code;
  }
  // Answers for codes 33 to 255 are kept, and a reset forgets them.
  EXPECT_EQ(font->unicodeCache[0x80], 0x20AC);
  zpFontResetUnicodeCache(font);
  EXPECT_EQ(font->unicodeCache[0x80], 0);
  EXPECT_EQ(zpFontCodeToUnicode(font, 0x80), 0x20AC);
}

TEST_F(ToUnicodeSimple, DifferencesNameLigaturesAndUniNames) {
  ZPFont* font = load(
      "/Subtype /Type1 /BaseFont /Bar /Encoding << /BaseEncoding /WinAnsiEncoding "
      "/Differences [65 /fi /uni263A /Euro /space /Zhecyrillic] >>");
  ASSERT_NE(font, nullptr);
  const CodeCase cases[] = {
      {65, u'\uFB01'}, {66, u'\u263A'}, {67, u'\u20AC'}, {68, u' '}, {69, u'\u0416'}, {70, u'F'},
  };
  for (const CodeCase& c : cases) EXPECT_EQ(zpFontCodeToUnicode(font, c.code), c.unicode) << c.code;
  EXPECT_EQ(zpFontIsSpaceCode(font, 68), 1);
  EXPECT_EQ(zpFontIsSpaceCode(font, 32), 1);
  EXPECT_EQ(zpFontIsSpaceCode(font, 65), 0);
}

// A run of codes reads through the glyph names each time: a name changed after a first reading
// (an encoding edited in place) is read anew, not answered from what the old name said.
TEST_F(ToUnicodeSimple, RunsReadChangedGlyphNamesAnew) {
  ZPFont* font = winAnsi();
  ASSERT_NE(font, nullptr);
  auto read = [font](std::vector<uint16_t> codes) {
    ZPCharArray* in = zpCharArrayCreate(nullptr, codes.size(), "test");
    for (size_t i = 0; i < codes.size(); i++) in->chars[i].code = codes[i];
    ZPCharArray* out = zpFontCharsByGlyphName(font, in);
    std::u16string text;
    for (uint64_t i = 0; out && i < out->count; i++) text += char16_t(out->chars[i].code);
    free(in);
    free(out);
    return text;
  };
  // The Euro reads as its PDFDocEncoding code here; the stage after spells it out.
  EXPECT_EQ(read({0x41, 0x80, 0x41}), u"A\u00A0A");
  font->glyphNames[0x41] = "Zhecyrillic";
  EXPECT_EQ(read({0x41, 0x80}), u"\u0416\u00A0");
  font->glyphNames[0x41] = nullptr;  // no name: the code stays as it is
  EXPECT_EQ(read({0x41}), u"A");
}

// The built-in encodings of Symbol and ZapfDingbats read as the characters their glyphs draw;
// other symbol fonts show their codes as they are.
TEST_F(ToUnicodeSimple, SymbolFontsReadAsTheirGlyphsOrTheirCodes) {
  ZPFont* symbol = load("/Subtype /Type1 /BaseFont /Symbol", false);
  ZPFont* dingbats = load("/Subtype /Type1 /BaseFont /ZapfDingbats", false);
  ZPFont* wingdings = winAnsi("Wingdings-Regular");
  ASSERT_TRUE(symbol && dingbats && wingdings);
  EXPECT_EQ(zpFontCodeToUnicode(symbol, 0x61), u'\u03B1');   // alpha
  EXPECT_EQ(zpFontCodeToUnicode(symbol, 0xA5), u'\u221E');   // infinity
  EXPECT_EQ(zpFontCodeToUnicode(dingbats, 0x21), u'\u2701');  // a1
  // Differences of a symbol font name what its glyphs draw too.
  ZPFont* named = load("/Subtype /Type1 /BaseFont /Symbol /Encoding << /BaseEncoding /WinAnsiEncoding "
                       "/Differences [83 /Sigma 97 /alpha] >>",
                       false);
  ASSERT_NE(named, nullptr);
  EXPECT_EQ(zpFontCodeToUnicode(named, 0x61), u'\u03B1');
  EXPECT_EQ(zpFontCodeToUnicode(named, 0x53), u'\u03A3');
  EXPECT_EQ(zpFontCodeToUnicode(wingdings, 0x4A), 0x4A);
  EXPECT_EQ(zpFontCodeToUnicode(wingdings, 0x80), 0x80);
  EXPECT_EQ(wingdings->symbolState, 1);
}

TEST_F(ToUnicodeSimple, BlankMarkerControlFontAndNoFontReadAsThemselves) {
  ZPFont* font = winAnsi();
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(zpFontCodeToUnicode(font, ZP_BLANK_MARKER), u' ');
  EXPECT_EQ(str(font, ZP_BLANK_MARKER), u" ");
  EXPECT_EQ(zpFontCodeToUnicode(nullptr, 0x1234), 0x1234);
  EXPECT_EQ(zpFontCodeToUnicode(nullptr, ZP_BLANK_MARKER), u' ');

  font->kind |= ZPFONT_KIND_CONTROL;
  EXPECT_EQ(zpFontCodeToUnicode(font, 0x80), 0x80);
  EXPECT_EQ(str(font, 0x07), std::u16string(1, u'\u0007'));
  ZPChar in[2] = {{0x80, 0x80, {}}, {0x41, 0x41, {}}};
  ZPCharArray chars{2, 2, in};
  ZPCharArray* out = zpFontCharsToUnicode(font, &chars);
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(out->count, 2u);
  EXPECT_EQ(out->chars[0].code, 0x80);
  free(out);
}

// A glyph that draws nothing reads as the blank marker (the space itself stays a space), which
// reads as a space in text; right-to-left characters are never marked.
TEST_F(ToUnicodeSimple, BlankGlyphsReadAsTheBlankMarker) {
  ZPFont* font = winAnsi();
  ASSERT_NE(font, nullptr);
  zpFontSetBlankGlyph(font, 0x41, 1);
  zpFontSetBlankGlyph(font, 0x20, 1);
  EXPECT_EQ(zpFontCodeToUnicode(font, 0x41), static_cast<ichar>(ZP_BLANK_MARKER));
  EXPECT_EQ(str(font, 0x41), u" ");
  EXPECT_EQ(zpFontCodeToUnicode(font, 0x20), u' ');
  EXPECT_EQ(zpFontCodeToUnicode(font, 0x42), u'B');

  // Marking works on mapped characters: the value is read as a code of the font.
  zpFontSetBlankGlyph(font, 0x43, 1);
  ZPChar in[3] = {{u'X', 0x43, {}}, {0x05D0, 0x43, {}}, {u'Y', 0x42, {}}};
  ZPCharArray chars{3, 3, in};
  zpFontMarkBlankCodes(font, &chars);
  EXPECT_EQ(in[0].code, ZP_BLANK_MARKER);
  EXPECT_EQ(in[1].code, 0x05D0);
  EXPECT_EQ(in[2].code, u'Y');
}

// Characters editing added to a font keep the text they were added with, both ways; codes the
// output map does not hold still read through the font.
TEST_F(ToUnicodeSimple, AddedCharactersComeFirst) {
  ZPFont* font = winAnsi("Added");
  ASSERT_NE(font, nullptr);
  DVKInputMap* input = dvkInputMapCreate();
  ASSERT_NE(input, nullptr);
  ASSERT_EQ(dvkInputMapAddChar(input, "Added", 0x41, u"\u03A9", nullptr), 0);
  ASSERT_EQ(dvkInputMapAddChar(input, "Added", 0x42, u"ffi", nullptr), 0);
  DVKInputMap* previous = zpSetInputMap(input);

  EXPECT_EQ(zpFontCodeToUnicode(font, 0x41), u'\u03A9');
  EXPECT_EQ(str(font, 0x42), u"ffi");
  ZPChar in[3] = {{0x41, 0x41, {}}, {0x42, 0x42, {}}, {0x80, 0x80, {}}};
  ZPCharArray chars{3, 3, in};
  ZPCharArray* out = zpFontCharsToUnicode(font, &chars);
  ASSERT_NE(out, nullptr);
  std::u16string values;
  for (uint64_t i = 0; i < out->count; i++) values += static_cast<char16_t>(out->chars[i].code);
  EXPECT_EQ(values, u"\u03A9ffi\u20AC");
  EXPECT_EQ(out->chars[3].unicode, 0x42);  // each character keeps its code
  free(out);

  int32_t candidates[ZP_UNICODE_CANDIDATES];
  EXPECT_EQ(zpFontUnicodeToCodeRaw(font, u'\u03A9', 1, candidates), 1);
  EXPECT_EQ(candidates[0], 0x41);
  EXPECT_EQ(candidates[1], -1);
  EXPECT_EQ(zpFontCheckChar(font, u'\u03A9', nullptr, nullptr, 0), 0);

  zpSetInputMap(previous);
  dvkInputMapFree(input);
}

TEST_F(ToUnicodeSimple, UnicodeFindsTheCodeByNameByByteOrAsItself) {
  ZPFont* font = winAnsi();
  ASSERT_NE(font, nullptr);
  struct Case {
    ichar unicode;
    int32_t code;
  } cases[] = {
      {u'\u20AC', 128},  // Euro by glyph name
      {u'\u0152', 140},  // OE
      {u'\u00E9', 233},  // eacute by byte
      {u'A', 65},
      {u'\u4E00', 0x4E00},  // neither in the glyph list nor PDFDocEncoding: the value itself
      {u'\u0416', -1},      // Zhecyrillic: a list name this encoding lacks
  };
  for (const Case& c : cases) {
    int32_t candidates[ZP_UNICODE_CANDIDATES];
    zpFontUnicodeToCodeRaw(font, c.unicode, 1, candidates);
    EXPECT_EQ(candidates[0], c.code) << std::hex << static_cast<int>(c.unicode);
    EXPECT_EQ(zpFontUnicodeToCode(font, c.unicode, 1), c.code) << std::hex << static_cast<int>(c.unicode);
  }
  // Answers are cached, failures too; a cached failure answers at once.
  EXPECT_EQ(zpMappedUnicodeLutGet(font, u'\u20AC'), 128);
  EXPECT_EQ(zpMappedUnicodeLutGet(font, u'\u0416'), -1);
  EXPECT_GE(zpMappedUnicodeLutSize(font), 0x4E01u);
  font->glyphNames[200] = "Zhecyrillic";  // not asked again
  dvkErrorClear();
  EXPECT_EQ(zpFontUnicodeToCode(font, u'\u0416', 1), -1);
  EXPECT_EQ(dvkErrorGetCode(), DVK_ERR_NOT_AVAILABLE);
}

TEST_F(ToUnicodeSimple, ASpaceOfZeroWidthIsTheBlankMarker) {
  m.define("zero", "<< /Type /Font /Subtype /TrueType /BaseFont /Zero /Encoding /WinAnsiEncoding " + widths(0) +
                       " /FontDescriptor << /Flags 32 >> >>");
  ZPFont* zero = zpFontLoadFromDict(m.doc, m.dict("zero"), nullptr);
  ZPFont* normal = winAnsi();
  ASSERT_TRUE(zero && normal);
  EXPECT_EQ(zpFontUnicodeToCode(zero, u' ', 1), static_cast<int32_t>(ZP_BLANK_MARKER));
  EXPECT_EQ(zpFontUnicodeToCode(normal, u' ', 1), 32);
}

// Without a font program nothing can tell whether a glyph is there: checks answer 26, never a
// code the font may not show. Tabs, line ends and spaces other than U+0020 are always showable.
TEST_F(ToUnicodeSimple, ChecksNeedTheFontProgram) {
  ZPFont* font = winAnsi();
  ASSERT_NE(font, nullptr);
  for (ichar c : {u'\t', u'\n', u'\r', u'\u00A0', u'\u2003', static_cast<ichar>(ZP_BLANK_MARKER)}) {
    int hasWidth = -1;
    EXPECT_EQ(zpFontCheckChar(font, c, nullptr, &hasWidth, 0), 0) << static_cast<int>(c);
    EXPECT_EQ(hasWidth, 1);
  }
  EXPECT_EQ(zpFontCheckChar(nullptr, u'\n', nullptr, nullptr, 0), 0);
  for (ichar c : {u'A', u'\u2008', u' '}) {
    dvkErrorClear();
    EXPECT_EQ(zpFontCheckChar(font, c, nullptr, nullptr, 0), DVK_ERR_NOT_AVAILABLE) << static_cast<int>(c);
    EXPECT_STREQ(dvkErrorGetMessage(), "Font has no raw Font");
  }
  EXPECT_EQ(zpFontUnicodeToCode(font, u'A', 0), -1);
  int32_t none[1] = {-1};
  EXPECT_EQ(zpFontLookupChar(font, none, u'\u4E8C'), -1);
  EXPECT_EQ(zpMappedUnicodeLutGet(font, u'\u4E8C'), -1);
}

TEST_F(ToUnicodeSimple, MappedUnicodeTableDoublesAsItGrows) {
  ZPFont* font = winAnsi();
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(zpMappedUnicodeLutSize(font), 0u);
  EXPECT_EQ(zpMappedUnicodeLutGet(font, 5), 0);
  ASSERT_EQ(zpMappedUnicodeLutSet(font, 5, 7), 0);
  EXPECT_EQ(zpMappedUnicodeLutSize(font), 256u);
  ASSERT_EQ(zpMappedUnicodeLutSet(font, 0x3000, 9), 0);
  EXPECT_EQ(zpMappedUnicodeLutSize(font), 16384u);
  ASSERT_EQ(zpMappedUnicodeLutSet(font, 0xFFFF, 11), 0);
  EXPECT_EQ(zpMappedUnicodeLutSize(font), 65536u);
  EXPECT_EQ(zpMappedUnicodeLutGet(font, 5), 7);
  EXPECT_EQ(zpMappedUnicodeLutGet(font, 0x3000), 9);
  EXPECT_EQ(zpMappedUnicodeLutGet(font, 0x2FFF), 0);
  EXPECT_EQ(zpMappedUnicodeLutGet(font, 0xFFFF), 11);
  zpFontResetUnicodeCache(font);
  EXPECT_EQ(zpMappedUnicodeLutSize(font), 0u);
  EXPECT_EQ(zpMappedUnicodeLutSet(nullptr, 1, 1), DVK_ERR_INVALID_ARG);
}

TEST_F(ToUnicodeSimple, SimpleFontStringsAreOneCodePerByte) {
  ZPFont* font = winAnsi();
  ASSERT_NE(font, nullptr);
  ZPString* s = zpStringCreate(nullptr, "A\x80\x00", 3);
  ZPCharArray* codes = zpFontCodesFromCMap(font, s);
  ASSERT_NE(codes, nullptr);
  ASSERT_EQ(codes->count, 3u);
  EXPECT_EQ(codes->chars[1].code, 0x80);
  EXPECT_EQ(codes->chars[2].code, 0);
  free(codes);
  free(s);
  ZPString* empty = zpStringCreate(nullptr, "", 0);
  EXPECT_EQ(zpFontCodesFromCMap(font, empty), nullptr);
  free(empty);
  EXPECT_EQ(zpFontGetWMode(font), 0);
}

TEST(ToUnicodeLigatures, TableAnswersTextsOfTwoOrMoreCharacters) {
  struct Case {
    const char* text;
    int32_t unicode;
  } cases[] = {
      {"fi", 0xFB01},  {"ffl", 0xFB04},    {"st", 0xFB06},  {"NJ", 0x01CA},   {"\xB0" "C", 0x2103},
      {"XII", 0x216B}, {"xii", 0x217B},    {"1/", 0x215F},  {"TEL", 0x2121},  {"\x92\x92\x92", 0x2034},
      {"", 0xE002},    {"5", 0x2075},      {"xyz", -1},     {"Fi", -1},       {nullptr, -1},
  };
  for (const Case& c : cases) EXPECT_EQ(zpLigatureNameToUnicode(c.text), c.unicode) << (c.text ? c.text : "NULL");
}

TEST(ToUnicodePairs, BinarySearchOfSortedPairs) {
  const ichar pairs[] = {3, 30, 7, 70, 9, 90, 0x4E00, 0x1234, 0xFFFF, 1};
  EXPECT_EQ(zpUnicodePairLookup(3, pairs, 5), 30);
  EXPECT_EQ(zpUnicodePairLookup(9, pairs, 5), 90);
  EXPECT_EQ(zpUnicodePairLookup(0x4E00, pairs, 5), 0x1234);
  EXPECT_EQ(zpUnicodePairLookup(0xFFFF, pairs, 5), 1);
  EXPECT_EQ(zpUnicodePairLookup(8, pairs, 5), 0);
  EXPECT_EQ(zpUnicodePairLookup(2, pairs, 5), 0);
  EXPECT_EQ(zpUnicodePairLookup(3, pairs, 0), 0);
  EXPECT_EQ(zpUnicodePairLookup(3, nullptr, 5), 0);
}

}  // namespace

// ---- Look-ups in font programs ---------------------------------------------------------------------

namespace {

const char kDejaVu[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Fonts over DejaVu Sans embedded as FontFile2 (simple and CID), and a Type 1 record of our own.
class ProgramLookups : public ToUnicodeSimple {
 protected:
  ZPRawFont* ownRaw = nullptr;
  ZPFont* ownRawFont = nullptr;
  void TearDown() override {
    if (ownRawFont) ownRawFont->rawFont = nullptr;
    zpRawFontFree(ownRaw);
    ToUnicodeSimple::TearDown();
  }
  bool embedDejaVu() {
    std::string bytes = readFile(kDejaVu);
    if (bytes.empty()) return false;
    m.stream("ff", bytes);
    m.define("fd", "<< /Type /FontDescriptor /FontName /DejaVuSans /Flags 32 /FontBBox [0 0 1000 1000] "
                   "/FontFile2 @ff >>");
    return true;
  }
  static int32_t lookup(ZPFont* font, int32_t candidate, ichar unicode) {
    int32_t candidates[2] = {candidate, -1};
    return zpFontLookupChar(font, candidates, unicode);
  }
};

// The glyph id fontTools' best cmap gives each character of text, in order.
std::vector<int32_t> fontToolsGlyphs(const std::string& text) {
  std::string codes;
  for (unsigned char c : text) codes += std::to_string(c) + ",";
  ToolRun r = run("/usr/bin/python3 -c \"from fontTools.ttLib import TTFont; f = TTFont('" + std::string(kDejaVu) +
                  "'); m = f.getBestCmap(); print(' '.join(str(f.getGlyphID(m[c])) if c in m else '0' for c in [" +
                  codes + "]))\"");
  std::vector<int32_t> out;
  if (r.status != 0) return out;
  size_t at = 0;
  while (at < r.out.size()) {
    size_t end = r.out.find_first_of(" \n", at);
    if (end == std::string::npos) end = r.out.size();
    if (end > at) out.push_back(std::stoi(r.out.substr(at, end - at)));
    at = end + 1;
  }
  return out;
}

}  // namespace

TEST_F(ProgramLookups, TrueTypeCodesNeedARealGlyph) {
  if (!embedDejaVu()) GTEST_SKIP() << kDejaVu << " is not installed";
  ZPFont* font = load("/Subtype /TrueType /BaseFont /DejaVuSans /Encoding /WinAnsiEncoding " + widths() +
                          " /FontDescriptor @fd",
                      false);
  ASSERT_NE(font, nullptr);
  ZPRawFont* raw = zpFontGetRawFont(font, nullptr);
  ASSERT_TRUE(raw) << dvkErrorGetMessage();
  ASSERT_EQ(raw->kind, ZPRAW_KIND_TRUETYPE);
  EXPECT_EQ(lookup(font, 'A', u'A'), 'A');
  EXPECT_EQ(lookup(font, 0xE9, u'\u00e9'), 0xE9);
  EXPECT_EQ(lookup(font, ' ', u' '), ' ');
  // A control code has no name in WinAnsiEncoding and no glyph in the cmap: no character.
  dvkErrorClear();
  EXPECT_EQ(lookup(font, 0x1F, u'\u4E00'), -1);
  EXPECT_STREQ(dvkErrorGetMessage(), "No such character in font");
  EXPECT_EQ(zpMappedUnicodeLutGet(font, u'\u4E00'), -1);
  EXPECT_EQ(lookup(font, 300, u'\u0100'), -1);  // simple fonts have one-byte codes
  int hasWidth = 0;
  EXPECT_EQ(zpFontCheckChar(font, u'B', nullptr, &hasWidth, 0), 0) << dvkErrorGetMessage();
  EXPECT_EQ(hasWidth, 1);
}

TEST_F(ProgramLookups, CidTrueTypeCodesAreTheCmapsGlyphs) {
  if (!embedDejaVu()) GTEST_SKIP() << kDejaVu << " is not installed";
  std::vector<int32_t> expected = fontToolsGlyphs("Aa&");
  if (expected.size() != 3) GTEST_SKIP() << "fontTools is not installed";
  m.define("cid", "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /DejaVuSans /FontDescriptor @fd "
                  "/CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> >>");
  ZPFont* font = load("/Subtype /Type0 /BaseFont /DejaVuSans /Encoding /Identity-H /DescendantFonts [@cid]", false);
  ASSERT_NE(font, nullptr);
  ZPRawFont* raw = zpFontGetRawFont(font, nullptr);
  ASSERT_TRUE(raw) << dvkErrorGetMessage();
  ASSERT_EQ(raw->kind, ZPRAW_KIND_CIDTYPE2);
  const char16_t chars[] = u"Aa&";
  for (int i = 0; i < 3; i++) {
    EXPECT_EQ(zpFontCodeFromCidTable(font, chars[i]), expected[static_cast<size_t>(i)]) << i;
    // Without a CIDToGIDMap the code is the glyph.
    EXPECT_EQ(lookup(font, expected[static_cast<size_t>(i)], chars[i]), expected[static_cast<size_t>(i)]) << i;
  }
  EXPECT_EQ(zpFontCodeFromCidTable(font, 0xFFFF), -1);
  EXPECT_EQ(lookup(font, 0, u'Q'), -1);        // .notdef
  EXPECT_EQ(lookup(font, 0x7FFF, u'R'), -1);   // past the glyph count
  ZPFont* simple = winAnsi();
  EXPECT_EQ(zpFontCodeFromCidTable(simple, u'A'), -1);
}

TEST_F(ProgramLookups, Type1CodesNeedTheirGlyphOrANumberedOne) {
  ZPFont* font = load("/Subtype /Type1 /BaseFont /Foo /Encoding /WinAnsiEncoding");
  ASSERT_NE(font, nullptr);
  ownRaw = zpRawFontAlloc(m.doc, ZPRAW_KIND_TYPE1, "test raw font");
  ASSERT_NE(ownRaw, nullptr);
  ownRaw->charStrings = zpDictCreate(m.doc);
  for (const char* key : {"A", ".notdef", "G42"}) zpDictPutInt(ownRaw->charStrings, key, 0);
  font->rawFont = ownRaw;
  ownRawFont = font;
  EXPECT_EQ(lookup(font, 'A', u'A'), 'A');
  EXPECT_EQ(lookup(font, 'B', u'B'), -1);     // no glyph B
  EXPECT_EQ(lookup(font, 0x7F, u'\u007f'), -1);  // a code without a name
  EXPECT_EQ(zpMappedUnicodeLutGet(font, u'B'), -1);
  // A program of numbered glyphs: B is the glyph numbered by its code in hexadecimal.
  ownRaw->nameStyle = ZPRAW_NAMES_HEX;
  EXPECT_EQ(lookup(font, 'B', u'C'), -1);
  zpFontResetUnicodeCache(font);
  EXPECT_EQ(lookup(font, 'B', u'B'), 'B');
}

// A CID font whose ToUnicode changed in memory is written a new one from its CIDToGID map.
TEST_F(ProgramLookups, ChangedCidToUnicodeIsRebuiltFromTheGlyphMap) {
  if (!embedDejaVu()) GTEST_SKIP() << kDejaVu << " is not installed";
  ZPStream* original = m.stream("tu", "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CMapName /T def "
                 "1 begincodespacerange <0000> <FFFF> endcodespacerange "
                 "3 beginbfchar <0001> <0041> <0002> <0061> <0003> <0062> endbfchar endcmap end end");
  m.define("cid", "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /DejaVuSans /FontDescriptor @fd "
                  "/CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> >>");
  ZPFont* font = load("/Subtype /Type0 /BaseFont /DejaVuSans /Encoding /Identity-H /DescendantFonts [@cid] "
                      "/ToUnicode @tu",
                      false);
  ASSERT_NE(font, nullptr);
  ASSERT_TRUE(zpFontGetRawFont(font, nullptr)) << dvkErrorGetMessage();
  ASSERT_NE(font->toUnicode, nullptr);
  EXPECT_EQ(zpFontRebuildToUnicode(font), 0);  // unchanged: nothing to do
  EXPECT_EQ(zpDictProbe(font->dict, "ToUnicode")->payload.stream, original);

  // CIDs 1 and 2 have glyphs, CID 3 none: only 1 and 2 are written.
  auto* map = static_cast<uint16_t*>(malloc(4 * sizeof(uint16_t)));
  ASSERT_NE(map, nullptr);
  map[0] = 0;
  map[1] = 36;
  map[2] = 68;
  map[3] = 0;
  free(font->cidToGid);
  font->cidToGid = map;
  font->cidToGidCount = 4;
  zpCMapSetChanged(font->toUnicode, 1);
  ASSERT_EQ(zpFontRebuildToUnicode(font), 0) << dvkErrorGetMessage();
  ZPObj* written = zpDictProbe(font->dict, "ToUnicode");
  ASSERT_TRUE(written && written->kind == ZPOBJ_STREAM);
  ZPStream* stream = written->payload.stream;
  EXPECT_NE(stream, original);
  std::string text;
  ASSERT_EQ(zpStreamReset(stream), 0);
  char buffer[1024];
  for (int64_t n; (n = zpStreamRead(stream, buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<size_t>(n));
  EXPECT_NE(text.find("/Ordering (Identity)"), std::string::npos) << text;
  EXPECT_NE(text.find("/CMapName /DejaVuSans-UCS"), std::string::npos) << text;
  EXPECT_NE(text.find("2 beginbfchar\n<0001> <0041>\n<0002> <0061>\nendbfchar"), std::string::npos) << text;
  ASSERT_NE(font->toUnicode, nullptr);
  EXPECT_EQ(zpCMapGetChanged(font->toUnicode), 0u);
  EXPECT_EQ(zpFontCodeToUnicode(font, 2), u'a');
}

// A hand-made Type 3 font: its glyph names are those of its Encoding, each naming a procedure.
TEST_F(ProgramLookups, Type3GlyphNamesComeFromTheEncoding) {
  m.stream("square", "500 0 d0 100 100 300 300 re f");
  m.stream("tri", "600 0 d0 0 0 m 500 0 l 250 500 l h f");
  ZPFont* font = load("/Subtype /Type3 /FontMatrix [0.001 0 0 0.001 0 0] /FontBBox [0 0 1000 1000] "
                      "/CharProcs << /square @square /tri @tri >> "
                      "/Encoding << /Differences [65 /square /tri] >> /FirstChar 65 /LastChar 67 /Widths [500 600 500]",
                      false);
  ASSERT_NE(font, nullptr);
  ZPRawFont* raw = zpFontGetRawFont(font, nullptr);
  ASSERT_TRUE(raw) << dvkErrorGetMessage();
  ASSERT_EQ(raw->kind, ZPRAW_KIND_TYPE3);
  auto name = [&](int code) {
    char* text = zpFontGetGlyphName(font, code);
    std::string out = text ? text : "(null)";
    free(text);
    return out;
  };
  EXPECT_EQ(name(65), "square");
  EXPECT_EQ(name(66), "tri");
  EXPECT_EQ(name(67), "C");        // the base encoding's name, Differences having no base
  EXPECT_EQ(name(68), ".notdef");  // past LastChar: trimmed
  EXPECT_EQ(name(300), "");
  EXPECT_EQ(lookup(font, 66, u'x'), 66);  // every code with a width is a character of a Type 3 font
}
