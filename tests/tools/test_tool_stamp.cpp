// tvtool stamp against outside readers: footers and Bates numbers read back per page (pdftotext)
// from files qpdf finds sound, numbers going on across the files of one run, a second stamp taking
// the first one's place, numbers past 100, the stamp's opacity, a file that fails named to the user
// without using up numbers or touching its target; and tvtool join keeping the files' order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tool_testutil.h"

namespace {

// GoogleTest builds a new fixture object for each test, so each one starts with its own `dir`, and
// file names such as out.pdf can recur between tests without meeting.
struct ToolStamp : ::testing::Test {
  TempDir dir;
  void SetUp() override {
    // GTEST_SKIP returns from SetUp at the first tool that is missing, and GoogleTest then leaves
    // the test body out, so a machine without these tools reports a skip and not a failure.
    for (const char* tool : {"qpdf", "pdftotext", "gs"})
      if (!have(tool)) GTEST_SKIP() << tool << " is needed";
  }
  // A file of pages showing "NAME-1", "NAME-2", ...
  std::string pages(const std::string& name, int count) {
    // The PostScript `for` pushes its counter before each pass. The name is shown first and leaves
    // that counter on the stack, where `cvs` turns it into text: pages("a", 3) gives a-1, a-2 and
    // a-3. NAME goes into a PostScript string as it is, so it must hold no backslash or unbalanced
    // parenthesis.
    std::string ps = "/Helvetica findfont 20 scalefont setfont 1 1 " + std::to_string(count) +
                     " { 200 400 moveto (" + name + "-) show 10 string cvs show showpage } for";
    std::string path = dir.file(name + ".pdf");
    // An ASSERT macro returns without a value and would not compile in a function that returns a
    // string, so a Ghostscript failure is recorded here and the test goes on.
    EXPECT_EQ(ghostscriptPdf(path, ps).status, 0);
    return path;
  }
  void expectSound(const std::string& pdf) {
    ToolRun check = run("qpdf --check " + q(pdf));
    EXPECT_EQ(check.status, 0) << check.out;
  }
};

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

}  // namespace

// The expected texts show how the Bates argument is read: prefix ABC, six digits, first number 1,
// suffix -X, which gives ABC000001-X on page 1.
TEST_F(ToolStamp, FootersAndBatesNumbersShowOnEveryPage) {
  std::string in = pages("body", 3);
  std::string out = dir.file("out.pdf");
  ToolRun r = tvtool("stamp " + q(in) + " " + q(out) + " --footer 'Page [PAGENUM] of [PAGECOUNT]' --bates ABC:6:1:-X");
  ASSERT_EQ(r.status, 0) << r.out;
  expectSound(out);
  std::vector<std::string> texts = pdfPageTexts(out);
  // Fatal, because the loop below indexes `texts` by page and would read past the end of a shorter
  // result.
  ASSERT_EQ(texts.size(), 3u);
  for (int page = 1; page <= 3; page++) {
    SCOPED_TRACE(page);
    const std::string& text = texts[static_cast<size_t>(page - 1)];
    EXPECT_TRUE(has(text, "body-" + std::to_string(page))) << text;
    EXPECT_TRUE(has(text, "Page " + std::to_string(page) + " of 3")) << text;
    // Five zeros and a one-digit page number make up the six digits, which holds as long as the
    // test has fewer than ten pages.
    EXPECT_TRUE(has(text, "ABC00000" + std::to_string(page) + "-X")) << text;
  }
}

