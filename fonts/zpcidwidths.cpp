// Widths of CID fonts: reading W, DW and DW2, the width of a code, widths added by editing, the
// zero width of mark characters, and the writer of W arrays.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>
#include "document/zpdocapi.h"
#include "fonts/zpcidfont.h"
#include "fonts/zpcmap.h"
#include "fonts/zpfont.h"
#include "fonts/zptruetype.h"
#include "fonts/zpunicode.h"
#include "pdf/zpfarray.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfobject.h"
#include "pdf/zpobjarray.h"
#include "runtime/diag.h"
#include "runtime/dvkbuffer.h"
#include "runtime/dvkchainbuff.h"
#include "runtime/gstr.h"

namespace {

// Mark characters (combining marks and dependent vowel signs), as ranges in ascending order.
struct MarkRange {
  // Both ends are inclusive, so a single character is written with low equal to high.
  uint16_t low, high;
};
// The ranges must stay sorted and must not overlap, because zpUnicodeIsMark searches them by
// halving on the high end. A range put in the wrong place would hide itself or its neighbours from
// the search.
constexpr MarkRange kMarks[] = {
    {0x0591, 0x05B8}, {0x05BB, 0x05BD}, {0x05BF, 0x05BF}, {0x05C1, 0x05C2}, {0x05C4, 0x05C5}, {0x05C7, 0x05C7},
    {0x0610, 0x0615}, {0x064B, 0x065E}, {0x0670, 0x0670}, {0x06D6, 0x06DC}, {0x06DF, 0x06E4}, {0x06E7, 0x06E8},
    {0x06EA, 0x06ED}, {0x0730, 0x074A}, {0x07A6, 0x07B0}, {0x0901, 0x0903}, {0x093C, 0x093C}, {0x093E, 0x094D},
    {0x0951, 0x0954}, {0x0962, 0x0963}, {0x0981, 0x0983}, {0x09BC, 0x09BC}, {0x09BE, 0x09C4}, {0x09C7, 0x09C8},
    {0x09CB, 0x09CD}, {0x09D7, 0x09D7}, {0x09E2, 0x09E3}, {0x0A3C, 0x0A3C}, {0x0A3E, 0x0A42}, {0x0A47, 0x0A48},
    {0x0A4B, 0x0A4D}, {0x0A70, 0x0A71}, {0x0A81, 0x0A83}, {0x0ABC, 0x0ABC}, {0x0ABE, 0x0AC5}, {0x0AC7, 0x0AC9},
    {0x0ACB, 0x0ACD}, {0x0AE2, 0x0AE3}, {0x0B01, 0x0B03}, {0x0B3C, 0x0B3C}, {0x0B3E, 0x0B43}, {0x0B47, 0x0B48},
    {0x0B4B, 0x0B4D}, {0x0B56, 0x0B57}, {0x0B82, 0x0B82}, {0x0BBE, 0x0BC2}, {0x0BC6, 0x0BC8}, {0x0BCA, 0x0BCD},
    {0x0BD7, 0x0BD7}, {0x0C01, 0x0C03}, {0x0C3E, 0x0C44}, {0x0C46, 0x0C4D}, {0x0C55, 0x0C56}, {0x0C82, 0x0C83},
    {0x0CBC, 0x0CBC}, {0x0CBE, 0x0CC4}, {0x0CC6, 0x0CC8}, {0x0CCA, 0x0CCD}, {0x0CD5, 0x0CD6}, {0x0D02, 0x0D03},
    {0x0D3E, 0x0D43}, {0x0D46, 0x0D48}, {0x0D4A, 0x0D4D}, {0x0D57, 0x0D57}, {0x0D82, 0x0D83}, {0x0DCA, 0x0DCA},
    {0x0DCF, 0x0DD0}, {0x0DD4, 0x0DD4}, {0x0DD6, 0x0DD6}, {0x0DD8, 0x0DD9}, {0x0DDB, 0x0DDB}, {0x0DDE, 0x0DDF},
    {0x0DF2, 0x0DF3}, {0x0E31, 0x0E31}, {0x0E33, 0x0E3A}, {0x0E47, 0x0E4E}, {0x0EB1, 0x0EB1}, {0x0EB3, 0x0EB9},
    {0x0EBB, 0x0EBC}, {0x0EC8, 0x0ECD}, {0x0F18, 0x0F19}, {0x0F35, 0x0F35}, {0x0F37, 0x0F37}, {0x0F39, 0x0F39},
    {0x0F3E, 0x0F3F}, {0x0F71, 0x0F84}, {0x0F86, 0x0F87}, {0x0F90, 0x0FBC}, {0x17B6, 0x17CB}, {0x17CD, 0x17D2},
    {0x17DD, 0x17DD}, {0x19B5, 0x19B7}, {0x19BA, 0x19BA}, {0x25CC, 0x25CC},
};

// A W item as a number (references resolved); false when it is none.
bool numberAt(ZPDoc* doc, ZPArray* array, int32_t i, double* out) {
  ZPObj* item = zpArrayGet(array, i);
  // A reference is followed one step, and what it leads to must itself be a number.
  if (item && item->kind == ZPOBJ_REF) item = zpDocGetObj(doc, item->payload.ref);
  if (!item || (item->kind != ZPOBJ_INT && item->kind != ZPOBJ_REAL)) return false;
  *out = item->kind == ZPOBJ_INT ? static_cast<double>(item->payload.i) : item->payload.f;
  // An infinite or NaN real counts as no number, so the group walks stop at it as they do at junk.
  return std::isfinite(*out);
}

// NULL tells walkGroups and the W2 walk that the group is in range form, so anything but an array,
// direct or by reference, sends them on to read plain numbers.
ZPArray* arrayAt(ZPDoc* doc, ZPArray* array, int32_t i) {
  ZPObj* item = zpArrayGet(array, i);
  if (item && item->kind == ZPOBJ_REF) item = zpDocGetObj(doc, item->payload.ref);
  return item && item->kind == ZPOBJ_ARRAY ? item->payload.array : nullptr;
}

int16_t widthValue(double w) { return static_cast<int16_t>(std::clamp(std::trunc(w), -32768.0, 32767.0)); }

// Walks the groups of a W array: fn(index of the first item, list array or NULL) for each, at most
// ZP_CID_MAX_WIDTH_GROUPS. The walk ends at the first item that starts no group: a W array that
// runs on with junk keeps the groups before it.
template <typename Fn>
int walkGroups(ZPDoc* doc, ZPArray* array, Fn&& fn) {
  // For [1 [500 600] 10 20 700] the calls are fn(0, list) and fn(2, nullptr), and the result is 2.
  // The callback gets an index and not the numbers, so it reads them again itself.
  int32_t n = zpArrayGetCount(array);
  int groups = 0;
  for (int32_t i = 0; i < n && groups < ZP_CID_MAX_WIDTH_GROUPS;) {
    double first;
    if (!numberAt(doc, array, i, &first)) break;
    // The second item decides the form: an array makes a group of two items, a number a group of
    // three.
    if (ZPArray* list = arrayAt(doc, array, i + 1)) {
      fn(i, list);
      i += 2;
    } else {
      double high, width;
      // An incomplete range at the end, such as "10 20" with no width, ends the walk before fn
      // sees it, so a callback may count on its numbers being there.
      if (!numberAt(doc, array, i + 1, &high) || !numberAt(doc, array, i + 2, &width)) break;
      fn(i, nullptr);
      i += 3;
    }
    ++groups;
  }
  return groups;
}

ZPDoc* fontDoc(ZPFont* font) { return font && font->dict ? font->dict->doc : nullptr; }

}  // namespace

