// Conversion to CFF CID fonts: the glyph entries, the parts of the new program and the W array.
#include "fonts/zpcffcid.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "fonts/zpcff.h"
#include "fonts/zpcidfont.h"
#include "fonts/zpfont.h"
#include "fonts/zpfontlist.h"
#include "fonts/zpfontfile.h"
#include "fonts/zptruetype.h"
#include "fonts/zpttglyph.h"
#include "pdf/zpfdict.h"
#include "pdf/zpflate.h"
#include "pdf/zpfobject.h"
#include "pdf/zpfstream.h"
#include "pdf/zpstring.h"
#include "runtime/diag.h"
#include "runtime/dvkbuffer.h"
#include "runtime/dvkmalloc.h"
#include "runtime/zpmatrix.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Turns a parsed CFF program into a CID-keyed one in two stages. A sorted list of glyph entries,
// pointing into the source record's data, is collected first; the new file is then built from it
// as byte vectors, one for each part. Small writers encode numbers, operators and INDEXes, and the
// DICT functions combine them. Offsets are worked out from the sizes of the finished parts, so a
// part's encoding, its place in the size sums and its place in the final copy must change
// together. The source record has to outlive the entries, because charstrings are copied only when
// their INDEX is written.
constexpr int32_t kSidAdobe = 391, kSidIdentity = 392, kSidNotice = 393;
// Two-byte operators are held as this base plus their second byte, so one integer can name either
// kind; putOp splits them again.
constexpr int32_t kOpEscape = ZPCFFX_ESCAPE;

// Takes the shorter of two forms, so the length depends on the value: 1000 (0x03E8) becomes 28, 3,
// 232, while 40000 needs five bytes. Do not use it for a value that is filled in after the layout
// is fixed.
void putInt(Bytes& b, int32_t v) {
  if (v >= -32768 && v <= 32767) {
    b.insert(b.end(), {28, static_cast<uint8_t>(v >> 8 & 0xff), static_cast<uint8_t>(v & 0xff)});
  } else {
    uint32_t u = static_cast<uint32_t>(v);
    b.insert(b.end(), {29, static_cast<uint8_t>(u >> 24), static_cast<uint8_t>(u >> 16), static_cast<uint8_t>(u >> 8),
                       static_cast<uint8_t>(u)});
  }
}

// Spends five bytes even on 0. That constant length lets privateDict patch a value in place and
// lets the top DICT be measured before its offsets are known.
void putInt32(Bytes& b, int32_t v) {
  uint32_t u = static_cast<uint32_t>(v);
  b.insert(b.end(), {29, static_cast<uint8_t>(u >> 24), static_cast<uint8_t>(u >> 16), static_cast<uint8_t>(u >> 8),
                     static_cast<uint8_t>(u)});
}

// The "%g" text of a value, locale-free.
std::string gText(double v) {
  // Infinity and NaN have no form in a CFF real, so they are written as 0.
  if (!std::isfinite(v)) v = 0;
  char text[64];
  auto r = std::to_chars(text, text + sizeof text, v, std::chars_format::general, 6);
  return std::string(text, r.ptr);
}

// Packs the decimal text two nibbles to a byte after the prefix 30. For -0.5 the nibbles are e, 0,
// a, 5, f; a second f fills the last byte, giving 30, e0, a5, ff. Six significant digits survive.
void putReal(Bytes& b, double v) {
  std::string text = gText(v);
  std::vector<uint8_t> nibbles;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c >= '0' && c <= '9') nibbles.push_back(static_cast<uint8_t>(c - '0'));
    else if (c == '.') nibbles.push_back(0xa);
    else if (c == 'e' || c == 'E') {
      if (i + 1 < text.size() && text[i + 1] == '-') {
        // A negative exponent has a single nibble of its own, so the minus sign is consumed with
        // the e: 1e-05 gives 1, c, 0, 5.
        nibbles.push_back(0xc);
        ++i;
      } else {
        nibbles.push_back(0xb);
        // The plus sign has no nibble; it is skipped because b already means a positive exponent.
        if (i + 1 < text.size() && text[i + 1] == '+') ++i;
      }
    } else if (c == '-') nibbles.push_back(0xe);
  }
  nibbles.push_back(0xf);
  // The end nibble is doubled when the count is odd, since the loop below reads nibbles in pairs.
  if (nibbles.size() % 2) nibbles.push_back(0xf);
  b.push_back(30);
  for (size_t i = 0; i < nibbles.size(); i += 2) b.push_back(static_cast<uint8_t>(nibbles[i] << 4 | nibbles[i + 1]));
}

