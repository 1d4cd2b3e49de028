// tvtool flow with text beyond Latin: Arabic, Hebrew and Devanagari lines shaped, written by their
// shaped glyphs and read back by pdftotext as typed; marks raised and lowered by their shaped
// offsets and vowels drawn in two parts, read back once; mixed Hebrew and English in fribidi's visual
// order; the saved pages drawn by tvtool render as pdftoppm draws them; Latin text written as it
// was without complex-script handling.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "render/render_testutil.h"
#include "pdftotext_words_testutil.h"
#include "tool_testutil.h"

namespace {

const std::string kNoto = "/usr/share/fonts/truetype/noto/";

struct ScriptCase {
  const char* name;
  const char* font;  // installed font name, and its file under kNoto
  const char* text;
};

const ScriptCase kScripts[] = {
    {"arabic", "NotoSansArabic-Regular", "مرحبا بالعالم"},
    {"hebrew", "NotoSansHebrew-Regular", "שלום עולם"},
    {"devanagari", "NotoSansDevanagari-Regular", "नमस्ते दुनिया"},
};

// The text without the direction marks pdftotext puts around right-to-left lines (U+202A..U+202E)
// and without white space at either end.
std::string plainText(std::string s) {
  for (const char* mark : {"\u202a", "\u202b", "\u202c", "\u202d", "\u202e"})
    for (size_t at = s.find(mark); at != std::string::npos; at = s.find(mark)) s.erase(at, 3);
  size_t first = s.find_first_not_of(" \n\f\t"), last = s.find_last_not_of(" \n\f\t");
  return first == std::string::npos ? "" : s.substr(first, last - first + 1);
}

// Flows the text into a box on a blank page and saves it as out. False (with the test skipped)
// when this build lays such text out only in part: the layout steps of right-to-left text answer
// "not available in this version" until they are complete.
struct Flowed {
  bool ok = false;
  std::string skip;
};

Flowed flow(const TempDir& dir, const std::string& text, const char* font, const std::string& out,
            const std::string& extra = "") {
  Flowed f;
  std::string in = dir.file("blank.pdf"), textFile = dir.file("text.txt");
  if (!exists(in)) {
    EXPECT_EQ(ghostscriptPdf(in, "showpage").status, 0);
  }
  writeFile(textFile, text + "\n");
  ToolRun r = tvtool("flow " + q(in) + " " + q(out) + " 1 --box 50,500,400,200 --text " + q(textFile) +
                     " --size 20 --font " + font + extra);
  if (r.status == 1 && r.out.find("error 69:") != std::string::npos) {
    f.skip = r.out;
    return f;
  }
  EXPECT_EQ(r.status, 0) << r.out;
  f.ok = r.status == 0;
  return f;
}

// Glyph names as hb-shape gives them for the text in the font file, in visual order.
std::vector<std::string> shapedNames(const std::string& fontFile, const std::string& text) {
  ToolRun r = runStdout("hb-shape --no-positions --no-clusters " + q(fontFile) + " " + q(text));
  std::vector<std::string> names;
  std::string s = r.out;
  s.erase(std::remove_if(s.begin(), s.end(), [](char c) { return c == '[' || c == ']' || c == '\n'; }), s.end());
  std::istringstream in(s);
  for (std::string name; std::getline(in, name, '|');) names.push_back(name);
  return names;
}

// Glyph names as mutool traces them on page 1, in the order shown, without the zero-width glyphs
// that stand for characters whose glyph a neighbour's cluster holds (uni200B) and without
// .notdef (the invisible paragraph mark).
std::vector<std::string> pageGlyphNames(const std::string& file) {
  ToolRun r = runStdout("mutool trace " + q(file) + " 1 2>/dev/null");
  std::vector<std::string> names;
  std::regex glyph(R"re(glyph="([^"]*)")re");
  for (auto it = std::sregex_iterator(r.out.begin(), r.out.end(), glyph); it != std::sregex_iterator(); ++it) {
    std::string name = (*it)[1];
    if (name != "uni200B" && name != ".notdef") names.push_back(name);
  }
  return names;
}

TEST(ToolFlowScripts, ShapedLinesReadBackAsTypedInTheShapedGlyphs) {
  if (!have("hb-shape") || !have("mutool")) GTEST_SKIP() << "hb-shape (libharfbuzz-bin) or mutool missing";
  for (const ScriptCase& c : kScripts) {
    SCOPED_TRACE(c.name);
    std::string fontFile = kNoto + c.font + ".ttf";
    if (!exists(fontFile)) GTEST_SKIP() << fontFile << " is not installed";
    TempDir dir;
    std::string out = dir.file("out.pdf");
    Flowed f = flow(dir, c.text, c.font, out);
    if (!f.skip.empty()) GTEST_SKIP() << f.skip;
    ASSERT_TRUE(f.ok);
    EXPECT_EQ(run("qpdf --check " + q(out)).status, 0);
    EXPECT_EQ(plainText(runStdout("pdftotext -q " + q(out) + " -").out), c.text);
    EXPECT_EQ(pageGlyphNames(out), shapedNames(fontFile, c.text));
  }
}

// Vertical glyph offsets (thousandths of an em) that hb-shape gives the text, the zero ones left out.
std::vector<int> shapedYOffsets(const std::string& fontFile, const std::string& text) {
  ToolRun r = runStdout("hb-shape --font-size=1000 --no-glyph-names --no-clusters " + q(fontFile) + " " + q(text));
  std::vector<int> out;
  std::regex offset(R"re(@-?[0-9]+,(-?[0-9]+))re");
  for (auto it = std::sregex_iterator(r.out.begin(), r.out.end(), offset); it != std::sregex_iterator(); ++it)
    if (int y = std::stoi((*it)[1]); y != 0) out.push_back(y);
  std::sort(out.begin(), out.end());
  return out;
}

// The Ts operands of the page's content in the order written, in thousandths of text space (the
// writer's font size is 1).
std::vector<int> writtenRises(const TempDir& dir, const std::string& file) {
  std::string plain = dir.file("plain.pdf");
  EXPECT_EQ(run("qpdf --qdf --object-streams=disable " + q(file) + " " + q(plain)).status, 0);
  std::string content = readFile(plain);
  std::vector<int> out;
  std::regex rise(R"re((-?[0-9.]+) Ts\b)re");
  for (auto it = std::sregex_iterator(content.begin(), content.end(), rise); it != std::sregex_iterator(); ++it)
    out.push_back(static_cast<int>(std::lround(std::stod((*it)[1]) * 1000)));
  return out;
}

// Marks the shaper moves up or down stand there on the page: each is written under a text rise of
// its offset, and the rise goes back to the baseline after it. Marks over their bases and vowels
// drawn in two glyphs around their consonant read back once each.
TEST(ToolFlowScripts, MarksSitWhereTheShaperPutThemAndEveryCharacterReadsOnce) {
  if (!have("hb-shape")) GTEST_SKIP() << "hb-shape (libharfbuzz-bin) missing";
  const ScriptCase cases[] = {
      {"arabic marks", "NotoSansArabic-Regular", "مُحَمَّد"},
      {"hebrew points", "NotoSansHebrew-Regular", "שָׁלוֹם"},
      {"devanagari signs", "NotoSansDevanagari-Regular", "कुछ किताबें"},
      {"bengali o sign", "NotoSansBengali-Regular", "কোন বৌ"},  // U+09CB, U+09CC: two glyphs each
      {"tamil o sign", "NotoSansTamil-Regular", "கொடு கோல்"},  // U+0BCA, U+0BCB
  };
  bool anyRaised = false;
  for (const ScriptCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::string fontFile = kNoto + c.font + ".ttf";
    if (!exists(fontFile)) GTEST_SKIP() << fontFile << " is not installed";
    TempDir dir;
    std::string out = dir.file("out.pdf");
    Flowed f = flow(dir, c.text, c.font, out);
    if (!f.skip.empty()) GTEST_SKIP() << f.skip;
    ASSERT_TRUE(f.ok);
    EXPECT_EQ(run("qpdf --check " + q(out)).status, 0);
    EXPECT_EQ(plainText(runStdout("pdftotext -q " + q(out) + " -").out), c.text);

    std::vector<int> expected = shapedYOffsets(fontFile, c.text);
    std::vector<int> rises = writtenRises(dir, out);
    std::vector<int> raised;
    for (int r : rises)
      if (r != 0) raised.push_back(r);
    std::sort(raised.begin(), raised.end());
    EXPECT_EQ(raised, expected);
    if (!rises.empty()) {
      EXPECT_EQ(rises.back(), 0);
    }
    anyRaised = anyRaised || !expected.empty();
  }
  EXPECT_TRUE(anyRaised) << "no case has a mark off the baseline";
}

// The words of page 1 as pdftotext -bbox gives them, left to right.
std::vector<std::string> wordsLeftToRight(const std::string& file) {
  std::vector<pdftotextwords::Word> words = pdftotextwords::read(file);
  std::stable_sort(words.begin(), words.end(),
                   [](const pdftotextwords::Word& a, const pdftotextwords::Word& b) { return a.xMin < b.xMin; });
  std::vector<std::string> out;
  for (const auto& w : words) out.push_back(w.text);
  return out;
}

TEST(ToolFlowScripts, MixedHebrewAndEnglishStandInFribidisVisualOrder) {
  if (!have("fribidi")) GTEST_SKIP() << "fribidi missing";
  TempDir dir;
  const std::string text = "שלום עולם hello world שלום";
  std::string out = dir.file("out.pdf");
  // One font that holds both scripts.
  Flowed f = flow(dir, text, "LiberationSans-Regular", out);
  if (!f.skip.empty()) GTEST_SKIP() << f.skip;
  ASSERT_TRUE(f.ok);
  writeFile(dir.file("line.txt"), text + "\n");
  ToolRun visual = runStdout("fribidi --nopad --nobreak " + q(dir.file("line.txt")));
  std::istringstream in(visual.out);
  std::vector<std::string> expected;
  for (std::string w; in >> w;) expected.push_back(w);
  // pdftotext -bbox, like fribidi, gives each word's letters in visual order.
  EXPECT_EQ(wordsLeftToRight(out), expected) << visual.out;
  // The Hebrew words keep their letters: the page reads back as typed.
  std::string plain = plainText(runStdout("pdftotext -q " + q(out) + " -").out);
  for (const char* w : {"שלום", "עולם", "hello", "world"}) EXPECT_NE(plain.find(w), std::string::npos) << plain;
}

TEST(ToolFlowScripts, SavedShapedPagesRenderAsPdftoppmDrawsThem) {
  for (const ScriptCase& c : kScripts) {
    SCOPED_TRACE(c.name);
    if (!exists(kNoto + c.font + ".ttf")) GTEST_SKIP() << c.font << " is not installed";
    TempDir dir;
    std::string out = dir.file("out.pdf");
    Flowed f = flow(dir, c.text, c.font, out);
    if (!f.skip.empty()) GTEST_SKIP() << f.skip;
    ASSERT_TRUE(f.ok);
    std::string ours = dir.file("ours.png"), peer = dir.file("peer.png");
    ASSERT_EQ(rendertest::renderOurs(out, 1, 150, ours).status, 0);
    ASSERT_EQ(rendertest::renderPoppler(out, 1, 150, peer).status, 0);
    rendertest::Agreement a = rendertest::compare(ours, peer);
    EXPECT_TRUE(rendertest::meetsBounds(a)) << a;
  }
}

// The page content stream of a saved file, as qpdf writes it in QDF form.
std::string pageContent(const std::string& file) {
  ToolRun r = runStdout("qpdf --qdf --static-id --object-streams=disable " + q(file) + " - 2>/dev/null");
  size_t from = r.out.find("%% Contents for page 1");
  size_t to = from == std::string::npos ? from : r.out.find("endstream", from);
  return to == std::string::npos ? "" : r.out.substr(from, to - from);
}

TEST(ToolFlowScripts, TextWithoutComplexScriptsIsWrittenAsWithoutTheirHandling) {
  TempDir dir;
  const std::string text = "The quick brown fox jumps over the lazy dog, again and again and again.";
  std::string off = dir.file("off.pdf");
  Flowed plain = flow(dir, text, "Times-Roman", off, " --scripts off");
  ASSERT_TRUE(plain.ok);
  const std::string expected = pageContent(off);
  ASSERT_FALSE(expected.empty());
  ToolRun bad = tvtool("flow " + q(off) + " " + q(dir.file("x.pdf")) + " 1 --box 1,1,9,9 --text " +
                       q(dir.file("text.txt")) + " --scripts maybe");
  EXPECT_EQ(bad.status, 2);
  EXPECT_NE(bad.out.find("--scripts 'maybe'"), std::string::npos) << bad.out;
  // Left to itself the command keeps complex-script handling off for Latin text, and for Greek and
  // Cyrillic, which need neither shaping nor right-to-left order.
  std::string automatic = dir.file("auto.pdf");
  ASSERT_TRUE(flow(dir, text, "Times-Roman", automatic).ok);
  EXPECT_EQ(pageContent(automatic), expected);
  const std::string greekCyrillic = "Καλημέρα κόσμε, привет мир.";
  std::string plainOff = dir.file("gc-off.pdf"), plainAuto = dir.file("gc-auto.pdf");
  ASSERT_TRUE(flow(dir, greekCyrillic, "LiberationSans-Regular", plainOff, " --scripts off").ok);
  ASSERT_TRUE(flow(dir, greekCyrillic, "LiberationSans-Regular", plainAuto).ok);
  EXPECT_EQ(pageContent(plainAuto), pageContent(plainOff));
  // Turned on, Latin runs are not shaped and the page is written as without it.
  std::string on = dir.file("on.pdf");
  Flowed f = flow(dir, text, "Times-Roman", on, " --scripts on");
  if (!f.skip.empty()) GTEST_SKIP() << f.skip;
  ASSERT_TRUE(f.ok);
  EXPECT_EQ(pageContent(on), expected);
}

}  // namespace
