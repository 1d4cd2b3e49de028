// tvtool rewrite and tvtool extract-objects against independent readers. A rewritten page is
// written again from the engine's display list, so every reader must see it as before: qpdf finds
// the file sound, pdftoppm and mutool draw the same pixels (at most 0.1% of them differ in each),
// pdftotext reads the same text, pdfimages lists the same pictures, and mutool trace finds every
// path segment and every transparency group of nested forms. The files come from producers run at
// test time, from small hand-written pages that show one behaviour each, and from pages generated
// over every pair of fill and stroke opacity.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "content/zpgroup.h"
#include "content/zpvisual.h"
#include "content/zpvisual_transform.h"
#include "document/zpdoc.h"
#include "document/zppage.h"
#include "pdf/zpserialise.h"
#include "pdf/zpsettings.h"
#include "pdf_bytes_testutil.h"
#include "pdf_testutil.h"
#include "raster_testutil.h"
#include "text_fixtures.h"
#include "tool_testutil.h"

namespace {

// The same page drawn by mutool at 72 dpi, in RGB.
Raster renderMupdf(const TempDir& dir, const std::string& pdf, int n, const std::string& name) {
  std::string file = dir.file(name + ".pnm");
  run("mutool draw -q -r 72 -F pnm -c rgb -o " + q(file) + " " + q(pdf) + " " + std::to_string(n));
  return readPnm(file);
}

// The readers that judge a rewrite, each drawing a page the way it shows it by default.
struct Reader {
  const char* name;
  Raster (*draw)(const TempDir&, const std::string&, int, const std::string&);
};
constexpr Reader kReaders[] = {{"pdftoppm", renderPdftoppm}, {"mutool", renderMupdf}};

// At most this share of a page's pixels may differ after a rewrite, for every reader.
constexpr double kMaxDifferingShare = 0.001;

// The decoded bytes of page n's content streams (from 1), as qpdf reads them, one after another.
std::string pageContent(const std::string& pdf, int n) {
  ToolRun pages = runStdout("qpdf --show-pages " + q(pdf) + " 2>/dev/null");
  std::istringstream lines(pages.out);
  std::string line;
  std::string head = "page " + std::to_string(n) + ":";
  bool inPage = false;
  std::string content;
  while (std::getline(lines, line)) {
    if (line.rfind("page ", 0) == 0) {
      inPage = line.rfind(head, 0) == 0;
      continue;
    }
    size_t at = line.find(" 0 R");
    if (!inPage || line.find("content:") != std::string::npos || at == std::string::npos) continue;
    std::string object = line.substr(line.find_first_not_of(' '));
    object = object.substr(0, object.find(' '));
    content += runStdout("qpdf --show-object=" + object + " --filtered-stream-data " + q(pdf) + " 2>/dev/null").out;
  }
  return content;
}

// The rows of pdfimages -list: page, type, width, height, colour, components, bits and the x and y
// resolutions, which a rewrite keeps (the object numbers and sizes are the file's business).
struct ImageRow {
  std::string page, type, width, height, colour, components, bits;
  int xppi = 0;
  int yppi = 0;
};

std::vector<ImageRow> imageRows(const std::string& pdf) {
  ToolRun r = runStdout("pdfimages -list " + q(pdf) + " 2>/dev/null");
  std::istringstream lines(r.out);
  std::string line;
  std::vector<ImageRow> rows;
  int n = 0;
  while (std::getline(lines, line)) {
    if (n++ < 2) continue;  // the heading and its rule
    std::istringstream f(line);
    ImageRow row;
    std::string num, enc, interp, object, generation;
    f >> row.page >> num >> row.type >> row.width >> row.height >> row.colour >> row.components >> row.bits >> enc >>
        interp >> object >> generation >> row.xppi >> row.yppi;
    if (f) rows.push_back(row);
  }
  return rows;
}

// How often the word occurs in the text.
size_t countOf(const std::string& text, const std::string& word) {
  size_t n = 0;
  for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + word.size())) n++;
  return n;
}

// The groups of forms in mutool's trace (the page's own group, which it adds for a page with
// transparency, stands at the start of its line).
size_t formGroups(const std::string& trace) { return countOf(trace, " <group "); }

std::string mutoolTrace(const std::string& pdf) { return runStdout("mutool trace " + q(pdf) + " 2>/dev/null").out; }

std::string pdftotext(const std::string& pdf) { return runStdout("pdftotext -q " + q(pdf) + " - 2>/dev/null").out; }

// The words pdftotext finds with their boxes: "word xMin yMin xMax yMax" per line.
std::vector<std::pair<std::string, std::vector<double>>> wordBoxes(const std::string& pdf) {
  std::vector<std::pair<std::string, std::vector<double>>> words;
  std::string text = runStdout("pdftotext -q -bbox " + q(pdf) + " - 2>/dev/null").out;
  for (size_t at = text.find("<word "); at != std::string::npos; at = text.find("<word ", at + 1)) {
    std::vector<double> box;
    for (const char* key : {"xMin=\"", "yMin=\"", "xMax=\"", "yMax=\""}) {
      size_t v = text.find(key, at);
      box.push_back(v == std::string::npos ? 0 : std::strtod(text.c_str() + v + std::strlen(key), nullptr));
    }
    size_t open = text.find('>', at), close = text.find("</word>", at);
    words.emplace_back(open < close ? text.substr(open + 1, close - open - 1) : "", box);
  }
  return words;
}

// The glyphs mutool finds: each one's character and origin, "c x y", in page order.
std::vector<std::pair<std::string, std::vector<double>>> glyphOrigins(const std::string& pdf) {
  std::vector<std::pair<std::string, std::vector<double>>> glyphs;
  std::string text = runStdout("mutool draw -q -F stext -o - " + q(pdf) + " 2>/dev/null").out;
  for (size_t at = text.find("<char "); at != std::string::npos; at = text.find("<char ", at + 1)) {
    std::vector<double> origin;
    for (const char* key : {" x=\"", " y=\""}) {
      size_t v = text.find(key, at);
      origin.push_back(v == std::string::npos ? 0 : std::strtod(text.c_str() + v + std::strlen(key), nullptr));
    }
    size_t c = text.find(" c=\"", at), end = c == std::string::npos ? c : text.find('"', c + 4);
    glyphs.emplace_back(end == std::string::npos ? "" : text.substr(c + 4, end - c - 4), origin);
  }
  return glyphs;
}