// In a DICT the operator comes after its operands, so callers write the numbers first and call
// this last.
void putOp(Bytes& b, int32_t op) {
  if (op >= kOpEscape) b.insert(b.end(), {12, static_cast<uint8_t>(op - kOpEscape)});
  else b.push_back(static_cast<uint8_t>(op));
}

// The DICT's FontMatrix, when it has one: 0 as an integer, other values as reals.
void putMatrix(Bytes& b, const ZPCffDictX* dict) {
  const ZPCffDictEntryX* e = zpCffDictXFind(dict, kOpEscape + 7);
  // With fewer than six operands nothing is written, and a reader then applies the CFF default
  // matrix of 0.001 scale.
  if (!e || e->count < 6) return;
  for (int i = 0; i < 6; ++i) {
    double v = dict->operands[e->first + i].value;
    if (v == 0) putInt(b, 0);
    else putReal(b, v);
  }
  putOp(b, kOpEscape + 7);
}

// The argument is the last offset of an INDEX, which is one more than its data length: 254 bytes
// of data give 255 and one-byte offsets, 255 bytes give 256 and two-byte offsets.
int offSizeFor(uint64_t lastOffset) {
  if (lastOffset < 0x100) return 1;
  if (lastOffset < 0x10000) return 2;
  if (lastOffset < 0x1000000) return 3;
  return 4;
}

// An INDEX; the offSize grows past the source's when the data needs it.
int putIndex(Bytes& b, const std::vector<std::pair<const uint8_t*, uint32_t>>& items, int minOffSize) {
  if (items.empty()) {
    b.insert(b.end(), {0, 0});
    return 0;
  }
  if (items.size() > 0xFFFF) {
    DVKERR(DVK_ERR_LIMIT_CHECK, "%s", "Index buffer");
    return DVK_ERR_LIMIT_CHECK;
  }
  // Starts at 1 because INDEX offsets count from the byte before the data; the sum is therefore
  // the last offset itself.
  uint64_t total = 1;
  for (const auto& item : items) total += item.second;
  if (total > 0xFFFFFFFFull) {
    DVKERR(DVK_ERR_LIMIT_CHECK, "%s", "Index buffer");
    return DVK_ERR_LIMIT_CHECK;
  }
  int offSize = std::max(std::clamp(minOffSize, 1, 4), offSizeFor(total));
  b.push_back(static_cast<uint8_t>(items.size() >> 8));
  b.push_back(static_cast<uint8_t>(items.size()));
  b.push_back(static_cast<uint8_t>(offSize));
  uint64_t offset = 1;
  auto putOffset = [&](uint64_t o) {
    for (int i = offSize - 1; i >= 0; --i) b.push_back(static_cast<uint8_t>(o >> (8 * i)));
  };
  putOffset(offset);
  // Each offset written here is the end of one item and the start of the next, so the last one
  // marks the end of the data.
  for (const auto& item : items) putOffset(offset += item.second);
  for (const auto& item : items) b.insert(b.end(), item.first, item.first + item.second);
  return 0;
}

// Collects pointers and lengths without copying, so the result is usable only while the record's
// data stays in place.
std::vector<std::pair<const uint8_t*, uint32_t>> slices(const ZPCffFont* f, const ZPCffSlice* s, int32_t n) {
  std::vector<std::pair<const uint8_t*, uint32_t>> items;
  for (int32_t i = 0; i < n; ++i) items.emplace_back(zpCffSliceBytes(f, s[i]), s[i].length);
  return items;
}

