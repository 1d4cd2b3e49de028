/*
 * Checks how a font's 256 codes get their glyph names and how changed characters are written back
 * to the PDF. Names come from a named or guessed base encoding, from the font program's own
 * encoding and from Differences, and may then be trimmed to the Widths range. The first tests use
 * font records built by hand over parsed dictionaries, without a font program; later ones attach
 * real or handmade programs, which must be in place before the encoding is read. Added characters
 * travel through an input map to an output map per font name, and from there into a Differences
 * array or a ToUnicode CMap. Much of the input is malformed on purpose, to pin down what is
 * skipped and what is an error.
 */
#include <gtest/gtest.h>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include "document/zpdoc.h"
#include "fonts/dvkcharmap.h"
#include "fonts/zpcmap.h"
#include "fonts/zpencoding.h"
#include "fonts/zpfont.h"
#include "fonts/zpglyphnames.h"
#include "fonts/zprawfont.h"
#include "fonts/zptruetype.h"
#include "fonts/zpunicode.h"
#include "font_testutil.h"
#include "pdf/zpfarray.h"
#include "pdf/zpfdict.h"
#include "pdf/zpobjarray.h"
#include "pdf/zpxref.h"
#include "pdf/zpsettings.h"
#include "pdf_testutil.h"
#include "testutil.h"
#include "tool_testutil.h"

namespace {

// A code without a name reads as an empty string, which spares the comparisons a null check. Tests
// that must see a null entry look at glyphNames directly.
std::string nameOf(const ZPFont& font, int code) {
  const char* name = font.glyphNames[code];
  return name ? name : "";
}

// Builds font records by hand over dictionaries parsed from text, so a test controls each field
// the encoding code reads. The fixture below it supplies the document and the parse context.
class EncodingsTest : public DocTest {
 protected:
  // A font record over the dictionary written in text, with the Widths range of a simple font.
  std::unique_ptr<ZPFont> font(const std::string& text, uint16_t firstChar = 0, uint16_t lastChar = 255,
                               uint8_t kind = ZPFONT_KIND_TYPE1) {
    // make_unique value-initializes the record, so plain fields that are not set here start as
    // zero or null, among them the raw font pointer.
    auto f = std::make_unique<ZPFont>();
    f->dict = dict(text);
    f->firstChar = firstChar;
    f->lastChar = lastChar;
    f->kind = kind;
    return f;
  }
  ZPDict* dict(const std::string& text) {
    // Leftovers of an earlier parse are cleared first, so the object popped after execution is the
    // one this text produced. Anything but a dictionary fails the test and gives null.
    zpParseContextClear(ctx);
    EXPECT_EQ(exec(text), 0) << text;
    ZPObj* top = zpParseContextPop(ctx);
    EXPECT_TRUE(top && top->kind == ZPOBJ_DICT) << text;
    return top && top->kind == ZPOBJ_DICT ? top->payload.dict : nullptr;
  }
  ZPArray* array(const std::string& text) {
    zpParseContextClear(ctx);
    EXPECT_EQ(exec(text), 0) << text;
    ZPObj* top = zpParseContextPop(ctx);
    // The result is null when the text leaves something other than an array on top of the stack.
    return top && top->kind == ZPOBJ_ARRAY ? top->payload.array : nullptr;
  }
  // Replaces the Producer entry of the open document. The value stays until the next call, so
  // later fonts in the same test are read under the last producer set.
  void setProducer(const char* producer) {
    ZPObj* info = zpDocGetInfoDict(doc);
    ASSERT_NE(info, nullptr);
    ZPObj value{};
    zpObjSetString(zpStringCreate(doc->file.pool, producer, strlen(producer)), &value);
    ASSERT_EQ(zpDictPut(info->payload.dict, zpNameIntern("Producer"), &value), 0);
  }
};

}  // namespace

TEST(Encodings, FillGivesTheStandardAndBuiltinEncodings) {
  const char* names[256];
  zpEncodingFill(names, ZP_ENC_WINANSI);
  EXPECT_STREQ(names[128], "Euro");
  // WinAnsi has no character of its own at 129; the fill gives such codes bullet, and 160 reads as
  // a second space.
  EXPECT_STREQ(names[129], "bullet");
  EXPECT_STREQ(names[160], "space");
  EXPECT_STREQ(names[65], "A");
  zpEncodingFill(names, ZP_ENC_STANDARD);
  EXPECT_STREQ(names[39], "quoteright");
  // The fill leaves codes 0 to 23 null and does not write .notdef there. The trimming test below
  // depends on the same border at 24.
  for (int code = 0; code < 24; code++) EXPECT_EQ(names[code], nullptr) << code;
  zpEncodingFill(names, ZP_ENC_MACROMAN);
  EXPECT_STREQ(names[0x8E], "eacute");
  zpEncodingFill(names, ZP_ENC_SYMBOL);
  EXPECT_STREQ(names[97], "alpha");
  EXPECT_STREQ(names[0xA5], "infinity");
  EXPECT_EQ(names[0], nullptr);
  zpEncodingFill(names, ZP_ENC_ZAPFDINGBATS);
  EXPECT_STREQ(names[33], "a1");
  // The table of names still holds the previous encoding at this point, so finding nulls shows
  // that this kind clears the entries.
  zpEncodingFill(names, ZP_ENC_OTHER);
  for (const char* name : names) EXPECT_EQ(name, nullptr);
  EXPECT_EQ(zpEncodingFill(nullptr, ZP_ENC_STANDARD), nullptr);
}

TEST(Encodings, KindsOfEncodingNames) {
  // Matching is exact, including case: WinAnsiEncoding gives 2, but winansiencoding gives 6, the
  // kind for anything that is not recognized. Null and the empty string fall into that kind as
  // well.
  const std::pair<const char*, int> cases[] = {
      {"StandardEncoding", 0}, {"AdobeStandardEncoding", 0}, {"PDFDocEncoding", 0}, {"Identity-H", 0},
      {"MacRomanEncoding", 1}, {"WinAnsiEncoding", 2},       {"MacExpertEncoding", 6}, {"winansiencoding", 6},
      {"", 6},                 {nullptr, 6}};
  for (const auto& [name, kind] : cases) EXPECT_EQ(zpEncodingKindFromName(name), kind) << (name ? name : "NULL");
}

TEST_F(EncodingsTest, NamedEncodingIsTrimmedToTheWidthsRange) {
  // Trimming works with this range: names above LastChar 126 are removed. The last argument of the
  // loading call says whether Widths are missing, so 0 lets the range apply and 1 switches
  // trimming off.
  auto f = font("<< /Type /Font /Subtype /Type1 /BaseFont /Foo /Encoding /WinAnsiEncoding >>", 32, 126);
  f->glyphNames[5] = "junk";  // cleared by the fill
  ASSERT_EQ(zpFontLoadEncoding(doc, f.get(), 0), 0);
  EXPECT_EQ(f->encodingKind, ZP_ENC_WINANSI);
  EXPECT_EQ(nameOf(*f, 65), "A");
  EXPECT_EQ(nameOf(*f, 126), "asciitilde");
  for (int code = 127; code < 256; code++) EXPECT_EQ(f->glyphNames[code], nullptr) << code;
  // Codes 0 to 31 keep what the fill gave them: nothing below 24, .notdef from 24 on.
  for (int code = 0; code < 24; code++) EXPECT_EQ(f->glyphNames[code], nullptr) << code;
  for (int code = 24; code < 32; code++) EXPECT_EQ(nameOf(*f, code), ".notdef") << code;
  EXPECT_EQ(zpFontGetEncodingKind(f.get()), ZP_ENC_WINANSI);
  EXPECT_EQ(zpFontHasDifferences(f.get()), 0);

  // Without Widths nothing is trimmed.
  ASSERT_EQ(zpFontLoadEncoding(doc, f.get(), 1), 0);
  // 0xE9 is 233 and lies above LastChar 126. The name is back because this second load ran without
  // trimming.
  EXPECT_EQ(nameOf(*f, 0xE9), "eacute");
}

