#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "content/content_testutil.h"
#include "content/zpvisual.h"
#include "document/zppage.h"
#include "content/zptextvisual.h"
#include "fonts/zpsysfonts.h"
#include "pdf/zpfdict.h"
#include "pdf/zpsettings.h"
#include "runtime/dvkbuffer.h"
#include "runtime/quad.h"
#include "text/zppagetext.h"
#include "text/zpstyle.h"
#include "text/zptlautofit.h"
#include "text/zptlgalley.h"
#include "text/zptlgalley_geometry.h"
#include "text/zptline.h"
#include "text/zptlrunaround.h"
#include "text/zptlstyle.h"

namespace {

constexpr float kNear = 0.01f;

// A Letter page with one character above the boxes the tests make and a filled square below them;
// boxes, lines and characters are made by hand.
class GalleyGeometry : public ContentFileTest {
 protected:
  ZPText* model = nullptr;
  ZPVisual* square = nullptr;
  std::vector<ZPTLine*> made;
  std::vector<ZPTextGalley*> boxes;

  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(ContentFileTest::SetUp());
    ASSERT_NO_FATAL_FAILURE(reload());
  }

  void TearDown() override {
    freeLines();
    ContentFileTest::TearDown();
  }

  // Lines live in the page's pool; their character buffers do not.
  void freeLines() {
    std::set<ZPTLine*> all;
    auto walk = [&](ZPTLine* l) {
      for (ZPTLine* f = zpTLGetFirstLine(l); f; f = f->next) all.insert(f);
    };
    for (ZPTLine* l : made) walk(l);
    for (ZPTextGalley* b : boxes)
      for (ZPTLine* s = b->spareLines; s; s = s->next) all.insert(s);
    for (ZPTLine* l : all) {
      dvkBufferFree(l->charBuf);
      l->charBuf = nullptr;
    }
    made.clear();
    boxes.clear();
  }

  void reload() {
    freeLines();
    model = nullptr;
    square = nullptr;
    ZPVisual* first = loadContent("BT /F1 10 Tf 100 750 Td (A) Tj ET 0 0 1 rg 100 100 50 50 re f", "0 0 612 792",
                                  "<< /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >>");
    ASSERT_EQ(status, 0) << dvkErrorGetMessage();
    for (ZPVisual* v = first; v; v = zpVisualWalkNext(v)) {
      if (!model) model = zpVisualAsText(v);
      if (!square && v->type == ZPVISUAL_PATH) square = v;
    }
    ASSERT_NE(model, nullptr);
    ASSERT_NE(square, nullptr);
  }

  // A box over the rectangle turned by angle degrees about the origin.
  ZPTextGalley* box(ZPRect r, double angle = 0) {
    auto* g = reinterpret_cast<ZPTextGalley*>(zpVisualCreate(page->visPool, ZPVISUAL_TEXT_GALLEY, nullptr));
    EXPECT_NE(g, nullptr);
    g->group.kind = ZPGROUP_TEXT;
    dvkRectToQuad(&g->group.header.quad, &r);
    zpQuadRotate(&g->group.header.quad, angle, 0, 0);
    dvkQuadBounds(&g->group.header.bbox, &g->group.header.quad);
    boxes.push_back(g);
    return g;
  }

