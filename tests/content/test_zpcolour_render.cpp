// Colours judged by an independent reader: a hand-written page of rectangles in every colour-space
// family, each rectangle's resolved fill colour compared with the pixel pdftoppm paints inside it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "content/zpcolour.h"
#include "content/zppath.h"
#include "content/zpvisual.h"
#include "document/doc_testutil.h"
#include "document/zppage.h"
#include "tool_testutil.h"

namespace {

// An sRGB profile that Debian ships (libgs-common), for the ICCBased space.
const char* kSrgbProfile = "/usr/share/color/icc/ghostscript/srgb.icc";

struct Picture {
  int width = 0, height = 0;
  std::string pixels;
  // 0..255 components of the pixel at page point (x, y) of a 72 dpi rendering.
  std::vector<int> at(float x, float y) const {
    int col = static_cast<int>(x), row = height - 1 - static_cast<int>(y);
    size_t i = (static_cast<size_t>(row) * width + col) * 3;
    return {static_cast<unsigned char>(pixels[i]), static_cast<unsigned char>(pixels[i + 1]),
            static_cast<unsigned char>(pixels[i + 2])};
  }
};

// A binary PPM as pdftoppm writes it.
bool readPpm(const std::string& bytes, Picture* out) {
  int maxValue = 0, consumed = 0;
  if (sscanf(bytes.c_str(), "P6 %d %d %d%n", &out->width, &out->height, &maxValue, &consumed) != 3 || maxValue != 255)
    return false;
  out->pixels = bytes.substr(static_cast<size_t>(consumed) + 1);
  return out->pixels.size() >= static_cast<size_t>(out->width) * out->height * 3;
}

std::string streamObject(const std::string& dict, const std::string& data) {
  return "<< " + dict + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

}  // namespace

TEST(ColourRender, ResolvedColoursMatchWhatPdftoppmPaints) {
  if (!have("pdftoppm")) GTEST_SKIP() << "pdftoppm is not installed";
  std::string profile = readFile(kSrgbProfile);
  if (profile.empty()) GTEST_SKIP() << "no sRGB profile at " << kSrgbProfile;
  ScopedGlobal global;
  ScopedZpd zpd;
  ASSERT_EQ(zpd.status, 0);
  ensureStopOperators();
  TempDir dir;

  // One rectangle per row entry, 30 x 30 points, on a grid of 40-point cells.
  const char* rects[] = {
      "0.35 g",                                    // DeviceGray
      "0.2 0.6 0.9 rg",                            // DeviceRGB
      "0.1 0.7 0.2 0.1 k",                         // DeviceCMYK
      "/ICC cs 0.8 0.3 0.1 sc",                    // ICCBased, N 3
      "/Idx cs 2 sc",                              // Indexed over DeviceRGB
      "/SepExp cs 0.5 sc",                         // Separation, exponential tint transform
      "/SepStitch cs 0.75 sc",                     // Separation, stitching
      "/NSampled cs 1 0 scn",                      // DeviceN, sampled (first colorant)
      "/NSampled cs 0.5 0.5 scn",                  // ... interpolated between both inputs
      "/NCalc cs 0.25 0.5 0.75 scn",               // DeviceN, calculator
      "/Idx cs 0 sc",                              // Indexed, first entry
      "/NCalc cs 1 0 0 scn",                       //
  };
  std::string content;
  int i = 0;
  for (const char* colour : rects) {
    int x = 5 + 40 * (i % 6), y = 5 + 40 * (i / 6);
    std::string rect = std::to_string(x) + " " + std::to_string(y) + " 30 30 re f\n";
    content += "q " + std::string(colour) + " " + rect + "Q\n";
    i++;
  }
  std::string exponential = "<< /FunctionType 2 /Domain [0 1] /C0 [1 1 1] /C1 [1 0 0] /N 1 >>";
  std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 240 80] /Contents 4 0 R /Resources << /ColorSpace << "
      "/ICC [/ICCBased 5 0 R] /Idx [/Indexed /DeviceRGB 2 <FF8000 00FF00 3366CC>] "
      "/SepExp [/Separation /Red /DeviceRGB " + exponential + "] "
      "/SepStitch [/Separation /Blue /DeviceRGB << /FunctionType 3 /Domain [0 1] /Bounds [0.5] /Encode [0 1 0 1] "
      "/Functions [<< /FunctionType 2 /Domain [0 1] /C0 [1 1 1] /C1 [0.5 0.5 1] /N 1 >> "
      "<< /FunctionType 2 /Domain [0 1] /C0 [0.5 0.5 1] /C1 [0 0 1] /N 1 >>] >>] "
      "/NSampled [/DeviceN [/A /B] /DeviceRGB 6 0 R] /NCalc [/DeviceN [/C /M /Y] /DeviceRGB 7 0 R] "
      ">> >> >>",
      streamObject("", content),
      streamObject("/N 3 /Alternate /DeviceRGB", profile),
      // Outputs (r, g, b) at the corners (A, B) = (0,0) white, (1,0) red, (0,1) blue, (1,1) black.
      streamObject("/FunctionType 0 /Domain [0 1 0 1] /Range [0 1 0 1 0 1] /Size [2 2] /BitsPerSample 8",
                   std::string("\xFF\xFF\xFF\xFF\x00\x00\x00\x00\xFF\x00\x00\x00", 12)),
      // (c, m, y) to (1 - c, 1 - m, 1 - y).
      streamObject("/FunctionType 4 /Domain [0 1 0 1 0 1] /Range [0 1 0 1 0 1]",
                   "{ 1 exch sub 3 1 roll 1 exch sub 3 1 roll 1 exch sub 3 1 roll }"),
  };
  std::string path = dir.file("colours.pdf");
  writeFile(path, makePdf(objects));

  ToolRun render = run("pdftoppm -r 72 " + q(path) + " " + q(dir.file("page")));
  ASSERT_EQ(render.status, 0) << render.out;
  Picture picture;
  ASSERT_TRUE(readPpm(readFile(dir.file("page-1.ppm")), &picture));
  ASSERT_EQ(picture.width, 240);
  ASSERT_EQ(picture.height, 80);

  ZPDoc* doc = zpDocOpen(path.c_str());
  ASSERT_NE(doc, nullptr) << dvkErrorGetMessage();
  ZPPage* page = zpDocGetPage(doc, 0);
  ASSERT_NE(page, nullptr);
  ASSERT_EQ(zpPageLoadContents(page), 0) << dvkErrorGetMessage();

  std::vector<ZPVisual*> fills;
  for (ZPVisual* v = page->head->next; v; v = zpVisualWalkNext(v))
    if (v->type == ZPVISUAL_PATH && zpPathIsFilled(v)) fills.push_back(v);
  ASSERT_EQ(fills.size(), std::size(rects)) << "one fill per rectangle";
  int compared = 0;
  for (size_t k = 0; k < fills.size(); k++) {
    ZPRect box = fills[k]->bbox;
    float x = (box.left + box.right) / 2, y = (box.top + box.bottom) / 2;
    // A fill whose centre a later fill covers is not what the picture shows there.
    bool covered = false;
    for (size_t later = k + 1; later < fills.size(); later++) {
      ZPPoint centre{x, y};
      covered |= dvkRectContainsPoint(&fills[later]->bbox, &centre);
    }
    if (covered) continue;
    ZPColour fill{};
    zpPathGetColours(fills[k], &fill, nullptr, 1);
    float rgb[3];
    zpColourGetRGB(page, rgb, &fill);
    std::vector<int> pixel = picture.at(x, y);
    for (int c = 0; c < 3; c++)
      EXPECT_NEAR(std::lround(rgb[c] * 255), pixel[c], 3)
          << "rectangle at " << x << "," << y << " (" << zpColourSpaceKindName(fill.kind) << ") channel " << c;
    compared++;
  }
  EXPECT_EQ(compared, static_cast<int>(std::size(rects)));
  zpPageRelease(page);
  zpDocClose(doc);
}