// Whether every item of before has its own item of after with the same text whose numbers are
// within tolerance (the order may differ); the failures are reported.
bool samePlaces(const std::vector<std::pair<std::string, std::vector<double>>>& before,
                const std::vector<std::pair<std::string, std::vector<double>>>& after, double tolerance,
                const char* what) {
  EXPECT_EQ(after.size(), before.size()) << what;
  if (after.size() != before.size()) return false;
  std::vector<bool> taken(after.size(), false);
  bool all = true;
  for (size_t i = 0; i < before.size(); i++) {
    bool found = false;
    for (size_t j = 0; j < after.size() && !found; j++) {
      if (taken[j] || after[j].first != before[i].first || after[j].second.size() != before[i].second.size()) continue;
      bool near = true;
      for (size_t k = 0; k < before[i].second.size(); k++)
        near = near && std::fabs(after[j].second[k] - before[i].second[k]) <= tolerance;
      if (near) taken[j] = found = true;
    }
    EXPECT_TRUE(found) << what << " " << i << " " << before[i].first << " is not where it was";
    all = all && found;
  }
  return all;
}

// Every page of in, as out has it after a rewrite: the content was written again, and the readers
// see what they saw before. levels is the difference of a sample that still counts as the same
// (0 for the pages made to show faults). With loose words, a page whose words pdftotext cuts
// apart otherwise (letters of a turned line whose places moved by a rounding fall into other
// words) is judged by mutool's glyphs instead.
void expectSameForReaders(const TempDir& dir, const std::string& in, const std::string& out, int levels = 0,
                          bool looseWords = false) {
  EXPECT_EQ(run("qpdf --check " + q(out)).status, 0) << run("qpdf --check " + q(out)).out;
  int pages = qpdfPages(in);
  ASSERT_GT(pages, 0);
  ASSERT_EQ(qpdfPages(out), pages);
  for (int n = 1; n <= pages; n++) {
    SCOPED_TRACE("page " + std::to_string(n));
    EXPECT_TRUE(pageContent(out, n) != pageContent(in, n)) << "the page was not written again";
    for (const Reader& reader : kReaders) {
      double share = differingShare(reader.draw(dir, in, n, "old"), reader.draw(dir, out, n, "new"), levels);
      EXPECT_LE(share, kMaxDifferingShare) << reader.name << ": " << share * 100 << "% of the pixels differ";
    }
  }
  // Words stay where they were, within 0.1 pt. The reading order is the reader's guess: words
  // of a turned line whose positions moved by a rounding may come in another order, and only then
  // may the text differ.
  auto wordsBefore = wordBoxes(in), wordsAfter = wordBoxes(out);
  bool sameWords = wordsAfter.size() == wordsBefore.size();
  bool sameOrder = sameWords;
  for (size_t i = 0; sameWords && i < wordsBefore.size(); i++) sameOrder = sameOrder && wordsAfter[i].first == wordsBefore[i].first;
  if (looseWords && !sameWords) {
    samePlaces(glyphOrigins(in), glyphOrigins(out), 0.1, "glyph");
  } else {
    samePlaces(wordsBefore, wordsAfter, 0.1, "word");
    if (sameOrder) {
      EXPECT_EQ(pdftotext(out), pdftotext(in));
    }
  }
  std::vector<ImageRow> before = imageRows(in);
  std::vector<ImageRow> after = imageRows(out);
  ASSERT_EQ(after.size(), before.size());
  for (size_t i = 0; i < before.size(); i++) {
    SCOPED_TRACE("picture " + std::to_string(i));
    EXPECT_EQ(after[i].page, before[i].page);
    EXPECT_EQ(after[i].type, before[i].type);
    EXPECT_EQ(after[i].width + "x" + after[i].height, before[i].width + "x" + before[i].height);
    EXPECT_EQ(after[i].colour + " " + after[i].components + " " + after[i].bits,
              before[i].colour + " " + before[i].components + " " + before[i].bits);
    EXPECT_NEAR(after[i].xppi, before[i].xppi, 1);
    EXPECT_NEAR(after[i].yppi, before[i].yppi, 1);
  }
}

// A one-page file of the content stream with the resources (a dictionary's inside) and the further
// objects, numbered from 5.
std::string onePage(const std::string& content, const std::string& resources,
                    const std::vector<std::string>& more = {}) {
  std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << " + resources +
          " >> /Contents 4 0 R >>",
      "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream"};
  objects.insert(objects.end(), more.begin(), more.end());
  return makePdf(objects);
}

std::string formXObject(const std::string& bbox, const std::string& extra, const std::string& content) {
  return "<< /Type /XObject /Subtype /Form /BBox [" + bbox + "] " + extra + " /Length " +
         std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream";
}

// ---- Round trips over the producers' files -------------------------------------------------------

// A producer of one of the tests' producer scripts.
struct Produced {
  std::string script;  // under tests/
  std::string producer;
};
void PrintTo(const Produced& p, std::ostream* out) { *out << p.script << " " << p.producer; }

class ToolRewriteRoundTrip : public ::testing::TestWithParam<Produced> {};

// The readers' own rounding differs by a level where a page written again reaches the same
// picture another way (a clip that cuts nothing left out): the producers' pages allow that.
constexpr int kProducerLevels = 1;

TEST_P(ToolRewriteRoundTrip, ReadersSeeEveryPageAsBefore) {
  const Produced& p = GetParam();
  std::string stem = std::filesystem::path(p.script).stem().string();
  // The text tests' files are shared with them; the other scripts use text_producers.py too.
  textfixtures::File made = p.script == "tools/text_producers.py"
                                ? textfixtures::file(p.producer)
                                : textfixtures::makeCached(p.script, {p.script, "tools/text_producers.py", "pdf_objects.py"},
                                                           "rewrite-fixtures", stem + "-" + p.producer, p.producer, "");
  if (!made.missing.empty()) GTEST_SKIP() << made.missing;
  ASSERT_TRUE(made.failed.empty()) << made.failed;
  TempDir dir;
  std::string out = dir.file("out.pdf");
  ToolRun r = tvtool("rewrite " + q(made.path) + " " + q(out));
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("saved: " + out), std::string::npos) << r.out;
  expectSameForReaders(dir, made.path, out, kProducerLevels, true);
}

// Every file the tests' producer scripts make, but the hostile shadings, which the readers
// themselves take minutes to draw.
std::vector<Produced> roundTripProducers() {
  std::vector<Produced> all;
  for (const char* script : {"tools/text_producers.py", "tools/render_producers.py", "tools/shading_producers.py",
                             "tools/pattern_producers.py", "tools/transparency_producers.py",
                             "tools/type3_producers.py", "document/pageops_producers.py"}) {
    ToolRun list = run(std::string(textfixtures::kPython) + " " + q(testFile(script)) + " --list");
    std::istringstream names(list.out);
    std::string name;
    while (names >> name)
      if (name != "hostile-shadings") all.push_back({script, name});
  }
  return all;
}

