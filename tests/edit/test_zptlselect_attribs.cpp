// Reading the character attributes of a text selection: common font and size with marks, labels
// and scripts, font names and styles, spacing rounding, colours, private keys and fonts in use.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "content/zpcolour.h"
#include "edit/test_zptlselect_attribs_fixture.h"
#include "content/zptextvisual.h"
#include "edit/zptlselect_attribs.h"
#include "text/zptext.h"
#include "text/zptldecorate.h"
#include "text/zptlgalley.h"
#include "fonts/zpfontlist.h"
#include "pdf/zpfobject.h"
#include "runtime/diag.h"

namespace {

// Each test places a line, writes the fields of its characters directly, and reads them back
// through a selection that Sel frees. A selection is often made once and queried again after
// further writes, so the answers must come from the characters as they are at the call. A
// paragraph mark is usually inside the range on purpose, to show that it does not disturb the
// result.
class TextAttribs : public TextAttribsTest {
 protected:
  // The index is not checked and counts the paragraph mark too: in "abcd\n" the mark is character
  // 4.
  ZPText* at(ZPTLine* l, int i) { return zpVisualAsText(l->chars[i]); }
};

TEST_F(TextAttribs, FontAndSizeIgnoreScriptsMarksAndLabels) {
  ZPTLine* l = placed("abcd\n");
  // The b is stored at 6.25, which is 10 * 0.625; with the scale undone it reads as 10 again and
  // agrees with a and d.
  script(l->chars[1], 1);  // compared with the script scale undone
  ZPFont* other = named("Other");
  at(l, 2)->flags |= ZPTEXT_LIST_LABEL;  // a bullet in another font and size
  at(l, 2)->font = other;
  at(l, 2)->fontSize = at(l, 2)->effectiveFontSize = 30;
  at(l, 4)->fontSize = at(l, 4)->effectiveFontSize = 30;  // the paragraph mark
  Sel s(zpTLSelectRange(l, 0, l, 4));
  float size = 0;
  EXPECT_EQ(zpTLSelectGetCommonFontSize(s.get(), &size), font);
  EXPECT_FLOAT_EQ(size, 10);

  // A real difference: the size is mixed, then the font too, and the slot holds the code.
  at(l, 3)->fontSize = at(l, 3)->effectiveFontSize = 10.06f;
  // Font and size are judged apart: 10.06 against 10 makes the size -1, while the shared font is
  // still returned.
  EXPECT_EQ(zpTLSelectGetCommonFontSize(s.get(), &size), font);
  EXPECT_FLOAT_EQ(size, -1);
  at(l, 3)->font = other;
  // Cleared first, so that the code checked below can only come from the call that returns null.
  dvkErrorClear();
  EXPECT_EQ(zpTLSelectGetCommonFontSize(s.get(), &size), nullptr);
  EXPECT_EQ(dvkErrorGetCode(), DVK_ERR_MISMATCH);
  int isPara = -1;
  EXPECT_EQ(zpTLSelectGetCommonFontName(s.get(), &isPara), nullptr);
}

TEST_F(TextAttribs, AnEmptyParagraphReportsItsStyleFont) {
  // The mark is the only character, so there is no letter to take a font from and the paragraph
  // style has to supply it.
  ZPTLine* l = placed("\n");
  ZPFont* styleFont = named("ABCDEF+Serif-Bold");
  at(l, 0)->paraStyle = zpDictCreate(doc);
  ASSERT_EQ(zpStyleSetFont(at(l, 0)->paraStyle, styleFont), 0);
  Sel s(zpTLSelectRange(l, 0, l, 0));
  float size = 0;
  EXPECT_EQ(zpTLSelectGetCommonFontSize(s.get(), &size), styleFont);
  // Starts at 0 so that the 1 expected below must have been written by the call.
  int isPara = 0;
  char* name = zpTLSelectGetCommonFontName(s.get(), &isPara);
  ASSERT_NE(name, nullptr);
  EXPECT_STREQ(name, "Serif-Bold");  // the subset prefix is dropped
  EXPECT_EQ(isPara, 1);
  // The name is handed over as allocated memory, and the caller frees it.
  free(name);
}

TEST_F(TextAttribs, StylesFollowTheFontNames) {
  ZPTLine* l = placed("abc\n");
  ZPFont* bold = named("TestFont-Bold");
  ZPFont* italic = named("TestFont-Italic");
  ZPFont* boldItalic = named("TestFont-BoldItalic");
  struct Case {
    ZPFont* a;
    ZPFont* b;
    bool fakeBoldLast;
    // The style adds 1 for bold and 2 for italic, so bold italic is 3. A bold and italic mix gives
    // 0, yet the last case gives 1, because fakeBold on the last character decides there.
    int32_t style, isBold, isItalic;
  } cases[] = {
      {bold, bold, false, 1, 1, 0},
      {italic, italic, false, 2, 0, 1},
      {boldItalic, boldItalic, false, 3, 1, 1},
      {bold, italic, false, 0, 0, 1},  // mixed, and the last character decides bold and italic
      {italic, font, true, 1, 1, 0},   // mixed, but the last character is drawn bold
  };
  for (const Case& c : cases) {
    at(l, 0)->font = c.a;
    at(l, 1)->font = c.a;
    at(l, 2)->font = c.b;
    // Written on every pass, as the fonts are, because all cases reuse one line and must not
    // inherit the flag.
    at(l, 2)->fakeBold = c.fakeBoldLast;
    Sel s(zpTLSelectRange(l, 0, l, 3));  // the paragraph mark counts for neither
    SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
    EXPECT_EQ(zpTLSelectGetCommonStyle(s.get()), c.style);
    EXPECT_EQ(zpTLSelectIsBold(s.get()), c.isBold);
    EXPECT_EQ(zpTLSelectIsItalic(s.get()), c.isItalic);
  }
}

TEST_F(TextAttribs, SpacingIsComparedInRoundedThousandths) {
  ZPTLine* l = placed("ab");
  // Each value is rounded before it is compared: 10.5 and 11.4 both become 11 and agree, while
  // 10.4 and 10.6 become 10 and 11 and differ, though they are closer together. Halves round away
  // from zero, so -10.5 gives -11.
  struct Case {
    float a, b;
    int common;
    float value;
  } cases[] = {{10.5f, 11.4f, 1, 11}, {10.4f, 10.6f, 0, 0}, {-10.5f, -10.5f, 1, -11}};
  for (const Case& c : cases) {
    for (int i = 0; i < 2; i++) at(l, i)->fontSize = 1000;  // spacing in text units equals thousandths
    at(l, 0)->charSpacing = at(l, 0)->wordSpacing = c.a;
    at(l, 1)->charSpacing = at(l, 1)->wordSpacing = c.b;
    Sel s(zpTLSelectRange(l, 0, l, 1));
    float cs = 0, ws = 0;
    EXPECT_EQ(zpTLSelectGetCharSpacing(s.get(), &cs), c.common) << c.a << " " << c.b;
    EXPECT_EQ(zpTLSelectGetWordSpacing(s.get(), &ws), c.common) << c.a << " " << c.b;
    if (c.common) {
      EXPECT_FLOAT_EQ(cs, c.value);
      EXPECT_FLOAT_EQ(ws, c.value);
    }
  }
  float mean = 0, meanWord = 0, devChar = 0, devWord = 0;
  // The size of 1000 set in the loop still holds. The mean of 10 and 20 is 15 and each lies 5 from
  // it, so the deviation is 5; dividing by one less than the count would give about 7.07. Word
  // spacing is still -10.5 on both characters, hence its deviation of 0.
  at(l, 0)->charSpacing = 10, at(l, 1)->charSpacing = 20;
  Sel s(zpTLSelectRange(l, 0, l, 1));
  ASSERT_EQ(zpTLSelectGetSpacingStats(s.get(), &mean, &meanWord, &devChar, &devWord), 0);
  EXPECT_FLOAT_EQ(mean, 15);
  EXPECT_FLOAT_EQ(devChar, 5);
  EXPECT_FLOAT_EQ(devWord, 0);
}

TEST_F(TextAttribs, RiseSkipsLineEndsAndReportsTheScript) {
  ZPTLine* l = placed("ab\r\n");
  script(l->chars[0], 1);
  script(l->chars[1], 1);
  at(l, 0)->rise = at(l, 1)->rise = 3;
  // The range takes in both line ends, whose rise was not set to 3; counting them would spoil the
  // common value.
  Sel s(zpTLSelectRange(l, 0, l, 3));
  float rise = 0;
  int32_t sup = 0;
  ASSERT_EQ(zpTLSelectGetTextRise(s.get(), &rise, &sup), 1);
  EXPECT_FLOAT_EQ(rise, 3);
  EXPECT_EQ(sup, 1);
  at(l, 1)->rise = 2;
  EXPECT_EQ(zpTLSelectGetTextRise(s.get(), &rise, &sup), 0);
}

TEST_F(TextAttribs, ColoursAndWidths) {
  ZPTLine* l = placed("ab\n");
  Sel s(zpTLSelectRange(l, 0, l, 2));
  ZPColour fill{}, stroke{};
  int32_t fillState = 0, strokeState = 0, strokeOn = 0;
  ASSERT_EQ(zpTLSelectGetColours(s.get(), &fill, &stroke, &fillState, &strokeState, &strokeOn), 0);
  // -3 is the state when all counted characters agree, and -2 the state when they are mixed.
  EXPECT_EQ(fillState, -3);
  EXPECT_EQ(strokeOn, 0);

  // Another colour of its own is mixed; a character that paints nothing is too.
  zpColourSetRGBValue(&at(l, 1)->fillColour, 0xFF0000);
  ASSERT_EQ(zpTLSelectGetColours(s.get(), &fill, &stroke, &fillState, &strokeState, &strokeOn), 0);
  EXPECT_EQ(fillState, -2);
  // The colours agree again, so the -2 below can only come from the invisible character.
  at(l, 1)->fillColour = at(l, 0)->fillColour;
  zpTextSetRenderMode(l->chars[1], ZPTEXT_RENDER_INVISIBLE);
  ASSERT_EQ(zpTLSelectGetColours(s.get(), &fill, &stroke, &fillState, &strokeState, &strokeOn), 0);
  EXPECT_EQ(fillState, -2);
  zpTextSetRenderMode(l->chars[1], 0);
  ASSERT_EQ(zpTLSelectGetColours(s.get(), &fill, &stroke, &fillState, &strokeState, &strokeOn), 0);
  EXPECT_EQ(fillState, -3);

  float width = 0;
  at(l, 2)->lineWidth = 9;  // the mark does not count
  ASSERT_EQ(zpTLSelectGetLineWidth(s.get(), &width), 0);
  EXPECT_FLOAT_EQ(width, at(l, 0)->lineWidth);
  at(l, 1)->lineWidth = at(l, 0)->lineWidth + 1;
  // A mixed width is not a failure: the call still returns 0 and reports the mix as -1 in the
  // slot.
  ASSERT_EQ(zpTLSelectGetLineWidth(s.get(), &width), 0);
  EXPECT_FLOAT_EQ(width, -1);

  EXPECT_EQ(zpTLSelectGetColours(nullptr, &fill, &stroke, &fillState, &strokeState, &strokeOn), DVK_ERR_TYPE_CHECK);
  EXPECT_STREQ(dvkErrorGetMessage(), "No Text Selection");
}

TEST_F(TextAttribs, PrivateKeysMustAgreeOnEveryCharacter) {
  ZPTLine* l = placed("ab\n");
  for (int i = 0; i < 2; i++) {
    // Each character gets a dictionary of its own, so agreement rests on the value 7 and not on a
    // shared object.
    at(l, i)->privateDict = zpDictCreate(doc);
    zpDictPutInt(at(l, i)->privateDict, "FID", 7);
  }
  Sel s(zpTLSelectRange(l, 0, l, 2));  // the paragraph mark holds no key and is passed over
  ZPObj* v = zpTLSelectGetCharKey(s.get(), "FID");
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(zpObjGetInt(v), 7);
  zpDictPutInt(at(l, 1)->privateDict, "FID", 8);
  EXPECT_EQ(zpTLSelectGetCharKey(s.get(), "FID"), nullptr);
  // A key that no character holds also gives null, so null alone does not tell a missing key from
  // a mixed one.
  EXPECT_EQ(zpTLSelectGetCharKey(s.get(), "HREF"), nullptr);
}

TEST_F(TextAttribs, FontListNamesEachFontOnce) {
  ZPTLine* l = placed("abc\n");
  ZPFont* unnamed = named("X");
  // Only this font's dict pointer is replaced; the fixture font keeps its own dictionary.
  unnamed->dict = zpDictCreate(doc);  // neither BaseFont nor Name
  at(l, 1)->font = unnamed;
  Sel s(zpTLSelectRange(l, 0, l, 3));
  int32_t count = 0;
  ZPFontListEntry* list = zpTLSelectGetFontList(doc, s.get(), &count);
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(count, 2);
  // Listing the fonts is not a pure read: a font without a name gets a Name entry written into its
  // dictionary.
  ZPObj* made = zpDictProbe(unnamed->dict, "Name");
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->kind, ZPOBJ_NAME);
  // Only the nine letters of the prefix are compared, so whatever follows them is left open.
  EXPECT_EQ(strncmp(zpNameGetStr(made->payload.name), "type3Font", 9), 0);
  bool sawFixtureFont = false;
  // The whole list is searched, so the test does not depend on the order of its entries.
  for (int32_t i = 0; i < count; i++) sawFixtureFont |= zpFontListGetFontAt(list, i) == font;
  EXPECT_TRUE(sawFixtureFont);
  zpFontListFree(list, count);
}

