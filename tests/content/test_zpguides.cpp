// The guide services placement and the visual transforms call: a guide line refitted to the
// CropBox after it moved, and the guide arrays of a source page emptied.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>
#include <string>

#include "content/content_testutil.h"
#include "content/zppath.h"
#include "content/zpvisual.h"
#include "content/zpvisual_transform.h"
#include "document/zpdoc_state.h"
#include "content/zpguides.h"
#include "document/zppage.h"
#include "pdf/zpsettings.h"
#include "runtime/quad.h"
#include "pdf/zpfarray.h"
#include "pdf/zpfobject.h"
#include "runtime/diag.h"

namespace {

class GuidesTest : public ContentFileTest {};

}  // namespace

TEST_F(GuidesTest, GuideLinesSpanTheCropBoxAfterTheyMove) {
  ASSERT_NE(loadContent("10 20 m 10 30 l S 0 50 m 5 50 l S", "0 0 200 100"), nullptr);
  ZPVisual* vertical = page->head->next;
  ZPVisual* horizontal = zpVisualGetNext(vertical);
  ASSERT_EQ(zpVisualGetType(horizontal), ZPVISUAL_PATH);
  ZPObj x{}, y{};
  zpObjSetInt(10, &x);
  zpObjSetInt(50, &y);
  reinterpret_cast<ZPPath*>(vertical)->guideFlags = ZPGUIDE_VERTICAL | 1;
  reinterpret_cast<ZPPath*>(vertical)->guideValue = &x;
  reinterpret_cast<ZPPath*>(horizontal)->guideFlags = ZPGUIDE_HORIZONTAL | 1;
  reinterpret_cast<ZPPath*>(horizontal)->guideValue = &y;

  // Moved by a transform, the guides are refitted: the line spans the box, its value follows it.
  ZPMatrix shift{1, 0, 0, 1, 30, 7};
  ASSERT_EQ(zpVisualTransform(page, vertical, &shift, 1), 0);
  ASSERT_EQ(zpVisualTransform(page, horizontal, &shift, 1), 0);
  const float* a = zpPathSegValues(reinterpret_cast<ZPPath*>(vertical)->segments);
  const float* b = zpPathSegValues(reinterpret_cast<ZPPath*>(vertical)->segments->next);
  EXPECT_FLOAT_EQ(a[0], 40);
  EXPECT_FLOAT_EQ(a[1], 0);
  EXPECT_FLOAT_EQ(b[1], 100);
  EXPECT_EQ(x.kind, ZPOBJ_REAL);
  EXPECT_FLOAT_EQ(x.payload.f, 40);
  EXPECT_FLOAT_EQ(y.payload.f, 57);
  EXPECT_NEAR(horizontal->bbox.right, 200, 1);
  EXPECT_NEAR(horizontal->bbox.left, 0, 1);

  // A path that is no guide is left as it is.
  ZPRect before = horizontal->bbox;
  reinterpret_cast<ZPPath*>(horizontal)->guideFlags = 0;
  zpGuideRefit(page, horizontal);
  EXPECT_FLOAT_EQ(horizontal->bbox.right, before.right);
}

TEST_F(GuidesTest, ASourcePageLosesItsGuides) {
  ASSERT_NE(loadContent("0 0 5 5 re f", "0 0 100 100",
                        "<< /DravikGuides << /X [10 20] /XLayers [null null] /Y 7 /YLayers [null] >> >>"),
            nullptr);
  zpPageClearGuideArrays(page);
  ZPObj* xs = zpPageFindResource(page, "DravikGuides", "X");
  ASSERT_NE(xs, nullptr);
  ASSERT_EQ(xs->kind, ZPOBJ_ARRAY);
  EXPECT_EQ(zpArrayGetCount(xs->payload.array), 0);
  EXPECT_EQ(zpArrayGetCount(zpPageFindResource(page, "DravikGuides", "YLayers")->payload.array), 0);
  // A value that is no array stays.
  ZPObj* ys = zpPageFindResource(page, "DravikGuides", "Y");
  ASSERT_NE(ys, nullptr);
  EXPECT_EQ(ys->kind, ZPOBJ_INT);
}

