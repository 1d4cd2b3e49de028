#include <gtest/gtest.h>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>
#include "runtime/diag.h"
#include "runtime/dvkchainbuff.h"
#include "runtime/dvkmalloc.h"
#include "testutil.h"

namespace {
uintptr_t at(const void* p) { return reinterpret_cast<uintptr_t>(p); }

int blockCount(DVKChain* chain) {
  int n = 0;
  for (DVKChain* b = chain; b; b = b->next) n++;
  return n;
}

struct ChainTest : ::testing::Test {
  ScopedGlobal global;
  DVKChain* chain = nullptr;
  void SetUp() override {
    chain = dvkChainCreate(64);
    ASSERT_NE(chain, nullptr);
    dvkErrorClear();
  }
  void TearDown() override { dvkChainFree(chain); }
};
}  // namespace

TEST_F(ChainTest, SmallAllocationsAreEightByteSteps) {
  char* a = static_cast<char*>(dvkChainAllocr(chain, 5));
  char* b = static_cast<char*>(dvkChainAllocr(chain, 5));
  char* c = static_cast<char*>(dvkChainAllocr(chain, 5));
  EXPECT_EQ(at(b) - at(a), 8u);
  EXPECT_EQ(at(c) - at(b), 8u);
  // Every allocation is aligned for pointers and 16-byte values.
  for (size_t n : {1, 3, 8, 13, 16, 24}) EXPECT_EQ(at(dvkChainAlloc(chain, n)) % 8, 0u) << n;
  // n = 0 gives the next free address without taking it.
  void* next = dvkChainAllocr(chain, 0);
  EXPECT_EQ(dvkChainAllocr(chain, 0), next);
}

TEST(Chain, BlockSizeIsRoundedToEight) {
  ScopedGlobal global;
  DVKChain* chain = dvkChainCreate(13);
  ASSERT_NE(chain, nullptr);
  EXPECT_EQ(chain->dataSize, 16);
  EXPECT_EQ(at(chain->nextFree) % 8, 0u);
  dvkChainFree(chain);
}

TEST_F(ChainTest, LargeRequestsGetTheirOwnBlockAndOnlyLaterBlocksAreSearched) {
  void* small = dvkChainAlloc(chain, 40);
  ASSERT_NE(small, nullptr);
  void* big = dvkChainAlloc(chain, 100);  // larger than the block size: a block of exactly 104
  ASSERT_NE(big, nullptr);
  ASSERT_EQ(blockCount(chain), 2);
  EXPECT_EQ(chain->next->dataSize, 104);
  EXPECT_EQ(chain->current, chain->next);
  EXPECT_EQ(dvkChainBlockIndex(chain, big), 1);
  // 16 bytes would still fit in the first block, but it lies before the current one.
  void* after = dvkChainAlloc(chain, 16);
  EXPECT_EQ(blockCount(chain), 3);
  EXPECT_EQ(dvkChainBlockIndex(chain, after), 2);
  EXPECT_EQ(chain->next->next->dataSize, 104);
}

TEST_F(ChainTest, ReleaseToMarkGivesTheMemoryBackAndKeepsBlocks) {
  dvkChainAlloc(chain, 16);
  void* marked = dvkChainAlloc(chain, 24);
  void* last = nullptr;
  for (int i = 0; i < 20; i++) ASSERT_NE(last = dvkChainAlloc(chain, 32), nullptr);
  EXPECT_EQ(dvkChainContains(chain, last), 1);
  int blocks = blockCount(chain);
  ASSERT_GT(blocks, 3);
  dvkChainSetMark(chain, marked);
  // Memory past a pending mark no longer counts as the chain's.
  EXPECT_EQ(dvkChainContains(chain, marked), 1);
  EXPECT_EQ(dvkChainContains(chain, static_cast<char*>(marked) + 8), 0);
  EXPECT_EQ(dvkChainContains(chain, last), 0);  // a later block
  void* again = dvkChainAlloc(chain, 24);
  EXPECT_EQ(again, marked);
  EXPECT_EQ(chain->releaseMark, nullptr);
  EXPECT_EQ(blockCount(chain), blocks);
  for (DVKChain* b = chain->next; b; b = b->next) EXPECT_EQ(b->freeBytes, b->dataSize);
}

