#include "fonts/zpencoding.h"
#include "fonts/zpftface.h"
#include "fonts/zprawfont.h"
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include "document/zpdocapi.h"
#include "fonts/zpcidfont.h"
#include "fonts/zpcidgiduni.h"
#include "fonts/zpcmap.h"
#include "fonts/zpfont.h"
#include "fonts/zpglyphnames.h"
#include "fonts/zptruetype.h"
#include "fonts/zpunicode.h"
#include "fonts/dvkcharmap.h"
#include "pdf/zpfstream.h"
#include "pdf/zpfarray.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfobject.h"
#include "pdf/zpobjarray.h"
#include "pdf/zpsettings.h"
#include "pdf/zpstring.h"
#include "pdf/zpxref.h"
#include "runtime/diag.h"
#include "runtime/dvkbuffer.h"
#include "runtime/dvkmalloc.h"
#include "runtime/gstr.h"
#include "fonts/zpdocfonts.h"

namespace {
constexpr int kNoBase = -1;  // baseKind of an encoding without a base of its own (trimming applies)
constexpr uint32_t kOutputMapSlots = 65536;
constexpr size_t kFontNameSize = 256;  // the font names output maps are kept under

// An output map begins with its table of 65536 texts, one per code, which the font code reads
// directly (the map's other fields are the export's own).
const ichar* const* outputMapTable(const DVKOutputMap* map) { return reinterpret_cast<const ichar* const*>(map); }

const char* nameText(const ZPObj* value) {
  return value && value->kind == ZPOBJ_NAME && value->payload.name ? zpNameGetStr(value->payload.name) : nullptr;
}

// A value with one reference followed through the document; NULL when the reference is broken.
ZPObj* resolve(ZPDoc* doc, ZPObj* value) {
  if (!value || value->kind != ZPOBJ_REF) return value;
  return doc ? zpDocGetObj(doc, value->payload.ref) : nullptr;
}

ZPDoc* fontDoc(const ZPFont* font) { return font && font->dict ? font->dict->doc : nullptr; }

// The Encoding entry of the font dictionary as written (a reference is not followed).
ZPObj* encodingEntry(const ZPFont* font) {
  if (!font || !font->dict) return nullptr;
  ZPName* key = zpNameFind("Encoding");
  ZPDictEntry* entry = key ? zpDictFind(font->dict, key) : nullptr;
  return entry ? zpDictEntryGetObj(entry) : nullptr;
}

// The Encoding dictionary, directly or through a reference; NULL otherwise.
ZPDict* encodingDict(const ZPFont* font) {
  ZPObj* value = resolve(fontDoc(font), encodingEntry(font));
  return value && value->kind == ZPOBJ_DICT ? value->payload.dict : nullptr;
}

ZPArray* differencesOf(ZPDict* encoding) {
  ZPObj* value = encoding ? zpDictProbe(encoding, "Differences") : nullptr;
  return value && value->kind == ZPOBJ_ARRAY ? value->payload.array : nullptr;
}

// The CharStrings of a raw font program (NULL for programs without one: TrueType, Type 3).
ZPDict* programCharStrings(ZPRawFont* rawFont) { return rawFont ? rawFont->charStrings : nullptr; }

// The value of the digits from text (hexadecimal or decimal); -1 when a character is not such a
// digit or the value passes limit.
long digitsValue(const char* text, int base, long limit) {
  if (!*text) return -1;
  long value = 0;
  for (const char* c = text; *c; c++) {
    int digit;
    if (*c >= '0' && *c <= '9') digit = *c - '0';
    else if (base == 16 && *c >= 'a' && *c <= 'f') digit = *c - 'a' + 10;
    else if (base == 16 && *c >= 'A' && *c <= 'F') digit = *c - 'A' + 10;
    else return -1;
    value = value * base + digit;
    if (value > limit) return -1;
  }
  return value;
}

bool isHexText(const char* text) { return digitsValue(text, 16, 0x7FFFFFFF) >= 0; }

// The item of a Differences array at i, with a reference followed.
ZPObj* differencesItem(ZPDoc* doc, ZPArray* differences, int32_t i) { return resolve(doc, zpArrayGet(differences, i)); }

// Calls visit(code, name) for each name of a Differences array: an integer sets the code, each name
// is given the current code, which then advances. The code is 64-bit, so a huge or negative start
// only makes its names fall outside 0 to 255 (the caller skips them); items of other kinds are
// skipped. One pass over the items: bounded by the array itself.
template <typename Visit>
void walkDifferences(ZPDoc* doc, ZPArray* differences, Visit visit) {
  int64_t code = 0;
  int32_t count = zpArrayGetCount(differences);
  for (int32_t i = 0; i < count; i++) {
    ZPObj* item = differencesItem(doc, differences, i);
    if (item && item->kind == ZPOBJ_INT) {
      code = item->payload.i;
      continue;
    }
    if (const char* name = nameText(item)) {
      visit(code, name);
      if (code < INT64_MAX) code++;
    }
  }
}

bool storable(int64_t code) {
  if (code >= 0 && code <= 255) return true;
  dvkTrace(__FILE__, __LINE__, "*** Ignoring glyph map overrun %lld\n", static_cast<long long>(code));
  return false;
}

char* newText(const char* text, size_t size, const char* tag) {
  auto* out = static_cast<char*>(dvkMalloc(size, tag));
  if (!out) return nullptr;
  snprintf(out, size, "%s", text);
  return out;
}

// A glyph name cut at its first character that glyph names may not hold, interned so that it
// lives as the font's names do. NULL when nothing is left.
const char* cutName(const char* name) {
  size_t n = 0;
  while (name[n] && zpGlyphNameCharOk(static_cast<unsigned char>(name[n]))) n++;
  if (name[n] == 0) return name;
  if (n == 0 || n > ZPNAME_MAX) return nullptr;
  char cut[ZPNAME_MAX + 1];
  memcpy(cut, name, n);
  cut[n] = 0;
  ZPName* interned = zpNameIntern(cut);
  return interned ? zpNameGetStr(interned) : nullptr;
}
}  // namespace

