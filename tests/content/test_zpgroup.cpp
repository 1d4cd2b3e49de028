/*
 * Builds small trees of groups and leaves on a test page and checks how the group functions read,
 * search and relink them. Trees grow from the inside out: holding() and form() link finished
 * children and then compute the group's quad, and append() puts a visual on the page's own list.
 * The links are read back by walking next from a group's first child or from the page's first
 * visual. Where an operation moves visuals, the tests also compare parent and prev links and
 * page->lastVisual, since these must change together with the lists.
 */
#include <gtest/gtest.h>
#include <cmath>
#include <string>
#include <thread>
#include <vector>
#include "content/zpgroup.h"
#include "content/zpimage.h"
#include "content_testutil.h"
#include "runtime/dvkbuffer.h"
#include "text/zptlgalley.h"

namespace {

class GroupTest : public PageTest {
 protected:
  // Links the items as g's children, in order.
  ZPVisual* holding(uint8_t kind, std::initializer_list<ZPVisual*> children) {
    ZPVisual* g = group(kind);
    for (ZPVisual* c : children) zpGroupAppendChild(g, c);
    // The quad is derived from the children, so it is computed after the last one is linked. A
    // child appended later leaves it out of date until it is computed again.
    zpGroupComputeQuad(g, 0);
    return g;
  }

  // A Form group (the form record) holding the children.
  ZPVisual* form(std::initializer_list<ZPVisual*> children) {
    ZPFormGroup* f = zpGroupCreateFormGroup(page, nullptr, nullptr, 0);
    EXPECT_NE(f, nullptr);
    for (ZPVisual* c : children) zpGroupAppendChild(&f->group.header, c);
    zpGroupComputeQuad(&f->group.header, 0);
    // Callers get the header embedded in the form record, so a form can be linked and queried like
    // any other group.
    return &f->group.header;
  }

  // A path through the corners of a rectangle (left, bottom, right, top), as the operators make it.
  ZPVisual* rectPath(uint16_t paint, float l, float b, float r, float t) {
    ZPVisual* v = zpVisualCreate(page->visPool, ZPVISUAL_PATH, nullptr);
    auto* p = reinterpret_cast<ZPPath*>(v);
    p->paintType = paint;
    zpMatrixSetIdentity(&p->editMatrix);
    // The fifth point repeats the first, so the outline is closed by a drawn line: one move and
    // four lines.
    float pts[5][2] = {{l, b}, {l, t}, {r, t}, {r, b}, {l, b}};
    ZPPathSeg* last = nullptr;
    for (int i = 0; i < 5; i++) {
      ZPPathSeg* seg = zpPathAllocSegment(page, i == 0 ? ZPSEG_MOVE : ZPSEG_LINE, pts[i], 2);
      EXPECT_NE(seg, nullptr);
      if (last) last->next = seg;
      else p->segments = seg;
      last = seg;
    }
    // This has to follow the loop, because the box comes from the linked segments.
    zpPathComputeQuad(v);
    return v;
  }

  ZPVisual* image(ZPRect box, uint8_t type = ZPVISUAL_IMAGE) {
    ZPVisual* v = zpVisualCreate(page->visPool, type, nullptr);
    EXPECT_NE(v, nullptr);
    // There is no picture behind this visual, so its box is set by hand, and the quad is filled
    // from the same box to keep the two in agreement. ZPRect takes top, left, bottom, right.
    v->bbox = box;
    dvkRectToQuad(&v->quad, &box);
    return v;
  }

  ZPVisual* signature(const char* id) {
    // The group starts as a Select group and becomes a signature only through the Type entry of
    // its attributes. Without an id the SignatureID entry is left out.
    ZPVisual* g = group(ZPGROUP_SELECT);
    std::string text = std::string("<< /DravikGroup /Group /Type /Signature") + (id ? std::string(" /SignatureID /") + id : "") + " >>";
    ZPObj properties = value(text, ZPOBJ_DICT);
    EXPECT_EQ(zpGroupSetAttributes(doc, g, properties.payload.dict), 0);
    return g;
  }

  static std::vector<ZPVisual*> children(ZPVisual* g) {
    std::vector<ZPVisual*> out;
    for (ZPVisual* c = zpGroupGetFirstChild(g); c; c = c->next) out.push_back(c);
    return out;
  }

