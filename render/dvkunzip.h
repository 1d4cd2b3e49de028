// Extraction of a zip archive into a folder (minizip).
#pragma once
#include <cstdint>

// What one extraction may unpack: a small archive can expand a thousandfold (a zip bomb), so the
// bytes written and the entries are counted and capped.
constexpr int64_t DVK_UNZIP_MAX_BYTES = int64_t{512} * 1024 * 1024;
constexpr int64_t DVK_UNZIP_MAX_ENTRIES = 20000;

// Extracts every entry of the archive at zipPath into destination (made with its parents), in the
// archive's order. The process's working folder is never changed, and nothing is written outside
// destination: entries whose names are absolute or hold "..", symbolic-link entries, and paths that
// would pass through a symbolic link inside destination are refused. 0, or an error code:
// DVK_ERR_OPEN_FAILED for a NULL path or an archive that cannot be opened (a truncated one),
// DVK_ERR_READ_FAILED for an entry that cannot be read whole, DVK_ERR_BAD_FILENAME for a refused
// entry, DVK_ERR_CREATE_FAILED or DVK_ERR_WRITE_FAILED for a file that cannot be written,
// DVK_ERR_LIMIT_CHECK for an archive of more than DVK_UNZIP_MAX_ENTRIES entries (nothing is
// extracted) or one that would unpack to more than DVK_UNZIP_MAX_BYTES (the entry that passes the
// limit is removed). The extraction stops at the first entry that fails; the entries before it stay.
int dvkUnzipFile(const char* zipPath, const char* destination);
// The same with other limits (each at least 0).
int dvkUnzipFileLimited(const char* zipPath, const char* destination, int64_t maxBytes, int64_t maxEntries);