// The second run reads the first run's output, not the plain input, so the old header is really
// there to be replaced. The page's own text must outlive the replacement.
TEST_F(ToolStamp, StampingAgainReplacesTheOldStamp) {
  std::string in = pages("body", 2);
  std::string once = dir.file("once.pdf"), twice = dir.file("twice.pdf");
  ASSERT_EQ(tvtool("stamp " + q(in) + " " + q(once) + " --header 'First [PAGENUM]'").status, 0);
  ToolRun r = tvtool("stamp " + q(once) + " " + q(twice) + " --header 'Second [PAGENUM]'");
  ASSERT_EQ(r.status, 0) << r.out;
  expectSound(twice);
  std::vector<std::string> texts = pdfPageTexts(twice);
  ASSERT_EQ(texts.size(), 2u);
  for (int page = 1; page <= 2; page++) {
    const std::string& text = texts[static_cast<size_t>(page - 1)];
    EXPECT_FALSE(has(text, "First")) << text;
    EXPECT_TRUE(has(text, "Second " + std::to_string(page))) << text;
    EXPECT_TRUE(has(text, "body-" + std::to_string(page))) << text;
    // One drawing of the stamp: the text is there once.
    EXPECT_EQ(text.find("Second"), text.rfind("Second")) << text;
  }
}

// The seven good pages take numbers 1 to 3 in a, 4 and 5 in b, and 6 and 7 in c.
TEST_F(ToolStamp, BatesNumbersGoOnAcrossTheFilesOfOneRunAndAFailedFileIsNamed) {
  std::string a = pages("a", 3), b = pages("b", 2), c = pages("c", 2);
  std::string broken = dir.file("broken.pdf");
  // A PDF header line with no objects or trailer behind it, so there is no document to open.
  writeFile(broken, "%PDF-1.4\nnot a pdf at all\n");
  std::string folder = dir.file("stamped");
  ASSERT_EQ(run("mkdir " + q(folder)).status, 0);
  // The broken file sits between two good ones: it is named, the others are stamped, and it uses
  // up no numbers.
  ToolRun r = tvtool("stamp " + q(a) + " " + q(broken) + " " + q(b) + " " + q(c) + " " + q(folder) +
                     " --bates ABC:6:1: --footer 'File [DOCNUM] of [DOCCOUNT]'");
  // One failed file is enough for status 1, even though the other three were written.
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_TRUE(has(r.out, "stamped: 3")) << r.out;
  EXPECT_TRUE(has(r.out, broken + ": error ")) << r.out;
  EXPECT_FALSE(exists(folder + "/broken.pdf"));
  // Both counters live outside the loop because they run on from file to file. The broken file
  // counts in neither DOCNUM nor DOCCOUNT: b is the third argument but reads "File 2 of 3".
  int number = 1;
  int file = 1;
  for (const char* name : {"a", "b", "c"}) {
    std::string out = folder + "/" + name + ".pdf";
    expectSound(out);
    for (const std::string& text : pdfPageTexts(out)) {
      char bates[16];
      snprintf(bates, sizeof bates, "ABC%06d", number++);
      EXPECT_TRUE(has(text, bates)) << text;
      EXPECT_TRUE(has(text, "File " + std::to_string(file) + " of 3")) << text;
    }
    file++;
  }
  // 3 + 2 + 2 pages leave the counter at 8. Without this check, a file whose pages gave no texts
  // would pass the inner loop unseen.
  EXPECT_EQ(number, 8);
}

TEST_F(ToolStamp, PagesPastOneHundredAreNumberedOn) {
  std::string in = pages("p", 101);
  std::string out = dir.file("out.pdf");
  ToolRun r = tvtool("stamp " + q(in) + " " + q(out) + " --footer 'Page [PAGENUM] of [PAGECOUNT]' --bates X:3:99:");
  ASSERT_EQ(r.status, 0) << r.out;
  std::vector<std::string> texts = pdfPageTexts(out);
  ASSERT_EQ(texts.size(), 101u);
  // These pages lie on both sides of two changes of width: the Bates number goes from 099 to 100
  // between pages 1 and 2, and the page number passes 100 at the end.
  for (int page : {1, 2, 100, 101}) {
    const std::string& text = texts[static_cast<size_t>(page - 1)];
    EXPECT_TRUE(has(text, "Page " + std::to_string(page) + " of 101")) << text;
    char bates[16];
    // The run starts at 99, hence 98 + page: X099 on page 1 and X199 on page 101.
    snprintf(bates, sizeof bates, "X%03d", 98 + page);
    EXPECT_TRUE(has(text, bates)) << text;
  }
}

