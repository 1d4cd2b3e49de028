// Glyph outline extraction: every glyph of each font file given, read by our own readers into a
// glyph outline (TrueType glyf programs through the TrueType glyph reader; CFF programs, bare, in
// an OpenType file or in a face of a collection, through the CFF reader and the Type 2 charstring
// interpreter; Type 1 programs through the raw-font module, which runs them in the interpreter,
// and the Type 1 charstring interpreter), the best of REPEATS passes timed. Prints one line per font:
//   font KIND GLYPHS SECONDS GLYPHS_PER_SECOND
//   bench_glyphs REPEATS FONT...
// A font whose program does not read is reported as "font KIND skipped: why" and left out.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "document/zpdoc.h"
#include "fonts/zpcff.h"
#include "fonts/zpfont.h"
#include "fonts/zprawfont.h"
#include "fonts/zpstoredfont.h"
#include "fonts/zptruetype.h"
#include "fonts/zpttglyph.h"
#include "fonts/zptype1.h"
#include "pdf/zpd.h"
#include "pdf/zpfarray.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfobject.h"
#include "pdf/zpfstream.h"
#include "pdf/zpstring.h"
#include "runtime/diag.h"
#include "runtime/dvkchainbuff.h"
#include "runtime/global.h"
#include "pdf/setup/zpsetup.h"

#ifndef TAVELO_BUILD_TYPE
#define TAVELO_BUILD_TYPE "unknown"
#endif

namespace {

bool optimisedBuild() {
  std::string type = TAVELO_BUILD_TYPE;
  return type == "RelWithDebInfo" || type == "Release";
}

uint32_t be32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
         static_cast<uint32_t>(p[2]) << 8 | p[3];
}
uint16_t be16(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }

// The table of an sfnt face whose directory starts at dirOffset (offsets are from the file start,
// also in a collection); false when absent or outside the file.
bool findTable(const std::vector<uint8_t>& file, size_t dirOffset, const char* tag, size_t* offset,
               size_t* length) {
  if (dirOffset + 12 > file.size()) return false;
  size_t count = be16(&file[dirOffset + 4]);
  for (size_t i = 0; i < count; i++) {
    size_t entry = dirOffset + 12 + 16 * i;
    if (entry + 16 > file.size()) return false;
    if (memcmp(&file[entry], tag, 4) != 0) continue;
    *offset = be32(&file[entry + 8]);
    *length = be32(&file[entry + 12]);
    return *offset <= file.size() && *length <= file.size() - *offset;
  }
  return false;
}

// One timed pass: how many glyphs were outlined.
using Pass = int32_t (*)(void* program, ZPDoc* doc, ZPFontPath* outline);

int32_t trueTypePass(void* p, ZPDoc*, ZPFontPath* outline) {
  auto* program = static_cast<ZPTTProgram*>(p);
  int32_t done = 0;
  for (int32_t g = 0; g < program->numGlyphs; g++) {
    zpStoredFontReset(outline);
    int rc = zpTTGlyphOutline(program, g, outline);
    if (rc == 0 || rc == 73) done++;
  }
  dvkErrorClear();
  return done;
}

int32_t cffPass(void* p, ZPDoc* doc, ZPFontPath* outline) {
  auto* rawFont = static_cast<ZPRawFont*>(p);
  const ZPCffProgram* program = zpCffProgramOf(rawFont);
  int32_t done = 0;
  for (int32_t g = 0; program && g < program->glyphCount; g++) {
    zpStoredFontReset(outline);
    if (program->cidKeyed) {
      if (!rawFont->cidList || g >= rawFont->cidCount) break;
      zpType1GetCharPath(doc, nullptr, rawFont, outline, static_cast<int32_t>(rawFont->cidList[g]), 0);
    } else if (program->glyphNames && program->glyphNames[g]) {
      zpType1GetGlyphPath(doc, nullptr, rawFont, outline, program->glyphNames[g]);
    } else {
      continue;
    }
    // Only glyphs that drew count, so a look-up that draws nothing cannot pass for speed.
    if (outline->firstSegment) done++;
  }
  dvkErrorClear();
  return done;
}

