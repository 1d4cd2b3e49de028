// Visual transforms and z-order neighbours on display lists read from small content streams: the
// coordinates each visual kind holds after a transform, shapes that stop having their own operator,
// and the siblings the z-order steps move past.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "content/content_testutil.h"
#include "content/zpimage.h"
#include "content/zppath.h"
#include "content/zpvisual_transform.h"
#include "document/zpdoc_state.h"
#include "content/zptextvisual.h"
#include "pdf/zpserialise.h"
#include "pdf/zpsettings.h"
#include "content/zpdoccontent.h"

namespace {

// Sends (x, y) to (-y, x), so a point such as (25, 45) lands on (-45, 25).
ZPMatrix turn90() { return ZPMatrix{0, 1, -1, 0, 0, 0}; }  // counter-clockwise about the origin

// An owned copy of one path segment, so the values a test compares do not depend on the segment
// list staying as it was while the visual is transformed again.
struct Seg {
  uint8_t kind;
  std::vector<float> values;
};

// Walks the path's linked segment list in drawing order. The cast is unchecked, so the caller must
// pass a path visual; a path without segments gives an empty vector.
std::vector<Seg> segmentsOf(ZPVisual* v) {
  std::vector<Seg> out;
  for (ZPPathSeg* s = reinterpret_cast<ZPPath*>(v)->segments; s; s = s->next) {
    const float* values = zpPathSegValues(s);
    out.push_back({zpPathSegKind(s), std::vector<float>(values, values + zpPathSegCount(s))});
  }
  return out;
}

// Compares each side on its own within 0.01, which absorbs float rounding after a turn. The order
// is left, bottom, right, top.
void expectBox(const ZPRect& box, float left, float bottom, float right, float top) {
  EXPECT_NEAR(box.left, left, 0.01);
  EXPECT_NEAR(box.bottom, bottom, 0.01);
  EXPECT_NEAR(box.right, right, 0.01);
  EXPECT_NEAR(box.top, top, 0.01);
}

// Adds lookups over the loaded page's display list and a way to build path kinds that the tests
// want to hold exactly, such as a circle, without going through a content stream.
class VisualTransformTest : public ContentFileTest {
 protected:
  // The first visual of a type in depth-first order.
  ZPVisual* first(uint8_t type) {
    // The walk starts behind the list's head, and a page that failed to load gives nullptr instead
    // of a crash.
    for (ZPVisual* v = page ? page->head->next : nullptr; v; v = zpVisualWalkNext(v))
      if (v->type == type) return v;
    return nullptr;
  }
  // Uses the same walk as first(), so visuals nested in groups are included, and a path inside a
  // clip group comes before the paths that follow the group.
  std::vector<ZPVisual*> all(uint8_t type) {
    std::vector<ZPVisual*> out;
    for (ZPVisual* v = page ? page->head->next : nullptr; v; v = zpVisualWalkNext(v))
      if (v->type == type) out.push_back(v);
    return out;
  }
  // A path visual holding one segment (outside the display list).
  ZPVisual* pathOf(uint8_t kind, std::vector<float> values) {
    // The visual comes from the page's pool but is never linked in, so first() and all() do not
    // find it. Its box is not computed here either; a test that needs one up front calls
    // zpPathComputeQuad itself.
    ZPVisual* v = zpVisualCreate(page->visPool, ZPVISUAL_PATH, nullptr);
    EXPECT_NE(v, nullptr);
    auto* path = reinterpret_cast<ZPPath*>(v);
    path->paintType = ZPPAINT_FILL;
    path->segments = zpPathAllocSegment(page, kind, values.data(), static_cast<uint32_t>(values.size()));
    // Starting from identity lets a test read the transforms applied so far straight from the edit
    // matrix.
    zpMatrixSetIdentity(&path->editMatrix);
    EXPECT_NE(path->segments, nullptr);
    return v;
  }
};

}  // namespace