int zpUnicodeIsMark(uint32_t unicode) {
  // The span 0xE000 to 0xF900 is answered before the table is searched; it takes in the blank
  // marker 0xE001.
  if (unicode >= 0xE000 && unicode <= 0xF900) return 1;
  // Finds the first range that does not end below the character; the character is a mark if that
  // range has also begun. For 0x05B9 this is {0x05BB, 0x05BD}, whose low end is above it, so the
  // answer is 0.
  auto it = std::lower_bound(std::begin(kMarks), std::end(kMarks), unicode,
                             [](const MarkRange& r, uint32_t u) { return r.high < u; });
  return it != std::end(kMarks) && it->low <= unicode ? 1 : 0;
}

int zpWidthArrayCountGroups(ZPArray* array) {
  // Uses the same walk as the loader, so the count is an upper bound for the records that the
  // loader makes.
  return array ? walkGroups(array->doc, array, [](int32_t, ZPArray*) {}) : 0;
}

ZPCidWidths* zpCidWidthListCreate(ZPDoc* doc, uint32_t firstCid, ZPArray* array) {
  // NULL means that there is no record to keep, be it for a bad start, an empty list or lack of
  // memory. The caller leaves the group out in each of these cases.
  if (!doc || firstCid > ZP_CID_MAX) return nullptr;
  // CIDs end at 65535: a longer list gives its widths up to there.
  int32_t count = std::min<int32_t>(zpArrayGetCount(array), static_cast<int32_t>(ZP_CID_MAX - firstCid + 1));
  if (count < 1) return nullptr;
  // The widths run on past the end of the struct. The memory belongs to the file's pool, so
  // nothing here frees a record one by one.
  auto* list = static_cast<ZPCidWidths*>(dvkChainAlloc(zpDocFile(doc)->pool, sizeof(ZPCidWidths) + sizeof(int16_t) * count));
  if (!list) return nullptr;
  list->first = static_cast<uint16_t>(firstCid);
  // With firstCid 65534 and five widths, count has been cut to 2 and last is 65535, so the 16-bit
  // field does not wrap.
  list->last = static_cast<uint16_t>(firstCid + count - 1);
  list->count = count;
  for (int32_t i = 0; i < count; ++i) {
    double w = 0;
    // An item that is not a number leaves w at 0 and keeps its slot, so the widths after it stay
    // with their CIDs.
    numberAt(doc, array, i, &w);
    list->widths[i] = widthValue(w);
  }
  return list;
}

