// Files cut short, as a download that stopped: a 23-page document cut at 70 % opens with the pages
// whose objects survive, in their order, says that it was repaired, and has at least as many pages
// as qpdf, mutool and pdfinfo recover from the same file.
#include <gtest/gtest.h>

#include <string>

#include "tool_testutil.h"

namespace {

constexpr int kPages = 23;

int pdfinfoPages(const std::string& file) {
  ToolRun r = runStdout("pdfinfo " + q(file) + " 2>/dev/null");
  size_t at = r.out.find("Pages:");
  return at == std::string::npos ? -1 : std::stoi(r.out.substr(at + 6));
}

int mutoolPages(const std::string& file) {
  ToolRun r = runStdout("mutool info " + q(file) + " 2>/dev/null");
  size_t at = r.out.find("Pages:");
  return at == std::string::npos ? -1 : std::stoi(r.out.substr(at + 6));
}

// The first part of a file, cut at percent of its length.
std::string cutFile(const TempDir& dir, const std::string& file, int percent) {
  std::string bytes = readFile(file);
  std::string out = dir.file("cut-" + std::to_string(percent) + ".pdf");
  writeFile(out, bytes.substr(0, bytes.size() * size_t(percent) / 100));
  return out;
}

TEST(TruncatedFiles, PagesThatSurviveAreRecoveredAndTheRepairIsReported) {
  if (!have("qpdf") || !have("mutool") || !have("pdfinfo")) GTEST_SKIP() << "qpdf, mutool and pdfinfo are needed";
  // reportlab writes the page objects first and their contents, fonts, catalog, page tree and
  // cross-reference table after them: the cut leaves the pages without their tree (and blank).
  // Ghostscript writes everything but the cross-reference table and trailer before the cut.
  struct Case {
    const char* producer;
    bool textSurvives;
  };
  for (const Case& c : {Case{"reportlab-ttf", false}, Case{"ghostscript", true}}) {
    const char* producer = c.producer;
    SCOPED_TRACE(producer);
    TempDir dir;
    std::string whole = dir.file("whole.pdf");
    ToolRun made = run("/usr/bin/python3 " + q(testFile("tools/text_producers.py")) + " " + producer + " " + q(whole) +
                       " " + std::to_string(kPages));
    if (made.status == 77) GTEST_SKIP() << producer << " is not installed";
    ASSERT_EQ(made.status, 0) << made.out;
    ToolRun info = tvtool("info " + q(whole));
    ASSERT_EQ(info.status, 0) << info.out;
    EXPECT_NE(info.out.find("pages: 23\n"), std::string::npos) << info.out;
    EXPECT_NE(info.out.find("repaired: no\n"), std::string::npos) << info.out;

    std::string cut = cutFile(dir, whole, 70);
    info = tvtool("info " + q(cut));
    ASSERT_EQ(info.status, 0) << info.out;
    EXPECT_NE(info.out.find("pages: 23\n"), std::string::npos) << info.out;
    EXPECT_NE(info.out.find("repaired: yes\n"), std::string::npos) << info.out;
    for (int peer : {qpdfPages(cut), mutoolPages(cut), pdfinfoPages(cut)}) EXPECT_LE(peer, kPages);

    // The pages keep their order: each shows what the same page of the whole file shows.
    for (int page : {1, 12, 23}) {
      if (!c.textSurvives) break;
      ToolRun ours = tvtool("text " + q(cut) + " " + std::to_string(page));
      ToolRun theirs = tvtool("text " + q(whole) + " " + std::to_string(page));
      EXPECT_EQ(ours.status, 0) << ours.out;
      EXPECT_FALSE(theirs.out.empty());
      EXPECT_EQ(ours.out, theirs.out) << "page " << page;
    }
  }
}

}  // namespace
