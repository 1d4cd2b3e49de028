// The zip writer: one archive written to a file, entry by entry from files on disk (local headers,
// central directory, end record; no ZIP64), with raw deflate and CRC-32 from zlib. E-books are
// packed with it. The archive is written beside its target under a temporary name and takes the
// target's name only when it is closed, so a failed run never leaves half an archive in its place.
#pragma once
#include <cstdint>
#include <ctime>

struct DVKZip;

// Result codes of the writer (0 is success). Each failure also records its message.
enum : uint32_t {
  DVK_ZIP_ERR_OPEN = 0x200,             // the archive or a source file could not be opened
  DVK_ZIP_ERR_HEADER = 0x400,           // a header could not be written
  DVK_ZIP_ERR_ARGS = 0x10000,           // no handle, no path, an empty or overlong entry name
  DVK_ZIP_ERR_FAILED = 0x40000,         // an earlier write to the output failed
  DVK_ZIP_ERR_CLOSED = 0x50000,         // the archive is already closed
  DVK_ZIP_ERR_SIZE = 0x60000,           // the source gave another number of bytes than its size
  DVK_ZIP_ERR_NOT_WRITING = 0x80000,    // the handle is not an archive being written
  DVK_ZIP_ERR_NO_FILE = 0x1000000,      // the writer has no output file
  DVK_ZIP_ERR_SEEK = 0x2000000,         // a seek in the output failed
  DVK_ZIP_ERR_CHANGED = 0x4000000,      // the entry changed while it was added
  DVK_ZIP_ERR_DEFLATE = 0x5000000,      // the compressor reported an internal error
  DVK_ZIP_ERR_NEEDS_ZIP64 = 0x7000000,  // the archive would need ZIP64 (65,535 entries or 4 GiB)
};

enum { DVK_ZIP_STORED = 0, DVK_ZIP_DEFLATED = 8 };

// A new archive for the path (8-bit, UTF-8), or NULL with the error recorded when its temporary
// file beside the path cannot be created.
DVKZip* dvkZipCreate(const char* path);
// Appends the file at sourcePath as entry name with method 0 or 8 (names whose suffix says they are
// compressed already are stored whatever was asked). Backslashes in the name become "/"; the name
// is kept whole (at most 65,535 bytes). A source that cannot be opened leaves no entry, and an
// entry that would need ZIP64 is taken out again. 0 or a result code.
uint32_t dvkZipAdd(DVKZip* zip, const char* name, const char* sourcePath, int method);
// Writes the central directory of the entries added and the end record, closes the file, gives it
// the target's name and frees the handle. 0 or a result code (the target is then left as it was).
uint32_t dvkZipClose(DVKZip* zip);
// Drops the archive: its temporary file is removed, the target is left as it was, the handle freed.
void dvkZipDiscard(DVKZip* zip);

// The MS-DOS date and time of a moment in local time (the zip format's own, which unzip reads as
// local time); moments before 1980 give 1 January 1980, after 2107 the last day of 2107.
void dvkZipDosDateTime(time_t moment, uint16_t* date, uint16_t* time);
// Whether an entry of this name is stored whatever method is asked (.Z .zip .zoo .arc .lzh .arj
// .gz .tgz, any case).
bool dvkZipNameIsCompressed(const char* name);