// ---- Encoding kinds ------------------------------------------------------------------------------
int zpEncodingKindFromName(const char* name) {
  if (!name) return ZP_ENC_OTHER;
  if (!strcmp(name, "StandardEncoding") || !strcmp(name, "AdobeStandardEncoding") ||
      !strcmp(name, "PDFDocEncoding") || !strcmp(name, "Identity-H"))
    return ZP_ENC_STANDARD;
  if (!strcmp(name, "MacRomanEncoding")) return ZP_ENC_MACROMAN;
  if (!strcmp(name, "WinAnsiEncoding")) return ZP_ENC_WINANSI;
  dvkTrace(__FILE__, __LINE__, "*** Unknown font encoding\n");
  return ZP_ENC_OTHER;
}

int zpFontGetEncodingKind(ZPFont* font) {
  const char* name = nameText(resolve(fontDoc(font), encodingEntry(font)));
  return name ? zpEncodingKindFromName(name) : ZP_ENC_STANDARD;
}

int zpFontHasDifferences(ZPFont* font) { return differencesOf(encodingDict(font)) ? 1 : 0; }

int zpFontDiffsWithoutBase(ZPFont* font) {
  if (!font) return 0;
  if (!encodingEntry(font)) font->noEncoding = 1;
  ZPDict* encoding = encodingDict(font);
  return encoding && differencesOf(encoding) && !zpDictProbe(encoding, "BaseEncoding") ? 1 : 0;
}

const char** zpFontGetDifferences(ZPFont* font) {
  if (!font) return nullptr;
  auto** names = static_cast<const char**>(dvkCalloc(256 * sizeof(const char*), "zpFontGetDifferences"));
  if (!names) return nullptr;
  if (ZPArray* differences = differencesOf(encodingDict(font))) zpDifferencesApply(font, names, differences);
  return names;
}

int zpFontEncodingIsNull(ZPFont* font) {
  const char* name = nameText(encodingEntry(font));
  return name && !strcmp(name, "NULL") ? 1 : 0;
}

int zpDocGuessPlatformEncoding(ZPDoc* doc) {
  if (!doc || !zpDocFile(doc)->xref) return ZP_ENC_STANDARD;
  // The Info dictionary as the file has it; a guess must not create one.
  ZPXRef* table = zpDocFile(doc)->xref;
  ZPDict* info = nullptr;
  if (table->info.kind == ZPOBJ_DICT) {
    info = table->info.payload.dict;
  } else if (table->infoRef) {
    ZPObj* value = zpDocGetObj(doc, table->infoRef);
    if (value && value->kind == ZPOBJ_DICT) info = value->payload.dict;
  }
  ZPObj* producer = info ? zpDictProbe(info, "Producer") : nullptr;
  if (!producer || producer->kind != ZPOBJ_STRING || !producer->payload.str) return ZP_ENC_STANDARD;
  const ZPString* s = producer->payload.str;
  char text[201];
  size_t n = 0;
  for (uint64_t i = 0; i < s->length && i < 200; i++) {
    auto c = static_cast<unsigned char>(s->bytes[i]);
    if (c >= 0x20 && c < 0x7F) text[n++] = static_cast<char>(tolower(c));
  }
  text[n] = 0;
  if (strstr(text, "mac") || strstr(text, "solaris")) return ZP_ENC_MACROMAN;
  if (strstr(text, "windows")) return ZP_ENC_WINANSI;
  return ZP_ENC_STANDARD;
}

int zpFontDetectSymbolic(ZPDoc* doc, ZPFont* font) {
  if (!font) return ZP_ENC_STANDARD;
  char name[ZPFONT_NAME_WORK];
  if ((font->descriptorFlags & 4) && zpFontGetName(font, name, sizeof name) > 0) {
    if (!strcmp(name, "Symbol") || strstr(name, "+Symbol")) return font->encodingKind = ZP_ENC_SYMBOL;
    if (!strncmp(name, "Zapf", 4) || strstr(name, "+Zapf")) return font->encodingKind = ZP_ENC_ZAPFDINGBATS;
  }
  if (font->kind & ZPFONT_KIND_BUILTIN) return font->encodingKind = ZP_ENC_STANDARD;
  return zpDocGuessPlatformEncoding(doc);
}

int zpFontTrueTypeEncodingKind(ZPFont* font) {
  if (!font) return ZP_ENC_OTHER;
  // Only a TrueType program's single-byte table (cmap formats 0 and 6) can say otherwise: one that
  // is short or maps control codes is no standard encoding.
  ZPRawFont* raw = font->rawFont;
  const ZPTTProgram* program = raw && raw->kind == ZPRAW_KIND_TRUETYPE ? zpRawFontGetTTProgram(raw) : nullptr;
  if (!program || !program->codes) return font->encodingKind;
  if (program->codeCount < 24) return ZP_ENC_OTHER;
  for (int code = 0; code < 24; code++)
    if (program->codes[code]) return ZP_ENC_OTHER;
  return font->encodingKind;
}

void zpFontEncodingFromProgram(ZPFont* font) {
  ZPArray* encoding = font && font->rawFont ? font->rawFont->encoding : nullptr;
  if (!encoding) {
    // An embedded Type 1 or CFF program not read here (or on StandardEncoding) gives its encoding
    // through FreeType; others (TrueType, a CID program) leave the names as they are. The built-in
    // Symbol and ZapfDingbats encodings already name what those programs hold.
    if (!font || font->encodingKind == ZP_ENC_SYMBOL || font->encodingKind == ZP_ENC_ZAPFDINGBATS) return;
    const char* own[256] = {};
    int kind = zpFtProgramEncoding(fontDoc(font), font, own);
    if (kind == ZP_ENC_STANDARD) {
      zpEncodingFill(font->glyphNames, ZP_ENC_STANDARD);
    } else if (kind == ZP_ENC_OTHER) {
      for (int code = 0; code < 256; code++) {
        const char* listed = own[code] ? zpGlyphListFind(own[code]) : nullptr;
        if (listed && listed == own[code]) font->customGlyphNames = 1;  // a name of the program's own
        font->glyphNames[code] = listed;
      }
    }
    if (kind >= 0) font->encodingKind = static_cast<uint8_t>(kind);
    return;
  }
  int32_t count = zpArrayGetCount(encoding);
  if (count > 256) count = 256;
  for (int32_t code = 0; code < count; code++) {
    const char* name = nameText(zpArrayGet(encoding, code));
    if (!name) continue;
    const char* listed = zpGlyphListFind(name);
    if (listed == name) font->customGlyphNames = 1;  // a name of the program's own
    font->glyphNames[code] = listed;
  }
  font->encodingKind = ZP_ENC_OTHER;
}

