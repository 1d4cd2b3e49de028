// The page view's tool rectangles: the gesture rules (minimum size, the dead zone round the anchor,
// clamping, moves kept on the page, corner handles, resizes), the areas repainted for an object,
// and links and article beads made through the rectangles' operations on a real document, saved
// and read back by qpdf.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analysis/runway.h"
#include "annots/dvkannot.h"
#include "annots/zparticle.h"
#include "annots/zpannot.h"
#include "document/dvkdoc.h"
#include "document/zpdoc.h"
#include "document/zppage.h"
#include "document/doc_testutil.h"
#include "gui/view/layout_testutil.h"
#include "gui/view/orvaloannotrect.h"
#include "gui/view/orvaloarticlerect.h"
#include "gui/view/orvalounekrect.h"
#include "gui/view/rects_testutil.h"
#include "pdf/zpserialise.h"
#include "tool_testutil.h"

// Rectangles compare by their four coordinates (found by the assertions through the argument type).
static bool operator==(const ViewRect& a, const ViewRect& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

namespace {

std::string str(const ViewRect& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
         std::to_string(r.bottom);
}

class ToolRect : public LayoutTest {
 protected:
  void SetUp() override {
    letters(3);
    open(900, 2400, 1.0);
    page = layout.GetPageRect(0);
    rect.SetHost(&host);
  }
  ViewPoint at(int32_t dx, int32_t dy) const { return ViewPoint{page.left + 100 + dx, page.top + 100 + dy}; }

  rectstest::RecordingRectHost host{layout};
  COrvaloRect rect;
  ViewRect page{};
};

TEST_F(ToolRect, ADragCreatesOnlyFromTheMinimumSizeOn) {
  const struct {
    int32_t dx, dy;
    int valid;
  } cases[] = {
      {0, 0, 0},     // a click: the rectangle collapses onto the anchor
      {8, -10, 0},   // still inside the dead zone
      {39, 39, 0},   {40, 1, 1}, {1, 40, 1}, {-40, 0, 1},  // a drag to the left is as good
      {39, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.dx) + "x" + std::to_string(c.dy));
    rect.StartCreate(at(0, 0));
    EXPECT_TRUE(rect.IsCreating());
    EXPECT_EQ(rect.IsValidSize(0), 0);  // nothing dragged yet
    rect.DragTo(at(c.dx, c.dy));
    EXPECT_EQ(rect.IsValidSize(0), c.valid);
    EXPECT_EQ(rect.IsValidSize(1), 1);  // forced: any set rectangle
  }
}

TEST_F(ToolRect, TheFreeEdgeNeverComesBackIntoTheAnchorsDeadZone) {
  rect.StartCreate(at(0, 0));
  rect.DragTo(at(50, 60));
  rect.DragTo(at(5, 5));  // back towards the anchor: the edges stay where they were
  EXPECT_EQ(rect.GetRect(), (ViewRect{at(0, 0).x, at(0, 0).y, at(50, 0).x, at(0, 60).y}));
  rect.DragTo(at(-30, 5));  // past the anchor: inverted until ordered
  ViewRect r = rect.GetRect();
  EXPECT_EQ(r.right, at(-30, 0).x);
  EXPECT_LT(r.right, r.left);
  rect.Normalise();
  EXPECT_EQ(rect.GetRect(), (ViewRect{at(-30, 0).x, at(0, 0).y, at(0, 0).x, at(0, 60).y}));
  // The drag frame is kept in client pixels and its area repainted; erasing repaints it again.
  EXPECT_FALSE(host.invalidated.empty());
  EXPECT_EQ(rect.GetDragFrame(), OrvaloOrderedRect(layout.ViewRectToClient(r)));
  host.invalidated.clear();
  rect.EraseFrame();
  EXPECT_EQ(rect.GetDragFrame(), (ViewRect{0, 0, 0, 0}));
  EXPECT_EQ(host.invalidated.size(), 1u);
  EXPECT_EQ(rect.GetState(), ORVALO_RECT_IDLE);
}

TEST_F(ToolRect, ADragOnAPageIsClampedToIt) {
  rect.StartCreate(at(0, 0));
  rect.SetPage(0);
  rect.DragTo(ViewPoint{page.right + 500, page.bottom + 500});
  EXPECT_EQ(rect.GetRect().right, page.right);
  EXPECT_EQ(rect.GetRect().bottom, page.bottom);
}

TEST_F(ToolRect, CornerHandlesAreTenPixelSquaresInsideTheCorners) {
  const struct {
    ViewRect r;
    int32_t x, y;
    int handle;
  } cases[] = {
      {{100, 100, 200, 200}, 100, 100, 1}, {{100, 100, 200, 200}, 109, 109, 1},
      {{100, 100, 200, 200}, 110, 105, 0},  // the right edge of a square is not on it
      {{100, 100, 200, 200}, 190, 100, 2}, {{100, 100, 200, 200}, 199, 199, 3},
      {{100, 100, 200, 200}, 200, 200, 0}, {{100, 100, 200, 200}, 100, 195, 4},
      {{100, 100, 200, 200}, 150, 150, 0}, {{100, 100, 200, 200}, 99, 100, 0},
      {{0, 0, 15, 15}, 7, 7, 1},  // overlapping handles: the top-left one wins
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(str(c.r) + " @ " + std::to_string(c.x) + "," + std::to_string(c.y));
    rect.SetTopLeft(c.r.left, c.r.top);
    rect.SetBottomRight(c.r.right, c.r.bottom);
    EXPECT_EQ(rect.HitHandle(ViewPoint{c.x, c.y}), c.handle);
  }
  EXPECT_EQ(COrvaloRect::PointDistance(ViewPoint{0, 0}, ViewPoint{3, 4}), 5);
  EXPECT_EQ(COrvaloRect::PointDistance(ViewPoint{0, 0}, ViewPoint{7, 7}), 9);  // 9.899 cut
}

TEST_F(ToolRect, AMoveThatWouldTouchThePageEdgeIsRefusedStepByStep) {
  rect.SetPage(0);
  rect.SetTopLeft(page.left + 20, page.top + 20);
  rect.SetBottomRight(page.left + 120, page.top + 120);
  rect.BeginMove();
  EXPECT_TRUE(rect.IsMoving());
  rect.MoveBy(-20, 0);  // the left edge would touch the page's
  EXPECT_EQ(rect.GetRect().left, page.left + 20);
  rect.MoveBy(-19, 5);
  EXPECT_EQ(rect.GetRect().left, page.left + 1);
  EXPECT_EQ(rect.GetRect().top, page.top + 25);
  rect.MoveBy(19, -5);  // back where it began: nothing changed
  EXPECT_EQ(rect.EndMove(), DVK_ERR_CANCEL);
  EXPECT_EQ(rect.GetState(), ORVALO_RECT_IDLE);
}

TEST_F(ToolRect, AResizeMovesTheGrabbedCornerAndEndsIdle) {
  rect.SetPage(0);
  const ViewRect before{page.left + 100, page.top + 100, page.left + 200, page.top + 200};
  rect.SetTopLeft(before.left, before.top);
  rect.SetBottomRight(before.right, before.bottom);
  // A resize that ends before the mouse moved keeps the rectangle and changes nothing.
  rect.BeginResize(ViewPoint{before.left + 2, before.top + 2});
  EXPECT_TRUE(rect.IsResizing());
  EXPECT_EQ(rect.EndResize(), DVK_ERR_CANCEL);
  EXPECT_EQ(rect.GetRect(), before);
  EXPECT_EQ(rect.GetState(), ORVALO_RECT_IDLE);  // not left "moving" with no button held
  // The top-left handle dragged past the opposite corner: the anchor is the bottom-right corner.
  rect.BeginResize(ViewPoint{before.left + 2, before.top + 2});
  rect.DragTo(ViewPoint{before.right + 50, before.bottom + 30});
  EXPECT_EQ(rect.EndResize(), 0);
  EXPECT_EQ(rect.GetRect(), (ViewRect{before.right, before.bottom, before.right + 50, before.bottom + 30}));
  EXPECT_EQ(rect.GetState(), ORVALO_RECT_IDLE);
}

TEST_F(ToolRect, ACommitWithoutAChangeCreatesNothing) {
  rect.StartCreate(at(0, 0));
  EXPECT_EQ(rect.CreateOnPage(1, 0), nullptr);
  EXPECT_EQ(dvkErrorGetCode(), DVK_ERR_CANCEL);
  EXPECT_EQ(rect.GetState(), ORVALO_RECT_IDLE);
}

// An item over pages 1 and 2 is repainted on both, 10 pixels round its frame; a detached
// rectangle, or one whose item belongs to a document the view no longer shows, repaints nothing.
TEST_F(ToolRect, AnObjectIsRepaintedOnEveryVisiblePageItCovers) {
  CAnnotRect annot;
  annot.SetHost(&host);
  annot.InvalidateObjectArea();
  EXPECT_TRUE(host.invalidated.empty());
  const ZPRect box{700, 72, 650, 300};  // top, left, bottom, right
  DVKAnnot* item = dvkAnnotNew(DVK_ANNOT_KIND_TABLE_BOX, &box, 0, 1);
  ASSERT_NE(item, nullptr);
  annot.SetAnnot(item);
  EXPECT_EQ(annot.GetFrameColour().blue, 255);
  int32_t first = 0, last = -1;
  ASSERT_TRUE(layout.GetVisiblePageRange(&first, &last, 0));
  ASSERT_EQ(first, 0);
  ASSERT_GE(last, 1) << "the window shows two pages";
  annot.InvalidateObjectArea();
  ASSERT_EQ(host.invalidated.size(), 2u);
  for (int32_t p = 0; p < 2; p++) {
    ViewRect c = OrvaloOrderedRect(layout.ViewRectToClient(layout.PageToScreenRect(p, box)));
    EXPECT_EQ(host.invalidated[p], (ViewRect{c.left - 10, c.top - 10, c.right + 10, c.bottom + 10})) << p;
  }
  // Once the view shows another document the item is no longer the rectangle's to repaint or move.
  int other = 0;
  host.doc = reinterpret_cast<ZPDoc*>(&other);  // compared, never read
  host.invalidated.clear();
  EXPECT_EQ(annot.HasObject(), 0);
  annot.InvalidateObjectArea();
  EXPECT_TRUE(host.invalidated.empty());
  EXPECT_EQ(annot.ApplyMove(), DVK_ERR_NO_SUCH_OBJECT);
  host.doc = nullptr;
  dvkAnnotFreeHead(item);
}

// A three-page file opened by the engine, laid out as the view does.
class ToolRectOnFile : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(zpd.status, 0);
    in = dir.file("in.pdf"), out = dir.file("out.pdf");
    writeFile(in, makePdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 >>",
                           "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>",
                           "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>",
                           "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>"}));
    doc = zpDocOpen(in.c_str());
    ASSERT_NE(doc, nullptr) << dvkErrorGetMessage();
    source = std::make_unique<ZPDocPageSource>(doc);
    layout.SetWindow(windowOf(900, 900));
    layout.SetPageSource(source.get());
    ASSERT_TRUE(layout.GoToPage(1));
    ASSERT_EQ(layout.SetZoom(1.5, ZOOM_FREE), 0);
    layout.CalcPageLayout();
    host.doc = doc;
    // The link and box items written to the pages belong to the editor document over the file.
    runway = runwayCreate(nullptr);
    ASSERT_NE(runway, nullptr);
    host.editor = dvkDocCreateFromZPDoc(runway, doc, 0);
    ASSERT_NE(host.editor, nullptr) << dvkErrorGetMessage();
  }
  void TearDown() override {
    dvkDocFreeKeepZPDoc(host.editor);
    runwayFree(runway);
    if (doc) zpDocClose(doc);
  }
  // The page point under a view point of page 1, from the page's rectangle alone.
  void pagePoint(ViewPoint v, double* x, double* y) {
    const ViewRect R = layout.GetPageRect(1);
    *x = (v.x - R.left) * 612.0 / R.Width();
    *y = 792.0 - (v.y - R.top) * 792.0 / R.Height();
  }
  int save() { return zpSerialise(out.c_str(), doc, 0, 0, 0, 0, 0, nullptr, 0); }

  ScopedGlobal global;
  ScopedZpd zpd;
  TempDir dir;
  std::string in, out;
  ZPDoc* doc = nullptr;
  Runway* runway = nullptr;
  std::unique_ptr<ZPDocPageSource> source;
  COrvaloUnekViewLayout layout;
  rectstest::RecordingRectHost host{layout};
};

