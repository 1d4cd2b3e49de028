// The clip stack of the rasteriser callbacks, the clip rectangle and band finishing.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include <string>
#include <tuple>
#include <vector>

#include "content/zppath.h"
#include "content/zpvisual.h"
#include "document/doc_testutil.h"
#include "render/page_run_testutil.h"
#include "render/render.h"
#include "render/ripcallbacks.h"
#include "render/riporvalo.h"
#include "runtime/diag.h"
#include "runtime/dvkdither.h"
#include "tool_testutil.h"

namespace {

class RipCallbacksClip : public ::testing::Test {
 protected:
  RendStruct* rs = nullptr;
  void SetUp() override {
    rs = static_cast<RendStruct*>(calloc(1, sizeof(RendStruct)));
    ASSERT_NE(rs, nullptr);
    rs->job = &kRipNoJob;
    setClip(0, 0, 100, 100);
  }
  void TearDown() override { free(rs); }

  void setClip(float left, float top, float right, float bottom) {
    rs->clip.left = left, rs->clip.top = top, rs->clip.right = right, rs->clip.bottom = bottom;
    rs->clip.leftI = (int)left, rs->clip.topI = (int)top, rs->clip.rightI = (int)right, rs->clip.bottomI = (int)bottom;
  }
};

TEST_F(RipCallbacksClip, RestoreBringsBackTheSavedClipAndMarksTheMapPlain) {
  ripSaveClip(rs, nullptr, 0, nullptr);
  EXPECT_EQ(rs->clip.level, 1);
  EXPECT_EQ(rs->clip.dirty, 1);
  setClip(10, 10, 20, 20);
  rs->clip.text = 1;
  ripRestoreClip(rs);
  EXPECT_EQ(rs->clip.level, 0);
  EXPECT_EQ(rs->clip.right, 100.0f);
  EXPECT_EQ(rs->clip.bottomI, 100);
  EXPECT_EQ(rs->clip.text, 0);
  EXPECT_EQ(rs->band.clipMap1Plain, 1);
  // A restore without a save only marks the map plain.
  setClip(1, 2, 3, 4);
  ripRestoreClip(rs);
  EXPECT_EQ(rs->clip.level, 0);
  EXPECT_EQ(rs->clip.right, 3.0f);
}

TEST_F(RipCallbacksClip, SavesDeeperThanTheStackPopNothingWhenRestored) {
  // Each level narrows the clip by one pixel on the right.
  for (int level = 0; level < RIP_CLIP_LEVELS; level++) {
    setClip(0, 0, 100.0f - level, 100);
    ripSaveClip(rs, nullptr, 0, nullptr);
  }
  ASSERT_EQ(rs->clip.level, RIP_CLIP_LEVELS);
  setClip(0, 0, 40, 100);  // the clip of the deepest recorded level
  for (int extra = 0; extra < 5; extra++) ripSaveClip(rs, nullptr, 0, nullptr);
  // The five restores match the five unrecorded saves: the clip stays, the stack is not popped.
  for (int extra = 0; extra < 5; extra++) ripRestoreClip(rs);
  EXPECT_EQ(rs->clip.level, RIP_CLIP_LEVELS);
  EXPECT_EQ(rs->clip.right, 40.0f);
  // The next restore matches the 51st save and brings back what it recorded.
  ripRestoreClip(rs);
  EXPECT_EQ(rs->clip.right, 100.0f - (RIP_CLIP_LEVELS - 1));
  for (int level = 0; level < RIP_CLIP_LEVELS - 1; level++) ripRestoreClip(rs);
  EXPECT_EQ(rs->clip.level, 0);
  EXPECT_EQ(rs->clip.right, 100.0f);
}

TEST_F(RipCallbacksClip, RestoreFreesAMapMadeAfterTheSaveAndKeepsTheSavedOne) {
  auto* band = static_cast<uint8_t*>(malloc(16));
  rs->band.clipMap1 = band;
  ripSaveClip(rs, nullptr, 0, nullptr);
  rs->band.clipMap1 = static_cast<uint8_t*>(malloc(16));  // a clip drawn inside the level
  ripRestoreClip(rs);  // frees it: the sanitizer build reports a leak otherwise
  EXPECT_EQ(rs->band.clipMap1, band);
  free(band);
}

TEST_F(RipCallbacksClip, SavedMapsSharedByLevelsAreFreedOnce) {
  auto* current = static_cast<uint8_t*>(malloc(16));
  auto* shared = static_cast<uint8_t*>(malloc(16));
  rs->band.clipMap1 = current;
  rs->clip.stack[0].clipMap1 = shared;
  rs->clip.stack[1].clipMap1 = shared;
  rs->clip.stack[2].clipMap1 = current;  // the current map is never freed here
  ripFreeSavedClips(rs);
  for (int i = 0; i < RIP_CLIP_LEVELS; i++) EXPECT_EQ(rs->clip.stack[i].clipMap1, nullptr);
  EXPECT_EQ(rs->band.clipMap1, current);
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
  rs->geom.pageMatrix = ZPMatrix{1, 0, 0, 1, 0, 0};
  rs->geom.scaleX = rs->geom.scaleY = 2;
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
    EXPECT_EQ(rs->clip.left, c.left) << c.name;
    EXPECT_EQ(rs->clip.top, c.top) << c.name;
    EXPECT_EQ(rs->clip.right, c.right) << c.name;
    EXPECT_EQ(rs->clip.bottom, c.bottom) << c.name;
    EXPECT_EQ(rs->clip.rightI, (int)c.right) << c.name;
    EXPECT_EQ(rs->clip.topI, (int)c.top) << c.name;
  }
  // Half pixels round away from zero.
  setClip(0, 100, 100, 0);
  ZPRect half{40.25f, 10.25f, 20.25f, 30.25f};
  ripClipToRect(rs, &half);
  EXPECT_EQ(rs->clip.leftI, 21);
  EXPECT_EQ(rs->clip.topI, 81);
  // An empty clip stays empty.
  setClip(0, 0, 0, 0);
  ZPRect all{50, 0, 0, 50};
  ripClipToRect(rs, &all);
  EXPECT_EQ(rs->clip.right, 0.0f);
}

