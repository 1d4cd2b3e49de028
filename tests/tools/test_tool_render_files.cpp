// tvtool render into picture files other than PNG: the writer comes from OUT's extension, the
// colours from --colour, and --pages makes one TIFF of several pages. ImageMagick's identify,
// tiffinfo, pngcheck and PIL judge the files; the same page drawn in each format has the same
// pixels (JPEG: close).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "pdf_testutil.h"
#include "tool_testutil.h"

namespace {

const char* const kPython = "/usr/bin/python3";

// Three pages, each with a coloured rectangle of its own place.
std::string threePages() {
  auto page = [](const char* content) {
    return std::string("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 120 90] /Contents ") + content + " >>";
  };
  auto stream = [](const std::string& data) {
    return "<< /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
  };
  return makePdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 >>",
                  page("6 0 R"), page("7 0 R"), page("8 0 R"), stream("1 0 0 rg 10 10 30 20 re f 0.5 g 60 50 40 30 re f"),
                  stream("0 0.5 0 rg 40 30 50 40 re f"), stream("0 0 1 rg 0 0 m 120 90 l 0 90 l f")});
}

struct TvtoolRenderFiles : ::testing::Test {
  TempDir dir;
  void SetUp() override {
    if (!have("identify") || !have("tiffinfo") || !have("pngcheck")) GTEST_SKIP() << "needs imagemagick, libtiff-tools, pngcheck";
    writeFile(dir.file("in.pdf"), threePages());
  }
  ToolRun render(const std::string& args) { return tvtool("render " + q(dir.file("in.pdf")) + " " + args); }
  // PIL's verdict on how far two pictures are apart: "size True max N" with the largest sample
  // difference, then " psnr P" (decibels, 99 for equal pictures).
  std::string apart(const std::string& a, const std::string& b, int frame = 0, const char* mode = "RGB") {
    writeFile(dir.file("apart.py"), R"PY(
import math, sys
from PIL import Image
a = Image.open(sys.argv[1]); b = Image.open(sys.argv[2]); b.seek(int(sys.argv[3])); m = sys.argv[4]
x = a.convert(m).tobytes(); y = b.convert(m).tobytes()
d = [abs(p - q) for p, q in zip(x, y)]
mse = sum(v * v for v in d) / max(len(d), 1)
print('size', a.size == b.size, 'max', max(d), 'psnr', 99 if mse == 0 else round(10 * math.log10(255 * 255 / mse)))
)PY");
    return runStdout(std::string(kPython) + " " + q(dir.file("apart.py")) + " " + q(a) + " " + q(b) + " " +
                     std::to_string(frame) + " " + mode + " 2>&1")
        .out;
  }
};

// Every format and colour: the file opens in identify with its size and kind, at 72 dpi; tiffinfo
// and pngcheck find no error; pictures of one page agree.
TEST_F(TvtoolRenderFiles, EachExtensionAndColourWritesItsPicture) {
  ASSERT_EQ(render("1 " + q(dir.file("ref.png"))).status, 0);
  struct Case {
    const char* out;
    const char* colour;
    const char* identify;  // what identify's line holds
    const char* tiffinfo;  // what tiffinfo says, for TIFF
    int maxApart;          // against the PNG of its colours (-1: compared below; JPEG: 35 dB or more)
  } cases[] = {
      {"rgb.bmp", "rgb", "BMP3 120x90", nullptr, 0},
      {"grey.bmp", "grey", "BMP3 120x90", nullptr, 0},
      {"mono.bmp", "mono", "1-bit", nullptr, -1},
      {"rgb.jpg", "rgb", "JPEG 120x90", nullptr, 255},
      {"grey.jpeg", "grey", "JPEG 120x90", nullptr, 255},
      {"rgb.tif", "rgb", "TIFF 120x90", "Photometric Interpretation: RGB", 0},
      {"grey.tif", "grey", "TIFF 120x90", "min-is-black", 0},
      {"cmyk.tif", "cmyk", "CMYK", "InkSet: 1", -1},
      {"mono.tif", "mono", "Bilevel", "Photometric Interpretation: min-is-white", -1},
      {"grey.png", "grey", "Grayscale", nullptr, 0},
      {"mono.png", "mono", "Gray 2c", nullptr, -1},
  };
  ToolRun grey = render("1 " + q(dir.file("ref-grey.png")) + " --colour grey");
  ASSERT_EQ(grey.status, 0) << grey.out;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.out);
    std::string out = dir.file(c.out);
    ToolRun r = render("1 " + q(out) + " --colour " + c.colour);
    ASSERT_EQ(r.status, 0) << r.out;
    ToolRun id = run("identify " + q(out));
    EXPECT_EQ(id.status, 0) << id.out;
    EXPECT_NE(id.out.find(c.identify), std::string::npos) << id.out;
    EXPECT_NE(id.out.find("120x90"), std::string::npos) << id.out;
    std::string ext = std::filesystem::path(out).extension();
    if (ext == ".png" || ext == ".bmp") {
      ToolRun units = run("identify -verbose " + q(out));
      EXPECT_NE(units.out.find("Resolution: 28.35x28.35\n"), std::string::npos) << units.out;
      EXPECT_NE(units.out.find("Units: PixelsPerCentimeter"), std::string::npos) << units.out;
    }
    if (c.tiffinfo) {
      ToolRun t = run("tiffinfo " + q(out));
      EXPECT_NE(t.out.find(c.tiffinfo), std::string::npos) << t.out;
      EXPECT_EQ(t.out.find("rror"), std::string::npos) << t.out;
    }
    if (ext == ".png") {
      ToolRun p = run("pngcheck " + q(out));
      EXPECT_EQ(p.status, 0) << p.out;
    }
    if (c.maxApart >= 0) {
      bool isGrey = std::string(c.colour) == "grey";
      std::string verdict = apart(dir.file(isGrey ? "ref-grey.png" : "ref.png"), out, 0, isGrey ? "L" : "RGB");
      ASSERT_EQ(verdict.rfind("size True max ", 0), 0u) << verdict;
      EXPECT_LE(std::stoi(verdict.substr(14)), c.maxApart) << verdict;
      EXPECT_GE(std::stoi(verdict.substr(verdict.find("psnr ") + 5)), 35) << verdict;
    }
  }
  // One bit a pixel is the same picture in every format, and CMYK shows what RGB shows.
  EXPECT_EQ(apart(dir.file("mono.png"), dir.file("mono.tif"), 0, "L"), "size True max 0 psnr 99\n");
  EXPECT_EQ(apart(dir.file("mono.png"), dir.file("mono.bmp"), 0, "L"), "size True max 0 psnr 99\n");
  std::string cmyk = apart(dir.file("ref.png"), dir.file("cmyk.tif"));
  ASSERT_EQ(cmyk.rfind("size True max ", 0), 0u) << cmyk;
  EXPECT_LE(std::stoi(cmyk.substr(14)), 2) << cmyk;
}

