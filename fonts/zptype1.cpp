// Type 1 and CFF glyph outlines, Type 1 decryption and the eexec feed.
#include "fonts/zptype1.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "fonts/zpcharstring.h"
#include "fonts/zpfont.h"
#include "fonts/zpglyphnames.h"
#include "pdf/zpfarray.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfilefeed.h"
#include "pdf/zpfobject.h"
#include "pdf/zpstring.h"
#include "runtime/diag.h"
#include "runtime/dvkchainbuff.h"
#include "runtime/dvkmalloc.h"

namespace {

constexpr uint16_t kC1 = 52845;
constexpr uint16_t kC2 = 22719;

inline uint8_t decryptByte(uint8_t cipher, uint16_t* key) {
  uint8_t plain = static_cast<uint8_t>(cipher ^ (*key >> 8));
  *key = static_cast<uint16_t>((cipher + *key) * kC1 + kC2);
  return plain;
}

// A number of a dictionary entry (integer or real); def when absent or of another kind.
float dictNumber(ZPDict* dict, const char* key, float def) {
  ZPObj* v = dict ? zpDictProbe(dict, key) : nullptr;
  if (!v || (v->kind != ZPOBJ_INT && v->kind != ZPOBJ_REAL)) return def;
  return zpObjGetReal(v);
}

// ---- The eexec feed ----------------------------------------------------------------------------

struct EexecFeed {
  ZPFeed h;
  ZPFeed* program;     // the program feed (not owned)
  uint8_t* random;     // copy of the four random bytes ("Random eexec bytes")
  int64_t limit;       // bytes it may deliver (Length2)
  int64_t delivered;
  uint16_t key;
  int32_t randomCount;
};

int eexecReset(ZPFeed* feed) {
  auto* f = reinterpret_cast<EexecFeed*>(feed);
  f->key = ZPT1_EEXEC_KEY;
  for (int i = 0; i < f->randomCount; ++i) decryptByte(f->random[i], &f->key);
  f->delivered = 0;
  return 0;
}

int eexecGetc(ZPFeed* feed) {
  auto* f = reinterpret_cast<EexecFeed*>(feed);
  if (f->delivered >= f->limit) {
    f->h.ended = 1;
    return -1;
  }
  int c = zpFeedGetc(f->program);
  if (c < 0) {
    f->h.ended = 1;
    return -1;
  }
  ++f->delivered;
  ++f->h.position;
  return decryptByte(static_cast<uint8_t>(c), &f->key);
}

int64_t eexecRead(ZPFeed* feed, void* buffer, int64_t n) {
  if (!buffer || n <= 0) return 0;
  auto* out = static_cast<uint8_t*>(buffer);
  int64_t got = 0;
  while (got < n) {
    int c = eexecGetc(feed);
    if (c < 0) break;
    out[got++] = static_cast<uint8_t>(c);
  }
  return got;
}

int eexecEof(ZPFeed* feed) {
  auto* f = reinterpret_cast<EexecFeed*>(feed);
  return f->delivered >= f->limit || f->h.ended || zpFeedEof(f->program);
}

int64_t eexecTell(ZPFeed* feed) { return feed->position; }
void eexecSeek(ZPFeed*, int64_t, int) {}
void eexecClose(ZPFeed*) {}

void eexecFree(ZPFeed* feed) {
  auto* f = reinterpret_cast<EexecFeed*>(feed);
  std::free(f->random);
  std::free(f);
}

}  // namespace

// ---- Decryption -----------------------------------------------------------------------------------

uint16_t zpType1Decrypt(uint8_t* bytes, size_t length, uint16_t key) {
  for (size_t i = 0; i < length; ++i) bytes[i] = decryptByte(bytes[i], &key);
  return key;
}

uint8_t* zpCharStringDecrypt(const ZPString* charString, ZPDict* privateDict, size_t* lengthOut) {
  if (lengthOut) *lengthOut = 0;
  if (!charString || !charString->bytes || charString->length == 0) return nullptr;
  int64_t lenIV = 4;
  ZPObj* v = privateDict ? zpDictProbe(privateDict, "lenIV") : nullptr;
  if (v && (v->kind == ZPOBJ_INT || v->kind == ZPOBJ_REAL)) lenIV = zpObjGetInt64(v);
  // lenIV -1: charstrings stored without encryption.
  if (lenIV < 0) return zpCharStringCopy(charString, lengthOut);
  if (static_cast<uint64_t>(lenIV) >= charString->length) return nullptr;
  size_t length = static_cast<size_t>(charString->length - static_cast<uint64_t>(lenIV));
  auto* out = static_cast<uint8_t*>(dvkMalloc(length, "decrypted charstring proc"));
  if (!out) return nullptr;
  uint16_t key = ZPT1_CHARSTRING_KEY;
  const auto* in = reinterpret_cast<const uint8_t*>(charString->bytes);
  for (int64_t i = 0; i < lenIV; ++i) decryptByte(in[i], &key);
  for (size_t i = 0; i < length; ++i) out[i] = decryptByte(in[lenIV + static_cast<int64_t>(i)], &key);
  if (lengthOut) *lengthOut = length;
  return out;
}

