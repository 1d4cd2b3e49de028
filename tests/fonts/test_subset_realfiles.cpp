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

class SubsetRealFiles : public ::testing::TestWithParam<const char*> {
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
TempDir* SubsetRealFiles::dir = nullptr;
std::map<std::string, Made> SubsetRealFiles::made;

// The lines of pdffonts after its header.
std::vector<std::string> fontLines(const std::string& path) {
  std::istringstream lines(runStdout("pdffonts " + q(path)).out);
  std::vector<std::string> out;
  std::string line;
  for (int header = 0; std::getline(lines, line);)
    if (header++ >= 2) out.push_back(line);
  return out;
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

  EXPECT_EQ(runStdout("qpdf --check " + q(m.out)).status, 0);
  EXPECT_EQ(runStdout("pdftotext " + q(m.in) + " -").out, runStdout("pdftotext " + q(m.out) + " -").out);
  std::string a = dir->file(producer + "-a"), b = dir->file(producer + "-b");
  ASSERT_EQ(run("pdftoppm -r 72 " + q(m.in) + " " + q(a)).status, 0);
  ASSERT_EQ(run("pdftoppm -r 72 " + q(m.out) + " " + q(b)).status, 0);
  for (int page = 1;; ++page) {
    std::string pixels = readFile(a + "-" + std::to_string(page) + ".ppm");
    if (pixels.empty()) {
      EXPECT_GT(page, 1);
      break;
    }
    EXPECT_TRUE(pixels == readFile(b + "-" + std::to_string(page) + ".ppm")) << "page " << page;
  }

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
