/*
 * Keeps one glyph file loaded per document and turns single glyphs of it into path visuals.
 * zpUniFontOpen finds the file and has zpFontLoadUniFont check its first line, then follow the
 * offset in its last eight bytes to a table of codes and offsets with a dictionary behind it.
 * zpUniFontReadDict finds that dictionary by stepping over the table, so zpUniFontReadXRefs has to
 * run first. The record keeps the path rather than an open file, and zpUniFontGetGlyphPath reads
 * each glyph on demand, so the file must stay in place and unchanged while the record lives.
 */
#include "fonts/zpunifont.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <memory>

#include "content/zpvisual.h"
#include "content/zpcontentrun.h"
#include "document/zpdoc.h"
#include "document/zppage.h"
#include "fonts/zpfont.h"
#include "fonts/zprawfont.h"
#include "pdf/zpfarray.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfilefeed.h"
#include "pdf/zpfobject.h"
#include "pdf/zpfstream.h"
#include "pdf/zpparsecontext.h"
#include "pdf/zpsettings.h"
#include "pdf/zpstring.h"
#include "platform/datafiles.h"
#include "runtime/diag.h"
#include "runtime/dvkchainbuff.h"
#include "runtime/dvkmalloc.h"
#include "runtime/file.h"
#include "fonts/zpdocfonts.h"

namespace {

constexpr const char* kFirstLine = "UniFont Format File";
constexpr const char* kFileName = "/fonts/unifont.uft";
// The default glyph: a four-sided figure from 100,100, filled or as a path without paint.
constexpr const char* kFilledGlyph = "100 100 m 300 0 l 0 300 l -300 0 l h f";
constexpr const char* kOutlineGlyph = "100 100 m 200 0 l 0 300 l -200 0 l h n";

struct FileCloser {
  void operator()(FILE* f) const {
    if (f) fclose(f);
  }
};
using File = std::unique_ptr<FILE, FileCloser>;

// One line of at most ZPUNIFONT_LINE_MAX characters without its end-of-line; false at the end of
// the file. A longer line is cut, its rest read as the next line, as a fixed-size line read does.
bool readLine(FILE* f, char* line) {
  // fgets stores up to ZPUNIFONT_LINE_MAX characters and a terminator, so line needs at least
  // ZPUNIFONT_LINE_MAX + 1 bytes. The files are opened in binary mode, which is why CR has to be
  // stripped below as well as LF.
  if (!fgets(line, ZPUNIFONT_LINE_MAX + 1, f)) return false;
  size_t n = strlen(line);
  while (n > 0 && (line[n - 1] == '\n' || line[n - 1] == '\r')) line[--n] = 0;
  return true;
}

// A hexadecimal number that fills [begin, end) exactly.
bool parseHex(const char* begin, const char* end, uint64_t* out) {
  // "1F4" gives 500, while "1F4 " fails because the parse stops at the blank before end. An empty
  // range, a "0x" prefix, a sign or a value beyond 64 bits fails too, and *out then keeps its old
  // value.
  if (begin >= end) return false;
  auto [ptr, ec] = std::from_chars(begin, end, *out, 16);
  return ec == std::errc() && ptr == end;
}

const char* skipBlanks(const char* p) {
  while (*p == ' ' || *p == '\t') p++;
  return p;
}

// A stream over a feed, freed with its feeds when it goes out of scope.
struct FeedStream {
  // NULL when there was no feed or no stream could be made; callers test this before they run
  // anything.
  ZPStream* stream = nullptr;
  explicit FeedStream(ZPDoc* doc, ZPFeed* feed) {
    if (!feed) return;
    stream = zpStreamCreate(doc, nullptr);
    if (!stream) {
      // The feed belongs to this object from the call on, so it is freed here when no stream can
      // take it over.
      zpFeedFree(feed);
      return;
    }
    zpStreamSetFeed(stream, feed);
  }
  ~FeedStream() {
    if (!stream) return;
    zpStreamCloseFeeds(stream);
    zpStreamFree(stream);
  }
  // A copy would close and free the same stream twice.
  FeedStream(const FeedStream&) = delete;
  FeedStream& operator=(const FeedStream&) = delete;
};

// A page of the document to run glyph content for: a parsed loaded page when there is one, else
// page 0 parsed now (*taken is then set and the caller releases it).
ZPPage* pageForGlyphs(ZPDoc* doc, bool* taken) {
  *taken = false;
  for (int32_t i = 0; doc->pages && i < doc->pageCount; i++)
    if (doc->pages[i] && doc->pages[i]->parsed) return doc->pages[i];
  ZPPage* page = zpDocGetPage(doc, 0);
  if (!page) return nullptr;
  *taken = true;
  if (zpPageLoadContents(page) != 0) dvkErrorClear();  // a damaged page still runs glyphs
  return page;
}

// Also used for a half-built record. The two glyph strings are made with the document's pool and
// are not freed here.
void freeRecord(ZPUniFont* uniFont) {
  zpRawFontFree(uniFont->rawFont);
  free(uniFont->xrefs);
  free(uniFont->path);
  free(uniFont);
}

}  // namespace

