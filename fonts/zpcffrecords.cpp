// CFF font records for conversion: the whole program read at once with its raw numbers.
#include "fonts/zpcffrecords.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fonts/zpcff.h"
#include "fonts/zpfont.h"
#include "fonts/zpglyphnames.h"
#include "fonts/zptruetype.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfobject.h"
#include "pdf/zpfstream.h"
#include "runtime/diag.h"
#include "runtime/dvkmalloc.h"
#include "runtime/fontname.h"

namespace {

// Records the error with its message and gives the same code back, so a caller can report and
// leave in one return statement. The message passes through "%s", so a percent sign in it is not
// read as a format.
int fail(int code, const char* message) {
  DVKERR(code, "%s", message);
  return code;
}

// The CFF cursor of the fonts' own reader: a read past the end sets failed (and gives 0 here).
using Reader = ZPCffCursor;

// Starts at byte 0 with the failed mark clear. Since the reader spans the whole program, its
// position is the same number as an offset into f->data, which is what lets readIndex store slices
// directly.
Reader readerOver(const uint8_t* data, size_t size) { return ZPCffCursor{data, static_cast<int64_t>(size), 0, 0}; }

// Accepts at == size, an empty remainder, so that the next read is what fails there. A refused
// position leaves pos unchanged but sets failed, and nothing in this reader code clears it again.
bool seekTo(Reader* r, int64_t at) {
  if (at < 0 || at > r->size) return !(r->failed = 1);
  r->pos = at;
  return true;
}

// A 0 from here can be a real value or a read past the end, so r->failed must be tested before the
// number is relied on.
uint32_t card(Reader* r, int bytes) {
  int64_t v = zpType1cGetOffset(r, bytes);
  return v < 0 ? 0 : static_cast<uint32_t>(v);
}

// Needs pos at or below size, which seekTo keeps; a negative difference would turn into a huge
// unsigned count.
uint64_t left(const Reader* r) { return static_cast<uint64_t>(r->size - r->pos); }

// An INDEX at the reader: its items as slices of the data, its offSize; the reader is left after
// it. An empty INDEX (count 0) is two bytes and gives offSize 0.
int readIndex(Reader* r, std::vector<ZPCffSlice>* items, int32_t* offSizeOut, const char* what) {
  // readProgram reuses one vector for several INDEXes, so the old items must go first; an early
  // return then leaves no stale slices behind.
  items->clear();
  *offSizeOut = 0;
  uint32_t count = card(r, 2);
  if (r->failed) return fail(DVK_ERR_PARSING, what);
  if (count == 0) return 0;
  uint32_t offSize = card(r, 1);
  if (r->failed) return fail(DVK_ERR_PARSING, what);
  if (offSize < 1 || offSize > 4) {
    std::string message = std::string("Offsize invalid for ") + what;
    return fail(DVK_ERR_READ_FAILED, message.c_str());
  }
  // The offsets alone must fit in what is left, before any memory is taken for them.
  if ((static_cast<uint64_t>(count) + 1) * offSize > left(r)) return fail(DVK_ERR_PARSING, what);
  // There is one offset more than there are items, because the last one marks the end of the last
  // item. Items of lengths 2, 0 and 5 have the offsets 1, 3, 3, 8.
  std::vector<uint32_t> offsets(count + 1);
  for (uint32_t i = 0; i <= count; ++i) offsets[i] = card(r, static_cast<int>(offSize));
  // Offsets count from the byte before the data, which starts after the offset array.
  uint64_t base = static_cast<uint64_t>(r->pos) - 1;
  // If the offset array ends at position 20, base is 19 and offset 1 names byte 20, the first data
  // byte. Another first offset would leave a gap or point back into the array, so it is refused.
  if (offsets[0] != 1) return fail(DVK_ERR_OUT_OF_RANGE, "OffsetArray values inconsistent");
  // Equal neighbours are allowed and give an item of length 0. A decrease is refused because the
  // unsigned subtraction that makes the length would wrap to a huge value.
  for (uint32_t i = 0; i < count; ++i)
    if (offsets[i + 1] < offsets[i]) return fail(DVK_ERR_OUT_OF_RANGE, "OffsetArray values inconsistent");
  // Offsets do not decrease at this point, so testing the last one bounds the earlier ones too.
  // The sum is 64-bit, so a four-byte offset near its top cannot wrap past the test.
  if (base + offsets[count] > static_cast<uint64_t>(r->size)) return fail(DVK_ERR_OUT_OF_RANGE, "OffsetArray values inconsistent");
  items->reserve(count);
  for (uint32_t i = 0; i < count; ++i)
    items->push_back({static_cast<uint32_t>(base + offsets[i]), offsets[i + 1] - offsets[i]});
  // Steps over the item data without reading it. readProgram relies on this, because the name, top
  // DICT, string and global subroutine INDEXes follow one another and have no offsets of their
  // own.
  r->pos = static_cast<int64_t>(base + offsets[count]);
  *offSizeOut = static_cast<int32_t>(offSize);
  return 0;
}

// NULL means either an empty vector or no memory, so a caller has to compare the result with the
// item count to tell them apart. The bytes are copied with memcpy, so T must be a plain struct.
template <class T>
T* heapCopy(const std::vector<T>& v, const char* tag) {
  if (v.empty()) return nullptr;
  auto* out = static_cast<T*>(dvkMalloc(sizeof(T) * v.size(), tag));
  if (out) memcpy(out, v.data(), sizeof(T) * v.size());
  return out;
}

// A real operand: nibbles until 0xf.
bool readReal(const uint8_t* b, size_t n, size_t* pos, double* out) {
  std::string text;
  for (;;) {
    // The end nibble must come before byte n; a real that runs out of bytes is refused.
    if (*pos >= n) return false;
    uint8_t byte = b[(*pos)++];
    for (int half = 0; half < 2; ++half) {
      // The high nibble comes first: the bytes 1a 5f give 1, a point, 5 and the end, so 1.5.
      int nib = half == 0 ? byte >> 4 : byte & 15;
      // An end mark in the high nibble leaves the low nibble of that byte unread, as pos already
      // stands after the byte.
      if (nib == 15) {
        // A text cut at 29 characters, as the reader of the fonts' own DICTs does.
        if (text.size() > 29) text.resize(29);
        char* end = nullptr;
        // strtod stops at the first character that does not fit, so a malformed text gives the
        // value of its valid start, or 0. An overflow such as 1E999 comes back infinite and is
        // stored as 0.
        double v = text.empty() ? 0.0 : strtod(text.c_str(), &end);
        *out = std::isfinite(v) ? v : 0.0;
        return true;
      }
      // Nibble 13 matches no branch and adds nothing to the text.
      if (nib <= 9) text += static_cast<char>('0' + nib);
      else if (nib == 10) text += '.';
      else if (nib == 11) text += 'E';
      else if (nib == 12) text += "E-";
      else if (nib == 14) text += '-';
      // Bounds the text when the end mark is far away: 64 characters pass, more are refused.
      if (text.size() > 64) return false;
    }
  }
}

// The charset of glyphCount glyphs: a predefined one or the table at the offset.
int readCharset(ZPCffFont* f, Reader* r, const ZPCffDictX* top) {
  int32_t n = f->glyphCount;
  auto* charset = static_cast<uint32_t*>(dvkCalloc(sizeof(uint32_t) * (n ? n : 1), "charsets array"));
  if (!charset) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  // Given to the record at once, so zpType1cFontFileFree releases it if a later step fails. Entry
  // 0 is not written below, because the format stores no id for glyph 0.
  f->charset = charset;
  // Operator 15 holds the charset offset. The values 0, 1 and 2 are not offsets but choose a
  // predefined charset, and a missing operator counts as 0.
  double at = zpCffDictXNumber(top, 15, 0, 0);
  if (at <= 2) {
    if (f->cidKeyed) return fail(DVK_ERR_PARSING, "CID font without charset");
    int32_t count = 0;
    const uint16_t* sids = zpCffPredefinedCharset(at <= 0 ? 0 : static_cast<int>(at), &count);
    // Glyphs beyond the end of the predefined list keep the id 0.
    for (int32_t g = 1; g < n && g < count && sids; ++g) charset[g] = sids[g];
    return 0;
  }
  if (!seekTo(r, static_cast<int64_t>(at))) return fail(DVK_ERR_PARSING, "charset offset");
  int format = static_cast<int>(card(r, 1));
  int32_t g = 1;
  if (format == 0) {
    for (; g < n && !r->failed; ++g) charset[g] = card(r, 2);
  } else {
    // A range is a first id and the number of ids after it, one byte wide in format 1 and two
    // otherwise. First 10 with left 2 covers three glyphs, with the ids 10, 11 and 12.
    while (g < n && !r->failed) {
      uint32_t first = card(r, 2);
      uint32_t left = card(r, format == 1 ? 1 : 2);
      // The test on g cuts off a range that reaches past the last glyph, which would otherwise
      // write outside the array.
      for (uint32_t i = 0; i <= left && g < n; ++i) charset[g++] = first + i;
    }
  }
  return r->failed ? fail(DVK_ERR_PARSING, "charset runs past the program") : 0;
}

int readEncoding(ZPCffFont* f, Reader* r, const ZPCffDictX* top) {
  double at = zpCffDictXNumber(top, 16, 0, 0);
  // Operator 16 works like the charset offset, but only 0 and 1 are predefined here; a larger
  // value leads to a table.
  if (at <= 1) {
    f->encodingKind = at <= 0 ? 0 : 1;
    return 0;
  }
  f->encodingKind = 2;
  if (!seekTo(r, static_cast<int64_t>(at))) return fail(DVK_ERR_PARSING, "encoding offset");
  int format = static_cast<int>(card(r, 1));
  // Bit 7 is masked off, so a table with supplements is read like one without them.
  if ((format & 0x7f) == 0) {
    int32_t codes = static_cast<int32_t>(card(r, 1));
    // The codes come in glyph order starting with glyph 1. When a code repeats, the later glyph
    // replaces the earlier one.
    for (int32_t g = 1; g <= codes && g < f->glyphCount && !r->failed; ++g) f->encodingGlyphs[card(r, 1) & 255] = g;
  } else {
    int32_t ranges = static_cast<int32_t>(card(r, 1));
    int32_t g = 1;
    for (int32_t i = 0; i < ranges && !r->failed; ++i) {
      int32_t first = static_cast<int32_t>(card(r, 1)), left = static_cast<int32_t>(card(r, 1));
      // First 65 with left 2 gives the codes 65, 66 and 67 to three glyphs in a row. A code above
      // 255 is not stored but still uses up its glyph, which keeps the following ranges in step.
      for (int32_t c = first; c <= first + left && g < f->glyphCount; ++c, ++g)
        if (c < 256) f->encodingGlyphs[c] = g;
    }
  }
  // Supplements (format bit 7) add codes for glyphs that already have one: not needed here.
  return r->failed ? fail(DVK_ERR_PARSING, "encoding runs past the program") : 0;
}

// Fills the font DICT number by glyph. It must run after readCharset's caller has set glyphCount
// and after readFontDicts, because the last check compares with f->fdCount.
int readFDSelect(ZPCffFont* f, Reader* r, int64_t at) {
  int32_t n = f->glyphCount;
  auto* select = static_cast<uint32_t*>(dvkCalloc(sizeof(uint32_t) * (n ? n : 1), "fdselect array"));
  if (!select) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  f->fdSelect = select;
  f->fdSelectCount = n;
  if (!seekTo(r, at)) return fail(DVK_ERR_PARSING, "FDSelect offset");
  int format = static_cast<int>(card(r, 1));
  if (format == 0) {
    for (int32_t g = 0; g < n && !r->failed; ++g) select[g] = card(r, 1);
  } else if (format == 3) {
    uint32_t ranges = card(r, 2);
    // A range takes three bytes and the closing glyph number two, so four ranges need 14 bytes.
    // Checking this first refuses a count that the data cannot hold.
    if (ranges == 0 || static_cast<uint64_t>(ranges) * 3 + 2 > left(r)) return fail(DVK_ERR_PARSING, "FDSelect");
    uint32_t first = card(r, 2);
    for (uint32_t i = 0; i < ranges && !r->failed; ++i) {
      uint32_t fd = card(r, 1);
      // The start of the next range is also the end of this one. With first 0, fd 1 and next 5,
      // the glyphs 0 to 4 get font DICT 1.
      uint32_t next = card(r, 2);
      if (next < first) return fail(DVK_ERR_PARSING, "FDSelect ranges decrease");
      for (uint32_t g = first; g < next && g < static_cast<uint32_t>(n); ++g) select[g] = fd;
      first = next;
    }
  } else {
    return fail(DVK_ERR_PARSING, "FDSelect format");
  }
  if (r->failed) return fail(DVK_ERR_PARSING, "FDSelect runs past the program");
  // Glyphs that no range covers hold 0 and pass, since fdCount is at least 1. After this check the
  // values can index fdRecords, privateDicts and localSubrs directly.
  for (int32_t g = 0; g < n; ++g)
    if (select[g] >= static_cast<uint32_t>(f->fdCount)) return fail(DVK_ERR_PARSING, "FDSelect names a missing font DICT");
  return 0;
}

// The Private DICT of a font DICT (or of the top DICT) and its local subroutines. A font DICT
// without a Private DICT keeps an empty one.
int readPrivate(ZPCffFont* f, const ZPCffDictX* owner, ZPCffDictX* privateOut, ZPCffLocalSubrs* subrsOut) {
  // Operator 18 has two operands: the size of the Private DICT, then its offset from the start of
  // the program.
  const ZPCffDictEntryX* e = zpCffDictXFind(owner, 18);
  if (!e || e->count < 2) return 0;
  double size = owner->operands[e->first].value, offset = owner->operands[e->first + 1].value;
  if (size <= 0) return 0;
  // The comparison is made in doubles before the casts, so a value too large for size_t is refused
  // and not converted.
  if (offset < 0 || offset + size > static_cast<double>(f->size)) return fail(DVK_ERR_PARSING, "Private DICT outside the program");
  size_t at = static_cast<size_t>(offset), n = static_cast<size_t>(size);
  if (int rc = zpType1cParseDictX(f->data + at, n, privateOut)) return rc;
  const ZPCffDictEntryX* subrs = zpCffDictXFind(privateOut, 19);
  if (!subrs || subrs->count < 1) return 0;
  // The subroutine offset counts from the start of the Private DICT, not of the program: a Private
  // DICT at 1000 with operand 60 puts the INDEX at 1060.
  double subrsAt = static_cast<double>(at) + privateOut->operands[subrs->first].value;
  Reader r = readerOver(f->data, f->size);
  if (subrsAt < 0 || !seekTo(&r, static_cast<int64_t>(subrsAt))) return fail(DVK_ERR_PARSING, "Subrs outside the program");
  std::vector<ZPCffSlice> items;
  int32_t offSize = 0;
  if (int rc = readIndex(&r, &items, &offSize, "subrs")) return rc;
  // An INDEX of no subroutines keeps the Private DICT, without subroutines.
  subrsOut->subrs = heapCopy(items, "zpType1LoadGSubrsIndex");
  if (!items.empty() && !subrsOut->subrs) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  subrsOut->count = static_cast<int32_t>(items.size());
  subrsOut->offSize = offSize;
  return 0;
}

// Builds three parallel arrays, where one index names a font DICT, its Private DICT and its local
// subroutines together. Without an FDArray the top DICT acts as the owner and the arrays hold a
// single entry.
int readFontDicts(ZPCffFont* f, Reader* r) {
  const ZPCffDictX* top = &f->topDict;
  const ZPCffDictEntryX* fdArray = zpCffDictXFind(top, ZPCFFX_ESCAPE + 36);
  std::vector<ZPCffSlice> fds;
  if (fdArray && fdArray->count > 0) {
    if (!seekTo(r, static_cast<int64_t>(top->operands[fdArray->first].value))) return fail(DVK_ERR_PARSING, "FDArray offset");
    int32_t offSize = 0;
    if (int rc = readIndex(r, &fds, &offSize, "Font dict Index")) return rc;
    if (fds.size() > ZPCFFX_MAX_FDS) return fail(DVK_ERR_PARSING, "too many font DICTs");
  }
  int32_t count = fds.empty() ? 1 : static_cast<int32_t>(fds.size());
  // Set before the allocations, because zpType1cFontFileFree walks fdCount entries and tests the
  // arrays for NULL; a failed allocation still gets the others released.
  f->fdCount = count;
  f->fdRecords = static_cast<ZPCffFdRecordX*>(dvkCalloc(sizeof(ZPCffFdRecordX) * count, "zpType1FontLoadFontDicts font dict array"));
  f->privateDicts = static_cast<ZPCffDictX*>(dvkCalloc(sizeof(ZPCffDictX) * count, "zpType1FontLoadPrivateDict private dict array"));
  f->localSubrs = static_cast<ZPCffLocalSubrs*>(dvkCalloc(sizeof(ZPCffLocalSubrs) * count, "zpType1FontLoadPrivateDict subrs array"));
  if (!f->fdRecords || !f->privateDicts || !f->localSubrs) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  if (fds.empty()) {
    f->fdRecords[0].used = 1;
    return readPrivate(f, top, &f->privateDicts[0], &f->localSubrs[0]);
  }
  for (int32_t i = 0; i < count; ++i) {
    if (int rc = zpType1cParseDictX(f->data + fds[i].offset, fds[i].length, &f->fdRecords[i].dict)) return rc;
    if (int rc = readPrivate(f, &f->fdRecords[i].dict, &f->privateDicts[i], &f->localSubrs[i])) return rc;
  }
  return 0;
}

// The Name INDEX; the selected font is the wanted name, else the same without subset tags, else 0.
int readNames(ZPCffFont* f, Reader* r, const char* wantedName) {
  std::vector<ZPCffSlice> items;
  int32_t offSize = 0;
  if (int rc = readIndex(r, &items, &offSize, "names")) return rc;
  f->nameOffSize = offSize;
  f->fontIndex = 0;
  if (items.empty()) return 0;
  f->names = static_cast<char(*)[ZPCFFX_NAME_SIZE]>(dvkCalloc(ZPCFFX_NAME_SIZE * items.size(), "zpType1CLoadNameIndex string"));
  if (!f->names) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  f->nameCount = static_cast<int32_t>(items.size());
  for (size_t i = 0; i < items.size(); ++i) {
    // The slot is zeroed and its last byte is left alone, so a cut name still ends in a zero byte
    // and strcmp can read it.
    size_t n = items[i].length < ZPCFFX_NAME_SIZE - 1 ? items[i].length : ZPCFFX_NAME_SIZE - 1;
    memcpy(f->names[i], f->data + items[i].offset, n);
  }
  if (!wantedName) return 0;
  // The exact pass covers the whole list before tags are ignored. For the names ABCDEF+Foo and
  // Foo, the wanted name Foo selects index 1, not 0.
  for (int32_t i = 0; i < f->nameCount; ++i)
    if (strcmp(f->names[i], wantedName) == 0) return f->fontIndex = i, 0;
  const char* bare = dvkFontNameSkipSubset(wantedName);
  for (int32_t i = 0; i < f->nameCount; ++i)
    if (strcmp(dvkFontNameSkipSubset(f->names[i]), bare) == 0) return f->fontIndex = i, 0;
  return 0;
}

// Walks the fixed part of the layout in order, then follows the offsets of the top DICT. The
// charstrings come before the charset, encoding and FDSelect because they give glyphCount. On
// failure the record stays half filled, and the caller frees it.
int readProgram(ZPCffFont* f, const char* wantedName) {
  Reader r = readerOver(f->data, f->size);
  if (f->size < 4) return fail(DVK_ERR_PARSING, "CFF header");
  f->headerOffSize = f->data[3];
  // The Name INDEX follows the header, whose size byte says where.
  if (!seekTo(&r, f->data[2] < 4 ? 4 : f->data[2])) return fail(DVK_ERR_PARSING, "CFF header");
  if (int rc = readNames(f, &r, wantedName)) return rc;

  std::vector<ZPCffSlice> items;
  if (int rc = readIndex(&r, &items, &f->topOffSize, "top DICTs")) return rc;
  if (items.empty()) return fail(DVK_ERR_PARSING, "no top DICT");
  // A name and a top DICT at the same index belong together. With fewer top DICTs than names, the
  // first one is used.
  ZPCffSlice topSlice = items[static_cast<size_t>(f->fontIndex) < items.size() ? f->fontIndex : 0];
  if (int rc = zpType1cParseDictX(f->data + topSlice.offset, topSlice.length, &f->topDict)) return rc;
  const ZPCffDictX* top = &f->topDict;
  // The presence of operator 12 30 is enough; its operands are not looked at here. It decides that
  // a predefined charset is refused and that no encoding is read.
  f->cidKeyed = zpCffDictXFind(top, ZPCFFX_ESCAPE + 30) != nullptr;
  f->scale = 1.0f;
  if (const ZPCffDictEntryX* m = zpCffDictXFind(top, ZPCFFX_ESCAPE + 7)) {
    double a = m->count > 0 ? top->operands[m->first].value : 0;
    // A first matrix value of 0.001 gives scale 1, and 0.00048828125 (1/2048) gives 2.048. A zero,
    // or a value so small that the quotient is infinite, keeps 1.
    if (a != 0 && std::isfinite(0.001 / a)) f->scale = static_cast<float>(0.001 / a);
  }

  int32_t offSize = 0;
  if (int rc = readIndex(&r, &items, &offSize, "strings")) return rc;
  f->strings = heapCopy(items, "zpType1LoadStringIndex string");
  f->stringCount = static_cast<int32_t>(items.size());
  f->stringOffSize = static_cast<uint8_t>(offSize);
  if (int rc = readIndex(&r, &items, &offSize, "global subrs")) return rc;
  f->globalSubrs = heapCopy(items, "zpType1LoadGSubrsIndex");
  f->globalSubrCount = static_cast<int32_t>(items.size());
  f->globalOffSize = static_cast<uint8_t>(offSize);
  if ((f->stringCount && !f->strings) || (f->globalSubrCount && !f->globalSubrs)) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);

