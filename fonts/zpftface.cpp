#include "fonts/zpftface.h"
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>
#include "document/zpdoc.h"
#include "fonts/zpcidfont.h"
#include "fonts/zpcmap.h"
#include "fonts/zpencoding.h"
#include "fonts/zpfont.h"
#include "fonts/zpfont_internal.h"
#include "fonts/zpft.h"
#include "fonts/zpglyphnames.h"
#include "fonts/zprawfont.h"
#include "fonts/zptype1encoding.h"
#include "fonts/zpunicode.h"
#include "pdf/zpfarray.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfobject.h"
#include "pdf/zpfstream.h"
#include "pdf/zpsettings.h"
#include "pdf/zpstring.h"
#include "runtime/diag.h"
#include "runtime/dvkchainbuff.h"
#include "runtime/dvkmalloc.h"
#include "fonts/zpdocfonts.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_GLYPH_H
#include FT_OUTLINE_H
#include FT_STROKER_H
#include FT_TRUETYPE_IDS_H
#include FT_TRUETYPE_TABLES_H

using namespace zpfont_detail;

namespace {

// A program larger than this is not a font anyone embeds; reading stops there.
constexpr size_t kMaxProgramBytes = size_t{256} << 20;

// ---- Facts of the font ------------------------------------------------------------------------

// The raw program's kind; before a raw program is read, the kind the dictionary names.
int programKind(const ZPFont* font) {
  if (font && font->rawFont) return font->rawFont->kind;
  return zpFontGetFileType(font);
}

// Whether the program came from the system (substituted) rather than the font's own stream.
bool programBorrowed(const ZPFont* font) {
  if (font && font->rawFont) return font->rawFont->borrowed != 0;
  return font && font->fontFilePath && font->fontFileKept;
}

bool isSymbolic(const ZPFont* font) { return font && (font->descriptorFlags & 4u) != 0; }

const char* dictSubtype(const ZPFont* font) { return font ? probeName(font->dict, "Subtype") : nullptr; }

bool dictIs(const ZPFont* font, const char* subtype) {
  const char* s = dictSubtype(font);
  return s && strcmp(s, subtype) == 0;
}

// The CIDFontType2 dictionary of a font (the descendant of a Type 0 font), or NULL.
ZPDict* cidType2Dict(const ZPFont* font) {
  if (!font || !font->dict) return nullptr;
  ZPDict* d = dictIs(font, "Type0") ? zpFontDictGetDescendant(font->dict) : font->dict;
  const char* s = d ? probeName(d, "Subtype") : nullptr;
  return s && strcmp(s, "CIDFontType2") == 0 ? d : nullptr;
}

// The name of the font dictionary's Encoding, or NULL when it is not a name.
const char* encodingName(const ZPFont* font) { return font ? probeName(font->dict, "Encoding") : nullptr; }

const char* baseEncodingName(const ZPFont* font) {
  if (!font || !font->dict) return nullptr;
  ZPDict* enc = zpDictProbeDict(font->dict, "Encoding");
  return enc ? probeName(enc, "BaseEncoding") : nullptr;
}

bool identityEncoding(const ZPFont* font) {
  const char* enc = encodingName(font);
  if (enc) return strstr(enc, "Identity") != nullptr;
  if (!font->encodingCMap && !zpDictProbe(font->dict, "Encoding")) return true;
  char name[ZPFONT_NAME_WORK];
  return zpFontGetName(font, name, sizeof name) > 0 && strstr(name, "Identity") != nullptr;
}

// The descriptor that holds the program: the font's own, or the only descendant's.
ZPDict* programDescriptor(const ZPFont* font, int kind) {
  if (!font || !font->dict) return nullptr;
  switch (kind) {
    case ZPFONT_FILE_TYPE1:
    case ZPFONT_FILE_TYPE1C:
    case ZPFONT_FILE_TRUETYPE:
      return zpDictProbeDict(font->dict, "FontDescriptor");
    case ZPFONT_FILE_CIDTYPE0:
    case ZPFONT_FILE_CIDTYPE2: {
      // The only descendant's descriptor; a dictionary without DescendantFonts is the descendant.
      ZPObj* descendants = zpDictProbe(font->dict, "DescendantFonts");
      if (descendants && descendants->kind == ZPOBJ_ARRAY && zpArrayGetCount(descendants->payload.array) == 1)
        if (ZPDict* d = zpFontDictGetDescendant(font->dict)) return zpDictProbeDict(d, "FontDescriptor");
      return zpDictProbeDict(font->dict, "FontDescriptor");
    }
    default:
      return nullptr;
  }
}

ZPStream* programStream(const ZPFont* font, int kind) {
  ZPDict* descriptor = programDescriptor(font, kind);
  if (!descriptor) return nullptr;
  if (ZPStream* s = probeStream(descriptor, "FontFile2")) return s;
  if (ZPStream* s = probeStream(descriptor, "FontFile3")) return s;
  return probeStream(descriptor, "FontFile");
}

// The whole decoded stream (empty when it reads nothing).
std::vector<uint8_t> programBytes(ZPStream* stream) {
  std::vector<uint8_t> data;
  if (!stream || zpStreamReset(stream) != 0) {
    dvkErrorClear();
    return data;
  }
  uint8_t chunk[16384];
  while (data.size() < kMaxProgramBytes) {
    int64_t got = zpStreamRead(stream, chunk, sizeof chunk);
    if (got <= 0) break;
    data.insert(data.end(), chunk, chunk + got);
  }
  dvkErrorClear();  // a damaged stream gives what it held; FreeType judges the bytes
  return data;
}

// The whole decoded stream into the document's pool; NULL when it reads nothing.
uint8_t* readProgram(ZPDoc* doc, ZPStream* stream, size_t* length) {
  *length = 0;
  std::vector<uint8_t> data = programBytes(stream);
  if (data.empty()) return nullptr;
  auto* bytes = static_cast<uint8_t*>(dvkChainMemdup(doc->file.pool, data.data(), data.size()));
  if (!bytes) return nullptr;
  *length = data.size();
  return bytes;
}

// The bytes of a font file on disc (a substituted program) into the document's pool.
uint8_t* readFile(ZPDoc* doc, const char* path, size_t* length) {
  *length = 0;
  FILE* file = fopen(path, "rb");
  if (!file) return nullptr;
  std::vector<uint8_t> data;
  uint8_t chunk[65536];
  size_t got;
  while (data.size() < kMaxProgramBytes && (got = fread(chunk, 1, sizeof chunk, file)) > 0)
    data.insert(data.end(), chunk, chunk + got);
  fclose(file);
  if (data.empty()) return nullptr;
  auto* bytes = static_cast<uint8_t*>(dvkChainMemdup(doc->file.pool, data.data(), data.size()));
  if (bytes) *length = data.size();
  return bytes;
}

// ---- Charmaps -----------------------------------------------------------------------------------

bool isCharmap(const FT_CharMap cm, int platform, int encoding) {
  return cm && cm->platform_id == platform && cm->encoding_id == encoding;
}

bool faceHasCharmap(FT_Face face, int platform, int encoding) {
  for (int i = 0; i < face->num_charmaps; i++)
    if (isCharmap(face->charmaps[i], platform, encoding)) return true;
  return false;
}

bool currentIsSymbol(FT_Face face) { return face && face->charmap && face->charmap->encoding == FT_ENCODING_MS_SYMBOL; }
bool currentIsUnicode(FT_Face face) { return face && face->charmap && face->charmap->encoding == FT_ENCODING_UNICODE; }
bool currentIsAdobe(FT_Face face) {
  if (!face || !face->charmap) return false;
  FT_Encoding e = face->charmap->encoding;
  return e == FT_ENCODING_ADOBE_STANDARD || e == FT_ENCODING_ADOBE_EXPERT || e == FT_ENCODING_ADOBE_LATIN_1 ||
         e == FT_ENCODING_ADOBE_CUSTOM;
}

// The (1,0) charmap taken at once: codes of a standard Latin encoding whose ToUnicode map shows
// the program's Mac codes are what the font means.
bool appleRomanAtOnce(const ZPFont* font, FT_Face face) {
  bool latin = font->encodingKind == ZPENC_KIND_MACROMAN || font->encodingKind == ZPENC_KIND_WINANSI;
  if (!font->differencesWithoutBase && latin && font->toUnicode) {
    if (font->toUnicodeManyToOne && !font->toUnicodeBeyondLatin1) return true;
    if (!font->toUnicodeManyToOne && font->toUnicodeBeyondLatin1 &&
        (font->noEncoding || (font->firstChar == 0 && font->lastChar == 255 &&
                              !zpCMapIsUnicodeOrdering(font->toUnicode))))
      return true;
  }
  return isSymbolic(font) && face->num_charmaps == 1;
}

// The best charmap of a TrueType program for the font, passing over those FreeType refused.
FT_CharMap bestTrueTypeCharmap(const ZPFont* font, FT_Face face, const std::vector<FT_CharMap>& refused) {
  FT_CharMap pick = nullptr;
  bool pickIsUnicode0 = false;
  for (int i = 0; i < face->num_charmaps; i++) {
    FT_CharMap cm = face->charmaps[i];
    if (std::find(refused.begin(), refused.end(), cm) != refused.end()) continue;
    // A symbolic font's codes are the program's own: a Unicode charmap that FreeType made from
    // the glyph names (no cmap table of the program) does not speak them.
    if (isSymbolic(font) && FT_Get_CMap_Format(cm) < 0) continue;
    if (isCharmap(cm, 3, 1)) {
      pick = cm;
      break;
    }
    if (cm->platform_id == 0) {
      pick = cm;
      pickIsUnicode0 = true;
    } else if (isCharmap(cm, 3, 0)) {
      if (!pickIsUnicode0) pick = cm;
    } else if (isCharmap(cm, 1, 0) && !pick) {
      pick = cm;
      if (appleRomanAtOnce(font, face)) break;
    }
  }
  return pick;
}

int selectTrueTypeCharmap(ZPFont* font, FT_Face face) {
  // FreeType refuses some charmaps (a Unicode cmap of variation sequences, format 14, maps no
  // codes); the next best is taken then, and the font keeps its face.
  std::vector<FT_CharMap> refused;
  while (FT_CharMap pick = bestTrueTypeCharmap(font, face, refused)) {
    if (FT_Set_Charmap(face, pick) == 0) return 0;
    refused.push_back(pick);
  }
  if (!refused.empty()) return (DVKERR(DVK_ERR_TYPE_CHECK, "FT_Set_Charmap"), DVK_ERR_TYPE_CHECK);
  return 0;
}

int selectType1Charmap(ZPFont* font, FT_Face face, int kind) {
  bool type1 = kind == ZPFONT_FILE_TYPE1, type1c = kind == ZPFONT_FILE_TYPE1C;
  bool overBuiltin = font->differencesWithoutBase;
  bool latin = font->encodingKind == ZPENC_KIND_MACROMAN || font->encodingKind == ZPENC_KIND_WINANSI;
  const char* base = baseEncodingName(font);
  FT_CharMap remembered = nullptr;
  // A charmap FreeType refuses (variation sequences, format 14) is passed over for the next one;
  // only when every charmap tried was refused has the font no charmap.
  bool tried = false, chosen = false;
  auto choose = [&](FT_CharMap cm) {
    tried = true;
    bool done = FT_Set_Charmap(face, cm) == 0;
    chosen = chosen || done;
    return done;
  };
  for (int i = 0; i < face->num_charmaps; i++) {
    FT_CharMap cm = face->charmaps[i];
    switch (cm->encoding) {
      case FT_ENCODING_ADOBE_CUSTOM: {
        bool take = !remembered || (font->hasDifferences && base) || (type1 && font->firstChar < 34) ||
                    (type1 && font->firstChar <= 64 && overBuiltin) || (type1c && overBuiltin) ||
                    (type1 && overBuiltin && font->toUnicode) ||
                    (isSymbolic(font) && type1c && !(!overBuiltin && latin));
        if (take && choose(cm)) return 0;
        break;
      }
      case FT_ENCODING_ADOBE_STANDARD:
      case FT_ENCODING_ADOBE_EXPERT:
      case FT_ENCODING_ADOBE_LATIN_1:
        if (cm->encoding == FT_ENCODING_ADOBE_STANDARD && !isCharmap(cm, 7, 0) && font->hasDifferences &&
            !(base && strcmp(base, "WinAnsiEncoding") == 0) && faceHasCharmap(face, 3, 1))
          break;
        if (!choose(cm)) break;
        if (font->hasDifferences) return 0;
        remembered = cm;
        break;
      case FT_ENCODING_UNICODE:
        if (!choose(cm)) break;
        if (programBorrowed(font) && (!font->hasDifferences || (!font->toUnicode && font->firstChar > 31)))
          return 0;
        remembered = cm;
        break;
      default:
        break;
    }
  }
  if (tried && !chosen) return (DVKERR(DVK_ERR_TYPE_CHECK, "FT_Set_Charmap"), DVK_ERR_TYPE_CHECK);
  return 0;
}

// ---- Differences --------------------------------------------------------------------------------

const ZPFtDifference* differencesTable(ZPFont* font, int32_t* count) {
  *count = 0;
  if (!font) return nullptr;
  if (!font->glyphTable && font->hasDifferences) {
    ZPDict* enc = zpDictProbeDict(font->dict, "Encoding");
    ZPObj* value = enc ? zpDictProbe(enc, "Differences") : nullptr;
    ZPArray* array = value ? zpObjGetArray(value) : nullptr;
    if (array) zpTrueTypeApplyDifferencesArray(font, array);
    dvkErrorClear();
  }
  *count = font->glyphTableCount;
  return static_cast<const ZPFtDifference*>(font->glyphTable);
}

// The Unicode values of a Differences name: the glyph list, then "uni" names for fonts whose
// names are of that style. The count (0 for an unknown name).
int namedValues(const ZPFont* font, const char* name, uint32_t* out, int max) {
  int n = zpGlyphNameToUnicode(name, out, max, 0);
  if (n > 0) return std::min(n, max);
  if (font->nameStyle == 16 && strncmp(name, "uni", 3) == 0 && name[3]) {
    char* end = nullptr;
    unsigned long v = strtoul(name + 3, &end, 16);
    if (end && !*end && v <= 0x10FFFF) {
      out[0] = static_cast<uint32_t>(v);
      return 1;
    }
  }
  return 0;
}

ZPCharArray* copyChars(const ZPCharArray* chars) {
  ZPCharArray* out = zpCharArrayCreate(nullptr, chars ? chars->count : 0, "zpFtGetGlyphCodes");
  if (!out) return nullptr;
  if (chars && chars->count) {
    memcpy(out->chars, chars->chars, sizeof(ZPChar) * chars->count);
    out->count = chars->count;
  }
  return out;
}

// Each character's value replaced by the font's Unicode value of its code (kept where none).
void toUnicodeText(ZPFont* font, ZPCharArray* chars) {
  for (uint64_t i = 0; i < chars->count; i++) {
    ZPChar& c = chars->chars[i];
    ichar u = zpFontCodeToUnicode(font, c.code);
    if (u) c.code = u;
  }
}

// Symbol-encoded codes through their glyph names.
void symbolNamesToUnicode(ZPFont* font, ZPCharArray* chars) {
  for (uint64_t i = 0; i < chars->count; i++) {
    ZPChar& c = chars->chars[i];
    if (c.code == 32 || c.code >= ZPFONT_CODES) continue;
    const char* name = font->glyphNames[c.code];
    uint32_t v[4];
    if (name && zpGlyphNameToUnicode(name, v, 4, 0) > 0 && v[0] <= 0xFFFF)
      c.code = static_cast<uint16_t>(v[0]);
    else if (zpFontIsBlankGlyph(font, c.code))
      c.code = ZPFONT_BLANK_MARKER;
  }
}

int32_t charIndex(FT_Face face, uint32_t value) { return static_cast<int32_t>(FT_Get_Char_Index(face, value)); }

// The glyph of the code's encoding name in a face that has glyph names; 0 when none.
int32_t glyphByEncodingName(ZPFont* font, FT_Face face, int32_t code) {
  if (code < 0 || code >= ZPFONT_CODES || !FT_HAS_GLYPH_NAMES(face)) return 0;
  const char* name = font->glyphNames[code];
  if (!name || !*name || strcmp(name, ".notdef") == 0) return 0;
  return static_cast<int32_t>(FT_Get_Name_Index(face, name));
}

// The glyph of a code through the CID kinds' CIDToGIDMap and CMap.
int32_t cidGlyph(ZPFont* font, int32_t code) {
  if (identityEncoding(font) || !font->encodingCMap) {
    // A CID the map sends to 0 has no glyph (.notdef): the CID is no glyph index of this program.
    if (!font->cidToGid || code < 0 || code >= font->cidToGidCount) return code;
    return font->cidToGid[code];
  }
  uint32_t cid = static_cast<uint32_t>(code);
  if (zpCMapLookup(font->encodingCMap, font, &cid, 1, static_cast<uint32_t>(code)) < 1) cid = static_cast<uint32_t>(code);
  dvkErrorClear();
  if (!font->cidToGid || cid >= static_cast<uint32_t>(font->cidToGidCount)) return static_cast<int32_t>(cid);
  return font->cidToGid[cid];
}

int32_t trueTypeGlyph(ZPFont* font, FT_Face face, int32_t code, int32_t* looked) {
  int kind = programKind(font);
  if (kind == ZPFONT_FILE_CIDTYPE2 && programBorrowed(font)) return *looked = code;
  int32_t value = code;
  bool translated = false;
  if (face->charmap && !zpFtGoesThroughUnicode(font, face) && face->num_charmaps == 1 &&
      isCharmap(face->charmap, 1, 0)) {
    const char* enc = encodingName(font);
    if (enc && strcmp(enc, "WinAnsiEncoding") == 0 && code <= 256) {
      if (font->encodingKind == ZPENC_KIND_MACROMAN || font->encodingKind == ZPENC_KIND_WINANSI) {
        int column = font->encodingKind == ZPENC_KIND_MACROMAN ? ZP_ENC_COLUMN_MACROMAN : ZP_ENC_COLUMN_WINANSI;
        int mac = zpEncodingCodeToMacRoman(code, column);
        if (mac) {
          value = mac;
          translated = true;
        }
      }
    }
  }
  if (face->charmap) {
    *looked = value;
    int32_t gid = charIndex(face, static_cast<uint32_t>(value));
    if (gid == 0 && code < 0xF000) {
      *looked = code | 0xF000;
      gid = charIndex(face, static_cast<uint32_t>(code | 0xF000));
    }
    (void)translated;
    return gid;
  }
  // No charmap: the post table's name of the code's glyph, else the code itself.
  *looked = code;
  if (font->encodingKind < ZPENC_KIND_ZAPFDINGBATS)
    if (int32_t gid = glyphByEncodingName(font, face, code)) return gid;
  return code;
}

}  // namespace

