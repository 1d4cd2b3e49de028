// Font subsetting on files of real producers: ghostscript's Type 1C fonts, Noto Sans CJK's whole
// CFF program as a CIDFontType0 font, and a LibreOffice export. tvtool subset-fonts must leave
// every font embedded and subset, a file qpdf accepts, the same text and the same pixels, programs
// that fontTools reads, and a smaller file.
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <sstream>
#include <string>

#include "testutil.h"
#include "tool_testutil.h"

namespace {

struct Made {
  std::string in, out, missing, failed;
  ToolRun subset;
};

class SubsetFiles {
 protected:
  static TempDir* dir;
  static std::map<std::string, Made> made;

  static void TearDownTestSuite() {
    delete dir;
    dir = nullptr;
    made.clear();
  }
  // The producer's file and its subset, made once per producer.
  static const Made& file(const std::string& producer) {
    if (!dir) dir = new TempDir;
    auto it = made.find(producer);
    if (it != made.end()) return it->second;
    Made m;
    m.in = dir->file(producer + ".pdf");
    m.out = dir->file(producer + "-subset.pdf");
    ToolRun r = run("/usr/bin/python3 " + q(testFile("fonts/make_subset_realfiles.py")) + " " + producer + " " + q(m.in));
    if (r.status == 77) m.missing = r.out.empty() ? producer + " is not installed" : r.out;
    else if (r.status != 0) m.failed = producer + ": " + r.out;
    else m.subset = tvtool("subset-fonts " + q(m.in) + " " + q(m.out));
    return made.emplace(producer, m).first->second;
  }
};
TempDir* SubsetFiles::dir = nullptr;
std::map<std::string, Made> SubsetFiles::made;

class SubsetRealFiles : public SubsetFiles, public ::testing::TestWithParam<const char*> {
 protected:
  static void TearDownTestSuite() { SubsetFiles::TearDownTestSuite(); }
};
class SubsetCffCases : public SubsetFiles, public ::testing::Test {
 protected:
  static void TearDownTestSuite() { SubsetFiles::TearDownTestSuite(); }
};

// The lines of pdffonts after its header.
std::vector<std::string> fontLines(const std::string& path) {
  std::istringstream lines(runStdout("pdffonts " + q(path)).out);
  std::vector<std::string> out;
  std::string line;
  for (int header = 0; std::getline(lines, line);)
    if (header++ >= 2) out.push_back(line);
  return out;
}

// qpdf accepts the subset file, and pdftotext and pdftoppm see in it what they saw before.
void expectSameReading(const std::string& in, const std::string& out, const std::string& scratch) {
  EXPECT_EQ(runStdout("qpdf --check " + q(out)).status, 0);
  EXPECT_EQ(runStdout("pdftotext " + q(in) + " -").out, runStdout("pdftotext " + q(out) + " -").out);
  std::string a = scratch + "-a", b = scratch + "-b";
  ASSERT_EQ(run("pdftoppm -r 72 " + q(in) + " " + q(a)).status, 0);
  ASSERT_EQ(run("pdftoppm -r 72 " + q(out) + " " + q(b)).status, 0);
  for (int page = 1;; ++page) {
    std::string pixels = readFile(a + "-" + std::to_string(page) + ".ppm");
    if (pixels.empty()) {
      EXPECT_GT(page, 1);
      break;
    }
    EXPECT_TRUE(pixels == readFile(b + "-" + std::to_string(page) + ".ppm")) << "page " << page;
  }
}

}  // namespace

TEST_P(SubsetRealFiles, EveryFontIsSubsetAndTheReadersSeeTheSameText) {
  const std::string producer = GetParam();
  const Made& m = file(producer);
  if (!m.missing.empty()) GTEST_SKIP() << m.missing;
  ASSERT_TRUE(m.failed.empty()) << m.failed;
  ASSERT_EQ(m.subset.status, 0) << m.subset.out;

  std::vector<std::string> before = fontLines(m.in), after = fontLines(m.out);
  ASSERT_FALSE(after.empty());
  EXPECT_EQ(after.size(), before.size());
  const std::regex embeddedSubset(R"(^[A-Z]{6}\+\S+ .* yes +yes +(yes|no) )");
  for (const std::string& line : after) EXPECT_TRUE(std::regex_search(line, embeddedSubset)) << line;
  expectSameReading(m.in, m.out, dir->file(producer));


  // Each program reads in fontTools; a TrueType program may keep only the producer's own head
  // dates, which subsetting copies.
  ToolRun programs = run("/usr/bin/python3 " + q(testFile("fonts/check_subset_fonts.py")) + " " + q(m.out));
  ASSERT_EQ(programs.status, 0) << programs.out;
  std::istringstream report(programs.out);
  std::string line;
  size_t checked = 0;
  const std::regex fine(R"(^(cff \d+|font \d+ \d+) (ok|problem: 'modified' timestamp seems very low; regarding as unix timestamp)$)");
  while (std::getline(report, line)) {
    ++checked;
    EXPECT_TRUE(std::regex_match(line, fine)) << line;
  }
  EXPECT_EQ(checked, after.size());
  EXPECT_LT(readFile(m.out).size(), readFile(m.in).size());
}

INSTANTIATE_TEST_SUITE_P(Producers, SubsetRealFiles, ::testing::Values("ghostscript", "notocjk", "libreoffice"),
                         [](const auto& info) { return std::string(info.param); });

// Of three fonts over one Type 1C program, the one the page shows becomes a subset CID font; the
// one only a form shows (the form is not written again) and the one whose Differences give its
// codes other glyphs than the program's encoding stay whole.
TEST_F(SubsetCffCases, FontsOfFormsAndOfOtherEncodingsStayWhole) {
  const Made& m = file("type1c-cases");
  if (!m.missing.empty()) GTEST_SKIP() << m.missing;
  ASSERT_TRUE(m.failed.empty()) << m.failed;
  ASSERT_EQ(m.subset.status, 0) << m.subset.out;
  EXPECT_NE(m.subset.out.find("subset: 1 font\n"), std::string::npos) << m.subset.out;
  std::vector<std::string> after = fontLines(m.out);
  ASSERT_EQ(after.size(), 3u);
  int subset = 0, whole = 0;
  for (const std::string& line : after) {
    subset += std::regex_search(line, std::regex(R"(^[A-Z]{6}\+NimbusSans-Regular +CID Type 0C +Identity-H +yes +yes +yes )"));
    whole += std::regex_search(line, std::regex(R"(^NimbusSans-Regular +Type 1C .* yes +no +no )"));
  }
  EXPECT_EQ(subset, 1);
  EXPECT_EQ(whole, 2);
  expectSameReading(m.in, m.out, dir->file("type1c-cases"));
}
