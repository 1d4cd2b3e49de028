// Portfolios: reading the embedded files of a Collection, opening members, saving them back,
// creating portfolios and adding, removing and reordering their files.
#include "document/zpdoccollection.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>
#include <unistd.h>
#include <vector>

#include "document/zpdoc.h"
#include "document/zpdoc_pagemap.h"
#include "document/zpdoc_restrict.h"
#include "document/zpdocapi.h"
#include "document/zpdocmerge.h"
#include "pdf/zpd.h"
#include "pdf/zpfarray.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfilefeed.h"
#include "pdf/zpflate.h"
#include "pdf/zpnametree.h"
#include "pdf/zpfstream.h"
#include "pdf/zpobjarray.h"
#include "pdf/zpserialise.h"
#include "pdf/zpsettings.h"
#include "pdf/zpstring.h"
#include "platform/appfolders.h"
#include "platform/tempfiles.h"
#include "runtime/diag.h"
#include "runtime/dvkmalloc.h"
#include "runtime/dvkprogress.h"
#include "runtime/file.h"
#include "runtime/gstr.h"
#include "runtime/ichar.h"

namespace {

// The piece size in which writeStreamData copies a member, so that its memory use does not grow
// with the member's size.
constexpr size_t kChunk = 32768;

// ---- Small value helpers ------------------------------------------------------------------------

ZPObj* entryOf(ZPDict* dict, const char* key) { return zpDictProbe(dict, key); }
ZPDict* dictOf(ZPDict* dict, const char* key) { return zpDictProbeDict(dict, key); }

// A text string of UTF-8 text: single bytes when every character is below 128, else UTF-16BE.
ZPString* textString(ZPDoc* doc, const char* utf8) { return zpStringCreateFromUTF8(doc->file.pool, utf8); }

// The string is made in the pool of the dictionary's document, so there is nothing to free here,
// even when storing it fails.
int putText(ZPDict* dict, const char* key, const char* utf8) {
  ZPString* s = textString(dict->doc, utf8);
  if (!s) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  return zpDictPutString(dict, key, s);
}

// ---- Names and extensions ------------------------------------------------------------------------

// Display name of a name-tree key: what follows the first '>' when that is more than 4
// characters (keys such as "<3>report.pdf"), else the whole key.
std::string displayName(const std::string& key) {
  // Characters are counted by skipping UTF-8 continuation bytes (10xxxxxx). "<3>report.pdf" has 10
  // characters after the '>' and shows as "report.pdf"; "<1>a.c" has 3 and is shown whole.
  size_t gt = key.find('>');
  if (gt == std::string::npos) return key;
  size_t chars = 0;
  for (size_t i = gt + 1; i < key.size(); i++)
    if ((static_cast<unsigned char>(key[i]) & 0xC0) != 0x80) chars++;
  return chars > 4 ? key.substr(gt + 1) : key;
}

// Lower-case extension of a name ("" when none). Only letters and digits, at most 16 of them,
// count: the extension becomes part of a temporary file's name.
std::string extensionOf(const char* name) {
  // The folder part is cut off first, so that a dot in a folder name is not taken for the start of
  // an extension. "a/b.PDF" gives "pdf", while "README" and "name." give "".
  const char* base = strrchr(name, '/');
  base = base ? base + 1 : name;
  const char* dot = strrchr(base, '.');
  if (!dot || !dot[1]) return "";
  std::string ext;
  for (const char* p = dot + 1; *p; p++) {
    unsigned char c = static_cast<unsigned char>(*p);
    // One unsuitable character or a 17th one replaces the whole extension with "bin", so nothing
    // odd from a member's name gets into a file name: "x.tar-gz" gives "bin".
    if (!isalnum(c) || ext.size() >= 16) return "bin";
    ext += static_cast<char>(tolower(c));
  }
  return ext;
}

std::string baseName(const char* path) {
  const char* base = strrchr(path, '/');
  return base ? base + 1 : path;
}

// Compares exactly, so it expects the lower-case result of extensionOf. The kind decides in
// loadEntry whether the member itself or a placeholder is opened.
uint8_t kindOf(const std::string& ext) {
  if (ext.empty()) return ZPEXTFILE_NONE;
  if (ext == "pdf") return ZPEXTFILE_PDF;
  for (const char* e : {"png", "tif", "tiff", "jpg", "jpeg", "bmp"})
    if (ext == e) return ZPEXTFILE_PICTURE;
  for (const char* e : {"mp3", "avi", "3gp", "m4v"})
    if (ext == e) return ZPEXTFILE_MEDIA;
  return ZPEXTFILE_OTHER;
}

// The target must hold ZPCOLLECTION_PATH_SIZE bytes. Longer text is cut to fit and stays
// terminated.
void copyPath(char* out, const std::string& text) {
  snprintf(out, ZPCOLLECTION_PATH_SIZE, "%s", text.c_str());
}

// ---- MIME table ---------------------------------------------------------------------------------

struct MimeRow {
  // kMime has a fixed number of rows, and the list must fill them: a row left over would hold a
  // NULL extension, which zpMimeTypeOf would pass to strcasecmp.
  const char* extension;
  const char* type;
};

// The first rows are the formats of the suite's own office programs.
constexpr MimeRow kMime[ZPCOLLECTION_MIME_ROWS] = {
    {"pdt", "application/x-pdt"}, {"dvd", "application/x-dvd"}, {"dvt", "application/x-dvt"},
    {"dvs", "application/x-dvs"}, {"dvx", "application/x-dvx"}, {"dvp", "application/x-dvp"},
    {"dvw", "application/x-dvw"}, {"dvc", "application/x-dvc"}, {"dvg", "application/x-dvg"},
    {"dvn", "application/x-dvn"}, {"dvm", "application/x-dvm"}, {"dvb", "application/x-dvb"},
    {"dvl", "application/x-dvl"}, {"dvf", "application/x-dvf"}, {"dvr", "application/x-dvr"},
    {"slk", "application/x-sylk"}, {"doc", "application/msword"}, {"dot", "application/msword-template"},
    {"docx", "application/vnd.openxmlformats-officedocument.wordprocessingml.document"},
    {"dotx", "application/vnd.openxmlformats-officedocument.wordprocessingml.template"},
    {"xls", "application/vnd.ms-excel"}, {"xlt", "application/vnd.ms-excel.template"},
    {"xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
    {"xltx", "application/vnd.openxmlformats-officedocument.spreadsheetml.template"},
    {"ppt", "application/vnd.ms-powerpoint"}, {"pot", "application/vnd.ms-powerpoint.template.macroEnabled.12"},
    {"pptx", "application/vnd.openxmlformats-officedocument.presentationml.presentation"},
    {"potx", "application/vnd.openxmlformats-officedocument.presentationml.template"},
    {"odt", "application/vnd.oasis.opendocument.text"}, {"ott", "application/vnd.oasis.opendocument.text-template"},
    {"ods", "application/vnd.oasis.opendocument.spreadsheet"},
    {"ots", "application/vnd.oasis.opendocument.spreadsheet-template"},
    {"odp", "application/vnd.oasis.opendocument.presentation"},
    {"otp", "application/vnd.oasis.opendocument.presentation-template"}, {"pdf", "application/pdf"},
    {"jpg", "image/jpeg"}, {"jpeg", "image/jpeg"}, {"png", "image/png"}, {"gif", "image/gif"}, {"bmp", "image/bmp"},
    {"webp", "image/webp"}, {"tiff", "image/tiff"}, {"ico", "image/vnd.microsoft.icon"}, {"svg", "image/svg+xml"},
    {"heic", "image/heic"}, {"heif", "image/heif"}, {"html", "text/html"}, {"htm", "text/html"}, {"css", "text/css"},
    {"js", "application/javascript"}, {"json", "application/json"}, {"xml", "application/xml"}, {"csv", "text/csv"},
    {"txt", "text/plain"}, {"md", "text/markdown"}, {"rtf", "application/rtf"}, {"mp4", "video/mp4"},
    {"avi", "video/x-msvideo"}, {"mov", "video/quicktime"}, {"wmv", "video/x-ms-wmv"}, {"flv", "video/x-flv"},
    {"mkv", "video/x-matroska"}, {"webm", "video/webm"}, {"3gp", "video/3gpp"}, {"mp3", "audio/mpeg"},
    {"wav", "audio/wav"}, {"ogg", "audio/ogg"}, {"flac", "audio/flac"}, {"aac", "audio/aac"}, {"m4a", "audio/mp4"},
    {"zip", "application/zip"}, {"rar", "application/x-rar-compressed"}, {"tar", "application/x-tar"},
    {"gz", "application/gzip"}, {"7z", "application/x-7z-compressed"}, {"eot", "application/vnd.ms-fontobject"},
    {"ttf", "font/ttf"}, {"woff", "font/woff"}, {"woff2", "font/woff2"}, {"epub", "application/epub+zip"},
};

}  // namespace

// The extension comes without its dot and matches in any case. The first matching row wins, and
// the result points into the static table, so it must not be freed.
const char* zpMimeTypeOf(const char* extension) {
  if (!extension) return nullptr;
  for (const MimeRow& row : kMime)
    if (strcasecmp(row.extension, extension) == 0) return row.type;
  return nullptr;
}

int zpMimeTableHas(const char* extension) { return zpMimeTypeOf(extension) ? 1 : 0; }

// A dot before the last slash belongs to a folder: "/a.b/readme" has no extension and gives 0.
int zpIsKnownFileType(const char* path) {
  if (!path) return 0;
  const char* dot = strrchr(path, '.');
  const char* slash = strrchr(path, '/');
  if (!dot || (slash && dot < slash)) return 0;
  return zpMimeTableHas(dot + 1);
}

// Applies the same folder rule as zpIsKnownFileType, but has an answer for every input: a NULL
// path, a missing extension and an unknown one give the general binary type.
const char* zpFileMimeType(const char* path) {
  const char* dot = path ? strrchr(path, '.') : nullptr;
  const char* slash = path ? strrchr(path, '/') : nullptr;
  const char* type = dot && (!slash || dot > slash) ? zpMimeTypeOf(dot + 1) : nullptr;
  return type ? type : "application/octet-stream";
}

namespace {

// ---- Temporary files ------------------------------------------------------------------------------

// A new temporary file "…<suffix>" registered with the document (deleted when it closes). 0 or 16.
int newTempFile(ZPDoc* doc, const std::string& suffix, char* out) {
  // The output is emptied first, so after a failed creation it holds an empty string. With a NULL
  // document the file is registered nowhere, and the caller must delete it or register it later.
  out[0] = 0;
  int err = platTempFileCreate(suffix.c_str(), out, ZPCOLLECTION_PATH_SIZE, nullptr);
  if (err) {
    DVKERR(DVK_ERR_CREATE_FAILED, "Temporary file: %s", strerror(err));
    return DVK_ERR_CREATE_FAILED;
  }
  if (doc && zpDocAddTempFile(doc, out) != 0) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  return 0;
}

// A one-page blank PDF (Letter) written to path by the engine's own writer: the placeholder of
// members that are not PDF documents when the program's data file is missing, and the page of a
// new portfolio without template.
int writeBlankPdf(const char* path) {
  ZPDoc* blank = zpDocCreate();
  if (!blank) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  // The size is in points, 72 to the inch: 612 by 792 is 8.5 by 11 inches.
  int rc = zpDocInsertBlankPage(blank, 0, 1, -1, 612.0f, 792.0f);
  // The blank document is closed whether or not writing worked; the writer's result is kept in rc
  // and returned after that.
  if (!rc) rc = zpSerialise(path, blank, 0, 0, 0, 0, 0, nullptr, 0);
  zpDocClose(blank);
  return rc;
}

// A copy of the placeholder PDF in a new temporary file of the document.
int placeholderCopy(ZPDoc* doc, char* out) {
  int rc = newTempFile(doc, ".pdf", out);
  if (rc) return rc;
  // The temporary file already exists and is registered here, so both ways of filling it write to
  // the same path and the document removes it on closing.
  char media[APP_PATH_SIZE];
  if (GetAppFile(APP_FILE_MEDIA, media) && dvkFileExists(media)) return dvkCopyFile(media, out, nullptr);
  return writeBlankPdf(out);
}

// ---- Embedded-file streams ------------------------------------------------------------------------

// Writes the decoded data of an embedded-file stream to path.
int writeStreamData(ZPDoc* doc, ZPStream* stream, const char* path) {
  // A stream may have no open feed, for instance after an earlier release; it is then opened. The
  // reset after it makes the copy start at the first byte even if the stream had been read before.
  if (!stream->feed) {
    int rc = zpStreamOpenFile(doc, stream, nullptr);
    if (rc) return rc;
  }
  int rc = zpStreamReset(stream);
  if (rc) return rc;
  FILE* f = dvkFOpen(path, "wb");
  if (!f) {
    // The feeds are released on this early way out as well as after the loop, so that the stream
    // does not hold its source open.
    zpStreamReleaseFeeds(stream);
    DVKERR(DVK_ERR_CREATE_FAILED, "'%s'", path);
    return DVK_ERR_CREATE_FAILED;
  }
  std::vector<char> buffer(kChunk);
  for (;;) {
    int64_t n = zpStreamRead(stream, buffer.data(), static_cast<int64_t>(kChunk));
    if (n <= 0) break;
    if (fwrite(buffer.data(), 1, static_cast<size_t>(n), f) != static_cast<size_t>(n)) {
      rc = DVK_ERR_WRITE_FAILED;
      break;
    }
  }
  // Buffered bytes may reach the disk only at closing, so a failing fclose counts as a write
  // failure, unless an earlier error is already being reported.
  if (fclose(f) != 0 && !rc) rc = DVK_ERR_WRITE_FAILED;
  zpStreamReleaseFeeds(stream);
  if (rc) DVKERR(rc, "'%s'", path);
  return rc;
}

// The files a member is deflated from and into, with their names for the errors.
struct FileCopy {
  // The struct is handed as the user pointer to readMember and writePacked. It owns nothing:
  // compressFile opens both files and closes them after the compression.
  FILE* in;
  FILE* out;
  const char* inPath;
  const char* outPath;
};

int64_t readMember(void* user, uint8_t* buffer, size_t size) {
  auto* copy = static_cast<FileCopy*>(user);
  size_t n = fread(buffer, 1, size, copy->in);
  // A short count alone may just be the end of the file, so ferror tells the two apart: -1 for a
  // read error, otherwise the number of bytes, with 0 at the end.
  if (ferror(copy->in)) {
    DVKERR(DVK_ERR_READ_FAILED, "'%s'", copy->inPath);
    return -1;
  }
  return static_cast<int64_t>(n);
}

int writePacked(void* user, const uint8_t* bytes, size_t n) {
  auto* copy = static_cast<FileCopy*>(user);
  // A partial write counts as a failure, because a packed stream with a gap could not be inflated
  // again.
  if (fwrite(bytes, 1, n, copy->out) != n) {
    DVKERR(DVK_ERR_WRITE_FAILED, "'%s'", copy->outPath);
    return DVK_ERR_WRITE_FAILED;
  }
  return 0;
}

// Deflates the file into a new temporary file of the document and makes an indirect stream of it
// (FlateDecode, Params Size). The stream's packed reference goes to outRef.
int compressFile(ZPDoc* doc, const char* path, uint32_t* outRef, ZPStream** outStream) {
  *outRef = 0;
  // The source is opened before a temporary file is made, so a missing source leaves no file
  // behind.
  FILE* in = dvkFOpen(path, "rb");
  if (!in) {
    DVKERR(DVK_ERR_OPEN_FAILED, "'%s', reason: %s", path, strerror(errno));
    return DVK_ERR_OPEN_FAILED;
  }
  char packed[ZPCOLLECTION_PATH_SIZE];
  // From here failures are gathered in rc instead of returning, so that the input and output files
  // are closed in one place below.
  int rc = newTempFile(doc, ".z", packed);
  FILE* out = rc ? nullptr : dvkFOpen(packed, "wb");
  if (!rc && !out) {
    DVKERR(DVK_ERR_CREATE_FAILED, "'%s'", packed);
    rc = DVK_ERR_CREATE_FAILED;
  }
  int64_t size = 0;
  int64_t packedSize = 0;
  if (!rc) {
    FileCopy copy{in, out, path, packed};
    rc = zpFlateCompressStream(readMember, writePacked, &copy, ZPFLATE_DEFAULT_LEVEL, &size, &packedSize);
  }
  fclose(in);
  // The output must be closed before the feed is created from its path; until then part of the
  // packed data may still sit in the stdio buffer.
  if (out && fclose(out) != 0 && !rc) rc = DVK_ERR_WRITE_FAILED;
  if (rc) return rc;

  ZPStream* stream = zpStreamCreate(doc, doc->file.pool);
  ZPDict* dict = stream ? zpDictCreate(doc) : nullptr;
  ZPDict* params = dict ? zpDictCreate(doc) : nullptr;
  // Each object is made only if the one before it was, so params being present proves that all
  // three were created.
  if (!params) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  zpStreamSetDict(stream, dict);
  zpStreamMarkNew(stream);
  // Length is the packed size, while Size in Params is that of the original file: 1000 bytes
  // deflated to 400 give Length 400 and Size 1000.
  if (zpDictPutName(dict, "Type", "EmbeddedFile") || zpDictPutName(dict, "Filter", "FlateDecode") ||
      zpDictPutInt64(dict, "Length", packedSize) || zpDictPutInt64(params, "Size", size) ||
      zpDictPutDict(dict, "Params", params))
    return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  // The stream reads from the temporary file, not from memory, so that file must last until the
  // document is saved. It does, being registered with the document and deleted when that closes.
  ZPFeed* feed = zpFileFeedCreate(packed, 0, -1);
  if (!feed) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  zpStreamSetFeed(stream, feed);
  zpStreamSetLength(stream, packedSize);
  ZPObj filter{};
  zpObjSetName("FlateDecode", &filter);
  // The feed delivers deflated bytes, so the filter is put on the stream itself as well as named
  // in its dictionary; readers of the stream then get the member's own data.
  rc = zpStreamPushFilters(stream, &filter);
  if (rc) {
    zpStreamCloseFeeds(stream);
    return rc;
  }
  zpStreamReleaseFeeds(stream);
  ZPObj sv;
  // The reference is set only once the object is added. A caller that finds 0 in outRef has no
  // stream to refer to.
  if (!zpDocAddObj(doc, zpObjSetStream(stream, &sv), outRef)) {
    zpStreamCloseFeeds(stream);
    return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  }
  if (outStream) *outStream = stream;
  return 0;
}

// ---- Entries --------------------------------------------------------------------------------------

ZPExternalFile* entriesOf(ZPDoc* doc, int32_t* count) {
  *count = doc ? zpDocPortfolio(doc)->count : 0;
  return doc ? zpDocPortfolio(doc)->entries : nullptr;
}

// The portfolio a document belongs to: its parent, or itself.
ZPDoc* portfolioOf(ZPDoc* doc) { return doc && zpDocPortfolio(doc)->parent ? zpDocPortfolio(doc)->parent : doc; }

// Fills entry n of a list that zpDocLoadCollection has zeroed. The member's data is unpacked to a
// temporary file at once, while the member document is opened later by zpDocOpenCollectionFile.
int loadEntry(ZPDoc* doc, ZPArray* names, int32_t n, ZPExternalFile* entry) {
  // Keys stand at even positions and their file specifications right after them: pair 3 is items 6
  // and 7.
  ZPObj* key = zpArrayGet(names, 2 * n);
  if (!key || key->kind != ZPOBJ_STRING) {
    DVKERR(DVK_ERR_TYPE_CHECK, "Unexpected array type in embedded files array");
    return DVK_ERR_TYPE_CHECK;
  }
  char* utf8 = zpObjGetUTF8(key);
  if (!utf8) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  // The entry keeps the display name, not the raw key. Code that matches entries to pairs later
  // must pass the key through displayName too, as keyDisplay does.
  copyPath(entry->name, displayName(utf8));
  free(utf8);

  ZPDict* item = nullptr;
  ZPDict* filespec = nullptr;
  ZPDict* ef = zpEmbeddedNamesGetEntry(names, n, &item, &filespec);
  if (!ef) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  entry->filespec = filespec;
  entry->item = item;
  ZPObj* file = entryOf(ef, "F");
  if (!file || file->kind != ZPOBJ_STREAM || !file->payload.stream) {
    DVKERR(DVK_ERR_TYPE_CHECK, "Unexpected embedded file type");
    return DVK_ERR_TYPE_CHECK;
  }
  std::string ext = extensionOf(entry->name);
  entry->kind = kindOf(ext);
  char extracted[ZPCOLLECTION_PATH_SIZE];
  // A name without an extension gets a ".pdf" file, although kindOf gives ZPEXTFILE_NONE and the
  // member is then treated as not being a PDF.
  int rc = newTempFile(doc, "." + (ext.empty() ? std::string("pdf") : ext), extracted);
  if (!rc) rc = writeStreamData(doc, file->payload.stream, extracted);
  if (rc) return rc;
  // For a PDF the unpacked copy is the file to open. For any other kind it goes to extractedPath
  // and openPath gets a placeholder, so openPath names a PDF in both cases.
  if (entry->kind == ZPEXTFILE_PDF) {
    copyPath(entry->openPath, extracted);
    entry->mark = 1;
    return 0;
  }
  copyPath(entry->extractedPath, extracted);
  entry->mark = 0;
  return placeholderCopy(doc, entry->openPath);
}

// ---- Sorting ------------------------------------------------------------------------------------

struct SortKey {
  ZPName* key;
  bool ascending;
};

// Gives a negative, zero or positive result. Integers and reals compare as numbers, so 2 comes
// before 2.5 although their kinds differ.
int compareValues(const ZPObj* a, const ZPObj* b) {
  auto number = [](const ZPObj* v) { return v->kind == ZPOBJ_INT ? static_cast<double>(v->payload.i) : v->payload.f; };
  bool aNum = a->kind == ZPOBJ_INT || a->kind == ZPOBJ_REAL;
  bool bNum = b->kind == ZPOBJ_INT || b->kind == ZPOBJ_REAL;
  if (aNum && bNum) {
    double x = number(a), y = number(b);
    return x < y ? -1 : (x > y ? 1 : 0);
  }
  // Values of different kinds order by kind, so that the order is the same whichever comes first.
  if (a->kind != b->kind) return a->kind < b->kind ? -1 : 1;
  if (a->kind == ZPOBJ_NAME) return strcmp(zpNameGetStr(a->payload.name), zpNameGetStr(b->payload.name));
  if (a->kind == ZPOBJ_STRING) {
    // Both strings are converted to 16-bit text, so that a single-byte string and a UTF-16 one
    // with the same characters compare equal. If a conversion fails the two count as equal and the
    // next key decides.
    ichar* x = zpString2ichar(a->payload.str);
    ichar* y = zpString2ichar(b->payload.str);
    int c = x && y ? istrcmp(x, y) : 0;
    free(x);
    free(y);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
  }
  if (a->kind == ZPOBJ_BOOL) return a->payload.i - b->payload.i;
  // Two values of one kind that has no order here, such as two arrays, count as equal.
  return 0;
}

// A column's value may be direct, a reference, or a subitem dictionary whose D holds the data.
// These are followed in that order, and NULL means that the file has no value in the column.
ZPObj* itemValue(ZPDict* item, ZPName* key) {
  ZPDictEntry* e = item && key ? zpDictFind(item, key) : nullptr;
  if (!e) return nullptr;
  ZPObj* v = &e->value;
  if (v->kind == ZPOBJ_REF) v = zpDocGetObj(item->doc, v->payload.ref);
  if (v && v->kind == ZPOBJ_DICT) v = entryOf(v->payload.dict, "D");  // a collection subitem
  return v;
}

bool entryLess(const ZPExternalFile& a, const ZPExternalFile& b, const std::vector<SortKey>& keys) {
  for (const SortKey& k : keys) {
    ZPObj* x = itemValue(a.item, k.key);
    ZPObj* y = itemValue(b.item, k.key);
    // A key missing on either side decides nothing and the next one is tried. When no key decides,
    // the names do, without regard to case.
    if (!x || !y) continue;
    int c = compareValues(x, y);
    if (c) return k.ascending ? c < 0 : c > 0;
  }
  return strcasecmp(a.name, b.name) < 0;
}

// ---- Names arrays ---------------------------------------------------------------------------------

// The catalog's Names and EmbeddedFiles (indirect dictionaries made when missing) and a new indirect
// array of 2n nulls as EmbeddedFiles' Names.
ZPArray* newEmbeddedNames(ZPDoc* doc, int32_t n) {
  // Replaces the stored list at once, so callers must first gather the old pairs with
  // embeddedPairs: afterwards the tree no longer leads to them.
  ZPDict* catalog = zpDocGetCatalog(doc);
  if (!catalog) return nullptr;
  ZPDict* names = dictOf(catalog, "Names");
  if (!names) {
    names = zpDictCreateIndirect(doc);
    if (!names || zpDictPutRef(catalog, "Names", names->id)) return nullptr;
  }
  ZPDict* embedded = dictOf(names, "EmbeddedFiles");
  if (!embedded) {
    embedded = zpDictCreateIndirect(doc);
    if (!embedded || zpDictPutRef(names, "EmbeddedFiles", embedded->id)) return nullptr;
  }
  // Two slots per file: for 3 files the array has 6 items, with pair i at 2i and 2i + 1. They stay
  // null until the caller fills them.
  ZPArray* array = zpArrayCreateInPool(doc, 2 * n, doc->file.pool);
  if (!array) return nullptr;
  ZPObj av{};
  uint32_t ref = 0;
  ZPObj* stored = zpDocAddObj(doc, zpObjSetArray(array, &av), &ref);
  if (!stored || zpDictPutRef(embedded, "Names", ref)) return nullptr;
  // The new tree is a single flat node. Kids left beside Names would still bring the old pairs
  // into a later walk of the tree.
  zpDictRemove(embedded, zpNameIntern("Kids"));
  // Gives the array as the document stored it, so that the caller fills the one that the reference
  // leads to.
  return stored->payload.array;
}

// The stream of a file to embed: a PDF opened, marked modified and saved; any other file copied.
// The stream's temporary file goes to outPath. A PDF that does not open gives 0 and no stream.
int embedFileStream(ZPDoc* doc, const ZPCollectionData* data, const char* mime, uint32_t* outRef, char* outPath) {
  *outRef = 0;
  // The display name has precedence for the extension, because a file taken out of another
  // portfolio has a generated temporary path.
  std::string ext = extensionOf(data->name[0] ? data->name : data->path);
  int rc = newTempFile(doc, "." + (ext.empty() ? std::string("pdf") : ext), outPath);
  if (rc) return rc;
  if (mime && strcmp(mime, "application/pdf") == 0) {
    ZPDoc* member = zpDocOpen(data->path);
    if (!member) {
      // The failure is made silent on purpose: result 0 with outRef still 0 tells addEmbedded to
      // leave the F entry out.
      dvkErrorClear();
      return 0;
    }
    // The member is marked as changed before it is written out, though nothing in it was edited
    // here.
    zpDocSetModified(member);
    rc = zpSerialise(outPath, member, 0, 0, 0, 0, 0, nullptr, 0);
    zpDocClose(member);
  } else {
    rc = dvkCopyFile(data->path, outPath, nullptr);
  }
  if (rc) return rc;
  ZPStream* stream = nullptr;
  rc = compressFile(doc, outPath, outRef, &stream);
  // The MIME type is added once the stream exists, since compressFile knows nothing of file types.
  // A later save carries it over to the member's new stream.
  if (!rc && mime) rc = zpDictPutName(zpStreamGetDict(stream), "Subtype", mime);
  return rc;
}

// The collection item of a file specification, made (indirect) when missing.
ZPDict* ensureItem(ZPDict* filespec) {
  // The new dictionary is linked by reference right away, so a second call for the same file finds
  // it instead of making another.
  ZPDict* item = dictOf(filespec, "CI");
  if (item) return item;
  item = zpDictCreateIndirect(filespec->doc);
  if (!item || zpDictPutRef(filespec, "CI", item->id)) return nullptr;
  return item;
}

// Fills the entry of a file embedded by zpDocAddEmbeddedFile.
int fillNewEntry(ZPDoc* doc, ZPExternalFile* entry, const ZPCollectionData* data, ZPDict* filespec, const char* streamPath) {
  // The slot is cleared first. A zero doc means that the member is not open, and zero marks and
  // paths are the defaults for what is not set below.
  memset(static_cast<void*>(entry), 0, sizeof *entry);
  copyPath(entry->name, data->name);
  entry->filespec = filespec;
  entry->item = dictOf(filespec, "CI");
  std::string ext = extensionOf(data->name);
  // The content is tested before the extension, so a PDF named "scan.dat" still counts as a PDF.
  // addEmbedded tests the same way when it picks the MIME type.
  entry->kind = zpDocCanOpen(data->path) ? static_cast<uint8_t>(ZPEXTFILE_PDF) : kindOf(ext);
  if (entry->kind == ZPEXTFILE_PDF) {
    copyPath(entry->openPath, streamPath);
    entry->mark = 1;
    return 0;
  }
  copyPath(entry->extractedPath, streamPath);
  return placeholderCopy(doc, entry->openPath);
}

// Adds file data as pair k and reports the temporary file of its stream.
int addEmbedded(ZPDoc* doc, ZPArray* names, int32_t k, const ZPCollectionData* data, int32_t s, ZPDict** outFilespec,
                char* streamPath) {
  streamPath[0] = 0;
  // k is the position of the key, not the number of the pair, and its value needs a slot as well:
  // in an array of 6 items the last allowed k is 4.
  if (!doc || !names || !data || k < 0 || k + 1 >= zpArrayGetCount(names)) {
    DVKERR(DVK_ERR_OUT_OF_RANGE, "zpDocAddEmbeddedFile");
    return DVK_ERR_OUT_OF_RANGE;
  }
  const char* mime = nullptr;
  if (zpDocCanOpen(data->path)) {
    mime = "application/pdf";
  } else {
    mime = zpMimeTypeOf(extensionOf(data->name[0] ? data->name : data->path).c_str());
    // Only types in the MIME table may be embedded. The check comes before the names array is
    // touched, so a refused file leaves its slots null.
    if (!mime) {
      DVKERR(DVK_ERR_UNEXPECTED_FORMAT, "Unknown file type '%s'", data->name);
      return DVK_ERR_UNEXPECTED_FORMAT;
    }
  }
  ZPString* key = textString(doc, data->name);
  if (!key) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  ZPObj kv{};
  // The steps from here run in one chain: each is skipped once rc is set, and the single test at
  // the end returns the first failure.
  int rc = zpArraySet(names, k, zpObjSetString(key, &kv));
  ZPDict* filespec = rc ? nullptr : zpDictCreateIndirect(doc);
  ZPDict* ef = filespec ? zpDictCreate(doc) : nullptr;
  if (!rc && !ef) rc = dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  ZPObj ref{};
  if (!rc) rc = zpArraySet(names, k + 1, zpObjSetRef(filespec->id, &ref));
  ZPString* desc = rc ? nullptr : zpStringCreate(doc->file.pool, "", 0);
  if (!rc && !desc) rc = dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  if (!rc) rc = zpDictPutName(filespec, "Type", "Filespec");
  if (!rc) rc = zpDictPutString(filespec, "Desc", desc);
  if (!rc) rc = putText(filespec, "F", data->name);
  if (!rc) rc = putText(filespec, "UF", data->name);
  if (!rc) rc = zpDictPutDict(filespec, "EF", ef);
  if (rc) return rc;

  // The setting goes beyond this call, so the former value is put back before the result of the
  // embedding is looked at, on failure too.
  int32_t previous = zpSetAddPallexInfo(1);
  uint32_t streamRef = 0;
  rc = embedFileStream(doc, data, mime, &streamRef, streamPath);
  zpSetAddPallexInfo(previous);
  if (rc) return rc;
  // The reference is 0 when a PDF could not be opened again; the file specification then stays
  // without F and the call still succeeds.
  if (streamRef && (rc = zpDictPutRef(ef, "F", streamRef)) != 0) return rc;
  ZPDict* item = ensureItem(filespec);
  if (!item) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  // The sort number goes into the collection item under the key that zpDocSetCollectionSortSchema
  // names as sort column, so a later load restores this order.
  rc = zpDictPutInt(item, "DravikSort", s);
  if (!rc && outFilespec) *outFilespec = filespec;
  return rc;
}

// Pair i of an array as (key, value) values (unresolved).
bool pairAt(ZPArray* names, int32_t i, ZPObj* key, ZPObj* value) {
  // Both slots must exist, so a lone key at the end of an array makes no pair: with 5 items, pair
  // 2 would need item 5 and is refused.
  if (2 * i + 1 >= zpArrayGetCount(names)) return false;
  *key = names->items[2 * i];
  *value = names->items[2 * i + 1];
  return true;
}

// A pair of the embedded-files name tree where it is stored: its leaf and its number there.
struct EmbeddedPair {
  // The leaf belongs to the document. A pair remains usable after newEmbeddedNames has put a new
  // array in the tree, which zpDocAddToCollection relies on.
  ZPArray* leaf;
  int32_t n;
};

// The pairs of the embedded-files name tree in tree order, Kids followed (a lone trailing key makes
// no pair). 0, or DVK_ERR_TYPE_CHECK "Unexpected array type in embedded files array" for a key that
// is not a string; kids that are not dictionaries and loops only leave their pairs out.
int embeddedPairs(ZPDoc* doc, std::vector<EmbeddedPair>* out) {
  out->clear();
  ZPDict* root = zpDocGetEmbeddedFiles(doc);
  if (!root) return 0;
  auto collect = [](ZPArray* leaf, int32_t index, void* user) {
    // The index is the key's position in its leaf, so half of it is the pair's number: index 4 is
    // pair 2. Returning 0 lets the walk go on.
    if (index + 1 < zpArrayGetCount(leaf)) static_cast<std::vector<EmbeddedPair>*>(user)->push_back({leaf, index / 2});
    return 0;
  };
  int rc = zpNameTreeEnumPairs(root, collect, out);
  if (rc == DVK_ERR_TYPE_CHECK) {
    DVKERR(DVK_ERR_TYPE_CHECK, "Unexpected array type in embedded files array");
    return rc;
  }
  // Other errors of the walk are dropped, and the pairs gathered up to then are used.
  if (rc) dvkErrorClear();
  return 0;
}

bool pairAt(const EmbeddedPair& pair, ZPObj* key, ZPObj* value) { return pairAt(pair.leaf, pair.n, key, value); }

std::string keyDisplay(const ZPObj* key) {
  ZPObj resolved = *key;
  if (!key || key->kind != ZPOBJ_STRING) return "";
  // The same shortening as in loadEntry, so the result can be compared with an entry's name. A key
  // that is not a string gives "".
  char* utf8 = zpObjGetUTF8(&resolved);
  std::string out = utf8 ? displayName(utf8) : "";
  free(utf8);
  return out;
}

// Gives the stored bytes undecoded, because keys are ordered by bytes. The length is passed on
// explicitly, since a UTF-16 key contains zero bytes.
std::string keyBytes(const ZPObj* key) {
  if (!key || key->kind != ZPOBJ_STRING || !key->payload.str) return "";
  return std::string(key->payload.str->bytes, static_cast<size_t>(key->payload.str->length));
}

ZPDict* collectionDict(ZPDoc* doc) { return dictOf(zpDocGetCatalog(doc), "Collection"); }

}  // namespace

// ---- Accessors ------------------------------------------------------------------------------------

ZPDoc* zpDocGetCollectionParent(ZPDoc* doc) { return doc ? zpDocPortfolio(doc)->parent : nullptr; }

// Sets the link in the member alone. The parent's list of entries is left as it is;
// zpDocOpenCollectionFile is what sets both sides.
void zpDocSetCollectionParent(ZPDoc* doc, ZPDoc* parent) {
  if (doc) zpDocPortfolio(doc)->parent = parent;
}

int zpDocIsCollection(ZPDoc* doc) { return doc && zpDocPortfolio(doc)->entries && zpDocPortfolio(doc)->count > 0 ? 1 : 0; }

int32_t zpDocGetCollectionCount(ZPDoc* doc) { return doc ? zpDocPortfolio(doc)->count : 0; }

ZPExternalFile* zpDocGetCollectionFiles(ZPDoc* doc, int32_t* outCount) {
  int32_t count = 0;
  ZPExternalFile* files = entriesOf(doc, &count);
  if (outCount) *outCount = count;
  return files;
}

// Accepts the portfolio or one of its members. Members that were not opened have no document and
// so cannot hold edits.
int zpDocCollectionIsModified(ZPDoc* doc) {
  ZPDoc* portfolio = portfolioOf(doc);
  int32_t count = 0;
  ZPExternalFile* files = entriesOf(portfolio, &count);
  for (int32_t i = 0; i < count; i++)
    if (files[i].doc && zpDocIsModified(files[i].doc)) return 1;
  return 0;
}

const char* zpDocGetCollectionFileName(ZPDoc* doc, ZPDoc* portfolio) {
  if (!doc) return nullptr;
  // Without an explicit portfolio the member's parent is searched. A document that is no member
  // has none, and the result is NULL. The name belongs to the entry and must not be freed.
  if (!portfolio) portfolio = zpDocPortfolio(doc)->parent;
  int32_t count = 0;
  ZPExternalFile* files = entriesOf(portfolio, &count);
  for (int32_t i = 0; i < count; i++)
    if (files[i].doc == doc) return files[i].name;
  return nullptr;
}

// Found by comparing document pointers, so it works for members opened through the portfolio; a
// second document opened from the same file gives -1.
int32_t zpDocGetCollectionIndex(ZPDoc* doc) {
  if (!doc) return -1;
  int32_t count = 0;
  ZPExternalFile* files = entriesOf(zpDocPortfolio(doc)->parent, &count);
  for (int32_t i = 0; i < count; i++)
    if (files[i].doc == doc) return i;
  return -1;
}

// The match is exact, including case, and the first of several entries with the same name is the
// one found.
int32_t zpDocFindCollectionFile(ZPDoc* doc, const char* name) {
  if (!doc || !name) return -1;
  int32_t count = 0;
  ZPExternalFile* files = entriesOf(portfolioOf(doc), &count);
  for (int32_t i = 0; i < count; i++)
    if (strcmp(files[i].name, name) == 0) return i;
  return -1;
}

int32_t zpDocGetCollectionFilePageCount(ZPDoc* portfolio, int32_t index) {
  int32_t count = 0;
  ZPExternalFile* files = entriesOf(portfolio, &count);
  if (!files || index < 0 || index >= count) return 0;
  // An open member answers from its document, so pages added or removed since it was opened are
  // counted. Otherwise the file is opened just for the count and closed again, and the entry stays
  // unopened.
  if (files[index].doc) return files[index].doc->pageCount;
  ZPDoc* member = zpDocOpen(files[index].openPath);
  if (!member) return 0;
  int32_t pages = member->pageCount;
  zpDocClose(member);
  return pages;
}

int32_t zpDocGetCollectionPageCount(ZPDoc* doc) {
  ZPDoc* portfolio = portfolioOf(doc);
  if (!portfolio) return 0;
  int32_t count = 0;
  entriesOf(portfolio, &count);
  // A document without entries answers with its own pages. For a portfolio the members' counts are
  // added up and its cover is left out: members of 3 and 1 pages give 4. A member that is not a
  // PDF counts with its placeholder's pages.
  if (count == 0) return portfolio->pageCount;
  int32_t total = 0;
  for (int32_t i = 0; i < count; i++) total += zpDocGetCollectionFilePageCount(portfolio, i);
  return total;
}

ZPDoc* zpDocOpenCollectionFile(ZPDoc* portfolio, int32_t index) {
  int32_t count = 0;
  ZPExternalFile* files = entriesOf(portfolio, &count);
  if (!files || index < 0 || index >= count) {
    DVKERR(DVK_ERR_OUT_OF_RANGE, "Portfolio file %d", index);
    return nullptr;
  }
  ZPExternalFile& entry = files[index];
  // Repeated calls give the same document. It stays with the portfolio, which closes it in
  // zpDocFreeCollection, so a caller that closes it directly would leave a dangling pointer in the
  // entry.
  if (entry.doc) return entry.doc;
  ZPDoc* member = zpDocOpen(entry.openPath);
  if (!member) return nullptr;
  // Both directions are linked: the parent lets saving and searching find the portfolio, and the
  // entry's pointer lets the portfolio find its open members.
  zpDocPortfolio(member)->parent = portfolio;
  entry.doc = member;
  return member;
}

ZPDoc* zpDocOpenNextCollectionFile(ZPDoc* member) {
  int32_t index = zpDocGetCollectionIndex(member);
  // A negative index covers NULL and documents outside a portfolio, so past this point the parent
  // exists and its count is not 0.
  if (index < 0) return nullptr;
  ZPDoc* portfolio = zpDocPortfolio(member)->parent;
  // Wraps around at the end: after index 2 of 3 files comes (2 + 1) % 3 = 0.
  return zpDocOpenCollectionFile(portfolio, (index + 1) % zpDocPortfolio(portfolio)->count);
}

int32_t zpDocGetInitialCollectionIndex(ZPDoc* doc) { return doc ? zpDocPortfolio(doc)->selection : 0; }

// Restores the marks that loading gives, after zpDocSetCollectionMarks has set them all to one
// value. A save repacks an open PDF member only while its mark is 1.
void zpDocMarkPdfCollectionFiles(ZPDoc* doc) {
  int32_t count = 0;
  ZPExternalFile* files = entriesOf(doc, &count);
  for (int32_t i = 0; i < count; i++) files[i].mark = files[i].kind == ZPEXTFILE_PDF ? 1 : 0;
}

void zpDocSetCollectionMarks(ZPDoc* doc, int32_t value) {
  int32_t count = 0;
  ZPExternalFile* files = entriesOf(portfolioOf(doc), &count);
  for (int32_t i = 0; i < count; i++) files[i].mark = value;
}

// Either level may be absent: the NULL from the first lookup goes into the second, whose NULL
// tells callers that there are no embedded files.
ZPDict* zpDocGetEmbeddedFiles(ZPDoc* doc) {
  ZPDict* names = dictOf(zpDocGetCatalog(doc), "Names");
  return dictOf(names, "EmbeddedFiles");
}

// Gives the array of the root node alone. Pairs kept under Kids are not in it; embeddedPairs
// follows those.
ZPArray* zpDocGetEmbeddedFilesNames(ZPDoc* doc) {
  ZPObj* names = entryOf(zpDocGetEmbeddedFiles(doc), "Names");
  return names && names->kind == ZPOBJ_ARRAY ? names->payload.array : nullptr;
}

ZPDict* zpFilespecGetEF(ZPDict* filespec) { return dictOf(filespec, "EF"); }

ZPDict* zpEmbeddedNamesGetEntry(ZPArray* names, int32_t n, ZPDict** outItem, ZPDict** outFilespec) {
  // Both outputs are cleared first, so they are defined on every way out. When the specification
  // exists but has no EF the result is NULL, yet both outputs have been filled.
  if (outItem) *outItem = nullptr;
  if (outFilespec) *outFilespec = nullptr;
  ZPObj* value = names && n >= 0 && 2 * n + 1 < zpArrayGetCount(names) ? zpArrayGet(names, 2 * n + 1) : nullptr;
  if (!value || value->kind != ZPOBJ_DICT) {
    DVKERR(DVK_ERR_TYPE_CHECK, "Unexpected array type in embedded files array");
    return nullptr;
  }
  ZPDict* filespec = value->payload.dict;
  if (outFilespec) *outFilespec = filespec;
  if (outItem) *outItem = dictOf(filespec, "CI");
  ZPDict* ef = zpFilespecGetEF(filespec);
  if (!ef) DVKERR(DVK_ERR_TYPE_CHECK, "Unexpected embedded file type");
  return ef;
}

// ---- Loading -------------------------------------------------------------------------------------

int zpDocLoadCollection(ZPDoc* doc) {
  ZPDocPortfolio* portfolio = zpDocPortfolio(doc);
  if (!doc) return 0;
  ZPDict* collection = collectionDict(doc);
  if (!collection) {
    dvkErrorClear();
    return 0;
  }
  char initial[ZPDICT_CSTRING_SIZE];
  // D names the file to show first. It is matched by name further down, and an absent one leaves
  // the selection at 0.
  if (zpDictGetCString(collection, "D", initial) < 0) initial[0] = 0;
  std::vector<EmbeddedPair> pairs;
  if (int rc = embeddedPairs(doc, &pairs)) return rc;
  int32_t count = static_cast<int32_t>(pairs.size());
  // A collection without embedded files loads without error and leaves the entry list as it was.
  if (count <= 0) return 0;
  auto* files = static_cast<ZPExternalFile*>(dvkCalloc(static_cast<size_t>(count) * sizeof(ZPExternalFile), "ZPExternalFiels"));
  if (!files) return DVK_ERR_NO_MEMORY;
  for (int32_t i = 0; i < count; i++) {
    int rc = loadEntry(doc, pairs[static_cast<size_t>(i)].leaf, pairs[static_cast<size_t>(i)].n, &files[i]);
    if (rc) {
      // One bad entry gives up the whole list. No member has been opened at this point, so freeing
      // the array is enough; files already unpacked are registered with the document.
      free(files);
      return rc;
    }
  }
  // The old list is given up only after the new one is complete, so a failed reload keeps the
  // portfolio as it was.
  zpDocFreeCollection(doc);
  portfolio->entries = files;
  portfolio->count = count;
  zpDocSortCollection(doc);
  // The initial file is found after sorting, so the index names the right entry.
  portfolio->selection = 0;
  for (int32_t i = 0; i < count; i++) {
    if (initial[0] && strcmp(files[i].name, initial) == 0) {
      portfolio->selection = i;
      break;
    }
  }
  dvkErrorClear();
  return 0;
}

void zpDocFreeCollection(ZPDoc* doc) {
  if (!doc) return;
  int32_t count = 0;
  ZPExternalFile* files = entriesOf(doc, &count);
  for (int32_t i = 0; i < count; i++) {
    if (!files[i].doc) continue;
    zpDocPortfolio(files[i].doc)->parent = nullptr;  // closes the member only
    zpDocClose(files[i].doc);
    files[i].doc = nullptr;
  }
  // The array goes after the open members are closed, and the fields are reset so that a second
  // call finds nothing to free.
  free(files);
  zpDocPortfolio(doc)->entries = nullptr;
  zpDocPortfolio(doc)->count = 0;
}

// Rearranges whole entries, so indexes held from before the call may name other files. Open
// members move along with their entries.
void zpDocSortCollection(ZPDoc* doc) {
  int32_t count = 0;
  ZPExternalFile* files = entriesOf(doc, &count);
  if (!files || count < 2) return;
  std::vector<SortKey> keys;
  ZPDict* sort = dictOf(collectionDict(doc), "Sort");
  ZPObj* s = entryOf(sort, "S");
  ZPObj* a = entryOf(sort, "A");
  // Ascending unless the file says otherwise. A single boolean applies to every sort key; an array
  // gives one per key, and keys beyond its end are ascending.
  auto direction = [&](int32_t i) {
    if (!a) return true;
    if (a->kind == ZPOBJ_BOOL) return a->payload.i != 0;
    if (a->kind == ZPOBJ_ARRAY) {
      ZPObj* v = i < zpArrayGetCount(a->payload.array) ? zpArrayGet(a->payload.array, i) : nullptr;
      return !v || v->kind != ZPOBJ_BOOL || v->payload.i != 0;
    }
    return true;
  };
  // S is either one column name or a list of them by falling priority. Without a usable S the list
  // stays empty and entryLess goes by name.
  if (s && s->kind == ZPOBJ_NAME) {
    keys.push_back({s->payload.name, direction(0)});
  } else if (s && s->kind == ZPOBJ_ARRAY) {
    for (int32_t i = 0; i < zpArrayGetCount(s->payload.array); i++) {
      ZPObj* k = zpArrayGet(s->payload.array, i);
      if (k && k->kind == ZPOBJ_NAME) keys.push_back({k->payload.name, direction(i)});
    }
  }
  dvkErrorClear();
  // The stable sort lets files that tie on every key and on the name keep the order they had.
  std::stable_sort(files, files + count,
                   [&](const ZPExternalFile& x, const ZPExternalFile& y) { return entryLess(x, y, keys); });
}

// ---- Saving -------------------------------------------------------------------------------------

int zpDocSaveCollection(const char* path, ZPDoc* doc, int option1, int option2, int option3, int option4, int option5,
                        ZPSaveOptions* options) {
  if (!doc || !path) return 0;
  // A member shown in a window is saved as its portfolio: written alone it would take the
  // portfolio's file and lose every other member.
  doc = portfolioOf(doc);
  int32_t count = 0;
  ZPExternalFile* files = entriesOf(doc, &count);
  bool stamping = zpGetStampingPortfolio() != 0;
  // The members' new streams are put into the portfolio first, and the portfolio is written last,
  // so that the written file contains them.
  for (int32_t i = 0; i < count; i++) {
    ZPExternalFile& entry = files[i];
    if (entry.kind != ZPEXTFILE_PDF) continue;
    // Outside stamping, a member that was not opened, or whose mark is not 1, keeps its present
    // stream and is not packed again.
    if (!stamping && !(entry.doc && entry.mark == 1)) continue;
    char source[ZPCOLLECTION_PATH_SIZE];
    int rc = 0;
    if (stamping) {
      // When stamping, openPath is packed as it stands on disk. Otherwise the open document is
      // first written to a new temporary file, so its edits go into the stream.
      copyPath(source, entry.openPath);
    } else {
      rc = newTempFile(doc, ".pdf", source);
      if (!rc) rc = zpSerialise(source, entry.doc, option1, option2, option3, option4, option5, options, 1);
    }
    uint32_t ref = 0;
    if (!rc) rc = compressFile(doc, source, &ref, nullptr);
    ZPDict* ef = rc ? nullptr : zpFilespecGetEF(entry.filespec);
    if (!rc && !ef) {
      DVKERR(DVK_ERR_TYPE_CHECK, "Unexpected embedded file type");
      rc = DVK_ERR_TYPE_CHECK;
    }
    if (!rc) {
      // The old stream must be looked up before F is replaced below, because compressFile gives
      // the new one no Subtype and the old one is reached through F.
      ZPObj* file = entryOf(ef, "F");
      // The member's MIME type stays with its new stream.
      ZPObj* subtype = file && file->kind == ZPOBJ_STREAM ? entryOf(zpStreamGetDict(file->payload.stream), "Subtype") : nullptr;
      ZPObj* added = zpDocGetObj(doc, ref);
      if (subtype && subtype->kind == ZPOBJ_NAME && added && added->kind == ZPOBJ_STREAM)
        zpDictPut(zpStreamGetDict(added->payload.stream), zpNameIntern("Subtype"), subtype);
      rc = zpDictPutRef(ef, "F", ref);
    }
    if (rc) return rc;
  }
  return zpSerialise(path, doc, option1, option2, option3, option4, option5, options, 1);
}

// ---- Creating and editing ---------------------------------------------------------------------------

ZPCollectionData* createCollectionData(const char* const* paths, int32_t count, int32_t* outCount,
                                       int32_t firstSortIndex) {
  if (outCount) *outCount = 0;
  if (!paths || count <= 0) return nullptr;
  std::vector<ZPCollectionData> list;
  for (int32_t i = 0; i < count; i++) {
    const char* path = paths[i];
    // A path that would not fit into the fixed path field is passed over instead of being cut,
    // since a shortened path would name another file.
    if (!path || !*path || strlen(path) >= ZPCOLLECTION_PATH_SIZE) continue;
    // zpDocCanOpen is asked first because it clears its own error, so an ordinary picture or text
    // file leaves none behind.
    ZPDoc* source = zpDocCanOpen(path) ? zpDocOpen(path) : nullptr;
    if (source && !zpDocPortfolio(source)->entries) zpDocLoadCollection(source);
    if (source && zpDocIsCollection(source)) {
      // Every file of a portfolio, from its extracted copies moved out of its hands.
      int32_t n = 0;
      ZPExternalFile* files = entriesOf(source, &n);
      for (int32_t k = 0; k < n; k++) {
        // The member's real data is taken: a PDF from openPath, other kinds from extractedPath,
        // because their openPath is merely the placeholder.
        const char* extracted = files[k].kind == ZPEXTFILE_PDF ? files[k].openPath : files[k].extractedPath;
        std::string ext = extensionOf(files[k].name);
        char moved[ZPCOLLECTION_PATH_SIZE];
        if (newTempFile(nullptr, "." + (ext.empty() ? std::string("pdf") : ext), moved) != 0) continue;
        // The source portfolio deletes its registered temporary files when it closes below. Moving
        // the copy to a path it does not know keeps the data alive; if the move fails, the empty
        // target is removed and the file left out.
        if (rename(extracted, moved) != 0) {
          unlink(moved);
          continue;
        }
        ZPCollectionData d{};
        copyPath(d.path, moved);
        copyPath(d.name, files[k].name);
        d.sortIndex = i;
        // Tells the caller that the file has no owner yet. zpDocCreateCollection and
        // zpDocAddToCollection register it with the new document after embedding it.
        d.temporary = 1;
        list.push_back(d);
      }
    } else if (source || zpIsKnownFileType(path)) {
      ZPCollectionData d{};
      copyPath(d.path, path);
      copyPath(d.name, baseName(path));
      d.sortIndex = i;
      list.push_back(d);
    }
    // Runs for each input, a NULL source included, which both calls ignore.
    zpDocFreeCollection(source);
    zpDocClose(source);
  }
  dvkErrorClear();
  if (list.empty()) return nullptr;
  // Sort indexes follow the input order; the list itself goes by name without case.
  for (size_t i = 0; i < list.size(); i++) list[i].sortIndex = firstSortIndex + static_cast<int32_t>(i);
  std::stable_sort(list.begin(), list.end(),
                   [](const ZPCollectionData& a, const ZPCollectionData& b) { return strcasecmp(a.name, b.name) < 0; });
  // The result is one block of plain records that the caller releases with free.
  auto* out = static_cast<ZPCollectionData*>(dvkMalloc(list.size() * sizeof(ZPCollectionData), "createCollectionData"));
  if (!out) return nullptr;
  memcpy(static_cast<void*>(out), list.data(), list.size() * sizeof(ZPCollectionData));
  if (outCount) *outCount = static_cast<int32_t>(list.size());
  return out;
}

int zpDocSetCollectionSortSchema(ZPDoc* doc) {
  ZPDict* collection = collectionDict(doc);
  if (!collection) {
    DVKERR(DVK_ERR_MISSING_KEY, "Collection missing from catalog");
    return DVK_ERR_MISSING_KEY;
  }
  ZPDict* schema = dictOf(collection, "Schema");
  if (!schema) {
    schema = zpDictCreate(doc);
    if (!schema || zpDictPutDict(collection, "Schema", schema)) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  }
  ZPDict* field = zpDictCreate(doc);
  if (!field) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  // Describes the column to viewers as a number (Subtype N) with its title under N.
  int rc = zpDictPutName(field, "Subtype", "N");
  if (!rc) rc = putText(field, "N", "DravikSort");
  if (!rc) rc = zpDictPutBool(field, "E", 1);
  // A column already present is kept, so repeated calls do not replace it. The Sort dictionary, in
  // contrast, is written anew each time and takes the place of any order the file had.
  if (!rc && !dictOf(schema, "DravikSort")) rc = zpDictPutDict(schema, "DravikSort", field);
  ZPDict* sort = rc ? nullptr : zpDictCreate(doc);
  if (!rc && !sort) rc = dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  // No A entry is written, which zpDocSortCollection reads as ascending, so the file with the
  // lowest number comes first.
  if (!rc) rc = zpDictPutName(sort, "S", "DravikSort");
  if (!rc) rc = zpDictPutDict(collection, "Sort", sort);
  return rc;
}

int zpDocAddEmbeddedFile(ZPDoc* doc, ZPArray* names, int32_t k, const ZPCollectionData* data, int32_t s) {
  char streamPath[ZPCOLLECTION_PATH_SIZE];
  // The path of the stream's temporary file is needed only for filling an entry, so here it is
  // received and dropped.
  return addEmbedded(doc, names, k, data, s, nullptr, streamPath);
}

ZPDoc* zpDocCreateCollection(const char* const* paths, int32_t count, const char* templatePath) {
  int32_t n = 0;
  ZPCollectionData* data = createCollectionData(paths, count, &n, 0);
  if (!data) {
    // An empty list may come with no error recorded, for instance when every path was passed over.
    // One is recorded then, so that NULL has a reason.
    if (!dvkErrorGetCode()) DVKERR(DVK_ERR_INVALID_ARG, "No files for the portfolio");
    return nullptr;
  }
  ZPDoc* doc = nullptr;
  if (templatePath) {
    doc = zpDocOpen(templatePath);
  } else {
    char blank[ZPCOLLECTION_PATH_SIZE];
    if (newTempFile(nullptr, ".pdf", blank) == 0 && writeBlankPdf(blank) == 0) {
      doc = zpDocOpen(blank);
      // The blank file was made before there was a document to register it with, so this is done
      // afterwards and the file goes when the portfolio closes.
      if (doc) zpDocAddTempFile(doc, blank);
    }
  }
  if (!doc) {
    free(data);
    return nullptr;
  }
  zpDocClearTemplate(doc);
  // The common way out after a failure: closing the document also removes the temporary files
  // registered with it so far.
  auto fail = [&]() -> ZPDoc* {
    free(data);
    zpDocClose(doc);
    return nullptr;
  };
  ZPDict* collection = zpDictCreateIndirect(doc);
  if (!collection || zpDictPutRef(zpDocGetCatalog(doc), "Collection", collection->id) ||
      zpDictPutName(collection, "Type", "Collection"))
    return fail();
  int32_t first = 0;
  // The file that came first in the input has sort index 0, but the list is ordered by name, so it
  // must be searched for. It becomes the one shown first.
  for (int32_t i = 0; i < n; i++)
    if (data[i].sortIndex == 0) first = i;
  if (putText(collection, "D", data[first].name) || zpDictPutName(collection, "View", "T") ||
      zpDocSetCollectionSortSchema(doc))
    return fail();
  ZPArray* names = newEmbeddedNames(doc, n);
  if (!names) return fail();
  // A name tree's keys go in byte order: each file's pair goes to the rank of its key.
  std::vector<std::string> keys(static_cast<size_t>(n));
  for (int32_t i = 0; i < n; i++) {
    ZPString* s = textString(doc, data[i].name);
    if (!s) return fail();
    keys[static_cast<size_t>(i)] = std::string(s->bytes, static_cast<size_t>(s->length));
  }
  std::vector<int32_t> rank(static_cast<size_t>(n));
  {
    std::vector<int32_t> order(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; i++) order[static_cast<size_t>(i)] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&](int32_t a, int32_t b) { return keys[static_cast<size_t>(a)] < keys[static_cast<size_t>(b)]; });
    // Turns the order around, from file at rank to rank of file. "a.pdf" and "B.pdf" are files 0
    // and 1 by name, but 'B' (0x42) is below 'a' (0x61), so rank is {1, 0}: "B.pdf" goes to slots
    // 0 and 1, "a.pdf" to 2 and 3.
    for (int32_t r = 0; r < n; r++) rank[static_cast<size_t>(order[static_cast<size_t>(r)])] = r;
  }
  DVKProgress* progress = zpGetTLocalProgress();
  for (int32_t i = 0; i < n; i++) {
    dvkProgressMessage(progress, 0, zpGStrTr("Adding sub-file %d of %d"), i + 1, n);
    dvkProgressSetPosition(progress, 0, i, n);
    // The progress object is taken away during the embedding, so that work inside that fetches it
    // does not move this bar. It is put back before the result is tested, on failure too.
    zpSetTLocalProgress(nullptr);
    int rc = zpDocAddEmbeddedFile(doc, names, 2 * rank[static_cast<size_t>(i)], &data[i], data[i].sortIndex);
    zpSetTLocalProgress(progress);
    if (rc) return fail();
    // The moved copy was read for the embedding, and from here the new document deletes it when it
    // closes.
    if (data[i].temporary) zpDocAddTempFile(doc, data[i].path);
    if (dvkProgressCancelled(progress)) {
      DVKERR(DVK_ERR_CANCEL, "Cancelled");
      return fail();
    }
  }
  free(data);
  zpDocSetModified(doc);
  // The new portfolio lists its files like one read from a file.
  if (zpDocLoadCollection(doc) != 0) {
    zpDocClose(doc);
    return nullptr;
  }
  return doc;
}

