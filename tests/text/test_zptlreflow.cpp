// The reflow driver's own steps on lines and boxes made in the test: splitting at paragraph marks,
// vertical alignment, shifting lines, baseline misfits, overset state, derived paragraph styles,
// the least forms of bidirectional text, shaping and lists, font problems and the layout switches.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "document/zpdoc_state.h"
#include "text/zptlchars.h"
#include "edit/zpselect.h"
#include "pdf/zpfdict.h"
#include "pdf/zpsettings.h"
#include "test_zptline_fixture.h"
#include "text/zpbidi.h"
#include "text/zpshaping.h"
#include "text/zpstyle.h"
#include "text/zptllist.h"
#include "text/zptlreflow.h"
#include "text/zpdoclayout.h"


namespace {

TEST(ReflowNames, JustifiedCodesAndShapeErrorNames) {
  for (int code : {'A', 'F', 'f'}) EXPECT_EQ(zpAlignIsJustified(code), 1) << char(code);
  for (int code : {int('L'), int('C'), int('R'), 0, int('T')}) EXPECT_EQ(zpAlignIsJustified(code), 0) << char(code);
  const struct {
    int32_t code;
    const char* name;
  } names[] = {{0, "No Error"}, {1, "Cannot shape font"}, {2, "Error in font"}, {-1, "Error in font"}};
  for (const auto& n : names) EXPECT_STREQ(zpShapeErrorName(n.code), n.name) << n.code;
}

TEST(ReflowSwitches, LayoutSwitchesStartAtTheirDefaultsInEveryNewContext) {
  {
    ScopedGlobal global;
    ScopedZpd zpd;
    EXPECT_EQ(zpGetKeepOnPage(), 1);
    EXPECT_EQ(zpGetReflowLineMode(), 0);
    EXPECT_EQ(zpSetReflowLineMode(7), 0);
    EXPECT_EQ(zpGetReflowLineMode(), 1);
    EXPECT_EQ(zpSetKeepOnPage(0), 1);
    EXPECT_EQ(zpSetImporting(1), 0);
  }
  ScopedGlobal global;
  ScopedZpd zpd;
  EXPECT_EQ(zpGetReflowLineMode(), 0);
  EXPECT_EQ(zpGetKeepOnPage(), 1);
  EXPECT_EQ(zpGetImporting(), 0);
}

class ReflowTest : public TextLineTest {
 protected:
  ZPTextGalley* box(float top, float bottom) {
    auto* g = reinterpret_cast<ZPTextGalley*>(zpVisualCreate(page->visPool, ZPVISUAL_TEXT_GALLEY, nullptr));
    EXPECT_NE(g, nullptr);
    zpGroupSetKind(&g->group.header, ZPGROUP_TEXT);
    g->group.header.bbox = ZPRect{top, 50, bottom, 250};
    dvkRectToQuad(&g->group.header.quad, &g->group.header.bbox);
    g->vAlign = 'T';
    g->tidyCount = 1;
    return g;
  }

  // A line of the box whose rectangle runs from top to bottom, its baseline 0.2 of that above the
  // bottom, its characters placed from its start.
  ZPTLine* boxLine(const std::string& text, ZPTextGalley* g, float top, float bottom, ZPTLine* after = nullptr) {
    ZPTLine* l = line(text, after, g);
    if (!g->firstLine) g->firstLine = l;
    l->left = 50;
    l->right = 250;
    l->box = l->fullBox = ZPRect{top, 50, bottom, 250};
    dvkRectToQuad(&l->quad, &l->box);
    l->baseline = bottom + 0.2f * (top - bottom);
    l->start = ZPPoint{50, l->baseline};
    l->size = 10;
    if (l->count > 0) {
      ZPText* head = zpVisualAsText(l->chars[0]);
      head->matrix.e = 50;
      head->matrix.f = l->baseline;
      ZPPoint pen{50, l->baseline};
      zpTLPlaceCharsFrom(l, 0, &pen);
    }
    return l;
  }

  // A paragraph dict of its own for the mark ending the line.
  ZPDict* ownParaDict(ZPTLine* l) {
    ZPDict* d = zpDictCreate(doc);
    zpVisualAsText(l->chars[l->count - 1])->paraStyle = d;
    return d;
  }

