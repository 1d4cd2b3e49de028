// Hostile pages through "tvtool render": each run ends (a drawn page or a recorded error, never a
// crash or a hang) and a drawn page has the page's size and what its sound part draws. The time-out
// only tells a hang from a run that ends; it is far above any real run, sanitizers included.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "pdf_testutil.h"
#include "render/render_testutil.h"

namespace {

std::string streamObject(const std::string& dict, const std::string& data) {
  return "<< " + dict + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

// A one-page file: 200x200 points, the content, the page's resources and further objects (from 5).
std::string onePage(const std::string& content, const std::string& resources = "<< >>",
                    const std::vector<std::string>& more = {}) {
  std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Resources " + resources +
                                          " /Contents 4 0 R >>",
                                      streamObject("", content)};
  objects.insert(objects.end(), more.begin(), more.end());
  return makePdf(objects);
}

// A page that renders must still show what its sound part draws: the colour ("R G B") of one
// pixel of it, or nothing to look at.
struct HostileCase {
  const char* name;
  std::string (*make)();
  int probeX = -1, probeY = -1;
  const char* probe = nullptr;
};

std::string manyTinyPaths() {
  std::string content;
  content.reserve(24u << 20);
  for (int i = 0; i < 1000000; i++) {
    content += std::to_string(i % 200) + " " + std::to_string(i / 5000) + " 0.3 0.3 re f\n";
  }
  return onePage(content);
}

std::string wideImage() {
  // 100000 x 1 grey samples, unfiltered, drawn across the page.
  std::string samples(100000, '\0');
  for (size_t i = 0; i < samples.size(); i++) samples[i] = static_cast<char>(i * 7);
  return onePage("q 200 0 0 50 0 75 cm /Im0 Do Q", "<< /XObject << /Im0 5 0 R >> >>",
                 {streamObject("/Type /XObject /Subtype /Image /Width 100000 /Height 1 /ColorSpace /DeviceGray "
                               "/BitsPerComponent 8",
                               samples)});
}

std::string selfCallingGlyph() {
  // A Type 3 glyph that shows itself: its procedure's resources name its own font.
  return onePage("BT /T3 40 Tf 20 80 Td (a) Tj ET", "<< /Font << /T3 5 0 R >> >>",
                 {"<< /Type /Font /Subtype /Type3 /FontBBox [0 0 1000 1000] /FontMatrix [0.001 0 0 0.001 0 0] "
                  "/CharProcs << /a 6 0 R >> /Encoding << /Type /Encoding /Differences [97 /a] >> /FirstChar 97 "
                  "/LastChar 97 /Widths [1000] /Resources << /Font << /T3 5 0 R >> >> >>",
                  streamObject("", "1000 0 d0 0 0 500 500 re f BT /T3 1000 Tf (a) Tj ET")});
}

std::string selfDrawingForm() {
  // A form that draws itself.
  return onePage("/Fm0 Do", "<< /XObject << /Fm0 5 0 R >> >>",
                 {streamObject("/Type /XObject /Subtype /Form /BBox [0 0 200 200] /Resources << /XObject << "
                               "/Fm0 5 0 R >> >>",
                               "0 0 10 10 re f 0.9 0 0 0.9 5 5 cm /Fm0 Do")});
}

std::string overflowingCoordinates() {
  // Coordinates that overflow to infinity, and infinity less infinity (NaN) in the transforms.
  return onePage(
      "q 3e38 0 0 3e38 0 0 cm 3e38 3e38 m -3e38 3e38 l 1 -3e38 l h f Q "
      "q 1e30 1e30 -1e30 1e30 0 0 cm 0 0 1 1 re f 5 w 0 0 m 1e30 -1e30 l S Q "
      "q 1e20 w [1e-30 1e-30] 0 d 10 10 m 190 190 l S Q "
      "q 1 0 0 1 1e38 1e38 cm 1e38 1e38 1e38 1e38 re f Q 0 0 1 rg 50 50 100 100 re f");
}

std::string hugeDashCount() {
  // A dash pattern of tiny steps along a long curve: millions of dashes.
  return onePage("[0.001 0.001] 0 d 2 w 0 100 m 0 10000 200 -10000 200 100 c S");
}

const HostileCase kCases[] = {
    {"MillionTinyPaths", manyTinyPaths},
    {"HundredThousandPixelWideImage", wideImage},
    {"SelfCallingType3Glyph", selfCallingGlyph},
    // The outermost form's square, before the recursion is cut.
    {"SelfDrawingForm", selfDrawingForm, 4, 195, "0 0 0"},
    // The last, finite square after the overflowing paths.
    {"OverflowingCoordinates", overflowingCoordinates, 100, 100, "0 0 255"},
    {"MillionsOfDashes", hugeDashCount},
};

void PrintTo(const HostileCase& c, std::ostream* out) { *out << c.name; }

class RenderBadInput : public ::testing::TestWithParam<HostileCase> {};

TEST_P(RenderBadInput, EndsWithAPageOrAnError) {
  TempDir dir;
  std::string pdf = dir.file("in.pdf"), png = dir.file("out.png");
  writeFile(pdf, GetParam().make());
  ToolRun r = run("timeout 300 " + taveloBinDir() + "/tvtool render " + q(pdf) + " 1 " + q(png) +
                  " --dpi 72");
  ASSERT_NE(r.status, 124) << "the render did not end";
  ASSERT_TRUE(r.status == 0 || r.status == 1) << "status " << r.status << ": " << r.out;
  if (r.status == 1) {
    EXPECT_NE(r.out.find("error "), std::string::npos) << r.out;
  } else {
    auto [width, height] = rendertest::pngSize(png);
    EXPECT_EQ(width, 200u);
    EXPECT_EQ(height, 200u);
    if (GetParam().probe) {
      EXPECT_EQ(rendertest::pixelAt(png, GetParam().probeX, GetParam().probeY), GetParam().probe);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Pages, RenderBadInput, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A page that cannot be had: a damaged file, and a page number past the end, are errors with no
// picture written.
TEST(RenderBadInput, MissingPagesAreErrors) {
  TempDir dir;
  std::string good = dir.file("good.pdf"), truncated = dir.file("truncated.pdf"), png = dir.file("out.png");
  std::string bytes = onePage("0 0 1 rg 10 10 100 100 re f");
  writeFile(good, bytes);
  writeFile(truncated, bytes.substr(0, 40));
  for (const auto& [file, page] : std::vector<std::pair<std::string, int>>{{truncated, 1}, {good, 2}, {good, 0}}) {
    SCOPED_TRACE(file + " page " + std::to_string(page));
    ToolRun r = rendertest::renderOurs(file, page, 72, png);
    EXPECT_TRUE(r.status == 1 || r.status == 2) << "status " << r.status << ": " << r.out;
    EXPECT_FALSE(exists(png));
  }
  ToolRun r = rendertest::renderOurs(good, 1, 72, png);
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(rendertest::pngSize(png), (std::pair<uint32_t, uint32_t>{200, 200}));
  EXPECT_EQ(rendertest::pixelAt(png, 60, 140), "0 0 255");
  EXPECT_EQ(rendertest::pixelAt(png, 150, 40), "255 255 255");
}

// A picture beyond the rasteriser's limits is refused at once, with its error and no picture: a
// 28800-point page at 600 dpi, in points and measured in a /UserUnit of 75000.
TEST(RenderBadInput, PicturesBeyondTheLimitsAreRefused) {
  TempDir dir;
  std::string pdf = dir.file("in.pdf"), png = dir.file("out.png");
  for (const char* unit : {"", "/UserUnit 75000"}) {
    SCOPED_TRACE(unit);
    writeFile(pdf, makePdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                            std::string("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 28800 28800] ") + unit +
                                " /Contents 4 0 R >>",
                            streamObject("", "0 0 1 rg 10 10 100 100 re f")}));
    ToolRun r = run("timeout 300 " + taveloBinDir() + "/tvtool render " + q(pdf) + " 1 " + q(png) +
                    " --dpi 600");
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_NE(r.out.find("error 19: a picture of "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("beyond the limits of the rasteriser"), std::string::npos) << r.out;
    EXPECT_FALSE(exists(png));
  }
}

}  // namespace
