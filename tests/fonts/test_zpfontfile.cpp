// Fonts from font files: loading an installed TrueType or OpenType file as a Type 0 or simple font
// of a document, the face of a collection written as a stand-alone file, the ToUnicode CMaps of
// converted fonts, subset tags and descriptor defaults.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "document/doc_testutil.h"
#include "fonts/zpcffrecords.h"
#include "fonts/zpcidfont.h"
#include "fonts/zpfont.h"
#include "fonts/zpfontfile.h"
#include "fonts/zpfontlist.h"
#include "fonts/zpsysfonts.h"
#include "fonts/zpglyphnames.h"
#include "fonts/zptruetype.h"
#include "fonts/zpunicode.h"
#include "pdf/zpfarray.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfobject.h"
#include "pdf/zpfstream.h"
#include "runtime/dvkbuffer.h"
#include "tool_testutil.h"
#include "fonts/zpdocfonts.h"

namespace {

const char kDejaVu[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char kNotoCjk[] = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";

uint32_t be32(const std::string& b, size_t at) {
  return static_cast<uint32_t>(static_cast<uint8_t>(b[at])) << 24 | static_cast<uint8_t>(b[at + 1]) << 16 |
         static_cast<uint8_t>(b[at + 2]) << 8 | static_cast<uint8_t>(b[at + 3]);
}
uint16_t be16(const std::string& b, size_t at) {
  return static_cast<uint16_t>(static_cast<uint8_t>(b[at]) << 8 | static_cast<uint8_t>(b[at + 1]));
}

std::string nameOf(ZPDict* dict, const char* key) {
  ZPObj* v = dict ? zpDictProbe(dict, key) : nullptr;
  return v && v->kind == ZPOBJ_NAME ? zpNameGetStr(v->payload.name) : "";
}

int intOf(ZPDict* dict, const char* key) {
  ZPObj* v = dict ? zpDictProbe(dict, key) : nullptr;
  return v && v->kind == ZPOBJ_INT ? static_cast<int>(v->payload.i) : -99999;
}

// The decoded bytes of a stream entry.
std::string streamText(ZPDict* dict, const char* key) {
  ZPObj* v = dict ? zpDictProbe(dict, key) : nullptr;
  if (!v || v->kind != ZPOBJ_STREAM) return "";
  size_t n = 0;
  uint8_t* bytes = loadFontToBuffer(v->payload.stream, nullptr, &n);
  std::string text(reinterpret_cast<char*>(bytes), n);
  free(bytes);
  return text;
}

class FontFile : public MemDocTest {
 protected:
  // An installed-font entry for a file (its name read from the file).
  ZPFontListEntry entryFor(const char* path, uint32_t face = 0) {
    ZPFontListEntry e{};
    char* name = nullptr;
    int symbolic = 0;
    EXPECT_EQ(zpFontFileGetNames(path, &name, nullptr, nullptr, static_cast<int32_t>(face), &symbolic), 0) << path;
    snprintf(e.name, sizeof e.name, "%s", name ? name : "");
    free(name);
    e.filePath = const_cast<char*>(path);
    e.faceIndex = face;
    e.symbolic = static_cast<uint32_t>(symbolic);
    return e;
  }

  ZPFont* load(ZPFontListEntry* entry, bool keepSimple = false) {
    ZPFontLoadRequest rq{};
    rq.doc = m.doc;
    rq.list = entry;
    rq.index = 0;
    rq.keepSimple = keepSimple;
    return zpLoadFontFileFont(&rq);
  }
};

TEST_F(FontFile, TrueTypeBecomesAType0FontWithIdentityEncodingWidthsAndToUnicode) {
  ZPFontListEntry entry = entryFor(kDejaVu);
  ZPFont* font = load(&entry);
  ASSERT_NE(font, nullptr) << dvkErrorGetMessage();
  ZPDict* type0 = font->dict;
  EXPECT_EQ(nameOf(type0, "Subtype"), "Type0");
  EXPECT_EQ(nameOf(type0, "Encoding"), "Identity-H");
  EXPECT_EQ(nameOf(type0, "BaseFont"), "DejaVu Sans");
  EXPECT_EQ(intOf(type0, "OffDisc"), 1);
  EXPECT_NE(zpDictGetID(type0), 0u);
  ZPDict* cid = zpFontDictGetDescendant(type0);
  ASSERT_NE(cid, nullptr);
  EXPECT_EQ(nameOf(cid, "Subtype"), "CIDFontType2");
  ZPDict* info = zpDictProbeDict(cid, "CIDSystemInfo");
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(intOf(info, "Supplement"), 0);
  EXPECT_NE(zpDictProbe(cid, "CIDToGIDMap"), nullptr);
  EXPECT_NE(zpDictProbe(cid, "W"), nullptr);
  ZPDict* descriptor = zpDictProbeDict(cid, "FontDescriptor");
  ASSERT_NE(descriptor, nullptr);
  EXPECT_EQ(intOf(descriptor, "Flags"), 32);
  EXPECT_FALSE(streamText(descriptor, "FontFile2").empty());
  EXPECT_NE(streamText(type0, "ToUnicode").find("beginbfchar"), std::string::npos);
  EXPECT_EQ(font->kind & ZPFONT_KIND_CID, ZPFONT_KIND_CIDTYPE2);

  // The widths the font reads are the program's: "A" of DejaVu Sans is 684 thousandths.
  int missing = 0, zero = 0;
  EXPECT_EQ(zpCidFontGetWidth(font, 'A', &missing, &zero), 684);
  // The entry keeps the font: a second load gives the same one.
  EXPECT_EQ(entry.font, font);
  EXPECT_EQ(load(&entry), font);
}

TEST_F(FontFile, SymbolicFontStaysSimpleWithFlags4AndNoEncoding) {
  TempDir dir;
  std::string path = dir.file("symbol.ttf");
  if (run("/usr/bin/python3 " + q(testFile("fonts/make_symbol_font.py")) + " " + q(path)).status != 0)
    GTEST_SKIP() << "fontTools is needed";
  ZPFontListEntry entry = entryFor(path.c_str());
  EXPECT_EQ(entry.symbolic, 1u);
  ZPFont* font = load(&entry);
  ASSERT_NE(font, nullptr) << dvkErrorGetMessage();
  EXPECT_EQ(nameOf(font->dict, "Subtype"), "TrueType");
  EXPECT_EQ(zpDictProbe(font->dict, "Encoding"), nullptr);
  ZPDict* descriptor = zpDictProbeDict(font->dict, "FontDescriptor");
  EXPECT_EQ(intOf(descriptor, "Flags"), 4);
  // The symbol cmap's glyphs give the widths: "square" (700) at code 0x41.
  EXPECT_EQ(intOf(font->dict, "FirstChar"), 0x41);
  int found = 0;
  EXPECT_EQ(zpFontGetTableWidth(font, 0x41, &found), 700);
}

TEST_F(FontFile, KeepSimpleGivesWinAnsiTrueTypeWithRoundedWidths) {
  ZPFontListEntry entry = entryFor("/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf");
  ZPFont* font = load(&entry, true);
  ASSERT_NE(font, nullptr) << dvkErrorGetMessage();
  EXPECT_EQ(nameOf(font->dict, "Subtype"), "TrueType");
  EXPECT_EQ(nameOf(font->dict, "Encoding"), "WinAnsiEncoding");
  // The space is 569 of 2048 units: 277.8, and 278 is what a reader must see.
  int found = 0;
  EXPECT_EQ(zpFontGetTableWidth(font, ' ', &found), 278);
  EXPECT_EQ(zpFontGetTableWidth(font, 'A', &found), 667);
}

TEST_F(FontFile, OpenTypeCffFaceOfACollectionBecomesACidType0Font) {
  if (!exists(kNotoCjk)) GTEST_SKIP() << "fonts-noto-cjk is needed";
  ZPFontListEntry entry = entryFor(kNotoCjk, 2);
  ZPFont* font = load(&entry);
  ASSERT_NE(font, nullptr) << dvkErrorGetMessage();
  ZPDict* cid = zpFontDictGetDescendant(font->dict);
  ASSERT_NE(cid, nullptr);
  EXPECT_EQ(nameOf(cid, "Subtype"), "CIDFontType0");
  ZPDict* descriptor = zpDictProbeDict(cid, "FontDescriptor");
  ZPObj* file3 = zpDictProbe(descriptor, "FontFile3");
  ASSERT_TRUE(file3 && file3->kind == ZPOBJ_STREAM);
  EXPECT_EQ(nameOf(zpStreamGetDict(file3->payload.stream), "Subtype"), "CIDFontType0C");
  // The ToUnicode map is the identity map named for the font, spaces as hyphens.
  std::string toUnicode = streamText(font->dict, "ToUnicode");
  EXPECT_NE(toUnicode.find("/CMapName /Noto-Sans-CJK-"), std::string::npos) << toUnicode.substr(0, 400);
  EXPECT_NE(toUnicode.find("-UCS def"), std::string::npos);
  EXPECT_EQ(toUnicode.find("<D800>"), std::string::npos);
  // The descriptor's box is the program's, not the default.
  ZPObj* box = zpDictProbe(descriptor, "FontBBox");
  ASSERT_TRUE(box && box->kind == ZPOBJ_ARRAY);
  EXPECT_NE(zpArrayGet(box->payload.array, 2)->payload.i, 1247);
}

TEST_F(FontFile, ExplicitPathWithAMappingKeepsOnlyTheMappedCharacters) {
  const char* path = "/usr/share/fonts/opentype/urw-base35/C059-Roman.otf";
  if (!exists(path)) GTEST_SKIP() << "fonts-urw-base35 is needed";
  ZPFontCharMapping mapping[2] = {};
  mapping[0].values[0] = 'A';
  mapping[1].values[0] = 'B';
  for (int markOffDisc : {0, 1}) {
    SCOPED_TRACE(markOffDisc);
    ZPFontLoadRequest rq{};
    rq.doc = m.doc;
    rq.path = path;
    rq.markOffDisc = static_cast<uint8_t>(markOffDisc);
    rq.mapping = mapping;
    rq.mappingCount = 2;
    ZPFont* font = zpLoadFontFileFont(&rq);
    ASSERT_NE(font, nullptr) << dvkErrorGetMessage();
    EXPECT_EQ(nameOf(font->dict, "BaseFont"), "C059-Roman");
    EXPECT_EQ(intOf(font->dict, "OffDisc"), markOffDisc ? 1 : -99999);
    ZPDict* cid = zpFontDictGetDescendant(font->dict);
    ZPDict* descriptor = zpDictProbeDict(cid, "FontDescriptor");
    EXPECT_EQ(intOf(descriptor, "Flags"), 32);
    std::string program = streamText(descriptor, "FontFile3");
    ZPCffFont* record = zpType1cLoadFontFile(reinterpret_cast<const uint8_t*>(program.data()), program.size(), nullptr);
    ASSERT_NE(record, nullptr) << dvkErrorGetMessage();
    EXPECT_TRUE(record->cidKeyed);
    EXPECT_EQ(record->glyphCount, 3);  // .notdef, A and B
    zpType1cFontFileFree(record);
    int missing = 0, zero = 0;
    EXPECT_EQ(zpCidFontGetWidth(font, 'A', &missing, &zero), 722);
    EXPECT_EQ(missing, 0);
  }
}

TEST_F(FontFile, ReplacingAnExistingFontKeepsItsNameAndDescriptorMetrics) {
  m.define("old", "<< /Type /Font /Subtype /TrueType /BaseFont /Old#20Sans /FirstChar 32 /LastChar 33 "
                  "/Widths [111 222] /FontDescriptor << /Type /FontDescriptor /FontName /Old#20Sans /Flags 34 "
                  "/Ascent 718 /Descent -207 /ItalicAngle 0 /FontBBox [0 -200 900 800] >> >>");
  ZPFont* existing = zpFontLoadFromDict(m.doc, m.dict("old"), nullptr);
  ASSERT_NE(existing, nullptr) << dvkErrorGetMessage();
  struct Case {
    bool convertAlways;
    const char* subtype;
  } cases[] = {{false, "TrueType"}, {true, "Type0"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.subtype);
    ZPFontLoadRequest rq{};
    rq.doc = m.doc;
    rq.path = kDejaVu;
    rq.existingFont = existing;
    rq.convertAlways = c.convertAlways;
    rq.rangeFromExisting = 1;
    ZPFont* font = zpLoadFontFileFont(&rq);
    ASSERT_NE(font, nullptr) << dvkErrorGetMessage();
    EXPECT_EQ(nameOf(font->dict, "Subtype"), c.subtype);
    EXPECT_EQ(nameOf(font->dict, "BaseFont"), "Old Sans");
    ZPDict* descriptor = zpDictProbeDict(c.convertAlways ? zpFontDictGetDescendant(font->dict) : font->dict, "FontDescriptor");
    EXPECT_EQ(intOf(descriptor, "Flags"), 34);
    EXPECT_EQ(intOf(descriptor, "Ascent"), 718);
    if (!c.convertAlways) {
      // The range and the widths are the existing font's.
      EXPECT_EQ(intOf(font->dict, "FirstChar"), 32);
      EXPECT_EQ(intOf(font->dict, "LastChar"), 33);
      int found = 0;
      EXPECT_EQ(zpFontGetTableWidth(font, 33, &found), 222);
    }
  }
}

TEST_F(FontFile, MissingOrBrokenFilesFailWithAnError) {
  TempDir dir;
  std::string junk = dir.file("junk.ttf");
  writeFile(junk, std::string(200, 'x'));
  for (const std::string& path : {dir.file("none.ttf"), junk}) {
    SCOPED_TRACE(path);
    ZPFontListEntry entry{};
    snprintf(entry.name, sizeof entry.name, "Broken");
    entry.filePath = const_cast<char*>(path.c_str());
    dvkErrorClear();
    EXPECT_EQ(load(&entry), nullptr);
    EXPECT_NE(dvkErrorGetCode(), 0);
  }
}

// ---- Collections ----------------------------------------------------------------------------------

TEST(FontFileCollection, FaceTwoIsWrittenAsAStandAloneFontThatFontToolsReads) {
  if (!exists(kNotoCjk)) GTEST_SKIP() << "fonts-noto-cjk is needed";
  ScopedGlobal global;
  char out[ZPFONTFILE_PATH_SIZE];
  ASSERT_EQ(extractTruetypeCollectionFont(out, kNotoCjk, 2), 0) << dvkErrorGetMessage();
  std::string face = readFile(out), ttc = readFile(kNotoCjk);
  // Each table holds the bytes the collection's face 2 directory names.
  uint32_t dir = be32(ttc, 12 + 4 * 2);
  uint16_t tables = be16(ttc, dir + 4);
  ASSERT_EQ(be16(face, 4), tables);
  for (uint16_t i = 0; i < tables; ++i) {
    std::string tag = face.substr(12 + 16 * i, 4);
    if (tag == "head") continue;  // its whole-file checksum is the new file's
    uint32_t at = be32(face, 12 + 16 * i + 8), length = be32(face, 12 + 16 * i + 12);
    for (uint16_t j = 0; j < tables; ++j) {
      if (ttc.substr(dir + 12 + 16 * j, 4) != tag) continue;
      EXPECT_EQ(face.substr(at, length), ttc.substr(be32(ttc, dir + 12 + 16 * j + 8), length)) << tag;
    }
  }
  uint32_t sum = 0;
  for (size_t i = 0; i + 4 <= face.size(); i += 4) sum += be32(face, i);
  EXPECT_EQ(sum, 0xB1B0AFBAu);
  if (have("ttx")) {
    ToolRun r = run("ttx -l " + q(out));
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out.find("WARNING"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("CFF "), std::string::npos) << r.out;
  }
  unlink(out);
}

TEST(FontFileCollection, MalformedCollectionsAreRefused) {
  ScopedGlobal global;
  auto u32 = [](uint32_t v) {
    return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                       static_cast<char>(v)};
  };
  auto u16 = [](uint32_t v) { return std::string{static_cast<char>(v >> 8), static_cast<char>(v)}; };
  // A well-formed one-face collection: one table "abcd" of 4 bytes.
  std::string good = "ttcf" + u32(0x10000) + u32(1) + u32(16) + u32(0x10000) + u16(1) + u16(16) + u16(0) + u16(0) +
                     "abcd" + u32(0) + u32(44) + u32(4) + "DATA";
  struct Case {
    const char* what;
    std::string bytes;
    int32_t face;
    int expected;
  } cases[] = {
      {"good", good, 0, 0},
      {"face past the count", good, 1, DVK_ERR_OUT_OF_RANGE},
      {"negative face", good, -1, DVK_ERR_OUT_OF_RANGE},
      {"truncated header", good.substr(0, 10), 0, DVK_ERR_PARSING},
      {"directory past the end", good.substr(0, 12) + u32(4000) + good.substr(16), 0, DVK_ERR_PARSING},
      {"too many tables", good.substr(0, 20) + u16(60000) + good.substr(22), 0, DVK_ERR_PARSING},
      {"table past the end", good.substr(0, 36) + u32(40) + u32(0x7FFFFFFF) + "DATA", 0, DVK_ERR_PARSING},
      {"not a collection", "true" + good.substr(4), 0, DVK_ERR_PARSING},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    uint8_t* out = nullptr;
    size_t n = 0;
    EXPECT_EQ(zpTTCExtractFace(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size(), c.face, &out, &n),
              c.expected);
    if (c.expected == 0) {
      ASSERT_NE(out, nullptr);
      std::string face(reinterpret_cast<char*>(out), n);
      EXPECT_EQ(face.substr(0, 6), u32(0x10000) + u16(1));
      EXPECT_EQ(be32(face, 12 + 8), 28u);  // the table follows the one-record directory
      EXPECT_EQ(face.substr(28, 4), "DATA");
    } else {
      EXPECT_EQ(out, nullptr);
    }
    free(out);
  }
}

TEST(FontFileCollection, CollectionAndCffTests) {
  EXPECT_TRUE(zpFontFileIsCollection("/a/b.ttc", 0));
  EXPECT_TRUE(zpFontFileIsCollection("/a/B.TTC", 0));
  EXPECT_TRUE(zpFontFileIsCollection("/a/b.ttf", 2));
  EXPECT_FALSE(zpFontFileIsCollection("/a/b.ttf", 0));
  EXPECT_FALSE(zpFontFileIsOpenTypeCFF(kDejaVu, 0));
  EXPECT_FALSE(zpFontFileIsOpenTypeCFF("/no/such/file.otf", 0));
  if (exists(kNotoCjk)) {
    EXPECT_TRUE(zpFontFileIsOpenTypeCFF(kNotoCjk, 2));
    EXPECT_FALSE(zpFontFileIsOpenTypeCFF(kNotoCjk, 400));
  }
}

// ---- CMaps, names and descriptors -------------------------------------------------------------------

// The ToUnicode map of converted TrueType fonts reads codes below 256 as the CIDToGIDMap chose
// their glyphs: through the Unicode value of the WinAnsiEncoding name, the code itself where
// WinAnsiEncoding has none.
TEST(FontFileCMaps, WinAnsiCMapAgreesWithTheGlyphNamesOfWinAnsiEncoding) {
  ScopedGlobal global;
  char path[1024];
  ASSERT_EQ(zpFontFileCMapPath("dravik-winansii", path, sizeof path), 0);
  std::string text = readFile(path);
  // The bfchar lines: "<CODE> <UNICODE>" alone on a line.
  std::regex pair("<([0-9A-F]{4})> <([0-9A-F]{4})>");
  std::map<uint32_t, uint32_t> map;
  std::istringstream lines(text);
  std::smatch match;
  for (std::string line; std::getline(lines, line);)
    if (std::regex_match(line, match, pair)) map[std::stoul(match[1], nullptr, 16)] = std::stoul(match[2], nullptr, 16);
  ASSERT_EQ(map.size(), 256u);
  for (uint32_t code = 0; code < 256; ++code) {
    const char* name = zpEncodingGlyphName(static_cast<int>(code), ZP_ENC_COLUMN_WINANSI);
    uint32_t expected = code, u = 0;
    if (name && zpGlyphNameToUnicode(name, &u, 1, 0) == 1) expected = u;
    EXPECT_EQ(map[code], expected) << "code " << code << " " << (name ? name : "(none)");
  }
  // Above 255, the identity, in ranges that stay inside one high byte and skip the surrogates.
  EXPECT_NE(text.find("<0100> <01FF> <0100>"), std::string::npos);
  EXPECT_NE(text.find("<FF00> <FFFF> <FF00>"), std::string::npos);
  EXPECT_EQ(text.find("<D800>"), std::string::npos);
}

TEST_F(FontFile, CMapFileStreamsReadWholeFilesAndMissingOnesFail) {
  ZPStream* s = zpDocCMapFileStream(m.doc, "dravik-winansii", 0);
  ASSERT_NE(s, nullptr) << dvkErrorGetMessage();
  EXPECT_NE(zpStreamGetID(s), 0u);
  TempDir dir;
  std::string empty = dir.file("empty");
  writeFile(empty, "");
  for (const std::string& path : {dir.file("missing"), empty}) {
    dvkErrorClear();
    EXPECT_EQ(zpDocCMapFileStream(m.doc, path.c_str(), 1), nullptr);
    EXPECT_EQ(dvkErrorGetCode(), DVK_ERR_OPEN_FAILED);
    EXPECT_NE(std::string(dvkErrorGetMessage()).find(path), std::string::npos);
  }
}

TEST_F(FontFile, UniqueNamesGetSixRandomCapitalsAndTheOldNameIsRecorded) {
  ZPDict* font = zpDictCreate(m.doc);
  ZPDict* descriptor = zpDictCreate(m.doc);
  ASSERT_EQ(zpDictPutName(font, "BaseFont", "ABCDEF+Old Name"), 0);
  std::set<std::string> seen;
  for (int i = 0; i < 5; ++i) {
    ASSERT_EQ(zpFontMakeUniqueName(m.doc, font, descriptor, "ABCDEF+Old Name", 1), 0);
    std::string name = nameOf(font, "BaseFont");
    EXPECT_TRUE(std::regex_match(name, std::regex("[A-Z]{6}\\+Old Name"))) << name;
    EXPECT_EQ(nameOf(descriptor, "FontName"), name);
    seen.insert(name);
  }
  EXPECT_GT(seen.size(), 1u);
  ASSERT_EQ(zpDocFonts(m.doc)->fontNameChangeCount, 5);
  auto* renames = reinterpret_cast<ZPFontRename*>(dvkBufferGetData(zpDocFonts(m.doc)->fontNameChanges));
  EXPECT_EQ(renames[0].fontDict, font);
  EXPECT_STREQ(renames[0].oldName, "ABCDEF+Old Name");
}

TEST_F(FontFile, DescriptorDefaultsFollowTheName) {
  struct Case {
    const char* name;
    int flags;
    float angle;
  } cases[] = {{"Arial", 32, 0}, {"Wingdings 2", 4, 0}, {"Times Italic", 32, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ZPDict* d = zpDictCreate(m.doc);
    ASSERT_EQ(zpFontDescriptorSetDefaults(m.doc, d, c.name, nullptr), 0);
    EXPECT_EQ(intOf(d, "Flags"), c.flags);
    ZPObj* angle = zpDictProbe(d, "ItalicAngle");
    ASSERT_NE(angle, nullptr);
    EXPECT_EQ(angle->kind == ZPOBJ_REAL ? angle->payload.f : static_cast<float>(angle->payload.i), c.angle);
    EXPECT_EQ(intOf(d, "Ascent"), 845);
    EXPECT_EQ(intOf(d, "Descent"), -250);
    ZPObj* box = zpDictProbe(d, "FontBBox");
    ASSERT_TRUE(box && box->kind == ZPOBJ_ARRAY);
    EXPECT_EQ(zpArrayGet(box->payload.array, 0)->payload.i, -124);
    EXPECT_EQ(zpArrayGet(box->payload.array, 2)->payload.i, 1247);
  }
}

}  // namespace
