// The layout over a document the engine opened: a file written by reportlab, with pages that qpdf
// turned by 0, 90, 180 and 270 degrees, a page with a crop box and a wide page.
#include <cmath>
#include <string>

#include "document/doc_testutil.h"
#include "gui/view/layout_testutil.h"
#include "tool_testutil.h"

namespace {

const char* kScript =
    "import sys\n"
    "from reportlab.pdfgen import canvas\n"
    "c = canvas.Canvas(sys.argv[1], pagesize=(612, 792))\n"
    "for turn in (0, 90, 180, 270):\n"
    "    c.rect(0, 742, 50, 50, fill=1)\n"  // the own top-left corner
    "    c.drawString(100, 400, 'page turned %d' % turn)\n"
    "    c.showPage()\n"
    "c.setCropBox((100, 200, 400, 600))\n"
    "c.drawString(150, 300, 'cropped')\n"
    "c.showPage()\n"
    "c.setCropBox((0, 0, 2000, 300))\n"
    "c.setPageSize((2000, 300))\n"
    "c.drawString(100, 100, 'wide')\n"
    "c.showPage()\n"
    "c.save()\n";

}  // namespace

TEST(LayoutDocument, EnginePagesLayOutAndConvertAtEveryRotation) {
  ScopedGlobal global;
  ScopedZpd zpd;
  ASSERT_EQ(zpd.status, 0);
  ensureStopOperators();
  TempDir dir;
  std::string py = dir.file("pages.py"), file = dir.file("pages.pdf");
  writeFile(py, kScript);
  std::string flat = dir.file("flat.pdf");
  ToolRun made = run("/usr/bin/python3 " + q(py) + " " + q(flat));
  if (made.status != 0 && made.out.find("ModuleNotFoundError") != std::string::npos) GTEST_SKIP() << made.out;
  ASSERT_EQ(made.status, 0) << made.out;
  // qpdf turns pages 2 to 4 by their /Rotate, keeping the media boxes.
  made = run("qpdf " + q(flat) + " --rotate=+90:2 --rotate=+180:3 --rotate=+270:4 " + q(file));
  ASSERT_EQ(made.status, 0) << made.out;
  ASSERT_EQ(run("qpdf --check " + q(file)).status, 0);

  ZPDoc* doc = zpDocOpen(file.c_str());
  ASSERT_NE(doc, nullptr) << dvkErrorGetMessage();
  {
    ZPDocPageSource source(doc);
    ASSERT_EQ(source.GetPageCount(), 6);
    ZPRect box;
    EXPECT_EQ(source.GetDisplayedBox(6, &box), DVK_ERR_OUT_OF_RANGE);
    // The same marks (but for the turn's number in the text) on a page turned a quarter: the
    // content box's height, from the corner square down to the text, becomes its width.
    ZPRect upright, turned;
    ASSERT_EQ(source.GetDisplayedContentBox(0, &upright), 0);
    ASSERT_EQ(source.GetDisplayedContentBox(1, &turned), 0);
    EXPECT_GT(std::fabs(upright.top - upright.bottom), 380);
    EXPECT_NEAR(std::fabs(upright.top - upright.bottom), std::fabs(turned.right - turned.left), 0.01);
    EXPECT_EQ(source.GetDisplayedContentBox(6, &box), DVK_ERR_OUT_OF_RANGE);

    COrvaloUnekViewLayout layout;
    layout.SetWindow(windowOf(1200, 900));
    layout.SetPageSource(&source);
    ASSERT_TRUE(layout.GoToPage(0));
    ASSERT_EQ(layout.SetZoom(0.75, ZOOM_FREE), 0);
    layout.CalcPageLayout();

    // Displayed sizes: a quarter turn swaps them; the crop box is what shows.
    struct Size {
      float width, height;
    } sizes[] = {{612, 792}, {792, 612}, {612, 792}, {792, 612}, {300, 400}, {2000, 300}};
    for (int32_t i = 0; i < 6; i++) {
      ZPRect b = layout.GetPageBox(i);
      EXPECT_FLOAT_EQ(b.right - b.left, sizes[i].width) << i;
      EXPECT_FLOAT_EQ(b.top - b.bottom, sizes[i].height) << i;
      ViewRect r = layout.GetPageRect(i);
      EXPECT_EQ(r.Width(), static_cast<int32_t>(sizes[i].width * 0.75f)) << i;
    }
    // The wide page (1500 pixels) has a row of its own at the left margin.
    ViewRect wide = layout.GetPageRect(5), before = layout.GetPageRect(4);
    EXPECT_EQ(wide.left, layout.MarginX(0.75));
    EXPECT_GT(wide.top, before.bottom);
    EXPECT_GT(layout.GetTotalScrollSize().x, 1200);

    for (int32_t i = 0; i < 4; i++) {
      SCOPED_TRACE(testing::Message() << "rotation " << 90 * i);
      DVKQuadSpace space;
      ASSERT_EQ(source.GetViewRotation(i, &space), 0);
      EXPECT_EQ(space.quarterTurns, i);
      ExpectTurnedPageRoundTrips(layout, i, space, 0.75, 68, 88);
    }
    // The crop box's corner is the page rectangle's corner.
    ViewRect cropped = layout.GetPageRect(4);
    ViewPoint c = layout.PageToScreenPoint(4, ZPPoint{100, 600});
    EXPECT_EQ(c.x, cropped.left);
    EXPECT_EQ(c.y, cropped.top);

    // Fit width on the turned page sees its displayed width.
    ASSERT_TRUE(layout.GoToPage(1));
    ASSERT_EQ(layout.SetZoom(1, ZOOM_FIT_WIDTH), 0);
    EXPECT_NEAR(layout.GetZoomFactor(), (1200 - 44 - 17) / 792.0, 1e-9);
  }
  zpDocClose(doc);
}
