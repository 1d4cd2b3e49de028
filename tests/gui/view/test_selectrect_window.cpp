// The selection frame on a shown page under Xvfb: its frame and handles are painted over the page
// and go again without leaving pixels behind; a move, a stretch and a rotation driven through the
// gesture calls, as the object tool drives them, give the expected quadrilateral in page points.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/image.h>

#include "document/zpdoc.h"
#include "document/zpdoc_state.h"
#include "content/zpguides.h"
#include "document/zppage.h"
#include "gui/controls/appprefs.h"
#include "gui/gui_testutil.h"
#include "gui/view/docwindow_testutil.h"
#include "gui/view/orvalounekview_public.h"
#include "gui/view/pallexselectrect.h"
#include "gui/view/shownfile_testutil.h"
#include "pdf_testutil.h"
#include "runtime/dvkmalloc.h"
#include "tool_testutil.h"

namespace {

constexpr const char* kInner = "TAVELO_SELECTRECT_WINDOW_TEST";

// The frame's object: a grey square 200 points across at (100, 400) on a US Letter page.
constexpr ZPQuad kObject{{{100, 400}, {100, 600}, {300, 600}, {300, 400}}};

class SelectRectWindow : public doctest::WorldTest<doctest::WindowWorld> {
 protected:
  void SetUp() override { MakeWorld(kInner, wxSize(1000, 900)); }
  std::string onePage() {
    const std::string content = "0.7 g 80 380 240 240 re f";
    const std::string file = dir.file("in.pdf");
    writeFile(file, makePdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                             "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R >>",
                             "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content +
                                 "\nendstream"}));
    return file;
  }
};

ViewPoint clientOf(COrvaloUnekView* view, ZPPoint p) {
  COrvaloUnekViewLayout& layout = view->GetLayout();
  return layout.ViewToClient(layout.PageToScreenPoint(0, p));
}

ZPPoint pageOf(COrvaloUnekView* view, ViewPoint client) {
  COrvaloUnekViewLayout& layout = view->GetLayout();
  ZPPoint p;
  layout.ScreenToPagePointOn(0, layout.ClientToView(client), &p);
  return p;
}

