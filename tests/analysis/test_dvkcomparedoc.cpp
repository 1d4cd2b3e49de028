// The comparison attached to a document: opened beside it, with its base and differences, reloaded
// with them, and closed with the document; the records of a page found in page order.
#include <gtest/gtest.h>

#include <string>
#include <unistd.h>
#include <vector>

#include "analysis/dvkcomparedoc.h"
#include "document/doc_testutil.h"
#include "document/zpdocapi.h"
#include "pdf_bytes_testutil.h"
#include "tool_testutil.h"

namespace {

// The page tree is object 2 but is filled in last, since its Kids are known only after the loop.
// Pages are numbered from 3, so two of them give "3 0 R 4 0 R".
std::string pages(int count) {
  std::string kids;
  std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>", ""};
  for (int i = 0; i < count; i++) {
    kids += std::to_string(3 + i) + " 0 R ";
    objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 300] >>");
  }
  objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(count) + " >>";
  return makePdf(objects);
}

ZPDifference record(int32_t page, const std::u16string& text) {
  ZPDifference d{};
  d.pageIndex = page;
  d.text = text;
  return d;
}

// Members are made in the order they are declared: the library's global state comes before any
// document, and dir before the paths built from it. The first file has three pages and the other
// two have two, so a page count tells it from them.
struct Engine {
  ScopedGlobal global;
  ScopedZpd zpd;
  TempDir dir;
  std::string one = dir.file("one.pdf"), two = dir.file("two.pdf"), diff = dir.file("diff.pdf");
  Engine() {
    writeFile(one, pages(3));
    writeFile(two, pages(2));
    writeFile(diff, pages(2));
  }
};

TEST(ComparisonDocument, IsAttachedWithItsBaseAndDifferencesAndReloadedWithThem) {
  Engine e;
  ASSERT_EQ(e.zpd.status, 0);
  ZPDoc* doc = zpDocOpen(e.one.c_str());
  ASSERT_NE(doc, nullptr);
  EXPECT_FALSE(zpDocHasComparisonDoc(doc));
  EXPECT_EQ(zpDocGetComparisonPath(doc), nullptr);

  // The vector is not deleted here: the comparison holds it after the call, until
  // zpDocFreeDifferences or closing. Records must be in page order, as those of a page are
  // returned as a first record and a count.
  auto* differences = new std::vector<ZPDifference>{record(1, u"a"), record(1, u"b"), record(4, u"c")};
  ASSERT_EQ(zpDocOpenComparison(doc, e.two.c_str(), DVK_COMPARE_TEXT, e.diff.c_str(), differences), 0)
      << dvkErrorGetMessage();
  ZPDoc* comparison = zpDocGetComparisonDoc(doc);
  ASSERT_NE(comparison, nullptr);
  EXPECT_EQ(zpDocGetPageCount(comparison), 2);
  EXPECT_EQ(zpDocGetComparisonMode(doc), DVK_COMPARE_TEXT);
  EXPECT_STREQ(zpDocGetComparisonPath(doc), e.two.c_str());
  ASSERT_NE(zpDocGetComparisonBase(comparison), nullptr);
  char base[ZPDOC_COMPARISON_PATH_SIZE];
  EXPECT_STREQ(zpDocGetComparisonBasePath(comparison, base), e.diff.c_str());

  // Records of a page: the first of it and how many follow; none for a page without any.
  struct Case {
    // Page 0 lies before the first record and page 2 between those of pages 1 and 4, so a search
    // must miss at both places. Page 4 is found although the comparison has only two pages: the
    // lookup goes by pageIndex.
    int32_t page, count;
    const char16_t* first;
  } cases[] = {{1, 2, u"a"}, {4, 1, u"c"}, {0, 0, nullptr}, {2, 0, nullptr}};
  for (const Case& c : cases) {
    // Starts at -1 so that the expected 0 shows the call wrote it.
    int32_t count = -1;
    const ZPDifference* first = zpPageGetDifferences(comparison, c.page, &count);
    EXPECT_EQ(count, c.count) << c.page;
    if (c.first) {
      ASSERT_NE(first, nullptr);
      EXPECT_EQ(first->text, c.first);
    } else {
      EXPECT_EQ(first, nullptr);
    }
  }

  DVKCompareJob job;
  job.mode = DVK_COMPARE_TEXT;
  job.percentages = {1.5f, 0};
  job.compared = 2;
  // The result is set on the comparison, not on doc, so a reload has to carry it over to the newly
  // opened document.
  zpDocSetComparisonResult(comparison, job);

  // Reloading opens the file again and keeps what came with it.
  ASSERT_EQ(zpDocReloadComparison(doc), 0) << dvkErrorGetMessage();
  // Fetched again because the reload replaces the comparison document; the pointer from before
  // must not be used any more.
  comparison = zpDocGetComparisonDoc(doc);
  ASSERT_NE(comparison, nullptr);
  EXPECT_EQ(zpDocGetComparisonMode(doc), DVK_COMPARE_TEXT);
  int32_t count = 0;
  ASSERT_NE(zpDocGetDifferences(comparison, &count), nullptr);
  EXPECT_EQ(count, 3);
  ASSERT_NE(zpDocGetComparisonResult(comparison), nullptr);
  EXPECT_EQ(zpDocGetComparisonResult(comparison)->percentages, job.percentages);
  EXPECT_NE(zpDocGetComparisonBase(comparison), nullptr);

  zpDocFreeDifferences(comparison);
  EXPECT_EQ(zpDocGetDifferences(comparison, &count), nullptr);
  EXPECT_EQ(count, 0);

  zpDocCloseComparisonDoc(doc);
  EXPECT_FALSE(zpDocHasComparisonDoc(doc));
  EXPECT_EQ(zpDocGetComparisonMode(doc), 0);
  // With the comparison closed there is no path left to reload from, which is reported as an
  // invalid argument.
  EXPECT_EQ(zpDocReloadComparison(doc), DVK_ERR_INVALID_ARG);
  zpDocClose(doc);
  // The compared files are the user's: neither is deleted with the documents.
  EXPECT_EQ(access(e.two.c_str(), F_OK), 0);
  EXPECT_EQ(access(e.diff.c_str(), F_OK), 0);
}

