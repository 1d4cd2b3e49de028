// What the undo stack's records keep alive and how much memory the stack may hold: the oldest
// steps go whole under the cap, and a page whose records are still on the stack stays until they
// go, or has them forgotten before its display list or text lines do.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "content/zpvisual.h"
#include "document/doc_testutil.h"
#include "document/zppage.h"
#include "edit/test_textedit_fixture.h"
#include "edit/zpselect.h"
#include "edit/zpselect_internal.h"
#include "edit/zpselectundo.h"
#include "pdf/zpsettings.h"
#include "runtime/diag.h"
#include "text/zppagegalleys.h"

namespace {

// Sets the undo cap for one test.
struct UndoCap {
  int64_t previous;
  explicit UndoCap(int64_t bytes) : previous(zpSetUndoMemoryLimit(bytes)) {}
  ~UndoCap() { zpSetUndoMemoryLimit(previous); }
};

class UndoMemoryTest : public MemDocTest {
 protected:
  ZPSelect* select = nullptr;

  // Five pages; page 0 draws one filled square.
  void makePages() {
    m.stream("c0", "10 20 30 40 re f");
    std::string kids;
    for (int i = 0; i < 5; i++) {
      std::string n = std::to_string(i);
      kids += "@p" + n + " ";
      m.define("p" + n, "<< /Type /Page /Parent @root" + std::string(i == 0 ? " /Contents @c0" : "") + " >>");
    }
    m.define("root", "<< /Type /Pages /Kids [" + kids + "] /Count 5 /MediaBox [0 0 600 800] >>");
    ASSERT_EQ(m.loadPages("root"), 0) << dvkErrorGetMessage();
    select = zpDocGetSelect(m.doc);
    ASSERT_NE(select, nullptr);
  }

  int32_t rotation(int index) {
    ZPPage* p = zpDocGetPage(m.doc, index);
    int32_t degrees = zpPageGetRotate(p);
    zpPageRelease(p);
    return degrees;
  }

  // One undo step "rot N" that turns page N % 5 by a quarter.
  void rotateStep(int n) {
    int32_t index = n % 5;
    ASSERT_EQ(zpSelectUndoBegin(select, ("rot " + std::to_string(n)).c_str()), 0);
    ZPPage* p = zpDocGetPage(m.doc, index);
    ASSERT_EQ(zpSelectUndoSaveRotatePage(select, &index, 1), 0);
    ASSERT_EQ(zpPageSetRotation(p, zpPageGetRotate(p) + 90), 0);
    zpPageRelease(p);
    ASSERT_EQ(zpSelectUndoEndMark(select), 0);
  }

  void undoAll() {
    while (zpSelectCanUndo(select)) {
      ZPUndoInfo* info = zpSelectUndoRun(select);
      ASSERT_NE(info, nullptr) << dvkErrorGetMessage();
      zpUndoInfoFree(info);
    }
  }
};

TEST_F(UndoMemoryTest, OldestStepsGoWholeUnderTheCap) {
  makePages();
  UndoCap cap(48 << 10);
  const int steps = 40;
  int32_t lowest = INT32_MAX;
  for (int n = 0; n < steps; n++) {
    rotateStep(n);
    EXPECT_EQ(zpDocGetUndoCount(m.doc) % 3, 0) << "a step was cut";
    lowest = std::min(lowest, zpDocGetUndoCount(m.doc));
  }
  int32_t kept = zpDocGetUndoCount(m.doc) / 3;
  ASSERT_GT(kept, 0);
  ASSERT_LT(kept, steps);  // the cap made the stack drop steps
  EXPECT_STREQ(zpSelectUndoGetLabel(select), ("rot " + std::to_string(steps - 1)).c_str());
  // The pages of dropped steps were given back: only the document holds page 1.
  ZPPage* p1 = zpDocGetPage(m.doc, 1);
  int32_t refs = zpPageGetRefCount(p1);
  zpPageRelease(p1);
  undoAll();
  EXPECT_EQ(zpDocGetUndoCount(m.doc), 0);
  // The kept (newest) steps were undone; the dropped (oldest) ones stay done.
  for (int page = 0; page < 5; page++) {
    int dropped = 0;
    for (int n = 0; n < steps - kept; n++) dropped += n % 5 == page;
    EXPECT_EQ(rotation(page), dropped * 90 % 360) << "page " << page;
  }
  p1 = zpDocGetPage(m.doc, 1);
  EXPECT_LE(zpPageGetRefCount(p1), refs);
  zpPageRelease(p1);
}

TEST_F(UndoMemoryTest, TheStepBeingRecordedAndNoCapKeepEverything) {
  makePages();
  UndoCap cap(16 << 10);
  rotateStep(0);
  // A group larger than the cap stays whole while open and after it closes; the older step goes.
  ASSERT_EQ(zpSelectUndoBegin(select, "big"), 0);
  for (int n = 1; n <= 60; n++) {
    int32_t index = n % 5;
    ZPPage* p = zpDocGetPage(m.doc, index);
    ASSERT_EQ(zpSelectUndoSaveRotatePage(select, &index, 1), 0);
    ASSERT_EQ(zpPageSetRotation(p, zpPageGetRotate(p) + 90), 0);
    zpPageRelease(p);
  }
  ASSERT_EQ(zpSelectUndoEndMark(select), 0);
  EXPECT_EQ(zpDocGetUndoCount(m.doc), 62);
  EXPECT_STREQ(zpSelectUndoGetLabel(select), "big");
  undoAll();
  EXPECT_EQ(rotation(0), 90);  // the first step was dropped, so stays done
  for (int page = 1; page < 5; page++) EXPECT_EQ(rotation(page), 0);

  zpSetUndoMemoryLimit(0);
  for (int n = 0; n < 30; n++) rotateStep(n);
  EXPECT_EQ(zpDocGetUndoCount(m.doc), 90);
  undoAll();
  EXPECT_EQ(rotation(0), 90);
}

TEST_F(UndoMemoryTest, APageStaysWhileItsRecordsDoAndLoadsAgainAfter) {
  makePages();
  ZPPage* page = zpDocGetPage(m.doc, 0);
  ASSERT_NE(page, nullptr);
  int status = 0;
  ZPVisual* square = zpPageGetVisList(page, &status);
  ASSERT_NE(square, nullptr);
  ZPRect box = zpVisualGetBBox(square);
  // A record naming the square holds its page: releasing the page leaves it loaded.
  ZPUndoRecord* r = zpSelectUndoNewRecord(select, ZPUNDO_REFRESH, nullptr);
  ASSERT_NE(r, nullptr);
  r->visual = square;
  r->page = 0;
  ASSERT_EQ(zpSelectUndoPush(select, r), 0);
  EXPECT_EQ(r->pageRecord, page);
  zpPageRelease(page);
  ASSERT_EQ(zpDocGetLoadedPage(m.doc, 0), page);
  // Undo reads the square; the record goes and with it the last reference.
  ZPUndoInfo* info = zpSelectUndoRun(select);
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->rect.left, box.left);
  EXPECT_EQ(info->rect.top, box.top);
  zpUndoInfoFree(info);
  EXPECT_EQ(zpDocGetLoadedPage(m.doc, 0), nullptr);
  dvkErrorClear();
  // Loaded again, the page records and undoes as before.
  page = zpDocGetPage(m.doc, 0);
  square = zpPageGetVisList(page, &status);
  ASSERT_NE(square, nullptr);
  r = zpSelectUndoNewRecord(select, ZPUNDO_REFRESH, nullptr);
  r->visual = square;
  r->page = 0;
  ASSERT_EQ(zpSelectUndoPush(select, r), 0);
  info = zpSelectUndoRun(select);
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->rect.left, box.left);
  zpUndoInfoFree(info);
  zpPageRelease(page);
}

