// tvtool replace-file and find-file: the many-files dialog's step over one file from outside.
#include <gtest/gtest.h>

#include <string>

#include "edit/reportlab_testutil.h"
#include "tool_testutil.h"

namespace {

// Searching, replacing and failing are run in turn on one input; the changed copy goes to a path
// of its own, so the later usage errors still have a real file to name.
TEST(TvtoolReplaceFile, ChangesAFileAndListsMatches) {
  TempDir dir;
  const std::string in = reportlabtest::pdf(dir, "in.pdf", "c.drawString(72, 720, 'fox and fox')\nc.showPage()\n");
  if (in.empty()) GTEST_SKIP() << "reportlab is missing";
  ToolRun found = tvtool("find-file " + q(in) + " fox");
  ASSERT_EQ(found.status, 0) << found.out;
  // Matches are numbered within their page: the one string holds fox twice, so the second hit is
  // page 1 #2.
  EXPECT_NE(found.out.find("page 1 #2: "), std::string::npos) << found.out;
  EXPECT_NE(found.out.find("matches: 2"), std::string::npos) << found.out;

  const std::string out = dir.file("out.pdf");
  ToolRun replaced = tvtool("replace-file " + q(in) + " " + q(out) + " fox cat --window 1");
  ASSERT_EQ(replaced.status, 0) << replaced.out;
  EXPECT_NE(replaced.out.find("changes: 2"), std::string::npos) << replaced.out;
  // Another program reads the output back, so the test does not rest on the tool's own count of
  // changes.
  EXPECT_NE(runStdout("pdftotext " + q(out) + " -").out.find("cat and cat"), std::string::npos);

  // Errors: a missing file (status 1 with the engine's error), a usage error (status 2).
  ToolRun missing = tvtool("replace-file " + q(dir.file("none.pdf")) + " " + q(out) + " fox cat");
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.out.find("error "), std::string::npos) << missing.out;
  // The input exists here, so status 2 comes from the arguments alone: an empty search text, then
  // a page range that runs backwards.
  EXPECT_EQ(tvtool("replace-file " + q(in) + " " + q(out) + " '' cat").status, 2);
  EXPECT_EQ(tvtool("find-file " + q(in) + " fox --pages 3-1").status, 2);
}

// The wildcard and even/odd options of the dialog reach the file step: "c?t" on odd pages only.
TEST(TvtoolReplaceFile, WildcardsAndOddPagesNarrowTheSearch) {
  TempDir dir;
  std::string body;
  // One string to a page puts cat, cat and cut on pages 1, 2 and 3, and all three fit c?t.
  for (const char* line : {"cat one", "cat two", "cut three"}) body += std::string("c.drawString(72, 720, '") + line + "')\nc.showPage()\n";
  const std::string in = reportlabtest::pdf(dir, "in.pdf", body);
  if (in.empty()) GTEST_SKIP() << "reportlab is missing";
  // Without --wildcards the question mark stands for itself, and no page holds one. The quotes
  // keep the shell from expanding it.
  ToolRun plain = tvtool("find-file " + q(in) + " 'c?t'");
  ASSERT_EQ(plain.status, 0) << plain.out;
  EXPECT_NE(plain.out.find("matches: 0"), std::string::npos) << plain.out;
  ToolRun odd = tvtool("find-file " + q(in) + " 'c?t' --wildcards --odd");
  ASSERT_EQ(odd.status, 0) << odd.out;
  EXPECT_NE(odd.out.find("page 1 #1: "), std::string::npos) << odd.out;
  // The number starts again at 1 on page 3.
  EXPECT_NE(odd.out.find("page 3 #1: "), std::string::npos) << odd.out;
  EXPECT_NE(odd.out.find("matches: 2"), std::string::npos) << odd.out;
  const std::string out = dir.file("out.pdf");
  ToolRun even = tvtool("replace-file " + q(in) + " " + q(out) + " 'c?t' cot --wildcards --even");
  ASSERT_EQ(even.status, 0) << even.out;
  EXPECT_NE(even.out.find("changes: 1"), std::string::npos) << even.out;
  const std::string text = runStdout("pdftotext " + q(out) + " -").out;
  // Pages 1 and 3 also fit the pattern, so their unchanged words show that --even limits the
  // replacing too.
  EXPECT_NE(text.find("cat one"), std::string::npos) << text;
  EXPECT_NE(text.find("cot two"), std::string::npos) << text;
  EXPECT_NE(text.find("cut three"), std::string::npos) << text;
}

}  // namespace
