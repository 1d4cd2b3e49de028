// Path enumeration, boxes and shape tests, Bezier flattening, hit tests, spans and smooth curves,
// on paths built segment by segment on a blank page.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "content/zpbezier.h"
#include "content/zpcontentstate.h"
#include "content/zppath.h"
#include "content/zppath_geom.h"
#include "content_testutil.h"
#include "pdf/zpsettings.h"
#include "runtime/dvkbuffer.h"

namespace {

// One segment of a test path: its kind and the numbers that go with it. The count depends on the
// kind: two for a move or line, six for a full curve, four for the y and v curves, three for a
// circle, none for a close.
struct S {
  uint8_t kind;
  std::vector<float> values;
};

// A page whose identity CTM maps user space to page space, with paths made from segment lists.
class PathGeometry : public PageTest {
 protected:
  // The wrapper returns at once if the base set-up failed fatally, so the lines below never touch
  // a page that was not made.
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(PageTest::SetUp());
    zpGStateInit(&page->run->gstate, nullptr);
    // ZPRect lists top, left, bottom, right, so this page is 200 wide and 100 high. The clamping
    // test expects exactly these edges.
    page->cropBox = ZPRect{100, 0, 0, 200};
    page->mediaBox = page->cropBox;
  }

  // Replays the segments into the page's work path, which is emptied first so that nothing of an
  // earlier path leaks in, then paints it into a new visual. Failures are recorded without
  // stopping, so the result may be null. The visuals stay on the page, which the connected-path
  // test depends on.
  ZPVisual* make(const std::vector<S>& segs, uint16_t paint = ZPPAINT_FILL, float width = 1) {
    zpPathResetWork(page);
    for (const S& s : segs) EXPECT_EQ(zpPathAddSegment(page, s.kind, s.values.data(), s.values.size()), 0);
    // The width is set again on each call because it stays in the graphics state. Without this a
    // path would inherit the width of the one made before it.
    page->run->gstate.lineWidth = width;
    ZPVisual* v = nullptr;
    EXPECT_EQ(zpPathPaint(page, 0, paint, &v), 0) << dvkErrorGetMessage();
    return v;
  }

  // Runs counterclockwise when x0 < x1 and y0 < y1, and holds five segments: a move, three lines
  // and a close. The appending test counts on that five.
  ZPVisual* square(float x0, float y0, float x1, float y1, uint16_t paint = ZPPAINT_FILL) {
    return make({{ZPSEG_MOVE, {x0, y0}}, {ZPSEG_LINE, {x1, y0}}, {ZPSEG_LINE, {x1, y1}}, {ZPSEG_LINE, {x0, y1}},
                 {ZPSEG_CLOSE, {}}},
                paint);
  }
};

// ---- Enumeration --------------------------------------------------------------------------------

struct Log {
  std::vector<std::string> events;
  // A negative value means the walk is never stopped.
  int stopAt = -1;
  // Looks at the count after the current event was stored. With stopAt 3, the first two events
  // answer true and the third answers false.
  bool go() { return stopAt < 0 || static_cast<int>(events.size()) < stopAt; }
};

// Stores the event before deciding, so the event that stops the walk is itself in the log. The
// returned 1 or 0 is what tells the walk to go on or stop.
int logPoint(const char* name, void* data) {
  auto* log = static_cast<Log*>(data);
  log->events.push_back(name);
  return log->go();
}

// The entries are matched to the members of ZPPathOps by position. Several share a signature, such
// as move and line or y and v, so swapping two of those would still compile and log the wrong
// names.
const ZPPathOps kLogOps = {
    [](const ZPPoint*, void* d) { return logPoint("move", d); },
    [](const ZPPoint*, void* d) { return logPoint("line", d); },
    [](const ZPPoint*, const ZPPoint*, const ZPPoint*, void* d) { return logPoint("curve", d); },
    [](const ZPPoint*, const ZPPoint*, void* d) { return logPoint("y", d); },
    [](const ZPPoint*, const ZPPoint*, void* d) { return logPoint("v", d); },
    [](const ZPPoint*, const ZPPoint*, void* d) { return logPoint("rect", d); },
    [](float, float, float, void* d) { return logPoint("circle", d); },
    [](const ZPPoint*, const ZPPoint*, void* d) { return logPoint("two", d); },
    [](void* d, uint32_t) { return logPoint("close", d); },
    [](void* d) { return logPoint("end", d); },
};

