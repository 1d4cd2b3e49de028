// The display-list walk over pages read from small PDF files, with a callback table that records
// what reaches it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "content/content_testutil.h"
#include "pdf/zpparsecontext.h"
#include "render/riporvalo.h"
#include "render/sketch.h"

namespace {

// What the walk handed to the callbacks, in order: 'P' path, 'I' image, 'T' text, '(' save, ')'
// restore, 'B' begin page, 'D' dither band.
struct Recorder {
  std::string calls;
  std::vector<ZPVisual*> paths;
  int failPathAt = -1;     // the n-th path call fails with 33
  int failImages = 0;      // image calls fail with 44
};
thread_local Recorder* tRec = nullptr;

int recBegin(RendStruct*, const ZPRect*, const ZPRect*) {
  tRec->calls += 'B';
  return 0;
}
int recText(RendStruct*, ZPVisual*, const ZPQuad*, ZPFont*, ZPRawFont*, void*, void*) {
  tRec->calls += 'T';
  return 0;
}
int recPath(RendStruct*, void*, ZPFont*, ZPVisual* path, uint8_t, int) {
  tRec->calls += 'P';
  tRec->paths.push_back(path);
  return (int)tRec->paths.size() - 1 == tRec->failPathAt ? 33 : 0;
}
void recSave(RendStruct*, ZPVisual*, int, ZPVisual*) { tRec->calls += '('; }
void recRestore(RendStruct*) { tRec->calls += ')'; }
int recImage(RendStruct*, const ZPQuad*, ZPVisual*, ZPImage*) {
  tRec->calls += 'I';
  return tRec->failImages ? 44 : 0;
}
int recDither(RendStruct*) {
  tRec->calls += 'D';
  return 0;
}

RipCallbacks recorderTable() {
  RipCallbacks t{};
  t.beginPage = recBegin;
  t.drawText = recText;
  t.drawPath = recPath;
  t.saveClip = recSave;
  t.restoreClip = recRestore;
  t.drawImage = recImage;
  t.ditherBand = recDither;
  return t;
}

class SketchWalk : public ContentFileTest {
 protected:
  Recorder rec;
  RipCallbacks table = recorderTable();
  Rip job{};
  RendStruct* rs = nullptr;

  void SetUp() override {
    ContentFileTest::SetUp();
    tRec = &rec;
    rs = static_cast<RendStruct*>(calloc(1, sizeof(RendStruct)));
    ASSERT_NE(rs, nullptr);
    rs->job = &job;
  }
  void TearDown() override {
    free(rs);
    tRec = nullptr;
    ContentFileTest::TearDown();
  }

  // The page of the content, with the whole page (or area) as the walk's area and an open clip.
  ZPVisual* load(const std::string& content, ZPRect area = ZPRect{100, 0, 0, 100}) {
    ZPVisual* first = loadContent(content);
    EXPECT_EQ(status, 0) << dvkErrorGetMessage();
    job.page = page;
    rs->geom.area = area;
    rs->device.code = RIP_DEVICE_BGRA;
    // Device pixels are y-up like page space.
    rs->clip.left = rs->clip.bottom = 0;
    rs->clip.right = rs->clip.top = 100;
    return first;
  }