void zpFontTrimEncodingToWidths(ZPFont* font, int noWidths, int baseKind) {
  if (!font || noWidths == 1 || baseKind != kNoBase) return;
  // A Type 1C font whose Widths is one item of missingWidth says nothing of its range.
  if (font->rawFont && font->rawFont->kind == ZPRAW_KIND_TYPE1C && font->widthCount == 1 && font->widths &&
      font->widths[0].width == font->missingWidth)
    return;
  for (int code = 32; code < font->firstChar && code < 256; code++) font->glyphNames[code] = nullptr;
  for (int code = font->lastChar + 1; code < 256; code++) font->glyphNames[code] = nullptr;
}

// ---- Loading -------------------------------------------------------------------------------------
namespace {

// The program's own encoding over the names filled: a program of ordinary names supplies it,
// unless it is a CFF program whose custom encoding is in range form; a program not yet read gives
// it through FreeType.
void encodingFromOwnProgram(ZPFont* font) {
  ZPRawFont* raw = font->rawFont;
  if (raw && raw->nameStyle == ZP_NAMESTYLE_NONE && !raw->cff.encodingRanges) {
    zpFontEncodingFromProgram(font);
    font->encodingKind = static_cast<uint8_t>(zpFontTrueTypeEncodingKind(font));
  } else if (!raw) {
    zpFontEncodingFromProgram(font);
  }
}

// Whether the font is a Type 1 font with a program of its own (FontFile) that names
// StandardEncoding: readers take the program's encoding then, which is StandardEncoding for most
// programs and the one the program's codes mean for the rest.
bool standardOverOwnType1(const ZPFont* font, const char* name) {
  if (!name || strcmp(name, "StandardEncoding") != 0 || !font->dict) return false;
  const char* subtype = nameText(zpDictProbe(font->dict, "Subtype"));
  if (!subtype || strcmp(subtype, "Type1") != 0) return false;
  ZPDict* descriptor = zpDictProbeDict(font->dict, "FontDescriptor");
  ZPObj* program = descriptor ? zpDictProbe(descriptor, "FontFile") : nullptr;
  return program && (program->kind == ZPOBJ_STREAM || program->kind == ZPOBJ_REF);
}

}  // namespace

int zpFontLoadEncoding(ZPDoc* doc, ZPFont* font, int noWidths) {
  if (!font) {
    DVKERR(DVK_ERR_INVALID_ARG, "zpFontLoadEncoding: no font");
    return DVK_ERR_INVALID_ARG;
  }
  ZPObj* entry = encodingEntry(font);
  const char* direct = nameText(entry);
  if (direct && !*direct) entry = nullptr;  // an empty name counts as none
  if (entry && entry->kind == ZPOBJ_NAME) {
    font->encodingKind = static_cast<uint8_t>(zpEncodingKindFromName(direct));
    zpEncodingFill(font->glyphNames, font->encodingKind);
    if (standardOverOwnType1(font, direct)) {
      const std::vector<const char*> standard(font->glyphNames, font->glyphNames + 256);
      encodingFromOwnProgram(font);
      // A program on StandardEncoding changes nothing, its kind included.
      if (std::equal(standard.begin(), standard.end(), font->glyphNames)) font->encodingKind = ZP_ENC_STANDARD;
    }
    zpFontTrimEncodingToWidths(font, noWidths, kNoBase);
    return 0;
  }
  if (!entry) {
    font->encodingKind = static_cast<uint8_t>(zpFontDetectSymbolic(doc, font));
    zpEncodingFill(font->glyphNames, font->encodingKind);
    encodingFromOwnProgram(font);
    zpFontTrimEncodingToWidths(font, noWidths, kNoBase);
    return 0;
  }
  ZPObj* value = entry;
  if (entry->kind == ZPOBJ_REF) {
    value = doc ? zpDocGetObj(doc, entry->payload.ref) : nullptr;
    if (!value) {
      dvkTrace(__FILE__, __LINE__, "*** %s\n", dvkErrorGetMessage());
      zpEncodingFill(font->glyphNames, ZP_ENC_OTHER);
      zpFontTrimEncodingToWidths(font, noWidths, kNoBase);
      return 0;
    }
  }
  font->encodingKind = ZP_ENC_OTHER;
  if (const char* name = nameText(value)) {
    font->encodingKind = static_cast<uint8_t>(zpEncodingKindFromName(name));
    zpEncodingFill(font->glyphNames, font->encodingKind);
    zpFontTrimEncodingToWidths(font, noWidths, kNoBase);
    return 0;
  }
  if (value->kind == ZPOBJ_ARRAY) {
    zpEncodingFill(font->glyphNames, ZP_ENC_OTHER);
    ZPArray* array = value->payload.array;
    if (zpArrayGetCount(array) == 255) {
      for (int32_t i = 0; i < 255; i++) {
        const char* name = nameText(differencesItem(doc, array, i));
        if (name) font->glyphNames[i] = zpGlyphListFind(name);
      }
    }
    return 0;
  }
  if (value->kind != ZPOBJ_DICT) {
    zpEncodingFill(font->glyphNames, ZP_ENC_OTHER);
    zpFontTrimEncodingToWidths(font, noWidths, kNoBase);
    return 0;
  }
  ZPDict* encoding = value->payload.dict;
  int base;
  int baseKind;
  if (const char* baseName = nameText(zpDictProbe(encoding, "BaseEncoding"))) {
    base = baseKind = zpEncodingKindFromName(baseName);
  } else {
    base = zpFontDetectSymbolic(doc, font);
    font->encodingKind = static_cast<uint8_t>(base);
    baseKind = kNoBase;
  }
  zpEncodingFill(font->glyphNames, base);
  ZPArray* differences = differencesOf(encoding);
  if (!differences) {
    dvkTrace(__FILE__, __LINE__, "*** No Differences array in Encoding!\n");
    zpFontTrimEncodingToWidths(font, noWidths, baseKind);
    return 0;
  }
  font->hasDifferences = 1;
  if (baseKind == kNoBase) {
    font->differencesWithoutBase = 1;
    ZPRawFont* raw = font->rawFont;
    if (raw && raw->nameStyle != ZP_NAMESTYLE_NONE) {
      // The Differences name glyphs of a letter-and-number program: matched against its names.
      zpFontTrimEncodingToWidths(font, noWidths, baseKind);
      if (raw->nameStyle == ZP_NAMESTYLE_HEX || raw->nameStyle == ZP_NAMESTYLE_DEC)
        zpFontNameOddGlyphs(font->glyphNames, font, raw);
      font->customGlyphNames = static_cast<uint8_t>(zpDifferencesApplyToProgram(
          font->glyphNames, font, raw, differences, raw->nameStyle, font->encodingKind));
      font->nameStyle = static_cast<uint8_t>(zpEncodingDetectOddStyle(font->glyphNames));
      return 0;
    }
    zpFontEncodingFromProgram(font);
  }
  zpFontTrimEncodingToWidths(font, noWidths, baseKind);
  font->customGlyphNames = static_cast<uint8_t>(zpDifferencesApply(font, font->glyphNames, differences));
  font->nameStyle = static_cast<uint8_t>(zpEncodingDetectOddStyle(font->glyphNames));
  return 0;
}

