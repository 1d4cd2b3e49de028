/*
 * Passes path arguments to POSIX calls after checking them: the thin wrappers turn a null argument
 * into EINVAL with the call's own failure value, so the system never sees it. platMakeFolders and
 * platGetCurrentFolder return the error code itself, so their callers test for nonzero rather than
 * -1. The functions share no state.
 */
#include "platform/files.h"
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>

FILE* platFileOpen(const char* path, const char* mode) {
  if (!path || !mode || !*mode) {
    errno = EINVAL;
    return nullptr;
  }
  std::string withCloexec = mode;
  // "rb" becomes "rbe"; a mode that already holds an 'e' is passed on unchanged.
  if (withCloexec.find('e') == std::string::npos) withCloexec += 'e';
  return fopen(path, withCloexec.c_str());
}

int platFileOpenRead(const char* path) {
  if (!path) {
    errno = EINVAL;
    return -1;
  }
  int fd;
  // A signal can interrupt the open before it yields a descriptor; only that failure is retried.
  do fd = open(path, O_RDONLY | O_CLOEXEC);
  while (fd < 0 && errno == EINTR);
  return fd;
}

int platUnlink(const char* path) {
  if (!path) {
    errno = EINVAL;
    return -1;
  }
  return unlink(path);
}

int platRename(const char* oldPath, const char* newPath) {
  if (!oldPath || !newPath) {
    errno = EINVAL;
    return -1;
  }
  return rename(oldPath, newPath);
}

int platMkdir(const char* path, mode_t mode) {
  if (!path) {
    errno = EINVAL;
    return -1;
  }
  return mkdir(path, mode);
}

int platRmdir(const char* path) {
  if (!path) {
    errno = EINVAL;
    return -1;
  }
  return rmdir(path);
}

int platStat(const char* path, struct stat* status) {
  if (!path || !status) {
    errno = EINVAL;
    return -1;
  }
  return stat(path, status);
}

int platLstat(const char* path, struct stat* status) {
  if (!path || !status) {
    errno = EINVAL;
    return -1;
  }
  return lstat(path, status);
}

int platMakeFolders(const char* path, mode_t mode, char* failed, size_t failedSize) {
  if (failed && failedSize) failed[0] = 0;
  // A null or empty path has nothing to create and counts as success.
  if (!path || !*path) return 0;
  std::string text = path;
  auto fail = [&](const std::string& folder, int code) {
    if (failed && failedSize) {
      // Cuts a long name to leave room for the terminator: a failedSize of 8 keeps at most 7
      // bytes.
      size_t n = folder.size() < failedSize - 1 ? folder.size() : failedSize - 1;
      memcpy(failed, folder.data(), n);
      failed[n] = 0;
    }
    return code;
  };
  // Every prefix that ends before a '/' (and the whole path) is a folder to check.
  for (size_t end = 1; end <= text.size(); end++) {
    // For "/a//b" the folders checked are "/a" and then "/a//b", parents before children as mkdir
    // needs.
    if (end < text.size() && text[end] != '/') continue;
    if (text[end - 1] == '/') continue;  // repeated or trailing separators
    std::string folder = text.substr(0, end);
    struct stat status;
    if (stat(folder.c_str(), &status) == 0) {
      if (!S_ISDIR(status.st_mode)) return fail(folder, ENOTDIR);
      continue;
    }
    if (mkdir(folder.c_str(), mode) != 0) {
      // Saved first, because the stat below may overwrite errno.
      int code = errno;
      // Another process may have made it meanwhile.
      if (code == EEXIST && stat(folder.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) continue;
      // EEXIST here means the name is taken by something that does not lead to a folder, such as a
      // dangling link.
      return fail(folder, code == EEXIST ? ENOTDIR : code);
    }
  }
  return 0;
}

int platGetCurrentFolder(char* buffer, size_t size) {
  if (!buffer || size == 0) return EINVAL;
  if (getcwd(buffer, size)) return 0;
  int code = errno;
  // getcwd leaves the buffer's contents undefined on failure, so the caller gets an empty string
  // instead.
  buffer[0] = 0;
  return code;
}

int platSetCurrentFolder(const char* path) {
  if (!path) {
    errno = EINVAL;
    return -1;
  }
  return chdir(path);
}