  const ZPCffDictEntryX* cs = zpCffDictXFind(top, 17);
  if (!cs || cs->count < 1) return fail(DVK_ERR_MISSING_KEY, "CharStrings");
  if (!seekTo(&r, static_cast<int64_t>(top->operands[cs->first].value))) return fail(DVK_ERR_PARSING, "CharStrings offset");
  if (int rc = readIndex(&r, &items, &f->charStringsOffSize, "charstrings")) return rc;
  if (items.empty() || items.size() > ZPCFFX_MAX_GLYPHS) return fail(DVK_ERR_PARSING, "charstring count");
  f->charStrings = heapCopy(items, "charstrings buffer");
  if (!f->charStrings) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  f->glyphCount = static_cast<int32_t>(items.size());

  if (int rc = readCharset(f, &r, top)) return rc;
  if (!f->cidKeyed)
    if (int rc = readEncoding(f, &r, top)) return rc;
  if (int rc = readFontDicts(f, &r)) return rc;
  if (const ZPCffDictEntryX* sel = zpCffDictXFind(top, ZPCFFX_ESCAPE + 37); sel && sel->count > 0)
    if (int rc = readFDSelect(f, &r, static_cast<int64_t>(top->operands[sel->first].value))) return rc;
  return 0;
}

}  // namespace

