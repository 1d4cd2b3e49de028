// The read-only questions about the selection, its bounds and the page look-ups of redaction and
// images, on display lists read from small content streams.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "edit/test_zpselect_fixture.h"
#include "content/content_testutil.h"
#include "content/zpvisual_transform.h"
#include "document/zpdoc_state.h"
#include "edit/zpselect.h"
#include "edit/zpselect_internal.h"
#include "runtime/diag.h"

namespace {

// Asks a selection about its contents, geometry and stacking position, and a page about its
// redaction marks and images. Most tests load content, use choose to hold exactly the visuals in
// question, and then compare the answers with coordinates and widths taken from the content
// string. Where the content string cannot express a state, such as a guide, a redaction mark or a
// skew, the test writes the path's field directly. Several answers have a set value for an empty
// or mixed selection, and the tests pin those down as well.
class SelectQueryTest : public SelectPageTest {
 protected:
  // Clearing first means that nothing from an earlier question remains. A failed assertion here
  // leaves only this helper, so the calling test would go on with a partly filled selection.
  void choose(std::initializer_list<ZPVisual*> visuals) {
    zpSelectClear(sel());
    for (ZPVisual* v : visuals) ASSERT_EQ(zpSelectAppend(sel(), page, v), 0);
  }
};

}  // namespace

TEST_F(SelectQueryTest, StateTestsSayWhatTheSelectionHolds) {
  ASSERT_NE(loadContent("0 0 5 5 re f 10 0 m 15 0 l S q 22 2 5 5 re W n q 10 0 0 10 20 0 cm /Im1 Do Q Q "
                        "40 0 5 5 re f 50 0 5 5 re f",
                        "0 0 200 200", "<< /XObject << /Im1 5 0 R >> >>", {kSelectImage}),
            nullptr);
  ZPVisual *filled = at(0), *line = at(10), *image = at(20, ZPVISUAL_IMAGE);
  ZPVisual* group = zpPageCreateTransparencyGroup(page, at(40), at(50), 1.0f, 0, 0);
  ASSERT_TRUE(filled && line && image && group);
  // The clip path is the first child of the group that holds the image, so it is reached through
  // the image's parent.
  ZPVisual* clip = zpGroupGetFirstChild(zpVisualGetParent(image));
  ASSERT_TRUE(zpVisualIsClipOnlyPath(clip));
  int isGroup = 0;

  choose({filled});
  EXPECT_FALSE(zpSelectHasStroked(sel()));
  // The return value says that one visual is held, and isGroup says of what sort. A lone path
  // gives true with isGroup 0, and a lone group gives true with isGroup 1.
  EXPECT_TRUE(zpSelectIsSingle(sel(), &isGroup));
  EXPECT_FALSE(isGroup);
  EXPECT_TRUE(zpSelectHasPaint(sel(), 0));
  choose({filled, line});
  // One stroked member is enough; the filled square beside it does not change the answer.
  EXPECT_TRUE(zpSelectHasStroked(sel()));
  EXPECT_TRUE(zpSelectHasStrokedPath(sel()));
  EXPECT_FALSE(zpSelectIsSingle(sel(), &isGroup));
  EXPECT_FALSE(zpSelectHasImage(sel(), 1));
  choose({image});
  EXPECT_TRUE(zpSelectHasImage(sel(), 0));
  EXPECT_TRUE(zpSelectHasClipped(sel()));
  EXPECT_TRUE(zpSelectIsClippedImage(sel()));
  int hasImage = 0, hasText = 0;
  EXPECT_TRUE(zpSelectGetImageTextFlags(sel(), &hasImage, &hasText));
  EXPECT_TRUE(hasImage);
  choose({group});
  EXPECT_TRUE(zpSelectHasGroup(sel()));
  EXPECT_TRUE(zpSelectIsSingle(sel(), &isGroup));
  EXPECT_TRUE(isGroup);
  int32_t groups = 0;
  // One selected group counts as its two paths, and the group itself is reported separately
  // through groups.
  EXPECT_EQ(zpSelectCountMembers(sel(), &groups, 0), 2);
  EXPECT_EQ(groups, 1);
  // The group holds two plain paths, neither image nor text, so the answer is no.
  EXPECT_FALSE(zpSelectGetImageTextFlags(sel(), &hasImage, &hasText));
  choose({clip});
  EXPECT_TRUE(zpSelectHasClipOnlyPath(sel()));
  EXPECT_FALSE(zpSelectIsSingleNonClip(sel()));
  EXPECT_FALSE(zpSelectCanMakeClip(sel(), 0));
  // Nothing selected.
  zpSelectClear(sel());
  EXPECT_FALSE(zpSelectIsSingleNonClip(sel()));
  EXPECT_FALSE(zpSelectHasPaint(sel(), 0));
  // The return value carries an error code as well as yes and no, so a caller cannot read every
  // nonzero result as yes.
  EXPECT_EQ(zpSelectHasPaint(sel(), 4), DVK_ERR_OUT_OF_RANGE);
  EXPECT_EQ(zpSelectCountImages(sel()), 0);
}

