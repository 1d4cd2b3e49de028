// FreeType faces of embedded programs: charmap choice, codes to glyphs with the symbol, CID and
// Differences repairs, advances and bitmaps, judged against a face of the same file opened apart.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fonts/ftface_testutil.h"
#include "fonts/zpftface.h"
#include "pdf/zpfarray.h"
#include "pdf/zpstring.h"

using namespace ftfacetest;

namespace {

class FreeTypeFaceTest : public ContentFileTest {
 protected:
  // The font of the first text shown by content over the objects 5 and on.
  ZPFont* load(const std::string& content, const std::vector<std::string>& objects) {
    ZPVisual* list = loadContent(content, "0 0 600 800", kResources, objects);
    ZPText* text = firstText(list);
    EXPECT_NE(text, nullptr) << dvkErrorGetMessage();
    shown = text;
    return text ? text->font : nullptr;
  }
  // The glyph of each character of the text shown, through the codes handed to FreeType.
  std::vector<int32_t> glyphs(ZPFont* font) {
    std::vector<int32_t> out;
    FT_Face face = zpFTGetFontFace(doc, font);
    EXPECT_NE(face, nullptr);
    if (!face) return out;
    ZPCharArray* codes = zpFtGetGlyphCodesFor(nullptr, font, shown->chars, 0, face, nullptr);
    EXPECT_NE(codes, nullptr);
    for (uint64_t i = 0; codes && i < codes->count; i++) out.push_back(zpFtCodeToGlyph(font, face, codes->chars[i].code, 0));
    free(codes);
    return out;
  }
  ZPText* shown = nullptr;
};

TEST_F(FreeTypeFaceTest, TrueTypeCodesReachGlyphsThroughTheirUnicodeValues) {
  if (!exists(kDejaVu)) GTEST_SKIP() << kDejaVu << " is missing";
  ReferenceFace ref(kDejaVu);
  ASSERT_NE(ref.face, nullptr);
  // WinAnsi 0x80 is the euro sign and 0xE9 e acute; the cmap speaks Unicode.
  ZPFont* font = load("BT /F1 12 Tf 100 700 Td (A\\200\\351 ) Tj ET", trueTypeFont(readFile(kDejaVu)));
  ASSERT_NE(font, nullptr);
  std::vector<int32_t> expected = {int32_t(ref.glyph('A')), int32_t(ref.glyph(0x20AC)), int32_t(ref.glyph(0xE9)),
                                   int32_t(ref.glyph(' '))};
  EXPECT_EQ(glyphs(font), expected);
  FT_Face face = zpFontGetFtFaceCached(font);
  ASSERT_NE(face, nullptr);
  EXPECT_EQ(face->charmap->platform_id, 3);
  EXPECT_EQ(face->charmap->encoding_id, 1);
  // The blank marker never reaches FreeType; a value the cmap lacks has no glyph.
  EXPECT_EQ(zpFtCodeToGlyph(font, face, ZPFONT_BLANK_MARKER, 0), -1);
  ASSERT_EQ(ref.glyph(0x3004) + ref.glyph(0x3004 | 0xF000), 0u);
  EXPECT_EQ(zpFtCodeToGlyph(font, face, 0x3004, 0), -1);
  EXPECT_EQ(zpFtCodeToGlyph(nullptr, face, 'A', 0), -1);
  // The face is made once.
  EXPECT_EQ(zpFTGetFontFace(doc, font), face);
}

TEST_F(FreeTypeFaceTest, SymbolCharmapIsChosenAndCodesAreFoundAtF000) {
  std::string path = symbolFont(dir.path);
  if (path.empty()) GTEST_SKIP() << "fontTools is missing";
  ReferenceFace ref(path);
  ASSERT_NE(ref.face, nullptr);
  ASSERT_EQ(FT_Select_Charmap(ref.face, FT_ENCODING_MS_SYMBOL), 0);
  // A symbolic font (flag 4) with no encoding: its codes are the cmap's, below 0xF000.
  ZPFont* font = load("BT /F1 12 Tf 100 700 Td (AC) Tj ET", trueTypeFont(readFile(path), "", 4));
  ASSERT_NE(font, nullptr);
  std::vector<int32_t> expected = {int32_t(ref.glyph(0xF041)), int32_t(ref.glyph(0xF043))};
  ASSERT_NE(expected[0], 0);
  EXPECT_EQ(glyphs(font), expected);
  FT_Face face = zpFontGetFtFaceCached(font);
  ASSERT_NE(face, nullptr);
  EXPECT_EQ(face->charmap->platform_id, 3);
  EXPECT_EQ(face->charmap->encoding_id, 0);
  EXPECT_TRUE(zpFtIsSymbolTrueTypeFont(font));
  EXPECT_TRUE(zpFtHasSymbolCharmap(font));
  // Code 0 of a symbol charmap is looked up, and has no glyph here.
  EXPECT_EQ(zpFtCodeToGlyph(font, face, 0, 0), -1);
}

// A Unicode cmap that FreeType refuses to make current (the variation sequences of format 14) is
// passed over for the next one; it used to leave the font without a face.
TEST_F(FreeTypeFaceTest, CharmapThatCannotBeChosenGivesWayToTheNext) {
  std::string path = dir.path + "/variations.ttf";
  if (run("/usr/bin/python3 " + q(testFile("fonts/make_variation_font.py")) + " " + q(path)).status != 0)
    GTEST_SKIP() << "fontTools is missing";
  ReferenceFace ref(path);
  ASSERT_NE(ref.face, nullptr);
  ASSERT_EQ(ref.face->num_charmaps, 2);
  ASSERT_EQ(FT_Set_Charmap(ref.face, ref.face->charmaps[0]), 0);  // the (0,3) cmap
  ASSERT_NE(FT_Set_Charmap(ref.face, ref.face->charmaps[1]), 0);  // the fixture's point: refused
  ZPFont* font = load("BT /F1 12 Tf 100 700 Td (AB) Tj ET", trueTypeFont(readFile(path)));
  ASSERT_NE(font, nullptr);
  std::vector<int32_t> expected = {int32_t(ref.glyph('A')), int32_t(ref.glyph('B'))};
  ASSERT_NE(expected[0], 0);
  EXPECT_EQ(glyphs(font), expected);
  FT_Face face = zpFontGetFtFaceCached(font);
  ASSERT_NE(face, nullptr);
  EXPECT_EQ(face->charmap->platform_id, 0);
  EXPECT_EQ(face->charmap->encoding_id, 3);
}

TEST_F(FreeTypeFaceTest, CidTrueTypeCodesAreGlyphIndexesOrGoThroughCidToGidMap) {
  if (!exists(kDejaVu)) GTEST_SKIP() << kDejaVu << " is missing";
  std::string program = readFile(kDejaVu);
  ZPFont* font = load("BT /F1 12 Tf 100 700 Td <00240030> Tj ET", cidTrueTypeFont(program));
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(glyphs(font), (std::vector<int32_t>{0x24, 0x30}));

  // CID 1 is glyph 0x25 and CID 2 glyph 0x26 by the map; the map sends CID 3 to .notdef (no
  // glyph); CID 4 lies beyond it and stays itself.
  std::vector<std::string> objects = cidTrueTypeFont(program, "/CIDToGIDMap 9 0 R");
  objects.push_back(stream("", std::string("\0\0\0\x25\0\x26\0\0", 8)));
  font = load("BT /F1 12 Tf 100 700 Td <0001000200030004> Tj ET", objects);
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(glyphs(font), (std::vector<int32_t>{0x25, 0x26, -1, 4}));
}

TEST_F(FreeTypeFaceTest, DifferencesNamesExpandIntoUnicodeValues) {
  if (!exists(kDejaVu)) GTEST_SKIP() << kDejaVu << " is missing";
  ZPFont* font = load("BT /F1 12 Tf 100 700 Td (ABC) Tj ET",
                      trueTypeFont(readFile(kDejaVu), "/Encoding << /Differences [65 /dalethatafpatah /fi /nosuchglyphname] >>"));
  ASSERT_NE(font, nullptr);
  struct Case {
    std::vector<uint16_t> codes;
    std::vector<uint16_t> values;
    int status;
  };
  const std::vector<Case> cases = {
      {{'A'}, {0x05D3, 0x05B2}, 0},        // one name, two characters
      {{'B', 'x'}, {0xFB01, 'x'}, 0},      // a ligature is one value; codes without a name stay
      {{'A', 'C'}, {'A', 'C'}, 3},         // an unknown name leaves the string as it was
  };
  for (const Case& c : cases) {
    ZPCharArray* chars = zpCharArrayCreate(nullptr, c.codes.size(), "test");
    ASSERT_NE(chars, nullptr);
    for (size_t i = 0; i < c.codes.size(); i++) chars->chars[i].code = c.codes[i];
    EXPECT_EQ(zpFtExpandDifferences(font, &chars), c.status);
    std::vector<uint16_t> got;
    for (uint64_t i = 0; i < chars->count; i++) got.push_back(chars->chars[i].code);
    EXPECT_EQ(got, c.values) << "codes from " << c.codes[0];
    free(chars);
  }
  EXPECT_EQ(dvkErrorGetCode(), 0);  // the unknown name's error is cleared again
  EXPECT_EQ(zpFtDifferencesCodeForUnicode(font, 0xFB01), 'B');
  EXPECT_EQ(zpFtDifferencesCodeForUnicode(font, 'z'), 'z');
}

TEST_F(FreeTypeFaceTest, AdvancesAndBitmapsMatchFreeTypeItself) {
  if (!exists(kDejaVu)) GTEST_SKIP() << kDejaVu << " is missing";
  ReferenceFace ref(kDejaVu);
  ASSERT_NE(ref.face, nullptr);
  ZPFont* font = load("BT /F1 12 Tf 100 700 Td (A) Tj ET", trueTypeFont(readFile(kDejaVu)));
  ASSERT_NE(font, nullptr);
  FT_UInt a = ref.glyph('A');
  ASSERT_EQ(FT_Load_Glyph(ref.face, a, FT_LOAD_NO_SCALE | FT_LOAD_NO_BITMAP), 0);
  EXPECT_EQ(zpFtGetCodeAdvance(doc, font, 'A'), ref.face->glyph->metrics.horiAdvance);

  // The grey bitmap comes back upside down with every sample complemented.
  FT_Face face = zpFTGetFontFace(doc, font);
  ASSERT_NE(face, nullptr);
  ZPMatrix identity{1, 0, 0, 1, 0, 0};
  EXPECT_EQ(zpFtSetSize(face, 12, 1, &identity), 0);
  ZPFtRenderRequest request{};
  request.code = 'A';
  uint8_t* ours = zpFtRenderCode(doc, font, face, &request, 0, 1, 0);
  ASSERT_NE(ours, nullptr);
  ASSERT_EQ(FT_Set_Char_Size(ref.face, 0, 12 * 64, 0, 0), 0);
  ASSERT_EQ(FT_Load_Glyph(ref.face, a, FT_LOAD_NO_BITMAP | FT_LOAD_NO_HINTING), 0);
  ASSERT_EQ(FT_Render_Glyph(ref.face->glyph, FT_RENDER_MODE_NORMAL), 0);
  const FT_Bitmap& bm = ref.face->glyph->bitmap;
  ASSERT_GT(bm.rows, 2u);
  ASSERT_EQ(request.rows, bm.rows);
  ASSERT_EQ(request.pitch, bm.pitch);
  EXPECT_EQ(request.left, ref.face->glyph->bitmap_left);
  EXPECT_EQ(request.bottom, ref.face->glyph->bitmap_top - int32_t(bm.rows));
  int differing = 0;
  for (unsigned r = 0; r < bm.rows; r++)
    for (int x = 0; x < bm.pitch; x++)
      differing += ours[r * bm.pitch + x] != uint8_t(~bm.buffer[(bm.rows - 1 - r) * bm.pitch + x]);
  EXPECT_EQ(differing, 0);
  free(ours);
  EXPECT_EQ(zpFontGetBlankGlyphState(font, 'A'), ZPFONT_GLYPH_INKED);
}

TEST_F(FreeTypeFaceTest, FontsOfOneProgramShareItsBytes) {
  if (!exists(kDejaVu)) GTEST_SKIP() << kDejaVu << " is missing";
  // F1 and F2 differ in their encodings and use the one program stream.
  std::vector<std::string> objects = trueTypeFont(readFile(kDejaVu));
  objects.push_back("<< /Type /Font /Subtype /TrueType /BaseFont /Test " + widths(0, 255) +
                    " /Encoding /MacRomanEncoding /FontDescriptor 6 0 R >>");
  ZPText* text = firstText(loadContent("BT /F1 12 Tf 100 700 Td (A) Tj /F2 12 Tf (A) Tj ET", "0 0 600 800",
                                       "<< /Font << /F1 5 0 R /F2 8 0 R >> >>", objects));
  ASSERT_NE(text, nullptr);
  ZPFont* second = nullptr;
  for (ZPVisual* v = text->header.next; v && !second; v = zpVisualWalkNext(v))
    if (ZPText* t = zpVisualAsText(v); t && t->font != text->font) second = t->font;
  ASSERT_NE(second, nullptr);
  FT_Face a = zpFTGetFontFace(doc, text->font);
  FT_Face b = zpFTGetFontFace(doc, second);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_NE(a, b);  // a face per font object
  EXPECT_EQ(a->stream->base, b->stream->base);
}

TEST_F(FreeTypeFaceTest, BrokenProgramsGiveNoFaceOrNoGlyph) {
  if (!exists(kDejaVu)) GTEST_SKIP() << kDejaVu << " is missing";
  std::string program = readFile(kDejaVu);
  const std::vector<std::string> broken = {"not a font program at all", program.substr(0, 2000),
                                           std::string(64, '\0'), ""};
  for (const std::string& bytes : broken) {
    ZPFont* font = load("BT /F1 12 Tf 100 700 Td (A) Tj ET", trueTypeFont(bytes));
    ASSERT_NE(font, nullptr);
    FT_Face face = zpFTGetFontFace(doc, font);
    if (bytes.size() != 2000) {
      EXPECT_EQ(face, nullptr) << bytes.size() << " bytes";
    }
    // The truncated file opens (FreeType reads tables lazily) and still draws nothing.
    ZPFtRenderRequest request{};
    request.code = 'A';
    EXPECT_EQ(zpFtRenderCode(doc, font, face, &request, 1, 1, 0), nullptr) << bytes.size() << " bytes";
    EXPECT_EQ(zpFtGetCodeAdvance(doc, font, 'A') <= 0, true) << bytes.size() << " bytes";
  }
}

// A glyph scaled past the bitmap limit (4096 pixels a side, 16 MB) is refused with error 28
// before FreeType allocates anything; large glyphs within the limit still render.
TEST_F(FreeTypeFaceTest, GlyphBitmapsAboveTheLimitAreRefused) {
  if (!exists(kDejaVu)) GTEST_SKIP() << kDejaVu << " is missing";
  ZPFont* font = load("BT /F1 12 Tf 100 700 Td (A) Tj ET", trueTypeFont(readFile(kDejaVu)));
  ASSERT_NE(font, nullptr);
  FT_Face face = zpFTGetFontFace(doc, font);
  ASSERT_NE(face, nullptr);
  struct Case {
    float size;  // points at 72 dpi: pixels per em
    uint8_t stroke;
    bool renders;
  } cases[] = {{12, 0, true}, {2000, 0, true}, {6000, 0, false}, {60000, 0, false}, {2000, 1, false}};
  ZPMatrix identity{1, 0, 0, 1, 0, 0};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    dvkErrorClear();
    zpFtSetSize(face, c.size, 1, &identity);
    ZPFtRenderRequest request{};
    request.code = 'A';
    request.stroke = c.stroke;
    request.strokeRadius = 2048 * 64;  // a stroke 2048 pixels wide on each side
    uint8_t* bitmap = zpFtRenderCode(doc, font, face, &request, 1, 1, 0);
    EXPECT_EQ(bitmap != nullptr, c.renders);
    if (c.renders) {
      EXPECT_GT(request.rows, c.size / 2);
    } else {
      EXPECT_EQ(dvkErrorGetCode(), DVK_ERR_LIMIT_CHECK);
      EXPECT_EQ(request.rows, 0u);
    }
    free(bitmap);
  }
  // A copy of a bitmap past the limit is refused too.
  dvkErrorClear();
  EXPECT_EQ(zpFtDupCharmap(nullptr, 5000, 5000), nullptr);
  EXPECT_EQ(dvkErrorGetCode(), DVK_ERR_LIMIT_CHECK);
}

}  // namespace
