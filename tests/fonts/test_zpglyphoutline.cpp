// Glyph outlines through FreeType: which characters have ink, and the outline as a page-space
// path whose points are the program's own, placed by the glyph matrix and the start point.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "fonts/zpglyphoutline.h"
#include "fonts/ftface_testutil.h"
#include "fonts/zpftface.h"
#include "fonts/zprawfont.h"
#include "fonts/zptype3.h"

#include FT_OUTLINE_H

using namespace ftfacetest;

namespace {

class GlyphOutlineTest : public ContentFileTest {
 protected:
  ZPText* show(const std::string& content, const std::vector<std::string>& objects) {
    ZPText* text = firstText(loadContent(content, "0 0 600 800", kResources, objects));
    EXPECT_NE(text, nullptr) << dvkErrorGetMessage();
    return text;
  }
  // The segments of a path visual: kind and values.
  struct Seg {
    int kind;
    std::vector<float> values;
  };
  static std::vector<Seg> segments(ZPVisual* path) {
    std::vector<Seg> out;
    for (ZPPathSeg* s = reinterpret_cast<ZPPath*>(path)->segments; s; s = s->next)
      out.push_back({zpPathSegKind(s), std::vector<float>(zpPathSegValues(s), zpPathSegValues(s) + zpPathSegCount(s))});
    return out;
  }
};

TEST_F(GlyphOutlineTest, InkOfTrueTypeCharacters) {
  if (!exists(kDejaVu)) GTEST_SKIP() << kDejaVu << " is missing";
  ZPText* text = show("BT /F1 12 Tf 100 700 Td (A) Tj ET", trueTypeFont(readFile(kDejaVu)));
  ASSERT_NE(text, nullptr);
  struct Case {
    int32_t code;
    int expected;
  };
  for (const Case& c : std::vector<Case>{{'A', 0}, {' ', ZPGLYPH_NO_OUTLINE}, {0xE9, 0}})
    EXPECT_EQ(zpCharHasPath(text->font, c.code, 0), c.expected) << "code " << c.code;
  EXPECT_EQ(zpFtGlyphIndexCached(text->font, 'A'), int32_t(ReferenceFace(kDejaVu).glyph('A')));
  // An index beyond the characters is refused.
  ZPVisual* path = nullptr;
  EXPECT_EQ(zpTextGetGlyphPath(&text->header, 5, doc->file.pool, &path), DVK_ERR_OUT_OF_RANGE);
  EXPECT_EQ(path, nullptr);
}

TEST_F(GlyphOutlineTest, OutlinePointsArePlacedByGlyphMatrixAndStartPoint) {
  if (!exists(kDejaVu)) GTEST_SKIP() << kDejaVu << " is missing";
  ReferenceFace ref(kDejaVu);
  ASSERT_NE(ref.face, nullptr);
  ASSERT_EQ(ref.face->units_per_EM, 2048);
  ZPText* text = show("BT /F1 12 Tf 100 700 Td (E) Tj ET", trueTypeFont(readFile(kDejaVu)));
  ASSERT_NE(text, nullptr);
  ZPVisual* path = nullptr;
  ASSERT_EQ(zpTextGetGlyphPath(&text->header, 0, doc->file.pool, &path), 0) << dvkErrorGetMessage();
  ASSERT_NE(path, nullptr);
  ASSERT_EQ(FT_Load_Glyph(ref.face, ref.glyph('E'), FT_LOAD_NO_SCALE | FT_LOAD_NO_BITMAP), 0);
  const FT_Outline& o = ref.face->glyph->outline;
  // E is all straight lines: a move and a line per further point of each contour, and a closing
  // line back to each contour's start.
  auto map = [](FT_Pos v, float origin) { return origin + static_cast<float>(v) * 12.0f / 2048.0f; };
  std::vector<Seg> segs = segments(path);
  std::vector<Seg> expected;
  int first = 0;
  for (int c = 0; c < o.n_contours; c++) {
    for (int i = first; i <= o.contours[c]; i++)
      expected.push_back({i == first ? ZPSEG_MOVE : ZPSEG_LINE, {map(o.points[i].x, 100), map(o.points[i].y, 700)}});
    expected.push_back({ZPSEG_LINE, {map(o.points[first].x, 100), map(o.points[first].y, 700)}});
    first = o.contours[c] + 1;
  }
  ASSERT_EQ(segs.size(), expected.size());
  for (size_t i = 0; i < segs.size(); i++) {
    EXPECT_EQ(segs[i].kind, expected[i].kind) << "segment " << i;
    ASSERT_EQ(segs[i].values.size(), 2u);
    EXPECT_NEAR(segs[i].values[0], expected[i].values[0], 1e-3) << "segment " << i;
    EXPECT_NEAR(segs[i].values[1], expected[i].values[1], 1e-3) << "segment " << i;
  }
}

TEST_F(GlyphOutlineTest, ContourOfOffCurvePointsStartsAtAMidpointAndClosesWithQuadratics) {
  std::string font = symbolFont(dir.path);
  if (font.empty()) GTEST_SKIP() << "fontTools is missing";
  // Code C of the symbolic font is glyph "round" at 0xF043: off-curve points (0,500) (500,1000)
  // (1000,500) (500,0) in a 1000-unit font, shown at size 10 from (100, 700).
  ZPText* text = show("BT /F1 10 Tf 100 700 Td (C) Tj ET", trueTypeFont(readFile(font), "", 4));
  ASSERT_NE(text, nullptr);
  ZPVisual* path = nullptr;
  ASSERT_EQ(zpTextGetGlyphPath(&text->header, 0, doc->file.pool, &path), 0) << dvkErrorGetMessage();
  ASSERT_NE(path, nullptr);
  auto p = [](float x, float y) { return std::vector<float>{100 + x / 100, 700 + y / 100}; };
  std::vector<Seg> segs = segments(path);
  ASSERT_EQ(segs.size(), 5u);
  EXPECT_EQ(segs[0].kind, ZPSEG_MOVE);
  EXPECT_EQ(segs[0].values, p(250, 250));  // midpoint of the first and last points
  const std::vector<std::vector<float>> quads = {{0, 500, 250, 750}, {500, 1000, 750, 750}, {1000, 500, 750, 250},
                                                 {500, 0, 250, 250}};
  for (size_t i = 0; i < quads.size(); i++) {
    EXPECT_EQ(segs[i + 1].kind, ZPSEG_TWO_POINT) << i;
    std::vector<float> want = p(quads[i][0], quads[i][1]);
    std::vector<float> end = p(quads[i][2], quads[i][3]);
    want.insert(want.end(), end.begin(), end.end());
    ASSERT_EQ(segs[i + 1].values.size(), 4u);
    for (size_t k = 0; k < 4; k++) EXPECT_NEAR(segs[i + 1].values[k], want[k], 1e-4) << i << " " << k;
  }
}

TEST_F(GlyphOutlineTest, Type1FontsFallBackToTheEncodingsGlyphName) {
  const std::string program = "/usr/share/fonts/type1/urw-base35/NimbusSans-Regular.t1";
  if (!exists(program)) GTEST_SKIP() << program << " is missing";
  // A Type 1 program of its own (PFA/PFB bytes as FreeType reads them) with Differences naming a
  // glyph the program has and one it lacks.
  std::string bytes = readFile(program);
  std::vector<std::string> objects = {
      "<< /Type /Font /Subtype /Type1 /BaseFont /NimbusSans-Regular " + widths(0, 255) +
          " /Encoding << /Differences [65 /Aring /nosuchglyph] >> /FontDescriptor 6 0 R >>",
      "<< /Type /FontDescriptor /FontName /NimbusSans-Regular /Flags 32 /FontBBox [0 -200 1000 900] /ItalicAngle 0"
      " /Ascent 900 /Descent -200 /CapHeight 700 /StemV 80 /FontFile 7 0 R >>",
      stream("/Length1 " + std::to_string(bytes.size()) + " /Length2 0 /Length3 0", bytes)};
  ZPText* text = show("BT /F1 12 Tf 100 700 Td (AB) Tj ET", objects);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(zpCharHasPath(text->font, 'A', 0), 0);
  EXPECT_EQ(zpCharHasPath(text->font, 'B', 0), ZPGLYPH_NONE);
  FT_Face face = zpFontGetFtFaceCached(text->font);
  ASSERT_NE(face, nullptr);
  char name[64] = {};
  int32_t gid = zpFtCodeToGlyph(text->font, face, 'A', 0);
  ASSERT_GT(gid, 0);
  FT_Get_Glyph_Name(face, static_cast<FT_UInt>(gid), name, sizeof name);
  EXPECT_STREQ(name, "Aring");
}

TEST_F(GlyphOutlineTest, Type3CharactersAreAnsweredByTheirGlyphProcedures) {
  std::vector<std::string> objects = {
      "<< /Type /Font /Subtype /Type3 /FontBBox [0 0 1000 1000] /FontMatrix [0.001 0 0 0.001 0 0]"
      " /CharProcs << /a 6 0 R >> /Encoding << /Differences [97 /a /b] >> /FirstChar 97 /LastChar 98"
      " /Widths [1000 1000] /Resources << >> >>",
      stream("", "1000 0 0 0 1000 1000 d1 0 0 1000 1000 re f")};
  ZPText* text = show("BT /F1 12 Tf 100 700 Td (a) Tj ET", objects);
  ASSERT_NE(text, nullptr);
  ZPFont* font = text->font;
  // The raw program as the raw-program reader makes it for a Type 3 font.
  bool own = !font->rawFont;
  if (own) font->rawFont = zpType3RawFontCreate(doc, font, zpDictProbeDict(font->dict, "CharProcs"));
  ASSERT_NE(font->rawFont, nullptr);
  EXPECT_EQ(zpCharHasPath(font, 'a', 0), 0);
  EXPECT_EQ(zpCharHasPath(font, 'b', 0), ZPTYPE3_NO_GLYPH);  // named, without a procedure
  EXPECT_EQ(zpFTGetFontFace(doc, font), nullptr);            // Type 3 fonts have no face
  if (own) {
    zpRawFontFree(font->rawFont);
    font->rawFont = nullptr;
  }
}

}  // namespace
