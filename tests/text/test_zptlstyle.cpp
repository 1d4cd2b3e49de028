#include <algorithm>
#include <cmath>
#include <cstdio>
#include <regex>
#include <string>

#include "document/zpdoc_state.h"
#include "edit/zpselect.h"
#include "pdf/zpfarray.h"
#include "pdf/zpfdict.h"
#include "test_zptline_fixture.h"
#include "text/zpstyle.h"
#include "text/zptlstyle.h"

namespace {

class ParaAttrTest : public TextLineTest {
 protected:
  // A named paragraph style: a Para dict without Parent.
  ZPDict* named(const char* key = nullptr, float value = 0) {
    ZPDict* d = zpDictCreate(doc);
    EXPECT_NE(d, nullptr);
    zpDictPutName(d, "Type", "Para");
    if (key) zpStyleSetReal(d, key, value);
    return d;
  }

  // The paragraph dict of a line's own mark.
  static ZPText* markOf(ZPTLine* l) { return zpVisualAsText(l->chars[l->count - 1]); }

  static float realOf(ZPDict* d, const char* key) {
    ZPObj* v = zpDictFind(d, zpNameIntern(key)) ? zpStyleGetObj(d, key) : nullptr;
    return v ? zpObjGetReal(v) : NAN;
  }

