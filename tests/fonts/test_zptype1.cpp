// Type 1 programs: charstring decryption, the eexec feed, numbered glyph names, the standard font
// of descriptor flags, stem widths and alignment zones.
#include <gtest/gtest.h>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "content/zppath.h"
#include "content/zptextvisual.h"
#include "fonts/zpcharstring.h"
#include "font_testutil.h"
#include "fonts/zpfont.h"
#include "fonts/zpglyphnames.h"
#include "fonts/zprawfont.h"
#include "fonts/zptype1.h"
#include "pdf/zpfarray.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfilefeed.h"
#include "pdf/zpstring.h"
#include "pdf_testutil.h"
#include "runtime/diag.h"

namespace {

// The published Type 1 encryption, the inverse of what the reader does.
std::string encrypt(const std::string& plain, uint16_t key) {
  std::string out;
  for (unsigned char p : plain) {
    auto c = static_cast<uint8_t>(p ^ (key >> 8));
    key = static_cast<uint16_t>((static_cast<uint32_t>(c) + key) * 52845u + 22719u);
    out += static_cast<char>(c);
  }
  return out;
}

// A Type 1 charstring of numbers and operators (escape operators as 120 + n), plainly encoded.
std::string charstring(std::initializer_list<std::pair<std::vector<int>, int>> ops) {
  std::string out;
  for (const auto& [args, op] : ops) {
    for (int v : args) {
      if (v >= -107 && v <= 107) {
        out += static_cast<char>(v + 139);
      } else {
        out += static_cast<char>(255);
        auto u = static_cast<uint32_t>(v);
        for (int sh = 24; sh >= 0; sh -= 8) out += static_cast<char>(u >> sh);
      }
    }
    if (op >= 120) {
      out += '\x0c';
      out += static_cast<char>(op - 120);
    } else {
      out += static_cast<char>(op);
    }
  }
  return out;
}

class Type1ProgramTest : public DocTest {
 protected:
  ZPRawFont* raw = nullptr;
  ZPFont* font = nullptr;
  ZPText* text = nullptr;
  ZPFontPath* outline = nullptr;

  void TearDown() override {
    if (text) zpTextFree(text);
    std::free(outline);
    if (raw) zpRawFontFree(raw);
    DocTest::TearDown();
  }
  // A raw program of the kind with the charstrings given (Type 1 ones encrypted with lenIV 4), a
  // font over it and a text visual showing it.
  void makeProgram(uint8_t kind, std::initializer_list<std::pair<const char*, std::string>> glyphs) {
    raw = zpRawFontAlloc(doc, kind, "test raw font");
    ASSERT_NE(raw, nullptr);
    raw->charStrings = zpDictCreate(doc);
    raw->privateDict = zpDictCreate(doc);
    raw->programDict = zpDictCreate(doc);
    for (const auto& [name, bytes] : glyphs) {
      ZPObj v;
      std::string stored = kind == ZPRAW_KIND_TYPE1 ? encrypt("rand" + bytes, 4330) : bytes;
      ASSERT_EQ(zpDictPut(raw->charStrings, zpNameIntern(name), zpObjSetString(str(stored), &v)), 0);
    }
    font = zeroFontRecord(doc, nullptr);
    font->rawFont = raw;
    ZPRect box{};
    if (text) zpTextFree(text);  // a test may make a second program
    text = zpTextCreate(font, 12, 0, &box, zpCharArrayCreate(nullptr, 1, "test chars"));
    ASSERT_NE(text, nullptr);
    std::free(outline);
    outline = zpFontPathCreate(doc, doc->file.pool);
  }
  void resetOutline() {
    std::free(outline);
    outline = zpFontPathCreate(doc, doc->file.pool);
  }
  ZPVisual* charPath(int32_t code) { return zpType1GetCharPath(doc, &text->header, raw, outline, code, 0); }

  ZPString* str(const std::string& bytes) { return zpStringCreate(doc->file.pool, bytes.data(), bytes.size()); }
  ZPArray* numbers(std::initializer_list<float> values) {
    ZPArray* a = zpArrayCreateInPool(doc, static_cast<int32_t>(values.size()), doc->file.pool);
    int32_t i = 0;
    for (float v : values) {
      ZPObj o;
      if (v == static_cast<float>(static_cast<int>(v)))
        zpObjSetInt(static_cast<int>(v), &o);
      else
        zpObjSetReal(v, &o);
      zpArraySet(a, i++, &o);
    }
    return a;
  }
};

}  // namespace