// Operands precede their operator, so they are counted in pending until one arrives. The work is
// done in local vectors and out is filled at the end, so an error leaves out empty. Since its old
// arrays are freed first, out must be zeroed or hold an earlier result.
int zpType1cParseDictX(const uint8_t* b, size_t n, ZPCffDictX* out) {
  zpCffDictXFree(out);
  std::vector<ZPCffDictEntryX> entries;
  std::vector<ZPCffNumber> operands;
  size_t pending = 0, pos = 0;
  while (pos < n) {
    uint8_t b0 = b[pos++];
    ZPCffNumber number{0, 0};
    if (b0 <= 21) {
      int32_t op = b0;
      if (b0 == 12) {
        if (pos >= n) return fail(DVK_ERR_PARSING, "DICT ends inside an operator");
        op = ZPCFFX_ESCAPE + b[pos++];
      }
      // The operator's operands are the last pending ones: with five stored and two pending, first
      // is 3 and count is 2. An operator without operands gets count 0.
      entries.push_back({op, static_cast<int32_t>(operands.size() - pending), static_cast<int32_t>(pending)});
      pending = 0;
      continue;
    }
    if (b0 == 28) {
      if (n - pos < 2) return fail(DVK_ERR_PARSING, "DICT number");
      // The cast to int16_t brings the sign in: the bytes ff fe give -2.
      number.value = static_cast<int16_t>(b[pos] << 8 | b[pos + 1]);
      pos += 2;
    } else if (b0 == 29) {
      if (n - pos < 4) return fail(DVK_ERR_PARSING, "DICT number");
      number.value = static_cast<int32_t>(static_cast<uint32_t>(b[pos]) << 24 | b[pos + 1] << 16 | b[pos + 2] << 8 | b[pos + 3]);
      pos += 4;
    } else if (b0 == 30) {
      if (!readReal(b, n, &pos, &number.value)) return fail(DVK_ERR_PARSING, "DICT real");
      number.isReal = 1;
    } else if (b0 >= 32 && b0 <= 246) {
      // Byte 139 means 0, so the range runs from -107 for 32 to 107 for 246.
      number.value = b0 - 139;
    } else if (b0 >= 247 && b0 <= 250) {
      if (pos >= n) return fail(DVK_ERR_PARSING, "DICT number");
      // Carries on where the one-byte form stops: 247 with 0 is 108, and 250 with 255 is 3 * 256 +
      // 255 + 108 = 1131. The next branch mirrors this from -108 to -1131.
      number.value = (b0 - 247) * 256 + b[pos++] + 108;
    } else if (b0 >= 251 && b0 <= 254) {
      if (pos >= n) return fail(DVK_ERR_PARSING, "DICT number");
      number.value = -(b0 - 251) * 256 - b[pos++] - 108;
    } else {
      // The bytes 22 to 27, 31 and 255 end up here.
      return fail(DVK_ERR_PARSING, "DICT reserved byte");
    }
    // pending restarts at each operator, so the limit holds per operator and not for the whole
    // DICT.
    if (++pending > ZPCFFX_MAX_OPERANDS) return fail(DVK_ERR_PARSING, "too many DICT operands");
    operands.push_back(number);
  }
  // Operands after the last operator are kept in the array, but no entry refers to them.
  out->entries = heapCopy(entries, "zpType1cParseDictX");
  out->operands = heapCopy(operands, "zpType1cParseDictX");
  if ((!entries.empty() && !out->entries) || (!operands.empty() && !out->operands)) {
    zpCffDictXFree(out);
    return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  }
  out->entryCount = static_cast<int32_t>(entries.size());
  out->operandCount = static_cast<int32_t>(operands.size());
  return 0;
}

