// Object undo records: each recorder is called before the page is changed by hand the way its
// operation changes it, and undo must put the display list, the visual and the refresh info back.
#include <gtest/gtest.h>

#include <cstring>

#include <string>

#include "annots/zparrow.h"
#include "content/zpgroup.h"
#include "content/zppath.h"
#include "content/zpvisual.h"
#include "content/zpvisual_arrange.h"
#include "content/zpvisual_style.h"
#include "content/zpvisual_transform.h"
#include "edit/zpselect_arrange.h"
#include "edit/zpselectundo.h"
#include "edit/zpselectundo_objects.h"
#include "pdf/zpfarray.h"
#include "pdf/zpfdict.h"
#include "pdf/zpparsecontext.h"
#include "runtime/diag.h"
#include "test_zpselect_fixture.h"

namespace {

// Shared helpers for tests that work on one loaded page. A test records, changes the page by hand,
// undoes, then compares the display list as a string of letters. Comparing pointers as well shows
// that undo brings back the same visual or group object and not a copy.
class ObjectUndoTest : public SelectPageTest {
 protected:
  // Starts at head->next because the page's head is a list header, not drawn content. A letter
  // stands for a left edge in steps of 10, so 0 is a and 20 is c; W is a clipping path, and
  // brackets enclose a group's members, as in "a[bc]d".
  std::string order() { return visualLetters(page->head->next); }
  // Uses EXPECT because gtest's ASSERT macros need a void function. A null result is therefore
  // still returned, and tests that read the info check it again first. The caller owns the info
  // and frees it with zpUndoInfoFree.
  ZPUndoInfo* undo() {
    ZPUndoInfo* info = zpSelectUndo(sel());
    EXPECT_NE(info, nullptr) << dvkErrorGetMessage();
    return info;
  }
  // Looks at the newest record without undoing it. The record stays on the stack, so use the
  // pointer before the next undo; an empty stack gives null.
  ZPUndoRecord* top() { return zpSelectUndoPeek(sel()); }
};

// Four 5 by 5 squares with left edges 0, 10, 20 and 30, which order() shows as "abcd" and at(10)
// finds as b.
constexpr const char* kFour = "0 0 5 5 re f 10 0 5 5 re f 20 0 5 5 re f 30 0 5 5 re f";

}  // namespace

TEST_F(ObjectUndoTest, RemoveComesBackBetweenItsNeighboursAndAsLastVisual) {
  ASSERT_NE(loadContent(kFour, "0 0 200 200"), nullptr);
  // In the middle, reselected.
  ZPVisual* b = at(10);
  // The last argument, 1, asks undo to select the visual again, which held() confirms below; the
  // second removal passes 0. The recorder runs while b is still linked, since its place between a
  // and c can't be read off the list afterwards.
  ASSERT_EQ(zpSelectUndoSaveRemove(sel(), b, 0, "Delete", 1), 0);
  EXPECT_STREQ(zpSelectUndoGetLabel(sel()), "Delete");
  zpPageDeleteVisual(page, b);
  ASSERT_EQ(order(), "acd");
  ZPUndoInfo* info = undo();
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(order(), "abcd");
  EXPECT_FLOAT_EQ(info->rect.left, 10);
  EXPECT_FLOAT_EQ(info->rect.right, 15);
  EXPECT_EQ(info->page, 0);
  EXPECT_EQ(held(), std::vector<ZPVisual*>{b});
  zpUndoInfoFree(info);
  // The last visual of the page becomes the last again.
  ZPVisual* d = at(30);
  // Removing the last visual also moves the page's last-visual pointer to c. Undo has to set that
  // pointer back to d as well as the links, and order() alone would not show it if it didn't.
  ASSERT_EQ(zpSelectUndoSaveRemove(sel(), d, 0, "Delete", 0), 0);
  zpPageDeleteVisual(page, d);
  ASSERT_EQ(zpPageGetLastVisual(page), at(20));
  zpUndoInfoFree(undo());
  EXPECT_EQ(order(), "abcd");
  EXPECT_EQ(zpPageGetLastVisual(page), d);
  expectLinksConsistent(page->head);
}

TEST_F(ObjectUndoTest, RemovedFirstChildGoesBackIntoItsGroup) {
  ASSERT_NE(loadContent(kFour, "0 0 200 200"), nullptr);
  ASSERT_NE(groupOf(at(10), at(20)), nullptr);
  ASSERT_EQ(order(), "a[bc]d");
  ZPVisual* b = at(10);
  ASSERT_EQ(zpSelectUndoSaveRemove(sel(), b, 0, "Delete", 0), 0);
  // The group now starts with c. Undo must make b the first child again; putting it back merely
  // before c's old neighbour at top level would read "ab[c]d".
  zpPageUnlinkVisual(page, b);
  ASSERT_EQ(order(), "a[c]d");
  zpUndoInfoFree(undo());
  EXPECT_EQ(order(), "a[bc]d");
  expectLinksConsistent(page->head);
}