  std::vector<ZPVisual*> top() {
    std::vector<ZPVisual*> out;
    for (ZPVisual* v = zpPageGetFirstVisual(page); v; v = v->next) out.push_back(v);
    return out;
  }
};

}  // namespace

TEST_F(GroupTest, AttributesLeaveTheMarkOutAndSetTheKind) {
  ZPVisual* g = group(ZPGROUP_SELECT);
  // 84 is the character code of 'T', which is how the alignment is expected back below.
  ZPObj properties = value("<< /DravikGroup /Group /Type /Border /DravikScale 3 /DravikAlignV 84 >>", ZPOBJ_DICT);
  ASSERT_EQ(zpGroupSetAttributes(doc, g, properties.payload.dict), 0);
  ZPDict* attributes = reinterpret_cast<ZPGroup*>(g)->attributes;
  ASSERT_NE(attributes, nullptr);
  EXPECT_EQ(zpDictFind(attributes, zpNameIntern("DravikGroup")), nullptr);
  EXPECT_EQ(zpGroupGetKind(g), ZPGROUP_BORDER);
  EXPECT_EQ(zpGroupGetScale(g), 3);
  EXPECT_EQ(zpGroupGetAlignV(g), 'T');
  EXPECT_EQ(zpGroupGetAlignH(g), 'C');  // absent: the default

  // A Type without a kind of its own, such as Other, leaves the group a Select group.
  struct Case {
    const char* type;
    uint8_t kind;
  } cases[] = {{"/Arrow", ZPGROUP_ARROWS}, {"/Signature", ZPGROUP_SIGNATURE}, {"/Other", ZPGROUP_SELECT}};
  for (const Case& c : cases) {
    ZPVisual* h = group(ZPGROUP_SELECT);
    ZPObj p = value(std::string("<< /Type ") + c.type + " >>", ZPOBJ_DICT);
    ASSERT_EQ(zpGroupSetAttributes(doc, h, p.payload.dict), 0);
    EXPECT_EQ(zpGroupGetKind(h), c.kind) << c.type;
  }
  // A null group answers with the default scale, and a group without attributes with the default
  // vertical alignment.
  EXPECT_EQ(zpGroupGetScale(nullptr), 1);
  EXPECT_EQ(zpGroupGetAlignV(group(ZPGROUP_SELECT)), 'M');
}

TEST_F(GroupTest, SignaturesAreFoundInsideClipAndSelectGroupsOnly) {
  page->parsed = 1;  // the list built here stands for the page's contents
  ZPVisual* a = signature("A");
  ZPVisual* b = signature("B");
  ZPVisual* clip = holding(ZPGROUP_CLIP, {path(ZPPAINT_CLIP), a});
  ZPVisual* select = holding(ZPGROUP_SELECT, {clip, b});
  ZPVisual* hidden = signature("C");
  ZPVisual* f = form({hidden});  // forms are not searched
  append(select);
  append(f);
  EXPECT_STREQ(zpGroupGetSignatureID(b), "B");
  // Without an id the first signature in child order is returned. That is A, which lies one level
  // deeper than B but comes before it.
  EXPECT_EQ(zpGroupFindSignature(select, nullptr), a);
  EXPECT_EQ(zpGroupFindSignature(select, "B"), b);
  EXPECT_EQ(zpGroupFindSignature(select, "C"), nullptr);
  // Three signatures are on the page; the one inside the form is not counted.
  EXPECT_EQ(zpVisualListCountSignatures(zpPageGetFirstVisual(page), nullptr), 2);
  EXPECT_EQ(zpVisualListCountSignatures(zpPageGetFirstVisual(page), "nope"), 0);
  // With an id only matching signatures count, so A is single. Without one both A and B count, and
  // the answer is no.
  EXPECT_EQ(zpPageHasSingleSignature(page, "A"), 1);
  EXPECT_EQ(zpPageHasSingleSignature(page, nullptr), 0);
  EXPECT_EQ(zpGroupGetSignatureID(select), nullptr);
}

