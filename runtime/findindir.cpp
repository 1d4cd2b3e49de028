#include "runtime/findindir.h"
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include "runtime/diag.h"
#include "runtime/dvkmalloc.h"
#include "runtime/ichar.h"
#include "runtime/utils.h"

namespace {
constexpr size_t kNameUnits = sizeof(DVKFindInDir::pattern) / sizeof(ichar);

// A link is never reported as a folder, so callers that descend never leave the tree.
bool entryIsFolder(DIR* dir, const dirent* entry) {
  if (entry->d_type == DT_DIR) return true;
  if (entry->d_type != DT_UNKNOWN) return false;
  struct stat status;
  return fstatat(dirfd(dir), entry->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(status.st_mode);
}

void giveName(const char* name, char* buffer, size_t length) {
  if (!buffer || length == 0) return;
  size_t n = strlen(name);
  if (n > length - 1) n = length - 1;
  memcpy(buffer, name, n);
  buffer[n] = 0;
}

// Reads entries until one is accepted; false at the end of the folder.
bool nextAccepted(DVKFindInDir* search, char* name, size_t length, int* isFolder) {
  DIR* dir = static_cast<DIR*>(search->handle);
  if (!dir) return false;
  while (const dirent* entry = readdir(dir)) {
    if (!strcmp(entry->d_name, ".") || !strcmp(entry->d_name, "..")) continue;
    // File names are at most 255 bytes, so they always fit the 512-unit name.
    if (utf8CharCount(entry->d_name) > kNameUnits) continue;
    utf8toistr(search->current, entry->d_name);
    istrToLowerInPlace(search->current);
    bool folder = search->includeFolders && entryIsFolder(dir, entry);
    if (!folder && !istrWildcardMatch(search->current, search->pattern, 1)) continue;
    giveName(entry->d_name, name, length);
    if (isFolder) *isFolder = folder ? 1 : 0;
    return true;
  }
  return false;
}
}  // namespace

DVKFindInDir* dvkFindInDirFirst(const char* searchPath, char* name, size_t length, int includeFolders, int* isFolder) {
  if (isFolder) *isFolder = 0;
  DVKFindInDir* search = static_cast<DVKFindInDir*>(dvkCalloc(sizeof(DVKFindInDir), "Find in Dir structure"));
  if (!search) {
    DVKERR(DVK_ERR_NO_MEMORY, "No Memory for Find in Dir structure.");
    return nullptr;
  }
  if (!searchPath) {
    DVKERR(DVK_ERR_MISSING_ARGS, "File spec. not given in Find in Dir.");
    free(search);
    return nullptr;
  }
  search->includeFolders = includeFolders ? 1 : 0;
  const char* slash = strrchr(searchPath, '/');
  std::string folder = slash ? std::string(searchPath, static_cast<size_t>(slash - searchPath)) : std::string();
  if (slash == searchPath) folder = "/";
  const char* pattern = slash ? slash + 1 : searchPath;
  if (utf8CharCount(pattern) > kNameUnits) {
    DVKERR(DVK_ERR_NAME_TOO_LONG, "File spec. pattern too long in Find in Dir.");
    free(search);
    return nullptr;
  }
  utf8toistr(search->pattern, pattern);
  istrToLowerInPlace(search->pattern);
  search->folderPath = static_cast<char*>(dvkMalloc(folder.size() + 2, "Find in Dir structure"));
  if (!search->folderPath) {
    dvkFindInDirClose(search);
    return nullptr;
  }
  strcpy(search->folderPath, folder.empty() ? "." : folder.c_str());
  if (!folder.empty()) {
    search->folder = utf8toistrAlloc(folder.c_str());
    if (!search->folder) {
      dvkFindInDirClose(search);
      return nullptr;
    }
  }
  search->handle = opendir(search->folderPath);
  if (!nextAccepted(search, name, length, isFolder)) {
    dvkFindInDirClose(search);
    return nullptr;
  }
  return search;
}

bool dvkFindInDirNext(DVKFindInDir* search, char* name, size_t length, int* isFolder) {
  if (isFolder) *isFolder = 0;
  if (!search) return false;
  return nextAccepted(search, name, length, isFolder);
}

void dvkFindInDirClose(DVKFindInDir* search) {
  if (!search) return;
  if (search->handle) closedir(static_cast<DIR*>(search->handle));
  free(search->folder);
  free(search->folderPath);
  free(search);
}
