// The cross-reference reader: startxref, classic tables, cross-reference streams, hybrid files, the
// Prev chain and the trailer, with the fall-backs of a damaged file.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "pdf/zpfarray.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfile.h"
#include "pdf/zpfilefeed.h"
#include "pdf/zpfstream.h"
#include "pdf/zpobjarray.h"
#include "pdf/zpparsecontext.h"
#include "pdf/zpxref.h"
#include "pdf/zpxref_internal.h"
#include "runtime/diag.h"
#include "runtime/gstr.h"

using namespace zpxref;

namespace {

// Lines read before the "xref" keyword of a classic table is given up.
constexpr int kMaxStrayLines = 64;

bool isWhite(int c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == 0; }

bool startsWith(const char* text, const char* prefix) {
  return text && strncmp(text, prefix, strlen(prefix)) == 0;
}

ZPDictEntry* find(ZPDict* dict, const char* key) { return dict ? zpDictFind(dict, zpNameIntern(key)) : nullptr; }

// The error already recorded, or the given one.
int failWith(int fallback) {
  int rc = dvkErrorGetCode();
  return rc ? rc : fallback;
}

int noTrailer() {
  DVKERR(DVK_ERR_READ_FAILED, "%s", "Unable to parse document trailer");
  return DVK_ERR_READ_FAILED;
}

// Reads windows of the file backwards from its end (each overlapping the one after it by overlap
// bytes, so that a keyword across an edge is seen) until visit returns true or the start is read.
template <typename Visit>
void scanBackwards(ZPDoc* doc, int64_t end, int64_t overlap, Visit visit) {
  constexpr int64_t kWindow = 65536;
  std::vector<char> buffer(kWindow);
  while (end > 0) {
    int64_t start = std::max<int64_t>(0, end - kWindow);
    int64_t n = readAt(doc, start, buffer.data(), end - start);
    if (n <= 0) return;
    if (visit(start, buffer.data(), n)) return;
    if (start == 0 || n < end - start) return;
    end = start + overlap;
  }
}

// The last "xref" keyword with white space (or the start of the file) before it and white space
// after it, in [0, end); -1 when none.
int64_t lastXrefKeyword(ZPDoc* doc, int64_t end, bool lineStart) {
  int64_t found = -1;
  scanBackwards(doc, end, 8, [&](int64_t start, const char* data, int64_t n) {
    for (int64_t i = n - 5; i >= 0; i--) {
      if (memcmp(data + i, "xref", 4) != 0 || !isWhite(static_cast<unsigned char>(data[i + 4]))) continue;
      if (i == 0 && start > 0) continue;  // the window before this one decides
      int before = i > 0 ? static_cast<unsigned char>(data[i - 1]) : -1;
      bool ok = lineStart ? (before == -1 || before == '\n' || before == '\r') : (before == -1 || isWhite(before));
      if (!ok) continue;
      found = start + i;
      return true;
    }
    return false;
  });
  return found;
}

// The position of the last occurrence of the word in [0, end); -1 when none.
int64_t lastOccurrence(ZPDoc* doc, int64_t end, const char* word) {
  const int64_t length = static_cast<int64_t>(strlen(word));
  int64_t found = -1;
  scanBackwards(doc, end, length, [&](int64_t start, const char* data, int64_t n) {
    for (int64_t i = n - length; i >= 0; i--)
      if (memcmp(data + i, word, static_cast<size_t>(length)) == 0) {
        found = start + i;
        return true;
      }
    return false;
  });
  return found;
}

// The header ("N G obj") of the last cross-reference stream object in [0, end): the last "/XRef"
// name (not "/XRefStm") with an object header at a line start in the 1024 bytes before it; -1
// when none.
int64_t lastXRefStreamObject(ZPDoc* doc, int64_t end) {
  int64_t name = -1;
  scanBackwards(doc, end, 8, [&](int64_t start, const char* data, int64_t n) {
    for (int64_t i = n - 6; i >= 0; i--) {
      if (memcmp(data + i, "/XRef", 5) != 0 || isalnum(static_cast<unsigned char>(data[i + 5]))) continue;
      name = start + i;
      return true;
    }
    return false;
  });
  if (name < 0) return -1;
  char before[1024];
  int64_t from = std::max<int64_t>(0, name - static_cast<int64_t>(sizeof(before)));
  int64_t n = readAt(doc, from, before, name - from);
  for (int64_t i = n - 3; i >= 0; i--) {
    if (memcmp(before + i, "obj", 3) != 0) continue;
    // Back over "N G " to the start of the line.
    int64_t j = i;
    int fields = 0;
    while (fields < 2) {
      int64_t k = j;
      while (k > 0 && isWhite(static_cast<unsigned char>(before[k - 1])) && before[k - 1] != 0) k--;
      if (k == j && fields == 0) break;  // "obj" must follow white space
      int64_t digits = k;
      while (digits > 0 && isdigit(static_cast<unsigned char>(before[digits - 1]))) digits--;
      if (digits == k) break;
      j = digits;
      fields++;
    }
    if (fields < 2) continue;
    if (j > 0 && before[j - 1] != '\n' && before[j - 1] != '\r') continue;
    return from + j;
  }
  return -1;
}

// Whether the 32 bytes at the position start a section: "xref", or an object header (a digit
// first and "obj" after white space).
bool looksLikeSection(ZPDoc* doc, int64_t position) {
  char bytes[33];
  int64_t n = readAt(doc, position, bytes, 32);
  if (n <= 0) return false;
  if (n == 32 && memcmp(bytes, "xref", 4) == 0) return true;
  if (n > 31) n = 31;
  if (!isdigit(static_cast<unsigned char>(bytes[0]))) return false;
  for (int64_t i = 1; i + 3 <= n; i++)
    if (memcmp(bytes + i, "obj", 3) == 0 && isWhite(static_cast<unsigned char>(bytes[i - 1]))) return true;
  return false;
}

// Whether a line holds an object header's "obj" (not at the start of the line and not the end
// of "endobj").
bool holdsObjHeader(const char* line) {
  for (const char* p = strstr(line, "obj"); p; p = strstr(p + 1, "obj"))
    if (p > line && p[-1] != 'd') return true;
  return false;
}

// A run that should read a trailer goes on into the object after it when "startxref" is missing,
// and endobj stores that object. What such a run stored is let go again (its stream feeds closed),
// but never a value that was in the table before the run.
class StoredWatch {
 public:
  explicit StoredWatch(ZPDoc* doc) : doc_(doc) {
    ZPObjArray* objects = doc ? zpDocFile(doc)->objects : nullptr;
    if (!objects) return;
    for (int32_t i = 0; i < objects->count; i++)
      if (objects->entries[i].value) before_.push_back(objects->entries[i].ref);
  }
  void discard(uint32_t ref) {
    if (!ref || std::binary_search(before_.begin(), before_.end(), ref)) return;
    zpDocFreeObj(doc_, ref);
  }

