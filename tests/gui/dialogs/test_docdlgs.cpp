// The rules of the document dialogs without a display: what the fonts dialog lists (judged against
// pdffonts) and when Replace is enabled, how wide its list grows, the word count's range and result,
// and the font report's default file name.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>

#include "document/zpdoc.h"
#include "edit/reportlab_testutil.h"
#include "gui/dialogs/docfontsdlg.h"
#include "gui/dialogs/fontreportdlg.h"
#include "gui/dialogs/wordcountdlg.h"
#include "pdf_testutil.h"
#include "runtime/diag.h"
#include "testutil.h"
#include "tool_testutil.h"

namespace {

TEST(DocumentFontsRules, ReplaceIsEnabledOnlyForASelectedRow) {
  struct Case {
    long item, count;
    bool selected, enabled;
  } cases[] = {{0, 3, true, true}, {2, 3, true, true}, {3, 3, true, false}, {-1, 3, true, false}, {1, 3, false, false},
               {0, 0, true, false}};
  for (const Case& c : cases)
    EXPECT_EQ(DocFontsReplaceEnabled(c.item, c.count, c.selected), c.enabled) << c.item << " of " << c.count;
}

TEST(DocumentFontsRules, TheListWidensByAScrollBarFromElevenFonts) {
  const std::vector<int> widths{100, 50, 80, 40, 60};
  EXPECT_EQ(DocFontsListWidth(widths, 10, 15), 4 + 330);
  EXPECT_EQ(DocFontsListWidth(widths, 11, 15), 4 + 330 + 15);
}

// The rows of a document of an embedded subset TrueType font and a standard Type 1 font agree with
// pdffonts: names with their subset tags, embedding and Unicode maps.
TEST(DocumentFontsRules, RowsAgreeWithPdffonts) {
  TempDir dir;
  const std::string path = reportlabtest::pdf(dir, "fonts.pdf",
                                              std::string(reportlabtest::kDejaVu) +
                                                  "c.setFont('DejaVu', 14)\nc.drawString(72, 720, 'Embedded words')\n"
                                                  "c.setFont('Helvetica', 12)\nc.drawString(72, 700, 'Standard words')\n");
  if (path.empty()) GTEST_SKIP() << "reportlab or DejaVu is missing";
  // pdffonts: name -> (emb, uni).
  std::map<std::string, std::pair<std::string, std::string>> poppler;
  std::istringstream lines(run("pdffonts " + q(path)).out);
  std::string line;
  for (int skip = 0; skip < 2 && std::getline(lines, line); skip++) {
  }
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    std::vector<std::string> w;
    for (std::string s; words >> s;) w.push_back(s);
    if (w.size() >= 7) poppler[w[0]] = {w[w.size() - 5], w[w.size() - 3]};
  }
  ASSERT_EQ(poppler.size(), 2u);
  ScopedGlobal global;
  ScopedZpd zpd;
  ZPDoc* pdf = zpDocOpen(path.c_str());
  ASSERT_NE(pdf, nullptr) << dvkErrorGetMessage();
  int examined = 0;
  const std::vector<DocFontRow> rows = DocumentFontRows(pdf, [&](int n, int count) {
    EXPECT_EQ(n, ++examined);
    EXPECT_EQ(count, 2);
  });
  zpDocClose(pdf);
  ASSERT_EQ(rows.size(), 2u);
  for (const DocFontRow& row : rows) {
    SCOPED_TRACE(row.name);
    ASSERT_TRUE(poppler.count(row.name));
    const bool embedded = poppler[row.name].first == "yes";
    EXPECT_EQ(row.actual == "Embedded", embedded);
    EXPECT_EQ(row.unicode, poppler[row.name].second == "yes" ? "Yes" : "");
    if (embedded) {
      // A subset: the hidden column holds the name without its tag.
      EXPECT_EQ(row.name.substr(6, 1), "+");
      EXPECT_EQ(row.bareName, "DejaVuSans");
      EXPECT_EQ(row.type.find("True"), 0u) << row.type;
      EXPECT_GT(std::stoi(row.glyphs), 0);
    } else {
      EXPECT_EQ(row.bareName, row.name);
      EXPECT_EQ(row.type, "Type 1");
      EXPECT_FALSE(row.actual.empty());  // the program that draws it
    }
  }
}

TEST(WordCountRules, RangeMustBeNumbersInOrderWithinTheDocument) {
  struct Case {
    const char *first, *last;
    bool ok;
    int32_t a, b;
  } cases[] = {{"1", "5", true, 0, 4},  {"3", "3", true, 2, 2}, {"3", "2", false, 0, 0}, {"0", "2", false, 0, 0},
               {"1", "6", false, 0, 0}, {"x", "2", false, 0, 0}, {"1", "", false, 0, 0}, {" 2", "4 ", true, 1, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.first) + " to " + c.last);
    dvkErrorClear();
    int32_t a = -1, b = -1;
    const int rc = WordCountParseRange(c.first, c.last, 5, &a, &b);
    EXPECT_EQ(rc == 0, c.ok);
    if (c.ok) {
      EXPECT_EQ(a, c.a);
      EXPECT_EQ(b, c.b);
    } else {
      EXPECT_EQ(dvkErrorGetCode(), DVK_ERR_OUT_OF_RANGE);
      EXPECT_STREQ(dvkErrorGetMessage(), "Page Range");
    }
  }
  dvkErrorClear();
}

TEST(WordCountRules, ResultHasThousandsSeparators) {
  EXPECT_EQ(WordCountResultText(1234567, 7654321).utf8_string(), "1,234,567 (7,654,321 chars)");
  EXPECT_EQ(WordCountResultText(0, 0).utf8_string(), "0 (0 chars)");
}

TEST(FontReportRules, DefaultNameTakesTheDocumentsFileName) {
  EXPECT_EQ(FontReportDefaultName("/home/u/Letters/offer.pdf").utf8_string(), "report for offer.pdf.html");
  EXPECT_EQ(FontReportDefaultName("").utf8_string(), "report for .html");
}

}  // namespace
