// Conversion of CFF programs to CID-keyed CFF programs: the reader of the raw numbers, the parts of
// the new program byte for byte, the program as fontTools reads it, subset mode over font DICTs,
// the widths, and malformed programs.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "document/doc_testutil.h"
#include "fonts/zpcffcid.h"
#include "fonts/zpcffrecords.h"
#include "pdf/zpfdict.h"
#include "runtime/dvkbuffer.h"
#include "runtime/dvkmalloc.h"
#include "tool_testutil.h"

namespace {

std::string hex(const std::string& bytes) {
  std::string out;
  char b[4];
  for (unsigned char c : bytes) {
    snprintf(b, sizeof b, "%02X ", c);
    out += b;
  }
  if (!out.empty()) out.pop_back();
  return out;
}

struct Record {
  ZPCffFont* f = nullptr;
  explicit Record(const std::string& bytes, const char* name = "TestCff")
      : f(zpType1cLoadFontFile(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), name)) {}
  ~Record() { zpType1cFontFileFree(f); }
};

// The converted program of the source for the codes (subset mode when codes are given).
std::string convert(ZPCffFont* f, const std::vector<uint32_t>& codes, bool subset = true) {
  int32_t count = 0;
  ZPCffCidGlyph* entries = zpFontCollectCIDGlyphs(nullptr, nullptr, f, &count, codes.data(), static_cast<int32_t>(codes.size()));
  if (!entries) return "";
  size_t n = 0;
  uint8_t* out = zpCffBuildCIDProgram(f, "TestCff", entries, count, subset, &n);
  free(entries);
  std::string program(reinterpret_cast<char*>(out), n);
  free(out);
  return program;
}

class CffCid : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir = new TempDir;
    source = dir->file("src.cff");
    if (run("/usr/bin/python3 " + q(testFile("fonts/make_cff_source.py")) + " " + q(source)).status == 0)
      bytes = readFile(source);
  }
  static void TearDownTestSuite() {
    delete dir;
    dir = nullptr;
  }
  void SetUp() override {
    if (bytes.empty()) GTEST_SKIP() << "fontTools is needed";
  }
  // What fontTools reads of a program.
  static std::string fontTools(const std::string& program) {
    std::string path = dir->file("out.cff");
    writeFile(path, program);
    return run("/usr/bin/python3 " + q(testFile("fonts/cffcid_check.py")) + " " + q(path)).out;
  }
  ScopedGlobal global;
  static TempDir* dir;
  static std::string source, bytes;
};
TempDir* CffCid::dir = nullptr;
std::string CffCid::source, CffCid::bytes;

TEST_F(CffCid, ReaderKeepsTheRawNumbers) {
  Record r(bytes);
  ASSERT_NE(r.f, nullptr) << dvkErrorGetMessage();
  EXPECT_EQ(r.f->glyphCount, 5);
  EXPECT_FALSE(r.f->cidKeyed);
  EXPECT_EQ(r.f->fdCount, 1);
  EXPECT_FLOAT_EQ(r.f->scale, 1.0f);
  EXPECT_EQ(r.f->stringCount, 2);  // the Notice and the full name
  // BlueValues stay the delta list that was written.
  const ZPCffDictEntryX* blues = zpCffDictXFind(&r.f->privateDicts[0], 6);
  ASSERT_NE(blues, nullptr);
  ASSERT_EQ(blues->count, 4);
  EXPECT_EQ(r.f->privateDicts[0].operands[blues->first + 2].value, 700);
  EXPECT_EQ(r.f->localSubrs[0].count, 1);
  // The standard encoding reaches glyphs by name: A is glyph 1, F glyph 4.
  EXPECT_EQ(zpCffFontGlyphOfCode(r.f, 'A'), 1);
  EXPECT_EQ(zpCffFontGlyphOfCode(r.f, 'F'), 4);
  EXPECT_EQ(zpCffFontGlyphOfCode(r.f, 'Z'), 0);
  // A wanted name with a subset tag finds the font without one.
  Record tagged(bytes, "ABCDEF+TestCff");
  ASSERT_NE(tagged.f, nullptr);
  EXPECT_EQ(tagged.f->fontIndex, 0);
}

