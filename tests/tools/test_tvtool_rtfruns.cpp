// tvtool rtf-runs: the engine's rich-text reader on a file LibreOffice wrote from a small HTML page,
// and the tool's answers for files that are no RTF.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "tool_testutil.h"

namespace {

// The lines of the tool's output that start with "run", as "TEXT|FORMAT" with the run's indices left out.
std::vector<std::string> runLines(const std::string& out) {
  std::vector<std::string> runs;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    // rfind with position 0 tests only the start of the line, so the text line and other output
    // are passed over.
    if (line.rfind("run\t", 0) != 0) continue;
    std::vector<std::string> fields;
    std::istringstream parts(line);
    for (std::string field; std::getline(parts, field, '\t');) fields.push_back(field);
    // Fields 1 and 2 are the indices, 3 the format and 4 the text, giving for example
    // "Bold|flags=1 size=40". A run with empty text splits into four fields, since getline yields
    // nothing after a final tab, and is left out.
    if (fields.size() == 5) runs.push_back(fields[4] + "|" + fields[3]);
  }
  return runs;
}

// The bar ends the text, so asking for "it" cannot match a longer run that merely begins with it.
bool hasRun(const std::vector<std::string>& runs, const std::string& text, const std::string& part) {
  for (const std::string& run : runs)
    if (run.rfind(text + "|", 0) == 0 && run.find(part) != std::string::npos) return true;
  return false;
}

TEST(TvtoolRTFRuns, ReadsWhatLibreOfficeWrote) {
  const char* office = have("soffice") ? "soffice" : have("libreoffice") ? "libreoffice" : nullptr;
  if (!office) GTEST_SKIP() << "LibreOffice is not installed";
  TempDir dir;
  writeFile(dir.file("page.html"),
            "<html><body><p style=\"text-align:center\">Plain <b style=\"font-size:20pt\">Bold</b> <i>it</i> "
            "<span style=\"color:#ff0000\">red</span> caf&eacute; &#x20AC; &#x4E2D;</p>"
            "<p style=\"text-align:right\">second</p></body></html>");
  // A profile inside the test folder keeps the conversion apart from the user's settings and from
  // an instance already open on them.
  const std::string convert = std::string(office) + " -env:UserInstallation=file://" + dir.file("profile") +
                              " --headless --infilter='HTML (StarWriter)' --convert-to 'rtf:Rich Text Format' --outdir " +
                              q(dir.path) + " " + q(dir.file("page.html")) + " >/dev/null 2>&1";
  // The file is looked for as well as the status, as a converter may exit 0 without writing one.
  if (run(convert).status != 0 || !exists(dir.file("page.rtf"))) GTEST_SKIP() << "LibreOffice did not convert";
  const ToolRun read = tvtool("rtf-runs " + q(dir.file("page.rtf")));
  ASSERT_EQ(read.status, 0) << read.out;
  // Paragraph ends are printed as a backslash and an n, so the whole text stays on one line.
  EXPECT_NE(read.out.find("text\tPlain Bold it red café € 中\\nsecond\\n"), std::string::npos) << read.out;
  const std::vector<std::string> runs = runLines(read.out);
  // Bold at 20 points and italic, in a roman face or not.
  EXPECT_TRUE(hasRun(runs, "Bold", "flags=65 size=40") || hasRun(runs, "Bold", "flags=1 size=40")) << read.out;
  // 66 is 64 + 2. The space after "flags=2" keeps it from matching a longer number such as 20.
  EXPECT_TRUE(hasRun(runs, "it", "flags=66") || hasRun(runs, "it", "flags=2 ")) << read.out;
  EXPECT_TRUE(hasRun(runs, "red", "colour=FF0000")) << read.out;
  // The paragraph ends close their paragraphs' alignments.
  bool centred = false, right = false;
  for (const std::string& run : runs) {
    // Only a run whose text finishes with a printed paragraph end counts.
    const size_t end = run.find("\\n|");
    if (end == std::string::npos) continue;
    centred = centred || (run.find("align=2") != std::string::npos && run.find("second") == std::string::npos);
    // The word and its paragraph end must share one run here, while the centred check takes any
    // paragraph end without "second".
    right = right || (run.find("second") != std::string::npos && run.find("align=4") != std::string::npos);
  }
  EXPECT_TRUE(centred) << read.out;
  EXPECT_TRUE(right) << read.out;
}

TEST(TvtoolRTFRuns, RefusesFilesThatAreNoRTF) {
  TempDir dir;
  writeFile(dir.file("plain.txt"), "hello {\\b world}");
  ToolRun read = tvtool("rtf-runs " + q(dir.file("plain.txt")));
  EXPECT_EQ(read.status, 1);
  EXPECT_NE(read.out.find("error 12:"), std::string::npos) << read.out;
  read = tvtool("rtf-runs " + q(dir.file("missing.rtf")));
  EXPECT_EQ(read.status, 1);
  EXPECT_NE(read.out.find("error 15:"), std::string::npos) << read.out;
  // The header is valid this time, so reading goes on into 1001 groups that are never closed and
  // must stop with an error of its own.
  std::string deep = "{\\rtf1 a" + std::string(1000, '{');
  writeFile(dir.file("deep.rtf"), deep);
  read = tvtool("rtf-runs " + q(dir.file("deep.rtf")));
  EXPECT_EQ(read.status, 1);
  EXPECT_NE(read.out.find("error 28:"), std::string::npos) << read.out;
}

}  // namespace
