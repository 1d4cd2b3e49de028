// tvtool ocr, scan and scan-devices over the OCR engine library, on an image-only file made at test
// time (pdflatex, pdftoppm -r 300, img2pdf; tests/tools/ocr_judge.py) and SANE's test backend in a
// configuration folder of the test's own; judged by tesseract's reading of the same pictures,
// pdftotext -bbox, pdftoppm, pdfimages and qpdf --check.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <string>

#include "tool_files_fixture.h"
#include "tool_testutil.h"

namespace {

ToolFiles& ocrFiles() { return toolFiles("tools/ocr_judge.py", "make"); }

std::string judge(const std::string& args) {
  return run("/usr/bin/python3 " + q(testFile("tools/ocr_judge.py")) + " " + args).out;
}

// pdfimages -list without its header: page, size, colour and depth of each image.
std::string images(const std::string& pdf) {
  return runStdout("pdfimages -list " + q(pdf) + " | awk 'NR > 2 {print $1, $4, $5, $6, $8}'").out;
}

std::string pdfText(const std::string& pdf, int page) {
  return runStdout("pdftotext -f " + std::to_string(page) + " -l " + std::to_string(page) + " " + q(pdf) + " -").out;
}

// "page N: found F of T" lines into (found, total) pairs, summed.
void countFound(const std::string& lines, int* found, int* total) {
  *found = *total = 0;
  for (size_t at = 0; (at = lines.find("found ", at)) != std::string::npos; ++at) {
    int f = 0, t = 0;
    if (sscanf(lines.c_str() + at, "found %d of %d", &f, &t) == 2) {
      *found += f;
      *total += t;
    }
  }
}

TEST(ToolOcr, RecognisedPagesCarryTesseractsWordsAtTheirPlacesAndLookAsBefore) {
  ASSERT_EQ(ocrFiles().make().status, 0) << ocrFiles().make().out;
  TempDir work;
  const std::string scan = ocrFiles().file("scan.pdf");
  const std::string out = work.file("out.pdf");
  ASSERT_EQ(pdfText(scan, 1).find_first_not_of(" \n\f"), std::string::npos) << "the fixture holds text already";
  ToolRun r = tvtool("ocr " + q(scan) + " " + q(out));
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("pages: 2\n"), std::string::npos) << r.out;
  ToolRun check = run("qpdf --check " + q(out));
  EXPECT_EQ(check.status, 0) << check.out;
  EXPECT_EQ(qpdfPages(out), 2);
  // The pictures are kept at their size and depth.
  EXPECT_EQ(images(out), images(scan));
  int found = 0, total = 0;
  const std::string words =
      judge("words " + q(out) + " " + q(ocrFiles().file("page-1.png")) + " " + q(ocrFiles().file("page-2.png")));
  countFound(words, &found, &total);
  ASSERT_GT(total, 30) << words;
  EXPECT_GE(found * 100, total * 95) << words;
  // The text is invisible: the pages are drawn as before.
  for (const char* dpi : {"72", "150"}) {
    std::string psnr = judge("psnr " + q(scan) + " " + q(out) + " " + dpi);
    EXPECT_TRUE(psnr == "inf\n" || atof(psnr.c_str()) >= 40) << dpi << " dpi: " << psnr;
  }
  // The engine's own search finds the recognised words.
  ToolRun find = tvtool("find " + q(out) + " zebras");
  EXPECT_EQ(find.status, 0) << find.out;
  EXPECT_NE(find.out.find("matches: 1"), std::string::npos) << find.out;
}

// "inked F of T, stray S" lines summed.
void countInked(const std::string& lines, int* inked, int* total, int* stray) {
  *inked = *total = *stray = 0;
  for (size_t at = 0; (at = lines.find("inked ", at)) != std::string::npos; ++at) {
    int f = 0, t = 0, s = 0;
    if (sscanf(lines.c_str() + at, "inked %d of %d, stray %d", &f, &t, &s) == 3) {
      *inked += f;
      *total += t;
      *stray += s;
    }
  }
}

// Editable text: no picture is left, and the words are drawn, in a font every reader has, where
// the picture showed them.
TEST(ToolOcr, EditableTextDrawsTheWordsAtTheirPlacesWithoutThePicture) {
  ASSERT_EQ(ocrFiles().make().status, 0) << ocrFiles().make().out;
  TempDir work;
  const std::string out = work.file("out.pdf");
  ToolRun r = tvtool("ocr " + q(ocrFiles().file("scan.pdf")) + " " + q(out) + " --editable");
  ASSERT_EQ(r.status, 0) << r.out;
  ToolRun check = run("qpdf --check " + q(out));
  EXPECT_EQ(check.status, 0) << check.out;
  EXPECT_EQ(qpdfPages(out), 2);
  EXPECT_EQ(images(out), "");
  EXPECT_NE(runStdout("pdffonts " + q(out)).out.find("Helvetica"), std::string::npos);
  const std::string pages = q(ocrFiles().file("page-1.png")) + " " + q(ocrFiles().file("page-2.png"));
  int found = 0, total = 0;
  const std::string words = judge("words " + q(out) + " " + pages);
  countFound(words, &found, &total);
  ASSERT_GT(total, 30) << words;
  EXPECT_GE(found * 100, total * 95) << words;
  int inked = 0, stray = 0;
  const std::string ink = judge("ink " + q(out) + " " + pages);
  countInked(ink, &inked, &total, &stray);
  EXPECT_GE(inked * 100, total * 95) << ink;
  EXPECT_EQ(stray, 0) << ink;
  ToolRun find = tvtool("find " + q(out) + " zebras");
  EXPECT_NE(find.out.find("matches: 1"), std::string::npos) << find.out;
}

