#include <gtest/gtest.h>
#include <filesystem>
#include <string>
#include <vector>
#include "document/zpdoc.h"
#include "fonts/zpcmap.h"
#include "pdf/zpd.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfilefeed.h"
#include "pdf/zpfstream.h"
#include "pdf/zpparsecontext.h"
#include "pdf/zpsettings.h"
#include "pdf/zpstring.h"
#include "runtime/diag.h"
#include "pdf/setup/zpsetup.h"
#include "testutil.h"
#include "tool_testutil.h"

namespace {

const char* kPopplerCMaps = "/usr/share/poppler/cMap";

// The frame of a CMap program around its blocks, as producers write it.
std::string cmapProgram(const std::string& blocks, const std::string& before = "") {
  return "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n" + before +
         "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
         "/CMapName /Test-UCS def\n/CMapType 2 def\n" +
         blocks + "\nendcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
}

class CMapsTest : public ::testing::Test {
 protected:
  ScopedGlobal global;
  ZPDoc* doc = nullptr;
  std::vector<ZPCMap*> owned;

  void SetUp() override {
    ASSERT_EQ(zpdInit(), 0);
    doc = zpDocCreate();
    ASSERT_NE(doc, nullptr);
    dvkErrorClear();
  }
  void TearDown() override {
    for (ZPCMap* cmap : owned) zpCMapFree(cmap);
    zpDocFreeCMaps(doc);
    zpDocClose(doc);
    zpdTerm();
  }

  // The CMap of a program read as an embedded stream (freed at the end of the test).
  ZPCMap* read(const std::string& text) {
    ZPStream* stream = zpStreamCreate(doc, nullptr);
    zpStreamSetFeed(stream, zpMemFeedCreate(zpStringCreate(nullptr, text.data(), text.size()), 1));
    ZPCMap* cmap = zpCMapReadStream(doc->file.parseContext, stream);
    zpStreamCloseFeeds(stream);
    zpStreamFree(stream);
    if (cmap) owned.push_back(cmap);
    return cmap;
  }
  // The same read from a file as it goes, so that the interpreter reads every block.
  ZPCMap* readFromFile(const std::string& path) {
    ZPStream* stream = zpStreamCreate(doc, nullptr);
    zpStreamSetFeed(stream, zpFileFeedCreate(path.c_str(), 0, -1));
    ZPCMap* cmap = zpCMapReadStream(doc->file.parseContext, stream);
    zpStreamCloseFeeds(stream);
    zpStreamFree(stream);
    if (cmap) owned.push_back(cmap);
    return cmap;
  }
  ZPCMap* load(const char* name) {
    ZPCMap* cmap = zpCMapLoad(doc, name);
    if (cmap) owned.push_back(cmap);
    return cmap;
  }
};

// The values of a code as one vector.
std::vector<uint32_t> lookup(ZPCMap* cmap, uint32_t code) {
  uint32_t out[16];
  int n = zpCMapLookup(cmap, nullptr, out, 16, code);
  return std::vector<uint32_t>(out, out + n);
}

using V = std::vector<uint32_t>;

// Two CMaps hold the same ranges and mappings, in the same order, and the same parent.
void expectSameCMap(const ZPCMap* a, const ZPCMap* b, const std::string& what) {
  SCOPED_TRACE(what);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(a->wmode, b->wmode);
  EXPECT_EQ(a->parent, b->parent);
  ASSERT_EQ(a->rangeCount, b->rangeCount);
  for (int32_t i = 0; i < a->rangeCount; ++i) {
    EXPECT_EQ(a->ranges[i].low, b->ranges[i].low) << i;
    EXPECT_EQ(a->ranges[i].high, b->ranges[i].high) << i;
    EXPECT_EQ(a->rangeBytes[i], b->rangeBytes[i]) << i;
  }
  ASSERT_EQ(a->mappingCount, b->mappingCount);
  for (int32_t i = 0; i < a->mappingCount; ++i) {
    const ZPCMapEntry &x = a->mappings[i], &y = b->mappings[i];
    ASSERT_EQ(x.kind, y.kind) << i;
    ASSERT_EQ(x.low, y.low) << i;
    ASSERT_EQ(x.high, y.high) << i;
    if (x.kind == ZP_CMAP_STRING) {
      ASSERT_EQ(std::string(x.payload.string->bytes, x.payload.string->length),
                std::string(y.payload.string->bytes, y.payload.string->length))
          << i;
    } else if (x.kind == ZP_CMAP_NAME) {
      ASSERT_EQ(x.payload.name, y.payload.name) << i;
    } else {
      ASSERT_EQ(x.payload.value, y.payload.value) << i;
    }
  }
}

}  // namespace

