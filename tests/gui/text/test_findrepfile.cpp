// The rules of the many-files find and replace: where a file is written, which names a folder walk
// takes, how the counters follow a deleted row, and what Setup Folders says about an empty folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "gui/text/findrepfiledlg.h"
#include "gui/text/setupfoldersdlg.h"
#include "tool_testutil.h"

namespace {

TEST(FindRepFileRules, PathsOfAFile) {
  EXPECT_EQ(BatchFileName("/home/u/docs/a.pdf"), "a.pdf");
  EXPECT_EQ(BatchFileName("C:\\docs\\b.pdf"), "b.pdf");
  EXPECT_EQ(BatchFileName("plain.pdf"), "plain.pdf");
  // Without a processed folder the source is overwritten.
  EXPECT_EQ(BatchOutputPath("", "/in/a.pdf"), "/in/a.pdf");
  EXPECT_EQ(BatchOutputPath("/out", "/in/a.pdf"), "/out/a.pdf");
  EXPECT_EQ(BatchOutputPath("/out/", "/in/a.pdf"), "/out/a.pdf");
  EXPECT_EQ(BatchErrorPath("", "/in/a.pdf"), "");
  EXPECT_EQ(BatchErrorPath("/err", "/in/a.pdf"), "/err/a.pdf");
  EXPECT_TRUE(BatchResultIsSuccess(0));
  EXPECT_TRUE(BatchResultIsSuccess(34));
  EXPECT_FALSE(BatchResultIsSuccess(31));
}

// The range link's choice is what every file of a run is searched over; the scopes that need a
// window's selection or page search a file whole, and only the whole-file scopes keep even or odd.
TEST(FindRepFileRules, TheRangeLinkGivesThePagesOfEveryFile) {
  struct Case {
    int kind, oddEven, from, to;
    int32_t first, last, restriction;
  };
  for (const Case& c : std::vector<Case>{
           {SEARCH_DOCUMENT, RESTRICT_NONE, 1, 1, 0, -1, 0},
           {SEARCH_DOCUMENT, RESTRICT_EVEN, 1, 1, 0, -1, 1},
           {SEARCH_PAGE_RANGE, RESTRICT_NONE, 2, 3, 1, 2, 0},
           {SEARCH_PAGE_RANGE, RESTRICT_ODD, 1, 400, 0, 399, 2},
           {SEARCH_PAGE_RANGE, RESTRICT_NONE, 5, 5, 4, 4, 0},
           {SEARCH_PAGE, RESTRICT_EVEN, 7, 9, 0, -1, 0},
           {SEARCH_SELECTION, RESTRICT_NONE, 2, 3, 0, -1, 0},
           {SEARCH_STORY, RESTRICT_ODD, 2, 3, 0, -1, 0},
       }) {
    FindSearchRange range;
    range.kind = c.kind;
    range.oddEven = c.oddEven;
    range.from = c.from;
    range.to = c.to;
    int32_t first = -7, last = -7, restriction = -7;
    BatchPageRange(range, &first, &last, &restriction);
    EXPECT_EQ(first, c.first) << c.kind << " " << c.from;
    EXPECT_EQ(last, c.last) << c.kind << " " << c.to;
    EXPECT_EQ(restriction, c.restriction) << c.kind << " " << c.oddEven;
  }
}

TEST(FindRepFileRules, FolderWalkTakesPdfFilesOfEveryLevel) {
  for (auto [name, taken] : std::vector<std::pair<const char*, bool>>{
           {"a.pdf", true}, {"B.PDF", true}, {"c.Pdf", true}, {".hidden.pdf", false}, {"notes.txt", false},
           {"pdf", false}, {".pdf", false}, {"x.pdfx", false}})
    EXPECT_EQ(BatchTakesName(name), taken) << name;

  TempDir dir;
  const std::string root = dir.file("tree");
  ASSERT_EQ(run("mkdir -p " + q(root + "/sub/deeper") + " " + q(root + "/.secret")).status, 0);
  for (const char* f : {"/top.pdf", "/sub/MID.PDF", "/sub/deeper/low.pdf", "/sub/readme.txt", "/.secret/in.pdf",
                        "/sub/.dot.pdf"})
    writeFile(root + f, "%PDF-1.4\n");
  // A link back up the tree must not make the walk go round.
  ASSERT_EQ(run("ln -s .. " + q(root + "/sub/up")).status, 0);
  std::vector<std::string> files;
  BatchFolderFiles(root, &files);
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, (std::vector<std::string>{root + "/sub/MID.PDF", root + "/sub/deeper/low.pdf", root + "/top.pdf"}));
  files.clear();
  BatchFolderFiles(dir.file("absent"), &files);
  EXPECT_TRUE(files.empty());
}

TEST(FindRepFileRules, CountersFollowADeletedRow) {
  struct Case {
    const char* status;
    BatchCounters after;
  } const cases[] = {
      // total, processed, failed, errors, unprocessed
      {kBatchProcessed, {4, 1, 1, 1, 3}},
      {kBatchFailed, {4, 2, 0, 1, 2}},
      {kBatchError, {4, 2, 1, 0, 2}},
      {kBatchNotProcessed, {4, 2, 1, 1, 2}},
      {"", {4, 2, 1, 1, 2}},
  };
  for (const Case& c : cases) {
    BatchCounters counters{5, 2, 1, 1, 3};
    counters.RemoveRow(c.status);
    EXPECT_EQ(counters.total, c.after.total) << c.status;
    EXPECT_EQ(counters.processed, c.after.processed) << c.status;
    EXPECT_EQ(counters.failed, c.after.failed) << c.status;
    EXPECT_EQ(counters.errors, c.after.errors) << c.status;
    EXPECT_EQ(counters.unprocessed, c.after.unprocessed) << c.status;
  }
  EXPECT_EQ(BatchStatusColour(kBatchProcessed), wxColour(0, 139, 0));
  EXPECT_EQ(BatchStatusColour(kBatchError), wxColour(255, 0, 0));
  EXPECT_EQ(BatchStatusColour(kBatchFailed), wxColour(255, 0, 0));
  EXPECT_EQ(BatchStatusColour(kBatchNotProcessed), *wxBLACK);
}

TEST(FindRepFileRules, SetupFoldersWantsAFolderForACheckedOption) {
  EXPECT_EQ(SetupFoldersEmptyMessage(true, true, ""), "Please choose a location for your processed files.");
  EXPECT_EQ(SetupFoldersEmptyMessage(false, true, ""), "Please select a location to move the Error Files");
  EXPECT_EQ(SetupFoldersEmptyMessage(true, true, "/out"), "");
  EXPECT_EQ(SetupFoldersEmptyMessage(false, false, ""), "");
  EXPECT_EQ(SetupFoldersCreateQuestion("/x/y"), "Folder: \"/x/y\"\ndoes not exist.\n\nWould you like to create it now?");
}

}  // namespace