TEST_F(ToolStamp, TheStampIsDrawnAtItsOpacity) {
  std::string in = pages("body", 1);
  std::string out = dir.file("out.pdf");
  ASSERT_EQ(tvtool("stamp " + q(in) + " " + q(out) + " --header Draft --opacity 50").status, 0);
  // The QDF form is uncompressed, so the graphics state's fill opacity, /ca, can be searched for
  // as plain text; 50 percent is written as 0.5.
  std::string qdf = run("qpdf --qdf --object-streams=disable " + q(out) + " -").out;
  EXPECT_TRUE(has(qdf, "/ca 0.5")) << "no translucent state";
  EXPECT_TRUE(has(pdfPageTexts(out)[0], "Draft"));
  for (const char* bad : {"--opacity 0", "--opacity 150", "--bates ABC:6", "--bates A:x:1:", ""}) {
    SCOPED_TRACE(bad);
    // The opacity cases get a header, so that the opacity is the one thing wrong with them:
    // "--opacity 0" becomes "--opacity 0 --header H". The Bates cases stand alone, and the empty
    // one asks for no stamp at all. Each is a usage error, status 2, unlike the status 1 of a file
    // that fails.
    std::string extra = *bad ? std::string(bad) + (has(bad, "bates") ? "" : " --header H") : "";
    EXPECT_EQ(tvtool("stamp " + q(in) + " " + q(dir.file("bad.pdf")) + " " + extra).status, 2);
    EXPECT_FALSE(exists(dir.file("bad.pdf")));
  }
}

TEST_F(ToolStamp, ATargetIsReplacedOnlyByACompleteFile) {
  std::string in = pages("body", 2);
  std::string out = dir.file("out.pdf");
  writeFile(out, "earlier");
  std::string broken = dir.file("broken.pdf");
  // The catalog points to a page tree, object 2, that the file does not contain.
  writeFile(broken, "%PDF-1.4\n1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\ntrailer << /Root 1 0 R >>\n");
  EXPECT_EQ(tvtool("stamp " + q(broken) + " " + q(out) + " --header H").status, 1);
  // The earlier bytes must survive a failed run, so the target may not be emptied or opened for
  // writing before the stamped file is complete.
  EXPECT_EQ(readFile(out), "earlier");
  // A file stamped in its own place.
  ToolRun r = tvtool("stamp " + q(in) + " " + q(in) + " --header 'In place [PAGENUM]'");
  ASSERT_EQ(r.status, 0) << r.out;
  expectSound(in);
  EXPECT_TRUE(has(pdfPageTexts(in)[1], "In place 2"));
}

TEST_F(ToolStamp, AnEncryptedFileIsStampedWithItsPasswordAndRefusedWithoutIt) {
  std::string in = pages("body", 2);
  std::string enc = dir.file("enc.pdf");
  // The arguments are the user password, the owner password and the key length in bits.
  ASSERT_EQ(run("qpdf --encrypt user owner 256 -- " + q(in) + " " + q(enc)).status, 0);
  std::string out = dir.file("out.pdf");
  ToolRun r = tvtool("stamp " + q(enc) + " " + q(out) + " --footer 'Page [PAGENUM]'");
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(has(r.out, enc + ": error ")) << r.out;
  EXPECT_TRUE(has(r.out, "password")) << r.out;
  // Checked before the next run, which writes to the same path.
  EXPECT_FALSE(exists(out));
  r = tvtool("stamp " + q(enc) + " " + q(out) + " --footer 'Page [PAGENUM]' --password user");
  ASSERT_EQ(r.status, 0) << r.out;
  std::vector<std::string> texts = pdfPageTexts(out, "user");
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_TRUE(has(texts[1], "Page 2")) << texts[1];
}

