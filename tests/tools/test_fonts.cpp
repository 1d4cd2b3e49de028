// tvtool fonts against pdffonts: for every font of files that independent producers make at test
// time, and of small hand-written files, both name the same fonts with the same type, embedding and
// ToUnicode answers; broken fonts are listed with their errors, never a crash.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "pdf_testutil.h"
#include "text_fixtures.h"
#include "tool_testutil.h"

namespace {

// "NAME TYPE emb=yes|no sub=yes|no uni=yes|no NUMBER GENERATION", the form tvtool fonts prints
// (TYPE in pdffonts' words), sorted: the two programs list the fonts in orders of their own.
using FontLines = std::vector<std::string>;

FontLines sorted(FontLines lines) {
  std::sort(lines.begin(), lines.end());
  return lines;
}

FontLines ourFonts(const std::string& file, int* status = nullptr) {
  ToolRun r = runStdout(taveloBinDir() + "/tvtool fonts " + q(file) + " 2>/dev/null");
  if (status) *status = r.status;
  FontLines lines;
  std::istringstream in(r.out);
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) lines.push_back(line);
  return sorted(lines);
}

// pdffonts' table: name, type (several words), encoding, emb, sub, uni, object number and
// generation; read from the right, since only the type has spaces.
FontLines pdffontsFonts(const std::string& file) {
  ToolRun r = runStdout("pdffonts " + q(file) + " 2>/dev/null");
  EXPECT_EQ(r.status, 0) << file;
  FontLines lines;
  std::istringstream in(r.out);
  std::string line;
  for (int header = 0; header < 2 && std::getline(in, line); header++) {
  }
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::vector<std::string> w;
    for (std::string word; words >> word;) w.push_back(word);
    if (w.size() < 7) continue;
    size_t n = w.size();
    std::string type;
    for (size_t i = 1; i + 6 < n; i++) type += (type.empty() ? "" : " ") + w[i];
    lines.push_back(w[0] + " " + type + " emb=" + w[n - 5] + " sub=" + w[n - 4] + " uni=" + w[n - 3] + " " + w[n - 2] +
                    " " + w[n - 1]);
  }
  return sorted(lines);
}

std::string show(const FontLines& lines) {
  std::string s;
  for (const std::string& line : lines) s += "  " + line + "\n";
  return s;
}

// Both lists, or the test's failure naming both.
void expectSameFonts(const std::string& file, const std::string& label) {
  int status = -1;
  FontLines ours = ourFonts(file, &status);
  FontLines theirs = pdffontsFonts(file);
  EXPECT_EQ(status, 0) << label << ": " << tvtool("fonts " + q(file)).out;
  EXPECT_FALSE(theirs.empty()) << label << ": pdffonts lists no font";
  EXPECT_EQ(ours, theirs) << label << "\ntvtool fonts:\n" << show(ours) << "pdffonts:\n" << show(theirs);
}

std::string streamObject(const std::string& dict, const std::string& data) {
  return "<< " + dict + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

// A one-page PDF of 200 x 200 with the content and resources; extra objects are numbered from 5.
std::string onePage(const std::string& content, const std::string& resources,
                    const std::vector<std::string>& extra = {}, const std::string& pageExtra = "") {
  std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Resources " + resources + " /Contents 4 0 R " +
          pageExtra + " >>",
      streamObject("", content)};
  objects.insert(objects.end(), extra.begin(), extra.end());
  return makePdf(objects);
}

class ToolFontsProducers : public ::testing::TestWithParam<std::string> {};

}  // namespace

TEST_P(ToolFontsProducers, AgreeWithPdffonts) {
  TEXT_FIXTURE_FILE(file, GetParam());
  expectSameFonts(file, GetParam());
}

INSTANTIATE_TEST_SUITE_P(Producers, ToolFontsProducers, ::testing::ValuesIn(textfixtures::producers()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                           return textfixtures::testName(info.param);
                         });

// cairo subsets the fonts of its text line.
TEST(ToolFonts, CairoFontsAgreeWithPdffonts) {
  TEXT_FIXTURE_FILE(file, "cairo");
  expectSameFonts(file, "cairo");
}