// ---- Embedded CMaps --------------------------------------------------------------------------------

TEST_F(CMapsTest, ToUnicodeBlocksMapCodesToValuesTextsAndSpaces) {
  ZPCMap* cmap = read(cmapProgram(
      "1 begincodespacerange <00> <FF> endcodespacerange\n"
      "3 beginbfchar <10> <0058> <11> <FFFD> <12> /bullet endbfchar\n"
      "1 beginnotdefrange <00> <0F> 0 endnotdefrange\n"
      "2 beginbfchar <13> <00660069> <14> <D835DC9C> endbfchar\n"
      "4 beginbfrange <01> <03> <0041> <04> <06> <00660066> <07> <09> [<0031> <003300330033>]\n"
      "<0A> <0B> [/x /y] endbfrange\n"));
  ASSERT_NE(cmap, nullptr) << dvkErrorGetMessage();
  struct Case {
    uint32_t code;
    V values;
  } cases[] = {
      {0x01, {0x41}}, {0x02, {0x42}}, {0x03, {0x43}},                               // range to a value
      {0x04, {0x66, 0x66}}, {0x05, {0x66, 0x67}}, {0x06, {0x66, 0x68}},             // range to texts
      {0x07, {0x31}}, {0x08, {0x33, 0x33, 0x33}}, {0x09, {0x09}},                   // range to texts
      {0x0A, {0x20}}, {0x0B, {0x20}},                                               // glyph names
      {0x10, {0x58}}, {0x11, {0x11}}, {0x12, {0x20}},                               // U+FFFD reads as the code
      {0x13, {0x66, 0x69}}, {0x14, {0xD835, 0xDC9C}},                               // after the notdef block
      {0x20, {0x20}},                                                               // unmapped: the code
  };
  for (const Case& c : cases) EXPECT_EQ(lookup(cmap, c.code), c.values) << "code " << c.code;
  uint32_t out[4];
  EXPECT_EQ(zpCMapLookupRaw(cmap, nullptr, out, 4, 0x20), 0);
  EXPECT_EQ(zpCMapCovers(cmap, 0x13), 1);
  EXPECT_EQ(zpCMapCovers(cmap, 0x40), 0);
  EXPECT_EQ(zpCMapIsUnicodeOrdering(cmap), 1);
  EXPECT_EQ(zpCMapGetWMode(cmap), 0);
  // The frame's dictionary holds what the program defined.
  ZPObj* name = zpDictProbe(zpCMapGetDict(cmap), "CMapName");
  ASSERT_NE(name, nullptr);
  EXPECT_STREQ(zpNameGetStr(name->payload.name), "Test-UCS");
}

TEST_F(CMapsTest, CidBlocksAndCodeLengths) {
  ZPCMap* cmap = read(cmapProgram(
      "2 begincodespacerange <00> <80> <8140> <9FFC> endcodespacerange\n"
      "2 begincidrange <20> <7E> 1 <8140> <817E> 633 endcidrange\n"
      "1 begincidchar <8180> 5000 endcidchar\n"
      "1 begincodespacerange <0000> <00FF> endcodespacerange\n"));
  ASSERT_NE(cmap, nullptr) << dvkErrorGetMessage();
  EXPECT_EQ(lookup(cmap, 0x41), V{0x22});
  EXPECT_EQ(lookup(cmap, 0x8141), V{634});
  EXPECT_EQ(lookup(cmap, 0x8180), V{5000});
  EXPECT_EQ(zpCMapCodeLength(cmap, 0x41), 1);
  EXPECT_EQ(zpCMapCodeLength(cmap, 0x81), 2);
  EXPECT_EQ(zpCMapCodeLength(cmap, 0xE0), 2);
  int32_t count = 0;
  ZPCMapRange* ranges = zpCMapGetRanges(cmap, &count);
  ASSERT_EQ(count, 3);
  // A two-byte range whose values stay below 256 still reads two bytes: 0x90 is only in it.
  EXPECT_EQ(ranges[2].low, 0u);
  EXPECT_EQ(ranges[2].high, 0xFFu);
  EXPECT_EQ(zpCMapCodeLength(cmap, 0x90), 2);
}