// Can be run again on the same font: it resets the widths, the defaults and the cache before
// reading the dictionary. zpFontFlushAddedWidths depends on this after it has extended W.
int zpCidFontLoadWidths(ZPDoc* doc, ZPFont* font) {
  if (!font || !font->dict) return DVK_ERR_INVALID_ARG;
  if (!doc) doc = fontDoc(font);
  ZPDict* dict = font->dict;
  // Set first, so that a DW that is missing, not a number or not finite leaves the 1000 in force.
  font->defaultWidth = 1000;
  if (ZPObj* dw = zpDictProbe(dict, "DW"); dw && (dw->kind == ZPOBJ_INT || dw->kind == ZPOBJ_REAL)) {
    float w = zpObjGetReal(dw);
    if (std::isfinite(w)) font->defaultWidth = w;
  }
  // dw2[0] is the vertical origin and dw2[1] the vertical advance, which is how
  // zpCidFontGetVerticalMetrics hands them out. The pair from DW2 is taken whole or not at all.
  font->dw2[0] = 800;
  font->dw2[1] = -1000;
  if (ZPObj* dw2 = zpDictProbe(dict, "DW2"); dw2 && dw2->kind == ZPOBJ_ARRAY) {
    double v0, v1;
    if (numberAt(doc, dw2->payload.array, 0, &v0) && numberAt(doc, dw2->payload.array, 1, &v1)) {
      font->dw2[0] = static_cast<float>(v0);
      font->dw2[1] = static_cast<float>(v1);
    }
  }
  // Zero marks an empty cache slot. Widths cached from an earlier W must go, since
  // zpCidFontGetWidth asks the cache before the records.
  memset(font->cidWidthCache, 0, sizeof font->cidWidthCache);
  font->cidWidths = nullptr;
  font->cidWidthCount = font->cidWidthCapacity = 0;

  ZPObj* w = zpDictProbe(dict, "W");
  ZPArray* array = w && w->kind == ZPOBJ_ARRAY ? w->payload.array : nullptr;
  int groups = array ? zpWidthArrayCountGroups(array) : 0;
  // Without groups the font has no records, and look-ups fall through to the added widths and then
  // to the default.
  if (groups == 0) return 0;
  // Sized by the counting walk. The second walk adds at most one record per group, so kept cannot
  // pass groups.
  auto** records = static_cast<ZPCidWidths**>(dvkChainAlloc(zpDocFile(doc)->pool, sizeof(ZPCidWidths*) * groups));
  if (!records) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  int32_t kept = 0;
  walkGroups(doc, array, [&](int32_t i, ZPArray* list) {
    double first = 0, high = 0, width = 0;
    numberAt(doc, array, i, &first);
    // Drops this group alone; the walk goes on to the next one.
    if (first < 0 || first > static_cast<double>(ZP_CID_MAX)) return;  // no CID
    ZPCidWidths* record = nullptr;
    if (list) {
      record = zpCidWidthListCreate(doc, static_cast<uint32_t>(first), list);
    } else {
      numberAt(doc, array, i + 1, &high);
      numberAt(doc, array, i + 2, &width);
      if (high < first) return;  // a reversed range holds no CID
      // A range needs just the one width that the struct itself holds.
      record = static_cast<ZPCidWidths*>(dvkChainAlloc(zpDocFile(doc)->pool, sizeof(ZPCidWidths)));
      if (!record) return;
      record->first = static_cast<uint16_t>(first);
      // A range that runs past the last CID is cut there, so the value fits the 16-bit field.
      record->last = static_cast<uint16_t>(std::min<double>(high, static_cast<double>(ZP_CID_MAX)));
      // A count of 1 tells zpCidWidthFind to use widths[0] for the whole span. A list of one width
      // has the same shape, and there first equals last.
      record->count = 1;
      record->widths[0] = widthValue(width);
    }
    if (record) records[kept++] = record;
  });
  // The font is given the array when it is filled, together with the number of records kept, which
  // may be below the number of groups.
  font->cidWidths = records;
  font->cidWidthCount = font->cidWidthCapacity = kept;
  return 0;
}

