// tvtool linewidth on a paragraph whose first line is indented: fixing the flow of its lines leaves
// every word at the left offset where the page drew it (pdftotext's word boxes before and after);
// the indented first line is not moved left by its indent.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "pdf_bytes_testutil.h"
#include "pdftotext_words_testutil.h"
#include "tool_testutil.h"

namespace {

using pdftotextwords::Word;

// One paragraph of four lines, the first indented by 20 points.
const char* const kContent =
    "BT /F1 12 Tf 92 700 Td (The first line of a paragraph that is indented) Tj "
    "-20 -14 Td (and the second line runs on from the left edge) Tj "
    "0 -14 Td (and a third line also from the left edge here) Tj 0 -14 Td (with a short last.) Tj ET";

}  // namespace

TEST(ToolLineWidthIndent, FixingTheFlowMovesNoLineSideways) {
  if (!have("pdftotext")) GTEST_SKIP() << "poppler-utils are needed";
  TempDir dir;
  const std::string in = dir.file("in.pdf");
  const std::string content = kContent;
  writeFile(in, makePdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R "
                         "/Resources << /Font << /F1 5 0 R >> >> >>",
                         "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
                         "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"}));
  const std::vector<Word> before = pdftotextwords::read(in, {1, false});
  ASSERT_EQ(before.size(), 33u);
  ASSERT_NEAR(before[0].xMin, 92, 0.5);
  struct Case {
    const char* what;
    const char* options;
  } cases[] = {
      {"the indented first line alone", "--lines 1"},
      {"the first three lines", "--lines 3"},
      {"every line", "--lines 4"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string out = dir.file("out.pdf");
    const ToolRun r = tvtool("linewidth " + q(in) + " " + q(out) + " 1 --at 100,703 " + c.options);
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("line 1: 92.00.."), std::string::npos) << r.out;
    const std::vector<Word> after = pdftotextwords::read(out, {1, false});
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < before.size(); i++) {
      EXPECT_EQ(after[i].text, before[i].text);
      EXPECT_NEAR(after[i].xMin, before[i].xMin, 0.5) << before[i].text;
    }
  }
}
