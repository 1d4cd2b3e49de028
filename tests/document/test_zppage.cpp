/*
 * Builds small documents in memory from labelled objects and checks the page tree, the lifetime of
 * a page, its boxes, rotation and resources, and the parsing of its contents. A test defines
 * objects, loads the tree from a root label, and then reads the document's page map or takes a
 * page by its index, counted from 0. Defining a label again replaces the object under the same
 * reference, which lets the table-driven tests run many cases on one document. A page that was
 * taken is normally released before the tree is loaded again.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "content/zpcontentstate.h"
#include "doc_testutil.h"
#include "content/zppath.h"
#include "document/zpdoc_pagemap.h"
#include "pdf/zpfarray.h"
#include "pdf/zpparsecontext.h"
#include "runtime/dvkmalloc.h"
#include "runtime/quad.h"
#include "document/zpdoc_state.h"

namespace {

class PageTest : public MemDocTest {
 protected:
  // Records a failure and still returns null when the page cannot be had, since EXPECT does not
  // end the calling test. A caller that wants to stop there has to assert on the result itself.
  ZPPage* take(int n) {
    ZPPage* page = zpDocGetPage(m.doc, n);
    EXPECT_NE(page, nullptr) << dvkErrorGetMessage();
    return page;
  }
};

using Labels = std::vector<std::string>;

// ---- Page tree -----------------------------------------------------------------------------------

TEST_F(PageTest, TreeWalkFollowsKidsInOrderAndInheritsNothingItShouldNot) {
  // The kids of an inner node take that node's place: mid stands between a and d, so b and c do
  // too. Count 4 agrees with the pages found, so nothing is marked as changed.
  m.define("root", "<< /Type /Pages /Kids [@a @mid @d] /Count 4 >>");
  m.define("a", "<< /Type /Page /Parent @root >>");
  m.define("mid", "<< /Type /Pages /Kids [@b @c] /Count 2 /Parent @root >>");
  m.define("b", "<< /Type /Page /Parent @mid >>");
  m.define("c", "<< /Type /Page /Parent @mid >>");
  m.define("d", "<< /Type /Page /Parent @root >>");
  ASSERT_EQ(m.loadPages("root"), 0) << dvkErrorGetMessage();
  EXPECT_EQ(m.mapped(), (Labels{"a", "b", "c", "d"}));
  EXPECT_EQ(m.doc->pageTreeChanged, 0);
  EXPECT_EQ(m.doc->hasPageNodes, 1);
}

TEST_F(PageTest, CyclesAndSharedNodesAreWalkedOnceAndAPageListedTwiceIsTwoPages) {
  // mid lists its own ancestor, itself and a page that root lists too; root lists mid twice.
  m.define("root", "<< /Type /Pages /Kids [@mid @a @mid] /Count 10 /MediaBox [0 0 50 60] >>");
  // The walk enters mid first and gets b, passes over root and mid because they are already
  // entered, and gets a. Root's own a is then the second listing, and the last mid is passed over.
  // That makes three pages, so Count goes from 10 to 3.
  m.define("mid", "<< /Type /Pages /Kids [@b @root @mid @a] /Count 2 /Parent @root >>");
  m.define("a", "<< /Type /Page /Parent @root >>");
  m.define("b", "<< /Type /Page /Parent @mid >>");
  ASSERT_EQ(m.loadPages("root"), 0) << dvkErrorGetMessage();
  // The second listing of a gets a dictionary of its own, so that no page object is in the saved
  // tree twice.
  ASSERT_EQ(m.mapped(), (Labels{"b", "a", "?"}));
  // The copy is an object the test never defined, hence the ? in place of a label.
  ZPDict* copy = zpDocGetPageDict(m.doc, 2);
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy, m.dict("a"));
  EXPECT_STREQ(zpNameGetStr(zpDictGet(copy, "Type", ZPOBJ_NAME)->payload.name), "Page");
  EXPECT_EQ(m.doc->pageTreeChanged, 1);
  // Count follows the map.
  EXPECT_EQ(zpDictGet(m.dict("root"), "Count", ZPOBJ_INT)->payload.i, 3);

  // Saving normalises and rebuilds the tree: three distinct pages that inherited the MediaBox.
  ASSERT_EQ(zpDocNormalisePageTree(m.doc, 1), 0) << dvkErrorGetMessage();
  // Normalising has to come first: the rebuild takes away inner nodes such as mid, and with them
  // the path by which a page inherits its entries.
  ASSERT_EQ(zpDocRebuildPagesTree(m.doc), 0) << dvkErrorGetMessage();
  ZPDict* pages = zpDictGet(m.doc->catalog, "Pages", ZPOBJ_DICT)->payload.dict;
  ZPArray* kids = zpDictGet(pages, "Kids", ZPOBJ_ARRAY)->payload.array;
  ASSERT_EQ(zpArrayGetCount(kids), 3);
  for (int32_t i = 0; i < 3; i++) {
    SCOPED_TRACE(i);
    EXPECT_EQ(kids->items[i].payload.ref, static_cast<uint32_t>(m.doc->pageRefs[i]));
    ZPDict* page = zpDocGetPageDict(m.doc, i);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(zpDictGet(page, "Parent", ZPOBJ_DICT)->payload.dict, pages);
    EXPECT_NE(zpDictGet(page, "MediaBox", ZPOBJ_ARRAY), nullptr);
  }
  // The rebuilt tree is flat, and the inner node's object is gone from the document, not just
  // unlinked.
  EXPECT_EQ(zpDocGetObj(m.doc, m.ref("mid")), nullptr);
}

TEST_F(PageTest, CountCutsTheMapOnlyWhenItIsPositiveAndSmaller) {
  m.define("a", "<< /Type /Page >>");
  m.define("b", "<< /Type /Page >>");
  m.define("c", "<< /Type /Page >>");
  // Other readers show a positive Count's number of pages when the tree holds more; a Count that
  // is too large, zero, negative or absent gives the pages there are (never an empty document).
  struct Case {
    const char* count;
    Labels expected;
    bool changed;
  } cases[] = {
      {"/Count 3", {"a", "b", "c"}, false},
      {"/Count 7", {"a", "b", "c"}, true},
      {"/Count 2", {"a", "b"}, true},
      {"/Count -4", {"a", "b", "c"}, true},
      {"/Count 0", {"a", "b", "c"}, true},
      {"", {"a", "b", "c"}, true},
      {"/Count 2147483647", {"a", "b", "c"}, true},  // must not size anything by Count
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    m.define("root", std::string("<< /Type /Pages /Kids [@a @b @c] ") + c.count + " >>");
    ASSERT_EQ(m.loadPages("root"), 0);
    EXPECT_EQ(m.mapped(), c.expected);
    // The capacity equals the number of pages kept, which shows that the map is sized by the pages
    // and not by Count.
    EXPECT_EQ(m.doc->pageCapacity, m.doc->pageCount);
    // With Count 2 the map also holds two pages, yet the tree is marked: its Kids still list the
    // third page that the map left out.
    EXPECT_EQ(m.doc->pageTreeChanged, c.changed ? 1 : 0);
    EXPECT_EQ(zpDocGetPageCount(m.doc), m.doc->pageCount);
  }
}

TEST_F(PageTest, MissingAndNullKidsAreSkippedAndMarkTheTreeChanged) {
  m.ref("gone");  // a reference to an object that does not exist
  // Three of the five entries lead to no page: a reference without an object, a literal null and
  // an object number that was never defined. They are dropped and the load still succeeds, because
  // a and b remain.
  m.define("root", "<< /Type /Pages /Kids [@a @gone null @b 4000 0 R] /Count 5 >>");
  m.define("a", "<< /Type /Page >>");
  m.define("b", "<< /Type /Page >>");
  ASSERT_EQ(m.loadPages("root"), 0);
  EXPECT_EQ(m.mapped(), (Labels{"a", "b"}));
  EXPECT_EQ(m.doc->pageTreeChanged, 1);
}

TEST_F(PageTest, KidsOfOtherKindsAreSkipped) {
  m.define("a", "<< /Type /Page >>");
  m.stream("s", "");
  m.define("num", "42", ZPOBJ_INT);
  // The unusable kids are a stream and an integer reached by reference, then a name, a number and
  // a string written directly. Count 1 agrees with the one page kept, so the changed mark can only
  // come from the skipped entries.
  for (const char* kids : {"[@s @a]", "[@a @num]", "[/Name @a 7 (text)]"}) {
    SCOPED_TRACE(kids);
    m.define("root", std::string("<< /Type /Pages /Kids ") + kids + " /Count 1 >>");
    ASSERT_EQ(m.loadPages("root"), 0) << dvkErrorGetMessage();
    EXPECT_EQ(m.mapped(), (Labels{"a"}));
    EXPECT_EQ(m.doc->pageTreeChanged, 1);
  }
}

TEST_F(PageTest, DirectPageDictionariesBecomeObjectsOfTheirOwn) {
  m.define("a", "<< /Type /Page >>");
  // The page map holds references, and a dictionary written straight into Kids has none. The load
  // therefore has to make it an object and put the new reference in its place in Kids.
  m.define("root", "<< /Type /Pages /Kids [<< /Type /Page /Rotate 90 >> @a << /Type /Page >>] /Count 3 >>");
  ASSERT_EQ(m.loadPages("root"), 0) << dvkErrorGetMessage();
  ASSERT_EQ(m.doc->pageCount, 3);
  EXPECT_EQ(m.doc->pageTreeChanged, 1);
  ZPArray* kids = zpDictGet(m.dict("root"), "Kids", ZPOBJ_ARRAY)->payload.array;
  std::vector<uint32_t> refs;
  for (int32_t i = 0; i < 3; i++) {
    SCOPED_TRACE(i);
    // The Kids entry now names the object the map holds.
    ASSERT_EQ(kids->items[i].kind, ZPOBJ_REF);
    EXPECT_EQ(kids->items[i].payload.ref, static_cast<uint32_t>(m.doc->pageRefs[i]));
    ZPDict* page = zpDocGetPageDict(m.doc, i);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(zpDictGetID(page), static_cast<uint32_t>(m.doc->pageRefs[i]));
    refs.push_back(static_cast<uint32_t>(m.doc->pageRefs[i]));
  }
  // The entries of the direct dictionary move with it into the new object.
  EXPECT_EQ(zpDictGet(zpDocGetPageDict(m.doc, 0), "Rotate", ZPOBJ_INT)->payload.i, 90);
  EXPECT_EQ(refs[1], m.ref("a"));
  // A second load finds the same objects and nothing left to repair.
  ASSERT_EQ(m.reload(), 0);
  EXPECT_EQ(std::vector<uint32_t>(m.doc->pageRefs, m.doc->pageRefs + 3), refs);
  EXPECT_EQ(m.doc->pageTreeChanged, 0);
}

TEST_F(PageTest, TreeWhosePagesCannotBeReadIsAnErrorAndAnEmptyTreeHasNoPages) {
  m.ref("gone");
  // Kids that list something but give no page are an error, whereas the empty Kids below are a
  // valid document with 0 pages. A caller can so tell a damaged tree from an empty one.
  m.define("root", "<< /Type /Pages /Kids [@gone null] /Count 2 >>");
  EXPECT_EQ(m.loadPages("root"), DVK_ERR_NO_SUCH_OBJECT);
  EXPECT_NE(std::string(dvkErrorGetMessage()).find("none of them can be read"), std::string::npos);
  m.define("root", "<< /Type /Pages /Kids [] /Count 0 >>");
  ASSERT_EQ(m.loadPages("root"), 0);
  EXPECT_EQ(m.doc->pageCount, 0);
}

TEST_F(PageTest, ArrayNodeIsReadAsDictionary) {
  // The array alternates names and values, so it can be read as key and value pairs. The object
  // itself is converted, as the last check shows, and later reads find a dictionary.
  m.define("root", "[ /Type /Pages /Kids [@a @b] /Count 2 ]", ZPOBJ_ARRAY);
  m.define("a", "<< /Type /Page >>");
  m.define("b", "<< /Type /Page >>");
  m.define("top", "<< /Type /Pages /Kids [@root] /Count 2 >>");
  ASSERT_EQ(m.loadPages("top"), 0) << dvkErrorGetMessage();
  EXPECT_EQ(m.mapped(), (Labels{"a", "b"}));
  EXPECT_EQ(zpDocGetObj(m.doc, m.ref("root"))->kind, ZPOBJ_DICT);
}

TEST_F(PageTest, PagesThatIsAPageGivesOnePageAndAFlatTree) {
  m.define("only", "<< /Type /Page /MediaBox [0 0 100 100] >>");
  ASSERT_EQ(m.loadPages("only"), 0);
  EXPECT_EQ(m.mapped(), (Labels{"only"}));
  // The load put a Pages node between the catalog and the lone page, and linked it both ways
  // through Kids and Parent.
  ZPDict* pages = zpDictGet(m.doc->catalog, "Pages", ZPOBJ_DICT)->payload.dict;
  EXPECT_EQ(zpDictGet(pages, "Count", ZPOBJ_INT)->payload.i, 1);
  EXPECT_EQ(zpDictGet(pages, "Kids", ZPOBJ_ARRAY)->payload.array->items[0].payload.ref, m.ref("only"));
  EXPECT_EQ(zpDictGet(m.dict("only"), "Parent", ZPOBJ_DICT)->payload.dict, pages);
}

TEST_F(PageTest, MissingPagesIsFoundInTheFileOrReported) {
  m.define("found", "<< /Type /Pages /Kids [@a] /Count 1 >>");
  m.define("a", "<< /Type /Page >>");
  // With the catalog entry gone, the load has to look through the document's objects. The node it
  // finds is written back into the catalog. Further down, the same node without its Type is no
  // longer found, so the search depends on that entry.
  zpDictRemove(m.doc->catalog, zpNameIntern("Pages"));
  ASSERT_EQ(m.reload(), 0);
  EXPECT_EQ(m.mapped(), (Labels{"a"}));
  EXPECT_EQ(zpDictGet(m.doc->catalog, "Pages", ZPOBJ_DICT)->payload.dict, m.dict("found"));

  zpDictRemove(m.doc->catalog, zpNameIntern("Pages"));
  zpDictRemove(m.dict("found"), zpNameIntern("Type"));
  EXPECT_EQ(m.reload(), DVK_ERR_NO_SUCH_OBJECT);
  EXPECT_STREQ(dvkErrorGetMessage(), "Page Tree Missing from Dictionary");
}

TEST_F(PageTest, DeepTreeDoesNotExhaustTheStack) {
  const int depth = 5000;
  m.define("n0", "<< /Type /Page >>");
  for (int i = 1; i <= depth; i++)
    m.define("n" + std::to_string(i), "<< /Type /Pages /Kids [@n" + std::to_string(i - 1) + "] /Count 1 >>");
  ASSERT_EQ(m.loadPages("n" + std::to_string(depth)), 0);
  ASSERT_EQ(m.doc->pageCount, 1);
  EXPECT_EQ(m.doc->pageRefs[0], static_cast<int32_t>(m.ref("n0")));
  // Written flat at the next save: other readers refuse such depths.
  EXPECT_EQ(m.doc->pageTreeChanged, 1);
  // A loop at the bottom of the deep chain ends too.
  m.define("n0", "<< /Type /Pages /Kids [@n" + std::to_string(depth) + " @leaf] /Count 1 >>");
  m.define("leaf", "<< /Type /Page >>");
  ASSERT_EQ(m.reload(), 0);
  // The new n0 keeps its reference, so n1 now leads to a Pages node. Its first kid is the top of
  // the chain, already entered and so passed over, which leaves leaf as the only page.
  EXPECT_EQ(m.mapped(), (Labels{"leaf"}));
}

// ---- Taking and releasing ----------------------------------------------------------------------

TEST_F(PageTest, TakeAndReleaseCountReferences) {
  m.define("root", "<< /Type /Pages /Kids [@a @b] /Count 2 >>");
  m.define("a", "<< /Type /Page >>");
  m.define("b", "<< /Type /Page >>");
  ASSERT_EQ(m.loadPages("root"), 0);
  for (int n : {-1, 2}) {
    EXPECT_EQ(zpDocGetPage(m.doc, n), nullptr);
    EXPECT_EQ(dvkErrorGetCode(), DVK_ERR_OUT_OF_RANGE);
    // The message counts pages from 1 while the call counts from 0: index -1 is reported as (0)
    // and index 2 as (3).
    EXPECT_NE(std::string(dvkErrorGetMessage()).find("(" + std::to_string(n + 1) + ")"), std::string::npos);
  }
  // Page 1 exists but has not been taken. This call only looks up loaded pages and does not load
  // one, so it gives null and an error.
  EXPECT_EQ(zpDocGetLoadedPage(m.doc, 1), nullptr);
  EXPECT_EQ(dvkErrorGetCode(), DVK_ERR_NO_SUCH_OBJECT);

  ZPPage* first = take(1);
  ZPPage* again = take(1);
  EXPECT_EQ(first, again);
  EXPECT_EQ(zpPageGetRefCount(first), 2);
  EXPECT_EQ(zpPageGetIndex(first), 1);
  EXPECT_EQ(zpPageGetDict(first), m.dict("b"));
  EXPECT_EQ(zpDocGetLoadedPage(m.doc, 1), first);
  EXPECT_FALSE(zpPageIsParsed(first));
  // Two takes made the count 2, so this release leaves one holder. The answer 0 means that the
  // page is still loaded.
  EXPECT_EQ(zpPageRelease(first), 0);
  // An edited page stays loaded when its last reference goes.
  zpPageSetEdited(first);
  // This would be the last release, but the edited mark holds the page: the count stays at 1
  // instead of going to 0.
  EXPECT_EQ(zpPageRelease(first), 0);
  EXPECT_EQ(zpPageGetRefCount(first), 1);
  EXPECT_EQ(zpDocGetLoadedPage(m.doc, 1), first);
  zpPageClearEdited(first);
  zpPageDropRef(first);
  zpPageDropRef(first);  // never below 0
  EXPECT_EQ(zpPageGetRefCount(first), 0);
  // Dropping a reference only lowers the count, so the page is still valid here. The release finds
  // no holder and no edits, unloads the page, empties its slot and answers 1. The pointer must not
  // be used after that.
  EXPECT_EQ(zpPageRelease(first), 1);
  EXPECT_EQ(m.doc->pages[1], nullptr);
  EXPECT_EQ(zpPageRelease(nullptr), 0);
  // A page left taken is released when the document closes (the sanitizers check it).
  take(0);
}

TEST_F(PageTest, PageThatCannotBeHadIsReportedNotDeleted) {
  m.define("root", "<< /Type /Pages /Kids [@a @b @c] /Count 3 >>");
  m.define("a", "<< /Type /Page >>");
  m.define("b", "<< /Type /Page >>");
  m.define("c", "<< /Type /Page >>");
  ASSERT_EQ(m.loadPages("root"), 0);
  // Takes the object away after the tree was loaded, so the map still names it. The failed take
  // leaves the map alone, and c keeps index 2. The message says Page 2 for index 1.
  zpDocForgetObj(m.doc, m.ref("b"));
  EXPECT_EQ(zpDocGetPage(m.doc, 1), nullptr);
  EXPECT_EQ(dvkErrorGetCode(), DVK_ERR_NO_SUCH_OBJECT);
  EXPECT_STREQ(dvkErrorGetMessage(), "Page 2");
  EXPECT_EQ(m.doc->pageCount, 3);
  EXPECT_EQ(static_cast<uint32_t>(m.doc->pageRefs[2]), m.ref("c"));
}

TEST_F(PageTest, PageOfAnotherDocumentIsRefused) {
  MemDoc other;
  other.define("p", "<< /Type /Page >>");
  // The dictionary must belong to the document that is asked for the page. One from another
  // document, or none at all, gives null and no page record.
  EXPECT_EQ(zpPageFromDict(m.doc, other.dict("p"), 0), nullptr);
  EXPECT_EQ(dvkErrorGetCode(), DVK_ERR_CREATE_FAILED);
  EXPECT_EQ(zpPageFromDict(m.doc, nullptr, 0), nullptr);
}

TEST_F(PageTest, OutOfMemoryWhileLoadingAPageLeavesNothingBehind) {
  m.define("root", "<< /Type /Pages /Kids [@a] /Count 1 /Resources << /Font << /F1 << /Type /Font >> >> >> >>");
  m.define("a", "<< /Type /Page /Parent @root >>");
  ASSERT_EQ(m.loadPages("root"), 0);
  // Each round moves the failing allocation one step later, so the load is stopped at different
  // stages. The failure is switched off before anything is checked. A round must end either with a
  // whole page, which one release unloads, or with null, a memory error and an empty slot. The
  // inherited Font gives the load nested dictionaries to copy on the way.
  for (int n = 1; n <= 12; n++) {
    dvkErrorClear();
    dvkMallocFailAfter(n);
    ZPPage* page = zpDocGetPage(m.doc, 0);
    dvkMallocFailAfter(0);
    if (page) {
      EXPECT_EQ(zpPageRelease(page), 1);
    } else {
      EXPECT_EQ(dvkErrorGetCode(), DVK_ERR_NO_MEMORY) << n;
      EXPECT_EQ(m.doc->pages[0], nullptr);
    }
  }
}

// ---- Boxes -------------------------------------------------------------------------------------

struct BoxCase {
  const char* name;
  const char* parent;  // entries of the parent Pages node
  const char* page;    // entries of the page
  ZPRect media, crop, bleed, trim;
  int bleedPresent, trimPresent;
};

TEST_F(PageTest, BoxesAreInheritedDefaultedAndClipped) {
  // A ZPRect is written top, left, bottom, right, while a box in the file is left, bottom, right,
  // top. So [10 20 110 220] becomes {220, 10, 20, 110}, and Letter is 612 wide and 792 high.
  const ZPRect letter{792, 0, 0, 612};
  BoxCase cases[] = {
      {"default Letter", "", "", letter, letter, letter, letter, 0, 0},
      {"media from crop", "", "/CropBox [10 20 110 220]", {220, 10, 20, 110}, {220, 10, 20, 110}, {220, 10, 20, 110},
       {220, 10, 20, 110}, 0, 0},
      {"inherited media", "/MediaBox [0 0 300 400]", "", {400, 0, 0, 300}, {400, 0, 0, 300}, {400, 0, 0, 300},
       {400, 0, 0, 300}, 0, 0},
      {"own media wins", "/MediaBox [0 0 300 400]", "/MediaBox [0 0 50 60]", {60, 0, 0, 50}, {60, 0, 0, 50},
       {60, 0, 0, 50}, {60, 0, 0, 50}, 0, 0},
      {"reversed corners", "", "/MediaBox [200 300 0 0]", {300, 0, 0, 200}, {300, 0, 0, 200}, {300, 0, 0, 200},
       {300, 0, 0, 200}, 0, 0},
      {"crop cut to media", "", "/MediaBox [0 0 100 100] /CropBox [50 -10 150 90]", {100, 0, 0, 100},
       {90, 50, 0, 100}, {90, 50, 0, 100}, {90, 50, 0, 100}, 0, 0},
      {"crop outside media", "", "/MediaBox [0 0 100 100] /CropBox [200 200 300 300]", {100, 0, 0, 100},
       {100, 0, 0, 100}, {100, 0, 0, 100}, {100, 0, 0, 100}, 0, 0},
      {"empty media takes crop", "", "/MediaBox [0 0 0 0] /CropBox [0 0 10 10]", {10, 0, 0, 10}, {10, 0, 0, 10},
       {10, 0, 0, 10}, {10, 0, 0, 10}, 0, 0},
      {"inherited bleed cut to crop", "/BleedBox [-5 -5 105 105]", "/MediaBox [0 0 100 100] /TrimBox [10 10 20 20]",
       {100, 0, 0, 100}, {100, 0, 0, 100}, {100, 0, 0, 100}, {20, 10, 10, 20}, 1, 1},
      {"trim outside crop", "", "/MediaBox [0 0 100 100] /TrimBox [200 200 300 300]", {100, 0, 0, 100},
       {100, 0, 0, 100}, {100, 0, 0, 100}, {0, 0, 0, 0}, 0, 1},
      {"bad media falls back", "", "/MediaBox [0 0 100] /CropBox [0 0 10 20]", {20, 0, 0, 10}, {20, 0, 0, 10},
       {20, 0, 0, 10}, {20, 0, 0, 10}, 0, 0},
      {"indirect box", "", "/MediaBox @mb", {40, 0, 0, 30}, {40, 0, 0, 30}, {40, 0, 0, 30}, {40, 0, 0, 30}, 0, 0},
  };
  m.define("mb", "[0 0 30 40]", ZPOBJ_ARRAY);
  // For the crop cut to the media box, [50 -10 150 90] inside [0 0 100 100] leaves [50 0 100 90],
  // which is {90, 50, 0, 100}. A crop box wholly outside is dropped in favour of the media box,
  // but a trim box wholly outside becomes an empty rectangle.
  for (const BoxCase& c : cases) {
    SCOPED_TRACE(c.name);
    m.define("root", std::string("<< /Type /Pages /Kids [@p] /Count 1 ") + c.parent + " >>");
    m.define("p", std::string("<< /Type /Page /Parent @root ") + c.page + " >>");
    ASSERT_EQ(m.loadPages("root"), 0);
    ZPPage* page = take(0);
    ASSERT_NE(page, nullptr);
    ZPRect r;
    EXPECT_TRUE(dvkRectEqual(zpPageGetMediaBox(page, &r), &c.media)) << dvkRectToText(&r);
    EXPECT_TRUE(dvkRectEqual(zpPageGetCropBox(page, &r), &c.crop)) << dvkRectToText(&r);
    EXPECT_TRUE(dvkRectEqual(zpPageGetBleedBox(page, &r), &c.bleed)) << dvkRectToText(&r);
    EXPECT_TRUE(dvkRectEqual(zpPageGetTrimBox(page, &r), &c.trim)) << dvkRectToText(&r);
    // The flags tell a box that was given from one that merely defaulted to the crop box. An
    // inherited bleed box counts as given, and so does a trim box that was cut to nothing.
    EXPECT_EQ(page->bleedPresent, c.bleedPresent);
    EXPECT_EQ(page->trimPresent, c.trimPresent);
    zpPageRelease(page);
    m.doc->pages = nullptr;
  }
}

TEST_F(PageTest, MalformedBoxesAreErrors) {
  struct {
    const char* entries;
    int code;
    const char* message;
  } cases[] = {
      {"/CropBox [0 0 10]", DVK_ERR_SYNTAX, "CropBox/MediaBox has too many elements"},
      {"/CropBox [0 0 10 10 10]", DVK_ERR_SYNTAX, "CropBox/MediaBox has too many elements"},
      {"/BleedBox 5", DVK_ERR_TYPE_CHECK, "Wrong type for MediaBox/CropBox"},
      {"/TrimBox [0 0 /a 10]", -1, nullptr},
  };
  // A MediaBox of three numbers falls back to the crop box in the test above, but here a malformed
  // crop, bleed or trim box means that the page cannot be taken. It still counts as a page of the
  // document.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.entries);
    m.define("root", "<< /Type /Pages /Kids [@p] /Count 1 >>");
    m.define("p", std::string("<< /Type /Page ") + c.entries + " >>");
    ASSERT_EQ(m.loadPages("root"), 0);
    EXPECT_EQ(zpDocGetPage(m.doc, 0), nullptr);
    // A code of -1 in the table asks for an error of no particular code, which the check for a
    // code other than 0 covers.
    if (c.code > 0) {
      EXPECT_EQ(dvkErrorGetCode(), c.code);
    }
    if (c.message) {
      EXPECT_STREQ(dvkErrorGetMessage(), c.message);
    }
    EXPECT_NE(dvkErrorGetCode(), 0);
    EXPECT_EQ(m.doc->pageCount, 1);
  }
}

TEST_F(PageTest, BoxWritesAndResizeKeepRecordAndDictionaryTogether) {
  m.define("root", "<< /Type /Pages /Kids [@p] /Count 1 >>");
  m.define("p", "<< /Type /Page /MediaBox [0 0 100 200] /CropBox [10 10 90 190] /BleedBox [0 0 100 200] >>");
  ASSERT_EQ(m.loadPages("root"), 0);
  ZPPage* page = take(0);
  ASSERT_EQ(zpPageResize(page, nullptr, 2.0f, 2.0f, 1, nullptr, 0), 0);
  // Both boxes double about the centre of the media box, (50, 100). The media box's left is 50 - 2
  // * 50 = -50 and its top 100 + 2 * 100 = 300. The crop box's left is 50 - 2 * 40 = -30 and its
  // top 100 + 2 * 90 = 280.
  ZPRect media{300, -50, -100, 150}, crop{280, -30, -80, 130};
  EXPECT_TRUE(dvkRectEqual(&page->mediaBox, &media)) << dvkRectToText(&page->mediaBox);
  EXPECT_TRUE(dvkRectEqual(&page->cropBox, &crop)) << dvkRectToText(&page->cropBox);
  // Bleed (cut to the crop box when read) and trim (the crop box) stay inside the new media box.
  ZPRect inner{190, 10, 10, 90};
  EXPECT_TRUE(dvkRectEqual(&page->bleedBox, &inner)) << dvkRectToText(&page->bleedBox);
  EXPECT_TRUE(dvkRectEqual(&page->trimBox, &inner)) << dvkRectToText(&page->trimBox);
  // TrimBox had no entry before the resize, so finding it here shows that the resize writes it
  // along with the others.
  for (const char* name : {"MediaBox", "CropBox", "BleedBox", "TrimBox"}) {
    ZPRect fromDict;
    ASSERT_EQ(zpPageReadBox(page, name, &fromDict), 0) << name;
    const ZPRect* record = !strcmp(name, "MediaBox") ? &page->mediaBox
                           : !strcmp(name, "CropBox") ? &page->cropBox
                           : !strcmp(name, "BleedBox") ? &page->bleedBox
                                                       : &page->trimBox;
    EXPECT_TRUE(dvkRectEqual(&fromDict, record)) << name;
  }
  EXPECT_EQ(zpDocChanges(m.doc)->modified, 1);
  EXPECT_EQ(zpPageResize(page, nullptr, 1, 1, 7, nullptr, 0), DVK_ERR_INVALID_ARG);

  // A short own array is replaced, not overrun.
  ZPObj shortArray = m.value("[1 2]", ZPOBJ_ARRAY);
  zpDictPut(page->dict, zpNameIntern("ArtBox"), &shortArray);
  // In file order this is [1 2 3 4], four numbers where the array just put in has room for two.
  ZPRect art{4, 1, 2, 3};
  ASSERT_EQ(zpPageWriteBoxArray(page, "ArtBox", &art), 0);
  ZPRect back;
  ASSERT_EQ(zpPageReadBox(page, "ArtBox", &back), 0);
  EXPECT_TRUE(dvkRectEqual(&back, &art));
  zpPageRelease(page);
}

// ---- Rotation ----------------------------------------------------------------------------------

TEST_F(PageTest, RotationIsReducedToQuarterTurns) {
  struct {
    const char* rotate;
    int quarter;
    int error;
  } cases[] = {{"", 0, 0},           {"/Rotate 90", 1, 0},   {"/Rotate 180", 2, 0},   {"/Rotate -180", 2, 0},
               {"/Rotate 270", 3, 0}, {"/Rotate -90", 3, 0},  {"/Rotate 450", 0, 0},   {"/Rotate 360", 0, 0},
               {"/Rotate -270", 0, 0}, {"/Rotate 45", 0, 0}, {"/Rotate 150.0", 0, DVK_ERR_TYPE_CHECK}};
  // Reading accepts 90, 180, 270, -90 and -180. The values 360, 450, -270 and 45 count as no
  // rotation, so 450 is not wrapped round to 90. A real number such as 150.0 also gives 0, but
  // with a type error.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rotate);
    m.define("root", "<< /Type /Pages /Kids [@p] /Count 1 /Rotate 90 >>");
    m.define("p", std::string("<< /Type /Page /Parent @root /MediaBox [0 0 100 200] ") + c.rotate + " >>");
    ASSERT_EQ(m.loadPages("root"), 0);
    ZPPage* page = take(0);
    int expected = *c.rotate ? c.quarter : 1;  // without its own, the page inherits 90
    // A page's own Rotate hides the inherited 90 even when its value comes out as 0.
    EXPECT_EQ(zpPageGetQuarterTurns(page), expected);
    // Clears whatever taking the page left behind, so the code checked next comes from
    // zpPageGetRotationQuarter alone.
    dvkErrorClear();
    EXPECT_EQ(zpPageGetRotationQuarter(page), expected);
    EXPECT_EQ(dvkErrorGetCode(), c.error);
    DVKQuadSpace space;
    zpPageGetQuadSpace(page, &space);
    EXPECT_EQ(space.quarterTurns, expected);
    // An odd number of quarter turns swaps the sides: 100 by 200 is shown as 200 by 100. An
    // unturned page has no quadMapper, so users of the space must allow for null.
    EXPECT_EQ(space.width, expected % 2 ? 200 : 100);
    EXPECT_EQ(space.height, expected % 2 ? 100 : 200);
    EXPECT_EQ(space.quadMapper == nullptr, expected == 0);
    zpPageRelease(page);
    m.doc->pages = nullptr;
  }
}

TEST_F(PageTest, SettingRotationStoresTheReducedAngle) {
  m.define("root", "<< /Type /Pages /Kids [@p] /Count 1 >>");
  m.define("p", "<< /Type /Page /MediaBox [0 0 100 200] >>");
  ASSERT_EQ(m.loadPages("root"), 0);
  ZPPage* page = take(0);
  // Unlike reading, setting normalises the angle before it is stored: -90 goes in as 270. The
  // record's quarter turns and the size in its quad space are brought up to date by the same call.
  ASSERT_EQ(zpPageSetRotation(page, -90), 0);
  EXPECT_EQ(zpDictGet(page->dict, "Rotate", ZPOBJ_INT)->payload.i, 270);
  EXPECT_EQ(page->quarterTurns, 3);
  EXPECT_EQ(page->quadSpace->width, 200);
  // A refused angle leaves the dictionary as it was, still at 270.
  EXPECT_EQ(zpPageSetRotation(page, 45), DVK_ERR_OUT_OF_RANGE);
  EXPECT_STREQ(dvkErrorGetMessage(), "Angle must be multiple of 90 degrees");
  EXPECT_EQ(zpDictGet(page->dict, "Rotate", ZPOBJ_INT)->payload.i, 270);

  // The rotation matrix maps the media box onto the displayed page.
  ASSERT_EQ(zpPageSetRotation(page, 90), 0);
  ZPMatrix matrix;
  zpPageGetRotationMatrix(page, &matrix);
  auto map = [&](float x, float y) {
    return ZPPoint{matrix.a * x + matrix.c * y + matrix.e, matrix.b * x + matrix.d * y + matrix.f};
  };
  // At 90 degrees a point (x, y) goes to (y, 100 - x), so (0, 0) lands on (0, 100) and (100, 200)
  // on (200, 0).
  ZPPoint origin = map(0, 0), corner = map(100, 200);
  EXPECT_NEAR(origin.x, 0, 1e-3);
  EXPECT_NEAR(origin.y, 100, 1e-3);
  EXPECT_NEAR(corner.x, 200, 1e-3);
  EXPECT_NEAR(corner.y, 0, 1e-3);
  zpPageRelease(page);

  int32_t numbers[] = {0};
  for (int kind = 0; kind < 3; kind++) {
    // The result has one angle for each page number passed in, and the caller must free it.
    int32_t* angles = zpPageRangeGetRotationAngles(m.doc, numbers, 1, kind);
    ASSERT_NE(angles, nullptr);
    EXPECT_EQ(angles[0], (std::array<int, 3>{0, 180, 270})[kind]);  // from 90: left, right, over
    free(angles);
  }
  // Page index 5 does not exist, and one bad number refuses the whole list, so no partial result
  // has to be freed.
  int32_t bad[] = {0, 5};
  EXPECT_EQ(zpPageRangeGetRotationAngles(m.doc, bad, 2, 1), nullptr);
}

// ---- Resources ---------------------------------------------------------------------------------

TEST_F(PageTest, InheritedResourcesBecomeAPrivateCopy) {
  m.define("root", "<< /Type /Pages /Kids [@a @b] /Count 2 /Resources << /Font << /F1 @font >> >> >>");
  m.define("font", "<< /Type /Font /BaseFont /Helvetica >>");
  m.define("a", "<< /Type /Page /Parent @root >>");
  m.define("b", "<< /Type /Page /Parent @root /Resources << /XObject << >> /tmpResMap 1 /tmpResCounter 2 >> >>");
  ASSERT_EQ(m.loadPages("root"), 0);
  ZPPage* a = take(0);
  ZPPage* b = take(1);
  // The page gets a Resources dictionary of its own, so adding to it does not change what b or
  // another page inherits from root. The font is not duplicated: F1 still leads to the same
  // object.
  ZPDict* own = zpDictGet(a->dict, "Resources", ZPOBJ_DICT)->payload.dict;
  EXPECT_EQ(own, zpPageGetResources(a));
  ZPDict* inherited = zpDictGet(m.dict("root"), "Resources", ZPOBJ_DICT)->payload.dict;
  EXPECT_NE(own, inherited);
  EXPECT_EQ(zpPageFindFont(a, "F1"), m.dict("font"));
  // Taking the page strips these two entries from its resources, even when the file contained
  // them.
  EXPECT_EQ(zpDictFind(zpPageGetResources(b), zpNameIntern("tmpResMap")), nullptr);
  EXPECT_EQ(zpDictFind(zpPageGetResources(b), zpNameIntern("tmpResCounter")), nullptr);
  // b's own resources have no Font: the parent's are found.
  ZPDict* where = nullptr;
  // The fallback works by category: b has Resources but no Font in them, so the search goes on to
  // the parent. The last argument reports which Resources dictionary held the name.
  EXPECT_NE(zpPageFindResourceIn(b, "Font", "F1", &where), nullptr);
  EXPECT_EQ(where, inherited);
  zpPageRelease(a);
  zpPageRelease(b);
}

TEST_F(PageTest, ResourceLookupSearchesFormsPageAndAncestors) {
  m.define("top", "<< /Type /Pages /Kids [@mid] /Count 1 /Resources << /Font << /Ftop @font >> >> >>");
  m.define("mid", "<< /Type /Pages /Kids [@p] /Count 1 /Parent @top >>");
  m.define("p", "<< /Type /Page /Parent @mid /Resources << /Font << /F1 @font /F2 5 >> /XObject << /X1 @font >> >> >>");
  m.define("form", "<< /Resources << /Font << /F1 @formfont >> >> >>");
  m.define("font", "<< /Type /Font >>");
  m.define("formfont", "<< /Type /Font /Name /Inner >>");
  ASSERT_EQ(m.loadPages("top"), 0);
  ZPPage* page = take(0);
  EXPECT_EQ(zpPageFindFont(page, "F1"), m.dict("font"));
  // The top is -1 when no form is open, so the form goes into slot 0. What is pushed is the
  // dictionary that holds Resources, not the Resources themselves. Its F1 hides the page's F1
  // until the top is set back to -1.
  page->run->formResources[++page->run->formResourceTop] = m.dict("form");
  EXPECT_EQ(zpPageFindFont(page, "F1"), m.dict("formfont"));
  page->run->formResourceTop = -1;
  // mid has no Resources: the search ends there although top holds the name.
  EXPECT_EQ(zpPageFindResource(page, "Font", "Ftop"), nullptr);
  // A name that exists but has the wrong kind of value gives null as well, so the error is what
  // explains it. F2 is the number 5, and X1 below is a dictionary without stream data.
  EXPECT_EQ(zpPageFindFont(page, "F2"), nullptr);
  EXPECT_EQ(dvkErrorGetCode(), DVK_ERR_TYPE_CHECK);
  EXPECT_EQ(zpPageFindXObject(page, "X1"), nullptr);
  EXPECT_STREQ(dvkErrorGetMessage(), "XObject must be a stream");
  ZPObj link;
  zpObjSetRef(m.ref("font"), &link);
  // The reverse search compares the reference and returns the name under which the page knows that
  // object.
  EXPECT_STREQ(zpPageFindResourceName(page, "Font", &link), "F1");

  ZPObj value;
  zpObjSetInt(7, &value);
  // The page had no ExtGState category until now, so the call has to make the category before it
  // can store G1.
  ASSERT_EQ(zpResDictPutInCategory(page->resources, zpNameIntern("G1"), &value, "ExtGState"), 0);
  EXPECT_NE(zpPageFindResource(page, "ExtGState", "G1"), nullptr);
  zpPageRelease(page);
}

TEST_F(PageTest, ObjectIdIsMadeOnceAndStructureFlagIsKept) {
  m.define("root", "<< /Type /Pages /Kids [@p] /Count 1 >>");
  m.define("p", "<< /Type /Page >>");
  ASSERT_EQ(m.loadPages("root"), 0);
  ZPPage* page = take(0);
  // Room for the 19 characters of the id and the terminating null.
  char first[20], second[20];
  zpPageGetObjectId(page, first);
  zpPageGetObjectId(page, second);
  EXPECT_EQ(strlen(first), 19u);
  EXPECT_STREQ(first, second);
  // A page counts as having valid structure until it is told otherwise.
  EXPECT_EQ(zpPageHasValidStructure(page), 1);
  zpPageSetStructureValid(page, 0);
  EXPECT_EQ(zpPageHasValidStructure(page), 0);
  zpPageSetStructureValid(page, 1);
  EXPECT_EQ(zpPageHasValidStructure(page), 1);
  zpPageRelease(page);
}

// ---- Contents ----------------------------------------------------------------------------------

TEST_F(PageTest, ContentsOfEveryKindAreParsedOnce) {
  // No resources are defined for Im1 here or F1 in the next stream, yet the cases that use them
  // expect 0: a name that cannot be found does not fail the page.
  m.stream("s1", "0 0 m 10 10 l S q 1 0 0 1 5 5 cm /Im1 Do Q");
  m.stream("s2", "BT /F1 12 Tf (Hello) Tj ET");
  m.define("arr", "[@s1 @s2]", ZPOBJ_ARRAY);
  // Contents that reach s1 draw its stroke first (kept also when a later part is damaged); the
  // others draw nothing.
  struct {
    const char* contents;
    int result;
    bool stroke;
  } cases[] = {
      {"", 0, false},
      {"/Contents @s1", 0, true},
      {"/Contents @arr", 0, true},
      {"/Contents [@s1 @s2]", 0, true},
      {"/Contents null", 0, false},
      {"/Contents @missing", 0, false},
      {"/Contents << >>", 0, false},
      {"/Contents 5", DVK_ERR_TYPE_CHECK, false},
      {"/Contents [@s1 5]", DVK_ERR_SYNTAX, true},  // what came before the damage is kept
  };
  m.ref("missing");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.contents);
    m.define("root", "<< /Type /Pages /Kids [@p] /Count 1 >>");
    m.define("p", std::string("<< /Type /Page ") + c.contents + " >>");
    ASSERT_EQ(m.loadPages("root"), 0);
    ZPPage* page = take(0);
    dvkErrorClear();
    EXPECT_EQ(zpPageLoadContents(page), c.result) << dvkErrorGetMessage();
    if (c.result) {
      EXPECT_EQ(dvkErrorGetCode(), c.result);  // the clean-up keeps the page's error
    }
    // A page whose contents were damaged counts as parsed too, and loading did not add a reference
    // of its own.
    EXPECT_TRUE(zpPageIsParsed(page));
    EXPECT_EQ(zpPageGetRefCount(page), 1);
    ZPVisual* first = zpPageGetFirstVisual(page);
    if (c.stroke) {
      ASSERT_NE(first, nullptr);
      EXPECT_EQ(zpPathGetPaintType(first), ZPPAINT_STROKE);
    } else {
      EXPECT_EQ(first, nullptr);
    }
    // An index of -1 means that the operand stack is empty. Damaged contents must not leave
    // operands behind either.
    EXPECT_EQ(page->parseContext->opTop, -1);
    // This answers 0 even where the first load failed, so a parse error is reported once only and
    // the first result must not be ignored.
    EXPECT_EQ(zpPageLoadContents(page), 0);  // parsed once, not again
    zpPageDiscardContents(page);
    EXPECT_FALSE(zpPageIsParsed(page));
    zpPageRelease(page);
    m.doc->pages = nullptr;
  }
}

TEST_F(PageTest, ContentCannotPlantObjectsInTheDocument) {
  // The stream holds whole object definitions as they would stand in a file. Read as page content
  // they are neither an error nor definitions, and objects 900 and 901 must not turn up in the
  // document's table.
  m.stream("s", "900 0 << /Type /Catalog /Bad true >> endobj 901 0 obj [1 2 3] endobj");
  m.define("root", "<< /Type /Pages /Kids [@p] /Count 1 >>");
  m.define("p", "<< /Type /Page /Contents @s >>");
  ASSERT_EQ(m.loadPages("root"), 0);
  ZPPage* page = take(0);
  EXPECT_EQ(zpPageLoadContents(page), 0);
  zpPageRelease(page);
  EXPECT_EQ(zpDocFindObjIndex(m.doc, zpRefPack(900, 0)), -1);
  EXPECT_EQ(zpDocFindObjIndex(m.doc, zpRefPack(901, 0)), -1);
}

}  // namespace