// The Private DICT of a written font DICT, with the offset of its local subroutines patched to
// the DICT's own length.
Bytes privateDict(const ZPCffFont* f, int32_t fd) {
  const ZPCffDictX* p = &f->privateDicts[fd];
  Bytes b;
  // The alignment zone arrays (BlueValues, OtherBlues and the two Family forms) are rounded to
  // integers; an operator missing from the source stays missing.
  for (int32_t op : {6, 7, 8, 9}) {
    const ZPCffDictEntryX* e = zpCffDictXFind(p, op);
    if (!e) continue;
    for (int32_t i = 0; i < e->count; ++i) putInt(b, static_cast<int32_t>(std::lround(p->operands[e->first + i].value)));
    putOp(b, op);
  }
  for (int32_t op : {10, 11}) {
    const ZPCffDictEntryX* e = zpCffDictXFind(p, op);
    if (!e || e->count < 1) continue;
    putReal(b, p->operands[e->first].value);
    putOp(b, op);
  }
  // Remembers where the Subrs operand begins, because its value is the length of this DICT,
  // unknown until the remaining entries are written.
  size_t subrsAt = b.size();
  putInt32(b, 0);
  putOp(b, 19);
  // A record width other than -1 replaces defaultWidthX in every font DICT; otherwise the source's
  // value is kept, or 0 when it has none. nominalWidthX below is not affected by the override.
  double defaultWidth = f->defaultWidth != -1 ? f->defaultWidth : zpCffDictXNumber(p, 20, 0, 0);
  putReal(b, defaultWidth);
  putOp(b, 20);
  putReal(b, zpCffDictXNumber(p, 21, 0, 0));
  putOp(b, 21);
  uint32_t length = static_cast<uint32_t>(b.size());
  // The + 1 steps over the prefix byte 29. The Subrs offset is relative to the start of the
  // Private DICT, so the DICT's length is right only while the local subroutine INDEX follows it
  // directly. That INDEX is written even when empty, so the offset has a target.
  for (int i = 0; i < 4; ++i) b[subrsAt + 1 + i] = static_cast<uint8_t>(length >> (8 * (3 - i)));
  return b;
}

// The top DICT with the four offsets.
Bytes topDict(const ZPCffFont* f, int32_t glyphs, bool notice, int32_t charset, int32_t charStrings,
              int32_t fdSelect, int32_t fdArray) {
  const ZPCffDictX* top = &f->topDict;
  Bytes b;
  // Registry, Ordering and Supplement come first: the ROS operator must open the top DICT of a
  // CID-keyed font.
  putInt(b, kSidAdobe);
  putInt(b, kSidIdentity);
  putInt(b, 0);
  putOp(b, kOpEscape + 30);
  putInt(b, glyphs);
  putOp(b, kOpEscape + 34);
  if (notice) {
    putInt(b, kSidNotice);
    putOp(b, 1);
  }
  if (const ZPCffDictEntryX* e = zpCffDictXFind(top, 5); e && e->count >= 4) {
    for (int i = 0; i < 4; ++i) putReal(b, top->operands[e->first + i].value);
    putOp(b, 5);
  }
  // The source's matrix is kept whatever its scale: the charstrings stay in the source's units,
  // and a standard matrix over them would draw every glyph at the wrong size.
  putMatrix(b, top);
  putInt32(b, charset);
  putOp(b, 15);
  putInt32(b, charStrings);
  putOp(b, 17);
  putInt32(b, fdSelect);
  putOp(b, kOpEscape + 37);
  putInt32(b, fdArray);
  putOp(b, kOpEscape + 36);
  return b;
}

// The Notice of the source when it is a string of its String INDEX (a standard string cannot be
// copied).
const ZPCffSlice* noticeString(const ZPCffFont* f) {
  double sid = zpCffDictXNumber(&f->topDict, 1, 0, -1);
  constexpr double kFirst = ZP_CFF_STANDARD_STRINGS;
  // A missing Notice arrives as -1 and fails the first test along with the standard strings. With
  // 391 standard strings, SID 393 is entry 2 of the source's String INDEX, and one past the
  // table's end gives null.
  if (sid < kFirst || sid - kFirst >= f->stringCount) return nullptr;
  return &f->strings[static_cast<int32_t>(sid - kFirst)];
}

// Finds the font DICT an entry takes its Private values and local subroutines from. Only the first
// entry uses the DICT of source glyph 0; for later entries 0 means no source glyph and gives DICT
// 0, as does an index outside FDSelect.
int32_t sourceFd(const ZPCffFont* f, const ZPCffCidGlyph& e, bool first) {
  if (!f->fdSelect || (!first && e.sourceGlyph == 0)) return 0;
  if (e.sourceGlyph < 0 || e.sourceGlyph >= f->fdSelectCount) return 0;
  return static_cast<int32_t>(f->fdSelect[e.sourceGlyph]);
}

int entryFail(int code, const char* message) {
  DVKERR(code, "%s", message);
  return code;
}

}  // namespace

int zpCffWriteInt(DVKBuffer* out, int32_t value) {
  Bytes b;
  putInt(b, value);
  return dvkBufferAppend(out, b.data(), b.size());
}

int zpCffWriteInt32(DVKBuffer* out, int32_t value) {
  Bytes b;
  putInt32(b, value);
  return dvkBufferAppend(out, b.data(), b.size());
}

int zpCffWriteReal(DVKBuffer* out, double value) {
  Bytes b;
  putReal(b, value);
  return dvkBufferAppend(out, b.data(), b.size());
}