TEST_F(TextAttribs, DecorationsMustCoverEveryCharacter) {
  ZPTLine* l = placed("ab\n");
  ZPTextDecoration under{}, plain{};
  zpTDSetOn(&under, ZPTD_UNDER, 1);
  Sel s(zpTLSelectRange(l, 0, l, 2));  // the mark carries no record and is passed over
  EXPECT_EQ(zpTLSelectHasDecoration(s.get(), ZPTD_UNDER), 0);  // no record at the start
  at(l, 0)->decorations = &under;
  at(l, 1)->decorations = &under;
  EXPECT_EQ(zpTLSelectHasDecoration(s.get(), ZPTD_UNDER), 1);
  EXPECT_EQ(zpTLSelectHasDecoration(s.get(), ZPTD_STRIKE), 0);
  // A record that is present but has nothing switched on breaks the cover just as a missing one
  // does.
  at(l, 1)->decorations = &plain;
  EXPECT_EQ(zpTLSelectHasDecoration(s.get(), ZPTD_UNDER), 0);
  // The records are locals while the characters outlive this body, so the pointers are cleared
  // before they would dangle.
  at(l, 0)->decorations = at(l, 1)->decorations = nullptr;  // the records are this test's
}

TEST_F(TextAttribs, TheGalleyDictionaryIsTheBoxs) {
  std::vector<ZPTLine*> c = placedChain({"ab\n"});
  ZPTextGalley* g = box(c);
  Sel s(zpTLSelectRange(c[0], 0, c[0], 1));
  ZPDict* d = zpTLSelectGetGalleyDict(s.get());
  ASSERT_NE(d, nullptr) << dvkErrorGetMessage();
  // The pointers are compared: the result is the box's own dictionary and not a copy, so a write
  // through it would change the box.
  EXPECT_EQ(d, zpGalleyGetAttribs(&g->group.header));
  EXPECT_EQ(zpTLSelectGetGalleyDict(nullptr), nullptr);
}

}  // namespace