void zpDocFreeUniFont(ZPDoc* doc) {
  ZPDocFonts* docFonts = zpDocFonts(doc);
  if (!doc || !docFonts->uniFont) return;
  freeRecord(docFonts->uniFont);
  // With the pointer cleared, the next zpUniFontOpen loads the file again instead of returning a
  // freed font.
  docFonts->uniFont = nullptr;
}

ZPUniFont* zpDocGetUniFont(ZPDoc* doc) { return doc ? zpDocFonts(doc)->uniFont : nullptr; }

void zpDocSetUniFont(ZPDoc* doc, ZPUniFont* uniFont) {
  if (doc) zpDocFonts(doc)->uniFont = uniFont;
}

int zpUniFontFindPath(char* path, size_t size) {
  if (!path || size == 0) return DVK_ERR_INVALID_ARG;
  path[0] = 0;
  // A configured path is final: when it names no data file the call fails without trying the
  // built-in location, and path still holds the name for the caller's trace.
  const char* set = zpGetUniFontPath();
  if (set && set[0]) {
    snprintf(path, size, "%s", set);
    return platIsDataFile(path) ? 0 : DVK_ERR_DOES_NOT_EXIST;
  }
  // The build makes the file into the build tree's data folder.
  return platFindDataFile(kFileName, path, size) == 0 ? 0 : DVK_ERR_DOES_NOT_EXIST;
}

int zpUniFontReadXRefs(ZPUniFont* uniFont, int64_t offset) {
  if (!uniFont || !uniFont->path || !uniFont->doc) return DVK_ERR_INVALID_ARG;
  File f(dvkFOpen(uniFont->path, "rb"));
  if (!f) {
    DVKERR(DVK_ERR_OPEN_FAILED, "'%s'", uniFont->path);
    return DVK_ERR_OPEN_FAILED;
  }
  // The size bounds the offsets checked below; zpFontLoadUniFont has normally set it already.
  if (uniFont->fileSize <= 0) uniFont->fileSize = dvkFileSize(uniFont->path);
  uniFont->xrefTableOffset = offset;
  char line[ZPUNIFONT_LINE_MAX + 2];
  const char* colon = nullptr;
  if (offset >= 0 && offset < uniFont->fileSize && fseeko(f.get(), offset, SEEK_SET) == 0 && readLine(f.get(), line))
    colon = strchr(line, ':');
  uint64_t count = 0;
  // The header line is free text up to its first colon, then the entry count in hexadecimal up to
  // the end of the line: "1F" after the colon announces 31 entries.
  if (!colon || !parseHex(skipBlanks(colon + 1), colon + 1 + strlen(colon + 1), &count)) {
    DVKERR(DVK_ERR_UNEXPECTED_FORMAT, "%s", "Offsets in UniFont");
    return DVK_ERR_UNEXPECTED_FORMAT;
  }
  // Each entry takes at least four bytes ("0 0\n"): a count the rest of the file cannot hold is a
  // table cut short, found before anything is allocated for it.
  int64_t rest = uniFont->fileSize - ftello(f.get());
  // With 399 bytes left, 399 / 4 allows 99 entries, so a count of 100 is refused. The second limit
  // keeps the byte size and the later cast to int32_t in range.
  if (count > static_cast<uint64_t>(rest / 4) || count > INT32_MAX / sizeof(ZPUniXRef)) {
    DVKERR(DVK_ERR_READ_FAILED, "%s", "EOF reading UniXref");
    return DVK_ERR_READ_FAILED;
  }
  // An empty table still gets room for one entry, so a NULL result can only mean that the
  // allocation failed.
  size_t bytes = std::max<size_t>(1, count) * sizeof(ZPUniXRef);
  std::unique_ptr<ZPUniXRef, decltype(&free)> xrefs(static_cast<ZPUniXRef*>(dvkMalloc(bytes, "UniXRefs")), free);
  if (!xrefs) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  for (uint64_t i = 0; i < count; i++) {
    if (!readLine(f.get(), line)) {
      DVKERR(DVK_ERR_READ_FAILED, "%s", "EOF reading UniXref");
      return DVK_ERR_READ_FAILED;
    }
    char* space = strchr(line, ' ');
    uint64_t code = 0, at = 0;
    // Both numbers are hexadecimal: "41 1C0" places code 0x41 at byte 448. Offsets are checked
    // against the file size here, so the glyph lookup can seek to them directly.
    if (!space || !parseHex(line, space, &code) || !parseHex(space + 1, space + 1 + strlen(space + 1), &at) ||
        code > 0xFFFF || at >= static_cast<uint64_t>(uniFont->fileSize)) {
      DVKERR(DVK_ERR_UNEXPECTED_FORMAT, "Bad XREF entry '%s'", line);
      return DVK_ERR_UNEXPECTED_FORMAT;
    }
    xrefs.get()[i] = ZPUniXRef{static_cast<uint32_t>(code), static_cast<int64_t>(at)};
  }
  // The glyph lookup is a binary search and needs ascending codes. Because the sort is stable and
  // the search stops at the first match, the earliest line in the file wins when a code appears
  // twice.
  std::stable_sort(xrefs.get(), xrefs.get() + count,
                   [](const ZPUniXRef& a, const ZPUniXRef& b) { return a.code < b.code; });
  // The old table is replaced only now, so a failed read leaves the previous entries and count in
  // place.
  free(uniFont->xrefs);
  uniFont->xrefs = xrefs.release();
  uniFont->xrefCount = static_cast<int32_t>(count);
  return 0;
}