int32_t zpCffRealLength(double value) {
  Bytes b;
  putReal(b, value);
  return static_cast<int32_t>(b.size());
}

// The INDEX is built aside and appended in one go, so a limit error leaves out untouched. A count
// of zero or less gives the empty form.
int zpCffWriteIndex(DVKBuffer* out, int32_t count, int32_t minOffSize, const uint8_t* const* items,
                    const uint32_t* lengths) {
  std::vector<std::pair<const uint8_t*, uint32_t>> list;
  for (int32_t i = 0; i < count; ++i) list.emplace_back(items[i], lengths[i]);
  Bytes b;
  if (int rc = putIndex(b, list, minOffSize)) return rc;
  return dvkBufferAppend(out, b.data(), b.size());
}

ZPCffCidGlyph* zpFontCollectCIDGlyphs(ZPFont* font, const ZPTTProgram* openType, const ZPCffFont* f,
                                      int32_t* countOut, const uint32_t* codes, int32_t codeCount) {
  if (countOut) *countOut = 0;
  if (!f || !countOut || f->glyphCount < 1) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "zpFontCollectCIDGlyphs");
    return nullptr;
  }
  // The metrics array holds two values for each glyph, with the advance first, and is indexed by
  // glyph. The font's own table is indexed by character code instead, which is why both are
  // passed.
  auto widthOf = [&](int32_t glyph, uint32_t code) -> int32_t {
    if (openType && openType->metrics && glyph >= 0 && glyph < openType->numGlyphs)
      return static_cast<int32_t>(std::lround(openType->metrics[2 * glyph]));
    if (font) return static_cast<int32_t>(std::lround(zpFontGetTableWidth(font, static_cast<int32_t>(code), nullptr)));
    return 0;
  };
  std::vector<uint32_t> wanted;
  if (codes) {
    wanted.assign(codes, codes + std::max(codeCount, 0));
  } else if (openType) {
    // Tries every two-byte code; those the cmap does not map are dropped in the loop below.
    for (uint32_t c = 1; c <= 0xFFFF; ++c) wanted.push_back(c);
  } else if (font) {
    // Without a list or a cmap, every code the font shows: a CID-keyed program's CIDs.
    int32_t n = 0;
    ichar* shown = zpFontGetMappableChars(font, &n);
    if (shown) wanted.assign(shown, shown + n);
    free(shown);
    // A failure to list the characters is not fatal here: the list stays empty, the error is
    // cleared and only entry 0 results.
    dvkErrorClear();
  }
  // Sorting and removing duplicates gives strictly rising CIDs, which zpCffBuildCIDProgram
  // requires and writeWidthsArray relies on to find the largest.
  std::sort(wanted.begin(), wanted.end());
  wanted.erase(std::unique(wanted.begin(), wanted.end()), wanted.end());

  // Without a cmap, the program's own look-up: by CID through the charset (one pass over it, so
  // that many codes in a large program stay cheap), or by code through the encoding.
  std::unordered_map<uint32_t, int32_t> byCid;
  // Runs from the last glyph down so that the lowest glyph wins when two share a CID. Glyph 0 is
  // left out, so a result of 0 can mean "not found".
  if (!openType && f->cidKeyed && f->charset)
    for (int32_t g = f->glyphCount - 1; g >= 1; --g) byCid[f->charset[g]] = g;
  std::vector<ZPCffCidGlyph> entries;
  entries.push_back({0, f->charStrings[0], widthOf(0, 0), 0});
  for (uint32_t c : wanted) {
    // Code 0 is already taken by the .notdef entry, and codes above 0xFFFF do not fit the 16-bit
    // CID.
    if (c == 0 || c > 0xFFFF) continue;
    int32_t glyph = 0;
    if (openType) {
      glyph = zpTTProgramGlyphOfUnicode(openType, c);
    } else if (f->cidKeyed) {
      auto it = byCid.find(c);
      glyph = it == byCid.end() ? 0 : it->second;
    } else {
      // The encoding of a name-keyed program covers single bytes only, so higher codes count as
      // not found.
      glyph = c < 256 ? zpCffFontGlyphOfCode(f, static_cast<int32_t>(c)) : 0;
    }
    // The upper bound matters because the glyph may come from the OpenType file's cmap, whose
    // indexes need not fit this program.
    if (glyph <= 0 || glyph >= f->glyphCount) {
      // Without codes, a code the cmap does not reach is simply not in the font.
      if (!codes || c < 32) continue;
      // A requested printable code without a glyph ends the whole collection, leaving *countOut at
      // 0, rather than silently dropping a character.
      entryFail(DVK_ERR_DOES_NOT_EXIST, "unable to get FDSelect index for type1 font subset");
      return nullptr;
    }
    entries.push_back({static_cast<uint16_t>(c), f->charStrings[glyph], widthOf(glyph, c), glyph});
  }
  // The caller owns this array and releases it with free. Its charstring slices still refer to the
  // record.
  auto* out = static_cast<ZPCffCidGlyph*>(dvkMalloc(sizeof(ZPCffCidGlyph) * entries.size(), "zpFontWriteCIDFontBuffer charmap buffer"));
  if (!out) return nullptr;
  memcpy(out, entries.data(), sizeof(ZPCffCidGlyph) * entries.size());
  *countOut = static_cast<int32_t>(entries.size());
  return out;
}

