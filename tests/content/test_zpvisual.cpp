#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>
#include "content/zpcontentstate.h"
#include "content/zpimage.h"
#include "content_testutil.h"
#include "content/zppagecontent.h"
#include "runtime/dvkchainbuff.h"
#include "runtime/dvkmalloc.h"

namespace {

std::vector<ZPVisual*> walkForward(ZPVisual* from) {
  std::vector<ZPVisual*> out;
  for (ZPVisual* v = from; v; v = zpVisualWalkNext(v)) out.push_back(v);
  return out;
}

class VisualTest : public PageTest {
 protected:
  // A, G(C1, H(D)), B: depth-first A G C1 H D B.
  ZPVisual *a, *g, *c1, *h, *d, *b;
  void build() {
    a = append(path(ZPPAINT_FILL));
    g = append(group(ZPGROUP_SELECT));
    c1 = path(ZPPAINT_STROKE);
    h = group(ZPGROUP_SELECT);
    d = path(ZPPAINT_FILL);
    zpGroupAppendChild(g, c1);
    zpGroupAppendChild(g, h);
    zpGroupAppendChild(h, d);
    b = append(path(ZPPAINT_FILL));
  }
};

}  // namespace

TEST_F(VisualTest, CreationGivesGroupsTypeSixteenFreshIdsAndDefaults) {
  ZPVisual* form = zpVisualCreate(page->visPool, ZPVISUAL_FORM_START, nullptr);
  ZPVisual* galley = zpVisualCreate(page->visPool, ZPVISUAL_TEXT_GALLEY, nullptr);
  ZPVisual* control = zpVisualCreate(page->visPool, ZPVISUAL_INTERACTIVE_FORM, nullptr);
  for (ZPVisual* v : {form, galley, control}) {
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(zpVisualGetType(v), ZPVISUAL_GROUP);
    EXPECT_STREQ(zpVisualTypeName(v), "Group");
  }
  ZPVisual* p = path(ZPPAINT_FILL);
  EXPECT_EQ(p->pageIndex, -1);
  EXPECT_FLOAT_EQ(p->alpha, 1.0f);
  EXPECT_EQ(p->extGStateTop, -1);
  EXPECT_GT(p->id, control->id);
  EXPECT_STREQ(zpVisualTypeName(nullptr), "(null)");
  for (uint8_t type : {4, 5, 14, 15}) {
    dvkErrorClear();
    EXPECT_EQ(zpVisualCreate(page->visPool, type, nullptr), nullptr);
    EXPECT_EQ(dvkErrorGetCode(), DVK_ERR_OUT_OF_RANGE);
  }
}

TEST_F(VisualTest, OutOfMemoryGivesNullAndErrorFour) {
  DVKChain* pool = dvkChainCreate(64);
  ASSERT_NE(pool, nullptr);
  dvkMallocFailAfter(1);
  EXPECT_EQ(zpVisualCreate(pool, ZPVISUAL_PATH, nullptr), nullptr);
  EXPECT_EQ(dvkErrorGetCode(), DVK_ERR_NO_MEMORY);
  dvkMallocFailAfter(0);
  dvkChainFree(pool);
}