  // A line of the box at the baseline, linked after the given line, holding characters 10 points
  // apart from x (the whole line turned by angle about the origin).
  ZPTLine* line(ZPTextGalley* g, ZPTLine* after, float x, float baseline, int chars = 0, double angle = 0) {
    ZPTLine* l = zpTLCreate(page);
    EXPECT_NE(l, nullptr);
    made.push_back(l);
    l->galley = g;
    l->size = 10;
    l->start = ZPPoint{x, baseline};
    l->baseline = baseline;
    l->left = g->group.header.bbox.left;
    l->right = g->group.header.bbox.right;
    const ZPRect r{baseline + 8, x, baseline - 2, x + 10 * float(chars > 0 ? chars : 1)};
    dvkRectToQuad(&l->quad, &r);
    zpQuadRotate(&l->quad, angle, 0, 0);
    dvkQuadBounds(&l->box, &l->quad);
    const double a = dvkDegToRad(angle);
    for (int i = 0; i < chars; i++) {
      ZPText* t = zpTextCopy(page->visPool, model);
      zpVisualSetNext(&t->header, nullptr);
      zpVisualSetPrev(&t->header, nullptr);
      ZPPoint p{x + 10.0f * float(i), baseline};
      zpPointRotate(&p, angle, 0, 0);
      t->matrix = ZPMatrix{float(10 * std::cos(a)), float(10 * std::sin(a)), float(-10 * std::sin(a)),
                           float(10 * std::cos(a)), p.x, p.y};
      EXPECT_EQ(zpTLPutCharPtr(l, l->count, &t->header), 0);
    }
    zpPointRotate(&l->start, angle, 0, 0);
    zpTLLink(after, l);
    if (!g->firstLine) g->firstLine = l;
    return l;
  }

  ZPText* charAt(ZPTLine* l, int i) { return zpVisualAsText(l->chars[i]); }
  static float height(const ZPRect& r) { return r.top - r.bottom; }
};

// ---- Upright layout ----------------------------------------------------------------------------

TEST_F(GalleyGeometry, TurnedBoxIsLaidOutUprightOnceAndTurnedBack) {
  struct Case {
    double angle;
    double rotation;  // while unrotated
  } cases[] = {{0.6, 0}, {30, 30}, {-45, -45}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.angle);
    ZPTextGalley* g = box(ZPRect{500, 100, 400, 300}, c.angle);
    ZPTLine* l = line(g, nullptr, 110, 480, 2, c.angle);
    const ZPQuad quad = g->group.header.quad;
    const ZPMatrix m0 = charAt(l, 1)->matrix;

    // Nested twice: the box is turned only by the outermost pair.
    for (int depth = 1; depth <= 2; depth++) {
      ASSERT_EQ(zpTLGalleyUnrotate(l), 0);
      EXPECT_EQ(g->unrotateDepth, depth);
      EXPECT_NEAR(g->rotation, c.rotation, 0.01);
      if (c.rotation == 0) {
        EXPECT_TRUE(zpQuadEqual(&g->group.header.quad, &quad));
        EXPECT_EQ(charAt(l, 1)->matrix.e, m0.e);
      } else {
        EXPECT_NEAR(dvkQuadAngle(&g->group.header.quad), 0, 0.01);
        EXPECT_NEAR(g->group.header.bbox.top, 500, kNear);
        EXPECT_NEAR(g->group.header.bbox.left, 100, kNear);
        const ZPMatrix& m = charAt(l, 1)->matrix;
        EXPECT_NEAR(m.b, 0, kNear);
        EXPECT_NEAR(m.a, 10, kNear);
        EXPECT_NEAR(m.e, 120, kNear);
        EXPECT_NEAR(m.f, 480, kNear);
        EXPECT_NEAR(l->baseline, 480, kNear);
        EXPECT_NEAR(l->left, 100, kNear);
        EXPECT_NEAR(l->right, 300, kNear);
      }
    }
    ASSERT_EQ(zpTLGalleyRerotate(l), 0);
    EXPECT_EQ(g->unrotateDepth, 1);
    if (c.rotation != 0) {
      EXPECT_NEAR(charAt(l, 1)->matrix.b, 0, kNear);
    }
    ASSERT_EQ(zpTLGalleyRerotate(l), 0);
    EXPECT_EQ(g->unrotateDepth, 0);
    EXPECT_EQ(g->rotation, 0);
    for (int k = 0; k < 4; k++) {
      EXPECT_NEAR(g->group.header.quad.pt[k].x, quad.pt[k].x, kNear);
      EXPECT_NEAR(g->group.header.quad.pt[k].y, quad.pt[k].y, kNear);
    }
    const ZPMatrix& m = charAt(l, 1)->matrix;
    EXPECT_NEAR(m.a, m0.a, kNear);
    EXPECT_NEAR(m.b, m0.b, kNear);
    EXPECT_NEAR(m.e, m0.e, kNear);
    EXPECT_NEAR(m.f, m0.f, kNear);
    // An unbalanced leave changes nothing.
    EXPECT_EQ(zpTLGalleyRerotate(l), 0);
    EXPECT_EQ(g->unrotateDepth, 0);
  }
}

