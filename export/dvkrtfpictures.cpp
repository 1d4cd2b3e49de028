// Pictures put into RTF files after the text.
#include "export/dvkrtfpictures.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <vector>

#include "runtime/diag.h"
#include "runtime/dvkprogress.h"

const char kDvkRtfImageStartTag[] = "*$aBY45$YPpu74FFd!!$";
const char kDvkRtfImageEndTag[] = "$!!DFF47upPY$54YBa$*";

namespace {

// The insert pass steps over both tags by this one length, so a tag edited to another length must
// fail the build here instead of shifting every cut in the text.
constexpr size_t kTagLength = 20;
static_assert(sizeof kDvkRtfImageStartTag - 1 == kTagLength && sizeof kDvkRtfImageEndTag - 1 == kTagLength);

// A name the pass may open: a plain file name in the RTF file's own folder.
bool plainName(const std::string& name) {
  // A slash would lead out of the folder, and an embedded zero byte would cut the path short once
  // it is passed on as a C string.
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
         name.find('\0') == std::string::npos;
}

// Closes its stream on every return path. Code that calls fclose itself must set f to null
// afterwards, or the destructor would close the stream a second time.
struct File {
  FILE* f = nullptr;
  ~File() {
    if (f) fclose(f);
  }
};

}  // namespace

int orvaloRtfImageTags(std::string* startTag, std::string* endTag) {
  if (!startTag || !endTag) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "Cannot create RTF image ident tags");
    return DVK_ERR_INVALID_ARG;
  }
  *startTag = kDvkRtfImageStartTag;
  *endTag = kDvkRtfImageEndTag;
  return 0;
}

char* orvaloReadRtfFile(const char* path, int64_t* length) {
  // Set before anything can fail, so each return without a buffer leaves -1 here.
  if (length) *length = -1;
  File in{path ? fopen(path, "rb") : nullptr};
  if (!in.f) {
    DVKERR(DVK_ERR_OPEN_FAILED, "Cannot open rtf file '%s'; reason '%s'", path ? path : "", strerror(errno));
    return nullptr;
  }
  struct stat st{};
  if (fstat(fileno(in.f), &st) != 0 || !S_ISREG(st.st_mode)) {
    DVKERR(DVK_ERR_OPEN_FAILED, "Cannot open rtf file '%s'; reason '%s'", path, "not a regular file");
    return nullptr;
  }
  if (st.st_size <= 0) return nullptr;
  const size_t size = static_cast<size_t>(st.st_size);
  char* text = static_cast<char*>(malloc(size + 1));
  if (!text) {
    DVKERR(DVK_ERR_NO_MEMORY, "%s", "RTF Buffer");
    return nullptr;
  }
  const size_t got = fread(text, 1, size, in.f);
  if (got != size) {
    free(text);
    DVKERR(DVK_ERR_OPEN_FAILED, "Cannot open rtf file '%s'; reason '%s'", path, "it changed while it was read");
    return nullptr;
  }
  // The closing zero is not part of the reported length; the buffer is one byte larger for it.
  text[size] = '\0';
  if (length) *length = static_cast<int64_t>(size);
  return text;
}

