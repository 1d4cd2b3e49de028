// Choosing the reader of a font's program, sharing one program per stream, the system programs
// for fonts without one, and freeing them all with the document.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <strings.h>
#include "document/zpdocapi.h"
#include "fonts/zpcff.h"
#include "fonts/zpcidfont.h"
#include "fonts/zpfont.h"
#include "fonts/zpfontsearch.h"
#include "fonts/zpfontsubst.h"
#include "fonts/zpftface.h"
#include "fonts/zprawfont.h"
#include "fonts/zprawfont_internal.h"
#include "fonts/zptruetype.h"
#include "fonts/zptype3.h"
#include "pdf/zpfarray.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfstream.h"
#include "pdf/zpparsecontext.h"
#include "pdf/zpsettings.h"
#include "pdf/zpstring.h"
#include "runtime/diag.h"
#include "fonts/zpdocfonts.h"

// ---- The store --------------------------------------------------------------------------------------

ZPRawFontStore* zpRawFontStoreGet(ZPDoc* doc) {
  ZPDocFonts* docFonts = zpDocFonts(doc);
  if (!doc) return nullptr;
  if (!docFonts->rawFontStore) {
    docFonts->rawFontStore = new (std::nothrow) ZPRawFontStore;
    if (!docFonts->rawFontStore) DVKERR(DVK_ERR_NO_MEMORY, "ZPRawFontStore");
  }
  return docFonts->rawFontStore;
}

ZPParseContext* zpRawFontStoreContext(ZPDoc* doc) {
  ZPRawFontStore* store = zpRawFontStoreGet(doc);
  if (!store) return nullptr;
  if (!store->context) {
    ZPParseContext* ctx = zpParseContextCreate(doc, nullptr, zpDocFile(doc)->pool);
    ZPDict* bottom = ctx ? zpDictCreate(doc) : nullptr;
    if (!bottom || zpParseContextDictPush(ctx, bottom) != 0) {
      zpParseContextFree(ctx);
      if (!dvkErrorGetCode()) DVKERR(DVK_ERR_NO_MEMORY, "Raw font parse context");
      return nullptr;
    }
    store->context = ctx;
  }
  return store->context;
}

void zpRawFontStoreAdd(ZPDoc* doc, ZPRawFont* raw) {
  ZPRawFontStore* store = zpRawFontStoreGet(doc);
  if (!store || !raw) return;
  if (std::find(store->fonts.begin(), store->fonts.end(), raw) != store->fonts.end()) return;
  try {
    store->fonts.push_back(raw);
  } catch (...) {
    // Not recorded: the record outlives the document rather than being freed twice.
  }
}

void zpDocFreeRawFonts(ZPDoc* doc) {
  ZPDocFonts* docFonts = zpDocFonts(doc);
  if (!doc || !docFonts->rawFontStore) return;
  ZPRawFontStore* store = docFonts->rawFontStore;
  // Each record once; every font that shares it forgets it.
  for (ZPFont* font = docFonts->fonts; font; font = font->next)
    if (font->rawFont && std::find(store->fonts.begin(), store->fonts.end(), font->rawFont) != store->fonts.end())
      font->rawFont = nullptr;
  for (ZPRawFont* raw : store->fonts) zpRawFontFree(raw);
  zpParseContextFree(store->context);
  delete store;
  docFonts->rawFontStore = nullptr;
}

// ---- Program streams and sharing --------------------------------------------------------------------

namespace {

ZPDict* descriptorOfDict(ZPDoc* doc, ZPDict* fontDict) {
  ZPObj* value = fontDict ? zpDictProbe(fontDict, "FontDescriptor") : nullptr;
  return value ? zpDocGetDict(doc, value) : nullptr;
}

ZPStream* programOfDescriptor(ZPDict* descriptor) {
  if (!descriptor) return nullptr;
  for (const char* key : {"FontFile2", "FontFile3", "FontFile"}) {
    ZPObj* value = zpDictProbe(descriptor, key);
    if (value && value->kind == ZPOBJ_STREAM && value->payload.stream) return value->payload.stream;
  }
  return nullptr;
}

const char* nameText(ZPDict* dict, const char* key) {
  ZPObj* value = dict ? zpDictProbe(dict, key) : nullptr;
  return value && value->kind == ZPOBJ_NAME ? zpNameGetStr(value->payload.name) : nullptr;
}

ZPRawFont* sharedEntry(ZPStream* stream, const char* key) {
  ZPDict* dict = zpStreamGetDict(stream);
  ZPName* name = dict ? zpNameFind(key) : nullptr;
  ZPDictEntry* entry = name ? zpDictFind(dict, name) : nullptr;
  // Only a private pointer value: a file may put anything under these keys.
  if (!entry || entry->value.kind != ZPOBJ_OPERATOR || !entry->value.payload.p) return nullptr;
  return static_cast<ZPRawFont*>(entry->value.payload.p);
}

}  // namespace

