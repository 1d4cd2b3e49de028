// Replace All over a document of many pages, run as the window runs it: the view holds only the
// pages about the current one, the search starts at the current page and wraps round, and the run
// is one undo step. Every match of every page is replaced, and one undo takes them all back: on
// pages of one-line paragraphs, on pdflatex pages of justified paragraphs with the word at line
// ends, and on those pages with their fonts named by text strings.
#include <gtest/gtest.h>

#include <numeric>
#include <string>
#include <vector>

#include "boxtext_testutil.h"
#include "document/dvkdoc.h"
#include "document/zpdoc.h"
#include "document/zppage.h"
#include "edit/dvkfind.h"
#include "edit/dvkreplace.h"
#include "edit/zpreplace.h"
#include "edit/zpselect.h"
#include "analysis/runway.h"
#include "pdf_testutil.h"
#include "reportlab_testutil.h"
#include "runtime/diag.h"
#include "text/zptlgalley.h"
#include "text/zptline.h"
#include "tools/tool_files_fixture.h"

namespace {

constexpr int kPages = 14;
// In harbours.pdf "harbour" 8 times on each of the first 11 pages and 7 times on the last 3; the
// pdflatex pages hold it as replace_producers.py says. 109 in all.
const std::vector<int> kLinesPerPage = {8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 7, 7, 7};
const std::vector<int> kParagraphsPerPage = {3, 12, 1, 9, 20, 2, 8, 6, 14, 4, 7, 10, 5, 8};

const char* const kBody =
    "for p in range(14):\n"
    "    c.setFont('Helvetica', 12)\n"
    "    for k in range(8 if p < 11 else 7):\n"
    "        c.drawString(72, 760 - 16 * k, 'Line %d of page %d: the harbour wall stands.' % (k + 1, p + 1))\n"
    "    c.showPage()\n";

int occurrences(const std::u16string& text, const std::u16string& word) {
  int n = 0;
  for (size_t at = text.find(word); at != std::u16string::npos; at = text.find(word, at + 1)) n++;
  return n;
}

// A document and how often the word stands on each of its pages.
struct Pages {
  const char* file;  // "" for harbours.pdf, else a file of replace_producers.py
  const std::vector<int>* perPage;
};

class ReplaceAllPages : public ::testing::TestWithParam<Pages> {
 protected:
  ScopedGlobal global;
  ScopedZpd zpd;
  TempDir dir;
  Runway* runway = nullptr;
  DVKDoc* doc = nullptr;
  ZPDoc* core = nullptr;
  std::vector<ZPPage*> viewed;  // what the view holds: the current page and one on either side
  DVKFind* find = nullptr;
  ZPReplaceInfo* info = nullptr;

  void SetUp() override {
    ASSERT_EQ(zpd.status, 0);
    const std::string path = *GetParam().file ? toolFiles("tools/replace_producers.py").file(GetParam().file)
                                              : reportlabtest::pdf(dir, "harbours.pdf", kBody);
    if (path.empty()) GTEST_SKIP() << "reportlab, pdflatex or qpdf is not installed";
    runway = runwayCreate(nullptr);
    doc = dvkDocOpen(runway, path.c_str(), 0);
    ASSERT_NE(doc, nullptr) << dvkErrorGetMessage();
    core = dvkDocGetZPDoc(doc);
    ASSERT_EQ(zpDocGetPageCount(core), kPages);
    info = zpReplaceInfoCreate();
    ASSERT_NE(info, nullptr);
    info->text = u"haven";
    info->reflowMode = ZPREPLACE_REFLOW_PARA;
    info->keepMissingChars = 1;
  }
  static void TearDownTestSuite() { toolFiles("tools/replace_producers.py").drop(); }
  int perPage(int32_t page) const { return (*GetParam().perPage)[size_t(page)]; }
  void TearDown() override {
    zpReplaceInfoFree(info);
    dvkFindFree(find);
    if (core) zpSelectUndoFlush(zpDocGetSelect(core));
    for (ZPPage* page : viewed) zpPageRelease(page);
    dvkDocFree(doc);
    runwayFree(runway);
  }

  // The text of every line of the page's boxes; "" when the page is not loaded.
  std::u16string pageText(int32_t n) {
    ZPPage* page = zpDocGetLoadedPage(core, n);
    dvkErrorClear();
    return boxLinesText(page);
  }
};

TEST_P(ReplaceAllPages, EveryMatchOfEveryPageIsReplacedAndOneUndoTakesThemAllBack) {
  ASSERT_EQ(std::accumulate(GetParam().perPage->begin(), GetParam().perPage->end(), 0), 109);
  // The window's view is on the second page, as in a run started from there.
  const int32_t current = 1;
  for (int32_t i = current - 1; i <= current + 1; i++) viewed.push_back(zpDocGetPage(core, i));
  find = dvkFindCreate(doc, u"harbour", 0, 0);
  ASSERT_NE(find, nullptr);
  dvkFindSetZPDoc(find, core);
  dvkFindSetStart(find, current, nullptr, 0);

  ZPSelect* select = zpDocGetSelect(core);
  ASSERT_EQ(zpSelectUndoBeginMarkIChar(select, u"Replace All", 0), 0);
  ASSERT_EQ(dvkReplaceAll(find, info), 0) << dvkErrorGetMessage();
  ASSERT_EQ(zpSelectUndoEndMark(select), 0);

  EXPECT_EQ(zpReplaceInfoChangeCount(info), 109);
  EXPECT_EQ(find->matchCount, 109);
  std::vector<int> changed(kPages, 0);
  for (int32_t i = 0; i < zpReplaceInfoChangeCount(info); i++) {
    const int32_t page = zpReplaceInfoGetChange(info, i)->pageIndex;
    ASSERT_TRUE(page >= 0 && page < kPages) << page;
    changed[size_t(page)]++;
  }
  for (int32_t p = 0; p < kPages; p++) {
    SCOPED_TRACE("page " + std::to_string(p + 1));
    EXPECT_EQ(changed[size_t(p)], perPage(p));
    // The changes stay on the page, whether the view holds it or not.
    const std::u16string text = pageText(p);
    EXPECT_EQ(occurrences(text, u"haven"), perPage(p));
    EXPECT_EQ(occurrences(text, u"harbour"), 0);
  }

  // One undo step for the whole run.
  EXPECT_STREQ(zpSelectUndoGetLabel(select), "Replace All");
  zpUndoInfoFree(zpSelectUndo(select));
  EXPECT_FALSE(zpSelectCanUndo(select));
  for (int32_t p = 0; p < kPages; p++) {
    SCOPED_TRACE("page " + std::to_string(p + 1));
    const std::u16string text = pageText(p);
    EXPECT_EQ(occurrences(text, u"harbour"), perPage(p));
    EXPECT_EQ(occurrences(text, u"haven"), 0);
  }
}

std::string documentName(const ::testing::TestParamInfo<Pages>& info) {
  const char* names[] = {"Lines", "Paragraphs", "FontsNamedByStrings"};
  return names[info.index];
}

// The fonts named by strings were renamed when the first replacement loaded their programs: the
// pages the view had not opened were passed over.
INSTANTIATE_TEST_SUITE_P(Documents, ReplaceAllPages,
                         ::testing::Values(Pages{"", &kLinesPerPage}, Pages{"latex-harbours14.pdf", &kParagraphsPerPage},
                                           Pages{"latex-harbours14-strings.pdf", &kParagraphsPerPage}),
                         documentName);

}  // namespace
