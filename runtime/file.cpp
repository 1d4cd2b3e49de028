/*
 * Gives the engine its file operations: opening, deleting, renaming, copying and listing files,
 * and forming paths and temporary names. Access to the system goes largely through the plat
 * functions, with this layer adding error records, log lines and argument checks. Results differ
 * between functions: some record an error and return its DVK_ERR code, some return -1 with the
 * reason in errno, and simple queries answer 0 or false with nothing recorded. Helpers such as
 * openFailed and tempFailed record an error and hand back its code, so a caller can return their
 * result directly.
 */
#include "runtime/file.h"
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include "platform/files.h"
#include "platform/tempfiles.h"
#include "runtime/diag.h"
#include "runtime/dvkbuffer.h"
#include "runtime/dvkmalloc.h"
#include "runtime/dvkprogress.h"
#include "runtime/findindir.h"
#include "runtime/gstr.h"
#include "runtime/ichar.h"
#include "runtime/utils.h"

namespace {
constexpr size_t kCopyBlock = 1048576;

const char* reasonText(int code) { return strerror(code); }

int noPath(const char* function) {
  DVKERR(DVK_ERR_INVALID_ARG, "%s: no path", function);
  return DVK_ERR_INVALID_ARG;
}

// Copies text into out (outSize bytes); false with error 1 when it does not fit.
bool copyOut(const std::string& text, char* out, size_t outSize, const char* function) {
  // The comparison leaves room for the terminator: a text of 10 bytes needs outSize 11. A text
  // that does not fit leaves an empty string, never a cut one.
  if (!out || outSize == 0 || text.size() >= outSize) {
    if (out && outSize) out[0] = 0;
    DVKERR(DVK_ERR_BUFFER_TOO_SMALL, "%s: buffer too small", function);
    return false;
  }
  memcpy(out, text.c_str(), text.size() + 1);
  return true;
}

int openFailed(const char* path, int code) {
  DVKERR(DVK_ERR_OPEN_FAILED, "Open failed on '%s'; reason '%s'", path ? path : "", reasonText(code));
  return DVK_ERR_OPEN_FAILED;
}

int tempFailed(int code) {
  DVKERR(DVK_ERR_CREATE_FAILED, zpGStrTr("Temporary file %s\n"), reasonText(code));
  return DVK_ERR_CREATE_FAILED;
}

// Case-insensitive ASCII search for ".pdf".
const char* findPdf(const char* name) {
  // Setting bit 0x20 folds upper case to lower. Each && stops at the terminator, so nothing is
  // read past the end of a short name.
  for (const char* p = name; *p; p++)
    if (p[0] == '.' && (p[1] | 0x20) == 'p' && (p[2] | 0x20) == 'd' && (p[3] | 0x20) == 'f') return p;
  return nullptr;
}

int removeContents(const std::string& folder) {
  char name[512];
  int isFolder = 0;
  std::string searchPath = folder + "/*";
  DVKFindInDir* search = dvkFindInDirFirst(searchPath.c_str(), name, sizeof name, 1, &isFolder);
  if (!search) return 0;
  int result = 0;
  do {
    std::string path = folder + "/" + name;
    int status;
    if (isFolder) {
      // A folder must be empty before it can be deleted, so its contents go first. The first
      // failure ends the whole run and leaves the rest in place.
      status = removeContents(path);
      if (status) {
        result = status;
        break;
      }
      status = dvkRmdir(path.c_str());
    } else {
      status = dvkUnlink(path.c_str());
    }
    // dvkUnlink gives 2 for a file that has gone meanwhile, which is no failure here.
    if (status == -1) {
      DVKERR(DVK_ERR_SYSTEM, "Cannot delete '%s': %s", path.c_str(), reasonText(errno));
      result = DVK_ERR_SYSTEM;
      break;
    }
  } while (dvkFindInDirNext(search, name, sizeof name, &isFolder));
  dvkFindInDirClose(search);
  return result;
}

int listFiles(DVKBuffer* buffer, const std::string& folder, const char* pattern, int recurse) {
  char name[512];
  int isFolder = 0;
  std::string searchPath = folder + "/" + pattern;
  DVKFindInDir* search = dvkFindInDirFirst(searchPath.c_str(), name, sizeof name, recurse, &isFolder);
  if (!search) return 0;
  int count = 0;
  do {
    // Names with a leading dot are skipped, files and folders alike. continue jumps to the loop
    // test, which still fetches the next name.
    if (name[0] == '.') continue;
    std::string path = folder + "/" + name;
    if (isFolder) {
      // Folders are returned whatever their names; only those that match are searched.
      if (istrWildcardMatch(search->current, search->pattern, 1)) count += listFiles(buffer, path, pattern, recurse);
      continue;
    }
    if (dvkIsFolder(path.c_str())) continue;  // a link to a folder is not a file
    // The terminator is stored too, so the buffer becomes a run of zero-ended paths. When it
    // cannot grow, the count so far is returned.
    if (dvkBufferAppend(buffer, path.c_str(), path.size() + 1)) break;
    count++;
  } while (dvkFindInDirNext(search, name, sizeof name, &isFolder));
  dvkFindInDirClose(search);
  return count;
}
}  // namespace

