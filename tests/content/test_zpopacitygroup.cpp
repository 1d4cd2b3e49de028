// A run of a page's visuals wrapped into a transparency form drawn at an opacity or blend mode,
// saved and drawn by outside readers: the run composites as one translucent piece over what lies
// under it, and everything else on the page draws as it did.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "content/content_testutil.h"
#include "content/zpgroup.h"
#include "content/zpvisual.h"
#include "pdf/zpserialise.h"
#include "raster_testutil.h"
#include "runtime/diag.h"

namespace {

// A blue band along the bottom (the page's own content), then a mark over it: two overlapping grey
// squares, so that a run drawn object by object would show their overlap darker.
const char* const kContent =
    "0 0 1 rg 0 0 100 30 re f "
    "G 20 10 30 80 re f 40 10 20 80 re f";

struct OpacityGroupTest : ContentFileTest {
  void SetUp() override {
    ContentFileTest::SetUp();
    for (const char* tool : {"qpdf", "pdftoppm"})
      if (!have(tool)) GTEST_SKIP() << tool << " is needed";
  }
  // The path whose box starts at left.
  ZPVisual* pathAt(float left) {
    for (ZPVisual* v = page->head->next; v; v = v->next)
      if (v->type == ZPVISUAL_PATH && std::fabs(v->bbox.left - left) < 0.01f) return v;
    return nullptr;
  }
  // RGB of the pixel at (x, y), y from the top.
  static std::string pixel(const Raster& r, int x, int y) {
    size_t at = (static_cast<size_t>(y) * r.width + x) * 3;
    if (r.channels != 3 || at + 2 >= r.samples.size()) return "none";
    std::string out;
    for (int c = 0; c < 3; c++) out += (c ? " " : "") + std::to_string(static_cast<uint8_t>(r.samples[at + c]));
    return out;
  }
  static bool near(const std::string& got, int r, int g, int b) {
    int a[3] = {};
    if (sscanf(got.c_str(), "%d %d %d", &a[0], &a[1], &a[2]) != 3) return false;
    return std::abs(a[0] - r) <= 3 && std::abs(a[1] - g) <= 3 && std::abs(a[2] - b) <= 3;
  }
};

TEST_F(OpacityGroupTest, ARunDrawnAtAnOpacityOrBlendModeCompositesAsOnePieceOverThePage) {
  struct Case {
    const char* name;
    const char* content;
    float opacity;
    int32_t blend;
    int overBlue[3];   // the mark over the blue band
    int overWhite[3];  // the mark over the white page, overlap included
  } cases[] = {
      // Black at one half: half-tone grey over white, dark blue over the band.
      {"half black", "0 g", 0.5f, 0, {0, 0, 128}, {128, 128, 128}},
      // Mid grey multiplied at full opacity: the band darkens to half its blue, white shows the grey.
      {"multiplied grey", "0.5 g", 1.0f, 1, {0, 0, 128}, {128, 128, 128}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string content = std::string(kContent);
    content.replace(content.find('G'), 1, c.content);
    ASSERT_NE(loadContent(content), nullptr);
    const Raster before = renderPdftoppm(dir, contentFile(), 1, "before");
    ZPVisual* first = pathAt(20);
    ZPVisual* last = pathAt(40);
    ASSERT_TRUE(first && last);
    ZPVisual* group = zpPageCreateTransparencyGroup(page, first, last, c.opacity, c.blend, 0);
    ASSERT_NE(group, nullptr) << dvkErrorGetMessage();
    EXPECT_TRUE(zpVisualIsFormGroup(group));
    EXPECT_EQ(zpGroupGetFirstChild(group), first);
    EXPECT_EQ(group->prev, pathAt(0));

    std::string saved = dir.file("saved.pdf");
    ASSERT_EQ(zpSerialise(saved.c_str(), doc, 0, 0, 0, 0, 0, nullptr, 0), 0) << dvkErrorGetMessage();
    ToolRun check = run("qpdf --check " + q(saved));
    EXPECT_EQ(check.status, 0) << check.out;
    std::string qdf = run("qpdf --qdf --object-streams=disable " + q(saved) + " -").out;
    EXPECT_NE(qdf.find("/S /Transparency"), std::string::npos) << qdf;
    EXPECT_NE(qdf.find(c.blend ? "/BM /Multiply" : "/ca 0.5"), std::string::npos) << qdf;

    const Raster after = renderPdftoppm(dir, saved, 1, "after");
    ASSERT_EQ(after.width, 100);
    // Over the band (y 75 from the top), over white, and in the squares' overlap (x 45): one tone.
    EXPECT_TRUE(near(pixel(after, 30, 75), c.overBlue[0], c.overBlue[1], c.overBlue[2])) << pixel(after, 30, 75);
    EXPECT_TRUE(near(pixel(after, 30, 40), c.overWhite[0], c.overWhite[1], c.overWhite[2])) << pixel(after, 30, 40);
    EXPECT_TRUE(near(pixel(after, 45, 40), c.overWhite[0], c.overWhite[1], c.overWhite[2])) << pixel(after, 45, 40);
    // Away from the mark the page draws as before.
    for (int y : {5, 50, 75, 95})
      for (int x : {5, 80, 95}) EXPECT_EQ(pixel(after, x, y), pixel(before, x, y)) << x << "," << y;
    close();
  }
}

TEST_F(OpacityGroupTest, AnOpacityOrBlendModeOutOfRangeIsRefusedAndTheListStaysAsItWas) {
  ASSERT_NE(loadContent(std::string(kContent).replace(std::string(kContent).find('G'), 1, "0 g")), nullptr);
  ZPVisual* first = pathAt(20);
  ASSERT_NE(first, nullptr);
  const struct {
    float opacity;
    int32_t blend;
  } refused[] = {{1.5f, 0}, {-0.1f, 0}, {NAN, 0}, {0.5f, 99}, {0.5f, -1}};
  for (const auto& r : refused) {
    dvkErrorClear();
    EXPECT_EQ(zpPageCreateTransparencyGroup(page, first, first, r.opacity, r.blend, 0), nullptr);
    EXPECT_EQ(dvkErrorGetCode(), DVK_ERR_OUT_OF_RANGE);
  }
  // A last that does not follow first is refused too.
  EXPECT_EQ(zpPageCreateTransparencyGroup(page, pathAt(40), first, 0.5f, 0, 0), nullptr);
  EXPECT_EQ(pathAt(0)->next, first);
  EXPECT_EQ(first->next, pathAt(40));
  EXPECT_FALSE(zpVisualIsGroup(first->prev));
}

}  // namespace