// Snapping: guides first (in the page's own axes), then the margin box, then the grid; a guide at 0
// catches nothing; the distance is the thread's snap distance.
TEST_F(GuidesTest, PointsSnapToGuidesMarginsAndGrid) {
  ASSERT_NE(loadContent("0 0 5 5 re f", "0 0 600 800", "<< /DravikGuides << /X [0 100] /Y [300] >> >>"), nullptr);
  ZPDoc* doc = zpPageGetDoc(page);
  const float saved = zpGetSnapDistance();
  zpSetSnapDistance(5);
  struct Case {
    int guides, grid;
    ZPPoint in, out;
    int moved;
  } cases[] = {
      {1, 0, {97, 500}, {100, 500}, 1},   // 3 points from a guide snaps
      {1, 0, {94, 500}, {94, 500}, 0},    // 6 points away does not
      {1, 0, {2, 303}, {2, 300}, 1},      // the guide at 0 catches nothing; y finds its guide
      {1, 0, {597, 500}, {600, 500}, 1},  // no guide near: the margin box (the CropBox) edge
      {0, 0, {97, 303}, {97, 303}, 0},    // guides hidden, no grid: nothing moves
      {0, 1, {74, 141}, {72, 144}, 1},    // grid of 72 in 1 division: both ways
      {0, 1, {80, 100}, {80, 100}, 0},    // farther than the distance from every line
  };
  for (const Case& c : cases) {
    zpDocSetShowGuides(doc, c.guides);
    zpDocSetSnapToGrid(doc, c.grid);
    zpDocSetGrid(doc, 72, 1);
    ZPPoint p = c.in;
    EXPECT_EQ(zpPageSnapPoint(page, &p), c.moved) << c.in.x << "," << c.in.y;
    EXPECT_FLOAT_EQ(p.x, c.out.x) << c.in.x << "," << c.in.y;
    EXPECT_FLOAT_EQ(p.y, c.out.y) << c.in.x << "," << c.in.y;
  }
  // A quadrilateral moves as a whole by the offset of the first corner that snaps (top-right).
  zpDocSetShowGuides(doc, 1);
  zpDocSetSnapToGrid(doc, 0);
  ZPQuad q{{{50, 400}, {50, 450}, {98, 450}, {98, 400}}};
  zpPageSnapQuad(page, &q);
  EXPECT_FLOAT_EQ(q.pt[0].x, 52);
  EXPECT_FLOAT_EQ(q.pt[2].x, 100);
  EXPECT_FLOAT_EQ(q.pt[2].y, 450);
  zpSetSnapDistance(saved);
}

// A guide added through the displayed page lands in the page's own axes: upright on an unturned
// page, across it on a page turned a quarter; each keeps a null layer beside it, and a page whose
// guides come from its parent keeps them in a copy of its own.
TEST_F(GuidesTest, AddedGuidesAreStoredInThePagesOwnAxes) {
  struct Case {
    int rotate;
    bool addX;
    float v;
    const char* key;
    float stored;
  } cases[] = {
      {0, true, 100, "X", 100},   {0, false, 250, "Y", 250},  {90, true, 100, "Y", 100},
      {180, true, 100, "X", 500}, {270, true, 100, "Y", 700}, {90, false, 50, "X", 550},
  };
  for (const Case& c : cases) {
    ASSERT_NE(loadContent("0 0 5 5 re f", "0 0 600 800] /Rotate " + std::to_string(c.rotate) + " /Spare [0"), nullptr);
    ASSERT_EQ(c.addX ? zpPageAddGuideX(page, c.v) : zpPageAddGuideY(page, c.v), 0) << dvkErrorGetMessage();
    const bool vertical = c.key[0] == 'X';
    float got[4] = {};
    ASSERT_EQ(zpPageGetGuides(page, vertical, got, 4), 1) << c.rotate << " " << c.key;
    EXPECT_NEAR(got[0], c.stored, 0.01) << c.rotate << " " << c.key;
    EXPECT_EQ(zpPageGetGuides(page, !vertical, nullptr, 0), 0) << c.rotate;
    ZPObj* layers = zpPageFindResource(page, "DravikGuides", vertical ? "XLayers" : "YLayers");
    ASSERT_NE(layers, nullptr);
    ASSERT_EQ(layers->kind, ZPOBJ_ARRAY);
    ASSERT_EQ(zpArrayGetCount(layers->payload.array), 1);
    EXPECT_EQ(zpArrayGet(layers->payload.array, 0)->kind, ZPOBJ_NULL);
  }
  // The stored guides take part in snapping as soon as they are added.
  ASSERT_NE(loadContent("0 0 5 5 re f", "0 0 600 800", "<< /DravikGuides << /X [10] /XLayers [null] >> >>"), nullptr);
  ASSERT_EQ(zpPageAddGuideX(page, 200), 0);
  float xs[4] = {};
  ASSERT_EQ(zpPageGetGuides(page, 1, xs, 4), 2);
  EXPECT_FLOAT_EQ(xs[0], 10);
  EXPECT_FLOAT_EQ(xs[1], 200);
  EXPECT_FLOAT_EQ(zpPageNearestXGuide(page, 198, 5), 200);
  // A position that is no number is refused and stores nothing.
  EXPECT_EQ(zpPageAddGuideY(page, std::numeric_limits<float>::quiet_NaN()), DVK_ERR_INVALID_ARG);
  EXPECT_EQ(zpPageGetGuides(page, 0, nullptr, 0), 0);
}

