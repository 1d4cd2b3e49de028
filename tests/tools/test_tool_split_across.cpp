// tvtool split and tvtool across on hand-written files, judged by the outside readers: a split
// gives files of the right page runs and never counts a part it could not write, parts of no pages
// are refused before anything is written; objects copied across pages stand on every chosen page,
// deleting across pages takes them off the chosen pages alone.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pdf_bytes_testutil.h"
#include "render/render_testutil.h"
#include "tool_testutil.h"

namespace {

using namespace rendertest;

// Pages with "Body N" at the top; page 1 also has "Stamp" and a blue box near the bottom.
std::string pagesPdf(int count) {
  std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>"};
  std::string kids;
  for (int i = 0; i < count; i++) kids += std::to_string(4 + 2 * i) + " 0 R ";
  objects.push_back("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(count) + " >>");
  objects.push_back("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
  for (int i = 0; i < count; i++) {
    std::string content = "BT /F1 14 Tf 100 700 Td (Body " + std::to_string(i + 1) + ") Tj ET";
    if (i == 0) content += " BT /F1 14 Tf 400 80 Td (Stamp) Tj ET 0 0 1 rg 400 100 50 30 re f";
    objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 3 0 R >> >> "
                      "/Contents " + std::to_string(5 + 2 * i) + " 0 R >>");
    objects.push_back("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream");
  }
  return makePdf(objects);
}

std::string pageText(const std::string& file, int page) {
  const std::string n = std::to_string(page);
  return runStdout("pdftotext -f " + n + " -l " + n + " " + q(file) + " -").out;
}

int pageCount(const std::string& file) {
  const ToolRun r = runStdout("pdfinfo " + q(file) + " | sed -n 's/^Pages: *//p'");
  return r.status == 0 && !r.out.empty() ? std::stoi(r.out) : -1;
}

class ToolSplitAcross : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* tool : {"pdfinfo", "pdftotext", "qpdf"})
      if (!have(tool)) GTEST_SKIP() << tool << " is needed";
  }
  TempDir dir;
};

TEST_F(ToolSplitAcross, TenPagesByThreeGiveFourFilesAndTheLastTakesTheRest) {
  const std::string in = dir.file("ten.pdf");
  writeFile(in, pagesPdf(10));
  const std::string folder = dir.file("parts");
  ASSERT_EQ(run("mkdir " + q(folder)).status, 0);
  const ToolRun r = tvtool("split " + q(in) + " " + q(folder) + " 3");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("parts: 4"), std::string::npos) << r.out;
  const struct {
    const char* name;
    int pages;
    const char* firstText;
  } parts[] = {{"ten-001-003.pdf", 3, "Body 1"}, {"ten-004-006.pdf", 3, "Body 4"},
               {"ten-007-009.pdf", 3, "Body 7"}, {"ten-010-010.pdf", 1, "Body 10"}};
  for (const auto& part : parts) {
    const std::string file = folder + "/" + part.name;
    EXPECT_EQ(pageCount(file), part.pages) << part.name;
    EXPECT_NE(pageText(file, 1).find(part.firstText), std::string::npos) << part.name;
    EXPECT_EQ(run("qpdf --check " + q(file)).status, 0) << part.name;
  }
  EXPECT_EQ(run("ls " + q(folder) + " | wc -l").out, "4\n");
}

