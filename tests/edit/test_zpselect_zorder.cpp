// The z-order steps of the selection and the transparency group's least form, on display lists read
// from small content streams.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "content/content_testutil.h"
#include "edit/zpselect.h"
#include "edit/test_zpselect_fixture.h"
#include "edit/zpselect_arrange.h"
#include "edit/zpselectundo_objects.h"
#include "runtime/diag.h"

namespace {

class SelectZOrderTest : public ContentFileTest {
 protected:
  std::string order() { return visualLetters(page->head->next); }
  ZPVisual* pathAt(float left) {
    for (ZPVisual* v = page->head->next; v; v = zpVisualWalkNext(v))
      if (v->type == ZPVISUAL_PATH && !zpVisualIsClipPath(v) && v->bbox.left == left) return v;
    return nullptr;
  }
};

}  // namespace

TEST_F(SelectZOrderTest, BringForwardStepsOverOneObjectAndOutOfItsGroup) {
  ASSERT_NE(loadContent("0 0 5 5 re f /M MP 10 0 5 5 re f q 22 1 10 3 re W n 20 0 5 5 re f 30 0 5 5 re f Q", "0 0 200 200"),
            nullptr);
  ASSERT_EQ(order(), "ab[Wcd]");
  ZPRect area{};
  ASSERT_EQ(zpVisualBringForwardOne(nullptr, page, pathAt(0), &area), 0);
  EXPECT_EQ(order(), "ba[Wcd]");
  EXPECT_FLOAT_EQ(area.right, 5);
  EXPECT_NE(page->editCount, 0u);
  // Past the Clip group as a whole.
  ASSERT_EQ(zpVisualBringForwardOne(nullptr, page, pathAt(0), nullptr), 0);
  EXPECT_EQ(order(), "b[Wcd]a");
  // The last object of a group comes out after the group.
  ASSERT_EQ(zpVisualBringForwardOne(nullptr, page, pathAt(30), nullptr), 0);
  EXPECT_EQ(order(), "b[Wc]da");
  // The topmost object stays.
  ASSERT_EQ(zpVisualBringForwardOne(nullptr, page, pathAt(0), nullptr), 0);
  EXPECT_EQ(order(), "b[Wc]da");
  EXPECT_EQ(zpPageGetLastVisual(page), pathAt(0));
  // A clipping path moves its Clip group.
  ZPVisual* clip = zpGroupGetFirstChild(zpVisualGetNext(pathAt(10)));
  ASSERT_TRUE(zpVisualIsClipPath(clip));
  ASSERT_EQ(zpVisualBringForwardOne(nullptr, page, clip, nullptr), 0);
  EXPECT_EQ(order(), "bd[Wc]a");
}

TEST_F(SelectZOrderTest, SendBackwardStepsUnderOneObjectAndBeforeClipGroups) {
  ASSERT_NE(loadContent("0 0 5 5 re f q 22 1 10 3 re W n 20 0 5 5 re f 30 0 5 5 re f Q 40 0 5 5 re f", "0 0 200 200"),
            nullptr);
  ASSERT_EQ(order(), "a[Wcd]e");
  // The first object after a clipping path: the walk back meets the clip, which stands for its group.
  ASSERT_EQ(zpVisualSendBackwardOne(nullptr, page, pathAt(20), nullptr), 0);
  EXPECT_EQ(order(), "ac[Wd]e");
  ASSERT_EQ(zpVisualSendBackwardOne(nullptr, page, pathAt(40), nullptr), 0);
  EXPECT_EQ(order(), "ace[Wd]");
  ASSERT_EQ(zpVisualSendBackwardOne(nullptr, page, pathAt(40), nullptr), 0);
  ASSERT_EQ(zpVisualSendBackwardOne(nullptr, page, pathAt(40), nullptr), 0);
  EXPECT_EQ(order(), "eac[Wd]");
  // The bottom object stays.
  ASSERT_EQ(zpVisualSendBackwardOne(nullptr, page, pathAt(40), nullptr), 0);
  EXPECT_EQ(order(), "eac[Wd]");
  EXPECT_EQ(page->head->next, pathAt(40));
}