TEST_F(VisualTest, WalksRunDepthFirstBothWays) {
  build();
  EXPECT_EQ(walkForward(zpPageGetFirstVisual(page)), (std::vector<ZPVisual*>{a, g, c1, h, d, b}));
  std::vector<ZPVisual*> back;
  for (ZPVisual* v = b; v; v = zpVisualWalkPrev(v)) back.push_back(v);
  EXPECT_EQ(back, (std::vector<ZPVisual*>{b, d, h, c1, g, a, page->head}));
  EXPECT_EQ(zpVisualGetParent(d), h);
  EXPECT_EQ(zpVisualGetParent(h), g);
  EXPECT_EQ(zpVisualGetParent(b), nullptr);
  EXPECT_EQ(page->lastVisual, b);

  // From the last child of the last group of the page there is nothing further.
  zpPageUnlinkVisual(page, b);
  EXPECT_EQ(page->lastVisual, g);
  EXPECT_EQ(zpVisualWalkNext(d), nullptr);

  // A link change makes parents be looked up again instead of read from the cache.
  zpPageCacheParents(page);
  EXPECT_EQ(zpVisualGetParent(d), h);
  zpPageUnlinkVisual(page, d);
  zpGroupAppendChild(g, d);
  EXPECT_EQ(zpVisualGetParent(d), g);
  EXPECT_EQ(zpGroupGetFirstChild(h), nullptr);
  // An empty group that precedes a visual is that visual's predecessor.
  EXPECT_EQ(zpVisualWalkPrev(d), h);
  EXPECT_EQ(zpVisualWalkPrev(c1), g);
}

TEST_F(VisualTest, UnlinkingKeepsTheLinksOfPathsAndTheAppendPosition) {
  build();
  zpPageUnlinkVisual(page, c1);
  EXPECT_EQ(zpGroupGetFirstChild(g), h);
  EXPECT_EQ(h->prev, g);
  // Undo relinks from the links an unlinked path keeps.
  EXPECT_EQ(c1->prev, g);
  EXPECT_EQ(c1->next, h);
  zpPageUnlinkVisual(page, d);
  EXPECT_EQ(zpGroupGetFirstChild(h), nullptr);
  zpPageUnlinkVisual(nullptr, a);
  zpPageUnlinkVisual(page, nullptr);
  EXPECT_EQ(zpPageGetFirstVisual(page), a);

  // Deleting the last visual makes its depth-first predecessor the append position.
  zpPageDeleteVisual(page, b);
  EXPECT_EQ(page->lastVisual, h);
  EXPECT_NE(page->editCount, 0u);
}

TEST_F(VisualTest, UnlinkingAClipPathDissolvesItsClipGroup) {
  // A, Clip(k, x, y), B: the clip's other children take the group's place in order.
  ZPVisual* first = append(path(ZPPAINT_FILL));
  ZPVisual* k = path(ZPPAINT_CLIP);
  ZPVisual* x = path(ZPPAINT_FILL);
  ZPVisual* y = path(ZPPAINT_STROKE);
  ZPVisual* clip = group(ZPGROUP_CLIP);
  zpGroupAppendChild(clip, k);
  zpGroupAppendChild(clip, x);
  zpGroupAppendChild(clip, y);
  append(clip);
  ZPVisual* last = append(path(ZPPAINT_FILL));
  zpPageUnlinkVisual(page, k);
  EXPECT_EQ(walkForward(first), (std::vector<ZPVisual*>{first, x, y, last}));
  EXPECT_EQ(x->prev, first);
  EXPECT_EQ(last->prev, y);

  // The only child of a Clip group that is its parent's first child: the group goes, and what
  // followed it becomes the parent's first child.
  ZPVisual* outer = append(group(ZPGROUP_SELECT));
  ZPVisual* inner = group(ZPGROUP_CLIP);
  ZPVisual* only = path(ZPPAINT_CLIP_EO);
  ZPVisual* after = path(ZPPAINT_FILL);
  zpGroupAppendChild(outer, inner);
  zpGroupAppendChild(outer, after);
  zpGroupAppendChild(inner, only);
  ASSERT_EQ(page->lastVisual, outer);
  zpPageUnlinkVisual(page, only);
  EXPECT_EQ(zpGroupGetFirstChild(outer), after);
  EXPECT_EQ(after->prev, outer);
  EXPECT_EQ(page->lastVisual, outer);

  // A Clip group that was the last visual: the append position is found again from the head.
  ZPVisual* tail = group(ZPGROUP_CLIP);
  ZPVisual* tailClip = path(ZPPAINT_CLIP);
  zpGroupAppendChild(tail, tailClip);
  append(tail);
  zpPageUnlinkVisual(page, tailClip);
  EXPECT_EQ(page->lastVisual, outer);
  EXPECT_EQ(outer->next, nullptr);
}