// ---- Standard encodings and Differences ----------------------------------------------------------
const char** zpEncodingFill(const char** names, int kind) {
  if (!names) return names;
  for (int code = 0; code < 256; code++) names[code] = nullptr;
  if (kind >= ZP_ENC_STANDARD && kind <= ZP_ENC_PDFDOC) {
    for (int code = 24; code < 256; code++) names[code] = zpEncodingGlyphName(code, kind);
  } else if (kind == ZP_ENC_SYMBOL || kind == ZP_ENC_ZAPFDINGBATS) {
    for (int code = 0; code < 256; code++) {
      int glyph = zpBuiltinEncodingGlyphIndex(kind == ZP_ENC_SYMBOL ? 0 : 1, code);
      if (glyph >= 0) names[code] = zpGlyphListGetName(glyph);
    }
  }
  return names;
}

int zpDifferencesApply(ZPFont* font, const char** names, ZPArray* differences) {
  if (!names || !differences) return 0;
  int custom = 0;
  bool keepOwnNames = font && font->rawFont && font->rawFont->kind == ZPRAW_KIND_TYPE1C;
  walkDifferences(fontDoc(font), differences, [&](int64_t code, const char* name) {
    const char* listed = zpGlyphListFind(name);
    if (listed == name && !zpGlyphNameIsSmallNumber(name)) custom = 1;
    // A Type 1C program keeps its own name where the array says .notdef.
    if (keepOwnNames && !strcmp(name, ".notdef")) return;
    if (storable(code)) names[code] = listed;
  });
  return custom;
}

int zpDifferencesApplyToProgram(const char** names, ZPFont* font, ZPRawFont* rawFont, ZPArray* differences,
                                int rawStyle, int encodingKind) {
  if (!names || !differences) return 0;
  ZPDoc* doc = fontDoc(font);
  // Names other than .notdef count only up to their first character that names may not hold.
  auto cut = [](const char* name) { return strcmp(name, ".notdef") != 0 ? cutName(name) : name; };
  if (rawStyle == ZP_NAMESTYLE_HEX_LOW || rawStyle == ZP_NAMESTYLE_DEC_OUTSIDE) {
    int custom = 0;
    walkDifferences(doc, differences, [&](int64_t code, const char* name) {
      name = cut(name);
      const char* listed = name ? zpGlyphListFind(name) : nullptr;
      if (name && listed == name && !zpGlyphNameIsSmallNumber(name)) custom = 1;
      if (storable(code)) names[code] = listed;
    });
    return custom;
  }
  ZPDict* charStrings = programCharStrings(rawFont);
  walkDifferences(doc, differences, [&](int64_t code, const char* name) {
    const char* stored;
    if (!strcmp(name, ".notdef")) {
      stored = zpGlyphListGetName(ZP_GLYPH_NOTDEF);
    } else {
      name = cut(name);
      ZPName* key = name ? zpNameFind(name) : nullptr;
      if (charStrings && key && zpDictFind(charStrings, key)) {
        stored = name;
      } else {
        // The number after the letter is a code of the font's standard encoding.
        long number = name && name[0] ? digitsValue(name + 1, rawStyle == ZP_NAMESTYLE_HEX ? 16 : 10, 0xFFFF) : -1;
        stored = number >= 0 && number <= 255 && encodingKind >= 0 && encodingKind <= ZP_ENC_PDFDOC
                     ? zpEncodingGlyphName(static_cast<int>(number), encodingKind)
                     : nullptr;
      }
    }
    if (storable(code)) names[code] = stored;
  });
  return 0;
}

// The lowest PDFDocEncoding code of a glyph of the list, or -1: asked for every code a font maps
// through its glyph names, so the table is made once.
static int pdfDocCodeOfGlyph(int glyph) {
  static const std::vector<int16_t> codes = [] {
    std::vector<int16_t> table(ZP_GLYPH_LIST_COUNT, -1);
    for (int code = 255; code >= 0; code--) {
      uint16_t g = zpEncodingGlyphIndex(code, ZP_ENC_PDFDOC);
      if (g < table.size()) table[g] = static_cast<int16_t>(code);
    }
    return table;
  }();
  return glyph >= 0 && glyph < ZP_GLYPH_LIST_COUNT ? codes[glyph] : -1;
}

int zpGlyphNameToEncodingCode(ZPFont* font, const char* name) {
  if (!name || !strcmp(name, ".notdef")) return -1;
  int glyph = zpGlyphListIndex(name);
  if (glyph >= 0) {
    int kind = font ? font->encodingKind : ZP_ENC_STANDARD;
    if (kind == ZP_ENC_SYMBOL || kind == ZP_ENC_ZAPFDINGBATS) {
      for (int code = 0; code < 256; code++)
        if (zpBuiltinEncodingGlyphIndex(kind == ZP_ENC_SYMBOL ? 0 : 1, code) == glyph) return code;
      return -1;
    }
    return pdfDocCodeOfGlyph(glyph);
  }
  int style = font ? font->nameStyle : ZP_NAMESTYLE_NONE;
  if (zpGlyphNameIsOddStyle(name, style))
    return static_cast<int>(digitsValue(name + 1, style == ZP_NAMESTYLE_HEX ? 16 : 10, 255));
  if (zpGlyphNameIsSmallNumber(name)) return static_cast<int>(digitsValue(name, 10, 255));
  return -1;
}