TEST_F(Type1ProgramTest, CharstringDecryptionDropsLenIVBytes) {
  const std::string body = "\x8b\x8b\x0d\x0e";  // 0 0 hsbw endchar
  ZPDict* priv = zpDictCreate(doc);
  struct Case {
    int lenIV;  // -2: absent
    std::string stored;
  } cases[] = {
      {-2, encrypt("abcd" + body, 4330)},
      {0, encrypt(body, 4330)},
      {7, encrypt("1234567" + body, 4330)},
      {-1, body},  // stored without encryption
  };
  for (const Case& c : cases) {
    zpDictRemove(priv, zpNameIntern("lenIV"));
    if (c.lenIV != -2) {
      ASSERT_EQ(zpDictPutInt(priv, "lenIV", c.lenIV), 0);
    }
    size_t n = 0;
    uint8_t* out = zpCharStringDecrypt(str(c.stored), priv, &n);
    ASSERT_NE(out, nullptr) << c.lenIV;
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out), n), body) << c.lenIV;
    std::free(out);
  }
  // Empty, or not longer than lenIV: nothing.
  zpDictRemove(priv, zpNameIntern("lenIV"));
  size_t n = 99;
  EXPECT_EQ(zpCharStringDecrypt(str(""), priv, &n), nullptr);
  EXPECT_EQ(n, 0u);
  EXPECT_EQ(zpCharStringDecrypt(str("abcd"), priv, &n), nullptr);
  EXPECT_EQ(zpCharStringDecrypt(nullptr, priv, &n), nullptr);
  EXPECT_EQ(zpCharStringCopy(str(""), &n), nullptr);
}

// Keys and bytes at the top of their ranges, where (cipher + key) * 52845 passes 2^31: the
// published values (the sanitizer build also checks that no signed arithmetic overflows).
TEST(Type1Decrypt, HighKeysAndBytesGiveThePublishedValues) {
  uint8_t bytes[] = {0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x80, 0xFE, 0x7F};
  const uint8_t want[] = {0x00, 0xD7, 0x59, 0x36, 0x9B, 0x4E, 0x5B, 0x93};
  EXPECT_EQ(zpType1Decrypt(bytes, sizeof bytes, 0xFFFF), 0xAB6C);
  EXPECT_EQ(std::memcmp(bytes, want, sizeof want), 0);
}

TEST_F(Type1ProgramTest, EexecFeedDeliversExactlyLength2Bytes) {
  const std::string plain = "dup /Private 8 dict dup begin /lenIV 4 def end";
  std::string cipher = encrypt("\x01\x02\x03\x04" + plain + "trailing bytes", 55665);
  // The caller has read the four random bytes; the rest follows in the program feed.
  ZPFeed* program = zpMemFeedCreate(zpStringCreate(nullptr, cipher.data() + 4, cipher.size() - 4), 1);
  ASSERT_EQ(zpFeedReset(program), 0);
  ZPFeed* feed = zpEexecFeedCreate(program, reinterpret_cast<const uint8_t*>(cipher.data()),
                                   static_cast<int64_t>(plain.size()));
  ASSERT_NE(feed, nullptr);
  EXPECT_EQ(feed->kind, ZPFEED_EEXEC);
  std::string got;
  for (int c; (c = zpFeedGetc(feed)) >= 0;) got += static_cast<char>(c);
  EXPECT_EQ(got, plain);
  EXPECT_EQ(zpFeedGetc(feed), -1);
  EXPECT_TRUE(zpFeedEof(feed));

  // A reset restarts the key and the count, not the program feed: reading on decrypts the trailing
  // bytes with a fresh key (they are not what was encrypted there).
  ASSERT_EQ(zpFeedReset(feed), 0);
  char buffer[64];
  int64_t n = zpFeedRead(feed, buffer, sizeof buffer);
  EXPECT_EQ(n, static_cast<int64_t>(std::strlen("trailing bytes")));  // the program feed ends first
  zpFeedFree(feed);
  zpFeedFree(program);
}