uint8_t* zpCharStringCopy(const ZPString* charString, size_t* lengthOut) {
  if (lengthOut) *lengthOut = 0;
  if (!charString || !charString->bytes || charString->length == 0) return nullptr;
  auto length = static_cast<size_t>(charString->length);
  auto* out = static_cast<uint8_t*>(dvkMalloc(length, "unencrypted charstring proc"));
  if (!out) return nullptr;
  std::memcpy(out, charString->bytes, length);
  if (lengthOut) *lengthOut = length;
  return out;
}

ZPFeed* zpEexecFeedCreate(ZPFeed* programFeed, const uint8_t* fourBytes, int64_t length) {
  if (!programFeed || !fourBytes) {
    DVKERR(DVK_ERR_INVALID_ARG, "zpEexecFeedCreate");
    return nullptr;
  }
  auto* f = static_cast<EexecFeed*>(dvkCalloc(sizeof(EexecFeed), "EExec feed"));
  if (!f) return nullptr;
  f->random = static_cast<uint8_t*>(dvkMalloc(ZPT1_RANDOM_BYTES, "Random eexec bytes"));
  if (!f->random) {
    std::free(f);
    return nullptr;
  }
  std::memcpy(f->random, fourBytes, ZPT1_RANDOM_BYTES);
  zpFeedInit(&f->h, ZPFEED_EEXEC);
  f->h.free = eexecFree;
  f->h.getc = eexecGetc;
  f->h.read = eexecRead;
  f->h.eof = eexecEof;
  f->h.tell = eexecTell;
  f->h.seek = eexecSeek;
  f->h.reset = eexecReset;
  f->h.close = eexecClose;
  f->h.size = length < 0 ? 0 : length;
  f->h.start = zpFeedTell(programFeed);
  // The program feed is kept apart from the chain, so a reset of this feed never rewinds it.
  f->h.underlying = nullptr;
  f->program = programFeed;
  f->limit = length < 0 ? 0 : length;
  f->randomCount = ZPT1_RANDOM_BYTES;
  eexecReset(&f->h);
  return &f->h;
}

// ---- Numbered glyph names -----------------------------------------------------------------------

void zpType1NumberedGlyphName(char* out, int32_t number, int nameStyle, int form) {
  static const char kLetters[12] = {'G', 'g', 'G', 'g', 'C', 'c', 'C', 'c', 'G', 'g', 'C', 'c'};
  static const int kWidths[12] = {2, 2, 1, 1, 2, 2, 1, 1, 4, 4, 4, 4};
  if (form < 0 || form > 11) form = 0;
  bool hex = nameStyle == 1 || nameStyle == 4;
  char letter = kLetters[form];
  int width = kWidths[form];
  if (width == 2)
    std::snprintf(out, 16, hex ? "%c%02X" : "%c%02d", letter, number);
  else if (width == 4)
    std::snprintf(out, 16, hex ? "%c%04X" : "%c%04d", letter, number);
  else
    std::snprintf(out, 16, hex ? "%c%X" : "%c%d", letter, number);
}

ZPObj* zpType1FindNumberedGlyph(ZPDict* charStrings, int32_t number, int nameStyle) {
  if (!charStrings) return nullptr;
  char name[16];
  for (int form = 0; form < 12; ++form) {
    zpType1NumberedGlyphName(name, number, nameStyle, form);
    ZPName* key = zpNameFind(name);
    if (!key) continue;
    ZPDictEntry* e = zpDictFind(charStrings, key);
    if (e) return zpDictEntryGetObj(e);
  }
  return nullptr;
}

ZPObj* zpType1FindGlyphByNumber(ZPDict* charStrings, const char* glyphName, int32_t code, int nameStyle,
                                int encodingKind) {
  bool ordinary = glyphName && std::strcmp(glyphName, ".notdef") != 0;
  int32_t standardCode = 0;
  if (ordinary && encodingKind >= 0 && encodingKind <= 3)
    standardCode = zpEncodingCodeOfGlyph(glyphName, encodingKind);
  ZPObj* found;
  if (ordinary) {
    found = zpType1FindNumberedGlyph(charStrings, standardCode, nameStyle);
    if (!found) found = zpType1FindNumberedGlyph(charStrings, code, nameStyle);
  } else {
    found = zpType1FindNumberedGlyph(charStrings, code, nameStyle);
    if (!found) found = zpType1FindNumberedGlyph(charStrings, standardCode, nameStyle);
  }
  return found;
}

// ---- Standard fonts, stems and alignment -------------------------------------------------------

const char* zpType1StandardFontName(uint32_t flags, char* textOut) {
  bool serif = (flags & 2) != 0, fixed = (flags & 1) != 0, italic = (flags & 0x40) != 0;
  const char* name;
  if (serif && fixed)
    name = italic ? "Courier-Oblique" : "Courier";
  else if (serif)
    name = italic ? "Times-Italic" : "Times-Roman";
  else
    name = italic ? "Helvetica-Oblique" : "Helvetica";
  if (textOut) std::strcpy(textOut, name);
  return textOut ? textOut : name;
}

