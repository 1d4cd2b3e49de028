// Installed fonts: the installed font list, its cache file and fontconfig's enumerator.
#include "fonts/zpsysfonts.h"

#include <fontconfig/fontconfig.h>
#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <new>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "document/zpdoc_state.h"
#include "fonts/zpfontlist.h"
#include "fonts/zptruetype.h"
#include "pdf/zpsettings.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "runtime/diag.h"
#include "runtime/dvkbuffer.h"
#include "runtime/dvkmalloc.h"
#include "runtime/file.h"
#include "runtime/global.h"
#include "runtime/gstr.h"
#include "runtime/utils.h"
#include "fonts/zpdocfonts.h"

namespace {

std::atomic<ZPFontNameHook> nameHook{nullptr};

bool endsWithNoCase(std::string_view text, std::string_view tail) {
  return text.size() >= tail.size() && strncasecmp(text.data() + text.size() - tail.size(), tail.data(), tail.size()) == 0;
}

// The Part's file tests look for the extension anywhere in the path; a path is judged by how it
// ends here, so a folder named "x.ttf" says nothing about the files inside it.
bool isSingleFontFile(std::string_view path) { return endsWithNoCase(path, ".ttf") || endsWithNoCase(path, ".otf"); }
bool isCollectionFile(std::string_view path) { return endsWithNoCase(path, ".ttc") || endsWithNoCase(path, ".otc"); }
bool isSfntFile(std::string_view path) { return isSingleFontFile(path) || isCollectionFile(path); }

// A heap text (free()) with every control byte turned into a space: the names go into a
// line-based cache file and into menus.
char* tidyText(const char* text) {
  if (!text) return nullptr;
  char* copy = dvkStrdup(text);
  if (copy)
    for (char* p = copy; *p; ++p)
      if (static_cast<unsigned char>(*p) < 0x20 || *p == 0x7F) *p = ' ';
  return copy;
}

// A font file mapped for reading: the name and cmap tables are a small part of a large font, and
// only the pages the reader touches are read.
struct MappedFont {
  const uint8_t* data = nullptr;
  size_t size = 0;
  explicit MappedFont(const char* path) {
    int fd = platFileOpenRead(path);
    if (fd < 0) return;
    struct stat status;
    if (fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_size >= 12) {
      void* map = mmap(nullptr, static_cast<size_t>(status.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
      if (map != MAP_FAILED) {
        data = static_cast<const uint8_t*>(map);
        size = static_cast<size_t>(status.st_size);
      }
    }
    close(fd);
  }
  ~MappedFont() {
    if (data) munmap(const_cast<uint8_t*>(data), size);
  }
  MappedFont(const MappedFont&) = delete;
  MappedFont& operator=(const MappedFont&) = delete;
};

struct Names {
  char* name = nullptr;
  char* family = nullptr;
  char* style = nullptr;
  int symbolic = 0;
  ~Names() {
    free(name);
    free(family);
    free(style);
  }
};

int namesOfProgram(const ZPTTProgram* program, const char* path, Names* out) {
  char *name = nullptr, *family = nullptr, *style = nullptr;
  int rc = zpTTProgramGetNames(program, &name, &family, &style, path, &out->symbolic);
  out->name = tidyText(name);
  out->family = tidyText(family);
  out->style = tidyText(style);
  free(name);
  free(family);
  free(style);
  return rc;
}

// Stores one entry; false when it could not be stored.
bool setEntry(ZPFontListEntry* list, int32_t n, const char* path, const Names& names, uint32_t face) {
  return zpFontListSetEntry(list, n, names.name, path, names.family ? names.family : "", names.style ? names.style : "",
                            face, names.symbolic ? 1u : 0u) == 0;
}

// Adds the entry of a single font file at n; 1 when one was added.
int32_t addSingleFile(ZPFontListEntry* list, int32_t n, const char* path, uint32_t face, const char* fallbackName) {
  Names names;
  if (zpFontFileGetNames(path, &names.name, &names.family, &names.style, static_cast<int32_t>(face), &names.symbolic) != 0) {
    DVKLOG("no names in font file %s", path);
    dvkErrorClear();  // an unreadable font is left out of the list, not a failure of the list
    return 0;
  }
  if ((!names.name || !*names.name) && fallbackName && *fallbackName) {
    free(names.name);
    names.name = tidyText(fallbackName);
  }
  if (!names.name || !*names.name) return 0;
  return setEntry(list, n, path, names, face) ? 1 : 0;
}

// The paths of a zero-separated buffer.
std::vector<std::string> splitPaths(DVKBuffer* buffer, int32_t count) {
  std::vector<std::string> paths;
  const char* p = dvkBufferGetData(buffer);
  const char* end = p + dvkBufferGetLength(buffer);
  for (int32_t i = 0; i < count && p && p < end; ++i) {
    size_t n = strnlen(p, static_cast<size_t>(end - p));
    if (n > 0) paths.emplace_back(p, n);
    p += n + 1;
  }
  return paths;
}

int enumerateFontconfig(DVKBuffer* buffer, int32_t* count, int mode, std::set<std::string>* watched);

// The font files: from the enumerator (mode 1), else from the font folders. Sorted, each once.
// fontconfig's enumerator also gives what its listing depends on (watched).
bool listFontFiles(ZPFontListFilter enumerator, std::vector<std::string>* files, std::set<std::string>* watched) {
  DVKBuffer* buffer = dvkBufferCreateX();
  if (!buffer) return false;
  int32_t count = 0;
  if (enumerator) {
    int status = enumerator == zpFontEnumInstalled ? enumerateFontconfig(buffer, &count, ZPFONTENUM_PATHS, watched)
                                                   : enumerator(buffer, &count, ZPFONTENUM_PATHS);
    if (status != 0) {
      dvkBufferFree(buffer);
      return false;
    }
  } else {
    int32_t folderCount = 0;
    char** folders = zpGetSystemFontPath(&folderCount);
    for (int32_t i = 0; i < folderCount; ++i) {
      DVKLOG("font Path[%d]: %s", i, folders[i]);
      if (!dvkIsFolder(folders[i])) {
        DVKLOG("Dir does not exist: %s", folders[i]);
        continue;
      }
      for (const char* pattern : {"*.otf", "*.ttf", "*.ttc", "*.pfb", "*.pfa"})
        count += dvkListFiles(buffer, folders[i], pattern, 1);
    }
  }
  *files = splitPaths(buffer, count);
  dvkBufferFree(buffer);
  // One order, whatever order the folders or fontconfig give, so that the hash of an unchanged
  // set of files stays the same.
  std::sort(files->begin(), files->end());
  files->erase(std::unique(files->begin(), files->end()), files->end());
  return true;
}

// A face record of the enumerator.
struct FaceRecord {
  std::string path;
  std::string name;
  int32_t face = 0;
};

bool readFaceRecords(ZPFontListFilter enumerator, std::vector<FaceRecord>* records) {
  DVKBuffer* buffer = dvkBufferCreateX();
  if (!buffer) return false;
  int32_t count = 0;
  bool ok = enumerator(buffer, &count, ZPFONTENUM_RECORDS) == 0;
  int64_t have = dvkBufferGetLength(buffer) / ZPFONTENUM_RECORD_SIZE;
  const char* data = dvkBufferGetData(buffer);
  for (int64_t i = 0; ok && i < std::min<int64_t>(count, have); ++i) {
    const char* record = data + i * ZPFONTENUM_RECORD_SIZE;
    FaceRecord r;
    r.path.assign(record, strnlen(record, ZPFONTENUM_PATH_SIZE));
    r.name.assign(record + ZPFONTENUM_PATH_SIZE, strnlen(record + ZPFONTENUM_PATH_SIZE, ZPFONTENUM_NAME_SIZE));
    memcpy(&r.face, record + ZPFONTENUM_PATH_SIZE + ZPFONTENUM_NAME_SIZE, sizeof r.face);
    if (!r.path.empty() && r.face >= 0) records->push_back(std::move(r));
  }
  dvkBufferFree(buffer);
  return ok;
}

// The listed file a record names: the same path, else the first listed path that contains the
// record's path text (without regard to case); "" when none.
std::string listedFileOf(const std::vector<std::string>& files, const std::string& path) {
  if (std::binary_search(files.begin(), files.end(), path)) return path;
  for (const std::string& f : files)
    if (strcasestr(f.c_str(), path.c_str())) return f;
  return "";
}

std::vector<char*> pointersOf(std::vector<std::string>& files) {
  std::vector<char*> pointers;
  for (std::string& f : files) pointers.push_back(f.data());
  return pointers;
}

// Entries made from the face records of an enumerator at list[0...]; the number made.
int32_t addFaceRecords(ZPFontListEntry* list, int32_t capacity, std::vector<FaceRecord>& records,
                       const std::vector<std::string>& files) {
  std::stable_sort(records.begin(), records.end(), [](const FaceRecord& a, const FaceRecord& b) {
    return strcasecmp(a.path.c_str(), b.path.c_str()) < 0;
  });
  int32_t n = 0;
  std::string previous;
  for (const FaceRecord& r : records) {
    if (n >= capacity) break;
    DVKLOG("%s", r.path.c_str());
    if (!r.name.empty() && r.name[0] == '@') continue;  // a vertical face
    std::string file;
    if (!files.empty()) {
      file = listedFileOf(files, r.path);
    } else if (r.path.find('/') != std::string::npos) {
      file = r.path;
    } else {
      int32_t folderCount = 0;
      char** folders = zpGetSystemFontPath(&folderCount);
      if (folderCount > 0) file = std::string(folders[0]) + "/" + r.path;
    }
    // A collection's faces were all added with its first record.
    if (file.empty() || file == previous || !dvkFileExists(file.c_str())) continue;
    if (isCollectionFile(file)) {
      DVKLOG("adding font: %s\n", file.c_str());
      n += zpFontListAddCollection(list, file.c_str(), n, capacity - n);
    } else if (isSingleFontFile(file)) {
      DVKLOG("adding font: %s\n", file.c_str());
      n += addSingleFile(list, n, file.c_str(), static_cast<uint32_t>(r.face), r.name.c_str());
    }
    previous = file;
  }
  return n;
}

// Entries made from the font files themselves at list[0...]; the number made.
int32_t addFontFiles(ZPFontListEntry* list, int32_t capacity, const std::vector<std::string>& files) {
  int32_t n = 0;
  for (size_t i = 0; i < files.size() && n < capacity; ++i) {
    const std::string& file = files[i];
    DVKLOG("Adding font [%3d]: %s", static_cast<int>(i), file.c_str());
    if (isSingleFontFile(file)) n += addSingleFile(list, n, file.c_str(), 0, nullptr);
    else if (isCollectionFile(file)) n += zpFontListAddCollection(list, file.c_str(), n, capacity - n);
    // Type 1 files (".pfb", ".pfa") are counted in the hash but make no entry.
  }
  return n;
}

// Sorts the list and frees the entries that sort last for having no name or a name beginning
// with "." (nothing a user picks); the count kept.
int32_t sortAndTrim(ZPFontListEntry* list, int32_t n) {
  if (n > 1) zpFontListSort(list, n);
  int32_t kept = n;
  while (kept > 0 && (!list[kept - 1].name[0] || list[kept - 1].name[0] == '.')) kept--;
  if (kept < n) zpFontListFreeEntries(list + kept, n - kept);
  return kept;
}

// ---- The cache file ----------------------------------------------------------------------------

// Lines of a cache file, each checked for length.
class CacheReader {
 public:
  // The whole file is read at once: a start reads every line of it, and a line at a time through
  // the stream cost more than the rest of loading the list.
  explicit CacheReader(FILE* file) {
    char chunk[16384];
    size_t got;
    while ((got = fread(chunk, 1, sizeof chunk, file)) > 0) data_.append(chunk, got);
  }
  // The next line without its line end; false at the end of the file or for a line longer than
  // ZPFONTCACHE_LINE_MAX (the file is then not used). Read as fgets into a buffer of
  // ZPFONTCACHE_LINE_MAX + 3 bytes reads it: a NUL byte ends the text, and only the file's last line
  // may lack its line end.
  bool line(std::string* out) {
    std::string_view text;
    if (!view(&text)) return false;
    out->assign(text.data(), text.size());
    return true;
  }
  // line() without a copy: the text stays in the reader's memory, its end made a NUL there, until
  // the reader goes.
  bool view(std::string_view* out) {
    if (pos_ >= data_.size()) return false;
    char* p = data_.data() + pos_;
    size_t room = ZPFONTCACHE_LINE_MAX + 2;
    size_t take = std::min(data_.size() - pos_, room);
    const char* lineEnd = static_cast<const char*>(memchr(p, '\n', take));
    size_t got = lineEnd ? size_t(lineEnd - p) + 1 : take;
    bool endOfFile = !lineEnd && take < room;  // the read went past the last byte
    pos_ += got;
    size_t n = strnlen(p, got);
    if (n > 0 && p[n - 1] == '\n') {
      n--;
    } else if (!endOfFile) {
      tooLong_ = true;
      return false;
    }
    if (n > ZPFONTCACHE_LINE_MAX) {
      tooLong_ = true;
      return false;
    }
    if (p[n]) p[n] = 0;  // the line end (past the last line: the string's own terminator)
    *out = std::string_view(p, n);
    return true;
  }
  template <class T>
  bool number(T* out) {
    std::string_view text;
    if (!view(&text)) return false;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), *out);
    return ec == std::errc() && end == text.data() + text.size() && !text.empty();
  }
  bool atEnd() const { return pos_ >= data_.size(); }
  bool tooLong() const { return tooLong_; }

