// tvtool font-report on a file reportlab makes: the records for a character set from another file
// and for the document's own text (whose characters pdftotext counts too), and the HTML report.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "tool_testutil.h"

namespace {

const char kDejaVu[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

const char kMake[] = R"PY(
import sys
from reportlab.pdfgen import canvas
from reportlab.pdfbase import pdfmetrics
from reportlab.pdfbase.ttfonts import TTFont
out, ttf = sys.argv[1], sys.argv[2]
pdfmetrics.registerFont(TTFont('DejaVuSans', ttf))
c = canvas.Canvas(out + '/doc.pdf')
c.setFont('DejaVuSans', 12); c.drawString(72, 700, 'Hello find')
c.setFont('Helvetica', 12); c.drawString(72, 680, 'Plain words')
c.showPage(); c.save()
c = canvas.Canvas(out + '/charset.pdf')
c.setFont('DejaVuSans', 12); c.drawString(72, 700, 'Hi fi \ufb01 \u0416 \u4e2d')
c.showPage(); c.save()
)PY";

// The two PDFs are made once for the suite and shared by its tests. Missing prerequisites end in a
// skip, while a script that ran and failed ends in a failure with its output.
class ToolFontReport : public ::testing::Test {
 protected:
  static TempDir* made;
  static std::string failure;
  static void SetUpTestSuite() {
    // Comes before the early return because each test object binds dir to *made, even when the
    // test will be skipped.
    made = new TempDir;
    if (!exists(kDejaVu) || run("/usr/bin/python3 -c 'import reportlab'").status != 0) return;
    writeFile(made->file("make.py"), kMake);
    ToolRun r = run("/usr/bin/python3 " + q(made->file("make.py")) + " " + q(made->path) + " " + q(kDejaVu));
    if (r.status != 0) failure = r.out;
  }
  static void TearDownTestSuite() {
    delete made;
    made = nullptr;
  }
  void SetUp() override {
    // Checked first: a failed script can leave no doc.pdf, and the next check would then pass it
    // off as a missing package.
    ASSERT_TRUE(failure.empty()) << failure;
    if (!exists(made->file("doc.pdf"))) GTEST_SKIP() << "reportlab or DejaVu Sans is not installed";
  }
  TempDir& dir = *made;
};
TempDir* ToolFontReport::made = nullptr;
std::string ToolFontReport::failure;

}  // namespace

TEST_F(ToolFontReport, RecordsForACharacterSetAndTheHtmlReport) {
  std::string html = dir.file("report.html");
  ToolRun r = tvtool("font-report " + q(dir.file("doc.pdf")) + " --charset " + q(dir.file("charset.pdf")) +
                     " --html " + q(html) + " --variants");
  ASSERT_EQ(r.status, 0) << r.out;
  // U+0416 is dropped for DejaVu Sans, whose installed font shows it; U+FB01 counts as f and i.
  EXPECT_EQ(r.out,
            "characters: 7\n"
            "font: DejaVuSans\n  fonts: 1\n  missing: U+4E2D\n  unembedded: none\n  no-tounicode: none\n"
            "  many-to-one: none\n  on-disk: no\n  style: Normal\n  variants: Bold, Italic, Bold Italic\n"
            "font: Helvetica\n  fonts: 1\n  missing: U+0416 U+4E2D\n  unembedded: none\n  no-tounicode: none\n"
            "  many-to-one: none\n  on-disk: no\n  style: Normal\n  variants: none\n"
            "records: 2\n");
  std::string page = readFile(html);
  EXPECT_EQ(page.rfind("<HTML>\n<HEAD>\n<TITLE>Report For doc.pdf</TITLE>", 0), 0u) << page;
  // The cell's label is the code in hex, the entity the same code in decimal: 0x0416 is 1046 and
  // 0x4E2D is 20013.
  EXPECT_NE(page.find("<H4>Font:\tHelvetica</H4>\nMissing Chars:<TABLE BORDER=1>\n<TR ALIGN=CENTER></TR><TR "
                      "ALIGN=CENTER><TD>&lt0416&gt<BR>\"&#1046;\"</TD>\n<TD>&lt4E2D&gt<BR>\"&#20013;\"</TD>\n"),
            std::string::npos)
      << page;
  EXPECT_NE(page.find("There is a Bold version of this font available<BR>\n"), std::string::npos) << page;
  // The two tags are 7 characters each and the newlines 2, 16 in all, so nothing may follow the
  // closing tag.
  EXPECT_EQ(page.substr(page.size() - 16), "</BODY>\n\n</HTML>");
}

// Without a character set, the set is the document's own text: as many characters as pdftotext
// reads from it, and every font shows its own.
TEST_F(ToolFontReport, TheDocumentsOwnCharacters) {
  if (!have("pdftotext")) GTEST_SKIP() << "pdftotext is not installed";
  ToolRun r = tvtool("font-report " + q(dir.file("doc.pdf")));
  ASSERT_EQ(r.status, 0) << r.out;
  // A char can stand for a character because the document's text is ASCII. "Hello find" and "Plain
  // words" have 14 different ones with the space; line and page breaks come from pdftotext and are
  // left out.
  std::set<char> theirs;
  for (char c : runStdout("pdftotext " + q(dir.file("doc.pdf")) + " -").out)
    if (c != '\n' && c != '\f') theirs.insert(c);
  EXPECT_NE(r.out.find("characters: " + std::to_string(theirs.size()) + "\n"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("missing: U+"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("font: DejaVuSans\n  fonts: 1\n  missing: none\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("records: 2\n"), std::string::npos) << r.out;
}

TEST_F(ToolFontReport, ACharacterSetThatCannotBeReadIsAnError) {
  ToolRun r = tvtool("font-report " + q(dir.file("doc.pdf")) + " --charset " + q(dir.file("none.pdf")));
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_NE(r.out.find("error "), std::string::npos) << r.out;
  // A report that cannot be written fails the command, but the records are printed all the same.
  r = tvtool("font-report " + q(dir.file("doc.pdf")) + " --html /nonexistent-folder/r.html");
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_NE(r.out.find("records: 2\n"), std::string::npos) << r.out;
}
