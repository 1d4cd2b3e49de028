// The zip writer. Each entry's local header is written with the sizes unknown and patched once the
// data is out, so no data descriptor follows the data. The central directory declares the Unix host,
// so readers take the upper 16 bits of the external attributes as the file's mode.
#include "export/dvkzipwriter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/diag.h"

namespace {

constexpr int kModeWriting = 2;
constexpr uint16_t kVersionNeeded = 20;
// Host 3 (Unix) in the high byte, the format version 2.0 in the low byte.
constexpr uint16_t kVersionMadeBy = (3u << 8) | 20u;
// The largest value of a 32-bit field marks a ZIP64 entry in the format, so sizes and offsets
// equal to it are refused as well as larger ones.
constexpr uint64_t kMax32 = 0xFFFFFFFFull;
// The size of a source that is no regular file until it is read (no real size is this: a file of
// 4 GiB or more is refused before it is read).
constexpr uint64_t kUnknownSize = kMax32 + 1;
constexpr size_t kMaxEntries = 0xFFFF;
constexpr size_t kMaxName = 0xFFFF;
constexpr size_t kCopyBlock = 16384;
constexpr size_t kReadBlock = 65536;
constexpr int kLevel = 8;
// General purpose flags: 8 while the sizes are unknown; 2 marks deflate at level 8 or 9.
constexpr uint16_t kFlagSizesFollow = 8;
constexpr uint16_t kFlagMaximum = 2;
// The name is UTF-8 (without it readers may take the bytes for code page 437).
constexpr uint16_t kFlagUtf8 = 0x800;

bool hasHighBytes(const std::string& s) {
  for (unsigned char c : s)
    if (c >= 0x80) return true;
  return false;
}

// What the central directory needs of one finished entry. Sizes and offset are 64 bits wide so
// that a value too large for the format can be seen before it is narrowed to 32.
struct CentralRecord {
  std::string name;
  uint16_t flags = 0, method = 0, time = 0, date = 0, internal = 0;
  uint32_t crc = 0, external = 0;
  uint64_t compressed = 0, size = 0, offset = 0;
};

}  // namespace

struct DVKZip {
  int mode = kModeWriting;
  FILE* out = nullptr;
  std::string target, temporary;
  // The end of the output as counted by writeAll; entry offsets come from here and not from the
  // stream's position.
  uint64_t written = 0;
  int closed = 0;
  uint32_t firstError = 0;
  std::vector<CentralRecord> records;
  // One compressor serves the whole archive: it is started by the first deflated entry, reset for
  // each later one and ended in release.
  z_stream deflate{};
  bool deflateReady = false;
};

