// Fonts from font files and their conversion to Type 0 fonts.
#include "fonts/zpfontfile.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "content/zpvisual.h"
#include "document/zpdocapi.h"
#include "content/zptextvisual.h"
#include "fonts/zpcff.h"
#include "fonts/zpcffcid.h"
#include "fonts/zpcidfont.h"
#include "fonts/zpfont.h"
#include "fonts/zpfontlist.h"
#include "fonts/zpglyphnames.h"
#include "fonts/zprawfont.h"
#include "fonts/zpsysfonts.h"
#include "fonts/zptruetype.h"
#include "fonts/zpttglyph.h"
#include "pdf/zpfarray.h"
#include "pdf/zpfdict.h"
#include "pdf/zpflate.h"
#include "pdf/zpfobject.h"
#include "pdf/zpfstream.h"
#include "pdf/zpsettings.h"
#include "pdf/zpstring.h"
#include "platform/datafiles.h"
#include "runtime/diag.h"
#include "runtime/dvkbuffer.h"
#include "runtime/dvkchainbuff.h"
#include "runtime/dvkmalloc.h"
#include "runtime/file.h"
#include "runtime/fontname.h"
#include "runtime/gstr.h"
#include "runtime/randname.h"
#include "fonts/zpdocfonts.h"

namespace {

// The ToUnicode CMap of TrueType conversions, a file that zpFontFileCMapPath looks up by this
// name.
constexpr const char* kWinAnsiCMap = "dravik-winansii";

// Font files store numbers with the high byte first. These readers know no bounds: the caller
// checks that the bytes are there.
uint32_t be32(const uint8_t* p) { return zpTTGetULong(p); }
uint16_t be16(const uint8_t* p) { return zpTTGetUShort(p); }
// The counterpart of be32: 0x00010000 is stored as the bytes 00 01 00 00.
void put32(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v >> 24);
  p[1] = static_cast<uint8_t>(v >> 16);
  p[2] = static_cast<uint8_t>(v >> 8);
  p[3] = static_cast<uint8_t>(v);
}
// Keeps only the low 16 bits of v.
void put16(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v >> 8);
  p[1] = static_cast<uint8_t>(v);
}

// Lets unique_ptr hold memory that must go back through free; its default deleter would use
// delete, which does not match.
struct HeapFree {
  void operator()(void* p) const { free(p); }
};
using HeapBytes = std::unique_ptr<uint8_t, HeapFree>;
using HeapText = std::unique_ptr<char, HeapFree>;

// The object number a reference to the dictionary needs. Zero means the dictionary is not an
// indirect object yet, which zpFontConvertToCIDFont tests before it refers to a descriptor.
uint32_t refOf(ZPDict* dict) { return zpDictGetID(dict); }

// The target must already be an indirect object. Like the other dictionary setters used here, it
// returns zero on success, which lets callers chain them with || and stop at the first failure.
int putRefTo(ZPDict* dict, const char* key, ZPDict* target) {
  return zpDictPutRef(dict, key, refOf(target));
}

int putStreamRef(ZPDict* dict, const char* key, ZPStream* stream) {
  return zpDictPutRef(dict, key, zpStreamGetID(stream));
}

// A simple font has the descriptor in its own dictionary, a Type 0 font in that of its descendant.
// Both places are tried in that order, so callers need not know which kind they hold; null means
// neither has one.
ZPDict* descriptorOf(ZPDict* fontDict) {
  if (ZPDict* d = zpDictProbeDict(fontDict, "FontDescriptor")) return d;
  ZPDict* descendant = zpFontDictGetDescendant(fontDict);
  return descendant ? zpDictProbeDict(descendant, "FontDescriptor") : nullptr;
}

// A temporary file of the document holding the bytes; its path into out.
int writeTempFile(ZPDoc* doc, const uint8_t* bytes, size_t n, char* out, size_t size) {
  // The path is registered with the document before the file is written, so the document knows of
  // it even when a later step fails. Without a document the caller has to look after the file.
  if (int rc = dvkTmpName(out, size)) return rc;
  if (doc && zpDocAddTempFile(doc, out) != 0) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  FILE* f = fopen(out, "wb");
  if (!f) {
    DVKERR(DVK_ERR_CREATE_FAILED, "%s", out);
    return DVK_ERR_CREATE_FAILED;
  }
  bool ok = fwrite(bytes, 1, n, f) == n;
  // fclose stands first so that it runs even after a short write. Its result counts too, because
  // buffered bytes may reach the disk only then.
  ok = fclose(f) == 0 && ok;
  if (!ok) {
    DVKERR(DVK_ERR_WRITE_FAILED, "%s", out);
    return DVK_ERR_WRITE_FAILED;
  }
  return 0;
}

// A zeroed font record of the document's pool over a dictionary.
ZPFont* scratchFont(ZPDoc* doc, ZPDict* dict, const char* tag) {
  // The record lives in the pool and is not freed on its own. What is hung on it from the heap,
  // such as cidToGid in the conversion, must be freed separately.
  auto* font = static_cast<ZPFont*>(dvkChainAlloc(zpDocFile(doc)->pool, sizeof(ZPFont)));
  if (!font) {
    DVKERR(DVK_ERR_NO_MEMORY, "%s", tag);
    return nullptr;
  }
  memset(font, 0, sizeof *font);
  font->dict = dict;
  return font;
}

// The CIDSystemInfo of Identity fonts.
ZPDict* identitySystemInfo(ZPDoc* doc) {
  ZPDict* info = zpDictCreate(doc);
  if (!info || zpDictSetString(info, "Registry", "Adobe") || zpDictSetString(info, "Ordering", "Identity") ||
      zpDictPutInt(info, "Supplement", 0))
    return nullptr;
  return info;
}

// Returns null when the array cannot be made or filled, and leaves it to the caller to turn that
// into an error code.
ZPArray* intArray(ZPDoc* doc, const std::vector<int32_t>& values) {
  ZPArray* a = zpArrayCreate(doc, static_cast<int32_t>(values.size()));
  if (!a) return nullptr;
  for (size_t i = 0; i < values.size(); ++i) {
    ZPObj o;
    if (zpArraySet(a, static_cast<int32_t>(i), zpObjSetInt(values[i], &o))) return nullptr;
  }
  return a;
}

