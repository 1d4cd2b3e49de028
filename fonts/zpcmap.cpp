// The CMap record: its mappings and how they change, forward look-up with the coverage table and
// the code index, and reverse look-up with its cache.
#include "fonts/zpcmap.h"
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <numeric>
#include "document/zpdocapi.h"
#include "fonts/zpcmap_internal.h"
#include "fonts/zpfont.h"
#include "fonts/zpunicode.h"
#include "pdf/zpfarray.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfobject.h"
#include "pdf/zpstring.h"
#include "runtime/diag.h"
#include "runtime/dvkbuffer.h"
#include "runtime/dvkchainbuff.h"
#include "runtime/dvkmalloc.h"
#include "runtime/gstr.h"

namespace {

// Returns the code it was given, so that a caller can report and leave in one statement.
int fail(int code, const char* message) {
  DVKERR(code, "%s", message);
  return code;
}

// The parents of a CMap, at most ZP_CMAP_MAX_PARENTS deep (zpCMapSetParent refuses cycles; the
// bound keeps a chain built any other way finite).
template <typename Fn>
void forChain(ZPCMap* cmap, Fn&& fn) {
  // Visits the CMap itself first and then its parents, nearest first, until fn returns true. This
  // order is what lets a CMap's own mapping hide one of its parent.
  int depth = 0;
  for (ZPCMap* c = cmap; c && depth <= ZP_CMAP_MAX_PARENTS; c = c->parent, ++depth) {
    if (fn(c)) return;
  }
}

// Gives for each code the lowest-numbered entry that holds it, the same answer as the plain scan
// in zpCMapFindEntry. NULL on lack of memory makes that function fall back to the scan.
ZPCMapIndex* buildIndex(ZPCMap* cmap) {
  auto* index = new (std::nothrow) ZPCMapIndex;
  if (!index) return nullptr;
  try {
    // Only the codes up to the highest that an entry reaches: a one-byte CMap gets 256 slots, not
    // the 65,536 of the whole two-byte space (codes past the end have no entry).
    uint32_t top = 0;
    for (int32_t e = 0; e < cmap->mappingCount; ++e) {
      const ZPCMapEntry& entry = cmap->mappings[e];
      // Entries with low above high are passed over here and in the filling loop: zpCMapSetValue
      // leaves such emptied ranges behind.
      if (entry.low <= 0xFFFF && entry.low <= entry.high) top = std::max(top, std::min<uint32_t>(entry.high, 0xFFFF));
    }
    const int32_t size = static_cast<int32_t>(top) + 1;
    index->first.assign(size, -1);
    // next[i]: the lowest code at or above i not yet given an entry, so that every code is
    // filled once however much the ranges overlap.
    std::vector<int32_t> next(size + 1);
    // There is one slot more than there are codes. Filling the top code points to that slot, which
    // stays its own root and so ends the loops over codes.
    std::iota(next.begin(), next.end(), 0);
    auto find = [&next](int32_t i) {
      int32_t root = i;
      while (next[root] != root) root = next[root];
      // Points the slots on the way straight at the root, so that later searches over a filled
      // stretch are short.
      while (next[i] != root) {
        int32_t up = next[i];
        next[i] = root;
        i = up;
      }
      return root;
    };
    for (int32_t e = 0; e < cmap->mappingCount; ++e) {
      const ZPCMapEntry& entry = cmap->mappings[e];
      if (entry.low > 0xFFFF || entry.low > entry.high) continue;
      int32_t high = static_cast<int32_t>(std::min<uint32_t>(entry.high, 0xFFFF));
      // Entries are taken in ascending order and filled codes are skipped, so the earlier entry
      // keeps its codes. If entry 0 holds 10 to 12 and entry 1 holds 8 to 20, entry 1 fills 8 and
      // 9, jumps to 13 and goes on to 20.
      for (int32_t code = find(static_cast<int32_t>(entry.low)); code <= high; code = find(code)) {
        index->first[code] = e;
        next[code] = code + 1;
      }
    }
  } catch (const std::bad_alloc&) {
    delete index;
    return nullptr;
  }
  return index;
}

ZPCMapReverse* reverseOf(ZPCMap* cmap) {
  // Made at first use. Callers must be ready for NULL, and they then work without the cache.
  if (!cmap->reverse) cmap->reverse = new (std::nothrow) ZPCMapReverse;
  return cmap->reverse;
}

// Whether the font reads its ToUnicode CMap as many codes to one letter (reverse look-ups then
// prefer the code equal to the value).
int fontManyToOne(ZPFont* font) { return font ? font->toUnicodeManyToOne : 0; }

// The ligature character that several values of a code spell (the text of their low bytes through
// the ligature table), or -1.
int32_t ligatureOf(const uint32_t* values, int n) {
  if (n < 2) return -1;
  char text[10];
  // A low byte of 0 becomes a space, since a zero would end the text early. The values 0x66 and
  // 0x69 spell "fi". At most nine values count, which leaves room for the closing zero.
  for (int i = 0; i < n && i < 9; ++i) text[i] = static_cast<char>(values[i] & 0xFF ? values[i] & 0xFF : ' ');
  text[std::min(n, 9)] = 0;
  return zpLigatureNameToUnicode(text);
}

// Codes of the CMap's own code-space ranges (16-bit), each once.
template <typename Fn>
void forRangeCodes(ZPCMap* cmap, Fn&& fn) {
  // One bit per 16-bit code, so that a code in two overlapping ranges is passed on once. Code 0x41
  // is bit 1 of byte 8.
  std::vector<uint8_t> seen(65536 / 8, 0);
  for (int32_t r = 0; r < cmap->rangeCount; ++r) {
    uint32_t low = cmap->ranges[r].low, high = std::min<uint32_t>(cmap->ranges[r].high, 0xFFFF);
    for (uint32_t code = low; code <= high; ++code) {
      if (seen[code >> 3] & (1u << (code & 7))) continue;
      seen[code >> 3] |= static_cast<uint8_t>(1u << (code & 7));
      // A true result from fn ends the whole scan, not just the current range.
      if (fn(code)) return;
    }
  }
}

}  // namespace