 private:
  ZPDoc* doc_;
  std::vector<uint32_t> before_;  // in the table's order: ascending
};

// Installs the reader's state for one read and takes it away again.
struct ReadStateScope {
  ReadState* previous;
  explicit ReadStateScope(ReadState* state) : previous(readState(state->doc)) { installReadState(state); }
  ~ReadStateScope() { installReadState(previous); }
};

void putEntryZero(ZPXRef* table) {
  if (!table || table->capacity < 1) return;
  table->entries[0] = ZPXRefEntry{};
  table->entries[0].type = 1;
  table->count = 1;
}

// Whether the (sorted) table has an entry for every object number below the trailer's Size.
bool listsEverySizeObject(const ZPXRef* table) {
  ZPDictEntry* size = find(table->trailer, "Size");
  if (!size || size->value.kind != ZPOBJ_INT || size->value.payload.i <= 0) return false;
  int64_t listed = 0;
  for (int32_t i = 0; i < table->count; i++)
    if (table->entries[i].number < size->value.payload.i) listed++;
  return listed >= size->value.payload.i;
}

bool entryInUse(ZPXRef* table, uint32_t ref) {
  int32_t i = zpXRefFind(table, ref);
  return i > 0 && table->entries[i].inUse;
}

}  // namespace

// ---- startxref ----------------------------------------------------------------------------------

int64_t zpXRefFindStartXRef(ZPDoc* doc) {
  if (!doc || !docFeed(doc)) return 0;
  int64_t size = fileSize(doc);
  if (size <= 0) return 0;
  // The last "startxref" that begins a line.
  int64_t keyword = -1;
  scanBackwards(doc, size, 16, [&](int64_t start, const char* data, int64_t n) {
    for (int64_t i = n - 9; i >= 0; i--) {
      if (memcmp(data + i, "startxref", 9) != 0) continue;
      if (i == 0 && start > 0) continue;
      if (i > 0 && !iscntrl(static_cast<unsigned char>(data[i - 1]))) continue;
      keyword = start + i;
      return true;
    }
    return false;
  });
  if (keyword < 0) {
    dvkTrace(__FILE__, __LINE__, "Cannot find trailer start\n");
    return 0;
  }
  char text[64];
  int64_t n = readAt(doc, keyword + 10, text, sizeof(text) - 1);
  text[n > 0 ? n : 0] = 0;
  int64_t number = 0;
  parseInt(text, &number, nullptr);
  if (number < 0 || number >= size - 32) return number;
  int64_t junk = zpDocFile(doc)->junkOffset;
  if (looksLikeSection(doc, number + junk)) return number;
  // Some files with leading junk count their offsets from the start of the file.
  if (junk > 0 && number >= junk && looksLikeSection(doc, number)) return number - junk;
  // The newest section is the last in the file: a classic table's keyword or a cross-reference
  // stream's object. A trailer after a cross-reference stream belongs to a newer classic table
  // whose keyword is lost: 0 has the reader start from the last trailer (and rebuild the table).
  int64_t table = lastXrefKeyword(doc, size, false);
  int64_t stream = lastXRefStreamObject(doc, size);
  if (stream > table && lastOccurrence(doc, size, "trailer") > stream) return 0;
  int64_t xref = std::max(table, stream);
  if (xref >= 0 && xref >= junk) return xref - junk;
  return number;
}