INSTANTIATE_TEST_SUITE_P(Producers, ToolRewriteRoundTrip, ::testing::ValuesIn(roundTripProducers()),
                         [](const ::testing::TestParamInfo<Produced>& info) {
                           std::string stem = std::filesystem::path(info.param.script).stem().string();
                           return textfixtures::testName(stem.substr(0, stem.find('_')) + "_" + info.param.producer);
                         });

// ---- Hand-written pages --------------------------------------------------------------------------

TEST(ToolRewrite, KeepsEveryPathSegmentOfAPageOf150000) {
  TempDir dir;
  // One stroked zig-zag of 150,000 line segments in rows across the page.
  const int kSegments = 150000;
  std::string content = "0.5 w 0 0 1 RG 20 20 m\n";
  content.reserve(static_cast<size_t>(kSegments) * 16);
  for (int i = 1; i <= kSegments; i++) {
    int row = i / 500;
    int column = i % 500;
    content += std::to_string(20 + column) + "." + std::to_string(column % 10) + " " +
               std::to_string(20 + row * 2 + (i % 2)) + " l\n";
  }
  content += "S\n";
  std::string in = dir.file("segments.pdf");
  writeFile(in, onePage(content, ""));
  ASSERT_EQ(countOf(mutoolTrace(in), "<lineto"), static_cast<size_t>(kSegments));
  std::string out = dir.file("out.pdf");
  ToolRun r = tvtool("rewrite " + q(in) + " " + q(out));
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(run("qpdf --check " + q(out)).status, 0);
  EXPECT_TRUE(pageContent(out, 1) != pageContent(in, 1)) << "the page was not written again";
  EXPECT_EQ(countOf(mutoolTrace(out), "<lineto"), static_cast<size_t>(kSegments));
}

// Two forms that are transparency groups, one inside the other, each drawn twice; the inner one
// also on its own.
std::string nestedForms() {
  return onePage("q 1 0 0 1 60 400 cm /Outer Do Q q 1 0 0 1 320 400 cm /Outer Do Q q 1 0 0 1 60 100 cm /Inner Do Q",
                 "/XObject << /Outer 5 0 R /Inner 6 0 R >>",
                 {formXObject("0 0 220 220", "/Group << /S /Transparency >> /Resources << /XObject << /Inner 6 0 R >> >>",
                              "0 0 1 rg 0 0 200 200 re f q 0.5 0 0 0.5 20 20 cm /Inner Do Q q 1 0 0 1 110 110 cm "
                              "/Inner Do Q"),
                  formXObject("0 0 100 100", "/Group << /S /Transparency >>", "1 0 0 rg 0 0 80 80 re f")});
}

TEST(ToolRewrite, NestedFormsKeepEveryFormGroup) {
  TempDir dir;
  std::string in = dir.file("forms.pdf");
  writeFile(in, nestedForms());
  // Outer twice with Inner twice inside each, and Inner once on the page.
  std::string before = mutoolTrace(in);
  ASSERT_EQ(formGroups(before), 7u) << before;
  ToolRun trace = tvtool("trace " + q(in));
  ASSERT_EQ(trace.status, 0) << trace.out;
  EXPECT_EQ(countOf(trace.out, "begin_group"), formGroups(before)) << trace.out;

  std::string out = dir.file("out.pdf");
  ToolRun r = tvtool("rewrite " + q(in) + " " + q(out));
  ASSERT_EQ(r.status, 0) << r.out;
  std::string after = mutoolTrace(out);
  EXPECT_EQ(formGroups(after), formGroups(before)) << after;
  EXPECT_EQ(countOf(after, "<fill_path"), countOf(before, "<fill_path"));
  ToolRun traceAfter = tvtool("trace " + q(out));
  EXPECT_EQ(countOf(traceAfter.out, "begin_group"), formGroups(before)) << traceAfter.out;
  expectSameForReaders(dir, in, out);
}

TEST(ToolRewrite, AnEncryptedFileIsWrittenAgainUnderItsEncryption) {
  TEXT_FIXTURE_FILE(plain, "reportlab-graphics");
  TempDir dir;
  std::string in = dir.file("in.pdf");
  ASSERT_EQ(run("qpdf --encrypt user owner 256 -- " + q(plain) + " " + q(in)).status, 0);
  std::string out = dir.file("out.pdf");
  EXPECT_EQ(tvtool("rewrite " + q(in) + " " + q(out)).status, 1);
  EXPECT_FALSE(exists(out));
  ToolRun r = tvtool("rewrite " + q(in) + " " + q(out) + " --password user");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_NE(run("qpdf --show-encryption --password=user " + q(out)).out.find("R = 6"), std::string::npos);
  // Decrypted by qpdf, the pages are what the plain file's readers see.
  std::string decrypted = dir.file("decrypted.pdf");
  ASSERT_EQ(run("qpdf --decrypt --password=user " + q(out) + " " + q(decrypted)).status, 0);
  expectSameForReaders(dir, plain, decrypted);
}

// A page drawing a form (no transparency group) moved by 100 100, and a blue square of its own;
// the form holds a green bar and a black square at square.
std::string pageWithForm(const std::string& square) {
  return onePage("q 1 0 0 1 100 100 cm /Plain Do Q 0 0 1 rg 400 600 50 50 re f", "/XObject << /Plain 5 0 R >>",
                 {formXObject("0 0 400 400", "", "0 1 0 rg 0 0 120 80 re f 0 0 0 rg " + square + " re f")});
}

TEST(ToolRewrite, AVisualMovedInsideAFormIsDrawnWhereAnEditedStreamPutsIt) {
  TempDir dir;
  std::string in = dir.file("form.pdf");
  writeFile(in, pageWithForm("150 150 100 100"));
  // The same move made by hand in the form's stream.
  std::string edited = dir.file("edited.pdf");
  writeFile(edited, pageWithForm("210 190 100 100"));
  std::string out = dir.file("out.pdf");
  {
    ScopedGlobal global;
    ScopedZpd zpd;
    ASSERT_EQ(zpd.status, 0);
    ZPDoc* doc = zpDocOpen(in.c_str());
    ASSERT_NE(doc, nullptr) << dvkErrorGetMessage();
    ZPPage* page = zpDocGetPage(doc, 0);
    ASSERT_NE(page, nullptr);
    int status = 0;
    ZPVisual* first = zpPageGetVisList(page, &status);
    ASSERT_EQ(status, 0) << dvkErrorGetMessage();
    zpPageCacheParents(page);
    // The black square inside the form: at 250 250 on the page.
    ZPVisual* square = nullptr;
    for (ZPVisual* v = first; v; v = zpVisualWalkNext(v)) {
      ZPRect box = zpVisualGetBBox(v);
      if (zpVisualGetType(v) == ZPVISUAL_PATH && std::abs(box.left - 250) < 1 && std::abs(box.bottom - 250) < 1)
        square = v;
    }
    ASSERT_NE(square, nullptr);
    ASSERT_NE(zpVisualGetParentForm(square), nullptr);
    ZPMatrix move{1, 0, 0, 1, 60, 40};
    ASSERT_EQ(zpVisualTransform(page, square, &move, 1.0f), 0) << dvkErrorGetMessage();
    zpFormMarkModified(page, square);
    zpPageSetEdited(page);
    zpPageRelease(page);
    zpSetSavePDF14(1);
    ASSERT_EQ(zpSerialise(out.c_str(), doc, 0, 0, 0, 0, 0, nullptr, 0), 0) << dvkErrorGetMessage();
    zpDocClose(doc);
  }
  EXPECT_EQ(run("qpdf --check " + q(out)).status, 0);
  Raster moved = renderPdftoppm(dir, out, 1, "moved");
  EXPECT_LE(differingShare(moved, renderPdftoppm(dir, edited, 1, "edited")), 0.005);
  // The move shows: the page is not drawn as it was.
  EXPECT_GT(differingShare(moved, renderPdftoppm(dir, in, 1, "before")), 0.02);
}

