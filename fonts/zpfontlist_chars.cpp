// The characters a font, or a set of fonts, can show; glyph names of codes.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>
#include "fonts/zpfont.h"
#include "fonts/zpfontlist.h"
#include "fonts/zprawfont.h"
#include "fonts/zpttglyph.h"
#include "pdf/zpfdict.h"
#include "runtime/diag.h"
#include "runtime/dvkmalloc.h"

namespace {

// One past the largest 16-bit value; it bounds both the cmap walks and the CID loops.
constexpr uint32_t kCodeLimit = 0x10000;

// A new array of the values (tag given); NULL for none, with *n 0.
ichar* toArray(const std::vector<ichar>& values, int32_t* n, const char* tag) {
  // The count is zeroed before anything can fail, so a NULL result goes with a count of 0, whether
  // there were no values or the allocation failed.
  if (n) *n = 0;
  if (values.empty()) return nullptr;
  auto* out = static_cast<ichar*>(dvkMalloc(values.size() * sizeof(ichar), tag));
  if (!out) {
    DVKERR(DVK_ERR_NO_MEMORY, "%s", tag);
    return nullptr;
  }
  memcpy(out, values.data(), values.size() * sizeof(ichar));
  if (n) *n = static_cast<int32_t>(values.size());
  return out;
}

// A symbol font whose cmap lies in the F000 area maps the single-byte codes: fold the values down.
template <typename Fold>
void foldSymbolArea(std::vector<uint32_t>& codes, Fold fold) {
  // Folding needs 1 to 255 codes, all of them F000 or above; a single lower code leaves the whole
  // set as it is. With the callers' mask of FF, F041 becomes 41.
  if (codes.empty() || codes.size() >= 256) return;
  for (uint32_t code : codes)
    if (code <= 0xEFFF) return;
  fold();
}

// Per code of the program's cmap: the glyph id. Format-4 segments where the program has them,
// else the glyph-code table; every index into the tables checked against their sizes.
struct CmapWalk {
  // Parallel to glyphs: entry i of one belongs to entry i of the other, so codes may be changed in
  // place but not removed or reordered alone.
  std::vector<uint32_t> codes;
  std::vector<uint32_t> glyphs;
};

// The program must not be NULL; both callers test it first. Codes come out in segment order, or
// ascending from the glyph-code table, and code 0 is skipped on the segment path.
CmapWalk walkCmap(ZPRawFont* program) {
  CmapWalk walk;
  const ZPTrueTypeTables& t = program->trueType;
  if (t.segCount > 0 && t.startCount && t.endCount) {
    for (int32_t i = 0; i < t.segCount; i++) {
      uint32_t start = t.startCount[i], end = t.endCount[i];
      if (end < start) continue;
      int32_t delta = t.idDelta ? t.idDelta[i] : 0;
      uint16_t rangeOffset = t.idRangeOffset && i < t.idRangeOffsetCount ? t.idRangeOffset[i] : 0;
      // The counter is 32 bits wide, so a segment ending at FFFF stops at 10000 instead of
      // wrapping round to 0.
      for (uint32_t code = start; code <= end && code < kCodeLimit; code++) {
        if (code == 0) continue;
        uint32_t glyph;
        if (rangeOffset == 0) {
          // The sum is taken modulo 65536, which makes negative deltas work: code 65 with delta
          // -29 gives glyph 36.
          glyph = (code + static_cast<uint32_t>(delta)) & 0xFFFF;
        } else {
          // The offset counts bytes from the segment's own slot in idRangeOffset, and the glyph
          // ids follow in the same array. Segment 2 with offset 8 and the fourth code of its range
          // reads index 2 + 4 + 3 = 9.
          int64_t index = static_cast<int64_t>(i) + rangeOffset / 2 + (code - start);
          uint32_t entry = index < t.idRangeOffsetCount ? t.idRangeOffset[index] : 0;
          // An entry of 0 means no glyph, so the delta is not added to it; an index past the array
          // is treated the same way.
          glyph = entry ? (entry + static_cast<uint32_t>(delta)) & 0xFFFF : 0;
        }
        walk.codes.push_back(code);
        walk.glyphs.push_back(glyph);
      }
    }
  } else if (t.glyphCodes) {
    for (int32_t code = 0; code < t.glyphCodeCount && code < static_cast<int32_t>(kCodeLimit); code++) {
      uint16_t glyph = t.glyphCodes[code];
      if (glyph == 0 || glyph == 0xFFFF) continue;
      walk.codes.push_back(static_cast<uint32_t>(code));
      walk.glyphs.push_back(glyph);
    }
  }
  return walk;
}

bool hasCharProc(ZPDict* charProcs, const char* name) { return charProcs && name && zpDictProbe(charProcs, name); }

// A missing or empty name counts as .notdef, so callers can pass a glyphNames slot without testing
// it.
bool isNotdef(const char* name) { return !name || !*name || strcmp(name, ".notdef") == 0; }

// Type 1 and CFF programs: codes whose glyph the program draws.
std::vector<ichar> simpleCodes(ZPFont* font, ZPRawFont* program) {
  std::vector<ichar> values;
  for (int code = 0; code < ZPFONT_CODES; code++) {
    const char* name = font->glyphNames[code];
    if (isNotdef(name)) continue;
    // Without a CharStrings dictionary there is nothing to check against, and every code with a
    // real glyph name is accepted.
    if (!program->charStrings || zpDictProbe(program->charStrings, name)) values.push_back(static_cast<ichar>(code));
  }
  return values;
}

std::vector<ichar> type3Codes(ZPFont* font) {
  std::vector<ichar> values;
  // With no CharProcs the result is empty, since hasCharProc rejects every name for a NULL
  // dictionary.
  ZPDict* charProcs = font->dict ? zpDictProbeDict(font->dict, "CharProcs") : nullptr;
  for (int code = 0; code < ZPFONT_CODES; code++) {
    const char* name = font->glyphNames[code];
    if (!isNotdef(name) && hasCharProc(charProcs, name)) values.push_back(static_cast<ichar>(code));
  }
  dvkErrorClear();
  return values;
}

// CIDs 1 to FFFF whose glyph the program has: a CFF program through its CID list, a TrueType one
// through its CIDToGIDMap (identity without one) and its glyph count.
std::vector<ichar> cidCodes(ZPFont* font, ZPRawFont* program) {
  std::vector<ichar> values;
  if (program->kind == ZPRAW_KIND_CIDTYPE0 || program->kind == ZPRAW_KIND_TYPE1C) {
    // Marking CIDs in a table yields them ascending and once each, whatever the order of the
    // program's list: 5, 3, 5 comes out as 3, 5.
    std::vector<bool> present(kCodeLimit, false);
    for (int32_t i = 0; program->cidList && i < program->cidCount; i++)
      if (program->cidList[i] > 0 && program->cidList[i] < kCodeLimit) present[program->cidList[i]] = true;
    for (uint32_t cid = 1; cid < kCodeLimit; cid++)
      if (present[cid]) values.push_back(static_cast<ichar>(cid));
    return values;
  }
  int32_t glyphs = program->trueType.numGlyphs;
  for (uint32_t cid = 1; cid < kCodeLimit; cid++) {
    int64_t gid = cid;
    // A CID past the end of the map gets -1 and is dropped by the range test below. With a map of
    // 100 entries, CID 99 is looked up and CID 100 is not.
    if (font->cidToGid) gid = static_cast<int64_t>(cid) < font->cidToGidCount ? font->cidToGid[cid] : -1;
    if (gid >= 0 && gid < glyphs) values.push_back(static_cast<ichar>(cid));
  }
  return values;
}

}  // namespace