TEST_F(Type1ProgramTest, EexecFeedStopsAtTheEndOfItsProgram) {
  std::string cipher = encrypt("abcdXYZ", 55665);
  ZPFeed* program = zpMemFeedCreate(zpStringCreate(nullptr, cipher.data() + 4, 3), 1);
  zpFeedReset(program);
  ZPFeed* feed = zpEexecFeedCreate(program, reinterpret_cast<const uint8_t*>(cipher.data()), 1000000);
  char buffer[16];
  ASSERT_EQ(zpFeedRead(feed, buffer, sizeof buffer), 3);
  EXPECT_EQ(std::string(buffer, 3), "XYZ");
  EXPECT_EQ(zpFeedGetc(feed), -1);
  zpFeedFree(feed);
  zpFeedFree(program);
  dvkErrorClear();
  EXPECT_EQ(zpEexecFeedCreate(nullptr, reinterpret_cast<const uint8_t*>("abcd"), 4), nullptr);
  EXPECT_EQ(dvkErrorGetCode(), DVK_ERR_INVALID_ARG);
}

TEST_F(Type1ProgramTest, NumberedGlyphNamesFollowTheNameStyle) {
  char name[16];
  struct Case {
    int number, style, form;
    const char* want;
  } cases[] = {
      {65, 1, 0, "G41"}, {65, 1, 1, "g41"}, {10, 1, 2, "GA"},   {65, 2, 0, "G65"}, {5, 2, 2, "G5"},
      {65, 4, 4, "C41"}, {65, 2, 8, "G0065"}, {255, 1, 10, "C00FF"}, {65, 2, 11, "c0065"},
  };
  for (const Case& c : cases) {
    zpType1NumberedGlyphName(name, c.number, c.style, c.form);
    EXPECT_STREQ(name, c.want);
  }

  ZPDict* charStrings = zpDictCreate(doc);
  ZPObj v;
  ASSERT_EQ(zpDictPut(charStrings, zpNameIntern("G41"), zpObjSetString(str("x"), &v)), 0);
  ASSERT_EQ(zpDictPut(charStrings, zpNameIntern("c66"), zpObjSetString(str("y"), &v)), 0);
  ZPObj* found = zpType1FindNumberedGlyph(charStrings, 65, 1);
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->payload.str->bytes[0], 'x');
  EXPECT_EQ(zpType1FindNumberedGlyph(charStrings, 65, 2), nullptr);  // G65 is not there
  // A name that has a code in StandardEncoding tries that code first ("B" is 66), then the code.
  found = zpType1FindGlyphByNumber(charStrings, "B", 65, 2, 0);
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->payload.str->bytes[0], 'y');
  found = zpType1FindGlyphByNumber(charStrings, ".notdef", 65, 1, 0);
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->payload.str->bytes[0], 'x');
  EXPECT_EQ(zpType1FindGlyphByNumber(nullptr, "A", 65, 1, 0), nullptr);
}

TEST_F(Type1ProgramTest, StandardFontOfDescriptorFlags) {
  char text[32];
  struct Case {
    uint32_t flags;
    const char* want;
  } cases[] = {
      {0, "Helvetica"},      {0x40, "Helvetica-Oblique"}, {2, "Times-Roman"},
      {0x42, "Times-Italic"}, {3, "Courier"},             {0x43, "Courier-Oblique"},
      {1, "Helvetica"},  // fixed pitch without serif
  };
  for (const Case& c : cases) EXPECT_STREQ(zpType1StandardFontName(c.flags, text), c.want) << c.flags;
}

TEST_F(Type1ProgramTest, StemWidthComesFromStemSnapVElseStdVW) {
  ZPDict* priv = zpDictCreate(doc);
  EXPECT_FLOAT_EQ(zpType1GetStemSnap(priv, 93), -1.0f);
  ASSERT_EQ(zpDictPutArray(priv, "StdVW", numbers({85})), 0);
  EXPECT_FLOAT_EQ(zpType1GetStemSnap(priv, 93), 85.0f);
  ASSERT_EQ(zpDictPutArray(priv, "StemSnapV", numbers({80, 90, 100})), 0);
  EXPECT_FLOAT_EQ(zpType1GetStemSnap(priv, 93), 90.0f);
  EXPECT_FLOAT_EQ(zpType1GetStemSnap(priv, 95), 90.0f);  // equally close: the first
  EXPECT_FLOAT_EQ(zpType1GetStemSnap(nullptr, 95), -1.0f);
}

