// Opening real files through "tvtool info": files made at test time with qpdf, Ghostscript and
// img2pdf, and small files written here with a correct cross-reference table, whose answers are
// compared with qpdf's.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pdf/zpd.h"
#include "pdf/zpoptable.h"
#include "pdf_testutil.h"
#include "testutil.h"
#include "tool_testutil.h"

namespace {

// Runs the command-line tool on PDFs and compares the page count, version and encryption lines it
// prints, and its exit status, with qpdf's answers or with fixed values. Inputs are built in a
// temporary folder, either by outside programs or from object strings handed to makePdf, and are
// then damaged or encrypted where a case needs it. The checks search the printed text, so a change
// in the tool's wording breaks them even if the engine still reads the file correctly. Status 0
// means the file was read, 1 an engine error and 2 wrong usage.
ToolRun info(const std::string& file, const std::string& extra = "") {
  return tvtool("info " + q(file) + (extra.empty() ? "" : " " + extra));
}

class DocFiles : public ::testing::Test {
 protected:
  TempDir dir;

  // A skip in SetUp keeps the test body from running, so the hand-made page trees are skipped too
  // where qpdf or gs is missing, although they use neither.
  void SetUp() override {
    if (!have("qpdf") || !have("gs")) GTEST_SKIP() << "qpdf and gs are needed";
    // Reading files needs the operators that end a trailer and read a stream in the table that
    // every engine context starts with.
    ASSERT_TRUE(readerOperatorsRegistered()) << "the reader's operators are not registered";
  }

  // The PostScript loop counts from 1 to pages. The counter lies on the stack under the moveto and
  // the first show until cvs turns it into text, so page 3 reads "Page 3". The 10-byte string
  // limits the number to ten characters.
  std::string gsPdf(const std::string& name, int pages) {
    std::string path = dir.file(name);
    std::string ps = "/Helvetica findfont 20 scalefont setfont 1 1 " + std::to_string(pages) +
                     " { 72 700 moveto (Page ) show 10 string cvs show showpage } for";
    EXPECT_EQ(ghostscriptPdf(path, ps).status, 0);
    return path;
  }
};

TEST_F(DocFiles, PageCountVersionAndEncryptionMatchQpdf) {
  std::string base = gsPdf("gs.pdf", 7);
  std::vector<std::string> files = {base};
  // The same seven pages in other layouts: objects packed into object streams, a linearized file,
  // plain objects in qpdf's editable form, and a header forced to 1.3.
  struct {
    const char* name;
    const char* options;
  } forms[] = {{"objstm.pdf", "--object-streams=generate"},
               {"linear.pdf", "--linearize"},
               {"qdf.pdf", "--qdf --object-streams=disable"},
               {"v13.pdf", "--force-version=1.3"}};
  for (const auto& f : forms) {
    std::string out = dir.file(f.name);
    ASSERT_EQ(run(std::string("qpdf ") + f.options + " " + q(base) + " " + q(out)).status, 0) << f.name;
    files.push_back(out);
  }
  if (have("img2pdf")) {
    // img2pdf makes one page per image, so the same small PNG given three times yields three
    // pages.
    std::string png = dir.file("img.png");
    ASSERT_EQ(ghostscript("-sDEVICE=pnggray -r20", png, "showpage").status, 0);
    std::string out = dir.file("img2pdf.pdf");
    ASSERT_EQ(run("img2pdf " + q(png) + " " + q(png) + " " + q(png) + " -o " + q(out)).status, 0);
    files.push_back(out);
  }
  for (const std::string& file : files) {
    SCOPED_TRACE(file);
    ToolRun r = info(file);
    ASSERT_EQ(r.status, 0) << r.out;
    // The newline closes the number: without it, "pages: 7" would also be found in "pages: 70".
    EXPECT_NE(r.out.find("pages: " + std::to_string(qpdfPages(file)) + "\n"), std::string::npos) << r.out;
    // Skips the five characters of "%PDF-", so "%PDF-1.3" gives "1.3". The expected value is read
    // from each file because qpdf may raise the version for features such as object streams.
    std::string header = readFile(file).substr(5, 3);
    EXPECT_NE(r.out.find("version: " + header + "\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("encrypted: no\n"), std::string::npos) << r.out;
  }
}

TEST_F(DocFiles, JunkBeforeTheHeaderShiftsEveryOffset) {
  std::string base = gsPdf("gs.pdf", 3);
  std::string junked = dir.file("junk.pdf");
  // The junk is 40 bytes long and no offset is adjusted: an object that the table places at 1000
  // now starts at 1040, and startxref is off by the same amount.
  writeFile(junked, std::string("junk line one\r\nand another line of junk\n") + readFile(base));
  ToolRun r = info(junked);
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("pages: 3\n"), std::string::npos) << r.out;
}

TEST_F(DocFiles, DamagedFileIsRepairedToQpdfsPageCount) {
  std::string base = gsPdf("gs.pdf", 5);
  std::string bytes = readFile(base);
  // A startxref that points nowhere, and a table whose offsets are all wrong.
  std::string bad = bytes;
  // Cutting at the last startxref keeps the table and trailer intact; only the pointer to them is
  // wrong.
  size_t at = bad.rfind("startxref");
  ASSERT_NE(at, std::string::npos);
  bad = bad.substr(0, at) + "startxref\n999999\n%%EOF\n";
  std::string badPath = dir.file("bad-startxref.pdf");
  writeFile(badPath, bad);
  std::string shifted = bytes;
  // The leading newline matters: a search for "xref" alone from the end would stop inside
  // "startxref".
  size_t xref = shifted.rfind("\nxref");
  ASSERT_NE(xref, std::string::npos);
  // Each match is the line break before an offset that begins with four zeros, and i + 5 is its
  // fifth digit. Changing that digit turns 0000001234 into 0000901234. The text keeps its length,
  // so the positions already found stay valid.
  for (size_t i = shifted.find("\n0000", xref); i != std::string::npos && i < shifted.rfind("trailer");
       i = shifted.find("\n0000", i + 1))
    shifted[i + 5] = shifted[i + 5] == '9' ? '1' : '9';
  std::string shiftedPath = dir.file("bad-offsets.pdf");
  writeFile(shiftedPath, shifted);
  std::string truncated = dir.file("truncated.pdf");
  writeFile(truncated, bytes.substr(0, xref));
  for (const std::string& file : {badPath, shiftedPath}) {
    SCOPED_TRACE(file);
    ToolRun r = info(file);
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("pages: " + std::to_string(qpdfPages(file)) + "\n"), std::string::npos) << r.out;
  }
  // Without its table and trailer qpdf gives up; the scan still finds the catalog and every page.
  ToolRun r = info(truncated);
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("pages: 5\n"), std::string::npos) << r.out;
}

