// Find and replace over one file without a window: a replacement writes only a file it changed
// (pdftotext sees the new text, qpdf finds it sound), leaves a file without matches as it was, copies
// it with its times into another output, and reports the errors a batch row shows.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <utility>
#include <vector>

#include "edit/reportlab_testutil.h"
#include "export/dvkbatchfile.h"
#include "analysis/runway.h"
#include "pdf_testutil.h"
#include "runtime/diag.h"
#include "runtime/ichar.h"
#include "tool_testutil.h"

namespace {

// Runs the batch find and replace over small PDFs made in a temporary folder and judges each
// result from outside the engine, with pdftotext, qpdf, file bytes and file times. The fixture
// owns one engine context that its tests pass to the calls; its destructor body frees that context
// while the scoped engine state and the folder, being members, still exist. Replacement goes
// through a helper that fills the options, or through options built in the test when a window
// size, hyperlink mode or portfolio is involved. Searches report their hits through a callback,
// which reaches the test's vectors by its user pointer.
struct BatchFiles : ::testing::Test {
  ScopedGlobal global;
  ScopedZpd zpd;
  TempDir dir;
  Runway* runway = runwayCreate(nullptr);
  ~BatchFiles() override { runwayFree(runway); }

  // Returns the path of a one-page PDF, or an empty string when it could not be made, which
  // callers turn into a skip. The text is pasted into a single-quoted Python string, so it must
  // hold no apostrophe or backslash.
  std::string line(const std::string& name, const std::string& text) {
    return reportlabtest::pdf(dir, name, "c.setFont('Helvetica', 14)\nc.drawString(72, 720, '" + text + "')\nc.showPage()\n");
  }
  static std::string text(const std::string& pdf) { return runStdout("pdftotext " + q(pdf) + " - 2>/dev/null").out; }
  // Whole seconds only, and -1 when stat fails.
  static int64_t mtime(const std::string& path) {
    struct stat st{};
    return stat(path.c_str(), &st) == 0 ? int64_t(st.st_mtim.tv_sec) : -1;
  }
  // Page numbers count from 0 and the default pair 0 and -1 covers the whole file. The option
  // texts are only pointers to the caller's literals, so they need to last just for this call.
  // Passing the same path as in and out asks for a replacement in place.
  int replace(const std::string& in, const std::string& out, const char16_t* find, const char16_t* by, int32_t* n,
              int32_t first = 0, int32_t last = -1) {
    DVKBatchOptions o;
    o.findText = reinterpret_cast<const ichar*>(find);
    o.replaceText = reinterpret_cast<const ichar*>(by);
    o.firstPage = first;
    o.lastPage = last;
    return dvkBatchReplaceFile(runway, in.c_str(), out.c_str(), &o, n);
  }
};

TEST_F(BatchFiles, ReplaceWritesOnlyAChangedFile) {
  const std::string two = line("two.pdf", "A fox and another fox"), none = line("none.pdf", "Nothing to see");
  if (two.empty() || none.empty()) GTEST_SKIP() << "reportlab is missing";
  // Dates the file back to January 2020, so that any later write would show as a present-day time.
  ASSERT_EQ(run("touch -d 2020-01-02 " + q(none)).status, 0);
  const std::string before = readFile(none);

  // Starts at -1, a value no count can have, so the 2 below must come from the call.
  int32_t n = -1;
  ASSERT_EQ(replace(two, two, u"fox", u"cat", &n), 0) << dvkErrorGetMessage();
  EXPECT_EQ(n, 2);
  EXPECT_NE(text(two).find("A cat and another cat"), std::string::npos) << text(two);
  EXPECT_EQ(run("qpdf --check " + q(two) + " >/dev/null 2>&1").status, 0);

  // No match: the file in place is not written at all.
  ASSERT_EQ(replace(none, none, u"fox", u"cat", &n), 0) << dvkErrorGetMessage();
  EXPECT_EQ(n, 0);
  // Bytes and time are both checked: a rewrite with identical content would pass the first check
  // but move the time past the limit, which lies in September 2020.
  EXPECT_EQ(readFile(none), before);
  EXPECT_LT(mtime(none), 1600000000);

  // Into another folder: the changed file is written there, the source stays; an unchanged one is
  // copied with its times.
  const std::string other = line("other.pdf", "one fox"), out = dir.file("out");
  ASSERT_EQ(run("mkdir -p " + q(out)).status, 0);
  const std::string otherBefore = readFile(other);
  // With a separate output the source must keep its bytes, so it is compared with a copy read
  // before the call.
  ASSERT_EQ(replace(other, out + "/other.pdf", u"fox", u"cat", &n), 0) << dvkErrorGetMessage();
  EXPECT_EQ(n, 1);
  EXPECT_EQ(readFile(other), otherBefore);
  EXPECT_NE(text(out + "/other.pdf").find("one cat"), std::string::npos);
  // Zero matches still have to produce the output file here, unlike the run in place above, which
  // leaves the file alone.
  ASSERT_EQ(replace(none, out + "/none.pdf", u"fox", u"dog", &n), 0) << dvkErrorGetMessage();
  EXPECT_EQ(readFile(out + "/none.pdf"), before);
  // A newly written file would carry the present time; equality with the source, still dated 2020,
  // shows that the time was carried over.
  EXPECT_EQ(mtime(out + "/none.pdf"), mtime(none));
  // No temporary file is left beside the outputs.
  EXPECT_EQ(runStdout("ls " + q(out)).out, "none.pdf\nother.pdf\n");
}

TEST_F(BatchFiles, FindListsEveryMatchWithItsPageAndPlace) {
  const std::string file = reportlabtest::pdf(dir, "pages.pdf",
                                              "c.drawString(72, 720, 'fox one fox two')\nc.showPage()\n"
                                              "c.drawString(72, 720, 'no match here')\nc.showPage()\n"
                                              "c.drawString(72, 720, 'last fox')\nc.showPage()\n");
  if (file.empty()) GTEST_SKIP() << "reportlab is missing";
  DVKBatchOptions o;
  o.findText = reinterpret_cast<const ichar*>(u"fox");
  std::vector<std::pair<int, int>> hits;
  int32_t count = 0;
  // The callback is a plain function pointer, so the lambda can capture nothing and gets the
  // vector through the user argument. Its false result lets the search go on, as the later hits
  // show.
  ASSERT_EQ(dvkBatchFindFile(
                runway, file.c_str(), &o,
                [](int32_t page, int32_t ordinal, const ichar* context, int32_t link, void* user) {
                  // A match in the page's text has no link, which is told by -1; in hyperlink mode
                  // the same argument holds a link's index.
                  EXPECT_EQ(link, -1);
                  EXPECT_NE(context[0], 0);
                  static_cast<std::vector<std::pair<int, int>>*>(user)->push_back({page, ordinal});
                  return false;
                },
                &hits, &count),
            0)
      << dvkErrorGetMessage();
  EXPECT_EQ(count, 3);
  // Pages count from 0, while the ordinal counts from 1 and starts again on each page: the two
  // matches on the first page are {0, 1} and {0, 2}, and the one on the third page is {2, 1}.
  EXPECT_EQ(hits, (std::vector<std::pair<int, int>>{{0, 1}, {0, 2}, {2, 1}}));
}

TEST_F(BatchFiles, PageWindowsEachWriteTheFileAndTheCountsAdd) {
  const std::string file = reportlabtest::pdf(dir, "three.pdf",
                                              "c.drawString(72, 720, 'fox one')\nc.showPage()\n"
                                              "c.drawString(72, 720, 'nothing')\nc.showPage()\n"
                                              "c.drawString(72, 720, 'fox two fox')\nc.showPage()\n");
  if (file.empty()) GTEST_SKIP() << "reportlab is missing";
  const std::string out = dir.file("three-out.pdf");
  DVKBatchOptions o;
  o.findText = reinterpret_cast<const ichar*>(u"fox");
  o.replaceText = reinterpret_cast<const ichar*>(u"cat");
  // One page per window makes three windows of this file, the middle one without a match. The
  // count is the sum 1 + 0 + 2 = 3.
  o.windowPages = 1;
  int32_t n = 0;
  ASSERT_EQ(dvkBatchReplaceFile(runway, file.c_str(), out.c_str(), &o, &n), 0) << dvkErrorGetMessage();
  EXPECT_EQ(n, 3);
  const std::string words = text(out);
  // The first and the last page must both be changed in the one output. If a window started again
  // from the source, the last one would bring back "fox one".
  EXPECT_NE(words.find("cat one"), std::string::npos) << words;
  EXPECT_NE(words.find("cat two cat"), std::string::npos) << words;
  EXPECT_EQ(words.find("fox"), std::string::npos) << words;
  EXPECT_NE(text(file).find("fox one"), std::string::npos);
  EXPECT_EQ(run("qpdf --check " + q(out) + " >/dev/null 2>&1").status, 0);
}

TEST_F(BatchFiles, HyperlinkModeChangesTheAddressesNotTheText) {
  const std::string file = dir.file("links.pdf");
  // The word stands both in the page text and in the link's address, so a count of 1 tells that
  // just one of the two places was searched.
  const std::string content = "BT /F1 12 Tf 72 700 Td (a fox link) Tj ET";
  // The references 2 0 R to 6 0 R depend on the objects' places in this list, counted from 1; an
  // object put in between shifts the ones after it.
  writeFile(file, makePdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                           "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 800] /Contents 4 0 R "
                           "/Resources << /Font << /F1 5 0 R >> >> /Annots [6 0 R] >>",
                           "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
                           "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
                           "<< /Type /Annot /Subtype /Link /Rect [72 690 200 715] /Border [0 0 0] "
                           "/A << /S /URI /URI (http://fox.example/den) >> >>"}));
  DVKBatchOptions o;
  o.findText = reinterpret_cast<const ichar*>(u"fox");
  o.replaceText = reinterpret_cast<const ichar*>(u"cat");
  o.hyperlinks = 1;
  int32_t count = 0;
  std::vector<int> links;
  ASSERT_EQ(dvkBatchFindFile(
                runway, file.c_str(), &o,
                [](int32_t, int32_t, const ichar*, int32_t link, void* user) {
                  static_cast<std::vector<int>*>(user)->push_back(link);
                  return false;
                },
                &links, &count),
            0)
      << dvkErrorGetMessage();
  EXPECT_EQ(count, 1);
  // The page's single link is reported as index 0, not as the -1 of a text match.
  EXPECT_EQ(links, std::vector<int>{0});
  const std::string out = dir.file("links-out.pdf");
  int32_t n = 0;
  ASSERT_EQ(dvkBatchReplaceFile(runway, file.c_str(), out.c_str(), &o, &n), 0) << dvkErrorGetMessage();
  EXPECT_EQ(n, 1);
  // The qdf form leaves streams uncompressed and puts no objects into object streams, so the
  // address can be searched for as plain bytes.
  const std::string plain = runStdout("qpdf --qdf --object-streams=disable " + q(out) + " -").out;
  EXPECT_NE(plain.find("cat.example/den"), std::string::npos);
  EXPECT_EQ(plain.find("fox.example"), std::string::npos);
  EXPECT_NE(text(out).find("a fox link"), std::string::npos) << text(out);
  EXPECT_EQ(run("qpdf --check " + q(out) + " >/dev/null 2>&1").status, 0);
}