// ---- Record ------------------------------------------------------------------------------------

ZPCMap* zpCMapNew(ZPDoc* doc) {
  auto* cmap = static_cast<ZPCMap*>(dvkMalloc(sizeof(ZPCMap), "CMap"));
  if (!cmap) return nullptr;
  // Counts, pointers and flags start at zero. The record is plain memory and not made with new,
  // which is why it is released with free.
  memset(cmap, 0, sizeof *cmap);
  cmap->mappingBuffer = dvkBufferCreateX();
  cmap->scratch = dvkChainCreate(8192);
  if (!cmap->mappingBuffer || !cmap->scratch) {
    dvkBufferFree(cmap->mappingBuffer);
    dvkChainFree(cmap->scratch);
    free(cmap);
    fail(DVK_ERR_NO_MEMORY, "CMap");
    return nullptr;
  }
  // A CMap may have no document, but then it cannot take text destinations of three bytes or more,
  // as these are copied into the document's pool.
  cmap->document = doc;
  // This reference belongs to the caller, who gives it back with zpCMapFree.
  cmap->refCount = 1;
  return cmap;
}

void zpCMapFree(ZPCMap* cmap) {
  // Parents are released one after another rather than recursively: a chain may be long.
  while (cmap && --cmap->refCount <= 0) {
    // Taken before the record is freed. The loop then gives up the reference that this CMap held
    // on its parent, and goes further up only if that was the last one.
    ZPCMap* parent = cmap->parent;
    dvkBufferFree(cmap->mappingBuffer);
    dvkChainFree(cmap->scratch);
    delete cmap->reverse;
    delete cmap->index;
    delete cmap->values;
    free(cmap);
    cmap = parent;
  }
}

void zpCMapAddRef(ZPCMap* cmap) {
  if (cmap) ++cmap->refCount;
}

// The CMap holds a reference of its own on the parent, so the caller keeps the one it had. A NULL
// parent removes the present one.
int zpCMapSetParent(ZPCMap* cmap, ZPCMap* parent) {
  if (!cmap) return fail(DVK_ERR_INVALID_ARG, "zpCMapSetParent");
  int depth = 0;
  for (ZPCMap* c = parent; c; c = c->parent) {
    // Finding the CMap itself among the new ancestors would close a cycle. A chain of exactly
    // ZP_CMAP_MAX_PARENTS parents still passes.
    if (c == cmap || ++depth > ZP_CMAP_MAX_PARENTS)
      return fail(DVK_ERR_LIMIT_CHECK, zpGStrTr("usecmap - too many nested cmaps"));
  }
  // The new parent is secured before the old one is released. When both are the same CMap, the
  // other order could free it in between.
  zpCMapAddRef(parent);
  zpCMapFree(cmap->parent);
  cmap->parent = parent;
  // The coverage table holds answers for the whole chain, so it is out of date once the parent
  // changes.
  cmap->cacheStale = 1;
  return 0;
}

ZPDict* zpCMapGetDict(ZPCMap* cmap) { return cmap ? cmap->cmapDict : nullptr; }

ZPCMapRange* zpCMapGetRanges(ZPCMap* cmap, int32_t* countOut) {
  if (countOut) *countOut = cmap ? cmap->rangeCount : 0;
  return cmap ? cmap->ranges : nullptr;
}

int zpCMapAddCodespace(ZPCMap* cmap, uint32_t low, uint32_t high, int bytes) {
  if (!cmap) return fail(DVK_ERR_INVALID_ARG, "zpCMapAddCodespace");
  if (cmap->rangeCount >= ZP_CMAP_MAX_RANGES) {
    DVKERR(DVK_ERR_LIMIT_CHECK, zpGStrTr("Max code space ranges exceeded [%d]"), ZP_CMAP_MAX_RANGES);
    return DVK_ERR_LIMIT_CHECK;
  }
  cmap->ranges[cmap->rangeCount] = {low, high};
  // A length of 0 stands for "unknown"; zpCMapCodeLength then judges the range by its high end.
  cmap->rangeBytes[cmap->rangeCount] = static_cast<uint8_t>(std::clamp(bytes, 0, 4));
  ++cmap->rangeCount;
  return 0;
}