// Pages whose drawing state the writer must carry over exactly.
struct PageCase {
  const char* name;
  const char* content;
  const char* resources = "";  // besides /F1 (Helvetica, 5 0 R); 6 0 R is Times-Roman; fonts as "/Font << ... >>"
  std::vector<std::string> (*objects)() = nullptr;  // further objects, numbered from 7
};
void PrintTo(const PageCase& c, std::ostream* out) { *out << c.name; }

class ToolRewritePages : public ::testing::TestWithParam<PageCase> {};

TEST_P(ToolRewritePages, ReadersSeeThePageAsBefore) {
  TempDir dir;
  std::string in = dir.file("in.pdf");
  std::vector<std::string> objects = {"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
                                      "<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman >>"};
  if (GetParam().objects)
    for (const std::string& o : GetParam().objects()) objects.push_back(o);
  // A case's own fonts join /F1 in the one font dictionary.
  std::string resources = GetParam().resources;
  if (resources.rfind("/Font << ", 0) == 0) resources.insert(9, "/F1 5 0 R ");
  else resources = "/Font << /F1 5 0 R >> " + resources;
  writeFile(in, onePage(GetParam().content, resources, objects));
  std::string out = dir.file("out.pdf");
  ToolRun r = tvtool("rewrite " + q(in) + " " + q(out));
  ASSERT_EQ(r.status, 0) << r.out;
  expectSameForReaders(dir, in, out);
}

// Japanese text in one CID font (HeiseiMin-W3, not embedded, on Adobe-Japan1) written downwards:
// /J 7 0 R on UniJIS-UCS2-V, /K 9 0 R on Identity-V.
std::vector<std::string> verticalJapaneseFonts() {
  return {"<< /Type /Font /Subtype /Type0 /BaseFont /HeiseiMin-W3-UniJIS-UCS2-V /Encoding /UniJIS-UCS2-V "
          "/DescendantFonts [8 0 R] >>",
          "<< /Type /Font /Subtype /CIDFontType0 /BaseFont /HeiseiMin-W3 /CIDSystemInfo << /Registry (Adobe) "
          "/Ordering (Japan1) /Supplement 2 >> /FontDescriptor 10 0 R /DW 1000 >>",
          "<< /Type /Font /Subtype /Type0 /BaseFont /HeiseiMin-W3-Identity-V /Encoding /Identity-V "
          "/DescendantFonts [8 0 R] >>",
          "<< /Type /FontDescriptor /FontName /HeiseiMin-W3 /Flags 6 /FontBBox [-123 -257 1001 910] /ItalicAngle 0 "
          "/Ascent 723 /Descent -241 /CapHeight 709 /StemV 69 >>"};
}

// One width for every code, as some producers write for a standard font: no font program's
// advances, yet every reader places the glyphs by them.
std::string uniformWidths() {
  std::string widths = "/FirstChar 0 /LastChar 255 /Widths [";
  for (int code = 0; code <= 255; code++) widths += " 600";
  return widths + "]";
}

// /W 7 0 R: Helvetica with the widths of the file.
std::vector<std::string> standardFontUniformWidths() {
  return {"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding " + uniformWidths() + " >>"};
}

