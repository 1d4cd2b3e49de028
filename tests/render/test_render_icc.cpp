// Colours of ICCBased spaces drawn through their embedded profiles, judged against pdftoppm: fills,
// images (converted whole, and one too large for that, read sample by sample), an Indexed table
// and a Separation over profiled spaces; damaged profiles draw in their alternate spaces.
#include <gtest/gtest.h>
#include <zlib.h>

#include <array>
#include <sstream>
#include <string>
#include <vector>

#include "icc_testutil.h"
#include "pdf_testutil.h"
#include "render_testutil.h"

namespace {

using rendertest::pixelsAt;
using rendertest::Rgb;
using rendertest::show;


std::string streamObject(const std::string& dict, const std::string& data) {
  return "<< " + dict + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

std::string deflate(const std::string& data) {
  uLongf size = compressBound(data.size());
  std::string out(size, '\0');
  if (compress(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(data.data()),
               data.size()) != Z_OK)
    return "";
  out.resize(size);
  return out;
}

int farthest(const Rgb& a, const Rgb& b) {
  int d = 0;
  for (int i = 0; i < 3; i++) d = std::max(d, std::abs(a[i] - b[i]));
  return d;
}

// One cell of a test page: 40 x 40 points at column `column` of row `row` (from the top), what
// paints it, and the colour its components give in the alternate space.
struct Cell {
  const char* name;
  std::string paint;  // content that fills the cell's square from (0, 0) to (40, 40)
  Rgb alternate;
};

// A page of rows of 40-point cells with the resources given; each cell is drawn translated.
std::string cellPage(const std::vector<std::vector<Cell>>& rows, const std::string& resources,
                     const std::vector<std::string>& more) {
  std::string content;
  size_t columns = 0;
  for (const auto& row : rows) columns = std::max(columns, row.size());
  int height = 40 * static_cast<int>(rows.size());
  for (size_t r = 0; r < rows.size(); r++)
    for (size_t c = 0; c < rows[r].size(); c++)
      content += "q 1 0 0 1 " + std::to_string(40 * c) + " " + std::to_string(height - 40 * (r + 1)) + " cm " +
                 rows[r][c].paint + " Q\n";
  std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + std::to_string(40 * columns) + " " + std::to_string(height) +
          "] /Contents 4 0 R /Resources " + resources + " >>",
      streamObject("", content)};
  objects.insert(objects.end(), more.begin(), more.end());
  return makePdf(objects);
}

// The centres of the cells, in pixels of a 72 dpi picture.
std::vector<std::pair<int, int>> centres(const std::vector<std::vector<Cell>>& rows) {
  std::vector<std::pair<int, int>> out;
  for (size_t r = 0; r < rows.size(); r++)
    for (size_t c = 0; c < rows[r].size(); c++) out.emplace_back(40 * c + 20, 40 * r + 20);
  return out;
}

class IccRender : public ::testing::Test {
 protected:
  TempDir dir;
  void SetUp() override {
    if (!have("pdftoppm")) GTEST_SKIP() << "pdftoppm is not installed";
  }
};

TEST_F(IccRender, ProfiledColoursMatchPdftoppm) {
  std::string wide = icctest::wideLinearRgb(), grey = icctest::linearGrey();
  ASSERT_FALSE(wide.empty());
  ASSERT_FALSE(grey.empty());
  // A picture too large to be converted whole (over two million pixels) is read sample by sample.
  const int bigWidth = 1500, bigHeight = 1400;
  std::string big;
  for (int i = 0; i < bigWidth * bigHeight; i++) big += "\x33\x80\x4d";
  std::string resources =
      "<< /ColorSpace << /Wide [/ICCBased 5 0 R] /Lin [/ICCBased 6 0 R] "
      "/IdxWide [/Indexed [/ICCBased 5 0 R] 1 <000000 C83C1E>] "
      "/SepLin [/Separation /Spot [/ICCBased 6 0 R] << /FunctionType 2 /Domain [0 1] /C0 [1] /C1 [0] /N 1 >>] >> "
      "/XObject << /ImW 7 0 R /ImG 8 0 R /Big 9 0 R /ImW16 10 0 R >> >>";
  std::vector<std::string> objects = {
      streamObject("/N 3 /Alternate /DeviceRGB", wide), streamObject("/N 1 /Alternate /DeviceGray", grey),
      // Two samples side by side in each image.
      streamObject("/Type /XObject /Subtype /Image /Width 2 /Height 1 /BitsPerComponent 8 /ColorSpace [/ICCBased 5 0 R]",
                   "\x33\x80\x4d\xc8\x3c\x1e"),
      streamObject("/Type /XObject /Subtype /Image /Width 2 /Height 1 /BitsPerComponent 8 /ColorSpace [/ICCBased 6 0 R]",
                   "\x40\xbf"),
      streamObject("/Type /XObject /Subtype /Image /Width " + std::to_string(bigWidth) + " /Height " +
                       std::to_string(bigHeight) + " /BitsPerComponent 8 /ColorSpace [/ICCBased 5 0 R] /Filter /FlateDecode",
                   deflate(big)),
      streamObject("/Type /XObject /Subtype /Image /Width 1 /Height 1 /BitsPerComponent 16 /ColorSpace [/ICCBased 5 0 R]",
                   std::string("\x33\x33\x80\x80\x4d\x4d", 6)),
  };
  const std::string rect = " 0 0 40 40 re f";
  std::vector<std::vector<Cell>> rows = {
      {{"fill, wide RGB", "/Wide cs 0.2 0.5 0.3 sc" + rect, {51, 128, 77}},
       {"fill, linear grey", "/Lin cs 0.25 sc" + rect, {64, 64, 64}},
       {"stroke, wide RGB", "/Wide CS 0.2 0.5 0.3 SC 20 w 0 20 m 40 20 l S", {51, 128, 77}},
       {"Indexed over wide RGB", "/IdxWide cs 1 sc" + rect, {200, 60, 30}},
       {"Separation over linear grey", "/SepLin cs 0.75 sc" + rect, {64, 64, 64}}},
      {{"image, wide RGB, left", "80 0 0 40 0 0 cm /ImW Do", {51, 128, 77}},
       {"image, wide RGB, right", "", {200, 60, 30}},
       {"image, linear grey, left", "80 0 0 40 0 0 cm /ImG Do", {64, 64, 64}},
       {"image, linear grey, right", "", {191, 191, 191}},
       {"image of 2.1 million pixels, wide RGB", "40 0 0 40 0 0 cm /Big Do", {51, 128, 77}},
       {"16-bit image, wide RGB", "40 0 0 40 0 0 cm /ImW16 Do", {51, 128, 77}}},
  };
  std::string file = dir.file("icc.pdf");
  writeFile(file, cellPage(rows, resources, objects));

  std::string ours = dir.file("ours.png"), peer = dir.file("peer.png");
  ToolRun render = rendertest::renderOurs(file, 1, 72, ours);
  ASSERT_EQ(render.status, 0) << render.out;
  ToolRun reference = rendertest::renderPopplerAA(file, 1, 72, peer);
  ASSERT_EQ(reference.status, 0) << reference.out;
  auto points = centres(rows);
  std::vector<Rgb> got = pixelsAt(ours, points), want = pixelsAt(peer, points);
  ASSERT_EQ(got.size(), points.size());
  ASSERT_EQ(want.size(), points.size());
  size_t k = 0;
  for (const auto& row : rows)
    for (const Cell& cell : row) {
      // The fixture is only worth its name where the profile moves the colour well away.
      EXPECT_GT(farthest(want[k], cell.alternate), 30) << cell.name << ": pdftoppm " << show(want[k]);
      EXPECT_LE(farthest(got[k], want[k]), 3)
          << cell.name << ": ours " << show(got[k]) << ", pdftoppm " << show(want[k]) << ", alternate "
          << show(cell.alternate);
      k++;
    }
}

// Damaged profiles of every kind leave their spaces to the alternates; the page draws in full.
TEST_F(IccRender, DamagedProfilesDrawInTheAlternateSpace) {
  std::string wide = icctest::wideLinearRgb(), grey = icctest::linearGrey();
  ASSERT_GT(wide.size(), 300u);
  std::string hugeTagCount = wide, tagOutside = wide, longerThanData = wide;
  icctest::put32(&hugeTagCount, 128, 0xFFFFFFF0u);
  icctest::put32(&tagOutside, 132 + 4, 0x7FFFFFF0u);  // the first tag's offset
  icctest::put32(&longerThanData, 0, static_cast<uint32_t>(wide.size() + 4096));
  struct Damage {
    const char* name;
    std::string dict;
    std::string bytes;
  } damages[] = {
      {"truncated", "/N 3 /Alternate /DeviceRGB", wide.substr(0, 200)},
      {"zeros", "/N 3 /Alternate /DeviceRGB", std::string(600, '\0')},
      {"empty", "/N 3 /Alternate /DeviceRGB", ""},
      {"a grey profile under /N 3", "/N 3 /Alternate /DeviceRGB", grey},
      {"an RGB profile under /N 4", "/N 4", wide},
      {"a huge tag count", "/N 3 /Alternate /DeviceRGB", hugeTagCount},
      {"a tag outside the profile", "/N 3 /Alternate /DeviceRGB", tagOutside},
      {"a size beyond the data", "/N 3 /Alternate /DeviceRGB", longerThanData},
  };
  std::string spaces;
  std::vector<std::string> objects;
  std::vector<Cell> fills, images;
  int object = 5;
  for (const Damage& d : damages) {
    bool cmyk = d.dict.find("/N 4") != std::string::npos;
    std::string space = "/S" + std::to_string(object);
    spaces += space + " [/ICCBased " + std::to_string(object) + " 0 R] ";
    objects.push_back(streamObject(d.dict, d.bytes));
    // DeviceCMYK (0.8, 0.5, 0.7, 0) draws as pdftoppm draws it.
    fills.push_back({d.name, space + (cmyk ? " cs 0.8 0.5 0.7 0 sc" : " cs 0.2 0.5 0.3 sc") + " 0 0 40 40 re f",
                     cmyk ? Rgb{70, 115, 99} : Rgb{51, 128, 77}});
    object++;
  }
  // Images in two of the damaged spaces.
  std::string xobjects;
  for (int which : {0, 5}) {
    std::string name = "/Im" + std::to_string(which);
    xobjects += name + " " + std::to_string(object) + " 0 R ";
    objects.push_back(streamObject("/Type /XObject /Subtype /Image /Width 1 /Height 1 /BitsPerComponent 8 "
                                   "/ColorSpace [/ICCBased " + std::to_string(5 + which) + " 0 R]",
                                   "\x33\x80\x4d"));
    images.push_back({damages[which].name, "40 0 0 40 0 0 cm " + name + " Do", {51, 128, 77}});
    object++;
  }
  std::vector<std::vector<Cell>> rows = {fills, images};
  std::string file = dir.file("damaged.pdf");
  writeFile(file, cellPage(rows, "<< /ColorSpace << " + spaces + ">> /XObject << " + xobjects + ">> >>", objects));

  std::string ours = dir.file("ours.png");
  ToolRun render = rendertest::renderOurs(file, 1, 72, ours);
  EXPECT_EQ(render.status, 0) << render.out;
  EXPECT_EQ(render.out.find("error"), std::string::npos) << render.out;
  auto points = centres(rows);
  std::vector<Rgb> got = pixelsAt(ours, points);
  ASSERT_EQ(got.size(), points.size());
  size_t k = 0;
  for (const auto& row : rows)
    for (const Cell& cell : row) {
      EXPECT_LE(farthest(got[k], cell.alternate), 1) << cell.name << ": " << show(got[k]);
      k++;
    }
}

}  // namespace