ichar* zpFontEditGetTrueTypeMappableChars(ZPFont* font, ZPRawFont* program, int32_t* n) {
  if (n) *n = 0;
  if (!program) return nullptr;
  const ZPTrueTypeTables& t = program->trueType;
  CmapWalk walk = walkCmap(program);
  // Only a program with neither segments nor a glyph-code table is traced here; a cmap that merely
  // yields no codes goes on and ends as NULL from toArray.
  if (walk.codes.empty() && !(t.segCount > 0) && !t.glyphCodes) {
    dvkTrace(__FILE__, __LINE__, "Got a font with %d glyphs and NULL char codes!!\n", t.numGlyphs);
    return nullptr;
  }
  std::vector<uint32_t> codes;
  for (size_t i = 0; i < walk.codes.size(); i++) {
    // With segments, the glyph the font's own look-up gives decides; it must exist.
    uint32_t glyph = t.segCount > 0 && font ? static_cast<uint32_t>(zpTTCodeToGlyph(font, program, walk.codes[i], nullptr))
                                            : walk.glyphs[i];
    // Compared as 64-bit signed values: a look-up result of -1 would have become 4294967295 and so
    // fails the test.
    if (static_cast<int64_t>(glyph) < t.numGlyphs) codes.push_back(walk.codes[i]);
  }
  dvkErrorClear();
  // Folding comes after the filter because the glyph look-up above needs the codes as the cmap has
  // them.
  foldSymbolArea(codes, [&] {
    for (uint32_t& code : codes) code &= 0xFF;
  });
  std::vector<ichar> values(codes.begin(), codes.end());
  return toArray(values, n, "zpFontEditGetTrueTypeMappableChars");
}