TEST_F(ToolRectOnFile, ALinkDrawnAndMovedOnAPageIsSavedWithItsRectangle) {
  if (!have("qpdf")) GTEST_SKIP() << "qpdf is not installed";
  CAnnotRect annot;
  annot.SetHost(&host);
  const ViewRect R = layout.GetPageRect(1);
  DVKPageRange range{};
  ASSERT_EQ(dvkRangeAddPart(&range, 1, 1), 0);
  // A click makes nothing.
  const ViewPoint a{R.left + 120, R.top + 150}, b{R.left + 420, R.top + 230};
  annot.StartCreate(a);
  annot.DragTo(ViewPoint{a.x + 3, a.y + 3});
  EXPECT_EQ(annot.IsValidSize(0), 0);
  EXPECT_EQ(annot.Commit(ANNOT_RECT_LINK, ANNOT_LINK_GOTO, &range), nullptr);
  // A drag makes one page link on page 2 that points at the page shown.
  annot.StartCreate(a);
  annot.DragTo(b);
  ASSERT_EQ(annot.IsValidSize(0), 1);
  auto* item = static_cast<DVKAnnot*>(annot.Commit(ANNOT_RECT_LINK, ANNOT_LINK_GOTO, &range));
  ASSERT_NE(item, nullptr) << dvkErrorGetMessage();
  EXPECT_EQ(annot.GetAnnot(), item);
  EXPECT_STREQ(dvkAnnotGetKind(item), DVK_ANNOT_KIND_LINK);
  EXPECT_EQ(dvkDocFindAnnotItem(host.editor, item->annot), item);  // the editor document's now
  // An information area is written to its page as a box (the view then opens its attributes).
  annot.StartCreate(a);
  annot.DragTo(b);
  auto* area = static_cast<DVKAnnot*>(annot.Commit(ANNOT_RECT_AREA_BOX, 1, &range));
  ASSERT_NE(area, nullptr) << dvkErrorGetMessage();
  EXPECT_STREQ(dvkAnnotGetBoxKind(area), "Dravik Area Box");
  ASSERT_NE(area->annot, nullptr);
  {
    // Taken off again, so that the page keeps its one link for the checks below.
    ZPPage* page = zpDocGetPage(doc, 1);
    ASSERT_NE(page, nullptr);
    const int32_t at = zpPageGetAnnotIndex(page, area->annot);
    EXPECT_GE(at, 0);
    EXPECT_EQ(zpPageDeleteAnnot(page, at, 0), 0);
    zpPageRelease(page);
    annot.ReleaseItem(area);
    dvkDocRemoveAnnotItem(host.editor, area);
  }
  // Moved by a drag, the link's rectangle follows.
  annot.SetAnnot(item);
  annot.BeginMove();
  annot.MoveBy(30, 40);
  EXPECT_EQ(annot.EndMove(), 0) << dvkErrorGetMessage();
  ASSERT_EQ(save(), 0) << dvkErrorGetMessage();

  double left, top, right, bottom;
  pagePoint(ViewPoint{a.x + 30, a.y + 40}, &left, &top);
  pagePoint(ViewPoint{b.x + 30, b.y + 40}, &right, &bottom);
  EXPECT_EQ(rectstest::LinksOf(dir, out, left, bottom, right, top), "2 /Link near /GoTo 2 /Fit\n");
  EXPECT_EQ(run("qpdf --check " + q(out)).status, 0);
}

