// The crash report's writer: once per process, mode 0600 whatever was there, never through a
// link, and nothing before it is armed. Each case runs in a child process of its own, since the
// one-shot state is the process's.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "platform/crashreport.h"
#include "testutil.h"
#include "tool_testutil.h"

namespace {
// Runs body in a child; its exit status (body's answer: 0 for true).
int inChild(const std::function<bool()>& body) {
  const pid_t pid = fork();
  if (pid == 0) _exit(body() ? 0 : 1);
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
}  // namespace

TEST(CrashReport, WrittenOnceWithMode0600AndTheHeader) {
  TempDir dir;
  const std::string report = dir.file(kCrashReportName);
  // An older report with other rights is replaced and takes 0600.
  writeFile(report, "old report that is longer than the new one ..............................................");
  chmod(report.c_str(), 0644);
  EXPECT_EQ(inChild([&] {
              return platformCrashReportArm(dir.path.c_str(), "Product 1.2.3\n\n") &&
                     platformCrashReportWrite(11, reinterpret_cast<void*>(0x1234)) &&
                     !platformCrashReportWrite(6, nullptr);
            }),
            0);
  struct stat info {};
  ASSERT_EQ(stat(report.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  const std::string text = readFile(report);
  EXPECT_EQ(text.rfind("Product 1.2.3\n\nSignal = 11 (SIGSEGV)\nCrashAddress = 0000000000001234\n\nBacktrace:\nCaller = ", 0), 0u)
      << text;
  EXPECT_EQ(text.find("old report"), std::string::npos);
  EXPECT_EQ(text.find("Signal = 6"), std::string::npos);
  EXPECT_NE(text.find("===== [end of ERRORLOG.TXT] =====\n"), std::string::npos);
}

TEST(CrashReport, NothingUnarmedAndNoLinkFollowed) {
  TempDir dir;
  EXPECT_EQ(inChild([] { return !platformCrashReportWrite(11, nullptr); }), 0);
  EXPECT_FALSE(exists(dir.file(kCrashReportName)));
  const std::string elsewhere = dir.file("elsewhere.txt");
  writeFile(elsewhere, "kept");
  ASSERT_EQ(symlink(elsewhere.c_str(), dir.file(kCrashReportName).c_str()), 0);
  EXPECT_EQ(inChild([&] { return platformCrashReportArm(dir.path.c_str(), "h\n") && !platformCrashReportWrite(11, nullptr); }),
            0);
  EXPECT_EQ(readFile(elsewhere), "kept");
  // A folder whose path does not fit is refused at once.
  EXPECT_FALSE(platformCrashReportArm(std::string(600, 'x').c_str(), "h\n"));
}
