/*
 * Checks that the context is created once and counted per create, that its settings have defaults
 * before and after it exists, and that threads attached to it share those settings while keeping
 * their own error slot and local record. ScopedGlobal supplies the context wherever a test does
 * not count levels itself.
 */
#include <gtest/gtest.h>
#include <thread>
#include "runtime/diag.h"
#include "runtime/global.h"
#include "testutil.h"

TEST(Global, NestedCreateAndFree) {
  dvkGlobalInitKeys();
  DVKGlobal* first = dvkGlobalCreate();
  ASSERT_NE(first, nullptr);
  // A second create returns the same context and raises the level to 2, so the first free leaves
  // the context in place and the second one removes it.
  EXPECT_EQ(dvkGlobalCreate(), first);
  EXPECT_EQ(dvkGlobalGetLevel(), 2);
  dvkGlobalFree();
  EXPECT_EQ(dvkGlobalGet(), first);
  dvkGlobalFree();
  EXPECT_EQ(dvkGlobalGet(), nullptr);
  EXPECT_EQ(dvkGlobalGetLevel(), 0);
}

TEST(Global, Defaults) {
  EXPECT_STREQ(dvkGlobalGetLanguage(), "EN");  // no context yet
  EXPECT_STREQ(dvkGlobalGetRealFormat(), "");
  ScopedGlobal g;
  EXPECT_STREQ(dvkGlobalGetLanguage(), "EN");
  EXPECT_STREQ(dvkGlobalGetRealFormat(), "%.3f");
  EXPECT_EQ(g.global->xmlDepth, -1);
  EXPECT_EQ(g.global->tiffCompression, 0xFFFF);
  EXPECT_EQ(g.global->tiffJpegQuality, 85);
  dvkGlobalSetRealFormat("%.5f");
  EXPECT_STREQ(dvkGlobalGetRealFormat(), "%.5f");
}

TEST(Global, AttachedThreadSharesContextWithItsOwnErrorSlot) {
  ScopedGlobal g;
  dvkGlobalSetLanguage("DE");
  DVKERR(12, "main");
  std::string language;
  int workerCode = -1;
  std::thread([&] {
    dvkGlobalAttach(g.global);
    language = dvkGlobalGetLanguage();
    DVKERR(19, "worker");
    workerCode = dvkErrorGetCode();
    dvkLockRemoveCurrentThread(g.global->lock);
  }).join();
  EXPECT_EQ(language, "DE");
  EXPECT_EQ(workerCode, 19);
  // The worker set 19 after this thread had set 12. Still reading 12 here shows that errors are
  // kept per thread, although the language came through the shared context.
  EXPECT_EQ(dvkErrorGetCode(), 12);
  EXPECT_STREQ(dvkErrorGetMessage(), "main");
}

TEST(Global, ThreadLocalRecordsAreDistinctAndStable) {
  ScopedGlobal g;
  DVKThreadLocal* mine = dvkGlobalGetLocal();
  ASSERT_NE(mine, nullptr);
  EXPECT_EQ(mine->flags, 2);
  EXPECT_EQ(dvkGlobalGetLocal(), mine);
  DVKThreadLocal* other = nullptr;
  std::thread([&] {
    dvkGlobalAttach(g.global);
    other = dvkGlobalGetLocal();
    EXPECT_EQ(dvkGlobalGetLocal(), other);
  }).join();
  EXPECT_NE(other, nullptr);
  EXPECT_NE(other, mine);
  // The worker's record is freed with the context's lock.
}

TEST(Global, NoContextGivesNoLocalRecord) {
  // A new thread has attached to nothing, so the result does not depend on the main thread.
  std::thread([] { EXPECT_EQ(dvkGlobalGetLocal(), nullptr); }).join();
}
