// Loading a font object from its dictionary: kind, widths, descriptor, bounding box, matrix, and
// the hand-over to the encoding, CMap, ToUnicode and Type 0 loaders.
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include "document/zpdocapi.h"
#include "fonts/zpcidfont.h"
#include "fonts/zpcmap.h"
#include "fonts/zpencoding.h"
#include "fonts/zpfont.h"
#include "fonts/zpftface.h"
#include "fonts/zpfont_internal.h"
#include "fonts/zpstdmetrics.h"
#include "fonts/zpsysfonts.h"
#include "fonts/zpunicode.h"
#include "pdf/zpfarray.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfobject.h"
#include "runtime/diag.h"
#include "runtime/dvkchainbuff.h"
#include "runtime/gstr.h"
#include "fonts/zpdocfonts.h"

using namespace zpfont_detail;

namespace {

// Code 32 of a font is blank when it stands for U+0020 (a glyph outline could still ink it,
// which the glyph-outline reader decides once it is there).
void spaceBlankState(ZPFont* font) {
  zpFontClearUnicodeEntry(font, 32);
  font->blankState[32] = zpFontCodeToUnicode(font, 32) == 0x20 ? ZPFONT_GLYPH_BLANK : ZPFONT_GLYPH_INKED;
}

// The number the next unnamed font of the document gets: one past the highest UnnamedFont_N of
// its chain, so names stay distinct without a counter in the document record.
int32_t nextUnnamedNumber(ZPDoc* doc) {
  int32_t next = 0;
  for (ZPFont* font = doc ? zpDocFonts(doc)->fonts : nullptr; font; font = font->next) {
    const char* name = probeName(font->dict, "Name");
    int n = -1;
    if (name && sscanf(name, "UnnamedFont_%d", &n) == 1 && n >= next && n < INT32_MAX) next = n + 1;
  }
  return next;
}

}  // namespace

ZPFont* zpDocFindFont(ZPDoc* doc, ZPDict* fontDict) {
  if (!doc || !fontDict) return nullptr;
  for (ZPFont* font = zpDocFonts(doc)->fonts; font; font = font->next)
    if (font->dict == fontDict) return font;
  return nullptr;
}

ZPObj* zpFontDictNameUnnamed(ZPDict* dict) {
  if (!dict) {
    DVKERR(DVK_ERR_INVALID_ARG, "No font dictionary");
    return nullptr;
  }
  char name[32];
  snprintf(name, sizeof name, "UnnamedFont_%d", nextUnnamedNumber(dict->doc));
  if (zpDictPutName(dict, "Name", name) != 0) return nullptr;
  dvkTrace(__FILE__, __LINE__, "*** Created name for unnamed font '%s'\n", name);
  return zpDictProbe(dict, "Name");
}

int zpFontLoadWidths(ZPDoc* doc, ZPFont* font, int* noWidths) {
  if (!font) return DVK_ERR_INVALID_ARG;
  if (noWidths) *noWidths = 0;
  if (font->kind & ZPFONT_KIND_CID) return zpCidFontLoadWidths(doc, font);
  ZPDict* dict = font->dict;
  const char* name = zpFontDictProbeName(dict, "BaseFont");
  if (!name) name = probeName(dict, "Name");
  if (!name) {
    ZPObj* named = zpFontDictNameUnnamed(dict);
    name = named && named->kind == ZPOBJ_NAME ? zpNameGetStr(named->payload.name) : "";
  }

  ZPObj* widthsValue = zpDictProbe(dict, "Widths");
  ZPArray* widths = widthsValue && widthsValue->kind == ZPOBJ_ARRAY ? widthsValue->payload.array : nullptr;
  if (widths) {
    ZPObj* first = zpDictGet(dict, "FirstChar", ZPOBJ_INT);
    if (!first) return dvkErrorCodeOr(DVK_ERR_MISSING_KEY);
    ZPObj* last = zpDictGet(dict, "LastChar", ZPOBJ_INT);
    if (!last) return dvkErrorCodeOr(DVK_ERR_MISSING_KEY);
    int64_t firstChar = first->payload.i;
    int64_t lastChar = last->payload.i;
    int32_t given = zpArrayGetCount(widths);
    // Codes of a simple font are 0 to 255 (a Type 3 font's too); a range past them, a reversed
    // range or a Widths array shorter than the range keeps only the codes both really give.
    int64_t from = firstChar < 0 ? 0 : firstChar;
    int64_t to = lastChar > 255 ? 255 : lastChar;
    if (to >= firstChar + given) to = firstChar + given - 1;
    if (firstChar > lastChar || from > to) {
      dvkTrace(__FILE__, __LINE__, "Font '%s': FirstChar %lld and LastChar %lld leave no widths\n", name,
               static_cast<long long>(firstChar), static_cast<long long>(lastChar));
      widths = nullptr;  // the metrics search below supplies them
    } else {
      int64_t count = to - from + 1;
      ZPFontWidth* table = static_cast<ZPFontWidth*>(dvkChainAlloc(doc ? zpDocFile(doc)->pool : nullptr, sizeof(ZPFontWidth) * count));
      if (!table) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
      font->widthCount = static_cast<uint16_t>(count);
      font->firstChar = static_cast<uint16_t>(from);
      font->lastChar = static_cast<uint16_t>(to);
      // The file's widths as given, even one width for every code of a standard font: every
      // reader places the glyphs by them, and reading never changes the font's dictionary.
      font->widths = table;
      for (int64_t i = 0; i < count; i++) {
        ZPObj* item = zpArrayGet(widths, static_cast<int32_t>(from - firstChar + i));
        float w = isNumber(item) ? zpObjGetReal(item) : 0;
        if (!std::isfinite(w)) w = 0;
        table[i] = ZPFontWidth{static_cast<int32_t>(from + i), w, -1};
      }
      dvkErrorClear();
      return 0;
    }
  }
  if (noWidths) *noWidths = 1;
  int status = zpFontMetricsFromSystem(doc, font, name);
  return status == 0 ? 0 : dvkErrorCodeOr(status);
}

