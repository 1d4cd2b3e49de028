// Renders of one page by tvtool and by the independent readers (pdftoppm, mutool draw), how closely
// two renders agree (compare_renders.py), and the rendering tests' pages made by
// tests/tools/render_producers.py, cached in the build tree like the text producers' files.
#pragma once
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <locale>
#include <map>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "tool_testutil.h"
#include "tools/text_fixtures.h"

namespace rendertest {

// The agreement a render must reach with a reader's render of the same page.
constexpr double kMinPsnr = 30.0;
constexpr double kMinWithin = 0.98;

// How closely two renders agree: PSNR in dB over the RGB samples (infinite when equal) and the
// share of pixels whose samples all lie within 32 levels; error says why there are no figures.
struct Agreement {
  int width = 0;
  int height = 0;
  double psnr = 0;
  double within = 0;
  std::string error;
};

inline std::ostream& operator<<(std::ostream& out, const Agreement& a) {
  if (!a.error.empty()) return out << "no comparison: " << a.error;
  std::ostringstream text;
  text.imbue(std::locale::classic());
  text.setf(std::ios::fixed);
  text.precision(2);
  text << a.width << "x" << a.height << " PSNR " << a.psnr << " dB, " << a.within * 100 << "% within 32 levels";
  return out << text.str();
}

inline bool meetsBounds(const Agreement& a, double minPsnr = kMinPsnr, double minWithin = kMinWithin) {
  return a.error.empty() && a.psnr >= minPsnr && a.within >= minWithin;
}

inline Agreement compare(const std::string& ours, const std::string& peer) {
  Agreement a;
  ToolRun r = run(std::string(textfixtures::kPython) + " " + q(testFile("render/compare_renders.py")) + " " + q(ours) +
                  " " + q(peer));
  std::istringstream line(r.out);
  line.imbue(std::locale::classic());
  std::string size, psnrWord, psnr, withinWord;
  char x = 0;
  if (r.status != 0 || !(line >> size >> a.width >> x >> a.height >> psnrWord >> psnr >> withinWord >> a.within) ||
      size != "size" || x != 'x') {
    a.error = "compare_renders.py (status " + std::to_string(r.status) + "): " + r.out;
    return a;
  }
  // "inf" for equal pictures; istream does not read it.
  a.psnr = psnr == "inf" ? INFINITY : std::stod(psnr);
  return a;
}

// The width and height of a PNG file from its header; {0, 0} when it is not a PNG.
inline std::pair<uint32_t, uint32_t> pngSize(const std::string& path) {
  std::string bytes = readFile(path);
  if (bytes.size() < 24 || bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0 || bytes.compare(12, 4, "IHDR") != 0)
    return {0, 0};
  auto be32 = [&](size_t at) {
    uint32_t v = 0;
    for (size_t i = 0; i < 4; i++) v = v << 8 | static_cast<unsigned char>(bytes[at + i]);
    return v;
  };
  return {be32(16), be32(20)};
}

// An RGB sample, 0..255 each.
using Rgb = std::array<int, 3>;

// The RGB samples of the pixels (x right, y down from the top left) of a picture, in one run of the
// reader; empty when it cannot be read or a pixel is outside it.
inline std::vector<Rgb> pixelsAt(const std::string& picture, const std::vector<std::pair<int, int>>& points) {
  std::string list;
  for (auto [x, y] : points) list += std::to_string(x) + "," + std::to_string(y) + " ";
  ToolRun r = run(std::string(textfixtures::kPython) +
                  " -c \"import sys; from PIL import Image; p = Image.open(sys.argv[1]).convert('RGB'); "
                  "at = [tuple(map(int, s.split(','))) for s in sys.argv[2:]]; "
                  "print(' '.join('%d %d %d' % p.getpixel(xy) if 0 <= xy[0] < p.width and 0 <= xy[1] < p.height "
                  "else '-' for xy in at))\" " +
                  q(picture) + " " + list);
  std::vector<Rgb> out;
  std::istringstream in(r.out);
  Rgb c;
  while (r.status == 0 && in >> c[0] >> c[1] >> c[2]) out.push_back(c);
  if (out.size() != points.size()) out.clear();
  return out;
}

// One pixel's samples as "R G B"; empty when the picture cannot be read or the pixel is outside it.
inline std::string pixelAt(const std::string& png, int x, int y) {
  std::vector<Rgb> one = pixelsAt(png, {{x, y}});
  if (one.empty()) return "";
  return std::to_string(one[0][0]) + " " + std::to_string(one[0][1]) + " " + std::to_string(one[0][2]);
}

// "R G B", for failure messages.
inline std::string show(const Rgb& c) {
  return std::to_string(c[0]) + " " + std::to_string(c[1]) + " " + std::to_string(c[2]);
}

// tvtool's render of a page (1-based) to a PNG; a band budget of 0 leaves banding to tvtool.
inline ToolRun renderOurs(const std::string& file, int page, int dpi, const std::string& out, int64_t bandBudget = 0) {
  std::string args = "render " + q(file) + " " + std::to_string(page) + " " + q(out) + " --dpi " + std::to_string(dpi);
  if (bandBudget > 0) args += " --band-budget " + std::to_string(bandBudget);
  return tvtool(args);
}

// Page 1 of file drawn in bands of bandBudget bytes gives exactly the picture of one band.
inline void expectBandsGiveOnePicture(const std::string& file, int dpi, int64_t bandBudget) {
  TempDir dir;
  std::string one = dir.file("one.png"), banded = dir.file("banded.png");
  ToolRun a = renderOurs(file, 1, dpi, one);
  ASSERT_EQ(a.status, 0) << a.out;
  ToolRun b = renderOurs(file, 1, dpi, banded, bandBudget);
  ASSERT_EQ(b.status, 0) << b.out;
  Agreement same = compare(one, banded);
  ASSERT_TRUE(same.error.empty()) << same;
  EXPECT_TRUE(std::isinf(same.psnr)) << same;
}

// pdftoppm's render of a page to a PNG as it shows it by default: fills, strokes and text
// anti-aliased, as ours are.
inline ToolRun renderPoppler(const std::string& file, int page, int dpi, const std::string& out) {
  std::string base = out.size() > 4 && out.compare(out.size() - 4, 4, ".png") == 0 ? out.substr(0, out.size() - 4) : out;
  std::string p = std::to_string(page);
  return run("pdftoppm -r " + std::to_string(dpi) + " -f " + p + " -l " + p + " -singlefile -png " + q(file) + " " +
             q(base));
}

// The agreement of pages with shadings, patterns and transparency with pdftoppm's own render
// (anti-aliased, as a reader shows them): smooth colour is approximated in steps.
constexpr double kMinPsnrEffects = 25.0;

// The same render (kept for the tests that name it).
inline ToolRun renderPopplerAA(const std::string& file, int page, int dpi, const std::string& out) {
  return renderPoppler(file, page, dpi, out);
}

// mutool draw's render of a page to a PNG, on the same terms: graphics not anti-aliased, text
// anti-aliased with 8 bits.
inline ToolRun renderMupdf(const std::string& file, int page, int dpi, const std::string& out) {
  return run("mutool draw -q -A 0/8 -r " + std::to_string(dpi) + " -o " + q(out) + " " + q(file) + " " +
             std::to_string(page));
}

// The pages of tests/tools/render_producers.py's producers, in order ("images" names its pages).
inline int producerPages(const std::string& producer) {
  static const std::map<std::string, int> pages = {
      {"ghostscript-drawings", 14}, {"reportlab-drawings", 6}, {"pdflatex-math", 4}, {"libreoffice-documents", 3},
      {"images", 7}};
  auto found = pages.find(producer);
  return found == pages.end() ? 0 : found->second;
}

// A producer's file made by script (a path under tests/),
// or why there is none (as textfixtures::File), cached in the build tree under cacheDir.
inline const textfixtures::File& producedFileOf(const std::string& script, const std::string& cacheDir,
                                                const std::string& producer) {
  static std::map<std::string, textfixtures::File> made;
  std::string key = script + "\n" + producer;
  auto found = made.find(key);
  if (found != made.end()) return found->second;
  // Producers import the writers of render_producers.py and text_producers.py: a change there
  // makes the files again.
  std::vector<std::string> hashed = {script, "tools/text_producers.py", "pdf_objects.py"};
  if (script != "tools/render_producers.py") hashed.push_back("tools/render_producers.py");
  textfixtures::File f = textfixtures::makeCached(script, hashed, cacheDir, producer, producer, "");
  return made.emplace(key, f).first->second;
}

// The file of a producer of tests/tools/render_producers.py.
inline const textfixtures::File& producedFile(const std::string& producer) {
  return producedFileOf("tools/render_producers.py", "render-fixtures", producer);
}

}  // namespace rendertest

// Takes a render producer's file into a std::string named by the first argument; skips the test
// when the producer is not installed, fails it when the producer could not make the file.
#define RENDER_FIXTURE_FILE(var, producer) RENDER_FIXTURE_FILE_OF(var, "tools/render_producers.py", "render-fixtures", producer)

// The same for a producer of another script (its cache folder named by cacheDir).
#define RENDER_FIXTURE_FILE_OF(var, script, cacheDir, producer)                                  \
  const textfixtures::File& var##Made = rendertest::producedFileOf(script, cacheDir, producer); \
  if (!var##Made.missing.empty()) GTEST_SKIP() << var##Made.missing;                           \
  ASSERT_TRUE(var##Made.failed.empty()) << var##Made.failed;                                   \
  const std::string var = var##Made.path
