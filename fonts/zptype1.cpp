// Type 1 and CFF glyph outlines, Type 1 decryption and the eexec feed.
#include "fonts/zptype1.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "fonts/zpcff.h"
#include "fonts/zpcharstring.h"
#include "fonts/zpcidfont.h"
#include "fonts/zpcmap.h"
#include "fonts/zpfont.h"
#include "content/zptextvisual.h"
#include "fonts/zpglyphnames.h"
#include "fonts/zprawfont.h"
#include "fonts/zpstdmetrics.h"
#include "fonts/zptruetype.h"
#include "fonts/zpunifont.h"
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

// The next key is made from the cipher byte, not the plain one, so bytes must be fed in stream
// order and none may be skipped. The cipher is taken by value, which lets a caller overwrite the
// same byte with the result.
constexpr uint8_t decryptByte(uint8_t cipher, uint16_t* key) {
  uint8_t plain = static_cast<uint8_t>(cipher ^ (*key >> 8));
  // In 32 bits: the product overflows int, and only the low 16 bits are the next key.
  *key = static_cast<uint16_t>((uint32_t{cipher} + *key) * kC1 + kC2);
  return plain;
}
// Evaluated by the compiler, which refuses signed overflow: the largest key and byte.
static_assert([] {
  uint16_t key = 0xFFFF;
  // 0xFF + 0xFFFF is 65790; times 52845 that is 3476672550, above the largest 32-bit int but
  // within uint32_t. Adding 22719 and keeping the low 16 bits leaves 0x28E5.
  return decryptByte(0xFF, &key) == 0 && key == 0x28E5;
}());

// A number of a dictionary entry (integer or real); def when absent or of another kind.
float dictNumber(ZPDict* dict, const char* key, float def) {
  ZPObj* v = dict ? zpDictProbe(dict, key) : nullptr;
  if (!v || (v->kind != ZPOBJ_INT && v->kind != ZPOBJ_REAL)) return def;
  return zpObjGetReal(v);
}

// ---- The eexec feed ----------------------------------------------------------------------------

struct EexecFeed {
  // Must stay the first member: callers hold a ZPFeed pointer to it, and each callback casts that
  // pointer back to the whole EexecFeed.
  ZPFeed h;
  ZPFeed* program;     // the program feed (not owned)
  uint8_t* random;     // copy of the four random bytes ("Random eexec bytes")
  int64_t limit;       // bytes it may deliver (Length2)
  int64_t delivered;
  // The cipher state after the bytes delivered so far. Every byte taken from program has to pass
  // through it, or all later output is garbage.
  uint16_t key;
  int32_t randomCount;
};

// Brings the key to its state just after the random bytes; their plain values are dropped because
// only the key matters. The program feed is not moved, so whoever resets this feed must also put
// the program back at the first byte after those random bytes.
int eexecReset(ZPFeed* feed) {
  auto* f = reinterpret_cast<EexecFeed*>(feed);
  f->key = ZPT1_EEXEC_KEY;
  for (int i = 0; i < f->randomCount; ++i) decryptByte(f->random[i], &f->key);
  f->delivered = 0;
  return 0;
}

int eexecGetc(ZPFeed* feed) {
  auto* f = reinterpret_cast<EexecFeed*>(feed);
  // Tested before touching the program feed, so that no byte past the encrypted section is
  // consumed and the program feed is left standing right after it.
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

// Loops over short reads until n bytes are delivered, the limit is reached or the program runs
// out. With limit 100, 90 delivered and n 64, the first pass reads 10, the second finds no room,
// marks the feed ended, and 10 is returned.
int64_t eexecRead(ZPFeed* feed, void* buffer, int64_t n) {
  if (!buffer || n <= 0) return 0;
  auto* f = reinterpret_cast<EexecFeed*>(feed);
  auto* out = static_cast<uint8_t*>(buffer);
  int64_t got = 0;
  // In blocks decrypted in place (the charstrings of a program are read so): a byte at a time
  // costs a call through both feeds for every byte.
  while (got < n) {
    const int64_t room = f->limit - f->delivered;
    const int64_t read = room > 0 ? zpFeedRead(f->program, out + got, std::min(n - got, room)) : 0;
    if (read <= 0) {
      f->h.ended = 1;
      break;
    }
    // The returned key carries over to the next block, so block reads and single-byte reads can be
    // mixed freely.
    f->key = zpType1Decrypt(out + got, static_cast<size_t>(read), f->key);
    f->delivered += read;
    f->h.position += read;
    got += read;
  }
  return got;
}

int eexecEof(ZPFeed* feed) {
  auto* f = reinterpret_cast<EexecFeed*>(feed);
  // A read that stops exactly at the limit does not set ended, hence the separate test of the
  // count.
  return f->delivered >= f->limit || f->h.ended || zpFeedEof(f->program);
}

int64_t eexecTell(ZPFeed* feed) { return feed->position; }
// Seeking does nothing: the key at any offset depends on all the cipher bytes before it, so a jump
// would leave key and data out of step.
void eexecSeek(ZPFeed*, int64_t, int) {}
void eexecClose(ZPFeed*) {}

// Releases only what zpEexecFeedCreate allocated. The program feed is borrowed and has to outlive
// this one.
void eexecFree(ZPFeed* feed) {
  auto* f = reinterpret_cast<EexecFeed*>(feed);
  std::free(f->random);
  std::free(f);
}

}  // namespace