TEST_F(Type1ProgramTest, BlueZonesAndTopAlignment) {
  ZPDict* priv = zpDictCreate(doc);
  int32_t zones[ZPT1_MAX_BLUES];
  float scale = 0;
  EXPECT_EQ(zpType1GetBlueZones(priv, zones, &scale), 0);
  EXPECT_FLOAT_EQ(scale, 0.039625f);
  ASSERT_EQ(zpDictPutArray(priv, "BlueValues",
                           numbers({-15, 0, 700, 712, 450, 460, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10})), 0);
  ASSERT_EQ(zpDictPutReal(priv, "BlueScale", 0.05f), 0);
  EXPECT_EQ(zpType1GetBlueZones(priv, zones, &scale), ZPT1_MAX_BLUES);  // the rest are ignored
  EXPECT_FLOAT_EQ(scale, 0.05f);
  EXPECT_EQ(zones[2], 700);

  const int32_t others[] = {700, 712, 450, 460};
  EXPECT_EQ(zpType1AlignTop(others, 4, 705), 700);  // inside a zone: its bottom
  EXPECT_EQ(zpType1AlignTop(others, 4, 690), 700);  // the lowest zone bottom above
  EXPECT_EQ(zpType1AlignTop(others, 4, 440), 450);
  EXPECT_EQ(zpType1AlignTop(others, 4, 800), 460);  // none above: the last value
  EXPECT_EQ(zpType1AlignTop(others, 0, 800), 800);
  EXPECT_FLOAT_EQ(zpType1GetFirstValue(priv, "BlueValues", 3), -15.0f);
  EXPECT_FLOAT_EQ(zpType1GetFirstValue(priv, "StdHW", 3), 3.0f);
}

TEST_F(Type1ProgramTest, CharPathFindsTheGlyphOfACode) {
  const std::string square = charstring({{{20, 500}, ZPCS_HSBW},
                                         {{0, 10}, ZPCS_HSTEM},
                                         {{10, 50}, ZPCS_HSTEM},
                                         {{10, 93}, ZPCS_VSTEM},
                                         {{0, -12}, ZPCS_RMOVETO},
                                         {{100}, ZPCS_HLINETO},
                                         {{717}, ZPCS_VLINETO},
                                         {{}, ZPCS_CLOSEPATH},
                                         {{}, ZPCS_ENDCHAR}});
  makeProgram(ZPRAW_KIND_TYPE1, {{"A", square}, {".notdef", charstring({{{0, 250}, ZPCS_HSBW}, {{}, ZPCS_ENDCHAR}})}});
  ASSERT_EQ(zpDictPutArray(raw->privateDict, "BlueValues", numbers({-15, 0, 700, 712})), 0);
  ASSERT_EQ(zpDictPutArray(raw->privateDict, "StemSnapV", numbers({80, 90, 100})), 0);
  font->glyphNames[65] = "A";
  ZPVisual* path = charPath(65);
  ASSERT_NE(path, nullptr);
  EXPECT_EQ(path->type, ZPVISUAL_PATH);
  EXPECT_FLOAT_EQ(outline->advanceX, 500.0f);
  ASSERT_NE(outline->firstSegment, nullptr);
  EXPECT_FLOAT_EQ(zpPathSegValues(outline->firstSegment)[0], 20.0f);  // from the side bearing
  // Stems as edges; the stem width snaps to StemSnapV; bottom -12 is within the baseline zone's
  // reach (not below -15), so it aligns to 0; top 705 lies in [700 712].
  ASSERT_EQ(outline->hStemCount, 4);
  EXPECT_FLOAT_EQ(outline->hStems[1].y, 10.0f);
  EXPECT_FLOAT_EQ(outline->hStems[3].y, 60.0f);
  ASSERT_EQ(outline->vStemCount, 2);
  EXPECT_FLOAT_EQ(outline->vStems[1].x, 103.0f);
  EXPECT_FLOAT_EQ(outline->stemWidth, 90.0f);
  ASSERT_NE(outline->bottom, nullptr);
  EXPECT_EQ(*outline->bottom, 0);
  EXPECT_EQ(*outline->top, 700);

  // A code with no glyph of its name draws .notdef (which has no path); a Type 3 program draws
  // nothing here.
  resetOutline();
  font->glyphNames[66] = "B";
  EXPECT_EQ(charPath(66), nullptr);
  EXPECT_FLOAT_EQ(outline->advanceX, 250.0f);
  raw->kind = ZPRAW_KIND_TYPE3;
  EXPECT_EQ(charPath(65), nullptr);
  raw->kind = ZPRAW_KIND_TYPE1;

  // By name: only names the program holds.
  resetOutline();
  EXPECT_NE(zpType1GetGlyphPath(doc, nullptr, raw, outline, "A"), nullptr);
  resetOutline();
  EXPECT_EQ(zpType1GetGlyphPath(doc, nullptr, raw, outline, "Z"), nullptr);
  EXPECT_EQ(zpType1GetCharString(font, 65, raw)->length, square.size() + 4);
}

