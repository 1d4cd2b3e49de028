// Starting outside programs: argument vectors, exit codes and the time-out.
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/process.h"
#include "testutil.h"
#include "tool_testutil.h"

namespace {

TEST(Process, ExitStatusIsReported) {
  const char* ok[] = {"/bin/sh", "-c", "exit 0", nullptr};
  int status = -5;
  EXPECT_EQ(platformRunProcess(ok, 5000, nullptr, &status, nullptr), PLATFORM_PROCESS_EXITED);
  EXPECT_EQ(status, 0);
  const char* three[] = {"/bin/sh", "-c", "exit 3", nullptr};
  EXPECT_EQ(platformRunProcess(three, 5000, nullptr, &status, nullptr), PLATFORM_PROCESS_EXITED);
  EXPECT_EQ(status, 3);
  const char* killed[] = {"/bin/sh", "-c", "kill -TERM $$", nullptr};
  EXPECT_EQ(platformRunProcess(killed, 5000, nullptr, &status, nullptr), PLATFORM_PROCESS_SIGNALLED);
  EXPECT_EQ(status, SIGTERM);
}

TEST(Process, MissingProgramFailsToStart) {
  const char* argv[] = {"/nonexistent/tool", nullptr};
  int err = 0;
  EXPECT_EQ(platformRunProcess(argv, 1000, nullptr, nullptr, &err), PLATFORM_PROCESS_SPAWN_FAILED);
  EXPECT_EQ(err, ENOENT);
  const char* inPath[] = {"no-such-program-tavelo", nullptr};
  EXPECT_EQ(platformRunProcess(inPath, 1000, nullptr, nullptr, &err), PLATFORM_PROCESS_SPAWN_FAILED);
  const char* empty[] = {nullptr};
  EXPECT_EQ(platformRunProcess(empty, 1000, nullptr, nullptr, &err), PLATFORM_PROCESS_SPAWN_FAILED);
  EXPECT_EQ(platformRunProcess(nullptr, 1000, nullptr, nullptr, nullptr), PLATFORM_PROCESS_SPAWN_FAILED);
}

TEST(Process, ArgumentsArriveVerbatim) {
  TempDir dir;
  std::string out = dir.file("out.txt");
  const char* tricky = "a;b $(echo x) `id` *|&>c 'q\" \\n $HOME";
  const char* argv[] = {"printf", "%s|%s", tricky, "", nullptr};
  int status = -1;
  ASSERT_EQ(platformRunProcess(argv, 5000, out.c_str(), &status, nullptr), PLATFORM_PROCESS_EXITED);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(readFile(out), std::string(tricky) + "|");
}

TEST(Process, StandardInputIsEmpty) {
  TempDir dir;
  std::string out = dir.file("out.txt");
  const char* argv[] = {"/bin/cat", nullptr};  // would wait forever on an inherited terminal
  int status = -1;
  ASSERT_EQ(platformRunProcess(argv, 5000, out.c_str(), &status, nullptr), PLATFORM_PROCESS_EXITED);
  EXPECT_EQ(readFile(out), "");
}

// The children of this process (all its threads) that are zombie shells, from /proc.
int zombieShells() {
  int zombies = 0;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream children(task.path() / "children");
    pid_t child = 0;
    while (children >> child) {
      std::ifstream stat("/proc/" + std::to_string(child) + "/stat");
      std::string pid, comm, state;
      if (stat >> pid >> comm >> state && comm == "(sh)" && state == "Z") zombies++;
    }
  }
  return zombies;
}

TEST(Process, TimeOutKillsTheProgramAndWhatItStarted) {
  TempDir dir;
  std::string marker = dir.file("late");
  // The child shell starts a grandchild that would write the marker after two seconds.
  std::string script = "(sleep 2; echo late > '" + marker + "') & sleep 30";
  const char* argv[] = {"/bin/sh", "-c", script.c_str(), nullptr};
  struct timespec t0, t1;
  clock_gettime(CLOCK_MONOTONIC, &t0);
  EXPECT_EQ(platformRunProcess(argv, 300, nullptr, nullptr, nullptr), PLATFORM_PROCESS_TIMEOUT);
  clock_gettime(CLOCK_MONOTONIC, &t1);
  EXPECT_LT(t1.tv_sec - t0.tv_sec, 10);
  // The killed child was reaped: no zombie shell is left among our children (other children, such
  // as a helper the toolkit's libraries start, are not ours to judge).
  EXPECT_EQ(zombieShells(), 0);
  struct timespec pause = {2, 500000000};
  nanosleep(&pause, nullptr);
  EXPECT_FALSE(std::ifstream(marker).good());
}

TEST(Process, NoTimeOutWaitsForTheEnd) {
  const char* argv[] = {"/bin/sh", "-c", "sleep 0.2; exit 7", nullptr};
  int status = -1;
  EXPECT_EQ(platformRunProcess(argv, -1, nullptr, &status, nullptr), PLATFORM_PROCESS_EXITED);
  EXPECT_EQ(status, 7);
}

}  // namespace
