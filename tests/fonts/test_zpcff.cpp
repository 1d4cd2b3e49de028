// The CFF reader over small programs built in the test: INDEXes, DICT operands, strings, charsets,
// encodings, subroutines, CID-keyed programs with FDArray and FDSelect, OpenType wrapping, and
// malformed programs that must give a recorded error and never read past their bytes.
#include <gtest/gtest.h>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "fonts/zpcff.h"
#include "fonts/zprawfont.h"
#include "font_testutil.h"
#include "pdf/zpfstream.h"
#include "pdf/zpfarray.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfobject.h"
#include "pdf/zpstring.h"
#include "pdf_testutil.h"

namespace {

std::string card16(int v) { return {char((v >> 8) & 255), char(v & 255)}; }
std::string card8(int v) { return {char(v & 255)}; }

// A DICT integer in the five-byte form, so a DICT's size does not depend on the offsets in it.
std::string num(int32_t v) {
  return {char(29), char((v >> 24) & 255), char((v >> 16) & 255), char((v >> 8) & 255), char(v & 255)};
}
std::string op(int o) { return o >= 1200 ? std::string{char(12), char(o - 1200)} : card8(o); }

std::string makeIndex(const std::vector<std::string>& items, int offSize = 1) {
  if (items.empty()) return card16(0);
  size_t total = 1;
  for (auto& item : items) total += item.size();
  if (total > 255 && offSize < 2) offSize = total > 65535 ? 3 : 2;
  std::string out = card16(int(items.size())) + card8(offSize);
  size_t offset = 1;
  auto put = [&](size_t v) {
    for (int i = offSize - 1; i >= 0; --i) out += char((v >> (8 * i)) & 255);
  };
  put(offset);
  for (auto& item : items) put(offset += item.size());
  for (auto& item : items) out += item;
  return out;
}

// What a test program holds; build() lays it out.
struct Spec {
  int hdrSize = 4;
  std::vector<std::string> names = {"TestFont"};
  std::string topOps;                        // DICT bytes put first in the top DICT
  std::vector<std::string> strings;
  std::vector<std::string> gsubrs;
  std::vector<std::string> charstrings = {"\x0e", "\x0e", "\x0e"};
  int charsetOffset = -1;                    // -1: the charset bytes below; 0..2: predefined
  std::string charset = std::string("\x00\x00\x22\x00\x23", 5);  // format 0: glyphs 1, 2 are "A" (34), "B" (35)
  int encodingOffset = 0;                    // 0, 1 or -1: the encoding bytes below
  std::string encoding;
  std::string privateOps;                    // Private DICT bytes (the Subrs entry is added)
  std::vector<std::string> subrs;
  bool withPrivate = true;
  // CID-keyed: font DICTs (each gets a Private DICT with the subroutines of fdSubrs) and FDSelect.
  bool cid = false;
  std::vector<std::vector<std::string>> fdSubrs;
  std::string fdSelect;
};

std::string privateBlock(const std::string& ops, const std::vector<std::string>& subrs,
                         int32_t* sizeOut) {
  std::string dict = ops;
  if (!subrs.empty()) dict += num(int32_t(dict.size() + 6)) + op(19);
  *sizeOut = int32_t(dict.size());
  return dict + (subrs.empty() ? "" : makeIndex(subrs));
}

std::string build(const Spec& s) {
  // Offsets are known once the head is laid out; the top DICT's size does not depend on them.
  auto topDict = [&](int32_t charstrings, int32_t charset, int32_t encoding, int32_t privSize,
                     int32_t privOffset, int32_t fdArray, int32_t fdSelect) {
    std::string d = s.topOps;
    if (s.cid) d += num(391) + num(392) + num(0) + op(1230);  // ROS from the String INDEX
    d += num(charset) + op(15);
    if (!s.cid) d += num(encoding) + op(16);
    d += num(charstrings) + op(17);
    if (s.withPrivate) d += num(privSize) + num(privOffset) + op(18);
    if (s.cid) d += num(fdArray) + op(1236) + num(fdSelect) + op(1237);
    return d;
  };
  std::string header = std::string{1, 0, char(s.hdrSize), 4} + std::string(std::max(0, s.hdrSize - 4), '\0');
  std::vector<std::string> strings = s.strings;
  if (s.cid && strings.size() < 2) strings = {"Adobe", "Identity"};
  std::string head1 = header + makeIndex(s.names);
  std::string tail = makeIndex(strings) + makeIndex(s.gsubrs);
  size_t topSize = makeIndex({topDict(0, 0, 0, 0, 0, 0, 0)}).size();
  int32_t at = int32_t(head1.size() + topSize + tail.size());
  std::string body;
  int32_t charsetAt = s.charsetOffset >= 0 ? s.charsetOffset : at;
  if (s.charsetOffset < 0) body += s.charset;
  int32_t encodingAt = s.encodingOffset >= 0 ? s.encodingOffset : at + int32_t(body.size());
  if (s.encodingOffset < 0) body += s.encoding;
  int32_t charstringsAt = at + int32_t(body.size());
  body += makeIndex(s.charstrings);
  int32_t privSize = 0;
  int32_t privAt = at + int32_t(body.size());
  body += privateBlock(s.privateOps, s.subrs, &privSize);
  int32_t fdArrayAt = 0, fdSelectAt = 0;
  if (s.cid) {
    std::vector<std::string> fds;
    std::string privates;
    // Font DICTs are as large as their fixed-width operands make them: 2 x 5 + 1 bytes.
    int32_t fdIndexSize = int32_t(makeIndex(std::vector<std::string>(s.fdSubrs.size(), std::string(11, 'x'))).size());
    int32_t privBase = at + int32_t(body.size()) + fdIndexSize;
    for (auto& subrs : s.fdSubrs) {
      int32_t size = 0;
      std::string block = privateBlock(num(500) + op(20), subrs, &size);
      fds.push_back(num(size) + num(privBase + int32_t(privates.size())) + op(18));
      privates += block;
    }
    fdArrayAt = at + int32_t(body.size());
    body += makeIndex(fds) + privates;
    fdSelectAt = at + int32_t(body.size());
    body += s.fdSelect;
  }
  return head1 + makeIndex({topDict(charstringsAt, charsetAt, encodingAt, privSize, privAt,
                                    fdArrayAt, fdSelectAt)}) +
         tail + body;
}

class CffProgram : public DocTest {
 protected:
  ZPRawFont* raw = nullptr;
  void TearDown() override {
    zpRawFontFree(raw);
    DocTest::TearDown();
  }
  // Parses the bytes into a new raw font; the status.
  int parse(const std::string& bytes, const char* wanted = nullptr) {
    zpRawFontFree(raw);
    raw = zpRawFontAlloc(doc, ZPRAW_KIND_TYPE1C, "test raw font");
    dvkErrorClear();
    return zpCffParseBytes(doc, nullptr, reinterpret_cast<const uint8_t*>(bytes.data()),
                           bytes.size(), wanted, raw);
  }
  std::string text(ZPDict* dict, const char* key) {
    ZPObj* v = dict ? zpDictProbe(dict, key) : nullptr;
    if (!v) return "<none>";
    if (v->kind == ZPOBJ_NAME) return zpNameGetStr(v->payload.name);
    size_t n = 0;
    char* bytes = zpObjGetString(v, &n);
    return bytes ? std::string(bytes, n) : "<not text>";
  }
  float real(ZPDict* dict, const char* key) {
    ZPObj* v = zpDictProbe(dict, key);
    return v ? zpObjGetReal(v) : -12345.0f;
  }
  std::vector<float> reals(ZPDict* dict, const char* key) {
    std::vector<float> out;
    ZPObj* v = zpDictProbe(dict, key);
    ZPArray* a = v ? zpObjGetArray(v) : nullptr;
    for (int32_t i = 0; a && i < a->count; ++i) out.push_back(zpObjGetReal(zpArrayGet(a, i)));
    return out;
  }
  std::string encodingName(int code) {
    ZPObj* v = raw->encoding ? zpArrayGet(raw->encoding, code) : nullptr;
    return v && v->kind == ZPOBJ_NAME ? zpNameGetStr(v->payload.name) : "<none>";
  }
};

TEST_F(CffProgram, ReadsTopDictStringsCharsetAndDefaults) {
  Spec s;
  s.strings = {"Test Font Family", "Heavyish", "Test-Font", "odd.glyph_1"};
  // FullName and FamilyName name the same string; Weight is custom, Notice standard (dropped).
  s.topOps = num(391) + op(2) + num(391) + op(3) + num(392) + op(4) + num(393) + op(1238) +
             num(10) + op(1) + num(-120) + op(1203) + num(2) + op(1205);
  s.charset = std::string("\x00\x00\x22\x01\x8a", 5);  // "A", then SID 394: "odd.glyph_1"
  ASSERT_EQ(parse(build(s)), 0) << dvkErrorGetMessage();
  ZPDict* top = raw->programDict;
  ZPDict* info = raw->cff.fontInfo;
  EXPECT_EQ(text(info, "FullName"), "Test Font Family");
  EXPECT_EQ(text(info, "FamilyName"), "<none>");
  EXPECT_EQ(text(info, "Weight"), "Heavyish");
  EXPECT_EQ(text(info, "Notice"), "<none>");
  EXPECT_EQ(text(top, "FontName"), "Test-Font");
  EXPECT_FLOAT_EQ(real(info, "UnderlinePosition"), -120);
  EXPECT_FLOAT_EQ(real(info, "UnderlineThickness"), 50);
  EXPECT_FLOAT_EQ(real(top, "PaintType"), 2);
  EXPECT_EQ(raw->filled, 0);
  EXPECT_EQ(reals(top, "FontMatrix"), (std::vector<float>{0.001f, 0, 0, 0.001f, 0, 0}));
  EXPECT_EQ(raw->kind, ZPRAW_KIND_TYPE1C);
  EXPECT_NE(zpDictProbe(raw->charStrings, ".notdef"), nullptr);
  EXPECT_NE(zpDictProbe(raw->charStrings, "A"), nullptr);
  EXPECT_NE(zpDictProbe(raw->charStrings, "odd.glyph_1"), nullptr);
  EXPECT_EQ(zpDictProbe(top, "GSubrs"), nullptr);
  EXPECT_EQ(zpDictProbe(top, "Bias"), nullptr);
  // Without Private operands the Private dictionary holds the defaults.
  EXPECT_FLOAT_EQ(real(raw->privateDict, "BlueScale"), 0.039625f);
  EXPECT_FLOAT_EQ(real(raw->privateDict, "BlueShift"), 7);
  EXPECT_FLOAT_EQ(real(raw->privateDict, "BlueFuzz"), 1);
  EXPECT_FLOAT_EQ(real(raw->privateDict, "ExpansionFactor"), 0.06f);
}

TEST_F(CffProgram, WeightGivenAsStandardStringIsStoredDirectly) {
  Spec s;
  s.topOps = num(384) + op(4);  // SID 384 is "Bold"
  ASSERT_EQ(parse(build(s)), 0) << dvkErrorGetMessage();
  EXPECT_EQ(text(raw->cff.fontInfo, "Weight"), "Bold");
}

TEST_F(CffProgram, DictOperandForms) {
  struct Case {
    std::string bytes;
    int isReal;
    float value;
  } cases[] = {
      {"\x8b", 0, 0},                      // 139 - 139
      {"\x20", 0, -107},                   // 32
      {std::string("\xf7\x00", 2), 0, 108},                // 247 form
      {"\xfe\xff", 0, -1131},              // 254 form
      {std::string("\x1c\x80\x00", 3), 0, -32768},
      {std::string("\x1d\x00\x01\x00\x00", 5), 0, 65536},
      {"\x1e\xe2\xa2\x5f", 1, -2.25f},     // nibbles "-2.25"
      {"\x1e\x1c\x3f", 1, 0.001f},         // "1E-3"
      {"\x1e\x1b\x2f", 1, 100},            // "1E2"
      {"\x1e\x1d\x5f", 1, 15},             // the d nibble is ignored
  };
  for (const Case& c : cases) {
    ZPCffOperand operand{};
    int64_t pos = 0;
    ASSERT_EQ(zpType1cReadOperand(reinterpret_cast<const uint8_t*>(c.bytes.data()),
                                  int64_t(c.bytes.size()), &pos, &operand),
              1);
    EXPECT_EQ(pos, int64_t(c.bytes.size()));
    EXPECT_EQ(operand.isReal, c.isReal);
    EXPECT_FLOAT_EQ(c.isReal ? operand.f : float(operand.i), c.value);
  }
  // A real of 40 digits is cut to its first 29: 1 followed by 28 zeros, and more digits dropped.
  std::string longReal = "\x1e\x10" + std::string(19, '\0') + "\xff";
  ZPCffOperand operand{};
  int64_t pos = 0;
  ASSERT_EQ(zpType1cReadOperand(reinterpret_cast<const uint8_t*>(longReal.data()),
                                int64_t(longReal.size()), &pos, &operand),
            1);
  EXPECT_FLOAT_EQ(operand.f, 1e28f);
  // Cut off inside its bytes: no operand, and nothing read past the end.
  for (std::string cut : {std::string("\x1c\x01"), std::string("\x1d\x00\x00", 3), std::string("\xf7"),
                          std::string("\x1e\x12")}) {
    pos = 0;
    EXPECT_EQ(zpType1cReadOperand(reinterpret_cast<const uint8_t*>(cut.data()), int64_t(cut.size()),
                                  &pos, &operand),
              -1);
  }
}

TEST_F(CffProgram, DictOfMoreThan200OperandsFails) {
  int32_t slots[ZP_CFF_SLOT_COUNT];
  std::string ok = std::string(200, '\x8b') + op(1205);
  std::string tooMany = std::string(201, '\x8b') + op(1205);
  EXPECT_NE(zpType1cParseDict(doc, nullptr, reinterpret_cast<const uint8_t*>(ok.data()), slots,
                              int64_t(ok.size()), 0),
            nullptr);
  EXPECT_EQ(zpType1cParseDict(doc, nullptr, reinterpret_cast<const uint8_t*>(tooMany.data()), slots,
                              int64_t(tooMany.size()), 0),
            nullptr);
  Spec s;
  s.topOps = tooMany;
  EXPECT_NE(parse(build(s)), 0);
}

// Operands that must be integers (string ids, offsets, sizes, counts, integer keys): a real is
// truncated; one outside the 32-bit integers refuses the DICT with a recorded error, and running
// sums that leave the integers or the floats do the same.
TEST_F(CffProgram, DictOperandsOutsideTheirRangeRefuseTheDict) {
  const std::string big = "\x1e\x3b\x9f";           // 3E9
  const std::string negBig = "\x1e\xe3\xb9\xff";    // -3E9
  const std::string huge = "\x1e\x3b\x38\xff";      // 3E38
  struct Case {
    const char* name;
    std::string bytes;
    int isPrivate;
  } cases[] = {
      {"a string id", big + op(4), 0},
      {"a negative string id", negBig + op(1200), 0},
      {"the CharStrings offset", big + op(17), 0},
      {"the unique id", big + op(13), 0},
      {"the Private offset", num(10) + huge + op(18), 0},
      {"the ROS supplement", num(391) + num(392) + big + op(1230), 0},
      {"the FDArray offset", negBig + op(1236), 0},
      {"PaintType", huge + op(1205), 0},
      {"the Subrs offset", big + op(19), 1},
      {"a BlueValues entry", num(0) + big + op(6), 1},
      {"a BlueValues sum", num(0) + num(2147483647) + num(1) + num(5) + op(6), 1},
      {"a StemSnapH sum", huge + huge + op(1212), 1},
  };
  int32_t slots[ZP_CFF_SLOT_COUNT];
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dvkErrorClear();
    EXPECT_EQ(zpType1cParseDict(doc, nullptr, reinterpret_cast<const uint8_t*>(c.bytes.data()), slots,
                                int64_t(c.bytes.size()), c.isPrivate),
              nullptr);
    EXPECT_EQ(dvkErrorGetCode(), 36);
    EXPECT_NE(std::string(dvkErrorGetMessage()).find("out of range"), std::string::npos) << dvkErrorGetMessage();
  }
  // Whole programs with such a top DICT or Private DICT are refused.
  Spec s;
  s.topOps = big + op(13);
  EXPECT_EQ(parse(build(s)), 36);
  s.topOps.clear();
  s.privateOps = huge + huge + op(1213);
  EXPECT_EQ(parse(build(s)), 36);
  // Reals inside the range are truncated: UniqueID 1234.5, Weight 384.9 (SID 384 is "Bold").
  s.privateOps.clear();
  s.topOps = "\x1e\x12\x34\xa5\xff" + op(13) + "\x1e\x38\x4a\x9f" + op(4);
  ASSERT_EQ(parse(build(s)), 0) << dvkErrorGetMessage();
  ZPObj* id = zpDictProbe(raw->programDict, "UniqueID");
  ASSERT_NE(id, nullptr);
  EXPECT_EQ(id->kind, ZPOBJ_INT);
  EXPECT_EQ(zpObjGetInt(id), 1234);
  EXPECT_EQ(text(raw->cff.fontInfo, "Weight"), "Bold");
}