// Empty means no extent in either direction; a box that is flat in only one direction still counts
// as given. A null box is empty.
bool rectEmpty(const ZPRect* r) { return !r || (r->left == r->right && r->top == r->bottom); }

// The width of a code of the existing font's Widths, when it has one there.
bool existingWidth(ZPFont* existing, int32_t code, float* out) {
  // out is written only when the code has a width, so the caller may go on to another source after
  // false.
  if (!existing || !existing->widths || existing->widthCount == 0) return false;
  int found = 0;
  float w = zpFontGetTableWidth(existing, code, &found);
  if (!found) return false;
  *out = w;
  return true;
}

}  // namespace

// ---- Collections -----------------------------------------------------------------------------------

int zpTTCExtractFace(const uint8_t* data, size_t size, int32_t face, uint8_t** out, size_t* outSize) {
  // The outputs are cleared before any check, so a caller sees null and zero after each failure
  // below.
  if (out) *out = nullptr;
  if (outSize) *outSize = 0;
  if (!data || !out || !outSize) return DVK_ERR_INVALID_ARG;
  auto bad = [](const char* what) {
    DVKERR(DVK_ERR_PARSING, "%s", what);
    return DVK_ERR_PARSING;
  };
  if (size < 12 || memcmp(data, "ttcf", 4) != 0) return bad("not a font collection");
  uint32_t faces = be32(data + 8);
  if (face < 0 || static_cast<uint32_t>(face) >= faces) {
    DVKERR(DVK_ERR_OUT_OF_RANGE, "the collection has no face %d", face);
    return DVK_ERR_OUT_OF_RANGE;
  }
  // Computed in 64 bits, so a huge face number cannot wrap round and pass the test. The same goes
  // for the directory and table checks that follow.
  if (12 + 4 * static_cast<uint64_t>(face) + 4 > size) return bad("collection header runs past the file");
  uint64_t dir = be32(data + 12 + 4 * static_cast<size_t>(face));
  if (dir + 12 > size) return bad("face directory outside the file");
  uint32_t numTables = be16(data + dir + 4);
  if (numTables == 0 || dir + 12 + 16ull * numTables > size) return bad("table directory runs past the file");
  struct Table {
    uint8_t record[16];
    uint32_t offset, length;
  };
  std::vector<Table> tables;
  // Size of the new file: a 12-byte header, 16 bytes per table record, then the tables.
  uint64_t total = 12 + 16ull * numTables;
  for (uint32_t i = 0; i < numTables; ++i) {
    Table t;
    memcpy(t.record, data + dir + 12 + 16 * i, 16);
    t.offset = be32(t.record + 8);
    t.length = be32(t.record + 12);
    if (static_cast<uint64_t>(t.offset) + t.length > size) return bad("table outside the collection");
    // Each table starts on a multiple of four, so its length is rounded up: 5 becomes 8, while 8
    // stays 8.
    total += (static_cast<uint64_t>(t.length) + 3) & ~3ull;
    tables.push_back(t);
  }
  // Tested before the allocation; it also bounds the offsets, which are written as 32-bit numbers
  // below.
  if (total > ZPTT_MAX_REACH) return bad("face too large");
  // Table records sorted by tag, as a stand-alone file has them.
  std::sort(tables.begin(), tables.end(), [](const Table& a, const Table& b) { return memcmp(a.record, b.record, 4) < 0; });
  auto* bytes = static_cast<uint8_t*>(dvkCalloc(static_cast<size_t>(total), "extractTruetypeCollectionFont buffer"));
  if (!bytes) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  memcpy(bytes, data + dir, 4);  // sfnt version
  // The header holds search helpers derived from the largest power of two not above the table
  // count. With 10 tables entrySelector is 3, searchRange is 16 x 8 = 128 and the last value is
  // 160 - 128 = 32.
  uint32_t entrySelector = 0;
  while ((2u << entrySelector) <= numTables) ++entrySelector;
  uint32_t searchRange = 16u << entrySelector;
  put16(bytes + 4, numTables);
  put16(bytes + 6, searchRange);
  put16(bytes + 8, entrySelector);
  put16(bytes + 10, numTables * 16 - searchRange);
  size_t at = 12 + 16 * static_cast<size_t>(numTables);
  // Zero stands for no head table, which is unambiguous because the tables start after the header
  // and at least one record.
  size_t headAt = 0;
  for (uint32_t i = 0; i < numTables; ++i) {
    Table& t = tables[i];
    // Offsets in a collection count from the start of the whole file, so each record gets the
    // table's place in the new file. Tag, checksum and length are kept as they were.
    put32(t.record + 8, static_cast<uint32_t>(at));
    memcpy(bytes + 12 + 16 * i, t.record, 16);
    memcpy(bytes + at, data + t.offset, t.length);
    // A head shorter than 12 bytes has no room for the whole-file checksum at offset 8 and is left
    // alone.
    if (memcmp(t.record, "head", 4) == 0 && t.length >= 12) headAt = at;
    at += (static_cast<size_t>(t.length) + 3) & ~static_cast<size_t>(3);
  }
  // The whole-file checksum of head belongs to the new file.
  if (headAt) {
    // The field must be zero while the file is summed, since it is part of the sum. The total is a
    // multiple of four, so the loop reads the file to its last byte.
    put32(bytes + headAt + 8, 0);
    uint32_t sum = 0;
    for (size_t i = 0; i + 4 <= static_cast<size_t>(total); i += 4) sum += be32(bytes + i);
    put32(bytes + headAt + 8, 0xB1B0AFBAu - sum);
  }
  *out = bytes;
  *outSize = static_cast<size_t>(total);
  return 0;
}

