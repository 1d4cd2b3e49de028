// The view's current page record after the operations that let go of every page the view holds:
// a redraw after an edit, and the page operations that move other pages into the current place.
// The record is there again, and it is the page now at the current index.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "doc_testfiles.h"
#include "docwindow_testutil.h"
#include "document/zpdoc.h"
#include "document/zppage.h"
#include "gui/view/orvalounekdoc.h"
#include "gui/view/orvalounekview_public.h"
#include "runtime/diag.h"

namespace {

class CurPage : public doctest::DocumentTest {
 protected:
  std::unique_ptr<doctest::OpenedFile> opened;  // without a window

  void SetUp() override {
    DocumentTest::SetUp();
    if (HasFatalFailure()) return;
    const std::string file = doctest::textPagesPdf(dir, "five.pdf", 5);
    if (file.empty()) GTEST_SKIP() << "reportlab is missing";
    opened = std::make_unique<doctest::OpenedFile>(file, false);
    ASSERT_NE(opened->pdf, nullptr) << dvkErrorGetMessage();
  }
  void TearDown() override {
    opened.reset();
    DocumentTest::TearDown();
  }
};

TEST_F(CurPage, TheRecordComesBackAfterARedrawOrAPageOperationLetItGo) {
  struct Case {
    const char* what;
    std::function<void(COrvaloUnekView&)> run;
  } cases[] = {
      {"redraw after an edit", [](COrvaloUnekView& v) { v.RedrawEditedPages(); }},
      {"deleting the current page", [](COrvaloUnekView& v) {
         const int32_t page = v.GetCurPageNum();
         v.DeletePages(&page, 1);
       }},
      {"moving pages before it", [](COrvaloUnekView& v) { v.MovePages(nullptr, 3, 1, 0, 1); }},
      {"a blank page before it", [](COrvaloUnekView& v) { v.InsertBlankPage(nullptr, 0, 1, 0, 200, 300); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    COrvaloUnekView& view = *opened->view;
    ASSERT_TRUE(view.GoToPage(2, 1));
    ASSERT_NE(view.GetCurPage(), nullptr);
    c.run(view);
    const int32_t cur = view.GetCurPageNum();
    ASSERT_GE(cur, 0);
    ZPPage* page = view.GetCurPage();
    ASSERT_NE(page, nullptr) << dvkErrorGetMessage();
    EXPECT_EQ(zpPageGetIndex(page), cur);
    // The document's record of that page, not one of a page that was there before.
    ZPPage* there = zpDocGetPage(opened->pdf, cur);
    EXPECT_EQ(page, there);
    if (there) zpPageRelease(there);
    // Asked again: the same record, no new reference each time.
    EXPECT_EQ(view.GetCurPage(), page);
    EXPECT_LE(view.GetLoadedPageCount(), 1u);
  }
  EXPECT_TRUE(messages.empty()) << messages.front();
}

TEST_F(CurPage, AClosedDocumentLeavesNoRecord) {
  COrvaloUnekView& view = *opened->view;
  ASSERT_TRUE(view.GoToPage(1, 1));
  ASSERT_NE(view.GetCurPage(), nullptr);
  ASSERT_TRUE(opened->doc->CloseContents(false));
  EXPECT_EQ(view.GetCurPage(), nullptr);
  EXPECT_EQ(view.GetLoadedPageCount(), 0u);
}

}  // namespace