// The grid's lines over a box: main lines at the multiples of the spacing but 0, subdivisions
// between them, nothing on the box's edges, and no grid at all when it is too fine to draw.
TEST(GridLines, MainAndSubdivisionLinesInsideTheBox) {
  struct Count {
    int hMain = 0, hSub = 0, vMain = 0, vSub = 0;
  };
  auto count = [](const ZPRect& box, float spacing, int32_t divisions, std::vector<ZPGridLine>* lines) {
    const int32_t n = zpGridLinesInBox(&box, spacing, divisions, nullptr, 0);
    lines->assign(size_t(n > 0 ? n : 0), ZPGridLine{});
    EXPECT_EQ(zpGridLinesInBox(&box, spacing, divisions, lines->data(), n), n);
    Count c;
    for (const ZPGridLine& l : *lines) (l.vertical ? (l.main ? c.vMain : c.vSub) : (l.main ? c.hMain : c.hSub))++;
    return c;
  };
  std::vector<ZPGridLine> lines;
  // Spacing 72 in quarters on a letter page: main lines at 72, 144, ... and one every 18 points.
  Count c = count(ZPRect{792, 0, 0, 612}, 72, 4, &lines);
  EXPECT_EQ(c.vMain, 8);   // 72 ... 576
  EXPECT_EQ(c.vSub, 25);   // 18 ... 594 but the main ones
  EXPECT_EQ(c.hMain, 10);  // 72 ... 720
  EXPECT_EQ(c.hSub, 33);
  for (const ZPGridLine& l : lines) {
    EXPECT_GT(l.at, 0);
    EXPECT_LT(l.at, l.vertical ? 612 : 792);
    EXPECT_NEAR(std::fmod(l.at, 18.0), 0, 1e-3);
    EXPECT_EQ(l.main != 0, std::fabs(std::fmod(l.at, 72.0)) < 1e-3) << l.at;
  }
  // Anchored at the origin, on both sides of it; none at 0 and none on the edges.
  c = count(ZPRect{100, -100, -100, 100}, 50, 1, &lines);
  EXPECT_EQ(c.vMain + c.hMain, 4);
  EXPECT_EQ(c.vSub + c.hSub, 0);
  for (const ZPGridLine& l : lines) EXPECT_EQ(std::fabs(l.at), 50);
  // Divisions below 1 count as 1; a spacing that is no size, or a grid too fine to draw, gives none.
  EXPECT_EQ(count(ZPRect{100, 0, 0, 100}, 25, 0, &lines).vSub, 0);
  const ZPRect page{792, 0, 0, 612};  // top left bottom right
  EXPECT_EQ(zpGridLinesInBox(&page, 0, 1, nullptr, 0), 0);
  EXPECT_EQ(zpGridLinesInBox(&page, -5, 1, nullptr, 0), 0);
  EXPECT_EQ(zpGridLinesInBox(&page, std::numeric_limits<float>::quiet_NaN(), 1, nullptr, 0), 0);
  const ZPRect huge{14400, 0, 0, 14400};
  EXPECT_EQ(zpGridLinesInBox(&huge, 0.5f, 100, nullptr, 0), 0);
  // A short buffer gets what fits; the count is the whole.
  ZPGridLine two[2];
  EXPECT_EQ(zpGridLinesInBox(&page, 72, 1, two, 2), 8 + 10);
  EXPECT_EQ(two[0].at, 72);
  EXPECT_EQ(two[0].vertical, 0);
}