// Clears the struct after freeing, so a second call does nothing and zpType1cParseDictX can fill
// the same DICT again.
void zpCffDictXFree(ZPCffDictX* dict) {
  if (!dict) return;
  free(dict->entries);
  free(dict->operands);
  *dict = ZPCffDictX{};
}

// Searches from the back, so a repeated operator gives its last entry. The pointer leads into
// dict->entries and is invalid once that DICT is parsed again or freed.
const ZPCffDictEntryX* zpCffDictXFind(const ZPCffDictX* dict, int32_t op) {
  if (!dict) return nullptr;
  for (int32_t i = dict->entryCount - 1; i >= 0; --i)
    if (dict->entries[i].op == op) return &dict->entries[i];
  return nullptr;
}

double zpCffDictXNumber(const ZPCffDictX* dict, int32_t op, int32_t i, double fallback) {
  const ZPCffDictEntryX* e = zpCffDictXFind(dict, op);
  if (!e || i < 0 || i >= e->count) return fallback;
  return dict->operands[e->first + i].value;
}

ZPCffFont* zpType1cLoadFontFile(const uint8_t* bytes, size_t n, const char* wantedName) {
  if (!bytes || n == 0) {
    DVKERR(DVK_ERR_PARSING, "%s", "empty CFF program");
    return nullptr;
  }
  if (n > ZPTT_MAX_REACH) {
    DVKERR(DVK_ERR_LIMIT_CHECK, "%s", "CFF program too large");
    return nullptr;
  }
  auto* f = static_cast<ZPCffFont*>(dvkCalloc(sizeof(ZPCffFont), "zpType1cLoadFontFile"));
  if (!f) return nullptr;
  // 0 would be a valid width, so the unset state needs its own value.
  f->defaultWidth = -1;
  f->data = static_cast<uint8_t*>(dvkMalloc(n, "zpType1cLoadFontFile"));
  if (!f->data) {
    free(f);
    return nullptr;
  }
  memcpy(f->data, bytes, n);
  f->size = n;
  if (readProgram(f, wantedName) != 0) {
    zpType1cFontFileFree(f);
    return nullptr;
  }
  return f;
}

