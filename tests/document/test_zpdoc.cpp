#include <gtest/gtest.h>
#include "document/zpdoc.h"
#include "security/zpdocsecurity.h"
#include "pdf/zpfarray.h"
#include "pdf/zpfdict.h"
#include "pdf/zpobjarray.h"
#include "pdf/zpparsecontext.h"
#include "pdf/zpsettings.h"
#include "pdf/zpxref.h"
#include "runtime/diag.h"
#include "runtime/dvkmalloc.h"
#include "testutil.h"
#include "doc_testutil.h"
#include "tool_testutil.h"
#include "document/zpdoc_internal.h"
#include "runtime/ichar.h"
#include "document/zpdoc_state.h"
#include "text/zpdoclayout.h"
#include "document/zpdoc_view.h"

#include <fstream>
#include <sstream>
#include <string>


TEST(ZPDocCreate, BareDocumentHasCatalogPagesAndInfo) {
  ScopedGlobal global;
  ScopedZpd zpd;
  ZPDoc* doc = zpDocCreate();
  ASSERT_NE(doc, nullptr);
  ZPDict* catalog = zpDocGetCatalog(doc);
  ASSERT_NE(catalog, nullptr);
  EXPECT_EQ(zpDocGetRootRef(doc), catalog->id);
  EXPECT_EQ(zpDocGetObj(doc, catalog->id)->payload.dict, catalog);
  EXPECT_STREQ(zpNameGetStr(zpDictGet(catalog, "Type", ZPOBJ_NAME)->payload.name), "Catalog");
  ZPDict* pages = zpDictGet(catalog, "Pages", ZPOBJ_DICT)->payload.dict;
  EXPECT_EQ(pages->id, 0u);  // direct
  EXPECT_EQ(zpDictGet(pages, "Count", ZPOBJ_INT)->payload.i, 0);
  EXPECT_EQ(zpDictGet(pages, "Kids", ZPOBJ_ARRAY)->payload.array->count, 0);
  uint32_t infoRef = zpXRefGetInfoRef(doc);
  ASSERT_NE(infoRef, 0u);
  ZPDict* info = zpDocGetObj(doc, infoRef)->payload.dict;
  EXPECT_NE(zpDictGet(info, "Producer", ZPOBJ_STRING), nullptr);
  EXPECT_NE(zpDictGet(info, "CreationDate", ZPOBJ_STRING), nullptr);
  EXPECT_EQ(doc->pageCapacity, 100);
  EXPECT_EQ(doc->file.parseContext->dictTop, 0);  // the document's user dictionary
  EXPECT_EQ(doc->file.parseContext->doc, doc);
  zpDocClose(doc);
  zpDocClose(nullptr);
}

TEST(ZPDocCreate, OutOfMemoryLeavesNoDocument) {
  ScopedGlobal global;
  ScopedZpd zpd;
  for (int n = 1; n <= 12; n++) {
    dvkErrorClear();
    dvkMallocFailAfter(n);
    ZPDoc* doc = zpDocCreate();
    dvkMallocFailAfter(0);
    if (doc) {
      zpDocClose(doc);
    } else {
      EXPECT_EQ(dvkErrorGetCode(), DVK_ERR_NO_MEMORY) << n;
    }
  }
}

// ---- Header, accessors and Info --------------------------------------------------------------