// A quarter-turned page keeps its turns out of the quad space while its boxes are upright (once for
// all its boxes), and lines laid out meanwhile get their baselines from the turned space again.
TEST_F(GalleyGeometry, PageTurnsAreParkedWhileBoxesAreUpright) {
  zpPageFillQuadSpace(page->quadSpace, &page->mediaBox, 1);
  ZPTextGalley* a = box(ZPRect{500, 100, 400, 300});
  ZPTextGalley* b = box(ZPRect{300, 100, 200, 300});
  ZPTLine* first = line(a, nullptr, 110, 480);
  ZPTLine* second = line(b, first, 120, 280);
  ASSERT_EQ(zpTLGalleyUnrotate(second), 0);
  EXPECT_EQ(page->quadSpace->quarterTurns, 0);
  EXPECT_EQ(zpPageText(page)->parkedQuarterTurns, 1);
  EXPECT_EQ(a->unrotateDepth, 1);
  EXPECT_EQ(b->unrotateDepth, 1);
  EXPECT_NEAR(second->baseline, 280, kNear);
  ASSERT_EQ(zpTLGalleyRerotate(first), 0);
  EXPECT_EQ(page->quadSpace->quarterTurns, 1);
  EXPECT_EQ(zpPageText(page)->parkedQuarterTurns, 0);
  // One quarter turn shows own x as height: baseline = displayed height − x.
  EXPECT_NEAR(first->baseline, page->quadSpace->height - 110, kNear);
  EXPECT_NEAR(second->baseline, page->quadSpace->height - 120, kNear);
}

// ---- Bounds ------------------------------------------------------------------------------------

// Inside a reflow (no undo records): lines follow a moved top edge, are only marked when the bottom
// moves, and take a moved side edge into their limits.
TEST_F(GalleyGeometry, SetBoundsMovesLinesWithTheEdges) {
  zpDocSetReflowing(doc, 1);
  struct Case {
    ZPRect to;
    float firstBaseline;
    float right;
  } cases[] = {
      {{480, 100, 380, 320}, 470, 320},
      {{500, 100, 350, 300}, 490, 300},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.to.top);
    ZPTextGalley* g = box(ZPRect{500, 100, 400, 300});
    ZPTLine* l0 = line(g, nullptr, 110, 490, 1);
    ZPTLine* l1 = line(g, l0, 110, 478, 1);
    l0->needsReflow = l1->needsReflow = 0;
    const int rc = zpGalleySetBounds(g, &c.to);
    // The box's frame paths are rebuilt last; without that service the move is done up to there.
    EXPECT_TRUE(rc == 0 || rc == DVK_ERR_NOT_IN_VERSION) << dvkErrorGetMessage();
    EXPECT_NEAR(l0->baseline, c.firstBaseline, kNear);
    EXPECT_NEAR(l1->baseline, c.firstBaseline - 12, kNear);
    EXPECT_NEAR(charAt(l1, 0)->matrix.f, c.firstBaseline - 12, kNear);
    EXPECT_NEAR(l0->right, c.right, kNear);
    EXPECT_TRUE(l0->needsReflow && l1->needsReflow);
    EXPECT_TRUE(dvkRectEqual(&g->group.header.bbox, &c.to));
    EXPECT_EQ(g->unrotateDepth, 0);
  }
}

