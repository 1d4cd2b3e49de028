/*
 * Exercises the file layer on real files in a temporary folder: opening, deleting, renaming,
 * sizes, reading, folder trees, listing, copying, temporary files and the building of names.
 * Result conventions differ between the calls: some return 0 or an error code, others a count, a
 * pointer or a yes/no, and some failures are returned without being recorded. A recorded error
 * stays until it is cleared, so tests clear it before checking that a call records nothing.
 * Copying also takes a progress object, whose callbacks count the blocks and can stop the copy.
 */
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>
#include "platform/tempfiles.h"
#include "runtime/diag.h"
#include "runtime/dvkbuffer.h"
#include "runtime/dvkmalloc.h"
#include "runtime/dvkprogress.h"
#include "runtime/file.h"
#include "runtime/global.h"
#include "runtime/ichar.h"
#include "testutil.h"
#include "tool_testutil.h"

namespace fs = std::filesystem;

namespace {

struct FileTest : ::testing::Test {
  ScopedGlobal global;
  TempDir dir;
  void SetUp() override {
    // A fatal failure here skips the test body. With an empty path, names such as dir.path +
    // "/tree" would point into the root folder.
    ASSERT_FALSE(dir.path.empty());
    dvkErrorClear();
  }
};

// Splits the zero-terminated paths that dvkListFiles puts into the buffer. The buffer length
// includes the terminators, so steps of strlen + 1 land exactly on end. The result is sorted
// because a folder is read in no fixed order; in byte order "B.PDF" comes before "a.pdf".
std::vector<std::string> paths(DVKBuffer* buffer) {
  std::vector<std::string> result;
  const char* p = dvkBufferGetData(buffer);
  const char* end = p + dvkBufferGetLength(buffer);
  while (p < end) {
    result.push_back(p);
    p += strlen(p) + 1;
  }
  std::sort(result.begin(), result.end());
  return result;
}
}  // namespace

TEST_F(FileTest, OpenWritesAreLoggedAndFailuresRecorded) {
  dvkDiagSetLogPath(dir.path.c_str());
  std::string log = dvkDiagGetLogPath();
  std::string path = dir.file("out.txt");
  FILE* file = dvkFOpen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(fcntl(fileno(file), F_GETFD) & FD_CLOEXEC, FD_CLOEXEC);  // never inherited by started programs
  fputs("hi", file);
  fclose(file);
  file = dvkFOpen(path.c_str(), "rb");  // reading is not logged
  ASSERT_NE(file, nullptr);
  fclose(file);

  std::string missing = dir.file("none/x.txt");
  EXPECT_EQ(dvkFOpen(missing.c_str(), "r"), nullptr);
  EXPECT_EQ(dvkErrorGetCode(), 5);
  // rfind with position 0 can match at the start of the text and nowhere else, so this tests a
  // prefix and leaves the rest of the message open.
  EXPECT_EQ(std::string(dvkErrorGetMessage()).rfind("No such file or directory: " + missing, 0), 0u);
  EXPECT_EQ(dvkFOpen(nullptr, "r"), nullptr);
  EXPECT_EQ(dvkFOpen(path.c_str(), nullptr), nullptr);

  // A missing file gives 2 and, as checked below, no log entry, while the successful delete is
  // logged.
  EXPECT_EQ(dvkUnlink(dir.file("never.txt").c_str()), 2);
  EXPECT_EQ(dvkUnlink(path.c_str()), 0);
  EXPECT_FALSE(fs::exists(path));

  // The log is read while it is still open, so its entries must have reached the file by now.
  std::string text = readFile(log);
  EXPECT_NE(text.find("(\"" + path + "\", \"wb\")"), std::string::npos) << text;
  EXPECT_EQ(text.find("\"rb\""), std::string::npos) << text;
  EXPECT_NE(text.find("(\"" + missing + "\", \"r\") = No such file or directory"), std::string::npos) << text;
  EXPECT_NE(text.find("(" + path + ")"), std::string::npos) << text;
  EXPECT_EQ(text.find("never.txt"), std::string::npos) << text;
  dvkDiagCloseLog();
}