namespace {

// The document's file stream over the bytes.
void attachBytes(ZPDoc* doc, const std::string& bytes) {
  if (doc->file.stream) zpStreamCloseFeeds(doc->file.stream);
  doc->file.stream = zpStreamCreate(doc, doc->file.pool);
  doc->file.stream->feed = zpMemFeedCreate(zpStringCreate(nullptr, bytes.data(), bytes.size()), 1);
  snprintf(doc->file.path, sizeof(doc->file.path), "%s", "mem.pdf");
}

std::string utf8(const ichar* text) {
  char buffer[512];
  istrtoUTF8(buffer, sizeof(buffer), text);
  return buffer;
}

// A memory document (the name stays for the tests' names).
using DocTest = MemDocTest;

// Lines of junk: "junk line 0" ... one a line.
std::string junkLines(int n) {
  std::string junk;
  for (int i = 0; i < n; i++) junk += "junk line " + std::to_string(i) + "\n";
  return junk;
}

TEST_F(DocTest, HeaderIsFoundWithinTheFirstFiftyNonBlankLines) {
  struct {
    std::string bytes;
    int result;
    int64_t junk;
    float version;
  } cases[] = {
      {"%PDF-1.7\n%\xE2\xE3\n1 0 obj", 0, 0, 1.7f},
      {"garbage line\r\n%PDF-1.4\n", 0, 14, 1.4f},
      {"junk on the same line %PDF-2.0 more", 0, 22, 2.0f},
      {std::string(1019, ' ') + "%PDF-1.3", 0, 1019, 1.3f},
      {std::string(1023, '\0') + "%PDF-1.5", 0, 1023, 1.5f},
      // Blank lines do not count, however many; a long line counts once per 511 characters.
      {std::string(5000, '\n') + "\t %PDF-1.6", 0, 5002, 1.6f},
      {std::string(3000, 'x') + "%PDF-1.5", 0, 3000, 1.5f},
      {junkLines(49) + "%PDF-1.4\n", 0, static_cast<int64_t>(junkLines(49).size()), 1.4f},
      {junkLines(50) + "%PDF-1.4\n", DVK_ERR_UNEXPECTED_FORMAT, 0, 0},
      {junkLines(60) + "%PDF-1.4\n", DVK_ERR_UNEXPECTED_FORMAT, 0, 0},
      {std::string(50 * 511, 'x') + "%PDF-1.4\n", DVK_ERR_UNEXPECTED_FORMAT, 0, 0},
      {"%PDF-x.y", 0, 0, 0.0f},
      {"%PDF", DVK_ERR_UNEXPECTED_FORMAT, 0, 0},
      {"", DVK_ERR_UNEXPECTED_FORMAT, 0, 0},
      {"%!PS-Adobe-3.0\n", DVK_ERR_UNEXPECTED_FORMAT, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes.substr(0, 40));
    attachBytes(m.doc, c.bytes);
    m.doc->file.junkOffset = -1;
    EXPECT_EQ(zpDocCheckHeader(m.doc), c.result);
    if (c.result == 0) {
      EXPECT_EQ(m.doc->file.junkOffset, c.junk);
      EXPECT_FLOAT_EQ(m.doc->file.version, c.version);
    } else {
      EXPECT_EQ(dvkErrorGetCode(), c.result);
      EXPECT_STREQ(dvkErrorGetMessage(), "Not a PDF document - 'mem.pdf'");
    }
  }
}

TEST_F(DocTest, OpeningRefusesBadPathsAndLeavesNoDocument) {
  EXPECT_EQ(zpDocOpen(nullptr), nullptr);
  EXPECT_EQ(dvkErrorGetCode(), DVK_ERR_BAD_FILENAME);
  EXPECT_EQ(zpDocOpen(""), nullptr);
  std::string longPath(600, 'a');
  EXPECT_EQ(zpDocOpen(longPath.c_str()), nullptr);
  EXPECT_EQ(dvkErrorGetCode(), DVK_ERR_BAD_FILENAME);
  EXPECT_EQ(zpDocOpen("/nonexistent/folder/file.pdf"), nullptr);
  EXPECT_NE(dvkErrorGetCode(), 0);
  EXPECT_EQ(zpDocCanOpen("/nonexistent/folder/file.pdf"), 0);
  EXPECT_EQ(dvkErrorGetCode(), 0);
  EXPECT_EQ(zpDocOpenStream(nullptr, "x"), nullptr);
}

TEST_F(DocTest, LastOpenedFileRecordNamesTheDocument) {
  TempDir dir;
  std::string record = dir.file("lastFileOpened.txt");
  ASSERT_EQ(zpSetLastOpenedFile(record.c_str()), 0);
  std::string pdf = dir.file("Some.PDF");
  zpDocClose(zpDocOpen(pdf.c_str()));  // the record is written before the file is read
  FILE* f = fopen(record.c_str(), "r");
  ASSERT_NE(f, nullptr);
  char text[600] = {};
  fgets(text, sizeof(text), f);
  fclose(f);
  EXPECT_EQ(pdf, text);
  remove(record.c_str());
  zpDocClose(zpDocOpen(dir.file("notes.txt").c_str()));
  EXPECT_NE(access(record.c_str(), F_OK), 0);
  zpSetLastOpenedFile("");
}

TEST_F(DocTest, InfoStringsReadWriteAndReset) {
  ZPObj* info = zpDocGetInfoDict(m.doc);
  ASSERT_NE(info, nullptr);
  ZPDict* dict = info->payload.dict;
  ichar* producer = zpDocGetInfoString(m.doc, "Producer");
  ASSERT_NE(producer, nullptr);
  free(producer);
  EXPECT_EQ(zpDocGetInfoString(m.doc, "Title"), nullptr);

  // A hexadecimal text inside a literal string, and one cut at its first bad pair.
  zpDictSetString(dict, "Title", "<48656C6C6F>");
  zpDictSetString(dict, "Subject", "<4142zz43>");
  ichar* title = zpDocGetInfoString(m.doc, "Title");
  ichar* subject = zpDocGetInfoString(m.doc, "Subject");
  EXPECT_EQ(utf8(title), "Hello");
  EXPECT_EQ(utf8(subject), "AB");
  free(title);
  free(subject);

  ASSERT_EQ(zpDocSetInfoStrings(m.doc, u"T\u00e9", nullptr, u"\u4e2d\u6587", u"k"), 0);
  ichar* author = zpDocGetInfoString(m.doc, "Author");
  EXPECT_EQ(std::u16string(author), u"\u4e2d\u6587");
  free(author);
  EXPECT_EQ(zpDocChanges(m.doc)->modified, 1);
  EXPECT_EQ(zpDocSetInfoStrings(nullptr, u"a", u"b", u"c", u"d"), DVK_ERR_NO_SUCH_OBJECT);
  EXPECT_STREQ(dvkErrorGetMessage(), "Unable to add to info dict");

  // Reset: little-endian Author, and a long author cut to the working buffer.
  std::u16string longAuthor(300, u'x');
  ASSERT_EQ(zpDocResetInfo(m.doc, "Maker", longAuthor.c_str()), 0);
  ZPString* raw = zpDictGet(dict, "Author", ZPOBJ_STRING)->payload.str;
  ASSERT_GE(raw->length, 4u);
  EXPECT_EQ(static_cast<uint8_t>(raw->bytes[0]), 0xFF);
  EXPECT_EQ(static_cast<uint8_t>(raw->bytes[1]), 0xFE);
  EXPECT_LE(raw->length, 208u);
  author = zpDocGetInfoString(m.doc, "Author");
  EXPECT_EQ(std::u16string(author), std::u16string(102, u'x'));
  free(author);
  for (const char* gone : {"Title", "Subject", "Keywords"}) EXPECT_EQ(zpDocGetInfoString(m.doc, gone), nullptr);
  EXPECT_NE(zpDictGet(dict, "CreationDate", ZPOBJ_STRING), nullptr);
  ASSERT_EQ(zpDocResetInfo(m.doc, "Maker", nullptr), 0);
  EXPECT_EQ(zpDictFind(dict, zpNameIntern("Author")), nullptr);

  int32_t id = zpDocGetDocumentId(m.doc);
  EXPECT_GT(id, 0);
  EXPECT_EQ(zpDocGetDocumentId(m.doc), id);
}

TEST_F(DocTest, CatalogQueries) {
  EXPECT_EQ(zpDocIsMarked(m.doc), 0);
  EXPECT_EQ(zpDocHasFormFields(m.doc), 0);
  EXPECT_EQ(zpDocHasJavaScript(m.doc), 0);
  ZPObj v = m.value("<< /Marked true >>", ZPOBJ_DICT);
  zpDictPut(m.doc->catalog, zpNameIntern("MarkInfo"), &v);
  v = m.value("<< /Fields [1 0 R] >>", ZPOBJ_DICT);
  zpDictPut(m.doc->catalog, zpNameIntern("AcroForm"), &v);
  v = m.value("<< /JavaScript << >> >>", ZPOBJ_DICT);
  zpDictPut(m.doc->catalog, zpNameIntern("Names"), &v);
  v = m.value("<< >>", ZPOBJ_DICT);
  zpDictPut(m.doc->catalog, zpNameIntern("Perms"), &v);
  EXPECT_EQ(zpDocIsMarked(m.doc), 1);
  EXPECT_EQ(zpDocHasFormFields(m.doc), 1);
  EXPECT_EQ(zpDocHasJavaScript(m.doc), 1);
  zpDocRemovePerms(m.doc);
  EXPECT_EQ(zpDictFind(m.doc->catalog, zpNameIntern("Perms")), nullptr);

  EXPECT_EQ(zpDocCanCopy(m.doc), 1);
  zpDocGetSecurity(m.doc, 1)->encrypted = 1;
  zpDocGetSecurity(m.doc, 1)->permissions = ~0x10;
  EXPECT_EQ(zpDocCanCopy(m.doc), 0);
  EXPECT_EQ(zpDocCanCopy(nullptr), 0);

  EXPECT_EQ(zpDocGetPageCount(m.doc), 0);
  ASSERT_EQ(zpDocSetPageCount(m.doc, 3), 0);
  EXPECT_EQ(zpDocGetPageCount(m.doc), 3);
  EXPECT_EQ(zpDocGetPageCount(nullptr), -1);

  ZPObj result;
  EXPECT_EQ(zpDocEvalString(m.doc, m.doc->file.parseContext, &result, "1 2 add", ZPOBJ_INT), 0);
  EXPECT_EQ(result.payload.i, 3);
  EXPECT_EQ(zpDocEvalString(m.doc, m.doc->file.parseContext, &result, "/Name", ZPOBJ_INT), DVK_ERR_TYPE_CHECK);
  EXPECT_STREQ(dvkErrorGetMessage(), "Wrong type returned from '/Name'");
}

// ---- Opening from bytes -------------------------------------------------------------------------

class OpenTest : public DocTest {
 protected:
  ZPDoc* open(const std::string& bytes) { return zpDocOpenStream(seekableFeed(bytes), "mem.pdf"); }
};

TEST_F(OpenTest, ViewAndGridSettingsAreReadAtOpenAndDamagedOnesAreIgnored) {
  std::string bytes = makePdf({"<< /Type /Catalog /Pages 2 0 R /PageMode /UseOutlines "
                               "/Pallex << /ShowGrid true /GridSpacing 36 >> >>",
                               "<< /Type /Pages /Kids [3 0 R] /Count 1 >>", "<< /Type /Page /Parent 2 0 R >>"});
  ZPDoc* doc = open(bytes);
  ASSERT_NE(doc, nullptr) << dvkErrorGetMessage();
  EXPECT_EQ(zpDocView(doc)->pageMode, 1);
  EXPECT_EQ(zpDocView(doc)->showGrid, 1);
  EXPECT_FLOAT_EQ(zpDocView(doc)->gridSpacing, 36.0f);
  zpDocClose(doc);
  // An open action that names nothing usable still opens the document.
  bytes = makePdf({"<< /Type /Catalog /Pages 2 0 R /OpenAction [ 99 0 R /Nonsense ] >>",
                   "<< /Type /Pages /Kids [3 0 R] /Count 1 >>", "<< /Type /Page /Parent 2 0 R >>"});
  doc = open(bytes);
  ASSERT_NE(doc, nullptr) << dvkErrorGetMessage();
  EXPECT_EQ(doc->pageCount, 1);
  zpDocClose(doc);
}

TEST_F(OpenTest, OpensWithJunkAndClearsWarnings) {
  std::string bytes = makePdf({"<< /Type /Catalog /Pages 2 0 R >>",
                               "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
                               "<< /Type /Page /Parent 2 0 R >>", "<< /Type /Page /Parent 2 0 R >>"},
                              "junk\r\nmore junk %");
  ZPDoc* doc = open(bytes);
  ASSERT_NE(doc, nullptr) << dvkErrorGetMessage();
  EXPECT_EQ(dvkErrorGetCode(), 0);
  EXPECT_EQ(doc->file.xrefRebuilt, 0);
  EXPECT_EQ(doc->file.junkOffset, 17);
  EXPECT_FLOAT_EQ(doc->file.version, 1.6f);
  EXPECT_EQ(doc->pageCount, 2);
  EXPECT_EQ(strlen(doc->file.importId), 19u);
  EXPECT_EQ(zpDocGetSecurity(doc, 0)->permissions, 0xfffc);
  EXPECT_EQ(zpDocGetSecurity(doc, 0)->encrypted, 0);
  EXPECT_NE(zpDocText(doc)->defaultTabs, nullptr);
  EXPECT_NE(zpDocText(doc)->namedStyles, nullptr);
  EXPECT_EQ(zpDocChanges(doc)->changeNumber, 1);
  EXPECT_EQ(zpDocGetRootObj(doc)->payload.dict, doc->catalog);
  ZPPage* page = zpDocGetPage(doc, 1);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(zpDictGetID(page->dict), zpRefPack(4, 0));
  zpDocClose(doc);  // the page still taken goes with it
}

TEST_F(OpenTest, CatalogThatDoesNotLoadIsRebuiltOnce) {
  // The table's offset of the catalog points at the page: the scan finds the real catalog.
  std::string bytes = makePdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                               "<< /Type /Page /Parent 2 0 R >>"});
  char page[32];
  snprintf(page, sizeof(page), "%010zu 00000 n \n", bytes.find("3 0 obj"));
  bytes = withXRefEntry(bytes, 1, page);
  ZPDoc* doc = open(bytes);
  ASSERT_NE(doc, nullptr) << dvkErrorGetMessage();
  EXPECT_EQ(doc->file.xrefRebuilt, 1);
  EXPECT_EQ(doc->pageCount, 1);
  zpDocClose(doc);

  struct {
    std::vector<std::string> objects;
    std::string root;
    int code;
    const char* message;
  } bad[] = {
      {{"42", "<< /Type /Pages /Kids [] /Count 0 >>"}, "1 0 R", DVK_ERR_TYPE_CHECK, "Catalogue "},
      {{"<< /Type /Pages /Kids [] /Count 0 >>"}, "9 0 R", DVK_ERR_PARSING, "Catalogue "},
      {{"<< /Type /Catalog >>"}, "1 0 R", DVK_ERR_NO_SUCH_OBJECT, "Page Tree Missing from Dictionary"},
  };
  for (const auto& c : bad) {
    SCOPED_TRACE(c.objects[0]);
    EXPECT_EQ(open(makePdf(c.objects, "", c.root)), nullptr);
    EXPECT_EQ(dvkErrorGetCode(), c.code) << dvkErrorGetMessage();
    EXPECT_STREQ(dvkErrorGetMessage(), c.message);
  }
  EXPECT_EQ(open("not a pdf"), nullptr);
  EXPECT_EQ(dvkErrorGetCode(), DVK_ERR_UNEXPECTED_FORMAT);
}

