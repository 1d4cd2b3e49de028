// The page view's run marks a comparison's differences over the page: a red outline at half
// opacity across each difference's width and the middle of its height, only when the job shows
// differences and only where the comparison found them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "document/doc_testutil.h"
#include "document/zppage.h"
#include "render/rip.h"
#include "render/riporvalo.h"
#include "render/ripdifferences.h"

namespace {

std::vector<ZPRect> gRects;
std::vector<ZPRect> answer(ZPPage*) { return gRects; }
const ZPRipDifferenceHooks kHooks = {answer};

// The 32-bit blue-green-red pixels the run reports, by device row (from its first) and column.
struct Pixels {
  int32_t width = 0;
  std::vector<std::vector<uint32_t>> rows;
};

void keepBand(void* user, RendStruct* parent, RendStruct* rs, const ZPRect*) {
  auto* out = static_cast<Pixels*>(user);
  RendStruct* run = parent ? parent : rs;
  out->width = run->geom.pixelWidth;
  for (int32_t r = 0; r < run->geom.endRow - run->geom.firstRow; r++) {
    const auto* row = reinterpret_cast<const uint32_t*>(run->band.bitmap + (size_t)r * run->geom.rowBytes);
    out->rows.emplace_back(row, row + run->geom.pixelWidth);
  }
}

bool reddish(uint32_t bgr) {
  int r = (bgr >> 16) & 255, g = (bgr >> 8) & 255, b = bgr & 255;
  return r > g + 40 && r > b + 40;
}

class RipDifferences : public MemDocTest {
 protected:
  ZPPage* page = nullptr;
  void SetUp() override {
    zpRipInstallDifferenceHooks(&kHooks);
    ASSERT_EQ(m.definePages(1, "/MediaBox [0 0 40 40] /Contents @c"), 0);
    m.stream("c", "0 g 0 0 2 2 re f");  // a black fill first: the mark takes its own colour
    page = zpDocGetPage(m.doc, 0);
    ASSERT_NE(page, nullptr);
  }
  void TearDown() override {
    zpRipInstallDifferenceHooks(nullptr);
    gRects.clear();
  }
  Pixels draw(bool showDifferences) {
    Pixels pixels;
    ZPRect area{40, 0, 0, 40};
    Rip job{};
    job.doc = m.doc;
    job.page = page;
    job.area = &area;
    job.width = job.height = 40;
    job.bandBudget = 64;
    job.offScreen = &pixels;
    job.update = keepBand;
    job.showDifferences = showDifferences ? 1 : 0;
    EXPECT_EQ(ripRenderPage(&job), 0) << dvkErrorGetMessage();
    return pixels;
  }
};

TEST_F(RipDifferences, AMarkOutlinesTheDifferenceAcrossItsWidthAndTheMiddleOfItsHeight) {
  gRects = {ZPRect{30, 10, 10, 30}};  // top, left, bottom, right: 20 x 20 points at one pixel each
  const Pixels marked = draw(true);
  std::vector<int32_t> rows, columns;
  for (size_t r = 0; r < marked.rows.size(); r++)
    for (int32_t c = 0; c < marked.width; c++)
      if (reddish(marked.rows[r][c])) rows.push_back((int32_t)r), columns.push_back(c);
  ASSERT_FALSE(rows.empty()) << "no mark drawn";
  const auto [minRow, maxRow] = std::minmax_element(rows.begin(), rows.end());
  const auto [minCol, maxCol] = std::minmax_element(columns.begin(), columns.end());
  EXPECT_NEAR(*minCol, 10, 1);
  EXPECT_NEAR(*maxCol, 30, 1);
  // 80 % of 20 points high, centred: from 12 to 28.
  EXPECT_NEAR(*maxRow - *minRow, 16, 1.5);
  EXPECT_NEAR((*maxRow + *minRow) / 2.0, 20, 1.5);
  // An outline: the middle stays white, and the red is half mixed with it.
  EXPECT_EQ(marked.rows[20][20] & 0xFFFFFF, 0xFFFFFFu);
  const uint32_t edge = marked.rows[*minRow][20];
  EXPECT_GT((edge >> 8) & 255, 64u) << std::hex << edge;
}

TEST_F(RipDifferences, NothingIsMarkedUnlessTheJobShowsDifferencesAndThePageHasThem) {
  const auto anyRed = [](const Pixels& p) {
    for (const auto& row : p.rows)
      for (uint32_t v : row)
        if (reddish(v)) return true;
    return false;
  };
  gRects = {ZPRect{30, 10, 10, 30}};
  EXPECT_FALSE(anyRed(draw(false)));
  gRects.clear();
  EXPECT_FALSE(anyRed(draw(true)));
  zpRipInstallDifferenceHooks(nullptr);
  gRects = {ZPRect{30, 10, 10, 30}};
  EXPECT_FALSE(anyRed(draw(true)));
}

}  // namespace