TEST_F(ChainTest, TheEarlierMarkWins) {
  char* first = static_cast<char*>(dvkChainAlloc(chain, 8));
  char* second = static_cast<char*>(dvkChainAlloc(chain, 8));
  for (int i = 0; i < 10; i++) dvkChainAlloc(chain, 48);
  char* later = static_cast<char*>(dvkChainAlloc(chain, 8));
  ASSERT_GT(dvkChainBlockIndex(chain, later), 0);

  dvkChainSetMark(chain, second);
  dvkChainSetMark(chain, first);  // same block, lower address: replaces
  EXPECT_EQ(chain->releaseMark, first);
  dvkChainSetMark(chain, second);  // same block, higher: kept
  EXPECT_EQ(chain->releaseMark, first);
  dvkChainSetMark(chain, later);  // later block: kept
  EXPECT_EQ(chain->releaseMark, first);
  dvkChainSetMark(chain, nullptr);
  EXPECT_EQ(chain->releaseMark, first);
  chain->releaseMark = nullptr;
  dvkChainSetMark(chain, later);
  dvkChainSetMark(chain, second);  // earlier block replaces
  EXPECT_EQ(chain->releaseMark, second);
  EXPECT_EQ(dvkChainReleaseToMark(chain), 0);
  EXPECT_EQ(dvkChainAlloc(chain, 8), second);
}

TEST_F(ChainTest, AMarkOutsideTheChainFailsTheAllocation) {
  int outside = 0;
  dvkChainAlloc(chain, 8);
  chain->releaseMark = reinterpret_cast<char*>(&outside);
  EXPECT_EQ(dvkChainAlloc(chain, 8), nullptr);
  EXPECT_EQ(dvkErrorGetCode(), 19);
  EXPECT_STREQ(dvkErrorGetMessage(), "data not in chain");
  EXPECT_EQ(chain->releaseMark, nullptr);
  EXPECT_NE(dvkChainAlloc(chain, 8), nullptr);
}

TEST_F(ChainTest, ForgettingARecordsSlotsClearsAndUnregistersOnlyThose) {
  struct Record {
    int* first;
    int* second;
  } record{}, elsewhere{};
  record.first = static_cast<int*>(dvkChainAlloc(chain, sizeof(int)));
  record.second = static_cast<int*>(dvkChainAlloc(chain, sizeof(int)));
  elsewhere.first = static_cast<int*>(dvkChainAlloc(chain, sizeof(int)));
  ASSERT_EQ(dvkChainAddClearPointer(chain, &record.first), 0);
  ASSERT_EQ(dvkChainAddClearPointer(chain, &elsewhere.first), 0);
  ASSERT_EQ(dvkChainAddClearPointer(chain, &record.second), 0);
  dvkChainForgetClearPointersIn(chain, &record, sizeof record);
  EXPECT_EQ(record.first, nullptr);
  EXPECT_EQ(record.second, nullptr);
  EXPECT_NE(elsewhere.first, nullptr);
  // A later reset must not write into the forgotten record (it may be gone by then).
  record.first = reinterpret_cast<int*>(&record);
  dvkChainReset(chain);
  EXPECT_EQ(record.first, reinterpret_cast<int*>(&record));
  EXPECT_EQ(elsewhere.first, nullptr);
}