TEST_F(ToolStamp, JoinKeepsTheOrderOfItsFilesAndAsksForAPassword) {
  std::string a = pages("a", 2), b = pages("b", 1), c = pages("c", 2);
  std::string out = dir.file("joined.pdf");
  ToolRun r = tvtool("join -o " + q(out) + " " + q(a) + " " + q(b) + " " + q(c));
  ASSERT_EQ(r.status, 0) << r.out;
  std::vector<std::string> texts = pdfPageTexts(out);
  ASSERT_EQ(texts.size(), 5u);
  // The page counts 2, 1 and 2 and the names in the text make a swapped, lost or doubled page
  // visible at its index.
  const char* expected[] = {"a-1", "a-2", "b-1", "c-1", "c-2"};
  for (size_t i = 0; i < 5; i++) EXPECT_TRUE(has(texts[i], expected[i])) << i << ": " << texts[i];
  std::string enc = dir.file("enc.pdf");
  ASSERT_EQ(run("qpdf --encrypt user owner 256 -- " + q(b) + " " + q(enc)).status, 0);
  std::string refused = dir.file("refused.pdf");
  r = tvtool("join -o " + q(refused) + " " + q(a) + " " + q(enc));
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(has(r.out, "needs a password")) << r.out;
  // Must come before the join below, which succeeds and creates this very file.
  EXPECT_FALSE(exists(refused));
  EXPECT_EQ(tvtool("join -o " + q(refused) + " " + q(a) + " " + q(enc) + " --password user").status, 0);
  // Two pages from a and one from the encrypted copy of b.
  EXPECT_EQ(qpdfPages(refused), 3);
}

// A portfolio stamped in place: qpdf finds it sound, each PDF member (read back through qpdf) has
// the run's numbers in the portfolio's order and keeps its own text, and its other file is as it was.
TEST_F(ToolStamp, APortfoliosPdfMembersAreStampedInItsPlace) {
  const std::string a = pages("alpha", 2), b = pages("beta", 1), notes = dir.file("notes.txt");
  writeFile(notes, "kept as it is\n");
  const std::string portfolio = dir.file("portfolio.pdf");
  // The text file sits between the two PDFs, so the numbering has to pass over a member that takes
  // no stamp.
  ASSERT_EQ(tvtool("portfolio-create " + q(portfolio) + " " + q(a) + " " + q(notes) + " " + q(b)).status, 0);
  ToolRun stamped = tvtool("stamp " + q(portfolio) + " " + q(portfolio) + " --bates N:3:7:");
  ASSERT_EQ(stamped.status, 0) << stamped.out;
  expectSound(portfolio);
  auto member = [&](const std::string& key) {
    // The prefix keeps the extracted member away from alpha.pdf and beta.pdf, the inputs that
    // `pages` wrote into the same folder.
    const std::string file = dir.file("member-" + key);
    writeFile(file, runStdout("qpdf --show-attachment=" + q(key) + " " + q(portfolio) + " 2>/dev/null").out);
    expectSound(file);
    return pdfPageTexts(file);
  };
  const std::vector<std::string> alpha = member("alpha.pdf"), beta = member("beta.pdf");
  ASSERT_EQ(alpha.size(), 2u);
  ASSERT_EQ(beta.size(), 1u);
  // Numbers start at 7 with three digits: alpha takes N007 and N008, notes.txt uses up none, and
  // beta goes on with N009.
  EXPECT_TRUE(has(alpha[0], "N007") && has(alpha[0], "alpha-1")) << alpha[0];
  EXPECT_TRUE(has(alpha[1], "N008") && has(alpha[1], "alpha-2")) << alpha[1];
  EXPECT_TRUE(has(beta[0], "N009") && has(beta[0], "beta-1")) << beta[0];
  EXPECT_EQ(runStdout("qpdf --show-attachment=notes.txt " + q(portfolio) + " 2>/dev/null").out, "kept as it is\n");
}
