// A page whose fonts are not embedded, drawn whole: each substitute file is read once per document
// however many text runs use it, and the run's memory stays that of one copy of each program.
// In the sanitizer build a tvtool run of the page leaks nothing, fontconfig's memory included.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "document/zpdoc.h"
#include "document/zppage.h"
#include "pdf_testutil.h"
#include "render/render.h"
#include "render/riporvalo.h"
#include "runtime/diag.h"
#include "testutil.h"
#include "tool_testutil.h"


namespace {

constexpr int kRuns = 60;
constexpr int kPageWidth = 612, kPageHeight = 792;

// A letter page of kRuns text runs over three TrueType fonts that are not embedded, a third of
// the runs each, top to bottom: a name of bytes no code page reads, ArialUnicodeMS (Liberation
// Sans) and SimSun-ExtB (the Noto Serif CJK collection, whose cmaps include one of variation
// sequences that FreeType never makes current). Run i stands on the line 760 - 12 i.
std::string threeFontPage() {
  std::string content;
  for (int i = 0; i < kRuns; i++)
    content += "BT /F" + std::to_string(1 + i * 3 / kRuns) + " 11 Tf 40 " + std::to_string(760 - 12 * i) +
               " Td (Line " + std::to_string(i) + " of the page) Tj ET\n";
  return makePdf({"<< /Type /Catalog /Pages 2 0 R >>",
                  "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                  "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R"
                  " /Resources << /Font << /F1 5 0 R /F2 6 0 R /F3 7 0 R >> >> >>",
                  "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "endstream",
                  "<< /Type /Font /Subtype /TrueType /BaseFont /#A1#FF#FE#80#81 /Encoding /WinAnsiEncoding >>",
                  "<< /Type /Font /Subtype /TrueType /BaseFont /ArialUnicodeMS /Encoding /WinAnsiEncoding >>",
                  "<< /Type /Font /Subtype /TrueType /BaseFont /SimSun-ExtB /Encoding /WinAnsiEncoding >>"});
}

const char kCollection[] = "/usr/share/fonts/opentype/noto/NotoSerifCJK-Regular.ttc";

bool substitutesInstalled() {
  return exists("/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf") && exists(kCollection);
}

// Bytes this process has read from files and pipes (the page cache included), or -1.
int64_t bytesRead() {
  std::ifstream io("/proc/self/io");
  std::string key;
  int64_t value = 0;
  while (io >> key >> value)
    if (key == "rchar:") return value;
  return -1;
}

// The page drawn at 72 dpi into RGB rows, top first; 0 or the run's error.
int renderPage(ZPDoc* doc, const std::string& rawPath, std::string* rows) {
  ZPPage* page = zpDocGetPage(doc, 0);
  if (!page) return dvkErrorCodeOr(DVK_ERR_INVALID_ARG);
  ZPRect area = ripPageShownArea(page);
  Rip job{};
  job.doc = doc;
  job.page = page;
  job.area = &area;
  job.width = kPageWidth;
  job.height = kPageHeight;
  job.outputFormat = RIP_FORMAT_RAW;
  job.colourDevice = RIP_DEVICE_RGB;
  job.outputMode = 1;
  job.glyphSizeLimit = 60;
  job.bandBudget = 4096;
  snprintf(job.fileName, sizeof job.fileName, "%s", rawPath.c_str());
  int rc = ripRenderFile(&job);
  zpPageRelease(page);
  if (rc == 0) *rows = readFile(rawPath);
  return rc;
}

// Pixels darker than mid grey in the rows of the runs of font k (0, 1 or 2).
int inkOfFont(const std::string& rows, int k) {
  int first = kPageHeight - (760 - 12 * (k * kRuns / 3)) - 10;
  int last = kPageHeight - (760 - 12 * ((k + 1) * kRuns / 3 - 1)) + 4;
  int ink = 0;
  for (int y = first; y <= last; y++)
    for (int x = 0; x < kPageWidth; x++) {
      size_t at = (size_t(y) * kPageWidth + x) * 3;
      if (at + 2 < rows.size() && uint8_t(rows[at]) < 128 && uint8_t(rows[at + 1]) < 128 && uint8_t(rows[at + 2]) < 128)
        ink++;
    }
  return ink;
}

class FontSubstPage : public ::testing::Test {
 protected:
  ScopedGlobal global;
  ScopedZpd zpd;
  TempDir dir;
  std::string file;
  void SetUp() override {
    ASSERT_EQ(zpd.status, 0);
    if (!substitutesInstalled()) GTEST_SKIP() << "Liberation Sans or Noto Serif CJK is not installed";
    file = dir.file("three fonts.pdf");
    writeFile(file, threeFontPage());
  }
};

// The 26 MB collection used to be read again for every text run (and every candidate of each
// run) when its face could not take a charmap: gigabytes for one page.
TEST_F(FontSubstPage, EachSubstituteFileIsReadOncePerDocument) {
  const int64_t collection = static_cast<int64_t>(std::filesystem::file_size(kCollection));
  ZPDoc* doc = zpDocOpen(file.c_str());
  ASSERT_NE(doc, nullptr) << dvkErrorGetMessage();
  std::string first, second;
  int64_t before = bytesRead();
  ASSERT_GE(before, 0) << "/proc/self/io cannot be read";
  ASSERT_EQ(renderPage(doc, dir.file("first.raw"), &first), 0) << dvkErrorGetMessage();
  int64_t afterFirst = bytesRead();
  ASSERT_EQ(renderPage(doc, dir.file("second.raw"), &second), 0) << dvkErrorGetMessage();
  int64_t afterSecond = bytesRead();
  zpDocClose(doc);

  // The picture itself is read back (1.4 MB); every font file once, the collection the largest.
  const int64_t picture = kPageWidth * kPageHeight * 3;
  EXPECT_LT(afterFirst - before, collection + picture + (8 << 20));
  EXPECT_LT(afterSecond - afterFirst, picture + (1 << 20)) << "the second drawing read font files again";
  ASSERT_EQ(first.size(), size_t(picture));
  EXPECT_EQ(first, second);
  // Both substitutes draw their runs.
  EXPECT_GT(inkOfFont(first, 1), 500);
  EXPECT_GT(inkOfFont(first, 2), 500);
}

TEST_F(FontSubstPage, DrawingThePageStaysWithinTwoHundredMegabytes) {
#if defined(__SANITIZE_ADDRESS__) || TAVELO_TEST_CLANG_ASAN
  GTEST_SKIP() << "the sanitizer's shadow memory and quarantine are no measure of the program's";
#endif
  MeasuredRun r = runMeasured({taveloBinDir() + "/tvtool", "render", file, "1", dir.file("page.png")},
                              dir.file("err.txt"));
  ASSERT_EQ(r.status, 0) << r.err;
  int64_t peak = int64_t(r.peakKb) * 1024;
  RecordProperty("peak_bytes", std::to_string(peak));
  EXPECT_LT(peak, int64_t(200) << 20);
}

// The fontconfig configuration of the look-ups used to stay alive at exit, which LeakSanitizer
// reports as 26 leaked patterns. The window tests' suppressions must name fontconfig whole (GTK
// keeps a configuration of its own), so a tvtool run, which has no GTK, is checked without them.
TEST_F(FontSubstPage, DrawingThePageLeaksNothingUnderLeakSanitizer) {
#if !defined(__SANITIZE_ADDRESS__) && !TAVELO_TEST_CLANG_ASAN
  GTEST_SKIP() << "LeakSanitizer runs in the sanitizer build";
#endif
  ToolRun r = run("LSAN_OPTIONS=detect_leaks=1 ASAN_OPTIONS=detect_leaks=1 " + taveloBinDir() +
                  "/tvtool render " + q(file) + " 1 " + q(dir.file("page.png")));
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out.find("LeakSanitizer"), std::string::npos) << r.out;
}

}  // namespace