uint8_t* zpCffBuildCIDProgram(ZPCffFont* f, const char* fontName, const ZPCffCidGlyph* entries, int32_t count,
                              int subsetMode, size_t* sizeOut) {
  if (sizeOut) *sizeOut = 0;
  // Counts above 0xFFFF are refused because the INDEX counts and the glyph numbers in FDSelect are
  // 16 bits wide.
  if (!f || !fontName || !entries || count < 1 || !sizeOut || count > 0xFFFF) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "zpFontWriteCIDFontBuffer");
    return nullptr;
  }
  for (int32_t i = 1; i < count; ++i)
    if (entries[i].cid <= entries[i - 1].cid) {
      DVKERR(DVK_ERR_INVALID_ARG, "%s", "glyph entries out of order");
      return nullptr;
    }
  // Which font DICTs are written, and their new numbers.
  std::vector<int32_t> newNumber(static_cast<size_t>(f->fdCount), -1);
  std::vector<int32_t> written;
  // In subset mode the used DICTs are numbered in source order. If the glyphs use DICTs 1 and 3 of
  // four, written is {1, 3} and newNumber is {-1, 0, -1, 1}.
  if (subsetMode) {
    std::vector<uint8_t> used(static_cast<size_t>(f->fdCount), 0);
    for (int32_t i = 0; i < count; ++i) used[static_cast<size_t>(sourceFd(f, entries[i], i == 0))] = 1;
    for (int32_t fd = 0; fd < f->fdCount; ++fd)
      if (used[static_cast<size_t>(fd)]) {
        newNumber[static_cast<size_t>(fd)] = static_cast<int32_t>(written.size());
        written.push_back(fd);
      }
    if (written.empty()) {
      DVKERR(DVK_ERR_DOES_NOT_EXIST, "%s", "No Font| Dicts outputted for createFDArrayIndex");
      return nullptr;
    }
  } else {
    for (int32_t fd = 0; fd < f->fdCount; ++fd) {
      newNumber[static_cast<size_t>(fd)] = fd;
      written.push_back(fd);
    }
  }
  for (int32_t fd = 0; fd < f->fdCount; ++fd) {
    // The choice is also noted in the record, so each build overwrites the marks of the one
    // before.
    f->fdRecords[fd].used = newNumber[static_cast<size_t>(fd)] >= 0;
    f->fdRecords[fd].newNumber = newNumber[static_cast<size_t>(fd)];
  }

  Bytes header = {1, 0, 4, static_cast<uint8_t>(std::clamp(f->headerOffSize, 1, 4))};
  Bytes nameIndex, stringIndex, globalIndex, charset, fdSelect, charStrings;
  int rc = putIndex(nameIndex, {{reinterpret_cast<const uint8_t*>(fontName), static_cast<uint32_t>(strlen(fontName))}},
                    f->nameOffSize);
  const ZPCffSlice* notice = noticeString(f);
  // The order of this list fixes the string numbers 391, 392 and 393 that topDict writes; Notice
  // is last so that leaving it out moves nothing.
  std::vector<std::pair<const uint8_t*, uint32_t>> strings = {{reinterpret_cast<const uint8_t*>("Adobe"), 5},
                                                              {reinterpret_cast<const uint8_t*>("Identity"), 8}};
  if (notice) strings.emplace_back(zpCffSliceBytes(f, *notice), notice->length);
  if (!rc) rc = putIndex(stringIndex, strings, f->stringOffSize);
  // All global subroutines are kept, used or not. Charstrings call them by a number biased by the
  // INDEX's count, so removing one would redirect calls in the copied charstrings.
  if (!rc) rc = putIndex(globalIndex, slices(f, f->globalSubrs, f->globalSubrCount), f->globalOffSize);
  std::vector<std::pair<const uint8_t*, uint32_t>> glyphs;
  for (int32_t i = 0; i < count; ++i) glyphs.emplace_back(zpCffSliceBytes(f, entries[i].charString), entries[i].charString.length);
  if (!rc) rc = putIndex(charStrings, glyphs, f->charStringsOffSize);
  if (rc) return nullptr;

  // charset: runs of consecutive CIDs after .notdef.
  charset.push_back(2);
  // Format 2 stores a first CID and the number that follow it, two bytes each. CIDs 65, 66, 67, 97
  // after .notdef become 65 with 2 left and 97 with 0 left.
  for (int32_t i = 1; i < count;) {
    int32_t j = i;
    while (j + 1 < count && entries[j + 1].cid == entries[j].cid + 1) ++j;
    uint32_t left = static_cast<uint32_t>(j - i);
    charset.insert(charset.end(), {static_cast<uint8_t>(entries[i].cid >> 8), static_cast<uint8_t>(entries[i].cid),
                                   static_cast<uint8_t>(left >> 8), static_cast<uint8_t>(left)});
    i = j + 1;
  }
  // FDSelect format 3.
  std::vector<std::pair<int32_t, int32_t>> ranges;  // first glyph, font DICT
  if (f->fdCount < 2) {
    ranges.emplace_back(0, 0);
  } else {
    for (int32_t i = 0; i < count; ++i) {
      int32_t fd = newNumber[static_cast<size_t>(sourceFd(f, entries[i], i == 0))];
      // A range opens only where the DICT changes: glyphs with DICTs 0, 0, 1, 1, 0 give the ranges
      // (0, 0), (2, 1), (4, 0).
      if (ranges.empty() || ranges.back().second != fd) ranges.emplace_back(i, fd);
    }
  }
  fdSelect.insert(fdSelect.end(), {3, static_cast<uint8_t>(ranges.size() >> 8), static_cast<uint8_t>(ranges.size())});
  for (const auto& [first, fd] : ranges)
    fdSelect.insert(fdSelect.end(), {static_cast<uint8_t>(first >> 8), static_cast<uint8_t>(first), static_cast<uint8_t>(fd)});
  // The closing sentinel is one past the last glyph, which ends the final range.
  fdSelect.insert(fdSelect.end(), {static_cast<uint8_t>(count >> 8), static_cast<uint8_t>(count)});

  // Private DICTs and local subroutines of the written font DICTs.
  std::vector<Bytes> privates, locals;
  // privates and locals run parallel to written; position i in each belongs to the same new DICT
  // number.
  for (int32_t fd : written) {
    privates.push_back(privateDict(f, fd));
    Bytes local;
    const ZPCffLocalSubrs& l = f->localSubrs[fd];
    if (putIndex(local, slices(f, l.subrs, l.count), l.offSize)) return nullptr;
    locals.push_back(std::move(local));
  }

  // The top DICT has a fixed length whatever its offsets: lay out once, then write it.
  bool hasNotice = notice != nullptr;
  Bytes top = topDict(f, count, hasNotice, 0, 0, 0, 0);
  int topOffSize = std::max(std::clamp(f->topOffSize, 1, 4), offSizeFor(top.size() + 1));
  // Three bytes for count and offSize, two offsets for the single item, then the DICT itself.
  uint64_t topIndexSize = 3 + 2 * static_cast<uint64_t>(topOffSize) + top.size();
  // From here each offset is the previous one plus that part's size, in the order of the final
  // copy. 64-bit sums keep them from wrapping before the limit check.
  uint64_t charsetAt = header.size() + nameIndex.size() + topIndexSize + stringIndex.size() + globalIndex.size();
  uint64_t fdSelectAt = charsetAt + charset.size();
  uint64_t charStringsAt = fdSelectAt + fdSelect.size();
  uint64_t fdArrayAt = charStringsAt + charStrings.size();
  // Font DICTs: Private size and offset (and the source font DICT's FontMatrix, which scales its
  // glyphs in a CID-keyed source).
  uint64_t fdArraySize = 3 + 2 * (written.size() + 1) + 11 * written.size();
  std::vector<Bytes> fdMatrices;
  for (int32_t fd : written) {
    Bytes m;
    putMatrix(m, &f->fdRecords[fd].dict);
    fdArraySize += m.size();
    fdMatrices.push_back(std::move(m));
  }
  uint64_t privateAt = fdArrayAt + fdArraySize;
  uint64_t total = privateAt;
  for (size_t i = 0; i < written.size(); ++i) total += privates[i].size() + locals[i].size();
  // Offsets are stored as signed 32-bit integers, so the whole file has to stay within that range.
  if (total > 0x7FFFFFFF) {
    DVKERR(DVK_ERR_LIMIT_CHECK, "%s", "zpFontWriteCIDFontBuffer");
    return nullptr;
  }
  top = topDict(f, count, hasNotice, static_cast<int32_t>(charsetAt), static_cast<int32_t>(charStringsAt),
                static_cast<int32_t>(fdSelectAt), static_cast<int32_t>(fdArrayAt));
  Bytes topIndex, fdArray;
  if (putIndex(topIndex, {{top.data(), static_cast<uint32_t>(top.size())}}, topOffSize)) return nullptr;
  std::vector<Bytes> fdDicts;
  uint64_t at = privateAt;
  for (size_t i = 0; i < written.size(); ++i) {
    Bytes d = fdMatrices[i];
    putInt32(d, static_cast<int32_t>(privates[i].size()));
    putInt32(d, static_cast<int32_t>(at));
    putOp(d, 18);
    // Steps over the Private DICT and its local subroutines together, since the pair is stored
    // side by side.
    at += privates[i].size() + locals[i].size();
    fdDicts.push_back(std::move(d));
  }
  std::vector<std::pair<const uint8_t*, uint32_t>> fdItems;
  for (const Bytes& d : fdDicts) fdItems.emplace_back(d.data(), static_cast<uint32_t>(d.size()));
  if (putIndex(fdArray, fdItems, 2)) return nullptr;
  // The offsets were computed from predicted sizes. If either INDEX came out different, for
  // example with a wider offSize, everything behind it would be misaddressed, so the build stops.
  if (topIndex.size() != topIndexSize || fdArray.size() != fdArraySize) {
    DVKERR(DVK_ERR_INTERNAL, "%s", "zpFontWriteCIDFontBuffer layout");
    return nullptr;
  }

  auto* out = static_cast<uint8_t*>(dvkMalloc(static_cast<size_t>(total), "zpFontWriteCIDFontBuffer"));
  if (!out) return nullptr;
  size_t pos = 0;
  // This order must match the offset sums above: the name, top, string and global INDEXes follow
  // the header in the order CFF prescribes, and the other parts are found through the top DICT.
  for (const Bytes* part : {&header, &nameIndex, &topIndex, &stringIndex, &globalIndex, &charset, &fdSelect,
                            &charStrings, &fdArray}) {
    memcpy(out + pos, part->data(), part->size());
    pos += part->size();
  }
  for (size_t i = 0; i < written.size(); ++i) {
    memcpy(out + pos, privates[i].data(), privates[i].size());
    pos += privates[i].size();
    memcpy(out + pos, locals[i].data(), locals[i].size());
    pos += locals[i].size();
  }
  *sizeOut = pos;
  return out;
}

