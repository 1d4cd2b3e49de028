// Extraction of a zip archive into a folder.
//
// Every entry is opened relative to a descriptor of the destination folder, one path part at a
// time with O_NOFOLLOW, so neither the working folder nor a link planted in the destination (by
// the archive itself or by anyone else) can send a file elsewhere.
#include "render/dvkunzip.h"

#include <unzip.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/diag.h"
#include "runtime/file.h"
#include "runtime/gstr.h"

namespace {

constexpr size_t kBufferBytes = 8192;
constexpr size_t kMaxNameBytes = 255;

// Closes a descriptor when it goes.
struct Fd {
  int fd = -1;
  explicit Fd(int f = -1) : fd(f) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    if (fd >= 0) close(fd);
  }
  void reset(int f) {
    if (fd >= 0) close(fd);
    fd = f;
  }
};

int refuse(const char* name, const char* why) {
  DVKERR(DVK_ERR_BAD_FILENAME, "Zip entry '%s' %s", name, why);
  return DVK_ERR_BAD_FILENAME;
}

// The parts of an entry name; false when the name must not be written (absolute, a drive, "..").
bool splitName(const char* name, std::vector<std::string>* parts, bool* folder) {
  parts->clear();
  if (!*name || name[0] == '/' || name[0] == '\\') return false;
  if (((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z')) && name[1] == ':') return false;
  std::string part;
  for (const char* p = name;; p++) {
    if (*p == '/' || *p == '\\' || *p == 0) {
      if (part == "..") return false;
      if (!part.empty() && part != ".") parts->push_back(part);
      part.clear();
      if (*p == 0) break;
    } else {
      part += *p;
    }
  }
  size_t n = strlen(name);
  *folder = name[n - 1] == '/' || name[n - 1] == '\\';
  return !parts->empty() || *folder;
}

// The folder of parts [0, count) under base, made where missing; a descriptor, or -1 (recorded).
int openFolders(int base, const std::vector<std::string>& parts, size_t count, const char* name) {
  Fd current(dup(base));
  if (current.fd < 0) {
    DVKERR(DVK_ERR_CREATE_FAILED, "%s", strerror(errno));
    return -1;
  }
  for (size_t i = 0; i < count; i++) {
    const char* part = parts[i].c_str();
    if (mkdirat(current.fd, part, 0777) != 0 && errno != EEXIST) {
      DVKERR(DVK_ERR_CREATE_FAILED, "Zip entry '%s': folder '%s': %s", name, part, strerror(errno));
      return -1;
    }
    int next = openat(current.fd, part, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (next < 0) {
      refuse(name, "passes through a link or a file");
      return -1;
    }
    current.reset(next);
  }
  int result = current.fd;
  current.fd = -1;
  return result;
}

bool isLinkEntry(const unz_file_info64& info) {
  // Unix makers (3) keep the file mode in the high half of the external attributes.
  return (info.version >> 8) == 3 && S_ISLNK((mode_t)(info.external_fa >> 16));
}

// The bytes an archive may still unpack; each entry takes what it writes.
struct Budget {
  int64_t max;
  int64_t used;
};

int overBudget(const char* zipPath, const Budget& budget) {
  DVKERR(DVK_ERR_LIMIT_CHECK, "Zip archive '%s' unpacks to more than %lld bytes", zipPath,
         static_cast<long long>(budget.max));
  return DVK_ERR_LIMIT_CHECK;
}

int extractCurrent(unzFile zip, int destination, int index, const char* zipPath, Budget* budget) {
  unz_file_info64 info{};
  char name[kMaxNameBytes + 1];
  int zrc = unzGetCurrentFileInfo64(zip, &info, name, sizeof name, nullptr, 0, nullptr, 0);
  if (zrc != UNZ_OK) {
    DVKERR(DVK_ERR_READ_FAILED, zpGStrTr("Cannot extract file[%d] from zip archive: '%s' (%d)"), index, zipPath, zrc);
    return DVK_ERR_READ_FAILED;
  }
  if (info.size_filename > kMaxNameBytes) {
    name[kMaxNameBytes] = 0;
    return refuse(name, "has a name of more than 255 bytes");
  }
  name[info.size_filename] = 0;
  if (isLinkEntry(info)) return refuse(name, "is a symbolic link");
  std::vector<std::string> parts;
  bool folder = false;
  if (!splitName(name, &parts, &folder)) return refuse(name, "names a place outside the folder");
  if (folder) {
    Fd made(openFolders(destination, parts, parts.size(), name));
    return made.fd < 0 ? dvkErrorCodeOr(DVK_ERR_CREATE_FAILED) : 0;
  }
  // The size the entry declares is checked first; the bytes really written are counted below, as
  // a hostile archive may declare less than it holds.
  if (info.uncompressed_size > static_cast<uint64_t>(budget->max - budget->used)) return overBudget(zipPath, *budget);
  Fd parent(openFolders(destination, parts, parts.size() - 1, name));
  if (parent.fd < 0) return dvkErrorCodeOr(DVK_ERR_CREATE_FAILED);
  const char* leaf = parts.back().c_str();
  zrc = unzOpenCurrentFile(zip);
  if (zrc != UNZ_OK) {
    DVKERR(DVK_ERR_READ_FAILED, zpGStrTr("Cannot extract file[%d] from zip archive: '%s' (%d)"), index, zipPath, zrc);
    return DVK_ERR_READ_FAILED;
  }
  // O_NOFOLLOW: a link already standing at the name is refused, not written through.
  Fd out(openat(parent.fd, leaf, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666));
  if (out.fd < 0) {
    int why = errno;
    unzCloseCurrentFile(zip);
    if (why == ELOOP) return refuse(name, "would be written through a link");
    DVKERR(DVK_ERR_CREATE_FAILED, "Zip entry '%s': %s", name, strerror(why));
    return DVK_ERR_CREATE_FAILED;
  }
  std::vector<char> buffer(kBufferBytes);
  int rc = 0;
  for (;;) {
    int n = unzReadCurrentFile(zip, buffer.data(), (unsigned)buffer.size());
    if (n < 0) {
      DVKERR(DVK_ERR_READ_FAILED, "Zip entry '%s' cannot be read (%d)", name, n);
      rc = DVK_ERR_READ_FAILED;
      break;
    }
    if (n == 0) break;
    if (n > budget->max - budget->used) {
      rc = overBudget(zipPath, *budget);
      break;
    }
    budget->used += n;
    for (ssize_t done = 0; done < n;) {
      ssize_t w = write(out.fd, buffer.data() + done, (size_t)(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) {
        DVKERR(DVK_ERR_WRITE_FAILED, zpGStrTr("Write failed: %s"), strerror(w < 0 ? errno : ENOSPC));
        rc = DVK_ERR_WRITE_FAILED;
        break;
      }
      done += w;
    }
    if (rc) break;
  }
  // The check of the entry's CRC comes with its close: a damaged entry is no file.
  zrc = unzCloseCurrentFile(zip);
  if (!rc && zrc != UNZ_OK) {
    DVKERR(DVK_ERR_READ_FAILED, "Zip entry '%s' is damaged (%d)", name, zrc);
    rc = DVK_ERR_READ_FAILED;
  }
  if (close(out.fd) != 0 && !rc) {
    DVKERR(DVK_ERR_WRITE_FAILED, zpGStrTr("Write failed: %s"), strerror(errno));
    rc = DVK_ERR_WRITE_FAILED;
  }
  out.fd = -1;
  if (rc) unlinkat(parent.fd, leaf, 0);
  return rc;
}

}  // namespace

int dvkUnzipFile(const char* zipPath, const char* destination) {
  return dvkUnzipFileLimited(zipPath, destination, DVK_UNZIP_MAX_BYTES, DVK_UNZIP_MAX_ENTRIES);
}

int dvkUnzipFileLimited(const char* zipPath, const char* destination, int64_t maxBytes, int64_t maxEntries) {
  dvkErrorClear();
  if (!zipPath || !destination || !*destination) return DVK_ERR_OPEN_FAILED;
  unzFile zip = unzOpen64(zipPath);
  if (!zip) {
    DVKERR(DVK_ERR_OPEN_FAILED, "[%s] %s", access(zipPath, R_OK) == 0 ? "not a whole zip archive" : strerror(errno),
           zipPath);
    return DVK_ERR_OPEN_FAILED;
  }
  unz_global_info64 global{};
  int zrc = unzGetGlobalInfo64(zip, &global);
  if (zrc != UNZ_OK) {
    unzClose(zip);
    DVKERR(DVK_ERR_READ_FAILED, zpGStrTr("Cannot unzip file: '%s' (%d)"), zipPath, zrc);
    return DVK_ERR_READ_FAILED;
  }
  if (global.number_entry > static_cast<uint64_t>(std::max<int64_t>(maxEntries, 0))) {
    unzClose(zip);
    DVKERR(DVK_ERR_LIMIT_CHECK, "Zip archive '%s' holds %llu entries, more than %lld", zipPath,
           static_cast<unsigned long long>(global.number_entry), static_cast<long long>(maxEntries));
    return DVK_ERR_LIMIT_CHECK;
  }
  Budget budget{std::max<int64_t>(maxBytes, 0), 0};
  int rc = dvkMakePath(destination);
  Fd folder(rc ? -1 : open(destination, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!rc && folder.fd < 0) {
    DVKERR(DVK_ERR_CREATE_FAILED, "directory '%s' - %s", destination, strerror(errno));
    rc = DVK_ERR_CREATE_FAILED;
  }
  for (uint64_t i = 0; !rc && i < global.number_entry; i++) {
    if (i > 0) {
      zrc = unzGoToNextFile(zip);
      if (zrc != UNZ_OK) {
        DVKERR(DVK_ERR_READ_FAILED, zpGStrTr("Cannot extract file[%d] from zip archive: '%s' (%d)"), (int)i, zipPath,
               zrc);
        rc = DVK_ERR_READ_FAILED;
        break;
      }
    }
    rc = extractCurrent(zip, folder.fd, (int)i, zipPath, &budget);
  }
  unzClose(zip);
  return rc;
}
