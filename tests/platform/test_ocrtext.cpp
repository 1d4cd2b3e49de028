// The OCR library's editable-text pages, judged by qpdf --check, pdftotext -bbox (each word's text
// and box), pdffonts and pdftoppm (each word drawn inside its box and nothing outside).
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "pdftotext_words_testutil.h"
#include "platform/ocrlib/tvocrtext.h"
#include "testutil.h"
#include "tool_testutil.h"

namespace {

std::string write(const TempDir& dir, const std::vector<TvOcrTextPage>& pages) {
  const std::string path = dir.file("page.pdf");
  std::ofstream(path, std::ios::binary) << tvocrTextPdf(pages);
  return path;
}

// A word of a line at y (its box from y - 10 to y + 3, the baseline at y), 12 points.
TvOcrWord word(const char* text, double left, double right, double y, bool spaceAfter = false) {
  return TvOcrWord{text, left, y - 10, right, y + 3, y, 12, spaceAfter};
}

// The page drawn by pdftoppm at 72 dpi in grey: one byte a pixel.
struct Drawn {
  int width = 0, height = 0;
  std::string pixels;
  int dark(int x0, int y0, int x1, int y1) const {
    int n = 0;
    for (int y = std::max(y0, 0); y < std::min(y1, height); ++y)
      for (int x = std::max(x0, 0); x < std::min(x1, width); ++x) n += (unsigned char)pixels[(size_t)y * width + x] < 128;
    return n;
  }
};

Drawn draw(const std::string& pdf, const TempDir& dir) {
  Drawn d;
  if (run("pdftoppm -r 72 -gray -singlefile " + q(pdf) + " " + q(dir.file("drawn"))).status != 0) return d;
  std::ifstream in(dir.file("drawn.pgm"), std::ios::binary);
  std::string magic;
  int max = 0;
  in >> magic >> d.width >> d.height >> max;
  in.get();
  d.pixels.assign(std::istreambuf_iterator<char>(in), {});
  if (magic != "P5" || d.pixels.size() != (size_t)d.width * d.height) d = Drawn{};
  return d;
}

// Words of the Windows Latin set, of other Latin scripts, of Cyrillic, typographic marks, and a
// character the face has no glyph for: each reads back as written, spans its box from edge to
// edge, and (but for the glyph the face lacks) is drawn inside its box and nowhere else.
TEST(OcrTextPage, EveryWordReadsBackAtItsBoxAndIsDrawnThere) {
  TempDir dir;
  struct Case {
    TvOcrWord word;
    bool drawn;
  };
  const Case cases[] = {
      {word("Façade", 20, 80, 40, true), true},     {word("naïve", 90, 150, 40), true},
      {word("Příliš", 20, 70, 80, true), true},     {word("žluťoučký", 80, 200, 80), true},
      {word("Съешь", 20, 90, 120, true), true},     {word("“€5—ok”", 100, 190, 120), true},
      {word("Łódź", 20, 50, 160, true), true},      {word("\xF0\x9D\x90\x80", 60, 80, 160), false},
  };
  TvOcrTextPage page{300, 200, {}};
  for (const Case& c : cases) page.words.push_back(c.word);
  const std::string pdf = write(dir, {page});
  ToolRun check = run("qpdf --check " + q(pdf));
  EXPECT_EQ(check.status, 0) << check.out;
  const std::vector<pdftotextwords::Word> read = pdftotextwords::read(pdf);
  ASSERT_EQ(read.size(), std::size(cases));
  const Drawn drawn = draw(pdf, dir);
  ASSERT_EQ(drawn.width, 300);
  std::string inside(drawn.pixels.size(), 0);
  for (size_t i = 0; i < read.size(); ++i) {
    const TvOcrWord& w = cases[i].word;
    EXPECT_EQ(read[i].text, w.text);
    EXPECT_NEAR(read[i].xMin, w.left, 0.5) << w.text;
    EXPECT_NEAR(read[i].xMax, w.right, 0.5) << w.text;
    EXPECT_LT(read[i].yMin, w.baseline) << w.text;
    EXPECT_GT(read[i].yMax, w.baseline) << w.text;
    const int x0 = (int)w.left - 1, y0 = (int)w.top - 2, x1 = (int)w.right + 2, y1 = (int)w.bottom + 2;
    if (cases[i].drawn) EXPECT_GT(drawn.dark(x0, y0, x1, y1), 20) << w.text;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) inside[(size_t)y * drawn.width + x] = 1;
  }
  int stray = 0;
  for (size_t p = 0; p < drawn.pixels.size(); ++p) stray += !inside[p] && (unsigned char)drawn.pixels[p] < 128;
  EXPECT_EQ(stray, 0);
}

// More characters outside the Windows Latin set than one font has codes for go on into further
// fonts; every word still reads back, and a page without words is a valid empty page.
TEST(OcrTextPage, CharactersBeyondOneFontsCodesGoIntoFurtherFonts) {
  TempDir dir;
  TvOcrTextPage page{600, 800, {}};
  std::vector<std::string> texts;
  std::string text;
  auto add = [&](char32_t c) {
    std::string utf8;
    if (c < 0x800) utf8 = {(char)(0xC0 | (c >> 6)), (char)(0x80 | (c & 0x3F))};
    else utf8 = {(char)(0xE0 | (c >> 12)), (char)(0x80 | ((c >> 6) & 0x3F)), (char)(0x80 | (c & 0x3F))};
    text += utf8;
    if (text.size() >= 16) {
      texts.push_back(text);
      text.clear();
    }
  };
  // Latin Extended-A and B, Greek and Cyrillic: about 460 characters, a few in Windows Latin.
  for (char32_t c = 0x100; c < 0x250; ++c) add(c);
  for (char32_t c = 0x391; c < 0x3CA; ++c)
    if (c != 0x3A2) add(c);
  for (char32_t c = 0x410; c < 0x450; ++c) add(c);
  if (!text.empty()) texts.push_back(text);
  for (size_t i = 0; i < texts.size(); ++i)
    page.words.push_back(word(texts[i].c_str(), 20 + (double)(i % 4) * 140, 140 + (double)(i % 4) * 140,
                              40 + (double)(i / 4) * 16));
  const std::string pdf = write(dir, {page, TvOcrTextPage{200, 100, {}}});
  ToolRun check = run("qpdf --check " + q(pdf));
  EXPECT_EQ(check.status, 0) << check.out;
  EXPECT_EQ(qpdfPages(pdf), 2);
  const std::vector<pdftotextwords::Word> read = pdftotextwords::read(pdf, {1});
  std::vector<std::string> readTexts;
  for (const auto& w : read) readTexts.push_back(w.text);
  // pdftotext reads the four columns one after another.
  std::sort(readTexts.begin(), readTexts.end());
  std::sort(texts.begin(), texts.end());
  EXPECT_EQ(readTexts, texts);
  // The Windows Latin font and three more (223 codes each).
  ToolRun fonts = runStdout("pdffonts " + q(pdf) + " | grep -c Helvetica");
  EXPECT_EQ(fonts.out, "4\n") << runStdout("pdffonts " + q(pdf)).out;
}

}  // namespace