ZPStream* zpFontProgramStream(ZPDoc* doc, ZPDict* fontDict) {
  if (!fontDict) return nullptr;
  if (ZPStream* stream = programOfDescriptor(descriptorOfDict(doc, fontDict))) return stream;
  ZPObj* descendants = zpDictProbe(fontDict, "DescendantFonts");
  if (!descendants || descendants->kind != ZPOBJ_ARRAY || zpArrayGetCount(descendants->payload.array) != 1)
    return nullptr;
  ZPDict* descendant = zpDocGetDict(doc, zpArrayGet(descendants->payload.array, 0));
  if (!descendant || descendant == fontDict) return nullptr;
  return programOfDescriptor(descriptorOfDict(doc, descendant));
}

ZPStream* zpFontGetProgramStream(ZPDoc* doc, ZPFont* font) {
  return font ? zpFontProgramStream(doc, font->dict) : nullptr;
}

ZPRawFont* zpRawFontFindShared(ZPDoc* doc, ZPFont* font) {
  ZPStream* stream = zpFontGetProgramStream(doc, font);
  if (!stream) return nullptr;
  ZPRawFont* first = sharedEntry(stream, "RawFont");
  if (first && first->kind == zpFontDictGetFileType(font->dict)) return first;
  return sharedEntry(stream, "RawFont2");
}

int zpRawFontShare(ZPDoc* doc, ZPFont* font, ZPRawFont* raw) {
  ZPStream* stream = zpFontGetProgramStream(doc, font);
  ZPDict* dict = zpStreamGetDict(stream);
  if (!dict || !raw) return 0;  // nothing to share a system program through
  ZPObj value{};
  value.kind = ZPOBJ_OPERATOR;
  value.payload.p = raw;
  ZPRawFont* first = sharedEntry(stream, "RawFont");
  if (first == raw || sharedEntry(stream, "RawFont2") == raw) return 0;
  ZPName* key = zpNameIntern(first ? "RawFont2" : "RawFont");
  return key ? zpDictPut(dict, key, &value) : dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
}

int zpRawFontUnshare(ZPDoc* doc, ZPFont* font) {
  ZPDict* dict = zpStreamGetDict(zpFontGetProgramStream(doc, font));
  if (!dict) return 0;
  for (const char* key : {"RawFont", "RawFont2"})
    if (ZPName* name = zpNameFind(key)) zpDictRemove(dict, name);
  return 0;
}

// ---- Choosing the reader ----------------------------------------------------------------------------

namespace {

// Stores the record on the font and with its stream; the document frees it.
ZPRawFont* adopt(ZPDoc* doc, ZPFont* font, ZPRawFont* raw) {
  if (!raw) return nullptr;
  if (!raw->doc) raw->doc = doc;
  zpRawFontStoreAdd(doc, raw);
  font->rawFont = raw;
  if (!raw->borrowed) zpRawFontShare(doc, font, raw);
  return raw;
}

// Whether an OpenType program stream holds CFF outlines ("OTTO") rather than glyf ones.
bool hasCffOutlines(ZPStream* stream) {
  uint8_t tag[4] = {};
  bool cff = zpStreamReset(stream) == 0 && zpStreamRead(stream, tag, 4) == 4 && memcmp(tag, "OTTO", 4) == 0;
  zpStreamReleaseFeeds(stream);
  return cff;
}

ZPRawFont* usable(ZPDoc* doc, ZPFont* font, ZPRawFont* raw, const char* name) {
  if (!raw) return nullptr;
  if (raw->kind == ZPRAW_KIND_TYPE3 || zpFTGetFontFace(doc, font)) return raw;
  dvkTrace(__FILE__, __LINE__, "Unable to load raw font '%s'\n", name ? name : "");
  return nullptr;
}

}  // namespace