int zpGlyphNameIsSmallNumber(const char* name) { return name && digitsValue(name, 10, 255) >= 0 ? 1 : 0; }

int zpGlyphNameIsOddStyle(const char* name, int style) {
  if (!name) return 0;
  size_t n = strlen(name);
  if (n < 2 || n > 5 || !strchr("CGcg", name[0])) return 0;
  return digitsValue(name + 1, style == ZP_NAMESTYLE_HEX ? 16 : 10, 255) >= 0 ? 1 : 0;
}

int zpGlyphNameCharOk(int character) {
  return (character >= 'a' && character <= 'z') || (character >= 'A' && character <= 'Z') ||
         (character >= '0' && character <= '9') || character == '#' || character == '.' || character == '_' ||
         character == ';';
}

// ---- Letter-and-number glyph names ---------------------------------------------------------------
char zpGlyphNamesOddStyle(ZPArray* programEncoding, int* styleOut) {
  char letter = ' ';
  int32_t count = zpArrayGetCount(programEncoding);
  for (int32_t i = 0; i < count; i++) {
    const char* name = nameText(zpArrayGet(programEncoding, i));
    if (!name) continue;
    size_t n = strlen(name);
    if (n < 2 || n > 5 || name[0] == '.' || !strchr("CGcg", name[0]) || !isHexText(name + 1)) continue;
    long decimal = digitsValue(name + 1, 10, 0xFFFFF);
    long hex = digitsValue(name + 1, 16, 0xFFFFF);
    if (decimal == i) {
      if (styleOut) *styleOut = ZP_NAMESTYLE_DEC;
    } else if (hex == i) {
      if (styleOut) *styleOut = ZP_NAMESTYLE_HEX;
    }
    letter = name[0];
  }
  return letter;
}

void zpFontNameOddGlyphs(const char** names, ZPFont* font, ZPRawFont* rawFont) {
  if (!names || !font || !rawFont) return;
  int style = rawFont->nameStyle;
  char letter = zpGlyphNamesOddStyle(rawFont->encoding, &style);
  if (letter == ' ') return;
  rawFont->nameStyle = static_cast<uint8_t>(style);
  ZPDict* charStrings = programCharStrings(rawFont);
  if (!charStrings) return;
  int lowest = -1, highest = -1;
  for (int code = 0; code < 256; code++) {
    if (!names[code] || !strcmp(names[code], ".notdef")) continue;
    char candidate[ZP_GNN_NAME_SIZE];
    snprintf(candidate, sizeof candidate, style == ZP_NAMESTYLE_HEX ? "%c%x" : "%c%d", letter, code);
    ZPName* key = zpNameFind(candidate);
    if (!key || !zpDictFind(charStrings, key)) continue;
    names[code] = zpNameGetStr(key);  // interned: lives as long as the font's other names
    if (lowest < 0) lowest = code;
    highest = code;
  }
  if (lowest >= 0 && lowest < font->firstChar) font->firstChar = static_cast<uint16_t>(lowest);
  if (highest > font->lastChar) font->lastChar = static_cast<uint16_t>(highest);
}

int zpEncodingDetectOddStyle(const char* const* names) {
  if (!names) return ZP_NAMESTYLE_NONE;
  int result = ZP_NAMESTYLE_NONE;
  for (int code = 0; code < 256; code++) {
    const char* name = names[code];
    if (!name) continue;
    size_t n = strlen(name);
    if ((n < 2 || n > 5) && !strncmp(name, "uni", 3)) return ZP_NAMESTYLE_UNI;
    if (n < 2 || n > 5 || !strchr("CGXcgx", name[0]) || !isHexText(name + 1)) continue;
    const char* digits = name + 1;
    bool hasLetter = strpbrk(digits, "ABCDEFabcdef") != nullptr;
    long hex = digitsValue(digits, 16, 0xFFFFF);
    if (hasLetter && hex < 256) return ZP_NAMESTYLE_HEX;
    if (!hasLetter && hex == code) return ZP_NAMESTYLE_HEX;
    if (!hasLetter && digitsValue(digits, 10, 255) >= 0) result = ZP_NAMESTYLE_DEC;
  }
  return result;
}

int zpFontHasOddGlyphNames(ZPFont* font) {
  if (!font || !font->rawFont) return 0;
  int rawStyle = font->rawFont->nameStyle;
  if (rawStyle == ZP_NAMESTYLE_HEX_LOW || rawStyle == ZP_NAMESTYLE_DEC_OUTSIDE) return 0;
  return font->nameStyle == ZP_NAMESTYLE_HEX || font->nameStyle == ZP_NAMESTYLE_DEC ? 1 : 0;
}

char* getOddFormatCharName(int code, char letter, int plain, int style) {
  auto* out = static_cast<char*>(dvkMalloc(ZP_GNN_NAME_SIZE, "getOddFormatCharName"));
  if (!out) return nullptr;
  bool hex = style == ZP_NAMESTYLE_HEX || style == ZP_NAMESTYLE_HEX_LOW;
  if (plain) snprintf(out, ZP_GNN_NAME_SIZE, hex ? "%c%X" : "%c%d", letter, code);
  else snprintf(out, ZP_GNN_NAME_SIZE, hex ? "%c%02X" : "%c%02d", letter, code);
  return out;
}

char* zpFontGetGnnCharName(ZPFont* font, int code) {
  int style = font ? font->nameStyle : ZP_NAMESTYLE_NONE;
  char* name = getOddFormatCharName(code, 'G', 0, style);
  if (name) return name;
  // The Part's further forms differ only when memory is short; the fallback is the one text left.
  return newText(".notdef", ZP_GNN_NAME_SIZE, "zpFontGetGnnCharName");
}

char* getOddFormatCharNameX(ZPDict* charStrings, int code, char letter, int plain, int style) {
  if (!charStrings) return nullptr;
  char* name = getOddFormatCharName(code, letter, plain, style);
  if (!name) return nullptr;
  ZPName* key = zpNameFind(name);
  if (key && zpDictFind(charStrings, key)) return name;
  free(name);
  return nullptr;
}

