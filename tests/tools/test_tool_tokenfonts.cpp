// tvtool token-fonts on a hand-written file: the texts between two markers with their fonts and
// the audit of those fonts against a character set.
#include <gtest/gtest.h>

#include <string>

#include "pdf_bytes_testutil.h"
#include "tool_testutil.h"

namespace {

std::string helveticaPdf(const std::string& content) {
  return makePdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [4 0 R] /Count 1 >>",
                  "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
                  "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 5 0 R /Resources << /Font << "
                  "/F1 3 0 R >> >> >>",
                  "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream"});
}

}  // namespace

TEST(ToolTokenFonts, ListsTheTextsBetweenTheMarkersAndAuditsTheirFonts) {
  TempDir dir;
  const std::string file = dir.file("doc.pdf");
  writeFile(file, helveticaPdf("BT /F1 12 Tf 72 700 Td (Dear [name], see [place]) Tj ET"));
  // Helvetica shows every character of this set.
  const std::string charset = dir.file("charset.pdf");
  writeFile(charset, helveticaPdf("BT /F1 12 Tf 72 700 Td (ABC) Tj ET"));
  ToolRun r = tvtool("token-fonts " + q(file) + " --start '[' --end ']' --charset " + q(charset));
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out,
            "text: [name]\n  fonts: Helvetica\n"
            "text: [place]\n  fonts: Helvetica\n"
            "font: Helvetica\n  missing: none\n"
            "texts: 2\nrecords: 1\n");
  // Without a character set the texts alone are listed.
  r = tvtool("token-fonts " + q(file) + " --start '[' --end ']'");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out.substr(r.out.size() - 20), "texts: 2\nrecords: 0\n") << r.out;
  // Without markers or --fields the command says what it needs.
  EXPECT_NE(tvtool("token-fonts " + q(file)).status, 0);
}
