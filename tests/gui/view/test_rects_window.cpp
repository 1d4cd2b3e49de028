// The page view's own tool rectangles in a real window under Xvfb: a link drawn through the
// view's link rectangle and two beads through its article rectangle, saved and read by qpdf.
#include <gtest/gtest.h>

#include "annots/dvkannot.h"
#include "document/zpdoc.h"
#include "gui/gui_testutil.h"
#include "gui/view/docwindow_testutil.h"
#include "gui/view/orvaloannotrect.h"
#include "gui/view/orvaloarticlerect.h"
#include "gui/view/orvalounekdoc.h"
#include "gui/view/orvalounekview_public.h"
#include "gui/view/rects_testutil.h"
#include "gui/view/shownfile_testutil.h"
#include "pdf/zpserialise.h"
#include "pdf_testutil.h"
#include "tool_testutil.h"

namespace {

// Drives the view's rectangle tools by direct calls on a three-page document: one test makes a
// link and two beads, the other makes a link and deletes it by mouse and keyboard. Each works in
// view pixels measured from the page's current rectangle, then writes the document out and checks
// what the saved file holds. Page numbers given to the view and to page ranges count from 0, those
// in the expected listings from 1.
constexpr const char* kInner = "TAVELO_RECTS_WINDOW_TEST";

// The page point under a view point of a US Letter page, from the page's rectangle alone.
void pagePoint(ShownFile& shown, int32_t page, ViewPoint v, double* x, double* y) {
  const ViewRect R = shown.view->GetPageRect(page);
  *x = (v.x - R.left) * 612.0 / R.Width();
  *y = 792.0 - (v.y - R.top) * 792.0 / R.Height();
}

class RectsWindow : public doctest::WorldTest<doctest::WindowWorld> {
 protected:
  void SetUp() override { MakeWorld(kInner, wxSize(1000, 900)); }
  // The pages are objects 3 to 5, each empty, unrotated and 612 by 792 points; pagePoint has that
  // size built in, so another MediaBox here would shift the expected link corners.
  std::string threePages() {
    const std::string file = dir.file("in.pdf");
    writeFile(file, makePdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 >>",
                             "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>",
                             "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>",
                             "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>"}));
    return file;
  }
};

TEST_F(RectsWindow, ALinkAndTwoBeadsDrawnInTheViewAreSaved) {
  // A false answer ends the body at once, and the test counts as passed, not skipped.
  if (!doctest::OnTheDisplay(kInner)) return;
  if (!have("qpdf")) GTEST_SKIP() << "qpdf is not installed";
  ShownFile shown(threePages());
  ASSERT_NE(shown.pdf, nullptr) << dvkErrorGetMessage();
  ASSERT_TRUE(shown.show(1));
  ASSERT_EQ(shown.view->GetCurPageNum(), 1);
  const ViewRect R = shown.view->GetPageRect(1);

  // The link tool's gesture: down, moves, up; then the commit of a page link.
  CAnnotRect& link = shown.view->GetAnnotRect();
  const ViewPoint a{R.left + 100, R.top + 120}, b{R.left + 380, R.top + 200};
  link.StartCreate(a);
  link.DragTo(ViewPoint{a.x + 60, a.y + 30});
  link.DragTo(b);
  EXPECT_NE(link.GetDragFrame().right, 0) << "a frame shows while dragging";
  PumpUntil([] { return false; }, 0.2);  // the frame is painted
  ASSERT_EQ(link.IsValidSize(0), 1);
  DVKPageRange range{};
  // Index 1 is the page the link itself lies on; the saved file lists it as /GoTo 2.
  ASSERT_EQ(dvkRangeAddPart(&range, 1, 1), 0);
  ASSERT_NE(link.Commit(ANNOT_RECT_LINK, ANNOT_LINK_GOTO, &range), nullptr) << dvkErrorGetMessage();
  EXPECT_EQ(link.GetDragFrame().right, 0) << "the frame goes with the commit";

  // The article tool: two beads, the second continuing the thread of the first.
  CArticleRect& article = shown.view->GetArticleRect();
  for (int32_t row = 0; row < 2; row++) {
    // The beads span 300 to 450 and 500 to 650 pixels below the page top, clear of each other and
    // of the link, which ends at 200.
    const int32_t y = R.top + 300 + row * 200;
    article.StartCreateBead(ViewPoint{R.left + 60, y});
    article.DragTo(ViewPoint{R.left + 400, y + 150});
    ASSERT_EQ(article.IsValidSize(0), 1);
    ASSERT_NE(article.CreateOnPage(kArticleRectKind, shown.view->GetCurPageNum()), nullptr) << dvkErrorGetMessage();
  }
  PumpUntil([] { return false; }, 0.2);

  const std::string out = dir.file("out.pdf");
  ASSERT_EQ(zpSerialise(out.c_str(), shown.pdf, 0, 0, 0, 0, 0, nullptr, 0), 0) << dvkErrorGetMessage();
  EXPECT_EQ(run("qpdf --check " + q(out)).status, 0);
  double left, top, right, bottom;
  pagePoint(shown, 1, a, &left, &top);
  pagePoint(shown, 1, b, &right, &bottom);
  EXPECT_EQ(rectstest::LinksOf(dir, out, left, bottom, right, top), "2 /Link near /GoTo 2 /Fit\n");
  EXPECT_EQ(rectstest::ThreadsOf(dir, out),
            "threads 1\nbeads 2 back True\ntitle u:Untitled\npages [2]\nlisted on 2 True\n");
  // front() is reached only when the check fails, thus when there is a message to show.
  EXPECT_TRUE(world->messages.empty()) << world->messages.front();
}