FILE* dvkFOpen(const char* path, const char* mode) {
  if (!path || !mode) {
    DVKERR(DVK_ERR_OPEN_FAILED, zpGStrTr("%s: %s"), reasonText(EINVAL), path ? path : "");
    return nullptr;
  }
  // Opening the log file itself must not write a log line.
  bool log = !dvkDiagWriting();
  if (log && strchr(mode, 'w')) DVKLOG("(\"%s\", \"%s\")", path, mode);
  FILE* file = platFileOpen(path, mode);
  if (file) return file;
  // errno is saved at once, since recording and logging the error may change it.
  int code = errno;
  DVKERR(DVK_ERR_OPEN_FAILED, zpGStrTr("%s: %s"), reasonText(code), path);
  if (log) DVKLOG("(\"%s\", \"%s\") = %s", path, mode, reasonText(code));
  return nullptr;
}

int dvkOpen(const char* path) { return platFileOpenRead(path); }

int dvkUnlink(const char* path) {
  struct stat status;
  // lstat looks at a link itself, so a link whose target is gone can still be deleted. A missing
  // path gives 2; other failures go on to the delete, which then supplies the reason.
  if (!path || platLstat(path, &status) != 0) {
    if (!path || errno == ENOENT || errno == ENOTDIR) return 2;
  }
  if (platUnlink(path) == 0) {
    DVKLOG("(%s)", path);
    return 0;
  }
  int code = errno;
  DVKLOG("(%s)=%d (errno=%s)", path, -1, reasonText(code));
  // Callers such as removeContents read errno after a -1, and logging may have changed it.
  errno = code;
  return -1;
}

int dvkUnlinkIstr(const ichar* path) {
  // A NULL path is a failure here, while dvkUnlink answers it with 2.
  if (!path) return -1;
  char* utf8 = istrtoUTF8Alloc(path);
  if (!utf8) return -1;
  int result = dvkUnlink(utf8);
  free(utf8);
  return result;
}

int dvkRename(const char* newPath, const char* oldPath) {
  // The new path comes first in this function but second in platRename.
  if (platRename(oldPath, newPath) == 0) return 0;
  DVKERR(DVK_ERR_OPEN_FAILED, "Unable to rename file, %s", reasonText(errno));
  return -1;
}

int dvkRmdir(const char* path) { return platRmdir(path); }

int dvkMkdir(const char* path) { return platMkdir(path, 0777); }

int dvkStat(const char* path, struct stat* status) { return platStat(path, status); }

int dvkFileExists(const char* path) {
  struct stat status;
  // Any failure of platStat counts as absent, so 0 does not prove that the name is free.
  return path && platStat(path, &status) == 0 ? 1 : 0;
}

int dvkIsFolder(const char* path) {
  struct stat status;
  return path && platStat(path, &status) == 0 && S_ISDIR(status.st_mode) ? 1 : 0;
}