namespace {

// Zip fields are little-endian. Writing byte by byte gives that on any host: the signature
// 0x04034B50 comes out as 50 4B 03 04.
void put16(std::string& b, uint32_t v) {
  b.push_back(static_cast<char>(v & 0xFF));
  b.push_back(static_cast<char>((v >> 8) & 0xFF));
}
void put32(std::string& b, uint32_t v) {
  put16(b, v & 0xFFFF);
  put16(b, v >> 16);
}

// Records the message and hands back the code, so callers can return it directly. Only failures of
// the output itself are kept in firstError, where they make dvkZipAdd refuse further entries;
// callers pass a null zip for errors that do not spoil the output, such as a source that cannot be
// read.
uint32_t fail(DVKZip* zip, uint32_t code, const char* format, const char* what) {
  DVKERR(DVK_ERR_WRITE_FAILED, format, what ? what : "");
  if (zip && !zip->firstError && (code == DVK_ZIP_ERR_FAILED || code == DVK_ZIP_ERR_SEEK || code == DVK_ZIP_ERR_HEADER))
    zip->firstError = code;
  return code;
}

bool writeAll(DVKZip* zip, const void* data, size_t n) {
  if (n && fwrite(data, 1, n, zip->out) != n) {
    zip->firstError = DVK_ZIP_ERR_FAILED;
    return false;
  }
  zip->written += n;
  return true;
}

// 30 fixed bytes and the name. The length depends on the name alone, which is what lets dvkZipAdd
// overwrite the provisional header in place with the final one.
std::string localHeader(const CentralRecord& r) {
  std::string b;
  put32(b, 0x04034B50);
  put16(b, kVersionNeeded);
  put16(b, r.flags);
  put16(b, r.method);
  put16(b, r.time);
  put16(b, r.date);
  put32(b, r.crc);
  put32(b, static_cast<uint32_t>(r.compressed));
  put32(b, static_cast<uint32_t>(r.size));
  put16(b, static_cast<uint32_t>(r.name.size()));
  put16(b, 0);
  b += r.name;
  return b;
}

std::string centralHeader(const CentralRecord& r) {
  std::string b;
  put32(b, 0x02014B50);
  put16(b, kVersionMadeBy);
  put16(b, kVersionNeeded);
  put16(b, r.flags);
  put16(b, r.method);
  put16(b, r.time);
  put16(b, r.date);
  put32(b, r.crc);
  put32(b, static_cast<uint32_t>(r.compressed));
  put32(b, static_cast<uint32_t>(r.size));
  put16(b, static_cast<uint32_t>(r.name.size()));
  put16(b, 0);  // extra field
  put16(b, 0);  // comment
  put16(b, 0);  // disk
  put16(b, r.internal);
  put32(b, r.external);
  put32(b, static_cast<uint32_t>(r.offset));
  b += r.name;
  return b;
}

// The zip format's external attributes: read-only and folder bits of the old hosts below, the
// file's mode above.
uint32_t externalAttributes(const struct stat& st) {
  // A file of mode 0644 has st_mode 0x81A4 and gives 0x81A40000; mode 0444 gives 0x81240001, with
  // the read-only bit set.
  uint32_t a = static_cast<uint32_t>(st.st_mode & 0xFFFF) << 16;
  if (!(st.st_mode & S_IWUSR)) a |= 0x01;
  if (S_ISDIR(st.st_mode)) a |= 0x10;
  return a;
}

// Takes the entry out again: the file is cut back to where its local header began.
bool truncateTo(DVKZip* zip, uint64_t offset) {
  // Buffered bytes must go out before the cut, or they would be written after it. ftruncate does
  // not move the stream, so it is sought back to the new end.
  if (fflush(zip->out) != 0 || ftruncate(fileno(zip->out), static_cast<off_t>(offset)) != 0 ||
      fseeko(zip->out, static_cast<off_t>(offset), SEEK_SET) != 0) {
    zip->firstError = DVK_ZIP_ERR_SEEK;
    return false;
  }
  zip->written = offset;
  return true;
}

// Copies the source to its end, stored or deflated, and takes the CRC over the bytes as read.
// Size, compressed size and CRC are set only when all went well; on an error the bytes already
// written stay, and undoing them is left to dvkZipAdd.
uint32_t copyData(DVKZip* zip, FILE* in, CentralRecord& r) {
  std::vector<unsigned char> buffer(r.method == DVK_ZIP_DEFLATED ? kReadBlock : kCopyBlock);
  std::vector<unsigned char> packed(r.method == DVK_ZIP_DEFLATED ? kReadBlock : 0);
  uLong crc = crc32(0L, Z_NULL, 0);
  uint64_t count = 0, compressed = 0;
  bool firstBlock = true;
  z_stream& z = zip->deflate;
  if (r.method == DVK_ZIP_DEFLATED) {
    if (!zip->deflateReady) {
      // Negative window bits ask zlib for raw deflate, without its own header and checksum, as zip
      // entries need.
      if (deflateInit2(&z, kLevel, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return fail(nullptr, DVK_ZIP_ERR_DEFLATE, "%s", "The compressor could not start");
      zip->deflateReady = true;
    } else if (deflateReset(&z) != Z_OK) {
      return fail(nullptr, DVK_ZIP_ERR_DEFLATE, "%s", "The compressor could not start again");
    }
  }
  for (;;) {
    const size_t n = fread(buffer.data(), 1, buffer.size(), in);
    if (n == 0 && ferror(in)) return fail(nullptr, DVK_ZIP_ERR_SIZE, "Reading '%s' for the archive failed", r.name.c_str());
    crc = crc32(crc, buffer.data(), static_cast<uInt>(n));
    count += n;
    // A source that fills its last block exactly shows its end only on the next read: 65,536 bytes
    // to be deflated take one full block, then an empty one that finishes the stream. An empty
    // source finishes at once and still yields a short deflate stream.
    const bool last = n < buffer.size() && feof(in);
    if (r.method == DVK_ZIP_STORED) {
      if (!writeAll(zip, buffer.data(), n)) return fail(zip, DVK_ZIP_ERR_FAILED, "Writing entry '%s' failed", r.name.c_str());
      compressed += n;
    } else {
      z.next_in = buffer.data();
      z.avail_in = static_cast<uInt>(n);
      const int flush = last ? Z_FINISH : Z_NO_FLUSH;
      int zr = Z_OK;
      // A full output buffer means more may be waiting, and the last block must run until the
      // stream has ended. Only Z_STREAM_ERROR counts as failure, since zlib also reports
      // Z_BUF_ERROR when it merely has nothing left to do.
      do {
        z.next_out = packed.data();
        z.avail_out = static_cast<uInt>(packed.size());
        zr = deflate(&z, flush);
        if (zr == Z_STREAM_ERROR) return fail(nullptr, DVK_ZIP_ERR_DEFLATE, "The compressor failed on '%s'", r.name.c_str());
        const size_t produced = packed.size() - z.avail_out;
        if (!writeAll(zip, packed.data(), produced)) return fail(zip, DVK_ZIP_ERR_FAILED, "Writing entry '%s' failed", r.name.c_str());
        compressed += produced;
      } while (z.avail_out == 0 || (flush == Z_FINISH && zr != Z_STREAM_END));
      // zlib judges text or binary from what it has seen of the first block.
      if (firstBlock && z.data_type == Z_TEXT) r.internal = 1;
      firstBlock = false;
    }
    if (last || n == 0) break;
  }
  // The size from fstat was also put in the provisional header; a source that grew or shrank since
  // is refused. With an unknown size there is nothing to compare.
  if (r.size != kUnknownSize && r.size != count) {
    return fail(nullptr, DVK_ZIP_ERR_SIZE, "'%s' changed while it was added", r.name.c_str());
  }
  r.size = count;
  r.compressed = compressed;
  r.crc = static_cast<uint32_t>(crc);
  return 0;
}

}  // namespace

DVKZip* dvkZipCreate(const char* path) {
  if (!path || !*path) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "No archive path");
    return nullptr;
  }
  auto* zip = new DVKZip;
  zip->target = path;
  std::string pattern = zip->target + ".partXXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  // mkstemp replaces the X's in place, so it needs a writable, terminated copy. The file lies in
  // the target's own folder, which keeps the later rename within one file system.
  const int fd = mkstemp(name.data());
  if (fd < 0) {
    DVKERR(DVK_ERR_OPEN_FAILED, "Could not open %s: %s", path, strerror(errno));
    delete zip;
    return nullptr;
  }
  // mkstemp's 0600 would make a book only its maker can read; the umask decides, as for any file.
  const mode_t mask = umask(0);
  // The mask can only be read by setting it, so it is put back at once. A mask of 022 gives the
  // file mode 0644.
  umask(mask);
  fchmod(fd, 0666 & ~mask);
  zip->temporary = name.data();
  zip->out = fdopen(fd, "wb");
  if (!zip->out) {
    DVKERR(DVK_ERR_OPEN_FAILED, "Could not open %s: %s", path, strerror(errno));
    close(fd);
    unlink(zip->temporary.c_str());
    delete zip;
    return nullptr;
  }
  return zip;
}

