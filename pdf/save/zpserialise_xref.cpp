// The writer's header, Info update, cross-reference table or stream, trailer, and the step that
// puts the finished file in the target's place.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_set>
#include <vector>

#include "document/zpdoc.h"
#include "document/zppage.h"
#include "document/zpprivdict.h"
#include "pdf/zpfarray.h"
#include "pdf/zpfdict.h"
#include "pdf/zpflate.h"
#include "pdf/zpfobject.h"
#include "pdf/zpfstream.h"
#include "pdf/zpobjarray.h"
#include "pdf/zpsettings.h"
#include "pdf/zpstring.h"
#include "pdf/zpxref.h"
#include "runtime/diag.h"
#include "runtime/dvkbuffer.h"
#include "runtime/dvkchainbuff.h"
#include "runtime/dvkmalloc.h"
#include "runtime/ichar.h"
#include "runtime/utils.h"
#include "pdf/save/zpoptimise.h"
#include "pdf/save/zpsave.h"
#include "pdf/save/zppdfa.h"
#include "pdf/save/zpsave_internal.h"
#include "security/zpsecurity.h"
#include "text/zpstyle.h"

namespace {

// v in decimal with at least width digits, zeros in front (printf's "%0*u").
char* putPadded(char* out, uint64_t v, int width) {
  char digits[20];
  int n = 0;
  do {
    digits[n++] = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v);
  for (int i = n; i < width; i++) *out++ = '0';
  while (n) *out++ = digits[--n];
  return out;
}

ZPSerialiseRecord* records(ZPSerialiser* ctx) {
  return reinterpret_cast<ZPSerialiseRecord*>(ctx->records->data);
}

// Sorts the records by number and keeps one record per number (the last written).
void sortRecords(ZPSerialiser* ctx) {
  ZPSerialiseRecord* r = records(ctx);
  int32_t n = ctx->recordCount;
  std::stable_sort(r, r + n, [](const ZPSerialiseRecord& a, const ZPSerialiseRecord& b) { return a.number < b.number; });
  int32_t out = 0;
  for (int32_t i = 0; i < n; i++) {
    if (out > 0 && r[out - 1].number == r[i].number)
      r[out - 1] = r[i];
    else
      r[out++] = r[i];
  }
  ctx->recordCount = out;
  ctx->records->length = static_cast<int64_t>(out) * static_cast<int64_t>(sizeof(ZPSerialiseRecord));
}

// The numbers from 1 to the highest written number that no record uses, ascending.
std::vector<uint32_t> unusedNumbers(ZPSerialiser* ctx) {
  std::vector<uint32_t> unused;
  uint32_t next = 1;
  const ZPSerialiseRecord* r = records(ctx);
  for (int32_t i = 0; i < ctx->recordCount; i++) {
    for (; next < r[i].number; next++) unused.push_back(next);
    next = r[i].number + 1;
  }
  return unused;
}

uint32_t firstUnused(const std::vector<uint32_t>& unused) { return unused.empty() ? 0 : unused.front(); }
// The unused number after n (0 when none).
uint32_t unusedAfter(const std::vector<uint32_t>& unused, uint32_t n) {
  auto it = std::upper_bound(unused.begin(), unused.end(), n);
  return it == unused.end() ? 0 : *it;
}

bool writable(ZPDoc* doc, uint32_t ref) {
  return ref && zpXRefIsUsed(doc, ref) && zpXRefGetState(doc, ref) == 0;
}

// The version line: 1.4 or lower becomes 1.5 (1.4 with the Save as PDF 1.4 preference), a higher
// version is kept. Written without the locale.
int writeVersion(ZPSerialiser* ctx) {
  float version = zpDocGetVersion(ctx->doc);
  long tenths = std::isfinite(version) ? std::lround(version * 10.0f) : 0;
  if (tenths <= 14) tenths = zpGetSavePDF14() ? 14 : 15;
  if (tenths > 99) tenths = 20;
  if (ctx->pdfa) {
    // PDF/A-1 is PDF 1.4; PDF/A-2 is PDF 1.7 or earlier.
    int32_t part = 1;
    zpPDFAGetPart(zpGetSavePDFA(), &part, nullptr);
    tenths = part == 1 ? 14 : std::clamp(tenths, 14L, 17L);
  }
  return zpSerialisePrintf(ctx, "%%PDF-%ld.%ld\n", tenths / 10, tenths % 10);
}

// Writes a stream object whose data is given (the cross-reference stream): no encryption.
int writeDataObject(ZPSerialiser* ctx, uint32_t number, ZPDict* dict, const std::vector<uint8_t>& data) {
  int rc = zpSerialisePrintf(ctx, "%u 0 obj\n", number);
  if (!rc) rc = zpser::writeDict(ctx, dict, 0, static_cast<int64_t>(data.size()));
  if (!rc) rc = zpSerialisePrintf(ctx, "\nstream\n");
  if (!rc) rc = zpSerialiseWrite(ctx, data.data(), data.size());
  if (!rc) rc = zpSerialisePrintf(ctx, "\nendstream\nendobj\n");
  return rc;
}

}  // namespace