 private:
  std::string data_;
  size_t pos_ = 0;
  bool tooLong_ = false;
};

// What the cache's entries say, before they become a list: texts in the reader's memory.
struct CachedEntry {
  std::string_view path, name, family, style;
  uint32_t face = 0;
  uint32_t symbolic = 0;
};

// A cache file's entries, their texts in the reader that holds the file.
struct CacheContents {
  std::unique_ptr<CacheReader> reader;
  std::vector<CachedEntry> entries;
};

void rejectCache(FILE* file, const char* cachePath, const char* why) {
  fclose(file);
  dvkUnlink(cachePath);
  dvkTrace(__FILE__, __LINE__, "Not using fontcache: %s\n", why);
  DVKLOG("font cache %s not used: %s", cachePath, why);
}

bool cacheableText(const char* text) {
  if (!text) return true;
  size_t n = strlen(text);
  if (n > ZPFONTCACHE_LINE_MAX) return false;
  return std::none_of(text, text + n, [](char c) { return c == '\n' || c == '\r'; });
}

// ---- The fontconfig stamp ------------------------------------------------------------------------
// Asking fontconfig for the font files costs more than the rest of a start. Beside the cache file,
// a stamp records what fontconfig's listing depended on when the cache was last found to match
// it: the environment, the times of the configuration files and folders and of every font folder
// (a font added or removed changes its folder's time), and which cache file it vouches for. While
// all of these are as recorded, the listing would be the same, and the cache is read without it.

std::string identityOf(const struct stat& status) {
  return std::to_string(status.st_dev) + " " + std::to_string(status.st_ino) + " " + std::to_string(status.st_size) +
         " " + std::to_string(status.st_mtim.tv_sec) + "." + std::to_string(status.st_mtim.tv_nsec);
}

// A path's state as the stamp keeps it: its time and file number, or "-" when it is not there.
std::string pathState(const std::string& path) {
  struct stat status;
  if (stat(path.c_str(), &status) != 0) return "-";
  return std::to_string(status.st_mtim.tv_sec) + "." + std::to_string(status.st_mtim.tv_nsec) + " " +
         std::to_string(status.st_ino) + " " + std::to_string(status.st_size);
}

std::vector<std::string> environmentLines() {
  std::vector<std::string> lines{"fontconfig " + std::to_string(FcGetVersion())};
  for (const char* name : {"FONTCONFIG_FILE", "FONTCONFIG_PATH", "FONTCONFIG_SYSROOT", "HOME", "XDG_CONFIG_HOME",
                           "XDG_DATA_HOME", "XDG_DATA_DIRS", "XDG_CACHE_HOME"}) {
    const char* value = getenv(name);
    lines.push_back(std::string("env ") + name + (value ? std::string("=") + value : std::string(" unset")));
  }
  return lines;
}

constexpr const char* kStampHeader = "TaveloPDF fontconfig stamp 1";

std::string stampPathOf(const std::string& cachePath) { return cachePath + ".fcstamp"; }

// The identity of the cache file the stamp vouches for, when everything else it records is as it
// is now; false otherwise (no stamp, a damaged one, or something changed).
bool stampCurrent(const std::string& cachePath, std::string* identity) {
  FILE* file = platFileOpen(stampPathOf(cachePath).c_str(), "r");
  if (!file) return false;
  CacheReader in(file);
  std::string line;
  bool ok = in.line(&line) && line == kStampHeader;
  for (const std::string& expected : environmentLines()) ok = ok && in.line(&line) && line == expected;
  ok = ok && in.line(&line) && line.compare(0, 6, "cache ") == 0;
  if (ok) *identity = line.substr(6);
  while (ok && in.line(&line)) {
    size_t tab = line.find('\t');
    ok = tab != std::string::npos && pathState(line.substr(tab + 1)) == line.substr(0, tab);
  }
  ok = ok && !in.tooLong() && feof(file);
  fclose(file);
  return ok;
}

// Records what the listing depended on (watched) for the cache file of that identity. A stamp that
// cannot be written only costs the next start a listing.
void writeStamp(const std::string& cachePath, const std::string& identity, const std::set<std::string>& watched) {
  std::string text = std::string(kStampHeader) + "\n";
  for (const std::string& line : environmentLines()) text += line + "\n";
  text += "cache " + identity + "\n";
  struct timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  const double fresh = static_cast<double>(now.tv_sec) + now.tv_nsec * 1e-9 - 0.1;
  for (const std::string& path : watched) {
    if (path.empty() || path.size() > ZPFONTCACHE_LINE_MAX - 64 || !cacheableText(path.c_str())) return;
    // A folder changed within the file system's clock step could change again unseen, its time
    // the same: a listing that recent is not vouched for.
    struct stat status;
    if (stat(path.c_str(), &status) == 0 &&
        static_cast<double>(status.st_mtim.tv_sec) + status.st_mtim.tv_nsec * 1e-9 > fresh)
      return;
    text += pathState(path) + "\t" + path + "\n";
  }
  std::string path = stampPathOf(cachePath);
  std::string temp = path + ".XXXXXX";
  int fd = mkstemp(temp.data());
  if (fd < 0) return;
  bool ok = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  ok = close(fd) == 0 && ok;
  if (!ok || platRename(temp.c_str(), path.c_str()) != 0) dvkUnlink(temp.c_str());
}

// The entries of the cache file for these font files, as zpFontListLoadFromCache takes them; with
// expected set and no files, of the cache that a current stamp vouches for: read only when it is
// that very file, and not checked against a listing (it was when the stamp was made), nor deleted
// when it does not do. identity receives the identity of the file read. false when it is not used.
bool readCacheFile(const char* cachePath, char** files, int32_t fileCount, const std::string* expected,
                   std::string* identity, CacheContents* contents) {
  contents->entries.clear();
  if (!cachePath || !*cachePath) return false;
  FILE* file = platFileOpen(cachePath, "r");
  if (!file) return false;
  struct stat status;
  if (fstat(fileno(file), &status) != 0) status = {};
  if (identity) *identity = identityOf(status);
  const bool vouched = expected != nullptr;
  if (vouched && identityOf(status) != *expected) {
    fclose(file);
    return false;
  }
  auto reject = [&](const char* why) {
    if (!vouched) {
      rejectCache(file, cachePath, why);
    } else {
      fclose(file);
      DVKLOG("font cache %s not used: %s", cachePath, why);
    }
    contents->entries.clear();
    return false;
  };
  int32_t hash = vouched ? 0 : createFontCacheHash(files, fileCount);
  if (hash == -1) {
    fclose(file);
    return false;
  }
  contents->reader = std::make_unique<CacheReader>(file);
  CacheReader& in = *contents->reader;
  int32_t fileHash = 0, cachedFiles = 0;
  int64_t n = 0;
  if (!in.number(&fileHash) || !in.number(&cachedFiles) || (!vouched && (fileHash != hash || cachedFiles != fileCount)))
    return reject("it looks out of date");
  int64_t bytes = static_cast<int64_t>(status.st_size);
  // Six lines of at least two bytes each per entry: a count beyond that is a damaged file.
  if (!in.number(&n) || n < 0 || n > bytes / 12) return reject("bad entry count");
  if (n == 0) {
    fclose(file);
    return false;
  }
  std::set<std::string> listed;
  for (int32_t i = 0; !vouched && i < fileCount; ++i) listed.insert(files[i]);
  std::vector<CachedEntry>& entries = contents->entries;
  entries.resize(static_cast<size_t>(n));
  for (CachedEntry& e : entries) {
    bool ok = in.view(&e.path) && in.view(&e.name) && in.view(&e.family) && in.view(&e.style) &&
              in.number(&e.face) && in.number(&e.symbolic) && !e.path.empty() && !e.name.empty() &&
              e.name.size() < ZPFONTLIST_NAME_SIZE && e.face < ZPTT_MAX_FACES && e.symbolic <= 1;
    if (!ok) return reject(in.tooLong() ? "a line is too long" : "a damaged entry");
    if (!vouched && (!listed.count(std::string(e.path)) || !dvkFileExists(e.path.data()))) {
      std::string gone(e.path);
      reject("an entry's font file is gone");
      DVKERR(DVK_ERR_OPEN_FAILED, "Font Cache entry-'%s'", gone.c_str());
      return false;
    }
  }
  if (!in.atEnd()) return reject("text after the last entry");
  fclose(file);
  return true;
}

// The list of a cache file as readCacheFile reads it; NULL when it is not used.
ZPFontListEntry* loadCacheFile(ZPDoc* doc, const char* cachePath, char** files, int32_t fileCount, int32_t* count,
                               const std::string* expected, std::string* identity) {
  if (count) *count = 0;
  CacheContents contents;
  if (!readCacheFile(cachePath, files, fileCount, expected, identity, &contents)) return nullptr;
  const std::vector<CachedEntry>& entries = contents.entries;
  const int64_t n = static_cast<int64_t>(entries.size());
  ZPFontListEntry* list = zpFontListCreate(static_cast<int32_t>(n));
  if (!list) return nullptr;
  for (int32_t i = 0; i < static_cast<int32_t>(n); ++i) {
    const CachedEntry& e = entries[static_cast<size_t>(i)];
    if (zpFontListSetEntry(list, i, e.name.data(), e.path.data(), e.family.data(), e.style.data(), e.face,
                           e.symbolic) != 0) {
      zpFontListFree(list, static_cast<int32_t>(n));
      return nullptr;
    }
    DVKLOG("FONT[%d]:%s, NAME:%s, FAMILY:%s, SUB-FAMILY:%s, INDEX:%d", i, e.path.data(), e.name.data(),
           e.family.data(), e.style.data(), static_cast<int>(e.face));
  }
  if (doc) zpDocSetFontList2(doc, list, static_cast<int32_t>(n), 1);
  if (count) *count = static_cast<int32_t>(n);
  return list;
}

}  // namespace