int zpDocAddToCollection(ZPDoc* doc, const char* const* paths, int32_t count) {
  if (!doc) return 0;
  if (!collectionDict(doc)) {
    DVKERR(DVK_ERR_MISSING_KEY, "Collection missing from catalog");
    return DVK_ERR_MISSING_KEY;
  }
  int32_t oldCount = 0;
  ZPExternalFile* oldFiles = entriesOf(doc, &oldCount);
  int32_t n = 0;
  // Numbering starts at oldCount, so the sort indexes of the new files are also their places in
  // the enlarged entry array: with 3 old entries and 2 new files these are 3 and 4.
  ZPCollectionData* data = createCollectionData(paths, count, &n, oldCount);
  if (!data) return dvkErrorCodeOr(DVK_ERR_INVALID_ARG);
  std::vector<EmbeddedPair> oldNames;
  if (int rc = embeddedPairs(doc, &oldNames)) {
    free(data);
    return rc;
  }
  int32_t oldPairs = static_cast<int32_t>(oldNames.size());
  // A zeroed array: an empty name marks a slot that is not filled yet, which the loops below
  // depend on.
  auto* files = static_cast<ZPExternalFile*>(
      dvkCalloc(static_cast<size_t>(oldCount + n) * sizeof(ZPExternalFile), "ZPExternalFiles reloaded"));
  if (!files) {
    free(data);
    return DVK_ERR_NO_MEMORY;
  }
  // Sized by the pairs found in the tree, not by oldCount, because the two numbers come from
  // different places. The old pairs had to be gathered before this call.
  ZPArray* names = newEmbeddedNames(doc, oldPairs + n);
  int rc = names ? zpDocSetCollectionSortSchema(doc) : dvkErrorCodeOr(DVK_ERR_NO_MEMORY);

  // New keys go in by their bytes, so that the Names array stays in key order.
  std::vector<int32_t> order(static_cast<size_t>(n));
  for (int32_t i = 0; i < n; i++) order[static_cast<size_t>(i)] = i;
  std::vector<std::string> newKeys(static_cast<size_t>(n));
  for (int32_t i = 0; i < n && !rc; i++) {
    ZPString* s = textString(doc, data[i].name);
    if (!s) rc = dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
    else newKeys[static_cast<size_t>(i)] = std::string(s->bytes, static_cast<size_t>(s->length));
  }
  // The data is in name order without case, which can differ from byte order, so an index list is
  // sorted by key and data itself stays put.
  std::stable_sort(order.begin(), order.end(), [&](int32_t a, int32_t b) {
    return newKeys[static_cast<size_t>(a)] < newKeys[static_cast<size_t>(b)];
  });
  int32_t oldIndex = 0, newIndex = 0, pair = 0;
  // Merges two ordered sequences. Old keys "a.pdf" and "m.pdf" with a new "c.pdf" give pairs 0, 1,
  // 2 as "a.pdf", "c.pdf", "m.pdf". With equal keys the old pair goes first.
  while (!rc && (oldIndex < oldPairs || newIndex < n)) {
    ZPObj key{}, value{};
    bool haveOld = oldIndex < oldPairs && pairAt(oldNames[static_cast<size_t>(oldIndex)], &key, &value);
    int32_t next = newIndex < n ? order[static_cast<size_t>(newIndex)] : -1;
    if (haveOld && (next < 0 || keyBytes(&key) <= newKeys[static_cast<size_t>(next)])) {
      rc = zpArraySet(names, 2 * pair, &key);
      if (!rc) rc = zpArraySet(names, 2 * pair + 1, &value);
      // The entry of this pair keeps its index, which its collection item now records.
      std::string shown = keyDisplay(&key);
      for (int32_t e = 0; e < oldCount && !rc; e++) {
        // A slot that already has a name is passed over, so two old files with the same display
        // name take two different entries.
        if (shown != oldFiles[e].name || files[e].name[0]) continue;
        files[e] = oldFiles[e];
        // The open member moves to the new array, and the pointer in the old one is cleared, so
        // that it has one owner at a time. The error path below reads this as the sign of what to
        // give back.
        oldFiles[e].doc = nullptr;
        ZPDict* item = oldFiles[e].filespec ? ensureItem(oldFiles[e].filespec) : nullptr;
        if (item) {
          files[e].item = item;
          rc = zpDictPutInt(item, "DravikSort", e);
        }
        break;
      }
      oldIndex++;
    } else if (next >= 0) {
      const ZPCollectionData& d = data[next];
      ZPDict* filespec = nullptr;
      char streamPath[ZPCOLLECTION_PATH_SIZE];
      // The pair goes where the key order puts it, while the entry goes to the place given by the
      // sort index. The two arrays therefore need not be in the same order.
      rc = addEmbedded(doc, names, 2 * pair, &d, d.sortIndex, &filespec, streamPath);
      if (!rc && d.temporary) zpDocAddTempFile(doc, d.path);
      if (!rc && d.sortIndex >= 0 && d.sortIndex < oldCount + n)
        rc = fillNewEntry(doc, &files[d.sortIndex], &d, filespec, streamPath);
      newIndex++;
    } else {
      oldIndex++;
    }
    pair++;
  }
  free(data);
  if (rc) {
    // The old entries keep their members.
    for (int32_t e = 0; e < oldCount; e++)
      if (files[e].doc && !oldFiles[e].doc) oldFiles[e].doc = files[e].doc;
    // Freeing the new array is enough, since its open members have been handed back and the
    // portfolio still points to the old one.
    free(files);
    return rc;
  }
  // Entries whose pair was not met (a key that does not match its name) stay as they were.
  for (int32_t e = 0; e < oldCount; e++)
    if (!files[e].name[0]) {
      files[e] = oldFiles[e];
      oldFiles[e].doc = nullptr;
    }
  // Every open member has moved to the new array by now, so only the old array itself goes;
  // zpDocFreeCollection here would look for members to close.
  free(oldFiles);
  zpDocPortfolio(doc)->entries = files;
  zpDocPortfolio(doc)->count = oldCount + n;
  // Marked modified last, once the portfolio holds the new list.
  zpDocSetModified(doc);
  return 0;
}