// ---- Faces --------------------------------------------------------------------------------------

FT_FaceRec_* zpFontGetFtFaceCached(const ZPFont* font) { return font ? font->ftFace : nullptr; }

void zpFtFreeFace(ZPFont* font) {
  if (!font || !font->ftFace) return;
  FT_Done_Face(font->ftFace);
  font->ftFace = nullptr;
}

FT_FaceRec_* zpFTGetFontFace(ZPDoc* doc, ZPFont* font) {
  if (!font) return nullptr;
  if (font->ftFace) return font->ftFace;
  if (!doc || !doc->fontEngine || !doc->file.pool) return nullptr;
  int kind = programKind(font);
  if (kind == ZPFONT_FILE_NONE || kind == ZPFONT_FILE_TYPE3 || kind == ZPFONT_FILE_UNIFONT) return nullptr;
  if (!zpFtGlyphDataCreate()) return nullptr;

  // The bytes are read once per program: a font of the document that uses the same stream lends
  // the bytes its face was made from.
  const FT_Byte* bytes = nullptr;
  size_t length = 0;
  ZPRawFont* raw = font->rawFont;
  ZPStream* stream = programStream(font, kind);
  if (raw && raw->programBytes && raw->programLength) {
    bytes = raw->programBytes;
    length = raw->programLength;
  } else if (stream) {
    for (ZPFont* other = zpDocFonts(doc)->fonts; other && !bytes; other = other->next)
      if (other != font && other->ftFace && other->ftFace->stream && programStream(other, programKind(other)) == stream) {
        bytes = other->ftFace->stream->base;
        length = other->ftFace->stream->size;
      }
    if (!bytes) bytes = readProgram(doc, stream, &length);
  } else if (font->fontFilePath) {
    bytes = readFile(doc, font->fontFilePath, &length);
  }
  if (!bytes || !length) return nullptr;
  if (raw && !raw->programBytes) {
    // Kept with the raw program: every font that shares it makes its face from these bytes.
    raw->programBytes = const_cast<uint8_t*>(bytes);
    raw->programLength = length;
  }

  FT_Face face = nullptr;
  if (FT_New_Memory_Face(doc->fontEngine, bytes, static_cast<FT_Long>(length), 0, &face) != 0 || !face)
    return nullptr;
  font->ftFace = face;
  if (zpFtSelectCharmap(font, face) != 0) {
    dvkErrorClear();  // face errors are not the caller's: the font just has no face
    zpFtFreeFace(font);
    return nullptr;
  }
  return face;
}