TEST_F(CMapsTest, OverlappingAndReversedRangesGiveTheFirstAndNothing) {
  ZPCMap* cmap = read(cmapProgram(
      "1 begincodespacerange <0000> <FFFF> endcodespacerange\n"
      "1 begincodespacerange <FF00> <0100> endcodespacerange\n"
      "1 begincidrange <0100> <01FF> 1000 endcidrange\n"
      "2 begincidrange <0150> <0160> 9000 <0300> <0200> 7 endcidrange\n"));
  ASSERT_NE(cmap, nullptr) << dvkErrorGetMessage();
  int32_t count = 0;
  zpCMapGetRanges(cmap, &count);
  EXPECT_EQ(count, 1);                            // the reversed code space is left out
  EXPECT_EQ(lookup(cmap, 0x0155), V{1000 + 0x55});  // the earlier range wins
  EXPECT_EQ(lookup(cmap, 0x0250), V{0x0250});     // the reversed range maps nothing
}

TEST_F(CMapsTest, CodeSpaceRangesStopAt512) {
  auto ranges = [](int n) {
    std::string text = std::to_string(n) + " begincodespacerange\n";
    char line[32];
    for (int i = 0; i < n; ++i) {
      snprintf(line, sizeof line, "<%04X> <%04X>\n", i * 2, i * 2 + 1);
      text += line;
    }
    return text + "endcodespacerange\n";
  };
  ZPCMap* cmap = read(cmapProgram(ranges(512)));
  ASSERT_NE(cmap, nullptr) << dvkErrorGetMessage();
  int32_t count = 0;
  zpCMapGetRanges(cmap, &count);
  EXPECT_EQ(count, 512);
  EXPECT_EQ(read(cmapProgram(ranges(513))), nullptr);
  EXPECT_EQ(dvkErrorGetCode(), DVK_ERR_LIMIT_CHECK);
}

TEST_F(CMapsTest, MalformedProgramsRecordTheirErrors) {
  struct Case {
    const char* program;
    int code;
  } cases[] = {
      {"1 begincodespacerange 0 <FF> endcodespacerange", DVK_ERR_TYPE_CHECK},
      {"1 begincidchar <01> (x) endcidchar", DVK_ERR_TYPE_CHECK},
      {"1 begincidchar 5 7 endcidchar", DVK_ERR_TYPE_CHECK},
      {"1 beginbfchar 5 <0041> endbfchar", DVK_ERR_TYPE_CHECK},
      {"1 beginbfrange <01> 2 <0041> endbfrange", DVK_ERR_TYPE_CHECK},
      {"1 beginbfrange <01> <02> 1.5 endbfrange", DVK_ERR_TYPE_CHECK},
      {"1 beginbfrange <01> <02> [1 2] endbfrange", DVK_ERR_TYPE_CHECK},
      {"1 beginbfrange <01> <02> [<0041> /x] endbfrange", DVK_ERR_TYPE_CHECK},
      {"1 beginbfrange <0000> <FFFFFF> <00410041> endbfrange", DVK_ERR_LIMIT_CHECK},
      {"endcmap endcmap", DVK_ERR_STACK_UNDERFLOW},
      {"(x) dict", DVK_ERR_TYPE_CHECK},
      {"5 begin", DVK_ERR_TYPE_CHECK},
      {"/x 5 usecmap", DVK_ERR_TYPE_CHECK},
      {"5 def", 0},  // a lone value has no key: nothing happens
      {"1 begincidchar /K (text) def endcidchar", DVK_ERR_TYPE_CHECK},  // kept values outlive no block
      {"1 begincidrange << endcidrange", DVK_ERR_STACK_UNDERFLOW},
      // A dictionary literal left open in a block keeps the block's memory alive.
      {"1 beginbfchar << <01> 7 endbfchar /K 1 def", 0},
      {"1 beginbfchar << <01> 7 endbfchar begincmap endcmap", 0},
  };
  for (const Case& c : cases) {
    dvkErrorClear();
    ZPCMap* cmap = read(cmapProgram(c.program));
    if (c.code) {
      EXPECT_EQ(cmap, nullptr) << c.program;
      EXPECT_EQ(dvkErrorGetCode(), c.code) << c.program << ": " << dvkErrorGetMessage();
    } else {
      EXPECT_NE(cmap, nullptr) << c.program << ": " << dvkErrorGetMessage();
    }
  }
  // A bad destination in a bfchar block drops the rest of the block, not the CMap.
  ZPCMap* cmap = read(cmapProgram("2 beginbfchar <01> <0041> <02> 7 endbfchar 1 beginbfchar <03> <0043> endbfchar"));
  ASSERT_NE(cmap, nullptr) << dvkErrorGetMessage();
  EXPECT_EQ(lookup(cmap, 0x03), V{0x43});
  // Outside a CMap program the keywords find no CMap to build.
  ZPStream* stream = zpStreamCreate(doc, nullptr);
  std::string text = "begincmap";
  zpStreamSetFeed(stream, zpMemFeedCreate(zpStringCreate(nullptr, text.data(), text.size()), 1));
  EXPECT_EQ(zpStreamExec(doc->file.parseContext, stream, 0), DVK_ERR_NO_SUCH_OBJECT);
  zpStreamCloseFeeds(stream);
  zpStreamFree(stream);
}

