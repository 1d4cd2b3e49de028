// Loading Type 0 fonts: the descendant CID font, the Encoding CMap, the UCS2 CMap that reads CIDs
// as Unicode, and the encoding tests. The programs of CID fonts come with the raw-program readers.
#include "fonts/zpcidfont.h"
#include <cstdio>
#include <cstring>
#include <string>
#include "document/zpdocapi.h"
#include "fonts/zpcff.h"
#include "fonts/zpcmap.h"
#include "fonts/zpfont.h"
#include "fonts/zpfont_internal.h"
#include "fonts/zprawfont.h"
#include "fonts/zptruetype.h"
#include "pdf/zpfarray.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfobject.h"
#include "pdf/zpfstream.h"
#include "pdf/zpstring.h"
#include "runtime/diag.h"
#include "runtime/gstr.h"

using namespace zpfont_detail;

namespace {

// The CIDSystemInfo of a CMap: the one its program defined, else its dictionary's.
ZPDict* cmapSystemInfo(ZPCMap* cmap) {
  if (!cmap) return nullptr;
  return cmap->cidSystemInfo ? cmap->cidSystemInfo : zpDictProbeDict(cmap->cmapDict, "CIDSystemInfo");
}

// The Registry or Ordering text of a CIDSystemInfo into buffer (size bytes); false with the error
// recorded when it is missing, too long or unsafe as a part of a CMap file name.
bool systemInfoText(ZPDict* info, const char* key, char* buffer, size_t size) {
  ZPObj* value = zpDictProbe(info, key);
  if (!value || value->kind != ZPOBJ_STRING || !value->payload.str) {
    DVKERR(DVK_ERR_SYNTAX, "%s %s", key, zpGStrTr("missing from CIDSystemInfo"));
    return false;
  }
  const ZPString* text = value->payload.str;
  if (text->length >= size) {
    DVKERR(DVK_ERR_LIMIT_CHECK, "%s %s", key, zpGStrTr("too long in CIDSystemInfo"));
    return false;
  }
  if (!zpCMapNameIsSafe(text->bytes, text->length)) return false;
  memcpy(buffer, text->bytes, text->length);
  buffer[text->length] = 0;
  return true;
}

ZPCMap* ucs2ForInfo(ZPDoc* doc, ZPDict* info) {
  if (!info) {
    DVKERR(DVK_ERR_NO_SUCH_OBJECT, "%s", zpGStrTr("CIDSystemInfo missing from CMAP"));
    return nullptr;
  }
  char registry[100], ordering[100];
  if (!systemInfoText(info, "Registry", registry, sizeof registry) ||
      !systemInfoText(info, "Ordering", ordering, sizeof ordering))
    return nullptr;
  char name[ZP_CMAP_NAME_MAX + 1];
  if (snprintf(name, sizeof name, "%s-%s-UCS2", registry, ordering) >= static_cast<int>(sizeof name)) {
    DVKERR(DVK_ERR_LIMIT_CHECK, "%s", zpGStrTr("CIDSystemInfo names too long"));
    return nullptr;
  }
  return zpCMapLoad(doc, name);
}

// The Encoding CMap of a Type 0 dictionary: a named one, or an embedded CMap stream. A name that
// is unsafe or names no CMap gives the built-in Identity CMap of its writing mode, so that codes
// are still read as two-byte CIDs; the error stays recorded.
ZPCMap* encodingCMap(ZPDoc* doc, ZPDict* type0Dict, bool* missing) {
  *missing = false;
  ZPObj* encoding = zpDictProbe(type0Dict, "Encoding");
  if (encoding && encoding->kind == ZPOBJ_NAME) {
    const char* name = zpNameGetStr(encoding->payload.name);
    if (ZPCMap* cmap = zpCMapLoad(doc, name)) return cmap;
    int code = dvkErrorCodeOr(DVK_ERR_OPEN_FAILED);
    size_t n = strlen(name);
    ZPCMap* fallback = zpCMapLoad(doc, n >= 2 && strcmp(name + n - 2, "-V") == 0 ? "Identity-V" : "Identity-H");
    DVKERR(code, "%s '%.100s'", zpGStrTr("Encoding CMap not loaded:"), name);
    return fallback;
  }
  if (encoding && encoding->kind == ZPOBJ_STREAM && encoding->payload.stream) {
    ZPCMap* cmap = zpCMapReadStream(zpDocFile(doc)->parseContext, encoding->payload.stream);
    if (cmap) return cmap;
    int code = dvkErrorCodeOr(DVK_ERR_PARSING);
    ZPCMap* fallback = zpCMapLoad(doc, "Identity-H");
    DVKERR(code, "%s", zpGStrTr("Embedded Encoding CMap not read"));
    return fallback;
  }
  *missing = true;
  DVKERR(DVK_ERR_MISSING_KEY, "%s", zpGStrTr("/Encoding missing from CID font"));
  return nullptr;
}

}  // namespace