TEST_F(SelectQueryTest, RotationAndSkewOfTheOneSelectedObject) {
  ASSERT_NE(loadContent("0 0 5 5 re f 10 0 5 5 re f", "0 0 200 200"), nullptr);
  ZPVisual *a = at(0), *b = at(10);
  ZPMatrix turn{};
  // This is the middle of a's 5 by 5 square, so the square turns in place. The matrix takes
  // radians, while the rotation is read back in degrees.
  ZPPoint centre{2.5f, 2.5f};
  zpMatrixMakeRotation(&turn, dvkDegToRad(30), &centre);
  ASSERT_EQ(zpVisualTransform(page, a, &turn, 1), 0);
  choose({a});
  EXPECT_NEAR(zpSelectGetRotation(sel()), 30, 1e-3);
  // With two objects held there is no single angle to report, so both readings are 0, although a
  // is still turned by 30.
  choose({a, b});
  EXPECT_EQ(zpSelectGetRotation(sel()), 0);
  EXPECT_EQ(zpSelectGetSkew(sel()), 0);

  // Skew is read in whole degrees, with halves going away from zero. The last case reads 0 because
  // the tangent repeats every 180 degrees: -179.6 gives the same matrix as 0.4, which rounds to 0.
  struct Case {
    double degrees;
    double reads;
  } cases[] = {{-0.5, -1}, {0.4, 0}, {0.5, 1}, {44.6, 45}, {-179.6, 0}};
  choose({b});
  for (const Case& c : cases) {
    // The whole matrix is replaced each time, so the cases do not build on one another.
    reinterpret_cast<ZPPath*>(b)->editMatrix = ZPMatrix{1, 0, float(std::tan(dvkDegToRad(c.degrees))), 1, 0, 0};
    EXPECT_EQ(zpSelectGetSkew(sel()), c.reads) << c.degrees;
  }
}

TEST_F(SelectQueryTest, ScalesAgreeWithinHalfAThousandth) {
  ASSERT_NE(loadContent("q 10 0 0 10 0 0 cm /Im1 Do Q q 10 0 0 10 50 0 cm /Im1 Do Q 100 0 5 5 re f", "0 0 200 200",
                        "<< /XObject << /Im1 5 0 R >> >>", {kSelectImage}),
            nullptr);
  ZPVisual *first = at(0, ZPVISUAL_IMAGE), *second = at(50, ZPVISUAL_IMAGE);
  ASSERT_TRUE(first && second);
  ZPMatrix two{2, 0, 0, 2, 0, 0}, close{2.0004f, 0, 0, 3, 0, 0};
  ASSERT_EQ(zpVisualTransform(page, first, &two, 1), 0);
  ASSERT_EQ(zpVisualTransform(page, second, &close, 1), 0);
  float sx = 0, sy = 0;
  // Scale is measured from the size at which the image was placed: cm already draws it 10 units
  // wide, yet the reading is 2.0004 and not 20.004.
  ASSERT_TRUE(zpVisualGetScale(second, &sx, &sy));
  EXPECT_NEAR(sx, 2.0004f, 1e-5);
  EXPECT_NEAR(sy, 3, 1e-5);
  choose({first, second});
  // Across, 2 and 2.0004 differ by 0.0004, which is under 0.0005, so they agree and the first
  // one's 2 is given. Upwards, 2 and 3 disagree and the result falls back to 1, the same value an
  // unscaled object gives.
  zpSelectGetCommonScale(sel(), 0, &sx, &sy);
  EXPECT_NEAR(sx, 2, 1e-5);
  EXPECT_EQ(sy, 1);
  // A character-free path without edits has scale 1; nothing selected reads 1.
  zpSelectClear(sel());
  zpSelectGetCommonScale(sel(), 0, &sx, &sy);
  EXPECT_EQ(sx, 1);
  EXPECT_EQ(sy, 1);
}

