// Reading text visuals: codes, Unicode, paint, marks, and exploding a run into characters.
#include <gtest/gtest.h>
#include <cstdlib>
#include <string>
#include <vector>
#include "content/content_testutil.h"
#include "content/zptextlayout.h"
#include "fonts/zpfont.h"
#include "runtime/diag.h"
#include "text/zptext.h"

namespace {

const std::string kFont =
    "<< /Type /Font /Subtype /TrueType /BaseFont /TestFont /FirstChar 32 /LastChar 66 /Widths [250 "
    "0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 500 250] /Encoding /WinAnsiEncoding"
    " /FontDescriptor << /Type /FontDescriptor /FontName /TestFont /Flags 32 /FontBBox [0 -250 1000 750]"
    " /ItalicAngle 0 /Ascent 750 /Descent -250 /CapHeight 700 /StemV 80 >> >>";

class TextAccess : public ContentFileTest {
 protected:
  ZPText* show(const std::string& content) {
    ZPVisual* first = loadContent(content, "0 0 300 300", "<< /Font << /F1 " + kFont + " >> >>");
    EXPECT_EQ(status, 0) << dvkErrorGetMessage();
    for (ZPVisual* v = first; v; v = zpVisualWalkNext(v))
      if (ZPText* t = zpVisualAsText(v)) return t;
    return nullptr;
  }
};

}  // namespace

TEST_F(TextAccess, CodesAndUnicodeOfARun) {
  ZPText* t = show("BT /F1 10 Tf 100 200 Td (A\tB) Tj ET");
  ASSERT_NE(t, nullptr);
  ZPVisual* v = &t->header;
  EXPECT_EQ(zpTextGetFont(v), t->font);
  EXPECT_EQ(zpTextGetCode(v), 65);
  EXPECT_EQ(zpTextGetCodeCount(v), 3);
  ZPCharArray* codes = zpTextDupCodes(v);
  ASSERT_NE(codes, nullptr);
  ASSERT_EQ(codes->count, 3u);
  EXPECT_NE(codes, t->chars);
  EXPECT_EQ(codes->chars[2].code, 66);
  free(codes);
  // A control code reads as a space.
  ZPCharArray* text = zpTextGetUnicode(v);
  ASSERT_NE(text, nullptr) << dvkErrorGetMessage();
  ASSERT_EQ(text->count, 3u);
  EXPECT_EQ(text->chars[0].unicode, u'A');
  EXPECT_EQ(text->chars[1].unicode, u' ');
  EXPECT_EQ(text->chars[2].unicode, u'B');
  free(text);
  // Values of a visual that holds Unicode are their own reading.
  uint16_t old = zpTextSetIsUnicode(v, 1);
  EXPECT_TRUE(zpTextIsUnicode(v));
  text = zpTextGetUnicode(v);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->chars[2].unicode, 66);
  free(text);
  zpTextSetIsUnicode(v, 0);
  EXPECT_EQ(t->flags, old);
  // Not a text visual.
  EXPECT_EQ(zpTextGetCode(nullptr), -1);
  EXPECT_EQ(zpTextGetUnicode(nullptr), nullptr);
  EXPECT_EQ(dvkErrorGetCode(), DVK_ERR_INVALID_ARG);
}

TEST_F(TextAccess, BreakMarkersAreNoCharacters) {
  // Letter spacing wider than the space leaves a marker between A and B.
  ZPText* t = show("BT /F1 1 Tf 0.4 Tc (AB) Tj ET");
  ASSERT_NE(t, nullptr);
  ASSERT_EQ(t->chars->count, 3u);
  EXPECT_TRUE(zpTextPosIsUnset(&t->chars->chars[1]));
  ZPCharArray* laid = zpCharArrayFromCodes(t->chars);
  ASSERT_NE(laid, nullptr);
  EXPECT_EQ(laid->count, 2u);
  free(laid);
  ZPCharArray* text = zpTextGetUnicode(&t->header);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->count, 2u);
  free(text);
}