// ---- Trailer searches ------------------------------------------------------------------------------

namespace zpxref {

int64_t firstTrailerPosition(ZPDoc* doc) {
  ReadState* rs = readState(doc);
  if (rs && rs->firstTrailer != -2) return rs->firstTrailer;
  int64_t size = fileSize(doc);
  int64_t found = -1;
  constexpr int64_t kChunk = 65536;
  std::vector<char> buffer(kChunk);
  for (int64_t start = 0; start < size && found < 0;) {
    int64_t n = readAt(doc, start, buffer.data(), kChunk);
    if (n <= 0) break;
    for (int64_t i = 0; i + 7 <= n; i++)
      if (memcmp(buffer.data() + i, "trailer", 7) == 0) {
        found = start + i;
        dvkTrace(__FILE__, __LINE__, "Found 'trailer'\n");
        break;
      }
    if (n < kChunk) break;
    start += n - 6;  // a keyword across two chunks is seen in the second
  }
  if (rs) rs->firstTrailer = found;
  return found;
}

int64_t lastTrailerPosition(ZPDoc* doc) {
  ReadState* rs = readState(doc);
  if (rs && rs->lastTrailer != -2) return rs->lastTrailer;
  int64_t size = fileSize(doc);
  int64_t start = std::max<int64_t>(0, size - 1024);
  char buffer[1024];
  int64_t n = readAt(doc, start, buffer, size - start);
  int64_t found = -1;
  for (int64_t i = n - 7; i >= 0; i--)
    if (memcmp(buffer + i, "trailer", 7) == 0) {
      found = start + i;
      break;
    }
  if (found < 0) found = firstTrailerPosition(doc);
  if (rs) rs->lastTrailer = found;
  return found;
}

ZPDict* parseTrailerAt(ZPDoc* doc, int64_t position, ZPStream** stream) {
  if (stream) *stream = nullptr;
  RunContext run(doc);
  ZPParseContext* ctx = run.get();
  if (!ctx || !seekTo(doc, position)) return nullptr;
  StoredWatch watch(doc);
  ctx->objNum = 0;
  ctx->lastObjId = 0;
  if (zpStreamExec(ctx, zpDocFile(doc)->stream, 0) != 0) return nullptr;
  ZPObj value{};
  if (zpParseContextCount(ctx) > run.base()) {
    value = *zpParseContextPop(ctx);
    watch.discard(ctx->lastObjId);
  } else if (ctx->lastObjId) {
    int32_t i = zpDocFindObjIndex(doc, ctx->lastObjId);
    if (i < 0) return nullptr;
    value = *zpDocFile(doc)->objects->entries[i].value;
    zpDocForgetObj(doc, ctx->lastObjId);
  }
  if (value.kind == ZPOBJ_STREAM && value.payload.stream && value.payload.stream->dict) {
    if (stream) *stream = value.payload.stream;
    return value.payload.stream->dict;
  }
  return value.kind == ZPOBJ_DICT ? value.payload.dict : nullptr;
}

}  // namespace zpxref

int zpDocFindLastTrailer(ZPDoc* doc) {
  ZPFeed* feed = docFeed(doc);
  if (!feed) return 0;
  int64_t position = lastTrailerPosition(doc);
  if (position >= 0)
    seekTo(doc, position);
  else if (seekTo(doc, 0))
    zpFeedSeek(feed, 0, SEEK_END);
  return 0;
}

int zpDocFindTrailer(ZPDoc* doc) {
  ZPFeed* feed = docFeed(doc);
  if (!feed) return 0;
  int64_t position = firstTrailerPosition(doc);
  if (position >= 0)
    seekTo(doc, position);
  else if (seekTo(doc, 0))
    zpFeedSeek(feed, 0, SEEK_END);
  return 0;
}

// ---- Trailer --------------------------------------------------------------------------------------

