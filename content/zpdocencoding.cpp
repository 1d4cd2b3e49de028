/*
 * Keeps two ways between PDFDocEncoding bytes and 16-bit units: a constant table of the bytes that
 * differ from Latin-1, and a table of owned texts in the core context of the calling thread.
 * zpInitPDFDocToUnicode fills the second from the first by way of zpSetPDFDocToUnicode, and must
 * have run before the string and character-array conversions can expand those bytes. In the
 * context table a null slot means the byte stands for itself, while an empty text means the
 * character disappears. The two single-byte functions read the constant table alone, so texts set
 * later do not affect them.
 */
#include "content/zpdocencoding.h"
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include "pdf/zpd.h"
#include "pdf/zpstring.h"
#include "runtime/ichar.h"
#include "runtime/utils.h"
#include "runtime/diag.h"
#include "runtime/dvkmalloc.h"

namespace {
// One byte and the single unit it stands for. One unit per byte lets the set-up print each value
// as exactly four hexadecimal digits.
struct DocEncodingEntry {
  uint8_t code;
  char16_t unicode;
};

// PDFDocEncoding where it differs from Latin-1: the accents at 0x18-0x1F, 0x80-0x9E and the euro.
// The engine's only PDFDocEncoding table: tools/gen_glyphtables.py reads the {0xCODE, 0xUNICODE}
// pairs below to name the glyphs of the PDFDocEncoding column in the font tables.
constexpr DocEncodingEntry kDocEncoding[] = {
    {0x18, 0x02D8}, {0x19, 0x02C7}, {0x1A, 0x02C6}, {0x1B, 0x02D9}, {0x1C, 0x02DD}, {0x1D, 0x02DB},
    {0x1E, 0x02DA}, {0x1F, 0x02DC}, {0x80, 0x2022}, {0x81, 0x2020}, {0x82, 0x2021}, {0x83, 0x2026},
    {0x84, 0x2014}, {0x85, 0x2013}, {0x86, 0x0192}, {0x87, 0x2044}, {0x88, 0x2039}, {0x89, 0x203A},
    {0x8A, 0x2212}, {0x8B, 0x2030}, {0x8C, 0x201E}, {0x8D, 0x201C}, {0x8E, 0x201D}, {0x8F, 0x2018},
    {0x90, 0x2019}, {0x91, 0x201A}, {0x92, 0x2122}, {0x93, 0xFB01}, {0x94, 0xFB02}, {0x95, 0x0141},
    {0x96, 0x0152}, {0x97, 0x0160}, {0x98, 0x0178}, {0x99, 0x017D}, {0x9A, 0x0131}, {0x9B, 0x0142},
    {0x9C, 0x0153}, {0x9D, 0x0161}, {0x9E, 0x017E}, {0xA0, 0x20AC},
};

// Each slot is set to null after its text is freed, so a second call frees nothing twice and a
// look-up falls back to the byte itself.
void freeSlots(ZPGlobal* g) {
  for (ichar*& slot : g->docEncoding) {
    free(slot);
    slot = nullptr;
  }
}
}  // namespace

// A byte without a pair is returned unchanged: 0x41 gives 0x0041, while 0x80 gives 0x2022.
ichar zpPDFDocByteToUnicode(uint8_t byte) {
  for (const DocEncodingEntry& entry : kDocEncoding)
    if (entry.code == byte) return entry.unicode;
  return byte;
}

// The pairs are searched before the Latin-1 fallback, so 0x20AC gives 0xA0. A unit above 0xFF
// without a pair, such as 0x4E00, gives 0x7F.
uint8_t zpPDFDocByteFromUnicode(ichar unit) {
  for (const DocEncodingEntry& entry : kDocEncoding)
    if (entry.unicode == unit) return entry.code;
  return unit <= 0xFF ? static_cast<uint8_t>(unit) : 0x7F;
}

int zpInitPDFDocToUnicode() {
  ZPGlobal* g = zpGetGlobal();
  if (!g) {
    DVKERR(DVK_ERR_INVALID_ARG, "zpInitPDFDocToUnicode: no core context");
    return DVK_ERR_INVALID_ARG;
  }
  // Emptied first, so that a text set earlier at a code outside the constant table does not
  // survive a new set-up.
  freeSlots(g);
  for (const DocEncodingEntry& entry : kDocEncoding) {
    char hex[8];
    // The zero padding matters: 0x0192 must become "0192", because the setter refuses a text whose
    // length is not a multiple of four.
    snprintf(hex, sizeof hex, "%04X", static_cast<unsigned>(entry.unicode));
    if (!zpSetPDFDocToUnicode(entry.code, hex)) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  }
  return 0;
}

int zpDocEncodingInit() { return zpInitPDFDocToUnicode(); }

void zpTermPDFDocToUnicode() {
  if (ZPGlobal* g = zpGetGlobal()) freeSlots(g);
}

void zpDocEncodingFree() { zpTermPDFDocToUnicode(); }

