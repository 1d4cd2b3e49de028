// Annotations and form fields as outside producers make them (markup of a mutool run script, a
// LibreOffice Writer form; tests/tools/annot_producers.py makes both at test time): tvtool render
// against pdftoppm, Hidden and NoView annotations not drawn, tvtool text against pdftotext -raw and
// the glyphs and paths of tvtool trace against mutool trace's.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "render/render_testutil.h"
#include "tool_testutil.h"

namespace {

constexpr const char* kScript = "tools/annot_producers.py";
constexpr const char* kCache = "annot-fixtures";
constexpr int kDpi = 144;

// The pages of "mutool-markup".
enum MarkupPage { kShown = 1, kHidden = 2, kBare = 3 };

#define ANNOT_FILE(var, producer) RENDER_FIXTURE_FILE_OF(var, kScript, kCache, producer)

// LibreOffice stores empty appearances for its text and choice fields and sets NeedAppearances, on
// which pdftoppm and the rasteriser build appearances from the values. A copy without
// NeedAppearances (the same length, so the cross-reference offsets hold) is drawn from what it
// stores, by every reader and by mutool.
std::string storedAppearancesCopy(const std::string& file, TempDir& dir) {
  std::string bytes = readFile(file);
  const std::string asks = "/NeedAppearances true";
  size_t at = bytes.find(asks);
  EXPECT_NE(at, std::string::npos) << "LibreOffice no longer asks readers to build appearances";
  if (at != std::string::npos) bytes.replace(at, asks.size(), "/NeedAppearances null");
  const std::string copy = dir.file("stored.pdf");
  writeFile(copy, bytes);
  return copy;
}

std::string ours(TempDir& dir, const std::string& file, int page) {
  const std::string out = dir.file("ours" + std::to_string(page) + ".png");
  ToolRun r = rendertest::renderOurs(file, page, kDpi, out);
  EXPECT_EQ(r.status, 0) << r.out;
  return out;
}

rendertest::Agreement withPdftoppm(TempDir& dir, const std::string& file, const std::string& peerFile, int page) {
  const std::string peer = dir.file("peer" + std::to_string(page) + ".png");
  ToolRun r = rendertest::renderPoppler(peerFile, page, kDpi, peer);
  EXPECT_EQ(r.status, 0) << r.out;
  return rendertest::compare(ours(dir, file, page), peer);
}

TEST(AnnotProducers, MutoolMarkupIsDrawnAsPdftoppmDrawsItAndHiddenOnesAreNot) {
  ANNOT_FILE(file, "mutool-markup");
  TempDir dir;
  for (int page : {kShown, kHidden}) {
    rendertest::Agreement a = withPdftoppm(dir, file, file, page);
    EXPECT_TRUE(rendertest::meetsBounds(a)) << "page " << page << ": " << a;
  }
  // Every annotation of the hidden page is Hidden or NoView: the page is its drawing alone.
  rendertest::Agreement same = rendertest::compare(ours(dir, file, kHidden), ours(dir, file, kBare));
  ASSERT_TRUE(same.error.empty()) << same;
  EXPECT_TRUE(std::isinf(same.psnr)) << same;
  // The shown page is not: its markup covers a good part of it.
  rendertest::Agreement differs = rendertest::compare(ours(dir, file, kShown), ours(dir, file, kBare));
  EXPECT_LT(differs.psnr, 25) << differs;
}

TEST(AnnotProducers, LibreOfficeFormIsDrawnAsPdftoppmDrawsIt) {
  ANNOT_FILE(file, "libreoffice-form");
  TempDir dir;
  const std::string stored = storedAppearancesCopy(file, dir);
  rendertest::Agreement a = withPdftoppm(dir, stored, stored, 1);
  EXPECT_TRUE(rendertest::meetsBounds(a)) << "stored appearances: " << a;
  rendertest::Agreement built = withPdftoppm(dir, file, file, 1);
  EXPECT_TRUE(rendertest::meetsBounds(built)) << "built from the values: " << built;
}

// White space collapsed to single spaces, none at the ends.
std::string collapsed(const std::string& text) {
  std::istringstream words(text);
  std::string out, word;
  while (words >> word) out += (out.empty() ? "" : " ") + word;
  return out;
}

std::string ourText(const std::string& file, int page) {
  ToolRun r = runStdout(taveloBinDir() + "/tvtool text " + q(file) + " " + std::to_string(page) + " 2>/dev/null");
  EXPECT_EQ(r.status, 0) << r.out;
  return collapsed(r.out);
}

std::string pdftotext(const std::string& file, int page) {
  const std::string p = std::to_string(page);
  ToolRun r = runStdout("pdftotext -q -raw -enc UTF-8 -f " + p + " -l " + p + " " + q(file) + " - 2>/dev/null");
  EXPECT_EQ(r.status, 0) << file;
  return collapsed(r.out);
}

TEST(AnnotProducers, AppearanceTextIsReadAsPdftotextReadsIt) {
  ANNOT_FILE(markup, "mutool-markup");
  ANNOT_FILE(form, "libreoffice-form");
  TempDir dir;
  const std::string stored = storedAppearancesCopy(form, dir);
  struct Case {
    std::string file, peerFile;
    int page;
    const char* text;
  } cases[] = {
      {markup, markup, kShown, "Markup Free text note APPROVED"},
      {markup, markup, kHidden, "Markup"},
      // The check box's stored On appearance is a ZapfDingbats check mark.
      {stored, stored, 1, "Form controls Ticked Yes No \u2713"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file + " page " + std::to_string(c.page));
    EXPECT_EQ(ourText(c.file, c.page), c.text);
    EXPECT_EQ(ourText(c.file, c.page), pdftotext(c.peerFile, c.page));
  }
}

// Per page, the glyphs, path fills and path strokes of a trace. (Clips are not compared: a
// Highlight is drawn from its quads, without the clip of its stored appearance's box.)
using Counts = std::array<int, 3>;

std::vector<Counts> traceCounts(const std::string& command, bool mutool) {
  ToolRun r = runStdout(command + " 2>/dev/null");
  EXPECT_EQ(r.status, 0) << command;
  std::vector<Counts> pages;
  std::istringstream lines(r.out);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    std::string word;
    words >> word;
    if (mutool) {
      if (word.empty() || word[0] != '<') continue;
      word = word.substr(1);
    }
    if (word == "page") pages.push_back({});
    if (pages.empty()) continue;
    if (word == "g") pages.back()[0]++;
    if (word == "fill_path") pages.back()[1]++;
    if (word == "stroke_path") pages.back()[2]++;
  }
  return pages;
}