TEST_F(ObjectUndoTest, RemovedClippingPathBringsItsClipGroupBack) {
  // At top level, and as the first child of a group.
  for (bool nested : {false, true}) {
    SCOPED_TRACE(nested);
    ASSERT_NE(loadContent("0 0 5 5 re f q 22 1 10 3 re W n 20 0 5 5 re f 30 0 5 5 re f Q 40 0 5 5 re f", "0 0 200 200"),
              nullptr);
    // The parser turns the q ... Q section with its clip into a group that follows a. The nested
    // round wraps that group and e in another one, so the clip group is itself a first child.
    ZPVisual* group = zpVisualGetNext(at(0));
    if (nested) {
      ASSERT_NE(groupOf(group, at(40)), nullptr);
    }
    const std::string whole = nested ? "a[[Wcd]e]" : "a[Wcd]e";
    ASSERT_EQ(order(), whole);
    ZPVisual* clip = zpGroupGetFirstChild(group);
    ASSERT_TRUE(zpVisualIsClipPath(clip));
    ASSERT_EQ(zpSelectUndoSaveRemove(sel(), clip, 0, "Delete", 0), 0);
    // Taking out the clipping path also dissolves its group: c and d move up to the place the
    // group had, so one pair of brackets disappears. Undo has to rebuild the group around them,
    // not just relink the path.
    zpPageUnlinkVisual(page, clip);
    ASSERT_EQ(order(), nested ? "a[cde]" : "acde");
    ZPUndoInfo* info = undo();
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(order(), whole);
    // The group pointer was taken before the removal, so this holds only if undo refills the same
    // group object.
    EXPECT_EQ(zpGroupGetFirstChild(group), clip);
    EXPECT_FLOAT_EQ(info->rect.left, 20);  // the members' boxes
    // 35 is d's right edge, 30 + 5. The clip itself spans only 22 to 32, so a refresh of that area
    // alone would miss the parts of c and d that show again once the clip is gone or back.
    EXPECT_FLOAT_EQ(info->rect.right, 35);
    zpUndoInfoFree(info);
    expectLinksConsistent(page->head);
  }
}

// The arranging steps record a removal, move the visual and record a paste: one undo puts it back.
TEST_F(ObjectUndoTest, MoveRecordedAsRemoveAndPasteUndoesInOneStep) {
  ASSERT_NE(loadContent(kFour, "0 0 200 200"), nullptr);
  ZPVisual* a = at(0);
  ZPVisual* c = at(20);
  // The begin and end marks join both records into one step. Undo runs them newest first: the
  // paste record takes a out from between c and d, then the removal record puts it back before b.
  // The other order would try to insert a while it is still linked.
  ASSERT_EQ(zpSelectUndoBegin(sel(), "bring forward"), 0);
  ASSERT_EQ(zpSelectUndoSaveRemove(sel(), a, 0, "bring forward", 0), 0);
  zpPageUnlinkVisual(page, a);
  zpVisualClearNext(a);
  zpPageInsertVisualAfter(page, c, a);
  // A paste record names the neighbours of the pasted run, not its members. They are read after
  // the insertion, when a stands between c and d, so undo takes out whatever lies between those
  // two.
  ASSERT_EQ(zpSelectUndoSavePaste(sel(), 0, zpVisualGetPrev(a), zpVisualGetNext(a)), 0);
  ASSERT_EQ(zpSelectUndoEndMark(sel()), 0);
  ASSERT_EQ(order(), "bcad");
  zpUndoInfoFree(undo());
  EXPECT_EQ(order(), "abcd");
  EXPECT_EQ(zpSelectUndoPeek(sel()), nullptr);
  expectLinksConsistent(page->head);
}

// The z-order steps themselves, one visual at a time: into the first place of its group and out of
// a group after it.
TEST_F(ObjectUndoTest, ZOrderStepsUndoIntoAndOutOfGroups) {
  ASSERT_NE(loadContent(kFour, "0 0 200 200"), nullptr);
  ASSERT_NE(groupOf(at(10), at(20)), nullptr);
  // One z-order step: the function to call, the left edge that picks the visual, and the order
  // expected after the move.
  struct Step {
    int (*move)(ZPSelect*, ZPPage*, ZPVisual*, ZPRect*);
    float left;
    const char* moved;
  };
  // All start from "a[bc]d". Sending c back swaps it with b inside the group; bringing c forward
  // from the group's last place takes it out, just behind the group; sending d back passes the
  // whole group at once and does not enter it.
  const Step steps[] = {
      {zpVisualSendBackwardOne, 20, "a[cb]d"},
      {zpVisualBringForwardOne, 20, "a[b]cd"},
      {zpVisualSendBackwardOne, 30, "ad[bc]"},
  };
  for (const Step& t : steps) {
    SCOPED_TRACE(t.moved);
    // The page is loaded only once, so each round depends on the undo of the round before having
    // restored the list exactly.
    ASSERT_EQ(order(), "a[bc]d");
    ASSERT_EQ(zpSelectUndoBegin(sel(), "arrange"), 0);
    // The move function pushes its own records; the test only supplies the marks around them.
    ASSERT_EQ(t.move(sel(), page, at(t.left), nullptr), 0);
    ASSERT_EQ(zpSelectUndoEndMark(sel()), 0);
    EXPECT_EQ(order(), t.moved);
    zpUndoInfoFree(undo());
    EXPECT_EQ(order(), "a[bc]d");
    expectLinksConsistent(page->head);
  }
}