uint16_t* zpTrueTypeGetCmapPairs(ZPRawFont* program, int32_t* n) {
  if (n) *n = 0;
  if (!program) return nullptr;
  CmapWalk walk = walkCmap(program);
  // The codes are folded in place, which keeps them aligned with walk.glyphs for the pairing
  // below.
  foldSymbolArea(walk.codes, [&] {
    for (uint32_t& code : walk.codes) code &= 0xFF;
  });
  std::vector<std::pair<uint16_t, uint16_t>> pairs;
  for (size_t i = 0; i < walk.codes.size(); i++)
    pairs.emplace_back(static_cast<uint16_t>(walk.glyphs[i]), static_cast<uint16_t>(walk.codes[i]));
  // The stable sort leaves several codes of one glyph in the order the cmap walk met them.
  std::stable_sort(pairs.begin(), pairs.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  if (pairs.empty()) return nullptr;
  auto* out = static_cast<uint16_t*>(dvkMalloc(pairs.size() * 2 * sizeof(uint16_t), "zpTrueTypeGetCmapPairs"));
  if (!out) {
    DVKERR(DVK_ERR_NO_MEMORY, "zpTrueTypeGetCmapPairs");
    return nullptr;
  }
  for (size_t i = 0; i < pairs.size(); i++) {
    out[2 * i] = pairs[i].first;
    out[2 * i + 1] = pairs[i].second;
  }
  // The count is in pairs, not in uint16 values: 3 pairs fill 6 values and give 3.
  if (n) *n = static_cast<int32_t>(pairs.size());
  return out;
}

// Picks the way of listing by the kind of the font program. The array is newly allocated and the
// caller frees it; NULL with a count of 0 means nothing can be listed.
ichar* zpFontGetMappableChars(ZPFont* font, int32_t* n) {
  if (n) *n = 0;
  if (!font) return nullptr;
  ZPRawFont* program = zpFontGetRawFont(font, nullptr);
  dvkErrorClear();
  // Tested before the missing-program check, because Type 3 glyphs are found through the font's
  // own CharProcs and need no program.
  if (font->kind & ZPFONT_KIND_TYPE3) return toArray(type3Codes(font), n, "zpFontGetMappableChars");
  if (!program) return nullptr;
  switch (program->kind) {
    case ZPRAW_KIND_TYPE1:
    case ZPRAW_KIND_TYPE1C:
      if (font->kind & ZPFONT_KIND_CID) return toArray(cidCodes(font, program), n, "cid mappable chars array");
      return toArray(simpleCodes(font, program), n, "zpFontGetMappableChars");
    case ZPRAW_KIND_TYPE3:
      return toArray(type3Codes(font), n, "zpFontGetMappableChars");
    case ZPRAW_KIND_CIDTYPE0:
      return toArray(cidCodes(font, program), n, "cid mappable chars array");
    case ZPRAW_KIND_CIDTYPE2: {
      ichar* cids = toArray(cidCodes(font, program), n, "cid mappable chars array");
      if (cids) return cids;
      // Reached when no CID passed the glyph test; the values then come from the program's cmap
      // and are character codes, not CIDs.
      return zpFontEditGetTrueTypeMappableChars(font, program, n);
    }
    case ZPRAW_KIND_TRUETYPE:
      return zpFontEditGetTrueTypeMappableChars(font, program, n);
    default:
      return nullptr;
  }
}

ZPFontMappedChar* zpFontArrayGetMappedCharArray(ZPFont** fonts, int32_t count, int32_t* n) {
  if (n) *n = 0;
  if (!fonts || count <= 0) return nullptr;
  std::vector<ZPFontMappedChar> all;
  for (int32_t i = 0; i < count; i++) {
    int32_t got = 0;
    // A font that is NULL or yields nothing adds no records, and the remaining fonts are still
    // taken.
    ichar* values = zpFontGetMappableChars(fonts[i], &got);
    for (int32_t k = 0; values && k < got; k++) all.push_back({values[k], fonts[i]});
    free(values);
  }
  // A single font keeps its own order and any repeated values; only a merge of several is sorted
  // and thinned.
  if (count > 1) {
    // Each value once, shown by the first font (in the order given) that has it.
    std::stable_sort(all.begin(), all.end(), [](const auto& a, const auto& b) { return a.value < b.value; });
    // unique keeps the first record of each run, which the stable sort made the earliest font's.
    // Font A with 65, 66 and font B with 66, 67 give 65 and 66 from A and 67 from B.
    all.erase(std::unique(all.begin(), all.end(), [](const auto& a, const auto& b) { return a.value == b.value; }),
              all.end());
  }
  if (all.empty()) return nullptr;
  auto* out = static_cast<ZPFontMappedChar*>(
      dvkMalloc(all.size() * sizeof(ZPFontMappedChar), "zpFontArrayGetMappedCharArray mapChrs"));
  if (!out) {
    DVKERR(DVK_ERR_NO_MEMORY, "zpFontArrayGetMappedCharArray mapChrs");
    return nullptr;
  }
  memcpy(out, all.data(), all.size() * sizeof(ZPFontMappedChar));
  if (n) *n = static_cast<int32_t>(all.size());
  return out;
}

// The returned text belongs to the font and must not be freed. CID fonts, codes outside the table
// and .notdef give NULL.
const char* zpFontGetCodeGlyphName(ZPFont* font, int32_t code) {
  if (!font || (font->kind & ZPFONT_KIND_CID) || code < 0 || code >= ZPFONT_CODES) return nullptr;
  const char* name = font->glyphNames[code];
  return isNotdef(name) ? nullptr : name;
}

char* zpFontNameStripNumericPrefix(char* name) {
  if (!name) return name;
  size_t digits = 0;
  while (name[digits] >= '0' && name[digits] <= '9') digits++;
  // Needs at least one digit directly followed by a plus: "12+Arial" becomes "Arial", while
  // "ABCDEF+Arial", "+Arial" and "123" stay unchanged. The text moves within its own buffer, hence
  // memmove, and the extra 1 carries the terminator along.
  if (digits > 0 && name[digits] == '+') memmove(name, name + digits + 1, strlen(name + digits + 1) + 1);
  return name;
}