TEST_F(CMapsTest, AMillionEntriesLoadAndLookUpQuickly) {
  // 10^4 blocks of 100 bfchar pairs: every code about 15 times, the value counting the rounds, so
  // that the first pair of a code (round 0) maps it to itself.
  std::string blocks = "1 begincodespacerange <0000> <FFFF> endcodespacerange\n";
  char pair[40];
  for (int b = 0; b < 10000; ++b) {
    blocks += "100 beginbfchar\n";
    for (int i = 0; i < 100; ++i) {
      int n = b * 100 + i;
      snprintf(pair, sizeof pair, "<%04X> <%04X>\n", n & 0xFFFF, ((n & 0xFFFF) + (n >> 16)) & 0xFFFF);
      blocks += pair;
    }
    blocks += "endbfchar\n";
  }
  ZPCMap* cmap = read(cmapProgram(blocks));
  ASSERT_NE(cmap, nullptr) << dvkErrorGetMessage();
  EXPECT_EQ(cmap->mappingCount, 1000000);
  for (uint32_t code = 0; code < 0x10000; ++code) {
    uint32_t value = 0;
    ASSERT_EQ(zpCMapLookupRaw(cmap, nullptr, &value, 1, code), 1);
    ASSERT_EQ(value, code);
  }

  // More entries than a CMap keeps is a recorded error, not unbounded memory.
  EXPECT_EQ(read(cmapProgram("1 begincodespacerange <0000> <FFFF> endcodespacerange\n"
                             "17 beginbfrange\n" +
                             [] {
                               std::string many;
                               for (int i = 0; i < 17; ++i) many += "<0000> <FFFF> <004100410041>\n";
                               return many;
                             }() + "endbfrange\n")),
            nullptr);
  EXPECT_EQ(dvkErrorGetCode(), DVK_ERR_LIMIT_CHECK);
}

// ---- Named CMaps ---------------------------------------------------------------------------------

TEST_F(CMapsTest, IdentityCMapsAreBuiltIn) {
  TempDir empty;
  ASSERT_EQ(zpSetCMapFolder(empty.path.c_str()), DVK_ERR_OPEN_FAILED);  // no encoding names there
  ZPCMap* h = load("Identity-H");
  ZPCMap* v = load("Identity-V");
  ASSERT_NE(h, nullptr);
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(lookup(h, 0x1234), V{0x1234});
  EXPECT_EQ(zpCMapCodeLength(h, 0x12), 2);
  EXPECT_EQ(zpCMapGetWMode(h), 0);
  EXPECT_EQ(zpCMapGetWMode(v), 1);
  EXPECT_EQ(load("Identity-H"), h);  // the document's table shares it
  EXPECT_EQ(h->refCount, 3);         // the table's and two loads'
}