TEST_F(ObjectUndoTest, PastedRunAtTheEndGoesAndTheLastVisualIsTheOneBefore) {
  ASSERT_NE(loadContent("0 0 5 5 re f", "0 0 200 200"), nullptr);
  ZPVisual* a = at(0);
  // Three pasted visuals, moved right so that their letters tell them apart.
  ZPVisual* run[3];
  for (int i = 0; i < 3; i++) {
    // The copies are made and moved before anything is recorded. Shifts of 10, 20 and 30 give them
    // the letters b, c and d, and cutting their links leaves each one to be appended on its own.
    run[i] = zpVisualCopy(page, page->visPool, a, 1, 0);
    ASSERT_NE(run[i], nullptr);
    ZPMatrix m{1, 0, 0, 1, 10.0f * static_cast<float>(i + 1), 0};
    ASSERT_EQ(zpVisualTransform(page, run[i], &m, 1), 0);
    zpVisualUnlinkBoth(run[i]);
  }
  // A null next neighbour means the run reaches the end of the page, so undo removes everything
  // after a. The record can be made before the paste because it names only the borders of the run.
  ASSERT_EQ(zpSelectUndoSavePaste(sel(), 0, a, nullptr), 0);
  for (ZPVisual* v : run) zpPageAddVisual(page, v);
  ASSERT_EQ(order(), "abcd");
  ZPUndoInfo* info = undo();
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(order(), "a");
  EXPECT_EQ(zpPageGetLastVisual(page), a);
  EXPECT_FLOAT_EQ(info->rect.left, 10);
  // The refresh area joins all three removed visuals: from 10 to 30 + 5 = 35.
  EXPECT_FLOAT_EQ(info->rect.right, 35);
  EXPECT_TRUE(held().empty());
  zpUndoInfoFree(info);
}

TEST_F(ObjectUndoTest, DissolvedGroupsComeBack) {
  // clip chooses between ungrouping and releasing a clip; the two strings are the order after the
  // group is dissolved and the order before it, which undo must restore.
  struct Case {
    const char* content;
    int clip;
    const char* dissolved;
    const char* whole;
  };
  // In the second case the clipping path starts at 12. It reads as W while it clips and as b once
  // it is a plain path, so "a[Wcd]" becomes "abcd" although no visual was added.
  const Case cases[] = {
      {kFour, 0, "abcd", "a[bc]d"},
      {"0 0 5 5 re f q 0 0 1 RG 3 w 12 1 10 3 re W n 20 0 5 5 re f 30 0 5 5 re f Q", 1, "abcd", "a[Wcd]"},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(t.content);
    ASSERT_NE(loadContent(t.content, "0 0 200 200"), nullptr);
    ZPVisual* group = t.clip ? zpVisualGetNext(at(0)) : groupOf(at(10), at(20));
    ASSERT_NE(group, nullptr);
    ASSERT_EQ(order(), t.whole);
    ZPVisual* first = zpGroupGetFirstChild(group);
    uint16_t paint = t.clip ? zpPathGetPaintType(first) : 0;
    ASSERT_EQ(zpSelectUndoSaveUngroup(sel(), 0, first, group, t.clip), 0);
    EXPECT_EQ(top()->type, t.clip ? ZPUNDO_RELEASE_CLIP : ZPUNDO_UNGROUP);
    auto* path = reinterpret_cast<ZPPath*>(first);
    // Width and colour are copied out now because zpPathMakePlain overwrites them in the path.
    // Reading them later would compare the restored values with themselves.
    const float width = t.clip ? path->lineWidth : 0;
    const ZPColour stroke = t.clip ? path->strokeColour : ZPColour{};
    zpGroupDissolve(group);
    if (t.clip) zpPathMakePlain(first);
    ASSERT_EQ(order(), t.dissolved);
    ZPUndoInfo* info = undo();
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(order(), t.whole);
    EXPECT_EQ(zpGroupGetFirstChild(group), first);
    if (t.clip) {
      // The path is the clip it was, with the stroke it had, not the hairline the release made it.
      EXPECT_EQ(zpPathGetPaintType(first), paint);
      EXPECT_FLOAT_EQ(path->lineWidth, width);
      EXPECT_EQ(memcmp(&path->strokeColour, &stroke, sizeof stroke), 0);
    }
    // What gets selected depends on the kind of record: the clipping path after a released clip,
    // the group after an ungroup.
    EXPECT_EQ(held(), std::vector<ZPVisual*>{t.clip ? first : group});
    EXPECT_FALSE(dvkRectIsEmpty(&info->rect));
    zpUndoInfoFree(info);
    expectLinksConsistent(page->head);
  }
}

