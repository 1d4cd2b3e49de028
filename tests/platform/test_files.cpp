/*
 * Checks the file wrappers at their edges: close-on-exec descriptors, null or empty arguments,
 * which part of a path stopped platMakeFolders, and buffers too small for the current folder.
 */
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>
#include <cerrno>
#include <climits>
#include <filesystem>
#include <fstream>
#include <string>
#include "platform/files.h"
#include "testutil.h"

namespace fs = std::filesystem;

TEST(PlatformFiles, DescriptorsAreCloseOnExec) {
  TempDir dir;
  std::string path = dir.file("f");
  FILE* file = platFileOpen(path.c_str(), "w");
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(fcntl(fileno(file), F_GETFD) & FD_CLOEXEC, FD_CLOEXEC);
  fclose(file);
  int fd = platFileOpenRead(path.c_str());
  ASSERT_GE(fd, 0);
  EXPECT_EQ(fcntl(fd, F_GETFD) & FD_CLOEXEC, FD_CLOEXEC);
  close(fd);
  EXPECT_EQ(platFileOpen(nullptr, "r"), nullptr);
  EXPECT_EQ(platFileOpen(path.c_str(), ""), nullptr);
  EXPECT_EQ(platFileOpenRead(nullptr), -1);
  EXPECT_EQ(errno, EINVAL);
  struct stat status;
  EXPECT_EQ(platStat(nullptr, &status), -1);
  EXPECT_EQ(platUnlink(nullptr), -1);
  EXPECT_EQ(platRename(path.c_str(), nullptr), -1);
}

TEST(PlatformFiles, MakeFoldersReportsWhatFailed) {
  TempDir dir;
  char failed[512];
  // Doubled and trailing slashes add no folder of their own, and success leaves failed empty.
  EXPECT_EQ(platMakeFolders((dir.path + "/a/b//c/").c_str(), 0755, failed, sizeof failed), 0);
  EXPECT_TRUE(fs::is_directory(dir.path + "/a/b/c"));
  EXPECT_STREQ(failed, "");
  std::ofstream(dir.file("file")) << "x";
  EXPECT_EQ(platMakeFolders((dir.path + "/file/sub").c_str(), 0755, failed, sizeof failed), ENOTDIR);
  // The path reported is the part that stands in the way, not the whole path asked for.
  EXPECT_EQ(std::string(failed), dir.path + "/file");
  // A dangling link in the way cannot become a folder.
  ASSERT_EQ(symlink("/nonexistent/x", dir.file("dangling").c_str()), 0);
  EXPECT_EQ(platMakeFolders((dir.path + "/dangling/sub").c_str(), 0755, failed, sizeof failed), ENOTDIR);
  // Null and "/" leave nothing to create, which counts as success; the failure buffer may be left
  // out.
  EXPECT_EQ(platMakeFolders(nullptr, 0755, nullptr, 0), 0);
  EXPECT_EQ(platMakeFolders("/", 0755, nullptr, 0), 0);
}

TEST(PlatformFiles, CurrentFolder) {
  TempDir dir;
  char before[PATH_MAX];
  // The current folder belongs to the whole process, so it is noted here and set back before the
  // temporary folder goes.
  ASSERT_EQ(platGetCurrentFolder(before, sizeof before), 0);
  ASSERT_EQ(platSetCurrentFolder(dir.path.c_str()), 0);
  char now[PATH_MAX];
  EXPECT_EQ(platGetCurrentFolder(now, sizeof now), 0);
  // Both sides are resolved first, since the system may report the folder without the links that
  // dir.path goes through.
  EXPECT_EQ(fs::canonical(now), fs::canonical(dir.path));
  char tiny[2];
  EXPECT_EQ(platGetCurrentFolder(tiny, sizeof tiny), ERANGE);
  EXPECT_EQ(platGetCurrentFolder(nullptr, 10), EINVAL);
  ASSERT_EQ(platSetCurrentFolder(before), 0);
  EXPECT_EQ(platSetCurrentFolder(nullptr), -1);
}
