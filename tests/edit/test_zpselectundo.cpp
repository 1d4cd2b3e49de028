// The undo stack of a document's selection object: groups and marks, labels, suspending, and the
// page records (rotation, resizing, cropping) that undo on their pages wherever those stand now.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "content/zpvisual.h"
#include "document/doc_testutil.h"
#include "document/zpdoc_pagemap.h"
#include "edit/zpselect.h"
#include "edit/zpselectundo.h"
#include "pdf/zpfarray.h"
#include "runtime/diag.h"

namespace {

class SelectUndoTest : public MemDocTest {
 protected:
  ZPSelect* select = nullptr;

  // Five pages p0..p4 under a root with MediaBox [0 0 600 800]; page i has CropBox [i i 500 500]
  // and the page entries given for it.
  void makePages(const std::vector<std::string>& entries = {}) {
    std::string kids;
    for (int i = 0; i < 5; i++) {
      std::string n = std::to_string(i);
      kids += "@p" + n + " ";
      std::string extra = i < static_cast<int>(entries.size()) ? entries[i] : "";
      m.define("p" + n, "<< /Type /Page /Parent @root /CropBox [" + n + " " + n + " 500 500] " + extra + " >>");
    }
    m.define("root", "<< /Type /Pages /Kids [" + kids + "] /Count 5 /MediaBox [0 0 600 800] >>");
    ASSERT_EQ(m.loadPages("root"), 0) << dvkErrorGetMessage();
    select = zpDocGetSelect(m.doc);
    ASSERT_NE(select, nullptr);
  }

  std::vector<ZPPage*> held;
  void TearDown() override {
    for (ZPPage* p : held) zpPageRelease(p);
  }

  // The page at index, held until the test ends.
  ZPPage* page(int index) {
    ZPPage* p = zpDocGetPage(m.doc, index);
    EXPECT_NE(p, nullptr);
    held.push_back(p);
    return p;
  }

  // The page dictionary's own array, as numbers; empty when it has none.
  std::vector<float> own(const std::string& label, const char* key) {
    std::vector<float> out;
    ZPObj* array = zpDictGet(m.dict(label), key, ZPOBJ_ARRAY);
    for (int32_t i = 0; array && i < zpArrayGetCount(array->payload.array); i++)
      out.push_back(zpObjGetReal(zpArrayGet(array->payload.array, i)));
    dvkErrorClear();
    return out;
  }

  int32_t rotateOf(const std::string& label) {
    ZPPage* p = zpDocGetPage(m.doc, m.pageIndexOf(label));
    int32_t degrees = zpPageGetRotate(p);
    zpPageRelease(p);
    return degrees;
  }

  // Records a crop of the page at index and crops it to [50 60 200 300].
  void crop(int32_t index, int media = 0) {
    ZPPage* p = zpDocGetPage(m.doc, index);
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(zpSelectUndoSaveCropPage(select, index, p, media), 0);
    ZPRect box{300, 50, 60, 200};
    ASSERT_EQ(zpPageSetCropAndMediaBox(p, &box, media), 0);
    zpPageRelease(p);
  }

  void rotate(int32_t index, int32_t by) {
    ZPPage* p = zpDocGetPage(m.doc, index);
    ASSERT_EQ(zpSelectUndoSaveRotatePage(select, &index, 1), 0);
    ASSERT_EQ(zpPageSetRotation(p, zpPageGetRotate(p) + by), 0);
    zpPageRelease(p);
  }

