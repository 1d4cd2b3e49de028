// Random values and running outside programs.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <set>
#include <string>

#include "runtime/command.h"
#include "runtime/diag.h"
#include "runtime/randname.h"
#include "runtime/utils.h"
#include "testutil.h"

namespace {

// The error state is cleared before each test, so an error code checked later was set by that
// test's own calls.
struct SystemUtils : ::testing::Test {
  ScopedGlobal global;
  void SetUp() override { dvkErrorClear(); }
};

TEST_F(SystemUtils, RandomValuesVary) {
  std::set<uint32_t> seen;
  for (int i = 0; i < 64; i++) seen.insert(dvkRandom());
  // More than 60 distinct values out of 64 tolerates up to three repeats, so a chance collision
  // does not fail the test.
  EXPECT_GT(seen.size(), 60u);
  EXPECT_EQ(dvkErrorGetCode(), 0);

  unsigned char a[32] = {}, b[32] = {};
  ASSERT_EQ(dvkRandomBytes(a, sizeof a), 0);
  ASSERT_EQ(dvkRandomBytes(b, sizeof b), 0);
  EXPECT_NE(memcmp(a, b, sizeof a), 0);
  // A null buffer is accepted when no bytes are wanted and refused as soon as the count is above
  // zero.
  EXPECT_EQ(dvkRandomBytes(nullptr, 0), 0);
  EXPECT_EQ(dvkRandomBytes(nullptr, 4), DVK_ERR_INVALID_ARG);
}

TEST_F(SystemUtils, RandomNames) {
  char name[9];
  // The letter "z" is not in the name alphabet, so a byte the call failed to write would be found
  // by strchr below. The size counts the terminator: 9 bytes give 8 letters.
  memset(name, 'z', sizeof name);
  ASSERT_EQ(dvkRandomName(name, sizeof name), 0);
  EXPECT_EQ(strlen(name), 8u);
  EXPECT_EQ(dvkIsNameString(name), 1);
  EXPECT_EQ(strchr(name, 'z'), nullptr);

  // Over many characters every letter of the alphabet turns up, and nothing else.
  char longName[4001];
  ASSERT_EQ(dvkRandomName(longName, sizeof longName), 0);
  std::set<char> letters(longName, longName + 4000);
  // With 4000 draws from 53 entries each letter is expected about 75 times, so a missing one is
  // practically impossible.
  EXPECT_EQ(letters.size(), 52u);  // 53 entries, "j" twice
  EXPECT_EQ(dvkIsNameString(longName), 1);

  // Room for one byte means room for the terminator only, and the name is empty.
  char one[1] = {'x'};
  EXPECT_EQ(dvkRandomName(one, 1), 0);
  EXPECT_EQ(one[0], 0);
}

TEST_F(SystemUtils, NameStringAlphabet) {
  EXPECT_EQ(dvkIsNameString("_abcXYZ"), 1);
  EXPECT_EQ(dvkIsNameString(""), 1);
  EXPECT_EQ(dvkIsNameString("abz"), 0);  // no "z" in the alphabet
  EXPECT_EQ(dvkIsNameString("ab1"), 0);
  EXPECT_EQ(dvkIsNameString(nullptr), 0);
}

TEST_F(SystemUtils, RunCommandReportsTheOutcome) {
  const char* ok[] = {"/bin/true", nullptr};
  EXPECT_EQ(dvkRunCommand(ok), 0);

  // The program's exit status does not become the return value; it appears only in the message
  // text.
  const char* three[] = {"/bin/sh", "-c", "exit 3", nullptr};
  EXPECT_EQ(dvkRunCommand(three), DVK_ERR_SYSTEM);
  EXPECT_EQ(dvkErrorGetCode(), DVK_ERR_SYSTEM);
  EXPECT_NE(strstr(dvkErrorGetMessage(), "3"), nullptr);

  // Without this, the code left by the "exit 3" run would satisfy the check below.
  dvkErrorClear();
  const char* missing[] = {"/nonexistent/program", nullptr};
  EXPECT_EQ(dvkRunCommand(missing), DVK_ERR_SYSTEM);
  EXPECT_EQ(dvkErrorGetCode(), DVK_ERR_SYSTEM);

  const char* none[] = {nullptr};
  EXPECT_EQ(dvkRunCommand(none), DVK_ERR_INVALID_ARG);
  EXPECT_EQ(dvkRunCommand(nullptr), DVK_ERR_INVALID_ARG);
}

TEST_F(SystemUtils, RunCommandPassesArgumentsVerbatim) {
  TempDir dir;
  // touch creates a file named exactly by its argument: a shell would have expanded all of this.
  std::string name = dir.file("a;b $(echo x) `id` *|&>c 'q\" \\n");
  const char* argv[] = {"touch", name.c_str(), nullptr};
  ASSERT_EQ(dvkRunCommand(argv), 0);
  EXPECT_TRUE(std::ifstream(name).good());
}

TEST_F(SystemUtils, RunCommandTimesOutAfterEightSeconds) {
  const char* argv[] = {"/bin/sleep", "30", nullptr};
  time_t start = time(nullptr);
  // The return value and the recorded error code are both 60 on a timeout. The child would sleep
  // 30 seconds, so an elapsed time of at most 20 shows that the wait was cut short. The bounds are
  // loose because time() counts whole seconds.
  EXPECT_EQ(dvkRunCommand(argv), 60);
  time_t elapsed = time(nullptr) - start;
  EXPECT_EQ(dvkErrorGetCode(), 60);
  EXPECT_GE(elapsed, 7);
  EXPECT_LE(elapsed, 20);
}

}  // namespace