uint32_t zpCMapGetChanged(ZPCMap* cmap) { return cmap ? cmap->changed : 0; }

// Returns the flag as it was before, 0 for no CMap.
uint32_t zpCMapSetChanged(ZPCMap* cmap, uint32_t flag) {
  if (!cmap) return 0;
  uint32_t old = cmap->changed;
  cmap->changed = flag;
  return old;
}

int zpCMapGetWMode(ZPCMap* cmap) {
  if (!cmap) return 0;
  // The flag in the record comes first; otherwise WMode in the dictionary counts if it is the
  // integer 1.
  if (cmap->wmode) return 1;
  ZPObj* wmode = zpDictProbe(cmap->cmapDict, "WMode");
  return wmode && wmode->kind == ZPOBJ_INT && wmode->payload.i == 1 ? 1 : 0;
}

uint32_t zpStringToCode(const ZPString* string) {
  if (!string) return 0;
  uint32_t code = 0;
  // The bytes are read with the highest first, so 01 2C gives 300. Bytes after the fourth are
  // ignored, and an empty string gives 0.
  uint64_t n = std::min<uint64_t>(string->length, 4);
  for (uint64_t i = 0; i < n; ++i) code = (code << 8) | static_cast<uint8_t>(string->bytes[i]);
  return code;
}

// One byte if a one-byte range of the CMap or of its parents holds the first byte, else two.
// Without a CMap each byte is a code.
int zpCMapCodeLength(ZPCMap* cmap, int firstByte) {
  if (!cmap) return 1;
  int depth = 0;
  for (ZPCMap* c = cmap; c && depth <= ZP_CMAP_MAX_PARENTS; c = c->parent, ++depth) {
    for (int32_t r = 0; r < c->rangeCount && r < ZP_CMAP_MAX_RANGES; ++r) {
      const ZPCMapRange& range = c->ranges[r];
      // A range read from a CMap knows its byte length; one without it is one byte when it ends
      // below 256.
      bool oneByte = c->rangeBytes[r] ? c->rangeBytes[r] == 1 : range.high < 256;
      if (oneByte && range.low <= static_cast<uint32_t>(firstByte) && static_cast<uint32_t>(firstByte) <= range.high)
        return 1;
    }
  }
  return 2;
}

// Returns the number of codes in the string even when the array is NULL or too small, so a caller
// can count first and fill afterwards.
size_t zpCharArrayFromString(ZPCharArray* array, const ZPString* string, ZPCMap* cmap) {
  if (!string) return 0;
  const unsigned char* b = reinterpret_cast<const unsigned char*>(string->bytes);
  size_t count = 0;
  for (uint64_t i = 0; i < string->length;) {
    uint16_t code = b[i];
    if (zpCMapCodeLength(cmap, b[i]) == 1) {
      i += 1;
    } else {
      if (i + 1 < string->length) {
        code = static_cast<uint16_t>(b[i] << 8 | b[i + 1]);
      } else {
        // A lone last byte that should have begun a two-byte code is kept as a code with its own
        // value.
        dvkTrace(__FILE__, __LINE__, "Run out of chars for 2-byte mapping\n");
      }
      i += 2;
    }
    // Never past the slots the array has.
    if (array && count < array->capacity) {
      array->chars[count].code = code;
      // The code stands in as the Unicode value here; no mapping is applied.
      array->chars[count].unicode = code;
    }
    count++;
  }
  return count;
}

// ---- Caches ----------------------------------------------------------------------------------

void zpCMapRefreshCaches(ZPCMap* cmap) {
  // Changes to the mappings just set cacheStale, and the work is done once at the next look-up.
  // Code that reads coverage or index has to call this first.
  if (!cmap->cacheStale) return;
  memset(cmap->coverage, ZP_CMAP_COVER_UNKNOWN, sizeof cmap->coverage);
  delete cmap->index;
  cmap->index = nullptr;
  cmap->cacheStale = 0;
  // The codes by value of this CMap and of those that use it see the count and are made again.
  ++cmap->edits;
}

// Searches the CMap's own entries and not those of its parents. Where entries overlap, the one
// with the lowest number is the answer.
int32_t zpCMapFindEntry(ZPCMap* cmap, uint32_t code) {
  zpCMapRefreshCaches(cmap);
  // The index covers codes of up to 16 bits and is worth making for a longer table alone. Higher
  // codes and short tables take the scan below.
  if (code <= 0xFFFF && cmap->mappingCount > ZP_CMAP_INDEX_MIN) {
    if (!cmap->index) cmap->index = buildIndex(cmap);
    if (cmap->index) return code < cmap->index->first.size() ? cmap->index->first[code] : -1;
  }
  for (int32_t e = 0; e < cmap->mappingCount; ++e) {
    const ZPCMapEntry& entry = cmap->mappings[e];
    if (entry.low <= code && code <= entry.high) return e;
  }
  return -1;
}

// ---- Changes ---------------------------------------------------------------------------------