char* zpFontGetGnnCharNameX(ZPFont* font, ZPRawFont* rawFont, int code) {
  ZPDict* charStrings = programCharStrings(rawFont);
  int style = font ? font->nameStyle : ZP_NAMESTYLE_NONE;
  static constexpr struct {
    char letter;
    int plain;
  } kForms[] = {{'G', 0}, {'g', 0}, {'G', 1}, {'g', 1}, {'C', 0}, {'c', 0}, {'C', 1}, {'c', 1}};
  for (const auto& form : kForms)
    if (char* name = getOddFormatCharNameX(charStrings, code, form.letter, form.plain, style)) return name;
  return newText(".notdef", ZP_GNN_NAME_SIZE, "zpFontGetGnnCharNameX");
}

char* zpFontGetGlyphName(ZPFont* font, int code) {
  if (!font || !font->rawFont) return nullptr;
  ZPRawFont* raw = font->rawFont;
  int kind = raw->kind;
  bool named = kind >= ZPRAW_KIND_TYPE1 && kind <= ZPRAW_KIND_TRUETYPE;
  if (named && code >= 0 && code < 256) {
    const char* name = font->glyphNames[code];
    if (name && strcmp(name, ".notdef") != 0) return newText(name, ZP_GLYPH_NAME_SIZE, "zpFontGetGlyphName");
    if (raw->nameStyle || font->customGlyphNames) {
      char* numbered = zpFontGetGnnCharNameX(font, raw, code);
      if (!numbered) return nullptr;
      char* out = newText(numbered, ZP_GLYPH_NAME_SIZE, "zpFontGetGlyphName");
      free(numbered);
      return out;
    }
    return newText(".notdef", ZP_GLYPH_NAME_SIZE, "zpFontGetGlyphName");
  }
  bool cid = kind == ZPRAW_KIND_CIDTYPE0 || kind == ZPRAW_KIND_CIDTYPE2;
  if (cid || code < 256) return newText(zpGStrGet(nullptr, 0, "UNNAMED CHAR"), ZP_GLYPH_NAME_SIZE, "zpFontGetGlyphName");
  return newText("", ZP_GLYPH_NAME_SIZE, "zpFontGetGlyphName");
}

// ---- Writing added characters back ---------------------------------------------------------------
int loadExistingDifferencesArray(ZPFont* font, int codes[256]) {
  if (!font || !codes) {
    DVKERR(DVK_ERR_INVALID_ARG, "loadExistingDifferencesArray: no font");
    return DVK_ERR_INVALID_ARG;
  }
  ZPArray* differences = differencesOf(encodingDict(font));
  if (!differences) return 0;
  int status = 0;
  walkDifferences(fontDoc(font), differences, [&](int64_t code, const char* name) {
    if (status) return;
    if (code < 0 || code > 255) {
      dvkTrace(__FILE__, __LINE__, "*** loadExistingDifferencesArray: Ignoring glyph, map overrun %lld\n",
               static_cast<long long>(code));
      return;
    }
    int pdfDoc = zpGlyphNameToEncodingCode(font, name);
    if (pdfDoc < 0) {
      DVKERR(DVK_ERR_CANCEL, "unable to map char to pdfDocEncoding");
      status = DVK_ERR_CANCEL;
      return;
    }
    codes[code] = pdfDoc;
  });
  return status;
}

int zpFontUpdateEncoding(ZPDoc* doc, ZPFont* font) {
  if (!doc || !font) {
    DVKERR(DVK_ERR_INVALID_DATA, "Bad Arguments to zpFontUpdateEncoding");
    return DVK_ERR_INVALID_DATA;
  }
  DVKInputMap* input = zpGetInputMap();
  char name[kFontNameSize];
  DVKOutputMap* map = input && zpFontGetName(font, name, sizeof name) > 0 ? dvkInputMapGetOutputMap(input, name) : nullptr;
  if (!map) return DVK_ERR_CANCEL;
  if (!font->rawFont) {
    DVKERR(DVK_ERR_DOES_NOT_EXIST, "RawFont not loaded for font");
    return DVK_ERR_DOES_NOT_EXIST;
  }
  int kind = font->rawFont->kind;
  int status;
  if (kind == ZPRAW_KIND_TYPE1 || kind == ZPRAW_KIND_TYPE1C || kind == ZPRAW_KIND_TRUETYPE)
    status = zpFontWriteDifferences(doc, font, map, name, kind);
  else if (kind == ZPRAW_KIND_CIDTYPE0 || kind == ZPRAW_KIND_CIDTYPE2)
    status = zpFontWriteToUnicode(doc, font, map, name, 0);
  else
    return DVK_ERR_CANCEL;
  if (status == 0 && font->toUnicode) zpCMapSetChanged(font->toUnicode, 0);
  return status;
}

int zpFontRebuildToUnicode(ZPFont* font) {
  // Only a ToUnicode CMap changed in memory has anything to rebuild.
  if (!font || !font->toUnicode || !zpCMapGetChanged(font->toUnicode)) return 0;
  char name[kFontNameSize];
  if (zpFontGetName(font, name, sizeof name) == 0) {
    DVKERR(DVK_ERR_INVALID_DATA, "zpFontRebuildToUnicode: font has no name");
    return DVK_ERR_INVALID_DATA;
  }
  DVKInputMap* fresh = dvkInputMapCreate();
  if (!fresh) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  zpFontResetUnicodeCache(font);
  // Codes of an output map are 16-bit: a longer CIDToGID map has no more to give.
  int32_t count = font->cidToGid ? font->cidToGidCount : 0;
  if (count > static_cast<int32_t>(kOutputMapSlots)) count = static_cast<int32_t>(kOutputMapSlots);
  for (int32_t cid = 0; cid < count; cid++) {
    if (font->cidToGid[cid] == 0) continue;
    // Every character a code reads as: a ligature glyph stands for all of its characters.
    ichar* text = zpFontCodeToUnicodeStr(font, static_cast<uint32_t>(cid));
    if (!text || text[0] == 0) {
      free(text);
      dvkErrorClear();
      continue;
    }
    int status = dvkInputMapAddChar(fresh, name, static_cast<uint32_t>(cid), text, nullptr);
    free(text);
    if (status) {
      dvkInputMapFree(fresh);
      return status;
    }
  }
  DVKInputMap* previous = zpSetInputMap(fresh);
  int status = zpFontUpdateEncoding(fontDoc(font), font);
  zpSetInputMap(previous);
  dvkInputMapFree(fresh);
  return status;
}

