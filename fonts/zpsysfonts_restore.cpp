// The document's control-character font, releasing raw programs, and putting fonts whose program
// was taken from a font file for a while back into their saved state.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "document/zpdocapi.h"
#include "fonts/zpcmap.h"
#include "fonts/zpfont.h"
#include "fonts/zpftface.h"
#include "fonts/zprawfont.h"
#include "fonts/zprawfont_internal.h"
#include "fonts/zpstoredfont.h"
#include "fonts/zpsysfonts.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfobject.h"
#include "pdf/zpfstream.h"
#include "pdf/zpobjarray.h"
#include "runtime/diag.h"
#include "runtime/dvkchainbuff.h"
#include "fonts/zpdocfonts.h"

namespace {

// The value itself, or what a reference names.
ZPObj* resolved(ZPDoc* doc, ZPObj* value) {
  if (value && value->kind == ZPOBJ_REF) return doc ? zpDocGetObj(doc, value->payload.ref) : nullptr;
  return value;
}

bool isStream(ZPDoc* doc, ZPObj* value) {
  ZPObj* v = resolved(doc, value);
  return v && v->kind == ZPOBJ_STREAM;
}

bool isArray(ZPDoc* doc, ZPObj* value) {
  ZPObj* v = resolved(doc, value);
  return v && v->kind == ZPOBJ_ARRAY;
}

void removeKey(ZPDict* dict, const char* key) {
  if (ZPName* name = zpNameFind(key)) zpDictRemove(dict, name);
}

int putValue(ZPDict* dict, const char* key, ZPObj* value) {
  ZPName* name = zpNameIntern(key);
  return name ? zpDictPut(dict, name, value) : dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
}

// The Subtype that decides which program key the saved program goes back under, put back into
// the font dictionary where the saved state says so; NULL with code 3 recorded.
ZPObj* decidingSubtype(ZPDoc* doc, ZPFont* font, ZPDict* descriptor) {
  ZPFontSaved& saved = font->saved;
  ZPObj* own = zpDictProbe(font->dict, "Subtype");
  ZPObj* deciding = nullptr;
  ZPObj* fontFile3 = resolved(doc, zpDictProbe(descriptor, "FontFile3"));
  ZPObj* programSubtype = fontFile3 && fontFile3->kind == ZPOBJ_STREAM && fontFile3->payload.stream
                              ? zpDictProbe(zpStreamGetDict(fontFile3->payload.stream), "Subtype")
                              : nullptr;
  bool trueTypeDict = own && own->kind == ZPOBJ_NAME && strcmp(zpNameGetStr(own->payload.name), "TrueType") == 0;
  if (programSubtype && !trueTypeDict) {
    deciding = programSubtype;
  } else if (programSubtype) {
    // A TrueType dictionary whose program was swapped for a CFF one: its own kind returns.
    deciding = saved.subtype ? saved.subtype : own;
    if (saved.subtype) putValue(font->dict, "Subtype", saved.subtype);
  } else if (saved.subtype) {
    deciding = saved.subtype;
    bool type1c = saved.subtype->kind == ZPOBJ_NAME && strcmp(zpNameGetStr(saved.subtype->payload.name), "Type1C") == 0;
    if (!type1c) putValue(font->dict, "Subtype", saved.subtype);
  } else {
    deciding = own;
  }
  if (!deciding || deciding->kind != ZPOBJ_NAME || !deciding->payload.name) {
    DVKERR(DVK_ERR_NO_SUCH_OBJECT, "font /Subtype missing");
    return nullptr;
  }
  return deciding;
}

// Puts the saved program back under the key of its kind. The program keys the file's program was
// put under go first: a descriptor naming two programs is one no reader agrees on, and a font
// that had no program of its own must not be saved with the file's.
int restoreProgram(ZPDoc* doc, ZPFont* font, ZPDict* descriptor, const char* subtype) {
  ZPObj* program = font->saved.fontFile;
  const char* key = nullptr;
  if (!strcmp(subtype, "Type1") || !strcmp(subtype, "MMType1")) key = "FontFile";
  else if (!strcmp(subtype, "TrueType")) key = "FontFile2";
  else if (!strcmp(subtype, "Type1C")) key = "FontFile3";
  bool composite = !strcmp(subtype, "Type0") || !strcmp(subtype, "CIDFontType2");
  if (!key && !composite) return 0;
  for (const char* k : {"FontFile", "FontFile2", "FontFile3"}) removeKey(descriptor, k);
  if (key) return isStream(doc, program) ? putValue(descriptor, key, program) : 0;
  // Type 0 and CID TrueType fonts saved either their descendant array or the CID font's program.
  if (isArray(doc, program)) return putValue(font->dict, "DescendantFonts", program);
  if (isStream(doc, program)) return putValue(descriptor, "FontFile2", program);
  return 0;
}

}  // namespace

