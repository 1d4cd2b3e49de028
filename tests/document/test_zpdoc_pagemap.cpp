/*
 * Checks the document's page map, the order of pages held in memory, through moves, deletions,
 * insertions and lookups, and then through saved files that outside tools read back. The in-memory
 * tests build small documents from object text and compare the labels behind pageRefs, the index
 * and slot of loaded pages and the Count in the catalog's Pages dictionary, which have to stay in
 * step. An edit marks pageTreeChanged; normalising and rebuilding the tree then brings Kids in
 * line with the map and clears the mark. The file tests run the same kinds of edit on real PDFs,
 * where page texts and sizes show whether order and inherited attributes came through.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "doc_testutil.h"
#include "tool_testutil.h"
#include "document/zpdoc_pagemap.h"
#include "document/zpdoc_state.h"
#include "pdf/zpfarray.h"
#include "pdf/zpserialise.h"
#include "pdf/zpsettings.h"

namespace {

using Labels = std::vector<std::string>;

class PageMapTest : public MemDocTest {
 protected:
  // The body of a derived destructor runs before the base's members are destroyed, so m.doc is
  // still there for this call.
  ~PageMapTest() override { zpDocFreeDeletedPages(m.doc); }

  // A flat tree of n pages labelled p0.. with a 300 x 400 MediaBox.
  void makePages(int n) {
    ASSERT_EQ(m.definePages(n, "/MediaBox [0 0 300 400]"), 0) << dvkErrorGetMessage();
    ASSERT_EQ(m.doc->pageCount, n);
    // Starts a test with an unmarked tree, so that a mark found later comes from the edit under
    // test.
    m.doc->pageTreeChanged = 0;
  }

  // Reads Count from the Pages dictionary instead of doc->pageCount, so that a test can tell when
  // the two drift apart. Gives -1 where Pages or Count is missing, which no page count can equal.
  int32_t pagesCount() {
    ZPObj* pages = zpDictGet(m.doc->catalog, "Pages", ZPOBJ_DICT);
    ZPObj* count = pages ? zpDictGet(pages->payload.dict, "Count", ZPOBJ_INT) : nullptr;
    return count ? count->payload.i : -1;
  }

  // A missing key gives an empty vector, so a comparison with four numbers fails cleanly instead
  // of following a null pointer. Integers in the array come back as floats, so 300 can be compared
  // directly.
  std::vector<float> box(ZPDict* dict, const char* key) {
    std::vector<float> out;
    ZPObj* array = zpDictGet(dict, key, ZPOBJ_ARRAY);
    for (int32_t i = 0; array && i < zpArrayGetCount(array->payload.array); i++)
      out.push_back(zpObjGetReal(zpArrayGet(array->payload.array, i)));
    return out;
  }
};

TEST_F(PageMapTest, MovePagesPlacesTheRunOnEitherSideAndRenumbersLoadedPages) {
  struct Case {
    int32_t from, count, to;
    int before;
    Labels want;
  };
  // The target is an index in the map before the move, and before picks the side of it. {2, 2, 4,
  // 0} takes p2 and p3 and puts them after p4. {1, 3, 0, 0} puts p1 to p3 after p0, where they
  // already stand, so the order stays the same and the call still succeeds.
  const Case cases[] = {
      {2, 2, 0, 1, {"p2", "p3", "p0", "p1", "p4"}},
      {2, 2, 4, 0, {"p0", "p1", "p4", "p2", "p3"}},
      {0, 1, 4, 0, {"p1", "p2", "p3", "p4", "p0"}},
      {4, 1, 0, 1, {"p4", "p0", "p1", "p2", "p3"}},
      {1, 3, 0, 0, {"p0", "p1", "p2", "p3", "p4"}},
  };
  makePages(5);
  const Labels original = m.mapped();
  for (const Case& c : cases) {
    // Start each case from the original order.
    for (int32_t i = 0; i < 5; i++) m.doc->pageRefs[i] = static_cast<int32_t>(m.ref(original[i]));
    // The slots are emptied along with the refs, because a record left from the last case could
    // stand under an index that no longer fits the restored order. The array itself may not be
    // there yet.
    if (m.doc->pages)
      for (int32_t i = 0; i < 5; i++) m.doc->pages[i] = nullptr;
    // Held across the move to show that the loaded record itself is renumbered and shifted to its
    // new slot, not loaded again. In the first case p2 goes from index 2 to 0, in the second from
    // 2 to 3.
    ZPPage* third = zpDocGetPage(m.doc, 2);
    ASSERT_NE(third, nullptr);
    ASSERT_EQ(zpDocMovePages(m.doc, c.from, c.count, c.to, c.before), 0);
    EXPECT_EQ(m.mapped(), c.want) << c.from << "," << c.count << "," << c.to;
    int32_t at = zpDocGetPageIndexOfRef(m.doc, m.ref("p2"));
    EXPECT_EQ(third->index, at);
    EXPECT_EQ(m.doc->pages[at], third);
    EXPECT_EQ(pagesCount(), 5);
    EXPECT_TRUE(m.doc->pageTreeChanged);
    EXPECT_TRUE(zpDocIsModified(m.doc));
    zpPageRelease(third);
  }
}

TEST_F(PageMapTest, MoveOutsideThePageMapChangesNothing) {
  makePages(3);
  // In turn: a start below 0, a run that would end past the three pages, an empty run, a target
  // past the last page, and a target inside the moved run itself (page 1 of the run 0 to 1).
  struct {
    int32_t from, count, to;
  } bad[] = {{-1, 1, 2}, {2, 2, 0}, {0, 0, 2}, {0, 1, 3}, {0, 2, 1}};
  for (auto& b : bad) {
    EXPECT_EQ(zpDocMovePages(m.doc, b.from, b.count, b.to, 1), DVK_ERR_OUT_OF_RANGE);
    EXPECT_EQ(m.mapped(), (Labels{"p0", "p1", "p2"}));
  }
  // makePages cleared the mark, so it would show here if a refused move had set it before checking
  // its arguments.
  EXPECT_FALSE(m.doc->pageTreeChanged);
}

TEST_F(PageMapTest, DeletingPagesShrinksTheMapAndCount) {
  makePages(3);
  // Held while page 0 is deleted: its record has to follow its entry from slot 2 to slot 1.
  ZPPage* last = zpDocGetPage(m.doc, 2);
  ASSERT_NE(last, nullptr);
  ASSERT_EQ(zpDocDeletePage(m.doc, 0), 0);
  EXPECT_EQ(m.mapped(), (Labels{"p1", "p2"}));
  EXPECT_EQ(last->index, 1);
  EXPECT_EQ(m.doc->pages[1], last);
  // After the first deletion p2 stands at index 1, so this removes a page whose record is still
  // held.
  ASSERT_EQ(zpDocDeletePage(m.doc, 1), 0);  // the loaded last page
  EXPECT_EQ(m.mapped(), (Labels{"p1"}));
  EXPECT_EQ(m.doc->pageCount, 1);
  EXPECT_EQ(pagesCount(), 1);
  EXPECT_TRUE(m.doc->pageTreeChanged);
  EXPECT_TRUE(zpDocIsModified(m.doc));
  // The page object goes too, not just its map entry, so its number no longer leads to an object.
  EXPECT_EQ(zpDocGetObj(m.doc, m.ref("p2")), nullptr);

  // One page is left, so index 1 is just past the end and an error. A negative index or a null
  // document counts as nothing to do and returns 0, unlike a move, which refuses a start of -1.
  EXPECT_EQ(zpDocDeletePage(m.doc, 1), DVK_ERR_OUT_OF_RANGE);
  EXPECT_STREQ(dvkErrorGetMessage(), "Bad pagenumber");
  EXPECT_EQ(zpDocDeletePage(m.doc, -1), 0);
  EXPECT_EQ(zpDocDeletePage(nullptr, 0), 0);
  EXPECT_EQ(m.mapped(), (Labels{"p1"}));
}

TEST_F(PageMapTest, DeletingKeepsWhatOtherPagesStillUse) {
  m.stream("shared", "0 0 m");
  m.stream("own", "1 1 m");
  // p0 names its stream directly and p1 lists it in an array, so the search for streams still in
  // use meets both forms of Contents.
  m.define("p0", "<< /Type /Page /Parent @root /Contents @shared >>");
  m.define("p1", "<< /Type /Page /Parent @root /Contents [@shared @own] >>");
  m.define("root", "<< /Type /Pages /Kids [@p0 @p1] /Count 2 >>");
  ASSERT_EQ(m.loadPages("root"), 0);
  // The tree walk lists a dictionary once; a map that lists it twice comes from edits.
  ASSERT_EQ(zpDocAppendPageRef(m.doc, zpPageFromDict(m.doc, m.dict("p0"), 2)), 0);
  // The map now reads p0, p1, p0. Deleting index 1 and then index 0 leaves one entry for p0, whose
  // dictionary and stream must both outlive the deletions.
  ASSERT_EQ(m.doc->pageCount, 3);

  // Page 1's own stream goes, the stream page 0 shares stays.
  ASSERT_EQ(zpDocDeletePage(m.doc, 1), 0);
  EXPECT_EQ(zpDocGetObj(m.doc, m.ref("own")), nullptr);
  EXPECT_NE(zpDocGetObj(m.doc, m.ref("shared")), nullptr);
  // A dictionary listed twice survives the deletion of one entry.
  ASSERT_EQ(zpDocDeletePage(m.doc, 0), 0);
  EXPECT_EQ(m.mapped(), (Labels{"p0"}));
  EXPECT_NE(zpDocGetPageDict(m.doc, 0), nullptr);
  EXPECT_NE(zpDocGetObj(m.doc, m.ref("shared")), nullptr);
  m.streams.clear();  // closed with the document's objects where freed
}

TEST_F(PageMapTest, InsertingBlankPagesSizesAndPlacesThem) {
  makePages(2);
  // Target 1 with before at 0 puts the new page after p1, at index 2. The size is given, so the
  // page does not take the 300 x 400 of its neighbours.
  ASSERT_EQ(zpDocInsertBlankPage(m.doc, 1, 0, 0, 594, 828), 0) << dvkErrorGetMessage();
  ASSERT_EQ(m.doc->pageCount, 3);
  EXPECT_EQ(pagesCount(), 3);
  ZPDict* added = zpDocGetPageDict(m.doc, 2);
  ASSERT_NE(added, nullptr);
  EXPECT_EQ(box(added, "MediaBox"), (std::vector<float>{0, 0, 594, 828}));
  EXPECT_EQ(box(added, "CropBox"), (std::vector<float>{0, 0, 594, 828}));
  EXPECT_EQ(m.mapped()[0], "p0");
  EXPECT_EQ(m.mapped()[1], "p1");
  // Read straight from the slot: zpDocGetPage would load a missing page and so hide whether the
  // insertion had kept its own record.
  ZPPage* page = m.doc->pages[2];
  ASSERT_NE(page, nullptr);  // held with its unsaved edits
  EXPECT_EQ(page->index, 2);
  EXPECT_GT(zpPageGetEditCount(page), 0u);

  // Before page 0, sized and turned like the loaded page 1.
  ZPPage* model = zpDocGetPage(m.doc, 1);
  ASSERT_NE(model, nullptr);
  // Turned only after loading, so the new page has to follow the model as it is now. It gets
  // Rotate 90 and the unturned box of 300 x 400.
  ASSERT_EQ(zpPageSetRotation(model, 90), 0);
  // A width and height of -1 ask for the model's size. The model is named by its index before the
  // insertion, here 1 for p1.
  ASSERT_EQ(zpDocInsertBlankPage(m.doc, 0, 1, 1, -1, -1), 0);
  // The map is now the new page, p0, p1 and the first blank page, so the held model has moved from
  // 1 to 2.
  EXPECT_EQ(m.mapped()[1], "p0");
  EXPECT_EQ(model->index, 2);
  ZPDict* first = zpDocGetPageDict(m.doc, 0);
  EXPECT_EQ(box(first, "MediaBox"), (std::vector<float>{0, 0, 300, 400}));
  ZPObj* rotate = zpDictGet(first, "Rotate", ZPOBJ_INT);
  ASSERT_NE(rotate, nullptr);
  EXPECT_EQ(rotate->payload.i, 90);
  zpPageRelease(model);

  // With four pages the valid targets are 0 to 3. Both refusals leave the count at 4.
  EXPECT_EQ(zpDocInsertBlankPage(m.doc, 4, 0, 0, 100, 100), DVK_ERR_OUT_OF_RANGE);
  EXPECT_STREQ(dvkErrorGetMessage(), "Invalid page number to insert new page");
  EXPECT_EQ(zpDocInsertBlankPage(m.doc, -1, 0, 0, 100, 100), DVK_ERR_OUT_OF_RANGE);
  EXPECT_EQ(m.doc->pageCount, 4);
}

TEST_F(PageMapTest, AppendingGrowsTheMapAndItsLoadedRecords) {
  makePages(1);
  // There is room for just the one page, so the appends below have to grow the map.
  ASSERT_EQ(m.doc->pageCapacity, 1);
  std::vector<ZPPage*> added;
  for (int i = 0; i < 5; i++) {
    ZPPage* page = zpPageCreate(m.doc);
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(zpDocAppendPageRef(m.doc, page), 0);
    added.push_back(page);
  }
  EXPECT_EQ(m.doc->pageCount, 6);
  EXPECT_GE(m.doc->pageCapacity, 7);
  // Growing has to carry the loaded records over as well as the refs: a page taken by index must
  // be the very record that was appended, not one made anew from its dictionary.
  for (int i = 0; i < 5; i++) {
    EXPECT_EQ(added[static_cast<size_t>(i)]->index, i + 1);
    ZPPage* taken = zpDocGetPage(m.doc, i + 1);
    EXPECT_EQ(taken, added[static_cast<size_t>(i)]);
    zpPageRelease(taken);
  }
  EXPECT_TRUE(m.doc->pageTreeChanged);
  EXPECT_EQ(zpDocInsertPageRef(m.doc, nullptr, 0), DVK_ERR_INVALID_ARG);
  ZPPage* extra = zpPageCreate(m.doc);
  // The last page has index 5, so 8 would leave a gap. A refused page is not taken over by the
  // document, so the test still has to release it, unlike the five appended ones.
  EXPECT_EQ(zpDocInsertPageRef(m.doc, extra, 8), DVK_ERR_OUT_OF_RANGE);
  zpPageRelease(extra);
}

TEST_F(PageMapTest, LookupsBetweenIndexesDictionariesAndReferences) {
  m.define("p0", "<< /Type /Page /Parent @root /GIDArray [3 7] >>");
  m.define("p1", "<< /Type /Page /Parent @root /GIDArray [9] >>");
  m.define("root", "<< /Type /Pages /Kids [@p0 @p1] /Count 2 >>");
  m.define("other", "<< /Type /Page >>");
  ASSERT_EQ(m.loadPages("root"), 0);
  // The map reads p0, p1, p0. A reference or dictionary of p0 therefore fits two indexes, and the
  // lookups below must give the first, 0.
  ASSERT_EQ(zpDocAppendPageRef(m.doc, zpPageFromDict(m.doc, m.dict("p0"), 2)), 0);

  EXPECT_EQ(zpDocGetPageRef(m.doc, 1), m.ref("p1"));
  // Object number 0 never belongs to a page in a PDF, so it can stand for "no such page" on both
  // sides of the range.
  EXPECT_EQ(zpDocGetPageRef(m.doc, 3), 0u);
  EXPECT_EQ(zpDocGetPageRef(m.doc, -1), 0u);
  EXPECT_EQ(zpDocGetPageIndexOfRef(m.doc, m.ref("p0")), 0);
  EXPECT_EQ(zpDocGetPageIndexOfRef(m.doc, m.ref("other")), -1);
  EXPECT_EQ(zpDocGetPageIndexOfDict(m.doc, m.dict("p0")), 0);
  EXPECT_EQ(zpDocGetPageIndexOfDict(m.doc, m.dict("p1")), 1);
  EXPECT_EQ(zpDocGetPageIndexOfDict(m.doc, m.dict("other")), -1);
  EXPECT_EQ(dvkErrorGetCode(), DVK_ERR_DOES_NOT_EXIST);
  EXPECT_STREQ(dvkErrorGetMessage(), "unable to get page number from dict");

  ZPPage* page = zpDocGetPageByRef(m.doc, m.ref("p1"));
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->index, 1);
  zpPageRelease(page);
  EXPECT_EQ(zpDocGetPageByRef(m.doc, m.ref("other")), nullptr);

  // p0 lists 3 and 7, so 7 is found in second place; 5 is on neither page.
  EXPECT_EQ(zpDocFindPageOfGalleyId(m.doc, 7), 0);
  EXPECT_EQ(zpDocFindPageOfGalleyId(m.doc, 9), 1);
  EXPECT_EQ(zpDocFindPageOfGalleyId(m.doc, 5), -1);

  EXPECT_EQ(zpDocPagesTreeHasRef(m.doc, m.ref("p1")), 1);
  EXPECT_EQ(zpDocPagesTreeHasRef(m.doc, m.ref("other")), 0);
  // A plain "no" is not a failure: the error left by the failed dictionary lookup is gone by now,
  // and asking for a reference outside the tree has not set a new one.
  EXPECT_EQ(dvkErrorGetCode(), 0);
}

TEST_F(PageMapTest, NormalisedAndRebuiltTreeIsFlatInPageMapOrder) {
  m.define("res", "<< /Font << >> >>");
  // Each page lacks something different: p0 takes MediaBox and Rotate from mid, p1 has its own box
  // but takes Rotate, and p2 takes only Resources, from the root.
  m.define("p0", "<< /Type /Page /Parent @mid >>");
  m.define("p1", "<< /Type /Page /Parent @mid /MediaBox [0 0 10 10] >>");
  m.define("p2", "<< /Type /Page /Parent @root >>");
  m.define("mid", "<< /Type /Pages /Parent @root /Kids [@p0 @p1] /Count 2 /MediaBox [0 0 50 60] /Rotate 180 >>");
  m.define("root", "<< /Type /Pages /Kids [@mid @p2] /Count 3 /Resources @res >>");
  ASSERT_EQ(m.loadPages("root"), 0);
  // Takes p2 in front of p0, which sits inside mid. The nested tree can't express this by
  // reordering the root's Kids alone without also moving p0 and p1, so the map order has to drive
  // the rebuild.
  ASSERT_EQ(zpDocMovePages(m.doc, 2, 1, 0, 1), 0);
  EXPECT_EQ(m.mapped(), (Labels{"p2", "p0", "p1"}));

  // Inherited values have to be written into the pages before the nodes go, since a flat tree no
  // longer has mid to take them from. A value of the page's own wins: p1 keeps its 10 x 10 box.
  ASSERT_EQ(zpDocNormalisePageTree(m.doc, 1), 0) << dvkErrorGetMessage();
  EXPECT_EQ(box(m.dict("p0"), "MediaBox"), (std::vector<float>{0, 0, 50, 60}));
  EXPECT_EQ(box(m.dict("p1"), "MediaBox"), (std::vector<float>{0, 0, 10, 10}));
  EXPECT_EQ(zpDictGet(m.dict("p1"), "Rotate", ZPOBJ_INT)->payload.i, 180);
  EXPECT_NE(zpDictGet(m.dict("p2"), "Resources", ZPOBJ_DICT), nullptr);
  EXPECT_EQ(zpDocGetObj(m.doc, m.ref("mid")), nullptr);

  ZPObj* built = zpDocBuildPagesTree(m.doc);
  ASSERT_NE(built, nullptr) << dvkErrorGetMessage();
  ASSERT_EQ(built->kind, ZPOBJ_DICT);
  ZPDict* pages = built->payload.dict;
  // The catalog has to lead to the very node that was returned, or a save would write the old
  // tree.
  ZPObj* catalogPages = zpDictGet(m.doc->catalog, "Pages", ZPOBJ_DICT);
  ASSERT_NE(catalogPages, nullptr);
  EXPECT_EQ(catalogPages->payload.dict, pages);
  ZPObj* kids = zpDictGet(pages, "Kids", ZPOBJ_ARRAY);
  ASSERT_NE(kids, nullptr);
  ASSERT_EQ(zpArrayGetCount(kids->payload.array), 3);
  const char* order[] = {"p2", "p0", "p1"};
  for (int32_t i = 0; i < 3; i++) {
    // Compares the stored reference, so each kid must be the original page object and not a copy
    // of it.
    EXPECT_EQ(kids->payload.array->items[i].payload.ref, m.ref(order[i]));
    ZPObj* parent = zpDictGet(m.dict(order[i]), "Parent", ZPOBJ_DICT);
    ASSERT_NE(parent, nullptr);
    EXPECT_EQ(parent->payload.dict, pages);
  }
  EXPECT_EQ(zpDictGet(pages, "Count", ZPOBJ_INT)->payload.i, 3);
  // The tree matches the map again, so the mark set by the move is cleared.
  EXPECT_FALSE(m.doc->pageTreeChanged);
  EXPECT_TRUE(zpDocHasPageNodes(m.doc));
}

TEST_F(PageMapTest, InheritingStopsAtParentCycles) {
  m.define("a", "<< /Type /Pages /Parent @b >>");
  m.define("b", "<< /Type /Pages /Parent @a >>");
  m.define("page", "<< /Type /Page /Parent @a >>");
  // The climb from page goes to a, b and back to a without meeting a root or a MediaBox. It has to
  // end by itself, return 0 and write nothing into the page.
  EXPECT_EQ(zpPageDictInheritAttr(m.dict("page"), "MediaBox"), 0);
  EXPECT_EQ(zpDictFind(m.dict("page"), zpNameIntern("MediaBox")), nullptr);
  EXPECT_EQ(zpPageDictInheritAttr(nullptr, "MediaBox"), 0);
}

}  // namespace

// ---- Files: edits saved and read back by outside tools -------------------------------------------

namespace {

class PageMapFileTest : public ::testing::Test {
 protected:
  ScopedGlobal global;
  ScopedZpd zpd;
  TempDir dir;
  std::string source;

  void SetUp() override {
    source = dir.file("five.pdf");
    // The PostScript loop runs from 1 to 5 and shows "Page " and the number, so index n holds the
    // text "Page n+1".
    ghostscriptPdf(source,
                   "/Helvetica findfont 24 scalefont setfont 1 1 5 { 72 700 moveto (Page ) show 3 string cvs show "
                   "showpage } for");
    // Without a working Ghostscript the tests are skipped, not failed. A skip in SetUp also keeps
    // the test body from running.
    if (qpdfPages(source) != 5) GTEST_SKIP() << "gs could not make the fixture";
  }

  // Opens the source, edits it and saves it as out, the way the tool does (the save driver
  // normalises and rebuilds the Pages tree).
  int editAndSave(const std::string& out, const std::function<int(ZPDoc*)>& edit) {
    ZPDoc* doc = zpDocOpen(source.c_str());
    EXPECT_NE(doc, nullptr) << dvkErrorGetMessage();
    // EXPECT only records the failure and goes on, and ASSERT can't be used in a function that
    // returns a value, so the null document needs its own way out.
    if (!doc) return -1;
    int rc = edit(doc);
    // A failed edit skips the save and its code is returned, so out is not created. Cleaning up
    // below runs either way.
    if (!rc) {
      // This setting belongs to no document, so the old value is put back before other tests can
      // see it.
      uint8_t old = zpSetSavePDF14(1);
      rc = zpSerialise(out.c_str(), doc, 0, 0, 0, 0, 0, nullptr, 0);
      zpSetSavePDF14(old);
    }
    zpDocFreeDeletedPages(doc);
    zpDocClose(doc);
    return rc;
  }
};

TEST_F(PageMapFileTest, EditedPageOrderSurvivesTheSave) {
  std::string deleted = dir.file("deleted.pdf");
  // The higher index goes first: removing index 3 (Page 4) leaves index 1 (Page 2) where it was.
  // The other way round, index 3 would have meant Page 5.
  ASSERT_EQ(editAndSave(deleted, [](ZPDoc* doc) {
              int rc = zpDocDeletePage(doc, 3);
              return rc ? rc : zpDocDeletePage(doc, 1);
            }),
            0)
      << dvkErrorGetMessage();
  EXPECT_EQ(pdfPageTexts(deleted), (std::vector<std::string>{"Page 1", "Page 3", "Page 5"}));
  EXPECT_NE(run("qpdf --check " + q(deleted)).out.find("No syntax or stream encoding errors"), std::string::npos);

  std::string moved = dir.file("moved.pdf");
  ASSERT_EQ(editAndSave(moved, [](ZPDoc* doc) { return zpDocMovePages(doc, 3, 2, 0, 1); }), 0)
      << dvkErrorGetMessage();
  EXPECT_EQ(pdfPageTexts(moved), (std::vector<std::string>{"Page 4", "Page 5", "Page 1", "Page 2", "Page 3"}));

  std::string blank = dir.file("blank.pdf");
  // After index 1 means third in the file, which is why pdfinfo is asked about page 3 below. The
  // new page has no text, hence the empty string in the list.
  ASSERT_EQ(editAndSave(blank, [](ZPDoc* doc) { return zpDocInsertBlankPage(doc, 1, 0, 0, 594, 828); }), 0)
      << dvkErrorGetMessage();
  EXPECT_EQ(pdfPageTexts(blank), (std::vector<std::string>{"Page 1", "Page 2", "", "Page 3", "Page 4", "Page 5"}));
  EXPECT_NE(run("pdfinfo -f 3 -l 3 " + q(blank)).out.find("594 x 828 pts"), std::string::npos);

  // A page past the end is refused and nothing is written.
  std::string refused = dir.file("refused.pdf");
  // Five pages have the indexes 0 to 4.
  EXPECT_EQ(editAndSave(refused, [](ZPDoc* doc) { return zpDocDeletePage(doc, 5); }), DVK_ERR_OUT_OF_RANGE);
  EXPECT_FALSE(std::filesystem::exists(refused));
}

TEST_F(PageMapFileTest, InheritedSizeAndResourcesSurviveTheFlatTree) {
  // Length counts the data alone; the line break before endstream is not part of it.
  auto content = [](const std::string& word) {
    std::string data = "BT /F1 12 Tf 20 20 Td (" + word + ") Tj ET";
    return "<< /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
  };
  std::string nested = dir.file("nested.pdf");
  {
    FILE* f = fopen(nested.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    // Objects are numbered from 1 in list order. The pages in objects 4 and 5 have no MediaBox and
    // get 300 x 400 from node 3; the font comes from the root node for all three pages.
    std::string pdf = makePdf({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R 6 0 R] /Count 3 /Resources << /Font << /F1 7 0 R >> >> >>",
        "<< /Type /Pages /Parent 2 0 R /Kids [4 0 R 5 0 R] /Count 2 /MediaBox [0 0 300 400] >>",
        "<< /Type /Page /Parent 3 0 R /Contents 8 0 R >>",
        "<< /Type /Page /Parent 3 0 R /Contents 9 0 R >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 500 500] /Contents 10 0 R >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
        content("Alpha"), content("Beta"), content("Gamma"),
    });
    fwrite(pdf.data(), 1, pdf.size(), f);
    fclose(f);
  }
  // editAndSave opens whatever source names, so this swaps the nested file in for the fixture made
  // by SetUp.
  source = nested;
  std::string moved = dir.file("moved.pdf");
  ASSERT_EQ(editAndSave(moved, [](ZPDoc* doc) { return zpDocMovePages(doc, 2, 1, 0, 1); }), 0)
      << dvkErrorGetMessage();
  EXPECT_EQ(pdfPageTexts(moved), (std::vector<std::string>{"Gamma", "Alpha", "Beta"}));
  // Alpha is now page 2. Its size was only written on the middle node, so 300 x 400 shows that it
  // was copied down before the tree was flattened.
  EXPECT_NE(run("pdfinfo -f 2 -l 2 " + q(moved)).out.find("300 x 400 pts"), std::string::npos);
  EXPECT_NE(run("pdfinfo -f 1 -l 1 " + q(moved)).out.find("500 x 500 pts"), std::string::npos);
  EXPECT_NE(run("qpdf --check " + q(moved)).out.find("No syntax or stream encoding errors"), std::string::npos);
}

}  // namespace