// The mode decides who owns the file behind the base. In pixel mode it is a picture made for the
// comparison and goes when the document closes; in text mode the same argument names a file that
// stays. The compared file stays in both.
TEST(ComparisonDocument, AppearanceModeDeletesItsDifferencePicturesWithTheDocumentOnly) {
  Engine e;
  ASSERT_EQ(e.zpd.status, 0);
  ZPDoc* doc = zpDocOpen(e.one.c_str());
  ASSERT_NE(doc, nullptr);
  ASSERT_EQ(zpDocOpenComparison(doc, e.two.c_str(), DVK_COMPARE_PIXELS, e.diff.c_str(), nullptr), 0)
      << dvkErrorGetMessage();
  EXPECT_EQ(zpDocGetDifferences(zpDocGetComparisonDoc(doc), nullptr), nullptr);
  zpDocClose(doc);  // closes the comparison and its base with it
  EXPECT_EQ(access(e.two.c_str(), F_OK), 0);
  EXPECT_NE(access(e.diff.c_str(), F_OK), 0);
}

TEST(ComparisonDocument, AFileThatCannotBeOpenedAttachesNothing) {
  Engine e;
  ASSERT_EQ(e.zpd.status, 0);
  ZPDoc* doc = zpDocOpen(e.one.c_str());
  ASSERT_NE(doc, nullptr);
  writeFile(e.dir.file("bad.pdf"), "not a PDF");
  // The vector is handed over even though the open fails, and the caller keeps no pointer to it.
  EXPECT_NE(zpDocOpenComparison(doc, e.dir.file("bad.pdf").c_str(), DVK_COMPARE_TEXT, nullptr,
                                new std::vector<ZPDifference>{record(0, u"x")}),
            0);
  EXPECT_FALSE(zpDocHasComparisonDoc(doc));
  // A path of 600 characters is refused as an argument, with its own error code, whereas the bad
  // file above only has to give some error.
  EXPECT_EQ(zpDocOpenComparison(doc, std::string(600, 'x').c_str(), DVK_COMPARE_TEXT, nullptr, nullptr),
            DVK_ERR_INVALID_ARG);
  zpDocClose(doc);
}

}  // namespace