TEST_F(ToolRectOnFile, TwoBeadsDrawnMakeAThreadOfTwoBeads) {
  if (!have("qpdf")) GTEST_SKIP() << "qpdf is not installed";
  CArticleRect article;
  article.SetHost(&host);
  const ViewRect R = layout.GetPageRect(1);
  // A drag under the minimum size is not a bead (the view erases it and resets the rectangle).
  article.StartCreateBead(ViewPoint{R.left + 50, R.top + 50});
  article.DragTo(ViewPoint{R.left + 80, R.top + 80});
  EXPECT_EQ(article.IsValidSize(0), 0);
  article.EraseFrame();
  article.Reset();
  EXPECT_EQ(zpDocGetThreadCount(doc), 0);

  std::vector<ZPDict*> beads;
  for (int32_t row = 0; row < 2; row++) {
    const int32_t y = R.top + 50 + row * 200;
    article.StartCreateBead(ViewPoint{R.left + 50, y});
    article.DragTo(ViewPoint{R.left + 350, y + 150});
    ASSERT_EQ(article.IsValidSize(0), 1);
    auto* bead = static_cast<ZPDict*>(article.CreateOnPage(kArticleRectKind, 1));
    ASSERT_NE(bead, nullptr) << dvkErrorGetMessage();
    EXPECT_TRUE(article.IsContinuing());  // the next bead follows this one
    EXPECT_EQ(article.GetBead(), bead);
    beads.push_back(bead);
  }
  EXPECT_EQ(zpDocGetThreadCount(doc), 1);
  EXPECT_EQ(zpThreadGetBeadCount(article.GetThread()), 2);
  EXPECT_EQ(article.IsSameThread(beads[0]), 1);
  // "+" sits 20 pixels in from the right and 10 up from the bottom of the current bead.
  const ViewRect last = article.GetRect();
  EXPECT_EQ(article.HitPlus(ViewPoint{last.right - 20, last.bottom - 10}), 1);
  EXPECT_EQ(article.HitPlus(ViewPoint{last.right - 20, last.bottom - 21}), 0);
  ASSERT_EQ(save(), 0) << dvkErrorGetMessage();

  EXPECT_EQ(rectstest::ThreadsOf(dir, out),
            "threads 1\nbeads 2 back True\ntitle u:Untitled\npages [2]\nlisted on 2 True\n");
  EXPECT_EQ(run("qpdf --check " + q(out)).status, 0);
}

}  // namespace