int zpDocDeletePortfolio(ZPDoc* doc, int32_t index) {
  ZPDocPortfolio* portfolio = zpDocPortfolio(doc);
  if (!doc) return 0;
  int32_t count = 0;
  ZPExternalFile* files = entriesOf(doc, &count);
  if (!files || index < 0 || index >= count) {
    DVKERR(DVK_ERR_OUT_OF_RANGE, "bad index for zpDocDeletePortfolio");
    return DVK_ERR_OUT_OF_RANGE;
  }
  std::vector<EmbeddedPair> oldNames;
  if (int rc = embeddedPairs(doc, &oldNames)) return rc;
  // The pairs to keep are copied out first, because the names array is rebuilt from scratch below.
  std::vector<std::pair<ZPObj, ZPObj>> kept;
  bool removed = false;
  for (const EmbeddedPair& pair : oldNames) {
    ZPObj key{}, value{};
    if (!pairAt(pair, &key, &value)) break;
    // Pairs are matched by display name, as the entry does not record its pair. The flag limits
    // the removal to one pair, so a second file of the same name stays in the tree.
    if (!removed && keyDisplay(&key) == files[index].name) {
      removed = true;
      continue;
    }
    kept.emplace_back(key, value);
  }
  ZPArray* names = newEmbeddedNames(doc, static_cast<int32_t>(kept.size()));
  if (!names) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  for (size_t i = 0; i < kept.size(); i++) {
    int rc = zpArraySet(names, static_cast<int32_t>(2 * i), &kept[i].first);
    if (!rc) rc = zpArraySet(names, static_cast<int32_t>(2 * i + 1), &kept[i].second);
    if (rc) return rc;
  }
  // The member is closed only after the catalog was rewritten without an error, so a failed
  // removal leaves it open. Its parent is cleared first, so that closing concerns the member
  // alone.
  if (ZPDoc* member = files[index].doc) {
    zpDocPortfolio(member)->parent = nullptr;
    zpDocClose(member);
  }
  // Closes the gap by shifting the later entries down: removing index 1 of 4 moves two of them.
  // For the last entry the size is 0.
  memmove(static_cast<void*>(&files[index]), &files[index + 1], static_cast<size_t>(count - index - 1) * sizeof(ZPExternalFile));
  portfolio->count = count - 1;
  if (portfolio->selection >= portfolio->count) portfolio->selection = 0;
  zpDocSetModified(doc);
  return 0;
}