// A raw font of the CFF bytes (CID-keyed programs get the CID kind their glyph look-up needs);
// NULL when the program does not read.
ZPRawFont* readCff(ZPDoc* doc, const uint8_t* bytes, size_t n, const char** kind) {
  ZPRawFont* rawFont = zpRawFontAlloc(doc, ZPRAW_KIND_TYPE1C, "bench cff font");
  if (!rawFont) return nullptr;
  if (zpCffParseBytes(doc, nullptr, bytes, n, nullptr, rawFont) != 0 || !zpCffProgramOf(rawFont)) {
    zpRawFontFree(rawFont);
    return nullptr;
  }
  bool cid = zpCffProgramOf(rawFont)->cidKeyed;
  if (cid) rawFont->kind = ZPRAW_KIND_CIDTYPE0;
  *kind = cid ? "cff-cid" : "cff";
  return rawFont;
}

// A Type 1 program and the glyph names of its CharStrings, gathered before the timing.
struct Type1Program {
  ZPRawFont* rawFont;
  std::vector<const char*> names;
};

int32_t type1Pass(void* p, ZPDoc* doc, ZPFontPath* outline) {
  auto* program = static_cast<Type1Program*>(p);
  int32_t done = 0;
  for (const char* name : program->names) {
    zpStoredFontReset(outline);
    zpType1GetGlyphPath(doc, nullptr, program->rawFont, outline, name);
    if (outline->firstSegment) done++;
  }
  dvkErrorClear();
  return done;
}

// The Type 1 program (a PFA with a binary eexec part, as the URW .t1 files are) embedded as a
// document embeds it: a simple font whose descriptor has it as a FontFile stream with Length1
// (the clear part, through "eexec" and its line end) and Length2; the raw-font module reads it.
// The record belongs to the document; NULL when the program does not read.
ZPRawFont* readType1(ZPDoc* doc, const std::vector<uint8_t>& file) {
  const char* text = reinterpret_cast<const char*>(file.data());
  size_t clear = 0;
  for (size_t i = 0; i + 5 <= file.size() && !clear; i++)
    if (memcmp(text + i, "eexec", 5) == 0) clear = i + 5;
  while (clear && clear < file.size() && (file[clear] == '\r' || file[clear] == '\n')) clear++;
  if (!clear) return nullptr;
  ZPDict* fileDict = zpDictCreate(doc);
  if (!fileDict) return nullptr;
  zpDictPutInt64(fileDict, "Length1", static_cast<int64_t>(clear));
  zpDictPutInt64(fileDict, "Length2", static_cast<int64_t>(file.size() - clear));
  zpDictPutInt(fileDict, "Length3", 0);
  ZPString* data = zpStringCreate(nullptr, text, file.size());
  uint32_t ref = 0;
  ZPStream* stream = data ? zpStreamCreateFromData(doc, fileDict, data, nullptr, &ref) : nullptr;
  if (!stream) return nullptr;
  ZPDict* descriptor = zpDictCreate(doc);
  ZPDict* fontDict = zpDictCreate(doc);
  if (!descriptor || !fontDict) return nullptr;
  zpDictPutName(descriptor, "Type", "FontDescriptor");
  zpDictPutName(descriptor, "FontName", "BenchFont");
  zpDictPutInt(descriptor, "Flags", 32);
  zpDictPutRef(descriptor, "FontFile", ref);
  zpDictPutName(fontDict, "Type", "Font");
  zpDictPutName(fontDict, "Subtype", "Type1");
  zpDictPutName(fontDict, "BaseFont", "BenchFont");
  zpDictPutDict(fontDict, "FontDescriptor", descriptor);
  ZPFont* font = zpFontLoadFromDict(doc, fontDict, nullptr);
  ZPRawFont* rawFont = font ? zpRawFontCreate(font, nullptr) : nullptr;
  // A program found on the system instead would time another font.
  return rawFont && rawFont->kind == ZPRAW_KIND_TYPE1 && !rawFont->borrowed && rawFont->charStrings ? rawFont : nullptr;
}