TEST(ToolOcr, ARangeRecognisesItsPagesAlone) {
  ASSERT_EQ(ocrFiles().make().status, 0) << ocrFiles().make().out;
  TempDir work;
  const std::string out = work.file("out.pdf");
  ToolRun r = tvtool("ocr " + q(ocrFiles().file("scan.pdf")) + " " + q(out) + " 2 --lang English");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("page 2: recognised"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("page 1: recognised"), std::string::npos) << r.out;
  EXPECT_EQ(pdfText(out, 1).find_first_not_of(" \n\f"), std::string::npos);
  EXPECT_NE(pdfText(out, 2).find("sphinx"), std::string::npos);
  EXPECT_EQ(images(out), images(ocrFiles().file("scan.pdf")));
  // --skip-text leaves the page that holds text now and recognises the other.
  const std::string again = work.file("again.pdf");
  r = tvtool("ocr " + q(out) + " " + q(again) + " --skip-text");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("page 1: recognised\npage 2: holds text\n"), std::string::npos) << r.out;
  EXPECT_EQ(pdfText(again, 2), pdfText(out, 2));
  EXPECT_NE(pdfText(again, 1).find("quick brown fox"), std::string::npos);
}

// Every failure ends the command with the engine's error and writes nothing; a language without
// trained data fails in the recognition itself.
TEST(ToolOcr, FailuresAreReportedAndWriteNothing) {
  ASSERT_EQ(ocrFiles().make().status, 0) << ocrFiles().make().out;
  TempDir work;
  const std::string scan = ocrFiles().file("scan.pdf");
  struct Case {
    const char* env;
    const char* options;
    int status;
    const char* message;
  };
  const Case cases[] = {
      {"TAVELO_OCR_LIBRARY=/nonexistent/libtvocr.so", "", 1, "error 32: libtvocr.so load failed"},
      {"TESSDATA_PREFIX=" /* a folder without trained data */, "", 1, "error 32: OCR Failed on "},
      {"", "--lang Klingon", 2, "unknown language Klingon"},
  };
  for (const Case& c : cases) {
    const std::string out = work.file("out.pdf");
    std::string env = c.env;
    if (env == "TESSDATA_PREFIX=") env += work.path;
    ToolRun r = run(env + " " + taveloBinDir() + "/tvtool ocr " + q(scan) + " " + q(out) + " " + c.options);
    EXPECT_EQ(r.status, c.status) << c.env << c.options << "\n" << r.out;
    EXPECT_NE(r.out.find(c.message), std::string::npos) << c.env << c.options << "\n" << r.out;
    EXPECT_FALSE(exists(out)) << c.env << c.options;
  }
}

// The test backend's own allocations are named for the leak check only when unwound slowly and
// while the backend is still mapped.
std::string saneEnv() {
  return KeepModulesPreload() + "ASAN_OPTIONS=" + q(SlowUnwindAsanOptions()) + " SANE_CONFIG_DIR=" +
         q(ocrFiles().folder() + "/sane") + " ";
}

TEST(ToolOcr, ScanDevicesListWhatScanimageLists) {
  ASSERT_EQ(ocrFiles().make().status, 0) << ocrFiles().make().out;
  if (!have("scanimage")) GTEST_SKIP() << "sane-utils is not installed";
  ToolRun ours = runStdout(saneEnv() + taveloBinDir() + "/tvtool scan-devices");
  ToolRun theirs = runStdout(saneEnv() + "scanimage -L");
  ASSERT_EQ(ours.status, 0) << ours.out;
  EXPECT_NE(ours.out.find("device `test:1'"), std::string::npos) << ours.out;
  EXPECT_EQ(ours.out, theirs.out);
}

TEST(ToolOcr, ScansBecomePagesOfANewDocument) {
  ASSERT_EQ(ocrFiles().make().status, 0) << ocrFiles().make().out;
  TempDir work;
  struct Case {
    const char* options;
    int pages;
  };
  const Case cases[] = {{"--pages 2 --no-ocr", 2}, {"--device 1", 1}};
  for (const Case& c : cases) {
    const std::string out = work.file("scanned.pdf");
    ToolRun r = run(saneEnv() + taveloBinDir() + "/tvtool scan " + q(out) + " " + c.options);
    ASSERT_EQ(r.status, 0) << c.options << "\n" << r.out;
    EXPECT_EQ(qpdfPages(out), c.pages) << c.options;
    ToolRun check = run("qpdf --check " + q(out));
    EXPECT_EQ(check.status, 0) << c.options << "\n" << check.out;
    // The test backend's grid at 75 dpi, 80 x 100 mm, on every page.
    std::string expected;
    for (int p = 1; p <= c.pages; ++p) expected += std::to_string(p) + " 236 295 gray 8\n";
    EXPECT_EQ(images(out), expected) << c.options;
    unlink(out.c_str());
  }
  // A device SANE does not offer is the engine's failure.
  ToolRun r = run(saneEnv() + taveloBinDir() + "/tvtool scan " + q(work.file("none.pdf")) + " --device 7");
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_NE(r.out.find("Scan_ScanToImg 70000001"), std::string::npos) << r.out;
  EXPECT_FALSE(exists(work.file("none.pdf")));
}

}  // namespace