int zpTrailerRead(ZPDict* trailer, int32_t* size, uint32_t* root, uint32_t* info, ZPObj* infoValue,
                  int64_t* prev) {
  if (infoValue) *infoValue = ZPObj{};
  if (!trailer) {
    DVKERR(DVK_ERR_TYPE_CHECK, "%s", zpGStrTr("Trailer must be dictionary"));
    return DVK_ERR_TYPE_CHECK;
  }
  ZPDictEntry* e = find(trailer, "Root");
  if (e && e->value.kind == ZPOBJ_REF && root) *root = e->value.payload.ref;
  ZPObj* s = zpDictGet(trailer, "Size", ZPOBJ_INT);
  if (!s) return failWith(DVK_ERR_MISSING_KEY);
  if (s->payload.i <= 0) {
    DVKERR(DVK_ERR_OUT_OF_RANGE, "%s", "PDF (trailer) contains no objects");
    return DVK_ERR_OUT_OF_RANGE;
  }
  if (size) *size = s->payload.i;
  e = find(trailer, "Info");
  if (!e) {
    if (info) *info = 0;
  } else if (e->value.kind == ZPOBJ_REF) {
    if (info) *info = e->value.payload.ref;
  } else if (e->value.kind == ZPOBJ_DICT) {
    dvkTrace(__FILE__, __LINE__, "Found direct definition of /Info dict\n");
    if (info) *info = 0;
    if (infoValue) *infoValue = e->value;
  } else {
    DVKERR(DVK_ERR_SYNTAX, "%s", zpGStrTr("/Info should be indirect reference"));
    return DVK_ERR_SYNTAX;
  }
  e = find(trailer, "Prev");
  if (!e) {
    if (prev) *prev = 0;
  } else if (e->value.kind == ZPOBJ_INT) {
    // A negative Prev names no section; it ends the chain.
    if (prev) *prev = e->value.payload.i > 0 ? e->value.payload.i : 0;
  } else {
    DVKERR(DVK_ERR_SYNTAX, "%s", zpGStrTr("/Prev should be integer"));
    return DVK_ERR_SYNTAX;
  }
  return 0;
}

// ---- One section ----------------------------------------------------------------------------------

int zpXRefReadSection(ZPDoc* doc, ZPXRef** holder, int64_t offset, int index) {
  if (!doc) return 0;
  if (!holder || !docFeed(doc) || !zpDocFile(doc)->parseContext || !zpDocFile(doc)->objects) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "zpXRefReadSection");
    return DVK_ERR_INVALID_ARG;
  }
  ReadState* rs = readState(doc);
  int64_t size = fileSize(doc);
  int64_t junk = zpDocFile(doc)->junkOffset;
  int64_t start = offset == 0 ? lastTrailerPosition(doc) : offset < 0 ? firstTrailerPosition(doc) : offset + junk;
  if (rs) rs->visited.insert(start);
  if (start < 0 || start >= size) return noTrailer();

  // Find where the trailer dictionary or the cross-reference stream object starts, and parse it.
  ZPDict* trailer = nullptr;
  ZPStream* source = nullptr;
  for (int attempt = 0;; attempt++) {
    LineReader lines(doc, start);
    int64_t runAt = -1;
    bool moved = false;
    while (runAt < 0) {
      const char* line = lines.next();
      if (!line) return noTrailer();
      if (startsWith(line, "trailer")) {
        runAt = lines.lineStart() + 7;
      } else if (holdsObjHeader(line)) {
        runAt = lines.lineStart();
      } else if (lines.atEnd()) {
        int64_t last = lastTrailerPosition(doc);
        if (moved || last < 0) return noTrailer();
        lines.moveTo(last);
        moved = true;
      }
    }
    RunContext run(doc);
    ZPParseContext* ctx = run.get();
    if (!ctx) return failWith(DVK_ERR_NO_MEMORY);
    StoredWatch watch(doc);
    ctx->objNum = 0;
    ctx->lastObjId = 0;
    seekTo(doc, runAt);
    int rc = zpStreamExec(ctx, zpDocFile(doc)->stream, 0);
    if (rc) {
      run.dropExtra();
      int64_t last = lastTrailerPosition(doc);
      if (last < 0) return rc;
      ctx->objNum = 0;
      ctx->lastObjId = 0;
      seekTo(doc, last + 7);
      rc = zpStreamExec(ctx, zpDocFile(doc)->stream, 0);
      if (rc) return rc;
    }
    ZPObj value{};
    if (zpParseContextCount(ctx) > run.base()) {
      value = *zpParseContextPop(ctx);
      watch.discard(ctx->lastObjId);
    } else {
      // The object was stored by endobj: take it, but do not keep the cross-reference stream in
      // the object table.
      int32_t i = ctx->lastObjId ? zpDocFindObjIndex(doc, ctx->lastObjId) : -1;
      if (i < 0) return failWith(DVK_ERR_READ_FAILED);
      value = *zpDocFile(doc)->objects->entries[i].value;
      zpDocForgetObj(doc, ctx->lastObjId);
      dvkErrorClear();
    }
    run.dropExtra();
    if (value.kind == ZPOBJ_STREAM && value.payload.stream && value.payload.stream->dict) {
      source = value.payload.stream;
      trailer = source->dict;
      break;
    }
    if (value.kind == ZPOBJ_DICT && value.payload.dict) {
      trailer = value.payload.dict;
      break;
    }
    if (value.kind == ZPOBJ_STREAM && value.payload.stream) zpStreamCloseFeeds(value.payload.stream);
    int64_t first = attempt == 0 ? firstTrailerPosition(doc) : -1;
    if (first < 0) {
      DVKERR(DVK_ERR_SYNTAX, "%s", zpGStrTr("Trailer must be dictionary"));
      return DVK_ERR_SYNTAX;
    }
    start = first;
  }

  auto closeSource = [&] {
    if (source) zpStreamCloseFeeds(source);
  };
  // A Prev that is no offset ends the chain here; the section itself is still read (it is the
  // newest data the file has), and the key goes, so that no writer carries it on.
  ZPName* prevKey = zpNameIntern("Prev");
  if (ZPDictEntry* p = zpDictFind(trailer, prevKey); p && p->value.kind != ZPOBJ_INT) {
    dvkTrace(__FILE__, __LINE__, "/Prev should be integer\n");
    zpDictRemove(trailer, prevKey);
    if (rs) rs->chainBroken = true;
  }
  int32_t objects = 0;
  uint32_t root = 0;
  uint32_t info = 0;
  ZPObj infoValue{};
  int64_t prev = 0;
  int rc = zpTrailerRead(trailer, &objects, &root, &info, &infoValue, &prev);
  if (rc) {
    closeSource();
    return rc;
  }

  ZPXRef* table = *holder;
  if (!table) {
    // Room for twice Size, but never more than the file could describe: Size is not trusted.
    int64_t capacity = std::min<int64_t>(2 * static_cast<int64_t>(objects), size / 8 + ZPXREF_INITIAL_CAPACITY);
    table = createTable(doc, capacity, false);
    if (!table) {
      closeSource();
      return failWith(DVK_ERR_NO_MEMORY);
    }
    *holder = table;
    if (rs) {
      rs->table = table;
      rs->held.clear();
    }
  }
  if (index == 0) {
    table->rootRef = root;
    table->infoRef = info;
    table->info = infoValue;
    table->trailer = trailer;
  } else {
    ZPDictEntry* xs = find(trailer, "XRefStm");
    if (xs && xs->value.kind == ZPOBJ_INT && table->trailer && table->trailer != trailer)
      zpDictPut(table->trailer, zpNameIntern("XRefStm"), &xs->value);
    // An update's trailer should repeat Root and Info; when the newest one does not, older ones
    // still name them.
    if (!table->rootRef) table->rootRef = root;
    if (!table->infoRef && table->info.kind == ZPOBJ_NULL) {
      table->infoRef = info;
      table->info = infoValue;
    }
  }
  if (prev != 0 && offset > 0 && prev == offset) {
    // A section that names itself is still this section: its entries are read, the chain ends.
    dvkTrace(__FILE__, __LINE__, "Circular xref\n");
    prev = 0;
    if (rs) rs->chainBroken = true;
  }
  table->prev = prev;
  if (index == 0) {
    putEntryZero(table);
    if (rs && rs->table == table) HeldNumbers(table).resync();
  }

  if (source) {
    rc = zpXRefReadStream(doc, table, source);
    if (rc) rc = zpDocRebuildXRef(doc, table);
  } else {
    int64_t tableOffset = offset;
    if (offset <= 0) {
      // The trailer was found by searching: its table is the last one before it.
      int64_t xref = lastXrefKeyword(doc, start, true);
      tableOffset = xref >= junk ? xref - junk : 0;
    }
    rc = zpXRefReadTable(doc, table, tableOffset);
  }
  closeSource();
  if (rc) return rc;
  if (!table->encryptRef) {
    ZPDictEntry* e = find(trailer, "Encrypt");
    if (e && e->value.kind == ZPOBJ_REF) table->encryptRef = e->value.payload.ref;
  }
  return 0;
}

