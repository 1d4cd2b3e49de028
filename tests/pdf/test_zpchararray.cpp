#include <gtest/gtest.h>
#include <cstdlib>
#include <string>
#include <vector>
#include "fonts/zpcmap.h"
#include "pdf/zpstring.h"

namespace {

// A CMap of code-space ranges only: {low, high, bytes}.
struct Codespace {
  uint32_t low, high;
  int bytes;
};

ZPCMap* cmapOf(std::initializer_list<Codespace> ranges) {
  ZPCMap* cmap = zpCMapNew(nullptr);
  for (const Codespace& r : ranges) EXPECT_EQ(zpCMapAddCodespace(cmap, r.low, r.high, r.bytes), 0);
  return cmap;
}

std::vector<uint16_t> codes(const std::string& bytes, ZPCMap* cmap) {
  ZPString* s = zpStringCreate(nullptr, bytes.data(), bytes.size());
  size_t n = zpCharArrayFromString(nullptr, s, cmap);
  ZPCharArray* array = zpCharArrayCreate(nullptr, n, "test");
  EXPECT_EQ(zpCharArrayFromString(array, s, cmap), n);
  std::vector<uint16_t> out;
  for (size_t i = 0; i < n; ++i) {
    EXPECT_EQ(array->chars[i].unicode, array->chars[i].code);
    out.push_back(array->chars[i].code);
  }
  free(array);
  free(s);
  return out;
}

using C = std::vector<uint16_t>;

}  // namespace

TEST(CharArrayCMap, CodesTakeTheLengthTheirFirstByteStarts) {
  ZPCMap* sjis = cmapOf({{0x00, 0x80, 1}, {0x8140, 0x9FFC, 2}, {0xA0, 0xDF, 1}});
  EXPECT_EQ(codes("\x81\x40\x41", sjis), (C{0x8140, 0x41}));
  EXPECT_EQ(codes("\xB1\x82\xA0\x20", sjis), (C{0xB1, 0x82A0, 0x20}));
  EXPECT_EQ(codes("\x41\x81", sjis), (C{0x41, 0x81}));  // a lead byte at the end is a code alone
  EXPECT_EQ(codes("", sjis), C{});
  // Without a CMap every byte is a code; with a two-byte code space every pair is.
  EXPECT_EQ(codes("\x81\x40", nullptr), (C{0x81, 0x40}));
  ZPCMap* identity = cmapOf({{0x0000, 0xFFFF, 2}});
  EXPECT_EQ(codes(std::string("\x00\x41\x4E\x00", 4), identity), (C{0x0041, 0x4E00}));
  // A range read without its byte length counts as one byte when it ends below 256.
  ZPCMap* loose = cmapOf({{0x20, 0x7F, 0}});
  EXPECT_EQ(zpCMapCodeLength(loose, 0x41), 1);
  EXPECT_EQ(zpCMapCodeLength(loose, 0x81), 2);
  // The array is never written past its capacity.
  ZPString* s = zpStringCreate(nullptr, "abc", 3);
  ZPCharArray* small = zpCharArrayCreate(nullptr, 1, "test");
  EXPECT_EQ(zpCharArrayFromString(small, s, nullptr), 3u);
  EXPECT_EQ(small->chars[0].code, 'a');
  free(small);
  free(s);
  for (ZPCMap* cmap : {sjis, identity, loose}) zpCMapFree(cmap);
}

TEST(CharArrayCMap, ParentsGiveTheirCodeSpace) {
  ZPCMap* parent = cmapOf({{0x00, 0x80, 1}, {0x8140, 0xFCFC, 2}});
  ZPCMap* child = cmapOf({});
  ASSERT_EQ(zpCMapSetParent(child, parent), 0);
  EXPECT_EQ(zpCMapCodeLength(child, 0x41), 1);
  EXPECT_EQ(zpCMapCodeLength(child, 0x81), 2);
  zpCMapFree(parent);
  zpCMapFree(child);  // and the parent with it
}
