// tvtool text --reading-order: the arguments it refuses before any page is analysed (what the
// analysis finds is judged against pdftotext elsewhere).
#include <gtest/gtest.h>

#include <string>

#include "testutil.h"
#include "tool_testutil.h"

namespace {

TEST(ToolTextOrder, RefusedArgumentsExitWithAUsageError) {
  TempDir dir;
  std::string pdf = dir.file("one.pdf");
  ToolRun made = ghostscriptPdf(pdf, "%!PS\n/Helvetica findfont 12 scalefont setfont 72 700 moveto (One line.) show showpage\n");
  ASSERT_EQ(made.status, 0) << made.out;
  struct Case {
    std::string args;
    int status;
    std::string says;
  } cases[] = {
      {"text " + q(pdf) + " --chars --reading-order", 2, "do not go together"},
      {"text " + q(pdf) + " 2 --reading-order", 2, "past the last page (1)"},
      {"text " + q(dir.file("missing.pdf")) + " --reading-order", 1, "error "},
  };
  for (const Case& c : cases) {
    ToolRun r = tvtool(c.args);
    EXPECT_EQ(r.status, c.status) << c.args << "\n" << r.out;
    EXPECT_NE(r.out.find(c.says), std::string::npos) << c.args << "\n" << r.out;
  }
}

}  // namespace