bool dvkZipNameIsCompressed(const char* name) {
  if (!name) return false;
  // The last dot decides: book.tar.gz is stored for its .gz, while a.zip/readme has the suffix
  // .zip/readme and matches nothing.
  const char* dot = strrchr(name, '.');
  if (!dot) return false;
  static const char* const kSuffixes[] = {".z", ".zip", ".zoo", ".arc", ".lzh", ".arj", ".gz", ".tgz"};
  for (const char* s : kSuffixes)
    if (strcasecmp(dot, s) == 0) return true;
  return false;
}

void dvkZipDosDateTime(time_t moment, uint16_t* date, uint16_t* time) {
  struct tm t{};
  if (!localtime_r(&moment, &t) || t.tm_year < 80) {
    t = {};
    t.tm_year = 80;
    t.tm_mon = 0;
    t.tm_mday = 1;
  } else if (t.tm_year > 207) {
    t = {};
    t.tm_year = 207;
    t.tm_mon = 11;
    t.tm_mday = 31;
    t.tm_hour = 23;
    t.tm_min = 59;
    t.tm_sec = 58;
  }
  // The year takes 7 bits counted from 1980 and seconds are kept in steps of two. 15 March 2024 at
  // 10:30:20 gives the date 44, 3, 15 = 0x586F and the time 10, 30, 10 = 0x53CA.
  if (date) *date = static_cast<uint16_t>(((t.tm_year - 80) << 9) | ((t.tm_mon + 1) << 5) | t.tm_mday);
  if (time) *time = static_cast<uint16_t>((t.tm_hour << 11) | (t.tm_min << 5) | (t.tm_sec / 2));
}