ZPCMapEntry* zpCMapAppendEntry(ZPCMap* cmap) {
  // The new entry is counted at once but has no mapping yet: the caller must fill in kind, low,
  // high and payload before the next look-up.
  if (!cmap) return nullptr;
  if (cmap->mappingCount >= ZP_CMAP_MAX_MAPPINGS) {
    DVKERR(DVK_ERR_LIMIT_CHECK, "%s [%d]", zpGStrTr("Too many CMap mappings"), ZP_CMAP_MAX_MAPPINGS);
    return nullptr;
  }
  auto* entry = static_cast<ZPCMapEntry*>(dvkBufferReserve(cmap->mappingBuffer, sizeof(ZPCMapEntry)));
  if (!entry) return nullptr;
  // Fetched again after the reserve, since the buffer may have moved. Pointers to entries from
  // before the call must not be used after it.
  cmap->mappings = reinterpret_cast<ZPCMapEntry*>(dvkBufferGetData(cmap->mappingBuffer));
  ++cmap->mappingCount;
  cmap->cacheStale = 1;
  return entry;
}

namespace {
int appendEntry(ZPCMap* cmap, uint8_t kind, uint32_t low, uint32_t high, uint32_t value) {
  ZPCMapEntry* entry = zpCMapAppendEntry(cmap);
  if (!entry) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  entry->kind = kind;
  entry->low = low;
  entry->high = high;
  entry->payload.value = value;
  return 0;
}

// A copy of a text destination in the document's pool (the operand lives in a scratch pool).
ZPString* keepString(ZPCMap* cmap, const void* bytes, size_t n) {
  if (!cmap->document) {
    fail(DVK_ERR_INVALID_ARG, "CMap without document");
    return nullptr;
  }
  ZPString* copy = zpStringCreate(zpDocFile(cmap->document)->pool, bytes, n);
  if (!copy) fail(DVK_ERR_NO_MEMORY, "CMap string");
  return copy;
}

int appendString(ZPCMap* cmap, uint32_t code, const void* bytes, size_t n) {
  // Up to two bytes are kept as a number: 00 41 becomes the value 0x41, and an empty text the
  // value 0. Longer texts are kept as strings.
  if (n < 3) {
    uint32_t value = 0;
    for (size_t i = 0; i < n; ++i) value = (value << 8) | static_cast<const uint8_t*>(bytes)[i];
    return appendEntry(cmap, ZP_CMAP_SINGLE, code, code, value);
  }
  // Copied before an entry is appended, so that a failure here leaves no unfilled entry in the
  // table.
  ZPString* copy = keepString(cmap, bytes, n);
  if (!copy) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  ZPCMapEntry* entry = zpCMapAppendEntry(cmap);
  if (!entry) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  entry->kind = ZP_CMAP_STRING;
  entry->low = entry->high = code;
  entry->payload.string = copy;
  return 0;
}

// A range that expands into one entry per code may hold at most this many codes.
constexpr uint32_t kMaxExpandedRange = 65536;

int checkExpandedRange(uint32_t low, uint32_t high) {
  // The difference is unsigned: a reversed range such as 5 to 3 wraps to a huge number and is
  // refused too. The range 0 to 0xFFFF has a difference of 65535 and passes.
  if (high - low < kMaxExpandedRange) return 0;
  return fail(DVK_ERR_LIMIT_CHECK, zpGStrTr("CMap range too long"));
}
}  // namespace

int zpCMapAddString(ZPCMap* cmap, uint32_t code, const ZPString* string) {
  if (!cmap || !string) return fail(DVK_ERR_INVALID_ARG, "zpCMapAddString");
  return appendString(cmap, code, string->bytes, string->length);
}

int zpCMapAddSingle(ZPCMap* cmap, uint32_t code, uint32_t value) {
  if (!cmap) return fail(DVK_ERR_INVALID_ARG, "zpCMapAddSingle");
  return appendEntry(cmap, ZP_CMAP_SINGLE, code, code, value);
}

int zpCMapAddName(ZPCMap* cmap, uint32_t code, ZPName* name) {
  if (!cmap) return fail(DVK_ERR_INVALID_ARG, "zpCMapAddName");
  ZPCMapEntry* entry = zpCMapAppendEntry(cmap);
  if (!entry) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  entry->kind = ZP_CMAP_NAME;
  entry->low = entry->high = code;
  // The entry keeps the pointer itself. Forward look-ups give 32 for a name, as zpCMapEntryMap
  // does not translate it.
  entry->payload.name = name;
  return 0;
}

// Kept as one entry, however long: low maps to value, low + 1 to value + 1 and so on. With low
// above high the entry holds no code.
int zpCMapAddRange(ZPCMap* cmap, uint32_t low, uint32_t high, uint32_t value) {
  if (!cmap) return fail(DVK_ERR_INVALID_ARG, "zpCMapAddRange");
  return appendEntry(cmap, ZP_CMAP_RANGE, low, high, value);
}