ZPFont* zpDocCreateControlFont(ZPDoc* doc) {
  ZPDocFonts* docFonts = zpDocFonts(doc);
  if (!doc) {
    DVKERR(DVK_ERR_INVALID_ARG, "zpDocCreateControlFont: no document");
    return nullptr;
  }
  if (docFonts->controlFont) return docFonts->controlFont;
  auto* font = static_cast<ZPFont*>(dvkChainAlloc(zpDocFile(doc)->pool, sizeof(ZPFont)));
  ZPDict* dict = font ? zpDictCreate(doc) : nullptr;
  if (!font || !dict) {
    if (!dvkErrorGetCode()) DVKERR(DVK_ERR_NO_MEMORY, "zpDocCreateControlFont");
    return nullptr;
  }
  memset(font, 0, sizeof *font);
  font->kind = ZPFONT_KIND_CONTROL | ZPFONT_KIND_TYPE1;
  font->encodingKind = ZPENC_KIND_OTHER;
  font->customGlyphNames = 1;
  font->missingWidth = 250;
  font->defaultWidth = 500;
  font->dw2[0] = 800;
  font->dw2[1] = -1000;
  font->matrix = ZPMatrix{0.001f, 0, 0, 0.001f, 0, 0};
  font->bbox = ZPRect{850, -150, -250, 1000};
  font->descent = -250;
  memset(font->blankState, ZPFONT_GLYPH_UNKNOWN, sizeof font->blankState);
  if (zpDictPutName(dict, "Subtype", "Type1") || zpDictPutName(dict, "BaseFont", "EditControl") ||
      zpDictPutName(dict, "FontName", "Dravik-Unifont"))
    return nullptr;
  font->dict = dict;
  font->next = docFonts->fonts;
  docFonts->fonts = font;
  docFonts->controlFont = font;
  return font;
}

int32_t zpRawFontGetCharCount(const ZPRawFont* rawFont) { return rawFont && rawFont->builtin ? 1 : 0; }

void zpFontReleaseRawFont(ZPDoc* doc, ZPFont* chain, ZPFont* font) {
  if (!font || !font->rawFont) return;
  ZPRawFont* raw = font->rawFont;
  // Drawing state made from the program goes with it.
  zpFtFreeFace(font);
  font->rawFont = nullptr;
  const int64_t limit = 1 << 24;
  int64_t walked = 0;
  for (ZPFont* other = chain; other && walked < limit; other = other->next, walked++)
    if (other != font && other->rawFont == raw) return;  // still in use: only let go
  // Only a program the document made and keeps in its store is freed here (taken out of the
  // store, so that closing the document does not free it again); any other is only forgotten.
  ZPRawFontStore* store = doc ? zpDocFonts(doc)->rawFontStore : nullptr;
  if (!store) return;
  auto at = std::find(store->fonts.begin(), store->fonts.end(), raw);
  if (at == store->fonts.end()) return;
  store->fonts.erase(at);
  std::erase_if(store->defined, [raw](const auto& pair) { return pair.second == raw; });
  zpRawFontUnshare(doc, font);
  zpRawFontFree(raw);
}

int zpFontRestoreFileProgram(ZPDoc* doc, ZPFont* font) {
  if (!font || !font->saved.flag) return 0;
  ZPFontSaved& saved = font->saved;
  ZPDict* descriptor = font->dict ? zpDictProbeDict(font->dict, "FontDescriptor") : nullptr;
  if (descriptor) {
    ZPObj* deciding = decidingSubtype(doc, font, descriptor);
    if (!deciding) return dvkErrorGetCode();
    if (int rc = restoreProgram(doc, font, descriptor, zpNameGetStr(deciding->payload.name))) return rc;
  }
  font->kind = saved.kind;
  font->encodingKind = saved.encodingKind;
  font->firstChar = saved.firstChar;
  font->lastChar = saved.lastChar;
  memset(font->unicodeCache, 0, sizeof font->unicodeCache);
  memset(font->glyphReadKey, 0, sizeof font->glyphReadKey);
  memset(font->widthCache, 0, sizeof font->widthCache);
  memset(font->cidWidthCache, 0, sizeof font->cidWidthCache);
  free(font->mappedUnicode);
  font->mappedUnicode = nullptr;
  font->mappedUnicodeSize = 0;
  if (font->toUnicode != saved.toUnicode) {
    // The font's reference on the current map goes; the saved one's reference passes to the font.
    if (font->toUnicode && font->toUnicode != font->encodingCMap && font->toUnicode != font->ucs2CMap)
      zpCMapFree(font->toUnicode);
    font->toUnicode = saved.toUnicode;
  }
  saved.toUnicode = nullptr;
  font->widths = saved.widths;
  font->widthCount = saved.widths && saved.lastChar >= saved.firstChar
                         ? static_cast<uint16_t>(std::min(saved.lastChar - saved.firstChar + 1, 0xFFFF))
                         : 0;
  if (saved.widthsArray && font->dict) {
    ZPObj value;
    if (int rc = putValue(font->dict, "Widths", saved.widthsArray)) return rc;
    if (int rc = putValue(font->dict, "FirstChar", zpObjSetInt(saved.firstChar, &value))) return rc;
    if (int rc = putValue(font->dict, "LastChar", zpObjSetInt(saved.lastChar, &value))) return rc;
  }
  if (saved.glyphNames) memcpy(font->glyphNames, saved.glyphNames, sizeof font->glyphNames);
  zpFontReleaseRawFont(doc, doc ? zpDocFonts(doc)->fonts : nullptr, font);
  saved = ZPFontSaved{};
  return 0;
}

int zpDocRestoreFileFonts(ZPDoc* doc) {
  if (!doc) return 0;
  bool restored = false;
  const int64_t limit = 1 << 24;
  int64_t walked = 0;
  for (ZPFont* font = zpDocFonts(doc)->fonts; font && walked < limit; font = font->next, walked++) {
    if (!font->saved.flag) continue;
    if (int rc = zpFontRestoreFileProgram(doc, font)) return rc;
    restored = true;
  }
  // Glyphs drawn from the file programs must not be drawn again from the rasteriser's cache.
  if (restored) zpDocFreeStoredFonts(doc);
  return 0;
}