TEST_F(CMapsTest, PredefinedCMapsComeFromTheCollectionFolders) {
  if (!std::filesystem::exists(std::string(kPopplerCMaps) + "/Adobe-Japan1/90ms-RKSJ-H"))
    GTEST_SKIP() << "poppler-data is not installed";
  EXPECT_STREQ(zpGetCMapFolder(), kPopplerCMaps);  // the default
  ZPCMap* sjis = load("90ms-RKSJ-H");
  ASSERT_NE(sjis, nullptr) << dvkErrorGetMessage();
  EXPECT_EQ(lookup(sjis, 0x41), V{231 + 0x21});
  EXPECT_EQ(lookup(sjis, 0x8140), V{633});
  EXPECT_EQ(zpCMapCodeLength(sjis, 0x41), 1);
  EXPECT_EQ(zpCMapCodeLength(sjis, 0xB1), 1);  // half-width katakana
  EXPECT_EQ(zpCMapCodeLength(sjis, 0x81), 2);
  ZPCMap* vertical = load("90ms-RKSJ-V");      // names the horizontal one with usecmap
  ASSERT_NE(vertical, nullptr) << dvkErrorGetMessage();
  EXPECT_EQ(vertical->parent, sjis);
  EXPECT_EQ(zpCMapGetWMode(vertical), 1);
  EXPECT_EQ(lookup(vertical, 0x8144), V{8274});  // its own
  EXPECT_EQ(lookup(vertical, 0x8140), V{633});   // its parent's
  EXPECT_EQ(zpCMapCodeLength(vertical, 0x81), 2);
  EXPECT_EQ(zpCMapCodeLength(vertical, 0x41), 1);

  ZPCMap* gb = load("UniGB-UCS2-H");
  ASSERT_NE(gb, nullptr) << dvkErrorGetMessage();
  EXPECT_EQ(lookup(gb, 0x4E00), V{4162});
  EXPECT_EQ(lookup(gb, 0x3001), V{97});
  EXPECT_EQ(zpCMapCodeLength(gb, 0x4E), 2);
  ZPCMap* ucs2 = load("Adobe-GB1-UCS2");
  ASSERT_NE(ucs2, nullptr) << dvkErrorGetMessage();
  EXPECT_EQ(lookup(ucs2, 4162), V{0x4E00});
  EXPECT_EQ(zpCMapFindCode(ucs2, nullptr, 0x4E00), 4162);

  EXPECT_EQ(load("No-Such-CMap-H"), nullptr);
  EXPECT_EQ(dvkErrorGetCode(), DVK_ERR_OPEN_FAILED);

  // Every CMap of the collection folders reads, with code-space ranges of its own or its parent's.
  int loaded = 0;
  for (const auto& collection : std::filesystem::directory_iterator(kPopplerCMaps)) {
    if (!collection.is_directory()) continue;
    for (const auto& file : std::filesystem::directory_iterator(collection.path())) {
      std::string name = file.path().filename().string();
      ZPCMap* cmap = load(name.c_str());
      ASSERT_NE(cmap, nullptr) << name << ": " << dvkErrorGetMessage();
      int32_t ranges = 0, mappings = 0;
      for (ZPCMap* c = cmap; c; c = c->parent) {
        ranges += c->rangeCount;
        mappings += c->mappingCount;
      }
      EXPECT_GT(ranges, 0) << name;
      EXPECT_GT(mappings, 0) << name;
      ++loaded;
    }
  }
  EXPECT_GT(loaded, 100);
}