TEST_F(EncodingsTest, BaseEncodingWithDifferencesIsNotTrimmed) {
  // The range 60 to 70 is narrow on purpose. With a base encoding named in the dictionary the
  // range must not cut anything, which the check at 0x8E, code 142, shows.
  auto f = font("<< /Encoding << /BaseEncoding /MacRomanEncoding /Differences [65 /bullet /B.alt] >> >>", 60, 70);
  ASSERT_EQ(zpFontLoadEncoding(doc, f.get(), 0), 0);
  EXPECT_EQ(f->encodingKind, ZP_ENC_OTHER);
  EXPECT_EQ(f->hasDifferences, 1);
  EXPECT_EQ(f->differencesWithoutBase, 0);
  EXPECT_EQ(f->customGlyphNames, 1);  // B.alt is not in the glyph list
  EXPECT_EQ(nameOf(*f, 65), "bullet");
  // Pointer equality is meant: a name found in the glyph list is stored as the list's own string,
  // not as a copy.
  EXPECT_EQ(f->glyphNames[65], zpGlyphListFind("bullet"));  // the list's own text
  EXPECT_EQ(nameOf(*f, 66), "B.alt");
  EXPECT_EQ(nameOf(*f, 0x8E), "eacute");  // outside 60-70, kept
  EXPECT_EQ(zpFontHasDifferences(f.get()), 1);
  EXPECT_EQ(zpFontDiffsWithoutBase(f.get()), 0);
  // This query looks for an encoding given as a name. The entry here is a dictionary, so the
  // answer is the standard kind even though the record's own field says other.
  EXPECT_EQ(zpFontGetEncodingKind(f.get()), ZP_ENC_STANDARD);  // not a name
}

TEST_F(EncodingsTest, DifferencesWithoutBaseTakeTheSymbolAndPlatformGuess) {
  auto f = font("<< /BaseFont /Foo /Encoding << /Differences [32 /space /A] >> >>", 32, 40);
  // Without a base encoding and without a symbol font name, the producer text decides. The word
  // Windows in it selects WinAnsi as the base.
  setProducer("Acrobat Distiller 9.0 (Windows)");
  ASSERT_EQ(zpFontLoadEncoding(doc, f.get(), 0), 0);
  EXPECT_EQ(f->differencesWithoutBase, 1);
  EXPECT_EQ(f->encodingKind, ZP_ENC_WINANSI);
  EXPECT_EQ(nameOf(*f, 33), "A");
  // Code 40 is LastChar and so survives the trimming. Its name comes from the guessed WinAnsi
  // base, since Differences covers just 32 and 33.
  EXPECT_EQ(nameOf(*f, 40), "parenleft");
  EXPECT_EQ(f->glyphNames[41], nullptr);  // trimmed: no base of its own
  EXPECT_EQ(f->customGlyphNames, 0);
  EXPECT_EQ(zpFontDiffsWithoutBase(f.get()), 1);
  // The returned table holds the Differences alone, without the base, so code 34 is null even
  // though the font's encoding has a name for it. The caller frees the table but not the names in
  // it.
  const char** differences = zpFontGetDifferences(f.get());
  ASSERT_NE(differences, nullptr);
  EXPECT_STREQ(differences[32], "space");
  EXPECT_STREQ(differences[33], "A");
  EXPECT_EQ(differences[34], nullptr);
  free(differences);
}

TEST_F(EncodingsTest, FontsWithoutEncodingReadTheProducerOrTheirSymbolName) {
  struct Case {
    const char* producer;
    const char* font;
    uint8_t kind;
    int expected;
  };
  // The last case has a producer that would select WinAnsi, but the font uses built-in metrics,
  // and for that kind the producer is not consulted.
  const Case cases[] = {
      {"Microsoft Word for Windows", "<< /BaseFont /Foo >>", ZPFONT_KIND_TYPE1, ZP_ENC_WINANSI},
      {"Mac OS X 10.4 Quartz PDFContext", "<< /BaseFont /Foo >>", ZPFONT_KIND_TYPE1, ZP_ENC_MACROMAN},
      {"GPL Ghostscript", "<< /BaseFont /Foo >>", ZPFONT_KIND_TYPE1, ZP_ENC_STANDARD},
      {"Windows", "<< /BaseFont /Foo >>", ZPFONT_KIND_TYPE1 | ZPFONT_KIND_BUILTIN, ZP_ENC_STANDARD},
  };
  for (const Case& c : cases) {
    setProducer(c.producer);
    auto f = font(c.font, 0, 255, c.kind);
    ASSERT_EQ(zpFontLoadEncoding(doc, f.get(), 1), 0);
    EXPECT_EQ(f->encodingKind, c.expected) << c.producer;
    EXPECT_EQ(zpFontTrueTypeEncodingKind(f.get()), c.expected);
  }
  // Symbolic fonts named Symbol or Zapf... take their built-in encodings.
  auto symbol = font("<< /BaseFont /ABCDEF+Symbol >>");
  // Flag value 4 is the symbolic bit of a font descriptor. Together with the name it selects the
  // built-in encoding; the subset tag in front of Symbol does not get in the way.
  symbol->descriptorFlags = 4;
  ASSERT_EQ(zpFontLoadEncoding(doc, symbol.get(), 1), 0);
  EXPECT_EQ(symbol->encodingKind, ZP_ENC_SYMBOL);
  EXPECT_EQ(nameOf(*symbol, 97), "alpha");
  // The way back from name to code uses the font's own symbol encoding here. A font without an
  // encoding has no code for alpha, as a later test shows.
  EXPECT_EQ(zpGlyphNameToEncodingCode(symbol.get(), "alpha"), 97);
  auto dingbats = font("<< /BaseFont /ZapfDingbats >>");
  dingbats->descriptorFlags = 4;
  ASSERT_EQ(zpFontLoadEncoding(doc, dingbats.get(), 1), 0);
  EXPECT_EQ(dingbats->encodingKind, ZP_ENC_ZAPFDINGBATS);
  EXPECT_EQ(nameOf(*dingbats, 33), "a1");
  // Not symbolic: the name alone decides nothing.
  auto plain = font("<< /BaseFont /Symbol >>", 0, 255, ZPFONT_KIND_TYPE1 | ZPFONT_KIND_BUILTIN);
  // The Producer is still Windows from the last case above, yet the result is the standard
  // encoding, because the font is a built-in one and lacks the symbolic flag.
  ASSERT_EQ(zpFontLoadEncoding(doc, plain.get(), 1), 0);
  EXPECT_EQ(plain->encodingKind, ZP_ENC_STANDARD);
  EXPECT_EQ(zpFontDiffsWithoutBase(plain.get()), 0);
  EXPECT_EQ(plain->noEncoding, 1);
}

TEST_F(EncodingsTest, EncodingArraysAndReferences) {
  std::string names;
  // The array has 255 items. Item 65 differs from the rest, so the test can tell that an item's
  // position is its code.
  for (int i = 0; i < 255; i++) names += i == 65 ? " /Aring" : " /A";
  auto used = font("<< /Encoding [" + names + "] >>");
  ASSERT_EQ(zpFontLoadEncoding(doc, used.get(), 1), 0);
  EXPECT_EQ(used->encodingKind, ZP_ENC_OTHER);
  EXPECT_EQ(nameOf(*used, 65), "Aring");
  EXPECT_EQ(nameOf(*used, 254), "A");
  EXPECT_EQ(used->glyphNames[255], nullptr);
  // One more item makes 256, and an array of that length is not used: each of the codes ends up
  // without a name, while the 255-item array above was accepted.
  auto ignored = font("<< /Encoding [" + names + " /B] >>");
  ASSERT_EQ(zpFontLoadEncoding(doc, ignored.get(), 1), 0);
  for (int code = 0; code < 256; code++) EXPECT_EQ(ignored->glyphNames[code], nullptr) << code;

  // An Encoding dictionary behind a reference, and a reference to nothing.
  ZPDict* encoding = zpDictCreateIndirect(doc);
  ASSERT_NE(encoding, nullptr);
  ASSERT_EQ(zpDictPutName(encoding, "BaseEncoding", "WinAnsiEncoding"), 0);
  ZPObj differences{};
  zpObjSetArray(array("[128 /Aacute]"), &differences);
  ASSERT_EQ(zpDictPut(encoding, zpNameIntern("Differences"), &differences), 0);
  auto referenced = font("<< >>");
  ZPObj ref{};
  // The font's entry now holds a reference, so the loader has to resolve it before it can see the
  // base encoding and the Differences.
  zpObjSetRef(zpDictGetID(encoding), &ref);
  ASSERT_EQ(zpDictPut(referenced->dict, zpNameIntern("Encoding"), &ref), 0);
  ASSERT_EQ(zpFontLoadEncoding(doc, referenced.get(), 0), 0);
  EXPECT_EQ(nameOf(*referenced, 128), "Aacute");
  // Code 128 was replaced by the Differences. Code 129 still shows the WinAnsi base, which proves
  // that both parts of the referenced dictionary were read.
  EXPECT_EQ(nameOf(*referenced, 129), "bullet");
  EXPECT_EQ(zpFontHasDifferences(referenced.get()), 1);

  // Object 4000 does not exist. Loading still succeeds, but there is no fallback encoding: codes
  // inside the Widths range are left without names too.
  auto broken = font("<< /Encoding 4000 0 R >>", 32, 126);
  ASSERT_EQ(zpFontLoadEncoding(doc, broken.get(), 0), 0);
  for (int code = 0; code < 256; code++) EXPECT_EQ(broken->glyphNames[code], nullptr) << code;

  auto empty = font("<< /Encoding /NULL >>");
  EXPECT_EQ(zpFontEncodingIsNull(empty.get()), 1);
  ASSERT_EQ(zpFontLoadEncoding(doc, empty.get(), 1), 0);
  EXPECT_EQ(empty->encodingKind, ZP_ENC_OTHER);
}