TEST_F(FileTest, UnlinkRenameAndFolders) {
  std::string a = dir.file("a.txt"), b = dir.file("b.txt"), sub = dir.file("sub");
  writeFile(a, "x");
  EXPECT_EQ(dvkRename(b.c_str(), a.c_str()), 0);  // the new path comes first
  EXPECT_TRUE(fs::exists(b));
  EXPECT_FALSE(fs::exists(a));
  // The first rename moved a.txt away, so the same call now has no source.
  EXPECT_EQ(dvkRename(b.c_str(), a.c_str()), -1);
  EXPECT_EQ(dvkErrorGetCode(), 5);
  EXPECT_EQ(std::string(dvkErrorGetMessage()).rfind("Unable to rename file, No such file", 0), 0u);

  EXPECT_EQ(dvkMkdir(sub.c_str()), 0);
  EXPECT_EQ(dvkIsFolder(sub.c_str()), 1);
  EXPECT_EQ(dvkIsFolder(b.c_str()), 0);
  EXPECT_EQ(dvkUnlink(sub.c_str()), -1);  // a folder is not deleted as a file
  EXPECT_EQ(dvkRmdir(sub.c_str()), 0);
  EXPECT_EQ(dvkFileExists(sub.c_str()), 0);
  EXPECT_EQ(dvkFileExists(b.c_str()), 1);
  EXPECT_EQ(dvkFileExists(nullptr), 0);

  // A dangling link exists as a name and can be deleted.
  std::string link = dir.file("dangling");
  // The target does not exist, so a check that follows links would take the name for missing and
  // give 2. Deleting has to look at the link itself.
  ASSERT_EQ(symlink("/nonexistent/target", link.c_str()), 0);
  EXPECT_EQ(dvkUnlink(link.c_str()), 0);
  EXPECT_EQ(dvkUnlink(nullptr), 2);

  std::u16string wide = u"\u00e9t\u00e9.txt";
  std::string utf8 = dir.file("\xc3\xa9t\xc3\xa9.txt");
  writeFile(utf8, "x");
  // Widening the folder byte by byte is correct as long as its path is ASCII.
  std::u16string widePath = std::u16string(dir.path.begin(), dir.path.end()) + u"/" + wide;
  EXPECT_EQ(dvkUnlinkIstr(widePath.c_str()), 0);
  EXPECT_FALSE(fs::exists(utf8));
  EXPECT_EQ(dvkUnlinkIstr(nullptr), -1);
}

TEST_F(FileTest, SizesAndTimes) {
  std::string empty = dir.file("empty"), data = dir.file("data"), big = dir.file("big");
  writeFile(empty, "");
  writeFile(data, "12345");
  // 0 is also the result for a failure, so the error code is what tells an empty file from a
  // missing one.
  EXPECT_EQ(dvkFileSize(empty.c_str()), 0);
  EXPECT_EQ(dvkErrorGetCode(), 0);
  EXPECT_EQ(dvkFileSize(data.c_str()), 5);

  // A sparse file past 4 GiB reports its real size.
  int fd = open(big.c_str(), O_CREAT | O_WRONLY, 0600);
  ASSERT_GE(fd, 0);
  // 4 * 2^30 + 17 bytes; cut to 32 bits this size would read as 17.
  const int64_t bigSize = (int64_t(4) << 30) + 17;
  // Extends the file without writing data, so the test needs hardly any disk space.
  ASSERT_EQ(ftruncate(fd, bigSize), 0);
  close(fd);
  EXPECT_EQ(dvkFileSize(big.c_str()), bigSize);

  std::string missing = dir.file("missing");
  EXPECT_EQ(dvkFileSize(missing.c_str()), 0);
  EXPECT_EQ(dvkErrorGetCode(), 5);
  EXPECT_EQ(std::string(dvkErrorGetMessage()).rfind("Open failed on '" + missing + "'; reason 'No such file", 0), 0u);
  dvkErrorClear();
  EXPECT_EQ(dvkFileSize(dir.path.c_str()), 0);  // a folder has no file size
  EXPECT_EQ(dvkErrorGetCode(), 5);
  EXPECT_EQ(dvkFileSize(nullptr), 0);

  int64_t when = 0;
  struct stat status;
  ASSERT_EQ(dvkStat(data.c_str(), &status), 0);
  EXPECT_EQ(dvkFileModTime(data.c_str(), &when), 0);
  EXPECT_EQ(when, static_cast<int64_t>(status.st_mtime));
  dvkErrorClear();
  // The code is returned to the caller directly and not recorded, unlike the failure of
  // dvkFileSize above.
  EXPECT_EQ(dvkFileModTime(missing.c_str(), &when), 5);
  EXPECT_EQ(dvkErrorGetCode(), 0);  // nothing recorded

  int rd = dvkOpen(data.c_str());
  ASSERT_GE(rd, 0);
  close(rd);
  EXPECT_EQ(dvkOpen(missing.c_str()), -1);
}