int zpFontWriteToUnicode(ZPDoc* doc, ZPFont* font, DVKOutputMap* map, const char* name, int simple) {
  if (!doc || !font || !font->dict || !map || !name) {
    DVKERR(DVK_ERR_INVALID_ARG, "zpFontWriteToUnicode: missing argument");
    return DVK_ERR_INVALID_ARG;
  }
  // The CMap is written in memory: it becomes a stream of the document at once, so no file
  // outlives the call.
  char* text = nullptr;
  size_t length = 0;
  FILE* file = open_memstream(&text, &length);
  if (!file) {
    DVKERR(DVK_ERR_NO_MEMORY, "zpFontWriteToUnicode: no memory");
    return DVK_ERR_NO_MEMORY;
  }
  std::string cmapName(name);
  for (char& c : cmapName)
    if (c == ' ') c = '-';
  if (simple) {
    fprintf(file, "/CIDInit /ProcSet findresource\nbegin\n12 dict begin\nbegincmap\n/CMapType 2 def\n/CMapName /R%s",
            cmapName.c_str());
    fprintf(file, " def\n1 begincodespacerange\n<00> <ff> endcodespacerange\n");
  } else {
    fprintf(file,
            "/CIDInit /ProcSet findresource begin\n\n12 dict begin\n\nbegincmap\n\n/CIDSystemInfo 3 dict dup begin\n"
            "  /Registry (Adobe) def\n  /Ordering (Identity) def\n  /Supplement 0 def\nend def\n\n/CMapName /%s-UCS",
            cmapName.c_str());
    fprintf(file, " def\n/CMapVersion 10.001 def\n/CMapType 2 def\n/WMode 0 def\n\n1 begincodespacerange\n"
                  "  <0000> <FFFF>\nendcodespacerange\n\n");
  }
  int status = zpFontWriteBfChars(file, font, map, simple);
  if (!status)
    fprintf(file, "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n\n%%%%EndResource\n%%%%EOF\n");
  bool written = fclose(file) == 0;
  if (!status && !written) {
    DVKERR(DVK_ERR_WRITE_FAILED, "zpFontWriteToUnicode: write failed");
    status = DVK_ERR_WRITE_FAILED;
  }
  if (status) {
    free(text);
    return status;
  }
  ZPString* data = zpStringCreate(nullptr, text, length);
  free(text);
  ZPDict* streamDict = data ? zpDictCreate(doc) : nullptr;
  if (!streamDict) {
    free(data);
    return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  }
  uint32_t ref = 0;
  if (!zpStreamCreateFromData(doc, streamDict, data, nullptr, &ref)) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  zpDictProtectUID(font->dict);
  ZPObj value{};
  if (zpDictPut(font->dict, zpNameIntern("ToUnicode"), zpObjSetRef(ref, &value)) != 0)
    return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  // The old CMap goes unless another font of the document still reads through it.
  if (ZPCMap* old = font->toUnicode) {
    bool shared = false;
    for (ZPFont* other = zpDocFonts(doc)->fonts; other && !shared; other = other->next)
      shared = other != font && other->toUnicode == old;
    font->toUnicode = nullptr;
    if (!shared) zpCMapFree(old);
  }
  ZPCMap* fresh = nullptr;
  zpFontReadToUnicode(doc, font->dict, &fresh);
  font->toUnicode = fresh;
  zpFontResetUnicodeCache(font);
  zpDocSetModified(doc);
  return 0;
}

int zpFontWriteBfChars(FILE* file, ZPFont* font, DVKOutputMap* map, int simple) {
  if (!file || !map) {
    DVKERR(DVK_ERR_INVALID_ARG, "zpFontWriteBfChars: no file or map");
    return DVK_ERR_INVALID_ARG;
  }
  int count = 0;
  ZPCodeUnicode* pairs = zpFontCollectMappings(font, map, &count);
  if (!pairs) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  int status = 0;
  for (int first = 0; first < count && !status;) {
    // A block: pairs whose codes share the first one's high byte, at most 100.
    int end = first + 1;
    while (end < count && end - first < 100 && (pairs[end].code >> 8) == (pairs[first].code >> 8)) end++;
    if (fprintf(file, "%d beginbfchar\n", end - first) < 0) status = DVK_ERR_WRITE_FAILED;
    for (int i = first; i < end && !status; i++) {
      int written = simple ? fprintf(file, "<%02X> <%04X>\n", pairs[i].code, pairs[i].unicode)
                           : fprintf(file, "<%04X> <%04X>\n", pairs[i].code, pairs[i].unicode);
      if (written < 0) status = DVK_ERR_WRITE_FAILED;
    }
    if (!status && fprintf(file, "endbfchar\n\n") < 0) status = DVK_ERR_WRITE_FAILED;
    first = end;
  }
  free(pairs);
  if (status) DVKERR(status, "zpFontWriteBfChars: write failed");
  return status;
}

ZPCodeUnicode* zpFontCollectMappings(ZPFont* font, DVKOutputMap* map, int* countOut) {
  if (countOut) *countOut = 0;
  if (!map) {
    DVKERR(DVK_ERR_DOES_NOT_EXIST, "unable to get simple mappings lut");
    return nullptr;
  }
  const ichar* const* table = outputMapTable(map);
  // One more than the codes, for the space pair that may be added.
  auto* pairs = static_cast<ZPCodeUnicode*>(dvkMalloc((kOutputMapSlots + 1) * sizeof(ZPCodeUnicode),
                                                      "getFontRanges CodeSPaceRange array"));
  if (!pairs) return nullptr;
  int count = 0;
  bool hasSpace = false;
  for (uint32_t code = 0; code < kOutputMapSlots; code++) {
    // Every output map reads the blank marker as a space; that entry is no code of the font.
    if (code == ZPFONT_BLANK_MARKER || !table[code] || !table[code][0]) continue;
    pairs[count++] = {code, table[code][0]};
    if (table[code][0] == 0x20) hasSpace = true;
  }
  if (!hasSpace && font) {
    int32_t space = zpFontUnicodeToCode(font, 0x20, 1);
    dvkErrorClear();  // a font that cannot say keeps its pairs as they are
    if (space >= 0 && space < static_cast<int32_t>(kOutputMapSlots)) {
      int at = 0;
      while (at < count && pairs[at].code <= static_cast<uint32_t>(space)) at++;
      memmove(pairs + at + 1, pairs + at, static_cast<size_t>(count - at) * sizeof(ZPCodeUnicode));
      pairs[at] = {static_cast<uint32_t>(space), 0x20};
      count++;
    }
  }
  if (countOut) *countOut = count;
  return pairs;
}