TEST_F(VisualTransformTest, RectanglesStayRectanglesUprightAndBecomeLinesTurned) {
  loadContent("0 0 1 1 re f", "0 0 200 200");
  ASSERT_NE(page, nullptr);
  // Loading may have counted edits already; from zero, a nonzero count further down can only come
  // from the transform.
  page->editCount = 0;
  // The four values are two opposite corners, not a corner and a size: doubling and adding 5 takes
  // 10, 20, 40, 60 to 25, 45, 85, 125, the box expected below.
  ZPVisual* square = pathOf(ZPSEG_RECT, {10, 20, 40, 60});
  zpPathComputeQuad(square);

  ZPMatrix grow{2, 0, 0, 2, 5, 5};
  ASSERT_EQ(zpVisualTransform(page, square, &grow, 2), 0);
  std::vector<Seg> segs = segmentsOf(square);
  ASSERT_EQ(segs.size(), 1u);
  EXPECT_EQ(segs[0].kind, ZPSEG_RECT);
  expectBox(square->bbox, 25, 45, 85, 125);
  EXPECT_FLOAT_EQ(zpPathGetEditMatrix(square).a, 2);
  EXPECT_NE(page->editCount, 0u);

  // A quarter turn: the rectangle has no operator of its own any more; its four corners are turned.
  ZPMatrix turn = turn90();
  ASSERT_EQ(zpVisualTransform(page, square, &turn, 1), 0);
  segs = segmentsOf(square);
  ASSERT_EQ(segs.size(), 5u);
  const uint8_t kinds[5] = {ZPSEG_MOVE, ZPSEG_LINE, ZPSEG_LINE, ZPSEG_LINE, ZPSEG_CLOSE};
  // The corners of the grown box, 25, 45, 85, 125, after (x, y) becomes (-y, x), starting at the
  // bottom left: (25, 45) gives (-45, 25), then (85, 45) gives (-45, 85), and so on round the
  // rectangle.
  const float points[4][2] = {{-45, 25}, {-45, 85}, {-125, 85}, {-125, 25}};
  for (size_t i = 0; i < 5; i++) {
    EXPECT_EQ(segs[i].kind, kinds[i]) << i;
    // The closing segment is checked for its kind alone, as there is no fifth point to compare.
    if (i == 4) break;
    ASSERT_GE(segs[i].values.size(), 2u);
    EXPECT_NEAR(segs[i].values[0], points[i][0], 1e-3) << i;
    EXPECT_NEAR(segs[i].values[1], points[i][1], 1e-3) << i;
  }
  expectBox(square->bbox, -125, 25, -45, 85);
  // The inverse quarter turn, (x, y) to (y, -x). The box returns to what it was; the segments are
  // not checked for turning back into a rectangle.
  ZPMatrix back{0, -1, 1, 0, 0, 0};
  ASSERT_EQ(zpVisualTransform(page, square, &back, 1), 0);
  expectBox(square->bbox, 25, 45, 85, 125);

  // A rectangle read from a content stream (its lines) turned by 30 degrees: the corners move on the
  // circle around the turning point.
  ZPVisual* read = first(ZPVISUAL_PATH);
  ASSERT_NE(read, nullptr);
  ZPMatrix thirty;
  ZPPoint origin{0, 0};
  zpMatrixMakeRotation(&thirty, dvkDegToRad(30), &origin);
  ASSERT_EQ(zpVisualTransform(page, read, &thirty, 1), 0);
  float c = std::cos(dvkDegToRad(30)), s = std::sin(dvkDegToRad(30));
  // The unit square's corners become (0, 0), (c, s), (c - s, s + c) and (-s, c). The left side is
  // therefore -0.5, the right about 0.866 and the top about 1.366, while the bottom stays at the
  // turning point.
  expectBox(read->bbox, -s, 0, c, s + c);
}

TEST_F(VisualTransformTest, CirclesStayRoundUnderTurnsAndScalesAndBecomeCurvesOtherwise) {
  loadContent("");
  ASSERT_NE(page, nullptr);
  // The values are centre x, centre y and radius. The matrix below turns by 90 degrees, doubles
  // and moves by (1, 1): the centre (10, 0) goes to (1, 21) and the radius 5 to 10, so one circle
  // segment still describes the shape.
  ZPVisual* round = pathOf(ZPSEG_CIRCLE, {10, 0, 5});
  ZPMatrix turnAndGrow{0, 2, -2, 0, 1, 1};
  ASSERT_EQ(zpPathTransform(page, round, &turnAndGrow, 1), 0);
  std::vector<Seg> segs = segmentsOf(round);
  ASSERT_EQ(segs.size(), 1u);
  EXPECT_EQ(segs[0].kind, ZPSEG_CIRCLE);
  EXPECT_NEAR(segs[0].values[0], 1, 1e-4);
  EXPECT_NEAR(segs[0].values[1], 21, 1e-4);
  EXPECT_NEAR(segs[0].values[2], 10, 1e-4);

  ZPVisual* squashed = pathOf(ZPSEG_CIRCLE, {0, 0, 10});
  // Stretching x alone makes an ellipse with half axes 30 and 10, which a centre and one radius
  // cannot express; it takes a move, four curves and a close.
  ZPMatrix wide{3, 0, 0, 1, 0, 0};
  ASSERT_EQ(zpPathTransform(page, squashed, &wide, 1), 0);
  segs = segmentsOf(squashed);
  ASSERT_EQ(segs.size(), 6u);
  EXPECT_EQ(segs[0].kind, ZPSEG_MOVE);
  for (size_t i = 1; i <= 4; i++) EXPECT_EQ(segs[i].kind, ZPSEG_CURVE) << i;
  EXPECT_EQ(segs[5].kind, ZPSEG_CLOSE);
  // The ellipse's extreme points are the curves' end points.
  EXPECT_NEAR(segs[1].values[4], 0, 1e-4);
  // A curve's end point is its last pair of values, behind two control points. The first curve
  // ends at the top, (0, 10), and the second at the left, (-30, 0).
  EXPECT_NEAR(segs[1].values[5], 10, 1e-4);
  EXPECT_NEAR(segs[2].values[4], -30, 1e-4);
  EXPECT_NEAR(squashed->bbox.right, 30, 1);
  EXPECT_NEAR(squashed->bbox.top, 10, 1);
}