TEST_F(CffProgram, PrivateDictValuesAndDeltaArrays) {
  Spec s;
  // BlueValues -10 0 500 510 as deltas; StemSnapH 80 then +5; StdVW 88; widths.
  s.privateOps = num(-10) + num(10) + num(500) + num(10) + op(6) + num(80) + num(5) + op(1212) +
                 num(88) + op(11) + num(600) + op(20) + num(300) + op(21) + "\x1e\x0a\x03\x9f" + op(1209);
  ASSERT_EQ(parse(build(s)), 0) << dvkErrorGetMessage();
  ZPDict* p = raw->privateDict;
  EXPECT_EQ(reals(p, "BlueValues"), (std::vector<float>{-10, 0, 500, 510}));
  EXPECT_EQ(reals(p, "StemSnapH"), (std::vector<float>{80, 85}));
  EXPECT_EQ(reals(p, "StdVW"), (std::vector<float>{88}));
  EXPECT_FLOAT_EQ(real(p, "defaultWidthX"), 600);
  EXPECT_FLOAT_EQ(real(p, "nominalWidthX"), 300);
  EXPECT_FLOAT_EQ(real(p, "BlueScale"), 0.039f);
  ZPObj* bv = zpDictProbe(p, "BlueValues");
  EXPECT_EQ(zpArrayGet(zpObjGetArray(bv), 0)->kind, ZPOBJ_INT);
}

