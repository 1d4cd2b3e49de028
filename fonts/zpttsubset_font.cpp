// Subsetting one font of a document: the codes its text shows become a subset program that takes
// the old program's place in the font's descriptor.
//
// Two ways lead there. The new program can be loaded as a new font of the document that replaces
// the old one on its pages (loadSubsetAsNewFont, which needs the loader of font files); until that
// loader exists, the subset replaces the program of the existing font in place: FontFile2, the
// subset-tagged names, and for CID fonts a CIDToGIDMap for the new glyph numbers. The codes of the
// content, the Widths, W and ToUnicode stay as they are, and the in-memory font keeps its old
// program and maps, which agree with each other.
#include <cstdlib>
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

// The new program as a new font of the document, for requests that want the font returned: loading
// a program from bytes rather than from an installed file is not joined to the font-file loader yet.
ZPFont* loadSubsetAsNewFont(ZPDoc* /*doc*/, ZPFont* /*oldFont*/, const ZPTTSubset* /*subset*/) {
  DVKERR(DVK_ERR_NOT_IN_VERSION, "%s", zpGStrGet(nullptr, 0, "not available in this version"));
  return nullptr;
}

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
  const uint16_t* codes = request->codes ? reinterpret_cast<const uint16_t*>(dvkBufferGetData(request->codes)) : nullptr;
  std::vector<int32_t> glyphs, cids;
  std::vector<uint32_t> keys;
  for (int32_t i = 0; codes && i < request->codeCount; ++i) {
    int32_t code = codes[i];
    if (cid) {
      int32_t c = cidOfCode(font, code);
      if (c < 0 || c > ZP_CID_MAX) continue;
      cids.push_back(c);
      glyphs.push_back(font->cidToGid ? (c < font->cidToGidCount ? font->cidToGid[c] : 0) : c);
      continue;
    }
    // A simple font's code reaches its glyph by one of several keys, as readers differ; every
    // glyph one of them gives is kept.
    glyphs.push_back(zpTTGlyphOfCode(p, font, code));
    keys.push_back(static_cast<uint32_t>(code));
    keys.push_back(0xF000u | static_cast<uint32_t>(code));
    const char* name = code < ZPFONT_CODES ? font->glyphNames[code] : nullptr;
    uint32_t unicode = 0;
    if (name && zpGlyphNameToUnicode(name, &unicode, 1, 0) == 1) keys.push_back(unicode);
    if (name) {
      glyphs.push_back(zpTTPostNameToGlyph(p, name));
      // A (1,0) subtable is read with the glyph name's Mac Roman code.
      for (int mac = 0; mac < ZPFONT_CODES; ++mac) {
        const char* macName = zpEncodingGlyphName(mac, ZP_ENC_COLUMN_MACROMAN);
        if (macName && strcmp(macName, name) == 0) keys.push_back(static_cast<uint32_t>(mac));
      }
    }
  }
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

// A font whose glyph maps were changed for shaping or editing: its in-memory maps are written at
// the save and must keep meeting the program they were made for.
bool isShaped(ZPFont* font) {
  return font->uniMapData || font->cidToGidChanged || font->cidToGidRebuilt ||
         (font->encodingCMap && zpCMapGetChanged(font->encodingCMap));
}

}  // namespace

int zpFontSubset(ZPDoc* doc, ZPSubSetFontData* request, int /*reencode*/, int /*twoByte*/) {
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
  if (request->returnOnly) {
    ZPTTSubset none{};
    request->newFont = loadSubsetAsNewFont(doc, font, &none);
    return request->newFont ? 0 : dvkErrorCodeOr(DVK_ERR_NOT_IN_VERSION);
  }
  return replaceInPlace(doc, font, p, request);
}