TEST_F(VisualTest, InsertingAndMovingChainsKeepTheAppendPosition) {
  ZPVisual* p = append(path(ZPPAINT_FILL));
  ZPVisual* q = append(path(ZPPAINT_FILL));
  ZPVisual* r = path(ZPPAINT_FILL);
  zpPageInsertVisualAfter(page, p, r);
  EXPECT_EQ(walkForward(p), (std::vector<ZPVisual*>{p, r, q}));
  EXPECT_EQ(page->lastVisual, q);

  // A chain appended after the last visual: the last of the chain becomes the append position.
  ZPVisual* s = path(ZPPAINT_FILL);
  ZPVisual* t = path(ZPPAINT_FILL);
  zpVisualLink(s, t);
  zpPageInsertVisualAfter(page, q, s);
  EXPECT_EQ(page->lastVisual, t);

  // Moving p..r (two visuals) after t.
  zpPageUnlinkVisualRange(page, page->head, q);
  EXPECT_EQ(zpPageGetFirstVisual(page), q);
  zpVisualLink(p, r);
  zpPageMoveVisualsAfter(page, t, p, r);
  EXPECT_EQ(walkForward(q), (std::vector<ZPVisual*>{q, s, t, p, r}));
  EXPECT_EQ(r->prev, p);
  EXPECT_EQ(page->lastVisual, r);
  zpPageInsertVisualAfter(page, r, nullptr);
  EXPECT_EQ(r->next, nullptr);
}

TEST_F(VisualTest, RemovedMarksCountsAndIndexes) {
  build();
  zpVisualSetRemoved(g, 1);
  for (ZPVisual* v : {g, c1, h, d}) EXPECT_TRUE(zpVisualIsRemoved(v));
  EXPECT_FALSE(zpVisualIsRemoved(b));
  zpVisualListSetRemoved(a, 0);
  for (ZPVisual* v : {a, g, c1, h, d, b}) EXPECT_FALSE(zpVisualIsRemoved(v));
  // The mode mark reaches nested visuals and leaves the removed mark alone.
  zpPageMarkVisuals(page, 1);
  EXPECT_EQ(d->modeMark, 1);
  EXPECT_FALSE(zpVisualIsRemoved(d));
  EXPECT_EQ(zpVisualListCount(a), 6);
  EXPECT_EQ(zpVisualListCount(b), 1);
  EXPECT_EQ(zpVisualListCountAll(a), 6);
  EXPECT_EQ(zpPageNumberVisuals(page), 7);
  EXPECT_EQ(zpVisualGetIndex(d), 5);
  zpPageClearVisualIndexes(page);
  EXPECT_EQ(zpVisualGetIndex(d), -1);
}