int zpFontLoadDescriptor(ZPFont* font) {
  if (!font) return DVK_ERR_INVALID_ARG;
  if (font->kind & ZPFONT_KIND_BUILTIN) {
    zpFontSetStandardDescriptor(font);
    return 0;
  }
  ZPDict* descriptor = zpDictProbeDict(font->dict, "FontDescriptor");
  if (!descriptor) {
    DVKERR(DVK_ERR_MISSING_KEY, "/FontDescriptor missing from font dict");
    return DVK_ERR_MISSING_KEY;
  }
  ZPObj* flags = zpDictGet(descriptor, "Flags", ZPOBJ_INT);
  if (!flags) return dvkErrorCodeOr(DVK_ERR_MISSING_KEY);
  font->descriptorFlags = static_cast<uint32_t>(flags->payload.i);
  int status = 0;
  ZPObj* angle = zpDictProbe(descriptor, "ItalicAngle");
  if (angle) {
    if (isNumber(angle)) {
      float a = zpObjGetReal(angle);
      font->italicAngle = std::isfinite(a) && std::fabs(a) < 32767 ? static_cast<int16_t>(a) : 0;
    } else {
      DVKERR(DVK_ERR_TYPE_CHECK, "/ItalicAngle is not a number");
      status = DVK_ERR_TYPE_CHECK;
    }
  }
  int64_t missing = 0;
  if (probeInt(descriptor, "MissingWidth", &missing) && missing >= 0 && missing <= 0xFFFF)
    font->missingWidth = static_cast<uint16_t>(missing);
  return status;
}

void zpFontLoadBBox(ZPFont* font) {
  if (!font) return;
  int64_t descent = 0;
  font->descent = probeInt(font->dict, "Descent", &descent) && descent > INT32_MIN && descent < INT32_MAX
                      ? static_cast<int32_t>(descent)
                      : -216;
  ZPObj* value = zpDictProbe(font->dict, "FontBBox");
  if (!value || value->kind != ZPOBJ_ARRAY) {
    ZPDict* descriptor = zpDictProbeDict(font->dict, "FontDescriptor");
    value = descriptor ? zpDictProbe(descriptor, "FontBBox") : nullptr;
  }
  float box[4] = {0, 0, 0, 0};
  bool any = false;
  if (value && value->kind == ZPOBJ_ARRAY && zpArrayGetCount(value->payload.array) >= 4) {
    for (int i = 0; i < 4; i++) {
      ZPObj* item = zpArrayGet(value->payload.array, i);
      float v = isNumber(item) ? zpObjGetReal(item) : 0;
      box[i] = std::isfinite(v) ? v : 0;
      if (box[i] != 0) any = true;
    }
  }
  if (any) {
    font->bbox.left = box[0];
    font->bbox.bottom = box[1] > 50 ? -250 : box[1];
    font->bbox.right = box[2];
    font->bbox.top = box[3];
  } else {
    font->bbox.left = 0;
    font->bbox.right = 1000;
    font->bbox.bottom = static_cast<float>(font->descent);
    font->bbox.top = static_cast<float>(font->descent) + 1000;
  }
  dvkErrorClear();
}

void zpFontLoadMatrix(ZPFont* font) {
  if (!font) return;
  // A missing or malformed FontMatrix gives the default below.
  zpMatrixSetIdentity(&font->matrix);
  if (zpFontProbeMatrix(font->dict, &font->matrix)) return;
  if (!(font->kind & ZPFONT_KIND_TYPE3)) {
    font->matrix.a = 0.001f;
    font->matrix.d = 0.001f;
  }
  dvkErrorClear();
}

