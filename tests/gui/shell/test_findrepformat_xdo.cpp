// The find and replace dialog of the real program with its formats and its search range: a
// replacement in a bold font over pages 2 to 3 of three writes the new words in that font there
// only, and a Replace All over more pages than "Num Batch Pages" saves its batches to the next
// numbered file, leaving the original file as it was, while one that finds nothing writes nothing.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "gui/shell/xdo_testutil.h"

namespace {

// Pages with "Sphinx of black quartz on page N", and "Here the Zephyr blows on page N" on the
// pages listed.
bool makePages(const TempDir& dir, const std::string& path, int pages, const std::string& wordPages) {
  const std::string script = dir.file("make_pages.py");
  writeFile(script,
            "import sys\n"
            "from reportlab.pdfgen import canvas\n"
            "out, n = sys.argv[1], int(sys.argv[2])\n"
            "on = [int(x) for x in sys.argv[3].split(',') if x]\n"
            "c = canvas.Canvas(out, pagesize=(612, 792))\n"
            "for p in range(1, n + 1):\n"
            "    c.setFont('Helvetica', 14)\n"
            "    c.drawString(72, 600, 'Sphinx of black quartz on page %d' % p)\n"
            "    if p in on:\n"
            "        c.drawString(72, 700, 'Here the Zephyr blows on page %d' % p)\n"
            "    c.showPage()\n"
            "c.save()\n");
  return run("/usr/bin/python3 " + q(script) + " " + q(path) + " " + std::to_string(pages) + " " + q(wordPages))
                 .status == 0 &&
         exists(path);
}

// The text of one page (from 1), or of every page.
std::string pageText(const std::string& pdf, int page = 0) {
  const std::string pages = page ? " -f " + std::to_string(page) + " -l " + std::to_string(page) : "";
  return run("pdftotext" + pages + " " + q(pdf) + " -").out;
}

int occurrences(const std::string& text, const std::string& word) {
  int n = 0;
  for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) n++;
  return n;
}

// One run of the program on a copy of a file, its find dialog driven by the test driver's steps and
// its dialogs answered in order; prefs are lines of the preference file.
struct FormatRun {
  WindowUser user;
  std::optional<Child> window;
  std::string state, file;
  FormatRun(const std::string& from, const std::string& keys, const std::string& answers, const std::string& prefs = "") {
    file = user.dir.file("find.pdf");
    run("cp " + q(from) + " " + q(file));
    const std::string config = user.home + "/.config/TaveloPDF";
    run("mkdir -p " + q(config));
    writeFile(config + "/TaveloPDF.ini", "[GeneralInfo]\nUserName=Ada Lovelace\n");
    if (!prefs.empty())
      writeFile(config + "/Corvane PDF.cfg", "DRAVIK PREFS\nOWNER:PALLEX\nVERSION:100\n\n[PREFS]\n" + prefs + "[-- END --]\n");
    // The Hand tool, then the Replace command: the dialog shows its Replace layout.
    window.emplace(startWindow(user, {file},
                               {"TAVELO_TEST_VIEW_COMMANDS=3155,3071", "TAVELO_TEST_KEYS=" + keys,
                                "TAVELO_TEST_ANSWERS=" + answers}));
    state = user.statePath();
  }
  std::string why() const { return readFile(state) + readFile(user.dir.file("window.log")); }
  bool said(const std::string& text, double seconds) const {
    return waitForState(state, "any(" + pyText(text) + " in m for m in s['messages'])", seconds);
  }
  static std::string pyText(const std::string& text) { return "'" + text + "'"; }
  // Ctrl+S with the keys given to the page (a click above the dialog, which stands mid-frame).
  bool save() {
    const std::string top = screenPointOnPage(state, 0, 0.5, 0.1);
    if (top.empty() || xdo(state, "mousemove " + top + " click 1").status != 0) return false;
    return waitForState(state, "s['view']['focus']", 30) && saveWithCtrlS(state, top);
  }
};

}  // namespace