int zpFtProgramEncoding(ZPDoc* doc, ZPFont* font, const char** names) {
  if (!doc || !font || !names || !doc->fontEngine) return -1;
  int kind = programKind(font);
  if ((kind != ZPFONT_FILE_TYPE1 && kind != ZPFONT_FILE_TYPE1C) || programBorrowed(font)) return -1;
  // A face of its own: the font's face (when made) has the charmap the font draws through, and one
  // made now would choose it before the encoding is known.
  ZPStream* stream = programStream(font, kind);
  std::vector<uint8_t> bytes = programBytes(stream);
  if (stream) zpStreamReleaseFeeds(stream);
  // A Type 1 program in the plain form is read without a face, which costs many times more.
  if (kind == ZPFONT_FILE_TYPE1) {
    int own = zpType1OwnEncoding(bytes.data(), bytes.size(), names);
    if (own != ZP_T1_ENCODING_UNREAD) return own;
  }
  FT_Face face = nullptr;
  if (bytes.empty() ||
      FT_New_Memory_Face(doc->fontEngine, bytes.data(), static_cast<FT_Long>(bytes.size()), 0, &face) != 0 || !face)
    return -1;
  FT_CharMap own = nullptr;
  for (int i = 0; i < face->num_charmaps; i++) {
    FT_CharMap cm = face->charmaps[i];
    if (cm->encoding == FT_ENCODING_ADOBE_CUSTOM) own = cm;
    else if (cm->encoding == FT_ENCODING_ADOBE_STANDARD && !own) own = cm;
  }
  int result = -1;
  if (own && own->encoding == FT_ENCODING_ADOBE_STANDARD) {
    result = ZP_ENC_STANDARD;
  } else if (own && FT_HAS_GLYPH_NAMES(face) && FT_Set_Charmap(face, own) == 0) {
    result = ZP_ENC_OTHER;
    char name[128];
    for (uint32_t code = 0; code < 256; code++) {
      names[code] = nullptr;
      FT_UInt gid = FT_Get_Char_Index(face, code);
      if (!gid || FT_Get_Glyph_Name(face, gid, name, sizeof name) != 0 || !name[0] || !strcmp(name, ".notdef"))
        continue;
      // Interned: the names of the encoding live as long as the process.
      ZPName* interned = zpNameIntern(name);
      names[code] = interned ? zpNameGetStr(interned) : nullptr;
    }
  }
  FT_Done_Face(face);
  return result;
}