TEST_F(PathGeometry, TheWalkReportsEachKindInOrderAndStopsWhenAsked) {
  ZPVisual* v = make({{ZPSEG_MOVE, {0, 0}},
                      {ZPSEG_LINE, {1, 1}},
                      {ZPSEG_CURVE, {1, 2, 3, 4, 5, 6}},
                      {ZPSEG_CURVE_Y, {1, 1, 2, 2}},
                      {ZPSEG_CURVE_V, {1, 1, 2, 2}},
                      {ZPSEG_RECT, {0, 0, 5, 5}},
                      {ZPSEG_CIRCLE, {3, 3, 1}},
                      {ZPSEG_TWO_POINT, {1, 1, 2, 2}},
                      {ZPSEG_CLOSE, {}},
                      {ZPSEG_MOVE, {9, 9}}});
  ASSERT_NE(v, nullptr);
  // A walk that runs to its end answers 1, and the end callback comes last.
  Log all;
  EXPECT_EQ(zpPathEnum(v, &kLogOps, &all), 1);
  // The final move is not reported (nothing follows it).
  EXPECT_EQ(all.events, (std::vector<std::string>{"move", "line", "curve", "y", "v", "rect", "circle", "two", "close", "end"}));
  // A callback that answers 0 cuts the walk short: the result is 0 and the end callback is not
  // called.
  Log stopped;
  stopped.stopAt = 3;
  EXPECT_EQ(zpPathEnum(v, &kLogOps, &stopped), 0);
  EXPECT_EQ(stopped.events, (std::vector<std::string>{"move", "line", "curve"}));

  // With a lone move there is nothing to draw, so the end callback is the sole event, and the walk
  // still counts as complete.
  ZPVisual* dot = make({{ZPSEG_MOVE, {7, 8}}});
  Log one;
  EXPECT_EQ(zpPathEnum(dot, &kLogOps, &one), 1);
  EXPECT_EQ(one.events, (std::vector<std::string>{"end"}));
}

TEST_F(PathGeometry, WritersWalkEverySegmentWhileDrawingIsCapped) {
  // 150,000 segments: the full walk (what a saved page uses) sees each, the display walk stops at
  // the cap and still ends.
  ZPVisual* v = zpVisualCreate(page->visPool, ZPVISUAL_PATH, nullptr);
  ASSERT_NE(v, nullptr);
  auto* path = reinterpret_cast<ZPPath*>(v);
  // Remembering the last segment keeps each append constant in cost; searching from the head would
  // make this loop quadratic over 150,000 segments.
  ZPPathSeg* tail = nullptr;
  const int n = 150000;
  for (int i = 0; i < n; i++) {
    const float xy[2] = {static_cast<float>(i % 100), static_cast<float>(i % 7)};
    ZPPathSeg* s = zpPathAllocSegment(page, i == 0 ? ZPSEG_MOVE : ZPSEG_LINE, xy, 2);
    ASSERT_NE(s, nullptr);
    if (tail) tail->next = s;
    else path->segments = s;
    tail = s;
  }
  struct Count {
    int lines = 0, ends = 0;
  } count;
  // The callbacks not set below stay null. The path starts with a move, so the walk has to cope
  // with a missing move callback.
  ZPPathOps ops{};
  ops.line = [](const ZPPoint*, void* d) {
    static_cast<Count*>(d)->lines++;
    return 1;
  };
  ops.end = [](void* d) {
    static_cast<Count*>(d)->ends++;
    return 1;
  };
  EXPECT_EQ(zpPathEnum(v, &ops, &count), 1);
  // The first segment is the move, which leaves 149,999 lines.
  EXPECT_EQ(count.lines, n - 1);
  count = Count{};
  // The result 2 tells a capped walk from a complete one (1) and from one stopped by a callback
  // (0). The end callback still runs, so a drawing routine can finish its path.
  EXPECT_EQ(zpPathEnumLimited(v, &ops, &count, ZP_PATH_DISPLAY_SEGMENT_LIMIT), 2);
  // The cap counts segments, not lines: the opening move uses up one of them.
  EXPECT_EQ(count.lines, ZP_PATH_DISPLAY_SEGMENT_LIMIT - 1);
  EXPECT_EQ(count.ends, 1);
}

// ---- Boxes and shapes ---------------------------------------------------------------------------

TEST_F(PathGeometry, BoxesWidenForStrokesOnly) {
  // The box grows by half the line width when the paint type strokes, but by no less than 0.5: a
  // width of 0.2 would give 0.1 and is raised to 0.5, a width of 10 gives 5. Paint types that do
  // not stroke ignore the width.
  struct Case {
    uint16_t paint;
    float width;
    float grow;
  } cases[] = {
      {ZPPAINT_STROKE, 0.2f, 0.5f},  {ZPPAINT_STROKE, 10, 5},        {ZPPAINT_FILL_STROKE, 4, 2},
      {ZPPAINT_FILL, 10, 0},         {ZPPAINT_CLIP_FILL_STROKE, 6, 3}, {ZPPAINT_CLIP, 6, 0},
  };
  for (const Case& c : cases) {
    ZPVisual* v = make({{ZPSEG_MOVE, {10, 50}}, {ZPSEG_LINE, {90, 50}}}, c.paint, c.width);
    ASSERT_NE(v, nullptr);
    ZPRect r;
    zpPathComputeBBox(&r, v);
    EXPECT_NEAR(r.top, 50 + c.grow, 1e-4) << c.paint << " " << c.width;
    EXPECT_NEAR(r.bottom, 50 - c.grow, 1e-4) << c.paint << " " << c.width;
    // The line is horizontal, so the growth is across it. Its ends are not extended, and left and
    // right keep the x values of the points.
    EXPECT_NEAR(r.left, 10, 1e-4);
    EXPECT_NEAR(r.right, 90, 1e-4);
  }
  // A lone move still has a box, shrunk to its point, whereas a path with no segments gets the
  // zero rectangle.
  ZPVisual* dot = make({{ZPSEG_MOVE, {7, 8}}}, ZPPAINT_NONE);
  ZPRect r;
  zpPathComputeBBox(&r, dot);
  EXPECT_FLOAT_EQ(r.left, 7);
  EXPECT_FLOAT_EQ(r.top, 8);
  ZPVisual* empty = zpVisualCreate(page->visPool, ZPVISUAL_PATH, nullptr);
  zpPathComputeBBox(&r, empty);
  EXPECT_TRUE(zpRectIsZero(&r));
}