TEST_F(GroupTest, ChildListOperations) {
  ZPVisual* c1 = path(ZPPAINT_FILL);
  ZPVisual* c2 = path(ZPPAINT_FILL);
  ZPVisual* g = holding(ZPGROUP_SELECT, {c1});
  ZPVisual* x = path(ZPPAINT_FILL);
  zpGroupInsertFirstChild(g, x);
  EXPECT_EQ(children(g), (std::vector<ZPVisual*>{x, c1}));
  EXPECT_EQ(zpVisualGetParent(x), g);
  ZPVisual* y1 = path(ZPPAINT_FILL);
  ZPVisual* y2 = path(ZPPAINT_FILL);
  // The chain must be linked before it is inserted, because the insertion is given only its first
  // and last visual.
  zpVisualLink(y1, y2);
  zpGroupInsertChainFirst(g, y1, y2);
  EXPECT_EQ(children(g), (std::vector<ZPVisual*>{y1, y2, x, c1}));
  // Inserting in front must leave the back links further down the list intact.
  EXPECT_EQ(c1->prev, x);

  // Dissolving the first child group of a Select group: its first child becomes the Select's.
  ZPVisual* inner = holding(ZPGROUP_CLIP, {c2});
  ZPVisual* outer = holding(ZPGROUP_SELECT, {inner, path(ZPPAINT_STROKE)});
  append(outer);
  zpGroupDissolve(inner);
  EXPECT_EQ(zpGroupGetFirstChild(outer), c2);
  EXPECT_EQ(zpVisualGetParent(c2), outer);

  // Moving children: g empties into dest, in order; the page's append position follows.
  ZPVisual* dest = append(holding(ZPGROUP_SELECT, {path(ZPPAINT_FILL)}));
  // Appending g makes it the page's last visual, so emptying and removing it has to move
  // lastVisual back to dest.
  ZPVisual* moved = append(g);
  ASSERT_EQ(zpGroupMoveChildrenTo(page, dest, moved), 0);
  std::vector<ZPVisual*> got = children(dest);
  // One path that dest already held, plus the four moved from g.
  ASSERT_EQ(got.size(), 5u);
  EXPECT_EQ(std::vector<ZPVisual*>(got.begin() + 1, got.end()), (std::vector<ZPVisual*>{y1, y2, x, c1}));
  EXPECT_EQ(top(), (std::vector<ZPVisual*>{outer, dest}));
  EXPECT_EQ(page->lastVisual, dest);

  // A copy of a group takes the original's place, children and all.
  ZPVisual* copy = zpVisualCopy(page, page->visPool, dest, 0, 0);
  ASSERT_NE(copy, nullptr);
  zpVisualTakePlace(copy, dest);
  EXPECT_EQ(top(), (std::vector<ZPVisual*>{outer, copy}));
  // The original child now names the copy as its parent: the children were handed over, not
  // replaced by duplicates.
  EXPECT_EQ(zpVisualGetParent(c1), copy);
}

TEST_F(GroupTest, SubtreeCountsAndCollections) {
  ZPVisual* img = image(ZPRect{20, 0, 0, 20});
  ZPVisual* inl = image(ZPRect{40, 30, 30, 40}, ZPVISUAL_INLINE_IMAGE);
  ZPVisual* stroke = path(ZPPAINT_STROKE, ZPRect{50, 50, 40, 60});
  reinterpret_cast<ZPPath*>(stroke)->lineWidth = 4;
  ZPVisual* clip = holding(ZPGROUP_CLIP, {path(ZPPAINT_CLIP), img});
  ZPVisual* g = holding(ZPGROUP_SELECT, {clip, path(ZPPAINT_NONE), inl, stroke});
  // The leaves are the clip path, the image, the unpainted path, the inline image and the stroke.
  // Groups do not count, and a flag of 1 drops one of the five.
  EXPECT_EQ(zpGroupCountLeaves(g, 0), 5);
  EXPECT_EQ(zpGroupCountLeaves(g, 1), 4);
  int32_t counter = 10;
  // The count is added to what the counter already holds, 10 + 5, so a caller has to set the
  // starting value.
  zpGroupCountLeavesAll(g, &counter);
  EXPECT_EQ(counter, 15);

  int32_t n = 0;
  // A null array makes this a counting pass, which gives the size for the array below. The last
  // argument decides whether inline images are included: 2 with them, 1 without.
  zpGroupCollectImages(g, nullptr, &n, 1);
  ASSERT_EQ(n, 2);
  std::vector<ZPVisual*> images(2);
  // n is also the position of the next write, so it has to return to 0 before the filling pass.
  n = 0;
  zpGroupCollectImages(g, images.data(), &n, 0);
  EXPECT_EQ(n, 1);
  EXPECT_EQ(images[0], img);

  DVKBuffer* leaves = dvkBufferCreateX();
  ASSERT_EQ(zpGroupCollectLeaves(g, leaves), 0);
  // The buffer receives one pointer per leaf, not the leaves themselves.
  EXPECT_EQ(dvkBufferGetLength(leaves), static_cast<int64_t>(5 * sizeof(void*)));
  dvkBufferFree(leaves);

  EXPECT_EQ(zpGroupContainsImage(g), 1);
  EXPECT_EQ(zpGroupContainsImage(holding(ZPGROUP_ARROWS, {group(ZPGROUP_SHADE)})), 0);
  EXPECT_EQ(zpGroupHasPaintedLeaf(g), 1);
  EXPECT_EQ(zpGroupIsStroked(g), 1);
  EXPECT_EQ(zpGroupIsFilled(g), 0);

  // Selectable leaves only, strokes grown by half their width: the clip path is selectable too.
  ZPRect bounds{};
  zpGroupGetPaintBounds(g, &bounds);
  // Half of the line width 4 is added around the stroke: its top goes from 50 to 52 and its right
  // edge from 60 to 62.
  EXPECT_FLOAT_EQ(bounds.top, 52);
  EXPECT_FLOAT_EQ(bounds.right, 62);
  EXPECT_FLOAT_EQ(bounds.left, 0);
}