int zpFontRestoreCharmap(FT_FaceRec_* face, int kind, ZPFont* font) {
  (void)kind;  // the font's program, not its dictionary kind, names the charmap
  return zpFtSelectCharmap(font, face);
}

int zpFtSelectCharmap(ZPFont* font, FT_FaceRec_* face) {
  if (!font || !face) return (DVKERR(DVK_ERR_INVALID_ARG, "zpFtSelectCharmap"), DVK_ERR_INVALID_ARG);
  int kind = programKind(font);
  int status = 0;
  if (kind == ZPFONT_FILE_CIDTYPE2) {
    face->charmap = nullptr;
    return 0;
  }
  if (face->num_charmaps == 1 && face->charmap == face->charmaps[0]) {
    // kept
  } else if (kind == ZPFONT_FILE_TRUETYPE) {
    status = selectTrueTypeCharmap(font, face);
  } else if (face->num_charmaps == 1) {
    if (FT_Select_Charmap(face, face->charmaps[0]->encoding) != 0)
      status = (DVKERR(DVK_ERR_TYPE_CHECK, "FT_Select_Charmap"), DVK_ERR_TYPE_CHECK);
  } else if (kind == ZPFONT_FILE_TYPE1 || kind == ZPFONT_FILE_TYPE1C) {
    status = selectType1Charmap(font, face, kind);
  }
  if (kind == ZPFONT_FILE_CIDTYPE0) face->charmap = nullptr;
  return status;
}

// ---- Codes and glyphs ---------------------------------------------------------------------------

int zpFtGoesThroughUnicode(ZPFont* font, FT_FaceRec_* face) {
  if (!font || !currentIsUnicode(face)) return 0;
  int kind = programKind(font);
  if (isSymbolic(font) && face->family_name) {
    if (zpFontNameIsSymbolic(face->family_name, font->symbolFlag)) return 0;
    return !(kind == ZPFONT_FILE_TYPE1 && font->hasDifferences);
  }
  if (kind == ZPFONT_FILE_TYPE1C) return !(font->hasDifferences && !font->toUnicode);
  if (kind == ZPFONT_FILE_TRUETYPE) {
    const char* enc = encodingName(font);
    bool mac = enc && strcmp(enc, "MacRomanEncoding") == 0;
    return !(isCharmap(face->charmap, 3, 1) && font->toUnicode && mac &&
             (!faceHasCharmap(face, 1, 0) || faceHasCharmap(face, 0, 3)));
  }
  return 1;
}