TEST_F(VisualTest, KindTests) {
  struct Case {
    uint16_t paint;
    bool selectable, clip, clipOnly, unpainted, filled, stroked;
  } cases[] = {
      {1, true, false, false, false, true, true},   {3, true, false, false, false, true, true},
      {5, true, false, false, false, true, false},  {6, true, false, false, false, true, false},
      {10, true, false, false, true, false, false}, {15, true, false, false, false, false, true},
      {17, true, false, false, false, false, false}, {18, true, true, true, false, false, false},
      {19, true, true, true, false, false, false},  {20, true, true, false, false, true, true},
      {22, true, true, false, false, true, false},  {2, false, false, false, false, false, false},
  };
  for (const Case& c : cases) {
    ZPVisual* v = path(c.paint);
    EXPECT_EQ(zpVisualIsSelectable(v) != 0, c.selectable) << c.paint;
    EXPECT_EQ(zpVisualIsClipPath(v) != 0, c.clip) << c.paint;
    EXPECT_EQ(zpVisualIsClipOnlyPath(v) != 0, c.clipOnly) << c.paint;
    EXPECT_EQ(zpVisualIsUnpaintedPath(v) != 0, c.unpainted) << c.paint;
    EXPECT_EQ(zpVisualIsFilled(v) != 0, c.filled) << c.paint;
    EXPECT_EQ(zpVisualIsStroked(v) != 0, c.stroked) << c.paint;
  }
  EXPECT_TRUE(zpVisualIsSelectable(group(ZPGROUP_SELECT)));
  EXPECT_FALSE(zpVisualIsSelectable(group(ZPGROUP_CLIP)));
  EXPECT_EQ(zpGroupGetKind(nullptr), ZPGROUP_SELECT);
  EXPECT_STREQ(zpGroupKindName(group(ZPGROUP_OPEN)), "*** Unknown ***\n");
  EXPECT_FALSE(zpVisualIsImage(nullptr));
  ZPVisual* guide = path(ZPPAINT_STROKE);
  reinterpret_cast<ZPPath*>(guide)->guideFlags = ZPGUIDE_MARGIN;
  EXPECT_TRUE(zpVisualIsMarginBox(guide));
  EXPECT_FALSE(zpVisualIsPageObject(guide));
  EXPECT_EQ(zpVisualGetBBox(nullptr).right, 0.0f);
}

TEST_F(VisualTest, LockingMarksEnclosingFormsAndRefusesToUnlockMarginGuides) {
  ZPVisual* p = path(ZPPAINT_FILL);
  append(p);
  ZPFormGroup* form = zpGroupCreateForm(page, p, nullptr, 1);
  ASSERT_NE(form, nullptr);
  zpVisualSetLocked(p, 1);
  EXPECT_TRUE(zpVisualIsLocked(p));
  EXPECT_EQ(form->modified, 1);

  ZPVisual* guide = path(ZPPAINT_STROKE);
  reinterpret_cast<ZPPath*>(guide)->guideFlags = ZPGUIDE_MARGIN;
  zpVisualSetLocked(guide, 1);
  zpVisualSetLocked(guide, 0);
  EXPECT_TRUE(zpVisualIsLocked(guide));

  // A Clip group is no object group: only its leaves take the mark.
  ZPVisual* clip = group(ZPGROUP_CLIP);
  ZPVisual* leaf = path(ZPPAINT_FILL);
  zpGroupAppendChild(clip, leaf);
  zpVisualSetLocked(clip, 1);
  EXPECT_FALSE(zpVisualIsLocked(clip));
  EXPECT_TRUE(zpVisualIsLocked(leaf));
}