// The table owns the returned text; it lasts until the code is set again or the table is emptied.
// A null or empty hex stores an empty text, which is not the same as having no entry.
const ichar* zpSetPDFDocToUnicode(int code, const char* hex) {
  ZPGlobal* g = zpGetGlobal();
  size_t n = hex ? strlen(hex) : 0;
  if (!g || code < 0 || code >= ZP_DOC_ENCODING_SLOTS || n % 4 != 0 || n > 16) {
    DVKERR(DVK_ERR_OUT_OF_RANGE, "zpSetPDFDocToUnicode: code %d", code);
    return nullptr;
  }
  // Four units at most and a terminator; the zero fill supplies the terminator that the copy below
  // takes along.
  ichar units[5] = {};
  for (size_t u = 0; u < n / 4; u++) {
    unsigned value = 0;
    for (size_t k = 0; k < 4; k++) {
      int digit = dvkHexDigitValue(hex[4 * u + k]);
      if (digit < 0) {
        DVKERR(DVK_ERR_OUT_OF_RANGE, "zpSetPDFDocToUnicode: bad digit");
        return nullptr;
      }
      // For "20AC" the value runs 2, 32, 522, 8364, which is 0x20AC.
      value = value * 16 + static_cast<unsigned>(digit);
    }
    units[u] = static_cast<ichar>(value);
  }
  auto* text = static_cast<ichar*>(dvkMalloc((n / 4 + 1) * sizeof(ichar), "zpSetPDFDocToUnicode"));
  if (!text) return nullptr;
  memcpy(text, units, (n / 4 + 1) * sizeof(ichar));
  // The old text is freed only once the new one is complete, so a bad digit or a failed allocation
  // leaves the entry as it was.
  free(g->docEncoding[code]);
  g->docEncoding[code] = text;
  return text;
}

int zpUnicodeToPDFDoc(ichar unit) {
  ZPGlobal* g = zpGetGlobal();
  if (!g) return -1;
  // Only the first unit of an entry is compared, so an entry of several units is found by its
  // first one.
  for (int code = 0; code < ZP_DOC_ENCODING_SLOTS; code++)
    if (g->docEncoding[code] && g->docEncoding[code][0] == unit) return code;
  return -1;
}

ichar* zpICharFromPDFDoc(const char* bytes, size_t count) {
  // A null pointer is accepted with a zero count and gives an empty text.
  if (!bytes && count) return nullptr;
  const auto* b = reinterpret_cast<const uint8_t*>(bytes);
  if (count >= 2 && b[0] == 0xFE && b[1] == 0xFF) {
    // One unit per byte pair, the FE FF mark included, and one for the terminator: 6 bytes get
    // room for 4 units.
    auto* text = static_cast<ichar*>(dvkMalloc((count / 2 + 1) * sizeof(ichar), "base string for ICharFromPDFDoc"));
    if (!text) {
      DVKERR(DVK_ERR_NO_MEMORY, "ICharFromPDFDoc");
      return nullptr;
    }
    istrncpyc(text, bytes, count);
    return text;
  }
  // The length is counted first because an entry may give no unit or several; the fill loop must
  // follow the same rule or it would overrun the text. Bytes 41 80 give two units, 0x0041 and
  // 0x2022, in room for three.
  size_t n = 0;
  for (size_t i = 0; i < count; i++) {
    const ichar* entry = zpPDFDocToUnicodeEntry(b[i]);
    n += entry ? istrlen(entry) : 1;
  }
  auto* text = static_cast<ichar*>(dvkMalloc((n + 1) * sizeof(ichar), "zpICharFromPDFDoc"));
  if (!text) return nullptr;
  size_t k = 0;
  for (size_t i = 0; i < count; i++) {
    if (const ichar* entry = zpPDFDocToUnicodeEntry(b[i])) {
      for (; *entry; entry++) text[k++] = *entry;
    } else {
      text[k++] = b[i];
    }
  }
  text[k] = 0;
  return text;
}

// Both forms of the expansion: keepCode leaves each character's second value as it was.
static ZPCharArray* expandPDFDoc(const ZPCharArray* chars, bool keepCode) {
  if (!chars) return nullptr;
  // Counted first, so that the array is made once at its size.
  size_t n = 0;
  for (uint64_t i = 0; i < chars->count; i++) {
    const ichar* entry = zpPDFDocToUnicodeEntry(chars->chars[i].code);
    n += entry ? istrlen(entry) : 1;
  }
  ZPCharArray* out = zpCharArrayCreate(nullptr, n, "zpCharArrayFromPDFDoc");
  if (!out) return nullptr;
  size_t k = 0;
  for (uint64_t i = 0; i < chars->count; i++) {
    const ZPChar& c = chars->chars[i];
    // A code outside the table's range has no entry either, so such a character is copied whole.
    const ichar* entry = zpPDFDocToUnicodeEntry(c.code);
    if (!entry) {
      out->chars[k++] = c;
      continue;
    }
    for (; *entry; entry++) {
      // The whole record is copied before its code is replaced, so each unit of a longer entry
      // keeps the other fields of the source character.
      out->chars[k] = c;
      out->chars[k].code = *entry;
      if (!keepCode) out->chars[k].unicode = *entry;
      k++;
    }
  }
  return out;
}

ZPCharArray* zpCharArrayFromPDFDoc(const ZPCharArray* chars) { return expandPDFDoc(chars, false); }

ZPCharArray* zpCharArrayFromPDFDocKeepCode(const ZPCharArray* chars) { return expandPDFDoc(chars, true); }

// This is the live table, not a copy: a change to a slot is seen by the next look-up, and the
// texts remain owned by the table.
ichar** zpGetDocEncodingTable() {
  ZPGlobal* g = zpGetGlobal();
  return g ? g->docEncoding : nullptr;
}

const ichar* zpPDFDocToUnicodeEntry(int code) {
  ZPGlobal* g = zpGetGlobal();
  if (!g || code < 0 || code >= ZP_DOC_ENCODING_SLOTS) return nullptr;
  return g->docEncoding[code];
}