TEST_F(CffProgram, SubroutineBiasFollowsTheCount) {
  struct { int32_t count, bias; } cases[] = {{0, 107}, {1239, 107}, {1240, 1131}, {33899, 1131},
                                              {33900, 32768}, {65535, 32768}};
  for (auto c : cases) EXPECT_EQ(zpType1cSubrBias(c.count), c.bias) << c.count;
}

TEST_F(CffProgram, GlobalSubrsAtOnceLocalSubrsOnFirstUse) {
  Spec s;
  s.gsubrs = {"\x8b\x8b\x0b", "\x0b"};
  s.subrs = {"\x8c\x0b", "\x8d\x8d\x0b", "\x8e\x0b"};
  ASSERT_EQ(parse(build(s)), 0) << dvkErrorGetMessage();
  ZPDict* top = raw->programDict;
  EXPECT_FLOAT_EQ(real(top, "Bias"), 107);
  ZPArray* g = zpObjGetArray(zpDictProbe(top, "GSubrs"));
  ASSERT_NE(g, nullptr);
  ASSERT_EQ(g->count, 2);
  size_t n = 0;
  char* first = zpObjGetString(zpArrayGet(g, 0), &n);
  EXPECT_EQ(std::string(first, n), "\x8b\x8b\x0b");
  ZPArray* local = zpObjGetArray(zpDictProbe(raw->privateDict, "Subrs"));
  ASSERT_NE(local, nullptr);
  EXPECT_EQ(local->count, 3);
  EXPECT_EQ(zpArrayGet(local, 1)->kind, ZPOBJ_NULL);  // not read yet
  EXPECT_EQ(raw->cff.localSubrCount, 3);
  ZPString* second = zpType1cLoadSubr(doc, raw, 1);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(std::string(second->bytes, second->length), "\x8d\x8d\x0b");
  EXPECT_EQ(zpType1cLoadSubr(doc, raw, 3), nullptr);
  EXPECT_EQ(zpType1cLoadSubr(doc, raw, -1), nullptr);
}

