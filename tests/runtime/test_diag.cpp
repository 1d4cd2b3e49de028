/*
 * Checks error records, the diagnostic log and two text helpers. A thread attached to a global
 * context records its errors in a table of slots shared by the attached threads, while a thread
 * without a context still keeps an error of its own. ScopedGlobal sets up the table for one test,
 * and other threads have to attach to the same context before they use it. An error stays readable
 * until it is cleared or replaced, so tests that expect code 0 clear first. The log lives in a
 * file from the time its folder is set until it is closed.
 */
#include <gtest/gtest.h>
#include <regex>
#include <string>
#include <thread>
#include <vector>
#include <fstream>
#include <sstream>
#include <unistd.h>
#include "runtime/diag.h"
#include "runtime/dvkmalloc.h"
#include "runtime/global.h"
#include "testutil.h"

TEST(Errors, CwdIsAppendedOnlyToFileCodes) {
  ScopedGlobal g;
  char cwd[512];
  ASSERT_TRUE(getcwd(cwd, sizeof cwd));
  DVKERR(5, "Cannot open %s", "x.pdf");
  EXPECT_EQ(dvkErrorGetCode(), 5);
  EXPECT_EQ(std::string(dvkErrorGetMessage()), std::string("Cannot open x.pdf [CWD:") + cwd + "]");
  DVKERR(4, "%s", "Chain block");
  EXPECT_EQ(dvkErrorGetCode(), 4);
  EXPECT_STREQ(dvkErrorGetMessage(), "Chain block");
}

// A file error re-recorded with the message of the one below it names the folder once.
TEST(Errors, CwdIsAppendedOnceWhenAMessageIsPassedOn) {
  ScopedGlobal g;
  char cwd[512];
  ASSERT_TRUE(getcwd(cwd, sizeof cwd));
  DVKERR(5, "Cannot open %s", "x.pdf");
  // The copy keeps the format argument apart from the record that the next DVKERR writes.
  std::string lower = dvkErrorGetMessage();
  DVKERR(22, "Cannot save: %s", lower.c_str());
  std::string message = dvkErrorGetMessage();
  EXPECT_EQ(message, std::string("Cannot save: Cannot open x.pdf [CWD:") + cwd + "]");
  EXPECT_EQ(message.find("[CWD:"), message.rfind("[CWD:"));
}

TEST(Errors, FailedAllocationRecordsTheTag) {
  ScopedGlobal g;
  dvkErrorClear();
  // A request for 0 bytes gives null without recording an error, so a null pointer alone doesn't
  // mean that memory ran out; the code tells the two apart.
  EXPECT_EQ(dvkMalloc(0, "nothing"), nullptr);
  EXPECT_EQ(dvkErrorGetCode(), 0);
  // Makes the next allocation fail. The tag passed to dvkMalloc then becomes the message.
  dvkMallocFailAfter(1);
  EXPECT_EQ(dvkMalloc(16, "TransDef"), nullptr);
  EXPECT_EQ(dvkErrorGetCode(), 4);
  EXPECT_STREQ(dvkErrorGetMessage(), "TransDef");
}

TEST(Errors, ClearKeepsTheSlotAndLongMessagesAreCut) {
  ScopedGlobal g;
  DVKERR(12, "first");
  DVKErrorRecord* slot = dvkErrorFindSlot(pthread_self());
  dvkErrorClear();
  EXPECT_EQ(dvkErrorGetCode(), 0);
  EXPECT_EQ(slot->inUse, 0);
  std::string big(2000, 'x');
  DVKERR(12, "%s", big.c_str());
  // A cleared slot is free but can be claimed again, and with no other thread around the same
  // thread gets the same one back.
  EXPECT_EQ(dvkErrorFindSlot(pthread_self()), slot);
  EXPECT_EQ(dvkErrorGetCode(), 12);
  EXPECT_EQ(std::string(dvkErrorGetMessage()), big.substr(0, 1023));
}