ZPCffFont* zpFontLoadCffForConversion(ZPDoc* doc, ZPStream* program, ZPFont* font) {
  if (!doc || !program || !font || !font->dict) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "zpFontLoadCffForConversion");
    return nullptr;
  }
  char name[ZPFONT_NAME_WORK * 4] = {0};
  if (zpFontDictGetName(font->dict, name, sizeof name) == 0) {
    DVKERR(DVK_ERR_MISSING_KEY, "%s", "BaseFont");
    return nullptr;
  }
  size_t n = 0;
  uint8_t* bytes = loadFontToBuffer(program, nullptr, &n);
  if (!bytes) {
    dvkErrorCodeOr(DVK_ERR_READ_FAILED);
    return nullptr;
  }
  // An OpenType program carries its CFF program as a table.
  size_t offset = 0, length = n;
  // For an OpenType program offset and length are narrowed to the table; a bare CFF program keeps
  // the whole buffer. The length test comes first so that memcmp has four bytes to compare.
  if (n >= 4 && memcmp(bytes, "OTTO", 4) == 0 && zpOpenTypeFindCff(bytes, n, &offset, &length) != 0) {
    free(bytes);
    return nullptr;
  }
  ZPCffFont* record = zpType1cLoadFontFile(bytes + offset, length, name);
  // The record holds its own copy of the bytes, so the buffer can go whether the load succeeded or
  // not.
  free(bytes);
  return record;
}