// The client rectangle of a quadrilateral on page 0.
ViewRect clientRect(COrvaloUnekView* view, const ZPQuad& q) {
  ViewRect r{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
  for (const ZPPoint& p : q.pt) {
    const ViewPoint c = clientOf(view, p);
    r.left = std::min(r.left, c.x), r.right = std::max(r.right, c.x);
    r.top = std::min(r.top, c.y), r.bottom = std::max(r.bottom, c.y);
  }
  return r;
}

ViewPoint centreOf(const ViewRect& r) { return ViewPoint{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

// The view's picture as its paint draws it now (pages from their pictures, then the tools' marks).
wxImage ViewPicture(COrvaloUnekView* view) {
  wxBitmap bitmap(view->GetCanvas()->GetClientSize());
  {
    wxMemoryDC dc(bitmap);
    view->OnDraw(&dc);
  }
  return bitmap.ConvertToImage();
}

// Whether two pictures agree on every pixel of the area.
bool sameArea(const wxImage& a, const wxImage& b, ViewRect area) {
  for (int y = std::max(area.top, 0); y <= area.bottom && y < a.GetHeight(); y++)
    for (int x = std::max(area.left, 0); x <= area.right && x < a.GetWidth(); x++)
      if (a.GetRed(x, y) != b.GetRed(x, y) || a.GetGreen(x, y) != b.GetGreen(x, y) || a.GetBlue(x, y) != b.GetBlue(x, y))
        return false;
  return true;
}

bool samePixel(const wxImage& a, const wxImage& b, int x, int y) {
  return a.GetRed(x, y) == b.GetRed(x, y) && a.GetGreen(x, y) == b.GetGreen(x, y) && a.GetBlue(x, y) == b.GetBlue(x, y);
}

void expectNear(const ZPPoint& got, const ZPPoint& want, const char* what) {
  EXPECT_NEAR(got.x, want.x, 0.01) << what;
  EXPECT_NEAR(got.y, want.y, 0.01) << what;
}

TEST_F(SelectRectWindow, FrameAndHandlesArePaintedAndLeaveNothingBehind) {
  if (!doctest::OnTheDisplay(kInner)) return;
  ShownFile shown(onePage());
  ASSERT_NE(shown.pdf, nullptr) << dvkErrorGetMessage();
  ASSERT_TRUE(shown.show(0, 1.0));
  COrvaloUnekView* view = shown.view;
  const wxImage before = ViewPicture(view);
  const ViewRect client = clientRect(view, kObject);
  const ViewRect area{client.left - 8, client.top - 8, client.right + 8, client.bottom + 8};

  CUnekSelectRect frame;
  frame.Init(view, shown.pdf, client, &kObject, nullptr, nullptr, 0, SELRECT_HANDLES_ALL, 0);
  frame.Redraw(0);
  EXPECT_EQ(frame.GetMarks().size(), 9u) << "the frame and eight handles";
  const wxImage drawn = ViewPicture(view);
  for (int h = 1; h <= 8; h++) {
    const ViewRect& square = frame.handleRects[SelectHandleSlot(h)];
    EXPECT_FALSE(samePixel(before, drawn, square.left, square.top)) << "handle " << h << " is painted";
    EXPECT_EQ(frame.HitTestHandle(centreOf(square)), h);
  }
  const ViewPoint inside = centreOf(client);
  EXPECT_TRUE(samePixel(before, drawn, inside.x, inside.y)) << "the object inside stays as it was";

  frame.Redraw(0);
  EXPECT_TRUE(frame.GetMarks().empty()) << "drawn twice, the frame is gone";
  EXPECT_TRUE(sameArea(before, ViewPicture(view), area)) << "the page's own pixels come back";

  frame.Redraw(0);
  frame.Reset();
  EXPECT_TRUE(frame.GetMarks().empty());
  EXPECT_TRUE(sameArea(before, ViewPicture(view), area)) << "a reset takes the frame off";

  // A frame shown on a view that goes first lets go of it quietly.
  auto late = std::make_unique<CUnekSelectRect>();
  {
    ShownFile other(onePage());
    ASSERT_TRUE(other.show(0, 1.0));
    late->Init(other.view, other.pdf, client, &kObject, nullptr, nullptr, 0, SELRECT_HANDLES_ALL, 0);
    late->Redraw(0);
    EXPECT_FALSE(late->GetMarks().empty());
  }
  late.reset();
  EXPECT_TRUE(world->messages.empty()) << world->messages.front();
}

// Thin frames are drawn wider; frames of no size in page terms are not drawn; a line is drawn with
// its two end handles unless it is a single point.
TEST_F(SelectRectWindow, ThinFramesAndLines) {
  if (!doctest::OnTheDisplay(kInner)) return;
  ShownFile shown(onePage());
  ASSERT_NE(shown.pdf, nullptr) << dvkErrorGetMessage();
  ASSERT_TRUE(shown.show(0, 1.0));
  struct Case {
    const char* what;
    ZPQuad quad;
    int kind;
    size_t marks;
    int32_t minWidth;
  };
  const Case cases[] = {
      // The handles of its two sides fall on one another and cancel, as inverting twice would: the
      // frame and the top and bottom handles remain.
      {"a sliver", {{{100, 400}, {100, 600}, {100.4f, 600}, {100.4f, 400}}}, SELRECT_HANDLES_ALL, 3, 4},
      {"no width", {{{100, 400}, {100, 600}, {100, 600}, {100, 400}}}, SELRECT_HANDLES_ALL, 0, 0},
      {"a level line", {{{100, 400}, {100, 400}, {300, 400}, {300, 400}}}, SELRECT_HANDLES_LINE, 3, 200},
      {"a point", {{{100, 400}, {100, 400}, {100, 400}, {100, 400}}}, SELRECT_HANDLES_LINE, 0, 0},
  };
  for (const Case& c : cases) {
    CUnekSelectRect frame;
    frame.Init(shown.view, shown.pdf, clientRect(shown.view, c.quad), &c.quad, nullptr, nullptr, 0, c.kind, 0);
    frame.Redraw(0);
    ASSERT_EQ(frame.GetMarks().size(), c.marks) << c.what;
    if (c.marks == 0) continue;
    int32_t left = INT32_MAX, right = INT32_MIN;
    for (const ViewPoint& p : frame.GetMarks()[0].points) left = std::min(left, p.x), right = std::max(right, p.x);
    EXPECT_GE(right - left, c.minWidth) << c.what;
  }
}

// The size read-out in the ruler unit, and a text box's frame: edge handles with bars and the red
// overset mark, all gone when drawn again.
TEST_F(SelectRectWindow, SizeReadOutAndTextBoxFrame) {
  if (!doctest::OnTheDisplay(kInner)) return;
  ShownFile shown(onePage());
  ASSERT_NE(shown.pdf, nullptr) << dvkErrorGetMessage();
  ASSERT_TRUE(shown.show(0, 1.0));
  AppPrefs* prefs = GetAppPrefs();
  char* kept = prefs->rulerUnits;
  struct Unit {
    const char* name;
    const char* text;
  };
  for (const Unit& u : {Unit{"Points", "Left:100.00 Bottom:392.00 Width:200.00, Height:200.00 pts"},
                        {"Inches", "Left:1.39 Bottom:5.44 Width:2.78, Height:2.78 in"},
                        {"Furlongs", "Left:3.53 Bottom:13.83 Width:7.06, Height:7.06 cm"}}) {
    prefs->rulerUnits = const_cast<char*>(u.name);
    wxString text;
    shown.view->FormatMeasurement(&text, kObject);
    EXPECT_EQ(text.utf8_string(), u.text);
  }
  prefs->rulerUnits = kept;

  const wxImage before = ViewPicture(shown.view);
  CUnekTextRect box;
  const ViewRect client = clientRect(shown.view, kObject);
  box.Init(shown.view, client, nullptr, 0);
  box.SetFrame(client.top, client.bottom, client.left, client.right, kObject);
  box.SetOverset(1);
  box.DrawFrame(0);
  int bars = 0, overset = 0;
  for (const SelectRectMark& mark : box.GetMarks()) {
    bars += mark.kind == SelectRectMark::LINE && mark.points.size() == 2;
    overset += mark.kind == SelectRectMark::OVERSET;
  }
  EXPECT_EQ(bars, 4) << "one bar across each edge handle";
  EXPECT_EQ(overset, 1);
  EXPECT_EQ(box.HitTest(centreOf(box.oversetRect)), 9);
  const ViewPoint red{centreOf(box.oversetRect).x + 2, centreOf(box.oversetRect).y};  // beside the bar
  const wxImage drawn = ViewPicture(shown.view);
  EXPECT_EQ(drawn.GetRed(red.x, red.y), 255);
  EXPECT_EQ(drawn.GetGreen(red.x, red.y), 0);
  box.DrawFrame(0);
  EXPECT_TRUE(box.GetMarks().empty());
  EXPECT_TRUE(sameArea(before, ViewPicture(shown.view), ViewRect{client.left - 8, client.top - 8, client.right + 8,
                                                                  client.bottom + 8}));
}

TEST_F(SelectRectWindow, MoveStretchAndRotateGiveTheQuadInPagePoints) {
  if (!doctest::OnTheDisplay(kInner)) return;
  ShownFile shown(onePage());
  ASSERT_NE(shown.pdf, nullptr) << dvkErrorGetMessage();
  ASSERT_TRUE(shown.show(0, 1.5));
  COrvaloUnekView* view = shown.view;
  // The object tool's selection keeps its page loaded.
  ZPPage* held = zpDocGetPage(shown.pdf, 0);
  ASSERT_NE(held, nullptr);
  ViewHost* host = ViewHost::Get();
  ASSERT_NE(host, nullptr);

  // A move: press inside, the frame taken off and drawn at each point, the release.
  CUnekSelectRect frame;
  frame.Init(view, shown.pdf, clientRect(view, kObject), &kObject, nullptr, nullptr, 0, SELRECT_HANDLES_ALL, 0);
  frame.Redraw(0);
  const ViewPoint press = centreOf(frame.frameRect), release{press.x + 50, press.y + 30};
  ASSERT_EQ(frame.OnButtonDown(press, 1, 1), 1);
  EXPECT_EQ(frame.state, SELRECT_MOVING);
  EXPECT_TRUE(view->IsMouseTracking());
  for (ViewPoint p : {ViewPoint{press.x + 20, press.y + 10}, release}) {
    frame.Redraw(1);
    frame.MoveTo(p);
  }
  EXPECT_EQ(frame.GetMarks().size(), 1u) << "the handles went with the first move; the frame follows";
  ASSERT_NE(host->LastStatusText(), nullptr);
  EXPECT_TRUE(host->LastStatusText()->StartsWith("Left= ")) << host->LastStatusText()->utf8_string();
  const ZPPoint a = pageOf(view, press), b = pageOf(view, release);
  frame.EndMove();
  EXPECT_FALSE(view->IsMouseTracking());
  EXPECT_EQ(frame.HasMoved(), 1);
  float dx, dy;
  frame.GetMoveDelta(&dx, &dy);
  EXPECT_NEAR(dx, b.x - a.x, 0.01);
  EXPECT_NEAR(dy, b.y - a.y, 0.01);
  const ViewRect R = view->GetPageRect(0);
  EXPECT_NEAR(dx, 50.0 * 612 / R.Width(), 0.5) << "50 pixels across";
  EXPECT_LT(dy, 0) << "down on the screen is down on the page";
  ZPQuad moved = kObject;
  dvkQuadOffset(&moved, dx, dy);
  for (int k = 0; k < 4; k++) expectNear(frame.quad.pt[k], moved.pt[k], "moved corner");

  // The tool builds the frame anew for the moved selection; a stretch by the bottom-right handle.
  frame.Redraw(1);
  frame.Init(view, shown.pdf, clientRect(view, moved), &moved, nullptr, nullptr, 0, SELRECT_HANDLES_ALL, 0);
  frame.Redraw(0);
  const ViewRect grip = frame.handleRects[SelectHandleSlot(4)];
  const ViewPoint from = centreOf(grip), to{from.x + 40, from.y + 20};
  ASSERT_EQ(frame.OnButtonDown(from, 1, 1), 1);
  EXPECT_EQ(frame.state, SELRECT_STRETCHING);
  EXPECT_EQ(frame.dragHandle, 4);
  expectNear(frame.anchor, moved.pt[1], "the top-left corner stays");
  PumpUntil([] { return false; }, 0.3);  // the status bar takes a new text at most every 250 ms
  frame.Redraw(1);
  frame.StretchTo(to, 0);
  int guides = 0;
  for (const SelectRectMark& mark : frame.GetMarks()) guides += mark.kind == SelectRectMark::GUIDE;
  EXPECT_EQ(guides, 4) << "the right and the bottom edge are extended both ways";
  EXPECT_TRUE(host->LastStatusText()->StartsWith("Left:")) << host->LastStatusText()->utf8_string();
  const ZPPoint corner = pageOf(view, to);
  expectNear(frame.quad.pt[3], corner, "the dragged corner");
  expectNear(frame.quad.pt[1], moved.pt[1], "the fixed corner");
  EXPECT_NEAR(frame.quad.pt[2].x, corner.x, 0.01);
  EXPECT_NEAR(frame.quad.pt[0].y, corner.y, 0.01);
  frame.EndStretch(1);
  for (const SelectRectMark& mark : frame.GetMarks()) EXPECT_NE(mark.kind, SelectRectMark::GUIDE);

  // A rotation by 92 degrees about the frame's centre, snapped to 90.
  const ZPQuad stretched = frame.quad;
  frame.Redraw(1);
  frame.Init(view, shown.pdf, clientRect(view, stretched), &stretched, nullptr, nullptr, 0, SELRECT_HANDLES_ALL, 0);
  frame.Redraw(0);
  const ViewPoint centre{frame.frameRect.left + frame.frameRect.Width() / 2,
                         frame.frameRect.top + frame.frameRect.Height() / 2};
  frame.BeginRotate(ViewPoint{centre.x + 100, centre.y});
  ASSERT_NE(frame.origin, nullptr);
  EXPECT_EQ(frame.originShown, 1);
  const double turn = 92 * M_PI / 180;
  frame.RotateTo(ViewPoint{centre.x + int(std::lround(100 * std::cos(turn))), centre.y - int(std::lround(100 * std::sin(turn)))},
                 1);
  EXPECT_NEAR(frame.angle * 180 / M_PI, 92, 1.0);
  EXPECT_NEAR(frame.snappedAngle * 180 / M_PI, 90, 1e-9);
  ViewRect bounds;
  frame.GetRotatedBounds(&bounds);
  const double w = frame.frameRect.Width(), h = frame.frameRect.Height();
  const double c = std::fabs(std::cos(frame.angle)), s = std::fabs(std::sin(frame.angle));
  EXPECT_NEAR(bounds.Width(), w * c + h * s, 3) << "the turned frame's bounds";
  EXPECT_NEAR(bounds.Height(), w * s + h * c, 3);
  frame.EndRotate();
  ZPPoint* origin = frame.DetachOrigin();
  EXPECT_NE(origin, nullptr) << "a rotation hands its origin on to the next frame";
  free(origin);

  // With the guides shown, a move snaps the frame to the margin box and the delta says so.
  zpDocSetShowGuides(shown.pdf, 1);
  ZPRect margins{0, 103, 0, 0};  // a left margin of 103 points
  ASSERT_EQ(zpPageSetMargins(held, &margins), 0);
  CUnekSelectRect snapped;
  snapped.Init(view, shown.pdf, clientRect(view, kObject), &kObject, nullptr, nullptr, 0, SELRECT_HANDLES_ALL, 0);
  snapped.startQuad = kObject;
  snapped.MoveBy(1, 0, 0, 0, 1);
  EXPECT_NEAR(snapped.quad.pt[0].x, 103, 0.01);
  snapped.GetMoveDelta(&dx, &dy);
  EXPECT_NEAR(dx, 3, 0.01) << "the point moved 1, the snap 2 more";
  EXPECT_NEAR(dy, 0, 0.01);
  zpPageRelease(held);
  EXPECT_TRUE(world->messages.empty()) << world->messages.front();
}

}  // namespace
