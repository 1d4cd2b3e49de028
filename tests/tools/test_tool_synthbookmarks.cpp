// tvtool synth-bookmarks judged by qpdf: a pdflatex document whose outline qpdf took away gets back
// its section titles on their pages, nested by heading size, without its running heads; a font
// filter that no heading uses finds none and leaves the file's outline alone; wrong arguments are
// usage errors.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "tool_testutil.h"

namespace {

struct Item {
  int level;
  std::string title;
  std::string page;
};

// qpdf's outline of the file (tools/outline_qpdf.py), the verdict on its links last in *verdict.
std::vector<Item> outlineOf(const TempDir& dir, const std::string& file, std::string* verdict) {
  std::istringstream in(pythonOnQpdfJson(dir, "outline", testFile("tools/outline_qpdf.py"), file));
  std::vector<Item> items;
  for (std::string line; std::getline(in, line);) {
    size_t a = line.find('\t'), b = line.rfind('\t');
    if (a == std::string::npos || b == a) {
      *verdict = line;
      continue;
    }
    items.push_back({std::stoi(line.substr(0, a)), line.substr(a + 1, b - a - 1), line.substr(b + 1)});
  }
  return items;
}

// mutool's outline (it follows pdflatex's named destinations, which qpdf does not): a mark, one tab
// more than the level, the title in quotes and "#page=N..." after it.
std::vector<Item> mutoolOutline(const std::string& file) {
  std::istringstream in(runStdout("mutool show " + q(file) + " outline 2>/dev/null").out);
  std::vector<Item> items;
  for (std::string line; std::getline(in, line);) {
    size_t tabs = 1;
    while (tabs < line.size() && line[tabs] == '\t') tabs++;
    size_t open = line.find('"'), close = line.rfind('"'), page = line.find("#page=");
    if (open == std::string::npos || close <= open || page == std::string::npos) continue;
    items.push_back({int(tabs) - 2, line.substr(open + 1, close - open - 1),
                     line.substr(page + 6, line.find_first_not_of("0123456789", page + 6) - page - 6)});
  }
  return items;
}

class ToolSynthBookmarks : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* tool : {"qpdf", "pdflatex", "mutool"})
      if (!have(tool)) GTEST_SKIP() << tool << " is needed";
    ToolRun r = run("/usr/bin/python3 " + q(testFile("tools/synth_bookmark_files.py")) + " make " + q(original));
    if (r.status == 77) GTEST_SKIP() << r.out;
    ASSERT_EQ(r.status, 0) << r.out;
    ASSERT_EQ(run("qpdf --empty --pages " + q(original) + " -- " + q(plain)).status, 0);
  }
  TempDir dir;
  std::string original = dir.file("garden.pdf");
  std::string plain = dir.file("plain.pdf");
};

}  // namespace

TEST_F(ToolSynthBookmarks, TheSectionTitlesComeBackOnTheirPagesNestedByHeadingSize) {
  std::string verdict;
  const std::vector<Item> wanted = mutoolOutline(original);
  ASSERT_GE(wanted.size(), 8u);
  ASSERT_TRUE(outlineOf(dir, plain, &verdict).empty());
  const std::string out = dir.file("out.pdf");
  ToolRun r = tvtool("synth-bookmarks " + q(plain) + " " + q(out));
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(run("qpdf --check " + q(out)).status, 0);
  verdict.clear();
  const std::vector<Item> ours = outlineOf(dir, out, &verdict);
  EXPECT_EQ(verdict, "links agree");
  // pdflatex's outline titles lack the section numbers that the headings show.
  size_t found = 0;
  for (const Item& want : wanted) {
    for (const Item& got : ours) {
      const bool ends = got.title.size() >= want.title.size() &&
                        got.title.compare(got.title.size() - want.title.size(), want.title.size(), want.title) == 0;
      if (!ends || got.page != want.page) continue;
      EXPECT_EQ(got.level, want.level) << want.title;
      found++;
      break;
    }
  }
  EXPECT_GE(found * 10, wanted.size() * 8) << r.out;
  // Nothing but headings: no running head (the section's name in small capitals over each page)
  // and no page number.
  EXPECT_LE(ours.size(), wanted.size()) << r.out;
  EXPECT_NE(r.out.find("bookmarks: " + std::to_string(ours.size()) + "\n"), std::string::npos) << r.out;
}

TEST_F(ToolSynthBookmarks, AFontFilterThatNoHeadingUsesFindsNoneAndKeepsTheOutline) {
  const std::string out = dir.file("out.pdf");
  ToolRun r = tvtool("synth-bookmarks " + q(original) + " " + q(out) + " --font NoSuchFont");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("bookmarks: 0\n"), std::string::npos) << r.out;
  std::string verdict;
  EXPECT_EQ(outlineOf(dir, out, &verdict).size(), outlineOf(dir, original, &verdict).size());

  for (const std::string& args : {std::string("synth-bookmarks ") + q(plain), std::string("synth-bookmarks ") + q(plain) + " " + q(out) + " x"}) {
    SCOPED_TRACE(args);
    EXPECT_EQ(tvtool(args).status, 2);
  }
  EXPECT_EQ(tvtool("synth-bookmarks " + q(dir.file("none.pdf")) + " " + q(dir.file("o.pdf"))).status, 1);
}
