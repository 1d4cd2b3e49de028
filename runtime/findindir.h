// Folder search: the entries of a folder whose names match a wildcard pattern.
#pragma once
#include <cstddef>
#include <cstdint>
#include "runtime/dvktypes.h"

struct DVKFindInDir {
  void* handle;            // the open folder (DIR*), NULL when none
  int32_t includeFolders;  // folders are returned whatever their names
  ichar* folder;           // folder part of the searched path (owned)
  ichar pattern[512];      // file-name part, lower case
  ichar current[512];      // last entry's name, lower case
  char* folderPath;        // the folder as UTF-8 ("." when the searched path has none; owned)
};

// Starts a search of "folder/pattern" and gives the first accepted entry: its name into name
// (at most length - 1 bytes) and isFolder. NULL when nothing is accepted (no error), or with
// DVK_ERR_NO_MEMORY or DVK_ERR_MISSING_ARGS.
DVKFindInDir* dvkFindInDirFirst(const char* searchPath, char* name, size_t length, int includeFolders, int* isFolder);
// The next accepted entry; false at the end of the folder.
bool dvkFindInDirNext(DVKFindInDir* search, char* name, size_t length, int* isFolder);
// Ends the search and frees it; NULL is accepted.
void dvkFindInDirClose(DVKFindInDir* search);