TEST_F(CffProgram, PredefinedAndRangeCharsets) {
  Spec s;
  s.charsetOffset = 0;  // ISOAdobe: glyph 1 is "space", glyph 2 "exclam"
  ASSERT_EQ(parse(build(s)), 0);
  EXPECT_NE(zpDictProbe(raw->charStrings, "exclam"), nullptr);
  s.charsetOffset = 1;  // Expert: glyph 2 is "exclamsmall"
  ASSERT_EQ(parse(build(s)), 0);
  EXPECT_NE(zpDictProbe(raw->charStrings, "exclamsmall"), nullptr);
  // Format 1 with a range claiming more glyphs than there are: reading stops at the last glyph.
  s.charsetOffset = -1;
  s.charstrings = {"\x0e", "\x0e", "\x0e", "\x0e"};
  s.charset = std::string("\x01\x00\x22\x10", 4);
  ASSERT_EQ(parse(build(s)), 0) << dvkErrorGetMessage();
  for (const char* name : {"A", "B", "C"}) EXPECT_NE(zpDictProbe(raw->charStrings, name), nullptr);
  EXPECT_EQ(zpDictProbe(raw->charStrings, "D"), nullptr);
  // Format 2: ranges with 16-bit counts.
  s.charset = std::string("\x02\x00\x42\x00\x02", 5);  // SIDs 66.. : "a", "b", "c"
  ASSERT_EQ(parse(build(s)), 0) << dvkErrorGetMessage();
  for (const char* name : {"a", "b", "c"}) EXPECT_NE(zpDictProbe(raw->charStrings, name), nullptr);
}