int dvkFileModTime(const char* path, int64_t* outTime) {
  struct stat status;
  // No error is recorded, and outTime keeps its value.
  if (!path || platStat(path, &status) != 0) return DVK_ERR_OPEN_FAILED;
  if (outTime) *outTime = static_cast<int64_t>(status.st_mtime);
  return 0;
}

bool dvkReadWholeFile(const char* path, std::string* out) {
  int fd = path && out ? platFileOpenRead(path) : -1;
  if (fd < 0) return false;
  char buffer[65536];
  ssize_t n;
  while ((n = read(fd, buffer, sizeof buffer)) != 0) {
    if (n < 0) {
      // A signal interrupted the read before any data came, so it is tried again.
      if (errno == EINTR) continue;
      close(fd);
      return false;
    }
    // Data is added behind what out already holds, and after a failed read the part read so far
    // stays there. A caller that wants the file alone must pass an empty string.
    out->append(buffer, size_t(n));
  }
  close(fd);
  return true;
}

int64_t dvkFileSize(const char* path) {
  if (!path) {
    openFailed("", EINVAL);
    return 0;
  }
  int fd = platFileOpenRead(path);
  if (fd < 0) {
    openFailed(path, errno);
    return 0;
  }
  struct stat status;
  // A folder can be opened for reading, so it is turned down here. 0 is also the size of an empty
  // file; the recorded error tells the two apart.
  int code = fstat(fd, &status) != 0 ? errno : S_ISDIR(status.st_mode) ? EISDIR : 0;
  close(fd);
  if (code) {
    openFailed(path, code);
    return 0;
  }
  return static_cast<int64_t>(status.st_size);
}

char* dvkFReadLine(FILE* file, int64_t* outLength) {
  if (outLength) *outLength = 0;
  if (!file) {
    DVKERR(DVK_ERR_INVALID_ARG, "dvkFReadLine: no file");
    return nullptr;
  }
  DVKBuffer* line = dvkBufferCreateX();
  if (!line) return nullptr;
  char piece[256];
  size_t used = 0;
  bool failed = false;
  // Holding the stream's lock for the whole line is what permits getc_unlocked, and it keeps other
  // threads from taking bytes out of the middle.
  flockfile(file);
  for (int c; (c = getc_unlocked(file)) != EOF;) {
    piece[used++] = static_cast<char>(c);
    // A line of 300 bytes is appended as 256 and then 44, the newline included.
    if (used == sizeof piece || c == '\n') {
      if (dvkBufferAppend(line, piece, used)) {
        failed = true;
        break;
      }
      used = 0;
      if (c == '\n') break;
    }
  }
  funlockfile(file);
  // The last line of a file may lack a newline, and its bytes are then still in piece.
  if (!failed && used && dvkBufferAppend(line, piece, used)) failed = true;
  char* text = failed ? nullptr : dvkBufferDupData(line, outLength, "dvkFReadLine");
  dvkBufferFree(line);
  return text;
}

int dvkMakePath(const char* path) {
  if (!path || !*path) return 0;
  char failed[4096];
  int code = platMakeFolders(path, 0777, failed, sizeof failed);
  if (code == 0) return 0;
  if (code == ENOTDIR)
    DVKERR(DVK_ERR_CREATE_FAILED, "'%s' already exists", failed);
  else
    DVKERR(DVK_ERR_CREATE_FAILED, "directory '%s' - %s", failed, reasonText(code));
  return DVK_ERR_CREATE_FAILED;
}

int dvkRemoveFolderContents(const char* folder) {
  if (!folder || !*folder) return noPath("dvkRemoveFolderContents");
  return removeContents(folder);
}

int dvkListFiles(DVKBuffer* buffer, const char* folder, const char* pattern, int recurse) {
  if (!buffer || !folder || !pattern) {
    DVKERR(DVK_ERR_INVALID_ARG, "dvkListFiles: missing argument");
    return 0;
  }
  return listFiles(buffer, folder, pattern, recurse);
}