// ---- Descendants ---------------------------------------------------------------------------------

ZPDict* zpFontDictGetDescendant(ZPDict* fontDict) {
  ZPObj* list = zpDictProbe(fontDict, "DescendantFonts");
  if (!list || list->kind != ZPOBJ_ARRAY || zpArrayGetCount(list->payload.array) < 1) {
    if (list) dvkTrace(__FILE__, __LINE__, "Error: %s\n", "DescendantFonts has no first item");
    return nullptr;
  }
  return zpDocGetDict(fontDict->doc, zpArrayGet(list->payload.array, 0));
}

ZPDict* zpType0GetDescendant(ZPDoc*, ZPFont* font) { return font ? zpFontDictGetDescendant(font->dict) : nullptr; }

// ---- Loading -------------------------------------------------------------------------------------

ZPFont* zpType0FontLoad(ZPDoc* doc, ZPDict* type0Dict, ZPCMap* toUnicode, ZPRawFont* rawFont) {
  auto failed = [toUnicode](int code, const char* message) -> ZPFont* {
    zpCMapFree(toUnicode);
    if (message) DVKERR(code, "%s", zpGStrTr(message));
    return nullptr;
  };
  if (!doc || !type0Dict) return failed(DVK_ERR_INVALID_ARG, "No font dictionary");
  if (!zpFontDictProbeName(type0Dict, "BaseFont")) return failed(DVK_ERR_MISSING_KEY, "BaseFont missing from type 0 font\n");
  ZPDict* descendant = zpFontDictGetDescendant(type0Dict);
  if (!descendant) return failed(DVK_ERR_MISSING_KEY, "DescendantFonts missing from type 0 font");
  // Only a CID font may descend from a Type 0 font; anything else (the Type 0 dictionary itself
  // among them) would load a Type 0 font again.
  const char* subtype = probeName(descendant, "Subtype");
  if (!subtype || (strcmp(subtype, "CIDFontType0") != 0 && strcmp(subtype, "CIDFontType2") != 0))
    return failed(DVK_ERR_UNEXPECTED_FORMAT, "Descendant of type 0 font is no CID font");

  ZPFont* font = zpFontLoadFromDict(doc, descendant, rawFont);
  if (!font) return failed(dvkErrorCodeOr(DVK_ERR_UNEXPECTED_FORMAT), nullptr);
  font->dict = type0Dict;
  if (font->toUnicode && font->toUnicode != toUnicode) zpCMapFree(font->toUnicode);  // the descendant's own
  font->toUnicode = toUnicode;
  font->toUnicodeManyToOne = 0;
  if (toUnicode && zpCMapIsManyToOne(toUnicode, font) == 1) {
    font->toUnicodeManyToOne = 1;
    dvkTrace(__FILE__, __LINE__, "*** Found many2one unicmap for font '%s'\n", probeName(type0Dict, "BaseFont"));
  }
  dvkErrorClear();

  if (!font->encodingCMap) {
    bool missing = false;
    font->encodingCMap = encodingCMap(doc, type0Dict, &missing);
    if (missing) return font;  // the error stays recorded; codes are read as CIDs
  }
  // A refused or unknown Encoding CMap stays on record for the caller.
  int status = dvkErrorGetCode();
  std::string message = status ? dvkErrorGetMessage() : "";
  if (font->encodingCMap || !toUnicode) zpFontLoadUcs2CMap(font);
  if (rawFont) font->rawFont = rawFont;
  loadCidToGidMap(font, font->rawFont, descendant);
  dvkErrorClear();
  if (status) DVKERR(status, "%s", message.c_str());
  return font;
}