TEST_F(VisualTest, CopiesFollowTheGroupKind) {
  build();
  ZPVisual* copy = zpVisualCopy(page, page->visPool, g, 0, 0);
  ASSERT_NE(copy, nullptr);
  ASSERT_NE(zpGroupGetFirstChild(copy), nullptr);
  EXPECT_NE(zpGroupGetFirstChild(copy), c1);
  EXPECT_EQ(zpGroupGetFirstChild(copy)->prev, copy);
  EXPECT_EQ(zpVisualListCount(copy), 4);
  EXPECT_EQ(copy->next, nullptr);
  EXPECT_EQ(copy->prev, nullptr);

  ZPVisual* clip = group(ZPGROUP_CLIP);
  zpGroupAppendChild(clip, path(ZPPAINT_CLIP));
  ZPVisual* shallow = zpVisualCopy(page, page->visPool, clip, 0, 0);
  ASSERT_NE(shallow, nullptr);
  EXPECT_EQ(zpGroupGetFirstChild(shallow), nullptr);
  ZPVisual* deep = zpVisualCopy(page, page->visPool, clip, 1, 0);
  ASSERT_NE(deep, nullptr);
  EXPECT_NE(zpGroupGetFirstChild(deep), nullptr);

  // Path segments are copied, not shared.
  ZPPoint pts[3] = {{0, 0}, {10, 0}, {10, 10}};
  ZPVisual* tri = zpPathCreateFromPoints(page, 0, pts, 3, ZPPAINT_FILL, 1, 0);
  ASSERT_NE(tri, nullptr);
  ZPVisual* twin = zpVisualCopy(page, nullptr, tri, 0, 0);
  ASSERT_NE(twin, nullptr);
  ZPPathSeg* mine = reinterpret_cast<ZPPath*>(tri)->segments;
  ZPPathSeg* theirs = reinterpret_cast<ZPPath*>(twin)->segments;
  EXPECT_NE(mine, theirs);
  EXPECT_EQ(zpPathSegmentCount(twin), 4);
  zpPathSegValues(mine)[0] = 99;
  EXPECT_EQ(zpPathSegValues(theirs)[0], 0);
  for (ZPPathSeg* s = theirs; s;) {
    ZPPathSeg* next = s->next;
    free(s);
    s = next;
  }
  free(twin);

  ZPVisual* list = zpVisualListCopy(page, page->visPool, a);
  EXPECT_EQ(zpVisualListCount(list), zpVisualListCount(a));
  EXPECT_NE(list, a);
}

TEST_F(VisualTest, ClosingGroupsWhileParsing) {
  // A Clip group whose first child is no clip path gets the unit-rectangle clip in front.
  ZPVisual* open = zpPageBeginGroup(page, ZPGROUP_CLIP, nullptr);
  ASSERT_NE(open, nullptr);
  EXPECT_EQ(page->run->groupTop, 0);
  ZPVisual* fill = append(path(ZPPAINT_FILL));
  ASSERT_EQ(zpPageEndGroup(page, open), 0);
  EXPECT_EQ(page->run->groupTop, -1);
  ZPVisual* clip = zpGroupGetFirstChild(open);
  ASSERT_TRUE(zpVisualIsClipOnlyPath(clip));
  EXPECT_EQ(clip->next, fill);
  ZPPathSeg* seg = reinterpret_cast<ZPPath*>(clip)->segments;
  ASSERT_NE(seg, nullptr);
  EXPECT_EQ(zpPathSegKind(seg), ZPSEG_RECT);
  EXPECT_EQ(zpPathSegValues(seg)[2], 1.0f);
  EXPECT_EQ(page->lastVisual, open);

  // A clip around an image alone becomes a Select group marked as a clipped image ...
  ZPVisual* g2 = zpPageBeginGroup(page, ZPGROUP_CLIP, nullptr);
  append(path(ZPPAINT_CLIP));
  ZPVisual* image = append(zpVisualCreate(page->visPool, ZPVISUAL_IMAGE, nullptr));
  ASSERT_EQ(zpPageEndGroup(page, g2), 0);
  ZPVisual* wrapper = zpVisualGetParent(g2);
  ASSERT_NE(wrapper, nullptr);
  EXPECT_EQ(zpGroupGetKind(wrapper), ZPGROUP_SELECT);
  EXPECT_EQ(reinterpret_cast<ZPGroup*>(wrapper)->clippedImage, 1);
  EXPECT_EQ(page->lastVisual, wrapper);
  EXPECT_EQ(zpVisualGetParent(image), g2);

  // ... but not when an editable object follows the image.
  ZPVisual* g3 = zpPageBeginGroup(page, ZPGROUP_CLIP, nullptr);
  append(path(ZPPAINT_CLIP));
  append(zpVisualCreate(page->visPool, ZPVISUAL_IMAGE, nullptr));
  append(path(ZPPAINT_FILL));
  ASSERT_EQ(zpPageEndGroup(page, g3), 0);
  EXPECT_EQ(zpVisualGetParent(g3), nullptr);

  // An empty group only pops the stack; unbalanced closing leaves the top at -1.
  ZPVisual* empty = zpPageBeginGroup(page, ZPGROUP_OPEN, nullptr);
  EXPECT_EQ(zpPageEndGroup(page, empty), 0);
  EXPECT_EQ(zpGroupGetFirstChild(empty), nullptr);
  EXPECT_EQ(zpPageEndGroup(page, empty), 0);
  EXPECT_EQ(page->run->groupTop, -1);

  // A DravikGroup group becomes Select with the private attributes (less the mark).
  ZPObj props = value("<< /DravikGroup /Group /DravikScale 2 /Type /Border >>", ZPOBJ_DICT);
  ZPVisual* dg = zpPageBeginGroup(page, ZPGROUP_OPEN, &props);
  append(path(ZPPAINT_FILL));
  ASSERT_EQ(zpPageEndGroup(page, dg), 0);
  EXPECT_EQ(zpGroupGetKind(dg), ZPGROUP_BORDER);
  ZPDict* attributes = reinterpret_cast<ZPGroup*>(dg)->attributes;
  ASSERT_NE(attributes, nullptr);
  EXPECT_EQ(zpDictFind(attributes, zpNameFind("DravikGroup")), nullptr);
  EXPECT_NE(zpDictFind(attributes, zpNameFind("DravikScale")), nullptr);
}