TEST_F(FileTest, ReadLineReturnsWholeLinesOfAnyLength) {
  std::string longLine(1000, 'L');
  // The explicit length 4 keeps the zero byte inside the line; built from the bare literal the
  // string would end after "a".
  std::string content = "first\n" + longLine + "\n" + std::string("a\0b\n", 4) + "\nlast";
  std::string path = dir.file("lines");
  writeFile(path, content);
  FILE* file = fopen(path.c_str(), "rb");
  ASSERT_NE(file, nullptr);
  // The last line has no newline and comes back without one. After it, two more calls give an
  // empty string with length 0 instead of null, so a reading loop must end on the length.
  std::vector<std::string> expected = {"first\n", longLine + "\n", std::string("a\0b\n", 4), "\n", "last", "", ""};
  for (const std::string& want : expected) {
    int64_t length = -1;
    char* line = dvkFReadLine(file, &length);
    ASSERT_NE(line, nullptr);
    // The returned length sets the extent, because a line may contain a zero byte.
    EXPECT_EQ(std::string(line, static_cast<size_t>(length)), want);
    // The line belongs to the caller and is released with free.
    free(line);
  }
  fclose(file);
  // Starts at 7 to show that the length is set to 0 for a null file too.
  int64_t length = 7;
  EXPECT_EQ(dvkFReadLine(nullptr, &length), nullptr);
  EXPECT_EQ(length, 0);
}

TEST_F(FileTest, AWholeFileIsReadPastOneBufferAndAFolderOrMissingFileIsNot) {
  std::string content(200000, 'x');
  // A zero byte in the middle must not end the read.
  content[70000] = '\0';
  const std::string path = dir.file("whole");
  writeFile(path, content);
  // The content is appended to what the string already holds, so a caller who wants the file alone
  // passes an empty string.
  std::string read = "kept:";
  ASSERT_TRUE(dvkReadWholeFile(path.c_str(), &read));
  EXPECT_EQ(read, "kept:" + content);
  std::string none;
  EXPECT_FALSE(dvkReadWholeFile(dir.file("missing").c_str(), &none));
  EXPECT_FALSE(dvkReadWholeFile(dir.path.c_str(), &none));
  EXPECT_FALSE(dvkReadWholeFile(nullptr, &none));
  EXPECT_TRUE(none.empty());
}

TEST_F(FileTest, MakePathCreatesEveryMissingFolder) {
  std::string deep = dir.path + "/a/b/c/";
  EXPECT_EQ(dvkMakePath(deep.c_str()), 0);
  EXPECT_TRUE(fs::is_directory(dir.path + "/a/b/c"));
  // The last part of a path without a trailing '/' is a folder too.
  EXPECT_EQ(dvkMakePath((dir.path + "/a/file.txt").c_str()), 0);
  EXPECT_TRUE(fs::is_directory(dir.path + "/a/file.txt"));
  EXPECT_EQ(dvkMakePath((dir.path + "/a//b/d").c_str()), 0);
  EXPECT_TRUE(fs::is_directory(dir.path + "/a/b/d"));

  writeFile(dir.file("plain"), "x");
  // "plain" is a file, so nothing can be created below it. The message names the part that is in
  // the way, not the whole path.
  EXPECT_EQ(dvkMakePath((dir.path + "/plain/sub").c_str()), 16);
  EXPECT_EQ(std::string(dvkErrorGetMessage()).rfind("'" + dir.path + "/plain' already exists", 0), 0u);
  EXPECT_EQ(dvkMakePath(nullptr), 0);
  EXPECT_EQ(dvkMakePath(""), 0);

  // Relative paths start from the current folder.
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  ASSERT_EQ(chdir(dir.path.c_str()), 0);
  // The current folder belongs to the whole process, so the status is kept and the old folder
  // restored before anything is checked.
  int status = dvkMakePath("rel/one");
  ASSERT_EQ(chdir(cwd), 0);
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(fs::is_directory(dir.path + "/rel/one"));
}