ZPDict* zpUniFontReadDict(ZPUniFont* uniFont) {
  if (!uniFont || !uniFont->doc || !uniFont->path) return nullptr;
  ZPDoc* doc = uniFont->doc;
  ZPParseContext* ctx = doc->file.parseContext;
  // The dictionary follows the table's last line.
  int64_t start = -1;
  {
    File f(dvkFOpen(uniFont->path, "rb"));
    char line[ZPUNIFONT_LINE_MAX + 2];
    // The dictionary's position is not stored anywhere: it is found by reading the header line and
    // xrefCount entry lines again.
    if (f && fseeko(f.get(), uniFont->xrefTableOffset, SEEK_SET) == 0) {
      bool ok = readLine(f.get(), line);
      for (int32_t i = 0; ok && i < uniFont->xrefCount; i++) ok = readLine(f.get(), line);
      if (ok) start = ftello(f.get());
    }
  }
  if (!ctx || start < 0) {
    DVKERR(DVK_ERR_TYPE_CHECK, "%s", "Dictionary required for Unifont");
    return nullptr;
  }
  FeedStream run(doc, zpFileFeedCreate(uniFont->path, start, ZPUNIFONT_DICT_BYTES));
  if (!run.stream) return nullptr;
  // The parse context is the document's own and may already hold objects, so only what lies above
  // this depth is popped.
  int depth = zpParseContextCount(ctx);
  int rc = zpStreamReset(run.stream);
  if (rc == 0) rc = zpStreamExec(ctx, run.stream, 0);
  ZPObj* top = rc == 0 && zpParseContextCount(ctx) > depth ? zpParseContextPop(ctx) : nullptr;
  // Copied out before the loop below pops further entries.
  ZPObj value = top ? *top : ZPObj{};
  // Whatever else the text left on the stack is not the caller's.
  while (zpParseContextCount(ctx) > depth) zpParseContextPop(ctx);
  if (!top || value.kind != ZPOBJ_DICT || !value.payload.dict) {
    DVKERR(DVK_ERR_TYPE_CHECK, "%s", "Dictionary required for Unifont");
    return nullptr;
  }
  ZPDict* dict = value.payload.dict;
  ZPObj* matrix = zpDictProbe(dict, "FontMatrix");
  if (!matrix || matrix->kind != ZPOBJ_ARRAY) {
    DVKERR(DVK_ERR_MISSING_KEY, "%s", "No FontMatrix in UniFont");
    return nullptr;
  }
  // An array whose first six items are not finite numbers fails with the reader's error.
  if (zpDictGetMatrix(dict, "FontMatrix", &uniFont->fontMatrix)) return nullptr;
  return dict;
}