// ---- Header --------------------------------------------------------------------------------

int zpSerialiseDocInfo(ZPSerialiser* ctx) {
  if (!ctx) return 0;
  ZPObj* info = zpDocGetInfoDict(ctx->doc);
  if (!info || info->kind != ZPOBJ_DICT || !info->payload.dict)
    return zpser::failedWith(DVK_ERR_NO_SUCH_OBJECT, "Unable to add to info dict");
  ZPDict* dict = info->payload.dict;
  int rc = zpDictSetModDate(dict);
  const char* appName = zpGetAppName();
  if (rc || !appName || !*appName) return rc;
  rc = zpDictSetString(dict, "DVKAppName", appName);
  if (!rc && *zpGetAppVersion()) rc = zpDictSetString(dict, "DVKAppVersion", zpGetAppVersion());
  if (!rc && *zpGetAppPlatform()) rc = zpDictSetString(dict, "DVKAppPlatform", zpGetAppPlatform());
  if (rc) return rc;

  // The application's name is added to Creator once. Unicode creators stay UTF-16 big-endian.
  ichar* creator = nullptr;
  if (ZPObj* value = zpser::findResolved(ctx->doc, dict, "Creator"); value && value->kind == ZPOBJ_STRING && value->payload.str)
    creator = zpString2ichar(value->payload.str);
  ichar* nameText = utf8toistrAlloc(appName);
  ichar* pallex = istrFromC("Pallex");
  if (!nameText || !pallex) {
    free(creator);
    free(nameText);
    free(pallex);
    return zpser::failedWith(DVK_ERR_NO_MEMORY, "Creator");
  }
  if (!creator || (!istrstr(creator, nameText) && !istrstr(creator, pallex))) {
    size_t n = istrlen(creator) + istrlen(nameText) + 3;
    auto* text = static_cast<ichar*>(dvkMalloc((n + 1) * sizeof(ichar), "Creator"));
    if (!text) {
      rc = DVK_ERR_NO_MEMORY;
    } else {
      text[0] = 0;
      if (creator) istrcat(text, creator);
      const ichar open[] = {u'(', 0};
      const ichar close[] = {u')', 0};
      istrcat(text, open);
      istrcat(text, nameText);
      istrcat(text, close);
      ZPString* s = zpStringCreateFromIStr(ctx->doc->file.pool, text, istrlen(text));
      rc = s ? zpDictPutString(dict, "Creator", s) : zpser::failedWith(DVK_ERR_NO_MEMORY, "Creator");
      free(text);
    }
  }
  free(creator);
  free(nameText);
  free(pallex);
  return rc;
}