TEST_F(ObjectUndoTest, MadeClipGoesAndThePathIsBackInItsPlace) {
  ASSERT_NE(loadContent("0 0 5 5 re f 10 0 5 5 re f 20 0 5 5 re f", "0 0 200 200"), nullptr);
  ZPVisual* b = at(10);
  ASSERT_EQ(zpSelectAppend(sel(), page, b), 0);
  // Recorded while b still has its fill, because the next step overwrites the paint type that undo
  // must give back.
  ASSERT_EQ(zpSelectUndoSaveMakeClip(sel(), 0, b), 0);
  // The path clips what follows it.
  zpPathSetPaintType(b, ZPPAINT_CLIP);
  // The clip group is created empty and detached, then wrapped around the run from b to the square
  // at 20, so b becomes its first child and clips c.
  ZPVisual* group = zpGroupCreate(page, ZPGROUP_CLIP, nullptr, nullptr);
  ASSERT_NE(group, nullptr);
  zpVisualUnlinkBoth(group);
  zpGroupWrapRun(page, group, nullptr, b, at(20));
  ASSERT_EQ(order(), "a[Wc]");
  zpUndoInfoFree(undo());
  EXPECT_EQ(order(), "abc");
  EXPECT_EQ(zpPathGetPaintType(b), ZPPAINT_FILL);
  // While the clip existed, the group ended the top-level list. With the group gone, c must be the
  // page's last visual again.
  EXPECT_EQ(zpPageGetLastVisual(page), at(20));
  expectLinksConsistent(page->head);
}

TEST_F(ObjectUndoTest, MovesUndoAndTheRefreshCoversOldAndNewPlaces) {
  ASSERT_NE(loadContent("0 0 5 5 re f 10 0 5 5 re S", "0 0 200 200"), nullptr);
  ZPVisual* a = at(0);
  ZPVisual* b = zpVisualGetNext(a);  // its box takes in half the stroke
  ASSERT_NE(b, nullptr);
  // Both visuals are selected first because zpSelectUndoSaveTransform records nothing when there
  // is no selection, and still returns 0.
  ASSERT_EQ(zpSelectAppend(sel(), page, a), 0);
  ASSERT_EQ(zpSelectAppend(sel(), page, b), 0);
  ZPRect oldA = a->bbox;
  float oldWidth = reinterpret_cast<ZPPath*>(b)->effectiveWidth;
  // Scales by 2 and shifts by 100, so a goes from 0..5 to 100..110 and b starts near 120. The
  // factor 2.0f passed along matches that scale, and undo has to reverse it for b's stroke width
  // too.
  const ZPMatrix move{2, 0, 0, 2, 100, 100};
  ASSERT_EQ(zpSelectUndoBegin(sel(), "scale"), 0);
  for (ZPVisual* v : {a, b}) {
    ASSERT_EQ(zpSelectUndoSaveTransform(sel(), v, &move, 2.0f, ZPUNDO_MATRIX, 0, "scale"), 0);
    ASSERT_EQ(zpVisualTransform(page, v, &move, 2.0f), 0);
  }
  ASSERT_EQ(zpSelectUndoEndMark(sel()), 0);
  ZPUndoInfo* info = undo();
  ASSERT_NE(info, nullptr);
  EXPECT_NEAR(a->bbox.left, oldA.left, 1e-3);
  EXPECT_NEAR(a->bbox.top, oldA.top, 1e-3);
  EXPECT_NEAR(reinterpret_cast<ZPPath*>(b)->effectiveWidth, oldWidth, 1e-4);
  // The moved place and the old one are far apart: one in each rectangle.
  ZPRect both = info->rect;
  // Undo info carries two rectangles so that distant places need not be joined into one large
  // area. The test joins them itself and so doesn't depend on which one holds the old place.
  zpUndoRectAdd(&both, &info->rect2);
  EXPECT_LE(both.left, 0.5f);
  EXPECT_GE(both.right, 120.0f);
  zpUndoInfoFree(info);
}

