// tvtool preflight and problem-report on files saved by tvtool flow: the saved text boxes are
// prepared again, so a box left overset and a box whose text auto-fit shrank are found in the
// file, by the preflight on every page and by the problem report on the pages marked overset.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "pdf_bytes_testutil.h"
#include "tool_testutil.h"

namespace {

const std::regex kOverset("page 1: Overset text \\(object [0-9A-Za-z-]+\\)\n");
const std::regex kAutofit("page 1: Auto-fit size change \\([0-9]+%\\) \\(object [0-9A-Za-z-]+\\)\n");

int count(const std::string& out, const std::regex& finding) {
  return static_cast<int>(std::distance(std::sregex_iterator(out.begin(), out.end(), finding), std::sregex_iterator()));
}

}  // namespace

TEST(ToolPreflight, SavedBoxesAreFoundInTheFile) {
  TempDir dir;
  const std::string in = dir.file("in.pdf"), text = dir.file("text.txt");
  writeFile(in, makePdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>"}));
  std::string words;
  for (int i = 0; i < 30; i++) words += "harbour lights shine over the quiet water tonight ";
  writeFile(text, words);
  struct Case {
    const char* what;
    const char* flow;
    int overset, autofit;  // findings of the preflight
    bool pageOverset;      // the problem report looks only at pages marked overset
  } cases[] = {
      {"shrunk to its floor and still overset", "--box 72,600,150,60 --autofit shrink", 1, 1, true},
      {"shrunk until it fits", "--box 72,300,300,250 --autofit shrink", 0, 1, false},
      {"overset without auto-fit", "--box 72,600,150,60", 1, 0, true},
      {"fits as it is", "--box 72,100,450,600", 0, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string out = dir.file("out.pdf");
    const ToolRun flowed = tvtool("flow " + q(in) + " " + q(out) + " 1 --text " + q(text) + " " + c.flow);
    ASSERT_EQ(flowed.status, 0) << flowed.out;
    const ToolRun pre = tvtool("preflight " + q(out));
    EXPECT_EQ(pre.status, 0) << pre.out;
    EXPECT_EQ(count(pre.out, kOverset), c.overset) << pre.out;
    EXPECT_EQ(count(pre.out, kAutofit), c.autofit) << pre.out;
    EXPECT_NE(pre.out.find("findings: " + std::to_string(c.overset + c.autofit) + "\n"), std::string::npos) << pre.out;
    const ToolRun report = tvtool("problem-report " + q(out));
    EXPECT_EQ(report.status, 0) << report.out;
    EXPECT_EQ(report.out, c.pageOverset ? pre.out : "findings: 0\n");
  }
}