TEST_F(ToolSplitAcross, PartsOfNoPagesAreRefusedAndAPartNotWrittenIsNotCounted) {
  const std::string in = dir.file("ten.pdf");
  writeFile(in, pagesPdf(10));
  const std::string folder = dir.file("parts");
  ASSERT_EQ(run("mkdir " + q(folder)).status, 0);
  for (const char* perPart : {"0", "-2"}) {
    const ToolRun r = tvtool("split " + q(in) + " " + q(folder) + " " + perPart);
    EXPECT_EQ(r.status, 1) << perPart << r.out;
    EXPECT_NE(r.out.find("error 24"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("parts: 0"), std::string::npos) << r.out;
  }
  EXPECT_EQ(run("ls " + q(folder) + " | wc -l").out, "0\n");
  // A folder that is not there: the first part fails, the split ends, and nothing is counted.
  const ToolRun missing = tvtool("split " + q(in) + " " + q(dir.file("nowhere")) + " 4");
  EXPECT_EQ(missing.status, 1) << missing.out;
  EXPECT_NE(missing.out.find("parts: 0"), std::string::npos) << missing.out;
}

TEST_F(ToolSplitAcross, ObjectsCopiedAcrossStandOnEveryChosenPageAndDeletingAcrossTakesThemOff) {
  const std::string in = dir.file("five.pdf");
  const std::string cloned = dir.file("cloned.pdf");
  const std::string deleted = dir.file("deleted.pdf");
  writeFile(in, pagesPdf(5));
  // The box around the stamp and its blue box on page 1.
  const std::string box = " 1 390 70 460 140 ";
  ToolRun r = tvtool("across " + q(in) + " " + q(cloned) + box + "2-4 --clone");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("selected: 2"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("pages: 3\n"), std::string::npos) << r.out;
  for (int page = 1; page <= 5; page++) {
    const std::string text = pageText(cloned, page);
    EXPECT_NE(text.find("Body " + std::to_string(page)), std::string::npos) << page << text;
    EXPECT_EQ(text.find("Stamp") != std::string::npos, page <= 4) << page << text;
  }
  EXPECT_EQ(run("qpdf --check " + q(cloned)).status, 0);

  r = tvtool("across " + q(cloned) + " " + q(deleted) + box + "2-5 --delete --even");
  ASSERT_EQ(r.status, 0) << r.out;
  for (int page = 1; page <= 5; page++) {
    const std::string text = pageText(deleted, page);
    EXPECT_NE(text.find("Body " + std::to_string(page)), std::string::npos) << page << text;
    EXPECT_EQ(text.find("Stamp") != std::string::npos, page == 1 || page == 3) << page << text;
  }
  EXPECT_EQ(run("qpdf --check " + q(deleted)).status, 0);
}

// The source page inside the range gets a second copy unless what lies there is deleted first:
// counted in the page's uncompressed contents, where pdftotext would show overlapping copies once.
TEST_F(ToolSplitAcross, TheSourcePageGetsASecondCopyUnlessObjectsAreDeletedFirst) {
  const std::string in = dir.file("five.pdf");
  writeFile(in, pagesPdf(5));
  for (const bool deleteFirst : {false, true}) {
    const std::string out = dir.file(deleteFirst ? "first.pdf" : "twice.pdf");
    const std::string qdf = out + ".qdf";
    const ToolRun r = tvtool("across " + q(in) + " " + q(out) + " 1 390 70 460 140 1-2 --clone" +
                             (deleteFirst ? " --delete-first" : ""));
    ASSERT_EQ(r.status, 0) << r.out;
    ASSERT_EQ(run("qpdf --qdf --object-streams=disable --pages " + q(out) + " 1 -- " + q(out) + " " + q(qdf)).status, 0);
    const std::string page1 = readFile(qdf);
    size_t boxes = 0;
    for (size_t at = page1.find(" re"); at != std::string::npos; at = page1.find(" re", at + 1)) boxes++;
    EXPECT_EQ(boxes, deleteFirst ? 1u : 2u) << deleteFirst;
  }
}

// Cloning in batches of two pages, the file written and read again between them, gives every page
// the copy where one run without batches puts it: each page draws as it does there.
TEST_F(ToolSplitAcross, ACloneInBatchesPutsTheCopiesWhereOneRunPutsThem) {
  if (!have("pdftoppm")) GTEST_SKIP() << "pdftoppm is needed";
  const std::string in = dir.file("five.pdf");
  const std::string whole = dir.file("whole.pdf");
  const std::string batched = dir.file("batched.pdf");
  writeFile(in, pagesPdf(5));
  const std::string box = " 1 390 70 460 140 2-5 --clone";
  ToolRun r = tvtool("across " + q(in) + " " + q(whole) + box);
  ASSERT_EQ(r.status, 0) << r.out;
  r = tvtool("across " + q(in) + " " + q(batched) + box + " --batch 2");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("pages: 4\nbatches: 2\n"), std::string::npos) << r.out;
  EXPECT_EQ(run("qpdf --check " + q(batched)).status, 0);
  for (int page = 1; page <= 5; page++) {
    const std::string text = pageText(batched, page);
    EXPECT_NE(text.find("Body " + std::to_string(page)), std::string::npos) << page << text;
    EXPECT_NE(text.find("Stamp"), std::string::npos) << page << text;
    const std::string a = dir.file("whole-" + std::to_string(page) + ".png");
    const std::string b = dir.file("batched-" + std::to_string(page) + ".png");
    ASSERT_EQ(renderPoppler(whole, page, 72, a).status, 0);
    ASSERT_EQ(renderPoppler(batched, page, 72, b).status, 0);
    const Agreement same = compare(a, b);
    EXPECT_TRUE(meetsBounds(same, 40.0, 0.999)) << page << ": " << same;
  }
  // Nothing selected: no page changes, and no batch runs.
  r = tvtool("across " + q(in) + " " + q(batched) + " 1 0 0 10 10 2-5 --clone --batch 2");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("pages: 0\nbatches: 0\n"), std::string::npos) << r.out;
  EXPECT_EQ(pageText(batched, 3).find("Stamp"), std::string::npos);
}