// outPath must have room for ZPFONTFILE_PATH_SIZE bytes. The file is written without a document,
// so the caller owns it: zpLoadFontFileFont registers it with the document, or deletes it if that
// fails.
int extractTruetypeCollectionFont(char* outPath, const char* ttcPath, int32_t face) {
  if (!outPath || !ttcPath) return DVK_ERR_INVALID_ARG;
  outPath[0] = 0;
  size_t n = 0;
  HeapBytes data(zpReadFontFile(ttcPath, nullptr, &n));
  if (!data) {
    DVKERR(DVK_ERR_OPEN_FAILED, "%s", ttcPath);
    return DVK_ERR_OPEN_FAILED;
  }
  uint8_t* faceBytes = nullptr;
  size_t faceSize = 0;
  if (int rc = zpTTCExtractFace(data.get(), n, face, &faceBytes, &faceSize)) return rc;
  // From here on the face's bytes are freed however the function ends.
  HeapBytes owner(faceBytes);
  return writeTempFile(nullptr, faceBytes, faceSize, outPath, ZPFONTFILE_PATH_SIZE);
}

// A face number other than 0 is enough by itself. Face 0 is judged by the path's text alone; the
// file is not opened.
int zpFontFileIsCollection(const char* path, int32_t face) {
  return face != 0 || (path && (strstr(path, ".ttc") || strstr(path, ".TTC")));
}

// ---- Streams and CMaps -----------------------------------------------------------------------------

ZPStream* zpFontProgramStreamFromBytes(ZPDoc* doc, const uint8_t* bytes, size_t size, const char* subtype,
                                       int64_t length1) {
  if (!doc || !bytes || size == 0) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "zpFontProgramStreamFromBytes");
    return nullptr;
  }
  ZPDict* dict = zpDictCreate(doc);
  if (!dict) return nullptr;
  // Length1 is the size of the program before compression, so it is taken from the caller and not
  // from the packed data. Zero or less leaves the key out.
  if ((subtype && zpDictPutName(dict, "Subtype", subtype)) || (length1 > 0 && zpDictPutInt64(dict, "Length1", length1)))
    return nullptr;
  // With Subset Fonts on, the subsetter reads the program at save time: it stays as it is.
  bool deflate = zpGetSubsetFonts() != 1;
  // The data and the filter name must agree: packed bytes go with FlateDecode, plain bytes with no
  // filter. Both follow from deflate.
  ZPString* data = nullptr;
  if (deflate) {
    DVKBuffer packed{};
    if (zpFlateCompress(bytes, size, &packed, ZPFLATE_DEFAULT_LEVEL) != 0) {
      free(packed.data);
      dvkErrorCodeOr(DVK_ERR_WRITE_FAILED);
      return nullptr;
    }
    data = zpStringCreate(nullptr, packed.data, static_cast<size_t>(packed.length));
    free(packed.data);
  } else {
    data = zpStringCreate(nullptr, bytes, size);
  }
  if (!data) {
    dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
    return nullptr;
  }
  uint32_t ref = 0;
  ZPStream* stream = zpStreamCreateFromData(doc, dict, data, deflate ? "FlateDecode" : nullptr, &ref);
  if (!stream) dvkErrorCodeOr(DVK_ERR_WRITE_FAILED);
  return stream;
}

int zpFontFileCMapPath(const char* name, char* path, size_t size) {
  if (!name || !path || size == 0) return DVK_ERR_INVALID_ARG;
  path[0] = 0;
  // The program's own data files come first and the user's CMap folder second, so a file of the
  // same name in the folder is used only when the data files lack it.
  std::string relative = std::string("cmap/") + name;
  if (platFindDataFile(relative.c_str(), path, size) == 0) return 0;
  const char* cmaps = zpGetCMapFolder();
  if (cmaps && *cmaps) {
    snprintf(path, size, "%s/%s", cmaps, name);
    if (platIsDataFile(path)) return 0;
  }
  // Clears the candidate from the folder that did not exist, so a failed search leaves an empty
  // path.
  path[0] = 0;
  return DVK_ERR_DOES_NOT_EXIST;
}

ZPStream* zpDocCMapFileStream(ZPDoc* doc, const char* name, int isPath) {
  if (!doc || !name) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "zpDocCMapFileStream");
    return nullptr;
  }
  // With isPath the name is a finished path, as for the generated file of a CFF conversion;
  // otherwise it is a CMap name to be looked up. A failed look-up is not tested here and leaves
  // path empty for the read below.
  char path[ZPFONTFILE_PATH_SIZE * 2];
  if (isPath) snprintf(path, sizeof path, "%s", name);
  else zpFontFileCMapPath(name, path, sizeof path);
  size_t n = 0;
  HeapBytes bytes(zpReadFontFile(path, nullptr, &n));
  if (!bytes) {
    DVKERR(DVK_ERR_OPEN_FAILED, "%s", path);
    return nullptr;
  }
  return zpFontProgramStreamFromBytes(doc, bytes.get(), n, nullptr, 0);
}

