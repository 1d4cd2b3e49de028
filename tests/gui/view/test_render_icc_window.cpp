// The window draws ICCBased colours as tvtool render does: through their embedded profiles (a fill
// in a linear grey profile, an image in a linear wide-gamut RGB one), not through their alternates.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>

#include "document/doc_testutil.h"
#include "gui/view/dvkoffscreenclass.h"
#include "gui/view/pagerenderthread.h"
#include "render/icc_testutil.h"
#include "runtime/diag.h"
#include "tools/text_fixtures.h"

namespace {

// Draws a page of two 40-point cells, a grey fill on the left and a one-pixel image on the right,
// once through the command line tool into a PNG and once in this process through
// RenderPagePicture. The same pixel of each cell is then taken from both drawings, the PNG's by
// way of a Python run. The two must agree, and must also lie far from the colour the cell's
// alternate space would give.
std::string streamObject(const std::string& dict, const std::string& data) {
  return "<< " + dict + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

// The pixel (x, y) of a PNG as 0xRRGGBB; ~0u when it cannot be read.
uint32_t pngPixel(const std::string& png, int x, int y) {
  ToolRun r = run(std::string(textfixtures::kPython) +
                  " -c \"import sys; from PIL import Image; p = Image.open(sys.argv[1]).convert('RGB'); "
                  "print('%d %d %d' % p.getpixel((int(sys.argv[2]), int(sys.argv[3]))))\" " +
                  q(png) + " " + std::to_string(x) + " " + std::to_string(y));
  std::istringstream in(r.out);
  int c[3];
  if (r.status != 0 || !(in >> c[0] >> c[1] >> c[2])) return ~0u;
  return static_cast<uint32_t>(c[0] << 16 | c[1] << 8 | c[2]);
}

// The largest difference in one channel, not a sum: 0x404040 against 0x33804D gives 13, 64 and 13,
// so 64.
int farthest(uint32_t a, uint32_t b) {
  int d = 0;
  for (int shift : {0, 8, 16}) d = std::max(d, std::abs(static_cast<int>((a >> shift) & 255) - static_cast<int>((b >> shift) & 255)));
  return d;
}

class IccWindow : public MemDocTest {};

TEST_F(IccWindow, WindowAndTvtoolDrawTheProfiledColours) {
  std::string wide = icctest::wideLinearRgb(), grey = icctest::linearGrey();
  ASSERT_FALSE(wide.empty());
  ASSERT_FALSE(grey.empty());
  // The references count on the order of this list: 5 is the grey profile, 6 the RGB one and 7 the
  // image, so a new object belongs at the end.
  std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 80 40] /Contents 4 0 R /Resources << /ColorSpace << "
      "/Lin [/ICCBased 5 0 R] >> /XObject << /Im 7 0 R >> >> >>",
      streamObject("", "/Lin cs 0.25 sc 0 0 40 40 re f q 40 0 0 40 40 0 cm /Im Do Q"),
      streamObject("/N 1 /Alternate /DeviceGray", grey), streamObject("/N 3 /Alternate /DeviceRGB", wide),
      streamObject("/Type /XObject /Subtype /Image /Width 1 /Height 1 /BitsPerComponent 8 "
                   "/ColorSpace [/ICCBased 6 0 R]",
                   "\x33\x80\x4d")};
  TempDir dir;
  std::string file = dir.file("icc.pdf"), png = dir.file("page.png");
  writeFile(file, makePdf(objects));
  ToolRun render = tvtool("render " + q(file) + " 1 " + q(png));
  ASSERT_EQ(render.status, 0) << render.out;

  ZPDoc* doc = zpDocOpen(file.c_str());
  ASSERT_NE(doc, nullptr) << dvkErrorGetMessage();
  ZPPage* page = zpDocGetPage(doc, 0);
  ASSERT_NE(page, nullptr);
  OCPicture picture;
  ASSERT_EQ(RenderPagePicture(doc, page, PageRenderRequest{0, 1.0, 0}, nullptr, &picture), 0) << dvkErrorGetMessage();
  // The fill's alternate is grey 64, the image's (51, 128, 77).
  const uint32_t alternates[] = {0x404040, 0x33804D};
  for (int cell = 0; cell < 2; cell++) {
    // x is 20 and then 60, the middle of each cell; with y 20 at half the page's height, both
    // samples stay clear of the edges.
    int x = 20 + 40 * cell;
    uint32_t window = picture.RGBAt(x, 20), tool = pngPixel(png, x, 20);
    EXPECT_LE(farthest(window, tool), 1) << "cell " << cell << std::hex << ": window " << window << ", tvtool " << tool;
    // Agreement alone would also hold if both drawings fell back to the alternates; this check
    // rules that out.
    EXPECT_GT(farthest(window, alternates[cell]), 30) << "cell " << cell << std::hex << ": window " << window;
  }
  zpPageRelease(page);
  zpDocClose(doc);
}

}  // namespace