TEST_F(CffProgram, Encodings) {
  Spec s;
  ASSERT_EQ(parse(build(s)), 0);
  EXPECT_EQ(encodingName(65), "A");  // StandardEncoding
  EXPECT_EQ(encodingName(0xe1), "AE");
  EXPECT_EQ(raw->cff.encodingRanges, 0);
  s.encodingOffset = 1;
  ASSERT_EQ(parse(build(s)), 0);
  EXPECT_EQ(encodingName(0x21), "exclamsmall");
  // Format 0: codes 0x41 and 0x61 for glyphs 1 and 2.
  s.encodingOffset = -1;
  s.encoding = std::string("\x00\x02\x41\x61", 4);
  ASSERT_EQ(parse(build(s)), 0) << dvkErrorGetMessage();
  EXPECT_EQ(encodingName(0x41), "A");
  EXPECT_EQ(encodingName(0x61), "B");
  EXPECT_EQ(encodingName(0x42), ".notdef");
  EXPECT_EQ(raw->cff.encodingRanges, 0);
  // Format 1 (with the supplement bit, which is ignored): codes 0x30.. for glyphs 1, 2.
  s.encoding = std::string("\x81\x01\x30\x01", 4);
  ASSERT_EQ(parse(build(s)), 0) << dvkErrorGetMessage();
  EXPECT_EQ(encodingName(0x30), "A");
  EXPECT_EQ(encodingName(0x31), "B");
  EXPECT_EQ(raw->cff.encodingRanges, 1);
}