int zpCMapAddRangeString(ZPCMap* cmap, uint32_t low, uint32_t high, const ZPString* string) {
  if (!cmap || !string) return fail(DVK_ERR_INVALID_ARG, "zpCMapAddRangeString");
  // A destination of one or two bytes can count up as a number, so one range entry is enough.
  if (string->length <= 2) return appendEntry(cmap, ZP_CMAP_RANGE, low, high, zpStringToCode(string));
  if (int rc = checkExpandedRange(low, high)) return rc;
  // Consecutive codes get consecutive texts: the last byte counts up (in a copy: the operand
  // belongs to the interpreter).
  std::vector<char> text(string->bytes, string->bytes + string->length);
  // The counter is wider than the codes, so the loop also ends when high is the largest 32-bit
  // value.
  for (uint64_t code = low; code <= high; ++code) {
    if (int rc = appendString(cmap, static_cast<uint32_t>(code), text.data(), text.size())) return rc;
    ++text.back();
  }
  return 0;
}

int zpCMapAddRangeToArray(ZPCMap* cmap, uint32_t low, uint32_t high, ZPArray* array) {
  if (!cmap) return fail(DVK_ERR_INVALID_ARG, "zpCMapAddRangeToArray");
  int32_t count = zpArrayGetCount(array);
  // The first item decides whether the array is read as names or as strings.
  ZPObj* first = count > 0 ? zpArrayGet(array, 0) : nullptr;
  if (!first || (first->kind != ZPOBJ_NAME && first->kind != ZPOBJ_STRING))
    return fail(DVK_ERR_TYPE_CHECK, zpGStrTr("beginbfrange needs array of names or strings"));
  // Codes past the end of the array have no destination and are left out.
  uint64_t last = std::min<uint64_t>(high, static_cast<uint64_t>(low) + static_cast<uint64_t>(count) - 1);
  for (uint64_t code = low; code <= last; ++code) {
    ZPObj* item = zpArrayGet(array, static_cast<int32_t>(code - low));
    int rc;
    if (first->kind == ZPOBJ_NAME) {
      // In an array of names an item of another kind leaves its code without a mapping, while in
      // an array of strings it is an error. Entries added before the error stay.
      if (!item || item->kind != ZPOBJ_NAME) continue;
      rc = zpCMapAddName(cmap, static_cast<uint32_t>(code), item->payload.name);
    } else {
      if (!item || item->kind != ZPOBJ_STRING)
        return fail(DVK_ERR_TYPE_CHECK, zpGStrTr("Object not a string for zpCMapAddRangeToArray"));
      rc = zpCMapAddString(cmap, static_cast<uint32_t>(code), item->payload.str);
    }
    if (rc) return rc;
  }
  if (high > last) dvkTrace(__FILE__, __LINE__, "\nCMAP array range out of scope!\n");
  return 0;
}

int zpCMapSetValue(ZPCMap* cmap, uint32_t code, uint32_t value) {
  // A code that neither the CMap nor its parents map is left alone, and the result is still 0.
  if (!cmap || !zpCMapCovers(cmap, code)) return 0;
  int32_t e = zpCMapFindEntry(cmap, code);
  if (e >= 0 && cmap->mappings[e].kind == ZP_CMAP_SINGLE) {
    cmap->mappings[e].payload.value = value;
  } else if (e >= 0 && cmap->mappings[e].kind == ZP_CMAP_RANGE) {
    // A copy, because appending the upper part below may move the entries.
    ZPCMapEntry range = cmap->mappings[e];
    // Taking 10 out of 10..20 with value 100 leaves 11..20 with value 101: the value moves up with
    // the low end, so the other codes keep theirs.
    if (range.low == code) {
      cmap->mappings[e].low = code + 1;
      cmap->mappings[e].payload.value = range.payload.value + 1;
    } else {
      // Taking 15 out of 10..20 with value 100 cuts the entry to 10..14 and appends 16..20 with
      // value 100 + 6 = 106. For the last code of a range nothing is left to append.
      cmap->mappings[e].high = code - 1;
      if (range.high > code && appendEntry(cmap, ZP_CMAP_RANGE, code + 1, range.high,
                                           range.payload.value + (code + 1 - range.low)))
        return dvkErrorGetCode();
    }
    // An emptied range (low above high) holds no code any more.
    if (int rc = appendEntry(cmap, ZP_CMAP_SINGLE, code, code, value)) return rc;
  } else if (e >= 0) {
    return 0;  // texts and glyph names keep their mapping
  } else if (int rc = appendEntry(cmap, ZP_CMAP_SINGLE, code, code, value)) {
    return rc;
  }
  // Marks the CMap as edited for those who read zpCMapGetChanged; the next line concerns the
  // caches alone.
  cmap->changed = 1;
  cmap->cacheStale = 1;
  return 0;
}

// ---- Forward look-up -------------------------------------------------------------------------