TEST_F(VisualTest, FormGroupsTakeTheRunsPlace) {
  ZPVisual* before = append(path(ZPPAINT_FILL));
  ZPVisual* p = append(path(ZPPAINT_FILL, ZPRect{20, 0, 0, 20}));
  ZPVisual* q = append(path(ZPPAINT_STROKE, ZPRect{40, 30, 30, 40}));
  ZPFormGroup* form = zpGroupCreateForm(page, p, nullptr, 1);
  ASSERT_NE(form, nullptr);
  ZPVisual* fv = &form->group.header;
  EXPECT_EQ(zpGroupGetKind(fv), ZPGROUP_FORM);
  EXPECT_EQ(before->next, fv);
  EXPECT_EQ(fv->prev, before);
  EXPECT_EQ(zpGroupGetFirstChild(fv), p);
  EXPECT_EQ(q->next, nullptr);
  EXPECT_EQ(page->lastVisual, fv);
  EXPECT_FLOAT_EQ(form->factor, 1.0f);
  EXPECT_FLOAT_EQ(fv->bbox.right, 40.0f);
  EXPECT_FLOAT_EQ(fv->bbox.bottom, 0.0f);

  // A form run for a widget owner is a form control holding the owner.
  // The group only keeps the record's address, so any storage stands in for it.
  alignas(8) unsigned char storage[8] = {};
  auto* owner = reinterpret_cast<ZPAcroForm*>(storage);
  ZPVisual* r = append(path(ZPPAINT_FILL));
  ZPFormGroup* control = zpGroupCreateForm(page, r, owner, 0);
  ASSERT_NE(control, nullptr);
  EXPECT_EQ(zpGroupGetKind(&control->group.header), ZPGROUP_FORM_CONTROL);
  EXPECT_EQ(control->fields, owner);
  EXPECT_EQ(zpGroupCreateForm(page, nullptr, nullptr, 1), nullptr);

  // A run whose end is not found is refused.
  EXPECT_EQ(zpGroupCreateFormGroup(page, before, q, 1), nullptr);
}

TEST_F(VisualTest, ResettingTheDisplayList) {
  build();
  page->run->groupTop = 3;
  page->run->gstateDepth = 5;
  ASSERT_EQ(zpPageResetVisList(page, 0), 0);
  EXPECT_EQ(page->run->groupTop, -1);
  EXPECT_EQ(page->run->gstateDepth, 0);
  EXPECT_EQ(zpPageGetFirstVisual(page), a);
  EXPECT_TRUE(zpPageOwnsMemory(page, a));
  int local = 0;
  EXPECT_FALSE(zpPageOwnsMemory(page, &local));

  ASSERT_EQ(zpPageResetVisList(page, 1), 0);
  EXPECT_EQ(zpPageGetFirstVisual(page), nullptr);
  EXPECT_EQ(page->lastVisual, page->head);
  EXPECT_EQ(zpPageResetVisList(nullptr, 1), 0);
}