// The order matters: provisional header, data, patched header, and the central record last, so a
// failed entry is never listed in the directory.
uint32_t dvkZipAdd(DVKZip* zip, const char* name, const char* sourcePath, int method) {
  if (!zip || !name || !sourcePath || !*sourcePath) return fail(nullptr, DVK_ZIP_ERR_ARGS, "%s", "Bad arguments to the zip writer");
  if (zip->mode != kModeWriting) return fail(nullptr, DVK_ZIP_ERR_NOT_WRITING, "%s", "Not an archive being written");
  if (zip->closed) return fail(nullptr, DVK_ZIP_ERR_CLOSED, "%s", "The archive is closed");
  if (!zip->out) return fail(nullptr, DVK_ZIP_ERR_NO_FILE, "%s", "The archive has no file");
  if (zip->firstError) return fail(nullptr, DVK_ZIP_ERR_FAILED, "%s", "An earlier write to the archive failed");
  CentralRecord r;
  r.name = name;
  for (char& c : r.name)
    if (c == '\\') c = '/';
  if (r.name.empty()) return fail(nullptr, DVK_ZIP_ERR_ARGS, "%s", "An empty entry name");
  if (r.name.size() > kMaxName) return fail(nullptr, DVK_ZIP_ERR_ARGS, "The entry name '%.200s...' is too long for a zip archive", r.name.c_str());
  if (zip->records.size() >= kMaxEntries)
    return fail(nullptr, DVK_ZIP_ERR_NEEDS_ZIP64, "'%s' would be entry 65,536: the archive would need ZIP64, which is not written", r.name.c_str());
  // Any method other than stored is taken as deflate, and a suffix of compressed files overrides
  // the request.
  r.method = method == DVK_ZIP_STORED || dvkZipNameIsCompressed(r.name.c_str()) ? DVK_ZIP_STORED : DVK_ZIP_DEFLATED;

  FILE* in = fopen(sourcePath, "rb");
  if (!in) {
    DVKERR(DVK_ERR_OPEN_FAILED, "Cannot open '%s' for the archive: %s", sourcePath, strerror(errno));
    return DVK_ZIP_ERR_OPEN;
  }
  struct stat st{};
  const bool regular = fstat(fileno(in), &st) == 0 && S_ISREG(st.st_mode);
  if (regular) {
    r.size = static_cast<uint64_t>(st.st_size);
    r.external = externalAttributes(st);
    dvkZipDosDateTime(st.st_mtime, &r.date, &r.time);
  } else {
    r.size = kUnknownSize;
    // The upper half, 0x8000, is the Unix type of a regular file with no permission bits.
    r.external = 0x80000000u;
    dvkZipDosDateTime(::time(nullptr), &r.date, &r.time);
  }
  if (regular && r.size >= kMax32) {
    fclose(in);
    return fail(nullptr, DVK_ZIP_ERR_NEEDS_ZIP64, "'%s' is 4 GiB or more: the archive would need ZIP64, which is not written", r.name.c_str());
  }
  r.offset = zip->written;
  if (r.offset >= kMax32) {
    fclose(in);
    return fail(nullptr, DVK_ZIP_ERR_NEEDS_ZIP64, "'%s' would start past 4 GiB: the archive would need ZIP64, which is not written", r.name.c_str());
  }
  // A copy carries the provisional values, because copyData still needs r.size as fstat gave it or
  // as kUnknownSize.
  CentralRecord first = r;
  const uint16_t nameFlag = hasHighBytes(r.name) ? kFlagUtf8 : 0;
  first.flags = kFlagSizesFollow | nameFlag;
  first.crc = 0;
  first.compressed = r.method == DVK_ZIP_STORED && regular ? r.size : 0;
  // kUnknownSize would narrow to 0 in the 32-bit field, so the largest value is written.
  first.size = regular ? r.size : kMax32;
  const std::string header = localHeader(first);
  if (!writeAll(zip, header.data(), header.size())) {
    fclose(in);
    return fail(zip, DVK_ZIP_ERR_HEADER, "Writing the header of '%s' failed", r.name.c_str());
  }
  uint32_t rc = copyData(zip, in, r);
  fclose(in);
  if (!rc && (r.size >= kMax32 || r.compressed >= kMax32)) {
    rc = fail(nullptr, DVK_ZIP_ERR_NEEDS_ZIP64, "'%s' is 4 GiB or more: the archive would need ZIP64, which is not written", r.name.c_str());
  }
  if (rc) {
    // What was written of the entry goes again, so the archive holds the entries before it whole.
    if (!zip->firstError) truncateTo(zip, r.offset);
    return rc;
  }
  // The sizes-follow flag is gone: with it set, readers would expect a data descriptor after the
  // data.
  r.flags = (r.method == DVK_ZIP_DEFLATED ? kFlagMaximum : 0) | nameFlag;
  const std::string patched = localHeader(r);
  // The patch goes over bytes already counted, so it bypasses writeAll and written stays at the
  // end of the data. The stream must be sought back there, or the next entry would overwrite this
  // one.
  const uint64_t end = zip->written;
  if (fseeko(zip->out, static_cast<off_t>(r.offset), SEEK_SET) != 0) return fail(zip, DVK_ZIP_ERR_SEEK, "Seeking in the archive for '%s' failed", r.name.c_str());
  if (fwrite(patched.data(), 1, patched.size(), zip->out) != patched.size()) {
    zip->firstError = DVK_ZIP_ERR_FAILED;
    return fail(zip, DVK_ZIP_ERR_HEADER, "Writing the header of '%s' failed", r.name.c_str());
  }
  if (fseeko(zip->out, static_cast<off_t>(end), SEEK_SET) != 0) return fail(zip, DVK_ZIP_ERR_SEEK, "Seeking in the archive for '%s' failed", r.name.c_str());
  zip->records.push_back(std::move(r));
  return 0;
}