  int walk(ZPVisual* first) { return dvkProcessDisplayListX(rs, first, &table, nullptr, nullptr, 0); }
};

constexpr const char* kThree =
    "10 10 20 20 re f\n"
    "q 30 0 0 30 60 60 cm BI /W 1 /H 1 /CS /G /BPC 8 ID \x80 EI Q\n"
    "70 10 m 90 30 l S\n";

TEST_F(SketchWalk, DispatchesEachVisualByKindInListOrder) {
  ZPVisual* first = load(kThree);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(walk(first), 0) << dvkErrorGetMessage();
  // The image's q/Q makes no clip group: paths and the image arrive in content order.
  std::string drawn;
  for (char c : rec.calls)
    if (c == 'P' || c == 'I') drawn += c;
  EXPECT_EQ(drawn, "PIP");
  EXPECT_EQ(rs->walk.pageError, 0);
}

TEST_F(SketchWalk, CullsVisualsOutsideTheArea) {
  // Only the lower-left quarter: the filled square is in it, the image and the line are not.
  ZPVisual* first = load(kThree, ZPRect{40, 0, 0, 40});
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(walk(first), 0);
  EXPECT_EQ(rec.calls, "P");
  // A walk that may not cull (glyph procedures, pattern cells) draws them all.
  rec = Recorder{};
  rs->walk.noCull = 1;
  EXPECT_EQ(walk(first), 0);
  EXPECT_EQ(rec.calls, "PIP");
}

TEST_F(SketchWalk, SkipsRemovedAndHiddenVisuals) {
  ZPVisual* first = load(kThree);
  ASSERT_NE(first, nullptr);
  ZPVisual* square = nullptr;
  for (ZPVisual* v = first; v; v = v->next)
    if (v->type == ZPVISUAL_PATH && !square) square = v;
  ASSERT_NE(square, nullptr);
  zpVisualSetRemoved(square, 1);
  EXPECT_EQ(walk(first), 0);
  EXPECT_EQ(rec.calls, "IP");
  zpVisualSetRemoved(square, 0);
  zpVisualSetHidden(square, 1);
  rec = Recorder{};
  EXPECT_EQ(walk(first), 0);
  EXPECT_EQ(rec.calls, "IP");
}

TEST_F(SketchWalk, AFailedImageIsRecordedAndTheRestOfThePageDrawn) {
  ZPVisual* first = load(kThree);
  ASSERT_NE(first, nullptr);
  rec.failImages = 1;
  EXPECT_EQ(walk(first), 0);
  EXPECT_EQ(rec.calls, "PIP");
  EXPECT_EQ(rs->walk.pageError, RIP_PAGE_ERROR_IMAGE);
}

TEST_F(SketchWalk, AFailingPathEndsTheWalkWithItsCode) {
  ZPVisual* first = load(kThree);
  ASSERT_NE(first, nullptr);
  rec.failPathAt = 0;
  EXPECT_EQ(walk(first), 33);
  EXPECT_EQ(rec.calls, "P");
}

TEST_F(SketchWalk, ClipGroupsSaveAndRestoreAroundTheirContent) {
  // The clip lies outside the area but is never culled: what it does to the clip reaches the
  // fill that meets the area, between the group's save and restore.
  ZPVisual* first = load("q 10 10 30 30 re W n 0 0 1 rg 5 5 60 60 re f Q\n", ZPRect{100, 50, 50, 100});
  ASSERT_NE(first, nullptr);
  ASSERT_EQ(first->type, ZPVISUAL_GROUP);
  ASSERT_TRUE(zpGroupIsClip(first));
  EXPECT_EQ(walk(first), 0) << dvkErrorGetMessage();
  EXPECT_EQ(rec.calls, "(PP)");
  ASSERT_EQ(rec.paths.size(), 2u);
  EXPECT_TRUE(zpVisualIsClipPath(rec.paths[0]));
  EXPECT_FALSE(zpVisualIsClipPath(rec.paths[1]));
}

TEST_F(SketchWalk, AnEmptyClipDrawsNoPathsOrImages) {
  ZPVisual* first = load(kThree);
  ASSERT_NE(first, nullptr);
  rs->clip.right = rs->clip.left;
  EXPECT_EQ(walk(first), 0);
  EXPECT_EQ(rec.calls, "");
}

TEST_F(SketchWalk, ABoxWithNaNCoordinatesIsCulledNotDrawn) {
  ZPVisual* first = load(kThree);
  ASSERT_NE(first, nullptr);
  first->bbox.left = NAN;
  first->bbox.right = NAN;
  EXPECT_EQ(walk(first), 0);
  EXPECT_EQ(rec.calls, "IP");
}

TEST_F(SketchWalk, ABandBeginsTheWalksAndFinishesWithTheDitherSlot) {
  load(kThree);
  RipSketch* sketch = ripSketchCreate(doc, page, &table);
  ASSERT_NE(sketch, nullptr);
  ASSERT_EQ(ripSketchBegin(rs, sketch), 0) << dvkErrorGetMessage();
  EXPECT_EQ(sketch->cropBox.right, 100.0f);
  EXPECT_EQ(ripSketchRenderBand(rs, sketch), 0) << dvkErrorGetMessage();
  EXPECT_EQ(rec.calls, "BPIPD");
  // A cancelled run still finishes and writes the band, with nothing drawn.
  rec = Recorder{};
  rs->progress.cancelled = 1;
  EXPECT_EQ(ripSketchRenderBand(rs, sketch), 0);
  EXPECT_EQ(rec.calls, "BD");
  ripSketchFree(sketch);
  EXPECT_EQ(ripSketchCreate(nullptr, page, &table), nullptr);
  EXPECT_EQ(ripSketchCreate(doc, nullptr, &table), nullptr);
}

TEST_F(SketchWalk, AnEmptyPageBeginsAndFinishesTheBand) {
  load("");
  RipSketch* sketch = ripSketchCreate(doc, page, &table);
  ASSERT_NE(sketch, nullptr);
  ASSERT_EQ(ripSketchBegin(rs, sketch), 0) << dvkErrorGetMessage();
  EXPECT_EQ(ripSketchRenderBand(rs, sketch), 0) << dvkErrorGetMessage();
  EXPECT_EQ(rec.calls, "BD");
  ripSketchFree(sketch);
}

TEST(ParseContextLayers, FindsADictionaryOnTheLayerStackByIdentity) {
  ZPParseContext ctx{};
  ctx.layerTop = -1;
  int a = 0, b = 0, c = 0, copy = 0;
  auto* da = reinterpret_cast<ZPDict*>(&a);
  EXPECT_EQ(zpParseContextHasLayer(&ctx, da), 0);  // empty stack
  ctx.layerStack[0] = da;
  ctx.layerStack[1] = &b;
  ctx.layerStack[2] = &c;
  ctx.layerTop = 2;
  EXPECT_EQ(zpParseContextHasLayer(&ctx, da), 1);  // the outermost of three
  EXPECT_EQ(zpParseContextHasLayer(&ctx, reinterpret_cast<ZPDict*>(&c)), 1);
  EXPECT_EQ(zpParseContextHasLayer(&ctx, reinterpret_cast<ZPDict*>(&copy)), 0);
  EXPECT_EQ(zpParseContextHasLayer(nullptr, da), 0);
  EXPECT_EQ(zpParseContextHasLayer(&ctx, nullptr), 0);
}

}  // namespace
