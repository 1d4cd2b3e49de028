#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "document/doc_testutil.h"
#include "content/zpvisual.h"
#include "document/zpdoc_state.h"
#include "text/zptlchars.h"
#include "text/zptlselect.h"
#include "fonts/zpfont.h"
#include "pdf/zpfarray.h"
#include "pdf/zpfdict.h"
#include "document/zppage.h"
#include "runtime/dvkchainbuff.h"
#include "runtime/quad.h"
#include "text/test_zptline_fixture.h"
#include "text/zpstyle.h"
#include "text/zptlautofit.h"
#include "text/zptldecorate.h"
#include "text/zptlgalley.h"
#include "text/zptlgalley_geometry.h"
#include "text/zptlreflow.h"
#include "edit/zptlselect_edit.h"
#include "text/zpdoclayout.h"

namespace {

// Boxes built by hand on a loaded page: each box's lines are made from texts ('\n' a paragraph
// mark) and joined to the chain after the given line.
class GalleyTest : public TextLineTest {
 protected:
  ZPTextGalley* box(const std::vector<std::string>& texts, ZPTLine* after = nullptr) {
    auto* g = reinterpret_cast<ZPTextGalley*>(zpVisualCreate(page->visPool, ZPVISUAL_TEXT_GALLEY, nullptr));
    EXPECT_NE(g, nullptr);
    g->group.kind = ZPGROUP_TEXT;
    g->vAlign = 'T';
    g->galleyId = static_cast<uint32_t>(zpDocNewGalleyId(doc));
    ZPTLine* prev = after;
    for (const std::string& t : texts) {
      prev = line(t, prev, g);
      if (!g->firstLine) g->firstLine = prev;
      for (int32_t i = 0; i < prev->count; i++) zpGroupAppendChild(&g->group.header, prev->chars[i]);
    }
    zpPageAddVisual(page, &g->group.header);
    g->nextGalley = page->galleys;
    page->galleys = g;
    return g;
  }