TEST_F(EncodingsTest, DifferencesWithHostileCodesAndItemsAreSkipped) {
  struct Case {
    const char* differences;
    int code;
    const char* name;  // expected at code ("" for none)
  };
  // A number sets the current code, and a name is stored there and moves it on by one. From 250,
  // the names a to f fill 250 to 255, and g at 256 is dropped. From -5, the names x to v are
  // dropped and u lands on 0. The largest 64-bit number must not overflow when the names after it
  // advance the code.
  const Case cases[] = {
      {"[250 /a /b /c /d /e /f /g]", 250, "a"},
      {"[250 /a /b /c /d /e /f /g]", 255, "f"},
      {"[250 /a /b /c /d /e /f /g]", 0, ""},  // g ran past 255 and is not wrapped around
      {"[1000000000 /A /B 65 /C]", 65, "C"},
      {"[1000000000 /A /B 65 /C]", 66, ""},
      {"[9223372036854775807 /A /B 66 /D]", 66, "D"},
      {"[-5 /x /y /z /w /v /u 1 /E]", 0, "u"},
      {"[-5 /x /y /z /w /v /u 1 /E]", 1, "E"},
      {"[65 (str) 1.5 /E << >> [/F] true /G]", 65, "E"},
      {"[65 (str) 1.5 /E << >> [/F] true /G]", 66, "G"},
      {"[/H 2 /I]", 0, "H"},
  };
  for (const Case& c : cases) {
    // A fresh table for each case keeps names of the previous one from satisfying a check.
    const char* names[256] = {};
    auto f = font("<< >>");
    // Every name here is in the glyph list, so none is custom.
    EXPECT_EQ(zpDifferencesApply(f.get(), names, array(c.differences)), 0) << c.differences;
    // In the mixed array the string, the real number, the dictionary, the nested array and the
    // boolean neither set nor advance the code, so E is at 65 and G directly after it at 66.
    EXPECT_EQ(std::string(names[c.code] ? names[c.code] : ""), c.name) << c.differences << " at " << c.code;
  }
  const char* names[256] = {};
  // A missing font and a missing array are accepted and give 0, the result for no custom names.
  EXPECT_EQ(zpDifferencesApply(nullptr, names, nullptr), 0);
  EXPECT_EQ(zpDifferencesApply(nullptr, names, array("[32 /space /A /65]")), 0);  // all listed or small numbers
}

TEST_F(EncodingsTest, LongNamesAndLongArraysStayBounded) {
  // The longest name a file can hold, and a million-item array: one pass, codes past 255 skipped.
  std::string longName(255, 'g');
  const char* names[256] = {};
  auto f = font("<< >>");
  // The result 1 reports that a name outside the glyph list was used. The name itself is stored at
  // its full 255 characters.
  EXPECT_EQ(zpDifferencesApply(f.get(), names, array("[40 /" + longName + "]")), 1);
  EXPECT_EQ(std::string(names[40]), longName);

  ZPArray* big = zpArrayCreate(doc, 0);
  ASSERT_NE(big, nullptr);
  ZPObj item{};
  ASSERT_EQ(zpArrayAppend(big, zpObjSetInt(10, &item)), 0);
  for (int i = 0; i < 1000000; i++) ASSERT_EQ(zpArrayAppend(big, zpObjSetName(i % 2 ? "A" : "B", &item)), 0);
  // Setting the code back to 9 after a million names shows that the loop reads the array to its
  // end and does not stop once the code has passed 255.
  ASSERT_EQ(zpArrayAppend(big, zpObjSetInt(9, &item)), 0);
  ASSERT_EQ(zpArrayAppend(big, zpObjSetName("Z", &item)), 0);
  for (auto& name : names) name = nullptr;
  EXPECT_EQ(zpDifferencesApply(f.get(), names, big), 0);
  EXPECT_STREQ(names[9], "Z");
  // The run begins at code 10 with item 0, and even items are B. The Z at code 9 that follows the
  // 9 does not reach this slot.
  EXPECT_STREQ(names[10], "B");
  EXPECT_STREQ(names[255], "A");  // code 255 is item 245 of the run, odd
  EXPECT_EQ(names[8], nullptr);
}

TEST_F(EncodingsTest, GlyphNamesBackToCodes) {
  auto f = font("<< >>");
  // With no encoding to search, names are looked up in PDFDocEncoding. That is why bullet gives
  // 0x80, and why alpha, which that encoding lacks, gives -1.
  EXPECT_EQ(zpGlyphNameToEncodingCode(f.get(), "Aacute"), 0xC1);
  EXPECT_EQ(zpGlyphNameToEncodingCode(f.get(), "bullet"), 0x80);  // PDFDocEncoding
  EXPECT_EQ(zpGlyphNameToEncodingCode(f.get(), "alpha"), -1);
  EXPECT_EQ(zpGlyphNameToEncodingCode(f.get(), ".notdef"), -1);
  EXPECT_EQ(zpGlyphNameToEncodingCode(f.get(), nullptr), -1);
  // A name made of digits is taken as the code itself if it fits into 0 to 255, so 65 works and
  // 256 gives -1.
  EXPECT_EQ(zpGlyphNameToEncodingCode(f.get(), "65"), 65);
  EXPECT_EQ(zpGlyphNameToEncodingCode(f.get(), "256"), -1);
  EXPECT_EQ(zpGlyphNameToEncodingCode(f.get(), "xyz"), -1);
  EXPECT_EQ(zpGlyphNameToEncodingCode(f.get(), "G41"), 41);  // decimal unless the style says hex
  f->nameStyle = ZP_NAMESTYLE_HEX;
  // The same name now gives 0x41, which is 65, because the record's style makes the digits
  // hexadecimal. G100 would be 256 and is out of range.
  EXPECT_EQ(zpGlyphNameToEncodingCode(f.get(), "G41"), 65);
  EXPECT_EQ(zpGlyphNameToEncodingCode(f.get(), "gFF"), 255);
  EXPECT_EQ(zpGlyphNameToEncodingCode(f.get(), "G100"), -1);

  const std::pair<const char*, int> smallNumbers[] = {{"0", 1}, {"255", 1}, {"256", 0}, {"12a", 0}, {"", 0}, {"99999999999", 0}};
  for (const auto& [name, yes] : smallNumbers) EXPECT_EQ(zpGlyphNameIsSmallNumber(name), yes) << name;
  struct Odd {
    const char* name;
    int style;
    int yes;
  };
  // Style 1 reads the digits as hexadecimal and style 2 as decimal. So G4A fails in style 2, C255
  // is the highest value accepted there, and c256 is refused. The letter has to be G or C in
  // either case, and a bare letter or a long run of digits does not count.
  const Odd odd[] = {{"G41", 1, 1}, {"gff", 1, 1}, {"C255", 2, 1}, {"c256", 2, 0}, {"G4A", 2, 0}, {"X41", 1, 0},
                     {"G", 1, 0},   {"G00041", 1, 0}, {"Gxy", 1, 0}, {nullptr, 1, 0}};
  for (const Odd& c : odd) EXPECT_EQ(zpGlyphNameIsOddStyle(c.name, c.style), c.yes) << (c.name ? c.name : "NULL");
  for (int c : {'a', 'Z', '5', '#', '.', '_', ';'}) EXPECT_EQ(zpGlyphNameCharOk(c), 1) << char(c);
  // The character literals are converted to int because a braced list in a range-for needs a
  // single element type.
  for (int c : {int('-'), int(' '), int('/'), 0, 0xC3}) EXPECT_EQ(zpGlyphNameCharOk(c), 0) << c;
}