// Also takes a record that readProgram left half built: arrays not reached yet are NULL, and the
// three per-DICT arrays are tested before they are indexed.
void zpType1cFontFileFree(ZPCffFont* f) {
  if (!f) return;
  free(f->data);
  free(f->names);
  zpCffDictXFree(&f->topDict);
  free(f->strings);
  free(f->globalSubrs);
  free(f->charset);
  free(f->charStrings);
  for (int32_t i = 0; i < f->fdCount; ++i) {
    if (f->fdRecords) zpCffDictXFree(&f->fdRecords[i].dict);
    if (f->privateDicts) zpCffDictXFree(&f->privateDicts[i]);
    if (f->localSubrs) free(f->localSubrs[i].subrs);
  }
  free(f->fdRecords);
  free(f->privateDicts);
  free(f->localSubrs);
  free(f->fdSelect);
  free(f);
}

// A linear search where the lowest glyph wins if an id repeats. Id 0 is answered before the loop,
// because glyphs left without an id also hold 0.
int32_t zpCffFontGlyphOfCharsetId(const ZPCffFont* f, uint32_t id) {
  if (!f || !f->charset) return -1;
  if (id == 0) return 0;
  for (int32_t g = 1; g < f->glyphCount; ++g)
    if (f->charset[g] == id) return g;
  return -1;
}