TEST_F(Type1ProgramTest, DescendersKeepTheirBottom) {
  makeProgram(ZPRAW_KIND_TYPE1, {{"p", charstring({{{0, 500}, ZPCS_HSBW},
                                                   {{0, -200}, ZPCS_RMOVETO},
                                                   {{690}, ZPCS_VLINETO},
                                                   {{}, ZPCS_ENDCHAR}})}});
  ASSERT_EQ(zpDictPutArray(raw->privateDict, "BlueValues", numbers({-15, 0, 450, 460, 700, 712})), 0);
  font->glyphNames[112] = "p";
  ASSERT_NE(charPath(112), nullptr);
  EXPECT_EQ(*outline->bottom, -200);
  EXPECT_EQ(*outline->top, 700);  // 490 is in no zone: the lowest zone bottom above it
}

TEST_F(Type1ProgramTest, NumberedNamesFindGlyphsOfHexStylePrograms) {
  makeProgram(ZPRAW_KIND_TYPE1, {{"G41", charstring({{{0, 600}, ZPCS_HSBW}, {{0, 0}, ZPCS_RMOVETO},
                                                     {{10}, ZPCS_HLINETO}, {{}, ZPCS_ENDCHAR}})}});
  raw->nameStyle = ZPRAW_NAMES_HEX;
  font->glyphNames[65] = "A";
  ASSERT_NE(charPath(65), nullptr);
  EXPECT_FLOAT_EQ(outline->advanceX, 600.0f);
  // Without a name style the numbered names are not tried.
  resetOutline();
  raw->nameStyle = 0;
  EXPECT_EQ(charPath(65), nullptr);
}

TEST_F(Type1ProgramTest, AccentedGlyphsGiveACompositeRecord) {
  // Type 1 seac: asb adx ady bchar achar (A and acute in StandardEncoding).
  makeProgram(ZPRAW_KIND_TYPE1, {{"Aacute", charstring({{{15, 722}, ZPCS_HSBW}, {{15, 200, 180, 65, 194}, ZPCS_SEAC}})}});
  font->glyphNames[193] = "Aacute";
  EXPECT_EQ(charPath(193), nullptr);
  auto* c = static_cast<ZPType1Composite*>(outline->composite);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->base, zpGlyphListIndex("A"));
  EXPECT_EQ(c->accent, zpGlyphListIndex("acute"));
  EXPECT_EQ(c->composite, zpGlyphListIndex("Aacute"));
  EXPECT_EQ(c->accentX, 200);
  EXPECT_EQ(c->accentY, 180);
  zpRawFontFree(raw);
  raw = nullptr;

  // Type 2 endchar with four operands.
  resetOutline();
  std::string cff = {static_cast<char>(50 + 139), static_cast<char>(0xF7), static_cast<char>(200 - 108),
                     static_cast<char>(65 + 139), static_cast<char>(0xF7), static_cast<char>(194 - 108), 14};
  makeProgram(ZPRAW_KIND_TYPE1C, {{"Aacute", cff}});
  font->glyphNames[193] = "Aacute";
  EXPECT_EQ(charPath(193), nullptr);
  c = static_cast<ZPType1Composite*>(outline->composite);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->base, zpGlyphListIndex("A"));
  EXPECT_EQ(c->accent, zpGlyphListIndex("acute"));
  EXPECT_EQ(c->accentX, 50);
  EXPECT_EQ(c->accentY, 200);
}