// Spreads the entries over a table indexed by CID and passes it on for writing. The last entry
// must have the largest CID, since it alone sets the table's size: a last CID of 65 gives 66
// slots, and CIDs without an entry keep width 0.
int writeWidthsArray(ZPDoc* doc, ZPDict* cidFontDict, const ZPCffCidGlyph* entries, int32_t count) {
  if (!entries || count < 1 || entries[count - 1].cid == 0) {
    DVKERR(DVK_ERR_TYPE_CHECK, "%s", "unable to generate font widths");
    return DVK_ERR_TYPE_CHECK;
  }
  std::vector<int32_t> widths(static_cast<size_t>(entries[count - 1].cid) + 1, 0);
  for (int32_t i = 0; i < count; ++i) widths[entries[i].cid] = entries[i].width;
  return zpCidWidthsWrite(doc, cidFontDict, widths.data(), static_cast<int32_t>(widths.size()), 1000);
}

uint8_t* zpFontWriteCIDFontBuffer(ZPDoc* doc, ZPFont* font, ZPCffFont* record, size_t* sizeOut,
                                  const char* openTypePath, ZPDict* cidFontDict, const uint32_t* codes,
                                  int32_t codeCount) {
  if (sizeOut) *sizeOut = 0;
  if (!record || !sizeOut) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "zpFontWriteCIDFontBuffer");
    return nullptr;
  }
  ZPTTProgram* openType = nullptr;
  if (openTypePath) {
    size_t n = 0;
    uint8_t* bytes = zpReadFontFile(openTypePath, nullptr, &n);
    if (!bytes) {
      DVKERR(DVK_ERR_OPEN_FAILED, "%s", openTypePath);
      return nullptr;
    }
    // The open call is given the file's bytes to keep, so they are not freed in this function.
    openType = zpTTProgramOpen(bytes, n, 0, ZPTT_DATA_TAKE);
    if (!openType) return nullptr;
  }
  int32_t count = 0;
  ZPCffCidGlyph* entries = zpFontCollectCIDGlyphs(font, openType, record, &count, codes, codeCount);
  // The cmap and metrics are no longer needed: the entries hold finished widths and refer only to
  // the CFF record.
  zpTTProgramFree(openType);
  if (!entries) return nullptr;
  uint8_t* out = nullptr;
  // A set default width or a missing dictionary skips W. When W is wanted but cannot be written,
  // no program is built and the result is null.
  if (record->defaultWidth != -1 || !cidFontDict || writeWidthsArray(doc, cidFontDict, entries, count) == 0) {
    char name[ZPFONT_NAME_WORK * 4] = "Font";
    if (font && font->dict) zpFontDictGetName(font->dict, name, sizeof name);
    // The presence of a code list, not its length, turns on the dropping of unused font DICTs.
    out = zpCffBuildCIDProgram(record, name, entries, count, codes != nullptr, sizeOut);
  }
  free(entries);
  return out;
}

