// Changing character attributes of a text selection: each setter changes what it names on the
// selected characters only, and undoing its group gives every value back.
#include <gtest/gtest.h>

#include <functional>

#include "content/zpcolour.h"
#include "edit/test_zptlselect_fixture.h"
#include "edit/zpselect.h"
#include "edit/zptlselect_set.h"
#include "edit/zptlselect_attribs.h"
#include "fonts/zpfontlist.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfobject.h"
#include "text/zptldecorate.h"
#include "document/zpdoc_state.h"

namespace {

class SetCharAttrs : public TextSelectTest {
 protected:
  // Runs the change in an undo group of its own.
  int grouped(const std::function<int()>& change) {
    if (int rc = zpSelectUndoBegin(select, "attrs")) return rc;
    int rc = change();
    zpSelectUndoEndMark(select);
    return rc;
  }
  static ZPText* at(ZPTLine* l, int i) { return zpVisualAsText(l->chars[i]); }
};

struct AttrCase {
  const char* name;
  std::function<int(ZPTLSelect*)> set;
  std::function<float(const ZPText*)> get;
  float want;
};

TEST_F(SetCharAttrs, EachSetterChangesTheSelectionAndUndoGivesItBack) {
  const AttrCase cases[] = {
      {"char spacing", [](ZPTLSelect* s) { return zpTLSelectSetCharSpaceX(s, 100, 2); },
       [](const ZPText* t) { return t->charSpacing; }, 1.0f},  // 100 thousandths of 10 pt
      {"char spacing increment",
       [](ZPTLSelect* s) {
         int rc = zpTLSelectSetCharSpaceX(s, 100, 2);
         return rc ? rc : zpTLSelectSetCharSpace(s, 0, 2, 20);
       },
       [](const ZPText* t) { return t->charSpacing; }, 1.2f},
      {"word spacing", [](ZPTLSelect* s) { return zpTLSelectSetWordSpace(s, 50, 2); },
       [](const ZPText* t) { return t->wordSpacing; }, 0.5f},
      {"horizontal scale", [](ZPTLSelect* s) { return zpTLSelectSetHorizScale(s, 80); },
       [](const ZPText* t) { return t->horizontalScale; }, 80.0f},
      {"text rise", [](ZPTLSelect* s) { return zpTLSelectSetTextRise(s, 3); },
       [](const ZPText* t) { return t->rise; }, 3.0f},
      {"font size", [](ZPTLSelect* s) { return zpTLSelectSetFontSize(s, 14); },
       [](const ZPText* t) { return t->fontSize; }, 14.0f},
      {"underline", [](ZPTLSelect* s) { return zpTLSelectSetDecorationSlot(s, 0, 1); },
       [](const ZPText* t) { return float(zpTDIsOn(zpTextGetDecoration(&t->header), 0)); }, 1.0f},
  };
  for (const AttrCase& c : cases) {
    SCOPED_TRACE(c.name);
    ZPTLine* l = placed("abcd\n", nullptr, 200);
    std::vector<float> before, xs;
    for (int i = 0; i < 4; i++) {
      before.push_back(c.get(at(l, i)));
      xs.push_back(at(l, i)->matrix.e);
    }
    Sel s(zpTLSelectRange(l, 1, l, 2));
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(grouped([&] { return c.set(s.get()); }), 0) << dvkErrorGetMessage();
    EXPECT_FLOAT_EQ(c.get(at(l, 0)), before[0]);
    EXPECT_FLOAT_EQ(c.get(at(l, 1)), c.want);
    EXPECT_FLOAT_EQ(c.get(at(l, 2)), c.want);
    EXPECT_FLOAT_EQ(c.get(at(l, 3)), before[3]);
    ASSERT_TRUE(undo());
    for (int i = 0; i < 4; i++) {
      EXPECT_FLOAT_EQ(c.get(at(l, i)), before[size_t(i)]) << "character " << i;
      // Characters after the change stand where they stood.
      EXPECT_FLOAT_EQ(at(l, i)->matrix.e, xs[size_t(i)]) << "character " << i;
    }
  }
}

TEST_F(SetCharAttrs, FillColourIsOneLabelledStepThatPassesOverMarks) {
  ZPTLine* l = placed("ab\n");
  ZPColour before = at(l, 0)->fillColour;
  Sel s(zpTLSelectRange(l, 0, l, 2));
  ZPColour red{};
  zpColourSetRGB(&red, 1, 0, 0);
  red.useMark = -3;
  ASSERT_EQ(zpTLSelectSetFillColour(s.get(), &red, 0), 0) << dvkErrorGetMessage();
  EXPECT_STREQ(zpSelectUndoGetLabel(select), "change colour");
  for (int i = 0; i < 2; i++) {
    EXPECT_EQ(at(l, i)->fillColour.kind, ZP_CS_DEVICE_RGB);
    EXPECT_FLOAT_EQ(at(l, i)->fillColour.components[0], 1);
    EXPECT_FLOAT_EQ(at(l, i)->fillColour.components[1], 0);
  }
  EXPECT_EQ(at(l, 2)->font, control);
  EXPECT_NE(at(l, 2)->fillColour.kind == ZP_CS_DEVICE_RGB && at(l, 2)->fillColour.components[0] == 1, true);
  ASSERT_TRUE(undo());
  EXPECT_EQ(at(l, 0)->fillColour.kind, before.kind);
  EXPECT_FLOAT_EQ(at(l, 0)->fillColour.components[0], before.components[0]);

  // Removing the fill takes the paint away and undo puts it back.
  ASSERT_EQ(zpTLSelectRemoveFill(s.get()), 0) << dvkErrorGetMessage();
  EXPECT_FALSE(zpVisualIsFilled(&at(l, 0)->header));
  ASSERT_TRUE(undo());
  EXPECT_TRUE(zpVisualIsFilled(&at(l, 0)->header));
}

TEST_F(SetCharAttrs, FontChangeMapsCodesAndUndoesToTheOldFont) {
  ZPFont* other = nullptr;
  for (const char* name : {"DejaVuSans", "LiberationSans"})
    if (!other) other = zpSystemFindFont(doc, name);
  if (!other) GTEST_SKIP() << "neither DejaVu Sans nor Liberation Sans is installed";
  ZPTLine* l = placed("ab\n");
  Sel s(zpTLSelectRange(l, 0, l, 1));
  int changed = 0;
  ASSERT_EQ(grouped([&] { return zpTLSelectSetFont(s.get(), other, 0, 0, &changed); }), 0);
  EXPECT_EQ(dvkErrorGetCode(), 0) << dvkErrorGetMessage();
  EXPECT_EQ(changed, 1);
  EXPECT_EQ(at(l, 0)->font, other);
  EXPECT_EQ(at(l, 1)->font, other);
  EXPECT_EQ(at(l, 0)->chars->chars[0].code, 'a');
  EXPECT_EQ(at(l, 2)->font, control);  // the paragraph mark keeps the control font
  ASSERT_TRUE(undo());
  EXPECT_EQ(at(l, 0)->font, font);
  EXPECT_EQ(at(l, 1)->font, font);

  // Keeping codes: the characters only take the font.
  changed = 0;
  ASSERT_EQ(grouped([&] { return zpTLSelectSetFont(s.get(), other, 1, 0, &changed); }), 0);
  EXPECT_EQ(changed, 1);
  EXPECT_EQ(at(l, 1)->font, other);
  EXPECT_EQ(at(l, 1)->chars->chars[0].code, 'b');
}

TEST_F(SetCharAttrs, LineWidthStrokesAndChangeStampsReachEveryCharacter) {
  ZPTLine* l = placed("ab\n");
  Sel s(zpTLSelectRange(l, 0, l, 1));
  ASSERT_EQ(zpTLSelectSetLineWidth(s.get(), 0.5f), 0);
  EXPECT_FLOAT_EQ(at(l, 0)->lineWidth, 0.5f);
  EXPECT_EQ(at(l, 0)->renderMode & ZPTEXT_RENDER_MODE_MASK, 2);  // filled and stroked

  zpDocChanges(doc)->changeNumber = 7;
  ASSERT_EQ(grouped([&] { return zpTLSelectMarkChanged(s.get(), 0); }), 0) << dvkErrorGetMessage();
  EXPECT_EQ(at(l, 0)->ci, 7);
  EXPECT_EQ(at(l, 1)->ci, 7);
}

TEST_F(SetCharAttrs, SuperscriptTwiceStaysAtItsScaleAndNormalGivesTheSizeBack) {
  ZPTLine* l = placed("abcd\n");
  Sel s(zpTLSelectRange(l, 1, l, 2));
  for (int pass = 0; pass < 2; pass++) {
    SCOPED_TRACE(pass);
    ASSERT_EQ(grouped([&] { return zpTLSelectSetSuperScript(s.get(), 1); }), 0) << dvkErrorGetMessage();
    for (int i : {1, 2}) {
      EXPECT_FLOAT_EQ(at(l, i)->fontSize, 6.25f);  // 0.625 of 10, not of 6.25
      EXPECT_FLOAT_EQ(at(l, i)->rise, 0.5f);
      EXPECT_EQ(zpTLCharGetScript(at(l, i)), 1);
    }
    EXPECT_FLOAT_EQ(at(l, 0)->fontSize, 10);
  }
  // Subscript from superscript goes through normal first.
  ASSERT_EQ(grouped([&] { return zpTLSelectSetSuperScript(s.get(), -1); }), 0) << dvkErrorGetMessage();
  EXPECT_FLOAT_EQ(at(l, 1)->fontSize, 6.25f);
  EXPECT_FLOAT_EQ(at(l, 1)->rise, -0.5f);
  ASSERT_EQ(grouped([&] { return zpTLSelectSetSuperScript(s.get(), 0); }), 0) << dvkErrorGetMessage();
  EXPECT_FLOAT_EQ(at(l, 1)->fontSize, 10);
  EXPECT_FLOAT_EQ(at(l, 1)->rise, 0);
  EXPECT_EQ(zpTLCharGetScript(at(l, 1)), 0);
  // Each step is one undo step: back to subscript.
  ASSERT_TRUE(undo());
  EXPECT_FLOAT_EQ(at(l, 1)->fontSize, 6.25f);
  EXPECT_FLOAT_EQ(at(l, 1)->rise, -0.5f);
  EXPECT_EQ(zpTLCharGetScript(at(l, 1)), -1);
}

TEST_F(SetCharAttrs, PrivateKeysShareDictionariesButFieldIdsDoNot) {
  ZPTLine* l = placed("abc\n");
  ZPDict* shared = zpDictCreate(doc);
  ZPObj one, two, href, none{};
  zpObjSetInt(1, &one);
  zpObjSetInt(2, &two);
  zpObjSetName("http://x.test/", &href);
  ASSERT_EQ(zpDictPut(shared, zpNameIntern("FID"), &one), 0);
  for (int i = 0; i < 3; i++) at(l, i)->privateDict = shared;
  Sel ab(zpTLSelectRange(l, 0, l, 1));
  // Another key changes the shared dictionary, for c too.
  ASSERT_EQ(zpTLSelectSetCharKey(ab.get(), "HREF", &href), 0);
  EXPECT_NE(zpDictProbe(at(l, 2)->privateDict, "HREF"), nullptr);
  // A different field id gives the selected characters a copy: c keeps field 1.
  ASSERT_EQ(zpTLSelectSetCharKey(ab.get(), "FID", &two), 0);
  EXPECT_EQ(zpDictProbe(at(l, 0)->privateDict, "FID")->payload.i, 2);
  EXPECT_EQ(zpDictProbe(at(l, 1)->privateDict, "FID")->payload.i, 2);
  EXPECT_EQ(zpDictProbe(at(l, 2)->privateDict, "FID")->payload.i, 1);
  // An empty value removes the key.
  ASSERT_EQ(zpTLSelectSetCharKey(ab.get(), "FID", &none), 0);
  EXPECT_EQ(zpDictProbe(at(l, 0)->privateDict, "FID"), nullptr);
  EXPECT_EQ(zpDictProbe(at(l, 2)->privateDict, "FID")->payload.i, 1);
}

TEST_F(SetCharAttrs, CaseChangesAreOneUndoStepEach) {
  const struct {
    int mode;
    const char16_t* reads;
  } cases[] = {{0, u"HELLO wORLD\n"}, {1, u"hello world\n"}, {2, u"Hello World\n"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    ZPTLine* l = placed("heLLo wORLD\n");
    Sel s(zpTLSelectRange(l, 0, l, 10));
    if (c.mode == 0) s.reset(zpTLSelectRange(l, 0, l, 5));  // the first word and the space only
    ASSERT_EQ(grouped([&] { return zpTLSelectChangeCase(s.get(), c.mode); }), 0) << dvkErrorGetMessage();
    EXPECT_EQ(text(l), c.reads);
    ASSERT_TRUE(undo());
    EXPECT_EQ(text(l), u"heLLo wORLD\n");
  }
}

TEST_F(SetCharAttrs, NothingIsChangedWithoutASelection) {
  EXPECT_EQ(zpTLSelectSetFontSize(nullptr, 12), 0);
  EXPECT_EQ(zpTLSelectSetHorizScale(nullptr, 50), 0);
  ZPTLine* l = placed("ab\n");
  Sel s(zpTLSelectRange(l, 0, l, 1));
  EXPECT_EQ(zpTLSelectSetHorizScale(s.get(), 0), DVK_ERR_OUT_OF_RANGE);
  EXPECT_EQ(zpTLSelectSetDecorationSlot(s.get(), 2, 1), DVK_ERR_INVALID_ARG);
  EXPECT_EQ(zpTLSelectChangeCase(s.get(), 3), DVK_ERR_INVALID_ARG);
}

}  // namespace