ZPSerialiser* zpSerialiseHeader(ZPSerialiser* ctx, const char* path, ZPDoc* doc) {
  bool created = false;
  if (!ctx) {
    ctx = zpSerialiserCreate(path, doc);
    if (!ctx) return nullptr;
    created = true;
  }
  doc = ctx->doc;
  ctx->pdfa = zpGetSavePDFA() ? 1 : 0;
  int rc = writeVersion(ctx);
  if (!rc && ctx->pdfa) {
    static const char kBinary[] = {'%', '\xE2', '\xE3', '\xCF', '\xD3', '\n'};
    rc = zpSerialiseWrite(ctx, kBinary, sizeof kBinary);
  }
  if (!rc) rc = zpSerialiseDocInfo(ctx);
  // The XMP states what Info holds, the save's own dates and producer included.
  if (!rc && ctx->pdfa) rc = zpDocAddPDFAMetaData(doc);
  // The change log records this editing period before the private dictionary is written.
  if (!rc && zpDocIsModified(doc)) rc = zpDocAddChangeInfo(doc);
  // The named styles and the layout stamp, which copies the ModDate just set on Info.
  if (!rc && !zpGetSaveFinal()) rc = zpDocSaveNamedStyles(doc);
  ZPSecurity* security = zpDocGetSecurity(doc, 1);
  if (!rc && security && security->encrypted && security->version && doc->file.xref && doc->file.xref->encryptRef) {
    ctx->stringsEncrypted = 0;
    rc = zpSerialiseObj(ctx, doc->file.xref->encryptRef);
    ctx->stringsEncrypted = 1;
  }
  if (rc) {
    if (created) zpSerialiserFree(ctx);
    return nullptr;
  }
  ctx->entryCount = zpXRefGetCount(doc);
  // What the objects tried before the save found stays: the entries keep their places (objects
  // made since are added at the end).
  if (ctx->probePool && ctx->entryCount > 0) zpser::reserveProbed(ctx, ctx->entryCount, true);
  return ctx;
}

int32_t zpSerialiseNextFree(ZPSerialiser* ctx, int32_t record) {
  if (!ctx || record < 0 || record >= ctx->recordCount) return 0;
  std::vector<uint32_t> unused = unusedNumbers(ctx);
  return static_cast<int32_t>(unusedAfter(unused, records(ctx)[record].number));
}

// ---- Trailer -------------------------------------------------------------------------------

int zpSerialiseTrailer(ZPSerialiser* ctx, ZPDict* dict) {
  if (!ctx || !dict) return 0;
  ZPDoc* doc = ctx->doc;
  uint32_t highest = 0;
  for (int32_t i = 0; i < ctx->recordCount; i++) highest = std::max(highest, records(ctx)[i].number);
  int rc = zpDictPutInt64(dict, "Size", static_cast<int64_t>(highest) + 1);
  uint32_t root = doc->catalog && doc->catalog->id ? doc->catalog->id : zpDocGetRootRef(doc);
  if (!writable(doc, root)) return zpser::fail(DVK_ERR_NO_SUCH_OBJECT, "The catalog was not written");
  if (!rc) rc = zpDictPutRef(dict, "Root", root);
  uint32_t info = zpXRefGetInfoRef(doc);
  if (!rc && writable(doc, info)) rc = zpDictPutRef(dict, "Info", info);

  // ID: the first identifier stays from save to save, the second is new each time.
  ZPDict* trailer = rc ? nullptr : zpSerialiseEnsureTrailerID(doc);
  if (!rc && !trailer) rc = zpser::failedWith(DVK_ERR_NO_MEMORY, "File identifier");
  if (!rc) {
    ZPObj* id = zpser::findResolved(doc, trailer, "ID");
    ZPArray* array = zpArrayCreateInPool(doc, 2, doc->file.pool);
    ZPObj second;
    if (!array || !zpObjSetRandomID(doc->file.pool, &second)) {
      rc = zpser::failedWith(DVK_ERR_NO_MEMORY, "File identifier");
    } else {
      array->items[0] = id->payload.array->items[0];
      array->items[1] = second;
      rc = zpDictPutArray(trailer, "ID", array);
      if (!rc) rc = zpDictPutArray(dict, "ID", array);
    }
  }
  ZPSecurity* security = zpDocGetSecurity(doc, 1);
  if (!rc && security && security->encrypted && security->version && doc->file.xref->encryptRef)
    rc = zpDictPutRef(dict, "Encrypt", doc->file.xref->encryptRef);
  return rc;
}

