// tvtool doc-text: the document's text with a blank line between pages, the count of pages read
// and skipped on standard error, and --max refusing a longer text.
#include <gtest/gtest.h>

#include <string>

#include "pdf_bytes_testutil.h"
#include "tool_testutil.h"

namespace {

std::string twoPages() {
  // /Length counts the data alone, without the line break before endstream.
  auto stream = [](const std::string& data) {
    return "<< /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
  };
  // Left open here: each page adds its own /Contents and the closing brackets.
  const std::string page = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Resources << /Font << /F1 3 0 R >> >> ";
  // References go by place in this list, from 1: the shared font is 3, the pages 4 and 6, their
  // streams 5 and 7.
  return makePdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [4 0 R 6 0 R] /Count 2 >>",
                  "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>", page + "/Contents 5 0 R >>",
                  stream("BT /F1 10 Tf 20 250 Td (first) Tj ET"), page + "/Contents 7 0 R >>",
                  stream("BT /F1 10 Tf 20 250 Td (second) Tj ET")});
}

TEST(ToolDocText, PrintsPagesInOrderAndRefusesPastTheBound) {
  TempDir dir;
  const std::string file = dir.file("two.pdf");
  writeFile(file, twoPages());
  // Standard error goes to its own file, so the text and the page counts can each be compared
  // exactly.
  ToolRun text = runStdout(taveloBinDir() + "/tvtool doc-text " + q(file) + " 2>" + q(dir.file("err")));
  ASSERT_EQ(text.status, 0) << readFile(dir.file("err"));
  EXPECT_EQ(text.out, "first\n\nsecond\n");
  EXPECT_EQ(readFile(dir.file("err")), "pages: 2, skipped: 0\n");
  // The text has 5 + 2 + 6 + 1 = 14 characters, line breaks included, so a bound of 14 passes and
  // 13 fails the run with 1, while 0 is a usage error, 2.
  struct Case {
    std::string args;
    int status;
    const char* says;
  } cases[] = {
      {"--max 14 " + q(file), 0, "second"},
      {"--max 13 " + q(file), 1, "error 28: "},
      {"--max 0 " + q(file), 2, "--max '0' is not a positive number"},
      {q(dir.file("none.pdf")), 1, "error "},
  };
  for (const Case& c : cases) {
    ToolRun r = tvtool("doc-text " + c.args);
    EXPECT_EQ(r.status, c.status) << c.args << "\n" << r.out;
    EXPECT_NE(r.out.find(c.says), std::string::npos) << c.args << "\n" << r.out;
  }
}

}  // namespace