ZPRawFont* zpRawFontCreate(ZPFont* font, const char* fontFolder) {
  if (!font || !font->dict || (font->kind & ZPFONT_KIND_CONTROL)) return nullptr;
  ZPDoc* doc = zpDictGetDoc(font->dict);
  if (!doc) return nullptr;
  if (ZPRawFont* shared = zpRawFontFindShared(doc, font)) {
    font->rawFont = shared;
    if (shared->kind == ZPRAW_KIND_TYPE3 || zpFTGetFontFace(doc, font)) return shared;
    dvkTrace(__FILE__, __LINE__, "zpFTGetFontFace(doc, vfont) == NULL\n");
    return nullptr;
  }
  ZPDict* dict = font->dict;
  ZPObj* descriptorEntry = zpDictProbe(dict, "FontDescriptor");
  ZPDict* descriptor = descriptorEntry ? zpDocGetDict(doc, descriptorEntry) : nullptr;

  // Step 2: the subtype that picks the reader.
  const char* fontSubtype = nameText(dict, "Subtype");
  const char* subtype = fontSubtype;
  ZPObj* ff3 = descriptor ? zpDictProbe(descriptor, "FontFile3") : nullptr;
  bool hasFF3 = ff3 && ff3->kind == ZPOBJ_STREAM && ff3->payload.stream;
  ZPObj* ff2 = descriptor && !hasFF3 ? zpDictProbe(descriptor, "FontFile2") : nullptr;
  bool hasFF2 = ff2 && ff2->kind == ZPOBJ_STREAM && ff2->payload.stream;
  if (hasFF3) {
    const char* programSubtype = nameText(zpStreamGetDict(ff3->payload.stream), "Subtype");
    if (programSubtype && !(fontSubtype && strcmp(fontSubtype, "TrueType") == 0)) subtype = programSubtype;
    // An OpenType program of a simple font goes to the reader of its outlines; taken by the font's
    // Subtype, CFF outlines would reach the Type 1 interpreter or the glyf reader, fail, and leave
    // the font to an installed substitute.
    if (programSubtype && strcmp(programSubtype, "OpenType") == 0 && fontSubtype &&
        (!strcmp(fontSubtype, "Type1") || !strcmp(fontSubtype, "MMType1") || !strcmp(fontSubtype, "TrueType")))
      subtype = hasCffOutlines(ff3->payload.stream) ? "Type1C" : "TrueType";
  }
  if (!subtype) return nullptr;

  // Step 3: a BaseFont string is read as the font's name, for the loader's own use: the
  // dictionary keeps it as the file wrote it, so a save does not change the font.
  const char* name = zpFontDictProbeName(dict, "BaseFont");

  // Step 4: no BaseFont: a Type 3 font.
  ZPRawFont* raw = nullptr;
  bool type3Done = false;
  if (!name) {
    ZPObj* charProcs = zpDictProbe(dict, "CharProcs");
    if (!charProcs || charProcs->kind != ZPOBJ_DICT) return nullptr;
    raw = zpType3RawFontCreate(doc, font, charProcs->payload.dict);
    type3Done = true;
    if (!raw) dvkTrace(__FILE__, __LINE__, "Unable to read typ3 rawfont\n");
    const char* programName = raw ? nameText(raw->programDict, "FontName") : nullptr;
    name = programName ? programName : nameText(dict, "Name");
  }

  // Step 5: the name for system searches.
  ZPName* stripped = zpFontNameStripDotOne(name ? name : "");
  const char* searchName = stripped ? zpNameGetStr(stripped) : (name ? name : "");

  // Step 6.
  if (strcmp(subtype, "OpenType") == 0 && fontSubtype) subtype = fontSubtype;

  // Step 7.
  if (!strcmp(subtype, "Type0") || !strcmp(subtype, "CIDFontType2") || !strcmp(subtype, "CIDFontType0C") ||
      !strcmp(subtype, "CIDFontType0")) {
    ZPObj* ff1 = descriptor ? zpDictProbe(descriptor, "FontFile") : nullptr;
    bool ff1Only = ff1 && ff1->kind == ZPOBJ_STREAM && !hasFF2 && !hasFF3;
    if (!strcmp(subtype, "CIDFontType2") && ff1Only) {
      raw = zpTrueTypeRawFontCreate(doc, font, descriptor);
      if (raw) {
        raw->kind = ZPRAW_KIND_CIDTYPE2;
        zpRawFontCopyOrdering(font, raw, dict);
        dvkErrorClear();
      }
    } else {
      raw = zpType0RawFont(doc, font, searchName);
      // No program of its own: an installed font of its name, else the CJK font of its collection.
      if (!raw) raw = zpType0RawFontFromSystem(doc, font, searchName);
    }
    return usable(doc, font, adopt(doc, font, raw), name);
  }
  if (!strcmp(subtype, "MMType1") || !strcmp(subtype, "Type1")) {
    raw = zpRawFontFromType1(doc, font, searchName, descriptorEntry, fontFolder);
  } else if (!strcmp(subtype, "Type1C")) {
    raw = descriptor ? zpType1cRawFontCreate(doc, font, descriptor) : nullptr;
  } else if (!strcmp(subtype, "TrueType") || hasFF2) {
    if (descriptor && (hasFF2 || hasFF3)) {
      raw = zpTrueTypeRawFontCreate(doc, font, descriptor);
      if (!raw) {
        if (dvkErrorGetCode()) dvkTrace(__FILE__, __LINE__, "*** Unable to load raw font\n");
        raw = zpRawFontFromSystem(doc, font, searchName, fontFolder, descriptor);
      }
    } else {
      raw = zpRawFontFromSystem(doc, font, searchName, fontFolder, descriptor);
    }
  } else if (!strcmp(subtype, "Type3")) {
    if (!type3Done) {
      ZPObj* charProcs = zpDictProbe(dict, "CharProcs");
      raw = charProcs && charProcs->kind == ZPOBJ_DICT ? zpType3RawFontCreate(doc, font, charProcs->payload.dict) : nullptr;
      if (!raw) dvkTrace(__FILE__, __LINE__, "Unable to read typ3 rawfont\n");
    }
  } else {
    raw = zpRawFontFromSystem(doc, font, searchName, fontFolder, nullptr);
  }
  // Step 8.
  return usable(doc, font, adopt(doc, font, raw), name);
}