int zpCMapEntryMap(const ZPCMapEntry* entry, uint32_t code, uint32_t* out, int max) {
  // The entry is expected to hold the code, as no check is made here. The result is the number of
  // values written, up to max.
  if (!entry || !out || max < 1) return 0;
  switch (entry->kind) {
    case ZP_CMAP_SINGLE:
      out[0] = entry->payload.value;
      return 1;
    case ZP_CMAP_RANGE:
      out[0] = entry->payload.value + (code - entry->low);
      return 1;
    case ZP_CMAP_STRING: {
      const ZPString* text = entry->payload.string;
      if (!text) break;
      // Texts are read as 16-bit units with the high byte first; an odd byte at the end is
      // dropped.
      uint64_t units = std::min<uint64_t>(static_cast<uint64_t>(max), text->length / 2);
      int n = 0;
      for (uint64_t i = 0; i < units; ++i) {
        uint32_t unit = (static_cast<uint8_t>(text->bytes[2 * i]) << 8) | static_cast<uint8_t>(text->bytes[2 * i + 1]);
        // A control character ends a text of four units or more. If it comes first the result is 0
        // values, which zpCMapLookup answers with the code itself.
        if (unit < 32 && text->length / 2 > 3) break;
        out[n++] = unit;
      }
      return n;
    }
    default:
      break;
  }
  // Reached by names, by unknown kinds and by a text entry without a string: they read as a space.
  out[0] = 32;
  return 1;
}

int zpCMapLookupRaw(ZPCMap* cmap, ZPFont*, uint32_t* out, int max, uint32_t code) {
  if (!out || max < 1) return 0;
  int n = 0;
  // The first CMap in the chain with an entry for the code decides, even when that entry gives no
  // value.
  forChain(cmap, [&](ZPCMap* c) {
    int32_t e = zpCMapFindEntry(c, code);
    if (e < 0) return false;
    n = zpCMapEntryMap(&c->mappings[e], code, out, max);
    return true;
  });
  // The replacement character says nothing about the code, so a lone one gives way to the code
  // itself.
  if (n == 1 && out[0] == 0xFFFD) out[0] = code;
  return n;
}

// With room for at least one value this does not return 0: a code without a value maps to itself.
// Callers that must tell the two cases apart use zpCMapLookupRaw or zpCMapCovers.
int zpCMapLookup(ZPCMap* cmap, ZPFont* font, uint32_t* out, int max, uint32_t code) {
  if (!out || max < 1) return 0;
  int n = zpCMapLookupRaw(cmap, font, out, max, code);
  if (n > 0) return n;
  out[0] = code;
  return 1;
}

int zpCMapCovers(ZPCMap* cmap, uint32_t code) {
  if (!cmap) return 0;
  zpCMapRefreshCaches(cmap);
  bool cache = code < 0xFFFF;
  if (cache && cmap->coverage[code] != ZP_CMAP_COVER_UNKNOWN) return cmap->coverage[code] == ZP_CMAP_COVER_MAPPED;
  int found = 0;
  forChain(cmap, [&](ZPCMap* c) { return (found = zpCMapFindEntry(c, code) >= 0) != 0; });
  // The table keeps the answer for the whole chain, both yes and no, so a repeated question does
  // not walk the parents again.
  if (cache) cmap->coverage[code] = found ? ZP_CMAP_COVER_MAPPED : ZP_CMAP_COVER_NONE;
  return found;
}

int zpCMapCoversAny(ZPCMap* cmap, const uint16_t* chars) {
  if (!cmap || !chars) return 0;
  // The characters end at a zero, so code 0 itself cannot be asked about here.
  for (; *chars; ++chars) {
    if (zpCMapCovers(cmap, *chars)) return 1;
  }
  return 0;
}

int zpCMapHasTextValues(ZPCMap* cmap) {
  // Zero, the replacement character and the two noncharacters carry no text, so a CMap made up of
  // such single values counts as having none.
  auto text = [](uint32_t v) { return v != 0 && v != 0xFFFD && v != 0xFFFE && v != 0xFFFF; };
  bool found = false;
  forChain(cmap, [&](ZPCMap* c) {
    for (int32_t i = 0; i < c->mappingCount && !found; ++i) {
      const ZPCMapEntry& entry = c->mappings[i];
      uint32_t values[8];
      int n = zpCMapEntryMap(&entry, entry.low, values, 8);
      for (int k = 0; k < n && !found; ++k) found = text(values[k]);
      // A range from U+FFFD runs on into noncharacters; from its second code it says something.
      if (entry.kind == ZP_CMAP_RANGE && entry.high > entry.low && text(entry.payload.value + 1)) found = true;
      if (entry.kind == ZP_CMAP_NAME) found = true;
    }
    return found;
  });
  return found ? 1 : 0;
}

// ---- Reverse look-up -------------------------------------------------------------------------

void revLutSet(ZPCMap* cmap, uint32_t value, int32_t code) {
  // Each value has a fixed number of slots for codes, filled from the front. A slot of -2 is free,
  // and -1 in the first slot records that the value was looked for and not found.
  ZPCMapReverse* reverse = cmap ? reverseOf(cmap) : nullptr;
  if (!reverse) return;
  auto [it, inserted] = reverse->nodes.try_emplace(value);
  if (inserted) it->second.fill(-2);
  for (int32_t& slot : it->second) {
    if (slot == -2) {
      slot = code;
      return;
    }
    // The code is there already, so adding it twice takes one slot.
    if (slot == code) return;
  }
  dvkTrace(__FILE__, __LINE__, "revLutSet has too many mappings\n");
}