TEST_F(SelectZOrderTest, SendingBackwardBeforeAGroupsFirstChildOpensTheGroup) {
  ASSERT_NE(loadContent("0 0 5 5 re f", "0 0 200 200"), nullptr);
  ZPVisual* a = pathAt(0);
  ZPRect box{5, 10, 0, 15};
  ZPVisual* b = zpVisualCreate(page->visPool, ZPVISUAL_PATH, nullptr);
  reinterpret_cast<ZPPath*>(b)->paintType = ZPPAINT_FILL;
  b->bbox = box;
  ZPVisual* c = zpVisualCreate(page->visPool, ZPVISUAL_PATH, nullptr);
  reinterpret_cast<ZPPath*>(c)->paintType = ZPPAINT_FILL;
  c->bbox = ZPRect{5, 20, 0, 25};
  zpVisualLink(b, c);
  ZPVisual* g = zpGroupCreate(page, ZPGROUP_SELECT, b, nullptr);
  zpPageInsertVisualAfter(page, a, g);
  ASSERT_EQ(order(), "a[bc]");
  ASSERT_EQ(zpVisualSendBackwardOne(nullptr, page, c, nullptr), 0);
  EXPECT_EQ(order(), "a[cb]");
  EXPECT_EQ(zpGroupGetFirstChild(g), c);
}

TEST_F(SelectZOrderTest, OpaqueNormalTransparencyGroupsWrapTheirRunInPlace) {
  ASSERT_NE(loadContent("0 0 5 5 re f 10 0 5 5 re f 20 0 5 5 re f 30 0 5 5 re f", "0 0 200 200"), nullptr);
  ZPVisual* g = zpPageCreateTransparencyGroup(page, pathAt(10), pathAt(20), 1.0f, 0, 0);
  ASSERT_NE(g, nullptr) << dvkErrorGetMessage();
  EXPECT_EQ(order(), "a[bc]d");
  EXPECT_FLOAT_EQ(g->bbox.left, 10);
  EXPECT_FLOAT_EQ(g->bbox.right, 25);
  ASSERT_NE(zpPageCreateTransparencyGroup(page, pathAt(30), nullptr, 1.0f, 0, 0), nullptr);
  EXPECT_EQ(order(), "a[bc][d]");
  EXPECT_TRUE(zpVisualIsGroup(zpPageGetLastVisual(page)));
  // A translucent group is a form of its own in the same place.
  ZPVisual* form = zpPageCreateTransparencyGroup(page, pathAt(0), pathAt(0), 0.5f, 0, 0);
  ASSERT_NE(form, nullptr) << dvkErrorGetMessage();
  EXPECT_TRUE(zpVisualIsFormGroup(form));
  EXPECT_EQ(order(), "[a][bc][d]");
}

// Without a selection object the recorders record nothing, and an edit that records undo goes on;
// a recorder's failure, "not available in this version" included, is the edit's.
TEST(SelectUndoRecorders, RecordNothingWithoutASelectionAndEditsGoOn) {
  EXPECT_EQ(zpSelectUndoSaveRemove(nullptr, nullptr, 0, "Delete", 0), 0);
  EXPECT_EQ(zpSelectUndoSavePaste(nullptr, 0, nullptr, nullptr), 0);
  ZPRect out{1, 1, 1, 1};
  EXPECT_EQ(zpSelectDeleteWithUndo(nullptr, 0, "Delete", &out), 0);
  EXPECT_EQ(out.top, 0);
  dvkErrorClear();
  EXPECT_EQ(zpSelectUndoStatus(0), 0);
  EXPECT_EQ(dvkErrorGetCode(), 0);
  EXPECT_EQ(zpSelectUndoStatus(dvkErrorNotInVersion("a recorder")), DVK_ERR_NOT_IN_VERSION);
  EXPECT_EQ(dvkErrorGetCode(), DVK_ERR_NOT_IN_VERSION);
  // A failure the recorder did not record is recorded.
  dvkErrorClear();
  EXPECT_EQ(zpSelectUndoStatus(DVK_ERR_NO_MEMORY), DVK_ERR_NO_MEMORY);
  EXPECT_EQ(dvkErrorGetCode(), DVK_ERR_NO_MEMORY);
}