TEST_F(GroupTest, TextGroupsAreCollectedThroughSelectAndFormGroupsOnly) {
  ZPVisual* t1 = group(ZPGROUP_TEXT);
  ZPVisual* t2 = group(ZPGROUP_TEXT);
  ZPVisual* t3 = group(ZPGROUP_TEXT);
  ZPVisual* g = holding(ZPGROUP_SELECT, {t1, form({t2}), holding(ZPGROUP_CLIP, {path(ZPPAINT_CLIP), t3})});
  int32_t n = 0;
  zpGroupCountTextGroups(g, &n);
  // The text group under the clip group is passed over, so two of the three count, and an array of
  // two is enough for the collecting pass.
  EXPECT_EQ(n, 2);
  ZPVisual* found[2] = {};
  n = 0;
  zpGroupCollectTextGroups(g, found, &n);
  EXPECT_EQ(found[0], t1);
  EXPECT_EQ(found[1], t2);
}

TEST_F(GroupTest, EquallyRotatedChildrenKeepARotatedQuad) {
  // Two boxes turned by 30 degrees about the origin, one above the other in their own frame.
  auto turned = [&](float l, float b, float r, float t) {
    ZPVisual* v = path(ZPPAINT_FILL, ZPRect{t, l, b, r});
    zpQuadRotate(&v->quad, 30, 0, 0);
    // Turning the quad does not touch the box, so the box is taken again from the turned quad.
    dvkQuadBounds(&v->bbox, &v->quad);
    return v;
  };
  // In their shared turned frame the boxes span 0 to 20 across and 0 to 15 up, which gives the 20
  // by 15 quad. Joining their upright boxes instead would lose the angle.
  ZPVisual* g = holding(ZPGROUP_SELECT, {turned(0, 0, 10, 5), turned(0, 10, 20, 15)});
  EXPECT_NEAR(dvkQuadAngle(&g->quad), 30, 0.01);
  float width = 0, height = 0;
  dvkQuadGetSize(&g->quad, &width, &height);
  EXPECT_NEAR(width, 20, 0.01);
  EXPECT_NEAR(height, 15, 0.01);

  // One child at another angle is enough to make the group's quad upright again.
  zpGroupAppendChild(g, path(ZPPAINT_FILL, ZPRect{5, 0, 0, 5}));
  zpGroupComputeQuad(g, 0);
  EXPECT_NEAR(dvkQuadAngle(&g->quad), 0, 0.01);
}