TEST_F(BatchFiles, ErrorsAreReportedAndNothingIsWritten) {
  const std::string file = line("one.pdf", "a fox");
  if (file.empty()) GTEST_SKIP() << "reportlab is missing";
  const std::string before = readFile(file);
  int32_t n = 0;
  // A range past the file's last page.
  EXPECT_EQ(replace(file, file, u"fox", u"cat", &n, 0, 4), DVK_BATCH_ERR_RANGE);
  EXPECT_STREQ(dvkErrorGetMessage(), "Search Range exceeds the total no. of pages");
  // A file that is no PDF, and one that is not there.
  const std::string junk = dir.file("junk.pdf");
  writeFile(junk, "not a pdf at all");
  // Input and output are the same path, so a failed run that had begun writing would show in the
  // bytes compared next.
  EXPECT_NE(replace(junk, junk, u"fox", u"cat", &n), 0);
  EXPECT_EQ(readFile(junk), "not a pdf at all");
  EXPECT_NE(replace(dir.file("missing.pdf"), dir.file("missing.pdf"), u"fox", u"cat", &n), 0);
  EXPECT_EQ(replace("", "", u"fox", u"cat", &n), DVK_ERR_BAD_FILENAME);
  // Covers the refused range above, which was asked for in place on this file.
  EXPECT_EQ(readFile(file), before);
}

