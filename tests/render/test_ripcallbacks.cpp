// The clip stack of the rasteriser callbacks, the clip rectangle and band finishing.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "render/ripcallbacks.h"
#include "render/riporvalo.h"
#include "runtime/diag.h"

namespace {

class RipCallbacksClip : public ::testing::Test {
 protected:
  RendStruct* rs = nullptr;
  void SetUp() override {
    rs = static_cast<RendStruct*>(calloc(1, sizeof(RendStruct)));
    ASSERT_NE(rs, nullptr);
    setClip(0, 0, 100, 100);
  }
  void TearDown() override { free(rs); }

  void setClip(float left, float top, float right, float bottom) {
    rs->clipLeft = left, rs->clipTop = top, rs->clipRight = right, rs->clipBottom = bottom;
    rs->clipLeftI = (int)left, rs->clipTopI = (int)top, rs->clipRightI = (int)right, rs->clipBottomI = (int)bottom;
  }
};

TEST_F(RipCallbacksClip, RestoreBringsBackTheSavedClipAndMarksTheMapPlain) {
  ripSaveClip(rs, nullptr, 0, nullptr);
  EXPECT_EQ(rs->clipLevel, 1);
  EXPECT_EQ(rs->clipDirty, 1);
  setClip(10, 10, 20, 20);
  rs->clipText = 1;
  ripRestoreClip(rs);
  EXPECT_EQ(rs->clipLevel, 0);
  EXPECT_EQ(rs->clipRight, 100.0f);
  EXPECT_EQ(rs->clipBottomI, 100);
  EXPECT_EQ(rs->clipText, 0);
  EXPECT_EQ(rs->clipMap1Plain, 1);
  // A restore without a save only marks the map plain.
  setClip(1, 2, 3, 4);
  ripRestoreClip(rs);
  EXPECT_EQ(rs->clipLevel, 0);
  EXPECT_EQ(rs->clipRight, 3.0f);
}

TEST_F(RipCallbacksClip, SavesDeeperThanTheStackPopNothingWhenRestored) {
  // Each level narrows the clip by one pixel on the right.
  for (int level = 0; level < RIP_CLIP_LEVELS; level++) {
    setClip(0, 0, 100.0f - level, 100);
    ripSaveClip(rs, nullptr, 0, nullptr);
  }
  ASSERT_EQ(rs->clipLevel, RIP_CLIP_LEVELS);
  setClip(0, 0, 40, 100);  // the clip of the deepest recorded level
  for (int extra = 0; extra < 5; extra++) ripSaveClip(rs, nullptr, 0, nullptr);
  // The five restores match the five unrecorded saves: the clip stays, the stack is not popped.
  for (int extra = 0; extra < 5; extra++) ripRestoreClip(rs);
  EXPECT_EQ(rs->clipLevel, RIP_CLIP_LEVELS);
  EXPECT_EQ(rs->clipRight, 40.0f);
  // The next restore matches the 51st save and brings back what it recorded.
  ripRestoreClip(rs);
  EXPECT_EQ(rs->clipRight, 100.0f - (RIP_CLIP_LEVELS - 1));
  for (int level = 0; level < RIP_CLIP_LEVELS - 1; level++) ripRestoreClip(rs);
  EXPECT_EQ(rs->clipLevel, 0);
  EXPECT_EQ(rs->clipRight, 100.0f);
}

TEST_F(RipCallbacksClip, RestoreFreesAMapMadeAfterTheSaveAndKeepsTheSavedOne) {
  auto* band = static_cast<uint8_t*>(malloc(16));
  rs->clipMap1 = band;
  ripSaveClip(rs, nullptr, 0, nullptr);
  rs->clipMap1 = static_cast<uint8_t*>(malloc(16));  // a clip drawn inside the level
  ripRestoreClip(rs);  // frees it: the sanitizer build reports a leak otherwise
  EXPECT_EQ(rs->clipMap1, band);
  free(band);
}

TEST_F(RipCallbacksClip, SavedMapsSharedByLevelsAreFreedOnce) {
  auto* current = static_cast<uint8_t*>(malloc(16));
  auto* shared = static_cast<uint8_t*>(malloc(16));
  rs->clipMap1 = current;
  rs->clipStack[0].clipMap1 = shared;
  rs->clipStack[1].clipMap1 = shared;
  rs->clipStack[2].clipMap1 = current;  // the current map is never freed here
  ripFreeSavedClips(rs);
  for (int i = 0; i < RIP_CLIP_LEVELS; i++) EXPECT_EQ(rs->clipStack[i].clipMap1, nullptr);
  EXPECT_EQ(rs->clipMap1, current);
  free(current);
}

struct ClipRectCase {
  const char* name;
  ZPRect points;  // top, left, bottom, right
  float left, top, right, bottom;
};

TEST_F(RipCallbacksClip, ClipToRectIntersectsInYUpPixels) {
  // Identity page matrix, 2 pixels a point; the band's clip is the device square 0..100 with its
  // top at 100 (device pixels are y-up like page space).
  rs->pageMatrix = ZPMatrix{1, 0, 0, 1, 0, 0};
  rs->scaleX = rs->scaleY = 2;
  const ClipRectCase cases[] = {
      {"inside", {40, 10, 20, 30}, 20, 80, 60, 40},
      {"overlapping the edge", {60, -10, 30, 20}, 0, 100, 40, 60},
      {"given upside down", {20, 30, 40, 10}, 20, 80, 60, 40},
      {"outside", {200, 100, 150, 120}, 0, 0, 0, 0},
      {"not a number", {NAN, 10, 20, 30}, 0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    setClip(0, 100, 100, 0);
    ripClipToRect(rs, &c.points);
    EXPECT_EQ(rs->clipLeft, c.left) << c.name;
    EXPECT_EQ(rs->clipTop, c.top) << c.name;
    EXPECT_EQ(rs->clipRight, c.right) << c.name;
    EXPECT_EQ(rs->clipBottom, c.bottom) << c.name;
    EXPECT_EQ(rs->clipRightI, (int)c.right) << c.name;
    EXPECT_EQ(rs->clipTopI, (int)c.top) << c.name;
  }
  // Half pixels round away from zero.
  setClip(0, 100, 100, 0);
  ZPRect half{40.25f, 10.25f, 20.25f, 30.25f};
  ripClipToRect(rs, &half);
  EXPECT_EQ(rs->clipLeftI, 21);
  EXPECT_EQ(rs->clipTopI, 81);
  // An empty clip stays empty.
  setClip(0, 0, 0, 0);
  ZPRect all{50, 0, 0, 50};
  ripClipToRect(rs, &all);
  EXPECT_EQ(rs->clipRight, 0.0f);
}

int tWrites = 0;
int countWrite(RendStruct*) { return ++tWrites == 1 ? 0 : 7; }

TEST_F(RipCallbacksClip, FinishingABandHandsItToTheBandWriter) {
  EXPECT_NE(ripDitherBand(rs), 0);  // no band bitmap
  uint8_t band[4] = {};
  rs->bitmap = band;
  rs->bandWriter.writeBand = countWrite;
  EXPECT_EQ(ripDitherBand(rs), 0);
  EXPECT_EQ(ripDitherBand(rs), 7);  // the writer's failure is the band's
  EXPECT_EQ(tWrites, 2);
  rs->bitmap = nullptr;
}

}  // namespace