// ---- Font files ----------------------------------------------------------------------------------

int zpFontFileGetNames(const char* path, char** name, char** family, char** style, int32_t faceIndex, int* symbolic) {
  if (name) *name = nullptr;
  if (family) *family = nullptr;
  if (style) *style = nullptr;
  if (symbolic) *symbolic = 0;
  if (!path || !name) {
    DVKERR(DVK_ERR_INVALID_ARG, "zpFontFileGetNames: missing argument");
    return DVK_ERR_INVALID_ARG;
  }
  MappedFont file(path);
  if (!file.data) {
    DVKERR(DVK_ERR_OPEN_FAILED, "Open failed on '%s'; reason '%s'", path, strerror(errno));
    return DVK_ERR_OPEN_FAILED;
  }
  ZPTTProgram* program = zpTTProgramOpenHeaders(file.data, file.size, faceIndex);
  if (!program) return dvkErrorCodeOr(DVK_ERR_PARSING);
  Names names;
  int rc = namesOfProgram(program, path, &names);
  zpTTProgramFree(program);
  if (rc) return rc;
  *name = names.name;
  names.name = nullptr;
  if (family) std::swap(*family, names.family);
  if (style) std::swap(*style, names.style);
  if (symbolic) *symbolic = names.symbolic;
  return 0;
}