char* zpType0FontCreateToUnicodeFile(ZPDoc* doc, const char* baseFont) {
  if (!doc || !baseFont) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "zpType0FontCreateToUnicodeFile");
    return nullptr;
  }
  // Writes a CMap that maps each two-byte code to the Unicode value of the same number. The result
  // is the path of a temporary file of the document; the caller frees the path string.
  std::string cmapName = baseFont;
  // Spaces turn into hyphens before the filter runs, which would otherwise drop them and join the
  // words. Bytes from 0x80 up fall to the filter whether char is signed or not.
  std::replace(cmapName.begin(), cmapName.end(), ' ', '-');
  // The name goes into PDF syntax as a name: characters that would end it are left out.
  cmapName.erase(std::remove_if(cmapName.begin(), cmapName.end(),
                                [](char c) { return c <= ' ' || c > '~' || strchr("()<>[]{}/%#", c); }),
                 cmapName.end());
  std::string text = zpGStrGet(nullptr, 0,
                               "/CIDInit /ProcSet findresource begin\n\n12 dict begin\n\nbegincmap\n\n"
                               "/CIDSystemInfo 3 dict dup begin\n  /Registry (Adobe) def\n  /Ordering (Identity) def\n"
                               "  /Supplement 0 def\nend def\n\n/CMapName /");
  text += cmapName + "-UCS";
  text += zpGStrGet(nullptr, 0,
                    " def\n/CMapVersion 10.001 def\n/CMapType 2 def\n/WMode 0 def\n\n1 begincodespacerange\n"
                    "  <0000> <FFFF>\nendcodespacerange\n\n");
  // Ranges stay within one high byte and leave out the surrogates, which are no characters.
  text += "100 beginbfrange\n";
  // A block may hold at most 100 ranges, and its count stands before it. Of the 256 high bytes 8
  // are surrogates, so 248 ranges are written in blocks of 100, 100 and 48.
  int inBlock = 0;
  for (int high = 0; high < 256; ++high) {
    if (high >= 0xD8 && high <= 0xDF) continue;
    if (inBlock == 100) {
      text += "endbfrange\n";
      int left = 0;
      // The count has to be known before the ranges are written, so the high bytes still to come
      // are counted here, again without surrogates. At high = 200 that is 56 - 8 = 48.
      for (int h = high; h < 256; ++h) left += !(h >= 0xD8 && h <= 0xDF);
      text += std::to_string(std::min(left, 100)) + " beginbfrange\n";
      inBlock = 0;
    }
    char line[48];
    snprintf(line, sizeof line, "<%02X00> <%02XFF> <%02X00>\n", high, high, high);
    text += line;
    ++inBlock;
  }
  text += "endbfrange\n\n";
  text += zpGStrGet(nullptr, 0, "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n\n%%EndResource\n%%EOF\n");
  auto* path = static_cast<char*>(dvkMalloc(ZPFONTFILE_PATH_SIZE, "zpType0FontCreateToUnicodeFile"));
  if (!path) return nullptr;
  if (writeTempFile(doc, reinterpret_cast<const uint8_t*>(text.data()), text.size(), path, ZPFONTFILE_PATH_SIZE)) {
    free(path);
    return nullptr;
  }
  return path;
}

// ---- Names -----------------------------------------------------------------------------------------

int zpFontDrawSubsetTag(char* tag) {
  // i moves on only when a byte is accepted, so a rejected one is drawn again. 30 gives 30 % 26 =
  // 4, the letter E, and 233 gives Z. tag needs room for ZPFONTFILE_TAG_LENGTH letters and the
  // closing zero.
  for (int i = 0; i < ZPFONTFILE_TAG_LENGTH;) {
    uint8_t b = 0;
    if (int rc = dvkRandomBytes(&b, 1)) return rc;
    // 234 = 9 x 26: the bytes above it would favour the first letters.
    if (b < 234) tag[i++] = static_cast<char>('A' + b % 26);
  }
  tag[ZPFONTFILE_TAG_LENGTH] = 0;
  return 0;
}

int zpFontMakeUniqueName(ZPDoc* doc, ZPDict* fontDict, ZPDict* descriptor, const char* name, int record) {
  ZPDocFonts* docFonts = zpDocFonts(doc);
  if (!fontDict || !name) return DVK_ERR_INVALID_ARG;
  const char* plus = strchr(name, '+');
  // An existing tag is replaced, not stacked: "ABCDEF+Sample" gets a new tag before "Sample".
  std::string base = plus ? plus + 1 : name;
  std::string fresh;
  for (int attempt = 0; attempt < 1000; ++attempt) {
    char tag[ZPFONTFILE_TAG_LENGTH + 1] = {0};
    if (int rc = zpFontDrawSubsetTag(tag)) return rc;
    fresh = std::string(tag) + "+" + base;
    bool clash = false;
    if (doc && docFonts->fontList) {
      // Compares no further than the list's name field reaches, because the entries store names in
      // a fixed-size array.
      for (int32_t i = 0; i < docFonts->fontListCount && !clash; ++i)
        clash = strncmp(docFonts->fontList[i].name, fresh.c_str(), sizeof docFonts->fontList[i].name) == 0;
    }
    if (!clash) break;
  }
  if (record && doc) {
    if (!docFonts->fontNameChanges && !(docFonts->fontNameChanges = dvkBufferCreateX())) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
    ZPFontRename rename{};
    rename.fontDict = fontDict;
    char old[ZPFONTFILE_OLD_NAME_SIZE] = {0};
    // The old name has to be read before BaseFont is overwritten below.
    zpFontDictGetName(fontDict, old, sizeof old);
    memcpy(rename.oldName, old, sizeof old);
    if (dvkBufferAppend(docFonts->fontNameChanges, &rename, sizeof rename)) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
    docFonts->fontNameChangeCount++;
  }
  if (zpDictPutName(fontDict, "BaseFont", fresh.c_str())) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  // A font's BaseFont and its descriptor's FontName should name the same font, so both get the new
  // name.
  if (descriptor && zpDictPutName(descriptor, "FontName", fresh.c_str())) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  return 0;
}

// ---- Descriptors and widths ------------------------------------------------------------------------

int zpFontDescriptorSetDefaults(ZPDoc* doc, ZPDict* descriptor, const char* name, const ZPRect* bbox) {
  if (!doc || !descriptor) return DVK_ERR_INVALID_ARG;
  // In the order of a PDF rectangle: left, bottom, right, top. A given box is rounded outwards so
  // that no part of a glyph falls outside: -10.2 becomes -11 and 700.1 becomes 701.
  std::vector<int32_t> box = {-124, -250, 1247, 845};
  if (!rectEmpty(bbox))
    box = {static_cast<int32_t>(std::floor(bbox->left)), static_cast<int32_t>(std::floor(bbox->bottom)),
           static_cast<int32_t>(std::ceil(bbox->right)), static_cast<int32_t>(std::ceil(bbox->top))};
  ZPArray* boxArray = intArray(doc, box);
  uint32_t flags[2] = {0, 0};  // no descriptor flags or angle yet: the italic test reads the name
  int italic = zpFontIsItalic(nullptr, flags, name);
  // In the PDF descriptor flags 4 marks a symbolic font and 32 a nonsymbolic one; exactly one of
  // them is set.
  if (!boxArray || zpDictPutName(descriptor, "Type", "FontDescriptor") ||
      zpDictPutInt(descriptor, "Flags", zpFontNameIsSymbolic(name, 0) ? 4 : 32) ||
      zpDictPutReal(descriptor, "ItalicAngle", italic ? 1.0f : 0.0f) || zpDictPutInt(descriptor, "Ascent", 845) ||
      zpDictPutInt(descriptor, "Descent", -250) || zpDictPutInt(descriptor, "CapHeight", 623) ||
      zpDictPutInt(descriptor, "StemV", 156) || zpDictPutArray(descriptor, "FontBBox", boxArray))
    return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  return 0;
}