// /W 7 0 R: an embedded TrueType program (DejaVu Sans) under a standard name, with the widths of the
// file.
std::vector<std::string> embeddedTrueTypeUniformWidths() {
  std::string program = readFile("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
  return {"<< /Type /Font /Subtype /TrueType /BaseFont /Helvetica /Encoding /WinAnsiEncoding " + uniformWidths() +
              " /FontDescriptor 8 0 R >>",
          "<< /Type /FontDescriptor /FontName /Helvetica /Flags 32 /FontBBox [-1021 -463 1793 1232] /ItalicAngle 0 "
          "/Ascent 928 /Descent -236 /CapHeight 729 /StemV 80 /FontFile2 9 0 R >>",
          "<< /Length " + std::to_string(program.size()) + " /Length1 " + std::to_string(program.size()) +
              " >>\nstream\n" + program + "\nendstream"};
}

// Runs of a font whose widths the file gives: shows on one line that the writer joins, a TJ with
// kerning, and spacing.
constexpr const char* kFileWidthsText =
    "BT /W 24 Tf 40 700 Td (Widths of the file) Tj ( and more of them) Tj [(AV) -120 (oid) 300 (Way)] TJ ET "
    "BT /W 18 Tf 1.5 Tc 4 Tw 40 640 Td (Spaced words in a row) Tj ( then another run) Tj ET "
    "BT /W 30 Tf 40 560 Td (mmmm iiii) Tj (WWWW llll) Tj ET";

// /T3 7 0 R: a Type 3 font whose glyphs (d0) set no colour: a and b fill a square, c strokes one.
std::vector<std::string> type3Squares() {
  auto proc = [](const std::string& text) {
    return "<< /Length " + std::to_string(text.size()) + " >>\nstream\n" + text + "\nendstream";
  };
  return {"<< /Type /Font /Subtype /Type3 /FontBBox [0 0 1000 1000] /FontMatrix [0.001 0 0 0.001 0 0] "
          "/CharProcs << /a 8 0 R /b 9 0 R /c 10 0 R >> /Encoding << /Type /Encoding /Differences [97 /a /b /c] >> "
          "/FirstChar 97 /LastChar 99 /Widths [1000 1000 1000] /Resources << >> >>",
          proc("1000 0 d0 0 0 800 800 re f"), proc("1000 0 d0 100 100 600 600 re f"),
          proc("1000 0 d0 100 100 600 600 re S")};
}

const PageCase kPageCases[] = {
    // A cm between two shows moves the text that follows; the lines do not collapse into one.
    {"cm-inside-text",
     "BT /F1 24 Tf 72 700 Td (Line one) Tj 1 0 0 1 0 -60 cm (Line two) Tj 0.8 0 0 0.8 0 -60 cm (Line three) Tj "
     "0 -40 Td (Line four) Tj ET"},
    // A font set by an ExtGState shows text without any Tf, replaces the font of a Tf before it,
    // and gives way to a Tf after it.
    {"extgstate-font",
     "BT /Big gs 72 700 Td (Set by the state) Tj ET BT /F1 12 Tf 72 640 Td (Tf first) Tj /Big gs ( then the state) Tj "
     "ET /Half gs BT /F1 12 Tf 72 580 Td (Half) Tj ET /Big gs BT /F1 14 Tf 72 520 Td (Tf after the state) Tj ET",
     "/ExtGState << /Big << /Type /ExtGState /Font [6 0 R 24] /ca 0.5 >> /Half << /ca 0.7 >> >>"},
    // Calibrated colours stay in their spaces: readers draw them through white point and gamma.
    {"calibrated-colours",
     "/RGB cs 0.9 0.2 0.1 sc 72 500 200 200 re f /Gray CS 0.3 SC 20 w 300 500 m 500 700 l S /Gray cs 0.6 sc "
     "300 200 200 200 re f BT /RGB cs 0.1 0.5 0.9 sc /F1 48 Tf 72 100 Td (Calibrated) Tj ET",
     "/ColorSpace << /RGB [/CalRGB << /WhitePoint [0.9505 1 1.089] /Gamma [2.2 2.2 2.2] /Matrix [0.4124 0.2126 "
     "0.0193 0.3576 0.7152 0.1192 0.1805 0.0722 0.9505] >>] /Gray [/CalGray << /WhitePoint [0.9505 1 1.089] "
     "/Gamma 2.2 >>] >>"},
    // A compressed inline image (Flate under ASCIIHex, 8 by 8 RGB) is read and written again.
    {"compressed-inline-image",
     "q 200 0 0 200 72 400 cm BI /W 8 /H 8 /CS /RGB /BPC 8 /F [/AHx /Fl] ID "
     "78da05c1810000000803c1104218c21042086108213c7a775574a1c2c5145ba4b8a29a6ed4b899669b34d794682161316245c489326d64"
     "6cc6ac893953430f1a3cccb043861b6ae9458b975976c9724b850e0a0e1336245ca8a30f1d3ee6d823c71d0f56ec3c01>\nEI Q "
     "0 0 1 rg 300 400 100 100 re f"},
    // Offsets across the line far below a point stay: a TJ cannot carry them.
    {"small-baseline-offsets",
     "BT /F1 48 Tf 72 700 Td (Base) Tj 130 0.21 Td (up) Tj 60 -0.35 Td (down) Tj ET "
     "BT /F1 48 Tf 72 600 Td (Base) Tj 0.3 Ts (sup) Tj ET"},
    // Vertical text with character and word spacing: each glyph stays where it stood, downwards.
    {"vertical-character-spacing",
     "BT /J 24 Tf 3 Tc 6 Tw 400 740 Td <65e5672c8a9e7e2666f8> Tj <65e5672c> Tj ET "
     "BT /K 30 Tf -4 Tc 340 740 Td <0cd40e8a07a0094e097b> Tj ET "
     "BT /J 20 Tf 8 Tc 280 740 Td [<65e5672c> -300 <8a9e> 150 <7e2666f8>] TJ ET",
     "/Font << /J 7 0 R /K 9 0 R >>", verticalJapaneseFonts},
    // The file's widths place the glyphs, whatever the font program's advances are.
    {"standard-font-with-file-widths", kFileWidthsText, "/Font << /W 7 0 R >>", standardFontUniformWidths},
    {"embedded-truetype-with-file-widths", kFileWidthsText, "/Font << /W 7 0 R >>", embeddedTrueTypeUniformWidths},
    // Fill and stroke opacity stay apart, over a backdrop that shows them, and zero stays zero:
    // every pair of ca (rows) and CA (columns) from 0, 0.3, 0.5 and 1 on a filled and stroked square.
    {"opacity-fill-and-stroke-paths",
     "0.9 0.9 0 rg 0 300 612 150 re f 1 0 0 rg 0 0 1 RG 16 w q /G00 gs 60 560 90 90 re B Q q /G01 gs 190 "
     "560 90 90 re B Q q /G02 gs 320 560 90 90 re B Q q /G03 gs 450 560 90 90 re B Q q /G10 gs 60 410 90 "
     "90 re B Q q /G11 gs 190 410 90 90 re B Q q /G12 gs 320 410 90 90 re B Q q /G13 gs 450 410 90 90 re B "
     "Q q /G20 gs 60 260 90 90 re B Q q /G21 gs 190 260 90 90 re B Q q /G22 gs 320 260 90 90 re B Q q /G23 "
     "gs 450 260 90 90 re B Q q /G30 gs 60 110 90 90 re B Q q /G31 gs 190 110 90 90 re B Q q /G32 gs 320 "
     "110 90 90 re B Q q /G33 gs 450 110 90 90 re B Q",
     "/ExtGState << /G00 << /ca 0 /CA 0 >> /G01 << /ca 0 /CA 0.3 >> /G02 << /ca 0 /CA 0.5 >> /G03 << /ca 0 /CA 1 >> /G10 "
     "<< /ca 0.3 /CA 0 >> /G11 << /ca 0.3 /CA 0.3 >> /G12 << /ca 0.3 /CA 0.5 >> /G13 << /ca 0.3 /CA 1 >> "
     "/G20 << /ca 0.5 /CA 0 >> /G21 << /ca 0.5 /CA 0.3 >> /G22 << /ca 0.5 /CA 0.5 >> /G23 << /ca 0.5 /CA 1 "
     ">> /G30 << /ca 1 /CA 0 >> /G31 << /ca 1 /CA 0.3 >> /G32 << /ca 1 /CA 0.5 >> /G33 << /ca 1 /CA 1 >> >>"},
    // Text and pictures under opacity: an invisible layer stays invisible, and a light one light.
    {"opacity-text-and-images",
     "0 0.6 0 rg 0 0 300 792 re f q /T0 gs BT 1 0 0 rg /F1 36 Tf 72 700 Td (Hidden layer) Tj ET Q "
     "q /T3 gs BT 0 0 1 rg 1 1 0 RG 3 w 2 Tr /F1 36 Tf 72 640 Td (Light fill) Tj ET Q "
     "q /T5 gs BT 0 0 1 rg 1 0 0 RG 3 w 2 Tr /F1 36 Tf 72 580 Td (Half fill) Tj ET Q "
     "q /T0 gs 150 0 0 150 72 350 cm BI /W 2 /H 2 /CS /G /BPC 8 ID \x30\xe0\xa0\x60 EI Q "
     "q /T3 gs 150 0 0 150 250 350 cm BI /W 2 /H 2 /CS /G /BPC 8 ID \x30\xe0\xa0\x60 EI Q "
     "q /T5 gs 150 0 0 150 72 150 cm BI /W 2 /H 2 /CS /G /BPC 8 ID \x30\xe0\xa0\x60 EI Q",
     "/ExtGState << /T0 << /ca 0 /CA 0 >> /T3 << /ca 0.3 /CA 1 >> /T5 << /ca 0.5 /CA 0.3 >> >>"},
    // Numbers as a producer writes them under a tenth scale: colours of six digits, a dash with
    // a phase (a length along the line like its dashes), rectangles at fractions of a point
    // (readers fill re by rules of their own), and a width under a scaled turn.
    {"scaled-numbers",
     "q 0.1 0 0 0.1 0 0 cm 0.100098 0.199951 0.5 rg 720 5000 300 400 re f 0.599609 0.100098 0.100098 rg "
     "1920 3009 106.996 905 re f 0.949219 0.849609 0.599609 rg 1321.25 5003 302.5 396 re f "
     "0.699219 g 2523.75 5009 307.5 388 re f 80 w [160 120 40 120] 130 d 0 0 0.6 RG 720 2000 m 5400 2000 l S Q "
     "q 1.4142 1.4142 -1.4142 1.4142 300 60 cm 3 w 0 0 m 60 0 l S Q"},
    // Text that paints and clips (modes 4 to 6): its clip ends with the state it was set in, so the
    // squares drawn after each Q stay whole.
    {"painting-text-clips",
     "q BT /F1 60 Tf 5 Tr 1 0 0 RG 40 650 Td (CLIP) Tj ET 1 0 0 rg 0 600 612 150 re f Q "
     "0 0 1 rg 400 620 60 60 re f "
     "q BT /F1 60 Tf 4 Tr 40 450 Td (FILL) Tj ET 0 0.6 0 rg 0 400 612 150 re f Q 0 0 1 rg 400 420 60 60 re f "
     "q BT /F1 60 Tf 6 Tr 40 250 Td (BOTH) Tj ET 0.6 0 0.6 rg 0 200 612 150 re f Q 0 0 1 rg 400 220 60 60 re f"},
    // Type 3 glyphs paint with the colours and line width of the state, whatever the render mode
    // asks: green squares shown in stroke mode after red ones, and a glyph stroked in blue after a
    // red stroke.
    {"type3-glyphs-take-the-state-colours",
     "1 0 0 rg 1 0 0 RG 2 w 40 700 60 60 re B 0 1 0 rg BT /T3 40 Tf 1 Tr 200 700 Td (ab) Tj ET "
     "0 0 1 RG 30 w BT /T3 40 Tf 0 Tr 200 500 Td (ca) Tj ET",
     "/Font << /T3 7 0 R >>", type3Squares},
    // A shading painted by sh takes the fill opacity, not the stroke one.
    {"opacity-shadings",
     "0 0 0 rg 280 0 60 792 re f q /S5 gs 72 600 400 150 re W n /Sh sh Q q /S3 gs 72 420 400 150 re W n /Sh sh Q "
     "q /S0 gs 72 240 400 150 re W n /Sh sh Q q /S1 gs 72 60 400 150 re W n /Sh sh Q",
     "/ExtGState << /S5 << /ca 0.5 /CA 0.5 >> /S3 << /ca 0.3 /CA 1 >> /S0 << /ca 0 /CA 0 >> /S1 << /ca 1 /CA 0.3 >> "
     ">> /Shading << /Sh << /ShadingType 2 /ColorSpace /DeviceRGB /Coords [72 0 472 0] /Extend [true true] "
     "/Function << /FunctionType 2 /Domain [0 1] /C0 [1 0 0] /C1 [0 0 1] /N 1 >> >> >>"},
};

INSTANTIATE_TEST_SUITE_P(Cases, ToolRewritePages, ::testing::ValuesIn(kPageCases),
                         [](const ::testing::TestParamInfo<PageCase>& info) {
                           std::string name = info.param.name;
                           for (char& c : name)
                             if (c == '-') c = '_';
                           return name;
                         });

// ---- Opacity over every kind of visual ----------------------------------------------------------

// What surrounds a page's grid of cells.
enum class Around {
  kPage,         // drawn on the page itself
  kGroup,        // inside a form that is a transparency group
  kSoftMaskedCm  // under a luminosity mask set under a half-size matrix and drawn under another
};

// One kind of visual drawn in every cell of a 4 by 4 grid: the rows give the fill opacity (ca), the
// columns the stroke opacity (CA), each 0, 0.3, 0.5 or 1 (/Gij), over a yellow band that shows them.
// A cell's content lies in a box 140 wide and 180 high at its origin.
struct OpacityGridCase {
  const char* name;
  const char* cell;
  Around around = Around::kPage;
};
void PrintTo(const OpacityGridCase& c, std::ostream* out) { *out << c.name; }

constexpr const char* kOpacities[] = {"0", "0.3", "0.5", "1"};

// Two forms in a cell: /Fm without a group (its objects take the cell's ca and CA each) and /Fg, a
// transparency group with overlapping fills (composited as a whole at ca).
const char* const kGridForms[] = {
    "1 0 0 rg 0 0 1 RG 6 w 8 10 50 70 re B BT /F1 20 Tf 2 Tr 4 100 Td (Fm) Tj ET",
    "1 0 0 rg 0 0 1 RG 6 w 8 10 50 90 re B 0 0.6 0 rg 20 60 40 100 re f",
};

std::string opacityGridFile(const OpacityGridCase& c) {
  std::string cells;
  for (int i = 0; i < 4; i++) {
    int y = 610 - i * 190;
    cells += "0.95 0.85 0.1 rg 0 " + std::to_string(y + 60) + " 612 50 re f ";
    for (int j = 0; j < 4; j++)
      cells += "q 1 0 0 1 " + std::to_string(16 + j * 148) + " " + std::to_string(y) + " cm /G" + std::to_string(i) +
               std::to_string(j) + " gs " + c.cell + " Q\n";
  }
  std::string states = "/ExtGState << /M << /SMask << /S /Luminosity /G 8 0 R >> >> ";
  for (int i = 0; i < 4; i++)
    for (int j = 0; j < 4; j++)
      states += "/G" + std::to_string(i) + std::to_string(j) + " << /ca " + kOpacities[i] + " /CA " + kOpacities[j] +
                " >> ";
  states += ">>";
  std::string shading =
      "/Shading << /Sh << /ShadingType 2 /ColorSpace /DeviceRGB /Coords [6 0 134 0] /Function << /FunctionType 2 "
      "/Domain [0 1] /C0 [1 0 0] /C1 [0 0 1] /N 1 >> >> >>";
  std::string resources = "/Font << /F1 5 0 R >> /XObject << /Fm 6 0 R /Fg 7 0 R >> " + shading + " " + states;
  std::string fontOnly = "/Resources << /Font << /F1 5 0 R >> >>";
  std::string content;
  std::string grid = "<< >>";  // object 9: the grid's form when a group holds it
  switch (c.around) {
    case Around::kPage: content = cells; break;
    case Around::kGroup:
      content = "/Grid Do";
      resources = "/XObject << /Grid 9 0 R >>";
      grid = formXObject("0 0 612 792",
                         "/Group << /S /Transparency >> /Resources << /Font << /F1 5 0 R >> /XObject << /Fm 6 0 R "
                         "/Fg 7 0 R >> " + shading + " " + states + " >>",
                         cells);
      break;
    case Around::kSoftMaskedCm: content = "q 0.5 0 0 0.5 153 198 cm /M gs 2 0 0 2 -306 -396 cm " + cells + "Q"; break;
  }
  return onePage(content, resources,
                 {"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
                  formXObject("0 0 70 180", fontOnly, kGridForms[0]),
                  formXObject("0 0 70 180", "/Group << /S /Transparency >> " + fontOnly, kGridForms[1]),
                  // The mask: white, a grey half and a black foot, inside its box only.
                  formXObject("0 0 612 792", "/Group << /S /Transparency /CS /DeviceRGB >>",
                              "1 g 0 0 612 792 re f 0.4 g 0 0 306 792 re f 0 g 0 0 612 200 re f"),
                  grid});
}

class ToolRewriteOpacityGrid : public ::testing::TestWithParam<OpacityGridCase> {};

TEST_P(ToolRewriteOpacityGrid, ReadersSeeThePageAsBefore) {
  TempDir dir;
  std::string in = dir.file("in.pdf");
  writeFile(in, opacityGridFile(GetParam()));
  ASSERT_EQ(run("qpdf --check " + q(in)).status, 0);
  std::string out = dir.file("out.pdf");
  ToolRun r = tvtool("rewrite " + q(in) + " " + q(out));
  ASSERT_EQ(r.status, 0) << r.out;
  expectSameForReaders(dir, in, out);
}

// Filled, stroked and filled-and-stroked paths; text filled (mode 0), stroked (1) and both (2).
constexpr const char* kGridPaths = "1 0 0 rg 0 0 1 RG 8 w 10 10 55 55 re f 80 10 m 130 65 l S 10 90 120 75 re B";
constexpr const char* kGridText =
    "BT 0 0 1 rg 1 0 0 RG 1.5 w /F1 30 Tf 6 135 Td (Fill) Tj 0 -55 Td 1 Tr (Line) Tj 0 -55 Td 2 Tr (Both) Tj ET";
// A picture of 3 by 2 RGB samples.
constexpr const char* kGridImage =
    "q 128 0 0 160 6 10 cm BI /W 3 /H 2 /CS /RGB /BPC 8 ID "
    "\xe0\x20\x20" "\x20\xc0\x20" "\x20\x20\xe0" "\xe0\xe0\x20" "\x20\xe0\xe0" "\x80\x80\x80"
    " EI Q";

const OpacityGridCase kOpacityGrids[] = {
    {"paths", kGridPaths},
    {"text", kGridText},
    {"image", kGridImage},
    {"shading", "6 10 128 160 re W n /Sh sh"},
    {"forms", "/Fm Do q 1 0 0 1 70 0 cm /Fg Do Q"},
    {"paths_in_group", kGridPaths, Around::kGroup},
    {"text_in_group", kGridText, Around::kGroup},
    {"paths_under_soft_mask", kGridPaths, Around::kSoftMaskedCm},
    {"image_and_text_under_soft_mask", "q 0.5 0 0 1 0 0 cm q 128 0 0 160 6 10 cm BI /W 3 /H 2 /CS /RGB /BPC 8 ID "
     "\xe0\x20\x20" "\x20\xc0\x20" "\x20\x20\xe0" "\xe0\xe0\x20" "\x20\xe0\xe0" "\x80\x80\x80"
     " EI Q Q BT 0 0 1 rg 1 0 0 RG 1.5 w 2 Tr /F1 24 Tf 70 80 Td (Both) Tj ET", Around::kSoftMaskedCm},
};

INSTANTIATE_TEST_SUITE_P(Kinds, ToolRewriteOpacityGrid, ::testing::ValuesIn(kOpacityGrids),
                         [](const ::testing::TestParamInfo<OpacityGridCase>& info) { return std::string(info.param.name); });

TEST(ToolRewrite, RewritesOnlyThePagesOfTheRange) {
  TEXT_FIXTURE_FILE(in, "reportlab-graphics", 3);
  TempDir dir;
  std::string out = dir.file("out.pdf");
  ToolRun r = tvtool("rewrite " + q(in) + " " + q(out) + " 2");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("pages: 1\n"), std::string::npos) << r.out;
  EXPECT_EQ(run("qpdf --check " + q(out)).status, 0);
  EXPECT_TRUE(pageContent(out, 1) == pageContent(in, 1)) << "page 1 was written again";
  EXPECT_TRUE(pageContent(out, 2) != pageContent(in, 2)) << "page 2 was not written again";
  EXPECT_TRUE(pageContent(out, 3) == pageContent(in, 3)) << "page 3 was written again";
  for (const Reader& reader : kReaders)
    EXPECT_LE(differingShare(reader.draw(dir, in, 2, "old"), reader.draw(dir, out, 2, "new")), kMaxDifferingShare)
        << reader.name;
}