TEST_F(DocFiles, EncryptedFilesNeedTheirPassword) {
  std::string base = gsPdf("gs.pdf", 2);
  auto copies = qpdfEncryptedCopies(dir, base);
  ASSERT_EQ(copies.size(), 3u);
  for (const auto& [options, file] : copies) {
    SCOPED_TRACE(options);
    for (const char* password : {"user", "owner"}) {
      ToolRun r = info(file, std::string("--password ") + password);
      ASSERT_EQ(r.status, 0) << password << ": " << r.out;
      EXPECT_NE(r.out.find("pages: 2\nversion: "), std::string::npos) << r.out;
      EXPECT_NE(r.out.find("encrypted: yes\n"), std::string::npos) << r.out;
    }
    // With the empty string, info adds no option, so a file opened without a password must give
    // the same error as one opened with a wrong password.
    for (const char* extra : {"--password wrong", ""}) {
      ToolRun r = info(file, extra);
      EXPECT_EQ(r.status, 1) << r.out;
      // rfind with position 0 looks only at the start of the output, so 0 means that the output
      // begins with this text.
      EXPECT_EQ(r.out.rfind("error 29: ", 0), 0u) << r.out;
    }
  }
}

TEST_F(DocFiles, EncryptedFileWithoutItsTrailerIsNotReadAsPlain) {
  std::string base = gsPdf("gs.pdf", 2);
  std::string encrypted = dir.file("enc.pdf");
  ASSERT_EQ(run("qpdf --encrypt user owner 256 -- " + q(base) + " " + q(encrypted)).status, 0);
  // Cut the cross-reference table and trailer off: only the scan can find the objects.
  std::string bytes = readFile(encrypted);
  size_t cut = bytes.rfind("\nxref");
  ASSERT_NE(cut, std::string::npos);
  std::string damaged = dir.file("notrailer.pdf");
  // The extra byte keeps the line break that ends the last line before the table.
  writeFile(damaged, bytes.substr(0, cut + 1));
  ToolRun without = info(damaged);
  // PDF encryption covers strings and streams but not the dictionaries around them, so the pages
  // could be counted without a password. The error shows that the encryption is noticed even when
  // the objects are found by scanning.
  EXPECT_EQ(without.status, 1) << without.out;
  EXPECT_EQ(without.out.rfind("error 29: ", 0), 0u) << without.out;
  ToolRun with = info(damaged, "--password user");
  ASSERT_EQ(with.status, 0) << with.out;
  EXPECT_NE(with.out.find("pages: 2\n"), std::string::npos) << with.out;
  EXPECT_NE(with.out.find("encrypted: yes\n"), std::string::npos) << with.out;
}