TEST_F(SelectQueryTest, RefreshRectanglesGrowByHalfTheLineWidth) {
  ASSERT_NE(loadContent("4 w 10 10 m 50 10 l S 0 w 10 50 m 50 50 l S 100 100 10 10 re f", "0 0 200 200"), nullptr);
  ZPVisual *wide = at(10), *thin = nullptr;
  // Both lines start at x 10, so the second is found by its height on the page instead.
  for (ZPVisual* v = page->head->next; v; v = v->next)
    if (v->bbox.bottom > 40 && v->bbox.bottom < 60) thin = v;
  ASSERT_TRUE(wide && thin);
  choose({wide, thin});
  int32_t n = 0;
  ZPRect* rects = zpSelectGetRefreshRectArray(sel(), 0, &n);
  ASSERT_EQ(n, 2);
  ZPRect box = wide->bbox, thinBox = thin->bbox;
  // Normalising puts the edges in order, so that subtracting from left and bottom and adding to
  // top moves them outwards.
  dvkRectNormalise(&box);
  dvkRectNormalise(&thinBox);
  // Rectangles come in selection order. The line of width 4 grows by 2 on each side, and the one
  // of width 0 keeps its box.
  EXPECT_FLOAT_EQ(rects[0].left, box.left - 2);
  EXPECT_FLOAT_EQ(rects[0].top, box.top + 2);
  EXPECT_FLOAT_EQ(rects[1].left, thinBox.left);
  EXPECT_FLOAT_EQ(rects[1].bottom, thinBox.bottom);
  free(rects);
  ZPRect bounds{};
  ASSERT_NE(zpSelectGetBounds(sel(), 0, &bounds), nullptr);
  // The bounds join the grown rectangles: the bottom comes from the wide line with its 2 units
  // added, the top from the thin line as it is.
  EXPECT_FLOAT_EQ(bounds.bottom, box.bottom - 2);
  EXPECT_FLOAT_EQ(bounds.top, thinBox.top);
  EXPECT_EQ(zpSelectGetBounds(sel(), 9, &bounds), nullptr);
  ZPQuad quad{};
  int32_t pageNum = -1;
  EXPECT_TRUE(zpSelectGetBoundingQuad(sel(), &quad, &pageNum));
  EXPECT_EQ(pageNum, 0);
}

TEST_F(SelectQueryTest, FrontAndBackLookPastGuidesAndUnpaintedPaths) {
  ASSERT_NE(loadContent("0 0 5 5 re n 10 0 5 5 re f 20 0 5 5 re f 30 0 5 5 re n 40 0 5 5 re f", "0 0 200 200"), nullptr);
  reinterpret_cast<ZPPath*>(at(40))->guideFlags = 1;
  // With guides shown, the one at 40 is passed over for being a guide and not for being hidden.
  zpDocSetShowGuides(doc, 1);
  choose({at(20)});
  EXPECT_TRUE(zpSelectIsAtFront(sel(), 0));
  EXPECT_FALSE(zpSelectIsAtBack(sel(), 0));
  EXPECT_TRUE(zpSelectCanMakeClip(sel(), 0));
  choose({at(10)});
  EXPECT_TRUE(zpSelectIsAtBack(sel(), 0));
  EXPECT_FALSE(zpSelectIsAtFront(sel(), 0));
  // Holding both painted squares gives no to both questions, even though no other painted shape
  // lies before or after them.
  choose({at(10), at(20)});
  EXPECT_FALSE(zpSelectIsAtBack(sel(), 0));
  EXPECT_FALSE(zpSelectIsAtFront(sel(), 0));
  // Guides alone can make no clip.
  choose({at(40)});
  EXPECT_FALSE(zpSelectCanMakeClip(sel(), 0));
  EXPECT_EQ(zpSelectGetGuideFlags(sel()), 1u);
  zpSelectClear(sel());
  // An empty selection answers yes to both, so a caller that needs a visual must check the count
  // itself.
  EXPECT_TRUE(zpSelectIsAtBack(sel(), 0));
  EXPECT_TRUE(zpSelectIsAtFront(sel(), 0));
}