TEST(AnnotProducers, TracedGlyphsAndPathsAreMutools) {
  if (!have("mutool")) GTEST_SKIP() << "mutool is not installed";
  ANNOT_FILE(markup, "mutool-markup");
  ANNOT_FILE(form, "libreoffice-form");
  TempDir dir;
  // mutool draws what the file stores: the copy without NeedAppearances is what both trace alike.
  for (const std::string& file : {markup, storedAppearancesCopy(form, dir)}) {
    SCOPED_TRACE(file);
    std::vector<Counts> theirs = traceCounts("mutool trace " + q(file), true);
    std::vector<Counts> ourCounts = traceCounts(taveloBinDir() + "/tvtool trace " + q(file), false);
    ASSERT_FALSE(theirs.empty());
    ASSERT_EQ(ourCounts.size(), theirs.size());
    for (size_t p = 0; p < theirs.size(); p++) {
      EXPECT_EQ(ourCounts[p], theirs[p]) << "page " << p + 1 << ": glyphs, fills, strokes " << ourCounts[p][0] << " "
                                         << ourCounts[p][1] << " " << ourCounts[p][2] << ", mutool " << theirs[p][0]
                                         << " " << theirs[p][1] << " " << theirs[p][2];
    }
    // The annotations' own glyphs are there, not the page's line alone.
    EXPECT_GT(ourCounts[0][0], 20);
  }
}

}  // namespace
