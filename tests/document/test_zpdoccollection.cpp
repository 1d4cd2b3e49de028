// Portfolios: reading the entries of a Collection (names, kinds, extraction, sorting, errors),
// the MIME table, and portfolios made, extended, reordered and shrunk by the engine, judged by
// qpdf --list-attachments and --show-attachment.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "doc_testutil.h"
#include "document/zpdoc_pagemap.h"
#include "document/zpdoccollection.h"
#include "pdf/zpfarray.h"
#include "pdf/zpserialise.h"
#include "tool_testutil.h"

namespace {

// Copies the names in list order, so the result stays usable after the collection is reloaded,
// changed or freed.
std::vector<std::string> entryNames(ZPDoc* doc) {
  int32_t n = 0;
  ZPExternalFile* files = zpDocGetCollectionFiles(doc, &n);
  std::vector<std::string> out;
  for (int32_t i = 0; i < n; i++) out.push_back(files[i].name);
  return out;
}

// Builds portfolios as PDF text directly in the catalog of the in-memory document. Collection
// carries the sort rule and the initial file, while the EmbeddedFiles tree under Names lists the
// members. Calling a setter again replaces both entries, which lets one test load several
// portfolios in turn; each needs its own zpDocLoadCollection call before the list follows.
class Collection : public MemDocTest {
 protected:
  void TearDown() override { zpDocFreeCollection(m.doc); }
  // Catalog Collection and EmbeddedFiles Names from PDF text.
  void setPortfolio(const std::string& collection, const std::string& names) {
    // names is a flat array of alternating keys and file specifications, wrapped here as a tree
    // whose root has no Kids.
    setPortfolioTree(collection, "<< /Names " + names + " >>");
  }
  // The same with the whole EmbeddedFiles name tree given.
  void setPortfolioTree(const std::string& collection, const std::string& tree) {
    ZPObj c = m.value(collection, ZPOBJ_DICT);
    // A fatal failure here leaves only this helper; the calling test goes on to its own checks.
    ASSERT_EQ(zpDictPut(m.doc->catalog, zpNameIntern("Collection"), &c), 0);
    ZPObj n = m.value("<< /EmbeddedFiles " + tree + " >>", ZPOBJ_DICT);
    ASSERT_EQ(zpDictPut(m.doc->catalog, zpNameIntern("Names"), &n), 0);
  }
};

TEST_F(Collection, LoadNamesKindsExtractionAndInitialFile) {
  m.stream("s1", "hello text");
  m.stream("s2", "%PDF-1.4 not really");
  m.stream("s3", "PNGDATA");
  m.stream("s4", "plain");
  // The first key begins with a number in angle brackets, which is not part of the display name:
  // "<12>report.pdf" is listed as "report.pdf", and /D finds it under that shorter name. In
  // "a>b.c" there is no opening bracket, so the name is kept whole.
  setPortfolio("<< /Type /Collection /D (report.pdf) >>",
               "[(<12>report.pdf) << /EF << /F @s2 >> >> (a>b.c) << /EF << /F @s1 >> >> "
               "(Picture.PNG) << /EF << /F @s3 >> >> (README) << /EF << /F @s4 >> >>]");
  ASSERT_EQ(zpDocLoadCollection(m.doc), 0) << dvkErrorGetMessage();
  ASSERT_TRUE(zpDocIsCollection(m.doc));
  // Sorted by display name without case when there is no Sort.
  EXPECT_EQ(entryNames(m.doc), (std::vector<std::string>{"a>b.c", "Picture.PNG", "README", "report.pdf"}));
  int32_t n = 0;
  ZPExternalFile* files = zpDocGetCollectionFiles(m.doc, &n);
  ASSERT_EQ(n, 4);
  // The initial file is given as an index into the sorted list, not as its place in the Names
  // array, where report.pdf comes first.
  EXPECT_EQ(zpDocGetInitialCollectionIndex(m.doc), 3);
  // The kind follows the extension of the display name, without regard to case: "Picture.PNG" is a
  // picture, and README, having no extension, gets a kind of its own.
  EXPECT_EQ(files[0].kind, ZPEXTFILE_OTHER);
  EXPECT_EQ(files[1].kind, ZPEXTFILE_PICTURE);
  EXPECT_EQ(files[2].kind, ZPEXTFILE_NONE);
  EXPECT_EQ(files[3].kind, ZPEXTFILE_PDF);
  // A PDF opens from its extracted file; the others keep theirs (with their extension) and open
  // as the placeholder PDF.
  EXPECT_EQ(readFile(files[3].openPath), "%PDF-1.4 not really");
  EXPECT_EQ(files[3].mark, 1);
  EXPECT_EQ(readFile(files[0].extractedPath), "hello text");
  // Only the ending is compared, since the rest of the path is chosen during extraction. The
  // extension comes out in lower case (".PNG" becomes ".png"), and a member without one, such as
  // README, gets ".pdf".
  EXPECT_EQ(std::string(files[0].extractedPath).substr(strlen(files[0].extractedPath) - 2), ".c");
  EXPECT_EQ(std::string(files[1].extractedPath).substr(strlen(files[1].extractedPath) - 4), ".png");
  EXPECT_EQ(std::string(files[2].extractedPath).substr(strlen(files[2].extractedPath) - 4), ".pdf");
  EXPECT_EQ(files[0].mark, 0);
  EXPECT_TRUE(zpDocCanOpen(files[0].openPath));
  EXPECT_EQ(zpDocFindCollectionFile(m.doc, "README"), 2);
  // Lookup by name is case-sensitive, although the sorting above is not.
  EXPECT_EQ(zpDocFindCollectionFile(m.doc, "readme"), -1);
  // All four marks are set first, so a sum of 1 proves that the next call also clears the marks of
  // members that are not PDFs.
  zpDocSetCollectionMarks(m.doc, 1);
  zpDocMarkPdfCollectionFiles(m.doc);
  EXPECT_EQ(files[0].mark + files[1].mark + files[2].mark + files[3].mark, 1);
}

TEST_F(Collection, SortFollowsTheSchemaKeys) {
  for (const char* s : {"s1", "s2", "s3"}) m.stream(s, s);
  // The sort values are x = (2, b), y = (0, a) and z = (1, b). The Names array stays in the order
  // x, y, z throughout, so any other order comes from the Sort entry alone.
  m.define("ci1", "<< /DravikSort 2 /Kind (b) >>");
  m.define("ci2", "<< /DravikSort 0 /Kind (a) >>");
  m.define("ci3", "<< /DravikSort 1 /Kind (b) >>");
  std::string names =
      "[(x.txt) << /EF << /F @s1 >> /CI @ci1 >> (y.txt) << /EF << /F @s2 >> /CI @ci2 >> (z.txt) << /EF << /F @s3 >> /CI @ci3 >>]";
  setPortfolio("<< /Sort << /S /DravikSort >> >>", names);
  ASSERT_EQ(zpDocLoadCollection(m.doc), 0);
  EXPECT_EQ(entryNames(m.doc), (std::vector<std::string>{"y.txt", "z.txt", "x.txt"}));
  // Kind is descending, so the two b members come before y. Their tie is settled by the second
  // key, ascending: z with 1, then x with 2. The result is z, x, y.
  setPortfolio("<< /Sort << /S [/Kind /DravikSort] /A [false true] >> >>", names);
  ASSERT_EQ(zpDocLoadCollection(m.doc), 0);
  EXPECT_EQ(entryNames(m.doc), (std::vector<std::string>{"z.txt", "x.txt", "y.txt"}));
  // With a single key, /A may be a plain boolean instead of an array. Descending order of 2, 1, 0
  // gives x, z, y.
  setPortfolio("<< /Sort << /S /DravikSort /A false >> >>", names);
  ASSERT_EQ(zpDocLoadCollection(m.doc), 0);
  EXPECT_EQ(entryNames(m.doc), (std::vector<std::string>{"x.txt", "z.txt", "y.txt"}));
}

// Files in the leaves below Kids are listed, and a deletion keeps the others.
TEST_F(Collection, FilesBelowKidsAreListedAndKeptByADeletion) {
  m.stream("s1", "one");
  m.stream("s2", "two");
  m.stream("s3", "three");
  // The root holds only Kids, so a reader that looked just at the root's Names would find no
  // members. The two leaves hold two files and one file.
  setPortfolioTree("<< /Type /Collection >>",
                   "<< /Kids [<< /Limits [(a.txt) (b.txt)] /Names [(a.txt) << /EF << /F @s1 >> >> "
                   "(b.txt) << /EF << /F @s2 >> >>] >> "
                   "<< /Limits [(c.txt) (c.txt)] /Names [(c.txt) << /EF << /F @s3 >> >>] >>] >>");
  ASSERT_EQ(zpDocLoadCollection(m.doc), 0) << dvkErrorGetMessage();
  ASSERT_EQ(entryNames(m.doc), (std::vector<std::string>{"a.txt", "b.txt", "c.txt"}));
  int32_t n = 0;
  ZPExternalFile* files = zpDocGetCollectionFiles(m.doc, &n);
  ASSERT_EQ(n, 3);
  EXPECT_EQ(readFile(files[2].extractedPath), "three");
  // Index 1 is b.txt, the last entry of the first leaf, so the deletion has to keep one member
  // from each leaf.
  ASSERT_EQ(zpDocDeletePortfolio(m.doc, 1), 0) << dvkErrorGetMessage();
  EXPECT_EQ(entryNames(m.doc), (std::vector<std::string>{"a.txt", "c.txt"}));
  ZPArray* names = zpDocGetEmbeddedFilesNames(m.doc);
  ASSERT_NE(names, nullptr);
  // One flat array now covers both leaves: two members make two key and value pairs, four elements
  // in all. Index 2 is therefore the key of the second pair.
  ASSERT_EQ(zpArrayGetCount(names), 4);
  size_t length = 0;
  const char* key = zpObjGetString(zpArrayGet(names, 2), &length);
  ASSERT_NE(key, nullptr);
  // The string is built with its explicit length, so the comparison does not depend on a
  // terminating zero.
  EXPECT_EQ(std::string(key, length), "c.txt");
}

TEST_F(Collection, MembersThatCannotBeReadGiveTheErrorCode) {
  m.stream("s1", "data");
  // Each row breaks one rule for a pair: the key must be a string, the value a dictionary, and /EF
  // /F a stream. Objects 77 and 99 are not defined by this test, and a reference to an undefined
  // object counts as null in PDF, so those rows fail as a wrong type too.
  struct {
    const char* names;
    int code;
    const char* message;
  } cases[] = {
      {"[/NotAString << /EF << /F @s1 >> >>]", DVK_ERR_TYPE_CHECK, "Unexpected array type in embedded files array"},
      {"[(a.txt) 12]", DVK_ERR_TYPE_CHECK, "Unexpected array type in embedded files array"},
      {"[(a.txt) << /EF << /F (text) >> >>]", DVK_ERR_TYPE_CHECK, "Unexpected embedded file type"},
      {"[(a.txt) << /EF << /F 99 0 R >> >>]", DVK_ERR_TYPE_CHECK, "Unexpected embedded file type"},
      {"[(a.txt) << /Type /Filespec >>]", DVK_ERR_TYPE_CHECK, "Unexpected embedded file type"},
      {"[(a.txt) 77 0 R]", DVK_ERR_TYPE_CHECK, "Unexpected array type in embedded files array"},
  };
  for (const auto& c : cases) {
    // All rows share the same check lines, so the trace adds the row's text to a failure message.
    SCOPED_TRACE(c.names);
    setPortfolio("<< /Type /Collection >>", c.names);
    EXPECT_EQ(zpDocLoadCollection(m.doc), c.code);
    EXPECT_STREQ(dvkErrorGetMessage(), c.message);
    // A load that fails partway leaves the document without a collection, not with a partial list.
    EXPECT_FALSE(zpDocIsCollection(m.doc));
  }
  // Without Collection, or without embedded files, nothing happens.
  zpDictRemove(m.doc->catalog, zpNameIntern("Collection"));
  // A document without a Collection entry is an ordinary PDF, so the loader reports success and
  // simply creates no list.
  EXPECT_EQ(zpDocLoadCollection(m.doc), 0);
  EXPECT_FALSE(zpDocIsCollection(m.doc));
  EXPECT_EQ(zpDocLoadCollection(nullptr), 0);
  // With no list loaded even index 0 is out of range, and the call sets its own message over the
  // earlier one.
  EXPECT_EQ(zpDocDeletePortfolio(m.doc, 0), DVK_ERR_OUT_OF_RANGE);
  EXPECT_STREQ(dvkErrorGetMessage(), "bad index for zpDocDeletePortfolio");
}

TEST(CollectionMime, Table) {
  ScopedGlobal global;
  // The two questions differ for an unknown extension: this one answers no, while zpFileMimeType
  // below still gives the general binary type.
  EXPECT_FALSE(zpIsKnownFileType("/tmp/file.xyz"));
  EXPECT_TRUE(zpIsKnownFileType("/tmp/notes.TXT"));
  EXPECT_STREQ(zpFileMimeType("/tmp/notes.TXT"), "text/plain");
  EXPECT_STREQ(zpFileMimeType("/tmp/file.xyz"), "application/octet-stream");
  // The only dot is in the folder name. The extension is looked for after the last slash, so
  // "d/noext" is not taken for one.
  EXPECT_STREQ(zpFileMimeType("/tmp.d/noext"), "application/octet-stream");
  // This function takes a bare extension without a dot, not a path.
  EXPECT_STREQ(zpMimeTypeOf("docx"), "application/vnd.openxmlformats-officedocument.wordprocessingml.document");
  EXPECT_STREQ(zpMimeTypeOf("epub"), "application/epub+zip");
  EXPECT_STREQ(zpMimeTypeOf("pdf"), "application/pdf");
  EXPECT_EQ(zpMimeTypeOf(nullptr), nullptr);
  EXPECT_FALSE(zpMimeTableHas(""));
}

// ---- Portfolios made by the engine, read by qpdf ------------------------------------------------

// The attachment keys qpdf lists, in its order.
std::vector<std::string> qpdfKeys(const std::string& file) {
  // Standard error is dropped, and lines without an arrow are skipped. The key is the text before
  // the first " -> ", so test files must not have that sequence in their names.
  ToolRun r = runStdout("qpdf --list-attachments " + q(file) + " 2>/dev/null");
  std::vector<std::string> keys;
  std::istringstream lines(r.out);
  std::string line;
  while (std::getline(lines, line)) {
    size_t arrow = line.find(" -> ");
    if (arrow != std::string::npos) keys.push_back(line.substr(0, arrow));
  }
  return keys;
}

std::string qpdfAttachment(const std::string& file, const std::string& key) {
  // The exit status is not looked at; a key that qpdf does not find shows up as a byte mismatch in
  // the caller.
  return runStdout("qpdf --show-attachment=" + q(key) + " " + q(file) + " 2>/dev/null").out;
}

// Prepares five input files on disk in a fresh folder for each test. Members are built in
// declaration order and destroyed in reverse, so global exists before zpd and outlives it, and the
// folder goes first.
class CollectionFiles : public ::testing::Test {
 protected:
  ScopedGlobal global;
  ScopedZpd zpd;
  TempDir dir;
  std::string text, png, pdf, unknown, binary;
  void SetUp() override {
    // Skipping in SetUp also keeps the test body from running, so the tests need not check for the
    // tool themselves.
    if (!have("qpdf")) GTEST_SKIP() << "qpdf not available";
    ASSERT_EQ(zpd.status, 0);
    ensureStopOperators();
    // The upper-case extension makes the type lookup prove that it ignores case with a real file
    // too.
    text = dir.file("notes.TXT");
    writeFile(text, "first line\nsecond line\n");
    png = dir.file("picture.png");
    std::string bytes = "\x89PNG\r\n\x1a\n";
    // 131 is odd, so the low byte runs through all 256 values before it repeats. Any zero byte,
    // line ending or high byte altered on the way through the stream would change the comparison.
    for (int i = 0; i < 70000; i++) bytes += static_cast<char>((i * 131) & 0xff);  // several chunks
    writeFile(png, bytes);
    pdf = dir.file("Report.pdf");
    writeFile(pdf, makePdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
                            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>",
                            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] >>"}));
    unknown = dir.file("data.xyz");
    writeFile(unknown, "?");
    binary = dir.file("archive.zip");
    // The length of 8 is needed because the literal contains zero bytes; without it the string
    // would end after the first four characters.
    writeFile(binary, std::string("PK\x03\x04\0\0\xff\x00", 8) + std::string(1000, '\0'));
  }
};

TEST_F(CollectionFiles, CreatedPortfolioListsMembersWithTheirBytes) {
  // The vector only borrows the fixture's character pointers, so the path strings must not change
  // while it is in use.
  std::vector<const char*> paths = {text.c_str(), pdf.c_str(), unknown.c_str(), png.c_str(), binary.c_str()};
  ZPDoc* doc = zpDocCreateCollection(paths.data(), static_cast<int32_t>(paths.size()), nullptr);
  ASSERT_NE(doc, nullptr) << dvkErrorGetMessage();
  // The portfolio exists only in memory so far, so it counts as modified from the start.
  EXPECT_TRUE(zpDocIsModified(doc));
  // The unknown file is left out; entries sort by DravikSort (the input order).
  EXPECT_EQ(entryNames(doc), (std::vector<std::string>{"notes.TXT", "Report.pdf", "picture.png", "archive.zip"}));
  EXPECT_EQ(zpDocGetCollectionFilePageCount(doc, 1), 2);
  std::string out = dir.file("portfolio.pdf");
  ASSERT_EQ(zpDocSaveCollection(out.c_str(), doc, 0, 0, 0, 0, 0, nullptr), 0) << dvkErrorGetMessage();
  // The collection hangs on the document, so it has to be freed while doc still exists.
  zpDocFreeCollection(doc);
  zpDocClose(doc);

  EXPECT_EQ(run("qpdf --check " + q(out) + " >/dev/null 2>&1").status, 0);
  std::vector<std::string> keys = qpdfKeys(out);
  // qpdf lists the keys in byte order, where upper case comes before lower case. This is the order
  // of the name tree and is independent of the display order checked above.
  EXPECT_EQ(keys, (std::vector<std::string>{"Report.pdf", "archive.zip", "notes.TXT", "picture.png"}));
  EXPECT_EQ(qpdfAttachment(out, "notes.TXT"), readFile(text));
  EXPECT_EQ(qpdfAttachment(out, "picture.png"), readFile(png));
  EXPECT_EQ(qpdfAttachment(out, "archive.zip"), readFile(binary));
  // A PDF member is saved by the engine: a sound PDF of the same pages.
  std::string member = dir.file("member.pdf");
  writeFile(member, qpdfAttachment(out, "Report.pdf"));
  EXPECT_EQ(run("qpdf --check " + q(member) + " >/dev/null 2>&1").status, 0);
  EXPECT_EQ(runStdout("qpdf --show-npages " + q(member)).out, "2\n");
  // The MIME types of the embedded-file streams.
  ToolRun details = runStdout("qpdf --list-attachments --verbose " + q(out));
  EXPECT_NE(details.out.find("text/plain"), std::string::npos) << details.out;
  EXPECT_NE(details.out.find("image/png"), std::string::npos);

  // Read back: the Collection sorts by DravikSort, the initial file is the first input.
  ZPDoc* back = zpDocOpen(out.c_str());
  ASSERT_NE(back, nullptr) << dvkErrorGetMessage();
  ASSERT_EQ(zpDocLoadCollection(back), 0) << dvkErrorGetMessage();
  EXPECT_EQ(entryNames(back), (std::vector<std::string>{"notes.TXT", "Report.pdf", "picture.png", "archive.zip"}));
  // In the saved list the first input, notes.TXT, is at index 0, although qpdf lists its key
  // third.
  EXPECT_EQ(zpDocGetInitialCollectionIndex(back), 0);
  int32_t n = 0;
  ZPExternalFile* files = zpDocGetCollectionFiles(back, &n);
  EXPECT_EQ(readFile(files[0].extractedPath), readFile(text));
  EXPECT_EQ(readFile(files[2].extractedPath), readFile(png));
  // Members open on demand with the portfolio as parent; the next of the last is the first.
  ZPDoc* report = zpDocOpenCollectionFile(back, 1);
  ASSERT_NE(report, nullptr);
  EXPECT_EQ(zpDocGetCollectionParent(report), back);
  EXPECT_EQ(zpDocGetCollectionIndex(report), 1);
  EXPECT_STREQ(zpDocGetCollectionFileName(report, nullptr), "Report.pdf");
  EXPECT_EQ(zpDocGetCollectionFilePageCount(back, 1), 2);
  // A member that is not a PDF counts as one page, so notes, report, picture and archive give 1 +
  // 2 + 1 + 1 = 5. The total can be asked for through a member as well as through the portfolio.
  EXPECT_EQ(zpDocGetCollectionPageCount(report), 1 + 2 + 1 + 1);
  ZPDoc* next = zpDocOpenNextCollectionFile(report);
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(zpDocGetCollectionIndex(next), 2);
  EXPECT_FALSE(zpDocCollectionIsModified(back));
  zpDocSetModified(report);
  // The question is put to a sibling: one changed member makes the whole portfolio count as
  // modified, whichever of its documents is asked.
  EXPECT_TRUE(zpDocCollectionIsModified(next));
  zpDocFreeCollection(back);
  zpDocClose(back);
}

TEST_F(CollectionFiles, MoveAddDeleteAndSaveAgain) {
  std::vector<const char*> paths = {text.c_str(), pdf.c_str(), png.c_str()};
  ZPDoc* doc = zpDocCreateCollection(paths.data(), 3, nullptr);
  ASSERT_NE(doc, nullptr) << dvkErrorGetMessage();
  // Moving the picture before the notes: positions follow after a save and reload.
  ASSERT_EQ(zpDocMoveCollectionFiles(doc, 2, 0, 1), 0);
  // The picture goes from index 2 to index 0, and the two entries before it each shift down by
  // one.
  EXPECT_EQ(entryNames(doc), (std::vector<std::string>{"picture.png", "notes.TXT", "Report.pdf"}));
  EXPECT_EQ(zpDocMoveCollectionFiles(doc, 5, 0, 1), DVK_ERR_OUT_OF_RANGE);
  // A modified member is written back when the portfolio is saved.
  ZPDoc* report = zpDocOpenCollectionFile(doc, 2);
  ASSERT_NE(report, nullptr);
  // Only the flag is set and no page is changed, which is enough to send the member through the
  // write-back.
  zpDocSetModified(report);
  std::string first = dir.file("first.pdf");
  ASSERT_EQ(zpDocSaveCollection(first.c_str(), doc, 0, 0, 0, 0, 0, nullptr), 0) << dvkErrorGetMessage();
  zpDocFreeCollection(doc);
  zpDocClose(doc);
  EXPECT_EQ(run("qpdf --check " + q(first) + " >/dev/null 2>&1").status, 0);

  doc = zpDocOpen(first.c_str());
  ASSERT_NE(doc, nullptr);
  ASSERT_EQ(zpDocLoadCollection(doc), 0) << dvkErrorGetMessage();
  // The moved order survives the round trip because the positions are stored with the members; key
  // order would have put Report.pdf first.
  EXPECT_EQ(entryNames(doc), (std::vector<std::string>{"picture.png", "notes.TXT", "Report.pdf"}));
  int32_t n = 0;
  EXPECT_TRUE(zpDocCanOpen(zpDocGetCollectionFiles(doc, &n)[2].openPath));

  // Adding files: a new one (and an unknown one left out); the Names array stays in key order.
  std::vector<const char*> more = {binary.c_str(), unknown.c_str()};
  ASSERT_EQ(zpDocAddToCollection(doc, more.data(), 2), 0) << dvkErrorGetMessage();
  // The new file is displayed last, whatever its key. The unknown one is dropped without making
  // the call fail.
  EXPECT_EQ(entryNames(doc), (std::vector<std::string>{"picture.png", "notes.TXT", "Report.pdf", "archive.zip"}));
  // Removing one.
  ASSERT_EQ(zpDocDeletePortfolio(doc, 1), 0);
  EXPECT_EQ(entryNames(doc), (std::vector<std::string>{"picture.png", "Report.pdf", "archive.zip"}));
  // Three members are left with indexes 0 to 2, so 3 is the first index past the end.
  EXPECT_EQ(zpDocDeletePortfolio(doc, 3), DVK_ERR_OUT_OF_RANGE);
  std::string second = dir.file("second.pdf");
  ASSERT_EQ(zpDocSaveCollection(second.c_str(), doc, 0, 0, 0, 0, 0, nullptr), 0) << dvkErrorGetMessage();
  zpDocFreeCollection(doc);
  zpDocClose(doc);
  EXPECT_EQ(run("qpdf --check " + q(second) + " >/dev/null 2>&1").status, 0);
  // The added archive.zip takes its place between the older keys, although it is last on display.
  EXPECT_EQ(qpdfKeys(second), (std::vector<std::string>{"Report.pdf", "archive.zip", "picture.png"}));
  EXPECT_EQ(qpdfAttachment(second, "archive.zip"), readFile(binary));
  EXPECT_EQ(qpdfAttachment(second, "picture.png"), readFile(png));

  doc = zpDocOpen(second.c_str());
  ASSERT_NE(doc, nullptr);
  ASSERT_EQ(zpDocLoadCollection(doc), 0);
  EXPECT_EQ(entryNames(doc), (std::vector<std::string>{"picture.png", "Report.pdf", "archive.zip"}));
  // Removing down to one file leaves one pair.
  ASSERT_EQ(zpDocDeletePortfolio(doc, 0), 0);
  // Index 0 is used twice because the list closes up: the first call removes picture.png, the
  // second Report.pdf.
  ASSERT_EQ(zpDocDeletePortfolio(doc, 0), 0);
  // Two elements are one pair, the key and its file specification.
  EXPECT_EQ(zpArrayGetCount(zpDocGetEmbeddedFilesNames(doc)), 2);
  EXPECT_EQ(entryNames(doc), (std::vector<std::string>{"archive.zip"}));
  zpDocFreeCollection(doc);
  zpDocClose(doc);
}

TEST_F(CollectionFiles, PortfolioInputContributesItsFiles) {
  std::vector<const char*> paths = {text.c_str(), png.c_str()};
  ZPDoc* inner = zpDocCreateCollection(paths.data(), 2, nullptr);
  ASSERT_NE(inner, nullptr);
  std::string innerPath = dir.file("inner.pdf");
  ASSERT_EQ(zpDocSaveCollection(innerPath.c_str(), inner, 0, 0, 0, 0, 0, nullptr), 0);
  zpDocFreeCollection(inner);
  zpDocClose(inner);
  std::vector<const char*> outer = {innerPath.c_str(), binary.c_str()};
  int32_t n = 0;
  ZPCollectionData* data = createCollectionData(outer.data(), 2, &n, 10);
  ASSERT_NE(data, nullptr);
  // inner.pdf is not an entry itself: its two members stand in its place, and with archive.zip
  // that makes three. archive.zip comes first although it was given second.
  ASSERT_EQ(n, 3);
  EXPECT_STREQ(data[0].name, "archive.zip");
  EXPECT_STREQ(data[1].name, "notes.TXT");
  EXPECT_STREQ(data[2].name, "picture.png");
  // A member taken out of a portfolio has no file of its own on disk, so it is written to a
  // temporary one and flagged.
  EXPECT_EQ(data[1].temporary, 1);
  EXPECT_EQ(readFile(data[1].path), readFile(text));
  EXPECT_EQ(readFile(data[2].path), readFile(png));
  for (int32_t i = 0; i < n; i++)
    if (data[i].temporary) unlink(data[i].path);
  free(data);
  EXPECT_EQ(createCollectionData(nullptr, 0, &n, 0), nullptr);
  std::vector<const char*> none = {unknown.c_str()};
  // When every input is left out the result is null, not an empty portfolio.
  EXPECT_EQ(zpDocCreateCollection(none.data(), 1, nullptr), nullptr);
}

// A member's display name is the file's own text: written out, only its last part is used, so a
// name such as "../x.pdf" or "/etc/y" lands inside the chosen folder.
TEST(CollectionFileName, OnlyTheLastPartOfTheDisplayName) {
  // Both slash and backslash separate parts, so "a\..\b.txt" gives "b.txt". If the last part is
  // empty or "..", as in "dir/" or "sub/..", the name "file" is used instead, and a control
  // character such as a tab becomes an underscore.
  struct Case {
    const char* name;
    const char* leaf;
  } cases[] = {
      {"report.pdf", "report.pdf"}, {"../x.pdf", "x.pdf"},     {"/etc/passwd", "passwd"}, {"a\\..\\b.txt", "b.txt"},
      {"..", "file"},               {"sub/..", "file"},         {"", "file"},              {"dir/", "file"},
      {"tab\there", "tab_here"},    {"C:\\x\\y.png", "y.png"},
  };
  for (const Case& c : cases) {
    char out[64];
    ASSERT_NE(zpCollectionFileNameOf(c.name, out, sizeof out), nullptr) << c.name;
    EXPECT_STREQ(out, c.leaf) << c.name;
  }
  char tiny[4];
  // "long.pdf" needs nine bytes with its terminator. A buffer that is too small gives null and an
  // error code, not a shortened name that could stand for another file.
  EXPECT_EQ(zpCollectionFileNameOf("long.pdf", tiny, sizeof tiny), nullptr);
  EXPECT_EQ(dvkErrorGetCode(), DVK_ERR_BUFFER_TOO_SMALL);
}

TEST_F(CollectionFiles, MembersAreWrittenIntoTheFolderUnderTheirNames) {
  EXPECT_TRUE(zpDocIsCollectionFileType(text.c_str()));
  EXPECT_TRUE(zpDocIsCollectionFileType(pdf.c_str()));
  EXPECT_FALSE(zpDocIsCollectionFileType(unknown.c_str()));
  EXPECT_FALSE(zpDocIsCollectionFileType(nullptr));
  std::vector<const char*> paths = {pdf.c_str(), png.c_str()};
  ZPDoc* doc = zpDocCreateCollection(paths.data(), 2, nullptr);
  ASSERT_NE(doc, nullptr) << dvkErrorGetMessage();
  int32_t n = 0;
  ZPExternalFile* files = zpDocGetCollectionFiles(doc, &n);
  ASSERT_EQ(n, 2);
  // A hostile portfolio's names climb out of the folder; what is written stays inside it.
  snprintf(files[0].name, sizeof files[0].name, "../x.pdf");
  // The returned array is the document's own list, not a copy, so the names written here are the
  // ones the export sees.
  snprintf(files[1].name, sizeof files[1].name, "/tmp/../../picture.png");
  const std::string folder = dir.file("out");
  ASSERT_EQ(run("mkdir " + q(folder)).status, 0);
  // No size is passed with this buffer, so it has to have the full ZPCOLLECTION_PATH_SIZE.
  char written[ZPCOLLECTION_PATH_SIZE];
  ASSERT_EQ(zpDocExportCollectionFile(doc, 0, folder.c_str(), written), 0) << dvkErrorGetMessage();
  EXPECT_EQ(std::string(written), folder + "/x.pdf");
  EXPECT_EQ(runStdout("qpdf --show-npages " + q(folder + "/x.pdf")).out, "2\n");
  // This is where "../x.pdf" would lead from the folder, since "out" lies directly inside dir.
  EXPECT_FALSE(exists(dir.file("x.pdf")));
  ASSERT_EQ(zpDocExportCollectionFile(doc, 1, folder.c_str(), written), 0) << dvkErrorGetMessage();
  EXPECT_EQ(readFile(folder + "/picture.png"), readFile(png));
  // With two members, index 2 is just past the end.
  EXPECT_EQ(zpDocExportCollectionFile(doc, 2, folder.c_str(), written), DVK_ERR_OUT_OF_RANGE);
  zpDocFreeCollection(doc);
  zpDocClose(doc);
}

// Saving a member as a window shows it writes the whole portfolio, the member's change in it.
TEST_F(CollectionFiles, SavingAMemberSavesItsPortfolio) {
  std::vector<const char*> paths = {pdf.c_str(), text.c_str()};
  ZPDoc* doc = zpDocCreateCollection(paths.data(), 2, nullptr);
  ASSERT_NE(doc, nullptr) << dvkErrorGetMessage();
  const std::string out = dir.file("portfolio.pdf");
  // The general save function is used here instead of zpDocSaveCollection, and it must recognise a
  // portfolio by itself.
  ASSERT_EQ(zpSerialise(out.c_str(), doc, 0, 0, 0, 0, 0, nullptr, 0), 0) << dvkErrorGetMessage();
  zpDocClose(doc);
  ZPDoc* back = zpDocOpen(out.c_str());
  ASSERT_NE(back, nullptr);
  // No zpDocLoadCollection call comes first: opening a member works on a freshly opened portfolio.
  ZPDoc* member = zpDocOpenCollectionFile(back, 0);
  ASSERT_NE(member, nullptr) << dvkErrorGetMessage();
  ASSERT_EQ(zpDocDeletePage(member, 0), 0) << dvkErrorGetMessage();
  const std::string again = dir.file("again.pdf");
  // The member is passed, not back, yet the keys read below show that the notes were written along
  // with it.
  ASSERT_EQ(zpSerialise(again.c_str(), member, 0, 0, 0, 0, 0, nullptr, 0), 0) << dvkErrorGetMessage();
  zpDocClose(member);  // closes the portfolio with it
  EXPECT_EQ(qpdfKeys(again), (std::vector<std::string>{"Report.pdf", "notes.TXT"}));
  const std::string saved = dir.file("saved-member.pdf");
  writeFile(saved, qpdfAttachment(again, "Report.pdf"));
  // The report began with two pages and lost one, so a count of 1 proves that the edited member
  // was embedded, not its earlier bytes.
  EXPECT_EQ(runStdout("qpdf --show-npages " + q(saved)).out, "1\n");
}

}  // namespace
