// DeviceCMYK drawn on the RGB device as pdftoppm draws it: fills and strokes of single inks, their
// overprints and tints, and pictures (plain and with an inverted /Decode), at 72 and 150 dpi.
#include <gtest/gtest.h>

#include <array>
#include <sstream>
#include <string>
#include <vector>

#include "pdf_testutil.h"
#include "render_testutil.h"

namespace {

using rendertest::pixelsAt;
using rendertest::Rgb;
using rendertest::show;


std::string streamObject(const std::string& dict, const std::string& data) {
  return "<< " + dict + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

std::string onePage(int width, int height, const std::string& content, const std::string& resources,
                    const std::vector<std::string>& more = {}) {
  std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + std::to_string(width) + " " + std::to_string(height) +
          "] /Contents 4 0 R /Resources " + resources + " >>",
      streamObject("", content)};
  objects.insert(objects.end(), more.begin(), more.end());
  return makePdf(objects);
}

class CmykRender : public ::testing::TestWithParam<int> {
 protected:
  TempDir dir;
  void SetUp() override {
    if (!have("pdftoppm")) GTEST_SKIP() << "pdftoppm is not installed";
  }

  // Renders file with tvtool and pdftoppm at the test's dpi into ours and peer.
  void renderBoth(const std::string& file, const std::string& ours, const std::string& peer) {
    ToolRun render = rendertest::renderOurs(file, 1, GetParam(), ours);
    ASSERT_EQ(render.status, 0) << render.out;
    ToolRun reference = rendertest::renderPoppler(file, 1, GetParam(), peer);
    ASSERT_EQ(reference.status, 0) << reference.out;
  }
};

// Each ink alone and over the others (where the naive 1 - min(1, c + k) is farthest from what
// readers show: pure black is not (0, 0, 0) and cyan is not (0, 255, 255)), tints, and mixes; as
// fills and as wide strokes.
TEST_P(CmykRender, FillsAndStrokesMatchPdftoppm) {
  const char* colours[] = {
      "0 0 0 1",     "1 0 0 0",       "0 1 0 0",         "0 0 1 0",         "1 1 0 0",       "0 1 1 0",
      "1 0 1 0",     "1 1 1 0",       "1 1 1 1",         "0.5 0 0 1",       "0 0.3 0 0.6",   "0.25 0 0 0",
      "0 0.5 0 0",   "0 0 0.75 0",    "0 0 0 0.5",       "0.2 0.4 0.6 0.1", "0.7 0.1 0.3 0.3", "0.05 0.9 0.5 0.2",
  };
  const int columns = 6, cell = 24;
  int rows = static_cast<int>((std::size(colours) + columns - 1) / columns);
  int width = columns * cell, height = 2 * rows * cell;
  std::string content;
  std::vector<std::pair<double, double>> centres;  // in points from the top left
  for (size_t i = 0; i < std::size(colours); i++) {
    int x = static_cast<int>(i % columns) * cell, row = static_cast<int>(i / columns);
    // A fill in the upper half, a stroke of the same colour in the lower half.
    int fillY = height - (row + 1) * cell, strokeY = fillY - rows * cell;
    content += std::string(colours[i]) + " k " + std::to_string(x) + " " + std::to_string(fillY) + " " +
               std::to_string(cell) + " " + std::to_string(cell) + " re f\n";
    content += std::string(colours[i]) + " K 16 w " + std::to_string(x + 4) + " " + std::to_string(strokeY + 12) +
               " m " + std::to_string(x + 20) + " " + std::to_string(strokeY + 12) + " l S\n";
    centres.emplace_back(x + 12, height - fillY - 12);
    centres.emplace_back(x + 12, height - strokeY - 12);
  }
  std::string file = dir.file("fills.pdf");
  writeFile(file, onePage(width, height, content, "<< >>"));
  std::string ours = dir.file("ours.png"), peer = dir.file("peer.png");
  renderBoth(file, ours, peer);

  std::vector<std::pair<int, int>> points;
  double scale = GetParam() / 72.0;
  for (auto [x, y] : centres) points.emplace_back(static_cast<int>(x * scale), static_cast<int>(y * scale));
  std::vector<Rgb> got = pixelsAt(ours, points), want = pixelsAt(peer, points);
  ASSERT_EQ(got.size(), points.size());
  ASSERT_EQ(want.size(), points.size());
  for (size_t k = 0; k < points.size(); k++) {
    int far = 0;
    for (int c = 0; c < 3; c++) far = std::max(far, std::abs(got[k][c] - want[k][c]));
    EXPECT_LE(far, 2) << colours[k / 2] << (k % 2 ? " K (stroke)" : " k (fill)") << ": ours " << show(got[k])
                      << ", pdftoppm " << show(want[k]);
  }
}

// Smooth ramps of all four inks (so that only the colour, not the sampling, can tell the readers
// apart), drawn at their own size at 72 dpi; once with plain samples and once stored inverted
// under /Decode [1 0 1 0 1 0 1 0], which must draw the same; enlarged about twice at 150 dpi.
TEST_P(CmykRender, PicturesMatchPdftoppm) {
  const int n = 64;
  std::string plain, inverted;
  for (int y = 0; y < n; y++)
    for (int x = 0; x < n; x++) {
      const int inks[4] = {x * 4, y * 4, (x + y) * 2, ((x * y) >> 4) % 256};
      for (int ink : inks) {
        plain += static_cast<char>(ink);
        inverted += static_cast<char>(255 - ink);
      }
    }
  std::string image = "/Type /XObject /Subtype /Image /Width 64 /Height 64 /ColorSpace /DeviceCMYK /BitsPerComponent 8";
  std::string file = dir.file("pictures.pdf");
  writeFile(file, onePage(2 * n, n, "q 64 0 0 64 0 0 cm /P Do Q q 64 0 0 64 64 0 cm /I Do Q",
                          "<< /XObject << /P 5 0 R /I 6 0 R >> >>",
                          {streamObject(image, plain), streamObject(image + " /Decode [1 0 1 0 1 0 1 0]", inverted)}));
  std::string ours = dir.file("ours.png"), peer = dir.file("peer.png");
  renderBoth(file, ours, peer);
  rendertest::Agreement a = rendertest::compare(ours, peer);
  EXPECT_TRUE(rendertest::meetsBounds(a, 35.0, 0.999)) << a;
}

INSTANTIATE_TEST_SUITE_P(Dpi, CmykRender, ::testing::Values(72, 150),
                         [](const ::testing::TestParamInfo<int>& info) { return std::to_string(info.param) + "dpi"; });

}  // namespace