int32_t zpFontFileCountFaces(const char* path) {
  if (!path || !isCollectionFile(path)) return 0;
  FILE* file = platFileOpen(path, "rb");
  if (!file) {
    dvkTrace(__FILE__, __LINE__, "cannot open %s (%s)\n", path, strerror(errno));
    return 0;
  }
  uint8_t header[12];
  size_t got = fread(header, 1, sizeof header, file);
  fclose(file);
  if (got != sizeof header || memcmp(header, "ttcf", 4) != 0) return 0;
  uint32_t faces = zpTTGetULong(header + 8);
  return faces <= ZPTT_MAX_FACES ? static_cast<int32_t>(faces) : 0;
}

int32_t zpFontListCountExtraFaces(char** files, int32_t count) {
  int32_t extra = 0;
  for (int32_t i = 0; files && i < count; ++i) {
    int32_t faces = zpFontFileCountFaces(files[i]);
    if (faces > 1) extra += faces - 1;
  }
  return extra;
}

int32_t zpFontListAddCollection(ZPFontListEntry* list, const char* path, int32_t first, int32_t room) {
  if (!list || !path || first < 0 || room <= 0) return 0;
  MappedFont file(path);
  if (!file.data) return 0;
  int32_t faces = std::min<int32_t>(zpTTFaceCount(file.data, file.size), ZPTT_MAX_FACES);
  int32_t added = 0;
  for (int32_t face = 0; face < faces && added < room; ++face) {
    ZPTTProgram* program = zpTTProgramOpenHeaders(file.data, file.size, face);
    Names names;
    int rc = program ? namesOfProgram(program, path, &names) : dvkErrorCodeOr(DVK_ERR_PARSING);
    zpTTProgramFree(program);
    if (rc) {
      // A damaged face leaves the collection's other faces in the list.
      DVKLOG("face %d of %s does not read", face, path);
      dvkErrorClear();
      continue;
    }
    if (!names.name || !*names.name) continue;
    if (!setEntry(list, first + added, path, names, static_cast<uint32_t>(face))) break;
    added++;
  }
  return added;
}