// A box scaled by 2 doubles its paragraphs' indents and space after, and a leading given in points;
// a leading that is a factor of the size stays.
TEST_F(GalleyGeometry, ScalingABoxScalesParagraphLengths) {
  ASSERT_NE(zpDocCreateControlFont(doc), nullptr) << dvkErrorGetMessage();
  zpDocSetReflowing(doc, 1);
  for (const char* mode : {"Exactly", "Auto"}) {
    SCOPED_TRACE(mode);
    ZPTextGalley* g = box(ZPRect{500, 100, 400, 300});
    ZPTLine* l = line(g, nullptr, 110, 490, 1);
    ZPDict* d = zpDictCreate(doc);
    zpDictPutReal(d, "StartIndent", 10);
    zpDictPutReal(d, "TextIndent", 3.5f);
    zpDictPutReal(d, "SpaceAfter", 4);
    zpDictPutName(d, "LeadingMode", mode);
    zpDictPutReal(d, "Leading", 14);
    ASSERT_EQ(zpTLSetParaAttribs(l, d), 0) << dvkErrorGetMessage();
    ASSERT_EQ(zpGalleyScaleParaAttribs(g, 2), 0) << dvkErrorGetMessage();
    EXPECT_FLOAT_EQ(zpTLGetParaReal(l, "StartIndent"), 20);
    EXPECT_FLOAT_EQ(zpTLGetParaReal(l, "TextIndent"), 7);
    EXPECT_FLOAT_EQ(zpTLGetParaReal(l, "SpaceAfter"), 8);
    EXPECT_FLOAT_EQ(zpTLGetParaReal(l, "EndIndent"), 0);
    EXPECT_FLOAT_EQ(zpTLGetParaReal(l, "Leading"), std::string(mode) == "Exactly" ? 28 : 14);
  }
}

// ---- Lines of a box ----------------------------------------------------------------------------

// A box 100 points high whose line of size 10 stands 10 below its top is filled down to the first
// baseline on or below its bottom, reusing its spare lines first.
TEST_F(GalleyGeometry, FillLinesReachesTheBottomAndReusesSpareLines) {
  for (bool withSpares : {false, true}) {
    SCOPED_TRACE(withSpares);
    ASSERT_NO_FATAL_FAILURE(reload());
    zpDocSetReflowing(doc, 1);
    ZPTextGalley* g = box(ZPRect{700, 100, 600, 300});
    ZPTLine* l0 = line(g, nullptr, 110, 690, 1);
    std::vector<ZPTLine*> spares;
    if (withSpares) {
      ZPTLine* s1 = line(g, l0, 110, 500);
      ZPTLine* s2 = line(g, s1, 110, 400);
      ASSERT_EQ(zpGalleyStashLines(s1, s2), 0);
      spares = {s1, s2};
    }
    ASSERT_EQ(zpGalleyFillLines(g), 0) << dvkErrorGetMessage();
    std::vector<float> baselines;
    for (ZPTLine* l = l0; l && l->galley == g; l = l->next) baselines.push_back(l->baseline);
    ASSERT_EQ(baselines.size(), 9u);
    for (size_t i = 0; i < baselines.size(); i++) EXPECT_NEAR(baselines[i], 690 - 12.0f * float(i), kNear);
    if (withSpares) {
      EXPECT_EQ(l0->next, spares[0]);
      EXPECT_EQ(spares[0]->next, spares[1]);
      EXPECT_EQ(g->spareLines, nullptr);
      EXPECT_EQ(g->spareCount, 0);
    }
  }
}

// A resized box whose text still lies above its bottom is filled again, and the next box of the
// chain is marked so that text can flow back.
TEST_F(GalleyGeometry, RefitFillsABoxWhoseTextStillFitsAndMarksTheNextBox) {
  zpDocSetReflowing(doc, 1);
  ZPTextGalley* a = box(ZPRect{700, 100, 640, 300});
  ZPTextGalley* b = box(ZPRect{500, 100, 400, 300});
  ZPTLine* l0 = line(a, nullptr, 110, 690, 1);
  ZPTLine* next = line(b, l0, 110, 490, 1);
  next->needsReflow = 0;
  a->group.header.bbox.bottom = 600;  // the box was made taller
  ASSERT_EQ(zpGalleyRefitLines(a), 0) << dvkErrorGetMessage();
  int count = 0;
  for (ZPTLine* l = l0; l && l->galley == a; l = l->next) count++;
  EXPECT_EQ(count, 9);
  EXPECT_EQ(zpGalleyGetLineAt(a, -1)->next, next);
  EXPECT_TRUE(next->needsReflow);
}