// ---- Classic tables -----------------------------------------------------------------------------

int zpXRefReadTable(ZPDoc* doc, ZPXRef* table, int64_t offset) {
  if (!doc) return 0;
  if (!table || !docFeed(doc)) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "zpXRefReadTable");
    return DVK_ERR_INVALID_ARG;
  }
  int64_t position = offset + zpDocFile(doc)->junkOffset;
  if (position < 0 || position >= fileSize(doc)) return zpDocRebuildXRef(doc, table);
  HeldNumbers held(table);
  int32_t pending = table->count;
  auto store = [&] {
    int32_t from = table->count;
    table->count = pending;
    held.mark(from, pending);
    return 0;
  };

  LineReader lines(doc, position);
  const char* line = lines.next();
  if (!line) return zpDocRebuildXRef(doc, table);
  std::string keyword = line;
  int64_t keywordStart = lines.lineStart();
  // A table starts at its offset, perhaps after a few stray lines; an offset that leads to no table
  // within them is damage (and searching on through the file for every section of a long Prev chain
  // would read the file again and again).
  for (int stray = 0; !startsWith(keyword.c_str(), "xref"); stray++) {
    if (stray == kMaxStrayLines) return zpDocRebuildXRef(doc, table);
    line = lines.next();
    // No table before the end of the file: the section is lost (taking the last line for the
    // keyword would read an empty table and go on to the older sections as if it were the newest).
    if (!line) return zpDocRebuildXRef(doc, table);
    keyword = line;
    keywordStart = lines.lineStart();
  }
  if (keyword.size() > 4) {
    dvkTrace(__FILE__, __LINE__, "Corrected xref overshoot of %d bytes\n", static_cast<int>(keyword.size() - 4));
    lines.moveTo(keywordStart + 5);
  }
  if (startsWith(keyword.c_str(), "trailer")) return store();

  for (;;) {
    // Subsection header: first object and entry count, perhaps with the first entry on the line.
    line = lines.next();
    if (!line || startsWith(line, "trailer")) return store();
    int64_t first = 0;
    int64_t n = 0;
    const char* p = line;
    if (!parseInt(p, &first, &p) || !parseInt(p, &n, &p) || first < 0 || n < 0) return zpDocRebuildXRef(doc, table);
    {
      const char* third = p;
      while (*third && isspace(static_cast<unsigned char>(*third))) third++;
      int64_t a = 0;
      int64_t b = 0;
      const char* q = third;
      if (parseInt(q, &a, &q) && parseInt(q, &b, &q)) {
        while (*q && isspace(static_cast<unsigned char>(*q))) q++;
        if (*q) lines.moveTo(lines.lineStart() + (third - line));
      }
    }
    for (int64_t j = 0; j < n; j++) {
      line = lines.next();
      if (!line) {
        DVKERR(DVK_ERR_READ_FAILED, "%s", zpGStrTr("EOF reached in xref"));
        return DVK_ERR_READ_FAILED;
      }
      int64_t entryOffset = 0;
      int64_t generation = 0;
      const char* q = line;
      bool fields = parseInt(q, &entryOffset, &q) && parseInt(q, &generation, &q);
      while (fields && *q && isspace(static_cast<unsigned char>(*q))) q++;
      char letter = fields ? *q : 0;
      if (!letter) {
        if (startsWith(line, "trailer")) return store();
        DVKERR(DVK_ERR_SYNTAX, "%s", zpGStrTr("Bad format for xref table entry"));
        return DVK_ERR_SYNTAX;
      }
      int64_t number = first + j;
      if (number >= kMaxEntries) continue;  // no reference can name it
      if (held.holds(number)) continue;     // a newer section has it
      if (letter == 'f') generation = 0;
      if (generation < 0 || generation > UINT16_MAX) continue;
      if (letter == 'n' && generation > ZP_REF_MAX_GEN) continue;  // no reference can name it
      int rc = ensureCapacity(doc, table, static_cast<int64_t>(pending) + 1, pending);
      if (rc) return rc;
      ZPXRefEntry& e = table->entries[pending++];
      e = ZPXRefEntry{};
      e.number = static_cast<int32_t>(number);
      e.generation = static_cast<uint16_t>(generation);
      e.ref = zpRefPack(static_cast<uint32_t>(number), static_cast<uint32_t>(std::min<int64_t>(generation, ZP_REF_MAX_GEN)));
      e.inUse = letter == 'n';
      e.offset = entryOffset > 0 ? entryOffset : 0;
      e.type = 1;
    }
  }
}