// ---- Decryption -----------------------------------------------------------------------------------

uint16_t zpType1Decrypt(uint8_t* bytes, size_t length, uint16_t key) {
  // Decrypts in place and hands back the key for the byte that follows, so a buffer cut into
  // pieces gives the same result as one pass when each call gets the key of the one before.
  for (size_t i = 0; i < length; ++i) bytes[i] = decryptByte(bytes[i], &key);
  return key;
}

// Gives a new buffer that the caller releases with free, or null with a length of 0. The source
// string stays encrypted, so the same charstring can be run again.
uint8_t* zpCharStringDecrypt(const ZPString* charString, ZPDict* privateDict, size_t* lengthOut) {
  if (lengthOut) *lengthOut = 0;
  if (!charString || !charString->bytes || charString->length == 0) return nullptr;
  // The number of leading filler bytes when the Private dictionary does not say otherwise. A
  // 10-byte charstring then yields 6 bytes.
  int64_t lenIV = 4;
  ZPObj* v = privateDict ? zpDictProbe(privateDict, "lenIV") : nullptr;
  if (v && (v->kind == ZPOBJ_INT || v->kind == ZPOBJ_REAL)) lenIV = zpObjGetInt64(v);
  // lenIV -1: charstrings stored without encryption.
  if (lenIV < 0) return zpCharStringCopy(charString, lengthOut);
  // A string with nothing after its filler bytes gives no result. The test also keeps the
  // subtraction below from wrapping, so length is at least 1 from here on. The cast is sound
  // because negative values have already returned.
  if (static_cast<uint64_t>(lenIV) >= charString->length) return nullptr;
  size_t length = static_cast<size_t>(charString->length - static_cast<uint64_t>(lenIV));
  auto* out = static_cast<uint8_t*>(dvkMalloc(length, "decrypted charstring proc"));
  if (!out) return nullptr;
  uint16_t key = ZPT1_CHARSTRING_KEY;
  const auto* in = reinterpret_cast<const uint8_t*>(charString->bytes);
  // The filler bytes are run through the cipher for their effect on the key alone; starting
  // directly at in[lenIV] would decrypt everything wrongly.
  for (int64_t i = 0; i < lenIV; ++i) decryptByte(in[i], &key);
  for (size_t i = 0; i < length; ++i) out[i] = decryptByte(in[lenIV + static_cast<int64_t>(i)], &key);
  if (lengthOut) *lengthOut = length;
  return out;
}

// Copies although nothing has to be changed, so that encrypted and plain charstrings both end in a
// buffer the caller owns and frees the same way.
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

// The caller must already have read the random bytes from programFeed: the first byte this feed
// takes from it is decrypted with the key as it stands after them. A negative length is treated as
// 0, giving a feed that ends at once.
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
  // Has to come after the random bytes and randomCount are set, since the reset runs the key over
  // them.
  eexecReset(&f->h);
  return &f->h;
}

// ---- Numbered glyph names -----------------------------------------------------------------------