TEST_F(UndoMemoryTest, ADisplayListReadAgainHasItsRecordsForgottenFirst) {
  makePages();
  ZPPage* page = zpDocGetPage(m.doc, 0);
  int status = 0;
  ZPVisual* square = zpPageGetVisList(page, &status);
  ASSERT_NE(square, nullptr);
  int32_t refs = zpPageGetRefCount(page);
  ZPUndoRecord* r = zpSelectUndoNewRecord(select, ZPUNDO_REFRESH, nullptr);
  r->visual = square;
  r->page = 0;
  ASSERT_EQ(zpSelectUndoPush(select, r), 0);
  rotateStep(1);  // a record of another page stays as it is
  EXPECT_EQ(zpPageGetRefCount(page), refs + 1);
  // What the page does before its display list goes: the record forgets the square and the page,
  // giving its reference back without freeing the page the caller still uses.
  zpSelectUndoForgetPageContents(select, page, 0);
  EXPECT_EQ(r->type, ZPUNDO_FORGOTTEN);
  EXPECT_EQ(zpPageGetRefCount(page), refs);
  zpPageDiscardContents(page);
  ASSERT_NE(zpPageGetVisList(page, &status), nullptr);
  ZPUndoInfo* info = zpSelectUndoRun(select);  // the rotation
  ASSERT_NE(info, nullptr);
  zpUndoInfoFree(info);
  EXPECT_EQ(rotation(1), 0);
  info = zpSelectUndoRun(select);  // the forgotten record: nothing, on its page
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->page, 0);
  EXPECT_TRUE(dvkRectIsEmpty(&info->rect));
  zpUndoInfoFree(info);
  zpPageRelease(page);
  EXPECT_EQ(zpDocGetLoadedPage(m.doc, 0), nullptr);
  dvkErrorClear();
}

class UndoTextLinesGo : public TextEditTest {};

TEST_F(UndoTextLinesGo, RecordsOfFreedTextLinesUndoAsNothing) {
  std::vector<ZPTLine*> lines = placedChain({"ab", "cd"});
  box(lines);
  ASSERT_EQ(zpSelectUndoBegin(select, "edit"), 0);
  zpTLSaveChainSnapShotsForced(lines[0]);
  ASSERT_EQ(zpTLUndoSave(select, lines[1]->chars[0], nullptr, 0, ZPUNDO_TL_CHANGE_ID, 0), 0);
  ASSERT_EQ(zpSelectUndoEndMark(select), 0);
  int32_t recorded = zpDocGetUndoCount(doc);
  ASSERT_GE(recorded, 3);
  // The lines go (their buffers first: the fixture would clear them at the end).
  for (ZPTLine* l : made) zpTLClearGalleyLines(l);
  made.clear();
  zpPageFreeGalleys(page);
  for (int32_t i = 1; i + 1 < recorded; i++)
    EXPECT_EQ(select->undoRecords[i]->type, ZPUNDO_FORGOTTEN) << "record " << i;
  ZPUndoInfo* info = zpSelectUndo(select);
  ASSERT_NE(info, nullptr) << dvkErrorGetMessage();
  zpUndoInfoFree(info);
  EXPECT_EQ(zpDocGetUndoCount(doc), 0);
}

}  // namespace