int zpFontFileIsOpenTypeCFF(const char* path, int32_t face) {
  if (!path || face < 0) return 0;
  bool single = endsWithNoCase(path, ".otf");
  if (!single && !isCollectionFile(path)) return 0;
  FILE* file = platFileOpen(path, "rb");
  if (!file) return 0;
  uint8_t head[12];
  bool ok = fread(head, 1, sizeof head, file) == sizeof head;
  uint32_t offset = 0;
  if (ok && !single) {
    // The face's directory offset from the collection header.
    uint32_t faces = zpTTGetULong(head + 8);
    uint8_t at[4];
    ok = memcmp(head, "ttcf", 4) == 0 && static_cast<uint32_t>(face) < faces &&
         fseek(file, 12 + 4 * static_cast<long>(face), SEEK_SET) == 0 && fread(at, 1, 4, file) == 4;
    offset = ok ? zpTTGetULong(at) : 0;
    ok = ok && fseek(file, static_cast<long>(offset), SEEK_SET) == 0 && fread(head, 1, 4, file) == 4;
  }
  fclose(file);
  return ok && memcmp(head, "OTTO", 4) == 0 ? 1 : 0;
}

// ---- The cache file ------------------------------------------------------------------------------

int32_t createFontCacheHash(char** files, int32_t fileCount) {
  if (!files || fileCount < 0) return -1;
  std::string bytes;
  for (int32_t i = 0; i < fileCount; ++i) {
    if (!files[i]) return -1;
    bytes += files[i];
  }
  bytes += 'u';
  bytes.append(3, '\0');
  int32_t h = 12345;
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    uint16_t c = static_cast<uint16_t>(static_cast<uint8_t>(bytes[i]) | static_cast<uint8_t>(bytes[i + 1]) << 8);
    if (c == 0) break;
    h = static_cast<int32_t>((static_cast<uint32_t>(h) << 3) | static_cast<uint32_t>(h >> 1)) ^ c;
  }
  return h;
}

int zpFontCacheDefaultPath(char* out, size_t size) {
  if (!out || size == 0) return DVK_ERR_INVALID_ARG;
  out[0] = 0;
  std::string base;
  const char* env = getenv("XDG_CACHE_HOME");
  if (env && env[0] == '/') {
    base = env;
  } else {
    char home[512];
    if (platHomeFolder(home, sizeof home) != 0) {
      DVKERR(DVK_ERR_OPEN_FAILED, "No home folder for the font cache");
      return DVK_ERR_OPEN_FAILED;
    }
    base = std::string(home) + "/.cache";
  }
  std::string folder = base + "/TaveloPDF";
  if (platMakeFolders(folder.c_str(), 0700, nullptr, 0) != 0) {
    DVKERR(DVK_ERR_CREATE_FAILED, "Cannot create the folder '%s'", folder.c_str());
    return DVK_ERR_CREATE_FAILED;
  }
  std::string path = folder + "/fontcache";
  if (path.size() >= size) {
    DVKERR(DVK_ERR_BUFFER_TOO_SMALL, "font cache path too long");
    return DVK_ERR_BUFFER_TOO_SMALL;
  }
  memcpy(out, path.c_str(), path.size() + 1);
  return 0;
}