TEST_F(ObjectUndoTest, ColourChangesUndoToTheOldPaint) {
  // A stroke given to a fill-only path, a fill given to a stroke-only path.
  ASSERT_NE(loadContent("1 0 0 rg 0 0 5 5 re f 0 0 1 RG 10 0 5 5 re S", "0 0 200 200"), nullptr);
  ZPVisual* a = at(0);
  ZPVisual* b = zpVisualGetNext(a);
  ASSERT_NE(b, nullptr);
  // Takes its colour kind from a's own red fill, so that three components fit; only the second is
  // set, giving 0 1 0.
  ZPColour green{};
  green.kind = reinterpret_cast<ZPPath*>(a)->fillColour.kind;
  green.count = 3;
  green.components[1] = 1;
  ZPColour oldFillB = reinterpret_cast<ZPPath*>(b)->fillColour;

  ASSERT_EQ(zpSelectUndoSaveColour(sel(), 0, a, ZPUNDO_STROKE_COLOUR, 0), 0);
  zpPathSetPaintType(a, ZPPAINT_FILL_STROKE);
  // The colours are given as fill, then stroke; null leaves that one as it is.
  zpPathSetColours(a, nullptr, &green);
  ZPUndoInfo* info = undo();
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(zpPathGetPaintType(a), ZPPAINT_FILL);
  EXPECT_FLOAT_EQ(reinterpret_cast<ZPPath*>(a)->fillColour.components[0], 1);
  EXPECT_EQ(held(), std::vector<ZPVisual*>{a});
  zpUndoInfoFree(info);

  ASSERT_EQ(zpSelectUndoSaveColour(sel(), 0, b, ZPUNDO_FILL_COLOUR, 1), 0);
  zpPathSetPaintType(b, ZPPAINT_FILL_STROKE);
  zpPathSetColours(b, &green, nullptr);
  info = undo();
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(zpPathGetPaintType(b), ZPPAINT_STROKE);
  // No fill colour is written back for a path that only strokes.
  EXPECT_FLOAT_EQ(reinterpret_cast<ZPPath*>(b)->fillColour.components[1], 1);
  // Gives the check above its meaning: had b's old fill already held a 1 here, that check would
  // pass whether or not undo wrote the fill back.
  EXPECT_NE(oldFillB.components[1], 1);
  EXPECT_EQ(info->coloursChanged, 1);
  EXPECT_EQ(held(), std::vector<ZPVisual*>{b});
  zpUndoInfoFree(info);

  // Removing the stroke keeps both colours and the paint type.
  ASSERT_EQ(zpSelectUndoSaveRemoveColour(sel(), 0, b, ZPUNDO_REMOVE_STROKE), 0);
  zpPathSetPaintType(b, ZPPAINT_NONE);
  zpUndoInfoFree(undo());
  EXPECT_EQ(zpPathGetPaintType(b), ZPPAINT_STROKE);
  EXPECT_FLOAT_EQ(reinterpret_cast<ZPPath*>(b)->strokeColour.components[2], 1);
}

TEST_F(ObjectUndoTest, FlagRecordsUndoTheirFlag) {
  ASSERT_NE(loadContent(kFour, "0 0 200 200"), nullptr);
  ZPVisual* a = at(0);
  // A recorder, the change it stands for, and the flags expected after undo, not after the change.
  struct Case {
    int (*record)(ZPSelect*, int32_t, ZPVisual*);
    void (*change)(ZPVisual*);
    bool hidden, locked, noRedraw;
  };
  // Undo sets the flag from the kind of record, not from a saved value: a is visible at the start,
  // yet undoing a Show record hides it. Only undoing a lock reports that no redraw is needed;
  // undoing an unlock does not.
  const Case cases[] = {
      {zpSelectUndoSaveHide, [](ZPVisual* v) { zpVisualSetHidden(v, 1); }, false, false, false},
      {zpSelectUndoSaveShow, [](ZPVisual* v) { zpVisualSetHidden(v, 0); }, true, false, false},
      {zpSelectUndoSaveLock, [](ZPVisual* v) { zpVisualSetLocked(v, 1); }, false, false, true},
      {zpSelectUndoSaveUnlock, [](ZPVisual* v) { zpVisualSetLocked(v, 0); }, false, true, false},
  };
  for (const Case& t : cases) {
    ASSERT_EQ(t.record(sel(), 0, a), 0);
    t.change(a);
    ZPUndoInfo* info = undo();
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(a->hidden != 0, t.hidden);
    EXPECT_EQ(a->locked != 0, t.locked);
    EXPECT_EQ(info->noRedraw != 0, t.noRedraw);
    zpUndoInfoFree(info);
    // Undoing Show or Unlock leaves its flag set, and the next case uses the same visual.
    a->hidden = 0;
    a->locked = 0;
  }
}