TEST_F(VisualTest, GettingTheListOfAPageWithoutContents) {
  int status = -1;
  EXPECT_EQ(zpPageGetVisList(page, &status), nullptr);
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(zpPageIsParsed(page));
  EXPECT_EQ(zpPageGetVisList(nullptr, &status), nullptr);
}

TEST_F(VisualTest, DescriptionsNameGroupKindsAndMarkTags) {
  char buffer[ZP_VISUAL_DESCRIBE_SIZE];
  EXPECT_STREQ(zpVisualDescribe(group(ZPGROUP_CLIP), buffer), "Clip Group");
  ZPVisual* mp = zpVisualCreate(page->visPool, ZPVISUAL_MP, nullptr);
  zpObjSetName("Figure", &mp->tag);
  EXPECT_STREQ(zpVisualDescribe(mp, buffer), "MP /Figure");
  EXPECT_STREQ(zpVisualDescribe(path(ZPPAINT_FILL), buffer), "Path");
  EXPECT_STREQ(zpVisualDescribe(nullptr, buffer), "(null)");
  // A tag of any length stays inside the buffer.
  std::string longName(250, 'x');
  zpObjSetName(longName.c_str(), &mp->tag);
  EXPECT_LT(strlen(zpVisualDescribe(mp, buffer)), sizeof(buffer));
}

TEST_F(VisualTest, ArraysLinkIntoChainsAndANullStopsThem) {
  ZPVisual* a = path(ZPPAINT_FILL);
  ZPVisual* b = path(ZPPAINT_FILL);
  ZPVisual* c = path(ZPPAINT_FILL);
  zpVisualLink(c, a);  // a stale link that the chain must drop
  ZPVisual* items[3] = {a, b, c};
  EXPECT_EQ(zpVisualArrayLink(items, 3), a);
  EXPECT_EQ(a->next, b);
  EXPECT_EQ(c->prev, b);
  EXPECT_EQ(c->next, nullptr);
  EXPECT_EQ(zpVisualArrayLink(items, 0), nullptr);
  ZPVisual* broken[3] = {a, nullptr, c};
  EXPECT_EQ(zpVisualArrayLink(broken, 3), nullptr);
}

TEST_F(VisualTest, InsertingBetweenAndWalkingBackOverGuides) {
  build();  // A G(C1 H(D)) B
  ZPVisual* guide = path(ZPPAINT_STROKE);
  reinterpret_cast<ZPPath*>(guide)->guideFlags = ZPGUIDE_VERTICAL;
  zpPageInsertVisualAfter(page, d, guide);
  EXPECT_EQ(zpVisualPrevNonGuide(b), d);
  EXPECT_EQ(zpVisualPrevNonGuide(a), nullptr);
  // Without an after, the visual goes after before's depth-first predecessor.
  ZPVisual* x = path(ZPPAINT_FILL);
  zpPageInsertVisualBetween(page, nullptr, x, b);
  EXPECT_EQ(guide->next, x);
  EXPECT_EQ(x->next, nullptr);  // the end of H's list: b is not linked after it
  ZPVisual* y = path(ZPPAINT_FILL);
  zpPageInsertVisualBetween(page, a, y, nullptr);
  EXPECT_EQ(a->next, y);
  EXPECT_EQ(y->next, g);
}