void timeFont(const char* path, int repeats) {
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const char* base = strrchr(path, '/') ? strrchr(path, '/') + 1 : path;
  if (file.size() < 12) {
    printf("%s - skipped: not readable\n", base);
    return;
  }
  ZPDoc* doc = zpDocCreate();
  DVKChain* pool = dvkChainCreate(1 << 16);
  ZPFontPath* outline = doc && pool ? zpFontPathCreate(doc, pool) : nullptr;
  if (!outline) {
    printf("%s - skipped: no memory\n", base);
    free(outline);
    if (pool) dvkChainFree(pool);
    zpDocClose(doc);
    return;
  }

  // The face: the first of a collection.
  size_t dir = 0;
  if (memcmp(file.data(), "ttcf", 4) == 0) dir = be32(&file[12]);
  size_t cffOffset = 0, cffLength = 0, glyfOffset = 0, glyfLength = 0;
  ZPTTProgram* tt = nullptr;
  ZPRawFont* cff = nullptr;
  const char* kind = nullptr;
  Pass pass = nullptr;
  void* program = nullptr;
  if (findTable(file, dir, "glyf", &glyfOffset, &glyfLength)) {
    tt = zpTTProgramOpen(file.data(), file.size(), 0, 1);
    kind = "truetype";
    pass = trueTypePass;
    program = tt;
  } else if (findTable(file, dir, "CFF ", &cffOffset, &cffLength)) {
    cff = readCff(doc, &file[cffOffset], cffLength, &kind);
  } else if (file[0] == 1 && file[1] == 0) {
    cff = readCff(doc, file.data(), file.size(), &kind);
  }
  Type1Program type1{nullptr, {}};
  if (cff) {
    pass = cffPass;
    program = cff;
  } else if (!tt && file.size() > 2 && file[0] == '%' && file[1] == '!') {
    type1.rawFont = readType1(doc, file);
    for (ZPDictEntry* e = type1.rawFont ? zpDictFirstEntry(type1.rawFont->charStrings) : nullptr; e;
         e = zpDictNextEntry(e))
      type1.names.push_back(e->key);
    if (!type1.names.empty()) {
      kind = "type1";
      pass = type1Pass;
      program = &type1;
    }
  }
  if (!program) {
    printf("%s - skipped: %s\n", base, dvkErrorGetCode() ? dvkErrorGetMessage() : "no reader for the program");
  } else {
    double best = 0;
    int32_t glyphs = 0;
    for (int r = 0; r < repeats; r++) {
      auto start = std::chrono::steady_clock::now();
      glyphs = pass(program, doc, outline);
      double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      if (r == 0 || seconds < best) best = seconds;
    }
    printf("%s %s %d %.6f %.0f\n", base, kind, glyphs, best, best > 0 ? glyphs / best : 0.0);
  }
  dvkErrorClear();
  zpTTProgramFree(tt);
  zpRawFontFree(cff);
  free(outline);
  dvkChainFree(pool);
  zpDocClose(doc);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    fprintf(stderr, "usage: %s REPEATS FONT...\n", argv[0]);
    return 2;
  }
  if (!optimisedBuild()) {
    fprintf(stderr, "bench_glyphs: a %s build; benchmarks time the optimised build\n", TAVELO_BUILD_TYPE);
    return 2;
  }
  int repeats = atoi(argv[1]);
  if (repeats < 1) repeats = 1;
  dvkGlobalInitKeys();
  dvkGlobalCreate();
  if (zpdInit() != 0) {
    fprintf(stderr, "bench_glyphs: the engine context did not start\n");
    return 1;
  }
  for (int i = 2; i < argc; i++) timeFont(argv[i], repeats);
  zpdTerm();
  return 0;
}