TEST_F(EncodingsTest, LetterAndNumberNameStyles) {
  const char* names[256] = {};
  EXPECT_EQ(zpEncodingDetectOddStyle(names), ZP_NAMESTYLE_NONE);
  // The table of names stores pointers into these buffers, so they have to live as long as the
  // names are used. Eight characters suffice for the short names written here.
  char texts[256][8];
  for (int code = 0x20; code <= 0x7E; code++) {
    // Each name spells its own code in hexadecimal, such as G41 at 65. That agreement is what the
    // detection recognizes as the hexadecimal style.
    snprintf(texts[code], sizeof texts[code], "G%02X", code);
    names[code] = texts[code];
  }
  EXPECT_EQ(zpEncodingDetectOddStyle(names), ZP_NAMESTYLE_HEX);
  // Rewriting the buffers changes the names in place, since the table points at them. The numbers
  // now run from g132 to g226 and no longer spell their codes in hexadecimal, so the decimal style
  // is found.
  for (int code = 0x20; code <= 0x7E; code++) snprintf(texts[code], sizeof texts[code], "g%d", code + 100);
  EXPECT_EQ(zpEncodingDetectOddStyle(names), ZP_NAMESTYLE_DEC);
  // One name that starts with uni is enough to override the style of the 95 others.
  names[200] = "uniABCDEF";
  EXPECT_EQ(zpEncodingDetectOddStyle(names), ZP_NAMESTYLE_UNI);

  auto f = font("<< >>");
  f->nameStyle = ZP_NAMESTYLE_HEX;
  // The returned string belongs to the caller. Code 65 is written as 41 in the hexadecimal style,
  // and code 7 is padded to 07 in the decimal one below.
  char* gnn = zpFontGetGnnCharName(f.get(), 65);
  EXPECT_STREQ(gnn, "G41");
  free(gnn);
  f->nameStyle = ZP_NAMESTYLE_DEC;
  gnn = zpFontGetGnnCharName(f.get(), 7);
  EXPECT_STREQ(gnn, "G07");
  free(gnn);
  struct Format {
    int code;
    char letter;
    int plain;
    int style;
    const char* text;
  };
  // Styles 1 and 4 write hexadecimal digits, 0 and 2 decimal ones. The third value turns padding
  // off: code 10 becomes c0A with it at 0 and cA with it at 1. A code above 99 is written with as
  // many digits as it needs.
  const Format formats[] = {{10, 'c', 0, 4, "c0A"}, {10, 'c', 1, 1, "cA"}, {5, 'C', 1, 2, "C5"}, {300, 'G', 0, 0, "G300"}};
  for (const Format& c : formats) {
    char* text = getOddFormatCharName(c.code, c.letter, c.plain, c.style);
    EXPECT_STREQ(text, c.text);
    free(text);
  }
  // The program's Encoding array: G20 ... G7E whose hexadecimal values equal their positions.
  std::string items;
  // The items start at position 0 because the detection compares the number in a name with the
  // item's index. Filling 0 to 31 with .notdef puts G20 at position 32.
  for (int i = 0; i < 0x7F; i++) {
    char item[16];
    snprintf(item, sizeof item, i >= 0x20 ? " /G%02X" : " /.notdef", i);
    items += item;
  }
  int style = 0;
  // The result is the letter used by the names, and the style comes back through the pointer. An
  // array without such names gives a blank character, as the last check shows.
  EXPECT_EQ(zpGlyphNamesOddStyle(array("[" + items + "]"), &style), 'G');
  EXPECT_EQ(style, ZP_NAMESTYLE_HEX);
  style = 0;
  EXPECT_EQ(zpGlyphNamesOddStyle(array("[/.notdef /c1 /c2 /A]"), &style), 'c');
  EXPECT_EQ(style, ZP_NAMESTYLE_DEC);
  EXPECT_EQ(zpGlyphNamesOddStyle(array("[/A /B]"), &style), ' ');
}

TEST_F(EncodingsTest, ExistingDifferencesAsPdfDocCodes) {
  int codes[256] = {};
  // The name after 300 is unknown and the one after -1 is known, yet neither matters: both codes
  // lie outside the table, so they are passed over without an error.
  auto f = font("<< /Encoding << /Differences [65 /Aacute /bullet 300 /xyz -1 /A] >> >>");
  ASSERT_EQ(loadExistingDifferencesArray(f.get(), codes), 0);
  EXPECT_EQ(codes[65], 0xC1);
  EXPECT_EQ(codes[66], 0x80);
  EXPECT_EQ(codes[67], 0);
  auto bad = font("<< /Encoding << /Differences [65 /A /notAGlyph] >> >>");
  // An unknown name at a valid code is an error, unlike the one at 300 above, since that code
  // would need a PDFDocEncoding value.
  EXPECT_EQ(loadExistingDifferencesArray(bad.get(), codes), DVK_ERR_CANCEL);
  EXPECT_STREQ(dvkErrorGetMessage(), "unable to map char to pdfDocEncoding");
  EXPECT_EQ(loadExistingDifferencesArray(nullptr, codes), DVK_ERR_INVALID_ARG);
}

TEST_F(EncodingsTest, WithoutAFontProgramThereAreNoProgramNames) {
  auto f = font("<< /Encoding /WinAnsiEncoding >>");
  // This lookup asks the font program, so it gives null even though WinAnsi has a name for code
  // 65.
  EXPECT_EQ(zpFontGetGlyphName(f.get(), 65), nullptr);
  EXPECT_EQ(zpFontHasOddGlyphNames(f.get()), 0);
  EXPECT_EQ(zpFontRebuildToUnicode(f.get()), 0);  // no ToUnicode CMap changed: nothing to rebuild
  // The variant with an explicit program argument answers .notdef when there is none, in a string
  // that the caller frees.
  char* name = zpFontGetGnnCharNameX(f.get(), nullptr, 65);
  EXPECT_STREQ(name, ".notdef");
  free(name);
  EXPECT_EQ(zpFontUpdateEncoding(nullptr, f.get()), DVK_ERR_INVALID_DATA);
  EXPECT_STREQ(dvkErrorGetMessage(), "Bad Arguments to zpFontUpdateEncoding");
  // With a valid document the call still has nothing to work from: there is no program and no
  // added character. Either of the two error codes is accepted.
  int status = zpFontUpdateEncoding(doc, f.get());
  EXPECT_TRUE(status == DVK_ERR_CANCEL || status == DVK_ERR_DOES_NOT_EXIST) << status;
}

TEST_F(EncodingsTest, LoadedStandardFontReadsItsEncoding) {
  // Through the font loader: a standard font without Widths, and Differences on WinAnsi.
  ZPDict* helvetica = dict(
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding << /BaseEncoding /WinAnsiEncoding "
      "/Differences [128 /Aacute] >> >>");
  // The font goes through the real loader, so range, kind and flags come from the dictionary and
  // are not set by the test. Without Widths nothing is trimmed, which keeps 0xE9.
  ZPFont* f = zpFontLoadFromDict(doc, helvetica, nullptr);
  ASSERT_NE(f, nullptr) << dvkErrorGetMessage();
  EXPECT_EQ(f->encodingKind, ZP_ENC_OTHER);
  EXPECT_EQ(f->hasDifferences, 1);
  EXPECT_EQ(nameOf(*f, 128), "Aacute");
  EXPECT_EQ(nameOf(*f, 0xE9), "eacute");
  EXPECT_EQ(nameOf(*f, 65), "A");
}

TEST_F(EncodingsTest, GlyphNameLongerThanANameCanBeIsARecordedError) {
  // Names hold at most 255 characters: a font dictionary with a 300-character glyph name is not
  // read at all, with the error recorded, so no such name reaches an encoding.
  std::string longName(300, 'g');
  ZPObj out{};
  // The recorded error is cleared first, so a code found afterwards must come from this
  // evaluation.
  dvkErrorClear();
  std::string text = "<< /Encoding << /Differences [40 /" + longName + " /A] >> >>";
  EXPECT_NE(zpDocEvalString(doc, ctx, &out, text.c_str(), ZPOBJ_DICT), 0);
  EXPECT_NE(dvkErrorGetCode(), 0);
  EXPECT_NE(out.kind, ZPOBJ_DICT);
}

