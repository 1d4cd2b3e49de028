// tvtool outline and outline-edit judged by outside readers: the bookmarks of pdflatex's and
// reportlab's files (tools/outline_producers.py) read as qpdf and mutool read them, edits give
// files qpdf passes whose links agree (tools/outline_qpdf.py), and outlines that loop or lie end
// in bounded time with the engine's error.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "pdf_bytes_testutil.h"
#include "tool_testutil.h"

namespace {

constexpr const char* kPython = "/usr/bin/python3";

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// mutool's outline as "LEVEL<tab>TITLE<tab>PAGE" lines: a mark, one tab more than the level, the
// title in quotes and "#page=N..." after it.
std::vector<std::string> mutoolOutline(const std::string& file) {
  ToolRun r = runStdout("mutool show " + q(file) + " outline 2>/dev/null");
  std::vector<std::string> out;
  for (const std::string& line : lines(r.out)) {
    size_t tabs = 1;
    while (tabs < line.size() && line[tabs] == '\t') tabs++;
    size_t open = line.find('"'), close = line.rfind('"');
    size_t page = line.find("#page=");
    if (open == std::string::npos || close <= open) continue;
    std::string number = page == std::string::npos ? "-" : line.substr(page + 6, line.find_first_not_of("0123456789", page + 6) - page - 6);
    out.push_back(std::to_string(tabs - 2) + "\t" + line.substr(open + 1, close - open - 1) + "\t" + number);
  }
  return out;
}

// qpdf's outline lines and its verdict on the links (the last line).
std::vector<std::string> qpdfOutline(const TempDir& dir, const std::string& file) {
  return lines(pythonOnQpdfJson(dir, "outline", testFile("tools/outline_qpdf.py"), file));
}

class ToolOutline : public ::testing::Test {
 protected:
  static TempDir* files;
  static void SetUpTestSuite() { files = new TempDir; }
  static void TearDownTestSuite() {
    delete files;
    files = nullptr;
  }
  // The producer's file, made once; "" with the reason in *skip when it is not installed.
  static std::string produced(const std::string& producer, std::string* skip) {
    std::string out = files->file(producer + ".pdf");
    if (exists(out)) return out;
    ToolRun r = run(std::string(kPython) + " " + q(testFile("tools/outline_producers.py")) + " " + producer + " " + q(out));
    if (r.status == 77) {
      *skip = r.out;
      return "";
    }
    EXPECT_EQ(r.status, 0) << producer << ": " << r.out;
    return r.status == 0 ? out : "";
  }
  TempDir dir;
};
TempDir* ToolOutline::files = nullptr;

TEST_F(ToolOutline, ReadsAsQpdfAndMutoolDo) {
  int judged = 0;
  for (const char* producer : {"pdflatex", "reportlab"}) {
    SCOPED_TRACE(producer);
    std::string skip;
    const std::string file = produced(producer, &skip);
    if (file.empty()) continue;
    ToolRun r = tvtool("outline " + q(file));
    ASSERT_EQ(r.status, 0) << r.out;
    const std::vector<std::string> ours = lines(r.out);
    EXPECT_GE(ours.size(), 6u) << r.out;
    EXPECT_EQ(ours, mutoolOutline(file));
    // qpdf names the same titles at the same levels, and the same page wherever it finds one.
    std::vector<std::string> theirs = qpdfOutline(dir, file);
    ASSERT_FALSE(theirs.empty());
    theirs.pop_back();
    ASSERT_EQ(theirs.size(), ours.size());
    for (size_t i = 0; i < ours.size(); i++) {
      if (theirs[i].substr(theirs[i].rfind('\t')) == "\t?") {
        EXPECT_EQ(ours[i].substr(0, ours[i].rfind('\t')), theirs[i].substr(0, theirs[i].rfind('\t')));
      } else {
        EXPECT_EQ(ours[i], theirs[i]);
      }
    }
    judged++;
  }
  if (judged == 0) GTEST_SKIP() << "neither pdflatex nor reportlab is installed";
}

TEST_F(ToolOutline, EditsGiveAnOutlineReadersAgreeWith) {
  std::string skip;
  const std::string file = produced("pdflatex", &skip);
  if (file.empty()) GTEST_SKIP() << skip;
  const std::string out = dir.file("edited.pdf");
  ToolRun r = tvtool("outline-edit " + q(file) + " " + q(out) +
                     " append 'Anhang \xc3\x9c' 4"     // a new last top-level item
                     " add-child 5 Extra 1"             // a child of it
                     " rename 1.1 Hintergrund"          // a title beyond ASCII stays right
                     " move 2 into 1"                   // Methods with its children into Introduction
                     " move 4.1 after 1"                // Extra up to the top level, after Introduction
                     " delete 1.1.1"                    // Deep part
                     " move 1.2.2 after 1.2.1");        // Runs after Setup: where it was
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(run("qpdf --check " + q(out)).status, 0);
  const std::vector<std::string> expected = {
      "0\tIntroduction\t1",
      "1\tHintergrund\t1",
      "1\tMethods and M\xc3\xb6glichkeiten\t2",
      "2\tSetup\t2",
      "2\tRuns\t3",
      "3\tFirst run\t3",
      "3\tSecond run\t3",
      "0\tExtra\t1",
      "0\tResults\t4",
      "0\tConclusion\t4",
      "0\tAnhang \xc3\x9c\t4",
  };
  EXPECT_EQ(lines(tvtool("outline " + q(out)).out), expected);
  EXPECT_EQ(mutoolOutline(out), expected);
  std::vector<std::string> theirs = qpdfOutline(dir, out);
  ASSERT_FALSE(theirs.empty());
  EXPECT_EQ(theirs.back(), "links agree");

  // Deleting every top-level item leaves no outline at all.
  const std::string bare = dir.file("bare.pdf");
  r = tvtool("outline-edit " + q(out) + " " + q(bare) + " delete 1 delete 1 delete 1 delete 1 delete 1");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(tvtool("outline " + q(bare)).out, "");
  EXPECT_EQ(run("qpdf --check " + q(bare)).status, 0);
  EXPECT_EQ(qpdfOutline(dir, bare).back(), "links agree");
}

TEST_F(ToolOutline, StepsThatNameNothingAreUsageErrors) {
  const std::string file = dir.file("plain.pdf");
  writeFile(file, makePdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                           "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>"}));
  const std::string out = dir.file("out.pdf");
  for (const char* steps : {"rename 1 x", "append x 2", "append x", "move 1 beside 2", "shuffle 1"}) {
    SCOPED_TRACE(steps);
    EXPECT_EQ(tvtool("outline-edit " + q(file) + " " + q(out) + " " + steps).status, 2);
  }
  ToolRun r = tvtool("outline-edit " + q(file) + " " + q(out) + " append First 1 append Second 1 move 1 into 2");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(tvtool("outline " + q(out)).out, "0\tSecond\t1\n1\tFirst\t1\n");
  // A bookmark cannot go inside itself: the engine refuses and nothing is written.
  const std::string refused = dir.file("refused.pdf");
  r = tvtool("outline-edit " + q(out) + " " + q(refused) + " move 1 into 1.1");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("error 24"), std::string::npos) << r.out;
  EXPECT_FALSE(exists(refused));
}