int zpFontLoadUniFont(ZPUniFont* uniFont) {
  if (!uniFont || !uniFont->path || !uniFont->rawFont) return DVK_ERR_INVALID_ARG;
  uniFont->fileSize = dvkFileSize(uniFont->path);
  File f(dvkFOpen(uniFont->path, "rb"));
  if (!f || uniFont->fileSize < 0) {
    DVKERR(DVK_ERR_OPEN_FAILED, "'%s'", uniFont->path);
    return DVK_ERR_OPEN_FAILED;
  }
  char line[ZPUNIFONT_LINE_MAX + 2];
  // Only the beginning of the line is compared, so more text may follow the signature.
  if (!readLine(f.get(), line) || strncmp(line, kFirstLine, strlen(kFirstLine)) != 0) {
    DVKERR(DVK_ERR_UNEXPECTED_FORMAT, "%s", "zpFontLoadUniFont");
    return DVK_ERR_UNEXPECTED_FORMAT;
  }
  char tail[9] = {};
  uint64_t table = 0;
  const char* token = tail;
  // The last eight bytes hold the table's offset, padded with blanks: three blanks and "1A2F0"
  // give 107248. An offset at or past the end of the file is refused.
  bool ok = uniFont->fileSize >= 8 && fseeko(f.get(), uniFont->fileSize - 8, SEEK_SET) == 0 &&
            fread(tail, 1, 8, f.get()) == 8;
  if (ok) {
    token = skipBlanks(tail);
    const char* end = token;
    while (*end && *end != ' ' && *end != '\n' && *end != '\r' && *end != '\t') end++;
    ok = parseHex(token, end, &table) && *skipBlanks(end) == 0 && table < static_cast<uint64_t>(uniFont->fileSize);
  }
  if (!ok) {
    DVKERR(DVK_ERR_UNEXPECTED_FORMAT, "%s", "XREF start missing from UniFont");
    return DVK_ERR_UNEXPECTED_FORMAT;
  }
  f.reset();
  uniFont->xrefTableOffset = static_cast<int64_t>(table);
  if (int rc = zpUniFontReadXRefs(uniFont, uniFont->xrefTableOffset)) return rc;
  ZPDict* dict = zpUniFontReadDict(uniFont);
  if (!dict) return dvkErrorCodeOr(DVK_ERR_TYPE_CHECK);
  // Set only after table and dictionary have both been read; until then the raw font keeps the
  // dictionary it was given.
  uniFont->rawFont->programDict = dict;
  return 0;
}

ZPRawFont* zpUniFontOpen(ZPDoc* doc, ZPFont* font) {
  if (!doc) return nullptr;
  // An open record is returned as it is, so font matters only for the call that loads the file.
  if (zpDocFonts(doc)->uniFont) return zpDocFonts(doc)->uniFont->rawFont;
  char path[4096];
  if (zpUniFontFindPath(path, sizeof path) != 0) {
    dvkTrace(__FILE__, __LINE__, "*** Failed to open UniFont '%s'\n", path);
    // A file that cannot be found or opened is traced and leaves no error recorded; one that opens
    // but fails to load returns NULL with its error kept.
    dvkErrorClear();
    return nullptr;
  }
  if (File probe{dvkFOpen(path, "rb")}; !probe) {
    dvkTrace(__FILE__, __LINE__, "*** Failed to open UniFont '%s'\n", path);
    dvkErrorClear();
    return nullptr;
  }
  // Zeroed memory leaves xrefs NULL until the table is read, so freeRecord can run after a failure
  // at an earlier step.
  auto* uniFont = static_cast<ZPUniFont*>(dvkCalloc(sizeof(ZPUniFont), "UniFont"));
  if (!uniFont) return nullptr;
  uniFont->doc = doc;
  zpMatrixSetIdentity(&uniFont->fontMatrix);
  uniFont->rawFont = zpRawFontAlloc(doc, ZPRAW_KIND_UNIFONT, "UniFont RawFont");
  uniFont->path = strdup(path);
  bool ok = uniFont->rawFont && uniFont->path;
  if (ok) {
    uniFont->rawFont->uniFontFlag = 1;
    // The font's dictionary stands until the file's own replaces it.
    uniFont->rawFont->programDict = font ? font->dict : nullptr;
    ok = zpFontLoadUniFont(uniFont) == 0;
  }
  if (ok) {
    uniFont->filledGlyph = zpStringCreate(doc->file.pool, kFilledGlyph, strlen(kFilledGlyph));
    uniFont->outlineGlyph = zpStringCreate(doc->file.pool, kOutlineGlyph, strlen(kOutlineGlyph));
    ok = uniFont->filledGlyph && uniFont->outlineGlyph;
  }
  if (!ok) {
    // strdup records no error itself, so it is done here.
    if (!uniFont->path) DVKERR(DVK_ERR_NO_MEMORY, "%s", "UniFont");
    freeRecord(uniFont);
    return nullptr;
  }
  // Attached only when complete; after a failure the next call starts over.
  zpDocFonts(doc)->uniFont = uniFont;
  return uniFont->rawFont;
}