TEST_F(VisualTransformTest, PathWidthsFollowTheLineWidthSwitchAndBadSegmentsAreRefused) {
  ASSERT_NE(loadContent("4 w 0 0 m 10 0 l S"), nullptr);
  ZPVisual* line = first(ZPVISUAL_PATH);
  ASSERT_NE(line, nullptr);
  auto* path = reinterpret_cast<ZPPath*>(line);
  float width = path->effectiveWidth;
  ZPMatrix twice{2, 0, 0, 2, 0, 0};
  // The setter returns the previous value, which is kept so that the switch can be put back for
  // other tests.
  uint8_t was = zpSetScaleLineWidth(0);
  // The scale argument is 2 here, yet the width must stay: with the switch off only the
  // coordinates are scaled.
  ASSERT_EQ(zpVisualTransform(page, line, &twice, 2), 0);
  EXPECT_FLOAT_EQ(path->effectiveWidth, width);
  zpSetScaleLineWidth(1);
  // The negative factor shows that its sign does not reach the width, which doubles just as it
  // would for 2.
  ASSERT_EQ(zpVisualTransform(page, line, &twice, -2), 0);
  EXPECT_FLOAT_EQ(path->effectiveWidth, 2 * width);
  zpSetScaleLineWidth(was);
  // The coordinates followed the matrix both times, whatever the switch said: 10 * 2 * 2 = 40.
  EXPECT_FLOAT_EQ(segmentsOf(line)[1].values[0], 40);

  // A segment kind a page path never holds stops the transform with "Invalid path op".
  ZPVisual* odd = pathOf(ZPSEG_TWO_POINT, {1, 1, 2, 2});
  // Clears any earlier error, so the code read below was set by the refused transform.
  dvkErrorClear();
  EXPECT_EQ(zpVisualTransform(page, odd, &twice, 1), DVK_ERR_NO_SUCH_OBJECT);
  EXPECT_EQ(dvkErrorGetCode(), DVK_ERR_NO_SUCH_OBJECT);

  // A locked visual is left alone without an error.
  zpVisualSetLocked(line, 1);
  // A copy taken before the call, since the visual's own box is what the call could change.
  ZPRect before = line->bbox;
  EXPECT_EQ(zpVisualTransform(page, line, &twice, 1), 0);
  EXPECT_FLOAT_EQ(line->bbox.right, before.right);
}

TEST_F(VisualTransformTest, AClippingPathMovesItsClipGroupBox) {
  ASSERT_NE(loadContent("q 15 15 10 10 re W n 10 10 20 20 re f Q", "0 0 200 200"), nullptr);
  ZPVisual* clip = first(ZPVISUAL_PATH);
  ASSERT_TRUE(zpVisualIsClipPath(clip));
  ZPVisual* group = zpVisualGetParent(clip);
  ASSERT_TRUE(zpGroupIsClip(group));
  // The clip spans 15 to 25 and moves to 115 to 125, while the filled rectangle stays at 10 to 30.
  // The group's box must therefore follow the clipping path and not its contents.
  ZPMatrix shift{1, 0, 0, 1, 100, 0};
  ASSERT_EQ(zpVisualTransform(page, clip, &shift, 1), 0);
  EXPECT_NEAR(group->bbox.left, 115, 0.01);
  EXPECT_NEAR(group->bbox.right, 125, 0.01);
}