// ---- Cross-reference section ---------------------------------------------------------------

int zpSerialiseXRefTable(ZPSerialiser* ctx) {
  if (!ctx) return 0;
  sortRecords(ctx);
  int rc = zpSerialiseFlushLine(ctx, 0);
  if (rc) return rc;
  int64_t start = ctx->position;
  std::vector<uint32_t> unused = unusedNumbers(ctx);
  const ZPSerialiseRecord* r = records(ctx);
  uint32_t size = ctx->recordCount ? r[ctx->recordCount - 1].number + 1 : 1;
  std::string text = "xref\n0 " + std::to_string(size) + "\n";
  char entry[32];
  // One line of the table: its number zero-padded to ten digits, the generation to five, as
  // "%010u %05u n" writes them (without printf: a table has a line for every object).
  auto line = [&](uint64_t first, uint64_t generation, char kind) {
    char* p = putPadded(entry, first, 10);
    *p++ = ' ';
    p = putPadded(p, generation, 5);
    *p++ = ' ';
    *p++ = kind;
    *p++ = ' ';
    *p++ = '\n';
    text.append(entry, static_cast<size_t>(p - entry));
  };
  line(firstUnused(unused), 65535, 'f');
  int32_t k = 0;
  for (uint32_t n = 1; n < size && !rc; n++) {
    if (k < ctx->recordCount && r[k].number == n) {
      if (r[k].offset >= 0) {
        line(static_cast<uint64_t>(r[k].offset), r[k].generation, 'n');
      } else {
        snprintf(entry, sizeof entry, "%010lld %05u n \n", static_cast<long long>(r[k].offset), r[k].generation);
        text += entry;
      }
      k++;
    } else {
      line(unusedAfter(unused, n), 1, 'f');
    }
    if (text.size() > (1 << 16)) {
      rc = zpSerialiseWrite(ctx, text.data(), text.size());
      text.clear();
    }
  }
  if (!rc) rc = zpSerialiseWrite(ctx, text.data(), text.size());
  ZPDict* dict = rc ? nullptr : zpDictCreateInPool(ctx->doc, ctx->objectPool);
  if (!rc && !dict) rc = zpser::failedWith(DVK_ERR_NO_MEMORY, "trailer");
  if (!rc) rc = zpSerialiseTrailer(ctx, dict);
  uint8_t strings = ctx->stringsEncrypted;
  ctx->stringsEncrypted = 0;
  if (!rc) rc = zpSerialisePrintf(ctx, "trailer\n");
  if (!rc) rc = zpser::writeDict(ctx, dict, 0, -1);
  ctx->stringsEncrypted = strings;
  if (!rc) rc = zpSerialisePrintf(ctx, "\nstartxref\n%lld\n%%%%EOF\n", static_cast<long long>(start));
  if (!rc) rc = zpSerialiseFlushLine(ctx, 0);
  return rc;
}

