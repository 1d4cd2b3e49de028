/*
 * Exercises the temporary-file functions on the real file system, with XDG_RUNTIME_DIR pointed at
 * a directory of the test's own before the first call. The functions take no handle, so the list
 * of created paths is state shared by the whole process and carries over between tests. Each test
 * therefore creates, checks modes and existence on disk, and runs the cleanup after its last
 * successful creation.
 */
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include "platform/tempfiles.h"
#include "testutil.h"

namespace fs = std::filesystem;

namespace {


// Uses lstat so that a symbolic link shows as a link, not as its target. A failed lookup gives 0,
// which fails the type checks and the permission comparisons alike.
mode_t modeOf(const std::string& path) {
  struct stat status;
  return lstat(path.c_str(), &status) == 0 ? status.st_mode : 0;
}
}  // namespace

TEST(TempFiles, CreatedFilesArePrivateUniqueAndCleanedUp) {
  TempDir runtime;
  ScopedEnv env("XDG_RUNTIME_DIR", runtime.path.c_str());
  char folder[512];
  ASSERT_EQ(platTempFolder(folder, sizeof folder), 0);
  EXPECT_EQ(std::string(folder), runtime.path + "/taveloPDF");
  EXPECT_EQ(modeOf(folder) & 0777, 0700u);

  char first[512], second[512];
  // Counted relative to the start, since earlier tests in the process may have left entries.
  size_t before = platTempFileCount();
  ASSERT_EQ(platTempFileCreate(nullptr, first, sizeof first, nullptr), 0);
  ASSERT_EQ(platTempFileCreate(".png", second, sizeof second, nullptr), 0);
  EXPECT_STRNE(first, second);
  EXPECT_EQ(platTempFileCount(), before + 2);
  std::string prefix = std::string(folder) + "/mvtv" + std::to_string(getpid()) + "-";
  // A search from position 0 can match only at the start, so 0 means "begins with": process 4321
  // needs names starting "mvtv4321-".
  EXPECT_EQ(std::string(first).rfind(prefix, 0), 0u) << first;
  EXPECT_EQ(fs::path(second).extension(), ".png");
  for (const char* path : {first, second}) {
    EXPECT_TRUE(S_ISREG(modeOf(path)));
    EXPECT_EQ(modeOf(path) & 0777, 0600u);
  }
  // A private folder for a file with a name of its own goes with what it holds.
  char own[512];
  ASSERT_EQ(platTempFolderCreate(own, sizeof own), 0);
  EXPECT_EQ(std::string(own).rfind(prefix, 0), 0u) << own;
  EXPECT_TRUE(S_ISDIR(modeOf(own)));
  EXPECT_EQ(modeOf(own) & 0777, 0700u);
  // The unnamed stream closes at the end of this statement, so cleanup meets a folder that is not
  // empty, which a plain rmdir would refuse.
  std::ofstream(std::string(own) + "/Report.pdf") << "%PDF-1.4";
  platTempFilesCleanup();
  EXPECT_FALSE(fs::exists(first));
  EXPECT_FALSE(fs::exists(second));
  EXPECT_FALSE(fs::exists(own));
  EXPECT_EQ(platTempFileCount(), 0u);
}

TEST(TempFiles, DescriptorsForgettingAndBadArguments) {
  TempDir runtime;
  ScopedEnv env("XDG_RUNTIME_DIR", runtime.path.c_str());
  char path[512];
  int fd = -1;
  ASSERT_EQ(platTempFileCreate(nullptr, path, sizeof path, &fd), 0);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(fcntl(fd, F_GETFD) & FD_CLOEXEC, FD_CLOEXEC);
  EXPECT_EQ(write(fd, "abc", 3), 3);
  close(fd);
  EXPECT_EQ(fs::file_size(path), 3u);

  char kept[512];
  ASSERT_EQ(platTempFileCreate(nullptr, kept, sizeof kept, nullptr), 0);
  // The first call drops the path from the list and the second finds nothing, hence 1 then 0.
  // Cleanup then passes the file over, so the test unlinks it itself.
  EXPECT_EQ(platTempFileForget(kept), 1);
  EXPECT_EQ(platTempFileForget(kept), 0);
  platTempFilesCleanup();
  EXPECT_FALSE(fs::exists(path));
  EXPECT_TRUE(fs::exists(kept));
  unlink(kept);

  char tiny[10];
  EXPECT_EQ(platTempFileCreate(nullptr, tiny, sizeof tiny, &fd), ENAMETOOLONG);
  // fd still held the number of the closed descriptor, so -1 shows that a failed call overwrites
  // it.
  EXPECT_EQ(fd, -1);
  EXPECT_TRUE(fs::is_empty(runtime.path + "/taveloPDF"));  // nothing left behind
  EXPECT_EQ(platTempFileCreate("/../x", path, sizeof path, nullptr), EINVAL);
  EXPECT_EQ(platTempFileCreate(nullptr, nullptr, 10, nullptr), EINVAL);
  EXPECT_EQ(platTempFolder(nullptr, 10), EINVAL);
}

TEST(TempFiles, UntrustedFoldersAreNotUsed) {
  TempDir runtime, tmp, elsewhere;
  ScopedEnv env("XDG_RUNTIME_DIR", runtime.path.c_str());
  ScopedEnv tmpEnv("TMPDIR", tmp.path.c_str());
  // A link planted where the folder should be is refused; the next candidate is used.
  ASSERT_EQ(symlink(elsewhere.path.c_str(), (runtime.path + "/taveloPDF").c_str()), 0);
  char folder[512];
  ASSERT_EQ(platTempFolder(folder, sizeof folder), 0);
  EXPECT_EQ(std::string(folder), tmp.path + "/taveloPDF-" + std::to_string(geteuid()));

  // A folder of ours that others can read is closed to them.
  ASSERT_EQ(chmod(folder, 0777), 0);
  ASSERT_EQ(platTempFolder(folder, sizeof folder), 0);
  EXPECT_EQ(modeOf(folder) & 0777, 0700u);

  // Giving a folder away takes root, so other users skip this part.
  if (geteuid() == 0) {
    // A folder that belongs to someone else is refused as well.
    ASSERT_EQ(chown(folder, 65534, 65534), 0);
    char other[512];
    ASSERT_EQ(platTempFolder(other, sizeof other), 0);
    EXPECT_STRNE(other, folder);
    ASSERT_EQ(chown(folder, 0, 0), 0);
  }
  char path[512];
  ASSERT_EQ(platTempFileCreate(nullptr, path, sizeof path, nullptr), 0);
  EXPECT_TRUE(fs::is_empty(elsewhere.path));
  platTempFilesCleanup();
}

TEST(TempFiles, AForkedChildNeverDeletesTheParentsFiles) {
  TempDir runtime;
  ScopedEnv env("XDG_RUNTIME_DIR", runtime.path.c_str());
  char path[512];
  ASSERT_EQ(platTempFileCreate(nullptr, path, sizeof path, nullptr), 0);
  // The child gets a copy of the parent's memory, including the list of paths.
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    platTempFilesCleanup();
    // Skips exit handlers and destructors, which would otherwise run in the child too.
    _exit(0);
  }
  int status = 0;
  // Without this wait the file could be checked before the child's cleanup had run.
  waitpid(child, &status, 0);
  EXPECT_TRUE(fs::exists(path));
  platTempFilesCleanup();
  EXPECT_FALSE(fs::exists(path));
}