char* dvkPathJoin(char* out, size_t outSize, const char* folder, const char* name) {
  if (!name) name = "";
  std::string joined;
  // Without a folder the name stays relative (never a path from the root).
  if (name[0] == '/' || !folder || !*folder)
    joined = name;
  else if (folder[strlen(folder) - 1] == '/')
    joined = std::string(folder) + name;
  else
    joined = std::string(folder) + "/" + name;
  return copyOut(joined, out, outSize, "dvkPathJoin") ? out : nullptr;
}

int dvkCopyFileToStream(FILE* stream, const char* sourcePath, DVKProgress* progress) {
  if (!stream) {
    DVKERR(DVK_ERR_INVALID_ARG, "dvkCopyFileToStream: no stream");
    return DVK_ERR_INVALID_ARG;
  }
  FILE* source = sourcePath ? platFileOpen(sourcePath, "rb") : nullptr;
  if (!source) return openFailed(sourcePath, sourcePath ? errno : EINVAL);
  struct stat status;
  // The size serves the percentage alone. When it is 0, dvkProgressShowPercent returns at once, so
  // the data is still copied but without progress or a cancel test.
  int64_t size = fstat(fileno(source), &status) == 0 ? static_cast<int64_t>(status.st_size) : 0;
  char* block = static_cast<char*>(dvkMalloc(kCopyBlock, "CopyFile"));
  if (!block) {
    fclose(source);
    DVKERR(DVK_ERR_NO_MEMORY, "File copy");
    return DVK_ERR_NO_MEMORY;
  }
  int result = 0;
  int64_t copied = 0;
  const char* text = zpGStrTr("Copying file...");
  for (;;) {
    size_t n = fread(block, 1, kCopyBlock, source);
    // fread gives 0 both at the end and on an error, so ferror has to decide.
    if (n == 0) {
      if (ferror(source)) {
        DVKERR(DVK_ERR_READ_FAILED, "Read failed on '%s'; reason '%s'", sourcePath, reasonText(errno));
        result = DVK_ERR_READ_FAILED;
      }
      break;
    }
    // A short write (a full disk) must not pass for a finished copy.
    if (fwrite(block, 1, n, stream) != n) {
      DVKERR(DVK_ERR_WRITE_FAILED, "Write failed; reason '%s'", reasonText(errno));
      result = DVK_ERR_WRITE_FAILED;
      break;
    }
    copied += static_cast<int64_t>(n);
    // A cancellation is noticed when the percentage is 0 or has moved by more than 5 points, not
    // after each block.
    if (dvkProgressShowPercent(progress, 1, text, size, copied)) {
      result = DVK_ERR_CANCEL;
      break;
    }
  }
  free(block);
  fclose(source);
  return result;
}

int dvkCopyFile(const char* sourcePath, const char* targetPath, DVKProgress* progress) {
  if (!sourcePath) return openFailed("", EINVAL);
  int fd = platFileOpenRead(sourcePath);
  if (fd < 0) return openFailed(sourcePath, errno);
  struct stat sourceStatus, targetStatus;
  // Device and inode number together identify a file, so it is recognised through a link or
  // another spelling of its path. The source is opened first, so a missing one fails before the
  // target is created or emptied.
  bool same = fstat(fd, &sourceStatus) == 0 && targetPath && platStat(targetPath, &targetStatus) == 0 &&
              sourceStatus.st_dev == targetStatus.st_dev && sourceStatus.st_ino == targetStatus.st_ino;
  close(fd);
  // Creating the target would empty the source: a file copied onto itself is already there.
  if (same) return 0;
  FILE* target = targetPath ? dvkFOpen(targetPath, "wb") : nullptr;
  if (!target) {
    DVKERR(DVK_ERR_CREATE_FAILED, "Cannot create file '%s': %s", targetPath ? targetPath : "",
           reasonText(targetPath ? errno : EINVAL));
    return DVK_ERR_CREATE_FAILED;
  }
  int result = dvkCopyFileToStream(target, sourcePath, progress);
  // fclose writes out the last buffered bytes and can fail on a full disk. It stands first in the
  // test so that the target is closed even after a failed copy, whose own error is then kept.
  if (fclose(target) != 0 && result == 0) {
    DVKERR(DVK_ERR_WRITE_FAILED, "Write failed on '%s'; reason '%s'", targetPath, reasonText(errno));
    result = DVK_ERR_WRITE_FAILED;
  }
  return result;
}

