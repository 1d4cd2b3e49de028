// tvtool preflight and problem-report on a file saved as the editor saves it: its stored text box
// becomes a galley again when its page is prepared, so a box left overset by a resize is found in
// the file; a page without boxes has nothing to report.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "pdf_bytes_testutil.h"
#include "tool_testutil.h"

TEST(ToolPreflight, ASavedOversetBoxIsFoundInTheFile) {
  TempDir dir;
  const std::string in = dir.file("in.pdf"), out = dir.file("out.pdf");
  const std::string content =
      "BT /F1 12 Tf 72 700 Td (The first line of a paragraph of plain words) Tj 0 -14 Td "
      "(and the second line runs on from the left edge) Tj 0 -14 Td (and a third line also) Tj ET";
  writeFile(in, makePdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R "
                         "/Resources << /Font << /F1 5 0 R >> >> >>",
                         "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
                         "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"}));
  for (const char* command : {"preflight", "problem-report"}) {
    SCOPED_TRACE(command);
    const ToolRun plain = tvtool(std::string(command) + " " + q(in));
    EXPECT_EQ(plain.status, 0) << plain.out;
    EXPECT_EQ(plain.out, "findings: 0\n");
  }
  // A box a line and a half high: the second and third lines are clipped away as overset.
  const ToolRun resized = tvtool("resize-box " + q(in) + " " + q(out) + " 1 100,703 72,690,340,715");
  ASSERT_EQ(resized.status, 0) << resized.out;
  ASSERT_NE(resized.out.find("overset: 1"), std::string::npos) << resized.out;
  const std::regex finding("page 1: Overset text \\(object A-[0-9A-Za-z]+\\)\nfindings: 1\n");
  for (const char* command : {"preflight", "problem-report"}) {
    SCOPED_TRACE(command);
    const ToolRun r = tvtool(std::string(command) + " " + q(out));
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(std::regex_match(r.out, finding)) << r.out;
  }
}