ZPCMap* zpCMapLoadUcs2ForDict(ZPDict* dict) {
  if (!dict) return nullptr;
  return ucs2ForInfo(dict->doc, zpDictProbeDict(dict, "CIDSystemInfo"));
}

int zpFontLoadUcs2CMap(ZPFont* font) {
  if (!font || font->ucs2CMap || !font->dict) return 0;
  ZPDoc* doc = font->dict->doc;
  ZPCMap* ucs2 = nullptr;
  // The Identity collection has no UCS2 CMap: the descendant names the real one.
  ZPDict* info = cmapSystemInfo(font->encodingCMap);
  if (info) ucs2 = ucs2ForInfo(doc, info);
  dvkErrorClear();
  if (!ucs2) ucs2 = zpCMapLoadUcs2ForDict(zpFontDictGetDescendant(font->dict));
  dvkErrorClear();
  font->ucs2CMap = ucs2;
  return 0;
}

// ---- Encoding tests --------------------------------------------------------------------------------

int zpFontEncodingIsIdentity(ZPFont* font) {
  const char* name = font ? probeName(font->dict, "Encoding") : nullptr;
  return name && strstr(name, "Identity") ? 1 : 0;
}

int zpFontIsIdentityEncoded(ZPFont* font) {
  if (!font) return 0;
  if (!font->encodingCMap && !probeName(font->dict, "Encoding")) return 1;
  if (zpFontEncodingIsIdentity(font)) return 1;
  char name[512];
  return zpFontGetName(font, name, sizeof name) > 0 && strstr(name, "Identity") ? 1 : 0;
}

int32_t zpFontCodeToCID(ZPFont* font, int32_t code) {
  if (!font || code < 0) return -1;
  if (zpFontIsIdentityEncoded(font) || !font->encodingCMap) return code;
  uint32_t cid = 0;
  int found = zpCMapLookup(font->encodingCMap, font, &cid, 1, static_cast<uint32_t>(code));
  dvkErrorClear();
  return found >= 1 ? static_cast<int32_t>(cid) : -1;
}

// ---- Programs ------------------------------------------------------------------------------------------

namespace {

ZPDict* onlyDescendant(ZPDoc* doc, ZPDict* type0) {
  ZPObj* list = type0 ? zpDictProbe(type0, "DescendantFonts") : nullptr;
  if (!list || list->kind != ZPOBJ_ARRAY || zpArrayGetCount(list->payload.array) != 1) return nullptr;
  ZPDict* d = zpDocGetDict(doc, zpArrayGet(list->payload.array, 0));
  return d == type0 ? nullptr : d;
}

ZPDict* descriptorOf(ZPDoc* doc, ZPDict* dict) {
  ZPObj* value = dict ? zpDictProbe(dict, "FontDescriptor") : nullptr;
  return value ? zpDocGetDict(doc, value) : nullptr;
}

}  // namespace