TEST_F(VisualTransformTest, ImagesMoveWithTheirWholeStripChain) {
  // One 8-bit grey sample, the byte 0x80. The space after it also ends the hex escape; without it
  // the E of EI would be read as another hex digit.
  const std::string strip = "BI /W 1 /H 1 /BPC 8 /CS /G ID \x80 EI";
  ASSERT_NE(loadContent("q 20 0 0 10 5 5 cm " + strip + " Q q 20 0 0 10 5 15 cm " + strip + " Q", "0 0 200 200"),
            nullptr);
  std::vector<ZPVisual*> images = all(ZPVISUAL_INLINE_IMAGE);
  ASSERT_EQ(images.size(), 2u);
  // The strips are linked by hand, as the content stream only gives two separate images, one 20 by
  // 10 at (5, 5) and one directly above it at (5, 15).
  reinterpret_cast<ZPImageVisual*>(images[0])->nextStrip = images[1];
  // A chain that comes back to its start ends there.
  reinterpret_cast<ZPImageVisual*>(images[1])->nextStrip = images[0];
  ZPMatrix shift{1, 0, 0, 1, 10, -5};
  ASSERT_EQ(zpVisualTransform(page, images[0], &shift, 1), 0);
  expectBox(images[0]->bbox, 15, 0, 35, 10);
  expectBox(images[1]->bbox, 15, 10, 35, 20);
  // 5 + 10 = 15, so the shift was applied once. Going round the closed chain a second time would
  // give 25.
  EXPECT_FLOAT_EQ(zpVisualGetImage(images[1])->matrix.e, 15);

  ZPMatrix turn = turn90();
  // After the shift the second image covers 15 to 35 by 10 to 20. The quarter turn takes its
  // bottom left corner (15, 10) to (-10, 15) and its box to -20 to -10 by 15 to 35.
  ASSERT_EQ(zpImageTransform(page, images[1], &turn), 0);
  // The quad's corners follow the new image matrix: bottom-left of the unit square first.
  EXPECT_NEAR(images[1]->quad.pt[0].x, -10, 0.01);
  EXPECT_NEAR(images[1]->quad.pt[0].y, 15, 0.01);
  expectBox(images[1]->bbox, -20, 15, -10, 35);
}

TEST_F(VisualTransformTest, CharactersScaleTheirHorizontalScalingAndFontSize) {
  ASSERT_NE(loadContent("BT /F1 10 Tf 20 30 Td (Hi) Tj ET", "0 0 200 200",
                        "<< /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >>"),
            nullptr);
  ZPText* text = zpVisualAsText(first(ZPVISUAL_TEXT));
  ASSERT_NE(text, nullptr);
  ASSERT_NE(text->chars, nullptr);
  ASSERT_GE(text->chars->count, 1u);
  // Values from before any transform; the checks below are ratios to these, so they do not depend
  // on the font's metrics.
  float scaling = text->horizontalScale, size = text->fontSize, width = text->lineWidth;
  ZPPoint start = zpCharGetStart(&text->chars->chars[0]);
  ZPRect box = text->header.bbox;

  ZPMatrix wide{2, 0, 0, 1, 0, 0};
  // The last argument scales the line width by 3 independently of the matrix, which only doubles
  // x.
  ASSERT_EQ(zpVisualTransform(page, &text->header, &wide, 3), 0);
  EXPECT_FLOAT_EQ(text->horizontalScale, 2 * scaling);
  EXPECT_FLOAT_EQ(text->fontSize, size);
  EXPECT_FLOAT_EQ(text->lineWidth, 3 * width);
  EXPECT_FLOAT_EQ(zpCharGetStart(&text->chars->chars[0]).x, 2 * start.x);
  EXPECT_NEAR(text->header.bbox.right, 2 * box.right, 0.01);
  EXPECT_FLOAT_EQ(text->matrix.a, 20);

  // Together with the first transform this is an even doubling. The font size takes the vertical
  // factor, 10 to 20, and the horizontal scaling is the ratio of the two, so it drops from 2 / 1
  // back to 2 / 2.
  ZPMatrix tall{1, 0, 0, 2, 0, 0};
  ASSERT_EQ(zpVisualTransform(page, &text->header, &tall, 1), 0);
  EXPECT_FLOAT_EQ(text->horizontalScale, scaling);
  EXPECT_FLOAT_EQ(text->fontSize, 2 * size);
  EXPECT_FLOAT_EQ(zpCharGetStart(&text->chars->chars[0]).y, 2 * start.y);

  // Entries never laid out keep their marker.
  zpCharSetUnset(&text->chars->chars[0]);
  ASSERT_EQ(zpVisualTransform(page, &text->header, &tall, 1), 0);
  EXPECT_TRUE(zpCharIsUnset(&text->chars->chars[0]));
}