// Meant to run after zpFontDescriptorSetDefaults: keys the existing font has replace the defaults,
// and keys it lacks keep them. Having no existing font or descriptor is no error.
int zpFontDescriptorCopyMetrics(ZPDict* descriptor, ZPFont* existingFont) {
  if (!descriptor || !existingFont || !existingFont->dict) return 0;
  ZPDict* from = descriptorOf(existingFont->dict);
  if (!from) return 0;
  for (const char* key : {"Flags", "ItalicAngle", "Ascent", "Descent", "CapHeight", "StemV", "FontBBox"}) {
    ZPObj* v = zpDictProbe(from, key);
    if (v && zpDictPutKey(descriptor, key, v)) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  }
  return 0;
}

// Takes the start of the existing font's range when asked to, otherwise the lowest code for which
// the program has a glyph other than 0. If no code has one, the range starts at the space, 32.
int32_t zpFontFirstMappedCode(ZPFont* font, ZPFont* existingFont, int fromExisting) {
  if (fromExisting && existingFont) return existingFont->firstChar;
  char name[ZPFONT_NAME_WORK * 4] = {0};
  if (font) zpFontGetName(font, name, sizeof name);
  for (int32_t c = 0; c < 256 && font; ++c)
    if (zpTTCodeToGlyph(font, font->rawFont, c, name) != 0) return c;
  return 32;
}

// Searches downwards from 255, so it stops at the highest mapped code. Without any mapped code it
// gives 255, which together with the fallback of zpFontFirstMappedCode makes the range 32 to 255.
int32_t zpFontLastMappedCode(ZPFont* font, ZPFont* existingFont, int fromExisting) {
  if (fromExisting && existingFont) return existingFont->lastChar;
  char name[ZPFONT_NAME_WORK * 4] = {0};
  if (font) zpFontGetName(font, name, sizeof name);
  for (int32_t c = 255; c >= 0 && font; --c)
    if (zpTTCodeToGlyph(font, font->rawFont, c, name) != 0) return c;
  return 255;
}

// Gives 0 when there is no font or no named code, so 0 does not prove that code 0 has a glyph.
int32_t zpFontEncodingFirstCode(const ZPFont* font) {
  for (int32_t c = 0; font && c < ZPFONT_CODES; ++c)
    if (font->glyphNames[c] && strcmp(font->glyphNames[c], ".notdef") != 0) return c;
  return 0;
}

int32_t zpFontEncodingLastCode(const ZPFont* font) {
  for (int32_t c = ZPFONT_CODES - 1; font && c >= 0; --c)
    if (font->glyphNames[c]) return c;
  return 0;
}

// The table holds one entry per code from first to last, both included, so the entry of code c is
// at c - first. It lives in the document's pool and is not freed by callers.
ZPFontWidth* zpFontMakeWidthTable(ZPDoc* doc, ZPFont* font, ZPFont* existingFont, int32_t first, int32_t last,
                                  int32_t glyphCount, int useProgramMetrics) {
  if (!doc || !font || first < 0 || last < first || last > ZPFONT_MAX_CODE) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "zpFontMakeWidthTable");
    return nullptr;
  }
  size_t n = static_cast<size_t>(last - first + 1);
  auto* table = static_cast<ZPFontWidth*>(dvkChainAlloc(zpDocFile(doc)->pool, sizeof(ZPFontWidth) * n));
  if (!table) {
    dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
    return nullptr;
  }
  char name[ZPFONT_NAME_WORK * 4] = {0};
  zpFontGetName(font, name, sizeof name);
  for (int32_t c = first; c <= last; ++c) {
    ZPFontWidth& w = table[c - first];
    w.code = c;
    w.glyph = 0;
    // The existing font's width wins, so text already laid out with it keeps its spacing. The
    // program is asked for codes without a width there, or for all codes with useProgramMetrics.
    if (!useProgramMetrics && existingWidth(existingFont, c, &w.width)) continue;
    int32_t glyph = zpTTCodeToGlyph(font, font->rawFont, c, name);
    float advance = 500, lsb = 0;
    // A glyph number at or past glyphCount keeps the default of 500. The default is set again
    // after a failed read, since the call may have changed advance.
    if (glyph < glyphCount && !zpTTGlyphHMetrics(font->rawFont, glyph, &advance, &lsb)) advance = 500;
    w.width = advance;
  }
  return table;
}

// Sets only the fields needed to treat the text as one run at the origin, with the matrix scaling
// by the font size and no horizontal stretch (100 percent). Other fields keep what the caller put
// there.
void zpTextInitScratch(ZPText* out, ZPFont* font, float size) {
  if (!out) return;
  out->header.type = ZPVISUAL_TEXT;
  out->font = font;
  out->fontSize = size;
  out->effectiveFontSize = size;
  out->horizontalScale = 100;
  out->matrix = ZPMatrix{size, 0, 0, size, 0, 0};
}

// ---- Conversion ------------------------------------------------------------------------------------