int tWrites = 0;
int countWrite(RendStruct*) { return ++tWrites == 1 ? 0 : 7; }

TEST_F(RipCallbacksClip, FinishingABandHandsItToTheBandWriter) {
  EXPECT_NE(ripDitherBand(rs), 0);  // no band bitmap
  uint8_t band[4] = {};
  rs->band.bitmap = band;
  rs->out.bandWriter.writeBand = countWrite;
  EXPECT_EQ(ripDitherBand(rs), 0);
  EXPECT_EQ(ripDitherBand(rs), 7);  // the writer's failure is the band's
  EXPECT_EQ(tWrites, 2);
  rs->band.bitmap = nullptr;
}

// ---- Pages drawn through a file run --------------------------------------------------------

// A 40 x 40 point page drawn at one pixel a point into raw rows (RGB, or grey for the dithered
// device), whole and in bands of a kilobyte.
class RipCallbacksPage : public RawPageTest {
 protected:
  void page(const std::string& content, const std::string& resources = "<< >>") {
    ASSERT_EQ(d->definePages(1, "/MediaBox [0 0 40 40] /Contents @c /Resources " + resources), 0);
    d->stream("c", content);
  }

  // A form XObject: the dictionary entries and its content.
  void form(const std::string& label, const std::string& entries, const std::string& content) {
    ZPStream* s = d->stream(label, content);
    ZPObj dict = d->value("<< /Type /XObject /Subtype /Form " + entries + " >>", ZPOBJ_DICT);
    s->dict = dict.payload.dict;
  }
};

struct ClipCase {
  const char* name;
  const char* content;
  std::vector<std::tuple<int, int, const char*>> expect;  // page pixel, colour
};

