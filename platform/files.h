// POSIX file calls on UTF-8 paths. Results follow POSIX: 0 or a descriptor on success, -1 with
// errno on failure. Descriptors and streams are opened close-on-exec, so started programs never
// inherit them.
#pragma once
#include <cstddef>
#include <cstdio>
#include <sys/stat.h>

// fopen with the mode as given ('e' added).
FILE* platFileOpen(const char* path, const char* mode);
// A read-only descriptor.
int platFileOpenRead(const char* path);
int platUnlink(const char* path);
int platRename(const char* oldPath, const char* newPath);
int platMkdir(const char* path, mode_t mode);
int platRmdir(const char* path);
// stat follows links; lstat does not.
int platStat(const char* path, struct stat* status);
int platLstat(const char* path, struct stat* status);
// Creates every missing folder of path with mode. 0, or an errno value (ENOTDIR when a part
// exists and is not a folder); failed, when given, receives the folder that failed.
int platMakeFolders(const char* path, mode_t mode, char* failed, size_t failedSize);
// The current folder into buffer; 0, or an errno value (ERANGE when it does not fit).
int platGetCurrentFolder(char* buffer, size_t size);
int platSetCurrentFolder(const char* path);