int zpSerialiseXRefStream(ZPSerialiser* ctx) {
  if (!ctx) return 0;
  sortRecords(ctx);
  int rc = zpSerialiseFlushLine(ctx, 0);
  if (rc) return rc;
  // The stream is an object of its own after the highest written number, and lists itself.
  const ZPSerialiseRecord* r = records(ctx);
  uint32_t number = ctx->recordCount ? r[ctx->recordCount - 1].number + 1 : 1;
  if (number > ZP_REF_MAX_NUMBER) return zpser::fail(DVK_ERR_LIMIT_CHECK, "Too many objects");
  ZPSerialiseRecord self{number, 0, ctx->position};
  if (dvkBufferAppend(ctx->records, &self, sizeof self) != 0) return DVK_ERR_NO_MEMORY;
  ctx->recordCount++;
  r = records(ctx);

  // Field 2 holds offsets and object numbers: four bytes, more for files beyond 4 GiB.
  int64_t largest = std::max<int64_t>(self.offset, number);
  int width = 4;
  while (width < 8 && (largest >> (8 * width)) != 0) width++;
  std::vector<uint32_t> unused = unusedNumbers(ctx);
  std::vector<uint8_t> rows;
  rows.reserve(static_cast<size_t>(number + 1) * static_cast<size_t>(width + 2));
  auto row = [&](int type, int64_t field2, uint32_t field3) {
    rows.push_back(static_cast<uint8_t>(type));
    for (int b = width - 1; b >= 0; b--) rows.push_back(static_cast<uint8_t>((field2 >> (8 * b)) & 0xFF));
    rows.push_back(static_cast<uint8_t>(field3 & 0xFF));
  };
  row(0, firstUnused(unused), 255);
  int32_t k = 0;
  for (uint32_t n = 1; n <= number; n++) {
    if (k < ctx->recordCount && r[k].number == n) {
      row(1, r[k].offset, r[k].generation);
      k++;
    } else {
      row(0, unusedAfter(unused, n), 1);
    }
  }
  DVKBuffer compressed{};
  rc = zpFlateCompress(rows.data(), rows.size(), &compressed, ZPFLATE_DEFAULT_LEVEL);
  const uint8_t* begin = reinterpret_cast<const uint8_t*>(compressed.data);
  std::vector<uint8_t> packed(begin, begin + (rc ? 0 : compressed.length));
  free(compressed.data);
  if (rc) return zpser::fail(DVK_ERR_INTERNAL, "szBuildXRefStream: compression failed");

  ZPDict* dict = zpDictCreateInPool(ctx->doc, ctx->objectPool);
  if (!dict) return zpser::failedWith(DVK_ERR_NO_MEMORY, "szBuildXRefStream");
  rc = zpSerialiseTrailer(ctx, dict);
  if (!rc) rc = zpDictPutName(dict, "Type", "XRef");
  if (!rc) rc = zpDictPutName(dict, "Filter", "FlateDecode");
  if (!rc) rc = zpDictPutInt64(dict, "Length", static_cast<int64_t>(packed.size()));
  ZPArray* w = rc ? nullptr : zpArrayCreateInPool(ctx->doc, 3, ctx->objectPool);
  if (!rc && !w) rc = zpser::failedWith(DVK_ERR_NO_MEMORY, "szBuildXRefStream");
  if (!rc) {
    zpObjSetInt(1, &w->items[0]);
    zpObjSetInt(width, &w->items[1]);
    zpObjSetInt(1, &w->items[2]);
    rc = zpDictPutArray(dict, "W", w);
  }
  uint8_t strings = ctx->stringsEncrypted;
  ctx->stringsEncrypted = 0;
  if (!rc) rc = writeDataObject(ctx, number, dict, packed);
  ctx->stringsEncrypted = strings;
  if (!rc) rc = zpSerialisePrintf(ctx, "startxref\n%lld\n%%%%EOF\n", static_cast<long long>(self.offset));
  if (!rc) rc = zpSerialiseFlushLine(ctx, 0);
  return rc;
}