TEST_F(ObjectUndoTest, WidthDashOpacityAndLineEndsComeBack) {
  ASSERT_NE(loadContent("2 w [3 1] 0 d 0 0 m 50 0 l S 10 10 5 5 re f", "0 0 200 200"), nullptr);
  ZPVisual* line = at(0);
  ZPVisual* box = at(10);
  ASSERT_NE(line, nullptr);
  auto* path = reinterpret_cast<ZPPath*>(line);
  float width = path->lineWidth;
  ZPArray* dash = path->dashArray;
  ASSERT_NE(dash, nullptr);

  ASSERT_EQ(zpSelectUndoSaveLineWidth(sel(), 0, line), 0);
  ASSERT_EQ(zpVisualSetLineWidth(page, line, 9, 9), 0);
  zpUndoInfoFree(undo());
  EXPECT_FLOAT_EQ(path->lineWidth, width);

  ASSERT_EQ(zpSelectUndoSaveDash(sel(), 0, line), 0);
  // Undo must restore the very same array, which is compared by pointer and not by its contents.
  path->dashArray = nullptr;
  zpUndoInfoFree(undo());
  EXPECT_EQ(path->dashArray, dash);

  ASSERT_EQ(zpSelectAppend(sel(), page, line), 0);
  // Like a transform, this needs the line to be selected. It records the ends the line has now,
  // before they move.
  ASSERT_EQ(zpSelectUndoSaveRepositionLine(sel(), line, ZPPoint{0, 0}, ZPPoint{50, 0}, 0), 0);
  // Success is 1 here, unlike the setters around it, which return 0.
  ASSERT_EQ(zpPathSetLineEnds(page, line, ZPPoint{0, 20}, ZPPoint{80, 20}), 1);
  zpUndoInfoFree(undo());
  // The tolerance leaves room for the stroke: at width 2 it reaches about one unit past the end,
  // to 51. An end still at 80, or a line still at height 20, would fail.
  EXPECT_NEAR(line->bbox.right, 50, 2.5);
  EXPECT_NEAR(line->bbox.bottom, 0, 2.5);

  // Heads given to the line go again; the line gets back the length they shortened.
  ASSERT_EQ(zpSelectUndoSaveArrows(sel(), 0, line, 0, 0), 0);
  ASSERT_EQ(zpPathSetArrowHeads(page, line, 7, 2), 0);
  ZPUndoInfo* info = undo();
  ASSERT_NE(info, nullptr);
  // Starting from -1 makes sure that the zeros checked below were written by the call.
  int start = -1, end = -1;
  ASSERT_EQ(zpPathGetArrowEnds(line, &start, &end), 0);
  EXPECT_EQ(start, 0);
  EXPECT_EQ(end, 0);
  EXPECT_NEAR(line->bbox.right, 50, 2.5);
  EXPECT_FALSE(dvkRectIsEmpty(&info->rect));
  zpUndoInfoFree(info);

  ASSERT_EQ(zpSelectUndoSaveOpacity(sel(), box, 0, "opacity"), 0);
  ASSERT_EQ(zpVisualSetOpacity(page, box, 0.25f), 0);
  zpUndoInfoFree(undo());
  EXPECT_FLOAT_EQ(zpVisualGetOpacity(box), 1.0f);
}

// Opacity of a group is kept member by member: each gets its own back.
TEST_F(ObjectUndoTest, GroupOpacityIsRecordedMemberByMember) {
  ASSERT_NE(loadContent(kFour, "0 0 200 200"), nullptr);
  ZPVisual* group = groupOf(at(10), at(20));
  ASSERT_NE(group, nullptr);
  ASSERT_EQ(zpVisualSetOpacity(page, at(20), 0.5f), 0);
  ASSERT_EQ(zpSelectUndoBegin(sel(), "opacity"), 0);
  ASSERT_EQ(zpSelectUndoSaveOpacity(sel(), group, 0, "opacity"), 0);
  // One record for each of the two members and none for the group itself; the begin mark is not
  // counted. A single value for the group could not give back 1.0 and 0.5 separately.
  EXPECT_EQ(zpSelectUndoCountOpenGroup(sel()), 2);
  ASSERT_EQ(zpSelectUndoEndMark(sel()), 0);
  ASSERT_EQ(zpVisualSetOpacity(page, group, 0.1f), 0);
  zpUndoInfoFree(undo());
  EXPECT_FLOAT_EQ(zpVisualGetOpacity(at(10)), 1.0f);
  EXPECT_FLOAT_EQ(zpVisualGetOpacity(at(20)), 0.5f);
}

TEST_F(ObjectUndoTest, LayerChangeAndInsertedImageUndo) {
  ASSERT_NE(loadContent(kFour, "0 0 200 200"), nullptr);
  ZPVisual* vis[2] = {at(0), at(10)};
  ZPDict* before = vis[0]->ocMembership;
  ASSERT_EQ(zpSelectUndoSaveLayerChange(sel(), 0, vis, 2), 0);
  auto* layer = reinterpret_cast<ZPDict*>(&vis);  // only compared, never read
  vis[0]->ocMembership = vis[1]->ocMembership = layer;
  ZPUndoInfo* info = undo();
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(vis[0]->ocMembership, before);
  EXPECT_EQ(vis[1]->ocMembership, before);
  // The refresh joins both visuals, up to b's right edge at 10 + 5.
  EXPECT_FLOAT_EQ(info->rect.right, 15);
  zpUndoInfoFree(info);

  // An image (here a path stands for it) that replaced c: c comes back, the new one goes.
  ZPVisual* c = at(20);
  ZPVisual* added = zpVisualCopy(page, page->visPool, at(30), 1, 0);
  ASSERT_NE(added, nullptr);
  ZPMatrix m{1, 0, 0, 1, 20, 0};
  ASSERT_EQ(zpVisualTransform(page, added, &m, 1), 0);
  zpVisualUnlinkBoth(added);
  // The copy of d, moved by 20, starts at 50 and so reads as f. It goes in behind c, and the
  // record is made while both are linked; only then is c taken out, leaving "abfd".
  zpPageInsertVisualAfter(page, c, added);
  ASSERT_EQ(zpSelectUndoSaveInsertImage(sel(), added, c, 0), 0);
  zpPageUnlinkVisual(page, c);
  ASSERT_EQ(order(), "abfd");
  zpUndoInfoFree(undo());
  EXPECT_EQ(order(), "abcd");
  expectLinksConsistent(page->head);
}