ZPVisual* zpUniFontGetGlyphPath(ZPDoc* doc, ZPFontPath* request, uint32_t ch) {
  ZPUniFont* uniFont = zpDocGetUniFont(doc);
  if (!uniFont) {
    DVKERR(DVK_ERR_DOES_NOT_EXIST, "%s", "Unifont not loaded");
    return nullptr;
  }
  // NULL without an error means nothing to draw, as for a space or a zero-length glyph; callers
  // must look at the recorded error to tell this from a failure.
  if (ch == 0x20) return nullptr;
  // The record comes from the document passed in, while the page, stream and default pool come
  // from the request's document when it names one.
  if (request && request->doc) doc = request->doc;
  DVKChain* pool = request && request->pool ? request->pool : doc->file.pool;

  ZPFeed* feed = nullptr;
  const ZPUniXRef* begin = uniFont->xrefs;
  const ZPUniXRef* end = begin + uniFont->xrefCount;
  // The table holds no code above 0xFFFF, so larger ones skip the search and get the default
  // glyph, like any code without an entry.
  const ZPUniXRef* hit = ch <= 0xFFFF ? std::lower_bound(begin, end, ch,
                                                         [](const ZPUniXRef& x, uint32_t c) { return x.code < c; })
                                      : end;
  if (hit != end && hit->code == ch) {
    File f(dvkFOpen(uniFont->path, "rb"));
    char line[ZPUNIFONT_LINE_MAX + 2] = {};
    bool read = f && fseeko(f.get(), hit->offset, SEEK_SET) == 0 && readLine(f.get(), line);
    char* space = read ? strchr(line, ' ') : nullptr;
    uint64_t length = 0;
    int64_t start = space ? ftello(f.get()) : -1;
    // A glyph record is a line with a length in hexadecimal after its first space, then that many
    // bytes of content: "41 2B" is followed by 43 bytes. The length may not run past the end of
    // the file.
    if (!space || !parseHex(space + 1, space + 1 + strlen(space + 1), &length) || start < 0 ||
        length > static_cast<uint64_t>(uniFont->fileSize - start)) {
      DVKERR(DVK_ERR_UNEXPECTED_FORMAT, "Bad glyph data in UniFont '%s'", line);
      return nullptr;
    }
    if (length == 0) return nullptr;  // a blank glyph
    feed = zpFileFeedCreate(uniFont->path, start, static_cast<int64_t>(length));
  } else {
    feed = zpMemFeedCreate(uniFont->filledGlyph, 0);
  }
  FeedStream run(doc, feed);
  if (!run.stream) return nullptr;

  bool taken = false;
  ZPPage* page = pageForGlyphs(doc, &taken);
  if (!page) return nullptr;
  ZPMatrix identity;
  zpMatrixSetIdentity(&identity);
  // Run with the identity matrix, so the path stays in the file's glyph units; fontMatrix is not
  // applied here.
  ZPVisual* first = zpContentRunToVisuals(page, run.stream, pool, &identity, nullptr);
  if (taken) zpPageRelease(page);
  if (!first) {
    dvkTrace(__FILE__, __LINE__, "** No path from Unifont glyph outline - char %x\n", ch);
    return nullptr;
  }
  // Only the first visual is checked.
  if (first->type != ZPVISUAL_PATH) {
    DVKERR(DVK_ERR_UNEXPECTED_FORMAT, "%s", "Expected path from Unifont glyph");
    return nullptr;
  }
  return first;
}