// A real beyond the integers (here 1e30, in a page's dictionary and among its path's operands) is
// written with its point: read as an integer it would overflow, and qpdf drops the object holding
// it, here the page.
TEST(ToolRewrite, RealsBeyondTheIntegersStayRealsForEveryReader) {
  TempDir dir;
  const std::string in = dir.file("big.pdf");
  const std::string content = "0 0 1 RG 10 10 m 1000000000000000019884624838656.0 10 l S";
  writeFile(in, makePdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R "
                         "/Big 1000000000000000019884624838656.0 >>",
                         "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream"}));
  ASSERT_EQ(run("qpdf --check " + q(in)).status, 0);
  for (const char* command : {"save", "rewrite"}) {
    const std::string out = dir.file(std::string(command) + ".pdf");
    ToolRun r = tvtool(std::string(command) + " " + q(in) + " " + q(out));
    ASSERT_EQ(r.status, 0) << command << r.out;
    ToolRun check = run("qpdf --check " + q(out));
    EXPECT_EQ(check.status, 0) << command << check.out;
    EXPECT_EQ(runStdout("qpdf --show-npages " + q(out)).out, "1\n") << command;
  }
}

// ---- extract-objects -----------------------------------------------------------------------------

struct KindCase {
  const char* kind;
  bool text;    // pdftotext reads the page's text
  bool paths;   // mutool finds the painted paths
  bool images;  // pdfimages lists the pictures
};