TEST_F(OpenTest, OutOfMemoryWhileOpeningLeavesNothing) {
  std::string bytes = makePdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                               "<< /Type /Page /Parent 2 0 R >>"});
  for (int n = 1; n <= 40; n++) {
    dvkErrorClear();
    ZPFeed* feed = seekableFeed(bytes);
    dvkMallocFailAfter(n);
    ZPDoc* doc = zpDocOpenStream(feed, "mem.pdf");
    dvkMallocFailAfter(0);
    if (doc) {
      zpDocClose(doc);
    } else {
      EXPECT_NE(dvkErrorGetCode(), 0) << n;
    }
  }
}

TEST_F(OpenTest, FilesOfGhostscriptAndQpdfGiveQpdfsPageCount) {
  if (!have("qpdf") || !have("gs")) GTEST_SKIP() << "qpdf and gs are needed";
  TempDir dir;
  std::string base = dir.file("gs.pdf");
  ASSERT_EQ(ghostscriptPdf(base, "1 1 4 {pop showpage} for").status, 0);
  std::vector<std::string> files = {base};
  for (const char* options : {"--qdf", "--linearize"}) {
    std::string out = dir.file(std::string("q") + options + ".pdf");
    ASSERT_EQ(run(std::string("qpdf ") + options + " " + q(base) + " " + q(out)).status, 0);
    files.push_back(out);
  }
  for (const std::string& file : files) {
    SCOPED_TRACE(file);
    ZPDoc* doc = open(readFile(file));
    ASSERT_NE(doc, nullptr) << dvkErrorGetMessage();
    int expected = qpdfPages(file);
    ASSERT_GE(expected, 0);
    EXPECT_EQ(doc->pageCount, expected);
    for (int32_t n = 0; n < doc->pageCount; n++) {
      ZPPage* page = zpDocGetPage(doc, n);
      ASSERT_NE(page, nullptr) << n << ": " << dvkErrorGetMessage();
      ZPRect media;
      zpPageGetMediaBox(page, &media);
      EXPECT_GT(media.right - media.left, 100);
      zpPageLoadContents(page);
      EXPECT_TRUE(zpPageIsParsed(page));
      zpPageRelease(page);
    }
    zpDocClose(doc);
  }
}