const int32_t* zpCMapRevGet(ZPCMap* cmap, uint32_t value) {
  if (!cmap || !cmap->reverse) return nullptr;
  auto it = cmap->reverse->nodes.find(value);
  return it == cmap->reverse->nodes.end() ? nullptr : it->second.data();
}

void zpCMapRevAdd(ZPCMap* cmap, uint32_t value, int32_t code) { revLutSet(cmap, value, code); }

// Returns one code for the value, or -1. In each CMap of the chain the cache is asked first, and
// then the codes of its code-space ranges are tried in order.
int32_t zpCMapFindCode(ZPCMap* cmap, ZPFont* font, uint32_t value) {
  if (!cmap) return -1;
  int manyToOne = fontManyToOne(font);
  int32_t answer = -1;
  ZPCMap* last = cmap;
  forChain(cmap, [&](ZPCMap* c) {
    last = c;
    // A remembered -1 settles this CMap alone, and the search goes on with its parent.
    if (const int32_t* cached = zpCMapRevGet(c, value); cached && cached[0] != -2) {
      answer = cached[0];
      return answer >= 0;
    }
    // After a full scan the cache knows the values of this CMap, so a value missing from it need
    // not be scanned for again.
    if (c->reverse && c->reverse->complete) return false;
    int32_t remembered = -1;
    forRangeCodes(c, [&](uint32_t code) {
      // Needed because zpCMapLookup answers an unmapped code with the code itself, which would
      // look like a mapping.
      if (!zpCMapCovers(c, code)) return false;
      uint32_t values[9];
      int n = zpCMapLookup(c, font, values, 9, code);
      if (n != 1) {
        // Ligatures enter the cache too, so that a completed scan answers them.
        int32_t ligature = ligatureOf(values, n);
        if (ligature < 0) return false;
        if (!manyToOne) revLutSet(c, static_cast<uint32_t>(ligature), static_cast<int32_t>(code));
        if (static_cast<uint32_t>(ligature) != value) return false;
        answer = static_cast<int32_t>(code);
        return true;
      }
      // Values met on the way are cached for later questions. With a many-to-one font they are
      // not, as there the first code found need not be the preferred one.
      if (!manyToOne) revLutSet(c, values[0], static_cast<int32_t>(code));
      if (values[0] != value) return false;
      // If codes 0x05 and 0x41 both give 0x41, a many-to-one font gets 0x41. The first other match
      // is kept in remembered and used when no code equals its value.
      if (!manyToOne || code == value) {
        answer = static_cast<int32_t>(code);
        return true;
      }
      if (remembered < 0) remembered = static_cast<int32_t>(code);
      return false;
    });
    // Without an answer the scan ran to its end, and this alone makes the cache complete: a hit
    // stops the scan early.
    if (answer < 0 && !manyToOne && c->reverse) c->reverse->complete = true;
    if (answer < 0) answer = remembered;
    return answer >= 0;
  });
  // Stored with the last CMap visited, so the same failing question is answered there without a
  // new scan.
  if (answer < 0) revLutSet(last, value, -1);
  return answer;
}