ZPFont* zpFontLoadFromDict(ZPDoc* doc, ZPDict* fontDict, ZPRawFont* rawFont) {
  if (!doc || !fontDict) {
    DVKERR(DVK_ERR_INVALID_ARG, "No font dictionary");
    return nullptr;
  }
  if (ZPFont* known = zpDocFindFont(doc, fontDict)) return known;
  const char* subtype = probeName(fontDict, "Subtype");
  // The marks of edited text were saved under the control font's own name: they load as that
  // font again, not as a font of the page. The first such object stands for the font from then
  // on (while its own dictionary was never written), so the next save names it as the file did.
  const char* baseFont = zpFontDictProbeName(fontDict, "BaseFont");
  if (subtype && strcmp(subtype, "Type1") == 0 && baseFont && strcmp(baseFont, "EditControl") == 0) {
    ZPFont* control = zpDocCreateControlFont(doc);
    if (control && control->dict && control->dict->id == 0 && fontDict->id != 0) control->dict = fontDict;
    return control;
  }
  if (!subtype) {
    DVKERR(DVK_ERR_MISSING_KEY, "%s", zpGStrTr("/Subtype missing from font dict"));
    return nullptr;
  }
  ZPCMap* toUnicode = nullptr;
  zpFontReadToUnicode(doc, fontDict, &toUnicode);
  dvkErrorClear();  // a ToUnicode map that cannot be read never fails the load

  uint8_t kind = ZPFONT_KIND_OTHER;
  if (strcmp(subtype, "Type1") == 0) kind = ZPFONT_KIND_TYPE1;
  else if (strcmp(subtype, "Type3") == 0) kind = ZPFONT_KIND_TYPE3;
  else if (strcmp(subtype, "CIDFontType2") == 0) kind = ZPFONT_KIND_CIDTYPE2;
  else if (strcmp(subtype, "CIDFontType0") == 0) kind = ZPFONT_KIND_CIDTYPE0;
  else if (strcmp(subtype, "Type0") == 0) {
    ZPFont* font = zpType0FontLoad(doc, fontDict, toUnicode, rawFont);
    if (!font) return nullptr;
    font->toUnicode = toUnicode;
    // The Type 0 loader may leave an error on record for a font that still loads (an Encoding
    // CMap it refused); the space look-up must not wipe it.
    int status = dvkErrorGetCode();
    std::string message = status ? dvkErrorGetMessage() : "";
    spaceBlankState(font);
    dvkErrorClear();
    if (status) DVKERR(status, "%s", message.c_str());
    return font;
  }

  ZPFont* font = static_cast<ZPFont*>(dvkChainAlloc(zpDocFile(doc)->pool, sizeof(ZPFont)));
  if (!font) {
    if (toUnicode) zpCMapFree(toUnicode);
    DVKERR(DVK_ERR_NO_MEMORY, "Out of memory");
    return nullptr;
  }
  memset(font, 0, sizeof *font);
  font->dict = fontDict;
  font->kind = kind;
  font->defaultWidth = 1000;
  font->dw2[0] = 800;
  font->dw2[1] = -1000;
  font->hasDifferences = static_cast<uint8_t>(zpFontHasDifferences(font) ? 1 : 0);
  font->differencesWithoutBase = static_cast<uint8_t>(zpFontDiffsWithoutBase(font) ? 1 : 0);
  font->encodingKind = static_cast<uint8_t>(zpFontGetEncodingKind(font));
  dvkErrorClear();
  memset(font->blankState, ZPFONT_GLYPH_UNKNOWN, sizeof font->blankState);

  int noWidths = 0;
  // A failed step leaves the record unlinked in the pool; only the ToUnicode map is given back.
  if (zpFontLoadWidths(doc, font, &noWidths) != 0) {
    if (toUnicode) zpCMapFree(toUnicode);
    return nullptr;
  }
  zpFontLoadDescriptor(font);
  // A Type 3 glyph without a width advances by none, as other readers place it.
  if (font->missingWidth == 0 && !(font->kind & (ZPFONT_KIND_TYPE1 | ZPFONT_KIND_TYPE3))) font->missingWidth = 250;
  font->toUnicode = toUnicode;
  font->toUnicodeManyToOne = toUnicode && zpCMapIsManyToOne(toUnicode, font) == 1 ? 1 : 0;
  if (font->toUnicodeManyToOne) dvkTrace(__FILE__, __LINE__, "*** Found many2one unicmap for font\n");
  dvkErrorClear();
  // A program given for the font (shared with a font loaded before) lends its own encoding and
  // glyph names to the encoding step.
  if (rawFont) font->rawFont = rawFont;
  if (zpFontLoadEncoding(doc, font, noWidths) != 0) {
    font->rawFont = nullptr;
    font->toUnicode = nullptr;
    if (toUnicode) zpCMapFree(toUnicode);
    return nullptr;
  }
  zpFontLoadBBox(font);
  zpFontLoadMatrix(font);
  font->next = zpDocFonts(doc)->fonts;
  zpDocFonts(doc)->fonts = font;
  // Whether the space glyph inks anything needs its outline; until then a space that maps to
  // U+0020 is known blank only by the outline reader, so the state stays "not yet known".
  // A program already known (given for the font) gets its face now; otherwise both come on first use.
  if (font->rawFont && !font->ftFace) zpFTGetFontFace(doc, font);
  dvkErrorClear();
  return font;
}

ZPFont* zpFontLoad(ZPDoc* doc, ZPDict* fontDict, ZPRawFont* rawFont) {
  return zpFontLoadFromDict(doc, fontDict, rawFont);
}