TEST_F(FileTest, RemoveFolderContentsStaysInsideTheFolder) {
  fs::create_directories(dir.path + "/tree/x/y");
  writeFile(dir.path + "/tree/f1", "1");
  // Unlike in dvkListFiles, a name that starts with a dot is included here; left behind, it would
  // keep the folder from being empty.
  writeFile(dir.path + "/tree/.hidden", "1");
  writeFile(dir.path + "/tree/x/y/f2", "2");
  fs::create_directories(dir.path + "/outside");
  writeFile(dir.path + "/outside/keep", "k");
  ASSERT_EQ(symlink((dir.path + "/outside").c_str(), (dir.path + "/tree/x/link").c_str()), 0);

  EXPECT_EQ(dvkRemoveFolderContents((dir.path + "/tree").c_str()), 0);
  EXPECT_TRUE(fs::is_directory(dir.path + "/tree"));
  EXPECT_TRUE(fs::is_empty(dir.path + "/tree"));
  EXPECT_TRUE(fs::exists(dir.path + "/outside/keep"));  // the link was deleted, not followed
  // A folder that does not exist has nothing to remove and counts as success; a null path does
  // not.
  EXPECT_EQ(dvkRemoveFolderContents((dir.path + "/nothing").c_str()), 0);
  EXPECT_NE(dvkRemoveFolderContents(nullptr), 0);
}

TEST_F(FileTest, ListFilesMatchesWithoutCaseAndSkipsDotNames) {
  // The folder more.pdf matches the pattern and the folder other does not, so with recursion e.pdf
  // is found and f.pdf is not. more.pdf itself is not listed, since folders are not files.
  fs::create_directories(dir.path + "/docs/more.pdf");
  fs::create_directories(dir.path + "/docs/other");
  writeFile(dir.path + "/docs/a.pdf", "");
  writeFile(dir.path + "/docs/B.PDF", "");
  writeFile(dir.path + "/docs/c.txt", "");
  writeFile(dir.path + "/docs/.d.pdf", "");
  writeFile(dir.path + "/docs/more.pdf/e.pdf", "");
  writeFile(dir.path + "/docs/other/f.pdf", "");

  DVKBuffer* buffer = dvkBufferCreateX();
  std::string docs = dir.path + "/docs";
  EXPECT_EQ(dvkListFiles(buffer, docs.c_str(), "*.pdf", 0), 2);
  EXPECT_EQ(paths(buffer), (std::vector<std::string>{docs + "/B.PDF", docs + "/a.pdf"}));
  dvkBufferClear(buffer);
  // Recursion enters folders whose names match the pattern.
  EXPECT_EQ(dvkListFiles(buffer, docs.c_str(), "*.pdf", 1), 3);
  EXPECT_EQ(paths(buffer), (std::vector<std::string>{docs + "/B.PDF", docs + "/a.pdf", docs + "/more.pdf/e.pdf"}));
  dvkBufferClear(buffer);
  // A missing folder and a null buffer both give a count of 0.
  EXPECT_EQ(dvkListFiles(buffer, (dir.path + "/none").c_str(), "*", 1), 0);
  EXPECT_EQ(dvkListFiles(nullptr, docs.c_str(), "*", 0), 0);
  dvkBufferFree(buffer);
}