TEST_F(CffProgram, CidKeyedProgramWithFdSelectFormats) {
  Spec s;
  s.cid = true;
  s.charstrings = {"\x0e", "\x0e", "\x0e", "\x0e"};
  s.charset = std::string("\x00\x00\x05\x00\x06\x03\xe8", 7);  // CIDs 5, 6, 1000
  s.fdSubrs = {{"\x8b\x0b"}, {"\x8c\x0b", "\x8d\x0b"}};
  s.withPrivate = false;
  // Format 3: glyphs 0-1 in FD 0, 2-3 in FD 1.
  s.fdSelect = std::string("\x03\x00\x02\x00\x00\x00\x00\x02\x01\x00\x04", 11);
  ASSERT_EQ(parse(build(s)), 0) << dvkErrorGetMessage();
  ZPCffProgram* program = zpCffProgramOf(raw);
  ASSERT_NE(program, nullptr);
  EXPECT_EQ(program->cidKeyed, 1);
  EXPECT_EQ(text(raw->programDict, "Registry"), "Adobe");
  EXPECT_EQ(text(raw->programDict, "Ordering"), "Identity");
  ASSERT_EQ(raw->cidCount, 4);
  EXPECT_EQ(raw->cidList[3], 1000u);
  for (const char* key : {"0", "5", "6", "1000"}) EXPECT_NE(zpDictProbe(raw->charStrings, key), nullptr);
  ASSERT_EQ(raw->cff.fdCount, 2);
  EXPECT_EQ(raw->encoding, nullptr);
  int32_t fds[] = {0, 0, 1, 1};
  for (int g = 0; g < 4; ++g) EXPECT_EQ(zpCffGlyphFD(&raw->cff, g), fds[g]);
  EXPECT_EQ(zpCffGlyphFD(&raw->cff, 4), -1);
  // The font DICT of glyph 3 is read on first use; its subroutines become the current ones.
  EXPECT_EQ(raw->cff.fdRecords[1].dict, nullptr);
  ZPDict* priv = zpCffSelectGlyphPrivate(doc, raw, 3);
  ASSERT_NE(priv, nullptr) << dvkErrorGetMessage();
  EXPECT_NE(raw->cff.fdRecords[1].dict, nullptr);
  EXPECT_FLOAT_EQ(real(priv, "defaultWidthX"), 500);
  EXPECT_EQ(raw->cff.fdLocalSubrCount, 2);
  ZPString* subr = zpType1cLoadSubr(doc, raw, 1);
  ASSERT_NE(subr, nullptr);
  EXPECT_EQ(std::string(subr->bytes, subr->length), "\x8d\x0b");
  ASSERT_NE(zpCffSelectGlyphPrivate(doc, raw, 0), nullptr);
  EXPECT_EQ(raw->cff.fdLocalSubrCount, 1);
  // Format 0: one FD number per glyph.
  s.fdSelect = std::string("\x00\x01\x00\x01\x00", 5);
  ASSERT_EQ(parse(build(s)), 0) << dvkErrorGetMessage();
  int32_t fds0[] = {1, 0, 1, 0};
  for (int g = 0; g < 4; ++g) EXPECT_EQ(zpCffGlyphFD(&raw->cff, g), fds0[g]);
}

