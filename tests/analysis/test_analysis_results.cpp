// The results of a page's analysis: display items of each kind, discarding the results with or
// without the words, and a page object that goes with results still on it.
#include <gtest/gtest.h>

#include <string>

#include "analysis/dvkanalyse.h"
#include "analysis/dvkgalley.h"
#include "analysis/dvkillus.h"
#include "analysis/dvklines.h"
#include "analysis/dvkpage.h"
#include "analysis/dvktableanalysis.h"
#include "analysis/dvktablemodel.h"
#include "analysis/dvkwords.h"
#include "analysis/dvkzones.h"
#include "document/doc_testutil.h"
#include "document/dvkdoc.h"
#include "analysis/dvkdocpages.h"
#include "analysis/dvkdisplay.h"
#include "analysis/dvkstats.h"
#include "analysis/runway.h"
#include "pdf_bytes_testutil.h"
#include "runtime/diag.h"
#include "runtime/dvkmalloc.h"
#include "tool_testutil.h"

namespace {

// Hangs one of every kind of result on the page.
void fillResults(DVKPage* page) {
  ZPRect box{300, 10, 100, 200};
  // zoneAdd returns 0 for success, while the next two calls return the id of the new zone, so
  // there 0 means that none was added.
  ASSERT_EQ(zoneAdd(page, &box, 0, 0), 0);
  ASSERT_NE(zoneAddSynthetic(page, &box, 0), 0);
  ASSERT_NE(zoneAddDead(page, &box), 0);
  DVKWord* word = wordsAppend(page);
  ASSERT_NE(word, nullptr);
  word->text = wordsPoolText(page, u"word", 4);
  // The reset makes the dummy line and points currentLine at it, so it has to come before the
  // first append.
  ASSERT_EQ(lineBuilderReset(page), 0);
  DVKLine* line = lineAlloc(page);
  ASSERT_NE(line, nullptr);
  lineBuilderAppend(page, line);
  lineBuilderAppend(page, lineAlloc(page));
  // The item takes over the whole chain from firstLine on, so both lines are freed with it.
  DVKParaInfo* para = dvkPageAddParaInfo(page, page->firstLine);
  ASSERT_NE(para, nullptr);
  // On a second fill the page still has its emptied galleyInfo, and the call has to return 0 then
  // too.
  ASSERT_EQ(ginfoCreate(page), 0);
  DVKGalley* galley = galleyCreate(page, page->galleyInfo);
  ASSERT_NE(galley, nullptr);
  ASSERT_EQ(galleyAddPara(galley, para), 0);
  // The story only points at the galley, which galleyInfo holds. Clearing has to empty this slot
  // as well, or it would go on pointing at a dropped galley.
  page->stories[0].galleys[0] = galley;
  page->stories[0].galleyCount = 1;
  page->storyCount = 1;
  DVKTable* table = tableCreate(page, nullptr);
  ASSERT_NE(table, nullptr);
  DVKRow* row = tableAddRow(table);
  ASSERT_NE(row, nullptr);
  ASSERT_NE(rowAddCellRaw(row, 1, 1, &box, 0, 0), nullptr);
  ASSERT_NE(pageTableCreate(page, 2, 2), nullptr);
  ASSERT_NE(illusBoxAdd(page, &box), nullptr);
  auto* picture = reinterpret_cast<DVKImage*>(ditemCreate(DITEM_PICTURE, page));
  ASSERT_NE(picture, nullptr);
  picture->captions = static_cast<DVKCaptionNode*>(dvkCalloc(sizeof(DVKCaptionNode), "Caption"));
  // ditemCreate does not put the picture on the page's list, so it is linked at the head by hand;
  // otherwise clearing the page could not find it.
  picture->nextImage = page->images;
  page->images = picture;
  page->analysed = 1;
}

// A page of a real one-page document, 600 by 800. BarePage clears the results in its own
// destructor; here they are left for dvkPageFree to deal with. If opening fails, doc and page stay
// null, so a test asserts the one it uses first.
struct OpenPage {
  ScopedGlobal global;
  ScopedZpd zpd;
  TempDir dir;
  Runway* runway = nullptr;
  DVKDoc* doc = nullptr;
  DVKPage* page = nullptr;
  OpenPage() {
    runway = runwayCreate(nullptr);
    std::string path = dir.file("one.pdf");
    writeFile(path, makePdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                             "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 600 800] >>"}));
    doc = dvkDocOpen(runway, path.c_str(), 0);
    if (doc) page = dvkDocGetPage(doc, 0);
  }
  // The page goes before its document, the statistics before the document they belong to, and the
  // runway last. The members are destroyed after this body, so the globals and the directory
  // outlast all of it.
  ~OpenPage() {
    if (page) dvkPageFree(page);
    if (doc) {
      statsFree(doc);
      dvkDocFree(doc);
    }
    runwayFree(runway);
  }
};

}  // namespace