TEST_F(ToolOutline, HostileOutlinesEndWithTheEnginesError) {
  const std::string head = "<< /Type /Catalog /Pages 2 0 R /Outlines 4 0 R >>";
  const std::string pages = "<< /Type /Pages /Kids [3 0 R] /Count 1 >>";
  const std::string page = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>";
  struct Case {
    const char* what;
    std::vector<std::string> items;  // objects 4 (the root) and on
    int status;
    std::string printed;
  } cases[] = {
      {"Next leads back",
       {"<< /First 5 0 R /Last 6 0 R /Count 2 >>", "<< /Title (a) /Parent 4 0 R /Next 6 0 R /Dest [3 0 R /Fit] >>",
        "<< /Title (b) /Parent 4 0 R /Prev 5 0 R /Next 5 0 R >>"},
       1, "0\ta\t1\n0\tb\t-\n"},
      {"First leads to an ancestor",
       {"<< /First 5 0 R /Last 5 0 R /Count 5 >>", "<< /Title (a) /Parent 4 0 R /First 4 0 R /Last 4 0 R >>"}, 1,
       "0\ta\t-\n"},
      {"Count wrong, titles not strings, destinations pointing nowhere",
       {"<< /First 5 0 R /Last 6 0 R /Count -100 >>",
        "<< /Title 7 /Parent 4 0 R /Next 6 0 R /Count 2147483647 /Dest [99 0 R /Fit] >>",
        "<< /Title (b\\nc) /Parent 4 0 R /Prev 5 0 R /A << /S /GoTo /D (nowhere) >> >>"},
       0, "0\t\t-\n0\tb c\t-\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> objects = {head, pages, page};
    objects.insert(objects.end(), c.items.begin(), c.items.end());
    const std::string file = dir.file("hostile.pdf");
    writeFile(file, makePdf(objects));
    ToolRun r = runStdout(taveloBinDir() + "/tvtool outline " + q(file) + " 2>" + q(dir.file("err.txt")));
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, c.printed);
    if (c.status) {
      EXPECT_NE(readFile(dir.file("err.txt")).find("error 42: Outline loop"), std::string::npos);
    }
    // Editing such an outline ends too, with a file or with the engine's error.
    ToolRun edit = tvtool("outline-edit " + q(file) + " " + q(dir.file("edited.pdf")) + " append new 1 delete 1");
    EXPECT_TRUE(edit.status == 0 || edit.status == 1) << edit.out;
  }
}

}  // namespace
