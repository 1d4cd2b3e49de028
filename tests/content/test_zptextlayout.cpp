// Glyph widths with their fallbacks, the effective font size and the layout of a text visual from
// its own matrix.
#include <gtest/gtest.h>
#include <cmath>
#include <string>
#include <vector>
#include "content/content_testutil.h"
#include "content/text/zptextlayout.h"
#include "content/zptextvisual.h"
#include "fonts/zpfont.h"
#include "fonts/zpfontwidths.h"
#include "fonts/zpunicode.h"

namespace {

// A font whose codes 32..first+n-1 have the widths given (from code 32 on).
std::string font(const std::string& subtype, const std::string& widths, int last, const std::string& extra = "") {
  return "<< /Type /Font /Subtype /" + subtype + " /BaseFont /TestFont /FirstChar 32 /LastChar " +
         std::to_string(last) + " /Widths [" + widths +
         "] /FontDescriptor << /Type /FontDescriptor /FontName /TestFont /Flags 32 /MissingWidth 333"
         " /FontBBox [0 -250 1000 750] /ItalicAngle 0 /Ascent 750 /Descent -250 /CapHeight 700 /StemV 80 >> " +
         extra + ">>";
}

class TextLayout : public ContentFileTest {
 protected:
  // The font of the page's resource F1.
  ZPFont* loadFont(const std::string& dict) {
    loadContent("", "0 0 300 300", "<< /Font << /F1 " + dict + " >> >>");
    ZPDict* d = page ? zpPageFindFont(page, "F1") : nullptr;
    EXPECT_NE(d, nullptr) << dvkErrorGetMessage();
    ZPFont* f = d ? zpFontLoadFromDict(doc, d, nullptr) : nullptr;
    EXPECT_NE(f, nullptr) << dvkErrorGetMessage();
    return f;
  }

  ZPText* firstText(const std::string& content, const std::string& dict) {
    ZPVisual* first = loadContent(content, "0 0 300 300", "<< /Font << /F1 " + dict + " >> >>");
    EXPECT_EQ(status, 0) << dvkErrorGetMessage();
    for (ZPVisual* v = first; v; v = zpVisualWalkNext(v))
      if (ZPText* t = zpVisualAsText(v)) return t;
    return nullptr;
  }
};

}  // namespace

TEST(TextLayoutModes, RenderModesMapToPathPaints) {
  const std::pair<int, int> cases[] = {{0, 5}, {1, 15}, {2, 1}, {3, 5}, {4, 5}, {5, 15}, {6, 1}, {7, 18}, {99, 5}};
  for (auto [mode, paint] : cases) EXPECT_EQ(zpTextRenderModeToPaint(mode), paint) << mode;
}

TEST(TextLayoutWidths, TrueTypeGlyphWidthIsTheAdvanceAlone) {
  // The left side bearing places the outline inside the advance: it adds nothing to the width.
  const ZPGlyphHMetric metrics[] = {{500, 0}, {600, 50}, {720, -30}};
  EXPECT_EQ(zpTTGlyphWidth(metrics, 3, 1), 600);
  EXPECT_EQ(zpTTGlyphWidth(metrics, 3, 2), 720);
  EXPECT_EQ(zpTTGlyphWidth(metrics, 3, 3), 0);
  EXPECT_EQ(zpTTGlyphWidth(metrics, 3, -1), 0);
  EXPECT_EQ(zpTTGlyphWidth(nullptr, 3, 0), 0);
}

TEST_F(TextLayout, ZeroWidthsFallBackByFontKind) {
  // Code 33 has width 0. A Type1 font without its program takes the default width (MissingWidth);
  // a TrueType font keeps the 0; codes outside FirstChar..LastChar take the default as well.
  ZPFont* type1 = loadFont(font("Type1", "250 0 500", 34));
  ASSERT_NE(type1, nullptr);
  EXPECT_EQ(zpFontGetGlyphWidth(type1, 32, nullptr), 250);
  EXPECT_EQ(zpFontGetGlyphWidth(type1, 33, nullptr), 333);
  EXPECT_EQ(zpFontGetGlyphWidth(type1, 34, nullptr), 500);
  EXPECT_EQ(zpFontGetGlyphWidth(type1, 200, nullptr), 333);
  EXPECT_EQ(zpFontGetGlyphWidth(type1, -1, nullptr), 0);
  // The cache keeps what the look-up found.
  EXPECT_EQ(type1->widthCache[34], 500);

  ZPFont* trueType = loadFont(font("TrueType", "250 0 500", 34));
  ASSERT_NE(trueType, nullptr);
  EXPECT_EQ(zpFontLookupWidth(trueType, 33, nullptr, nullptr), 0);
  EXPECT_EQ(zpFontGetGlyphWidth(trueType, 34, nullptr), 500);
}

TEST_F(TextLayout, NoBreakSpaceWithoutWidthTakesTheSpaceWidth) {
  std::string widths = "260";
  for (int code = 33; code <= 160; code++) widths += code == 65 ? " 600" : " 0";
  ZPFont* f = loadFont(font("Type1", widths, 160));
  ASSERT_NE(f, nullptr);
  // Code 160 reads as U+00A0 (set in the font's Unicode cache as a ToUnicode map would).
  f->unicodeCache[160] = 0xA0;
  ASSERT_EQ(zpFontCodeToUnicode(f, 160), 0xA0);
  EXPECT_EQ(zpFontGetGlyphWidth(f, 160, nullptr), 260);
  // Another code without a width takes the default width.
  EXPECT_EQ(zpFontGetGlyphWidth(f, 150, nullptr), 333);
  EXPECT_EQ(zpFontGetGlyphWidth(f, 65, nullptr), 600);
}