ZPRawFont* zpType0RawFont(ZPDoc* doc, ZPFont* font, const char*) {
  if (!doc || !font || !font->dict) return nullptr;
  ZPDict* cidDict = onlyDescendant(doc, font->dict);
  if (!cidDict) cidDict = font->dict;  // a descendant loaded as a font of its own
  const char* subtype = nullptr;
  if (ZPObj* v = zpDictProbe(cidDict, "Subtype"); v && v->kind == ZPOBJ_NAME) subtype = zpNameGetStr(v->payload.name);
  ZPRawFont* first = nullptr;
  if (subtype && strcmp(subtype, "CIDFontType0") == 0) first = zpCffCidRawFont(doc, font, cidDict);
  if (first && !(subtype && strcmp(subtype, "CIDFontType2") == 0)) {
    first->borrowed = 1;
    return first;
  }
  ZPDict* descriptor = descriptorOf(doc, cidDict);
  ZPObj* ff2 = descriptor ? zpDictProbe(descriptor, "FontFile2") : nullptr;
  ZPObj* ff1 = descriptor ? zpDictProbe(descriptor, "FontFile") : nullptr;
  if ((ff2 && ff2->kind == ZPOBJ_STREAM) || (ff1 && ff1->kind == ZPOBJ_STREAM)) {
    ZPRawFont* raw = zpTrueTypeRawFontCreate(doc, font, descriptor);
    if (!raw) return first;
    raw->kind = ZPRAW_KIND_CIDTYPE2;
    loadCidToGidMap(font, raw, cidDict);
    zpRawFontCopyOrdering(font, raw, cidDict);
    raw->borrowed = 1;
    return raw;
  }
  dvkTrace(__FILE__, __LINE__, "Dropping-through for the win...\n");
  return first;
}

ZPRawFont* zpCffCidRawFont(ZPDoc* doc, ZPFont* font, ZPDict* cidDict) {
  if (!doc || !cidDict || !zpDictProbe(cidDict, "BaseFont")) return nullptr;
  ZPDict* descriptor = descriptorOf(doc, cidDict);
  ZPObj* ff3 = descriptor ? zpDictProbe(descriptor, "FontFile3") : nullptr;
  if (!ff3 || ff3->kind != ZPOBJ_STREAM || !ff3->payload.stream) return nullptr;
  ZPDict* streamDict = zpStreamGetDict(ff3->payload.stream);
  if (!streamDict || !zpDictProbe(streamDict, "Subtype")) return nullptr;
  ZPRawFont* raw = zpType1cRawFontCreate(doc, font, descriptor);
  if (raw) raw->kind = ZPRAW_KIND_CIDTYPE0;
  return raw;
}

// The Ordering of the CID dictionary's CIDSystemInfo. (The ToUnicode CMap's own CIDSystemInfo,
// which would come first, is not kept by the CMap reader.)
int zpRawFontCopyOrdering(ZPFont*, ZPRawFont* rawFont, ZPDict* cidDict) {
  if (!rawFont || !cidDict) return 0;
  ZPObj* info = zpDictProbe(cidDict, "CIDSystemInfo");
  ZPDict* infoDict = info ? zpDocGetDict(zpDictGetDoc(cidDict), info) : nullptr;
  ZPObj* ordering = infoDict ? zpDictProbe(infoDict, "Ordering") : nullptr;
  size_t n = 0;
  char* text = ordering && ordering->kind == ZPOBJ_STRING ? zpObjGetString(ordering, &n) : nullptr;
  if (!text || n >= sizeof rawFont->ordering) return 0;
  memcpy(rawFont->ordering, text, n);
  rawFont->ordering[n] = 0;
  return 0;
}

int zpRawFontCidIndex(ZPRawFont* rawFont, uint32_t cid) {
  if (rawFont && rawFont->cidList)
    for (int32_t i = 0; i < rawFont->cidCount; i++)
      if (rawFont->cidList[i] == cid) return i;
  dvkTrace(__FILE__, __LINE__, "skipping char on error: unable to locate glyph in fdSelect array\n");
  return -1;
}