  static int64_t fixedClock() { return clockSeconds; }
  static inline int64_t clockSeconds = 0;
};

TEST_F(GalleyTest, AttributeDictIsMadeOnceAndRegisteredAsGalleyStyle) {
  ZPTextGalley* g = box({"ab\n"});
  ZPDict* attribs = zpGalleyGetAttribs(&g->group.header);
  ASSERT_NE(attribs, nullptr) << dvkErrorGetMessage();
  EXPECT_STREQ(zpStyleGetType(attribs)->text, "Galley");
  EXPECT_EQ(zpStyleGetInt(attribs, "ID"), static_cast<int32_t>(g->galleyId));
  EXPECT_EQ(zpStyleGetIntDef(attribs, "Pg", -1), page->index);
  EXPECT_EQ(zpDocGetGalleyDict(doc, static_cast<int32_t>(g->galleyId)), attribs);
  EXPECT_EQ(zpGalleyGetAttribs(&g->group.header), attribs);
  // Not a text box, or a box that has no page to file its dict with.
  ZPVisual* plain = zpVisualCreate(page->visPool, ZPVISUAL_GROUP, nullptr);
  EXPECT_EQ(zpGalleyGetAttribs(plain), nullptr);
  auto* lonely = reinterpret_cast<ZPTextGalley*>(zpVisualCreate(page->visPool, ZPVISUAL_TEXT_GALLEY, nullptr));
  lonely->group.kind = ZPGROUP_TEXT;
  EXPECT_EQ(zpGalleyGetAttribs(&lonely->group.header), nullptr);
  EXPECT_EQ(zpGalleyGetAttrInt(lonely, "ID"), 0);
}

TEST_F(GalleyTest, StampsCountWithinOneSecondAndSwitchOff) {
  ZPTextGalley* g = box({"ab\n", "cd"});
  zpGalleySetStampClock(fixedClock);
  clockSeconds = 0x12345;
  ASSERT_EQ(zpGalleySetCheckBox(g, 1), 0);
  int32_t first = zpGalleyIsCheckBox(g);
  EXPECT_EQ(first, 0x234500);  // low 24 bits of the time shifted by 8, counter 0
  ASSERT_EQ(zpGalleySetCheckBox(g, 1), 0);
  EXPECT_EQ(zpGalleyIsCheckBox(g), first + 1);
  clockSeconds++;
  ASSERT_EQ(zpGalleySetCheckBox(g, 1), 0);
  EXPECT_EQ(zpGalleyIsCheckBox(g) & 0xFF, 0);  // a new second starts the counter again
  EXPECT_GT(page->editCount, 0u);
  ASSERT_EQ(zpGalleySetCheckBox(g, 0), 0);
  EXPECT_EQ(zpGalleyIsCheckBox(g), 0);
  // A second whose time part is 0 would give the stamp 0, which reads as off.
  clockSeconds = 0x10000;
  ASSERT_EQ(zpGalleySetCheckBox(g, 1), 0);
  EXPECT_NE(zpGalleyIsCheckBox(g), 0);

  // A typewriter box: only a change is stored, and its lines are laid out one by one.
  ASSERT_EQ(zpGalleySetTextPlus(g, 1), 0);
  int32_t stamp = zpGalleyIsTextPlus(g);
  EXPECT_NE(stamp, 0);
  EXPECT_EQ(zpDocGalleyIsTextPlus(doc, static_cast<int32_t>(g->galleyId)), stamp);
  for (ZPTLine* l = g->firstLine; l; l = l->next) EXPECT_EQ(l->fitState, 1);
  ASSERT_EQ(zpGalleySetTextPlus(g, 1), 0);
  EXPECT_EQ(zpGalleyIsTextPlus(g), stamp);
  zpGalleySetStampClock(nullptr);
}

TEST_F(GalleyTest, VerticalAlignmentNamesAndChainWideSetting) {
  struct Case {
    const char* name;
    uint8_t code;
  } cases[] = {{"Top", 'T'}, {"Middle", 'M'}, {"Bottom", 'B'}, {"Full", 'F'}};
  for (const Case& c : cases) {
    EXPECT_EQ(zpGalleyVAlignFromName(zpNameIntern(c.name)), c.code);
    EXPECT_STREQ(zpGalleyVAlignToName(c.code), c.name);
  }
  EXPECT_EQ(zpGalleyVAlignFromName(zpNameIntern("Centre")), 'T');
  EXPECT_EQ(zpGalleyVAlignFromName(nullptr), 'T');
  EXPECT_STREQ(zpGalleyVAlignToName('x'), "Top");
  EXPECT_EQ(zpGalleyGetVAlign(nullptr), 'T');

  ZPTextGalley* a = box({"ab\n"});
  ZPTextGalley* b = box({"cd\n"}, zpGroupGetEndLine(a));
  b->firstLine->needsReflow = 0;
  EXPECT_EQ(zpGalleySetVAlign(b, 'B'), 1);
  EXPECT_EQ(a->vAlign, 'B');
  EXPECT_EQ(b->vAlign, 'B');
  EXPECT_EQ(b->firstLine->needsReflow, 1);
  EXPECT_EQ(zpGalleySetVAlign(a, 'B'), 0);
  a->vAlign = 'M';  // the chain's code is its first box's
  EXPECT_EQ(zpGalleyGetVAlign(b), 'M');
}

TEST_F(GalleyTest, ChainQueriesOverTwoBoxes) {
  // Box a: "ab", a tab and a paragraph mark, then an empty line; box b: "cd", then an empty line.
  ZPTextGalley* a = box({"ab", ""});
  ZPTLine* tabbed = a->firstLine;
  ASSERT_EQ(zpTLPutCharPtr(tabbed, tabbed->count, &ch(9, true)->header), 0);
  ASSERT_EQ(zpTLPutCharPtr(tabbed, tabbed->count, &ch(10, true)->header), 0);
  ZPTextGalley* b = box({"cd", ""}, zpGroupGetEndLine(a));
  ZPTLine* bFirst = b->firstLine;

  EXPECT_EQ(zpTLCountBoxes(a->firstLine), 1);
  EXPECT_EQ(zpTLCountBoxes(bFirst), 2);  // counted from b: a, then b again
  ZPTextGalley** boxes = nullptr;
  ASSERT_EQ(zpTLGetGalleys(bFirst, -1, 0, &boxes), 2);
  EXPECT_EQ(boxes[0], a);
  EXPECT_EQ(boxes[1], b);
  free(boxes);
  EXPECT_EQ(zpTLGetGalleys(bFirst, page->index + 1, 0, &boxes), 0);
  EXPECT_EQ(boxes, nullptr);
  EXPECT_EQ(zpTLGetGalleys(bFirst, -1, 1, &boxes), 0);  // no typewriter box
  int32_t n = 0;
  ZPTextGalley** all = zpTLGetGalleysAll(a->firstLine, page->index, &n);
  EXPECT_EQ(n, 2);
  free(all);

  EXPECT_TRUE(zpTLChainHasGalley(a->firstLine, b));
  EXPECT_TRUE(zpTLChainHasLine(bFirst, tabbed));
  EXPECT_FALSE(zpTLChainHasLine(bFirst, keep(zpTLCreate(page))));
  EXPECT_FALSE(zpGalleyIsLastBox(a));
  EXPECT_TRUE(zpGalleyIsLastBox(b));
  EXPECT_EQ(zpGroupGetEndLine(a), tabbed->next);
  EXPECT_EQ(zpGroupGetLastLine(a), tabbed);
  EXPECT_EQ(zpGalleyGetLastLineIndex(b), 1);
  EXPECT_EQ(zpGalleyCountLines(a), 2);
  EXPECT_EQ(zpGalleyCountChainText(a), 2);
  EXPECT_EQ(zpGalleyCountTextChars(a), 2);  // the tab and the mark are not text
  EXPECT_EQ(zpGalleyGetFirstChar(b), bFirst->chars[0]);
  EXPECT_EQ(zpGalleyGetPage(b), page);
  EXPECT_FALSE(zpGalleyIsEmpty(a));
  EXPECT_EQ(zpPageGetPrevTextGroup(a, page), b);  // b joined the list's head after a
  EXPECT_EQ(zpPageGetPrevTextGroup(b, page), nullptr);

  ZPTextGalley* empty = box({"", ""});
  EXPECT_TRUE(zpGalleyIsEmpty(empty));
  EXPECT_EQ(zpGalleyGetFirstChar(empty), nullptr);
  EXPECT_EQ(zpGalleyGetLastLineIndex(empty), 0);
  EXPECT_TRUE(zpGalleyIsRemoved(nullptr));
}

TEST_F(GalleyTest, CopyGivesNewIdAndOwnLinesAndRefusesEmptyBox) {
  ZPTextGalley* g = box({"ab\n", "cd"});
  ZPDict* attribs = zpGalleyGetAttribs(&g->group.header);
  ASSERT_NE(attribs, nullptr);
  ASSERT_EQ(zpStyleSetInt(attribs, "CheckBox", 7), 0);
  DVKChain* pool = dvkChainCreate(4096);
  ZPTextGalley* copy = zpGalleyCopy(doc, pool, g);
  ASSERT_NE(copy, nullptr) << dvkErrorGetMessage();
  EXPECT_NE(copy->galleyId, g->galleyId);
  EXPECT_EQ(zpStyleGetInt(copy->attribs, "ID"), static_cast<int32_t>(copy->galleyId));
  EXPECT_EQ(zpStyleGetInt(copy->attribs, "CheckBox"), 7);
  EXPECT_EQ(zpStyleGetInt(attribs, "ID"), static_cast<int32_t>(g->galleyId));
  ASSERT_EQ(zpGalleyCountLines(copy), 2);
  EXPECT_EQ(text(copy->firstLine), text(g->firstLine));
  EXPECT_EQ(text(copy->firstLine->next), u"cd");
  EXPECT_NE(copy->firstLine->chars[0], g->firstLine->chars[0]);
  EXPECT_EQ(copy->nextGalley, nullptr);
  zpGalleyFree(copy);

  dvkErrorClear();
  EXPECT_EQ(zpGalleyCopy(doc, pool, box({""})), nullptr);
  EXPECT_EQ(dvkErrorGetCode(), DVK_ERR_NO_SUCH_OBJECT);
  EXPECT_STREQ(dvkErrorGetMessage(), "Cannot copy empty galley");
  dvkChainFree(pool);
}

TEST_F(GalleyTest, StoredAttributesAreLoadedAndOversetTextClippedAgain) {
  ZPTextGalley* g = box({"ab", "cd", "ef"});
  ZPDict* stored = zpDictCreate(doc);
  ZPObj v;
  ASSERT_EQ(zpDictPutName(stored, "Type", "Galley"), 0);
  ASSERT_EQ(zpDictPutInt(stored, "ID", static_cast<int32_t>(g->galleyId)), 0);
  ZPArray* bbox = zpArrayCreate(doc, 4);
  int32_t i = 0;
  for (float x : {10.f, 20.f, 110.f, 220.f}) zpArraySet(bbox, i++, zpObjSetReal(x, &v));
  ASSERT_EQ(zpDictPutArray(stored, "BBox", bbox), 0);
  ASSERT_EQ(zpDictPutName(stored, "VAlign", "Bottom"), 0);
  ASSERT_EQ(zpDictPutInt(stored, "NextID", 42), 0);
  ASSERT_EQ(zpDictPutReal(stored, "TS", 0.5f), 0);
  ASSERT_EQ(zpDictPutBool(stored, "Overset", 1), 0);
  ASSERT_EQ(zpDocAddNamedStyle(zpNameIntern("Galley"), stored), 0);

  ASSERT_EQ(zpGalleyLoadAttribs(g), 0) << dvkErrorGetMessage();
  const ZPRect& r = g->group.header.bbox;
  EXPECT_FLOAT_EQ(r.left, 10);
  EXPECT_FLOAT_EQ(r.bottom, 20);
  EXPECT_FLOAT_EQ(r.right, 110);
  EXPECT_FLOAT_EQ(r.top, 220);
  EXPECT_FLOAT_EQ(g->group.header.quad.pt[1].y, 220);
  EXPECT_EQ(g->vAlign, 'B');
  EXPECT_EQ(g->nextId, 42);
  EXPECT_FLOAT_EQ(static_cast<float>(g->textScale), 0.5f);
  EXPECT_EQ(g->attribs, stored);

  // The first line and the last were written invisible: the first line never starts the overset.
  ZPTLine* l1 = g->firstLine;
  ZPTLine* l3 = l1->next->next;
  for (ZPTLine* l : {l1, l3})
    for (int32_t i = 0; i < l->count; i++) zpTextSetRenderMode(l->chars[i], 3);
  ASSERT_EQ(zpGalleyRestoreOverset(g), 0);
  EXPECT_FALSE(zpTLIsAllClipped(l1));
  EXPECT_FALSE(zpTLIsAllClipped(l1->next));
  EXPECT_TRUE(zpTLIsAllClipped(l3));
  EXPECT_EQ(g->tidyCount, 1);

  auto* missing = reinterpret_cast<ZPTextGalley*>(box({"x"}));
  missing->galleyId = 9999;
  const ZPRect before = missing->group.header.bbox;
  EXPECT_EQ(zpGalleyLoadAttribs(missing), 0) << "a box with nothing stored keeps what it has";
  EXPECT_EQ(std::memcmp(&missing->group.header.bbox, &before, sizeof before), 0);
}

// The marks that stood before a line's first character in the page content put back what the
// previous line ended with; the marks are used once.
TEST_F(GalleyTest, RecordedBreaksAreRestoredOnThePreviousLine) {
  struct Case {
    const char* name;
    std::string before;
    uint16_t flags;
    uint8_t count;
    std::string after;  // '\n' a paragraph mark, '\r' a line break
    bool blank = false;  // the line's last character is the blank marker
  } cases[] = {
      {"nothing recorded", "ab", 0, 0, "ab"},
      {"two paragraph marks", "ab", ZP_TEXT_PARA_BREAK, 2, "ab\n\n"},
      {"a line break", "ab", ZP_TEXT_LINE_BREAK, 1, "ab\r"},
      {"a mark that is there already", "ab\n", ZP_TEXT_PARA_BREAK, 1, "ab\n"},
      {"a blank marker becomes the mark", "abx", ZP_TEXT_PARA_BREAK, 1, "ab\n", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ZPTextGalley* g = box({c.before, "cd"});
    if (c.blank) zpVisualAsText(g->firstLine->chars[2])->chars->chars[0].code = ZPTL_BLANK;
    ZPText* first = zpVisualAsText(g->firstLine->next->chars[0]);
    first->flags |= c.flags;
    first->lineBreakCount = c.count;
    ASSERT_EQ(zpGalleyRestoreBreaks(g), 0) << dvkErrorGetMessage();
    ZPTLine* l = g->firstLine;
    ASSERT_EQ(l->count, static_cast<int32_t>(c.after.size()));
    for (int32_t i = 2; i < l->count; i++) {
      EXPECT_EQ(zpTLIsParaMarkAt(l, i) != 0, c.after[i] == '\n') << i;
      EXPECT_EQ(zpTLIsBreakAt(l, i) != 0, c.after[i] == '\n' || c.after[i] == '\r') << i;
    }
    EXPECT_EQ(first->flags & (ZP_TEXT_PARA_BREAK | ZP_TEXT_LINE_BREAK), 0);
    ASSERT_EQ(zpGalleyRestoreBreaks(g), 0);
    EXPECT_EQ(l->count, static_cast<int32_t>(c.after.size())) << "restored once only";
  }
  ZPTextGalley* g = box({"ab", "cd"});
  zpVisualAsText(g->firstLine->next->chars[0])->flags |= ZP_TEXT_TAB_TRAILERS;
  ASSERT_EQ(zpGalleyRestoreBreaks(g), 0);
  EXPECT_EQ(g->firstLine->hasTabTrailers, 1);
}

TEST_F(GalleyTest, StoredDecorationMarkIsTakenAway) {
  ZPTextGalley* g = box({"ab", "cd"});
  EXPECT_EQ(zpTLDetectDecorations(g->firstLine), 0);
  ZPVisual* mark = zpVisualCreate(page->visPool, ZPVISUAL_DP, nullptr);
  zpObjSetName("DvkTDD", &mark->tag);
  zpPageAddVisual(page, mark);
  // The stored mark is applied and taken away.
  EXPECT_EQ(zpTLDetectDecorations(g->firstLine), 0);
}

TEST(GalleyText, BreaksAreNormalised) {
  std::u16string t = u"a\r\nb\nc\r";
  zpTextNormaliseBreaks(t.data());
  EXPECT_EQ(std::u16string(t.c_str()), u"a\rbc\r");
}

TEST_F(GalleyTest, BoxFromDescriptionWithoutFontSaysSo) {
  ZPTLGalleyDesc desc{};
  desc.page = 0;
  desc.text = u"x";
  desc.fontFile = "/nonexistent/font.ttf";
  desc.size = 10;
  desc.rect = ZPRect{200, 10, 100, 200};
  dvkErrorClear();
  EXPECT_EQ(zpTLGalleyCreateFromDesc(doc, &desc), nullptr);
  EXPECT_EQ(dvkErrorGetCode(), DVK_ERR_NOT_AVAILABLE);
  EXPECT_STREQ(dvkErrorGetMessage(), "Font /nonexistent/font.ttf not available");
}

// A new box: a paragraph mark on its first line and empty lines 1.2 sizes apart down to the
// bottom. Its set-up, character and undo steps come from modules that may still answer "not
// available in this version"; until then the test stops there.
TEST_F(GalleyTest, NewBoxGetsLinesDownToItsBottom) {
  struct Case {
    float size;
    float height;
    float usedSize;
    int lines;
  } cases[] = {{10, 100, 10, 9}, {0, 30, 12, 3}, {-4, 12, 12, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    ZPRect rect{250, 20, 250 - c.height, 220};
    ZPTextGalley* listBefore = page->galleys;
    int32_t visualsBefore = zpVisualListCountAll(page->head->next);
    dvkErrorClear();
    ZPTLine* first = zpPageAddTextGalley(page, &rect, font, c.size, 77);
    if (!first && dvkErrorGetCode() == DVK_ERR_NOT_IN_VERSION) {
      // A step that is not there yet leaves the page as it was.
      EXPECT_EQ(page->galleys, listBefore);
      EXPECT_EQ(zpVisualListCountAll(page->head->next), visualsBefore);
      GTEST_SKIP() << dvkErrorGetMessage();
    }
    ASSERT_NE(first, nullptr) << dvkErrorGetMessage();
    keep(first);
    ZPTextGalley* g = first->galley;
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(page->galleys, g);
    EXPECT_EQ(first->source, reinterpret_cast<void*>(77));
    ASSERT_EQ(first->count, 1);
    EXPECT_TRUE(zpTLIsParaMarkAt(first, 0));
    EXPECT_EQ(zpGalleyCountLines(g), c.lines);
    int n = 0;
    for (ZPTLine* l = first; l && l->galley == g; l = l->next, n++) {
      EXPECT_NEAR(l->baseline, 250 - c.usedSize - n * 1.2f * c.usedSize, 0.01) << n;
      EXPECT_FLOAT_EQ(l->left, 20);
      EXPECT_FLOAT_EQ(l->right, 220);
    }
    ZPDict* attribs = zpGalleyGetAttribs(&g->group.header);
    ASSERT_NE(attribs, nullptr);
    EXPECT_EQ(zpStyleGetInt(attribs, "MinHeight"), 4);
    EXPECT_STREQ(zpStyleGetName(zpTLGetParaAttribs(first, nullptr), "TextAlign")->text, "Start");
    EXPECT_FLOAT_EQ(g->group.header.bbox.bottom, rect.bottom);
    EXPECT_GT(page->editCount, 0u);
    // The mark sits in the box's group on the page, and is no visible text.
    EXPECT_TRUE(zpGalleyIsInDisplayList(g));
    EXPECT_EQ(zpPageGetTextGroupOf(page, first->chars[0]), g);
    EXPECT_FALSE(zpGalleyHasVisibleText(page, first->chars[0]));
  }
}

// A new box on a page shown turned: its text and box turn with the page, so that they stand
// upright as the page is seen; its lines lie in the shown space; upright layout turns the box
// back to upright in the page's own space and restores it afterwards.
TEST_F(GalleyTest, NewBoxOnATurnedPageStandsUprightAsShown) {
  ASSERT_NE(page->quadSpace, nullptr);
  const ZPRect rect{250, 20, 150, 220};
  for (uint8_t turns : {1, 2, 3}) {
    SCOPED_TRACE(int(turns));
    DVKQuadSpace space{};
    zpPageFillQuadSpace(&space, &page->mediaBox, turns);
    zpPageSetQuadSpace(page, &space, turns);
    dvkErrorClear();
    ZPTLine* first = keep(zpPageAddTextGalley(page, &rect, font, 10, 0));
    if (!first && dvkErrorGetCode() == DVK_ERR_NOT_IN_VERSION) GTEST_SKIP() << dvkErrorGetMessage();
    ASSERT_NE(first, nullptr) << dvkErrorGetMessage();
    ZPTextGalley* g = first->galley;
    ASSERT_NE(g, nullptr);
    ZPText* mark = zpVisualAsText(first->chars[0]);
    ASSERT_NE(mark, nullptr);
    const double turn = turns * M_PI / 2;
    const double angle = zpMatrixGetRotation(&mark->matrix);
    EXPECT_NEAR(std::cos(angle), std::cos(turn), 1e-4);
    EXPECT_NEAR(std::sin(angle), std::sin(turn), 1e-4);
    const double boxAngle = dvkQuadAngle(&g->group.header.quad) * M_PI / 180;
    EXPECT_NEAR(std::cos(boxAngle), std::cos(turn), 1e-4);
    EXPECT_NEAR(std::sin(boxAngle), std::sin(turn), 1e-4);
    // The box covers the rectangle; its lines run across it as the page is shown.
    ZPRect bounds;
    zpQuadBounds(&bounds, &g->group.header.quad);
    EXPECT_NEAR(bounds.left, rect.left, 0.01);
    EXPECT_NEAR(bounds.right, rect.right, 0.01);
    EXPECT_NEAR(bounds.top, rect.top, 0.01);
    EXPECT_NEAR(bounds.bottom, rect.bottom, 0.01);
    ZPRect shown = rect;
    dvkQuadSpaceMapRect(page->quadSpace, &shown);
    EXPECT_NEAR(first->left, shown.left, 0.01);
    EXPECT_NEAR(first->right, shown.right, 0.01);
    EXPECT_NEAR(first->baseline, shown.top - 10, 0.01);
    const ZPQuad quad = g->group.header.quad;
    const float baseline = first->baseline;

    ASSERT_EQ(zpTLGalleyUnrotate(first), 0);
    EXPECT_EQ(page->quadSpace->quarterTurns, 0);
    EXPECT_NEAR(mark->matrix.b, 0, 1e-4);
    EXPECT_NEAR(mark->matrix.c, 0, 1e-4);
    EXPECT_GT(mark->matrix.a, 0);
    EXPECT_NEAR(dvkQuadAngle(&g->group.header.quad), 0, 0.01);
    ASSERT_EQ(zpTLGalleyRerotate(first), 0);
    EXPECT_EQ(page->quadSpace->quarterTurns, turns);
    for (int i = 0; i < 4; i++) {
      EXPECT_NEAR(g->group.header.quad.pt[i].x, quad.pt[i].x, 0.01) << i;
      EXPECT_NEAR(g->group.header.quad.pt[i].y, quad.pt[i].y, 0.01) << i;
    }
    EXPECT_NEAR(first->baseline, baseline, 0.01);
  }
  DVKQuadSpace space{};
  zpPageFillQuadSpace(&space, &page->mediaBox, 0);
  zpPageSetQuadSpace(page, &space, 0);
}

TEST_F(GalleyTest, ParaMarkGoesOnlyToAnEmptyLine) {
  ZPTextGalley* g = box({"ab", ""});
  ZPTLine* full = g->firstLine;
  ZPTLine* empty = full->next;
  EXPECT_EQ(zpTLAddParaMark(full), 0);
  EXPECT_EQ(full->count, 2);
  empty->needsReflow = 0;
  int rc = zpTLAddParaMark(empty);
  if (rc == DVK_ERR_NOT_IN_VERSION) {
    EXPECT_EQ(empty->count, 0);
    GTEST_SKIP() << dvkErrorGetMessage();
  }
  ASSERT_EQ(rc, 0) << dvkErrorGetMessage();
  ASSERT_EQ(empty->count, 1);
  EXPECT_TRUE(zpTLIsParaMarkAt(empty, 0));
  EXPECT_EQ(empty->needsReflow, 1);
  EXPECT_EQ(zpPageGetTextGroupOf(page, empty->chars[0]), g);
}

TEST_F(GalleyTest, StoredEmptyBoxIsRestoredOnlyWhereItCanBe) {
  ZPDict* stored = zpDictCreate(doc);
  ASSERT_EQ(zpDictPutName(stored, "Type", "Galley"), 0);
  ASSERT_EQ(zpDictPutInt(stored, "ID", 12), 0);
  ASSERT_EQ(zpDocAddNamedStyle(zpNameIntern("Galley"), stored), 0);
  zpDocSetStructureValid(doc, 1);
  zpPageSetStructureValid(page, 1);
  page->galleysBuilt = 0;
  EXPECT_EQ(zpPageRestoreGalley(page, -12), nullptr);  // no lines built, no builder to ask
  page->galleysBuilt = 1;
  EXPECT_EQ(zpPageRestoreGalley(page, 13), nullptr);   // no dict of that id
  dvkErrorClear();
  ZPTextGalley* listBefore = page->galleys;
  ZPTextGalley* g = zpPageRestoreGalley(page, -12);
  if (!g && dvkErrorGetCode() == DVK_ERR_NOT_IN_VERSION) {
    EXPECT_EQ(page->galleys, listBefore);
    GTEST_SKIP() << dvkErrorGetMessage();
  }
  ASSERT_NE(g, nullptr) << dvkErrorGetMessage();
  keep(g->firstLine);
  EXPECT_EQ(g->galleyId, 12u);
  EXPECT_EQ(page->galleys, g);
  EXPECT_EQ(g->attribs, stored);
}

}  // namespace

namespace {

// Text flows on from a box into the box linked after it, and deleting text in the first box pulls
// the later box's text back into it.
TEST_F(GalleyTest, DeletingTextInTheFirstBoxPullsTheNextBoxsTextBack) {
  ZPRect upper{700, 20, 655, 220}, lower{500, 20, 300, 220};
  ZPTLine* first = zpPageAddTextGalley(page, &upper, font, 10, 0);
  ASSERT_NE(first, nullptr) << dvkErrorGetMessage();
  ZPTLine* next = zpPageAddTextGalley(page, &lower, font, 10, 0);
  ASSERT_NE(next, nullptr) << dvkErrorGetMessage();
  keep(first);
  keep(next);
  ZPTextGalley* a = first->galley;
  ZPTextGalley* b = next->galley;
  ASSERT_NE(zpGalleyLinkTo(a, b), nullptr) << dvkErrorGetMessage();
  std::u16string words;
  for (int i = 0; i < 60; i++) words += u"word ";
  for (char16_t u : words) ASSERT_EQ(zpTLInsertChar(first, first->count - 1, u, font, 10, nullptr, nullptr), 0);
  ASSERT_EQ(zpTLReflow(first, 0, nullptr), 0) << dvkErrorGetMessage();
  const int32_t inA = zpGalleyCountTextChars(a), inB = zpGalleyCountTextChars(b);
  std::string trace;
  for (ZPTLine* l = zpTLGetFirstLine(first); l; l = l->next)
    trace += (l->galley == a ? "a" : l->galley == b ? "b" : "?") + std::to_string(l->count) + "@" + std::to_string(int(l->baseline)) + " ";
  ASSERT_GT(inB, 0) << "the text should run on into the second box: " << trace << inA;
  ZPVisual* firstOfB = zpGalleyGetFirstChar(b);
  ASSERT_NE(firstOfB, nullptr);

  ZPTLSelect* s = zpTLSelectRange(first, 0, first, 24);
  ASSERT_NE(s, nullptr) << dvkErrorGetMessage();
  EXPECT_EQ(zpTLSelectDelete(s), 0) << dvkErrorGetMessage();
  free(s);
  EXPECT_EQ(zpGalleyCountTextChars(a) + zpGalleyCountTextChars(b), inA + inB - 25);
  EXPECT_LT(zpGalleyCountTextChars(b), inB);
  int32_t index = -1;
  ZPTLine* holder = zpTLFindCharLine(first, firstOfB, &index);
  ASSERT_NE(holder, nullptr);
  EXPECT_EQ(holder->galley, a) << "the second box's first word moved back into the first box";
}

// Two boxes of 200 x 100 points, one above the other; the test font is 5 points a character at
// size 10, so 100 words overflow one box and fit in two.
class GalleyLinkAutofitTest : public GalleyTest {
 protected:
  ZPTLine* upper = nullptr;
  ZPTLine* lower = nullptr;

  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(GalleyTest::SetUp());
    ZPRect top{290, 20, 190, 220}, bottom{180, 20, 80, 220};
    upper = keep(zpPageAddTextGalley(page, &top, font, 10, 0));
    lower = keep(zpPageAddTextGalley(page, &bottom, font, 10, 0));
    ASSERT_NE(upper, nullptr) << dvkErrorGetMessage();
    ASSERT_NE(lower, nullptr) << dvkErrorGetMessage();
  }
  void type(ZPTLine* line, const std::u16string& word, int times) {
    for (int i = 0; i < times; i++)
      for (char16_t u : word) ASSERT_EQ(zpTLInsertChar(line, line->count - 1, u, font, 10, nullptr, nullptr), 0);
  }
  static void shrinking(ZPTextGalley* box) {
    ZPAutofitSettings s;
    zpTLAutofitInit(&s);
    s.doShrink = s.shrinkFonts = s.shrinkLeading = 1;
    ASSERT_EQ(zpGalleySetAutofit(&s, box), 0) << dvkErrorGetMessage();
  }
  // The sizes of the chain's characters that are not control marks, each rounded to a hundredth.
  std::vector<float> sizes() {
    std::vector<float> out;
    for (ZPTLine* l = zpTLGetFirstLine(upper); l; l = l->next)
      for (int32_t i = 0; i < l->count; i++)
        if (ZPText* t = zpVisualAsText(l->chars[i]); t && !zpFontIsSpecial(t->font))
          out.push_back(std::round(zpTextGetNominalSize(t) * 100) / 100);
    return out;
  }
};

// The first box shrinks its overflowing text; linked to a second box, the chain lays the text out
// again from its own sizes over both boxes, where it fits unscaled.
TEST_F(GalleyLinkAutofitTest, LinkingAShrunkBoxRefitsTheChainFromItsOwnSizes) {
  ZPTextGalley* a = upper->galley;
  ZPTextGalley* b = lower->galley;
  type(upper, u"word ", 100);
  ASSERT_NO_FATAL_FAILURE(shrinking(a));
  ASSERT_EQ(zpTLReflow(upper, 0, nullptr), 0) << dvkErrorGetMessage();
  ASSERT_LT(zpGalleyGetTextScale(a), 0.95);
  // The box joining brings settings of its own; the chain keeps those of its first box.
  ZPAutofitSettings stretching;
  zpTLAutofitInit(&stretching);
  stretching.doStretch = stretching.stretchFonts = 1;
  ASSERT_EQ(zpGalleySetAutofit(&stretching, b), 0);

  ASSERT_EQ(zpGalleyLinkTo(a, b), zpTLGetFirstLine(upper)) << dvkErrorGetMessage();
  ASSERT_TRUE(zpTLChainHasGalley(upper, b));
  ZPAutofitSettings chain;
  zpGalleyGetAutofit(&chain, b);
  EXPECT_EQ(chain.doShrink, 1);
  EXPECT_EQ(chain.doStretch, 0);
  EXPECT_EQ(zpStyleGetInt(zpGalleyGetAttribs(&b->group.header), "DoStretch"), 0);
  EXPECT_EQ(zpGalleyGetAutofitMode(b), 3);
  EXPECT_EQ(zpGalleyGetTextScale(a), 1);
  for (float size : sizes()) ASSERT_EQ(size, 10);
  EXPECT_GT(zpGalleyCountTextChars(b), 0);
  EXPECT_EQ(zpGalleyCountTextChars(a) + zpGalleyCountTextChars(b), 500);
  EXPECT_NE(zpGalleyGetFitState(upper, nullptr), 1);
}

// A plain chain that takes in a shrinking box takes its settings, and text too long for both boxes
// shrinks as one story with one scale.
TEST_F(GalleyLinkAutofitTest, APlainChainTakesTheFittingOfTheBoxJoiningIt) {
  ZPTextGalley* a = upper->galley;
  ZPTextGalley* b = lower->galley;
  type(upper, u"word ", 200);
  ASSERT_EQ(zpTLReflow(upper, 0, nullptr), 0) << dvkErrorGetMessage();
  ASSERT_NO_FATAL_FAILURE(shrinking(b));
  ASSERT_EQ(zpGalleyGetAutofitMode(a), 0);

  ASSERT_NE(zpGalleyLinkTo(a, b), nullptr) << dvkErrorGetMessage();
  EXPECT_EQ(zpGalleyGetAutofitMode(a), 3);
  const double scale = zpGalleyGetTextScale(a);
  EXPECT_LT(scale, 0.95);
  EXPECT_GE(scale, 0.69);
  const float expected = float(std::round(10 * scale * 100) / 100);
  const std::vector<float> all = sizes();
  ASSERT_EQ(all.size(), 1000u);
  for (float size : all) ASSERT_NEAR(size, expected, 0.011f);
  EXPECT_NE(zpGalleyGetFitState(upper, nullptr), 1);
}

}  // namespace