TEST_F(ChainTest, ResetAndFreeClearRegisteredPointers) {
  int* cached = static_cast<int*>(dvkChainAlloc(chain, sizeof(int)));
  char* text = dvkChainStrdup(chain, "hello");
  ASSERT_EQ(dvkChainAddClearPointer(chain, &cached), 0);
  ASSERT_EQ(dvkChainAddClearPointer(chain, &text), 0);
  for (int i = 0; i < 10; i++) dvkChainAlloc(chain, 60);
  ASSERT_GT(blockCount(chain), 1);
  dvkChainReset(chain);
  EXPECT_EQ(cached, nullptr);
  EXPECT_EQ(text, nullptr);
  EXPECT_EQ(blockCount(chain), 1);
  EXPECT_EQ(chain->current, chain);
  EXPECT_EQ(chain->freeBytes, chain->dataSize);
  EXPECT_NE(chain->clearList, nullptr);  // the registrations stay

  text = dvkChainStrdup(chain, "again");
  EXPECT_STREQ(text, "again");
  dvkChainFree(chain);
  chain = nullptr;
  EXPECT_EQ(text, nullptr);
}

TEST_F(ChainTest, ContainsAndBlockIndex) {
  char* p = static_cast<char*>(dvkChainAlloc(chain, 16));
  EXPECT_EQ(dvkChainBlockIndex(chain, p), 0);
  EXPECT_EQ(dvkChainContains(chain, p), 1);
  EXPECT_EQ(dvkChainContains(chain, p + 16), 1);  // the next free address counts
  EXPECT_EQ(dvkChainContains(chain, p + 24), 0);  // inside the block, not yet allocated
  EXPECT_EQ(dvkChainBlockIndex(chain, p + 24), 0);
  int local = 0;
  EXPECT_EQ(dvkChainBlockIndex(chain, &local), -1);
  EXPECT_EQ(dvkChainContains(chain, &local), 0);
  EXPECT_EQ(dvkChainBlockIndex(chain, nullptr), -1);
}

TEST(Chain, NullChainsAndFailures) {
  ScopedGlobal global;
  void* plain = dvkChainAllocr(nullptr, 10);
  ASSERT_NE(plain, nullptr);
  free(plain);
  EXPECT_EQ(dvkChainStrdup(nullptr, "x"), nullptr);
  dvkChainReset(nullptr);
  dvkChainSetMark(nullptr, &plain);
  EXPECT_EQ(dvkChainReleaseToMark(nullptr), 0);
  EXPECT_EQ(dvkChainContains(nullptr, &plain), 0);
  EXPECT_NE(dvkChainAddClearPointer(nullptr, &plain), 0);
  dvkChainFree(nullptr);

  dvkMallocFailAfter(1);
  EXPECT_EQ(dvkChainCreate(64), nullptr);
  EXPECT_EQ(dvkErrorGetCode(), 4);
  EXPECT_STREQ(dvkErrorGetMessage(), "Chain block");

  DVKChain* chain = dvkChainCreate(32);
  ASSERT_NE(chain, nullptr);
  void* first = dvkChainAlloc(chain, 32);
  dvkMallocFailAfter(1);
  EXPECT_EQ(dvkChainAlloc(chain, 8), nullptr);  // needs a new block
  EXPECT_STREQ(dvkErrorGetMessage(), "Chain block");
  EXPECT_EQ(blockCount(chain), 1);
  EXPECT_EQ(chain->nextFree, static_cast<char*>(first) + 32);
  EXPECT_EQ(dvkChainAlloc(chain, SIZE_MAX), nullptr);  // rounding must not wrap to a tiny block
  EXPECT_EQ(dvkErrorGetCode(), 4);

  void* variable = &chain;
  dvkMallocFailAfter(1);
  EXPECT_EQ(dvkChainAddClearPointer(chain, &variable), 4);
  EXPECT_EQ(chain->clearList, nullptr);
  dvkChainFree(chain);
}

// The place of the block holding p, found by walking the chain.
int placeOf(DVKChain* chain, const void* p) {
  int i = 0;
  for (DVKChain* b = chain; b; b = b->next, i++)
    if (at(p) >= at(b + 1) && at(p) <= at(b + 1) + static_cast<uintptr_t>(b->dataSize)) return i;
  return -1;
}