TEST_F(CffProgram, FdSelectValueBeyondTheFontDictsIsAnError) {
  Spec s;
  s.cid = true;
  s.charstrings = {"\x0e", "\x0e"};
  s.charset = std::string("\x00\x00\x05", 3);
  s.fdSubrs = {{}, {}};
  s.withPrivate = false;
  for (std::string select : {std::string("\x00\x00\x07", 3),                              // format 0
                             std::string("\x03\x00\x01\x00\x00\x07\x00\x02", 8)}) {  // format 3
    s.fdSelect = select;
    EXPECT_EQ(parse(build(s)), 36);
    EXPECT_EQ(dvkErrorGetCode(), 36);
    EXPECT_NE(std::string(dvkErrorGetMessage()).find("FDSelect value 7"), std::string::npos)
        << dvkErrorGetMessage();
  }
}

TEST_F(CffProgram, HeaderSizeIsHonoured) {
  Spec s;
  s.hdrSize = 7;  // three bytes of a later header version before the Name INDEX
  ASSERT_EQ(parse(build(s)), 0) << dvkErrorGetMessage();
  EXPECT_NE(zpDictProbe(raw->charStrings, "B"), nullptr);
  std::string bytes = build(Spec{});
  bytes[2] = 3;  // shorter than the four bytes it holds
  EXPECT_EQ(parse(bytes), 36);
}

TEST_F(CffProgram, NameIndexFindsTheWantedFont) {
  Spec s;
  s.names = {"ABCDEF+Minion-Regular"};
  ASSERT_EQ(parse(build(s), "Minion-Regular"), 0);
  // Two fonts matching neither way: the first; an exact match picks its top DICT (there is one
  // top DICT here, so the second font's index has none).
  s.names = {"Alpha", "Beta"};
  EXPECT_EQ(parse(build(s), "Gamma"), 0);
  EXPECT_NE(parse(build(s), "Beta"), 0);
  std::string bytes = build(s);
  ZPCffCursor c{reinterpret_cast<const uint8_t*>(bytes.data()), int64_t(bytes.size()), 4, 0};
  EXPECT_EQ(getFontIndex(&c, "Beta"), 1);
  c.pos = 4;
  EXPECT_EQ(getFontIndex(&c, "XX-Alpha-Bold"), 0);
  c.pos = 4;
  EXPECT_EQ(getFontIndex(&c, "Betamax"), 1);
}

TEST_F(CffProgram, OpenTypeProgramGivesTheSameFont) {
  Spec s;
  s.strings = {"Wrapped"};
  s.topOps = num(391) + op(1238);
  std::string cff = build(s);
  // An OpenType file with two tables; the CFF table is the second and lies after the first.
  std::string other = "name-table-bytes";
  auto be32 = [](uint32_t v) {
    return std::string{char(v >> 24), char((v >> 16) & 255), char((v >> 8) & 255), char(v & 255)};
  };
  uint32_t dataAt = 12 + 2 * 16;
  std::string otf = std::string("OTTO") + card16(2) + std::string(6, '\0') + "name" + be32(0) +
                    be32(dataAt) + be32(uint32_t(other.size())) + "CFF " + be32(0) +
                    be32(dataAt + uint32_t(other.size())) + be32(uint32_t(cff.size())) + other + cff;
  ASSERT_EQ(parse(otf), 0) << dvkErrorGetMessage();
  EXPECT_EQ(text(raw->programDict, "FontName"), "Wrapped");
  EXPECT_NE(zpDictProbe(raw->charStrings, "B"), nullptr);
  // Without a CFF table, or with one past the end of the file.
  std::string noCff = otf;
  noCff.replace(noCff.find("CFF "), 4, "CFX ");
  EXPECT_EQ(parse(noCff), 36);
  std::string cut = otf.substr(0, otf.size() - 1);
  EXPECT_EQ(parse(cut), 36);
}