  static void clearFlags(const std::vector<ZPTLine*>& lines) {
    for (ZPTLine* l : lines) l->needsReflow = l->needsRepaint = 0;
  }
};

TEST_F(ParaAttrTest, EveryLineOfAParagraphFindsTheFirstMarkOfItsEndRun) {
  std::vector<ZPTLine*> c = chain({"ab", "cd\n\n", "ef\1", "gh"});
  ZPDict* d = named();
  ZPText* first = zpVisualAsText(c[1]->chars[2]);
  first->paraStyle = d;
  for (ZPTLine* l : {c[0], c[1]}) {
    ZPVisual* mark = nullptr;
    EXPECT_EQ(zpTLGetParaAttribs(l, &mark), d);
    EXPECT_EQ(mark, &first->header);
  }
  // A provisional mark ends a paragraph too; without a dict it gives none, but names the mark.
  ZPVisual* mark = nullptr;
  EXPECT_EQ(zpTLGetParaAttribs(c[2], &mark), nullptr);
  EXPECT_EQ(mark, c[2]->chars[2]);
  // No mark ahead.
  EXPECT_EQ(zpTLGetParaAttribs(c[3], &mark), nullptr);
  EXPECT_EQ(mark, nullptr);
  EXPECT_EQ(zpTLGetParaAttr(c[3], "TextAlign"), nullptr);
  EXPECT_EQ(zpTLGetParaReal(c[3], "Leading"), 0);
}

TEST_F(ParaAttrTest, ReadersResolveThroughTheParentChain) {
  std::vector<ZPTLine*> c = chain({"ab\n"});
  ZPDict* style = named("Leading", 1.5f);
  zpDictPutName(style, "LeadingMode", "Exactly");
  zpStyleSetInt(style, "NoHyphenate", 1);
  zpStyleSetInt(style, "SpaceAfter", 6);
  zpDictPutName(style, "TextAlign", "Center");
  markOf(c[0])->paraStyle = zpStyleDeriveFromPara(style);
  EXPECT_FLOAT_EQ(zpTLGetParaReal(c[0], "Leading"), 1.5f);
  EXPECT_FLOAT_EQ(zpTLGetParaReal(c[0], "SpaceAfter"), 6.0f);   // an integer converted
  EXPECT_FLOAT_EQ(zpTLGetParaReal(c[0], "TextAlign"), 0.0f);    // not a number
  EXPECT_EQ(zpTLGetNoHyphenate(c[0]), 1);
  EXPECT_STREQ(zpNameGetStr(zpTLGetLeadingMode(c[0])), "Exactly");
  EXPECT_STREQ(zpNameGetStr(zpTLGetParaAttr(c[0], "TextAlign")->payload.name), "Center");
}

TEST_F(ParaAttrTest, SettingAKeyOfANamedStyleGivesTheMarkAPrivateDict) {
  std::vector<ZPTLine*> c = chain({"ab", "cd\n", "ef", "gh\n", "ij\n"});
  ZPDict* style = named();
  zpDictPutName(style, "TextAlign", "Start");
  markOf(c[1])->paraStyle = style;
  clearFlags(c);
  int32_t undo = zpDocGetUndoCount(doc);
  ZPObj center{};
  center.kind = ZPOBJ_NAME;
  center.payload.name = zpNameIntern("Center");
  ZPSelect* select = zpDocGetSelect(doc);
  ASSERT_EQ(zpSelectUndoBegin(select, "align"), 0);
  ASSERT_EQ(zpTLSetParaAttr(c[1], "TextAlign", &center), 0) << dvkErrorGetMessage();
  zpSelectUndoEndMark(select);
  ZPDict* own = markOf(c[1])->paraStyle;
  ASSERT_NE(own, style);
  EXPECT_EQ(zpStyleGetParent(own), style);
  EXPECT_STREQ(zpNameGetStr(zpStyleGetName(style, "TextAlign")), "Start");
  EXPECT_EQ(zpTLGetParaAlign(c[0]), 'C');
  EXPECT_GT(zpDocGetUndoCount(doc), undo);
  // The paragraph's first line and the next paragraph's first line are to be laid out again.
  EXPECT_EQ(c[0]->needsReflow, 1);
  EXPECT_EQ(c[2]->needsReflow, 1);
  EXPECT_EQ(c[4]->needsReflow, 0);
  // Undo gives the mark the named style back.
  zpUndoInfoFree(zpSelectUndo(select));
  EXPECT_EQ(markOf(c[1])->paraStyle, style);
  EXPECT_EQ(zpTLGetParaAlign(c[0]), 'L');
}

TEST_F(ParaAttrTest, AlignmentIsInheritedAndSetWithoutTouchingTheSharedStyle) {
  std::vector<ZPTLine*> c = chain({"ab\n", "cd\n"});
  ZPDict* style = named();
  zpDictPutName(style, "TextAlign", "End");
  markOf(c[0])->paraStyle = zpStyleDeriveChild(style);
  markOf(c[1])->paraStyle = style;
  EXPECT_EQ(zpTLGetParaAlign(c[0]), 'R');  // through the Parent chain
  ASSERT_EQ(zpTLSetParaAlign(c[1], 'F'), 0) << dvkErrorGetMessage();
  EXPECT_EQ(zpTLGetParaAlign(c[1]), 'F');
  EXPECT_STREQ(zpNameGetStr(zpStyleGetName(style, "TextAlign")), "End");
  EXPECT_EQ(zpTLGetParaAlign(c[0]), 'R');
}

TEST_F(ParaAttrTest, UnchangedValuesEditCountAndReflowRecordNothing) {
  std::vector<ZPTLine*> c = chain({"ab\n", "cd\n"});
  ZPDict* style = named("Leading", 1.2f);
  markOf(c[0])->paraStyle = zpStyleDeriveFromPara(style);
  ZPDict* own = markOf(c[0])->paraStyle;
  clearFlags(c);
  int32_t undo = zpDocGetUndoCount(doc);

  // The value it inherits already.
  ASSERT_EQ(zpTLSetParaRealAttr(c[0], "Leading", 1.2f), 0);
  EXPECT_EQ(zpDictFind(own, zpNameIntern("Leading")), nullptr);
  EXPECT_EQ(zpDocGetUndoCount(doc), undo);
  EXPECT_EQ(c[0]->needsReflow + c[1]->needsReflow, 0);

  // EditCount is recorded but lays nothing out again.
  ZPObj n{};
  n.kind = ZPOBJ_INT;
  n.payload.i = 3;
  ASSERT_EQ(zpTLSetParaAttr(c[0], "EditCount", &n), 0);
  EXPECT_EQ(zpStyleGetInt(own, "EditCount"), 3);
  EXPECT_EQ(zpDocGetUndoCount(doc), undo + 1);
  EXPECT_EQ(c[0]->needsReflow + c[1]->needsReflow, 0);

  // While a reflow runs the value is stored without an undo record.
  zpDocSetReflowing(doc, 1);
  ASSERT_EQ(zpTLSetParaRealAttr(c[0], "SpaceAfter", 4), 0);
  zpDocSetReflowing(doc, 0);
  EXPECT_FLOAT_EQ(realOf(own, "SpaceAfter"), 4.0f);
  EXPECT_EQ(zpDocGetUndoCount(doc), undo + 1);

  // A paragraph without a dict is refused and keeps none.
  ZPObj v{};
  v.kind = ZPOBJ_INT;
  dvkErrorClear();
  EXPECT_EQ(zpTLSetParaAttr(c[1], "SpaceAfter", &v), 0);
  EXPECT_EQ(markOf(c[1])->paraStyle, nullptr);
}

TEST_F(ParaAttrTest, RealsAreStoredRoundedToThreeDecimals) {
  std::vector<ZPTLine*> c = chain({"ab\n"});
  markOf(c[0])->paraStyle = zpStyleDeriveFromPara(named());
  struct {
    float in, out;
  } cases[] = {{1.23456f, 1.235f}, {-0.0004f, 0.0f}, {12.0f, 12.0f}, {0.0015f, 0.002f},
               // negative values round by their size too: a hanging indent of -7 stays -7
               {-7.0f, -7.0f}, {-1.23456f, -1.235f}};
  for (auto& k : cases) {
    SCOPED_TRACE(k.in);
    ASSERT_EQ(zpTLSetParaRealAttr(c[0], "TextIndent", k.in), 0);
    EXPECT_NEAR(zpTLGetParaReal(c[0], "TextIndent"), k.out, 1e-6);
  }
}

TEST_F(ParaAttrTest, NudgingLeadingStepsByTheMode) {
  struct {
    const char* mode;  // NULL: no LeadingMode and no Leading
    float leading;
    int up;
    float expected;
  } cases[] = {{"Auto", 1.2f, 1, 1.32f},   {"Auto", 1.2f, 0, 1.08f},   {"Exactly", 14, 0, 13},
               {"AtLeast", 10, 1, 11},     {nullptr, 0, 1, 1.32f},     {"Other", 7, 1, 7}};
  for (auto& k : cases) {
    SCOPED_TRACE(k.mode ? k.mode : "(none)");
    std::vector<ZPTLine*> c = chain({"ab\n"});
    ZPDict* d = zpStyleDeriveFromPara(named());
    if (k.mode) {
      zpDictPutName(d, "LeadingMode", k.mode);
      zpStyleSetReal(d, "Leading", k.leading);
    }
    markOf(c[0])->paraStyle = d;
    int up = k.up;
    ASSERT_EQ(zpTLNudgeLeading(c[0], d, &up), 0);
    EXPECT_NEAR(zpTLGetParaReal(c[0], "Leading"), k.expected, 1e-4);
  }
}

TEST_F(ParaAttrTest, LeadingConvertsBetweenAutoAndExactlyByTheScaledSize) {
  ZPTextGalley galley{};
  galley.textScale = 2;
  ZPTLine* l = line("ab\n", nullptr, &galley);
  markOf(l)->paraStyle = zpStyleDeriveFromPara(named("Leading", 1.2f));
  l->size = 20;  // 10 in the galley's unscaled text

  EXPECT_EQ(zpTLLeadingToAuto(l), 0);  // already Auto (no mode)
  EXPECT_EQ(zpTLLeadingToExactly(l), 1);
  EXPECT_STREQ(zpNameGetStr(zpTLGetLeadingMode(l)), "Exactly");
  EXPECT_NEAR(zpTLGetParaReal(l, "Leading"), 12, 1e-4);
  EXPECT_EQ(zpTLLeadingToExactly(l), 0);
  EXPECT_EQ(zpTLLeadingToAuto(l), 1);
  EXPECT_STREQ(zpNameGetStr(zpTLGetLeadingMode(l)), "Auto");
  EXPECT_NEAR(zpTLGetParaReal(l, "Leading"), 1.2, 1e-4);
  // A line without size changes nothing.
  l->size = 0;
  EXPECT_EQ(zpTLLeadingToExactly(l), 0);
  EXPECT_STREQ(zpNameGetStr(zpTLGetLeadingMode(l)), "Auto");
  l->galley = nullptr;
}

TEST_F(ParaAttrTest, SuperScriptGoesIntoTheCharactersOwnDict) {
  std::vector<ZPTLine*> c = chain({"abc\n"});
  ZPText* a = zpVisualAsText(c[0]->chars[0]);
  ZPText* b = zpVisualAsText(c[0]->chars[1]);
  int32_t undo = zpDocGetUndoCount(doc);
  // Without a dict the character gets a private one.
  ASSERT_EQ(zpTLSetCharAttrib(c[0], &a->header, 1), 0) << dvkErrorGetMessage();
  ASSERT_NE(a->textAttribs, nullptr);
  EXPECT_EQ(zpStyleGetInt(a->textAttribs, "SuperScript"), 1);
  EXPECT_EQ(zpDocGetUndoCount(doc), undo + 1);
  ASSERT_EQ(zpTLSetCharAttrib(c[0], &a->header, 1), 0);
  EXPECT_EQ(zpDocGetUndoCount(doc), undo + 1);

  // A shared dict stays as it was: the character gets one derived from it.
  ZPDict* shared = named();
  b->textAttribs = shared;
  ASSERT_EQ(zpTLSetCharAttrib(c[0], &b->header, -1), 0);
  EXPECT_NE(b->textAttribs, shared);
  EXPECT_EQ(zpStyleGetParent(b->textAttribs), shared);
  EXPECT_EQ(zpStyleGetInt(b->textAttribs, "SuperScript"), -1);
  EXPECT_EQ(zpDictFind(shared, zpNameIntern("SuperScript")), nullptr);
  // Undo gives the character the shared dict back.
  ZPSelect* select = zpDocGetSelect(doc);
  ASSERT_EQ(zpSelectUndoBegin(select, "raise"), 0);
  ZPText* d = zpVisualAsText(c[0]->chars[2]);
  d->textAttribs = shared;
  ASSERT_EQ(zpTLSetCharAttrib(c[0], &d->header, 1), 0);
  zpSelectUndoEndMark(select);
  zpUndoInfoFree(zpSelectUndo(select));
  EXPECT_EQ(d->textAttribs, shared);
}

TEST_F(ParaAttrTest, NewDictGoesToTheMarkMadeWhenMissing) {
  std::vector<ZPTLine*> c = chain({"ab", "cd"});
  clearFlags(c);
  // Nothing to give: no mark is made.
  ASSERT_EQ(zpTLSetParaAttribs(c[0], nullptr), 0);
  EXPECT_EQ(c[1]->count, 2);
  ZPDict* d = named();
  ASSERT_EQ(zpTLSetParaAttribs(c[0], d), 0) << dvkErrorGetMessage();
  ASSERT_TRUE(zpTLIsParaMarkAt(c[1], c[1]->count - 1));
  EXPECT_EQ(zpTLGetParaAttribs(c[0], nullptr), d);
  EXPECT_EQ(c[1]->needsReflow, 1);
  EXPECT_EQ(c[1]->needsRepaint, 1);
  // With a mark in place the mark takes the dict; no second mark is made.
  int32_t count = c[1]->count;
  ZPDict* e = named();
  ASSERT_EQ(zpTLSetParaAttribs(c[1], e), 0);
  EXPECT_EQ(c[1]->count, count);
  EXPECT_EQ(zpTLGetParaAttribs(c[0], nullptr), e);
}

TEST_F(ParaAttrTest, FontOfTheFirstCharacterGoesIntoAPrivateDict) {
  std::vector<ZPTLine*> c = chain({"ab\n"});
  ZPDict* style = named("FontSize", 24);
  markOf(c[0])->paraStyle = style;
  ASSERT_EQ(zpTLSetParaFontFromFirstChar(c[0]), 0) << dvkErrorGetMessage();
  ZPDict* own = markOf(c[0])->paraStyle;
  ASSERT_NE(own, style);
  EXPECT_EQ(zpStyleGetFont(own), font);
  EXPECT_FLOAT_EQ(zpTLGetParaReal(c[0], "FontSize"), 10);
  EXPECT_FLOAT_EQ(realOf(style, "FontSize"), 24);
  // Without a colour catalogue the swatches are the defaults.
  EXPECT_EQ(zpStyleGetIntDef(own, "FSwatch", 99), 0);
  EXPECT_EQ(zpStyleGetIntDef(own, "SSwatch", 99), -1);
}

TEST_F(ParaAttrTest, SqueezeLimitsOnlyWiden) {
  std::vector<ZPTLine*> c = chain({"ab\n"});
  ZPDict* d = zpStyleDeriveFromPara(named("MinCharSqueeze", 0.9f));
  markOf(c[0])->paraStyle = d;
  float lim[4] = {7, 7, 7, 7};
  zpTLGetSqueezeLimits(c[0], &lim[0], &lim[1], &lim[2], &lim[3]);
  EXPECT_FLOAT_EQ(lim[0], 0.9f);
  EXPECT_FLOAT_EQ(lim[1], 7);  // absent: the caller's value stays

  zpTLWidenSqueezeLimits(c[0], 0.95f, 1.1f, 0.8f, 0.99f);
  EXPECT_NEAR(zpTLGetParaReal(c[0], "MinCharSqueeze"), 0.9, 1e-6);  // 0.95 is not below 0.9
  EXPECT_NEAR(zpTLGetParaReal(c[0], "MaxCharSqueeze"), 1.1, 1e-6);
  EXPECT_NEAR(zpTLGetParaReal(c[0], "MinWordSqueeze"), 0.8, 1e-6);
  EXPECT_EQ(zpDictFind(d, zpNameIntern("MaxWordSqueeze")), nullptr);  // 0.99 is not above 1
}

TEST_F(ParaAttrTest, StatRecordSettlesToTheMostFrequentValue) {
  ZPDict* d = named();
  for (float v : {3.0f, 1.0f, 2.0f, 2.0002f, 1.0003f, 5.0f})
    ASSERT_EQ(zpStatRecordAdd(d, v), 0);
  // 1 and 2 both count twice: the first listed wins.
  ASSERT_EQ(zpStatRecordAddFonts("Para", d, "SpaceAfter"), 0);
  EXPECT_FLOAT_EQ(realOf(d, "SpaceAfter"), 1.0f);
  EXPECT_EQ(zpDictFind(d, zpNameIntern("StatRecord")), nullptr);
  // Without a record nothing is stored.
  ZPDict* e = named();
  ASSERT_EQ(zpStatRecordAddFonts("Para", e, "SpaceAfter"), 0);
  EXPECT_EQ(zpDictFind(e, zpNameIntern("SpaceAfter")), nullptr);

  // The document settles its anonymous paragraph dicts through the same tally.
  ZPDict* anon = zpStyleDeriveFromPara(named());
  ASSERT_NE(anon, nullptr);
  ASSERT_EQ(zpStatRecordAdd(anon, 4.5f), 0);
  ASSERT_EQ(zpDocSettleAnonSpaceAfter(doc), 0);
  EXPECT_FLOAT_EQ(realOf(anon, "SpaceAfter"), 4.5f);
  EXPECT_EQ(zpDictFind(anon, zpNameIntern("StatRecord")), nullptr);

  EXPECT_EQ(zpTLSettleSpaceAfter(nullptr), 0);
}

TEST_F(ParaAttrTest, ContentGetsOnePropertyBlockPerDictAndLineMarks) {
  ZPTextGalley galley{};
  // a b soft-hyphen | c d mark | e break | f mark (one paragraph dict for all three) | g mark (another)
  ZPTLine* l0 = line("ab-", nullptr, &galley);
  ZPTLine* l1 = line("cd\n", l0);
  ZPTLine* l2 = line("e\r", l1);
  ZPTLine* l3 = line("f\n", l2);
  ZPTLine* l4 = line("g\n", l3);
  galley.firstLine = l0;
  ZPDict* soft = zpDictCreate(doc);
  zpStyleSetInt(soft, "SoftHyphen", 1);
  zpVisualAsText(l0->chars[2])->textAttribs = soft;
  l0->hasTabTrailers = 1;
  ZPDict* style = named();
  ZPDict* shared = zpStyleDeriveFromPara(style);
  ZPDict* other = zpStyleDeriveFromPara(style);
  markOf(l1)->paraStyle = shared;
  markOf(l3)->paraStyle = shared;
  markOf(l4)->paraStyle = other;
  ASSERT_EQ(zpStatRecordAdd(shared, 2), 0);

  FILE* f = tmpfile();
  ASSERT_NE(f, nullptr);
  ZPTLParaMarkState state{&galley, nullptr};
  std::vector<int> results;
  for (ZPTLine* l : {l0, l1, l2, l3, l4})
    for (int32_t i = 0; i < l->count; i++) results.push_back(zpTLWriteParaMarks(f, page, l->chars[i], &state));
  // A character outside the galley writes nothing.
  ZPText* stray = ch('z');
  EXPECT_EQ(zpTLWriteParaMarks(f, page, &stray->header, &state), 0);
  std::string out(size_t(ftell(f)), '\0');
  rewind(f);
  ASSERT_EQ(fread(out.data(), 1, out.size(), f), out.size());
  fclose(f);

  std::regex expected(
      "/DravikObject <<\n/Type /Para\n/Name /(\\w+)\n>> DP\n"
      "/LineHyphen MP\n/TabTrailers MP\n"
      "/LineBreak MP\n"
      "/DravikObject <<\n/Type /Para\n/Name /(\\w+)\n>> DP\n");
  std::smatch m;
  ASSERT_TRUE(std::regex_match(out, m, expected)) << out;
  EXPECT_NE(m[1], m[2]);
  EXPECT_EQ(std::count(results.begin(), results.end(), 1), 2);
  EXPECT_EQ(results[0], 1);
  // The statistics never reach the file, and the paragraph's style becomes a named style.
  EXPECT_EQ(zpDictFind(shared, zpNameIntern("StatRecord")), nullptr);
  ZPArray* styles = zpDocGetNamedStyles(doc, zpNameIntern("Para"));
  ASSERT_NE(styles, nullptr);
  EXPECT_EQ(zpArrayGetCount(styles), 1);
  for (ZPTLine* l : {l0, l1, l2, l3, l4}) l->galley = nullptr;
}

}  // namespace