// A chain of many blocks finds the block of an address in a few steps, and answers as a short
// chain does: each allocation's place, addresses outside the chain, a pending mark, and after a
// release or a reset (whose freed blocks the allocator may hand out again) the blocks made since.
TEST_F(ChainTest, ALongChainFindsBlocksInAFewSteps) {
  constexpr int kAllocations = 20000;
  auto fill = [&](int from, std::vector<char*>* made) {
    for (int i = from; i < kAllocations; i++) {
      char* p = static_cast<char*>(dvkChainAlloc(chain, 40 + 8 * (i % 3)));
      ASSERT_NE(p, nullptr);
      made->push_back(p);
    }
  };
  // Allocations after made[markedFrom] lie beyond a pending mark.
  auto expectPlaces = [&](const std::vector<char*>& made, int markedFrom) {
    std::vector<int> places;
    for (char* p : made) places.push_back(placeOf(chain, p));
    uint64_t before = dvkChainBlockVisits();
    for (int i = 0; i < static_cast<int>(made.size()); i++) {
      ASSERT_EQ(dvkChainBlockIndex(chain, made[i]), places[i]) << i;
      ASSERT_EQ(dvkChainContains(chain, made[i]), i <= markedFrom ? 1 : 0) << i;
    }
    // Two look-ups each, and one more for the mark.
    EXPECT_LE(dvkChainBlockVisits() - before, made.size() * 3 * 16) << blockCount(chain) << " blocks";
  };

  std::vector<char*> made;
  fill(0, &made);
  ASSERT_GT(blockCount(chain), 8);
  expectPlaces(made, kAllocations);
  std::vector<void*> outside;
  for (int i = 0; i < 50; i++) outside.push_back(malloc(40));
  int local = 0;
  outside.push_back(&local);
  uint64_t before = dvkChainBlockVisits();
  for (void* p : outside) EXPECT_EQ(dvkChainBlockIndex(chain, p), -1);
  EXPECT_LE(dvkChainBlockVisits() - before, outside.size() * 16);
  for (size_t i = 0; i + 1 < outside.size(); i++) free(outside[i]);

  dvkChainSetMark(chain, made[12000]);
  expectPlaces(made, 12000);
  int blocks = blockCount(chain);
  ASSERT_EQ(dvkChainReleaseToMark(chain), 0);
  std::vector<char*> again(made.begin(), made.begin() + 12000);
  fill(12000, &again);  // the emptied blocks again
  EXPECT_EQ(again, made);
  EXPECT_EQ(blockCount(chain), blocks);
  expectPlaces(made, kAllocations);

  dvkChainReset(chain);
  made.clear();
  fill(kAllocations - 3000, &made);
  expectPlaces(made, 3000);
}

// Without memory for the index a long chain answers the same, and the index made later holds
// every block.
TEST_F(ChainTest, ALongChainAnswersTheSameWithoutItsIndex) {
  std::vector<char*> made;
  auto expectPlaces = [&]() {
    for (char* p : made) {
      EXPECT_EQ(dvkChainBlockIndex(chain, p), placeOf(chain, p));
      EXPECT_EQ(dvkChainContains(chain, p), 1);
    }
    int local = 0;
    EXPECT_EQ(dvkChainContains(chain, &local), 0);
  };
  for (int i = 0; i < 40; i++) {
    if (i >= 8) dvkMallocFailAfter(2);  // the block is made, the index is not
    made.push_back(static_cast<char*>(dvkChainAlloc(chain, 40)));
    ASSERT_NE(made.back(), nullptr) << i;
  }
  dvkMallocFailAfter(0);
  ASSERT_EQ(blockCount(chain), 40);
  expectPlaces();
  for (int i = 0; i < 400; i++) made.push_back(static_cast<char*>(dvkChainAlloc(chain, 40)));
  ASSERT_GT(blockCount(chain), 40);
  expectPlaces();
}