void PrintTo(const KindCase& c, std::ostream* out) { *out << c.kind; }

class ToolExtractObjects : public ::testing::TestWithParam<KindCase> {};

TEST_P(ToolExtractObjects, KeepsOnlyTheVisualsOfTheKind) {
  const KindCase& c = GetParam();
  TEXT_FIXTURE_FILE(in, "reportlab-graphics");
  TempDir dir;
  // Page 2 by itself: what each reader finds on it.
  std::string page2 = dir.file("page2.pdf");
  ASSERT_EQ(run("qpdf " + q(in) + " --pages . 2 -- " + q(page2)).status, 0);
  std::string trace = mutoolTrace(page2);
  size_t paths = countOf(trace, "<fill_path") + countOf(trace, "<stroke_path");
  ASSERT_GT(paths, 0u);
  ASSERT_GT(imageRows(page2).size(), 0u);
  ASSERT_NE(pdftotext(page2).find("Page 2"), std::string::npos);

  std::string out = dir.file("out.pdf");
  ToolRun r = tvtool("extract-objects " + q(in) + " " + q(out) + " 2 " + c.kind);
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(run("qpdf --check " + q(out)).status, 0);
  EXPECT_EQ(qpdfPages(out), 1);
  std::string outTrace = mutoolTrace(out);
  EXPECT_EQ(pdftotext(out), c.text ? pdftotext(page2) : std::string("\f"));
  EXPECT_EQ(countOf(outTrace, "<fill_path") + countOf(outTrace, "<stroke_path"), c.paths ? paths : 0u) << outTrace;
  EXPECT_EQ(imageRows(out).size(), c.images ? imageRows(page2).size() : 0u);
  EXPECT_EQ(countOf(outTrace, "<fill_image"), c.images ? countOf(trace, "<fill_image") : 0u);
  EXPECT_EQ(countOf(outTrace, "<fill_text"), c.text ? countOf(trace, "<fill_text") : 0u);
}