TEST_F(ObjectUndoTest, PatternMatrixGoesBackIntoThePatternOrLeavesIt) {
  const std::string pattern =
      "<< /PatternType 2 /Matrix [1 0 0 1 0 0] /Shading << /ShadingType 2 /ColorSpace /DeviceGray"
      " /Coords [0 0 10 0] /Function << /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [1] /N 1 >> >> >>";
  ASSERT_NE(loadContent("/Pattern cs /P0 scn 0 0 50 50 re f", "0 0 200 200", "<< /Pattern << /P0 5 0 R >> >>",
                        {pattern}),
            nullptr);
  ZPVisual* path = at(0);
  ASSERT_NE(path, nullptr);
  ZPDict* dict = reinterpret_cast<ZPPath*>(path)->fillColour.patternDict;
  ASSERT_NE(dict, nullptr);
  const ZPMatrix saved{2, 0, 0, 2, 5, 6};
  // The matrix to restore is handed to the recorder, not read from the pattern. The dictionary
  // still holds the identity here, so finding 2 and 6 in it afterwards proves that undo wrote
  // them.
  ASSERT_EQ(zpSelectUndoSavePatternMatrix(sel(), path, &saved), 0);
  EXPECT_EQ(top()->pageRecord, page);
  zpUndoInfoFree(undo());
  ZPObj* matrix = zpDictGet(dict, "Matrix", ZPOBJ_ARRAY);
  ASSERT_NE(matrix, nullptr);
  float values[6];
  for (int i = 0; i < 6; i++) ASSERT_EQ(getRealFromObj(&values[i], zpArrayGet(matrix->payload.array, i)), 0);
  EXPECT_FLOAT_EQ(values[0], 2);
  EXPECT_FLOAT_EQ(values[5], 6);
  // The identity: the entry goes.
  const ZPMatrix identity{1, 0, 0, 1, 0, 0};
  // An absent Matrix entry means the identity in PDF, so undo removes the entry instead of writing
  // the default.
  ASSERT_EQ(zpSelectUndoSavePatternMatrix(sel(), path, &identity), 0);
  zpUndoInfoFree(undo());
  EXPECT_EQ(zpDictFind(dict, zpNameIntern("Matrix")), nullptr);
}

TEST_F(ObjectUndoTest, AddedVisualIsDeletedAndWithoutOneTheUndoSaysSo) {
  ASSERT_NE(loadContent(kFour, "0 0 200 200"), nullptr);
  ASSERT_EQ(zpSelectUndoSaveAdd(sel(), 0, at(30), "Rectangle"), 0);
  EXPECT_STREQ(zpSelectUndoGetLabel(sel()), "Rectangle");
  ZPUndoInfo* info = undo();
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(order(), "abc");
  EXPECT_FLOAT_EQ(info->rect.left, 30);
  zpUndoInfoFree(info);

  // The recorder accepts a null visual; the error appears only when the step is undone.
  // zpSelectUndo is called directly because the undo() helper would report the expected null as a
  // failure.
  ASSERT_EQ(zpSelectUndoSaveAdd(sel(), 0, nullptr, "Rectangle"), 0);
  dvkErrorClear();
  EXPECT_EQ(zpSelectUndo(sel()), nullptr);
  EXPECT_EQ(dvkErrorGetCode(), DVK_ERR_DOES_NOT_EXIST);
  EXPECT_NE(std::string(dvkErrorGetMessage()).find("No object to delete"), std::string::npos);
}