namespace {
// The input map of one test, with the texts editing gave the codes of font "Foo".
struct AddedChars {
  // The input map belongs to this struct, and the output map is looked up in it and not freed on
  // its own. Do not keep the pointer from map() longer than the struct.
  DVKInputMap* input = dvkInputMapCreate();
  ~AddedChars() { dvkInputMapFree(input); }
  void add(uint32_t code, char16_t unit) {
    // The text is a zero-terminated string of one 16-bit unit, which is enough for characters of
    // the basic plane.
    const ichar text[2] = {unit, 0};
    ASSERT_EQ(dvkInputMapAddChar(input, "Foo", code, text, nullptr), 0);
  }
  DVKOutputMap* map() { return dvkInputMapGetOutputMap(input, "Foo"); }
};

// What zpFontWriteBfChars writes for the map.
std::string bfChars(ZPFont* font, DVKOutputMap* map, int simple) {
  FILE* file = tmpfile();
  EXPECT_NE(file, nullptr);
  EXPECT_EQ(zpFontWriteBfChars(file, font, map, simple), 0) << dvkErrorGetMessage();
  std::string out;
  // The stream was just written, so it must be repositioned before it can be read. The temporary
  // file disappears when it is closed.
  rewind(file);
  for (int c; (c = fgetc(file)) != EOF;) out += static_cast<char>(c);
  fclose(file);
  return out;
}
}  // namespace

// A block may hold at most 100 entries, so 150 codes must give a full block and one of 50. The
// first ends at code 99, 0x63, and the second runs from 0x64 to 0x95.
TEST_F(EncodingsTest, AddedCharactersAreWrittenAsBfCharBlocks) {
  AddedChars added;
  for (uint32_t code = 0; code < 150; code++) added.add(code, static_cast<char16_t>(0x100 + code));
  // The last argument marks a simple font: codes are written with two hexadecimal digits. With 0
  // they have four, as in the second half of this test.
  std::string simple = bfChars(nullptr, added.map(), 1);
  EXPECT_EQ(simple.find("100 beginbfchar\n<00> <0100>\n"), 0u) << simple;
  EXPECT_NE(simple.find("<63> <0163>\nendbfchar\n\n50 beginbfchar\n<64> <0164>\n"), std::string::npos) << simple;
  EXPECT_NE(simple.find("<95> <0195>\nendbfchar\n\n"), std::string::npos);
  EXPECT_EQ(simple.find("E001"), std::string::npos);  // the blank marker every map holds is no code
  int count = 0;
  // The mappings come back as one allocated array that the caller frees. They are in code order,
  // so the last pair is code 149 with 0x100 + 149 = 0x195.
  ZPCodeUnicode* pairs = zpFontCollectMappings(nullptr, added.map(), &count);
  ASSERT_NE(pairs, nullptr);
  EXPECT_EQ(count, 150);
  EXPECT_EQ(pairs[149].code, 149u);
  EXPECT_EQ(pairs[149].unicode, 0x195u);
  free(pairs);

  AddedChars wide;
  wide.add(0x100, u'B');
  // The lower code is added second, but the output begins with it. The two codes are neighbours,
  // yet they stand in separate blocks because their high bytes, 00 and 01, differ.
  wide.add(0xFF, u'A');
  EXPECT_EQ(bfChars(nullptr, wide.map(), 0),
            "1 beginbfchar\n<00FF> <0041>\nendbfchar\n\n1 beginbfchar\n<0100> <0042>\nendbfchar\n\n");
  EXPECT_EQ(zpFontCollectMappings(nullptr, nullptr, &count), nullptr);
  EXPECT_STREQ(dvkErrorGetMessage(), "unable to get simple mappings lut");
  // The count was 150 before the failing call, so 0 shows that it is reset along with the null
  // result.
  EXPECT_EQ(count, 0);
}

TEST_F(EncodingsTest, AddedCharactersBecomeANewDifferencesArray) {
  auto f = font("<< /Type /Font /Subtype /Type1 /BaseFont /Foo /Encoding << /Differences [65 /Aacute] >> >>", 60, 70);
  ASSERT_EQ(zpFontLoadEncoding(doc, f.get(), 0), 0);
  AddedChars added;
  added.add(66, u'\u00E9');  // PDFDocEncoding 0xE9
  added.add(67, u'\u2014');  // 0x84
  added.add(68, u'\u0101');  // no such letter: its plain a
  added.add(69, u'\u4E00');  // nothing in PDFDocEncoding: left out
  added.add(200, u'X');      // beyond LastChar: left out
  // The new array is merged from the font's present Differences and the added texts. Writing also
  // reloads the encoding of the record, which the checks at the end of this part rely on.
  ASSERT_EQ(zpFontWriteDifferences(doc, f.get(), added.map(), "Foo", ZPFONT_FILE_TYPE1), 0) << dvkErrorGetMessage();
  EXPECT_TRUE(zpDocIsModified(doc));
  ZPObj* encoding = zpDictGet(f->dict, "Encoding", ZPOBJ_DICT);
  ASSERT_NE(encoding, nullptr);
  EXPECT_NE(zpDictGetID(encoding->payload.dict), 0u);  // a new indirect object
  EXPECT_STREQ(zpNameGetStr(zpDictGet(encoding->payload.dict, "Type", ZPOBJ_NAME)->payload.name), "Encoding");
  ZPObj* differences = zpDictGet(encoding->payload.dict, "Differences", ZPOBJ_ARRAY);
  ASSERT_NE(differences, nullptr);
  std::string written;
  ZPArray* items = differences->payload.array;
  for (int32_t i = 0; i < zpArrayGetCount(items); i++) {
    ZPObj* item = zpArrayGet(items, i);
    // Numbers are shown bare and names with a slash, so the expected text shows where a new run of
    // codes starts.
    written += item->kind == ZPOBJ_INT ? std::to_string(item->payload.i) + " " : std::string("/") + zpNameGetStr(item->payload.name) + " ";
  }
  // Codes 65 to 68 follow each other, so one leading number is enough. The old Aacute at 65 is
  // kept in front of the three added names.
  EXPECT_EQ(written, "65 /Aacute /eacute /emdash /a ");
  EXPECT_EQ(nameOf(*f, 66), "eacute");  // the encoding is read again
  EXPECT_EQ(nameOf(*f, 71), "");

  // Nothing to write, custom names, and missing arguments.
  AddedChars none;
  none.add(65, u'\u4E00');
  // The font has Differences by now, but no added text can be encoded, so there is nothing new to
  // write and the call reports a cancel.
  EXPECT_EQ(zpFontWriteDifferences(doc, f.get(), none.map(), "Foo", ZPFONT_FILE_TYPE1), DVK_ERR_CANCEL);
  // The same map was written successfully above. Setting the flag for custom names is what makes
  // the call refuse this time.
  f->customGlyphNames = 1;
  EXPECT_EQ(zpFontWriteDifferences(doc, f.get(), added.map(), "Foo", ZPFONT_FILE_TYPE1), DVK_ERR_CANCEL);
  EXPECT_EQ(zpFontWriteDifferences(doc, f.get(), nullptr, "Foo", ZPFONT_FILE_TYPE1), DVK_ERR_INVALID_DATA);
}

TEST_F(EncodingsTest, DifferencesForLetterAndNumberPrograms) {
  auto f = font("<< >>");
  // Raw styles 4 and 8: names cut at the first character names may not hold, then applied.
  const char* names[256] = {};
  // A-bold is cut at the hyphen and becomes A. From -x nothing is left, so code 66 stays empty,
  // but the position still counts and .notdef lands on 67. The # is an allowed character, so B#1
  // survives whole.
  EXPECT_EQ(zpDifferencesApplyToProgram(names, f.get(), nullptr, array("[65 /A-bold /-x /.notdef /B#1]"), 4, 0), 1);  // B#1 is no list name
  EXPECT_STREQ(names[65], "A");
  EXPECT_EQ(names[65], zpGlyphListFind("A"));
  EXPECT_EQ(names[66], nullptr);  // nothing left of it
  EXPECT_STREQ(names[67], ".notdef");
  EXPECT_STREQ(names[68], "B#1");
  // Other styles: without a program holding the names, the number after the letter is a code of
  // the font's standard encoding (hexadecimal for style 1).
  const char* coded[256] = {};
  // G41 is read as 0x41 = 65 and g7E as 126, and WinAnsi names them A and asciitilde. GZZ is no
  // number and leaves code 35 empty, and the name after 300 is beyond the table.
  EXPECT_EQ(zpDifferencesApplyToProgram(coded, f.get(), nullptr, array("[32 /G41 /g7E /.notdef /GZZ 300 /G41]"), 1,
                                        ZP_ENC_WINANSI),
            0);
  EXPECT_STREQ(coded[32], "A");
  EXPECT_STREQ(coded[33], "asciitilde");
  EXPECT_STREQ(coded[34], ".notdef");
  EXPECT_EQ(coded[35], nullptr);
  const char* decimal[256] = {};
  // The number 65 can be decoded here, but the encoding kind has no names to look it up in, so the
  // entry stays null. The call after it differs in the kind and finds A.
  zpDifferencesApplyToProgram(decimal, f.get(), nullptr, array("[1 /c65 /c65]"), 2, ZP_ENC_OTHER);
  EXPECT_EQ(decimal[1], nullptr);  // no column for kind 6
  zpDifferencesApplyToProgram(decimal, f.get(), nullptr, array("[1 /c65]"), 2, ZP_ENC_STANDARD);
  EXPECT_STREQ(decimal[1], "A");
}