int zpCidWidthFind(ZPFont* font, uint32_t cid, int* zeroOut) {
  if (!font) return -1;
  // Records are searched in the order of W, so where two groups hold the same CID the earlier one
  // wins.
  for (int32_t i = 0; i < font->cidWidthCount; ++i) {
    const ZPCidWidths* r = font->cidWidths[i];
    if (!r || cid < r->first || cid > r->last) continue;
    // In a list record that starts at CID 10, CID 11 reads widths[1]; a range record gives
    // widths[0] for the whole span.
    int width = r->count == 1 ? r->widths[0] : r->widths[cid - r->first];
    // A width of 0 stored here still reads as "not cached". The next look-up therefore comes back
    // to this function, which is what lets it report the zero through zeroOut again.
    if (cid < ZPFONT_CODES) font->cidWidthCache[cid] = width;
    if (width == 0 && zeroOut) *zeroOut = 1;
    return width;
  }
  // Widths added by editing come after W and are not put in the cache.
  return zpFontGetAddedWidth(font, cid);
}

// The buffer holds triples of 32-bit integers: code, code again, width. The first triple that
// matches gives the width, and -1 means none.
int zpFontGetAddedWidth(ZPFont* font, uint32_t cid) {
  if (!font || !font->addedWidths) return -1;
  int64_t n = dvkBufferGetLength(font->addedWidths) / static_cast<int64_t>(3 * sizeof(int32_t));
  const auto* triples = reinterpret_cast<const int32_t*>(dvkBufferGetData(font->addedWidths));
  for (int64_t i = 0; i < n; ++i) {
    if (static_cast<uint32_t>(triples[3 * i]) == cid) return triples[3 * i + 2];
  }
  return -1;
}

