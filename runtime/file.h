// All file access of the engine: UTF-8 paths with '/', temporary files, folders, copies.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <sys/stat.h>
#include "runtime/dvktypes.h"

struct DVKBuffer;
struct DVKProgress;

// The whole file at path appended to out; false (nothing recorded) when it cannot be opened or read.
bool dvkReadWholeFile(const char* path, std::string* out);
// fopen on a UTF-8 path (close-on-exec). Opening for writing is logged. NULL and
// DVK_ERR_OPEN_FAILED on failure.
FILE* dvkFOpen(const char* path, const char* mode);
// A read-only file descriptor; -1 on failure.
int dvkOpen(const char* path);
// Deletes a file: 0, 2 when it does not exist (nothing logged), -1 when it cannot be deleted.
int dvkUnlink(const char* path);
int dvkUnlinkIstr(const ichar* path);
// Note the order: the new path comes first. 0, or -1 with DVK_ERR_OPEN_FAILED.
int dvkRename(const char* newPath, const char* oldPath);
// 0 on success, -1 on failure (errno set).
int dvkRmdir(const char* path);
int dvkMkdir(const char* path);
int dvkStat(const char* path, struct stat* status);
// 1 when the path is not NULL and its status can be read.
int dvkFileExists(const char* path);
// Non-zero when the path is a folder.
int dvkIsFolder(const char* path);
// Last modification in seconds since 1970; 0, or DVK_ERR_OPEN_FAILED when the status cannot be read
// (nothing recorded).
int dvkFileModTime(const char* path, int64_t* outTime);
// Size in bytes; 0 and DVK_ERR_OPEN_FAILED when the file cannot be opened.
int64_t dvkFileSize(const char* path);
// One whole line up to and including its LF (or the end of the file) as a new text (free()).
// At the end of the file the text is empty and the length 0; NULL on failure.
char* dvkFReadLine(FILE* file, int64_t* outLength);
// Creates every missing folder of a path; 0, or 16.
int dvkMakePath(const char* path);
// Deletes everything inside a folder; 0, or 32 at the first entry that cannot be deleted.
int dvkRemoveFolderContents(const char* folder);
// Appends "folder/name\0" for each file whose name matches the wildcard pattern (names beginning
// with '.' skipped); with recurse, folders whose names match are searched too. Returns the count.
int dvkListFiles(DVKBuffer* buffer, const char* folder, const char* pattern, int recurse);
// folder + '/' + name into out (outSize bytes); a name beginning with '/' is copied as it is.
// out, or NULL with DVK_ERR_BUFFER_TOO_SMALL when it does not fit.
char* dvkPathJoin(char* out, size_t outSize, const char* folder, const char* name);
// Copies a file; 0, DVK_ERR_OPEN_FAILED (source), DVK_ERR_CREATE_FAILED (target),
// DVK_ERR_WRITE_FAILED (write), DVK_ERR_CANCEL (cancelled) or DVK_ERR_NO_MEMORY.
int dvkCopyFile(const char* sourcePath, const char* targetPath, DVKProgress* progress);
// Copies a file into an open stream in 1 MB blocks with progress.
int dvkCopyFileToStream(FILE* stream, const char* sourcePath, DVKProgress* progress);
// Creates a new empty temporary file (private folder, mode 0600, deleted at exit) and writes its
// path into buffer (size bytes); 0, or 16.
int dvkTmpName(char* buffer, size_t size);
// The same as 16-bit text; buffer holds 512 units.
int dvkTmpNameIstr(ichar* buffer);
// The folder of temporary files (no trailing '/'); buffer holds 512 bytes. 0, or 16.
int dvkTmpFolder(char* buffer);
// "folder/base-NN.pdf" for the next part of a split document; the length written (0 and
// DVK_ERR_BUFFER_TOO_SMALL when out is too small).
int dvkNextPartFileName(char* out, size_t outSize, const char* path);
// Appends ".pdf" unless the first ".pdf" (any case) ends the name; 0, or DVK_ERR_BUFFER_TOO_SMALL
// when size is too small.
int dvkEnsurePdfExtension(char* name, size_t size);