// A Type 1C program keeps its names where Differences say .notdef, and a one-item Widths of
// missingWidth does not trim them; a Type 1 program does both.
TEST_F(EncodingsTest, Type1CProgramsKeepTheirNamesUnderNotdefAndOneWidth) {
  auto f = font("<< /Encoding << /Differences [65 /.notdef /Bee] >> >>", 65, 65);
  ASSERT_TRUE(f->dict);
  ZPRawFont* raw = zpRawFontAlloc(doc, ZPRAW_KIND_TYPE1C, "test raw font");
  ASSERT_NE(raw, nullptr);
  f->rawFont = raw;
  // The one width equals the missing width set below, and the range 65 to 65 matches it. This
  // combination keeps the names outside the range from being trimmed for a Type 1C program.
  const ZPFontWidth one{65, 250, -1};
  f->widths = &one;
  f->widthCount = 1;
  f->missingWidth = 250;
  ASSERT_EQ(zpFontLoadEncoding(doc, f.get(), 0), 0);
  EXPECT_EQ(nameOf(*f, 65), "A");
  EXPECT_EQ(nameOf(*f, 66), "Bee");
  EXPECT_EQ(nameOf(*f, 97), "a");
  // The same records are used again with just the program kind changed, so the differences below
  // come from the kind: .notdef now replaces A, and code 97 is trimmed.
  raw->kind = ZPRAW_KIND_TYPE1;
  ASSERT_EQ(zpFontLoadEncoding(doc, f.get(), 0), 0);
  EXPECT_EQ(nameOf(*f, 65), ".notdef");
  EXPECT_EQ(nameOf(*f, 97), "");
  // The program is detached before it is freed, so the font record is not left with a dangling
  // pointer.
  f->rawFont = nullptr;
  zpRawFontFree(raw);
}

// ---- Fonts over real programs ----------------------------------------------------------------------

namespace {

const char kUrwSansT1[] = "/usr/share/fonts/type1/urw-base35/NimbusSans-Regular.t1";
const char kDejaVuTtf[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// A URW .t1 program (binary eexec section) as a FontFile stream whose Encoding is replaced by
// encoding (PostScript text); "" when the program is not in that form.
std::string urwFontFile(const std::string& encoding) {
  std::string bytes = readFile(kUrwSansT1);
  // The three markers are checked before anything is changed. A program without them gives an
  // empty string, which the caller can test for.
  size_t at = bytes.find("/Encoding StandardEncoding def");
  size_t e = bytes.find("eexec");
  size_t mark = bytes.rfind("cleartomark");
  if (at == std::string::npos || e == std::string::npos || mark == std::string::npos) return "";
  bytes.replace(at, strlen("/Encoding StandardEncoding def"), encoding);
  // The replacement may have a different length, so the position found earlier no longer holds and
  // eexec is searched again.
  e = bytes.find("eexec");
  // The clear text part ends after the five letters of eexec and the line break that follows, and
  // the binary part starts at the next byte.
  size_t start = e + 5;
  while (start < bytes.size() && (bytes[start] == '\r' || bytes[start] == '\n')) start++;
  // The trailer of a Type 1 program is a block of zeros in lines of 64 before cleartomark. The
  // last such line is found first, and the loop below walks back over zeros and line breaks to
  // where the block starts.
  size_t zeros = bytes.rfind(std::string(64, '0'), bytes.rfind("cleartomark"));
  if (zeros == std::string::npos || zeros < start) return "";
  while (zeros > start && (bytes[zeros - 1] == '0' || bytes[zeros - 1] == '\n' || bytes[zeros - 1] == '\r')) zeros--;
  // The three lengths split the file without a gap: start, then zeros - start, then the rest,
  // which add up to the size of the program.
  return "<< /Length " + std::to_string(bytes.size()) + " /Length1 " + std::to_string(start) + " /Length2 " +
         std::to_string(zeros - start) + " /Length3 " + std::to_string(bytes.size() - zeros) + " >>\nstream\n" +
         bytes + "\nendstream";
}

// A page showing "ABC" in font F1 (object 5) and F2 (object 6), both Type 1 over the FontFile
// (object 8); F2 has the encoding entry given.
std::string urwPdf(const std::string& fontFile, const std::string& f2Encoding) {
  std::string common = "/Type /Font /Subtype /Type1 /BaseFont /NimbusSans-Regular /FirstChar 65 /LastChar 67 "
                       "/Widths [667 667 722] /FontDescriptor 7 0 R";
  // The order of the strings fixes the object numbers: 5 and 6 are the fonts, 7 is the shared
  // descriptor and 8 the program. The tests ask for objects 5 and 6 by number.
  return makePdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                  "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 100] /Contents 4 0 R "
                  "/Resources << /Font << /F1 5 0 R /F2 6 0 R >> >> >>",
                  "<< /Length 53 >>\nstream\nBT /F1 20 Tf 10 50 Td (ABC) Tj /F2 20 Tf (ABC) Tj ET\nendstream",
                  "<< " + common + " >>", "<< " + common + " /Encoding " + f2Encoding + " >>",
                  "<< /Type /FontDescriptor /FontName /NimbusSans-Regular /Flags 32 /FontBBox [0 0 1000 1000] "
                  "/ItalicAngle 0 /Ascent 700 /Descent -200 /CapHeight 700 /StemV 80 /FontFile 8 0 R >>",
                  fontFile});
}

// Fonts of files made here, with their programs read before their encodings.
class ProgramEncodings : public ::testing::Test {
 protected:
  ScopedGlobal global;
  ScopedZpd zpd;
  TempDir dir;
  ZPDoc* doc = nullptr;
  DVKInputMap* input = nullptr;
  DVKInputMap* previousInput = nullptr;
  void SetUp() override { ASSERT_EQ(zpd.status, 0); }
  void TearDown() override {
    if (input) {
      // The library is pointed back to the earlier map before ours is freed, since the installed
      // one is used for lookups. The document is closed after that, while the library scope in the
      // members is still alive.
      zpSetInputMap(previousInput);
      dvkInputMapFree(input);
    }
    if (doc) zpDocClose(doc);
  }
  std::string open(const std::string& pdf) {
    std::string path = dir.file("f.pdf");
    writeFile(path, pdf);
    doc = zpDocOpen(path.c_str());
    // The method returns a value, so a fatal assertion cannot be used here. Callers check the
    // document pointer themselves before going on.
    EXPECT_NE(doc, nullptr) << dvkErrorGetMessage();
    return path;
  }
  ZPDict* object(int number) { return zpDocGetDict(doc, zpDocGetObj(doc, zpRefPack(static_cast<uint32_t>(number), 0))); }
  // The font of the dictionary with its program, its encoding read again now that the program is there.
  ZPFont* withProgram(ZPDict* dict) {
    ZPFont* font = dict ? zpFontLoadFromDict(doc, dict, nullptr) : nullptr;
    EXPECT_NE(font, nullptr) << dvkErrorGetMessage();
    if (!font) return nullptr;
    // Fetching the raw font reads the program. The encoding that was loaded with the dictionary
    // did not have it yet, so it has to be read once more afterwards.
    EXPECT_NE(zpFontGetRawFont(font, nullptr), nullptr) << dvkErrorGetMessage();
    EXPECT_EQ(zpFontLoadEncoding(doc, font, 0), 0);
    return font;
  }
  // Installs an input map in which the font's code gives text.
  void addChar(ZPFont* font, uint32_t code, const char16_t* text) {
    // The first added character creates and installs the map and saves the one it displaces for
    // TearDown. Later calls extend the same map.
    if (!input) {
      input = dvkInputMapCreate();
      ASSERT_NE(input, nullptr);
      previousInput = zpSetInputMap(input);
    }
    char name[256];
    // The map is keyed by font name, so the name has to be the one the engine reports for this
    // font.
    ASSERT_GT(zpFontGetName(font, name, sizeof name), 0u);
    ASSERT_EQ(dvkInputMapAddChar(input, name, code, reinterpret_cast<const ichar*>(text), nullptr), 0);
  }
  // The entry of a dictionary as written (a reference not followed).
  static ZPObj* entryAsWritten(ZPDict* dict, const char* key) {
    // The raw entry shows whether the file holds a reference or a direct object. The probing
    // functions used elsewhere in these tests hand back the dictionary or array itself.
    ZPDictEntry* entry = zpDictFind(dict, zpNameIntern(key));
    return entry ? zpDictEntryGetObj(entry) : nullptr;
  }
  static std::string glyphName(ZPFont* font, int code) {
    char* name = zpFontGetGlyphName(font, code);
    // A null result is spelled out so that it differs from the empty string that the engine
    // returns for a code such as 300.
    std::string out = name ? name : "(null)";
    free(name);
    return out;
  }
};

