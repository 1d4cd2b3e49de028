// Rebuilding a damaged cross-reference table by scanning the file for object headers and
// trailers, then, when the cross-reference data gave no usable catalog, indexing the object
// streams found and looking for the catalog.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "pdf/zpd.h"
#include "pdf/zpfarray.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfile.h"
#include "pdf/zpfstream.h"
#include "pdf/zpobjarray.h"
#include "pdf/zpxref.h"
#include "pdf/zpxref_internal.h"
#include "runtime/diag.h"
#include "runtime/dvkprogress.h"
#include "runtime/gstr.h"

using namespace zpxref;

namespace {

// Trailers and candidate objects the scan remembers, newest last.
constexpr size_t kMaxTrailers = 64;
constexpr size_t kMaxCandidates = 4096;
// Objects of object streams loaded while looking for a catalog.
constexpr int kMaxCatalogProbes = 100000;

// "N G obj" at the start of a line: the number, generation and the text after "obj".
bool objectHeader(const char* line, int64_t* number, int64_t* generation, const char** rest) {
  if (!isdigit(static_cast<unsigned char>(line[0]))) return false;
  const char* p = line;
  if (!parseInt(p, number, &p) || *p != ' ') return false;
  while (*p && isspace(static_cast<unsigned char>(*p))) p++;
  if (!isdigit(static_cast<unsigned char>(*p)) || !parseInt(p, generation, &p)) return false;
  if (*p != ' ') return false;
  while (*p && isspace(static_cast<unsigned char>(*p))) p++;
  if (strncmp(p, "obj", 3) != 0) return false;
  if (*number < 1 || *number > ZP_REF_MAX_NUMBER || *generation < 0 || *generation > ZP_REF_MAX_GEN) return false;
  *rest = p + 3;
  return true;
}

bool isName(const ZPObj* value, const char* text) {
  return value && value->kind == ZPOBJ_NAME && value->payload.name && strcmp(value->payload.name->text, text) == 0;
}

ZPDictEntry* find(ZPDict* dict, const char* key) { return dict ? zpDictFind(dict, zpNameIntern(key)) : nullptr; }

bool usable(const ZPXRef* table, uint32_t ref) {
  if (!ref) return false;
  int32_t i = findSorted(table, table->count, zpRefNumber(ref));
  return i > 0 && table->entries[i].inUse;
}

struct Scan {
  std::vector<int64_t> trailers;
  std::vector<uint32_t> objectStreams;
  std::vector<uint32_t> catalogs;
  std::vector<uint32_t> xrefStreams;
  std::vector<uint32_t> securityDicts;
  std::vector<uint32_t> pages;
  bool overflow = false;
};

// "/Type /Page" (any white space, no "s" after it) in text.
bool namesPageType(const char* text) {
  for (const char* p = strstr(text, "/Type"); p; p = strstr(p + 5, "/Type")) {
    const char* q = p + 5;
    while (*q == ' ' || *q == '\t' || *q == '\r' || *q == '\n') q++;
    if (strncmp(q, "/Page", 5) == 0 && !isalnum(static_cast<unsigned char>(q[5]))) return true;
  }
  return false;
}

// What the lines of an object's dictionary say it is.
struct Markers {
  uint32_t ref = 0;
  bool objStm = false;
  bool catalog = false;
  bool xref = false;
  bool security = false;
  bool page = false;
  void look(const char* text, Scan& scan) {
    if (!ref) return;
    auto note = [&](bool& flag, const char* key, std::vector<uint32_t>& list) {
      if (!flag && strstr(text, key)) {
        flag = true;
        if (list.size() < kMaxCandidates) list.push_back(ref);
      }
    };
    note(objStm, "/ObjStm", scan.objectStreams);
    note(catalog, "/Catalog", scan.catalogs);
    note(xref, "/XRef", scan.xrefStreams);
    note(security, "/Standard", scan.securityDicts);
    if (!page && namesPageType(text)) {
      page = true;
      if (scan.pages.size() < kMaxCandidates) scan.pages.push_back(ref);
    }
  }
};

// The file position of an object's definition in the table: its header for an object at an
// offset, its object stream's header for one inside an object stream; -1 when not known.
// Only the first count entries (sorted) are consulted.
int64_t definedAt(const ZPXRef* table, int32_t count, const ZPXRefEntry& e) {
  if (e.type == 1) return e.inUse && e.offset > 1 ? e.offset : -1;
  if (e.type != 2) return -1;
  int32_t s = findSorted(table, count, e.objStream);
  return s > 0 && table->entries[s].type == 1 && table->entries[s].inUse && table->entries[s].offset > 1
             ? table->entries[s].offset
             : -1;
}

// The last header of each number in the file: the newest definition of an object is the one
// written last (an update appends), whatever its generation. An object the table places in an
// object stream keeps that place unless a header follows its object stream in the file.
void scanFile(ZPDoc* doc, ZPXRef* table, Scan& scan) {
  struct Header {
    int32_t generation;
    int64_t position;
  };
  std::unordered_map<int32_t, Header> last;
  Markers markers;
  LineReader lines(doc, 0);
  for (const char* line; (line = lines.next());) {
    int64_t number = 0;
    int64_t generation = 0;
    const char* rest = nullptr;
    if (objectHeader(line, &number, &generation, &rest)) {
      last[static_cast<int32_t>(number)] = Header{static_cast<int32_t>(generation), lines.lineStart()};
      markers = Markers{};
      markers.ref = zpRefPack(static_cast<uint32_t>(number), static_cast<uint32_t>(generation));
      markers.look(rest, scan);
      continue;
    }
    if (strncmp(line, "trailer", 7) == 0) {
      markers = Markers{};
      if (scan.trailers.size() >= kMaxTrailers) scan.trailers.erase(scan.trailers.begin());
      scan.trailers.push_back(lines.lineStart());
      continue;
    }
    if (markers.ref) {
      markers.look(line, scan);
      if (strstr(line, "stream") || strstr(line, "endobj")) markers = Markers{};
    }
  }

  // Headers in file order, so that an object stream's own place is settled before the objects
  // the table puts inside it are compared with it.
  std::vector<std::pair<int32_t, Header>> headers(last.begin(), last.end());
  std::sort(headers.begin(), headers.end(),
            [](const auto& a, const auto& b) { return a.second.position < b.second.position; });
  sortTable(table);
  int32_t known = table->count;
  for (const auto& [n, h] : headers) {
    int32_t i = findSorted(table, known, n);
    if (i < 0) {
      if (ensureCapacity(doc, table, static_cast<int64_t>(table->count) + 1, table->count) != 0) {
        dvkTrace(__FILE__, __LINE__, "\t%3d. %10d %d [%3d] ** Overflow ** \n", n, static_cast<int>(h.position),
                 h.generation, table->count);
        DVKERR(DVK_ERR_NO_MEMORY, "%s %lld %d %d", zpGStrTr("XREF Overflow"), static_cast<long long>(h.position),
               h.generation, table->count);
        scan.overflow = true;
        return;
      }
      i = table->count++;
      table->entries[i] = ZPXRefEntry{};
    }
    ZPXRefEntry& e = table->entries[i];
    if (e.type == 1 && e.offset == -1) continue;  // reserved by the writer
    if (e.type == 2 && e.inUse) {
      auto stream = last.find(e.objStream);
      int64_t container = stream != last.end() ? stream->second.position : definedAt(table, known, e);
      if (container < 0 || container > h.position) continue;
    }
    uint32_t oldRef = e.ref;
    int64_t oldOffset = e.type == 1 ? e.offset : 0;
    e.generation = static_cast<uint16_t>(h.generation);
    e.number = n;
    e.ref = zpRefPack(static_cast<uint32_t>(n), static_cast<uint32_t>(h.generation));
    e.inUse = 1;
    e.type = 1;
    e.objStream = 0;
    e.index = 0;
    if (oldOffset != h.position && oldOffset != 0 && oldRef) zpDocFreeObj(doc, oldRef);
    e.offset = h.position;
  }
}

// Takes Root (and what else the table lacks) from a trailer dictionary whose Root is in the table.
template <typename IsDict>
bool adoptTrailer(ZPXRef* table, ZPDict* trailer, IsDict isDict) {
  ZPDictEntry* root = find(trailer, "Root");
  if (!root || root->value.kind != ZPOBJ_REF || !isDict(root->value.payload.ref)) return false;
  table->rootRef = root->value.payload.ref;
  if (!table->trailer) table->trailer = trailer;
  ZPDictEntry* info = find(trailer, "Info");
  if (info && info->value.kind == ZPOBJ_REF && !table->infoRef) table->infoRef = info->value.payload.ref;
  ZPDictEntry* encrypt = find(trailer, "Encrypt");
  if (encrypt && encrypt->value.kind == ZPOBJ_REF && !table->encryptRef) table->encryptRef = encrypt->value.payload.ref;
  return true;
}

// The part of the repair that reads objects: object streams give entries for the objects they
// hold, and the catalog is looked for when no trailer names a usable one.
void deepRepair(ZPDoc* doc, ZPXRef* table, Scan& scan, bool live, bool needCatalog) {
  ZPXRef* savedTable = zpDocFile(doc)->xref;
  zpDocFile(doc)->xref = table;
  std::vector<uint32_t> loaded;
  auto load = [&](uint32_t ref) -> ZPObj* {
    bool had = zpDocFindObjIndex(doc, ref) >= 0;
    ZPObj* v = zpDocGetObj(doc, ref);
    if (v && !had) loaded.push_back(ref);
    return v;
  };
  auto isCatalog = [&](uint32_t ref) {
    ZPObj* v = load(ref);
    return v && v->kind == ZPOBJ_DICT && isName(zpDictEntryGetObj(find(v->payload.dict, "Type")), "Catalog");
  };

  // Objects of the object streams, newest stream first (the first entry of a number is kept). An
  // object the table already places elsewhere moves into the stream only when the stream comes
  // later in the file than that place: the newest definition wins.
  std::vector<uint32_t> streams;
  int32_t sorted = table->count;
  std::unordered_set<int32_t> added;
  for (auto it = scan.objectStreams.rbegin(); it != scan.objectStreams.rend(); ++it) {
    ZPObj* v = load(*it);
    if (!v || v->kind != ZPOBJ_STREAM || !v->payload.stream) continue;
    ZPObjStreamOffsets* offsets = zpObjStreamGetOffsets(v->payload.stream);
    if (!offsets) continue;
    streams.push_back(*it);
    int32_t streamNumber = static_cast<int32_t>(zpRefNumber(*it));
    int32_t self = findSorted(table, sorted, streamNumber);
    int64_t streamAt = self > 0 ? definedAt(table, sorted, table->entries[self]) : -1;
    for (int32_t i = 0; i < offsets->count; i++) {
      int32_t number = offsets->pairs[i].number;
      if (number <= 0 || number == streamNumber || added.count(number)) continue;
      int32_t at = findSorted(table, sorted, number);
      if (at >= 0) {
        const ZPXRefEntry& old = table->entries[at];
        if (!old.inUse || (old.type == 2 && old.objStream == streamNumber)) continue;
        int64_t oldAt = definedAt(table, sorted, old);
        if (oldAt < 0 || streamAt < 0 || oldAt > streamAt) continue;
        // A value already loaded may be in use (the rebuild can start while a page is read): it
        // stays what it is.
        int32_t held = zpDocFindObjIndex(doc, old.ref);
        if (held >= 0 && zpDocFile(doc)->objects->entries[held].value) continue;
      } else {
        if (ensureCapacity(doc, table, static_cast<int64_t>(table->count) + 1, table->count) != 0) break;
        at = table->count++;
      }
      ZPXRefEntry& e = table->entries[at];
      e = ZPXRefEntry{};
      e.number = number;
      e.ref = zpRefPack(static_cast<uint32_t>(number), 0);
      e.inUse = 1;
      e.type = 2;
      e.objStream = streamNumber;
      e.index = i;
      added.insert(number);
    }
  }
  sortTable(table);

  // The catalog: named by a trailer, by a cross-reference stream, or found among the objects.
  auto isDict = [&](uint32_t ref) {
    if (!usable(table, ref)) return false;
    ZPObj* v = load(ref);
    return v && v->kind == ZPOBJ_DICT;
  };
  bool found = !needCatalog || isDict(table->rootRef);
  for (auto it = scan.trailers.rbegin(); !found && it != scan.trailers.rend(); ++it) {
    ZPStream* source = nullptr;
    ZPDict* trailer = parseTrailerAt(doc, *it + 7, &source);
    if (source) zpStreamCloseFeeds(source);
    found = trailer && adoptTrailer(table, trailer, isDict);
  }
  for (auto it = scan.xrefStreams.rbegin(); !found && it != scan.xrefStreams.rend(); ++it) {
    ZPObj* v = load(*it);
    if (v && v->kind == ZPOBJ_STREAM && v->payload.stream) found = adoptTrailer(table, v->payload.stream->dict, isDict);
  }
  for (auto it = scan.catalogs.rbegin(); !found && it != scan.catalogs.rend(); ++it)
    if (isCatalog(*it)) {
      table->rootRef = *it;
      found = true;
    }
  int probes = 0;
  for (auto it = streams.begin(); !found && it != streams.end() && probes < kMaxCatalogProbes; ++it) {
    ZPObj* v = load(*it);
    if (!v || v->kind != ZPOBJ_STREAM || !v->payload.stream) continue;
    int64_t size = 0;
    const uint8_t* data = objectStreamData(v->payload.stream, &size);
    static const char kKey[] = "/Catalog";
    if (!data || std::search(data, data + size, kKey, kKey + 8) == data + size) continue;
    ZPObjStreamOffsets* offsets = zpObjStreamGetOffsets(v->payload.stream);
    for (int32_t i = 0; offsets && !found && i < offsets->count && probes < kMaxCatalogProbes; i++, probes++) {
      uint32_t ref = zpRefPack(static_cast<uint32_t>(offsets->pairs[i].number), 0);
      int32_t at = findSorted(table, table->count, offsets->pairs[i].number);
      if (!offsets->pairs[i].number || at < 0 || table->entries[at].type != 2 ||
          table->entries[at].objStream != static_cast<int32_t>(zpRefNumber(*it)))
        continue;
      if (isCatalog(ref)) {
        table->rootRef = ref;
        found = true;
      }
    }
  }

  // Objects read before the decryption is set up must be read again afterwards.
  if (!live) {
    for (uint32_t ref : loaded) zpDocFreeObj(doc, ref);
    zpDocFile(doc)->xref = savedTable;
  }
}

// Whether the Root reference loads a dictionary (read again later when the table is not the
// document's yet: the decryption is not set up).
bool rootLoads(ZPDoc* doc, ZPXRef* table, bool live) {
  if (!usable(table, table->rootRef)) return false;
  // The rebuild was started by the loading of the catalog itself, which goes on after it.
  if (isLoading(doc, table->rootRef)) return true;
  ZPXRef* saved = zpDocFile(doc)->xref;
  zpDocFile(doc)->xref = table;
  bool had = zpDocFindObjIndex(doc, table->rootRef) >= 0;
  ZPObj* v = zpDocGetObj(doc, table->rootRef);
  bool ok = v && v->kind == ZPOBJ_DICT;
  if (!live) {
    if (v && !had) zpDocFreeObj(doc, table->rootRef);
    zpDocFile(doc)->xref = saved;
  }
  return ok;
}

// Whether one of the page objects the scan saw loads as a page dictionary (read again later when the
// table is not the document's yet).
bool pageLoads(ZPDoc* doc, ZPXRef* table, const std::vector<uint32_t>& pages, bool live) {
  ZPXRef* saved = zpDocFile(doc)->xref;
  zpDocFile(doc)->xref = table;
  bool found = false;
  for (uint32_t ref : pages) {
    if (!usable(table, ref)) continue;
    bool had = zpDocFindObjIndex(doc, ref) >= 0;
    ZPObj* v = zpDocGetObj(doc, ref);
    found = v && v->kind == ZPOBJ_DICT && isName(zpDictEntryGetObj(find(v->payload.dict, "Type")), "Page");
    if (v && !had && !live) zpDocFreeObj(doc, ref);
    dvkErrorClear();
    if (found) break;
  }
  zpDocFile(doc)->xref = saved;
  return found;
}

// An indirect catalog with an empty page tree (Count 0, no kids) in the document's table.
ZPDict* makeCatalog(ZPDoc* doc) {
  ZPDict* catalog = zpDictCreateIndirect(doc);
  ZPDict* pages = zpDictCreate(doc);
  ZPArray* kids = zpArrayCreateInPool(doc, 0, zpDocFile(doc)->pool);
  if (!catalog || !pages || !kids) return nullptr;
  int rc = zpDictPutName(catalog, "Type", "Catalog");
  if (!rc) rc = zpDictPutName(pages, "Type", "Pages");
  if (!rc) rc = zpDictPutArray(pages, "Kids", kids);
  if (!rc) rc = zpDictPutInt(pages, "Count", 0);
  if (!rc) rc = zpDictPutDict(catalog, "Pages", pages);
  return rc ? nullptr : catalog;
}

}  // namespace