int zpCidFontGetWidth(ZPFont* font, uint32_t code, int* notFoundOut, int* zeroOut) {
  if (!font) return 0;
  if (code == 0xE001) {
    // The blank marker stands for a space: the font's own space code.
    int32_t space = zpFontUnicodeToCode(font, 0x20, 1);
    code = space >= 0 && space != 0xE001 ? static_cast<uint32_t>(space) : 32;
  }
  // The key is what W is searched by. It starts as the code, may become the code's Unicode value,
  // and is then taken through the encoding CMap, in that order.
  uint32_t key = code;
  if (font->widthsByUnicode) key = zpFontCodeToUnicode(font, code);
  if (font->encodingCMap) {
    uint32_t cid = key;
    // A key that the CMap does not map comes back unchanged, so cid holds a usable number either
    // way.
    zpCMapLookup(font->encodingCMap, font, &cid, 1, key);
    key = cid;
  }
  // Cached widths are nonzero, so this early return has no zero to report through zeroOut.
  if (key < ZPFONT_CODES && font->cidWidthCache[key] != 0) return font->cidWidthCache[key];
  int width = zpCidWidthFind(font, key, zeroOut);
  if (width >= 0) return width;
  // A mark in a font whose program may not know it takes no room; the program decides otherwise.
  if (!font->rawFont && zpUnicodeIsMark(zpFontCodeToUnicode(font, code))) {
    if (zeroOut) *zeroOut = 1;
    return 0;
  }
  // Tells the caller that the width is the default and not the font's own statement;
  // zpFontAddCidWidth adds a width on this sign alone.
  if (notFoundOut) *notFoundOut = 1;
  return static_cast<int>(font->defaultWidth);
}

// Returns 1 when W2 gives the metrics and 0 when they come from the defaults; the outputs that
// were asked for are filled in both cases. The CID is used as it is, with no CMap applied.
int zpCidFontGetVerticalMetrics(ZPFont* font, uint32_t cid, float* w1y, float* vx, float* vy) {
  if (!font) return 0;
  ZPDoc* doc = fontDoc(font);
  ZPDict* descendant = zpFontDictGetDescendant(font->dict);
  ZPObj* w2 = zpDictProbe(descendant ? descendant : font->dict, "W2");
  ZPArray* array = w2 && w2->kind == ZPOBJ_ARRAY ? w2->payload.array : nullptr;
  double found[3];
  bool hit = false;
  // Groups as in W, with triples in place of widths; the walk ends at the first malformed group
  // and after ZP_CID_MAX_WIDTH_GROUPS groups.
  int32_t n = zpArrayGetCount(array);
  for (int32_t i = 0, groups = 0; array && i < n && !hit && groups < ZP_CID_MAX_WIDTH_GROUPS; ++groups) {
    double first, last;
    if (!numberAt(doc, array, i, &first)) break;
    if (ZPArray* list = arrayAt(doc, array, i + 1)) {
      // A list has three numbers per CID. With first 100 and CID 102 the index is 6, and the list
      // must hold at least nine numbers. Working in double lets a CID below first give a negative
      // index instead of wrapping round.
      double index = (static_cast<double>(cid) - first) * 3;
      if (index >= 0 && index + 2 < zpArrayGetCount(list)) {
        int32_t at = static_cast<int32_t>(index);
        // A triple with an item that is no number is not a hit, and the search goes on with the
        // next group.
        hit = numberAt(doc, list, at, &found[0]) && numberAt(doc, list, at + 1, &found[1]) &&
              numberAt(doc, list, at + 2, &found[2]);
      }
      i += 2;
    } else {
      if (!numberAt(doc, array, i + 1, &last)) break;
      double triple[3];
      // The triple is read before the CID is compared, so a malformed group ends the walk even
      // when its range does not hold the CID.
      if (!numberAt(doc, array, i + 2, &triple[0]) || !numberAt(doc, array, i + 3, &triple[1]) ||
          !numberAt(doc, array, i + 4, &triple[2]))
        break;
      if (first <= cid && cid <= last) {
        std::copy(triple, triple + 3, found);
        hit = true;
      }
      i += 5;
    }
  }
  if (hit) {
    if (w1y) *w1y = static_cast<float>(found[0]);
    if (vx) *vx = static_cast<float>(found[1]);
    if (vy) *vy = static_cast<float>(found[2]);
    return 1;
  }
  // The defaults stand in the opposite order to a W2 triple: the advance is dw2[1] and the origin
  // height dw2[0].
  if (w1y) *w1y = font->dw2[1];
  if (vy) *vy = font->dw2[0];
  // Without an entry the origin lies in the middle of the glyph: a width of 500 gives a vx of 250.
  if (vx) {
    int w = zpCidWidthFind(font, cid, nullptr);
    *vx = static_cast<float>(w >= 0 ? w : font->defaultWidth) / 2;
  }
  return 0;
}

