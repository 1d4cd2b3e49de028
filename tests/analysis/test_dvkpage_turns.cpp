// An analysis page made to show its page at another turn than the page's /Rotate (after an undo,
// while printing), and given new boxes: its crop box follows into the displayed space.
#include <gtest/gtest.h>

#include <string>

#include "analysis/dvkpage.h"
#include "document/doc_testutil.h"
#include "document/dvkdoc.h"
#include "analysis/dvkdocpages.h"
#include "analysis/runway.h"
#include "pdf_bytes_testutil.h"
#include "runtime/diag.h"
#include "tool_testutil.h"

// The crop box is 300 x 400 points, with unequal sides so that a quarter turn shows as swapped
// width and height.
TEST(AnalysisPageTurns, AForcedTurnAndNewBoxesMapTheCropBoxAgain) {
  ScopedGlobal global;
  ScopedZpd zpd;
  ASSERT_EQ(zpd.status, 0);
  TempDir dir;
  Runway* runway = runwayCreate(nullptr);
  ASSERT_NE(runway, nullptr);
  std::string path = dir.file("cropped.pdf");
  writeFile(path, makePdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                           "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 600 800] /CropBox [100 200 400 600] >>"}));
  DVKDoc* doc = dvkDocOpen(runway, path.c_str(), 0);
  ASSERT_NE(doc, nullptr) << dvkErrorGetMessage();
  DVKPage* page = dvkDocGetPage(doc, 0);
  ASSERT_NE(page, nullptr);
  // The edges are put in order before subtracting, as the expected sizes are positive at every
  // turn.
  auto size = [&] {
    ZPRect crop;
    dvkPageGetBoxes(page, &crop, nullptr);
    dvkRectToCoreOrder(&crop);
    return std::pair<float, float>(crop.right - crop.left, crop.top - crop.bottom);
  };
  EXPECT_EQ(size(), (std::pair<float, float>(300, 400)));

  // The rows run in order on one page, so a refused angle must leave the result of the row before:
  // 45 and 360 both keep the one turn and 400 x 300 set by 90. A full turn is refused, not taken
  // as 0.
  struct Case {
    int32_t degrees;
    int rc;
    int32_t turns;
    std::pair<float, float> crop;
  } cases[] = {{90, 0, 1, {400, 300}}, {45, DVK_ERR_OUT_OF_RANGE, 1, {400, 300}}, {360, DVK_ERR_OUT_OF_RANGE, 1, {400, 300}},
               {180, 0, 2, {300, 400}}, {270, 0, 3, {400, 300}}, {0, 0, 0, {300, 400}}};
  for (const Case& c : cases) {
    // Set again for every row, because an accepted turn clears the mark, even a turn back to 0,
    // while a refused one must leave it at 1.
    page->analysed = 1;
    EXPECT_EQ(dvkPageForceRotation(page, c.degrees), c.rc) << c.degrees;
    EXPECT_EQ(dvkPageGetRotation(page), c.turns) << c.degrees;
    EXPECT_EQ(size(), c.crop) << c.degrees;
    EXPECT_EQ(page->analysed, c.rc == 0 ? 0 : 1) << c.degrees;
  }

  // New boxes keep the forced turn.
  ASSERT_EQ(dvkPageForceRotation(page, 90), 0);
  // The boxes are given unturned, 500 wide and 700 high; with the forced quarter turn the page
  // reports 700 x 500.
  ZPRect crop{700, 0, 0, 500}, media{700, 0, 0, 500};  // top, left, bottom, right
  dvkPageSetBoxes(page, &crop, &media);
  EXPECT_EQ(dvkPageGetRotation(page), 1);
  EXPECT_EQ(size(), (std::pair<float, float>(700, 500)));

  ZPRect rect{50, 10, 20, 40};
  dvkPageSetCropRect(page, &rect);
  EXPECT_FLOAT_EQ(page->cropRect.right, 40);
  // A null rectangle resets the stored crop rectangle to zero.
  dvkPageSetCropRect(page, nullptr);
  EXPECT_FLOAT_EQ(page->cropRect.right, 0);

  dvkPageFree(page);
  dvkDocFree(doc);
  runwayFree(runway);
}