TEST_F(VisualTransformTest, AScaledCharacterKeepsItsContentSizeOnlyWhileTheDocumentFitsSizes) {
  ASSERT_NE(loadContent("BT /F1 10 Tf 20 30 Td (Hi) Tj ET", "0 0 200 200",
                        "<< /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >>"),
            nullptr);
  ZPText* text = zpVisualAsText(first(ZPVISUAL_TEXT));
  ASSERT_NE(text, nullptr);
  ASSERT_NE(page->doc, nullptr);
  // Set by hand to equal the font size, so that the two can be seen to part when only one of them
  // is scaled.
  text->contentSize = 10;
  const ZPMatrix tall{1, 0, 0, 2, 0, 0};
  const int was = zpDocSetFittingFontSize(page->doc, 1);
  ASSERT_EQ(zpVisualTransform(page, &text->header, &tall, 1), 0);
  EXPECT_FLOAT_EQ(text->fontSize, 20);
  EXPECT_FLOAT_EQ(text->contentSize, 10);
  // With fitting off the same doubling reaches both sizes: the font size goes from 20 to 40 and
  // the content size from 10 to 20.
  zpDocSetFittingFontSize(page->doc, 0);
  ASSERT_EQ(zpVisualTransform(page, &text->header, &tall, 1), 0);
  EXPECT_FLOAT_EQ(text->fontSize, 40);
  EXPECT_FLOAT_EQ(text->contentSize, 20);
  zpDocSetFittingFontSize(page->doc, was);
}

TEST_F(VisualTransformTest, ListTransformsStopBeforeTheEndVisualAndPassFailures) {
  ASSERT_NE(loadContent("0 0 10 10 re f 20 0 10 10 re f 40 0 10 10 re f", "0 0 200 200"), nullptr);
  std::vector<ZPVisual*> paths = all(ZPVISUAL_PATH);
  ASSERT_EQ(paths.size(), 3u);
  // The first one cannot be transformed: the others still are.
  reinterpret_cast<ZPPath*>(paths[0])->segments->header = (uint32_t{ZPSEG_TWO_POINT} << 24) | 4;
  ZPMatrix up{1, 0, 0, 1, 0, 100};
  // The end visual is excluded: the second path rises to 100 and the third stays at 0. The result
  // is 0 although the first path failed.
  EXPECT_EQ(zpVisualListTransform(page, paths[0], paths[2], &up, 1), 0);
  EXPECT_NEAR(paths[1]->bbox.bottom, 100, 0.01);
  EXPECT_NEAR(paths[2]->bbox.bottom, 0, 0.01);
  // Without an end visual the run goes to the end of the list, so the third path now moves too,
  // and the second rises again to 200.
  EXPECT_EQ(zpVisualListTransform(page, paths[1], nullptr, &up, 1), 0);
  EXPECT_NEAR(paths[1]->bbox.bottom, 200, 0.01);
  EXPECT_NEAR(paths[2]->bbox.bottom, 100, 0.01);
}

TEST_F(VisualTransformTest, LineEndsChangeOnlyTwoSegmentLines) {
  ASSERT_NE(loadContent("0 0 m 10 10 l S 0 0 m 5 5 l 9 0 l S", "0 0 200 200"), nullptr);
  std::vector<ZPVisual*> paths = all(ZPVISUAL_PATH);
  ASSERT_EQ(paths.size(), 2u);
  EXPECT_EQ(zpPathSetLineEnds(page, paths[0], ZPPoint{50, 60}, ZPPoint{70, 80}), 1);
  std::vector<Seg> segs = segmentsOf(paths[0]);
  EXPECT_FLOAT_EQ(segs[0].values[0], 50);
  EXPECT_FLOAT_EQ(segs[1].values[1], 80);
  // The tolerance of 1 leaves room for the stroke's width around the end point.
  EXPECT_NEAR(paths[0]->bbox.right, 70, 1);
  // The second path has a move and two lines, so the call answers 0 and leaves its points alone.
  EXPECT_EQ(zpPathSetLineEnds(page, paths[1], ZPPoint{50, 60}, ZPPoint{70, 80}), 0);
  EXPECT_FLOAT_EQ(segmentsOf(paths[1])[0].values[0], 0);
}

