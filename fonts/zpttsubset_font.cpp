// Subsetting one font of a document: the codes its text shows become a subset program.
//
// A TrueType or CID TrueType font on the pages has its program replaced in place: FontFile2, the
// subset-tagged names, and for CID fonts a CIDToGIDMap for the new glyph numbers. The codes of the
// content, the Widths, W and ToUnicode stay as they are, and the in-memory font keeps its old
// program and maps, which agree with each other. A request that wants the font returned gets the
// subset loaded as a new font of the document through the font-file loader, the pages untouched.
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "document/zpdoc.h"
#include "fonts/zpcidfont.h"
#include "fonts/zpcidgiduni.h"
#include "fonts/zpcmap.h"
#include "fonts/zpfont.h"
#include "fonts/zpfontfile.h"
#include "fonts/zpfontlist.h"
#include "fonts/zpfont_internal.h"
#include "fonts/zpglyphnames.h"
#include "fonts/zprawfont.h"
#include "fonts/zptruetype.h"
#include "fonts/zpttglyph.h"
#include "fonts/zpttsubset.h"
#include "pdf/zpd.h"
#include "pdf/zpfdict.h"
#include "pdf/zpflate.h"
#include "pdf/zpfobject.h"
#include "pdf/zpfstream.h"
#include "pdf/zpstring.h"
#include "pdf/zpxref.h"
#include "runtime/diag.h"
#include "runtime/dvkbuffer.h"
#include "runtime/dvkprogress.h"
#include "runtime/fontname.h"
#include "runtime/gstr.h"
#include "runtime/randname.h"

using namespace zpfont_detail;