TEST(File, PathJoin) {
  ScopedGlobal global;
  // The cases fix the joining rules: one '/' is put between the parts unless the folder already
  // ends in one, an absolute name replaces the folder, and an empty or null folder leaves the name
  // alone.
  struct Case {
    const char* folder;
    const char* name;
    const char* joined;
  } cases[] = {
      {"/a/b", "c.pdf", "/a/b/c.pdf"}, {"/a/b/", "c.pdf", "/a/b/c.pdf"}, {"/a", "/abs/x", "/abs/x"},
      {"rel", "x", "rel/x"},           {"", "x", "x"},                   {nullptr, "x", "x"},
      {"/", "x", "/x"},
  };
  for (const Case& c : cases) {
    char out[64];
    EXPECT_EQ(dvkPathJoin(out, sizeof out, c.folder, c.name), out);
    EXPECT_STREQ(out, c.joined) << (c.folder ? c.folder : "(null)") << " + " << c.name;
  }
  char small[8];
  // "/folder/name" needs 12 characters and a terminator, more than the 8 bytes given. The buffer
  // is left as an empty string, not as a cut path that might name something else.
  EXPECT_EQ(dvkPathJoin(small, sizeof small, "/folder", "name"), nullptr);
  EXPECT_EQ(dvkErrorGetCode(), 1);
  EXPECT_STREQ(small, "");
}

namespace {
// Counts the callbacks of a copy and can cancel it at a chosen test.
struct CopyCounter {
  int messages = 0;
  int percents = 0;
  int cancelAfter = -1;  // cancel at this cancel test (counted from 0)
  int tests = 0;
  static void message(void* user, int, const char*) { static_cast<CopyCounter*>(user)->messages++; }
  static void percent(void* user, int, int64_t, int64_t) { static_cast<CopyCounter*>(user)->percents++; }
  static int cancel(void* user) {
    CopyCounter* c = static_cast<CopyCounter*>(user);
    // Compares the count from before the increment: with cancelAfter = 1 the first test compares 0
    // and goes on, the second compares 1 and cancels, leaving tests at 2. The default -1 matches
    // no count, since tests starts at 0 and grows.
    return c->tests++ == c->cancelAfter;
  }
};
}  // namespace

TEST_F(FileTest, CopyFileReportsEachMegabyte) {
  std::string source = dir.file("src.bin"), target = dir.file("dst.bin");
  std::string bytes(3 * 1048576 + 524288, '\0');
  // i * 31 alone repeats every 256 bytes, which would make all megabytes equal and hide blocks
  // written in the wrong order. With i / 7 added the pattern repeats every 1792 bytes, which does
  // not divide a megabyte.
  for (size_t i = 0; i < bytes.size(); i++) bytes[i] = static_cast<char>(i * 31 + i / 7);
  writeFile(source, bytes);

  CopyCounter counter;
  DVKProgress* progress = dvkProgressCreate(100);
  dvkProgressSetCallbacks(progress, CopyCounter::message, CopyCounter::percent, CopyCounter::cancel, nullptr, &counter);
  // Starting from 0, the blocks end near 28, 57, 86 and 100 %. These steps are wide enough that no
  // update is skipped as a small change.
  dvkGlobalScratch()->lastPercent = 0;
  EXPECT_EQ(dvkCopyFile(source.c_str(), target.c_str(), progress), 0);
  EXPECT_EQ(counter.messages, 4);  // 1 MB, 1 MB, 1 MB and 0.5 MB
  EXPECT_EQ(counter.percents, 4);
  EXPECT_EQ(counter.tests, 4);
  EXPECT_STREQ(progress->lastMessage, "Copying file...100%");
  EXPECT_TRUE(readFile(target) == bytes);

  // A cancellation stops the copy with 31.
  CopyCounter cancelling;
  cancelling.cancelAfter = 1;
  dvkProgressSetCallbacks(progress, CopyCounter::message, CopyCounter::percent, CopyCounter::cancel, nullptr,
                          &cancelling);
  // The finished copy left lastPercent at 100; set back, the second copy reports from the start
  // like the first.
  dvkGlobalScratch()->lastPercent = 0;
  EXPECT_EQ(dvkCopyFile(source.c_str(), target.c_str(), progress), 31);
  EXPECT_EQ(dvkErrorGetCode(), 31);
  EXPECT_EQ(cancelling.tests, 2);
  // Cancellation is tested after a block is written, so the second test stops the copy with two
  // megabytes in the target. The partial file stays on disk.
  EXPECT_EQ(fs::file_size(target), 2u * 1048576);
  dvkProgressFree(progress);

  // Without a progress object nothing is reported.
  EXPECT_EQ(dvkCopyFile(source.c_str(), target.c_str(), nullptr), 0);
  EXPECT_TRUE(readFile(target) == bytes);
}