int zpDocMoveCollectionFiles(ZPDoc* doc, int32_t from, int32_t to, int before) {
  if (!doc) return 0;
  int32_t count = 0;
  ZPExternalFile* files = entriesOf(doc, &count);
  if (!files || from < 0 || from >= count || to < 0 || to >= count) {
    DVKERR(DVK_ERR_OUT_OF_RANGE, "bad index for zpDocMoveCollectionFiles");
    return DVK_ERR_OUT_OF_RANGE;
  }
  // Works on a copy of the entries and writes it back in one go. The entries are plain records, so
  // the open members simply change places with them.
  std::vector<ZPExternalFile> list(files, files + count);
  ZPExternalFile moving = list[static_cast<size_t>(from)];
  ZPDoc* anchorMember = list[static_cast<size_t>(to)].doc;
  std::string anchorName = list[static_cast<size_t>(to)].name;
  ZPDict* anchorSpec = list[static_cast<size_t>(to)].filespec;
  if (from != to) {
    list.erase(list.begin() + from);
    // Taking the moving entry out may shift the target by one, so it is found again by its
    // contents. In A, B, C, moving 0 to 2 leaves B, C with C at 1: before gives B, A, C and after
    // gives B, C, A.
    size_t at = 0;
    for (size_t i = 0; i < list.size(); i++)
      if (list[i].filespec == anchorSpec && list[i].doc == anchorMember && anchorName == list[i].name) at = i;
    list.insert(list.begin() + static_cast<std::ptrdiff_t>(before ? at : at + 1), moving);
  }
  memcpy(static_cast<void*>(files), list.data(), static_cast<size_t>(count) * sizeof(ZPExternalFile));
  int rc = zpDocSetCollectionSortSchema(doc);
  // Each file's new place is stored as its sort number. Together with the Sort entry set above,
  // this makes the next load sort the files back into this order.
  for (int32_t i = 0; i < count && !rc; i++) {
    ZPDict* item = files[i].filespec ? ensureItem(files[i].filespec) : nullptr;
    // An entry without a file specification has nowhere to store a number; it keeps its place for
    // now and is passed over.
    if (!item) continue;
    files[i].item = item;
    rc = zpDictPutInt(item, "DravikSort", i);
  }
  if (!rc) zpDocSetModified(doc);
  return rc;
}