ZPFont* zpFontConvertToCIDFont(ZPDoc* doc, ZPFont* font, const char* fileName, int isCFF, ZPRect* bbox,
                               const ZPFontCharMapping* mapping, int32_t mappingCount) {
  if (!doc || !font || !font->dict) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "zpFontConvertToCIDFont");
    return nullptr;
  }
  DVKLOG("fname='%s', font->fileName='%s'", fileName ? fileName : "", font->fontFilePath ? font->fontFilePath : "");
  char baseFont[ZPFONT_NAME_WORK * 4] = {0};
  if (zpFontDictGetName(font->dict, baseFont, sizeof baseFont) == 0) {
    DVKERR(DVK_ERR_MISSING_KEY, "%s", "BaseFont");
    return nullptr;
  }
  ZPDict* descriptor = descriptorOf(font->dict);
  if (!descriptor) {
    DVKERR(DVK_ERR_MISSING_KEY, "%s", "FontDescriptor");
    return nullptr;
  }
  // Each step is made only if the one before succeeded, so testing info alone covers all four. The
  // record comes first with no dictionary and receives the Type 0 one afterwards.
  ZPFont* record = scratchFont(doc, nullptr, "zpFontConvertToCIDFont");
  ZPDict* type0 = record ? zpDictCreateIndirect(doc) : nullptr;
  ZPDict* cid = type0 ? zpDictCreateIndirect(doc) : nullptr;
  ZPDict* info = cid ? identitySystemInfo(doc) : nullptr;
  if (!info) return nullptr;
  record->dict = type0;
  if (zpDictPutName(type0, "Type", "Font") || zpDictPutName(type0, "Subtype", "Type0") ||
      zpDictPutName(type0, "Encoding", "Identity-H") || zpDictPutName(type0, "BaseFont", baseFont))
    return nullptr;

  // ToUnicode: CIDs of a CFF conversion are Unicode values; those of a TrueType conversion too,
  // except that codes below 256 read as WinAnsiEncoding (the CIDToGIDMap's choice).
  ZPStream* toUnicode = nullptr;
  if (isCFF) {
    // The generated CMap passes through a temporary file, whose path string is freed at the end of
    // this block.
    HeapText path(zpType0FontCreateToUnicodeFile(doc, baseFont));
    toUnicode = path ? zpDocCMapFileStream(doc, path.get(), 1) : nullptr;
  } else {
    toUnicode = zpDocCMapFileStream(doc, kWinAnsiCMap, 0);
  }
  if (!toUnicode || putStreamRef(type0, "ToUnicode", toUnicode)) return nullptr;

  if (zpDictPutName(cid, "Type", "Font") || zpDictPutName(cid, "Subtype", isCFF ? "CIDFontType0" : "CIDFontType2") ||
      zpDictPutName(cid, "BaseFont", baseFont) || zpDictPutDict(cid, "CIDSystemInfo", info))
    return nullptr;
  ZPArray* descendants = zpArrayCreate(doc, 1);
  ZPObj ref;
  if (!descendants || zpArraySet(descendants, 0, zpObjSetRef(refOf(cid), &ref)) ||
      zpDictPutArray(type0, "DescendantFonts", descendants))
    return nullptr;
  if (mapping) {
    // The converted program of a mapping goes into a descriptor of its own: the simple font's
    // descriptor keeps its program.
    descriptor = zpDictCopy(descriptor);
    if (!descriptor || !zpDocAddIndirectDict(doc, descriptor)) return nullptr;
  }
  // The descendant refers to the descriptor by object number, so one held directly in the font's
  // dictionary must become an indirect object first.
  if (zpDictGetID(descriptor) == 0 && !zpDocAddIndirectDict(doc, descriptor)) return nullptr;
  if (putRefTo(cid, "FontDescriptor", descriptor)) return nullptr;

  if (isCFF) {
    ZPObj* file3 = zpDictProbe(descriptor, "FontFile3");
    if (!file3 || file3->kind != ZPOBJ_STREAM) {
      DVKERR(DVK_ERR_MISSING_KEY, "%s", "FontFile3");
      return nullptr;
    }
    std::vector<uint32_t> codes;
    // Only the first value of each mapping entry is passed on. Without a mapping the conversion
    // gets a null list and a count of zero.
    for (int32_t i = 0; mapping && i < mappingCount; ++i) codes.push_back(mapping[i].values[0]);
    ZPStream* program = zpFontConvertToType1CID(doc, font, file3->payload.stream, fileName, cid, bbox, nullptr,
                                                mapping ? codes.data() : nullptr, static_cast<int32_t>(codes.size()), -1);
    // Replaces the program in the descriptor. Without a mapping that is the descriptor of the font
    // passed in, which then also points to the converted program.
    if (!program || putStreamRef(descriptor, "FontFile3", program)) return nullptr;
    return record;
  }

  // TrueType: CIDs through the CIDToGIDMap, and the widths of the CIDs.
  ZPRawFont* raw = font->rawFont;
  if (!zpRawFontGetTTProgram(raw)) {
    DVKERR(DVK_ERR_UNEXPECTED_FORMAT, "%s", "zpFontConvertToCIDFont: no TrueType program");
    return nullptr;
  }
  if (zpFontAddCidToGIDMap(doc, cid, raw)) return nullptr;
  // A second scratch record, over the descendant's dictionary, only for computing the widths. It
  // borrows the raw font of the font passed in.
  ZPFont* widths = scratchFont(doc, cid, "zpFontConvertToCIDFont");
  if (!widths) return nullptr;
  widths->rawFont = raw;
  widths->kind = ZPFONT_KIND_CIDTYPE2;
  // Reads back the CIDToGIDMap added just above, so that step has to come first. The widths then
  // follow the same choice of glyphs that a reader of the file will make.
  int rc = loadCidToGidMap(widths, raw, cid);
  if (!rc) rc = zpCIDType2FontAddWidthsArray(doc, cid, widths);
  // The map is freed on success and failure alike, before rc is tested. The record in the pool
  // stays behind, so its pointer is cleared.
  free(widths->cidToGid);
  widths->cidToGid = nullptr;
  if (rc) {
    dvkTrace(__FILE__, __LINE__, "zpCIDType2FontAddWidthsArray failed\n");
    return nullptr;
  }
  record->kind = ZPFONT_KIND_CIDTYPE2;
  return record;
}

// ---- Loading ---------------------------------------------------------------------------------------