namespace {

// The glyph of the name /Differences gives the code: by name in the program, else (a program of
// the system's, named otherwise) by the name's character. 0 when none, -1 when the code has no
// Differences name.
int32_t differencesGlyph(ZPFont* font, FT_Face face, int32_t code) {
  if (!font || !face || code < 0 || code >= ZPFONT_CODES || !font->hasDifferences) return -1;
  const char* name = zpFtDifferencesName(font, code);
  if (!name || !*name || strcmp(name, ".notdef") == 0) return -1;
  if (FT_HAS_GLYPH_NAMES(face))
    if (FT_UInt gid = FT_Get_Name_Index(face, name)) return static_cast<int32_t>(gid);
  if (!programBorrowed(font)) return 0;
  // A substitute program names its glyphs its own way: the character the name stands for, else
  // the one the font's ToUnicode gives the code (a private name), through the program's Unicode
  // cmap, whichever cmap is current.
  uint32_t values[4];
  uint32_t unicode = 0;
  if (namedValues(font, name, values, 4) >= 1)
    unicode = values[0];
  else if (font->toUnicode && zpCMapLookupRaw(font->toUnicode, font, values, 4, static_cast<uint32_t>(code)) >= 1)
    unicode = values[0];
  if (!unicode) return 0;
  if (currentIsUnicode(face)) return charIndex(face, unicode);
  FT_CharMap current = face->charmap;
  if (FT_Select_Charmap(face, FT_ENCODING_UNICODE) != 0) return 0;
  int32_t gid = charIndex(face, unicode);
  FT_Set_Charmap(face, current);
  return gid;
}

}  // namespace

int zpFtNamesAbsentGlyph(ZPFont* font, FT_FaceRec_* face, int32_t code) {
  int kind = programKind(font);
  if (!face || (kind != ZPFONT_FILE_TYPE1 && kind != ZPFONT_FILE_TYPE1C)) return 0;
  if (!programBorrowed(font) && !FT_HAS_GLYPH_NAMES(face)) return 0;
  return differencesGlyph(font, face, code) == 0 ? 1 : 0;
}

// noFallback is the Unicode flag of the caller's text: with the CID repair below no code falls back
// to being its own glyph, so it changes nothing here.
int32_t zpFtCodeToGlyph(ZPFont* font, FT_FaceRec_* face, int32_t code, int /*noFallback*/) {
  if (!font || !face) return -1;
  if (code == ZPFONT_BLANK_MARKER || code < 0) return -1;
  int kind = programKind(font);
  ZPDict* cid2 = cidType2Dict(font);
  if (code == 0 && (kind == ZPFONT_FILE_TRUETYPE || kind == ZPFONT_FILE_CIDTYPE2) &&
      !(kind == ZPFONT_FILE_TRUETYPE && currentIsSymbol(face)) && !cid2) {
    // Code 0 is .notdef unless a byte-code charmap gives it a glyph: subsets that number their
    // glyphs from 0 in a (1,0) table put the first glyph they show there. (U+0000 of a Unicode
    // charmap is a control, however a font maps it.)
    int32_t gid = kind == ZPFONT_FILE_TRUETYPE && face->charmap && !currentIsUnicode(face) ? charIndex(face, 0) : 0;
    return gid > 0 && gid < face->num_glyphs ? gid : 0;
  }
  if (cid2 && identityEncoding(font) && !font->encodingCMap && !font->cidToGid && programBorrowed(font))
    return code;

  int32_t looked = code;
  int32_t gid = 0;
  switch (kind) {
    case ZPFONT_FILE_TYPE1:
    case ZPFONT_FILE_TYPE1C:
      if (programBorrowed(font) || FT_HAS_GLYPH_NAMES(face)) {
        // The name the font's Differences give the code wins over the code read as a character;
        // a name the program lacks draws .notdef, as the program has it.
        int32_t named = differencesGlyph(font, face, code);
        if (named >= 0) return named < face->num_glyphs ? named : 0;
      }
      if (currentIsAdobe(face)) {
        // The glyph the encoding names; failing that, the value the charmap holds.
        gid = glyphByEncodingName(font, face, code);
        if (gid) return gid;
        if (font->nameStyle) {
          looked = code;
        } else if (face->charmap->encoding == FT_ENCODING_ADOBE_CUSTOM) {
          looked = code;
        } else {
          looked = 0xFFFF;
        }
        gid = charIndex(face, static_cast<uint32_t>(looked));
      } else if (face->charmap) {
        gid = charIndex(face, static_cast<uint32_t>(code));
        if (!gid && code < 0xF000 && isSymbolic(font)) gid = charIndex(face, static_cast<uint32_t>(code | 0xF000));
        if (!gid && code < ZPFONT_CODES) gid = glyphByEncodingName(font, face, code);
      } else if (kind == ZPFONT_FILE_TYPE1C) {
        return -1;
      } else {
        gid = code;
      }
      break;
    case ZPFONT_FILE_TRUETYPE:
      gid = trueTypeGlyph(font, face, code, &looked);
      break;
    case ZPFONT_FILE_CIDTYPE0:
    case ZPFONT_FILE_CIDTYPE2:
      // A substitute program reaches its glyphs through the CIDToGIDMap built for it: its cmap
      // reads Unicode, not the font's codes.
      if (face->charmap && !(programBorrowed(font) && font->cidToGid)) {
        gid = charIndex(face, static_cast<uint32_t>(code));
        if (!gid && code < 0xF000) gid = charIndex(face, static_cast<uint32_t>(code | 0xF000));
        if (gid) return gid;
      }
      gid = cidGlyph(font, code);
      looked = code;
      // A CID-keyed CFF program is addressed by CID: FreeType maps it to its glyph.
      break;
    default:
      return -1;
  }
  if (gid < 0 || gid >= face->num_glyphs) return looked == 0 && gid == 0 ? 0 : -1;
  if (gid == 0 && looked != 0) return -1;
  return gid;
}