TEST_F(FileTest, CopyFileFailures) {
  std::string source = dir.file("src.txt");
  writeFile(source, "content");
  std::string missing = dir.file("missing");
  EXPECT_EQ(dvkCopyFile(missing.c_str(), dir.file("t").c_str(), nullptr), 5);
  EXPECT_EQ(std::string(dvkErrorGetMessage()).rfind("Open failed on '" + missing + "'", 0), 0u);
  // A missing source must not leave an empty target behind.
  EXPECT_FALSE(fs::exists(dir.file("t")));

  std::string badTarget = dir.file("no/such/folder/t");
  // A target that cannot be created gives 16, a source that cannot be opened 5, so the code tells
  // which side failed.
  EXPECT_EQ(dvkCopyFile(source.c_str(), badTarget.c_str(), nullptr), 16);
  EXPECT_EQ(std::string(dvkErrorGetMessage()).rfind("Cannot create file '" + badTarget + "': No such file", 0), 0u);

  // Copying a file onto itself must not empty it.
  EXPECT_EQ(dvkCopyFile(source.c_str(), source.c_str(), nullptr), 0);
  EXPECT_EQ(readFile(source), "content");
  // The link has a different path but leads to the same file, so comparing the two path strings
  // would not notice it; opening the target for writing would empty the source.
  ASSERT_EQ(symlink(source.c_str(), dir.file("alias").c_str()), 0);
  EXPECT_EQ(dvkCopyFile(dir.file("alias").c_str(), source.c_str(), nullptr), 0);
  EXPECT_EQ(readFile(source), "content");

  // A full disk is a failure, not a finished copy.
  if (FILE* full = fopen("/dev/full", "wb")) {
    // Writes to /dev/full fail for lack of space. Without buffering the failure shows up at the
    // write itself, not at a later flush.
    setvbuf(full, nullptr, _IONBF, 0);
    EXPECT_EQ(dvkCopyFileToStream(full, source.c_str(), nullptr), 22);
    fclose(full);
  }
  EXPECT_EQ(dvkCopyFile(nullptr, source.c_str(), nullptr), 5);
  EXPECT_EQ(dvkCopyFile(source.c_str(), nullptr, nullptr), 16);
  EXPECT_NE(dvkCopyFileToStream(nullptr, source.c_str(), nullptr), 0);

  // Lets the allocation made for the copy fail, which is reported as 4.
  dvkMallocFailAfter(1);
  FILE* out = fopen(dir.file("o").c_str(), "wb");
  EXPECT_EQ(dvkCopyFileToStream(out, source.c_str(), nullptr), 4);
  EXPECT_STREQ(dvkErrorGetMessage(), "File copy");
  fclose(out);
}