namespace {

constexpr size_t kTagLength = 6;
constexpr int kNameTries = 100;

// The reference an entry holds as written (not resolved); 0 when the entry is not a reference.
uint32_t refOf(ZPDict* dict, const char* key) {
  ZPDictEntry* e = dict ? zpDictFind(dict, zpNameIntern(key)) : nullptr;
  ZPObj* value = e ? zpDictEntryGetObj(e) : nullptr;
  return value && value->kind == ZPOBJ_REF ? value->payload.ref : 0;
}

// The dictionary that holds the program's descriptor: the font itself or its CID descendant.
ZPDict* programFont(ZPFont* font) {
  if (!font || !font->dict) return nullptr;
  return (font->kind & ZPFONT_KIND_CID) ? zpFontDictGetDescendant(font->dict) : font->dict;
}

ZPDict* descriptorOf(ZPFont* font) { return zpDictProbeDict(programFont(font), "FontDescriptor"); }

// Whether a font of the document other than font refers to the object under key of the
// descriptor or descendant.
bool sharedByAnother(ZPDoc* doc, ZPFont* font, uint32_t ref, bool inDescriptor, const char* key) {
  for (ZPFont* other = doc->fonts; other; other = other->next) {
    if (other == font || !other->dict) continue;
    ZPDict* holder = inDescriptor ? descriptorOf(other) : programFont(other);
    if (holder && refOf(holder, key) == ref) return true;
  }
  return false;
}

// A deflated stream of the document holding bytes; extra entries go into its dict first.
int newStream(ZPDoc* doc, const uint8_t* bytes, size_t length, ZPDict* dict, uint32_t* ref) {
  DVKBuffer packed{};
  if (zpFlateCompress(bytes, length, &packed, ZPFLATE_DEFAULT_LEVEL) != 0) {
    free(packed.data);
    return dvkErrorCodeOr(DVK_ERR_WRITE_FAILED);
  }
  ZPString* data = zpStringCreate(nullptr, packed.data, static_cast<size_t>(packed.length));
  free(packed.data);
  if (!data) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  if (!zpStreamCreateFromData(doc, dict, data, "FlateDecode", ref)) return dvkErrorCodeOr(DVK_ERR_WRITE_FAILED);
  return 0;
}

// Six random capitals that no font of the document carries as its tag yet.
int makeTag(ZPDoc* doc, char* tag) {
  std::set<std::string> taken;
  for (ZPFont* f = doc->fonts; f; f = f->next) {
    char name[ZPFONT_NAME_WORK] = {0};
    zpFontGetName(f, name, sizeof name);
    if (strlen(name) > kTagLength && name[kTagLength] == '+') taken.insert(std::string(name, kTagLength));
  }
  for (int attempt = 0; attempt < kNameTries; ++attempt) {
    if (int rc = zpFontDrawSubsetTag(tag)) return rc;
    if (!taken.count(tag)) return 0;
  }
  DVKERR(DVK_ERR_INTERNAL, "%s", "No free subset tag");
  return DVK_ERR_INTERNAL;
}

// Puts "TAG+name" (any earlier tag dropped) under key when the entry is a name or a string.
int retag(ZPDict* dict, const char* key, const char* tag) {
  ZPObj* value = dict ? zpDictProbe(dict, key) : nullptr;
  if (!value) return 0;
  char old[ZPFONT_NAME_WORK] = {0};
  if (value->kind == ZPOBJ_NAME) copyText(old, zpNameGetStr(value->payload.name), sizeof old);
  else if (zpDictGetCString(dict, key, old) != 0) return 0;
  std::string name = std::string(tag) + "+" + dvkFontNameSkipSubset(old);
  return zpDictPutName(dict, key, name.c_str());
}

// The CID a code of a CID font selects.
int32_t cidOfCode(ZPFont* font, int32_t code) {
  if (zpFontIsIdentityEncoded(font) || !font->encodingCMap) return code;
  uint32_t cid = 0;
  if (zpCMapLookup(font->encodingCMap, font, &cid, 1, static_cast<uint32_t>(code)) < 1) return -1;
  return static_cast<int32_t>(cid);
}

// The face of a collection that the program reads.
int32_t faceIndexOf(const ZPTTProgram* p) {
  int32_t faces = zpTTFaceCount(p->data, p->size);
  for (int32_t i = 0; faces > 1 && i < faces && 16 + 4 * static_cast<size_t>(i) <= p->size; ++i)
    if (zpTTGetULong(p->data + 12 + 4 * static_cast<size_t>(i)) == p->faceOffset) return i;
  return 0;
}

// The glyphs (and, for CID fonts, the CIDs; for simple fonts, the cmap keys) that the codes of a
// request reach.
struct Selection {
  std::vector<int32_t> glyphs, cids;
  std::vector<uint32_t> keys;
};

Selection selectGlyphs(ZPFont* font, const ZPTTProgram* p, const ZPSubSetFontData* request) {
  Selection out;
  bool cid = (font->kind & ZPFONT_KIND_CID) != 0;
  const uint16_t* codes = request->codes ? reinterpret_cast<const uint16_t*>(dvkBufferGetData(request->codes)) : nullptr;
  for (int32_t i = 0; codes && i < request->codeCount; ++i) {
    int32_t code = codes[i];
    if (cid) {
      int32_t c = cidOfCode(font, code);
      if (c < 0 || c > ZP_CID_MAX) continue;
      out.cids.push_back(c);
      out.glyphs.push_back(font->cidToGid ? (c < font->cidToGidCount ? font->cidToGid[c] : 0) : c);
      continue;
    }
    // A simple font's code reaches its glyph by one of several keys, as readers differ; every
    // glyph one of them gives is kept.
    out.glyphs.push_back(zpTTGlyphOfCode(p, font, code));
    out.keys.push_back(static_cast<uint32_t>(code));
    out.keys.push_back(0xF000u | static_cast<uint32_t>(code));
    const char* name = code < ZPFONT_CODES ? font->glyphNames[code] : nullptr;
    uint32_t unicode = 0;
    if (name && zpGlyphNameToUnicode(name, &unicode, 1, 0) == 1) out.keys.push_back(unicode);
    if (name) {
      out.glyphs.push_back(zpTTPostNameToGlyph(p, name));
      // A (1,0) subtable is read with the glyph name's Mac Roman code.
      for (int mac = 0; mac < ZPFONT_CODES; ++mac) {
        const char* macName = zpEncodingGlyphName(mac, ZP_ENC_COLUMN_MACROMAN);
        if (macName && strcmp(macName, name) == 0) out.keys.push_back(static_cast<uint32_t>(mac));
      }
    }
  }
  // Values that are no codes of the content (Unicode values of typed text) reach their glyphs
  // through the program's cmap.
  const uint16_t* values = request->values ? reinterpret_cast<const uint16_t*>(dvkBufferGetData(request->values)) : nullptr;
  for (int32_t i = 0; !codes && values && i < request->valueCount; ++i) out.keys.push_back(values[i]);
  return out;
}

int replaceInPlace(ZPDoc* doc, ZPFont* font, const ZPTTProgram* p, ZPSubSetFontData* request) {
  ZPDict* descendant = programFont(font);
  ZPDict* descriptor = descriptorOf(font);
  uint32_t oldProgram = refOf(descriptor, "FontFile2");
  if (!descriptor || !oldProgram) {
    dvkTrace(__FILE__, __LINE__, "Font program not embedded as FontFile2: left whole\n");
    return 0;
  }
  // A descriptor (or CID font) that another font shares would get one font's subset for both.
  for (ZPFont* other = doc->fonts; other; other = other->next) {
    if (other != font && other->dict && (descriptorOf(other) == descriptor || programFont(other) == descendant)) {
      dvkTrace(__FILE__, __LINE__, "Font program shared through its descriptor: left whole\n");
      return 0;
    }
  }
  bool cid = (font->kind & ZPFONT_KIND_CID) != 0;
  Selection chosen = selectGlyphs(font, p, request);
  std::vector<int32_t>& glyphs = chosen.glyphs;
  std::vector<int32_t>& cids = chosen.cids;
  std::vector<uint32_t>& keys = chosen.keys;
  ZPTTSubset subset{};
  if (int rc = zpTTSubsetMake(p->data, p->size, faceIndexOf(p), glyphs.data(), static_cast<int32_t>(glyphs.size()),
                              keys.data(), static_cast<int32_t>(keys.size()), &subset))
    return rc;
  struct Freer {
    ZPTTSubset* s;
    ~Freer() { zpTTSubsetFree(s); }
  } freer{&subset};

  char tag[kTagLength + 1];
  if (int rc = makeTag(doc, tag)) return rc;
  ZPDict* streamDict = zpDictCreate(doc);
  if (!streamDict) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  zpDictPutInt64(streamDict, "Length1", static_cast<int64_t>(subset.length));
  uint32_t newProgram = 0;
  if (int rc = newStream(doc, subset.data, subset.length, streamDict, &newProgram)) return rc;

  uint32_t oldMap = 0;
  if (cid) {
    // The CIDs the text shows, to their glyphs' new numbers; every other CID shows .notdef.
    int32_t highest = 0;
    for (int32_t c : cids) highest = std::max(highest, c);
    std::vector<uint16_t> map(static_cast<size_t>(highest) + 1, 0);
    for (size_t i = 0; i < cids.size(); ++i) {
      int32_t g = glyphs[i];
      if (g >= 0 && g < subset.oldGlyphCount && subset.newIndex[g] > 0)
        map[static_cast<size_t>(cids[i])] = static_cast<uint16_t>(subset.newIndex[g]);
    }
    uint32_t mapRef = 0;
    if (int rc = zpFontWriteCidToGidStream(doc, map.data(), static_cast<int32_t>(map.size()), &mapRef)) return rc;
    oldMap = refOf(descendant, "CIDToGIDMap");
    if (int rc = zpDictPutRef(descendant, "CIDToGIDMap", mapRef)) return rc;
  }
  if (int rc = zpDictPutRef(descriptor, "FontFile2", newProgram)) return rc;
  int rc = retag(font->dict, "BaseFont", tag);
  if (!rc && descendant != font->dict) rc = retag(descendant, "BaseFont", tag);
  if (!rc) rc = retag(descriptor, "FontName", tag);
  if (rc) return rc;
  zpDictRemove(font->dict, zpNameIntern("FontCharBytes"));
  if (!request->allGlyphs) zpDictPutBool(font->dict, "DravikFont", 1);

  // The old program and map go from the file unless another font of the document still uses them.
  if (!sharedByAnother(doc, font, oldProgram, true, "FontFile2")) zpXRefDeleteObj(doc, oldProgram);
  if (oldMap && !sharedByAnother(doc, font, oldMap, false, "CIDToGIDMap")) zpXRefDeleteObj(doc, oldMap);
  dvkErrorClear();
  font->subsetFlag = 1;
  zpDocSetModified(doc);
  dvkTrace(__FILE__, __LINE__, "Subset %s: %d of %d glyphs\n", tag, subset.newGlyphCount, subset.oldGlyphCount);
  return 0;
}

// The font's mappable values as the request's codes, for a request that takes the font whole.
int takeMappableValues(ZPFont* font, ZPSubSetFontData* request) {
  int32_t n = 0;
  ichar* values = zpFontGetMappableChars(font, &n);
  dvkErrorClear();
  for (int32_t i = 0; i < n; ++i) {
    uint16_t v = values[i];
    if ((!request->codes && !(request->codes = dvkBufferCreateX())) || dvkBufferAppend(request->codes, &v, sizeof v)) {
      free(values);
      return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
    }
    ++request->codeCount;
  }
  free(values);
  return 0;
}

// The glyph of each one-byte code the request shows (every code of the font when it takes the
// font whole) for a rebuild with one byte cmap. Code 0 stays only where the font starts at 0 and
// the program has a glyph for it.
std::vector<int32_t> byteCodeGlyphs(ZPFont* font, const ZPTTProgram* p, ZPSubSetFontData* request) {
  std::vector<int32_t> out(256, 0);
  const uint16_t* codes = request->codes ? reinterpret_cast<const uint16_t*>(dvkBufferGetData(request->codes)) : nullptr;
  std::vector<int32_t> wanted;
  for (int32_t i = 0; codes && i < request->codeCount; ++i) wanted.push_back(codes[i] & 0xFF);
  if (wanted.empty() && request->allGlyphs)
    for (int32_t c = 0; c < 256; ++c) wanted.push_back(c);
  for (int32_t c : wanted) out[static_cast<size_t>(c)] = zpTTGlyphOfCode(p, font, c);
  if (out[0] && font->firstChar != 0) {
    out[0] = 0;
    request->zeroDropped = 1;
  }
  return out;
}

// The subset as a new font of the document, returned in the request; the pages keep the old font.
// A symbolic rebuild gets one (1,0) format 0 cmap and the widths of the new program.
int subsetAsNewFont(ZPDoc* doc, ZPFont* font, const ZPTTProgram* p, ZPSubSetFontData* request, int twoByte) {
  bool cid = (font->kind & ZPFONT_KIND_CID) != 0;
  if (request->allGlyphs && request->codeCount == 0 && !request->reembedSymbolic)
    if (int rc = takeMappableValues(font, request)) return rc;
  ZPTTSubset subset{};
  struct Freer {
    ZPTTSubset* s;
    ~Freer() { zpTTSubsetFree(s); }
  } freer{&subset};
  int32_t largest = 0;
  if (request->reembedSymbolic && !cid) {
    std::vector<int32_t> glyphs = byteCodeGlyphs(font, p, request);
    if (int rc = zpTTSubsetMakeByteCodes(p->data, p->size, faceIndexOf(p), glyphs.data(), &subset)) return rc;
  } else {
    Selection chosen = selectGlyphs(font, p, request);
    if (int rc = zpTTSubsetMake(p->data, p->size, faceIndexOf(p), chosen.glyphs.data(),
                                static_cast<int32_t>(chosen.glyphs.size()), chosen.keys.data(),
                                static_cast<int32_t>(chosen.keys.size()), &subset))
      return rc;
    const uint16_t* values = request->values ? reinterpret_cast<const uint16_t*>(dvkBufferGetData(request->values)) : nullptr;
    for (int32_t i = 0; values && i < request->valueCount; ++i) largest = std::max<int32_t>(largest, values[i]);
  }
  ZPFontLoadRequest load{};
  load.doc = doc;
  load.index = -1;
  load.existingFont = font;
  load.convertAlways = static_cast<uint8_t>(cid || twoByte || largest >= 256);
  load.rangeFromExisting = static_cast<uint8_t>(request->allGlyphs != 0);
  load.firstCharZero = static_cast<uint8_t>(request->zeroUsed != 0);
  load.useProgramMetrics = request->reembedSymbolic;
  zpDictRemove(font->dict, zpNameIntern("FontCharBytes"));
  ZPFont* made = zpLoadFontFileFontFromBytes(&load, subset.data, subset.length);
  if (!made) return dvkErrorCodeOr(DVK_ERR_INTERNAL);
  char name[ZPFONT_NAME_WORK] = {0};
  zpFontGetName(font, name, sizeof name);
  if (int rc = zpFontMakeUniqueName(doc, made->dict, descriptorOf(made), name, 0)) return rc;
  if (ZPDict* descendant = programFont(made); descendant && descendant != made->dict) {
    char fresh[ZPFONT_NAME_WORK] = {0};
    zpFontGetName(made, fresh, sizeof fresh);
    if (int rc = zpDictPutName(descendant, "BaseFont", fresh)) return rc;
  }
  if (!request->allGlyphs) zpDictPutBool(made->dict, "DravikFont", 1);
  request->newFont = made;
  // The caller puts the rebuilt program in the old font's place.
  if (request->reembedSymbolic) font->subsetFlag = 1;
  dvkTrace(__FILE__, __LINE__, "Subset %s as a new font: %d of %d glyphs\n", name, subset.newGlyphCount,
           subset.oldGlyphCount);
  return 0;
}

// A font whose glyph maps were changed for shaping or editing: its in-memory maps are written at
// the save and must keep meeting the program they were made for.
bool isShaped(ZPFont* font) {
  return font->uniMapData || font->cidToGidChanged || font->cidToGidRebuilt ||
         (font->encodingCMap && zpCMapGetChanged(font->encodingCMap));
}

}  // namespace