TEST(FindRepFormatXdo, ABoldReplacementOverAPageRangeChangesOnlyThosePagesInTheBoldFont) {
  if (!haveXdotool()) GTEST_SKIP() << "xdotool, xvfb-run and python3 are needed";
  if (!have("pdftotext") || !have("pdffonts")) GTEST_SKIP() << "poppler-utils is needed";
  TempDir dir;
  const std::string pdf = dir.file("three.pdf");
  if (!makePages(dir, pdf, 3, "1,2,3")) GTEST_SKIP() << "reportlab is not installed";
  ASSERT_EQ(run("pdffonts " + q(pdf) + " | grep -c Bold").out.substr(0, 1), "0");

  // Replace Format: the bold font, the style applied (the fourth check box); Search Range: the
  // page numbers (the sixth choice), 2 to 3.
  FormatRun r(pdf,
              "Bar=Zephyr|Walrus>reflow paragraph,Bar=>Search all pages in current document,Bar=>Replace All",
              "form=Liberation Sans Bold|[ ]|[ ]|[ ]|[x];form=#5|2|3");
  ASSERT_TRUE(r.said("Replaced 2 occurrences", 120)) << r.why();
  EXPECT_TRUE(waitForState(r.state, "[k['done'] for k in s['keys']] == [True, True, True]", 30)) << r.why();
  ASSERT_TRUE(r.save()) << r.why();
  r.window.reset();

  EXPECT_EQ(run("qpdf --check " + q(r.file)).status, 0);
  EXPECT_EQ(occurrences(pageText(r.file, 1), "Zephyr"), 1);
  for (int page : {2, 3}) {
    const std::string text = pageText(r.file, page);
    EXPECT_EQ(occurrences(text, "Walrus"), 1) << page << ": " << text;
    EXPECT_EQ(occurrences(text, "Zephyr"), 0) << page << ": " << text;
  }
  EXPECT_EQ(occurrences(pageText(r.file), "Sphinx of black quartz"), 3);
  const std::string fonts = run("pdffonts " + q(r.file)).out;
  // The new words' font: the bold face, which the file did not have.
  EXPECT_NE(fonts.find("Liberation Sans Bold"), std::string::npos) << fonts;
}

TEST(FindRepFormatXdo, AReplaceAllInBatchesSavesToTheNumberedFileAndOneWithoutMatchesWritesNothing) {
  if (!haveXdotool()) GTEST_SKIP() << "xdotool, xvfb-run and python3 are needed";
  if (!have("pdftotext")) GTEST_SKIP() << "poppler-utils is needed";
  TempDir dir;
  const std::string pdf = dir.file("five.pdf");
  if (!makePages(dir, pdf, 5, "1,3,5")) GTEST_SKIP() << "reportlab is not installed";
  const std::string original = readFile(pdf);

  {
    // Batches of 2 pages: 1-2 and 3-4 are saved, each time to find-01.pdf; page 5 changes in the
    // document, which now has that name.
    FormatRun r(pdf, "Bar=Zephyr|Walrus>Replace All", "ok", "Num Batch Pages =2;\n");
    ASSERT_TRUE(r.said("Replaced 3 occurrences", 120)) << r.why();
    EXPECT_TRUE(r.said("Please note that the document has been renamed.", 5)) << r.why();
    EXPECT_TRUE(r.said("Please ensure you have a backup of this document", 5)) << r.why();
    const std::string part = r.user.dir.file("find-01.pdf");
    ASSERT_TRUE(exists(part)) << r.why();
    EXPECT_EQ(run("qpdf --check " + q(part)).status, 0);
    const std::string text = pageText(part);
    EXPECT_EQ(occurrences(text, "Walrus"), 2) << text;
    EXPECT_EQ(occurrences(pageText(part, 5), "Zephyr"), 1) << text;
    EXPECT_EQ(readFile(r.file), original);
    EXPECT_FALSE(exists(r.user.dir.file("find-02.pdf")));
    r.window.reset();
  }
  {
    // Cancel at the backup question changes nothing; nothing to replace saves nothing.
    FormatRun r(pdf, "Bar=Zephyr|Walrus>Replace All,Bar=Quixotic|Walrus>Replace All", "cancel;ok",
                "Num Batch Pages =2;\n");
    ASSERT_TRUE(r.said("Replaced 0 occurrences", 120)) << r.why();
    EXPECT_EQ(stateQuery(r.state, "sum('Replaced' in m for m in s['messages'])"), "1") << r.why();
    EXPECT_EQ(stateQuery(r.state, "s['document']['modified']"), "False") << r.why();
    EXPECT_FALSE(exists(r.user.dir.file("find-01.pdf")));
    EXPECT_EQ(readFile(r.file), original);
    r.window.reset();
  }
}
