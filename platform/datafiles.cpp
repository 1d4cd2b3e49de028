/*
 * Tries a relative name in two folders in turn and accepts the first regular file with content, so
 * an empty copy in the first folder does not hide a good one in the second.
 */
#include "platform/datafiles.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>

#include "platform/files.h"
#include "platform/folders.h"

int platIsDataFile(const char* path) {
  struct stat status;
  return path && path[0] && platStat(path, &status) == 0 && S_ISREG(status.st_mode) && status.st_size > 0 ? 1 : 0;
}

int platFindDataFile(const char* relative, char* out, size_t size) {
  if (!relative || !out || size == 0) return EINVAL;
  while (*relative == '/') relative++;
  char folder[4096];
  // An installed or configured data folder first; then a build tree's, beside its bin folder.
  if (platDataFolder(folder, sizeof folder) == 0) {
    int n = snprintf(out, size, "%s/%s", folder, relative);
    // snprintf returns the length it needed, so n >= size means a cut path, which might name some
    // other file.
    if (n > 0 && static_cast<size_t>(n) < size && platIsDataFile(out)) return 0;
  }
  if (platProgramFolder(folder, sizeof folder) == 0) {
    int n = snprintf(out, size, "%s/../data/%s", folder, relative);
    if (n > 0 && static_cast<size_t>(n) < size && platIsDataFile(out)) return 0;
  }
  out[0] = '\0';
  return ENOENT;
}