int zpFontSubset(ZPDoc* doc, ZPSubSetFontData* request, int /*reencode*/, int twoByte) {
  if (!request) return DVK_ERR_INVALID_ARG;
  ZPFont* font = request->font;
  if (!font) {
    DVKERR(DVK_ERR_INVALID_DATA, "%s", zpGStrGet(nullptr, 0, "NULL font pointer"));
    return DVK_ERR_INVALID_DATA;
  }
  if (!doc || (request->codeCount == 0 && request->valueCount == 0 && !request->reembedSymbolic)) return 0;
  char name[ZPFONT_NAME_WORK] = {0};
  zpFontGetName(font, name, sizeof name);
  if (font->subsetFlag || isShaped(font)) {
    dvkTrace(__FILE__, __LINE__, "Font %s is not subset (shaped or subset already)\n", name);
    return 0;
  }
  ZPRawFont* raw = zpFontGetRawFont(font, nullptr);
  dvkErrorClear();
  const ZPTTProgram* p = zpRawFontGetTTProgram(raw);
  int kind = zpFontGetFileType(font);
  if (kind == ZPFONT_FILE_TYPE1 || kind == ZPFONT_FILE_TYPE1C || kind == ZPFONT_FILE_CIDTYPE0) {
    // Their subset is a conversion to a CID font, which this version does not have.
    dvkTrace(__FILE__, __LINE__, "Font %s left whole: no CID conversion for its program\n", name);
    return 0;
  }
  if ((kind != ZPFONT_FILE_TRUETYPE && kind != ZPFONT_FILE_CIDTYPE2) || !p) return 0;
  if (DVKProgress* progress = zpGetTLocalProgress()) dvkProgressMessage(progress, 1, zpGStrTr("Subsetting font %s..."), name);
  if (request->returnOnly) return subsetAsNewFont(doc, font, p, request, twoByte);
  return replaceInPlace(doc, font, p, request);
}