// A custom encoding is a plain table lookup. For the standard one the code is turned into a glyph
// name, and the first glyph whose charset string equals that name is the answer. Kind 1 gives 0.
int32_t zpCffFontGlyphOfCode(const ZPCffFont* f, int32_t code) {
  if (!f || code < 0 || code > 255) return 0;
  if (f->encodingKind == 2) return f->encodingGlyphs[code];
  if (f->encodingKind != 0 || !f->charset) return 0;
  const char* wanted = zpEncodingGlyphName(code, ZP_ENC_COLUMN_STANDARD);
  if (!wanted || strcmp(wanted, ".notdef") == 0) return 0;
  size_t wantedLength = strlen(wanted);
  for (int32_t g = 1; g < f->glyphCount; ++g) {
    uint32_t sid = f->charset[g];
    if (sid < ZP_CFF_STANDARD_STRINGS) {
      const char* s = zpCffStandardString(sid);
      if (s && strcmp(s, wanted) == 0) return g;
    } else if (sid - ZP_CFF_STANDARD_STRINGS < static_cast<uint32_t>(f->stringCount)) {
      ZPCffSlice s = f->strings[sid - ZP_CFF_STANDARD_STRINGS];
      // A slice has no ending zero byte, so the lengths are compared first and then the bytes.
      if (s.length == wantedLength && memcmp(f->data + s.offset, wanted, wantedLength) == 0) return g;
    }
  }
  return 0;
}