TEST_F(GroupTest, ShadeGroupTakesTheRunsPlace) {
  ZPVisual* before = append(path(ZPPAINT_FILL));
  ZPVisual* shape = append(path(ZPPAINT_FILL_STROKE, ZPRect{30, 10, 10, 30}));
  ZPVisual* inside = append(path(ZPPAINT_FILL, ZPRect{20, 12, 12, 20}));
  ZPVisual* stop = append(path(ZPPAINT_FILL));
  ZPDict* stack[1] = {zpDictCreate(doc)};
  // The graphics state stack set on the shape should end up on the new group, with the shape's own
  // pointer cleared.
  shape->extGStateStack = stack;
  shape->extGStateTop = 0;
  // The run goes from shape up to, but not including, stop. It moves into a clip group inside the
  // shade group, and since the shape was filled and stroked, a stroke-only copy follows the clip
  // so that the outline is still drawn.
  ASSERT_EQ(zpPageMakeShadeGroup(page, shape, stop), 0);
  std::vector<ZPVisual*> list = top();
  ASSERT_EQ(list.size(), 3u);
  ZPVisual* shade = list[1];
  EXPECT_EQ(list[0], before);
  EXPECT_EQ(list[2], stop);
  EXPECT_TRUE(zpVisualIsShadeGroup(shade));
  std::vector<ZPVisual*> parts = children(shade);
  ASSERT_EQ(parts.size(), 2u);
  EXPECT_TRUE(zpGroupIsClip(parts[0]));
  EXPECT_EQ(children(parts[0]), (std::vector<ZPVisual*>{shape, inside}));
  EXPECT_EQ(zpPathGetPaintType(parts[1]), ZPPAINT_STROKE);  // the stroked copy
  EXPECT_EQ(shade->extGStateStack, stack);
  EXPECT_EQ(shape->extGStateStack, nullptr);
  EXPECT_FLOAT_EQ(shade->bbox.top, 30);
  EXPECT_EQ(page->lastVisual, stop);
  EXPECT_TRUE(zpVisualIsInShadeGroup(parts[0]));

  // A stop that does not follow the visual changes nothing.
  EXPECT_EQ(zpPageMakeShadeGroup(page, stop, before), DVK_ERR_NO_SUCH_OBJECT);
  EXPECT_EQ(top().size(), 3u);
}

TEST_F(GroupTest, ContainmentAndClipTests) {
  ZPVisual* clipPath = path(ZPPAINT_CLIP, ZPRect{100, 0, 0, 100});
  ZPVisual* a = path(ZPPAINT_FILL);
  ZPVisual* clip = holding(ZPGROUP_CLIP, {clipPath, a});
  ZPVisual* f = form({clip});
  ZPVisual* select = append(holding(ZPGROUP_SELECT, {f}));
  ZPVisual* b = append(path(ZPPAINT_FILL));
  EXPECT_TRUE(zpVisualIsClipped(a));
  // The clip path sits in the same group as the visual but defines the clip, so it does not count
  // as clipped by it.
  EXPECT_FALSE(zpVisualIsClipped(clipPath));
  EXPECT_FALSE(zpVisualIsClipped(b));
  EXPECT_EQ(zpVisualGetParentForm(a), f);
  EXPECT_EQ(zpVisualGetOutermostObjectGroup(a), select);
  EXPECT_EQ(zpVisualGetOutermostObjectGroup(b), nullptr);
  EXPECT_TRUE(zpGroupContains(select, a));
  EXPECT_FALSE(zpGroupContains(clip, b));
  // Both are on the page's top level, so having no parent group counts as the same parent.
  EXPECT_TRUE(zpVisualSameParent(select, b));

  // Two clip groups with equal clipping boxes do not differ; another box does.
  ZPVisual* c = path(ZPPAINT_FILL);
  ZPVisual* d = path(ZPPAINT_FILL);
  // The returned groups are not kept: c and d know their parent, and the comparison finds the clip
  // from there.
  holding(ZPGROUP_CLIP, {path(ZPPAINT_CLIP, ZPRect{100, 0, 0, 100}), c});
  holding(ZPGROUP_CLIP, {path(ZPPAINT_CLIP, ZPRect{100, 0, 0, 99}), d});
  EXPECT_FALSE(zpVisualsDifferInClip(a, c));
  EXPECT_TRUE(zpVisualsDifferInClip(a, d));
  EXPECT_TRUE(zpVisualsDifferInClip(a, b));

  // Ungrouping the forms around a visual dissolves them; the clip stays.
  ASSERT_EQ(zpVisualUngroupForms(page, a), 0);
  // The form's child moves up into the place the form had, so the clip group becomes the Select
  // group's first child.
  EXPECT_EQ(zpGroupGetFirstChild(select), clip);
  EXPECT_EQ(zpVisualGetParentForm(a), nullptr);
}