ZPFontListEntry* zpFontListLoadFromCache(ZPDoc* doc, const char* cachePath, char** files, int32_t fileCount,
                                         int32_t* count) {
  return loadCacheFile(doc, cachePath, files, fileCount, count, nullptr, nullptr);
}

namespace {

// zpFontListWriteToCache; identity receives the identity of the file written (left empty when
// none was).
int writeCacheFile(const char* cachePath, ZPFontListEntry* list, int32_t count, char** files, int32_t fileCount,
                   std::string* identity) {
  if (!cachePath || !*cachePath || (!list && count > 0) || count < 0) {
    DVKERR(DVK_ERR_INVALID_ARG, "zpFontListWriteToCache: missing argument");
    return DVK_ERR_INVALID_ARG;
  }
  int32_t hash = createFontCacheHash(files, fileCount);
  if (hash == -1) return 0;
  for (int32_t i = 0; i < count; ++i) {
    const ZPFontListEntry& e = list[i];
    if (!e.filePath || !cacheableText(e.filePath) || !cacheableText(e.name) || !cacheableText(e.family) ||
        !cacheableText(e.style)) {
      DVKLOG("font list not cached: entry %d cannot be written as a line", i);
      return 0;
    }
  }
  std::string temp = std::string(cachePath) + ".XXXXXX";
  int fd = mkstemp(temp.data());
  if (fd < 0) {
    DVKERR(DVK_ERR_CREATE_FAILED, "Cannot create '%s' (%s)", temp.c_str(), strerror(errno));
    return DVK_ERR_CREATE_FAILED;
  }
  FILE* out = fdopen(fd, "w");
  if (!out) {
    close(fd);
    dvkUnlink(temp.c_str());
    DVKERR(DVK_ERR_CREATE_FAILED, "Cannot create '%s'", temp.c_str());
    return DVK_ERR_CREATE_FAILED;
  }
  bool ok = fprintf(out, "%d\n%d\n%d\n", hash, fileCount, count) > 0;
  for (int32_t i = 0; ok && i < count; ++i) {
    const ZPFontListEntry& e = list[i];
    ok = fprintf(out, "%s\n%s\n%s\n%s\n%u\n%u\n", e.filePath, e.name, e.family ? e.family : "", e.style ? e.style : "",
                 e.faceIndex, e.symbolic ? 1u : 0u) > 0;
  }
  ok = fflush(out) == 0 && ok;
  ok = fsync(fileno(out)) == 0 && ok;
  struct stat status;
  if (ok && identity && fstat(fileno(out), &status) == 0) *identity = identityOf(status);
  ok = fclose(out) == 0 && ok;
  if (!ok || platRename(temp.c_str(), cachePath) != 0) {
    int why = errno;
    dvkUnlink(temp.c_str());
    DVKERR(DVK_ERR_WRITE_FAILED, "Cannot write the font cache '%s' (%s)", cachePath, strerror(why));
    return DVK_ERR_WRITE_FAILED;
  }
  if (strcmp(zpGetFontCacheFolder(), cachePath) != 0) zpSetFontCacheFolder(cachePath);
  return 0;
}

}  // namespace

int zpFontListWriteToCache(const char* cachePath, ZPFontListEntry* list, int32_t count, char** files,
                           int32_t fileCount) {
  return writeCacheFile(cachePath, list, count, files, fileCount, nullptr);
}

// ---- The installed list --------------------------------------------------------------------------

ZPFontListEntry* _zpCreateInstalledFontList(ZPDoc* doc, int32_t* count, ZPFontListFilter enumerator) {
  if (count) *count = 0;
  if (zpGetNoSystemFonts()) return nullptr;
  if (doc) {
    int32_t have = 0;
    if (ZPFontListEntry* list = zpDocGetFontList2(doc, &have)) {
      if (count) *count = have;
      return list;
    }
  }
  DVKLOG("Started Loading system fonts");
  int32_t folderCount = 0;
  zpGetSystemFontPath(&folderCount);
  // An enumerator names whole paths: the folders matter only to a folder scan.
  if (!enumerator && folderCount == 0) {
    DVKLOG("No Font Paths");
    return nullptr;
  }
  std::string cachePath = zpGetFontCacheFolder();
  // Only fontconfig's own listing is stamped: another enumerator says nothing of what it reads.
  const bool stamped = enumerator == zpFontEnumInstalled && !cachePath.empty();
  std::string vouched;
  if (stamped && stampCurrent(cachePath, &vouched)) {
    int32_t cached = 0;
    ZPFontListEntry* list = loadCacheFile(doc, cachePath.c_str(), nullptr, 0, &cached, &vouched, nullptr);
    if (list) {
      DVKLOG("loaded %d fonts from cache file %s, its listing unchanged", cached, cachePath.c_str());
      if (count) *count = cached;
      return list;
    }
  }
  std::vector<std::string> files;
  std::set<std::string> watched;
  if (!listFontFiles(enumerator, &files, stamped ? &watched : nullptr)) return nullptr;
  DVKLOG("%d font files", static_cast<int>(files.size()));
  std::vector<char*> filePointers = pointersOf(files);
  int32_t fileCount = static_cast<int32_t>(files.size());

  if (!cachePath.empty()) {
    DVKLOG("fontCachePath = %s", cachePath.c_str());
    int32_t cached = 0;
    std::string identity;
    ZPFontListEntry* list =
        loadCacheFile(doc, cachePath.c_str(), filePointers.data(), fileCount, &cached, nullptr, &identity);
    if (list) {
      if (stamped) writeStamp(cachePath, identity, watched);
      DVKLOG("loaded %d fonts from cache file: %s", cached, cachePath.c_str());
      if (count) *count = cached;
      return list;
    }
    DVKLOG("failed to load fonts from cache file: %s", cachePath.c_str());
  } else {
    DVKLOG("No font Cache");
  }
  if (fileCount == 0) {
    DVKLOG("Quitting due to numFontFiles == 0");
    return nullptr;
  }

  std::vector<FaceRecord> records;
  if (enumerator && (!readFaceRecords(enumerator, &records) || records.empty())) return nullptr;
  int32_t extra = zpFontListCountExtraFaces(filePointers.data(), fileCount);
  int64_t capacity = (enumerator ? static_cast<int64_t>(records.size()) : fileCount) + extra;
  capacity = std::min<int64_t>(capacity, INT32_MAX / 2);
  DVKLOG("Allocating font list for [%d + %d] fonts", static_cast<int>(capacity - extra), static_cast<int>(extra));
  ZPFontListEntry* list = zpFontListCreate(static_cast<int32_t>(capacity));
  if (!list) return nullptr;
  int32_t n = 0;
  if (enumerator) {
    DVKLOG("Read %d font names", static_cast<int>(records.size()));
    n = addFaceRecords(list, static_cast<int32_t>(capacity), records, files);
  } else {
    DVKLOG("func == NULL");
    n = addFontFiles(list, static_cast<int32_t>(capacity), files);
  }
  // Entries past n were never filled: freeing them frees nothing but the record.
  int32_t kept = sortAndTrim(list, n);
  if (kept == 0) {
    zpFontListFree(list, static_cast<int32_t>(capacity));
    return nullptr;
  }
  if (doc) zpDocSetFontList2(doc, list, kept, 1);
  std::string identity;
  if (!cachePath.empty() &&
      writeCacheFile(cachePath.c_str(), list, kept, filePointers.data(), fileCount, &identity) != 0) {
    // The cache only spares the next start some reading: the list stands without it.
    dvkTrace(__FILE__, __LINE__, "zpFontListWriteToCache failed: %s\n", dvkErrorGetMessage());
    DVKLOG("zpFontListWriteToCache failed: %s", dvkErrorGetMessage());
    dvkErrorClear();
  } else if (stamped && !identity.empty()) {
    writeStamp(cachePath, identity, watched);
  }
  if (count) *count = kept;
  return list;
}