TEST_F(ObjectUndoTest, UserInterfaceObjectsAreReturnedAndABorderGoneAlreadyIsLeft) {
  ASSERT_NE(loadContent(kFour, "0 0 200 200"), nullptr);
  // The undo code only hands these pointers back to the user interface, so the addresses of two
  // ints are enough to check that each arrives in its own field.
  int annot = 0, other = 0;
  const ZPRect rect{40, 1, 30, 2};
  ASSERT_EQ(zpSelectUndoSaveAnnotAdd(sel(), 0, &annot, &other, "Add note", &rect), 0);
  ZPUndoInfo* info = undo();
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->uiObject, &annot);
  EXPECT_EQ(info->uiObject2, &other);
  EXPECT_EQ(info->uiType, ZPUNDO_ANNOT_ADD);
  EXPECT_FLOAT_EQ(info->rect.top, 40);
  zpUndoInfoFree(info);
  ASSERT_EQ(zpSelectUndoSaveWidgetDelete(sel(), &annot, "Delete field", &rect), 0);
  info = undo();
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->uiType, ZPUNDO_WIDGET_DELETE);
  EXPECT_EQ(info->uiObject2, nullptr);
  zpUndoInfoFree(info);

  // A border record whose visual no longer stands in a Border group has nothing to take off.
  ZPVisual* first = at(0);
  // This visual was never in a Border group. Undo still succeeds and returns an info, and the
  // display list stays as it was.
  ASSERT_EQ(zpSelectUndoSaveBorder(sel(), 0, first, 1), 0);
  info = undo();
  ASSERT_NE(info, nullptr) << dvkErrorGetMessage();
  zpUndoInfoFree(info);
  EXPECT_EQ(at(0), first);
}

TEST_F(ObjectUndoTest, RecordersNeedTheirPageLoadedAndASelectionObject) {
  ASSERT_NE(loadContent(kFour, "0 0 200 200"), nullptr);
  ZPVisual* a = at(0);
  // A recorder with nothing to record returns 0, the same as success, so only the empty stack
  // checked below shows that no record was pushed. Page 5 isn't loaded, and -1 is no page.
  EXPECT_EQ(zpSelectUndoSaveHide(sel(), 5, a), 0);
  EXPECT_EQ(zpSelectUndoSaveRemove(sel(), a, -1, "Delete", 0), 0);
  // Transforms and reposition want a selection as well.
  EXPECT_EQ(zpSelectUndoSaveTransform(sel(), a, nullptr, 1, ZPUNDO_MOVE, 0, "move"), 0);
  EXPECT_EQ(zpSelectUndoPeek(sel()), nullptr);
  EXPECT_EQ(zpSelectUndoSaveRemove(nullptr, a, 0, "Delete", 0), 0);
  EXPECT_EQ(zpSelectUndoSaveAnnotAdd(nullptr, 0, a, nullptr, "x", nullptr), 0);
}

// Records that name visuals hold their page: when its display list goes they undo as nothing,
// reporting their page, and never touch the freed visuals.
TEST_F(ObjectUndoTest, RecordsOfAPageWhoseContentsGoAreForgotten) {
  ASSERT_NE(loadContent(kFour, "0 0 200 200"), nullptr);
  ZPVisual* a = at(0);
  ASSERT_EQ(zpSelectUndoSaveRemove(sel(), a, 0, "Delete", 1), 0);
  ASSERT_EQ(zpSelectUndoSavePatternMatrix(sel(), at(10), nullptr), 0);
  EXPECT_EQ(top()->pageRecord, page);
  // This record keeps its visuals in a list, and it must hold the page just as a record naming a
  // single visual does.
  ASSERT_EQ(zpSelectUndoSaveLayerChange(sel(), 0, &a, 1), 0);
  EXPECT_EQ(top()->pageRecord, page);
  zpPageDiscardContents(page);  // frees the visuals the records named
  for (int i = 0; i < 3; i++) {
    // Forgotten records stay on the stack in their places, so the number of undo steps is
    // unchanged. Without begin and end marks each of the three is a step of its own.
    ASSERT_EQ(top()->type, ZPUNDO_FORGOTTEN);
    ZPUndoInfo* info = undo();
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->page, 0);
    EXPECT_TRUE(dvkRectIsEmpty(&info->rect));
    zpUndoInfoFree(info);
  }
  EXPECT_EQ(zpSelectUndoPeek(sel()), nullptr);
}

TEST_F(ObjectUndoTest, ApplyInverseUndoesAMatrixAndTakesNoneForASingularOne) {
  ASSERT_NE(loadContent(kFour, "0 0 200 200"), nullptr);
  ZPVisual* a = at(0);
  const ZPMatrix move{1, 0, 0, 1, 7, 3};
  ASSERT_EQ(zpVisualTransform(page, a, &move, 1), 0);
  // The same matrix that moved a to 7..12 goes in; the function inverts it itself and brings a
  // back to 0..5.
  ASSERT_EQ(zpVisualApplyInverse(page, a, ZPUNDO_MOVE, &move, 1), 0);
  EXPECT_NEAR(a->bbox.left, 0, 1e-4);
  EXPECT_NEAR(a->bbox.bottom, 0, 1e-4);
  // An all-zero matrix has determinant 0 and so no inverse. The call returns 0, leaves the visual
  // where it is and sets no error.
  const ZPMatrix flat{0, 0, 0, 0, 0, 0};
  ASSERT_EQ(zpVisualApplyInverse(page, a, ZPUNDO_MATRIX, &flat, 0), 0);
  EXPECT_NEAR(a->bbox.right, 5, 1e-4);
  EXPECT_EQ(dvkErrorGetCode(), 0);
}