int zpDocRebuildXRef(ZPDoc* doc, ZPXRef* table) {
  if (!doc || zpDocFile(doc)->xrefRebuilt) return 0;
  if (!table) table = zpDocFile(doc)->xref;
  if (!table) {
    DVKERR(DVK_ERR_NO_MEMORY, "%s", zpGStrTr("XREF Table not created"));
    return 0;
  }
  if (!docFeed(doc)) return 0;  // a document made in memory has no file to scan
  zpDocFile(doc)->xrefRebuilt = 1;
  bool live = zpDocFile(doc)->xref == table;
  bool fromScratch = table->count <= 1;

  // Positions found by the scan are file positions: the offsets already read become file
  // positions too.
  if (zpDocFile(doc)->junkOffset) {
    for (int32_t i = 0; i < table->count; i++) {
      ZPXRefEntry& e = table->entries[i];
      if (e.type == 1 && e.inUse && e.offset > 1) e.offset += zpDocFile(doc)->junkOffset;
    }
    zpDocFile(doc)->junkOffset = 0;
  }
  dvkProgressMessage(zpGetTLocalProgress(), 0, "%s", zpGStrTr("Attempting to read damaged file\n"));

  Scan scan;
  scanFile(doc, table, scan);
  table->prev = 0;
  sortTable(table);
  // Object streams are read for their objects unless they cannot be decrypted yet; the catalog is
  // looked for when the cross-reference data gave none that loads.
  bool needCatalog = fromScratch || !rootLoads(doc, table, live);
  bool encrypted = table->encryptRef || !scan.securityDicts.empty() || find(table->trailer, "Encrypt");
  if (needCatalog || live || !encrypted) {
    deepRepair(doc, table, scan, live, needCatalog);
    sortTable(table);
  }
  bool madeCatalog = false;
  if (!table->rootRef && !scan.overflow && pageLoads(doc, table, scan.pages, live)) {
    // The catalog is lost with the end of the file while pages survive: a catalog in memory with
    // an empty page tree, which the page map fills with the page objects it finds.
    ZPXRef* saved = zpDocFile(doc)->xref;
    zpDocFile(doc)->xref = table;
    if (ZPDict* catalog = makeCatalog(doc)) {
      table->rootRef = zpDictGetID(catalog);
      madeCatalog = true;
    }
    zpDocFile(doc)->xref = saved;
  }
  if (!table->trailer && table->rootRef) {
    // Made from the scan alone: a trailer for the writer.
    ZPDict* trailer = zpDictCreate(doc);
    if (trailer) {
      zpDictPutRef(trailer, "Root", table->rootRef);
      zpDictPutInt(trailer, "Size", table->count > 0 ? table->entries[table->count - 1].number + 1 : 1);
      // An encrypted file that lost its trailer must still be decrypted (or refused), never read
      // as if its strings and streams were plain.
      for (auto it = scan.securityDicts.rbegin(); it != scan.securityDicts.rend(); ++it) {
        if (!usable(table, *it)) continue;
        table->encryptRef = *it;
        zpDictPutRef(trailer, "Encrypt", *it);
        break;
      }
      table->trailer = trailer;
    }
  }
  if (ReadState* rs = readState(doc); rs && rs->table == table) HeldNumbers(table).resync();
  ZPDict* catalog = nullptr;
  if (live && table->rootRef) {
    ZPObj* root = zpDocGetObj(doc, table->rootRef);
    if (root && root->kind == ZPOBJ_DICT) catalog = root->payload.dict;
  }
  const ZPFileHooks* hooks = zpDocFileHooks(doc);
  if (hooks && hooks->rebuilt) hooks->rebuilt(doc, catalog, madeCatalog);
  return scan.overflow ? DVK_ERR_NO_MEMORY : 0;
}
