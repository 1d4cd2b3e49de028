// The PalmDoc writer. Every integer of a Palm database is big-endian; they are written byte by
// byte, so the host's byte order never matters.
#include "export/dvkpalmdoc.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "document/dvkdoc.h"
#include "document/zpdocapi.h"
#include "runtime/ichar.h"
#include "runtime/diag.h"

namespace {

// The fields palmDocWrite appends before the record list: 32 bytes of name, 2 + 2, two dates of 4,
// four words of 4, the 8 letters, 4 + 4, and the 2-byte record count, 78 in all. A field added or
// dropped there must change this size too, or every record offset is wrong.
constexpr size_t kHeaderSize = 78;
constexpr size_t kRecordEntrySize = 8;
// 2 + 2 + 4 + 2 + 2 + 4 bytes, as written after the record list.
constexpr size_t kRecord0Size = 16;
constexpr uint32_t kUniqueIdBase = 0x6F8000;
constexpr unsigned char kDate[4] = {0x06, 0xD1, 0x44, 0xAE};

void put16(std::string& b, uint32_t v) {
  b.push_back(static_cast<char>((v >> 8) & 0xFF));
  b.push_back(static_cast<char>(v & 0xFF));
}
void put32(std::string& b, uint32_t v) {
  put16(b, v >> 16);
  put16(b, v & 0xFFFF);
}

// The title in the Latin-1 that Palm readers show names in: UTF-8 sequences of characters up to
// U+00FF become their byte, others "?"; bytes that are no UTF-8 stay as they are.
std::string latin1(const std::string& utf8) {
  std::string out;
  for (size_t i = 0; i < utf8.size();) {
    const unsigned char c = static_cast<unsigned char>(utf8[i]);
    // A stray continuation byte, or one from 0xF8 up, gets length 0 and so counts as invalid.
    size_t n = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
    bool valid = n > 0 && i + n <= utf8.size();
    for (size_t k = 1; valid && k < n; k++) valid = (static_cast<unsigned char>(utf8[i + k]) & 0xC0) == 0x80;
    if (!valid) {
      // Only one byte is consumed, so a valid sequence starting right after the bad byte is still
      // recognised.
      out += static_cast<char>(c);
      i++;
      continue;
    }
    // The shift leaves the payload bits of the lead byte: 0x1F, 0x0F or 0x07 for 2, 3 or 4 bytes.
    // C3 A9 gives 3, then 3 << 6 | 0x29 = 0xE9.
    uint32_t code = n == 1 ? c : c & (0x7F >> n);
    for (size_t k = 1; k < n; k++) code = code << 6 | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    out += code <= 0xFF ? static_cast<char>(code) : '?';
    i += n;
  }
  return out;
}

// The 32-byte database name: at most 31 bytes and a zero; a longer title keeps its first 28 bytes
// and "...".
std::string databaseName(const std::string& title) {
  std::string name = latin1(title);
  // The length is tested after conversion, so it counts Latin-1 bytes; 28 + 3 leaves room for the
  // closing zero.
  if (name.size() >= 32) name = name.substr(0, 28) + "...";
  name.resize(32, '\0');
  return name;
}

// Closes the file on every early return. Code that closes it itself must set f to null, or it
// would be closed twice.
struct FileCloser {
  FILE* f = nullptr;
  ~FileCloser() {
    if (f) fclose(f);
  }
};

}  // namespace

// Filters in place: kept never passes i, so no unread byte is overwritten. Bytes 0 to 8 go, a form
// feed or lone CR becomes a newline, and CR LF becomes LF: "a\r\nb\f" shrinks from 5 bytes to
// "a\nb\n", 4. Returns the new length; nextByte is the byte following the record, or -1 at the end
// of the text.
int32_t palmRemoveBinary(unsigned char* record, int32_t length, int nextByte) {
  int32_t kept = 0;
  for (int32_t i = 0; i < length; i++) {
    const unsigned char c = record[i];
    if (c <= 8) continue;
    if (c == 12) {
      record[kept++] = '\n';
    } else if (c == '\r') {
      // A CR ending the record is dropped if the next record starts with LF, which then supplies
      // the newline; otherwise the pair would give two.
      const int after = i + 1 < length ? record[i + 1] : nextByte;
      if (after != '\n') record[kept++] = '\n';
    } else {
      record[kept++] = c;
    }
  }
  return kept;
}