// Range blocks of data in memory are read at once; what the interpreter makes of the same program
// read from a file as it goes is the same CMap, for every predefined CMap and for blocks that only
// the interpreter reads (arrays, names, comments, odd digits, reversed ranges, a block cut short).
TEST_F(CMapsTest, BlocksReadAtOnceGiveWhatTheInterpreterGives) {
  TempDir dir;
  const std::string programs[] = {
      cmapProgram("2 begincodespacerange <00> <80> <8140> <FFFF> endcodespacerange\n"
                  "3 beginbfchar <01> <0041> <02> <00660066> <03> /space endbfchar\n"
                  "2 beginbfchar <04> <0042>\n% a comment\n<05> <0043> endbfchar\n"
                  "3 beginbfrange <10> <12> <0061> <20> <22> [<0031> <0032> <0033>] <30> <2F> <0070> endbfrange\n"
                  "2 beginbfrange <40> <41> <00410042> <8141> <8142> <3042> endbfrange\n"
                  "2 begincidrange <8150> <8160> 633 <50> <5> 7 endcidrange\n"
                  "2 begincidchar <60> 3 <61> 4 endcidchar\n"),
      cmapProgram("1 begincidchar <62> -5 endcidchar\n"),
      cmapProgram("2 beginbfchar <70> <0071> <71> endbfchar\n"),
      cmapProgram("1 beginbfchar <70> <0071> <71> <0072>\n"),
      cmapProgram("1 begincidrange <00> <FF> 1 endbfchar\n"),
  };
  for (const std::string& program : programs) {
    writeFile(dir.file("program"), program);
    dvkErrorClear();
    ZPCMap* atOnce = read(program);
    int atOnceError = dvkErrorGetCode();
    dvkErrorClear();
    ZPCMap* asItGoes = readFromFile(dir.file("program"));
    if (!atOnce || !asItGoes) {
      EXPECT_EQ(atOnce, nullptr) << program;
      EXPECT_EQ(asItGoes, nullptr) << program;
      EXPECT_EQ(atOnceError, dvkErrorGetCode()) << program;
    } else {
      expectSameCMap(atOnce, asItGoes, program);
    }
  }

  if (!std::filesystem::exists(kPopplerCMaps)) GTEST_SKIP() << "poppler-data is not installed";
  int compared = 0;
  for (const auto& collection : std::filesystem::directory_iterator(kPopplerCMaps)) {
    if (!collection.is_directory()) continue;
    for (const auto& file : std::filesystem::directory_iterator(collection.path())) {
      std::string name = file.path().filename().string();
      ZPCMap* atOnce = load(name.c_str());
      expectSameCMap(atOnce, readFromFile(file.path().string()), name);
      ++compared;
    }
  }
  EXPECT_GT(compared, 100);
}

TEST_F(CMapsTest, UsecmapCyclesAndDeepChainsEnd) {
  TempDir dir;
  auto child = [](const std::string& parent, const std::string& blocks) {
    return cmapProgram(blocks, "/" + parent + " usecmap\n");
  };
  writeFile(dir.file("ecnames.txt"), "");
  writeFile(dir.file("Loop-A"), child("Loop-B", ""));
  writeFile(dir.file("Loop-B"), child("Loop-A", ""));
  writeFile(dir.file("Base"), cmapProgram("1 begincodespacerange <00> <FF> endcodespacerange "
                                          "1 begincidrange <00> <FF> 100 endcidrange"));
  std::filesystem::create_directory(dir.file("Sub"));
  for (int i = 1; i <= 5; ++i)
    writeFile(dir.file("Sub/Level" + std::to_string(i)),
              child(i == 1 ? "Base" : "Level" + std::to_string(i - 1),
                    "1 begincidchar <0" + std::to_string(i) + "> " + std::to_string(i) + " endcidchar"));
  ASSERT_EQ(zpSetCMapFolder(dir.path.c_str()), 0);

  EXPECT_EQ(load("Loop-A"), nullptr);
  EXPECT_EQ(dvkErrorGetCode(), DVK_ERR_STACK_OVERFLOW);

  // Four parents below the CMap read fit in the stack; a fifth does not.
  ZPCMap* four = load("Level4");
  ASSERT_NE(four, nullptr) << dvkErrorGetMessage();
  EXPECT_EQ(lookup(four, 0x04), V{4});
  EXPECT_EQ(lookup(four, 0x02), V{2});
  EXPECT_EQ(lookup(four, 0x09), V{109});
  zpDocFreeCMaps(doc);  // so that Level5 reads its parents again
  EXPECT_EQ(load("Level5"), nullptr);
  EXPECT_EQ(dvkErrorGetCode(), DVK_ERR_STACK_OVERFLOW);

  // Parents that would close a loop are refused.
  ZPCMap* base = four;
  while (base->parent) base = base->parent;
  EXPECT_EQ(zpCMapSetParent(base, four), DVK_ERR_LIMIT_CHECK);
  EXPECT_EQ(base->parent, nullptr);
}