TEST_F(CffCid, FourCodesGiveFiveCidsWithTheirCharstringsAndRanges) {
  Record r(bytes);
  ASSERT_NE(r.f, nullptr) << dvkErrorGetMessage();
  std::string out = convert(r.f, {65, 66, 67, 70});
  ASSERT_FALSE(out.empty()) << dvkErrorGetMessage();
  Record back(out);
  ASSERT_NE(back.f, nullptr) << dvkErrorGetMessage();
  EXPECT_TRUE(back.f->cidKeyed);
  EXPECT_EQ(back.f->glyphCount, 5);
  auto at = [&](int32_t op) { return static_cast<size_t>(zpCffDictXNumber(&back.f->topDict, op, 0, 0)); };
  EXPECT_EQ(hex(out.substr(at(15), 9)), "02 00 41 00 02 00 46 00 00");
  EXPECT_EQ(hex(out.substr(at(ZPCFFX_ESCAPE + 37), 8)), "03 00 01 00 00 00 00 05");
  // The top DICT starts with ROS in the three-byte form, then CIDCount 5 and Notice 393.
  size_t top = 4 + 2 + 1 + 2 + 7 + 2 + 1 + 2;  // header, Name INDEX of "TestCff", Top DICT INDEX head
  EXPECT_EQ(hex(out.substr(top, 11)), "1C 01 87 1C 01 88 1C 00 00 0C 1E");
  EXPECT_EQ(hex(out.substr(top + 11, 5)), "1C 00 05 0C 22");
  EXPECT_EQ(zpCffDictXNumber(&back.f->topDict, 1, 0, 0), 393);
  ASSERT_EQ(back.f->stringCount, 3);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(back.f->data + back.f->strings[2].offset), back.f->strings[2].length),
            "Test notice");
  // Every charstring is the source's, byte for byte.
  for (int32_t g = 1; g < 5; ++g)
    EXPECT_EQ(std::string(reinterpret_cast<char*>(back.f->data + back.f->charStrings[g].offset), back.f->charStrings[g].length),
              std::string(reinterpret_cast<char*>(r.f->data + r.f->charStrings[g].offset), r.f->charStrings[g].length));

  std::string facts = fontTools(out);
  EXPECT_NE(facts.find("ROS Adobe Identity 0"), std::string::npos) << facts;
  EXPECT_NE(facts.find("cids .notdef cid00065 cid00066 cid00067 cid00070"), std::string::npos) << facts;
  // Glyph A draws through its local subroutine, which came along.
  EXPECT_NE(facts.find("bounds cid00065 (100, 0, 400, 500)"), std::string::npos) << facts;
  EXPECT_NE(facts.find("bounds cid00070 (80, 0, 480, 700)"), std::string::npos) << facts;
  EXPECT_NE(facts.find("('BlueValues', [-10, 0, 700, 710])"), std::string::npos) << facts;
  EXPECT_NE(facts.find("('FamilyBlues', [-12, 0, 690, 702])"), std::string::npos) << facts;
  EXPECT_NE(facts.find("('defaultWidthX', 500.0)"), std::string::npos) << facts;
  EXPECT_NE(facts.find("notice Test notice"), std::string::npos) << facts;
}

TEST_F(CffCid, ImposedDefaultWidthIsWrittenAndTheSubrsOffsetCountsIt) {
  Record r(bytes);
  ASSERT_NE(r.f, nullptr);
  r.f->defaultWidth = 278;
  std::string out = convert(r.f, {65});
  std::string facts = fontTools(out);
  EXPECT_NE(facts.find("('defaultWidthX', 278.0)"), std::string::npos) << facts;
  EXPECT_NE(facts.find("bounds cid00065 (100, 0, 400, 500)"), std::string::npos) << facts;
}

TEST_F(CffCid, SubsetModeWritesOnlyTheFontDictsTheGlyphsUse) {
  Record r(bytes);
  ASSERT_NE(r.f, nullptr);
  // Three font DICTs: glyphs 1 and 2 use the first, glyphs 3 and 4 the third; the second differs by
  // its defaultWidthX.
  ZPCffFont* f = r.f;
  auto grow = [](auto*& array, size_t n) {
    auto* bigger = static_cast<std::remove_reference_t<decltype(*array)>*>(dvkCalloc(sizeof(*array) * n, "test"));
    memcpy(bigger, array, sizeof(*array));
    free(array);
    array = bigger;
  };
  grow(f->fdRecords, 3);
  grow(f->privateDicts, 3);
  grow(f->localSubrs, 3);
  f->fdCount = 3;
  const uint8_t widths[2][6] = {{0x8b, 0x14, 0xf7, 0x2c, 0x15}, {0x8b, 0x14, 0xf8, 0x88, 0x15}};  // defaultWidthX 0 and nominalWidthX 152, then 0 and 500
  ASSERT_EQ(zpType1cParseDictX(widths[0], 5, &f->privateDicts[1]), 0);
  ASSERT_EQ(zpType1cParseDictX(widths[1], 5, &f->privateDicts[2]), 0);
  f->fdSelect = static_cast<uint32_t*>(dvkCalloc(sizeof(uint32_t) * 5, "test"));
  uint32_t select[5] = {0, 0, 0, 2, 2};
  memcpy(f->fdSelect, select, sizeof select);
  f->fdSelectCount = 5;

  std::string out = convert(f, {65, 66, 67, 70});
  ASSERT_FALSE(out.empty()) << dvkErrorGetMessage();
  std::string facts = fontTools(out);
  EXPECT_NE(facts.find("fdarray 2\n"), std::string::npos) << facts;
  EXPECT_NE(facts.find("fdselect 0 0 0 1 1\n"), std::string::npos) << facts;
  EXPECT_NE(facts.find("private 1 [('defaultWidthX', 0.0), ('nominalWidthX', 500.0)]"), std::string::npos) << facts;
  // Without codes every font DICT keeps its number.
  out = convert(f, {65, 66, 67, 70}, false);
  facts = fontTools(out);
  EXPECT_NE(facts.find("fdarray 3\n"), std::string::npos) << facts;
  EXPECT_NE(facts.find("fdselect 0 0 0 2 2\n"), std::string::npos) << facts;
}