// A portfolio is worked member by member: its PDF members' matches are listed under their names,
// a replacement changes them in the members and the portfolio keeps its other files.
TEST_F(BatchFiles, APortfoliosPdfMembersAreSearchedAndChangedInTurn) {
  const std::string first = line("first.pdf", "A fox in the first"), second = line("second.pdf", "Two fox and fox");
  if (first.empty() || second.empty()) GTEST_SKIP() << "reportlab is missing";
  // The text file holds the searched word too, so it would raise the count or change its bytes if
  // members other than PDFs were worked on.
  const std::string notes = dir.file("notes.txt");
  writeFile(notes, "a fox in the notes\n");
  const std::string portfolio = dir.file("portfolio.pdf");
  ToolRun made = tvtool("portfolio-create " + q(portfolio) + " " + q(first) + " " + q(second) + " " + q(notes));
  ASSERT_EQ(made.status, 0) << made.out;

  DVKBatchOptions o;
  o.findText = reinterpret_cast<const ichar*>(u"fox");
  std::vector<std::string> members;
  // Called with the name of each PDF member as its turn comes. The names heard so far tell which
  // member a later hit belongs to, since a hit itself carries only a page.
  o.memberStarts = [](const char* name, void* user) { static_cast<std::vector<std::string>*>(user)->push_back(name); };
  o.user = &members;
  std::vector<std::pair<size_t, int32_t>> hits;  // the member heard last, the page
  // The hit callback has a single user pointer but needs both vectors: it reads the length of one
  // and appends to the other.
  struct Seen {
    std::vector<std::string>* members;
    std::vector<std::pair<size_t, int32_t>>* hits;
  } seen{&members, &hits};
  int32_t count = 0;
  ASSERT_EQ(dvkBatchFindFile(
                runway, portfolio.c_str(), &o,
                [](int32_t page, int32_t, const ichar*, int32_t, void* user) {
                  auto* s = static_cast<Seen*>(user);
                  s->hits->push_back({s->members->size(), page});
                  return false;
                },
                &seen, &count),
            0)
      << dvkErrorGetMessage();
  EXPECT_EQ(members, (std::vector<std::string>{"first.pdf", "second.pdf"}));
  EXPECT_EQ(count, 3);
  // The first number is how many members had been announced: one hit came during the first, two
  // during the second. The page is counted within the member, so it is 0 for both files.
  EXPECT_EQ(hits, (std::vector<std::pair<size_t, int32_t>>{{1, 0}, {2, 0}, {2, 0}}));

  const std::string out = dir.file("changed.pdf");
  int32_t n = 0;
  o.replaceText = reinterpret_cast<const ichar*>(u"cat");
  // The options are used again for the replacement, which runs without a member callback.
  o.memberStarts = nullptr;
  ASSERT_EQ(dvkBatchReplaceFile(runway, portfolio.c_str(), out.c_str(), &o, &n), 0) << dvkErrorGetMessage();
  EXPECT_EQ(n, 3);
  EXPECT_EQ(run("qpdf --check " + q(out) + " >/dev/null 2>&1").status, 0);
  // The members are taken out into a folder so that each can be read on its own.
  const std::string folder = dir.file("members");
  ASSERT_EQ(run("mkdir " + q(folder)).status, 0);
  ASSERT_EQ(tvtool("portfolio-export " + q(out) + " " + q(folder)).status, 0);
  EXPECT_NE(text(folder + "/first.pdf").find("A cat in the first"), std::string::npos) << text(folder + "/first.pdf");
  EXPECT_NE(text(folder + "/second.pdf").find("Two cat and cat"), std::string::npos) << text(folder + "/second.pdf");
  EXPECT_EQ(readFile(folder + "/notes.txt"), "a fox in the notes\n");
  // Nothing to change: the portfolio in place is not written.
  const std::string before = readFile(out);
  // The notes still contain the word, yet the count is 0, because the PDF members have none left.
  ASSERT_EQ(dvkBatchReplaceFile(runway, out.c_str(), out.c_str(), &o, &n), 0) << dvkErrorGetMessage();
  EXPECT_EQ(n, 0);
  EXPECT_EQ(readFile(out), before);
}

}  // namespace