TEST_F(SelectQueryTest, LinesLineUpWithinOneUnit) {
  ASSERT_NE(loadContent("10 10 m 50 10 l S 60 10.5 m 90 10.5 l S 10 30 m 50 30 l S 100 0 m 100 50 l S "
                        "105 0 m 105 50 l S",
                        "0 0 200 200"),
            nullptr);
  // Looks a line up by a point on it, since several lines share a left edge. The comparisons
  // include the edges because a straight line's box can have no height or no width.
  auto lineAt = [&](float x, float y) {
    for (ZPVisual* v = page->head->next; v; v = v->next) {
      ZPRect b = v->bbox;
      dvkRectNormalise(&b);
      if (b.left <= x && b.right >= x && b.bottom <= y && b.top >= y) return v;
    }
    // The cast gives both return statements the same type, which the lambda's deduced return type
    // requires.
    return static_cast<ZPVisual*>(nullptr);
  };
  ZPVisual *h1 = lineAt(20, 10), *h2 = lineAt(70, 10.5f), *h3 = lineAt(20, 30), *v1 = lineAt(100, 20),
           *v2 = lineAt(105, 20);
  ASSERT_TRUE(h1 && h2 && h3 && v1 && v2);
  // The two lines lie at y 10 and 10.5, half a unit apart, and need not overlap in x. The line at
  // 30 is 20 units off and breaks the alignment.
  choose({h1, h2});
  EXPECT_TRUE(zpSelectIsHorizontalLine(sel()));
  EXPECT_FALSE(zpSelectIsVerticalLine(sel()));
  choose({h1, h3});
  EXPECT_FALSE(zpSelectIsHorizontalLine(sel()));
  choose({v1, v2});
  EXPECT_FALSE(zpSelectIsVerticalLine(sel()));  // 5 units apart
  choose({v1});
  EXPECT_TRUE(zpSelectIsVerticalLine(sel()));
  ZPPoint start{}, end{};
  // The ends follow drawing order: the line runs from (100, 0) to (100, 50), so the second point
  // is the end.
  ASSERT_TRUE(zpSelectGetLineEnds(sel(), &start, &end));
  EXPECT_FLOAT_EQ(start.x, 100);
  EXPECT_FLOAT_EQ(end.y, 50);
}

TEST_F(SelectQueryTest, RedactionLookUpsFindMarkedPathsAndTheImagesUnderThem) {
  ASSERT_NE(loadContent("q 10 0 0 10 0 0 cm /Im1 Do Q q 10 0 0 10 50 0 cm /Im1 Do Q 5 5 10 10 re f 100 100 5 5 re f",
                        "0 0 200 200", "<< /XObject << /Im1 5 0 R >> >>", {kSelectImage}),
            nullptr);
  int32_t n = 7;
  EXPECT_EQ(zpPageGetRedactPathArray(page, &n), nullptr);
  EXPECT_EQ(n, 0);
  // The mark covers 5 to 15 both ways, so it overlaps the image at 0 to 10 and misses the one
  // starting at 50.
  ZPVisual* mark = at(5);
  reinterpret_cast<ZPPath*>(mark)->redactMark = 1;
  ZPVisual** paths = zpPageGetRedactPathArray(page, &n);
  ASSERT_EQ(n, 1);
  EXPECT_EQ(paths[0], mark);
  int32_t images = 0;
  // The image look-up reads the paths array, so that array is freed only afterwards; each array is
  // the caller's to free.
  ZPVisual** under = zpPageGetRedactImageArray(page, &images, paths, n);
  ASSERT_EQ(images, 1);
  EXPECT_EQ(under[0], at(0, ZPVISUAL_IMAGE));
  free(under);
  free(paths);
  EXPECT_EQ(zpPageFindImageOver(page, mark), at(0, ZPVISUAL_IMAGE));
  EXPECT_FALSE(zpPageHasImageOver(page, at(100)));
  // ZPRect lists top, left, bottom, right, so this spans x from -1 to 70 and y from -1 to 20. Both
  // images and the mark meet it; the square at 100 does not.
  ZPRect wide{20, -1, -1, 70};
  EXPECT_EQ(zpPageFindIntersecting(page, nullptr, &wide, 1, nullptr), at(50, ZPVISUAL_IMAGE));
  // The image at 0 meets the rectangle too, but as the starting visual it is not returned: the
  // search goes on to the next one that passes the test function.
  EXPECT_EQ(zpPageFindIntersecting(page, at(0, ZPVISUAL_IMAGE), &wide, 0, zpVisualIsImage), at(50, ZPVISUAL_IMAGE));
}