// A clear that finds nothing recorded since the last one does nothing; each way of recording (a
// message, a failed allocation, a record another thread's claim took from this one) is cleared.
TEST(Errors, EveryRecordIsClearedAndRepeatedClearsKeepTheSlotFree) {
  ScopedGlobal g;
  DVKERR(12, "first");
  DVKErrorRecord* slot = dvkErrorFindSlot(pthread_self());
  dvkErrorClear();
  // The second clear has nothing to do; the allocation failure that follows must still be noticed
  // by the clear after it.
  dvkErrorClear();
  EXPECT_EQ(slot->inUse, 0);
  EXPECT_EQ(dvkErrorGetCode(), 0);
  dvkMallocFailAfter(1);
  EXPECT_EQ(dvkMalloc(16, "again"), nullptr);
  EXPECT_EQ(dvkErrorGetCode(), 4);
  dvkErrorClear();
  EXPECT_EQ(dvkErrorGetCode(), 0);
  // Another thread takes the freed record; this one's next error goes into a record of its own,
  // which a clear frees again without touching the other thread's error.
  DVKGlobal* context = dvkGlobalGet();
  std::thread([&] {
    dvkGlobalAttach(context);
    // The ids are made up, so one thread can claim as many slots as the table has. It is joined
    // before the next DVKERR, so the main thread meets the table in that state.
    for (int i = 0; i < DVK_ERROR_SLOTS; i++) dvkErrorFindSlot(pthread_t(1000 + i));
  }).join();
  DVKERR(21, "mine");
  DVKErrorRecord* mine = dvkErrorFindSlot(pthread_self());
  EXPECT_EQ(dvkErrorGetCode(), 21);
  dvkErrorClear();
  EXPECT_EQ(dvkErrorGetCode(), 0);
  // The lookup may give no slot here, in which case the code checks above are the whole test.
  if (mine) EXPECT_EQ(mine->inUse, 0);
}

// An error recorded where there is no table, cleared once a table has come and gone, is cleared
// where it was recorded.
TEST(Errors, ClearReachesTheRecordOfAThreadWithoutTable) {
  DVKERR(28, "before any table");
  {
    ScopedGlobal g;
    // Clears what this thread sees while the table exists. The error recorded outside it is
    // untouched, so code 28 shows again once the scope ends.
    dvkErrorClear();
    EXPECT_EQ(dvkErrorGetCode(), 0);
  }
  EXPECT_EQ(dvkErrorGetCode(), 28);
  // This clear must reach the older record even though the previous one worked on the table.
  dvkErrorClear();
  EXPECT_EQ(dvkErrorGetCode(), 0);
}

TEST(Errors, NinthThreadStillReadsBackItsFailure) {
  ScopedGlobal g;
  dvkErrorClear();  // frees the main thread's slot
  DVKGlobal* context = dvkGlobalGet();
  // Sized before the threads start, so each thread writes just its own element and no lock is
  // needed.
  std::vector<int> codes(9, -1);
  std::vector<std::string> messages(9);
  // Each thread records an error and keeps its slot until all nine have read back.
  pthread_barrier_t recorded;
  pthread_barrier_init(&recorded, nullptr, 9);
  std::vector<std::thread> threads;
  for (int i = 0; i < 9; i++) {
    threads.emplace_back([&, i] {
      dvkGlobalAttach(context);
      // The barrier is passed three times: nobody records before all are attached, nobody reads
      // before all have recorded, and nobody clears before all have read. All nine threads must
      // reach every wait, or the others hang.
      pthread_barrier_wait(&recorded);
      DVKERR(100 + i, "thread %d", i);
      pthread_barrier_wait(&recorded);
      codes[i] = dvkErrorGetCode();
      messages[i] = dvkErrorGetMessage();
      pthread_barrier_wait(&recorded);
      dvkErrorClear();
    });
  }
  for (auto& t : threads) t.join();
  // Destroyed after the joins, when no thread can still be waiting on it.
  pthread_barrier_destroy(&recorded);
  for (int i = 0; i < 9; i++) {
    EXPECT_EQ(codes[i], 100 + i);
    EXPECT_EQ(messages[i], "thread " + std::to_string(i));
  }
}

// The thread never attaches to a context, so its error can't depend on the table.
TEST(Errors, ThreadWithoutContextKeepsItsOwnError) {
  std::thread([] {
    DVKERR(21, "underflow");
    EXPECT_EQ(dvkErrorGetCode(), 21);
    dvkErrorClear();
    EXPECT_EQ(dvkErrorGetCode(), 0);
  }).join();
}