TEST_F(VisualTransformTest, NextAndPreviousObjectsSkipMarksAndStandClipsForTheirGroups) {
  ASSERT_NE(loadContent("/A MP 0 0 10 10 re f q 0 0 3 3 re W n 1 1 5 5 re f Q /B MP 20 0 5 5 re f", "0 0 200 200"),
            nullptr);
  ZPVisual* square = first(ZPVISUAL_PATH);
  ZPVisual* clip = nullptr;
  // The filled rectangle inside the q/Q pair is a path as well, so the clip has to be told apart
  // by asking each path.
  for (ZPVisual* v : all(ZPVISUAL_PATH))
    if (zpVisualIsClipPath(v)) clip = v;
  ASSERT_NE(clip, nullptr);
  ZPVisual* group = zpVisualGetParent(clip);
  ZPVisual* inner = zpVisualGetNext(clip);
  ZPVisual* last = all(ZPVISUAL_PATH).back();
  EXPECT_EQ(zpVisualNextObject(square), group);
  // The /B mark lies between the group and the last rectangle and is stepped over.
  EXPECT_EQ(zpVisualNextObject(group), last);
  // The last of a group answers its group.
  EXPECT_EQ(zpVisualNextObject(inner), group);
  EXPECT_EQ(zpVisualNextObject(last), nullptr);
  EXPECT_EQ(zpVisualPrevObject(last), group);
  // Walking back from inside the group meets the clipping path, which stands for its group.
  EXPECT_EQ(zpVisualPrevObject(inner), group);
  EXPECT_EQ(zpVisualPrevObject(group), square);
  // Only the /A mark comes before the square, and a mark is no object to stop at.
  EXPECT_EQ(zpVisualPrevObject(square), nullptr);
  EXPECT_EQ(zpVisualNextObject(nullptr), nullptr);
}

TEST_F(VisualTransformTest, ATurnedSquareIsSavedAsADiamond) {
  for (const char* tool : {"pdftoppm", "qpdf"})
    if (!have(tool)) GTEST_SKIP() << tool << " is needed";
  ASSERT_NE(loadContent("0 0 0 rg 100 100 100 100 re f", "0 0 300 300"), nullptr);
  ZPVisual* square = first(ZPVISUAL_PATH);
  ASSERT_NE(square, nullptr);
  ZPMatrix turn;
  ZPPoint centre{150, 150};
  zpMatrixMakeRotation(&turn, dvkDegToRad(45), &centre);
  ASSERT_EQ(zpVisualTransform(page, square, &turn, 1), 0);
  std::string out = dir.file("diamond.pdf");
  ASSERT_EQ(zpSerialise(out.c_str(), doc, 0, 0, 0, 0, 0, nullptr, 0), 0) << dvkErrorGetMessage();
  ToolRun check = run("qpdf --check " + q(out));
  EXPECT_EQ(check.status, 0) << check.out;
  std::string stem = dir.file("diamond");
  // At 72 dpi one pixel is one point, so page coordinates can be used to pick pixels.
  ASSERT_EQ(run("pdftoppm -r 72 -gray -singlefile " + q(out) + " " + q(stem)).status, 0);
  std::string pgm = readFile(stem + ".pgm");
  int width = 0, height = 0, maxValue = 0, consumed = 0;
  // %n stores how many characters were read but is not counted in the result, hence 3 and not 4.
  ASSERT_EQ(sscanf(pgm.c_str(), "P5 %d %d %d%n", &width, &height, &maxValue, &consumed), 3);
  ASSERT_EQ(width, 300);
  // One whitespace byte separates the header from the pixels, which gives the + 1. Image rows run
  // downwards while page y runs upwards, so y = 215 is row 85. The cast keeps white from reading
  // as a negative char.
  auto at = [&](int x, int y) { return static_cast<unsigned char>(pgm[consumed + 1 + (300 - y) * width + x]); };
  // The half diagonal is 50 * sqrt(2), about 70.7, so the tip reaches x = 220.7 and 215 lies
  // inside. The point (105, 105) is 45 away in both directions; 45 + 45 = 90 exceeds 70.7, so it
  // is now outside.
  EXPECT_LT(at(215, 150), 64);   // the right tip reaches past the square's old edge at 200
  EXPECT_LT(at(150, 215), 64);   // so does the top one
  EXPECT_GT(at(105, 105), 192);  // the old corner is outside the diamond
  EXPECT_GT(at(195, 195), 192);
}