// ---- Members as files of their own --------------------------------------------------------------

int zpDocIsCollectionFileType(const char* path) {
  if (!path || !*path) return 0;
  // The extension is looked at first, which needs no file access; the file is opened only when
  // that does not settle it.
  return zpIsKnownFileType(path) || zpDocCanOpen(path) ? 1 : 0;
}

char* zpCollectionFileNameOf(const char* displayName, char* out, size_t outSize) {
  const char* name = displayName ? displayName : "";
  // Both kinds of slash end a folder part, because a name may come from another system: the last
  // part of "a/b\c.txt" is "c.txt". This keeps the result inside the folder that the caller adds
  // it to.
  for (const char* p = name; *p; p++)
    if (*p == '/' || *p == '\\') name = p + 1;
  std::string leaf;
  for (const char* p = name; *p; p++) {
    const unsigned char c = static_cast<unsigned char>(*p);
    // Control characters become '_'. Bytes from 0x80 up pass unchanged, so UTF-8 names survive.
    leaf += c < 0x20 || c == 0x7f ? '_' : static_cast<char>(c);
  }
  // An empty leaf, as from "a/", and the two special folder names would not name a file, so they
  // are replaced.
  if (leaf.empty() || leaf == "." || leaf == "..") leaf = "file";
  // The leaf and its terminator must both fit. A name that is too long is refused and not cut,
  // since cutting could lose the extension.
  if (!out || outSize < 2 || leaf.size() >= outSize) {
    DVKERR(DVK_ERR_BUFFER_TOO_SMALL, "File name of portfolio member '%s' is too long", name);
    return nullptr;
  }
  memcpy(out, leaf.c_str(), leaf.size() + 1);
  return out;
}

