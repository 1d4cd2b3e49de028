/*
 * Checks a named, reentrant write lock from several threads: nested holds, refusal to other
 * threads, errors for a release or free at the wrong time, and data kept per thread. A hold taken
 * by dvkLockWrite or dvkLockTryWrite counts in writeHolds and needs its own release before the
 * lock can be freed. Started threads are joined before their results are read, so the plain result
 * variables need no guard.
 */
#include <gtest/gtest.h>
#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>
#include "runtime/diag.h"
#include "runtime/dvkthreads.h"
#include "testutil.h"

TEST(Lock, ReentryAndReleaseWithoutHold) {
  ScopedGlobal g;
  DVKLock* lock = dvkLockCreate("pages");
  ASSERT_NE(lock, nullptr);
  for (int i = 0; i < 3; i++) EXPECT_EQ(dvkLockWrite(lock, __FILE__, __LINE__), 0);
  EXPECT_EQ(lock->writeHolds, 3);
  EXPECT_EQ(dvkLockRelease(lock), 0);
  EXPECT_EQ(dvkLockRelease(lock), 0);
  // Still held once: another thread cannot take it.
  int other = -1;
  std::thread([&] { other = dvkLockTryWrite(lock, __FILE__, __LINE__); }).join();
  EXPECT_EQ(other, DVK_ERR_WOULD_BLOCK);
  EXPECT_EQ(dvkLockRelease(lock), 0);
  std::thread([&] {
    other = dvkLockTryWrite(lock, __FILE__, __LINE__);
    dvkLockRemoveCurrentThread(lock);  // gives back the hold
  }).join();
  EXPECT_EQ(other, 0);
  // The three holds are already given back, so a fourth release has nothing to release and fails.
  EXPECT_EQ(dvkLockRelease(lock), DVK_ERR_LOCK);
  char expected[128];
  // The message shows the thread handle as an unsigned hex number, so the expected text narrows
  // pthread_self() the same way.
  snprintf(expected, sizeof expected, "Thread %x has no 'pages' locks",
           static_cast<unsigned>(reinterpret_cast<uintptr_t>(reinterpret_cast<void*>(pthread_self()))));
  EXPECT_STREQ(dvkErrorGetMessage(), expected);
  EXPECT_EQ(dvkLockFree(lock), 0);
}

TEST(Lock, TryWriteFromOtherThreadDoesNotRecordAnError) {
  ScopedGlobal g;
  DVKLock* lock = dvkLockCreate("ThumbnailPane");
  ASSERT_EQ(dvkLockWrite(lock, __FILE__, __LINE__), 0);
  int result = -1, codeAfter = -1;
  std::thread([&] {
    dvkGlobalAttach(g.global);
    // Sets a known error first: finding 12 afterwards shows that the refused try neither replaced
    // nor cleared it.
    DVKERR(12, "earlier");
    result = dvkLockTryWrite(lock, __FILE__, __LINE__);
    codeAfter = dvkErrorGetCode();
    dvkErrorClear();
  }).join();
  EXPECT_EQ(result, DVK_ERR_WOULD_BLOCK);
  EXPECT_EQ(codeAfter, 12);
  // The holding thread nests.
  EXPECT_EQ(dvkLockTryWrite(lock, __FILE__, __LINE__), 0);
  EXPECT_EQ(lock->writeHolds, 2);
  dvkLockRelease(lock);
  dvkLockRelease(lock);
  EXPECT_EQ(dvkLockFree(lock), 0);
}

TEST(Lock, ContendedCounterStaysExact) {
  ScopedGlobal g;
  DVKLock* lock = dvkLockCreate("FontExamples");
  long counter = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; t++) {
    threads.emplace_back([&] {
      for (int i = 0; i < 2000; i++) {
        ASSERT_EQ(dvkLockWrite(lock, __FILE__, __LINE__), 0);
        ASSERT_EQ(dvkLockWrite(lock, __FILE__, __LINE__), 0);  // nested hold
        // Reading and writing are separate steps, so without exclusion two threads could read the
        // same value and lose a count. 4 threads times 2000 rounds must give 8000.
        long seen = counter;
        counter = seen + 1;
        dvkLockRelease(lock);
        dvkLockRelease(lock);
      }
      dvkLockRemoveCurrentThread(lock);
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(counter, 8000);
  EXPECT_EQ(lock->writeHolds, 0);
  EXPECT_EQ(dvkLockFree(lock), 0);
}

TEST(Lock, FreeingAHeldLockFails) {
  ScopedGlobal g;
  DVKLock* lock = dvkLockCreate("CollectionPane");
  dvkLockWrite(lock, __FILE__, __LINE__);
  // A refused free leaves the lock intact: it can still be released and then freed.
  EXPECT_EQ(dvkLockFree(lock), DVK_ERR_LOCK);
  EXPECT_STREQ(dvkErrorGetMessage(), "'CollectionPane' Lock termination: 0 read, 1 write");
  dvkLockRelease(lock);
  EXPECT_EQ(dvkLockFree(lock), 0);
}

TEST(Lock, NamesAreCutAndThreadDataIsPerThread) {
  ScopedGlobal g;
  std::string longName(150, 'n');
  DVKLock* lock = dvkLockCreate(longName.c_str());
  EXPECT_EQ(std::string(lock->name), longName.substr(0, 99));
  int* mine = static_cast<int*>(dvkLockNewThreadData(lock, sizeof(int), "test data"));
  ASSERT_NE(mine, nullptr);
  EXPECT_EQ(*mine, 0);
  EXPECT_EQ(dvkLockGetThreadData(lock), mine);
  // Starts non-null, so a null afterwards must have been written by the thread.
  void* theirs = reinterpret_cast<void*>(1);
  std::thread([&] { theirs = dvkLockGetThreadData(lock); }).join();
  EXPECT_EQ(theirs, nullptr);
  EXPECT_EQ(lock->threadCount, 2);  // the asking thread got an empty record
  dvkLockFreeThreadData(lock);
  EXPECT_EQ(dvkLockGetThreadData(lock), nullptr);
  EXPECT_EQ(dvkLockFree(lock), 0);
}

TEST(Lock, NullLock) {
  ScopedGlobal g;
  EXPECT_EQ(dvkLockWrite(nullptr, __FILE__, __LINE__), DVK_ERR_DOES_NOT_EXIST);
  EXPECT_STREQ(dvkErrorGetMessage(), "Process RW lock not initiated");
  EXPECT_EQ(dvkLockFree(nullptr), 0);
}
