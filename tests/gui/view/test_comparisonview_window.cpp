// The comparison view beside a page view: the other file's pages drawn where the page view shows
// the document's, by a render worker of its own that sleeps on a condition between requests and is
// joined when the view goes; the Zoom tool's clicks and drags in it zoom the page view; "Show
// Fields" draws its pages again.
#include <gtest/gtest.h>

#include <dirent.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "analysis/dvkcomparedoc.h"
#include "gui/controls/appprefs.h"
#include "gui/controls/resource.h"
#include "gui/gui_testutil.h"
#include "gui/shell/mainfrm.h"
#include "gui/view/comparisonview.h"
#include "gui/view/doc_testfiles.h"
#include "gui/view/docwindow_testutil.h"
#include "gui/view/orvalounekview_public.h"
#include "pdf/zpsettings.h"

namespace {

constexpr const char* kInner = "TAVELO_COMPARISON_VIEW_WINDOW_TEST";

// The process's threads and how many of them are running (state R) besides the caller.
int threads(int* running) {
  int count = 0;
  *running = 0;
  DIR* tasks = opendir("/proc/self/task");
  if (!tasks) return -1;
  const std::string self = std::to_string(gettid());
  while (dirent* e = readdir(tasks)) {
    if (e->d_name[0] == '.') continue;
    count++;
    std::ifstream stat(std::string("/proc/self/task/") + e->d_name + "/stat");
    std::string line;
    std::getline(stat, line);
    const size_t close = line.rfind(')');
    if (close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'R' && self != e->d_name) (*running)++;
  }
  closedir(tasks);
  return count;
}

class ComparisonViewWindow : public doctest::WorldTest<doctest::WindowWorld> {
 protected:
  void SetUp() override { MakeWorld(kInner, wxSize(1100, 800)); }
};

TEST_F(ComparisonViewWindow, ItsWorkerSleepsBetweenRequestsAndIsJoinedWhenTheViewGoes) {
  if (!doctest::OnTheDisplay(kInner)) return;
  const std::string one = doctest::textPagesPdf(dir, "one.pdf", 3);
  const std::string two = doctest::textPagesPdf(dir, "two.pdf", 2);
  if (one.empty() || two.empty()) GTEST_SKIP() << "reportlab is not installed";
  doctest::OpenedAndShown shown(one);
  ASSERT_TRUE(shown.ready);
  COrvaloUnekView* view = shown.file.view;
  ASSERT_EQ(zpDocOpenComparison(shown.file.pdf, two.c_str(), 1, nullptr, nullptr), 0) << dvkErrorGetMessage();
  int running = 0;
  const int before = threads(&running);

  CComparisonView* comparison = world->frame->OpenComparisonSplit(view, COMPARE_LAYOUT_SIDE_BY_SIDE);
  ASSERT_NE(comparison, nullptr);
  EXPECT_EQ(view->GetComparisonView(), comparison);
  EXPECT_EQ(world->frame->GetComparisonSplit(view), COMPARE_LAYOUT_SIDE_BY_SIDE);
  const auto drawn = [&] {
    const std::string state = comparison->StateJson(wxPoint(0, 0));
    return state.find("\"drawn\": true") != std::string::npos && state.find("\"drawn\": false") == std::string::npos;
  };
  ASSERT_TRUE(PumpUntil(drawn)) << comparison->StateJson(wxPoint(0, 0));
  EXPECT_EQ(comparison->RunningWorkers(), 1);
  // Each view names its file in a label.
  EXPECT_NE(comparison->FindWindow(4851), nullptr);
  EXPECT_NE(view->GetCanvas()->FindWindow(4851), nullptr);
  EXPECT_EQ(threads(&running), before + 1);
  // Idle, the worker waits on its condition: no thread but this one runs (a polling loop would).
  bool asleep = false;
  for (int i = 0; i < 50 && !asleep; i++) {
    PumpUntil([] { return false; }, 0.1);
    threads(&running);
    asleep = running == 0;
  }
  EXPECT_TRUE(asleep);

  // Scrolled, the view follows the page view: its pages stay where the page view's are.
  view->ScrollToPosition(ViewPoint{0, 400});
  COrvaloUnekViewLayout& layout = view->GetLayout();
  // In the comparison view's own client pixels, which start where the page view's do.
  const auto follows = [&] {
    if (view->GetVisiblePages().empty()) return false;
    const ViewRect first = layout.ViewRectToClient(layout.GetPageRect(view->GetVisiblePages().front()));
    const std::string state = comparison->StateJson(comparison->ClientToScreen(wxPoint(0, 0)));
    return first.top < 0 && state.find("\"rect\": [" + std::to_string(first.left) + ", " + std::to_string(first.top) + ", ") !=
                                std::string::npos;
  };
  EXPECT_TRUE(PumpUntil(follows)) << comparison->StateJson(comparison->ClientToScreen(wxPoint(0, 0)));

  // At a zoom where a page is too big to draw whole, the visible part of it is drawn.
  ASSERT_EQ(view->SetZoom(8.0, ZOOM_FREE), 0);
  const auto bigAndDrawn = [&] {
    const std::string state = comparison->StateJson(wxPoint(0, 0));
    const size_t at = state.find("\"pages\": [{\"page\": ");
    const size_t rect = at == std::string::npos ? at : state.find("\"rect\": [", at);
    if (rect == std::string::npos) return false;
    int left = 0, top = 0, right = 0, bottom = 0;
    if (sscanf(state.c_str() + rect, "\"rect\": [%d, %d, %d, %d]", &left, &top, &right, &bottom) != 4) return false;
    return right - left > 4000 && drawn();
  };
  EXPECT_TRUE(PumpUntil(bigAndDrawn)) << comparison->StateJson(wxPoint(0, 0));

  world->frame->CloseComparison(view);
  EXPECT_EQ(view->GetComparisonView(), nullptr);
  EXPECT_EQ(world->frame->GetComparisonSplit(view), COMPARE_LAYOUT_NONE);
  EXPECT_EQ(view->GetCanvas()->FindWindow(4851), nullptr);
  // The worker is joined as the view goes.
  EXPECT_EQ(threads(&running), before);
  EXPECT_NE(zpDocGetComparisonDoc(shown.file.pdf), nullptr);  // the attachment stays with the document
}

// A press, moves and a release of the left button at client points of window.
void leftDrag(wxWindow* window, const std::vector<wxPoint>& points, bool control) {
  for (size_t i = 0; i < points.size(); i++) {
    const wxEventType type = i == 0 ? wxEVT_LEFT_DOWN : i + 1 == points.size() ? wxEVT_LEFT_UP : wxEVT_MOTION;
    wxMouseEvent event(type);
    event.m_x = points[i].x;
    event.m_y = points[i].y;
    event.m_leftDown = type != wxEVT_LEFT_UP;
    event.SetControlDown(control);
    event.SetEventObject(window);
    window->ProcessWindowEvent(event);
  }
}

TEST_F(ComparisonViewWindow, TheZoomToolsClicksAndDragsZoomThePageViewAndShowFieldsRedraws) {
  if (!doctest::OnTheDisplay(kInner)) return;
  const std::string one = doctest::textPagesPdf(dir, "one.pdf", 2);
  const std::string two = doctest::textPagesPdf(dir, "two.pdf", 2);
  if (one.empty() || two.empty()) GTEST_SKIP() << "reportlab is not installed";
  doctest::OpenedAndShown shown(one);
  ASSERT_TRUE(shown.ready);
  COrvaloUnekView* view = shown.file.view;
  ASSERT_EQ(zpDocOpenComparison(shown.file.pdf, two.c_str(), 1, nullptr, nullptr), 0) << dvkErrorGetMessage();
  // Opening the split switches the form fields' shading off.
  AppPrefs* prefs = GetAppPrefs();
  prefs->showFields = 1;
  zpSetShowFields(1);
  ASSERT_TRUE(world->frame->RunCommand(ID_VIEW_COMPAREHORIZONTAL));
  EXPECT_EQ(prefs->showFields, 0);
  EXPECT_EQ(zpGetShowFields(), 0);
  CComparisonView* comparison = view->GetComparisonView();
  ASSERT_NE(comparison, nullptr);
  const auto state = [&] { return comparison->StateJson(wxPoint(0, 0)); };
  ASSERT_TRUE(PumpUntil([&] { return state().find("\"drawn\": true") != std::string::npos; })) << state();

  view->SetMouseMode(MOUSE_MODE_ZOOM, true);
  ASSERT_EQ(view->GetMouseMode(), MOUSE_MODE_ZOOM);
  const double start = view->GetZoomFactor();
  // A click zooms in by a step, a Ctrl-click (moved by a pixel, still a click) out again.
  leftDrag(comparison, {{200, 200}, {200, 200}}, false);
  EXPECT_NEAR(view->GetZoomFactor(), start * 1.5, start * 0.01);
  leftDrag(comparison, {{200, 200}, {201, 200}, {200, 200}}, true);
  EXPECT_NEAR(view->GetZoomFactor(), start, start * 0.01);
  // A drag shows its rectangle, and zooms the page view so that the rectangle fills it.
  const wxSize client = view->GetCanvas()->GetClientSize();
  leftDrag(comparison, {{100, 100}, {150, 140}, {300, 250}}, false);
  EXPECT_NEAR(view->GetZoomFactor(), start * std::min(client.x / 200.0, client.y / 150.0), start * 0.05)
      << client.x << "x" << client.y;
  EXPECT_NE(state().find("\"band\": null"), std::string::npos) << "the band goes with the release";
  ASSERT_EQ(view->SetZoom(start, ZOOM_FREE), 0);
  // The band is shown while the button is held.
  wxMouseEvent press(wxEVT_LEFT_DOWN);
  press.m_x = press.m_y = 50;
  press.m_leftDown = true;
  comparison->ProcessWindowEvent(press);
  wxMouseEvent move(wxEVT_MOTION);
  move.m_x = 120;
  move.m_y = 90;
  move.m_leftDown = true;
  comparison->ProcessWindowEvent(move);
  const std::string held = comparison->StateJson(comparison->ClientToScreen(wxPoint(0, 0)));
  EXPECT_NE(held.find("\"band\": [50, 50, 120, 90]"), std::string::npos) << held;
  wxMouseEvent up(wxEVT_LEFT_UP);
  up.m_x = 120;
  up.m_y = 90;
  comparison->ProcessWindowEvent(up);
  ASSERT_EQ(view->SetZoom(start, ZOOM_FREE), 0);
  view->SetMouseMode(MOUSE_MODE_HAND, true);

  // "Show Fields" switched on: the comparison's worker draws its pages again with it.
  EXPECT_NE(state().find("\"showFields\": 0"), std::string::npos) << state();
  ASSERT_TRUE(world->frame->RunCommand(ID_TOGGLE_TEXT_FIELDS));
  EXPECT_EQ(prefs->showFields, 1);
  EXPECT_TRUE(PumpUntil([&] {
    const std::string s = state();
    return s.find("\"showFields\": 1") != std::string::npos && s.find("\"drawn\": true") != std::string::npos;
  })) << state();
  EXPECT_EQ(comparison->RunningWorkers(), 1);
  ASSERT_TRUE(world->frame->RunCommand(ID_TOGGLE_TEXT_FIELDS));
  EXPECT_TRUE(PumpUntil([&] { return state().find("\"showFields\": 0") != std::string::npos; })) << state();
  world->frame->CloseComparison(view);
}

}  // namespace
