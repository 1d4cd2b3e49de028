// tvtool on documents that are large by construction (a page tree of many pages sharing one
// content stream) ends each command with its result or with the engine's error, within bounded
// memory: a search opens each page once, opening one page for editing does not make a record of
// every other page to list the fonts, and finding a galley by its id does not scan every galley of
// the document (which made a search over every page cost as much as all the pages before each).
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "pdf_testutil.h"
#include "tool_testutil.h"

namespace {

// A run that takes longer than this is taken for a hang and killed (a guard, not a time limit).
constexpr int kHangSeconds = 300;
// Address space given to each run outside the sanitizer build, and the peak it must stay under.
constexpr long kAddressSpaceBytes = 2L << 30;
constexpr long kPeakKb = 1L << 20;

// PAGES pages under Pages nodes of 1000 kids each, all drawing one content stream with "hello".
std::string pageTree(int pages) {
  const int per = 1000;
  const int nodes = (pages + per - 1) / per;
  const int firstNode = 4, firstPage = firstNode + nodes;
  std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>", "",
                                      "<< /Length 41 >>\nstream\nBT /F1 12 Tf 10 10 Td (hello world) Tj ET\nendstream"};
  std::string kids;
  for (int k = 0; k < nodes; k++) {
    kids += std::to_string(firstNode + k) + " 0 R ";
    const int lo = k * per, hi = std::min(pages, lo + per);
    std::string node = "<< /Type /Pages /Parent 2 0 R /Count " + std::to_string(hi - lo) + " /Kids [";
    for (int i = lo; i < hi; i++) node += std::to_string(firstPage + i) + " 0 R ";
    objects.push_back(node + "] >>");
  }
  for (int i = 0; i < pages; i++)
    objects.push_back("<< /Type /Page /Parent " + std::to_string(firstNode + i / per) + " 0 R /Contents 3 0 R >>");
  objects[1] = "<< /Type /Pages /Count " + std::to_string(pages) +
               " /MediaBox [0 0 200 200] /Resources << /Font << /F1 << /Type /Font /Subtype /Type1 "
               "/BaseFont /Helvetica >> >> >> /Kids [" + kids + "] >>";
  return makePdf(objects);
}

struct Case {
  const char* name;
  const char* args;      // FILE stands for the input, OUT for an output file
  const char* printed;   // what standard output must hold on success (null: anything)
  const char* error;     // the engine error a failure must give (null: the command must succeed)
};

constexpr int kPages = 10000;

const Case kCases[] = {
    {"Text", "text FILE 1", "hello world", nullptr},
    {"Render", "render FILE 1 OUT.png --dpi 36", nullptr, nullptr},
    {"Find", "find FILE hello", "matches: 10000", nullptr},
    {"EditOpen", "edit-open FILE OUT.pdf 1", nullptr, nullptr},
    // Every page changes, and a changed page stays open until the save: a document of many pages
    // may run out of memory, which the command must say.
    {"Replace", "replace FILE OUT.pdf hello bye", "replaced: 10000", "error 4: "},
};

struct TvtoolBounds : ::testing::TestWithParam<Case> {
  static void SetUpTestSuite() {
    dir = new TempDir;
    file = dir->file("tree.pdf");
    writeFile(file, pageTree(kPages));
  }
  static void TearDownTestSuite() {
    delete dir;
    dir = nullptr;
  }
  static TempDir* dir;
  static std::string file;
};
TempDir* TvtoolBounds::dir = nullptr;
std::string TvtoolBounds::file;

std::vector<std::string> words(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

TEST_P(TvtoolBounds, EndsWithItsResultOrItsErrorInBoundedMemory) {
  const Case& c = GetParam();
  std::vector<std::string> args = {"timeout", "-k", "5", std::to_string(kHangSeconds)};
  // The sanitizer's shadow memory takes address space of its own.
  if (!kSanitizerBuild) args.insert(args.end(), {"prlimit", "--as=" + std::to_string(kAddressSpaceBytes)});
  args.push_back(taveloBinDir() + "/tvtool");
  const std::string outFile = dir->file("out");
  for (std::string w : words(c.args)) {
    if (w == "FILE") w = file;
    if (w.rfind("OUT", 0) == 0) w = outFile + w.substr(3);
    args.push_back(w);
  }
  // Standard output goes with standard error into one file: the peak is of the command alone.
  const std::string shellOut = dir->file("stdout.txt");
  std::vector<std::string> shell = {"/bin/sh", "-c", "exec \"$@\" >" + q(shellOut), "sh"};
  shell.insert(shell.end(), args.begin(), args.end());
  MeasuredRun r = runMeasured(shell, dir->file("stderr.txt"));
  ASSERT_NE(r.status, 124) << c.args << " still ran after " << kHangSeconds << " s";
  const std::string printed = readFile(shellOut);
  if (c.error && r.status == 1) {
    EXPECT_NE(r.err.find(c.error), std::string::npos) << r.err;
  } else {
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err.find("error "), std::string::npos) << r.err;
    if (c.printed) EXPECT_NE(printed.find(c.printed), std::string::npos) << printed.substr(0, 2000);
  }
  if (!kSanitizerBuild) EXPECT_LT(r.peakKb, kPeakKb) << c.args;
}

INSTANTIATE_TEST_SUITE_P(PageTree, TvtoolBounds, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