namespace {

// Frees the compressor and the handle only; closing the stream and dealing with the temporary file
// is up to the caller beforehand.
void release(DVKZip* zip) {
  if (zip->deflateReady) deflateEnd(&zip->deflate);
  delete zip;
}

}  // namespace

uint32_t dvkZipClose(DVKZip* zip) {
  if (!zip) return fail(nullptr, DVK_ZIP_ERR_ARGS, "%s", "Bad arguments to the zip writer");
  if (zip->mode != kModeWriting) return fail(nullptr, DVK_ZIP_ERR_NOT_WRITING, "%s", "Not an archive being written");
  if (zip->closed) return fail(nullptr, DVK_ZIP_ERR_CLOSED, "%s", "The archive is closed");
  if (!zip->out) {
    release(zip);
    return fail(nullptr, DVK_ZIP_ERR_NO_FILE, "%s", "The archive has no file");
  }
  uint32_t rc = 0;
  // Kept before writeAll moves written, since the end record must give where the directory begins.
  const uint64_t start = zip->written;
  std::string central;
  for (const CentralRecord& r : zip->records) central += centralHeader(r);
  if (start >= kMax32 || start + central.size() >= kMax32) {
    rc = fail(nullptr, DVK_ZIP_ERR_NEEDS_ZIP64, "The central directory of '%s' would lie past 4 GiB: the archive would need ZIP64, which is not written", zip->target.c_str());
  } else if (!writeAll(zip, central.data(), central.size())) {
    rc = fail(zip, DVK_ZIP_ERR_HEADER, "Writing the central directory of '%s' failed", zip->target.c_str());
  } else {
    std::string end;
    put32(end, 0x06054B50);
    put16(end, 0);
    put16(end, 0);
    put16(end, static_cast<uint32_t>(zip->records.size()));
    put16(end, static_cast<uint32_t>(zip->records.size()));
    put32(end, static_cast<uint32_t>(central.size()));
    put32(end, static_cast<uint32_t>(start));
    put16(end, 0);
    if (!writeAll(zip, end.data(), end.size())) rc = fail(zip, DVK_ZIP_ERR_HEADER, "Writing the end of '%s' failed", zip->target.c_str());
  }
  // The data is forced to disk before the rename, so the target's name does not come to stand for
  // a file whose contents are still in memory.
  const bool flushed = fflush(zip->out) == 0 && fsync(fileno(zip->out)) == 0;
  const bool closed = fclose(zip->out) == 0;
  zip->out = nullptr;
  zip->closed = 1;
  if (!rc && (!flushed || !closed)) rc = fail(zip, DVK_ZIP_ERR_HEADER, "Writing '%s' failed", zip->target.c_str());
  if (!rc && rename(zip->temporary.c_str(), zip->target.c_str()) != 0) {
    DVKERR(DVK_ERR_WRITE_FAILED, "Could not write %s: %s", zip->target.c_str(), strerror(errno));
    rc = DVK_ZIP_ERR_OPEN;
  }
  if (rc) unlink(zip->temporary.c_str());
  release(zip);
  return rc;
}

void dvkZipDiscard(DVKZip* zip) {
  if (!zip) return;
  // The result of closing does not matter here, as the file is removed next.
  if (zip->out) fclose(zip->out);
  if (!zip->temporary.empty()) unlink(zip->temporary.c_str());
  release(zip);
}
