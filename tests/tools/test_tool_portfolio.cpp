// tvtool portfolio-create, portfolio-list and portfolio-export: a portfolio of a PDF, a PNG and a
// text file (judged by qpdf --list-attachments, --show-attachment and --check), its members listed
// with their kinds, and written out into a folder, each under the last part of its name.
#include <gtest/gtest.h>

#include <string>

#include "pdf_bytes_testutil.h"
#include "tool_testutil.h"

namespace {

// One portfolio runs through the whole test: it is built from files in a temporary folder, read by
// qpdf and by portfolio-list, then exported twice into the same folder. The refusals come last,
// and each step needs the file that portfolio-create saved.
TEST(PortfolioTool, CreateListAndExport) {
  if (!have("qpdf")) GTEST_SKIP() << "qpdf is needed";
  TempDir dir;
  const std::string pdf = dir.file("report.pdf"), png = dir.file("picture.png"), txt = dir.file("notes.txt");
  // Two pages, so that the page count read from the exported copy can tell this document from a
  // one-page one.
  writeFile(pdf, makePdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
                          "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] >>",
                          "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] >>"}));
  // Only the eight signature bytes are those of a PNG; the listing must still call the member a
  // picture although nothing here could be drawn.
  writeFile(png, std::string("\x89PNG\r\n\x1a\n", 8) + "not really a picture");
  writeFile(txt, "first line\n");
  const std::string out = dir.file("portfolio.pdf");
  // x.xyz is never written, yet the save must succeed with the three files that exist: members is
  // 3 for four arguments.
  ToolRun made = tvtool("portfolio-create " + q(out) + " " + q(pdf) + " " + q(png) + " " + q(txt) + " " + q(dir.file("x.xyz")));
  ASSERT_EQ(made.status, 0) << made.out;
  EXPECT_EQ(made.out, "members: 3\nsaved: " + out + "\n");
  EXPECT_EQ(run("qpdf --check " + q(out) + " >/dev/null 2>&1").status, 0);
  const ToolRun attachments = runStdout("qpdf --list-attachments " + q(out));
  for (const char* name : {"report.pdf", "picture.png", "notes.txt"})
    EXPECT_NE(attachments.out.find(name), std::string::npos) << attachments.out;
  EXPECT_EQ(runStdout("qpdf --show-attachment=notes.txt " + q(out)).out, "first line\n");

  // Members are numbered from 1 in the order of the arguments, and --member takes these numbers,
  // so 2 is picture.png.
  EXPECT_EQ(tvtool("portfolio-list " + q(out)).out, "1 pdf report.pdf\n2 picture picture.png\n3 other notes.txt\n");

  const std::string folder = dir.file("out");
  ASSERT_EQ(run("mkdir " + q(folder)).status, 0);
  ToolRun one = tvtool("portfolio-export " + q(out) + " " + q(folder) + " --member 2");
  ASSERT_EQ(one.status, 0) << one.out;
  EXPECT_EQ(one.out, folder + "/picture.png\n");
  EXPECT_EQ(readFile(folder + "/picture.png"), readFile(png));
  // picture.png already stands in the folder from the export before, and exporting all members
  // must still end with status 0.
  ToolRun all = tvtool("portfolio-export " + q(out) + " " + q(folder));
  ASSERT_EQ(all.status, 0) << all.out;
  EXPECT_EQ(runStdout("qpdf --show-npages " + q(folder + "/report.pdf")).out, "2\n");
  EXPECT_EQ(readFile(folder + "/notes.txt"), "first line\n");

  // 4 is one past the last member, which shows only once the portfolio is read: status 1. 0 is no
  // member number in any portfolio and gives status 2.
  ToolRun past = tvtool("portfolio-export " + q(out) + " " + q(folder) + " --member 4");
  EXPECT_EQ(past.status, 1);
  EXPECT_NE(past.out.find("The portfolio has 3 members"), std::string::npos) << past.out;
  EXPECT_EQ(tvtool("portfolio-export " + q(out) + " " + q(folder) + " --member 0").status, 2);
  // With no usable file at all the command fails and leaves no output behind, unlike the mixed
  // list above.
  EXPECT_EQ(tvtool("portfolio-create " + q(dir.file("none.pdf")) + " " + q(dir.file("x.xyz"))).status, 1);
  EXPECT_FALSE(exists(dir.file("none.pdf")));
}

}  // namespace