int zpFontAddCidWidth(ZPFont* font, uint32_t code, int width) {
  if (!font) return DVK_ERR_INVALID_ARG;
  int notFound = 0;
  // Called for its notFound answer alone. A code with a width in W, one added before, or a mark
  // taken as zero wide is left as it is.
  zpCidFontGetWidth(font, code, &notFound, nullptr);
  if (!notFound) return 0;
  if (!font->addedWidths && !(font->addedWidths = dvkBufferCreateX())) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  // This has the form of a W range that covers one code, so {65, 65, 500} can later be copied into
  // W number by number.
  int32_t triple[3] = {static_cast<int32_t>(code), static_cast<int32_t>(code), width};
  return dvkBufferAppend(font->addedWidths, triple, sizeof triple);
}

int zpFontFlushAddedWidths(ZPFont* font) {
  if (!font || !font->addedWidths) return 0;
  ZPDict* descendant = zpFontDictGetDescendant(font->dict);
  ZPDoc* doc = fontDoc(font);
  // With no descendant to write to, the added widths stay in the buffer and go on answering
  // look-ups.
  if (!descendant || !doc) return 0;
  int64_t n = dvkBufferGetLength(font->addedWidths) / static_cast<int64_t>(3 * sizeof(int32_t));
  if (n > 0) {
    ZPObj* w = zpDictProbe(descendant, "W");
    ZPArray* array = w && w->kind == ZPOBJ_ARRAY ? w->payload.array : nullptr;
    if (!array) {
      array = zpArrayCreateInPool(doc, 0, zpDocFile(doc)->pool);
      if (!array || zpDictPutArray(descendant, "W", array)) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
    }
    const auto* triples = reinterpret_cast<const int32_t*>(dvkBufferGetData(font->addedWidths));
    // The triples are appended as a flat run of 3 * n integers, which the W walk reads back as n
    // ranges.
    for (int64_t i = 0; i < 3 * n; ++i) {
      ZPObj value{};
      if (int rc = zpArrayAppend(array, zpObjSetInt(triples[i], &value))) return rc;
    }
  }
  // The widths are in W now, and the reload below makes records of them.
  dvkBufferFree(font->addedWidths);
  font->addedWidths = nullptr;
  ZPDict* own = font->dict;
  // The loader reads W, DW and DW2 from font->dict, so the descendant takes its place for the
  // call. The font's own dictionary is put back before the result is returned, also on failure.
  font->dict = descendant;
  int rc = zpCidFontLoadWidths(doc, font);
  font->dict = own;
  return rc;
}