int dvkTmpName(char* buffer, size_t size) {
  if (!buffer || size == 0) return tempFailed(EINVAL);
  int code = platTempFileCreate(nullptr, buffer, size, nullptr);
  if (code) return tempFailed(code);
  DVKLOG("%s", buffer);
  return 0;
}

int dvkTmpNameIstr(ichar* buffer) {
  if (!buffer) return tempFailed(EINVAL);
  char path[1536];
  int status = dvkTmpName(path, sizeof path);
  if (status) return status;
  if (utf8CharCount(path) > 512) {
    // The temporary file exists by now, so it is forgotten and deleted before the call fails.
    platTempFileForget(path);
    unlink(path);
    return tempFailed(ENAMETOOLONG);
  }
  utf8toistr(buffer, path);
  return 0;
}

int dvkTmpFolder(char* buffer) {
  if (!buffer) return tempFailed(EINVAL);
  // buffer must hold at least 512 bytes; there is no size argument to check it against.
  int code = platTempFolder(buffer, 512);
  return code ? tempFailed(code) : 0;
}

// Forms the name of the next part by raising a number behind the last hyphen, or starting at 01:
// "/a/report-07.pdf" gives "/a/report-08.pdf" and "report.pdf" gives "report-01.pdf". Returns the
// length of the new name, or 0 when it does not fit. Whether such a file exists is not tested.
int dvkNextPartFileName(char* out, size_t outSize, const char* path) {
  if (!path) path = "";
  const char* slash = strrchr(path, '/');
  std::string folder = slash ? std::string(path, static_cast<size_t>(slash - path)) : std::string();
  std::string base = slash ? slash + 1 : path;
  size_t dot = base.rfind('.');
  // Without dot > 0 a name such as ".pdf" would become empty.
  if (dot != std::string::npos && dot > 0) base.resize(dot);
  long long number = 0;
  size_t digits = base.size();
  while (digits > 0 && base[digits - 1] >= '0' && base[digits - 1] <= '9') digits--;
  // Digits count as a part number just when a hyphen stands before them: "2024.pdf" becomes
  // "2024-01.pdf", not 2025.
  if (digits < base.size() && digits > 0 && base[digits - 1] == '-') {
    auto parsed = std::from_chars(base.data() + digits, base.data() + base.size(), number);
    // A number too large to count on is part of the name.
    if (parsed.ec == std::errc() && number < 1000000000) {
      base.resize(digits - 1);
    } else {
      // A parsed value of 1000000000 or more has been stored in number already, so it must be
      // cleared for the numbering to start at 1.
      number = 0;
    }
  }
  char suffix[32];
  snprintf(suffix, sizeof suffix, "-%02lld.pdf", number + 1);
  // A path without a folder keeps the new name beside it, not at the root.
  std::string result = (slash ? folder + "/" : std::string()) + base + suffix;
  if (!copyOut(result, out, outSize, "dvkNextPartFileName")) return 0;
  return static_cast<int>(result.size());
}

int dvkEnsurePdfExtension(char* name, size_t size) {
  if (!name) {
    DVKERR(DVK_ERR_INVALID_ARG, "dvkEnsurePdfExtension: no name");
    return DVK_ERR_INVALID_ARG;
  }
  size_t length = strlen(name);
  const char* found = findPdf(name);
  // The ending is accepted in any letter case, so "Scan.PDF" stays as it is.
  if (found && found + 4 == name + length) return 0;
  // Four characters and the terminator are added: "report", with 6 bytes, needs a buffer of 11.
  // When that is too much, name is left unchanged.
  if (length + 5 > size) {
    DVKERR(DVK_ERR_BUFFER_TOO_SMALL, "dvkEnsurePdfExtension: buffer too small");
    return DVK_ERR_BUFFER_TOO_SMALL;
  }
  memcpy(name + length, ".pdf", 5);
  return 0;
}
