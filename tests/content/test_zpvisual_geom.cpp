/*
 * Builds small display lists by hand on a test page, then checks which visuals a point or
 * rectangle meets, how clips cut them, and how lists are measured, wrapped and searched. The
 * fixture's builders make paths, images and groups and compute their quads before returning, so a
 * test can go straight to the call it checks. Visuals start detached; tests that need the page's
 * own list, such as those for clipping a run or leaving a clip, put them there with append. ZPRect
 * literals run top, left, bottom, right, while the builders take left, bottom, right, top.
 */
#include <gtest/gtest.h>
#include <cmath>
#include <cstdlib>
#include <vector>
#include "content/zpgroup.h"
#include "content/zpimage.h"
#include "content/zpvisual_geom.h"
#include "content_testutil.h"
#include "content/zptextvisual.h"

namespace {

// Builders report a failed allocation with EXPECT_, since gtest's ASSERT_ macros return void and
// cannot stand in a helper that returns a value.
class VisualGeometryTest : public PageTest {
 protected:
  // The cast relies on the visual header lying at the start of ZPPath. It checks no type, so pass
  // only path visuals.
  ZPPath* asPath(ZPVisual* v) { return reinterpret_cast<ZPPath*>(v); }

  // Joins the points into one subpath: the first opens it with a move, each later one adds a line.
  // The outline closes only if the caller repeats the first point at the end.
  ZPVisual* polyPath(uint16_t paint, std::vector<ZPPoint> pts, float width = 0) {
    ZPVisual* v = path(paint);
    auto* p = asPath(v);
    // With the identity matrix the points given are page coordinates, so expected boxes can be
    // read straight off the arguments.
    zpMatrixSetIdentity(&p->editMatrix);
    p->lineWidth = p->effectiveWidth = width;
    ZPPathSeg* last = nullptr;
    for (size_t i = 0; i < pts.size(); i++) {
      float xy[2] = {pts[i].x, pts[i].y};
      ZPPathSeg* seg = zpPathAllocSegment(page, i == 0 ? ZPSEG_MOVE : ZPSEG_LINE, xy, 2);
      EXPECT_NE(seg, nullptr);
      if (last) last->next = seg;
      else p->segments = seg;
      last = seg;
    }
    // Must come after the widths are set and the last segment is linked, because the bounds depend
    // on both.
    zpPathComputeQuad(v);
    return v;
  }
  ZPVisual* rectPath(uint16_t paint, float l, float b, float r, float t, float width = 0) {
    return polyPath(paint, {{l, b}, {l, t}, {r, t}, {r, b}, {l, b}}, width);
  }

  // An image whose unit square is placed by the matrix.
  ZPVisual* image(ZPMatrix m) {
    // The visual belongs to the page's pool, so no test frees it.
    auto* iv = reinterpret_cast<ZPImageVisual*>(zpVisualCreate(page->visPool, ZPVISUAL_IMAGE, nullptr));
    EXPECT_NE(iv, nullptr);
    iv->image.matrix = m;
    zpImageComputeQuad(&iv->header);
    return &iv->header;
  }
  // Maps the unit square onto the box. boxImage(20, 20, 30, 50) gives the matrix 10, 0, 0, 30, 20,
  // 20, which takes (0,0) to (20,20) and (1,1) to (30,50).
  ZPVisual* boxImage(float l, float b, float r, float t) { return image(ZPMatrix{r - l, 0, 0, t - b, l, b}); }

  ZPVisual* holding(uint8_t kind, std::initializer_list<ZPVisual*> children) {
    ZPVisual* g = group(kind);
    for (ZPVisual* c : children) zpGroupAppendChild(g, c);
    zpGroupComputeQuad(g, 0);
    return g;
  }
  // The clipping path goes in as the first child, where zpGroupGetFirstChild finds it again, and
  // the clipped visuals follow. The quad is computed a second time because holding saw only the
  // clipping path.
  ZPVisual* clipGroup(ZPRect box, std::initializer_list<ZPVisual*> children) {
    ZPVisual* clip = rectPath(ZPPAINT_CLIP, box.left, box.bottom, box.right, box.top);
    ZPVisual* g = holding(ZPGROUP_CLIP, {clip});
    for (ZPVisual* c : children) zpGroupAppendChild(g, c);
    zpGroupComputeQuad(g, 0);
    return g;
  }

