// Subsetting one font of a document: the codes its text shows become a subset program.
//
// A TrueType or CID TrueType font on the pages has its program replaced in place: FontFile2, the
// subset-tagged names, and for CID fonts a CIDToGIDMap for the new glyph numbers. The codes of the
// content, the Widths, W and ToUnicode stay as they are, and the in-memory font keeps its old
// program and maps, which agree with each other. A request that wants the font returned gets the
// subset loaded as a new font of the document through the font-file loader, the pages untouched.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "content/zpform.h"
#include "content/zpvisual.h"
#include "document/zpdoc.h"
#include "document/zppage.h"
#include "content/zptextvisual.h"
#include "fonts/zpcff.h"
#include "fonts/zpcffrecords.h"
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
#include "fonts/zpunicode.h"
#include "fonts/zpttglyph.h"
#include "fonts/zpttsubset.h"
#include "pdf/zpd.h"
#include "pdf/zpfarray.h"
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
#include "runtime/zpmatrix.h"
#include "fonts/zpdocfonts.h"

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
  for (ZPFont* other = zpDocFonts(doc)->fonts; other; other = other->next) {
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
  for (ZPFont* f = zpDocFonts(doc)->fonts; f; f = f->next) {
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
  const char* read = zpFontDictProbeName(dict, key);
  if (!read) return 0;
  char old[ZPFONT_NAME_WORK] = {0};
  copyText(old, read, sizeof old);
  std::string name = std::string(tag) + "+" + dvkFontNameSkipSubset(old);
  return zpDictPutName(dict, key, name.c_str());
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
      int32_t c = zpFontCodeToCID(font, code);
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

int writeToUnicode(ZPDoc* doc, const std::map<uint32_t, uint32_t>& pairs, uint32_t* ref);

// A CID font the editor took from the system keeps the widths and Unicode values of the CIDs its
// subset shows only: those of every character of the installed font would be most of its size.
int trimCidFont(ZPDoc* doc, ZPFont* font, ZPDict* descendant, const ZPSubSetFontData* request) {
  std::map<uint32_t, int32_t> widths;     // CID -> width
  std::map<uint32_t, uint32_t> unicodes;  // CID -> Unicode value
  const uint16_t* codes = request->codes ? reinterpret_cast<const uint16_t*>(dvkBufferGetData(request->codes)) : nullptr;
  for (int32_t i = 0; codes && i < request->codeCount; ++i) {
    int32_t c = zpFontCodeToCID(font, codes[i]);
    if (c < 0 || c > ZP_CID_MAX) continue;
    widths[static_cast<uint32_t>(c)] = zpCidFontGetWidth(font, codes[i], nullptr, nullptr);
    if (ichar u = zpFontCodeToUnicode(font, codes[i])) unicodes[static_cast<uint32_t>(c)] = u;
  }
  dvkErrorClear();
  if (widths.empty()) return 0;
  // W as runs of consecutive CIDs: c [w w ...].
  ZPArray* w = zpArrayCreateInPool(doc, 0, doc->file.pool);
  if (!w) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  ZPArray* run = nullptr;
  uint32_t next = 0;
  for (const auto& [cid, width] : widths) {
    ZPObj value{};
    if (!run || cid != next) {
      if (int rc = zpArrayAppend(w, zpObjSetInt(static_cast<int32_t>(cid), &value))) return rc;
      if (!(run = zpArrayCreateInPool(doc, 0, doc->file.pool))) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
      if (int rc = zpArrayAppend(w, zpObjSetArray(run, &value))) return rc;
    }
    if (int rc = zpArrayAppend(run, zpObjSetInt(width, &value))) return rc;
    next = cid + 1;
  }
  if (int rc = zpDictPutArray(descendant, "W", w)) return rc;
  if (unicodes.empty()) return 0;
  uint32_t oldToUnicode = refOf(font->dict, "ToUnicode");
  uint32_t ref = 0;
  if (int rc = writeToUnicode(doc, unicodes, &ref)) return rc;
  if (int rc = zpDictPutRef(font->dict, "ToUnicode", ref)) return rc;
  bool shared = false;
  for (ZPFont* other = zpDocFonts(doc)->fonts; other && !shared; other = other->next)
    shared = other != font && other->dict && refOf(other->dict, "ToUnicode") == oldToUnicode;
  if (oldToUnicode && !shared) zpXRefDeleteObj(doc, oldToUnicode);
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
  for (ZPFont* other = zpDocFonts(doc)->fonts; other; other = other->next) {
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
    if (!request->allGlyphs)
      if (int rc = trimCidFont(doc, font, descendant, request)) return rc;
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

// ---- CFF programs: a CID font of the characters shown ------------------------------------------

// The glyph of each CID (CID-keyed program) or of each glyph name (name-keyed), read once.
struct CffGlyphs {
  std::unordered_map<uint32_t, int32_t> byCid;
  std::unordered_map<std::string, int32_t> byName;

  explicit CffGlyphs(const ZPCffFont* f) {
    for (int32_t g = f->glyphCount - 1; g >= 1 && f->charset; --g) {
      uint32_t id = f->charset[g];
      if (f->cidKeyed) {
        byCid[id] = g;
      } else if (id < ZP_CFF_STANDARD_STRINGS) {
        if (const char* name = zpCffStandardString(id)) byName[name] = g;
      } else if (id - ZP_CFF_STANDARD_STRINGS < static_cast<uint32_t>(f->stringCount)) {
        ZPCffSlice text = f->strings[id - ZP_CFF_STANDARD_STRINGS];
        byName[std::string(reinterpret_cast<const char*>(zpCffSliceBytes(f, text)), text.length)] = g;
      }
    }
  }
  int32_t of(const std::unordered_map<uint32_t, int32_t>& map, uint32_t key) const {
    auto it = map.find(key);
    return it == map.end() ? 0 : it->second;
  }
};

struct CffRecordFree {
  void operator()(ZPCffFont* f) const { zpType1cFontFileFree(f); }
};
using CffRecord = std::unique_ptr<ZPCffFont, CffRecordFree>;

CffRecord cffOfDescriptor(ZPDoc* doc, ZPFont* font, ZPDict* descriptor) {
  ZPObj* file3 = descriptor ? zpDictProbe(descriptor, "FontFile3") : nullptr;
  if (!file3 || file3->kind != ZPOBJ_STREAM) return nullptr;
  return CffRecord(zpFontLoadCffForConversion(doc, file3->payload.stream, font));
}

// A ToUnicode CMap of two-byte codes as a new stream of the document.
int writeToUnicode(ZPDoc* doc, const std::map<uint32_t, uint32_t>& pairs, uint32_t* ref) {
  std::string text =
      "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n/CIDSystemInfo << /Registry (Adobe) "
      "/Ordering (UCS) /Supplement 0 >> def\n/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
      "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
  std::vector<std::pair<uint32_t, uint32_t>> list(pairs.begin(), pairs.end());
  for (size_t at = 0; at < list.size(); at += 100) {
    size_t end = std::min(list.size(), at + 100);
    text += std::to_string(end - at) + " beginbfchar\n";
    char line[32];
    for (size_t i = at; i < end; ++i) {
      snprintf(line, sizeof line, "<%04X> <%04X>\n", list[i].first, list[i].second);
      text += line;
    }
    text += "endbfchar\n";
  }
  text += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
  ZPDict* dict = zpDictCreate(doc);
  if (!dict) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  return newStream(doc, reinterpret_cast<const uint8_t*>(text.data()), text.size(), dict, ref);
}

// The keys under which a dictionary holds a reference to the object ref.
std::vector<std::string> keysReferring(ZPDict* dict, uint32_t ref) {
  struct Match {
    uint32_t ref;
    std::vector<std::string> keys;
  } match{ref, {}};
  if (dict && ref)
    zpDictEnumContents(
        dict,
        [](const char* key, ZPObj* value, void* user) {
          auto* m = static_cast<Match*>(user);
          if (value && value->kind == ZPOBJ_REF && value->payload.ref == m->ref) m->keys.emplace_back(key);
          return 0;
        },
        &match);
  return match.keys;
}

// Scales a text matrix by k about its origin: a and d when it is not rotated, else its whole
// linear part.
void scaleTextMatrix(ZPMatrix* m, float k) {
  if (std::fabs(zpMatrixGetRotation(m)) < 0.0005) {
    m->a *= k;
    m->d *= k;
  } else {
    m->a *= k;
    m->b *= k;
    m->c *= k;
    m->d *= k;
  }
}

// Whether every text visual of the font on the flagged pages lies in the page's own content and
// holds codes of the program: text of a form XObject is written with the form, which would keep
// the old font and codes, and typed text holds Unicode values that the new font does not know.
bool replaceableOnPages(ZPDoc* doc, ZPFont* font, const ZPSubSetFontData* request) {
  for (int32_t n = 0; n < doc->pageCount && n < request->pageCount; ++n) {
    if (!request->pages[n]) continue;
    ZPPage* page = zpDocGetPage(doc, n);
    if (!page) continue;
    int status = 0;
    bool ok = true;
    for (ZPVisual* v = zpPageGetVisList(page, &status); v && ok; v = zpVisualWalkNext(v))
      if (v->type == ZPVISUAL_TEXT && reinterpret_cast<ZPText*>(v)->font == font &&
          (zpVisualGetEnclosingForm(v) || (reinterpret_cast<ZPText*>(v)->flags & ZPTEXT_UNICODE)))
        ok = false;
    zpPageRelease(page);
    if (!ok) return false;
  }
  dvkErrorClear();
  return true;
}

// Type 1C and CIDFontType0 programs: the characters the request shows become a Type 0 font over
// a CID-keyed program holding only them. A simple font's code becomes the CID (so its codes keep
// their values, two bytes long now); a CID font keeps its CIDs, and its codes become them. The
// text of the flagged pages then shows the new font.
int subsetCffAsCidFont(ZPDoc* doc, ZPFont* font, ZPSubSetFontData* request, int reencode, const char* name) {
  bool cid = (font->kind & ZPFONT_KIND_CID) != 0;
  ZPDict* descriptor = descriptorOf(font);
  CffRecord old = cffOfDescriptor(doc, font, descriptor);
  if (!old) {
    dvkErrorClear();
    dvkTrace(__FILE__, __LINE__, "Font %s left whole: no readable FontFile3 program\n", name);
    return 0;
  }
  CffGlyphs glyphs(old.get());
  const uint16_t* codes = request->codes ? reinterpret_cast<const uint16_t*>(dvkBufferGetData(request->codes)) : nullptr;
  std::map<uint32_t, uint32_t> newCode;    // old code -> CID of the new font
  std::map<uint32_t, uint32_t> toUnicode;  // CID -> Unicode value
  std::set<uint32_t> kept;
  for (int32_t i = 0; codes && i < request->codeCount; ++i) {
    uint32_t code = codes[i];
    int32_t c = cid ? zpFontCodeToCID(font, static_cast<int32_t>(code)) : static_cast<int32_t>(code);
    if (c < 0 || c > ZP_CID_MAX || (!cid && c > 255)) continue;
    int32_t glyph = 0;
    if (old->cidKeyed) {
      glyph = glyphs.of(glyphs.byCid, static_cast<uint32_t>(c));
    } else if (!cid) {
      // The conversion finds a code's glyph through the program's own encoding: the font's
      // encoding must agree, or the new font would show other glyphs.
      glyph = zpCffFontGlyphOfCode(old.get(), c);
      const char* wanted = font->glyphNames[c];
      auto it = wanted ? glyphs.byName.find(wanted) : glyphs.byName.end();
      if (it != glyphs.byName.end() && it->second != glyph) {
        dvkTrace(__FILE__, __LINE__, "Font %s left whole: its encoding differs from its program's\n", name);
        return 0;
      }
    }
    newCode[code] = static_cast<uint32_t>(c);
    // A code without a glyph shows .notdef, in the new font too, and reads as nothing.
    if (glyph <= 0 || c == 0) continue;
    kept.insert(static_cast<uint32_t>(c));
    if (ichar u = zpFontCodeToUnicode(font, code)) toUnicode[static_cast<uint32_t>(c)] = u;
  }
  dvkErrorClear();
  if (kept.empty()) return 0;
  if (!request->returnOnly && !replaceableOnPages(doc, font, request)) {
    dvkTrace(__FILE__, __LINE__, "Font %s left whole: forms or typed text show it\n", name);
    return 0;
  }

  std::vector<ZPFontCharMapping> mapping;
  for (uint32_t c : kept) {  // ascending
    ZPFontCharMapping m{};
    m.values[0] = static_cast<uint16_t>(c);
    mapping.push_back(m);
  }
  ZPRect bbox{};
  ZPFont* converted = zpFontConvertToCIDFont(doc, font, nullptr, 1, &bbox, mapping.data(), static_cast<int32_t>(mapping.size()));
  if (!converted) return dvkErrorCodeOr(DVK_ERR_INTERNAL);
  ZPDict* type0 = converted->dict;
  ZPDict* descendant = zpFontDictGetDescendant(type0);
  ZPDict* newDescriptor = descendant ? zpDictProbeDict(descendant, "FontDescriptor") : nullptr;
  if (!newDescriptor) return dvkErrorCodeOr(DVK_ERR_INTERNAL);
  // The descriptor is a copy of the old one: its lists of glyphs describe the old program.
  zpDictRemove(newDescriptor, zpNameIntern("CIDSet"));
  zpDictRemove(newDescriptor, zpNameIntern("CharSet"));
  // What the characters read as, and for a CID font the widths of its CIDs, which stay those of
  // the old font.
  bool sameCodes = cid && zpFontIsIdentityEncoded(font);
  ZPObj* oldToUnicode = sameCodes ? zpDictProbe(font->dict, "ToUnicode") : nullptr;
  if (oldToUnicode) {
    if (int rc = zpDictPutKey(type0, "ToUnicode", oldToUnicode)) return rc;
  } else {
    uint32_t ref = 0;
    if (int rc = writeToUnicode(doc, toUnicode, &ref)) return rc;
    if (int rc = zpDictPutRef(type0, "ToUnicode", ref)) return rc;
  }
  if (cid) {
    ZPDict* oldDescendant = zpFontDictGetDescendant(font->dict);
    for (const char* key : {"W", "DW"}) {
      ZPObj* value = oldDescendant ? zpDictProbe(oldDescendant, key) : nullptr;
      if (value) {
        if (int rc = zpDictPutKey(descendant, key, value)) return rc;
      } else {
        zpDictRemove(descendant, zpNameIntern(key));
      }
    }
  }
  if (int rc = zpFontMakeUniqueName(doc, type0, newDescriptor, name, 0)) return rc;
  char fresh[ZPFONT_NAME_WORK] = {0};
  zpFontDictGetName(type0, fresh, sizeof fresh);
  if (int rc = zpDictPutName(descendant, "BaseFont", fresh)) return rc;
  if (!request->allGlyphs) zpDictPutBool(type0, "DravikFont", 1);
  ZPFont* made = zpFontLoadFromDict(doc, type0, nullptr);
  if (!made) return dvkErrorCodeOr(DVK_ERR_INTERNAL);

  // The glyphs' size: the conversion reports the programs' scales; text of a simple font whose new
  // program draws at another size is scaled back.
  CffRecord fresh3 = cffOfDescriptor(doc, made, newDescriptor);
  float x = fresh3 && fresh3->scale != 0 ? old->scale / fresh3->scale : 1.0f;
  dvkErrorClear();
  if (request->returnOnly) {
    request->newFont = made;
    return 0;
  }

  for (int32_t n = 0; n < doc->pageCount && n < request->pageCount; ++n) {
    if (!request->pages[n]) continue;
    ZPPage* page = zpDocGetPage(doc, n);
    if (!page) continue;
    int status = 0;
    bool changed = false;
    for (ZPVisual* v = zpPageGetVisList(page, &status); v; v = zpVisualWalkNext(v)) {
      auto* text = reinterpret_cast<ZPText*>(v);
      if (v->type != ZPVISUAL_TEXT || text->font != font) continue;
      text->font = made;
      for (uint64_t i = 0; text->chars && i < text->chars->count; ++i) {
        auto it = newCode.find(text->chars->chars[i].code);
        text->chars->chars[i].code = static_cast<uint16_t>(it == newCode.end() ? 0 : it->second);
      }
      if (!cid && std::fabs(x - 1) >= 0.0005f) scaleTextMatrix(&text->matrix, 1 / x);
      changed = true;
    }
    if (changed) zpPageSetEdited(page);
    // The page no longer names the old font (when every page shows the new one).
    uint32_t oldRef = zpDictGetID(font->dict);
    ZPDict* fonts = reencode && changed && oldRef && page->resources ? zpDictProbeDict(page->resources, "Font") : nullptr;
    for (const std::string& key : keysReferring(fonts, oldRef)) zpDictRemove(fonts, zpNameIntern(key.c_str()));
    zpPageRelease(page);
  }
  dvkErrorClear();
  font->subsetFlag = 1;
  zpDocSetModified(doc);
  dvkTrace(__FILE__, __LINE__, "Subset %s as a CID font of %d characters\n", fresh, static_cast<int>(kept.size()));
  return 0;
}

// A font whose glyph maps were changed for shaping or editing: its in-memory maps are written at
// the save and must keep meeting the program they were made for.
bool isShaped(ZPFont* font) {
  return font->uniMapData || font->cidToGidChanged || font->cidToGidRebuilt ||
         (font->encodingCMap && zpCMapGetChanged(font->encodingCMap));
}

}  // namespace

int zpFontSubset(ZPDoc* doc, ZPSubSetFontData* request, int reencode, int twoByte) {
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
  if (kind == ZPFONT_FILE_TYPE1C || kind == ZPFONT_FILE_CIDTYPE0) return subsetCffAsCidFont(doc, font, request, reencode, name);
  if (kind == ZPFONT_FILE_TYPE1) {
    // Its subset would be a CID conversion of a CFF program: a Type 1 program has none.
    dvkTrace(__FILE__, __LINE__, "Font %s left whole: no CID conversion for a Type 1 program\n", name);
    return 0;
  }
  if ((kind != ZPFONT_FILE_TRUETYPE && kind != ZPFONT_FILE_CIDTYPE2) || !p) return 0;
  if (DVKProgress* progress = zpGetTLocalProgress()) dvkProgressMessage(progress, 1, zpGStrTr("Subsetting font %s..."), name);
  if (request->returnOnly) return subsetAsNewFont(doc, font, p, request, twoByte);
  return replaceInPlace(doc, font, p, request);
}