TEST_F(VisualTest, IdsRenumberDepthFirstAndMakeObjectKeys) {
  build();
  EXPECT_EQ(zpPageContent(page)->idsAssigned, 0);
  uint32_t before = a->id;
  EXPECT_EQ(zpVisualGetPageId(page, a), a->id);
  EXPECT_EQ(zpPageContent(page)->idsAssigned, 1);
  EXPECT_GT(a->id, before);
  // A group before its children, head visual included.
  EXPECT_LT(g->id, c1->id);
  EXPECT_LT(h->id, d->id);
  EXPECT_LT(d->id, b->id);
  EXPECT_EQ(zpPageRenumberVisualIds(page), 7);
  char key[32];
  EXPECT_STREQ(zpPageMakeObjectKey(key, page, 0), "A-");
  EXPECT_STREQ(zpPageMakeObjectKey(key, page, 62), "A-BA");
  EXPECT_STREQ(zpVisualMakeObjectKey(key, page, nullptr), "A-");
}

TEST_F(VisualTest, FirstAndLastObjectsAndLists) {
  build();
  ZPVisual* unpainted = append(path(ZPPAINT_NONE));
  EXPECT_TRUE(zpPageIsFirstObject(page, a));
  EXPECT_FALSE(zpPageIsFirstObject(page, g));
  EXPECT_TRUE(zpPageIsLastObject(page, b));  // only an unpainted path follows
  EXPECT_FALSE(zpPageIsLastObject(page, d));
  EXPECT_TRUE(zpPageIsLastObject(page, unpainted));
  EXPECT_FALSE(zpPageIsLastObject(nullptr, b));
  ZPVisual* list[2] = {g, b};
  EXPECT_TRUE(zpVisualIsInList(d, list, 2));  // inside an object group of the list
  EXPECT_TRUE(zpVisualIsInList(b, list, 2));
  EXPECT_FALSE(zpVisualIsInList(a, list, 2));
  EXPECT_EQ(zpVisualAsImage(a), nullptr);
  EXPECT_TRUE(zpVisualIsPlainFilled(a));
  EXPECT_FALSE(zpVisualIsPlainFilled(path(ZPPAINT_CLIP_FILL)));
  ZPVisual* span = zpVisualCreate(page->visPool, ZPVISUAL_BDC, nullptr);
  zpObjSetName("Span", &span->tag);
  reinterpret_cast<ZPMarkVisual*>(span)->properties = value("<< /CI 3 >>", ZPOBJ_DICT);
  EXPECT_TRUE(zpVisualIsCharIdSpan(span));
  reinterpret_cast<ZPMarkVisual*>(span)->properties = value("<< /CI (3) >>", ZPOBJ_DICT);
  EXPECT_FALSE(zpVisualIsCharIdSpan(span));
}

TEST_F(VisualTest, ParentsFoundThroughSiblingsFollowLaterLinkChanges) {
  ZPVisual* g1 = append(group(ZPGROUP_SELECT));
  std::vector<ZPVisual*> kids;
  for (int i = 0; i < 5; i++) {
    kids.push_back(path(ZPPAINT_FILL));
    zpGroupAppendChild(g1, kids.back());
  }
  for (ZPVisual* k : kids) EXPECT_EQ(zpVisualGetParent(k), g1);
  // The last child leaves for the top level; its old siblings' cached answers must not be used.
  zpPageUnlinkVisual(page, kids[4]);
  zpPageAddVisual(page, kids[4]);
  EXPECT_EQ(zpVisualGetParent(kids[4]), nullptr);
  EXPECT_EQ(zpVisualGetParent(kids[3]), g1);
  // A second group whose children are asked in order, the first one last.
  ZPVisual* g2 = group(ZPGROUP_CLIP);
  zpVisualSetNext(kids[2], nullptr);
  zpGroupSetFirstChild(g2, kids[3]);
  zpPageInsertVisualAfter(page, g1, g2);
  EXPECT_EQ(zpVisualGetParent(kids[3]), g2);
  EXPECT_EQ(zpVisualGetParent(kids[2]), g1);
}