TEST_F(GroupTest, ReplacingByPageIndexEntersClipGroups) {
  ZPVisual* a = path(ZPPAINT_FILL);
  ZPVisual* inner = path(ZPPAINT_FILL);
  ZPVisual* after = path(ZPPAINT_FILL);
  append(a);
  append(holding(ZPGROUP_CLIP, {path(ZPPAINT_CLIP), inner, after}));
  // The numbers are given only after the whole tree is on the page, since the search below goes by
  // them.
  zpPageNumberVisuals(page);
  ZPVisual* replacement = path(ZPPAINT_STROKE);
  replacement->pageIndex = inner->pageIndex;
  // The call returns the visual it replaced, or null when no visual has the index. The neighbours'
  // links are checked in both directions, because the swap happens inside the clip group's child
  // list.
  EXPECT_EQ(zpVisualListReplaceByIndex(zpPageGetFirstVisual(page), replacement), inner);
  EXPECT_EQ(replacement->next, after);
  EXPECT_EQ(after->prev, replacement);
  replacement->pageIndex = 99;
  EXPECT_EQ(zpVisualListReplaceByIndex(zpPageGetFirstVisual(page), replacement), nullptr);
}

TEST_F(GroupTest, GroupsAreHitThroughTheirChildren) {
  ZPVisual* g = holding(ZPGROUP_SELECT, {rectPath(ZPPAINT_FILL, 0, 0, 10, 10), rectPath(ZPPAINT_FILL, 40, 40, 50, 50)});
  EXPECT_TRUE(zpGroupHitsPoint(g, ZPPoint{5, 5}));
  EXPECT_TRUE(zpGroupHitsPoint(g, ZPPoint{45, 45}));
  EXPECT_FALSE(zpGroupHitsPoint(g, ZPPoint{25, 25}));  // inside the group's box, between children
  EXPECT_FALSE(zpGroupHitsPoint(nullptr, ZPPoint{5, 5}));
}

TEST_F(GroupTest, TransformHooksArePerThreadAndGiveBackThePrevious) {
  auto hook = [](ZPPage*, ZPVisual*, const ZPMatrix*, float) { return 0; };
  EXPECT_EQ(zpSetTextGroupTransformHook(hook), nullptr);
  EXPECT_EQ(zpGetTextGroupTransformHook(), +hook);
  // The marker value 1 differs from null, so reading null afterwards shows that the thread really
  // stored its own, unset hook. Unary plus turns the lambda into a plain function pointer for the
  // comparisons.
  ZPTextGroupTransformHook elsewhere = reinterpret_cast<ZPTextGroupTransformHook>(1);
  std::thread([&] { elsewhere = zpGetTextGroupTransformHook(); }).join();
  EXPECT_EQ(elsewhere, nullptr);
  // Setting null returns the hook installed above and also leaves this thread without one for the
  // tests that follow.
  EXPECT_EQ(zpSetTextGroupTransformHook(nullptr), +hook);
  auto imageHook = [](ZPPage*, ZPVisual*, const ZPMatrix*) { return 0; };
  EXPECT_EQ(zpSetImageTransformHook(imageHook), nullptr);
  EXPECT_EQ(zpSetImageTransformHook(nullptr), +imageHook);
}

TEST_F(GroupTest, GalleysMoveAsGroupsWithTheirChildren) {
  auto* galley = reinterpret_cast<ZPTextGalley*>(zpVisualCreate(page->visPool, ZPVISUAL_TEXT_GALLEY, nullptr));
  ASSERT_NE(galley, nullptr);
  ZPVisual* g = &galley->group.header;
  ASSERT_EQ(zpGalleyAdoptChars(page, galley, 0), 0);
  EXPECT_TRUE(zpVisualIsTextGroup(g));
  EXPECT_EQ(zpGroupGetFirstChild(g), nullptr);  // a galley without lines has no characters
  // The empty galley has no characters of its own, so a path is added by hand to show that the
  // move carries children along.
  ZPVisual* child = path(ZPPAINT_FILL);
  zpGroupAppendChild(g, child);
  ZPVisual* first = append(path(ZPPAINT_FILL));
  append(g);
  ZPVisual* last = append(path(ZPPAINT_FILL));
  // The galley stands between the two paths before the move. Placed after the last visual, it must
  // also become the page's lastVisual, or later appends would go in at the wrong point.
  zpPageMoveGalleyAfter(page, last, galley);
  EXPECT_EQ(top(), (std::vector<ZPVisual*>{first, last, g}));
  EXPECT_EQ(zpGroupGetFirstChild(g), child);
  EXPECT_EQ(zpGroupGetKind(g), ZPGROUP_TEXT);
  EXPECT_EQ(page->lastVisual, g);
}