// Spare lines: a run of a box's lines (never its first) leaves the chain for the front of the spare
// list and comes back one by one after the box's last line.
TEST_F(GalleyGeometry, SpareLinesLeaveAndRejoinTheChain) {
  zpDocSetReflowing(doc, 1);
  ZPTextGalley* g = box(ZPRect{700, 100, 600, 300});
  std::vector<ZPTLine*> l;
  for (int i = 0; i < 5; i++) l.push_back(line(g, l.empty() ? nullptr : l.back(), 110, 690 - 12.0f * float(i), 1));

  EXPECT_EQ(zpGalleyStashLines(l[0], l[1]), 0);
  EXPECT_EQ(l[0]->next, l[1]);
  EXPECT_EQ(g->spareLines, nullptr);

  ASSERT_EQ(zpGalleyStashLines(l[2], l[3]), 0);
  EXPECT_EQ(l[1]->next, l[4]);
  EXPECT_EQ(l[4]->prev, l[1]);
  EXPECT_EQ(g->spareLines, l[2]);
  EXPECT_EQ(l[2]->next, l[3]);
  EXPECT_EQ(zpGalleyGetSpareCount(l[0]), 2);
  ZPRect rect;
  ASSERT_EQ(zpGalleyGetSpareRect(l[0], &rect), 1);
  EXPECT_NEAR(rect.top, l[2]->box.top, kNear);
  EXPECT_NEAR(rect.bottom, l[3]->box.bottom, kNear);

  // Dropping from the box's first line keeps that line.
  ASSERT_EQ(zpGalleyDropLines(l[0], l[1]), 0);
  EXPECT_EQ(l[0]->next, l[4]);
  EXPECT_EQ(g->spareLines, l[1]);
  EXPECT_EQ(zpGalleyGetSpareCount(l[0]), 3);

  zpGalleyResetSpareCount(l[0]);
  EXPECT_EQ(zpGalleyGetSpareRect(l[0], &rect), 0);

  ASSERT_EQ(zpGalleyAddLine(g), 0);
  EXPECT_EQ(l[4]->next, l[1]);
  EXPECT_EQ(l[1]->prev, l[4]);
  EXPECT_EQ(l[1]->count, 0);
  EXPECT_TRUE(l[1]->needsReflow);
  EXPECT_EQ(g->spareLines, l[2]);
  EXPECT_EQ(l[2]->prev, nullptr);

  // Lines of another box are refused.
  ZPTextGalley* other = box(ZPRect{500, 100, 400, 300});
  ZPTLine* foreign = line(other, l[1], 110, 490, 1);
  EXPECT_EQ(zpGalleyStashLines(l[4], foreign), DVK_ERR_INVALID_ARG);
  EXPECT_EQ(l[4]->next, l[1]);
}

// ---- Growth ------------------------------------------------------------------------------------

