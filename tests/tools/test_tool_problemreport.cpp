// tvtool problem-report, the window's problem report from outside: a file without text boxes has
// nothing to report, a file that cannot be opened fails, and the file is the one argument.
#include <gtest/gtest.h>

#include <string>

#include "pdf_bytes_testutil.h"
#include "tool_testutil.h"

TEST(ToolProblemReport, FindsNothingInAPlainFileAndFailsOnAMissingOne) {
  TempDir dir;
  const std::string in = dir.file("in.pdf");
  const std::string content = "BT /F1 12 Tf 20 50 Td (Page) Tj ET";
  writeFile(in, makePdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] /Contents 4 0 R "
                         "/Resources << /Font << /F1 5 0 R >> >> /Overset true >>",
                         "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
                         "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"}));
  ToolRun r = tvtool("problem-report " + q(in));
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out, "findings: 0\n");
  r = tvtool("problem-report " + q(dir.file("missing.pdf")));
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_EQ(tvtool("problem-report").status, 2);
}