// ---- Cross-reference streams ----------------------------------------------------------------------

int zpXRefReadStream(ZPDoc* doc, ZPXRef* table, ZPStream* stream) {
  if (!doc) return 0;
  if (!table || !stream || !stream->dict) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "zpXRefReadStream");
    return DVK_ERR_INVALID_ARG;
  }
  zpDocFile(doc)->hasXRefStream = 1;
  ZPFeed* feed = zpStreamGetFeed(stream);
  if (!feed) {
    DVKERR(DVK_ERR_READ_FAILED, "%s", "Unable to parse document trailer");
    return DVK_ERR_READ_FAILED;
  }
  int rc = zpFeedReset(feed);
  if (rc) return rc;
  // A stream whose data cannot be decoded at all (destroyed or cut off) lists nothing: the caller
  // rebuilds the table instead of going on to older sections as if this one were empty.
  uint8_t probe = 0;
  if (zpFeedRead(feed, &probe, 1) != 1) {
    DVKERR(DVK_ERR_READ_FAILED, "%s", "Unable to parse document trailer");
    return DVK_ERR_READ_FAILED;
  }
  rc = zpFeedReset(feed);
  if (rc) return rc;
  ZPDict* dict = stream->dict;

  int widths[100] = {1, 3, 1};
  int count = 3;
  ZPDictEntry* w = find(dict, "W");
  if (w && w->value.kind == ZPOBJ_ARRAY && w->value.payload.array) {
    ZPArray* array = w->value.payload.array;
    count = std::min<int32_t>(array->count, 100);
    for (int i = 0; i < count; i++) {
      const ZPObj& item = array->items[i];
      int width = item.kind == ZPOBJ_INT ? item.payload.i : 0;
      if (width > 8) {
        dvkTrace(__FILE__, __LINE__, "Ooh, looks a bit dodgy!\n");
        width = 8;
      }
      widths[i] = width > 0 ? width : 0;
    }
  }

  ZPDictEntry* ix = find(dict, "Index");
  ZPArray* index = ix && ix->value.kind == ZPOBJ_ARRAY ? ix->value.payload.array : nullptr;
  if (!index) {
    index = zpArrayCreateInPool(doc, 2, zpDocFile(doc)->pool);
    if (!index) return failWith(DVK_ERR_NO_MEMORY);
    ZPObj v;
    zpArraySet(index, 0, zpObjSetInt(0, &v));
    zpArraySet(index, 1, zpObjSetInt(table->capacity, &v));
    rc = zpDictPutArray(dict, "Index", index);
    if (rc) return rc;
  }

  // Rows are only read for the objects Size announces.
  ZPDictEntry* s = find(dict, "Size");
  int64_t limit = s && s->value.kind == ZPOBJ_INT ? std::clamp<int64_t>(s->value.payload.i, 0, kMaxEntries) : kMaxEntries;
  for (int32_t i = 0; i + 1 < index->count; i += 2) {
    const ZPObj& a = index->items[i];
    const ZPObj& b = index->items[i + 1];
    if (a.kind != ZPOBJ_INT || b.kind != ZPOBJ_INT) continue;
    int64_t first = a.payload.i;
    int64_t n = b.payload.i;
    if (first < 0 || n <= 0 || first >= limit) continue;
    n = std::min(n, limit - first);
    rc = zpXRefReadStreamEntries(doc, table, feed, static_cast<int32_t>(first), static_cast<int32_t>(n), widths, count);
    if (rc) return rc;
  }
  return 0;
}