TEST_F(Type1ProgramTest, MissingCffGlyphStillTakesItsAdvance) {
  makeProgram(ZPRAW_KIND_TYPE1C, {});
  ASSERT_EQ(zpDictPutInt(raw->privateDict, "defaultWidthX", 333), 0);
  font->glyphNames[65] = "A";
  EXPECT_EQ(charPath(65), nullptr);
  EXPECT_FLOAT_EQ(outline->advanceX, 333.0f);
  EXPECT_FLOAT_EQ(outline->totalAdvanceX, 333.0f);
}

TEST_F(Type1ProgramTest, GlyphCodesInTheProgramsOwnEncoding) {
  makeProgram(ZPRAW_KIND_TYPE1, {});
  EXPECT_EQ(zpRawFontEncodingIsEmpty(raw), 1);  // no encoding array
  raw->encoding = zpArrayCreateInPool(doc, 256, doc->file.pool);
  ZPObj v;
  for (int32_t i = 0; i < 256; ++i) zpArraySet(raw->encoding, i, zpObjSetName(".notdef", &v));
  EXPECT_EQ(zpRawFontEncodingIsEmpty(raw), 1);
  raw->encodingEmpty = -1;
  zpArraySet(raw->encoding, 40, zpObjSetName("A", &v));
  zpArraySet(raw->encoding, 41, zpObjSetName("apostrophemod", &v));
  EXPECT_EQ(zpRawFontEncodingIsEmpty(raw), 0);
  font->glyphNames[65] = "A";
  font->glyphNames[39] = "quoteright";
  font->glyphNames[66] = "B";
  EXPECT_EQ(zpRawFontGlyphCode(font, raw, 65), 40);
  EXPECT_EQ(zpRawFontGlyphCode(font, raw, 39), 41);  // through its alias
  EXPECT_EQ(zpRawFontGlyphCode(font, raw, 66), -1);
  EXPECT_EQ(zpRawFontGlyphCode(font, raw, 67), -1);  // no name
  raw->nameStyle = ZPRAW_NAMES_DECIMAL;
  EXPECT_EQ(zpRawFontGlyphCode(font, raw, 66), 0);
  EXPECT_EQ(zpRawFontFindGlyphCode(font, "B"), 66);
  EXPECT_EQ(zpRawFontFindGlyphCode(font, "nothere"), 0);
}

TEST_F(Type1ProgramTest, BadCharstringEntriesGiveNoGlyph) {
  makeProgram(ZPRAW_KIND_TYPE1, {{"A", charstring({{{0, 500}, ZPCS_HSBW}, {{0, 0}, ZPCS_RMOVETO},
                                                   {{10}, ZPCS_HLINETO}, {{}, ZPCS_ENDCHAR}})}});
  font->glyphNames[65] = "A";
  font->glyphNames[66] = "B";
  ZPObj v;
  // A charstring that is no string, and lenIV values beyond the charstring.
  ASSERT_EQ(zpDictPut(raw->charStrings, zpNameIntern("B"), zpObjSetInt(7, &v)), 0);
  EXPECT_EQ(charPath(66), nullptr);
  for (int lenIV : {1000000, 2000000000}) {
    resetOutline();
    ASSERT_EQ(zpDictPutInt(raw->privateDict, "lenIV", lenIV), 0);
    EXPECT_EQ(charPath(65), nullptr) << lenIV;
    EXPECT_EQ(outline->firstSegment, nullptr);
  }
  EXPECT_EQ(zpType1GetCharPath(doc, nullptr, nullptr, outline, 65, 0), nullptr);
  EXPECT_EQ(zpType1GetCharPath(doc, &text->header, raw, nullptr, 65, 0), nullptr);
}