ZPStream* zpFontConvertToType1CID(ZPDoc* doc, ZPFont* font, ZPStream* program, const char* openTypePath,
                                  ZPDict* cidFontDict, ZPRect* bboxOut, float* scaleOut, const uint32_t* codes,
                                  int32_t codeCount, int32_t defaultWidth) {
  ZPCffFont* record = zpFontLoadCffForConversion(doc, program, font);
  if (!record) return nullptr;
  // Must be set before the build, which reads it both to decide about W and to fill in the Private
  // DICTs.
  record->defaultWidth = defaultWidth;
  size_t size = 0;
  uint8_t* bytes = zpFontWriteCIDFontBuffer(doc, font, record, &size, openTypePath, cidFontDict, codes, codeCount);
  // Filled in even when the build failed, and left untouched when the source has no FontBBox of
  // four numbers, so callers should set a value beforehand.
  if (bboxOut) {
    const ZPCffDictEntryX* e = zpCffDictXFind(&record->topDict, 5);
    if (e && e->count >= 4) {
      const ZPCffNumber* v = record->topDict.operands + e->first;
      bboxOut->left = static_cast<float>(v[0].value);
      bboxOut->bottom = static_cast<float>(v[1].value);
      bboxOut->right = static_cast<float>(v[2].value);
      bboxOut->top = static_cast<float>(v[3].value);
    }
  }
  if (scaleOut) *scaleOut = record->scale;
  // The box and scale had to be read before this; the built bytes are a separate block and stay
  // valid.
  zpType1cFontFileFree(record);
  if (!bytes) return nullptr;
  ZPStream* stream = zpFontProgramStreamFromBytes(doc, bytes, size, "CIDFontType0C", 0);
  free(bytes);
  return stream;
}

