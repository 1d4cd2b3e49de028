/*
 * Drives DVKDoc through small PDFs assembled from object strings: opening and ownership, page
 * references, annotation items and links, outline export, macros, analysis and page callbacks.
 * Each test opens or wraps an engine document with the fixture's Runway, acts on it and frees it
 * before TearDown frees that Runway. Results are read from return values and fields, failures from
 * the error state shared by the library's calls. That state keeps its last code, so tests clear it
 * before a check that an older error could satisfy.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "analysis/dvkpage.h"
#include "annots/dvkannot.h"
#include "annots/dvkpagetarget.h"
#include "annots/zphypersrc.h"
#include "doc_testutil.h"
#include "tool_testutil.h"
#include "document/dvkdoc.h"
#include "analysis/dvkdocpages.h"
#include "export/dvkdocoutput.h"
#include "document/zpdoc_state.h"
#include "analysis/dvkstats.h"
#include "export/dvkstyle.h"
#include "fonts/dvkcharmap.h"
#include "analysis/runway.h"
#include "text/spellcheckword.h"
#include "pdf/zpsettings.h"
#include "runtime/dvkmalloc.h"
#include "runtime/dvkprogress.h"
#include "runtime/ichar.h"
#include "runtime/prefsread.h"

namespace {

// Two pages: the first with two links (one to page 2) and a note, the second turned a quarter;
// an outline One (with child Sub), Two.
const std::vector<std::string> kTwoPages = {
    "<< /Type /Catalog /Pages 2 0 R /Outlines 6 0 R >>",
    "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
    "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 600 800] /Annots [5 0 R 11 0 R 9 0 R] >>",
    "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 600 800] /Rotate 90 >>",
    "<< /Type /Annot /Subtype /Link /Rect [100 50 10 10] /Dest [4 0 R /Fit] >>",
    "<< /Type /Outlines /First 7 0 R /Last 8 0 R /Count 3 >>",
    "<< /Title (One) /Parent 6 0 R /Next 8 0 R /First 10 0 R /Last 10 0 R >>",
    "<< /Title (Two) /Parent 6 0 R /Prev 7 0 R >>",
    "<< /Type /Annot /Subtype /Link /Rect [200 200 300 250] /A << /S /URI /URI (http://example.org) >> >>",
    "<< /Title (Sub) /Parent 7 0 R >>",
    "<< /Type /Annot /Subtype /Text /Rect [0 0 10 10] >>",
};

// Members are built in declaration order and destroyed in reverse, so dir must stay above data,
// whose initialiser calls dir.file(). TearDown runs before any member is destroyed, so the Runway
// goes while the engine scope is still up.
class DvkDocTest : public ::testing::Test {
 protected:
  ScopedGlobal global;
  ScopedZpd zpd;
  TempDir dir;
  // Points the per-user data folder into the test's own folder, so results do not depend on files
  // in the account's real one.
  ScopedEnv data{"XDG_DATA_HOME", dir.file("data").c_str()};
  Runway* runway = nullptr;

  void SetUp() override {
    // A fatal failure here skips the test body but not TearDown, which then finds runway still
    // null from its initialiser.
    ASSERT_EQ(zpd.status, 0);
    runway = runwayCreate(nullptr);
    ASSERT_NE(runway, nullptr);
  }
  void TearDown() override { runwayFree(runway); }

  // The string at index i becomes object i + 1, and references inside the strings count on it: in
  // kTwoPages, 5 0 R is the fifth string, the GoTo link. Inserting a string means renumbering the
  // references after it.
  std::string write(const std::string& name, const std::vector<std::string>& objects) {
    std::string path = dir.file(name);
    writeFile(path, makePdf(objects));
    return path;
  }
  std::string twoPages() { return write("two.pdf", kTwoPages); }
};

// A null list has length 0, which is how a page without links appears.
int listLength(const HyperSrc* link) {
  int n = 0;
  for (; link; link = link->next) n++;
  return n;
}

TEST_F(DvkDocTest, OpensFromAPathAndOwnsTheEngineDocument) {
  std::string path = twoPages();
  DVKDoc* d = dvkDocOpen(runway, path.c_str(), 0);
  ASSERT_NE(d, nullptr) << dvkErrorGetMessage();
  EXPECT_EQ(dvkDocGetPageCount(d), 2u);
  // Opened from a path, the engine document belongs to d, and dvkDocFree closes it too.
  EXPECT_EQ(d->ownsZPDoc, 1);
  EXPECT_STREQ(dvkDocGetPath(d), path.c_str());
  EXPECT_EQ(d->runway, runway);
  EXPECT_EQ(d->reserved, nullptr);
  EXPECT_EQ(d->currentPage, -1);
  EXPECT_EQ(d->currentThread, -1);
  EXPECT_EQ(d->flags1, 0);
  EXPECT_EQ(d->flags2, -1);
  EXPECT_EQ(d->analysisFlags, 1);
  EXPECT_FLOAT_EQ(d->defaultSize, 4.0f);
  EXPECT_EQ(d->defaultCount, 8);
  uint32_t features = 0, xfeatures = 0;
  dvkDocGetFeatures(d, &features, &xfeatures);
  // Passing 0 as the features asks for the defaults, 0x740401 and 7. A nonzero value is stored as
  // given, as the second open below shows with DVK_FEATURE_LAYOUT alone.
  EXPECT_EQ(features, 0x740401u);
  EXPECT_EQ(xfeatures, 7u);
  // The engine's limit is read without naming a document, so it is shared state; after an open it
  // must equal the run context's page complexity limit.
  EXPECT_EQ(zpGetComplexityLimit(), runwayGetLimit(runway, RUNWAY_LIMIT_PAGE_COMPLEXITY));
  EXPECT_EQ(dvkErrorGetCode(), 0);

  // dvkDocCopyPath takes no size, so the caller's buffer must have DVKDOC_PATH_SIZE characters.
  char copy[DVKDOC_PATH_SIZE];
  dvkDocCopyPath(d, copy);
  EXPECT_STREQ(copy, path.c_str());
  std::string longPath(700, 'x');
  dvkDocSetPath(d, longPath.c_str());
  // 700 characters are cut to 511 and a terminating zero; a longer path is shortened, not refused.
  EXPECT_EQ(strlen(dvkDocGetPath(d)), 511u);
  dvkDocFree(d);

  DVKDoc* chosen = dvkDocOpen(runway, path.c_str(), DVK_FEATURE_LAYOUT);
  ASSERT_NE(chosen, nullptr);
  EXPECT_EQ(chosen->features, static_cast<uint32_t>(DVK_FEATURE_LAYOUT));
  dvkDocFree(chosen);

  EXPECT_EQ(dvkDocOpen(runway, dir.file("missing.pdf").c_str(), 0), nullptr);
  EXPECT_NE(dvkErrorGetCode(), 0);
}

// Ownership decides who closes the engine document: a wrapper starts with ownsZPDoc 0, and freeing
// it must leave the caller's document usable.
TEST_F(DvkDocTest, WrapsAnOpenEngineDocumentWithoutClosingIt) {
  ZPDoc* zpdoc = zpDocOpen(twoPages().c_str());
  ASSERT_NE(zpdoc, nullptr);
  DVKDoc* d = dvkDocCreateFromZPDoc(runway, zpdoc, 0);
  ASSERT_NE(d, nullptr) << dvkErrorGetMessage();
  EXPECT_EQ(d->ownsZPDoc, 0);
  EXPECT_EQ(dvkDocGetZPDoc(d), zpdoc);
  EXPECT_STREQ(dvkDocGetPath(d), "");  // the user interface has no active document here
  DVKPage* page = dvkDocGetPage(d, 1);
  ASSERT_NE(page, nullptr);
  dvkPageFree(page);
  dvkDocFree(d);
  // Still open and whole.
  EXPECT_EQ(zpDocGetPageCount(zpdoc), 2);
  // Fetches a page from the engine directly, since the wrapper has just loaded and released pages
  // of the same document; the page count alone would not show that pages can still be reached.
  ZPPage* core = zpDocGetPage(zpdoc, 0);
  ASSERT_NE(core, nullptr);
  zpPageRelease(core);

  // dvkDocFreeKeepZPDoc leaves even an owned document open; dvkDocOwnZPDoc hands it over.
  DVKDoc* keep = dvkDocCreateFromZPDoc(runway, zpdoc, 0);
  ASSERT_NE(keep, nullptr);
  dvkDocOwnZPDoc(keep);
  dvkDocFreeKeepZPDoc(keep);
  EXPECT_EQ(zpDocGetPageCount(zpdoc), 2);
  DVKDoc* owner = dvkDocCreateFromZPDoc(runway, zpdoc, 0);
  ASSERT_NE(owner, nullptr);
  dvkDocOwnZPDoc(owner);
  dvkDocFree(owner);  // closes zpdoc; the sanitizer build sees a leak otherwise

  // The check below only asks for a nonzero code, which a leftover error would satisfy.
  dvkErrorClear();
  EXPECT_EQ(dvkDocCreateFromZPDoc(runway, nullptr, 0), nullptr);
  EXPECT_NE(dvkErrorGetCode(), 0);
}

TEST_F(DvkDocTest, NoRunContextIsToolkitNotReady) {
  ZPDoc* zpdoc = zpDocOpen(twoPages().c_str());
  ASSERT_NE(zpdoc, nullptr);
  EXPECT_EQ(dvkDocCreateFromZPDoc(nullptr, zpdoc, 0), nullptr);
  EXPECT_EQ(dvkErrorGetCode(), DVK_ERR_NOT_READY);
  EXPECT_STREQ(dvkErrorGetMessage(), "Toolkit not ready");
  EXPECT_EQ(zpDocGetPageCount(zpdoc), 2);  // untouched
  zpDocClose(zpdoc);
  // Both halves expect the same code, so the first one's must be cleared for the second to prove
  // anything.
  dvkErrorClear();
  // twoPages() wrote two.pdf above, so the file exists and the missing run context is the only
  // reason left to fail.
  EXPECT_EQ(dvkDocOpen(nullptr, dir.file("two.pdf").c_str(), 0), nullptr);
  EXPECT_EQ(dvkErrorGetCode(), DVK_ERR_NOT_READY);
}

// A document without pages is refused both when handed in and when opened from a path. After a
// refusal the handed-in one still belongs to the caller, who closes it.
TEST_F(DvkDocTest, ZeroPagesIsRefusedAndAHandedInDocumentStaysOpen) {
  ZPDoc* empty = zpDocCreate();
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(dvkDocCreateFromZPDoc(runway, empty, 0), nullptr);
  EXPECT_EQ(dvkErrorGetCode(), DVK_ERR_OPEN_FAILED);
  // Open errors carry the working folder after the message.
  EXPECT_EQ(std::string(dvkErrorGetMessage()).rfind("Document has no pages", 0), 0u) << dvkErrorGetMessage();
  EXPECT_NE(zpDocGetCatalog(empty), nullptr);  // still usable
  zpDocClose(empty);

  std::string path = write("none.pdf", {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [] /Count 0 >>"});
  // The same code is expected again, so the earlier one is cleared first.
  dvkErrorClear();
  EXPECT_EQ(dvkDocOpen(runway, path.c_str(), 0), nullptr);
  EXPECT_EQ(dvkErrorGetCode(), DVK_ERR_OPEN_FAILED);
}

// The page tree declares 2000000000 pages but holds one. The count has to come from the pages that
// can be reached, because page indexes are checked against it.
TEST_F(DvkDocTest, OverstatedPageCountIsCutToThePagesThatExist) {
  std::string path = write("count.pdf", {"<< /Type /Catalog /Pages 2 0 R >>",
                                         "<< /Type /Pages /Kids [3 0 R] /Count 2000000000 >>",
                                         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] >>"});
  DVKDoc* d = dvkDocOpen(runway, path.c_str(), 0);
  ASSERT_NE(d, nullptr) << dvkErrorGetMessage();
  EXPECT_EQ(dvkDocGetPageCount(d), 1u);
  dvkDocFree(d);
}

// Creation is repeated with a different allocation failing each time. The same zpdoc is used for
// all 20 attempts, so a single failure path that closed it would spoil the later ones.
TEST_F(DvkDocTest, OutOfMemoryWhileCreatingLeavesTheHandedInDocumentOpen) {
  ZPDoc* zpdoc = zpDocOpen(twoPages().c_str());
  ASSERT_NE(zpdoc, nullptr);
  struct Case {
    int n;
    const char* message;
  };
  // The message depends on which allocation fails: the first gives "Not enough Memory", the second
  // to fifth "Document creation". Adding or moving an early allocation in dvkDocCreateFromZPDoc
  // shifts this table.
  for (Case c : {Case{1, "Not enough Memory"}, Case{2, "Document creation"}, Case{3, "Document creation"},
                 Case{4, "Document creation"}, Case{5, "Document creation"}}) {
    dvkErrorClear();
    dvkMallocFailAfter(c.n);
    DVKDoc* d = dvkDocCreateFromZPDoc(runway, zpdoc, 0);
    // 0 switches the failure off again at once, so that it cannot hit a later call.
    dvkMallocFailAfter(0);
    EXPECT_EQ(d, nullptr) << c.n;
    EXPECT_EQ(dvkErrorGetCode(), DVK_ERR_NO_MEMORY) << c.n;
    EXPECT_STREQ(dvkErrorGetMessage(), c.message) << c.n;
  }
  // Every later allocation failing gives a document or a clean failure.
  for (int n = 6; n <= 20; n++) {
    dvkErrorClear();
    dvkMallocFailAfter(n);
    DVKDoc* d = dvkDocCreateFromZPDoc(runway, zpdoc, 0);
    dvkMallocFailAfter(0);
    // From the sixth allocation on, either outcome is accepted. If a document does come back it
    // must be freed here, or the next round would leak it.
    if (d) {
      dvkDocFree(d);
    } else {
      EXPECT_EQ(dvkErrorGetCode(), DVK_ERR_NO_MEMORY) << n;
    }
  }
  EXPECT_EQ(zpDocGetPageCount(zpdoc), 2);
  zpDocClose(zpdoc);
}

TEST_F(DvkDocTest, TheDocumentOwnsItsStatisticsAndMarksThemForReSorting) {
  DVKDoc* d = dvkDocOpen(runway, twoPages().c_str(), 0);
  ASSERT_NE(d, nullptr) << dvkErrorGetMessage();
  // Statistics are made on the first statsGet; until then the pointer is null and the body font
  // size reads as 0.
  EXPECT_EQ(d->stats, nullptr);
  EXPECT_FLOAT_EQ(dvkDocGetBodyFontSize(d), 0);
  DVKDocStats* stats = statsGet(d);
  ASSERT_NE(stats, nullptr);
  EXPECT_EQ(d->stats, stats);
  EXPECT_EQ(stats->resort, 0);
  dvkDocSetPageStat(d, 1, 1);
  // Storing a page's stat byte raises resort from 0 to 1, which marks the sorted statistics as out
  // of date.
  EXPECT_EQ(stats->resort, 1);
  stats->bodySize = 9.5f;
  EXPECT_FLOAT_EQ(dvkDocGetBodyFontSize(d), 9.5f);
  ASSERT_EQ(statsAddFootnote(d, u"1"), 1);  // an owned text, freed with the document
  dvkDocFree(d);
}

// A page object exists once per document. Each dvkDocGetPage adds a reference that needs its own
// dvkPageFree, and the page is unloaded when the count reaches 0.
TEST_F(DvkDocTest, PageObjectsAreSharedAndCounted) {
  DVKDoc* d = dvkDocOpen(runway, twoPages().c_str(), 0);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(dvkDocPageIsLoaded(d, 0), 0);
  DVKPage* first = dvkDocGetPage(d, 0);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(d->currentPage, 0);
  EXPECT_EQ(dvkDocGetPage(d, 0), first);
  // Two gets without a free give a count of 2, so the first dvkPageFree below leaves the page
  // loaded and the second unloads it.
  EXPECT_EQ(dvkPageRefCount(first), 2);
  EXPECT_EQ(dvkDocPageIsLoaded(d, 0), 1);
  dvkDocSetPageStat(d, 0, 9);
  EXPECT_EQ(dvkDocGetPageStat(d, 0), 9);
  EXPECT_EQ(d->latestStat, 9);
  dvkPageFree(first);
  EXPECT_EQ(dvkDocPageIsLoaded(d, 0), 1);
  dvkPageFree(first);
  EXPECT_EQ(dvkDocPageIsLoaded(d, 0), 0);
  EXPECT_EQ(dvkDocGetPageStat(d, 0), 0);  // the page's stat byte goes with it
  // Unloading the current page also resets currentPage to -1, so it does not name a page that is
  // gone.
  EXPECT_EQ(d->currentPage, -1);

  // The second page is turned a quarter: width and height change places.
  DVKQuadSpace space{};
  dvkDocGetPageQuadSpace(&space, d, 1);
  EXPECT_EQ(space.quarterTurns, 1);
  EXPECT_FLOAT_EQ(space.width, 800.0f);
  EXPECT_FLOAT_EQ(space.height, 600.0f);
  EXPECT_EQ(dvkDocPageIsLoaded(d, 1), 0);  // given back
  // space still holds the second page's 800 by 600 and one turn, so the zeros below show that a
  // bad index overwrites the result instead of leaving it alone.
  dvkDocGetPageQuadSpace(&space, d, -1);
  EXPECT_EQ(space.quarterTurns, 0);
  EXPECT_FLOAT_EQ(space.width, 0.0f);

  // Held pages with several references all go with the document.
  dvkDocGetPage(d, 1);
  dvkDocGetPage(d, 1);
  dvkDocFree(d);
}

// Two pages make 0 and 1 the valid indexes, so 2 is the first one past the end. Getting a page
// reports an error, while the queries further down answer 0 and the setter does nothing.
TEST_F(DvkDocTest, PageIndexOutOfRangeIsError19WithTheIndex) {
  DVKDoc* d = dvkDocOpen(runway, twoPages().c_str(), 0);
  ASSERT_NE(d, nullptr);
  for (int32_t index : {2, -1, 1000}) {
    dvkErrorClear();
    EXPECT_EQ(dvkDocGetPage(d, index), nullptr);
    EXPECT_EQ(dvkErrorGetCode(), DVK_ERR_OUT_OF_RANGE);
    EXPECT_EQ(std::string(dvkErrorGetMessage()), "Invalid page number - " + std::to_string(index));
  }
  EXPECT_EQ(dvkDocPageIsLoaded(d, 2), 0);
  EXPECT_EQ(dvkDocGetPageStat(d, 2), 0);
  dvkDocSetPageStat(d, -3, 1);  // ignored
  dvkDocFree(d);

  // A null document is tolerated everywhere.
  EXPECT_EQ(dvkDocGetPage(nullptr, 0), nullptr);
  EXPECT_EQ(dvkDocGetPageCount(nullptr), 0u);
  EXPECT_EQ(dvkDocGetZPDoc(nullptr), nullptr);
  EXPECT_FLOAT_EQ(dvkDocGetBodyFontSize(nullptr), 0.0f);
  EXPECT_EQ(dvkDocGetLinkAnnotItem(nullptr, 0, 0), nullptr);
  dvkDocFree(nullptr);
}

// prefs must be null or own a parsed set, because TearDown frees whatever it holds. A test that
// frees it early sets it back to null, or it would be freed twice.
class FeatureBitsTest : public DvkDocTest {
 protected:
  DVKPrefs* prefs = nullptr;
  void TearDown() override {
    dvkPrefsFree(prefs);
    DvkDocTest::TearDown();
  }
  // Puts the header lines before body, so tests write only their sections. A failed assertion
  // returns from this helper but not from the calling test.
  void load(const std::string& body) {
    std::string text = "DRAVIK PREFS\nOWNER:test\nVERSION:1\n" + body;
    ASSERT_EQ(dvkPrefsParse(&prefs, text.c_str(), nullptr, nullptr, "test.prefs"), 0) << dvkErrorGetMessage();
  }
};

TEST_F(FeatureBitsTest, ValuesSetClearOrLeaveTheirBits) {
  load(
      "[DOCUMENT FEATURES]\n"
      "Para Gaps = TRUE;\n"          // blank before the value
      "Captions =\t2;\n"             // tab, number above 0
      "De-hyphenation =0;\n"
      "Drop Caps =no;\n"
      "Collapse Spaces =-1;\n"
      "Layout =true;\n"
      "[-- END --]\n"
      "[DOCUMENT XFEATURES]\n"
      "Italic Skew =false;\n"
      "[-- END --]\n");
  uint32_t bits = DVK_FEATURES_DEFAULT;
  dvkPrefsGetDocFeatures(prefs, &bits);
  // Three rows set bits and three clear them: 0x740401 with 0x2014 added is 0x742415, and without
  // 0x440001 it is 0x302414. The number 2 counts as on; 0, -1 and "no" count as off.
  uint32_t expected = (DVK_FEATURES_DEFAULT | 0x4 | 0x10 | 0x2000) & ~(0x1u | 0x40000u | 0x400000u);
  EXPECT_EQ(bits, expected);
  // Keys that are absent leave what was there.
  bits = 0x80;
  dvkPrefsGetDocFeatures(prefs, &bits);
  // No row names bit 0x80, so it survives, and clearing bits that were not set changes nothing:
  // 0x80 becomes 0x2094.
  EXPECT_EQ(bits, (0x80u | 0x4 | 0x10 | 0x2000));

  uint32_t x = DVK_XFEATURES_DEFAULT;
  dvkPrefsGetDocXFeatures(prefs, &x);
  // Italic Skew is bit 2, so turning it off takes the default 7 to 5; the bits without a row keep
  // their values.
  EXPECT_EQ(x, 5u);

  dvkPrefsGetDocFeatures(prefs, nullptr);  // nowhere to put them: nothing happens
  dvkPrefsGetDocFeatures(nullptr, &bits);
  EXPECT_EQ(bits, (0x80u | 0x4 | 0x10 | 0x2000));
}

// One key drives two bits, 0x80000000 and 0x100. Starting from 0 shows that both are set, starting
// from all ones that exactly these two are cleared.
TEST_F(FeatureBitsTest, IgnoreTextSetsAndClearsBothRenderBits) {
  load("[DOCUMENT FEATURES]\nRender Text =0;\nIgnore Text = True;\n[-- END --]\n");
  uint32_t bits = 0;
  dvkPrefsGetDocFeatures(prefs, &bits);
  EXPECT_EQ(bits, 0x80000100u);  // the later row wins
  // load parses into the same pointer, so the first set is freed before the second takes its
  // place.
  dvkPrefsFree(prefs);
  prefs = nullptr;

  load("[DOCUMENT FEATURES]\nIgnore Text =false;\n[-- END --]\n");
  bits = 0xffffffffu;
  dvkPrefsGetDocFeatures(prefs, &bits);
  EXPECT_EQ(bits, 0x7ffffeffu);
}

TEST_F(DvkDocTest, AnnotationItemsListLinksAndJoinTheRunContextItems) {
  ZPRect crop{500, 0, 0, 500};
  runwaySetCropBoxes(runway, dvkAnnotNew(DVK_ANNOT_KIND_CROP_BOX, &crop, 0, 1));
  // The page boxes come from the render zone feature. With the default features alone the list
  // starts with the links, as the hyperlink test relies on.
  DVKDoc* d = dvkDocOpen(runway, twoPages().c_str(), DVK_FEATURES_DEFAULT | DVK_FEATURE_FULL_PAGE_RENDER_ZONE);
  ASSERT_NE(d, nullptr) << dvkErrorGetMessage();
  std::vector<std::string> kinds;
  // Follows the raw next pointers, because dvkAnnotGetNext would step over the separator, which is
  // an item with a null kind. The note on the first page yields no item at all.
  for (DVKAnnot* item = d->itemList; item; item = item->next)
    kinds.push_back(item->kind ? dvkAnnotGetKind(item) : "separator");
  // The page boxes at the head (the last page's first), then the links, the last annotation first.
  EXPECT_EQ(kinds, (std::vector<std::string>{"Dravik Image Box", "Dravik Image Box", "Link", "Link", "separator",
                                             "Dravik Crop Box"}));
  // Fourth in the list, after two boxes and the URI link: the GoTo link stands first in Annots, so
  // it comes last among the links.
  DVKAnnot* link = d->itemList->next->next->next;
  EXPECT_STREQ(dvkAnnotGetActionName(link), "GoTo");
  EXPECT_FLOAT_EQ(link->rect.left, 10);  // normalised from [100 50 10 10]
  EXPECT_FLOAT_EQ(link->rect.top, 50);
  EXPECT_EQ(dvkDocFindAnnotItem(d, link->annot), link);
  EXPECT_STREQ(dvkAnnotGetActionName(d->itemList->next->next), "URI");
  EXPECT_EQ(dvkDocLoadAnnots(d), 0);  // once only
  DVKAnnot* box = d->itemList;  // the second page's box
  EXPECT_EQ(box->pages.parts[0][0], 1);
  EXPECT_FLOAT_EQ(box->rect.right, 600);
  // The run context's items hang on the end of this document's list, so freeing the document must
  // stop at the separator and leave them alone.
  dvkDocFree(d);
  // The run context's items outlive the document.
  ASSERT_NE(runway->cropBoxes, nullptr);
  EXPECT_STREQ(dvkAnnotGetKind(runway->cropBoxes), "Dravik Crop Box");
}

TEST_F(DvkDocTest, HyperlinksAreGatheredOnce) {
  DVKDoc* d = dvkDocOpen(runway, twoPages().c_str(), 0);
  ASSERT_NE(d, nullptr);
  dvkDocAddHyperLinks(d);
  // The second call must add nothing; gathering again would make four sources out of two links.
  dvkDocAddHyperLinks(d);
  HyperSrc** sources = dvkDocGetHyperSrcLists(d);
  ASSERT_NE(sources, nullptr);
  EXPECT_EQ(listLength(sources[0]), 2);
  EXPECT_EQ(listLength(sources[1]), 0);
  EXPECT_EQ(d->hyperCount, 2);
  // The link to page 2 has its target there; the sources are in the page's Annots order.
  ASSERT_NE(d->pageTargets[1], nullptr);
  EXPECT_EQ(d->pageTargets[1]->id, sources[0]->linkId);
  // Sources follow the page's Annots order while items run the other way, so link 0 is the second
  // item and link 1 the first.
  EXPECT_EQ(dvkDocGetLinkAnnotItem(d, 0, 0), d->itemList->next);
  EXPECT_EQ(dvkDocGetLinkAnnotItem(d, 0, 1), d->itemList);
  EXPECT_EQ(dvkDocGetLinkAnnotItem(d, 0, 2), nullptr);
  EXPECT_EQ(dvkDocGetLinkAnnotItem(d, 2, 0), nullptr);
  EXPECT_EQ(dvkDocGetLinkAnnotItem(d, -1, 0), nullptr);
  dvkDocFree(d);
}

// dvkDocFree must block while userCount is above 0. The thread holds one use for 300 ms;
// atomic_ref is needed because userCount is a plain int32_t reached from two threads.
TEST_F(DvkDocTest, FreeWaitsForAUserToLeave) {
  DVKDoc* d = dvkDocOpen(runway, twoPages().c_str(), 0);
  ASSERT_NE(d, nullptr);
  std::atomic_ref<int32_t>(d->userCount).store(1);
  std::atomic<bool> left{false};
  std::thread user([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // Set before the count drops, so a dvkDocFree that really waited is bound to find it true. The
    // store to userCount has to be the thread's last touch of d, which may be freed right after.
    left = true;
    std::atomic_ref<int32_t>(d->userCount).store(0);
  });
  dvkDocFree(d);
  EXPECT_TRUE(left.load());
  user.join();
}

TEST_F(DvkDocTest, OutlineIsCountedAndExported) {
  DVKDoc* d = dvkDocOpen(runway, twoPages().c_str(), 0);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(dvkDocCountBookmarks(d), 3);
  DVKStyle* style = dvkStyleCreate();
  DVKOutputMap* map = dvkOutputMapCreate();
  // The map works on exact characters: the small o in Two becomes 0, while the capital O in One
  // stays.
  ASSERT_EQ(dvkOutputMapSetEntry(map, u'o', u"0"), 0);
  dvkStyleSetOutputMap(style, map);
  int64_t length = -1;
  ichar* text = dvkDocExportToMemory(d, style, &length, 0);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(std::u16string(text), u"One\nSub\nTw0\n");
  // Three titles of three characters and a line end after each make 12. The text is the caller's
  // to free.
  EXPECT_EQ(length, 12);
  free(text);
  EXPECT_EQ(runway->nozzleTop, -1);  // popped
  text = dvkDocExportToMemory(d, style, &length, 1);  // no synthetic bookmarks yet
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(length, 0);
  free(text);
  // The style only refers to the map, so the map is freed separately, after the style that uses
  // it.
  dvkStyleFree(style);
  dvkOutputMapFree(map);
  EXPECT_EQ(dvkDocGetThreadCount(d), 0);
  dvkDocFree(d);

  // An outline whose items point back at each other cannot be counted.
  std::string loop = write("loop.pdf", {"<< /Type /Catalog /Pages 2 0 R /Outlines 4 0 R /Threads [6 0 R 6 0 R] >>",
                                        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 10 10] >>",
                                        "<< /First 5 0 R >>", "<< /Title (A) /Next 5 0 R >>",
                                        "<< /Type /Thread >>"});
  d = dvkDocOpen(runway, loop.c_str(), 0);
  ASSERT_NE(d, nullptr);
  // The item names itself as its Next, so a plain walk would not end; the count gives up with -1.
  // The thread array lists one object twice and both entries count.
  EXPECT_EQ(dvkDocCountBookmarks(d), -1);
  EXPECT_EQ(dvkDocGetThreadCount(d), 2);
  dvkDocFree(d);
}

TEST_F(DvkDocTest, MacroTextsAreExpandedForTheDocument) {
  DVKDoc* d = dvkDocOpen(runway, twoPages().c_str(), 0);
  ASSERT_NE(d, nullptr);
  // A page is set beforehand so that the -1 checked after the expansion shows a reset and not just
  // the starting value.
  d->currentPage = 1;
  DVKStyle* style = dvkStyleCreate();
  DVKOutputMap* map = dvkOutputMapCreate();
  ASSERT_EQ(dvkOutputMapSetEntry(map, u'&', u"&amp;"), 0);
  dvkStyleSetOutputMap(style, map);
  int64_t length = 0;
  // The template's own text as it is, the macro's output through the map.
  ichar* out = dvkDocExpandMacros(d, style, "a&b[TODAY &]", &length);
  ASSERT_NE(out, nullptr) << dvkErrorGetMessage();
  EXPECT_EQ(std::u16string(out), u"a&b&amp;");
  // "a&b" is copied as 3 characters and the macro's & becomes the 5 of "&amp;", 8 in all.
  EXPECT_EQ(length, 8);
  free(out);
  EXPECT_EQ(d->currentPage, -1);
  EXPECT_EQ(runwayGetDoc(runway), d);
  EXPECT_EQ(runwayGetStyle(runway), style);

  dvkErrorSet(__FILE__, __LINE__, 5, "stale");
  EXPECT_EQ(dvkDocExpandMacrosIStr(d, style, nullptr, &length), nullptr);
  EXPECT_EQ(dvkErrorGetCode(), 0);  // a missing text clears the error

  // Without an output map nothing can be written.
  DVKStyle* bare = dvkStyleCreate();
  // Cleared first, so that finding null afterwards shows the call put back the document that was
  // set before it.
  runwaySetDoc(runway, nullptr);
  EXPECT_EQ(dvkDocOutputMacroText(d, bare, "x"), DVK_ERR_SYNTAX);
  EXPECT_EQ(runwayGetDoc(runway), nullptr);  // put back
  dvkStyleFree(bare);

  // The run context's one pro-forma, Story, has nothing to lay out yet.
  EXPECT_EQ(dvkDocApplyProForma(d, 0, style), 0);
  EXPECT_EQ(dvkDocApplyProForma(d, 1, style), DVK_ERR_OUT_OF_RANGE);
  EXPECT_STREQ(dvkErrorGetMessage(), "ProForma id out of range");
  EXPECT_EQ(dvkDocApplyProForma(d, -1, style), DVK_ERR_OUT_OF_RANGE);
  dvkStyleFree(style);
  dvkOutputMapFree(map);
  dvkDocFree(d);
}

// The range is zero-based and includes both ends, so 0 to 1 covers this document and 0 to 2 is
// refused. The messages count pages from 1.
TEST_F(DvkDocTest, AnalysingPagesChecksTheRangeAndStopsOnCancel) {
  DVKDoc* d = dvkDocOpen(runway, twoPages().c_str(), 0);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(dvkDocAnalysePages(d, 1, 0, nullptr, 0), DVK_ERR_OUT_OF_RANGE);
  EXPECT_STREQ(dvkErrorGetMessage(), "Invalid page range - 1, 0");
  EXPECT_EQ(dvkDocAnalysePages(d, 0, 2, nullptr, 0), DVK_ERR_OUT_OF_RANGE);
  EXPECT_STREQ(dvkErrorGetMessage(), "Invalid page range - 0, 2");

  // Table detection is an engine-wide setting that analysis may change. It has to be back at this
  // value after success and after a cancel alike, or later work would inherit it.
  uint8_t detect = zpGetDetectTables();
  DVKProgress* progress = dvkProgressCreate(100);
  std::vector<std::string> messages;
  dvkProgressSetCallbacks(
      progress, [](void* user, int, const char* text) { static_cast<std::vector<std::string>*>(user)->push_back(text); },
      nullptr, nullptr, nullptr, &messages);
  EXPECT_EQ(dvkDocAnalysePages(d, 0, 1, progress, 10), 0);
  EXPECT_EQ(messages, (std::vector<std::string>{"Analysing page...1", "Analysing page...2"}));
  // The last argument is the progress for each page: two pages at 10 make 20.
  EXPECT_FLOAT_EQ(dvkProgressGetDone(progress), 20);
  EXPECT_EQ(zpGetDetectTables(), detect);
  EXPECT_EQ(dvkDocPageIsLoaded(d, 0), 0);  // analysis gives its pages back

  // The third callback is asked whether to stop; answering 1 ends the analysis with the cancel
  // code.
  dvkProgressSetCallbacks(progress, nullptr, nullptr, [](void*) { return 1; }, nullptr, nullptr);
  EXPECT_EQ(dvkDocAnalysePages(d, 0, 1, progress, 10), DVK_ERR_CANCEL);
  EXPECT_EQ(zpGetDetectTables(), detect);
  dvkProgressFree(progress);
  dvkDocFree(d);
}

// Every page is examined, but only the one marked /Overset is prepared. It then stays loaded while
// the other is released, and dvkDocFree drops it at the end.
TEST_F(DvkDocTest, PagesWithOversetTextArePreparedForEditing) {
  std::string path = write("overset.pdf", {"<< /Type /Catalog /Pages 2 0 R >>",
                                           "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
                                           "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] >>",
                                           "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Overset true >>"});
  DVKDoc* d = dvkDocOpen(runway, path.c_str(), 0);
  ASSERT_NE(d, nullptr);
  DVKProgress* progress = dvkProgressCreate(2);
  std::vector<std::string> messages;
  dvkProgressSetCallbacks(
      progress, [](void* user, int, const char* text) { static_cast<std::vector<std::string>*>(user)->push_back(text); },
      nullptr, nullptr, nullptr, &messages);
  runwaySetProgress(runway, progress);
  EXPECT_EQ(dvkDocPrepareOversetPages(d), 0);
  EXPECT_EQ(messages, (std::vector<std::string>{"Examining page 1 for overset text...",
                                                "Examining page 2 for overset text...", "Overset text detected",
                                                "Analysing page 2"}));
  EXPECT_EQ(dvkDocPageIsLoaded(d, 0), 0);
  EXPECT_EQ(dvkDocPageIsLoaded(d, 1), 1);  // held, prepared

  dvkProgressSetCallbacks(progress, nullptr, nullptr, [](void*) { return 1; }, nullptr, nullptr);
  EXPECT_EQ(dvkDocPrepareOversetPages(d), DVK_ERR_CANCEL);
  // The run context only points at the progress object, so it is detached before the object is
  // freed.
  runwaySetProgress(runway, nullptr);
  dvkProgressFree(progress);
  dvkDocFree(d);
}

// The callbacks carry the document as user. Each load takes one reference and each release gives
// one back, while releasePageCompletely drops them all: here two at once.
TEST_F(DvkDocTest, PageCallbacksTakeAndGiveBackReferences) {
  DVKDoc* d = dvkDocOpen(runway, twoPages().c_str(), 0);
  ASSERT_NE(d, nullptr);
  ZPPageCallbacks callbacks{};
  dvkDocGetPageCallbacks(d, &callbacks);
  EXPECT_EQ(callbacks.user, d);
  ASSERT_EQ(callbacks.loadPage(callbacks.user, 0), 0);
  ASSERT_EQ(callbacks.loadPage(callbacks.user, 0), 0);
  EXPECT_EQ(dvkPageRefCount(d->pages[0]), 2);
  EXPECT_EQ(callbacks.releasePage(callbacks.user, 0), 0);
  EXPECT_EQ(dvkPageRefCount(d->pages[0]), 1);
  EXPECT_EQ(callbacks.loadPage(callbacks.user, 0), 0);
  EXPECT_EQ(callbacks.releasePageCompletely(callbacks.user, 0), 0);
  EXPECT_EQ(dvkDocPageIsLoaded(d, 0), 0);
  EXPECT_EQ(callbacks.loadPage(callbacks.user, 5), DVK_ERR_OUT_OF_RANGE);
  EXPECT_EQ(callbacks.releasePage(callbacks.user, 1), 0);  // nothing held: nothing happens
  EXPECT_EQ(dvkDocPageCbBeginEdit(nullptr, 0), 0);
  EXPECT_EQ(dvkDocPageCbRelease(nullptr, 0), 0);
  EXPECT_EQ(dvkDocPageCbReleaseAll(nullptr, 0), 0);
  dvkDocFree(d);
}

TEST_F(DvkDocTest, RunContextSwitches) {
  runwayUseSpellChecker(nullptr);
  runwaySetTextPlusOnly(nullptr, 1);

  // Given a value first, so that the null checked below shows the switch resets it.
  runway->wordTestUser = runway;
  runwayUseSpellChecker(runway);
  EXPECT_EQ(runway->wordTest, &SpellCheckWordTest);
  EXPECT_EQ(runway->wordTestUser, nullptr);
  EXPECT_EQ(runway->wordTest(u"word", nullptr), 0);  // no spell checker to ask

  // Switching Text Plus makes the next begin-edit rebuild the page's text lines, once.
  DVKDoc* d = dvkDocOpen(runway, twoPages().c_str(), 0);
  ASSERT_NE(d, nullptr);
  DVKPage* page = dvkDocGetPage(d, 0);
  ASSERT_NE(page, nullptr);
  ASSERT_EQ(dvkPageBeginEdit(page, 0), 0);
  uint32_t edits = zpPageGetEditCount(page->corePage);
  runwaySetTextPlusOnly(runway, 1);
  EXPECT_EQ(runway->textPlusOnly, 1);
  ASSERT_EQ(dvkPageBeginEdit(page, 0), 0);
  // The rebuild counts no edit of the untouched page.
  EXPECT_EQ(zpPageGetEditCount(page->corePage), 0u);
  edits = zpPageGetEditCount(page->corePage);
  ASSERT_EQ(dvkPageBeginEdit(page, 0), 0);
  // The switch has not changed since the last begin-edit, so this one must not rebuild the lines,
  // and the edit count stays where it was.
  EXPECT_EQ(zpPageGetEditCount(page->corePage), edits);
  EXPECT_EQ(runway->textPlusAtBeginEdit, 1);
  dvkPageFree(page);
  dvkDocFree(d);
}

TEST_F(DvkDocTest, StoriesAreClearedWithTheAnalysis) {
  DVKDoc* d = dvkDocOpen(runway, twoPages().c_str(), 0);
  ASSERT_NE(d, nullptr);
  DVKPage* page = dvkDocGetPage(d, 0);
  ASSERT_NE(page, nullptr);
  page->storyCount = 2;
  page->stories[1].galleyCount = 3;
  // Slot 79 lies far beyond storyCount, which is 2, so it shows that the whole array is cleared
  // and not just the counted stories.
  page->stories[79].dissolved = 1;
  analyseClear(page, 0);
  EXPECT_EQ(page->storyCount, 0);
  EXPECT_EQ(page->stories[1].galleyCount, 0);
  EXPECT_EQ(page->stories[79].dissolved, 0);
  dvkPageClearStories(nullptr);
  dvkPageFree(page);
  dvkDocFree(d);
}

}  // namespace