// The output is opened only after the whole text has been read and filtered, so a failed read
// leaves pdbPath untouched. A failed write can leave a partial file, which the caller has to
// remove.
int palmDocWrite(const char* title, const char* textPath, const char* pdbPath) {
  if (!textPath || !pdbPath) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "palmDocWrite");
    return DVK_ERR_INVALID_ARG;
  }
  FileCloser in{fopen(textPath, "rb")};
  if (!in.f) {
    DVKERR(DVK_ERR_OPEN_FAILED, "%s", textPath);
    return DVK_ERR_OPEN_FAILED;
  }
  struct stat st{};
  // The record count comes from the file size, so a pipe or device is refused.
  if (fstat(fileno(in.f), &st) != 0 || !S_ISREG(st.st_mode)) {
    DVKERR(DVK_ERR_READ_FAILED, "%s", textPath);
    return DVK_ERR_READ_FAILED;
  }
  const uint64_t length = static_cast<uint64_t>(st.st_size);
  const uint64_t records = (length + DVK_PALM_RECORD_SIZE - 1) / DVK_PALM_RECORD_SIZE;
  if (records > DVK_PALM_MAX_TEXT_RECORDS) {
    DVKERR(DVK_ERR_LIMIT_CHECK, "The text of %s is too long for a PalmDoc file (%llu bytes; at most %d records of %d bytes)",
           textPath, static_cast<unsigned long long>(length), DVK_PALM_MAX_TEXT_RECORDS, DVK_PALM_RECORD_SIZE);
    return DVK_ERR_LIMIT_CHECK;
  }
  const uint32_t n = static_cast<uint32_t>(records);
  // The records are gathered in memory first: their offsets are known only once each is filtered.
  std::vector<std::string> texts;
  texts.reserve(n);
  std::vector<unsigned char> buffer(DVK_PALM_RECORD_SIZE);
  uint64_t read = 0;
  for (uint32_t i = 0; i < n; i++) {
    const size_t got = fread(buffer.data(), 1, buffer.size(), in.f);
    if (got == 0) break;
    read += got;
    // Peeks at the first byte of the next record and puts it back for the next fread.
    int next = got == buffer.size() ? getc(in.f) : EOF;
    if (next != EOF) ungetc(next, in.f);
    const int32_t kept = palmRemoveBinary(buffer.data(), static_cast<int32_t>(got), next == EOF ? -1 : next);
    texts.emplace_back(reinterpret_cast<const char*>(buffer.data()), static_cast<size_t>(kept));
  }
  // The count is of raw bytes, before filtering. After a short read texts would hold fewer than n
  // entries, and the offset loop below would index past its end.
  if (ferror(in.f) || read != length) {
    DVKERR(DVK_ERR_READ_FAILED, "%s changed while it was read", textPath);
    return DVK_ERR_READ_FAILED;
  }
  std::string out;
  out += databaseName(title ? title : "");
  put16(out, 0);  // attributes
  put16(out, 0);  // version
  out.append(reinterpret_cast<const char*>(kDate), 4);
  out.append(reinterpret_cast<const char*>(kDate), 4);
  put32(out, 0);  // last backup
  put32(out, 0);  // modification number
  put32(out, 0);  // application info
  put32(out, 0);  // sort info
  out += "TEXtREAd";
  put32(out, 0);  // unique identifier seed
  put32(out, 0);  // next record list
  put16(out, n + 1);
  // With n = 2 the list ends at 78 + 8 * 3 = 102: record 0 lies at 102, the first text at 118, the
  // second at 118 plus the filtered size of the first.
  uint32_t offset = static_cast<uint32_t>(kHeaderSize + kRecordEntrySize * (n + 1));
  put32(out, offset);
  put32(out, 0x40000000u | kUniqueIdBase);
  offset += kRecord0Size;
  for (uint32_t i = 1; i <= n; i++) {
    put32(out, offset);
    put32(out, 0x40000000u | (kUniqueIdBase + i));
    offset += static_cast<uint32_t>(texts[i - 1].size());
  }
  put16(out, 1);  // uncompressed
  put16(out, 0);
  put32(out, static_cast<uint32_t>(length));
  put16(out, n);
  put16(out, DVK_PALM_RECORD_SIZE);
  put32(out, 0);  // current position
  FileCloser target{fopen(pdbPath, "wb")};
  if (!target.f) {
    DVKERR(DVK_ERR_OPEN_FAILED, "%s", pdbPath);
    return DVK_ERR_OPEN_FAILED;
  }
  bool ok = fwrite(out.data(), 1, out.size(), target.f) == out.size();
  for (const std::string& t : texts) ok = ok && fwrite(t.data(), 1, t.size(), target.f) == t.size();
  // The flush comes first in the expression so that it runs even after a failed write.
  ok = fflush(target.f) == 0 && ok;
  const bool closed = fclose(target.f) == 0;
  target.f = nullptr;
  if (!ok || !closed) {
    DVKERR(DVK_ERR_WRITE_FAILED, "Writing %s failed: %s", pdbPath, strerror(errno));
    return DVK_ERR_WRITE_FAILED;
  }
  return 0;
}