int zpFuzzCffCidConvert(const uint8_t* data, size_t size) {
  ZPCffFont* record = zpType1cLoadFontFile(data, size, "Fuzz");
  if (!record) {
    dvkErrorClear();
    return 0;
  }
  // Codes the program lacks would end the conversion early: keep those it has.
  std::vector<uint32_t> kept;
  for (uint32_t c = 1; c < 256; ++c) {
    // Looks codes up the same way as the collector does without a cmap, so that the kept codes do
    // not trip its missing-glyph error.
    int32_t g = record->cidKeyed ? zpCffFontGlyphOfCharsetId(record, c) : zpCffFontGlyphOfCode(record, static_cast<int32_t>(c));
    if (g > 0) kept.push_back(c);
  }
  // Runs the same codes twice, first writing all font DICTs and then only the used ones, to
  // exercise both numbering paths.
  for (int subset = 0; subset < 2; ++subset) {
    int32_t count = 0;
    ZPCffCidGlyph* entries = zpFontCollectCIDGlyphs(nullptr, nullptr, record, &count, kept.data(),
                                                    static_cast<int32_t>(kept.size()));
    if (entries) {
      size_t n = 0;
      free(zpCffBuildCIDProgram(record, "Fuzz", entries, count, subset, &n));
      free(entries);
    }
  }
  zpType1cFontFileFree(record);
  // Errors recorded during the runs are expected with arbitrary input and must not carry over to
  // the next call.
  dvkErrorClear();
  return 0;
}