// A page-number footer cloned from page 1 reads each page's own number there, not page 1's, once:
// the copy and the page's own footer give way to the page's new one (also where everything in the
// copy's place was deleted first, and in batches).
TEST_F(ToolSplitAcross, AClonedFooterReadsTheNumberOfThePageItIsOn) {
  const std::string in = dir.file("three.pdf");
  const std::string stamped = dir.file("stamped.pdf");
  writeFile(in, pagesPdf(3));
  ToolRun r = tvtool("stamp " + q(in) + " " + q(stamped) + " --footer 'Page [PAGENUM] of [PAGECOUNT]'");
  ASSERT_EQ(r.status, 0) << r.out;
  const struct {
    const char* options;
    bool bodyKept;  // the footer's form spans the page: deleting in its place takes the page's text
  } cases[] = {{"--clone", true}, {"--clone --delete-first", false}, {"--clone --batch 1", true}};
  for (const auto& c : cases) {
    const std::string out = dir.file("cloned.pdf");
    r = tvtool("across " + q(stamped) + " " + q(out) + " 1 0 0 612 60 2-3 " + c.options);
    ASSERT_EQ(r.status, 0) << c.options << r.out;
    EXPECT_EQ(run("qpdf --check " + q(out)).status, 0) << c.options;
    for (int page = 1; page <= 3; page++) {
      const std::string text = pageText(out, page);
      const std::string footer = "Page " + std::to_string(page) + " of 3";
      EXPECT_NE(text.find(footer), std::string::npos) << c.options << " page " << page << ": " << text;
      EXPECT_EQ(text.find("Page 1 of 3"), page == 1 ? text.find(footer) : std::string::npos)
          << c.options << " page " << page << ": " << text;
      EXPECT_EQ(text.find("Body " + std::to_string(page)) != std::string::npos, page == 1 || c.bodyKept)
          << c.options << " page " << page << ": " << text;
    }
  }
}

TEST_F(ToolSplitAcross, AcrossRefusesUnclearModes) {
  const std::string in = dir.file("five.pdf");
  writeFile(in, pagesPdf(5));
  for (const char* options : {"", "--clone --delete", "--delete --delete-first", "--clone --odd --even",
                              "--delete --batch 2", "--clone --batch 0"}) {
    const ToolRun r = tvtool("across " + q(in) + " " + q(dir.file("x.pdf")) + " 1 0 0 10 10 1-2 " + options);
    EXPECT_EQ(r.status, 2) << options << r.out;
  }
  EXPECT_FALSE(exists(dir.file("x.pdf")));
}

}  // namespace