TEST_F(CMapsTest, NamesFromFilesNeverLeaveTheCMapFolder) {
  TempDir dir;
  std::filesystem::create_directory(dir.file("cmaps"));
  writeFile(dir.file("cmaps/ecnames.txt"), "");
  writeFile(dir.file("Outside-H"), cmapProgram("1 begincidchar <01> 7 endcidchar"));
  ASSERT_EQ(zpSetCMapFolder(dir.file("cmaps").c_str()), 0);
  const std::string names[] = {"../Outside-H", "Sub/Name", "Sub\\Name", "..", "a..b", "", std::string(128, 'x'),
                               std::string("Identity-H\0/../x", 16)};
  for (const std::string& name : names) {
    dvkErrorClear();
    EXPECT_EQ(zpCMapNameIsSafe(name.data(), name.size()), 0) << name;
    EXPECT_EQ(dvkErrorGetCode(), DVK_ERR_BAD_FILENAME) << name;
  }
  EXPECT_EQ(zpCMapNameIsSafe("90ms-RKSJ-H", 11), 1);
  EXPECT_EQ(load("../Outside-H"), nullptr);
  EXPECT_EQ(dvkErrorGetCode(), DVK_ERR_BAD_FILENAME);
  // A usecmap name is a name from the file too.
  EXPECT_EQ(read(cmapProgram("", "/..\\\\Outside-H usecmap\n")), nullptr);
  EXPECT_EQ(dvkErrorGetCode(), DVK_ERR_BAD_FILENAME);
}

// ---- Look-ups and changes ----------------------------------------------------------------------------

TEST_F(CMapsTest, ReverseLookupsAreCachedFailuresIncluded) {
  ZPCMap* cmap = read(cmapProgram("1 begincodespacerange <00> <FF> endcodespacerange\n"
                                  "3 beginbfchar <41> <0041> <61> <0041> <62> <00660069> endbfchar\n"
                                  "1 beginbfrange <30> <39> <0030> endbfrange\n"));
  ASSERT_NE(cmap, nullptr) << dvkErrorGetMessage();
  EXPECT_EQ(zpCMapFindCode(cmap, nullptr, '7'), 0x37);
  int32_t codes[ZP_CMAP_REVERSE_CODES + 1];
  EXPECT_EQ(zpCMapFindCodes(cmap, nullptr, 'A', codes), 2);
  EXPECT_EQ(codes[2], -1);
  EXPECT_EQ(zpCMapFindCode(cmap, nullptr, 0x4E00), -1);
  const int32_t* cached = zpCMapRevGet(cmap, 0x4E00);
  ASSERT_NE(cached, nullptr);
  EXPECT_EQ(cached[0], -1);
  EXPECT_EQ(cached[1], -2);
  // A code whose text spells a ligature is found by the ligature, after a scan that missed too.
  EXPECT_EQ(zpCMapFindCode(cmap, nullptr, 0xFB01), 0x62);
  EXPECT_EQ(zpCMapFindCodes(cmap, nullptr, 0xFB01, codes), 1);
  EXPECT_EQ(codes[0], 0x62);
  int32_t values[ZP_CMAP_REVERSE_CODES + 1] = {'A', '1', 'A', -1};
  EXPECT_EQ(zpCMapReverseMapArray(cmap, nullptr, values), 3);  // no code twice
  EXPECT_EQ(values[3], -1);
  EXPECT_EQ(zpCMapIsManyToOne(cmap, nullptr), 1);
}

TEST_F(CMapsTest, SettingAValueSplitsItsRange) {
  ZPCMap* cmap = read(cmapProgram("1 begincodespacerange <00> <FF> endcodespacerange\n"
                                  "1 beginbfrange <10> <1F> <0100> endbfrange\n"));
  ASSERT_NE(cmap, nullptr) << dvkErrorGetMessage();
  EXPECT_EQ(zpCMapSetValue(cmap, 0x14, 0x41), 0);
  EXPECT_EQ(zpCMapSetValue(cmap, 0x10, 0x42), 0);
  EXPECT_EQ(zpCMapSetValue(cmap, 0x40, 0x43), 0);  // uncovered: unchanged
  struct Case {
    uint32_t code, value;
  } cases[] = {{0x10, 0x42}, {0x11, 0x101}, {0x13, 0x103}, {0x14, 0x41}, {0x15, 0x105}, {0x1F, 0x10F}, {0x40, 0x40}};
  for (const Case& c : cases) EXPECT_EQ(lookup(cmap, c.code), V{c.value}) << c.code;
  EXPECT_EQ(zpCMapGetChanged(cmap), 1u);
}