// The line is the long side of a 30-40-50 triangle, so its quad is 50 long and 2 wide, turned by
// about 53.13 degrees, instead of an upright 30 by 40 box.
TEST_F(PathGeometry, ADiagonalLineGetsARotatedQuadWithoutMovingItsPoints) {
  ZPVisual* v = make({{ZPSEG_MOVE, {0, 0}}, {ZPSEG_LINE, {30, 40}}}, ZPPAINT_STROKE, 2);
  ASSERT_NE(v, nullptr);
  EXPECT_NEAR(zpPathGetRotation(v), std::atan2(40.0, 30.0) * 180 / M_PI, 1e-3);
  EXPECT_NEAR(dvkQuadAngle(&v->quad), std::atan2(40.0, 30.0) * 180 / M_PI, 1e-2);
  float w = 0, h = 0;
  dvkQuadGetSize(&v->quad, &w, &h);
  EXPECT_NEAR(w, 50, 1e-2);
  EXPECT_NEAR(h, 2, 1e-2);
  // Compared exactly, not within a tolerance: working out the rotated quad must not write rounded
  // values back into the path.
  const float* end = zpPathSegValues(reinterpret_cast<ZPPath*>(v)->segments->next);
  EXPECT_EQ(end[0], 30.0f);
  EXPECT_EQ(end[1], 40.0f);
}