namespace {

// What the load works on, released at its end.
struct LoadState {
  ZPDoc* doc = nullptr;
  ZPRawFont* raw = nullptr;  // the scratch program (TrueType tables of the face)
  uint8_t* bytes = nullptr;  // the face's bytes, which the scratch program borrows
  ~LoadState() {
    // The order matters: the raw font borrows the bytes, so it has to go before they do.
    zpRawFontFree(raw);
    free(bytes);
  }
};

// Widths of a simple font from the program: per code its glyph's advance.
int putSimpleWidths(ZPDoc* doc, ZPFont* scratch, const ZPFontLoadRequest* rq, int32_t glyphCount) {
  // The codes of a CFF program are reached through the OpenType file's cmap, as TrueType codes are.
  int32_t first = rq->firstCharZero ? 0 : zpFontFirstMappedCode(scratch, rq->existingFont, rq->rangeFromExisting);
  int32_t last = zpFontLastMappedCode(scratch, rq->existingFont, rq->rangeFromExisting);
  // The two ends can come from different rules and cross; the range then shrinks to the single
  // code first, as the table needs last >= first.
  if (last < first) last = first;
  ZPFontWidth* table = zpFontMakeWidthTable(doc, scratch, rq->existingFont, first, last, glyphCount, rq->useProgramMetrics);
  if (!table) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  std::vector<int32_t> widths;
  for (int32_t c = first; c <= last; ++c) {
    // Rounded: an advance of 512 units in 2048 reads as 249.99998 after the scaling.
    int32_t w = static_cast<int32_t>(std::lround(table[c - first].width));
    // A width that rounds to zero is written as 250.
    widths.push_back(w == 0 ? 250 : w);
  }
  ZPArray* array = intArray(doc, widths);
  if (!array || zpDictPutInt(scratch->dict, "FirstChar", first) || zpDictPutInt(scratch->dict, "LastChar", last) ||
      zpDictPutArray(scratch->dict, "Widths", array))
    return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  return 0;
}

}  // namespace