ZPCharArray* zpFtGetGlyphCodesFor(ZPRawFont*, ZPFont* font, const ZPCharArray* chars, int unicodeFlag,
                                  FT_FaceRec_* face, int* sameCodes) {
  if (!font || !chars) {
    DVKERR(DVK_ERR_INVALID_ARG, "zpFtGetGlyphCodes");
    return nullptr;
  }
  ZPCharArray* out = copyChars(chars);
  if (!out) return nullptr;
  if (unicodeFlag) return out;  // the values are Unicode already
  // Codes turn into the font's own Unicode values here, never into what a typing map makes of them.
  struct InputMapAside {
    DVKInputMap* saved = zpSetInputMap(nullptr);
    ~InputMapAside() { zpSetInputMap(saved); }
  } aside;
  int kind = programKind(font);
  bool throughUnicode = face && zpFtGoesThroughUnicode(font, face);
  bool borrowed = programBorrowed(font);
  bool uniNames = font->nameStyle == 16;
  switch (kind) {
    case ZPFONT_FILE_TYPE1:
    case ZPFONT_FILE_TYPE1C:
      if (throughUnicode && !(dictIs(font, "TrueType") && borrowed && font->toUnicode && font->hasDifferences))
        toUnicodeText(font, out);
      break;
    case ZPFONT_FILE_TRUETYPE: {
      if (dictIs(font, "Type1") && font->encodingKind == ZPENC_KIND_SYMBOL) {
        symbolNamesToUnicode(font, out);
        break;
      }
      if (isSymbolic(font)) {
        if (!currentIsSymbol(face) && ((borrowed && !font->toUnicode) || uniNames)) zpFtExpandDifferences(font, &out);
        break;
      }
      if (!throughUnicode) break;
      const char* enc = encodingName(font);
      bool rawCodes = uniNames || (dictIs(font, "TrueType") &&
                                   ((enc && strstr(enc, "Identity")) ||
                                    (borrowed && font->toUnicode && !font->hasDifferences) ||
                                    (borrowed && font->hasDifferences && !font->toUnicode &&
                                     !(font->firstChar <= 32 && font->lastChar == 255))));
      if (!rawCodes) {
        toUnicodeText(font, out);
        // A program of the font's own whose first code reads as a space from a higher code keeps
        // its codes: its cmap speaks them.
        if (!borrowed && out->count && out->chars[0].code == 32 && chars->chars[0].code > 32 &&
            !(font->hasDifferences && font->encodingKind == ZPENC_KIND_OTHER && font->symbolState == 2)) {
          free(out);
          out = copyChars(chars);
          if (!out) return nullptr;
        }
      }
      if ((borrowed && !font->toUnicode && !dictIs(font, "Type1") && !dictIs(font, "Type1C")) || uniNames)
        zpFtExpandDifferences(font, &out);
      break;
    }
    case ZPFONT_FILE_CIDTYPE2:
      zpFtExpandDifferences(font, &out);
      if (sameCodes && *sameCodes) {
        if (out->count != chars->count) {
          *sameCodes = 0;
        } else {
          for (uint64_t i = 0; i < out->count; i++)
            if (out->chars[i].code != zpFontCodeToUnicode(font, chars->chars[i].code)) *sameCodes = 0;
        }
      }
      break;
    case ZPFONT_FILE_UNIFONT:
      toUnicodeText(font, out);
      break;
    default:
      break;
  }
  return out;
}

int32_t zpFtFontCodeForUnicode(ZPDoc* doc, ZPFont* font, int32_t value) {
  FT_Face face = zpFTGetFontFace(doc, font);
  if (!face) return -1;
  int32_t gid = charIndex(face, static_cast<uint32_t>(value));
  if (!gid && value < 0xF000) gid = charIndex(face, static_cast<uint32_t>(value | 0xF000));
  return gid;
}

int32_t zpFtGetCodeAdvance(ZPDoc* doc, ZPFont* font, int32_t code) {
  FT_Face face = zpFTGetFontFace(doc, font);
  if (!face) return -1;
  if (FT_Set_Char_Size(face, 0, 1000 * 64, 0, 0) != 0) return 0;
  ZPCharArray* one = zpCharArrayCreate(nullptr, 1, "zpFtGetCodeAdvance");
  if (!one) return -1;
  one->chars[0] = ZPChar{};
  one->chars[0].code = static_cast<uint16_t>(code);
  one->count = 1;
  ZPCharArray* values = zpFtGetGlyphCodesFor(nullptr, font, one, 0, face, nullptr);
  free(one);
  int32_t value = values && values->count ? values->chars[0].code : code;
  free(values);
  int32_t gid = zpFtCodeToGlyph(font, face, value, 0);
  int kind = programKind(font);
  if (gid < 0 && (kind == ZPFONT_FILE_TYPE1 || kind == ZPFONT_FILE_TYPE1C) && code < ZPFONT_CODES) {
    gid = glyphByEncodingName(font, face, code);
    if (gid == 0) gid = -1;
  }
  if (gid < 0) return -1;
  if (FT_Load_Glyph(face, static_cast<FT_UInt>(gid), FT_LOAD_NO_SCALE | FT_LOAD_NO_BITMAP) != 0) return -1;
  return static_cast<int32_t>(face->glyph->metrics.horiAdvance);
}

int32_t zpFtGetCidAdvance(ZPDoc* doc, ZPFont* font, uint32_t cid) {
  if (programKind(font) != ZPFONT_FILE_CIDTYPE0) return -1;
  FT_Face face = zpFTGetFontFace(doc, font);
  if (!face) return -1;
  // FreeType addresses the glyphs of a CID-keyed CFF program by CID.
  if (cid >= static_cast<uint32_t>(face->num_glyphs)) return -1;
  if (FT_Load_Glyph(face, static_cast<FT_UInt>(cid), FT_LOAD_NO_SCALE | FT_LOAD_NO_BITMAP) != 0) return -1;
  return static_cast<int32_t>(face->glyph->metrics.horiAdvance);
}

// ---- Differences --------------------------------------------------------------------------------

int zpTrueTypeApplyDifferencesArray(ZPFont* font, ZPArray* differences) {
  if (!font || !differences) return (DVKERR(DVK_ERR_INVALID_ARG, "zpTrueTypeApplyDifferencesArray"), DVK_ERR_INVALID_ARG);
  if (font->glyphTable) return 0;
  int32_t n = zpArrayGetCount(differences);
  std::vector<ZPFtDifference> pairs;
  int64_t code = -1;
  for (int32_t i = 0; i < n; i++) {
    ZPObj* item = zpArrayGet(differences, i);
    if (!item) continue;
    if (item->kind == ZPOBJ_INT) {
      code = item->payload.i;
    } else if (item->kind == ZPOBJ_NAME && code >= 0 && code <= 0xFFFF) {
      pairs.push_back({static_cast<int32_t>(code), zpNameGetStr(item->payload.name)});
      code++;
    }
  }
  // Later entries for a code win, as when the array is applied to an encoding.
  std::stable_sort(pairs.begin(), pairs.end(), [](const ZPFtDifference& a, const ZPFtDifference& b) { return a.code < b.code; });
  std::vector<ZPFtDifference> unique;
  for (const ZPFtDifference& p : pairs) {
    if (!unique.empty() && unique.back().code == p.code) unique.back() = p;
    else unique.push_back(p);
  }
  auto* table = static_cast<ZPFtDifference*>(dvkMalloc(sizeof(ZPFtDifference) * std::max<size_t>(1, unique.size()),
                                                       "zpTrueTypeApplyDifferencesArray"));
  if (!table) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  if (!unique.empty()) memcpy(table, unique.data(), sizeof(ZPFtDifference) * unique.size());
  font->glyphTable = table;
  font->glyphTableCount = static_cast<int32_t>(unique.size());
  return 0;
}

const char* zpFtDifferencesName(ZPFont* font, int32_t code) {
  int32_t count = 0;
  const ZPFtDifference* table = differencesTable(font, &count);
  if (!table) return nullptr;
  const ZPFtDifference* end = table + count;
  const ZPFtDifference* at = std::lower_bound(table, end, code, [](const ZPFtDifference& d, int32_t c) { return d.code < c; });
  return at != end && at->code == code ? at->name : nullptr;
}

