// E-books exported from real files made at test time (LibreOffice Writer, pdflatex, Ghostscript):
// epubcheck finds no error in the EPUB books, "mimetype" is their first entry and stored, every
// book has its own identifier and its document's language, the navigation file lists the outline or
// the headings, the work folder is private and removed, and PalmDoc books read back with txt2pdbdoc.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "testutil.h"
#include "produced_files_testutil.h"
#include "tool_testutil.h"

namespace {

const char* const kProducers[] = {"lo-report", "latex-onecol", "gs-letter"};


// Three pages with an outline (a chapter with a section, a second chapter) and the language de-AT.
const char kOutlinePostScript[] =
    "/Times-Roman findfont 14 scalefont setfont "
    "72 700 moveto (Chapter One begins here) show showpage "
    "72 700 moveto (Section One A goes on) show showpage "
    "72 700 moveto (Chapter Two ends it) show showpage "
    "[/Title (Chapter One) /Count 1 /Page 1 /View [/XYZ null null null] /OUT pdfmark "
    "[/Title (Section One A & more) /Page 2 /View [/XYZ null null null] /OUT pdfmark "
    "[/Title (Chapter Two) /Page 3 /View [/XYZ null null null] /OUT pdfmark "
    "[{Catalog} << /Lang (de-AT) >> /PUT pdfmark";

std::string epubcheck(const std::string& book) {
  return run("java -jar /usr/share/java/epubcheck.jar " + q(book)).out;
}

std::string member(const std::string& book, const std::string& name) {
  return runStdout("unzip -p " + q(book) + " " + q(name) + " 2>/dev/null").out;
}

std::vector<std::string> matches(const std::string& text, const std::string& pattern) {
  std::vector<std::string> out;
  const std::regex re(pattern);
  for (auto m = std::sregex_iterator(text.begin(), text.end(), re); m != std::sregex_iterator(); ++m) out.push_back((*m)[1].str());
  return out;
}

class EbookFiles : public ProducedFilesTest<EbookFiles> {
 protected:
  static void SetUpTestSuite() {
    MakeProduced(kProducers);
    const std::string outline = dir().file("outline.pdf");
    if (ghostscriptPdf(outline, kOutlinePostScript).status == 0 && exists(outline)) made()["outline"] = outline;
    else why() += "outline: ghostscript failed\n";
  }
  static bool haveJudges() { return have("java") && exists("/usr/share/java/epubcheck.jar") && have("unzip") && have("zipinfo"); }
};

TEST_F(EbookFiles, EpubBooksPassEpubcheck) {
  if (!haveJudges()) GTEST_SKIP() << "epubcheck, java or unzip missing";
  ASSERT_TRUE(why().empty()) << why();
  std::set<std::string> identifiers;
  for (const char* name : kProducers) {
    for (const std::string format : {"epub", "epubcss"}) {
      SCOPED_TRACE(std::string(name) + " " + format);
      const std::string book = dir().file(std::string(name) + "." + format + ".epub");
      ToolRun e = tvtool("export " + q(pdf(name)) + " " + q(book) + " --format " + format);
      ASSERT_EQ(e.status, 0) << e.out;
      const std::string report = epubcheck(book);
      EXPECT_NE(report.find("0 fatals / 0 errors"), std::string::npos) << report;
      // "mimetype" comes first, stored, with no extra field, so readers find it at offset 38.
      EXPECT_EQ(runStdout("zipinfo -1 " + q(book)).out.substr(0, 9), "mimetype\n");
      EXPECT_NE(runStdout("zipinfo " + q(book) + " mimetype").out.find(" stor "), std::string::npos);
      const std::string bytes = readFile(book);
      ASSERT_GT(bytes.size(), 58u);
      EXPECT_EQ(bytes.substr(28, 2), std::string("\0\0", 2)) << "no extra field";
      EXPECT_EQ(bytes.substr(30, 28), "mimetypeapplication/epub+zip");
      const std::string opf = member(book, "OPS/content.opf");
      const std::vector<std::string> ids = matches(opf, "<dc:identifier id=\"PrimaryID\" opf:scheme=\"URN\">([^<]*)<");
      ASSERT_EQ(ids.size(), 1u) << opf;
      EXPECT_TRUE(std::regex_match(ids[0], std::regex("urn:uuid:[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}"))) << ids[0];
      identifiers.insert(ids[0]);
      EXPECT_NE(member(book, "OPS/toc.ncx").find("<meta name=\"dtb:uid\" content=\"" + ids[0] + "\"/>"), std::string::npos);
      // Only the CSS format carries a style sheet.
      const bool css = opf.find("href=\"css/style.css\"") != std::string::npos;
      EXPECT_EQ(css, format == "epubcss");
      EXPECT_EQ(member(book, "OPS/css/style.css").empty(), format == "epub");
    }
  }
  EXPECT_EQ(identifiers.size(), 6u) << "every book has an identifier of its own";
  // The document's language: LibreOffice marks its files, pdflatex does not.
  EXPECT_NE(member(dir().file("lo-report.epub.epub"), "OPS/content.opf").find(">en-GB</dc:language>"), std::string::npos);
  EXPECT_NE(member(dir().file("latex-onecol.epub.epub"), "OPS/content.opf").find(">und</dc:language>"), std::string::npos);
}

TEST_F(EbookFiles, TheNavigationFileListsTheHeadings) {
  if (!haveJudges() || !have("pdftotext")) GTEST_SKIP() << "epubcheck, unzip or pdftotext missing";
  ASSERT_TRUE(why().empty()) << why();
  // Without an outline: the headings the analysis finds, each a heading of the page's text.
  const std::string report = dir().file("nav-report.epub");
  ASSERT_EQ(tvtool("export " + q(pdf("lo-report")) + " " + q(report) + " --format epub").status, 0);
  const std::string ncx = member(report, "OPS/toc.ncx");
  const std::vector<std::string> labels = matches(ncx, "<navLabel><text>([^<]*)</text>");
  EXPECT_GE(labels.size(), 5u) << ncx;
  const std::string text = runStdout("pdftotext -enc UTF-8 " + q(pdf("lo-report")) + " -").out;
  for (const std::string& label : labels) EXPECT_NE(text.find(label), std::string::npos) << label;
  // Each entry points at the anchor of its page in the content.
  const std::string content = member(report, "OPS/content.html");
  for (const std::string& anchor : matches(ncx, "content\\.html#(page-[0-9]+)"))
    EXPECT_NE(content.find("id=\"" + anchor + "\""), std::string::npos) << anchor;

  // With an outline: its titles, nested as the outline nests them, at their pages.
  const std::string outline = dir().file("outline.epub");
  ASSERT_EQ(tvtool("export " + q(pdf("outline")) + " " + q(outline) + " --format epubcss").status, 0);
  const std::string check = epubcheck(outline);
  EXPECT_NE(check.find("0 fatals / 0 errors"), std::string::npos) << check;
  const std::string nav = member(outline, "OPS/toc.ncx");
  EXPECT_EQ(matches(nav, "<navLabel><text>([^<]*)</text>"),
            (std::vector<std::string>{"Chapter One", "Section One A &amp; more", "Chapter Two"}))
      << nav;
  EXPECT_EQ(matches(nav, "<content src=\"content\\.html#([^\"]*)\"/>"), (std::vector<std::string>{"page-0001", "page-0002", "page-0003"}));
  const size_t section = nav.find("Section One A"), firstEnd = nav.find("</navPoint>"), second = nav.find("Chapter Two");
  EXPECT_LT(section, firstEnd) << "the section is inside its chapter";
  EXPECT_LT(firstEnd, second);
  EXPECT_NE(member(outline, "OPS/content.opf").find(">de-AT</dc:language>"), std::string::npos);
}

TEST_F(EbookFiles, TheWorkFolderIsPrivateAndRemoved) {
  ASSERT_TRUE(why().empty()) << why();
  const std::string runtime = dir().file("runtime");
  ASSERT_EQ(mkdir(runtime.c_str(), 0700), 0);
  const std::string env = "XDG_RUNTIME_DIR=" + q(runtime) + " ";
  const std::string book = dir().file("work.epub");
  ToolRun e = run(env + taveloBinDir() + "/tvtool export " + q(pdf("gs-letter")) + " " + q(book) + " --format epub");
  ASSERT_EQ(e.status, 0) << e.out;
  // The work folder was made in the private temporary folder; nothing is left there or beside the book.
  EXPECT_TRUE(exists(runtime + "/taveloPDF"));
  EXPECT_EQ(runStdout("find " + q(runtime) + " -mindepth 2").out, "");
  EXPECT_EQ(runStdout("ls " + q(dir().path) + " | grep -c part").out, "0\n");
  // A failed export leaves the book that was there and removes its work folder too.
  writeFile(book, "the old book");
  writeFile(dir().file("broken.cfg"), "not a configuration\n");
  ToolRun bad = run(env + taveloBinDir() + "/tvtool export " + q(pdf("gs-letter")) + " " + q(book) +
                    " --format epub --config " + q(dir().file("broken.cfg")));
  EXPECT_EQ(bad.status, 1) << bad.out;
  EXPECT_EQ(readFile(book), "the old book");
  EXPECT_EQ(runStdout("find " + q(runtime) + " -mindepth 2").out, "");
  EXPECT_EQ(tvtool("export " + q(pdf("gs-letter")) + " " + q(book) + " --format mobi").status, 2);
}

TEST_F(EbookFiles, PalmDocBooksReadBack) {
  if (!have("txt2pdbdoc")) GTEST_SKIP() << "txt2pdbdoc missing";
  ASSERT_TRUE(why().empty()) << why();
  for (const char* name : kProducers) {
    SCOPED_TRACE(name);
    const std::string text = dir().file(std::string(name) + ".txt"), book = dir().file(std::string(name) + ".pdb");
    // The plain paragraphs the format writes without a configuration, as a text export.
    const std::string cfg = " --config " + q(taveloSourceDataDir() + "/plaintext.cfg");
    ASSERT_EQ(tvtool("export " + q(pdf(name)) + " " + q(text) + cfg).status, 0);
    ToolRun e = tvtool("export " + q(pdf(name)) + " " + q(book) + cfg + " --format palmdoc");
    ASSERT_EQ(e.status, 0) << e.out;
    const std::string back = dir().file(std::string(name) + ".back.txt");
    ToolRun d = run("txt2pdbdoc -d " + q(book) + " " + q(back));
    ASSERT_EQ(d.status, 0) << d.out;
    const std::string exported = readFile(text);
    ASSERT_GT(exported.size(), 1000u);
    EXPECT_TRUE(readFile(back) == exported) << "the book gives the exported text back";
  }
  // Without a configuration the book holds the plain text in the Palm readers' Latin-1.
  const std::string book = dir().file("plain.pdb");
  ASSERT_EQ(tvtool("export " + q(pdf("outline")) + " " + q(book) + " --format palmdoc").status, 0);
  ASSERT_EQ(run("txt2pdbdoc -d " + q(book) + " " + q(dir().file("plain.back.txt"))).status, 0);
  const std::string plain = readFile(dir().file("plain.back.txt"));
  EXPECT_NE(plain.find("Chapter One begins here"), std::string::npos) << plain;
  EXPECT_NE(plain.find("Chapter Two ends it"), std::string::npos) << plain;
  // The database name is the file's name when the document has no title.
  EXPECT_EQ(readFile(book).substr(0, 6), std::string("plain\0", 6));
}

}  // namespace