INSTANTIATE_TEST_SUITE_P(Kinds, ToolExtractObjects,
                         ::testing::Values(KindCase{"text", true, false, false}, KindCase{"path", false, true, false},
                                           KindCase{"image", false, false, true}),
                         [](const ::testing::TestParamInfo<KindCase>& info) { return std::string(info.param.kind); });

TEST(ToolExtractObjects, AClippedPictureKeepsItsClip) {
  TempDir dir;
  // A picture of 4 grey samples drawn over the page, clipped to a square in the middle.
  std::string in = dir.file("clip.pdf");
  writeFile(in, onePage("0 1 0 rg 10 10 100 100 re f q 200 300 100 100 re W n q 612 0 0 792 0 0 cm /Im Do Q Q",
                        "/XObject << /Im 5 0 R >>",
                        {"<< /Type /XObject /Subtype /Image /Width 2 /Height 2 /ColorSpace /DeviceGray "
                         "/BitsPerComponent 8 /Length 4 >>\nstream\n\x20\x60\xa0\xe0\nendstream"}));
  std::string out = dir.file("out.pdf");
  ToolRun r = tvtool("extract-objects " + q(in) + " " + q(out) + " 1 image");
  ASSERT_EQ(r.status, 0) << r.out;
  std::string trace = mutoolTrace(out);
  EXPECT_EQ(countOf(trace, "<fill_image"), 1u) << trace;
  EXPECT_EQ(countOf(trace, "<clip_path"), 1u) << trace;
  EXPECT_EQ(countOf(trace, "<fill_path"), 0u) << trace;
  // Outside the clip the page stays white.
  Raster page = renderPdftoppm(dir, out, 1, "page");
  ASSERT_EQ(page.channels, 3);
  size_t corner = (static_cast<size_t>(page.height - 20) * page.width + 20) * 3;
  EXPECT_EQ(page.samples.substr(corner, 3), std::string(3, '\xff'));
}

// ---- Errors --------------------------------------------------------------------------------------

TEST(ToolRewrite, WrongArgumentsAreUsageErrorsAndWriteNothing) {
  TempDir dir;
  std::string in = dir.file("in.pdf");
  writeFile(in, onePage("0 0 1 rg 10 10 50 50 re f", ""));
  std::string out = dir.file("out.pdf");
  struct Case {
    std::string args;
    int status;
    const char* says;
  } cases[] = {
      {"rewrite " + q(in), 2, "missing OUT"},
      {"rewrite " + q(in) + " " + q(out) + " 0", 2, "RANGE '0'"},
      {"rewrite " + q(in) + " " + q(out) + " 1 2", 2, "unexpected argument"},
      {"rewrite " + q(dir.file("none.pdf")) + " " + q(out), 1, "error "},
      {"extract-objects " + q(in) + " " + q(out) + " 1", 2, "missing KIND"},
      {"extract-objects " + q(in) + " " + q(out) + " 1 shapes", 2, "KIND 'shapes'"},
      {"extract-objects " + q(in) + " " + q(out) + " 0 text", 2, "PAGE '0'"},
      {"extract-objects " + q(in) + " " + q(out) + " 2 text", 2, "PAGE '2' is past the last page (1)"},
      {"extract-objects " + q(dir.file("none.pdf")) + " " + q(out) + " 1 text", 1, "error "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    ToolRun r = tvtool(c.args);
    EXPECT_EQ(r.status, c.status) << r.out;
    EXPECT_NE(r.out.find(c.says), std::string::npos) << r.out;
    EXPECT_FALSE(exists(out));
  }
}

TEST(ToolRewrite, APageThatCannotBeReadIsNotWritten) {
  TempDir dir;
  // The content ends in damage that stops the reader: what follows was never read.
  std::string in = dir.file("broken.pdf");
  writeFile(in, onePage("0 0 1 rg 10 10 50 50 re f foo foo foo foo foo foo foo foo foo foo foo foo 0 1 0 rg "
                        "100 100 50 50 re f",
                        ""));
  ASSERT_EQ(tvtool("trace " + q(in)).status, 1);
  std::string out = dir.file("out.pdf");
  for (const std::string& args : {"rewrite " + q(in) + " " + q(out), "extract-objects " + q(in) + " " + q(out) + " 1 path"}) {
    SCOPED_TRACE(args);
    ToolRun r = tvtool(args);
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_NE(r.out.find("page 1: error "), std::string::npos) << r.out;
    EXPECT_FALSE(exists(out));
  }
}

}  // namespace