namespace {

// The key a code is found by: its value, or for several values the ligature they spell (-1, as
// an unsigned key, when they spell none).
bool reverseKey(ZPCMap* cmap, ZPFont* font, uint32_t code, uint32_t* key) {
  if (!zpCMapCovers(cmap, code)) return false;
  // Nine values are as many as ligatureOf can spell.
  uint32_t values[9];
  int count = zpCMapLookup(cmap, font, values, 9, code);
  if (count < 1) return false;
  *key = count == 1 ? values[0] : static_cast<uint32_t>(ligatureOf(values, count));
  return true;
}

bool valuesCurrent(ZPCMap* cmap) {
  const ZPCMapValues* values = cmap->values;
  if (!values) return false;
  size_t at = 0;
  bool current = true;
  forChain(cmap, [&](ZPCMap* c) {
    // A stale cache means a change that edits does not count yet. The number of ranges is compared
    // as well because zpCMapAddCodespace changes neither edits nor cacheStale.
    current = at < values->chain.size() && values->chain[at].cmap == c && !c->cacheStale &&
              values->chain[at].edits == c->edits && values->chain[at].rangeCount == c->rangeCount;
    ++at;
    return !current;
  });
  // The lengths must agree too: a chain that has lost its last parent matches in each step but
  // ends early.
  return current && at == values->chain.size();
}

// The codes by value of the CMap, made (again) when missing or out of date; NULL without memory.
const ZPCMapValues* valuesOf(ZPCMap* cmap, ZPFont* font) {
  if (valuesCurrent(cmap)) return cmap->values;
  delete cmap->values;
  cmap->values = nullptr;
  auto* values = new (std::nothrow) ZPCMapValues;
  if (!values) return nullptr;
  try {
    // The codes come from this CMap's own ranges, but their values are looked up through the
    // parents as well. The snapshot of the whole chain below is kept for this reason.
    forRangeCodes(cmap, [&](uint32_t code) {
      uint32_t key = 0;
      if (reverseKey(cmap, font, code, &key)) values->codes.emplace_back(key, static_cast<int32_t>(code));
      return false;
    });
    // A stable sort keeps codes of equal value in the order of the ranges, the order that the
    // direct scan in zpCMapFindCodes gives.
    std::stable_sort(values->codes.begin(), values->codes.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    // Read after the scan: the look-ups refresh the caches of the chain, which counts as an edit.
    forChain(cmap, [&](ZPCMap* c) {
      values->chain.push_back({c, c->edits, c->rangeCount});
      return false;
    });
  } catch (const std::bad_alloc&) {
    delete values;
    return nullptr;
  }
  cmap->values = values;
  return values;
}

}  // namespace

// The caller's array needs ZP_CMAP_REVERSE_CODES + 1 slots, the last one for the closing -1. The
// first CMap in the chain that has codes for the value gives the answer, and its parents are then
// not asked.
int zpCMapFindCodes(ZPCMap* cmap, ZPFont* font, uint32_t value, int32_t* codes) {
  if (!codes) return 0;
  int n = 0;
  forChain(cmap, [&](ZPCMap* c) {
    if (const ZPCMapValues* values = valuesOf(c, font)) {
      auto it = std::lower_bound(values->codes.begin(), values->codes.end(), value,
                                 [](const auto& entry, uint32_t v) { return entry.first < v; });
      for (; it != values->codes.end() && it->first == value && n < ZP_CMAP_REVERSE_CODES; ++it)
        codes[n++] = it->second;
    } else {
      // Without memory for the sorted table the codes are tried one by one: slower, with the same
      // result.
      forRangeCodes(c, [&](uint32_t code) {
        uint32_t key = 0;
        if (reverseKey(c, font, code, &key) && key == value) codes[n++] = static_cast<int32_t>(code);
        return n >= ZP_CMAP_REVERSE_CODES;
      });
    }
    return n > 0;
  });
  codes[n] = -1;
  return n;
}

// Replaces the values in the array by the codes that map to them, so the array needs
// ZP_CMAP_REVERSE_CODES + 1 slots however few values it brings.
int zpCMapReverseMapArray(ZPCMap* cmap, ZPFont* font, int32_t* values) {
  if (!values) return 0;
  // The codes are collected apart, since writing them at once would overwrite values not read yet.
  std::vector<int32_t> found;
  for (int i = 0; values[i] != -1 && i < ZP_CMAP_REVERSE_CODES; ++i) {
    int32_t codes[ZP_CMAP_REVERSE_CODES + 1];
    zpCMapFindCodes(cmap, font, static_cast<uint32_t>(values[i]), codes);
    for (int k = 0; codes[k] != -1; ++k) {
      // Two values may lead to the same code, which is then kept once, at its first place.
      if (std::find(found.begin(), found.end(), codes[k]) != found.end()) continue;
      if (found.size() >= ZP_CMAP_REVERSE_CODES) {
        dvkTrace(__FILE__, __LINE__, "zpCMapReverseMapArray has too many mappings\n");
        break;
      }
      found.push_back(codes[k]);
    }
  }
  std::copy(found.begin(), found.end(), values);
  values[found.size()] = -1;
  return static_cast<int>(found.size());
}

// ---- Tests -------------------------------------------------------------------------------------

int zpCMapIsManyToOne(ZPCMap* cmap, ZPFont* font) {
  // Answers 1 when two one-byte codes give the same text and that text begins in the span 'A' to
  // 'z'. Repeats of other texts, such as spaces, do not count.
  if (!cmap) return 0;
  std::map<std::vector<uint32_t>, uint32_t> texts;
  for (uint32_t code = 0; code < 256; ++code) {
    if (!zpCMapCovers(cmap, code)) continue;
    // The raw look-up gives 0 for an empty text, where zpCMapLookup would put in the code and
    // could report a repeat that is not there.
    uint32_t values[9];
    int n = zpCMapLookupRaw(cmap, font, values, 9, code);
    // A lasting side effect on the font. The loop may return at a repeat before it reaches later
    // codes, so the flag speaks for the codes tried up to then.
    if (n == 1 && values[0] >= 256 && font) font->toUnicodeBeyondLatin1 = 1;
    if (n < 1 || values[0] < 'A' || values[0] > 'z') continue;
    if (!texts.try_emplace(std::vector<uint32_t>(values, values + n), code).second) return 1;
  }
  return 0;
}

int zpCMapIsUnicodeOrdering(ZPCMap* cmap) {
  if (!cmap) return 0;
  // The record's own system info goes before the one in the CMap's dictionary.
  ZPDict* info = cmap->cidSystemInfo;
  if (!info) info = zpDictProbeDict(cmap->cmapDict, "CIDSystemInfo");
  ZPObj* value = zpDictProbe(info, "Ordering");
  if (!value || value->kind != ZPOBJ_STRING) return 0;
  size_t n = 0;
  const char* ordering = zpObjGetString(value, &n);
  // The length is compared as well, so a longer ordering that merely begins with these letters
  // does not match.
  return ordering && n == 3 && (memcmp(ordering, "UCS", 3) == 0 || memcmp(ordering, "XXX", 3) == 0);
}