TEST_F(RipCallbacksPage, ClippingPathsKeepOnlyTheirInsideByTheirOwnRule) {
  const ClipCase cases[] = {
      {"rectangle", "q 10 10 20 20 re W n 1 0 0 rg 0 0 40 40 re f Q",
       {{10, 10, "red"}, {29, 29, "red"}, {9, 20, "white"}, {30, 20, "white"}, {20, 9, "white"}, {20, 30, "white"}}},
      {"triangle", "q 0 0 m 40 0 l 0 40 l h W n 0 0 1 rg 0 0 40 40 re f Q",
       {{5, 5, "blue"}, {30, 5, "blue"}, {30, 30, "white"}, {35, 35, "white"}}},
      {"even-odd ring", "q 5 5 30 30 re 15 15 10 10 re W* n 0 g 0 0 40 40 re f Q",
       {{7, 7, "black"}, {20, 20, "white"}, {2, 2, "white"}}},
      {"non-zero ring of one direction", "q 5 5 30 30 re 15 15 10 10 re W n 0 g 0 0 40 40 re f Q",
       {{7, 7, "black"}, {20, 20, "black"}, {2, 2, "white"}}},
      {"two clips intersect", "q 0 0 25 40 re W n 15 0 25 40 re W n 0 0 1 rg 0 0 40 40 re f Q",
       {{10, 20, "white"}, {20, 20, "blue"}, {30, 20, "white"}}},
      {"a restore ends the clip", "q 0 0 10 10 re W n Q 0 g 0 0 40 40 re f", {{5, 5, "black"}, {30, 30, "black"}}},
      // After an inner group comes back, a further clip of the outer group still meets the first.
      {"clip after a nested group",
       "q 0 0 25 40 re W n q 0 0 40 40 re W n Q 15 0 25 40 re W n 0 0 1 rg 0 0 40 40 re f Q",
       {{10, 20, "white"}, {20, 20, "blue"}, {30, 20, "white"}}},
      {"nested clips come back in order",
       "q 0 0 20 40 re W n q 0 0 40 20 re W n 1 0 0 rg 0 0 40 40 re f Q 0 1 0 rg 0 0 40 40 re f Q "
       "1 1 0 rg 30 30 10 10 re f",
       {{5, 5, "green"}, {5, 30, "green"}, {30, 5, "white"}, {35, 35, "yellow"}}},
      {"a clip outside the page draws nothing", "q 100 100 10 10 re W n 0 g 0 0 40 40 re f Q",
       {{5, 5, "white"}, {20, 20, "white"}}},
  };
  for (const ClipCase& c : cases) {
    SCOPED_TRACE(c.name);
    MemDoc doc;
    d = &doc;
    page(c.content);
    std::string rows = renderBoth();
    for (auto [x, y, colour] : c.expect) EXPECT_EQ(colourAt(rows, x, y), colour) << x << "," << y;
    d = &m;
  }
}

TEST_F(RipCallbacksPage, FormsGroupsAndMarkedContentDrawAndHiddenLayersDoNot) {
  form("plain", "/BBox [0 0 10 10]", "0 0 1 rg 0 0 10 10 re f");
  form("group", "/BBox [0 0 10 10] /Group << /S /Transparency >>", "1 0 0 rg 0 0 10 10 re f");
  // A form scaled by its matrix, clipped to its box, and nesting another form.
  form("outer", "/BBox [0 0 5 5] /Matrix [2 0 0 2 0 0] /Resources << /XObject << /P @plain >> >>",
       "1 1 0 rg 0 0 20 20 re f q 0.2 0 0 0.2 0 0 cm /P Do Q");
  m.define("on", "<< /Type /OCG /Name (on) >>");
  m.define("off", "<< /Type /OCG /Name (off) >>");
  ZPObj ocp = m.value("<< /OCGs [@on @off] /D << /OFF [@off] >> >>", ZPOBJ_DICT);
  zpDictPut(m.doc->catalog, zpNameIntern("OCProperties"), &ocp);
  page(
      "q 1 0 0 1 0 0 cm /Plain Do Q q 1 0 0 1 15 0 cm /Group Do Q q 1 0 0 1 0 15 cm /Outer Do Q "
      "/OC /On BDC 0 1 0 rg 30 0 10 10 re f EMC /OC /Off BDC 0 g 30 30 10 10 re f EMC "
      "/Span << /ActualText (x) >> BDC 0 g 30 15 5 5 re f EMC",
      "<< /XObject << /Plain @plain /Group @group /Outer @outer >> /Properties << /On @on /Off @off >> >>");
  std::string rows = renderBoth();
  EXPECT_EQ(colourAt(rows, 5, 5), "blue");     // a form
  EXPECT_EQ(colourAt(rows, 20, 5), "red");     // a transparency group of Normal blend and no mask
  EXPECT_EQ(colourAt(rows, 1, 16), "blue");    // the form nested in the scaled form
  EXPECT_EQ(colourAt(rows, 8, 23), "yellow");  // the scaled form's own fill, inside its box
  EXPECT_EQ(colourAt(rows, 12, 27), "white");  // its fill beyond the box is clipped
  EXPECT_EQ(colourAt(rows, 35, 5), "green");   // a visible layer
  EXPECT_EQ(colourAt(rows, 35, 35), "white");  // a hidden layer
  EXPECT_EQ(colourAt(rows, 32, 17), "black");  // marked content
}