  static float startX(ZPTLine* l, int32_t i) { return zpCharGetStart(&zpVisualAsText(l->chars[i])->chars->chars[0]).x; }
};

TEST_F(ReflowTest, SplitsALineAfterItsFirstInnerMark) {
  const struct {
    std::vector<std::string> before;
    std::vector<std::string> after;
  } cases[] = {
      {{"ab\ncd\n"}, {"ab\n", "cd\n"}},              // a line is added for the rest
      {{"ab\rcd", "ef\n"}, {"ab\r", "cdef\n"}},      // the rest goes in front of the next line's text
      {{"ab\ncd\r", "ef\n"}, {"ab\n", "cd\r", "ef\n"}},  // a rest that ends its line gets a line
      {{"ab\ncd\n", ""}, {"ab\n", "cd\n"}},          // an empty next line takes it as it is
      {{"ab\r\n"}, {"ab\r", "\n"}},                  // the first mark splits, even before another
      {{"abc\n", "de"}, {"abc\n", "de"}},            // a mark at the end splits nothing
  };
  for (const auto& c : cases) {
    std::vector<ZPTLine*> lines = chain(c.before);
    ZPTextGalley* g = box(700, 600);
    for (ZPTLine* l : lines) l->galley = g;
    ASSERT_EQ(zpTLSplitAtParaMarks(lines[0]), 0) << dvkErrorGetMessage();
    size_t i = 0;
    for (ZPTLine* l = lines[0]; l; l = l->next, i++) {
      keep(l);
      EXPECT_EQ(l->galley, g);
      ASSERT_LT(i, c.after.size()) << c.before[0];
      ASSERT_EQ(l->count, int32_t(c.after[i].size())) << c.before[0] << " line " << i;
      for (size_t k = 0; k < c.after[i].size(); k++)
        EXPECT_EQ(zpVisualAsText(l->chars[k])->chars->chars[0].code, uint16_t(c.after[i][k]))
            << c.before[0] << " line " << i << " char " << k;
    }
    EXPECT_EQ(i, c.after.size()) << c.before[0];
  }
}

TEST_F(ReflowTest, AlignsTextVerticallyInItsBox) {
  // A box 100 points high; text 20 points high at its top, or 120 points (more than fits).
  const struct {
    int code;
    int lines;
    float shift;
  } cases[] = {{'M', 2, -40}, {'B', 2, -80}, {'M', 12, 0}, {'B', 12, 0}, {'T', 2, 0}, {'F', 2, 0}, {0, 2, 0}};
  for (const auto& c : cases) {
    ZPTextGalley* g = box(700, 600);
    std::vector<ZPTLine*> lines;
    for (int i = 0; i < c.lines; i++)
      lines.push_back(boxLine(i + 1 < c.lines ? "ab" : "ab\n", g, 700 - 10.0f * i, 690 - 10.0f * i,
                              lines.empty() ? nullptr : lines.back()));
    std::vector<float> baselines;
    for (ZPTLine* l : lines) baselines.push_back(l->baseline);
    zpGalleyAlignVertically(g, c.code);
    for (size_t i = 0; i < lines.size(); i++)
      EXPECT_NEAR(lines[i]->baseline, baselines[i] + c.shift, 0.001) << char(c.code) << " " << c.lines << " line " << i;
  }
}

TEST_F(ReflowTest, TextBelowTheBoxTopIsMovedUpFirst) {
  ZPTextGalley* g = box(700, 600);
  ZPTLine* a = boxLine("ab", g, 695, 685);
  ZPTLine* b = boxLine("cd\n", g, 685, 675, a);
  g->vAlign = 'B';
  zpGalleyPlaceVertically(g);
  // Up 5 to the top, then down by the 80 points left free.
  EXPECT_NEAR(a->box.top, 620, 0.001);
  EXPECT_NEAR(b->box.bottom, 600, 0.001);
}

TEST_F(ReflowTest, ShiftsTheLinesOfOneBoxFromTheGivenLine) {
  ZPTextGalley* first = box(700, 600);
  ZPTextGalley* second = box(500, 400);
  ZPTLine* a = boxLine("ab", first, 700, 690);
  ZPTLine* b = boxLine("cd", first, 690, 680, a);
  ZPTLine* c = boxLine("", first, 680, 670, b);
  ZPTLine* d = boxLine("ef\n", second, 500, 490, c);
  for (ZPTLine* l : {a, b, c, d}) l->needsReflow = 0;
  float charY = zpVisualAsText(b->chars[1])->matrix.f;
  zpTLShiftLines(b, -10);
  EXPECT_EQ(a->baseline, 692);
  EXPECT_EQ(b->baseline, 672);
  EXPECT_EQ(c->baseline, 662);
  EXPECT_EQ(d->baseline, 492);
  EXPECT_EQ(b->box.top, 680);
  EXPECT_EQ(zpVisualAsText(b->chars[1])->matrix.f, charY - 10);
  EXPECT_EQ(a->needsReflow, 0);
  EXPECT_EQ(b->needsReflow, 1);
  EXPECT_EQ(c->needsReflow, 1);
  EXPECT_EQ(d->needsReflow, 0);
}


TEST_F(ReflowTest, BaselineMisfitIsTheDistanceFromWhereTheNextLineBelongs) {
  ZPTextGalley* g = box(700, 600);
  ZPTLine* a = boxLine("ab", g, 710, 697.5f);  // baseline 700
  ZPTLine* b = boxLine("cd", g, 696, 683.5f, a);  // baseline 686: 2 below its 12 points of leading
  EXPECT_NEAR(zpTLGetLineHeight(b), 12, 0.001);
  EXPECT_NEAR(zpTLGetBaselineMisfit(a, b), 2, 0.001);

  // A paragraph's space after is part of where the next line belongs.
  ZPTLine* p = boxLine("ab\n", g, 710, 697.5f);
  ZPTLine* q = boxLine("cd", g, 696, 683.5f, p);
  zpDictPutReal(ownParaDict(p), "SpaceAfter", 3);
  EXPECT_NEAR(zpTLGetBaselineMisfit(p, q), -1, 0.001);

  // A line that starts with a mark and holds more has no misfit.
  ZPTLine* r = boxLine("\ncd", g, 696, 683.5f);
  EXPECT_EQ(zpTLGetBaselineMisfit(a, r), 0);
}

TEST_F(ReflowTest, MarksTheFirstMisfitLineOfTheBoxForReflow) {
  ZPTextGalley* g = box(700, 600);
  ZPTLine* a = boxLine("ab", g, 710, 697.5f);  // baseline 700
  ZPTLine* b = boxLine("cd", g, 698, 685.5f, a);  // 688: where it belongs
  ZPTLine* e = boxLine("", g, 686, 673.5f, b);   // 676
  ZPTLine* c = boxLine("ef", g, 670, 657.5f, e);  // 660: 4 lower than it belongs under the line above
  for (ZPTLine* l : {a, b, e, c}) l->needsReflow = 0;
  zpTLMarkNextMisfit(b);
  EXPECT_EQ(b->needsReflow, 0);
  EXPECT_EQ(e->needsReflow, 0);
  EXPECT_EQ(c->needsReflow, 1);
  EXPECT_EQ(c->size, 10);
}

TEST_F(ReflowTest, LinesOutsideTheBoxAreClippedAwayAndInkSetsOverset) {
  const struct {
    const char* outside;
    bool overset;
  } cases[] = {{"cd\n", true}, {"  \n", false}};
  for (const auto& c : cases) {
    ZPTextGalley* g = box(700, 680);
    ZPTLine* in = boxLine("ab", g, 700, 688);
    ZPTLine* out = boxLine(c.outside, g, 676, 664, in);
    zpTextSetClipped(page, in->chars[0], 1);  // an earlier pass clipped it: now it fits again
    EXPECT_EQ(zpTLUpdateOverset(in), 1);
    EXPECT_EQ(zpTLIsAllClipped(out), 1) << c.outside;
    EXPECT_EQ(zpTextIsClipped(in->chars[0]), 0) << c.outside;
    ZPObj* flag = zpDictGet(zpGalleyGetAttribs(&g->group.header), "Overset", ZPOBJ_BOOL);
    ASSERT_NE(flag, nullptr) << c.outside;
    EXPECT_EQ(zpObjGetBool(flag), c.overset ? 1 : 0) << c.outside;
  }
}

TEST_F(ReflowTest, OneLineOfAJustifiedParagraphIsLaidOutAloneAndTheParagraphKeepsItsOwn) {
  ZPTextGalley* g = box(700, 600);
  ZPTLine* a = boxLine("ab cd", g, 700, 688);
  ZPTLine* b = boxLine("ef\n", g, 688, 676, a);
  ASSERT_EQ(zpDictPutName(ownParaDict(b), "TextAlign", "Justify"), 0);
  ZPRect bounds = g->group.header.bbox;
  int32_t added = zpTLReflowLine(b, b, zpTLGetParaAlign(b));
  if (added < 0) {
    EXPECT_EQ(dvkErrorGetCode(), DVK_ERR_NOT_IN_VERSION) << dvkErrorGetMessage();
  }
  EXPECT_EQ(zpTLGetParaAlign(b), 'F');
  EXPECT_TRUE(dvkRectEqual(&g->group.header.bbox, &bounds));
  // The line before got a line break for the layout and has its own end back.
  EXPECT_EQ(text(a), u"ab cd");
  EXPECT_EQ(zpTLIsParaMarkAt(b, b->count - 1), 1);
  EXPECT_EQ(zpGetReflowLineMode(), 0);
  EXPECT_EQ(zpGetWrapSingleLineParas(), 1);
}

TEST_F(ReflowTest, ParagraphsSharingADictGetDerivedOnes) {
  std::vector<ZPTLine*> lines = chain({"ab\n", "cd\nef\n"});
  ZPDict* shared = ownParaDict(lines[0]);
  zpVisualAsText(lines[1]->chars[2])->paraStyle = shared;
  zpVisualAsText(lines[1]->chars[5])->paraStyle = shared;
  ASSERT_EQ(zpTLDeriveParaStyles(lines[0]), 0) << dvkErrorGetMessage();
  ZPTLine* third = keep(lines[1]->next);
  ASSERT_NE(third, nullptr);
  ZPDict* second = zpTLGetParaAttribs(lines[1], nullptr);
  ZPDict* last = zpTLGetParaAttribs(third, nullptr);
  EXPECT_EQ(zpTLGetParaAttribs(lines[0], nullptr), shared);
  EXPECT_NE(second, shared);
  EXPECT_NE(last, second);
  EXPECT_NE(last, nullptr);
}

TEST_F(ReflowTest, WithBidiOffParagraphsRunLeftToRight) {
  std::vector<ZPTLine*> lines = chain({"abcd\n", "ef\n"});
  ZPPoint pen{100, 200};
  zpTLPlaceCharsFrom(lines[0], 0, &pen);
  for (int32_t i = 0; i < 2; i++) zpVisualAsText(lines[1]->chars[i])->direction = 1;
  EXPECT_EQ(zpTLChainHasRTL(lines[0]), 1);
  ASSERT_EQ(zpBidiSetParaLevels(lines[1]), 0);
  EXPECT_EQ(zpTLChainHasRTL(lines[0]), 0);

  // A run marked right to left in a left-to-right paragraph is mirrored inside its own extent.
  float b = startX(lines[0], 1), c = startX(lines[0], 2), d = startX(lines[0], 3);
  zpVisualAsText(lines[0]->chars[1])->direction = 1;
  zpVisualAsText(lines[0]->chars[2])->direction = 1;
  EXPECT_EQ(zpBidiLayoutParaLines(lines[0]), lines[0]);
  EXPECT_NEAR(startX(lines[0], 1), c, 0.001);
  EXPECT_NEAR(startX(lines[0], 2), b, 0.001);
  EXPECT_NEAR(startX(lines[0], 3), d, 0.001);
  EXPECT_EQ(zpTLShapePara(lines[0]), 0);
  EXPECT_EQ(zpTLFreeParaClusters(lines[0]), 0);
}

TEST_F(ReflowTest, ListLabelsAreOnlyAskedForWhereAListParagraphChanged) {
  std::vector<ZPTLine*> lines = chain({"ab\n"});
  zpDictPutInt(ownParaDict(lines[0]), "ListType", 1);
  lines[0]->needsReflow = 1;
  uint8_t was = zpSetDoBullets(0);
  EXPECT_EQ(zpTLChainApplyListLabels(lines[0]), 0);
  zpSetDoBullets(1);
  EXPECT_EQ(zpTLChainApplyListLabels(lines[0]), 0);  // no list level styles
  ASSERT_EQ(zpDocAddNamedStyle(zpNameIntern("Bullet"), zpDictCreate(doc)), 0);
  EXPECT_EQ(zpTLChainApplyListLabels(lines[0]), 0);  // a type without a level shows no label
  EXPECT_EQ(lines[0]->count, 3);
  lines[0]->needsReflow = 0;
  EXPECT_EQ(zpTLChainApplyListLabels(lines[0]), 0);
  zpSetDoBullets(was);
}

TEST_F(ReflowTest, FontProblemsAreListedOncePerFontAndCode) {
  ASSERT_EQ(zpDocAddFontProblem(doc, font, 1), 0);
  ASSERT_EQ(zpDocAddFontProblem(doc, control, 1), 0);
  ASSERT_EQ(zpDocAddFontProblem(doc, font, 1), 0);
  ZPFontProblem* p = zpDocGetFontProblems(doc);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(zpFontProblemGetFont(p), font);
  EXPECT_EQ(zpFontProblemGetCode(p), 1);
  EXPECT_EQ(zpFontProblemIsReported(p), 0);
  zpFontProblemSetReported(p);
  EXPECT_EQ(zpFontProblemIsReported(p), 1);
  ZPFontProblem* q = zpFontProblemGetNext(p);
  ASSERT_NE(q, nullptr);
  EXPECT_EQ(zpFontProblemGetFont(q), control);
  EXPECT_EQ(zpFontProblemGetNext(q), nullptr);
  zpDocFreeFontProblems(doc);
  EXPECT_EQ(zpDocGetFontProblems(doc), nullptr);
}

TEST_F(ReflowTest, ReflowOfNothingIsNothingAndAFailedReflowLeavesTheDocumentAsItWas) {
  EXPECT_EQ(zpTLReflow(nullptr, 0, nullptr), 0);
  std::vector<ZPTLine*> loose = chain({"ab\n"});
  EXPECT_EQ(zpTLReflow(loose[0], 0, nullptr), 0);  // no box: nothing to lay out into

  ZPTextGalley* g = box(700, 600);
  ZPTLine* l = boxLine("ab\n", g, 700, 690);
  // Indents that leave no measure at all: no layout exists.
  ZPDict* d = ownParaDict(l);
  zpDictPutReal(d, "StartIndent", -1000);
  zpDictPutReal(d, "EndIndent", 1100);
  zpDictPutName(d, "TextAlign", "Justify");
  l->needsReflow = 1;
  int rc = zpTLReflow(l, 0, nullptr);
  EXPECT_NE(rc, 0);
  EXPECT_NE(dvkErrorGetMessage()[0], 0);
  EXPECT_EQ(zpDocText(doc)->reflowing, 0);
  EXPECT_EQ(zpSelectUndoIsSuspended(zpDocGetSelect(doc)), 0);
}

TEST_F(ReflowTest, APageReflowsOnlyTheBoxesWithAMarkInsideALine) {
  ZPTextGalley* g = box(700, 600);
  ZPTLine* a = boxLine("ab\n", g, 700, 690);
  boxLine("cd", g, 690, 680, a);
  page->galleys = g;
  EXPECT_EQ(zpPageReflowGalleys(page), 0);  // marks only at line ends: nothing to split
  ZPTLine* c = boxLine("ef\ngh\n", g, 680, 670, a->next);
  dvkErrorClear();
  int rc = zpPageReflowGalleys(page);
  if (rc != 0) {
    EXPECT_EQ(rc, dvkErrorGetCode());  // its reflow ran, and its failure is passed on
  }
  EXPECT_EQ(c->count == 6, rc != 0);
  page->galleys = nullptr;
}

}  // namespace
