// Band division by budget, band memory and the clip-map combination.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "render/riputils.h"

namespace {

RendStruct bandContext(int32_t width, int32_t height, int32_t bitsPerPixel, uint32_t budget) {
  RendStruct rs{};
  rs.pixelWidth = width;
  rs.pixelHeight = height;
  rs.bitsPerPixel = (uint8_t)bitsPerPixel;
  rs.rowBytes = (bitsPerPixel * width + 7) / 8;
  rs.bandBudget = budget;
  return rs;
}

}  // namespace

TEST(riputils, StripesFollowTheBudget) {
  struct Case {
    uint32_t budget;
    int32_t rowsPerBand, fullRows, bands;
  } cases[] = {
      {400 * 100, 100, 100, 1},  // exactly one page of rows: one band
      {400 * 100 - 1, 99, 99, 2}, // one byte less: a last band of the remainder
      {400 * 30, 30, 90, 4},
      {400 * 1000, 100, 100, 1},
      {10, 1, 100, 100},         // below one row: one row a band
  };
  for (const Case& c : cases) {
    RendStruct rs = bandContext(100, 100, 32, c.budget);
    ripComputeStripes(&rs);
    EXPECT_EQ(rs.bandHeight, c.rowsPerBand) << c.budget;
    EXPECT_EQ(rs.fullBandRows, c.fullRows) << c.budget;
    EXPECT_EQ(rs.bandCount, c.bands) << c.budget;
  }
}

TEST(riputils, OneBitRowsRoundUpToBytes) {
  RendStruct rs = bandContext(9, 10, 1, 2 * 5);
  EXPECT_EQ(rs.rowBytes, 2);
  ripComputeStripes(&rs);
  EXPECT_EQ(rs.bandHeight, 5);
  EXPECT_EQ(rs.bandCount, 2);
}

TEST(riputils, AllocatedBandHoldsItsRowsAndTheLastBandTheRemainder) {
  RendStruct rs = bandContext(10, 25, 24, 30 * 10);
  ripComputeStripes(&rs);
  ASSERT_EQ(rs.bandHeight, 10);
  rs.bandIndex = 1;
  ASSERT_EQ(ripAllocateBand(&rs), 0);
  EXPECT_EQ(rs.bandBytes, 30 * 10);
  EXPECT_EQ(rs.clipMapSize, 10 * 10);
  ripFreeBand(&rs);
  EXPECT_EQ(rs.bitmap, nullptr);
  rs.bandIndex = 0;
  ASSERT_EQ(ripAllocateBand(&rs), 0);
  EXPECT_EQ(rs.bandBytes, 30 * 5);
  EXPECT_EQ(rs.clipMapSize, 10 * 5);
  ripFreeBand(&rs);
}

TEST(riputils, ClipMapsIntersectUpToTheLastByteOrCopyWhenPlain) {
  for (int size : {1, 7, 37, 64, 103}) {
    RendStruct rs{};
    std::vector<uint8_t> one(size), two(size);
    for (int i = 0; i < size; i++) {
      one[i] = (uint8_t)(i % 3 ? 255 : 0);
      two[i] = (uint8_t)(i % 2 ? 0xF0 : 0x0F);
    }
    rs.clipMap1 = one.data();
    rs.clipMap2 = two.data();
    rs.clipMapSize = size;
    ripCombineClipMaps(&rs, 0);
    for (int i = 0; i < size; i++) ASSERT_EQ(one[i], (uint8_t)((i % 3 ? 255 : 0) & (i % 2 ? 0xF0 : 0x0F))) << size << " " << i;
    rs.clipMap1Plain = 1;
    ripCombineClipMaps(&rs, 0);
    EXPECT_EQ(one, two);
    ripCombineClipMaps(&rs, 1);
    EXPECT_EQ(two, std::vector<uint8_t>(size, 0));
  }
}

TEST(riputils, PointsOrderTopFirstThenLeftFirst) {
  ZPPoint a{5, 10}, b{1, 10.05f}, c{0, 3};
  EXPECT_EQ(ripComparePoints(&b, &a), -1);  // y within 0.1: x decides
  EXPECT_EQ(ripComparePoints(&a, &b), 1);
  EXPECT_EQ(ripComparePoints(&a, &c), -1);  // larger y first
  EXPECT_EQ(ripComparePoints(&c, &a), 1);
  EXPECT_EQ(ripComparePoints(&a, &a), 0);
}

TEST(riputils, ScaleIsPixelsPerPointAndKeepsTheSizeForAZeroExtent) {
  RendStruct rs{};
  rs.outWidth = 200;
  rs.outHeight = 100;
  ripSetScale(&rs, 100, 0);
  EXPECT_FLOAT_EQ(rs.scaleX, 2.0f);
  EXPECT_FLOAT_EQ(rs.scaleY, 100.0f);
}