ZPRawFont* zpFontGetRawFont(ZPFont* font, const char* fontFolder) {
  if (!font || (font->kind & ZPFONT_KIND_CONTROL) || zpGetNoRawFonts()) return nullptr;
  if (font->rawFont) return font->rawFont;
  return zpRawFontCreate(font, fontFolder);
}

// ---- System programs --------------------------------------------------------------------------------

namespace {

ZPRawFont* bestGuess(ZPDoc* doc, ZPFont* font, const char* name, int exactOnly) {
  return loadBestGuessFont(doc, font, name, exactOnly);
}

// The position of word in name ignoring case, or NULL.
const char* findWord(const char* name, const char* word) {
  size_t n = strlen(word);
  for (const char* p = name; *p; p++)
    if (strncasecmp(p, word, n) == 0) return p;
  return nullptr;
}

}  // namespace

ZPRawFont* zpRawFontFromSystemSwapWord(ZPDoc* doc, ZPFont* font, const char* pattern, const char* name,
                                       const char* replacement) {
  if (!name || !pattern || !replacement) return nullptr;
  const char* at = findWord(name, pattern);
  if (!at) return nullptr;
  char guess[512];
  snprintf(guess, sizeof guess, "%s%s", replacement, at + strlen(pattern));
  if (ZPRawFont* raw = bestGuess(doc, font, guess, 1)) return raw;
  return bestGuess(doc, font, replacement, 1);
}

ZPRawFont* zpRawFontFromSystemHelvetica(ZPDoc* doc, ZPFont* font, const char* name) {
  const char* at = name ? findWord(name, "helvetica") : nullptr;
  if (!at) return nullptr;
  char guess[512];
  snprintf(guess, sizeof guess, "%.*sarial%s", static_cast<int>(at - name), name, at + 9);
  return bestGuess(doc, font, guess, 1);
}

ZPRawFont* zpRawFontFromSystemChain(ZPDoc* doc, ZPFont* font, const char* name, const char* fontFolder,
                                    ZPDict* descriptor) {
  if (!name) name = "";
  // Without a font folder of the application's the built-in fonts are the installed table's.
  if (!fontFolder || !*fontFolder) fontFolder = zpBuiltinFontsDefaultFolder();
  ZPRawFont* raw = bestGuess(doc, font, name, 1);
  if (!raw) raw = zpRawFontFromSystemSwapWord(doc, font, "times", name, "TimesNewRoman");
  if (!raw) raw = zpRawFontFromSystemSwapWord(doc, font, "arial", name, "Arial");
  if (!raw) raw = zpRawFontFromSystemHelvetica(doc, font, name);
  if (!raw) raw = zpDocLoadBuiltinFont(doc, font, name, fontFolder);
  if (!raw) raw = bestGuess(doc, font, name, 0);
  if (!raw) raw = zpDocLoadBuiltinFontX(doc, font, descriptor, fontFolder);
  return raw;
}

ZPRawFont* zpRawFontFromSystem(ZPDoc* doc, ZPFont* font, const char* name, const char* fontFolder,
                               ZPDict* descriptor) {
  // An installed file is read through a font of its own, whose reader may in turn fall back to the
  // system: one level only, so a file no reader takes cannot start an endless search.
  static thread_local int depth = 0;
  if (depth > 0 || zpGetNoSystemFonts()) return nullptr;
  depth++;
  ZPRawFont* raw = zpRawFontFromSystemChain(doc, font, name, fontFolder, descriptor);
  depth--;
  if (raw) raw->borrowed = 1;
  return raw;
}