TEST_F(FileTest, TemporaryFilesArePrivateAndUnique) {
  char first[512], second[512];
  ASSERT_EQ(dvkTmpName(first, sizeof first), 0);
  ASSERT_EQ(dvkTmpName(second, sizeof second), 0);
  EXPECT_STRNE(first, second);
  std::string prefix = "mvtv" + std::to_string(getpid());
  for (const char* path : {first, second}) {
    struct stat status;
    // lstat looks at the name itself, so a link put in place of the file would fail the S_ISREG
    // check.
    ASSERT_EQ(lstat(path, &status), 0) << path;
    EXPECT_TRUE(S_ISREG(status.st_mode));
    // Readable and writable by the owner alone; the folder around it is likewise closed to others
    // with 0700.
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    EXPECT_EQ(status.st_size, 0);
    EXPECT_EQ(fs::path(path).filename().string().rfind(prefix, 0), 0u) << path;
    struct stat folder;
    ASSERT_EQ(lstat(fs::path(path).parent_path().c_str(), &folder), 0);
    EXPECT_TRUE(S_ISDIR(folder.st_mode));
    EXPECT_EQ(folder.st_mode & 0777, 0700u);
    EXPECT_EQ(folder.st_uid, geteuid());
  }
  char folder[512];
  // The call is given no buffer size, so the caller has to provide enough room.
  ASSERT_EQ(dvkTmpFolder(folder), 0);
  EXPECT_EQ(fs::path(first).parent_path().string(), folder);

  ichar wide[512];
  ASSERT_EQ(dvkTmpNameIstr(wide), 0);
  char* widePath = istrtoUTF8Alloc(wide);
  EXPECT_TRUE(fs::exists(widePath));

  // A buffer too small for the path fails and leaves nothing behind.
  size_t before = platTempFileCount();
  char tiny[8];
  EXPECT_EQ(dvkTmpName(tiny, sizeof tiny), 16);
  EXPECT_EQ(dvkErrorGetCode(), 16);
  EXPECT_EQ(platTempFileCount(), before);
  EXPECT_EQ(dvkTmpName(nullptr, 10), 16);
  EXPECT_EQ(dvkTmpFolder(nullptr), 16);

  // Deletes the files of all three names handed out above, whether they were returned as UTF-8 or
  // as wide text.
  platTempFilesCleanup();
  EXPECT_FALSE(fs::exists(first));
  EXPECT_FALSE(fs::exists(second));
  EXPECT_FALSE(fs::exists(widePath));
  free(widePath);
}

TEST(File, NextPartFileName) {
  ScopedGlobal global;
  // A number after the last '-' is raised by one and padded to two digits: 07 gives 08, 2 gives
  // 03, 99 gives 100. Without a number, as in "a-b", "-01" is added before the extension, and a
  // missing extension becomes ".pdf". The 20-digit number does not fit into 64 bits and is kept as
  // part of the name. A dot in a folder name is not taken for an extension.
  struct Case {
    const char* path;
    const char* next;
  } cases[] = {
      {"/x/report.pdf", "/x/report-01.pdf"},   {"/x/report-07.pdf", "/x/report-08.pdf"},
      {"/x/a-b.pdf", "/x/a-b-01.pdf"},         {"/x/report-99.pdf", "/x/report-100.pdf"},
      {"/x/report", "/x/report-01.pdf"},       {"/x.y/report.old.pdf", "/x.y/report.old-01.pdf"},
      {"report-2.pdf", "report-03.pdf"},       {"/report.pdf", "/report-01.pdf"},
      {"/x/r-99999999999999999999.pdf", "/x/r-99999999999999999999-01.pdf"},
  };
  for (const Case& c : cases) {
    char out[128];
    EXPECT_EQ(dvkNextPartFileName(out, sizeof out, c.path), static_cast<int>(strlen(c.next)));
    EXPECT_STREQ(out, c.next) << c.path;
  }
  char small[6];
  // "/x/report-01.pdf" needs 17 bytes with its terminator. The result on success is the length, so
  // 0 marks the failure.
  EXPECT_EQ(dvkNextPartFileName(small, sizeof small, "/x/report.pdf"), 0);
  EXPECT_STREQ(small, "");
}

TEST(File, EnsurePdfExtension) {
  ScopedGlobal global;
  struct Case {
    const char* name;
    const char* result;
  } cases[] = {
      {"report", "report.pdf"},       {"REPORT.PDF", "REPORT.PDF"},         {"a.pdf.txt", "a.pdf.txt.pdf"},
      {"a.pdf.pdf", "a.pdf.pdf.pdf"}, {"x.Pdf", "x.Pdf"},                   {"", ".pdf"},
  };
  for (const Case& c : cases) {
    char name[32];
    // The name is extended in place, so it is copied into an array with room to grow.
    strcpy(name, c.name);
    EXPECT_EQ(dvkEnsurePdfExtension(name, sizeof name), 0);
    EXPECT_STREQ(name, c.result) << c.name;
  }
  // 7 characters, ".pdf" and the terminator need 12 bytes, but there are 9. The call returns 1 and
  // leaves the name as it was.
  char tight[9] = "abcdefg";
  EXPECT_EQ(dvkEnsurePdfExtension(tight, sizeof tight), 1);
  EXPECT_STREQ(tight, "abcdefg");
  EXPECT_NE(dvkEnsurePdfExtension(nullptr, 10), 0);
}