int zpFtExpandDifferences(ZPFont* font, ZPCharArray** charsInOut) {
  ZPCharArray* chars = charsInOut ? *charsInOut : nullptr;
  if (!font || !chars) return 0;
  int32_t count = 0;
  if (!differencesTable(font, &count) || count == 0) return 0;
  std::vector<ZPChar> out;
  out.reserve(chars->count);
  for (uint64_t i = 0; i < chars->count; i++) {
    const ZPChar& c = chars->chars[i];
    const char* name = zpFtDifferencesName(font, c.code);
    if (!name) {
      out.push_back(c);
      continue;
    }
    uint32_t values[4];
    int n = namedValues(font, name, values, 4);
    if (n == 0) {
      DVKERR(DVK_ERR_NO_SUCH_OBJECT, "Unable to locate glyph name in the Unicode name map");
      dvkErrorClear();
      return DVK_ERR_NO_SUCH_OBJECT;
    }
    for (int k = 0; k < n; k++) {
      ZPChar v = c;
      v.code = static_cast<uint16_t>(values[k]);
      out.push_back(v);
    }
  }
  if (out.size() > chars->capacity) {
    // Arrays are one block, freed with free(): a longer one replaces the old.
    ZPCharArray* grown = zpCharArrayCreateFrom(nullptr, out.data(), out.size());
    if (!grown) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
    free(chars);
    *charsInOut = grown;
    return 0;
  }
  memcpy(chars->chars, out.data(), sizeof(ZPChar) * out.size());
  chars->count = out.size();
  return 0;
}

int32_t zpFtDifferencesCodeForUnicode(ZPFont* font, int32_t value) {
  int32_t count = 0;
  const ZPFtDifference* table = differencesTable(font, &count);
  for (int32_t i = 0; table && i < count; i++) {
    uint32_t values[4];
    int n = namedValues(font, table[i].name, values, 4);
    for (int k = 0; k < n; k++)
      if (values[k] == static_cast<uint32_t>(value)) return table[i].code;
  }
  return value;
}

// ---- Symbol tests -------------------------------------------------------------------------------

int zpFtIsSymbolCIDFont(ZPFont* font) {
  FT_Face face = zpFontGetFtFaceCached(font);
  if (!face || programKind(font) != ZPFONT_FILE_CIDTYPE2) return 0;
  if (face->family_name && strstr(face->family_name, "Wingdings")) return 1;
  return faceHasCharmap(face, 3, 0) && currentIsSymbol(face);
}

int zpFtIsSymbolTrueTypeFont(ZPFont* font) {
  FT_Face face = zpFontGetFtFaceCached(font);
  if (!face || programKind(font) != ZPFONT_FILE_TRUETYPE) return 0;
  return isCharmap(face->charmap, 3, 0);
}

int zpFtHasSymbolCharmap(ZPFont* font) {
  FT_Face face = zpFontGetFtFaceCached(font);
  return face && faceHasCharmap(face, 3, 0);
}

// ---- Sizes and bitmaps --------------------------------------------------------------------------

int zpFtSetSize(FT_FaceRec_* face, float size, float scale, const ZPMatrix* matrix) {
  if (!face) return 0;
  FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(size * scale * 64.0f), 0, 0);
  if (matrix && scale != 0) {
    FT_Matrix m;
    m.xx = static_cast<FT_Fixed>(matrix->a / scale * 65536.0f);
    m.xy = static_cast<FT_Fixed>(matrix->c / scale * 65536.0f);
    m.yx = static_cast<FT_Fixed>(matrix->b / scale * 65536.0f);
    m.yy = static_cast<FT_Fixed>(matrix->d / scale * 65536.0f);
    FT_Set_Transform(face, &m, nullptr);
  }
  return 0;
}

namespace {
// The largest glyph bitmap rendered: pixels on a side (LCD: three samples a pixel across) and bytes.
constexpr int64_t ZPFT_MAX_BITMAP_SIDE = 4096;
constexpr int64_t ZPFT_MAX_BITMAP_BYTES = int64_t{16} << 20;
}  // namespace

uint8_t* zpFtDupCharmap(const uint8_t* bitmap, uint32_t rows, int32_t pitch) {
  size_t n = static_cast<size_t>(rows) * static_cast<size_t>(pitch < 0 ? -static_cast<int64_t>(pitch) : pitch);
  if (rows > ZPFT_MAX_BITMAP_SIDE || n > static_cast<size_t>(ZPFT_MAX_BITMAP_BYTES)) {
    DVKERR(DVK_ERR_LIMIT_CHECK, "glyph bitmap of %u rows and pitch %d is too large", rows, pitch);
    return nullptr;
  }
  auto* copy = static_cast<uint8_t*>(dvkMalloc(std::max<size_t>(n, 1), "zpFtDupCharmap"));
  if (!copy) return nullptr;
  if (n && bitmap) memcpy(copy, bitmap, n);
  return copy;
}

namespace {

// Rows swapped top to bottom; grey and LCD samples complemented.
bool invertBitmap(FT_Bitmap* bitmap) {
  size_t pitch = static_cast<size_t>(bitmap->pitch < 0 ? -bitmap->pitch : bitmap->pitch);
  if (!bitmap->buffer || !pitch) return true;
  auto* row = static_cast<uint8_t*>(dvkMalloc(pitch, "invertbitmap"));
  if (!row) return false;
  for (unsigned top = 0, bottom = bitmap->rows ? bitmap->rows - 1 : 0; top < bottom; top++, bottom--) {
    memcpy(row, bitmap->buffer + top * pitch, pitch);
    memcpy(bitmap->buffer + top * pitch, bitmap->buffer + bottom * pitch, pitch);
    memcpy(bitmap->buffer + bottom * pitch, row, pitch);
  }
  free(row);
  if (bitmap->pixel_mode != FT_PIXEL_MODE_MONO) {
    // Eight bytes at a time: a hostile program's glyph may fill the largest bitmap allowed.
    uint8_t* bytes = bitmap->buffer;
    const size_t n = pitch * bitmap->rows;
    size_t i = 0;
    for (; i + sizeof(uint64_t) <= n; i += sizeof(uint64_t)) {
      uint64_t word;
      memcpy(&word, bytes + i, sizeof word);
      word = ~word;
      memcpy(bytes + i, &word, sizeof word);
    }
    for (; i < n; i++) bytes[i] = static_cast<uint8_t>(~bytes[i]);
  }
  return true;
}

// Whether the loaded outline, widened by a stroke of radius (26.6), renders within the bitmap
// limits; records error 28 when not. A font program may scale a glyph to any size, and FreeType
// allocates the whole bitmap before drawing a pixel.
bool bitmapFits(FT_GlyphSlot slot, int32_t strokeRadius, bool lcd) {
  if (slot->format != FT_GLYPH_FORMAT_OUTLINE) return true;
  FT_BBox box;
  FT_Outline_Get_CBox(&slot->outline, &box);
  int64_t pad = 2 * (static_cast<int64_t>(std::max(strokeRadius, 0)) + 64);  // rounding, stroke on both sides
  int64_t width = ((static_cast<int64_t>(box.xMax) - box.xMin + pad) >> 6) * (lcd ? 3 : 1);
  int64_t height = (static_cast<int64_t>(box.yMax) - box.yMin + pad) >> 6;
  if (width <= ZPFT_MAX_BITMAP_SIDE * (lcd ? 3 : 1) && height <= ZPFT_MAX_BITMAP_SIDE &&
      width * height <= ZPFT_MAX_BITMAP_BYTES)
    return true;
  DVKERR(DVK_ERR_LIMIT_CHECK, "glyph bitmap of %lld x %lld pixels is too large", static_cast<long long>(width),
         static_cast<long long>(height));
  return false;
}

}  // namespace