TEST_F(RipCallbacksPage, ImagesDrawAndASingularPlacementIsSkippedWithoutError) {
  // A 2 x 2 grey image (black, white / white, black from the top) over the square 10..30, and an
  // image whose placement has no area.
  page(std::string("q 20 0 0 20 10 10 cm BI /W 2 /H 2 /CS /G /BPC 8 ID ") + std::string("\x00\xff\xff\x00", 4) +
       " EI Q q 0 0 0 0 5 5 cm BI /W 1 /H 1 /CS /G /BPC 8 ID " + std::string("\x00", 1) + " EI Q");
  std::string rows = renderBoth();
  EXPECT_EQ(colourAt(rows, 12, 27), "black");
  EXPECT_EQ(colourAt(rows, 27, 27), "white");
  EXPECT_EQ(colourAt(rows, 12, 12), "white");
  EXPECT_EQ(colourAt(rows, 27, 12), "black");
  EXPECT_EQ(colourAt(rows, 5, 5), "white");
  EXPECT_EQ(colourAt(rows, 35, 35), "white");
}

TEST_F(RipCallbacksPage, ACancelledRunStopsAfterTheVisualInHandWithoutError) {
  // The cancel test is asked after each top-level visual: the red half is drawn, the blue is not.
  page("1 0 0 rg 0 0 20 40 re f 0 0 1 rg 20 0 20 40 re f");
  DVKProgress* progress = dvkProgressCreate(100);
  int asks = 0;
  dvkProgressSetCallbacks(progress, nullptr, nullptr, [](void* user) { return ++*static_cast<int*>(user) > 0 ? 1 : 0; },
                          nullptr, &asks);
  std::string rows;
  EXPECT_EQ(render(&rows, 64, RIP_DEVICE_RGB, progress), 0) << dvkErrorGetMessage();
  dvkProgressFree(progress);
  EXPECT_GT(asks, 0);
  EXPECT_EQ(colourAt(rows, 10, 20), "red");
  EXPECT_EQ(colourAt(rows, 30, 20), "white");
}

TEST_F(RipCallbacksPage, ACircleElementIsFilledAsADisc) {
  // Circle elements come from the shading code, not from content: the parsed square's outline is
  // swapped for a circle of radius 10 about the page's centre.
  page("1 0 0 rg 0 0 1 1 re f");
  int status = 0;
  ZPVisual* first = zpPageGetVisList(zpDocGetPage(d->doc, 0), &status);
  ASSERT_NE(first, nullptr);
  ASSERT_EQ(first->type, ZPVISUAL_PATH);
  const float disc[3] = {20, 20, 10};
  auto* path = reinterpret_cast<ZPPath*>(first);
  path->segments = zpPathAllocSegment(zpDocGetPage(d->doc, 0), ZPSEG_CIRCLE, disc, 3);
  ASSERT_NE(path->segments, nullptr);
  first->bbox = ZPRect{30, 10, 10, 30};
  std::string rows = renderBoth();
  for (auto [x, y] : {std::pair{20, 20}, std::pair{11, 20}, std::pair{28, 20}, std::pair{20, 11}, std::pair{20, 28}})
    EXPECT_EQ(colourAt(rows, x, y), "red") << x << "," << y;
  for (auto [x, y] : {std::pair{0, 0}, std::pair{28, 28}, std::pair{11, 11}, std::pair{8, 20}, std::pair{20, 31}})
    EXPECT_EQ(colourAt(rows, x, y), "white") << x << "," << y;
}