TEST_F(GalleyGeometry, GrowingBoxFollowsItsTextAndGrowsThePage) {
  struct Case {
    const char* name;
    std::function<void(ZPDict*)> attribs;
    float textEnd;      // bottom of the last text line; the box is 500 to 400
    float bottom;       // of the box afterwards
    float pageHeight;
    float squareBottom; // the object below the box
    int32_t minHeight;  // stored afterwards; 0: not checked
  } cases[] = {
      {"step 72 moving objects",
       [](ZPDict* d) {
         zpDictPutReal(d, "GrowthStep", 72);
         zpDictPutBool(d, "MoveObjects", 1);
       },
       390, 328, 864, 28, 100},
      {"no step, objects stay", [](ZPDict*) {}, 390, 390, 792, 100, 100},
      {"shrinking stops at the first height", [](ZPDict*) {}, 450, 400, 792, 100, 100},
      {"within a point", [](ZPDict*) {}, 399.2f, 400, 792, 100, 0},
      {"minimum height", [](ZPDict* d) { zpDictPutInt(d, "MinHeight", 70); }, 450, 430, 792, 100, 70},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NO_FATAL_FAILURE(reload());
    ZPTextGalley* g = box(ZPRect{500, 100, 400, 300});
    ZPTLine* l0 = line(g, nullptr, 110, 490, 1);
    ZPTLine* end = line(g, l0, 110, c.textEnd + 2, 1);
    end->box.bottom = c.textEnd;
    line(g, end, 110, c.textEnd - 10);  // an empty line ends the text
    const ZPRect above = model->header.bbox;
    ZPDict* d = zpGalleyGetAttribs(&g->group.header);
    ASSERT_NE(d, nullptr);
    zpDictPutBool(d, "CanGrow", 1);
    c.attribs(d);
    ASSERT_EQ(zpGalleyGrow(end), 0) << dvkErrorGetMessage();
    EXPECT_NEAR(g->group.header.bbox.bottom, c.bottom, kNear);
    EXPECT_NEAR(g->group.header.bbox.top, 500, kNear);
    EXPECT_NEAR(g->group.header.quad.pt[0].y, c.bottom, kNear);
    EXPECT_NEAR(height(page->mediaBox), c.pageHeight, kNear);
    EXPECT_NEAR(page->mediaBox.top, 792, kNear);
    EXPECT_NEAR(square->bbox.bottom, c.squareBottom, kNear);
    EXPECT_TRUE(dvkRectEqual(&model->header.bbox, &above));
    if (c.minHeight) {
      EXPECT_EQ(zpStyleGetInt(d, "MinHeight"), c.minHeight);
    }
  }
}

TEST_F(GalleyGeometry, OnlyAnAllowedSingleBoxGrows) {
  ZPTextGalley* g = box(ZPRect{500, 100, 400, 300});
  ZPTLine* l0 = line(g, nullptr, 110, 490, 1);
  int32_t minHeight = 0;
  const int32_t remedy = zpSetOversetRemedy(0);
  EXPECT_EQ(zpGalleyCanGrow(g, &minHeight), 0);  // no CanGrow: the overset remedy decides
  zpSetOversetRemedy(1);
  EXPECT_EQ(zpGalleyCanGrow(g, &minHeight), 1);
  EXPECT_EQ(minHeight, 4);
  ASSERT_EQ(zpGalleySetCanGrow(g, 0), 0);
  EXPECT_EQ(zpGalleyCanGrow(g, &minHeight), 0);
  ASSERT_EQ(zpGalleySetCanGrow(g, 1), 0);
  EXPECT_EQ(zpGalleyCanGrow(g, &minHeight), 1);
  EXPECT_EQ(minHeight, 4);
  l0->fitState = 1;  // a typewriter line keeps its words on one line
  EXPECT_EQ(zpGalleyCanGrow(g, &minHeight), 0);
  l0->fitState = 0;
  g->vAlign = 'F';  // auto-fit
  EXPECT_EQ(zpGalleyCanGrow(g, &minHeight), 0);
  zpSetOversetRemedy(remedy);
}

// ---- Auto-fit mode -----------------------------------------------------------------------------

TEST_F(GalleyGeometry, AutofitModeComesFromTheChainsFirstBox) {
  struct Case {
    uint8_t vAlign;
    uint32_t id;
    const char* key;
    int mode;
  } cases[] = {
      {'F', 0, nullptr, 1}, {'T', 0, "DoShrink", 0}, {'T', 7, "DoShrink", 3},
      {'T', 7, "DoStretch", 3}, {'T', 7, nullptr, 0}, {'M', 7, "fitting", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << char(c.vAlign) << c.id << (c.key ? c.key : ""));
    ZPTextGalley* first = box(ZPRect{500, 100, 400, 300});
    ZPTextGalley* second = box(ZPRect{300, 100, 200, 300});
    ZPTLine* l0 = line(first, nullptr, 110, 490, 1);
    line(second, l0, 110, 290, 1);
    first->vAlign = c.vAlign;
    first->galleyId = c.id;
    if (c.key) zpDictPutInt(zpGalleyGetAttribs(&first->group.header), c.key, 1);
    EXPECT_EQ(zpGalleyGetAutofitMode(first), c.mode);
    EXPECT_EQ(zpGalleyGetAutofitMode(second), c.mode);
  }
}