int orvaloInsertRtfImages(const char* path, const char* const* pictures, int32_t count, int32_t index, int threadRun,
                          DVKProgress* progress, float share) {
  if (!path || !*path || count < 0 || (count > 0 && !pictures)) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "orvaloInsertRtfImages");
    return DVK_ERR_INVALID_ARG;
  }
  const float startDone = progress ? dvkProgressGetDone(progress) : 0.0f;
  int64_t length = 0;
  char* raw = orvaloReadRtfFile(path, &length);
  if (!raw) {
    // An empty file has nothing to put pictures into.
    return length < 0 && dvkErrorGetCode() ? dvkErrorGetCode() : 0;
  }
  // Built from the length, not from the terminator, so zero bytes within the RTF survive.
  const std::string text(raw, static_cast<size_t>(length));
  free(raw);
  std::string start, end;
  if (int rc = orvaloRtfImageTags(&start, &end)) return rc;
  // Only names in this set are opened or deleted below. Null and non-plain entries are dropped
  // silently, and duplicates collapse.
  std::set<std::string> written;
  for (int32_t i = 0; i < count; i++)
    if (pictures[i] && plainName(pictures[i])) written.insert(pictures[i]);

  std::string folder = path;
  const size_t slash = folder.rfind('/');
  // "out/a.rtf" gives "out", "/a.rtf" gives "/" and a bare "a.rtf" gives ".".
  folder = slash == std::string::npos ? std::string(".") : folder.substr(0, slash == 0 ? 1 : slash);

  // The new file is written beside the old one and takes its place only when whole.
  std::string temporary = std::string(path) + ".partXXXXXX";
  // mkstemp fills in the six X characters in place, so it needs the string's own writable buffer.
  // Sharing the old file's folder lets the later rename replace it directly.
  const int fd = mkstemp(temporary.data());
  if (fd < 0) {
    DVKERR(DVK_ERR_OPEN_FAILED, "Failed to open '%s' for image addition. %s", path, strerror(errno));
    return DVK_ERR_OPEN_FAILED;
  }
  struct stat rtfStat{};
  // mkstemp creates a file that only its owner can use, so the old file's permission bits are
  // copied to it.
  if (stat(path, &rtfStat) == 0) fchmod(fd, rtfStat.st_mode & 07777);
  File out{fdopen(fd, "wb")};
  if (!out.f) {
    close(fd);
    unlink(temporary.c_str());
    DVKERR(DVK_ERR_OPEN_FAILED, "Failed to open '%s' for image addition. %s", path, strerror(errno));
    return DVK_ERR_OPEN_FAILED;
  }
  auto failed = [&](int rc) {
    fclose(out.f);
    out.f = nullptr;
    unlink(temporary.c_str());
    return rc;
  };
  bool ok = true;
  // Only bytes copied from the RTF move the progress: with share 10 and length 1000, a 200-byte
  // piece steps it by 2. A failed write is remembered in ok and reported after the loop.
  auto put = [&](const char* data, size_t n) {
    if (n && fwrite(data, 1, n, out.f) != n) ok = false;
    if (progress && length > 0) dvkProgressStep(progress, static_cast<float>(n) * share / static_cast<float>(length));
  };
  std::vector<std::string> inserted;
  int32_t pictureNumber = 0;
  size_t at = 0;
  // The variable at marks the first byte of text not yet copied or dropped; each turn either
  // leaves the loop or moves it forward.
  for (;;) {
    const size_t open = text.find(start, at);
    if (open == std::string::npos) {
      put(text.data() + at, text.size() - at);
      break;
    }
    const size_t close = text.find(end, open + kTagLength);
    if (close == std::string::npos) {
      DVKERR(DVK_ERR_NO_SUCH_OBJECT, "%s", "Cannot locate image footer tag within rtf");
      return failed(DVK_ERR_NO_SUCH_OBJECT);
    }
    const std::string name = text.substr(open + kTagLength, close - open - kTagLength);
    if (!written.count(name)) {
      // Not a picture the export wrote: the tag is text (perhaps the document's own) and stays.
      put(text.data() + at, open + kTagLength - at);
      // The search resumes right after the start tag, not after the end tag found, so a genuine
      // picture tagged in between is still inserted.
      at = open + kTagLength;
      continue;
    }
    put(text.data() + at, open - at);
    pictureNumber++;
    if (progress) {
      if (index < 0) dvkProgressMessage(progress, 1, "Inserting Image %d.", pictureNumber);
      else if (threadRun) dvkProgressMessage(progress, 1, "Inserting Image %d in thread %d.", pictureNumber, index + 1);
      else dvkProgressMessage(progress, 1, "Inserting Image %d on page %d.", pictureNumber, index + 1);
      if (dvkProgressCancelled(progress)) {
        DVKERR(DVK_ERR_CANCEL, "%s", "Cancelled");
        return failed(DVK_ERR_CANCEL);
      }
    }
    const std::string picturePath = folder + "/" + name;
    // The picture is opened without following a link, so only the file the export wrote is read.
    const int pictureFd = ::open(picturePath.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    File picture{pictureFd >= 0 ? fdopen(pictureFd, "rb") : nullptr};
    struct stat pictureStat{};
    if (!picture.f || fstat(fileno(picture.f), &pictureStat) != 0 || !S_ISREG(pictureStat.st_mode)) {
      // If fdopen failed, File holds nothing and the descriptor is still open.
      if (!picture.f && pictureFd >= 0) ::close(pictureFd);
      DVKERR(DVK_ERR_OPEN_FAILED, "Cannot open image file\n\t%s\nfor insertion into rtf.\nCannot complete export", picturePath.c_str());
      return failed(DVK_ERR_OPEN_FAILED);
    }
    static const char kHex[] = "0123456789abcdef";
    unsigned char block[4096];
    std::string digits;
    size_t column = 0;
    // Each byte becomes two digits, high half first, so 0x4F is written as 4f. The column counts
    // bytes and lasts across blocks, giving lines of 64 bytes or 128 digits.
    for (size_t n; (n = fread(block, 1, sizeof block, picture.f)) > 0;) {
      digits.clear();
      for (size_t i = 0; i < n; i++) {
        digits += kHex[block[i] >> 4];
        digits += kHex[block[i] & 15];
        if (++column == 64) {
          digits += '\n';
          column = 0;
        }
      }
      if (fwrite(digits.data(), 1, digits.size(), out.f) != digits.size()) ok = false;
    }
    if (ferror(picture.f)) ok = false;
    // Deletion waits, because the text may tag the same picture twice and a later failure must
    // leave the pictures in place.
    inserted.push_back(picturePath);
    at = close + kTagLength;
  }
  // Buffered data may fail only at flush or close, so both results count before the old file is
  // replaced.
  if (fflush(out.f) != 0) ok = false;
  const bool closed = fclose(out.f) == 0;
  out.f = nullptr;
  if (!ok || !closed) {
    unlink(temporary.c_str());
    DVKERR(DVK_ERR_WRITE_FAILED, "Failed to write '%s' with its images. %s", path, strerror(errno));
    return DVK_ERR_WRITE_FAILED;
  }
  if (rename(temporary.c_str(), path) != 0) {
    unlink(temporary.c_str());
    DVKERR(DVK_ERR_WRITE_FAILED, "Failed to write '%s' with its images. %s", path, strerror(errno));
    return DVK_ERR_WRITE_FAILED;
  }
  for (const std::string& p : inserted) unlink(p.c_str());
  // Tags and inserted names never pass through put, so what they leave of the share is made up
  // here.
  if (progress && dvkProgressGetDone(progress) < startDone + share) dvkProgressSetDone(progress, startDone + share);
  return 0;
}