int zpXRefReadStreamEntries(ZPDoc* doc, ZPXRef* table, ZPFeed* feed, int32_t first, int32_t n,
                            const int* widths, int count) {
  if (!doc || !table || !feed || !widths || count <= 0 || n <= 0 || first < 0) return 0;
  count = std::min(count, 100);
  int w[100];
  int rowLength = 0;
  for (int i = 0; i < count; i++) {
    w[i] = std::clamp(widths[i], 0, 8);
    rowLength += w[i];
  }
  if (rowLength == 0) return 0;  // rows without bytes describe nothing
  HeldNumbers held(table);
  int32_t pending = table->count;
  uint8_t row[800];
  int rc = 0;
  for (int64_t r = 0; r < n; r++) {
    int64_t number = static_cast<int64_t>(first) + r;
    if (number >= kMaxEntries) break;
    int got = 0;
    while (got < rowLength) {
      int64_t k = zpFeedRead(feed, row + got, rowLength - got);
      if (k <= 0) break;
      got += static_cast<int>(k);
    }
    if (got < rowLength) break;
    uint64_t field[3] = {0, 0, 0};
    int at = 0;
    for (int f = 0; f < count; f++) {
      uint64_t v = 0;
      for (int k = 0; k < w[f]; k++) v = (v << 8) | row[at++];
      if (f < 3) field[f] = v;
    }
    int type = w[0] == 0 ? 1 : static_cast<int>(field[0] & 0xFF);
    if (held.holds(number)) continue;
    ZPXRefEntry e{};
    e.number = static_cast<int32_t>(number);
    uint32_t low2 = static_cast<uint32_t>(field[1]);
    uint32_t low3 = static_cast<uint32_t>(field[2]);
    switch (type) {
      case 0:
        e.ref = zpRefPack(static_cast<uint32_t>(number), std::min<uint32_t>(low3, ZP_REF_MAX_GEN));
        e.offset = low2;
        e.type = 0;
        break;
      case 1:
        if (low3 > ZP_REF_MAX_GEN || field[1] > static_cast<uint64_t>(INT64_MAX)) continue;
        e.generation = static_cast<uint16_t>(low3);
        e.ref = zpRefPack(static_cast<uint32_t>(number), low3);
        e.offset = static_cast<int64_t>(field[1]);  // file offsets are 64-bit
        e.inUse = 1;
        e.type = 1;
        break;
      case 2:
        if (low2 == 0 || low2 > ZP_REF_MAX_NUMBER || low3 > static_cast<uint32_t>(INT32_MAX)) continue;
        e.ref = zpRefPack(static_cast<uint32_t>(number), 0);
        e.objStream = static_cast<int32_t>(low2);
        e.index = static_cast<int32_t>(low3);
        e.inUse = 1;
        e.type = 2;
        break;
      default:
        dvkTrace(__FILE__, __LINE__, "Skip unkown XREF type %d\n", type);
        continue;
    }
    rc = ensureCapacity(doc, table, static_cast<int64_t>(pending) + 1, pending);
    if (rc) break;
    table->entries[pending++] = e;
  }
  int32_t from = table->count;
  table->count = pending;
  held.mark(from, pending);
  return rc;
}

// ---- The whole read -------------------------------------------------------------------------------

