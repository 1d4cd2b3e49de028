// Snapshots taken once per undo group: a box snapshotted by an earlier step gets one again in a
// later step that hands lines between boxes, but only once in that step. A box's snapshot number
// counts the snapshots taken of it.
#include <gtest/gtest.h>

#include "edit/test_textedit_fixture.h"
#include "edit/zpselectundo.h"

namespace {

using SnapshotInGroup = TextEditTest;

TEST_F(SnapshotInGroup, EachStepGetsOneSnapshotPerBoxWhateverEarlierStepsTook) {
  std::vector<ZPTLine*> c = placedChain({"ab", "cd"});
  ZPTextGalley* g1 = box({c[0]});
  ZPTextGalley* g2 = box({c[1]});
  auto numbers = [&] { return std::pair{g1->snapShots, g2->snapShots}; };
  ASSERT_EQ(zpSelectUndoBegin(select, "one"), 0);
  ASSERT_EQ(zpTLSaveChainSnapShots(c[0]), 0);
  // The group holds both boxes already.
  ASSERT_EQ(zpTLSaveChainSnapShotsInGroup(c[1]), 0);
  EXPECT_EQ(numbers(), std::pair(1, 1));
  zpSelectUndoEndMark(select);
  ASSERT_EQ(zpSelectUndoBegin(select, "two"), 0);
  ASSERT_EQ(zpTLSaveChainSnapShots(c[0]), 0);
  EXPECT_EQ(numbers(), std::pair(1, 1)) << "the plain form takes none for boxes snapshotted before";
  ASSERT_EQ(zpTLSaveChainSnapShotsInGroup(c[1]), 0);
  ASSERT_EQ(zpTLSaveChainSnapShotsInGroup(c[0]), 0);
  EXPECT_EQ(numbers(), std::pair(2, 2));
  zpSelectUndoEndMark(select);
  // Nothing while recording is suspended.
  const int32_t records = zpDocGetUndoCount(doc);
  zpSelectUndoSuspend(select, 1);
  ASSERT_EQ(zpTLSaveChainSnapShotsInGroup(c[0]), 0);
  zpSelectUndoSuspend(select, 0);
  EXPECT_EQ(zpDocGetUndoCount(doc), records);
  EXPECT_EQ(numbers(), std::pair(2, 2));
  // Undoing the later step brings the numbers back to what the first left.
  ASSERT_TRUE(undo());
  EXPECT_EQ(numbers(), std::pair(1, 1));
}

}  // namespace