TEST_F(CffCid, CodesTheProgramLacksAndWidthsWithoutCids) {
  Record r(bytes);
  ASSERT_NE(r.f, nullptr);
  int32_t count = 0;
  // A control code the program lacks is skipped; a character it lacks ends the conversion.
  std::vector<uint32_t> codes = {9, 65};
  ZPCffCidGlyph* entries = zpFontCollectCIDGlyphs(nullptr, nullptr, r.f, &count, codes.data(), 2);
  ASSERT_NE(entries, nullptr);
  EXPECT_EQ(count, 2);
  free(entries);
  codes = {65, 90};
  EXPECT_EQ(zpFontCollectCIDGlyphs(nullptr, nullptr, r.f, &count, codes.data(), 2), nullptr);
  EXPECT_EQ(dvkErrorGetCode(), DVK_ERR_DOES_NOT_EXIST);
  EXPECT_STREQ(dvkErrorGetMessage(), "unable to get FDSelect index for type1 font subset");

  ScopedZpd zpd;
  MemDoc m;
  ZPDict* dict = zpDictCreate(m.doc);
  ZPCffCidGlyph only{0, r.f->charStrings[0], 500, 0};
  EXPECT_EQ(writeWidthsArray(m.doc, dict, &only, 1), DVK_ERR_TYPE_CHECK);
  EXPECT_STREQ(dvkErrorGetMessage(), "unable to generate font widths");
}

TEST(CffCidNumbers, DictNumberForms) {
  struct Case {
    double value;
    bool real;
    const char* bytes;
  } cases[] = {
      {100, false, "1C 00 64"},         {-200, false, "1C FF 38"},      {40000, false, "1D 00 00 9C 40"},
      {0.001, true, "1E 0A 00 1F"},     {-2.5, true, "1E E2 A5 FF"},    {1e-05, true, "1E 1C 05 FF"},
      {278, true, "1E 27 8F"},          {0, true, "1E 0F"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    DVKBuffer buffer{};
    ASSERT_EQ(c.real ? zpCffWriteReal(&buffer, c.value) : zpCffWriteInt(&buffer, static_cast<int32_t>(c.value)), 0);
    EXPECT_EQ(hex(std::string(buffer.data, static_cast<size_t>(buffer.length))), c.bytes);
    if (c.real) {
      EXPECT_EQ(zpCffRealLength(c.value), buffer.length);
    }
    // The reader reads back what was written.
    ZPCffDictX dict{};
    std::string withOp(buffer.data, static_cast<size_t>(buffer.length));
    withOp += '\x14';
    ASSERT_EQ(zpType1cParseDictX(reinterpret_cast<const uint8_t*>(withOp.data()), withOp.size(), &dict), 0);
    EXPECT_NEAR(zpCffDictXNumber(&dict, 20, 0, -1), c.value, 1e-9);
    zpCffDictXFree(&dict);
    free(buffer.data);
  }
}

TEST_F(CffCid, MalformedProgramsGiveErrorsNeverCrashes) {
  // Broken INDEXes of the right kinds: the Name INDEX with offSize 5, then decreasing offsets.
  std::string badOffSize = bytes, decreasing = bytes;
  badOffSize[6] = 5;
  decreasing[7] = 9;  // first name offset 9 > the next one
  struct Case {
    const char* what;
    std::string program;
    int code;
  } cases[] = {{"offSize 5", badOffSize, DVK_ERR_READ_FAILED},
               {"decreasing offsets", decreasing, DVK_ERR_OUT_OF_RANGE},
               {"header only", bytes.substr(0, 4), DVK_ERR_PARSING}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dvkErrorClear();
    Record r(c.program);
    EXPECT_EQ(r.f, nullptr);
    EXPECT_EQ(dvkErrorGetCode(), c.code);
  }
  // Every truncation and every byte set to 0x00 and 0xFF: the reader and the writer end either
  // way, and the sanitizer build sees every read.
  for (size_t n = 0; n < bytes.size(); ++n) zpFuzzCffCidConvert(reinterpret_cast<const uint8_t*>(bytes.data()), n);
  for (size_t i = 0; i < bytes.size(); ++i)
    for (char b : {'\x00', '\xff'}) {
      std::string changed = bytes;
      changed[i] = b;
      zpFuzzCffCidConvert(reinterpret_cast<const uint8_t*>(changed.data()), changed.size());
    }
}

}  // namespace