namespace zpser {

int commitFile(ZPSerialiser* ctx) {
  if (!ctx || ctx->memory || !ctx->tempPath[0]) return 0;
  int rc = ctx->writeError;
  FILE* file = ctx->file;
  ctx->file = nullptr;
  if (file) {
    // Complete on the disk before it takes the target's place.
    if (!rc && fflush(file) != 0) rc = fail(DVK_ERR_WRITE_FAILED, "Write failed on '%s': %s", ctx->path, strerror(errno));
    if (!rc && fsync(fileno(file)) != 0) rc = fail(DVK_ERR_WRITE_FAILED, "Write failed on '%s': %s", ctx->path, strerror(errno));
    if (fclose(file) != 0 && !rc) rc = fail(DVK_ERR_WRITE_FAILED, "Write failed on '%s': %s", ctx->path, strerror(errno));
  }
  if (rc || ctx->discard) {
    unlink(ctx->tempPath);
    ctx->tempPath[0] = 0;
    return rc;
  }
  if (rename(ctx->tempPath, ctx->path) != 0) {
    int e = errno;
    unlink(ctx->tempPath);
    ctx->tempPath[0] = 0;
    return fail(DVK_ERR_WRITE_FAILED, "Cannot replace '%s': %s", ctx->path, strerror(e));
  }
  ctx->committed = 1;
  // The new name itself is made durable with the folder.
  std::string folder = ctx->path;
  size_t slash = folder.rfind('/');
  folder = slash == std::string::npos ? "." : slash == 0 ? "/" : folder.substr(0, slash);
  int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    fsync(fd);
    close(fd);
  }
  return 0;
}

void markStructureObjects(ZPDoc* doc) {
  if (!doc || !doc->file.xref) return;
  ZPXRef* table = doc->file.xref;
  std::unordered_set<int32_t> streams;
  for (int32_t i = 0; i < table->count; i++)
    if (table->entries[i].inUse && table->entries[i].type == 2) streams.insert(table->entries[i].objStream);
  // Only an object that is an object stream: an entry may name any object as its stream (the
  // reader then finds the object elsewhere), and that object is written as any other.
  for (int32_t number : streams) {
    uint32_t ref = zpRefPack(static_cast<uint32_t>(number), 0);
    int32_t i = zpXRefFind(table, ref);
    if (i <= 0 || table->entries[i].type != 1 || table->entries[i].generation != 0) continue;
    ZPObj* value = zpXRefIsUsed(doc, ref) ? zpDocGetObj(doc, ref) : nullptr;
    dvkErrorClear();
    if (value && isStructureObject(value)) zpXRefSetState(doc, ref, ZPSTATE_WRITTEN);
  }
  // An Encrypt dictionary the save does not use is not carried over.
  ZPSecurity* security = zpDocGetSecurity(doc, 1);
  if (table->encryptRef && !(security && security->encrypted && security->version))
    zpXRefSetState(doc, table->encryptRef, ZPSTATE_WRITTEN);
}

}  // namespace zpser

int zpSerialiseXRef(ZPSerialiser* ctx, int keepPages) {
  if (!ctx) return 0;
  ZPDoc* doc = ctx->doc;
  int rc = ctx->writeError;
  zpser::flushObjectPool(ctx);
  if (!rc && doc->incrementalSign) rc = zpser::fail(DVK_ERR_NOT_AVAILABLE, "Incremental signature updates are not available");
  if (!rc && !ctx->discard) {
    bool table = !doc->file.stream || zpGetSavePDF14() || ctx->bigGeneration;
    rc = table ? zpSerialiseXRefTable(ctx) : zpSerialiseXRefStream(ctx);
  }
  if (rc) ctx->discard = 1;
  int committed = zpser::commitFile(ctx);
  if (!rc) rc = committed;
  // Edits count as saved only once the file holds them.
  if (!rc && !keepPages && !ctx->discard && doc->pages) {
    for (int32_t i = 0; i < doc->pageCount; i++)
      if (doc->pages[i]) zpPageClearEdited(doc->pages[i]);
  }
  zpDocRestoreHiddenEntries(doc);
  zpSerialiserFree(ctx);
  return rc;
}