TEST_F(TextAccess, RenderModeAndPaint) {
  ZPText* t = show("BT /F1 10 Tf 0 1 0 rg 2 w 5 Tr (A) Tj ET");
  ASSERT_NE(t, nullptr);
  ZPVisual* v = &t->header;
  EXPECT_EQ(zpTextGetRenderMode(v), 5);
  t->renderMode |= 0x10;
  zpTextSetRenderMode(v, 2);
  EXPECT_EQ(t->renderMode, 0x12);  // bit 4 kept
  ZPColour fill{}, stroke{};
  zpTextGetColours(v, &fill, &stroke);
  EXPECT_EQ(fill.components[1], 1);
  EXPECT_EQ(zpTextGetStrokeWidth(v), 2);
  for (int mode = 0; mode < 8; mode++) {
    bool fills = mode == 0 || mode == 2 || mode == 4 || mode == 6;
    bool strokes = mode == 1 || mode == 2 || mode == 5 || mode == 6;
    EXPECT_EQ(zpTextModeFills(mode), fills ? 1 : 0) << mode;
    EXPECT_EQ(zpTextModeStrokes(mode | 0x10), strokes ? 1 : 0) << mode;
  }
  // Runs of the content stream are unshaped and undecorated.
  EXPECT_FALSE(zpTextIsShaped(v));
  EXPECT_EQ(zpTextGetClusterHead(v), nullptr);
  dvkErrorClear();
  EXPECT_FALSE(zpTextIsUnderlined(v));
  EXPECT_FALSE(zpTextIsStruck(v));
  EXPECT_FALSE(zpTextIsFakeBold(v));
  EXPECT_FALSE(zpTextIsLayoutSpace(v));
  EXPECT_EQ(zpTextGetClusterRise(v), 0);
  EXPECT_EQ(dvkErrorGetCode(), 0);
  // The marks and clusters of the layout engine cannot be read yet: the queries say so.
  for (int (*query)(const ZPVisual*) : {zpTextIsUnderlined, zpTextIsStruck, zpTextIsFakeBold, zpTextIsLayoutSpace}) {
    int dummy = 0;
    t->line = reinterpret_cast<ZPTLine*>(&dummy);
    dvkErrorClear();
    EXPECT_EQ(query(v), 0);
    EXPECT_EQ(dvkErrorGetCode(), DVK_ERR_NOT_IN_VERSION);
    t->line = nullptr;
  }
  int cluster = 0;
  t->cluster = &cluster;
  dvkErrorClear();
  EXPECT_EQ(zpTextGetClusterRise(v), 0);
  EXPECT_EQ(dvkErrorGetCode(), DVK_ERR_NOT_IN_VERSION);
  t->cluster = nullptr;
  dvkErrorClear();
  EXPECT_FALSE(zpTextIsBlankMarker(v));
  t->chars->chars[0].code = ZPTEXT_BLANK;
  EXPECT_TRUE(zpTextIsBlankMarker(v));
}

TEST_F(TextAccess, ExplodeKeepsEveryGlyphWhereTheRunHadIt) {
  ZPText* t = show("BT /F1 10 Tf 1 Tc 2 Ts 0 10 -10 0 100 50 Tm (ABA) Tj ET");
  ASSERT_NE(t, nullptr);
  t->flags |= ZP_TEXT_LINE_BREAK;
  t->lineBreakCount = 2;
  zpCharSetUnset(&t->chars->chars[1]);  // a marker: no character
  int32_t count = 0;
  ZPVisual** parts = zpTextExplode(page->visPool, &t->header, &count);
  ASSERT_NE(parts, nullptr) << dvkErrorGetMessage();
  ASSERT_EQ(count, 2);
  const uint64_t source[] = {0, 2};
  for (int i = 0; i < count; i++) {
    ZPText* c = zpVisualAsText(parts[i]);
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(c->chars->count, 1u);
    EXPECT_TRUE(zpPageOwnsMemory(page, c->chars));
    ZPPoint want = zpCharGetStart(&t->chars->chars[source[i]]);
    ZPPoint got = zpCharGetStart(&c->chars->chars[0]);
    EXPECT_NEAR(got.x, want.x, 1e-3) << i;
    EXPECT_NEAR(got.y, want.y, 1e-3) << i;
    ZPPoint wantEnd = zpCharGetEnd(&t->chars->chars[source[i]]);
    EXPECT_NEAR(zpCharGetEnd(&c->chars->chars[0]).y, wantEnd.y, 1e-3) << i;
  }
  // Only the first character carries the run's flags and break count.
  EXPECT_EQ(reinterpret_cast<ZPText*>(parts[0])->lineBreakCount, 2);
  EXPECT_EQ(reinterpret_cast<ZPText*>(parts[1])->lineBreakCount, 0);
  EXPECT_EQ(reinterpret_cast<ZPText*>(parts[1])->flags & ZP_TEXT_LINE_BREAK, 0);
  EXPECT_EQ(t->lineBreakCount, 2);
  free(parts);
  EXPECT_EQ(zpTextExplode(page->visPool, nullptr, &count), nullptr);
}

TEST_F(TextAccess, PagesWithTextRunsLoadAndNeedNoFurtherSetup) {
  ZPText* t = show("BT /F1 10 Tf (A) Tj ET");
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(zpPageSetupTextVisuals(page), 0);
  EXPECT_EQ(zpPageJoinTextRuns(page), 0);
}

TEST_F(TextAccess, AFieldIdInTheAttributesMarksFieldText) {
  ZPText* t = show("BT /F1 10 Tf (A) Tj ET");
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(zpTextHasField(&t->header), 0);
  t->textAttribs = zpDictCreate(doc);
  ASSERT_NE(t->textAttribs, nullptr);
  EXPECT_EQ(zpTextHasField(&t->header), 0);
  ASSERT_EQ(zpDictPutInt(t->textAttribs, "FID", 7), 0);
  EXPECT_EQ(zpTextHasField(&t->header), 1);
  EXPECT_EQ(zpTextHasField(nullptr), 0);
}