// Builds a font dictionary and descriptor, embeds the program, then either converts to a Type 0
// font or finishes a simple one. The font returned is loaded afresh from the finished dictionary;
// the scratch record serves only on the way there.
ZPFont* zpLoadFontFileFont(const ZPFontLoadRequest* rq) {
  if (!rq || !rq->doc) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "zpLoadFontFileFont");
    return nullptr;
  }
  ZPDoc* doc = rq->doc;
  ZPFontListEntry* entry = rq->list && rq->index >= 0 ? &rq->list[rq->index] : nullptr;
  std::string path, name;
  int32_t face = entry ? static_cast<int32_t>(entry->faceIndex) : 0;
  int symbolic = 0;
  // A path in the request goes before the file of the list entry. The entry, if there is one,
  // still gives the face number and receives the font at the end.
  if (rq->path) {
    path = rq->path;
    if (rq->existingFont && rq->existingFont->dict) {
      char existing[ZPFONT_NAME_WORK * 4] = {0};
      zpFontDictGetName(rq->existingFont->dict, existing, sizeof existing);
      name = existing;
      symbolic = rq->existingFont->symbolFlag;
    }
    if (name.empty()) {
      char* full = nullptr;
      // Without a usable name from the existing font, the file's own name is read, and with it
      // whether the face is symbolic.
      if (int rc = zpFontFileGetNames(path.c_str(), &full, nullptr, nullptr, face, &symbolic)) {
        (void)rc;
        return nullptr;
      }
      name = full;
      free(full);
    }
  } else {
    if (!entry) {
      DVKERR(DVK_ERR_INVALID_ARG, "%s", "zpLoadFontFileFont: no font file and no list entry");
      return nullptr;
    }
    // An entry that already has its font returns it unchanged. A request with a mapping does not
    // take this way and builds a font of its own.
    if (entry->font && !rq->mapping) return entry->font;
    if (!entry->filePath || !*entry->filePath) {
      DVKERR(DVK_ERR_DOES_NOT_EXIST, "%s", "zpLoadFontFileFont: the entry has no font file");
      return nullptr;
    }
    path = entry->filePath;
    name = entry->name;
    symbolic = static_cast<int>(entry->symbolic);
    DVKLOG("Loading font[%d] - name='%s', fontFile='%s', fname='%s'", rq->index, entry->name, path.c_str(), path.c_str());
  }

  // The program: the file, or the face of a collection written out as a file of its own.
  LoadState state;
  state.doc = doc;
  std::string programPath = path;
  size_t size = 0;
  uint8_t* bytes = nullptr;
  bool extracted = false;
  if (zpFontFileIsCollection(path.c_str(), face)) {
    char out[ZPFONTFILE_PATH_SIZE];
    if (extractTruetypeCollectionFont(out, path.c_str(), face)) return nullptr;
    // From here the document owns the extracted file. If it cannot take it, the file is deleted,
    // because nothing else would know of it.
    if (zpDocAddTempFile(doc, out)) {
      dvkUnlink(out);
      return nullptr;
    }
    programPath = out;
    extracted = true;
  }
  bytes = state.bytes = zpReadFontFile(programPath.c_str(), nullptr, &size);
  if (!bytes) {
    DVKERR(DVK_ERR_OPEN_FAILED, "%s", programPath.c_str());
    return nullptr;
  }
  // An OpenType file with CFF outlines starts with the tag OTTO. This decides the Subtype, the key
  // of the program stream and the way of the conversion.
  bool isCFF = size >= 4 && memcmp(bytes, "OTTO", 4) == 0;

  ZPDict* fontDict = zpDictCreateIndirect(doc);
  ZPDict* descriptor = fontDict ? zpDictCreateIndirect(doc) : nullptr;
  ZPFont* scratch = descriptor ? scratchFont(doc, fontDict, "zpGetSystemFontListDict") : nullptr;
  if (!scratch) return nullptr;
  if (putRefTo(fontDict, "FontDescriptor", descriptor) || zpDictPutName(fontDict, "Type", "Font") ||
      zpDictPutName(fontDict, "BaseFont", name.c_str()) || zpDictPutName(descriptor, "FontName", name.c_str()) ||
      zpDictPutName(fontDict, "Subtype", isCFF ? "Type1" : "TrueType"))
    return nullptr;

  // The face's tables (cmap, metrics) for the widths and the conversion.
  state.raw = zpRawFontAlloc(doc, isCFF ? ZPRAW_KIND_TYPE1C : ZPRAW_KIND_TRUETYPE, "truetype rawFont");
  if (!state.raw || zpTrueTypeRawFontAttach(state.raw, scratch, bytes, size, 0)) return nullptr;
  // scratch lives in the document's pool, but its raw font is freed with state at the end of this
  // function, so scratch must not be returned or kept.
  scratch->rawFont = state.raw;
  const ZPTTProgram* tt = zpRawFontGetTTProgram(state.raw);
  // A symbol cmap in the program overrules what the list entry or the existing font said; it can
  // only switch symbolic on.
  if (zpTTHasSymbolCmap(tt)) symbolic = 1;

  ZPStream* program = nullptr;
  if (isCFF) {
    size_t at = 0, length = 0;
    // Only the CFF table goes into the PDF, as a Type1C program, while a TrueType file is embedded
    // whole with its size as Length1.
    if (zpOpenTypeFindCff(bytes, size, &at, &length)) return nullptr;
    program = zpFontProgramStreamFromBytes(doc, bytes + at, length, "Type1C", 0);
  } else {
    program = zpFontProgramStreamFromBytes(doc, bytes, size, nullptr, static_cast<int64_t>(size));
  }
  if (!program || putStreamRef(descriptor, isCFF ? "FontFile3" : "FontFile2", program)) return nullptr;
  int32_t glyphCount = tt ? tt->numGlyphs : 0;

  std::string lower = name;
  for (char& c : lower) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
  // A Type 0 font is made when there is no font to stand in for, or when the caller insists.
  // Symbolic fonts and requests with keepSimple stay simple, whatever convertAlways says.
  bool convert = (!rq->existingFont || rq->convertAlways) && !zpFontNameIsSymbolic(lower.c_str(), 0) && !symbolic &&
                 !rq->keepSimple;
  // Passed to the conversion to receive the font's box. For a simple font it stays empty, and the
  // descriptor then gets the default box.
  ZPRect bbox{};
  ZPDict* finalDict = fontDict;
  if (convert) {
    DVKLOG("Converting font to CID - '%s'", name.c_str());
    scratch->fontFilePath = nullptr;
    ZPFont* converted = zpFontConvertToCIDFont(doc, scratch, programPath.c_str(), isCFF, &bbox,
                                               extracted ? nullptr : rq->mapping, extracted ? 0 : rq->mappingCount);
    if (!converted) return nullptr;
    finalDict = converted->dict;
  } else {
    // Simple font: WinAnsiEncoding unless symbolic; the existing font's ToUnicode otherwise.
    bool simpleEncoding = (isCFF || !rq->existingFont || rq->existingFont->encodingKind != ZPENC_KIND_OTHER) &&
                          !rq->useProgramMetrics;
    if (simpleEncoding && !symbolic && !zpFontNameIsSymbolic(name.c_str(), 0)) {
      if (zpDictPutName(fontDict, "Encoding", "WinAnsiEncoding")) return nullptr;
      // The record has to match the dictionary before putSimpleWidths runs, which passes it to the
      // look-up from codes to glyphs.
      scratch->encodingKind = ZPENC_KIND_WINANSI;
      for (int c = 0; c < ZPFONT_CODES; ++c) scratch->glyphNames[c] = zpEncodingGlyphName(c, ZP_ENC_COLUMN_WINANSI);
    } else {
      scratch->noEncoding = 1;
      // 4 is the symbolic flag of a PDF descriptor, here for the scratch record only; the
      // dictionary's Flags are written further down.
      scratch->descriptorFlags = 4;
      if (!simpleEncoding && rq->existingFont && rq->existingFont->dict)
        if (ZPObj* tu = zpDictProbe(rq->existingFont->dict, "ToUnicode"); tu && zpDictPutKey(fontDict, "ToUnicode", tu))
          return nullptr;
    }
    if (putSimpleWidths(doc, scratch, rq, glyphCount)) return nullptr;
  }

  // The descriptor the font ends with (a conversion with a mapping gives the descendant a copy).
  if (ZPDict* final = descriptorOf(finalDict)) descriptor = final;
  if (zpFontDescriptorSetDefaults(doc, descriptor, name.c_str(), &bbox) ||
      zpFontDescriptorCopyMetrics(descriptor, rq->existingFont))
    return nullptr;
  // The symbolic flag of the descriptor follows the program too (a Windows Symbol cmap).
  if (symbolic && zpDictPutInt(descriptor, "Flags", 4)) return nullptr;
  if ((entry || rq->markOffDisc) && zpDictPutInt(finalDict, "OffDisc", 1)) return nullptr;
  if (convert && rq->existingFont && (rq->existingFont->kind & ZPFONT_KIND_CID) && rq->existingFont->dict)
    if (ZPObj* tu = zpDictProbe(rq->existingFont->dict, "ToUnicode")) {
      dvkTrace(__FILE__, __LINE__, "Sharing existing ToUnicode dict[%s] from original font '%s'\n", "ToUnicode", name.c_str());
      // Takes the place of the ToUnicode that the conversion wrote, so codes keep the meaning they
      // had in the existing CID font.
      if (zpDictPutKey(finalDict, "ToUnicode", tu)) return nullptr;
    }
  if (entry && !rq->mapping) entry->fontDict = finalDict;

  ZPFont* font = zpFontLoadFromDict(doc, finalDict, nullptr);
  if (!font) return nullptr;
  if (!font->fontFilePath) {
    // Records the path that was asked for, not that of an extracted face, so a font from a
    // collection still names the collection.
    size_t n = path.size() + 1;
    font->fontFilePath = static_cast<char*>(dvkMalloc(n, "zpLoadFontFileFont"));
    if (font->fontFilePath) memcpy(font->fontFilePath, path.c_str(), n);
    font->fontFileKept = 1;
  }
  if (symbolic) font->symbolFlag = 1;
  if (entry) entry->font = font;
  return font;
}

// The bytes go to a temporary file of the document, and the rest is the same as loading from a
// path.
ZPFont* zpLoadFontFileFontFromBytes(const ZPFontLoadRequest* rq, const uint8_t* bytes, size_t size) {
  if (!rq || !rq->doc || !bytes || size == 0) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "zpLoadFontFileFontFromBytes");
    return nullptr;
  }
  char path[ZPFONTFILE_PATH_SIZE];
  if (writeTempFile(rq->doc, bytes, size, path, sizeof path)) return nullptr;
  // A copy, since the caller's request is const. Its path points into the local buffer, which
  // outlives the call below.
  ZPFontLoadRequest fromFile = *rq;
  fromFile.path = path;
  return zpLoadFontFileFont(&fromFile);
}