TEST_F(DocFiles, HandMadePageTrees) {
  struct {
    const char* name;
    std::vector<std::string> objects;
    // The count the tool must print, which neither Kids nor Count settles alone: one kid under a
    // Count of 1000000000 gives 1, and so do two kids under a Count of 1. In the cycle, objects 2
    // and 4 both lead back to object 2; those links add nothing, which leaves the pages in objects
    // 3 and 5.
    int pages;
  } cases[] = {
      {"cycle",
       {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R 4 0 R 2 0 R] /Count 3 >>",
        "<< /Type /Page /Parent 2 0 R >>", "<< /Type /Pages /Kids [2 0 R 5 0 R] /Parent 2 0 R /Count 1 >>",
        "<< /Type /Page /Parent 4 0 R >>"},
       2},
      {"count too large",
       {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1000000000 >>",
        "<< /Type /Page /Parent 2 0 R >>"},
       1},
      {"count too small",
       {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R >>", "<< /Type /Page /Parent 2 0 R >>"},
       1},
      {"missing kid",
       {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R 9 0 R null] /Count 3 >>",
        "<< /Type /Page /Parent 2 0 R >>"},
       1},
      {"no MediaBox, inherited Rotate and Resources",
       {"<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 /Rotate 90 /Resources << /ProcSet [/PDF] >> >>",
        "<< /Type /Page /Parent 2 0 R /Contents 4 0 R >>", "<< /Length 10 >>\nstream\n0 0 m 1 1 l\nendstream"},
       1},
      {"pages is a page", {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Page /MediaBox [0 0 10 10] >>"}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string file = dir.file("tree.pdf");
    writeFile(file, makePdf(c.objects, "", "1 0 R", "%PDF-1.4\n"));
    ToolRun r = info(file);
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("pages: " + std::to_string(c.pages) + "\n"), std::string::npos) << r.out;
    // Only the exit status counts here, so a tree that is counted correctly but fails in this
    // second command is still caught.
    ToolRun all = tvtool("load-all " + q(file));
    EXPECT_EQ(all.status, 0) << all.out;
  }
}

// Needs no fixture, so it also runs without qpdf and gs. No file is made for the names used here:
// status 2 instead of 1 shows that the arguments are judged before a file is opened.
TEST(TvtoolInfo, UsageErrorsExitWithTwo) {
  for (const char* args : {"info", "info a b", "info a --password", "info --password x", "nosuch", "load-all"}) {
    ToolRun r = tvtool(args);
    EXPECT_EQ(r.status, 2) << args;
    EXPECT_NE(r.out.find("usage: tvtool"), std::string::npos) << args;
  }
}

TEST_F(DocFiles, EngineErrorsExitWithOne) {
  ToolRun missing = info(dir.file("missing.pdf"));
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.out.rfind("error ", 0), 0u) << missing.out;
  std::string text = dir.file("text.pdf");
  writeFile(text, "this is not a PDF file\n");
  ToolRun notPdf = info(text);
  EXPECT_EQ(notPdf.status, 1);
  // The whole output is compared, so the error number, the quoted path and the single closing
  // newline all have to match.
  EXPECT_EQ(notPdf.out, "error 14: Not a PDF document - '" + text + "'\n");
  std::string empty = dir.file("empty.pdf");
  writeFile(empty, "");
  // An empty file has to fail as an engine error too, but its message is left open.
  EXPECT_EQ(info(empty).status, 1);
}

}  // namespace