int zpDocExportCollectionFile(ZPDoc* portfolio, int32_t index, const char* folder, char* outPath) {
  int32_t count = 0;
  ZPExternalFile* files = entriesOf(portfolio, &count);
  if (!files || index < 0 || index >= count || !folder || !*folder) {
    DVKERR(DVK_ERR_OUT_OF_RANGE, "Portfolio file %d", index);
    return DVK_ERR_OUT_OF_RANGE;
  }
  char leaf[ZPCOLLECTION_PATH_SIZE];
  // The member's name comes from the document, so it goes through the leaf-name rules before it
  // becomes part of a path on disk.
  if (!zpCollectionFileNameOf(files[index].name, leaf, sizeof leaf)) return DVK_ERR_BUFFER_TOO_SMALL;
  std::string target = folder;
  if (target.back() != '/') target += '/';
  target += leaf;
  // Checked before anything is opened or written, so the copy to outPath at the end, which has
  // room for ZPCOLLECTION_PATH_SIZE bytes, cannot be shortened.
  if (target.size() >= ZPCOLLECTION_PATH_SIZE) {
    DVKERR(DVK_ERR_BUFFER_TOO_SMALL, "Path of portfolio member '%s' is too long", leaf);
    return DVK_ERR_BUFFER_TOO_SMALL;
  }
  int rc;
  if (files[index].kind == ZPEXTFILE_PDF) {
    // The member's pages as the window shows them, edits included.
    ZPDoc* member = zpDocOpenCollectionFile(portfolio, index);
    // The member was opened through the portfolio and stays open in its entry afterwards, so it
    // must not be closed here.
    rc = member ? zpDocExtractPages(member, target.c_str(), 0, zpDocGetPageCount(member), 0, 0, nullptr)
                : dvkErrorCodeOr(DVK_ERR_OPEN_FAILED);
  } else {
    // Other kinds are copied from their unpacked data; openPath would give the placeholder.
    rc = dvkCopyFile(files[index].extractedPath, target.c_str(), nullptr);
    if (rc) DVKERR(rc, "Cannot copy portfolio member '%s' to '%s'", files[index].name, target.c_str());
  }
  // The path is reported only on success; after a failure outPath is left untouched.
  if (!rc && outPath) copyPath(outPath, target.c_str());
  return rc;
}