  // Follows next links alone, so a group counts as one entry and its children do not appear.
  std::vector<ZPVisual*> list(ZPVisual* first) {
    std::vector<ZPVisual*> out;
    for (ZPVisual* v = first; v; v = v->next) out.push_back(v);
    return out;
  }
};

// Turns anticlockwise, then moves by tx, ty. For 45 degrees and scale 10 the first four entries
// are 7.07, 7.07, -7.07, 7.07, so (1,0) lands on (7.07,7.07) and (0,1) on (-7.07,7.07).
ZPMatrix rotation(double degrees, float scale, float tx, float ty) {
  double r = degrees * M_PI / 180;
  return ZPMatrix{float(scale * std::cos(r)), float(scale * std::sin(r)), float(-scale * std::sin(r)),
                  float(scale * std::cos(r)), tx, ty};
}

}  // namespace

// The point (6,1) lies in the diamond's box, but is 5 / 1.414 = 3.5 away from its lower right edge
// y = x, more than the tolerance of 1. The frame point at x = 3 is 2.5 from the ink, whose inner
// edge is at 0.5, so tolerance 5 reaches it and 1 does not.
TEST_F(VisualGeometryTest, PointHitsFollowEachVisualsShape) {
  ZPVisual* filled = rectPath(ZPPAINT_FILL, 0, 0, 10, 10);
  ZPVisual* frame = rectPath(ZPPAINT_STROKE, 0, 0, 100, 100, 1);
  ZPVisual* diamond = image(rotation(45, 10, 0, 0));  // corners (0,0) (7.07,7.07) (0,14.1) (-7.07,7.07)
  struct Case {
    const char* name;
    ZPVisual* v;
    ZPPoint point;
    float tolerance;
    int hit;
  } cases[] = {
      {"inside a fill", filled, {5, 5}, 1, 1},
      {"beside a fill", filled, {15, 5}, 1, 0},
      {"on a frame's edge", frame, {0.5f, 50}, 1, 1},
      {"deep inside a frame", frame, {50, 50}, 1, 0},
      {"near a frame within a wide tolerance", frame, {3, 50}, 5, 1},
      {"near a frame within a narrow tolerance", frame, {3, 50}, 1, 0},
      {"inside a rotated image", diamond, {0, 7}, 1, 1},
      {"in a rotated image's box but off the image", diamond, {6, 1}, 1, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(zpVisualHitsPoint(c.v, &c.point, c.tolerance), c.hit) << c.name;
  ZPPoint p{5, 5};
  EXPECT_EQ(zpVisualHitsPoint(nullptr, &p, 1), 0);
}

TEST_F(VisualGeometryTest, PointHitsInGroupsGoThroughTheirRules) {
  ZPVisual* inner = rectPath(ZPPAINT_FILL, 0, 0, 10, 10);
  ZPVisual* select = holding(ZPGROUP_SELECT, {inner});
  ZPPoint in{5, 5}, out{50, 50};
  EXPECT_EQ(zpVisualHitsPoint(select, &in, 1), 1);
  EXPECT_EQ(zpVisualHitsPoint(select, &out, 1), 0);

  // A shading stands for its first child alone.
  ZPVisual* region = rectPath(ZPPAINT_FILL, 40, 40, 60, 60);
  // The stripe covers (5,5), yet the shading must miss there, since only the region before it
  // counts.
  ZPVisual* stripe = rectPath(ZPPAINT_FILL, 0, 0, 10, 10);
  ZPVisual* shade = holding(ZPGROUP_SHADE, {region, stripe});
  EXPECT_EQ(zpVisualHitsPoint(shade, &out, 1), 1);
  EXPECT_EQ(zpVisualHitsPoint(shade, &in, 1), 0);

  // A form is entered only where its own quad lies.
  ZPVisual* formChild = rectPath(ZPPAINT_FILL, 0, 0, 10, 10);
  ZPFormGroup* f = zpGroupCreateFormGroup(page, nullptr, nullptr, 0);
  ASSERT_NE(f, nullptr);
  zpGroupAppendChild(&f->group.header, formChild);
  ZPRect half{10, 0, 0, 4};
  // The quad is set by hand to end at x = 4, narrower than the child's 10. So (8,5) is on the
  // child but outside the form, while (2,5) is in both.
  dvkRectToQuad(&f->group.header.quad, &half);
  ZPPoint inChildOnly{8, 5}, inBoth{2, 5};
  EXPECT_EQ(zpVisualHitsPoint(&f->group.header, &inChildOnly, 1), 0);
  EXPECT_EQ(zpVisualHitsPoint(&f->group.header, &inBoth, 1), 1);

  // A Text group answers by its quad.
  ZPVisual* text = group(ZPGROUP_TEXT);
  ZPRect box{20, 0, 0, 20};
  dvkRectToQuad(&text->quad, &box);
  EXPECT_EQ(zpVisualHitsPoint(text, &in, 1), 1);
  EXPECT_EQ(zpVisualHitsPoint(text, &out, 1), 0);

  // A list call goes on to the next sibling: the first group misses (50,50) and the shading after
  // it answers. Starting from the inner path, the walk does not climb to the parent's siblings.
  zpVisualLink(select, shade);
  EXPECT_EQ(zpVisualListHitsPoint(select, &out, 1), 1);
  EXPECT_EQ(zpVisualListHitsPoint(inner, &out, 1), 0);
}

// Sharing only an edge is no hit: the rectangle starting at x = 10 meets the image just along its
// border and gives 0. Reversed edges are accepted and give the same answer as the ordered
// rectangle.
TEST_F(VisualGeometryTest, RectangleHitsNeedMoreThanATouchAndRespectClips) {
  ZPVisual* box = boxImage(0, 0, 10, 10);
  struct Case {
    const char* name;
    ZPRect rect;  // top, left, bottom, right
    int hit;
  } cases[] = {
      {"overlapping", {15, 5, 5, 15}, 1},
      {"holding it", {20, -5, -5, 20}, 1},
      {"reversed edges", {-5, 20, 20, -5}, 1},
      {"touching the right edge", {10, 10, 0, 20}, 0},
      {"apart", {40, 30, 30, 40}, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(zpVisualHitsRect(box, &c.rect), c.hit) << c.name;

  // An image whose clip lies elsewhere is not met where only its own box is.
  ZPVisual* clipped = boxImage(0, 0, 100, 100);
  // The group returned is not needed; joining it gives the image a clip reaching from x = 50 to
  // 100. The rectangle at x 10 to 20 is on the image but cut away, the one at 60 to 70 is visible.
  clipGroup(ZPRect{100, 50, 0, 100}, {clipped});
  ZPRect left{60, 10, 40, 20}, right{60, 60, 40, 70};
  EXPECT_EQ(zpVisualHitsRect(clipped, &left), 0);
  EXPECT_EQ(zpVisualHitsRect(clipped, &right), 1);
  EXPECT_EQ(zpVisualMeetsRectThroughClips(clipped, &left), 0);

  // A bent line's box meets a rectangle the line itself misses.
  ZPVisual* diagonal = polyPath(ZPPAINT_STROKE, {{0, 0}, {100, 0}, {100, 100}}, 1);
  // The line runs along the bottom and up the right side, so its box is the whole 100 square. This
  // rectangle sits in the empty upper left, and the next one crosses the upright leg at x = 100.
  ZPRect corner{95, 5, 80, 20};
  EXPECT_EQ(zpVisualHitsRect(diagonal, &corner), 0);
  ZPRect onLine{55, 95, 45, 105};
  EXPECT_EQ(zpVisualHitsRect(diagonal, &onLine), 1);

  ZPVisual* select = holding(ZPGROUP_SELECT, {diagonal});
  EXPECT_EQ(zpVisualHitsRect(select, &corner), 0);
  EXPECT_EQ(zpVisualListHitsRect(select, &onLine), 1);
}

// Nests the image, 0 to 100, in a clip of 20 to 80 and that in one of 0 to 50, which leaves 20 to
// 50 visible.
TEST_F(VisualGeometryTest, ClipRegionsCutBoxes) {
  ZPVisual* img = boxImage(0, 0, 100, 100);
  ZPVisual* innerClip = clipGroup(ZPRect{80, 20, 20, 80}, {img});
  ZPVisual* outer = clipGroup(ZPRect{50, 0, 0, 50}, {innerClip});
  append(outer);
  ZPVisual* innerPath = zpGroupGetFirstChild(innerClip);
  ZPVisual* outerPath = zpGroupGetFirstChild(outer);

  EXPECT_EQ(zpVisualGetClipPath(img), innerPath);
  // A clipping path looks past its own group.
  EXPECT_EQ(zpVisualGetClipPath(innerPath), outerPath);
  EXPECT_EQ(zpVisualGetClipPath(outerPath), nullptr);

  ZPRect r{};
  ASSERT_EQ(zpVisualGetClipRect(page, img, &r), 1);
  EXPECT_FLOAT_EQ(r.left, 20);
  EXPECT_FLOAT_EQ(r.bottom, 20);
  EXPECT_FLOAT_EQ(r.right, 50);
  EXPECT_FLOAT_EQ(r.top, 50);

  // The first rectangle, 10 to 60, holds the visible 20 to 50 although the image is far larger;
  // the second, 30 to 40, is smaller than what shows.
  ZPRect inside{60, 10, 10, 60}, narrow{40, 30, 30, 40};
  EXPECT_EQ(zpVisualInClipRect(img, &inside), 1);  // only the visible part must lie within
  EXPECT_EQ(zpVisualInClipRect(img, &narrow), 0);

  // Clips that do not overlap leave nothing.
  reinterpret_cast<ZPPath*>(innerPath)->header.bbox = ZPRect{100, 60, 60, 100};
  // The inner clip now starts at 60 and the outer ends at 50. Changing the box directly takes
  // effect at once, so the clip is worked out from the boxes at each call.
  EXPECT_EQ(zpVisualGetClipRect(page, img, &r), 0);
  EXPECT_EQ(zpVisualInClipRect(img, &inside), 0);

  // A clip box with reversed edges is normalised where it stands.
  reinterpret_cast<ZPPath*>(innerPath)->header.bbox = ZPRect{20, 80, 80, 20};
  EXPECT_EQ(zpVisualGetClipRect(page, img, &r), 1);
  // The reversed box is the 20 to 80 square with both pairs of edges swapped. Asking for the clip
  // therefore writes to the path: its top goes from 20 to 80.
  EXPECT_FLOAT_EQ(innerPath->bbox.top, 80);
}

TEST_F(VisualGeometryTest, RotationReadsEachVisualsMatrix) {
  auto* t = reinterpret_cast<ZPText*>(zpVisualCreate(page->visPool, ZPVISUAL_TEXT, nullptr));
  t->matrix = rotation(30, 12, 0, 0);
  EXPECT_NEAR(zpVisualGetRotation(&t->header), 30, 1e-3);
  EXPECT_NEAR(zpVisualGetRotation(polyPath(ZPPAINT_STROKE, {{0, 0}, {10, 10}})), 45, 1e-3);
  // An upright line reads as 0, not 90.
  EXPECT_EQ(zpVisualGetRotation(polyPath(ZPPAINT_STROKE, {{0, 0}, {0, 10}})), 0);
  EXPECT_NEAR(zpVisualGetRotation(image(rotation(-20, 10, 5, 5))), -20, 1e-3);
  EXPECT_EQ(zpVisualGetRotation(boxImage(0, 0, 5, 5)), 0);
  EXPECT_EQ(zpVisualGetRotation(nullptr), 0);

  ZPVisual* v = path(ZPPAINT_FILL);
  ZPRect box{4, 1, 2, 3};
  zpVisualSetBBox(v, &box);
  EXPECT_TRUE(dvkRectEqual(&v->bbox, &box));
  ZPQuad q{};
  dvkRectToQuad(&q, &box);
  zpVisualSetQuad(v, &q);
  EXPECT_TRUE(zpQuadEqual(&v->quad, &q));
  // A null box is ignored and the earlier one stays.
  zpVisualSetBBox(v, nullptr);
  EXPECT_TRUE(dvkRectEqual(&v->bbox, &box));
}

TEST_F(VisualGeometryTest, ListBoundsSkipWhatDoesNotPaint) {
  ZPVisual* a = boxImage(0, 0, 10, 10);
  ZPVisual* unpainted = rectPath(ZPPAINT_NONE, 500, 500, 600, 600);
  ZPVisual* locked = rectPath(ZPPAINT_FILL, 0, 0, 40, 40);
  locked->locked = 1;
  ZPVisual* removed = boxImage(-30, -30, 0, 0);
  removed->removed = 1;
  ZPVisual* clipped = boxImage(20, 20, 30, 50);
  ZPVisual* clip = clipGroup(ZPRect{25, 0, 0, 25}, {clipped});
  for (ZPVisual* v : {a, unpainted, locked, removed, clip}) append(v);

  ZPRect r{};
  // The locked fill, the removed image and the unpainted path add nothing here. The clip does not
  // trim its children either: the top is 50, from the image, though the clipping path ends at 25.
  zpVisualListGetPaintBounds(&r, a);
  // The image, and the Clip group by its children (its clipping path's box included).
  EXPECT_FLOAT_EQ(r.left, 0);
  EXPECT_FLOAT_EQ(r.top, 50);
  EXPECT_FLOAT_EQ(r.right, 30);
  EXPECT_FLOAT_EQ(r.bottom, 0);

  // The plain bounds count locked and removed visuals, but the unpainted path at 500 to 600 is
  // still left out, so the right edge is 40.
  zpVisualListGetBounds(&r, a);
  EXPECT_FLOAT_EQ(r.left, -30);  // removed and locked visuals still have a place
  EXPECT_FLOAT_EQ(r.top, 50);
  EXPECT_FLOAT_EQ(r.right, 40);

  ZPRect none{};
  zpVisualListGetBounds(&none, nullptr);
  EXPECT_TRUE(zpRectIsZero(&none));
}

TEST_F(VisualGeometryTest, QuadsOfAListLeaveOutClipsAndClosedGroups) {
  ZPVisual* img = image(rotation(30, 10, 0, 0));
  ZPVisual* clip = clipGroup(ZPRect{25, 0, 0, 25}, {img});
  ZPVisual* stripe = rectPath(ZPPAINT_FILL, 0, 0, 5, 5);
  ZPVisual* shade = holding(ZPGROUP_SHADE, {stripe});
  ZPVisual* unpainted = rectPath(ZPPAINT_NONE, 0, 0, 5, 5);
  ZPVisual* stroke = rectPath(ZPPAINT_STROKE, 1, 1, 2, 2);
  ZPFormGroup* f = zpGroupCreateFormGroup(page, nullptr, nullptr, 0);
  zpGroupAppendChild(&f->group.header, stroke);
  zpVisualLink(clip, shade);
  zpVisualLink(shade, unpainted);
  zpVisualLink(unpainted, &f->group.header);

  int32_t count = -1;
  // Two quads come back in list order: the image from inside the Clip group and the stroke from
  // inside the form. The array is the caller's to free.
  ZPQuad* quads = zpVisListGetQuads(clip, &count, 0);
  ASSERT_NE(quads, nullptr);
  ASSERT_EQ(count, 2);
  EXPECT_TRUE(zpQuadEqual(&quads[0], &img->quad));
  EXPECT_TRUE(zpQuadEqual(&quads[1], &stroke->quad));
  free(quads);

  // Only a clip: nothing to give.
  ZPVisual* lonely = clipGroup(ZPRect{5, 0, 0, 5}, {});
  quads = zpVisListGetQuads(lonely, &count, 0);
  EXPECT_EQ(count, 0);
  free(quads);
  EXPECT_EQ(zpVisListGetQuads(nullptr, &count, 0), nullptr);
  EXPECT_EQ(count, 0);
}

TEST_F(VisualGeometryTest, ClipToRectPutsTheRunBehindARectangleClip) {
  ZPVisual* a = append(boxImage(0, 0, 10, 10));
  ZPVisual* b = append(boxImage(10, 10, 20, 20));
  ZPVisual* c = append(boxImage(20, 20, 30, 30));
  ZPVisual* d = append(boxImage(30, 30, 40, 40));

  // The last visual has nothing after it to clip.
  ZPRect rect{25, 5, 5, 25};
  ASSERT_EQ(zpPageClipToRect(page, d, nullptr, &rect, 0), 0);
  EXPECT_EQ(d->next, nullptr);
  EXPECT_EQ(page->lastVisual, d);

  // The run is what lies after the first visual and before the second, neither included, so a and
  // d stay at top level and b and c move into the new group.
  ASSERT_EQ(zpPageClipToRect(page, a, d, &rect, 0), 0);
  std::vector<ZPVisual*> top = list(zpPageGetFirstVisual(page));
  ASSERT_EQ(top.size(), 3u);
  ZPVisual* g = top[1];
  EXPECT_EQ(top[0], a);
  EXPECT_EQ(top[2], d);
  ASSERT_TRUE(zpGroupIsClip(g));
  std::vector<ZPVisual*> inside = list(zpGroupGetFirstChild(g));
  ASSERT_EQ(inside.size(), 3u);
  EXPECT_EQ(asPath(inside[0])->paintType, ZPPAINT_CLIP_EO);
  EXPECT_FLOAT_EQ(inside[0]->bbox.left, 5);
  EXPECT_FLOAT_EQ(inside[0]->bbox.top, 25);
  EXPECT_EQ(inside[1], b);
  EXPECT_EQ(inside[2], c);
  EXPECT_EQ(page->lastVisual, d);
  EXPECT_EQ(zpVisualGetClipPath(b), inside[0]);
  ZPRect cut{};
  ASSERT_EQ(zpVisualGetClipRect(page, c, &cut), 1);
  EXPECT_FLOAT_EQ(cut.right, 25);

  // To the end of the page: the new group becomes where visuals are appended after.
  ASSERT_EQ(zpPageClipToRect(page, g, nullptr, &rect, 0), 0);
  ZPVisual* tail = g->next;
  ASSERT_TRUE(zpGroupIsClip(tail));
  // The page's last visual must move from d, now inside the group, to the group itself, or the
  // next append would link into the clip.
  EXPECT_EQ(page->lastVisual, tail);
  EXPECT_EQ(list(zpGroupGetFirstChild(tail)).back(), d);

  // Into a group: its children go behind the clip.
  ZPVisual* x = boxImage(0, 0, 1, 1);
  ZPVisual* y = boxImage(2, 2, 3, 3);
  ZPVisual* select = holding(ZPGROUP_SELECT, {x, y});
  // The final 1 makes the given group the holder whose children are wrapped; with 0 the run starts
  // after the given visual.
  ASSERT_EQ(zpPageClipToRect(page, select, nullptr, &rect, 1), 0);
  ZPVisual* wrapped = zpGroupGetFirstChild(select);
  ASSERT_TRUE(zpGroupIsClip(wrapped));
  EXPECT_EQ(wrapped->next, nullptr);
  EXPECT_EQ(zpVisualGetParent(y), wrapped);
}

TEST_F(VisualGeometryTest, RemovingFromAClipPlacesTheVisualAfterItsGroup) {
  ZPVisual* a = append(boxImage(0, 0, 10, 10));
  ZPVisual* b = boxImage(10, 10, 20, 20);
  ZPVisual* c = boxImage(20, 20, 30, 30);
  ZPRect region{40, 0, 0, 40};
  ZPVisual* clip = append(zpPageMakeClipGroup(page, b, &region));
  zpVisualLink(b, c);
  ASSERT_NE(clip, nullptr);
  ZPRect redraw{};
  // Only b leaves the group and lands right after it, while c stays clipped. The redraw rectangle
  // reaches b's right edge at 20.
  ASSERT_EQ(zpClipRemoveVisual(nullptr, page, b, &redraw, 0), 0);
  EXPECT_EQ(list(a), (std::vector<ZPVisual*>{a, clip, b}));
  EXPECT_EQ(list(zpGroupGetFirstChild(clip)).back(), c);
  EXPECT_EQ(zpVisualGetParent(b), nullptr);
  EXPECT_FLOAT_EQ(redraw.right, 20);
  EXPECT_EQ(page->lastVisual, b);

  // A visual at top level is in no clip.
  ASSERT_EQ(zpClipRemoveVisual(nullptr, page, a, &redraw, 0), 0);
  EXPECT_EQ(zpPageGetFirstVisual(page), a);
}

TEST_F(VisualGeometryTest, FindHitInRectWalksBackOverWhatCannotBePicked) {
  ZPVisual* far = append(boxImage(0, 0, 10, 10));
  ZPVisual* near = append(boxImage(50, 50, 60, 60));
  ZPVisual* unpainted = append(rectPath(ZPPAINT_NONE, 50, 50, 60, 60));
  auto* t = reinterpret_cast<ZPText*>(zpVisualCreate(page->visPool, ZPVISUAL_TEXT, nullptr));
  t->header.bbox = ZPRect{60, 50, 50, 60};
  append(&t->header);
  ZPRect rect{58, 52, 52, 58};
  // The walk starts at the third argument and goes back. The character and the unpainted path both
  // lie over the rectangle but are passed over, so the image before them is found.
  EXPECT_EQ(zpVisListFindHitInRect(&rect, nullptr, &t->header), near);
  // The second argument ends the walk and is not tested itself, so the image that would match is
  // not returned.
  EXPECT_EQ(zpVisListFindHitInRect(&rect, near, unpainted), nullptr);
  ZPRect low{8, 2, 2, 8};
  EXPECT_EQ(zpVisListFindHitInRect(&low, nullptr, &t->header), far);
}

TEST_F(VisualGeometryTest, TouchesRectDescendsFirstChildren) {
  ZPVisual* img = boxImage(0, 0, 10, 10);
  ZPVisual* g = holding(ZPGROUP_SELECT, {img});
  // The group's own box is made far larger than its image, so a hit shows that the child decided.
  // Despite the name, the rectangle must hold the child whole: the one that overlaps just a corner
  // of it gives 0.
  g->bbox = ZPRect{100, 0, 0, 100};
  ZPRect around{11, -1, -1, 11}, apart{50, 40, 40, 50}, part{5, 5, -5, 20};
  EXPECT_EQ(zpVisualTouchesRect(g, &around), 1);
  EXPECT_EQ(zpVisualTouchesRect(g, &apart), 0);
  EXPECT_EQ(zpVisualTouchesRect(g, &part), 0);
}