ZPFontListEntry* zpSystemFontListGet(ZPDoc* doc, int32_t* count, ZPFontListFilter enumerator) {
  if (count) *count = 0;
  DVKGlobal* global = dvkGlobalGet();
  if (!global || !global->lock) {
    DVKERR(DVK_ERR_LOCK, "zpSystemFontListGet: no global context");
    return nullptr;
  }
  if (dvkLockWrite(global->lock, __FILE__, __LINE__) != 0) return nullptr;
  int32_t n = 0;
  ZPFontListEntry* list = _zpCreateInstalledFontList(doc, &n, enumerator);
  if (ZPFontNameHook hook = nameHook.load(); hook && list) {
    for (int32_t i = 0; i < n; ++i) {
      ZPFontListEntry& e = list[i];
      if (!hook(e.name)) continue;
      e.name[ZPFONTLIST_NAME_SIZE - 1] = 0;
      char family[ZPFONTLIST_NAME_SIZE] = {};
      if (e.family) snprintf(family, sizeof family, "%s", e.family);
      if (hook(family)) {
        family[ZPFONTLIST_NAME_SIZE - 1] = 0;
        if (char* copy = dvkStrdup(family)) {
          free(e.family);
          e.family = copy;
        }
      }
    }
  }
  dvkLockRelease(global->lock);
  if (count) *count = n;
  return list;
}

// The installed fonts' names read for a document, or the finding that they cannot be read so.
struct ZPCachedFontNames {
  bool usable = false;
  std::string names;  // a NUL after each
  int32_t count = 0;
};

const char* zpSystemFontCachedNames(ZPDoc* doc, ZPFontListFilter enumerator, int32_t* count) {
  if (count) *count = 0;
  if (!doc || enumerator != zpFontEnumInstalled || nameHook.load() || zpGetNoSystemFonts()) return nullptr;
  if (zpDocGetFontList2(doc, nullptr)) return nullptr;
  ZPDocFonts* part = zpDocFonts(doc);
  if (!part->cachedNames) {
    auto* found = new (std::nothrow) ZPCachedFontNames;
    if (!found) return nullptr;
    part->cachedNames = found;
    // Under the lock the list is built under: the cache and its stamp are not rewritten meanwhile.
    DVKGlobal* global = dvkGlobalGet();
    const char* folder = zpGetFontCacheFolder();
    if (global && global->lock && folder && *folder && dvkLockWrite(global->lock, __FILE__, __LINE__) == 0) {
      const std::string cachePath = folder;
      std::string vouched;
      CacheContents contents;
      if (stampCurrent(cachePath, &vouched) &&
          readCacheFile(cachePath.c_str(), nullptr, 0, &vouched, nullptr, &contents)) {
        for (const CachedEntry& e : contents.entries) {
          found->names.append(e.name);
          found->names.push_back('\0');
        }
        found->count = static_cast<int32_t>(contents.entries.size());
        found->usable = true;
      }
      dvkLockRelease(global->lock);
    }
  }
  const ZPCachedFontNames* names = part->cachedNames;
  if (!names->usable) return nullptr;
  if (count) *count = names->count;
  return names->names.data();
}

void zpSystemFontCachedNamesFree(ZPCachedFontNames* names) { delete names; }

ZPFontNameHook zpSetFontNameHook(ZPFontNameHook hook) { return nameHook.exchange(hook); }
ZPFontNameHook zpGetFontNameHook() { return nameHook.load(); }

// ---- fontconfig ----------------------------------------------------------------------------------