// The CID is the index into widths. A 0 means "no entry": it leaves a gap in W, and a reader uses
// DW there. A count of 0 is allowed and writes an empty W.
int zpCidWidthsWrite(ZPDoc* doc, ZPDict* dict, const int32_t* widths, int32_t count, int32_t defaultWidth) {
  if (!doc || !dict || (!widths && count > 0) || count < 0) return DVK_ERR_INVALID_ARG;
  // The W items in order: a number, or (list >= 0) the array of lists[list].
  struct Item {
    int32_t value;
    int32_t list;
  };
  std::vector<Item> items;
  std::vector<std::vector<int32_t>> lists;
  auto putList = [&](int32_t from, int32_t to) {
    items.push_back({from, -1});
    // The list is named by its index, which stays good while the vector of lists grows.
    items.push_back({0, static_cast<int32_t>(lists.size())});
    lists.emplace_back(widths + from, widths + to + 1);
  };
  auto putRange = [&](int32_t from, int32_t to, int32_t width) {
    items.insert(items.end(), {{from, -1}, {to, -1}, {width, -1}});
  };
  // The part from..to of a stretch that lies between ranges: a list, or a range when it ends the
  // widths and holds one width only.
  auto putPiece = [&](int32_t from, int32_t to) {
    // Happens when a range begins where the piece would, or ends the stretch.
    if (from > to) return;
    bool equal = std::all_of(widths + from, widths + to + 1, [&](int32_t w) { return w == widths[from]; });
    if (to == count - 1 && equal)
      putRange(from, to, widths[from]);
    else
      putList(from, to);
  };
  // Each pass takes one stretch s..e of nonzero widths. For {500, 600, 700, 700, 700, 700, 700,
  // 800} the result is 0 [500 600] 2 6 700 7 7 800: the five 700s form a range, the widths before
  // them a list, and the last one a range because it ends the widths.
  for (int32_t s = 0; s < count;) {
    if (widths[s] == 0) {
      ++s;
      continue;
    }
    int32_t e = s;
    while (e + 1 < count && widths[e + 1] != 0) ++e;
    int32_t pieceStart = s;
    for (int32_t r = s; r <= e;) {
      int32_t runEnd = r;
      while (runEnd + 1 <= e && widths[runEnd + 1] == widths[r]) ++runEnd;
      int32_t length = runEnd - r + 1;
      // Shorter runs stay inside the surrounding list. At the very end of the widths four equal
      // ones are enough.
      if (length >= 5 || (length >= 4 && runEnd == count - 1)) {
        // The widths waiting before the run go out first, which keeps the CIDs in W ascending.
        putPiece(pieceStart, r - 1);
        putRange(r, runEnd, widths[r]);
        pieceStart = runEnd + 1;
      }
      r = runEnd + 1;
    }
    putPiece(pieceStart, e);
    s = e + 1;
  }

  ZPArray* w = zpArrayCreateInPool(doc, 0, zpDocFile(doc)->pool);
  if (!w) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  for (const Item& item : items) {
    ZPObj value{};
    if (item.list >= 0) {
      const std::vector<int32_t>& list = lists[static_cast<size_t>(item.list)];
      ZPArray* array = zpArrayCreateInPool(doc, 0, zpDocFile(doc)->pool);
      if (!array) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
      for (int32_t width : list) {
        ZPObj v{};
        if (int rc = zpArrayAppend(array, zpObjSetInt(width, &v))) return rc;
      }
      zpObjSetArray(array, &value);
    } else {
      zpObjSetInt(item.value, &value);
    }
    if (int rc = zpArrayAppend(w, &value)) return rc;
  }
  // The dictionary is touched when the array is complete, so a failure while building leaves its
  // old W in place.
  if (int rc = zpDictPutArray(dict, "W", w)) return rc;
  return zpDictPutInt(dict, "DW", defaultWidth);
}

int zpCIDType2FontAddWidthsArray(ZPDoc* doc, ZPDict* cidDict, ZPFont* font) {
  if (!doc || !cidDict || !font) return DVK_ERR_INVALID_ARG;
  const ZPTTProgram* p = zpRawFontGetTTProgram(font->rawFont);
  if (!p || !p->metrics) {
    DVKERR(DVK_ERR_UNEXPECTED_FORMAT, "%s", zpGStrGet(nullptr, 0, "zpFontAddCidToGidMap font not truetype cid"));
    return DVK_ERR_UNEXPECTED_FORMAT;
  }
  // One width per CID: through the map when the font has one, else one per glyph.
  int32_t n = font->cidToGid ? font->cidToGidCount : p->numGlyphs;
  // The extra slot at the end stays 0. The last CID's width is therefore not the last of the
  // widths, and the special cases for the end in zpCidWidthsWrite do not apply to it.
  std::vector<int32_t> widths(static_cast<size_t>(n) + 1, 0);
  for (int32_t cid = 0; cid < n; ++cid) {
    int32_t glyph = font->cidToGid ? font->cidToGid[cid] : cid;
    // In a map, glyph 0 means that the CID has no glyph, so its width stays 0 and is left out of
    // W. Without a map, CID 0 is glyph 0 and gets its width.
    if (font->cidToGid && glyph <= 0) continue;
    // Rounded as the simple fonts' Widths are: a reader places glyphs by these numbers, and 277.8
    // written as 277 would draw every space short.
    if (glyph >= 0 && glyph < p->numGlyphs)
      widths[static_cast<size_t>(cid)] = static_cast<int32_t>(std::lround(p->metrics[2 * glyph]));
  }
  return zpCidWidthsWrite(doc, cidDict, widths.data(), n + 1, 1000);
}