int zpDocReadXRef(ZPDoc* doc) {
  if (!doc) return 0;
  if (!docFeed(doc) || !zpDocFile(doc)->parseContext || !zpDocFile(doc)->objects) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "zpDocReadXRef");
    return DVK_ERR_INVALID_ARG;
  }
  ReadState state;
  state.doc = doc;
  ReadStateScope scope(&state);
  int64_t junk = zpDocFile(doc)->junkOffset;
  int64_t startxref = zpXRefFindStartXRef(doc);
  zpDocFile(doc)->startXRef = startxref;

  ZPXRef* table = nullptr;
  int index = 0;
  int64_t offset = startxref;
  bool rebuild = false;
  int sections = 0;
  for (;;) {
    int rc = zpXRefReadSection(doc, &table, offset, index);
    sections++;
    if (rc) {
      // A section that cannot be read. For the newest one the last trailer of the file stands in
      // (the newest the file has), then the first; an older one's chain is broken. Whenever an
      // older section stands in for a newer one, the table is rebuilt afterwards, so that the
      // objects of the newer revisions are found.
      if (index > 0) rebuild = true;
      int64_t last = lastTrailerPosition(doc);
      int64_t used = -1;
      if (index == 0 && last >= 0 && !state.visited.count(last)) {
        rc = zpXRefReadSection(doc, &table, 0, index);
        sections++;
        used = last;
      }
      if (rc) {
        int64_t first = firstTrailerPosition(doc);
        if (first >= 0 && !state.visited.count(first)) {
          rc = zpXRefReadSection(doc, &table, -1, index);
          sections++;
          used = first;
        }
      }
      // Newer than the trailer read: a later trailer, or a cross-reference stream after it.
      if (!rc && (used != last || lastXRefStreamObject(doc, fileSize(doc)) > used)) rebuild = true;
      if (rc) {
        rebuild = true;
        break;
      }
    }
    if (index == 0) table->firstRef = table->count > 1 ? table->entries[1].ref : 0;
    index++;
    int32_t rebuilt = zpDocFile(doc)->xrefRebuilt;

    ZPName* xrefStm = zpNameIntern("XRefStm");
    ZPDictEntry* xs = table->trailer ? zpDictFind(table->trailer, xrefStm) : nullptr;
    if (xs && xs->value.kind == ZPOBJ_INT) {
      int64_t at = xs->value.payload.i;
      zpDictRemove(table->trailer, xrefStm);
      int64_t keep = table->prev;
      if (at > 0 && !state.visited.count(at + junk) && sections < ZPXREF_MAX_SECTIONS) {
        if (zpXRefReadSection(doc, &table, at, index) != 0) dvkTrace(__FILE__, __LINE__, "XRefStm ignored\n");
        sections++;
      }
      table->prev = keep;
      zpDictRemove(table->trailer, xrefStm);
    }
    sortTable(table);
    if (zpDocFile(doc)->xrefRebuilt != rebuilt) HeldNumbers(table).resync();
    if (table->prev == 0) break;
    offset = table->prev;
    if (state.visited.count(offset + junk)) {
      dvkTrace(__FILE__, __LINE__, "Circular xref\n");
      break;
    }
    if (sections >= ZPXREF_MAX_SECTIONS) {
      rebuild = true;
      break;
    }
  }

  if (!table) {
    // Nothing of the cross-reference data could be read: the table comes from the scan alone.
    table = createTable(doc, 0, true);
    if (!table) return failWith(DVK_ERR_NO_MEMORY);
    state.table = table;
    rebuild = true;
  }
  if (table->count == 0) putEntryZero(table);
  if (!table->rootRef || !entryInUse(table, table->rootRef)) rebuild = true;
  // A chain that ended early left out the older sections; when the table does not list every
  // object its trailer counts, they held the rest, and only the scan can find it.
  if (state.chainBroken && !listsEverySizeObject(table)) rebuild = true;
  if (rebuild) {
    zpDocRebuildXRef(doc, table);
    sortTable(table);
  }
  if (!table->rootRef) {
    DVKERR(DVK_ERR_SYNTAX, "%s", zpGStrTr("/Root missing from Catalogue"));
    return DVK_ERR_SYNTAX;
  }
  zpDocFile(doc)->xref = table;

  // Encryption.
  ZPDict* encrypt = nullptr;
  if (table->encryptRef) {
    ZPObj* value = zpDocGetObj(doc, table->encryptRef);
    if (!value) return failWith(DVK_ERR_DOES_NOT_EXIST);
    if (value->kind != ZPOBJ_DICT || !value->payload.dict) {
      DVKERR(DVK_ERR_TYPE_CHECK, "%s", "Encrypt");
      return DVK_ERR_TYPE_CHECK;
    }
    encrypt = value->payload.dict;
  } else {
    ZPDictEntry* e = find(table->trailer, "Encrypt");
    if (!e || e->value.kind != ZPOBJ_DICT || !e->value.payload.dict) return 0;
    encrypt = e->value.payload.dict;
  }
  // Decryption is the holder's: a file record alone cannot read an encrypted file.
  const ZPFileHooks* hooks = zpDocFileHooks(doc);
  if (!hooks || !hooks->setupDecryption) {
    DVKERR(DVK_ERR_NOT_AVAILABLE, "%s", zpGStrTr("Encrypted file: no decryption"));
    return DVK_ERR_NOT_AVAILABLE;
  }
  return hooks->setupDecryption(doc, table->trailer, encrypt);
}

// ---- Operators ----------------------------------------------------------------------------------

int zpStopOp(ZPParseContext* context, ZPObj* /*op*/) {
  if (!context) return 0;
  ZPObj stop{};
  stop.kind = ZPOBJ_STOP;
  return zpParseContextExecPush(context, &stop);
}