// ---- Dithering ------------------------------------------------------------------------------

std::vector<int> bitsOf(const std::vector<uint8_t>& row, int width) {
  std::vector<int> bits;
  for (int x = 0; x < width; x++) bits.push_back((row[x / 8] >> (7 - x % 8)) & 1);
  return bits;
}

TEST(DvkDither, RowsBecomeBitsWithTheErrorCarriedRightAndDown) {
  const int width = 11;  // not a whole number of bytes
  std::vector<float> errors(width, 0.0f), scratch(width, 0.0f);
  int32_t state = -1;
  // Black and white pass unchanged and carry nothing down; the first pixel is the top bit.
  std::vector<uint8_t> row = {255, 0, 0, 0, 0, 0, 0, 0, 255, 255, 0};
  dvkDitherRow(row.data(), errors.data(), scratch.data(), width, &state);
  EXPECT_EQ(bitsOf(row, width), (std::vector<int>{1, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0}));
  EXPECT_EQ(row[1] & 0x1f, 0x00);  // unused bits stay clear
  EXPECT_EQ(state, 1);
  // Exactly 128 is not above the threshold; its error goes right and down.
  row.assign(width, 128);
  dvkDitherRow(row.data(), errors.data(), scratch.data(), width, &state);
  std::vector<int> first = bitsOf(row, width);
  EXPECT_EQ(first[0], 0);
  EXPECT_EQ(first[1], 1);  // 128 + 7/16 of 128 = 184
  EXPECT_EQ(state, 0);
  // Over many rows a mid grey comes out half white, a light grey mostly white.
  for (uint8_t grey : {128, 192}) {
    std::fill(errors.begin(), errors.end(), 0.0f);
    int white = 0, total = 0;
    for (int r = 0; r < 40; r++) {
      row.assign(width, grey);
      dvkDitherRow(row.data(), errors.data(), scratch.data(), width, nullptr);
      for (int b : bitsOf(row, width)) white += b, total++;
    }
    EXPECT_NEAR(double(white) / total, grey / 255.0, 0.05) << int(grey);
  }
  dvkDitherRow(nullptr, errors.data(), scratch.data(), width, &state);  // nothing to do
  EXPECT_EQ(state, 1);
}

TEST_F(RipCallbacksPage, TheDitheredDeviceWritesOneBitAPixelAcrossBands) {
  // Black on the left, a mid grey in the middle, white on the right.
  page("0 g 0 0 10 40 re f 0.5 g 10 0 20 40 re f");
  std::string whole, banded;
  ASSERT_EQ(render(&whole, 64, RIP_DEVICE_DITHERED), 0) << dvkErrorGetMessage();
  ASSERT_EQ(render(&banded, 1, RIP_DEVICE_DITHERED), 0) << dvkErrorGetMessage();
  ASSERT_EQ(whole.size(), 40u * 40);  // grey rows, each starting with its 5 bytes of bits
  EXPECT_TRUE(whole == banded);
  int black = 0, grey = 0, white = 0;
  for (int y = 0; y < 40; y++) {
    std::vector<uint8_t> row(whole.begin() + y * 40, whole.begin() + y * 40 + 5);
    std::vector<int> bits = bitsOf(row, 40);
    for (int x = 0; x < 40; x++) (x < 10 ? black : x < 30 ? grey : white) += bits[x];
  }
  EXPECT_EQ(black, 0);
  EXPECT_EQ(white, 10 * 40);
  EXPECT_NEAR(grey / double(20 * 40), 0.5, 0.05);
}

}  // namespace