namespace {

void addListed(FcStrList* list, std::set<std::string>* out) {
  if (!list) return;
  while (FcChar8* item = FcStrListNext(list)) out->insert(reinterpret_cast<const char*>(item));
  FcStrListDone(list);
}

// The folders below a font folder, to any depth: a font added to any of them changes its time.
void addSubfolders(const std::string& folder, std::set<std::string>* out, int depth) {
  if (depth > 8) return;
  DIR* dir = opendir(folder.c_str());
  if (!dir) return;
  std::vector<std::string> found;
  while (dirent* entry = readdir(dir)) {
    if (entry->d_name[0] == '.') continue;
    std::string path = folder + "/" + entry->d_name;
    struct stat status;
    if (stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) found.push_back(path);
  }
  closedir(dir);
  for (const std::string& path : found)
    if (out->insert(path).second) addSubfolders(path, out, depth + 1);
}

// What a fontconfig listing depends on, besides the environment: the configuration files and
// folders it read, the places a user's configuration would be read from, and every font folder.
void watchedPaths(FcConfig* config, std::set<std::string>* out) {
  addListed(FcConfigGetConfigFiles(config), out);
  addListed(FcConfigGetConfigDirs(config), out);
  std::set<std::string> fontFolders;
  addListed(FcConfigGetFontDirs(config), &fontFolders);
  for (const std::string& folder : fontFolders) {
    out->insert(folder);
    addSubfolders(folder, out, 0);
  }
  std::string home = getenv("HOME") ? getenv("HOME") : "";
  const char* xdg = getenv("XDG_CONFIG_HOME");
  std::string configHome = xdg && xdg[0] == '/' ? std::string(xdg) : home + "/.config";
  for (const std::string& path : {configHome + "/fontconfig", configHome + "/fontconfig/fonts.conf",
                                  configHome + "/fontconfig/conf.d", home + "/.fonts.conf", home + "/.fonts.conf.d",
                                  home + "/.fonts", std::string("/etc/fonts"), std::string("/etc/fonts/fonts.conf"),
                                  std::string("/etc/fonts/conf.d")})
    out->insert(path);
}

int enumerateFontconfig(DVKBuffer* buffer, int32_t* count, int mode, std::set<std::string>* watched) {
  if (count) *count = 0;
  if (!buffer || !count) {
    DVKERR(DVK_ERR_INVALID_ARG, "zpFontEnumInstalled: missing argument");
    return DVK_ERR_INVALID_ARG;
  }
  // A configuration of its own for each listing: it sees fonts installed since the last one, and
  // none is left alive at exit (the patterns of its rules hold their elements by offsets, which
  // reads as leaked memory to a leak checker).
  FcConfig* config = FcInitLoadConfigAndFonts();
  if (!config) {
    DVKERR(DVK_ERR_NOT_AVAILABLE, "fontconfig: no configuration");
    return DVK_ERR_NOT_AVAILABLE;
  }
  if (watched) watchedPaths(config, watched);
  FcPattern* pattern = FcPatternBuild(nullptr, FC_OUTLINE, FcTypeBool, FcTrue, nullptr);
  FcObjectSet* objects = FcObjectSetBuild(FC_FILE, FC_INDEX, FC_FULLNAME, FC_FAMILY, FC_STYLE, nullptr);
  FcFontSet* fonts = pattern && objects ? FcFontList(config, pattern, objects) : nullptr;
  struct Face {
    std::string path;
    std::string name;
    int32_t face;
  };
  std::vector<Face> faces;
  for (int i = 0; fonts && i < fonts->nfont; ++i) {
    FcPattern* font = fonts->fonts[i];
    FcChar8* file = nullptr;
    if (FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch || !file) continue;
    std::string path = reinterpret_cast<const char*>(file);
    if (path.size() >= ZPFONTENUM_PATH_SIZE || !isSfntFile(path)) continue;
    int index = 0;
    FcPatternGetInteger(font, FC_INDEX, 0, &index);
    if (index >> 16) continue;  // a named instance of a variable font: its face is listed once
    std::string name;
    FcChar8* text = nullptr;
    if (FcPatternGetString(font, FC_FULLNAME, 0, &text) == FcResultMatch && text) {
      name = reinterpret_cast<const char*>(text);
    } else if (FcPatternGetString(font, FC_FAMILY, 0, &text) == FcResultMatch && text) {
      name = reinterpret_cast<const char*>(text);
      if (FcPatternGetString(font, FC_STYLE, 0, &text) == FcResultMatch && text)
        name += std::string(" ") + reinterpret_cast<const char*>(text);
    }
    faces.push_back({path, name.substr(0, ZPFONTENUM_NAME_SIZE - 1), index & 0xFFFF});
  }
  if (fonts) FcFontSetDestroy(fonts);
  if (objects) FcObjectSetDestroy(objects);
  if (pattern) FcPatternDestroy(pattern);
  FcConfigDestroy(config);

  std::sort(faces.begin(), faces.end(),
            [](const Face& a, const Face& b) { return a.path != b.path ? a.path < b.path : a.face < b.face; });
  faces.erase(std::unique(faces.begin(), faces.end(),
                          [](const Face& a, const Face& b) { return a.path == b.path && a.face == b.face; }),
              faces.end());
  int32_t n = 0;
  int status = 0;
  for (size_t i = 0; i < faces.size() && status == 0; ++i) {
    const Face& f = faces[i];
    if (mode == ZPFONTENUM_PATHS) {
      if (i > 0 && faces[i - 1].path == f.path) continue;
      status = dvkBufferAppend(buffer, f.path.c_str(), f.path.size() + 1);
    } else {
      unsigned char record[ZPFONTENUM_RECORD_SIZE] = {};
      memcpy(record, f.path.data(), f.path.size());
      memcpy(record + ZPFONTENUM_PATH_SIZE, f.name.data(), f.name.size());
      memcpy(record + ZPFONTENUM_PATH_SIZE + ZPFONTENUM_NAME_SIZE, &f.face, sizeof f.face);
      status = dvkBufferAppend(buffer, record, sizeof record);
    }
    if (status == 0) n++;
  }
  *count = n;
  return status ? dvkErrorCodeOr(DVK_ERR_NO_MEMORY) : 0;
}

}  // namespace

int zpFontEnumInstalled(DVKBuffer* buffer, int32_t* count, int mode) {
  return enumerateFontconfig(buffer, count, mode, nullptr);
}