TEST_F(CMapsTest, ProgramsLeaveTheCallersStacksAsTheyWere) {
  ZPParseContext* ctx = doc->file.parseContext;
  zpParseContextClear(ctx);
  ZPObj value{};
  ASSERT_EQ(zpParseContextPush(ctx, zpObjSetInt(11, &value)), 0);
  ASSERT_EQ(zpParseContextPush(ctx, zpObjSetInt(22, &value)), 0);
  ZPDict* outer = zpDictCreate(doc);
  ASSERT_EQ(zpParseContextDictPush(ctx, outer), 0);
  int32_t dictTop = ctx->dictTop;
  // A program that pops and ends more than it made, and leaves values behind.
  ZPCMap* cmap = read("begincmap 1 begincodespacerange <00> <FF> endcodespacerange endcmap "
                      "pop pop end 1 2 3 (left) 5 dict begin");
  ASSERT_NE(cmap, nullptr) << dvkErrorGetMessage();
  ASSERT_EQ(zpParseContextCount(ctx), 2);
  EXPECT_EQ(zpParseContextPeek(ctx, 0)->payload.i, 22);
  EXPECT_EQ(zpParseContextPeek(ctx, 1)->payload.i, 11);
  EXPECT_EQ(ctx->dictTop, dictTop);
  EXPECT_EQ(ctx->dictStack[dictTop], outer);
  zpParseContextDictPop(ctx);
  zpParseContextClear(ctx);
}

// Damaged programs (bytes dropped, doubled or changed at random places, fixed seed) read to a CMap
// or to a recorded error, never to a crash or a silent failure.
TEST_F(CMapsTest, DamagedProgramsEndInACMapOrAnError) {
  const std::string program = cmapProgram(
      "2 begincodespacerange <00> <80> <8140> <FFFF> endcodespacerange\n"
      "2 begincidrange <20> <7E> 1 <8140> <817E> 633 endcidrange\n"
      "2 beginbfchar <10> <0058> <11> <00660069> endbfchar\n"
      "1 beginbfrange <01> <03> [<0041> <0042> <0043>] endbfrange\n"
      "1 beginnotdefrange <00> <0F> 0 endnotdefrange\n",
      "/Identity-H usecmap\n");
  const char tokens[] = "<>[]{}()/ 0123456789abcdefABCDEF\n%\\";
  uint32_t seed = 12345;
  auto next = [&seed] { return seed = seed * 1103515245u + 12345u, (seed >> 8) & 0xFFFFFF; };
  int cmaps = 0, errors = 0;
  for (int round = 0; round < 3000; ++round) {
    std::string text = program;
    for (int edits = 1 + next() % 4; edits > 0; --edits) {
      size_t at = next() % text.size();
      switch (next() % 3) {
        case 0: text.erase(at, 1 + next() % 12); break;
        case 1: text.insert(at, text.substr(next() % text.size(), 1 + next() % 30)); break;
        default: text[at] = tokens[next() % (sizeof tokens - 1)]; break;
      }
    }
    dvkErrorClear();
    ZPCMap* cmap = read(text);
    if (cmap) {
      ++cmaps;
      uint32_t values[8];
      for (uint32_t code : {0x01u, 0x11u, 0x41u, 0x8140u, 0xFFFFu}) EXPECT_GE(zpCMapLookup(cmap, nullptr, values, 8, code), 1);
      zpCMapFindCode(cmap, nullptr, 0x41);
    } else {
      ++errors;
      ASSERT_NE(dvkErrorGetCode(), 0) << text;
    }
    // Each round's CMaps go at once, so that memory stays that of one program.
    for (ZPCMap* c : owned) zpCMapFree(c);
    owned.clear();
  }
  EXPECT_GT(cmaps, 0);
  EXPECT_GT(errors, 0);
}
