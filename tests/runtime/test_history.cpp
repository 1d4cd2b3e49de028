/*
 * Exercises a linked chain of visited positions: creating it, adding, stepping back and forward,
 * trimming and freeing. The fixture gives each test a new history whose first node is a start node
 * without a position. The history holds the chain and its count, while the tests keep the current
 * node in their own variables and pass it to each call.
 */
#include <gtest/gtest.h>
#include <string>
#include "runtime/diag.h"
#include "runtime/dvkmalloc.h"
#include "runtime/history.h"
#include "testutil.h"

namespace {

struct HistoryTest : ::testing::Test {
  // A member of the fixture outlives TearDown, so the history is both created and freed while a
  // context exists.
  ScopedGlobal global;
  DVKHistory history{};
  void SetUp() override {
    dvkErrorClear();
    ASSERT_EQ(dvkHistoryCreate(&history), 0);
  }
  void TearDown() override { dvkHistoryFree(&history); }
  static ZPViewDest dest(int32_t page) {
    ZPViewDest d{};
    d.destKind = 2;
    d.fitKind = ZPVIEW_XYZ;
    d.page = page;
    d.zoom = 1.5f;
    // The first value is the top and the last the right edge; the add test reads them back as 700
    // and 500.
    d.rect = ZPRect{700, 10, 20, 500};
    return d;
  }
  // Walks the next links and includes the node at the front, so in these tests the result is one
  // more than history.count.
  int countNodes() const {
    int n = 0;
    for (DVKHistoryPos* p = history.first; p; p = p->next) n++;
    return n;
  }
};

}  // namespace

TEST_F(HistoryTest, CreateTwiceAndStartNode) {
  EXPECT_EQ(dvkHistoryCreate(&history), 16);
  EXPECT_EQ(std::string(dvkErrorGetMessage()).rfind("There is already an active history", 0), 0u);
  EXPECT_EQ(dvkHistoryGetPosition(history.first), nullptr);
  EXPECT_EQ(dvkHistoryCanGoBack(history.first), 0);
  EXPECT_EQ(dvkHistoryCanGoForward(history.first), 0);
  EXPECT_EQ(dvkHistoryCreate(nullptr), 24);
  EXPECT_EQ(dvkHistoryGetPosition(nullptr), nullptr);
  EXPECT_EQ(dvkHistoryCanGoBack(nullptr), 0);
}

TEST_F(HistoryTest, AddCopiesTheDestinationAndNavigates) {
  ZPViewDest d = dest(3);
  DVKHistoryPos* a = dvkHistoryAdd(&history, history.first, &d);
  ASSERT_NE(a, nullptr);
  d.page = 99;  // the history keeps its own copy
  const ZPViewDest* got = dvkHistoryGetPosition(a);
  ASSERT_NE(got, nullptr);
  EXPECT_EQ(got->page, 3);
  EXPECT_EQ(got->fitKind, ZPVIEW_XYZ);
  EXPECT_FLOAT_EQ(got->zoom, 1.5f);
  EXPECT_FLOAT_EQ(got->rect.top, 700);
  EXPECT_FLOAT_EQ(got->rect.right, 500);
  ZPViewDest e = dest(4);
  DVKHistoryPos* b = dvkHistoryAdd(&history, a, &e);
  // The start node is not counted: two adds give 2.
  EXPECT_EQ(history.count, 2);
  EXPECT_EQ(dvkHistoryBack(&history, b), a);
  EXPECT_EQ(dvkHistoryBack(&history, a), nullptr);  // the start node holds no position
  EXPECT_EQ(dvkHistoryCanGoBack(a), 0);
  EXPECT_EQ(dvkHistoryForward(&history, a), b);
  EXPECT_EQ(dvkHistoryForward(&history, b), nullptr);
  EXPECT_EQ(dvkHistoryCanGoForward(a), 1);
}