TEST(ToolFonts, HandWrittenFontsAgreeWithPdffonts) {
  TempDir dir;
  const std::string helvetica = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>";
  const std::string type3 =
      "<< /Type /Font /Subtype /Type3 /FontBBox [0 0 750 750] /FontMatrix [0.001 0 0 0.001 0 0] /CharProcs "
      "<< /sq 6 0 R >> /Encoding << /Type /Encoding /Differences [65 /sq] >> /FirstChar 65 /LastChar 65 "
      "/Widths [1000] /Resources << /Font << /Inner 7 0 R >> >> >>";
  const std::string glyph = streamObject("", "1000 0 0 0 750 750 d1 0 0 750 750 re f");
  struct Case {
    const char* name;
    std::string pdf;
  } cases[] = {
      {"standard font without Widths", onePage("BT /F0 12 Tf 10 10 Td (Hi) Tj ET", "<< /Font << /F0 5 0 R >> >>",
                                               {helvetica})},
      // A Type 3 font without BaseFont, whose glyph procedures have resources with a font of their
      // own: that font is not one the page uses.
      {"Type 3 font", onePage("BT /T 12 Tf 10 10 Td (AA) Tj ET", "<< /Font << /T 5 0 R >> >>",
                              {type3, glyph, "<< /Type /Font /Subtype /Type1 /BaseFont /Courier >>"})},
      // Fonts reached only through a form, inherited resources and an annotation's appearance; the
      // same font twice under two names is one font.
      {"fonts of forms, parents and appearances",
       makePdf({"<< /Type /Catalog /Pages 2 0 R >>",
                "<< /Type /Pages /Kids [3 0 R] /Count 1 /Resources << /Font << /F0 5 0 R /F9 5 0 R >> "
                "/XObject << /X0 6 0 R >> >> >>",
                "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R /Annots [8 0 R] >>",
                streamObject("", "BT /F0 9 Tf (a) Tj ET /X0 Do"), helvetica,
                streamObject("/Type /XObject /Subtype /Form /BBox [0 0 50 50] /Resources << /Font << /G 7 0 R >> >>",
                             "BT /G 9 Tf (b) Tj ET"),
                "<< /Type /Font /Subtype /Type1 /BaseFont /Times-Bold /Encoding /WinAnsiEncoding >>",
                "<< /Type /Annot /Subtype /FreeText /Rect [0 0 50 20] /AP << /N 9 0 R >> >>",
                streamObject("/Type /XObject /Subtype /Form /BBox [0 0 50 20] /Resources << /Font << /A 10 0 R >> >>",
                             "BT /A 9 Tf (c) Tj ET"),
                "<< /Type /Font /Subtype /TrueType /BaseFont /Arial /FirstChar 32 /LastChar 32 /Widths [278] >>"})},
      // Forms that use each other: the walk ends.
      {"forms in a cycle",
       onePage("/X0 Do", "<< /XObject << /X0 5 0 R >> >>",
               {streamObject("/Type /XObject /Subtype /Form /BBox [0 0 9 9] /Resources << /XObject << /X1 6 0 R >> "
                             "/Font << /F 7 0 R >> >>",
                             "/X1 Do"),
                streamObject("/Type /XObject /Subtype /Form /BBox [0 0 9 9] /Resources << /XObject << /X0 5 0 R >> >>",
                             "/X0 Do"),
                helvetica})},
  };
  for (const Case& c : cases) {
    std::string file = dir.file("hand.pdf");
    writeFile(file, c.pdf);
    expectSameFonts(file, c.name);
  }
}

TEST(ToolFonts, BrokenFontsAreListedWithTheirErrors) {
  TempDir dir;
  struct Case {
    const char* name;
    std::string font;
    int status;        // 0: the engine loads the font; 1: it refuses it with an error
    const char* says;  // the line of the font
  } cases[] = {
      {"FirstChar beyond LastChar",
       "<< /Type /Font /Subtype /TrueType /BaseFont /Arial /FirstChar 200 /LastChar 32 /Widths [500 500] >>", 0,
       "Arial TrueType emb=no sub=no uni=no 5 0"},
      {"Widths not an array", "<< /Type /Font /Subtype /Type1 /BaseFont /Odd /FirstChar 32 /LastChar 40 /Widths 7 >>",
       0, "Odd Type 1 emb=no sub=no uni=no 5 0"},
      {"Widths without FirstChar", "<< /Type /Font /Subtype /Type1 /BaseFont /Odd /LastChar 40 /Widths [1 2] >>", 1,
       "Odd Type 1 emb=no sub=no uni=no 5 0"},
      {"no Subtype", "<< /Type /Font /BaseFont /Helvetica >>", 1, "Helvetica "},
      {"Differences with huge codes",
       "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding << /Differences [4294967295 /a -5 /b "
       "99999999999 /c 65 /d] >> >>",
       0, "Helvetica Type 1 emb=no sub=no uni=no 5 0"},
      {"Type 0 without descendants", "<< /Type /Font /Subtype /Type0 /BaseFont /X /Encoding /Identity-H >>", 1,
       "X "},
  };
  for (const Case& c : cases) {
    std::string file = dir.file("broken.pdf");
    writeFile(file, onePage("BT /F0 12 Tf 10 10 Td (AB) Tj ET", "<< /Font << /F0 5 0 R >> >>", {c.font}));
    ToolRun r = runStdout(taveloBinDir() + "/tvtool fonts " + q(file) + " 2>&1");
    EXPECT_EQ(r.status, c.status) << c.name << "\n" << r.out;
    EXPECT_NE(r.out.find(c.says), std::string::npos) << c.name << "\n" << r.out;
    if (c.status == 1) {
      EXPECT_NE(r.out.find("error "), std::string::npos) << c.name << "\n" << r.out;
    }
  }
}

TEST(ToolFonts, UsageAndMissingFiles) {
  TempDir dir;
  ToolRun none = tvtool("fonts");
  EXPECT_EQ(none.status, 2);
  EXPECT_NE(none.out.find("missing FILE"), std::string::npos) << none.out;
  ToolRun missing = tvtool("fonts " + q(dir.file("missing.pdf")));
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.out.find("error "), std::string::npos) << missing.out;
  // A page without fonts lists nothing.
  writeFile(dir.file("empty.pdf"), onePage("0 0 10 10 re f", "<< >>"));
  ToolRun empty = tvtool("fonts " + q(dir.file("empty.pdf")));
  EXPECT_EQ(empty.status, 0) << empty.out;
  EXPECT_EQ(empty.out, "");
}