float zpType1GetFirstValue(ZPDict* privateDict, const char* key, float def) {
  ZPObj* v = privateDict ? zpDictProbe(privateDict, key) : nullptr;
  ZPArray* a = v ? zpObjGetArray(v) : nullptr;
  if (!a || zpArrayGetCount(a) < 1) return def;
  ZPObj* first = zpArrayGet(a, 0);
  if (!first || (first->kind != ZPOBJ_INT && first->kind != ZPOBJ_REAL)) return def;
  return zpObjGetReal(first);
}

float zpType1GetStemSnap(ZPDict* privateDict, float width) {
  ZPObj* v = privateDict ? zpDictProbe(privateDict, "StemSnapV") : nullptr;
  ZPArray* a = v ? zpObjGetArray(v) : nullptr;
  if (a && zpArrayGetCount(a) > 0) {
    int32_t n = zpArrayGetCount(a);
    if (n > ZPT1_MAX_STEMSNAP) n = ZPT1_MAX_STEMSNAP;
    float best = 0, bestDistance = 0;
    for (int32_t i = 0; i < n; ++i) {
      ZPObj* item = zpArrayGet(a, i);
      float value = item && (item->kind == ZPOBJ_INT || item->kind == ZPOBJ_REAL) ? zpObjGetReal(item) : 0.0f;
      float distance = std::fabs(value - width);
      if (i == 0 || distance < bestDistance) {
        best = value;
        bestDistance = distance;
      }
    }
    return best;
  }
  return zpType1GetFirstValue(privateDict, "StdVW", -1.0f);
}

int32_t zpType1GetBlueZones(ZPDict* privateDict, int32_t* zones, float* blueScale) {
  if (blueScale) *blueScale = dictNumber(privateDict, "BlueScale", 0.039625f);
  ZPObj* v = privateDict ? zpDictProbe(privateDict, "BlueValues") : nullptr;
  ZPArray* a = v ? zpObjGetArray(v) : nullptr;
  if (!a) return 0;
  int32_t n = zpArrayGetCount(a);
  if (n > ZPT1_MAX_BLUES) n = ZPT1_MAX_BLUES;  // only 14 values are meaningful
  for (int32_t i = 0; i < n; ++i) {
    ZPObj* item = zpArrayGet(a, i);
    zones[i] = item && (item->kind == ZPOBJ_INT || item->kind == ZPOBJ_REAL) ? zpObjGetInt(item) : 0;
  }
  return n;
}

int32_t zpType1AlignTop(const int32_t* zones, int32_t count, int32_t top) {
  if (!zones || count <= 0) return top;
  // The first zone, taken pairwise, that holds top.
  for (int32_t i = 0; i + 1 < count; i += 2)
    if (top >= zones[i] && top <= zones[i + 1]) return zones[i];
  // Else the lowest zone bottom above it.
  bool found = false;
  int32_t lowest = 0;
  for (int32_t i = 0; i + 1 < count; i += 2) {
    if (zones[i] > top && (!found || zones[i] < lowest)) {
      lowest = zones[i];
      found = true;
    }
  }
  if (found) return lowest;
  return zones[count - 1];
}

// ---- Waiting for the raw font record ----------------------------------------------------------------

ZPVisual* zpType1GetCharPath(ZPDoc*, ZPVisual*, ZPRawFont*, ZPFontPath*, int32_t, int) {
  dvkErrorNotInVersion("zpType1GetCharPath");
  return nullptr;
}

ZPVisual* zpType1GetGlyphPath(ZPDoc*, ZPVisual*, ZPRawFont*, ZPFontPath*, const char*) {
  dvkErrorNotInVersion("zpType1GetGlyphPath");
  return nullptr;
}

ZPVisual* zpType1RunCharString(ZPDoc*, ZPVisual*, ZPRawFont*, ZPFontPath*, const ZPString*, ZPDict*, int32_t*,
                               float*) {
  dvkErrorNotInVersion("zpType1RunCharString");
  return nullptr;
}

ZPString* zpType1GetCharString(ZPFont*, int32_t, ZPRawFont*) {
  dvkErrorNotInVersion("zpType1GetCharString");
  return nullptr;
}

int32_t zpRawFontGlyphCode(ZPFont*, ZPRawFont*, int32_t) {
  dvkErrorNotInVersion("zpRawFontGlyphCode");
  return -1;
}

int32_t zpRawFontFindGlyphCode(ZPFont* font, const char* glyphNameText) {
  if (!font || !glyphNameText) return 0;
  for (int32_t code = 0; code < ZPFONT_CODES; ++code) {
    const char* name = font->glyphNames[code];
    if (name && std::strcmp(name, glyphNameText) == 0) return code;
  }
  return 0;
}

int zpRawFontEncodingIsEmpty(ZPRawFont*) {
  dvkErrorNotInVersion("zpRawFontEncodingIsEmpty");
  return 1;
}