TEST_F(HistoryTest, AddingAfterGoingBackDropsForwardPositions) {
  DVKHistoryPos* current = history.first;
  for (int i = 0; i < 5; i++) {
    ZPViewDest d = dest(i);
    current = dvkHistoryAdd(&history, current, &d);
  }
  // Pages 0 to 4 were added, so two steps back from 4 lead to 2. Adding 42 there drops 3 and 4 and
  // leaves 0, 1, 2 and 42: a count of 4, or 5 nodes with the start node.
  current = dvkHistoryBack(&history, dvkHistoryBack(&history, current));
  ASSERT_EQ(dvkHistoryGetPosition(current)->page, 2);
  ZPViewDest d = dest(42);
  current = dvkHistoryAdd(&history, current, &d);
  EXPECT_EQ(history.count, 4);
  EXPECT_EQ(countNodes(), 5);
  EXPECT_EQ(dvkHistoryCanGoForward(current), 0);
  EXPECT_EQ(dvkHistoryGetPosition(dvkHistoryBack(&history, current))->page, 2);
}

TEST_F(HistoryTest, KeepsAboutTheLastHundredJumps) {
  DVKHistoryPos* current = history.first;
  for (int i = 0; i < 150; i++) {
    ZPViewDest d = dest(i);
    current = dvkHistoryAdd(&history, current, &d);
    ASSERT_NE(current, nullptr);
  }
  // The last 100 positions plus the oldest kept node.
  EXPECT_EQ(countNodes(), 101);
  EXPECT_EQ(history.count, 100);
  EXPECT_EQ(history.first->prev, nullptr);
  int steps = 0;
  for (DVKHistoryPos* p = dvkHistoryBack(&history, current); p; p = dvkHistoryBack(&history, p)) steps++;
  // The start node has been trimmed by now, and the node at the front holds a real position. Going
  // back therefore reaches it too, which makes 100 steps through 101 nodes.
  EXPECT_EQ(steps, 100);
  // Pages 0 to 149 were added. The last 100 are 50 to 149, and the extra node in front of them is
  // page 49.
  EXPECT_EQ(dvkHistoryGetPosition(history.first)->page, 49);
}

TEST_F(HistoryTest, ErrorsAndFreeingFromTheFirstNode) {
  ZPViewDest d = dest(1);
  EXPECT_EQ(dvkHistoryAdd(&history, nullptr, &d), nullptr);
  EXPECT_EQ(dvkErrorGetCode(), 16);
  EXPECT_EQ(std::string(dvkErrorGetMessage()).rfind("Cannot insert a new position from a NULL History position.", 0), 0u);
  EXPECT_EQ(dvkHistoryAdd(&history, history.first, nullptr), nullptr);
  EXPECT_EQ(dvkErrorGetCode(), 24);
  // With 1 the next allocation fails, and 0 turns this off again. Without that reset the add
  // below, which has to succeed, could not be relied on.
  dvkMallocFailAfter(1);
  EXPECT_EQ(dvkHistoryAdd(&history, history.first, &d), nullptr);
  EXPECT_EQ(dvkErrorGetCode(), 4);
  dvkMallocFailAfter(0);
  DVKHistoryPos* a = dvkHistoryAdd(&history, history.first, &d);
  ASSERT_NE(a, nullptr);
  dvkHistoryAdd(&history, a, &d);
  // Frees the given node and those after it. Both added positions go and the start node stays, so
  // the count falls from 2 to 0; the add that ran out of memory was never counted.
  dvkHistoryFreeFrom(&history, a);
  EXPECT_EQ(history.count, 0);
  EXPECT_EQ(history.first->next, nullptr);
  dvkHistoryFreeFrom(&history, history.first);  // everything goes; the history can start again
  EXPECT_EQ(history.first, nullptr);
  EXPECT_EQ(dvkHistoryCreate(&history), 0);
  dvkHistoryFreeFrom(nullptr, nullptr);
  dvkHistoryFree(nullptr);

  DVKHistory fresh{};
  dvkMallocFailAfter(1);
  EXPECT_EQ(dvkHistoryCreate(&fresh), 4);
  dvkMallocFailAfter(0);
  // A create that runs out of memory leaves no start node behind.
  EXPECT_EQ(fresh.first, nullptr);
}
