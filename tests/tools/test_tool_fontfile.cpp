// tvtool embed-font: Debian font files become fonts of a document that qpdf, poppler, MuPDF and
// fontTools judge: the font dictionaries, the embedded program, the ToUnicode map and the widths.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "pdf_bytes_testutil.h"
#include "tool_testutil.h"

namespace {

const char kDejaVu[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char kLiberation[] = "/usr/share/fonts/truetype/liberation2/LiberationSerif-Regular.ttf";
const char kNotoCjk[] = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";
const char kUrwOpenType[] = "/usr/share/fonts/opentype/urw-base35/C059-Roman.otf";

// The objects refer to each other by their place in the list, the first being 1, so one inserted
// in the middle shifts the numbers. The page already has a font resource, /F1, which an added font
// must not reuse.
std::string blankPage() {
  std::string ops = "BT /F1 12 Tf 20 700 Td (Page) Tj ET";
  return makePdf({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 400 800] >>",
      "<< /Type /Page /Parent 2 0 R /Contents 4 0 R /Resources << /Font << /F1 5 0 R >> >> >>",
      "<< /Length " + std::to_string(ops.size()) + " >>\nstream\n" + ops + "\nendstream",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
  });
}

// The pdffonts line of the font, "" when it lists none of that name.
std::string pdffontsLine(const std::string& file, const std::string& name) {
  ToolRun r = run("pdffonts " + q(file));
  // The newline ties the name to the start of a line and the space ends it, so a name with a
  // subset tag before it, such as ABCDEF+C059-Roman, is not found.
  size_t at = r.out.find("\n" + name + " ");
  if (at == std::string::npos) return "";
  // Cuts the line without its newlines: with the match at 10 and the next newline at 50 it takes
  // 39 characters from 11. With no closing newline the length is huge and substr stops at the end
  // of the text.
  return r.out.substr(at + 1, r.out.find('\n', at + 1) - at - 1);
}

// The object qpdf shows for a number; the number of the first "KEY N 0 R" in text.
std::string object(const std::string& file, int number) {
  return run("qpdf --show-object=" + std::to_string(number) + " " + q(file)).out;
}
// The key goes into the pattern unescaped, so a caller can pass regex text such as an escaped
// bracket to step into an array. From "/FontDescriptor 12 0 R" it returns 12; -1, which no object
// number can be, means no match.
int refAfter(const std::string& text, const std::string& key) {
  std::smatch m;
  return std::regex_search(text, m, std::regex("/" + key + " (\\d+) 0 R")) ? std::stoi(m[1]) : -1;
}

class ToolEmbedFont : public ::testing::Test {
 protected:
  void SetUp() override {
    // GTEST_SKIP returns from SetUp, and googletest then leaves out the test body, so no test runs
    // without its judges.
    for (const char* tool : {"qpdf", "pdffonts", "pdftotext"})
      if (!have(tool)) GTEST_SKIP() << tool << " is needed";
    in = dir.file("in.pdf");
    writeFile(in, blankPage());
  }
  TempDir dir;
  std::string in;
};

TEST_F(ToolEmbedFont, FontFilesBecomeType0FontsWhoseTextReadsBack) {
  struct Case {
    const char* file;
    const char* name;
    const char* type;
    const char* text;
  } cases[] = {{kDejaVu, "DejaVu Sans", "CID TrueType", "Héllo €uro Ωmega"},
               {kLiberation, "Liberation Serif", "CID TrueType", "Quoted “text” – dash"},
               {kUrwOpenType, "C059-Roman", "CID Type 0C", "Wörld AVAWAY"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    if (!exists(c.file)) continue;
    std::string out = dir.file("out.pdf");
    ToolRun r = tvtool("embed-font " + q(in) + " " + q(out) + " " + q(c.file) + " --show " + q(c.text));
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("font: " + std::string(c.name) + " " + c.type + " resource=/TvF1"), std::string::npos) << r.out;
    EXPECT_EQ(run("qpdf --check " + q(out)).status, 0);
    std::string line = pdffontsLine(out, c.name);
    // The three columns are embedded, subset and ToUnicode: the whole font is in the file, and the
    // map is there to turn codes back into text, since Identity-H codes say nothing about
    // characters. pdffonts pads "no" to three places, hence the two spaces after it.
    EXPECT_TRUE(std::regex_search(line, std::regex(std::string(c.type) + " +Identity-H +yes no  yes"))) << line;
    std::vector<std::string> pages = pdfPageTexts(out);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_NE(pages[0].find(c.text), std::string::npos) << pages[0];
    if (have("mutool")) {
      ToolRun m = run("mutool draw -q -F txt -o - " + q(out) + " 2>&1");
      EXPECT_NE(m.out.find(c.text), std::string::npos) << m.out;
    }
  }
}

TEST_F(ToolEmbedFont, CffFaceOfACollectionBecomesACidFontType0CProgramFontToolsReads) {
  if (!exists(kNotoCjk)) GTEST_SKIP() << "fonts-noto-cjk is needed";
  std::string out = dir.file("cjk.pdf");
  ToolRun r = tvtool("embed-font " + q(in) + " " + q(out) + " " + q(kNotoCjk) + " --face 2 --show " + q("Kana テキスト 日本語"));
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(run("qpdf --check " + q(out)).status, 0);
  std::smatch m;
  std::string line = pdffontsLine(out, "Noto Sans CJK SC");
  ASSERT_TRUE(std::regex_search(line, m, std::regex("CID Type 0C +Identity-H +yes no  yes +(\\d+) +0"))) << line;
  std::vector<std::string> pages = pdfPageTexts(out);
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_NE(pages[0].find("Kana テキスト 日本語"), std::string::npos) << pages[0];

  // The program itself: a CID-keyed CFF program with ROS Adobe-Identity-0.
  int type0 = std::stoi(m[1]);
  // Follows the font down: Type0 dictionary, descendant CIDFont, descriptor, program stream. The
  // escaped bracket is for the array that holds the descendant. A link that is not found gives -1,
  // and the assertion on program ends the test before that is used as a stream number.
  std::string descendant = object(out, refAfter(object(out, type0), "DescendantFonts \\["));
  int descriptor = refAfter(descendant, "FontDescriptor");
  int program = refAfter(object(out, descriptor), "FontFile3");
  ASSERT_GT(program, 0);
  EXPECT_NE(object(out, program).find("/Subtype /CIDFontType0C"), std::string::npos);
  std::string cff = dir.file("program.cff");
  ASSERT_EQ(run("qpdf --show-object=" + std::to_string(program) + " --filtered-stream-data " + q(out) + " > " + q(cff)).status, 0);
  // Prints the three ROS values, then whether the charset has more than 20000 glyphs, which a
  // subset to the few shown characters would not, and whether the glyph of one shown character is
  // among them.
  ToolRun facts = run("/usr/bin/python3 -c " +
                      q("import sys\nfrom fontTools.cffLib import CFFFontSet\nc = CFFFontSet()\n"
                        "f = open(sys.argv[1], 'rb')\nc.decompile(f, None, isCFF2=False)\nt = c.topDictIndex[0]\n"
                        "print(*t.ROS, len(t.charset) > 20000, 'cid26085' in t.charset)") +
                      " " + q(cff));
  EXPECT_EQ(facts.out, "Adobe Identity 0 True True\n");  // U+65E5 (日) is CID 26085
}

TEST_F(ToolEmbedFont, SymbolicAndSimpleFontsStaySimple) {
  std::string symbol = dir.file("symbol.ttf");
  if (run("/usr/bin/python3 " + q(testFile("fonts/make_symbol_font.py")) + " " + q(symbol)).status != 0)
    GTEST_SKIP() << "fontTools is needed";
  std::string out = dir.file("symbol.pdf");
  ToolRun r = tvtool("embed-font " + q(in) + " " + q(out) + " " + q(symbol));
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(run("qpdf --check " + q(out)).status, 0);
  std::smatch m;
  std::string line = pdffontsLine(out, "TestSymbol");
  ASSERT_TRUE(std::regex_search(line, m, std::regex("TrueType .* yes no  no +(\\d+) +0"))) << line;
  std::string font = object(out, std::stoi(m[1]));
  // A symbolic TrueType font is read through its own built-in cmap, so the dictionary must not
  // name an encoding.
  EXPECT_EQ(font.find("/Encoding"), std::string::npos) << font;
  EXPECT_NE(font.find("/Widths [ 700 500 1000 ]"), std::string::npos) << font;
  // 4 is the Symbolic bit alone; with Nonsymbolic, 32, set too the value would be 36. The space
  // after it keeps 4 from matching the start of a longer number.
  EXPECT_NE(object(out, refAfter(font, "FontDescriptor")).find("/Flags 4 "), std::string::npos);

  out = dir.file("simple.pdf");
  r = tvtool("embed-font " + q(in) + " " + q(out) + " " + q(kLiberation) + " --simple --show " + q("Plain text"));
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(run("qpdf --check " + q(out)).status, 0);
  EXPECT_TRUE(std::regex_search(pdffontsLine(out, "Liberation Serif"), std::regex("TrueType +WinAnsi +yes no  no")));
  // This font has no ToUnicode map, so the text reads back through WinAnsi alone.
  EXPECT_NE(pdfPageTexts(out)[0].find("Plain text"), std::string::npos);

  // An OpenType CFF font kept simple: its CFF program as Type 1C, widths from the file's metrics.
  if (!exists(kUrwOpenType)) return;
  r = tvtool("embed-font " + q(in) + " " + q(out) + " " + q(kUrwOpenType) + " --simple --show " + q("Plain text"));
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(run("qpdf --check " + q(out)).status, 0);
  EXPECT_TRUE(std::regex_search(pdffontsLine(out, "C059-Roman"), std::regex("Type 1C +WinAnsi +yes no  no")));
  EXPECT_NE(pdfPageTexts(out)[0].find("Plain text"), std::string::npos);
}

TEST_F(ToolEmbedFont, WrongArgumentsAndFilesAreReported) {
  std::string out = dir.file("x.pdf");
  // Exit status 2 is for a command line that cannot be understood, here a face that is not a
  // number and then a missing font argument; 1 is for a well-formed command whose font cannot be
  // used.
  EXPECT_EQ(tvtool("embed-font " + q(in) + " " + q(out) + " " + q(kDejaVu) + " --face x").status, 2);
  EXPECT_EQ(tvtool("embed-font " + q(in) + " " + q(out)).status, 2);
  ToolRun r = tvtool("embed-font " + q(in) + " " + q(out) + " " + q(dir.file("none.ttf")));
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("error 5:"), std::string::npos) << r.out;
  if (exists(kNotoCjk)) {
    r = tvtool("embed-font " + q(in) + " " + q(out) + " " + q(kNotoCjk) + " --face 99");
    EXPECT_EQ(r.status, 1) << r.out;
  }
  // Each call above names this same output, so one check shows that no failure left a file behind.
  EXPECT_FALSE(exists(out));
}

}  // namespace
