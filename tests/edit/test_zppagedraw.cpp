// Drawing tools on a page read from a small content stream: the paint type a request's colours
// give, shapes kept with an undo record or taken off the page, the ellipse's curve points, and what
// the page writer makes of a drawn shape.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "content/zpcontentstate.h"
#include "content/zpgstate.h"
#include "content/zppath.h"
#include "content/zppagedraw.h"
#include "runtime/diag.h"
#include "test_zpselect_fixture.h"

namespace {

// The braces zero the remaining fields. A colour left at kind 0, such as none in the paint type
// test, has no colour space and counts as no colour.
ZPColour gray(float level) {
  ZPColour c{};
  c.kind = ZP_CS_DEVICE_GRAY;
  c.count = 1;
  c.components[0] = level;
  return c;
}

class PageDrawTest : public SelectPageTest {
 protected:
  // The base fixture must be set up before content can be loaded. The page starts with one filled
  // square, so the tests have an existing visual to count from and to insert behind.
  void SetUp() override {
    SelectPageTest::SetUp();
    ASSERT_NE(loadContent("0 0 10 10 re f", "0 0 200 200"), nullptr);
  }
  // An unchecked cast: pass only visuals that are known to be paths, as the shapes drawn here are.
  ZPPath* path(ZPVisual* v) { return reinterpret_cast<ZPPath*>(v); }
  int32_t undoCount() { return zpDocGetUndoCount(doc); }
};

TEST(DrawSpec, PaintTypeFollowsTheColours) {
  // Despite its name red is a mid grey; the cases only depend on its having a colour space.
  const ZPColour red = gray(0.5f), none{};
  ZPGState noColours;
  zpGStateInit(&noColours, nullptr);
  // Both colours are cleared after the init, so whatever it sets can't decide the paint type. The
  // copy taken for fillOnly then differs in the fill alone.
  noColours.fillColour = none;
  noColours.strokeColour = none;
  ZPGState fillOnly = noColours;
  fillOnly.fillColour = red;
  // The coordinates stay zero because only the number of points matters here: 5 stands for a
  // rectangle, 2 for a line.
  const ZPPoint pts[5] = {};
  // The two flags mark cases where neither the request nor the state gives a usable colour and
  // black must step in. With the same colourless state, 5 points become a black fill but 2 points
  // a black stroke, since a line has no area to fill.
  struct Case {
    const char* what;
    int count;
    const ZPGState* state;
    const ZPColour* stroke;
    const ZPColour* fill;
    int paint;
    bool strokeBlack;
    bool fillBlack;
  } cases[] = {
      {"rect, stroke only", 5, nullptr, &red, nullptr, ZPPAINT_STROKE, false, false},
      {"rect, stroke and fill", 5, nullptr, &red, &red, ZPPAINT_FILL_STROKE_EO, false, false},
      {"rect, fill only", 5, nullptr, nullptr, &red, ZPPAINT_FILL_EO, false, false},
      {"rect, a stroke of no space counts as none", 5, nullptr, &none, &red, ZPPAINT_FILL_EO, false, false},
      {"rect from a state without colours", 5, &noColours, nullptr, nullptr, ZPPAINT_FILL_EO, false, true},
      {"line from a state without colours", 2, &noColours, nullptr, nullptr, ZPPAINT_STROKE, true, false},
      {"line from a state that only fills", 2, &fillOnly, nullptr, nullptr, ZPPAINT_STROKE, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ZPDrawSpec spec;
    zpDrawSpecInit(&spec, c.state, pts, c.count, 0, 1, c.stroke, c.fill, 2.5f);
    EXPECT_EQ(spec.paint, c.paint);
    if (c.strokeBlack) {
      ASSERT_TRUE(spec.stroke);
      EXPECT_EQ(spec.stroke->kind, ZP_CS_DEVICE_GRAY);
      EXPECT_EQ(spec.stroke->components[0], 0);
    }
    if (c.fillBlack) {
      ASSERT_TRUE(spec.fill);
      EXPECT_EQ(spec.fill->kind, ZP_CS_DEVICE_GRAY);
      EXPECT_EQ(spec.fill->components[0], 0);
    }
    // The width is checked only when the request has a real stroke; the case whose stroke has no
    // colour space is passed over like one with a null stroke.
    if (c.stroke && c.stroke->kind) {
      EXPECT_EQ(spec.width, 2.5f);
    }
  }
}

TEST_F(PageDrawTest, DegenerateShapesDrawNothing) {
  const int32_t before = zpVisualListCountAll(page->head->next);
  // Ends that differ by only 0.0001 and 0.0002 count as the same point, so the test for an empty
  // line allows a tolerance rather than asking for equal coordinates.
  EXPECT_EQ(zpPageDrawLine(page, 5, 5, 5.0001f, 5.0002f, nullptr, 1, nullptr, nullptr, 1), nullptr);
  // The order is top, left, bottom, right: top and bottom are both 20, so the height is zero
  // although the width is 40.
  const ZPRect flat{20, 10, 20, 50};
  EXPECT_EQ(zpPageDrawRect(page, &flat, nullptr, "add rectangle", 1, nullptr, nullptr, 1.0f), nullptr);
  EXPECT_EQ(zpPageDrawEllipse(page, &flat, nullptr, 1, nullptr, nullptr, 1), nullptr);
  // Refusing an empty shape is not an error: the calls return null and leave no error code, so a
  // caller can't take null alone as a failure.
  EXPECT_EQ(dvkErrorGetCode(), 0);
  EXPECT_EQ(zpPageDrawWhiteBox(page, &flat), 0);  // the error code in force: none
  EXPECT_EQ(zpVisualListCountAll(page->head->next), before);
  EXPECT_EQ(undoCount(), 0);
  EXPECT_EQ(zpPageDrawLine(nullptr, 0, 0, 10, 10, nullptr, 1, nullptr, nullptr, 1), nullptr);
}

TEST_F(PageDrawTest, LineIsRecordedStrokedAndTurned) {
  const ZPColour stroke = gray(0.25f);
  ZPVisual* v = zpPageDrawLine(page, 10, 10, 60, 60, nullptr, 1, &stroke, nullptr, 3);
  ASSERT_NE(v, nullptr) << dvkErrorGetMessage();
  EXPECT_EQ(path(v)->paintType, ZPPAINT_STROKE);
  EXPECT_FLOAT_EQ(path(v)->lineWidth, 3);
  EXPECT_FLOAT_EQ(path(v)->strokeColour.components[0], 0.25f);
  // The line rises 50 over a run of 50, and the arctangent of 1 is 45 degrees.
  EXPECT_NEAR(zpPathGetRotation(v), 45, 1e-3);
  EXPECT_TRUE(zpPageHasVisual(page, v));
  EXPECT_EQ(undoCount(), 1);
  EXPECT_STREQ(zpSelectUndoGetLabel(sel()), "add line");
  // The document's default ExtGState is the path's one graphics-state entry.
  ASSERT_EQ(v->extGStateTop, 0);
  // The top is an index, so 0 means exactly one entry, found at position 0.
  EXPECT_EQ(v->extGStateStack[0], zpDocGetDefaultExtGState(doc));
}

// With the record argument 0 the shape is still built and returned, but it is taken off the page:
// both its links are null and no undo step exists.
TEST_F(PageDrawTest, UnrecordedShapeLeavesThePage) {
  const ZPRect r{50, 10, 20, 60};
  const ZPColour fill = gray(0.5f);
  for (int kind = 0; kind < 2; kind++) {
    SCOPED_TRACE(kind);
    ZPVisual* v = kind ? zpPageDrawEllipse(page, &r, nullptr, 0, nullptr, &fill, 1)
                       : zpPageDrawRect(page, &r, nullptr, "add rectangle", 0, nullptr, &fill, 1.0f);
    ASSERT_NE(v, nullptr) << dvkErrorGetMessage();
    EXPECT_FALSE(zpPageHasVisual(page, v));
    EXPECT_EQ(v->next, nullptr);
    EXPECT_EQ(v->prev, nullptr);
    EXPECT_EQ(path(v)->paintType, ZPPAINT_FILL_EO);
  }
  EXPECT_EQ(undoCount(), 0);
  // The drawing put the page's own graphics state back.
  EXPECT_EQ(page->run->gstate.lineWidth, 1.0f);
}

TEST_F(PageDrawTest, EllipseArcsUseControlPointsAtOneOverOnePointEight) {
  const ZPRect r{120, 20, 40, 220};  // centre (120, 80), half-axes 100 and 40
  ZPPoint p[13];
  zpRectEllipsePoints(&r, p);
  // The half-axes come from the rectangle: (220 - 20) / 2 = 100 and (120 - 40) / 2 = 40. Divided
  // by 1.8 they put the control points about 55.56 and 22.22 from the centre lines.
  const float kx = 100 / 1.8f, ky = 40 / 1.8f;
  // One start point and three points for each of four curves make 13. They run clockwise from the
  // top over right, bottom and left, and the last repeats the first so that the outline meets
  // itself.
  const ZPPoint expected[13] = {{120, 120},      {120 + kx, 120}, {220, 80 + ky}, {220, 80},       {220, 80 - ky},
                                {120 + kx, 40},  {120, 40},       {120 - kx, 40}, {20, 80 - ky},   {20, 80},
                                {20, 80 + ky},   {120 - kx, 120}, {120, 120}};
  for (int i = 0; i < 13; i++) {
    EXPECT_NEAR(p[i].x, expected[i].x, 1e-3) << i;
    EXPECT_NEAR(p[i].y, expected[i].y, 1e-3) << i;
  }
  const ZPColour stroke = gray(0);
  ZPVisual* v = zpPageDrawEllipse(page, &r, nullptr, 1, &stroke, nullptr, 2);
  ASSERT_NE(v, nullptr) << dvkErrorGetMessage();
  EXPECT_EQ(zpPathSegmentCount(v), 6);  // a move, four curves and the close
  EXPECT_EQ(path(v)->paintType, ZPPAINT_STROKE);
}

TEST_F(PageDrawTest, OneUndoRemovesTheDrawnShape) {
  const ZPRect r{50, 10, 20, 60};
  const ZPColour stroke = gray(0);
  const int32_t before = zpVisualListCountAll(page->head->next);
  for (int kind = 0; kind < 3; kind++) {
    SCOPED_TRACE(kind);
    // The order matters: the step is opened, the shape drawn with its own record inside it, and
    // the step closed before it is undone. One undo must then take back all that the drawing
    // recorded.
    ASSERT_EQ(zpSelectUndoBegin(sel(), "draw"), 0);
    ZPVisual* v = kind == 0   ? zpPageDrawEllipse(page, &r, nullptr, 1, &stroke, nullptr, 2)
                  : kind == 1 ? zpPageDrawRect(page, &r, nullptr, "add rectangle", 1, &stroke, nullptr, 2.0f)
                              : zpPageDrawLine(page, 0, 0, 50, 20, nullptr, 1, &stroke, nullptr, 2);
    ASSERT_NE(v, nullptr) << dvkErrorGetMessage();
    ASSERT_EQ(zpSelectUndoEndMark(sel()), 0);
    EXPECT_EQ(zpVisualListCountAll(page->head->next), before + 1);
    ZPUndoInfo* info = zpSelectUndoRun(sel());
    ASSERT_NE(info, nullptr) << dvkErrorGetMessage();
    zpUndoInfoFree(info);
    EXPECT_FALSE(zpPageHasVisual(page, v));
    // Being back at the starting count also lets the next kind of shape begin with the same list.
    EXPECT_EQ(zpVisualListCountAll(page->head->next), before);
  }
}

TEST_F(PageDrawTest, PolygonReplacesItsPreviewAndWritesItsBox) {
  const ZPPoint preview[3] = {{0, 0}, {10, 40}, {20, 0}};
  // The preview is added without an undo record, so replacing it later leaves no separate step for
  // it.
  ZPVisual* old = zpPageAppendPath(page, preview, 3, nullptr, nullptr, nullptr);
  ASSERT_NE(old, nullptr) << dvkErrorGetMessage();
  EXPECT_EQ(undoCount(), 0);
  const ZPPoint pts[4] = {{30, 30}, {90, 30}, {60, 80}, {30, 30}};
  const ZPColour fill = gray(0.5f);
  ZPRect box{};
  // The braces leave the fields not set below at zero, so this request has no stroke.
  ZPPolygonRequest request{};
  request.points = pts;
  request.count = 4;
  request.box = &box;
  // The drawing call itself takes the preview off the page, so the caller doesn't remove it
  // beforehand.
  request.replace = old;
  request.record = 1;
  request.fill = &fill;
  request.closed = 1;
  ZPVisual* v = zpPageDrawPolygon(page, &request);
  ASSERT_NE(v, nullptr) << dvkErrorGetMessage();
  EXPECT_FALSE(zpPageHasVisual(page, old));
  EXPECT_TRUE(zpPageHasVisual(page, v));
  // The box is an output, filled from the points: x runs from 30 to 90, and the highest y is 80.
  EXPECT_FLOAT_EQ(box.left, 30);
  EXPECT_FLOAT_EQ(box.right, 90);
  EXPECT_FLOAT_EQ(box.top, 80);
  EXPECT_STREQ(zpSelectUndoGetLabel(sel()), "add polygon");
  // Written as the page writer writes it: the points and a fill.
  std::string content = written(page->head->next);
  EXPECT_NE(content.find("30 30 m"), std::string::npos) << content;
  EXPECT_NE(content.find("90 30 l"), std::string::npos) << content;
}

TEST_F(PageDrawTest, LineAfterAVisualFollowsIt) {
  ZPVisual* first = page->head->next;
  // This call has no record argument and adds no undo step. The line lands directly behind the
  // given visual, with both links joined, and gets the width 1 as no width is passed.
  ZPVisual* line = zpPageDrawLineAfter(page, first, 0, 0, 30, 0, nullptr, nullptr);
  ASSERT_NE(line, nullptr) << dvkErrorGetMessage();
  EXPECT_EQ(first->next, line);
  EXPECT_EQ(line->prev, first);
  EXPECT_FLOAT_EQ(path(line)->lineWidth, 1);
  EXPECT_EQ(undoCount(), 0);
}

}  // namespace