int zpFontWriteDifferences(ZPDoc* doc, ZPFont* font, DVKOutputMap* map, const char* name, int programKind) {
  if (!doc || !font || !font->dict || !map) {
    DVKERR(DVK_ERR_INVALID_DATA, "Bad Arguments to zpFontWriteDifferences");
    return DVK_ERR_INVALID_DATA;
  }
  if (font->customGlyphNames) return DVK_ERR_CANCEL;
  if (font->toUnicode || programKind == ZPFONT_FILE_TRUETYPE) {
    if (ZPDict* encoding = encodingDict(font)) {
      ZPObj* differences = zpDictProbe(encoding, "Differences");
      if (differences && differences->kind != ZPOBJ_ARRAY) zpDictRemove(encoding, zpNameIntern("Differences"));
    }
    return zpFontWriteToUnicode(doc, font, map, name, 1);
  }
  int codes[256] = {};
  if (int status = loadExistingDifferencesArray(font, codes)) return status;
  const ichar* const* table = outputMapTable(map);
  int last = font->lastChar < 256 ? font->lastChar : 255;
  int counted = 0;
  for (int code = font->firstChar; code <= last; code++) {
    const ichar* text = table[code];
    if (!text || !text[0] || text[0] == ZPFONT_BLANK_MARKER) continue;
    uint8_t bytes[2];
    if (zpUnicodeToPdfDocBytes(text[0], bytes, sizeof bytes) == 1) {
      codes[code] = bytes[0];
      counted++;
    } else {
      dvkTrace(__FILE__, __LINE__, "Unable to map char %d to pdfDoc Encoding\n", code);
    }
  }
  if (!counted) return DVK_ERR_CANCEL;
  // Runs of non-zero codes: the first code, then one name per code (at most 510 items).
  ZPArray* differences = zpArrayCreate(doc, 0);
  if (!differences) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  bool inRun = false;
  for (int code = font->firstChar; code <= last; code++) {
    if (!codes[code]) {
      inRun = false;
      continue;
    }
    ZPObj item{};
    if (!inRun && zpArrayAppend(differences, zpObjSetInt(code, &item)) != 0) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
    inRun = true;
    const char* glyph = zpPdfDocGlyphName(codes[code]);
    if (!glyph || !strcmp(glyph, ".notdef")) {
      DVKERR(DVK_ERR_CANCEL, "no glyph name for character index");
      return DVK_ERR_CANCEL;
    }
    if (!zpObjSetName(glyph, &item) || item.kind != ZPOBJ_NAME || zpArrayAppend(differences, &item) != 0)
      return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  }
  ZPDict* encoding = zpDictCreateIndirect(doc);
  if (!encoding || zpDictPutName(encoding, "Type", "Encoding") != 0) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  ZPObj value{};
  if (zpDictPut(encoding, zpNameIntern("Differences"), zpObjSetArray(differences, &value)) != 0 ||
      zpDictPut(font->dict, zpNameIntern("Encoding"), zpObjSetRef(zpDictGetID(encoding), &value)) != 0)
    return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  int status = zpFontLoadEncoding(doc, font, 0);
  zpDocSetModified(doc);
  return status;
}

// ---- Glyphs without text ---------------------------------------------------------------------------

namespace {

bool codeDrawsGlyph(const ZPFont* font, int32_t cid, uint32_t gid) {
  if (cid < 0 || cid > 0xFFFF) return false;
  if (!font->cidToGid) return static_cast<uint32_t>(cid) == gid;
  return cid < font->cidToGidCount && font->cidToGid[cid] == gid;
}

bool codeReadsAsNothing(ZPFont* font, int32_t cid) {
  ichar* read = zpFontCodeToUnicodeStr(font, static_cast<uint32_t>(cid));
  dvkErrorClear();
  bool nothing = !read || read[0] == 0;
  free(read);
  return nothing;
}

}  // namespace

int32_t zpFontCodeForGlyphWithoutText(ZPFont* font, int32_t cid, uint32_t gid, int advance, int* widthOut) {
  if (widthOut) *widthOut = advance;
  if (!font || !(zpFontGetKind(font) & ZPFONT_KIND_CID) || gid > 0xFFFF) return -1;
  if (codeDrawsGlyph(font, cid, gid) && codeReadsAsNothing(font, cid)) {
    if (widthOut) *widthOut = zpFontReaderWidth(font, cid, advance, false);
    return cid;
  }
  // The pending glyph map keeps a glyph without text under the value 0.
  int32_t known = zpFontFindGlyphMapping(font, static_cast<int32_t>(gid), 0);
  if (known >= 0 && codeDrawsGlyph(font, known, gid) && codeReadsAsNothing(font, known)) {
    if (widthOut) *widthOut = zpFontReaderWidth(font, known, advance, false);
    return known;
  }
  int32_t fresh = zpFontSetCidToGid(font, -1, static_cast<uint16_t>(gid));
  if (fresh < 0 || fresh >= 0xFFFF) {
    dvkErrorClear();
    return -1;
  }
  // Recorded without touching the ToUnicode CMap: a code it does not list reads as nothing.
  ZPCMap* toUnicode = font->toUnicode;
  font->toUnicode = nullptr;
  int recorded = zpFontCheckGlyphMapping(font, fresh, static_cast<int32_t>(gid), 0);
  font->toUnicode = toUnicode;
  if (recorded < 0) return -1;
  // Ranges that list every code (an identity map) give the new code no text: each is cut at the
  // code, the first that covers it at a time, until the code reads as nothing.
  for (int cuts = 0; toUnicode && zpCMapCovers(toUnicode, static_cast<uint32_t>(fresh)); cuts++) {
    zpFontResetUnicodeCache(font);
    if (codeReadsAsNothing(font, fresh)) break;
    // A code the CMap gives a text of its own keeps it: the glyph then reads as its character.
    if (cuts == 8 || zpCMapSetValue(toUnicode, static_cast<uint32_t>(fresh), 0)) return -1;
    zpCMapSetChanged(toUnicode, 1);
  }
  zpFontResetUnicodeCache(font);
  zpFontMarkNewMappings(font);
  int width = zpFontReaderWidth(font, fresh, advance, true);
  if (widthOut) *widthOut = width;
  return fresh;
}