  // One undo step of pages; the indexes of the pages it changed, and the page it shows.
  std::vector<int32_t> undo(int32_t* shownPage = nullptr) {
    ZPUndoInfo* info = zpSelectUndoRun(select);
    EXPECT_NE(info, nullptr) << dvkErrorGetMessage();
    if (!info) return {};
    std::vector<int32_t> pages(info->pages, info->pages + info->pageCount);
    EXPECT_TRUE(info->pagesChanged);
    if (shownPage) *shownPage = info->page;
    zpUndoInfoFree(info);
    return pages;
  }
};

using Box = std::vector<float>;

TEST_F(SelectUndoTest, GroupsAreOneStepAndEmptyGroupsAreDropped) {
  makePages();
  // Opening and closing a group with nothing in it leaves nothing to undo.
  ASSERT_EQ(zpSelectUndoBegin(select, "nothing"), 0);
  EXPECT_EQ(zpSelectUndoEndMark(select), DVK_ERR_NOT_AVAILABLE);
  EXPECT_EQ(zpDocGetUndoCount(m.doc), 0);
  EXPECT_FALSE(zpSelectCanUndo(select));

  // Nested groups: one undo takes back both, returns the outer group's tool, shows its label.
  ASSERT_EQ(zpSelectUndoBeginMark(select, "Outer", 7), 0);
  rotate(0, 90);
  ASSERT_EQ(zpSelectUndoBegin(select, "Inner"), 0);
  crop(1);
  ASSERT_EQ(zpSelectUndoEndMark(select), 0);
  ASSERT_EQ(zpSelectUndoEndMark(select), 0);
  EXPECT_EQ(zpDocGetUndoCount(m.doc), 6);
  EXPECT_STREQ(zpSelectUndoGetLabel(select), "Outer");
  ZPUndoInfo* info = zpSelectUndoRun(select);
  ASSERT_NE(info, nullptr) << dvkErrorGetMessage();
  EXPECT_EQ(info->tool, 7);
  EXPECT_EQ(info->page, 1);  // the newest step's page comes first
  EXPECT_EQ(std::vector<int32_t>(info->pages, info->pages + info->pageCount), (std::vector<int32_t>{1, 0}));
  zpUndoInfoFree(info);
  EXPECT_EQ(zpDocGetUndoCount(m.doc), 0);
  EXPECT_EQ(rotateOf("p0"), 0);
  EXPECT_EQ(own("p1", "CropBox"), (Box{1, 1, 500, 500}));

  // A group left open by a failed operation is discarded without undoing anything, and the
  // nesting level is what it was before it.
  ASSERT_EQ(zpSelectUndoBegin(select, "failed"), 0);
  rotate(2, 90);
  zpSelectUndoDiscardOpenGroup(select);
  EXPECT_EQ(zpDocGetUndoCount(m.doc), 0);
  EXPECT_EQ(rotateOf("p2"), 90);
  ASSERT_EQ(zpSelectUndoBegin(select, "after"), 0);
  EXPECT_EQ(zpSelectUndoEndMark(select), DVK_ERR_NOT_AVAILABLE);

  // An end mark without a begin mark of its level runs back to the bottom and says so.
  rotate(3, 90);
  ASSERT_EQ(zpSelectUndoEndMark(select), 0);
  EXPECT_STREQ(zpSelectUndoGetLabel(select), "");
  EXPECT_EQ(zpSelectUndoRun(select), nullptr);
  EXPECT_EQ(dvkErrorGetCode(), DVK_ERR_STACK_UNDERFLOW);
  EXPECT_EQ(rotateOf("p3"), 0);
}

TEST_F(SelectUndoTest, ARunOfRefreshRecordsIsOneStepAndPlaceholdersAreSkipped) {
  m.stream("c", "10 10 20 20 re f 100 100 20 20 re f 300 400 50 50 re f");
  makePages({"/Contents @c"});
  ZPPage* p = page(0);
  int status = 0;
  std::vector<ZPVisual*> squares;
  for (ZPVisual* v = zpPageGetVisList(p, &status); v; v = zpVisualWalkNext(v)) squares.push_back(v);
  ASSERT_EQ(squares.size(), 3u);
  auto push = [&](uint16_t type, ZPVisual* v) {
    ZPUndoRecord* r = zpSelectUndoNewRecord(select, type, nullptr);
    ASSERT_NE(r, nullptr);
    r->visual = v;
    ASSERT_EQ(zpSelectUndoPush(select, r), 0);
  };
  rotate(1, 90);
  for (ZPVisual* v : squares) push(ZPUNDO_REFRESH, v);
  push(ZPUNDO_PLACEHOLDER, nullptr);
  ZPUndoInfo* info = zpSelectUndoRun(select);
  ASSERT_NE(info, nullptr) << dvkErrorGetMessage();
  ZPRect all = zpVisualGetBBox(squares[0]);
  for (ZPVisual* v : squares) {
    ZPRect b = zpVisualGetBBox(v);
    zpUndoRectAdd(&all, &b);
  }
  EXPECT_EQ(info->page, 0);
  EXPECT_EQ(info->rect.left, all.left);
  EXPECT_EQ(info->rect.right, all.right);
  EXPECT_EQ(info->rect.top, all.top);
  EXPECT_EQ(info->rect.bottom, all.bottom);
  zpUndoInfoFree(info);
  EXPECT_EQ(zpDocGetUndoCount(m.doc), 1);  // the rotation is the next step
  EXPECT_STREQ(zpSelectUndoGetLabel(select), "Rotate Page");
  // An end mark on an empty stack drops nothing and says why.
  zpSelectUndoFlush(select);
  EXPECT_EQ(zpSelectUndoEndMark(select), DVK_ERR_NOT_AVAILABLE);
  EXPECT_EQ(dvkErrorGetCode(), DVK_ERR_STACK_UNDERFLOW);
}

TEST_F(SelectUndoTest, LabelsKeepThirtyNineBytesOfWholeCharacters) {
  makePages();
  struct Case {
    std::u16string label;
    std::string kept;
  };
  const std::string sixty(60, 'x');
  const Case cases[] = {
      {u"Rotate", "Rotate"},
      {std::u16string(60, u'x'), sixty.substr(0, 39)},
      // 19 two-byte characters fill 38 bytes; the twentieth does not fit whole.
      {std::u16string(25, u'\u00e9'), [] {
         std::string s;
         for (int i = 0; i < 19; i++) s += "\xc3\xa9";
         return s;
       }()},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(zpSelectUndoBeginMarkIChar(select, c.label.c_str(), 3), 0);
    rotate(0, 90);
    ASSERT_EQ(zpSelectUndoEndMark(select), 0);
    EXPECT_EQ(zpSelectUndoGetLabel(select), c.kept);
  }
  ASSERT_EQ(zpSelectUndoBegin(select, sixty.c_str()), 0);
  EXPECT_EQ(std::string(zpSelectUndoGetLabel(select)), sixty.substr(0, 39));
  // A page record's own label.
  zpSelectUndoDiscardOpenGroup(select);
  rotate(0, 90);
  EXPECT_STREQ(zpSelectUndoGetLabel(select), "Rotate Page");
}

TEST_F(SelectUndoTest, SuspendedRecordingPushesNoMarks) {
  makePages();
  zpSelectUndoSuspend(select, 1);
  zpSelectUndoSuspend(m.doc, 1);  // the document's form reaches the same counter
  zpSelectUndoSuspend(select, 0);
  EXPECT_TRUE(zpSelectUndoIsSuspended(select));
  EXPECT_EQ(zpSelectUndoBegin(select, "quiet"), 0);
  EXPECT_EQ(zpDocGetUndoCount(m.doc), 0);
  EXPECT_EQ(zpSelectUndoEndMark(select), 0);
  // The page recorders record regardless.
  rotate(0, 90);
  EXPECT_EQ(zpDocGetUndoCount(m.doc), 1);
  zpSelectUndoSuspend(m.doc, 0);
  zpSelectUndoSuspend(select, 0);  // never below 0
  EXPECT_FALSE(zpSelectUndoIsSuspended(select));
  EXPECT_EQ(zpSelectUndoBegin(select, "heard"), 0);
  EXPECT_EQ(zpDocGetUndoCount(m.doc), 2);
}

TEST_F(SelectUndoTest, AnEmptyStackHasNothingToPopOrUndo) {
  makePages();
  uint32_t before = zpDocGetChangeCount(m.doc);
  EXPECT_EQ(zpSelectUndoPop(select), nullptr);
  EXPECT_EQ(dvkErrorGetCode(), DVK_ERR_STACK_UNDERFLOW);
  EXPECT_STREQ(dvkErrorGetMessage(), "No undos left");
  // The plain step reports nothing; the view's step says why it did nothing.
  EXPECT_EQ(zpSelectUndo(select), nullptr);
  EXPECT_EQ(dvkErrorGetCode(), 0);
  EXPECT_EQ(zpSelectUndoForView(select), nullptr);
  EXPECT_EQ(dvkErrorGetCode(), DVK_ERR_STACK_UNDERFLOW);
  EXPECT_EQ(zpDocGetChangeCount(m.doc), before);
  // Every push and pop moves the change counter.
  rotate(0, 90);
  uint32_t pushed = zpDocGetChangeCount(m.doc);
  EXPECT_GT(pushed, before);
  undo();
  EXPECT_GT(zpDocGetChangeCount(m.doc), pushed);
  EXPECT_EQ(zpDocGetUndoCount(nullptr), 0);
}

TEST_F(SelectUndoTest, RotationUndoRestoresEachPagesQuarterTurn) {
  makePages({"", "/Rotate 270", "/Rotate 180", "", "/Rotate -90"});
  struct Case {
    const char* label;
    int32_t turn;
    int32_t changed;
    int32_t undone;
  };
  const Case cases[] = {
      {"p0", 90, 90, 0},     // no /Rotate before
      {"p1", 90, 0, 270},    // 270 + 90 wraps to 0 and back
      {"p2", -90, 90, 180},  // anticlockwise
      {"p4", 180, 90, 270},  // -90 is read as 270
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    rotate(m.pageIndexOf(c.label), c.turn);
    EXPECT_EQ(rotateOf(c.label), c.changed);
    int32_t shown = -2;
    EXPECT_EQ(undo(&shown), (std::vector<int32_t>{m.pageIndexOf(c.label)}));
    EXPECT_EQ(shown, m.pageIndexOf(c.label));
    EXPECT_EQ(rotateOf(c.label), c.undone);
  }
  // A page that had no /Rotate of its own has none again.
  EXPECT_EQ(zpDictFind(m.dict("p0"), zpNameIntern("Rotate")), nullptr);
  // Several pages in one record: the info lists them all, the first one shown.
  int32_t pages[] = {1, 4};
  ASSERT_EQ(zpSelectUndoSaveRotatePage(select, pages, 2), 0);
  for (int32_t i : pages) ASSERT_EQ(zpPageSetRotation(page(i), 0), 0);
  int32_t shown = -2;
  EXPECT_EQ(undo(&shown), (std::vector<int32_t>{1, 4}));
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(rotateOf("p1"), 270);
  EXPECT_EQ(rotateOf("p4"), 270);
}

TEST_F(SelectUndoTest, CropUndoPutsBackTheDictionarysOwnBoxes) {
  makePages({"", "", "/MediaBox [0 0 550 700]"});
  // A page without a CropBox of its own has none again.
  zpDictRemove(m.dict("p0"), zpNameIntern("CropBox"));
  crop(0);
  EXPECT_EQ(own("p0", "CropBox"), (Box{50, 60, 200, 300}));
  ZPUndoInfo* info = zpSelectUndoRun(select);
  ASSERT_NE(info, nullptr);
  EXPECT_TRUE(info->redrawAll);
  EXPECT_EQ(info->rect.right, 600);  // the page's CropBox now: the MediaBox
  zpUndoInfoFree(info);
  EXPECT_EQ(own("p0", "CropBox"), Box{});
  ZPRect box{};
  EXPECT_EQ(zpPageGetCropBox(page(0), &box)->right, 600);

  // With the MediaBox: an inherited MediaBox is inherited again, an own one has its numbers.
  crop(1, 1);
  crop(2, 1);
  undo();
  undo();
  EXPECT_EQ(own("p1", "MediaBox"), Box{});
  EXPECT_EQ(own("p1", "CropBox"), (Box{1, 1, 500, 500}));
  EXPECT_EQ(own("p2", "MediaBox"), (Box{0, 0, 550, 700}));
  EXPECT_EQ(zpPageGetMediaBox(page(1), &box)->top, 800);
  EXPECT_EQ(zpPageGetMediaBox(page(2), &box)->top, 700);
}

TEST_F(SelectUndoTest, ResizeUndoRestoresEveryBoxTheResizeWrote) {
  makePages({"/BleedBox [1 1 499 499]"});
  int32_t numbers[] = {1, 2, 3};
  ASSERT_EQ(zpSelectUndoSaveResizePage(select, numbers, 3), 0);
  for (int i = 0; i < 3; i++) ASSERT_EQ(zpPageResize(page(i), select, 0.5f, 0.5f, 1, nullptr, 0), 0);
  EXPECT_EQ(own("p1", "MediaBox"), (Box{150, 200, 450, 600}));
  int32_t shown = -2;
  EXPECT_EQ(undo(&shown), (std::vector<int32_t>{0, 1, 2}));
  EXPECT_EQ(shown, 0);
  for (int i = 0; i < 3; i++) {
    std::string label = "p" + std::to_string(i);
    SCOPED_TRACE(label);
    float f = static_cast<float>(i);
    EXPECT_EQ(own(label, "CropBox"), (Box{f, f, 500, 500}));
    // The resize wrote boxes the page did not have; they go again.
    EXPECT_EQ(own(label, "MediaBox"), Box{});
    EXPECT_EQ(own(label, "TrimBox"), Box{});
    EXPECT_EQ(own(label, "BleedBox"), i == 0 ? (Box{1, 1, 499, 499}) : Box{});
    ZPRect box{};
    EXPECT_EQ(zpPageGetMediaBox(page(i), &box)->right, 600);
  }
}

// A resize that scales the content wraps the page's streams in a new /Contents array; undo puts the
// page's own /Contents back (here: none), so that the content is drawn at its old size again.
TEST_F(SelectUndoTest, ResizeUndoTakesBackTheScaledContent) {
  makePages({""});
  const ZPName* key = zpNameIntern("Contents");
  ASSERT_EQ(zpDictFind(m.dict("p0"), key), nullptr);
  int32_t numbers[] = {1};
  ASSERT_EQ(zpSelectUndoSaveResizePage(select, numbers, 1), 0);
  ASSERT_EQ(zpPageResize(page(0), nullptr, 0.5f, 0.5f, 0, nullptr, 1), 0);
  ASSERT_NE(zpDictFind(m.dict("p0"), key), nullptr);
  EXPECT_EQ(own("p0", "MediaBox"), (Box{0, 0, 300, 400}));
  undo();
  EXPECT_EQ(zpDictFind(m.dict("p0"), key), nullptr);
  EXPECT_EQ(own("p0", "MediaBox"), Box{});
  ZPRect box{};
  EXPECT_EQ(zpPageGetMediaBox(page(0), &box)->right, 600);
}

// Page records follow their pages: whatever happened to the page order since the change, undo acts
// on the page that was changed, and leaves out a page deleted since.
TEST_F(SelectUndoTest, UndoFindsChangedPagesWhereTheyStandNow) {
  struct Case {
    const char* what;
    std::function<int(ZPDoc*)> edit;
  };
  const Case cases[] = {
      {"delete page 1", [](ZPDoc* d) { return zpDocDeletePage(d, 0); }},
      {"insert a blank page first", [](ZPDoc* d) { return zpDocInsertBlankPage(d, 0, 1, 0, -1, -1); }},
      {"move page 5 first", [](ZPDoc* d) { return zpDocMovePages(d, 4, 1, 0, 1); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MemDoc fresh;
    std::swap(m.doc, fresh.doc);  // a fresh document for each case; the old one closes with `fresh`
    m.refs.clear();
    makePages({"", "", "/Rotate 90"});
    ASSERT_EQ(zpSelectUndoBegin(select, "Crop Pages"), 0);
    crop(2);
    rotate(2, 90);
    ASSERT_EQ(zpSelectUndoEndMark(select), 0);
    ASSERT_EQ(c.edit(m.doc), 0) << dvkErrorGetMessage();
    EXPECT_EQ(undo(), (std::vector<int32_t>{m.pageIndexOf("p2"), m.pageIndexOf("p2")}));
    EXPECT_EQ(own("p2", "CropBox"), (Box{2, 2, 500, 500}));
    EXPECT_EQ(rotateOf("p2"), 90);
    // The pages around it keep their own boxes.
    EXPECT_EQ(own("p1", "CropBox"), (Box{1, 1, 500, 500}));
    EXPECT_EQ(own("p3", "CropBox"), (Box{3, 3, 500, 500}));
    EXPECT_EQ(rotateOf("p3"), 0);
  }
}

TEST_F(SelectUndoTest, APageDeletedOrForgottenSinceIsLeftOut) {
  makePages();
  crop(2);
  ZPPage* gone = zpDocGetPage(m.doc, 2);  // the deletion takes this reference over
  ASSERT_EQ(zpDocDeletePage(m.doc, 2), 0);
  // A page outside the document cannot be found again by undo: no record is made of it.
  EXPECT_EQ(zpSelectUndoSaveCropPage(select, 2, gone, 0), DVK_ERR_INVALID_ARG);
  EXPECT_EQ(zpDocGetUndoCount(m.doc), 1);
  int32_t shown = 0;
  EXPECT_EQ(undo(&shown), std::vector<int32_t>{});
  EXPECT_EQ(shown, -1);
  EXPECT_EQ(zpDocGetUndoCount(m.doc), 0);
  EXPECT_EQ(own("p3", "CropBox"), (Box{3, 3, 500, 500}));

  // A page record about to be freed is forgotten: its records undo as nothing, reporting the page.
  crop(1);
  ZPPage* p1 = page(1);
  zpSelectUndoForgetPage(select, p1);
  EXPECT_EQ(zpSelectUndoPeek(select)->type, ZPUNDO_FORGOTTEN);
  EXPECT_EQ(zpSelectUndoPeek(select)->pageRecord, nullptr);
  zpPageRelease(p1);  // the reference the record held
  ZPUndoInfo* info = zpSelectUndoRun(select);
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->page, 1);
  EXPECT_FALSE(info->pagesChanged);
  zpUndoInfoFree(info);
  EXPECT_EQ(own("p1", "CropBox"), (Box{50, 60, 200, 300}));
}

}  // namespace