const char kCustomEncoding[] =
    "/Encoding 256 array 0 1 255 {1 index exch /.notdef put} for dup 65 /B put dup 66 /A put dup 67 /Bogus put "
    "readonly def";

}  // namespace

// Without an Encoding entry the program's own encoding names the codes; mutool reads the same
// characters.
TEST_F(ProgramEncodings, Type1ProgramSuppliesItsOwnEncoding) {
  if (!exists(kUrwSansT1)) GTEST_SKIP() << "URW Type 1 fonts are not installed";
  std::string file = urwFontFile(kCustomEncoding);
  ASSERT_FALSE(file.empty());
  std::string path = open(urwPdf(file, "<< /Differences [66 /C] >>"));
  ASSERT_NE(doc, nullptr);
  ZPFont* font = withProgram(object(5));
  ASSERT_TRUE(font && font->rawFont);
  EXPECT_EQ(nameOf(*font, 65), "B");
  EXPECT_EQ(nameOf(*font, 66), "A");
  EXPECT_EQ(nameOf(*font, 67), "Bogus");
  // The names come from the program, so the kind is the one for no standard encoding. Bogus is not
  // in the glyph list, which sets the flag for custom names.
  EXPECT_EQ(font->encodingKind, ZP_ENC_OTHER);
  EXPECT_EQ(font->customGlyphNames, 1);
  EXPECT_EQ(glyphName(font, 65), "B");
  EXPECT_EQ(glyphName(font, 68), ".notdef");  // trimmed away, and no numbered glyph
  EXPECT_EQ(glyphName(font, 300), "");
  EXPECT_EQ(zpFontCodeToUnicode(font, 65), u'B');

  // Differences without a base apply over the program's encoding.
  ZPFont* f2 = withProgram(object(6));
  ASSERT_TRUE(f2);
  EXPECT_EQ(nameOf(*f2, 65), "B");
  // Only code 66 is replaced by the Differences. Code 65 still reads B, as the program says.
  EXPECT_EQ(nameOf(*f2, 66), "C");
  EXPECT_EQ(f2->differencesWithoutBase, 1);

  // mutool reads the program's encoding the same way (poppler's reader skips an Encoding built
  // with a loop).
  if (!have("mutool")) GTEST_SKIP() << "mutool is not installed";
  ToolRun text = run("mutool draw -q -F txt -o - " + q(path));
  // ABC in the first font reads as B, A and a glyph without a standard name, so BA appears. In the
  // second font the Differences turn the middle letter into C, which gives BC.
  EXPECT_NE(text.out.find("BA"), std::string::npos) << text.out;
  EXPECT_NE(text.out.find("BC"), std::string::npos) << text.out;
}

// Characters added to a Type 1 font become a Differences array; to a TrueType font a ToUnicode.
TEST_F(ProgramEncodings, AddedCharactersAreWrittenForTheProgramKind) {
  if (!exists(kUrwSansT1)) GTEST_SKIP() << "URW Type 1 fonts are not installed";
  open(urwPdf(urwFontFile("/Encoding StandardEncoding def"), "<< /Differences [66 /C] >>"));
  ASSERT_NE(doc, nullptr);
  ZPFont* font = withProgram(object(6));
  ASSERT_TRUE(font && font->rawFont);
  EXPECT_EQ(zpFontUpdateEncoding(doc, font), DVK_ERR_CANCEL);  // nothing added
  addChar(font, 65, u"\u00e9");
  ASSERT_EQ(zpFontUpdateEncoding(doc, font), 0) << dvkErrorGetMessage();
  EXPECT_EQ(nameOf(*font, 65), "eacute");
  // The earlier Differences entry for code 66 must survive the rewrite, so the new array is a
  // merge and not just the added character.
  EXPECT_EQ(nameOf(*font, 66), "C");
  ZPObj* encoding = entryAsWritten(font->dict, "Encoding");
  ASSERT_TRUE(encoding && encoding->kind == ZPOBJ_REF);  // a new object
  ZPDict* encodingDict = zpDictProbeDict(font->dict, "Encoding");
  ASSERT_NE(encodingDict, nullptr);
  ZPObj* differences = zpDictProbe(encodingDict, "Differences");
  ASSERT_TRUE(differences && differences->kind == ZPOBJ_ARRAY);
  // One run covers both codes: the number 65, then eacute and C.
  EXPECT_EQ(zpArrayGet(differences->payload.array, 0)->payload.i, 65);
  EXPECT_STREQ(zpNameGetStr(zpArrayGet(differences->payload.array, 1)->payload.name), "eacute");
}

TEST_F(ProgramEncodings, AddedCharactersOfATrueTypeFontBecomeAToUnicode) {
  if (!exists(kDejaVuTtf) || run("/usr/bin/python3 -c 'import reportlab'").status != 0)
    GTEST_SKIP() << "reportlab or DejaVu missing";
  std::string script = dir.file("tt.py"), path = dir.file("tt.pdf");
  writeFile(script,
            "import sys\nfrom reportlab.pdfgen import canvas\nfrom reportlab.pdfbase import pdfmetrics\n"
            "from reportlab.pdfbase.ttfonts import TTFont\npdfmetrics.registerFont(TTFont('DejaVu', sys.argv[2]))\n"
            "c = canvas.Canvas(sys.argv[1]); c.setFont('DejaVu', 12); c.drawString(72, 700, 'Hello'); c.showPage(); c.save()\n");
  ASSERT_EQ(run("/usr/bin/python3 " + q(script) + " " + q(path) + " " + q(kDejaVuTtf)).status, 0);
  doc = zpDocOpen(path.c_str());
  ASSERT_NE(doc, nullptr);
  ZPDict* dict = nullptr;
  // The number of the font object is decided by the generating library, so the low object numbers
  // are tried until a dictionary with the TrueType subtype turns up.
  for (uint32_t n = 1; n < 50 && !dict; n++) {
    ZPDict* d = object(static_cast<int>(n));
    ZPObj* sub = d ? zpDictProbe(d, "Subtype") : nullptr;
    if (sub && sub->kind == ZPOBJ_NAME && !strcmp(zpNameGetStr(sub->payload.name), "TrueType")) dict = d;
  }
  ASSERT_NE(dict, nullptr);
  ZPFont* font = withProgram(dict);
  ASSERT_TRUE(font && font->rawFont);
  ASSERT_EQ(font->rawFont->kind, ZPRAW_KIND_TRUETYPE);
  // The embedded subset may number its codes freely, so the code for H is looked up. It has to be
  // a single byte because this is a simple font.
  int32_t h = zpFontUnicodeToCode(font, u'H', 1);
  ASSERT_GE(h, 0);
  ASSERT_LT(h, 256);
  ZPObj* before = entryAsWritten(font->dict, "ToUnicode");
  // Zero stands for no reference, so the later comparison also works if the font had no ToUnicode
  // before.
  uint32_t beforeRef = before && before->kind == ZPOBJ_REF ? before->payload.ref : 0;
  addChar(font, static_cast<uint32_t>(h), u"X");
  ASSERT_EQ(zpFontUpdateEncoding(doc, font), 0) << dvkErrorGetMessage();
  ZPObj* after = entryAsWritten(font->dict, "ToUnicode");
  ASSERT_TRUE(after && after->kind == ZPOBJ_REF);
  EXPECT_NE(after->payload.ref, beforeRef);
  ASSERT_NE(font->toUnicode, nullptr);
  // Writing the map clears its mark for changes; otherwise the next update would take the same
  // additions as new.
  EXPECT_EQ(zpCMapGetChanged(font->toUnicode), 0u);
  // While the test's map is installed it could answer the lookup itself. Taking it out proves that
  // X comes from the rewritten ToUnicode. It is put back because TearDown expects it in place.
  zpSetInputMap(previousInput);  // the font's own map answers now
  EXPECT_EQ(zpFontCodeToUnicode(font, static_cast<uint32_t>(h)), u'X');
  zpSetInputMap(input);

  // A single-byte table that maps control codes, or is short, is no standard encoding.
  ZPTTProgram* program = zpRawFontGetTTProgram(font->rawFont);
  ASSERT_NE(program, nullptr);
  // The program's table is exchanged for a local array, so the saved pointer and count must be
  // restored before this function ends and the document is closed.
  uint16_t* savedCodes = program->codes;
  int32_t savedCount = program->codeCount;
  uint16_t table[256] = {};
  program->codes = table;
  program->codeCount = 256;
  font->encodingKind = ZP_ENC_WINANSI;
  EXPECT_EQ(zpFontTrueTypeEncodingKind(font), ZP_ENC_WINANSI);
  // With an empty table the kind set by hand is reported. One mapped control code, 9, is enough to
  // make the answer other, and so is a table of 20 codes below.
  table[9] = 3;
  EXPECT_EQ(zpFontTrueTypeEncodingKind(font), ZP_ENC_OTHER);
  table[9] = 0;
  program->codeCount = 20;
  EXPECT_EQ(zpFontTrueTypeEncodingKind(font), ZP_ENC_OTHER);
  program->codes = savedCodes;
  program->codeCount = savedCount;
}

