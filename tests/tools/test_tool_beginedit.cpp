// Beginning an edit on every page of a real document and saving without an edit changes nothing a
// reader sees or follows: LibreOffice's 30 pages of headings (its outline), two columns and links
// (tools/beginedit_producers.py) are opened page by page by tvtool edit-open, and pdftotext,
// pdftoppm and qpdf judge the saved file against the original.
#include <gtest/gtest.h>

#include <string>

#include "raster_testutil.h"
#include "tool_files_fixture.h"
#include "tool_testutil.h"

namespace {

ToolFiles& report() { return toolFiles("tools/beginedit_producers.py"); }

// The links and outline entries of a file as a reader follows them.
std::string linksAndOutline(const TempDir& dir, const std::string& name, const std::string& pdf) {
  return pythonOnQpdfJson(dir, name, testFile("tools/pdf_links_outline.py"), pdf);
}

}  // namespace

TEST(BeginEditEveryPage, SavedWithoutEditsReadsLooksAndLinksTheSame) {
  const ToolRun& made = report().make();
  ASSERT_EQ(made.status, 0) << "the producer did not make the document\n" << made.out;
  const std::string original = report().file("report.pdf");
  TempDir dir;
  const std::string saved = dir.file("saved.pdf");
  ToolRun r = tvtool("edit-open " + q(original) + " " + q(saved));
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("pages: 30\n"), std::string::npos) << r.out;
  EXPECT_EQ(run("qpdf --check " + q(saved)).status, 0);

  ToolRun before = runStdout("pdftotext " + q(original) + " -"), after = runStdout("pdftotext " + q(saved) + " -");
  ASSERT_EQ(before.status, 0);
  EXPECT_GT(before.out.size(), 20000u) << "the document holds less text than it should";
  EXPECT_EQ(after.out, before.out);

  for (int n = 1; n <= 30; n++) {
    Raster a = renderPdftoppm(dir, original, n, "a"), b = renderPdftoppm(dir, saved, n, "b");
    ASSERT_GT(a.width, 0) << "page " << n;
    EXPECT_LE(differingShare(a, b), 0.005) << "page " << n;
  }

  const std::string links = linksAndOutline(dir, "original", original);
  EXPECT_NE(links.find("outline 0 "), std::string::npos) << links;
  EXPECT_NE(links.find("-> page "), std::string::npos) << "no link to a page\n" << links;
  EXPECT_NE(links.find("https://example.org/page/"), std::string::npos) << links;
  EXPECT_EQ(linksAndOutline(dir, "saved", saved), links);
}