// --pages: the pages of the range as the directories of one TIFF, each the picture of its page.
TEST_F(TvtoolRenderFiles, PagesMakeOneTiffOfSeveralPages) {
  for (int page = 1; page <= 3; page++)
    ASSERT_EQ(render(std::to_string(page) + " " + q(dir.file("p" + std::to_string(page) + ".png"))).status, 0);
  ToolRun r = render("1 " + q(dir.file("all.tif")) + " --pages 3,1-2");
  ASSERT_EQ(r.status, 0) << r.out;
  ToolRun t = run("tiffinfo " + q(dir.file("all.tif")));
  size_t dirs = 0;
  for (size_t at = t.out.find("TIFF Directory"); at != std::string::npos; at = t.out.find("TIFF Directory", at + 1)) dirs++;
  EXPECT_EQ(dirs, 3u) << t.out;
  EXPECT_EQ(t.out.find("rror"), std::string::npos) << t.out;
  ToolRun id = run("identify " + q(dir.file("all.tif")));
  EXPECT_NE(id.out.find("all.tif[2] TIFF 120x90"), std::string::npos) << id.out;
  const int order[] = {3, 1, 2};
  for (int frame = 0; frame < 3; frame++)
    EXPECT_EQ(apart(dir.file("p" + std::to_string(order[frame]) + ".png"), dir.file("all.tif"), frame),
              "size True max 0 psnr 99\n")
        << "frame " << frame;
  ToolRun mono = render("1 " + q(dir.file("mono3.tif")) + " --pages 1-3 --colour mono");
  ASSERT_EQ(mono.status, 0) << mono.out;
  ToolRun tm = run("tiffinfo " + q(dir.file("mono3.tif")));
  EXPECT_NE(tm.out.find("CCITT Group 4"), std::string::npos) << tm.out;
}

// What cannot be written leaves no file: CMYK outside TIFF and one bit in a JPEG are engine
// errors; a bad --colour and --pages outside TIFF are usage errors.
TEST_F(TvtoolRenderFiles, RefusedPicturesLeaveNothing) {
  struct Case {
    const char* args;
    int status;
    const char* says;
  } cases[] = {
      {"1 out.png --colour cmyk", 1, "error 14: unable to write CMYK in PNG or BMP"},
      {"1 out.bmp --colour cmyk", 1, "error 14: unable to write CMYK in PNG or BMP"},
      {"1 out.jpg --colour mono", 1, "error 14: Unable to write CMYK or bitmaps in JPEG format"},
      {"1 out.png --colour rgba", 2, "--colour 'rgba'"},
      {"1 out.png --pages 1-2", 2, "--pages makes one TIFF"},
      {"1 out.tif --pages 1-9", 2, "RANGE"},
  };
  TempDir out;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    ToolRun r = run("cd " + q(out.path) + " && " + taveloBinDir() + "/tvtool render " + q(dir.file("in.pdf")) + " " +
                    c.args);
    EXPECT_EQ(r.status, c.status) << r.out;
    EXPECT_NE(r.out.find(c.says), std::string::npos) << r.out;
    EXPECT_TRUE(std::filesystem::is_empty(out.path)) << "a refused picture left a file";
  }
}

}  // namespace
