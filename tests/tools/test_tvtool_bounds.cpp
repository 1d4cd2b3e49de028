// tvtool on documents that are large by construction ends each command with its result or with
// the engine's error, within bounded memory: a page tree of many pages sharing one content stream
// (opening one page for editing does not make a record of every other page to list the fonts, and
// finding a galley by its id does not scan every galley of the document, which made a search over
// every page cost as much as all the pages before each; a search and a replacement let go of the
// pages they pass and leave unchanged), and a page whose content stream inflates
// to millions of paths (its display list stops at the content work limit instead of taking
// gigabytes; a search and a replacement then pass the page over and say so), to millions of saved
// graphics states (the work limit ends it) or to a gigabyte of NUL bytes (read to the decoders'
// output bound, which ends it with its error).
#include <gtest/gtest.h>
#include <zlib.h>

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

// One page whose Flate content stream inflates to BYTES bytes of unit repeated, deflated a piece at
// a time so that a gigabyte of content takes no gigabyte of memory here.
std::string deflatedPage(const std::string& unit, size_t bytes) {
  std::string piece;
  while (piece.size() < (size_t(1) << 20)) piece += unit;
  z_stream zs{};
  deflateInit(&zs, 1);
  std::string packed;
  char out[1 << 16];
  for (size_t fed = 0; fed < bytes || zs.avail_in;) {
    if (!zs.avail_in && fed < bytes) {
      zs.next_in = reinterpret_cast<Bytef*>(piece.data());
      zs.avail_in = static_cast<uInt>(std::min(piece.size(), bytes - fed));
      fed += zs.avail_in;
    }
    zs.next_out = reinterpret_cast<Bytef*>(out);
    zs.avail_out = sizeof out;
    deflate(&zs, Z_NO_FLUSH);
    packed.append(out, sizeof out - zs.avail_out);
  }
  for (int rc = Z_OK; rc != Z_STREAM_END;) {
    zs.next_out = reinterpret_cast<Bytef*>(out);
    zs.avail_out = sizeof out;
    rc = deflate(&zs, Z_FINISH);
    packed.append(out, sizeof out - zs.avail_out);
  }
  deflateEnd(&zs);
  return makePdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                  "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Resources << >> /Contents 4 0 R >>",
                  "<< /Length " + std::to_string(packed.size()) + " /Filter /FlateDecode >>\nstream\n" + packed +
                      "\nendstream"});
}

// Pages of hostile content: millions of paths (some hundreds of bytes of display list each),
// graphics states saved and restored (each copies the whole state), and a gigabyte of NUL bytes
// (nothing to draw, only bytes to read).
enum File { kTree, kPaths, kSaves, kNuls, kFiles };

struct Case {
  const char* name;
  File file;
  const char* args;      // FILE stands for the input, OUT for an output file
  const char* printed;   // what standard output must hold on success (null: anything)
  const char* error;     // the engine error a failure must give (null: the command must succeed)
  bool fails = false;    // the command must fail with the error
};

constexpr int kPages = 10000;
constexpr char kWorkLimit[] = "Content work limit exceeded";
constexpr char kDecodeLimit[] = "Decoded data exceeds the limit";

const Case kCases[] = {
    {"TreeText", kTree, "text FILE 1", "hello world", nullptr},
    {"TreeRender", kTree, "render FILE 1 OUT.png --dpi 36", nullptr, nullptr},
    {"TreeFind", kTree, "find FILE hello", "matches: 10000", nullptr},
    // Pages without a match go as the search passes them, as those with one do.
    {"TreeFindNothing", kTree, "find FILE absent", "matches: 0", nullptr},
    {"TreeEditOpen", kTree, "edit-open FILE OUT.pdf 1", nullptr, nullptr},
    // Every page changes, and a changed page stays open until the save: the pages held stop the
    // run at its memory bound with an error of its own, long before the address space runs out.
    {"TreeReplace", kTree, "replace FILE OUT.pdf hello bye", "replaced: 10000", "error 28: "},
    // Pages the replacement leaves unchanged go as it passes them.
    {"TreeReplaceNothing", kTree, "replace FILE OUT.pdf absent bye", "replaced: 0", nullptr},
    {"PathsText", kPaths, "text FILE 1", nullptr, kWorkLimit, true},
    {"PathsRender", kPaths, "render FILE 1 OUT.png --dpi 36", nullptr, kWorkLimit, true},
    {"PathsEditOpen", kPaths, "edit-open FILE OUT.pdf 1", nullptr, kWorkLimit, true},
    {"PathsReplace", kPaths, "replace FILE OUT.pdf hello bye", nullptr, kWorkLimit, true},
    // The page the search passes over is named: a count without it would claim a search not made.
    {"PathsFind", kPaths, "find FILE hello", nullptr, kWorkLimit, true},
    {"SavesText", kSaves, "text FILE 1", nullptr, kWorkLimit, true},
    {"SavesRender", kSaves, "render FILE 1 OUT.png --dpi 36", nullptr, kWorkLimit, true},
    {"NulsText", kNuls, "text FILE 1", nullptr, kDecodeLimit, true},
};

struct TvtoolBounds : ::testing::TestWithParam<Case> {
  static void SetUpTestSuite() {
    dir = new TempDir;
    files[kTree] = dir->file("tree.pdf");
    writeFile(files[kTree], pageTree(kPages));
    files[kPaths] = dir->file("paths.pdf");
    writeFile(files[kPaths], deflatedPage("0 0 m 1 1 l S\n", size_t(24) << 20));
    files[kSaves] = dir->file("saves.pdf");
    writeFile(files[kSaves], deflatedPage("q Q ", size_t(256) << 20));
    files[kNuls] = dir->file("nuls.pdf");
    writeFile(files[kNuls], deflatedPage(std::string(1, '\0'), size_t(1) << 30));
  }
  static void TearDownTestSuite() {
    delete dir;
    dir = nullptr;
  }
  static TempDir* dir;
  static std::string files[kFiles];
};
TempDir* TvtoolBounds::dir = nullptr;
std::string TvtoolBounds::files[kFiles];

std::vector<std::string> words(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

TEST_P(TvtoolBounds, EndsWithItsResultOrItsErrorInBoundedMemory) {
  const Case& c = GetParam();
  // Changing every page of the tree takes the sanitizer build longer than the test's time bound.
  if (kSanitizerBuild && std::string(c.name) == "TreeReplace") GTEST_SKIP() << "too slow under the sanitizers";
  std::vector<std::string> args = {"timeout", "-k", "5", std::to_string(kHangSeconds)};
  // The sanitizer's shadow memory takes address space of its own.
  if (!kSanitizerBuild) args.insert(args.end(), {"prlimit", "--as=" + std::to_string(kAddressSpaceBytes)});
  args.push_back(taveloBinDir() + "/tvtool");
  const std::string outFile = dir->file("out");
  for (std::string w : words(c.args)) {
    if (w == "FILE") w = files[c.file];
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
  if (c.fails) EXPECT_EQ(r.status, 1) << c.args << " did not fail";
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