TEST_F(OpenTest, EncryptedFilesOpenWithEitherPasswordOnly) {
  if (!have("qpdf") || !have("gs")) GTEST_SKIP() << "qpdf and gs are needed";
  TempDir dir;
  std::string base = dir.file("gs.pdf");
  ASSERT_EQ(ghostscriptPdf(base, "[ /Title (Secret title) /DOCINFO pdfmark 1 1 2 {pop showpage} for").status, 0);
  auto copies = qpdfEncryptedCopies(dir, base);
  ASSERT_EQ(copies.size(), 3u);
  for (const auto& [options, file] : copies) {
    SCOPED_TRACE(options);
    std::string bytes = readFile(file);
    for (const char16_t* password : {u"user", u"owner", u"wrong", u""}) {
      zpSetUserPassword(password, static_cast<int64_t>(std::u16string(password).size()));
      zpSetOwnerPassword(nullptr, 0);
      ZPDoc* doc = open(bytes);
      bool good = password == std::u16string(u"user") || password == std::u16string(u"owner");
      if (good) {
        ASSERT_NE(doc, nullptr) << dvkErrorGetMessage();
        EXPECT_EQ(zpDocGetSecurity(doc, 0)->encrypted, 1);
        EXPECT_EQ(doc->pageCount, 2);
        // Strings are decrypted as they are read.
        ichar* title = zpDocGetInfoString(doc, "Title");
        EXPECT_EQ(std::u16string(title ? title : u""), u"Secret title");
        free(title);
        zpDocClose(doc);
      } else {
        EXPECT_EQ(doc, nullptr);
        EXPECT_EQ(dvkErrorGetCode(), 29);
      }
    }
  }
  zpSetUserPassword(nullptr, 0);
}

}  // namespace