TEST(AnalysisResults, DisplayItemsOfEachKindStartClear) {
  DVKPage* page = reinterpret_cast<DVKPage*>(0x10);  // only stored
  struct Case {
    int32_t kind;
    bool made;
  } cases[] = {{DITEM_GALLEY, true}, {DITEM_TABLE, true}, {DITEM_PICTURE, true}, {DITEM_PARAINFO, true},
               {0, false}, {5, false}, {DITEM_EXTRA, false}, {-1, false}};
  for (const Case& c : cases) {
    dvkErrorClear();
    DVKItemHeader* item = ditemCreate(c.kind, page);
    EXPECT_EQ(item != nullptr, c.made) << c.kind;
    EXPECT_EQ(dvkErrorGetCode(), 0) << c.kind;  // another kind is no error
    if (!item) continue;
    EXPECT_EQ(item->kind, c.kind);
    EXPECT_EQ(item->page, page);
    EXPECT_EQ(item->entity, DVK_ENTITY_NONE);
    EXPECT_EQ(item->written, 0);
    EXPECT_EQ(item->next, nullptr);
    ditemFree(item);
  }
  // A paragraph item frees its lines and list nodes with it.
  auto* para = reinterpret_cast<DVKParaInfo*>(ditemCreate(DITEM_PARAINFO, page));
  para->lines = lineAlloc(nullptr);
  para->lines->next = lineAlloc(nullptr);
  para->nodes = static_cast<DVKListNode*>(dvkCalloc(sizeof(DVKListNode), "node"));
  ditemFree(&para->hdr);
  ditemFree(nullptr);
}

TEST(AnalysisResults, ClearingDropsTheResultsAndTheWordsOnlyWhenAsked) {
  OpenPage open;
  ASSERT_NE(open.page, nullptr) << dvkErrorGetMessage();
  DVKPage* page = open.page;
  fillResults(page);

  analyseClear(page, 0);
  EXPECT_EQ(page->analysed, 0);
  EXPECT_EQ(page->zones, nullptr);
  EXPECT_EQ(page->zoneCount, 0);
  EXPECT_EQ(page->synthZones, nullptr);
  EXPECT_NE(page->deadZones, nullptr);  // dead zones live as long as the page
  EXPECT_EQ(page->paraInfos, nullptr);
  EXPECT_EQ(page->paraInfoCount, 0);
  ASSERT_NE(page->galleyInfo, nullptr);
  EXPECT_EQ(page->galleyInfo->count, 0);
  EXPECT_EQ(page->storyCount, 0);
  EXPECT_EQ(page->stories[0].galleys[0], nullptr);
  EXPECT_EQ(page->tables, nullptr);
  EXPECT_EQ(page->tableStructs, nullptr);
  EXPECT_EQ(page->images, nullptr);
  EXPECT_EQ(page->illusBoxes, nullptr);
  EXPECT_EQ(page->firstLine, nullptr);
  // currentLine was the second line, which went with its paragraph item, so it has to return to
  // the dummy line before anything is appended again.
  EXPECT_EQ(page->currentLine, page->dummyLine);
  ASSERT_EQ(page->wordCount, 1);
  // The text lies in the page's text pool, so keeping the word means keeping the pool too.
  EXPECT_EQ(std::u16string(page->words[0].text), u"word");

  analyseClear(page, 1);
  EXPECT_EQ(page->wordCount, 0);
  EXPECT_EQ(page->words, nullptr);
  EXPECT_EQ(page->textPool, nullptr);

  // Results made again after a clear, then left on the page when it goes (the sanitizer build
  // checks that the page frees them).
  fillResults(page);
}

TEST(AnalysisResults, TheDocumentStatisticsAreMadeOnceAndFreed) {
  OpenPage open;
  ASSERT_NE(open.doc, nullptr) << dvkErrorGetMessage();
  DVKDocStats* stats = statsGet(open.doc);
  ASSERT_NE(stats, nullptr);
  EXPECT_EQ(statsGet(open.doc), stats);
  EXPECT_EQ(stats->pageCount, 1);
  ASSERT_NE(stats->pageGathered, nullptr);
  // Making the statistics gathers nothing: the page still counts as not gathered.
  EXPECT_EQ(stats->pageGathered[0], 0);
  // The call has to leave the document without statistics, as statsFree runs once more below and
  // again in the destructor of OpenPage.
  statsFree(open.doc);
  statsFree(open.doc);  // nothing left to free
  EXPECT_EQ(statsGet(nullptr), nullptr);
}