// A rectangle may end with a close or with a line back to its start, and may be a single rectangle
// segment. A corner off the axes (x 12 where 10 is needed), a height of zero or a curve rules it
// out.
TEST_F(PathGeometry, RectangleAndLineShapeTests) {
  struct Case {
    const char* name;
    std::vector<S> segs;
    int rectangle;
  } cases[] = {
      {"closed square", {{ZPSEG_MOVE, {0, 0}}, {ZPSEG_LINE, {10, 0}}, {ZPSEG_LINE, {10, 5}}, {ZPSEG_LINE, {0, 5}}, {ZPSEG_CLOSE, {}}}, 1},
      {"five points", {{ZPSEG_MOVE, {0, 0}}, {ZPSEG_LINE, {0, 5}}, {ZPSEG_LINE, {10, 5}}, {ZPSEG_LINE, {10, 0}}, {ZPSEG_LINE, {0, 0}}}, 1},
      {"diagonal corner", {{ZPSEG_MOVE, {0, 0}}, {ZPSEG_LINE, {10, 0}}, {ZPSEG_LINE, {12, 5}}, {ZPSEG_LINE, {0, 5}}, {ZPSEG_CLOSE, {}}}, 0},
      {"zero height", {{ZPSEG_MOVE, {0, 0}}, {ZPSEG_LINE, {10, 0}}, {ZPSEG_LINE, {10, 0}}, {ZPSEG_LINE, {0, 0}}, {ZPSEG_CLOSE, {}}}, 0},
      {"rectangle segment", {{ZPSEG_RECT, {0, 0, 10, 5}}}, 1},
      {"with a curve", {{ZPSEG_MOVE, {0, 0}}, {ZPSEG_CURVE, {1, 1, 2, 2, 3, 3}}}, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(zpPathIsRectangle(make(c.segs)), c.rectangle) << c.name;

  ZPVisual* h = make({{ZPSEG_MOVE, {0, 10}}, {ZPSEG_LINE, {50, 10}}}, ZPPAINT_STROKE);
  ZPVisual* vert = make({{ZPSEG_MOVE, {5, 0}}, {ZPSEG_LINE, {5, 50}}}, ZPPAINT_STROKE);
  EXPECT_TRUE(zpPathIsHorizontalLine(h));
  EXPECT_FALSE(zpPathIsVerticalLine(h));
  EXPECT_TRUE(zpPathIsVerticalLine(vert));
  ZPPoint a, b;
  // The ends come back in drawing order, so b is the point of the line segment, at y 50.
  ASSERT_TRUE(zpPathGetLineEnds(vert, &a, &b));
  EXPECT_FLOAT_EQ(b.y, 50);
  // The value is the x difference over the y difference. Where that would divide by zero, equal
  // points give 0 and a horizontal line gives 1000; from (0, 0) to (10, 20) it is 10 / 20 = 0.5.
  EXPECT_FLOAT_EQ(zpLineInverseSlope(&a, &b), 0);
  EXPECT_FLOAT_EQ(zpLineInverseSlope(&a, &a), 0);
  ZPPoint p{0, 0}, q{10, 0}, r{10, 20};
  EXPECT_FLOAT_EQ(zpLineInverseSlope(&p, &q), 1000);
  EXPECT_FLOAT_EQ(zpLineInverseSlope(&p, &r), 0.5f);
  EXPECT_TRUE(zpPathIsStraight(make({{ZPSEG_MOVE, {0, 0}}, {ZPSEG_LINE, {10, 20}}, {ZPSEG_LINE, {20, 40}}})));
  // The direction changes at the middle point: the first step rises 20 over 10, the second 10 over
  // 10.
  EXPECT_FALSE(zpPathIsStraight(make({{ZPSEG_MOVE, {0, 0}}, {ZPSEG_LINE, {10, 20}}, {ZPSEG_LINE, {20, 30}}})));
}

TEST_F(PathGeometry, SubpathBoxesRotationAndOutlineCopies) {
  // Three boxes are expected: one for the open subpath, one for the closed one and one for the
  // rectangle segment, which counts as a subpath without a move of its own.
  ZPVisual* two = make({{ZPSEG_MOVE, {0, 0}}, {ZPSEG_LINE, {10, 10}}, {ZPSEG_MOVE, {50, 50}}, {ZPSEG_LINE, {60, 70}}, {ZPSEG_CLOSE, {}},
                        {ZPSEG_RECT, {80, 80, 90, 95}}});
  int32_t n = 0;
  ZPRect* boxes = zpPathComputeBBoxes(two, &n);
  ASSERT_NE(boxes, nullptr);
  ASSERT_EQ(n, 3);
  EXPECT_FLOAT_EQ(boxes[0].right, 10);
  EXPECT_FLOAT_EQ(boxes[1].left, 50);
  EXPECT_FLOAT_EQ(boxes[1].top, 70);
  // A rectangle segment holds two opposite corners, not a corner and a size; read as a size, the
  // top would be 80 + 95 = 175.
  EXPECT_FLOAT_EQ(boxes[2].top, 95);
  // The array belongs to the caller and is released with free.
  free(boxes);

  ZPVisual* line = make({{ZPSEG_MOVE, {0, 0}}, {ZPSEG_LINE, {10, 0}}}, ZPPAINT_STROKE);
  // A quarter turn counterclockwise about the origin takes (10, 0) to (0, 10). The path's own
  // points are rewritten.
  zpPathRotate(line, 90, 0, 0);
  const float* end = zpPathSegValues(reinterpret_cast<ZPPath*>(line)->segments->next);
  EXPECT_NEAR(end[0], 0, 1e-4);
  EXPECT_NEAR(end[1], 10, 1e-4);

  // The clip test looks for one outline drawn twice over, so the same segments are added after
  // each of two identical moves.
  std::vector<S> outline = {{ZPSEG_LINE, {10, 0}}, {ZPSEG_LINE, {10, 10}}, {ZPSEG_CLOSE, {}}};
  std::vector<S> twice = {{ZPSEG_MOVE, {0, 0}}};
  twice.insert(twice.end(), outline.begin(), outline.end());
  twice.push_back({ZPSEG_MOVE, {0, 0}});
  twice.insert(twice.end(), outline.begin(), outline.end());
  EXPECT_TRUE(clipIsStrangeEmptyClip(make(twice, ZPPAINT_CLIP)));
  // Changes just the final close of the second copy. The segment count stays the same, yet the
  // copies no longer match and the clip counts as ordinary.
  twice.back() = {ZPSEG_LINE, {0, 10}};
  EXPECT_FALSE(clipIsStrangeEmptyClip(make(twice, ZPPAINT_CLIP)));
}

TEST_F(PathGeometry, ConnectedPathsAndHoldingRectangles) {
  ZPVisual* start = make({{ZPSEG_MOVE, {0, 10}}, {ZPSEG_LINE, {50, 10}}}, ZPPAINT_STROKE);
  ZPVisual* joined = make({{ZPSEG_MOVE, {50, 10}}, {ZPSEG_LINE, {90, 10}}}, ZPPAINT_STROKE);
  // Begins half a unit past the end of the joined line and far from the start line. It is found
  // only if small gaps are tolerated and the search carries on from paths already found.
  ZPVisual* chained = make({{ZPSEG_MOVE, {90.5f, 10}}, {ZPSEG_LINE, {120, 10}}}, ZPPAINT_STROKE);
  ZPVisual* apart = make({{ZPSEG_MOVE, {0, 60}}, {ZPSEG_LINE, {50, 60}}}, ZPPAINT_STROKE);
  int32_t n = 0;
  DVKBuffer* found = zpPathFindConnected(page, start, &n);
  ASSERT_NE(found, nullptr);
  // The path the search starts from is not part of the result.
  EXPECT_EQ(n, 2);
  EXPECT_TRUE(zpBufferHasPointer(found, joined));
  EXPECT_TRUE(zpBufferHasPointer(found, chained));
  EXPECT_FALSE(zpBufferHasPointer(found, apart));
  // The caller owns the returned buffer.
  dvkBufferFree(found);
  EXPECT_EQ(zpPageCountPaintedVisuals(page), 4);

  // Top 20, left -1, bottom 0, right 130: the three lines at y 10 fit, the one at y 60 lies above
  // the top.
  ZPRect box{20, -1, 0, 130};
  ZPVisual* row[] = {start, joined, chained};
  EXPECT_TRUE(zpRectHoldsPaths(&box, row, 3, 0));
  EXPECT_FALSE(zpRectHoldsPath(&box, apart, 0));
}

TEST_F(PathGeometry, PaintConversionsAndOutlineColours) {
  struct Case {
    // The columns are the paint type to begin with, the type after zpPathMakeClipPaint and the
    // type after zpPathMakeClipOnly. Types 15 and 21 come through both unchanged.
    uint16_t from, clipPaint, clipOnly;
  } cases[] = {{1, 20, 22}, {3, 21, 19}, {5, 22, 22}, {17, 22, 22}, {6, 23, 19}, {15, 15, 15}, {21, 21, 21}};
  for (const Case& c : cases) {
    // Each conversion changes its path in place, so each gets a fresh one.
    ZPVisual* a = path(c.from);
    ZPVisual* b = path(c.from);
    zpPathMakeClipPaint(a);
    zpPathMakeClipOnly(b);
    EXPECT_EQ(zpPathGetPaintType(a), c.clipPaint) << c.from;
    EXPECT_EQ(zpPathGetPaintType(b), c.clipOnly) << c.from;
  }
  ZPVisual* fill = square(0, 0, 10, 10);
  zpColourSetRGB(&reinterpret_cast<ZPPath*>(fill)->fillColour, 1, 0, 0);
  // The setting takes no page or document, so it would carry over into later code. The old value
  // is kept and put back below; the checks between are EXPECTs, which cannot return before that
  // happens.
  int32_t before = zpSetShowOutlines(1);
  ZPColour f{}, s{};
  EXPECT_EQ(zpPathGetPaintType(fill), ZPPAINT_STROKE);
  // With 0 as the last argument, outline mode hands out a substitute fill colour. With 1, as in
  // the next call, the path's own red is returned; the stroke colour may be null when it is not
  // wanted.
  zpPathGetColours(fill, &f, &s, 0);
  EXPECT_NEAR(f.components[2], 0.95f, 1e-6);
  zpPathGetColours(fill, &f, nullptr, 1);
  EXPECT_FLOAT_EQ(f.components[0], 1);
  EXPECT_EQ(f.useMark, -1);
  zpSetShowOutlines(before);
  zpPathGetColours(fill, &f, nullptr, 1);
  // The same call now gives another useMark, since the mark depends on whether outlines are shown.
  EXPECT_EQ(f.useMark, -3);

  ZPVisual* white = square(0, 0, 10, 10);
  zpColourSetGray(&reinterpret_cast<ZPPath*>(white)->fillColour, 1);
  // The result 1 reports that a colour was replaced: pure white comes back as 0.996.
  EXPECT_EQ(zpPathGetColoursNoWhite(white, &f, nullptr), 1);
  EXPECT_NEAR(f.components[0], 0.996f, 1e-6);
}

TEST_F(PathGeometry, AppendingPathsNeverMakesALoop) {
  ZPVisual* a = square(0, 0, 10, 10);
  ZPVisual* b = square(20, 20, 30, 30);
  // The five segments of b follow the five of a, and the box of a grows to take in both squares.
  zpPathAppendPath(a, b);
  EXPECT_EQ(zpPathSegmentCount(a), 10);
  EXPECT_FLOAT_EQ(a->bbox.top, 30);
  zpPathAppendPath(a, b);  // already joined
  zpPathAppendPath(b, a);  // would close the chain on itself
  zpPathAppendPath(a, a);
  EXPECT_EQ(zpPathSegmentCount(a), 10);
  // The same path listed twice must be chained once, giving 5 segments.
  ZPVisual* list[] = {b, b};
  ZPPathSeg* chain = zpPathChainSegments(list, 2);
  int n = 0;
  // The limit of 100 turns a looped chain into a failed count instead of an endless loop.
  for (ZPPathSeg* s = chain; s && n < 100; s = s->next) n++;
  EXPECT_EQ(n, 5);
}

TEST_F(PathGeometry, BogusCoordinatesAreClampedAndNaNRefused) {
  EXPECT_TRUE(zpCoordIsBogus(1000001));
  EXPECT_TRUE(zpCoordIsBogus(std::numeric_limits<float>::quiet_NaN()));
  // The limit itself is still accepted: a magnitude of exactly 1,000,000 passes, 1,000,001 does
  // not.
  EXPECT_FALSE(zpCoordIsBogus(-1000000));
  ZPRect r{5, 0, 0, 2e6f};
  EXPECT_TRUE(zpRectIsBogus(&r));
  // The transform is the identity, so these values reach the clamp as they are: 3e6 and infinity
  // end at the right edge, 200, and -3e6 at the bottom, 0.
  ZPPoint in[2] = {{3e6f, -3e6f}, {std::numeric_limits<float>::infinity(), 5}};
  ZPPoint out[2];
  ASSERT_EQ(zpPathTransformPoints(page, out, in, 2, &page->run->gstate), 0);
  EXPECT_FLOAT_EQ(out[0].x, 200);
  EXPECT_FLOAT_EQ(out[0].y, 0);
  EXPECT_FLOAT_EQ(out[1].x, 200);
  // Works on a copy, so the page's own graphics state keeps its identity matrix.
  ZPGState gs = page->run->gstate;
  gs.ctm.a = std::numeric_limits<float>::infinity();
  // Zero times the infinite matrix entry is NaN, which has no nearest page edge to be clamped to,
  // so the call has to fail.
  ZPPoint zero[1] = {{0, 1}};
  EXPECT_EQ(zpPathTransformPoints(page, out, zero, 1, &gs), DVK_ERR_OUT_OF_RANGE);
  EXPECT_EQ(dvkErrorGetCode(), DVK_ERR_OUT_OF_RANGE);
}

// ---- Bezier curves ------------------------------------------------------------------------------

using BezierCurves = PathGeometry;

TEST_F(BezierCurves, FlatteningSplitsUntilFlatAndKeepsTheEnds) {
  ZPBezCurve* list = zpBezCurveCreate();
  ASSERT_NE(list, nullptr);
  const ZPPoint start{0, 0};
  const float values[6] = {0, 100, 100, 100, 100, 0};
  zpBezCurveSet(list, &start, values, ZPSEG_CURVE);
  // The bounds cover the control points, not just the curve: at its middle the curve reaches only
  // 0.75 * 100 = 75.
  EXPECT_FLOAT_EQ(list->bounds.top, 100);
  // The pieces are linked in behind the node passed in, which stays the first piece, and the
  // result is their number.
  int32_t n = zpBezCurveFlatten(list);
  EXPECT_GT(n, 4);
  ZPBezCurve* last = list;
  int count = 0;
  for (ZPBezCurve* c = list; c; c = c->next, count++) {
    EXPECT_TRUE(zpBezCurveIsFlat(c, 1.0f));
    if (c->next) {
      // Tested for exact equality: neighbouring pieces must share their joint, or the flattened
      // line would have gaps.
      EXPECT_EQ(c->end.x, c->next->start.x);
    }
    last = c;
  }
  EXPECT_EQ(count, n);
  EXPECT_FLOAT_EQ(list->start.x, 0);
  EXPECT_FLOAT_EQ(last->end.x, 100);
  EXPECT_FLOAT_EQ(last->end.y, 0);
  zpBezCurveFree(list);

  // v and y curves: the start doubles as control 1, the end as control 2.
  ZPBezCurve node{};
  const float vy[4] = {5, 5, 9, 9};
  zpBezCurveSet(&node, &start, vy, ZPSEG_CURVE_V);
  EXPECT_EQ(node.control1.x, 0);
  zpBezCurveSet(&node, &start, vy, ZPSEG_CURVE_Y);
  EXPECT_EQ(node.control2.x, 9);
}

TEST_F(BezierCurves, NaNAndHugeCurvesEnd) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const ZPPoint start{0, 0};
  struct Case {
    const char* name;
    float values[6];
    // A curve with a NaN or infinite value must stay one piece, since no amount of splitting makes
    // it flat. A finite one doubles at each level, so the depth limit bounds it at 2 to that
    // power.
    int32_t most;
  } cases[] = {
      {"NaN control", {nan, 1, 2, 3, 4, 5}, 1},
      {"huge", {0, 1e30f, 1e30f, -1e30f, 1e30f, 0}, 1 << ZP_BEZ_MAX_DEPTH},
      {"infinite end", {1, 1, 2, 2, std::numeric_limits<float>::infinity(), 0}, 1},
  };
  for (const Case& c : cases) {
    ZPBezCurve* list = zpBezCurveCreate();
    ASSERT_NE(list, nullptr);
    zpBezCurveSet(list, &start, c.values, ZPSEG_CURVE);
    int32_t n = zpBezCurveFlatten(list);
    EXPECT_GE(n, 1) << c.name;
    EXPECT_LE(n, c.most) << c.name;
    zpBezCurveFree(list);
  }
  // A path holding such a curve is hit-tested without hanging.
  ZPVisual* v = make({{ZPSEG_MOVE, {0, 0}}, {ZPSEG_CURVE, {0, 1e30f, 1e30f, -1e30f, 1e30f, 0}}, {ZPSEG_CLOSE, {}}});
  ASSERT_NE(v, nullptr);
  ZPPoint p{5, 5};
  // The answers are ignored here; what counts is that both calls return.
  zpPathHitPoint(v, &p, 1);
  ZPRect r{6, 4, 4, 6};
  zpPathHitRect(v, &r);
}

TEST_F(BezierCurves, PolylinesOfManyWildCurvesAreBounded) {
  // 20,000 curves swinging across a million units each: the polyline stops growing at its bound
  // instead of flattening every curve into thousands of pieces.
  ZPVisual* v = zpVisualCreate(page->visPool, ZPVISUAL_PATH, nullptr);
  ASSERT_NE(v, nullptr);
  auto* path = reinterpret_cast<ZPPath*>(v);
  path->paintType = ZPPAINT_FILL;
  const float start[2] = {0, 0};
  path->segments = zpPathAllocSegment(page, ZPSEG_MOVE, start, 2);
  ZPPathSeg* tail = path->segments;
  for (int i = 0; i < 20000; i++) {
    // The end points alternate between x 0 and 1 while the control points swing a million units
    // out, so each curve would need very many pieces.
    const float c[6] = {-1e6f, 1e6f, 1e6f, -1e6f, static_cast<float>(i % 2), 0};
    tail->next = zpPathAllocSegment(page, ZPSEG_CURVE, c, 6);
    ASSERT_NE(tail->next, nullptr);
    tail = tail->next;
  }
  // This path was linked by hand and never went through zpPathPaint, so its quad is computed
  // explicitly.
  zpPathComputeQuad(v);
  int32_t n = 0;
  DVKBuffer* line = zpPathToPolyline(v, &n, 1);
  ASSERT_NE(line, nullptr);
  // The bound is 4,194,304 points, or about 210 for each of the 20,000 curves.
  EXPECT_LE(n, 1 << 22);
  EXPECT_GT(n, 20000);
  dvkBufferFree(line);
  // Half a unit from the curve ends at x 0 and 1, well within the tolerance of 5 at scale 1.
  ZPPoint p{0.5f, 0};
  EXPECT_TRUE(zpPathHitPoint(v, &p, 1));
}

// ---- Hit tests ----------------------------------------------------------------------------------

using PathHitTests = PathGeometry;

TEST_F(PathHitTests, PointsNearAndInsidePaths) {
  ZPVisual* filled = square(10, 10, 30, 30);
  // Three units right of the edge at x 30: inside the tolerance of 5, outside that of 1.25.
  ZPPoint outside{33, 20};
  EXPECT_TRUE(zpPathHitPoint(filled, &outside, 1));   // tolerance 5
  EXPECT_FALSE(zpPathHitPoint(filled, &outside, 4));  // tolerance 1.25
  ZPPoint centre{20, 20};
  EXPECT_TRUE(zpPathHitPoint(filled, &centre, 4));
  // The centre is 10 units from each side, so an unfilled outline is not hit there.
  ZPVisual* outline = square(10, 10, 30, 30, ZPPAINT_STROKE);
  EXPECT_FALSE(zpPathHitPoint(outline, &centre, 4));
  ZPPoint edge{10.5f, 20};
  EXPECT_TRUE(zpPathHitPoint(outline, &edge, 4));

  // Two nested squares drawn the same way round: the hole is empty for even-odd, filled for
  // nonzero.
  std::vector<S> nested = {{ZPSEG_MOVE, {0, 0}},   {ZPSEG_LINE, {60, 0}},  {ZPSEG_LINE, {60, 60}}, {ZPSEG_LINE, {0, 60}},
                           {ZPSEG_CLOSE, {}},      {ZPSEG_MOVE, {20, 20}}, {ZPSEG_LINE, {40, 20}}, {ZPSEG_LINE, {40, 40}},
                           {ZPSEG_LINE, {20, 40}}, {ZPSEG_CLOSE, {}}};
  // Both squares run counterclockwise, so the winding number here is 2: even, hence empty for
  // even-odd, and not zero, hence filled for nonzero. The nearest side is 10 units off, so the
  // tolerance plays no part.
  ZPPoint hole{30, 30};
  EXPECT_FALSE(zpPathHitPoint(make(nested, ZPPAINT_FILL_EO), &hole, 4));
  EXPECT_TRUE(zpPathHitPoint(make(nested, ZPPAINT_FILL), &hole, 4));

  ZPVisual* curve = make({{ZPSEG_MOVE, {0, 0}}, {ZPSEG_CURVE, {0, 50, 50, 50, 50, 0}}}, ZPPAINT_STROKE);
  // At its middle the curve is at x (3 * 50 + 50) / 8 = 25 and y (3 * 50 + 3 * 50) / 8 = 37.5. The
  // second point is under the arch, 17.5 lower.
  ZPPoint onCurve{25, 37.5f}, offCurve{25, 20};
  EXPECT_TRUE(zpPathHitPoint(curve, &onCurve, 4));
  EXPECT_FALSE(zpPathHitPoint(curve, &offCurve, 4));
}

TEST_F(PathHitTests, RectanglesHitFillsAndCrossedLines) {
  ZPVisual* line = make({{ZPSEG_MOVE, {0, 0}}, {ZPSEG_LINE, {100, 100}}}, ZPPAINT_STROKE);
  // The first rectangle contains neither end of the line, just a stretch around (50, 50), so the
  // hit must come from the crossing.
  ZPRect crossing{55, 45, 45, 55}, beside{20, 60, 10, 70};
  EXPECT_TRUE(zpPathHitRect(line, &crossing));
  EXPECT_FALSE(zpPathHitRect(make({{ZPSEG_MOVE, {0, 100}}, {ZPSEG_LINE, {10, 100}}}, ZPPAINT_STROKE), &beside));
  ZPVisual* filled = square(10, 10, 30, 30);
  // The first rectangle lies wholly within the square and touches none of its sides, so it is hit
  // through the fill.
  ZPRect inside{25, 15, 15, 25}, far{90, 80, 80, 90};
  EXPECT_TRUE(zpPathHitRect(filled, &inside));
  EXPECT_FALSE(zpPathHitRect(filled, &far));
}

TEST_F(PathHitTests, SpanAlongALine) {
  ZPVisual* diamond = make({{ZPSEG_MOVE, {50, 0}}, {ZPSEG_LINE, {100, 50}}, {ZPSEG_LINE, {50, 100}}, {ZPSEG_LINE, {0, 50}}, {ZPSEG_CLOSE, {}}});
  float left = 0, right = 0;
  // At y 25 the lower left side, from (0, 50) to (50, 0), is at x 25, and the lower right side is
  // at x 75.
  ZPPoint at{50, 25};
  ASSERT_TRUE(zpPathGetSpanAtY(&left, &right, diamond, &at, 0, 0));
  EXPECT_NEAR(left, 25, 1e-3);
  EXPECT_NEAR(right, 75, 1e-3);
  // The last argument widens the span on both sides.
  ASSERT_TRUE(zpPathGetSpanAtY(&left, &right, diamond, &at, 0, 2));
  EXPECT_LT(left, 25);
  EXPECT_GT(right, 75);
  ZPPoint above{50, 150};
  EXPECT_FALSE(zpPathGetSpanAtY(&left, &right, diamond, &above, 0, 0));
}

// ---- Smooth curves ------------------------------------------------------------------------------

using PathSmooth = PathGeometry;

TEST_F(PathSmooth, CurvesThroughGroupsOfThreePoints) {
  // Point 3, (33, 3), is off the midpoint of its neighbours, so its adjustment shows up in the
  // curve.
  const ZPPoint pts[7] = {{0, 0}, {10, 10}, {20, 10}, {33, 3}, {40, -10}, {50, -10}, {60, 0}};
  ASSERT_EQ(zpPathBuildSmooth(page, pts, 5, 0), 0);
  ZPVisual* five = nullptr;
  ASSERT_EQ(zpPathPaint(page, 0, ZPPAINT_STROKE, &five), 0);
  EXPECT_EQ(zpPathSegmentCount(five), 2);  // a move and one curve; the fifth point is not drawn

  ASSERT_EQ(zpPathBuildSmooth(page, pts, 7, 1), 0);
  ZPVisual* seven = nullptr;
  ASSERT_EQ(zpPathPaint(page, 0, ZPPAINT_STROKE, &seven), 0);
  auto* p = reinterpret_cast<ZPPath*>(seven);
  ASSERT_EQ(zpPathSegmentCount(seven), 4);  // move, two curves, close
  const float* c1 = zpPathSegValues(p->segments->next);
  // The midpoint of (20, 10) and (40, -10) is (30, 0). It puts the joint in line with the control
  // points on either side, so the two curves meet without a corner.
  EXPECT_FLOAT_EQ(c1[4], 30);   // point 3 moved to the midpoint of points 2 and 4
  EXPECT_FLOAT_EQ(c1[5], 0);
  EXPECT_EQ(zpPathSegKind(p->segments->next->next->next), ZPSEG_CLOSE);

  ZPVisual* poly = zpPathCreateFromPoints(page, 0, pts, 3, ZPPAINT_STROKE, 0, 1);
  ASSERT_NE(poly, nullptr);
  EXPECT_EQ(zpPathFirstSegmentKind(poly), ZPSEG_MOVE);
  EXPECT_EQ(zpPathSegmentCount(poly), 3);
  // With no points there is nothing to start from, and the call reports missing arguments.
  EXPECT_EQ(zpPathBuildSmooth(page, pts, 0, 0), DVK_ERR_MISSING_ARGS);
}

}  // namespace
