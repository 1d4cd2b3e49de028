// The size of a page's picture: the page's /UserUnit scales it, as mutool scales it, and
// a picture beyond the rasteriser's limits is refused before anything is drawn, by every run and by
// "tvtool render".
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "document/doc_testutil.h"
#include "content/zpvisual.h"
#include "document/zppage.h"
#include "pdf_testutil.h"
#include "render/render.h"
#include "render/render_testutil.h"
#include "render/rip.h"
#include "runtime/diag.h"

namespace {

std::string streamObject(const std::string& dict, const std::string& data) {
  return "<< " + dict + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

// A one-page file whose page has the media box and further page entries (a /UserUnit), drawing a
// blue square from 10, 10 to 60, 60 in the page's units.
std::string squarePage(const std::string& mediaBox, const std::string& pageEntries) {
  return makePdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                  "<< /Type /Page /Parent 2 0 R /MediaBox " + mediaBox + " " + pageEntries + " /Contents 4 0 R >>",
                  streamObject("", "0 0 1 rg 10 10 50 50 re f")});
}

struct UnitCase {
  const char* name;
  const char* entries;
  double unit;     // what the page's unit is taken to be
  bool peerAgrees;  // mutool sizes the page so too (it takes a negative unit's size)
};

// Units that scale the page, and values that are no unit (the page keeps points).
const UnitCase kUnits[] = {
    {"Plain", "", 1, true},
    {"Two", "/UserUnit 2", 2, true},
    {"Half", "/UserUnit 0.5", 0.5, true},
    {"Negative", "/UserUnit -3", 1, false},
    {"NotANumber", "/UserUnit /Big", 1, true},
};

void PrintTo(const UnitCase& c, std::ostream* out) { *out << c.name; }

class PageUserUnit : public ::testing::TestWithParam<UnitCase> {};

TEST_P(PageUserUnit, ScalesThePictureAsMutoolDoes) {
  const UnitCase& c = GetParam();
  TempDir dir;
  std::string pdf = dir.file("in.pdf"), ours = dir.file("ours.png"), peer = dir.file("peer.png");
  writeFile(pdf, squarePage("[0 0 100 80]", c.entries));
  ToolRun r = rendertest::renderOurs(pdf, 1, 72, ours);
  ASSERT_EQ(r.status, 0) << r.out;
  auto size = rendertest::pngSize(ours);
  EXPECT_EQ(size, (std::pair<uint32_t, uint32_t>{(uint32_t)std::lround(100 * c.unit),
                                                  (uint32_t)std::lround(80 * c.unit)}));
  // (pdftoppm of Debian 12 leaves the unit out.)
  if (c.peerAgrees && have("mutool")) {
    ASSERT_EQ(rendertest::renderMupdf(pdf, 1, 72, peer).status, 0);
    EXPECT_EQ(size, rendertest::pngSize(peer));
  }
  // The content scales with the page: the square's middle (35, 35 in the page's units) is blue and
  // the middle of its right margin (80, 35) is white, counted from the top left.
  auto px = [&](double units) { return (int)std::lround(units * c.unit); };
  EXPECT_EQ(rendertest::pixelAt(ours, px(35), px(80 - 35)), "0 0 255");
  EXPECT_EQ(rendertest::pixelAt(ours, px(80), px(80 - 35)), "255 255 255");
}

INSTANTIATE_TEST_SUITE_P(Units, PageUserUnit, ::testing::ValuesIn(kUnits),
                         [](const auto& info) { return std::string(info.param.name); });

class PageRunSize : public MemDocTest {};

// The page size of a run: the unit applied once, the area kept in the page's units, and a picture
// beyond the limits refused with the error the runs record.
TEST_F(PageRunSize, AppliesTheUnitAndRefusesPicturesBeyondTheLimits) {
  struct Case {
    const char* entries;
    double zoom;
    int rc;
    int32_t width, height;
  } cases[] = {
      {"/MediaBox [0 0 100 80] /UserUnit 2", 1, 0, 200, 160},
      {"/MediaBox [0 0 100 80] /UserUnit 2 /Rotate 90", 2, 0, 320, 400},
      {"/MediaBox [0 0 28800 28800] /UserUnit 75000", 600.0 / 72, DVK_ERR_OUT_OF_RANGE, 0, 0},
      // 240000 pixels a side: each side within the limit, the whole far beyond it.
      {"/MediaBox [0 0 28800 28800]", 600.0 / 72, DVK_ERR_OUT_OF_RANGE, 0, 0},
      {"/MediaBox [0 0 100 80]", 0, DVK_ERR_OUT_OF_RANGE, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.entries) + " at " + std::to_string(c.zoom));
    MemDoc doc;
    ASSERT_EQ(doc.definePages(1, c.entries), 0);
    ZPPage* page = zpDocGetPage(doc.doc, 0);
    ASSERT_NE(page, nullptr);
    ZPRect area{};
    int32_t width = 0, height = 0;
    EXPECT_EQ(ripPageRunSize(page, c.zoom, &area, &width, &height), c.rc);
    if (c.rc) {
      EXPECT_NE(dvkErrorGetCode(), 0);
      continue;
    }
    EXPECT_EQ(width, c.width);
    EXPECT_EQ(height, c.height);
    // The area stays in the page's units: the run's scale is the zoom times the unit.
    EXPECT_NEAR(width / (area.right - area.left), c.zoom * 2, 1e-4);
    EXPECT_NEAR(height / (area.top - area.bottom), c.zoom * 2, 1e-4);
  }
}

int gBands = 0;
int countBand(void*, const uint8_t*, int32_t, int32_t) {
  gBands++;
  DVKERR(DVK_ERR_CANCEL, "a band was drawn");
  return DVK_ERR_CANCEL;
}

// A job for a picture beyond the limits (a 28800-point page at 600 dpi: 240000 x 240000 pixels) is
// refused by the run itself, before its first band, whoever sized it.
TEST_F(PageRunSize, RunsRefuseAPictureBeyondTheLimitsBeforeDrawing) {
  ASSERT_EQ(m.definePages(1, "/MediaBox [0 0 28800 28800]"), 0);
  ZPPage* page = zpDocGetPage(m.doc, 0);
  ASSERT_NE(page, nullptr);
  ZPRect area{28800, 0, 0, 28800};
  Rip job{};
  job.doc = m.doc;
  job.page = page;
  job.area = &area;
  job.width = 240000;
  job.height = 240000;
  job.bandBudget = 1024;
  job.outputFormat = RIP_FORMAT_RAW;
  job.colourDevice = RIP_DEVICE_RGB;
  job.bandSink = countBand;
  gBands = 0;
  EXPECT_EQ(ripRenderFile(&job), DVK_ERR_OUT_OF_RANGE);
  EXPECT_NE(std::string(dvkErrorGetMessage()).find("beyond the limits"), std::string::npos) << dvkErrorGetMessage();
  EXPECT_EQ(gBands, 0);
  // The memory run: a pixel rectangle of the same size.
  ZPRect pixels{240000, 0, 0, 240000};
  EXPECT_EQ(ripDisplayListToMem(page, page->head->next, &pixels, 600.0f / 72, &area), nullptr);
  EXPECT_EQ(dvkErrorGetCode(), DVK_ERR_OUT_OF_RANGE);
}

}  // namespace