// A font whose descriptor embeds the program as a FontFile3 stream: the raw font is read from the
// stream's bytes, keeps them for FreeType and keeps the stream.
TEST_F(CffProgram, RawFontFromFontFile3Stream) {
  Spec s;
  s.names = {"ABCDEF+Embedded"};
  std::string program = build(s);
  ZPDict* fontDict = zpDictCreate(doc);
  zpDictPutName(fontDict, "BaseFont", "ABCDEF+Embedded");
  ZPDict* descriptor = zpDictCreate(doc);
  ZPDict* fileDict = zpDictCreate(doc);
  zpDictPutName(fileDict, "Subtype", "Type1C");
  ZPStream* stream = zpStreamCreateFromData(
      doc, fileDict, zpStringCreate(nullptr, program.data(), program.size()), nullptr, nullptr);
  ASSERT_NE(stream, nullptr) << dvkErrorGetMessage();
  zpDictPutStream(descriptor, "FontFile3", stream);
  ZPFont* font = zeroFontRecord(doc, fontDict);
  raw = zpType1cRawFontCreate(doc, font, descriptor);
  ASSERT_NE(raw, nullptr) << dvkErrorGetMessage();
  EXPECT_EQ(raw->kind, ZPRAW_KIND_TYPE1C);
  EXPECT_EQ(raw->cff.program, stream);
  EXPECT_EQ(text(raw->programDict, "FontName"), "ABCDEF+Embedded");  // the BaseFont name
  EXPECT_NE(zpDictProbe(raw->charStrings, "B"), nullptr);
  ASSERT_EQ(raw->programLength, program.size());
  EXPECT_EQ(std::string(reinterpret_cast<char*>(raw->programBytes), raw->programLength), program);
  // Without BaseFont, or without a FontFile3 stream, there is no program.
  ZPFont* unnamed = zeroFontRecord(doc, zpDictCreate(doc));
  EXPECT_EQ(zpType1cRawFontCreate(doc, unnamed, descriptor), nullptr);
  EXPECT_EQ(zpType1cRawFontCreate(doc, font, zpDictCreate(doc)), nullptr);
  // A stream made from data outside the object table owns its feed until it is closed.
  zpStreamCloseFeeds(stream);
}

TEST_F(CffProgram, MalformedIndexesGiveRecordedErrors) {
  std::string good = build(Spec{});
  size_t nameIndex = 4;
  struct Case {
    const char* what;
    std::function<void(std::string&)> damage;
    int code;
  } cases[] = {
      {"Name INDEX offSize 0", [&](std::string& b) { b[nameIndex + 2] = 0; }, 11},
      {"Name INDEX offSize 5", [&](std::string& b) { b[nameIndex + 2] = 5; }, 11},
      {"Name INDEX offset past the end", [&](std::string& b) { b[nameIndex + 4] = char(255); }, 36},
  };
  for (auto& c : cases) {
    std::string bytes = good;
    c.damage(bytes);
    EXPECT_NE(parse(bytes), 0) << c.what;
    EXPECT_EQ(dvkErrorGetCode(), c.code) << c.what;
  }
  Spec empty;
  empty.charstrings = {"\x0e", "", "\x0e"};
  EXPECT_EQ(parse(build(empty)), 36);
  Spec noGlyphs;
  noGlyphs.charstrings = {};
  EXPECT_EQ(parse(build(noGlyphs)), 36);
}

// Every prefix of a program and every single-byte change of it is read without a crash or a read
// past its bytes (the sanitizer build checks the reads); a damaged program gives a recorded error
// or a font.
TEST_F(CffProgram, TruncatedAndDamagedProgramsAreSafe) {
  Spec s;
  s.cid = true;
  s.charstrings = {"\x0e", "\x0e"};
  s.charset = std::string("\x00\x00\x05", 3);
  s.fdSubrs = {{"\x8b\x0b"}, {"\x8c\x0b"}};
  s.withPrivate = false;
  s.fdSelect = std::string("\x03\x00\x01\x00\x00\x01\x00\x02", 8);
  std::string good = build(s);
  ASSERT_EQ(parse(good), 0) << dvkErrorGetMessage();
  int failed = 0;
  for (size_t n = 0; n < good.size(); ++n) {
    int rc = parse(good.substr(0, n));
    if (rc != 0) {
      ++failed;
      EXPECT_NE(dvkErrorGetCode(), 0) << "prefix " << n;
    }
  }
  EXPECT_GT(failed, int(good.size()) / 2);
  for (size_t i = 0; i < good.size(); ++i) {
    for (int value : {0, 1, 0x7f, 0xff}) {
      std::string bytes = good;
      bytes[i] = char(value);
      if (parse(bytes) != 0) {
        EXPECT_NE(dvkErrorGetCode(), 0) << "byte " << i << " = " << value;
        continue;
      }
      // A program that still reads draws its font DICTs and subroutines safely too.
      for (int g = 0; g < 3; ++g) zpCffSelectGlyphPrivate(doc, raw, g);
      for (int k = -1; k < 3; ++k) zpType1cLoadSubr(doc, raw, k);
    }
  }
}

}  // namespace