// Replaces the text at path by its database. The name is the given title, else the document's
// Title, else the file name without directory and extension.
int dvkDocConvertToPalmDoc(DVKDoc* exportDoc, const char* path, const char* title) {
  if (!path || !*path) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "dvkDocConvertToPalmDoc");
    return DVK_ERR_INVALID_ARG;
  }
  std::string name = title ? title : "";
  if (name.empty() && exportDoc && exportDoc->doc) {
    if (ichar* info = zpDocGetInfoString(exportDoc->doc, "Title")) {
      if (char* utf8 = istrtoUTF8Alloc(info)) {
        name = utf8;
        free(utf8);
      }
      free(info);
    }
    // The title is optional, so an error from looking it up must not stay recorded.
    dvkErrorClear();
  }
  if (name.empty()) {
    std::string file = path;
    const size_t slash = file.rfind('/');
    if (slash != std::string::npos) file.erase(0, slash + 1);
    const size_t dot = file.rfind('.');
    // A leading dot is no extension: "book.txt" gives "book", while ".notes" stays whole.
    if (dot != std::string::npos && dot > 0) file.erase(dot);
    name = file;
  }
  // The temporary file lies beside the text, so the rename that replaces it cannot cross file
  // systems, and the text stays until the database is whole.
  std::string temporary = std::string(path) + ".partXXXXXX";
  // Fills in the X's in place, so temporary then holds the real name.
  const int fd = mkstemp(temporary.data());
  if (fd < 0) {
    DVKERR(DVK_ERR_OPEN_FAILED, "%s", path);
    return DVK_ERR_OPEN_FAILED;
  }
  struct stat st{};
  // mkstemp creates the file for its owner only; the rename would otherwise change the permissions
  // of path.
  if (stat(path, &st) == 0) fchmod(fd, st.st_mode & 07777);
  close(fd);
  int rc = palmDocWrite(name.c_str(), path, temporary.c_str());
  if (!rc && rename(temporary.c_str(), path) != 0) {
    DVKERR(DVK_ERR_WRITE_FAILED, "Could not replace %s: %s", path, strerror(errno));
    rc = DVK_ERR_WRITE_FAILED;
  }
  if (rc) unlink(temporary.c_str());
  return rc;
}