uint8_t* zpFtRenderGlyph(ZPDoc* doc, FT_FaceRec_* face, ZPFont* font, ZPFtRenderRequest* request, int noBlankRecord) {
  if (!face || !request) return nullptr;
  FT_Render_Mode mode = request->mono ? FT_RENDER_MODE_MONO : request->lcd ? FT_RENDER_MODE_LCD : FT_RENDER_MODE_NORMAL;
  FT_Int32 flags = request->lcd ? FT_LOAD_NO_BITMAP : (FT_LOAD_NO_BITMAP | FT_LOAD_NO_HINTING);
  if (request->glyph < 0 || FT_Load_Glyph(face, static_cast<FT_UInt>(request->glyph), flags) != 0) return nullptr;
  FT_GlyphSlot slot = face->glyph;
  if (!noBlankRecord && font)
    zpFontSetBlankGlyph(font, request->code, slot->format == FT_GLYPH_FORMAT_OUTLINE && slot->outline.n_points == 0);
  FT_Bitmap* bitmap = &slot->bitmap;
  if (!bitmapFits(slot, request->stroke ? request->strokeRadius : 0, request->lcd)) {
    request->rows = request->width = 0;
    request->pitch = 0;
    return nullptr;
  }
  if (request->stroke) {
    ZPFtGlyphData* data = zpFtGlyphDataCreate();
    if (!data || !doc || !doc->fontEngine) return nullptr;
    FT_Stroker stroker = nullptr;
    if (FT_Stroker_New(doc->fontEngine, &stroker) != 0) return nullptr;
    FT_Stroker_Set(stroker, request->strokeRadius, FT_STROKER_LINECAP_ROUND, FT_STROKER_LINEJOIN_ROUND, 0);
    FT_Glyph glyph = nullptr;
    bool ok = FT_Get_Glyph(slot, &glyph) == 0 && FT_Glyph_Stroke(&glyph, stroker, 1) == 0 &&
              FT_Glyph_To_Bitmap(&glyph, mode, nullptr, 1) == 0;
    FT_Stroker_Done(stroker);
    if (!ok) {
      if (glyph) FT_Done_Glyph(glyph);
      return nullptr;
    }
    if (data->glyph) zpFtRestoreGlyphSlot(face);
    data->glyph = glyph;
    data->rows = bitmap->rows;
    data->width = bitmap->width;
    data->pitch = bitmap->pitch;
    data->buffer = bitmap->buffer;
    data->greys = bitmap->num_grays;
    data->pixelMode = bitmap->pixel_mode;
    data->paletteMode = bitmap->palette_mode;
    data->palette = bitmap->palette;
    data->left = slot->bitmap_left;
    data->top = slot->bitmap_top;
    auto* stroked = reinterpret_cast<FT_BitmapGlyph>(glyph);
    *bitmap = stroked->bitmap;
    slot->bitmap_left = stroked->left;
    slot->bitmap_top = stroked->top;
  } else if (FT_Render_Glyph(slot, mode) != 0) {
    request->rows = request->width = 0;
    request->pitch = 0;
    return nullptr;
  }
  request->rows = bitmap->rows;
  request->width = bitmap->width;
  request->pitch = bitmap->pitch;
  request->left += slot->bitmap_left;
  if (!invertBitmap(bitmap)) return nullptr;
  return bitmap->buffer;
}

uint8_t* zpFtRenderGlyphBitmap(ZPDoc* doc, FT_FaceRec_* face, ZPFont* font, ZPFtRenderRequest* request,
                               int noBlankRecord, int copy) {
  uint8_t* bitmap = zpFtRenderGlyph(doc, face, font, request, noBlankRecord);
  if (!bitmap) return nullptr;
  request->left = face->glyph->bitmap_left;
  request->bottom = face->glyph->bitmap_top - static_cast<int32_t>(request->rows);
  return copy ? zpFtDupCharmap(bitmap, request->rows, request->pitch) : bitmap;
}

uint8_t* zpFtRenderCode(ZPDoc* doc, ZPFont* font, FT_FaceRec_* face, ZPFtRenderRequest* request, int noBlankRecord,
                        int copy, int noFallback) {
  if (!request) return nullptr;
  int32_t gid = zpFtCodeToGlyph(font, face, request->code, noFallback);
  if (gid < 0) {
    if (!zpFtIsSymbolCIDFont(font) && !zpFtIsSymbolTrueTypeFont(font)) return nullptr;
    gid = 0;
  }
  request->glyph = gid;
  return zpFtRenderGlyphBitmap(doc, face, font, request, noBlankRecord, copy);
}

uint8_t* zpFtRenderNamedGlyph(ZPDoc* doc, ZPFont* font, FT_FaceRec_* face, ZPFtRenderRequest* request,
                              int noBlankRecord, int copy) {
  if (!font || !face || !request) return nullptr;
  int kind = programKind(font);
  if ((kind != ZPFONT_FILE_TYPE1 && kind != ZPFONT_FILE_TYPE1C) || request->code >= ZPFONT_CODES) return nullptr;
  int32_t gid = glyphByEncodingName(font, face, request->code);
  if (gid <= 0) return nullptr;
  request->glyph = gid;
  return zpFtRenderGlyphBitmap(doc, face, font, request, noBlankRecord, copy);
}

void zpFtRestoreGlyphSlot(FT_FaceRec_* face) {
  ZPFtGlyphData* data = zpFtGlyphDataCreate();
  if (!data || !data->glyph) return;
  if (face && face->glyph) {
    FT_Bitmap* bitmap = &face->glyph->bitmap;
    bitmap->rows = data->rows;
    bitmap->width = data->width;
    bitmap->pitch = data->pitch;
    bitmap->buffer = data->buffer;
    bitmap->num_grays = data->greys;
    bitmap->pixel_mode = data->pixelMode;
    bitmap->palette_mode = data->paletteMode;
    bitmap->palette = data->palette;
    face->glyph->bitmap_left = data->left;
    face->glyph->bitmap_top = data->top;
  }
  FT_Done_Glyph(data->glyph);
  data->glyph = nullptr;
}