// ---- Keeping a box on its page -----------------------------------------------------------------

TEST_F(GalleyGeometry, BoxMostlyOnItsPageIsClippedToTheNarrowedCropBox) {
  struct Case {
    ZPRect r;
    int overlaps;
    int moved;
    ZPRect clipped;
  } cases[] = {
      {{500, 100, 400, 300}, 1, 0, {500, 100, 400, 300}},   // inside
      {{500, 500, 400, 700}, 1, 1, {500, 500, 400, 607}},   // over the right edge
      {{820, 2, 700, 200}, 1, 1, {792, 5, 700, 200}},       // over the top and into the left margin
      {{500, 602, 400, 802}, 0, 1, {500, 602, 400, 607}},   // 5 percent on the page
      {{500, 620, 400, 820}, 0, 1, {500, 620, 400, 607}},   // beside the page
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.r.left << " " << c.r.top);
    ZPTextGalley* g = box(c.r);
    line(g, nullptr, c.r.left + 10, c.r.top - 10, 1);
    EXPECT_EQ(zpGalleyOverlapsPage(g), c.overlaps);
    if (!c.overlaps) continue;
    ZPRect out;
    EXPECT_EQ(zpGalleyClipQuadToPage(g, page, &out), c.moved);
    EXPECT_TRUE(dvkRectEqual(&out, &c.clipped)) << dvkRectToText(&out);
  }
}

// ---- Hit testing, run-around ---------------------------------------------------------------------

TEST_F(GalleyGeometry, HitTestFindsUnlockedBoxesOfTheChainOnThePage) {
  ZPTextGalley* a = box(ZPRect{500, 100, 400, 300});
  ZPTextGalley* b = box(ZPRect{300, 100, 200, 300});
  ZPTLine* l0 = line(a, nullptr, 110, 490, 1);
  line(b, l0, 110, 290, 1);
  EXPECT_EQ(zpTLHitGalley(l0, page, 200, 450, 2), 1);
  EXPECT_EQ(zpTLHitGalley(l0, page, 301.5f, 250, 2), 1);
  EXPECT_EQ(zpTLHitGalley(l0, page, 303, 250, 2), 0);
  EXPECT_EQ(zpTLHitGalley(l0, nullptr, 200, 450, 2), 0);
  a->group.header.locked = 1;
  EXPECT_EQ(zpTLHitGalley(l0, page, 200, 450, 2), 0);
  EXPECT_EQ(zpTLHitGalley(l0, page, 200, 250, 2), 1);
}

TEST_F(GalleyGeometry, LineOfABoxWithoutProfileRunsFullWidth) {
  ZPTextGalley* g = box(ZPRect{500, 100, 400, 300});
  ZPTLine* l = line(g, nullptr, 110, 490, 1);
  l->needsReflow = 0;
  zpTLSetRunaround(l, 1);
  EXPECT_EQ(zpTLHasRunaround(l), 1);
  EXPECT_TRUE(l->needsReflow);
  const float top = l->quad.pt[1].y;
  EXPECT_EQ(zpTLApplyRunaround(l, 480, 0), 0);
  EXPECT_EQ(zpTLHasRunaround(l), 0);
  EXPECT_NEAR(l->quad.pt[1].y, top - 10, kNear);
  // Within a point the quad stays.
  EXPECT_EQ(zpTLApplyRunaround(l, 489.5f, 0), 0);
  EXPECT_NEAR(l->quad.pt[1].y, top - 10, kNear);
  // Text beside a growing box keeps its shape.
  const ZPRect band{500, 100, 400, 300};
  EXPECT_EQ(zpVisualStretch(page, &model->header, &band, 10, page->quadSpace), 0);
  EXPECT_EQ(zpGalleyFitColumn(g, 15), 0);
}

}  // namespace