// Programs whose glyphs are a letter and a number: the encoding's names become the program's.
TEST_F(ProgramEncodings, LetterAndNumberProgramsRenameTheEncoding) {
  // The embedded program is an empty stream, because the raw font is built by hand below. The file
  // is needed for an open document that owns the objects.
  std::string path = open(urwPdf("<< /Length 0 >>\nstream\n\nendstream", "/WinAnsiEncoding"));
  ASSERT_NE(doc, nullptr);
  ZPFont* font = zeroFontRecord(doc, nullptr);
  ZPRawFont* raw = zpRawFontAlloc(doc, ZPRAW_KIND_TYPE1, "test raw font");
  ASSERT_NE(raw, nullptr);
  raw->charStrings = zpDictCreate(doc);
  raw->encoding = zpArrayCreateInPool(doc, 256, doc->file.pool);
  ZPObj v;
  // The rename checks whether the program has a glyph of the wanted name, so the glyph dictionary
  // holds G41 and G42 but no G43. The values play no part here.
  for (const char* key : {"G41", "G42", ".notdef"}) zpDictPutInt(raw->charStrings, key, 0);
  for (int32_t i = 0; i < 256; i++) zpArraySet(raw->encoding, i, zpObjSetName(".notdef", &v));
  zpArraySet(raw->encoding, 65, zpObjSetName("G41", &v));
  zpArraySet(raw->encoding, 66, zpObjSetName("G42", &v));
  font->rawFont = raw;
  // The range starts as 66 to 66. Naming code 65 as well must widen it downwards, or the new name
  // would lie outside the font's range.
  font->firstChar = 66;
  font->lastChar = 66;
  zpEncodingFill(font->glyphNames, ZP_ENC_STANDARD);
  // Standard names are replaced by the program's numbered ones where it has them: A at 65 is 0x41
  // and becomes G41. C at 67 would be G43, which is missing, so it keeps its name.
  zpFontNameOddGlyphs(font->glyphNames, font, raw);
  EXPECT_EQ(raw->nameStyle, ZPRAW_NAMES_HEX);
  EXPECT_EQ(nameOf(*font, 65), "G41");
  EXPECT_EQ(nameOf(*font, 66), "G42");
  EXPECT_EQ(nameOf(*font, 67), "C");  // the program has no G43
  EXPECT_EQ(font->firstChar, 65);
  EXPECT_EQ(font->lastChar, 66);

  font->nameStyle = static_cast<uint8_t>(zpEncodingDetectOddStyle(font->glyphNames));
  EXPECT_EQ(font->nameStyle, ZP_NAMESTYLE_HEX);
  EXPECT_EQ(zpFontHasOddGlyphNames(font), 1);
  // A code without a name finds the program's numbered glyph.
  font->glyphNames[66] = nullptr;
  // Code 66 is 0x42, so the program's numbered glyph G42 is built from the code and found without
  // help from the encoding.
  EXPECT_EQ(glyphName(font, 66), "G42");
  raw->nameStyle = ZPRAW_NAMES_HEX_LOW;
  EXPECT_EQ(zpFontHasOddGlyphNames(font), 0);

  // CID programs have no glyph names; Type 3 fonts keep those of their Encoding.
  raw->kind = ZPRAW_KIND_CIDTYPE0;
  // For this kind even a code above 255 gets the same placeholder, since the name table is not
  // consulted.
  EXPECT_EQ(glyphName(font, 65), "UNNAMED CHAR");
  EXPECT_EQ(glyphName(font, 400), "UNNAMED CHAR");
  raw->kind = ZPRAW_KIND_TYPE3;
  EXPECT_EQ(glyphName(font, 65), "G41");
  font->rawFont = nullptr;
  EXPECT_EQ(zpFontGetGlyphName(font, 65), nullptr);
  zpRawFontFree(raw);
}

// A program's Encoding is untrusted: items past 256, items that are no names and names of any
// length stay harmless.
TEST_F(EncodingsTest, HostileProgramEncodingsStayBounded) {
  auto f = font("<< >>", 0, 255);
  ZPRawFont* raw = zpRawFontAlloc(doc, ZPRAW_KIND_TYPE1, "test raw font");
  ASSERT_NE(raw, nullptr);
  raw->charStrings = zpDictCreate(doc);
  zpDictPutInt(raw->charStrings, "G41", 0);
  // The array is larger than the 256 codes a simple font has, so reading it by its own length
  // would run past the table of names.
  raw->encoding = zpArrayCreateInPool(doc, 300, doc->file.pool);
  ZPObj v;
  // Every item starts as a number, so the loader meets items of the wrong kind at the codes that
  // are not set to a name below.
  for (int32_t i = 0; i < 300; i++) zpArraySet(raw->encoding, i, zpObjSetInt(i, &v));
  zpArraySet(raw->encoding, 65, zpObjSetName("G41", &v));
  zpArraySet(raw->encoding, 66, zpObjSetName("G99999", &v));   // too long for a numbered name
  zpArraySet(raw->encoding, 290, zpObjSetName("G122", &v));    // past 256: ignored
  std::string longName(ZPNAME_MAX, 'x');
  zpArraySet(raw->encoding, 67, zpObjSetName(longName.c_str(), &v));
  f->rawFont = raw;
  // The standard names are filled in first, so a code that the program leaves alone can be
  // recognized by its old name, such as D at 68.
  zpEncodingFill(f->glyphNames, ZP_ENC_STANDARD);
  zpFontEncodingFromProgram(f.get());
  EXPECT_EQ(nameOf(*f, 65), "G41");
  EXPECT_EQ(nameOf(*f, 66), "G99999");
  EXPECT_EQ(nameOf(*f, 67), longName);
  EXPECT_EQ(nameOf(*f, 68), "D");  // an integer item leaves the name as it was
  EXPECT_EQ(f->customGlyphNames, 1);
  // Renaming runs over the names just read. G41 matches its code in hexadecimal and settles the
  // style, and the odd neighbours do not disturb that.
  zpFontNameOddGlyphs(f->glyphNames, f.get(), raw);
  EXPECT_EQ(nameOf(*f, 65), "G41");
  EXPECT_EQ(raw->nameStyle, ZPRAW_NAMES_HEX);
  char* name = zpFontGetGlyphName(f.get(), 255);
  ASSERT_NE(name, nullptr);
  // Code 255 has just a number in the program's encoding. Whatever name is made for it must fit
  // the fixed name size with its terminator.
  EXPECT_LT(strlen(name), static_cast<size_t>(ZP_GLYPH_NAME_SIZE));
  free(name);
  // The font record is destroyed at the end of the test, so the program is detached first and then
  // freed exactly once.
  f->rawFont = nullptr;
  zpRawFontFree(raw);
}