TEST_F(RectsWindow, DeleteInTheHyperlinkToolDeletesTheLinkItHolds) {
  if (!doctest::OnTheDisplay(kInner)) return;
  if (!have("qpdf")) GTEST_SKIP() << "qpdf is not installed";
  ShownFile shown(threePages());
  ASSERT_NE(shown.pdf, nullptr) << dvkErrorGetMessage();
  ASSERT_TRUE(shown.show(0));
  COrvaloUnekView& view = *shown.view;
  view.SetMouseMode(MOUSE_MODE_HYPERLINK, true);
  const ViewRect R = view.GetPageRect(0);
  CAnnotRect& link = view.GetAnnotRect();
  link.StartCreate(ViewPoint{R.left + 100, R.top + 120});
  link.DragTo(ViewPoint{R.left + 380, R.top + 200});
  DVKPageRange range{};
  ASSERT_EQ(dvkRangeAddPart(&range, 0, 0), 0);
  ASSERT_NE(link.Commit(ANNOT_RECT_LINK, ANNOT_LINK_GOTO, &range), nullptr) << dvkErrorGetMessage();
  view.RefreshLinks();

  // A press on the link takes it into the tool's rectangle; Delete takes it off the page.
  const ViewPoint inside = view.GetLayout().ViewToClient(ViewPoint{R.left + 200, R.top + 160});
  view.OnLButtonDown(COrvaloUnekView::MOUSE_KEY_LBUTTON, inside);
  view.OnLButtonUp(0, inside);
  ASSERT_TRUE(link.HasObject());
  view.OnKeyDown(WXK_DELETE);
  view.OnKeyUp(WXK_DELETE);
  EXPECT_FALSE(link.HasObject());
  EXPECT_EQ(view.LinkItemAt(ViewPoint{R.left + 200, R.top + 160}, false), nullptr);
  EXPECT_TRUE(shown.doc->IsModified());

  const std::string out = dir.file("out.pdf");
  ASSERT_EQ(zpSerialise(out.c_str(), shown.pdf, 0, 0, 0, 0, 0, nullptr, 0), 0) << dvkErrorGetMessage();
  EXPECT_EQ(run("qpdf --check " + q(out)).status, 0);
  // The first test expects one line from this listing; an empty one means the deletion reached the
  // saved file and not just the view.
  EXPECT_EQ(rectstest::LinksOf(dir, out, 0, 0, 612, 792), "");
  EXPECT_TRUE(world->messages.empty()) << world->messages.front();
}

}  // namespace