TEST_F(TextLayout, BrokenWidthArraysGiveFallbacksNotCrashes) {
  // FirstChar beyond LastChar, a Widths array shorter than the range, widths that are not numbers.
  const std::string dicts[] = {
      "<< /Type /Font /Subtype /TrueType /BaseFont /A /FirstChar 90 /LastChar 40 /Widths [500 500] >>",
      "<< /Type /Font /Subtype /TrueType /BaseFont /A /FirstChar 32 /LastChar 200 /Widths [500] >>",
      "<< /Type /Font /Subtype /TrueType /BaseFont /A /FirstChar 32 /LastChar 40 /Widths [(x) /y 1e38] >>",
      "<< /Type /Font /Subtype /TrueType /BaseFont /A /FirstChar -5 /LastChar 70000 /Widths [500] >>",
  };
  for (const std::string& d : dicts) {
    SCOPED_TRACE(d);
    ZPText* t = firstText("BT /F1 10 Tf (AB ) Tj ET", d);
    if (!t) continue;  // a font that does not load stands the text in with the default font
    for (uint64_t i = 0; i < t->chars->count; i++) {
      ZPPoint e = zpCharGetEnd(&t->chars->chars[i]);
      EXPECT_TRUE(std::isfinite(e.x) && std::isfinite(e.y));
    }
  }
}

TEST_F(TextLayout, EffectiveSizeIsTheSizeOnThePage) {
  ZPFont* f = loadFont(font("TrueType", "250", 32));
  ASSERT_NE(f, nullptr);
  ZPGState gs{};
  gs.textRenderingMatrix = ZPMatrix{12, 0, 0, 12, 5, 5};
  EXPECT_NEAR(zpGStateEffectiveFontSize(&gs, f), 12, 1e-4);
  gs.textRenderingMatrix = ZPMatrix{0, 3, -4, 0, 0, 0};  // rotated: the up vector is 4 long
  EXPECT_NEAR(zpGStateEffectiveFontSize(&gs, f), 4, 1e-4);
  // Below 1 the box height decides: 0.5 x 1000 is not below 40, so the plain 0.5 stands.
  gs.textRenderingMatrix = ZPMatrix{0.5f, 0, 0, 0.5f, 0, 0};
  EXPECT_NEAR(zpGStateEffectiveFontSize(&gs, f), 0.5f, 1e-4);
  gs.textRenderingMatrix = ZPMatrix{0.01f, 0, 0, 0.01f, 0, 0};
  EXPECT_NEAR(zpGStateEffectiveFontSize(&gs, f), 10, 1e-3);
}

TEST_F(TextLayout, GlyphBoxesFromTheVisualsMatrixRepeatTheShownLayout) {
  ZPText* t = firstText("BT /F1 10 Tf 2 Tc 1 0 0 1 100 200 Tm ( !\") Tj ET", font("TrueType", "250 400 500", 34));
  ASSERT_NE(t, nullptr);
  ASSERT_EQ(t->chars->count, 3u);
  std::vector<ZPPoint> shown;
  for (uint64_t i = 0; i < 3; i++) shown.push_back(zpCharGetStart(&t->chars->chars[i]));
  ZPQuad quad = t->header.quad;
  ZPMatrix m = t->matrix;
  ZPPoint end = zpTextComputeGlyphBoxes(t, &m);
  for (uint64_t i = 0; i < 3; i++) {
    EXPECT_NEAR(zpCharGetStart(&t->chars->chars[i]).x, shown[i].x, 1e-3) << i;
    EXPECT_NEAR(zpCharGetStart(&t->chars->chars[i]).y, shown[i].y, 1e-3) << i;
  }
  // Widths 250 400 500 at size 10 plus three Tc of 2: the run ends at 100 + 11.5 + 6.
  EXPECT_NEAR(end.x, 117.5f, 1e-3);
  EXPECT_NEAR(m.e, 117.5f, 1e-3);
  EXPECT_NEAR(m.f, 200, 1e-3);
  for (int i = 0; i < 4; i++) {
    EXPECT_NEAR(t->header.quad.pt[i].x, quad.pt[i].x, 1e-3) << i;
    EXPECT_NEAR(t->header.quad.pt[i].y, quad.pt[i].y, 1e-3) << i;
  }

  // A rise (in ems of the character) under a quarter turn moves the glyphs along the page's x.
  t->rise = 0.3f;
  t->effectiveFontSize = 10;
  t->matrix = ZPMatrix{0, 10, -10, 0, 50, 50};
  m = t->matrix;
  zpTextComputeGlyphBoxes(t, &m);
  EXPECT_NEAR(zpCharGetStart(&t->chars->chars[0]).x, 47, 1e-3);
  EXPECT_NEAR(zpCharGetStart(&t->chars->chars[0]).y, 50, 1e-3);
  // Break markers are skipped and add nothing: the third glyph follows the first's 250 and two Tc.
  zpCharSetUnset(&t->chars->chars[1]);
  t->rise = 0;
  m = t->matrix;
  end = zpTextComputeGlyphBoxes(t, &m);
  EXPECT_TRUE(zpCharIsUnset(&t->chars->chars[1]));
  EXPECT_NEAR(zpCharGetStart(&t->chars->chars[2]).y, 50 + 2.5f + 2, 1e-3);
}