void zpType1NumberedGlyphName(char* out, int32_t number, int nameStyle, int form) {
  // Read together with kWidths, one column per form. For number 10, form 0 gives G10 in decimal or
  // G0A in hexadecimal, form 2 gives G10 or GA, and form 8 gives G0010 or G000A. The width is a
  // minimum, so 300 is written in full in every form.
  static const char kLetters[12] = {'G', 'g', 'G', 'g', 'C', 'c', 'C', 'c', 'G', 'g', 'C', 'c'};
  static const int kWidths[12] = {2, 2, 1, 1, 2, 2, 1, 1, 4, 4, 4, 4};
  // An unknown form falls back to form 0, which keeps the table lookups in bounds.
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

// Tries the twelve spellings in order and takes the first one the dictionary holds. Some spellings
// coincide for larger numbers, which only repeats a failed lookup.
ZPObj* zpType1FindNumberedGlyph(ZPDict* charStrings, int32_t number, int nameStyle) {
  if (!charStrings) return nullptr;
  char name[16];
  for (int form = 0; form < 12; ++form) {
    zpType1NumberedGlyphName(name, number, nameStyle, form);
    // Looks the text up among the existing names; a spelling that is not found there is passed
    // over without a dictionary search.
    ZPName* key = zpNameFind(name);
    if (!key) continue;
    ZPDictEntry* e = zpDictFind(charStrings, key);
    if (e) return zpDictEntryGetObj(e);
  }
  return nullptr;
}

ZPObj* zpType1FindGlyphByNumber(ZPDict* charStrings, const char* glyphName, int32_t code, int nameStyle,
                                int encodingKind) {
  // Decides which number is tried first. A real glyph name puts its code in the given encoding
  // ahead of the character code. For .notdef or no name the character code goes first, and
  // standardCode, still 0, makes glyph number 0 the second choice.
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
  // Fixed pitch counts only together with serif: flags 0x43 give Courier-Oblique, 0x42
  // Times-Italic, and 0x41 Helvetica-Oblique.
  bool serif = (flags & 2) != 0, fixed = (flags & 1) != 0, italic = (flags & 0x40) != 0;
  const char* name;
  if (serif && fixed)
    name = italic ? "Courier-Oblique" : "Courier";
  else if (serif)
    name = italic ? "Times-Italic" : "Times-Roman";
  else
    name = italic ? "Helvetica-Oblique" : "Helvetica";
  // The longest name, Helvetica-Oblique, needs 18 bytes with its terminator. Without a buffer the
  // result is a string literal, which must not be written to.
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

// Picks the StemSnapV entry nearest to width: for 80, 88 and 120 and a width of 90 the distances
// are 10, 2 and 30, so 88 is returned. On a tie the earlier entry stays. Without a usable list the
// first StdVW value serves, and -1 means neither exists.
float zpType1GetStemSnap(ZPDict* privateDict, float width) {
  ZPObj* v = privateDict ? zpDictProbe(privateDict, "StemSnapV") : nullptr;
  ZPArray* a = v ? zpObjGetArray(v) : nullptr;
  if (a && zpArrayGetCount(a) > 0) {
    int32_t n = zpArrayGetCount(a);
    if (n > ZPT1_MAX_STEMSNAP) n = ZPT1_MAX_STEMSNAP;
    float best = 0, bestDistance = 0;
    for (int32_t i = 0; i < n; ++i) {
      ZPObj* item = zpArrayGet(a, i);
      // An entry that is not a number takes part as 0 rather than being skipped.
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

// Returns how many values were written, at most ZPT1_MAX_BLUES, so zones must have room for that
// many. blueScale is filled in even when there are no BlueValues and the count is 0.
int32_t zpType1GetBlueZones(ZPDict* privateDict, int32_t* zones, float* blueScale) {
  if (blueScale) *blueScale = dictNumber(privateDict, "BlueScale", 0.039625f);
  ZPObj* v = privateDict ? zpDictProbe(privateDict, "BlueValues") : nullptr;
  ZPArray* a = v ? zpObjGetArray(v) : nullptr;
  if (!a) return 0;
  int32_t n = zpArrayGetCount(a);
  if (n > ZPT1_MAX_BLUES) n = ZPT1_MAX_BLUES;  // only 14 values are meaningful
  for (int32_t i = 0; i < n; ++i) {
    ZPObj* item = zpArrayGet(a, i);
    // A non-number is stored as 0 instead of dropped, because the values are read in pairs and a
    // gap would shift every later pair.
    zones[i] = item && (item->kind == ZPOBJ_INT || item->kind == ZPOBJ_REAL) ? zpObjGetInt(item) : 0;
  }
  return n;
}

// Example with zones 450, 460, 700, 712: a top of 705 lies in the second pair and gives 700; 600
// lies in none and gives 700, the nearest bottom above; 800 has nothing above it and gives the
// last value, 712.
int32_t zpType1AlignTop(const int32_t* zones, int32_t count, int32_t top) {
  if (!zones || count <= 0) return top;
  // The first zone, taken pairwise, that holds top.
  for (int32_t i = 0; i + 1 < count; i += 2)
    if (top >= zones[i] && top <= zones[i + 1]) return zones[i];
  // Else the lowest zone bottom above it.
  bool found = false;
  // The minimum is searched for over all pairs, so the zones need not be in ascending order.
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

// ---- Glyph outlines ------------------------------------------------------------------------------

namespace {

// The value of name in charStrings; NULL.
ZPObj* charStringEntry(ZPDict* charStrings, const char* name) {
  if (!charStrings || !name) return nullptr;
  ZPName* key = zpNameFind(name);
  if (!key) return nullptr;
  ZPDictEntry* e = zpDictFind(charStrings, key);
  return e ? zpDictEntryGetObj(e) : nullptr;
}

const ZPString* asString(const ZPObj* v) {
  // The string still belongs to the object; callers must not free it.
  return v && v->kind == ZPOBJ_STRING ? v->payload.str : nullptr;
}

// The charstring of a code of a Type 1 or CFF (not CID) program: the font's glyph name, then the
// numbered names, then .notdef. *nameOut gets the glyph name looked for.
ZPObj* findCodeCharString(ZPFont* font, ZPRawFont* raw, int32_t code, int encodingKind, const char** nameOut) {
  const char* name = nullptr;
  // A code outside the table leaves name null, which rules out both the name and the number
  // lookup, so only .notdef remains.
  if (code >= 0 && code < ZPFONT_CODES) {
    name = font ? font->glyphNames[code] : nullptr;
    if (!name) name = ".notdef";
  }
  if (nameOut) *nameOut = name;
  ZPObj* found = nullptr;
  if (name && std::strcmp(name, ".notdef") != 0) found = charStringEntry(raw->charStrings, name);
  // Numbered names are tried only when the program or the font is marked as using them; otherwise
  // a glyph called G10 could be taken for an unrelated code.
  if (!found && code >= 0 && code < ZPFONT_CODES && (raw->nameStyle || (font && font->customGlyphNames)))
    found = zpType1FindGlyphByNumber(raw->charStrings, name, code, raw->nameStyle, encodingKind);
  if (!found) found = charStringEntry(raw->charStrings, ".notdef");
  return found;
}

// Stems of the run into the outline's pool: Type 1 (position, width) pairs as edges; CFF delta
// lists as running sums, each pair lower first.
void storeStems(ZPFontPath* outline, const ZPCharStringHints* hints, uint8_t kind) {
  for (int vertical = 0; vertical < 2; ++vertical) {
    const ZPPoint* edges = vertical ? hints->vEdges : hints->hEdges;
    // Clears the low bit so that an unpaired last edge is ignored: 5 edges count as 4.
    int32_t n = (vertical ? hints->vCount : hints->hCount) & ~1;
    if (n <= 0) continue;
    auto* out = static_cast<ZPPoint*>(dvkChainAlloc(outline->pool, sizeof(ZPPoint) * static_cast<size_t>(n)));
    if (!out) return;
    float sum = 0;
    for (int32_t i = 0; i < n; i += 2) {
      float a = vertical ? edges[i].x : edges[i].y;
      float b = vertical ? edges[i + 1].x : edges[i + 1].y;
      float low, high;
      // Type 1 values 10 20 mean edges 10 and 30, each pair standing alone. CFF deltas 10 20 30
      // -20 run on from pair to pair: the first stem is 10 to 30, the second goes from 60 to 40
      // and is stored as 40 to 60.
      if (kind == ZPCS_KIND_TYPE1) {
        low = a;
        high = a + b;
      } else {
        low = sum + a;
        high = low + b;
        // Saved before the swap, since the next delta counts from the second edge as written, not
        // from the higher one.
        sum = high;
        if (high < low) std::swap(low, high);
      }
      out[i] = vertical ? ZPPoint{low, 0} : ZPPoint{0, low};
      out[i + 1] = vertical ? ZPPoint{high, 0} : ZPPoint{0, high};
    }
    if (vertical) {
      outline->vStems = out;
      outline->vStemCount = n;
    } else {
      outline->hStems = out;
      outline->hStemCount = n;
    }
  }
}

// bottom and top alignment values from BlueValues (kinds 2 and 3), else the glyph's extent.
void storeAlignment(ZPFontPath* outline, ZPDict* priv, const ZPCharStringExtent* extent, bool useBlues) {
  // One pool block holds both numbers, and outline->bottom and outline->top point into it, so
  // neither may be freed separately.
  auto* values = static_cast<int32_t*>(dvkChainAlloc(outline->pool, 2 * sizeof(int32_t)));
  if (!values) return;
  int32_t bottom = extent->minY, top = extent->maxY;
  int32_t zones[ZPT1_MAX_BLUES];
  float scale = 0.039625f;
  int32_t count = useBlues ? zpType1GetBlueZones(priv, zones, &scale) : 0;
  if (count >= 1) {
    // Copies the float's bytes unchanged, without a numeric conversion.
    std::memcpy(&outline->blueScale, &scale, sizeof scale);
    // The first pair concerns the bottom and the rest the tops. With zones -15, 0, 700, 712 and an
    // extent from -12 to 705, the bottom becomes 0 and the top 700.
    if (count >= 2 && bottom >= zones[0]) bottom = zones[1];
    if (count > 2) top = zpType1AlignTop(zones + 2, count - 2, top);
  }
  values[0] = bottom;
  values[1] = top;
  outline->bottom = values;
  outline->top = values + 1;
}

// An accent composition of two glyphs named by StandardEncoding codes; NULL when the codes name
// nothing.
ZPType1Composite* makeComposite(ZPFontPath* outline, int bchar, int achar, float adx, float ady, uint32_t flags) {
  const char* base = zpEncodingGlyphName(bchar, ZP_ENC_COLUMN_STANDARD);
  const char* accent = zpEncodingGlyphName(achar, ZP_ENC_COLUMN_STANDARD);
  // Checked before anything is allocated; the caller can then still fall back to the built-in
  // record of the glyph's own name.
  if (!base || !accent || !std::strcmp(base, ".notdef") || !std::strcmp(accent, ".notdef")) return nullptr;
  auto* c = static_cast<ZPType1Composite*>(dvkChainAlloc(outline->pool, sizeof(ZPType1Composite)));
  if (!c) return nullptr;
  char name[128];
  // The composite's glyph name is the two names joined: codes 65 and 194 are A and acute, giving
  // Aacute.
  std::snprintf(name, sizeof name, "%s%s", base, accent);
  c->composite = zpGlyphListIndex(name);
  c->base = zpGlyphListIndex(base);
  c->accent = zpGlyphListIndex(accent);
  c->baseX = c->baseY = 0;
  char standard[32];
  zpType1StandardFontName(flags, standard);
  // The standard font's own record of the composite gives the base offsets.
  const auto* known = static_cast<const ZPType1Composite*>(zpBuiltinCompositeFind(standard, name));
  // Finding no record is a normal outcome here, so an error left by the lookup must not reach the
  // caller.
  dvkErrorClear();
  if (known) {
    c->baseX = known->baseX;
    c->baseY = known->baseY;
  }
  // The offsets lose their fraction toward zero: 120.7 becomes 120 and -3.9 becomes -3.
  c->accentX = static_cast<int32_t>(adx);
  c->accentY = static_cast<int32_t>(ady);
  return c;
}

}  // namespace

// Runs one charstring and fills outline with its path, stems, stem width and alignment. A null
// result may still be useful: an accented glyph draws nothing itself and leaves its operands in
// stackOut, which needs room for 5 floats.
ZPVisual* zpType1RunCharString(ZPDoc* doc, ZPVisual* textVisual, ZPRawFont* rawFont, ZPFontPath* outline,
                               const ZPString* charString, ZPDict* privateDict, int32_t* stackCountOut,
                               float* stackOut) {
  if (stackCountOut) *stackCountOut = 0;
  if (!rawFont || !outline || !charString) return nullptr;
  uint8_t kind = rawFont->kind;
  if (kind != ZPCS_KIND_TYPE1 && kind != ZPCS_KIND_CFF && kind != ZPCS_KIND_CFF_CID) return nullptr;
  // An explicit dictionary wins; callers here pass null, so the program's current privateDict must
  // already be the right one for this glyph.
  ZPDict* priv = privateDict ? privateDict : rawFont->privateDict;
  size_t length = 0;
  uint8_t* bytes = kind == ZPCS_KIND_TYPE1 ? zpCharStringDecrypt(charString, priv, &length)
                                           : zpCharStringCopy(charString, &length);
  if (!bytes) return nullptr;
  ZPCharStringExtent extent;
  ZPCharStringHints hints;
  ZPCharStringState state;
  zpCharStringStateInit(&state, &extent, &hints);
  state.doc = doc;
  state.textVisual = textVisual;
  state.rawFont = rawFont;
  state.outline = outline;
  state.kind = kind;
  state.privateDict = priv;
  state.programDict = rawFont->programDict;
  state.loadSubr = zpType1cLoadSubr;  // CFF subroutines are read on first use
  int firstMove = 1;
  zpCharStringRun(&state, bytes, length, 1, &firstMove);
  std::free(bytes);
  if (stackCountOut) {
    *stackCountOut = state.count;
    // Only the first five operands are copied, while the reported count can be higher.
    if (stackOut) for (int32_t i = 0; i < state.count && i < 5; ++i) stackOut[i] = state.stack[i];
  }
  // Comes after the plain stack copy on purpose, as the saved seac operands replace whatever the
  // run left on the stack.
  if (state.seacSeen && stackCountOut) {
    // Type 1 seac: asb adx ady bchar achar.
    *stackCountOut = 5;
    if (stackOut) std::memcpy(stackOut, state.seac, sizeof state.seac);
  }
  if (kind != ZPCS_KIND_CFF_CID) storeStems(outline, &hints, kind);
  // Two edges make one stem: vertical edges at 50 and 138 give a width of 88, which is then
  // matched against the font's usual stem widths.
  if (outline->vStemCount >= 2)
    outline->stemWidth = zpType1GetStemSnap(priv, std::fabs(outline->vStems[1].x - outline->vStems[0].x));
  storeAlignment(outline, priv, &extent, kind != ZPCS_KIND_CFF_CID);
  return outline->path;
}

namespace {

// A glyph of a CFF CID program: the code's CID (through the encoding CMap unless the encoding is an
// Identity one), its glyph index and font DICT, whose Private dictionary and subroutines serve this
// glyph.
ZPVisual* cidCharPath(ZPDoc* doc, ZPVisual* textVisual, ZPRawFont* rawFont, ZPFontPath* outline, int32_t code) {
  const ZPText* text = zpVisualAsText(textVisual);
  ZPFont* font = text ? text->font : nullptr;
  if (code < 0) return nullptr;
  uint32_t cid = static_cast<uint32_t>(code);
  ZPObj* encoding = font && font->dict ? zpDictProbe(font->dict, "Encoding") : nullptr;
  // Only an encoding given by a name without Identity in it goes through the CMap. In all other
  // cases, and when the lookup finds nothing, the code itself is the CID.
  if (font && font->encodingCMap && encoding && encoding->kind == ZPOBJ_NAME &&
      !std::strstr(zpNameGetStr(encoding->payload.name), "Identity")) {
    uint32_t mapped = cid;
    if (zpCMapLookup(font->encodingCMap, font, &mapped, 1, cid) > 0) cid = mapped;
  }
  // Most programs keep CIDs at their own glyph index; the list is searched only when not.
  int glyph = cid < static_cast<uint32_t>(rawFont->cidCount) && rawFont->cidList && rawFont->cidList[cid] == cid
                  ? static_cast<int>(cid)
                  : zpRawFontCidIndex(rawFont, cid);
  if (glyph < 0) return nullptr;
  ZPDict* priv = nullptr;
  if (rawFont->cff.fdRecords && rawFont->cff.fdCount > 0) {
    // The glyph's font DICT, read on first use, gives its Private dictionary and local subroutines.
    priv = zpCffSelectGlyphPrivate(doc, rawFont, glyph);
    if (!priv) {
      dvkTrace(__FILE__, __LINE__, "skipping char on error: Private dict misssing\n");
      return nullptr;
    }
    // Must be set before the charstring runs, because zpType1RunCharString is called without a
    // dictionary and falls back to this field. It stays set afterwards, so each glyph has to
    // select its own.
    rawFont->privateDict = priv;
  }
  char key[16];
  // The charstrings of a CID program are keyed by the CID in decimal, so CID 42 is found under the
  // name 42. A missing one is replaced by CID 0.
  std::snprintf(key, sizeof key, "%u", cid);
  const ZPString* charString = asString(charStringEntry(rawFont->charStrings, key));
  if (!charString) charString = asString(charStringEntry(rawFont->charStrings, "0"));
  if (!charString) return nullptr;
  return zpType1RunCharString(doc, textVisual, rawFont, outline, charString, nullptr, nullptr, nullptr);
}

}  // namespace

// Dispatches on the kind of font program. For Type 1 and CFF a null result has two meanings: there
// is no glyph, or the glyph is made of two others and outline->composite describes them.
ZPVisual* zpType1GetCharPath(ZPDoc* doc, ZPVisual* textVisual, ZPRawFont* rawFont, ZPFontPath* outline,
                             int32_t code, int encodingKind) {
  if (!rawFont || !outline) return nullptr;
  switch (rawFont->kind) {
    case ZPRAW_KIND_TYPE1:
    case ZPRAW_KIND_TYPE1C:
      break;
    case ZPRAW_KIND_TYPE3:
      outline->path = nullptr;
      return nullptr;
    case ZPRAW_KIND_TRUETYPE:
    case ZPRAW_KIND_CIDTYPE2: {
      ZPFontPath* got = zpTrueTypeCharOutline(zpVisualAsText(textVisual), rawFont, outline, code);
      return got ? got->path : nullptr;
    }
    case ZPRAW_KIND_UNIFONT:
      outline->path = nullptr;
      return code < 0 ? nullptr : zpUniFontGetGlyphPath(doc, outline, static_cast<uint32_t>(code));
    case ZPRAW_KIND_CIDTYPE0:
      return cidCharPath(doc, textVisual, rawFont, outline, code);
    default:
      return nullptr;
  }
  const ZPText* text = zpVisualAsText(textVisual);
  ZPFont* font = text ? text->font : nullptr;
  const char* name = nullptr;
  const ZPString* charString = asString(findCodeCharString(font, rawFont, code, encodingKind, &name));
  if (!charString) {
    // No glyph; a CFF glyph still takes its advance.
    if (rawFont->kind == ZPRAW_KIND_TYPE1C) {
      float width = 0;
      ZPObj* v = rawFont->privateDict ? zpDictProbe(rawFont->privateDict, "defaultWidthX") : nullptr;
      if (v && (v->kind == ZPOBJ_INT || v->kind == ZPOBJ_REAL)) width = zpObjGetReal(v);
      // Without a defaultWidthX the advance is 0. The total is added to rather than set, as it
      // runs on across glyphs.
      outline->advanceX = width;
      outline->advanceY = 0;
      outline->totalAdvanceX += width;
    }
    return nullptr;
  }
  int32_t count = 0;
  float stack[5] = {0, 0, 0, 0, 0};
  ZPVisual* path = zpType1RunCharString(doc, textVisual, rawFont, outline, charString, nullptr, &count, stack);
  if (path) return path;
  // An accented glyph built from two others: the Type 2 endchar with four operands, or Type 1
  // seac (asb adx ady bchar achar; the accent placed as the format says, relative to the base's
  // side bearing).
  uint32_t flags = font ? font->descriptorFlags : 0;
  ZPType1Composite* composite = nullptr;
  // The operand order differs between the formats. CFF 120 200 65 194 puts acute at 120, 200 over
  // A. Type 1 has asb in front and shifts the accent: with asb 50, adx 170 and a base side bearing
  // of 60 it lands at x 170 + 60 - 50 = 180.
  if (rawFont->kind == ZPRAW_KIND_TYPE1C && count == 4)
    composite = makeComposite(outline, static_cast<int>(stack[2]), static_cast<int>(stack[3]), stack[0], stack[1], flags);
  else if (rawFont->kind == ZPRAW_KIND_TYPE1 && count == 5)
    composite = makeComposite(outline, static_cast<int>(stack[3]), static_cast<int>(stack[4]),
                              stack[1] + outline->sideBearingX - stack[0], stack[2], flags);
  // With no usable operands, the matching standard font may still know this glyph name as a
  // composite.
  if (!composite && name) {
    char standard[32];
    const auto* known = static_cast<const ZPType1Composite*>(
        zpBuiltinCompositeFind(zpType1StandardFontName(flags, standard), name));
    dvkErrorClear();
    if (known) {
      // Copied into the pool so that the outline holds a record of its own with the pool's
      // lifetime, not a pointer into the built-in table.
      composite = static_cast<ZPType1Composite*>(dvkChainMemdup(outline->pool, known, sizeof *known));
    }
  }
  outline->composite = composite;
  return nullptr;
}

// Looks up exactly this name, with no numbered names and no .notdef to fall back on. The leftover
// operands are not requested, so an accented glyph returns null without setting
// outline->composite.
ZPVisual* zpType1GetGlyphPath(ZPDoc* doc, ZPVisual* textVisual, ZPRawFont* rawFont, ZPFontPath* outline,
                              const char* glyphName) {
  if (!rawFont || !outline || !glyphName) return nullptr;
  if (rawFont->kind != ZPRAW_KIND_TYPE1 && rawFont->kind != ZPRAW_KIND_TYPE1C) return nullptr;
  ZPObj* entry = charStringEntry(rawFont->charStrings, glyphName);
  const ZPString* charString = asString(entry);
  if (!charString) return nullptr;
  return zpType1RunCharString(doc, textVisual, rawFont, outline, charString, nullptr, nullptr, nullptr);
}

// Uses the same search as zpType1GetCharPath, so the result can be the charstring of .notdef. It
// points into the font program, is not to be freed, and is still encrypted if the program stores
// it so.
ZPString* zpType1GetCharString(ZPFont* font, int32_t code, ZPRawFont* rawFont) {
  if (!rawFont || (rawFont->kind != ZPRAW_KIND_TYPE1 && rawFont->kind != ZPRAW_KIND_TYPE1C)) return nullptr;
  int encodingKind = font ? font->encodingKind : 0;
  ZPObj* found = findCodeCharString(font, rawFont, code, encodingKind, nullptr);
  return found && found->kind == ZPOBJ_STRING ? found->payload.str : nullptr;
}

namespace {

// The first code of the program's own encoding that holds name; -1.
int32_t programCodeOf(ZPRawFont* rawFont, const char* name) {
  ZPArray* encoding = rawFont->encoding;
  int32_t n = encoding ? zpArrayGetCount(encoding) : 0;
  if (n > ZPFONT_CODES) n = ZPFONT_CODES;
  for (int32_t code = 0; code < n; ++code) {
    ZPObj* v = zpArrayGet(encoding, code);
    if (v && v->kind == ZPOBJ_NAME && v->payload.name && std::strcmp(zpNameGetStr(v->payload.name), name) == 0)
      return code;
  }
  return -1;
}

}  // namespace

// Translates a code of the font into the code that the program's own encoding gives to the same
// glyph name. -1 means no translation.
int32_t zpRawFontGlyphCode(ZPFont* font, ZPRawFont* rawFont, int32_t code) {
  if (!font || !rawFont || code < 0 || code >= ZPFONT_CODES) return -1;
  const char* name = font->glyphNames[code];
  if (!name || std::strcmp(name, ".notdef") == 0) return -1;
  if (!zpRawFontEncodingIsEmpty(rawFont)) {
    int32_t found = programCodeOf(rawFont, name);
    if (found >= 0) return found;
    static const char* const kAliases[][2] = {
        {"quoteright", "apostrophemod"}, {"quoteleft", "commaturnedmod"}, {"f_l", "fl"}};
    for (const auto& alias : kAliases) {
      if (std::strcmp(name, alias[0]) == 0) {
        int32_t c = programCodeOf(rawFont, alias[1]);
        // Once an alias applies the search is over: if the second spelling is missing too, the
        // answer is 0 whatever nameStyle says.
        return c >= 0 ? c : 0;
      }
    }
  }
  return rawFont->nameStyle ? 0 : -1;
}

// When several codes share the name the lowest wins. 0 is also the answer for a name not found, so
// a caller cannot tell that from a match at code 0.
int32_t zpRawFontFindGlyphCode(ZPFont* font, const char* glyphNameText) {
  if (!font || !glyphNameText) return 0;
  for (int32_t code = 0; code < ZPFONT_CODES; ++code) {
    const char* name = font->glyphNames[code];
    if (name && std::strcmp(name, glyphNameText) == 0) return code;
  }
  return 0;
}

int zpRawFontEncodingIsEmpty(ZPRawFont* rawFont) {
  if (!rawFont) return 1;
  ZPArray* encoding = rawFont->encoding;
  // Tested ahead of the cached answer, so an encoding of the wrong size counts as empty without
  // being recorded as such.
  if (!encoding || zpArrayGetCount(encoding) != ZPFONT_CODES) return 1;
  // A negative value means not yet worked out; 0 or 1 is the stored answer. Code that changes the
  // encoding's entries must set it negative again, or the old answer stays in use.
  if (rawFont->encodingEmpty >= 0) return rawFont->encodingEmpty;
  int empty = 1;
  for (int32_t code = 0; code < ZPFONT_CODES && empty; ++code) {
    ZPObj* v = zpArrayGet(encoding, code);
    if (v && v->kind == ZPOBJ_NAME && v->payload.name && std::strcmp(zpNameGetStr(v->payload.name), ".notdef") != 0)
      empty = 0;
  }
  rawFont->encodingEmpty = static_cast<int8_t>(empty);
  return empty;
}
