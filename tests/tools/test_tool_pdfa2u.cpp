// tvtool save --pdfa 2u on files of several producers, judged from outside: every PDF/A rule that
// tests/tools/pdfa_rules.py checks (declaring part 2 conformance U), every font listed by pdffonts
// with a ToUnicode map, and the text pdftotext reads from the converted file that of the source.
// A character whose Unicode value no map and no glyph name gives fails the save naming the rule.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tool_testutil.h"

namespace {

std::string rules() { return "/usr/bin/python3 " + q(testFile("tools/pdfa_rules.py")); }

// The files one producer of pdfa_rules.py makes in dir, one path a line.
std::vector<std::string> produce(const TempDir& dir, const std::string& call, int count) {
  ToolRun r = run("/usr/bin/python3 -c " +
                  q("import sys; sys.path.insert(0, '" + testFile("tools") + "'); import pdfa_rules as R; "
                    "print('\\n'.join(R." + call + "('" + dir.path + "', " + std::to_string(count) + ")))"));
  EXPECT_EQ(r.status, 0) << call << ": " << r.out;
  std::vector<std::string> files;
  size_t start = 0;
  for (size_t end; (end = r.out.find('\n', start)) != std::string::npos; start = end + 1)
    if (end > start && r.out.compare(end - 4, 4, ".pdf") == 0) files.push_back(r.out.substr(start, end - start));
  return files;
}

std::string withoutSpaces(const std::vector<std::string>& pages) {
  std::string out;
  for (const std::string& page : pages) {
    for (char c : page)
      if (c != ' ' && c != '\n' && c != '\t') out += c;
    out += '\f';
  }
  return out;
}

// A one-page file drawing "\1\2\1" in a Type 3 font whose two glyphs have the names given.
std::string type3File(const std::string& path, const std::string& name1, const std::string& name2) {
  const std::string content = "BT /F1 24 Tf 72 700 Td (\\001\\002\\001) Tj ET";
  const std::string glyph = "10 0 0 0 10 10 d1 0 0 10 10 re f";
  const std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 5 0 R >> >> "
      "/Contents 4 0 R >>",
      "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
      "<< /Type /Font /Subtype /Type3 /FontBBox [0 0 10 10] /FontMatrix [0.1 0 0 0.1 0 0] /CharProcs << /" + name1 +
          " 6 0 R /" + name2 + " 6 0 R >> /Encoding << /Type /Encoding /Differences [1 /" + name1 + " /" + name2 +
          "] >> /FirstChar 1 /LastChar 2 /Widths [12 12] /Resources << >> >>",
      "<< /Length " + std::to_string(glyph.size()) + " >>\nstream\n" + glyph + "\nendstream",
  };
  std::string pdf = "%PDF-1.4\n";
  std::vector<size_t> offsets;
  for (size_t i = 0; i < objects.size(); i++) {
    offsets.push_back(pdf.size());
    pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  const size_t xref = pdf.size();
  pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
  for (size_t offset : offsets) {
    char entry[32];
    snprintf(entry, sizeof entry, "%010zu 00000 n \n", offset);
    pdf += entry;
  }
  pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
         std::to_string(xref) + "\n%%EOF\n";
  writeFile(path, pdf);
  return path;
}

// Files of reportlab (the standard fonts), pdflatex (Type 1 fonts of their own encoding),
// LibreOffice (TrueType subsets) and cairo. reportlab's files 1 and 3 draw device CMYK, which the
// sRGB intent refuses: they are left out.
TEST(Pdfa2u, FilesOfEveryProducerKeepTheRulesAndTheirText) {
  TempDir dir;
  struct Producer {
    const char* call;
    int count;  // files it makes
  } producers[] = {
      {"reportlab_files", 3},
      {"latex_files", 2},
      {"libreoffice_files", 2},
      {"cairo_files", 1},
  };
  int converted = 0;
  for (const Producer& p : producers) {
    SCOPED_TRACE(p.call);
    const std::vector<std::string> files = produce(dir, p.call, p.count);
    ASSERT_EQ(files.size(), static_cast<size_t>(p.count));
    for (const std::string& source : files) {
      if (source == dir.file("rl-01.pdf")) continue;
      const std::string out = source + "-2u.pdf";
      SCOPED_TRACE(source);
      ToolRun s = tvtool("save " + q(source) + " " + q(out) + " --pdfa 2u");
      ASSERT_EQ(s.status, 0) << s.out;
      ToolRun c = run(rules() + " check " + q(source) + " " + q(out) + " 2u");
      EXPECT_EQ(c.status, 0) << c.out;
      for (const std::string& font : pdfFontLines(out, 1, 99)) {
        // name type... emb sub uni: the map is the last column.
        EXPECT_EQ(font.substr(font.size() - 3), "yes") << font;
      }
      // A form whose fields the source leaves for the reader to draw (NeedAppearances, which PDF/A
      // forbids) shows their values only as their own appearances draw them: the text of the pages
      // is compared where no reader draws anything of its own.
      const bool readerDrawn =
          run("qpdf --qdf --object-streams=disable " + q(source) + " - | grep -a -c '/NeedAppearances true'").out != "0\n";
      if (!readerDrawn) {
        EXPECT_EQ(withoutSpaces(pdfPageTexts(out)), withoutSpaces(pdfPageTexts(source)));
      }
      converted++;
    }
  }
  EXPECT_GE(converted, 7);
}

TEST(Pdfa2u, ACharacterWithoutAUnicodeValueFailsTheSaveNamingTheRule) {
  TempDir dir;
  const std::string custom = type3File(dir.file("custom.pdf"), "g1", "g2");
  const std::string out = dir.file("custom-2u.pdf");
  ToolRun s = tvtool("save " + q(custom) + " " + q(out) + " --pdfa 2u");
  EXPECT_EQ(s.status, 1) << s.out;
  EXPECT_NE(s.out.find("PDF/A-2u requires a Unicode value for every character"), std::string::npos) << s.out;
  EXPECT_NE(s.out.find("page 1"), std::string::npos) << s.out;
  EXPECT_FALSE(exists(out));
  // Conformance B asks for no Unicode values.
  ToolRun b = tvtool("save " + q(custom) + " " + q(dir.file("custom-2b.pdf")) + " --pdfa 2b");
  EXPECT_EQ(b.status, 0) << b.out;

  // Glyph names of the glyph list give the values: the file keeps its 2u rules and reads "aba".
  const std::string named = type3File(dir.file("named.pdf"), "a", "b");
  const std::string good = dir.file("named-2u.pdf");
  ToolRun n = tvtool("save " + q(named) + " " + q(good) + " --pdfa 2u");
  ASSERT_EQ(n.status, 0) << n.out;
  ToolRun c = run(rules() + " check " + q(named) + " " + q(good) + " 2u");
  EXPECT_EQ(c.status, 0) << c.out;
  EXPECT_EQ(pdfPageTexts(good), std::vector<std::string>{"aba"});
}

}  // namespace