TEST(Errors, CodeTexts) {
  struct Case { int code; const char* text; } cases[] = {
      {0, ""}, {4, "Out of memory"}, {29, "Mismatch"}, {31, "Cancel"}, {58, "Would Block"},
      {68, "TIFF export Error"}, {38, "(Unknown)"}, {69, "not available in this version"}, {70, "(Unknown)"}, {-1, "(Unknown)"},
  };
  // Code 38 is a gap inside the known range, while 70 and -1 lie just outside its ends; all three
  // get the same text.
  for (const Case& c : cases) EXPECT_STREQ(dvkErrorCodeText(c.code), c.text) << c.code;
}

TEST(Errors, CodeOrFallbackAndNotInVersion) {
  ScopedGlobal g;
  dvkErrorClear();
  EXPECT_EQ(dvkErrorCodeOr(4), 4);  // nothing recorded: never success
  EXPECT_EQ(dvkErrorNotInVersion("zpSomething"), DVK_ERR_NOT_IN_VERSION);
  // With an error recorded, the fallback of 4 is ignored.
  EXPECT_EQ(dvkErrorCodeOr(4), DVK_ERR_NOT_IN_VERSION);
  EXPECT_STREQ(dvkErrorGetMessage(), "zpSomething: not available in this version");
  dvkErrorClear();
}

TEST(Log, LineFormatAndDeletionAtExit) {
  ScopedGlobal g;
  TempDir dir;
  EXPECT_STREQ(dvkDiagGetLogPath(), "");
  dvkDiagSetLogPath(dir.path.c_str());
  std::string path = dir.file("pallex_1.txt");
  EXPECT_EQ(std::string(dvkDiagGetLogPath()), path);
  // The two calls use different path separators, and the log must cut the folder off in both
  // cases.
  dvkDiagLog("C:\\src\\file.c", 76, "dvkFOpen", "opened %d files", 3);
  dvkDiagLog("/src/other.cpp", 5, "f", "second");
  // The file is read before the log is closed, so each line must already have reached it; closing
  // deletes the file.
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  // The time is matched as digits alone, so the test doesn't depend on the clock.
  std::regex expected(R"(^\d\d:\d\d \[file\.c:76:dvkFOpen\] opened 3 files\n\d\d:\d\d \[other\.cpp:5:f\] second\n$)");
  EXPECT_TRUE(std::regex_match(text.str(), expected)) << text.str();
  dvkDiagCloseLog();
  EXPECT_NE(access(path.c_str(), F_OK), 0);
  EXPECT_STREQ(dvkDiagGetLogPath(), "");
}

TEST(Log, OverlongFolderLeavesNoPath) {
  // A path that is too long is dropped as a whole, not cut to a shorter one that would name
  // another place.
  std::string folder(600, 'a');
  dvkDiagSetLogPath(folder.c_str());
  EXPECT_STREQ(dvkDiagGetLogPath(), "");
}

TEST(Format, Thousands) {
  struct Case { uint32_t value; const char* text; } cases[] = {
      {0, "0"}, {100, "100"}, {999, "999"}, {1000, "1,000"}, {1234567, "1,234,567"},
      {4294967295u, "4,294,967,295"},
  };
  for (const Case& c : cases) {
    // The longest result has 10 digits and 3 commas, which with the ending zero fills the 14 bytes
    // exactly.
    char buffer[14];
    EXPECT_STREQ(dvkFormatThousands(buffer, c.value), c.text);
  }
}

TEST(Format, WebAddress) {
  // The whole text must be an address: leading words or a space inside refuse it. Case doesn't
  // matter, a plain http prefix is accepted and an https one is not, and null counts as no
  // address.
  struct Case { const char* text; int expected; } cases[] = {
      {"www.example.com", 1}, {"WWW.EXAMPLE.COM", 1}, {"http://www.example.com", 1},
      {"www.example", 0}, {"www.exa mple.com", 0}, {"go to www.example.com", 0},
      {"www.a.b", 0} /* too short */, {"www.tavelo-pdf.org/a_b", 1}, {nullptr, 0},
      {"https://www.example.com", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(dvkIsWebAddress(c.text), c.expected) << (c.text ? c.text : "NULL");
}
